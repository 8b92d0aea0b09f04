#include "VxlSymbolFactory.h"

#include <unicode/uchar.h>

#include "COruUString.h"
#include "CVxlCalloutMarkerSymbol.h"
#include "CVxlChartSymbol.h"
#include "CVxlGradientFillSymbol.h"
#include "CVxlHashLineSymbol.h"
#include "CVxlRasterFillSymbol.h"
#include "CVxlRasterMarkerSymbol.h"
#include "CVxlRasterShieldSymbol.h"
#include "CVxlShieldSymbol.h"
#include "CVxlSimpleFillSymbol.h"
#include "CVxlSimpleLineSymbol.h"
#include "CVxlSimpleMarkerSymbol.h"
#include "CVxlSimplePolygonSymbol.h"
#include "CVxlTextSymbol.h"
#include "CVxlTrueTypeMarkerSymbol.h"
#include "VxlStatus.h"

namespace {

// Creates the symbol, stores it in `out` before reading, reads it, and drops
// it again when the read fails.
template <class T, class... Args>
int makeSymbol(xercesc::DOMElement* element, IVxlSymbol*& out, Args&&... args) {
    T* symbol = new T(args...);
    out = symbol;
    int status = symbol->read(element);
    if (status != VXL_SUCCESS) {
        symbol->release();
        out = nullptr;
    }
    return status;
}

enum Kind {
    SIMPLEMARKER,
    TRUETYPEMARKER,
    RASTERMARKER,
    CALLOUTMARKER,
    SIMPLELINE,
    HASHLINE,
    RASTERSHIELD,
    SIMPLEFILL,
    SIMPLEPOLYGON,
    RASTERFILL,
    GRADIENTFILL,
    TEXT,
    SHIELD,
    CHART,
};

const struct {
    const char16_t* name;
    Kind kind;
} kSymbols[] = {
    {u"SIMPLEMARKERSYMBOL", SIMPLEMARKER},
    {u"TRUETYPEMARKERSYMBOL", TRUETYPEMARKER},
    {u"RASTERMARKERSYMBOL", RASTERMARKER},
    {u"CALLOUTMARKERSYMBOL", CALLOUTMARKER},
    {u"SIMPLELINESYMBOL", SIMPLELINE},
    {u"HASHLINESYMBOL", HASHLINE},
    {u"RASTERSHIELDSYMBOL", RASTERSHIELD},
    {u"SIMPLEFILLSYMBOL", SIMPLEFILL},
    {u"SIMPLEPOLYGONSYMBOL", SIMPLEPOLYGON},
    {u"RASTERFILLSYMBOL", RASTERFILL},
    {u"GRADIENTFILLSYMBOL", GRADIENTFILL},
    {u"TEXTSYMBOL", TEXT},
    {u"SHIELDSYMBOL", SHIELD},
    {u"CHARTSYMBOL", CHART},
};

} // namespace

int createSymbol(xercesc::DOMElement* element, IVxlSymbol*& out, COruUString& prefix,
                 CContext* context) {
    if (!element)
        return VXL_SYMBOL_UNKNOWN;
    // Case folded without regard to the process's locale.
    icu::UnicodeString tag(reinterpret_cast<const UChar*>(element->getTagName()));
    for (const auto& row : kSymbols) {
        if (tag.caseCompare(icu::UnicodeString(row.name), U_FOLD_CASE_DEFAULT) != 0)
            continue;
        switch (row.kind) {
        case SIMPLEMARKER:
            return makeSymbol<CVxlSimpleMarkerSymbol>(element, out, context);
        case TRUETYPEMARKER:
            return makeSymbol<CVxlTrueTypeMarkerSymbol>(element, out, prefix, context);
        case RASTERMARKER:
            return makeSymbol<CVxlRasterMarkerSymbol>(element, out, context);
        case CALLOUTMARKER:
            return makeSymbol<CVxlCalloutMarkerSymbol>(element, out, context);
        case SIMPLELINE:
            return makeSymbol<CVxlSimpleLineSymbol>(element, out, context);
        case HASHLINE:
            return makeSymbol<CVxlHashLineSymbol>(element, out, context);
        case RASTERSHIELD:
            return makeSymbol<CVxlRasterShieldSymbol>(element, out, context);
        case SIMPLEFILL:
            return makeSymbol<CVxlSimpleFillSymbol>(element, out, context);
        case SIMPLEPOLYGON:
            return makeSymbol<CVxlSimplePolygonSymbol>(element, out, context);
        case RASTERFILL:
            return makeSymbol<CVxlRasterFillSymbol>(element, out, context);
        case GRADIENTFILL:
            return makeSymbol<CVxlGradientFillSymbol>(element, out, context);
        case TEXT:
            return makeSymbol<CVxlTextSymbol>(element, out, context);
        case SHIELD:
            return makeSymbol<CVxlShieldSymbol>(element, out, context);
        case CHART:
            return makeSymbol<CVxlChartSymbol>(element, out, prefix, context);
        }
    }
    return VXL_SYMBOL_UNKNOWN;
}

int createSymbol(xercesc::DOMElement* element, IVxlSymbol*& out, CContext* context) {
    COruUString none;
    return createSymbol(element, out, none, context);
}

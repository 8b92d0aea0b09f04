/*
 * Turns a symbol element into the matching symbol object. The element's tag name is looked up in a
 * table that gives a kind, and a switch on the kind creates the concrete class and has it read the
 * element. The status of that read goes straight back to the caller. A new symbol therefore needs
 * a kind, a table row and a case in the switch; two of the classes also take the field-name
 * prefix.
 */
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
#include "VxlObjectListIO.h"
#include "VxlStatus.h"

namespace {

// The values only link a table row to its case below. Each row names its kind outright, so nothing
// depends on the order of this list.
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

// Maps whole element names to kinds. The search takes the first match, so a name must appear once;
// a second row with the same name would never be reached.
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

// The caller's `out` is overwritten, not released, once a name matches, so a reference already
// held there must be given up or kept elsewhere before the call.
int createSymbol(xercesc::DOMElement* element, IVxlSymbol*& out, COruUString& prefix,
                 CContext* context) {
    // Returns before `out` is touched, just as for a name that is not in the table.
    if (!element)
        return VXL_SYMBOL_UNKNOWN;
    // Case folded without regard to the process's locale.
    icu::UnicodeString tag(reinterpret_cast<const UChar*>(element->getTagName()));
    // The whole name must match apart from case: "SimpleLineSymbol" finds the fifth row and makes
    // a CVxlSimpleLineSymbol, while "LINESYMBOL" runs through the table and matches nothing. The
    // tag name is the qualified one, so a namespace prefix on the element would also prevent a
    // match.
    for (const auto& row : kSymbols) {
        if (tag.caseCompare(icu::UnicodeString(row.name), U_FOLD_CASE_DEFAULT) != 0)
            continue;
        // `out` holds the symbol while it reads (nothing of the caller's is
        // released), and nothing when the read fails.
        out = nullptr;
        // Every case returns, so the loop goes on after a match only if a kind has no case here.
        // The call would then end as an unknown name, but with `out` already null.
        switch (row.kind) {
        case SIMPLEMARKER:
            return vxlCreateAndRead<CVxlSimpleMarkerSymbol>(out, VxlPlace::LAST, VxlFailed::DROP,
                                                            element, context);
        // Passes the prefix on, because this symbol can take its character and angle from fields.
        case TRUETYPEMARKER:
            return vxlCreateAndRead<CVxlTrueTypeMarkerSymbol>(out, VxlPlace::LAST, VxlFailed::DROP,
                                                              element, prefix, context);
        case RASTERMARKER:
            return vxlCreateAndRead<CVxlRasterMarkerSymbol>(out, VxlPlace::LAST, VxlFailed::DROP,
                                                            element, context);
        case CALLOUTMARKER:
            return vxlCreateAndRead<CVxlCalloutMarkerSymbol>(out, VxlPlace::LAST, VxlFailed::DROP,
                                                             element, context);
        case SIMPLELINE:
            return vxlCreateAndRead<CVxlSimpleLineSymbol>(out, VxlPlace::LAST, VxlFailed::DROP,
                                                          element, context);
        case HASHLINE:
            return vxlCreateAndRead<CVxlHashLineSymbol>(out, VxlPlace::LAST, VxlFailed::DROP,
                                                        element, context);
        case RASTERSHIELD:
            return vxlCreateAndRead<CVxlRasterShieldSymbol>(out, VxlPlace::LAST, VxlFailed::DROP,
                                                            element, context);
        case SIMPLEFILL:
            return vxlCreateAndRead<CVxlSimpleFillSymbol>(out, VxlPlace::LAST, VxlFailed::DROP,
                                                          element, context);
        case SIMPLEPOLYGON:
            return vxlCreateAndRead<CVxlSimplePolygonSymbol>(out, VxlPlace::LAST, VxlFailed::DROP,
                                                             element, context);
        case RASTERFILL:
            return vxlCreateAndRead<CVxlRasterFillSymbol>(out, VxlPlace::LAST, VxlFailed::DROP,
                                                          element, context);
        case GRADIENTFILL:
            return vxlCreateAndRead<CVxlGradientFillSymbol>(out, VxlPlace::LAST, VxlFailed::DROP,
                                                            element, context);
        case TEXT:
            return vxlCreateAndRead<CVxlTextSymbol>(out, VxlPlace::LAST, VxlFailed::DROP, element,
                                                    context);
        case SHIELD:
            return vxlCreateAndRead<CVxlShieldSymbol>(out, VxlPlace::LAST, VxlFailed::DROP, element,
                                                      context);
        // The other kind that receives the prefix, since its parts name fields too.
        case CHART:
            return vxlCreateAndRead<CVxlChartSymbol>(out, VxlPlace::LAST, VxlFailed::DROP, element,
                                                     prefix, context);
        }
    }
    // Reached when no row matched; `out` still holds what the caller had in it.
    return VXL_SYMBOL_UNKNOWN;
}

// The empty prefix is a named local because the parameter is a non-const reference, which a
// temporary cannot bind to.
int createSymbol(xercesc::DOMElement* element, IVxlSymbol*& out, CContext* context) {
    COruUString none;
    return createSymbol(element, out, none, context);
}

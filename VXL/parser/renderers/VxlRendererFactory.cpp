#include "VxlRendererFactory.h"

#include <unicode/fmtable.h>

#include "COruUString.h"
#include "CVxlGroupRenderer.h"
#include "CVxlRasterRenderer.h"
#include "CVxlScaleDependentRenderer.h"
#include "CVxlSimpleLabelRenderer.h"
#include "CVxlSimpleRenderer.h"
#include "CVxlValueMapLabelRenderer.h"
#include "CVxlValueMapRenderer.h"
#include "VxlElementIO.h"
#include "VxlStatus.h"
#include "kellutil.h"

namespace {

// Creates the renderer, stores it in `out` before reading, reads it, and
// drops it again when the read fails.
template <class T, class... Args>
int makeRenderer(xercesc::DOMElement* element, IVxlRenderer*& out, Args&&... args) {
    T* renderer = new T(args...);
    out = renderer;
    int status = renderer->read(element);
    if (status != VXL_SUCCESS) {
        renderer->release();
        out = nullptr;
    }
    return status;
}

enum Kind { SIMPLE, GROUP, SCALEDEPENDENT, VALUEMAP, SIMPLELABEL, VALUEMAPLABEL, RASTER };

const struct {
    const char16_t* name;
    Kind kind;
} kRenderers[] = {
    {u"SIMPLERENDERER", SIMPLE},
    {u"GROUPRENDERER", GROUP},
    {u"SCALEDEPENDENTRENDERER", SCALEDEPENDENT},
    {u"VALUEMAPRENDERER", VALUEMAP},
    {u"SIMPLELABELRENDERER", SIMPLELABEL},
    {u"VALUEMAPLABELRENDERER", VALUEMAPLABEL},
    {u"RASTER_RENDERER", RASTER},
};

} // namespace

extern "C" int createRenderer(xercesc::DOMElement* element, IVxlRenderer*& out, COruUString& prefix,
                              CContext* context) {
    if (!element)
        return VXL_RENDERER_UNKNOWN;
    // Group and scale-dependent renderers create their children through
    // here: bound the nesting before it can exhaust the stack.
    if (vxlNestedTooDeep(element))
        return VXL_FAILURE;
    for (const auto& row : kRenderers) {
        if (!vxlIsNamed(element, row.name))
            continue;
        switch (row.kind) {
        case SIMPLE:
            return makeRenderer<CVxlSimpleRenderer>(element, out, prefix, context);
        case GROUP:
            return makeRenderer<CVxlGroupRenderer>(element, out, prefix, context);
        case SCALEDEPENDENT:
            return makeRenderer<CVxlScaleDependentRenderer>(element, out, prefix, context);
        case VALUEMAP:
            return makeRenderer<CVxlValueMapRenderer>(element, out, prefix, context);
        case SIMPLELABEL:
            return makeRenderer<CVxlSimpleLabelRenderer>(element, out, prefix, context);
        case VALUEMAPLABEL:
            return makeRenderer<CVxlValueMapLabelRenderer>(element, out, prefix, context);
        case RASTER:
            return makeRenderer<CVxlRasterRenderer>(element, out, context);
        }
    }
    const char16_t* name = reinterpret_cast<const char16_t*>(element->getTagName());
    vxlNoteUnknownRenderer(name);
    icu::Formattable tag{icu::UnicodeString(name)};
    printMsg(ORU_LEVEL_WARNING, "kellvxlprsr", "VXL_RENDERER_UNKNOWN", &tag);
    return VXL_RENDERER_UNKNOWN;
}

bool vxlIsFeatureRenderer(xercesc::DOMElement* element) {
    for (const auto& row : kRenderers)
        if (row.kind != RASTER && vxlIsNamed(element, row.name))
            return true;
    return false;
}

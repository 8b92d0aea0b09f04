/*
 * Turns a renderer element into the matching object. createRenderer looks the tag up in
 * kRenderers, and the row's kind selects the class that is created and reads itself. Container
 * renderers come back through the same function for their children, which makes it recursive.
 * vxlIsFeatureRenderer uses the same table, so both functions agree on which names are known.
 */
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
#include "VxlObjectListIO.h"
#include "VxlStatus.h"
#include "kellutil.h"

namespace {

enum Kind { SIMPLE, GROUP, SCALEDEPENDENT, VALUEMAP, SIMPLELABEL, VALUEMAPLABEL, RASTER };

// A new renderer needs a Kind, a row here and a case in createRenderer. With the row it also
// counts as a feature renderer, unless vxlIsFeatureRenderer excludes its kind as it does RASTER.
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
        // `out` holds the renderer while it reads (nothing of the caller's is
        // released), and nothing when the read fails.
        out = nullptr;
        // Every case returns, so the loop goes on only past names that do not match, and the code
        // after it runs only for an unknown tag.
        switch (row.kind) {
        case SIMPLE:
            return vxlCreateAndRead<CVxlSimpleRenderer>(out, VxlPlace::LAST, VxlFailed::DROP,
                                                        element, prefix, context);
        case GROUP:
            return vxlCreateAndRead<CVxlGroupRenderer>(out, VxlPlace::LAST, VxlFailed::DROP,
                                                       element, prefix, context);
        case SCALEDEPENDENT:
            return vxlCreateAndRead<CVxlScaleDependentRenderer>(
                out, VxlPlace::LAST, VxlFailed::DROP, element, prefix, context);
        case VALUEMAP:
            return vxlCreateAndRead<CVxlValueMapRenderer>(out, VxlPlace::LAST, VxlFailed::DROP,
                                                          element, prefix, context);
        case SIMPLELABEL:
            return vxlCreateAndRead<CVxlSimpleLabelRenderer>(out, VxlPlace::LAST, VxlFailed::DROP,
                                                             element, prefix, context);
        case VALUEMAPLABEL:
            return vxlCreateAndRead<CVxlValueMapLabelRenderer>(out, VxlPlace::LAST, VxlFailed::DROP,
                                                               element, prefix, context);
        // The raster renderer is created without the prefix, unlike the other kinds, which all
        // receive it.
        case RASTER:
            return vxlCreateAndRead<CVxlRasterRenderer>(out, VxlPlace::LAST, VxlFailed::DROP,
                                                        element, context);
        }
    }
    // Xerces and ICU both use UTF-16 here but may name the character type differently, hence the
    // cast.
    const char16_t* name = reinterpret_cast<const char16_t*>(element->getTagName());
    vxlNoteUnknownRenderer(name);
    icu::Formattable tag{icu::UnicodeString(name)};
    printMsg(ORU_LEVEL_WARNING, "kellvxlprsr", "VXL_RENDERER_UNKNOWN", &tag);
    return VXL_RENDERER_UNKNOWN;
}

bool vxlIsFeatureRenderer(xercesc::DOMElement* element) {
    // Skipping the RASTER row makes RASTER_RENDERER give false, just like a name that is not in
    // the table.
    for (const auto& row : kRenderers)
        if (row.kind != RASTER && vxlIsNamed(element, row.name))
            return true;
    return false;
}

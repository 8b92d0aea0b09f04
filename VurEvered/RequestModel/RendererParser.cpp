/*
 * Creates the renderer that matches the kind of a request element and lets it read that element.
 * Scale-dependent renderers hold a parser of this kind for their child, so nested elements come
 * back through the same method. The separators must be set on the parser first, since they are
 * handed to each new renderer before it reads anything.
 */
#include "RendererParser.h"

#include "GroupRenderer.h"
#include "IVxlRenderer.h"
#include "OruObjectImpl.h"
#include "ScaleDependentRenderer.h"
#include "SimpleLabelRenderer.h"
#include "SimpleRenderer.h"
#include "ValueMapLabelRenderer.h"
#include "ValueMapRenderer.h"
#include "VxlIds.h"

IOruSymbolRenderer* RendererParser::parse(Properties* properties, Display& display,
                                          IVxlRenderer* request, int featureType) {
    if (!request)
        return nullptr;
    TOruRef<BaseRenderer> made;
    int ok = 0;
    auto prepare = [&](BaseRenderer* r) {
        r->setCSeparator(m_cSeparator);
        r->setTSeparator(m_tSeparator);
        // The holder takes over the creation reference, so a renderer whose parse fails is
        // released on return, while the raw pointer stays usable inside its case.
        made.reset(r);
    };
    switch (request->getRendererType()) {
    case VXL_IID_SIMPLERENDERER: {
        SimpleRenderer* r = new SimpleRenderer(display);
        prepare(r);
        ok = r->parse(request, featureType);
        break;
    }
    case VXL_IID_GROUPRENDERER: {
        GroupRenderer* r = new GroupRenderer(display);
        prepare(r);
        ok = r->parse(properties, request, featureType);
        break;
    }
    case VXL_IID_SCALEDEPENDENTRENDERER: {
        ScaleDependentRenderer* r = new ScaleDependentRenderer(display);
        prepare(r);
        ok = r->parse(properties, request, featureType);
        break;
    }
    case VXL_IID_VALUEMAPRENDERER: {
        ValueMapRenderer* r = new ValueMapRenderer(display);
        prepare(r);
        ok = r->parse(request, featureType);
        break;
    }
    case VXL_IID_SIMPLELABELRENDERER: {
        SimpleLabelRenderer* r = new SimpleLabelRenderer(display);
        prepare(r);
        ok = r->parse(request, featureType);
        break;
    }
    case VXL_IID_VALUEMAPLABELRENDERER: {
        ValueMapLabelRenderer* r = new ValueMapLabelRenderer(display);
        prepare(r);
        ok = r->parse(request, featureType);
        break;
    }
    default:
        return nullptr;
    }
    if (!ok)
        return nullptr;
    // take hands the single reference to the caller and leaves the holder empty.
    return made.take();
}

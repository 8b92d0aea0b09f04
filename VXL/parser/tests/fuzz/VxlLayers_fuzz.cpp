// Any bytes as a request fragment: parsed without external entities, then
// read and written back by the layer, layer-list, draw, dataframe, map and
// properties element classes (buffers reading their target layers as
// layers, so that the nesting of layers, queries, filters and buffers is
// exercised).
#include "CContext.h"
#include "CFormatter.h"
#include "CVxlDataframe.h"
#include "CVxlDatasetImpl.h"
#include "CVxlDraw.h"
#include "CVxlLayerDef.h"
#include "CVxlLayerImpl.h"
#include "CVxlLayerList.h"
#include "CVxlMap.h"
#include "CVxlPropertiesImpl.h"
#include "VxlFuzzDom.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool registered = [] {
        vxlFuzzStartXerces();
        return true;
    }();
    (void)registered;

    VxlFuzzDom dom(data, size);
    xercesc::DOMElement* root = dom.root();
    if (!root)
        return 0;

    TOruRef<CFormatter> formatter(vxlFuzzFormatter());
    CContext ctx(formatter.get());
    formatter.reset();

    vxlFuzzReadWrite(new CVxlMap(&ctx), root);
    vxlFuzzReadWrite(new CVxlPropertiesImpl(&ctx), root);
    vxlFuzzReadWrite(new CVxlPropertiesImpl(1, 1, &ctx, 1), root);
    vxlFuzzReadWrite(new CVxlLayerImpl(&ctx), root);
    vxlFuzzReadWrite(new CVxlLayerImpl(1, &ctx, 1), root);
    vxlFuzzReadWrite(new CVxlDatasetImpl(&ctx), root);
    vxlFuzzReadWrite(new CVxlLayerList(&ctx), root);
    vxlFuzzReadWrite(new CVxlLayerDef(&ctx), root);
    vxlFuzzReadWrite(new CVxlDraw(&ctx), root);
    vxlFuzzReadWrite(new CVxlDataframe(&ctx), root);
    return 0;
}

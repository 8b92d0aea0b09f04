// Any bytes as a request fragment: parsed without external entities, then
// read and written back by every configuration element class.
#include "CContext.h"
#include "CFormatter.h"
#include "CVxlAddress.h"
#include "CVxlField.h"
#include "CVxlLayerExtractExtension.h"
#include "CVxlLayerGCExtension.h"
#include "CVxlLayerSQExtension.h"
#include "CVxlLayerUnknownExtension.h"
#include "CVxlLegend.h"
#include "CVxlOutput.h"
#include "CVxlOutputFile.h"
#include "CVxlPartition.h"
#include "CVxlUIFont.h"
#include "CVxlWorkspaceImpl.h"
#include "CVxlZip.h"
#include "VxlFuzzDom.h"

// Each class gets the same root whatever its name, so the readers also meet elements that are not
// theirs.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    VxlFuzzDom dom(data, size);
    xercesc::DOMElement* root = dom.root();
    if (!root)
        return 0;

    TOruRef<CFormatter> formatter(vxlFuzzFormatter());
    CContext ctx(formatter.get());
    // Drops the local reference before the first read, so from here on the formatter depends on
    // the reference that ctx holds.
    formatter.reset();
    COruUString prefix(u"T");

    // Each call takes over the new object's reference and gives it up on return, so the objects
    // need no release here. They share root and ctx, which is why dom, the owner of the document,
    // has to live until the last call.
    vxlFuzzReadWrite(new CVxlWorkspaceImpl(&ctx), root);
    vxlFuzzReadWrite(new CVxlOutput(&ctx, 1), root);
    vxlFuzzReadWrite(new CVxlOutputFile(prefix, &ctx), root);
    vxlFuzzReadWrite(new CVxlZip(&ctx), root);
    vxlFuzzReadWrite(new CVxlLegend(&ctx), root);
    vxlFuzzReadWrite(new CVxlPartition(&ctx), root);
    vxlFuzzReadWrite(new CVxlUIFont(&ctx), root);
    vxlFuzzReadWrite(new CVxlField(prefix, &ctx), root);
    vxlFuzzReadWrite(new CVxlAddress(&ctx), root);
    vxlFuzzReadWrite(new CVxlLayerGCExtension(&ctx), root);
    vxlFuzzReadWrite(new CVxlLayerSQExtension(prefix, &ctx), root);
    vxlFuzzReadWrite(new CVxlLayerUnknownExtension(&ctx), root);
    vxlFuzzReadWrite(new CVxlLayerExtractExtension(prefix, &ctx), root);
    return 0;
}

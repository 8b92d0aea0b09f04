#include "CContext.h"
#include "CFormatter.h"
#include "COruUString.h"
#include "IVxlDocument.h"
#include "VxlFuzzDom.h"
#include "VxlRequestCreators.h"

// Any bytes as an XML document whose root is read by one of the request,
// configuration and service documents (chosen by the first byte) and
// written back.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1)
        return 0;
    using Creator = int (*)(CContext*, int, xercesc::DOMElement*, IVxlDocument**);
    static const Creator creators[] = {
        createVxlGetImage,  createVxlGetFeatures, createVxlGetGeocode, createVxlGetExtract,
        createVxlGetLayout, createVxlConfig,      createVxlAddService, createVxlChangeService};
    const Creator creator = creators[data[0] % (sizeof(creators) / sizeof(creators[0]))];
    VxlFuzzDom dom(data + 1, size - 1);
    xercesc::DOMElement* root = dom.root();
    if (!root)
        return 0;
    static CFormatter* formatter = new CFormatter();
    CContext context(formatter);
    if (data[0] & 0x80)
        context.setVxlVersion(u"1.1", 3);
    IVxlDocument* document = nullptr;
    creator(&context, data[0] & 0x40 ? 1 : 0, root, &document);
    if (TOruRef<IVxlDocument> held{document}) {
        COruUString out;
        held->toString(out, nullptr);
    }
    return 0;
}

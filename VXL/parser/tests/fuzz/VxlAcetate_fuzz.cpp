#include "CContext.h"
#include "CFormatter.h"
#include "COruUString.h"
#include "CVxlAcetateObject.h"
#include "VxlFuzzDom.h"
#include "VxlStatus.h"

// Any bytes as an acetate OBJECT, read with the separators of version 1.0
// and of 1.1 and written back. A successful read must hold a child of the
// kind its object type names.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    VxlFuzzDom dom(data, size);
    xercesc::DOMElement* root = dom.root();
    if (!root)
        return 0;

    TOruRef<CFormatter> f(vxlFuzzFormatter());
    for (const char16_t* version : {u"1.0", u"1.1"}) {
        CContext context(f.get());
        COruUString ver(version);
        context.setVxlVersion(ver.getBuffer(), ver.length());
        TOruRef<CVxlAcetateObject> object(new CVxlAcetateObject(&context));
        int status = object->read(root);
        COruUString out;
        object->toString(out, f.get());
        if (status == VXL_SUCCESS) {
            TOruRef<IVxlObject> child(object->getObject());
            if (!child.get())
                __builtin_trap();
            TOruRef<IOruObject> same(child->queryInterface(object->getObjectType()));
            if (same.get() != child.get())
                __builtin_trap();
        }
    }
    return 0;
}

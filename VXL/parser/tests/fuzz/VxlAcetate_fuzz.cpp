#include <cstddef>
#include <cstdint>

#include <xercesc/framework/MemBufInputSource.hpp>
#include <xercesc/parsers/XercesDOMParser.hpp>
#include <xercesc/util/PlatformUtils.hpp>

#include "CContext.h"
#include "CFormatter.h"
#include "COruUString.h"
#include "CVxlAcetateObject.h"
#include "VxlStatus.h"

// Any bytes as an acetate OBJECT, read with the separators of version 1.0
// and of 1.1 and written back. A successful read must hold a child of the
// kind its object type names.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool ready = [] {
        xercesc::XMLPlatformUtils::Initialize();
        return true;
    }();
    (void)ready;
    xercesc::XercesDOMParser parser;
    parser.setLoadExternalDTD(false);
    parser.setDisableDefaultEntityResolution(true);
    parser.setCreateEntityReferenceNodes(false);
    try {
        xercesc::MemBufInputSource src(reinterpret_cast<const XMLByte*>(data), size, "fuzz");
        parser.parse(src);
    } catch (...) {
        return 0;
    }
    xercesc::DOMDocument* doc = parser.getDocument();
    xercesc::DOMElement* root = doc ? doc->getDocumentElement() : nullptr;
    if (!root)
        return 0;

    COruUString l("en"), c("US"), v("");
    CFormatter* f = new CFormatter(l, c, v);
    for (const char16_t* version : {u"1.0", u"1.1"}) {
        CContext context(f);
        COruUString ver(version);
        context.setVxlVersion(ver.getBuffer(), ver.length());
        CVxlAcetateObject* object = new CVxlAcetateObject(&context);
        int status = object->read(root);
        COruUString out;
        object->toString(out, f);
        if (status == VXL_SUCCESS) {
            IVxlObject* child = object->getObject();
            if (!child)
                __builtin_trap();
            IOruObject* same = child->queryInterface(object->getObjectType());
            if (same != child)
                __builtin_trap();
            same->release();
            child->release();
        }
        object->release();
    }
    f->release();
    return 0;
}

#include <cstddef>
#include <cstdint>
#include <memory>

#include <xercesc/framework/MemBufInputSource.hpp>
#include <xercesc/parsers/XercesDOMParser.hpp>
#include <xercesc/util/PlatformUtils.hpp>

#include "CContext.h"
#include "CFormatter.h"
#include "COruUString.h"
#include "IVxlRenderer.h"
#include "VxlRendererFactory.h"
#include "VxlStatus.h"

// Any bytes as a renderer element: read through the factory with a prefix,
// written plain, for a resolution without server paths, unprefixed and
// written again.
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
    CContext context(f);
    COruUString prefix(u"T");
    IVxlRenderer* renderer = nullptr;
    int status = createRenderer(root, renderer, prefix, &context);
    if (status == VXL_SUCCESS) {
        if (!renderer)
            __builtin_trap();
        COruUString out;
        renderer->toString(out, nullptr);
        renderer->toString2(out, 192.0, 0, f);
        renderer->removePrefix();
        renderer->toString(out, f);
        renderer->release();
    } else if (renderer) {
        __builtin_trap();
    }
    f->release();
    return 0;
}

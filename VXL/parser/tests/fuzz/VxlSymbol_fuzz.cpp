#include <cstddef>
#include <cstdint>
#include <memory>

#include <xercesc/framework/MemBufInputSource.hpp>
#include <xercesc/parsers/XercesDOMParser.hpp>
#include <xercesc/util/PlatformUtils.hpp>

#include "CContext.h"
#include "CFormatter.h"
#include "COruUString.h"
#include "IVxlSymbol.h"
#include "VxlStatus.h"
#include "VxlSymbolFactory.h"

// Any bytes as a symbol element: read through the factory with a prefix,
// written with and without server paths, unprefixed and written again.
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
    IVxlSymbol* symbol = nullptr;
    int status = createSymbol(root, symbol, prefix, &context);
    if (status == VXL_SUCCESS) {
        if (!symbol)
            __builtin_trap();
        COruUString out;
        symbol->toString(out, nullptr);
        symbol->toString2(out, 0, f);
        symbol->removePrefix();
        symbol->toString(out, f);
        symbol->release();
    } else if (status != VXL_SYMBOL_UNKNOWN && symbol) {
        __builtin_trap();
    }
    f->release();
    return 0;
}

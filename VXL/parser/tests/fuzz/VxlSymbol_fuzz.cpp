#include "CContext.h"
#include "CFormatter.h"
#include "COruUString.h"
#include "IVxlSymbol.h"
#include "VxlFuzzDom.h"
#include "VxlStatus.h"
#include "VxlSymbolFactory.h"

// Any bytes as a symbol element: read through the factory with a prefix,
// written with and without server paths, unprefixed and written again.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    VxlFuzzDom dom(data, size);
    xercesc::DOMElement* root = dom.root();
    if (!root)
        return 0;

    CFormatter* f = vxlFuzzFormatter();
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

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

    TOruRef<CFormatter> f(vxlFuzzFormatter());
    CContext context(f.get());
    COruUString prefix(u"T");
    IVxlSymbol* symbol = nullptr;
    int status = createSymbol(root, symbol, prefix, &context);
    TOruRef<IVxlSymbol> held(symbol);
    if (status == VXL_SUCCESS) {
        if (!symbol)
            __builtin_trap();
        COruUString out;
        symbol->toString(out, nullptr);
        symbol->toString2(out, 0, f.get());
        symbol->removePrefix();
        symbol->toString(out, f.get());
    } else if (status != VXL_SYMBOL_UNKNOWN && symbol) {
        __builtin_trap();
    }
    return 0;
}

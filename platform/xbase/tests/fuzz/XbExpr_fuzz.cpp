// Parses and evaluates arbitrary expressions against a small table.
#include <cstdint>
#include <string>

#include "XbExpr.h"
#include "XbTable.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    std::vector<xb::XbTable*> none;
    std::unique_ptr<xb::XbExpr> e = xb::XbExpr::parse(text, none);
    if (e) {
        xb::XbValue v;
        e->evaluate(v);
    }
    return 0;
}

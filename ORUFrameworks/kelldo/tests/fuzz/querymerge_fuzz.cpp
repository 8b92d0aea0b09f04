#include <cstddef>
#include <cstdint>

#include "COruQueryImpl.h"
#include "COruUString.h"
#include "querymerge.h"

// Request text as UTF-16 units: the where-clause check, the field-list merge
// and a merge into a query with a where clause of its own. Whatever the
// check lets through must stay inside its own parentheses.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    COruUString text;
    for (size_t i = 0; i + 1 < size; i += 2)
        text.append(static_cast<UChar>(data[i] | (data[i + 1] << 8)));

    const bool balanced = isBalancedWhereClause(text);
    (void)mergeSubfields(text, COruUString("A B C"));
    (void)mergeSubfields(COruUString("A B C"), text);

    TOruRef<COruQueryImpl> service(
        new COruQueryImpl(COruUString("A"), COruUString("X = 1"), COruUString()));
    TOruRef<COruQueryImpl> request(new COruQueryImpl(text, text, COruUString()));
    const int merged = service->merge(request.get());
    if (merged && !isBlankWhereClause(text) && !balanced)
        __builtin_trap();
    if (merged && !isBalancedWhereClause(service->getWhereClause()))
        __builtin_trap();
    return 0;
}

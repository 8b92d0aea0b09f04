// Rewrites arbitrary where clauses and parses the result against a small
// table, evaluating it on every record with the code-page-aware text hooks.
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include "OruMutex.h"
#include "XbExpr.h"
#include "XbTable.h"
#include "dbfcodepage.h"
#include "dbfwhere.h"

namespace {

// Built on the first call and reused for every later input; the table is never deleted, so it
// lives as long as the process.
xb::XbTable* fixture() {
    static xb::XbTable* table = [] {
        char dir[] = "/tmp/dbfwherefuzzXXXXXX";
        if (!mkdtemp(dir))
            std::abort();
        const std::string path = std::string(dir) + "/cities.dbf";
        xb::XbField name, pop, born;
        name.name = "NAME";
        name.type = 'C';
        name.length = 12;
        pop.name = "POP";
        pop.type = 'N';
        pop.length = 8;
        born.name = "BORN";
        born.type = 'D';
        born.length = 8;
        xb::XbTableWriter w;
        // The second record covers the less ordinary values: a byte above 127 (E9, é in Latin-1),
        // a negative number and a blank date.
        if (w.create(path, {name, pop, born}) != xb::XB_OK ||
            w.append({"Albany", "5", "20240131"}) != xb::XB_OK ||
            w.append({"caf\xe9", "-3", "        "}) != xb::XB_OK || w.close() != xb::XB_OK)
            std::abort();
        auto* t = new xb::XbTable();
        if (t->open(path) != xb::XB_OK)
            std::abort();
        // The file goes first because rmdir removes only an empty directory; POSIX keeps an
        // unlinked file's data for descriptors still open on it.
        unlink(path.c_str());
        rmdir(dir);
        return t;
    }();
    return table;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 4096)
        return 0;
    // The input has no terminating zero, hence the copy; c_str() then ends the clause at the first
    // zero byte, so "a\0b" is rewritten as "a".
    const std::string where(reinterpret_cast<const char*>(data), size);
    std::string expression;
    if (!sqlToXbaseExpression(where.c_str(), expression))
        return 0;
    // Balancing works on a copy, so the parser below still gets the expression exactly as
    // rewritten.
    std::string copy = expression;
    balanceParentheses(copy);
    // Declared before the expression, so the lock is released only after that has been destroyed.
    OruMutexLock lock(g_DbfMutex);
    installDbfTextHooks();
    setDbfConverter("latin1");
    xb::XbTable* table = fixture();
    std::unique_ptr<xb::XbExpr> e = xb::XbExpr::parse(expression, {table});
    if (e) {
        // The table is shared between inputs, so top() must rewind it from where the last run
        // ended.
        for (int rc = table->top(); rc == xb::XB_OK; rc = table->skip()) {
            xb::XbValue v;
            e->evaluate(v);
        }
    }
    return 0;
}

// libFuzzer harness of the DB2 layer's readers of the names a client gives:
// table names ([database.]owner.table), column names (up to four parts),
// columns under an aggregate ("SUM(owner.table.col)") and the comparisons
// of a name with its parts, split at periods outside double quotes and
// upper-cased with the connection's locale; and XML documents parsed into
// tag values without an index. The input is UTF-16 (little-endian pairs).
// Whatever the text, every part comes back terminated inside its buffer
// (buffers of exactly the documented sizes, which the sanitizers watch).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "dbconn.h"
#include "dbname.h"
#include "dbxml_io.h"
#include "xmldoc_parse.h"
#include "zelalloc.h"
#include "zelwstr.h"

namespace {

// A part of exactly `units` units on the heap, checked to end inside.
struct Part {
    explicit Part(size_t units) : units(units), p(new WCHAR[units]) {
        std::memset(p.get(), 0x55, units * sizeof(WCHAR));
    }
    WCHAR* get() { return p.get(); }
    void check(bool written) const {
        if (!written)
            return;
        for (size_t i = 0; i < units; ++i)
            if (p[i] == 0)
                return;
        std::abort();
    }
    size_t units;
    std::unique_ptr<WCHAR[]> p;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1)
        return 0;
    const uint8_t kind = data[0];
    ++data;
    --size;
    auto conn = std::make_unique<_DB_ConnectionRecord>();
    ZES_wstrcpy(conn->current_database, u"GISDB");
    ZES_wstrcpy(conn->current_user, u"GIS");
    if (kind % 5 == 4) {
        DB_XmlTagValues values{};
        WCHAR* text = nullptr;
        int32_t bytes = 0;
        WCHAR encoding[100] = {0};
        DB_xml_parse_doc(conn.get(), data, static_cast<LONG>(size), nullptr, kind & 8, &values,
                         nullptr, &text, &bytes, encoding);
        DB_xml_free_tag_values(values.first, values.count);
        ZES_free(text);
        return 0;
    }
    std::u16string name;
    for (size_t i = 0; i + 1 < size; i += 2) {
        const char16_t c = char16_t(data[i] | (data[i + 1] << 8));
        if (c == 0)
            break;
        name += c;
    }
    Part d(DB_DATABASE_UNITS), o(DB_OWNER_UNITS), t(DB_TABLE_UNITS), c(DB_COLUMN_UNITS),
        a(DB_COLUMN_UNITS);
    switch (kind % 5) {
    case 0: {
        const bool ok =
            DB_table_parse_name(conn.get(), name.c_str(), d.get(), o.get(), t.get()) == 0;
        d.check(ok);
        o.check(ok);
        t.check(ok);
        if (ok)
            db_equal_table_names(conn.get(), name.c_str(), d.get(), o.get(), t.get());
        break;
    }
    case 1: {
        const bool ok =
            db_parse_table_name(conn.get(), name.c_str(), u"ALICE", nullptr, o.get(), t.get()) == 0;
        o.check(ok);
        t.check(ok);
        break;
    }
    case 2: {
        const bool ok =
            DB_column_parse_name(conn.get(), name.c_str(), d.get(), o.get(), t.get(), c.get()) == 0;
        d.check(ok);
        o.check(ok);
        t.check(ok);
        c.check(ok);
        if (ok)
            db_equal_column_names(conn.get(), name.c_str(), u"GIS", d.get(), o.get(), t.get(),
                                  c.get());
        break;
    }
    default: {
        const bool ok = db_parse_column_with_aggregate(conn.get(), name.c_str(), u"GIS", d.get(),
                                                       o.get(), t.get(), c.get(), a.get()) == 0;
        d.check(ok);
        o.check(ok);
        t.check(ok);
        c.check(ok);
        a.check(ok);
        break;
    }
    }
    return 0;
}

// Opens arbitrary bytes as the attribute index of a small table and answers
// comparisons of every field from it.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <unistd.h>

#include "XbIndex.h"
#include "XbRelation.h"
#include "XbTable.h"
#include "oru_test_tempdir.h"

namespace {

struct FuzzIndexFixture {
    std::string dir, table, index;
    xb::XbTable t;
    FuzzIndexFixture() {
        dir = orutest::runDir("xbindexfuzz");
        table = dir + "/t.dbf";
        index = dir + "/t.aax";
        std::vector<xb::XbField> fields(4);
        const char* names[] = {"NAME", "CNT", "OK", "BORN"};
        const char types[] = {'C', 'N', 'L', 'D'};
        const int lengths[] = {10, 6, 1, 8};
        for (int i = 0; i < 4; ++i) {
            fields[i].name = names[i];
            fields[i].type = types[i];
            fields[i].length = static_cast<uint8_t>(lengths[i]);
        }
        xb::XbTableWriter w;
        w.create(table, fields);
        w.append({"Boston", "7", "T", "20240131"});
        w.append({"Albany", "12", "F", "19991231"});
        w.append({"Buffalo", "-3", "Y", ""});
        w.close();
        t.open(table);
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static FuzzIndexFixture f;
    // The table's change time and size go where an index keeps them, so that
    // inputs made from a real index of the table reach its tags.
    std::string bytes(reinterpret_cast<const char*>(data), size);
    if (bytes.size() >= 40) {
        const uint64_t stamp[2] = {static_cast<uint64_t>(f.t.openedChangeTime()),
                                   f.t.openedFileSize()};
        for (int k = 0; k < 2; ++k)
            for (int i = 0; i < 8; ++i)
                bytes[24 + 8 * k + i] = static_cast<char>((stamp[k] >> (8 * i)) & 0xFF);
    }
    if (FILE* out = std::fopen(f.index.c_str(), "wb")) {
        std::fwrite(bytes.data(), 1, bytes.size(), out);
        std::fclose(out);
    }
    xb::XbIndex::dropCachedTags();
    xb::XbIndex index;
    // Any text order: the fuzzer may also find the "bytes" one.
    if (index.open(f.index, f.t, "bytes") != xb::XB_OK)
        return 0;
    const char* queries[] = {"NAME = \"Boston\"", "CNT > 5", "OK = .T.", "BORN <= \"2000\""};
    for (const char* q : queries) {
        xb::XbRelation r(&f.t);
        r.setQuery(q);
        r.setKeyLookup(&index);
        for (int rc = r.top(); rc == xb::XB_OK; rc = r.skip()) {
        }
    }
    return 0;
}

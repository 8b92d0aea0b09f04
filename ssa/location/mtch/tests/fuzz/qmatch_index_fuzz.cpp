// Matching index files as they come from disk: the bytes of a file, then
// optionally a query, separated by a line of "%%". The file is opened
// read-only, listed and queried; then a fresh index is built from a few
// keys and queried with the same text.
#include <cstddef>
#include <cstdint>

#include "MtchDb.h"
#include "QmFuzz.h"

namespace {

void drain(_dbIndexHandle* index, const std::string& query) {
    if (MTCH_dbParse(index, query.c_str(), 700.0f, nullptr) == 0) {
        _dbResultHandle* rs = MTCH_dbReturnQueryResult(index);
        for (int n = 0; rs && n < 100000 && MTCH_dbGetNextQueryResult(rs) > 0; ++n) {
        }
        MTCH_dbDeleteQueryResult(rs);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 1 << 20)
        return 0;
    std::vector<std::string> p = qmFuzzParts(data, size, 2);
    p.resize(2);
    if (p[1].empty())
        p[1] = "SN=\"MAIN\"?";
    const std::string& dir = qmFuzzDir();
    std::string path = dir + "/f.gci";
    qmWriteFile(path, p[0]);
    std::string def = "FILE " + path + "\nINDEX 1 SN\nINDEX 2 NUM\nEND";
    const char* texts[] = {def.c_str(), nullptr};
    QmLib lib;
    _dbMasterHandle* master = MTCH_dbMasterIndexCreate(lib.h);
    if (!master)
        return 0;
    int code = 0;
    _dbIndexHandle* index =
        MTCH_dbOpenEx(master, "SN", 'S', 'S', &code, 8, 10, 10, texts, "VelORU/OVIN", 0);
    if (index) {
        drain(index, p[1]);
        if (MTCH_dbList(index) == 0)
            for (int n = 0; n < 100000 && MTCH_dbGetNext(index) > 0; ++n) {
            }
        MTCH_dbFind(index, "MAIN");
        MTCH_dbClose(&index);
    }
    // A fresh file with a few keys, queried with the text.
    std::remove(path.c_str());
    index = MTCH_dbOpenEx(master, "SN", 'S', 'S', &code, 8, 10, 10, texts, "VelORU/OVIN", 1);
    if (index) {
        const char* keys[] = {"MAIN", "MAINE", "OAK", "ELM", "MAIN ST", "1ST"};
        int record = 1;
        for (const char* k : keys)
            MTCH_dbInsert(index, k, record++, 2);
        drain(index, p[1]);
        MTCH_dbClose(&index);
    }
    MTCH_dbMasterIndexClose(master);
    return 0;
}

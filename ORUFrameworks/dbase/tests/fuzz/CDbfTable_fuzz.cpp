// Opens arbitrary bytes as a .dbf and reads every record of it.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <unistd.h>

#include "CDbfTable.h"
#include "COruVariant.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static std::string dir = [] {
        char d[] = "/tmp/dbffuzzXXXXXX";
        if (!mkdtemp(d))
            std::abort();
        return std::string(d);
    }();
    const std::string path = dir + "/t.dbf";
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return 0;
    std::fwrite(data, 1, size, f);
    std::fclose(f);

    CDbfTable table;
    table.setCodePage(COruUString("latin1"));
    if (table.open(COruUString(dir.c_str()), COruUString("t"), COruUString(""),
                   COruUString("#ALL#"), COruUString(""), COruUString(""), false, false) == 0) {
        COruVariantCollection* values = new COruVariantCollection(300);
        int n = 0;
        for (int rc = table.top(); rc == 0 && n < 10000; rc = table.skip(), ++n)
            table.readValues(values);
        values->release();
    }
    table.close();
    unlink(path.c_str());
    return 0;
}

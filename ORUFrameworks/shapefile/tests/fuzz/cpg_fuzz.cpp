// Fuzzes the code page file (.cpg) of a shapefile: the bytes become the .cpg
// of a one-record shapefile whose table holds Latin-1 text, which is opened
// and whose every value is read and written as text through the code page
// the file names.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <unistd.h>

#include "COruQueryImpl.h"
#include "COruUString.h"
#include "COruVariant.h"
#include "CShpShapeFileImpl.h"
#include "IOruCursor.h"
#include "IOruRow.h"
#include "OruObjectImpl.h"
#include "oru_test_tempdir.h"

namespace {

void copy(const std::string& from, const std::string& to) {
    std::ifstream in(from, std::ios::binary);
    std::ofstream out(to, std::ios::binary | std::ios::trunc);
    out << in.rdbuf();
}

const std::string& workDir() {
    static const std::string dir = [] {
        std::string d = orutest::runDir("kellshp_cpg_fuzz_");
        const std::string fixtures = KELLSHP_FIXTURES_DIR;
        copy(fixtures + "/latin1.dbf", d + "/f.dbf");
        copy(fixtures + "/point.shp", d + "/f.shp");
        copy(fixtures + "/point.shx", d + "/f.shx");
        return d;
    }();
    return dir;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string& dir = workDir();
    if (FILE* f = std::fopen((dir + "/f.cpg").c_str(), "wb")) {
        if (size)
            std::fwrite(data, 1, size, f);
        std::fclose(f);
    }
    TOruRef<CShpShapeFileImpl> fc(new CShpShapeFileImpl(
        COruUString(dir.c_str()), COruUString("f"), nullptr, COruUString(), COruUString(), 0, 0));
    if (fc->open() != 0)
        return 0;
    TOruRef<COruQueryImpl> query(
        new COruQueryImpl(COruUString("#ALL#"), COruUString(), COruUString()));
    TOruRef<IOruCursor> cursor(fc->search(query.get()));
    while (cursor && cursor->hasMore()) {
        TOruRef<IOruRow> row(cursor->next());
        if (!row)
            break;
        for (int i = 0; i < row->getFieldCount(); ++i)
            if (TOruRef<COruVariant> value{row->getValue(i)})
                value->toString();
    }
    return 0;
}

// Makes the street fixture of the geocoding tests from a census ADDRFEAT
// shapefile: the geometry, index, projection and code page files are copied
// unchanged, and the attribute table gains the parts of each street name as
// the repository's US address rules standardize it (the split that older
// street files carried in their own fields):
//
//   FEDIRP  C 2   prefix direction       FENAME  C 30  street name
//   FEPRETYP C 10 route type before it   FETYPE  C 4   street type
//   FEDIRS  C 2   suffix direction
//
//   census_streets <rules dir> <input base> <output base>
//
// for example, from the top of the repository:
//   census_streets ssa/location/mtch/rules
//       ../shared/data/tiger-pelias/tl_2024_30059_addrfeat
//       ORUFrameworks/KellINS/tests/fixtures/meagher_streets

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "COruString.h"
#include "MTCHWrapper.h"

namespace {

std::string readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

bool writeAll(const std::string& path, const std::string& data) {
    std::ofstream out(path, std::ios::binary);
    out << data;
    return static_cast<bool>(out);
}

unsigned u16(const std::string& f, size_t at) {
    return static_cast<unsigned char>(f[at]) | (static_cast<unsigned char>(f[at + 1]) << 8);
}

void put16(std::string& f, size_t at, unsigned v) {
    f[at] = static_cast<char>(v & 0xff);
    f[at + 1] = static_cast<char>((v >> 8) & 0xff);
}

std::string trimmed(const std::string& s) {
    size_t a = s.find_first_not_of(' '), b = s.find_last_not_of(' ');
    return a == std::string::npos ? std::string() : s.substr(a, b - a + 1);
}

struct Added {
    const char* name;
    const char* key;
    unsigned width;
};
const Added kAdded[] = {
    {"FEDIRP", "PD", 2}, {"FEPRETYP", "PT", 10}, {"FENAME", "SN", 30},
    {"FETYPE", "ST", 4}, {"FEDIRS", "SD", 2},
};

} // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: census_streets RULESDIR INPUTBASE OUTPUTBASE\n");
        return 2;
    }
    std::string rules = argv[1], in = argv[2], out = argv[3];
    for (const char* ext : {".shp", ".shx", ".prj", ".cpg"}) {
        std::string data = readAll(in + ext);
        if (data.empty() || !writeAll(out + ext, data)) {
            std::fprintf(stderr, "cannot copy %s%s\n", in.c_str(), ext);
            return 1;
        }
    }
    std::string dbf = readAll(in + ".dbf");
    if (dbf.size() < 32) {
        std::fprintf(stderr, "cannot read %s.dbf\n", in.c_str());
        return 1;
    }
    unsigned records = static_cast<unsigned char>(dbf[4]) |
                       (static_cast<unsigned char>(dbf[5]) << 8) |
                       (static_cast<unsigned char>(dbf[6]) << 16);
    unsigned header = u16(dbf, 8), recLen = u16(dbf, 10);
    struct Field {
        std::string name;
        unsigned offset, width;
    };
    std::vector<Field> fields;
    unsigned offset = 1;
    size_t p = 32;
    for (; p + 32 <= header && dbf[p] != 0x0D; p += 32) {
        unsigned w = static_cast<unsigned char>(dbf[p + 16]);
        fields.push_back({std::string(dbf.c_str() + p), offset, w});
        offset += w;
    }
    if (header + static_cast<size_t>(records) * recLen > dbf.size()) {
        std::fprintf(stderr, "the table is shorter than its header says\n");
        return 1;
    }
    int fullName = -1;
    for (size_t i = 0; i < fields.size(); ++i)
        if (fields[i].name == "FULLNAME")
            fullName = static_cast<int>(i);
    if (fullName < 0) {
        std::fprintf(stderr, "no FULLNAME field\n");
        return 1;
    }

    TOruRef<MTCHWrapper> w(new MTCHWrapper());
    w->setStylesDirectory(COruString(rules.c_str()));
    _mkKeyHandle* key = nullptr;
    _asStanHandle* stan = nullptr;
    if (!w->mkInit(&key) || !w->asStanComp(COruString("us_addr.stn"), &stan, key) ||
        !w->asSetNewFormats(stan)) {
        std::fprintf(stderr, "the US address rules do not compile\n");
        return 1;
    }

    // The new header: the old field descriptors, then the added ones.
    unsigned addedWidth = 0;
    for (const Added& a : kAdded)
        addedWidth += a.width;
    std::string outDbf = dbf.substr(0, p);
    for (const Added& a : kAdded) {
        std::string d(32, '\0');
        for (size_t i = 0; a.name[i] && i < 10; ++i)
            d[i] = a.name[i];
        d[11] = 'C';
        d[16] = static_cast<char>(a.width);
        outDbf += d;
    }
    outDbf += '\x0D';
    unsigned newHeader = static_cast<unsigned>(outDbf.size());
    put16(outDbf, 8, newHeader);
    put16(outDbf, 10, recLen + addedWidth);
    const Field& fn = fields[static_cast<size_t>(fullName)];
    for (unsigned r = 0; r < records; ++r) {
        std::string rec = dbf.substr(header + static_cast<size_t>(r) * recLen, recLen);
        std::string name = trimmed(rec.substr(fn.offset, fn.width));
        std::string parts;
        bool ok = !name.empty() && w->asProcStan(stan, COruString(("0 " + name).c_str()));
        for (const Added& a : kAdded) {
            std::string v;
            if (ok) {
                COruString value;
                if (w->mkGet(key, COruString("us_addr"), COruString(a.key), value))
                    v = trimmed(static_cast<const char*>(value));
            }
            v.resize(a.width, ' ');
            parts += v;
        }
        outDbf += rec + parts;
    }
    outDbf += '\x1A';
    w->asCloseStan(stan);
    w->mkClose(key);
    w.reset();
    if (!writeAll(out + ".dbf", outDbf)) {
        std::fprintf(stderr, "cannot write %s.dbf\n", out.c_str());
        return 1;
    }
    std::printf("%u records\n", records);
    return 0;
}

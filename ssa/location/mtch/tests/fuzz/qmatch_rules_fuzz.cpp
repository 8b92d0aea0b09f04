// Standardizer rule files as they come: a pattern/action file, then
// optionally a classification table, a dictionary, a command file and an
// address, separated by lines of "%%". Whatever compiles also runs.
#include <cstddef>
#include <cstdint>

#include "../QmStan.h"
#include "QmFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 16384)
        return 0;
    std::vector<std::string> p = qmFuzzParts(data, size, 5);
    p.resize(5);
    if (p[1].empty())
        p[1] = "MAIN MAIN W\nST ST T\nSTREET ST T\nN N D\nNORTH N D\nAPT APT U\n";
    if (p[2].empty())
        p[2] = "A1 C 20 S\nA2 C 20 S\nN1 N 6 S\n";
    if (p[3].empty())
        p[3] = "STANDARDIZE T\nRECORD 200\nINTERACTIVE\n";
    const std::string& dir = qmFuzzDir();
    qmWriteFile(dir + "/T.PAT", p[0]);
    qmWriteFile(dir + "/T.CLS", p[1]);
    qmWriteFile(dir + "/T.DCT", p[2]);
    qmWriteFile(dir + "/T.stn", p[3]);
    QmStandardizer s(dir, "T.stn", "T");
    if (s.compileResult == 0 && s.stan) {
        const char* addresses[] = {"123 N MAIN ST APT 4", "MAIN", "", "1/2 A-B #3 & (X)"};
        for (const char* a : addresses)
            s.run(a);
        if (!p[4].empty() && p[4].size() < 1500)
            s.run(p[4]);
    }
    return 0;
}

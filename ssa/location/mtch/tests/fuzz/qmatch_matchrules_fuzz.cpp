// Match rules as they come: a rules file, then optionally a dictionary,
// candidate records (one a line) and key values ("XX value" lines),
// separated by lines of "%%". Whatever loads also matches.
#include <cstddef>
#include <cstdint>
#include <sstream>

#include "MtchMatchKey.h"
#include "MtchMatcher.h"
#include "QmFuzz.h"

// Each input goes through the full sequence of key, dictionary, rules, candidates and match, and a
// step that fails skips the ones that depend on it.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 16384)
        return 0;
    std::vector<std::string> p = qmFuzzParts(data, size, 4);
    // Input with fewer separators has fewer parts; the missing ones become empty and take the
    // defaults below.
    p.resize(4);
    // The widths 6, 20, 4 and 5 match the default records, whose columns start at 0, 6, 26 and 30.
    if (p[1].empty())
        p[1] = "HN N 6 Z\nSN C 20 S\nST C 4 S\nZN C 5 S\n";
    if (p[2].empty())
        p[2] = "100   MAIN                ST  59645\n200   OAK                 AVE 59645\n";
    if (p[3].empty())
        p[3] = "HN 150\nSN MAIN\nST ST\nZN 59645\n";
    const std::string& dir = qmFuzzDir();
    qmWriteFile(dir + "/K.mat", p[0]);
    qmWriteFile(dir + "/K.dct", p[1]);
    QmLib lib;
    lib.dir = dir;
    _mkKeyHandle* mk = nullptr;
    if (MTCH_mkInit(lib.h, &mk) != 0)
        return 0;
    if (mkDictLoad(mk, "K", "K", (dir + "/K.dct").c_str()) == 0) {
        std::istringstream values(p[3]);
        // "SN MAIN" sets SN to MAIN: the name is the first two characters and the value starts at
        // the fourth. A line of two or three characters sets an empty value.
        for (std::string line; std::getline(values, line);)
            if (line.size() >= 2)
                MTCH_mkSet(mk, "K", line.substr(0, 2).c_str(),
                           line.size() > 3 ? line.substr(3).c_str() : "");
        _mtMatchHandle* mt = nullptr;
        _mtRuleHandle* rules = nullptr;
        if (MTCH_mtInit(&mt, mk) == MT_OK) {
            int rc = MTCH_mtLoad(mt, "K.mat", "K", nullptr, &rules);
            _CandHandle* list = nullptr;
            if ((rc == MT_OK || rc == MT_WARNINGS) && rules &&
                MTCH_mtNewList(mt, 60, &list) == MT_OK) {
                std::istringstream cands(p[2]);
                int n = 0;
                for (std::string line; std::getline(cands, line) && n < 50; ++n) {
                    // Pads or cuts the record to 60 characters, the same number given to
                    // MTCH_mtNewList.
                    line.resize(60, ' ');
                    MTCH_mtNewCand(mt, list, line.c_str());
                }
                _mtCaseHandle* mcase = nullptr;
                if (MTCH_mtMatch(mt, rules, list, &mcase) == MT_OK) {
                    char rec[128];
                    short weight;
                    char side;
                    float position;
                    for (short k = -1; k >= -5; --k)
                        if (MTCH_mtGetCand(mt, mcase, k, rec, &weight, &side, &position) != MT_OK)
                            break;
                    // Teardown runs backwards through the setup: case, candidates, rules, matcher,
                    // then the key, with lib going last as a local.
                    MTCH_mtEndMatch(mt, &mcase);
                }
                MTCH_mtFreeCands(mt, &list);
            }
            MTCH_mtFreeRules(&rules);
            MTCH_mtClose(mt);
        }
    }
    MTCH_mkClose(mk);
    return 0;
}

// Addresses as people type them, through the US address rules and on to
// the matcher against a few street segments.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "../QmStan.h"
#include "MtchMatcher.h"

#ifndef QM_RULES_DIR
#define QM_RULES_DIR "rules"
#endif

namespace {

struct Engine {
    QmStandardizer stan{QM_RULES_DIR, "us_addr.stn", "us_addr"};
    _mtMatchHandle* matcher = nullptr;
    _mtRuleHandle* rules = nullptr;
    Engine() {
        if (stan.compileResult != 0)
            std::abort();
        MTCH_mtInit(&matcher, stan.mk);
        if (MTCH_mtLoad(matcher, "us_addr.mat", "us_addr", nullptr, &rules) != MT_OK)
            std::abort();
    }
};

// A candidate record in the layout of the rules: PD PT SN ST SD, the four
// house-number bounds and the two ZIP codes.
std::string segment(const char* pd, const char* sn, const char* st, const char* lf, const char* lt,
                    const char* rf, const char* rt) {
    char rec[128];
    std::snprintf(rec, sizeof rec, "%-2s%-10s%-30s%-4s%-2s%-10s%-10s%-10s%-10s%-5s%-5s", pd, "", sn,
                  st, "", lf, lt, rf, rt, "59645", "59645");
    return rec;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Engine* e = new Engine;
    if (size > 1500)
        return 0;
    e->stan.lib.printed.clear();
    std::string address(reinterpret_cast<const char*>(data), size);
    if (e->stan.run(address) != 0)
        return 0;
    _CandHandle* list = nullptr;
    if (MTCH_mtNewList(e->matcher, 98, &list) != MT_OK)
        return 0;
    std::string cands[] = {segment("N", "MAIN", "ST", "100", "198", "101", "199"),
                           segment("", "MAIN", "AVE", "1", "99", "2", "100"),
                           segment("", "1ST", "ST", "", "", "", "")};
    for (const std::string& c : cands)
        MTCH_mtNewCand(e->matcher, list, c.c_str());
    _mtCaseHandle* mcase = nullptr;
    if (MTCH_mtMatch(e->matcher, e->rules, list, &mcase) == MT_OK) {
        char rec[200];
        short weight;
        char side;
        float position;
        for (short n = -1; n >= -3; --n)
            if (MTCH_mtGetCand(e->matcher, mcase, n, rec, &weight, &side, &position) != MT_OK)
                break;
        MTCH_mtEndMatch(e->matcher, &mcase);
    }
    MTCH_mtFreeCands(e->matcher, &list);
    return 0;
}

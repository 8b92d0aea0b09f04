/*
 * Compiles a standardizer from rule files in a directory, runs address text through it and hands
 * the results back as strings. The constructor opens the library handle, the match key and the
 * standardizer in that order, and after run() the results are read from the match key by field()
 * and fields(). compileResult tells whether there is a usable standardizer to run.
 */
#pragma once

#include <map>
#include <string>

#include "MtchMatchKey.h"
#include "MtchStan.h"
#include "QmTestUtil.h"

// A compiled standardizer over a directory of rule files.
struct QmStandardizer {
    QmLib lib;
    _mkKeyHandle* mk = nullptr;
    _asStanHandle* stan = nullptr;
    std::string key;
    int compileResult = -1;

    QmStandardizer(const std::string& dir, const std::string& spec, const std::string& keyName) {
        // Has to be set before the compile, since lib's open callback looks up names without a
        // slash in this directory.
        lib.dir = dir;
        key = keyName;
        MTCH_mkInit(lib.h, &mk);
        short total = 0;
        compileResult = MTCH_asStanComp(spec.c_str(), &stan, mk, &total);
        if (stan)
            MTCH_asSetNewFormats(stan);
    }
    ~QmStandardizer() {
        // The standardizer was compiled against mk, so it is closed first; lib is a member and is
        // destroyed after this body.
        if (stan)
            MTCH_asCloseStan(stan);
        MTCH_mkClose(mk);
    }
    QmStandardizer(const QmStandardizer&) = delete;
    QmStandardizer& operator=(const QmStandardizer&) = delete;

    // Standardizes one address; the code of the run.
    int run(const std::string& address) {
        char record[2048];
        // Copies at most 2047 bytes and stops at the first NUL.
        std::snprintf(record, sizeof record, "%s", address.c_str());
        char output[2048];
        char aux[512];
        short first = 1;
        return MTCH_asProcStanEx(stan, record, output, sizeof output, aux, sizeof aux, &first,
                                 record);
    }
    std::string field(const char* name) {
        char value[300];
        if (MTCH_mkGet(mk, key.c_str(), name, value) != 0)
            return "<none>";
        std::string v = value;
        size_t a = v.find_first_not_of(' ');
        size_t b = v.find_last_not_of(' ');
        // A value of blanks only becomes "". For "  MAIN ", a is 2 and b is 5, so 4 characters are
        // kept.
        return a == std::string::npos ? "" : v.substr(a, b - a + 1);
    }
    // The non-empty fields as "XX=value" joined by blanks, in key order.
    std::string fields() {
        short n = 0;
        MTCH_mkGetNumFields(mk, key.c_str(), &n);
        std::string out;
        for (int i = 1; i <= n; ++i) {
            char name[3], type[3];
            short off, len;
            MTCH_mkGetFieldDef(mk, key.c_str(), i, name, type, &off, &len);
            std::string v = field(name);
            if (v.empty() || std::string(name) == "XS")
                continue;
            if (!out.empty())
                out += ' ';
            out += std::string(name) + "=" + v;
        }
        return out;
    }
};

inline std::string qmRulesDir() {
    return qmSourceDir() + "/rules";
}

// The server defaults file ("pelmox.defs") and the path and value helpers
// used with the engine's configuration.
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "cpgcnv.h"
#include "zelconfig.h"
#include "zelerror.h"
#include "zelwstr.h"

namespace {

enum ZesCfgForm { kCfgDigits, kCfgSigned, kCfgBool, kCfgSpecial };
enum ZesCfgAccept { kCfgAny, kCfgNonZero };
// Which DBMS kinds a missing or invalid parameter is reported for.
enum ZesCfgReport { kCfgNever, kCfgAlways, kCfgKind1, kCfgAutoReg };

struct ZesCfgParam {
    const char* name;
    ZesCfgForm form;
    ZesCfgAccept accept;
    LONG ServerConfigRecord::*field;
    ZesCfgReport report;
};

// Parameters in the order of the warnings for missing ones; LOGS, TIMEOUT,
// SHAPEPTSBUFSIZE, STATECACHING and DISABLEDC are never reported missing.
const ZesCfgParam kZesCfgParams[] = {
    {"TEMP", kCfgSpecial, kCfgAny, nullptr, kCfgAlways},
    {"ATTRBUFSIZE", kCfgDigits, kCfgAny, &ServerConfigRecord::attrbufsize, kCfgAlways},
    {"RASTERBUFSIZE", kCfgDigits, kCfgAny, &ServerConfigRecord::rasterbufsize, kCfgAlways},
    {"MAXARRAYSIZE", kCfgDigits, kCfgAny, &ServerConfigRecord::maxarraysize, kCfgAlways},
    {"CONNECTIONS", kCfgDigits, kCfgNonZero, &ServerConfigRecord::connections, kCfgAlways},
    {"MINBUFSIZE", kCfgDigits, kCfgNonZero, &ServerConfigRecord::minbufsize, kCfgAlways},
    {"MAXBUFSIZE", kCfgDigits, kCfgNonZero, &ServerConfigRecord::maxbufsize, kCfgAlways},
    {"MINBUFOBJECTS", kCfgDigits, kCfgNonZero, &ServerConfigRecord::minbufobjects, kCfgAlways},
    {"MAXBLOBSIZE", kCfgDigits, kCfgNonZero, &ServerConfigRecord::maxblobsize, kCfgAlways},
    {"BLOBMEM", kCfgSigned, kCfgNonZero, &ServerConfigRecord::blobmem, kCfgAlways},
    {"AUTOCOMMIT", kCfgDigits, kCfgAny, &ServerConfigRecord::autocommit, kCfgAlways},
    {"MAXINITIALFEATS", kCfgSigned, kCfgNonZero, &ServerConfigRecord::maxinitialfeats, kCfgAlways},
    {"MAXDISTINCT", kCfgDigits, kCfgAny, &ServerConfigRecord::maxdistinct, kCfgAlways},
    {"STREAMPOOLSIZE", kCfgDigits, kCfgAny, &ServerConfigRecord::streampoolsize, kCfgAlways},
    {"MAXARRAYBYTES", kCfgDigits, kCfgAny, &ServerConfigRecord::maxarraybytes, kCfgAlways},
    {"STATEAUTOLOCKING", kCfgBool, kCfgAny, &ServerConfigRecord::stateautolocking, kCfgAlways},
    {"LAYERAUTOLOCKING", kCfgBool, kCfgAny, &ServerConfigRecord::layerautolocking, kCfgAlways},
    {"INT64TYPES", kCfgBool, kCfgAny, &ServerConfigRecord::int64types, kCfgAlways},
    {"TCPKEEPALIVE", kCfgBool, kCfgAny, &ServerConfigRecord::tcpkeepalive, kCfgAlways},
    {"READONLY", kCfgBool, kCfgAny, &ServerConfigRecord::readonly, kCfgAlways},
    {"DEFAULTPRECISION", kCfgSpecial, kCfgAny, &ServerConfigRecord::defaultprecision, kCfgAlways},
    {"MAXTIMEDIFF", kCfgSigned, kCfgAny, &ServerConfigRecord::maxtimediff, kCfgAlways},
    {"TLMINTERVAL", kCfgSpecial, kCfgAny, &ServerConfigRecord::tlminterval, kCfgAlways},
    {"MAXSTANDALONELOGS", kCfgDigits, kCfgAny, &ServerConfigRecord::maxstandalonelogs, kCfgAlways},
    {"ALLOWSESSIONLOGFILE", kCfgBool, kCfgAny, &ServerConfigRecord::allowsessionlogfile,
     kCfgAlways},
    {"LOGFILEPOOLSIZE", kCfgDigits, kCfgAny, &ServerConfigRecord::logfilepoolsize, kCfgAlways},
    {"HOLDLOGPOOLTABLES", kCfgBool, kCfgAny, &ServerConfigRecord::holdlogpooltables, kCfgAlways},
    {"LARGEIDBLOCK", kCfgDigits, kCfgAny, &ServerConfigRecord::largeidblock, kCfgAlways},
    {"SMALLIDBLOCK", kCfgDigits, kCfgAny, &ServerConfigRecord::smallidblock, kCfgAlways},
    {"ERRLOGMODE", kCfgSpecial, kCfgAny, &ServerConfigRecord::errlogmode, kCfgAlways},
    {"PROCSTATS", kCfgSpecial, kCfgAny, &ServerConfigRecord::procstats, kCfgAlways},
    {"PRECISION10", kCfgBool, kCfgAny, &ServerConfigRecord::precision10, kCfgKind1},
    {"DETECT8XNULLSHAPE", kCfgBool, kCfgAny, &ServerConfigRecord::detect8xnullshape, kCfgKind1},
    {"DISABLEAUTOREG", kCfgBool, kCfgAny, &ServerConfigRecord::disableautoreg, kCfgAutoReg},
    {"TRIMLOCKINGTYPE", kCfgSpecial, kCfgAny, &ServerConfigRecord::trimlockingtype, kCfgKind1},
    {"MAXGRIDSPERFEAT", kCfgDigits, kCfgNonZero, &ServerConfigRecord::maxgridsperfeat, kCfgAlways},
    {"TIMEOUT", kCfgDigits, kCfgNonZero, &ServerConfigRecord::timeout, kCfgNever},
    {"SHAPEPTSBUFSIZE", kCfgDigits, kCfgAny, &ServerConfigRecord::shapeptsbufsize, kCfgNever},
    {"STATECACHING", kCfgBool, kCfgAny, &ServerConfigRecord::statecaching, kCfgNever},
    {"DISABLEDC", kCfgBool, kCfgAny, &ServerConfigRecord::disabledc, kCfgNever},
    {"LOGS", kCfgSpecial, kCfgAny, nullptr, kCfgNever},
    {"MAXBUFCOUNT", kCfgSpecial, kCfgAny, nullptr, kCfgNever},
};
const int kZesCfgCount = sizeof kZesCfgParams / sizeof kZesCfgParams[0];

bool zesCfgReported(ZesCfgReport r, int kind) {
    switch (r) {
    case kCfgAlways:
        return true;
    case kCfgKind1:
        return kind == 1;
    case kCfgAutoReg:
        return kind == 1 || kind == 2 || kind == 4 || kind == 7 || kind == 8;
    default:
        return false;
    }
}

// Reads a decimal number at the first digit (or '-' when signed) of s;
// false when there is none. Values beyond 32 bits saturate.
bool zesCfgNumber(const char* s, bool is_signed, LONG* value) {
    while (*s != '\0' && !std::isdigit(static_cast<unsigned char>(*s)) && !(is_signed && *s == '-'))
        ++s;
    if (*s == '\0')
        return false;
    bool negative = *s == '-';
    if (negative)
        ++s;
    if (!std::isdigit(static_cast<unsigned char>(*s)))
        return false;
    long long v = 0;
    while (std::isdigit(static_cast<unsigned char>(*s))) {
        if (v < 10000000000LL)
            v = v * 10 + (*s - '0');
        ++s;
    }
    if (negative)
        v = -v;
    if (v > INT_MAX)
        v = INT_MAX;
    if (v < INT_MIN)
        v = INT_MIN;
    *value = static_cast<LONG>(v);
    return true;
}

// The word after the name: control characters and blanks skipped, then up to
// the next blank or control character.
std::string zesCfgWord(const char* s) {
    while (*s != '\0' && static_cast<unsigned char>(*s) <= ' ')
        ++s;
    const char* start = s;
    while (static_cast<unsigned char>(*s) > ' ')
        ++s;
    return std::string(start, static_cast<size_t>(s - start));
}

void zesCfgSetPath(WCHAR* field, const char* text) {
    int n = 0;
    if (ZES_toWChars(field, text, nullptr, ZE_CONFIG_PATH_LEN, &n) != 0)
        field[0] = 0;
}

void zesCfgDefaults(ServerConfigRecord* r, int kind) {
    std::memset(r, 0, sizeof *r);
    r->connections = 64;
    r->timeout = 10;
    r->minbufsize = 16384;
    r->maxbufsize = 32768;
    r->minbufobjects = 200;
    r->maxblobsize = 1000000;
    r->blobmem = 1000000;
    r->autocommit = 1000;
    r->maxinitialfeats = 10000;
    r->maxdistinct = 512;
    r->streampoolsize = 6;
    r->shapeptsbufsize = 400000;
    r->attrbufsize = 50000;
    r->rasterbufsize = 102400;
    r->maxarraysize = 100;
    r->maxarraybytes = 550000;
    r->maxtimediff = -1;
    r->statecaching = 1;
    r->defaultprecision = 64;
    r->tlminterval = 1;
    r->allowsessionlogfile = kind == 5 ? 1 : 0;
    r->holdlogpooltables = 1;
    r->smallidblock = 16;
    r->errlogmode = ZE_ERRLOG_T | ZE_ERRLOG_I | ZE_ERRLOG_C;
    r->procstats = -1;
    r->disableautoreg = 1;
    r->trimlockingtype = ZE_TRIM_LOCKING_COMPRESS;
    r->maxgridsperfeat = 8000;
}

void zesCfgSettingLine(const ZesCfgParam& p, const ServerConfigRecord* r, const std::string& temp) {
    char letters[8];
    if (std::strcmp(p.name, "TEMP") == 0) {
        std::fprintf(stderr, "WARNING: Setting %s to \"%s\"\n", p.name, temp.c_str());
    } else if (p.form == kCfgBool) {
        std::fprintf(stderr, "WARNING: Setting %s to \"%s\"\n", p.name,
                     r->*p.field ? "TRUE" : "FALSE");
    } else if (std::strcmp(p.name, "DEFAULTPRECISION") == 0) {
        std::fprintf(stderr, "WARNING: Setting %s to \"%s\"\n", p.name,
                     r->defaultprecision == 32 ? "32-bit" : "64-bit");
    } else if (std::strcmp(p.name, "ERRLOGMODE") == 0) {
        encode_errlogmask(r->errlogmode, letters);
        std::fprintf(stderr, "WARNING: Setting %s to \"%s\"\n", p.name, letters);
    } else if (std::strcmp(p.name, "TRIMLOCKINGTYPE") == 0) {
        static const char* const kNames[] = {"UNKNOWN", "ZE_TRIM_LOCKING_NONE",
                                             "ZE_TRIM_LOCKING_ALL", "ZE_TRIM_LOCKING_COMPRESS"};
        int t = r->trimlockingtype;
        std::fprintf(stderr, "WARNING: Setting %s to \"%s\"\n", p.name,
                     kNames[(t >= 1 && t <= 3) ? t : 0]);
    } else {
        std::fprintf(stderr, "WARNING: Setting %s to \"%d\"\n", p.name,
                     static_cast<int>(r->*p.field));
    }
}

} // namespace

int S_verify_return_bool_prop_val(const char* text, int* value) {
    if (text == nullptr || value == nullptr)
        return ZE_INVALID_POINTER;
    for (const char* t : {"on", "yes", "true"})
        if (strncasecmp(text, t, std::strlen(t)) == 0) {
            *value = 1;
            return 0;
        }
    for (const char* f : {"off", "no", "false"})
        if (strncasecmp(text, f, std::strlen(f)) == 0) {
            *value = 0;
            return 0;
        }
    return ZE_INVALID_PARAM_VALUE;
}

int S_convert_trimLockingType_str_to_val(const char* text, int* value) {
    if (text == nullptr || value == nullptr)
        return ZE_INVALID_POINTER;
    static const char* const kNames[] = {"ZE_TRIM_LOCKING_NONE", "ZE_TRIM_LOCKING_ALL",
                                         "ZE_TRIM_LOCKING_COMPRESS"};
    for (int i = 0; i < 3; ++i)
        if (strcasecmp(text, kNames[i]) == 0) {
            *value = i + 1;
            return 0;
        }
    return ZE_INVALID_PARAM_VALUE;
}

void S_print_error(const char* name, const char* value, const char* default_text) {
    std::fprintf(stderr, "\nError  : Parameter \"%s\" with invalid value \"%s\"\n", name, value);
    std::fprintf(stderr, "Warning: Setting %s to default value %s.\n", name, default_text);
}

int decode_errlogmask(const char* text) {
    if (text == nullptr)
        return 7;
    if (strcasecmp(text, "NONE") == 0 || strcasecmp(text, "NULL") == 0)
        return 0;
    int bits = 0;
    for (const char* p = text; *p; ++p) {
        switch (std::toupper(static_cast<unsigned char>(*p))) {
        case 'T':
            bits |= ZE_ERRLOG_T;
            break;
        case 'I':
            bits |= ZE_ERRLOG_I;
            break;
        case 'C':
            bits |= ZE_ERRLOG_C;
            break;
        default:
            S_print_error("ERRLOGMODE", text, "TIC");
            return 7;
        }
    }
    return bits;
}

void encode_errlogmask(int bits, char* out) {
    if (out == nullptr)
        return;
    if ((bits & 7) == 0) {
        std::strcpy(out, "NONE");
        return;
    }
    char* p = out;
    if (bits & ZE_ERRLOG_T)
        *p++ = 'T';
    if (bits & ZE_ERRLOG_I)
        *p++ = 'I';
    if (bits & ZE_ERRLOG_C)
        *p++ = 'C';
    *p = '\0';
}

int read_configuration(ServerConfigRecord* record, const char* path, int dbms_kind, int quiet) {
    if (record == nullptr || path == nullptr)
        return ZE_INVALID_POINTER;
    zesCfgDefaults(record, dbms_kind);
    const char* tmp = ZES_getenv("ZELTMP");
    std::string temp = tmp != nullptr ? tmp : "/tmp";
    zesCfgSetPath(record->temp_path, temp.c_str());
    const char* home = ZES_getenv("ZELHOME");
    if (home != nullptr) {
        zesCfgSetPath(record->home_path, home);
    } else {
        std::fprintf(stderr, "WARNING: ZELHOME environment variable not found.\n");
    }
    zesCfgSetPath(record->log_path, "UNUSED");

    FILE* f = std::fopen(path, "r");
    if (f == nullptr) {
        std::perror("OPEN");
        std::fprintf(stderr, "ERROR: Couldn't open %s file.\n", path);
        return ZE_NO_FILE;
    }
    bool seen[kZesCfgCount] = {false};
    bool invalid[kZesCfgCount] = {false};
    LONG invalid_value[kZesCfgCount] = {0};
    bool maxbufcount_read = false;
    LONG maxbufcount = 0;
    char line[4097];
    while (std::fgets(line, sizeof line, f) != nullptr) {
        if (std::strchr(line, '\n') == nullptr && !std::feof(f)) {
            int c;
            while ((c = std::fgetc(f)) != EOF && c != '\n') {
            }
        }
        char* hash = std::strchr(line, '#');
        if (hash != nullptr)
            *hash = '\0';
        const char* s = line;
        while (*s == ' ' || *s == '\t')
            ++s;
        for (int i = 0; i < kZesCfgCount; ++i) {
            const ZesCfgParam& p = kZesCfgParams[i];
            size_t n = std::strlen(p.name);
            if (strncasecmp(s, p.name, n) != 0)
                continue;
            const char* v = s + n;
            std::string name(p.name);
            if (p.form == kCfgDigits || p.form == kCfgSigned) {
                LONG value = 0;
                seen[i] = true;
                if (!zesCfgNumber(v, p.form == kCfgSigned, &value)) {
                    seen[i] = false;
                } else if (p.accept == kCfgNonZero && value == 0) {
                    invalid[i] = true;
                    invalid_value[i] = value;
                } else {
                    record->*p.field = value;
                    invalid[i] = false;
                }
            } else if (p.form == kCfgBool) {
                std::string word = zesCfgWord(v);
                int value = 0;
                seen[i] = true;
                if (S_verify_return_bool_prop_val(word.c_str(), &value) == 0) {
                    record->*p.field = value;
                } else if (name != "STATECACHING" && name != "DISABLEDC" &&
                           (p.report != kCfgKind1 || dbms_kind == 1)) {
                    S_print_error(p.name, word.c_str(), record->*p.field ? "TRUE" : "FALSE");
                }
            } else if (name == "TEMP") {
                std::string word = zesCfgWord(v);
                if (!word.empty()) {
                    WCHAR wide[ZE_CONFIG_PATH_LEN];
                    int n2 = 0;
                    int rc = ZES_toWChars(wide, word.c_str(), nullptr, ZE_CONFIG_PATH_LEN, &n2);
                    if (rc != 0) {
                        std::fclose(f);
                        return rc;
                    }
                    ZES_wstrcpy(record->temp_path, wide);
                    temp = word;
                    seen[i] = true;
                }
            } else if (name == "LOGS") {
                seen[i] = true;
            } else if (name == "MAXBUFCOUNT") {
                LONG value = 0;
                if (zesCfgNumber(v, false, &value) && value != 0) {
                    maxbufcount_read = true;
                    maxbufcount = value;
                    int obj = 7; // MINBUFOBJECTS
                    if (!seen[obj])
                        record->minbufobjects = value;
                }
            } else if (name == "DEFAULTPRECISION") {
                std::string word = zesCfgWord(v);
                if (strncasecmp(word.c_str(), "64", 2) == 0 ||
                    strncasecmp(word.c_str(), "high", 4) == 0) {
                    record->defaultprecision = 64;
                    seen[i] = true;
                } else if (strncasecmp(word.c_str(), "32", 2) == 0 ||
                           strncasecmp(word.c_str(), "basic", 5) == 0) {
                    record->defaultprecision = 32;
                    seen[i] = true;
                }
            } else if (name == "TLMINTERVAL") {
                LONG value = 0;
                if (zesCfgNumber(v, true, &value) && value >= -1) {
                    seen[i] = true;
                    if (value < 1 && value != -1) {
                        invalid[i] = true;
                        invalid_value[i] = value;
                        record->tlminterval = 1;
                    } else {
                        record->tlminterval = value;
                    }
                }
            } else if (name == "PROCSTATS") {
                LONG value = 0;
                if (zesCfgNumber(v, true, &value)) {
                    seen[i] = true;
                    if (value < -1) {
                        invalid[i] = true;
                        invalid_value[i] = value;
                        record->procstats = -1;
                    } else {
                        record->procstats = value;
                    }
                }
            } else if (name == "ERRLOGMODE") {
                std::string word = zesCfgWord(v);
                if (!word.empty()) {
                    record->errlogmode = decode_errlogmask(word.c_str());
                    seen[i] = true;
                }
            } else if (name == "TRIMLOCKINGTYPE") {
                std::string word = zesCfgWord(v);
                if (!word.empty() && std::isdigit(static_cast<unsigned char>(word[0]))) {
                    LONG value = 0;
                    if (zesCfgNumber(word.c_str(), false, &value) && value >= 1 && value <= 3) {
                        record->trimlockingtype = value;
                        seen[i] = true;
                    }
                } else if (!word.empty()) {
                    int value = 0;
                    seen[i] = true;
                    if (S_convert_trimLockingType_str_to_val(word.c_str(), &value) == 0)
                        record->trimlockingtype = value;
                    else
                        S_print_error(p.name, word.c_str(), "ZE_TRIM_LOCKING_COMPRESS");
                }
            }
            break;
        }
    }
    std::fclose(f);

    if (!quiet) {
        for (int i = 0; i < kZesCfgCount; ++i) {
            const ZesCfgParam& p = kZesCfgParams[i];
            if (!zesCfgReported(p.report, dbms_kind))
                continue;
            if (!seen[i]) {
                std::fprintf(stderr, "WARNING: Parameter \"%s\" not found in defaults file!\n",
                             p.name);
                if (std::strcmp(p.name, "MINBUFOBJECTS") == 0 && maxbufcount_read) {
                    std::fprintf(stderr,
                                 "WARNING: taking value %d from obsolete parameter \"%s\"\n",
                                 static_cast<int>(maxbufcount), "MAXBUFCOUNT");
                } else {
                    zesCfgSettingLine(p, record, temp);
                }
            } else if (invalid[i]) {
                std::fprintf(stderr, "WARNING: Parameter \"%s\" has invalid value %d.\n", p.name,
                             static_cast<int>(invalid_value[i]));
                zesCfgSettingLine(p, record, temp);
            }
        }
    }

    if (record->minbufsize < 4096)
        record->minbufsize = 4096;
    if (record->maxbufsize < 4096)
        record->maxbufsize = 12288;
    if (record->maxbufsize < record->minbufsize) {
        LONG t = record->maxbufsize;
        record->maxbufsize = record->minbufsize;
        record->minbufsize = t;
    }
    if (!quiet) {
        long long sum = static_cast<long long>(record->shapeptsbufsize) + record->attrbufsize;
        if (sum >= record->maxarraybytes) {
            std::fprintf(stderr, "\nERROR: Invalid array buffer sizes.\n");
            std::fprintf(stderr, "\t Array buffer sizes (%lld) exceed MAXARRAYBYTES(%d).\n", sum,
                         static_cast<int>(record->maxarraybytes));
            return -1;
        }
    }
    return 0;
}

int get_home_path(ZES_SETUP_PATHS* setup) {
    if (setup == nullptr)
        return ZE_INVALID_POINTER;
    if (ZES_copy_env_var(setup->home, sizeof setup->home, "ZELHOME") != 0) {
        setup->home[0] = '\0';
        return -1;
    }
    return 0;
}

int get_log_path(ZES_SETUP_PATHS* setup) {
    if (setup == nullptr)
        return ZE_INVALID_POINTER;
    std::strcpy(setup->log, "UNUSED");
    return 0;
}

int get_tmp_path(ZES_SETUP_PATHS* setup) {
    if (setup == nullptr)
        return ZE_INVALID_POINTER;
    if (ZES_copy_env_var(setup->tmp, sizeof setup->tmp, "ZELTMP") != 0) {
        std::strcpy(setup->tmp, "/tmp");
        std::fprintf(stderr, "WARNING: %s: Setting temp directory to  %s\n", "ZELTMP", "/tmp");
    }
    return 0;
}

namespace {
int zesValidateDir(const char* path, int quiet, int mode) {
    if (path == nullptr)
        return ZE_INVALID_POINTER;
    std::string p(path);
    if (p.size() > 1 && p.back() == '/')
        p.pop_back();
    struct stat st;
    if (stat(p.c_str(), &st) != 0) {
        int e = errno;
        if (!quiet)
            std::fprintf(stderr, "%s: %s\n", p.c_str(), std::strerror(e));
        return e;
    }
    if (!S_ISDIR(st.st_mode)) {
        if (!quiet)
            std::fprintf(stderr, "%s, NOT A DIRECTORY!\n", p.c_str());
        return -2;
    }
    if (access(p.c_str(), mode) != 0) {
        if (!quiet)
            std::fprintf(stderr, "Insufficient access to %s\n", p.c_str());
        return -2;
    }
    return 0;
}
} // namespace

int validate_path(const char* path, int quiet) {
    return zesValidateDir(path, quiet, R_OK | W_OK | X_OK);
}

int validate_read_only_path(const char* path, int quiet) {
    return zesValidateDir(path, quiet, R_OK | X_OK);
}

int validate_pathW(const WCHAR* path, int quiet) {
    if (path == nullptr)
        return ZE_INVALID_POINTER;
    if (ZES_wstrlen(path) > ZE_CONFIG_PATH_LEN)
        return -2;
    char narrow[4 * ZE_CONFIG_PATH_LEN + 4];
    int n = 0;
    int rc = ZES_fromWChars(narrow, path, nullptr, sizeof narrow, &n);
    if (rc != 0)
        return rc;
    return validate_path(narrow, quiet);
}

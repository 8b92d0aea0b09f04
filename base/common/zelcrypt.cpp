// Reversible obfuscation of secrets sent to the listener and the server.
//
// This hides a password from a casual look at the wire; it is no protection
// against anyone who has this code. Neither the text nor its obfuscated form
// is ever logged.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "zelconfig.h"
#include "zelcrypt.h"
#include "zelerror.h"

namespace {

const int kZcSchemes = 3;

struct ZcTables {
    unsigned char forward[256];
    unsigned char backward[256];
};

// A fixed permutation of the byte values 1..255 per scheme (0 stays 0, so the
// output is a C string like the input).
const ZcTables& zcTables(int scheme) {
    static ZcTables tables[kZcSchemes];
    static bool made = [] {
        for (int s = 0; s < kZcSchemes; ++s) {
            unsigned char* f = tables[s].forward;
            for (int i = 0; i < 256; ++i)
                f[i] = static_cast<unsigned char>(i);
            uint32_t x = 0x2545F491u * static_cast<uint32_t>(s + 1);
            for (int i = 255; i > 1; --i) {
                x = x * 1664525u + 1013904223u;
                int j = 1 + static_cast<int>((x >> 8) % static_cast<uint32_t>(i));
                unsigned char t = f[i];
                f[i] = f[j];
                f[j] = t;
            }
            for (int i = 0; i < 256; ++i)
                tables[s].backward[f[i]] = static_cast<unsigned char>(i);
        }
        return true;
    }();
    (void)made;
    return tables[scheme < 0 || scheme >= kZcSchemes ? 0 : scheme];
}

unsigned char zcShift(size_t i, int scheme) {
    return static_cast<unsigned char>((i * 7 + static_cast<size_t>(scheme) * 31) % 255);
}

// Rows: lowest release for unscrambling, lowest for scrambling, scheme.
const long kZcReleaseTable[kZcSchemes][3] = {{0, 0, 0}, {83001, 83001, 1}, {89106, 89106, 2}};

int zcScheme(LONG release, int column) {
    int scheme = kZcReleaseTable[0][2];
    for (const auto& row : kZcReleaseTable)
        if (row[column] <= release)
            scheme = static_cast<int>(row[2]);
    return scheme;
}

} // namespace

int OVIN_string_repack(const char* text, int scheme, char* out, size_t capacity) {
    if (text == nullptr || out == nullptr)
        return ZE_INVALID_POINTER;
    size_t n = std::strlen(text);
    if (n == 0) {
        if (capacity == 0)
            return ZE_INTERNAL_NOMEM;
        out[0] = '\0';
        return 0;
    }
    if (n + 9 > capacity)
        return ZE_INTERNAL_NOMEM;
    char stamp[9];
    std::snprintf(stamp, sizeof stamp, "%08lX",
                  static_cast<unsigned long>(std::time(nullptr)) & 0xffffffffUL);
    const ZcTables& t = zcTables(scheme);
    for (size_t i = 0; i < n + 8; ++i) {
        unsigned char x = static_cast<unsigned char>(i < 8 ? stamp[i] : text[i - 8]);
        unsigned y = (static_cast<unsigned>(x) - 1u + zcShift(i, scheme)) % 255u + 1u;
        out[i] = static_cast<char>(t.forward[y]);
    }
    out[n + 8] = '\0';
    return static_cast<int>(n + 8);
}

int OVIN_string_unpack(const char* bytes, int scheme, char* out, size_t capacity,
                       unsigned long* stamp) {
    if (bytes == nullptr || out == nullptr)
        return ZE_INVALID_POINTER;
    size_t n = std::strlen(bytes);
    if (n == 0) {
        if (capacity == 0)
            return ZE_INTERNAL_NOMEM;
        out[0] = '\0';
        if (stamp != nullptr)
            *stamp = 0;
        return 0;
    }
    if (n < 8)
        return ZE_INVALID_PARAM_VALUE;
    if (n - 8 + 1 > capacity)
        return ZE_INTERNAL_NOMEM;
    const ZcTables& t = zcTables(scheme);
    char head[9];
    for (size_t i = 0; i < n; ++i) {
        unsigned y = t.backward[static_cast<unsigned char>(bytes[i])];
        unsigned x = (y + 255u - 1u - zcShift(i, scheme)) % 255u + 1u;
        if (i < 8)
            head[i] = static_cast<char>(x);
        else
            out[i - 8] = static_cast<char>(x);
    }
    head[8] = '\0';
    out[n - 8] = '\0';
    if (stamp != nullptr)
        *stamp = std::strtoul(head, nullptr, 16);
    return static_cast<int>(n - 8);
}

int ZES_string_repack(const char* text, LONG release, char* out, size_t capacity) {
    return OVIN_string_repack(text, zcScheme(release, 1), out, capacity);
}

int ZES_string_unpack(const char* bytes, LONG release, char* out, size_t capacity,
                      int* out_length) {
    int n = OVIN_string_unpack(bytes, zcScheme(release, 0), out, capacity, nullptr);
    if (n < 0)
        return n;
    if (out_length != nullptr)
        *out_length = n;
    return 0;
}

int ZES_string_mem2net(const char* text, char* out, size_t capacity) {
    return ZES_string_repack(text, 0, out, capacity);
}

int ZES_string_net2mem(const char* bytes, char* out, size_t capacity, int* out_length) {
    return ZES_string_unpack(bytes, 0, out, capacity, out_length);
}

int OVIN_get_jclient_key(char* key) {
    if (key == nullptr)
        return ZE_INVALID_POINTER;
    const char* setting = ZES_getenv("ZELJCLIENTKEY");
    const char* value = (setting != nullptr && std::strlen(setting) == 8) ? setting : "Zel7jKey";
    std::memcpy(key, value, 9);
    return 0;
}

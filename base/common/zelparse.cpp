// Parsers of the parameter texts of administration commands: spatial-index
// parameters, row-id columns and column lists.
#include <errno.h>
#include <strings.h>

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "zelalloc.h"
#include "zelerror.h"
#include "zelsys.h"

namespace {

std::string zesTrim(const std::string& s) {
    size_t a = 0, b = s.size();
    while (a < b && std::isspace(static_cast<unsigned char>(s[a])))
        ++a;
    while (b > a && std::isspace(static_cast<unsigned char>(s[b - 1])))
        --b;
    return s.substr(a, b - a);
}

// A whole item as a finite number.
bool zesParseNumber(const std::string& item, double* value) {
    if (item.empty())
        return false;
    char* end = nullptr;
    errno = 0;
    double v = std::strtod(item.c_str(), &end);
    if (errno == ERANGE || *end != '\0' || !std::isfinite(v))
        return false;
    *value = v;
    return true;
}

// The word, compared over its own length, is the start of the keyword.
bool zesAbbreviates(const std::string& word, const char* keyword) {
    return !word.empty() && word.size() <= std::strlen(keyword) &&
           strncasecmp(word.c_str(), keyword, word.size()) == 0;
}

// One of the two match the other as far as the shorter goes.
bool zesStartsLike(const std::string& word, const char* keyword) {
    size_t n = std::min(word.size(), std::strlen(keyword));
    return !word.empty() && strncasecmp(word.c_str(), keyword, n) == 0;
}

bool zesSparseOrFull(const std::string& item, int* flags) {
    if (strcasecmp(item.c_str(), "SPARSE") == 0) {
        *flags |= ZES_SPIDX_SPARSE_FLAG;
        return true;
    }
    return strcasecmp(item.c_str(), "FULL") == 0;
}

} // namespace

int ZES_parse_spatial_index_parameters(_ZE_ClientRecord*, const char* text, int* kind,
                                       double* grid1, double* grid2, double* grid3, int* flags) {
    if (text == nullptr || text[0] == '\0')
        return ZE_INVALID_PARAM_VALUE;
    if (kind == nullptr || grid1 == nullptr || grid2 == nullptr || grid3 == nullptr ||
        flags == nullptr)
        return ZE_INVALID_POINTER;
    *kind = ZES_SPIDX_INVALID;
    *grid1 = *grid2 = *grid3 = 0;
    *flags = 0;
    std::vector<std::string> items;
    std::string all(text);
    size_t at = 0;
    while (at <= all.size()) {
        size_t comma = all.find(',', at);
        std::string item =
            zesTrim(all.substr(at, comma == std::string::npos ? std::string::npos : comma - at));
        if (!item.empty())
            items.push_back(item);
        if (comma == std::string::npos)
            break;
        at = comma + 1;
    }
    if (items.empty())
        return ZE_INVALID_PARAM_VALUE;
    double* grids[3] = {grid1, grid2, grid3};
    size_t first_grid = 0; // index of the grid size the next item fills
    double number = 0;
    if (zesParseNumber(items[0], &number)) {
        if (number > 0) {
            *kind = ZES_SPIDX_GRID;
            *grid1 = number;
            first_grid = 1;
        } else if (number == 0 || number == -1 || number == -2) {
            *kind = static_cast<int>(number);
            return items.size() > 1 ? ZE_INDEX_PARAM_VALUE : 0;
        } else {
            *kind = ZES_SPIDX_INVALID;
            return ZE_INDEX_TYPE;
        }
    } else {
        std::string word = items[0];
        for (const char* prefix : {"SPIDX_", "SP_IDX_", "SPATIAL_INDEX_"}) {
            size_t n = std::strlen(prefix);
            if (word.size() >= n && strncasecmp(word.c_str(), prefix, n) == 0) {
                word = word.substr(n);
                break;
            }
        }
        if (zesStartsLike(word, "GRID") || zesStartsLike(word, "MULTI_GRID") ||
            strcasecmp(word.c_str(), "SPARSE") == 0 || strcasecmp(word.c_str(), "FULL") == 0) {
            *kind = ZES_SPIDX_GRID;
            zesSparseOrFull(word, flags);
            if (items.size() == 1)
                return ZE_INDEX_PARAM_VALUE;
        } else if (zesAbbreviates(word, "AUTOMATIC")) {
            *kind = ZES_SPIDX_AUTOMATIC;
        } else if (zesAbbreviates(word, "NONE")) {
            *kind = ZES_SPIDX_NONE;
        } else if (zesAbbreviates(word, "RTREE")) {
            *kind = ZES_SPIDX_RTREE;
        } else {
            *kind = ZES_SPIDX_INVALID;
            return ZE_INDEX_TYPE;
        }
        if (*kind != ZES_SPIDX_GRID)
            return items.size() > 1 ? ZE_INDEX_PARAM_VALUE : 0;
    }
    // Grid sizes, each of which may instead be SPARSE or FULL, then one more
    // SPARSE or FULL.
    size_t i = 1;
    for (size_t g = first_grid; g < 3 && i < items.size(); ++g, ++i) {
        if (zesSparseOrFull(items[i], flags))
            continue;
        double v = 0;
        if (!zesParseNumber(items[i], &v) || v < 0)
            return ZE_INDEX_PARAM_VALUE;
        *grids[g] = v;
    }
    if (i < items.size()) {
        if (!zesSparseOrFull(items[i], flags))
            return ZE_INDEX_PARAM_VALUE;
        ++i;
    }
    return i < items.size() ? ZE_INDEX_PARAM_VALUE : 0;
}

int ZES_parse_rowid_column_parameters(_ZE_ClientRecord*, const char* text, char* column, int* kind,
                                      int* number) {
    if (text == nullptr || text[0] == '\0')
        return ZE_INVALID_PARAM_VALUE;
    if (column == nullptr || kind == nullptr || number == nullptr)
        return ZE_INVALID_POINTER;
    *kind = ZES_ROWID_ZEL;
    *number = 0;
    column[0] = '\0';
    std::vector<std::string> tokens;
    std::string cur;
    for (const char* p = text;; ++p) {
        if (*p == '\0' || *p == ' ' || *p == '.' || *p == ',' || *p == '\n' || *p == '\t') {
            if (!cur.empty())
                tokens.push_back(cur);
            cur.clear();
            if (*p == '\0')
                break;
        } else {
            cur += *p;
        }
    }
    if (tokens.empty() || tokens[0].size() > 32)
        return ZE_INVALID_PARAM_VALUE;
    std::strcpy(column, tokens[0].c_str());
    if (tokens.size() > 1) {
        const char* k = tokens[1].c_str();
        if (strcasecmp(k, "ZEL") == 0)
            *kind = ZES_ROWID_ZEL;
        else if (strcasecmp(k, "USER") == 0 || strcasecmp(k, "USR") == 0)
            *kind = ZES_ROWID_USER;
        else
            return ZE_INVALID_PARAM_VALUE;
    }
    if (tokens.size() > 2) {
        const std::string& t = tokens[2];
        char* end = nullptr;
        errno = 0;
        long n = std::strtol(t.c_str(), &end, 10);
        if (t.empty() || *end != '\0' || errno != 0 ||
            !(std::isdigit(static_cast<unsigned char>(t[0])) || t[0] == '-' || t[0] == '+')) {
            *number = -1;
            return ZE_INVALID_PARAM_VALUE;
        }
        *number = (n <= 0 || n > 0x7fffffff) ? -1 : static_cast<int>(n);
    }
    return 0;
}

int ZES_parse_column_list(_ZE_ClientRecord*, const char* text, const char* delimiters, int* count,
                          char*** list) {
    if (count == nullptr || list == nullptr)
        return ZE_INVALID_POINTER;
    *count = 0;
    *list = nullptr;
    if (text == nullptr || text[0] == '\0')
        return ZE_INVALID_PARAM_VALUE;
    std::string delims = delimiters != nullptr && delimiters[0] != '\0' ? delimiters : ",";
    delims += '\n';
    int room = 0;
    std::string all(text);
    size_t at = 0;
    while (at < all.size()) {
        size_t start = all.find_first_not_of(delims, at);
        if (start == std::string::npos)
            break;
        size_t end = all.find_first_of(delims, start);
        std::string token =
            all.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (*count == room) {
            char** grown = static_cast<char**>(
                ZES_realloc(*list, sizeof(char*) * static_cast<size_t>(room + 5)));
            if (grown == nullptr)
                return ZE_OUT_OF_CLMEM;
            *list = grown;
            room += 5;
        }
        char* copy = ZES_strdup(token.c_str());
        if (copy == nullptr)
            return ZE_OUT_OF_CLMEM;
        (*list)[(*count)++] = copy;
        if (end == std::string::npos)
            break;
        at = end;
    }
    return *count == 0 ? ZE_INVALID_PARAM_VALUE : 0;
}

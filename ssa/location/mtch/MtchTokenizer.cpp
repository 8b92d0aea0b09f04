#include "MtchTokenizer.h"

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "MtchTable.h"
#include "MtchUtil.h"

struct tkHandle {
    tkToken* lists[TK_LISTS];
    int16_t counts[TK_LISTS];
    unsigned char map[256];
    _mtchHandle* h;
};

namespace {

using qm::copyText;

const char* const tkCodeTexts[] = {"",
                                   "Token classification table not found",
                                   "Token class. table \\FORMAT\\ in error",
                                   "No memory available for loading token class. table",
                                   "Token classification table too large for loading",
                                   "Table number not within acceptable limits",
                                   "Mode specified is invalid",
                                   "Too many tokens were encountered in input string",
                                   "Token not found in token table",
                                   "Invalid entry in token classification table",
                                   "Error in parameter to tkFindToken"};

const tkAttrib tkAttribTable[18] = {
    {"TokenNumber", 'I', offsetof(tkToken, TokenNumber), 2},
    {"TokenLine", 'I', offsetof(tkToken, TokenLine), 2},
    {"TokenCol", 'I', offsetof(tkToken, TokenCol), 2},
    {"TokenLen", 'I', offsetof(tkToken, TokenLen), 2},
    {"TokenPosition", 'I', offsetof(tkToken, TokenPosition), 2},
    {"TokenValue", 'S', offsetof(tkToken, TokenValue), 40},
    {"TokenAbbrev", 'S', offsetof(tkToken, TokenAbbrev), 26},
    {"TokenClass", 'C', offsetof(tkToken, TokenClass), 1},
    {"TokenWeight", 'F', offsetof(tkToken, TokenWeight), 4},
    {"TokenClose", 'S', offsetof(tkToken, TokenClose), 40},
    {"TokenOperand", 'I', offsetof(tkToken, TokenOperand), 2},
    {"TokenFloat1", 'F', offsetof(tkToken, TokenFloat1), 4},
    {"TokenFloat2", 'F', offsetof(tkToken, TokenFloat2), 4},
    {"TokenFloat3", 'F', offsetof(tkToken, TokenFloat3), 4},
    {"TokenInt1", 'I', offsetof(tkToken, TokenInt1), 2},
    {"TokenInt2", 'I', offsetof(tkToken, TokenInt2), 2},
    {"TokenInt3", 'I', offsetof(tkToken, TokenInt3), 2},
    {"TokenOCR", 'S', offsetof(tkToken, TokenOCR), 40},
};

struct TkModes {
    bool A = false, C = false, M = false, N = false, O = false, S = false, U = false;
};

bool tkParseModes(const char* modes, TkModes* m) {
    for (const char* p = modes ? modes : ""; *p; ++p) {
        switch (TOUPPER(static_cast<unsigned char>(*p))) {
        case 'A':
            m->A = true;
            break;
        case 'C':
            m->C = true;
            break;
        case 'M':
            m->M = true;
            break;
        case 'N':
            m->N = true;
            break;
        case 'O':
            m->O = true;
            break;
        case 'S':
            m->S = true;
            break;
        case 'U':
            m->U = true;
            break;
        default:
            return false;
        }
    }
    return true;
}

bool tkIsDigit(unsigned char c) {
    return c >= '0' && c <= '9';
}

// The class a text's kind of characters gives, before any table lookup.
char tkKindClass(const char* text, const TkModes& m) {
    const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
    if (!*p)
        return '?';
    int state = CHAR_IsCharAlpha(*p) ? 0 : (tkIsDigit(*p) ? 3 : 6);
    for (++p; *p; ++p) {
        bool digit = tkIsDigit(*p), letter = CHAR_IsCharAlpha(*p) != 0;
        if (digit) {
            if (state == 0)
                state = 1;
            else if (state == 4)
                state = 5;
        } else if (letter) {
            if (state == 3)
                state = 4;
            else if (state == 1)
                state = 2;
        } else if (state == 0 || state == 1 || state == 3 || state == 4) {
            ++state;
        }
    }
    switch (state) {
    case 0:
        return '?';
    case 3:
        return '^';
    case 1:
        return m.A ? '<' : '!';
    case 4:
        return m.N ? '>' : '!';
    case 2:
    case 5:
        return m.M ? '@' : '!';
    default:
        return m.S ? '~' : '!';
    }
}

int tkLoadCode(int tbl) {
    switch (tbl) {
    case TBL_NOT_FOUND:
        return TK_TABLE_NOT_FOUND;
    case TBL_NO_MEMORY:
        return TK_NO_MEMORY;
    case TBL_TOO_LARGE:
        return TK_TABLE_TOO_LARGE;
    default:
        return TK_TABLE_FORMAT;
    }
}

int tkLookUp(TblContext* ctx, const char* table, char* word, int length, tkToken* t) {
    char cell[TBL_LINE_MAX + 2];
    int rc = tblLookUp(ctx, table, 2, word, cell, sizeof cell, 0);
    if (rc == TBL_OK) {
        if (std::strlen(cell) > TK_ABBREV_MAX)
            return TK_BAD_ENTRY;
        char cls[TBL_LINE_MAX + 2];
        tblLookUp(ctx, table, 3, word, cls, sizeof cls, 0);
        if (std::strlen(cls) != 1)
            return TK_BAD_ENTRY;
        copyText(t->TokenAbbrev, sizeof t->TokenAbbrev, cell);
        t->TokenClass = cls[0];
        return TK_OK;
    }
    if (rc != TBL_KEY_NOT_FOUND)
        return tkLoadCode(rc);
    rc = tblProx(ctx, table, word, 0.0f, length, 0);
    if (rc != TBL_OK)
        return tkLoadCode(rc);
    char cand[TBL_LINE_MAX + 2];
    float score;
    while (tblGet(ctx, table, cand, sizeof cand, &score) == TBL_OK) {
        char limit[TBL_LINE_MAX + 2];
        if (tblLookUp(ctx, table, 4, cand, limit, sizeof limit, 0) != TBL_OK)
            break;
        bool accept = limit[0] ? score >= static_cast<float>(std::atof(limit)) : score > 899.9f;
        if (!accept)
            continue;
        char abbrev[TBL_LINE_MAX + 2], cls[TBL_LINE_MAX + 2];
        tblLookUp(ctx, table, 2, cand, abbrev, sizeof abbrev, 0);
        tblLookUp(ctx, table, 3, cand, cls, sizeof cls, 0);
        if (std::strlen(cls) != 1 || std::strlen(abbrev) > TK_ABBREV_MAX)
            return TK_BAD_ENTRY;
        t->TokenWeight = score;
        t->TokenClass = cls[0];
        copyText(t->TokenAbbrev, sizeof t->TokenAbbrev, abbrev);
        copyText(t->TokenClose, sizeof t->TokenClose, cand);
        return TK_OK;
    }
    return TK_OK;
}

// OCR correction of a mixed token; may make it a word or a number.
void tkOcrFix(tkToken* t) {
    if (t->TokenLen < 3)
        return;
    char* s = t->TokenOCR;
    int digits = 0, strongDigits = 0, letters = 0, strongLetters = 0, others = 0;
    for (const char* p = s; *p; ++p) {
        unsigned char c = static_cast<unsigned char>(*p);
        if (tkIsDigit(c)) {
            ++digits;
            if (c >= '2')
                ++strongDigits;
        } else if (CHAR_IsCharAlpha(c)) {
            ++letters;
            if (!std::strchr("OoIil", c))
                ++strongLetters;
        } else {
            ++others;
        }
    }
    if (!strongDigits && !strongLetters)
        return;
    if (strongDigits < strongLetters) {
        static const char numTrans[] = "OlzJqSblbq";
        int lastDigit = -1;
        int left = digits;
        for (char* p = s; *p && left > 0; ++p) {
            if (tkIsDigit(static_cast<unsigned char>(*p))) {
                lastDigit = *p - '0';
                *p = numTrans[lastDigit];
                --left;
            }
            if (*p == 'q' && p[1] != 'u' && p[1] != 'U')
                *p = lastDigit == 4 ? 'f' : 'g';
        }
        if (others == 0)
            t->TokenClass = '?';
    } else {
        int left = letters;
        for (char* p = s; *p && left > 0; ++p) {
            unsigned char c = static_cast<unsigned char>(*p);
            if (!CHAR_IsCharAlpha(c))
                continue;
            --left;
            const char* from = "ANBRDOoGhILiltPYgSsTZaz";
            const char* to = "44880006611111999557222";
            const char* at = std::strchr(from, c);
            if (at)
                *p = to[at - from];
        }
        bool allReplaced = true;
        for (const char* p = s; *p; ++p)
            if (CHAR_IsCharAlpha(static_cast<unsigned char>(*p)))
                allReplaced = false;
        if (allReplaced && others == 0)
            t->TokenClass = '^';
    }
}

int tkClassifyOne(TblContext* ctx, tkToken* t, const char* table, const TkModes& m, int length) {
    copyText(t->TokenClose, sizeof t->TokenClose, t->TokenValue);
    if (m.O)
        copyText(t->TokenOCR, sizeof t->TokenOCR, t->TokenValue);
    else
        t->TokenOCR[0] = 0;
    if (t->TokenClass)
        return TK_OK;
    char cls = tkKindClass(t->TokenValue, m);
    t->TokenAbbrev[0] = 0;
    t->TokenWeight = 0;
    if (m.O && (cls == '!' || cls == '<' || cls == '>' || cls == '@' || cls == '~')) {
        t->TokenClass = 0;
        tkOcrFix(t);
        if (t->TokenClass == '?')
            return tkLookUp(ctx, table, t->TokenOCR, length, t);
        return TK_OK;
    }
    t->TokenClass = cls;
    if (cls == '?')
        return tkLookUp(ctx, table, t->TokenValue, length, t);
    return TK_OK;
}

void tkRenumber(tkToken* list, int count) {
    int pos = 0;
    for (int i = 0; i < count; ++i) {
        list[i].TokenNumber = static_cast<int16_t>(i + 1);
        if (i == 0 || list[i].TokenLine != list[i - 1].TokenLine)
            pos = 0;
        list[i].TokenPosition = static_cast<int16_t>(++pos);
    }
}

// Joins each run of unknown words of one line into its first word.
void tkCompress(tkToken* list, int16_t* count) {
    int out = 0;
    for (int i = 0; i < *count;) {
        list[out] = list[i];
        tkToken& first = list[out];
        int j = i + 1;
        if (first.TokenClass == '?') {
            while (j < *count && list[j].TokenClass == '?' &&
                   list[j].TokenLine == first.TokenLine) {
                qm::appendText(first.TokenValue, sizeof first.TokenValue, list[j].TokenValue);
                ++j;
            }
            first.TokenLen = static_cast<int16_t>(std::strlen(first.TokenValue));
        }
        i = j;
        ++out;
    }
    bool changed = out != *count;
    *count = static_cast<int16_t>(out);
    if (changed)
        tkRenumber(list, out);
}

bool tkCheckStr(const char* pattern, const char* text) {
    size_t n = std::strlen(pattern);
    size_t from = 0;
    if (n >= 3 && pattern[n - 1] == ')') {
        const char* open = std::strrchr(pattern, '(');
        if (open && open[1]) {
            bool digits = true;
            for (const char* p = open + 1; p < pattern + n - 1; ++p)
                digits = digits && tkIsDigit(static_cast<unsigned char>(*p));
            if (digits) {
                from = static_cast<size_t>(std::atoi(open + 1));
                from = from > 0 ? from - 1 : 0;
                n = static_cast<size_t>(open - pattern);
            }
        }
    }
    if (from > std::strlen(text))
        return false;
    const char* t = text + from;
    for (size_t i = 0; i < n; ++i) {
        if (pattern[i] == '*')
            return true;
        if (t[i] != pattern[i])
            return false;
    }
    return true;
}

bool tkMatches(const tkToken& pat, const tkToken& t) {
    if (pat.TokenCol && pat.TokenCol != t.TokenCol)
        return false;
    if (pat.TokenLen && pat.TokenLen != t.TokenLen)
        return false;
    if (pat.TokenValue[0] && !tkCheckStr(pat.TokenValue, t.TokenValue))
        return false;
    if (pat.TokenAbbrev[0] && !tkCheckStr(pat.TokenAbbrev, t.TokenAbbrev))
        return false;
    if (pat.TokenClose[0] && !tkCheckStr(pat.TokenClose, t.TokenClose))
        return false;
    if (pat.TokenOCR[0] && !tkCheckStr(pat.TokenOCR, t.TokenOCR))
        return false;
    if (pat.TokenClass && pat.TokenClass != t.TokenClass)
        return false;
    if (pat.TokenWeight > 0 && t.TokenWeight < pat.TokenWeight)
        return false;
    if (pat.TokenFloat1 > 0 && t.TokenFloat1 < pat.TokenFloat1)
        return false;
    if (pat.TokenFloat2 > 0 && t.TokenFloat2 < pat.TokenFloat2)
        return false;
    if (pat.TokenFloat3 > 0 && t.TokenFloat3 < pat.TokenFloat3)
        return false;
    if (pat.TokenOperand && pat.TokenOperand != t.TokenOperand)
        return false;
    if (pat.TokenInt1 && pat.TokenInt1 != t.TokenInt1)
        return false;
    if (pat.TokenInt2 && pat.TokenInt2 != t.TokenInt2)
        return false;
    if (pat.TokenInt3 && pat.TokenInt3 != t.TokenInt3)
        return false;
    return true;
}

// A range number: positive from the start, negative from the end, 0 the
// first (start) or last (end); 0 when outside 1..max.
int tkRange(int v, int max, bool isStart) {
    if (v == 0)
        return isStart ? 1 : max;
    if (v < 0)
        v = max + v + 1;
    return v >= 1 && v <= max ? v : 0;
}

} // namespace

extern "C" {

int tkInit(_mtchHandle* h, tkHandle** out) {
    if (!out)
        return 1;
    *out = qm::create<tkHandle>(h);
    if (!*out)
        return 1;
    (*out)->h = h;
    (*out)->map[static_cast<unsigned char>('\n')] = 'W';
    (*out)->map[static_cast<unsigned char>('\r')] = 'W';
    return 0;
}

void tkClose(tkHandle* handle) {
    if (handle)
        MTCHCB_Free(handle->h, handle);
}

tkToken* tkList(tkHandle* handle, int list) {
    if (!handle || list < 0 || list >= TK_LISTS)
        return nullptr;
    return handle->lists[list];
}

int tkLoad(TblContext* ctx, const char* tableName, const char* path, short* count) {
    if (count)
        *count = 0;
    int rc = tblLoad(ctx, tableName, path, 'I');
    if (rc != TBL_OK)
        return tkLoadCode(rc);
    char cell[TBL_LINE_MAX + 2];
    int columns = tblColumns(ctx, tableName);
    for (int row = 1;; ++row) {
        if (tblLine(ctx, tableName, row, 1, cell, sizeof cell) != TBL_OK)
            break;
        size_t n = std::strlen(cell);
        if (n < 1 || n > TK_VALUE_MAX)
            return TK_BAD_ENTRY;
        tblLine(ctx, tableName, row, 2, cell, sizeof cell);
        if (std::strlen(cell) > TK_ABBREV_MAX)
            return TK_BAD_ENTRY;
        tblLine(ctx, tableName, row, 3, cell, sizeof cell);
        if (std::strlen(cell) != 1)
            return TK_BAD_ENTRY;
        if (columns >= 4 && tblLine(ctx, tableName, row, 4, cell, sizeof cell) == TBL_OK &&
            cell[0]) {
            int dots = 0;
            for (const char* p = cell; *p; ++p) {
                if (*p == '.')
                    ++dots;
                else if (!tkIsDigit(static_cast<unsigned char>(*p)))
                    return TK_BAD_ENTRY;
            }
            if (dots > 1 || std::atof(cell) > 900.0)
                return TK_BAD_ENTRY;
        }
    }
    return TK_OK;
}

int tkTokenize(tkHandle* hd, TblContext* ctx, int list, const char* text, const char* tableName,
               const char* modes, const char* sepList, const char* stripList, int length,
               tkToken** out) {
    if (out)
        *out = nullptr;
    if (!hd || list < 0 || list >= TK_LISTS)
        return TK_BAD_LIST;
    TkModes m;
    if (!tkParseModes(modes, &m))
        return TK_BAD_MODE;
    if (!hd->lists[list]) {
        hd->lists[list] = qm::createArray<tkToken>(hd->h, TK_MAX_TOKENS);
        if (!hd->lists[list])
            return TK_NO_MEMORY;
    }
    tkToken* tl = hd->lists[list];
    hd->counts[list] = 0;
    for (const char* p = sepList ? sepList : ""; *p; ++p)
        hd->map[static_cast<unsigned char>(*p)] = 'T';
    for (const char* p = stripList ? stripList : ""; *p; ++p) {
        unsigned char& c = hd->map[static_cast<unsigned char>(*p)];
        c = c == 'T' ? 'W' : 'S';
    }
    hd->map[static_cast<unsigned char>('\n')] = 'W';
    hd->map[static_cast<unsigned char>('\r')] = 'W';
    auto clearMap = [&]() {
        for (int i = 0; i < 256; ++i)
            hd->map[i] = 0;
        hd->map[static_cast<unsigned char>('\n')] = 'W';
        hd->map[static_cast<unsigned char>('\r')] = 'W';
    };

    int count = 0;
    int line = 1, col = 0, pos = 1;
    bool inWord = false;
    tkToken* word = nullptr;
    int rc = TK_OK;
    const unsigned char* s = reinterpret_cast<const unsigned char*>(text ? text : "");
    auto newToken = [&]() -> tkToken* {
        if (count >= TK_MAX_TOKENS) {
            rc = TK_TOO_MANY;
            return nullptr;
        }
        tkToken* t = &tl[count++];
        std::memset(t, 0, sizeof *t);
        t->TokenNumber = static_cast<int16_t>(count);
        t->TokenLine = static_cast<int16_t>(line > 32767 ? 32767 : line);
        t->TokenCol = static_cast<int16_t>(col > 32767 ? 32767 : col);
        t->TokenPosition = static_cast<int16_t>(pos > 32767 ? 32767 : pos);
        ++pos;
        return t;
    };
    for (size_t i = 0; s[i] && rc == TK_OK; ++i) {
        unsigned char c = s[i];
        if (c == '\n' || c == '\r') {
            if (i == 0) {
                line = 2;
                col = 0;
            } else {
                ++line;
                col = 0;
                pos = 1;
            }
        } else {
            ++col;
        }
        unsigned char kind = hd->map[c];
        if (inWord) {
            if (kind == 0) {
                unsigned char v = m.U ? static_cast<unsigned char>(TOUPPER(c)) : c;
                if (word->TokenLen < TK_VALUE_MAX)
                    word->TokenValue[word->TokenLen++] = static_cast<char>(v);
                continue;
            }
            if (kind == 'S')
                continue;
            inWord = false;
        }
        if (kind == 'T') {
            tkToken* t = newToken();
            if (!t)
                break;
            t->TokenLen = 1;
            t->TokenValue[0] = t->TokenClass = t->TokenClose[0] = t->TokenOCR[0] =
                static_cast<char>(c);
            t->TokenWeight = 900.0f;
        } else if (kind == 0) {
            word = newToken();
            if (!word)
                break;
            word->TokenValue[0] = static_cast<char>(m.U ? TOUPPER(c) : c);
            word->TokenLen = 1;
            inWord = true;
        }
    }
    clearMap();
    if (rc != TK_OK) {
        hd->counts[list] = 0;
        return rc;
    }
    hd->counts[list] = static_cast<int16_t>(count);
    for (int i = 0; i < count; ++i) {
        tl[i].TokenValue[tl[i].TokenLen] = 0;
        int crc = tkClassifyOne(ctx, &tl[i], tableName, m, length);
        if (crc != TK_OK)
            return crc;
    }
    if (m.C)
        tkCompress(tl, &hd->counts[list]);
    if (out)
        *out = hd->counts[list] ? tl : nullptr;
    return TK_OK;
}

int tkClassify(TblContext* ctx, tkToken* token, const char* tableName, const char* modes,
               int length) {
    TkModes m;
    if (!tkParseModes(modes, &m))
        return TK_BAD_MODE;
    if (!token)
        return TK_NOT_FOUND;
    token->TokenClass = 0;
    token->TokenValue[sizeof token->TokenValue - 1] = 0;
    token->TokenLen = static_cast<int16_t>(std::strlen(token->TokenValue));
    return tkClassifyOne(ctx, token, tableName, m, length);
}

int tkGetN(tkHandle* hd, int list, short* count) {
    if (!hd || list < 0 || list >= TK_LISTS)
        return TK_BAD_LIST;
    if (count)
        *count = hd->counts[list];
    return TK_OK;
}

int tkGetToken(tkHandle* hd, int list, int n, tkToken* out) {
    if (!hd || list < 0 || list >= TK_LISTS)
        return TK_BAD_LIST;
    int count = hd->counts[list];
    if (n < 0)
        n = count + n + 1;
    if (n < 1 || n > count || !hd->lists[list])
        return TK_NOT_FOUND;
    if (out)
        *out = hd->lists[list][n - 1];
    return TK_OK;
}

int tkInsertToken(tkHandle* hd, int list, int n, const tkToken* t) {
    if (!hd || list < 0 || list >= TK_LISTS)
        return TK_BAD_LIST;
    if (!t)
        return TK_NOT_FOUND;
    int count = hd->counts[list];
    if (n == count + 1)
        n = 0;
    if ((n < 0 ? -n : n) > count)
        return TK_NOT_FOUND;
    if (!hd->lists[list]) {
        hd->lists[list] = qm::createArray<tkToken>(hd->h, TK_MAX_TOKENS);
        if (!hd->lists[list])
            return TK_NO_MEMORY;
    }
    tkToken* tl = hd->lists[list];
    if (n < 0) {
        tkToken& old = tl[-n - 1];
        int16_t number = old.TokenNumber, line = old.TokenLine, position = old.TokenPosition;
        old = *t;
        old.TokenNumber = number;
        old.TokenLine = line;
        old.TokenPosition = position;
        return TK_OK;
    }
    if (count >= TK_MAX_TOKENS)
        return TK_TOO_MANY;
    if (n > 0) {
        std::memmove(tl + n, tl + n - 1, sizeof(tkToken) * static_cast<size_t>(count - n + 1));
        tkToken& at = tl[n - 1];
        at = *t;
        const tkToken& after = tl[n];
        int16_t beforeLine = n >= 2 ? tl[n - 2].TokenLine : 0;
        if (at.TokenLine == 0 || at.TokenLine > after.TokenLine || at.TokenLine < beforeLine)
            at.TokenLine = after.TokenLine;
        hd->counts[list] = static_cast<int16_t>(count + 1);
        tkRenumber(tl, count + 1);
        return TK_OK;
    }
    tkToken& at = tl[count];
    at = *t;
    if (count == 0) {
        at.TokenNumber = 1;
        at.TokenPosition = 1;
        if (at.TokenLine == 0)
            at.TokenLine = 1;
    } else {
        const tkToken& last = tl[count - 1];
        at.TokenNumber = static_cast<int16_t>(last.TokenNumber + 1);
        at.TokenPosition = static_cast<int16_t>(last.TokenPosition + 1);
        if (at.TokenLine < last.TokenLine)
            at.TokenLine = last.TokenLine;
    }
    hd->counts[list] = static_cast<int16_t>(count + 1);
    return TK_OK;
}

int tkDeleteToken(tkHandle* hd, int list, int n) {
    if (!hd || list < 0 || list >= TK_LISTS)
        return TK_BAD_LIST;
    int count = hd->counts[list];
    if (n <= 0 || n > count)
        return TK_NOT_FOUND;
    tkToken* tl = hd->lists[list];
    std::memmove(tl + n - 1, tl + n, sizeof(tkToken) * static_cast<size_t>(count - n));
    hd->counts[list] = static_cast<int16_t>(count - 1);
    tkRenumber(tl, count - 1);
    return TK_OK;
}

int tkFreeToken(tkHandle* hd, int list) {
    if (!hd || list < 0 || list >= TK_LISTS)
        return TK_BAD_LIST;
    MTCHCB_Free(hd->h, hd->lists[list]);
    hd->lists[list] = nullptr;
    hd->counts[list] = 0;
    return TK_OK;
}

int tkFindToken(tkHandle* hd, int list, tkToken* pattern, int firstNo, int lastNo, int firstLine,
                int lastLine, int firstPos, int lastPos) {
    if (!hd || list < 0 || list >= TK_LISTS)
        return TK_BAD_LIST;
    int count = hd->counts[list];
    tkToken* tl = hd->lists[list];
    if (count == 0 || !tl || !pattern)
        return TK_NOT_FOUND;
    auto test = [&](int i) {
        if (tkMatches(*pattern, tl[i])) {
            *pattern = tl[i];
            return true;
        }
        return false;
    };
    if (!firstLine && !lastLine && !firstPos && !lastPos) {
        int a = tkRange(firstNo, count, true), b = tkRange(lastNo, count, false);
        if (!a || !b)
            return TK_BAD_RANGE;
        int step = a <= b ? 1 : -1;
        for (int i = a;; i += step) {
            if (test(i - 1))
                return TK_OK;
            if (i == b)
                break;
        }
        return TK_NOT_FOUND;
    }
    if (firstNo || lastNo)
        return TK_BAD_RANGE;
    int maxLine = tl[count - 1].TokenLine;
    int a = tkRange(firstLine, maxLine, true), b = tkRange(lastLine, maxLine, false);
    if (!a || !b)
        return TK_BAD_RANGE;
    int lstep = a <= b ? 1 : -1;
    for (int ln = a;; ln += lstep) {
        int maxPos = 0;
        for (int i = 0; i < count; ++i)
            if (tl[i].TokenLine == ln && tl[i].TokenPosition > maxPos)
                maxPos = tl[i].TokenPosition;
        if (maxPos > 0) {
            int pa = tkRange(firstPos, maxPos, true), pb = tkRange(lastPos, maxPos, false);
            if (pa && pb) {
                int pstep = pa <= pb ? 1 : -1;
                for (int ps = pa;; ps += pstep) {
                    for (int i = 0; i < count; ++i)
                        if (tl[i].TokenLine == ln && tl[i].TokenPosition == ps && test(i))
                            return TK_OK;
                    if (ps == pb)
                        break;
                }
            }
        }
        if (ln == b)
            break;
    }
    return TK_NOT_FOUND;
}

const tkAttrib* tkAttributes(int* count) {
    if (count)
        *count = 18;
    return tkAttribTable;
}

void tkPrntTokens(tkHandle* hd, int list) {
    if (!hd || list < 0 || list >= TK_LISTS)
        return;
    if (!hd->lists[list]) {
        MTCHCB_Printf(hd->h, "Table %d is null", list);
        return;
    }
    for (int i = 0; i < hd->counts[list]; ++i) {
        const tkToken& t = hd->lists[list][i];
        MTCHCB_Printf(hd->h,
                      "Class = %c, Nr = %d, Line = %d, Pos = %d, Col = %d, Len = %d, Token = %s",
                      t.TokenClass ? t.TokenClass : ' ', t.TokenNumber, t.TokenLine,
                      t.TokenPosition, t.TokenCol, t.TokenLen, t.TokenValue);
        MTCHCB_Printf(hd->h, "      Abbrev = %s, Wgt = %f, OCR = %s Close = %s", t.TokenAbbrev,
                      static_cast<double>(t.TokenWeight), t.TokenOCR, t.TokenClose);
    }
    MTCHCB_Printf(hd->h, " ");
}

int tkQueryCodeEnum(int code, char* out) {
    if (!out)
        return 0;
    std::strcpy(out, code >= 0 && code <= 10 ? tkCodeTexts[code] : "Unknown return code");
    return 0;
}

} // extern "C"

// The classification tables and dictionaries of a standardizer's processes,
// and the user-variable table.
#include <cstring>

#include "MtchMatchKey.h"
#include "MtchStanInternal.h"
#include "MtchTable.h"

namespace {

using namespace qm;

// Loads the classification tables and match key dictionaries of a handle's processes and measures
// the dictionaries by reading them as text. A dictionary that is new to the handle is scanned once
// for its field count and summed lengths; buffers are sized from those results, and a second pass
// fills in two-character field names. Both passes filter lines in the same way, so the count and
// the names agree. Processes that name the same dictionary share one contents buffer, and the
// caller's total collects the lengths of all scans.
bool dictSkip(const char* line) {
    if (line[0] == '\\')
        return true;
    // Only the first three characters are searched, so "AB;x" is skipped while "ABC;" still counts
    // as a field, one without a length.
    for (int i = 0; i < 3 && line[i]; ++i)
        if (line[i] == ';')
            return true;
    for (const char* p = line; *p && *p != '\n' && *p != '\r'; ++p)
        if (*p != ' ' && *p != '\t')
            return false;
    return true;
}

// The first digit run at or after the fourth character, before any ';'.
// -1 when the line has none; -2 for a run of four or more digits.
int dictLength(const char* line) {
    size_t n = std::strlen(line);
    if (n <= 3)
        return -1;
    // Digits in the first three characters are never taken for the length: "S2 C 25 ; 30" gives
    // 25, since the search starts at the C and ends at the first run.
    const char* p = line + 3;
    while (*p && *p != ';' && !(*p >= '0' && *p <= '9'))
        ++p;
    if (!(*p >= '0' && *p <= '9'))
        return -1;
    int v = 0, digits = 0;
    while (*p >= '0' && *p <= '9') {
        // At most three digits pass, so v stays within 999. Leading zeros count as digits too:
        // "0012" gives -2.
        if (++digits >= 4)
            return -2;
        v = v * 10 + (*p - '0');
        ++p;
    }
    return v;
}

// Saturates instead of wrapping: 32700 plus 100 gives 32767. The sum is formed in an int, so it
// can be compared before it is narrowed.
void addTotal(short* total, int v) {
    int t = *total + v;
    *total = static_cast<short>(t > 32767 ? 32767 : t);
}

// Scans a dictionary as text: the sum of its lengths and its field count.
// 0, or 1 after a message.
int dictScan(_asStanHandle* s, const char* path, short* total, int* length, int* fields,
             int maxLen) {
    _mtchHandle* h = s->h;
    void* f = MTCHCB_Fopen(h, path, "r");
    if (!f) {
        processError(s, 46);
        MTCHCB_Printf(h, " %s\n", path);
        return 1;
    }
    *length = 0;
    *fields = 0;
    char line[258];
    for (;;) {
        LineResult lr = readLine(h, f, line, sizeof line);
        if (lr == LINE_EOF)
            break;
        // Tested before the too-long check, so an overlong comment line does not stop the scan.
        if (dictSkip(line))
            continue;
        // Counted before the length is known, because a field without a length still needs its
        // place in the name list.
        ++*fields;
        int v = dictLength(line);
        if (v == -2 || lr == LINE_TOO_LONG) {
            processError(s, 47);
            MTCHCB_Printf(h, " %s\n", line);
            MTCHCB_Fclose(h, f);
            return 1;
        }
        if (v < 0)
            continue;
        // A maxLen of 0 switches this limit off; the three-digit limit of dictLength still holds.
        if (maxLen > 0 && v > maxLen) {
            processError(s, 195);
            MTCHCB_Printf(h, " %s\n", line);
            MTCHCB_Fclose(h, f);
            return 1;
        }
        // total is added to and never reset here, so it runs on over several dictionaries, while
        // length and fields start from 0 for each one.
        addTotal(total, v);
        *length += v;
    }
    MTCHCB_Fclose(h, f);
    return 0;
}

// out needs 2 * fields + 1 characters. The loop stops after that many names even if the file holds
// more lines.
int dictFieldNames(_asStanHandle* s, const char* path, char* out, int fields) {
    _mtchHandle* h = s->h;
    void* f = MTCHCB_Fopen(h, path, "r");
    if (!f)
        return 1;
    char line[258];
    int at = 0;
    for (int n = 0; n < fields;) {
        LineResult lr = readLine(h, f, line, sizeof line);
        if (lr == LINE_EOF)
            break;
        if (dictSkip(line))
            continue;
        const char* p = line;
        while (*p == ' ' || *p == '\t')
            ++p;
        for (int i = 0; i < 2; ++i) {
            // At the end of the line p stays put and blanks are supplied, so a one-letter name "a"
            // becomes "A " and each name keeps its two places.
            char c = *p && *p != '\n' && *p != '\r' ? *p++ : ' ';
            out[at++] = static_cast<char>(TOUPPER(static_cast<unsigned char>(c)));
        }
        ++n;
    }
    out[at] = 0;
    MTCHCB_Fclose(h, f);
    return 0;
}

} // namespace

namespace qm {

int initUsrVar(AsUserVars* uv) {
    std::memset(uv, 0, sizeof *uv);
    return 0;
}

// Gives the index that also selects the variable's value in uv->values, or -1. The comparison is
// case-sensitive.
int findUserVar(const AsUserVars* uv, const char* name) {
    for (int i = 0; i < uv->count; ++i)
        if (std::strcmp(uv->names[i], name) == 0)
            return i;
    return -1;
}

int16_t tkTables(_asStanHandle* s) {
    TblContext* ctx = asTables(s);
    for (int i = 0; i < s->nproc; ++i) {
        AsProcess& p = s->proc[i];
        // The first process without a format ends the whole loop, so processes after it get no
        // table loaded.
        if (p.firstFormat == -1)
            break;
        // Each compile reads its own table, whatever another left loaded.
        tblClear(ctx, p.clsTable);
        short count;
        int rc = tkLoad(ctx, p.clsTable, p.clsPath, &count);
        if (rc != 0) {
            char text[64];
            tkQueryCodeEnum(rc, text);
            MTCHCB_Printf(s->h, "%s  file: %s\n", text, p.clsPath);
            return 1;
        }
    }
    return 0;
}

int16_t mkDictionaries(_asStanHandle* s, short* total) {
    _mtchHandle* h = s->h;
    for (int j = 0; j < s->nproc; ++j) {
        AsProcess& p = s->proc[j];
        int shared = -1;
        for (int k = 0; k < j; ++k)
            if (!std::strcmp(s->proc[k].dictPath, p.dictPath))
                shared = k;
        // An earlier process has already loaded this dictionary. The name is duplicated, but the
        // contents buffer is the same pointer, which sharesContents records so that its ownership
        // stays clear. Skipping the scan also keeps its lengths from being added to total again.
        if (shared >= 0) {
            const AsProcess& q = s->proc[shared];
            p.matchKey = dupText(h, q.matchKey);
            if (!p.matchKey)
                return processError(s, 158), 1;
            p.recLen = q.recLen;
            p.keyContents = q.keyContents;
            p.sharesContents = true;
            continue;
        }
        size_t n = std::strlen(p.dictPath);
        p.matchKey = dupText(h, p.dictPath);
        if (!p.matchKey)
            return processError(s, 158), 1;
        // Drops the last four characters, so "addr.dct" gives the key "addr". A path of four
        // characters or fewer is kept whole.
        p.matchKey[n > 4 ? n - 4 : n] = 0;
        char* dictMkName = dupText(h, p.matchKey);
        if (!dictMkName)
            return processError(s, 159), 1;
        int rc = mkDictLoad(s->mk, p.matchKey, dictMkName, p.dictPath);
        MTCHCB_Free(h, dictMkName);
        if (rc != 0) {
            char text[64];
            MTCH_mkQueryCodeEnum(rc, text);
            MTCHCB_Printf(h, "%s  file: %s\n", text, p.dictPath);
            // The key is not this compile's: do not free it on close.
            if (rc == MK_NAME_USED) {
                MTCHCB_Free(h, p.matchKey);
                p.matchKey = nullptr;
            }
            return 1;
        }
        int length = 0, fields = 0;
        if (dictScan(s, p.dictPath, total, &length, &fields, 199) != 0)
            return 1;
        p.keyFields = createArray<char>(h, 2 * static_cast<size_t>(fields) + 1);
        if (!p.keyFields)
            return processError(s, 162), 1;
        dictFieldNames(s, p.dictPath, p.keyFields, fields);
        short actual = 0;
        MTCH_mkGetLen(s->mk, p.matchKey, &actual);
        p.recLen = actual;
        // Takes the larger of the key's own length and the scanned sum, plus one for the
        // terminator, so either one fits.
        p.keyContents =
            createArray<char>(h, static_cast<size_t>(actual > length ? actual : length) + 1);
        if (!p.keyContents)
            return processError(s, 48), 1;
    }
    for (int l = 0; l < s->nkeys; ++l) {
        const char* key = s->keyNames[l];
        bool own = false;
        for (int k = 0; k < s->nproc && !own; ++k) {
            const AsProcess& q = s->proc[k];
            size_t n = std::strlen(q.dictPath);
            size_t m = n > 4 ? n - 4 : n;
            // Such a key belongs to a process, whose dictionary was already handled in the loop
            // above; scanning it here would count its lengths twice.
            own = std::strncmp(q.dictPath, key, m) == 0 || !std::strcmp(key, q.name);
        }
        if (own || !s->keyDictPaths[l])
            continue;
        int length = 0, fields = 0;
        if (dictScan(s, s->keyDictPaths[l], total, &length, &fields, 0) != 0)
            return 1;
        // Clamped because keyLens holds 16-bit values.
        s->keyLens[l] = static_cast<int16_t>(length > 32767 ? 32767 : length);
    }
    return 0;
}

} // namespace qm

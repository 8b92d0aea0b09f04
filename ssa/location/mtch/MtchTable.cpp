/*
 * Loads text tables into memory and answers exact and approximate key queries on them. The tables
 * hang in a linked list from a context that tblInit creates and tblClose frees; query calls such
 * as tblLookUp and tblLine reach their table through tblFind, which loads it from disk on first
 * use. tblLoad reads a file twice, once to measure it and once to fill a text pool whose offsets
 * form a grid of cells. An approximate search takes two steps: tblProx scores rows with tblUncert
 * and stores the best in the table, then repeated tblGet calls hand them out by falling score.
 * That search state belongs to the table, so a new tblProx on it restarts the walk.
 */
#include "MtchTable.h"

#include <cstring>

#include "MtchUtil.h"

namespace qm {

// One hit kept by tblProx. The row is a zero-based index into the grid, which stays valid because
// rows are not reordered once tblLoad has finished.
struct TblProxResult {
    float score;
    int32_t row;
};

} // namespace qm

struct TblTable {
    char name[TBL_NAME_MAX + 1];
    TblTable* next;
    int32_t columns;
    int32_t rows;
    int32_t keyColumn;
    // Nonzero when the rows are taken to be in strcmp order of the key column, the condition
    // tblBinFind depends on.
    int16_t sorted;
    // Text of the cells as consecutive zero-terminated strings. The cells array holds offsets into
    // it, row by row, so reordering rows moves integers and no text.
    char* pool;
    int32_t* cells;
    // TBL_END_OF_LIST until a tblProx succeeds, and again once tblGet has run past the last hit; 0
    // while a walk is open.
    int16_t proxState;
    int32_t position;
    int32_t count;
    // Steers the folding of keys to upper case in tblLookUp and tblProx, while compare2 is passed
    // on to tblUncert, where 'O' turns on look-alike scoring.
    char compare;
    char compare2;
    // Allocated by the first tblProx on this table and reused by later ones.
    qm::TblProxResult* results;
    _mtchHandle* h;
};

struct TblContext {
    TblTable* first;
    char keywords[5][8];
    int32_t currentKey;
    char* currentPool;
    // Together with last, a one-entry cache for tblFind. It must be dropped when a table is freed,
    // or tblFind would return a dangling pointer.
    char lastName[TBL_NAME_MAX + 1];
    TblTable* last;
    _mtchHandle* h;
};

namespace {

// Indexed directly by the code given to tblQueryCodeEnum, so the order matters, and a text added
// at the end needs the upper bound of 8 there raised too.
const char* const tblCodeTexts[] = {"",
                                    "Table name not found",
                                    "Invalid format",
                                    "No memory for table",
                                    "Table too large for segment",
                                    "Key not found in table",
                                    "Invalid calling argument",
                                    "End of list",
                                    "Invalid table entry"};

struct TblSettings {
    // Counted from 1; tblLoad turns it into the zero-based keyColumn.
    int key = 1;
    char sep = ' ';
    char sort = 'Y';
    char comment = ';';
    // Zero means the file named no comparison, in which case the mode argument of tblLoad decides.
    char compare = 0;
};

bool tblIsWhite(char c) {
    return c == ' ' || c == '\t';
}
bool tblIsEnd(char c) {
    return c == 0 || c == '\n' || c == '\r';
}

// Settings of a format line; false for an invalid one.
bool tblParseFormat(const char* rest, TblSettings* s) {
    // The line is cut into words at blanks, tabs, line ends and '=', then read as keyword and
    // value pairs: "KEY=2 SEP=," gives KEY, 2, SEP and a comma. Because '=', space and tab divide
    // words, none of them can be given as a value for SEP or COMMENT. More than 32 words, that is
    // 16 pairs, make the line invalid.
    char words[32][64];
    int n = 0;
    const char* p = rest;
    while (*p) {
        while (*p == ' ' || *p == '=' || *p == '\n' || *p == '\r' || *p == '\t')
            ++p;
        if (!*p)
            break;
        if (n >= 32)
            return false;
        int len = 0;
        while (*p && *p != ' ' && *p != '=' && *p != '\n' && *p != '\r' && *p != '\t') {
            // A longer word is cut to 63 characters, not refused.
            if (len < 63)
                words[n][len++] = *p;
            ++p;
        }
        words[n][len] = 0;
        ++n;
    }
    if (n % 2 != 0)
        return false;
    for (int i = 0; i < n; i += 2) {
        const char* k = words[i];
        const char* v = words[i + 1];
        if (STR_CmpI(k, "KEY") == 0) {
            int32_t key;
            if (!qm::parseInt(v, &key, false) || key < 1)
                return false;
            s->key = key;
        } else if (STR_CmpI(k, "SEP") == 0) {
            // A word is never empty here, so v[0] is a real character and not the terminator.
            s->sep = v[0];
        } else if (STR_CmpI(k, "SORT") == 0) {
            char c = static_cast<char>(TOUPPER(static_cast<unsigned char>(v[0])));
            if (c != 'Y' && c != 'N' && c != 'S')
                return false;
            s->sort = c;
        } else if (STR_CmpI(k, "COMMENT") == 0) {
            s->comment = v[0];
        } else if (STR_CmpI(k, "COMPARE") == 0) {
            char c = static_cast<char>(TOUPPER(static_cast<unsigned char>(v[0])));
            if (c != 'C' && c != 'I' && c != 'O' && c != 'U')
                return false;
            s->compare = c;
        } else {
            return false;
        }
    }
    return true;
}

// Splits a data line into fields, one at a time. Gives 1 with a field,
// 0 at the end of the line, -1 for a quote error.
struct TblFieldScanner {
    // Moves through the caller's line buffer. The fields returned point into that buffer and are
    // not zero-terminated, so they must be copied before the next line is read.
    const char* p;
    char sep;
    char comment;
    bool done = false;

    TblFieldScanner(const char* line, char sepChar, char commentChar)
        : p(line), sep(sepChar), comment(commentChar) {}

    void skipWhite() {
        while (tblIsWhite(*p))
            ++p;
    }
    int next(const char** start, int* len) {
        if (done)
            return 0;
        skipWhite();
        if (tblIsEnd(*p) || *p == comment) {
            done = true;
            return 0;
        }
        // Inside quotes the separator and comment characters are plain text. There is no escape
        // for a quote, and a missing closing quote is an error. The separator after the closing
        // quote is consumed as well, otherwise the next call would report an extra empty field.
        if (*p == '"') {
            const char* s = ++p;
            while (*p && *p != '"' && *p != '\n' && *p != '\r')
                ++p;
            if (*p != '"')
                return -1;
            *start = s;
            *len = static_cast<int>(p - s);
            ++p;
            skipWhite();
            if (*p == sep || *p == '\t')
                ++p;
            return 1;
        }
        // Reaching a separator here means an empty field, since the one ending the previous field
        // was already consumed: with ',' the line "a,,b" gives "a", "" and "b". With a space as
        // separator, runs of blanks were skipped above and produce no empty fields.
        if (sep != ' ' && (*p == sep || *p == '\t')) {
            ++p;
            *start = p;
            *len = 0;
            return 1;
        }
        const char* s = p;
        // Blanks within or after the text stay part of the field when the separator is not a
        // space: "a b , c" with ',' gives "a b " with its trailing blank, then "c".
        while (!tblIsEnd(*p) && *p != sep && *p != '\t' && *p != comment) {
            if (*p == '"')
                return -1;
            ++p;
        }
        *start = s;
        *len = static_cast<int>(p - s);
        // The comment or line end is not stepped over, and done stops later calls from reading
        // beyond it.
        if (*p == comment || tblIsEnd(*p))
            done = true;
        else
            ++p; // the separator or tab
        return 1;
    }
};

// A data line's text after leading white space, or null for no data line.
const char* tblDataText(const char* line, char comment) {
    while (tblIsWhite(*line))
        ++line;
    if (tblIsEnd(*line) || *line == comment)
        return nullptr;
    return line;
}

bool tblIsFormatLine(const char* line) {
    return STR_NCmpI(line, "\\FORMAT\\", 8) == 0;
}

const char* tblCell(const TblTable* t, int row, int col) {
    return t->pool + t->cells[static_cast<size_t>(row) * t->columns + col];
}
const char* tblKeyCell(const TblTable* t, int row) {
    if (t->keyColumn < 0 || t->keyColumn >= t->columns)
        return "";
    return tblCell(t, row, t->keyColumn);
}

// Reduces strcmp to -1, 0 or 1. The sort has to use the same byte order as tblBinFind, which calls
// strcmp itself, or searches would miss rows.
int tblByteCmp(const char* a, const char* b) {
    return std::strcmp(a, b) < 0 ? -1 : (std::strcmp(a, b) > 0 ? 1 : 0);
}

void tblSwapRows(TblTable* t, int a, int b) {
    int32_t* ra = t->cells + static_cast<size_t>(a) * t->columns;
    int32_t* rb = t->cells + static_cast<size_t>(b) * t->columns;
    for (int c = 0; c < t->columns; ++c) {
        int32_t x = ra[c];
        ra[c] = rb[c];
        rb[c] = x;
    }
}

// Restores a max-heap on the key cells within rows 0 to end, end included, assuming that only root
// may be out of place.
void tblSiftDown(TblTable* t, int root, int end) {
    for (;;) {
        int child = 2 * root + 1;
        if (child > end)
            return;
        if (child + 1 <= end && tblByteCmp(tblKeyCell(t, child), tblKeyCell(t, child + 1)) < 0)
            ++child;
        if (tblByteCmp(tblKeyCell(t, root), tblKeyCell(t, child)) >= 0)
            return;
        tblSwapRows(t, root, child);
        root = child;
    }
}

// Starts at the last row that has a child: with 5 rows that is row 1, whose children are 3 and 4.
// Each later pass moves the largest key to the end of the shrinking heap. The sort is not stable,
// so rows with equal keys may leave their file order.
void tblHeapSort(TblTable* t) {
    int n = t->rows;
    for (int i = n / 2 - 1; i >= 0; --i)
        tblSiftDown(t, i, n - 1);
    for (int end = n - 1; end > 0; --end) {
        tblSwapRows(t, 0, end);
        tblSiftDown(t, 0, end - 1);
    }
}

// Binary search: the row found, or the last middle row looked at; *found.
int tblBinFind(const TblTable* t, const char* key, bool* found) {
    // With duplicate keys, whichever one the halving meets first is returned, not necessarily the
    // first row. On a miss the returned row is still useful: tblProx centres its window on it.
    int low = 0, high = t->rows - 1, middle = 0;
    *found = false;
    while (low <= high) {
        middle = low + (high - low) / 2;
        int c = std::strcmp(key, tblKeyCell(t, middle));
        if (c < 0) {
            high = middle - 1;
        } else if (c > 0) {
            low = middle + 1;
        } else {
            *found = true;
            return middle;
        }
    }
    return middle;
}

// Needs no row order and returns the first of several equal keys.
int tblLinFind(const TblTable* t, const char* key) {
    for (int r = 0; r < t->rows; ++r)
        if (std::strcmp(tblKeyCell(t, r), key) == 0)
            return r;
    return -1;
}

void tblFree(TblTable* t) {
    if (!t)
        return;
    MTCHCB_Free(t->h, t->pool);
    MTCHCB_Free(t->h, t->cells);
    MTCHCB_Free(t->h, t->results);
    MTCHCB_Free(t->h, t);
}

TblTable* tblByName(TblContext* ctx, const char* name) {
    for (TblTable* t = ctx->first; t; t = t->next)
        if (STR_CmpI(t->name, name) == 0)
            return t;
    return nullptr;
}

// Turns a name into a table, loading it on demand. The pointer handed out belongs to the context
// and ends with tblClear or tblClose.
int tblFind(TblContext* ctx, const char* name, TblTable** out) {
    *out = nullptr;
    if (!ctx || !name || std::strlen(name) > TBL_NAME_MAX)
        return TBL_BAD_ARGUMENT;
    if (ctx->last && STR_CmpI(ctx->lastName, name) == 0) {
        *out = ctx->last;
        return TBL_OK;
    }
    TblTable* t = tblByName(ctx, name);
    if (!t) {
        // An empty path makes tblLoad open the name with ".tbl" added, and mode 0 leaves the
        // comparison at 'C' unless the file's format line says otherwise.
        int rc = tblLoad(ctx, name, "", 0);
        if (rc != TBL_OK)
            return rc;
        t = tblByName(ctx, name);
        if (!t)
            return TBL_NOT_FOUND;
    }
    qm::copyText(ctx->lastName, sizeof ctx->lastName, name);
    ctx->last = t;
    *out = t;
    return TBL_OK;
}

// Columns count from 1, and column 0 means the whole row joined by backslashes: cells "12", "Main"
// and "St" give 12\Main\St. Callers check row and column beforehand.
void tblOutput(const TblTable* t, int row, int column, char* out, int outSize) {
    if (!out || outSize <= 0)
        return;
    out[0] = 0;
    if (column > 0) {
        qm::copyText(out, static_cast<size_t>(outSize), tblCell(t, row, column - 1));
        return;
    }
    for (int c = 0; c < t->columns; ++c) {
        if (c > 0)
            qm::appendText(out, static_cast<size_t>(outSize), "\\");
        qm::appendText(out, static_cast<size_t>(outSize), tblCell(t, row, c));
    }
}

void tblUpperCopy(char* dst, size_t size, const char* src) {
    qm::copyText(dst, size, src);
    STR_ToUpper(dst);
}

// Characters that look alike to a reader, by decreasing likeness.
const char* tblConfusable(int c) {
    // The place in each string matters, as tblUncert takes its credit from tblPartialProb at that
    // index. The relation is one-way: '0' lists 'e', but 'E' does not list '0', so swapping the
    // two texts in tblUncert can change a score.
    switch (c) {
    case '*':
        return "xkwmZY";
    case '0':
        return "OQe7";
    case '1':
        return "litZjr";
    case '2':
        return "zkaR";
    case '3':
        return "JZBaG8";
    case '4':
        return "fQXA";
    case '5':
        return "fb3JS";
    case '6':
        return "bdmG5";
    case '7':
        return "ly1FWV";
    case '8':
        return "aBgs63";
    case '9':
        return "qgwp5";
    case 'A':
        return "zgXR4";
    case 'B':
        return "8asGR";
    case 'C':
        return "gtdeO";
    case 'D':
        return "bO09np";
    case 'E':
        return "fgZsr";
    case 'F':
        return "vkP";
    case 'G':
        return "Q6cs";
    case 'H':
        return "MWKN";
    case 'I':
        return "Zxfl1Y";
    case 'K':
        return "XyH";
    case 'L':
        return "bkhni1";
    case 'M':
        return "hNX";
    case 'N':
        return "WMuH4";
    case 'O':
        return "Q0aceD";
    case 'P':
        return "qf9";
    case 'R':
        return "kgxHA8";
    case 'S':
        return "53G8";
    case 'T':
        return "rf7Y1";
    case 'U':
        return "VWg0";
    case 'V':
        return "wyQM";
    case 'W':
        return "lhp";
    case 'Y':
        return "vw9";
    case 'a':
        return "J2";
    case 'c':
        return "e";
    case 'd':
        return "qc";
    case 'e':
        return "aBs";
    case 'g':
        return "q9";
    case 'h':
        return "b";
    case 'i':
        return "1g";
    case 'l':
        return "1i";
    case 'n':
        return "mOR";
    case 'o':
        return "c";
    case 'p':
        return "u";
    case 'r':
        return "wtFY";
    case 's':
        return "h";
    case 't':
        return "fdr";
    case 'y':
        return "VF";
    default:
        return "";
    }
}

// Credit for a look-alike by its place in the tblConfusable string. tblUncert tries six places, so
// a seventh character in a string would be ignored.
const float tblPartialProb[6] = {0.857f, 0.714f, 0.571f, 0.428f, 0.286f, 0.143f};

} // namespace

extern "C" {

// Sets just the handle and the keywords, so the empty table list and empty cache rely on
// qm::create returning zeroed memory.
int tblInit(_mtchHandle* h, TblContext** out) {
    if (!out)
        return TBL_NOT_FOUND;
    *out = qm::create<TblContext>(h);
    if (!*out)
        return TBL_NOT_FOUND;
    (*out)->h = h;
    const char* kw[5] = {"KEY", "SEP", "SORT", "COMMENT", "COMPARE"};
    for (int i = 0; i < 5; ++i)
        qm::copyText((*out)->keywords[i], 8, kw[i]);
    return TBL_OK;
}

// Frees the tables before the context, since the list head and the handle are read from it.
void tblClose(TblContext* ctx) {
    if (!ctx)
        return;
    TblTable* t = ctx->first;
    while (t) {
        TblTable* next = t->next;
        tblFree(t);
        t = next;
    }
    MTCHCB_Free(ctx->h, ctx);
}

// Loads one table and links it into the context. The new table is linked last, so a failed load
// leaves the list as it was.
int tblLoad(TblContext* ctx, const char* name, const char* path, int mode) {
    if (!ctx || !name || !*name || std::strlen(name) > TBL_NAME_MAX)
        return TBL_BAD_ARGUMENT;
    // A name already loaded is a success without touching the file, and path and mode are then
    // ignored. Rereading a changed file takes a tblClear first.
    for (TblTable* t = ctx->first; t; t = t->next)
        if (std::strcmp(t->name, name) == 0)
            return TBL_OK;
    char fileName[512];
    if (path && *path) {
        if (!qm::copyText(fileName, sizeof fileName, path))
            return TBL_BAD_ARGUMENT;
    } else {
        qm::copyText(fileName, sizeof fileName, name);
        if (!qm::appendText(fileName, sizeof fileName, ".tbl"))
            return TBL_BAD_ARGUMENT;
    }
    _mtchHandle* h = ctx->h;
    void* f = MTCHCB_Fopen(h, fileName, "r");
    if (!f)
        return TBL_NOT_FOUND;

    // First reading: settings, rows, columns and the size of the pool.
    TblSettings s;
    char line[TBL_LINE_MAX + 3];
    bool firstLine = true;
    int64_t rows = 0, columns = 0, poolSize = 0;
    int rc = TBL_OK;
    for (;;) {
        qm::LineResult lr = qm::readLine(h, f, line, sizeof line);
        if (lr == qm::LINE_EOF)
            break;
        if (lr == qm::LINE_TOO_LONG) {
            rc = TBL_BAD_ENTRY;
            break;
        }
        // Only the very first line can hold settings; after a leading comment or blank line, a
        // format line would be read as data.
        if (firstLine) {
            firstLine = false;
            if (tblIsFormatLine(line)) {
                if (!tblParseFormat(line + 8, &s)) {
                    rc = TBL_BAD_FORMAT;
                    break;
                }
                continue;
            }
        }
        const char* data = tblDataText(line, s.comment);
        if (!data)
            continue;
        TblFieldScanner sc(data, s.sep, s.comment);
        const char* fs;
        int fl, r, n = 0;
        while ((r = sc.next(&fs, &fl)) == 1) {
            ++n;
            // One byte more than the text, for the terminator.
            poolSize += fl + 1;
        }
        if (r < 0) {
            rc = TBL_BAD_ENTRY;
            break;
        }
        if (n == 0)
            continue;
        ++rows;
        if (n > columns)
            columns = n;
    }
    if (rc == TBL_OK && (rows == 0 || columns == 0))
        rc = TBL_BAD_ENTRY;
    // Can be checked only now, because the widest row decides how many columns exist. Past this
    // test keyColumn is a valid column.
    if (rc == TBL_OK && s.key > columns)
        rc = TBL_BAD_FORMAT;
    // Sums were kept in 64 bits so that this test itself cannot overflow; below these limits
    // offsets and counts fit the int32_t members.
    if (rc == TBL_OK && (rows * columns > 0x0fffffff || poolSize > 0x3fffffff))
        rc = TBL_NO_MEMORY;
    if (rc != TBL_OK) {
        MTCHCB_Fclose(h, f);
        return rc;
    }

    TblTable* t = qm::create<TblTable>(h);
    if (t) {
        t->h = h;
        // Two bytes beyond the measured texts: one for the reserved offset 0 and one spare.
        t->pool = qm::createArray<char>(h, static_cast<size_t>(poolSize + 2));
        t->cells = qm::createArray<int32_t>(h, static_cast<size_t>(rows * columns));
    }
    if (!t || !t->pool || !t->cells) {
        tblFree(t);
        MTCHCB_Fclose(h, f);
        return TBL_NO_MEMORY;
    }
    qm::copyText(t->name, sizeof t->name, name);
    t->rows = static_cast<int32_t>(rows);
    t->columns = static_cast<int32_t>(columns);
    t->keyColumn = s.key - 1;
    t->proxState = TBL_END_OF_LIST;
    // The file's own COMPARE setting outranks the caller's mode. Lower-case letters can come only
    // from mode, as tblParseFormat has already folded its value.
    int loadMode = s.compare ? s.compare : mode;
    switch (loadMode) {
    case 'I':
    case 'i':
        t->compare = 'I';
        t->compare2 = 'C';
        break;
    case 'U':
    case 'u':
        t->compare = 'U';
        t->compare2 = 'C';
        break;
    case 'O':
    case 'o':
        t->compare = 'I';
        t->compare2 = 'O';
        break;
    default:
        t->compare = 'C';
        t->compare2 = 'C';
        break;
    }
    // 'I' and 'U' store cells in upper case. With 'U' the query key is not folded by tblLookUp, so
    // it must already be in upper case to match.
    bool upper = loadMode == 'I' || loadMode == 'i' || loadMode == 'U' || loadMode == 'u';

    // Second reading: the cells.
    MTCHCB_Rewind(h, f);
    firstLine = true;
    // Offset 0 is kept free of text, so a cell left at 0 marks a field that a short row lacks and
    // reads as the empty string, given zeroed arrays from createArray. With fields "AB" and "C",
    // "AB" goes to offset 1, "C" to offset 4, and used ends at 6.
    int64_t used = 1;
    int32_t row = 0;
    for (;;) {
        qm::LineResult lr = qm::readLine(h, f, line, sizeof line);
        if (lr != qm::LINE_OK)
            break;
        if (firstLine) {
            firstLine = false;
            if (tblIsFormatLine(line))
                continue;
        }
        const char* data = tblDataText(line, s.comment);
        if (!data)
            continue;
        TblFieldScanner sc(data, s.sep, s.comment);
        const char* fs;
        int fl, col = 0;
        while (col < t->columns && sc.next(&fs, &fl) == 1) {
            // Keeps writes inside the pool should the file have grown since it was measured.
            if (used + fl + 1 > poolSize + 2)
                break;
            char* cell = t->pool + used;
            std::memcpy(cell, fs, static_cast<size_t>(fl));
            cell[fl] = 0;
            if (upper)
                STR_ToUpper(cell);
            t->cells[static_cast<size_t>(row) * t->columns + col] = static_cast<int32_t>(used);
            used += fl + 1;
            ++col;
        }
        if (col == 0)
            continue;
        if (++row >= t->rows)
            break;
    }
    MTCHCB_Fclose(h, f);
    if (row < t->rows) {
        // The file changed between the two readings.
        tblFree(t);
        return TBL_BAD_ENTRY;
    }
    // 'S' takes the file's word that its rows are in strcmp order of the stored keys, after any
    // folding to upper case; nothing checks it, and binary search can miss rows that break it. 'N'
    // keeps file order and leads to linear searches.
    if (s.sort == 'S') {
        t->sorted = 1;
    } else if (s.sort == 'N') {
        t->sorted = 0;
    } else {
        tblHeapSort(t);
        t->sorted = 1;
    }
    t->next = ctx->first;
    ctx->first = t;
    return TBL_OK;
}

// Unlinks through a pointer to the link itself, so the first table needs no special case. Cells,
// hits and the table are freed, so a following query by that name reads the file again.
int tblClear(TblContext* ctx, const char* name) {
    if (!ctx || !name)
        return TBL_NOT_FOUND;
    TblTable** link = &ctx->first;
    while (*link && STR_CmpI((*link)->name, name) != 0)
        link = &(*link)->next;
    if (!*link)
        return TBL_NOT_FOUND;
    TblTable* t = *link;
    *link = t->next;
    if (ctx->last == t)
        ctx->last = nullptr;
    ctx->lastName[0] = 0;
    ctx->last = nullptr;
    tblFree(t);
    return TBL_OK;
}

// Exact search on the key column. The output is emptied first, so it holds no stale text after a
// failure.
int tblLookUp(TblContext* ctx, const char* name, int column, const char* key, char* out,
              int outSize, int mode) {
    if (out && outSize > 0)
        out[0] = 0;
    if (!key || !*key)
        return TBL_BAD_ARGUMENT;
    TblTable* t;
    int rc = tblFind(ctx, name, &t);
    if (rc != TBL_OK)
        return rc;
    if (column < 0 || column > t->columns)
        return TBL_BAD_ARGUMENT;
    ctx->currentKey = t->keyColumn;
    ctx->currentPool = t->pool;
    char work[TBL_LINE_MAX + 3];
    const char* k = key;
    if (t->compare == 'I') {
        tblUpperCopy(work, sizeof work, key);
        k = work;
    }
    int row;
    // Mode 2 forces the linear search even on a sorted table, which also makes the first of
    // several equal keys win.
    if (t->sorted && mode != 2) {
        bool found;
        row = tblBinFind(t, k, &found);
        if (!found)
            row = -1;
    } else {
        row = tblLinFind(t, k);
    }
    if (row < 0)
        return TBL_KEY_NOT_FOUND;
    tblOutput(t, row, column, out, outSize);
    return TBL_OK;
}

// Lines count from 1 in the table's present order, which is key order after the default sort and
// file order otherwise.
int tblLine(TblContext* ctx, const char* name, int line, int column, char* out, int outSize) {
    if (out && outSize > 0)
        out[0] = 0;
    TblTable* t;
    int rc = tblFind(ctx, name, &t);
    if (rc != TBL_OK)
        return rc;
    if (line <= 0 || line > t->rows || column < 0 || column > t->columns)
        return TBL_BAD_ARGUMENT;
    tblOutput(t, line - 1, column, out, outSize);
    return TBL_OK;
}

// Scores a window of rows, or the whole table when length is 0, the table is unsorted or mode is
// 2. Mode 2 compares text ends, and keys with a common ending do not lie together in key order.
int tblProx(TblContext* ctx, const char* name, char* key, float threshold, int length, int mode) {
    if (!key || !*key)
        return TBL_BAD_ARGUMENT;
    TblTable* t;
    int rc = tblFind(ctx, name, &t);
    if (rc != TBL_OK)
        return rc;
    ctx->currentKey = t->keyColumn;
    ctx->currentPool = t->pool;
    char work[TBL_LINE_MAX + 3];
    qm::copyText(work, sizeof work, key);
    if (t->compare == 'I')
        STR_ToUpper(work);

    int first = 0, last = t->rows - 1;
    if (length != 0 && t->sorted && mode != 2) {
        bool found;
        int s = tblBinFind(t, work, &found);
        if (length < 0) {
            // A negative length is a window size around the search position: -10 gives half 5, so
            // position 20 covers rows 15 to 25. The most negative int has no positive counterpart
            // and is replaced before negating.
            int half = (length == -2147483647 - 1 ? 2147483647 : -length) / 2;
            first = s - half < 0 ? 0 : s - half;
            // Compared this way round so that s + half is computed only when it stays within the
            // table.
            last = s > t->rows - 1 - half ? t->rows - 1 : s + half;
        } else {
            size_t keyLen = std::strlen(work);
            // Tests whether a row shares the first length characters with the query. In mode 1 a
            // shorter row key is tested over its own length only, so "MA" still matches a query
            // "MAIN" at length 4.
            auto same = [&](int r) {
                const char* rk = tblKeyCell(t, r);
                size_t n = static_cast<size_t>(length);
                if (mode == 1) {
                    size_t rl = std::strlen(rk);
                    if (rl < n)
                        n = rl;
                }
                (void)keyLen;
                return std::strncmp(rk, work, n) == 0;
            };
            // A positive length starts from rows s - 2 to s + 3 and widens each side while the
            // prefix test holds. For s = 10 rows 8 to 13 are scored even if none shares the
            // prefix.
            first = s - 2;
            if (first < 0) {
                first = 0;
            } else {
                while (first > 0 && same(first))
                    --first;
            }
            last = s + 3;
            if (last > t->rows - 1) {
                last = t->rows - 1;
            } else {
                while (last < t->rows - 1 && same(last))
                    ++last;
            }
        }
    }

    if (!t->results) {
        t->results = qm::createArray<qm::TblProxResult>(t->h, TBL_PROX_MAX);
        if (!t->results)
            return TBL_NO_MEMORY;
    }
    // Changes the caller's buffer, so key must be writable.
    if (t->compare == 'I' && t->compare2 != 'O')
        STR_ToUpper(key);
    t->proxState = TBL_END_OF_LIST;
    // Scores run from 0 to 900; a threshold below 1 stands for the default of 700.
    float need = threshold < 1.0f ? 700.0f : threshold;
    int count = 0;
    for (int r = first; r <= last; ++r) {
        float score = tblUncert(tblKeyCell(t, r), key, t->compare2, mode);
        if (score < need)
            continue;
        // With a full list, a score that only ties the weakest hit is not worth inserting.
        if (count == TBL_PROX_MAX && score <= t->results[count - 1].score)
            continue;
        int at = 0;
        // Passing over equal scores places a newcomer behind them, so ties stay in row order.
        while (at < count && t->results[at].score >= score)
            ++at;
        // In a full list the last hit is overwritten by the shift; otherwise the list grows by
        // one.
        int moveEnd = count == TBL_PROX_MAX ? count - 1 : count;
        for (int i = moveEnd; i > at; --i)
            t->results[i] = t->results[i - 1];
        t->results[at].score = score;
        t->results[at].row = r;
        if (count < TBL_PROX_MAX)
            ++count;
    }
    t->count = count;
    t->position = 0;
    t->proxState = 0;
    return TBL_OK;
}

// Returns the key cell of the next hit and advances. Without an earlier tblProx it reports
// TBL_END_OF_LIST.
int tblGet(TblContext* ctx, const char* name, char* out, int outSize, float* score) {
    if (out && outSize > 0)
        out[0] = 0;
    TblTable* t;
    int rc = tblFind(ctx, name, &t);
    if (rc != TBL_OK)
        return rc;
    if (t->proxState == TBL_END_OF_LIST)
        return TBL_END_OF_LIST;
    if (t->position >= t->count) {
        t->proxState = TBL_END_OF_LIST;
        return TBL_END_OF_LIST;
    }
    const qm::TblProxResult& r = t->results[t->position++];
    if (out && outSize > 0)
        qm::copyText(out, static_cast<size_t>(outSize), tblKeyCell(t, r.row));
    if (score)
        *score = r.score;
    return TBL_OK;
}

// Scores the likeness of two texts from 0 to 900, ignoring case, as a Jaro similarity scaled by
// 900. In tblProx the row's key is a and the query is b.
float tblUncert(const char* a, const char* b, int secondCompare, int mode) {
    if (!a)
        a = "";
    if (!b)
        b = "";
    // The comparator works on two texts of at most 255 characters.
    int la = static_cast<int>(strnlen(a, 255));
    int lbFull = static_cast<int>(strnlen(b, 255));
    const char* bp = b;
    int lb = lbFull;
    // Mode 1 compares a with the start of b, mode 2 with its end. For b "MAINSTREET", a "MAIN"
    // scores 900 in mode 1 and a "STREET" scores 900 in mode 2. When b is the shorter text it is
    // used whole.
    if (mode == 1) {
        if (lb > la)
            lb = la;
    } else if (mode == 2) {
        if (lbFull >= la) {
            bp = b + (lbFull - la);
            lb = la;
        }
    }
    if (la == lb && STR_NCmpI(a, bp, la) == 0)
        return 900.0f;
    if (la == 0 || lb == 0)
        return 0.0f;
    int L = la > lb ? la : lb;
    // How far apart equal characters may stand, growing with the longer text. The upper end is
    // exclusive: with r = 2, position 3 in a looks at positions 1 to 4 in b.
    int r = L < 11 ? 2 : (L <= 15 ? 3 : 4);
    bool markA[256] = {false};
    bool markB[256] = {false};
    float wA[256] = {0};
    float wB[256] = {0};
    for (int i = 0; i < la; ++i) {
        int lo = i - r < 0 ? 0 : i - r;
        int hi = i + r < lb ? i + r : lb;
        int ca = TOUPPER(static_cast<unsigned char>(a[i]));
        for (int j = lo; j < hi; ++j) {
            if (!markB[j] && TOUPPER(static_cast<unsigned char>(bp[j])) == ca) {
                markA[i] = markB[j] = true;
                break;
            }
        }
    }
    int m = 0;
    for (int i = 0; i < la; ++i)
        m += markA[i] ? 1 : 0;
    int differ = 0;
    // Walks the matched characters of both texts in step and counts the pairs that differ; half
    // that count is the number of transpositions.
    for (int i = 0, j = 0; i < la; ++i) {
        if (!markA[i])
            continue;
        while (j < lb && !markB[j])
            ++j;
        if (j < lb) {
            if (TOUPPER(static_cast<unsigned char>(a[i])) !=
                TOUPPER(static_cast<unsigned char>(bp[j])))
                ++differ;
            ++j;
        }
    }
    float t = static_cast<float>(differ) / 2.0f;
    if (secondCompare != 'O') {
        if (m == 0)
            return 0.0f;
        float fm = static_cast<float>(m);
        // For "MARTHA" and "MARHTA" all 6 characters match and 2 pairs differ, so t is 1 and the
        // score is 300 + 300 + 300 * 5 / 6 = 850.
        return 300.0f * fm / static_cast<float>(la) + 300.0f * fm / static_cast<float>(lb) +
               300.0f * (fm - t) / fm;
    }
    for (int i = 0; i < la; ++i)
        wA[i] = markA[i] ? 1.0f : 0.0f;
    for (int j = 0; j < lb; ++j)
        wB[j] = markB[j] ? 1.0f : 0.0f;
    for (int i = 0; i < la; ++i) {
        if (markA[i])
            continue;
        int lo = i - r < 0 ? 0 : i - r;
        int hi = i + r < lb ? i + r : lb;
        int ca = TOUPPER(static_cast<unsigned char>(a[i]));
        bool done = false;
        // Ranks likeness above nearness: the best look-alikes are tried over the whole window
        // before weaker ones. "O1" against "01" matches '1' fully and 'O' with 0.857, giving
        // 278.55 + 278.55 + 300, about 857.
        for (int k = 0; k < 6 && !done; ++k) {
            for (int j = lo; j < hi && !done; ++j) {
                if (markB[j])
                    continue;
                const char* list = tblConfusable(TOUPPER(static_cast<unsigned char>(bp[j])));
                if (static_cast<int>(std::strlen(list)) <= k)
                    continue;
                if (TOUPPER(static_cast<unsigned char>(list[k])) == ca) {
                    markA[i] = markB[j] = true;
                    wA[i] = wB[j] = tblPartialProb[k];
                    done = true;
                }
            }
        }
    }
    float sa = 0, sb = 0;
    for (int i = 0; i < la; ++i)
        sa += wA[i];
    for (int j = 0; j < lb; ++j)
        sb += wB[j];
    float mm = sa < sb ? sa : sb;
    // Happens only without an exact match, as each of those adds 1. It avoids dividing by zero and
    // makes the last term 0, leaving just the partial credits.
    if (mm < 1.0f) {
        mm = 1.0f;
        t = 1.0f;
    }
    return 300.0f * sa / static_cast<float>(la) + 300.0f * sb / static_cast<float>(lb) +
           300.0f * (mm - t) / mm;
}

// The buffer size is not passed in, so out must hold at least 28 bytes, enough for "Table too
// large for segment" and its terminator. An unknown code gives an empty text.
int tblQueryCodeEnum(int code, char* out) {
    if (!out)
        return 0;
    const char* text = code >= 0 && code <= 8 ? tblCodeTexts[code] : "";
    std::strcpy(out, text);
    return 0;
}

// Looks among loaded tables only and, unlike the query calls, never loads one; 0 means the name is
// not loaded.
int tblRows(TblContext* ctx, const char* name) {
    TblTable* t = ctx ? tblByName(ctx, name) : nullptr;
    return t ? t->rows : 0;
}

int tblColumns(TblContext* ctx, const char* name) {
    TblTable* t = ctx ? tblByName(ctx, name) : nullptr;
    return t ? t->columns : 0;
}

} // extern "C"

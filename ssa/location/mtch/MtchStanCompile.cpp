// The standardizer command compiler: reads the command file
// (processes, input formats, input and output settings), then loads the
// classification tables, the dictionaries and the pattern/action files.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "MtchMatchKey.h"
#include "MtchStanInternal.h"
#include "MtchTable.h"

namespace {

using namespace qm;

// Turns a command file into a ready standardizer handle. MTCH_asStanComp sets the defaults, reads
// the file line by line, lets ParseLine cut words and hands each command to stanStandardize,
// stanList or ProcessMisc, which fill the handle; stanFinish then checks the settings and loads
// tables, dictionaries and patterns. Processes must be named by STANDARDIZE before the commands
// that refer to them, and no process may follow PROCESSORDER or KEYORDER. Many mistakes only raise
// an error level, so one run can report several, while others end the reading at once. In both
// cases stanFree releases the partly built handle.
const char* const stanDefaultSep = " ()-/,#&;:";
const char* const stanDefaultStrip = " ,.'`;:";

// An empty word is not a number, and neither is one with a sign or a letter, such as "-5" or
// "12A".
bool stanNumeric(const char* w) {
    if (!*w)
        return false;
    for (; *w; ++w)
        if (*w < '0' || *w > '9')
            return false;
    return true;
}

// Stops at the first character that is not a digit, so "12A" gives 12 and a word without leading
// digits gives 0. Larger values are held at 2147483647; the 64-bit sum cannot overflow, since v is
// at or below that limit before each step.
int32_t stanNumber(const char* w) {
    int64_t v = 0;
    for (; *w >= '0' && *w <= '9'; ++w) {
        v = v * 10 + (*w - '0');
        if (v > 2147483647)
            return 2147483647;
    }
    return static_cast<int32_t>(v);
}

// name + extension, whose case follows the name's last letter.
char* stanPath(_mtchHandle* h, const char* name, const char* upperExt) {
    // Each letter overwrites the choice, so the last one decides. "ADDR1" leads to ".CLS" and
    // "Addr1" to ".cls"; a name without letters gets the lower-case form.
    bool upper = false;
    for (const char* p = name; *p; ++p)
        if (CHAR_IsCharAlpha(static_cast<unsigned char>(*p)))
            upper = !CHAR_IsCharLower(static_cast<unsigned char>(*p));
    size_t n = std::strlen(name);
    // Room for the four characters of the extension and the terminator, so upperExt must have
    // exactly four. The caller owns the result and gets null when memory runs out.
    char* out = createArray<char>(h, n + 5);
    if (!out)
        return nullptr;
    std::memcpy(out, name, n);
    for (int i = 0; i < 4; ++i)
        out[n + i] = upper ? upperExt[i] : static_cast<char>(TOLOWER(upperExt[i]));
    out[n + 4] = 0;
    return out;
}

// Takes ownership of value and frees what the slot held, so a command given again replaces the
// earlier path. A null value just clears the slot.
void stanSetPath(_mtchHandle* h, char** slot, char* value) {
    MTCHCB_Free(h, *slot);
    *slot = value;
}

// The working state of one compile, apart from the handle that outlives it. upper holds the
// current line in capitals and also the error level for the whole run; keep holds a STANDARDIZE
// line as written; inputCounter is the next free input field number.
struct StanCompile {
    _asStanHandle* s;
    TokenArea* upper;
    TokenArea* keep;
    char* temp;
    int16_t inputCounter = 0;
};

// Prints a message and raises the error level, which never falls again. Level 1 lets the reading
// go on but makes stanFinish fail; level 2 ends the reading loop.
void stanError(StanCompile& c, short number, int16_t state = 1) {
    processError(c.s, number);
    if (c.upper->error < state)
        c.upper->error = state;
}

bool formatsEqual(const AsFormat* f, int a, int b) {
    // Zero or less means no format, which equals only the very same value.
    if (a <= 0 || b <= 0)
        return a == b;
    // Entries are handed out in sequence, so the run that starts at a reaches up to b. With a = 1
    // and b = 3, entry 1 is compared with 3 and entry 2 with 4.
    int n = b - a;
    for (int i = 0; i < n; ++i) {
        if (a + i >= AS_MAX_FORMATS || b + i >= AS_MAX_FORMATS)
            return false;
        const AsFormat& x = f[a + i];
        const AsFormat& y = f[b + i];
        if (x.firstLine != y.firstLine || x.lastLine != y.lastLine || x.width != y.width ||
            x.startCol != y.startCol)
            return false;
    }
    return true;
}

// Clears the entry and links it behind prev. Links are indexes and entry 0 is not used, so a next
// of 0 ends the chain.
void beginEntry(_asStanHandle* s, int at, int prev) {
    AsFormat& f = s->formats[at];
    std::memset(&f, 0, sizeof f);
    if (prev > 0)
        s->formats[prev].next = static_cast<int16_t>(at);
}

// Reads the input format of a STANDARDIZE line; gives the first entry.
int16_t ProcessFormat(StanCompile& c) {
    _asStanHandle* s = c.s;
    TokenArea& w = *c.upper;
    // With only the command and the process name there is no format, which is reported as 0.
    if (w.count <= 2)
        return 0;
    int16_t first = s->formatCounter;
    // A full table raises level 2, as further STANDARDIZE lines could not be stored either.
    if (s->formatCounter >= AS_MAX_FORMATS) {
        stanError(c, 8, 2);
        return first;
    }
    int cur = s->formatCounter;
    beginEntry(s, cur, 0);
    // Counts the current entry as used and, if more words follow, opens and links the next one. An
    // entry left through an error return is not counted, so the next format would start over in
    // its place.
    auto close = [&](bool more) -> bool {
        s->formatCounter++;
        if (!more)
            return true;
        if (s->formatCounter >= AS_MAX_FORMATS) {
            stanError(c, 8, 2);
            return false;
        }
        int prev = cur;
        cur = s->formatCounter;
        beginEntry(s, cur, prev);
        return true;
    };
    int k = 2;
    // Each round reads one piece of the format: an optional LINE with a line number or range, then
    // NEWLINE, a quoted literal, or a start column with a width or an end column.
    while (k < w.count) {
        AsFormat& f = s->formats[cur];
        const char* word = w.words[k];
        if (std::strcmp(word, "LINE") == 0) {
            // This return and the similar ones below still hand back the first entry; the raised
            // error level is what makes the compile fail later.
            if (k + 1 >= w.count)
                return stanError(c, 9), first;
            if (!stanNumeric(w.words[k + 1]) || stanNumber(w.words[k + 1]) > 32767)
                return stanError(c, 10), first;
            f.firstLine = static_cast<int16_t>(stanNumber(w.words[k + 1]));
            k += 2;
            if (k < w.count && std::strcmp(w.words[k], "-") == 0) {
                if (k + 1 >= w.count)
                    return stanError(c, 11), first;
                if (!stanNumeric(w.words[k + 1]) || stanNumber(w.words[k + 1]) > 32767)
                    return stanError(c, 10), first;
                f.lastLine = static_cast<int16_t>(stanNumber(w.words[k + 1]));
                k += 2;
            } else {
                f.lastLine = f.firstLine;
            }
            // LINE with no columns after it makes an entry whose width stays 0. The same happens
            // below when another LINE follows directly.
            if (k >= w.count) {
                close(false);
                return first;
            }
            if (std::strcmp(w.words[k], "LINE") == 0) {
                if (!close(true))
                    return first;
                continue;
            }
            word = w.words[k];
        }
        AsFormat& g = s->formats[cur];
        if (std::strcmp(word, "NEWLINE") == 0) {
            g.literal[0] = '\n';
            g.width = 1;
            g.srcLen = 1;
            ++k;
        } else if (word[0] == '"') {
            // The length includes both quotes: for "AB" in quotes n is 4 and the width 2. A lone
            // quote and a text of more than 40 characters are refused.
            size_t n = std::strlen(word);
            if (n == 1)
                return stanError(c, 12), first;
            if (word[n - 1] != '"' || n - 2 > 40)
                return stanError(c, 13), first;
            copyBytes(g.literal, sizeof g.literal, word + 1, n - 2);
            g.width = static_cast<int16_t>(n - 2);
            g.srcLen = 1;
            ++k;
        } else {
            if (!stanNumeric(word) || stanNumber(word) > 1024)
                return stanError(c, 10), first;
            int32_t start = stanNumber(word);
            if (k + 1 >= w.count)
                return stanError(c, 14), first;
            int32_t width;
            if (std::strcmp(w.words[k + 1], "-") == 0) {
                if (k + 2 >= w.count)
                    return stanError(c, 14), first;
                if (!stanNumeric(w.words[k + 2]) || stanNumber(w.words[k + 2]) > 1024)
                    return stanError(c, 10), first;
                // A range counts both of its ends: "5 - 14" gives 14 - 5 + 1 = 10, the same as the
                // form "5 10".
                width = stanNumber(w.words[k + 2]) - start + 1;
                k += 3;
            } else {
                if (!stanNumeric(w.words[k + 1]) || stanNumber(w.words[k + 1]) > 1024)
                    return stanError(c, 10), first;
                width = stanNumber(w.words[k + 1]);
                k += 2;
            }
            // Columns count from 1. The width test also catches a range written backwards, as "14
            // - 5" would give -8.
            if (start < 1 || width < 1)
                return stanError(c, 14), first;
            g.startCol = static_cast<int16_t>(start);
            g.width = static_cast<int16_t>(width);
            g.srcLen = static_cast<int16_t>(width);
        }
        if (!close(k < w.count))
            return first;
    }
    return first;
}

// A quoted SEPLIST or STRIPLIST text; false after its message.
bool stanList(StanCompile& c, const char* command, char* out, short tooLong) {
    // Reads the raw line, not the parsed words, because ParseLine drops blanks and parentheses and
    // these may belong to the list.
    const char* p = c.s->lineCopy;
    while (*p == ' ' || *p == '\t')
        ++p;
    // The command's length is enough here: the caller has already matched the word without regard
    // to case.
    p += std::strlen(command);
    while (*p == ' ' || *p == '\t')
        ++p;
    if (*p != '"') {
        processError(c.s, 33);
        return false;
    }
    ++p;
    // Collected aside first, so a line that fails leaves the process's earlier list untouched.
    char text[AS_LIST_MAX + 1];
    size_t n = 0;
    // A quote after a backslash does not end the list; both characters are then copied into it.
    while (*p && *p != '\n' && *p != '\r' && !(*p == '"' && p[-1] != '\\')) {
        if (n >= AS_LIST_MAX) {
            processError(c.s, tooLong);
            return false;
        }
        text[n++] = *p++;
    }
    text[n] = 0;
    std::strcpy(out, text);
    return true;
}

// Reads the one argument of MOVE from the raw line: ORIGINAL_RECORD, NEWLINE, a quoted text, or a
// field name in braces. Gives 0, or 1 after a message.
int getMoveArgs(StanCompile& c) {
    _asStanHandle* s = c.s;
    const char* p = s->lineCopy;
    while (*p == ' ' || *p == '\t')
        ++p;
    // Steps over the four letters of MOVE.
    p += 4;
    int count = 0;
    while (*p == '\t' || static_cast<unsigned char>(*p) > 13) {
        while (*p == ' ' || *p == '\t')
            ++p;
        char value[201];
        bool field = false;
        if (*p == 'O' || *p == 'o') {
            if (std::strncmp(p, "ORIGINAL_RECORD", 15) != 0 &&
                std::strncmp(p, "original_record", 15) != 0)
                return processError(s, 0), 1;
            std::strcpy(value, "ORIGINAL_RECORD");
            p += 15;
        } else if (*p == 'N' || *p == 'n') {
            if (std::strncmp(p, "NEWLINE", 7) != 0 && std::strncmp(p, "newline", 7) != 0)
                return processError(s, 0), 1;
            std::strcpy(value, "\n");
            p += 7;
        } else if (*p == '"') {
            ++p;
            size_t n = 0;
            while (*p != '"') {
                // The terminator and line breaks lie below 14, so a text without its closing quote
                // ends in a message and the loop does not run past the line.
                if ((static_cast<unsigned char>(*p) < 14 && *p != '\t') || n >= 199)
                    return processError(s, 2), 1;
                value[n++] = *p++;
            }
            value[n] = 0;
            ++p;
        } else if (*p == '{') {
            ++p;
            size_t n = 0;
            while (*p && *p != '}') {
                // A field name has one or two characters; empty braces and longer names are
                // refused.
                if (n >= 2)
                    return processError(s, 3), 1;
                value[n++] = *p++;
            }
            if (*p != '}' || n == 0)
                return processError(s, 4), 1;
            value[n] = 0;
            ++p;
            field = true;
        } else {
            return processError(s, 4), 1;
        }
        if (count >= 1)
            return processError(s, 5), 1;
        // A field name is kept in capitals with a null value, and that null is how stanFinish
        // later knows that a field has to be looked up. A text is copied and then belongs to the
        // handle.
        if (field) {
            copyText(s->aux.field, sizeof s->aux.field, value);
            STR_ToUpper(s->aux.field);
            s->aux.value = nullptr;
        } else {
            s->aux.value = dupText(s->h, value);
            if (!s->aux.value)
                return processError(s, 1), 1;
        }
        ++count;
        s->auxCount = static_cast<int16_t>(count);
    }
    return 0;
}

// Handles the settings that take plain words. cmd points into the words of c.upper, which is in
// capitals; names and paths are parsed again into third so that they keep their case.
void ProcessMisc(StanCompile& c, const char* cmd) {
    _asStanHandle* s = c.s;
    TokenArea& w = *c.upper;
    TokenArea* third = create<TokenArea>(s->h);
    if (!third)
        return stanError(c, 15);
    // These commands may have other than one argument, so they skip the check for exactly two
    // words, and the ones that need a certain number test it themselves.
    bool free = std::strcmp(cmd, "DELIMITER") == 0 || std::strcmp(cmd, "INTERACTIVE") == 0 ||
                std::strcmp(cmd, "DEBUG") == 0 || std::strcmp(cmd, "PROCESSORDER") == 0 ||
                std::strcmp(cmd, "PROCESSFILE") == 0 || std::strcmp(cmd, "KEYORDER") == 0 ||
                std::strcmp(cmd, "MOVE") == 0;
    if (!free && w.count != 2) {
        stanError(c, 16);
    } else if (!std::strcmp(cmd, "INFILE") || !std::strcmp(cmd, "OUTFILE") ||
               !std::strcmp(cmd, "AUXOUTFILE")) {
        ParseLine(s, third, s->lineCopy, false);
        // The first letter tells INFILE, OUTFILE and AUXOUTFILE apart.
        char* dst = cmd[0] == 'I' ? s->inPath : (cmd[0] == 'O' ? s->outPath : s->auxPath);
        copyText(dst, 151, third->words[1]);
    } else if (!std::strcmp(cmd, "RECORD") || !std::strcmp(cmd, "OUTRECORD")) {
        if (!stanNumeric(w.words[1]))
            stanError(c, 10);
        else {
            int32_t v = stanNumber(w.words[1]);
            // Held to 32767 before narrowing, so a huge number cannot wrap into a small or
            // negative size; stanFinish compares the record size with its real limit.
            int16_t v16 = static_cast<int16_t>(v > 32767 ? 32767 : v);
            if (cmd[0] == 'R')
                s->recordSize = v16;
            else
                s->outRecordSize = v16;
        }
    } else if (!std::strcmp(cmd, "LINESINREC")) {
        int32_t v = stanNumber(w.words[1]);
        // Kept between 1 and 100, so 0 becomes 1 and 250 becomes 100.
        s->linesPerRec = static_cast<int16_t>(v < 1 ? 1 : (v > 100 ? 100 : v));
    } else if (!std::strcmp(cmd, "SKIP")) {
        s->skip = stanNumber(w.words[1]);
    } else if (!std::strcmp(cmd, "TEST")) {
        s->test = stanNumber(w.words[1]);
    } else if (!std::strcmp(cmd, "DEBUG")) {
        s->debug = 1;
    } else if (!std::strcmp(cmd, "INTERACTIVE")) {
        s->interactive = 1;
    } else if (!std::strcmp(cmd, "TYPE")) {
        if (!std::strcmp(w.words[1], "ASCII"))
            s->inType = 'A';
        else if (!std::strcmp(w.words[1], "UNIX"))
            s->inType = 'U';
        else if (!std::strcmp(w.words[1], "BINARY"))
            s->inType = 'B';
        else
            stanError(c, 17);
    } else if (!std::strcmp(cmd, "DELIMITER")) {
        if (w.count >= 3) {
            const char* which = w.words[1];
            const char* v = w.words[2];
            // The named forms exist for characters that a word cannot carry, such as a blank or a
            // tab; anything else stands for its own first character.
            char ch = !std::strcmp(v, "COMMA")     ? ','
                      : !std::strcmp(v, "SPACE")   ? ' '
                      : !std::strcmp(v, "TAB")     ? '\t'
                      : !std::strcmp(v, "NEWLINE") ? '\n'
                                                   : v[0];
            if (!std::strcmp(which, "ITEM"))
                s->delimItem = ch;
            else if (!std::strcmp(which, "LINE"))
                s->delimLine = ch;
            else if (!std::strcmp(which, "RECORD"))
                s->delimRecord = ch;
        }
    } else if (!std::strcmp(cmd, "MOVE")) {
        // MOVE writes to the auxiliary output, so AUXOUTFILE has to come earlier in the command
        // file.
        if (!s->auxPath[0])
            stanError(c, 18);
        else if (getMoveArgs(c) != 0)
            c.upper->error = c.upper->error < 1 ? 1 : c.upper->error;
    } else if (!std::strcmp(cmd, "PROCESSORDER")) {
        s->orderSet = true;
        ParseLine(s, third, s->lineCopy, false);
        // The count includes the command itself, so one to three process names are accepted.
        if (third->count < 2 || third->count > 4) {
            stanError(c, 19);
        } else {
            for (int k = 1; k < third->count; ++k) {
                int idx = -1;
                for (int i = 0; i < s->nproc; ++i)
                    if (!std::strcmp(s->proc[i].name, third->words[k]))
                        idx = i;
                // Names are compared as written, case included. An unknown name is stored as -1
                // with a message, but does not raise the error level.
                s->order[k - 1] = static_cast<int16_t>(idx);
                if (idx < 0) {
                    processError(s, 20);
                    MTCHCB_Printf(s->h, " %s\n", third->words[k]);
                }
            }
        }
    } else if (!std::strcmp(cmd, "KEYORDER")) {
        ParseLine(s, third, s->lineCopy, false);
        int n = third->count - 1;
        if (n > AS_MAX_PROCESSES) {
            stanError(c, 21);
        } else {
            s->nkeys = static_cast<int16_t>(n);
            for (int k = 0; k < n; ++k) {
                char* name = dupText(s->h, third->words[k + 1]);
                char* path = stanPath(s->h, third->words[k + 1], ".DCT");
                // One of the two may have been made, so both are released before the loop ends;
                // the message number tells which one failed.
                if (!name || !path) {
                    MTCHCB_Free(s->h, name);
                    MTCHCB_Free(s->h, path);
                    stanError(c, name ? 156 : 157);
                    break;
                }
                stanSetPath(s->h, &s->keyNames[k], name);
                stanSetPath(s->h, &s->keyDictPaths[k], path);
            }
        }
    } else if (!std::strcmp(cmd, "PROCESSFILE")) {
        ParseLine(s, third, s->lineCopy, false);
        int idx = -1;
        // With fewer than three words no search is made, idx stays -1, and the line gets the same
        // message as an unknown process.
        for (int i = 0; third->count >= 3 && i < s->nproc; ++i)
            if (!std::strcmp(s->proc[i].name, third->words[1]))
                idx = i;
        if (idx < 0) {
            stanError(c, 22);
        } else {
            AsProcess& p = s->proc[idx];
            const char* base = third->words[2];
            // The dictionary may have a base name of its own: BASE followed by DICT gives
            // BASE.CLS, BASE.PAT and DICT.DCT. Without it the three files share one base.
            const char* dict = third->count >= 4 ? third->words[3] : base;
            char* cls = stanPath(s->h, base, ".CLS");
            char* pat = stanPath(s->h, base, ".PAT");
            char* dct = stanPath(s->h, dict, ".DCT");
            // All three paths are made before the first is replaced, so running out of memory
            // leaves the old set whole.
            if (!cls || !pat || !dct) {
                MTCHCB_Free(s->h, cls);
                MTCHCB_Free(s->h, pat);
                MTCHCB_Free(s->h, dct);
                stanError(c, 157);
            } else {
                stanSetPath(s->h, &p.clsPath, cls);
                stanSetPath(s->h, &p.patPath, pat);
                stanSetPath(s->h, &p.dictPath, dct);
            }
        }
    }
    MTCHCB_Free(s->h, third);
}

// STANDARDIZE; false when the compile ends at once.
bool stanStandardize(StanCompile& c) {
    // Adds one process. A line without a name returns true, so reading goes on with the error
    // noted; false is kept for a process in the wrong place, one too many, or no memory.
    _asStanHandle* s = c.s;
    // The process order and the key list refer to the processes defined so far, so none may be
    // added after them.
    if (s->orderSet)
        return processError(s, 30), false;
    if (s->keyOrderSet)
        return processError(s, 31), false;
    if (s->nproc >= AS_MAX_PROCESSES)
        return processError(s, 32), false;
    // The process name is taken from this copy in its original case, while ProcessFormat reads the
    // capitals in c.upper to recognise its keywords.
    ParseLine(s, c.keep, s->lineCopy, false);
    if (c.keep->count < 2) {
        stanError(c, 23);
        return true;
    }
    AsProcess& p = s->proc[s->nproc];
    int16_t first = ProcessFormat(c);
    copyText(p.name, sizeof p.name, c.keep->words[1]);
    p.clsPath = stanPath(s->h, p.name, ".CLS");
    p.patPath = stanPath(s->h, p.name, ".PAT");
    p.dictPath = stanPath(s->h, p.name, ".DCT");
    if (!p.clsPath || !p.patPath || !p.dictPath) {
        // The process is not yet counted in nproc, so stanFree would not reach these paths; they
        // have to be released here.
        stanSetPath(s->h, &p.clsPath, nullptr);
        stanSetPath(s->h, &p.patPath, nullptr);
        stanSetPath(s->h, &p.dictPath, nullptr);
        return processError(s, 156), false;
    }
    p.firstFormat = first;
    // The counter still being 1 means that no process so far has a format, so they all share input
    // field 0.
    if (s->formatCounter == 1) {
        p.inputField = 0;
    } else if (s->nproc == 0) {
        p.inputField = c.inputCounter++;
    } else {
        const AsProcess& prev = s->proc[s->nproc - 1];
        // A process with the same format as the one before shares its input field. Two processes
        // on the same columns both get field 0, and a third on other columns gets field 1.
        if (formatsEqual(s->formats, prev.firstFormat, first))
            p.inputField = prev.inputField;
        else
            p.inputField = c.inputCounter++;
    }
    // Keeps the last token list, number TK_LISTS - 1, from ever being assigned to an input field.
    if (p.inputField >= TK_LISTS - 1)
        p.inputField = TK_LISTS - 2;
    s->nproc++;
    return true;
}

// Removes entry j, an equal of the earlier entry i, keeping every chain.
void stanRemoveFormat(_asStanHandle* s, int i, int j) {
    // Adjusts one reference after a removal. With i = 2 and j = 5, a reference to 5 becomes 2, one
    // to 6 becomes 5, and one to 3 stays.
    auto fix = [&](int16_t& ref) {
        if (ref == j)
            ref = static_cast<int16_t>(i);
        else if (ref > j)
            --ref;
    };
    for (int k = j; k + 1 < s->formatCounter; ++k)
        s->formats[k] = s->formats[k + 1];
    std::memset(&s->formats[s->formatCounter - 1], 0, sizeof(AsFormat));
    s->formatCounter--;
    for (int k = 1; k < s->formatCounter; ++k)
        fix(s->formats[k].next);
    // Processes without a format hold 0 or -1, which are not entry numbers and must not be
    // changed.
    for (int k = 0; k < s->nproc; ++k)
        if (s->proc[k].firstFormat > 0)
            fix(s->proc[k].firstFormat);
}

// Merges equal column entries so that a column used by two processes is kept once. It has to run
// before ReProcessFormat, which gives entries their positions; after that no two would compare
// equal.
void stanDuplicates(_asStanHandle* s) {
    for (int i = 1; i < s->formatCounter; ++i) {
        for (int j = i + 1; j < s->formatCounter; ++j) {
            const AsFormat& a = s->formats[i];
            const AsFormat& b = s->formats[j];
            // Literals and entries of width 0 are left alone. The same next is required because a
            // merged entry can lead to only one successor.
            if (!a.literal[0] && !b.literal[0] && a.width && b.width &&
                a.firstLine == b.firstLine && a.lastLine == b.lastLine &&
                a.startCol == b.startCol && a.recPos == b.recPos && a.width == b.width &&
                a.next == b.next) {
                stanRemoveFormat(s, i, j);
                // The following entry has moved into place j, so that place has to be looked at
                // again.
                --j;
            }
        }
    }
}

// Lays the entries end to end in the formatted record, counting positions from 1, with each
// nonzero width made one larger. Widths 10 and 5 become 11 and 6 at positions 1 and 12, and the
// next entry would start at 18. Width 0 takes no room. Running it twice would widen the entries
// twice.
void ReProcessFormat(_asStanHandle* s) {
    s->formatEnd = static_cast<int16_t>(s->formatCounter - 1);
    int16_t pos = 1;
    for (int k = 1; k <= s->formatEnd; ++k) {
        AsFormat& f = s->formats[k];
        if (f.width != 0)
            f.width++;
        f.widthCopy = f.width;
        f.recPos = f.recPosCopy = pos;
        pos = static_cast<int16_t>(pos + f.width);
    }
}

void stanFreeProcess(_asStanHandle* s, AsProcess& p, bool freeContents) {
    freeProcessProgram(s, p);
    // Together with the clearing at the end, this leaves the process without pointers to freed
    // memory.
    MTCHCB_Free(s->h, p.formatted);
    // A process that shares its contents does not own them; freeing them here as well would
    // release the same block twice.
    if (freeContents && !p.sharesContents)
        MTCHCB_Free(s->h, p.keyContents);
    MTCHCB_Free(s->h, p.matchKey);
    MTCHCB_Free(s->h, p.keyFields);
    MTCHCB_Free(s->h, p.dictPath);
    MTCHCB_Free(s->h, p.patPath);
    MTCHCB_Free(s->h, p.clsPath);
    p.formatted = p.keyContents = p.matchKey = p.keyFields = nullptr;
    p.dictPath = p.patPath = p.clsPath = nullptr;
}

// Frees everything of a handle; the match keys and classification tables
// it loaded are removed from the match-key handle.
int stanFree(_asStanHandle* s) {
    _mtchHandle* h = s->h;
    // This checks the handle's magic, which is therefore wiped only at the very end.
    closeOutputFiles(s);
    if (s->inFile)
        MTCHCB_Fclose(h, s->inFile);
    s->inFile = nullptr;
    if (s->tk) {
        for (int i = 0; i < TK_LISTS; ++i)
            tkFreeToken(s->tk, i);
        tkClose(s->tk);
    }
    for (int k = 0; k < AS_MAX_PROCESSES; ++k) {
        MTCHCB_Free(h, s->keyNames[k]);
        MTCHCB_Free(h, s->keyDictPaths[k]);
    }
    int rc = 0;
    for (int i = 0; i < s->nproc; ++i) {
        AsProcess& p = s->proc[i];
        if (p.matchKey && s->mk) {
            int r = MTCH_mkFree(s->mk, p.matchKey);
            // A key that is not there is not counted as a failure. Other errors are printed and
            // remembered, but the freeing goes on, so the handle is gone even when AS_MK_FREE
            // comes back.
            if (r != MK_OK && r != MK_BAD_KEY) {
                char text[64];
                MTCH_mkQueryCodeEnum(r, text);
                MTCHCB_Printf(h, "%s\n", text);
                rc = AS_MK_FREE;
            }
        }
        // The key and the classification table are removed before the process itself, because
        // their names are stored in it.
        if (p.clsTable[0] && s->mk)
            tblClear(asTables(s), p.clsTable);
        stanFreeProcess(s, p, true);
    }
    for (int i = 0; i < AS_MAX_USER_FILES; ++i)
        if (s->userFiles[i].file)
            MTCHCB_Fclose(h, s->userFiles[i].file);
    MTCHCB_Free(h, s->aux.value);
    for (char* w : s->work)
        MTCHCB_Free(h, w);
    MTCHCB_Free(h, s->lineBuf);
    MTCHCB_Free(h, s->lineCopy);
    MTCHCB_Free(h, s->delimLines);
    std::memset(s->magic, 0, 4);
    MTCHCB_Free(h, s);
    return rc;
}

// The rest of the compile after the file was read; 0 or 1.
int stanFinish(StanCompile& c, short* total) {
    _asStanHandle* s = c.s;
    // The steps build on each other: merge the formats, then place them, then load the
    // classification tables, then the dictionaries that supply the match keys, and last the
    // pattern files.
    stanDuplicates(s);
    if (s->recordSize > AS_RECORD_MAX)
        return processError(s, 37), 1;
    // A line delimiter and a record delimiter exclude each other.
    if (s->delimLine && s->delimRecord)
        return processError(s, 38), 1;
    ReProcessFormat(s);
    if (s->recordSize == 0) {
        processError(s, 39);
        if (c.upper->error < 1)
            c.upper->error = 1;
    }
    // Errors of level 1 collected while reading take effect here, before time is spent on loading
    // files.
    if (c.upper->error >= 1)
        return processError(s, 40), 1;
    for (int i = 0; i < s->nproc && i < AS_MAX_PROCESSES; ++i) {
        // Gives each process a classification table of its own, named ClsTbl0, ClsTbl1 and so on.
        // The single digit fits the eight bytes written, terminator included.
        std::memcpy(s->proc[i].clsTable, "ClsTbl", 6);
        s->proc[i].clsTable[6] = static_cast<char>('0' + i);
        s->proc[i].clsTable[7] = 0;
    }
    if (tkTables(s) != 0)
        return 1;
    // Without KEYORDER the key list comes from the processes, one key for each different
    // dictionary path. If PROCESSFILE gave two processes the same path, only the first adds its
    // name.
    if (!s->keyOrderSet) {
        s->nkeys = 0;
        for (int i = 0; i < s->nproc; ++i) {
            bool seen = false;
            for (int k = 0; k < i; ++k)
                seen = seen || !std::strcmp(s->proc[k].dictPath, s->proc[i].dictPath);
            if (seen)
                continue;
            s->keyNames[s->nkeys] = dupText(s->h, s->proc[i].name);
            if (!s->keyNames[s->nkeys])
                return processError(s, 157), 1;
            s->nkeys++;
        }
    }
    short dummy = 0;
    if (mkDictionaries(s, total ? total : &dummy) != 0)
        return 1;
    // A MOVE of a field has to learn which process owns it, so each match key is asked in turn and
    // the first that knows the field wins. A bad-field answer means try the next; another error,
    // or no owner at all, fails the compile. This needs the keys made by mkDictionaries.
    if (s->auxPath[0] && s->auxCount > 0 && !s->aux.value) {
        s->aux.process = -1;
        char value[MK_FIELD_MAX + 1];
        for (int i = 0; i < s->nproc && s->aux.process < 0; ++i) {
            int r = MTCH_mkGet(s->mk, s->proc[i].matchKey, s->aux.field, value);
            if (r == MK_OK)
                s->aux.process = static_cast<int16_t>(i);
            else if (r != MK_BAD_FIELD)
                return processError(s, 41), 1;
        }
        if (s->aux.process < 0)
            return processError(s, 42), 1;
    }
    for (int i = 0; i < s->nproc; ++i) {
        s->proc[i].postActions = nullptr;
        s->proc[i].formatted = createArray<char>(s->h, 201);
        if (!s->proc[i].formatted)
            return processError(s, 43), 1;
    }
    if (BuildPatternsActions(s) != 0 || s->patternError)
        return 1;
    // On only when items are delimited, a record has several lines, the first format names no
    // line, and no line delimiter is set.
    s->multiLineItems =
        s->delimItem && s->linesPerRec > 1 && s->formats[1].firstLine == 0 && !s->delimLine;
    return 0;
}

} // namespace

namespace qm {

// Accepts null, so the public functions can check whatever handle they are given with this one
// call.
bool asValid(const _asStanHandle* s) {
    return s && std::memcmp(s->magic, "STAN", 4) == 0;
}

TblContext* asTables(_asStanHandle* s) {
    return mkTables(s->mk);
}

int ParseLine(_asStanHandle* s, TokenArea* area, const char* line, bool upper) {
    // Only the count is reset; the error level stays, so a later good line cannot hide an earlier
    // mistake.
    area->count = 0;
    const char* p = line ? line : "";
    bool inWord = false, delimiterLine = false;
    int len = 0;
    auto endWord = [&]() {
        if (!inWord)
            return;
        area->words[area->count][len] = 0;
        area->count++;
        inWord = false;
        // On a DELIMITER line the semicolon may be the delimiter itself, so it no longer starts a
        // comment once that first word is complete.
        if (area->count == 1)
            delimiterLine = STR_CmpI(area->words[0], "DELIMITER") == 0;
    };
    auto startWord = [&]() -> bool {
        if (area->count >= AS_WORDS) {
            processError(s, 6);
            if (area->error < 1)
                area->error = 1;
            return false;
        }
        inWord = true;
        len = 0;
        return true;
    };
    for (; *p && *p != '\n' && *p != '\r'; ++p) {
        char c = *p;
        if (inWord) {
            if (c == ' ' || c == '\t' || c == '(' || c == ')' || c == '-') {
                endWord();
                // A hyphen ends the word but is not dropped: it falls through and becomes the next
                // word.
                if (c != '-')
                    continue;
            } else if (c == ';' && !delimiterLine) {
                endWord();
                break;
            } else {
                if (len >= AS_WORD_MAX) {
                    // The part that fits is closed as a word, so the area stays well formed, and
                    // the rest of the line is not read.
                    processError(s, 7);
                    if (area->error < 1)
                        area->error = 1;
                    area->words[area->count][len] = 0;
                    area->count++;
                    return 1;
                }
                area->words[area->count][len++] =
                    upper ? static_cast<char>(TOUPPER(static_cast<unsigned char>(c))) : c;
                continue;
            }
        }
        if (c == ' ' || c == '\t' || c == '(' || c == ')')
            continue;
        if (c == ';' && !delimiterLine)
            break;
        if (!startWord())
            return 1;
        area->words[area->count][len++] =
            upper ? static_cast<char>(TOUPPER(static_cast<unsigned char>(c))) : c;
        // Both characters stand alone as words when they begin one; a semicolon gets this far only
        // on a DELIMITER line.
        if (c == '-' || c == ';')
            endWord();
    }
    endWord();
    return area->count > 0 ? 1 : 0;
}

} // namespace qm

extern "C" {

int MTCH_asStanComp(const char* specPath, _asStanHandle** handle, _mkKeyHandle* keys,
                    short* total) {
    _mtchHandle* h = mkLibrary(keys);
    if (!h)
        return 1;
    // Without a place to return the handle there is nothing to compile for, so this is refused
    // before anything is allocated.
    if (!handle) {
        MTCHCB_Printf(h, "MTCHCB_Malloc failed for Control Block\n");
        return 1;
    }
    *handle = nullptr;
    StanCompile c{};
    c.upper = create<TokenArea>(h);
    c.keep = create<TokenArea>(h);
    c.temp = createArray<char>(h, 200);
    // The temporary areas are not part of the handle and stanFree does not know them, so each way
    // out from here on has to call this too.
    auto freeTemps = [&]() {
        MTCHCB_Free(h, c.upper);
        MTCHCB_Free(h, c.keep);
        MTCHCB_Free(h, c.temp);
    };
    if (!c.upper || !c.keep || !c.temp) {
        MTCHCB_Printf(h, "MTCHCB_Malloc failure in MTCH_StanComp\n");
        freeTemps();
        return 1;
    }
    _asStanHandle* s = create<_asStanHandle>(h);
    if (!s) {
        MTCHCB_Printf(h, "MTCHCB_Malloc failure for StanHandle in MTCH_StanComp\n");
        freeTemps();
        return 1;
    }
    c.s = s;
    std::memcpy(s->magic, "STAN", 4);
    s->h = h;
    s->mk = keys;
    for (int i = 0; i < AS_MAX_PROCESSES; ++i) {
        // Defaults that hold until a command changes them: no format yet, processes run in the
        // order they are defined, and the standard separator and strip lists.
        s->proc[i].firstFormat = -1;
        s->order[i] = static_cast<int16_t>(i);
        copyText(s->proc[i].sepList, sizeof s->proc[i].sepList, stanDefaultSep);
        copyText(s->proc[i].stripList, sizeof s->proc[i].stripList, stanDefaultStrip);
    }
    // Entry 0 stays unused, so that 0 can mean no format and the end of a chain.
    s->formatCounter = 1;
    s->upperLiterals = 1;
    s->linesPerRec = 1;
    s->inType = 'U';
    bool ok = true;
    for (char*& w : s->work)
        ok = ok && (w = createArray<char>(h, AS_WORK)) != nullptr;
    s->lineBuf = createArray<char>(h, 256);
    s->lineCopy = createArray<char>(h, 256);
    if (!ok || !s->lineBuf || !s->lineCopy) {
        processError(s, 164);
        stanFree(s);
        freeTemps();
        return 1;
    }
    if (tkInit(h, &s->tk) != 0) {
        processError(s, 163);
        stanFree(s);
        freeTemps();
        return 1;
    }
    void* f = MTCHCB_Fopen(h, specPath ? specPath : "", "r");
    if (!f) {
        processError(s, 29);
        stanFree(s);
        freeTemps();
        return 1;
    }
    bool stop = false;
    // Level 1 errors keep the loop running so that further mistakes in the file are reported in
    // the same run.
    while (!stop && c.upper->error != 2) {
        LineResult lr = readLine(h, f, s->lineBuf, AS_SPEC_LINE + 2);
        if (lr == LINE_EOF)
            break;
        s->lineNo++;
        // The copy must be in place before a command is handled, because stanList, getMoveArgs and
        // the case-keeping parses read it.
        std::strcpy(s->lineCopy, s->lineBuf);
        if (lr == LINE_TOO_LONG) {
            stanError(c, 23);
            continue;
        }
        if (!ParseLine(s, c.upper, s->lineBuf, true))
            continue;
        const char* cmd = c.upper->words[0];
        if (!std::strcmp(cmd, "STANDARDIZE")) {
            stop = !stanStandardize(c);
        } else if (!std::strcmp(cmd, "SEPLIST") || !std::strcmp(cmd, "STRIPLIST")) {
            // The second letter tells SEPLIST from STRIPLIST.
            bool sep = cmd[1] == 'E';
            // The lists belong to the process defined last, so a STANDARDIZE line has to come
            // first.
            if (s->nproc == 0) {
                stanError(c, 23);
                continue;
            }
            AsProcess& p = s->proc[s->nproc - 1];
            stop = !stanList(c, sep ? "SEPLIST" : "STRIPLIST", sep ? p.sepList : p.stripList,
                             sep ? 34 : 35);
        } else if (!std::strcmp(cmd, "CLEANUPINPUT")) {
            s->cleanup = 1;
        } else if (!std::strcmp(cmd, "KEYORDER")) {
            ProcessMisc(c, cmd);
            // From here on STANDARDIZE is refused, and stanFinish no longer derives the key list
            // from the processes.
            s->keyOrderSet = true;
        } else if (!std::strcmp(cmd, "INFILE") || !std::strcmp(cmd, "DEBUG") ||
                   !std::strcmp(cmd, "INTERACTIVE") || !std::strcmp(cmd, "RECORD") ||
                   !std::strcmp(cmd, "OUTRECORD") || !std::strcmp(cmd, "TYPE") ||
                   !std::strcmp(cmd, "LINESINREC") || !std::strcmp(cmd, "OUTFILE") ||
                   !std::strcmp(cmd, "AUXOUTFILE") || !std::strcmp(cmd, "MOVE") ||
                   !std::strcmp(cmd, "DELIMITER") || !std::strcmp(cmd, "SKIP") ||
                   !std::strcmp(cmd, "TEST") || !std::strcmp(cmd, "PROCESSORDER") ||
                   !std::strcmp(cmd, "PROCESSFILE")) {
            ProcessMisc(c, cmd);
        } else {
            // An unknown command ends the compile at once, unlike a wrong argument, which lets the
            // reading go on.
            processError(s, 36);
            stop = true;
        }
    }
    MTCHCB_Fclose(h, f);
    int rc = stop ? 1 : 0;
    // A level 2 error ends the loop without setting stop, so it is turned into a failure here.
    if (rc == 0 && c.upper->error == 2) {
        processError(s, 40);
        rc = 1;
    }
    if (rc == 0)
        rc = stanFinish(c, total);
    // Comes after stanFinish, which still reads the error level kept in c.upper.
    freeTemps();
    if (rc != 0) {
        // A failed compile leaves nothing behind: no handle, no keys.
        stanFree(s);
        return 1;
    }
    // Called only when the whole compile has succeeded; the caller's handle, null until now, is
    // set right after.
    openOutputFiles(s);
    *handle = s;
    return 0;
}

// Gives AS_BAD_HANDLE without touching anything, 0, or AS_MK_FREE when a match key could not be
// freed. In the last two cases the handle must not be used again.
int MTCH_asCloseStan(_asStanHandle* s) {
    if (!asValid(s))
        return AS_BAD_HANDLE;
    return stanFree(s);
}

int closeOutputFiles(_asStanHandle* s) {
    if (!asValid(s))
        return AS_BAD_HANDLE;
    if (s->outFile)
        MTCHCB_Fclose(s->h, s->outFile);
    if (s->auxFile)
        MTCHCB_Fclose(s->h, s->auxFile);
    // Cleared so that a second call, such as the one stanFree makes, does not close the files
    // twice.
    s->outFile = s->auxFile = nullptr;
    return 0;
}

int closeInputFile(_asStanHandle* s) {
    if (!asValid(s))
        return AS_BAD_HANDLE;
    if (s->inFile)
        MTCHCB_Fclose(s->h, s->inFile);
    // With the pointer cleared, closing again does nothing, and stanFree skips the file.
    s->inFile = nullptr;
    return 0;
}

} // extern "C"

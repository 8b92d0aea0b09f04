// Operand refinements of pattern lines (ranges, value lists, conditions) and
// the arguments of action lines and post actions.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "MtchMatchKey.h"
#include "MtchStanInternal.h"
#include "MtchTable.h"

namespace {

using namespace qm;

const char* opSkip(const char* p) {
    while (*p == ' ' || *p == '\t')
        ++p;
    return p;
}

// A scan stops at the terminating zero and at control codes up to 13 other than tab, so CR and LF
// both end a line. The cast matters where char is signed: without it, bytes above 127 would be
// negative and pass as line ends.
bool opIsEnd(char c) {
    return c == 0 || (static_cast<unsigned char>(c) <= 13 && c != '\t');
}

bool opNameChar(char c) {
    return CHAR_IsCharAlpha(static_cast<unsigned char>(c)) || (c >= '0' && c <= '9') || c == '_';
}

// Prints the numbered message followed by the offending text and returns 1, so parsers can report
// and leave in one statement. A helper that has already printed its own message must not be passed
// through here, or the user sees two.
int opFail(_asStanHandle* s, short number, const char* text) {
    processError(s, number);
    MTCHCB_Printf(s->h, " %s\n", text);
    return 1;
}

// A bound of a range: number or symbol; false when not one.
bool opBound(const char* b, int32_t* out) {
    size_t n = std::strlen(b);
    if (n == 0)
        return false;
    // The second character is tested too, so that a signed bound such as "-5" is taken as a number
    // while "-n" falls through to the symbols.
    bool digit = (b[0] >= '0' && b[0] <= '9') || (n > 1 && b[1] >= '0' && b[1] <= '9');
    if (digit) {
        return parseInt(b, out, true);
    }
    bool neg = b[0] == '-';
    // The sign is stripped before the comparison and put back on the constant, so "-c" yields
    // -AS_RANGE_C.
    const char* sym = neg ? b + 1 : b;
    if (!std::strcmp(sym, "n"))
        *out = neg ? -AS_RANGE_N : AS_RANGE_N;
    else if (!std::strcmp(sym, "c"))
        *out = neg ? -AS_RANGE_C : AS_RANGE_C;
    else
        return false;
    return true;
}

// A user variable name at p (letters, digits and "_"); 0, or a message.
int opUserName(const char* p, char* out, const char** end, int max) {
    int n = 0;
    while (opNameChar(*p)) {
        // The limit is tested before the write, so out needs max + 1 bytes to leave room for the
        // closing zero. An empty name is not refused here; the callers first check that p stands
        // on a letter.
        if (n >= max)
            return 109;
        out[n++] = *p++;
    }
    out[n] = 0;
    *end = p;
    // These words are keywords in conditions, so a variable with such a name could not be referred
    // to there.
    if (!std::strcmp(out, "len") || !std::strcmp(out, "LEN"))
        return 121;
    if (!std::strcmp(out, "pict") || !std::strcmp(out, "PICT"))
        return 122;
    return 0;
}

// Makes sure a user variable is known. An existing name is accepted as is; an unknown one is
// either refused with unknownMessage or appended to s->uv. Parsing an action line therefore has a
// lasting side effect: later conditions and RETYPE lines, which only look names up, find the
// variable because an earlier line added it.
int opDefineVar(_asStanHandle* s, const char* name, bool mustExist, short unknownMessage) {
    if (findUserVar(&s->uv, name) >= 0)
        return 0;
    if (mustExist)
        return unknownMessage;
    // The last slot of the name table is kept unused.
    if (s->uv.count >= AS_MAX_USER_VARS - 1)
        return 182;
    copyText(s->uv.names[s->uv.count], AS_USER_NAME, name);
    s->uv.count++;
    return 0;
}

// A quoted literal at p (p on the opening quote); 0 or a message.
int opLiteral(_asStanHandle* s, const char* p, char* out, size_t max, const char** end,
              bool upper) {
    ++p;
    size_t n = 0;
    // There is no escape for a quote inside a literal: the first '"' after the opening one closes
    // it. An empty literal is accepted.
    while (*p && *p != '"' && !opIsEnd(*p)) {
        // out must hold max + 1 bytes, since max characters may be stored before the closing zero.
        if (n >= max)
            return 98;
        // Letters are raised only when both the caller and the handle ask for it. The caller's
        // flag exists for picture literals, whose lower-case letters carry meaning.
        out[n++] = upper && s->upperLiterals
                       ? static_cast<char>(TOUPPER(static_cast<unsigned char>(*p)))
                       : *p;
        ++p;
    }
    out[n] = 0;
    if (*p != '"')
        return 98;
    *end = p + 1;
    return 0;
}

// A field name in braces: 2 characters, or a process name; 0 or a message.
int opBraces(_asStanHandle* s, const char* p, int process, AsEntity* e, uint32_t* kind,
             const char** end, bool allowProcess) {
    const char* q = p + 1;
    const char* close = q;
    // The search for the closing brace gives up after 200 characters or at the end of the text,
    // which is then reported as a missing brace.
    while (*close && *close != '}' && close - q < 200)
        ++close;
    if (*close != '}')
        return 131;
    size_t n = static_cast<size_t>(close - q);
    *end = close + 1;
    if (n < 2)
        return 126;
    // Length alone decides the meaning: two characters are a match key field, anything longer is a
    // process name. A process whose name has two characters can therefore not be reached through
    // braces.
    if (n == 2) {
        e->field[0] = static_cast<char>(TOUPPER(static_cast<unsigned char>(q[0])));
        e->field[1] = static_cast<char>(TOUPPER(static_cast<unsigned char>(q[1])));
        e->field[2] = 0;
        char value[MK_FIELD_MAX + 1];
        // The value read is thrown away; the call only serves to find out whether this process's
        // match key knows the field. An unknown field and a failed read get different messages.
        int rc = MTCH_mkGet(s->mk, s->proc[process].matchKey, e->field, value);
        if (rc == MK_BAD_FIELD)
            return 125;
        if (rc != MK_OK)
            return 124;
        *kind = EK_KEY_FIELD;
        return 0;
    }
    // Targets pass allowProcess as false, because a process input can be read from but not written
    // to.
    if (!allowProcess)
        return 125;
    char name[151];
    copyBytes(name, sizeof name, q, n);
    for (int i = 0; i < s->nproc; ++i)
        if (!std::strcmp(s->proc[i].name, name)) {
            // The index into s->proc is kept, not the name, so the order of the processes must not
            // change once actions have been parsed.
            e->process = static_cast<int16_t>(i);
            *kind = EK_PROCESS_INPUT;
            return 0;
        }
    return 127;
}

// A conversion table named by "@path": opened through the user files,
// loaded and checked; 0 or a message (printed here with the path).
int opTable(_asStanHandle* s, const char* p, AsEntity* e, const char** end) {
    ++p;
    char path[201];
    size_t n = 0;
    // The path ends at the first character outside this set, so blanks and hyphens cannot be part
    // of it.
    while (opNameChar(*p) || *p == '\\' || *p == '/' || *p == ':' || *p == '.') {
        if (n >= 200)
            return 98;
        path[n++] = *p++;
    }
    path[n] = 0;
    *end = p;
    int slot = userFileOpen(s, path, 133);
    // Two kinds of failure leave this function. A negative result means that nothing more is to be
    // printed; a positive one is a message number that the caller still has to report.
    if (slot < 0)
        return -1;
    // File and name are stored on the entity before the table is loaded and checked, so that
    // freeActionList can release them when a later step fails.
    e->file = s->userFiles[slot].file;
    e->fileName = dupText(s->h, path);
    if (!e->fileName)
        return 132;
    TblContext* ctx = asTables(s);
    int rc = tblLoad(ctx, path, path, 'I');
    if (rc != TBL_OK) {
        short m = rc == TBL_NOT_FOUND
                      ? 134
                      : (rc == TBL_NO_MEMORY ? 136 : (rc == TBL_TOO_LARGE ? 137 : 135));
        processError(s, m);
        MTCHCB_Printf(s->h, " %s\n", path);
        return -1;
    }
    char cell[TBL_LINE_MAX + 2];
    int rows = tblRows(ctx, path), cols = tblColumns(ctx, path);
    // Table rows and columns count from 1. The whole table is checked while the rules are being
    // read, so a bad row stops the load instead of showing up during a conversion.
    for (int r = 1; r <= rows; ++r) {
        tblLine(ctx, path, r, 1, cell, sizeof cell);
        // The first two columns may hold at most 39 characters each.
        if (std::strlen(cell) > 39) {
            processError(s, 138);
            MTCHCB_Printf(s->h, " %s %s\n", path, cell);
            return -1;
        }
        // The second column is required: a table with one column, a failed read and an empty cell
        // are all refused together with an overlong one.
        if (cols < 2 || tblLine(ctx, path, r, 2, cell, sizeof cell) != TBL_OK || !cell[0] ||
            std::strlen(cell) > 39) {
            processError(s, 139);
            MTCHCB_Printf(s->h, " %s\n", path);
            return -1;
        }
        // The third column is optional, both for the table and for a single row. When filled it
        // may hold only digits, blanks, tabs and periods, and its value may not exceed 900:
        // "850.5" passes, "901" is too large and "-1" fails on the minus sign.
        if (cols >= 3 && tblLine(ctx, path, r, 3, cell, sizeof cell) == TBL_OK && cell[0]) {
            bool good = true;
            for (const char* c = cell; *c; ++c)
                good = good && ((*c >= '0' && *c <= '9') || *c == ' ' || *c == '\t' || *c == '.');
            if (!good || std::atof(cell) > 900.0) {
                processError(s, 140);
                MTCHCB_Printf(s->h, " %s\n", path);
                return -1;
            }
        }
    }
    return 0;
}

} // namespace

namespace qm {

// Sets the state buildValueStruc relies on. Zero is a legal listed number, so unused number slots
// need their own mark rather than the zero left by memset.
void initValueStruc(AsValue* v) {
    std::memset(v, 0, sizeof *v);
    for (int32_t& n : v->numbers)
        n = AS_NO_NUMBER;
    v->range[0] = v->range[1] = AS_UNSET;
    v->compare = 3;
}

// Must run before buildConditionStruc, which reads these defaults to decide what has been set:
// operand -1 means that no operand is bound (0 is the first one), and a zero arithOp means that no
// arithmetic was given.
void initConditionStruc(AsCondition* c) {
    std::memset(c, 0, sizeof *c);
    for (int e = 0; e < AS_MAX_EXPRESSIONS; ++e) {
        c->left[e].operand = c->arith[e].operand = -1;
        c->left[e].range[0] = c->left[e].range[1] = AS_UNSET;
        c->arith[e].range[0] = c->arith[e].range[1] = AS_UNSET;
        c->left[e].fieldProcess = c->arith[e].fieldProcess = -1;
        c->right[e].number = AS_NO_NUMBER;
        c->compare[e] = 3;
    }
}

// Releases the strings, the value file and the structure itself, so v must come from the handle's
// allocator and must not be used afterwards. A null v is ignored.
void freeValue(_asStanHandle* s, AsValue* v) {
    if (!v)
        return;
    for (char* t : v->strings)
        MTCHCB_Free(s->h, t);
    UserFileClose(s, v->file);
    MTCHCB_Free(s->h, v);
}

// Parses "(low:high)" or a single symbolic bound. On entry *position is the index of the opening
// parenthesis; on success it is the index just after the closing one. range and *position are left
// untouched on failure, and the message has then been printed.
int buildRangeStruc(_asStanHandle* s, int32_t range[2], const char* text, int* position) {
    const char* p = text + *position + 1;
    char low[201], high[201];
    size_t n = 0;
    // The end of the text is no allowed character either, so an unclosed range stops here with a
    // message instead of running past the terminator.
    while (*p != ':' && *p != ')') {
        if (!((*p >= '0' && *p <= '9') || *p == '-' || *p == 'n' || *p == 'c'))
            return opFail(s, 115, text);
        if (n >= 200)
            return opFail(s, 98, text);
        low[n++] = *p++;
    }
    low[n] = 0;
    int32_t lo;
    if (!opBound(low, &lo))
        return opFail(s, 115, text);
    int32_t hi;
    bool symbolic = lo == AS_RANGE_N || lo == AS_RANGE_C || lo == -AS_RANGE_N || lo == -AS_RANGE_C;
    // A symbolic low bound stands for the whole range: it is stored in both places, and whatever
    // follows up to the ")" is skipped. A numeric low bound must have a partner, so "(3)" is
    // refused.
    if (symbolic) {
        hi = lo;
        while (*p && *p != ')')
            ++p;
        if (*p != ')')
            return opFail(s, 117, text);
    } else {
        if (*p != ':')
            return opFail(s, 117, text);
        ++p;
        n = 0;
        while (*p != ')') {
            if (!((*p >= '0' && *p <= '9') || *p == '-' || *p == 'n' || *p == 'c'))
                return opFail(s, 116, text);
            if (n >= 200)
                return opFail(s, 98, text);
            high[n++] = *p++;
        }
        high[n] = 0;
        if (!opBound(high, &hi))
            return opFail(s, 116, text);
    }
    // Positions count from 1 or, with a minus sign, from -1, so zero is no position.
    if (lo == 0 || hi == 0)
        return opFail(s, 118, text);
    // Bounds of the same sign must ascend: (2:5) and (-3:-1) pass, (5:2) and (-1:-3) fail. A
    // positive low bound with a negative high one, as in (1:-1), passes because its order depends
    // on the length of the data. The reverse, (-2:3), is refused.
    if ((hi < lo && (hi > 0 || lo < 0)) || (lo < 0 && hi > 0))
        return opFail(s, 117, text);
    range[0] = lo;
    range[1] = hi;
    *position = static_cast<int>(p + 1 - text);
    return 0;
}

// Parses one value list in one of four forms: a file, quoted strings, plain numbers or a range.
// *position is the index just before the first character to read and moves past the consumed text
// only on success. After a failure v may already own strings or a file, which freeValue releases.
int buildValueStruc(_asStanHandle* s, AsValue* v, const char* text, int* position) {
    const char* p = text + *position + 1;
    // The prefix must be followed directly by "=". With no prefix the mode is 3, the same default
    // that initValueStruc sets.
    if ((*p == 'A' || *p == 'a') && p[1] == '=') {
        v->compare = 1;
        p += 2;
    } else if ((*p == 'T' || *p == 't') && p[1] == '=') {
        v->compare = 2;
        p += 2;
    } else {
        v->compare = 3;
    }
    p = opSkip(p);
    if (*p == '@') {
        ++p;
        char path[201];
        size_t n = 0;
        while (opNameChar(*p) || *p == '\\' || *p == '/' || *p == ':' || *p == '.') {
            if (n >= 200)
                return opFail(s, 98, text);
            path[n++] = *p++;
        }
        path[n] = 0;
        int slot = userFileOpen(s, path, 99);
        if (slot < 0)
            return 1;
        v->file = s->userFiles[slot].file;
    } else if (*p == '"') {
        int count = 0;
        while (*p == '"') {
            ++p;
            char value[201];
            size_t n = 0;
            while (*p && *p != '"' && !opIsEnd(*p)) {
                // Blanks and tabs inside a quoted value are dropped, unlike in opLiteral: "NEW
                // YORK" is stored as NEWYORK. Text compared with these values has to be in the
                // same squeezed form.
                if (*p != ' ' && *p != '\t') {
                    if (n >= 200)
                        return opFail(s, 98, text);
                    value[n++] = s->upperLiterals
                                     ? static_cast<char>(TOUPPER(static_cast<unsigned char>(*p)))
                                     : *p;
                }
                ++p;
            }
            value[n] = 0;
            if (*p != '"')
                return opFail(s, 98, text);
            ++p;
            // One slot is kept free, so the list still ends with the empty mark from
            // initValueStruc even when it is full. The number list below keeps the same rule.
            if (count >= AS_MAX_VALUES - 1)
                return opFail(s, 102, text);
            v->strings[count] = dupText(s->h, value);
            if (!v->strings[count])
                return opFail(s, 101, text);
            ++count;
            // Any mix of these separators is skipped, so values may be joined by "=", commas or
            // just blanks.
            while (*p == '=' || *p == ',' || *p == ' ' || *p == '\t')
                ++p;
        }
    } else if (*p >= '0' && *p <= '9') {
        int count = 0;
        for (;;) {
            char digits[201];
            size_t n = 0;
            while (*p >= '0' && *p <= '9') {
                if (n >= 200)
                    return opFail(s, 98, text);
                digits[n++] = *p++;
            }
            digits[n] = 0;
            if (count >= AS_MAX_VALUES - 1)
                return opFail(s, 102, text);
            int32_t v32;
            if (!parseInt(digits, &v32, false))
                return opFail(s, 103, text);
            v->numbers[count++] = v32;
            if (*p != ',')
                break;
            ++p;
        }
    } else if (*p && p[1] == '(') {
        // buildRangeStruc expects the index of the parenthesis itself, which here is one character
        // after p.
        int pos = static_cast<int>(p + 1 - text);
        if (buildRangeStruc(s, v->range, text, &pos) != 0)
            return 1;
        p = text + pos;
    } else {
        return opFail(s, 103, text);
    }
    *position = static_cast<int>(p - text);
    return 0;
}

// Parses a bracketed condition in a single pass. Each expression e has a left side, an optional
// arithmetic part, a relation and a right side, and the has... flags record which of them have
// been seen. What a number or name means depends on those flags; whether an expression is complete
// is checked only after the "]". c must come fresh from initConditionStruc.
int buildConditionStruc(_asStanHandle* s, AsPattern* pat, bool standalone, int operand,
                        AsCondition* c, const char* text, int* position, int process) {
    (void)standalone;
    const char* p = text + *position + 1;
    int e = 0;
    bool hasLeft[AS_MAX_EXPRESSIONS] = {false}, hasRight[AS_MAX_EXPRESSIONS] = {false};
    bool hasRel[AS_MAX_EXPRESSIONS] = {false}, hasArithOperand[AS_MAX_EXPRESSIONS] = {false};
    bool lenOrPict = false;
    auto bothSides = [&]() { return hasLeft[e] && hasRight[e]; };
    // Reads the A= or T= prefix that may follow "=" or "!=". It has to stand directly after the
    // relation, since blanks are not skipped before this test.
    auto compareMode = [&]() {
        if ((*p == 'A' || *p == 'a') && p[1] == '=') {
            c->compare[e] = 1;
            p += 2;
        } else if ((*p == 'T' || *p == 't') && p[1] == '=') {
            c->compare[e] = 2;
            p += 2;
        } else {
            c->compare[e] = 3;
        }
    };
    for (;;) {
        p = opSkip(p);
        char ch = *p;
        if (opIsEnd(ch))
            return opFail(s, 112, text);
        if (ch == ']') {
            ++p;
            break;
        }
        if (ch == '=') {
            std::strcpy(c->relation[e], "=");
            hasRel[e] = true;
            ++p;
            compareMode();
        } else if (ch == '!') {
            if (p[1] != '=')
                return opFail(s, 104, text);
            std::strcpy(c->relation[e], "!=");
            hasRel[e] = true;
            p += 2;
            compareMode();
        } else if (ch == '<' || ch == '>') {
            c->relation[e][0] = ch;
            c->relation[e][1] = p[1] == '=' ? '=' : 0;
            c->relation[e][2] = 0;
            hasRel[e] = true;
            p += p[1] == '=' ? 2 : 1;
        } else if (ch == '+' || ch == '-' || ch == '*' || ch == '/' || ch == '%') {
            // A minus sign is read as an operator and not as part of a number. In "{}=-5" the 5
            // becomes the right side, the operator is left without an operand, and the final check
            // refuses the condition.
            c->arithOp[e] = ch;
            ++p;
        } else if (ch == '&' || ch == '|') {
            if (p[1] == ch)
                return opFail(s, 198, text);
            if (e + 1 >= AS_MAX_EXPRESSIONS)
                return opFail(s, 105, text);
            ++e;
            // The connector is stored with the expression on its right, so logic[0] stays zero and
            // logic[1] is the first one in use.
            c->logic[e] = ch;
            ++p;
        } else if (ch == '"') {
            if (c->arithOp[e])
                return opFail(s, 106, text);
            const char* end;
            // In PICT {}="nnc" the flag set by PICT is still on when the literal is reached, so
            // its case is kept; the final check accepts only lower-case n and c. 29 is the longest
            // literal taken.
            int rc = opLiteral(s, p, c->right[e].literal, 29, &end, !lenOrPict);
            if (rc)
                return opFail(s, static_cast<short>(rc), text);
            c->right[e].present = 1;
            hasRight[e] = true;
            p = end;
        } else if (ch == '{') {
            if (bothSides())
                return opFail(s, 107, text);
            // Empty braces stand for the operand this condition is attached to.
            if (p[1] == '}') {
                // The operand must have been defined in the pattern already. Operand 0 is also
                // accepted without a class when one of the two pattern flags is set.
                bool ok =
                    pat->cls[operand] != 0 || (operand == 0 && (pat->fixedFlag || pat->eolArg));
                if (!ok)
                    return opFail(s, 167, text);
                c->left[e].operand = static_cast<int16_t>(operand);
                // The operand's range is copied as it is now, so the pattern's range has to be
                // parsed before its condition.
                c->left[e].operandRange[0] = pat->range[operand][0];
                c->left[e].operandRange[1] = pat->range[operand][1];
                c->left[e].present = 1;
                hasLeft[e] = true;
                p += 2;
            } else {
                // The tests run from left to right and stop at the first zero, so a text ending
                // inside the braces is not read past its end.
                if (!p[1] || !p[2] || p[3] != '}')
                    return opFail(s, 108, text);
                char field[3] = {static_cast<char>(TOUPPER(static_cast<unsigned char>(p[1]))),
                                 static_cast<char>(TOUPPER(static_cast<unsigned char>(p[2]))), 0};
                int found = -1;
                char value[MK_FIELD_MAX + 1];
                // The field is looked up in the match keys of the processes in order, and the
                // first that knows it wins. MK_BAD_FIELD just means trying the next process.
                for (int k = 0; k < s->nproc && found < 0; ++k) {
                    int rc = MTCH_mkGet(s->mk, s->proc[k].matchKey, field, value);
                    if (rc == MK_OK)
                        found = k;
                    else if (rc != MK_BAD_FIELD)
                        return 1;
                }
                if (found < 0)
                    return opFail(s, 72, text);
                std::strcpy(c->left[e].field, field);
                c->left[e].fieldProcess = static_cast<int16_t>(found);
                c->left[e].present = 1;
                hasLeft[e] = true;
                p += 4;
            }
        } else if (ch >= '0' && ch <= '9') {
            char digits[16];
            size_t n = 0;
            while (*p >= '0' && *p <= '9') {
                if (n >= 10)
                    return opFail(s, 98, text);
                digits[n++] = *p++;
            }
            digits[n] = 0;
            int32_t v;
            if (!parseInt(digits, &v, false))
                return opFail(s, 98, text);
            // The relation divides the two sides: before it, a number is the arithmetic operand if
            // an operator was seen and the left side otherwise; after it, a number is the right
            // side.
            if (!hasRel[e]) {
                if (c->arithOp[e]) {
                    c->arithNumber[e] = v;
                    c->hasArithNumber[e] = true;
                    hasArithOperand[e] = true;
                } else {
                    if (bothSides())
                        return opFail(s, 107, text);
                    c->leftNumber[e] = v;
                    c->hasLeftNumber[e] = true;
                    hasLeft[e] = true;
                }
            } else {
                c->right[e].number = v;
                c->right[e].present = 1;
                hasRight[e] = true;
            }
        } else if (CHAR_IsCharAlpha(static_cast<unsigned char>(ch))) {
            char name[AS_USER_NAME + 1];
            int n = 0;
            while (opNameChar(*p)) {
                if (n >= 18)
                    return opFail(s, 109, text);
                name[n++] = *p++;
            }
            name[n] = 0;
            // LEN and PICT, in any case, are attributes and not operands. They mark the left side
            // and leave it empty, so the operand they apply to must still be given.
            if (!STR_CmpI(name, "LEN") || !STR_CmpI(name, "PICT")) {
                c->left[e].attribute = static_cast<int16_t>(!STR_CmpI(name, "LEN") ? 1 : 2);
                lenOrPict = true;
                continue;
            }
            lenOrPict = false;
            // A condition cannot create a variable; the name must have been defined before this
            // line is parsed.
            if (findUserVar(&s->uv, name) < 0)
                return opFail(s, 193, text);
            // The name goes to the first role still open. In "a+b=c", a becomes the left side, b
            // the arithmetic operand because an operator is pending and no relation was seen, and
            // c the right side.
            if (!hasLeft[e] && !c->arithOp[e]) {
                copyText(c->left[e].userVar, AS_USER_NAME, name);
                c->left[e].present = 1;
                hasLeft[e] = true;
            } else if (c->arithOp[e] && !hasArithOperand[e] && !hasRel[e]) {
                copyText(c->arith[e].userVar, AS_USER_NAME, name);
                c->arith[e].present = 1;
                hasArithOperand[e] = true;
            } else {
                if (hasRight[e])
                    return opFail(s, 107, text);
                copyText(c->right[e].userVar, AS_USER_NAME, name);
                c->right[e].present = 1;
                hasRight[e] = true;
            }
        } else if (ch == '(') {
            int pos = static_cast<int>(p - text);
            // In "a+b(1:2)=c" the range refines b; in "a(1:2)=c" it refines a.
            AsCondOperand& target = c->arithOp[e] && hasArithOperand[e] && c->arith[e].userVar[0]
                                        ? c->arith[e]
                                        : c->left[e];
            if (buildRangeStruc(s, target.range, text, &pos) != 0)
                return 1;
            // A range with nothing in front of it refers to the current operand, so (1:2)="AB"
            // works without the empty braces.
            if (&target == &c->left[e] && target.operand < 0 && !target.userVar[0] &&
                !target.field[0]) {
                target.operand = static_cast<int16_t>(operand);
                target.present = 1;
                hasLeft[e] = true;
            }
            p = text + pos;
        } else {
            MTCHCB_Printf(s->h, "Error: invalid char  %c  in condition: %s\n", ch, text);
            return 1;
        }
    }
    for (int k = 0; k <= e; ++k) {
        if (hasArithOperand[k] && !c->arithOp[k])
            return opFail(s, 185, text);
        if (c->arithOp[k] && !(hasLeft[k] && hasArithOperand[k]))
            return opFail(s, 186, text);
        if (!hasLeft[k])
            return opFail(s, 111, text);
        if (!hasRight[k])
            return opFail(s, 112, text);
        if (!hasRel[k])
            return opFail(s, 113, text);
        if (c->left[k].attribute && !hasLeft[k])
            return opFail(s, 110, text);
        // A picture can only be equal or unequal, and it has to be compared with a non-empty
        // literal made up of n and c.
        if (c->left[k].attribute == 2) {
            if (std::strcmp(c->relation[k], "=") && std::strcmp(c->relation[k], "!="))
                return opFail(s, 161, text);
            if (!c->right[k].literal[0])
                return opFail(s, 183, text);
            for (const char* q = c->right[k].literal; *q; ++q)
                if (*q != 'n' && *q != 'c')
                    return opFail(s, 184, text);
        }
        // Connectors may not be mixed: "a=1&b=2|c=3" has logic[1] '&' and logic[2] '|' and is
        // refused, so no precedence between the two has to be defined.
        if (k >= 2 && c->logic[k] != c->logic[1])
            return opFail(s, 114, text);
    }
    // This is the index of the last expression, not the count; a condition with one expression
    // stores 0.
    c->last = static_cast<int16_t>(e);
    *position = static_cast<int>(p - text);
    (void)process;
    return 0;
}

// The ranges are left at zero here. buildRangeStruc refuses zero bounds, so a zero range can only
// mean that none was given.
void InitializeAction(AsAction* a) {
    std::memset(a, 0, sizeof *a);
    a->from.position = AS_NO_NUMBER;
    a->to.position = AS_NO_NUMBER;
    a->from.operand = -1;
    a->srcKind = a->dstKind = EK_NONE;
}

// Frees the action passed in and the ones after it, so it has to be given the head of the list;
// prev links are not followed. Only the target side has a file to close, because opTable is used
// for targets alone.
void freeActionList(_asStanHandle* s, AsAction* a) {
    while (a) {
        AsAction* next = a->next;
        MTCHCB_Free(s->h, a->value);
        MTCHCB_Free(s->h, a->abbrevValue);
        MTCHCB_Free(s->h, a->from.userCharValue);
        MTCHCB_Free(s->h, a->to.userCharValue);
        MTCHCB_Free(s->h, a->to.fileName);
        UserFileClose(s, a->to.file);
        MTCHCB_Free(s->h, a);
        a = next;
    }
}

// Parses one action line: command, source, target and, for conversions of an operand, the mode.
// After a failure a may already own buffers or a table file, which stay with it until
// freeActionList.
int getActArgs(_asStanHandle* s, const char* text, AsAction* a, int process) {
    struct Cmd {
        const char* word;
        uint16_t code;
    };
    // Commands are matched by prefix and the first hit wins, so a longer word must stand before
    // its shorter form. With COPY first, "COPY_A" would match it and leave "_A" to be read as the
    // source.
    static const Cmd cmds[] = {
        {"COPY_A", AC_COPY_A},       {"COPY_C", AC_COPY_C},       {"COPY_S", AC_COPY_S},
        {"COPY", AC_COPY},           {"MOVE", AC_MOVE},           {"CONCAT_A", AC_CONCAT_A},
        {"CONCAT", AC_CONCAT},       {"PREFIX_A", AC_PREFIX_A},   {"PREFIX", AC_PREFIX},
        {"CONVERT_P", AC_CONVERT_P}, {"CONVERT_S", AC_CONVERT_S}, {"CONVERT", AC_CONVERT},
        {"SOUNDEX", AC_SOUNDEX},     {"RSOUNDEX", AC_RSOUNDEX}};
    const char* p = opSkip(text);
    const Cmd* found = nullptr;
    for (const Cmd& c : cmds)
        if (!std::strncmp(p, c.word, std::strlen(c.word))) {
            found = &c;
            break;
        }
    if (!found)
        return opFail(s, 119, text);
    a->command = found->code;
    // Conversions work on variables that must already exist. For the other commands an unknown
    // name, as source or as target, is added to the table.
    bool convert =
        found->code == AC_CONVERT || found->code == AC_CONVERT_P || found->code == AC_CONVERT_S;
    p = opSkip(p + std::strlen(found->word));
    // Source.
    if (*p == '[') {
        ++p;
        char digits[201];
        size_t n = 0;
        while (*p && *p != ']') {
            if (*p != ' ' && *p != '\t') {
                if (!(*p >= '0' && *p <= '9') || n >= 200)
                    return opFail(s, 120, text);
                digits[n++] = *p;
            }
            ++p;
        }
        digits[n] = 0;
        int32_t v;
        if (*p != ']' || !parseInt(digits, &v, false) || v < 1 || v > AS_MAX_OPERANDS)
            return opFail(s, 120, text);
        ++p;
        a->srcKind = EK_OPERAND;
        // Operands are written from 1 and stored from 0, so [1] becomes 0.
        a->from.operand = static_cast<int16_t>(v - 1);
        p = opSkip(p);
        if (*p == '(') {
            int pos = static_cast<int>(p - text);
            if (buildRangeStruc(s, a->srcRange, text, &pos) != 0)
                return 1;
            p = text + pos;
        }
    } else if (CHAR_IsCharAlpha(static_cast<unsigned char>(*p))) {
        const char* end;
        int rc = opUserName(p, a->from.userVar, &end, AS_USER_NAME - 1);
        if (rc)
            return opFail(s, static_cast<short>(rc), text);
        rc = opDefineVar(s, a->from.userVar, convert, 123);
        if (rc)
            return opFail(s, static_cast<short>(rc), text);
        a->srcKind = EK_USER_VAR;
        p = opSkip(end);
        if (*p == '(') {
            int pos = static_cast<int>(p - text);
            if (buildRangeStruc(s, a->srcRange, text, &pos) != 0)
                return 1;
            p = text + pos;
        }
    } else if (*p == '{') {
        const char* end;
        int rc = opBraces(s, p, process, &a->from, &a->srcKind, &end, true);
        if (rc)
            return opFail(s, static_cast<short>(rc == 131 ? 125 : rc), text);
        p = end;
    } else if (*p == '"') {
        // The buffer belongs to the action at once, so the error exits below need not free it. Its
        // 128 bytes hold the 127 characters opLiteral may store and the closing zero.
        a->from.userCharValue = createArray<char>(s->h, 128);
        if (!a->from.userCharValue)
            return opFail(s, 128, text);
        const char* end;
        int rc = opLiteral(s, p, a->from.userCharValue, 127, &end, true);
        if (rc)
            return opFail(s, static_cast<short>(rc), text);
        a->srcKind = EK_LITERAL;
        p = end;
    } else {
        return opFail(s, 129, text);
    }
    // Target.
    p = opSkip(p);
    // An operand of the pattern can be a source but not a target.
    if (*p == '[') {
        return opFail(s, 130, text);
    } else if (CHAR_IsCharAlpha(static_cast<unsigned char>(*p))) {
        const char* end;
        int rc = opUserName(p, a->to.userVar, &end, AS_USER_NAME - 1);
        if (rc)
            return opFail(s, static_cast<short>(rc), text);
        rc = opDefineVar(s, a->to.userVar, convert, 123);
        if (rc)
            return opFail(s, static_cast<short>(rc), text);
        a->dstKind = EK_USER_VAR;
        p = end;
    } else if (*p == '{') {
        const char* end;
        int rc = opBraces(s, p, process, &a->to, &a->dstKind, &end, false);
        if (rc)
            return opFail(s, static_cast<short>(rc == 126 ? 125 : rc), text);
        p = end;
    } else if (*p == '@') {
        const char* end;
        int rc = opTable(s, p, &a->to, &end);
        if (rc > 0)
            return opFail(s, static_cast<short>(rc), text);
        // The message has already been printed by opTable, so only the failure is passed on.
        if (rc < 0)
            return 1;
        a->dstKind = EK_TABLE;
        p = end;
    } else if (*p == '"') {
        a->to.userCharValue = createArray<char>(s->h, 128);
        if (!a->to.userCharValue)
            return opFail(s, 128, text);
        const char* end;
        int rc = opLiteral(s, p, a->to.userCharValue, 127, &end, true);
        if (rc)
            return opFail(s, static_cast<short>(rc), text);
        a->dstKind = EK_LITERAL;
        p = end;
    } else {
        return opFail(s, 141, text);
    }
    // Only an operand source needs the mode word; for a key field or a user variable nothing more
    // is read.
    if (convert && a->srcKind == EK_OPERAND) {
        p = opSkip(p);
        // The character after the word is tested as well, so that a longer word such as TEMPX is
        // not taken for TEMP.
        if (!std::strncmp(p, "TEMP", 4) &&
            (opIsEnd(p[4]) || p[4] == ' ' || p[4] == '\t' || p[4] == ';')) {
            a->convMode = 1;
            p += 4;
        } else if (!std::strncmp(p, "TKN", 3) &&
                   (opIsEnd(p[3]) || p[3] == ' ' || p[3] == '\t' || p[3] == ';')) {
            a->convMode = 0;
            p += 3;
            int classes = 0;
            for (;;) {
                p = opSkip(p);
                if (opIsEnd(*p) || *p == ';')
                    break;
                // Up to two classes may follow, each a single character with a blank, a tab or the
                // line end after it. "TKN + A" stores '?' and 'A'; a third class or a two-letter
                // one is refused.
                if (!(opIsEnd(p[1]) || p[1] == ' ' || p[1] == '\t') || classes >= 2)
                    return opFail(s, 142, text);
                a->to.cls[classes++] = *p == '+' ? '?' : *p;
                ++p;
            }
        } else {
            return opFail(s, 143, text);
        }
    }
    // The operand kinds must fit the command.
    uint32_t sk = a->srcKind, dk = a->dstKind;
    bool ok;
    // The parts above were read without regard to the command; this table decides which pairs are
    // allowed. A key field, for example, can be copied to another key field but not to a user
    // variable, and only plain CONVERT accepts a literal as target.
    switch (a->command) {
    case AC_COPY_A:
    case AC_COPY_C:
    case AC_COPY_S:
    case AC_CONCAT_A:
    case AC_PREFIX_A:
        ok = sk == EK_OPERAND && (dk == EK_USER_VAR || dk == EK_KEY_FIELD);
        break;
    case AC_CONCAT:
    case AC_PREFIX:
        ok = (sk == EK_OPERAND || sk == EK_LITERAL || sk == EK_USER_VAR) &&
             (dk == EK_USER_VAR || dk == EK_KEY_FIELD);
        break;
    case AC_MOVE:
        ok = (sk == EK_KEY_FIELD || sk == EK_USER_VAR) && dk == EK_KEY_FIELD;
        break;
    case AC_COPY:
        ok = ((sk == EK_KEY_FIELD || sk == EK_PROCESS_INPUT) && dk == EK_KEY_FIELD) ||
             (sk == EK_USER_VAR && (dk == EK_KEY_FIELD || dk == EK_USER_VAR)) ||
             ((sk == EK_OPERAND || sk == EK_LITERAL) && (dk == EK_USER_VAR || dk == EK_KEY_FIELD));
        break;
    case AC_CONVERT:
        ok = (sk == EK_OPERAND || sk == EK_KEY_FIELD || sk == EK_USER_VAR) &&
             (dk == EK_TABLE || dk == EK_LITERAL);
        break;
    case AC_CONVERT_P:
    case AC_CONVERT_S:
        ok = (sk == EK_OPERAND || sk == EK_KEY_FIELD || sk == EK_USER_VAR) && dk == EK_TABLE;
        break;
    case AC_SOUNDEX:
    case AC_RSOUNDEX:
        ok = (sk == EK_KEY_FIELD || sk == EK_USER_VAR) && dk == EK_KEY_FIELD;
        break;
    default:
        ok = false;
    }
    if (!ok)
        return opFail(s, 144, text);
    return 0;
}

// Parses a RETYPE line: an operand, its new class and optionally a new text and a new standard
// form. The line may stop after the class or after the text; what is not given keeps its initial
// value.
int getRetypeArgs(_asStanHandle* s, const char* text, AsAction* a) {
    a->command = AC_RETYPE;
    // The command word is skipped by its length of six without being compared, so the caller must
    // already have recognised it.
    const char* p = opSkip(opSkip(text) + 6);
    if (*p != '[')
        return opFail(s, 146, text);
    ++p;
    char digits[16];
    size_t n = 0;
    while (*p && *p != ']') {
        if (*p != ' ' && *p != '\t') {
            if (!(*p >= '0' && *p <= '9') || n >= 10)
                return opFail(s, 145, text);
            digits[n++] = *p;
        }
        ++p;
    }
    digits[n] = 0;
    int32_t v;
    if (*p != ']' || !parseInt(digits, &v, false) || v < 1 || v > AS_MAX_OPERANDS)
        return opFail(s, 145, text);
    a->srcKind = EK_OPERAND;
    a->from.operand = static_cast<int16_t>(v - 1);
    a->dstKind = EK_RETYPE;
    p = opSkip(p + 1);
    // The class must be one visible character that stands alone.
    if (opIsEnd(*p) || static_cast<unsigned char>(*p) <= 32 ||
        !(opIsEnd(p[1]) || p[1] == ' ' || p[1] == '\t'))
        return opFail(s, 146, text);
    a->to.cls[0] = *p == '+' ? '?' : *p;
    p = opSkip(p + 1);
    if (opIsEnd(*p) || *p == ';')
        return 0;
    // New text.
    if (*p == '"') {
        char value[201];
        const char* end;
        int rc = opLiteral(s, p, value, 199, &end, true);
        if (rc)
            return opFail(s, static_cast<short>(rc), text);
        a->value = dupText(s->h, value);
        if (!a->value)
            return opFail(s, 147, text);
        p = end;
    } else if (CHAR_IsCharAlpha(static_cast<unsigned char>(*p))) {
        const char* end;
        // The source operand is already held in from.operand, so from.userVar is free to name the
        // variable with the new text. srcRange then refines this variable and not the operand.
        int rc = opUserName(p, a->from.userVar, &end, AS_USER_NAME - 1);
        if (rc)
            return opFail(s, static_cast<short>(rc), text);
        // RETYPE only reads variables, so an unknown name is an error here and is not added.
        if (findUserVar(&s->uv, a->from.userVar) < 0)
            return opFail(s, 148, text);
        a->hasValueVar = true;
        p = opSkip(end);
        if (*p == '(') {
            int pos = static_cast<int>(p - text);
            if (buildRangeStruc(s, a->srcRange, text, &pos) != 0)
                return 1;
            p = text + pos;
        }
    } else {
        return opFail(s, 149, text);
    }
    p = opSkip(p);
    if (opIsEnd(*p) || *p == ';')
        return 0;
    // New standard form.
    if (*p == '"') {
        char value[201];
        const char* end;
        int rc = opLiteral(s, p, value, 200, &end, true);
        // An unterminated literal and one longer than AS_ABBREV_MAX get the same message.
        if (rc || std::strlen(value) > AS_ABBREV_MAX)
            return opFail(s, 150, text);
        a->abbrevValue = dupText(s->h, value);
        if (!a->abbrevValue)
            return opFail(s, 151, text);
    } else if (CHAR_IsCharAlpha(static_cast<unsigned char>(*p))) {
        const char* end;
        int rc = opUserName(p, a->from.userVar2, &end, AS_USER_NAME - 1);
        if (rc)
            return opFail(s, static_cast<short>(rc), text);
        if (findUserVar(&s->uv, a->from.userVar2) < 0)
            return opFail(s, 148, text);
        a->hasAbbrevVar = true;
        p = opSkip(end);
        if (*p == '(') {
            int pos = static_cast<int>(p - text);
            if (buildRangeStruc(s, a->abbrevRange, text, &pos) != 0)
                return 1;
            int32_t lo = a->abbrevRange[0], hi = a->abbrevRange[1];
            // The span can only be measured here when both bounds have the same sign. For (1:-1)
            // it depends on the length of the variable's value, so no check is made.
            if (((lo > 0) == (hi > 0)) && (hi - lo > AS_ABBREV_MAX || lo - hi > AS_ABBREV_MAX))
                return opFail(s, 152, text);
        }
    } else {
        return opFail(s, 153, text);
    }
    return 0;
}

// Reads the block between \POST_START and \POST_END into a list that begins with the caller's
// first action. first must already be initialised, and an empty block leaves it as it was. The
// file is read again from the start, so its read position on entry does not matter.
int BuildPostActionStruc(_asStanHandle* s, void* file, AsAction* first, int process,
                         bool scrambled) {
    MTCHCB_Rewind(s->h, file);
    char line[AS_PAT_LINE + 2];
    // The first line of a scrambled file is read and dropped before the loop.
    if (scrambled)
        readLine(s->h, file, line, sizeof line);
    bool inside = false;
    AsAction* current = nullptr;
    for (;;) {
        LineResult lr = readLine(s->h, file, line, sizeof line);
        if (lr == LINE_EOF)
            break;
        if (scrambled && lr == LINE_OK) {
            size_t n = std::strlen(line);
            // The newline is kept out of the length, so decoding leaves it alone.
            if (n > 0 && line[n - 1] == '\n')
                --n;
            encdec(s->h, 2, line, static_cast<int>(n));
        }
        const char* t = opSkip(line);
        if (!std::strncmp(t, "\\POST_START", 11)) {
            inside = true;
            continue;
        }
        // This marker ends the reading with success; a file that runs out without it ends in the
        // error at the bottom.
        if (!std::strncmp(t, "\\POST_END", 9))
            return 0;
        if (!inside)
            continue;
        if (!current) {
            current = first;
        } else {
            AsAction* next = create<AsAction>(s->h);
            if (!next)
                return processError(s, 95), 1;
            InitializeAction(next);
            // The new action is linked before its line is parsed, so after a failure the caller
            // can still free everything through first.
            current->next = next;
            next->prev = current;
            current = next;
        }
        // Post actions are limited to the two phonetic commands, although getActArgs would accept
        // the others too.
        if (std::strncmp(t, "SOUNDEX", 7) && std::strncmp(t, "RSOUNDEX", 8)) {
            processError(s, 96);
            MTCHCB_Printf(s->h, " %s\n", line);
            return 1;
        }
        if (getActArgs(s, t, current, process) != 0)
            return 1;
    }
    processError(s, 97);
    return 1;
}

} // namespace qm

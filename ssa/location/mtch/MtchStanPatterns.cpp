// Pattern/action files: the counting pass that checks the block structure,
// the compiling pass that turns pattern lines into Pattern records and
// action lines into PatternAction records, subroutines and post actions.
#include <cstdio>
#include <cstring>

#include "MtchMatchKey.h"
#include "MtchStanInternal.h"

namespace {

using namespace qm;

// Loads the pattern files of the processes in s->proc and builds the tables later steps work from.
// BuildPatternsActions drives it: each file is opened, counted by patCount, given arrays of the
// counted sizes, rewound, read again by patCompileFile, and turned into instructions. Both passes
// read through patReadLine and must classify lines alike, because the second fills arrays sized by
// the first. PatCompile carries the state of the second pass. The remaining code shares open user
// files through a use-counted table and frees the tables of one process.
const unsigned char PAT_SCRAMBLED = 0x9B;

// Ends a line at null and at control characters up to 13, so "\n" and "\r" both count, while tab
// stays a blank. The cast keeps bytes of 128 and up from comparing as negative where char is
// signed.
bool patIsEnd(char c) {
    return c == 0 || (static_cast<unsigned char>(c) <= 13 && c != '\t');
}

const char* patSkipBlanks(const char* p) {
    while (*p == ' ' || *p == '\t')
        ++p;
    return p;
}

// Fewer than two characters after the blanks count as blank, so a lone character with no line end
// behind it is passed over like an empty line.
bool patBlank(const char* text) {
    const char* p = patSkipBlanks(text);
    return patIsEnd(*p) || std::strlen(p) < 2;
}

// Gives 'A' bit 0 through 'Z' bit 25, then bits 26 to 31 for the special classes. '#', '&' and '-'
// share the top bit, so a mask cannot tell them apart. Zero means a class without a bit, such as
// '*', '$' or 'n'.
uint32_t patClassBit(unsigned char c) {
    if (c >= 'A' && c <= 'Z')
        return 1u << (c - 'A');
    switch (c) {
    case '^':
        return 0x4000000u;
    case '<':
        return 0x8000000u;
    case '>':
        return 0x10000000u;
    case '?':
        return 0x20000000u;
    case '@':
        return 0x40000000u;
    case '#':
    case '&':
    case '-':
        return 0x80000000u;
    default:
        return 0;
    }
}

// Reads a line of a pattern file (unscrambled when needed); false at the end.
// *tooLong reports a line past the limit.
bool patReadLine(_asStanHandle* s, void* f, char* buf, bool scrambled, bool* tooLong) {
    LineResult lr = readLine(s->h, f, buf, AS_PAT_LINE + 1);
    if (lr == LINE_EOF)
        return false;
    *tooLong = lr == LINE_TOO_LONG;
    // A line past the limit is left undecoded; patCount rejects it before anything is compiled.
    if (scrambled && !*tooLong) {
        size_t n = std::strlen(buf);
        // The line end is kept out of the decoded length, so it survives and patIsEnd can still
        // find it.
        if (n > 0 && buf[n - 1] == '\n')
            --n;
        encdec(s->h, 2, buf, static_cast<int>(n));
    }
    return true;
}

// Opens the file and tells whether it is scrambled (its marker line read).
void* patOpen(_asStanHandle* s, const char* path, bool* scrambled) {
    void* f = MTCHCB_Fopen(s->h, path, "r");
    if (!f)
        return nullptr;
    int c = MTCHCB_Fgetc(s->h, f);
    *scrambled = c == PAT_SCRAMBLED;
    // The first byte was read just to test it. Without the rewind a plain file would lose the
    // first character of its first line.
    MTCHCB_Rewind(s->h, f);
    if (*scrambled) {
        char marker[AS_PAT_LINE + 2];
        readLine(s->h, f, marker, sizeof marker);
    }
    return f;
}

// subs starts at 1 because the main program takes slot 0 of the subroutine table. leading is the
// number of lines at the top that the compiling pass skips.
struct PatCounts {
    int patterns = 0;
    int subs = 1;
    int calls = 0;
    int leading = 0;
    bool post = false;
};

void patWhere(_asStanHandle* s, const char* path, int line) {
    MTCHCB_Printf(s->h, "pattern file %s\n", path);
    MTCHCB_Printf(s->h, "line number %d\n", line);
}

// The counting pass; 0, or 1 after a message.
int patCount(_asStanHandle* s, void* f, bool scrambled, const char* path, PatCounts* c) {
    char line[AS_PAT_LINE + 2];
    // ends starts at 1 to match the main program already counted in c->subs, so the two are equal
    // whenever no subroutine is open.
    int actions = 0, ends = 1;
    // newSet says that the next action line opens the action list of a pattern. callAllowed is set
    // by a pattern line and cleared by a CALL. sawSub stays true from the first \SUB on.
    bool newSet = true, callAllowed = false, sawSub = false;
    bool tooLong;
    for (int l = 0; patReadLine(s, f, line, scrambled, &tooLong); ++l) {
        if (tooLong) {
            processError(s, 98);
            MTCHCB_Printf(s->h, " %s\n", line);
            patWhere(s, path, l + 1);
            return 1;
        }
        const char* t = patSkipBlanks(line);
        if (!std::strncmp(t, "\\POST_START", 11)) {
            c->post = true;
        } else if (!std::strncmp(t, "\\POST_END", 9)) {
            // Moves leading past the post action block, so the compiling pass skips it and it is
            // left to BuildPostActionStruc.
            c->leading = l + 1;
        } else if (!std::strncmp(t, "SOUN", 4) || !std::strncmp(t, "RSOU", 4) ||
                   !std::strncmp(t, "ASSI", 4)) {
        } else if (isActionLine(t)) {
            // Each run of actions must belong to the latest pattern. Two patterns in a row and
            // then an action give actions 1 against patterns 2, error 51; an action before the
            // first pattern gives 1 against 0.
            if (newSet) {
                ++actions;
                if (actions != c->patterns) {
                    processError(s, 51);
                    patWhere(s, path, l + 1);
                    return 1;
                }
                newSet = false;
            }
            if (!std::strncmp(t, "CALL", 4)) {
                // Calls belong to the main program, which comes first. After a \SUB line a CALL is
                // refused, even past the matching \END_SUB.
                if (sawSub) {
                    processError(s, 177);
                    patWhere(s, path, l + 1);
                    return 1;
                }
                if (!callAllowed) {
                    processError(s, 175);
                    patWhere(s, path, l + 1);
                    return 1;
                }
                ++c->calls;
                // From here to the next pattern line EXIT is the one action accepted: a second
                // CALL gives error 175, another action 176.
                callAllowed = false;
            } else if (!callAllowed && std::strncmp(t, "EXIT", 4) != 0) {
                processError(s, 176);
                patWhere(s, path, l + 1);
                return 1;
            }
        } else if (!std::strncmp(t, "\\SUB", 4) && std::strncmp(t, "\\END_SUB", 8) != 0) {
            ++c->subs;
            newSet = true;
            sawSub = true;
            // The main program needs at least one pattern before the first subroutine starts.
            if (c->patterns == 0)
                return processError(s, 180), 1;
        } else if (!std::strncmp(t, "\\END_SUB", 8)) {
            ++ends;
            // Checked at each \END_SUB, so nesting is caught early: two \SUB lines make subs 3,
            // and the first \END_SUB then makes ends 2, error 168.
            if (ends != c->subs)
                return processError(s, 168), 1;
        } else if (*t != ';' && !patBlank(line)) {
            ++c->patterns;
            newSet = true;
            callAllowed = true;
        }
        // Before the first pattern, a comment line moves leading past itself, and a blank line
        // does so when it directly follows the lines already covered. Two comments and a blank (l
        // = 0, 1, 2) leave leading at 3.
        if (c->patterns == 0) {
            if (*t == ';')
                c->leading = l + 1;
            else if (patBlank(line) && c->leading == l)
                c->leading = l + 1;
        }
    }
    // subs is still 1 when there was no \SUB line, so the calls could have no target.
    if (c->calls > 0 && c->subs == 1)
        return processError(s, 171), 1;
    // Catches a last subroutine that was still open at the end of the file.
    if (ends != c->subs)
        return processError(s, 168), 1;
    return 0;
}

// failed is not reset once set, so the compile ends with 1 even when reading goes on to report
// more lines. fatal marks errors, such as a failed allocation, after which reading stops. f is -1
// before the first pattern, and nsubs and ncalls double as the next free slots in p->subs and
// p->calls.
struct PatCompile {
    _asStanHandle* s;
    AsProcess* p;
    int process;
    const char* path;
    int lineNo = 0;
    int f = -1; // current pattern
    bool failed = false;
    bool fatal = false;
    int nsubs = 1;
    int ncalls = 0;
    AsAction* current = nullptr; // the spare record of the current pattern's list
    int actionCount = 0;
    bool lastWasCall = false;
    bool inSub = false;
};

// Prints the line and its place without a message number, for callers whose error was already
// reported, and marks the compile as failed.
void patRecord(PatCompile& c, const char* line) {
    MTCHCB_Printf(c.s->h, " %s\n", line);
    MTCHCB_Printf(c.s->h, "line number = %ld\n", static_cast<long>(c.lineNo));
    MTCHCB_Printf(c.s->h, "file %s\n", c.path);
    c.failed = true;
}

void patErr(PatCompile& c, short number, const char* line) {
    processError(c.s, number);
    patRecord(c, line);
}

bool patNameChar(char ch) {
    return CHAR_IsCharAlpha(static_cast<unsigned char>(ch)) || (ch >= '0' && ch <= '9') ||
           ch == '_';
}

// A subroutine name after blanks; false when it is not a good one.
bool patName(const char* p, char* out) {
    p = patSkipBlanks(p);
    if (!CHAR_IsCharAlpha(static_cast<unsigned char>(*p)))
        return false;
    int n = 0;
    while (patNameChar(*p)) {
        // out holds 20 bytes, 19 characters and the null. A longer name is refused, not cut, since
        // two long names could become equal when cut.
        if (n >= 19)
            return false;
        out[n++] = *p++;
    }
    out[n] = 0;
    // The name must end at a blank or at the line end, so "AB-C" is refused and not read as "AB".
    return *p == ' ' || *p == '\t' || *p == '\r' || *p == '\n' || *p == 0;
}

// Compiles one pattern line into pat; false when the compile must end.
bool patCompileLine(PatCompile& c, AsPattern* pat, const char* line) {
    _asStanHandle* s = c.s;
    pat->patternLine = dupText(s->h, line);
    if (!pat->patternLine) {
        processError(s, 62);
        c.failed = c.fatal = true;
        return false;
    }
    int n = 0;
    // Counts the class marks given to each operand, so that setClass can refuse a second one.
    int classes[AS_MAX_OPERANDS] = {0};
    // negNext and floatNext hold a '!' or '*' until setClass stores them with the class that
    // follows. fixedHere says that the class of the current operand is just the placeholder 1 put
    // there by '%'.
    bool negNext = false, floatNext = false, fixedHere = false;
    bool afterEndOfField = false;
    const char* p = line;
    const char* begin = patSkipBlanks(line);
    auto err = [&](short number) {
        patErr(c, number, line);
        return true;
    };
    auto setClass = [&](char cls) -> bool {
        // A second class in one operand is error 67, except over the '%' placeholder. In "%2 T"
        // the '%' leaves class 1 with a count of 1, and 'T' may still replace it.
        if (classes[n] > 0 && !(pat->cls[n] == 1 && fixedHere)) {
            err(67);
            return false;
        }
        classes[n]++;
        fixedHere = false;
        pat->cls[n] = cls;
        pat->negation[n] = negNext ? 1 : 0;
        pat->floatFlag[n] = floatNext ? 1 : 0;
        negNext = floatNext = false;
        return true;
    };
    auto prevUniversal = [&]() { return n > 0 && pat->cls[n - 1] == '*'; };
    // MultiRetype: a count and "*" at the start of the line.
    if (*begin >= '0' && *begin <= '9') {
        const char* q = begin;
        int digits = 0, value = 0;
        // Reading stops after three digits, which is enough to see that a number is too long and
        // keeps value from overflowing.
        while (*q >= '0' && *q <= '9' && digits < 3) {
            value = value * 10 + (*q - '0');
            ++q;
            ++digits;
        }
        // One digit without '*' is left to the main loop as a subfield number. "3*" is a count;
        // "12" without '*', "03*" and "123*" give error 75.
        if (*q == '*' || digits > 1) {
            if (digits > 2 || (digits == 2 && *begin == '0') || *q != '*') {
                err(75);
                return true;
            }
            // "0*" stands for the largest count.
            if (value == 0)
                value = AS_MAX_TOKENS;
            if (value > AS_MAX_TOKENS) {
                processError(s, 76);
                MTCHCB_Printf(s->h, " %s\n", line);
                // Too large a count is reported but not a failure: failed stays as it was and the
                // limit is used.
                value = AS_MAX_TOKENS;
            }
            pat->multiRetype = static_cast<int16_t>(value);
            // p stays on the '*', so the main loop still reads it: "3*T" gives a count of 3 and
            // then a floating 'T'.
            p = q;
        }
    }
    while (!patIsEnd(*p) && !c.failed) {
        char ch = *p;
        const char* here = p;
        // Nothing of the field is left after '$'. Besides blanks and a comment, a condition may
        // follow, either directly or as an operand of its own after '|'.
        if (afterEndOfField && ch != ' ' && ch != '\t' && ch != ';' && ch != '[' && ch != '|') {
            err(68);
            break;
        }
        if (afterEndOfField && ch == '|') {
            const char* q = patSkipBlanks(p + 1);
            if (*q != '[') {
                err(68);
                break;
            }
        }
        // In this switch, continue means the symbol was used up and p has moved on. A break with
        // an error set reaches the c.failed test below and ends the line. Characters without a
        // case of their own fall to the digit and class code after it.
        switch (ch) {
        case ' ':
        case '\t':
            ++p;
            continue;
        case ';':
            // An empty string ends the loop. p no longer points into line afterwards, so it must
            // not be used as an offset from then on.
            p = "";
            continue;
        case '|':
            // A pattern with a retype count is limited to one operand.
            if (pat->multiRetype) {
                err(69);
                break;
            }
            // A '!' still waiting here found no class, as when a '{' field came after it. The
            // operand then takes '!' as its class.
            if (negNext && !pat->cls[n]) {
                pat->cls[n] = '!';
                classes[n]++;
                negNext = false;
            }
            if (n + 1 >= AS_MAX_OPERANDS) {
                err(155);
                c.fatal = true;
                return false;
            }
            ++n;
            fixedHere = false;
            ++p;
            continue;
        case '!': {
            const char* q = patSkipBlanks(p + 1);
            // With a separator, value list, condition or line end behind it, '!' is a class of its
            // own. Otherwise it negates the class that comes next.
            if (*q == '|' || *q == ';' || *q == '=' || *q == '[' || patIsEnd(*q)) {
                if (!setClass('!'))
                    break;
                p = q;
                continue;
            }
            if (*q == '*') {
                err(78);
                break;
            }
            negNext = true;
            ++p;
            continue;
        }
        case '*': {
            // "**" is a class of its own, stored as '*', and may take a range. A single '*' makes
            // the next class float.
            if (p[1] == '*') {
                if (negNext) {
                    err(84);
                    break;
                }
                floatNext = true;
                if (!setClass('*'))
                    break;
                p += 2;
                const char* q = patSkipBlanks(p);
                if (!(*q == '|' || *q == '(' || *q == ';' || patIsEnd(*q))) {
                    err(80);
                    processError(s, 81);
                    break;
                }
                continue;
            }
            if (negNext) {
                err(78);
                break;
            }
            const char* q = p + 1;
            // The class must touch the '*', so "* T" is error 79.
            if (*q == '|' || *q == '#' || *q == ';' || *q == '=' || *q == '[' || *q == '{' ||
                patIsEnd(*q) || *q == ' ') {
                err(79);
                break;
            }
            if (prevUniversal()) {
                err(160);
                break;
            }
            // For "*!T" q is on '!' and q + 2 is just past the 'T'. From the second operand on,
            // that spot must hold a separator, value list, condition or line end. p is left on the
            // class, so setClass stores both flags together.
            if (*q == '!') {
                const char* r = patSkipBlanks(q + 2);
                if (n > 0 && !(*r == ';' || *r == '|' || *r == '=' || *r == '[' || patIsEnd(*r))) {
                    err(82);
                    processError(s, 83);
                    break;
                }
                floatNext = true;
                negNext = true;
                p = q + 1;
                continue;
            }
            floatNext = true;
            ++p;
            continue;
        }
        case '#': {
            // '#' applies to the whole line, so it must be the first symbol, with the next one
            // right behind it.
            if (p != begin) {
                err(86);
                break;
            }
            const char* q = p + 1;
            if (patIsEnd(*q) || *q == '|' || *q == ' ' || *q == ';') {
                err(87);
                break;
            }
            pat->floatRight = 1;
            ++p;
            continue;
        }
        case '%': {
            // A position must open the line, with one exception: after a line position a second
            // one is allowed. "%3 n %1 T" ends with eolArg 3, fixedArg 1 and class 'T'.
            bool eolFirst = n == 0 && pat->eolArg != 0;
            if (n != 0 || (p != begin && !eolFirst)) {
                err(88);
                break;
            }
            const char* q = p + 1;
            bool neg = *q == '-';
            if (neg)
                ++q;
            // Three digits are already too many: the value is never read
            // past them.
            int digits = 0, value = 0;
            while (*q >= '0' && *q <= '9' && digits < 3) {
                value = value * 10 + (*q - '0');
                ++q;
                ++digits;
            }
            if (digits == 0) {
                err(90);
                break;
            }
            if (digits > 2) {
                err(89);
                break;
            }
            if (value == 0) {
                err(191);
                break;
            }
            pat->fixedFlag = 1;
            pat->fixedArg = static_cast<int16_t>(neg ? -value : value);
            // The placeholder lets "%2" stand alone as a complete pattern. fixedHere allows a
            // class later in the same operand to take its place.
            if (!pat->cls[0]) {
                pat->cls[0] = 1;
                fixedHere = true;
                classes[0] = 1;
            }
            p = q;
            continue;
        }
        case '$': {
            if (n == 0) {
                err(68);
                break;
            }
            if (negNext || floatNext) {
                err(188);
                break;
            }
            if (prevUniversal()) {
                err(154);
                break;
            }
            if (!setClass('$'))
                break;
            afterEndOfField = true;
            ++p;
            continue;
        }
        case 'n': {
            if (p == begin) {
                err(187);
                break;
            }
            if (negNext || floatNext) {
                err(189);
                break;
            }
            // In "%3 n" the '%' case has already stored 3 as a token position. The 'n' moves it to
            // eolArg and clears fixedArg, the flag and the placeholder, so that another '%' can
            // set them afresh.
            bool afterPosition = n == 0 && pat->cls[0] == 1 && fixedHere;
            if (afterPosition) {
                // "%n n": the number is a line position.
                pat->eolArg = pat->fixedArg;
                pat->fixedArg = 0;
                pat->fixedFlag = 0;
                pat->cls[0] = 0;
                classes[0] = 0;
                fixedHere = false;
            } else if (!setClass('n')) {
                break;
            }
            const char* q = patSkipBlanks(p + 1);
            // This test must follow the block above, because it relies on the eolArg that may just
            // have been set there.
            if (n == 0 && (pat->floatRight || pat->eolArg)) {
                if (!(*q == '%' || *q == '|' || patIsEnd(*q))) {
                    err(196);
                    break;
                }
            } else if (!(*q == '|' || *q == ';' || *q == '[' || *q == '=' || patIsEnd(*q))) {
                err(196);
                break;
            }
            ++p;
            continue;
        }
        case '(': {
            char cls = pat->cls[n];
            // A range can stand alone or follow '^' or "**"; after another class it is error 74.
            if (cls && cls != '^' && cls != '*') {
                err(74);
                break;
            }
            // pos goes in as the offset of the bracket and comes back as the offset where reading
            // goes on. Value lists and conditions below use the same scheme.
            int pos = static_cast<int>(p - line);
            if (buildRangeStruc(s, pat->range[n], line, &pos) != 0) {
                patRecord(c, line);
                break;
            }
            if (cls == '*' && (pat->range[n][0] < 0 || pat->range[n][1] < 0)) {
                err(84);
                break;
            }
            // A range without a class makes a '?' operand. That operand and "**" get the range as
            // subfield bounds, while for '^' it stays in pat->range alone.
            if (cls != '^') {
                if (!cls) {
                    if (!setClass('?'))
                        break;
                }
                pat->subStart[n] = static_cast<int16_t>(pat->range[n][0]);
                pat->subEnd[n] = static_cast<int16_t>(pat->range[n][1]);
            }
            p = line + pos;
            continue;
        }
        case '=': {
            if (pat->cls[n] == '*') {
                err(80);
                processError(s, 81);
                break;
            }
            // One value list per operand: a second one is refused, not
            // put in the place of the first.
            if (pat->value[n]) {
                err(92);
                break;
            }
            // The pattern owns the record from here on, and freeProcessProgram releases it with
            // the pattern. The error exits below therefore free nothing.
            pat->value[n] = create<AsValue>(s->h);
            if (!pat->value[n]) {
                processError(s, 70);
                c.failed = c.fatal = true;
                return false;
            }
            initValueStruc(pat->value[n]);
            int pos = static_cast<int>(p - line);
            if (buildValueStruc(s, pat->value[n], line, &pos) != 0) {
                MTCHCB_Printf(s->h, "input:   %s\n", line);
                patRecord(c, line);
                break;
            }
            p = line + pos;
            continue;
        }
        case '[': {
            if (pat->cls[n] == '*') {
                err(80);
                processError(s, 81);
                break;
            }
            // One condition per operand: a second one is refused, not put in
            // the place of the first (write both tests in one condition).
            if (pat->condition[n]) {
                err(92);
                break;
            }
            const char* b = line;
            const char* q = p;
            // Steps back over blanks to see what stands before the '['. After a class, as in "T
            // [", the condition belongs to that class. At the line start or after '|' it forms an
            // operand without a token.
            while (q > b && (q[-1] == ' ' || q[-1] == '\t'))
                --q;
            bool standalone = q == b || q[-1] == '|';
            if (standalone) {
                pat->condOnly[n] = 1;
                pat->noToken[n] = 1;
            }
            pat->condition[n] = create<AsCondition>(s->h);
            if (!pat->condition[n]) {
                processError(s, 71);
                c.failed = c.fatal = true;
                return false;
            }
            initConditionStruc(pat->condition[n]);
            int pos = static_cast<int>(p - line);
            if (buildConditionStruc(s, pat, standalone, n, pat->condition[n], line, &pos,
                                    c.process) != 0) {
                patRecord(c, line);
                break;
            }
            p = line + pos;
            continue;
        }
        case '{': {
            const char* q = p + 1;
            const char* e = std::strchr(q, '}');
            // The field name must be exactly two characters between the braces, which puts e two
            // places past q.
            if (!e || e - q != 2) {
                err(73);
                break;
            }
            pat->field[n][0] = static_cast<char>(TOUPPER(static_cast<unsigned char>(q[0])));
            pat->field[n][1] = static_cast<char>(TOUPPER(static_cast<unsigned char>(q[1])));
            pat->field[n][2] = 0;
            pat->noToken[n] = 1;
            pat->fieldProcess[n] = -1;
            char value[MK_FIELD_MAX + 1];
            // Picks the first process whose match key has the field. The value read is not used,
            // just the status: MK_BAD_FIELD moves on to the next process, and another failure ends
            // the compile.
            for (int k = 0; k < s->nproc && pat->fieldProcess[n] < 0; ++k) {
                int rc = MTCH_mkGet(s->mk, s->proc[k].matchKey, pat->field[n], value);
                if (rc == MK_OK)
                    pat->fieldProcess[n] = static_cast<int16_t>(k);
                else if (rc != MK_BAD_FIELD) {
                    c.failed = c.fatal = true;
                    return false;
                }
            }
            if (pat->fieldProcess[n] < 0) {
                err(72);
                break;
            }
            p = e + 1;
            continue;
        }
        case '\\': {
            // Takes the next nonblank character itself as the class. So "\&" gives class '&',
            // while a bare '&' is stored as class 1.
            const char* q = patSkipBlanks(p + 1);
            if (patIsEnd(*q)) {
                err(92);
                break;
            }
            if (!setClass(*q))
                break;
            p = q + 1;
            continue;
        }
        case '&':
            if (negNext) {
                err(85);
                break;
            }
            if (!setClass(1))
                break;
            ++p;
            continue;
        case '+':
            if (negNext) {
                err(85);
                break;
            }
            if (!setClass('?'))
                break;
            // '+' differs from '?' in this flag alone.
            pat->single[n] = 1;
            ++p;
            continue;
        default:
            break;
        }
        if (c.failed)
            break;
        // Digits, class letters and built-in class characters.
        if (ch >= '0' && ch <= '9') {
            if (ch == '0') {
                err(77);
                break;
            }
            if (negNext) {
                err(192);
                break;
            }
            // "-2" arrives in two steps: the '-' was stored as a class because a digit followed
            // it, and the digit now clears that class and its count. The result is a '?' operand
            // with range and subfield bounds of -2.
            bool negative = here > line && here[-1] == '-' && pat->cls[n] == '-';
            if (negative) {
                pat->cls[n] = 0;
                classes[n] = 0;
            }
            if (!setClass('?'))
                break;
            int32_t d = ch - '0';
            pat->range[n][0] = pat->range[n][1] = negative ? -d : d;
            pat->subStart[n] = pat->subEnd[n] = static_cast<int16_t>(negative ? -d : d);
            ++p;
            continue;
        }
        bool classChar = (ch >= 'A' && ch <= 'Z') || std::strchr("^<>?@~-", ch) != nullptr;
        if (!classChar) {
            err(92);
            break;
        }
        if (ch >= 'A' && ch <= 'Z') {
            // A class letter stands alone between separators.
            const char* q = here;
            // Finds the last nonblank character before the letter. It must be the line start or
            // one of the listed marks, which rejects two letters in a row such as "AB".
            while (q > line && (q[-1] == ' ' || q[-1] == '\t'))
                --q;
            bool okBefore = q == line || std::strchr("|*#%!", q[-1]) != nullptr;
            // Also accepts a letter shortly after a position or '#'. In "%2 T" the '%' is three
            // characters back.
            for (int back = 1; !okBefore && back <= 3 && here - back >= line; ++back)
                okBefore = here[-back] == '%' || here[-back] == '#';
            const char* r = patSkipBlanks(here + 1);
            bool okAfter =
                *r == '|' || *r == ';' || *r == '=' || *r == '(' || *r == '[' || patIsEnd(*r);
            if (!okBefore || !okAfter) {
                err(92);
                break;
            }
        }
        // Without a digit behind it, '-' is an ordinary class and goes through the setClass call
        // below.
        if (ch == '-' && p[1] >= '1' && p[1] <= '9') {
            // A negative subfield digit follows.
            if (!setClass('-'))
                break;
            ++p;
            continue;
        }
        if (!setClass(ch))
            break;
        ++p;
    }
    // Rejects a line whose single operand got nothing to match on, such as a value list with no
    // class.
    if (!c.failed && n == 0 && !pat->cls[0] && !pat->fixedFlag && !pat->eolArg &&
        !pat->noToken[0] && !pat->multiRetype && !pat->floatRight) {
        patErr(c, 92, line);
    }
    // True even after an error in the line: the caller goes on to the next lines, and c.failed
    // carries the result.
    return true;
}

// Sums up which classes a pattern asks for. With two 'T' operands, bit 19 is set in flags[0] by
// the first and in flags[1] by the second. Negated operands are left out.
void patClassFlags(AsPattern* pat, uint32_t* flags) {
    flags[0] = flags[1] = 0;
    for (int k = 0; k < AS_MAX_OPERANDS; ++k) {
        if (pat->negation[k])
            continue;
        uint32_t bit = patClassBit(static_cast<unsigned char>(pat->cls[k]));
        if (bit <= 32)
            continue;
        if (flags[0] & bit)
            flags[1] |= bit;
        else
            flags[0] |= bit;
    }
}

// Runs at the first action of a pattern, when its line is complete: makes the checks that need all
// operands, fills its class flags and starts its action list.
bool patFirstAction(PatCompile& c, const char* line) {
    _asStanHandle* s = c.s;
    AsPattern* pat = c.p->patterns[c.f];
    if ((pat->floatRight || (pat->eolArg && !pat->fixedArg)) && pat->cls[0] == 'n') {
        // A first operand such as "#n" needs company: some later operand must have a class other
        // than 'n' and '$'. "#n | T" passes and "#n" alone gives error 194.
        bool any = false;
        for (int k = 1; k < AS_MAX_OPERANDS; ++k)
            any = any || (pat->cls[k] && pat->cls[k] != 'n' && pat->cls[k] != '$');
        if (!any) {
            processError(s, 194);
            patRecord(c, line);
        }
    }
    // Each pattern owns two neighbouring words, so pattern 3 uses entries 6 and 7.
    patClassFlags(pat, c.p->classFlags + 2 * c.f);
    AsAction* first = create<AsAction>(s->h);
    AsAction* spare = create<AsAction>(s->h);
    if (!first || !spare) {
        // Neither record is linked into the process yet, so freeProcessProgram could not reach
        // them.
        MTCHCB_Free(s->h, first);
        MTCHCB_Free(s->h, spare);
        processError(s, 93);
        c.failed = c.fatal = true;
        return false;
    }
    InitializeAction(first);
    InitializeAction(spare);
    // The list is kept one record longer than its actions, with an initialized, unused record at
    // the tail.
    first->next = spare;
    spare->prev = first;
    c.p->actions[c.f] = first;
    c.current = first;
    return true;
}

// Compiles one action line of the current pattern; false to end the pass.
bool patCompileAction(PatCompile& c, const char* line) {
    _asStanHandle* s = c.s;
    if (c.f < 0) {
        patErr(c, 51, line);
        return false;
    }
    // Each pattern line sets actionCount to 0, so the first action after it starts a new list.
    if (c.actionCount == 0) {
        if (!patFirstAction(c, line))
            return false;
    } else {
        AsAction* spare = create<AsAction>(s->h);
        if (!spare) {
            processError(s, 93);
            c.failed = c.fatal = true;
            return false;
        }
        InitializeAction(spare);
        // The old tail becomes the record to fill and the new one goes behind it, so two actions
        // leave three records. The new record is created first, so a failed allocation leaves the
        // list as it was.
        c.current = c.current->next;
        c.current->next = spare;
        spare->prev = c.current;
    }
    ++c.actionCount;
    AsAction* a = c.current;
    const char* t = patSkipBlanks(line);
    // Compares whole words, so "COPY_A" is not taken for "COPY". isActionLine looks at four
    // characters only, so a word like "MOVED" gets this far and ends in error 94.
    auto word = [&](const char* w) {
        size_t n = std::strlen(w);
        return std::strncmp(t, w, n) == 0 && (t[n] == ' ' || t[n] == '\t' || patIsEnd(t[n]));
    };
    // Saved before the flag is cleared, because an EXIT directly after a CALL has to mark that
    // call.
    bool wasCall = c.lastWasCall;
    c.lastWasCall = false;
    if (word("MOVE") || word("COPY") || word("COPY_A") || word("COPY_C") || word("COPY_S") ||
        word("CONCAT") || word("CONCAT_A") || word("CONVERT") || word("CONVERT_P") ||
        word("CONVERT_S") || word("PREFIX") || word("PREFIX_A")) {
        if (getActArgs(s, t, a, c.process) != 0) {
            patRecord(c, line);
            return false;
        }
    } else if (!std::strncmp(t, "RETYPE", 6)) {
        if (getRetypeArgs(s, t, a) != 0) {
            patRecord(c, line);
            return false;
        }
    } else if (word("EXIT")) {
        a->command = AC_EXIT;
        if (wasCall && c.ncalls > 0)
            c.p->calls[c.ncalls - 1].exitAfter = 1;
    } else if (word("RETURN")) {
        a->command = AC_RETURN;
        if (!c.inSub) {
            patErr(c, 179, line);
        }
    } else if (!std::strncmp(t, "CALL", 4)) {
        char name[20];
        if (!patName(t + 4, name)) {
            patErr(c, 172, line);
            // Returning true keeps the pass reading, so later lines can still report errors;
            // patErr has already marked the compile as failed.
            return true;
        }
        a->command = AC_CALL;
        // The slot exists because patCount counted CALL lines by the same four characters.
        AsCall& call = c.p->calls[c.ncalls];
        call.name = dupText(s->h, name);
        if (!call.name) {
            processError(s, 174);
            c.failed = c.fatal = true;
            return false;
        }
        call.caller = static_cast<int16_t>(c.f);
        c.ncalls++;
        c.lastWasCall = true;
    } else {
        patErr(c, 94, line);
        return false;
    }
    // Actions may not take an end_of_line operand as their source.
    if (a->srcKind == EK_OPERAND && a->command != AC_EXIT && a->command != AC_CALL &&
        a->command != AC_RETURN) {
        const AsPattern* pat = c.p->patterns[c.f];
        int op = a->from.operand;
        // Operand 0 is also an end-of-line operand in a pattern like "%3 n", where the class was
        // cleared and just eolArg is set, so testing for class 'n' would miss it.
        if (op >= 0 && op < AS_MAX_OPERANDS &&
            (pat->cls[op] == 'n' || (op == 0 && pat->eolArg && !pat->cls[0]))) {
            processError(s, 197);
            patRecord(c, line);
        }
    }
    return true;
}

int patCompileFile(PatCompile& c, void* f, bool scrambled, int leading) {
    _asStanHandle* s = c.s;
    AsProcess& p = *c.p;
    p.subs[0].name = dupText(s->h, "main");
    if (!p.subs[0].name)
        return processError(s, 173), 1;
    p.subs[0].first = 0;
    char line[AS_PAT_LINE + 2];
    bool tooLong;
    int l = 0;
    while (patReadLine(s, f, line, scrambled, &tooLong)) {
        ++l;
        c.lineNo = l;
        // l counts from 1 here, and leading holds the number of the last line to skip.
        if (l <= leading)
            continue;
        if (tooLong) {
            patErr(c, 98, line);
            return 1;
        }
        const char* t = patSkipBlanks(line);
        if (isActionLine(t)) {
            if (!patCompileAction(c, line))
                break;
            continue;
        }
        if (*t == ';' || patBlank(line))
            continue;
        if (!std::strncmp(t, "\\END_SUB", 8)) {
            AsSub& sub = p.subs[c.nsubs - 1];
            sub.last = static_cast<int16_t>(c.f);
            // The subroutine had no patterns. If \SUB came when f was 4, first is 5, and with f
            // still 4 at the end last is 4. The slot is given back for the next \SUB, and a call
            // to the dropped name later fails with error 178.
            if (sub.first == sub.last + 1) {
                MTCHCB_Free(s->h, sub.name);
                sub.name = nullptr;
                sub.first = sub.last = -1;
                sub.start = -1;
                c.nsubs--;
            }
            c.inSub = false;
            continue;
        }
        if (!std::strncmp(t, "\\SUB", 4)) {
            char name[20];
            if (!patName(t + 4, name)) {
                patErr(c, 172, line);
                return 1;
            }
            if (c.failed)
                return 1;
            // The first subroutine closes the main program, whose patterns end at the current f.
            if (c.nsubs == 1)
                p.subs[0].last = static_cast<int16_t>(c.f);
            AsSub& sub = p.subs[c.nsubs];
            sub.name = dupText(s->h, name);
            if (!sub.name)
                return processError(s, 173), 1;
            sub.first = static_cast<int16_t>(c.f + 1);
            c.nsubs++;
            c.inSub = true;
            continue;
        }
        if (!std::strncmp(t, "\\POST", 5))
            continue;
        // A pattern line.
        c.f++;
        c.actionCount = 0;
        c.lastWasCall = false;
        // The array has one record more than patternCount; this keeps that closing record from
        // being filled.
        if (c.f >= p.patternCount) {
            patErr(c, 51, line);
            return 1;
        }
        // A plain syntax error does not stop the file. As c.failed stays set, the operand loop is
        // not entered for later pattern lines, but their action lines are still compiled and can
        // add messages.
        if (!patCompileLine(c, p.patterns[c.f], line) || c.fatal)
            return 1;
    }
    if (c.failed)
        return 1;
    // Calls come before the subroutines they name, so they can be matched only now. The search
    // starts at 1 because the main program is no target for a call.
    for (int k = 0; k < c.ncalls; ++k) {
        bool found = false;
        for (int j = 1; j < c.nsubs && !found; ++j)
            found = p.subs[j].name && !std::strcmp(p.subs[j].name, p.calls[k].name);
        if (!found) {
            processError(s, 178);
            MTCHCB_Printf(s->h, " %s\n", p.calls[k].name);
            return 1;
        }
    }
    // Starts at 0, so a subroutine that is itself called "main" counts as a duplicate.
    for (int a = 0; a < c.nsubs; ++a)
        for (int b = a + 1; b < c.nsubs; ++b)
            if (p.subs[a].name && p.subs[b].name && !std::strcmp(p.subs[a].name, p.subs[b].name)) {
                processError(s, 181);
                MTCHCB_Printf(s->h, " %s\n", p.subs[b].name);
                return 1;
            }
    if (c.nsubs == 1)
        p.subs[0].last = static_cast<int16_t>(c.f);
    return 0;
}

} // namespace

namespace qm {

// Looks at the first four characters after the caller has skipped blanks. Both passes use this
// test, so they agree on which lines are actions and which are patterns.
bool isActionLine(const char* t) {
    static const char* const prefixes[] = {"MOVE", "COPY", "CONC", "PREF", "CONV", "SOUN",
                                           "RSOU", "ASSI", "EXIT", "RETY", "CALL", "RETU"};
    for (const char* pfx : prefixes)
        if (!std::strncmp(t, pfx, 4))
            return true;
    return false;
}

// Returns the table index, or -1 after a message. A path that is already open gets its use count
// raised and no second handle, so its users share one read position. The path must match character
// for character.
int userFileOpen(_asStanHandle* s, const char* path, int openMessage) {
    for (int i = 0; i < AS_MAX_USER_FILES; ++i)
        if (s->userFiles[i].file && !std::strcmp(s->userFiles[i].name, path)) {
            s->userFiles[i].uses++;
            return i;
        }
    if (std::strlen(path) > 50) {
        processError(s, 98);
        MTCHCB_Printf(s->h, " %s\n", path);
        return -1;
    }
    // One slot of the table is left unused, so the last file accepted is number AS_MAX_USER_FILES
    // - 1.
    if (s->nUserFiles >= AS_MAX_USER_FILES - 1) {
        processError(s, 100);
        return -1;
    }
    void* f = MTCHCB_Fopen(s->h, path, "r");
    if (!f) {
        processError(s, static_cast<short>(openMessage));
        MTCHCB_Printf(s->h, " %s\n", path);
        return -1;
    }
    for (int i = 0; i < AS_MAX_USER_FILES; ++i)
        if (!s->userFiles[i].file) {
            s->userFiles[i].file = f;
            copyText(s->userFiles[i].name, sizeof s->userFiles[i].name, path);
            s->userFiles[i].uses = 1;
            s->nUserFiles++;
            return i;
        }
    MTCHCB_Fclose(s->h, f);
    return -1;
}

// Gives back one use of the handle and closes the file with the last one. A handle that is not in
// the table is ignored.
void UserFileClose(_asStanHandle* s, void* file) {
    if (!file)
        return;
    for (int i = 0; i < AS_MAX_USER_FILES; ++i)
        if (s->userFiles[i].file == file) {
            if (--s->userFiles[i].uses <= 0) {
                MTCHCB_Fclose(s->h, file);
                s->userFiles[i].file = nullptr;
                s->userFiles[i].name[0] = 0;
                s->nUserFiles--;
            }
            return;
        }
}

// Releases everything the process owns from its pattern file. patternCount, nsubs and ncalls must
// still describe the arrays, since they bound the loops here.
void freeProcessProgram(_asStanHandle* s, AsProcess& p) {
    _mtchHandle* h = s->h;
    if (p.patterns) {
        // The loop includes patternCount itself because the array was created with one extra
        // record at the end. The same holds for the action lists below.
        for (int i = 0; i <= p.patternCount; ++i) {
            AsPattern* pat = p.patterns[i];
            if (!pat)
                continue;
            MTCHCB_Free(h, pat->patternLine);
            for (int k = 0; k < AS_MAX_OPERANDS; ++k) {
                freeValue(s, pat->value[k]);
                MTCHCB_Free(h, pat->condition[k]);
            }
            MTCHCB_Free(h, pat);
        }
        MTCHCB_Free(h, p.patterns);
    }
    if (p.actions) {
        for (int i = 0; i <= p.patternCount; ++i)
            freeActionList(s, p.actions[i]);
        MTCHCB_Free(h, p.actions);
    }
    freeActionList(s, p.postActions);
    if (p.subs) {
        for (int i = 0; i < p.nsubs; ++i)
            MTCHCB_Free(h, p.subs[i].name);
        MTCHCB_Free(h, p.subs);
    }
    if (p.calls) {
        for (int i = 0; i < p.ncalls; ++i)
            MTCHCB_Free(h, p.calls[i].name);
        MTCHCB_Free(h, p.calls);
    }
    MTCHCB_Free(h, p.classFlags);
    MTCHCB_Free(h, p.instr);
    MTCHCB_Free(h, p.fail);
    // Clears the pointers so that released memory cannot be reached through the process. The
    // counts keep their values.
    p.patterns = nullptr;
    p.actions = nullptr;
    p.postActions = nullptr;
    p.subs = nullptr;
    p.calls = nullptr;
    p.classFlags = nullptr;
    p.instr = nullptr;
    p.fail = nullptr;
}

// Returns 0 when all processes were loaded, or 1 at the first one that fails; later processes are
// then not read. Tables already built stay in their processes for freeProcessProgram.
int16_t BuildPatternsActions(_asStanHandle* s) {
    initUsrVar(&s->uv);
    for (int i = 0; i < s->nproc; ++i) {
        AsProcess& p = s->proc[i];
        bool scrambled = false;
        void* f = patOpen(s, p.patPath, &scrambled);
        if (!f) {
            processError(s, 50);
            MTCHCB_Printf(s->h, " %s\n", p.patPath);
            return 1;
        }
        // A plain file gives a notice and is loaded all the same.
        if (!scrambled)
            MTCH_ErrMsg(s->h, "Loading non-encrypted pattern file.");
        PatCounts counts;
        int rc = patCount(s, f, scrambled, p.patPath, &counts);
        if (rc == 0) {
            // Allows up to 16382 patterns: 4 * 16383 is 65532, while one more gives 65536. This
            // also keeps the count within the int16_t it is stored in below.
            if (4 * (counts.patterns + 1) > 65535) {
                processError(s, 52);
                rc = 1;
            }
        }
        if (rc == 0) {
            p.patternCount = static_cast<int16_t>(counts.patterns);
            // One extra record closes the pattern chain, and one extra pair of flag words goes
            // with it.
            size_t n = static_cast<size_t>(counts.patterns) + 1;
            p.patterns = createArray<AsPattern*>(s->h, n);
            p.classFlags = createArray<uint32_t>(s->h, 2 * n);
            p.actions = createArray<AsAction*>(s->h, n);
            p.subs = createArray<AsSub>(s->h, static_cast<size_t>(counts.subs));
            p.calls = counts.calls ? createArray<AsCall>(s->h, static_cast<size_t>(counts.calls))
                                   : nullptr;
            short missing = !p.patterns                  ? 53
                            : !p.classFlags              ? 54
                            : !p.actions                 ? 56
                            : !p.subs                    ? 169
                            : (counts.calls && !p.calls) ? 170
                                                         : 0;
            // Stops at the first record that cannot be created. Those made before it are already
            // in p.patterns and are released with the process.
            for (size_t k = 0; !missing && k < n; ++k) {
                p.patterns[k] = create<AsPattern>(s->h);
                if (!p.patterns[k]) {
                    MTCHCB_Printf(s->h, "MTCHCB_Malloc failure in InitializePatStruc\n");
                    missing = 61;
                } else {
                    // -1 means that no process is tied to the operand; 0 would name the first
                    // process.
                    for (int o = 0; o < AS_MAX_OPERANDS; ++o)
                        p.patterns[k]->fieldProcess[o] = -1;
                    if (k > 0)
                        p.patterns[k - 1]->next = p.patterns[k];
                }
            }
            if (missing) {
                processError(s, missing);
                MTCHCB_Printf(s->h, " %s\n", p.patPath);
                rc = 1;
            }
        }
        if (rc == 0) {
            // patCount has read the file to its end, so the compiling pass has to start over and
            // pass the marker line again.
            MTCHCB_Rewind(s->h, f);
            if (scrambled) {
                char marker[AS_PAT_LINE + 2];
                readLine(s->h, f, marker, sizeof marker);
            }
            PatCompile c{};
            c.s = s;
            c.p = &p;
            c.process = i;
            c.path = p.patPath;
            rc = patCompileFile(c, f, scrambled, counts.leading);
            // Stored before the result is checked, so that after a failed compile
            // freeProcessProgram still finds the names copied so far.
            p.nsubs = static_cast<int16_t>(c.nsubs);
            p.ncalls = static_cast<int16_t>(c.ncalls);
            if (rc != 0 || c.failed)
                s->patternError = 1;
        }
        // Instructions are built only from a program that compiled without errors.
        // CountInstructions must run first, as its result sizes both arrays.
        if (rc == 0 && !s->patternError) {
            p.ninstr = CountInstructions(s, p);
            p.instr = createArray<int16_t>(s->h, static_cast<size_t>(p.ninstr));
            p.fail = createArray<int32_t>(s->h, static_cast<size_t>(p.ninstr));
            if (!p.instr || !p.fail) {
                processError(s, p.instr ? 59 : 58);
                MTCHCB_Printf(s->h, " %s\n", p.patPath);
                rc = 1;
            } else {
                BuildInstructions(s, p);
            }
        }
        if (rc == 0 && !s->patternError && counts.post) {
            p.postActions = create<AsAction>(s->h);
            if (!p.postActions) {
                processError(s, 60);
                rc = 1;
            } else {
                InitializeAction(p.postActions);
                p.hasPost = true;
                rc = BuildPostActionStruc(s, f, p.postActions, i, scrambled);
            }
        }
        // Failures after the open set rc instead of returning, so the file is closed on each of
        // these paths.
        MTCHCB_Fclose(s->h, f);
        if (rc != 0 || s->patternError)
            return 1;
    }
    return 0;
}

} // namespace qm

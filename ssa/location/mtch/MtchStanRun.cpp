// The standardizer's run time: the record driver, the pattern interpreter
// with its operand tests, backtracking and subroutines, and the positional
// operators.
#include <cstdio>
#include <cstring>

#include "MtchMatchKey.h"
#include "MtchStanRun.h"
#include "MtchTable.h"

namespace {

using namespace qm;

// Upper bound on instructions interpreted in one run. Failure jumps may go backwards, so without
// it a program whose jumps form a cycle would never end.
const long RUN_STEP_LIMIT = 2000000;

// Class '0' tokens stay in the list but are invisible to matching. Passing -1 gives the first
// visible token, and r.n is the result when none is left. With classes A 0 0 B, runNext from 0
// gives 3.
int runNext(const AsRun& r, int i) {
    int j = i + 1;
    while (j < r.n && r.tok[j].TokenClass == '0')
        ++j;
    return j < r.n ? j : r.n;
}

// Mirror of runNext: passing r.n gives the last visible token, and -1 means there is none before
// i.
int runPrev(const AsRun& r, int i) {
    int j = i - 1;
    while (j >= 0 && r.tok[j].TokenClass == '0')
        --j;
    return j;
}

bool runValid(const AsRun& r, int i) {
    return i >= 0 && i < r.n && r.tok[i].TokenClass != '0';
}

// The class value 1 accepts any visible token. An index outside the list or on a '0' token never
// matches, so callers may pass the cursor without checking it first.
bool runClassIs(const AsRun& r, int i, char cls) {
    if (!runValid(r, i))
        return false;
    if (cls == 1)
        return true;
    return r.tok[i].TokenClass == cls;
}

// With first at 0 and last at -1 the selected range is empty, which is how an operand that took no
// token is represented.
void runClearSlot(AsSlot& s) {
    std::memset(&s, 0, sizeof s);
    s.last = -1;
    s.base = -1;
}

// Puts the cursor on the first visible token and curOp at -1, so that the first IC_NEXT_OPERAND
// selects operand 0.
void runResetMatch(AsRun& r) {
    r.cur = runNext(r, -1);
    r.curOp = -1;
    r.lastMatched = -1;
    r.curLine = 1;
    r.lineRestricted = false;
    r.restrictLine = 0;
    for (AsSlot& s : r.slots)
        runClearSlot(s);
    r.nocc = 0;
    r.occIndex = 0;
    r.pending = r.extension = r.lineEnd = false;
}

// Positions are stored one-based so that 0 can mean an empty entry; readers subtract 1. Each
// append selects the whole slot again: after three appends first is 0, and last and base are 2. A
// full slot is left unchanged and gives false.
bool runAppend(AsSlot& s, int index) {
    if (s.len >= AS_MAX_SUB_FIELDS)
        return false;
    s.tokens[s.len++] = static_cast<int16_t>(index + 1);
    s.first = 0;
    s.last = static_cast<int16_t>(s.len - 1);
    s.base = s.last;
    return true;
}

// Replaces whatever the current operand held with this one token. lastMatched later tells
// IC_ACTIONS how far to build operand texts, so it has to be set on every successful take.
void runTake(AsRun& r, int index) {
    AsSlot& s = r.slots[r.curOp];
    runClearSlot(s);
    runAppend(s, index);
    r.lastMatched = r.curOp;
    r.curLine = r.tok[index].TokenLine;
}

int runTooManyWords(AsRun& r) {
    MTCHCB_Printf(r.s->h, "too many alpha tokens in one line - probable error\n");
    return AS_TOO_MANY_WORDS;
}

// A run of unknown words from the cursor; 0 or 18.
int runTakeRun(AsRun& r, bool restricted) {
    AsSlot& s = r.slots[r.curOp];
    runClearSlot(s);
    int k = r.cur;
    runAppend(s, k);
    int line = r.tok[k].TokenLine;
    for (;;) {
        int next = runNext(r, k);
        if (next >= r.n || r.tok[next].TokenClass != '?')
            break;
        // Both the caller's flag and an active line restriction are needed to stop the run here;
        // otherwise it continues across line ends.
        if (restricted && r.lineRestricted && r.tok[next].TokenLine != line)
            break;
        if (s.len >= AS_MAX_SUB_FIELDS)
            return runTooManyWords(r);
        runAppend(s, next);
        k = next;
    }
    // The cursor stays on the last token taken, not behind it, because IC_ADVANCE moves it on
    // before the next test.
    r.cur = k;
    r.lastMatched = r.curOp;
    r.curLine = r.tok[k].TokenLine;
    return 0;
}

// Occurrences of the first operand's class from the cursor, in order.
// Gives 0 or 18.
int runOccurrences(AsRun& r, bool floatRight) {
    const AsPattern* p = r.pat;
    char c = p->cls[0];
    bool neg = p->negation[0] != 0, single = p->single[0] != 0;
    r.nocc = 0;
    int prevLine = -1;
    // A valid cursor token is itself a candidate. If the cursor is at -1 or on a '0' token, the
    // scan begins at the next visible one.
    for (int i = runValid(r, r.cur) ? r.cur : runNext(r, r.cur); i < r.n; i = runNext(r, i)) {
        const tkToken& t = r.tok[i];
        if (r.lineRestricted && t.TokenLine != r.restrictLine)
            break;
        bool counts;
        if (floatRight && c == 'n') {
            counts = r.nocc == 0 || t.TokenLine != prevLine;
            prevLine = t.TokenLine;
        } else if (c == 0 || c == 1) {
            counts = true;
        } else if (c == '?' && !single && !neg) {
            // A run of adjacent unknown words is one occurrence, recorded by its first token.
            // Classes ? ? A ? give occurrences 0 and 3. A nonzero subStart accepts only runs of
            // exactly that length.
            if (t.TokenClass != '?')
                continue;
            int len = 1, k = i;
            for (int j = runNext(r, i); j < r.n && r.tok[j].TokenClass == '?'; j = runNext(r, j)) {
                if (r.lineRestricted && r.tok[j].TokenLine != r.restrictLine)
                    break;
                if (++len > AS_MAX_SUB_FIELDS)
                    return runTooManyWords(r);
                k = j;
            }
            bool fits = p->subStart[0] == 0 || p->subStart[0] == len;
            if (fits && r.nocc < AS_MAX_TOKENS)
                r.occ[r.nocc++] = i;
            if (fits && floatRight)
                break;
            // Resumes from the last token of the run, so that its remaining words are not counted
            // as occurrences of their own.
            i = k;
            continue;
        } else {
            counts = neg ? t.TokenClass != c : t.TokenClass == c;
        }
        if (counts && r.nocc < AS_MAX_TOKENS)
            r.occ[r.nocc++] = i;
    }
    return 0;
}

// The cursor goes one position before the chosen token, so that the next IC_ADVANCE lands exactly
// on it.
void runPlaceBefore(AsRun& r, int index) {
    r.cur = index - 1;
    r.curLine = r.tok[index].TokenLine;
}

// %n and %-n; *failed when the occurrence does not exist.
int runFixed(AsRun& r, bool fromRight, bool* failed) {
    int rc = runOccurrences(r, false);
    if (rc)
        return rc;
    // The sign is dropped because fromRight already gives the direction. With occurrences 0, 3, 5
    // and an argument of 1, the left count picks 0 and the right count picks 5; an argument of 4
    // fails the pattern.
    int want = r.pat->fixedArg < 0 ? -r.pat->fixedArg : r.pat->fixedArg;
    if (want < 1 || want > r.nocc) {
        *failed = true;
        return 0;
    }
    int chosen = fromRight ? r.occ[r.nocc - want] : r.occ[want - 1];
    runPlaceBefore(r, chosen);
    return 0;
}

// The first token of the selected line for "%n n" / "%-n n"; -1 when none.
int runEolLine(AsRun& r, bool fromEnd) {
    int arg = r.pat->eolArg;
    int first = runNext(r, -1);
    if (first >= r.n)
        return -1;
    if (!fromEnd) {
        int count = r.tok[first].TokenLine - 1;
        if (count == arg)
            return first;
        for (int i = first, j = runNext(r, first); j < r.n; i = j, j = runNext(r, j)) {
            count += r.tok[j].TokenLine - r.tok[i].TokenLine;
            if (count == arg)
                return j;
            if (count > arg)
                return -1;
        }
        return -1;
    }
    // Entry k holds the first token of line k + 1, or -1 for a line without visible tokens. The
    // inner while loop fills in the lines skipped between two tokens.
    int table[AS_MAX_TOKENS + 1];
    int lines = 0;
    int last = first;
    for (int i = first; i < r.n; i = runNext(r, i)) {
        int idx = r.tok[i].TokenLine - 1;
        if (idx < 0 || idx >= AS_MAX_TOKENS)
            continue;
        while (lines <= idx)
            table[lines++] = -1;
        if (table[idx] < 0)
            table[idx] = i;
        last = i;
    }
    // Empty lines after the last token's text.
    const char* in = r.input ? r.input : "";
    const char* lt = r.tok[last].TokenValue;
    size_t tl = std::strlen(lt), il = std::strlen(in);
    // Searches backwards for the last place where the final token's text occurs. The decrement
    // inside the condition lets the unsigned index reach 0 without wrapping, and a token longer
    // than the input skips the loop.
    for (size_t at = il >= tl ? il - tl + 1 : 0; at-- > 0;) {
        if (STR_NCmpI(in + at, lt, static_cast<int>(tl)) == 0) {
            for (const char* q = in + at + tl; *q; ++q)
                if ((*q == '\n' || *q == '\r') && lines < AS_MAX_TOKENS)
                    table[lines++] = -1;
            break;
        }
    }
    // The argument counts back from the end. With three lines, -1 gives index 2, the last line,
    // and -3 gives index 0. An empty line or an index outside the table selects nothing.
    int sel = lines - 1 + arg + 1;
    if (sel < 0 || sel >= lines || table[sel] < 0)
        return -1;
    return table[sel];
}

int runLineBreaks(AsRun& r) {
    // A negative value means not counted yet. processInput sets it to -1 for each run, so the
    // input is scanned at most once per run.
    if (r.lineBreaks < 0) {
        r.lineBreaks = 0;
        for (const char* q = r.input ? r.input : ""; *q; ++q)
            if (*q == '\n' || *q == '\r')
                r.lineBreaks++;
    }
    return r.lineBreaks;
}

// The terminating zero counts as a separator, so a word at the very end of the input still has a
// right boundary.
bool runIsSep(const AsRun& r, char c) {
    return c == 0 || c == '\t' || c == '\n' || c == '\r' ||
           (c && std::strchr(r.proc->sepList, c) != nullptr);
}

// The end-of-line test of the current token.
bool runEolTest(AsRun& r) {
    // lineEnd is set by IC_UNIVERSAL_EOL when it has already found the end of the line, so the
    // search through the input text can be skipped.
    if (r.lineEnd)
        return true;
    if (!runValid(r, r.cur))
        return true;
    const tkToken& t = r.tok[r.cur];
    // The token is located by its text, so equal tokens further on must be counted first. In "MAIN
    // ST MAIN" with the cursor on the first MAIN, later is 1 and the backward search passes over
    // the last MAIN. The loop runs to count, not n, because tokens cut from matching are still in
    // the input text.
    int later = 0;
    for (int j = r.cur + 1; j < r.count; ++j)
        if (r.tok[j].TokenLen == t.TokenLen && !std::strcmp(r.tok[j].TokenValue, t.TokenValue))
            ++later;
    const char* in = r.input ? r.input : "";
    size_t il = std::strlen(in), tl = std::strlen(t.TokenValue);
    if (tl == 0 || tl > il)
        return false;
    int seen = 0;
    for (size_t at = il - tl + 1; at-- > 0;) {
        if (STR_NCmpI(in + at, t.TokenValue, static_cast<int>(tl)) != 0)
            continue;
        // Accepts the text only as a whole word, with a separator or a text boundary on each side.
        // Otherwise a token inside a longer word would upset the count of equal tokens.
        if (!(at == 0 || runIsSep(r, in[at - 1])) || !runIsSep(r, in[at + tl]))
            continue;
        if (seen++ < later)
            continue;
        // Only blanks and tabs may stand between the token and the line break. Reaching the end of
        // the input without a break gives false.
        const char* q = in + at + tl;
        while (*q == ' ' || *q == '\t')
            ++q;
        return *q == '\n' || *q == '\r';
    }
    return false;
}

bool runLaterClass(const AsRun& r) {
    for (int k = r.curOp + 1; k < AS_MAX_OPERANDS; ++k)
        if (r.pat->cls[k])
            return true;
    return false;
}

// The slot and start/end value of a subfield test (a universal operand's
// range applies when the operand after it is tested).
AsSlot& runSubfieldSlot(AsRun& r, bool start, int16_t* value) {
    int o = r.curOp;
    int16_t v = start ? r.pat->subStart[o] : r.pat->subEnd[o];
    // The operand's own range wins. Only when it is zero and a '*' operand comes before it are
    // that operand's range and slot used, and the two must come from the same operand.
    if (v == 0 && o > 0 && r.pat->cls[o - 1] == '*') {
        *value = start ? r.pat->subStart[o - 1] : r.pat->subEnd[o - 1];
        return r.slots[o - 1];
    }
    *value = v;
    return r.slots[o];
}

// The texts have to be built first, because the abbreviation passed to testValues comes from them.
// A mismatch is reported through failed; a nonzero result from the test itself becomes
// AS_VALUE_TEST and ends the run.
int runValueTest(AsRun& r, bool* failed) {
    AsSlot& s = r.slots[r.curOp];
    buildOperandTexts(r, r.curOp);
    int rc = testValues(r, failed, r.curOp, s.abbrev);
    clearOperandTexts(s);
    return rc ? AS_VALUE_TEST : 0;
}

// Works like runValueTest, except that the error code of testConditions is handed on unchanged.
int runConditionTest(AsRun& r, const AsCondition* c, bool* failed) {
    AsSlot& s = r.slots[r.curOp];
    buildOperandTexts(r, r.curOp);
    int rc = testConditions(r, failed, r.curOp, c, s.abbrev);
    clearOperandTexts(s);
    return rc;
}

// Runs one process's program over the token list; 0 or an end code.
int runProgram(AsRun& r) {
    AsProcess& p = *r.proc;
    int pc = 0;
    r.curPattern = -1;
    r.activeCall = -1;
    r.keySet = false;
    resetQckCmpFlgs(r);
    for (long steps = 0;; ++steps) {
        // Checking pc here covers every jump, since all instructions, failure targets and
        // subroutine targets come back through the top of the loop.
        if (steps > RUN_STEP_LIMIT || pc < 0 || pc >= p.ninstr) {
            MTCH_ErrMsg(r.s->h, "Pattern program stopped at position %d", pc);
            return AS_NOT_IMPLEMENTED;
        }
        int16_t code = p.instr[pc];
        // The second array has two uses: for tests it is the position to jump to on failure, for
        // action instructions the one-based place of the action in the pattern's list.
        int32_t op = p.fail[pc];
        bool failed = false;
        switch (code) {
        case IC_START_FIRST:
        case IC_START: {
            r.curPattern = code == IC_START_FIRST ? 0 : r.curPattern + 1;
            if (r.curPattern >= p.patternCount) {
                pc = op;
                continue;
            }
            r.pat = p.patterns[r.curPattern];
            // Two words per pattern hold the classes that must occur at least once and at least
            // twice. They are compared with the flags from resetQckCmpFlgs, so a pattern with
            // 0x20000000 in its second word is skipped without scanning unless the record has two
            // '?' tokens.
            const uint32_t* f = p.classFlags + 2 * r.curPattern;
            if ((r.once & f[0]) != f[0] || (r.twice & f[1]) != f[1]) {
                pc = op;
                continue;
            }
            runResetMatch(r);
            r.retryPass = 0;
            ++pc;
            continue;
        }
        // Sets the cursor before the first token, so that the following advance brings it to the
        // first visible one.
        case IC_ANCHOR:
            r.cur = -1;
            ++pc;
            continue;
        case IC_FLOAT_FIRST:
            r.retryPass = 0;
            ++pc;
            continue;
        // Each pass starts one visible token further on: pass 0 leaves the cursor at -1, pass 1 on
        // the first visible token, pass 2 on the second. Slots and flags are cleared so that
        // nothing from the failed attempt remains, while a line restriction stays in force.
        case IC_RETRY_FLOAT: {
            int start = -1;
            for (int k = 0; k < r.retryPass; ++k)
                start = runNext(r, start);
            if (start >= r.n) {
                pc = op;
                continue;
            }
            r.retryPass++;
            r.curOp = -1;
            r.lastMatched = -1;
            r.curLine = 1;
            for (AsSlot& s : r.slots)
                runClearSlot(s);
            r.pending = r.extension = r.lineEnd = false;
            r.cur = start;
            ++pc;
            continue;
        }
        case IC_FLOAT_RIGHT: {
            int rc = runOccurrences(r, true);
            if (rc)
                return rc;
            if (r.nocc == 0) {
                pc = op;
                continue;
            }
            // Starts one past the end because IC_RETRY_RIGHT decrements before use. Three
            // occurrences are tried as 2, 1, 0, from right to left, and the next retry fails the
            // pattern.
            r.occIndex = r.nocc;
            ++pc;
            continue;
        }
        case IC_RETRY_RIGHT: {
            r.curOp = -1;
            r.lastMatched = -1;
            for (AsSlot& s : r.slots)
                runClearSlot(s);
            r.pending = r.extension = r.lineEnd = false;
            if (--r.occIndex < 0) {
                pc = op;
                continue;
            }
            runPlaceBefore(r, r.occ[r.occIndex]);
            ++pc;
            continue;
        }
        case IC_FIXED_GT0:
        case IC_FIXED_LT0: {
            int rc = runFixed(r, code == IC_FIXED_LT0, &failed);
            if (rc)
                return rc;
            pc = failed ? op : pc + 1;
            continue;
        }
        case IC_EOL_GT0:
        case IC_EOL_LT0: {
            int first = runEolLine(r, code == IC_EOL_LT0);
            if (first < 0) {
                pc = op;
                continue;
            }
            r.lineRestricted = true;
            r.restrictLine = r.tok[first].TokenLine;
            r.curLine = r.restrictLine;
            // When an occurrence count follows, the cursor must be on the line's first token,
            // because runOccurrences begins there. Without one it goes one position before, for
            // the next advance to land on it.
            r.cur = r.pat->fixedArg ? first : first - 1;
            ++pc;
            continue;
        }
        case IC_NEXT_OPERAND:
            r.curOp++;
            if (r.curOp >= AS_MAX_OPERANDS)
                return AS_NOT_IMPLEMENTED;
            ++pc;
            continue;
        case IC_ADVANCE: {
            if (r.extension && r.curOp > 0 && r.pat->cls[r.curOp - 1] == '*') {
                // Back into the universal operand: it takes what the
                // following operand had taken, and the scan goes on.
                AsSlot& u = r.slots[r.curOp - 1];
                AsSlot& f = r.slots[r.curOp];
                for (int i = 0; i < f.len; ++i)
                    if (!runAppend(u, f.tokens[i] - 1))
                        return runTooManyWords(r);
                // The following operand's slot is emptied after its tokens have moved, or they
                // would belong to two operands. Example: with operands * and S on classes A S B S,
                // the first attempt gives * the A. The extension makes it A S, and the scan then
                // adds B and stops at the second S.
                runClearSlot(f);
                r.curOp--;
                r.extension = false;
            }
            r.cur = runNext(r, r.cur);
            pc = r.cur >= r.n ? op : pc + 1;
            continue;
        }
        case IC_CLASS:
            if (runClassIs(r, r.cur, r.pat->cls[r.curOp])) {
                runTake(r, r.cur);
                ++pc;
            } else {
                pc = op;
            }
            continue;
        // The token under the cursor is tested before any move, so floating includes the current
        // position. The cursor ends on the token found.
        case IC_FLOAT_CLASS: {
            char cls = r.pat->cls[r.curOp];
            int i = r.cur;
            while (i < r.n && !runClassIs(r, i, cls))
                i = runNext(r, i);
            if (i >= r.n) {
                pc = op;
                continue;
            }
            r.cur = i;
            runTake(r, i);
            ++pc;
            continue;
        }
        case IC_NOT_CLASS:
        case IC_FLOAT_NOT_CLASS: {
            char cls = r.pat->cls[r.curOp];
            if (code == IC_FLOAT_NOT_CLASS) {
                while (r.cur < r.n && runClassIs(r, r.cur, cls))
                    r.cur = runNext(r, r.cur);
            }
            if (!runValid(r, r.cur) || runClassIs(r, r.cur, cls)) {
                pc = op;
                continue;
            }
            // An unknown word brings its whole run with it, and here the run may cross lines. A
            // token of any other class is taken alone.
            if (r.tok[r.cur].TokenClass == '?') {
                int rc = runTakeRun(r, false);
                if (rc)
                    return rc;
            } else {
                runTake(r, r.cur);
            }
            ++pc;
            continue;
        }
        case IC_UNKNOWN:
        case IC_FLOAT_UNKNOWN: {
            if (code == IC_FLOAT_UNKNOWN)
                while (r.cur < r.n && !runClassIs(r, r.cur, '?'))
                    r.cur = runNext(r, r.cur);
            if (!runClassIs(r, r.cur, '?')) {
                pc = op;
                continue;
            }
            // Only the non-floating form stops the run at the end of a selected line.
            int rc = runTakeRun(r, code == IC_UNKNOWN);
            if (rc)
                return rc;
            ++pc;
            continue;
        }
        case IC_ANY:
            if (!runValid(r, r.cur)) {
                pc = op;
                continue;
            }
            runTake(r, r.cur);
            ++pc;
            continue;
        case IC_PENDING:
            r.pending = true;
            ++pc;
            continue;
        // Collects tokens until one satisfies the operand after it, so cls[u + 1] must describe a
        // real operand. If the cursor is already on such a token, the '*' operand stays empty and
        // still succeeds. The slot is not cleared here, because an extension may just have put
        // tokens into it.
        case IC_UNIVERSAL: {
            int u = r.curOp;
            char y = r.pat->cls[u + 1];
            bool yNeg = r.pat->negation[u + 1] != 0;
            AsSlot& s = r.slots[u];
            bool found = false;
            while (r.cur < r.n) {
                bool isY = yNeg ? !runClassIs(r, r.cur, y) : runClassIs(r, r.cur, y);
                if (isY) {
                    found = true;
                    break;
                }
                if (!runAppend(s, r.cur))
                    return runTooManyWords(r);
                r.cur = runNext(r, r.cur);
            }
            if (!found) {
                pc = op;
                continue;
            }
            r.lastMatched = u;
            // Control passes to the following operand with the cursor still on the token that
            // satisfied it, so the next test reads that same token. extension tells IC_ADVANCE
            // that this operand can still grow.
            r.curOp = u + 1;
            r.extension = true;
            ++pc;
            continue;
        }
        case IC_UNIVERSAL_EOL: {
            int u = r.curOp;
            AsSlot& s = r.slots[u];
            int lastIdx = runPrev(r, r.n);
            if (r.cur >= r.n || (u == 0 && r.cur == lastIdx)) {
            } else if (r.tok[r.cur].TokenLine == r.curLine) {
                int k = r.cur;
                runAppend(s, k);
                for (int j = k + 1; j < r.n; ++j) {
                    // A '0' token is never taken, but one on another line shows that the current
                    // line has ended. That is remembered for runEolTest.
                    if (r.tok[j].TokenClass == '0') {
                        if (r.tok[j].TokenLine != r.curLine)
                            r.lineEnd = true;
                        continue;
                    }
                    if (r.tok[j].TokenLine != r.curLine)
                        break;
                    if (!runAppend(s, j))
                        return runTooManyWords(r);
                    k = j;
                }
                r.cur = k;
            } else {
                // The cursor's token is already on another line, so the operand takes nothing. The
                // cursor steps back to the previous visible token for the end-of-line test.
                r.lineEnd = true;
                r.cur = runPrev(r, r.cur);
            }
            r.lastMatched = u;
            ++pc;
            continue;
        }
        case IC_UNIVERSAL_LAST: {
            AsSlot& s = r.slots[r.curOp];
            runClearSlot(s);
            int last = r.cur;
            for (int i = r.cur; i < r.n; i = runNext(r, i)) {
                if (!runValid(r, i))
                    continue;
                if (!runAppend(s, i))
                    return runTooManyWords(r);
                last = i;
            }
            if (r.cur < r.n)
                r.cur = last;
            r.lastMatched = r.curOp;
            ++pc;
            continue;
        }
        case IC_END_OF_FIELD:
            pc = op;
            continue;
        case IC_END_OF_LINE: {
            int step = 0;
            bool afterUniversal = r.curOp > 0 && r.pat->cls[r.curOp - 1] == '*';
            // After an ordinary operand the cursor has moved past the matched token, so it steps
            // back for the test and is restored afterwards. After a '*' operand it already stands
            // where the test needs it.
            if (!afterUniversal && r.cur > runNext(r, -1)) {
                r.cur = runPrev(r, r.cur);
                step = 1;
            }
            bool holds = runEolTest(r);
            r.curLine++;
            if (holds && runLineBreaks(r) < r.curLine && runLaterClass(r))
                holds = false;
            if (step)
                r.cur = runNext(r, r.cur);
            pc = holds ? pc + 1 : op;
            continue;
        }
        // Tests a field of a process's match key instead of a token, so the cursor does not move.
        // Without a value list, a successful fetch is enough to pass.
        case IC_KEY_FIELD: {
            int o = r.curOp;
            AsSlot& s = r.slots[o];
            int fp = r.pat->fieldProcess[o];
            if (fp < 0 || fp >= r.s->nproc)
                return AS_MK_GET;
            if (mkGetTrimmed(r.s, r.s->proc[fp].matchKey, r.pat->field[o], s.text, sizeof s.text) !=
                0)
                return AS_MK_GET;
            if (r.pat->value[o]) {
                if (testValues(r, &failed, o, "") != 0)
                    return AS_VALUE_TEST;
            }
            pc = failed ? op : pc + 1;
            continue;
        }
        case IC_STANDALONE: {
            int rc = testConditions(r, &failed, r.curOp, r.pat->condition[r.curOp], "");
            if (rc)
                return rc;
            pc = failed ? op : pc + 1;
            continue;
        }
        case IC_SUB_START_GT0:
        case IC_SUB_START_LT0:
        case IC_SUB_END_GT0:
        case IC_SUB_END_LT0: {
            bool start = code == IC_SUB_START_GT0 || code == IC_SUB_START_LT0;
            int16_t v;
            AsSlot& s = runSubfieldSlot(r, start, &v);
            // Positive values count from the left, negative ones from the right. With four tokens,
            // 2 gives index 1 and -1 gives index 3. The right count uses base, not last, because
            // an earlier end test may already have narrowed last.
            int idx = v > 0 ? v - 1 : s.base + v + 1;
            bool ok = v != 0 && idx >= 0 && idx < s.len && s.tokens[idx] != 0;
            if (ok) {
                if (start)
                    s.first = static_cast<int16_t>(idx);
                else
                    s.last = static_cast<int16_t>(idx);
                // A start behind the end fails the pattern: start 3 with end 2 gives first 2 and
                // last 1.
                ok = s.first <= s.last;
            }
            pc = ok ? pc + 1 : op;
            continue;
        }
        case IC_VALUES: {
            int rc = runValueTest(r, &failed);
            if (rc)
                return rc;
            pc = failed ? op : pc + 1;
            continue;
        }
        case IC_CONDITION: {
            int rc = runConditionTest(r, r.pat->condition[r.curOp], &failed);
            if (rc)
                return rc;
            pc = failed ? op : pc + 1;
            continue;
        }
        // Value and condition tests clear the texts they built, so the texts of all operands up to
        // lastMatched are built again here, before the actions run.
        case IC_ACTIONS: {
            for (int o = 0; o <= r.lastMatched && o < AS_MAX_OPERANDS; ++o)
                buildOperandTexts(r, o);
            if (r.s->debug && r.s->outFile)
                MTCHCB_Fprintf(r.s->h, r.s->outFile, "Pattern matched: %s\n",
                               r.pat->patternLine ? r.pat->patternLine : "");
            ++pc;
            continue;
        }
        case IC_CALL: {
            int found = -1;
            for (int k = 0; k < p.ncalls; ++k)
                if (p.calls[k].jumpFromPC == pc)
                    found = k;
            if (found < 0) {
                MTCH_ErrMsg(r.s->h, "subRoutine jumpFromPC not found");
                return AS_NOT_IMPLEMENTED;
            }
            r.activeCall = found;
            // One is subtracted because an IC_START at the target increments curPattern before
            // using it. activeCall holds a single call, not a stack.
            r.curPattern = p.calls[found].firstPattern - 1;
            pc = p.calls[found].target;
            continue;
        }
        // Outside a subroutine, or when the call is marked exitAfter, this ends the program
        // successfully. Otherwise the caller's pattern is restored and control goes on after the
        // call; the operand slots stay as the subroutine left them.
        case IC_RETURN: {
            if (r.activeCall < 0 || p.calls[r.activeCall].exitAfter)
                return 0;
            const AsCall& call = p.calls[r.activeCall];
            r.curPattern = call.caller;
            r.pat = p.patterns[r.curPattern];
            pc = call.jumpFromPC + 1;
            r.activeCall = -1;
            continue;
        }
        case IC_EXIT:
        case IC_END:
            return 0;
        default:
            if (code >= 210 && code <= 284) {
                // Action instructions carry their action's place in the list.
                AsAction* a = p.actions[r.curPattern];
                // The place is one-based: op 1 uses the head of the list, op 3 follows two links.
                // A list that is too short ends the run.
                for (int k = 1; a && k < op; ++k)
                    a = a->next;
                if (!a)
                    return AS_NOT_IMPLEMENTED;
                // next defaults to the following instruction and is passed by pointer, so that an
                // action can send control elsewhere.
                int next = pc + 1;
                int rc = runActionCode(r, code, a, &next);
                if (rc)
                    return rc;
                pc = next;
                continue;
            }
            if (code == IC_CONVERT || code == IC_CONVERT_P || code == IC_CONVERT_S) {
                AsAction* a = p.actions[r.curPattern];
                for (int k = 1; a && k < op; ++k)
                    a = a->next;
                if (!a)
                    return AS_NOT_IMPLEMENTED;
                int next = pc + 1;
                int rc = runActionCode(r, code, a, &next);
                if (rc)
                    return rc;
                pc = next;
                continue;
            }
            MTCH_ErrMsg(r.s->h, "Unknown pattern instruction %d at position %d", code, pc);
            return AS_NOT_IMPLEMENTED;
        }
    }
}

// Runs one process on one input field and copies its match key into keyRecord. With reuse set, the
// tokens an earlier process made from the same field are kept and only classified again. The run
// state is allocated here and must be freed on every way out.
int processInput(_asStanHandle* s, int pi, const char* input, bool reuse, char* keyRecord) {
    AsProcess& p = s->proc[pi];
    AsRun* r = create<AsRun>(s->h);
    if (!r)
        return AS_NO_MEMORY;
    r->s = s;
    r->proc = &p;
    r->procIndex = pi;
    r->input = input;
    r->fieldNo = p.inputField;
    r->lineBreaks = -1;
    TblContext* ctx = asTables(s);
    char text[64];
    int rc = 0;
    if (!reuse) {
        tkToken* first = nullptr;
        int trc = tkTokenize(s->tk, ctx, p.inputField, input, p.clsTable, "UNAMS", p.sepList,
                             p.stripList, 1, &first);
        if (trc != 0) {
            tkQueryCodeEnum(trc, text);
            MTCHCB_Printf(s->h, "%s\n", text);
            MTCHCB_Free(s->h, r);
            return AS_TOKENIZE;
        }
    }
    short count = 0;
    if (tkGetN(s->tk, p.inputField, &count) != 0) {
        MTCHCB_Free(s->h, r);
        return AS_TOKEN_COUNT;
    }
    r->tok = tkList(s->tk, p.inputField);
    // count is the full number of tokens, used for searching the input and building texts. n
    // limits matching, and is cut to AS_MAX_TOKENS for long records.
    r->count = count;
    r->n = count;
    if (count >= AS_MAX_TOKENS) {
        MTCHCB_Printf(s->h, "MAX_TOKENS exceeded for this record - truncating\n");
        r->n = AS_MAX_TOKENS;
    }
    if (count > 0) {
        if (reuse) {
            for (int i = 0; i < count; ++i) {
                tkToken& t = r->tok[i];
                char c = t.TokenClass;
                // Each process has its own classification table, so classes left by the previous
                // one do not hold here. A '0' token is not in this set and stays invisible.
                if (t.TokenValue[0] && ((c >= 'A' && c <= 'Z') || std::strchr("?^@<>", c))) {
                    int crc = tkClassify(ctx, &t, p.clsTable, "UNAMS", 1);
                    if (crc != 0) {
                        tkQueryCodeEnum(crc, text);
                        MTCHCB_Printf(s->h, "%s\n", text);
                        MTCHCB_Free(s->h, r);
                        return AS_CLASSIFY;
                    }
                }
            }
        }
        rc = runProgram(*r);
        // Post actions need a successful program that also left keySet raised; runProgram lowers
        // the flag at its start.
        if (rc == 0 && r->keySet && p.postActions)
            rc = doPostActions(*r);
    }
    // Also done when there were no tokens, so an empty field still produces a key record from the
    // cleared match key.
    if (rc == 0 && MTCH_mkCopy(s->mk, p.matchKey, keyRecord) != 0) {
        MTCH_mkQueryCodeEnum(MK_BAD_KEY, text);
        MTCHCB_Printf(s->h, "%s\n", text);
        rc = AS_MK_COPY;
    }
    MTCHCB_Free(s->h, r);
    return rc;
}

} // namespace

namespace qm {

// Summarises the visible classes of a record as two bit sets. The signs '#', '&' and '-' share one
// bit, so one '#' and one '-' together count as twice. A class without a bit changes nothing.
void resetQckCmpFlgs(AsRun& r) {
    r.once = r.twice = 0;
    for (int i = 0; i < r.n; ++i) {
        char c = r.tok[i].TokenClass;
        uint32_t bit = 0;
        if (c >= 'A' && c <= 'Z')
            bit = 1u << (c - 'A');
        else if (c == '^')
            bit = 0x4000000u;
        else if (c == '<')
            bit = 0x8000000u;
        else if (c == '>')
            bit = 0x10000000u;
        else if (c == '?')
            bit = 0x20000000u;
        else if (c == '@')
            bit = 0x40000000u;
        else if (c == '#' || c == '&' || c == '-')
            bit = 0x80000000u;
        // The twice test must come before the bit is entered in once; in the other order every
        // class would look repeated at its first token.
        if (r.once & bit)
            r.twice |= bit;
        r.once |= bit;
    }
}

// Only the derived texts and the selected list are emptied. Tokens and range stay, so
// buildOperandTexts can produce them again.
void clearOperandTexts(AsSlot& s) {
    s.text[0] = s.spaced[0] = s.abbrev[0] = 0;
    s.nselected = 0;
}

// Uses only the range first to last, so subfield tests decide what the texts contain. Tokens OAK
// and HILL give text "OAKHILL" and spaced "OAK HILL".
void buildOperandTexts(AsRun& r, int o) {
    AsSlot& s = r.slots[o];
    clearOperandTexts(s);
    if (s.len == 0)
        return;
    int selected = 0, only = -1;
    for (int i = s.first; i <= s.last && i < s.len; ++i) {
        int t = s.tokens[i] - 1;
        if (t < 0 || t >= r.count)
            continue;
        const char* v = r.tok[t].TokenValue;
        appendText(s.text, sizeof s.text, v);
        if (s.spaced[0])
            appendText(s.spaced, sizeof s.spaced, " ");
        appendText(s.spaced, sizeof s.spaced, v);
        if (s.nselected < AS_MAX_SUB_FIELDS)
            s.selected[s.nselected++] = static_cast<int16_t>(t + 1);
        ++selected;
        only = t;
    }
    // An abbreviation belongs to a single token, so it stays empty when the operand covers
    // several.
    if (selected == 1 && s.first == s.last)
        copyText(s.abbrev, sizeof s.abbrev, r.tok[only].TokenAbbrev);
}

// On failure the error text is printed, out becomes an empty string and the code is returned, so
// callers never read an old value from out.
int mkGetTrimmed(_asStanHandle* s, const char* key, const char* field, char* out, size_t size) {
    char value[MK_FIELD_MAX + 1];
    int rc = MTCH_mkGet(s->mk, key, field, value);
    if (rc != 0) {
        char text[64];
        MTCH_mkQueryCodeEnum(rc, text);
        MTCHCB_Printf(s->h, "%s\n", text);
        if (size)
            out[0] = 0;
        return rc;
    }
    STR_StripBlanks(value);
    copyText(out, size, value);
    return 0;
}

} // namespace qm

extern "C" {

// Adds the record length of the first process that fits each key, either by its exact name or by a
// dictPath that begins with the key. Two keys of 120 and 80 give 200; the terminating zero is not
// included.
int MTCH_asOutputLength(_asStanHandle* s) {
    if (!asValid(s))
        return 0;
    int total = 0;
    for (int k = 0; k < s->nkeys; ++k) {
        const char* key = s->keyNames[k] ? s->keyNames[k] : "";
        for (int i = 0; i < s->nproc; ++i)
            if (!std::strcmp(s->proc[i].name, key) ||
                !std::strncmp(s->proc[i].dictPath, key, std::strlen(key))) {
                total += s->proc[i].recLen;
                break;
            }
    }
    return total;
}

int MTCH_asProcStanEx(_asStanHandle* s, char* record, char* output, int outputSize, char* auxOutput,
                      int auxSize, short* firstCall, char* rawInput) {
    if (!asValid(s))
        return AS_BAD_HANDLE;
    // The caller may pass one buffer as both raw input and record.
    char* raw = createArray<char>(s->h, 4 * AS_RECORD_MAX + 1);
    if (!raw)
        return AS_NO_MEMORY;
    if (s->interactive && rawInput)
        copyText(raw, 4 * AS_RECORD_MAX + 1, rawInput);
    if (!s->interactive && !s->inFile)
        openInputFile(s);
    int rc = getInput(s, record, s->interactive ? raw : rawInput,
                      s->interactive ? 0 : AS_RECORD_MAX + 1);
    // Clearing firstCall after the first successful read keeps a normal end of input from being
    // reported as an empty file.
    if (firstCall && *firstCall) {
        if (rc != 0 && !record[0]) {
            MTCHCB_Printf(s->h, "input file is empty\n");
            MTCHCB_Free(s->h, raw);
            return AS_END_OF_INPUT;
        }
        *firstCall = 0;
    }
    if (!record[0]) {
        if (rc == 10)
            MTCHCB_Printf(s->h, "Number of records processed == TEST (minus any SKIPped)\n");
        MTCHCB_Free(s->h, raw);
        return AS_END_OF_INPUT;
    }
    int taken = 0;
    // All match keys are cleared before any process runs, because a pattern may read another
    // process's key through IC_KEY_FIELD and would otherwise see values of the previous record.
    // Negative entries in order are gaps, so taken counts the real ones.
    for (int k = 0; k < AS_MAX_PROCESSES && taken < s->nproc; ++k) {
        int pi = s->order[k];
        if (pi < 0)
            continue;
        ++taken;
        if (pi >= AS_MAX_PROCESSES || s->proc[pi].firstFormat == -1) {
            MTCHCB_Free(s->h, raw);
            return AS_NO_PROCESS;
        }
        AsProcess& p = s->proc[pi];
        if (MTCH_mkClear(s->mk, p.matchKey) != 0) {
            char text[64];
            MTCH_mkQueryCodeEnum(MK_BAD_KEY, text);
            MTCHCB_Printf(s->h, "%s\n", text);
            MTCHCB_Free(s->h, raw);
            return AS_MK_CLEAR;
        }
        std::memset(p.keyContents, 0, static_cast<size_t>(p.recLen) + 1);
    }
    int done[AS_MAX_PROCESSES];
    int ndone = 0;
    char* field = s->work[3];
    for (int k = 0; k < AS_MAX_PROCESSES && ndone < s->nproc; ++k) {
        int pi = s->order[k];
        if (pi < 0)
            continue;
        AsProcess& p = s->proc[pi];
        bool reuse = false;
        // Looks for an earlier process with the same input field. The current process is added to
        // done only afterwards, or it would find itself and skip tokenizing.
        for (int d = 0; d < ndone; ++d)
            reuse = reuse || s->proc[done[d]].inputField == p.inputField;
        done[ndone++] = pi;
        std::memset(s->uv.values, 0, sizeof s->uv.values);
        if (!reuse)
            buildProcessInString(record, field, s, pi);
        rc = processInput(s, pi, field, reuse, p.keyContents);
        // The first failing process ends the record. Output files of the processes before it have
        // already been written.
        if (rc != 0) {
            MTCHCB_Free(s->h, raw);
            return rc;
        }
        writeOutputFiles(s, record, p.keyContents, "");
    }
    if (output && outputSize > 0) {
        output[0] = 0;
        for (int k = 0; k < s->nkeys; ++k) {
            const char* key = s->keyNames[k] ? s->keyNames[k] : "";
            for (int i = 0; i < s->nproc; ++i)
                if (!std::strcmp(s->proc[i].name, key) ||
                    !std::strncmp(s->proc[i].dictPath, key, std::strlen(key))) {
                    size_t have = std::strlen(output);
                    size_t n = static_cast<size_t>(s->proc[i].recLen);
                    // Keeps room for the terminating zero. With outputSize 100, 60 bytes present
                    // and a record of 80, n becomes 39 and the zero goes into the last byte.
                    if (have + n >= static_cast<size_t>(outputSize))
                        n = static_cast<size_t>(outputSize) - have - 1;
                    std::memcpy(output + have, s->proc[i].keyContents, n);
                    output[have + n] = 0;
                    break;
                }
        }
    }
    if (s->auxPath[0] && auxOutput && auxSize > 0) {
        auxOutput[0] = 0;
        if (s->auxCount > 0) {
            // Three sources in order of preference: the raw record for this keyword, any other
            // literal value as it stands, or a field of a process's match key. Interactive calls
            // use the private copy, because reading the record may have overwritten the caller's
            // buffer.
            if (s->aux.value && !std::strcmp(s->aux.value, "ORIGINAL_RECORD")) {
                copyText(auxOutput, static_cast<size_t>(auxSize),
                         s->interactive ? raw : (rawInput ? rawInput : ""));
            } else if (s->aux.value) {
                copyText(auxOutput, static_cast<size_t>(auxSize), s->aux.value);
            } else if (s->aux.process >= 0) {
                char value[MK_FIELD_MAX + 1];
                if (mkGetTrimmed(s, s->proc[s->aux.process].matchKey, s->aux.field, value,
                                 sizeof value) != 0) {
                    MTCHCB_Free(s->h, raw);
                    return AS_MK_CLEAR;
                }
                copyText(auxOutput, static_cast<size_t>(auxSize), value);
            }
        }
    }
    MTCHCB_Free(s->h, raw);
    return 0;
}

int MTCH_asProcStan(_asStanHandle* s, char* record, char* output, char* auxOutput, short* firstCall,
                    char* rawInput) {
    if (!asValid(s))
        return AS_BAD_HANDLE;
    // No sizes are passed in, so the caller must provide MTCH_asOutputLength plus one byte for
    // output and 256 bytes for auxOutput.
    return MTCH_asProcStanEx(s, record, output, MTCH_asOutputLength(s) + 1, auxOutput, 256,
                             firstCall, rawInput);
}

} // extern "C"

// The index query language: terms joined by AND, OR, XOR and NOT, grouped
// by parentheses, addressed to other open indexes, and fuzzy terms expanded
// over the keys of their hash; the program is evaluated segment by segment
// on the bit-mask stack.
#include <climits>
#include <cstring>

#include "MtchDbInternal.h"

namespace {

using namespace qm;

const int QRY_MAX_DEPTH = 14;
// The program array grows by this many items at a time; growth moves it, so item pointers and
// references do not survive a call to add.
const int QRY_PROGRAM_STEP = 210;
const int QRY_MAX_CANDIDATES = 100;

struct QTok {
    int pos;
    char type; // 'K' or an operator character
    char mod;
    // Null until qIndexNames fills it in for a term; operator tokens leave it null.
    _dbIndexHandle* index;
    char text[DB_TERM_MAX + 1];
};

bool qIsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}
bool qIsOp(char c) {
    return c && std::strchr("()&/|#!$=", c) != nullptr;
}

// Squeezes a position into the short that MTCH_dbParse returns. Zero means success there, so an
// error at offset 0 is reported as 1, and a position beyond SHRT_MAX becomes SHRT_MAX.
short qPos(int pos) {
    return static_cast<short>(pos < 1 ? 1 : (pos > SHRT_MAX ? SHRT_MAX : pos));
}

// Tokenizes; 0, or the 0-based position of an error (given as at least 1).
int qTokenize(const char* q, QTok* toks, int* n) {
    *n = 0;
    int i = 0;
    auto push = [&](const QTok& t) -> bool {
        if (*n >= DB_MAX_TOKENS)
            return false;
        toks[(*n)++] = t;
        return true;
    };
    while (q[i]) {
        char c = q[i];
        if (qIsSpace(c)) {
            ++i;
            continue;
        }
        if (qIsOp(c)) {
            QTok t{};
            t.pos = i;
            // Folds the spellings of OR and NOT into one each, so the later stages test just '/'
            // and '#'.
            t.type = c == '|' ? '/' : (c == '!' ? '#' : c);
            if (!push(t))
                return qPos(i);
            ++i;
            continue;
        }
        QTok t{};
        t.pos = i;
        t.type = 'K';
        t.mod = ' ';
        int len = 0;
        bool backslash = false;
        // Stores one character of a term, and turns '+' into a modifier instead of text. The side
        // of the backslash decides: smith+\john gives 'P' (first part fuzzy), smith\john+ gives
        // 'S' (second part fuzzy), smith+\john+ gives '?' (whole key fuzzy). The backslash itself
        // stays in the text because qSplit needs it later. A term longer than DB_TERM_MAX is an
        // error, not cut short.
        auto take = [&](char ch) -> bool {
            if (ch == '\\') {
                backslash = true;
            } else if (ch == '+') {
                if (!backslash)
                    t.mod = 'P';
                else if (t.mod == ' ')
                    t.mod = 'S';
                else
                    t.mod = '?';
                return true;
            }
            if (len >= DB_TERM_MAX)
                return false;
            t.text[len++] = ch;
            return true;
        };
        if (c == '"') {
            ++i;
            // Within quotes, blanks, operators and '?' are plain text, but backslash and '+' keep
            // their meaning because they pass through take as well. A missing closing quote is
            // reported at the end of the query.
            while (q[i] && q[i] != '"') {
                if (!take(q[i]))
                    return qPos(i);
                ++i;
            }
            if (!q[i])
                return qPos(i);
            ++i;
        } else {
            while (q[i] && !qIsSpace(q[i]) && !qIsOp(q[i]) && q[i] != '?') {
                if (!take(q[i]))
                    return qPos(i);
                ++i;
            }
        }
        t.text[len] = 0;
        // A '?' directly after the term, or after exactly one blank, makes the whole term fuzzy
        // and overrides a 'P' or 'S' found inside it.
        if (q[i] == '?') {
            t.mod = '?';
            ++i;
        } else if (q[i] == ' ' && q[i + 1] == '?') {
            t.mod = '?';
            i += 2;
        }
        // A backslash with no fuzzy mark gets its own modifier. qAskSpell then decides between an
        // exact lookup (smith\john) and listing the keys that share the first part (smith\).
        if (backslash && t.mod == ' ')
            t.mod = '\\';
        // Two terms side by side mean AND, so "a b" becomes a & b. This holds between terms only:
        // after an index name the previous token is '=', so nothing is inserted, and a term next
        // to a parenthesis is left for qSyntax to reject.
        if (*n > 0 && toks[*n - 1].type == 'K') {
            QTok a{};
            a.pos = t.pos;
            a.type = '&';
            if (!push(a))
                return qPos(t.pos);
        }
        if (!push(t))
            return qPos(t.pos);
    }
    return 0;
}

// Checks each token against the one before it and returns the 1-based position of the first
// misfit, or 0. NOT is a prefix, so "a ! b" fails at the '!' while "a & ! b" passes. Balance of
// parentheses is not checked here: qIndexNames catches a surplus ')' and qGenerate a '(' left
// open.
int qSyntax(const QTok* t, int n) {
    for (int k = 0; k < n; ++k) {
        char c = t[k].type;
        char p = k > 0 ? t[k - 1].type : 0;
        bool prevTermOrClose = p == 'K' || p == ')';
        if (k == 0 && c != '#' && c != '(' && c != 'K')
            return t[k].pos + 1;
        if ((c == '#' || c == '(') && prevTermOrClose)
            return t[k].pos + 1;
        if ((c == '&' || c == '/' || c == '$' || c == ')') && !prevTermOrClose)
            return t[k].pos + 1;
        if (c == '=' && p != 'K')
            return t[k].pos + 1;
        if (c == 'K' && p == ')')
            return t[k].pos + 1;
    }
    if (n > 1 && t[n - 1].type != 'K' && t[n - 1].type != ')')
        return t[n - 1].pos + 1;
    return 0;
}

// Resolves "name=" index selections; drops the name and "=" tokens.
int qIndexNames(_dbIndexHandle* x, QTok* t, int* n) {
    // Holds the index in force at each nesting level; entry 0 is the index being queried.
    _dbIndexHandle* stack[QRY_MAX_DEPTH + 2];
    int depth = 0;
    stack[0] = x;
    _dbIndexHandle* forTerm = nullptr;
    _dbIndexHandle* forGroup = nullptr;
    int out = 0;
    for (int k = 0; k < *n; ++k) {
        // Works on a copy because the kept tokens are written back into the same array. The write
        // position never passes the read position, so no unread token is overwritten.
        QTok cur = t[k];
        if (cur.type == 'K' && k + 1 < *n && t[k + 1].type == '=') {
            _dbIndexHandle* idx = FindIndexPtr(x->master, cur.text);
            if (!idx)
                return t[k + 1].pos + 1;
            ++k;
            // A name before '(' applies to the whole group, otherwise to the next term alone. In
            // "x=(a & (b)) & c", a and b are looked up in x, since the inner group inherits from
            // the outer one, while c goes back to the queried index.
            if (k + 1 < *n && t[k + 1].type == '(')
                forGroup = idx;
            else
                forTerm = idx;
            continue;
        }
        if (cur.type == '(') {
            if (depth >= QRY_MAX_DEPTH)
                return cur.pos + 1;
            _dbIndexHandle* g = forGroup ? forGroup : stack[depth];
            stack[++depth] = g;
            forGroup = nullptr;
        } else if (cur.type == ')') {
            if (depth == 0)
                return cur.pos + 1;
            --depth;
        } else if (cur.type == 'K') {
            cur.index = forTerm ? forTerm : stack[depth];
            forTerm = nullptr;
        }
        t[out++] = cur;
    }
    *n = out;
    return 0;
}

// Grows the program while it is being built. It has no destructor, so the owner must either hand
// items to the handle, as MTCH_dbParse and MTCH_dbFind do on success, or free them itself.
struct QProgram {
    _dbIndexHandle* x;
    DbProgItem* items = nullptr;
    int32_t count = 0;
    int32_t cap = 0;
    bool failed = false;

    DbProgItem* add(char op) {
        if (count == cap) {
            int32_t n = cap + QRY_PROGRAM_STEP;
            DbProgItem* p = createArray<DbProgItem>(x->h, static_cast<size_t>(n));
            if (!p) {
                // The old array and count stay intact when memory runs out, so the caller can
                // still free them. The flag is sticky, which lets callers add several items and
                // check once afterwards.
                failed = true;
                return nullptr;
            }
            if (items)
                std::memcpy(p, items, sizeof(DbProgItem) * static_cast<size_t>(count));
            MTCHCB_Free(x->h, items);
            items = p;
            cap = n;
        }
        DbProgItem* it = &items[count++];
        // Zeroing leaves records null and nrecords 0, which qPrepareTerm and the freeing loops
        // depend on.
        std::memset(it, 0, sizeof *it);
        it->op = op;
        it->modifier = ' ';
        return it;
    }
    void addTerm(const char* text, _dbIndexHandle* index) {
        DbProgItem* it = add('K');
        if (it) {
            copyText(it->text, sizeof it->text, text);
            it->index = index;
        }
    }
};

// Collects the best matching keys while the leaf is walked. texts and scores run in parallel,
// sorted by falling score, with the first count entries in use.
struct QCandidates {
    char texts[QRY_MAX_CANDIDATES][DB_KEY_MAX + 1];
    float scores[QRY_MAX_CANDIDATES];
    int count = 0;
    float threshold;
    char mod;
    char termFirst[DB_KEY_MAX + 1];
    char termSecond[DB_KEY_MAX + 1];
    bool termHasSecond;
    const char* term;
    QProgram* prog;
    _dbIndexHandle* index;
};

// Cuts a key at its first backslash: smith\john gives "smith" and "john". hasSecond tells
// "smith\", whose second part is empty, from "smith", which has no second part; qAskSpell treats
// the two differently.
void qSplit(const char* text, char* first, char* second, bool* hasSecond) {
    const char* bs = std::strchr(text, '\\');
    if (bs) {
        copyBytes(first, DB_KEY_MAX + 1, text, static_cast<size_t>(bs - text));
        copyText(second, DB_KEY_MAX + 1, bs + 1);
        *hasSecond = true;
    } else {
        copyText(first, DB_KEY_MAX + 1, text);
        second[0] = 0;
        *hasSecond = false;
    }
}

// Scores one key of the leaf according to the modifier and keeps it if it is good enough. With 'P'
// or 'S' the part not marked fuzzy must match apart from case, otherwise the score stays 0; a
// missing part in the term matches any key.
bool qVisitCandidate(void* ctx, const char* key, const unsigned char*) {
    QCandidates* c = static_cast<QCandidates*>(ctx);
    char first[DB_KEY_MAX + 1], second[DB_KEY_MAX + 1];
    bool hasSecond;
    qSplit(key, first, second, &hasSecond);
    float score = 0;
    switch (c->mod) {
    case '?':
        score = dbUncert(key, c->term);
        break;
    case 'P':
        if (c->termHasSecond && STR_CmpI(second, c->termSecond) != 0)
            score = 0;
        else
            score = dbUncert(first, c->termFirst);
        break;
    case 'S':
        if (c->termFirst[0] && STR_CmpI(first, c->termFirst) != 0)
            score = 0;
        else
            score = dbUncert(second, c->termSecond);
        break;
    case '\\':
        // No scoring here: each key with the same first part goes straight into the program,
        // followed by an OR that merges it with what the term has produced so far.
        if (STR_CmpI(first, c->termFirst) == 0) {
            c->prog->addTerm(key, c->index);
            c->prog->add('/');
        }
        return true;
    default:
        return true;
    }
    if (score < c->threshold)
        return true;
    if (c->count == QRY_MAX_CANDIDATES && score <= c->scores[c->count - 1])
        return true;
    // Insertion into the sorted list. A key with an equal score goes behind the earlier ones, and
    // when the list is full the lowest entry falls off the end.
    int at = 0;
    while (at < c->count && c->scores[at] >= score)
        ++at;
    int last = c->count == QRY_MAX_CANDIDATES ? c->count - 1 : c->count;
    for (int i = last; i > at; --i) {
        std::memcpy(c->texts[i], c->texts[i - 1], sizeof c->texts[i]);
        c->scores[i] = c->scores[i - 1];
    }
    copyText(c->texts[at], sizeof c->texts[at], key);
    c->scores[at] = score;
    if (c->count < QRY_MAX_CANDIDATES)
        ++c->count;
    return true;
}

// Expands a fuzzy term: its item is the program's last.
bool qAskSpell(QProgram& prog, float threshold, MTCH_TermCallback cb) {
    // Kept as an index, not a pointer, because adding candidates may move the items array.
    int32_t termAt = prog.count - 1;
    QCandidates* c = create<QCandidates>(prog.x->h);
    if (!c)
        return false;
    const DbProgItem& term = prog.items[termAt];
    c->mod = term.modifier;
    c->prog = &prog;
    c->index = term.index;
    c->term = term.text;
    // A threshold below 1 selects the default of 700, on the scale of dbUncert where an exact
    // match is 900.
    c->threshold = threshold < 1.0f ? 700.0f : threshold;
    qSplit(term.text, c->termFirst, c->termSecond, &c->termHasSecond);
    if (c->mod == '\\' && c->termSecond[0]) {
        MTCHCB_Free(prog.x->h, c);
        return true; // looked up exactly
    }
    // The text and index are copied out of the item before the walk. The visitor may add items and
    // move the array, after which the reference named term must not be used.
    char termText[DB_KEY_MAX + 1];
    copyText(termText, sizeof termText, term.text);
    c->term = termText;
    _dbIndexHandle* idx = term.index;
    // Only the keys in the leaf chosen by the hash of the first part are examined, so a similar
    // key that hashes to another leaf is not found.
    dbVisitLeaf(idx, dbCalc(idx, c->termFirst), &qVisitCandidate, c);
    if (prog.failed || c->mod == '\\') {
        MTCHCB_Free(prog.x->h, c);
        return !prog.failed;
    }
    char* ptrs[QRY_MAX_CANDIDATES];
    for (int i = 0; i < QRY_MAX_CANDIDATES; ++i)
        ptrs[i] = i < c->count ? c->texts[i] : nullptr;
    // The callback also runs when nothing matched, with a count of 0. It receives the pointer
    // array itself and may set an entry to null to keep that key from being added below.
    if (cb)
        cb(c->count, ptrs, c->scores, termText);
    // A top score of 900 means the term's own item already finds the best key, so adding starts at
    // the second candidate. Otherwise the item becomes 'N', which yields an empty mask, and all
    // candidates are added: with two keys scoring 850 and 800 the program reads N, K, /, K, /. The
    // item must stay even with no candidates, because the surrounding operators expect one operand
    // from each term.
    int from = 1;
    if (c->count == 0) {
        prog.items[termAt].op = 'N';
        from = c->count;
    } else if (c->scores[0] <= 899.0f || (c->mod == 'P' && !c->termHasSecond)) {
        prog.items[termAt].op = 'N';
        from = 0;
    }
    for (int i = from; i < c->count; ++i) {
        if (!ptrs[i])
            continue;
        prog.addTerm(ptrs[i], idx);
        prog.add('/');
    }
    MTCHCB_Free(prog.x->h, c);
    return !prog.failed;
}

// Operator-precedence conversion; 0, a position, or -2 for memory.
int qGenerate(QProgram& prog, const QTok* t, int n, float threshold, MTCH_TermCallback cb) {
    // Each token pushes at most one entry, so DB_MAX_TOKENS slots are enough.
    const QTok* ops[DB_MAX_TOKENS];
    int top = 0;
    auto emit = [&](char op) { prog.add(op); };
    for (int k = 0; k < n; ++k) {
        const QTok& tok = t[k];
        switch (tok.type) {
        case 'K': {
            DbProgItem* it = prog.add('K');
            if (!it)
                return -2;
            copyText(it->text, sizeof it->text, tok.text);
            it->modifier = tok.mod;
            it->index = tok.index;
            // The term's item must be in place first, since qAskSpell works on the last item. What
            // it appends is already in operand-operator order and leaves a single result, so the
            // operator stack is not involved.
            if (tok.mod != ' ' && !qAskSpell(prog, threshold, cb))
                return -2;
            break;
        }
        case '(':
            ops[top++] = &tok;
            break;
        case ')':
            while (top > 0 && ops[top - 1]->type != '(')
                emit(ops[--top]->type);
            if (top == 0)
                return tok.pos + 1;
            --top;
            break;
        case '#':
            while (top > 0 && ops[top - 1]->type == '#')
                emit(ops[--top]->type);
            ops[top++] = &tok;
            break;
        case '&':
            // AND binds tighter than OR and XOR but looser than NOT. For "a | b & !c" the OR waits
            // on the stack, giving a b c # & /.
            while (top > 0 && (ops[top - 1]->type == '&' || ops[top - 1]->type == '#'))
                emit(ops[--top]->type);
            ops[top++] = &tok;
            break;
        default: // '/' and '$'
            // OR and XOR share the lowest rank and group from the left, so everything back to the
            // nearest '(' is emitted first.
            while (top > 0 && ops[top - 1]->type != '(')
                emit(ops[--top]->type);
            ops[top++] = &tok;
            break;
        }
        if (prog.failed)
            return -2;
    }
    while (top > 0) {
        const QTok* o = ops[--top];
        if (o->type == '(')
            return o->pos + 1;
        emit(o->type);
    }
    return prog.failed ? -2 : 0;
}

// Segment evaluation.
int32_t qSegOf(int32_t record) {
    return record / DB_BITS_PER_PAGE;
}

// Puts a term back to its start by looking the key up again, which is what allows a list to be
// restarted. The item begins as not found and exhausted, so an 'N' item, a closed index or a
// missing key contributes empty masks.
void qPrepareTerm(DbProgItem& it) {
    it.found = false;
    it.exhausted = true;
    it.nextSeg = INT_MAX;
    MTCHCB_Free(it.index ? it.index->h : nullptr, it.records);
    it.records = nullptr;
    it.nrecords = 0;
    if (it.op != 'K' || !dbValid(it.index))
        return;
    if (dbLookup(it.index, it.text, it.data) != DB_OK)
        return;
    it.found = true;
    it.exhausted = false;
    // The fifth byte of the entry gives its kind; the first four hold a number whose meaning
    // depends on that kind: a record for EK_DIRECT, the first page of a bitmap chain in the
    // default case.
    switch (it.data[4]) {
    case EK_DIRECT:
        it.nextSeg = qSegOf(getI32(it.data));
        break;
    case EK_RELATION: {
        if (dbCollectRelation(it.index, it.data, &it.records, &it.nrecords) != DB_OK) {
            it.exhausted = true;
            break;
        }
        // The first segment is the lowest one holding a positive record number. A list without any
        // leaves the term found but exhausted.
        int32_t m = INT_MAX;
        for (int32_t i = 0; i < it.nrecords; ++i)
            if (it.records[i] > 0 && qSegOf(it.records[i]) < m)
                m = qSegOf(it.records[i]);
        it.nextSeg = m;
        it.exhausted = m == INT_MAX;
        break;
    }
    default:
        it.nextSeg = 0;
        break;
    }
}

// Puts this term's mask for the segment on the stack of x, even when the term belongs to another
// index, and moves the term on to its next segment. A term with nothing in this segment still
// supplies an empty mask, or the operators would take the wrong operands. Nonzero means failure.
int qLoadSeg(_dbIndexHandle* x, DbProgItem& it, int32_t seg) {
    if (it.op != 'K' || !it.found || it.exhausted || it.nextSeg != seg)
        return bClr(x);
    switch (it.data[4]) {
    case EK_DIRECT: {
        int32_t r = getI32(it.data);
        if (bClr(x))
            return 1;
        bSet(x, r % DB_BITS_PER_PAGE);
        it.exhausted = true;
        return 0;
    }
    case EK_RELATION: {
        if (bClr(x))
            return 1;
        // The same pass sets the bits of this segment and finds the nearest later one. The list
        // need not be sorted, and a repeated record just sets its bit again.
        int32_t next = INT_MAX;
        for (int32_t i = 0; i < it.nrecords; ++i) {
            int32_t r = it.records[i];
            if (r <= 0)
                continue;
            if (qSegOf(r) == seg)
                bSet(x, r % DB_BITS_PER_PAGE);
            else if (qSegOf(r) > seg && qSegOf(r) < next)
                next = qSegOf(r);
        }
        it.nextSeg = next;
        it.exhausted = next == INT_MAX;
        return 0;
    }
    default: {
        unsigned char page[DBP_SIZE];
        int32_t pno = getI32(it.data);
        _dbIndexHandle* idx = it.index;
        // The page must be a bitmap and belong to this index before its bits are used; otherwise a
        // wrong page number would turn foreign data into records.
        if (pno < 1 || dbReadPage(idx->file, page, pno, "LoadSeg") != DB_OK ||
            pgKind(page) != PK_BITMAP || pgOwner(page) != idx->seq) {
            it.exhausted = true;
            return 2;
        }
        if (bIn(x, page))
            return 1;
        int32_t next = pgNext(page);
        // The entry now points at the next page of the chain, and each page covers one segment.
        // The stored start is therefore lost until qPrepareTerm looks the key up again.
        putI32(it.data, next);
        it.exhausted = next == 0;
        it.nextSeg = seg + 1;
        return 0;
    }
    }
}

// Runs the program for one segment; 0, or -2.
int qRunSegment(_dbIndexHandle* x, int32_t seg) {
    bReset(x);
    for (int32_t i = 0; i < x->progCount; ++i) {
        DbProgItem& it = x->prog[i];
        switch (it.op) {
        case 'K':
        case 'N':
            if (qLoadSeg(x, it, seg) != 0)
                return -2;
            break;
        case '&':
            bAnd(x);
            break;
        case '/':
            bOr(x);
            break;
        case '$':
            bXor(x);
            break;
        case '#':
            bNot(x);
            break;
        default:
            break;
        }
    }
    x->curSeg = seg;
    return 0;
}

// Finds the lowest segment any unfinished term is waiting for, or INT_MAX if there is none. Taking
// the minimum matters because qLoadSeg loads a term only when its nextSeg equals the segment being
// run; jumping past it would leave that term stuck.
int32_t qNextSegment(_dbIndexHandle* x) {
    int32_t m = INT_MAX;
    for (int32_t i = 0; i < x->progCount; ++i) {
        const DbProgItem& it = x->prog[i];
        if (it.op == 'K' && it.found && !it.exhausted && it.nextSeg < m)
            m = it.nextSeg;
    }
    return m;
}

int qStartList(_dbIndexHandle* x) {
    for (int32_t i = 0; i < x->progCount; ++i)
        qPrepareTerm(x->prog[i]);
    x->endFlag = false;
    x->endReported = false;
    x->listReady = true;
    // Segment 0 is run even if no term has records there; MTCH_dbGetNext moves on from it by
    // itself.
    return qRunSegment(x, 0);
}

} // namespace

namespace qm {

void dbFreeProgram(_dbIndexHandle* x) {
    for (int32_t i = 0; i < x->progCount; ++i)
        MTCHCB_Free(x->h, x->prog[i].records);
    MTCHCB_Free(x->h, x->prog);
    x->prog = nullptr;
    x->progCount = x->progCap = 0;
    x->hasProgram = false;
    x->listReady = false;
}

// Jaro similarity without regard to case, scaled to 900: 300 points each for the matched share of
// a, the matched share of b, and the matches in the same order. MARTHA against MARHTA matches all
// 6 letters with 2 out of place, so it scores 300 + 300 + 300 * 5 / 6 = 850. Only the first 80
// characters count, which keeps the flag arrays in bounds.
float dbUncert(const char* a, const char* b) {
    int la = static_cast<int>(strnlen(a, 80));
    int lb = static_cast<int>(strnlen(b, 80));
    if (la == lb && STR_NCmpI(a, b, la) == 0)
        return 900.0f;
    if (la == 0 || lb == 0)
        return 0.0f;
    int L = la > lb ? la : lb;
    int w = L <= 10 ? 2 : (L <= 15 ? 3 : 4);
    bool ma[80] = {false}, mb[80] = {false};
    for (int s = 0; s < la; ++s) {
        int ca = TOUPPER(static_cast<unsigned char>(a[s]));
        // Each character of b can be matched once. The window runs from w positions back to w - 1
        // ahead, cut off at both ends of b.
        for (int i = s - w < 0 ? 0 : s - w; i < s + w && i < lb; ++i) {
            if (!mb[i] && TOUPPER(static_cast<unsigned char>(b[i])) == ca) {
                ma[s] = mb[i] = true;
                break;
            }
        }
    }
    int m = 0, differ = 0;
    // Pairs the matched characters of both strings in order and counts the pairs that differ; two
    // such differences make one transposition.
    for (int s = 0, i = 0; s < la; ++s) {
        if (!ma[s])
            continue;
        ++m;
        while (i < lb && !mb[i])
            ++i;
        if (i < lb) {
            if (TOUPPER(static_cast<unsigned char>(a[s])) !=
                TOUPPER(static_cast<unsigned char>(b[i])))
                ++differ;
            ++i;
        }
    }
    // Must come before the division by m below.
    if (m == 0)
        return 0.0f;
    float fm = static_cast<float>(m);
    float t = static_cast<float>(differ) / 2.0f;
    return 300.0f * fm / static_cast<float>(la) + 300.0f * fm / static_cast<float>(lb) +
           300.0f * (fm - t) / fm;
}

} // namespace qm

extern "C" {

// Compiles a query into the handle's program without running it; MTCH_dbList starts the
// evaluation. Returns 0, a positive error position, -1 for a bad handle or -2 when memory runs
// out.
short MTCH_dbParse(_dbIndexHandle* x, const char* query, float threshold,
                   MTCH_TermCallback callback) {
    if (!dbValid(x))
        return -1;
    if (!query)
        query = "";
    QTok* toks = createArray<QTok>(x->h, DB_MAX_TOKENS);
    if (!toks)
        return -2;
    int n = 0;
    int rc = qTokenize(query, toks, &n);
    if (rc == 0)
        rc = qSyntax(toks, n);
    if (rc == 0)
        rc = qIndexNames(x, toks, &n);
    QProgram prog{x};
    if (rc == 0)
        rc = qGenerate(prog, toks, n, threshold, callback);
    MTCHCB_Free(x->h, toks);
    if (rc != 0) {
        for (int32_t i = 0; i < prog.count; ++i)
            MTCHCB_Free(x->h, prog.items[i].records);
        MTCHCB_Free(x->h, prog.items);
        return static_cast<short>(rc < 0 ? rc : qPos(rc));
    }
    // The previous program is dropped only now, so a query that fails to parse leaves it usable.
    // An empty query succeeds but clears hasProgram.
    dbFreeProgram(x);
    x->prog = prog.items;
    x->progCount = prog.count;
    x->progCap = prog.cap;
    x->hasProgram = prog.count > 0;
    return 0;
}

// Looks up a single key literally, without the query syntax, so '+', '?' and operators are
// ordinary characters. It replaces any parsed program and starts the list, so MTCH_dbGetNext can
// follow directly.
int MTCH_dbFind(_dbIndexHandle* x, const char* key) {
    if (!dbValid(x))
        return DB_BAD_HANDLE;
    QProgram prog{x};
    DbProgItem* it = prog.add('K');
    if (!it)
        return DB_BAD_HANDLE;
    copyText(it->text, sizeof it->text, key ? key : "");
    it->index = x;
    dbFreeProgram(x);
    x->prog = prog.items;
    x->progCount = prog.count;
    x->progCap = prog.cap;
    x->hasProgram = true;
    qStartList(x);
    return x->prog[0].found ? DB_OK : DB_KEY_NOT_FOUND;
}

int MTCH_dbList(_dbIndexHandle* x) {
    if (!dbValid(x))
        return -1;
    if (!x->hasProgram)
        return 0;
    return qStartList(x);
}

// Returns the next matching record in ascending order. The end is reported once as -1; further
// calls give -2 until a list is started again.
int MTCH_dbGetNext(_dbIndexHandle* x) {
    if (!dbValid(x) || !x->listReady || x->endReported)
        return -2;
    for (;;) {
        if (!x->endFlag) {
            int32_t r = bRead(x);
            if (r >= 0) {
                // Computed in 64 bits because the product can exceed an int in the last segment.
                // Record 0 does not exist, yet NOT can set its bit, so it is skipped, as are
                // numbers above INT_MAX.
                int64_t rec = static_cast<int64_t>(x->curSeg) * DB_BITS_PER_PAGE + r;
                if (rec == 0 || rec > INT_MAX)
                    continue;
                return static_cast<int>(rec);
            }
            int32_t next = qNextSegment(x);
            if (next != INT_MAX && next > x->curSeg) {
                if (qRunSegment(x, next) != 0)
                    return -2;
                continue;
            }
            x->endFlag = true;
        }
        x->endReported = true;
        return -1;
    }
}

} // extern "C"

// The matcher: candidate lists, match cases that score every candidate with
// the loaded rules, ranking, and the value, range and count filters.
#include <cstring>

#include "MtchMatchInternal.h"
#include "MtchMatchKey.h"

namespace qm {

// Lists grow by chaining blocks: the first holds candidates 1 to 50 and later ones 20 each, so 51
// to 70, then 71 to 90. Score blocks hold 50 slots, indexed from 0. MT_KEY_AREA equals the cap of
// 50 characters that mtFields puts on a field list, so the joined values fit one Key in mtCount.
enum { MT_FIRST_BLOCK = 50, MT_NEXT_BLOCK = 20, MT_SCORE_BLOCK = 50, MT_KEY_AREA = 50 };

// One run of consecutive candidates. Its records have a fixed stride of L + 1 bytes, so record n
// lies at (n - first) * (L + 1). Blocks stay chained after the list is released and serve its next
// user.
struct MtCandBlock {
    int32_t first;
    int32_t slots;
    int32_t used;
    char* data; // slots x (L + 1)
    MtCandBlock* next;
};

// The result for one candidate. Before ranking, slot i holds candidate i + 1; mtRank moves whole
// slots, so from then on cand is the only link back to the record.
struct MtScore {
    int16_t cand;
    int16_t weight;
    char side;
    float position;
    char key[MT_KEY_AREA];
    int16_t keyLen;
};

struct MtScoreBlock {
    MtScore s[MT_SCORE_BLOCK];
    MtScoreBlock* next;
};

} // namespace qm

// length is the record length without the terminator. It stays fixed for the life of the list
// because the block stride depends on it.
struct _CandHandle {
    char magic[4];
    int32_t count;
    int16_t length;
    qm::MtCandBlock* blocks;
};

// One match result. It borrows the rules and the list, so both must stay alive while the case is
// queried; only the score blocks belong to it.
struct _mtCaseHandle {
    char magic[4];
    // The list's count at match time. Candidates added later have no score and are not visited by
    // the filters.
    int32_t n;
    int16_t empty;
    // A candidate number counted from 1, not a slot index.
    int16_t best;
    int16_t bestWeight;
    _mtRuleHandle* rules;
    _CandHandle* list;
    int16_t nFilter;
    int16_t filterBegin[10];
    int16_t filterLen[10];
    char filterValue[10][50];
    // The last candidate returned by the value search: 0 means started with nothing returned yet,
    // -1 means not started or exhausted. rangeCursor works the same way.
    int32_t valueCursor;
    // Set once the slots are in rank order. Code that wants a slot by candidate number must then
    // search for it.
    int16_t sorted;
    int32_t rangeCursor;
    int16_t lowest;
    int16_t highest;
    qm::MtScoreBlock* blocks;
};

// Owns the lists and cases and keeps released ones for reuse until MTCH_mtClose. The key handle is
// borrowed and is not closed here.
struct _mtMatchHandle {
    char magic[4];
    int16_t nLists;
    _CandHandle* lists[qm::MT_MAX_LISTS];
    int16_t listLen[qm::MT_MAX_LISTS];
    int16_t listInUse[qm::MT_MAX_LISTS];
    // The list and block of the latest record lookup, kept so that mtRecord need not walk the
    // chain from its start on sequential reads.
    _CandHandle* lastList;
    qm::MtCandBlock* lastBlock;
    int32_t lastNumber;
    int16_t nCases;
    _mtCaseHandle* cases[qm::MT_MAX_CASES];
    int16_t caseInUse[qm::MT_MAX_CASES];
    _mkKeyHandle* mk;
    int16_t century;
    int16_t pivot;
    _mtchHandle* h;
};

namespace qm {

bool mtMatcherValid(const _mtMatchHandle* m) {
    return m && std::memcmp(m->magic, "INST", 4) == 0;
}
_mkKeyHandle* mtMatcherKeys(_mtMatchHandle* m) {
    return m->mk;
}
bool mtRulesValid(const _mtRuleHandle* r);

} // namespace qm

namespace {

using namespace qm;

bool mtCaseValid(const _mtCaseHandle* c) {
    return c && std::memcmp(c->magic, "CASE", 4) == 0;
}

// Finds the list in this matcher's own table, so a list made by another matcher gives -1 even
// though its magic is right.
int mtListIndex(const _mtMatchHandle* m, const _CandHandle* l) {
    if (!l || std::memcmp(l->magic, "CAND", 4) != 0)
        return -1;
    for (int i = 0; i < m->nLists; ++i)
        if (m->lists[i] == l)
            return i;
    return -1;
}

void mtFreeList(_mtchHandle* h, _CandHandle* l) {
    MtCandBlock* b = l->blocks;
    while (b) {
        MtCandBlock* next = b->next;
        MTCHCB_Free(h, b->data);
        MTCHCB_Free(h, b);
        b = next;
    }
    MTCHCB_Free(h, l);
}

void mtFreeCase(_mtchHandle* h, _mtCaseHandle* c) {
    MtScoreBlock* b = c->blocks;
    while (b) {
        MtScoreBlock* next = b->next;
        MTCHCB_Free(h, b);
        b = next;
    }
    MTCHCB_Free(h, c);
}

// Allocates the header and the record area together or not at all: if the second allocation fails,
// the header is freed and null is returned. The extra byte per slot holds the terminator.
MtCandBlock* mtNewBlock(_mtchHandle* h, int32_t first, int32_t slots, int16_t len) {
    MtCandBlock* b = create<MtCandBlock>(h);
    if (!b)
        return nullptr;
    b->data = createArray<char>(h, static_cast<size_t>(slots) * (static_cast<size_t>(len) + 1));
    if (!b->data) {
        MTCHCB_Free(h, b);
        return nullptr;
    }
    b->first = first;
    b->slots = slots;
    return b;
}

// The record of candidate number n (from 1), or null.
const char* mtRecord(_mtMatchHandle* m, _CandHandle* l, int32_t n) {
    // The check is against count, not the slots allocated, because a reused list may have blocks
    // holding records of its earlier use.
    if (n < 1 || n > l->count)
        return nullptr;
    MtCandBlock* b = l->blocks;
    // The chain only runs forward, so the remembered block helps only when it starts at or before
    // n. For n = 60 after a read of 55, the walk starts at the block for 51 to 70 and stops there
    // at once.
    if (m->lastList == l && m->lastBlock && m->lastBlock->first <= n)
        b = m->lastBlock;
    while (b && n >= b->first + b->slots)
        b = b->next;
    if (!b)
        return nullptr;
    m->lastList = l;
    m->lastBlock = b;
    m->lastNumber = n;
    return b->data + static_cast<size_t>(n - b->first) * (static_cast<size_t>(l->length) + 1);
}

// Takes a slot index from 0, not a candidate number. Index 120 skips two blocks and gives slot 20
// of the third; a chain that is too short gives null.
MtScore* mtScore(_mtCaseHandle* c, int32_t i) {
    MtScoreBlock* b = c->blocks;
    for (int32_t k = i / MT_SCORE_BLOCK; b && k > 0; --k)
        b = b->next;
    return b ? &b->s[i % MT_SCORE_BLOCK] : nullptr;
}

// Extends the chain to at least n slots and never shrinks it. For n = 120 a case with one block
// gains two more. Blocks added before a failed allocation remain linked to the case, which frees
// them later.
bool mtScoreSlots(_mtchHandle* h, _mtCaseHandle* c, int32_t n) {
    int32_t have = 0;
    MtScoreBlock** link = &c->blocks;
    while (*link) {
        have += MT_SCORE_BLOCK;
        link = &(*link)->next;
    }
    while (have < n) {
        *link = create<MtScoreBlock>(h);
        if (!*link)
            return false;
        have += MT_SCORE_BLOCK;
        link = &(*link)->next;
    }
    return true;
}

// Candidate numbers differ within a case, so the tie-break makes this a strict order and the
// ranking is repeatable, although heap sort itself is not stable.
bool mtHigher(const MtScore* a, const MtScore* b) {
    if (a->weight != b->weight)
        return a->weight > b->weight;
    return a->cand < b->cand;
}

// Ranks the score slots: higher weight first, then the lower candidate
// number (a heap sort on that order).
void mtRank(_mtCaseHandle* c) {
    int32_t n = c->n;
    auto at = [&](int32_t i) { return mtScore(c, i); };
    auto swap = [&](int32_t a, int32_t b) {
        MtScore t = *at(a);
        *at(a) = *at(b);
        *at(b) = t;
    };
    // a comes after b in rank order.
    auto after = [&](int32_t a, int32_t b) { return mtHigher(at(b), at(a)); };
    // Restores the heap below root, within slots up to and including end. The heap keeps the
    // lowest-ranked slot on top, so of two children the one that comes later in rank order moves
    // up.
    auto sift = [&](int32_t root, int32_t end) {
        for (;;) {
            int32_t child = 2 * root + 1;
            if (child > end)
                return;
            if (child + 1 <= end && after(child + 1, child))
                ++child;
            if (!after(child, root))
                return;
            swap(root, child);
            root = child;
        }
    };
    for (int32_t i = n / 2 - 1; i >= 0; --i)
        sift(i, n - 1);
    // Each pass moves the lowest-ranked remaining slot to the end, which leaves the best in slot
    // 0. Weights 10, 30, 20 for candidates 1, 2, 3 end up as candidates 2, 3, 1.
    for (int32_t end = n - 1; end > 0; --end) {
        swap(0, end);
        sift(0, end - 1);
    }
    c->sorted = 1;
}

// Parses a field list of the rules into begins and lengths.
int mtFields(_mtCaseHandle* c, const char* fields, int16_t* begin, int16_t* len, int* count) {
    *count = 0;
    const _mtRuleHandle* r = c->rules;
    if (!r || !r->vars || !fields)
        return MT_BAD_FIELD_LIST;
    int total = 0;
    const char* p = fields;
    while (*p) {
        // Blanks and commas both separate names, and runs of them count as one, so "A, B" and "A
        // B" give the same two fields.
        while (*p == ' ' || *p == ',')
            ++p;
        if (!*p)
            break;
        char name[40];
        size_t n = 0;
        while (*p && *p != ' ' && *p != ',') {
            if (n + 1 < sizeof name)
                name[n++] = *p;
            ++p;
        }
        name[n] = 0;
        // The begin and length arrays of the callers have ten elements, so an eleventh name must
        // be refused before anything is stored.
        if (*count >= 10)
            return MT_BAD_FIELD_LIST;
        int idx = -1;
        for (int i = 0; i < r->nVars; ++i)
            if (STR_CmpI(r->vars[i].name, name) == 0) {
                idx = i;
                break;
            }
        if (idx < 0)
            return MT_UNDEFINED_FIELD;
        const MtVar& v = r->vars[idx];
        // The rules and the list are made separately, so a field may lie beyond this list's
        // records. Refusing it here lets the callers read records without further bounds checks.
        if (v.begin + v.length > c->list->length)
            return MT_BAD_FIELD_LIST;
        total += v.length;
        // The lengths are added up over the whole list: fields of 20 and 30 characters are
        // accepted, 20 and 31 are not. A name given twice counts twice.
        if (total > 50)
            return MT_BAD_FIELD_LIST;
        begin[*count] = v.begin;
        len[*count] = v.length;
        ++*count;
    }
    return *count == 0 ? MT_BAD_FIELD_LIST : MT_OK;
}

} // namespace

extern "C" {

// Takes its memory from the library handle behind mk and keeps mk for MTCH_mtMatch, so the key
// handle must outlive matching. On failure a non-null out receives null.
int MTCH_mtInit(_mtMatchHandle** out, _mkKeyHandle* mk) {
    if (!out)
        return MT_NO_MEMORY;
    *out = nullptr;
    _mtchHandle* h = mkLibrary(mk);
    if (!h)
        return MT_NO_MEMORY;
    _mtMatchHandle* m = create<_mtMatchHandle>(h);
    if (!m)
        return MT_NO_MEMORY;
    std::memcpy(m->magic, "INST", 4);
    m->mk = mk;
    // These two values are handed unchanged to the field comparisons through MtParams.
    m->century = 1900;
    m->pivot = 93;
    m->h = h;
    *out = m;
    return MT_OK;
}

// Frees the lists and cases whether or not they are in use, so pointers handed out earlier are
// dead afterwards. The key handle stays open.
int MTCH_mtClose(_mtMatchHandle* m) {
    if (!mtMatcherValid(m))
        return MT_BAD_MATCHER;
    for (int i = 0; i < m->nLists; ++i)
        mtFreeList(m->h, m->lists[i]);
    for (int i = 0; i < m->nCases; ++i)
        mtFreeCase(m->h, m->cases[i]);
    std::memset(m->magic, 0, 4);
    MTCHCB_Free(m->h, m);
    return MT_OK;
}

int MTCH_mtNewList(_mtMatchHandle* m, short recordLength, _CandHandle** out) {
    if (!mtMatcherValid(m))
        return MT_BAD_MATCHER;
    if (!out)
        return MT_BAD_LIST;
    *out = nullptr;
    if (recordLength <= 0)
        return MT_BAD_RECORD_SIZE;
    for (int i = 0; i < m->nLists; ++i)
        if (!m->listInUse[i] && m->listLen[i] == recordLength) {
            m->listInUse[i] = 1;
            *out = m->lists[i];
            return MT_OK;
        }
    if (m->nLists >= MT_MAX_LISTS)
        return MT_TOO_MANY_HANDLES;
    _CandHandle* l = create<_CandHandle>(m->h);
    if (!l)
        return MT_NO_MEMORY;
    std::memcpy(l->magic, "CAND", 4);
    l->length = recordLength;
    l->blocks = mtNewBlock(m->h, 1, MT_FIRST_BLOCK, recordLength);
    if (!l->blocks) {
        MTCHCB_Free(m->h, l);
        return MT_NO_MEMORY;
    }
    m->lists[m->nLists] = l;
    m->listLen[m->nLists] = recordLength;
    m->listInUse[m->nLists] = 1;
    m->nLists++;
    *out = l;
    return MT_OK;
}

// Appends a copy of exactly length bytes, so record needs at least that many; a null record
// appends a blank one. The count is raised last, so a failed allocation leaves the list as it was.
int MTCH_mtNewCand(_mtMatchHandle* m, _CandHandle* l, const char* record) {
    if (!mtMatcherValid(m))
        return MT_BAD_MATCHER;
    if (mtListIndex(m, l) < 0)
        return MT_BAD_LIST;
    if (l->count >= MT_MAX_RECORDS)
        return MT_LIST_FULL;
    int32_t n = l->count + 1;
    MtCandBlock* b = l->blocks;
    // Stops at the block that covers n or at the last one. Candidate 51 of a new list fails the
    // test on block 1 to 50, so a block starting at 51 is linked; a reused list may already have
    // it.
    while (b->next && n >= b->first + b->slots)
        b = b->next;
    if (n >= b->first + b->slots) {
        MtCandBlock* nb = mtNewBlock(m->h, b->first + b->slots, MT_NEXT_BLOCK, l->length);
        if (!nb)
            return MT_NO_MEMORY;
        b->next = nb;
        b = nb;
    }
    char* slot = b->data + static_cast<size_t>(n - b->first) * (static_cast<size_t>(l->length) + 1);
    if (record)
        std::memcpy(slot, record, static_cast<size_t>(l->length));
    else
        std::memset(slot, ' ', static_cast<size_t>(l->length));
    slot[l->length] = 0;
    b->used++;
    l->count = n;
    return MT_OK;
}

// Releases the list for reuse without freeing memory and clears the caller's pointer. The blocks
// stay until the matcher is closed.
int MTCH_mtFreeCands(_mtMatchHandle* m, _CandHandle** list) {
    if (!mtMatcherValid(m) || !list)
        return MT_BAD_LIST;
    int i = mtListIndex(m, *list);
    if (i < 0)
        return MT_BAD_LIST;
    _CandHandle* l = *list;
    l->count = 0;
    for (MtCandBlock* b = l->blocks; b; b = b->next)
        b->used = 0;
    m->listInUse[i] = 0;
    // The record cursor is dropped too, so the next lookup starts from the first block of its
    // list.
    m->lastList = nullptr;
    m->lastBlock = nullptr;
    *list = nullptr;
    return MT_OK;
}

// Scores each candidate against the current key and stores the results in a case. Key fields must
// be set beforehand, because the key record is copied into the rules' buffer here and later
// changes do not affect the scores.
int MTCH_mtMatch(_mtMatchHandle* m, _mtRuleHandle* rules, _CandHandle* list, _mtCaseHandle** out) {
    if (!mtMatcherValid(m))
        return MT_BAD_MATCHER;
    if (!mtRulesValid(rules))
        return MT_BAD_RULES;
    if (mtListIndex(m, list) < 0)
        return MT_BAD_LIST;
    if (!out)
        return MT_BAD_CASE;
    if (MTCH_mkCopy(m->mk, rules->keyName, rules->keyBuf) != 0)
        return MT_BAD_KEY;
    int slot = -1;
    for (int i = 0; i < m->nCases; ++i)
        if (!m->caseInUse[i]) {
            slot = i;
            break;
        }
    if (slot < 0) {
        if (m->nCases >= MT_MAX_CASES)
            return MT_BAD_CASE;
        _mtCaseHandle* c = create<_mtCaseHandle>(m->h);
        if (!c)
            return MT_NO_MEMORY;
        slot = m->nCases++;
        m->cases[slot] = c;
    }
    _mtCaseHandle* c = m->cases[slot];
    // The score blocks survive the wipe, so a reused case allocates only when it needs more slots
    // than before.
    MtScoreBlock* keep = c->blocks;
    std::memset(c, 0, sizeof *c);
    c->blocks = keep;
    std::memcpy(c->magic, "CASE", 4);
    c->n = list->count;
    c->rules = rules;
    c->list = list;
    c->bestWeight = -9999;
    c->valueCursor = -1;
    c->rangeCursor = -1;
    m->caseInUse[slot] = 1;
    *out = c;
    // An empty list still yields a case, with out set and the slot in use, so the caller has to
    // end it with MTCH_mtEndMatch despite the return code.
    if (list->count == 0) {
        c->empty = 1;
        return MT_EMPTY_LIST;
    }
    if (!mtScoreSlots(m->h, c, c->n)) {
        // The case slot is given back, while the score blocks obtained so far stay attached for
        // its next use.
        m->caseInUse[slot] = 0;
        *out = nullptr;
        return MT_NO_MEMORY;
    }
    MtRecord key{rules->keyBuf, rules->keyLen};
    for (int32_t n = 1; n <= list->count; ++n) {
        const char* rec = mtRecord(m, list, n);
        MtScore* s = mtScore(c, n - 1);
        MtParams p;
        // The parameters start afresh for each candidate but are shared by its fields, so position
        // and side are read back after the field loop.
        std::memset(&p, 0, sizeof p);
        p.century = m->century;
        p.pivot = m->pivot;
        p.position = 50.0f;
        MtRecord cand{rec, list->length};
        int32_t sum = 0;
        const MtEntry* sideEntry = nullptr;
        for (int16_t f = 0; f < rules->nVars; ++f) {
            const MtEntry* e = rules->entries[f];
            if (!e)
                continue;
            p.fieldIndex = f;
            // An entry marked 'N' switches frequency handling off for its own field; the others
            // follow the setting of the rules.
            p.freqSwitch = e->freq == 'N' ? 0 : rules->freqSwitch;
            p.reverse = e->reverse;
            // A side entry adds no weight. It is set aside until the other fields are done, and if
            // there are several the last one is used.
            if (e->kind == MK_SIDE) {
                sideEntry = e;
                continue;
            }
            int16_t w;
            if (e->kind == MK_ARRAY) {
                // Cleared for each array field so that a count read for an earlier one does not
                // carry over. It becomes valid only if the text is numeric and not the missing
                // value.
                p.candCountValid = 0;
                if (e->candCountIndex >= 0) {
                    char text[MT_MAX_FIELD + 1];
                    int32_t len = e->candCountLen;
                    if (len > MT_MAX_FIELD)
                        len = MT_MAX_FIELD;
                    for (int32_t i = 0; i < len; ++i) {
                        // Positions outside the record read as blanks, so a count field that runs
                        // past the end cannot read beyond the slot.
                        int32_t at = e->candCountBegin + i;
                        text[i] = at >= 0 && at < list->length ? rec[at] : ' ';
                    }
                    text[len] = 0;
                    if (IsValidControlNum(text, len)) {
                        int32_t v = ReadNum(text, len);
                        if (!CheckMissing(e->candCountMissing, text, len, v)) {
                            p.candCountValid = 1;
                            p.candCount = static_cast<int16_t>(v > 32767 ? 32767 : v);
                        }
                    }
                }
                w = ArrayComp(key, cand, *e, p);
            } else {
                w = FieldComparisons(e->kind, key, cand, *e, p);
            }
            sum += w;
        }
        // The sum is held to 16 bits without wrapping round.
        if (sum > 32767)
            sum = 32767;
        if (sum < -32768)
            sum = -32768;
        // The candidate's own side field overrides whatever side the comparisons left. Text is
        // read up to the first blank and upper-cased, so "left " becomes LEFT and is stored as
        // 'L'; other text, or none, is stored as a blank.
        if (sideEntry) {
            char text[MT_MAX_FIELD + 1];
            int32_t len = sideEntry->candLen[0];
            if (len > MT_MAX_FIELD)
                len = MT_MAX_FIELD;
            int32_t k = 0;
            for (int32_t i = 0; i < len; ++i) {
                int32_t at = sideEntry->candBegin[0] + i;
                char ch = at >= 0 && at < list->length ? rec[at] : ' ';
                if (ch == ' ' || ch == 0)
                    break;
                text[k++] = static_cast<char>(TOUPPER(static_cast<unsigned char>(ch)));
            }
            text[k] = 0;
            if (std::strcmp(text, "L") == 0 || std::strcmp(text, "LEFT") == 0)
                p.side = 1;
            else if (std::strcmp(text, "R") == 0 || std::strcmp(text, "RIGHT") == 0)
                p.side = 2;
            else
                p.side = 0;
        }
        s->cand = static_cast<int16_t>(n);
        s->weight = static_cast<int16_t>(sum);
        s->position = p.position;
        s->side = p.side == 1 ? 'L' : (p.side == 2 ? 'R' : ' ');
        // The strict comparison keeps the earlier candidate on equal weights, which agrees with
        // the tie-break in mtHigher.
        if (sum > c->bestWeight) {
            c->bestWeight = static_cast<int16_t>(sum);
            c->best = static_cast<int16_t>(n);
        }
    }
    return MT_OK;
}

// A positive n is a candidate number, while -2 and below address rank order, -2 being the second
// best. The first such call ranks the case. record needs room for the record length plus a
// terminator, and the output pointers may be null.
int MTCH_mtGetCand(_mtMatchHandle* m, _mtCaseHandle* c, short n, char* record, short* weight,
                   char* side, float* position) {
    // Emptied before any check, so a failed call leaves an empty string and not an old record.
    if (record)
        record[0] = 0;
    if (!mtMatcherValid(m) || !mtCaseValid(c))
        return MT_BAD_CASE;
    if (n == 0)
        return MT_BAD_NUMBER;
    if (c->empty)
        return MT_EMPTY_LIST;
    // Negated in 32 bits because -32768 has no positive counterpart in a short.
    int32_t abs = n < 0 ? -static_cast<int32_t>(n) : n;
    if (abs > c->n)
        return MT_NO_CANDIDATE;
    const MtScore* s;
    if (n == -1) {
        s = mtScore(c, c->best - 1);
    } else if (n < 0) {
        if (!c->sorted)
            mtRank(c);
        s = mtScore(c, abs - 1);
    } else if (c->sorted) {
        s = nullptr;
        // Ranking has moved the slots, so the candidate is looked up by its stored number.
        for (int32_t i = 0; i < c->n; ++i)
            if (mtScore(c, i)->cand == n) {
                s = mtScore(c, i);
                break;
            }
    } else {
        s = mtScore(c, n - 1);
    }
    if (!s)
        return MT_NO_CANDIDATE;
    const char* rec = mtRecord(m, c->list, s->cand);
    if (!rec)
        return MT_NO_CANDIDATE;
    if (record) {
        std::memcpy(record, rec, static_cast<size_t>(c->list->length));
        record[c->list->length] = 0;
    }
    if (weight)
        *weight = s->weight;
    if (side)
        *side = s->side;
    if (position)
        *position = s->position;
    return MT_OK;
}

int MTCH_mtEndMatch(_mtMatchHandle* m, _mtCaseHandle** mcase) {
    if (!mtMatcherValid(m))
        return MT_BAD_MATCHER;
    if (!mcase || !mtCaseValid(*mcase))
        return MT_BAD_CASE;
    for (int i = 0; i < m->nCases; ++i)
        if (m->cases[i] == *mcase) {
            m->caseInUse[i] = 0;
            // The case stays allocated for reuse, and wiping the magic makes a leftover copy of
            // the pointer fail mtCaseValid until the slot is taken again.
            std::memset((*mcase)->magic, 0, 4);
            *mcase = nullptr;
            return MT_OK;
        }
    return MT_BAD_CASE;
}

// Starts a value search; MTCH_mtGetVal then returns the hits one by one. Values are separated by
// backslashes and must match the fields in number: two fields with "12\MAIN" look for 12 and MAIN.
int mtValue(_mtCaseHandle* c, const char* fields, const char* values) {
    if (!mtCaseValid(c))
        return MT_BAD_CASE;
    if (c->empty)
        return MT_EMPTY_LIST;
    int count;
    int rc = mtFields(c, fields, c->filterBegin, c->filterLen, &count);
    if (rc != MT_OK)
        return rc;
    const char* p = values ? values : "";
    for (int i = 0; i < count; ++i) {
        const char* e = std::strchr(p, '\\');
        size_t n = e ? static_cast<size_t>(e - p) : std::strlen(p);
        if (n > 49 || (i < count - 1 && !e))
            return MT_BAD_VALUE_LIST;
        // Values are padded with blanks to compare with fixed-length fields, so an empty or null
        // value finds blank fields.
        std::memset(c->filterValue[i], ' ', 49);
        std::memcpy(c->filterValue[i], p, n);
        c->filterValue[i][49] = 0;
        p = e ? e + 1 : p + n;
        if (i == count - 1 && e)
            return MT_BAD_VALUE_LIST;
    }
    // Set only after the whole value list has been accepted, so the cursor restarts only for a
    // complete filter.
    c->nFilter = static_cast<int16_t>(count);
    c->valueCursor = 0;
    return MT_OK;
}

// Returns the next candidate number that agrees in every field, ignoring case, or -1 at the end.
// It goes by list order, ranked or not, and after -1 a new mtValue call is needed to search again.
int MTCH_mtGetVal(_mtMatchHandle* m, _mtCaseHandle* c) {
    if (!mtMatcherValid(m) || !mtCaseValid(c) || c->valueCursor < 0 || c->empty)
        return -1;
    for (int32_t n = c->valueCursor + 1; n <= c->n; ++n) {
        const char* rec = mtRecord(m, c->list, n);
        bool all = rec != nullptr;
        for (int i = 0; all && i < c->nFilter; ++i)
            all = STR_NCmpI(rec + c->filterBegin[i], c->filterValue[i], c->filterLen[i]) == 0;
        if (all) {
            c->valueCursor = n;
            return n;
        }
    }
    c->valueCursor = -1;
    return -1;
}

int mtRange(_mtCaseHandle* c, short lowest, short highest) {
    if (!mtCaseValid(c))
        return MT_BAD_CASE;
    // A negative upper limit means no limit and is replaced before the order check, so 10 and -1
    // select weights from 10 to 32767.
    if (highest < 0)
        highest = 32767;
    if (highest < lowest || lowest < 0)
        return MT_BAD_RANGE;
    if (c->empty)
        return MT_EMPTY_LIST;
    c->lowest = lowest;
    c->highest = highest;
    c->rangeCursor = 0;
    return MT_OK;
}

// Returns the next candidate whose weight lies within the limits, both included. The order is by
// candidate number even after ranking, which is why a ranked case is searched for each number.
int mtGetRange(_mtCaseHandle* c) {
    if (!mtCaseValid(c))
        return MT_BAD_CASE;
    if (c->rangeCursor < 0)
        return -1;
    for (int32_t n = c->rangeCursor + 1; n <= c->n; ++n) {
        const MtScore* s = nullptr;
        if (!c->sorted) {
            s = mtScore(c, n - 1);
        } else {
            for (int32_t i = 0; i < c->n && !s; ++i)
                if (mtScore(c, i)->cand == n)
                    s = mtScore(c, i);
        }
        if (s && s->weight >= c->lowest && s->weight <= c->highest) {
            c->rangeCursor = n;
            return n;
        }
    }
    c->rangeCursor = -1;
    return -1;
}

// Counts distinct combinations of the named fields over all scored candidates, whatever their
// weight. The comparison is by bytes, so unlike the value search it treats "Main" and "MAIN" as
// different.
int mtCount(_mtCaseHandle* c, const char* fields, int* count) {
    if (!mtCaseValid(c))
        return MT_BAD_CASE;
    if (c->empty)
        return MT_EMPTY_LIST;
    int16_t begin[10], len[10];
    int nf;
    int rc = mtFields(c, fields, begin, len, &nf);
    if (rc != MT_OK)
        return rc;
    // The combined values of every candidate, sorted, equal neighbours once.
    _mtchHandle* h = c->rules->h;
    struct Key {
        char text[MT_KEY_AREA];
    };
    Key* keys = createArray<Key>(h, static_cast<size_t>(c->n));
    if (!keys)
        return MT_NO_MEMORY;
    for (int32_t n = 0; n < c->n; ++n) {
        // Records are read block by block from the list itself.
        const _CandHandle* l = c->list;
        const MtCandBlock* b = l->blocks;
        while (b && n + 1 >= b->first + b->slots)
            b = b->next;
        if (!b)
            continue;
        const char* rec =
            b->data + static_cast<size_t>(n + 1 - b->first) * (static_cast<size_t>(l->length) + 1);
        int at = 0;
        for (int i = 0; i < nf; ++i) {
            std::memcpy(keys[n].text + at, rec + begin[i], static_cast<size_t>(len[i]));
            at += len[i];
        }
    }
    // An insertion sort that brings equal keys together, so that counting changes between
    // neighbours is enough: A, B, A becomes A, A, B and gives 2.
    for (int32_t i = 1; i < c->n; ++i) {
        Key v = keys[i];
        int32_t j = i;
        while (j > 0 && std::memcmp(keys[j - 1].text, v.text, MT_KEY_AREA) > 0) {
            keys[j] = keys[j - 1];
            --j;
        }
        keys[j] = v;
    }
    int distinct = c->n > 0 ? 1 : 0;
    for (int32_t i = 1; i < c->n; ++i)
        if (std::memcmp(keys[i - 1].text, keys[i].text, MT_KEY_AREA) != 0)
            ++distinct;
    MTCHCB_Free(h, keys);
    if (count)
        *count = distinct;
    return MT_OK;
}

} // extern "C"

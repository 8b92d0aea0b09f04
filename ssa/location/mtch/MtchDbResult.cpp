// Query result sets: the parsed program evaluated over whole record sets,
// each a sorted array of record numbers or a bit map in 8064-record chunks;
// empty and all-records sets cost nothing.
#include <algorithm>
#include <cstring>

#include "MtchDbInternal.h"

namespace qm {

enum { RS_NORMAL = 0, RS_EMPTY = 1, RS_ALL = 2 };
enum { RF_NONE = 0, RF_BITMAP = 1, RF_ARRAY = 2 };
// Chunk slots grow in steps of 128; a set holds at most this many.
enum { RS_SLOT_STEP = 128, RS_MAX_SLOTS = 65536 };

} // namespace qm

struct _dbResultHandle {
    int state;
    bool negPending;
    int form;
    int32_t* arr;
    int32_t count;
    int32_t cap;
    int32_t readPos;
    unsigned char** chunks;
    int32_t nslots;
    int64_t cursor;
    bool allGiven;
    _mtchHandle* h;
    const qm::DbProgItem* item;
    _dbResultHandle* below;
};

namespace {

using namespace qm;

void rsFreeData(_dbResultHandle* r) {
    for (int32_t i = 0; i < r->nslots; ++i)
        MTCHCB_Free(r->h, r->chunks[i]);
    MTCHCB_Free(r->h, r->chunks);
    MTCHCB_Free(r->h, r->arr);
    r->chunks = nullptr;
    r->nslots = 0;
    r->arr = nullptr;
    r->count = r->cap = 0;
}

void rsFree(_dbResultHandle* r) {
    if (!r)
        return;
    rsFreeData(r);
    MTCHCB_Free(r->h, r);
}

bool rsGrowSlots(_dbResultHandle* r, int32_t need) {
    if (need <= r->nslots)
        return true;
    int32_t n = (need + RS_SLOT_STEP - 1) / RS_SLOT_STEP * RS_SLOT_STEP;
    if (n > RS_MAX_SLOTS)
        return false;
    unsigned char** p = createArray<unsigned char*>(r->h, static_cast<size_t>(n));
    if (!p)
        return false;
    if (r->chunks)
        std::memcpy(p, r->chunks, sizeof(unsigned char*) * static_cast<size_t>(r->nslots));
    MTCHCB_Free(r->h, r->chunks);
    r->chunks = p;
    r->nslots = n;
    return true;
}

unsigned char* rsChunk(_dbResultHandle* r, int32_t k) {
    if (!rsGrowSlots(r, k + 1))
        return nullptr;
    if (!r->chunks[k])
        r->chunks[k] = createArray<unsigned char>(r->h, DBP_BODY);
    return r->chunks[k];
}

bool rsSortArray(_dbResultHandle* r) {
    std::sort(r->arr, r->arr + r->count);
    r->count = static_cast<int32_t>(std::unique(r->arr, r->arr + r->count) - r->arr);
    r->readPos = 0;
    return true;
}

// Loads a term's records when an operation needs them; false on a failure.
bool rsLoad(_dbResultHandle* r) {
    if (r->form != RF_NONE)
        return true;
    const DbProgItem* it = r->item;
    r->form = RF_ARRAY;
    if (!it || it->op != 'K' || !dbValid(it->index)) {
        r->state = RS_EMPTY;
        return true;
    }
    unsigned char data[8];
    int rc = dbLookup(it->index, it->text, data);
    if (rc == DB_KEY_NOT_FOUND) {
        r->state = RS_EMPTY;
        return true;
    }
    if (rc != DB_OK)
        return false;
    if (data[4] == EK_BITMAP) {
        r->form = RF_BITMAP;
        _dbIndexHandle* idx = it->index;
        unsigned char page[DBP_SIZE];
        int32_t p = getI32(data);
        int64_t guard = static_cast<int64_t>(dbHighestPage(idx->file)) + 1;
        for (int32_t k = 0; p != 0; ++k) {
            if (--guard < 0 || dbReadPage(idx->file, page, p, "LoadAll") != DB_OK ||
                pgKind(page) != PK_BITMAP || pgOwner(page) != idx->seq)
                return false;
            unsigned char* c = rsChunk(r, k);
            if (!c)
                return false;
            std::memcpy(c, page + DBP_HEADER, DBP_BODY);
            p = pgNext(page);
        }
        if (r->chunks && r->chunks[0])
            r->chunks[0][0] &= 0x7f; // record 0 is never a record
        return true;
    }
    int32_t* recs = nullptr;
    int32_t n = 0;
    if (dbCollectRelation(it->index, data, &recs, &n) != DB_OK)
        return false;
    MTCHCB_Free(r->h, r->arr);
    r->arr = recs;
    r->count = r->cap = n;
    if (n == 0)
        r->state = RS_EMPTY;
    return true;
}

bool rsToBitmap(_dbResultHandle* r) {
    if (r->form == RF_BITMAP)
        return true;
    int32_t* arr = r->arr;
    int32_t n = r->count;
    r->arr = nullptr;
    r->count = r->cap = 0;
    r->form = RF_BITMAP;
    bool ok = true;
    for (int32_t i = 0; i < n && ok; ++i) {
        if (arr[i] <= 0)
            continue;
        unsigned char* c = rsChunk(r, arr[i] / DB_BITS_PER_PAGE);
        if (!c) {
            ok = false;
            break;
        }
        int32_t b = arr[i] % DB_BITS_PER_PAGE;
        c[b / 8] = static_cast<unsigned char>(c[b / 8] | (0x80 >> (b % 8)));
    }
    MTCHCB_Free(r->h, arr);
    return ok;
}

// Applies a pending negation and empties; arrays sorted.
bool rsPlain(_dbResultHandle* r) {
    if (r->state == RS_EMPTY) {
        rsFreeData(r);
        r->form = RF_ARRAY;
        r->negPending = false;
        return true;
    }
    if (r->negPending) {
        if (!rsToBitmap(r) || !rsGrowSlots(r, 1))
            return false;
        for (int32_t k = 0; k < r->nslots; ++k) {
            unsigned char* c = rsChunk(r, k);
            if (!c)
                return false;
            for (int i = 0; i < DBP_BODY; ++i)
                c[i] = static_cast<unsigned char>(~c[i]);
        }
        r->chunks[0][0] &= 0x7f;
        r->negPending = false;
    }
    if (r->form == RF_ARRAY)
        rsSortArray(r);
    return true;
}

bool rsBitTest(const _dbResultHandle* r, int32_t v) {
    if (v <= 0)
        return false;
    int32_t k = v / DB_BITS_PER_PAGE;
    if (k >= r->nslots || !r->chunks[k])
        return false;
    int32_t b = v % DB_BITS_PER_PAGE;
    return (r->chunks[k][b / 8] & (0x80 >> (b % 8))) != 0;
}

// Combines b into a (op '/', '$' or '&'); the result is left in a, b freed.
bool rsCombine(_dbResultHandle* a, _dbResultHandle* b, char op, _dbResultHandle** result) {
    if (!rsPlain(a) || !rsPlain(b))
        return false;
    if (a->form == RF_ARRAY && b->form == RF_ARRAY) {
        int32_t* out = createArray<int32_t>(a->h, static_cast<size_t>(a->count + b->count) + 1);
        if (!out)
            return false;
        int32_t i = 0, j = 0, n = 0;
        while (i < a->count || j < b->count) {
            if (j >= b->count || (i < a->count && a->arr[i] < b->arr[j])) {
                if (op != '&')
                    out[n++] = a->arr[i];
                ++i;
            } else if (i >= a->count || b->arr[j] < a->arr[i]) {
                if (op != '&')
                    out[n++] = b->arr[j];
                ++j;
            } else {
                if (op != '$')
                    out[n++] = a->arr[i];
                ++i;
                ++j;
            }
        }
        MTCHCB_Free(a->h, a->arr);
        a->arr = out;
        a->count = n;
        a->cap = a->count + b->count + 1;
        a->readPos = 0;
        rsFree(b);
        *result = a;
        return true;
    }
    if (a->form == RF_BITMAP && b->form == RF_BITMAP) {
        if (op != '&' && !rsGrowSlots(a, b->nslots))
            return false;
        int32_t slots = std::max(a->nslots, b->nslots);
        for (int32_t k = 0; k < slots; ++k) {
            unsigned char* bc = k < b->nslots ? b->chunks[k] : nullptr;
            unsigned char* ac = k < a->nslots ? a->chunks[k] : nullptr;
            if (op == '&') {
                if (ac && !bc) {
                    MTCHCB_Free(a->h, ac);
                    a->chunks[k] = nullptr;
                } else if (ac && bc) {
                    for (int i = 0; i < DBP_BODY; ++i)
                        ac[i] &= bc[i];
                }
            } else if (bc) {
                if (!ac && !(ac = rsChunk(a, k)))
                    return false;
                for (int i = 0; i < DBP_BODY; ++i)
                    ac[i] =
                        static_cast<unsigned char>(op == '/' ? (ac[i] | bc[i]) : (ac[i] ^ bc[i]));
            }
        }
        rsFree(b);
        *result = a;
        return true;
    }
    // An array and a bit map: the bit map receives.
    _dbResultHandle* bm = a->form == RF_BITMAP ? a : b;
    _dbResultHandle* ar = a->form == RF_BITMAP ? b : a;
    if (op == '&') {
        int32_t n = 0;
        for (int32_t i = 0; i < ar->count; ++i)
            if (bm->state == RS_ALL || rsBitTest(bm, ar->arr[i]))
                ar->arr[n++] = ar->arr[i];
        ar->count = n;
        ar->readPos = 0;
        if (n == 0)
            ar->state = RS_EMPTY;
        rsFree(bm);
        *result = ar;
        return true;
    }
    for (int32_t i = 0; i < ar->count; ++i) {
        int32_t v = ar->arr[i];
        if (v <= 0)
            continue;
        unsigned char* c = rsChunk(bm, v / DB_BITS_PER_PAGE);
        if (!c)
            return false;
        int32_t bit = v % DB_BITS_PER_PAGE;
        unsigned char mask = static_cast<unsigned char>(0x80 >> (bit % 8));
        if (op == '/')
            c[bit / 8] |= mask;
        else
            c[bit / 8] ^= mask;
    }
    rsFree(ar);
    *result = bm;
    return true;
}

_dbResultHandle* rsNew(_mtchHandle* h, const DbProgItem* item) {
    _dbResultHandle* r = create<_dbResultHandle>(h);
    if (r) {
        r->h = h;
        r->item = item;
        r->form = RF_NONE;
        r->state = RS_NORMAL;
    }
    return r;
}

// One binary operation on the two top entries; false on a failure.
bool rsBinary(_dbResultHandle** top, char op) {
    _dbResultHandle* b = *top;
    _dbResultHandle* a = b->below;
    _dbResultHandle* rest = a->below;
    _dbResultHandle* res = nullptr;
    auto done = [&](_dbResultHandle* keep, _dbResultHandle* drop) {
        rsFree(drop);
        res = keep;
    };
    if (!rsLoad(a))
        return false;
    if (op == '/') {
        if (a->state == RS_EMPTY)
            done(b, a);
        else if (a->state == RS_ALL)
            done(a, b);
        else if (b->form != RF_NONE && b->state == RS_ALL)
            done(b, a);
        else if (!rsLoad(b) || !rsCombine(a, b, op, &res))
            return false;
    } else if (op == '&') {
        if (a->state == RS_EMPTY) {
            done(a, b);
        } else {
            if (!rsLoad(b))
                return false;
            if (b->state == RS_EMPTY)
                done(b, a);
            else if (a->state == RS_ALL)
                done(b, a);
            else if (b->state == RS_ALL)
                done(a, b);
            else if (!rsCombine(a, b, op, &res))
                return false;
        }
    } else {
        if (!rsLoad(b))
            return false;
        if (a->state == RS_EMPTY) {
            done(b, a);
        } else if (b->state == RS_EMPTY) {
            done(a, b);
        } else if (a->state == RS_ALL) {
            b->negPending = !b->negPending;
            done(b, a);
        } else if (b->state == RS_ALL) {
            a->negPending = !a->negPending;
            done(a, b);
        } else if (!rsCombine(a, b, op, &res)) {
            return false;
        }
    }
    res->below = rest;
    *top = res;
    return true;
}

bool rsNot(_dbResultHandle* b) {
    if (!rsLoad(b))
        return false;
    if (b->state == RS_EMPTY) {
        rsFreeData(b);
        b->state = RS_ALL;
    } else if (b->state == RS_ALL) {
        b->state = RS_EMPTY;
    } else {
        b->negPending = !b->negPending;
    }
    return true;
}

void rsFreeStack(_dbResultHandle* top) {
    while (top) {
        _dbResultHandle* below = top->below;
        rsFree(top);
        top = below;
    }
}

} // namespace

extern "C" {

_dbResultHandle* MTCH_dbReturnQueryResult(_dbIndexHandle* x) {
    if (!dbValid(x) || !x->hasProgram)
        return nullptr;
    _dbResultHandle* top = nullptr;
    bool ok = true;
    for (int32_t i = 0; i < x->progCount && ok; ++i) {
        const DbProgItem& it = x->prog[i];
        switch (it.op) {
        case 'K':
        case 'N': {
            _dbResultHandle* r = rsNew(x->h, &it);
            if (!r) {
                ok = false;
                break;
            }
            r->below = top;
            top = r;
            break;
        }
        case '#':
            if (top)
                ok = rsNot(top);
            break;
        default:
            if (top && top->below)
                ok = rsBinary(&top, it.op);
            break;
        }
    }
    if (ok && !top)
        top = rsNew(x->h, nullptr);
    if (ok && top) {
        rsFreeStack(top->below);
        top->below = nullptr;
        ok = rsLoad(top) && (top->state == RS_ALL || rsPlain(top));
        top->item = nullptr;
        top->cursor = 0;
        top->readPos = 0;
    }
    if (!ok) {
        rsFreeStack(top);
        return nullptr;
    }
    return top;
}

int MTCH_dbGetNextQueryResult(_dbResultHandle* r) {
    if (!r || r->state == RS_EMPTY)
        return 0;
    if (r->state == RS_ALL) {
        // Given once: a caller that reads on until 0 must not spin.
        if (r->allGiven)
            return 0;
        r->allGiven = true;
        return -1;
    }
    if (r->form == RF_ARRAY) {
        while (r->readPos < r->count) {
            int32_t v = r->arr[r->readPos++];
            if (v > 0)
                return v;
        }
        return 0;
    }
    int64_t limit = static_cast<int64_t>(r->nslots) * DB_BITS_PER_PAGE;
    while (r->cursor < limit) {
        int64_t v = r->cursor++;
        int32_t k = static_cast<int32_t>(v / DB_BITS_PER_PAGE);
        if (!r->chunks[k]) {
            r->cursor = static_cast<int64_t>(k + 1) * DB_BITS_PER_PAGE;
            continue;
        }
        int32_t b = static_cast<int32_t>(v % DB_BITS_PER_PAGE);
        if (b % 8 == 0 && r->chunks[k][b / 8] == 0) {
            r->cursor = v + 8;
            continue;
        }
        if (v > 0 && v <= 0x7fffffff && (r->chunks[k][b / 8] & (0x80 >> (b % 8))))
            return static_cast<int>(v);
    }
    return 0;
}

void MTCH_dbDeleteQueryResult(_dbResultHandle* r) {
    rsFree(r);
}

} // extern "C"

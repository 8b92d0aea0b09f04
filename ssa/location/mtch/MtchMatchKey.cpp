/*
 * Builds named, fixed-width text records from dictionary tables and moves field values in and out
 * of them. A handle owns a linked list of keys, and each key owns its field layout and one
 * character buffer in which the fields lie end to end. Loading checks all table rows first, then
 * builds the key and links it in; setting a field pads or cuts the value to its slice, and the
 * getters read the slice back. Lookups share a one-entry cache in the handle, which must be
 * dropped when a key is freed. The handle has to be initialised before any key is loaded, and
 * closing it frees the keys still held.
 */
#include "MtchMatchKey.h"

#include <cstring>

#include "MtchTable.h"
#include "MtchUtil.h"

namespace qm {

// The name is at most two characters and a zero. The offset counts from 0 within the key's record,
// where no separator or zero stands between fields.
struct MkField {
    char name[3];
    int16_t offset;
    int16_t length;
    char type;
    char subtype;
    char missing;
};

// The length is the sum of all field lengths; the record is allocated one byte longer than that.
struct MkKey {
    char name[MK_KEY_NAME_MAX + 1];
    MkField* fields;
    int16_t count;
    int16_t length;
    char* record;
    MkKey* next;
};

} // namespace qm

namespace {

using qm::MkField;
using qm::MkKey;

// Indexed directly by return code, so the order must follow the code numbers. Leading blanks are
// part of the texts handed out.
const char* const mkCodeTexts[] = {"",
                                   "No memory for loading match key",
                                   "Match key dictionary file not found",
                                   "Match key name already used",
                                   "Match key dictionary entry invalid",
                                   " Match key name invalid or not found",
                                   "Match key field name not found",
                                   " MTCH_mkSet found numeric name with too many digits",
                                   " mkDictLoad: numeric name field too short - must be > 2"};

} // namespace

// The last pointer refers to a key in the list and owns nothing; lastName is the name under which
// it was found.
struct _mkKeyHandle {
    qm::MkKey* keys;
    char lastName[MK_KEY_NAME_MAX + 1];
    qm::MkKey* last;
    TblContext* tables;
    _mtchHandle* h;
};

namespace {

// Finds a key regardless of letter case, trying the last one found before walking the list. Names
// that are empty or longer than the limit are refused up front, so a name that gets cached fits
// lastName uncut.
MkKey* mkFindKey(_mkKeyHandle* mk, const char* name) {
    if (!mk || !name || !*name || std::strlen(name) > MK_KEY_NAME_MAX)
        return nullptr;
    if (mk->last && STR_CmpI(mk->lastName, name) == 0)
        return mk->last;
    for (MkKey* k = mk->keys; k; k = k->next) {
        if (STR_CmpI(k->name, name) == 0) {
            qm::copyText(mk->lastName, sizeof mk->lastName, name);
            mk->last = k;
            return k;
        }
    }
    return nullptr;
}

// Compares without regard to case in row order, so with duplicate names the first row wins.
MkField* mkFindField(MkKey* k, const char* name) {
    if (!name)
        return nullptr;
    for (int i = 0; i < k->count; ++i)
        if (STR_CmpI(k->fields[i].name, name) == 0)
            return &k->fields[i];
    return nullptr;
}

// Releases the parts before the struct that points to them. It does not unlink the key, so the
// caller must have taken it off the list or be discarding the list.
void mkFreeKey(_mtchHandle* h, MkKey* k) {
    if (!k)
        return;
    MTCHCB_Free(h, k->fields);
    MTCHCB_Free(h, k->record);
    MTCHCB_Free(h, k);
}

// Accepts a non-empty run of digits up to 100000 and leaves the value untouched on failure.
// Leading zeros are fine: "00012" gives 12.
bool mkAllDigits(const char* s, int32_t* value) {
    if (!*s)
        return false;
    int64_t v = 0;
    for (; *s; ++s) {
        if (*s < '0' || *s > '9')
            return false;
        v = v * 10 + (*s - '0');
        // Testing after each digit keeps the sum small, so a digit string of any length cannot
        // overflow.
        if (v > 100000)
            return false;
    }
    *value = static_cast<int32_t>(v);
    return true;
}

struct MkRow {
    char c[4][TBL_LINE_MAX + 2];
};

} // namespace

extern "C" {

int MTCH_mkInit(_mtchHandle* lib, _mkKeyHandle** out) {
    if (!out)
        return MK_NO_MEMORY;
    *out = nullptr;
    // The key list and the cache are not set below, so they depend on this call returning cleared
    // memory.
    _mkKeyHandle* mk = qm::create<_mkKeyHandle>(lib);
    if (!mk)
        return MK_NO_MEMORY;
    mk->h = lib;
    if (tblInit(lib, &mk->tables) != TBL_OK) {
        MTCHCB_Free(lib, mk);
        return MK_NO_MEMORY;
    }
    *out = mk;
    return MK_OK;
}

int MTCH_mkClose(_mkKeyHandle* mk) {
    if (!mk)
        return MK_BAD_KEY;
    // Saved first, because the handle itself is freed last and the library is needed for that call
    // too.
    _mtchHandle* h = mk->h;
    tblClose(mk->tables);
    // Keys still held go with the handle: nothing else could free them.
    MkKey* k = mk->keys;
    while (k) {
        // The link must be read before the key holding it is freed.
        MkKey* next = k->next;
        mkFreeKey(h, k);
        k = next;
    }
    MTCHCB_Free(h, mk);
    return MK_OK;
}

_mtchHandle* mkLibrary(_mkKeyHandle* mk) {
    return mk ? mk->h : nullptr;
}
TblContext* mkTables(_mkKeyHandle* mk) {
    return mk ? mk->tables : nullptr;
}

// Turns one dictionary table into a key. The table serves only as a staging area: once it has
// loaded, each way out clears it, and the key is linked in only when complete, so a failed load
// leaves the list as it was.
int mkDictLoad(_mkKeyHandle* mk, const char* keyName, const char* tableName, const char* path) {
    if (!mk || !keyName || !*keyName || std::strlen(keyName) > MK_KEY_NAME_MAX)
        return MK_BAD_KEY;
    // Names that differ only in case count as the same key.
    for (MkKey* k = mk->keys; k; k = k->next)
        if (STR_CmpI(k->name, keyName) == 0)
            return MK_NAME_USED;
    int rc = tblLoad(mk->tables, tableName, path ? path : "", 'I');
    if (rc != TBL_OK)
        return rc == TBL_NOT_FOUND ? MK_DICT_NOT_FOUND
                                   : (rc == TBL_NO_MEMORY ? MK_NO_MEMORY : MK_BAD_ENTRY);
    _mtchHandle* h = mk->h;
    int rows = tblRows(mk->tables, tableName);
    if (rows <= 0) {
        tblClear(mk->tables, tableName);
        return MK_BAD_ENTRY;
    }
    // Check every row before anything is allocated.
    MkRow* row = qm::create<MkRow>(h);
    if (!row) {
        tblClear(mk->tables, tableName);
        return MK_NO_MEMORY;
    }
    int32_t total = 0;
    rc = MK_OK;
    // Table rows and columns count from 1, while the cells of the row buffer count from 0.
    for (int r = 1; r <= rows && rc == MK_OK; ++r) {
        for (int c = 0; c < 4; ++c) {
            if (tblLine(mk->tables, tableName, r, c + 1, row->c[c], sizeof row->c[c]) != TBL_OK) {
                rc = MK_BAD_ENTRY;
                break;
            }
        }
        if (rc != MK_OK)
            break;
        const char* name = row->c[0];
        const char* type = row->c[1];
        const char* missing = row->c[3];
        int32_t len;
        // Allowed types are N, NS, M, MN and C, in capitals. The length test on the missing code
        // must come before strchr, which would otherwise find the terminating zero of an empty
        // cell and accept it.
        if (std::strlen(name) > 2 || std::strlen(type) > 2 || std::strlen(type) < 1 ||
            (type[0] != 'N' && type[0] != 'M' && type[0] != 'C') || std::strlen(missing) != 1 ||
            !std::strchr("SZNX9", missing[0]) ||
            (type[1] &&
             !((type[0] == 'N' && type[1] == 'S') || (type[0] == 'M' && type[1] == 'N')))) {
            rc = MK_BAD_ENTRY;
            break;
        }
        if (!mkAllDigits(row->c[2], &len) || len < 1 || len > MK_FIELD_MAX) {
            rc = MK_BAD_ENTRY;
            break;
        }
        // MTCH_mkSet puts three blanks before a one-digit name, so four is the shortest length
        // that still leaves room for the digit.
        if (type[0] == 'M' && type[1] == 'N' && len < 4) {
            rc = MK_NAME_FIELD_SHORT;
            break;
        }
        // Checked row by row, since the total and the offsets are later narrowed to int16_t.
        total += len;
        if (total > MK_RECORD_MAX)
            rc = MK_BAD_ENTRY;
    }
    if (rc != MK_OK) {
        MTCHCB_Free(h, row);
        tblClear(mk->tables, tableName);
        return rc;
    }
    MkKey* key = qm::create<MkKey>(h);
    if (key) {
        key->record = qm::createArray<char>(h, static_cast<size_t>(total) + 1);
        key->fields = qm::createArray<MkField>(h, static_cast<size_t>(rows));
    }
    // Both pointers are assigned before this test, so mkFreeKey can take a partly built key, and
    // it accepts a null one.
    if (!key || !key->record || !key->fields) {
        mkFreeKey(h, key);
        MTCHCB_Free(h, row);
        tblClear(mk->tables, tableName);
        return MK_NO_MEMORY;
    }
    qm::copyText(key->name, sizeof key->name, keyName);
    key->count = static_cast<int16_t>(rows);
    key->length = static_cast<int16_t>(total);
    // Fields that are never set therefore read as blanks.
    std::memset(key->record, ' ', static_cast<size_t>(total));
    int16_t offset = 0;
    // The row buffer holds one row at a time, so the cells, already checked, are read again here.
    for (int r = 1; r <= rows; ++r) {
        for (int c = 0; c < 4; ++c)
            tblLine(mk->tables, tableName, r, c + 1, row->c[c], sizeof row->c[c]);
        MkField& f = key->fields[r - 1];
        qm::copyText(f.name, sizeof f.name, row->c[0]);
        f.type = row->c[1][0] == 'C' ? 'C' : (row->c[1][0] == 'N' ? 'N' : 'M');
        // For a one-letter type this is the terminating zero, so a subtype of 0 means none.
        f.subtype = row->c[1][1];
        int32_t len = 0;
        mkAllDigits(row->c[2], &len);
        f.length = static_cast<int16_t>(len);
        f.offset = offset;
        // Lengths 10, 2 and 5 give offsets 0, 10 and 12 and a record length of 17.
        offset = static_cast<int16_t>(offset + len);
        f.missing = static_cast<char>(TOUPPER(static_cast<unsigned char>(row->c[3][0])));
    }
    MTCHCB_Free(h, row);
    key->next = mk->keys;
    mk->keys = key;
    tblClear(mk->tables, tableName);
    return MK_OK;
}

int MTCH_mkFree(_mkKeyHandle* mk, const char* keyName) {
    if (!mk)
        return MK_BAD_KEY;
    // Walking the address of each link lets the first key be removed in the same way as a later
    // one.
    MkKey** link = &mk->keys;
    while (*link && STR_CmpI((*link)->name, keyName ? keyName : "") != 0)
        link = &(*link)->next;
    if (!*link)
        return MK_BAD_KEY;
    MkKey* k = *link;
    *link = k->next;
    // Without this reset the next lookup of the same name would return the freed key.
    mk->last = nullptr;
    mk->lastName[0] = 0;
    mkFreeKey(mk->h, k);
    return MK_OK;
}

// Writes a value into its slice of the record, always filling the full field width and never
// writing a terminating zero. Type, subtype and content decide whether leading zeros go and on
// which side the blanks stand.
int MTCH_mkSet(_mkKeyHandle* mk, const char* keyName, const char* fieldName, const char* value) {
    MkKey* k = mkFindKey(mk, keyName);
    if (!k)
        return MK_BAD_KEY;
    MkField* f = mkFindField(k, fieldName);
    if (!f)
        return MK_BAD_FIELD;
    if (!value)
        value = "";
    // Only letters make a value non-numeric, so "12-3" and an empty value both count as numeric.
    bool numeric = true;
    for (const char* p = value; *p; ++p)
        if (CHAR_IsCharAlpha(static_cast<unsigned char>(*p))) {
            numeric = false;
            break;
        }
    const char* v = value;
    // "00120" becomes "120" here, while a plain N field keeps its zeros.
    if ((f->type == 'N' && f->subtype == 'S') || (f->type == 'M' && numeric)) {
        while (*v == '0')
            ++v;
        if (!*v && *value == '0')
            v = value + std::strlen(value) - 1; // all zeros: "0"
    }
    size_t L = std::strlen(v);
    size_t F = static_cast<size_t>(f->length);
    char* dst = k->record + f->offset;
    // M fields switch sides by content: "12" goes to the right edge, "12A" to the left.
    bool right = f->type == 'N' || (f->type == 'M' && f->subtype != 'N' && numeric);
    if (f->type == 'M' && f->subtype == 'N') {
        size_t D = 0;
        while (v[D] >= '0' && v[D] <= '9')
            ++D;
        // Lines up the leading digits so that they end in the fourth column: "7" gets three
        // blanks, "42B" two, "123" one. Names with four digits, or starting with no digit, begin
        // at the left edge.
        size_t prefix = D == 1 ? 3 : (D == 2 ? 2 : (D == 3 ? 1 : 0));
        // The value is still stored, from the left edge, and the call still succeeds.
        if (D > 4) {
            prefix = 0;
            MTCHCB_Printf(mk->h, "Bad numeric name for input:  %s  - continuing\n", v);
        }
        std::memset(dst, ' ', F);
        // Start and count are clamped to the field, so surplus characters fall off the end rather
        // than run into the next field.
        size_t at = prefix < F ? prefix : F;
        size_t n = L < F - at ? L : F - at;
        std::memcpy(dst + at, v, n);
        return MK_OK;
    }
    if (L >= F) {
        // A value that is too long keeps its end when right-aligned and its start otherwise: in
        // three columns "12345" leaves "345" and "ABCD" leaves "ABC".
        std::memcpy(dst, right ? v + (L - F) : v, F);
    } else if (right) {
        std::memset(dst, ' ', F - L);
        std::memcpy(dst + (F - L), v, L);
    } else {
        std::memcpy(dst, v, L);
        std::memset(dst + L, ' ', F - L);
    }
    return MK_OK;
}

// The size includes the terminating zero; a negative size means no limit, and the buffer must then
// hold the field length plus one. Padding blanks are returned as stored. A null buffer or a size
// of 0 writes nothing but still reports success.
int MTCH_mkGetBuf(_mkKeyHandle* mk, const char* keyName, const char* fieldName, char* dst,
                  int size) {
    MkKey* k = mkFindKey(mk, keyName);
    if (!k)
        return MK_BAD_KEY;
    MkField* f = mkFindField(k, fieldName);
    if (!f)
        return MK_BAD_FIELD;
    if (!dst || size == 0)
        return MK_OK;
    int n = f->length;
    // With size 4 and a field of 10, three characters and the zero are written.
    if (size > 0 && size - 1 < n)
        n = size - 1;
    std::memcpy(dst, k->record + f->offset, static_cast<size_t>(n));
    dst[n] = 0;
    return MK_OK;
}

int MTCH_mkGet(_mkKeyHandle* mk, const char* keyName, const char* fieldName, char* dst) {
    return MTCH_mkGetBuf(mk, keyName, fieldName, dst, -1);
}

int MTCH_mkClear(_mkKeyHandle* mk, const char* keyName) {
    MkKey* k = mkFindKey(mk, keyName);
    if (!k)
        return MK_BAD_KEY;
    std::memset(k->record, ' ', static_cast<size_t>(k->length));
    return MK_OK;
}

// The destination needs the key length plus one byte. A zero byte in the record ends the copied
// text early, and strncpy fills the rest with zeros.
int MTCH_mkCopy(_mkKeyHandle* mk, const char* keyName, char* dst) {
    MkKey* k = mkFindKey(mk, keyName);
    if (!k)
        return MK_BAD_KEY;
    if (!dst)
        return MK_OK;
    std::strncpy(dst, k->record, static_cast<size_t>(k->length));
    dst[k->length] = 0;
    return MK_OK;
}

// Replaces the whole record without looking at field types or alignment. The tail after a short
// source becomes zero bytes, not blanks, so a field lying wholly in it reads back as an empty
// string.
int MTCH_mkCopyFromString(_mkKeyHandle* mk, const char* keyName, const char* src) {
    MkKey* k = mkFindKey(mk, keyName);
    if (!k)
        return MK_BAD_KEY;
    if (!src)
        src = "";
    // Bounding the scan by the key length cuts a longer source and means it needs no terminating
    // zero within that length.
    size_t n = strnlen(src, static_cast<size_t>(k->length));
    std::memcpy(k->record, src, n);
    std::memset(k->record + n, 0, static_cast<size_t>(k->length) - n);
    return MK_OK;
}

// Each output pointer may be null to skip that item. The type takes exactly two characters, with 0
// in the second when there is no subtype.
int MTCH_mkAttrib(_mkKeyHandle* mk, const char* keyName, const char* fieldName, char type[2],
                  short* offset, short* length, char* missing) {
    MkKey* k = mkFindKey(mk, keyName);
    if (!k)
        return MK_BAD_KEY;
    MkField* f = mkFindField(k, fieldName);
    if (!f)
        return MK_BAD_FIELD;
    if (type) {
        type[0] = f->type;
        type[1] = f->subtype;
    }
    if (offset)
        *offset = f->offset;
    if (length)
        *length = f->length;
    if (missing)
        *missing = f->missing;
    return MK_OK;
}

int MTCH_mkGetNumFields(_mkKeyHandle* mk, const char* keyName, short* count) {
    MkKey* k = mkFindKey(mk, keyName);
    if (!k)
        return MK_BAD_KEY;
    if (count)
        *count = k->count;
    return MK_OK;
}

int MTCH_mkGetLen(_mkKeyHandle* mk, const char* keyName, short* length) {
    MkKey* k = mkFindKey(mk, keyName);
    if (!k)
        return MK_BAD_KEY;
    if (length)
        *length = k->length;
    return MK_OK;
}

// Fields are numbered from 1 in row order, so a caller can count up until MK_BAD_FIELD. With three
// fields, 4 is refused, while 0 or a negative index gives the first. The name buffer needs three
// bytes.
int MTCH_mkGetFieldDef(_mkKeyHandle* mk, const char* keyName, int index, char* name, char type[3],
                       short* offset, short* length) {
    MkKey* k = mkFindKey(mk, keyName);
    if (!k)
        return MK_BAD_KEY;
    if (index > k->count)
        return MK_BAD_FIELD;
    if (index < 1)
        index = 1;
    const MkField& f = k->fields[index - 1];
    if (name)
        std::strcpy(name, f.name);
    if (type) {
        type[0] = f.type;
        type[1] = f.subtype;
        type[2] = 0;
    }
    if (offset)
        *offset = f.offset;
    if (length)
        *length = f.length;
    return MK_OK;
}

// Returns 0 in every case; the answer is in the text, whose buffer must hold the longest message.
// The upper bound 8 is the last index of the text table and has to move with it.
int MTCH_mkQueryCodeEnum(int code, char* text) {
    if (!text)
        return 0;
    std::strcpy(text, code >= 0 && code <= 8 ? mkCodeTexts[code] : "Return code undefined");
    return 0;
}

} // extern "C"

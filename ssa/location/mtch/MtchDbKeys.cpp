// Keyed index operations: finding, inserting and deleting keys in the key
// pages of the trie, record sets held directly, as relations of chained
// slots or as bit maps, page splits and fuses, the insert cache, key
// enumeration and the bit-mask work area.
#include <algorithm>
#include <cstring>

#include "MtchDbInternal.h"

namespace {

using namespace qm;

// Fill level in bytes up to which a key page counts as thin. afterRemove fuses a page only at 402
// bytes or fewer, with a sibling page of at most 403, so the joined page stays well under the 1008
// body bytes.
const int DB_FUSE_FILL = 402;
// When a deletion leaves this many records or fewer in a bit map, deleteBit turns it back into a
// relation. 74 records then take 9 slots: eight with 9 records and a last one with 2.
const int DB_BITMAP_BACK = 74;

// Where findEntry found a key. It holds only while no entry of that page is removed or moved,
// since removeEntry shifts the later entries down. On DB_KEY_NOT_FOUND only leafPage has a
// meaning, and insertNoCache uses it to place the new entry.
struct KeyPos {
    int32_t leafPage; // first page of the leaf (0 none)
    int32_t page;     // page holding the entry
    int32_t offset;   // of the entry in the body
    int32_t keyLen;
    unsigned char data[8];
};

// The first four of the 8 data bytes depend on the kind in byte 4: the record itself for a direct
// entry, the first slot's page for a relation, the first page of the chain for a bit map.
int32_t entValue(const unsigned char* d) {
    return getI32(d);
}
int entKind(const unsigned char* d) {
    return d[4];
}
// Only a relation uses this byte. Together with entValue it names the first slot; the other kinds
// store 0 here.
int entSlot(const unsigned char* d) {
    return d[5];
}
void entSet(unsigned char* d, int32_t value, int kind, int slot) {
    putI32(d, value);
    d[4] = static_cast<unsigned char>(kind);
    d[5] = static_cast<unsigned char>(slot);
    d[6] = d[7] = 0;
}

// A page of this index of the given kind, or DB_NO_SPACE.
int readOwnPage(_dbIndexHandle* x, int32_t pno, unsigned char* buf, int kind, const char* caller) {
    // Page numbers come from links stored in the file, so the range is tested before the read.
    // Page 0 stands for no page and is refused too.
    if (pno < 1 || pno > dbHighestPage(x->file))
        return DB_NO_SPACE;
    if (dbReadPage(x->file, buf, pno, caller) != DB_OK)
        return DB_NO_SPACE;
    // Kind and owner must both fit, so a wrong link can't make a relation page be read as a key
    // page, or let one index change the pages of another.
    if (pgKind(buf) != kind || pgOwner(buf) != x->seq)
        return DB_NO_SPACE;
    // Only key pages have their fill limited to the body, because the entry walk depends on it.
    // The first page of a bit map keeps its record count in the same field, and that may go up to
    // 65535.
    if (kind == PK_KEY && pgFill(buf) > DBP_BODY)
        return DB_NO_SPACE;
    return DB_OK;
}

// The target page number is read from the buffer's own header, so the buffer must come from
// readOwnPage or dbFreePage and its number must not be changed in between.
int writePage(_dbIndexHandle* x, const unsigned char* buf) {
    return dbWritePage(x->file, buf, pgNumber(buf), "WritePage");
}

// An exact match compares the whole key, with any part after a backslash. The other form compares
// up to the entry's first backslash, so the text SMITH finds the entries SMITH and SMITH\12 but
// not SMITHS.
bool keyMatches(const char* entry, const char* key, bool exact) {
    if (exact)
        return STR_CmpI(entry, key) == 0;
    size_t i = 0;
    while (entry[i] && entry[i] != '\\' && entry[i] == key[i])
        ++i;
    return entry[i] == '\\' || (entry[i] == 0 && key[i] == 0);
}

// Scans the leaf of the key's hash; DB_OK with the position, DB_KEY_NOT_FOUND
// or DB_NO_SPACE for a damaged file. page receives the entry's page.
int findEntry(_dbIndexHandle* x, const char* key, bool exact, KeyPos* pos, unsigned char* page) {
    // Clearing the position first makes leafPage 0 mean that the trie leaf has no page yet, which
    // insertNoCache tests.
    std::memset(pos, 0, sizeof *pos);
    uint32_t hash = dbCalc(x, key);
    // The descent also leaves its nodes in x->path and x->depth. insertNoCache, insertFull and
    // afterRemove change the leaf node through these, so no other descent may come between the
    // search and that change.
    if (dbFindPage(x, hash, &pos->leafPage) != DB_OK)
        return DB_NO_SPACE;
    int32_t p = pos->leafPage;
    // A chain can't hold more pages than the file has. The counter turns a chain that loops back
    // on itself into DB_NO_SPACE instead of an endless walk; the other page walks use the same
    // bound.
    int64_t guard = static_cast<int64_t>(dbHighestPage(x->file)) + 1;
    while (p != 0) {
        if (--guard < 0 || readOwnPage(x, p, page, PK_KEY, "FindEntry") != DB_OK)
            return DB_NO_SPACE;
        DbEntryRef e;
        // An entry is the key text, a zero byte and 8 data bytes, hence the step of keyLen + 9.
        for (int32_t off = 0; dbEntryAt(page, off, &e); off += e.keyLen + 9) {
            if (keyMatches(e.key, key, exact)) {
                pos->page = p;
                pos->offset = off;
                pos->keyLen = e.keyLen;
                std::memcpy(pos->data, e.data, 8);
                return DB_OK;
            }
        }
        p = pgNext(page);
    }
    return DB_KEY_NOT_FOUND;
}

// The 9 extra bytes are the zero byte and the 8 data bytes. A key of 6 characters takes 15 bytes,
// so it still fits at a fill of 993 and no longer at 994.
bool pageHasRoom(const unsigned char* page, size_t keyLen) {
    return pgFill(page) + keyLen + 9 <= DBP_BODY;
}

// Adds the entry behind the last one and moves the fill. The room is not tested here: callers
// check it first, or move entries between pages where the total is known to fit. Only the buffer
// changes, and the caller writes it.
void appendEntry(unsigned char* page, const char* key, size_t keyLen, const unsigned char* data) {
    unsigned char* body = page + DBP_HEADER;
    int32_t fill = pgFill(page);
    std::memcpy(body + fill, key, keyLen);
    body[fill + keyLen] = 0;
    std::memcpy(body + fill + keyLen + 1, data, 8);
    fill += static_cast<int32_t>(keyLen + 9);
    pgSetFill(page, static_cast<uint16_t>(fill));
    // The byte behind the last entry is kept zero while the body has one left. At a fill of 1008
    // it would lie outside the page.
    if (fill < DBP_BODY)
        body[fill] = 0;
}

// Closes the gap by moving the later entries down and clears the freed tail. Offsets kept for
// later entries of this page are wrong afterwards.
void removeEntry(unsigned char* page, int32_t offset, int32_t keyLen) {
    unsigned char* body = page + DBP_HEADER;
    int32_t fill = pgFill(page);
    int32_t size = keyLen + 9;
    std::memmove(body + offset, body + offset + size, static_cast<size_t>(fill - offset - size));
    fill -= size;
    std::memset(body + fill, 0, static_cast<size_t>(DBP_BODY - fill));
    pgSetFill(page, static_cast<uint16_t>(fill));
}

// Rewrites an entry's data bytes in its page.
int updateEntry(_dbIndexHandle* x, const KeyPos& pos, const unsigned char* data) {
    unsigned char page[DBP_SIZE];
    if (readOwnPage(x, pos.page, page, PK_KEY, "UpdateEntry") != DB_OK)
        return DB_NO_SPACE;
    std::memcpy(page + DBP_HEADER + pos.offset + pos.keyLen + 1, data, 8);
    return writePage(x, page);
}

// Relation slots.
unsigned char* slotAt(unsigned char* page, int slot) {
    return page + DBP_HEADER + slot * DB_SLOT_SIZE;
}

// Takes the head of the index's chain of free slots, which the root page names by page and slot.
// With an empty chain a new relation page is fetched and its slot 0 becomes the head.
int takeSlot(_dbIndexHandle* x, int32_t* pageOut, int* slotOut) {
    int32_t hp, hs;
    dbRootGetFreeRel(x, &hp, &hs);
    unsigned char page[DBP_SIZE];
    if (hp == 0) {
        hp = dbFreePage(x->file, page, PK_REL, x->seq, "FreeRel");
        if (hp == 0)
            return DB_NO_SPACE;
        // The fresh page is written before a slot of it is used, and the code below then treats it
        // like one that was already in the chain.
        if (writePage(x, page) != DB_OK)
            return DB_NO_SPACE;
        hs = 0;
    } else if (readOwnPage(x, hp, page, PK_REL, "FreeRel") != DB_OK || hs < 0 ||
               hs >= DB_SLOTS_PER_PAGE) {
        return DB_NO_SPACE;
    }
    unsigned char* s = slotAt(page, hs);
    // A slot in the free chain must carry the mark 5. Anything else means the chain leads into a
    // slot in use, and taking it would overwrite the records of another key.
    if (s[40] != 5) {
        MTCH_ErrMsg(x->h,
                    "Relation slot is not free, FreeRel %ld/%d.  Check for available disk "
                    "space.",
                    static_cast<long>(hp), hs);
        return DB_NO_SPACE;
    }
    // A free slot keeps the next free one in its first four bytes and in byte 41. A link outside
    // the file or the page ends the chain here, so that the next call fetches a new page.
    int32_t np = getI32(s);
    int ns = s[41];
    if (np < 0 || np > dbHighestPage(x->file) || ns >= DB_SLOTS_PER_PAGE)
        np = 0, ns = 0;
    // Clearing gives state 0 and ten zero records, which reads as an empty last slot. The new
    // chain head is stored only after this write has worked.
    std::memset(s, 0, DB_SLOT_SIZE);
    if (writePage(x, page) != DB_OK)
        return DB_NO_SPACE;
    dbRootSetFreeRel(x, np, ns);
    *pageOut = hp;
    *slotOut = hs;
    return DB_OK;
}

// Every kept relation position is checked again after a slot went back or a
// relation was rewritten.
void forgetRelationPositions(_dbIndexHandle* x) {
    // One step of the stamp makes the kept items out of date at once, without a walk over the
    // table. insertRel fills an item again when it next needs it.
    x->relStamp++;
}

// Puts the slot at the head of the free chain: it gets the old head as its link, then the root
// names it. The slot's records are lost, so callers must have read or moved them before.
int returnSlot(_dbIndexHandle* x, int32_t pno, int slot) {
    forgetRelationPositions(x);
    unsigned char page[DBP_SIZE];
    if (readOwnPage(x, pno, page, PK_REL, "ReturnRel") != DB_OK)
        return DB_NO_SPACE;
    int32_t hp, hs;
    dbRootGetFreeRel(x, &hp, &hs);
    unsigned char* s = slotAt(page, slot);
    std::memset(s, 0, DB_SLOT_SIZE);
    putI32(s, hp);
    s[40] = 5;
    s[41] = static_cast<unsigned char>(hs);
    if (writePage(x, page) != DB_OK)
        return DB_NO_SPACE;
    dbRootSetFreeRel(x, pno, slot);
    return DB_OK;
}

struct SlotRef {
    int32_t page;
    int slot;
};

// Growable arrays from the memory callbacks.
template <class T> struct CbArray {
    _mtchHandle* h;
    T* items = nullptr;
    int32_t count = 0;
    int32_t cap = 0;
    explicit CbArray(_mtchHandle* hh) : h(hh) {}
    ~CbArray() { MTCHCB_Free(h, items); }
    CbArray(const CbArray&) = delete;
    CbArray& operator=(const CbArray&) = delete;
    bool push(const T& v) {
        if (count == cap) {
            int32_t n = cap ? cap * 2 : 32;
            // The limit keeps the size in bytes below 1 GB and so also keeps cap * 2 from
            // overflowing. When push gives false, the items stored before are still there.
            if (n > 0x3fffffff / static_cast<int32_t>(sizeof(T)))
                return false;
            T* p = createArray<T>(h, static_cast<size_t>(n));
            if (!p)
                return false;
            if (items)
                std::memcpy(p, items, sizeof(T) * static_cast<size_t>(count));
            MTCHCB_Free(h, items);
            items = p;
            cap = n;
        }
        items[count++] = v;
        return true;
    }
    T* release() {
        T* p = items;
        items = nullptr;
        count = cap = 0;
        return p;
    }
};

// Walks a relation: its records in slot order and the slots it uses.
int walkRelation(_dbIndexHandle* x, int32_t pno, int slot, CbArray<int32_t>* records,
                 CbArray<SlotRef>* slots) {
    unsigned char page[DBP_SIZE];
    // Counts slots, not pages: a relation can't have more slots than the file has pages times 22,
    // so a link that leads back ends in DB_NO_SPACE.
    int64_t guard = (static_cast<int64_t>(dbHighestPage(x->file)) + 1) * DB_SLOTS_PER_PAGE;
    for (;;) {
        if (--guard < 0 || slot < 0 || slot >= DB_SLOTS_PER_PAGE ||
            readOwnPage(x, pno, page, PK_REL, "Relation") != DB_OK)
            return DB_NO_SPACE;
        if (slots && !slots->push(SlotRef{pno, slot}))
            return DB_NO_SPACE;
        unsigned char* s = slotAt(page, slot);
        // A relation must not lead into a free slot. Its first field would be a page number and
        // would be taken for a record.
        if (s[40] == 5)
            return DB_NO_SPACE;
        bool continued = s[40] == 3;
        // In a continued slot the tenth field holds the page of the next slot, so only nine fields
        // are records. In the last slot all ten may be.
        int n = continued ? 9 : 10;
        for (int i = 0; i < n; ++i) {
            int32_t r = getI32(s + 4 * i);
            if (r == 0)
                break;
            if (records && !records->push(r))
                return DB_NO_SPACE;
        }
        if (!continued)
            return DB_OK;
        pno = getI32(s + 36);
        slot = s[41];
    }
}

// Lays out records in the given slots: every slot but the last holds 9
// records and the link, the last the rest (at most 10).
int writeRelation(_dbIndexHandle* x, const int32_t* records, int32_t n, const SlotRef* slots,
                  int32_t nslots) {
    // Each slot's page is read and written separately. Several slots often share a page, and the
    // next read must show what was just written for the slot before.
    unsigned char page[DBP_SIZE];
    int32_t at = 0;
    for (int32_t i = 0; i < nslots; ++i) {
        if (readOwnPage(x, slots[i].page, page, PK_REL, "WriteRel") != DB_OK)
            return DB_NO_SPACE;
        unsigned char* s = slotAt(page, slots[i].slot);
        std::memset(s, 0, DB_SLOT_SIZE);
        bool last = i == nslots - 1;
        // The count of slots must come from slotsNeeded, or the last slot would get more than its
        // ten fields. For 20 records and 3 slots the takes are 9, 9 and 2.
        int take = last ? n - at : 9;
        for (int k = 0; k < take && at < n; ++k)
            putI32(s + 4 * k, records[at++]);
        if (!last) {
            // Only continued slots get a link and state 3. The last one keeps the zero state from
            // the memset, which is also how deleteRel cuts a relation short.
            putI32(s + 36, slots[i + 1].page);
            s[40] = 3;
            s[41] = static_cast<unsigned char>(slots[i + 1].slot);
        }
        if (writePage(x, page) != DB_OK)
            return DB_NO_SPACE;
    }
    return DB_OK;
}

int32_t slotsNeeded(int32_t n) {
    // Above 10 records this is (n - 1) / 9 rounded up, because the last slot holds one more than
    // the others. 11 records give 18 / 9 = 2 slots, 19 give 26 / 9 = 2 (9 + 10), and 20 give 27 /
    // 9 = 3.
    return n <= 10 ? 1 : (n - 1 + 8) / 9;
}

// Builds a new relation of n records (n >= 2); its first slot in *first.
int makeRelation(_dbIndexHandle* x, const int32_t* records, int32_t n, SlotRef* first) {
    CbArray<SlotRef> slots(x->h);
    int32_t need = slotsNeeded(n);
    for (int32_t i = 0; i < need; ++i) {
        SlotRef s;
        // The slots must be complete before anything is written. When one can't be had, those
        // already in the list go back to the free chain and the key's entry stays as it was.
        if (takeSlot(x, &s.page, &s.slot) != DB_OK || !slots.push(s)) {
            for (int32_t k = 0; k < slots.count; ++k)
                returnSlot(x, slots.items[k].page, slots.items[k].slot);
            return DB_NO_SPACE;
        }
    }
    if (writeRelation(x, records, n, slots.items, slots.count) != DB_OK)
        return DB_NO_SPACE;
    *first = slots.items[0];
    return DB_OK;
}

// Bit maps.
int bitmapPage(_dbIndexHandle* x, int32_t pno, unsigned char* page) {
    return readOwnPage(x, pno, page, PK_BITMAP, "Bitmap");
}

// Page k of the chain covers the records from k * 8064 on, one bit each, with the highest bit of a
// byte first, so the records come out ascending. Either list may be null; without records only the
// page numbers are gathered.
int collectBitmap(_dbIndexHandle* x, int32_t first, CbArray<int32_t>* records,
                  CbArray<int32_t>* pages) {
    unsigned char page[DBP_SIZE];
    int64_t guard = static_cast<int64_t>(dbHighestPage(x->file)) + 1;
    int32_t k = 0;
    for (int32_t p = first; p != 0; p = pgNext(page), ++k) {
        if (--guard < 0 || bitmapPage(x, p, page) != DB_OK)
            return DB_NO_SPACE;
        if (pages && !pages->push(p))
            return DB_NO_SPACE;
        if (!records)
            continue;
        const unsigned char* body = page + DBP_HEADER;
        for (int b = 0; b < DBP_BODY; ++b) {
            if (!body[b])
                continue;
            for (int bit = 0; bit < 8; ++bit)
                if (body[b] & (0x80 >> bit)) {
                    // Byte 4, bit 4 of the second page gives 1 * 8064 + 4 * 8 + 4 = 8100. The sum
                    // is made in 64 bits because a long chain could pass the range of a record
                    // number. Bit 0 of the first page would be record 0, which doesn't exist, and
                    // is skipped.
                    int64_t r = static_cast<int64_t>(k) * DB_BITS_PER_PAGE + b * 8 + bit;
                    if (r > 0 && r <= 0x7fffffff && !records->push(static_cast<int32_t>(r)))
                        return DB_NO_SPACE;
                }
        }
    }
    return DB_OK;
}

// Turns a relation into a bit map (records in any order).
int relationToBitmap(_dbIndexHandle* x, const KeyPos& pos, const int32_t* records, int32_t n,
                     const SlotRef* slots, int32_t nslots) {
    int32_t maxRec = 0;
    for (int32_t i = 0; i < n; ++i)
        maxRec = std::max(maxRec, records[i]);
    // The highest record decides the length of the chain, and pages without records are made as
    // well. Record 20000 gives 20000 / 8064 + 1 = 3 pages.
    int32_t npages = maxRec / DB_BITS_PER_PAGE + 1;
    CbArray<int32_t> pages(x->h);
    unsigned char page[DBP_SIZE];
    for (int32_t k = 0; k < npages; ++k) {
        // All pages are taken before any is filled, so running out of space gives them back and
        // leaves the relation untouched.
        int32_t p = dbFreePage(x->file, page, PK_BITMAP, x->seq, "RelToBitmap");
        if (p == 0 || !pages.push(p)) {
            if (p != 0)
                dbReturnPage(x->file, page, p, "RelToBitmap");
            for (int32_t i = 0; i < pages.count; ++i)
                if (bitmapPage(x, pages.items[i], page) == DB_OK)
                    dbReturnPage(x->file, page, pages.items[i], "RelToBitmap");
            return DB_NO_SPACE;
        }
        if (writePage(x, page) != DB_OK)
            return DB_NO_SPACE;
    }
    for (int32_t k = 0; k < npages; ++k) {
        if (bitmapPage(x, pages.items[k], page) != DB_OK)
            return DB_NO_SPACE;
        // The pages are linked both ways. The first has no page before it in the chain, so its
        // back link names the key page instead.
        pgSetPrev(page, k == 0 ? pos.page : pages.items[k - 1]);
        pgSetNext(page, k + 1 < npages ? pages.items[k + 1] : 0);
        // The first page's fill is the record count of the whole bit map, held at 65535 when there
        // are more.
        if (k == 0)
            pgSetFill(page, static_cast<uint16_t>(std::min<int32_t>(n, 65535)));
        unsigned char* body = page + DBP_HEADER;
        // Every page goes through the full record list and picks its own part, so the records need
        // no sorting.
        for (int32_t i = 0; i < n; ++i) {
            if (records[i] / DB_BITS_PER_PAGE != k)
                continue;
            int32_t r = records[i] % DB_BITS_PER_PAGE;
            body[r / 8] = static_cast<unsigned char>(body[r / 8] | (0x80 >> (r % 8)));
        }
        if (writePage(x, page) != DB_OK)
            return DB_NO_SPACE;
    }
    // The slots go back only once every bit page is written. The key's entry is switched from the
    // relation to the bit map last.
    for (int32_t i = 0; i < nslots; ++i)
        returnSlot(x, slots[i].page, slots[i].slot);
    unsigned char data[8];
    entSet(data, pages.items[0], EK_BITMAP, 0);
    return updateEntry(x, pos, data);
}

// The position item of the relation whose first slot is (page, slot), made
// when missing; null when the table cannot be had.
SmartListItem* relationPosition(_dbIndexHandle* x, int32_t page, int slot) {
    if (!x->relPositions) {
        x->relPositions = create<SmartList>(x->h);
        if (!x->relPositions)
            return nullptr;
        if (SmartListInit(x->relPositions, x->h) != 0) {
            MTCHCB_Free(x->h, x->relPositions);
            x->relPositions = nullptr;
            return nullptr;
        }
    }
    // The table is searched by two numbers, so the page is split. Its low 16 bits are the first,
    // the rest moved up by 5 with the slot below are the second; slots are under 22 and fit in 5
    // bits. Page 70000, slot 3 gives 4464 and 1 * 32 + 3 = 35.
    const uint32_t p = static_cast<uint32_t>(page);
    return SmartListFind(x->relPositions, static_cast<uint16_t>(p & 0xffffu),
                         static_cast<int32_t>(((p >> 16) << 5) | static_cast<uint32_t>(slot)),
                         nullptr);
}

// Where the next record of a relation goes: its last slot, its record count
// and its highest record.
struct RelationEnd {
    SlotRef last;
    int32_t count;
    int32_t highest;
};

// Appends a record to a relation. The relation's position item keeps its
// last slot, so that an append costs no walk along the relation; the whole
// relation is read only when the item is new or out of date, or when the
// record is not above every record of the relation (to refuse a duplicate).
int insertRel(_dbIndexHandle* x, const KeyPos& pos, int32_t record) {
    SmartListItem* item = relationPosition(x, entValue(pos.data), entSlot(pos.data));
    RelationEnd end;
    // A record above the highest one can't be a duplicate, so no walk is needed. Page 0 marks an
    // item that has not been filled yet, and an old stamp one made before a slot went back.
    const bool known =
        item && item->stamp == x->relStamp && item->page != 0 && record > item->highest;
    if (known) {
        end.last = SlotRef{item->page, item->slot};
        end.count = item->counter - 1;
        end.highest = item->highest;
    } else {
        CbArray<int32_t> records(x->h);
        CbArray<SlotRef> slots(x->h);
        if (walkRelation(x, entValue(pos.data), entSlot(pos.data), &records, &slots) != DB_OK)
            return DB_NO_SPACE;
        end.highest = 0;
        for (int32_t i = 0; i < records.count; ++i) {
            if (records.items[i] == record)
                return DB_RECORD_EXISTS;
            end.highest = std::max(end.highest, records.items[i]);
        }
        end.last = slots.items[slots.count - 1];
        end.count = records.count;
    }
    // Append in the last slot, or continue it in a new one.
    SlotRef last = end.last;
    unsigned char page[DBP_SIZE];
    if (readOwnPage(x, last.page, page, PK_REL, "InsertRel") != DB_OK)
        return DB_NO_SPACE;
    unsigned char* s = slotAt(page, last.slot);
    if (s[40] == 3 || s[40] == 5) // not a last slot: the kept position is wrong
        return DB_NO_SPACE;
    int free = -1;
    // A zero field is free, as record 0 is never stored. The walk stops at the first zero of a
    // slot, so the records must stay without gaps.
    for (int i = 0; i < 10; ++i)
        if (getI32(s + 4 * i) == 0) {
            free = i;
            break;
        }
    if (free >= 0) {
        putI32(s + 4 * free, record);
        if (writePage(x, page) != DB_OK)
            return DB_NO_SPACE;
    } else {
        SlotRef added;
        if (takeSlot(x, &added.page, &added.slot) != DB_OK)
            return DB_NO_SPACE;
        unsigned char np[DBP_SIZE];
        if (readOwnPage(x, added.page, np, PK_REL, "InsertRel") != DB_OK)
            return DB_NO_SPACE;
        unsigned char* ns = slotAt(np, added.slot);
        // The page is read again because takeSlot may have changed this very page. Writing the
        // older buffer would bring the taken slot back as a free one.
        if (readOwnPage(x, last.page, page, PK_REL, "InsertRel") != DB_OK)
            return DB_NO_SPACE;
        s = slotAt(page, last.slot);
        // The full slot's tenth record moves to the new slot, since its field is needed for the
        // link. A slot with 10 records becomes one with 9 and a link, followed by one with 2.
        putI32(ns, getI32(s + 36));
        putI32(ns + 4, record);
        if (added.page == last.page) {
            // Both slots in one page: write once.
            unsigned char* ns2 = slotAt(page, added.slot);
            // The page buffer still holds the new slot empty. Without this copy its write would
            // lose the two records set in np.
            std::memcpy(ns2, ns, DB_SLOT_SIZE);
            putI32(s + 36, added.page);
            s[40] = 3;
            s[41] = static_cast<unsigned char>(added.slot);
            if (writePage(x, page) != DB_OK)
                return DB_NO_SPACE;
        } else {
            // The new slot is written before the link that leads to it, so a failed first write
            // leaves the relation as it was.
            if (writePage(x, np) != DB_OK)
                return DB_NO_SPACE;
            putI32(s + 36, added.page);
            s[40] = 3;
            s[41] = static_cast<unsigned char>(added.slot);
            if (writePage(x, page) != DB_OK)
                return DB_NO_SPACE;
        }
        end.last = added;
    }
    end.count++;
    end.highest = std::max(end.highest, record);
    // The item is brought up to date after the append, so that a run of rising records for one key
    // needs the full walk only once.
    if (item) {
        item->page = end.last.page;
        item->slot = static_cast<uint8_t>(end.last.slot);
        item->counter = end.count + 1;
        item->highest = end.highest;
        item->stamp = x->relStamp;
    }
    // The counter of the relation is its record count + 1.
    int32_t counter = end.count + 1;
    // Only 16-bit indexes use bit maps. With a threshold of 100 the hundredth record makes the
    // counter 101 and starts the change. The relation is walked here because the fast path above
    // knows only its last slot.
    if (x->width == 16 && counter > x->bitmapThreshold) {
        CbArray<int32_t> records(x->h);
        CbArray<SlotRef> slots(x->h);
        if (walkRelation(x, entValue(pos.data), entSlot(pos.data), &records, &slots) != DB_OK)
            return DB_NO_SPACE;
        relationToBitmap(x, pos, records.items, records.count, slots.items, slots.count);
    }
    return DB_OK;
}

// Goes to the page of the record's segment, lengthening the chain where it is too short, and sets
// the bit. Record 8100 is segment 1, bit 36: byte 4 with the mask 0x08.
int insertBit(_dbIndexHandle* x, const KeyPos& pos, int32_t record) {
    int32_t first = entValue(pos.data);
    int32_t seg = record / DB_BITS_PER_PAGE;
    int32_t bit = record % DB_BITS_PER_PAGE;
    unsigned char page[DBP_SIZE];
    int32_t p = first;
    if (bitmapPage(x, p, page) != DB_OK)
        return DB_NO_SPACE;
    int64_t guard = static_cast<int64_t>(dbHighestPage(x->file)) + 1;
    for (int32_t k = 0; k < seg; ++k) {
        int32_t next = pgNext(page);
        if (next == 0) {
            unsigned char fresh[DBP_SIZE];
            next = dbFreePage(x->file, fresh, PK_BITMAP, x->seq, "InsertBit");
            if (next == 0)
                return DB_NO_SPACE;
            // The new page gets its back link and is written before the page in front of it points
            // to it. Pages in between are made even when they stay empty, because the position in
            // the chain gives the record range.
            pgSetPrev(fresh, p);
            if (writePage(x, fresh) != DB_OK)
                return DB_NO_SPACE;
            pgSetNext(page, next);
            if (writePage(x, page) != DB_OK)
                return DB_NO_SPACE;
            // The file may just have grown by a page, so the bound of the walk grows with it.
            guard++;
        }
        p = next;
        if (--guard < 0 || bitmapPage(x, p, page) != DB_OK)
            return DB_NO_SPACE;
    }
    unsigned char* body = page + DBP_HEADER;
    unsigned char mask = static_cast<unsigned char>(0x80 >> (bit % 8));
    if (body[bit / 8] & mask)
        return DB_RECORD_EXISTS;
    body[bit / 8] = static_cast<unsigned char>(body[bit / 8] | mask);
    // The count lives in the first page. When the bit is in that page too, both changes go out in
    // one write; otherwise the first page is read and written separately below. At 65535 the count
    // stays put.
    if (p == first && pgFill(page) < 65535)
        pgSetFill(page, static_cast<uint16_t>(pgFill(page) + 1));
    if (writePage(x, page) != DB_OK)
        return DB_NO_SPACE;
    if (p != first) {
        if (bitmapPage(x, first, page) != DB_OK)
            return DB_NO_SPACE;
        if (pgFill(page) < 65535) {
            pgSetFill(page, static_cast<uint16_t>(pgFill(page) + 1));
            if (writePage(x, page) != DB_OK)
                return DB_NO_SPACE;
        }
    }
    return DB_OK;
}

// Puts the entry in the first page of the leaf's chain that has room, or adds a page at the end.
// The loop leaves the last page in the buffer and its number in p, which the linking below relies
// on.
int overflowInsert(_dbIndexHandle* x, int32_t leafPage, const char* key, size_t len,
                   const unsigned char* data) {
    unsigned char page[DBP_SIZE];
    int32_t p = leafPage;
    int64_t guard = static_cast<int64_t>(dbHighestPage(x->file)) + 1;
    for (;;) {
        if (--guard < 0 || readOwnPage(x, p, page, PK_KEY, "InsertOverflow") != DB_OK)
            return DB_NO_SPACE;
        if (pageHasRoom(page, len)) {
            appendEntry(page, key, len, data);
            return writePage(x, page);
        }
        if (pgNext(page) == 0)
            break;
        p = pgNext(page);
    }
    unsigned char fresh[DBP_SIZE];
    int32_t np = dbFreePage(x->file, fresh, PK_KEY, x->seq, "InsertOverflow");
    if (np == 0)
        return DB_NO_SPACE;
    appendEntry(fresh, key, len, data);
    pgSetPrev(fresh, p);
    if (writePage(x, fresh) != DB_OK)
        return DB_NO_SPACE;
    pgSetNext(page, np);
    return writePage(x, page);
}

// A full leaf page: split it (repeatedly, one level deeper each time) or
// chain an overflow page.
int insertFull(_dbIndexHandle* x, uint32_t hash, int32_t leafPage, const char* key, size_t len,
               const unsigned char* data) {
    unsigned char old[DBP_SIZE];
    unsigned char fresh[DBP_SIZE];
    // Each round splits one level further down. The rounds go on only while the entries and the
    // new key fall on the same side, or while the key's side is still too full.
    for (int round = 0; round < 40; ++round) {
        if (readOwnPage(x, leafPage, old, PK_KEY, "InsertFull") != DB_OK)
            return DB_NO_SPACE;
        // No hash bit is left to split by once the depth passes the width, and entries with equal
        // hashes can't be separated anyway. A leaf that already has an overflow chain isn't split
        // either.
        if (x->depth > x->width || pgNext(old) != 0 || pgPrev(old) != 0)
            return overflowInsert(x, leafPage, key, len, data);
        int32_t np = dbFreePage(x->file, fresh, PK_KEY, x->seq, "SplitPage");
        if (np == 0)
            return DB_NO_SPACE;
        int rc = dbSplitNode(x, np);
        if (rc != DB_OK) {
            dbReturnPage(x->file, fresh, np, "SplitPage");
            // The trie has no nodes left, but pages may still be had, so the entry goes into an
            // overflow page.
            if (rc == DB_NO_SPACE2)
                return overflowInsert(x, leafPage, key, len, data);
            return DB_NO_SPACE;
        }
        // The level decides the bit, starting with the highest: at width 16, depth 1 tests bit 15
        // and depth 2 bit 14.
        int bit = x->width - x->depth;
        // Move every entry whose hash has the new node's bit to the new page.
        unsigned char kept[DBP_SIZE];
        // The entries are sorted into two emptied pages while old stays unchanged as the source.
        // The copy keeps the header, so kept is written to the leaf's page number.
        std::memcpy(kept, old, DBP_SIZE);
        pgSetFill(kept, 0);
        std::memset(kept + DBP_HEADER, 0, DBP_BODY);
        DbEntryRef e;
        for (int32_t off = 0; dbEntryAt(old, off, &e); off += e.keyLen + 9) {
            uint32_t eh = dbCalc(x, e.key);
            unsigned char* target = ((eh >> bit) & 1u) ? fresh : kept;
            appendEntry(target, e.key, static_cast<size_t>(e.keyLen), e.data);
        }
        bool keyRight = (hash >> bit) & 1u;
        bool leftHas = pgFill(kept) > 0, rightHas = pgFill(fresh) > 0;
        int32_t leafNode = x->path[x->depth - 1];
        DbNode split;
        if (dbGetNode(x, leafNode, &split) != DB_OK)
            return DB_NO_SPACE;
        // Both sides have entries, so the split stands. If the key's side has too little room even
        // so, both pages are written and the next round splits that side.
        if (leftHas && rightHas) {
            unsigned char* target = keyRight ? fresh : kept;
            if (pgFill(target) + len + 10 < DBP_BODY) {
                appendEntry(target, key, len, data);
                if (writePage(x, kept) != DB_OK || writePage(x, fresh) != DB_OK)
                    return DB_NO_SPACE;
                return DB_OK;
            }
            if (writePage(x, kept) != DB_OK || writePage(x, fresh) != DB_OK)
                return DB_NO_SPACE;
        } else {
            bool emptyRight = !rightHas;
            // All old entries fell on one side and the new key belongs on the other, empty one. It
            // goes there alone, and the split is done.
            if (keyRight == emptyRight) {
                appendEntry(keyRight ? fresh : kept, key, len, data);
                if (writePage(x, kept) != DB_OK || writePage(x, fresh) != DB_OK)
                    return DB_NO_SPACE;
                return DB_OK;
            }
            // Undo the split for the empty side and go one level deeper.
            if (emptyRight) {
                // The empty page goes back and its node becomes an empty leaf with no page. The
                // full page holds the same entries as before, one level lower, and the next round
                // tests the next bit.
                if (writePage(x, kept) != DB_OK ||
                    dbReturnPage(x->file, fresh, np, "SplitPage") != DB_OK)
                    return DB_NO_SPACE;
                dbSetNode(x, split.second, DbNode{0, 0});
            } else {
                if (writePage(x, fresh) != DB_OK ||
                    dbReturnPage(x->file, kept, leafPage, "SplitPage") != DB_OK)
                    return DB_NO_SPACE;
                dbSetNode(x, split.first, DbNode{0, 0});
            }
        }
        // The key's leaf is looked up again, since its page may now be the new one, and the path
        // and depth must fit the next split.
        if (dbFindPage(x, hash, &leafPage) != DB_OK || leafPage == 0)
            return DB_NO_SPACE;
    }
    return DB_NO_SPACE;
}

int insertNoCache(_dbIndexHandle* x, const char* key, int32_t record, int mode) {
    size_t len = key ? std::strlen(key) : 0;
    // A record of 0 or less, an empty key and a key that is too long get the same answer as a
    // duplicate, before the file is touched.
    if (record <= 0 || len == 0 || len > DB_KEY_MAX)
        return DB_RECORD_EXISTS;
    if (!dbWritable(x->file, "MTCH_dbInsert"))
        return DB_NO_SPACE;
    KeyPos pos;
    unsigned char page[DBP_SIZE];
    int rc = findEntry(x, key, true, &pos, page);
    if (rc == DB_NO_SPACE)
        return rc;
    if (rc == DB_OK) {
        // In mode 1 a key may occur once only, so any existing entry refuses the insert, whatever
        // its record.
        if (mode == 1)
            return DB_KEY_EXISTS;
        switch (entKind(pos.data)) {
        case EK_DIRECT: {
            int32_t old = entValue(pos.data);
            if (old == record)
                return DB_RECORD_EXISTS;
            // The second record of a key starts a relation. Its slot is filled before the entry is
            // switched, so on failure the entry still holds the first record.
            int32_t pair[2] = {old, record};
            SlotRef first;
            if (makeRelation(x, pair, 2, &first) != DB_OK)
                return DB_NO_SPACE;
            unsigned char data[8];
            entSet(data, first.page, EK_RELATION, first.slot);
            return updateEntry(x, pos, data);
        }
        case EK_RELATION:
            return insertRel(x, pos, record);
        case EK_BITMAP:
            return insertBit(x, pos, record);
        default:
            return DB_NO_SPACE;
        }
    }
    uint32_t hash = dbCalc(x, key);
    unsigned char data[8];
    entSet(data, record, EK_DIRECT, 0);
    // The leaf has no page yet. The new page is written with its entry first, then the leaf node,
    // whose second value is the page, is pointed at it.
    if (pos.leafPage == 0) {
        int32_t np = dbFreePage(x->file, page, PK_KEY, x->seq, "NewKeyPage");
        if (np == 0)
            return DB_NO_SPACE;
        appendEntry(page, key, len, data);
        if (writePage(x, page) != DB_OK)
            return DB_NO_SPACE;
        return dbSetNode(x, x->path[x->depth - 1], DbNode{0, np});
    }
    if (readOwnPage(x, pos.leafPage, page, PK_KEY, "Insert") != DB_OK)
        return DB_NO_SPACE;
    // Only the first page of the leaf is tried here. Overflow pages behind it are searched for
    // room by overflowInsert, which insertFull calls for a chained leaf.
    if (pageHasRoom(page, len)) {
        appendEntry(page, key, len, data);
        return writePage(x, page);
    }
    return insertFull(x, hash, pos.leafPage, key, len, data);
}

// After a direct entry left a page: give back an empty page, or fuse a
// thin page with its sibling.
int afterRemove(_dbIndexHandle* x, unsigned char* page, const KeyPos& pos) {
    // Pages of an overflow chain are just written, since they can't be given back or fused alone
    // without mending the links.
    if (pos.page != pos.leafPage || pgNext(page) != 0 || pgPrev(page) != 0)
        return writePage(x, page);
    if (pgFill(page) == 0) {
        if (dbReturnPage(x->file, page, pos.page, "DeleteKey") != DB_OK)
            return DB_NO_SPACE;
        return dbSetNode(x, x->path[x->depth - 1], DbNode{0, 0});
    }
    if (writePage(x, page) != DB_OK)
        return DB_NO_SPACE;
    if (pgFill(page) > DB_FUSE_FILL)
        return DB_OK;
    int32_t sib = dbSibling(x);
    if (!sib)
        return DB_OK;
    DbNode sn;
    if (dbGetNode(x, sib, &sn) != DB_OK)
        return DB_NO_SPACE;
    // A sibling with no page is an empty leaf; nothing has to be moved then, and the two nodes can
    // be fused at once.
    if (sn.second != 0) {
        unsigned char other[DBP_SIZE];
        if (readOwnPage(x, sn.second, other, PK_KEY, "FusePage") != DB_OK)
            return DB_NO_SPACE;
        // A sibling that is too full or has an overflow chain stays as it is. The deletion itself
        // is already written, so the answer is DB_OK.
        if (pgFill(other) > DB_FUSE_FILL + 1 || pgFill(page) + pgFill(other) > DBP_BODY ||
            pgNext(other) != 0 || pgPrev(other) != 0)
            return DB_OK;
        DbEntryRef e;
        for (int32_t off = 0; dbEntryAt(other, off, &e); off += e.keyLen + 9)
            appendEntry(page, e.key, static_cast<size_t>(e.keyLen), e.data);
        // The joined page is written before the sibling's page is given back, as that page holds
        // the only other copy of the moved entries.
        if (writePage(x, page) != DB_OK ||
            dbReturnPage(x->file, other, sn.second, "FusePage") != DB_OK)
            return DB_NO_SPACE;
    }
    if (dbFuseNode(x) != DB_OK)
        return DB_NO_SPACE;
    // After a fuse the leaf may again stand beside an empty one, left by a split that moved
    // everything to one side. Such levels are fused as well until a sibling has content.
    while (x->depth > 2) {
        sib = dbSibling(x);
        if (!sib || dbGetNode(x, sib, &sn) != DB_OK || sn.second != 0)
            break;
        if (dbFuseNode(x) != DB_OK)
            return DB_NO_SPACE;
    }
    return DB_OK;
}

int removeKeyEntry(_dbIndexHandle* x, const KeyPos& pos) {
    unsigned char page[DBP_SIZE];
    if (readOwnPage(x, pos.page, page, PK_KEY, "DeleteKey") != DB_OK)
        return DB_NO_SPACE;
    removeEntry(page, pos.offset, pos.keyLen);
    return afterRemove(x, page, pos);
}

// Takes the record out and lays the rest out again over the relation's own slots. With one record
// left the entry turns direct again, and with none the key goes too.
int deleteRel(_dbIndexHandle* x, const KeyPos& pos, int32_t record) {
    forgetRelationPositions(x);
    CbArray<int32_t> records(x->h);
    CbArray<SlotRef> slots(x->h);
    if (walkRelation(x, entValue(pos.data), entSlot(pos.data), &records, &slots) != DB_OK)
        return DB_NO_SPACE;
    int32_t at = -1;
    for (int32_t i = 0; i < records.count; ++i)
        if (records.items[i] == record) {
            at = i;
            break;
        }
    if (at < 0)
        return DB_RECORD_NOT_FOUND;
    std::memmove(records.items + at, records.items + at + 1,
                 sizeof(int32_t) * static_cast<size_t>(records.count - at - 1));
    records.count--;
    if (records.count <= 1) {
        for (int32_t i = 0; i < slots.count; ++i)
            returnSlot(x, slots.items[i].page, slots.items[i].slot);
        if (records.count == 0)
            return removeKeyEntry(x, pos);
        unsigned char data[8];
        entSet(data, records.items[0], EK_DIRECT, 0);
        return updateEntry(x, pos, data);
    }
    // Slots are taken from the front of the old list. Going from 20 to 19 records needs 2 of the 3
    // slots, so the third is returned.
    int32_t keep = slotsNeeded(records.count);
    if (writeRelation(x, records.items, records.count, slots.items, keep) != DB_OK)
        return DB_NO_SPACE;
    // The surplus slots go back after the shorter relation is written, when no link leads to them
    // any more.
    for (int32_t i = keep; i < slots.count; ++i)
        returnSlot(x, slots.items[i].page, slots.items[i].slot);
    return DB_OK;
}

// Clears the record's bit and lowers the count in the first page. DB_TO_RELATION instead of DB_OK
// tells the caller that the record is gone and the bit map with it.
int deleteBit(_dbIndexHandle* x, const KeyPos& pos, int32_t record) {
    int32_t first = entValue(pos.data);
    int32_t seg = record / DB_BITS_PER_PAGE;
    int32_t bit = record % DB_BITS_PER_PAGE;
    unsigned char page[DBP_SIZE];
    int32_t p = first;
    int64_t guard = static_cast<int64_t>(dbHighestPage(x->file)) + 1;
    for (int32_t k = 0;; ++k) {
        if (--guard < 0 || bitmapPage(x, p, page) != DB_OK)
            return DB_NO_SPACE;
        if (k == seg)
            break;
        p = pgNext(page);
        if (p == 0)
            return DB_RECORD_NOT_FOUND;
    }
    unsigned char* body = page + DBP_HEADER;
    unsigned char mask = static_cast<unsigned char>(0x80 >> (bit % 8));
    if (!(body[bit / 8] & mask))
        return DB_RECORD_NOT_FOUND;
    body[bit / 8] = static_cast<unsigned char>(body[bit / 8] & ~mask);
    if (writePage(x, page) != DB_OK)
        return DB_NO_SPACE;
    if (bitmapPage(x, first, page) != DB_OK)
        return DB_NO_SPACE;
    uint16_t count = pgFill(page);
    // A count of 65535 may stand for more records than that, so it can't be lowered. It also stays
    // above the limit below, and such a bit map is not turned back.
    if (count != 65535 && count > 0) {
        --count;
        pgSetFill(page, count);
        if (writePage(x, page) != DB_OK)
            return DB_NO_SPACE;
    }
    if (count > DB_BITMAP_BACK)
        return DB_OK;
    // Back to a relation.
    CbArray<int32_t> records(x->h);
    CbArray<int32_t> pages(x->h);
    // Records and pages are both gathered before anything is changed. The relation is made next
    // and the bit pages are given back last, so a lack of space leaves the bit map usable.
    if (collectBitmap(x, first, &records, &pages) != DB_OK)
        return DB_NO_SPACE;
    unsigned char data[8];
    if (records.count >= 2) {
        SlotRef rel;
        if (makeRelation(x, records.items, records.count, &rel) != DB_OK)
            return DB_NO_SPACE;
        entSet(data, rel.page, EK_RELATION, rel.slot);
    } else if (records.count == 1) {
        entSet(data, records.items[0], EK_DIRECT, 0);
    }
    for (int32_t i = 0; i < pages.count; ++i)
        if (bitmapPage(x, pages.items[i], page) == DB_OK)
            dbReturnPage(x->file, page, pages.items[i], "DeleteBit");
    int rc = records.count == 0 ? removeKeyEntry(x, pos) : updateEntry(x, pos, data);
    return rc == DB_OK ? DB_TO_RELATION : rc;
}

// Orders by key, then by record, so that equal pairs stand together and the records of one key
// arrive rising, which is the cheap case of insertRel.
int cacheCompare(const DbCacheEntry& a, const DbCacheEntry& b) {
    int c = std::strcmp(a.key, b.key);
    if (c != 0)
        return c;
    return a.record < b.record ? -1 : (a.record > b.record ? 1 : 0);
}

// The work area is made on first use and kept until dbFreeKeyState. Null means no memory, and the
// mask functions report it as a failure.
DbBitMask* bitMask(_dbIndexHandle* x) {
    if (!x->bm)
        x->bm = create<DbBitMask>(x->h);
    return x->bm;
}

} // namespace

extern "C" {

// With a cache the entry is only noted, and DB_OK doesn't mean that it is in the trie. Errors such
// as a duplicate show up in the call that fills the cache, or in a later flush.
int MTCH_dbInsert(_dbIndexHandle* x, const char* key, int record, short mode) {
    if (!dbValid(x))
        return DB_BAD_HANDLE;
    if (!key || !*key)
        return DB_OK;
    if (x->cacheCap > 0) {
        if (std::strlen(key) > DB_KEY_MAX || record <= 0)
            return DB_RECORD_EXISTS;
        // The caller's key may change before the flush, so the cache keeps its own copy in the
        // pool. The flush resets the pool in one go.
        char* copy = MemBufStrdup(x->cachePool, key);
        if (!copy)
            return DB_BAD_HANDLE;
        // There is room here, because the cache is flushed as soon as the count reaches the
        // capacity.
        x->cache[x->cacheCount++] = DbCacheEntry{copy, record, mode};
        if (x->cacheCount >= x->cacheCap)
            return MTCH_dbFlushInsertCache(x);
        return DB_OK;
    }
    return insertNoCache(x, key, record, mode);
}

// The record list ends with a 0. A failing record doesn't stop the others, and the first error is
// returned.
int MTCH_dbInsertGroup(_dbIndexHandle* x, const char* key, const int* records) {
    if (!dbValid(x))
        return DB_BAD_HANDLE;
    if (!key || !*key)
        return DB_RECORD_EXISTS;
    if (!records)
        return DB_OK;
    int first = DB_OK;
    // Waiting entries go in first, so that they keep their place before this group and count in
    // its duplicate checks.
    if (x->cacheCount > 0)
        first = MTCH_dbFlushInsertCache(x);
    for (const int* r = records; *r; ++r) {
        int rc = insertNoCache(x, key, *r, 0);
        if (rc != DB_OK && first == DB_OK)
            first = rc;
    }
    return first;
}

int MTCH_dbDelete(_dbIndexHandle* x, const char* key, int record) {
    if (!dbValid(x))
        return DB_BAD_HANDLE;
    if (record <= 0 || !key || !*key)
        return DB_KEY_NOT_FOUND;
    // The record may still be waiting in the cache, where the search wouldn't find it, and a later
    // flush would bring it back.
    if (x->cacheCount > 0)
        MTCH_dbFlushInsertCache(x);
    if (!dbWritable(x->file, "MTCH_dbDelete"))
        return DB_NO_SPACE;
    KeyPos pos;
    unsigned char page[DBP_SIZE];
    int rc = findEntry(x, key, true, &pos, page);
    if (rc != DB_OK)
        return rc == DB_KEY_NOT_FOUND ? DB_KEY_NOT_FOUND : DB_NO_SPACE;
    switch (entKind(pos.data)) {
    case EK_DIRECT:
        if (entValue(pos.data) != record)
            return DB_RECORD_NOT_FOUND;
        return removeKeyEntry(x, pos);
    case EK_RELATION:
        return deleteRel(x, pos, record);
    case EK_BITMAP:
        return deleteBit(x, pos, record);
    default:
        return DB_NO_SPACE;
    }
}

int MTCH_dbDeleteAll(_dbIndexHandle* x, const char* key) {
    if (!dbValid(x))
        return DB_BAD_HANDLE;
    if (!key || !*key)
        return DB_KEY_NOT_FOUND;
    if (x->cacheCount > 0)
        MTCH_dbFlushInsertCache(x);
    if (!dbWritable(x->file, "MTCH_dbDeleteAll"))
        return DB_NO_SPACE;
    KeyPos pos;
    unsigned char page[DBP_SIZE];
    int rc = findEntry(x, key, true, &pos, page);
    if (rc != DB_OK)
        return rc == DB_KEY_NOT_FOUND ? DB_KEY_NOT_FOUND : DB_NO_SPACE;
    if (entKind(pos.data) == EK_RELATION) {
        CbArray<SlotRef> slots(x->h);
        if (walkRelation(x, entValue(pos.data), entSlot(pos.data), nullptr, &slots) != DB_OK)
            return DB_NO_SPACE;
        for (int32_t i = 0; i < slots.count; ++i)
            returnSlot(x, slots.items[i].page, slots.items[i].slot);
    } else if (entKind(pos.data) == EK_BITMAP) {
        CbArray<int32_t> pages(x->h);
        if (collectBitmap(x, entValue(pos.data), nullptr, &pages) != DB_OK)
            return DB_NO_SPACE;
        for (int32_t i = 0; i < pages.count; ++i)
            if (bitmapPage(x, pages.items[i], page) == DB_OK)
                dbReturnPage(x->file, page, pages.items[i], "MTCH_dbDeleteAll");
    }
    // The key page may have been written meanwhile: find the entry again.
    if (findEntry(x, key, true, &pos, page) != DB_OK)
        return DB_NO_SPACE;
    return removeKeyEntry(x, pos);
}

// Starts an enumeration. The position stays on the first match, not behind it, so the first
// MTCH_dbNextMatch returns that same entry. The keys of one text share a leaf, since the hash
// covers only the part before the backslash.
int MTCH_dbFindMatch(_dbIndexHandle* x, const char* text) {
    if (!dbValid(x))
        return DB_BAD_HANDLE;
    copyText(x->fmText, sizeof x->fmText, text ? text : "");
    x->fmState = 0;
    KeyPos pos;
    unsigned char page[DBP_SIZE];
    if (findEntry(x, x->fmText, false, &pos, page) != DB_OK)
        return DB_NOT_IN_XREF;
    x->fmPage = pos.page;
    x->fmOffset = pos.offset;
    x->fmState = 1;
    return DB_OK;
}

// Gives the part of the next matching key after its first backslash: for the text SMITH the entry
// SMITH\12 gives 12, and a key without a backslash gives an empty text. data may be null, else it
// needs DB_KEY_MAX + 1 bytes.
int MTCH_dbNextMatch(_dbIndexHandle* x, char* data) {
    if (!dbValid(x))
        return DB_BAD_HANDLE;
    if (x->fmState == 2) {
        x->fmState = 0;
        return -1;
    }
    if (x->fmState != 1)
        return DB_BAD_HANDLE;
    unsigned char page[DBP_SIZE];
    int32_t p = x->fmPage;
    int32_t off = x->fmOffset;
    int64_t guard = static_cast<int64_t>(dbHighestPage(x->file)) + 1;
    while (p != 0) {
        if (--guard < 0 || readOwnPage(x, p, page, PK_KEY, "MTCH_dbNextMatch") != DB_OK)
            break;
        DbEntryRef e;
        for (; dbEntryAt(page, off, &e); off += e.keyLen + 9) {
            if (keyMatches(e.key, x->fmText, false)) {
                const char* bs = std::strchr(e.key, '\\');
                if (data)
                    copyText(data, DB_KEY_MAX + 1, bs ? bs + 1 : "");
                x->fmPage = p;
                // The next call starts behind this entry. The position is a plain page and offset,
                // so inserting or deleting keys during the enumeration can shift entries past it
                // or make them show twice.
                x->fmOffset = off + e.keyLen + 9;
                return DB_OK;
            }
        }
        p = pgNext(page);
        // The saved offset is valid only in the page where the last call stopped; later pages are
        // read from their start.
        off = 0;
    }
    x->fmState = 0;
    return -1;
}

int MTCH_dbSetInsertCacheSize(_dbIndexHandle* x, int n) {
    if (!dbValid(x))
        return DB_BAD_HANDLE;
    if (n < 0)
        n = 0;
    if (n == x->cacheCap)
        return DB_OK;
    // A smaller cache is emptied first, so no entry can lie beyond the new capacity. The array
    // keeps its larger size unless the cache is turned off with 0.
    if (n < x->cacheCap) {
        MTCH_dbFlushInsertCache(x);
        if (n == 0) {
            MTCHCB_Free(x->h, x->cache);
            x->cache = nullptr;
            x->cacheCap = 0;
            MemBufReset(x->cachePool);
            return DB_OK;
        }
        x->cacheCap = n;
        return DB_OK;
    }
    // The larger array is made before the old one is freed, so without memory the old cache goes
    // on working. The key texts stay in the pool and only their pointers are copied.
    DbCacheEntry* c = createArray<DbCacheEntry>(x->h, static_cast<size_t>(n));
    if (!c)
        return DB_BAD_HANDLE;
    if (x->cache)
        std::memcpy(c, x->cache, sizeof(DbCacheEntry) * static_cast<size_t>(x->cacheCount));
    MTCHCB_Free(x->h, x->cache);
    x->cache = c;
    x->cacheCap = n;
    return DB_OK;
}

int MTCH_dbFlushInsertCache(_dbIndexHandle* x) {
    if (!dbValid(x))
        return DB_BAD_HANDLE;
    return dbFlushCache(x);
}

} // extern "C"

namespace qm {

int dbFlushCache(_dbIndexHandle* x) {
    if (x->cacheCount == 0)
        return DB_OK;
    DbCacheEntry* c = x->cache;
    int32_t n = x->cacheCount;
    // Up to four entries keep the order in which they came. Equal pairs may then stand apart, but
    // the insert itself still finds them.
    if (n > 4)
        std::sort(c, c + n, [](const DbCacheEntry& a, const DbCacheEntry& b) {
            return cacheCompare(a, b) < 0;
        });
    int result = DB_OK;
    for (int32_t i = 0; i < n; ++i) {
        int rc;
        if (i > 0 && cacheCompare(c[i], c[i - 1]) == 0)
            rc = DB_RECORD_EXISTS;
        else
            rc = insertNoCache(x, c[i].key, c[i].record, c[i].mode);
        // Mode 2 accepts a record that is already there, so the repeat isn't reported.
        if (rc == DB_RECORD_EXISTS && c[i].mode == 2)
            rc = DB_OK;
        if (rc != DB_OK && result == DB_OK)
            result = rc;
    }
    // The cache is emptied even after errors. Entries that failed are dropped and are not tried
    // again by a later flush.
    x->cacheCount = 0;
    MemBufReset(x->cachePool);
    return result;
}

// Frees memory only and writes nothing. Entries still waiting in the cache are lost unless
// dbFlushCache ran before.
void dbFreeKeyState(_dbIndexHandle* x) {
    if (x->relPositions) {
        SmartListDelete(x->relPositions);
        MTCHCB_Free(x->h, x->relPositions);
        x->relPositions = nullptr;
    }
    MTCHCB_Free(x->h, x->bm);
    x->bm = nullptr;
    MTCHCB_Free(x->h, x->cache);
    x->cache = nullptr;
    x->cacheCap = x->cacheCount = 0;
}

int dbLookup(_dbIndexHandle* x, const char* key, unsigned char data[8]) {
    KeyPos pos;
    unsigned char page[DBP_SIZE];
    int rc = findEntry(x, key, true, &pos, page);
    if (rc == DB_OK)
        std::memcpy(data, pos.data, 8);
    return rc;
}

// Gives the records of an entry of any of the three kinds as one list. On success the caller owns
// it and frees it with MTCHCB_Free; on failure it is null with a count of 0.
int dbCollectRelation(_dbIndexHandle* x, const unsigned char data[8], int32_t** records,
                      int32_t* count) {
    CbArray<int32_t> recs(x->h);
    *records = nullptr;
    *count = 0;
    int rc = DB_OK;
    if (entKind(data) == EK_DIRECT) {
        if (!recs.push(entValue(data)))
            rc = DB_NO_SPACE;
    } else if (entKind(data) == EK_RELATION) {
        rc = walkRelation(x, entValue(data), entSlot(data), &recs, nullptr);
    } else if (entKind(data) == EK_BITMAP) {
        rc = collectBitmap(x, entValue(data), &recs, nullptr);
    } else {
        rc = DB_NO_SPACE;
    }
    if (rc != DB_OK)
        return rc;
    *count = recs.count;
    *records = recs.release();
    return DB_OK;
}

int dbVisitLeaf(_dbIndexHandle* x, uint32_t hash, DbEntryVisitor visit, void* ctx) {
    int32_t p;
    if (dbFindPage(x, hash, &p) != DB_OK)
        return DB_NO_SPACE;
    unsigned char page[DBP_SIZE];
    int64_t guard = static_cast<int64_t>(dbHighestPage(x->file)) + 1;
    while (p != 0) {
        if (--guard < 0 || readOwnPage(x, p, page, PK_KEY, "Visit") != DB_OK)
            return DB_NO_SPACE;
        DbEntryRef e;
        // A leaf can hold entries of several hashes, so each is hashed again and only equal ones
        // reach the visitor. The pointers lead into a local page buffer and must not be kept after
        // the visit.
        for (int32_t off = 0; dbEntryAt(page, off, &e); off += e.keyLen + 9)
            if (dbCalc(x, e.key) == hash && !visit(ctx, e.key, e.data))
                return DB_OK;
        p = pgNext(page);
    }
    return DB_OK;
}

// Empties the stack and puts the read position back to the start. The position belongs to the work
// area, not to one map, so a new result must not be read after another without this call.
int bReset(_dbIndexHandle* x) {
    DbBitMask* m = bitMask(x);
    if (!m)
        return 1;
    m->depth = 0;
    m->readByte = m->readBit = 0;
    return 0;
}

// Pushes an empty map, to be filled with bSet. At five maps the stack is full and the answer is 1,
// as for missing memory.
int bClr(_dbIndexHandle* x) {
    DbBitMask* m = bitMask(x);
    if (!m || m->depth >= DB_STACK_MAPS)
        return 1;
    std::memset(m->maps[m->depth++], 0, DBP_SIZE);
    return 0;
}

int bIn(_dbIndexHandle* x, const unsigned char* page) {
    DbBitMask* m = bitMask(x);
    if (!m || m->depth >= DB_STACK_MAPS)
        return 1;
    std::memcpy(m->maps[m->depth++], page, DBP_SIZE);
    return 0;
}

// Flips the body only and leaves the copied page header alone. Bits of numbers without any record
// are set as well, such as the bit of record 0 in the first segment.
int bNot(_dbIndexHandle* x) {
    DbBitMask* m = bitMask(x);
    if (!m || m->depth < 1)
        return 1;
    unsigned char* b = m->maps[m->depth - 1] + DBP_HEADER;
    for (int i = 0; i < DBP_BODY; ++i)
        b[i] = static_cast<unsigned char>(~b[i]);
    return 0;
}

namespace {
// Joins the two top maps into the lower one and drops the upper, so n maps need n - 1 calls. Any
// sign other than & and / means exclusive or.
int bCombine(_dbIndexHandle* x, char op) {
    DbBitMask* m = bitMask(x);
    if (!m || m->depth < 2)
        return 1;
    unsigned char* top = m->maps[m->depth - 1] + DBP_HEADER;
    unsigned char* below = m->maps[m->depth - 2] + DBP_HEADER;
    for (int i = 0; i < DBP_BODY; ++i) {
        if (op == '&')
            below[i] &= top[i];
        else if (op == '/')
            below[i] |= top[i];
        else
            below[i] ^= top[i];
    }
    m->depth--;
    return 0;
}
} // namespace

int bAnd(_dbIndexHandle* x) {
    return bCombine(x, '&');
}
int bOr(_dbIndexHandle* x) {
    return bCombine(x, '/');
}
int bXor(_dbIndexHandle* x) {
    return bCombine(x, '$');
}

// Copies the body only, so the header of the target page stays. The map remains on the stack.
int bOut(_dbIndexHandle* x, unsigned char* page) {
    DbBitMask* m = bitMask(x);
    if (!m || m->depth < 1)
        return 1;
    std::memcpy(page + DBP_HEADER, m->maps[m->depth - 1] + DBP_HEADER, DBP_BODY);
    return 0;
}

// r counts within one page, from 0 to 8063. The caller takes the segment off first: record 8100 is
// r = 36 in segment 1.
int bSet(_dbIndexHandle* x, int32_t r) {
    DbBitMask* m = bitMask(x);
    if (!m || m->depth < 1 || r < 0 || r >= DB_BITS_PER_PAGE)
        return 1;
    unsigned char* b = m->maps[m->depth - 1] + DBP_HEADER;
    b[r / 8] = static_cast<unsigned char>(b[r / 8] | (0x80 >> (r % 8)));
    return 0;
}

// An empty stack or a number out of range also gives 0, so the caller can't tell these from a
// clear bit.
int bTest(_dbIndexHandle* x, int32_t r) {
    DbBitMask* m = bitMask(x);
    if (!m || m->depth < 1 || r < 0 || r >= DB_BITS_PER_PAGE)
        return 0;
    const unsigned char* b = m->maps[m->depth - 1] + DBP_HEADER;
    return (b[r / 8] & (0x80 >> (r % 8))) ? 1 : 0;
}

// Gives the next set bit of the top map, rising, and -1 at the end. The position is kept between
// calls, and bytes of 0 are passed over whole. The number is relative to the page, so the caller
// adds segment * 8064.
int32_t bRead(_dbIndexHandle* x) {
    DbBitMask* m = bitMask(x);
    if (!m || m->depth < 1)
        return -1;
    const unsigned char* b = m->maps[m->depth - 1] + DBP_HEADER;
    while (m->readByte < DBP_BODY) {
        if (b[m->readByte]) {
            while (m->readBit < 8) {
                int bit = m->readBit++;
                if (b[m->readByte] & (0x80 >> bit))
                    return m->readByte * 8 + bit;
            }
        }
        m->readByte++;
        m->readBit = 0;
    }
    return -1;
}

} // namespace qm

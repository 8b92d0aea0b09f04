// Matching index files: the file format, the master index and its
// cross-reference definition, opening and closing, the page buffer pool,
// free pages, the trie of hash values and the key hashes.
#include <climits>
#include <cstdio>
#include <cstring>

#include "MtchDbInternal.h"

namespace {

using namespace qm;

// The header page holds the magic number at offset 0 and the revision at 4. The tag takes 255
// bytes from offset 8 (8 to 262) and the metadata 759 bytes from 264 (264 to 1022). Both text
// fields are padded with blanks and have no terminator, so a reader has to copy them into a longer
// buffer and trim them.
const int32_t DB_MAGIC = 0x19AECE41;
const int32_t DB_REVISION = 1600;
const int DB_TAG_LEN = 255;
const int DB_META_OFFSET = 264;
const int DB_META_LEN = 759;
// Longest definition line accepted from a caller's text. A longer line is an error and is not cut
// short.
const int XREF_LINE_MAX = 298;

// Indexed directly by the DB_ return codes, so the order must follow the enum from 0 to 18, and
// MTCH_dbQueryCodeEnum checks against that same upper bound.
const char* const dbCodeTexts[] = {"",
                                   "New index file created",
                                   "New index sequence created",
                                   "Index not found in cross reference file",
                                   "Cross reference file not found",
                                   "Cross reference file contains errors",
                                   "Parameter to MTCH_dbOpen invalid",
                                   "Key could not be found in index",
                                   "Key was found but user rec pointer was not in index",
                                   "No space on disk for index",
                                   "No space on disk for index",
                                   "Key already exists in index",
                                   "User record pointer already exists in index or key/ptr null",
                                   "Index closed or handle invalid",
                                   "Bitmask flag",
                                   "Hash table full",
                                   "Overflow page generated",
                                   "Relation discarded",
                                   "Bitmask will be converted to relation"};

// The hash functions start their chains at the first key byte c plus 0 to 3, so index 255 + 3 =
// 258 must exist and the table has 259 entries rather than 256. Stored tries were built from these
// values: changing one would send lookups in existing files to the wrong pages.
const unsigned char HashPerm[259] = {
    0x01, 0x57, 0x31, 0x0C, 0xB0, 0xB2, 0x66, 0xA6, 0x79, 0xC1, 0x06, 0x54, 0xF9, 0xE6, 0x2C, 0xA3,
    0x0E, 0xC5, 0xD5, 0xB5, 0xA1, 0x55, 0xDA, 0x50, 0x40, 0xEF, 0x18, 0xE2, 0xEC, 0x8E, 0x26, 0xC8,
    0x6E, 0xB1, 0x68, 0x67, 0x8D, 0xFD, 0xFF, 0x32, 0x4D, 0x65, 0x51, 0x12, 0x2D, 0x60, 0x1F, 0xDE,
    0x19, 0x6B, 0xBE, 0x46, 0x56, 0xED, 0xF0, 0x22, 0x48, 0xF2, 0x14, 0xD6, 0xF4, 0xE3, 0x95, 0xEB,
    0x61, 0xEA, 0x39, 0x16, 0x3C, 0xFA, 0x52, 0xAF, 0xD0, 0x05, 0x7F, 0xC7, 0x6F, 0x3E, 0x87, 0xF8,
    0xAE, 0xA9, 0xD3, 0x3A, 0x42, 0x9A, 0x6A, 0xC3, 0xF5, 0xAB, 0x11, 0xBB, 0xB6, 0xB3, 0x00, 0xF3,
    0x84, 0x38, 0x94, 0x4B, 0x80, 0x85, 0x9E, 0x64, 0x82, 0x7E, 0x5B, 0x0D, 0x99, 0xF6, 0xD8, 0xDB,
    0x77, 0x44, 0xDF, 0x4E, 0x53, 0x58, 0xC9, 0x63, 0x7A, 0x0B, 0x5C, 0x20, 0x88, 0x72, 0x34, 0x0A,
    0x8A, 0x1E, 0x30, 0xB7, 0x9C, 0x23, 0x3D, 0x1A, 0x8F, 0x4A, 0xFB, 0x5E, 0x81, 0xA2, 0x3F, 0x98,
    0xAA, 0x07, 0x73, 0xA7, 0xF1, 0xCE, 0x03, 0x96, 0x37, 0x3B, 0x97, 0xDC, 0x5A, 0x35, 0x17, 0x83,
    0x7D, 0xAD, 0x0F, 0xEE, 0x4F, 0x5F, 0x59, 0x10, 0x69, 0x89, 0xE1, 0xE0, 0xD9, 0xA0, 0x25, 0x7B,
    0x76, 0x49, 0x02, 0x9D, 0x2E, 0x74, 0x09, 0x91, 0x86, 0xE4, 0xCF, 0xD4, 0xCA, 0xD7, 0x45, 0xE5,
    0x1B, 0xBC, 0x43, 0x7C, 0xA8, 0xFC, 0x2A, 0x04, 0x1D, 0x6C, 0x15, 0xF7, 0x13, 0xCD, 0x27, 0xCB,
    0xE9, 0x28, 0xBA, 0x93, 0xC6, 0xC0, 0x9B, 0x21, 0xA4, 0xBF, 0x62, 0xCC, 0xA5, 0xB4, 0x75, 0x4C,
    0x8C, 0x24, 0xD2, 0xAC, 0x29, 0x36, 0x9F, 0x08, 0xB9, 0xE8, 0x71, 0xC4, 0xE7, 0x2F, 0x92, 0x78,
    0x33, 0x41, 0x1C, 0x90, 0xFE, 0xDD, 0x5D, 0xBD, 0xC2, 0x8B, 0x70, 0x2B, 0x47, 0x6D, 0xB8, 0xD1,
    0x01, 0x00, 0x00};

// Directory fields (page 0).
int32_t dirFreeHead(const DbFile* f) {
    // Directory layout: head of the free-page chain at 16, highest page number at 20, growth at
    // 24, number of indexes at 26, and from 28 one root page number per sequence. A free head of 0
    // means that the chain is empty.
    return getI32(f->dir + 16);
}
void dirSetFreeHead(DbFile* f, int32_t v) {
    // The directory lives in f->dir and not in the buffer pool, so each setter must raise dirDirty
    // or dbFlushFile will not write the change.
    putI32(f->dir + 16, v);
    f->dirDirty = true;
}
int32_t dirHighest(const DbFile* f) {
    return getI32(f->dir + 20);
}
void dirSetHighest(DbFile* f, int32_t v) {
    putI32(f->dir + 20, v);
    f->dirDirty = true;
}
int16_t dirGrowth(const DbFile* f) {
    return getI16(f->dir + 24);
}
int16_t dirCount(const DbFile* f) {
    return getI16(f->dir + 26);
}
void dirSetCount(DbFile* f, int16_t v) {
    putI16(f->dir + 26, v);
    f->dirDirty = true;
}
int32_t dirRoot(const DbFile* f, int seq) {
    // With 249 sequences the last root sits at 28 + 4 * 248 = 1020, the final four bytes of the
    // page. A root of 0 means that the file has no index with that sequence.
    return getI32(f->dir + 28 + 4 * seq);
}
void dirSetRoot(DbFile* f, int seq, int32_t v) {
    putI32(f->dir + 28 + 4 * seq, v);
    f->dirDirty = true;
}

// Turns a page number into a file offset, skipping the header: page 0 starts at 1024 and page 1 at
// 2048. The sum is done in 64 bits, and the limit leaves room for the whole page, so its end also
// fits in the int that the seek call takes.
bool dbOffsetOf(int32_t page, int* offset) {
    int64_t off = static_cast<int64_t>(DBP_SIZE) * (static_cast<int64_t>(page) + 1);
    if (page < 0 || off > INT_MAX - DBP_SIZE)
        return false;
    *offset = static_cast<int>(off);
    return true;
}

// Reads straight from the file, past the buffer pool. Callers that need the current state of a
// page use dbReadPage, because a newer copy may still wait in a dirty buffer.
int dbPhysRead(DbFile* f, int32_t page, unsigned char* buf) {
    int off;
    if (!dbOffsetOf(page, &off) || MTCHCB_Fseek(f->h, f->fp, off, SEEK_SET) != 0) {
        MTCH_ErrMsg(f->h, "Invalid seek page %ld, PhysIO.  Check for available disk space",
                    static_cast<long>(page));
        return DB_NO_SPACE;
    }
    if (MTCHCB_Fread(f->h, buf, 1, DBP_SIZE, f->fp) != DBP_SIZE) {
        MTCH_ErrMsg(f->h, "Invalid read page %ld PhysIO.  Check for available disk space",
                    static_cast<long>(page));
        return DB_NO_SPACE;
    }
    return DB_OK;
}

// Writes one page directly to the file. A failure also sets ioFailed, because poolEvict ignores
// the return code; the flag carries the error to the next dbFlushFile, which then reports
// DB_NO_SPACE.
int dbPhysWrite(DbFile* f, int32_t page, const unsigned char* buf, const char* where) {
    int off;
    if (!dbOffsetOf(page, &off) || MTCHCB_Fseek(f->h, f->fp, off, SEEK_SET) != 0) {
        MTCH_ErrMsg(f->h, "Invalid seek page %ld, %s.  Check for available disk space",
                    static_cast<long>(page), where);
        f->ioFailed = true;
        return DB_NO_SPACE;
    }
    if (MTCHCB_Fwrite(f->h, buf, 1, DBP_SIZE, f->fp) != DBP_SIZE) {
        MTCH_ErrMsg(f->h, "Invalid write, page %ld, %s.  Check for available disk space",
                    static_cast<long>(page), where);
        f->ioFailed = true;
        return DB_NO_SPACE;
    }
    return DB_OK;
}

// The buffer pool: a list from least to most recently used.
void poolUnlink(DbFile* f, int16_t b) {
    // Closes the gap around b and moves lru or mru when b was at that end. Both links of b end as
    // -1, so b belongs to no list until poolMakeNewest puts it back.
    DbBufCtl& c = f->ctl[b];
    if (c.older >= 0)
        f->ctl[c.older].newer = c.newer;
    else
        f->lru = c.newer;
    if (c.newer >= 0)
        f->ctl[c.newer].older = c.older;
    else
        f->mru = c.older;
    c.newer = c.older = -1;
}

void poolMakeNewest(DbFile* f, int16_t b) {
    // A buffer that is already newest needs no relinking, which is the usual case for repeated
    // access to one page.
    if (f->mru == b)
        return;
    poolUnlink(f, b);
    DbBufCtl& c = f->ctl[b];
    c.older = f->mru;
    c.newer = -1;
    if (f->mru >= 0)
        f->ctl[f->mru].newer = b;
    f->mru = b;
    // Unlinking the sole member of the list empties it, so lru has to be set again along with mru.
    if (f->lru < 0)
        f->lru = b;
}

// Finds the buffer holding a page, or -1. The two newest buffers are tested first and returned
// without reordering, so code that alternates between two pages costs no list work. A hit further
// back moves to the newest place.
int16_t poolFind(DbFile* f, int32_t page) {
    int16_t m = f->mru;
    if (m >= 0 && f->ctl[m].page == page)
        return m;
    if (m >= 0 && f->ctl[m].older >= 0 && f->ctl[f->ctl[m].older].page == page)
        return f->ctl[m].older;
    for (int16_t b = f->lru; b >= 0; b = f->ctl[b].newer) {
        if (f->ctl[b].page == page) {
            poolMakeNewest(f, b);
            return b;
        }
    }
    return -1;
}

// Buffer b starts b * DBP_SIZE bytes into one shared block. The pointer stays good for the buffer,
// but its content changes as soon as poolEvict reuses it.
unsigned char* poolData(DbFile* f, int16_t b) {
    return f->bufs + static_cast<size_t>(b) * DBP_SIZE;
}

// Frees the least recently used buffer for another page (writing it back
// first when it is dirty).
int16_t poolEvict(DbFile* f) {
    // The pool has at least five buffers while a file is open, as dbOpenFile demands, so lru names
    // a real buffer here.
    int16_t b = f->lru;
    DbBufCtl& c = f->ctl[b];
    if (c.page >= 0 && c.dirty && f->mode == 1) {
        unsigned char* data = poolData(f, b);
        if (pgNumber(data) != c.page)
            MTCH_ErrMsg(f->h,
                        "Page mismatch PhysIO, buffer %ld, BufCtrl %ld.  Check for available "
                        "disk space",
                        static_cast<long>(pgNumber(data)), static_cast<long>(c.page));
        else
            dbPhysWrite(f, c.page, data, "PhysIO");
    }
    // The buffer is marked empty before anyone fills it. If the read that follows in dbReadPage
    // fails, no lookup can then find a half-filled buffer under the old or the new page number.
    c.page = -1;
    c.dirty = false;
    poolMakeNewest(f, b);
    return b;
}

// Builds the pool with buffers linked in index order, so buffer 0 is used first. When an
// allocation fails, the part that succeeded stays in f and the caller must run dbClosePool, as
// dbOpenFile does.
int dbOpenPool(DbFile* f, int n) {
    f->nbuf = static_cast<int16_t>(n);
    f->bufs = createArray<unsigned char>(f->h, static_cast<size_t>(n) * DBP_SIZE);
    f->ctl = createArray<DbBufCtl>(f->h, static_cast<size_t>(n));
    if (!f->bufs || !f->ctl)
        return DB_BAD_PARAMETER;
    for (int i = 0; i < n; ++i) {
        f->ctl[i].page = -1;
        f->ctl[i].dirty = false;
        f->ctl[i].older = static_cast<int16_t>(i - 1);
        f->ctl[i].newer = static_cast<int16_t>(i + 1 < n ? i + 1 : -1);
    }
    f->lru = 0;
    f->mru = static_cast<int16_t>(n - 1);
    return DB_OK;
}

// Drops the buffers without writing dirty ones, so pages to be kept must be flushed before this.
// The null ctl makes later dbReadPage and dbWritePage calls on real pages fail instead of touching
// freed memory.
void dbClosePool(DbFile* f) {
    MTCHCB_Free(f->h, f->bufs);
    MTCHCB_Free(f->h, f->ctl);
    f->bufs = nullptr;
    f->ctl = nullptr;
    f->nbuf = 0;
}

// Gives 0 for an unknown letter. That matters only when an index is created, since an existing
// index takes its method from its root page.
int dbMethodCode(char m) {
    switch (TOUPPER(static_cast<unsigned char>(m))) {
    case 'S':
        return HM_SOUNDEX;
    case 'R':
        return HM_RANDOM;
    case 'U':
        return HM_USER;
    case 'Z':
        return HM_SOUNDEX2;
    default:
        return 0;
    }
}

// The width is the number of hash bits the trie can branch on, 16 for 'S' and 32 for 'L'; 0 marks
// a bad letter and stops the creation of an index.
int dbWidthBits(char w) {
    switch (TOUPPER(static_cast<unsigned char>(w))) {
    case 'S':
        return 16;
    case 'L':
        return 32;
    default:
        return 0;
    }
}

// Formats a root page as an array of node pairs (first, second). Node 0 holds the method and the
// head of the free-node chain, node 1 the width, node 2 the free relation slot, and node 3 is the
// top of the trie, left by the memset as an empty leaf (0, 0). Nodes from 4 up form the free
// chain, each marked by a first value of -1.
void dbFillNewRoot(unsigned char* p, int32_t number, int seq, int method, int width) {
    std::memset(p, 0, DBP_SIZE);
    pgSetNumber(p, number);
    pgSetOwner(p, static_cast<uint8_t>(seq));
    pgSetKind(p, PK_NODE);
    unsigned char* n = p + DBP_HEADER;
    putI32(n + 0, method);
    putI32(n + 4, 4);
    putI32(n + 8, width);
    putI32(n + 12, 0);
    for (int i = 4; i < DB_NODES_PER_PAGE; ++i) {
        putI32(n + 8 * i, -1);
        // The last node of the page gets 0, which ends the chain; 0 can serve as the end mark
        // because node 0 is reserved and is not handed out.
        putI32(n + 8 * i + 4, i + 1 < DB_NODES_PER_PAGE ? i + 1 : 0);
    }
}

// A free page keeps its own number, so the number checks on reading and writing still work, and
// carries the link to the next free page. Its owner stays 0, which is also a real sequence number,
// so ownership tests must look at the kind as well.
void dbFillFree(unsigned char* p, int32_t number, int32_t next) {
    std::memset(p, 0, DBP_SIZE);
    pgSetNumber(p, number);
    pgSetNext(p, next);
    pgSetKind(p, PK_FREE);
}

// Writes the header of a new file or of changed metadata.
void dbMakeHeader(unsigned char* hdr, const char* tag) {
    std::memset(hdr, ' ', DBP_SIZE);
    putI32(hdr, DB_MAGIC);
    putI32(hdr + 4, DB_REVISION);
    if (tag) {
        // A tag longer than 255 characters is cut here. The terminator is not copied, and the
        // blanks from the memset pad the rest.
        size_t n = strnlen(tag, DB_TAG_LEN);
        std::memcpy(hdr + 8, tag, n);
    }
}

// New files get revision 1600, while files marked 1700 are accepted as well.
bool dbHeaderValid(const unsigned char* hdr) {
    int32_t rev = getI32(hdr + 4);
    return getI32(hdr) == DB_MAGIC && (rev == 1600 || rev == 1700);
}

// Creates the file with its header, directory, one root and a chain of free pages. With initial =
// 10 the root is page 1, the highest page is 9 and the free chain runs 2, 3, up to 9 and then 0.
// Success is reported as DB_NEW_FILE and not DB_OK.
int dbNewFile(_dbMasterHandle* m, DbFile* f, int seq, int method, int width, int initial,
              int growth, const char* tag) {
    if (initial < 10 || growth < 10 || !method || !width)
        return DB_BAD_PARAMETER;
    _mtchHandle* h = m->h;
    f->fp = MTCHCB_Fopen(h, f->path, "wb");
    if (!f->fp)
        return DB_BAD_PARAMETER;
    unsigned char page[DBP_SIZE];
    dbMakeHeader(page, tag);
    bool ok = MTCHCB_Fwrite(h, page, 1, DBP_SIZE, f->fp) == DBP_SIZE;
    // Directory.
    std::memset(page, 0, DBP_SIZE);
    pgSetKind(page, PK_DIR);
    putI32(page + 16, initial > 2 ? 2 : 0);
    putI32(page + 20, initial - 1);
    putI16(page + 24, static_cast<int16_t>(growth));
    putI16(page + 26, 1);
    // Page 1 becomes the root of the requested sequence, and the other roots stay 0. Further
    // indexes of the same file are added later by dbNewIndex.
    putI32(page + 28 + 4 * seq, 1);
    ok = ok && MTCHCB_Fwrite(h, page, 1, DBP_SIZE, f->fp) == DBP_SIZE;
    dbFillNewRoot(page, 1, seq, method, width);
    ok = ok && MTCHCB_Fwrite(h, page, 1, DBP_SIZE, f->fp) == DBP_SIZE;
    for (int p = 2; ok && p < initial; ++p) {
        dbFillFree(page, p, p + 1 < initial ? p + 1 : 0);
        ok = MTCHCB_Fwrite(h, page, 1, DBP_SIZE, f->fp) == DBP_SIZE;
    }
    // The close comes first in the expression so that it runs even after a failed write. Its own
    // result counts too, because buffered data may reach the disk only at this point.
    ok = MTCHCB_Fclose(h, f->fp) == 0 && ok;
    f->fp = nullptr;
    if (!ok)
        return DB_NO_SPACE;
    // Mode "wb" gives no read access, so the finished file is opened again for both reading and
    // writing.
    f->fp = MTCHCB_Fopen(h, f->path, "r+b");
    return f->fp ? DB_NEW_FILE : DB_BAD_PARAMETER;
}

// Opens the file, or creates it in write mode, checks header and directory, and then sets up the
// pool. On each failure after a successful open the file is closed and fp is null again, so a
// later open can start afresh.
int dbOpenFile(_dbMasterHandle* m, DbFile* f, int seq, int method, int width, int buffers,
               int initial, int growth, const char* tag, int mode, int* created) {
    *created = 0;
    if (buffers < 5)
        return DB_BAD_PARAMETER;
    f->h = m->h;
    // Any mode other than 1 counts as read-only, and the rest of the code tests for exactly 1.
    f->mode = mode == 1 ? 1 : 0;
    f->ioFailed = false;
    f->fp = MTCHCB_Fopen(m->h, f->path, f->mode ? "r+b" : "rb");
    if (!f->fp) {
        // A read-only open must not create anything, so a missing file ends here.
        if (!f->mode)
            return DB_NOT_IN_XREF;
        int rc = dbNewFile(m, f, seq, method, width, initial, growth, tag);
        if (rc != DB_NEW_FILE)
            return rc;
        *created = 1;
    } else {
        unsigned char hdr[DBP_SIZE];
        if (MTCHCB_Fseek(m->h, f->fp, 0, SEEK_SET) != 0 ||
            MTCHCB_Fread(m->h, hdr, 1, DBP_SIZE, f->fp) != DBP_SIZE || !dbHeaderValid(hdr)) {
            MTCHCB_Fclose(m->h, f->fp);
            f->fp = nullptr;
            return DB_NOT_IN_XREF;
        }
    }
    // The highest page must really be in the file: it bounds every walk.
    unsigned char probe[DBP_SIZE];
    // The pool does not exist yet, so these reads go straight to the file. The directory stays in
    // f->dir until the file is closed.
    if (dbPhysRead(f, 0, f->dir) != DB_OK || pgKind(f->dir) != PK_DIR || dirHighest(f) < 1 ||
        dbPhysRead(f, dirHighest(f), probe) != DB_OK) {
        MTCHCB_Fclose(m->h, f->fp);
        f->fp = nullptr;
        return DB_NOT_IN_XREF;
    }
    f->dirDirty = false;
    if (dbOpenPool(f, buffers) != DB_OK) {
        dbClosePool(f);
        MTCHCB_Fclose(m->h, f->fp);
        f->fp = nullptr;
        return DB_BAD_PARAMETER;
    }
    return DB_OK;
}

// Closes the file without flushing. It serves a failed open that has to undo its own work, while a
// normal close goes through MTCH_dbClose.
void dbCloseFile(DbFile* f) {
    if (f->fp)
        MTCHCB_Fclose(f->h, f->fp);
    f->fp = nullptr;
    dbClosePool(f);
}

// The master's definition.
struct XrefReader {
    // State of one pass over the definition. The definition is read twice: a counting pass finds
    // the array sizes, then a filling pass stores the entries. An INDEX line belongs to the latest
    // FILE line, which is file nFile - 1, and a code other than DB_OK in rc stops the pass.
    _dbMasterHandle* m;
    bool counting;
    int nFile = 0;
    int nIndex = 0;
    int rc = DB_OK;
};

// Copies the next blank-separated word and leaves after on the separator behind it. A long word is
// cut to size - 1 characters but skipped as a whole: a 20-character index name arrives as 15
// characters, still over the limit of 8, and is refused.
bool xrefFirstWord(const char* line, char* word, size_t size, const char** after) {
    while (*line == ' ' || *line == '\t')
        ++line;
    size_t n = 0;
    while (*line && *line != ' ' && *line != '\t' && *line != '\n' && *line != '\r') {
        if (n + 1 < size)
            word[n++] = *line;
        ++line;
    }
    word[n] = 0;
    *after = line;
    return n > 0;
}

// The path of a FILE line runs to the end of the line, so a line end left by the file reader would
// otherwise become part of the file name.
void xrefTrimEnd(char* s) {
    size_t n = std::strlen(s);
    while (n > 0 && (s[n - 1] == '\n' || s[n - 1] == '\r'))
        s[--n] = 0;
}

// Handles one line of the definition. Blank lines and lines with an unknown first word are passed
// over without error, and so are INCLUDE and END when allowKeywords is false.
void xrefLine(XrefReader& r, char* line, bool allowKeywords, bool* end, bool* include,
              char* includeName, size_t includeSize) {
    *end = *include = false;
    char word[16];
    const char* after;
    if (!xrefFirstWord(line, word, sizeof word, &after))
        return;
    if (STR_CmpI(word, "FILE") == 0) {
        xrefTrimEnd(line);
        // One separator is skipped and the rest of the line is the path, so a path may contain
        // blanks. The shortest valid line, such as "FILE x", has 6 characters.
        const char* path = *after ? after + 1 : after;
        if (std::strlen(line) < 6 || !*path || std::strlen(path) > 255) {
            r.rc = DB_XREF_ERRORS;
            return;
        }
        if (!r.counting)
            copyText(r.m->files[r.nFile].path, sizeof r.m->files[r.nFile].path, path);
        ++r.nFile;
    } else if (STR_CmpI(word, "INDEX") == 0) {
        char seqWord[16], name[16];
        const char* p = after;
        bool okSeq = xrefFirstWord(p, seqWord, sizeof seqWord, &p);
        bool okName = xrefFirstWord(p, name, sizeof name, &p);
        int32_t seq = -1;
        // An index needs a FILE line before it, a sequence from 0 to DB_SEQUENCES - 1, which
        // selects its root in the directory, and a name of at most 8 characters.
        if (r.nFile == 0 || !okSeq || !okName || !parseInt(seqWord, &seq, true) || seq < 0 ||
            seq >= DB_SEQUENCES || std::strlen(name) > 8) {
            r.rc = DB_XREF_ERRORS;
            return;
        }
        if (!r.counting) {
            // Duplicates can be found only in the filling pass, when there are entries to compare
            // with. A name must be unique in the whole definition, ignoring case, but a sequence
            // only within its file: sequence 0 may occur under two FILE lines.
            for (int i = 0; i < r.nIndex; ++i) {
                const DbIndexEntry& e = r.m->entries[i];
                if (STR_CmpI(e.name, name) == 0 || (e.file == r.nFile - 1 && e.seq == seq)) {
                    r.rc = DB_XREF_ERRORS;
                    return;
                }
            }
            DbIndexEntry& e = r.m->entries[r.nIndex];
            copyText(e.name, sizeof e.name, name);
            e.seq = static_cast<int16_t>(seq);
            e.file = static_cast<int16_t>(r.nFile - 1);
            e.handle = nullptr;
            e.open = false;
        }
        ++r.nIndex;
    } else if (allowKeywords && STR_CmpI(word, "INCLUDE") == 0) {
        char name[300];
        const char* p = after;
        if (!xrefFirstWord(p, name, sizeof name, &p)) {
            r.rc = DB_XREF_ERRORS;
            return;
        }
        copyText(includeName, includeSize, name);
        *include = true;
    } else if (allowKeywords && STR_CmpI(word, "END") == 0) {
        *end = true;
    }
}

// Reads all lines of a file; INCLUDE and END are not keywords there.
void xrefFile(XrefReader& r, void* fp) {
    // A line from a file may end the input without any END. Since keywords are off, an included
    // file cannot include another one, and dummy is not written to.
    char line[XREF_LINE_MAX + 3];
    for (;;) {
        LineResult lr = readLine(r.m->h, fp, line, sizeof line);
        if (lr == LINE_EOF)
            return;
        if (lr == LINE_TOO_LONG) {
            r.rc = DB_XREF_ERRORS;
            return;
        }
        bool end, include;
        char dummy[4];
        xrefLine(r, line, false, &end, &include, dummy, sizeof dummy);
        if (r.rc != DB_OK)
            return;
    }
}

// Runs one pass over the chosen source. Both passes go through here with the same definition and
// must give the same counts.
void xrefPass(XrefReader& r, const char* const* def) {
    _mtchHandle* h = r.m->h;
    // These three tests go in order, since each one makes the next dereference possible.
    bool fromFile = !def || !def[0] || !def[0][0];
    if (fromFile) {
        void* fp = MTCHCB_Fopen(h, "indxname.xrf", "rt");
        if (!fp) {
            r.rc = DB_XREF_NOT_FOUND;
            return;
        }
        xrefFile(r, fp);
        MTCHCB_Fclose(h, fp);
        return;
    }
    for (int t = 0; def[t]; ++t) {
        const char* p = def[t];
        while (*p) {
            const char* e = p;
            // Either line-end character ends a line, so "\r\n" yields one extra empty line, which
            // xrefLine ignores. The end of a text ends its line too, so a line cannot run over
            // into the next text.
            while (*e && *e != '\n' && *e != '\r')
                ++e;
            if (e - p > XREF_LINE_MAX) {
                r.rc = DB_XREF_ERRORS;
                return;
            }
            char line[XREF_LINE_MAX + 3];
            copyBytes(line, sizeof line, p, static_cast<size_t>(e - p));
            p = *e ? e + 1 : e;
            bool end, include;
            char incName[300];
            // END stops the whole definition, and any texts after it are not read. INCLUDE reads
            // the named file at this point, so its entries keep their place in the order and its
            // FILE lines also govern the INDEX lines that follow it here.
            xrefLine(r, line, true, &end, &include, incName, sizeof incName);
            if (r.rc != DB_OK || end)
                return;
            if (include) {
                void* fp = MTCHCB_Fopen(h, incName, "rt");
                if (!fp) {
                    r.rc = DB_XREF_NOT_FOUND;
                    return;
                }
                xrefFile(r, fp);
                MTCHCB_Fclose(h, fp);
                if (r.rc != DB_OK)
                    return;
            }
        }
    }
    r.rc = DB_XREF_ERRORS; // the caller's text ended without END
}

// Frees the definition and clears read, so that the next open reads a definition again. No index
// may still be open, because handles point into the files array and locate their entry by number.
void dbForgetDefinition(_dbMasterHandle* m) {
    MTCHCB_Free(m->h, m->files);
    MTCHCB_Free(m->h, m->entries);
    m->files = nullptr;
    m->entries = nullptr;
    m->nFile = m->nIndex = 0;
    m->read = false;
}

// Fills the master's arrays from the definition, or leaves the master without one and returns the
// error of the pass that failed.
int dbReadXref(_dbMasterHandle* m, const char* const* def) {
    XrefReader count{m, true};
    xrefPass(count, def);
    if (count.rc != DB_OK)
        return count.rc;
    // The counts and the file numbers in the entries are kept as 16-bit values.
    if (count.nFile > 32767 || count.nIndex > 32767)
        return DB_XREF_ERRORS;
    // One extra element keeps the size above zero when the definition has no FILE or INDEX line.
    m->files = createArray<DbFile>(m->h, static_cast<size_t>(count.nFile) + 1);
    m->entries = createArray<DbIndexEntry>(m->h, static_cast<size_t>(count.nIndex) + 1);
    if (!m->files || !m->entries) {
        dbForgetDefinition(m);
        return DB_XREF_ERRORS;
    }
    XrefReader fill{m, false};
    xrefPass(fill, def);
    // The filling pass can fail where counting passed, since duplicates are found only there.
    // Different counts mean that the source changed in between, and then nothing is kept.
    if (fill.rc != DB_OK || fill.nFile != count.nFile || fill.nIndex != count.nIndex) {
        dbForgetDefinition(m);
        return fill.rc != DB_OK ? fill.rc : DB_XREF_ERRORS;
    }
    for (int i = 0; i < fill.nFile; ++i)
        m->files[i].h = m->h;
    m->nFile = static_cast<int16_t>(fill.nFile);
    m->nIndex = static_cast<int16_t>(fill.nIndex);
    m->read = true;
    return DB_OK;
}

// The node-page list of a handle, read from the root's chain.
int dbLoadNodePages(_dbIndexHandle* x) {
    // The position in this list gives the node numbers: entry k holds the nodes from (k + 1) *
    // DB_NODES_PER_PAGE, as the root page holds the first block. The order of the chain must
    // therefore not change.
    x->nNodePages = 0;
    int32_t p = pgNext(x->root);
    unsigned char page[DBP_SIZE];
    while (p != 0) {
        if (x->nNodePages >= DB_MAX_NODE_PAGES || p < 1 || p > dbHighestPage(x->file))
            return DB_NOT_IN_XREF;
        if (dbReadPage(x->file, page, p, "OpenIndex") != DB_OK || pgKind(page) != PK_NODE ||
            pgOwner(page) != x->seq)
            return DB_NOT_IN_XREF;
        // A page that turns up twice means that the chain runs in a circle.
        for (int i = 0; i < x->nNodePages; ++i)
            if (x->nodePages[i] == p)
                return DB_NOT_IN_XREF;
        x->nodePages[x->nNodePages++] = p;
        p = pgNext(page);
    }
    return DB_OK;
}

// Adds another sequence to an existing file. The method and width letters count here, because they
// are written into the new root.
int dbNewIndex(DbFile* f, int seq, int method, int width, int32_t* root) {
    if (!method || !width)
        return DB_BAD_PARAMETER;
    unsigned char page[DBP_SIZE];
    int32_t p = dbFreePage(f, page, PK_NODE, seq, "NewIndex");
    if (p == 0)
        return DB_NO_SPACE;
    dbFillNewRoot(page, p, seq, method, width);
    if (dbWritePage(f, page, p, "NewIndex") != DB_OK)
        return DB_NO_SPACE;
    // The directory gets the root number only after the page itself was accepted, so a failure
    // before this leaves no root pointing at an unprepared page.
    dirSetRoot(f, seq, p);
    dirSetCount(f, static_cast<int16_t>(dirCount(f) + 1));
    *root = p;
    return DB_OK;
}

// Writes out all dirty pages of the file, including the roots of other open indexes in it. For a
// read-only file it does nothing and returns DB_OK.
int dbFlushFile(_dbIndexHandle* x) {
    DbFile* f = x->file;
    _dbMasterHandle* m = x->master;
    int rc = DB_OK;
    if (f->mode == 1) {
        // Gather what is dirty: the directory, the roots of the open
        // indexes of this file and the buffers, written in page order.
        struct Item {
            int32_t page;
            const unsigned char* data;
            bool* flag;
            _dbIndexHandle* idx;
            int16_t buf;
        };
        // Upper bound: the directory, one root for each index of the master and all buffers of the
        // pool.
        int maxItems = 1 + m->nIndex + f->nbuf;
        Item* items = createArray<Item>(f->h, static_cast<size_t>(maxItems));
        if (!items)
            return DB_NO_SPACE;
        int n = 0;
        if (f->dirDirty)
            items[n++] = {0, f->dir, &f->dirDirty, nullptr, -1};
        for (int i = 0; i < m->nIndex; ++i) {
            DbIndexEntry& e = m->entries[i];
            if (e.open && e.handle && e.handle->file == f && e.handle->rootDirty)
                items[n++] = {pgNumber(e.handle->root), e.handle->root, &e.handle->rootDirty,
                              e.handle, -1};
        }
        for (int16_t b = 0; b < f->nbuf; ++b)
            if (f->ctl[b].page >= 0 && f->ctl[b].dirty)
                items[n++] = {f->ctl[b].page, poolData(f, b), &f->ctl[b].dirty, nullptr, b};
        // Insertion sort by page number, so the writes move forward through the file. The list is
        // short, at most the bound above.
        for (int i = 1; i < n; ++i) {
            Item v = items[i];
            int j = i;
            while (j > 0 && items[j - 1].page > v.page) {
                items[j] = items[j - 1];
                --j;
            }
            items[j] = v;
        }
        for (int i = 0; i < n; ++i) {
            // The buffer's control entry and the number stored in its page must agree; otherwise
            // the data would overwrite a different page.
            if (items[i].buf >= 0 && pgNumber(items[i].data) != items[i].page) {
                MTCH_ErrMsg(f->h,
                            "Page mismatch, MTCH_dbFlush, BufCtl = %ld, Buf = %ld.  Check for "
                            "available disk space",
                            static_cast<long>(items[i].page),
                            static_cast<long>(pgNumber(items[i].data)));
                f->ioFailed = true;
                continue;
            }
            // The dirty flag falls only after a successful write, so a failed page is tried again
            // at the next flush.
            if (dbPhysWrite(f, items[i].page, items[i].data, "MTCH_dbFlush") == DB_OK)
                *items[i].flag = false;
        }
        MTCHCB_Free(f->h, items);
        if (MTCHCB_Fflush(f->h, f->fp) != 0)
            f->ioFailed = true;
        // This also reports writes that failed earlier, during an eviction, and not just those of
        // this call.
        if (f->ioFailed)
            rc = DB_NO_SPACE;
    }
    return rc;
}

// Creates the library handle and master on first use and keeps them for later calls. If only the
// master could not be created, the next call tries again with the same library handle.
_dbMasterHandle* dbDefaultMaster() {
    static _mtchHandle* lib = nullptr;
    static _dbMasterHandle* master = nullptr;
    if (!master) {
        if (!lib && !MTCH_LibInit(&lib))
            return nullptr;
        master = MTCH_dbMasterIndexCreate(lib);
    }
    return master;
}

// Code of a key's first character, 0 to 26, which fits the five bits that dbSoundexHash gives it.
// The string pairs a digit with a letter, so i / 2 gives both the same code: '8' and 'B' stand at
// 16 and 17 and get 8. Characters without a code of their own share 26.
int soundexFirstCode(int c) {
    static const char* const firsts = "0A1E2I3U4Y5O6H7W8B9P";
    for (int i = 0; i < 20; ++i)
        if (firsts[i] == c)
            return i / 2;
    switch (c) {
    case 'V':
        return 10;
    case 'F':
        return 11;
    case 'D':
        return 12;
    case 'T':
        return 13;
    case 'M':
        return 14;
    case 'N':
        return 15;
    case 'C':
        return 16;
    case 'S':
        return 17;
    case 'Z':
        return 18;
    case 'K':
        return 19;
    case 'G':
        return 20;
    case 'J':
        return 21;
    case 'Q':
        return 22;
    case 'X':
        return 23;
    case 'L':
        return 24;
    case 'R':
        return 25;
    default:
        return 26;
    }
}

// Class of a later character. Codes 1 to 6 group similar letters, 8 marks vowels and other
// characters that add nothing to the hash, and 7 stands for the rest. Only 1 to 7 are stored, so
// three bits are enough.
int soundexNextCode(int c) {
    if (c < 0x30 || c > 0x5A)
        return 7;
    switch (c) {
    case '8':
    case 'B':
    case 'F':
    case 'P':
    case 'V':
        return 1;
    case '5':
    case '6':
    case 'C':
    case 'G':
    case 'J':
    case 'K':
    case 'Q':
    case 'S':
    case 'X':
    case 'Z':
        return 2;
    case '3':
    case 'D':
    case 'T':
        return 3;
    case '4':
    case 'L':
        return 4;
    case '2':
    case 'M':
    case 'N':
        return 5;
    case '7':
    case 'R':
        return 6;
    case '0':
    case '1':
    case 'A':
    case 'E':
    case 'H':
    case 'I':
    case 'O':
    case 'U':
    case 'W':
    case 'Y':
        return 8;
    default:
        return 7;
    }
}

} // namespace

extern "C" {

// Maps a character code to an unaccented capital, following the Windows-1252 layout: 0xE9 gives
// 'E' and 0xDF gives 'S'. R8 fills eight entries that map to themselves. The index must be an
// unsigned byte, as a negative char would point before the table.
const int32_t ToRomanCapitals[256] = {
#define R8(a) a, a + 1, a + 2, a + 3, a + 4, a + 5, a + 6, a + 7
    R8(0), R8(8), R8(16), R8(24), R8(32), R8(40), R8(48), R8(56), R8(64), R8(72), R8(80), R8(88),
    // 0x60 to 0x7F: lower-case letters to capitals.
    0x60, 'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H', 'I', 'J', 'K', 'L', 'M', 'N', 'O', 'P', 'Q', 'R',
    'S', 'T', 'U', 'V', 'W', 'X', 'Y', 'Z', 0x7B, 0x7C, 0x7D, 0x7E, 0x7F,
    // 0x80 to 0x9F.
    0x80, 0x81, 0x82, 0x83, 0x84, 0x85, 0x86, 0x87, 0x88, 0x89, 'S', 0x8B, 'O', 0x8D, 'Z', 0x8F,
    0x90, 0x91, 0x92, 0x93, 0x94, 0x95, 0x96, 0x97, 0x98, 0x99, 'S', 0x9B, 'O', 0x9D, 'Z', 'Y',
    // 0xA0 to 0xBF.
    R8(0xA0), R8(0xA8), R8(0xB0), R8(0xB8),
    // 0xC0 to 0xDF.
    'A', 'A', 'A', 'A', 'A', 'A', 'A', 'C', 'E', 'E', 'E', 'E', 'I', 'I', 'I', 'I', 'D', 'N', 'O',
    'O', 'O', 'O', 'O', 0xD7, 'O', 'U', 'U', 'U', 'U', 'Y', 'T', 'S',
    // 0xE0 to 0xFF.
    'A', 'A', 'A', 'A', 'A', 'A', 'A', 'C', 'E', 'E', 'E', 'E', 'I', 'I', 'I', 'I', 'D', 'N', 'O',
    'O', 'O', 'O', 'O', 0xF7, 'O', 'U', 'U', 'U', 'U', 'Y', 'T', 'Y'
#undef R8
};

// The new master has no definition yet; the first open through it reads one.
_dbMasterHandle* MTCH_dbMasterIndexCreate(_mtchHandle* h) {
    _dbMasterHandle* m = create<_dbMasterHandle>(h);
    if (m)
        m->h = h;
    return m;
}

int MTCH_dbMasterIndexClose(_dbMasterHandle* master) {
    if (!master)
        return DB_BAD_HANDLE;
    // Indexes still open through the master are closed first.
    for (int i = 0; master->entries && i < master->nIndex; ++i) {
        // Closing the last open index frees the entries and sets nIndex to 0 inside MTCH_dbClose,
        // so both must be tested again before each access.
        while (master->entries && i < master->nIndex && master->entries[i].open &&
               master->entries[i].handle) {
            _dbIndexHandle* x = master->entries[i].handle;
            // Forces a real close even when several callers share the handle. Their pointers are
            // invalid afterwards.
            x->refCount = 1;
            MTCH_dbClose(&x);
        }
    }
    dbForgetDefinition(master);
    MTCHCB_Free(master->h, master);
    return DB_OK;
}

// Opens an index by name in four stages: read the definition if none is loaded, find the entry,
// open its file unless another index already did, and build the handle around the root page. A
// missing file or sequence is created in write mode and reported as DB_NEW_FILE or
// DB_NEW_SEQUENCE.
_dbIndexHandle* MTCH_dbOpenEx(_dbMasterHandle* m, const char* name, char method, char width,
                              int* code, short buffers, short initial, short growth,
                              const char* const* definition, const char* tag, int mode) {
    int dummy;
    if (!code)
        code = &dummy;
    *code = DB_BAD_PARAMETER;
    if (!m || !name)
        return nullptr;
    // The definition argument counts only while none is loaded. Later opens use the one in memory
    // until the last index of the master is closed.
    if (!m->read) {
        int rc = dbReadXref(m, definition);
        if (rc != DB_OK) {
            *code = rc;
            return nullptr;
        }
    }
    int ei = -1;
    for (int i = 0; i < m->nIndex; ++i)
        if (STR_CmpI(m->entries[i].name, name) == 0) {
            ei = i;
            break;
        }
    if (ei < 0) {
        *code = DB_NOT_IN_XREF;
        return nullptr;
    }
    DbIndexEntry& e = m->entries[ei];
    if (e.open && e.handle) {
        // An index that is already open is shared. Method, width, mode, buffers and tag of this
        // call have no effect, and each holder must close its handle once.
        e.handle->refCount++;
        *code = DB_OK;
        return e.handle;
    }
    DbFile* f = &m->files[e.file];
    int meth = dbMethodCode(method);
    int wid = dbWidthBits(width);
    int result = DB_OK;
    bool openedHere = false;
    // The first index opened in a file fixes mode and buffer count for all others there. After a
    // read-only first open, a second index asked for with mode 1 is read-only too.
    if (f->openCount == 0) {
        int created = 0;
        int rc = dbOpenFile(m, f, e.seq, meth, wid, buffers, initial, growth, tag, mode, &created);
        if (rc != DB_OK) {
            *code = rc;
            return nullptr;
        }
        openedHere = true;
        if (created)
            result = DB_NEW_FILE;
    }
    // Undoes the file open only if this call made it; otherwise other indexes are still working
    // with the file.
    auto fail = [&](int rc) -> _dbIndexHandle* {
        if (openedHere)
            dbCloseFile(f);
        *code = rc;
        return nullptr;
    };
    int32_t root = dirRoot(f, e.seq);
    bool fresh = result == DB_NEW_FILE;
    // The file exists but has no index under this sequence.
    if (root == 0) {
        if (f->mode != 1) {
            // A read-only open never changes the file.
            MTCH_ErrMsg(m->h, "Index open for read/write (NewIndex)");
            return fail(DB_NOT_IN_XREF);
        }
        int rc = dbNewIndex(f, e.seq, meth, wid, &root);
        if (rc != DB_OK)
            return fail(rc);
        result = DB_NEW_SEQUENCE;
        fresh = true;
    }
    if (root < 1 || root > dirHighest(f))
        return fail(DB_NOT_IN_XREF);
    _dbIndexHandle* x = create<_dbIndexHandle>(m->h);
    if (!x)
        return fail(DB_BAD_PARAMETER);
    std::memcpy(x->magic, "ICB", 4);
    x->entry = static_cast<int16_t>(ei);
    x->file = f;
    x->seq = e.seq;
    x->master = m;
    x->h = m->h;
    x->refCount = 1;
    // Starting value until MTCH_dbSetNumRecords replaces it; it equals 3200 records divided by 32.
    x->bitmapThreshold = 100;
    // The root lives in the handle from now on, never in the pool.
    int16_t b = poolFind(f, root);
    int rc = DB_OK;
    // A root just made by dbNewIndex may exist only in the pool. Its dirty state moves to the
    // handle and the buffer is emptied, so no second copy can later overwrite the changes made in
    // x->root.
    if (b >= 0) {
        std::memcpy(x->root, poolData(f, b), DBP_SIZE);
        x->rootDirty = f->ctl[b].dirty;
        f->ctl[b].page = -1;
        f->ctl[b].dirty = false;
    } else {
        rc = dbPhysRead(f, root, x->root);
    }
    if (rc == DB_OK &&
        (pgNumber(x->root) != root || pgKind(x->root) != PK_NODE || pgOwner(x->root) != e.seq))
        rc = DB_NOT_IN_XREF;
    if (rc == DB_OK) {
        // The method and width stored in nodes 0 and 1 replace the caller's letters, so that keys
        // hash as they did when they were stored.
        x->method = getI32(x->root + DBP_HEADER);
        x->width = getI32(x->root + DBP_HEADER + 8);
        if (x->method < HM_SOUNDEX || x->method > HM_SOUNDEX2 || (x->width != 16 && x->width != 32))
            rc = DB_NOT_IN_XREF;
    }
    if (rc == DB_OK)
        rc = dbLoadNodePages(x);
    if (rc == DB_OK && (MemBufCreate(m->h, &x->cachePool) != 0))
        rc = DB_BAD_PARAMETER;
    if (rc != DB_OK) {
        if (x->cachePool)
            MemBufDelete(x->cachePool);
        MTCHCB_Free(m->h, x);
        return fail(rc);
    }
    MemBufInit(x->cachePool);
    e.handle = x;
    e.open = true;
    // From here on MTCH_dbClose can undo everything, which is why the flush failure below uses it
    // instead of fail.
    f->openCount++;
    // A new file or sequence goes to disk at once, so a full disk shows up at the open and not at
    // some later insert.
    if (fresh && dbFlushFile(x) != DB_OK) {
        _dbIndexHandle* y = x;
        MTCH_dbClose(&y);
        *code = DB_NO_SPACE;
        return nullptr;
    }
    *code = result;
    return x;
}

_dbIndexHandle* MTCH_dbOpen(const char* name, char method, char width, int* code, short buffers,
                            short initial, short growth, const char* const* definition,
                            const char* tag, int mode) {
    _dbMasterHandle* m = dbDefaultMaster();
    if (!m) {
        if (code)
            *code = DB_BAD_PARAMETER;
        return nullptr;
    }
    return MTCH_dbOpenEx(m, name, method, width, code, buffers, initial, growth, definition, tag,
                         mode);
}

int MTCH_dbFlush(_dbIndexHandle* x) {
    if (!dbValid(x))
        return DB_BAD_HANDLE;
    // The insert cache goes first, so that pages it changes are dirty when dbFlushFile collects
    // them. A file error takes precedence, and of the cache's results only DB_NO_SPACE is passed
    // on.
    int rc = dbFlushCache(x);
    int frc = dbFlushFile(x);
    if (frc != DB_OK)
        return frc;
    return rc == DB_NO_SPACE ? rc : DB_OK;
}

// Gives up one hold on the index and nulls the caller's pointer even when others keep it open. The
// last close flushes, frees the handle, closes the file when no other index uses it, and drops the
// definition when the master has no open index left.
int MTCH_dbClose(_dbIndexHandle** handle) {
    if (!handle || !dbValid(*handle))
        return DB_BAD_HANDLE;
    _dbIndexHandle* x = *handle;
    *handle = nullptr;
    if (--x->refCount > 0)
        return DB_OK;
    // The flush needs the cache, the root and the pool, so it must come before any of them is
    // freed.
    int rc = MTCH_dbFlush(x);
    // Master and file are needed after x is freed, so they are taken out first.
    _dbMasterHandle* m = x->master;
    DbFile* f = x->file;
    dbFreeProgram(x);
    dbFreeKeyState(x);
    MemBufDelete(x->cachePool);
    DbIndexEntry& e = m->entries[x->entry];
    e.open = false;
    e.handle = nullptr;
    std::memset(x->magic, 0, sizeof x->magic);
    MTCHCB_Free(m->h, x);
    if (--f->openCount <= 0) {
        f->openCount = 0;
        // In write mode a failed close can mean lost data, so it replaces the result of the flush.
        if (f->fp && MTCHCB_Fclose(f->h, f->fp) != 0 && f->mode == 1)
            rc = DB_NO_SPACE;
        f->fp = nullptr;
        dbClosePool(f);
    }
    bool anyOpen = false;
    for (int i = 0; i < m->nIndex; ++i)
        anyOpen = anyOpen || m->entries[i].open;
    if (!anyOpen)
        dbForgetDefinition(m);
    return rc;
}

// Frees every page of the index and then closes it. A read-only index is closed with an error,
// while a shared one is refused and stays open with the caller's handle unchanged.
int MTCH_dbRemove(_dbIndexHandle** handle) {
    if (!handle || !dbValid(*handle))
        return DB_BAD_HANDLE;
    _dbIndexHandle* x = *handle;
    DbFile* f = x->file;
    if (f->mode != 1) {
        MTCH_ErrMsg(x->h, "Index open for write (MTCH_dbRemove)");
        MTCH_dbClose(handle);
        return DB_NO_SPACE;
    }
    if (x->refCount > 1)
        return DB_BAD_PARAMETER; // others still hold the index
    // Pending inserts must go out before the pages are freed, because the close at the end flushes
    // again. The flush also brings the root on disk up to date for the scan below.
    int rc = MTCH_dbFlush(x);
    if (rc == DB_OK) {
        unsigned char page[DBP_SIZE];
        int32_t hi = dirHighest(f);
        for (int32_t p = 1; p <= hi && rc == DB_OK; ++p) {
            if (dbReadPage(f, page, p, "MTCH_dbRemove") != DB_OK) {
                rc = DB_NO_SPACE;
                break;
            }
            // Pages are found by owner and not through the trie. The kind test is needed for
            // sequence 0: free pages also carry owner 0 and would otherwise enter the free chain
            // twice.
            if (pgOwner(page) == x->seq && pgKind(page) != PK_FREE && pgKind(page) != PK_DIR)
                rc = dbReturnPage(f, page, p, "MTCH_dbRemove");
        }
        // The root page is now a free page in the pool. If the handle's copy stayed dirty, the
        // flush in MTCH_dbClose would write the old root over it.
        x->rootDirty = false;
        if (rc == DB_OK) {
            dirSetRoot(f, x->seq, 0);
            dirSetCount(f, static_cast<int16_t>(dirCount(f) - 1));
        }
    }
    int crc = MTCH_dbClose(handle);
    return rc != DB_OK ? rc : crc;
}

// Gives 1 when the header is valid and the stored tag equals tag after trailing blanks are
// removed. A tag that itself ends in blanks or exceeds 255 characters therefore does not match.
int MTCH_dbIsValidFile(_mtchHandle* h, const char* path, const char* tag) {
    if (!h || !path || !tag)
        return 0;
    void* fp = MTCHCB_Fopen(h, path, "rb");
    if (!fp)
        return 0;
    unsigned char hdr[DBP_SIZE];
    bool ok = MTCHCB_Fread(h, hdr, 1, DBP_SIZE, fp) == DBP_SIZE && dbHeaderValid(hdr);
    MTCHCB_Fclose(h, fp);
    if (!ok)
        return 0;
    char text[DB_TAG_LEN + 1];
    std::memcpy(text, hdr + 8, DB_TAG_LEN);
    STR_RemoveTailBlanks(text, DB_TAG_LEN);
    return std::strcmp(text, tag) == 0 ? 1 : 0;
}

int MTCH_dbGetMetadata(_mtchHandle* h, const char* path, char* text, int size) {
    if (!h || !path || !text || size < 0)
        return DB_NOT_IN_XREF;
    void* fp = MTCHCB_Fopen(h, path, "rb");
    if (!fp)
        return DB_NOT_IN_XREF;
    unsigned char hdr[DBP_SIZE];
    bool ok = MTCHCB_Fread(h, hdr, 1, DBP_SIZE, fp) == DBP_SIZE;
    MTCHCB_Fclose(h, fp);
    if (!ok)
        return DB_NOT_IN_XREF;
    char meta[DB_META_LEN + 1];
    std::memcpy(meta, hdr + DB_META_OFFSET, DB_META_LEN);
    STR_RemoveTailBlanks(meta, DB_META_LEN);
    // The copy is given size + 1 bytes, so the caller's buffer needs room for size characters and
    // a terminator.
    copyText(text, static_cast<size_t>(size) + 1, meta);
    return DB_OK;
}

// Replaces the metadata and keeps magic number, revision and tag. A null text clears it, and text
// beyond 759 characters is cut.
int MTCH_dbSetMetadata(_mtchHandle* h, const char* path, const char* text) {
    if (!h || !path)
        return DB_NOT_IN_XREF;
    void* fp = MTCHCB_Fopen(h, path, "r+b");
    if (!fp)
        return DB_NOT_IN_XREF;
    unsigned char hdr[DBP_SIZE];
    if (MTCHCB_Fread(h, hdr, 1, DBP_SIZE, fp) != DBP_SIZE) {
        MTCHCB_Fclose(h, fp);
        return DB_NOT_IN_XREF;
    }
    // Blanks everything from offset 263 to the end first, so a shorter text leaves no remains of a
    // longer one.
    std::memset(hdr + 8 + DB_TAG_LEN, ' ', DBP_SIZE - 8 - DB_TAG_LEN);
    if (text)
        std::memcpy(hdr + DB_META_OFFSET, text, strnlen(text, DB_META_LEN));
    bool ok =
        MTCHCB_Fseek(h, fp, 0, SEEK_SET) == 0 && MTCHCB_Fwrite(h, hdr, 1, DBP_SIZE, fp) == DBP_SIZE;
    ok = MTCHCB_Fclose(h, fp) == 0 && ok;
    return ok ? DB_OK : DB_NO_SPACE;
}

void MTCH_dbSetNumRecords(_dbIndexHandle* x, int n) {
    if (dbValid(x))
        x->bitmapThreshold = n / 32;
}

void MTCH_dbSetUserHashFunc(_dbIndexHandle* x, MTCH_UserHashFn function, void* data) {
    if (dbValid(x)) {
        // The function belongs to the handle and is not stored in the file. It must be set after
        // each real open, before the first key is hashed, and must give the same values as when
        // the keys were stored.
        x->userHash = function;
        x->userData = data;
    }
}

void MTCH_dbGetUserHashFunc(_dbIndexHandle* x, MTCH_UserHashFn* function, void** data) {
    if (!dbValid(x))
        return;
    if (function)
        *function = x->userHash;
    if (data)
        *data = x->userData;
}

int MTCH_dbQueryCodeEnum(int code, char* text) {
    if (!text)
        return 0;
    // The buffer must hold at least 60 bytes, for the longest text of 59 characters and its
    // terminator. Code 0 gives an empty string.
    std::strcpy(text, code >= 0 && code <= 18 ? dbCodeTexts[code] : "Return code undefined");
    return 0;
}

int MTCH_dbHashKey(char method, char width, const char* key, unsigned short* hash16,
                   unsigned int* hash32) {
    // A temporary handle with just method and width is enough for dbCalc. It has no user hash
    // function, so method 'U' gives hash 0, and its null library handle suppresses the error
    // message.
    _dbIndexHandle x{};
    x.method = dbMethodCode(method);
    x.width = dbWidthBits(width);
    if (!x.method || !x.width || !key)
        return 0;
    uint32_t v = dbCalc(&x, key);
    // For 32 bits this is the upper half, the part on which the trie branches first.
    if (hash16)
        *hash16 = static_cast<unsigned short>(x.width == 16 ? v : v >> 16);
    if (hash32)
        *hash32 = v;
    return x.width;
}

} // extern "C"

namespace qm {

bool dbValid(const _dbIndexHandle* x) {
    // All four bytes are compared, including the terminator of "ICB".
    return x && std::memcmp(x->magic, "ICB", 4) == 0;
}

int32_t dbHighestPage(const DbFile* f) {
    return dirHighest(f);
}

bool dbWritable(DbFile* f, const char* what) {
    if (f->mode == 1)
        return true;
    MTCH_ErrMsg(f->h, "Index open for write (%s)", what);
    return false;
}

// Copies a page into the caller's buffer, loading it into the pool if needed. The copy is
// independent: changes to it count only after dbWritePage, and a later read of another page cannot
// disturb it.
int dbReadPage(DbFile* f, unsigned char* dst, int32_t page, const char* caller) {
    if (page == 0) {
        std::memcpy(dst, f->dir, DBP_SIZE);
        return DB_OK;
    }
    if (page < 0 || page > dirHighest(f) || !f->ctl) {
        MTCH_ErrMsg(f->h, "Invalid read page %ld PhysIO.  Check for available disk space",
                    static_cast<long>(page));
        return DB_NO_SPACE;
    }
    int16_t b = poolFind(f, page);
    if (b < 0) {
        b = poolEvict(f);
        if (dbPhysRead(f, page, poolData(f, b)) != DB_OK)
            return DB_NO_SPACE;
        // Each page carries its own number, so a damaged or misplaced page is noticed here. The
        // buffer still counts as empty and the data is not used.
        if (pgNumber(poolData(f, b)) != page) {
            MTCH_ErrMsg(f->h,
                        "Page mismatch ReadPage from %s, req = %ld, found = %ld.  Check for "
                        "available disk space",
                        caller, static_cast<long>(page),
                        static_cast<long>(pgNumber(poolData(f, b))));
            return DB_NO_SPACE;
        }
        f->ctl[b].page = page;
        f->ctl[b].dirty = false;
    }
    std::memcpy(dst, poolData(f, b), DBP_SIZE);
    return DB_OK;
}

// Puts a page into the pool and marks it dirty; the disk is written at eviction or flush. DB_OK
// therefore does not mean that the page has reached the file.
int dbWritePage(DbFile* f, const unsigned char* src, int32_t page, const char* caller) {
    if (!dbWritable(f, caller))
        return DB_NO_SPACE;
    // Refuses a buffer that was built for another page, before it can replace the good copy in the
    // pool.
    if (pgNumber(src) != page) {
        MTCH_ErrMsg(f->h,
                    "Page mismatch WritePage from %s, req = %ld, found %ld.  Check for available "
                    "disk space.",
                    caller, static_cast<long>(page), static_cast<long>(pgNumber(src)));
        return DB_NO_SPACE;
    }
    if (page == 0) {
        std::memcpy(f->dir, src, DBP_SIZE);
        f->dirDirty = true;
        return DB_OK;
    }
    if (page < 0 || page > dirHighest(f) || !f->ctl)
        return DB_NO_SPACE;
    int16_t b = poolFind(f, page);
    // The old content need not be read, as the whole page is replaced.
    if (b < 0)
        b = poolEvict(f);
    std::memcpy(poolData(f, b), src, DBP_SIZE);
    f->ctl[b].page = page;
    f->ctl[b].dirty = true;
    poolMakeNewest(f, b);
    return DB_OK;
}

// Takes a page off the free chain, extending the file when the chain is empty, and returns its
// number or 0. The page is prepared in the caller's buffer alone; the stored copy stays marked
// free until the caller writes it with dbWritePage.
int32_t dbFreePage(DbFile* f, unsigned char* page, int kind, int owner, const char* caller) {
    if (!dbWritable(f, "ExtendFile"))
        return 0;
    int32_t head = dirFreeHead(f);
    if (head == 0) {
        int32_t hi = dirHighest(f);
        int growth = dirGrowth(f);
        if (growth < 10)
            growth = 10;
        int off;
        if (!dbOffsetOf(hi + growth, &off)) {
            MTCH_ErrMsg(f->h, "Invalid seek page %ld, PhysIO.  Check for available disk space",
                        static_cast<long>(hi + growth));
            return 0;
        }
        unsigned char fresh[DBP_SIZE];
        // With highest page 9 and growth 20, pages 10 to 29 are written and chained, page 10 is
        // handed out and 11 becomes the free head. The writes can bypass the pool because it
        // accepts no page above the highest one.
        for (int32_t p = hi + 1; p <= hi + growth; ++p) {
            dbFillFree(fresh, p, p < hi + growth ? p + 1 : 0);
            if (dbPhysWrite(f, p, fresh, "ExtendFile") != DB_OK)
                return 0;
        }
        // The directory changes only after all new pages were written. If a write fails, the old
        // highest page still holds and the next request starts over at the same place.
        dirSetHighest(f, hi + growth);
        dirSetFreeHead(f, hi + 1);
        head = hi + 1;
    }
    if (head < 1 || head > dirHighest(f) || dbReadPage(f, page, head, caller) != DB_OK)
        return 0;
    if (pgKind(page) != PK_FREE) {
        // Never hand out a page that holds data: the chain is damaged.
        MTCH_ErrMsg(f->h,
                    "Page request is not free, FreePage %ld, Caller = %s.  Check for available "
                    "disk space.",
                    static_cast<long>(head), caller);
        return 0;
    }
    int32_t next = pgNext(page);
    // A link out of range or back to the same page ends the chain here; the next request then
    // extends the file.
    if (next < 0 || next > dirHighest(f) || next == head)
        next = 0;
    dirSetFreeHead(f, next);
    std::memset(page, 0, DBP_SIZE);
    pgSetNumber(page, head);
    pgSetOwner(page, static_cast<uint8_t>(owner));
    pgSetKind(page, static_cast<uint8_t>(kind));
    // A relation page starts with its slots chained: each holds the page number at byte 0 and the
    // index of the next slot at byte 41, and the last one ends the chain with page 0.
    if (kind == PK_REL) {
        unsigned char* body = page + DBP_HEADER;
        for (int i = 0; i < DB_SLOTS_PER_PAGE; ++i) {
            unsigned char* s = body + i * DB_SLOT_SIZE;
            putI32(s, i + 1 < DB_SLOTS_PER_PAGE ? head : 0);
            s[40] = 5;
            s[41] = static_cast<unsigned char>(i + 1 < DB_SLOTS_PER_PAGE ? i + 1 : 0);
        }
    }
    return head;
}

// Puts a page at the front of the free chain, so the page returned last is reused first. The
// caller's buffer is overwritten with the free page.
int dbReturnPage(DbFile* f, unsigned char* page, int32_t number, const char* caller) {
    if (pgNumber(page) != number) {
        MTCH_ErrMsg(f->h,
                    "Page mismatch in ReturnPage from %s; Request %ld, buff = %ld.  Check for "
                    "available disk space.",
                    caller, static_cast<long>(number), static_cast<long>(pgNumber(page)));
        return DB_NO_SPACE;
    }
    dbFillFree(page, number, dirFreeHead(f));
    int rc = dbWritePage(f, page, number, caller);
    // The head moves only once the freed page with its link to the old head is stored; otherwise
    // the rest of the chain could be lost.
    if (rc == DB_OK)
        dirSetFreeHead(f, number);
    return rc;
}

// Reads a node by number. With N nodes to a page, nodes 0 to N - 1 are in the root and node N + 5
// is number 5 of nodePages[0]. A first value of -1 marks a free node, 0 a leaf whose second is a
// page number, and any other value an inner node with two child numbers.
int dbGetNode(_dbIndexHandle* x, int32_t n, DbNode* node) {
    if (n < 0 || n >= (x->nNodePages + 1) * DB_NODES_PER_PAGE)
        return DB_NO_SPACE;
    if (n < DB_NODES_PER_PAGE) {
        const unsigned char* p = x->root + DBP_HEADER + 8 * n;
        node->first = getI32(p);
        node->second = getI32(p + 4);
        return DB_OK;
    }
    unsigned char page[DBP_SIZE];
    int32_t pno = x->nodePages[n / DB_NODES_PER_PAGE - 1];
    if (dbReadPage(x->file, page, pno, "GetNode") != DB_OK)
        return DB_NO_SPACE;
    const unsigned char* p = page + DBP_HEADER + 8 * (n % DB_NODES_PER_PAGE);
    node->first = getI32(p);
    node->second = getI32(p + 4);
    return DB_OK;
}

int dbSetNode(_dbIndexHandle* x, int32_t n, DbNode node) {
    if (n < 0 || n >= (x->nNodePages + 1) * DB_NODES_PER_PAGE)
        return DB_NO_SPACE;
    if (n < DB_NODES_PER_PAGE) {
        unsigned char* p = x->root + DBP_HEADER + 8 * n;
        putI32(p, node.first);
        putI32(p + 4, node.second);
        // Root nodes change only in the handle, so this flag alone gets them written. Other nodes
        // go through the pool with dbWritePage.
        x->rootDirty = true;
        return DB_OK;
    }
    unsigned char page[DBP_SIZE];
    int32_t pno = x->nodePages[n / DB_NODES_PER_PAGE - 1];
    if (dbReadPage(x->file, page, pno, "SetNode") != DB_OK)
        return DB_NO_SPACE;
    unsigned char* p = page + DBP_HEADER + 8 * (n % DB_NODES_PER_PAGE);
    putI32(p, node.first);
    putI32(p + 4, node.second);
    return dbWritePage(x->file, page, pno, "SetNode");
}

namespace {

bool dbNodeInRange(_dbIndexHandle* x, int32_t n) {
    // Nodes 0 to 3 have fixed uses, so neither a child link nor the free chain may point to them.
    return n >= 4 && n < (x->nNodePages + 1) * DB_NODES_PER_PAGE;
}

// Takes a node from the free-node chain or from a new node page; -1 when the
// index has all its node pages, 0 on a failure.
int32_t dbFreeNode(_dbIndexHandle* x) {
    DbNode head;
    dbGetNode(x, 0, &head);
    if (head.second != 0) {
        DbNode n;
        // The node must still carry the free mark -1. A node in use found on the chain would
        // otherwise be handed out twice.
        if (!dbNodeInRange(x, head.second) || dbGetNode(x, head.second, &n) != DB_OK ||
            n.first != -1)
            return 0;
        int32_t got = head.second;
        head.second = n.second;
        dbSetNode(x, 0, head);
        return got;
    }
    if (x->nNodePages >= DB_MAX_NODE_PAGES)
        return -1;
    unsigned char page[DBP_SIZE];
    int32_t pno = dbFreePage(x->file, page, PK_NODE, x->seq, "FreeNode");
    if (pno == 0)
        return 0;
    // Number of the first node in the new page. That node is returned to the caller, and the chain
    // goes on with base + 1.
    int32_t base = (x->nNodePages + 1) * DB_NODES_PER_PAGE;
    unsigned char* body = page + DBP_HEADER;
    for (int i = 0; i < DB_NODES_PER_PAGE; ++i) {
        putI32(body + 8 * i, -1);
        putI32(body + 8 * i + 4, i + 1 < DB_NODES_PER_PAGE ? base + i + 1 : 0);
    }
    int32_t prevPage = x->nNodePages ? x->nodePages[x->nNodePages - 1] : pgNumber(x->root);
    pgSetPrev(page, prevPage);
    // The new page is stored before the previous page links to it. Without that link
    // dbLoadNodePages would miss the page at the next open, and the node numbers in it could not
    // be resolved.
    if (dbWritePage(x->file, page, pno, "FreeNode") != DB_OK)
        return 0;
    if (x->nNodePages == 0) {
        pgSetNext(x->root, pno);
        x->rootDirty = true;
    } else {
        unsigned char last[DBP_SIZE];
        if (dbReadPage(x->file, last, prevPage, "FreeNode") != DB_OK)
            return 0;
        pgSetNext(last, pno);
        if (dbWritePage(x->file, last, prevPage, "FreeNode") != DB_OK)
            return 0;
    }
    x->nodePages[x->nNodePages++] = pno;
    head.second = base + 1;
    dbSetNode(x, 0, head);
    return base;
}

// Puts the node at the front of the free chain. Links to it must have been replaced, because its
// content is gone afterwards.
void dbReleaseNode(_dbIndexHandle* x, int32_t n) {
    DbNode head;
    dbGetNode(x, 0, &head);
    dbSetNode(x, n, DbNode{-1, head.second});
    head.second = n;
    dbSetNode(x, 0, head);
}

} // namespace

// Walks the trie from node 3, taking one hash bit per level from the top: with width 16, step 0
// tests bit 15, a 0 leads to first and a 1 to second. Page 0 with DB_OK means an empty leaf. The
// nodes visited stay in x->path for dbSplitNode, dbSibling and dbFuseNode, which work on the last
// key looked up.
int dbFindPage(_dbIndexHandle* x, uint32_t hash, int32_t* page) {
    int32_t node = 3;
    x->depth = 0;
    *page = 0;
    for (int step = 0;; ++step) {
        // A trie has at most one level per hash bit below its top, so a longer walk means damaged
        // links.
        if (step > x->width)
            return DB_NO_SPACE;
        x->path[x->depth++] = node;
        DbNode n;
        if (dbGetNode(x, node, &n) != DB_OK)
            return DB_NO_SPACE;
        if (n.first == 0) {
            if (n.second < 0 || n.second > dbHighestPage(x->file))
                return DB_NO_SPACE;
            *page = n.second;
            return DB_OK;
        }
        if (!dbNodeInRange(x, n.first) || !dbNodeInRange(x, n.second))
            return DB_NO_SPACE;
        int bit = x->width - 1 - step;
        node = (hash >> bit) & 1u ? n.second : n.first;
    }
}

// Turns the leaf found by dbFindPage into an inner node with two leaves: a keeps the old page for
// hash bit 0, b gets the new page for bit 1. The bit is width - depth, so splitting the top leaf
// of a 16-bit trie uses bit 15. The path then ends at an inner node, and dbFindPage must run again
// to reach a leaf.
int dbSplitNode(_dbIndexHandle* x, int32_t page) {
    int32_t a = dbFreeNode(x);
    // A negative number means that the index has all its node pages and becomes DB_NO_SPACE2; 0 is
    // a failure of the file.
    if (a <= 0)
        return a < 0 ? DB_NO_SPACE2 : DB_NO_SPACE;
    int32_t b = dbFreeNode(x);
    if (b <= 0) {
        // Both nodes must be in hand before the trie changes, so a goes back when b cannot be had.
        dbReleaseNode(x, a);
        return b < 0 ? DB_NO_SPACE2 : DB_NO_SPACE;
    }
    int32_t leaf = x->path[x->depth - 1];
    DbNode old;
    if (dbGetNode(x, leaf, &old) != DB_OK)
        return DB_NO_SPACE;
    // The children are filled first and linked last, so the leaf does not point to nodes that
    // still look free.
    dbSetNode(x, a, DbNode{0, old.second});
    dbSetNode(x, b, DbNode{0, page});
    return dbSetNode(x, leaf, DbNode{a, b});
}

// Gives the neighbour of the leaf at the end of the path, or 0 if there is none to merge with: the
// leaf is the top of the trie, or the neighbour has been split further. Node 0 is reserved, so 0
// cannot be a real result.
int32_t dbSibling(_dbIndexHandle* x) {
    if (x->depth < 2)
        return 0;
    DbNode parent;
    if (dbGetNode(x, x->path[x->depth - 2], &parent) != DB_OK)
        return 0;
    int32_t last = x->path[x->depth - 1];
    int32_t other = parent.first == last ? parent.second : parent.first;
    DbNode n;
    if (dbGetNode(x, other, &n) != DB_OK || n.first != 0)
        return 0;
    return other;
}

// Undoes a split: the parent becomes a leaf with the page of the path's last node, and both
// children are freed. The sibling's page drops out of the trie, so its entries must be dealt with
// and its number noted beforehand. The path is shortened to end at the parent, which allows
// another merge one level up.
int dbFuseNode(_dbIndexHandle* x) {
    int32_t sib = dbSibling(x);
    if (!sib)
        return DB_NO_SPACE;
    int32_t last = x->path[x->depth - 1];
    DbNode leaf;
    if (dbGetNode(x, last, &leaf) != DB_OK)
        return DB_NO_SPACE;
    int rc = dbSetNode(x, x->path[x->depth - 2], DbNode{0, leaf.second});
    dbReleaseNode(x, last);
    dbReleaseNode(x, sib);
    x->depth--;
    return rc;
}

void dbRootSetFreeRel(_dbIndexHandle* x, int32_t page, int32_t slot) {
    // Node 2 keeps a page and slot pair for the free relation slots instead of trie links. It lies
    // in the root, so the change reaches the disk with the handle's root page.
    dbSetNode(x, 2, DbNode{page, slot});
}

void dbRootGetFreeRel(_dbIndexHandle* x, int32_t* page, int32_t* slot) {
    DbNode n{0, 0};
    dbGetNode(x, 2, &n);
    *page = n.first;
    *slot = n.second;
}

namespace {

// Copies the key up to the first backslash, or as much as fits. Only this part is hashed:
// "SMITH\\JOHN" and "SMITH\\MARY" get the same hash, so no split of the trie can separate them.
size_t dbFirstPart(const char* key, char* out, size_t size) {
    size_t n = 0;
    while (key[n] && key[n] != '\\' && n + 1 < size) {
        out[n] = key[n];
        ++n;
    }
    out[n] = 0;
    return n;
}

} // namespace

uint16_t dbSoundexHash(const char* key, bool roman) {
    char part[256];
    size_t len = dbFirstPart(key, part, sizeof part);
    unsigned char raw = static_cast<unsigned char>(part[0]);
    int c = roman ? ToRomanCapitals[raw] : TOUPPER(raw);
    uint16_t h =
        static_cast<uint16_t>((CHAR_IsCharAlpha(raw) ? 0 : 0x8000) | (soundexFirstCode(c) << 10));
    int prev = soundexNextCode(c);
    int written = 0;
    for (size_t i = 1; i < len && written < 3; ++i) {
        raw = static_cast<unsigned char>(part[i]);
        // With roman set, a blank takes no code, but a repeated code after it counts again.
        // Without it a blank is class 7 and uses up one of the three places.
        if (roman && CHAR_IsCharSpace(raw)) {
            prev = 7;
            continue;
        }
        c = roman ? ToRomanCapitals[raw] : TOUPPER(raw);
        int code = soundexNextCode(c);
        // Neighbours of one class count once, so "MM" adds a single code. A vowel between them
        // sets prev to 8, so "MAM" adds the second M again.
        if (code != prev && code != 8) {
            h = static_cast<uint16_t>(h | (code << (7 - 3 * written)));
            ++written;
        }
        prev = code;
    }
    return h;
}

// Two table-driven chains (Pearson hashing) start at neighbouring table entries and take in the
// same bytes; the first gives the high byte. An empty key has a first byte of 0 and still gives a
// valid value.
uint16_t dbRandomHash16(const char* key) {
    char part[256];
    size_t len = dbFirstPart(key, part, sizeof part);
    unsigned c = static_cast<unsigned char>(part[0]);
    unsigned a = HashPerm[c], b = HashPerm[c + 1];
    for (size_t i = 1; i < len; ++i) {
        unsigned v = static_cast<unsigned char>(part[i]);
        a = HashPerm[a ^ v];
        b = HashPerm[b ^ v];
    }
    return static_cast<uint16_t>(a * 256 + b);
}

uint32_t dbRandomHash32(const char* key) {
    char part[256];
    size_t len = dbFirstPart(key, part, sizeof part);
    unsigned c = static_cast<unsigned char>(part[0]);
    unsigned b[4] = {HashPerm[c], HashPerm[c + 1], HashPerm[c + 2], HashPerm[c + 3]};
    for (size_t i = 1; i < len; ++i) {
        unsigned v = static_cast<unsigned char>(part[i]);
        for (unsigned& k : b)
            k = HashPerm[k ^ v];
    }
    // The fourth chain gives the top byte, so the trie branches on it first. The order differs
    // from the 16-bit hash, where the first chain is on top, so one value cannot be derived from
    // the other by shifting.
    return b[0] | (b[1] << 8) | (b[2] << 16) | (static_cast<uint32_t>(b[3]) << 24);
}

// Gives the hash of a key, at most x->width bits long, which is what dbFindPage expects. The
// random method has its own 32-bit form, while the other methods yield 16 bits that are moved up
// for a wide trie: 0x46B0 becomes 0x46B00000.
uint32_t dbCalc(_dbIndexHandle* x, const char* key) {
    uint32_t h16;
    switch (x->method) {
    case HM_RANDOM:
        return x->width == 32 ? dbRandomHash32(key) : dbRandomHash16(key);
    case HM_SOUNDEX:
        h16 = dbSoundexHash(key, false);
        break;
    case HM_SOUNDEX2:
        h16 = dbSoundexHash(key, true);
        break;
    default: {
        if (!x->userHash) {
            if (x->h)
                MTCH_ErrMsg(x->h, "UserHashFunc is not set");
            // Without a user function every key hashes to 0 and ends in the same leaf.
            return 0;
        }
        char part[256];
        dbFirstPart(key, part, sizeof part);
        h16 = x->userHash(x->userData, part);
        break;
    }
    }
    // A 32-bit trie splits first on the 16-bit code.
    return x->width == 32 ? (h16 << 16) : h16;
}

// Finds the entry at an offset in a data page: the key, a zero byte and 8 bytes of data. Key "ABC"
// at offset 0 has its data at 4 and needs a fill of at least 12. False means no complete entry
// there. The pointers in e lead into the caller's page and hold only while that buffer is
// unchanged.
bool dbEntryAt(unsigned char* page, int32_t offset, DbEntryRef* e) {
    int32_t fill = pgFill(page);
    // The fill count comes from the file, so it is capped at the body size before it limits the
    // scan.
    if (fill > DBP_BODY)
        fill = DBP_BODY;
    unsigned char* body = page + DBP_HEADER;
    if (offset < 0 || offset >= fill)
        return false;
    int32_t q = offset;
    while (q < fill && body[q])
        ++q;
    if (q + 1 + 8 > fill)
        return false;
    e->offset = offset;
    e->key = reinterpret_cast<const char*>(body + offset);
    e->keyLen = q - offset;
    e->data = body + q + 1;
    return true;
}

// Looks up an index that is already open, ignoring case, and opens nothing. The reference count is
// not raised, so the result must not be closed on its own account and ends with the last real
// close.
_dbIndexHandle* FindIndexPtr(_dbMasterHandle* master, const char* name) {
    if (!master || !name)
        return nullptr;
    for (int i = 0; i < master->nIndex; ++i) {
        DbIndexEntry& e = master->entries[i];
        if (e.open && e.handle && STR_CmpI(e.name, name) == 0)
            return e.handle;
    }
    return nullptr;
}

} // namespace qm

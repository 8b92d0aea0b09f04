// Shared inside the index-file sources: the file, master and handle records,
// the page layout and the page, node and slot operations.
#pragma once

#include <cstdint>

#include "MtchDb.h"
#include "MtchUtil.h"

namespace qm {

enum {
    DBP_SIZE = 1024,
    DBP_HEADER = 16,
    DBP_BODY = 1008,
    DB_SEQUENCES = 249,
    DB_NODES_PER_PAGE = 126,
    DB_MAX_NODE_PAGES = 100,
    DB_SLOTS_PER_PAGE = 22,
    DB_SLOT_SIZE = 44,
    DB_BITS_PER_PAGE = 8064,
    DB_MAX_TOKENS = 100,
    DB_STACK_MAPS = 5
};

enum DbPageKind { PK_KEY = 0, PK_NODE = 1, PK_FREE = 2, PK_REL = 3, PK_BITMAP = 4, PK_DIR = 5 };
enum DbEntryKind { EK_DIRECT = 0, EK_RELATION = 1, EK_BITMAP = 2 };
enum DbMethod { HM_SOUNDEX = 1, HM_RANDOM = 2, HM_USER = 3, HM_SOUNDEX2 = 4 };

// Page header fields.
inline int32_t pgNumber(const unsigned char* p) {
    return getI32(p);
}
inline int32_t pgNext(const unsigned char* p) {
    return getI32(p + 4);
}
inline int32_t pgPrev(const unsigned char* p) {
    return getI32(p + 8);
}
inline uint16_t pgFill(const unsigned char* p) {
    return getU16(p + 12);
}
inline uint8_t pgOwner(const unsigned char* p) {
    return p[14];
}
inline uint8_t pgKind(const unsigned char* p) {
    return p[15];
}
inline void pgSetNumber(unsigned char* p, int32_t v) {
    putI32(p, v);
}
inline void pgSetNext(unsigned char* p, int32_t v) {
    putI32(p + 4, v);
}
inline void pgSetPrev(unsigned char* p, int32_t v) {
    putI32(p + 8, v);
}
inline void pgSetFill(unsigned char* p, uint16_t v) {
    putU16(p + 12, v);
}
inline void pgSetOwner(unsigned char* p, uint8_t v) {
    p[14] = v;
}
inline void pgSetKind(unsigned char* p, uint8_t v) {
    p[15] = v;
}

struct DbBufCtl {
    int32_t page; // -1 when empty
    int16_t newer;
    int16_t older;
    bool dirty;
};

struct DbFile {
    char path[256];
    int16_t openCount;
    void* fp;
    int16_t nbuf;
    unsigned char* bufs;
    DbBufCtl* ctl;
    int16_t lru;
    int16_t mru;
    unsigned char dir[DBP_SIZE];
    bool dirDirty;
    int mode;      // 1 read and write, 0 read only
    bool ioFailed; // a write failed since the last successful flush
    _mtchHandle* h;
};

struct DbIndexEntry {
    char name[9];
    int16_t seq;
    int16_t file;
    _dbIndexHandle* handle;
    bool open;
};

struct DbCacheEntry {
    char* key;
    int32_t record;
    int16_t mode;
};

// One item of a query program.
struct DbProgItem {
    char op;       // 'K', 'N', '&', '/', '$', '#'
    char modifier; // ' ', '?', 'P', 'S', '\\'
    _dbIndexHandle* index;
    char text[DB_KEY_MAX + 1];
    // Segment evaluation state.
    bool exhausted;
    int32_t nextSeg;
    bool found;
    unsigned char data[8];
    int32_t* records; // a relation's records, read once per evaluation
    int32_t nrecords;
};

struct DbBitMask {
    unsigned char maps[DB_STACK_MAPS][DBP_SIZE];
    int depth;
    int readByte;
    int readBit;
};

} // namespace qm

struct _dbMasterHandle {
    bool read;
    int16_t nIndex;
    int16_t nFile;
    qm::DbFile* files;
    qm::DbIndexEntry* entries;
    _mtchHandle* h;
};

struct _dbIndexHandle {
    char magic[4];
    int16_t entry;
    qm::DbFile* file;
    // Insert cache.
    int32_t cacheCap;
    int32_t cacheCount;
    qm::DbCacheEntry* cache;
    MemBuf* cachePool;
    // Index.
    int16_t seq;
    int method;
    int width;
    bool rootDirty;
    unsigned char root[qm::DBP_SIZE];
    int32_t nodePages[qm::DB_MAX_NODE_PAGES];
    int16_t nNodePages;
    qm::DbBitMask* bm;
    int32_t path[34];
    int16_t depth;
    // Last-found key.
    char lastKey[DB_KEY_MAX + 1];
    int32_t lastPage;
    int32_t lastOffset;
    // Key enumeration.
    char fmText[DB_TERM_MAX + 1];
    int32_t fmPage;
    int32_t fmOffset;
    int16_t fmState; // 0 none, 1 running, 2 ended
    MTCH_UserHashFn userHash;
    void* userData;
    // Query program and segment evaluation.
    qm::DbProgItem* prog;
    int32_t progCount;
    int32_t progCap;
    bool hasProgram;
    int32_t curSeg;
    bool listReady;
    bool endFlag;
    bool endReported;
    int32_t refCount;
    int32_t bitmapThreshold;
    // Relation positions: per relation (by its first slot) its last slot,
    // its record count + 1 and its highest record, valid while relStamp has
    // the item's stamp. Made on the first append to a relation.
    SmartList* relPositions;
    int32_t relStamp;
    _dbMasterHandle* master;
    _mtchHandle* h;
};

namespace qm {

bool dbValid(const _dbIndexHandle* x);

// Pages. Each gives 0, or DB_NO_SPACE after printing its message.
int dbReadPage(DbFile* f, unsigned char* dst, int32_t page, const char* caller);
int dbWritePage(DbFile* f, const unsigned char* src, int32_t page, const char* caller);
// Takes a page from the free chain (growing the file when empty), prepared
// for its kind; 0 when none can be had.
int32_t dbFreePage(DbFile* f, unsigned char* page, int kind, int owner, const char* caller);
int dbReturnPage(DbFile* f, unsigned char* page, int32_t number, const char* caller);
int32_t dbHighestPage(const DbFile* f);
bool dbWritable(DbFile* f, const char* what);

// Trie.
struct DbNode {
    int32_t first;
    int32_t second;
};
int dbGetNode(_dbIndexHandle* x, int32_t n, DbNode* node);
int dbSetNode(_dbIndexHandle* x, int32_t n, DbNode node);
// Descends to the leaf of the hash: the leaf's key page (0 none) in *page.
int dbFindPage(_dbIndexHandle* x, uint32_t hash, int32_t* page);
int dbSplitNode(_dbIndexHandle* x, int32_t page); // 0, DB_NO_SPACE2 without nodes, or an error
int32_t dbSibling(_dbIndexHandle* x);
int dbFuseNode(_dbIndexHandle* x);
void dbRootSetFreeRel(_dbIndexHandle* x, int32_t page, int32_t slot);
void dbRootGetFreeRel(_dbIndexHandle* x, int32_t* page, int32_t* slot);

// Hash of the key's text before its first backslash, by the index's method.
uint32_t dbCalc(_dbIndexHandle* x, const char* key);
uint16_t dbSoundexHash(const char* key, bool roman);
uint16_t dbRandomHash16(const char* key);
uint32_t dbRandomHash32(const char* key);

// Key pages: walks the entries of a key page body within its fill.
struct DbEntryRef {
    int32_t offset; // of the key text in the body
    const char* key;
    int32_t keyLen;
    unsigned char* data; // 8 bytes
};
bool dbEntryAt(unsigned char* page, int32_t offset, DbEntryRef* e);

// Keys (MtchDbKeys.cpp) used by the query code.
int dbLookup(_dbIndexHandle* x, const char* key, unsigned char data[8]);
int dbCollectRelation(_dbIndexHandle* x, const unsigned char data[8], int32_t** records,
                      int32_t* count);
int dbFlushCache(_dbIndexHandle* x);
void dbFreeKeyState(_dbIndexHandle* x);
// The entries of the trie leaf of a hash, in page order, through a visitor
// that returns false to stop.
typedef bool (*DbEntryVisitor)(void* ctx, const char* key, const unsigned char* data);
int dbVisitLeaf(_dbIndexHandle* x, uint32_t hash, DbEntryVisitor visit, void* ctx);

// Bit masks.
int bReset(_dbIndexHandle* x);
int bClr(_dbIndexHandle* x);
int bIn(_dbIndexHandle* x, const unsigned char* page);
int bNot(_dbIndexHandle* x);
int bAnd(_dbIndexHandle* x);
int bOr(_dbIndexHandle* x);
int bXor(_dbIndexHandle* x);
int bOut(_dbIndexHandle* x, unsigned char* page);
int bSet(_dbIndexHandle* x, int32_t r);
int bTest(_dbIndexHandle* x, int32_t r);
int32_t bRead(_dbIndexHandle* x);

// Query program (MtchDbQuery.cpp).
void dbFreeProgram(_dbIndexHandle* x);
float dbUncert(const char* a, const char* b);

// The open handle of an index name in the master, or null.
_dbIndexHandle* FindIndexPtr(_dbMasterHandle* master, const char* name);

} // namespace qm

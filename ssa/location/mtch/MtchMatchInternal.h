// Shared by the rules reader, the field comparisons and the matcher.
#pragma once

#include <cstdint>

#include "MtchMatcher.h"
#include "MtchUtil.h"

namespace qm {

// MT_MAX_ENTRIES and MT_MAX_ITEMS fix array sizes inside the structs below, so changing either one
// changes their layout for all code that includes this header. MT_MAX_RECORDS is the largest value
// an int16_t can hold.
enum {
    MT_MAX_VARS = 48,
    MT_MAX_ENTRIES = 100,
    MT_MAX_ITEMS = 25,
    MT_MAX_FIELD = 256,
    MT_MAX_LISTS = 10,
    MT_MAX_CASES = 10,
    MT_MAX_RECORDS = 32767
};

// Numbering starts at 1, so a zero-filled entry matches none of these kinds.
enum MtKind {
    MK_CHAR = 1,
    MK_LR_CHAR = 2,
    MK_UNCERT = 3,
    MK_LR_UNCERT = 4,
    MK_DATE8 = 5,
    MK_DATE6 = 6,
    MK_NUM = 7,
    MK_PRORAT = 8,
    MK_TIME = 9,
    MK_DELTA = 10,
    MK_ABS = 11,
    MK_INTERVAL_NO = 12,
    MK_INTERVAL_PAR = 13,
    MK_D_INT = 14,
    MK_ARRAY = 15,
    MK_CNT = 16,
    MK_DISTANCE = 17,
    MK_PREFIX = 18,
    MK_INT_TO_INT = 19,
    MK_SIDE = 20
};

// MODE_NONE is -1, not 0: clearing an entry does not give it this mode, it has to be assigned.
enum MtMode {
    MODE_NONE = -1,
    MODE_ZERO_VAL = 1,
    MODE_ZERO_NUL = 2,
    MODE_BASED_PREV = 3,
    MODE_EITHER = 4
};

// The first index picks one of the four rows, the second the array item, so v[2][5] is where the
// sixth item begins in the candidate.
struct MtItemTable {
    int16_t v[4][MT_MAX_ITEMS]; // key begins, key lengths, candidate begins, candidate lengths
};

struct MtEntry {
    int16_t kind;
    int16_t mode;
    int16_t reverse;
    int16_t keyOff, keyLen, key2Off, key2Len;
    char keyMissing;
    int16_t candBegin[4];
    int16_t candLen[4];
    char candMissing;
    int16_t agree, disagree, missing;
    float m, u;
    float p1, p2;
    int16_t nParams;
    char freq;
    int16_t itemKind;
    int16_t arrayNo;
    int16_t keyItems;
    int16_t candItems;
    int16_t candCountIndex, candCountBegin, candCountLen;
    char candCountMissing;
    MtItemTable* items;
};

// The name takes at most 32 characters plus the terminating zero.
struct MtVar {
    char name[33];
    MtEntry* entry;
    MtItemTable* items;
    int16_t begin;
    int16_t length;
    char missing;
    int16_t isArray;
    int16_t countIndex;
    int16_t nItems;
    int16_t arrayNo;
};

// What the comparisons share for one candidate.
struct MtParams {
    int16_t century;
    int16_t pivot;
    int16_t fieldIndex;
    int16_t freqSwitch;
    bool arrayMode;
    int16_t reverse;
    int16_t agree;
    int16_t side;
    int16_t keyMissing;
    int16_t candMissing;
    int16_t bothMissing;
    int16_t keyCountValid, candCountValid, keyCount, candCount;
    int16_t matched;
    float position;
};

// A view of one record: bytes beyond its length read as blanks.
struct MtRecord {
    // The bytes are only pointed at, so the underlying record must outlive the view, and its
    // extent comes from length rather than from a terminating zero.
    const char* data;
    int32_t length;
};

// The weight of one entry for one candidate.
int16_t FieldComparisons(int kind, const MtRecord& key, const MtRecord& cand, const MtEntry& e,
                         MtParams& p);
int16_t ArrayComp(const MtRecord& key, const MtRecord& cand, const MtEntry& e, MtParams& p);
// Helpers, exposed for tests.
bool CheckMissing(char type, const char* text, int32_t length, int32_t number);
int16_t RatedDisagreement(int32_t a, int32_t b, int16_t A, int16_t D);
int32_t FindDays(int width, const char* text, const MtParams& p);
bool IsValidNum(const char* text, int32_t length);
bool IsValidControlNum(const char* text, int32_t length);
int32_t ReadNum(const char* text, int32_t length);

} // namespace qm

// The statement slots are pointers in a fixed array, so an index must be checked against
// MT_MAX_ENTRIES before it is stored to. A line held here has at most 255 characters and its zero.
// The library handle is kept because memory and file calls go through it.
struct _mtRuleHandle {
    char magic[4];
    int16_t nVars;
    int16_t nStmts;
    int16_t freqSwitch;
    float cutoff;
    qm::MtEntry* entries[qm::MT_MAX_ENTRIES];
    qm::MtVar* vars;
    int16_t nArrays;
    char keyName[40];
    char* keyBuf;
    int16_t keyLen;
    void* msgFile;
    char line[256];
    int16_t lineNo;
    _mtchHandle* h;
};

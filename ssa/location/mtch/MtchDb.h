// Matching index files: paged files of up to 249 keyed indexes that map text
// keys to sets of record numbers, opened by name through a master index that
// reads a cross-reference definition; keyed operations with an insert cache;
// a small query language with fuzzy terms; and query result sets.
//
// The file is a 1024-byte header and 1024-byte pages, all integers
// little-endian (int32, uint16, uint8), read and written field by field.
#pragma once

#include "MtchLib.h"

struct _dbMasterHandle;
struct _dbIndexHandle;
struct _dbResultHandle;

extern "C" {

// Return codes of the index calls.
enum {
    DB_OK = 0,
    DB_NEW_FILE = 1,
    DB_NEW_SEQUENCE = 2,
    DB_NOT_IN_XREF = 3,
    DB_XREF_NOT_FOUND = 4,
    DB_XREF_ERRORS = 5,
    DB_BAD_PARAMETER = 6,
    DB_KEY_NOT_FOUND = 7,
    DB_RECORD_NOT_FOUND = 8,
    DB_NO_SPACE = 9,
    DB_NO_SPACE2 = 10,
    DB_KEY_EXISTS = 11,
    DB_RECORD_EXISTS = 12,
    DB_BAD_HANDLE = 13,
    DB_BITMASK = 14,
    DB_HASH_FULL = 15,
    DB_OVERFLOW = 16,
    DB_RELATION_DISCARDED = 17,
    DB_TO_RELATION = 18
};

enum { DB_KEY_MAX = 83, DB_TERM_MAX = 79 };

typedef unsigned short (*MTCH_UserHashFn)(void* data, const char* key);
typedef void (*MTCH_TermCallback)(int count, char** texts, float* scores, const char* term);

_dbMasterHandle* MTCH_dbMasterIndexCreate(_mtchHandle* h);
int MTCH_dbMasterIndexClose(_dbMasterHandle* master);

// definition: texts ended by a null pointer (each may hold several lines);
// null, a null first text or an empty first text read "indxname.xrf".
_dbIndexHandle* MTCH_dbOpenEx(_dbMasterHandle* master, const char* name, char method, char width,
                              int* code, short buffers, short initial, short growth,
                              const char* const* definition, const char* tag, int mode);
_dbIndexHandle* MTCH_dbOpen(const char* name, char method, char width, int* code, short buffers,
                            short initial, short growth, const char* const* definition,
                            const char* tag, int mode);
int MTCH_dbClose(_dbIndexHandle** handle);
int MTCH_dbFlush(_dbIndexHandle* handle);
int MTCH_dbRemove(_dbIndexHandle** handle);
int MTCH_dbIsValidFile(_mtchHandle* h, const char* path, const char* tag);
int MTCH_dbGetMetadata(_mtchHandle* h, const char* path, char* text, int size);
int MTCH_dbSetMetadata(_mtchHandle* h, const char* path, const char* text);
void MTCH_dbSetNumRecords(_dbIndexHandle* handle, int n);
void MTCH_dbSetUserHashFunc(_dbIndexHandle* handle, MTCH_UserHashFn function, void* data);
void MTCH_dbGetUserHashFunc(_dbIndexHandle* handle, MTCH_UserHashFn* function, void** data);
int MTCH_dbQueryCodeEnum(int code, char* text);

// Keys.
int MTCH_dbInsert(_dbIndexHandle* handle, const char* key, int record, short mode);
int MTCH_dbInsertGroup(_dbIndexHandle* handle, const char* key, const int* records);
int MTCH_dbDelete(_dbIndexHandle* handle, const char* key, int record);
int MTCH_dbDeleteAll(_dbIndexHandle* handle, const char* key);
int MTCH_dbFindMatch(_dbIndexHandle* handle, const char* text);
// data receives at most DB_KEY_MAX characters and a terminator.
int MTCH_dbNextMatch(_dbIndexHandle* handle, char* data);
int MTCH_dbSetInsertCacheSize(_dbIndexHandle* handle, int n);
int MTCH_dbFlushInsertCache(_dbIndexHandle* handle);

// Queries.
short MTCH_dbParse(_dbIndexHandle* handle, const char* query, float threshold,
                   MTCH_TermCallback callback);
int MTCH_dbFind(_dbIndexHandle* handle, const char* key);
int MTCH_dbList(_dbIndexHandle* handle);
int MTCH_dbGetNext(_dbIndexHandle* handle);

// Result sets.
_dbResultHandle* MTCH_dbReturnQueryResult(_dbIndexHandle* handle);
int MTCH_dbGetNextQueryResult(_dbResultHandle* result);
void MTCH_dbDeleteQueryResult(_dbResultHandle* result);

// Key hashes (16-bit soundex codes and permutation hashes), for tests and
// tools: gives the key width in bits and both hashes.
int MTCH_dbHashKey(char method, char width, const char* key, unsigned short* hash16,
                   unsigned int* hash32);

extern const int32_t ToRomanCapitals[256];

} // extern "C"

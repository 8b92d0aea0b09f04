// Match keys: named fixed-length text records of short named fields, with
// their layouts read from match-key dictionaries.
#pragma once

#include "MtchLib.h"

struct _mkKeyHandle;
struct TblContext;

extern "C" {

enum {
    MK_OK = 0,
    MK_NO_MEMORY = 1,
    MK_DICT_NOT_FOUND = 2,
    MK_NAME_USED = 3,
    MK_BAD_ENTRY = 4,
    MK_BAD_KEY = 5,
    MK_BAD_FIELD = 6,
    MK_TOO_MANY_DIGITS = 7,
    MK_NAME_FIELD_SHORT = 8
};

enum { MK_KEY_NAME_MAX = 39, MK_FIELD_MAX = 256, MK_RECORD_MAX = 32767 };

int MTCH_mkInit(_mtchHandle* lib, _mkKeyHandle** out);
int MTCH_mkClose(_mkKeyHandle* mk);
int mkDictLoad(_mkKeyHandle* mk, const char* keyName, const char* tableName, const char* path);
int MTCH_mkFree(_mkKeyHandle* mk, const char* keyName);
// The value is not changed (leading zeros are dropped from a copy).
int MTCH_mkSet(_mkKeyHandle* mk, const char* keyName, const char* fieldName, const char* value);
int MTCH_mkGetBuf(_mkKeyHandle* mk, const char* keyName, const char* fieldName, char* dst,
                  int size);
int MTCH_mkGet(_mkKeyHandle* mk, const char* keyName, const char* fieldName, char* dst);
int MTCH_mkClear(_mkKeyHandle* mk, const char* keyName);
int MTCH_mkCopy(_mkKeyHandle* mk, const char* keyName, char* dst);
int MTCH_mkCopyFromString(_mkKeyHandle* mk, const char* keyName, const char* src);
int MTCH_mkAttrib(_mkKeyHandle* mk, const char* keyName, const char* fieldName, char type[2],
                  short* offset, short* length, char* missing);
int MTCH_mkGetNumFields(_mkKeyHandle* mk, const char* keyName, short* count);
int MTCH_mkGetLen(_mkKeyHandle* mk, const char* keyName, short* length);
int MTCH_mkGetFieldDef(_mkKeyHandle* mk, const char* keyName, int index, char* name, char type[3],
                       short* offset, short* length);
int MTCH_mkQueryCodeEnum(int code, char* text);

// The handle's library handle and lookup-table context.
_mtchHandle* mkLibrary(_mkKeyHandle* mk);
TblContext* mkTables(_mkKeyHandle* mk);

} // extern "C"

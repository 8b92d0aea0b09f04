// Lookup tables: text grids loaded from files, held by name in a context,
// with exact lookup, access by line and column, and a proximity search that
// ranks rows by an uncertainty score (0 to 900).
#pragma once

#include "MtchLib.h"

struct TblContext;

extern "C" {

enum {
    TBL_OK = 0,
    TBL_NOT_FOUND = 1,
    TBL_BAD_FORMAT = 2,
    TBL_NO_MEMORY = 3,
    TBL_TOO_LARGE = 4,
    TBL_KEY_NOT_FOUND = 5,
    TBL_BAD_ARGUMENT = 6,
    TBL_END_OF_LIST = 7,
    TBL_BAD_ENTRY = 8
};

// Longest table name; names are compared without regard to case.
enum { TBL_NAME_MAX = 99, TBL_LINE_MAX = 253, TBL_PROX_MAX = 200 };

int tblInit(_mtchHandle* h, TblContext** out);
void tblClose(TblContext* ctx);
// mode: 'C', 'I', 'O', 'U' or 0 (a format line's COMPARE setting wins).
int tblLoad(TblContext* ctx, const char* name, const char* path, int mode);
int tblClear(TblContext* ctx, const char* name);
// The outputs are cut to outSize - 1 characters.
int tblLookUp(TblContext* ctx, const char* name, int column, const char* key, char* out,
              int outSize, int mode);
int tblLine(TblContext* ctx, const char* name, int line, int column, char* out, int outSize);
// Upper-cases key in place for tables of compare mode I (not O).
int tblProx(TblContext* ctx, const char* name, char* key, float threshold, int length, int mode);
int tblGet(TblContext* ctx, const char* name, char* out, int outSize, float* score);
float tblUncert(const char* a, const char* b, int secondCompare, int mode);
int tblQueryCodeEnum(int code, char* out);

// Rows and columns of a loaded table (0 when the name is unknown).
int tblRows(TblContext* ctx, const char* name);
int tblColumns(TblContext* ctx, const char* name);

} // extern "C"

// The tokenizer: turns the text of an input field into numbered tokens and
// classifies each by a classification table (exactly, then approximately).
#pragma once

#include <cstdint>

#include "MtchLib.h"

struct TblContext;
struct tkHandle;

extern "C" {

enum {
    TK_OK = 0,
    TK_TABLE_NOT_FOUND = 1,
    TK_TABLE_FORMAT = 2,
    TK_NO_MEMORY = 3,
    TK_TABLE_TOO_LARGE = 4,
    TK_BAD_LIST = 5,
    TK_BAD_MODE = 6,
    TK_TOO_MANY = 7,
    TK_NOT_FOUND = 8,
    TK_BAD_ENTRY = 9,
    TK_BAD_RANGE = 10
};

// The two text limits are one less than the arrays they belong to, TokenValue[40] and
// TokenAbbrev[26], which leaves a byte for the terminating zero. A change to a limit must go
// together with its array.
enum { TK_LISTS = 11, TK_MAX_TOKENS = 200, TK_VALUE_MAX = 39, TK_ABBREV_MAX = 25 };

// Texts are held in fixed arrays inside the token and there are no pointers, so a plain structure
// copy gives an independent token. Line, column, length and position are 16-bit values and hold at
// most 32767.
struct tkToken {
    int16_t TokenNumber;
    int16_t TokenLine;
    int16_t TokenCol;
    int16_t TokenLen;
    int16_t TokenPosition;
    char TokenValue[40];
    char TokenAbbrev[26];
    char TokenClass;
    float TokenWeight;
    char TokenClose[40];
    int16_t TokenOperand;
    float TokenFloat1;
    float TokenFloat2;
    float TokenFloat3;
    int16_t TokenInt1;
    int16_t TokenInt2;
    int16_t TokenInt3;
    char TokenOCR[40];
};

// Describes a field of a record by name, type letter, offset and length. Such a description
// depends on the layout it was made from, so reordering or resizing the members of the described
// structure changes the offsets. A name holds at most 39 characters and its terminator.
struct tkAttrib {
    char name[40];
    char type;
    int16_t offset;
    int16_t length;
};

int tkInit(_mtchHandle* h, tkHandle** out);
void tkClose(tkHandle* handle);
int tkLoad(TblContext* ctx, const char* tableName, const char* path, short* count);
int tkTokenize(tkHandle* handle, TblContext* ctx, int list, const char* text, const char* tableName,
               const char* modes, const char* sepList, const char* stripList, int length,
               tkToken** out);
int tkClassify(TblContext* ctx, tkToken* token, const char* tableName, const char* modes,
               int length);
int tkGetN(tkHandle* handle, int list, short* count);
int tkGetToken(tkHandle* handle, int list, int n, tkToken* out);
int tkInsertToken(tkHandle* handle, int list, int n, const tkToken* t);
int tkDeleteToken(tkHandle* handle, int list, int n);
int tkFreeToken(tkHandle* handle, int list);
int tkFindToken(tkHandle* handle, int list, tkToken* pattern, int firstNo, int lastNo,
                int firstLine, int lastLine, int firstPos, int lastPos);
const tkAttrib* tkAttributes(int* count);
void tkPrntTokens(tkHandle* handle, int list);
int tkQueryCodeEnum(int code, char* out);
// The tokens of a list, for the standardizer's run time (null when empty).
tkToken* tkList(tkHandle* handle, int list);

} // extern "C"

// The address standardizer: a command file names up to three
// processes, each tokenizing one input field, classifying its words,
// running a pattern/action program over them and filling a match key.
// MTCH_asStanComp compiles it; MTCH_asProcStan standardizes one record.
#pragma once

#include "MtchLib.h"

struct _mkKeyHandle;
struct _asStanHandle;

extern "C" {

// Return codes of the standardizer's run time.
enum {
    AS_OK = 0,
    AS_BAD_HANDLE = 1,
    AS_END_OF_INPUT = 11,
    AS_TOKENIZE = 12,
    AS_CLASSIFY = 13,
    AS_TOKEN_COUNT = 15,
    AS_TOO_MANY_WORDS = 18,
    AS_MK_SET = 19,
    AS_MK_GET = 20,
    AS_MK_COPY = 21,
    AS_MK_CLEAR = 22,
    AS_MK_FREE = 23,
    AS_VALUE_TEST = 26,
    AS_CONDITION_TEST = 27,
    AS_USER_VARIABLE = 28,
    AS_CONVERT = 31,
    AS_NO_PROCESS = 32,
    AS_NOT_IMPLEMENTED = 34,
    AS_NO_MEMORY = 35
};

int MTCH_asStanComp(const char* specPath, _asStanHandle** handle, _mkKeyHandle* keys, short* total);
int MTCH_asCloseStan(_asStanHandle* h);
// record: the formatted record (at least 1025 bytes); output and auxOutput
// must hold the output records (outputSize bytes each, a terminator
// included); rawInput: the caller's text (INTERACTIVE) or the raw lines read.
int MTCH_asProcStan(_asStanHandle* h, char* record, char* output, char* auxOutput, short* firstCall,
                    char* rawInput);
// The same with the sizes of the output buffers.
int MTCH_asProcStanEx(_asStanHandle* h, char* record, char* output, int outputSize, char* auxOutput,
                      int auxSize, short* firstCall, char* rawInput);
// The length of the output record (the keys of the key list laid end to end).
int MTCH_asOutputLength(_asStanHandle* h);
int MTCH_asSetNewFormats(_asStanHandle* h);
int MTCH_asQueryCodeEnum(int code, char* text);
int closeOutputFiles(_asStanHandle* h);
int closeInputFile(_asStanHandle* h);
int openInputFile(_asStanHandle* h);

// The output-key description.
struct asOutKey;
int buildOutKeysStruct(_asStanHandle* h, asOutKey** out);
void printOutKeysStruct(_mtchHandle* lib, const asOutKey* list);
int getOutKeysNumberOfFields(const asOutKey* list);
int getOutKeysFieldDef(const asOutKey* list, int n, char* name, char* type, short* offset,
                       short* length);
void freeOutKeysStruct(_mtchHandle* lib, asOutKey* list);

// Unscrambles a line of a scrambled pattern file in place (mode 2 or 3),
// or drops its first two characters (mode 1); and the matching scrambler.
void encdec(_mtchHandle* lib, int mode, char* line, int length);
void encdecScramble(int mode, const char* line, int length, char* out, int outSize);

// The four-character phonetic code of a text.
void Soundex(char* code, const char* text);

} // extern "C"

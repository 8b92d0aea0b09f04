// The matcher: match rules read from a rules file, candidate lists of
// fixed-length records, and match cases that score and rank the candidates
// against the current match key.
#pragma once

#include "MtchLib.h"

// The handles are opaque to callers, and the signatures fix the order of use: a key handle makes a
// matcher, the matcher loads rules and makes candidate lists, and a match needs all three to yield
// a case.
struct _mkKeyHandle;
struct _mtMatchHandle;
struct _mtRuleHandle;
struct _CandHandle;
struct _mtCaseHandle;

extern "C" {

// The numbers are also positions in the text table behind MTCH_mtQueryCodeEnum, so renumbering a
// code means moving its text too.
enum {
    MT_OK = 0,
    MT_NO_MEMORY = 1,
    MT_NO_RULES_FILE = 2,
    MT_SYNTAX_ERRORS = 3,
    MT_WARNINGS = 4,
    MT_MESSAGE_FILE = 5,
    MT_BAD_KEY = 6,
    MT_BAD_RECORD_SIZE = 7,
    MT_TOO_MANY_HANDLES = 8,
    MT_BAD_LIST = 9,
    MT_BAD_RULES = 10,
    MT_BAD_MATCHER = 11,
    MT_MULTIPLE_BEST = 12,
    MT_EMPTY_LIST = 13,
    MT_BAD_CASE = 14,
    MT_BAD_NUMBER = 15,
    MT_NO_CANDIDATE = 16,
    MT_UNDEFINED_FIELD = 17,
    MT_BAD_FIELD_LIST = 18,
    MT_BAD_VALUE_LIST = 19,
    MT_BAD_RANGE = 20,
    MT_NO_CUTOFF = 21,
    MT_LIST_FULL = 28
};

int MTCH_mtInit(_mtMatchHandle** out, _mkKeyHandle* mk);
int MTCH_mtClose(_mtMatchHandle* matcher);
int MTCH_mtLoad(_mtMatchHandle* matcher, const char* rulesPath, const char* keyName,
                const char* messagePath, _mtRuleHandle** out);
// Takes the address of the handle so that the caller's pointer can be cleared once the rules are
// freed.
int MTCH_mtFreeRules(_mtRuleHandle** rules);
// A rules file without a CUTOFF line gives MT_NO_CUTOFF, and weight then receives -1.
int mtGetCutoff(_mtRuleHandle* rules, float* weight);
void PrintParams(_mtRuleHandle* rules);

int MTCH_mtNewList(_mtMatchHandle* matcher, short recordLength, _CandHandle** out);
int MTCH_mtNewCand(_mtMatchHandle* matcher, _CandHandle* list, const char* record);
int MTCH_mtFreeCands(_mtMatchHandle* matcher, _CandHandle** list);
int MTCH_mtMatch(_mtMatchHandle* matcher, _mtRuleHandle* rules, _CandHandle* list,
                 _mtCaseHandle** out);
int MTCH_mtGetCand(_mtMatchHandle* matcher, _mtCaseHandle* mcase, short n, char* record,
                   short* weight, char* side, float* position);
int MTCH_mtEndMatch(_mtMatchHandle* matcher, _mtCaseHandle** mcase);
int mtValue(_mtCaseHandle* mcase, const char* fields, const char* values);
int MTCH_mtGetVal(_mtMatchHandle* matcher, _mtCaseHandle* mcase);
int mtRange(_mtCaseHandle* mcase, short lowest, short highest);
int mtGetRange(_mtCaseHandle* mcase);
int mtCount(_mtCaseHandle* mcase, const char* fields, int* count);
// The caller supplies the buffer; the longest text takes 57 bytes with its terminator.
int MTCH_mtQueryCodeEnum(int code, char* text);

} // extern "C"

// The standardizer's run-time state of one process run.
#pragma once

#include "MtchStanInternal.h"

namespace qm {

// Holds what the tests and actions of one process share while they run. A slot keeps the token
// numbers of one pattern operand and three renderings of its text, and the run record carries the
// slots together with the handle, the process and the current pattern. The tests read operand text
// from the slots, so a slot has to be filled before its operand is tested. They give their verdict
// through a flag and an error through the return value.
struct AsSlot {
    int16_t tokens[AS_MAX_SUB_FIELDS]; // token numbers (index + 1); 0 empty
    int16_t len;
    int16_t first;
    int16_t last;
    int16_t base;
    char text[AS_TEXT_MAX + 1];
    char spaced[AS_TEXT_MAX + 1];
    char abbrev[AS_ABBREV_MAX + 1];
    int16_t selected[AS_MAX_SUB_FIELDS];
    int16_t nselected;
};

struct AsRun {
    _asStanHandle* s;
    AsProcess* proc;
    int procIndex;
    tkToken* tok;
    int16_t count; // tokens in the list
    int n;         // tokens that take part (at most 30)
    const char* input;
    int16_t fieldNo;
    uint32_t once;
    uint32_t twice;
    int curPattern;
    const AsPattern* pat;
    int activeCall;
    int lineBreaks;
    // Match state of one pattern attempt.
    int cur;
    int curOp;
    int lastMatched;
    int curLine;
    bool lineRestricted;
    int restrictLine;
    // Indexed by operand number, the same index that picks the operand's value list in pat->value.
    AsSlot slots[AS_MAX_OPERANDS];
    int occ[AS_MAX_TOKENS];
    int nocc;
    int occIndex;
    int retryPass;
    bool keySet;
    bool pending;
    bool extension;
    bool lineEnd;
    char work[AS_WORK];
    char old[AS_WORK];
};

// Tests (MtchStanTests.cpp).
int testValues(AsRun& r, bool* failed, int operand, const char* standardForm);
int testConditions(AsRun& r, bool* failed, int operand, const AsCondition* c,
                   const char* standardForm);
// which selects the rendering: 0 is text, 1 is spaced, 2 is abbrev. A refused range prints a
// message and leaves result as the caller had it.
void getStringInRange(AsRun& r, int32_t start, int32_t end, const AsSlot& slot, int which,
                      char* result, size_t size);
void getUsrVarStringInRange(_asStanHandle* s, int32_t start, int32_t end, const char* value,
                            char* result, size_t size);
int compareConvertFileValue(_asStanHandle* s, const AsAction* a, const char* text, bool* found,
                            char* replacement, size_t size);
int compareConvertFilePrefSufValue(_asStanHandle* s, const AsAction* a, const char* text,
                                   bool* found, char* replacement, size_t size, char* remainder,
                                   size_t remSize, int mode);
int doPostActions(AsRun& r);
void buildOperandTexts(AsRun& r, int operand);
void clearOperandTexts(AsSlot& slot);
void resetQckCmpFlgs(AsRun& r);
int mkGetTrimmed(_asStanHandle* s, const char* key, const char* field, char* out, size_t size);

// Actions (MtchStanActions.cpp): gives 0 or an end code.
int runActionCode(AsRun& r, int16_t code, AsAction* a, int* pc);

} // namespace qm

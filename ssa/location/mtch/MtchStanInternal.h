// Shared by the standardizer's compiler and run time: the compiled records,
// the handle and the functions of each stage.
#pragma once

#include <cstdint>

#include "MtchStan.h"
#include "MtchTokenizer.h"
#include "MtchUtil.h"

struct TblContext;

namespace qm {

enum {
    AS_MAX_PROCESSES = 3,
    AS_MAX_FORMATS = 10,
    AS_MAX_OPERANDS = 8,
    AS_MAX_TOKENS = 30,
    AS_MAX_SUB_FIELDS = 30,
    AS_MAX_USER_VARS = 15,
    AS_USER_NAME = 20,
    AS_USER_VALUE = 40,
    AS_MAX_USER_FILES = 10,
    AS_MAX_VALUES = 10,
    AS_MAX_EXPRESSIONS = 10,
    AS_TEXT_MAX = 199,
    AS_ABBREV_MAX = 25,
    AS_RECORD_MAX = 1024,
    AS_WORK = 1124,
    AS_SPEC_LINE = 254,
    AS_PAT_LINE = 253,
    AS_WORDS = 20,
    AS_WORD_MAX = 61,
    AS_LIST_MAX = 19
};

// Markers of unset and symbolic values.
const int32_t AS_UNSET = 999999996;
const int32_t AS_NO_NUMBER = 999999997;
const int32_t AS_RANGE_C = 999999998;
const int32_t AS_RANGE_N = 999999999;
const int32_t AS_END_OF_MAIN = 999999999;
const int32_t AS_NEXT_PATTERN = 999999998;
const int32_t AS_RETURN = 999999997;
const int32_t AS_ACTIONS = 999999996;

// Instruction codes.
enum AsCode : int16_t {
    IC_EXIT = 2,
    IC_CONVERT = 12,
    IC_CONVERT_P = 13,
    IC_CONVERT_S = 14,
    IC_START_FIRST = 100,
    IC_START = 101,
    IC_FIXED_GT0 = 110,
    IC_FIXED_LT0 = 111,
    IC_FLOAT_FIRST = 112,
    IC_FLOAT_RIGHT = 113,
    IC_ANCHOR = 114,
    IC_EOL_GT0 = 115,
    IC_EOL_LT0 = 116,
    IC_CLASS = 120,
    IC_FLOAT_CLASS = 121,
    IC_NOT_CLASS = 122,
    IC_FLOAT_NOT_CLASS = 123,
    IC_UNKNOWN = 124,
    IC_FLOAT_UNKNOWN = 125,
    IC_ANY = 126,
    IC_UNIVERSAL = 127,
    IC_UNIVERSAL_EOL = 128,
    IC_VALUES = 129,
    IC_CONDITION = 130,
    IC_KEY_FIELD = 131,
    IC_STANDALONE = 132,
    IC_END_OF_FIELD = 133,
    IC_END_OF_LINE = 134,
    IC_SUB_START_GT0 = 150,
    IC_SUB_START_LT0 = 151,
    IC_SUB_END_GT0 = 152,
    IC_SUB_END_LT0 = 153,
    IC_NEXT_OPERAND = 160,
    IC_RETRY_FLOAT = 161,
    IC_RETRY_RIGHT = 162,
    IC_ADVANCE = 170,
    IC_PENDING = 180,
    IC_UNIVERSAL_LAST = 190,
    IC_CALL = 195,
    IC_RETURN = 196,
    IC_ACTIONS = 200,
    IC_END = 300
};

// Action commands.
enum AsCommand : uint16_t {
    AC_MOVE = 1,
    AC_EXIT = 2,
    AC_COPY = 3,
    AC_COPY_A = 4,
    AC_COPY_C = 5,
    AC_COPY_S = 6,
    AC_CONCAT = 7,
    AC_CONCAT_A = 8,
    AC_PREFIX = 9,
    AC_PREFIX_A = 10,
    AC_RETYPE = 11,
    AC_CONVERT = 12,
    AC_CONVERT_P = 13,
    AC_CONVERT_S = 14,
    AC_SOUNDEX = 100,
    AC_RSOUNDEX = 101,
    AC_RETURN = 196,
    AC_CALL = 285
};

// Entity kinds of actions.
enum AsKind : uint32_t {
    EK_OPERAND = 0,
    EK_KEY_FIELD = 1,
    EK_PROCESS_INPUT = 2,
    EK_TABLE = 4,
    EK_LITERAL = 5,
    EK_USER_VAR = 6,
    EK_RETYPE = 7,
    EK_NONE = 99
};

struct AsFormat {
    int16_t firstLine;
    int16_t lastLine;
    int16_t startCol;
    int16_t recPos;
    int16_t recPosCopy;
    int16_t width;
    int16_t widthCopy;
    int16_t srcLen;
    int16_t reserved;
    int16_t next;
    char literal[41];
    // Per record.
    int16_t curStart;
    int16_t curLen;
};

struct AsValue {
    int32_t numbers[AS_MAX_VALUES];
    char* strings[AS_MAX_VALUES];
    void* file;
    int16_t compare;
    int32_t range[2];
};

struct AsCondOperand {
    int16_t operand;
    int16_t attribute; // 0 none, 1 LEN, 2 PICT
    int32_t operandRange[2];
    int32_t range[2];
    int16_t present;
    char userVar[AS_USER_NAME];
    char field[4];
    int16_t fieldProcess;
};

struct AsCondRight {
    int32_t number;
    int16_t present;
    char literal[30];
    char userVar[AS_USER_NAME];
};

struct AsCondition {
    int32_t leftNumber[AS_MAX_EXPRESSIONS];
    bool hasLeftNumber[AS_MAX_EXPRESSIONS];
    int32_t arithNumber[AS_MAX_EXPRESSIONS];
    bool hasArithNumber[AS_MAX_EXPRESSIONS];
    int16_t last;
    int16_t compare[AS_MAX_EXPRESSIONS];
    AsCondOperand left[AS_MAX_EXPRESSIONS];
    AsCondOperand arith[AS_MAX_EXPRESSIONS];
    AsCondRight right[AS_MAX_EXPRESSIONS];
    char arithOp[AS_MAX_EXPRESSIONS];
    char relation[AS_MAX_EXPRESSIONS][3];
    char logic[AS_MAX_EXPRESSIONS];
};

struct AsPattern {
    char* patternLine;
    int16_t floatFlag[AS_MAX_OPERANDS];
    int16_t floatRight;
    int16_t fixedFlag;
    int16_t fixedArg;
    int16_t eolArg;
    int16_t negation[AS_MAX_OPERANDS];
    int16_t multiRetype;
    int16_t noToken[AS_MAX_OPERANDS];
    int16_t condOnly[AS_MAX_OPERANDS];
    int16_t subStart[AS_MAX_OPERANDS];
    int16_t subEnd[AS_MAX_OPERANDS];
    char cls[AS_MAX_OPERANDS];
    int16_t single[AS_MAX_OPERANDS];
    int16_t fieldProcess[AS_MAX_OPERANDS];
    char field[AS_MAX_OPERANDS][3];
    AsValue* value[AS_MAX_OPERANDS];
    AsCondition* condition[AS_MAX_OPERANDS];
    int32_t range[AS_MAX_OPERANDS][2];
    AsPattern* next;
};

struct AsEntity {
    int32_t position;
    char* userCharValue;
    void* file;
    char* fileName;
    int16_t operand;
    char field[4];
    int16_t process;
    char cls[2];
    char userVar[AS_USER_NAME];
    char userVar2[AS_USER_NAME];
};

struct AsAction {
    char* value;
    char* abbrevValue;
    uint16_t command;
    int16_t convMode; // 0 TKN, 1 TEMP
    uint32_t srcKind;
    uint32_t dstKind;
    AsEntity from;
    AsEntity to;
    int32_t srcRange[2];
    int32_t reserved[2];
    int32_t abbrevRange[2];
    bool hasValueVar;
    bool hasAbbrevVar;
    AsAction* next;
    AsAction* prev;
};

struct AsSub {
    char* name;
    int32_t start;
    int16_t first;
    int16_t last;
};

struct AsCall {
    char* name;
    int32_t jumpFromPC;
    int32_t target;
    int16_t exitAfter;
    int16_t caller;
    int16_t firstPattern;
};

struct AsUserFile {
    void* file;
    char name[51];
    int16_t uses;
};

struct AsUserVars {
    int16_t count;
    char names[AS_MAX_USER_VARS][AS_USER_NAME];
    char values[AS_MAX_USER_VARS][AS_USER_VALUE];
};

struct AsAuxEntry {
    char* value;
    char field[3];
    int16_t process;
};

struct AsProcess {
    char name[151];
    char* dictPath;
    char* patPath;
    char* clsPath;
    char sepList[AS_LIST_MAX + 1];
    char stripList[AS_LIST_MAX + 1];
    int16_t inputField;
    int16_t firstFormat; // 0 none, -1 no such process
    char clsTable[10];
    char* matchKey;
    int16_t recLen;
    char* keyFields;
    char* keyContents;
    bool sharesContents;
    AsPattern** patterns;
    int16_t patternCount;
    uint32_t* classFlags;
    AsAction** actions;
    AsAction* postActions;
    int16_t* instr;
    int32_t* fail;
    int32_t ninstr;
    AsSub* subs;
    int16_t nsubs;
    AsCall* calls;
    int16_t ncalls;
    char* formatted;
    bool hasPost;
};

} // namespace qm

struct _asStanHandle {
    char magic[4];
    qm::AsProcess proc[qm::AS_MAX_PROCESSES];
    int16_t nproc;
    int16_t order[qm::AS_MAX_PROCESSES];
    bool orderSet;
    char* keyDictPaths[qm::AS_MAX_PROCESSES];
    char* keyNames[qm::AS_MAX_PROCESSES];
    int16_t keyLens[qm::AS_MAX_PROCESSES];
    int16_t nkeys;
    bool keyOrderSet;
    char inPath[151];
    char outPath[151];
    char auxPath[151];
    void* inFile;
    void* outFile;
    void* auxFile;
    qm::AsFormat formats[qm::AS_MAX_FORMATS];
    int16_t formatCounter;
    int16_t formatEnd;
    int16_t debug;
    int16_t interactive;
    int16_t recordSize;
    int16_t outRecordSize;
    int16_t linesPerRec;
    int16_t cleanup;
    int32_t skip;
    int32_t test;
    qm::AsUserFile userFiles[qm::AS_MAX_USER_FILES];
    int16_t nUserFiles;
    qm::AsUserVars uv;
    char inType;
    char delimItem;
    char delimLine;
    char delimRecord;
    qm::AsAuxEntry aux;
    int16_t auxCount;
    _mkKeyHandle* mk;
    tkHandle* tk;
    int32_t recordCounter;
    // Per-line layout: total width and entries of each line.
    int16_t lineWidth[qm::AS_MAX_FORMATS + 1];
    int16_t lineEntries[qm::AS_MAX_FORMATS + 1][qm::AS_MAX_FORMATS];
    int16_t lineEntryCount[qm::AS_MAX_FORMATS + 1];
    bool layoutReady;
    bool multiLineItems;
    int16_t patternError;
    int16_t lineNo;
    int16_t upperLiterals;
    char* work[4];
    char* lineBuf;
    char* lineCopy;
    // Logical lines of DELIMITER LINE input.
    char* delimLines;
    int32_t delimLinePos;
    bool delimLinesRead;
    _mtchHandle* h;
};

namespace qm {

bool asValid(const _asStanHandle* s);
TblContext* asTables(_asStanHandle* s);

// Messages (MtchStanMessages).
void processError(_asStanHandle* s, short number);
void SyntaxError(_mtchHandle* lib, _asStanHandle* s, short severity, const char* text);

// Words of a command-file line.
struct TokenArea {
    char words[AS_WORDS][AS_WORD_MAX + 1];
    int16_t count;
    int16_t error;
};
int ParseLine(_asStanHandle* s, TokenArea* area, const char* line, bool upper);

// Tables and dictionaries.
int16_t tkTables(_asStanHandle* s);
int16_t mkDictionaries(_asStanHandle* s, short* total);
int initUsrVar(AsUserVars* uv);
int findUserVar(const AsUserVars* uv, const char* name);

// Pattern files.
int16_t BuildPatternsActions(_asStanHandle* s);
bool isActionLine(const char* text);
void freeProcessProgram(_asStanHandle* s, AsProcess& p);
void UserFileClose(_asStanHandle* s, void* file);
// Opens a value or conversion file through the user-file table; the table
// index or -1 after a message.
int userFileOpen(_asStanHandle* s, const char* path, int openMessage);

// Operands (MtchStanOperands).
void initValueStruc(AsValue* v);
void initConditionStruc(AsCondition* c);
int buildRangeStruc(_asStanHandle* s, int32_t range[2], const char* text, int* position);
int buildValueStruc(_asStanHandle* s, AsValue* v, const char* text, int* position);
int buildConditionStruc(_asStanHandle* s, AsPattern* pat, bool standalone, int operand,
                        AsCondition* c, const char* text, int* position, int process);
void InitializeAction(AsAction* a);
int getActArgs(_asStanHandle* s, const char* text, AsAction* a, int process);
int getRetypeArgs(_asStanHandle* s, const char* text, AsAction* a);
int BuildPostActionStruc(_asStanHandle* s, void* file, AsAction* first, int process,
                         bool scrambled);
void freeActionList(_asStanHandle* s, AsAction* a);
void freeValue(_asStanHandle* s, AsValue* v);

// Instructions.
int32_t CountInstructions(_asStanHandle* s, AsProcess& p);
void BuildInstructions(_asStanHandle* s, AsProcess& p);

// Run time.
int getInput(_asStanHandle* s, char* record, char* rawInput, size_t rawSize);
int buildProcessInString(const char* record, char* field, _asStanHandle* s, int process);
int openOutputFiles(_asStanHandle* s);
int writeOutputFiles(_asStanHandle* s, const char* record, const char* keyRecord,
                     const char* auxText);
int skipRecords(_asStanHandle* s, char* record, char* rawInput, int* skipped);

} // namespace qm

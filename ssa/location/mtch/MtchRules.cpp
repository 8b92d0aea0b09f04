// Match rules: the reader of rules files (candidate fields, arrays, field
// attributes, comparison statements and a cut-off weight) and the weights
// of each comparison from its two probabilities.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "MtchMatchInternal.h"
#include "MtchMatchKey.h"

namespace {

using namespace qm;

// Both limits apply while a line is being cut. The command word counts as an operand, and the
// length limit leaves out the terminator, hence the extra byte in RlLine.
const int RL_MAX_OPERANDS = 20;
const int RL_OPERAND_MAX = 32;

// One rules line cut into words. op[0] is the command and n includes it, so "VAR CITY 1 20 S" has
// n = 5. Slots from n upward may hold text from an earlier line and must not be read.
struct RlLine {
    char op[RL_MAX_OPERANDS][RL_OPERAND_MAX + 1];
    int n;
};

// Working state for one load. Fields and item tables are built here at full size, then copied into
// the rule handle when the whole file has been read without errors, after which this state is
// freed.
struct RlState {
    _mtRuleHandle* r;
    _mkKeyHandle* mk;
    // Set by any error and never cleared: reading goes on so that further errors are reported, but
    // the load returns no rules. The fatal flag below also ends the reading loop.
    bool failed = false;
    bool fatal = false;
    // Text of the last line that held a command. Blank and comment lines do not replace it, so
    // they may stand between ARRAY_SEP and its first ARRAY_ITEM.
    char previous[256] = {0};
    int lastArray = -1; // the most recently defined candidate field, when an ARRAY_SEP
    bool lastWasSep = false;
    // A field's index here is also its index in the rule handle's entries array, and index i of
    // tables belongs to field i when that field is an array.
    MtVar vars[MT_MAX_VARS];
    MtItemTable tables[MT_MAX_VARS];
};

// Reports to the library's error channel and, when one is open, to the message file, quoting the
// line being read. It also records the failure in the state, which is how the void command
// handlers tell MTCH_mtLoad that something went wrong.
void rlMessage(RlState& s, bool fatal, const char* text) {
    _mtRuleHandle* r = s.r;
    const char* label = fatal ? "*** FATAL ERROR ***" : "*** ERROR ***";
    MTCH_ErrMsg(r->h, "%s *** LINE %d *** %s\n    %s\n", label, r->lineNo, text, r->line);
    if (r->msgFile)
        MTCHCB_Fprintf(r->h, r->msgFile, "%s *** LINE %d *** %s\n    %s\n", label, r->lineNo, text,
                       r->line);
    s.failed = true;
    if (fatal)
        s.fatal = true;
}

void rlError(RlState& s, const char* text) {
    rlMessage(s, false, text);
}

// The format must hold exactly one %s, which takes the offending word. Text beyond 199 characters
// is cut off.
void rlErrorf(RlState& s, const char* format, const char* word) {
    char text[200];
    std::snprintf(text, sizeof text, format, word);
    rlError(s, text);
}

// Cuts a line into operands; errors for too many or too long operands.
void rlCut(RlState& s, const char* line, RlLine* out) {
    out->n = 0;
    const char* p = line;
    bool tooMany = false, tooLong = false;
    // A semicolon ends the line just as a line break does, so "VAR CITY 1 20 S ; town" still gives
    // five operands.
    while (*p && *p != '\n' && *p != '\r' && *p != ';' && !tooMany && !tooLong) {
        while (*p == ' ' || *p == '\t')
            ++p;
        if (!*p || *p == '\n' || *p == '\r' || *p == ';')
            break;
        if (out->n == RL_MAX_OPERANDS) {
            tooMany = true;
            break;
        }
        int len = 0;
        char* dst = out->op[out->n];
        while (*p && *p != ' ' && *p != '\t' && *p != '\n' && *p != '\r' && *p != ';') {
            // Tested before the character is stored: 32 characters fit, the 33rd raises the error,
            // and the terminator still has its place.
            if (len == RL_OPERAND_MAX) {
                tooLong = true;
                break;
            }
            dst[len++] = *p++;
        }
        dst[len] = 0;
        if (tooLong)
            break;
        // An operand that is too long is not counted. The operands before it stay in the line, and
        // MTCH_mtLoad still runs the command on them, so a second message about the operand count
        // can follow.
        out->n++;
    }
    if (tooMany)
        rlError(s, "Maximum number of operands exceeded");
    if (tooLong)
        rlError(s, "Operand too large");
}

// Digits and points only; the empty text counts as numeric.
bool TestNum(const char* t) {
    // Because the empty text passes, callers that need a number also test the first character. A
    // minus sign or an exponent fails, so numbers accepted here are never negative.
    for (; *t; ++t)
        if (!((*t >= '0' && *t <= '9') || *t == '.'))
            return false;
    return true;
}

// Reads leading digits and stops at the first other character, so "12.5" gives 12. Large values
// are capped at 1000000, which cannot overflow and is still far above the limits that the callers
// check.
int32_t rlInt(const char* t) {
    int64_t v = 0;
    for (; *t >= '0' && *t <= '9'; ++t) {
        v = v * 10 + (*t - '0');
        if (v > 1000000)
            return 1000000;
    }
    return static_cast<int32_t>(v);
}

float rlFloat(const char* t) {
    return static_cast<float>(std::strtod(t, nullptr));
}

// A linear search over the fields defined so far, which is why a field must be defined above the
// line that names it. The result also indexes the rule handle's entries; -1 means not found.
int rlFindVar(const RlState& s, const char* name) {
    for (int i = 0; i < s.r->nVars; ++i)
        if (STR_CmpI(s.vars[i].name, name) == 0)
            return i;
    return -1;
}

bool rlIsAlpha(char c) {
    return CHAR_IsCharAlpha(static_cast<unsigned char>(c)) != 0;
}

// Only the first letter counts and it is upper-cased, so "zero" gives 'Z'. On failure the output
// is left unset.
bool rlMissingType(const char* t, char* out) {
    char c = static_cast<char>(TOUPPER(static_cast<unsigned char>(t[0])));
    // strchr also finds the terminating zero of its string, so without the test on c an empty word
    // would be accepted.
    if (!std::strchr("SZNX9", c) || !c)
        return false;
    *out = c;
    return true;
}

// A new candidate field; false when the field limit is reached.
MtVar* rlNewVar(RlState& s, const char* name) {
    // No limit check happens here: MTCH_mtLoad tests nVars before it runs a defining command.
    // Callers finish their own checks first, so a rejected definition uses up no slot.
    MtVar& v = s.vars[s.r->nVars];
    std::memset(&v, 0, sizeof v);
    copyText(v.name, sizeof v.name, name);
    // Zero is a valid field index and array number, so "none" has to be written as -1 after the
    // clearing.
    v.countIndex = -1;
    v.arrayNo = -1;
    s.r->nVars++;
    return &v;
}

// Operands are name, first column, length and missing-value type. Columns count from 1 in the file
// and from 0 in memory: "VAR CITY 11 20 S" is stored with begin 10 and length 20.
void rlVar(RlState& s, const RlLine& l) {
    if (l.n != 5)
        return rlError(s, "Invalid number of operands for VAR");
    if (std::strlen(l.op[1]) > 32)
        return rlError(s, "Field name for VAR longer than maximum length");
    if (!rlIsAlpha(l.op[1][0]))
        return rlError(s, "Field name for VAR must begin with an alphabetic char");
    if (!TestNum(l.op[2]) || !*l.op[2])
        return rlError(s, "Begining column for VAR must be numeric");
    if (!TestNum(l.op[3]) || !*l.op[3])
        return rlError(s, "Field length for VAR must be numeric");
    char missing;
    if (!rlMissingType(l.op[4], &missing))
        return rlError(s, "Missing value must be S, Z, N, X or 9");
    if (rlFindVar(s, l.op[1]) >= 0)
        return rlError(s, "Field has been previously defined");
    int32_t begin = rlInt(l.op[2]), length = rlInt(l.op[3]);
    if (begin < 1)
        return rlError(s, "Column number zero not valid");
    // The last part keeps the end of the field within int16_t, the type in which positions are
    // stored.
    if (length < 1 || length > MT_MAX_FIELD || begin - 1 + length > 32767)
        return rlError(s, "Field length for VAR must be between 1 and 256");
    MtVar* v = rlNewVar(s, l.op[1]);
    v->begin = static_cast<int16_t>(begin - 1);
    v->length = static_cast<int16_t>(length);
    v->missing = missing;
    // A plain field closes any open ARRAY_SEP block, so ARRAY_ITEM lines after it are refused.
    s.lastArray = -1;
}

// Resolves the optional count field of an array. The which text both goes into the messages and
// picks the name limit: 31 characters for ARRAY_ADJ, 32 otherwise. On false the error has already
// been reported.
bool rlCountField(RlState& s, const char* name, const char* which, int* index) {
    char text[120];
    if (std::strlen(name) > (std::strcmp(which, "ARRAY_ADJ") == 0 ? 31u : 32u)) {
        std::snprintf(text, sizeof text,
                      "ARRAY COUNT variable name for %s longer than maximum length", which);
        rlError(s, text);
        return false;
    }
    if (!rlIsAlpha(name[0])) {
        std::snprintf(text, sizeof text,
                      "ARRAY COUNT variable name for %s must begin with an alphabetic char", which);
        rlError(s, text);
        return false;
    }
    *index = rlFindVar(s, name);
    if (*index < 0) {
        rlError(s, "ARRAY COUNT variable not defined for ARRAY");
        return false;
    }
    return true;
}

// Defines an array whose items lie side by side with equal length. "ARRAY_ADJ NAMES 11 5 3 S"
// gives items of length 5 at offsets 10, 15 and 20.
void rlArrayAdj(RlState& s, const RlLine& l) {
    if (l.n != 6 && l.n != 7)
        return rlError(s, "Invalid number of operands for ARRAY_ADJ");
    if (std::strlen(l.op[1]) > 32)
        return rlError(s, "Field name for ARRAY_ADJ longer than maximum length");
    if (!rlIsAlpha(l.op[1][0]))
        return rlError(s, "Field name for ARRAY_ADJ must begin with an alphabetic char");
    if (!TestNum(l.op[2]) || !*l.op[2])
        return rlError(s, "Begining column for ARRAY_ADJ must be numeric");
    if (!TestNum(l.op[3]) || !*l.op[3])
        return rlError(s, "Field length for ARRAY_ADJ must be numeric");
    if (!TestNum(l.op[4]) || !*l.op[4])
        return rlError(s, "Number of items for ARRAY_ADJ must be numeric");
    char missing;
    if (!rlMissingType(l.op[5], &missing))
        return rlError(s, "Missing value must be S, Z, N, X or 9");
    if (rlFindVar(s, l.op[1]) >= 0)
        return rlError(s, "Field has been previously defined");
    // -1 stands for no count field and is stored as such when the optional seventh operand is
    // absent.
    int count = -1;
    if (l.n == 7 && !rlCountField(s, l.op[6], "ARRAY_ADJ", &count))
        return;
    int32_t begin = rlInt(l.op[2]), length = rlInt(l.op[3]), items = rlInt(l.op[4]);
    if (begin < 1)
        return rlError(s, "Column number zero not valid");
    if (length < 1 || length > MT_MAX_FIELD)
        return rlError(s, "Field length for ARRAY_ADJ must be between 1 and 256");
    if (items < 1)
        return rlError(s, "Number items zero not valid");
    if (items > MT_MAX_ITEMS)
        return rlError(s, "Number of items greater than 25 not valid");
    // Checks the end of the last item. Length and item count have been limited above, so the
    // product cannot overflow.
    if (begin - 1 + length * items > 32767)
        return rlError(s, "Field length for ARRAY_ADJ must be between 1 and 256");
    // Taken before rlNewVar, which raises nVars; afterwards the same expression would name the
    // next field's table.
    int idx = s.r->nVars;
    MtVar* v = rlNewVar(s, l.op[1]);
    v->begin = static_cast<int16_t>(begin - 1);
    v->length = static_cast<int16_t>(length);
    v->missing = missing;
    v->isArray = 1;
    v->countIndex = static_cast<int16_t>(count);
    v->nItems = static_cast<int16_t>(items);
    v->arrayNo = s.r->nArrays++;
    v->items = &s.tables[idx];
    for (int i = 0; i < items; ++i) {
        // Rows 2 and 3 of the table hold the offset and length of the candidate items. Rows 0 and
        // 1 belong to the match key and are filled in by rlMatch.
        v->items->v[2][i] = static_cast<int16_t>(begin - 1 + i * length);
        v->items->v[3][i] = static_cast<int16_t>(length);
    }
    s.lastArray = -1;
}

// Declares an array whose items may lie anywhere in the record. It stores no positions itself; the
// ARRAY_ITEM lines that follow supply them. The missing-value type must be a single character
// here, unlike in VAR and ARRAY_ADJ.
void rlArraySep(RlState& s, const RlLine& l) {
    if (l.n != 4 && l.n != 5)
        return rlError(s, "Invalid number of operands for ARRAY_SEP");
    if (std::strlen(l.op[1]) > 32)
        return rlError(s, "Variable name for ARRAY_SEP longer than maximum length");
    if (!rlIsAlpha(l.op[1][0]))
        return rlError(s, "Variable name for ARRAY_SEP must begin with an alphabetic char");
    if (!TestNum(l.op[2]) || !*l.op[2])
        return rlError(s, "Number items for ARRAY_SEP must be numeric");
    if (std::strlen(l.op[3]) != 1)
        return rlError(s, "Single character missing value type required");
    char missing;
    if (!rlMissingType(l.op[3], &missing))
        return rlError(s, "Missing value must be S, Z, N, X or 9");
    if (rlFindVar(s, l.op[1]) >= 0)
        return rlError(s, "Field has been previously defined");
    int count = -1;
    if (l.n == 5 && !rlCountField(s, l.op[4], "ARRAY_SEP", &count))
        return;
    int32_t items = rlInt(l.op[2]);
    if (items < 1)
        return rlError(s, "Number items zero not valid");
    if (items > MT_MAX_ITEMS)
        return rlError(s, "Number of items greater than 25 not valid");
    int idx = s.r->nVars;
    MtVar* v = rlNewVar(s, l.op[1]);
    v->missing = missing;
    v->isArray = 1;
    v->countIndex = static_cast<int16_t>(count);
    v->nItems = static_cast<int16_t>(items);
    v->arrayNo = s.r->nArrays++;
    v->items = &s.tables[idx];
    v->length = 0;
    // Opens the block: ARRAY_ITEM lines fill this field until a command other than ARRAY_ITEM
    // changes the index.
    s.lastArray = idx;
}

// Places one item of the array opened by the last ARRAY_SEP. Item numbers count from 1, so item 3
// goes into column 2 of the table. Giving a later item twice overwrites the first placing.
void rlArrayItem(RlState& s, const RlLine& l) {
    if (l.n != 4)
        return rlError(s, "Invalid number of operands for ARRAY_ITEM");
    if (!TestNum(l.op[1]) || !*l.op[1])
        return rlError(s, "Item number for ARRAY_ITEM must be numeric");
    if (!TestNum(l.op[2]) || !*l.op[2])
        return rlError(s, "Begining column for ARRAY_ITEM must be numeric");
    if (!TestNum(l.op[3]) || !*l.op[3])
        return rlError(s, "Field length for ARRAY_ITEM must be numeric");
    int32_t item = rlInt(l.op[1]), begin = rlInt(l.op[2]), length = rlInt(l.op[3]);
    if (item < 1)
        return rlError(s, "Item number zero not valid");
    if (s.lastArray < 0)
        return rlError(s, "ARRAY_ITEM line not preceeded by ARRAY_SEP line");
    MtVar& v = s.vars[s.lastArray];
    if (item > v.nItems)
        return rlError(s, "Item number greater than declared number on ARRAY_SEP");
    if (begin < 1)
        return rlError(s, "Column number zero not valid");
    // Item 1 has to be the first command after ARRAY_SEP. Later items need only an open block and
    // may come in any order.
    if (item == 1 && STR_NCmpI(s.previous, "ARRAY_SEP", 9) != 0)
        return rlError(s, "ARRAY_ITEM line not preceeded by ARRAY_SEP line");
    if (length < 1 || length > MT_MAX_FIELD || begin - 1 + length > 32767)
        return rlError(s, "Field length for ARRAY_ITEM must be between 1 and 256");
    v.items->v[2][item - 1] = static_cast<int16_t>(begin - 1);
    v.items->v[3][item - 1] = static_cast<int16_t>(length);
    // The first item also stands for the array as a whole, since rlMatch and rlVarType copy the
    // field's own begin and length into the entry.
    if (item == 1) {
        v.begin = static_cast<int16_t>(begin - 1);
        v.length = static_cast<int16_t>(length);
    }
}

// NOFREQ changes an entry that exists already, so it has to come after the field's MATCH line.
// SIDE instead makes an entry of its own, or turns an existing comparison into one.
void rlVarType(RlState& s, const RlLine& l) {
    if (l.n != 3)
        return rlError(s, "Invalid number of operands for VARTYPE");
    if (std::strlen(l.op[1]) > 32)
        return rlError(s, "Field name for VARTYPE longer than maximum length");
    if (!rlIsAlpha(l.op[1][0]))
        return rlError(s, "Field name for VARTYPE must begin with an alphabetic char");
    bool nofreq = STR_CmpI(l.op[2], "NOFREQ") == 0, side = STR_CmpI(l.op[2], "SIDE") == 0;
    if (!nofreq && !side)
        return rlError(s, "VARTYPE must be NOFREQ or SIDE");
    int idx = rlFindVar(s, l.op[1]);
    if (idx < 0)
        return rlError(s, "Field must be previously defined for VARTYPE");
    MtVar& v = s.vars[idx];
    if (nofreq) {
        if (v.entry)
            v.entry->freq = 'N';
        return;
    }
    if (!v.entry) {
        v.entry = create<MtEntry>(s.r->h);
        if (!v.entry) {
            s.failed = s.fatal = true;
            return;
        }
        // The entry is reachable from the working field and from the rule handle. The rule handle
        // owns it, and rlFree releases it through entries alone.
        s.r->entries[idx] = v.entry;
    } else {
        // The replaced comparison is taken off the count because the common path below adds one
        // again; the total stays the same.
        s.r->nStmts--;
    }
    // Wipes the probabilities and weights of a comparison that is being replaced, so a SIDE entry
    // carries none.
    std::memset(v.entry, 0, sizeof *v.entry);
    v.entry->kind = MK_SIDE;
    v.entry->candBegin[0] = v.begin;
    v.entry->candLen[0] = v.length;
    v.entry->candMissing = v.missing;
    s.r->nStmts++;
}

void rlCutoff(RlState& s, const RlLine& l) {
    if (l.n != 2)
        return rlError(s, "Incorrect number of operands for CUTOFF statement");
    if (!TestNum(l.op[1]) || !*l.op[1])
        return rlError(s, "Non-negative weight expected");
    // A later CUTOFF line replaces an earlier one. The value cannot be negative, which leaves the
    // initial -1 free to mean that no cut-off was given.
    s.r->cutoff = rlFloat(l.op[1]);
}

struct RlKind {
    const char* word;
    int code;
};
// Words are matched by their beginning and the first hit wins, so a new word must not begin with a
// word listed above it. DOUBLE is a second spelling of D_INT.
const RlKind rlKinds[] = {{"CHAR", MK_CHAR},
                          {"LR_CHAR", MK_LR_CHAR},
                          {"UNCERT", MK_UNCERT},
                          {"LR_UNCERT", MK_LR_UNCERT},
                          {"DATE8", MK_DATE8},
                          {"DATE6", MK_DATE6},
                          {"NUM", MK_NUM},
                          {"PRORAT", MK_PRORAT},
                          {"TIME", MK_TIME},
                          {"DELTA", MK_DELTA},
                          {"ABS", MK_ABS},
                          {"INTERVAL_NO", MK_INTERVAL_NO},
                          {"INTERVAL_PAR", MK_INTERVAL_PAR},
                          {"D_INT", MK_D_INT},
                          {"DOUBLE", MK_D_INT},
                          {"ARRAY", MK_ARRAY},
                          {"CNT", MK_CNT},
                          {"DISTANCE", MK_DISTANCE},
                          {"PREFIX", MK_PREFIX},
                          {"INT_TO_INT", MK_INT_TO_INT}};
// The kinds usable for array items are those that compare one key field with one candidate field.
const RlKind rlItemKinds[] = {{"CHAR", MK_CHAR},   {"UNCERT", MK_UNCERT}, {"DATE8", MK_DATE8},
                              {"DATE6", MK_DATE6}, {"NUM", MK_NUM},       {"PRORAT", MK_PRORAT},
                              {"TIME", MK_TIME},   {"DELTA", MK_DELTA},   {"ABS", MK_ABS},
                              {"CNT", MK_CNT},     {"PREFIX", MK_PREFIX}};

// Compares only as many characters as the table word has, so "DELTA_PERCENT" finds DELTA. Upper
// and lower case differ. Zero means not found, so no kind may have the code 0.
template <size_t N> int rlLookupKind(const RlKind (&table)[N], const char* word) {
    for (const RlKind& k : table)
        if (std::strncmp(word, k.word, std::strlen(k.word)) == 0)
            return k.code;
    return 0;
}

// Operand count of a comparison (and whether a P2 may follow).
int rlNeeded(int code, int item, bool* p2) {
    *p2 = false;
    // Counts include the command and kind words. CHAR needs 6: command, kind, key field, candidate
    // field and two probabilities. UNCERT adds a parameter, making 7; LR_CHAR adds a second
    // candidate field and a mode, making 8; LR_UNCERT adds all three, making 9.
    switch (code) {
    case MK_CHAR:
    case MK_NUM:
    case MK_PREFIX:
        return 6;
    case MK_UNCERT:
    case MK_CNT:
        return 7;
    case MK_DATE8:
    case MK_DATE6:
    case MK_PRORAT:
    case MK_TIME:
    case MK_DELTA:
    case MK_ABS:
        *p2 = true;
        return 7;
    case MK_LR_CHAR:
    case MK_INTERVAL_NO:
    case MK_INTERVAL_PAR:
        return 8;
    case MK_LR_UNCERT:
    case MK_DISTANCE:
    case MK_INT_TO_INT:
        return 9;
    case MK_D_INT:
        return 10;
    // An array comparison has two words more than its item kind alone, the item kind and the
    // number of key items: CHAR goes from 6 to 8, UNCERT from 7 to 9.
    case MK_ARRAY:
        if (item == MK_CHAR || item == MK_NUM || item == MK_PREFIX)
            return 8;
        *p2 = item != MK_UNCERT && item != MK_CNT;
        return 9;
    default:
        return 0;
    }
}

// Checks a parameter by kind; false after its message.
bool rlParam(RlState& s, int kind, const char* word, float* out) {
    // A word that is not a number becomes -1, so it fails the same range test and gets the same
    // message as a value out of range.
    float v = TestNum(word) && *word ? rlFloat(word) : -1.0f;
    if (kind == MK_DELTA) {
        if (v < 0 || v > 100) {
            rlError(s, "PARAM must be beween 0 and 100 percent for DELTA_PERCENT fields");
            return false;
        }
    } else if (kind == MK_UNCERT || kind == MK_LR_UNCERT) {
        if (v < 0 || v > 900) {
            rlError(s, "PARAM must be between 0 and 900 for UNCERT fields");
            return false;
        }
    } else if (v < 0) {
        rlError(s, "PARAM must be greater than 0");
        return false;
    }
    *out = v;
    return true;
}

// Handles MATCH and RMATCH. Operands are picked by position, the names are looked up in the key
// and in the defined fields, and the probabilities become weights. All of this goes into a local
// entry that is stored at the very end, so a rejected line leaves the field without a comparison.
void rlMatch(RlState& s, const RlLine& l, bool reverse) {
    _mtRuleHandle* r = s.r;
    const char* kindWord = l.n > 1 ? l.op[1] : "";
    int code = rlLookupKind(rlKinds, kindWord);
    if (!code)
        return rlErrorf(s, "Invalid MATCH variable type [%s]", kindWord);
    int item = 0;
    if (code == MK_ARRAY) {
        const char* w = l.n > 2 ? l.op[2] : "";
        item = rlLookupKind(rlItemKinds, w);
        if (!item)
            return rlErrorf(s, "Invalid ARRAY MATCH variable type [%s]", w);
    }
    // Of the kinds that use several candidate fields, INT_TO_INT is the one that can be reversed.
    if (reverse &&
        (code == MK_ARRAY || code == MK_DISTANCE || code == MK_D_INT || code == MK_INTERVAL_NO ||
         code == MK_INTERVAL_PAR || code == MK_LR_CHAR || code == MK_LR_UNCERT))
        return rlErrorf(s, "Invalid RMATCH (REVERSE MATCH) variable type [%s]", kindWord);
    bool p2Allowed;
    int need = rlNeeded(code, item, &p2Allowed);
    // Must come before any operand is read by position, because slots beyond n are not part of
    // this line. Surplus operands are not an error.
    if (l.n < need) {
        char text[80];
        std::snprintf(text, sizeof text, "%d Operands are required for MATCH statement", need);
        return rlError(s, text);
    }
    // Operand positions (0-based).
    int at = code == MK_ARRAY ? 3 : 2;
    // From here at walks through the operands in file order: key field, second key field, item
    // count, candidate fields, then the two probabilities. For "MATCH ARRAY CHAR NM 4 NAMES 0.9
    // 0.01" the key is operand 3, the count 4, the field 5, and paramAt ends as 8.
    const char* key1 = l.op[at++];
    const char* key2 = nullptr;
    if (code == MK_DISTANCE || code == MK_INT_TO_INT)
        key2 = l.op[at++];
    const char* nItems = nullptr;
    if (code == MK_ARRAY)
        nItems = l.op[at++];
    int nCand = 1;
    if (code == MK_LR_CHAR || code == MK_LR_UNCERT || code == MK_INTERVAL_NO ||
        code == MK_INTERVAL_PAR || code == MK_DISTANCE || code == MK_INT_TO_INT)
        nCand = 2;
    if (code == MK_D_INT)
        nCand = 4;
    const char* cands[4] = {nullptr, nullptr, nullptr, nullptr};
    for (int i = 0; i < nCand; ++i)
        cands[i] = l.op[at++];
    const char* mWord = l.op[at++];
    const char* uWord = l.op[at++];
    int paramAt = at;

    MtEntry e;
    std::memset(&e, 0, sizeof e);
    e.kind = static_cast<int16_t>(code);
    e.mode = MODE_NONE;
    e.reverse = reverse ? 1 : 0;
    e.candCountIndex = e.candCountBegin = e.candCountLen = -1;
    e.candCountMissing = ' ';
    e.arrayNo = -1;
    if (std::strlen(key1) > 2 || (key2 && std::strlen(key2) > 2))
        return rlError(s, "Field abbreviation longer than maximum");
    char type[2];
    if (MTCH_mkAttrib(s.mk, r->keyName, key1, type, &e.keyOff, &e.keyLen, &e.keyMissing) != 0)
        return rlError(s, "Match key field undefined");
    if (key2) {
        char miss2;
        // The missing-value type of the second key field is dropped; the one of the first stands
        // for the entry.
        if (MTCH_mkAttrib(s.mk, r->keyName, key2, type, &e.key2Off, &e.key2Len, &miss2) != 0)
            return rlError(s, "Match key field (2) undefined");
    }
    int32_t n = 0;
    if (nItems) {
        if (!TestNum(nItems) || !*nItems)
            return rlErrorf(s, "nAItems must be numeric [%s]", nItems);
        n = rlInt(nItems);
        // Every item needs at least one character of the key field, so the count may not exceed
        // the field's length.
        if (n < 1 || n > MT_MAX_ITEMS || e.keyLen / n < 1)
            return rlErrorf(s, "nAItems must be numeric [%s]", nItems);
    }
    int candIdx[4] = {-1, -1, -1, -1};
    for (int i = 0; i < nCand; ++i) {
        candIdx[i] = rlFindVar(s, cands[i]);
        if (candIdx[i] < 0) {
            char text[60];
            std::snprintf(text, sizeof text, "Candidate field name (%d) undefined", i + 1);
            return rlError(s, text);
        }
    }
    // The first candidate field carries the comparison, so it can do so once. The other fields of
    // a comparison are not marked and may be used again.
    if (s.vars[candIdx[0]].entry)
        return rlError(s, "Only one MATCH allowed for each field-one");
    if (!TestNum(mWord) || !*mWord)
        return rlErrorf(s, "Invalid character in MPROB [%s]", mWord);
    if (!TestNum(uWord) || !*uWord)
        return rlErrorf(s, "Invalid character in UPROB [%s]", uWord);
    double m = std::strtod(mWord, nullptr), u = std::strtod(uWord, nullptr);
    // Both ends are excluded because the weights below divide by u and by 1 - u and take
    // logarithms. A lone point passes TestNum, reads as 0 and is refused here.
    if (!(m > 0 && m < 1 && u > 0 && u < 1))
        return rlError(s, "MATCH probabilities must be between 0 and 1");
    if (m < u)
        return rlError(s, "UPROB greater than MPROB");
    int paramKind = code == MK_ARRAY ? item : code;
    // For arrays a need of 9 instead of 8 is the sign that the item kind takes a parameter.
    bool hasP1 = code == MK_UNCERT || code == MK_LR_UNCERT || code == MK_CNT ||
                 code == MK_DISTANCE || p2Allowed || (code == MK_ARRAY && need == 9);
    if (hasP1) {
        if (!rlParam(s, paramKind, l.op[paramAt], &e.p1))
            return;
        e.nParams = 1;
        // The second parameter is read when the line has exactly one operand more than required;
        // otherwise p2 stays 0 and nParams stays 1.
        if (p2Allowed && l.n == need + 1) {
            if (!rlParam(s, paramKind, l.op[paramAt + 1], &e.p2))
                return;
            e.nParams = 2;
        }
    }
    if (code == MK_LR_CHAR || code == MK_LR_UNCERT || code == MK_INTERVAL_NO ||
        code == MK_INTERVAL_PAR || code == MK_D_INT) {
        // The mode is the last required operand, after the parameter if there is one. Only its
        // beginning is compared, so "ZERO_NULL" is taken as ZERO_NUL.
        const char* mode = l.op[need - 1];
        bool lr = code == MK_LR_CHAR || code == MK_LR_UNCERT;
        if (lr) {
            if (std::strncmp(mode, "BASED_PREV", 10) == 0)
                e.mode = MODE_BASED_PREV;
            else if (std::strncmp(mode, "EITHER", 6) == 0)
                e.mode = MODE_EITHER;
            else
                return rlError(s, "MODE must be BASED_PREV or EITHER for LR fields");
        } else {
            if (std::strncmp(mode, "ZERO_VAL", 8) == 0)
                e.mode = MODE_ZERO_VAL;
            else if (std::strncmp(mode, "ZERO_NUL", 8) == 0)
                e.mode = MODE_ZERO_NUL;
            else
                return rlError(s, "MODE must be ZERO_VAL or ZERO_NUL for INTERVAL fields");
        }
    }
    const MtVar& v1 = s.vars[candIdx[0]];
    // Arrays and plain fields are kept apart both ways: ARRAY needs an array field, and the loop
    // below refuses array fields for the other kinds.
    if (code == MK_ARRAY && !v1.isArray) {
        char text[120];
        std::snprintf(text, sizeof text,
                      "[B] Variable [%s] for ARRAY MATCH is NOT defined as an ARRAY in dict",
                      v1.name);
        return rlError(s, text);
    }
    for (int i = 0; i < nCand; ++i) {
        if (code != MK_ARRAY && s.vars[candIdx[i]].isArray) {
            char text[120];
            std::snprintf(text, sizeof text, "[B] Variable [%s] is an ARRAY variable in dictionary",
                          s.vars[candIdx[i]].name);
            rlError(s, text);
            return rlError(s, "Cannot be used with match type other than ARRAY");
        }
    }
    // Weights are base-2 logarithms in hundredths, cut towards zero. With m = 0.9 and u = 0.01,
    // agreement is log2(90) = 6.49, stored as 649, and disagreement is log2(0.1 / 0.99) = -3.31,
    // stored as -330.
    double agree = std::trunc(100.0 * std::log10(m / u) / std::log10(2.0));
    double disagree = std::trunc(100.0 * std::log10((1.0 - m) / (1.0 - u)) / std::log10(2.0));
    if (agree < 0)
        agree = 0;
    if (disagree > 0)
        disagree = 0;
    // The limits keep the values inside int16_t for the casts below.
    if (agree > 32767)
        agree = 32767;
    if (disagree < -32767)
        disagree = -32767;
    e.agree = static_cast<int16_t>(agree);
    e.disagree = static_cast<int16_t>(disagree);
    // A missing value scores halfway between the two weights: (649 - 330) / 2 gives 159.
    e.missing = static_cast<int16_t>((e.agree + e.disagree) / 2);
    e.m = static_cast<float>(m);
    e.u = static_cast<float>(u);
    // Kinds with more than one candidate field get 'N' and the rest 'Y', which a later VARTYPE
    // NOFREQ line can turn into 'N'.
    e.freq = (code == MK_LR_CHAR || code == MK_LR_UNCERT || code == MK_INTERVAL_NO ||
              code == MK_INTERVAL_PAR || code == MK_D_INT || code == MK_DISTANCE ||
              code == MK_INT_TO_INT)
                 ? 'N'
                 : 'Y';
    for (int i = 0; i < nCand; ++i) {
        // Positions are copied, not referenced. For an ARRAY_SEP field this is final, as the MATCH
        // line closes its block and no further ARRAY_ITEM is accepted.
        e.candBegin[i] = s.vars[candIdx[i]].begin;
        e.candLen[i] = s.vars[candIdx[i]].length;
    }
    e.candMissing = v1.missing;
    if (code == MK_ARRAY) {
        e.itemKind = static_cast<int16_t>(item);
        e.arrayNo = v1.arrayNo;
        e.keyItems = static_cast<int16_t>(n);
        e.candItems = v1.nItems;
        // Points into the working state for now; MTCH_mtLoad redirects it to the permanent table
        // before that state is freed.
        e.items = v1.items;
        if (v1.countIndex >= 0) {
            const MtVar& c = s.vars[v1.countIndex];
            e.candCountIndex = v1.countIndex;
            e.candCountBegin = c.begin;
            e.candCountLen = c.length;
            e.candCountMissing = c.missing;
        }
        // The key field is shared out evenly. Offset 20, length 12 and 4 items give length 3 at
        // 20, 23, 26 and 29; a remainder from the division is left unused at the end.
        int16_t itemLen = static_cast<int16_t>(e.keyLen / n);
        for (int i = 0; i < n; ++i) {
            v1.items->v[0][i] = static_cast<int16_t>(e.keyOff + i * itemLen);
            v1.items->v[1][i] = itemLen;
        }
    }
    MtEntry* stored = create<MtEntry>(r->h);
    if (!stored) {
        s.failed = s.fatal = true;
        return;
    }
    *stored = e;
    s.vars[candIdx[0]].entry = stored;
    r->entries[candIdx[0]] = stored;
    r->nStmts++;
}

// Releases a rule handle at any stage of loading, which lets each failure path in MTCH_mtLoad use
// it as well as MTCH_mtFreeRules.
void rlFree(_mtRuleHandle* r) {
    if (!r)
        return;
    _mtchHandle* h = r->h;
    if (r->msgFile)
        MTCHCB_Fclose(h, r->msgFile);
    for (MtEntry* e : r->entries)
        MTCHCB_Free(h, e);
    // The permanent fields exist only after a file was read without errors. Their item tables are
    // shared with the entries but owned here, so they are freed once, through the fields.
    if (r->vars) {
        for (int i = 0; i < r->nVars; ++i)
            MTCHCB_Free(h, r->vars[i].items);
        MTCHCB_Free(h, r->vars);
    }
    MTCHCB_Free(h, r->keyBuf);
    std::memset(r->magic, 0, 4);
    MTCHCB_Free(h, r);
}

// Indexed directly by return code, so the order must follow the numbers in the header. The first
// text, for MT_OK, is empty.
const char* const mtCodeTexts[] = {"",
                                   "No memory Available",
                                   "Unable to find rules file",
                                   "Critical syntax errors have occurred",
                                   "Warning errors have been written to the message file",
                                   "Message file could not be opened or no space to write it",
                                   "Invalid match key",
                                   "Record size is invalid",
                                   "The maximum number of handles has been exceeded",
                                   "The handle to the candidate list is invalid",
                                   "The handle to the rules is invalid",
                                   "The handle to the match control block is invalid",
                                   "Multiple best candidates found",
                                   "No records in candidate list",
                                   "Invalid handle or maximum number of cases exceeded",
                                   "Record number invalid",
                                   "The candidate record could not be found",
                                   "A field in the field list is undefined",
                                   "The field list is invalid",
                                   "The value list is invalid",
                                   "The weight ranges are invalid",
                                   "No CUTOFF statement specified by application",
                                   "Btree open failure",
                                   "Unable to get first Btree value",
                                   "No match variables found",
                                   "Frequency file open failure",
                                   "Frequency file read failure",
                                   "Record count file open failure"};

} // namespace

// The matcher's match-key handle (MtchMatcher.cpp).
namespace qm {
_mkKeyHandle* mtMatcherKeys(_mtMatchHandle* m);
bool mtMatcherValid(const _mtMatchHandle* m);
// Tests for null and for the tag that MTCH_mtLoad writes and rlFree clears.
bool mtRulesValid(const _mtRuleHandle* r) {
    return r && std::memcmp(r->magic, "RULE", 4) == 0;
}
} // namespace qm

extern "C" {

// Reads a whole rules file into a new handle. Each line is cut, dispatched by its command word and
// applied to the working state; errors gather there and decide the result at the end. The caller
// receives a handle only with MT_OK, and on any later failure *out stays null.
int MTCH_mtLoad(_mtMatchHandle* matcher, const char* rulesPath, const char* keyName,
                const char* messagePath, _mtRuleHandle** out) {
    if (!mtMatcherValid(matcher))
        return MT_BAD_MATCHER;
    if (!out)
        return MT_NO_MEMORY;
    *out = nullptr;
    _mkKeyHandle* mk = mtMatcherKeys(matcher);
    _mtchHandle* h = mkLibrary(mk);
    _mtRuleHandle* r = create<_mtRuleHandle>(h);
    if (!r)
        return MT_NO_MEMORY;
    std::memcpy(r->magic, "RULE", 4);
    r->h = h;
    // Negative means no cut-off, which mtGetCutoff reports as MT_NO_CUTOFF.
    r->cutoff = -1.0f;
    // The message file is optional. It is opened before the rules file, so it is created or
    // emptied even if the rules cannot be found.
    if (messagePath && *messagePath) {
        r->msgFile = MTCHCB_Fopen(h, messagePath, "w");
        if (!r->msgFile) {
            rlFree(r);
            return MT_MESSAGE_FILE;
        }
    }
    void* f = MTCHCB_Fopen(h, rulesPath ? rulesPath : "", "r");
    if (!f) {
        rlFree(r);
        return MT_NO_RULES_FILE;
    }
    short len = 0;
    // The name must leave room for its terminator in keyName, which rlMatch later passes to look
    // up key fields.
    if (!keyName || std::strlen(keyName) >= sizeof r->keyName ||
        MTCH_mkGetLen(mk, keyName, &len) != 0) {
        MTCHCB_Fclose(h, f);
        rlFree(r);
        return MT_BAD_KEY;
    }
    copyText(r->keyName, sizeof r->keyName, keyName);
    r->keyLen = len;
    r->keyBuf = createArray<char>(h, static_cast<size_t>(len) + 1);
    RlState* s = create<RlState>(h);
    if (!r->keyBuf || !s) {
        MTCHCB_Free(h, s);
        MTCHCB_Fclose(h, f);
        rlFree(r);
        return MT_NO_MEMORY;
    }
    s->r = r;
    s->mk = mk;
    RlLine line;
    for (;;) {
        LineResult lr = readLine(h, f, r->line, 256);
        if (lr == LINE_EOF)
            break;
        // Counted before anything is skipped, so messages give the true line number even after
        // blank, comment or overlong lines.
        r->lineNo++;
        if (lr == LINE_TOO_LONG) {
            rlError(*s, "Line too long (at most 254 characters)");
            continue;
        }
        rlCut(*s, r->line, &line);
        if (line.n == 0)
            continue;
        const char* cmd = line.op[0];
        bool defines = STR_CmpI(cmd, "VAR") == 0 || STR_CmpI(cmd, "ARRAY_ADJ") == 0 ||
                       STR_CmpI(cmd, "ARRAY_SEP") == 0;
        // The handlers rely on this test, since rlNewVar takes the next slot unchecked. The
        // message is fatal because later lines could refer to the field that found no room.
        if (defines && r->nVars >= MT_MAX_VARS) {
            rlMessage(*s, true, "Too many VAR fields (max allowed: 48)");
            break;
        }
        if (STR_CmpI(cmd, "VAR") == 0)
            rlVar(*s, line);
        else if (STR_CmpI(cmd, "ARRAY_ADJ") == 0)
            rlArrayAdj(*s, line);
        else if (STR_CmpI(cmd, "ARRAY_SEP") == 0)
            rlArraySep(*s, line);
        else if (STR_CmpI(cmd, "ARRAY_ITEM") == 0)
            rlArrayItem(*s, line);
        else if (STR_CmpI(cmd, "VARTYPE") == 0)
            rlVarType(*s, line);
        else if (STR_CmpI(cmd, "MATCH") == 0)
            rlMatch(*s, line, false);
        else if (STR_CmpI(cmd, "RMATCH") == 0)
            rlMatch(*s, line, true);
        else if (STR_CmpI(cmd, "CUTOFF") == 0)
            rlCutoff(*s, line);
        else
            rlError(*s, "Command not recognized");
        if (s->fatal)
            break;
        // Any other command ends an ARRAY_SEP block. The defining handlers are left out because
        // they set the index themselves.
        if (!defines && STR_CmpI(cmd, "ARRAY_ITEM") != 0)
            s->lastArray = -1;
        copyText(s->previous, sizeof s->previous, r->line);
    }
    MTCHCB_Fclose(h, f);
    int rc = MT_OK;
    if (s->failed) {
        // Fatal covers both a failed allocation and too many fields, so both are returned as
        // MT_NO_MEMORY.
        rc = s->fatal ? MT_NO_MEMORY : MT_SYNTAX_ERRORS;
    } else {
        // The extra element keeps the size above zero for a file that defines no fields.
        r->vars = createArray<MtVar>(h, static_cast<size_t>(r->nVars) + 1);
        if (!r->vars)
            rc = MT_NO_MEMORY;
        for (int i = 0; rc == MT_OK && i < r->nVars; ++i) {
            r->vars[i] = s->vars[i];
            // The plain copy brings along a pointer into the working state. It is cleared first so
            // that rlFree never meets it if the next allocation fails, and then replaced by a
            // table the handle owns.
            r->vars[i].items = nullptr;
            if (s->vars[i].items) {
                r->vars[i].items = create<MtItemTable>(h);
                if (!r->vars[i].items) {
                    rc = MT_NO_MEMORY;
                    break;
                }
                *r->vars[i].items = *s->vars[i].items;
                // An array without a comparison has no entry. Otherwise the entry must follow to
                // the new table, because the old one goes away with the working state just below.
                if (r->entries[i])
                    r->entries[i]->items = r->vars[i].items;
            }
        }
    }
    MTCHCB_Free(h, s);
    if (rc != MT_OK) {
        rlFree(r);
        return rc;
    }
    *out = r;
    return MT_OK;
}

// A null handle or one without its tag gives MT_BAD_RULES and nothing is freed.
int MTCH_mtFreeRules(_mtRuleHandle** rules) {
    if (!rules || !mtRulesValid(*rules))
        return MT_BAD_RULES;
    rlFree(*rules);
    *rules = nullptr; // no dangling handle is left behind
    return MT_OK;
}

int mtGetCutoff(_mtRuleHandle* rules, float* weight) {
    if (!mtRulesValid(rules))
        return MT_BAD_RULES;
    if (weight)
        *weight = rules->cutoff;
    // A cut-off of 0 counts as given; only the initial negative value means there was none.
    return rules->cutoff < 0 ? MT_NO_CUTOFF : MT_OK;
}

// Writes one row per comparison to the message file named at load time, and does nothing if the
// handle is invalid or no such file was opened.
void PrintParams(_mtRuleHandle* r) {
    if (!mtRulesValid(r) || !r->msgFile || !r->vars)
        return;
    const char* stars = "\n *****************************************************************";
    _mtchHandle* h = r->h;
    void* f = r->msgFile;
    MTCHCB_Fprintf(h, f, "%s", "\n");
    MTCHCB_Fprintf(h, f, "%s", stars);
    MTCHCB_Fprintf(h, f, "%s", "\n");
    MTCHCB_Fprintf(h, f, "%s", "\n MATCH PARAMETERS");
    MTCHCB_Fprintf(h, f, "%s", "\n");
    MTCHCB_Fprintf(h, f, "%s",
                   "\n NAME                    mprob    uprob   AgrWgt   DisWgt  MissWgt");
    MTCHCB_Fprintf(h, f, "%s", "\n");
    for (int i = 0; i < r->nVars; ++i) {
        const MtEntry* e = r->entries[i];
        // Fields without an entry are skipped. A comparison over several candidate fields appears
        // once, under its first field.
        if (!e)
            continue;
        // Weights are stored in hundredths, so 649 is printed as 6.49.
        MTCHCB_Fprintf(h, f, "\n %-20s  %7.2f  %7.2f  %7.2f  %7.2f  %7.2f", r->vars[i].name,
                       static_cast<double>(e->m), static_cast<double>(e->u), e->agree / 100.0,
                       e->disagree / 100.0, e->missing / 100.0);
    }
    MTCHCB_Fprintf(h, f, "%s", "\n");
    MTCHCB_Fprintf(h, f, "%s", stars);
    MTCHCB_Fprintf(h, f, "%s", "\n");
}

int MTCH_mtQueryCodeEnum(int code, char* text) {
    if (!text)
        return 0;
    // Codes outside the table, MT_LIST_FULL (28) among them, get the fallback text. The return
    // value is 0 in every case, even when text is null.
    std::strcpy(text, code >= 0 && code <= 27 ? mtCodeTexts[code] : "Return code undefined");
    return 0;
}

} // extern "C"

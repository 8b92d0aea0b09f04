// Run-time tests of operands (value lists and conditions), character ranges,
// conversion-table lookups, post actions, the phonetic code and the texts
// of the standardizer's return codes.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "MtchMatchKey.h"
#include "MtchStanRun.h"
#include "MtchTable.h"

namespace {

using namespace qm;

// Decides whether pattern operands meet their value lists and conditions, and supplies the helpers
// the actions use: character ranges, table conversions, phonetic codes and return code texts.
// Operand text comes from the run's slots, other values from user variables and match key fields
// in the handle. The tests report their verdict through failed and return a nonzero code for an
// error, so the code has to be looked at before the verdict. Both range functions rest on tsRange,
// and both conversions accept table candidates through tsAccept.
const char* const asCodeTexts[36] = {
    "",
    "invalid control block handle address",
    "error opening input file",
    "output file not specified or error opening it",
    nullptr,
    "eof from MTCHCB_Fgetc in getInput routine",
    "eof from MTCHCB_Fgets in getInput routine",
    "eof (or error) from MTCHCB_Fread in getInput routine",
    "more than max_size chars in input record set",
    "input file is empty",
    "number of records processed == TEST\n",
    "\n - end input -\n",
    "Error returned from tkTokenize",
    "Error returned from tkClassify",
    "Error returned from tkGetToken",
    "Error returned from tkGetN",
    "Error returned from tkFreeToken",
    "Error returned from tkInsertToken",
    "more than MAX_NUM_SUB_FIELDS contiguous alpha tokens\n",
    "Error returned from MTCH_mkSet",
    "Error returned from MTCH_mkGet",
    "Error returned from MTCH_mkCopy",
    "Error returned from MTCH_mkClear",
    "Error returned from MTCH_mkFree",
    "MTCH_mkAttrib failure",
    "Error from match key service - invalid field name",
    "Error returned from testValues",
    "Error returned from testConditions",
    "user variable in pat file not defined",
    "Incorrect number of items found",
    "End interactive input",
    "CONVERT: err from tblProx in compareConvertXXX",
    "Format table entries fewer than processes",
    "CONVERT: multi-token operand - use prior pat/action without EXIT",
    "facility not implemented",
    "malloc failure in buildOutputKeys",
};

// A text read as an integer: digits only (leading zeros allowed).
bool tsNumber(const char* t, int64_t* out) {
    if (!*t)
        return false;
    int64_t v = 0;
    for (; *t; ++t) {
        if (*t < '0' || *t > '9')
            return false;
        v = v * 10 + (*t - '0');
        // Checked after each digit, so a long digit string is refused long before v could overflow
        // 64 bits.
        if (v > 2147483647)
            return false;
    }
    *out = v;
    return true;
}

// Like atoi, for arithmetic: an optional sign and digits; 0 otherwise.
int64_t tsInt(const char* t) {
    while (*t == ' ')
        ++t;
    bool neg = false;
    if (*t == '-' || *t == '+')
        neg = *t++ == '-';
    int64_t v = 0;
    for (; *t >= '0' && *t <= '9'; ++t) {
        // Clamping at each step keeps v in range however many digits follow. Reading stops at the
        // first other character: "-12AB" gives -12, and "AB" gives 0.
        v = v * 10 + (*t - '0');
        if (v > 2147483647)
            v = 2147483647;
    }
    return neg ? -v : v;
}

// Works in place: o never gets ahead of i, so no character is overwritten before it is read. Tabs
// are kept.
void tsRemoveBlanks(char* t) {
    char* o = t;
    for (char* i = t; *i; ++i)
        if (*i != ' ')
            *o++ = *i;
    *o = 0;
}

// Characters s to e of a text (1-based; negative from the end) by the range
// rules; false (and a message) for a range that is not allowed.
bool tsRange(const char* text, int32_t s, int32_t e, int32_t maxEnd, int32_t maxSpan, char* out,
             size_t size) {
    int32_t len = static_cast<int32_t>(std::strlen(text));
    // Cleared first, so every accepted range that covers no characters yields an empty text. out
    // must not be the same buffer as text.
    out[0] = 0;
    if (s > 0 && e > 0) {
        // The limit itself is excluded: with maxEnd 26, an end of 25 is the highest allowed. The
        // check looks at the requested end, not at the text's length.
        if (e >= maxEnd)
            return false;
        if (s > len)
            return true;
        // An end past the text is cut back: for "MAPLE", 2 to 3 gives "AP" and 2 to 9 gives
        // "APLE".
        int32_t end = e < len ? e : len;
        if (end >= s)
            copyBytes(out, size, text + s - 1, static_cast<size_t>(end - s + 1));
        return true;
    }
    if (s > 0 && e < 0) {
        // -1 stands for the last character. For "MAPLE", 2 to -2 makes end 5 - 2 + 1 = 4 and gives
        // "APL".
        int32_t end = len + e + 1;
        if (end - s + 1 > maxSpan)
            return false;
        if (s <= len && end >= s)
            copyBytes(out, size, text + s - 1, static_cast<size_t>(end - s + 1));
        return true;
    }
    if (s < 0 && e < 0) {
        if (e - s >= maxSpan)
            return false;
        // Both ends count from the back: for "MAPLE", -3 to -1 becomes 3 to 5 and gives "PLE". A
        // start before the text is moved to its first character, so -9 to -1 gives all of it.
        int32_t from = len + s + 1, to = len + e + 1;
        if (from < 1)
            from = 1;
        if (to >= from)
            copyBytes(out, size, text + from - 1, static_cast<size_t>(to - from + 1));
        return true;
    }
    // A zero at either end, or a negative start with a positive end, is accepted and gives an
    // empty text.
    return true;
}

// In a picture, n stands for a digit and c for a letter; any other picture character accepts
// whatever stands there. "12B" fits "nnc".
bool tsPicture(const char* text, const char* pict, bool equal) {
    size_t tl = std::strlen(text), pl = std::strlen(pict);
    if (equal) {
        if (tl != pl)
            return false;
        for (size_t i = 0; i < pl; ++i) {
            bool digit = text[i] >= '0' && text[i] <= '9';
            bool letter = CHAR_IsCharAlpha(static_cast<unsigned char>(text[i])) != 0;
            if ((pict[i] == 'n' && !digit) || (pict[i] == 'c' && !letter))
                return false;
        }
        return true;
    }
    // The unequal test is not the plain negation of the equal one. It holds for a text longer than
    // the picture, or for a letter under n or a digit under c. The text "1" against "nn" therefore
    // meets neither test.
    if (tl > pl)
        return true;
    for (size_t i = 0; i < tl; ++i) {
        bool digit = text[i] >= '0' && text[i] <= '9';
        bool letter = CHAR_IsCharAlpha(static_cast<unsigned char>(text[i])) != 0;
        if ((pict[i] == 'n' && letter) || (pict[i] == 'c' && digit))
            return true;
    }
    return false;
}

// Accepts a proximity candidate by its row's threshold (column 3).
bool tsAccept(TblContext* ctx, const char* table, const char* cand, float weight) {
    char cell[TBL_LINE_MAX + 2];
    // The row's own threshold comes first: a cell of "850" accepts weights from 850 upwards.
    if (tblLookUp(ctx, table, 3, cand, cell, sizeof cell, 0) == TBL_OK && cell[0])
        return static_cast<float>(std::atof(cell)) <= weight;
    // Without a threshold in the row, the candidate needs a weight above 899.9.
    return weight > 899.9f;
}

} // namespace

namespace qm {

// The kinds of list are tried in a fixed order, and the first one present decides alone: strings,
// then the value file, then numbers or a range. An operand without a list passes.
int testValues(AsRun& r, bool* failed, int operand, const char* standardForm) {
    *failed = true;
    const AsValue* v = r.pat->value[operand];
    if (!v) {
        *failed = false;
        return 0;
    }
    char t[AS_TEXT_MAX + 1];
    copyText(t, sizeof t, r.slots[operand].text);
    STR_StripBlanks(t);
    const char* sf = standardForm ? standardForm : "";
    if (v->strings[0]) {
        for (int i = 0; i < AS_MAX_VALUES && v->strings[i]; ++i) {
            // compare chooses what is matched: 1 the standard form, 2 the text, 3 either one. An
            // operand with an empty standard form cannot match through it.
            if ((v->compare == 1 || v->compare == 3) && sf[0] && !std::strcmp(v->strings[i], sf))
                *failed = false;
            if ((v->compare == 2 || v->compare == 3) && !std::strcmp(v->strings[i], t))
                *failed = false;
        }
        return 0;
    }
    bool noNumbers = v->numbers[0] == AS_NO_NUMBER;
    bool noRange = v->range[0] == AS_UNSET;
    if (noNumbers && noRange && v->file) {
        // The open file is used again for every test, so each search has to start from its
        // beginning.
        MTCHCB_Rewind(r.s->h, v->file);
        char line[130];
        size_t tl = std::strlen(t);
        for (;;) {
            LineResult lr = readLine(r.s->h, v->file, line, 128);
            if (lr == LINE_EOF)
                break;
            const char* p = line;
            while (*p == ' ' || *p == '\t')
                ++p;
            char value[130];
            size_t n = 0;
            if (*p == '"') {
                ++p;
                while (*p != '"') {
                    // The terminator is below 32 as well, so a line without a closing quote ends
                    // here with an error and is not read past its end.
                    if (static_cast<unsigned char>(*p) < 32 && *p != '\t') {
                        MTCHCB_Printf(r.s->h, "Error: unmatched quotes in value file:  %s\n", line);
                        return 1;
                    }
                    // Blanks and tabs are dropped inside quotes too, so "NEW YORK" in the file is
                    // compared as NEWYORK.
                    if (*p != ' ' && *p != '\t')
                        value[n++] = *p;
                    ++p;
                }
            } else {
                while (static_cast<unsigned char>(*p) >= 32 || *p == '\t') {
                    if (*p != ' ' && *p != '\t')
                        value[n++] = *p;
                    ++p;
                }
            }
            value[n] = 0;
            if (!std::strncmp(value, t, tl)) {
                *failed = false;
                break;
            }
        }
        return 0;
    }
    int64_t num;
    // A text that is not a plain number cannot meet a number list or range; failed stays true and
    // this is no error.
    if (!tsNumber(t, &num))
        return 0;
    if (noNumbers) {
        // Both ends of the range belong to it.
        if (!noRange && num >= v->range[0] && num <= v->range[1])
            *failed = false;
        return 0;
    }
    for (int i = 0; i < AS_MAX_VALUES && v->numbers[i] != AS_NO_NUMBER; ++i)
        if (num == v->numbers[i])
            *failed = false;
    return 0;
}

// Expressions are taken from left to right, and the last one evaluated gives the verdict. A null
// condition passes. On an error return failed is still false, so the verdict means nothing until
// the return code has been checked.
int testConditions(AsRun& r, bool* failed, int operand, const AsCondition* c,
                   const char* standardForm) {
    *failed = false;
    if (!c)
        return 0;
    const char* sf = standardForm ? standardForm : "";
    bool result = true;
    for (int e = 0; e <= c->last && e < AS_MAX_EXPRESSIONS; ++e) {
        const AsCondOperand& L = c->left[e];
        char left[AS_WORK] = {0};
        bool leftIsOperand = false;
        if (L.operand >= 0) {
            copyText(left, sizeof left, r.slots[L.operand].text);
            tsRemoveBlanks(left);
            leftIsOperand = true;
            // The range counts characters after the blanks are gone: "N MAIN" with 1 to 2 gives
            // "NM". If the range is refused, left keeps the whole text.
            if (L.range[0] != AS_UNSET) {
                char tmp[AS_WORK];
                copyText(tmp, sizeof tmp, left);
                getUsrVarStringInRange(r.s, L.range[0], L.range[1], tmp, left, sizeof left);
            }
        } else if (L.field[0]) {
            // The field may belong to another process of the handle, so its index is checked
            // before that process's match key is used. No range is applied to a field.
            int fp = L.fieldProcess;
            if (fp < 0 || fp >= r.s->nproc ||
                mkGetTrimmed(r.s, r.s->proc[fp].matchKey, L.field, left, sizeof left) != 0)
                return AS_MK_GET;
        } else if (L.userVar[0]) {
            int vi = findUserVar(&r.s->uv, L.userVar);
            if (vi < 0)
                return AS_USER_VARIABLE;
            const char* v = r.s->uv.values[vi];
            if (L.range[0] != AS_UNSET)
                getUsrVarStringInRange(r.s, L.range[0], L.range[1], v, left, sizeof left);
            else
                copyText(left, sizeof left, v);
        }
        const AsCondRight& R = c->right[e];
        const char* rightText = R.literal;
        int64_t rightNum = R.number;
        bool rightIsNumber = R.number != AS_NO_NUMBER;
        if (R.userVar[0]) {
            int vi = findUserVar(&r.s->uv, R.userVar);
            if (vi < 0)
                return AS_USER_VARIABLE;
            rightText = r.s->uv.values[vi];
            // A variable on the right is read as a number only for a length test or after
            // arithmetic. Otherwise the two sides are compared as text, where "007" and "7"
            // differ.
            if (L.attribute == 1 || c->arithOp[e]) {
                rightNum = tsInt(rightText);
                rightIsNumber = true;
            }
        }
        int64_t leftNum = 0;
        // The sources are tried in this order: a literal number when there is no left text, then
        // the length of the text, then the text read by tsInt. Through tsInt, a text without
        // leading digits counts as 0.
        if (!left[0] && c->hasLeftNumber[e])
            leftNum = c->leftNumber[e];
        else if (L.attribute == 1)
            leftNum = static_cast<int64_t>(std::strlen(left));
        else if (rightIsNumber || c->arithOp[e])
            leftNum = tsInt(left);
        bool valid = true;
        if (c->arithOp[e]) {
            // The constant is the default; a user variable, if one is named, replaces it.
            // Arithmetic changes the left side only, so 17 % 5 = 2 is tested as 2 = 2.
            int64_t operandValue = c->arithNumber[e];
            const AsCondOperand& A = c->arith[e];
            if (A.userVar[0]) {
                int vi = findUserVar(&r.s->uv, A.userVar);
                if (vi < 0)
                    return AS_USER_VARIABLE;
                char tmp[AS_WORK];
                if (A.range[0] != AS_UNSET)
                    getUsrVarStringInRange(r.s, A.range[0], A.range[1], r.s->uv.values[vi], tmp,
                                           sizeof tmp);
                else
                    copyText(tmp, sizeof tmp, r.s->uv.values[vi]);
                operandValue = tsInt(tmp);
            }
            switch (c->arithOp[e]) {
            case '%':
                // Division by zero makes the expression false.
                if (operandValue == 0)
                    valid = false;
                else
                    leftNum %= operandValue;
                break;
            case '/':
                if (operandValue == 0)
                    valid = false;
                else
                    leftNum /= operandValue;
                break;
            case '+':
                leftNum += operandValue;
                break;
            case '-':
                leftNum -= operandValue;
                break;
            case '*':
                leftNum *= operandValue;
                break;
            }
        }
        const char* rel = c->relation[e];
        int kind = c->compare[e];
        bool holds = false;
        // This comes before the relation is looked at, so after a division by zero even != does
        // not hold.
        if (!valid) {
            holds = false;
        } else if (!std::strcmp(rel, "=")) {
            // A picture test takes precedence over numbers, and numbers over text. In a text test
            // of kind 3, the standard form is considered only when the left side is an operand.
            if (L.attribute == 2)
                holds = tsPicture(left, rightText, true);
            else if (rightIsNumber)
                holds = leftNum == rightNum;
            else
                holds = ((kind == 1 || (kind == 3 && leftIsOperand)) && sf[0] &&
                         !std::strcmp(rightText, sf)) ||
                        ((kind == 2 || kind == 3) && !std::strcmp(rightText, left));
        } else if (!std::strcmp(rel, "!=")) {
            // For kind 3 this needs both the text and, for an operand, the standard form to
            // differ, as the mirror of = accepting either one.
            if (L.attribute == 2)
                holds = tsPicture(left, rightText, false);
            else if (rightIsNumber)
                holds = leftNum != rightNum;
            else if (kind == 1)
                holds = std::strcmp(rightText, sf) != 0;
            else if (kind == 2)
                holds = std::strcmp(rightText, left) != 0;
            else
                holds = !(leftIsOperand && !std::strcmp(rightText, sf)) &&
                        std::strcmp(rightText, left) != 0;
        } else {
            // Order is numeric when the right side is a number and by character codes otherwise,
            // so 10 < 9 fails as numbers but "10" < "9" holds as text.
            int cmp;
            if (rightIsNumber)
                cmp = leftNum < rightNum ? -1 : (leftNum > rightNum ? 1 : 0);
            else
                cmp = std::strcmp(left, rightText);
            if (!std::strcmp(rel, "<"))
                holds = cmp < 0;
            else if (!std::strcmp(rel, "<="))
                holds = cmp <= 0;
            else if (!std::strcmp(rel, ">"))
                holds = cmp > 0;
            else
                holds = cmp >= 0;
        }
        result = holds;
        // logic[e + 1] is the connector in front of the next expression. A true left side ends the
        // chain at '|' and a false one ends it at '&', with no precedence between them: in A & B |
        // C, a false A settles the verdict without C being tested.
        char next = e + 1 <= c->last ? c->logic[e + 1] : 0;
        if (!next)
            break;
        if (next == '|' && holds)
            break;
        if (next == '&' && !holds)
            break;
    }
    *failed = !result;
    (void)operand;
    return 0;
}

void getStringInRange(AsRun& r, int32_t start, int32_t end, const AsSlot& slot, int which,
                      char* result, size_t size) {
    const char* text = which == 0 ? slot.text : (which == 1 ? slot.spaced : slot.abbrev);
    // Ends are allowed up to 25 for the abbreviation and up to 199 for the other two texts. The
    // span limit passed below is too large to matter.
    int32_t maxEnd = which == 2 ? 26 : 200;
    char out[AS_WORK];
    if (!tsRange(text, start, end, maxEnd, 1 << 30, out, sizeof out)) {
        MTCHCB_Printf(r.s->h, "Invalid user-supplied range detected - continuing...\n");
        return;
    }
    copyText(result, size, out);
}

// The piece is built in a local buffer and copied last, so value and result may be the same text.
// A refused range prints a message and leaves result untouched.
void getUsrVarStringInRange(_asStanHandle* s, int32_t start, int32_t end, const char* value,
                            char* result, size_t size) {
    char out[AS_WORK];
    int32_t maxSpan = start > 0 ? 128 : 128;
    if (!tsRange(value, start, end, 1024, maxSpan, out, sizeof out)) {
        MTCHCB_Printf(s->h, "Invalid user-specified range - continuing...\n");
        return;
    }
    copyText(result, size, out);
}

int compareConvertFileValue(_asStanHandle* s, const AsAction* a, const char* text, bool* found,
                            char* replacement, size_t size) {
    *found = false;
    const char* table = a->to.fileName;
    if (!table || !text || !*text)
        return 0;
    TblContext* ctx = asTables(s);
    char cell[TBL_LINE_MAX + 2];
    // An exact entry wins at once; the proximity search is made only when this lookup gives no
    // replacement.
    if (tblLookUp(ctx, table, 2, text, cell, sizeof cell, 0) == TBL_OK) {
        copyText(replacement, size, cell);
        *found = true;
        return 0;
    }
    char key[TBL_LINE_MAX + 2];
    copyText(key, sizeof key, text);
    if (tblProx(ctx, table, key, 0.0f, 2, 0) != TBL_OK)
        return AS_CONVERT;
    char cand[TBL_LINE_MAX + 2];
    float weight;
    while (tblGet(ctx, table, cand, sizeof cand, &weight) == TBL_OK) {
        // Candidates below their threshold are passed over. The first accepted one ends the
        // search, even when it has no replacement in column 2, and found then stays false.
        if (!tsAccept(ctx, table, cand, weight))
            continue;
        if (tblLookUp(ctx, table, 2, cand, cell, sizeof cell, 0) == TBL_OK) {
            copyText(replacement, size, cell);
            *found = true;
        }
        break;
    }
    return 0;
}

// Splits text into a part the table knows, which is replaced, and a remainder. Mode 1 looks at the
// start of the text, other modes at its end. Unlike the whole-value conversion, it goes straight
// to the proximity search. replacement and remainder are set only when found is true.
int compareConvertFilePrefSufValue(_asStanHandle* s, const AsAction* a, const char* text,
                                   bool* found, char* replacement, size_t size, char* remainder,
                                   size_t remSize, int mode) {
    *found = false;
    const char* table = a->to.fileName;
    if (!table || !text || !*text)
        return 0;
    TblContext* ctx = asTables(s);
    char key[TBL_LINE_MAX + 2];
    copyText(key, sizeof key, text);
    if (tblProx(ctx, table, key, 0.0f, 1, mode) != TBL_OK)
        return AS_CONVERT;
    char cand[TBL_LINE_MAX + 2], cell[TBL_LINE_MAX + 2];
    float weight;
    while (tblGet(ctx, table, cand, sizeof cand, &weight) == TBL_OK) {
        if (!tsAccept(ctx, table, cand, weight))
            continue;
        if (tblLookUp(ctx, table, 2, cand, cell, sizeof cell, 0) != TBL_OK)
            break;
        size_t kl = std::strlen(cand), tl = std::strlen(text);
        // The cut is made by the candidate's length, which may exceed that of the text; the cap
        // keeps both copies inside it.
        if (kl > tl)
            kl = tl;
        copyText(replacement, size, cell);
        // With the candidate "NORTH", mode 1 turns "NORTHSIDE" into the remainder "SIDE". With
        // "ST" in the other mode, "MAINST" leaves 6 - 2 = 4 characters, "MAIN".
        if (mode == 1)
            copyText(remainder, remSize, text + kl);
        else
            copyBytes(remainder, remSize, text, tl - kl);
        *found = true;
        break;
    }
    return 0;
}

// Runs the process's list in order, passing over commands other than the two phonetic ones, and
// stops at the first match key error. Each code is written to the action's target field.
int doPostActions(AsRun& r) {
    for (const AsAction* a = r.proc->postActions; a; a = a->next) {
        if (a->command != AC_SOUNDEX && a->command != AC_RSOUNDEX)
            continue;
        char value[AS_WORK] = {0};
        if (a->srcKind == EK_KEY_FIELD) {
            if (mkGetTrimmed(r.s, r.proc->matchKey, a->from.field, value, sizeof value) != 0)
                return AS_MK_GET;
        } else if (a->srcKind == EK_USER_VAR) {
            int vi = findUserVar(&r.s->uv, a->from.userVar);
            // An undefined variable is no error here: value stays empty and the code becomes
            // "0000".
            if (vi >= 0)
                copyText(value, sizeof value, r.s->uv.values[vi]);
        }
        // The reversed text is coded from its last letter, so the same Soundex routine serves both
        // commands.
        if (a->command == AC_RSOUNDEX)
            STR_Rev(value);
        char code[5];
        Soundex(code, value);
        if (MTCH_mkSet(r.s->mk, r.proc->matchKey, a->to.field, code) != 0) {
            char text[64];
            MTCH_mkQueryCodeEnum(MK_BAD_FIELD, text);
            MTCHCB_Printf(r.s->h, "%s\n", text);
            return AS_MK_SET;
        }
        if (r.s->debug && r.s->outFile)
            MTCHCB_Fprintf(r.s->h, r.s->outFile, "%s = %s\n", a->to.field, code);
    }
    return 0;
}

} // namespace qm

extern "C" {

// code needs room for five characters. It starts as "0000", so places that are never filled remain
// zeros and the terminator is already set; a null or blank text keeps that value.
void Soundex(char* code, const char* text) {
    std::strcpy(code, "0000");
    if (!text)
        return;
    while (*text == ' ')
        ++text;
    if (!*text)
        return;
    auto group = [](char c) -> int {
        switch (c) {
        case 'B':
        case 'F':
        case 'P':
        case 'V':
            return 1;
        case 'C':
        case 'G':
        case 'J':
        case 'K':
        case 'Q':
        case 'S':
        case 'X':
        case 'Z':
            return 2;
        case 'D':
        case 'T':
            return 3;
        case 'L':
            return 4;
        case 'M':
        case 'N':
            return 5;
        case 'R':
            return 6;
        case 'A':
        case 'E':
        case 'H':
        case 'I':
        case 'O':
        case 'U':
        case 'W':
        case 'Y':
            // Group 0 gives no digit but separates letters of one group. H and W are in it, so
            // "ASHCRAFT" codes both S and C and gives "A226".
            return 0;
        default:
            // Punctuation and lower-case letters end up here and are ignored.
            return -1;
        }
    };
    code[0] = text[0];
    bool digits = text[0] >= '0' && text[0] <= '9';
    // Remembering the first letter's group keeps a following letter of the same group from being
    // coded: in "PFISTER" the F adds nothing, and the result is "P236".
    int remembered = group(text[0]);
    int pos = 1;
    for (const char* p = text + 1; *p && pos < 4; ++p) {
        char c = *p;
        // From the first digit on, characters are copied as they are, except blanks: "42ND" gives
        // "42ND" and "A12B" gives "A12B".
        if (digits) {
            if (c != ' ')
                code[pos++] = c;
            continue;
        }
        if (c >= '0' && c <= '9') {
            digits = true;
            code[pos++] = c;
            continue;
        }
        int g = group(c);
        // remembered is left alone, so punctuation does not separate equal groups: in "C-K" the K
        // still adds no digit.
        if (g < 0)
            continue;
        if (g == 0) {
            remembered = 0;
            continue;
        }
        if (g != remembered) {
            code[pos++] = static_cast<char>('0' + g);
            remembered = g;
        }
    }
}

// text must hold at least 65 characters, the longest message being 64 long. The return value is 0
// in every case.
int MTCH_asQueryCodeEnum(int code, char* text) {
    if (!text)
        return 0;
    // Entry 4 of the table is null, so code 4 gets the same "undefined" text as a code outside 0
    // to 35.
    const char* t = code >= 0 && code <= 35 ? asCodeTexts[code] : nullptr;
    std::strcpy(text, t ? t : "Return code undefined");
    return 0;
}

} // extern "C"

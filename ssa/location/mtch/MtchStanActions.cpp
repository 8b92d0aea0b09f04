// The actions of matched patterns: copies, joins and conversions into match
// key fields and user variables, RETYPE of tokens, and the CONVERT family.
#include <cstring>

#include "MtchMatchKey.h"
#include "MtchStanRun.h"

namespace {

using namespace qm;

// Carries out the actions of a matched pattern one instruction at a time. runActionCode switches
// on a numeric code: source codes put text into the shared buffer r.work, and target codes then
// move it into a user variable or a match-key field, so a source has to run before its target.
// RETYPE and CONVERT work on the tokens and operand slots themselves, and after changing token
// classes or the number of tokens they call actRecomputeMasks so that later matching sees the new
// state. Zero means go on; a nonzero result is an error code that ends the action.
char* actVar(AsRun& r, const char* name) {
    int i = findUserVar(&r.s->uv, name);
    return i >= 0 ? r.s->uv.values[i] : nullptr;
}

// A name that is not among the user variables is passed over without a message, so callers need no
// check of their own.
void actSetVar(AsRun& r, const char* name, const char* value) {
    char* v = actVar(r, name);
    if (v)
        copyText(v, AS_USER_VALUE, value);
}

const char* actKey(AsRun& r) {
    return r.proc->matchKey;
}

// Writes one field of the current process's match key. A failure prints the library's own text,
// but the caller sees only AS_MK_SET, whatever the cause.
int actStore(AsRun& r, const char* field, const char* value) {
    int rc = MTCH_mkSet(r.s->mk, actKey(r), field, value);
    if (rc != 0) {
        char text[64];
        MTCH_mkQueryCodeEnum(rc, text);
        MTCHCB_Printf(r.s->h, "%s\n", text);
        return AS_MK_SET;
    }
    // Set only after a successful store, so a failed write does not mark the key as filled.
    r.keySet = true;
    if (r.s->debug && r.s->outFile)
        MTCHCB_Fprintf(r.s->h, r.s->outFile, "%s = %s\n", field, value);
    return 0;
}

// Folds whatever error the read gives into AS_MK_GET; callers treat nonzero as the end of the
// action.
int actReadField(AsRun& r, const char* field, char* out, size_t size) {
    return mkGetTrimmed(r.s, actKey(r), field, out, size) == 0 ? 0 : AS_MK_GET;
}

bool actIsDigit(char c) {
    return c >= '0' && c <= '9';
}
bool actIsLetter(char c) {
    // The cast keeps bytes above 127 from reaching the call as negative numbers where char is
    // signed.
    return CHAR_IsCharAlpha(static_cast<unsigned char>(c)) != 0;
}

// Copies the run of digits, or of letters, at the start of the text and stops at the first other
// character. For digits "123 MAIN" gives "123"; for letters "12B" gives an empty text, since the
// run ends before it begins.
void actLeading(const char* text, bool digits, char* out, size_t size) {
    size_t n = 0;
    while (text[n] && (digits ? actIsDigit(text[n]) : actIsLetter(text[n])))
        ++n;
    copyBytes(out, size, text, n);
}

// Counts back from the end, then copies forward so the order is kept. For digits "APT 12" has
// length 6 and n reaches 2, so the copy starts at offset 4 and gives "12".
void actTrailing(const char* text, bool digits, char* out, size_t size) {
    size_t len = std::strlen(text), n = 0;
    while (n < len && (digits ? actIsDigit(text[len - 1 - n]) : actIsLetter(text[len - 1 - n])))
        ++n;
    copyBytes(out, size, text + len - n, n);
}

// Concatenation a + b into out, bounded.
void actJoin(char* out, size_t size, const char* a, const char* b) {
    // The join is built in a buffer of its own because callers pass the same variable as output
    // and as a or b; writing straight to out could overwrite text still to be read.
    char tmp[AS_WORK];
    copyText(tmp, sizeof tmp, a);
    appendText(tmp, sizeof tmp, b);
    copyText(out, size, tmp);
}

// Needed after a change of token classes or of the token count. r.count keeps the true number of
// tokens, while r.n is held to AS_MAX_TOKENS, the size of the arrays indexed by token.
void actRecomputeMasks(AsRun& r) {
    r.n = r.count < static_cast<int>(AS_MAX_TOKENS) ? r.count : static_cast<int>(AS_MAX_TOKENS);
    resetQckCmpFlgs(r);
}

void actSetTokenText(tkToken& t, const char* text) {
    copyText(t.TokenValue, sizeof t.TokenValue, text);
    // Measured on the stored copy, not on the argument, so the length agrees with what the token
    // really holds.
    t.TokenLen = static_cast<int16_t>(std::strlen(t.TokenValue));
}

// Gives tokens a new class and, where the action asks for it, a new text and standard form. A
// literal wins over a variable for both, and the new values are worked out before the first token
// is touched.
int actRetype(AsRun& r, int16_t code, const AsAction* a) {
    const AsPattern* pat = r.pat;
    char cls = a->to.cls[0];
    char text[AS_TEXT_MAX + 1] = {0}, abbrev[AS_TEXT_MAX + 1] = {0};
    bool hasText = false, hasAbbrev = false;
    if (a->value) {
        copyText(text, sizeof text, a->value);
        hasText = true;
    } else if (a->hasValueVar) {
        // An unknown variable leaves text empty, yet hasText is still set below, so the retyped
        // token loses its text instead of keeping the old one.
        const char* v = actVar(r, a->from.userVar);
        if (v) {
            if (a->srcRange[0])
                getUsrVarStringInRange(r.s, a->srcRange[0], a->srcRange[1], v, text, sizeof text);
            else
                copyText(text, sizeof text, v);
        }
        hasText = true;
    }
    if (a->abbrevValue) {
        copyText(abbrev, sizeof abbrev, a->abbrevValue);
        hasAbbrev = true;
    } else if (a->hasAbbrevVar) {
        const char* v = actVar(r, a->from.userVar2);
        if (v) {
            if (a->abbrevRange[0])
                getUsrVarStringInRange(r.s, a->abbrevRange[0], a->abbrevRange[1], v, abbrev,
                                       sizeof abbrev);
            else
                copyText(abbrev, sizeof abbrev, v);
        }
        // A variable's text that is too long keeps its end, not its start. With n three above
        // AS_ABBREV_MAX, the first three characters drop out; the extra byte moved is the
        // terminator.
        size_t n = std::strlen(abbrev);
        if (n > AS_ABBREV_MAX)
            std::memmove(abbrev, abbrev + n - AS_ABBREV_MAX, AS_ABBREV_MAX + 1);
        hasAbbrev = true;
    }
    (void)code;
    int tokens[AS_MAX_TOKENS];
    int nt = 0;
    // Two ways to choose tokens: a multiple retype scans the line for tokens of the pattern's
    // first class, up to multiRetype of them, while a plain one takes the tokens its operand
    // selected.
    bool multi = pat->multiRetype != 0;
    if (multi) {
        char y = pat->cls[0];
        for (int i = 0; i < r.n && nt < pat->multiRetype; ++i)
            if (r.tok[i].TokenClass == y)
                tokens[nt++] = i;
    } else {
        // Slots hold token numbers counted from 1, hence the minus one to reach an index into
        // r.tok.
        int o = a->from.operand;
        if (o >= 0 && o < AS_MAX_OPERANDS)
            for (int k = 0; k < r.slots[o].nselected && nt < AS_MAX_TOKENS; ++k)
                tokens[nt++] = r.slots[o].selected[k] - 1;
    }
    for (int k = 0; k < nt; ++k) {
        tkToken& t = r.tok[tokens[k]];
        t.TokenClass = cls;
        // In a plain retype of tokens 3, 4 and 5, the three get the new class but only token 3
        // gets the new text and standard form. In a multiple retype each chosen token gets them.
        if (k == 0 || multi) {
            if (hasText)
                actSetTokenText(t, text);
            if (hasAbbrev)
                copyText(t.TokenAbbrev, sizeof t.TokenAbbrev, abbrev);
        }
    }
    actRecomputeMasks(r);
    return 0;
}

// The selected tokens of an operand, joined without separators.
void actJoined(AsRun& r, int o, char* out, size_t size) {
    // Cleared before the range check, so an operand out of range yields an empty text and
    // appendText has a terminated string to extend.
    out[0] = 0;
    if (o < 0 || o >= AS_MAX_OPERANDS)
        return;
    const AsSlot& s = r.slots[o];
    for (int k = 0; k < s.nselected; ++k)
        appendText(out, size, r.tok[s.selected[k] - 1].TokenValue);
}

// Replaces a field, a variable or an operand, either by what a conversion table holds for it or by
// a literal. A missing variable, an operand out of range or a value the table lacks is no error:
// the source stays as it is and 0 comes back.
int actConvert(AsRun& r, AsAction* a) {
    char value[AS_WORK], repl[AS_WORK];
    bool found = false;
    int rc;
    if (a->dstKind == EK_TABLE) {
        switch (a->srcKind) {
        case EK_KEY_FIELD:
            if (actReadField(r, a->from.field, value, sizeof value))
                return AS_MK_GET;
            if ((rc = compareConvertFileValue(r.s, a, value, &found, repl, sizeof repl)))
                return rc;
            return found ? actStore(r, a->from.field, repl) : 0;
        case EK_USER_VAR: {
            char* v = actVar(r, a->from.userVar);
            if (!v)
                return 0;
            if ((rc = compareConvertFileValue(r.s, a, v, &found, repl, sizeof repl)))
                return rc;
            if (found)
                copyText(v, AS_USER_VALUE, repl);
            return 0;
        }
        case EK_OPERAND: {
            int o = a->from.operand;
            if (o < 0 || o >= AS_MAX_OPERANDS)
                return 0;
            AsSlot& s = r.slots[o];
            // Mode 0 looks up each selected token by itself and rewrites the token. Otherwise the
            // tokens are joined, looked up as one value, and only the slot's texts change, so the
            // tokens keep their words and classes.
            if (a->convMode == 0) {
                bool classChanged = false;
                for (int k = 0; k < s.nselected; ++k) {
                    tkToken& t = r.tok[s.selected[k] - 1];
                    if ((rc = compareConvertFileValue(r.s, a, t.TokenValue, &found, repl,
                                                      sizeof repl)))
                        return rc;
                    if (!found)
                        continue;
                    actSetTokenText(t, repl);
                    // A zero class in the action means keep the token's class; the masks are then
                    // still right and need no rebuilding.
                    if (a->to.cls[0]) {
                        t.TokenClass = a->to.cls[0];
                        classChanged = true;
                    }
                }
                if (classChanged)
                    actRecomputeMasks(r);
                return 0;
            }
            actJoined(r, o, value, sizeof value);
            if ((rc = compareConvertFileValue(r.s, a, value, &found, repl, sizeof repl)))
                return rc;
            if (found) {
                // Both forms of the operand are replaced, so later sources read the converted
                // value from either one.
                copyText(s.text, sizeof s.text, repl);
                copyText(s.spaced, sizeof s.spaced, repl);
            }
            return 0;
        }
        default:
            return 0;
        }
    }
    // A literal target.
    const char* lit = a->to.userCharValue ? a->to.userCharValue : "";
    switch (a->srcKind) {
    case EK_KEY_FIELD:
        return actStore(r, a->from.field, lit);
    case EK_USER_VAR:
        actSetVar(r, a->from.userVar, lit);
        return 0;
    case EK_OPERAND: {
        int o = a->from.operand;
        if (o < 0 || o >= AS_MAX_OPERANDS)
            return 0;
        AsSlot& s = r.slots[o];
        if (a->convMode == 1) {
            copyText(s.text, sizeof s.text, lit);
            return 0;
        }
        // A literal stands for the whole operand, so the first token takes it and the others are
        // emptied and given class '0'. "NEW" and "YORK" converted to "NY" become "NY" and an empty
        // token of class '0'; the list keeps its length and the token numbers stay valid.
        for (int k = 0; k < s.nselected; ++k) {
            tkToken& t = r.tok[s.selected[k] - 1];
            if (k == 0) {
                actSetTokenText(t, lit);
                if (a->to.cls[0])
                    t.TokenClass = a->to.cls[0];
            } else {
                actSetTokenText(t, "");
                t.TokenClass = '0';
            }
        }
        if (a->to.cls[0] || s.nselected > 1)
            actRecomputeMasks(r);
        return 0;
    }
    default:
        return 0;
    }
}

// Splits token index t: the new token follows it.
int actSplit(AsRun& r, AsAction* a, int o, int t, const char* repl, const char* rem, int mode) {
    _asStanHandle* s = r.s;
    tkToken split = r.tok[t];
    tkToken added = split;
    // Mode 1 took the match from the front, so the replacement comes first; mode 2 took it from
    // the end, so the remainder does. With replacement "ST" and remainder "MAIN", mode 2 gives
    // "MAIN" then "ST".
    const char* splitText = mode == 1 ? repl : rem;
    const char* addedText = mode == 1 ? rem : repl;
    char replClass = a->to.cls[0], remClass = a->to.cls[1];
    actSetTokenText(split, splitText);
    actSetTokenText(added, addedText);
    // These names point at split or added according to mode, so the lines below can set class and
    // standard form by role without testing the mode again.
    tkToken& withRepl = mode == 1 ? split : added;
    tkToken& withRem = mode == 1 ? added : split;
    // Without a class in the action both parts inherit the class of the original. r.tok[t] still
    // holds that original, because split is written back only further down.
    withRepl.TokenClass = replClass ? replClass : r.tok[t].TokenClass;
    withRem.TokenClass = remClass ? remClass : r.tok[t].TokenClass;
    // The standard form of the replacement, as its classification gives.
    tkToken* first = nullptr;
    int rc = tkTokenize(s->tk, asTables(s), 3, repl, r.proc->clsTable, "UNAMS", r.proc->sepList,
                        r.proc->stripList, 1, &first);
    if (rc != 0) {
        char text[64];
        tkQueryCodeEnum(rc, text);
        MTCHCB_Printf(s->h, "%s\n", text);
        return AS_TOKENIZE;
    }
    copyText(withRepl.TokenAbbrev, sizeof withRepl.TokenAbbrev, first ? first->TokenAbbrev : "");
    // The remainder is no longer the word that was classified, so the standard form copied from
    // the whole token must not stay with it.
    withRem.TokenAbbrev[0] = 0;
    r.tok[t] = split;
    int number = t + 1;
    // The new token's number is one after the split one; 0 is passed when that lies past the end.
    // With t = 4 and five tokens, 6 exceeds 5, so 0 is used.
    rc = tkInsertToken(s->tk, r.fieldNo, number + 1 > r.count ? 0 : number + 1, &added);
    if (rc != 0)
        return 0; // the list is full: the token stays whole but holds the first part
    // The list pointer and the count are fetched again, so that r describes the list as it stands
    // after the insertion.
    r.tok = tkList(s->tk, r.fieldNo);
    short count;
    tkGetN(s->tk, r.fieldNo, &count);
    r.count = count;
    // Token numbers after the split one move up by one.
    for (AsSlot& sl : r.slots) {
        // The slots of all operands hold numbers into the same list, so each must move. After a
        // split of token 2, numbers 3 and 4 become 4 and 5 while 2 stays.
        for (int k = 0; k < sl.len; ++k)
            if (sl.tokens[k] > number)
                sl.tokens[k]++;
        for (int k = 0; k < sl.nselected; ++k)
            if (sl.selected[k] > number)
                sl.selected[k]++;
    }
    AsSlot& sl = r.slots[o];
    // Puts the new token into the operand's own selection, right behind the one it came from. A
    // selection of 2 and 3 has become 2 and 4 above, and now turns into 2, 3 and 4. When the
    // selection is full it is left alone. The break is needed because nselected has just grown.
    for (int k = 0; k < sl.nselected; ++k)
        if (sl.selected[k] == number && sl.nselected < AS_MAX_SUB_FIELDS) {
            std::memmove(sl.selected + k + 2, sl.selected + k + 1,
                         sizeof(int16_t) * static_cast<size_t>(sl.nselected - k - 1));
            sl.selected[k + 1] = static_cast<int16_t>(number + 1);
            sl.nselected++;
            break;
        }
    actRecomputeMasks(r);
    return 0;
}

// Conversion of a prefix (mode 1) or a suffix (mode 2) found in a table. Fields, variables and
// joined operands get the replacement and the remainder put together again; with separate tokens,
// actSplit turns one token into two.
int actConvertPS(AsRun& r, AsAction* a, int mode) {
    if (a->dstKind != EK_TABLE)
        return 0;
    char value[AS_WORK], repl[AS_WORK], rem[AS_WORK];
    bool found = false;
    int rc;
    // Puts the replacement back on the side the match came from. With blank set, replacement "N"
    // and remainder "MAIN" give "N MAIN" in mode 1 and "MAIN N" in mode 2.
    auto compose = [&](char* out, size_t size, bool blank) {
        char tmp[AS_WORK];
        copyText(tmp, sizeof tmp, mode == 1 ? repl : rem);
        if (blank)
            appendText(tmp, sizeof tmp, " ");
        appendText(tmp, sizeof tmp, mode == 1 ? rem : repl);
        copyText(out, size, tmp);
    };
    switch (a->srcKind) {
    case EK_KEY_FIELD:
        if (actReadField(r, a->from.field, value, sizeof value))
            return AS_MK_GET;
        if ((rc = compareConvertFilePrefSufValue(r.s, a, value, &found, repl, sizeof repl, rem,
                                                 sizeof rem, mode)))
            return rc;
        if (!found)
            return 0;
        compose(value, sizeof value, true);
        return actStore(r, a->from.field, value);
    case EK_USER_VAR: {
        char* v = actVar(r, a->from.userVar);
        if (!v)
            return 0;
        if ((rc = compareConvertFilePrefSufValue(r.s, a, v, &found, repl, sizeof repl, rem,
                                                 sizeof rem, mode)))
            return rc;
        if (found)
            compose(v, AS_USER_VALUE, true);
        return 0;
    }
    case EK_OPERAND: {
        int o = a->from.operand;
        if (o < 0 || o >= AS_MAX_OPERANDS)
            return 0;
        AsSlot& s = r.slots[o];
        if (a->convMode == 1) {
            actJoined(r, o, value, sizeof value);
            if ((rc = compareConvertFilePrefSufValue(r.s, a, value, &found, repl, sizeof repl, rem,
                                                     sizeof rem, mode)))
                return rc;
            if (found) {
                compose(s.text, sizeof s.text, false);
                compose(s.spaced, sizeof s.spaced, true);
            }
            return 0;
        }
        // Works from a copy, because actSplit inserts into s.selected during the loop; walking the
        // live selection would run the newly made tokens through the table as well.
        int16_t original[AS_MAX_SUB_FIELDS];
        int n = s.nselected;
        std::memcpy(original, s.selected, sizeof(int16_t) * static_cast<size_t>(n));
        // Counts the tokens added so far, to correct the numbers in the copy. For tokens 2 and 3,
        // splitting 2 raises shift to 1, and old token 3 is then found at index 3 - 1 + 1 = 3.
        int shift = 0;
        for (int k = 0; k < n; ++k) {
            int t = original[k] - 1 + shift;
            if (t < 0 || t >= r.count)
                continue;
            if ((rc = compareConvertFilePrefSufValue(r.s, a, r.tok[t].TokenValue, &found, repl,
                                                     sizeof repl, rem, sizeof rem, mode)))
                return rc;
            if (!found)
                continue;
            // actSplit also returns 0 when the list is full and nothing was inserted, so only a
            // grown count may raise the shift.
            int before = r.count;
            if ((rc = actSplit(r, a, o, t, repl, rem, mode)))
                return rc;
            if (r.count > before)
                ++shift;
        }
        return 0;
    }
    default:
        return 0;
    }
}

} // namespace

namespace qm {

// Executes one instruction. To move an operand into a field, for instance, code 239 loads the
// slot's text into r.work and code 220 stores it. A code that is not handled here does nothing and
// gives 0.
int runActionCode(AsRun& r, int16_t code, AsAction* a, int* pc) {
    (void)pc;
    const int o = a->from.operand;
    // Null for an operand out of range; the source codes then yield an empty text.
    AsSlot* slot = o >= 0 && o < AS_MAX_OPERANDS ? &r.slots[o] : nullptr;
    char* w = r.work;
    const char* lit = a->from.userCharValue ? a->from.userCharValue : "";
    const char* toLit = a->to.userCharValue ? a->to.userCharValue : "";
    switch (code) {
    // Sources.
    case 239:
        copyText(w, AS_WORK, slot ? slot->text : "");
        return 0;
    case 240:
        copyText(w, AS_WORK, slot ? slot->spaced : "");
        return 0;
    case 238:
        // Emptied first, so that without a slot the target does not receive the text left by an
        // earlier instruction.
        w[0] = 0;
        if (slot)
            getStringInRange(r, a->srcRange[0], a->srcRange[1], *slot,
                             a->command == AC_COPY_S ? 1 : 0, w, AS_WORK);
        return 0;
    case 230:
        // Uses the spaced form, where a blank ends the run: "12 34" gives "12", while the unspaced
        // "1234" would give all four digits.
        actLeading(slot ? slot->spaced : "", true, w, AS_WORK);
        return 0;
    case 232:
    case 233:
        // Here the code picks the form. For tokens "12" and "34", code 233 reads "12 34" and gives
        // "34"; code 232 reads "1234" and gives "1234".
        actTrailing(slot ? (code == 233 ? slot->spaced : slot->text) : "", true, w, AS_WORK);
        return 0;
    case 234:
        actLeading(slot ? slot->spaced : "", false, w, AS_WORK);
        return 0;
    case 236:
    case 237:
        actTrailing(slot ? (code == 237 ? slot->spaced : slot->text) : "", false, w, AS_WORK);
        return 0;
    case 214:
        copyText(w, AS_WORK, slot ? slot->abbrev : "");
        return 0;
    case 213:
        w[0] = 0;
        if (slot)
            getStringInRange(r, a->srcRange[0], a->srcRange[1], *slot, 2, w, AS_WORK);
        return 0;
    case 210:
        copyText(w, AS_WORK,
                 slot && slot->nselected ? r.tok[slot->selected[0] - 1].TokenClose : "");
        return 0;
    case 247:
    case 252: {
        const char* v = actVar(r, a->from.userVar);
        copyText(w, AS_WORK, v ? v : "");
        return 0;
    }
    case 246:
    case 251: {
        const char* v = actVar(r, a->from.userVar);
        w[0] = 0;
        if (v)
            getUsrVarStringInRange(r.s, a->srcRange[0], a->srcRange[1], v, w, AS_WORK);
        return 0;
    }
    case 264:
        copyText(w, AS_WORK, lit);
        return 0;
    // Into user variables.
    case 243:
    case 217:
    case 250:
    case 211:
        actSetVar(r, a->to.userVar, w);
        return 0;
    case 241:
    case 215:
    case 248: {
        // Appends the work text to the variable. Source and target are the same buffer, which
        // works only because actJoin builds its result aside.
        char* v = actVar(r, a->to.userVar);
        if (v)
            actJoin(v, AS_USER_VALUE, v, w);
        return 0;
    }
    case 242:
    case 216:
    case 249: {
        char* v = actVar(r, a->to.userVar);
        if (v)
            actJoin(v, AS_USER_VALUE, w, v);
        return 0;
    }
    case 259: {
        char* v = actVar(r, a->to.userVar);
        if (v)
            actJoin(v, AS_USER_VALUE, v, lit);
        return 0;
    }
    case 260: {
        char* v = actVar(r, a->to.userVar);
        if (v)
            actJoin(v, AS_USER_VALUE, lit, v);
        return 0;
    }
    case 261:
        actSetVar(r, a->to.userVar, lit);
        return 0;
    // Into match-key fields.
    case 220:
        return actStore(r, a->to.field, w);
    case 244:
    case 221:
    case 253:
        // Appending to a field only prepares the result in r.work: with "MAIN" in the field and
        // "ST" in work, work becomes "MAINST". The field itself changes when a storing code such
        // as 220 follows.
        if (actReadField(r, a->to.field, r.old, sizeof r.old))
            return AS_MK_GET;
        actJoin(w, AS_WORK, r.old, w);
        return 0;
    case 245:
    case 222:
    case 254:
        if (actReadField(r, a->to.field, r.old, sizeof r.old))
            return AS_MK_GET;
        actJoin(w, AS_WORK, w, r.old);
        return 0;
    case 262:
        // The literal forms do not use what was in r.work; they replace it with the old field
        // value and the literal, again to be stored by a later instruction.
        if (actReadField(r, a->to.field, r.old, sizeof r.old))
            return AS_MK_GET;
        actJoin(w, AS_WORK, r.old, lit);
        return 0;
    case 263:
        if (actReadField(r, a->to.field, r.old, sizeof r.old))
            return AS_MK_GET;
        actJoin(w, AS_WORK, lit, r.old);
        return 0;
    case 255:
        actSetVar(r, a->from.userVar, "");
        return 0;
    case 266:
    case 267: {
        char value[MK_FIELD_MAX + 1];
        int rc = MTCH_mkGet(r.s->mk, actKey(r), a->from.field, value);
        if (rc != 0)
            return AS_MK_GET;
        // Trailing blanks are cut before the value is stored in the other field; a value of
        // nothing but blanks becomes empty.
        size_t n = std::strlen(value);
        while (n > 0 && value[n - 1] == ' ')
            value[--n] = 0;
        rc = actStore(r, a->to.field, value);
        // Code 266 copies and 267 moves. The source is cleared only once the store has succeeded,
        // so a failed move does not lose the value.
        if (rc == 0 && code == 267)
            rc = actStore(r, a->from.field, "");
        return rc;
    }
    case 265: {
        w[0] = 0;
        int pi = a->from.process;
        // Formats are numbered from 1, so a first format of 0 or -1 means the process has none;
        // the field is then stored empty.
        if (pi >= 0 && pi < r.s->nproc && r.s->proc[pi].firstFormat > 0) {
            // Takes the tokens that start within the current length of the process's first format,
            // leaving out those of class '0', and joins them without blanks.
            int limit = r.s->formats[r.s->proc[pi].firstFormat].curLen;
            for (int i = 0; i < r.count; ++i)
                if (r.tok[i].TokenClass != '0' && r.tok[i].TokenCol <= limit)
                    appendText(w, AS_WORK, r.tok[i].TokenValue);
        }
        return actStore(r, a->to.field, w);
    }
    case IC_CONVERT:
        return actConvert(r, a);
    case IC_CONVERT_P:
        return actConvertPS(r, a, 1);
    case IC_CONVERT_S:
        return actConvertPS(r, a, 2);
    default:
        // The codes from 270 to 284 are all forms of RETYPE; what differs between them is read
        // from the action and the pattern, not from the code.
        if (code >= 270 && code <= 284)
            return actRetype(r, code, a);
        (void)toLit;
        return 0;
    }
}

} // namespace qm

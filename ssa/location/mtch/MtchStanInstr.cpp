// The instruction program of a process, built from its patterns and
// actions; the output-key description; the unscrambling of lines.
#include <cstring>

#include "MtchMatchKey.h"
#include "MtchStanInternal.h"

struct asOutField {
    char name[3];
    char type[3];
    int16_t offset;
    int16_t length;
    asOutField* next;
};

struct asOutKey {
    char* name;
    asOutField* fields;
    asOutKey* next;
};

namespace {

using namespace qm;

struct Emitter {
    AsProcess& p;
    bool build;
    int32_t pc = 0;
    void emit(int16_t code, int32_t operand = 0) {
        if (build && pc < p.ninstr) {
            p.instr[pc] = code;
            p.fail[pc] = operand;
        }
        ++pc;
    }
    void replace(int32_t from, int32_t to, int32_t marker, int32_t value) {
        if (!build)
            return;
        for (int32_t i = from; i < to && i < p.ninstr; ++i)
            if (p.fail[i] == marker && p.instr[i] != IC_ACTIONS && p.instr[i] < 200)
                p.fail[i] = value;
    }
};

bool isLastOfSub(const AsProcess& p, int u, int* sub) {
    for (int k = 1; k < p.nsubs; ++k)
        if (p.subs[k].name && p.subs[k].last == u) {
            *sub = k;
            return true;
        }
    return false;
}

int firstOfSub(const AsProcess& p, int u) {
    for (int k = 1; k < p.nsubs; ++k)
        if (p.subs[k].name && p.subs[k].first == u)
            return k;
    return -1;
}

int actionCodes(const AsAction* a, const AsPattern* pat, int16_t* out) {
    int n = 0;
    uint16_t cmd = a->command;
    uint32_t sk = a->srcKind, dk = a->dstKind;
    bool toVar = dk == EK_USER_VAR, toField = dk == EK_KEY_FIELD;
    switch (cmd) {
    case AC_EXIT:
        out[n++] = IC_EXIT;
        return n;
    case AC_CONVERT:
        out[n++] = IC_CONVERT;
        return n;
    case AC_CONVERT_P:
        out[n++] = IC_CONVERT_P;
        return n;
    case AC_CONVERT_S:
        out[n++] = IC_CONVERT_S;
        return n;
    case AC_RETURN:
        out[n++] = IC_RETURN;
        return n;
    case AC_CALL:
        out[n++] = IC_CALL;
        return n;
    case AC_COPY_A:
    case AC_CONCAT_A:
    case AC_PREFIX_A:
        out[n++] = a->srcRange[0] ? 213 : 214;
        if (toVar)
            out[n++] = cmd == AC_COPY_A ? 217 : (cmd == AC_CONCAT_A ? 215 : 216);
        else {
            if (cmd == AC_CONCAT_A)
                out[n++] = 221;
            else if (cmd == AC_PREFIX_A)
                out[n++] = 222;
            out[n++] = 220;
        }
        return n;
    case AC_COPY_C:
        out[n++] = 210;
        out[n++] = toVar ? 211 : 220;
        return n;
    case AC_RETYPE: {
        bool multi = pat->multiRetype != 0;
        bool litText = a->value != nullptr, varText = a->hasValueVar;
        bool litStd = a->abbrevValue != nullptr, varStd = a->hasAbbrevVar;
        int16_t code;
        if (!litText && !varText)
            code = multi ? 280 : 270;
        else if (varText)
            code = multi ? (varStd ? 279 : (litStd ? 278 : 277))
                         : (varStd ? 276 : (litStd ? 275 : 274));
        else if (multi)
            code = varStd ? (a->abbrevRange[0] ? 284 : 283) : (litStd ? 282 : 281);
        else
            code = varStd ? 273 : (litStd ? 272 : 271);
        out[n++] = code;
        return n;
    }
    default:
        break;
    }
    // MOVE, COPY, COPY_S, CONCAT and PREFIX.
    bool concat = cmd == AC_CONCAT, prefix = cmd == AC_PREFIX, spaced = cmd == AC_COPY_S;
    if (sk == EK_OPERAND) {
        int32_t lo = a->srcRange[0];
        if (lo == AS_RANGE_N)
            out[n++] = 230;
        else if (lo == -AS_RANGE_N)
            out[n++] = spaced ? 233 : 232;
        else if (lo == AS_RANGE_C)
            out[n++] = 234;
        else if (lo == -AS_RANGE_C)
            out[n++] = spaced ? 237 : 236;
        else if (lo == 0)
            out[n++] = spaced ? 240 : 239;
        else
            out[n++] = 238;
        if (toVar) {
            out[n++] = concat ? 241 : (prefix ? 242 : 243);
        } else {
            if (concat)
                out[n++] = 244;
            else if (prefix)
                out[n++] = 245;
            out[n++] = 220;
        }
    } else if (sk == EK_USER_VAR && toVar) {
        out[n++] = a->srcRange[0] ? 246 : 247;
        out[n++] = concat ? 248 : (prefix ? 249 : 250);
    } else if (sk == EK_USER_VAR && toField) {
        out[n++] = a->srcRange[0] ? 251 : 252;
        if (concat)
            out[n++] = 253;
        else if (prefix)
            out[n++] = 254;
        out[n++] = 220;
        if (cmd == AC_MOVE)
            out[n++] = 255;
    } else if (sk == EK_LITERAL && toVar) {
        out[n++] = concat ? 259 : (prefix ? 260 : 261);
    } else if (sk == EK_LITERAL && toField) {
        out[n++] = concat ? 262 : (prefix ? 263 : 264);
        out[n++] = 220;
    } else if (sk == EK_PROCESS_INPUT) {
        out[n++] = 265;
    } else if (sk == EK_KEY_FIELD && toField) {
        out[n++] = cmd == AC_COPY ? 266 : 267;
    }
    return n;
}

int32_t walk(_asStanHandle* s, AsProcess& p, bool build) {
    (void)s;
    Emitter em{p, build};
    int32_t prevStart = 0;
    int lastMain = p.nsubs > 0 ? p.subs[0].last : p.patternCount - 1;
    for (int u = 0; u < p.patternCount; ++u) {
        const AsPattern* pat = p.patterns[u];
        int sub;
        int32_t F = u == lastMain ? AS_END_OF_MAIN
                                  : (isLastOfSub(p, u, &sub) ? AS_RETURN : AS_NEXT_PATTERN);
        int32_t start = em.pc;
        if (u == 0) {
            em.emit(IC_START_FIRST, F);
        } else {
            em.replace(prevStart, em.pc, AS_NEXT_PATTERN, em.pc);
            int sk = firstOfSub(p, u);
            if (sk > 0 && build)
                p.subs[sk].start = em.pc;
            em.emit(IC_START, F);
        }
        prevStart = start;
        // Positioning.
        int32_t R = -1;
        if (pat->floatFlag[0]) {
            em.emit(IC_FLOAT_FIRST, F);
            R = em.pc;
            em.emit(IC_RETRY_FLOAT, F);
        } else if (pat->eolArg) {
            em.emit(pat->eolArg > 0 ? IC_EOL_GT0 : IC_EOL_LT0, F);
            if (pat->fixedArg)
                em.emit(pat->fixedArg > 0 ? IC_FIXED_GT0 : IC_FIXED_LT0, F);
        } else if (pat->fixedArg) {
            em.emit(pat->fixedArg > 0 ? IC_FIXED_GT0 : IC_FIXED_LT0, F);
        } else if (pat->floatRight) {
            em.emit(IC_FLOAT_RIGHT, F);
            R = em.pc;
            em.emit(IC_RETRY_RIGHT, F);
        } else {
            em.emit(pat->multiRetype ? IC_ACTIONS : IC_ANCHOR);
        }
        int32_t T = R >= 0 ? R : F;
        // Operands.
        int k = 0;
        while (k < AS_MAX_OPERANDS && (pat->cls[k] || pat->condOnly[k] || pat->field[k][0] ||
                                       (k == 0 && (pat->fixedArg || pat->eolArg))))
            ++k;
        int lastClassed = -1;
        for (int l = 0; l < AS_MAX_OPERANDS; ++l)
            if (pat->cls[l])
                lastClassed = l;
        int32_t prevS = -1;
        for (int l = 0; l < k; ++l) {
            char cls = pat->cls[l];
            bool prevUniv = l > 0 && pat->cls[l - 1] == '*';
            bool isEol = cls == 'n', isEof = cls == '$';
            bool noTok = pat->noToken[l] != 0;
            bool univ = cls == '*';
            bool lastEol = isEol && l == lastClassed;
            if (!(prevUniv && !isEol && !noTok))
                em.emit(IC_NEXT_OPERAND);
            int32_t S = -1;
            int16_t lastCode = 0;
            bool wrote190 = false;
            if (!cls || (isEol && l == 0)) {
                if (pat->condOnly[l]) {
                    em.emit(IC_STANDALONE, F);
                    lastCode = IC_STANDALONE;
                } else if (pat->field[l][0]) {
                    em.emit(IC_KEY_FIELD, F);
                    lastCode = IC_KEY_FIELD;
                }
            } else if (univ) {
                if (l != lastClassed) {
                    em.emit(IC_PENDING);
                    bool laterClassed = false;
                    for (int m = l + 1; m < AS_MAX_OPERANDS; ++m)
                        if (pat->cls[m] && pat->cls[m] != 'n' && pat->cls[m] != '$' &&
                            pat->cls[m] != '*')
                            laterClassed = true;
                    bool nextEol = l + 1 < AS_MAX_OPERANDS && pat->cls[l + 1] == 'n';
                    S = em.pc;
                    em.emit(IC_ADVANCE, laterClassed ? F : (nextEol ? em.pc + 1 : AS_ACTIONS));
                    em.emit(nextEol ? IC_UNIVERSAL_EOL : IC_UNIVERSAL, F);
                } else {
                    S = em.pc;
                    em.emit(IC_ADVANCE, em.pc + 1);
                    em.emit(IC_UNIVERSAL_LAST);
                    wrote190 = true;
                }
            } else if (pat->negation[l] && !pat->floatFlag[l]) {
                if (!prevUniv) {
                    S = em.pc;
                    em.emit(IC_ADVANCE, F);
                }
                em.emit(IC_NOT_CLASS, T);
            } else if (pat->floatFlag[l]) {
                if (l == 0 || (!prevUniv && pat->cls[l - 1] != 'n')) {
                    S = em.pc;
                    em.emit(IC_ADVANCE, (isEof || lastEol) ? em.pc + 2 : F);
                }
                int16_t code = pat->negation[l]                  ? IC_FLOAT_NOT_CLASS
                               : (cls == '?' && !pat->single[l]) ? IC_FLOAT_UNKNOWN
                                                                 : IC_FLOAT_CLASS;
                em.emit(code, F);
            } else {
                bool write170 = l == 0 || (!prevUniv && (pat->cls[l - 1] != 'n' || l == 1 ||
                                                         (l >= 2 && pat->cls[l - 2] == '*')));
                if (write170) {
                    S = em.pc;
                    int32_t op = l == 0               ? F
                                 : (isEof || lastEol) ? em.pc + 2
                                 : pat->floatRight    ? R
                                                      : F;
                    em.emit(IC_ADVANCE, op);
                }
                if (cls == '?' && !pat->single[l])
                    em.emit(IC_UNKNOWN, T);
                else if (cls == 1)
                    em.emit(IC_ANY);
                else if (isEof)
                    em.emit(IC_END_OF_FIELD, T);
                else if (isEol) {
                    if (!(l == 0 && (pat->floatRight || pat->eolArg)))
                        em.emit(IC_END_OF_LINE, T);
                } else
                    em.emit(IC_CLASS, T);
            }
            // Where refinement tests go on failure.
            auto target = [&](bool rangeTest, int32_t bound) -> int32_t {
                if (wrote190)
                    return pat->floatRight ? R : F;
                if (prevUniv && (!rangeTest || (bound == 0 && cls)))
                    return prevS;
                if (pat->floatFlag[l] && S >= 0)
                    return S;
                if (pat->floatFlag[0] || pat->floatRight)
                    return R;
                return F;
            };
            bool univShort = univ && l != lastClassed;
            int16_t L = pat->subStart[l], H = pat->subEnd[l];
            int16_t Lp = l > 0 ? pat->subStart[l - 1] : 0, Hp = l > 0 ? pat->subEnd[l - 1] : 0;
            if ((L > 0 && !univShort) || (L == 0 && l > 0 && Lp > 0 && cls && prevUniv))
                em.emit(IC_SUB_START_GT0, target(true, L));
            if ((L < 0 && !univShort) || (L == 0 && l > 0 && Lp < 0 && cls && prevUniv))
                em.emit(IC_SUB_START_LT0, target(true, L));
            if ((H > 0 && !univShort) || (H == 0 && l > 0 && Hp > 0 && cls && prevUniv))
                em.emit(IC_SUB_END_GT0, target(true, H));
            if ((H < 0 && !univShort) || (H == 0 && l > 0 && Hp < 0 && cls && prevUniv))
                em.emit(IC_SUB_END_LT0, target(true, H));
            if (pat->value[l] && lastCode != IC_KEY_FIELD)
                em.emit(IC_VALUES, target(false, 0));
            if (pat->condition[l] && !pat->condOnly[l])
                em.emit(IC_CONDITION, target(false, 0));
            prevS = S >= 0 ? S : prevS;
        }
        // Actions.
        int32_t act = em.pc;
        em.emit(IC_ACTIONS);
        em.replace(start, em.pc, AS_ACTIONS, act);
        if (build) {
            for (int32_t i = start; i < em.pc; ++i)
                if (p.fail[i] == AS_ACTIONS && p.instr[i] == IC_ADVANCE)
                    p.fail[i] = act;
        }
        int ordinal = 0;
        for (const AsAction* a = p.actions[u]; a && a->next; a = a->next) {
            ++ordinal;
            int16_t codes[8];
            int n = actionCodes(a, pat, codes);
            for (int c = 0; c < n; ++c) {
                if (codes[c] == IC_CALL && build) {
                    for (int ci = 0; ci < p.ncalls; ++ci)
                        if (p.calls[ci].caller == u && p.calls[ci].jumpFromPC == 0) {
                            p.calls[ci].jumpFromPC = em.pc;
                            break;
                        }
                }
                em.emit(codes[c], ordinal);
            }
        }
        // End.
        if (u == lastMain) {
            int32_t end = em.pc;
            em.emit(IC_END);
            if (build)
                for (int32_t i = start; i < end; ++i)
                    if (p.fail[i] == AS_END_OF_MAIN && p.instr[i] < 200)
                        p.fail[i] = end;
        }
        if (isLastOfSub(p, u, &sub)) {
            int32_t ret = em.pc;
            em.emit(IC_RETURN);
            if (build)
                for (int32_t i = start; i < ret; ++i)
                    if (p.fail[i] == AS_RETURN && p.instr[i] < 200)
                        p.fail[i] = ret;
        }
    }
    if (build) {
        for (int ci = 0; ci < p.ncalls; ++ci) {
            AsCall& call = p.calls[ci];
            for (int k = 1; k < p.nsubs; ++k)
                if (p.subs[k].name && !std::strcmp(p.subs[k].name, call.name)) {
                    call.target = p.subs[k].start;
                    call.firstPattern = p.subs[k].first;
                }
        }
    }
    return em.pc;
}

// The scrambling constants: the order of the five columns, the shift of
// mode 2 and the key cycle of mode 3.
const int encOrder[5] = {3, 0, 4, 2, 1};
const unsigned char encShift = 0x11;
const unsigned char encKey[16] = {0x05, 0x1b, 0x0c, 0x13, 0x02, 0x17, 0x09, 0x1e,
                                  0x0f, 0x04, 0x16, 0x0b, 0x1a, 0x07, 0x12, 0x0d};

unsigned char encAmount(int mode, int position) {
    return mode == 3 ? encKey[position % 16] : encShift;
}

} // namespace

namespace qm {

int32_t CountInstructions(_asStanHandle* s, AsProcess& p) {
    return walk(s, p, false) + 100;
}

void BuildInstructions(_asStanHandle* s, AsProcess& p) {
    walk(s, p, true);
}

} // namespace qm

extern "C" {

void encdec(_mtchHandle* lib, int mode, char* line, int length) {
    if (!line)
        return;
    char work[1024];
    if (mode == 1) {
        int n = static_cast<int>(std::strlen(line));
        copyText(work, sizeof work, n > 2 ? line + 2 : "");
        std::strcpy(line, work);
        return;
    }
    if (mode != 2 && mode != 3) {
        if (lib)
            MTCH_ErrMsg(lib, "Invalid enctyp, encdec.");
        line[0] = 0;
        return;
    }
    if (length < 0)
        length = 0;
    if (length > 1020)
        length = 1020;
    int r = (length + 4) / 5;
    int n = 0;
    for (int i = 0; i < r; ++i)
        for (int k = 0; k < 5; ++k) {
            int at = encOrder[k] * r + i;
            unsigned char c =
                at < length ? static_cast<unsigned char>(line[at]) : encAmount(mode, n);
            work[n] = static_cast<char>(static_cast<unsigned char>(c - encAmount(mode, n)));
            ++n;
        }
    work[n] = 0;
    size_t plain = std::strlen(work);
    work[plain] = '\n';
    work[plain + 1] = 0;
    std::strcpy(line, work);
}

void encdecScramble(int mode, const char* line, int length, char* out, int outSize) {
    int r = (length + 4) / 5;
    if (outSize < 5 * r + 1) {
        if (outSize > 0)
            out[0] = 0;
        return;
    }
    int n = 0;
    for (int i = 0; i < r; ++i)
        for (int k = 0; k < 5; ++k) {
            unsigned char c = n < length ? static_cast<unsigned char>(line[n]) : 0;
            out[encOrder[k] * r + i] =
                static_cast<char>(static_cast<unsigned char>(c + encAmount(mode, n)));
            ++n;
        }
    out[5 * r] = 0;
}

int buildOutKeysStruct(_asStanHandle* s, asOutKey** out) {
    if (!out)
        return AS_BAD_HANDLE;
    *out = nullptr;
    if (!asValid(s))
        return AS_BAD_HANDLE;
    asOutKey** link = out;
    int16_t base = 0;
    for (int l = 0; l < s->nkeys; ++l) {
        const char* key = s->keyNames[l] ? s->keyNames[l] : "";
        int proc = -1;
        for (int i = 0; i < s->nproc && proc < 0; ++i)
            if (!std::strcmp(s->proc[i].name, key) ||
                !std::strncmp(s->proc[i].dictPath, key, std::strlen(key)))
                proc = i;
        asOutKey* k = create<asOutKey>(s->h);
        if (!k)
            return AS_NO_MEMORY;
        k->name = dupText(s->h, key);
        *link = k;
        link = &k->next;
        if (!k->name)
            return AS_NO_MEMORY;
        asOutField** flink = &k->fields;
        int16_t keyLen = 0;
        if (proc >= 0) {
            const AsProcess& p = s->proc[proc];
            const AsProcess* withNames = &p;
            for (int i = 0; i < s->nproc && !withNames->keyFields; ++i)
                if (!std::strcmp(s->proc[i].dictPath, p.dictPath) && s->proc[i].keyFields)
                    withNames = &s->proc[i];
            const char* names = withNames->keyFields ? withNames->keyFields : "";
            for (size_t i = 0; names[i] && names[i + 1]; i += 2) {
                char name[3] = {names[i], names[i + 1], 0};
                char trimmed[3];
                copyText(trimmed, sizeof trimmed, name);
                if (trimmed[1] == ' ')
                    trimmed[1] = 0;
                asOutField* f = create<asOutField>(s->h);
                if (!f)
                    return AS_NO_MEMORY;
                *flink = f;
                flink = &f->next;
                char type[2];
                short off, len;
                char missing;
                int rc = MTCH_mkAttrib(s->mk, p.matchKey, trimmed, type, &off, &len, &missing);
                if (rc != 0) {
                    char text[64];
                    MTCH_mkQueryCodeEnum(rc, text);
                    MTCHCB_Printf(s->h, "%s\n", text);
                    return 24;
                }
                std::memcpy(f->name, name, 3);
                f->type[0] = type[0];
                f->type[1] = type[1];
                f->type[2] = 0;
                f->offset = static_cast<int16_t>(base + off);
                f->length = len;
                if (off + len > keyLen)
                    keyLen = static_cast<int16_t>(off + len);
            }
        } else {
            asOutField* f = create<asOutField>(s->h);
            if (!f)
                return AS_NO_MEMORY;
            *flink = f;
            f->offset = base;
            f->length = s->keyLens[l];
            keyLen = s->keyLens[l];
        }
        base = static_cast<int16_t>(base + keyLen);
    }
    return 0;
}

void printOutKeysStruct(_mtchHandle* lib, const asOutKey* list) {
    for (const asOutKey* k = list; k; k = k->next) {
        MTCHCB_Printf(lib, "%s\n", k->name ? k->name : "");
        for (const asOutField* f = k->fields; f; f = f->next)
            MTCHCB_Printf(lib, "\t%2.2s  %2.2s %d %d\n", f->name, f->type, f->length, f->offset);
    }
}

int getOutKeysNumberOfFields(const asOutKey* list) {
    int n = 0;
    for (const asOutKey* k = list; k; k = k->next)
        for (const asOutField* f = k->fields; f; f = f->next)
            ++n;
    return n;
}

int getOutKeysFieldDef(const asOutKey* list, int n, char* name, char* type, short* offset,
                       short* length) {
    if (n < 1)
        return 1;
    for (const asOutKey* k = list; k; k = k->next)
        for (const asOutField* f = k->fields; f; f = f->next)
            if (--n == 0) {
                if (name)
                    std::strcpy(name, f->name);
                if (type)
                    std::strcpy(type, f->type);
                if (offset)
                    *offset = f->offset;
                if (length)
                    *length = f->length;
                return 0;
            }
    return 1;
}

void freeOutKeysStruct(_mtchHandle* lib, asOutKey* list) {
    while (list) {
        asOutKey* next = list->next;
        asOutField* f = list->fields;
        while (f) {
            asOutField* fn = f->next;
            MTCHCB_Free(lib, f);
            f = fn;
        }
        MTCHCB_Free(lib, list->name);
        MTCHCB_Free(lib, list);
        list = next;
    }
}

} // extern "C"

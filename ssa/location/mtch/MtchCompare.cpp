// Field comparisons: each match entry compares fields of the match key and
// of a candidate and gives a weight in hundredths of a bit (agreement,
// disagreement, a graded value between them, or the missing weight).
#include <cmath>
#include <cstring>

#include "MtchMatchInternal.h"

namespace {

using namespace qm;

// Turns a pair of records into the weight of one match entry. FieldComparisons picks the rule by
// kind and ArrayComp pairs up lists of items; both copy fields into CmpVal through cmpField, ask
// CheckMissing before judging the values, and take the weights from CmpWeights, which applies the
// reverse flag. MtParams carries what the weight can't tell: missing flags, agreement, position
// and side. The side set by DoubleIntervalComp is read later by LRComp in MODE_BASED_PREV, so that
// entry must follow with the same MtParams. In a CmpVal, buf has a terminator at len, and len is
// at most MT_MAX_FIELD.
struct CmpVal {
    char buf[MT_MAX_FIELD + 1];
    int32_t len;
};

// Copies a field of a record; bytes beyond the record read as blanks.
void cmpField(const MtRecord& r, int32_t begin, int32_t len, CmpVal& v) {
    // A negative length becomes an empty field and an excessive one is cut, so the copy and its
    // terminator stay within buf.
    if (len < 0)
        len = 0;
    if (len > MT_MAX_FIELD)
        len = MT_MAX_FIELD;
    for (int32_t i = 0; i < len; ++i) {
        // Both ends are checked, as begin may be negative too. In a 10-byte record, begin 8 and
        // len 4 give two real bytes and two blanks.
        int32_t at = begin + i;
        char c = at >= 0 && at < r.length ? r.data[at] : ' ';
        // Zero bytes become blanks, so the first zero in buf is the terminator; FindDays relies on
        // this to recognize a short text.
        v.buf[i] = c ? c : ' ';
    }
    v.buf[len] = 0;
    v.len = len;
}

// Stops at one character, so an all-blank field ends as a single blank and can still be recognized
// as missing by its text.
void cmpTrimRight(CmpVal& v) {
    while (v.len > 1 && v.buf[v.len - 1] == ' ')
        v.buf[--v.len] = 0;
}

void cmpTrimLeft(CmpVal& v) {
    int32_t s = 0;
    // Also leaves the last character in place, even when it is blank.
    while (s < v.len - 1 && v.buf[s] == ' ')
        ++s;
    if (s > 0) {
        // The extra byte moves the terminator along. For "  AB", s is 2, three bytes move and len
        // becomes 2.
        std::memmove(v.buf, v.buf + s, static_cast<size_t>(v.len - s + 1));
        v.len -= s;
    }
}

// For the other kinds the number handed to CheckMissing stays 0, so missing type 'N' doesn't apply
// to them.
bool cmpNumericKind(int kind) {
    return kind == MK_NUM || kind == MK_PRORAT || kind == MK_TIME || kind == MK_DELTA ||
           kind == MK_ABS;
}

// The outcome of a rule, turned into a weight with the reverse flag.
struct CmpWeights {
    // A is the weight for equal values and D the one for different values, after any swap. With
    // agree 500, disagree -300 and reverse set, A is -300 and D is 500, and p->agree is then
    // raised when the values differ.
    int16_t A, D, M;
    bool reverse;
    MtParams* p;
    int16_t agree() const {
        if (!reverse)
            p->agree = 1;
        return A;
    }
    int16_t disagree() const {
        if (reverse)
            p->agree = 1;
        return D;
    }
    // g = A + ((D - A) * d) / t, never beyond D.
    int16_t graded(int64_t d, int64_t t) const {
        // A tolerance of zero or less leaves no range to grade and would divide by zero. With A =
        // 500, D = -300, d = 2 and t = 4 the result is 500 - 1600 / 4 = 100.
        if (t <= 0)
            return disagree();
        int64_t g = A + ((static_cast<int64_t>(D) - A) * d) / t;
        return limit(g);
    }
    int16_t limit(int64_t g) const {
        // Without reverse D is the lower limit. With reverse A lies below D, so D is the upper
        // limit, and reaching it counts as agreement.
        if (!reverse) {
            if (g < D)
                return D;
        } else if (g >= D) {
            p->agree = 1;
            return D;
        }
        return static_cast<int16_t>(g);
    }
};

CmpWeights cmpWeights(const MtEntry& e, MtParams& p) {
    CmpWeights w{e.agree, e.disagree, e.missing, e.reverse != 0, &p};
    // After the swap the rules can return A for equal and D for different without looking at the
    // flag again.
    if (w.reverse) {
        int16_t t = w.A;
        w.A = w.D;
        w.D = t;
    }
    return w;
}

// Missing flags of a pair; true when the result is the missing weight.
bool cmpMissing(MtParams& p, bool keyMiss, bool candMiss) {
    // Sets one flag at most: when both sides are missing, neither single flag is raised. Nothing
    // is cleared here, so the callers reset the flags first.
    if (keyMiss && candMiss)
        p.bothMissing = 1;
    else if (keyMiss)
        p.keyMissing = 1;
    else if (candMiss)
        p.candMissing = 1;
    return keyMiss || candMiss;
}

// With two parameters the second applies when the key is not below the candidate, so the tolerance
// can differ by direction. The 1 added makes a difference equal to the parameter still count as
// within: 3 gives t = 4, and callers test d < t.
int32_t cmpTolerance(const MtEntry& e, int64_t key, int64_t cand) {
    float P = e.p1;
    if (e.nParams == 2 && key >= cand)
        P = e.p2;
    return static_cast<int32_t>(std::trunc(P)) + 1;
}

// Grades similar text in the manner of the Jaro measure, on a scale up to 900: characters found
// near the same place count, and those out of order cost a little.
int16_t cmpUncertWeight(const CmpVal& k, const CmpVal& c, const CmpWeights& w, float p1) {
    if (k.len == c.len && std::memcmp(k.buf, c.buf, static_cast<size_t>(k.len)) == 0)
        return w.agree();
    int32_t Lk = k.len, Lc = c.len;
    // Half the longer length less one, but at least 2. A key character at i is looked for from i -
    // win up to, but not including, i + win.
    int32_t win = (Lk > Lc ? Lk : Lc) / 2 - 1;
    if (win < 2)
        win = 2;
    bool mk[MT_MAX_FIELD + 1] = {false}, mc[MT_MAX_FIELD + 1] = {false};
    int32_t cnt = 0;
    for (int32_t i = 0; i < Lk; ++i) {
        int32_t lo = i - win < 0 ? 0 : i - win;
        int32_t hi = i + win < Lc ? i + win : Lc;
        // Marking the candidate character as used keeps a repeated letter in the key from matching
        // the same one twice.
        for (int32_t j = lo; j < hi; ++j)
            if (!mc[j] && c.buf[j] == k.buf[i]) {
                mk[i] = mc[j] = true;
                ++cnt;
                break;
            }
    }
    // Also covers an empty side, so the divisions below by cnt, Lc and Lk can't meet a zero.
    if (cnt == 0)
        return w.disagree();
    // Walks the matched characters of both sides in order and counts the places where they differ;
    // two such places make one transposition.
    int32_t t = 0;
    for (int32_t i = 0, j = 0; i < Lk; ++i) {
        if (!mk[i])
            continue;
        while (j < Lc && !mc[j])
            ++j;
        if (j < Lc && k.buf[i] != c.buf[j])
            ++t;
        ++j;
    }
    // "MARTHA" and "MARHTA" match in all 6 characters with t = 2, so J = 300 + 300 + 300 * 5 / 6 =
    // 850.
    int32_t J = 300 * cnt / Lc + 300 * cnt / Lk + 300 * (cnt - t / 2) / cnt;
    // p1 is the score that earns just D, while 900 earns A. With p1 = 700, A = 500 and D = -300, a
    // J of 850 gives 800 * 150 / 200 - 300 = 300. From p1 = 900 on no range is left, and unequal
    // texts simply disagree.
    int32_t den = static_cast<int32_t>(std::trunc(900.0f - p1));
    if (den <= 0)
        return w.disagree();
    int64_t num = static_cast<int64_t>(std::trunc(static_cast<float>(J) - p1));
    int64_t g = (static_cast<int64_t>(w.A) - w.D) * num / den + w.D;
    if (!w.reverse) {
        if (g < w.D)
            return w.D;
        if (g >= w.A)
            return w.agree();
        return static_cast<int16_t>(g);
    }
    // With reverse a score below p1 lands above D, so it is cut to D and counts as agreement.
    if (g >= w.D) {
        w.p->agree = 1;
        return w.D;
    }
    return static_cast<int16_t>(g);
}

// The single-field kinds, on two values.
int16_t cmpSingle(int kind, CmpVal k, CmpVal c, const MtEntry& e, char keyMissType,
                  char candMissType, MtParams& p) {
    // Clears what an earlier comparison left in p; side and position are not touched, as later
    // entries may need them. The values come as copies, so the trimming here doesn't reach the
    // caller.
    p.agree = 0;
    p.keyMissing = p.candMissing = p.bothMissing = 0;
    if (kind == MK_CHAR || kind == MK_UNCERT || kind == MK_PREFIX) {
        cmpTrimRight(k);
        cmpTrimRight(c);
    }
    // Leading blanks are dropped for this kind only; for MK_CHAR " AB" and "AB" differ.
    if (kind == MK_UNCERT) {
        cmpTrimLeft(k);
        cmpTrimLeft(c);
    }
    // Dates are cut before the missing test, so characters after the date don't influence it.
    int32_t width = kind == MK_DATE8 ? 8 : (kind == MK_DATE6 ? 6 : 0);
    if (width) {
        if (k.len > width)
            k.buf[k.len = width] = 0;
        if (c.len > width)
            c.buf[c.len = width] = 0;
    }
    bool numeric = cmpNumericKind(kind);
    bool kNum = numeric && IsValidNum(k.buf, k.len);
    bool cNum = numeric && IsValidNum(c.buf, c.len);
    // An unreadable number counts as 0 here; kNum and cNum remember that it isn't a real zero.
    int64_t kv = kNum ? ReadNum(k.buf, k.len) : 0;
    int64_t cv = cNum ? ReadNum(c.buf, c.len) : 0;
    bool km = CheckMissing(keyMissType, k.buf, k.len, static_cast<int32_t>(kv));
    bool cm = CheckMissing(candMissType, c.buf, c.len, static_cast<int32_t>(cv));
    if (cmpMissing(p, km, cm))
        return e.missing;
    CmpWeights w = cmpWeights(e, p);
    switch (kind) {
    case MK_CHAR:
        return k.len == c.len && std::memcmp(k.buf, c.buf, static_cast<size_t>(k.len)) == 0
                   ? w.agree()
                   : w.disagree();
    // Compares only as many characters as the shorter text has: "MAIN" agrees with "MAINTENANCE".
    case MK_PREFIX: {
        int32_t n = k.len < c.len ? k.len : c.len;
        return std::memcmp(k.buf, c.buf, static_cast<size_t>(n)) == 0 ? w.agree() : w.disagree();
    }
    case MK_UNCERT:
        return cmpUncertWeight(k, c, w, e.p1);
    case MK_NUM:
        // An unreadable number earns the missing weight too, but without a missing flag, since the
        // field isn't empty by its own rule.
        if (!kNum || !cNum)
            return e.missing;
        if (kv == cv)
            return w.agree();
        return RatedDisagreement(static_cast<int32_t>(kv), static_cast<int32_t>(cv), w.A, w.D);
    case MK_PRORAT:
    case MK_TIME: {
        if (!kNum || !cNum)
            return e.missing;
        // Reads hhmm as minutes and goes the short way round the clock. 2350 is 1430 and 0010 is
        // 10; they lie more than 720 apart, so the smaller becomes 1450 and the difference is 20
        // minutes. The tolerance below sees the shifted values, so the later time also counts as
        // the larger one across midnight.
        if (kind == MK_TIME) {
            kv = kv / 100 * 60 + kv % 100;
            cv = cv / 100 * 60 + cv % 100;
            int64_t diff = kv > cv ? kv - cv : cv - kv;
            if (diff > 720) {
                if (kv < cv)
                    kv += 1440;
                else
                    cv += 1440;
            }
        }
        if (kv == cv)
            return w.agree();
        int64_t d = kv > cv ? kv - cv : cv - kv;
        int32_t t = cmpTolerance(e, kv, cv);
        if (d >= t)
            return w.disagree();
        return w.graded(d, t);
    }
    case MK_DELTA: {
        if (!kNum || !cNum)
            return e.missing;
        if (kv == cv)
            return w.agree();
        // The difference is measured in percent of the smaller value, which is why zero can't
        // serve as a base. For 100 and 103 with p1 = 4, t is 5 and the weight moves 3/5 of the way
        // from A to D: 20 for A = 500 and D = -300.
        int64_t m = kv < cv ? kv : cv;
        if (m == 0)
            return w.disagree();
        int64_t d = kv > cv ? kv - cv : cv - kv;
        int32_t t = cmpTolerance(e, kv, cv);
        int64_t g = w.A + ((static_cast<int64_t>(w.D) - w.A) * d * 100) / (t * m);
        return w.limit(g);
    }
    case MK_ABS: {
        if (!kNum || !cNum)
            return e.missing;
        int64_t d = kv > cv ? kv - cv : cv - kv;
        // All or nothing: within the tolerance the full weight is given, with no grading.
        return d < cmpTolerance(e, kv, cv) ? w.agree() : w.disagree();
    }
    case MK_DATE8:
    case MK_DATE6: {
        // FindDays gives 0 for a text it can't read as a date, so such a text is compared as day
        // 0. Differences and tolerance are in days.
        int32_t kd = FindDays(width, k.buf, p), cd = FindDays(width, c.buf, p);
        if (kd == cd)
            return w.agree();
        int64_t d = kd > cd ? static_cast<int64_t>(kd) - cd : static_cast<int64_t>(cd) - kd;
        int32_t t = cmpTolerance(e, kd, cd);
        if (d < t)
            return w.graded(d, t);
        return w.disagree();
    }
    case MK_CNT: {
        // Compares place by place over the longer length; a place that only one side has counts as
        // a difference. With p1 = 2, t is 3 and one difference moves the weight a third of the way
        // to D.
        int32_t n = k.len > c.len ? k.len : c.len;
        int32_t diff = 0;
        for (int32_t i = 0; i < n; ++i)
            if (i >= k.len || i >= c.len || k.buf[i] != c.buf[i])
                ++diff;
        if (diff == 0)
            return w.agree();
        int32_t t = static_cast<int32_t>(std::trunc(e.p1)) + 1;
        if (diff >= t)
            return w.disagree();
        return w.graded(diff, t);
    }
    default:
        return 0;
    }
}

// which counts from 1, as p.side does, so LRComp can pass the side straight on.
int16_t cmpSingleFields(int kind, const MtRecord& key, const MtRecord& cand, const MtEntry& e,
                        int which, MtParams& p) {
    CmpVal k, c;
    cmpField(key, e.keyOff, e.keyLen, k);
    cmpField(cand, e.candBegin[which - 1], e.candLen[which - 1], c);
    return cmpSingle(kind, k, c, e, e.keyMissing, e.candMissing, p);
}

// One address range: key number against candidate fields (first, first + 1).
int16_t IntervalComp(const MtRecord& key, const MtRecord& cand, const MtEntry& e, bool parity,
                     int first, int* outFlags, MtParams& p) {
    p.agree = 0;
    p.keyMissing = p.candMissing = p.bothMissing = 0;
    // The flags tell DoubleIntervalComp more than the weight does: 1 is a missing value, 2 a wrong
    // parity and 4 a range of 0 to 0.
    int flags = 1;
    CmpVal k, lo, hi;
    cmpField(key, e.keyOff, e.keyLen, k);
    cmpField(cand, e.candBegin[first], e.candLen[first], lo);
    cmpField(cand, e.candBegin[first + 1], e.candLen[first + 1], hi);
    bool kNum = IsValidNum(k.buf, k.len);
    bool loNum = IsValidNum(lo.buf, lo.len), hiNum = IsValidNum(hi.buf, hi.len);
    int64_t kv = kNum ? ReadNum(k.buf, k.len) : 0;
    int64_t lv = loNum ? ReadNum(lo.buf, lo.len) : 0;
    int64_t hv = hiNum ? ReadNum(hi.buf, hi.len) : -1;
    // A blank field passes IsValidNum and reads as 0, so blankness is noted apart to tell it from
    // a written zero.
    bool loBlank = true, hiBlank = true;
    for (int32_t i = 0; i < lo.len; ++i)
        loBlank = loBlank && lo.buf[i] == ' ';
    for (int32_t i = 0; i < hi.len; ++i)
        hiBlank = hiBlank && hi.buf[i] == ' ';
    bool km = CheckMissing(e.keyMissing, k.buf, k.len, static_cast<int32_t>(kv));
    // The range is missing only when both of its ends are; a single end is dealt with below.
    bool rm = CheckMissing(e.candMissing, lo.buf, lo.len, static_cast<int32_t>(lv)) &&
              CheckMissing(e.candMissing, hi.buf, hi.len, static_cast<int32_t>(hv));
    if (outFlags)
        *outFlags = flags;
    if (cmpMissing(p, km, rm))
        return e.missing;
    flags = 0;
    CmpWeights w = cmpWeights(e, p);
    // In this mode 0 is a real number, so only a blank end takes over the other's value. In the
    // other modes a zero end does as well: 100 to 0 becomes 100 to 100.
    if (e.mode == MODE_ZERO_VAL) {
        if (loNum && hiNum && loBlank != hiBlank) {
            if (loBlank)
                lv = hv;
            else
                hv = lv;
        }
    } else if (loNum && hiNum && ((lv == 0) != (hv == 0))) {
        if (lv == 0)
            lv = hv;
        else
            hv = lv;
    }
    bool reversed = false;
    // A range may run downwards. The ends are put in order for the tests, and the position is
    // mirrored afterwards, so it still counts from the field given first.
    if (lv > hv) {
        int64_t t = lv;
        lv = hv;
        hv = t;
        reversed = true;
    }
    if (lv == 0 && hv == 0)
        flags |= 4;
    // The parity is wrong only if it differs from both ends, so a range from an even to an odd
    // number accepts every key.
    bool parityDiff = (kv % 2 != lv % 2) && (kv % 2 != hv % 2);
    int16_t result;
    if (loNum && kNum && lv <= kv && kv <= hv) {
        // Position in percent of the range: 120 in 100 to 198 gives 20.4, and 79.6 if the range
        // was given as 198 to 100. A range of one number leaves the caller's value standing.
        if (hv != lv)
            p.position = static_cast<float>(kv - lv) / static_cast<float>(hv - lv) * 100.0f;
        if (reversed && hv != lv)
            p.position = 100.0f - p.position;
        if (parity && parityDiff) {
            flags |= 2;
            // Inside the range but on the wrong parity earns a quarter of A and three quarters of
            // D: (500 - 900) / 4 = -100.
            result = static_cast<int16_t>((w.A + 3 * w.D) / 4);
        } else {
            result = w.agree();
        }
    } else {
        p.position = kv < lv ? 0.0f : 100.0f;
        if (reversed)
            p.position = 100.0f - p.position;
        if (parity && parityDiff) {
            flags |= 2;
            result = w.D;
        } else {
            // Rated against the nearer end, so a key just outside the range loses less than one
            // far away.
            result = RatedDisagreement(static_cast<int32_t>(kv),
                                       static_cast<int32_t>(kv > hv ? hv : lv), w.A, w.D);
        }
    }
    if (outFlags)
        *outFlags = flags;
    return result;
}

int16_t DoubleIntervalComp(const MtRecord& key, const MtRecord& cand, const MtEntry& e,
                           MtParams& p) {
    // Each range works on its own copy, so the position and flags of the losing one don't reach
    // the caller. 50 stands when a range of one number sets no position.
    MtParams p1 = p, p2 = p;
    p1.position = p2.position = 50.0f;
    int f1 = 0, f2 = 0;
    int16_t r1 = IntervalComp(key, cand, e, true, 0, &f1, p1);
    int16_t r2 = IntervalComp(key, cand, e, true, 2, &f2, p2);
    int side = 0;
    // The higher weight wins unless its range is 0 to 0. After that a range with neither flag 2
    // nor 4 is taken, then one without 4. For key 121 against 100 to 198 and 101 to 199, the first
    // gets -100 for its parity and the second the full 500, so side is 2.
    if (r1 > r2 && !(f1 & 4))
        side = 1;
    else if (r2 > r1 && !(f2 & 4))
        side = 2;
    else if (!(f1 & 6))
        side = 1;
    else if (!(f2 & 6))
        side = 2;
    else if (!(f2 & 4))
        side = 2;
    else if (!(f1 & 4))
        side = 1;
    if (side == 1) {
        p = p1;
        p.side = 1;
        return r1;
    }
    if (side == 2) {
        p = p2;
        p.side = 2;
        return r2;
    }
    // Reached only when both ranges are 0 to 0; no side is named, and the higher weight is
    // returned.
    p = p2;
    p.side = 0;
    return r1 > r2 ? r1 : r2;
}

int16_t LRComp(int kind, const MtRecord& key, const MtRecord& cand, const MtEntry& e, MtParams& p) {
    int single = kind == MK_LR_CHAR ? MK_CHAR : MK_UNCERT;
    // Uses the side that an earlier comparison left in p, so a street name, say, is compared on
    // the side where the number fitted. Without a side of 1 or 2 there is nothing to compare, and
    // the missing weight results.
    if (e.mode == MODE_BASED_PREV) {
        if (p.side == 1 || p.side == 2)
            return cmpSingleFields(single, key, cand, e, p.side, p);
        p.agree = 0;
        return e.missing;
    }
    // The second field gets a copy, so that flags and agreement in p belong to the weight
    // returned; on a tie the first field wins.
    MtParams q = p;
    int16_t w1 = cmpSingleFields(single, key, cand, e, 1, p);
    int16_t w2 = cmpSingleFields(single, key, cand, e, 2, q);
    if (w2 > w1) {
        p = q;
        return w2;
    }
    return w1;
}

int16_t DistanceComp(const MtRecord& key, const MtRecord& cand, const MtEntry& e, MtParams& p) {
    p.agree = 0;
    p.keyMissing = p.candMissing = p.bothMissing = 0;
    CmpVal kx, ky, cx, cy;
    cmpField(key, e.keyOff, e.keyLen, kx);
    cmpField(key, e.key2Off, e.key2Len, ky);
    cmpField(cand, e.candBegin[0], e.candLen[0], cx);
    cmpField(cand, e.candBegin[1], e.candLen[1], cy);
    auto num = [](const CmpVal& v) { return IsValidNum(v.buf, v.len) ? ReadNum(v.buf, v.len) : 0; };
    bool kxm = CheckMissing(e.keyMissing, kx.buf, kx.len, num(kx));
    bool kym = CheckMissing(e.keyMissing, ky.buf, ky.len, num(ky));
    bool cxm = CheckMissing(e.candMissing, cx.buf, cx.len, num(cx));
    bool cym = CheckMissing(e.candMissing, cy.buf, cy.len, num(cy));
    // One missing coordinate is enough to give up. Unlike in cmpMissing, keyMissing and
    // candMissing can both be set here; bothMissing is kept for the case that all four are
    // missing.
    if (kxm || kym || cxm || cym) {
        if (kxm && kym && cxm && cym)
            p.bothMissing = 1;
        else {
            p.keyMissing = kxm || kym;
            p.candMissing = cxm || cym;
        }
        return e.missing;
    }
    if (!IsValidNum(kx.buf, kx.len) || !IsValidNum(ky.buf, ky.len) || !IsValidNum(cx.buf, cx.len) ||
        !IsValidNum(cy.buf, cy.len))
        return e.missing;
    CmpWeights w = cmpWeights(e, p);
    // Worked out in double, as the difference of two 32-bit values may not fit in 32 bits.
    double dx = static_cast<double>(num(kx)) - num(cx), dy = static_cast<double>(num(ky)) - num(cy);
    if (dx == 0 && dy == 0)
        return w.agree();
    // The straight-line distance in whole units: 3 across and 4 up give 5. With p1 = 9, t is 10
    // and the weight lies halfway between A and D.
    double dd = std::trunc(std::sqrt(dx * dx + dy * dy));
    int64_t d = dd > 2e9 ? 2000000000 : static_cast<int64_t>(dd);
    int32_t t = static_cast<int32_t>(std::trunc(e.p1)) + 1;
    if (d < t)
        return w.graded(d, t);
    return w.disagree();
}

int16_t IntToIntComp(const MtRecord& key, const MtRecord& cand, const MtEntry& e, MtParams& p) {
    p.agree = 0;
    p.keyMissing = p.candMissing = p.bothMissing = 0;
    CmpVal kl, kh, cl, ch;
    cmpField(key, e.keyOff, e.keyLen, kl);
    cmpField(key, e.key2Off, e.key2Len, kh);
    cmpField(cand, e.candBegin[0], e.candLen[0], cl);
    cmpField(cand, e.candBegin[1], e.candLen[1], ch);
    bool klN = IsValidNum(kl.buf, kl.len), khN = IsValidNum(kh.buf, kh.len);
    bool clN = IsValidNum(cl.buf, cl.len), chN = IsValidNum(ch.buf, ch.len);
    int64_t klv = klN ? ReadNum(kl.buf, kl.len) : 0, khv = khN ? ReadNum(kh.buf, kh.len) : -1;
    int64_t clv = clN ? ReadNum(cl.buf, cl.len) : 0, chv = chN ? ReadNum(ch.buf, ch.len) : -1;
    // The low ends are judged first and then the high ends; either pair ends the comparison if a
    // value is missing.
    if (cmpMissing(p, CheckMissing(e.keyMissing, kl.buf, kl.len, static_cast<int32_t>(klv)),
                   CheckMissing(e.candMissing, cl.buf, cl.len, static_cast<int32_t>(clv))))
        return e.missing;
    if (cmpMissing(p, CheckMissing(e.keyMissing, kh.buf, kh.len, static_cast<int32_t>(khv)),
                   CheckMissing(e.candMissing, ch.buf, ch.len, static_cast<int32_t>(chv))))
        return e.missing;
    // A range of 0 to 0 says nothing, so it earns the missing weight instead of a disagreement,
    // without a missing flag.
    if ((klN && khN && klv == 0 && khv == 0) || (clN && chN && clv == 0 && chv == 0))
        return e.missing;
    // A zero upper end means a range of one number: 100 to 0 is read as 100 to 100.
    if (klN && khN && khv == 0)
        khv = klv;
    if (clN && chN && chv == 0)
        chv = clv;
    CmpWeights w = cmpWeights(e, p);
    // Orders the ends, so ranges that run downwards work too. 100 to 120 and 118 to 140 overlap,
    // as 120 >= 118 and 140 >= 100; one shared number is enough.
    int64_t kMax = klv > khv ? klv : khv, kMin = klv < khv ? klv : khv;
    int64_t cMax = clv > chv ? clv : chv, cMin = clv < chv ? clv : chv;
    if (klN && clN && kMax >= cMin && cMax >= kMin)
        return w.agree();
    return w.disagree();
}

// Trims and cuts a copy much as cmpSingle does, so ArrayComp can count the items present before it
// compares any.
bool cmpItemMissing(int kind, const CmpVal& v0, char type) {
    CmpVal v = v0;
    if (kind == MK_CHAR || kind == MK_UNCERT || kind == MK_PREFIX)
        cmpTrimRight(v);
    int32_t width = kind == MK_DATE8 ? 8 : (kind == MK_DATE6 ? 6 : 0);
    if (width && v.len > width)
        v.len = width;
    int32_t number = 0;
    if (cmpNumericKind(kind) && IsValidNum(v.buf, v.len))
        number = ReadNum(v.buf, v.len);
    return CheckMissing(type, v.buf, v.len, number);
}

} // namespace

namespace qm {

// The type says which text stands for no value: 'S' all blanks, 'Z' blanks or zeros, '9' all
// nines; 'N' looks at the number and takes a negative one. An empty text is missing for the first
// three, and with any other type nothing is missing.
bool CheckMissing(char type, const char* text, int32_t length, int32_t number) {
    switch (type) {
    case 'S':
        for (int32_t i = 0; i < length; ++i)
            if (text[i] != ' ')
                return false;
        return true;
    case 'Z':
        for (int32_t i = 0; i < length; ++i)
            if (text[i] != ' ' && text[i] != '0')
                return false;
        return true;
    case '9':
        for (int32_t i = 0; i < length; ++i)
            if (text[i] != '9')
                return false;
        return true;
    case 'N':
        return number < 0;
    default:
        return false;
    }
}

int16_t RatedDisagreement(int32_t a, int32_t b, int16_t A, int16_t D) {
    if (b == 0)
        return D;
    double mx = a > b ? a : b;
    // x grows with the relative difference, and the 10000 damps it for small numbers: 100 against
    // 200 gives 2000 / 10200 = 0.196.
    double x = mx == 0 ? 1.0 : 20.0 * std::fabs(static_cast<double>(a) - b) / (mx + 10000.0);
    // Starts near a quarter of A and three quarters of D and reaches D at x = 1. With A = 500 and
    // D = -300, the x of 0.196 gives -139.
    double g = std::floor((A * (1.0 - x) + D * (x + 3.0)) * 0.25 + 0.5);
    if (g >= D)
        return static_cast<int16_t>(g > 32767 ? 32767 : g);
    return D;
}

// Only the first character that isn't a digit decides, and the rest isn't read: "12 AB" passes and
// "12AB" doesn't. A leading minus passes, as does an empty or blank text, which ReadNum turns into
// 0.
bool IsValidNum(const char* text, int32_t length) {
    for (int32_t i = 0; i < length; ++i) {
        char c = text[i];
        if (c >= '0' && c <= '9')
            continue;
        return c == ' ' || c == '-' || c == '.';
    }
    return true;
}

// Stricter than IsValidNum: a sign or a point fails, and only a blank may end the digits.
bool IsValidControlNum(const char* text, int32_t length) {
    for (int32_t i = 0; i < length; ++i) {
        char c = text[i];
        if (c >= '0' && c <= '9')
            continue;
        return c == ' ';
    }
    return true;
}

// Skips blanks, takes one sign and stops at the first character that isn't a digit, so "12.7"
// reads as 12 and a text without digits as 0.
int32_t ReadNum(const char* text, int32_t length) {
    int32_t i = 0;
    while (i < length && text[i] == ' ')
        ++i;
    bool neg = false;
    if (i < length && (text[i] == '-' || text[i] == '+')) {
        neg = text[i] == '-';
        ++i;
    }
    int64_t v = 0;
    for (; i < length && text[i] >= '0' && text[i] <= '9'; ++i) {
        v = v * 10 + (text[i] - '0');
        // Held at the 32-bit limit after every digit, so even a very long number can't overflow v.
        if (v > 2147483647)
            v = 2147483647;
    }
    return static_cast<int32_t>(neg ? -v : v);
}

int32_t FindDays(int width, const char* text, const MtParams& p) {
    auto part = [&](int from, int n, int32_t* out) {
        int32_t v = 0;
        for (int i = from; i < from + n; ++i) {
            if (text[i] < '0' || text[i] > '9')
                return false;
            v = v * 10 + (text[i] - '0');
        }
        *out = v;
        return true;
    };
    // Stops at the terminator of a short text, so the parts below never read beyond it.
    for (int i = 0; i < width; ++i)
        if (!text[i])
            return 0;
    int32_t y, m, d;
    int off = width == 8 ? 4 : 2;
    if (!part(0, off, &y) || !part(off, 2, &m) || !part(off + 2, 2, &d))
        return 0;
    // Two-digit years above the pivot belong to the century before: with century 2000 and pivot
    // 30, 45 is 1945 and 30 is 2030.
    if (width == 6)
        y = y > p.pivot ? p.century - 100 + y : p.century + y;
    if (m < 1 || m > 12)
        return 0;
    // Days from 1 January 1800, with the Gregorian leap years.
    auto daysFromCivil = [](int64_t yy, int64_t mm, int64_t dd) {
        // Years start in March here, so the leap day comes last and January and February belong to
        // the year before.
        yy -= mm <= 2;
        // An era is 400 years, or 146097 days; the 399 makes the division round down for negative
        // years.
        int64_t era = (yy >= 0 ? yy : yy - 399) / 400;
        int64_t yoe = yy - era * 400;
        int64_t doy = (153 * (mm + (mm > 2 ? -3 : 9)) + 2) / 5 + dd - 1;
        int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
        return era * 146097 + doe;
    };
    // Subtracting the base date cancels the starting point of the formula: 2 January 1800 is 1,
    // and earlier dates are negative.
    return static_cast<int32_t>(daysFromCivil(y, m, d) - daysFromCivil(1800, 1, 1));
}

int16_t FieldComparisons(int kind, const MtRecord& key, const MtRecord& cand, const MtEntry& e,
                         MtParams& p) {
    switch (kind) {
    case MK_CHAR:
    case MK_UNCERT:
    case MK_PREFIX:
    case MK_NUM:
    case MK_PRORAT:
    case MK_TIME:
    case MK_DELTA:
    case MK_ABS:
    case MK_DATE8:
    case MK_DATE6:
    case MK_CNT:
        return cmpSingleFields(kind, key, cand, e, 1, p);
    case MK_LR_CHAR:
    case MK_LR_UNCERT:
        return LRComp(kind, key, cand, e, p);
    case MK_INTERVAL_NO:
    case MK_INTERVAL_PAR:
        return IntervalComp(key, cand, e, kind == MK_INTERVAL_PAR, 0, nullptr, p);
    case MK_D_INT: {
        int16_t w = DoubleIntervalComp(key, cand, e, p);
        // For this kind agree says that a side was found, whatever the weight.
        if (p.side != 0)
            p.agree = 1;
        return w;
    }
    case MK_DISTANCE:
        return DistanceComp(key, cand, e, p);
    case MK_INT_TO_INT:
        return IntToIntComp(key, cand, e, p);
    default:
        return 0;
    }
}

int16_t ArrayComp(const MtRecord& key, const MtRecord& cand, const MtEntry& e, MtParams& p) {
    p.arrayMode = true;
    p.agree = 0;
    // A count given in p goes before the one in the entry but is capped by it. The entry's counts
    // must not exceed MT_MAX_ITEMS, the size of the arrays below.
    int32_t n = p.keyCountValid ? p.keyCount : e.keyItems;
    int32_t m = p.candCountValid ? p.candCount : e.candItems;
    if (n > e.keyItems)
        n = e.keyItems;
    if (m > e.candItems)
        m = e.candItems;
    if (n <= 0 || m <= 0 || !e.items) {
        p.arrayMode = false;
        return e.missing;
    }
    int kind = e.itemKind;
    // v[0] and v[2] hold the offsets of the key and candidate items; one length serves all items
    // of a side.
    int32_t keyLen = e.items->v[1][0];
    int32_t candLen = e.candLen[0];
    CmpVal kItems[MT_MAX_ITEMS], cItems[MT_MAX_ITEMS];
    bool kMiss[MT_MAX_ITEMS], cMiss[MT_MAX_ITEMS], used[MT_MAX_ITEMS];
    int32_t kPresent = 0, cPresent = 0;
    for (int32_t i = 0; i < n; ++i) {
        cmpField(key, e.items->v[0][i], keyLen, kItems[i]);
        kMiss[i] = cmpItemMissing(kind, kItems[i], e.keyMissing);
        kPresent += kMiss[i] ? 0 : 1;
    }
    for (int32_t i = 0; i < m; ++i) {
        cmpField(cand, e.items->v[2][i], candLen, cItems[i]);
        cMiss[i] = cmpItemMissing(kind, cItems[i], e.candMissing);
        cPresent += cMiss[i] ? 0 : 1;
    }
    if (kPresent == 0 || cPresent == 0) {
        p.arrayMode = false;
        return e.missing;
    }
    // The side with fewer items present chooses, the key on a tie. Each item in turn takes its
    // best partner still free, so earlier items have the first pick.
    bool candOuter = cPresent < kPresent;
    int32_t nOuter = candOuter ? m : n, nInner = candOuter ? n : m;
    bool* outerMiss = candOuter ? cMiss : kMiss;
    bool* innerMiss = candOuter ? kMiss : cMiss;
    for (int32_t i = 0; i < nInner; ++i)
        used[i] = false;
    int64_t sum = 0;
    int32_t matched = 0;
    for (int32_t o = 0; o < nOuter; ++o) {
        if (outerMiss[o])
            continue;
        int32_t bestI = -1;
        int16_t best = 0;
        bool bestMissing = false;
        for (int32_t i = 0; i < nInner; ++i) {
            if (used[i] || innerMiss[i])
                continue;
            // The key's value stays the first argument whichever side is outer, because
            // cmpTolerance depends on the direction.
            const CmpVal& kv = candOuter ? kItems[i] : kItems[o];
            const CmpVal& cv = candOuter ? cItems[o] : cItems[i];
            // A trial comparison writes its flags to a copy, so p keeps only the result of the
            // whole array.
            MtParams q = p;
            int16_t w = cmpSingle(kind, kv, cv, e, e.keyMissing, e.candMissing, q);
            bool outerReported =
                candOuter ? (q.candMissing || q.bothMissing) : (q.keyMissing || q.bothMissing);
            bool innerReported =
                candOuter ? (q.keyMissing || q.bothMissing) : (q.candMissing || q.bothMissing);
            if (outerReported) {
                outerMiss[o] = true;
                break;
            }
            if (innerReported) {
                if (o == 0)
                    innerMiss[i] = true;
                continue;
            }
            if (bestI < 0 || w > best) {
                best = w;
                bestI = i;
                bestMissing = false;
            }
        }
        if (outerMiss[o] || bestI < 0 || bestMissing)
            continue;
        // A pair counts only if it beats the missing weight; otherwise the partner stays free for
        // a later item.
        if (best > e.missing) {
            used[bestI] = true;
            sum += best;
            ++matched;
        }
    }
    p.matched = static_cast<int16_t>(matched);
    // Full agreement needs lists of equal length with every item paired; a single missing item
    // prevents it.
    p.agree = (n == m && matched == m) ? 1 : 0;
    p.arrayMode = false;
    // No pair at all is a difference, whose weight under reverse is the entry's agree value.
    if (matched == 0)
        return e.reverse ? e.agree : e.disagree;
    // The sum is divided by the smaller count, so extra items on the longer side cost nothing:
    // pairs worth 400 and 200 from lists of 3 and 2 give 300. Counts given in p replace the
    // counted ones if they lie within the items read.
    int32_t kDiv = kPresent, cDiv = cPresent;
    if (p.keyCountValid && p.keyCount <= n)
        kDiv = p.keyCount;
    if (p.candCountValid && p.candCount <= m)
        cDiv = p.candCount;
    int32_t div = kDiv < cDiv ? kDiv : cDiv;
    if (div <= 0)
        div = 1;
    int64_t r = sum / div;
    if (r > 32767)
        r = 32767;
    if (r < -32768)
        r = -32768;
    return static_cast<int16_t>(r);
}

} // namespace qm

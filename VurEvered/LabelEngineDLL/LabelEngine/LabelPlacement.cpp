// Straight placement of one label in the best free stretch of its strips.

#include <algorithm>
#include <climits>
#include <cmath>

#include "LabelEngine.h"

// Looks for the best barrier-free stretch among a label's candidate strips and turns it into a
// baseline in m_place. FindOneLabel drives the work: FindBestFeasableInterval offers free
// stretches to BestIntervalCompare, PlaceStraightLabelInBestInterval trims the winner to the
// label's length, and corners, reading direction and a barrier follow from that. One BestInterval
// carries the state between these steps. The strips in m_strips must already have their intervals
// and stand in order of falling priority.
int LabelEngine::BestIntervalCompare(BestInterval& best, StripRec& strip, double start,
                                     double end) {
    const double eps = m_conflictEps;
    // 0 keeps the old best, 1 takes this stretch while the search goes on, 2 takes it as ideal and
    // ends the search.
    int result = 0;
    switch (strip.mode) {
    case 0:
        if (start < eps)
            result = 2;
        else if (!best.strip || start < best.start)
            result = 1;
        break;
    case 1:
        if (end > strip.prefEnd - eps)
            result = 2;
        else if (!best.strip || end > best.end)
            result = 1;
        break;
    // The score is how far the stretch misses the preferred range. For a range of 40 to 60, a
    // stretch from 50 to 90 scores 10, and one from 10 to 55 scores 5 and wins.
    case 2: {
        double d = 0;
        if (start > strip.prefStart + eps)
            d = start - strip.prefStart;
        else if (end < strip.prefEnd - eps)
            d = strip.prefEnd - end;
        if (d == 0)
            result = 2;
        else if (!best.strip || d < best.score)
            result = 1;
        if (result)
            best.score = d;
        break;
    }
    case 3:
        if (start < eps && end > strip.prefEnd - eps)
            result = 2;
        else if (!best.strip || end - start > best.end - best.start)
            result = 1;
        break;
    // A single fixed position: the strip is taken when free over its full length, otherwise it
    // offers nothing.
    case 4:
        if (start <= 0 && end > strip.intervals[0].end - eps)
            result = 2;
        break;
    default:
        result = 1;
        break;
    }
    if (result) {
        best.start = start;
        best.end = end;
        best.strip = &strip;
    }
    return result;
}

bool LabelEngine::FindBestFeasableInterval(WeightEnum levels, int stripCount, BestInterval& best) {
    best.level = levels;
    best.strip = nullptr;
    best.score = 0;
    if (levels <= 0) {
        best.level = 0;
        return false;
    }
    const double eps = m_conflictEps;
    uint32_t mask = 0;
    bool found = false;
    int k = 0;
    // Level k ignores barriers of weight k or less, so each round tolerates more overlap, and a
    // lower level wins over a better-ranked strip at a higher one.
    for (;; ++k) {
        const uint32_t bit = 1u << k;
        int prevPriority = INT_MAX;
        for (int i = 0; i < stripCount; ++i) {
            StripRec& s = m_strips[i];
            if (s.priority == 0)
                continue;
            // Combining happens in the first round alone. Strips cut off by the break below stay
            // uncombined, but that break needs a find, and a find ends the search after this
            // round.
            if (k == 0) {
                CombineBarrierIntervals(&s);
                mask |= s.weightMask;
            }
            if (!(s.weightMask & bit))
                continue;
            // A better-ranked group is never left for a worse one.
            if (found && s.priority < prevPriority)
                break;
            prevPriority = s.priority;
            const double L = s.labelLength;
            const double S = s.intervals[0].end;
            // cur is where the blocked part ends so far, which needs barriers in order of their
            // starts. With length 10, a strip from 0 to 50 and barriers 12 to 20 and 25 to 30, the
            // stretches 0 to 12 and 30 to 50 are offered.
            double cur = s.intervals[0].start;
            for (const BarrierInterval* iv = s.intervals + 1; iv < s.intervalEnd; ++iv) {
                if (iv->end <= cur || iv->weight <= k)
                    continue;
                if (iv->start - cur >= L - eps) {
                    int r = BestIntervalCompare(best, s, cur, iv->start);
                    if (r == 2) {
                        best.level = k;
                        return true;
                    }
                    found = found || r == 1;
                }
                cur = std::max(cur, iv->end);
            }
            if (S - cur >= L - eps) {
                int r = BestIntervalCompare(best, s, cur, S);
                if (r == 2) {
                    best.level = k;
                    return true;
                }
                found = found || r == 1;
            }
        }
        if (k == 0)
            mask &= (levels >= 32) ? ~0u : ((1u << levels) - 1);
        mask &= ~bit;
        if (found || mask == 0 || k + 1 >= levels)
            break;
    }
    best.level = k;
    return found;
}

void LabelEngine::PlaceStraightLabelInBestInterval(BestInterval& best) {
    const StripRec& s = *best.strip;
    const double L = s.labelLength, S = s.intervals[0].end;
    switch (s.mode) {
    case 0:
        best.end = best.start + L;
        break;
    case 1:
        best.start = best.end - L;
        break;
    case 2: {
        // Centre the label if the stretch allows it, else push it against the nearer end. With S
        // 100 and L 20, c is 40: a stretch from 50 to 90 gives 50 to 70, one from 10 to 55 gives
        // 35 to 55.
        double c = (S - L) / 2;
        if (best.start > c) {
            best.end = best.start + L;
        } else if (c + L <= best.end) {
            best.start = c;
            best.end = c + L;
        } else {
            best.start = best.end - L;
        }
        break;
    }
    case 3: {
        double st = (best.start + best.end - L) / 2;
        best.start = st;
        best.end = st + L;
        break;
    }
    default:
        break;
    }
}

// Returns 0 when the label is placed and registered as a barrier, 1 when it is placed at a level
// not below weight and gets no barrier, and 2 when there is no place. Result 1 needs force, which
// searches four levels whatever the weight.
int LabelEngine::FindOneLabel(int stripCount, bool force, LabelInfoRec* label,
                              const double* labelSize, WeightEnum weight) {
    if (stripCount <= 0 && !force)
        return 2;
    BestInterval best{};
    if (!FindBestFeasableInterval(force ? static_cast<WeightEnum>(4) : weight, stripCount, best))
        return 2;
    PlaceStraightLabelInBestInterval(best);
    const StripRec& s = *best.strip;
    const double S = s.intervals[0].end;
    const double t0 = S > 0 ? best.start / S : 0, t1 = S > 0 ? best.end / S : 1;
    const LE_Point* p = s.corners;
    LE_Point c[4];
    c[0] = LE_Point{p[0].x + t0 * (p[1].x - p[0].x), p[0].y + t0 * (p[1].y - p[0].y)};
    c[1] = LE_Point{p[0].x + t1 * (p[1].x - p[0].x), p[0].y + t1 * (p[1].y - p[0].y)};
    c[2] = LE_Point{p[3].x + t1 * (p[2].x - p[3].x), p[3].y + t1 * (p[2].y - p[3].y)};
    c[3] = LE_Point{p[3].x + t0 * (p[2].x - p[3].x), p[3].y + t0 * (p[2].y - p[3].y)};
    const bool axisAligned = s.kind >= 1 && s.kind <= 4;
    // Rebuilding two corners from the diagonal pair makes the sides exactly parallel to the axes,
    // free of rounding from the interpolation.
    if (axisAligned) {
        if (s.horizontalAxis) {
            c[1] = LE_Point{c[2].x, c[0].y};
            c[3] = LE_Point{c[0].x, c[2].y};
        } else {
            c[1] = LE_Point{c[0].x, c[2].y};
            c[3] = LE_Point{c[2].x, c[0].y};
        }
    }
    if (s.kind == 1) {
        const double cx = (c[0].x + c[2].x) / 2, cy = (c[0].y + c[2].y) / 2;
        const double lw = labelSize[s_Width], lh = labelSize[s_Height];
        c[0] = LE_Point{cx - lw / 2, cy - lh / 2};
        c[1] = LE_Point{cx + lw / 2, cy - lh / 2};
        c[2] = LE_Point{cx + lw / 2, cy + lh / 2};
        c[3] = LE_Point{cx - lw / 2, cy + lh / 2};
    }
    // Text reads left to right; vertical text reads downwards.
    ThemeRec* theme = label ? label->theme : nullptr;
    bool along = s.horizontalAxis;
    if (theme && (theme->position & PlaceCrosswise))
        along = !along;
    LE_Point from, to;
    // The two candidate edges lie opposite each other and run in opposite directions, so taking
    // the other one turns the text round and keeps it inside the same box.
    if (along) {
        if (c[1].x > c[0].x || (c[1].x == c[0].x && c[0].y > c[1].y)) {
            from = c[0];
            to = c[1];
        } else {
            from = c[2];
            to = c[3];
        }
    } else {
        if (c[2].x > c[1].x || (c[2].x == c[1].x && c[1].y > c[2].y)) {
            from = c[1];
            to = c[2];
        } else {
            from = c[3];
            to = c[0];
        }
    }
    int level = best.level;
    // Too long or too far off counts as a conflict, acceptable under force alone. Strips made from
    // a theme's angles are also kind 0 but have zero measures, so they pass.
    if (s.kind == 0 && !(s.lengthMeasure <= 3.0 && s.offsetMeasure <= 0.4)) {
        level = weight;
        if (!force)
            return 2;
    }
    LabelSegment& seg = m_place->segments()[0];
    seg.start = LE_Point{from.x + m_window[0], from.y + m_window[1]};
    seg.end = LE_Point{to.x + m_window[0], to.y + m_window[1]};
    m_place->candidate[0] = s.cost;
    m_place->candidate[1] = s.offsetMeasure;
    m_place->candidate[2] = s.lengthMeasure;
    if (level < weight) {
        if (addLabelBarrier(c, axisAligned, theme, label, weight) < 0)
            return 2;
        return 0;
    }
    return 1;
}

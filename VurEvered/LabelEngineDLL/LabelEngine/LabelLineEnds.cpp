// Candidate strips of line labels at the start or the end of their line.

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "Between.h"
#include "LabelEngine.h"
#include "kellutil.h"

namespace {

// Extents along the outward direction, in label widths (rows) or heights
// (the group across the line, indexed from the second entry).
const double s_position[7] = {-3, -1, -0.5, 0, 0.5, 1, 3};

} // namespace

// Turns 15 priorities (three rows of five positions, 1 best, 0 or less unused) into theme->strips,
// a list ended by an entry of priority 0. The old list goes first, so the theme has none when
// nothing is usable or an error is returned.
int LabelEngine::PreProcessEndOfLineStrips(ThemeRec* theme, const int* priorities) {
    oruDelete(theme->strips);
    theme->strips = nullptr;
    if (!priorities)
        return 0;
    int maxP = 0;
    for (int i = 0; i < 15; ++i)
        maxP = std::max(maxP, priorities[i]);
    if (maxP == 0)
        return 0;
    if (maxP >= 256)
        return setError(LE_ERR_PRIORITY);
    // Reverses the scale so that larger is better and 0 still means unused: with maxP 3,
    // priorities 1, 2, 3 become 4, 3, 2. Ending at 2 leaves 1 free for the lowering below.
    int r[15];
    for (int i = 0; i < 15; ++i)
        r[i] = priorities[i] > 0 ? maxP + 2 - priorities[i] : 0;
    for (int row = 0; row < 3; ++row) {
        int* q = r + 5 * row;
        if (q[0] != 0 && !(q[0] < q[1]))
            q[0] = q[1] - 1;
        if (q[4] != 0 && q[4] > q[3])
            q[4] = q[3] - 1;
    }
    // A row of 5 positions yields at most 5 runs, the group at most 3.
    StripSpecRec specs[3 * 5 + 3];
    int count = 0;
    for (int row = 0; row < 3; ++row)
        count +=
            FindStripsFromPriorities(5, r + 5 * row, 13, 60, static_cast<char>(row), specs + count);
    const bool group = r[5 + 3] != 0;
    if (group) {
        const int g[3] = {r[3], r[8], r[13]};
        count += FindStripsFromPriorities(3, g, 13, 60, 3, specs + count);
    }
    // Turns positions into indexes of s_position. In a row, a run 3 to 4 becomes 3 to 5, extents 0
    // to 1 width; a run 2 to 3 becomes 2 to 4, extents -0.5 to 0.5.
    for (int i = 0; i < count; ++i) {
        StripSpecRec& s = specs[i];
        if (s.side < 3) {
            // The group already covers this position, so the row's own run gets priority 0, which
            // keeps it out of the list.
            if (group && s.firstPos == 3 && s.endPos == 4) {
                s.priority = 0;
                continue;
            }
            if (s.firstPos > 3)
                ++s.firstPos;
            if (s.endPos >= 2)
                ++s.endPos;
        } else {
            ++s.endPos;
        }
    }
    std::qsort(specs, static_cast<size_t>(count), sizeof(StripSpecRec), stripCmp);
    const int limit = (theme->position & PlaceAtEitherEnd) == PlaceAtEitherEnd ? 9 : 19;
    int kept = 0;
    while (kept < count && kept < limit && specs[kept].priority > 0)
        ++kept;
    StripSpecRec* list = static_cast<StripSpecRec*>(oruCalloc(kept + 1, sizeof(StripSpecRec)));
    if (!list)
        return setError(LE_ERR_MEMORY);
    std::copy(specs, specs + kept, list);
    theme->strips = list;
    return kept;
}

// Gives the end point and the unit vector pointing out of the line there. False when the end lies
// outside the window or coincides with its neighbour, as no direction exists then.
bool LabelEngine::FindLineSegmentAtEnd(const LE_Point* end, int pointCount, bool atStart,
                                       double* labelSize, LE_Point& endPoint, LE_Point& direction) {
    (void)labelSize;
    if (!end || pointCount < 2 || !isPointInWindow(end, true))
        return false;
    LE_Point nb = atStart ? end[1] : end[-1];
    LE_Point out[2];
    int k = Between::intersectWindow(m_localWindow, *end, nb, out, false, nullptr);
    if (k > 0)
        nb = out[0];
    double d = Between::pointDist(nb, *end);
    if (!(d > 0))
        return false;
    endPoint = *end;
    direction = LE_Point{(end->x - nb.x) / d, (end->y - nb.y) / d};
    return true;
}

// Appends one strip per spec and returns the entry after the last, so that a second call can carry
// on with the other end of the line.
StripRec* LabelEngine::FindLineStripsAtEnd(StripRec* strip, double* gaps, double* labelSize,
                                           bool atStart, LE_Point p, LE_Point u,
                                           LE_Point* enclosure) {
    const ThemeRec* theme = m_stripTheme;
    if (!theme || !theme->strips)
        return strip;
    const double H = labelSize[s_Height], W = labelSize[s_Width];
    const double gS = gaps[0], gE = gaps[1];
    const LE_Point n{u.y, -u.x};
    const bool pointsLeft = u.x < 0 || (u.x == 0 && u.y > 0);
    const bool aboveBelow = (theme->position & PlaceAboveBelow) != 0;
    // Offsets count to the left of u. Flipping keeps side 0 at greater y (greater x on a vertical
    // line) with PlaceAboveBelow, and otherwise on the left of the line's own direction, which is
    // opposite to u at the start.
    const bool flip = atStart ? (pointsLeft || !aboveBelow) : (pointsLeft && aboveBelow);
    StripRec* const tableEnd = m_strips + m_stripCount;
    for (const StripSpecRec* sp = theme->strips; sp->priority != 0 && strip < tableEnd; ++sp) {
        StripRec& s = *strip;
        const int f = sp->firstPos, e = sp->endPos;
        LE_Point start, stop;
        double from, to, len;
        s.priority = sp->priority;
        s.mode = sp->mode;
        if (sp->side < 3) {
            s.horizontalAxis = true;
            s.labelLength = W;
            double off = W * s_position[f];
            len = W * (s_position[e] - s_position[f]);
            // Strips that begin or finish at extent 0 move half of gE away from the end point:
            // with W 40 and gE 4, a strip of extents 0 to 1 covers 2 to 42.
            if (f == 3)
                off += gE / 2;
            if (e == 3)
                off -= gE / 2;
            start = LE_Point{p.x + off * u.x, p.y + off * u.y};
            stop = LE_Point{start.x + len * u.x, start.y + len * u.y};
            switch (sp->side) {
            case 0:
                from = gS / 2;
                to = gS / 2 + H;
                break;
            case 1:
                from = H / 2;
                to = -H / 2;
                break;
            default:
                from = -gS / 2;
                to = -gS / 2 - H;
                break;
            }
            if (flip && sp->side != 1) {
                from = -from;
                to = -to;
            }
        } else {
            s.horizontalAxis = false;
            s.labelLength = H;
            double off = H * s_position[1 + f];
            len = H * std::fabs(s_position[1 + e] - s_position[1 + f]);
            if (f == 0)
                off -= gS / 2;
            if (e == 4)
                off += gS / 2;
            if (flip) {
                off = -off;
                len = -len;
            }
            start = LE_Point{p.x + off * n.x, p.y + off * n.y};
            stop = LE_Point{start.x + len * n.x, start.y + len * n.y};
            // parallelOffset measures to the left of start-to-stop. Along n that is the outward
            // direction u; a flip reverses the run, so the offsets must change sign to stay
            // outward.
            from = gE / 2;
            to = gE / 2 + W;
            if (flip) {
                from = -from;
                to = -to;
            }
        }
        parallelOffset(start, stop, from, to, enclosure, &s);
        len = std::fabs(len);
        const double L = s.labelLength;
        // Must follow parallelOffset, which sets mode 4 on a strip shorter than its label. For
        // length 120 and label 40, mode 1 prefers 80 to 120, mode 2 prefers 40 to 80, other modes
        // 0 to 40.
        switch (s.mode) {
        case 1:
            s.prefStart = len - L;
            s.prefEnd = len;
            break;
        case 2:
            s.prefStart = (len - L) / 2;
            s.prefEnd = s.prefStart + L;
            break;
        default:
            s.prefStart = 0;
            s.prefEnd = L;
            break;
        }
        s.kind = 0;
        s.cost = s.offsetMeasure = s.lengthMeasure = 0;
        ++strip;
    }
    return strip;
}

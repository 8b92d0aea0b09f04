// Candidate strips of point and area labels.

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "LabelEngine.h"
#include "kellutil.h"

namespace {

// Builds the strips along which point and area labels may slide, then has a label placed in them.
// PreProcessPointStrips runs first for a theme and condenses its eight position priorities and its
// angles into two lists closed by end marks. For each label, one of the Create methods turns those
// lists or the feature's box into corners and settings in m_strips and passes them to
// placeInStrips, which collects barriers before it calls FindOneLabel. Strips are written in order
// of falling priority, because the search stops at the first worse group after a find.
const double kEndOfAngles = 99.0;
const int kMaxSpecs = 19;

// Edge 0 to 1 is the axis the label slides along, and edge 0 to 3 crosses it. Callers here pass
// the corners counter-clockwise, which the choice of baseline and FindOrthoEnclosure depend on.
void setCorners(StripRec& s, LE_Point p0, LE_Point p1, LE_Point p2, LE_Point p3) {
    s.corners[0] = p0;
    s.corners[1] = p1;
    s.corners[2] = p2;
    s.corners[3] = p3;
}

double stripLength(const StripRec& s) {
    double dx = s.corners[1].x - s.corners[0].x, dy = s.corners[1].y - s.corners[0].y;
    return std::sqrt(dx * dx + dy * dy);
}

// Preferred stretch by mode: at the start, at the end, or centred.
void setPreferred(StripRec& s) {
    // Corners, mode and labelLength must be set before this call. A strip of 30 with a label of 10
    // prefers 0 to 10, 20 to 30 or 10 to 20 in modes 0, 1 and 2, and its full length in other
    // modes.
    double len = stripLength(s), L = s.labelLength;
    switch (s.mode) {
    case 0:
        s.prefStart = 0;
        s.prefEnd = L;
        break;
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
        s.prefEnd = len;
        break;
    }
}

// The strip table is reused between labels, and FindOneLabel both copies these values into the
// place record and tests them for kind 0, so old ones must not remain.
void clearMeasures(StripRec& s) {
    s.cost = 0;
    s.offsetMeasure = 0;
    s.lengthMeasure = 0;
}

} // namespace

// Highest priority first, which also gathers the dropped specs of priority 0 at the end. Side and
// position settle ties, since qsort promises no order for equal elements.
int LabelEngine::stripCmp(const void* a, const void* b) {
    const StripSpecRec* p = static_cast<const StripSpecRec*>(a);
    const StripSpecRec* q = static_cast<const StripSpecRec*>(b);
    if (p->priority != q->priority)
        return p->priority > q->priority ? -1 : 1;
    if (p->side != q->side)
        return p->side < q->side ? -1 : 1;
    if (p->firstPos != q->firstPos)
        return p->firstPos < q->firstPos ? -1 : 1;
    return 0;
}

// Cuts the ranks into runs that only fall or only rise, with rank 0 as a gap, and returns the
// number of specs written. Ranks 1, 3, 2 give two runs that share the middle: positions 0 to 1
// with the best at the end (mode 1), and 1 to 2 with the best at the start (mode 0). endPos is
// exclusive.
int LabelEngine::FindStripsFromPriorities(int n, const int* ranks, char shift, int scale, char side,
                                          StripSpecRec* out) {
    int written = 0;
    int i = 0;
    while (i < n) {
        while (i < n && ranks[i] == 0)
            ++i;
        if (i >= n)
            break;
        const int first = i;
        int j = i + 1;
        while (j < n && ranks[j] == ranks[j - 1])
            ++j;
        if (j < n && ranks[j] != 0) {
            if (ranks[j] < ranks[j - 1]) {
                while (j < n && ranks[j] != 0 && ranks[j] <= ranks[j - 1])
                    ++j;
            } else {
                while (j < n && ranks[j] >= ranks[j - 1])
                    ++j;
            }
        }
        const int end = j;
        int maxRank = 0, maxAt = first, sum = 0;
        for (int k = first; k < end; ++k) {
            sum += ranks[k];
            if (ranks[k] > maxRank) {
                maxRank = ranks[k];
                maxAt = k;
            }
        }
        const int len = end - first;
        StripSpecRec& s = out[written++];
        s.side = side;
        s.firstPos = static_cast<int8_t>(first);
        s.endPos = static_cast<int8_t>(end);
        // The best rank fills the high bits and the scaled average breaks ties. With shift 12 and
        // scale 6, ranks 3 and 2 give 12288 + 15 = 12303. Ranks up to 255 keep the average part at
        // 1530 or less, below the 4096 of one rank step, and 6 divides evenly by run lengths 1 to
        // 3.
        s.priority = (maxRank << shift) + (sum * scale) / len;
        // A lone position has no room to slide, hence mode 4. A run of equal ranks counts its
        // first position as best and gets mode 0.
        s.mode = len == 1 ? 4 : (maxAt == first ? 0 : 1);
        // Neighbouring runs share the position where the trend turns.
        if (end < n && ranks[end] != 0)
            i = std::max(end - 1, first + 1);
        else
            i = end;
    }
    return written;
}

// Returns the number of position specs kept, or an error. Both old lists are released first and
// their pointers cleared, so an early error return leaves no dangling pointer in the theme.
int LabelEngine::PreProcessPointStrips(ThemeRec* theme, const int* priorities, int angleCount,
                                       const double* angles) {
    oruDelete(theme->angles);
    theme->angles = nullptr;
    oruDelete(theme->strips);
    theme->strips = nullptr;
    // 1. Angles in radians within [0, 2pi], ended by 99.
    if (angles && angleCount >= 1) {
        if (angleCount >= 256)
            return setError(LE_ERR_ANGLES);
        double* list = static_cast<double*>(oruMalloc(sizeof(double) * (angleCount + 1)));
        if (!list)
            return setError(LE_ERR_MEMORY);
        for (int i = 0; i < angleCount; ++i) {
            // One turn at most is added or taken off, so input has to lie between -360 and 720
            // degrees: -90 becomes 270. FindCornersForAngleStrip compares the result with fixed
            // quadrant limits.
            double a = angles[i] * M_PI / 180.0;
            if (a < 0)
                a += 2 * M_PI;
            else if (a >= 2 * M_PI)
                a -= 2 * M_PI;
            list[i] = a;
        }
        list[angleCount] = kEndOfAngles;
        theme->angles = list;
    }
    // Without priorities the theme keeps just its angles, and 0 is no error.
    if (!priorities)
        return 0;
    // 2. Ranks: the best priority (1) gets the highest rank. Negative
    // priorities are taken as unused positions.
    int maxP = 0;
    for (int i = 0; i < 8; ++i)
        maxP = std::max(maxP, priorities[i]);
    if (maxP == 0)
        return 0;
    if (maxP >= 256)
        return setError(LE_ERR_PRIORITY);
    int r[9];
    for (int i = 0; i < 8; ++i)
        r[i] = priorities[i] > 0 ? maxP + 1 - priorities[i] : 0;
    // The positions run clockwise from the top left corner. Each side reads three ranks starting
    // at 2k, so neighbouring sides share a corner, and the left side needs the first corner again
    // as its last.
    r[8] = r[0];
    // 3. Runs per side.
    StripSpecRec specs[4 * 3];
    int count = 0;
    for (int k = 0; k < 4; ++k)
        count += FindStripsFromPriorities(3, r + 2 * k, 12, 6, static_cast<char>(k), specs + count);
    // 4. A shared corner is offered once.
    for (int i = 0; i < count; ++i) {
        // A run made of a side's last corner alone is dropped, as the next side starts with that
        // corner. A run made of a first corner alone is dropped when the previous side reaches it
        // with a longer run. If both are single, the second one stays. The first spec looks back
        // to the last, which closes the ring.
        StripSpecRec& s = specs[i];
        const StripSpecRec& prev = specs[i == 0 ? count - 1 : i - 1];
        if (s.firstPos == 2)
            s.priority = 0;
        else if (s.endPos == 1 && prev.endPos == 3 && prev.firstPos <= 1)
            s.priority = 0;
    }
    // 5. Best first; dropped ones go.
    std::qsort(specs, static_cast<size_t>(count), sizeof(StripSpecRec), stripCmp);
    int kept = 0;
    while (kept < count && kept < kMaxSpecs && specs[kept].priority > 0)
        ++kept;
    StripSpecRec* list = static_cast<StripSpecRec*>(oruCalloc(kept + 1, sizeof(StripSpecRec)));
    if (!list)
        return setError(LE_ERR_MEMORY);
    for (int i = 0; i < kept; ++i) {
        StripSpecRec s = specs[i];
        // 6. Right and bottom run left to right or bottom to top.
        if (s.side == 1 || s.side == 2) {
            // The half-open range is mirrored, so 0 to 2 becomes 1 to 3, and modes 0 and 1 swap so
            // that the preferred end stays at the same place on the map.
            int8_t f = s.firstPos, e = s.endPos;
            s.firstPos = static_cast<int8_t>(3 - e);
            s.endPos = static_cast<int8_t>(3 - f);
            if (s.mode == 0)
                s.mode = 1;
            else if (s.mode == 1)
                s.mode = 0;
        }
        list[i] = s;
    }
    theme->strips = list; // 7. ended by a spec of priority 0
    return kept;
}

// Lays a strip of exactly one label outwards from the symbol's edge in the given direction. A
// negative record[1] marks a round symbol with record[0] as diameter; otherwise the strip starts
// at the corner or side midpoint of the box that the angle selects. The tolerance lets computed
// right angles hit the midpoints.
void LabelEngine::FindCornersForAngleStrip(double angle, const double* record,
                                           const double* labelSize, StripRec& strip) {
    const double c = std::cos(angle), s = std::sin(angle), eps = 0.0001;
    const double x = record[4], y = record[5];
    const double lh = labelSize[s_Height], lw = labelSize[s_Width];
    LE_Point a;
    if (record[1] < 0) {
        double r = record[0] / 2;
        a = LE_Point{x + r * c, y + r * s};
    } else {
        double hw = record[1] / 2, hh = record[0] / 2;
        if (angle <= eps || angle > 2 * M_PI - eps)
            a = LE_Point{x + hw, y};
        else if (angle < M_PI / 2 - eps)
            a = LE_Point{x + hw, y + hh};
        else if (angle < M_PI / 2 + eps)
            a = LE_Point{x, y + hh};
        else if (angle < M_PI - eps)
            a = LE_Point{x - hw, y + hh};
        else if (angle < M_PI + eps)
            a = LE_Point{x - hw, y};
        else if (angle < 3 * M_PI / 2 - eps)
            a = LE_Point{x - hw, y - hh};
        else if (angle < 3 * M_PI / 2 + eps)
            a = LE_Point{x, y - hh};
        else
            a = LE_Point{x + hw, y - hh};
    }
    // The anchor is the middle of the strip's near end. For angle 0, anchor (2, 0) and a label 6
    // wide and 2 high, the corners are (2, -1), (8, -1), (8, 1) and (2, 1).
    LE_Point p0{a.x + lh / 2 * s, a.y - lh / 2 * c};
    LE_Point p3{p0.x - lh * s, p0.y + lh * c};
    LE_Point p1{p0.x + lw * c, p0.y + lw * s};
    LE_Point p2{p3.x + lw * c, p3.y + lw * s};
    setCorners(strip, p0, p1, p2, p3);
}

// Starts inside out, so the first point added sets both limits. Corners 1 and 3 have no meaning
// until CompleteEnclosure derives them from 0 and 2.
void LabelEngine::StartEnclosure(LE_Point* e) {
    e[0] = LE_Point{DBL_MAX, DBL_MAX};
    e[2] = LE_Point{-DBL_MAX, -DBL_MAX};
    e[1] = e[3] = e[0];
}

void LabelEngine::CompleteEnclosure(LE_Point* e) {
    e[1] = LE_Point{e[2].x, e[0].y};
    e[3] = LE_Point{e[0].x, e[2].y};
}

// Takes one coordinate from each corner, which is enough for upright strips in counter-clockwise
// order, whether they run across or upwards. Rotated strips need UpdateEnclosure.
void LabelEngine::FindOrthoEnclosure(int stripCount, LE_Point* e) {
    for (int i = 0; i < stripCount; ++i) {
        const StripRec& s = m_strips[i];
        e[0].y = std::min(e[0].y, s.corners[0].y);
        e[2].y = std::max(e[2].y, s.corners[2].y);
        e[0].x = std::min(e[0].x, s.corners[3].x);
        e[2].x = std::max(e[2].x, s.corners[1].x);
    }
}

void LabelEngine::UpdateEnclosure(LE_Point* e, const LE_Point* corners) {
    for (int i = 0; i < 4; ++i) {
        e[0].x = std::min(e[0].x, corners[i].x);
        e[0].y = std::min(e[0].y, corners[i].y);
        e[2].x = std::max(e[2].x, corners[i].x);
        e[2].y = std::max(e[2].y, corners[i].y);
    }
}

// Returns 2 when there are no strips or no barriers could be gathered, otherwise the result of
// FindOneLabel.
int LabelEngine::placeInStrips(int stripCount, bool force, LabelInfoRec* label,
                               const double* labelSize, WeightEnum weight) {
    if (stripCount <= 0)
        return 2;
    LE_Point enc[4];
    StartEnclosure(enc);
    for (int i = 0; i < stripCount; ++i)
        UpdateEnclosure(enc, m_strips[i].corners);
    CompleteEnclosure(enc);
    if (!FindStripBarriers(enc, stripCount, force, label, labelSize, weight, 0))
        return 2;
    return FindOneLabel(stripCount, force, label, labelSize, weight);
}

// The record holds symbol height and width, label height and width, then the centre. A theme with
// neither positions nor angles ends up with no strips and result 2.
int LabelEngine::CreatePointLabelStrips(double* record, bool force, LabelInfoRec* label,
                                        WeightEnum weight) {
    ThemeRec* theme = label ? label->theme : nullptr;
    if (!theme)
        return 2;
    int specs = 0, angles = 0;
    if (theme->strips)
        while (theme->strips[specs].priority != 0)
            ++specs;
    if (theme->angles)
        while (theme->angles[angles] != kEndOfAngles)
            ++angles;
    // Every position and angle gets its strip: the table grows to fit.
    if (!ensureStripTable(specs + angles))
        return 2;
    const double x = record[4], y = record[5];
    const double lh = record[2], lw = record[3];
    const double sh = record[0], sw = record[1];
    m_symbolCenter = LE_Point{x, y};
    int n = 0;
    for (int i = 0; i < specs; ++i) {
        const StripSpecRec& sp = theme->strips[i];
        StripRec& s = m_strips[n++];
        const int f = sp.firstPos, e = sp.endPos;
        if (sw >= 0) {
            // Starts are looked up by firstPos and ends by endPos, which is at least 1, so entry 0
            // of the end tables is a filler. With x 0, symbol width 4 and label width 10, the
            // starts are -12, -5, 2 and the ends -2, 5, 12: a single position is exactly one label
            // long, as mode 4 requires.
            const double xl = x - sw / 2, xr = xl + sw, yb = y - sh / 2, yt = yb + sh;
            const double Xs[3] = {xl - lw, x - lw / 2, xr};
            const double Xe[4] = {0, xl, x + lw / 2, xr + lw};
            const double Ys[3] = {yb - lh, y - lh / 2, yt};
            const double Ye[4] = {0, yb, y + lh / 2, yt + lh};
            switch (sp.side) {
            case 0:
                setCorners(s, {Xs[f], yt}, {Xe[e], yt}, {Xe[e], yt + lh}, {Xs[f], yt + lh});
                break;
            case 2:
                setCorners(s, {Xs[f], yb - lh}, {Xe[e], yb - lh}, {Xe[e], yb}, {Xs[f], yb});
                break;
            case 1:
                setCorners(s, {xr + lw, Ys[f]}, {xr + lw, Ye[e]}, {xr, Ye[e]}, {xr, Ys[f]});
                break;
            default:
                setCorners(s, {xl, Ys[f]}, {xl, Ye[e]}, {xl - lw, Ye[e]}, {xl - lw, Ys[f]});
                break;
            }
        } else {
            // d is half the side of the square inscribed in the circle. Strips start at that
            // square and reach one label beyond the circle, so they are deeper than the label by r
            // - d.
            const double r = sh / 2, d = r / std::sqrt(2.0);
            m_symbolRadius = r;
            const double X[4] = {x - d - lw, x - d, x + d, x + d + lw};
            const double Y[4] = {y - d - lh, y - d, y + d, y + d + lh};
            switch (sp.side) {
            case 0:
                setCorners(s, {X[f], y + d}, {X[e], y + d}, {X[e], y + r + lh}, {X[f], y + r + lh});
                break;
            case 2:
                setCorners(s, {X[f], y - r - lh}, {X[e], y - r - lh}, {X[e], y - d}, {X[f], y - d});
                break;
            case 1:
                setCorners(s, {x + r + lw, Y[f]}, {x + r + lw, Y[e]}, {x + d, Y[e]}, {x + d, Y[f]});
                break;
            default:
                setCorners(s, {x - d, Y[f]}, {x - d, Y[e]}, {x - r - lw, Y[e]}, {x - r - lw, Y[f]});
                break;
            }
        }
        const bool horizontal = sp.side == 0 || sp.side == 2;
        s.priority = sp.priority;
        s.mode = sp.mode;
        s.kind = 2;
        s.horizontalAxis = horizontal;
        s.labelLength = horizontal ? lw : lh;
        clearMeasures(s);
        setPreferred(s);
    }
    const double size[2] = {lh, lw};
    for (int i = 0; i < angles; ++i) {
        StripRec& s = m_strips[n++];
        FindCornersForAngleStrip(theme->angles[i], record, size, s);
        // Earlier angles rank higher. Position specs have priorities above 4096, so angle strips
        // come after all of them, and the floor of 1 matters because strips of priority 0 are
        // skipped.
        s.priority = std::max(1, 254 - i);
        s.mode = 4;
        s.kind = 0;
        s.horizontalAxis = true;
        s.labelLength = lw;
        s.prefStart = 0;
        s.prefEnd = lw;
        clearMeasures(s);
    }
    return placeInStrips(n, force, label, size, weight);
}

// Centres the label on the point and lets it slide by half its own size, up and down in one strip
// and sideways in the other. Both have priority 1, so the smaller shift from the centre wins, and
// on a tie the vertical strip, which is tried first.
int LabelEngine::CreatePointTopLabelStrips(double* record, bool force, LabelInfoRec* label,
                                           WeightEnum weight) {
    if (!ensureStripTable(2))
        return 2;
    const double x = record[4], y = record[5];
    const double lh = record[2], lw = record[3];
    m_symbolCenter = LE_Point{x, y};
    StripRec& v = m_strips[0];
    setCorners(v, {x + lw / 2, y - lh}, {x + lw / 2, y + lh}, {x - lw / 2, y + lh},
               {x - lw / 2, y - lh});
    v.labelLength = lh;
    v.prefStart = lh / 2;
    v.prefEnd = 3 * lh / 2;
    v.horizontalAxis = false;
    StripRec& h = m_strips[1];
    setCorners(h, {x - lw, y - lh / 2}, {x + lw, y - lh / 2}, {x + lw, y + lh / 2},
               {x - lw, y + lh / 2});
    h.labelLength = lw;
    h.prefStart = lw / 2;
    h.prefEnd = 3 * lw / 2;
    h.horizontalAxis = true;
    for (StripRec* s : {&v, &h}) {
        s->priority = 1;
        s->kind = 3;
        s->mode = 2;
        clearMeasures(*s);
    }
    const double size[2] = {lh, lw};
    return placeInStrips(2, force, label, size, weight);
}

int LabelEngine::CreateAreaLabelStrips(double* record, bool force, LabelInfoRec* label,
                                       WeightEnum weight) {
    if (!ensureStripTable(2))
        return 2;
    const double lh = record[2], lw = record[3];
    const double x = record[4], y = record[5];
    const double w = m_localWindow[2], h = m_localWindow[3];
    int n = 0;
    // A strip is made only if the label, centred across it, fits the local window, whose origin is
    // 0, 0.
    if (x - lw / 2 >= 0 && x + lw / 2 <= w) {
        double from = std::max(record[7] - lh / 2, 0.0);
        double to = std::min(record[9] + lh / 2, h);
        if (to - from >= lh) {
            // The clipped range goes back into the caller's record.
            record[7] = from;
            record[9] = to;
            StripRec& s = m_strips[n++];
            setCorners(s, {x + lw / 2, from}, {x + lw / 2, to}, {x - lw / 2, to},
                       {x - lw / 2, from});
            s.priority = 2;
            s.kind = 4;
            s.mode = 2;
            s.horizontalAxis = false;
            s.labelLength = lh;
            clearMeasures(s);
            setPreferred(s);
        }
    }
    if (y - lh / 2 >= 0 && y + lh / 2 <= h) {
        // The label may stick out of the box by 0.6 of its width at each end: with width 10, a box
        // from 20 to 60 gives a strip from 14 to 66 before clipping. Priority 1 leaves this strip
        // for when the vertical one has nothing free at the same level.
        double from = std::max(record[6] - 0.6 * lw, 0.0);
        double to = std::min(record[8] + 0.6 * lw, w);
        if (to - from >= lw) {
            StripRec& s = m_strips[n++];
            setCorners(s, {from, y - lh / 2}, {to, y - lh / 2}, {to, y + lh / 2},
                       {from, y + lh / 2});
            s.priority = 1;
            s.kind = 4;
            s.mode = 2;
            s.horizontalAxis = true;
            s.labelLength = lw;
            clearMeasures(s);
            setPreferred(s);
        }
    }
    const double size[2] = {lh, lw};
    return placeInStrips(n, force, label, size, weight);
}

// Shifts an upright label across its axis until its near edge meets the circle's height there,
// closing the space the deeper round-symbol strips leave. A radius that is zero, negative or not
// finite leaves the box alone.
void LabelEngine::AdjustOrthoPointLabelsWithCircularSymbols(LE_Point* box, double*,
                                                            bool horizontalAxis) {
    const double r = m_symbolRadius;
    if (!box || !(r > 0) || !std::isfinite(r))
        return;
    const double cx = m_symbolCenter.x, cy = m_symbolCenter.y;
    double xmin = box[0].x, xmax = box[0].x, ymin = box[0].y, ymax = box[0].y;
    for (int i = 1; i < 4; ++i) {
        xmin = std::min(xmin, box[i].x);
        xmax = std::max(xmax, box[i].x);
        ymin = std::min(ymin, box[i].y);
        ymax = std::max(ymax, box[i].y);
    }
    // The gap between the centre's axis and the circle's edge over the
    // label's extent along its axis: the radius when the extent covers the
    // centre, else the circle's height at the extent's nearer end (0 when
    // that end lies beyond the circle).
    auto gapOver = [r](double lo, double hi, double c) {
        if (lo <= c && c <= hi)
            return r;
        const double d = c < lo ? lo - c : c - hi;
        return d < r ? std::sqrt(r * r - d * d) : 0.0;
    };
    // With radius 5 and a label from 3 to 13 right of the centre, the gap is 4, so a label above
    // gets its lower edge 4 over the centre.
    double dx = 0, dy = 0;
    if (horizontalAxis) {
        const double gap = gapOver(xmin, xmax, cx);
        dy = (ymin + ymax) / 2 >= cy ? (cy + gap) - ymin : (cy - gap) - ymax;
    } else {
        const double gap = gapOver(ymin, ymax, cy);
        dx = (xmin + xmax) / 2 >= cx ? (cx + gap) - xmin : (cx - gap) - xmax;
    }
    if (!std::isfinite(dx) || !std::isfinite(dy))
        return;
    for (int i = 0; i < 4; ++i) {
        box[i].x += dx;
        box[i].y += dy;
    }
}

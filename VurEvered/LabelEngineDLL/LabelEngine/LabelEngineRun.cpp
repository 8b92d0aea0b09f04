// The placement run of the label engine: themes, shape intake and the
// process loop.

#include <algorithm>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>
#include <unicode/ustring.h>
#include <vector>

#include "Between.h"
#include "LabelEngine.h"
#include "kellutil.h"

namespace {

// Copies the bytes out instead of casting the pointer: coordinates sit at offsets such as 4, 12
// and 44 in the buffer, so a double need not be aligned. The value is taken in the byte order of
// the machine. No bounds are checked here; parseShape tests the size before it reads.
int32_t readI32(const unsigned char* p) {
    int32_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

double readF64(const unsigned char* p) {
    double v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

// A shape buffer taken apart; every count is checked against the buffer.
struct ParsedShape {
    // The two vectors are borrowed from the caller and emptied here. addShape lends the engine's
    // member vectors, so their storage is reused from shape to shape, and the parsed data lasts
    // only until the next shape is parsed.
    ParsedShape(std::vector<int32_t>& partStore, std::vector<LE_Point>& pointStore)
        : parts(partStore), points(pointStore) {
        parts.clear();
        points.clear();
    }
    // Stays 0 until a shape code is recognised. The box below is filled for lines and areas but
    // left at zero for points, so it must not be tested for a point shape.
    int kind = 0; // ThemeShapeEnum
    LabelEngine::ShapeBox box{0, 0, 0, 0};
    std::vector<int32_t>& parts;
    std::vector<LE_Point>& points;
};

// 0, or LE_ERR_SHAPEBUFFER for a malformed or truncated buffer,
// LE_ERR_THEMEKIND for an unknown code.
int parseShape(const unsigned char* b, int64_t size, ParsedShape& out) {
    // At least the four bytes of the shape code must be there before readI32 may touch the buffer.
    if (!b || size < 4)
        return LabelEngine::LE_ERR_SHAPEBUFFER;
    const int32_t code = readI32(b);
    switch (code) {
    case 1:
    case 11:
    case 21:
        // A point needs the 4-byte code and two doubles, 4 + 16 = 20 bytes. Bytes after that are
        // ignored.
        if (size < 20)
            return LabelEngine::LE_ERR_SHAPEBUFFER;
        out.kind = ThemePoint;
        out.points.push_back(LE_Point{readF64(b + 4), readF64(b + 12)});
        // A single part starting at point 0 gives points the same form as lines and areas, which
        // the barrier view built in addShape relies on.
        out.parts.push_back(0);
        return 0;
    case 8:
    case 18:
    case 28: {
        if (size < 40)
            return LabelEngine::LE_ERR_SHAPEBUFFER;
        const int32_t n = readI32(b + 36);
        // Dividing the remaining bytes avoids the overflow that multiplying an untrusted count
        // could cause. With size 72 there is room for (72 - 40) / 16 = 2 points, so n = 3 is
        // refused.
        if (n < 1 || n > (size - 40) / 16)
            return LabelEngine::LE_ERR_SHAPEBUFFER;
        out.kind = ThemePoint;
        // A multipoint is labelled at its first point.
        out.points.push_back(LE_Point{readF64(b + 40), readF64(b + 48)});
        out.parts.push_back(0);
        return 0;
    }
    case 3:
    case 13:
    case 23:
    case 50:
    case 5:
    case 15:
    case 25:
    case 51: {
        if (size < 44)
            return LabelEngine::LE_ERR_SHAPEBUFFER;
        out.kind = (code == 3 || code == 13 || code == 23 || code == 50) ? ThemeLine : ThemeArea;
        out.box = LabelEngine::ShapeBox{readF64(b + 4), readF64(b + 12), readF64(b + 20),
                                        readF64(b + 28)};
        const int32_t np = readI32(b + 36), n = readI32(b + 40);
        // The part table must fit first, because its length decides where the points begin.
        if (np < 1 || n < 1 || np > (size - 44) / 4)
            return LabelEngine::LE_ERR_SHAPEBUFFER;
        // Points follow directly after the part table. With 2 parts and 5 points they start at 44
        // + 8 = 52, and the buffer must hold at least 52 + 80 = 132 bytes.
        const int64_t pointsAt = 44 + 4 * static_cast<int64_t>(np);
        if (n > (size - pointsAt) / 16)
            return LabelEngine::LE_ERR_SHAPEBUFFER;
        out.parts.resize(static_cast<size_t>(np));
        int32_t prev = 0;
        for (int32_t i = 0; i < np; ++i) {
            int32_t s = readI32(b + 44 + 4 * i);
            // Part starts must begin at 0, never go backwards and stay below the point count, so
            // that addShape can take the difference of neighbours as a part length. Equal
            // neighbours are allowed and give an empty part, which addShape skips.
            if (s < prev || s >= n || (i == 0 && s != 0))
                return LabelEngine::LE_ERR_SHAPEBUFFER;
            out.parts[static_cast<size_t>(i)] = prev = s;
        }
        out.points.resize(static_cast<size_t>(n));
        for (int32_t i = 0; i < n; ++i) {
            const unsigned char* p = b + pointsAt + 16 * static_cast<int64_t>(i);
            out.points[static_cast<size_t>(i)] = LE_Point{readF64(p), readF64(p + 8)};
        }
        return 0;
    }
    default:
        return LabelEngine::LE_ERR_THEMEKIND;
    }
}

} // namespace

// ---------------------------------------------------------------------------
// Themes

int LabelEngine::LABENG_newPointTheme(WeightEnum featureWeight, WeightEnum labelWeight,
                                      double bufferRatio, bool keepUnplaced, const int* priorities,
                                      int angleCount, const double* angles) {
    // addNewTheme reports failure through m_errorCode, so that is tested before the index is used.
    // The result of this method is either a theme index or an error code.
    int idx = addNewTheme(featureWeight, labelWeight, bufferRatio, keepUnplaced, false);
    if (m_errorCode)
        return m_errorCode;
    ThemeRec& t = m_themes[idx];
    t.type = ThemePoint;
    // Either priorities or at least one angle asks for placement around the point, and the strips
    // are worked out here once for the theme. With neither, the label goes on top of the point,
    // which later makes placePoints choose CreatePointTopLabelStrips.
    if (priorities || (angles && angleCount >= 1)) {
        int n = PreProcessPointStrips(&t, priorities, angleCount, angles);
        if (m_errorCode)
            return m_errorCode;
        // Having no strips is accepted when the theme did get angles; with neither there would be
        // no position to try.
        if (n <= 0 && !t.angles)
            return setError(LE_ERR_NOSTRIPS);
    } else {
        t.position = PlaceOnTop;
    }
    return idx;
}

int LabelEngine::LABENG_newLineTheme(WeightEnum featureWeight, WeightEnum labelWeight,
                                     double bufferRatio, bool keepUnplaced,
                                     HowManyLabelsEnum howMany, LabelPositionEnum position,
                                     bool curved, const int* endPriorities) {
    // An error kept from an earlier call ends the engine's work here before any theme is added.
    if (m_errorCode) {
        process_end();
        return m_errorCode;
    }
    int idx = addNewTheme(featureWeight, labelWeight, bufferRatio, keepUnplaced, curved);
    if (m_errorCode)
        return m_errorCode;
    ThemeRec& t = m_themes[idx];
    int32_t p = position;
    const int32_t orient = p & (PlaceParallel | PlaceCrosswise | PlaceHorizontal);
    // Clearing the lowest set bit leaves something only if a second orientation bit was set. For
    // example 0110 & 0101 = 0100, so two orientations were asked for; 0100 & 0011 = 0, so there
    // was one.
    const bool twoOrient = orient != 0 && (orient & (orient - 1)) != 0;
    // Sideways and vertical placement exclude each other, and so do two orientations. This is
    // tested on the caller's value, before defaults are added.
    if (((p & PlaceLeftRight) && (p & PlaceAboveBelow)) || twoOrient)
        return setError(LE_ERR_POSITION);
    // Each missing group of flags gets its own default, so a position of 0 becomes above, parallel
    // and along the line. A caller may set one group and leave the others out.
    if (!(p & (PlaceAboveBelow | PlaceOnTop | PlaceLeftRight)))
        p |= PlaceAbove;
    if (!orient)
        p |= PlaceParallel;
    if (!(p & (PlaceAlong | PlaceAtEitherEnd)))
        p |= PlaceAlong;
    t.position = p;
    t.howMany = howMany;
    // Without a label weight addShape makes no candidates for this theme, but its shapes can still
    // become barriers through the feature weight.
    if (howMany == LabelsNone)
        t.labelWeight = WeightNone;
    t.type = ThemeLine;
    // End positions need their strips worked out in advance, and the theme is refused if none
    // result. Themes without this flag do not use endPriorities.
    if (p & PlaceAtEitherEnd) {
        int n = PreProcessEndOfLineStrips(&t, endPriorities);
        if (m_errorCode)
            return m_errorCode;
        if (n <= 0)
            return setError(LE_ERR_NOSTRIPS);
    }
    return idx;
}

int LabelEngine::LABENG_newAreaTheme(WeightEnum featureWeight, WeightEnum labelWeight,
                                     double bufferRatio, bool keepUnplaced,
                                     HowManyLabelsEnum howMany) {
    int idx = addNewTheme(featureWeight, labelWeight, bufferRatio, keepUnplaced, false);
    if (m_errorCode)
        return m_errorCode;
    ThemeRec& t = m_themes[idx];
    t.type = ThemeArea;
    t.howMany = howMany;
    // As for lines, a theme that wants no labels can still supply barriers.
    if (howMany == LabelsNone)
        t.labelWeight = WeightNone;
    return idx;
}

// ---------------------------------------------------------------------------
// Shapes

int LabelEngine::LABENG_addShape(const void* shape, int64_t shapeBytes, const double* distance,
                                 const UChar* text, const double* size, const double* charSizes,
                                 void* user, int themeIndex) {
    if (m_errorCode)
        return m_errorCode;
    if (m_state != StateThemes && m_state != StateShapes)
        return setError(LE_ERR_ORDER);
    m_state = StateShapes;
    if (themeIndex >= m_themeCount)
        return LabelEngine::LE_ERR_THEMEINDEX;
    // A negative index means the theme of the previous call. An explicit index becomes the new
    // current theme, even if the shape itself is then rejected.
    if (themeIndex >= 0)
        m_currentTheme = themeIndex;
    if (m_currentTheme < 0)
        return LabelEngine::LE_ERR_THEMEINDEX;
    ThemeRec* theme = &m_themes[m_currentTheme];
    try {
        ParsedShape ps(m_shapeParts, m_shapePoints);
        int rc = parseShape(static_cast<const unsigned char*>(shape), shapeBytes, ps);
        if (rc < 0)
            return rc;
        if (ps.kind != theme->type)
            return LabelEngine::LE_ERR_THEMEKIND;
        // A line or area outside the window is skipped with success and yields neither a label nor
        // a barrier. Points bypass the test because their box is not filled.
        if (ps.kind != ThemePoint && isShapeOutsideWindow(ps.box))
            return 0;
        // The pooled pointer matters beyond storage: placeLines and placeAreas compare names by
        // pointer when they walk a group. A null text is treated as an empty one.
        const UChar* pooled = addName(text ? text : u"");
        if (!pooled)
            return m_errorCode ? m_errorCode : setError(LE_ERR_MEMORY);
        const double dist[2] = {distance ? distance[0] : 0.0, distance ? distance[1] : 0.0};
        double H = size ? size[0] : 0.0, W = size ? size[1] : 0.0;
        LabelInfoRec* lastLabel = nullptr;
        // A curved line theme: the label length is the sum of the character
        // widths, the second size value is the depth of the text band below
        // its baseline, and the curve memory must hold the text.
        const bool curved = theme->curved && ps.kind == ThemeLine;
        std::vector<double> chars;
        double descent = 0;
        int32_t charCount = 0;
        if (curved && theme->labelWeight != WeightNone && H > 0) {
            if (!charSizes)
                return LabelEngine::LE_ERR_SHAPEBUFFER;
            // The count is in UTF-16 code units, not visible characters, so charSizes must hold
            // three doubles per unit. A character outside the basic plane counts as two, and a
            // text of 4 units needs 12 values.
            charCount = u_strlen(pooled);
            chars.resize(3 * static_cast<size_t>(charCount));
            for (size_t i = 0; i < chars.size(); ++i)
                chars[i] = std::isfinite(charSizes[i]) ? charSizes[i] : 0.0;
            // Replaces the width taken from size[1], which for curved text holds the depth below
            // the baseline instead.
            W = LabelSizeFromCharSize(charCount, chars.data());
            // The band below the baseline lies within the text height.
            descent = std::isfinite(size[1]) ? std::min(std::max(size[1], 0.0), H) : 0.0;
            if (!UpdateCurvePlacementMemory(charCount))
                return setError(LE_ERR_MEMORY);
        }
        // Stored label geometry is relative to the window's first corner. The same shift must be
        // applied to each kind of shape, since the placement code gets no other origin from the
        // record.
        const double ox = m_window[0], oy = m_window[1];

        // A missing size gives H = W = 0, so the shape makes no candidate but still reaches the
        // barrier step below.
        if (theme->labelWeight != WeightNone && H > 0 && W > 0) {
            if (theme->position == 0)
                theme->position = PlaceAbove;
            // Counts shapes, not parts. placeLines and placeAreas use it as the upper limit on
            // groups when labels are made per shape or per name.
            ++theme->shapeCount;
            // All parts and rings of this shape share one sequence number, which is how the
            // placement later tells whether two candidates come from the same shape.
            const int32_t sequence = ++m_shapeSequence;
            LabelInfoRec rec{};
            rec.text = pooled;
            rec.user = user;
            // Candidates keep a pointer into m_themes, and placeTheme turns it back into an index
            // by subtraction, so the array must stay where it is once shapes have been added.
            rec.theme = theme;
            rec.sequence = sequence;
            if (ps.kind == ThemePoint) {
                int id = -1;
                // Six doubles, 48 bytes: two distances, height, width and the shifted point.
                // placePoints copies exactly this many back, so the two must change together.
                double* r = static_cast<double*>(MEM_put(m_shapeStore, 48, &id));
                if (!r)
                    return setError(LE_ERR_STORE);
                r[0] = dist[0];
                r[1] = dist[1];
                r[2] = H;
                r[3] = W;
                r[4] = ps.points[0].x - ox;
                r[5] = ps.points[0].y - oy;
                rec.key = 0;
                rec.pointCount = 1;
                rec.recordId = id;
                lastLabel = insertLabel(rec);
                if (!lastLabel)
                    return m_errorCode;
            } else if (ps.kind == ThemeLine) {
                // A gap that is zero or negative falls back to 5 percent of the text height, so H
                // = 10 gives 0.5. The two sides are handled separately.
                const double gap[2] = {dist[0] > 0 ? dist[0] : H * 0.05,
                                       dist[1] > 0 ? dist[1] : H * 0.05};
                double pair[2] = {H, W};
                // Across the line, the text height is what runs along it, so the two extents trade
                // places in the record. Curved labels undo this below.
                if (theme->position & PlaceCrosswise)
                    std::swap(pair[0], pair[1]);
                std::vector<LE_Point>& work = m_shapeWork;
                const int parts = static_cast<int>(ps.parts.size());
                for (int k = 0; k < parts; ++k) {
                    const int from = ps.parts[static_cast<size_t>(k)];
                    const int to = k + 1 < parts ? ps.parts[static_cast<size_t>(k) + 1]
                                                 : static_cast<int>(ps.points.size());
                    // The last part ends at the end of the points. With parts {0, 4} and 10 points
                    // the lengths are 4 and 6.
                    int count = to - from;
                    if (count < 1)
                        continue;
                    work.resize(static_cast<size_t>(count));
                    for (int i = 0; i < count; ++i)
                        work[static_cast<size_t>(i)] =
                            LE_Point{ps.points[static_cast<size_t>(from + i)].x - ox,
                                     ps.points[static_cast<size_t>(from + i)].y - oy};
                    LE_Point* changed[2];
                    LE_Point savedFirst{}, savedLast{};
                    // Clipping can change both the start and the count, so from here on the code
                    // uses first and count, not work and the original length. A part with nothing
                    // left is dropped without an error.
                    LE_Point* first =
                        quickClip(work.data(), &count, changed, savedFirst, savedLast);
                    if (!first || count < 1)
                        continue;
                    int id = -1;
                    // Curved: the size quad and two units per character.
                    const int64_t header = curved ? 3 + 2 * static_cast<int64_t>(charCount) : 2;
                    const int64_t bytes = (count + header) * 16;
                    // The sum is formed in 64 bits because MEM_put takes an int; without this test
                    // a long line could be cut to a wrong size.
                    if (bytes > INT32_MAX)
                        return setError(LE_ERR_STORE);
                    LE_Point* r =
                        static_cast<LE_Point*>(MEM_put(m_shapeStore, static_cast<int>(bytes), &id));
                    if (!r)
                        return setError(LE_ERR_STORE);
                    r[0] = LE_Point{gap[0], gap[1]};
                    r[1] = LE_Point{pair[0], pair[1]};
                    if (curved) {
                        // Curved records keep height and length in their plain order, whatever the
                        // orientation did to the pair above.
                        r[1] = LE_Point{H, W};
                        // Header values are stored in pairs, so the odd value out is padded with
                        // DBL_MAX, here and in the second unit of each character.
                        r[2] = LE_Point{descent, DBL_MAX};
                        for (int32_t i = 0; i < charCount; ++i) {
                            const double* c = &chars[3 * static_cast<size_t>(i)];
                            r[3 + 2 * i] = LE_Point{c[0], c[1]};
                            r[4 + 2 * i] = LE_Point{c[2], DBL_MAX};
                        }
                    }
                    std::memcpy(r + header, first, sizeof(LE_Point) * static_cast<size_t>(count));
                    const double curvedPair[2] = {H, W};
                    // The key uses the clipped points, so it measures the line that can really
                    // take the label. For curved text it gets the same unswapped pair as the
                    // record.
                    rec.key =
                        lineObjectSize(first, count, curved ? curvedPair : pair, theme->position);
                    rec.pointCount = count;
                    rec.recordId = id;
                    lastLabel = insertLabel(rec);
                    if (!lastLabel)
                        return m_errorCode;
                    // Counted per stored part, so a shape with three usable parts adds 3 here but
                    // 1 to shapeCount.
                    ++theme->labelCount;
                }
            } else {
                const int parts = static_cast<int>(ps.parts.size());
                std::vector<LE_Point>& ring = m_shapeWork;
                for (int k = 0; k < parts; ++k) {
                    const int from = ps.parts[static_cast<size_t>(k)];
                    const int to = k + 1 < parts ? ps.parts[static_cast<size_t>(k) + 1]
                                                 : static_cast<int>(ps.points.size());
                    const int n = to - from;
                    // Fewer than three points enclose no area, so such a ring is passed over.
                    if (n < 3)
                        continue;
                    ring.resize(static_cast<size_t>(n));
                    for (int i = 0; i < n; ++i)
                        ring[static_cast<size_t>(i)] =
                            LE_Point{ps.points[static_cast<size_t>(from + i)].x - ox,
                                     ps.points[static_cast<size_t>(from + i)].y - oy};
                    double win[4] = {m_localWindow[0], m_localWindow[1], m_localWindow[2],
                                     m_localWindow[3]};
                    Centroid cand[5];
                    int found = -1;
                    // Outer rings run clockwise; holes yield no label point.
                    CentroidOfRingInWindow(ring.data(), n, win, 1, found, cand, 9);
                    if (found <= 0)
                        continue;
                    // Counted before the tests below, which may still reject a candidate. The
                    // total is therefore an upper limit for the ratio array, not the exact number
                    // of candidates.
                    theme->labelCount += found;
                    for (int c = 0; c < found; ++c) {
                        Centroid& ct = cand[c];
                        const LE_Point p = ct.point;
                        // Written as a negated conjunction so that a NaN coordinate, for which
                        // each comparison is false, is rejected too.
                        if (!(ct.box[0] <= p.x && p.x <= ct.box[2] && ct.box[1] <= p.y &&
                              p.y <= ct.box[3]))
                            continue;
                        // InnerPoint gets the candidate by pointer and may move its point, so the
                        // point is read again and the box test repeated on the new value. Storing
                        // p instead of q would lose that move.
                        if (!InnerPoint(&ct, ring.data(), n))
                            continue;
                        const LE_Point q = ct.point;
                        if (!(ct.box[0] <= q.x && q.x <= ct.box[2] && ct.box[1] <= q.y &&
                              q.y <= ct.box[3]))
                            continue;
                        int id = -1;
                        // Ten doubles, 80 bytes: the six values of a point record and then the box
                        // around the label point. placeAreas copies all ten back.
                        double* r = static_cast<double*>(MEM_put(m_shapeStore, 80, &id));
                        if (!r)
                            return setError(LE_ERR_STORE);
                        r[0] = dist[0];
                        r[1] = dist[1];
                        r[2] = H;
                        r[3] = W;
                        r[4] = q.x;
                        r[5] = q.y;
                        r[6] = ct.box[0];
                        r[7] = ct.box[1];
                        r[8] = ct.box[2];
                        r[9] = ct.box[3];
                        // Says how many times the label would fit in the ring by area: an area of
                        // 500 with H = 10 and W = 5 gives 10. The sign of the area is dropped, and
                        // H * W cannot be zero inside this branch.
                        rec.key = std::fabs(ct.area) / (H * W);
                        rec.pointCount = 1;
                        rec.recordId = id;
                        lastLabel = insertLabel(rec);
                        if (!lastLabel)
                            return m_errorCode;
                    }
                }
            }
        }
        // Barriers do not depend on labels. A shape that made no candidate passes a null
        // lastLabel; otherwise the barrier is tied to the last candidate inserted. The view holds
        // the unshifted coordinates of the whole shape, not the clipped or local ones.
        if (theme->featureWeight != WeightNone) {
            LE_Shape view{static_cast<int32_t>(ps.points.size()),
                          static_cast<int32_t>(ps.parts.size()), ps.parts.data(), ps.points.data()};
            int brc = addToBarrierList(&view, static_cast<WeightEnum>(theme->featureWeight),
                                       lastLabel, dist, size);
            if (brc < 0)
                return brc;
        }
        return 0;
    } catch (const std::bad_alloc&) {
        return setError(LE_ERR_MEMORY);
    }
}

// ---------------------------------------------------------------------------
// The run

namespace {

// Resets the shared place for a new candidate so that nothing from the previous attempt shows
// through. The first two doubles of a point or area record are the distances. The theme index is
// left alone, since placeTheme has set it for the whole theme.
void setPlaceFrom(LabelPlace* place, const double* record, const LabelInfoRec* c) {
    place->offsets[0] = record[0];
    place->offsets[1] = record[1];
    place->user = c->user;
    place->text = c->text;
    place->segmentCount = 0;
    place->status = 0;
    place->candidate[0] = place->candidate[1] = place->candidate[2] = 0;
}

} // namespace

// Tries each point candidate once, in list order, and moves the caller's iterator forward as it
// goes. When it runs to the end, the iterator already stands on the next theme. The theme's
// candidates must lie next to each other in the list.
int LabelEngine::placePoints(ThemeRec* theme, SkipListIterator<LabelInfoRec>& it,
                             PlaceCallback callback, void* user, int* stop) {
    const WeightEnum weight = static_cast<WeightEnum>(theme->labelWeight);
    for (LabelInfoRec* c = it.Element(); c && c->theme == theme; c = it.Next()) {
        const double* r = static_cast<const double*>(MEM_get(m_shapeStore, c->recordId));
        if (!r)
            return setError(LE_ERR_STORE);
        double rec[6];
        // The attempt works on a local copy, so the stored record stays as addShape wrote it.
        std::memcpy(rec, r, sizeof rec);
        setPlaceFrom(m_place, rec, c);
        int res = theme->position == PlaceOnTop
                      ? CreatePointTopLabelStrips(rec, theme->keepUnplaced, c, weight)
                      : CreatePointLabelStrips(rec, theme->keepUnplaced, c, weight);
        if (m_errorCode)
            return m_errorCode;
        // A result of 0 is a placed label and 1 an unplaced one; other results are counted in
        // neither total.
        if (res == 0) {
            ++m_placements;
            int d = deliverPlace(callback, user, m_place);
            // A non-zero answer from delivery ends the run without being an error: the value goes
            // out through stop and LABENG_process returns it. A halt from progressFun further down
            // is a kept error instead.
            if (d != 0) {
                *stop = d;
                return 0;
            }
        } else if (res == 1) {
            ++m_unplacedTotal;
            if (theme->keepUnplaced && writeResult(LabelUnplaced, m_place) != 0)
                return setError(LE_ERR_STORE);
        }
        if (progressFun(2) != 0)
            return setError(LE_ERR_STOPPED);
    }
    return 0;
}

// Works in two rounds. First, each group gets one label from the first of its candidates that
// fits, and the remaining wanted candidates are collected. Only then are those extras tried, so a
// second label of one group cannot take the room of another group's first.
int LabelEngine::placeLines(ThemeRec* theme, SkipListIterator<LabelInfoRec>& it,
                            PlaceCallback callback, void* user, int* stop) {
    const WeightEnum weight = static_cast<WeightEnum>(theme->labelWeight);
    // The constant may hold several bits, so the masked value is compared with the whole constant;
    // a plain non-zero test would also accept a position with just one of them.
    const bool symbolLike = (theme->position & PlaceOnTopHorizontal) == PlaceOnTopHorizontal;
    const int step = theme->howMany == LabelsPerPart ? 2 : 1;
    if (theme->howMany != LabelsPerPart) {
        int rc = combineArcs(it);
        if (rc != 0)
            return setError(rc);
    }
    // Must be chosen after combineArcs, since record ids are looked up in the join store once
    // there is one.
    _MemHandleRec* store = m_joinStore ? m_joinStore : m_shapeStore;
    int room = theme->labelCount;
    if (theme->howMany == LabelsPerShape)
        room = theme->shapeCount;
    else if (theme->howMany == LabelsPerName)
        room = std::min(theme->shapeCount, m_distinctNames);
    int groups = 0;
    LabelRatio* ratios = findLabelRatios(it, room, theme, &groups);
    if (!ratios)
        return setError(LE_ERR_MEMORY);
    std::vector<LabelInfoRec*> extras;
    std::vector<LE_Point> rec;
    std::vector<int32_t> takenSeq;
    // Copies a candidate's record; null when it cannot be read.
    auto fetch = [&](LabelInfoRec* c) -> LE_Point* {
        const int header = lineHeaderUnits(theme, c->text);
        const LE_Point* r = static_cast<const LE_Point*>(MEM_get(store, c->recordId));
        if (!r || c->pointCount < 1)
            return nullptr;
        rec.assign(r, r + header + c->pointCount);
        return rec.data();
    };
    // Returns 0 for placed and 1 for unplaced; a record that cannot be read gives 2 together with
    // a kept error. The text of the place is not set here, so both rounds set it before calling.
    auto attempt = [&](LabelInfoRec* c, bool force) -> int {
        LE_Point* r = fetch(c);
        if (!r) {
            setError(LE_ERR_STORE);
            return 2;
        }
        m_place->offsets[0] = r[0].x;
        m_place->offsets[1] = r[0].y;
        m_place->user = c->user;
        m_place->segmentCount = 0;
        m_place->status = 0;
        m_place->candidate[0] = m_place->candidate[1] = m_place->candidate[2] = 0;
        return symbolLike ? CreateLineSymbolStrips(r, c->pointCount, force, c, weight)
                          : CreateLineLabelStrips(r, c->pointCount, force, c, weight);
    };
    int rc = 0;
    // Takes the groups from the end of the ratio array towards its start.
    for (int g = groups - 1; g >= 0 && rc == 0 && *stop == 0; --g) {
        SkipListIterator<LabelInfoRec> gi(&m_labelList);
        gi.current = ratios[g].node;
        LabelInfoRec* first = gi.Element();
        if (!first)
            continue;
        const UChar* text = first->text;
        m_place->text = text;
        bool placed = false, setAside = false;
        // Starting at 2 means a group in which no candidate was tried writes no unplaced label.
        int last = 2;
        LabelInfoRec* c = first;
        for (; c && c->theme == theme && c->text == text; c = gi.Next()) {
            // A record id of -1 marks an entry with no geometry of its own, so there is nothing to
            // fetch. The second walk below skips these too.
            if (c->recordId == -1)
                continue;
            const bool isFirst = c == first;
            // Only the first candidate is attempted with the force flag, because it stands for the
            // whole group if the group stays unplaced.
            last = attempt(c, isFirst && theme->keepUnplaced);
            if (m_errorCode) {
                rc = m_errorCode;
                break;
            }
            if (isFirst && theme->keepUnplaced && last != 0) {
                // Later attempts overwrite m_place, so the first result is saved now. The segment
                // count is held between 1 and the room in the place, so a count of 0 copies one
                // segment and one too large does not read past the end.
                const int32_t segs = std::min(std::max(m_place->segmentCount, 1), m_placeRoom);
                std::memcpy(m_setAside, m_place, LabelPlace::memorySize(segs));
                setAside = true;
            }
            if (progressFun(step) != 0) {
                rc = setError(LE_ERR_STOPPED);
                break;
            }
            if (last == 0) {
                placed = true;
                break;
            }
        }
        if (rc)
            break;
        if (!placed) {
            // Counted once per group, however many candidates failed.
            ++m_unplacedTotal;
            if (last == 1 && setAside && writeResult(LabelUnplaced, m_setAside) != 0)
                rc = setError(LE_ERR_STORE);
            continue;
        }
        ++m_placements;
        int d = deliverPlace(callback, user, m_place);
        if (d != 0) {
            *stop = d;
            break;
        }
        // Further labels of the group by how many labels the theme makes.
        takenSeq.assign(1, first->sequence);
        int32_t prevSeq = c->sequence;
        // Continues from where the placed candidate left the iterator, so candidates that failed
        // before it are not tried again.
        for (LabelInfoRec* e = gi.Next(); e && e->theme == theme && e->text == text;
             e = gi.Next()) {
            if (e->recordId == -1)
                continue;
            bool take = false;
            switch (theme->howMany) {
            case LabelsPerPart:
                take = true;
                break;
            case LabelsPerShape:
                // Compares with the previous entry only, which works when parts of a shape lie
                // together. After a label placed for sequence 7, entries 7, 7, 8, 8 give one
                // extra, the first 8.
                take = e->sequence != prevSeq;
                break;
            default:
                // Looks through all sequences taken so far, so a shape that comes up again later
                // in the group is still recognised: with 4 taken, entries 6, 4, 6 give a single
                // extra for 6.
                take = std::find(takenSeq.begin(), takenSeq.end(), e->sequence) == takenSeq.end();
                if (take)
                    takenSeq.push_back(e->sequence);
                break;
            }
            prevSeq = e->sequence;
            if (take)
                extras.push_back(e);
        }
    }
    // The extras point to list entries, not into this array, so it can go before the second round.
    oruDelete(ratios);
    if (rc == 0 && *stop == 0 && !extras.empty()) {
        // Shuffling the pointers keeps the extras from being tried in group order, so groups
        // handled early do not get first call on the remaining space.
        m_random.Randomize(extras.data(), static_cast<unsigned>(extras.size()),
                           sizeof(LabelInfoRec*));
        // The index is unsigned, so it is tested before it is lowered; three extras are tried as
        // 2, 1, 0 without wrapping below zero.
        for (size_t k = extras.size(); k-- > 0;) {
            LabelInfoRec* e = extras[k];
            m_place->text = e->text;
            // Extras are not forced, and a failed one is neither counted as unplaced nor written,
            // since its group already has a label.
            int res = attempt(e, false);
            if (m_errorCode) {
                rc = m_errorCode;
                break;
            }
            if (res == 0) {
                ++m_extraPlacements;
                int d = deliverPlace(callback, user, m_place);
                if (d != 0) {
                    *stop = d;
                    break;
                }
            }
        }
    }
    // Comes after the second round because the extras still read their records from this store.
    closeJoinStore();
    return rc;
}

// Gives each group at most one label: candidates are tried in turn until one fits, and there is no
// second round as for lines.
int LabelEngine::placeAreas(ThemeRec* theme, SkipListIterator<LabelInfoRec>& it,
                            PlaceCallback callback, void* user, int* stop) {
    const WeightEnum weight = static_cast<WeightEnum>(theme->labelWeight);
    int room = theme->labelCount;
    if (theme->howMany == LabelsPerShape)
        room = theme->shapeCount;
    else if (theme->howMany == LabelsPerName)
        room = std::min(theme->shapeCount, m_distinctNames);
    int groups = 0;
    LabelRatio* ratios = findLabelRatios(it, room, theme, &groups);
    if (!ratios)
        return setError(LE_ERR_MEMORY);
    int rc = 0;
    for (int g = groups - 1; g >= 0 && rc == 0 && *stop == 0; --g) {
        SkipListIterator<LabelInfoRec> gi(&m_labelList);
        gi.current = ratios[g].node;
        LabelInfoRec* first = gi.Element();
        if (!first)
            continue;
        bool placed = false, setAside = false;
        int last = 2;
        for (LabelInfoRec* c = first; c && c->theme == theme; c = gi.Next()) {
            // The group's extent depends on the theme: per part it is the first candidate alone,
            // per shape the entries with the same sequence, and otherwise those with the same
            // pooled name.
            if (c != first) {
                if (theme->howMany == LabelsPerPart)
                    break;
                if (theme->howMany == LabelsPerShape && c->sequence != first->sequence)
                    break;
                if (theme->howMany != LabelsPerShape && c->text != first->text)
                    break;
            }
            const double* r = static_cast<const double*>(MEM_get(m_shapeStore, c->recordId));
            if (!r) {
                rc = setError(LE_ERR_STORE);
                break;
            }
            double rec[10];
            std::memcpy(rec, r, sizeof rec);
            setPlaceFrom(m_place, rec, c);
            m_place->text = first->text;
            last = CreateAreaLabelStrips(rec, c == first && theme->keepUnplaced, c, weight);
            if (m_errorCode) {
                rc = m_errorCode;
                break;
            }
            // Keeps the result for the first candidate while others are tried, since they reuse
            // m_place. One segment is enough here, unlike for lines, where the count can vary.
            if (c == first && last == 1) {
                std::memcpy(m_setAside, m_place, LabelPlace::memorySize(1));
                m_setAside->user = first->user;
                setAside = true;
            }
            if (progressFun(2) != 0) {
                rc = setError(LE_ERR_STOPPED);
                break;
            }
            if (last == 0) {
                placed = true;
                break;
            }
        }
        if (rc)
            break;
        if (placed) {
            ++m_placements;
            int d = deliverPlace(callback, user, m_place);
            if (d != 0)
                *stop = d;
        } else if (last == 1) {
            ++m_unplacedTotal;
            if (theme->keepUnplaced && setAside && writeResult(LabelUnplaced, m_setAside) != 0)
                rc = setError(LE_ERR_STORE);
        }
    }
    oruDelete(ratios);
    return rc;
}

int LabelEngine::placeTheme(ThemeRec* theme, SkipListIterator<LabelInfoRec>& it,
                            PlaceCallback callback, void* user, int* stop) {
    // The place carries the theme as an index, found from its position in m_themes, and it holds
    // for all labels delivered for this theme.
    m_place->theme = static_cast<int32_t>(theme - m_themes);
    m_place->status = 0;
    // The file for unplaced labels is opened before the first attempt, because the place methods
    // write to it as soon as a label fails.
    if (theme->keepUnplaced && openResultFile(LabelUnplaced) != 0)
        return setError(LE_ERR_STORE);
    switch (theme->type) {
    case ThemePoint:
        return placePoints(theme, it, callback, user, stop);
    case ThemeLine:
        return placeLines(theme, it, callback, user, stop);
    case ThemeArea:
        return placeAreas(theme, it, callback, user, stop);
    default:
        return setError(LE_ERR_SHAPETYPE);
    }
}

// Runs the whole placement once: it walks the candidate list theme by theme, hands each block to
// placeTheme and then closes the run. The result is a kept error if there is one, otherwise the
// callback's stop value, or 0 when all themes were done. Placed labels go to the callback, or to a
// result file that can be read afterwards.
int LabelEngine::LABENG_process(PlaceCallback callback, void* user) {
    // One run per engine: a finished engine's candidates point into stores
    // that are gone.
    if (m_state == StateProcessed || m_state == StateFinished) {
        if (m_labelList.NodeCount() == 0 && m_errorCode == 0)
            return 0;
        return m_errorCode ? m_errorCode : setError(LE_ERR_ORDER);
    }
    // 1. Nothing to place.
    if (m_labelList.NodeCount() == 0) {
        process_end();
        return m_errorCode;
    }
    // 2. Progress: two steps per candidate over the whole run.
    startProgress(2 * static_cast<int64_t>(m_labelList.NodeCount()));
    // 3. Without a callback the placed labels go to a file.
    if (!callback && m_errorCode == 0 && openResultFile(LabelPlaced) != 0)
        setError(LE_ERR_STORE);
    // 4. A kept error refuses the run.
    if (m_errorCode) {
        process_end();
        return m_errorCode;
    }
    int stop = 0;
    SkipListIterator<LabelInfoRec> it(&m_labelList);
    // Placed before the first entry, so the first call of Next yields entry one and an empty start
    // needs no special case.
    it.Reset(RESET_BEFORE_FIRST);
    LabelInfoRec* cur = it.Next();
    int64_t themesDone = 0; // progress steps of the themes placed so far
    while (cur && m_errorCode == 0 && stop == 0) {
        ThemeRec* theme = cur->theme;
        // Each candidate accounts for two steps. The line and area branches
        // step only for the candidates they try, so a theme's remaining
        // steps are given when it ends and the run reaches 100 percent.
        {
            SkipListIterator<LabelInfoRec> count(&m_labelList);
            // A second iterator counts the block from the same node, so the main one stays at the
            // start of the theme for placeTheme. A theme of 3 candidates followed by one of 5
            // brings the running total to 6 and then 16.
            count.current = it.current;
            for (LabelInfoRec* c = count.Element(); c && c->theme == theme; c = count.Next())
                themesDone += 2;
        }
        if (placeTheme(theme, it, callback, user, &stop) != 0)
            break;
        if (stop == 0 && progressTo(themesDone) != 0) {
            setError(LE_ERR_STOPPED);
            break;
        }
        // Skip what is left of the theme's block (after a stop or a group
        // walk that ended early).
        cur = it.Element();
        while (cur && cur->theme == theme)
            cur = it.Next();
    }
    // First labels and extras are counted separately during the run and added up here, also when
    // it was stopped early.
    m_placedTotal = m_placements + m_extraPlacements;
    // Rewinds the result files that were opened, so that reading starts at the first label instead
    // of where writing ended.
    if (m_results[LabelPlaced].fd >= 0)
        m_results[LabelPlaced].readPos = 0;
    if (m_results[LabelUnplaced].fd >= 0)
        m_results[LabelUnplaced].readPos = 0;
    // Set after errors and stops as well, so a second call is turned away at the top instead of
    // running on used stores.
    m_state = StateProcessed;
    process_end();
    // An error outranks a stop value, and process_end may have added one, so the test comes after
    // it.
    if (m_errorCode)
        return m_errorCode;
    return stop;
}

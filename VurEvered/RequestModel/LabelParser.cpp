/*
 * Turns the text attributes of a label renderer into numeric theme parameters and passes them to
 * the label engine. parse must run first: it stores the feature type, resets all parameters to
 * defaults and lets the reader for that type overwrite what the request sets. createLabelTheme
 * then picks the engine call by the stored type. Missing or unknown keywords are no error; the
 * default simply stays.
 */
#include "LabelParser.h"

#include <cstring>

#include "COruUString.h"
#include "COruUStringArray.h"
#include "CVxlAttrImpl.h"
#include "Display.h"
#include "ILabelEngine.h"
#include "IVxlLabelRenderer.h"

namespace {

// One accepted attribute text and the number that is later cast to the matching enum.
struct LabelKeyword {
    const char16_t* text;
    int value;
};

const LabelKeyword kWeights[] = {{u"no_weight", 0}, {u"medium_weight", 2}, {u"high_weight", 3}};
const LabelKeyword kHowMany[] = {{u"no_label", 0},
                                 {u"one_label_per_name", 1},
                                 {u"one_label_per_shape", 2},
                                 {u"one_label_per_part", 3}};
// Shields have no "one_label_per_name" entry, so that text is not recognised for them and
// m_howMany keeps its reset value.
const LabelKeyword kShieldHowMany[] = {
    {u"no_label", 0}, {u"one_label_per_shape", 2}, {u"one_label_per_part", 3}};

// Besides its position value, a keyword can mark up to two cells of the 3 by 5 position matrix.
// Cell 11, for example, is row 2, column 1, as 2 * 5 + 1 = 11.
struct LinePositionKeyword {
    const char16_t* text;
    int value;
    int cells[2]; // row * 5 + column, -1 for none
};

// Combined keywords carry the bits of their parts: PlaceAboveBelow is 1 + 2 = 3, and
// PlaceAtEitherEndAbove is 65 | 129 = 193 with the cells of both ends.
const LinePositionKeyword kLinePositions[] = {
    {u"PlaceNone", 0, {-1, -1}},
    {u"PlaceAbove", 1, {-1, -1}},
    {u"PlaceBelow", 2, {-1, -1}},
    {u"PlaceAboveBelow", 3, {-1, -1}},
    {u"PlaceOnTop", 4, {-1, -1}},
    {u"PlaceLeft", 8, {-1, -1}},
    {u"PlaceRight", 16, {-1, -1}},
    {u"PlaceLeftRight", 24, {-1, -1}},
    {u"PlaceAtStartAbove", 65, {1, -1}},
    {u"PlaceAtStartBelow", 66, {11, -1}},
    {u"PlaceAtStartOnTop", 68, {6, -1}},
    {u"PlaceAtEndAbove", 129, {3, -1}},
    {u"PlaceAtEndBelow", 130, {13, -1}},
    {u"PlaceAtEndOnTop", 132, {8, -1}},
    {u"PlaceAtEitherEndAbove", 193, {1, 3}},
    {u"PlaceAtEitherEndBelow", 194, {11, 13}},
    {u"PlaceAtEitherEndOnTop", 196, {6, 8}},
    {u"PlaceParallel", 256, {-1, -1}},
    {u"PlaceOnTopHorizontal", 1028, {-1, -1}},
};

// Leaves `out` untouched and returns false for a null or unset attribute or an unknown text, which
// lets callers keep their default.
template <size_t N> bool labelLookup(CVxlAttrImpl* attr, const LabelKeyword (&table)[N], int& out) {
    if (!attr || !attr->isSet())
        return false;
    for (const LabelKeyword& k : table) {
        if (attr->getString().isEqualTo(COruUString(k.text))) {
            out = k.value;
            return true;
        }
    }
    return false;
}

// A decimal integer read from its start: blanks skipped, an optional sign,
// digits up to the first other character; no digits read as 0.
int labelReadInt(const COruUString& piece) {
    int i = 0;
    const int n = piece.length();
    while (i < n && (piece[i] == u' ' || piece[i] == u'\t'))
        ++i;
    bool negative = false;
    // The sign is stepped over in either case, but only a minus sets the flag, so "-7x" gives -7
    // and "+7" gives 7.
    if (i < n && (piece[i] == u'-' || piece[i] == u'+'))
        negative = piece[i++] == u'-';
    long long value = 0;
    while (i < n && piece[i] >= u'0' && piece[i] <= u'9') {
        if (value < 1000000000LL)
            value = value * 10 + (piece[i] - u'0');
        ++i;
    }
    return int(negative ? -value : value);
}

} // namespace

// reset does not touch the feature type, so it is set here; with -1, createLabelTheme creates
// nothing and returns 0.
LabelParser::LabelParser() {
    reset();
    m_featureType = -1;
}

void LabelParser::reset() {
    m_featureWeight = WeightNone;
    m_labelWeight = WeightHigh;
    m_bufferRatio = 0.0;
    m_horizontal = 0;
    static const int kPriorities[8] = {2, 2, 1, 4, 5, 3, 2, 4};
    std::memcpy(m_priorities, kPriorities, sizeof m_priorities);
    // The sum of the eight defaults above: 2+2+1+4+5+3+2+4 = 23. Change both together.
    m_prioritySum = 23;
    m_angleCount = 0;
    std::memset(m_angles, 0, sizeof m_angles);
    m_howMany = LabelsPerName;
    // No keyword in kLinePositions has this value, so it means that no position was recognised.
    m_linePosition = 32;
    std::memset(m_matrix, 0, sizeof m_matrix);
}

void LabelParser::parse(IVxlLabelRenderer* renderer, int type) {
    m_featureType = type;
    // Clears what an earlier parse left behind, so one parser can serve several renderers. With a
    // null renderer the defaults remain, and a theme can still be created from them.
    reset();
    if (!renderer)
        return;
    switch (type) {
    case 1:
        parsePoint(renderer);
        break;
    case 2:
        parseLine(renderer);
        break;
    case 3:
        parseArea(renderer);
        break;
    case 0:
        parseShield(renderer);
        break;
    default:
        break;
    }
}

void LabelParser::parseCommon(IVxlLabelRenderer* r) {
    int v = 0;
    if (labelLookup(r->getFeatureWeight(), kWeights, v))
        m_featureWeight = WeightEnum(v);
    if (labelLookup(r->getLabelWeight(), kWeights, v))
        m_labelWeight = WeightEnum(v);
    if (r->getLabelBufferRatio()->isSet())
        m_bufferRatio = r->getLabelBufferRatio()->getDouble();
    if (labelLookup(r->getHowManyLabels(), kHowMany, v))
        m_howMany = HowManyLabelsEnum(v);
}

// Priorities have three forms: unset makes the sum 0, the one keyword sets m_horizontal, and a
// comma list replaces leading entries. "1,0,2" gives 1,0,2,4,5,3,2,4 with sum 3, as the sum covers
// only the entries read.
void LabelParser::parsePoint(IVxlLabelRenderer* r) {
    parseCommon(r);
    CVxlAttrImpl* priorities = r->getLabelPriorities();
    if (!priorities->isSet()) {
        m_prioritySum = 0;
    } else if (priorities->getString() == COruUString(u"LE_PlaceOnTopHorizontal")) {
        m_horizontal = 1;
    } else if (!priorities->getString().isEmpty()) {
        m_prioritySum = 0;
        COruUStringArray pieces;
        priorities->getString().parse(UChar(u','), pieces);
        for (int i = 0; i < pieces.getCount() && i < 8; ++i) {
            m_priorities[i] = labelReadInt(pieces[i]);
            m_prioritySum += m_priorities[i];
        }
    }
    CVxlAttrImpl* angles = r->getRotationalAngles();
    if (angles->isSet() && !angles->getString().isEmpty()) {
        COruUStringArray pieces;
        angles->getString().parse(UChar(u','), pieces);
        // Angles beyond the eighth are dropped, as m_angles has eight places. Each is read as a
        // whole number, so "45.5" becomes 45.
        for (int i = 0; i < pieces.getCount() && m_angleCount < 8; ++i)
            m_angles[m_angleCount++] = double(labelReadInt(pieces[i]));
    }
}

void LabelParser::parseLine(IVxlLabelRenderer* r) {
    parseCommon(r);
    CVxlAttrImpl* position = r->getLineLabelPosition();
    if (!position->isSet())
        return;
    for (const LinePositionKeyword& k : kLinePositions) {
        if (position->getString().isEqualTo(COruUString(k.text))) {
            m_linePosition = k.value;
            for (int cell : k.cells)
                if (cell >= 0)
                    m_matrix[cell] = 1;
            return;
        }
    }
}

void LabelParser::parseArea(IVxlLabelRenderer* r) {
    parseCommon(r);
}

// parseCommon is not called, so weights and buffer ratio stay at their defaults. The position is
// fixed to the value of PlaceOnTopHorizontal.
void LabelParser::parseShield(IVxlLabelRenderer* r) {
    m_linePosition = 1028;
    int v = 0;
    if (labelLookup(r->getHowManyLabels(), kShieldHowMany, v))
        m_howMany = HowManyLabelsEnum(v);
}

int LabelParser::createLabelTheme(Display& display) {
    TOruRef<ILabelEngine> engine(display.getLabelEngine());
    if (!engine)
        return 0;
    switch (m_featureType) {
    case 1:
        // With angles given, the priorities are passed only if their sum is above 0; without
        // angles, they are left out only for horizontal placement.
        if (m_angleCount > 0)
            return engine->createPointTheme(m_featureWeight, m_labelWeight, m_bufferRatio,
                                            m_prioritySum > 0 ? m_priorities : nullptr,
                                            m_angleCount, m_angles);
        return engine->createPointTheme(m_featureWeight, m_labelWeight, m_bufferRatio,
                                        m_horizontal == 1 ? nullptr : m_priorities, 0, nullptr);
    // Shield labels are created as line themes, using the position parseShield fixed.
    case 0:
    case 2:
        return engine->createLineTheme(m_featureWeight, m_labelWeight, m_bufferRatio, m_howMany,
                                       LabelPositionEnum(m_linePosition), m_matrix);
    case 3:
        return engine->createAreaTheme(m_featureWeight, m_labelWeight, m_bufferRatio, m_howMany);
    default:
        return 0;
    }
}

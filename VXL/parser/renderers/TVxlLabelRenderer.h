/*
 * Supplies label renderers with their placement attributes. The enum numbers the attributes, one
 * table says how each is read and another how each is written, and all three index the same
 * m_place array. A derived class calls readPlacement from its read, and writePlacement while its
 * start tag is still open. The getters point into m_place, so what they return lives only as long
 * as the renderer.
 */
#pragma once

#include "VxlForward.h"

#include "CFormatter.h"
#include "CVxlAttrImpl.h"
#include "TVxlRenderer.h"
#include "TVxlSymbol.h"

// The placement attributes of both label renderers, in reading and writing order.
enum VxlLabelPlacement {
    VXL_LP_FEATUREWEIGHT,
    VXL_LP_LABELWEIGHT,
    VXL_LP_LABELBUFFERRATIO,
    VXL_LP_LABELPRIORITIES,
    VXL_LP_ROTATIONALANGLES,
    VXL_LP_HOWMANYLABELS,
    VXL_LP_LINELABELPOSITION,
    VXL_LP_COUNT
};

// Rows must stand in enum order, as the position picks the slot: labelbufferratio is the third row
// because VXL_LP_LABELBUFFERRATIO is 2. The fixed size rejects a surplus row, but a forgotten one
// compiles as a zeroed entry.
inline const VxlAttrSpec kVxlLabelPlacementAttrs[VXL_LP_COUNT] = {
    {u"featureweight", CVxlAttr::STRING},     {u"labelweight", CVxlAttr::STRING},
    {u"labelbufferratio", CVxlAttr::DOUBLE},  {u"labelpriorities", CVxlAttr::STRING},
    {u"rotationalangles", CVxlAttr::STRING},  {u"howmanylabels", CVxlAttr::STRING},
    {u"linelabelposition", CVxlAttr::STRING},
};

inline const VxlAttrOut kVxlLabelPlacementOut[VXL_LP_COUNT] = {
    {VXL_LP_FEATUREWEIGHT, VXL_WRITE_TEXT, nullptr},
    {VXL_LP_LABELWEIGHT, VXL_WRITE_TEXT, nullptr},
    {VXL_LP_LABELBUFFERRATIO, VXL_WRITE_NUMBER, nullptr},
    {VXL_LP_LABELPRIORITIES, VXL_WRITE_TEXT, nullptr},
    {VXL_LP_ROTATIONALANGLES, VXL_WRITE_TEXT, nullptr},
    {VXL_LP_HOWMANYLABELS, VXL_WRITE_TEXT, nullptr},
    {VXL_LP_LINELABELPOSITION, VXL_WRITE_TEXT, nullptr},
};

// The part both label renderers share: the ids of IVxlRenderer and
// IVxlLabelRenderer and the seven placement attributes with their getters.
template <class Interface, long OwnId>
class TVxlLabelRenderer : public TVxlRenderer<Interface, OwnId, VXL_IID_LABELRENDERER> {
  public:
    TVxlLabelRenderer(COruUString& prefix, CContext* parent)
        : TVxlRenderer<Interface, OwnId, VXL_IID_LABELRENDERER>(prefix, parent) {
        // The base is a template that depends on the parameters, so context() is found only when
        // called through this.
        vxlInitAttrTable(this->context(), m_place, VXL_LP_COUNT);
    }

    CVxlAttrImpl* getFeatureWeight() override { return &m_place[VXL_LP_FEATUREWEIGHT]; }
    CVxlAttrImpl* getLabelWeight() override { return &m_place[VXL_LP_LABELWEIGHT]; }
    CVxlAttrImpl* getLabelBufferRatio() override { return &m_place[VXL_LP_LABELBUFFERRATIO]; }
    CVxlAttrImpl* getLabelPriorities() override { return &m_place[VXL_LP_LABELPRIORITIES]; }
    CVxlAttrImpl* getRotationalAngles() override { return &m_place[VXL_LP_ROTATIONALANGLES]; }
    CVxlAttrImpl* getHowManyLabels() override { return &m_place[VXL_LP_HOWMANYLABELS]; }
    CVxlAttrImpl* getLineLabelPosition() override { return &m_place[VXL_LP_LINELABELPOSITION]; }

  protected:
    // Placement is optional: the rows name no status for a missing attribute and the result is not
    // passed on, so a derived read carries on whatever is found.
    void readPlacement(xercesc::DOMElement* element) {
        vxlReadAttrTable(element, kVxlLabelPlacementAttrs, m_place, 0, VXL_LP_COUNT);
    }
    // Each placement attribute that is set, escaped; the ratio printed by
    // `formatter` (the context's when null).
    void writePlacement(COruUString& out, CFormatter* formatter) {
        vxlWriteAttrTable(out, kVxlLabelPlacementAttrs, kVxlLabelPlacementOut, VXL_LP_COUNT,
                          m_place, formatter, 1);
    }

    CVxlAttrImpl m_place[VXL_LP_COUNT];
};

#pragma once

#include "VxlForward.h"

#include "CVxlAttrImpl.h"
#include "IVxlDataset.h"
#include "TVxlObject.h"

class COruObjectList;

// DATASET: either fromlayer (the dataset of another layer of the service)
// or name, type and workspace (required); description, showcolormaplegend
// and every PARTITION child.
class CVxlDatasetImpl : public TVxlObject<IVxlDataset, VXL_IID_DATASET> {
  public:
    explicit CVxlDatasetImpl(CContext* parent);
    ~CVxlDatasetImpl() override;

    int read(xercesc::DOMElement* element);
    void toString(COruUString& out, CFormatter* formatter) override;

    COruObjectList* getPartitions() override;
    CVxlAttrImpl* getName() override { return &m_name; }
    CVxlAttrImpl* getType() override { return &m_type; }
    CVxlAttrImpl* getWorkspace() override { return &m_workspace; }
    CVxlAttrImpl* getFromLayer() override { return &m_fromLayer; }
    CVxlAttrImpl* getDescription() override { return &m_description; }
    CVxlAttrImpl* getShowRendererInLegend() override { return &m_showColorMapLegend; }

  private:
    COruObjectList* m_pPartitions;
    CVxlAttrImpl m_name;
    CVxlAttrImpl m_type;
    CVxlAttrImpl m_workspace;
    CVxlAttrImpl m_fromLayer;
    CVxlAttrImpl m_description;
    CVxlAttrImpl m_showColorMapLegend;
};

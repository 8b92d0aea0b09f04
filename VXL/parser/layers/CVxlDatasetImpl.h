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
    // The attributes in reading order.
    enum Attr {
        A_FROMLAYER,
        A_NAME,
        A_TYPE,
        A_WORKSPACE,
        A_DESCRIPTION,
        A_SHOWCOLORMAPLEGEND,
        A_COUNT
    };

    explicit CVxlDatasetImpl(CContext* parent);
    ~CVxlDatasetImpl() override;

    int read(xercesc::DOMElement* element);
    void toString(COruUString& out, CFormatter* formatter) override;

    COruObjectList* getPartitions() override;
    CVxlAttrImpl* getName() override { return &m_attrs[A_NAME]; }
    CVxlAttrImpl* getType() override { return &m_attrs[A_TYPE]; }
    CVxlAttrImpl* getWorkspace() override { return &m_attrs[A_WORKSPACE]; }
    CVxlAttrImpl* getFromLayer() override { return &m_attrs[A_FROMLAYER]; }
    CVxlAttrImpl* getDescription() override { return &m_attrs[A_DESCRIPTION]; }
    CVxlAttrImpl* getShowRendererInLegend() override { return &m_attrs[A_SHOWCOLORMAPLEGEND]; }

  private:
    COruObjectList* m_pPartitions;
    CVxlAttrImpl m_attrs[A_COUNT];
};

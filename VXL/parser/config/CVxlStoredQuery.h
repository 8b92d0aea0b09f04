#pragma once

#include "VxlForward.h"

#include "CVxlAttrImpl.h"
#include "IVxlStoredQuery.h"
#include "TVxlObject.h"

class COruObjectList;
class CVxlQueryImpl;

// STOREDQUERY: a name, the first QUERY child and every SQVAR child; the
// field prefix of an engine layer reaches the query and the variables.
class CVxlStoredQuery : public TVxlObject<IVxlStoredQuery, VXL_IID_STOREDQUERY> {
  public:
    // The attributes in reading order.
    enum Attr { A_NAME, A_COUNT };

    explicit CVxlStoredQuery(CContext* parent);
    CVxlStoredQuery(COruUString& prefix, CContext* parent);
    ~CVxlStoredQuery() override;

    int read(xercesc::DOMElement* element);
    void fixShapeField(COruUString& shapeField);
    void toString(COruUString& out, CFormatter* formatter) override;

    IVxlQuery* getQuery() override;
    COruObjectList* getSQVars() override;
    CVxlAttrImpl* getName() override { return &m_attrs[A_NAME]; }

  private:
    CVxlQueryImpl* m_pQuery = nullptr;
    COruObjectList* m_pVars;
    CVxlAttrImpl m_attrs[A_COUNT];
    COruUString m_prefix;
};

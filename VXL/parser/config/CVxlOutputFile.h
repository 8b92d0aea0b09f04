#pragma once

#include "VxlForward.h"

#include "CVxlAttrImpl.h"
#include "IVxlOutputFile.h"
#include "TVxlObject.h"

class COruObjectList;

// OUTPUTFILE: the file a layer is extracted into (a bare file name) and its
// OUTPUTFIELD children, whose names get the field prefix.
class CVxlOutputFile : public TVxlObject<IVxlOutputFile, VXL_IID_OUTPUTFILE> {
  public:
    // The attributes in reading order.
    enum Attr { A_FILE, A_COUNT };

    explicit CVxlOutputFile(CContext* parent);
    CVxlOutputFile(COruUString& prefix, CContext* parent);
    ~CVxlOutputFile() override;

    int read(xercesc::DOMElement* element);
    void toString(COruUString& out, CFormatter* formatter) override;

    COruObjectList* getOutputFields() override;
    CVxlAttrImpl* getFile() override { return &m_attrs[A_FILE]; }

  private:
    COruObjectList* m_pFields;
    CVxlAttrImpl m_attrs[A_COUNT];
    COruUString m_prefix;
};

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
    explicit CVxlOutputFile(CContext* parent);
    CVxlOutputFile(COruUString& prefix, CContext* parent);
    ~CVxlOutputFile() override;

    int read(xercesc::DOMElement* element);
    void toString(COruUString& out, CFormatter* formatter) override;

    COruObjectList* getOutputFields() override;
    CVxlAttrImpl* getFile() override { return &m_file; }

  private:
    COruObjectList* m_pFields;
    CVxlAttrImpl m_file;
    COruUString m_prefix;
};

#pragma once

#include "VxlForward.h"

#include "CVxlAttrImpl.h"
#include "IVxlOutput.h"
#include "TVxlObject.h"

// OUTPUT: type and method always; with the output permission also the map's
// and the legend's file name, URL, directory and base URL, each pair
// required together. File names and directories that could step out of
// the place the service writes to are refused.
class CVxlOutput : public TVxlObject<IVxlOutput, VXL_IID_OUTPUT> {
  public:
    // The attributes in reading order.
    enum Attr {
        A_TYPE,
        A_METHOD,
        A_NAME,
        A_URL,
        A_PATH,
        A_BASEURL,
        A_LEGENDNAME,
        A_LEGENDURL,
        A_LEGENDPATH,
        A_LEGENDBASEURL,
        A_COUNT
    };

    CVxlOutput(CContext* parent, int allowOutput);

    int read(xercesc::DOMElement* element);
    void toString(COruUString& out, CFormatter* formatter) override;

    CVxlAttrImpl* getType() override { return &m_attrs[A_TYPE]; }
    CVxlAttrImpl* getMethod() override { return &m_attrs[A_METHOD]; }
    CVxlAttrImpl* getName() override { return &m_attrs[A_NAME]; }
    CVxlAttrImpl* getPath() override { return &m_attrs[A_PATH]; }
    CVxlAttrImpl* getURL() override { return &m_attrs[A_URL]; }
    CVxlAttrImpl* getBaseURL() override { return &m_attrs[A_BASEURL]; }
    CVxlAttrImpl* getLegendName() override { return &m_attrs[A_LEGENDNAME]; }
    CVxlAttrImpl* getLegendPath() override { return &m_attrs[A_LEGENDPATH]; }
    CVxlAttrImpl* getLegendURL() override { return &m_attrs[A_LEGENDURL]; }
    CVxlAttrImpl* getLegendBaseURL() override { return &m_attrs[A_LEGENDBASEURL]; }

    // A bare file name: not empty, no directory separator, not "." or "..".
    static bool isPlainFileName(const COruUString& name);
    // A directory without a ".." step.
    static bool isSafeDirectory(const COruUString& path);

  private:
    int m_allowOutput;
    CVxlAttrImpl m_attrs[A_COUNT];
};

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
    CVxlOutput(CContext* parent, int allowOutput);

    int read(xercesc::DOMElement* element);
    void toString(COruUString& out, CFormatter* formatter) override;

    CVxlAttrImpl* getType() override { return &m_type; }
    CVxlAttrImpl* getMethod() override { return &m_method; }
    CVxlAttrImpl* getName() override { return &m_name; }
    CVxlAttrImpl* getPath() override { return &m_path; }
    CVxlAttrImpl* getURL() override { return &m_url; }
    CVxlAttrImpl* getBaseURL() override { return &m_baseURL; }
    CVxlAttrImpl* getLegendName() override { return &m_legendName; }
    CVxlAttrImpl* getLegendPath() override { return &m_legendPath; }
    CVxlAttrImpl* getLegendURL() override { return &m_legendURL; }
    CVxlAttrImpl* getLegendBaseURL() override { return &m_legendBaseURL; }

    // A bare file name: not empty, no directory separator, not "." or "..".
    static bool isPlainFileName(const COruUString& name);
    // A directory without a ".." step.
    static bool isSafeDirectory(const COruUString& path);

  private:
    int m_allowOutput;
    CVxlAttrImpl m_type;
    CVxlAttrImpl m_method;
    CVxlAttrImpl m_name;
    CVxlAttrImpl m_url;
    CVxlAttrImpl m_path;
    CVxlAttrImpl m_baseURL;
    CVxlAttrImpl m_legendName;
    CVxlAttrImpl m_legendURL;
    CVxlAttrImpl m_legendPath;
    CVxlAttrImpl m_legendBaseURL;
};

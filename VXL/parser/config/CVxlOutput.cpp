#include "CVxlOutput.h"

#include "CFormatter.h"
#include "VxlDom.h"
#include "VxlElementIO.h"
#include "VxlStatus.h"

namespace {
bool isSeparator(UChar c) {
    return c == u'/' || c == u'\\';
}

// Reads a pair of attributes that are given together: `first` alone gives
// `firstAlone`, `second` alone `secondAlone`. A value that fails `safe`
// (the file name or the directory of the pair) is refused with the status
// that names it and stays unset.
int readPair(xercesc::DOMElement* e, CVxlAttrImpl& first, const char16_t* firstName,
             CVxlAttrImpl& second, const char16_t* secondName, int firstAlone, int secondAlone,
             bool (*safe)(const COruUString&)) {
    first.set(vxlAttribute(e, firstName), CVxlAttr::STRING, false);
    second.set(vxlAttribute(e, secondName), CVxlAttr::STRING, false);
    if (first.isSet() && !safe(first.getString())) {
        first.set(u"", CVxlAttr::STRING, false);
        return secondAlone;
    }
    if (first.isSet() && !second.isSet())
        return firstAlone;
    if (second.isSet() && !first.isSet())
        return secondAlone;
    return VXL_SUCCESS;
}
} // namespace

bool CVxlOutput::isPlainFileName(const COruUString& name) {
    if (name.isEmpty() || name == icu::UnicodeString(u".") || name == icu::UnicodeString(u".."))
        return false;
    for (int32_t i = 0; i < name.length(); ++i)
        if (isSeparator(name.charAt(i)) || name.charAt(i) == 0)
            return false;
    return true;
}

bool CVxlOutput::isSafeDirectory(const COruUString& path) {
    int32_t start = 0;
    int32_t n = path.length();
    for (int32_t i = 0; i <= n; ++i) {
        if (i < n && path.charAt(i) == 0)
            return false;
        if (i == n || isSeparator(path.charAt(i))) {
            if (i - start == 2 && path.charAt(start) == u'.' && path.charAt(start + 1) == u'.')
                return false;
            start = i + 1;
        }
    }
    return true;
}

CVxlOutput::CVxlOutput(CContext* parent, int allowOutput)
    : TVxlObject(parent), m_allowOutput(allowOutput) {
    initAttributes(m_type, m_method, m_name, m_url, m_path, m_baseURL, m_legendName, m_legendURL,
                   m_legendPath, m_legendBaseURL);
}

int CVxlOutput::read(xercesc::DOMElement* element) {
    vxlTagName(element, m_tagName);
    m_type.set(vxlAttribute(element, u"type"), CVxlAttr::STRING, false);
    m_method.set(vxlAttribute(element, u"method"), CVxlAttr::STRING, false);
    if (!m_allowOutput)
        return VXL_SUCCESS;
    // The file names must stay inside their directory, and the directories
    // must not climb out of where they point.
    int status = readPair(element, m_name, u"name", m_url, u"url", VXL_OUTPUT_ATTR_REQUIRED_URL,
                          VXL_OUTPUT_ATTR_REQUIRED_NAME, isPlainFileName);
    if (status != VXL_SUCCESS)
        return status;
    status =
        readPair(element, m_path, u"path", m_baseURL, u"baseurl", VXL_OUTPUT_ATTR_REQUIRED_BASEURL,
                 VXL_OUTPUT_ATTR_REQUIRED_PATH, isSafeDirectory);
    if (status != VXL_SUCCESS)
        return status;
    status = readPair(element, m_legendName, u"legendname", m_legendURL, u"legendurl",
                      VXL_OUTPUT_ATTR_REQUIRED_LEGENDURL, VXL_OUTPUT_ATTR_REQUIRED_LEGENDNAME,
                      isPlainFileName);
    if (status != VXL_SUCCESS)
        return status;
    return readPair(element, m_legendPath, u"legendpath", m_legendBaseURL, u"legendbaseurl",
                    VXL_OUTPUT_ATTR_REQUIRED_LEGENDBASEURL, VXL_OUTPUT_ATTR_REQUIRED_LEGENDPATH,
                    isSafeDirectory);
}

void CVxlOutput::toString(COruUString& out, CFormatter* formatter) {
    out.append(u"<OUTPUT");
    const struct {
        const char16_t* name;
        CVxlAttrImpl* attr;
    } attrs[] = {{u"type", &m_type},
                 {u"name", &m_name},
                 {u"url", &m_url},
                 {u"path", &m_path},
                 {u"baseurl", &m_baseURL},
                 {u"method", &m_method},
                 {u"legendpath", &m_legendPath},
                 {u"legendname", &m_legendName},
                 {u"legendurl", &m_legendURL},
                 {u"legendbaseurl", &m_legendBaseURL}};
    for (const auto& a : attrs)
        if (a.attr->isSet())
            vxlAppendAttr(out, a.name, *a.attr, formatter, true);
    out.append(u"/>\r\n");
}

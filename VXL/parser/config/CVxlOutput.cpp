#include "CVxlOutput.h"

#include <iterator>

#include "CFormatter.h"
#include "VxlAttrTable.h"
#include "VxlDom.h"
#include "VxlElementIO.h"
#include "VxlStatus.h"

namespace {
bool isSeparator(UChar c) {
    return c == u'/' || c == u'\\';
}

// Pairs of attributes that are given together follow each other: a file
// name and its URL, a directory and its base URL.
const VxlAttrSpec kOutputAttrs[] = {
    {u"type", CVxlAttr::STRING},       {u"method", CVxlAttr::STRING},
    {u"name", CVxlAttr::STRING},       {u"url", CVxlAttr::STRING},
    {u"path", CVxlAttr::STRING},       {u"baseurl", CVxlAttr::STRING},
    {u"legendname", CVxlAttr::STRING}, {u"legendurl", CVxlAttr::STRING},
    {u"legendpath", CVxlAttr::STRING}, {u"legendbaseurl", CVxlAttr::STRING},
};
static_assert(std::size(kOutputAttrs) == CVxlOutput::A_COUNT, "one row per attribute");

const VxlAttrOut kOutputWritten[] = {
    {CVxlOutput::A_TYPE, VXL_WRITE_NUMBER},       {CVxlOutput::A_NAME, VXL_WRITE_NUMBER},
    {CVxlOutput::A_URL, VXL_WRITE_NUMBER},        {CVxlOutput::A_PATH, VXL_WRITE_NUMBER},
    {CVxlOutput::A_BASEURL, VXL_WRITE_NUMBER},    {CVxlOutput::A_METHOD, VXL_WRITE_NUMBER},
    {CVxlOutput::A_LEGENDPATH, VXL_WRITE_NUMBER}, {CVxlOutput::A_LEGENDNAME, VXL_WRITE_NUMBER},
    {CVxlOutput::A_LEGENDURL, VXL_WRITE_NUMBER},  {CVxlOutput::A_LEGENDBASEURL, VXL_WRITE_NUMBER},
};

// Reads the pair of attributes at `first` and the one after it: the first
// alone gives `firstAlone`, the second alone `secondAlone`. A first value
// that fails `safe` (the file name or the directory of the pair) is refused
// with the status that names it and stays unset.
int readOutputPair(xercesc::DOMElement* e, CVxlAttrImpl* attrs, int first, int firstAlone,
                   int secondAlone, bool (*safe)(const COruUString&)) {
    vxlReadAttrTable(e, kOutputAttrs, attrs, first, first + 2);
    CVxlAttrImpl& a = attrs[first];
    CVxlAttrImpl& b = attrs[first + 1];
    if (a.isSet() && !safe(a.getString())) {
        a.set(u"", CVxlAttr::STRING, false);
        vxlNoteUnusableOutputAttribute(secondAlone);
        return secondAlone;
    }
    if (a.isSet() && !b.isSet())
        return firstAlone;
    if (b.isSet() && !a.isSet())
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
    vxlInitAttrTable(context(), m_attrs, A_COUNT);
}

int CVxlOutput::read(xercesc::DOMElement* element) {
    vxlTagName(element, m_tagName);
    vxlReadAttrTable(element, kOutputAttrs, m_attrs, A_TYPE, A_NAME);
    if (!m_allowOutput)
        return VXL_SUCCESS;
    vxlNoteUnusableOutputAttribute(0);
    // The file names must stay inside their directory, and the directories
    // must not climb out of where they point.
    int status = readOutputPair(element, m_attrs, A_NAME, VXL_OUTPUT_ATTR_REQUIRED_URL,
                                VXL_OUTPUT_ATTR_REQUIRED_NAME, isPlainFileName);
    if (status != VXL_SUCCESS)
        return status;
    status = readOutputPair(element, m_attrs, A_PATH, VXL_OUTPUT_ATTR_REQUIRED_BASEURL,
                            VXL_OUTPUT_ATTR_REQUIRED_PATH, isSafeDirectory);
    if (status != VXL_SUCCESS)
        return status;
    status = readOutputPair(element, m_attrs, A_LEGENDNAME, VXL_OUTPUT_ATTR_REQUIRED_LEGENDURL,
                            VXL_OUTPUT_ATTR_REQUIRED_LEGENDNAME, isPlainFileName);
    if (status != VXL_SUCCESS)
        return status;
    return readOutputPair(element, m_attrs, A_LEGENDPATH, VXL_OUTPUT_ATTR_REQUIRED_LEGENDBASEURL,
                          VXL_OUTPUT_ATTR_REQUIRED_LEGENDPATH, isSafeDirectory);
}

void CVxlOutput::toString(COruUString& out, CFormatter* formatter) {
    out.append(u"<OUTPUT");
    vxlWriteAttrTable(out, kOutputAttrs, kOutputWritten, std::size(kOutputWritten), m_attrs,
                      formatter, 1);
    out.append(u"/>\r\n");
}

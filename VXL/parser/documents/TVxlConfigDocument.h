#pragma once

#include "VxlForward.h"
#include <iterator>

#include <unicode/uchar.h>

#include "CFormatter.h"
#include "COruUString.h"
#include "CVxlEnvironment.h"
#include "CVxlMap.h"
#include "IVxlScreen.h"
#include "IVxlSeparators.h"
#include "TVxlDocument.h"
#include "VxlAttrTable.h"
#include "VxlDom.h"
#include "VxlElementIO.h"
#include "VxlObjectListIO.h"
#include "VxlStatus.h"

// The attributes of the CONFIG element: its type, and for Base64 content
// ("bin") the extension of the file it holds.
enum VxlConfigAttr { VXL_CONFIGATTR_TYPE, VXL_CONFIGATTR_EXT, VXL_CONFIGATTR_COUNT };
inline constexpr VxlAttrSpec kVxlConfigAttrs[] = {{u"type", CVxlAttr::STRING},
                                                  {u"ext", CVxlAttr::STRING}};
static_assert(std::size(kVxlConfigAttrs) == VXL_CONFIGATTR_COUNT, "one row per attribute");
inline constexpr VxlAttrOut kVxlConfigWritten[] = {{VXL_CONFIGATTR_TYPE, VXL_WRITE_TEXT},
                                                   {VXL_CONFIGATTR_EXT, VXL_WRITE_TEXT}};

// What CONFIG, ADDSERVICE and CHANGESERVICE share: the configuration body
// (type, Base64 content and ext, the ENVIRONMENT they keep, the MAP) and its
// writer. Interface derives from IVxlConfig.
template <class Interface, long... Ids>
class TVxlConfigDocument : public TVxlDocument<Interface, VXL_IID_CONFIG, Ids...> {
    using Base = TVxlDocument<Interface, VXL_IID_CONFIG, Ids...>;

  public:
    explicit TVxlConfigDocument(CContext* parent) : Base(parent) {
        vxlInitAttrTable(this->context(), m_attrs, VXL_CONFIGATTR_COUNT);
        this->initAttributes(m_content);
    }
    ~TVxlConfigDocument() override {
        oruRelease(m_pEnvironment);
        oruRelease(m_pMap);
    }

    IVxlEnvironment* getEnvironment() override {
        return oruWithRef<IVxlEnvironment>(m_pEnvironment);
    }
    IVxlMap* getMap() override { return oruWithRef<IVxlMap>(m_pMap); }
    CVxlAttrImpl* getBase64EncodedContent() override { return &m_content; }
    CVxlAttrImpl* getExt() override { return &m_attrs[VXL_CONFIGATTR_EXT]; }
    // The CONFIG element's type ("bin" for Base64 content).
    CVxlAttrImpl* getConfigType() { return &m_attrs[VXL_CONFIGATTR_TYPE]; }
    // The resolution the map was read with.
    double getMapDPI() { return this->context()->getDPI(); }

  protected:
    // Reads the CONFIG element `config`. A failing ENVIRONMENT is kept with
    // `keepFailedEnvironment`; with `takeDpi` its SCREEN sets the DPI with
    // which the map is read.
    int readConfigBody(xercesc::DOMElement* config, bool keepFailedEnvironment, bool takeDpi) {
        vxlReadAttrTable(config, kVxlConfigAttrs, m_attrs, VXL_CONFIGATTR_TYPE, VXL_CONFIGATTR_EXT);
        CVxlAttrImpl& type = m_attrs[VXL_CONFIGATTR_TYPE];
        if (type.isSet() &&
            type.getString().caseCompare(icu::UnicodeString(u"bin"), U_FOLD_CASE_DEFAULT) == 0) {
            xercesc::DOMNode* first = config->getFirstChild();
            const XMLCh* value = first ? first->getNodeValue() : nullptr;
            if (value)
                m_content.set(reinterpret_cast<const UChar*>(value), CVxlAttr::STRING, false);
            vxlReadAttrTable(config, kVxlConfigAttrs, m_attrs, VXL_CONFIGATTR_EXT,
                             VXL_CONFIGATTR_COUNT);
            return VXL_SUCCESS;
        }
        DOMElement* found = nullptr;
        if (findChild(config, "ENVIRONMENT", &found)) {
            int status = vxlCreateAndRead<CVxlEnvironment>(
                m_pEnvironment, VxlPlace::LAST,
                keepFailedEnvironment ? VxlFailed::KEEP : VxlFailed::DROP, found, this->context());
            if (status != VXL_SUCCESS)
                return status;
            applySeparators(takeDpi);
        }
        if (!findChild(config, "MAP", &found))
            return VXL_MAP_TAGNOTFOUND;
        return vxlCreateAndRead<CVxlMap>(m_pMap, VxlPlace::LAST, VxlFailed::KEEP, found,
                                         this->context());
    }

    // "<CONFIG" type ext ">" environment map "</CONFIG>".
    void writeConfigBody(COruUString& out, CFormatter* formatter) {
        out.append(u"<CONFIG");
        // Values go back escaped: request content never becomes markup of
        // a stored configuration.
        vxlWriteAttrTable(out, kVxlConfigAttrs, kVxlConfigWritten, std::size(kVxlConfigWritten),
                          m_attrs, formatter, 1);
        out.append(u">\r\n");
        if (m_pEnvironment)
            m_pEnvironment->toString(out, formatter);
        if (m_pMap)
            m_pMap->toString(out, formatter);
        out.append(u"</CONFIG>\r\n");
    }

  private:
    void applySeparators(bool takeDpi) {
        vxlApplySeparators(m_pEnvironment, this->context(), this->m_cSeparator, this->m_tSeparator,
                           takeDpi);
    }

    CVxlEnvironment* m_pEnvironment = nullptr;
    CVxlMap* m_pMap = nullptr;
    CVxlAttrImpl m_attrs[VXL_CONFIGATTR_COUNT];
    CVxlAttrImpl m_content;
};

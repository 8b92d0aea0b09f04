#pragma once

#include "VxlForward.h"
#include <unicode/uchar.h>

#include "CFormatter.h"
#include "COruUString.h"
#include "CVxlEnvironment.h"
#include "CVxlMap.h"
#include "IVxlScreen.h"
#include "IVxlSeparators.h"
#include "TVxlDocument.h"
#include "VxlDom.h"
#include "VxlElementIO.h"
#include "VxlObjectListIO.h"
#include "VxlStatus.h"

// What CONFIG, ADDSERVICE and CHANGESERVICE share: the configuration body
// (type, Base64 content and ext, the ENVIRONMENT they keep, the MAP) and its
// writer. Interface derives from IVxlConfig.
template <class Interface, long... Ids>
class TVxlConfigDocument : public TVxlDocument<Interface, VXL_IID_CONFIG, Ids...> {
    using Base = TVxlDocument<Interface, VXL_IID_CONFIG, Ids...>;

  public:
    explicit TVxlConfigDocument(CContext* parent) : Base(parent) {
        this->initAttributes(m_configType, m_content, m_ext);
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
    CVxlAttrImpl* getExt() override { return &m_ext; }
    // The CONFIG element's type ("bin" for Base64 content).
    CVxlAttrImpl* getConfigType() { return &m_configType; }
    // The resolution the map was read with.
    double getMapDPI() { return this->context()->getDPI(); }

  protected:
    // Reads the CONFIG element `config`. A failing ENVIRONMENT is kept with
    // `keepFailedEnvironment`; with `takeDpi` its SCREEN sets the DPI with
    // which the map is read.
    int readConfigBody(xercesc::DOMElement* config, bool keepFailedEnvironment, bool takeDpi) {
        m_configType.set(vxlAttribute(config, u"type"), CVxlAttr::STRING, false);
        if (m_configType.isSet() && m_configType.getString().caseCompare(
                                        icu::UnicodeString(u"bin"), U_FOLD_CASE_DEFAULT) == 0) {
            xercesc::DOMNode* first = config->getFirstChild();
            const XMLCh* value = first ? first->getNodeValue() : nullptr;
            if (value)
                m_content.set(reinterpret_cast<const UChar*>(value), CVxlAttr::STRING, false);
            m_ext.set(vxlAttribute(config, u"ext"), CVxlAttr::STRING, false);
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
        if (m_configType.isSet())
            vxlAppendAttr(out, u"type", m_configType.getString(), true);
        if (m_ext.isSet())
            vxlAppendAttr(out, u"ext", m_ext.getString(), true);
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
    CVxlAttrImpl m_configType;
    CVxlAttrImpl m_content;
    CVxlAttrImpl m_ext;
};

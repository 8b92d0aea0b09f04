#pragma once

#include "VxlForward.h"

#include "CVxlAttrImpl.h"
#include "TVxlObject.h"

class CVxlEnvironment;

// The separators (and with `takeDpi` the resolution) an environment read
// declares become the document's: its separator attributes `cs` and `ts`
// and the characters and DPI of `context`.
void vxlApplySeparators(CVxlEnvironment* environment, CContext* context, CVxlAttrImpl& cs,
                        CVxlAttrImpl& ts, bool takeDpi);

// Applies a request's ENVIRONMENT to the document being read: the first
// ENVIRONMENT child (any letter case) is read with `context`; its declared
// separators replace `cs` / `ts` and the context's separator characters; with
// `takeDpi` its SCREEN's dpi becomes the context's resolution. Without
// ENVIRONMENT nothing changes. Answers 1 or the environment's status.
int vxlApplyEnvironment(xercesc::DOMElement* element, CContext* context, CVxlAttrImpl& cs,
                        CVxlAttrImpl& ts, bool takeDpi);

// What every request and command document shares: the element contract,
// the document type (the id of its own interface, the last of Ids), and the
// protocol version and separators it was created with. The version and
// separator attributes are never written back.
//
//   class CVxlGetProject : public TVxlDocument<IVxlGetProject, VXL_IID_GETPROJECT> { ... };
//
// Ids lists the interface ids after IVxlDocument, the document's own last.
template <class Interface, long... Ids>
class TVxlDocument : public TVxlObject<Interface, VXL_IID_DOCUMENT, Ids...> {
    using Base = TVxlObject<Interface, VXL_IID_DOCUMENT, Ids...>;

  public:
    explicit TVxlDocument(CContext* parent) : Base(parent) {
        this->initAttributes(m_version, m_cSeparator, m_tSeparator);
        COruUString version(*CContext::getVxlVersion());
        m_version.set(version);
        m_cSeparator.set(static_cast<int>(CContext::getCSeparator()));
        m_tSeparator.set(static_cast<int>(CContext::getTSeparator()));
    }

    int getType() override { return kType; }
    CVxlAttrImpl* getVersion() override { return &m_version; }
    CVxlAttrImpl* getCSeparator() override { return &m_cSeparator; }
    CVxlAttrImpl* getTSeparator() override { return &m_tSeparator; }

  protected:
    int readEnvironment(xercesc::DOMElement* element, bool takeDpi = false) {
        return vxlApplyEnvironment(element, this->context(), m_cSeparator, m_tSeparator, takeDpi);
    }

    CVxlAttrImpl m_version;
    CVxlAttrImpl m_cSeparator;
    CVxlAttrImpl m_tSeparator;

  private:
    static constexpr long lastId() {
        long id = VXL_IID_DOCUMENT;
        ((id = Ids), ...);
        return id;
    }
    static constexpr int kType = static_cast<int>(lastId());
};

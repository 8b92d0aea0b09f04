/*
 * Reads and writes the body shared by commands that carry a service name, optional IMAGE and ZIP
 * objects and a CONFIG child. Reading checks the name first, then takes IMAGE, ZIP and CONFIG in
 * that order and stops at the first failure. Writing puts out the same parts in the same order,
 * under a tag the caller passes in. The handling of the name is shared with CVxlRemoveService, and
 * the body of CONFIG is left to the base class.
 */
#pragma once

#include "CVxlImage.h"
#include "CVxlRemoveService.h"
#include "CVxlZip.h"
#include "TVxlConfigDocument.h"

// ADDSERVICE and CHANGESERVICE: a service name, optional IMAGE and ZIP and
// a CONFIG child. The name must be usable as a service name (no path
// separators, no ".."); else `kNameStatus` answers.
template <class Interface, long Id, int kNameStatus, bool kTakeDpi>
class TVxlServiceCommand : public TVxlConfigDocument<Interface, Id> {
  public:
    explicit TVxlServiceCommand(CContext* parent) : TVxlConfigDocument<Interface, Id>(parent) {
        this->initAttributes(m_name);
    }
    // Either pointer may still be null here, since both children are optional.
    ~TVxlServiceCommand() override {
        oruRelease(m_pImage);
        oruRelease(m_pZip);
    }

    // The image and the ZIP are handed out with a reference the caller must release, while the
    // name is a plain pointer into this object.
    IVxlImage* getImage() override { return oruWithRef<IVxlImage>(m_pImage); }
    IVxlZip* getZip() override { return oruWithRef<IVxlZip>(m_pZip); }
    CVxlAttrImpl* getName() override { return &m_name; }

    int read(xercesc::DOMElement* element) {
        // Read as REMOVESERVICE reads it; a refused name is not kept.
        if (!CVxlRemoveService::readServiceName(element, this->context(), &m_name))
            return kNameStatus;
        // Reached only with an accepted name, so a refused command leaves the tag name as it was.
        vxlTagName(element, this->m_tagName);
        DOMElement* found = nullptr;
        if (findChild(element, "IMAGE", &found)) {
            int status = vxlCreateAndRead<CVxlImage>(m_pImage, VxlPlace::LAST, VxlFailed::KEEP,
                                                     found, this->context());
            if (status != VXL_SUCCESS)
                return status;
        }
        if (findChild(element, "ZIP", &found)) {
            int status = vxlCreateAndRead<CVxlZip>(m_pZip, VxlPlace::LAST, VxlFailed::KEEP, found,
                                                   this->context());
            if (status != VXL_SUCCESS)
                return status;
        }
        // CONFIG is the one required child. Without it the answer is VXL_FAILURE, although IMAGE
        // and ZIP may already have been read into the members.
        if (!findChild(element, "CONFIG", &found))
            return VXL_FAILURE;
        return this->readConfigBody(found, true, kTakeDpi);
    }

  protected:
    void writeCommand(const char16_t* tag, COruUString& out, CFormatter* formatter) {
        out.append(u"<");
        out.append(tag);
        CVxlRemoveService::writeServiceName(out, &m_name);
        out.append(u">\r\n");
        if (m_pImage)
            m_pImage->toString(out, formatter);
        if (m_pZip)
            m_pZip->toString(out, formatter);
        this->writeConfigBody(out, formatter);
        out.append(u"</");
        // The opening and closing tags come from the same pointer, so they cannot differ.
        out.append(tag);
        out.append(u">\r\n");
    }

  private:
    CVxlImage* m_pImage = nullptr;
    CVxlZip* m_pZip = nullptr;
    CVxlAttrImpl m_name;
};

/*
 * Reads an ENVIRONMENT element into up to five child objects, writes them back in a fixed order
 * and lets a service add or replace some of them. After a successful read there is a separators
 * object, made with defaults if the element had none. An image limit is held only as finished
 * text, not as an object.
 */
#include "CVxlEnvironment.h"

#include "CFormatter.h"
#include <string>

#include "CVxlAttrImpl.h"
#include "CVxlCapabilities.h"
#include "CVxlLocale.h"
#include "CVxlScreen.h"
#include "CVxlSeparators.h"
#include "CVxlUIFont.h"
#include "VxlDom.h"
#include "VxlElementIO.h"
#include "VxlObjectListIO.h"
#include "VxlStatus.h"

CVxlEnvironment::CVxlEnvironment(CContext* parent) : TVxlObject(parent) {}

CVxlEnvironment::~CVxlEnvironment() {
    oruRelease(m_pLocale);
    oruRelease(m_pUIFont);
    oruRelease(m_pSeparators);
    oruRelease(m_pCapabilities);
    oruRelease(m_pScreen);
}

int CVxlEnvironment::read(xercesc::DOMElement* element) {
    vxlTagName(element, m_tagName);
    for (xercesc::DOMElement* child = vxlFirstElement(element); child;
         child = vxlNextElement(child)) {
        // Children with other names leave this status as it is and are skipped. The first child
        // that fails ends the loop, and those after it are not read.
        int status = VXL_SUCCESS;
        if (vxlIsNamed(child, u"LOCALE"))
            status =
                vxlCreateAndRead(m_pLocale, VxlPlace::FIRST, VxlFailed::KEEP, child, context());
        else if (vxlIsNamed(child, u"UIFONT"))
            status =
                vxlCreateAndRead(m_pUIFont, VxlPlace::FIRST, VxlFailed::KEEP, child, context());
        else if (vxlIsNamed(child, u"SEPARATORS"))
            status =
                vxlCreateAndRead(m_pSeparators, VxlPlace::FIRST, VxlFailed::KEEP, child, context());
        else if (vxlIsNamed(child, u"CAPABILITIES"))
            status = vxlCreateAndRead(m_pCapabilities, VxlPlace::FIRST, VxlFailed::KEEP, child,
                                      context());
        else if (vxlIsNamed(child, u"SCREEN"))
            status =
                vxlCreateAndRead(m_pScreen, VxlPlace::FIRST, VxlFailed::KEEP, child, context());
        if (status != VXL_SUCCESS)
            return status;
    }
    // Lets callers ask for separators after a successful read without the element having declared
    // them. A failed read returns earlier and may leave this pointer null.
    if (!m_pSeparators) {
        m_pSeparators = new CVxlSeparators(context());
        m_pSeparators->create();
    }
    return VXL_SUCCESS;
}

void CVxlEnvironment::toString(COruUString& out, CFormatter* formatter) {
    out.append(u"<ENVIRONMENT>\r\n");
    if (m_pLocale)
        m_pLocale->toString(out, formatter);
    if (m_pUIFont)
        m_pUIFont->toString(out, formatter);
    if (m_pSeparators)
        m_pSeparators->toString(out, formatter);
    if (m_pCapabilities)
        m_pCapabilities->toString(out, formatter);
    if (m_pScreen)
        m_pScreen->toString(out, formatter);
    // Holds the IMAGELIMIT element if one was added, and is written after all child objects.
    out.append(m_extraText);
    out.append(u"</ENVIRONMENT>\r\n");
}

// This getter and those below answer with a reference the caller must release, and the caller must
// allow for a child that was not present.
IVxlLocale* CVxlEnvironment::getLocale() {
    return oruWithRef(m_pLocale);
}
IVxlUIFont* CVxlEnvironment::getUIFont() {
    return oruWithRef(m_pUIFont);
}
IVxlSeparators* CVxlEnvironment::getSeparators() {
    return oruWithRef(m_pSeparators);
}
IVxlCapabilities* CVxlEnvironment::getCapabilities() {
    return oruWithRef(m_pCapabilities);
}
IVxlScreen* CVxlEnvironment::getScreen() {
    return oruWithRef(m_pScreen);
}

void CVxlEnvironment::addCapabilities(const COruUString& forbidden,
                                      const COruUString& disabledtypes) {
    CVxlCapabilities* made = new CVxlCapabilities(context());
    // create takes its texts by non-const reference, so the const parameters are copied first.
    COruUString f(forbidden), d(disabledtypes);
    made->create(f, d);
    // The new object takes the place of one that was read or added before, so the old reference is
    // given up here.
    oruRelease(m_pCapabilities);
    m_pCapabilities = made;
}

void CVxlEnvironment::addImageLimit(long pixelcount) {
    // Assigned rather than appended, so a second call replaces the first: limits of 1000 and then
    // 2000 leave only the element with 2000.
    m_extraText = u"<IMAGELIMIT pixelcount=\"";
    m_extraText.append(icu::UnicodeString::fromUTF8(std::to_string(pixelcount)));
    m_extraText.append(u"\" />\r\n");
}

// Replaces a SCREEN that was read. A dpi of 96 is passed on as 96.0, since the screen takes a
// floating-point value.
void CVxlEnvironment::addScreen(int dpi) {
    CVxlScreen* made = new CVxlScreen(context());
    made->create(static_cast<double>(dpi));
    oruRelease(m_pScreen);
    m_pScreen = made;
}

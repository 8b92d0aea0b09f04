/*
 * Keeps a projection and an optional datum transformation, each as text or as an id, and derives
 * two cached results from them: the data-object coordinate system and the element text. The system
 * is made on first request, and toString builds the text from what that system reports. Whatever
 * alters the held values must call changed(), or both caches would go on giving the old ones.
 * Empty text and id -1 mean that nothing is held.
 */
#include "CVxlCoordSys.h"

#include <cstdio>

#include <unicode/fmtable.h>

#include "COruCoordSys.h"
#include "CVxlAttrImpl.h"
#include "IOruCoordSys.h"
#include "IVxlCoordSys.h"
#include "VxlEscape.h"
#include "VxlIds.h"
#include "kellutil.h"

namespace {

COruUString toUString(const COruString& s) {
    return COruUString(static_cast<const char*>(s));
}

void appendNumberAttr(COruUString& out, const char16_t* name, int value) {
    // The longest int, -2147483648, needs 11 characters and the terminator, so 16 bytes are
    // enough.
    char buf[16];
    std::snprintf(buf, sizeof buf, "%d", value);
    out.append(u" ");
    out.append(name);
    out.append(u"=\"");
    out.append(COruUString(buf));
    out.append(u"\"");
}

void appendTextAttr(COruUString& out, const char16_t* name, const COruString& value) {
    COruUString text = toUString(value);
    // Free text must be escaped before it goes between the quotes; the number attributes need no
    // such step.
    vxlEscape(text);
    out.append(u" ");
    out.append(name);
    out.append(u"=\"");
    out.append(text);
    out.append(u"\"");
}

} // namespace

CVxlCoordSys::~CVxlCoordSys() {
    oruRelease(m_coordSys);
}

void CVxlCoordSys::changed() {
    // Both caches go together: the text is built from the system, so keeping either one would let
    // old values come back.
    m_written.remove();
    oruRelease(m_coordSys);
}

bool CVxlCoordSys::read(IVxlObject* element) {
    // The caches are dropped even if the element turns out to be of another kind; the held values
    // then stay, and the caches are rebuilt from them when next needed.
    changed();
    auto cs = oruQuery<IVxlCoordSys>(element, VXL_IID_COORDSYS);
    if (!cs)
        return false;
    // Read again, the node holds only what the new element gives: no datum
    // transformation of before stays.
    m_datumString = "";
    m_datumId = -1;
    const COruUString* tag = element->getTagName();
    if (tag)
        m_tagName = *tag;
    CVxlAttrImpl* text = cs->getString();
    CVxlAttrImpl* id = cs->getID();
    // Text wins over id, and the other is always reset: an element with both a string and id 4326
    // keeps the string and leaves m_prjId at -1.
    if (text && text->isSet()) {
        m_prjString = COruString(text->getString());
        m_prjId = -1;
    } else if (id && id->isSet()) {
        m_prjId = id->getInt();
        m_prjString = "";
    } else {
        m_prjString = "";
        m_prjId = -1;
        Formattable name(m_tagName);
        printMsg(ORU_LEVEL_ERROR, "kellvxl", "msgBADTAGFRMT", &name);
        return false;
    }
    CVxlAttrImpl* datumId = cs->getDatumID();
    CVxlAttrImpl* datumText = cs->getDatumString();
    // Here the order is reversed and the id wins over the text. Giving neither is no error, since
    // the datum is optional.
    if (datumId && datumId->isSet()) {
        m_datumId = datumId->getInt();
        m_datumString = "";
    } else if (datumText && datumText->isSet()) {
        m_datumString = COruString(datumText->getString());
        m_datumId = -1;
    }
    return true;
}

IOruCoordSys* CVxlCoordSys::getOruCoordSys() {
    if (!hasProjection())
        return nullptr;
    if (!m_coordSys) {
        COruCoordSys* cs = new COruCoordSys();
        if (!cs)
            return nullptr;
        // Only one form is passed on, the text if there is any. With id 4326 and no datum,
        // setCoordSysID(4326) is the only setter called.
        if (m_prjString.length() > 0)
            cs->setCoordSysString(m_prjString);
        else
            cs->setCoordSysID(m_prjId);
        if (m_datumString.length() > 0)
            cs->setDatumString(m_datumString);
        else if (m_datumId != -1)
            cs->setDatumID(m_datumId);
        m_coordSys = cs;
    }
    return oruWithRef(m_coordSys);
}

void CVxlCoordSys::toString(COruUString& out) {
    // Empty text marks the cache as unbuilt; built text always has at least the tag brackets, so
    // it cannot be mistaken for that.
    if (m_written.isEmpty()) {
        COruString prj;
        COruString datum;
        int prjId = -1;
        int datumId = -1;
        // Without a projection there is no system to ask, so the strings stay empty, the ids stay
        // -1 and the tag is written without attributes.
        if (TOruRef<IOruCoordSys> cs{getOruCoordSys()}) {
            cs->getCoordSysID(prjId);
            cs->getCoordSysString(prj);
            cs->getDatumID(datumId);
            cs->getDatumString(datum);
        }
        m_written.append(u"<");
        m_written.append(m_tagName);
        if (prj.length() > 0)
            appendTextAttr(m_written, u"string", prj);
        if (prjId > 0)
            appendNumberAttr(m_written, u"id", prjId);
        if (datum.length() > 0)
            appendTextAttr(m_written, u"datumtransformstring", datum);
        if (datumId > 0)
            appendNumberAttr(m_written, u"datumtransformid", datumId);
        m_written.append(u" />\r\n");
    }
    out.append(m_written);
}

// Answers from the held value alone, without asking the data-object system: a node that holds only
// an id returns false here. On false, out is left untouched.
bool CVxlCoordSys::getPrjString(COruUString& out) {
    if (m_prjString.length() == 0)
        return false;
    out = toUString(m_prjString);
    return true;
}

bool CVxlCoordSys::getPrjID(int& id) {
    if (m_prjId == -1)
        return false;
    id = m_prjId;
    return true;
}

bool CVxlCoordSys::getDatumString(COruUString& out) {
    if (m_datumString.length() == 0)
        return false;
    out = toUString(m_datumString);
    return true;
}

bool CVxlCoordSys::getDatumID(int& id) {
    if (m_datumId == -1)
        return false;
    id = m_datumId;
    return true;
}

void CVxlCoordSys::setPrjString(COruUString text) {
    m_prjString = COruString(text);
    m_prjId = -1;
    changed();
}

// Passing -1 clears the text as well, so the node then has no projection and getOruCoordSys
// returns null.
void CVxlCoordSys::setPrjID(int id) {
    m_prjId = id;
    m_prjString = "";
    changed();
}

// Replaces the datum id too, but leaves the projection alone.
void CVxlCoordSys::setDatumString(COruUString text) {
    m_datumString = COruString(text);
    m_datumId = -1;
    changed();
}

void CVxlCoordSys::setDatumID(int id) {
    m_datumId = id;
    m_datumString = "";
    changed();
}

CVxlCoordSys* CVxlCoordSys::readFrom(IVxlCoordSys* given) {
    // Takes over the caller's reference, so it is dropped on every way out.
    TOruRef<IVxlCoordSys> element(given);
    if (!element)
        return nullptr;
    CVxlCoordSys* node = new CVxlCoordSys();
    if (node)
        node->read(element.get());
    return node;
}

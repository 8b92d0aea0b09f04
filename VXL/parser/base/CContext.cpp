#include "CContext.h"

#include "CFormatter.h"
#include "CMapUnits.h"

CContext::CContext() : m_pMapUnits(new CMapUnits()), m_version(u"1.0") {}

CContext::CContext(CFormatter* formatter) : CContext() {
    m_pFormatter = oruWithRef(formatter);
}

CContext::CContext(CContext* parent) {
    if (!parent)
        return;
    m_pFormatter = oruWithRef(parent->m_pFormatter);
    m_pMapUnits = oruWithRef(parent->m_pMapUnits);
    m_version = parent->m_version;
    m_cSeparator = parent->m_cSeparator;
    m_tSeparator = parent->m_tSeparator;
    m_separatorsFixed = parent->m_separatorsFixed;
    m_dpi = parent->m_dpi;
}

CContext::~CContext() {
    oruRelease(m_pFormatter);
    oruRelease(m_pMapUnits);
}

CFormatter* CContext::getFormatter() {
    return oruWithRef(m_pFormatter);
}

CMapUnits* CContext::getMapUnits() {
    return oruWithRef(m_pMapUnits);
}

void CContext::renewMapUnits() {
    oruRelease(m_pMapUnits);
    m_pMapUnits = new CMapUnits();
}

void CContext::setVxlVersion(const UChar* text, int length) {
    if (text && length > 0)
        m_version.setTo(text, length);
    else
        m_version.remove();
    if (m_version.isEmpty())
        m_version = u"1.0";
    if (m_separatorsFixed)
        return;
    // Code unit by code unit, a prefix being the smaller.
    if (m_version.compare(icu::UnicodeString(u"1.1")) < 0) {
        m_cSeparator = u',';
        m_tSeparator = u',';
    } else {
        m_cSeparator = u' ';
        m_tSeparator = u';';
    }
}

void CContext::setSeparators(UChar cs, UChar ts) {
    m_cSeparator = cs;
    m_tSeparator = ts;
    m_separatorsFixed = 1;
}

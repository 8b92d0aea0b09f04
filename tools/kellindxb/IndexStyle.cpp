#include "IndexStyle.h"

#include <xercesc/dom/DOM.hpp>

#include <unicode/fmtable.h>

#include "COruUString.h"
#include "GeocodeSettings.h"
#include "gcxml.h"
#include "kellutil.h"

namespace {

void isMessage(const char* key, const std::string& a, const std::string* b = nullptr) {
    COruUString ua, ub;
    ua.setUTF8String(a.c_str());
    if (b)
        ub.setUTF8String(b->c_str());
    Formattable fa(ua), fb(ub);
    printMsg(ORU_LEVEL_ERROR, "kellindxb", key, &fa, b ? &fb : nullptr);
}

} // namespace

const IndexStyle::Index* IndexStyle::getIndex(int i) const {
    if (i < 0 || i >= getIndexCount())
        return nullptr;
    return &m_indexes[static_cast<std::size_t>(i)];
}

bool IndexStyle::read(const GeocodeSettings& settings) {
    m_indexes.clear();
    m_styleName = settings.getStyleName();
    m_path = m_directory;
    if (m_path.size() > 1 && m_path.back() != '/')
        m_path += '/';
    m_path += m_styleName + ".stl";
    GCXmlDocument doc;
    if (!doc.parseFile(m_path)) {
        std::string why = doc.getError();
        isMessage("msgFLCNTPRS", m_path, &why);
        return false;
    }
    xercesc::DOMElement* root = doc.getRoot();
    if (!root) {
        isMessage("msgROOTNTFND", m_path);
        return false;
    }
    if (!gcXmlIsNamed(root, "GEOSTYLE", true)) {
        isMessage("msgNOTGSTYLE", m_path);
        return false;
    }
    xercesc::DOMElement* indexes = gcXmlFirst(root, "INDEXES");
    if (!indexes) {
        isMessage("msgNOINDEXES", m_path);
        return false;
    }
    for (xercesc::DOMElement* e : gcXmlDescendants(indexes, "INDEX")) {
        Index x;
        x.name = gcXmlAttr(e, "name");
        x.seqNumber = gcXmlAttr(e, "seqnumber");
        x.hash = gcXmlAttr(e, "hash");
        x.duplicate = gcXmlAttr(e, "duplicate");
        std::vector<xercesc::DOMElement*> fields = gcXmlDescendants(e, "FIELD");
        if (fields.empty()) {
            isMessage("msgNOFIELD", m_path);
            m_indexes.clear();
            return false;
        }
        for (xercesc::DOMElement* f : fields) {
            std::string id = gcXmlAttr(f, "id"), name;
            if (!settings.findFieldName(id, name)) {
                isMessage("msgNOFLDINVXL", id);
                m_indexes.clear();
                return false;
            }
            x.fields.push_back(name);
        }
        m_indexes.push_back(x);
    }
    return true;
}

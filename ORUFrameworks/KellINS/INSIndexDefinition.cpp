/*
 * Keeps the set of indexes described by one ".xrf" file, together with the engine handles they are
 * opened on. read fills the set from XML and copyFrom from another definition; after that openAll,
 * addRow and closeAll pass each step on to every index. The engine gets the layout as a
 * cross-reference text that makeXref composes from the settings, not the XML itself.
 */
#include "INSIndexDefinition.h"

#include <xercesc/dom/DOM.hpp>

#include <unicode/fmtable.h>

#include "COruString.h"
#include "COruUString.h"
#include "INSIndex.h"
#include "MTCHWrapper.h"
#include "MtchDb.h"
#include "MtchLib.h"
#include "gcfiles.h"
#include "gcxml.h"
#include "kellutil.h"

namespace {

void insDefMessage(const char* key, const std::string& a, const std::string* b = nullptr) {
    COruUString ua, ub;
    ua.setUTF8String(a.c_str());
    if (b)
        ub.setUTF8String(b->c_str());
    Formattable fa(ua), fb(ub);
    printMsg(ORU_LEVEL_ERROR, "kellins", key, &fa, b ? &fb : nullptr);
}

bool insDefHasControl(const std::string& text) {
    for (unsigned char c : text)
        if (c < 0x20 || c == 0x7f)
            return true;
    return false;
}

} // namespace

// Each definition starts its own library and master index, so a build's copy does not share
// handles with the definition used for searches. If the library fails to start, the master index
// stays null and openAll refuses.
INSIndexDefinition::INSIndexDefinition() {
    if (MTCH_LibInit(&m_pLibrary) != 1)
        m_pLibrary = nullptr;
    gcInstallNoFollowOpen(m_pLibrary);
    if (m_pLibrary)
        m_pMaster = MTCH_dbMasterIndexCreate(m_pLibrary);
    m_pWrapper = new MTCHWrapper(m_pLibrary, m_pMaster);
}

// The indexes go first, since they close through the wrapper and its handles; then the wrapper,
// the master index and the library.
INSIndexDefinition::~INSIndexDefinition() {
    clear();
    oruRelease(m_pWrapper);
    if (m_pMaster)
        MTCH_dbMasterIndexClose(m_pMaster);
    if (m_pLibrary)
        MTCH_LibExit(m_pLibrary);
}

void INSIndexDefinition::clear() {
    for (INSIndex* x : m_indexes) {
        // Closed explicitly, because deleting an INSIndex does not close its handle.
        x->close();
        delete x;
    }
    m_indexes.clear();
}

// Replaces whatever was held before. The index file's name is set only at the end, so after a
// failure both the name and the list of indexes are empty.
bool INSIndexDefinition::read(const std::string& base, const std::string& indexDirectory,
                              const std::string& featureClass, const std::string& style) {
    clear();
    m_path = base + ".xrf";
    m_indexFile.clear();
    GCXmlDocument doc;
    if (!doc.parseFile(m_path)) {
        std::string why = doc.getError();
        insDefMessage("msgFLCNTPRS", m_path, &why);
        return false;
    }
    XERCES_CPP_NAMESPACE::DOMElement* root = doc.getRoot();
    if (!root) {
        insDefMessage("msgROOTNTFND", m_path);
        return false;
    }
    if (!gcXmlIsNamed(root, "FILE", true)) {
        insDefMessage("msgNOTFILE", m_path);
        return false;
    }
    std::string named = gcXmlAttr(root, "indexfile");
    if (named.empty()) {
        insDefMessage("msgNOINDXFL", m_path);
        return false;
    }
    // The index file lies in the index directory: a definition never sends
    // the service to a file elsewhere.
    std::string resolved;
    // Control characters are refused because the resolved name becomes the FILE line of the
    // cross-reference text, where a line break would add a line.
    if (insDefHasControl(named) || !gcResolveIndexFile(indexDirectory, named, resolved)) {
        insDefMessage("msgINDXFLOUTSIDE", m_path, &named);
        return false;
    }
    // A definition that says whose it is serves only that feature class and
    // style (a feature class "A" with the style "B" and a feature class "AB"
    // without a style name the same files).
    bool hasClass = false, hasStyle = false;
    // The flags tell a missing attribute from an empty one: without the attribute there is no
    // restriction, while an empty style fits only a request without a style.
    std::string ownClass = gcXmlAttr(root, "featureclass", &hasClass);
    std::string ownStyle = gcXmlAttr(root, "style", &hasStyle);
    // If "AB.xrf" names class "A" and style "B", a request for class "AB" without a style is
    // refused here.
    if ((hasClass && ownClass != featureClass) || (hasStyle && ownStyle != style)) {
        std::string owner = ownClass + " / " + ownStyle;
        insDefMessage("msgXRFOTHER", m_path, &owner);
        return false;
    }
    std::vector<XERCES_CPP_NAMESPACE::DOMElement*> elements = gcXmlDescendants(root, "INDEX");
    if (elements.empty()) {
        insDefMessage("msgNOINDEX", m_path);
        return false;
    }
    // One unusable INDEX element fails the whole definition. The order of the elements is kept,
    // and the first becomes the index that INSCursor searches with.
    for (XERCES_CPP_NAMESPACE::DOMElement* e : elements) {
        INSIndex* x = new INSIndex(m_pWrapper);
        if (!x->parse(e, m_path)) {
            // Not in the list yet, so clear would miss it.
            delete x;
            clear();
            return false;
        }
        m_indexes.push_back(x);
    }
    m_indexFile = resolved;
    return true;
}

// Takes over the settings only: the copies are closed and sit on this definition's own wrapper.
// False means the other definition had no indexes.
bool INSIndexDefinition::copyFrom(const INSIndexDefinition& other, const std::string& indexFile) {
    clear();
    m_path = other.m_path;
    m_indexFile = indexFile;
    for (INSIndex* x : other.m_indexes)
        m_indexes.push_back(x->copyFor(m_pWrapper));
    return !m_indexes.empty();
}

INSIndex* INSIndexDefinition::getIndex(int i) const {
    if (i < 0 || i >= getIndexCount())
        return nullptr;
    return m_indexes[static_cast<std::size_t>(i)];
}

// The handles are lent; this definition still closes them in its destructor.
void INSIndexDefinition::getHandles(_mtchHandle*& library, _dbMasterHandle*& master) const {
    library = m_pLibrary;
    master = m_pMaster;
}

// For one index this gives the lines "FILE /ix/roads.idx", "INDEX 1 NAME" and "END", the last
// without a line break. Earlier contents of the string are replaced.
void INSIndexDefinition::makeXref(std::string& out) const {
    out = "FILE " + m_indexFile + "\n";
    for (INSIndex* x : m_indexes)
        x->appendXref(out);
    out += "END";
}

// Stops at the first index that does not open and leaves the earlier ones open, so the caller must
// call closeAll after a failure too.
bool INSIndexDefinition::openAll(int records, int mode) {
    if (m_indexes.empty() || !m_pMaster)
        return false;
    std::string text;
    makeXref(text);
    COruString xref(text.c_str());
    for (INSIndex* x : m_indexes)
        if (!x->open(xref, records, mode))
            return false;
    return true;
}

bool INSIndexDefinition::closeAll() {
    bool ok = true;
    // close stands before the test of ok, so one failure does not keep the remaining indexes from
    // being closed. An index that was not open counts as closed well.
    for (INSIndex* x : m_indexes)
        ok = x->close() == DB_OK && ok;
    return ok;
}

void INSIndexDefinition::addRow(IOruRow* row, long record) {
    for (INSIndex* x : m_indexes)
        x->add(row, record);
}

// A field used by two indexes appears twice in the list.
void INSIndexDefinition::appendFields(std::string& out) const {
    for (INSIndex* x : m_indexes)
        x->appendFields(out);
}

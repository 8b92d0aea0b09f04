/*
 * Holds the settings of one index and turns rows into its keys. parse reads and normalises the
 * settings from XML, or copyFor takes them from another index. After open, add inserts up to two
 * keys per row through the wrapper, and close must follow before the object is destroyed.
 * appendXref and appendFields supply this index's part of the texts that the definition puts
 * together.
 */
#include "INSIndex.h"

#include <cctype>

#include <unicode/fmtable.h>

#include "COruString.h"
#include "COruUString.h"
#include "COruVariant.h"
#include "IOruRow.h"
#include "MTCHWrapper.h"
#include "OruObjectImpl.h"
#include "gcxml.h"
#include "kellutil.h"

namespace {

// The tag written into the header of every index file of this system.
const char* const kInsTag = "VelORU/OVIN";

// True when the text holds a control character (a line break would make a
// line of its own in the engine's cross-reference text).
bool insHasControl(const std::string& text) {
    // Read as unsigned, because UTF-8 bytes from 0x80 up would be negative in a signed char and
    // count as control characters.
    for (unsigned char c : text)
        if (c < 0x20 || c == 0x7f)
            return true;
    return false;
}

// The leading decimal digits as a number (none: 0), without overflow.
long insLeadingNumber(const std::string& text) {
    // "12ab" gives 12 and "ab" gives 0. Reading stops once the number has passed 100000, far above
    // the largest sequence number, so the value cannot exceed 1000009 and fits a long.
    long n = 0;
    for (char c : text) {
        if (!std::isdigit(static_cast<unsigned char>(c)))
            break;
        if (n > 100000)
            return n;
        n = n * 10 + (c - '0');
    }
    return n;
}

// The flag decides whether the second text is passed on, so that an empty one can still be an
// argument.
void insMessage(int level, const char* key, const std::string& a, const std::string& b = "",
                bool two = false) {
    COruUString ua, ub;
    ua.setUTF8String(a.c_str());
    ub.setUTF8String(b.c_str());
    Formattable fa(ua), fb(ub);
    printMsg(level, "kellins", key, &fa, two ? &fb : nullptr);
}

} // namespace

INSIndex::INSIndex(MTCHWrapper* wrapper) : m_pWrapper(oruWithRef(wrapper)) {}

// An open handle is not closed here; the owner calls close first, as INSIndexDefinition::clear
// does.
INSIndex::~INSIndex() {
    oruRelease(m_pWrapper);
}

bool INSIndex::parse(const XERCES_CPP_NAMESPACE::DOMElement* element, const std::string& path) {
    if (!gcXmlIsNamed(element, "INDEX", true))
        return false;
    m_name = gcXmlAttr(element, "name");
    m_seqNumber = gcXmlAttr(element, "seqnumber");
    m_hash = gcXmlAttr(element, "hash");
    m_duplicate = gcXmlAttr(element, "duplicate");
    // The engine's index names have 1 to 8 characters.
    if (m_name.empty() || m_name.size() > 8 || insHasControl(m_name))
        return false;
    long seq = insLeadingNumber(m_seqNumber);
    // Missing or non-numeric text reads as 0 and is refused like 249.
    if (seq < 1 || seq > MAX_SEQUENCE) {
        insMessage(ORU_LEVEL_ERROR, "msgBADSEQNUM", m_seqNumber, path, true);
        return false;
    }
    // Written back in plain form, as this text goes into the engine's cross-reference: "007x"
    // becomes "7".
    m_seqNumber = std::to_string(seq);
    // Only the exact text "soundex" is kept; a missing or different value falls back to "random".
    // In the same way, duplicate counts as "true" unless it is exactly "false".
    if (m_hash != "soundex")
        m_hash = "random";
    if (m_duplicate == "false") {
        m_nInsertMode = 1;
    } else {
        m_duplicate = "true";
        m_nInsertMode = 2;
    }
    // Cleared first so that parsing again does not add to the earlier fields. Their order matters:
    // add takes the first as the main key.
    m_fields.clear();
    for (XERCES_CPP_NAMESPACE::DOMElement* f : gcXmlDescendants(element, "FIELD"))
        m_fields.push_back(gcXmlAttr(f, "name"));
    if (m_fields.empty()) {
        insMessage(ORU_LEVEL_ERROR, "msgNOFIELD", path);
        return false;
    }
    return true;
}

// The handle is not copied, so the copy starts closed and has to be opened through its own
// wrapper. The caller owns it.
INSIndex* INSIndex::copyFor(MTCHWrapper* wrapper) const {
    INSIndex* copy = new INSIndex(wrapper);
    copy->m_name = m_name;
    copy->m_seqNumber = m_seqNumber;
    copy->m_hash = m_hash;
    copy->m_duplicate = m_duplicate;
    copy->m_nInsertMode = m_nInsertMode;
    copy->m_fields = m_fields;
    return copy;
}

bool INSIndex::open(const COruString& xref, int records, int mode) {
    if (!m_pWrapper)
        return false;
    // An index that is already open stays as it is; the records and mode of this call are then not
    // applied.
    if (m_pHandle)
        return true;
    int code = 0;
    // The hash setting becomes the engine's letter, 'S' for soundex and 'R' for random. Every mode
    // other than 1 is passed as 0.
    m_pHandle = m_pWrapper->dbOpenEx(COruString(m_name.c_str()), m_hash == "soundex" ? 'S' : 'R',
                                     'S', &code, 63, 10, 10, xref, kInsTag, mode == 1 ? 1 : 0);
    if (!m_pHandle)
        return false;
    // A search passes 0 and so leaves the record count alone; a build passes the feature class's
    // count before any key is inserted.
    if (records != 0)
        m_pWrapper->dbSetNumRecords(m_pHandle, records);
    return true;
}

int INSIndex::close() {
    if (!m_pHandle || !m_pWrapper)
        return 0;
    int code = m_pWrapper->dbClose(&m_pHandle);
    // Forgotten even when closing failed, so a second close does nothing and returns 0; the error
    // code is reported this once.
    m_pHandle = nullptr;
    return code;
}

// True can still come with an empty key, when the value consists of blanks only, so add tests for
// that as well.
bool INSIndex::getKeyValue(IOruRow* row, const std::string& field, std::string& key) const {
    key.clear();
    COruUString name;
    name.setUTF8String(field.c_str());
    int column = row->find(name);
    if (column < 0)
        return false;
    TOruRef<COruVariant> value(row->getValue(column));
    if (!value)
        return false;
    COruString text(value->toString());
    text.trim(' ');
    key = static_cast<const char*>(text);
    return true;
}

// Values "10001" and "10002" give two keys for the record, while "10001" twice gives one. If the
// first field has no value, its key stays empty and the second is still inserted.
void INSIndex::add(IOruRow* row, long record) {
    if (!m_pHandle || !row || m_fields.empty() || m_fields.size() > 2)
        return;
    std::string first, second;
    bool haveFirst = getKeyValue(row, m_fields[0], first);
    if (haveFirst && !first.empty())
        m_pWrapper->dbInsert(m_pHandle, COruString(first.c_str()), static_cast<int>(record),
                             m_nInsertMode);
    // A second field is a second key of the same record (a left and a right
    // ZIP code, say), inserted when it differs from the first.
    if (m_fields.size() == 2 && getKeyValue(row, m_fields[1], second) && !second.empty() &&
        second != first)
        m_pWrapper->dbInsert(m_pHandle, COruString(second.c_str()), static_cast<int>(record),
                             m_nInsertMode);
}

// For example "INDEX 3 ZIP" and a line break. parse has refused names with control characters, so
// the name cannot start a line of its own.
void INSIndex::appendXref(std::string& out) const {
    out += "INDEX " + m_seqNumber + " " + m_name + "\n";
}

void INSIndex::appendFields(std::string& out) const {
    for (const std::string& f : m_fields)
        out += f + " ";
}

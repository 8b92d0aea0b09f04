/*
 * Loads an intersection style, binds its fields to data columns, then serves requests and pairs of
 * rows. load must succeed first, and setFields must follow it, because fillCandidate and getFields
 * use the column names that setFields fills in. From then on the const methods only read the
 * members, while the streets and zone of a request travel in the caller's GCAddressValues:
 * setCrossStreetTag fills it, and formAddressString and setMatchKeyZone read it. fillCandidate
 * writes a record of getCandidateLength characters, and normalizeWeight scales a score by the
 * maximum that load computed.
 */
#include "GCStyleInts.h"

#include <cstring>

#include <xercesc/dom/DOM.hpp>

#include "COruObjectList.h"
#include "COruUString.h"
#include "CVxlAttrImpl.h"
#include "CVxlGeoStyle.h"
#include "IOruRow.h"
#include "IVxlAddress.h"
#include "IVxlGCTag.h"
#include "MTCHWrapper.h"
#include "OruObjectImpl.h"
#include "VxlIds.h"
#include "gcxml.h"

using XERCES_CPP_NAMESPACE::DOMElement;

namespace {

// The input tag of the geocoding style that `id` names copied into `out`
// (its attributes only; the id stays `id`).
void gcIntsCopyInput(const COruString& id, const InputInfo_tag* inputs, int count,
                     InputInfo_tag& out) {
    out.id = id;
    // Cleared first, so that an id without a matching input ends with no attributes instead of
    // those of an earlier call.
    out.attrNames = COruStringArray();
    out.attrValues = COruStringArray();
    // The first input with the id wins; a null list is treated as empty.
    for (int i = 0; inputs && i < count; ++i)
        if (inputs[i].id == id) {
            out.attrNames = inputs[i].attrNames;
            out.attrValues = inputs[i].attrValues;
            return;
        }
}

} // namespace

GCStyleInts::GCStyleInts(const COruString& dir) : m_dir(dir) {}

GCStyleInts::~GCStyleInts() = default;

bool GCStyleInts::load(const COruString& name, const InputInfo_tag* inputs, int count) {
    m_fileName = name;
    COruString path(m_dir);
    path.addFile(name);

    GCXmlDocument doc;
    if (!gcStyleOpen(doc, path, "INTERSECTIONSTYLE"))
        return false;

    // Each flag keeps the result of the last child with its name, so a second OUTPUT decides over
    // the first. The children may come in any order, since no reader uses what another has read.
    bool stn = false, dct = false, mat = false, query = false, input = false, output = false,
         fields = false;
    for (DOMElement* e : gcXmlChildren(doc.getRoot())) {
        if (gcXmlIsNamed(e, "STNCOMMAND", true))
            stn = readSTNInfo(e);
        else if (gcXmlIsNamed(e, "MATCHKEY", true))
            dct = readDCTInfo(e);
        else if (gcXmlIsNamed(e, "MATCHRULES", true))
            mat = readMATInfo(e);
        else if (gcXmlIsNamed(e, "INTERSECTIONQUERY", true))
            query = getQueryInfo(e);
        else if (gcXmlIsNamed(e, "INPUT", true))
            input = getInputInfo(e, inputs, count);
        else if (gcXmlIsNamed(e, "OUTPUT", true))
            output = getOutputInfo(e);
        else if (gcXmlIsNamed(e, "FIELDS", true))
            fields = getFieldsInfo(e);
    }
    // A missing child leaves its flag false and fails the load like an unreadable one. Members
    // already read keep their new values, so a style that failed to load must not be used.
    return stn && dct && mat && query && input && output && fields;
}

// Only the path is formed; the file is not opened here, so this step cannot fail.
bool GCStyleInts::readSTNInfo(const DOMElement* element) {
    m_stnFile = gcStyleFilePath(m_dir, element);
    return true;
}

bool GCStyleInts::readDCTInfo(const DOMElement* element) {
    m_dctFile = gcStyleFilePath(m_dir, element);
    return true;
}

// MATCHRULES carries both the file name and the MATCH elements, so rules that cannot score fail
// the whole load.
bool GCStyleInts::readMATInfo(const DOMElement* element) {
    m_matFile = gcStyleFilePath(m_dir, element);
    return calcMaxScore(element);
}

bool GCStyleInts::calcMaxScore(const DOMElement* element) {
    return gcStyleMaxScore(element, m_maxScore);
}

bool GCStyleInts::getQueryInfo(const DOMElement* element) {
    m_indexName = gcStyleNarrow(gcXmlAttr(element, "indexname"));
    m_mkField1 = gcStyleNarrow(gcXmlAttr(element, "mkfield1"));
    m_mkField2 = gcStyleNarrow(gcXmlAttr(element, "mkfield2"));
    m_indexNameZone = gcStyleNarrow(gcXmlAttr(element, "indexnamezone"));
    m_mkFieldZone = gcStyleNarrow(gcXmlAttr(element, "mkfieldzone"));
    // The zone index and zone field are optional and may stay empty; the two street fields and
    // their index may not.
    return m_indexName.length() > 0 && m_mkField1.length() > 0 && m_mkField2.length() > 0;
}

bool GCStyleInts::getInputInfo(const DOMElement* element, const InputInfo_tag* inputs, int count) {
    DOMElement* street1 = gcXmlFirst(element, "STREET1");
    DOMElement* street2 = gcXmlFirst(element, "STREET2");
    if (!street1 || !street2)
        return false;
    // STREET1 and ZONE only point to an input tag of the geocoding style by id and take its
    // attributes, whereas STREET2 describes its own tag in full.
    gcIntsCopyInput(gcStyleNarrow(gcXmlAttr(street1, "id")), inputs, count, m_street1);
    m_street2 = InputInfo_tag();
    for (const auto& attr : gcXmlAttrs(street2)) {
        if (strcasecmp(attr.first.c_str(), "id") == 0) {
            m_street2.id = gcStyleNarrow(attr.second);
        } else {
            // Name and value are added together, because gcStyleInputLine pairs the two arrays by
            // index.
            m_street2.attrNames.add(gcStyleNarrow(attr.first));
            m_street2.attrValues.add(gcStyleNarrow(attr.second));
        }
    }
    // Without a ZONE element the id stays empty, and setCrossStreetTag then matches no tag to it.
    m_zone = InputInfo_tag();
    if (DOMElement* zone = gcXmlFirst(element, "ZONE"))
        gcIntsCopyInput(gcStyleNarrow(gcXmlAttr(zone, "id")), inputs, count, m_zone);
    return true;
}

bool GCStyleInts::getOutputInfo(const DOMElement* element) {
    m_separator = gcStyleNarrow(gcXmlAttr(element, "separator"));
    if (m_separator.length() == 0)
        m_separator = "&";
    std::string position = gcXmlAttr(element, "position");
    // Tested before the conversion, since gcStyleInt would turn a missing position into an
    // ordinary 0.
    if (position.empty())
        return false;
    m_separatorPosition = gcStyleInt(position);
    return true;
}

bool GCStyleInts::getFieldsInfo(const DOMElement* element) {
    m_fields.clear();
    std::vector<GCRecordSpan> spans;
    for (DOMElement* f : gcXmlDescendants(element, "FIELD")) {
        IntsFieldInfo_tag field;
        field.id = gcStyleNarrow(gcXmlAttr(f, "id"));
        field.dataFieldId = gcStyleNarrow(gcXmlAttr(f, "datafieldid"));
        // Anything but "street1", a missing attribute included, assigns the field to the second
        // street's row.
        field.belongsTo = strcasecmp(gcXmlAttr(f, "belongsto").c_str(), "street1") == 0 ? 1 : 2;
        field.required = gcStyleRequired(gcXmlAttr(f, "required"));
        GCRecordSpan span;
        if (!gcStyleSpan(f, span)) {
            m_fields.clear();
            return false;
        }
        field.start = span.start;
        field.width = span.width;
        spans.push_back(span);
        m_fields.push_back(field);
    }
    int length = 0;
    // The empty case needs its own test because gcStyleSpansFit accepts an empty list. Clearing on
    // failure leaves no half-read layout behind.
    if (m_fields.empty() || !gcStyleSpansFit(spans, length)) {
        m_fields.clear();
        return false;
    }
    return true;
}

// Looks up each field's dataFieldId among the geocoding style's fields; if several carry that id,
// the last one wins. A field without a match is tolerated unless it is required, which is judged
// only after all have been tried.
bool GCStyleInts::setFields(CVxlGeoStyle* geoStyle) {
    if (!geoStyle)
        return false;
    int n = geoStyle->getFieldCount();
    for (IntsFieldInfo_tag& field : m_fields)
        for (int k = 0; k < n; ++k) {
            COruUString id, name;
            if (geoStyle->getField(id, name, k) && field.dataFieldId == COruString(id))
                field.dataField = COruString(name);
        }
    for (const IntsFieldInfo_tag& field : m_fields)
        if (field.required && field.dataField.length() == 0)
            return false;
    return true;
}

void GCStyleInts::setCrossStreetTag(IVxlAddress* address, GCAddressValues& values) const {
    // Emptied before any early return, so values of a previous address cannot remain.
    values.street1 = "";
    values.street2 = "";
    values.zone = "";
    if (!address)
        return;
    TOruRef<COruObjectList> tags(address->getGCTags());
    if (!tags)
        return;
    // getNext advances `pos`, which is why the loop header has no step. List entries that are not
    // input tags are skipped.
    for (COruPosition* pos = tags->getHeadPosition(); pos;) {
        TOruRef<IOruObject> object(tags->getNext(pos));
        TOruRef<IVxlGCTag> tag =
            object ? oruQuery<IVxlGCTag>(object.get(), VXL_IID_GCTAG) : TOruRef<IVxlGCTag>();
        if (!tag)
            continue;
        CVxlAttrImpl* idAttr = tag->getID();
        CVxlAttrImpl* valueAttr = tag->getValue();
        COruString id = idAttr ? COruString(idAttr->getString()) : COruString();
        COruString value = valueAttr ? COruString(valueAttr->getString()) : COruString();
        // The length test stops a tag with an empty id from matching a style tag that has none.
        // The three tests are independent, and a later tag with the same id replaces the earlier
        // value.
        if (m_street1.id.length() > 0 && id == m_street1.id)
            values.street1 = value;
        if (m_street2.id.length() > 0 && id == m_street2.id)
            values.street2 = value;
        if (m_zone.id.length() > 0 && id == m_zone.id)
            values.zone = value;
    }
}

void GCStyleInts::getCrossStreetTagInfo(COruUString& out) const {
    gcStyleInputLine(out, m_street2);
}

// The joiner is fixed and does not follow m_separator: "Main St" and "Railroad Ave" give "Main St
// & Railroad Ave".
void GCStyleInts::formAddressString(const GCAddressValues& values, COruString& out) const {
    out = values.street1;
    out += " & ";
    out += values.street2;
}

void GCStyleInts::setMatchKeyZone(MTCHWrapper* wrapper, _mkKeyHandle* key,
                                  const COruString& keyName, const GCAddressValues& values) const {
    // Without a zone the key is left as it was, rather than being given an empty "ZN".
    if (wrapper && values.zone.length() > 0)
        wrapper->mkSet(key, keyName, COruString("ZN"), values.zone);
}

// Equals the sum that gcStyleSpansFit limited during load, so it cannot overflow. No terminating
// null is counted.
int GCStyleInts::getCandidateLength() const {
    int length = 0;
    for (const IntsFieldInfo_tag& f : m_fields)
        length += f.width;
    return length;
}

bool GCStyleInts::extractFieldValue(IOruRow* row, const COruString& fieldName,
                                    COruString& out) const {
    return gcStyleFieldValue(row, fieldName, out);
}

// The caller's buffer must hold getCandidateLength() characters, and no terminating null is
// written. For a second-street field with start 11 and width 10, "RAILROAD AVE" is cut to
// "RAILROAD A" at offsets 10 to 19.
bool GCStyleInts::fillCandidate(char* buffer, IOruRow* row1, IOruRow* row2) const {
    if (!buffer || !row1 || !row2)
        return false;
    std::memset(buffer, ' ', static_cast<size_t>(getCandidateLength()));
    for (const IntsFieldInfo_tag& f : m_fields) {
        COruString value;
        // The result can be ignored: a missing value leaves `value` empty, and the field keeps its
        // blanks.
        extractFieldValue(f.belongsTo == 1 ? row1 : row2, f.dataField, value);
        gcStylePut(buffer, GCRecordSpan{f.start, f.width}, value);
    }
    return true;
}

// Both streets often read the same column, so repeats are dropped and first occurrences keep their
// order: NAME, TYPE, NAME gives "NAME TYPE " with a blank after each name.
void GCStyleInts::getFields(COruString& out) const {
    out = "";
    for (size_t i = 0; i < m_fields.size(); ++i) {
        bool seen = false;
        for (size_t j = 0; j < i && !seen; ++j)
            seen = m_fields[j].dataField == m_fields[i].dataField;
        if (seen)
            continue;
        out += m_fields[i].dataField;
        out += ' ';
    }
}

// Until a load has set m_maxScore it is 0, and every weight becomes 0.
void GCStyleInts::normalizeWeight(int& weight) const {
    gcStyleNormalizeWeight(weight, m_maxScore);
}

#include "GCStyle.h"

#include <cstdio>
#include <cstring>

#include <unicode/numfmt.h>
#include <xercesc/dom/DOM.hpp>

#include "COruObjectList.h"
#include "COruUString.h"
#include "CVxlAttrImpl.h"
#include "CVxlGeoStyle.h"
#include "GCStyleInts.h"
#include "IOruRow.h"
#include "IVxlAddress.h"
#include "IVxlGCTag.h"
#include "MTCHWrapper.h"
#include "OruObjectImpl.h"
#include "VelMapUnits.h"
#include "VxlIds.h"
#include "gcxml.h"
#include "kellutil.h"

using XERCES_CPP_NAMESPACE::DOMElement;

namespace {

// The address tags of a request as (id, value) pairs in their order.
void gcStyleAddressTags(IVxlAddress* address, std::vector<std::pair<COruString, COruString>>& out) {
    out.clear();
    if (!address)
        return;
    TOruRef<COruObjectList> tags(address->getGCTags());
    if (!tags)
        return;
    for (COruPosition* pos = tags->getHeadPosition(); pos;) {
        TOruRef<IOruObject> object(tags->getNext(pos));
        TOruRef<IVxlGCTag> tag =
            object ? oruQuery<IVxlGCTag>(object.get(), VXL_IID_GCTAG) : TOruRef<IVxlGCTag>();
        if (!tag)
            continue;
        CVxlAttrImpl* id = tag->getID();
        CVxlAttrImpl* value = tag->getValue();
        out.emplace_back(id ? COruString(id->getString()) : COruString(),
                         value ? COruString(value->getString()) : COruString());
    }
}

} // namespace

GCStyle::GCStyle(const COruString& dir) : m_dir(dir) {}

GCStyle::~GCStyle() {
    delete m_pStyleInts;
}

bool GCStyle::load(const COruUString& name) {
    m_name = COruString(name);
    COruString path(m_dir);
    path.addFile(m_name);
    path += ".stl";

    GCXmlDocument doc;
    if (!gcStyleOpen(doc, path, "GEOSTYLE"))
        return false;

    bool stn = false, dct = false, mat = false, query = false, input = false, output = false,
         fields = false, indexes = false;
    for (DOMElement* e : gcXmlChildren(doc.getRoot())) {
        if (gcXmlIsNamed(e, "STNCOMMAND", true))
            stn = readSTNInfo(e);
        else if (gcXmlIsNamed(e, "MATCHKEY", true))
            dct = readDCTInfo(e);
        else if (gcXmlIsNamed(e, "MATCHRULES", true))
            mat = readMATInfo(e);
        else if (gcXmlIsNamed(e, "QUERY", true))
            query = getQueryInfo(e);
        else if (gcXmlIsNamed(e, "INPUT", true))
            input = getInputInfo(e);
        else if (gcXmlIsNamed(e, "OUTPUT", true))
            output = getOutputInfo(e);
        else if (gcXmlIsNamed(e, "FIELDS", true))
            fields = getFieldsInfo(e);
        else if (gcXmlIsNamed(e, "INDEXES", true))
            indexes = getIndexInfo(e);
        else if (gcXmlIsNamed(e, "INTERSECTION", true))
            getIntsStyleInfo(e);
    }
    return stn && dct && mat && query && input && output && fields && indexes;
}

bool GCStyle::readSTNInfo(const DOMElement* element) {
    m_stnFile = gcStyleFilePath(m_dir, element);
    return true;
}

bool GCStyle::readDCTInfo(const DOMElement* element) {
    m_dctFile = gcStyleFilePath(m_dir, element);
    return true;
}

bool GCStyle::readMATInfo(const DOMElement* element) {
    m_matFile = gcStyleFilePath(m_dir, element);
    return calcMaxScore(element);
}

bool GCStyle::calcMaxScore(const DOMElement* element) {
    m_inputKeys.clear();
    for (DOMElement* match : gcXmlDescendants(element, "MATCH")) {
        InputKey_tag key;
        key.key = gcStyleNarrow(gcXmlAttr(match, "key"));
        key.required = false;
        if (key.key.length() > 0)
            key.required = strcasecmp(gcXmlAttr(match, "required").c_str(), "true") == 0;
        m_inputKeys.push_back(key);
    }
    return gcStyleMaxScore(element, m_maxScore);
}

bool GCStyle::getQueryInfo(const DOMElement* element) {
    m_queryStates.clear();
    for (const auto& attr : gcXmlAttrs(element)) {
        QueryState_tag state;
        state.indexName = gcStyleNarrow(attr.first);
        state.mkFieldName = gcStyleNarrow(attr.second);
        state.soundex = 0;
        m_queryStates.push_back(state);
    }
    return !m_queryStates.empty();
}

bool GCStyle::getInputInfo(const DOMElement* element) {
    m_inputs.clear();
    m_addressTags = COruStringArray();
    m_matchKeyFields.clear();
    for (DOMElement* t : gcXmlDescendants(element, "TAG")) {
        InputInfo_tag tag;
        for (const auto& attr : gcXmlAttrs(t)) {
            if (strcasecmp(attr.first.c_str(), "id") == 0) {
                tag.id = gcStyleNarrow(attr.second);
            } else {
                tag.attrNames.add(gcStyleNarrow(attr.first));
                tag.attrValues.add(gcStyleNarrow(attr.second));
            }
        }
        m_inputs.push_back(tag);
    }
    if (m_inputs.empty())
        return false;
    DOMElement* format = gcXmlFirst(element, "FORMAT");
    if (!format || !gcXmlFirst(format, "STNSTRING"))
        return false;
    for (DOMElement* a : gcXmlDescendants(element, "ADDTAG")) {
        std::string id = gcXmlFirstText(a);
        if (!id.empty())
            m_addressTags.add(gcStyleNarrow(id));
    }
    if (DOMElement* mk = gcXmlFirst(format, "MATCHKEYFIELD")) {
        for (const auto& attr : gcXmlAttrs(mk)) {
            MatchKeyField_tag f;
            f.mkFieldName = gcStyleNarrow(attr.first);
            f.inputTagId = gcStyleNarrow(attr.second);
            m_matchKeyFields.push_back(f);
        }
    }
    return true;
}

bool GCStyle::getOutputInfo(const DOMElement* element) {
    m_outputs.clear();
    for (DOMElement* e : gcXmlChildren(element)) {
        OutputElement_tag out;
        out.name = gcStyleNarrow(gcXmlFirstText(e));
        if (gcXmlIsNamed(e, "PRINTFIELD", true))
            out.type = 0;
        else if (gcXmlIsNamed(e, "PRINTMATCHKEY", true))
            out.type = 1;
        else
            out.type = 2;
        m_outputs.push_back(out);
    }
    return !m_outputs.empty();
}

bool GCStyle::getFieldsInfo(const DOMElement* element) {
    m_fields.clear();
    std::vector<GCRecordSpan> spans;
    for (DOMElement* f : gcXmlDescendants(element, "FIELD")) {
        FieldInfo_tag field;
        field.id = gcStyleNarrow(gcXmlAttr(f, "id"));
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
    // Every field must lie inside the record that the widths make.
    int length = 0;
    if (m_fields.empty() || !gcStyleSpansFit(spans, length)) {
        m_fields.clear();
        return false;
    }
    return true;
}

bool GCStyle::getIndexInfo(const DOMElement* element) {
    m_indexes.clear();
    for (DOMElement* x : gcXmlDescendants(element, "INDEX")) {
        IndexInfo_tag index;
        index.name = gcStyleNarrow(gcXmlAttr(x, "name"));
        index.seqNumber = gcStyleNarrow(gcXmlAttr(x, "seqnumber"));
        index.hash = gcStyleNarrow(gcXmlAttr(x, "hash"));
        index.duplicate = gcStyleNarrow(gcXmlAttr(x, "duplicate"));
        if (!getIndexFieldsInfo(x, index.fields))
            return false;
        if (index.hash == "soundex") {
            for (QueryState_tag& q : m_queryStates)
                if (q.indexName == index.name) {
                    q.soundex = 1;
                    break;
                }
        }
        m_indexes.push_back(index);
    }
    return !m_indexes.empty();
}

bool GCStyle::getIndexFieldsInfo(const DOMElement* element, COruStringArray& fields) {
    for (DOMElement* f : gcXmlDescendants(element, "FIELD")) {
        std::string id = gcXmlAttr(f, "id");
        if (!id.empty())
            fields.add(gcStyleNarrow(id));
    }
    return fields.getCount() > 0;
}

void GCStyle::getIntsStyleInfo(const DOMElement* element) {
    delete m_pStyleInts;
    m_pStyleInts = new GCStyleInts(m_dir);
    if (!m_pStyleInts->load(gcStyleNarrow(gcXmlAttr(element, "style")),
                            m_inputs.empty() ? nullptr : m_inputs.data(),
                            static_cast<int>(m_inputs.size()))) {
        delete m_pStyleInts;
        m_pStyleInts = nullptr;
    }
}

bool GCStyle::setFields(CVxlGeoStyle* geoStyle) {
    if (!geoStyle)
        return false;
    int n = geoStyle->getFieldCount();
    for (FieldInfo_tag& field : m_fields) {
        for (int k = 0; k < n; ++k) {
            COruUString id, name;
            if (geoStyle->getField(id, name, k) && field.id == COruString(id))
                field.dataField = COruString(name);
        }
    }
    for (const FieldInfo_tag& field : m_fields)
        if (field.required && field.dataField.length() == 0)
            return false;
    for (OutputElement_tag& out : m_outputs) {
        if (out.type != 0)
            continue;
        int i = findFieldByID(out.name);
        if (i >= 0)
            out.name = m_fields[static_cast<size_t>(i)].dataField;
    }
    for (IndexInfo_tag& index : m_indexes) {
        for (int e = 0; e < index.fields.getCount(); ++e) {
            int i = findFieldByID(index.fields.get(e));
            if (i >= 0)
                index.fields.setString(m_fields[static_cast<size_t>(i)].dataField, e);
        }
    }
    if (m_pStyleInts)
        m_pStyleInts->setFields(geoStyle);
    return true;
}

void GCStyle::getInfo(COruUString& out, icu::NumberFormat* format, int spellingSensitivity,
                      double endOffset, double sideOffset, int sideOffsetUnits) {
    COruUString name(m_name);
    name.Escape();
    out += "<GCSTYLE name=\"";
    out += name;
    if (spellingSensitivity >= 0) {
        char buffer[32];
        std::snprintf(buffer, sizeof buffer, "%d", spellingSensitivity);
        out += "\" spellingsensitivity=\"";
        out += buffer;
    }
    auto number = [format](double value) {
        icu::UnicodeString text;
        if (format)
            format->format(value, text);
        else {
            char buffer[64];
            std::snprintf(buffer, sizeof buffer, "%.15g", value);
            text = icu::UnicodeString(buffer, -1, US_INV);
        }
        return COruUString(text);
    };
    if (sideOffset != 0.0) {
        COruUString units;
        veloru_getNameFromUnit(sideOffsetUnits, units);
        out += "\" sideoffset=\"";
        out += number(sideOffset);
        out += "\" sideoffsetunits=\"";
        out += units;
    }
    if (endOffset != 0.0) {
        out += "\" endoffset=\"";
        out += number(endOffset);
    }
    out += "\" >\r\n";
    for (const InputInfo_tag& tag : m_inputs)
        gcStyleInputLine(out, tag);
    if (m_pStyleInts)
        m_pStyleInts->getCrossStreetTagInfo(out);
    out += "</GCSTYLE>";
}

bool GCStyle::checkInputAddress(IVxlAddress* address, GCAddressValues& values) const {
    std::vector<std::pair<COruString, COruString>> tags;
    gcStyleAddressTags(address, tags);
    values = GCAddressValues();
    for (const InputInfo_tag& input : m_inputs) {
        const std::pair<COruString, COruString>* found = nullptr;
        for (const auto& t : tags)
            if (t.first == input.id) {
                found = &t;
                break;
            }
        if (!found) {
            printMsg(ORU_LEVEL_ERROR, "kellgc", "msgBADADDR");
            return false;
        }
        COruString value = gcStyleUpper(found->second);
        value.stripQuotes();
        values.inputs.push_back(value);
    }
    if (m_pStyleInts)
        m_pStyleInts->setCrossStreetTag(address, values);
    return true;
}

bool GCStyle::isIntersection(const GCAddressValues& values) const {
    return m_pStyleInts && values.street2.length() > 0;
}

void GCStyle::setMatchKey(MTCHWrapper* wrapper, _mkKeyHandle* key, const COruString& keyName,
                          const GCAddressValues& values) const {
    if (!wrapper)
        return;
    for (const MatchKeyField_tag& f : m_matchKeyFields)
        for (size_t i = 0; i < m_inputs.size() && i < values.inputs.size(); ++i)
            if (m_inputs[i].id == f.inputTagId)
                wrapper->mkSet(key, keyName, f.mkFieldName, values.inputs[i]);
}

void GCStyle::formAddressString(const GCAddressValues& values, COruString& out) const {
    out = "";
    for (int i = 0; i < m_addressTags.getCount(); ++i) {
        COruString id = m_addressTags.get(i);
        for (size_t k = 0; k < m_inputs.size() && k < values.inputs.size(); ++k)
            if (m_inputs[k].id == id) {
                out += values.inputs[k];
                out += ' ';
                break;
            }
    }
}

int GCStyle::getCandidateLength() const {
    int length = 0;
    for (const FieldInfo_tag& f : m_fields)
        length += f.width;
    return length;
}

bool GCStyle::extractFieldValue(IOruRow* row, const COruString& fieldName, COruString& out) const {
    return gcStyleFieldValue(row, fieldName, out);
}

bool GCStyle::fillCandidate(char* buffer, IOruRow* row) const {
    if (!buffer || !row)
        return false;
    std::memset(buffer, ' ', static_cast<size_t>(getCandidateLength()));
    for (const FieldInfo_tag& f : m_fields) {
        COruString value;
        extractFieldValue(row, f.dataField, value);
        gcStylePut(buffer, GCRecordSpan{f.start, f.width}, value);
    }
    return true;
}

void GCStyle::getFields(COruString& out) const {
    out = "";
    for (const FieldInfo_tag& f : m_fields) {
        out += f.dataField;
        out += ' ';
    }
}

int GCStyle::findFieldByID(const COruString& id) const {
    for (size_t i = 0; i < m_fields.size(); ++i)
        if (m_fields[i].id == id)
            return static_cast<int>(i);
    return -1;
}

int GCStyle::findFieldByName(const COruString& name) const {
    for (size_t i = 0; i < m_fields.size(); ++i)
        if (m_fields[i].dataField == name)
            return static_cast<int>(i);
    return -1;
}

bool GCStyle::getInputKey(int i, COruString& key, bool& required) const {
    if (i < 0 || i >= getInputKeyCount())
        return false;
    key = m_inputKeys[static_cast<size_t>(i)].key;
    required = m_inputKeys[static_cast<size_t>(i)].required;
    return true;
}

void GCStyle::normalizeWeight(int& weight) const {
    gcStyleNormalizeWeight(weight, m_maxScore);
}

void GCStyle::normalizePosition(float& position) const {
    if (!(position >= 0.0f && position <= 100.0f))
        position = 50.0f;
}

#pragma once

// A geocoding style: how one kind of address is standardized, matched and
// reported. Read from "<name>.stl" (root GEOSTYLE) in the styles directory:
// the matching engine's standardization command, match-key dictionary and
// match rules files, the address tags a request carries and how they make
// the address text and the match key, the output of a found address, the
// fixed-width candidate record laid out from the layer's data fields, the
// indexes and which of them serve the query, and the maximum score of the
// match rules. A style may name an intersection style (GCStyleInts), which
// it owns.
//
// A style belongs to one geocoding layer and is read only once loaded and
// bound: the values of a request's address are kept by the request
// (GCAddressValues).

#include <vector>

#include <unicode/uversion.h>
#include <xercesc/util/XercesDefs.hpp>

#include "COruString.h"
#include "COruStringArray.h"
#include "GCStyleFile.h"

XERCES_CPP_NAMESPACE_BEGIN
class DOMElement;
XERCES_CPP_NAMESPACE_END

U_NAMESPACE_BEGIN
class NumberFormat;
U_NAMESPACE_END

class COruUString;
class CVxlGeoStyle;
class GCStyleInts;
class IOruRow;
class IVxlAddress;
class MTCHWrapper;
struct _mkKeyHandle;

struct FieldInfo_tag {
    COruString id;
    COruString dataField; // the layer's data field; empty until setFields
    bool required;
    int start; // 1-based byte position in the candidate record
    int width;
};

struct IndexInfo_tag {
    COruString name;
    COruString seqNumber;
    COruString hash;
    COruString duplicate;
    COruStringArray fields; // FIELD ids, data field names after setFields
};

struct InputKey_tag {
    COruString key; // match-key field name
    bool required;
};

struct QueryState_tag {
    COruString indexName;
    COruString mkFieldName;
    int soundex; // 1 when the index of that name is a soundex index
};

struct OutputElement_tag {
    COruString name;
    int type; // 0 PRINTFIELD, 1 PRINTMATCHKEY, 2 a literal
};

struct MatchKeyField_tag {
    COruString mkFieldName;
    COruString inputTagId;
};

class GCStyle {
  public:
    explicit GCStyle(const COruString& dir);
    ~GCStyle();
    GCStyle(const GCStyle&) = delete;
    GCStyle& operator=(const GCStyle&) = delete;

    // Reads "<name>.stl" in the styles directory; true only when every
    // required element was read.
    bool load(const COruUString& name);
    // Binds the field ids to the data fields that the layer's GCFIELDs name;
    // false when a required field stays unbound.
    bool setFields(CVxlGeoStyle* geoStyle);
    // Appends the GCSTYLE element of the service information.
    void getInfo(COruUString& out, icu::NumberFormat* format, int spellingSensitivity,
                 double endOffset, double sideOffset, int sideOffsetUnits);

    // Takes the request's values of the input tags into `values`; false
    // (after logging "msgBADADDR") when the address lacks one.
    bool checkInputAddress(IVxlAddress* address, GCAddressValues& values) const;
    // True when the style has an intersection style and the request set its
    // cross street.
    bool isIntersection(const GCAddressValues& values) const;
    GCStyleInts* getStyleInts() const { return m_pStyleInts; }
    void setMatchKey(MTCHWrapper* wrapper, _mkKeyHandle* key, const COruString& keyName,
                     const GCAddressValues& values) const;
    void formAddressString(const GCAddressValues& values, COruString& out) const;

    int getCandidateLength() const;
    bool fillCandidate(char* buffer, IOruRow* row) const;
    bool extractFieldValue(IOruRow* row, const COruString& fieldName, COruString& out) const;
    void getFields(COruString& out) const;
    int getFieldCount() const { return static_cast<int>(m_fields.size()); }
    COruString& getFieldID(int i) { return m_fields[static_cast<size_t>(i)].id; }
    COruString& getFieldName(int i) { return m_fields[static_cast<size_t>(i)].dataField; }
    int findFieldByID(const COruString& id) const;
    int findFieldByName(const COruString& name) const;

    int getInputKeyCount() const { return static_cast<int>(m_inputKeys.size()); }
    bool getInputKey(int i, COruString& key, bool& required) const;
    int getQueryStatesCount() const { return static_cast<int>(m_queryStates.size()); }
    COruString& getQueryIndexName(int i) { return m_queryStates[static_cast<size_t>(i)].indexName; }
    COruString& getQueryMKFieldName(int i) {
        return m_queryStates[static_cast<size_t>(i)].mkFieldName;
    }
    int isQueryIndexSoundex(int i) const { return m_queryStates[static_cast<size_t>(i)].soundex; }
    int getOutputElementCount() const { return static_cast<int>(m_outputs.size()); }
    COruString& getOutputElementName(int i) { return m_outputs[static_cast<size_t>(i)].name; }
    int getOutputElementType(int i) const { return m_outputs[static_cast<size_t>(i)].type; }

    void normalizeWeight(int& weight) const;
    void normalizePosition(float& position) const;

    COruString& getName() { return m_name; }
    COruString& getDir() { return m_dir; }
    COruString& getSTNfile() { return m_stnFile; }
    COruString& getMATfile() { return m_matFile; }
    COruString& getDCTfile() { return m_dctFile; }
    double getMaxScore() const { return m_maxScore; }

    // For tests and the service information.
    const FieldInfo_tag& getFieldInfo(int i) const { return m_fields[static_cast<size_t>(i)]; }
    int getInputTagCount() const { return static_cast<int>(m_inputs.size()); }
    const InputInfo_tag& getInputTag(int i) const { return m_inputs[static_cast<size_t>(i)]; }
    int getIndexCount() const { return static_cast<int>(m_indexes.size()); }
    const IndexInfo_tag& getIndex(int i) const { return m_indexes[static_cast<size_t>(i)]; }
    const COruStringArray& getAddressTags() const { return m_addressTags; }
    int getMatchKeyFieldCount() const { return static_cast<int>(m_matchKeyFields.size()); }
    const MatchKeyField_tag& getMatchKeyField(int i) const {
        return m_matchKeyFields[static_cast<size_t>(i)];
    }

  private:
    using Element = XERCES_CPP_NAMESPACE::DOMElement;
    bool readSTNInfo(const Element* element);
    bool readDCTInfo(const Element* element);
    bool readMATInfo(const Element* element);
    bool calcMaxScore(const Element* element);
    bool getQueryInfo(const Element* element);
    bool getInputInfo(const Element* element);
    bool getOutputInfo(const Element* element);
    bool getFieldsInfo(const Element* element);
    bool getIndexInfo(const Element* element);
    bool getIndexFieldsInfo(const Element* element, COruStringArray& fields);
    void getIntsStyleInfo(const Element* element);

    COruString m_stnFile;
    COruString m_matFile;
    COruString m_dctFile;
    COruString m_dir;
    std::vector<FieldInfo_tag> m_fields;
    std::vector<IndexInfo_tag> m_indexes;
    std::vector<InputInfo_tag> m_inputs;
    std::vector<InputKey_tag> m_inputKeys;
    std::vector<QueryState_tag> m_queryStates;
    std::vector<OutputElement_tag> m_outputs;
    COruStringArray m_addressTags;
    std::vector<MatchKeyField_tag> m_matchKeyFields;
    COruString m_name;
    double m_maxScore = 0.0;
    GCStyleInts* m_pStyleInts = nullptr;
};

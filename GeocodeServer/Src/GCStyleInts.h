#pragma once

// An intersection style: how a street intersection (two street names and
// an optional zone) is matched against the layer of its geocoding style.
// Read from the file that the geocoding style's INTERSECTION names (root
// INTERSECTIONSTYLE, the name used as given): the matching engine's files,
// the index and match-key fields of the two street searches, the input tags
// of the two streets and the zone, the separator of a found intersection
// and where the first street's part of the candidate record ends, and the
// candidate record laid out from the fields of both streets' rows.
//
// Owned by its geocoding style; read only once loaded and bound (the values
// of a request are the request's, GCAddressValues).

#include <vector>

#include <xercesc/util/XercesDefs.hpp>

#include "COruString.h"
#include "GCStyleFile.h"

XERCES_CPP_NAMESPACE_BEGIN
class DOMElement;
XERCES_CPP_NAMESPACE_END

class COruUString;
class CVxlGeoStyle;
class IOruRow;
class IVxlAddress;
class MTCHWrapper;
struct _mkKeyHandle;

struct IntsFieldInfo_tag {
    COruString id;
    COruString dataFieldId; // the GCFIELD id that supplies the data field
    COruString dataField;   // empty until setFields
    bool required;
    int start;
    int width;
    int belongsTo; // 1: from the first street's row, 2: from the second's
};

class GCStyleInts {
  public:
    explicit GCStyleInts(const COruString& dir);
    ~GCStyleInts();
    GCStyleInts(const GCStyleInts&) = delete;
    GCStyleInts& operator=(const GCStyleInts&) = delete;

    // Reads the file `name` in the styles directory; `inputs` are the
    // geocoding style's input tags (read during the call only). True only
    // when all seven children were read.
    bool load(const COruString& name, const InputInfo_tag* inputs, int count);
    bool setFields(CVxlGeoStyle* geoStyle);
    // Takes the two streets and the zone of the address into `values`.
    void setCrossStreetTag(IVxlAddress* address, GCAddressValues& values) const;
    // Appends the cross street's GCINPUT line of the service information.
    void getCrossStreetTagInfo(COruUString& out) const;
    void formAddressString(const GCAddressValues& values, COruString& out) const;
    void setMatchKeyZone(MTCHWrapper* wrapper, _mkKeyHandle* key, const COruString& keyName,
                         const GCAddressValues& values) const;

    int getCandidateLength() const;
    bool fillCandidate(char* buffer, IOruRow* row1, IOruRow* row2) const;
    bool extractFieldValue(IOruRow* row, const COruString& fieldName, COruString& out) const;
    void getFields(COruString& out) const;
    void normalizeWeight(int& weight) const;

    COruString& getSTNfile() { return m_stnFile; }
    COruString& getMATfile() { return m_matFile; }
    COruString& getDCTfile() { return m_dctFile; }
    COruString& getSeparator() { return m_separator; }
    int getSeparatorPosition() const { return m_separatorPosition; }
    COruString& getIndexField() { return m_indexName; }
    COruString& getIndexFieldZone() { return m_indexNameZone; }
    COruString& getMKFieldName1() { return m_mkField1; }
    COruString& getMKFieldName2() { return m_mkField2; }
    COruString& getMKFieldNameZone() { return m_mkFieldZone; }
    double getMaxScore() const { return m_maxScore; }

    // For tests.
    const InputInfo_tag& getStreet1() const { return m_street1; }
    const InputInfo_tag& getStreet2() const { return m_street2; }
    const InputInfo_tag& getZone() const { return m_zone; }
    int getFieldCount() const { return static_cast<int>(m_fields.size()); }
    const IntsFieldInfo_tag& getField(int i) const { return m_fields[static_cast<size_t>(i)]; }

  private:
    using Element = XERCES_CPP_NAMESPACE::DOMElement;
    bool readSTNInfo(const Element* element);
    bool readDCTInfo(const Element* element);
    bool readMATInfo(const Element* element);
    bool calcMaxScore(const Element* element);
    bool getQueryInfo(const Element* element);
    bool getInputInfo(const Element* element, const InputInfo_tag* inputs, int count);
    bool getOutputInfo(const Element* element);
    bool getFieldsInfo(const Element* element);

    COruString m_stnFile;
    COruString m_matFile;
    COruString m_dctFile;
    COruString m_dir;
    COruString m_fileName;
    std::vector<IntsFieldInfo_tag> m_fields;
    COruString m_separator;
    int m_separatorPosition = 0;
    InputInfo_tag m_street1;
    InputInfo_tag m_street2;
    InputInfo_tag m_zone;
    COruString m_indexName;
    COruString m_indexNameZone;
    COruString m_mkField1;
    COruString m_mkField2;
    COruString m_mkFieldZone;
    double m_maxScore = 0.0;
};

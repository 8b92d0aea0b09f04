#pragma once

#include <string>
#include <vector>

#include <unicode/numfmt.h>

#include "COruUString.h"
#include "IOruField.h"
#include "IOutputStream.h"
#include "OruObjectImpl.h"
#include "xml_geom.h"

class CFormatter;
class COruEnvelopeImpl;
class IOruComponentStatus;
class IOruEnvelope;
class IOruFeature;
class IOruFeatureClass;
class IOruGeometry;
class IOruPolygon;
class IOruQuery;
class IOruRow;
class IOruServerOutputStream;

// Writes the VelXML FEATURES answer of one GET_FEATURES request to the
// host's response stream: the opening of the answer (once), one FEATURE per
// feature with its envelope, its fields (old or new format) and its
// geometry, and on request the envelope of all features. The caller writes
// the count line and the closing (writeClosing).
//
// Every text written into the answer is escaped for XML: field values,
// field names and error texts.
// Appends the text as vxlXmlText writes it (forbidden characters replaced,
// markup escaped, UTF-8), in one pass.
void qsAppendXmlText(const COruUString& text, std::string& out);
// The same for ASCII text (every byte below 0x80, none zero).
void qsAppendXmlAscii(const char* text, int32_t length, std::string& out);

class QSOutputStream : public IOutputStream {
  public:
    QSOutputStream(IOruServerOutputStream* response, int removeWhiteSpace);
    explicit QSOutputStream(IOruServerOutputStream* response);
    ~QSOutputStream();
    QSOutputStream(const QSOutputStream&) = delete;
    QSOutputStream& operator=(const QSOutputStream&) = delete;

    void setFlags(bool returnGeometry, bool returnFields, bool returnEnvelope, bool compact,
                  bool escapeStrings, bool countOnly, bool globalEnvelope);
    // The number format of numbers (not owned; null: plain numbers).
    void setFormatter(icu::NumberFormat* formatter);
    void setFormatter(CFormatter* formatter);
    void setSeparators(const COruUString& coordinateSeparator, const COruUString& tupleSeparator);
    void setLimits(int featureLimit, int beginRecord);
    void setNewFieldsFormat(bool newFormat) { m_newFieldsFormat = newFormat; }
    // Features remained in the last search when writing stopped.
    bool hasMore() const { return m_hasMore; }
    // The data source's text after a failed search.
    const COruUString& getError() const { return m_error; }

    // The features met (written, or counted in count-only mode), the table's
    // record count in pure count mode, 0 when nothing could be searched, -1
    // when the search failed (nothing more is written then).
    int writeFeatures(IOruFeatureClass* featureClass, IOruQuery* query,
                      IOruComponentStatus* status) override;
    int writeFeature(IOruFeature* feature);
    void writeRow(IOruRow* row);
    void writeRow2(IOruRow* row);
    void writeGeometry(IOruGeometry* geometry);
    void writeEnvelope(IOruEnvelope* envelope);
    void writeGlobalEnvelope();
    // The polygon as the one FEATURE of the answer (opening included); true
    // when the closing FEATURE tag was written.
    int writeBufferPolygon(IOruPolygon* polygon, IOruComponentStatus* status);

    // The opening of the answer, written once per answer.
    void writeOpening();
    bool isOpened() const { return m_opened; }
    // The count line, the global envelope and the closing, then finish; the
    // result of finish (0 when a write failed).
    int writeClosing(int count);
    // An error after the opening was written: the FEATURES element is closed
    // and the error follows inside the RESPONSE, so that the client gets one
    // well-formed answer without a count line. finish's result.
    int writeFailure(const COruUString& message);

    // The text of a value as the answer writes it (for tests).
    std::string valueText(IOruRow* row, int index);

  private:
    // A field's name as the answer writes it, escaped once for all features.
    // A field's name escaped once, with the text around it in each form.
    struct FieldName {
        TOruRef<IOruField> field;
        std::string attribute; // name="   (the compact form's attribute)
        std::string element;   // <FIELD name="name" value="
    };

    bool put(const std::string& text);
    void appendValue(IOruRow* row, int index, std::string& out);
    const FieldName& fieldName(int index, IOruField* field);
    void appendEnvelope(IOruEnvelope* envelope, std::string& out);
    void appendRow(IOruRow* row, std::string& out);
    void appendRow2(IOruRow* row, std::string& out);
    void appendGeometry(IOruGeometry* geometry, std::string& out);
    void addToGlobal(IOruEnvelope* envelope);

    COruUString m_error;
    IOruServerOutputStream* m_response = nullptr;
    int m_featureLimit = -1;
    int m_beginRecord = 0;
    bool m_hasMore = false;
    bool m_returnGeometry = true;
    bool m_returnFields = true;
    bool m_returnEnvelope = false;
    bool m_compact = false;
    bool m_escapeStrings = false;
    bool m_countOnly = false;
    COruEnvelopeImpl* m_globalEnvelope = nullptr;
    bool m_globalEnvelopeEmpty = true;
    bool m_newFieldsFormat = false;
    icu::NumberFormat* m_formatter = nullptr;
    COruUString m_cs;
    COruUString m_ts;
    int m_removeWhiteSpace = 0;
    bool m_opened = false;
    bool m_writeFailed = false;
    XmlNumberText m_numbers;
    std::vector<FieldName> m_fieldNames;
    std::string m_featureText;
    XmlGeometry m_geometryWriter{static_cast<icu::NumberFormat*>(nullptr), COruUString(),
                                 COruUString()};
};

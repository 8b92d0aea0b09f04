#pragma once

#include <cstdint>
#include <vector>

#include "COruFieldCollectionImpl.h"
#include "COruPt.h"
#include "COruString.h"
#include "FSCompression.h"
#include "FSOutputBuffer.h"
#include "FSValueEncoding.h"
#include "IOruDeferredValues.h"
#include "IOruObject.h"
#include "IOutputStream.h"
#include "OruObjectImpl.h"

class COruVariant;
class IOruComponentStatus;
class IOruFeature;
class IOruFeatureClass;
class IOruField;
class IOruPathCollection;
class IOruPointCollection;
class IOruQuery;
class IOruRingCollection;
class IOruRow;
class IOruServerOutputStream;

// Interface id of the binary feature stream writer (besides 24).
enum { ORU_IID_OFSOUTPUTSTREAM = 25 };

// The binary feature stream writer's interface.
//
// Virtual operations in slot order after those of IOruObject: writeFeature,
// writeRow, writeData, writeFeatures, writeRowData, flush, flushFeature,
// flushFirst.
class IOfsOutputStream : public IOruObject {
  public:
    virtual int writeFeature(IOruFeature* feature) = 0;
    virtual int writeRow(IOruRow* row) = 0;
    virtual int writeData(const void* data, unsigned long size) = 0;
    virtual int writeFeatures(IOruFeatureClass* featureClass, IOruQuery* query,
                              IOruComponentStatus* status) = 0;
    virtual int writeRowData(IOruRow* row) = 0;
    virtual void flush() = 0;
    virtual void flushFeature() = 0;
    virtual void flushFirst() = 0;
};

// Writes the binary feature stream of one GET_FEATURES answer to the host's
// response stream: the signature and status, the row header (once), the
// scale record, one record per feature (null bitmap, geometry with
// delta-compressed paths and rings, field values) and the end marker. The
// records are collected in memory and sent in blocks of a little over the
// flush threshold.
class COfsOutputStream : public TOruObject<IOfsOutputStream, ORU_IID_OFSOUTPUTSTREAM>,
                         public IOfsOutputBuffer,
                         public IOutputStream,
                         public COruAllocated {
  public:
    // Holds a reference on `response`. `logMode` 2 logs every block sent;
    // `flushThreshold`: a block is sent when the buffer holds more than this
    // after a feature; `dropGeometry`: every geometry record is the
    // no-geometry record; `returnEnvelope` (with dropGeometry): the
    // feature's envelope follows it.
    COfsOutputStream(IOruServerOutputStream* response, int logMode, int flushThreshold,
                     int removeWhiteSpace, bool dropGeometry, bool returnEnvelope);
    // The same with white space kept and geometry written.
    COfsOutputStream(IOruServerOutputStream* response, int logMode, int flushThreshold);
    ~COfsOutputStream() override;
    COfsOutputStream(const COfsOutputStream&) = delete;
    COfsOutputStream& operator=(const COfsOutputStream&) = delete;

    // IOfsOutputStream
    int writeFeature(IOruFeature* feature) override;
    int writeRow(IOruRow* row) override;
    int writeData(const void* data, unsigned long size) override;
    int writeFeatures(IOruFeatureClass* featureClass, IOruQuery* query,
                      IOruComponentStatus* status) override;
    int writeRowData(IOruRow* row) override;
    void flush() override;
    void flushFeature() override;
    void flushFirst() override;

    void setLimits(int featureLimit, int beginRecord);
    void setAccuracy(const double& accuracy) { m_compression.setAccuracy(accuracy); }
    void enableAccuracy(int enabled) { m_compression.enableAccuracy(enabled); }
    // Features without geometry, and with their envelope.
    void setDisableGeometry(bool withoutGeometry, bool withEnvelope);
    // Records the error: the answer becomes the error form when no block has
    // gone yet, and the stream ends without its end marker.
    void setError(const COruString& text);
    bool hasError() const { return m_error != 0; }
    const COruString& getErrorText() const { return m_errorText; }

    // Resets the per-stream flags.
    void beginStream();
    // The end marker (unless an error was recorded), the last block, and the
    // response finished; the response's finish result.
    int endStream();

    // The typed writers land in the feature buffer.
    using IOfsOutputBuffer::write;
    // A point sequence: compressed (`compress` non-zero) or plain.
    int write(IOruPointCollection& points, int compress);
    int writeDxDyCompression(IOruPointCollection& points);
    // u32 member count, then each member's points in the plain form.
    int write(IOruPathCollection& paths);
    int write(IOruRingCollection& rings);
    // The bit writer: the low `bits` bits of value, least significant first.
    int write(unsigned long value, unsigned char bits);
    void flushBitBuffer();

    // Row helpers.
    int writeRowHeader(IOruRow* row);
    int isValidForHeader(IOruField* field) const;
    int isValid(IOruField* field) const;
    int isValidNull(IOruField* field) const;
    // flags[i] for the i-th field of the null bitmap (the array needs one
    // element per field of the row); true when any is set.
    bool checkNullValues(IOruRow* row, bool* flags, int& count);
    void sendNullArrayHeader(const bool* flags, int count);

    // For tests: the bytes not yet sent.
    const COfsOutputBuffer& pending() const { return m_buffer; }

  private:
    // One field of the row being written.
    struct RowField {
        OfsSlot slot;
        int32_t type;       // the field's declared type
        IOruField* field;   // one reference, released after the record
        COruVariant* value; // one reference or null (no value)
        OfsFieldValue read; // the value as its slot reads it
        bool borrowed;      // `value` is the row's own, no reference held
        int32_t index;      // the field's place in the row
        // The text of a record read without values (ASCII as far as its
        // converter says), written from these bytes; null: from `value`.
        const OruFieldView* text = nullptr;
    };
    // A feature the cursor made without its values: `fields` read from its
    // record's views instead. False when the feature carries its values.
    bool readDeferredFields(IOruFeature* feature, std::vector<RowField>& fields);
    // The same for a plain row of the layout's unchanged field collection:
    // the layout's fields (m_deferredFields) read from the record's views,
    // or null (nothing read) for any other row.
    std::vector<RowField>* readDeferredRecord(IOruFeature* feature, IOruRow* row);
    // The values m_deferredFields took for one record, released.
    void releaseDeferredFields();
    // f.read (and f.text or f.value) from the view of its field.
    void readView(IOruFeature* feature, RowField& f, const OruFieldView& view);
    void readRowFields(IOruRow* row, std::vector<RowField>& fields);
    // The same for a record: each field's type and slot taken from m_layout
    // while the row has the same field object at that place (`field` left
    // null: no reference held). A plain row of the field collection the
    // layout was read from, unchanged since, is not asked for its fields at
    // all, and its values are borrowed from its own collection.
    void readRecordFields(IOruRow* row, std::vector<RowField>& fields);
    void releaseLayout();
    static void releaseRowFields(std::vector<RowField>& fields);
    // False when the row's fields are not those the header describes.
    bool matchesHeader(const std::vector<RowField>& fields) const;
    int writeValues(IOruRow* row, const std::vector<RowField>& fields);
    // The geometry record; false (with the buffer as it was) when a part of
    // the geometry cannot be read.
    bool writeGeometryRecord(IOruObject* geometry);
    void sendBlock(const unsigned char* data, unsigned long size);

    IOruServerOutputStream* m_response = nullptr;
    int m_featureLimit = -1;
    int m_beginRecord = 0;
    int m_headerWritten = 0;
    int m_firstBlockSent = 0;
    unsigned char m_compressionMode = 1;
    COruString m_errorText;
    int m_error = 0;
    int m_flushThreshold;
    int m_logMode;
    COfsCompression m_compression;
    // The bit writer: pending bits (fewer than 8 between calls).
    uint64_t m_bitBuffer = 0;
    int m_bitCount = 0;
    COfsOutputBuffer m_buffer{2048, true};
    int m_removeWhiteSpace = 0;
    bool m_dropGeometry = false;
    bool m_returnEnvelope = false;
    // The type codes of the fields the row header describes, in order.
    std::vector<int32_t> m_headerTypes;
    // The fields met so far by their place in the row, a reference held to
    // each, with their declared types and slots: asked once a request, not
    // once a record.
    struct LayoutField {
        IOruField* field = nullptr;
        OfsSlot slot = OfsSlot::None;
        int32_t type = 0;
        bool present = false; // the last row read had a field at this place
    };
    std::vector<LayoutField> m_layout;
    // The field collection of the plain row the layout was last read from
    // (a reference held), its number of changes then and its field count;
    // null when the last row read was not a plain one.
    IOruFieldCollection* m_layoutFields = nullptr;
    const COruFieldCollectionImpl* m_layoutEntries = nullptr;
    uint32_t m_layoutChanges = 0;
    std::size_t m_layoutCount = 0;
    // The fields of the record being written (room kept from record to
    // record).
    std::vector<RowField> m_record;
    // The cursor of writeFeatures when it hands out features without their
    // values (no reference: the search holds it), the views of one record,
    // and the feature being written.
    IOruDeferredValues* m_deferred = nullptr;
    std::vector<OruFieldView> m_views;
    IOruFeature* m_writing = nullptr;
    // The layout's fields for records read from views (made while
    // m_deferredLayout), their values those of one record.
    std::vector<RowField> m_deferredFields;
    bool m_deferredLayout = false;
    bool m_deferredValues = false; // one of them holds a value of its own
    // Work arrays of one point sequence.
    std::vector<COruPt> m_points;
    std::vector<unsigned char> m_widthX;
    std::vector<unsigned char> m_widthY;
};

// A new value (one reference for the caller) holding the null value of the
// field's declared type, or null for a type the stream does not carry.
COruVariant* getNullValue(IOruField* field);

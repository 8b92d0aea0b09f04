#include "FSOutputStream.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <typeinfo>

#include <unicode/fmtable.h>

#include "COruDate.h"
#include "COruFeatureImpl.h"
#include "COruPointCollectionImpl.h"
#include "COruRowImpl.h"
#include "COruUString.h"
#include "COruVariant.h"
#include "IOruComponentStatus.h"
#include "IOruCursor.h"
#include "IOruEnvelope.h"
#include "IOruFeature.h"
#include "IOruFeatureClass.h"
#include "IOruFeatureGeometry.h"
#include "IOruField.h"
#include "IOruMultiPoint.h"
#include "IOruPath.h"
#include "IOruPathCollection.h"
#include "IOruPointCollection.h"
#include "IOruPolygon.h"
#include "IOruPolyline.h"
#include "IOruQuery.h"
#include "IOruRing.h"
#include "IOruRingCollection.h"
#include "IOruRow.h"
#include "IOruServerOutputStream.h"
#include "OruDataIds.h"
#include "OruGeometryIds.h"
#include "VelMapUnits.h"
#include "kellutil.h"

namespace {

// Tags of the record sequence.
enum : uint8_t {
    kOfsTagMultiPoint = 1,
    kOfsTagPolyline = 2,
    kOfsTagPolygon = 3,
    kOfsTagScale = 8,
    kOfsTagNullBitmap = 9,
    kOfsTagNoGeometry = 10,
    kOfsTagEnvelope = 15,
    kOfsTagEnd = 255,
};
const uint8_t kOfsSignature[2] = {5, 24};
const uint8_t kOfsStatusData = 1;
const uint8_t kOfsStatusError = 2;
// Deltas per group of announced widths.
const int kOfsGroup = 16;
// Fraction of the accuracy within which a point may lie off the written line.
const double kOfsLineTolerance = 0.35;

// The catalogue text of `key`, or `fallback` when no catalogue answers.
COruString ofsMessage(const char* key, const char* fallback, Formattable* arg = nullptr) {
    COruUString text;
    if (!getMsg(text, "kellfs", key, arg) || text.isEmpty())
        return COruString(fallback);
    return COruString(text.toUTF8().c_str());
}

// Point v within the tolerance of the segment from the origin to w (whose
// length is wlen, worked out here on first need when negative): close to the
// origin, or beside the segment between its ends.
// The decision of ofsNearLine, worked out with the lengths themselves.
bool ofsNearLineByLengths(double vx, double vy, double wx, double wy, double& wlen,
                          double tolerance) {
    // hypot(vx, vy) is at least the larger of |vx| and |vy| (both exact), so
    // a point that far off needs no hypot to be found away from the origin.
    if (std::fabs(vx) < tolerance && std::fabs(vy) < tolerance && std::hypot(vx, vy) < tolerance)
        return true;
    if (wlen < 0.0)
        wlen = std::hypot(wx, wy);
    if (!(wlen > 1e-16))
        return false;
    const double s = (vx * wx + vy * wy) / wlen;
    if (!(s > 0.0 && s < wlen))
        return false;
    return std::fabs(wy * vx - wx * vy) / wlen < tolerance;
}

// Whether a and b are apart by more than a billionth of their size: then a
// comparison of the two says what the same comparison of the lengths they
// square (within rounding) says.
bool ofsClearlyApart(double a, double b) {
    return std::fabs(a - b) > 1e-9 * (std::fabs(a) + std::fabs(b));
}

bool ofsNearLine(double vx, double vy, double wx, double wy, double& wlen, double tolerance) {
    // The same decision by squared lengths, without a square root, where
    // every comparison is clear of its bound; near a bound (or for values
    // too small or too large to square) by the lengths themselves.
    const double t2 = tolerance * tolerance, v2 = vx * vx + vy * vy, w2 = wx * wx + wy * wy;
    const double dot = vx * wx + vy * wy, cross = wy * vx - wx * vy;
    const double c2 = cross * cross, limit = t2 * w2;
    const bool plain = std::isfinite(t2) && std::isfinite(v2) && std::isfinite(w2) &&
                       std::isfinite(c2) && std::isfinite(limit) && t2 > 1e-150 && w2 > 1e-20 &&
                       std::fabs(dot) > 1e-150;
    if (!plain || !ofsClearlyApart(v2, t2) || !ofsClearlyApart(dot, w2) ||
        !ofsClearlyApart(c2, limit))
        return ofsNearLineByLengths(vx, vy, wx, wy, wlen, tolerance);
    if (std::fabs(vx) < tolerance && std::fabs(vy) < tolerance && v2 < t2)
        return true;
    return dot > 0.0 && dot < w2 && c2 < limit;
}

// Whether the point v (a quantised step) is surely not within `tolerance`
// of the line through the origin and w, where w is a difference before its
// quantisation onto the grid of `accuracy`: each of w's coordinates moves by
// at most half a step and its rounding, which can change the cross product
// by at most `drift` and the segment's length by at most twice the move.
// True only with twice the room every rounding of ofsNearLine could take, so
// that ofsNearLine of v and the quantised w surely answers false; false when
// not sure (the caller then quantises w and asks ofsNearLine).
bool ofsClearlyOffLine(double vx, double vy, double wx, double wy, double accuracy,
                       double tolerance) {
    if (!(std::fabs(vx) >= tolerance || std::fabs(vy) >= tolerance))
        return false;
    const double awx = std::fabs(wx), awy = std::fabs(wy), avx = std::fabs(vx), avy = std::fabs(vy);
    const double move = accuracy + (awx + awy) * 1e-15;
    const double cross = std::fabs(wy * vx - wx * vy);
    const double drift = move * (avx + avy) + (awy * avx + awx * avy) * 1e-15;
    const double bound = 2.0 * (tolerance * (awx + awy + 2.0 * move) + drift);
    return std::isfinite(bound) && cross > bound;
}

// The row of the data sources' own kind under `row` (the row itself, or the
// row a feature of their own kind forwards to), whose fields and values are
// the entries of its two collections; null for any other kind, which is
// asked through its methods.
const COruRowImpl* ofsPlainRow(IOruRow* row) {
    if (!row)
        return nullptr;
    if (typeid(*row) == typeid(COruFeatureImpl)) {
        row = static_cast<COruFeatureImpl*>(row)->row();
        if (!row)
            return nullptr;
    }
    return typeid(*row) == typeid(COruRowImpl) ? static_cast<const COruRowImpl*>(row) : nullptr;
}

} // namespace

// ---- construction ------------------------------------------------------------

COfsOutputStream::COfsOutputStream(IOruServerOutputStream* response, int logMode,
                                   int flushThreshold, int removeWhiteSpace, bool dropGeometry,
                                   bool returnEnvelope)
    : m_response(oruWithRef(response)), m_flushThreshold(flushThreshold), m_logMode(logMode),
      m_removeWhiteSpace(removeWhiteSpace), m_dropGeometry(dropGeometry),
      m_returnEnvelope(returnEnvelope) {}

COfsOutputStream::COfsOutputStream(IOruServerOutputStream* response, int logMode,
                                   int flushThreshold)
    : COfsOutputStream(response, logMode, flushThreshold, 0, false, false) {}

COfsOutputStream::~COfsOutputStream() {
    releaseRowFields(m_record);
    releaseLayout();
    oruRelease(m_response);
}

void COfsOutputStream::releaseLayout() {
    for (LayoutField& f : m_layout)
        oruRelease(f.field);
    m_layout.clear();
    oruRelease(m_layoutFields);
    m_layoutFields = nullptr;
    m_layoutEntries = nullptr;
    m_layoutCount = 0;
    releaseDeferredFields();
    m_deferredLayout = false;
}

void COfsOutputStream::setLimits(int featureLimit, int beginRecord) {
    m_featureLimit = featureLimit;
    m_beginRecord = beginRecord;
}

void COfsOutputStream::setDisableGeometry(bool withoutGeometry, bool withEnvelope) {
    m_dropGeometry = withoutGeometry;
    m_returnEnvelope = withEnvelope;
}

void COfsOutputStream::setError(const COruString& text) {
    m_errorText = text;
    m_error = 1;
}

void COfsOutputStream::beginStream() {
    m_headerWritten = 0;
    m_firstBlockSent = 0;
    m_error = 0;
    m_errorText = "";
    m_headerTypes.clear();
    releaseLayout();
}

int COfsOutputStream::writeData(const void* data, unsigned long size) {
    return m_buffer.put(data, size);
}

// ---- search ------------------------------------------------------------------

int COfsOutputStream::writeFeatures(IOruFeatureClass* featureClass, IOruQuery* query,
                                    IOruComponentStatus* status) {
    if (!featureClass || m_featureLimit == 0)
        return 0;
    TOruRef<IOruCursor> cursor(featureClass->search(query));
    if (!cursor)
        return 0;
    // A cursor that can hand out its features without their values: the
    // records' fields are written from its views, no value object made.
    TOruRef<IOruDeferredValues> deferred =
        oruQuery<IOruDeferredValues>(cursor.get(), ORU_IID_DEFERREDVALUES);
    struct Deferred {
        IOruDeferredValues*& held;
        ~Deferred() { held = nullptr; }
    } deferredScope{m_deferred};
    if (deferred && deferred->deferValues() == 1)
        m_deferred = deferred.get();
    auto failed = [&]() {
        COruUString text;
        cursor->getError(text);
        setError(COruString(text.toUTF8().c_str()));
        return -1;
    };
    if (!cursor->isValid())
        return failed();
    int seen = 0, written = 0;
    while (cursor->hasMore() == 1) {
        if (status && status->isInterrupted() == 1)
            break;
        TOruRef<IOruRow> row(cursor->next());
        if (!row)
            continue;
        TOruRef<IOruFeature> feature = oruQuery<IOruFeature>(row.get(), ORU_IID_FEATURE);
        row.reset();
        if (!feature)
            continue;
        if (++seen < m_beginRecord)
            continue;
        writeFeature(feature.get());
        if (m_error)
            return -1;
        ++written;
        if (m_featureLimit > 0 && written >= m_featureLimit)
            break;
    }
    // A search that broke off on the way (the data changed under it) has
    // not returned everything it selected.
    if (!cursor->isValid())
        return failed();
    return written;
}

// ---- rows --------------------------------------------------------------------

int COfsOutputStream::isValidForHeader(IOruField* field) const {
    return field && ofsInHeader(ofsSlotOf(field->getType())) ? 1 : 0;
}

int COfsOutputStream::isValid(IOruField* field) const {
    return field && ofsHasValueSlot(ofsSlotOf(field->getType())) ? 1 : 0;
}

int COfsOutputStream::isValidNull(IOruField* field) const {
    return field && ofsInNullBitmap(ofsSlotOf(field->getType())) ? 1 : 0;
}

void COfsOutputStream::readRowFields(IOruRow* row, std::vector<RowField>& fields) {
    fields.clear();
    if (!row)
        return;
    const int n = row->getFieldCount();
    if (n > 0)
        fields.reserve(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        TOruRef<IOruField> field(row->getField(i));
        if (!field)
            continue;
        const int32_t type = static_cast<int32_t>(field->getType());
        const OfsSlot slot = ofsSlotOf(type);
        if (!ofsInHeader(slot))
            continue;
        COruVariant* value = ofsHasValueSlot(slot) ? row->getValue(i) : nullptr;
        fields.push_back({slot, type, field.take(), value, ofsReadValue(value, slot), false, i});
    }
}

void COfsOutputStream::readRecordFields(IOruRow* row, std::vector<RowField>& fields) {
    fields.clear();
    if (!row)
        return;
    const COruRowImpl* plain = ofsPlainRow(row);
    if (plain && m_layoutEntries && plain->fieldCollection() == m_layoutFields &&
        m_layoutEntries->getChangeCount() == m_layoutChanges) {
        // The same entries as the row the layout was read from: the same
        // fields at the same places.
        const COruVariantCollection* values = plain->valueCollection();
        for (std::size_t i = 0; i < m_layoutCount; ++i) {
            const LayoutField& known = m_layout[i];
            if (!known.present || !ofsInHeader(known.slot))
                continue;
            COruVariant* value = ofsHasValueSlot(known.slot) && values
                                     ? values->peek(static_cast<long>(i))
                                     : nullptr;
            fields.push_back({known.slot, known.type, nullptr, value,
                              ofsReadValue(value, known.slot), true, static_cast<int32_t>(i)});
        }
        return;
    }
    oruRelease(m_layoutFields);
    m_layoutFields = nullptr;
    m_layoutEntries = nullptr;
    m_layoutCount = 0;
    m_deferredLayout = false;
    const int n = row->getFieldCount();
    if (n > 0 && m_layout.size() < static_cast<std::size_t>(n))
        m_layout.resize(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        LayoutField& known = m_layout[static_cast<std::size_t>(i)];
        TOruRef<IOruField> field(row->getField(i));
        known.present = field.get() != nullptr;
        if (!field)
            continue;
        if (known.field != field.get()) {
            known.type = static_cast<int32_t>(field->getType());
            known.slot = ofsSlotOf(known.type);
            oruRelease(known.field);
            known.field = field.take();
        }
        if (!ofsInHeader(known.slot))
            continue;
        COruVariant* value = ofsHasValueSlot(known.slot) ? row->getValue(i) : nullptr;
        fields.push_back(
            {known.slot, known.type, nullptr, value, ofsReadValue(value, known.slot), false, i});
    }
    // Rows of one plain field collection: the next ones read by this layout
    // while the collection stays unchanged.
    const IOruFieldCollection* collection = plain ? plain->fieldCollection() : nullptr;
    const auto* entries = dynamic_cast<const COruFieldCollectionImpl*>(collection);
    if (entries && n >= 0 && entries->getFieldCount() == n) {
        m_layoutFields = const_cast<IOruFieldCollection*>(collection);
        m_layoutFields->addRef();
        m_layoutEntries = entries;
        m_layoutChanges = entries->getChangeCount();
        m_layoutCount = static_cast<std::size_t>(n);
    }
}

void COfsOutputStream::readView(IOruFeature* feature, RowField& f, const OruFieldView& view) {
    // Each as ofsReadValue reads the value the view stands for.
    switch (view.kind) {
    case OruFieldView::Absent:
        return;
    case OruFieldView::Integer:
        if (f.slot == OfsSlot::I32 || f.slot == OfsSlot::RowId) {
            f.read.present = view.integer >= std::numeric_limits<int32_t>::min() &&
                             view.integer <= std::numeric_limits<int32_t>::max();
            f.read.integer = f.read.present ? view.integer : 0;
            return;
        }
        break;
    case OruFieldView::Real:
        if (f.slot == OfsSlot::F64) {
            f.read.present = true;
            f.read.real = view.real;
            return;
        }
        break;
    case OruFieldView::Text:
        // Text is a value of a text field only.
        f.read.present = f.slot == OfsSlot::Text;
        if (f.read.present)
            f.text = &view;
        return;
    case OruFieldView::Other:
        break;
    }
    f.value = m_deferred->readFieldValue(feature, f.index);
    f.read = ofsReadValue(f.value, f.slot);
}

bool COfsOutputStream::readDeferredFields(IOruFeature* feature, std::vector<RowField>& fields) {
    if (!m_deferred || !feature || fields.empty())
        return false;
    const std::size_t count = static_cast<std::size_t>(fields.back().index) + 1;
    if (m_views.size() < count)
        m_views.resize(count);
    if (m_deferred->readFields(feature, m_views.data(), static_cast<int>(count)) != 1)
        return false;
    for (RowField& f : fields) {
        if (!ofsHasValueSlot(f.slot))
            continue;
        if (f.value && !f.borrowed)
            oruRelease(f.value);
        f.value = nullptr;
        f.borrowed = false;
        f.read = OfsFieldValue();
        readView(feature, f, m_views[static_cast<std::size_t>(f.index)]);
    }
    return true;
}

std::vector<COfsOutputStream::RowField>* COfsOutputStream::readDeferredRecord(IOruFeature* feature,
                                                                              IOruRow* row) {
    if (!m_deferred || !feature || !m_layoutEntries)
        return nullptr;
    const COruRowImpl* plain = ofsPlainRow(row);
    if (!plain || plain->fieldCollection() != m_layoutFields ||
        m_layoutEntries->getChangeCount() != m_layoutChanges)
        return nullptr;
    // The same fields at the same places as the layout's row.
    if (m_views.size() < m_layoutCount)
        m_views.resize(m_layoutCount);
    if (m_deferred->readFields(feature, m_views.data(), static_cast<int>(m_layoutCount)) != 1)
        return nullptr;
    std::vector<RowField>& fields = m_deferredFields;
    if (!m_deferredLayout) {
        // The fields of the layout's records, made once for all of them.
        fields.clear();
        for (std::size_t i = 0; i < m_layoutCount; ++i) {
            const LayoutField& known = m_layout[i];
            if (known.present && ofsInHeader(known.slot))
                fields.push_back(
                    {known.slot, known.type, nullptr, nullptr, {}, true, static_cast<int32_t>(i)});
        }
        m_deferredLayout = true;
    }
    for (RowField& f : fields) {
        if (!ofsHasValueSlot(f.slot))
            continue;
        const OruFieldView& view = m_views[static_cast<std::size_t>(f.index)];
        f.read = OfsFieldValue();
        f.text = nullptr;
        // The common pairs of view and slot here, the others by readView.
        if (view.kind == OruFieldView::Text && f.slot == OfsSlot::Text) {
            f.read.present = true;
            f.text = &view;
            continue;
        }
        if (view.kind == OruFieldView::Absent)
            continue;
        readView(feature, f, view);
        // A value read for the record (not the row's) is released after it.
        if (f.value) {
            f.borrowed = false;
            m_deferredValues = true;
        }
    }
    return &fields;
}

void COfsOutputStream::releaseDeferredFields() {
    if (!m_deferredValues)
        return;
    for (RowField& f : m_deferredFields) {
        if (!f.borrowed)
            oruRelease(f.value);
        f.value = nullptr;
        f.borrowed = true;
    }
    m_deferredValues = false;
}

void COfsOutputStream::releaseRowFields(std::vector<RowField>& fields) {
    for (RowField& f : fields) {
        oruRelease(f.field);
        if (!f.borrowed)
            oruRelease(f.value);
    }
    fields.clear();
}

bool COfsOutputStream::matchesHeader(const std::vector<RowField>& fields) const {
    if (fields.size() != m_headerTypes.size())
        return false;
    for (std::size_t i = 0; i < fields.size(); ++i)
        if (fields[i].type != m_headerTypes[i])
            return false;
    return true;
}

int COfsOutputStream::writeRowHeader(IOruRow* row) {
    std::vector<RowField> fields;
    readRowFields(row, fields);
    m_headerTypes.clear();
    if (fields.size() > 255) {
        // The count is one byte: a header that cut the list short would
        // describe other fields than the records carry.
        Formattable count(static_cast<int32_t>(fields.size()));
        setError(ofsMessage("msgTOOMANYFIELDS",
                            "The features have more than 255 fields; the binary feature stream "
                            "cannot describe them.",
                            &count));
        releaseRowFields(fields);
        return 0;
    }
    int ok = m_buffer.putU8(static_cast<uint8_t>(fields.size()));
    for (const RowField& f : fields) {
        if (!ok)
            break;
        m_headerTypes.push_back(f.field->getType());
        std::string name = f.field->getName().toUTF8();
        const std::size_t zero = name.find('\0');
        if (zero != std::string::npos)
            name.resize(zero);
        ok = write(static_cast<int16_t>(f.field->getType())) &&
             write(static_cast<uint8_t>(f.field->getPrecision() & 0xFF)) &&
             write(static_cast<uint16_t>(f.field->getWidth() & 0xFFFF)) &&
             m_buffer.put(name.c_str(), static_cast<unsigned long>(name.size() + 1));
    }
    releaseRowFields(fields);
    return ok;
}

bool COfsOutputStream::checkNullValues(IOruRow* row, bool* flags, int& count) {
    count = 0;
    bool any = false;
    if (!row || !flags)
        return false;
    const int n = row->getFieldCount();
    for (int i = 0; i < n; ++i) {
        TOruRef<IOruField> field(row->getField(i));
        if (!field)
            continue;
        const OfsSlot slot = ofsSlotOf(field->getType());
        if (!ofsInNullBitmap(slot))
            continue;
        TOruRef<COruVariant> value(row->getValue(i));
        flags[count] = !ofsReadValue(value.get(), slot).present;
        any = any || flags[count];
        ++count;
    }
    return any;
}

void COfsOutputStream::sendNullArrayHeader(const bool* flags, int count) {
    m_buffer.putU8(kOfsTagNullBitmap);
    for (int at = 0; at < count; at += 8) {
        uint8_t byte = 0;
        for (int j = 0; j < 8; ++j)
            if (at + j < count && flags[at + j])
                byte |= static_cast<uint8_t>(0x80 >> j);
        m_buffer.putU8(byte);
    }
}

int COfsOutputStream::writeValues(IOruRow* row, const std::vector<RowField>& fields) {
    (void)row;
    for (const RowField& f : fields) {
        if (!ofsHasValueSlot(f.slot))
            continue;
        if (f.slot == OfsSlot::I32 || f.slot == OfsSlot::RowId) {
            // The encoding of putValue for these, inline.
            if (unsigned char* p = m_buffer.extend(4))
                ofsPutBE32(p, static_cast<uint32_t>(static_cast<int32_t>(
                                  f.read.present ? f.read.integer : kOfsNullI32)));
            continue;
        }
        if (f.slot == OfsSlot::F64) {
            if (unsigned char* p = m_buffer.extend(8))
                ofsPutF64(p, f.read.present ? f.read.real : kOfsNullReal);
            continue;
        }
        if (f.text) {
            if (m_buffer.putAsciiText(f.text->text, f.text->length, m_removeWhiteSpace))
                continue;
            // Not ASCII: the text as its value object gives it.
            TOruRef<COruVariant> value(
                m_deferred && m_writing ? m_deferred->readFieldValue(m_writing, f.index) : nullptr);
            m_buffer.putValue(value.get(), f.slot, ofsReadValue(value.get(), f.slot),
                              m_removeWhiteSpace);
            continue;
        }
        m_buffer.putValue(f.value, f.slot, f.read, m_removeWhiteSpace);
    }
    return 1;
}

int COfsOutputStream::writeRowData(IOruRow* row) {
    std::vector<RowField> fields;
    readRowFields(row, fields);
    writeValues(row, fields);
    releaseRowFields(fields);
    return 1;
}

int COfsOutputStream::writeRow(IOruRow* row) {
    if (m_error)
        return 0;
    if (!m_headerWritten) {
        if (!writeRowHeader(row))
            return 0;
        m_headerWritten = 1;
    }
    return writeRowData(row);
}

// ---- features ----------------------------------------------------------------

int COfsOutputStream::writeFeature(IOruFeature* feature) {
    if (!feature || m_error)
        return 0;
    TOruRef<IOruRow> row = oruQuery<IOruRow>(feature, ORU_IID_ROW);
    TOruRef<IOruFeatureGeometry> geometry(feature->getGeometry());
    TOruRef<IOruEnvelope> envelope;
    if (geometry && m_returnEnvelope)
        envelope.reset(geometry->getEnvelope());
    if (m_dropGeometry)
        geometry.reset();

    // A record made without its values is read from its views.
    std::vector<RowField>* deferred = readDeferredRecord(feature, row.get());
    std::vector<RowField>& fields = deferred ? *deferred : m_record;
    struct Release {
        COfsOutputStream& stream;
        bool deferred;
        ~Release() {
            if (deferred)
                stream.releaseDeferredFields();
            else
                releaseRowFields(stream.m_record);
            stream.m_writing = nullptr;
        }
    } releaseFields{*this, deferred != nullptr};
    if (deferred) {
        m_writing = feature;
    } else {
        readRecordFields(row.get(), fields);
        if (readDeferredFields(feature, fields))
            m_writing = feature;
    }

    if (!m_headerWritten) {
        if (!writeRowHeader(row.get()))
            return 0;
        m_headerWritten = 1;
        // The scale goes with the header whenever the stream may carry
        // geometry, so that a later feature's coordinates can be read even
        // when the first feature has none.
        if (!m_dropGeometry) {
            const double accuracy = m_compression.getAccuracy();
            m_buffer.putU8(kOfsTagScale);
            m_buffer.putF64(accuracy > 0.0 ? 1.0 / accuracy : 0.0);
        }
    } else if (!matchesHeader(fields)) {
        setError(ofsMessage("msgFIELDLAYOUT",
                            "The features do not all have the fields of the first feature; the "
                            "binary feature stream cannot describe them."));
        return 0;
    }

    const unsigned long recordStart = m_buffer.size();
    // Null bitmap (the header holds at most 255 fields, so 32 bytes), sent
    // only when a field is null.
    unsigned char nullBits[32] = {};
    int nulls = 0;
    bool anyNull = false;
    for (const RowField& f : fields) {
        if (!ofsInNullBitmap(f.slot))
            continue;
        if (!f.read.present && nulls < 256) {
            nullBits[nulls >> 3] |= static_cast<unsigned char>(0x80 >> (nulls & 7));
            anyNull = true;
        }
        ++nulls;
    }
    if (anyNull) {
        m_buffer.putU8(kOfsTagNullBitmap);
        m_buffer.put(nullBits, static_cast<unsigned long>(std::min(nulls, 256) + 7) / 8);
    }
    // Geometry record.
    if (geometry) {
        if (!writeGeometryRecord(geometry.get())) {
            m_buffer.truncate(recordStart);
            setError(ofsMessage("msgBADGEOMETRY",
                                "A feature's geometry could not be read; the answer stops there."));
            return 0;
        }
    } else {
        m_buffer.putU8(kOfsTagNoGeometry);
        if (envelope) {
            m_buffer.putU8(kOfsTagEnvelope);
            m_buffer.putF64(envelope->getMinX());
            m_buffer.putF64(envelope->getMinY());
            m_buffer.putF64(envelope->getMinX() + envelope->getWidth());
            m_buffer.putF64(envelope->getMinY() + envelope->getHeight());
        }
    }
    writeValues(row.get(), fields);
    flushFeature();
    return 1;
}

bool COfsOutputStream::writeGeometryRecord(IOruObject* geometryObject) {
    TOruRef<IOruFeatureGeometry> geometry =
        oruQuery<IOruFeatureGeometry>(geometryObject, ORU_IID_FEATUREGEOMETRY);
    if (!geometry)
        return false;
    switch (geometry->getType()) {
    case ORU_GEOMETRY_MULTIPOINT: {
        TOruRef<IOruMultiPoint> mp = oruQuery<IOruMultiPoint>(geometry.get(), ORU_IID_MULTIPOINT);
        TOruRef<IOruPointCollection> points(mp ? mp->getPoints() : nullptr);
        if (!points)
            return false;
        m_buffer.putU8(kOfsTagMultiPoint);
        return write(*points.get(), 0) != 0;
    }
    case ORU_GEOMETRY_POLYLINE: {
        TOruRef<IOruPolyline> pl = oruQuery<IOruPolyline>(geometry.get(), ORU_IID_POLYLINE);
        TOruRef<IOruPathCollection> paths(pl ? pl->getPaths() : nullptr);
        if (!paths)
            return false;
        const long n = paths->getCount();
        if (n < 0 || n > 0x7FFFFFFFL)
            return false;
        m_buffer.putU8(kOfsTagPolyline);
        m_buffer.putU32(static_cast<uint32_t>(n));
        for (long i = 0; i < n; ++i) {
            TOruRef<IOruPath> path(paths->getPath(i));
            TOruRef<IOruPointCollection> points(path ? path->getPoints() : nullptr);
            if (!points) {
                // A member without points is an empty sequence.
                m_buffer.putU32(0);
                continue;
            }
            if (!write(*points.get(), 1))
                return false;
        }
        return true;
    }
    case ORU_GEOMETRY_POLYGON: {
        TOruRef<IOruPolygon> pg = oruQuery<IOruPolygon>(geometry.get(), ORU_IID_POLYGON);
        TOruRef<IOruRingCollection> rings(pg ? pg->getRings() : nullptr);
        if (!rings)
            return false;
        const long n = rings->getCount();
        if (n < 0 || n > 0x7FFFFFFFL)
            return false;
        m_buffer.putU8(kOfsTagPolygon);
        m_buffer.putU32(static_cast<uint32_t>(n));
        for (long i = 0; i < n; ++i) {
            TOruRef<IOruRing> ring(rings->getRing(i));
            TOruRef<IOruPointCollection> points(ring ? ring->getPoints() : nullptr);
            if (!points) {
                m_buffer.putU32(0);
                continue;
            }
            if (!write(*points.get(), 1))
                return false;
        }
        return true;
    }
    default:
        return false;
    }
}

int COfsOutputStream::write(IOruPathCollection& paths) {
    const long n = paths.getCount();
    if (n < 0 || n > 0x7FFFFFFFL)
        return 0;
    m_buffer.putU32(static_cast<uint32_t>(n));
    for (long i = 0; i < n; ++i) {
        TOruRef<IOruPath> path(paths.getPath(i));
        TOruRef<IOruPointCollection> points(path ? path->getPoints() : nullptr);
        if (!points || !write(*points.get(), 0))
            return 0;
    }
    return 1;
}

int COfsOutputStream::write(IOruRingCollection& rings) {
    const long n = rings.getCount();
    if (n < 0 || n > 0x7FFFFFFFL)
        return 0;
    m_buffer.putU32(static_cast<uint32_t>(n));
    for (long i = 0; i < n; ++i) {
        TOruRef<IOruRing> ring(rings.getRing(i));
        TOruRef<IOruPointCollection> points(ring ? ring->getPoints() : nullptr);
        if (!points || !write(*points.get(), 0))
            return 0;
    }
    return 1;
}

// ---- point sequences ---------------------------------------------------------

int COfsOutputStream::write(IOruPointCollection& points, int compress) {
    if (compress && m_compressionMode == 1)
        return writeDxDyCompression(points);
    const long n = points.getCount();
    if (n < 0 || n > 0x7FFFFFFFL)
        return 0;
    m_buffer.putU32(static_cast<uint32_t>(n));
    for (long i = 0; i < n; ++i) {
        double x = 0.0, y = 0.0;
        if (!points.getXY(i, &x, &y))
            return 0;
        m_buffer.putF64(x);
        m_buffer.putF64(y);
    }
    return 1;
}

int COfsOutputStream::writeDxDyCompression(IOruPointCollection& points) {
    long count = points.getCount();
    if (count < 0 || count > 0x7FFFFFFFL)
        count = 0;
    const std::size_t n = static_cast<std::size_t>(count);
    if (n == 0) {
        m_buffer.putU32(0);
        return 1;
    }
    // The source points, read once.
    const COruPt* src = nullptr;
    // The geometry library's own collection (every path's and ring's) by its
    // type alone, a cast for any other.
    auto* impl = typeid(points) == typeid(COruPointCollectionImpl)
                     ? static_cast<COruPointCollectionImpl*>(&points)
                     : dynamic_cast<COruPointCollectionImpl*>(&points);
    if (impl)
        src = impl->getPointArray();
    if (!src) {
        m_points.resize(n);
        for (std::size_t i = 0; i < n; ++i)
            points.getXY(static_cast<long>(i), &m_points[i].x, &m_points[i].y);
        src = m_points.data();
    }
    const double a = m_compression.getAccuracy();
    const double tolerance = kOfsLineTolerance * a;
    const COruPt first(::round(src[0].x, a), ::round(src[0].y, a));

    // Pass 1: the points kept and the widths of their steps. A point is left
    // out when it quantises onto the running position, or when it and every
    // point left out since the last kept one lie within the tolerance of the
    // line from the running position to the next point.
    // Every place from 1 on is written below, unless the pass ends early for
    // the plain form (which reads none of them).
    if (m_widthX.size() < n) {
        m_widthX.resize(n);
        m_widthY.resize(n);
    }
    struct Offset {
        double x, y;
    };
    std::vector<Offset> skipped;
    double px = first.x, py = first.y;
    unsigned char maxX = 0, maxY = 0;
    std::size_t kept = 1;
    // The step and the one after it (the look ahead) in plain locals: kept
    // in registers, their widths are never stored byte by byte and read back
    // as one word (a stall of the store buffer).
    unsigned char lookX = 0, lookY = 0;
    double lookQx = 0.0, lookQy = 0.0;
    bool haveLook = false;
    for (std::size_t i = 1; i < n; ++i) {
        unsigned char bx, by;
        double qx, qy;
        if (haveLook) {
            bx = lookX;
            by = lookY;
            qx = lookQx;
            qy = lookQy;
            haveLook = false;
        } else {
            m_compression.BitsRequired(src[i].x - px, bx, qx);
            m_compression.BitsRequired(src[i].y - py, by, qy);
        }
        if (bx > maxX)
            maxX = bx;
        if (by > maxY)
            maxY = by;
        // A step too wide for any code (every step, without an accuracy):
        // the sequence goes out as plain differences, whatever the other
        // points are.
        if (maxX == COfsCompression::kWidthTooLarge || maxY == COfsCompression::kWidthTooLarge)
            break;
        if (bx == 0 && by == 0) {
            m_widthX[i] = 0; // onto the running position
            m_widthY[i] = 0;
            continue;
        }
        if (i + 1 < n &&
            !ofsClearlyOffLine(qx, qy, src[i + 1].x - px, src[i + 1].y - py, a, tolerance)) {
            // Only a point that may lie on the way to the next one needs the
            // next step quantised and the exact test.
            m_compression.BitsRequired(src[i + 1].x - px, lookX, lookQx);
            m_compression.BitsRequired(src[i + 1].y - py, lookY, lookQy);
            double wlen = -1.0;
            bool near = ofsNearLine(qx, qy, lookQx, lookQy, wlen, tolerance);
            for (std::size_t k = 0; near && k < skipped.size(); ++k)
                near = ofsNearLine(skipped[k].x, skipped[k].y, lookQx, lookQy, wlen, tolerance);
            if (near) {
                skipped.push_back({qx, qy});
                haveLook = true;
                m_widthX[i] = 0;
                m_widthY[i] = 0;
                continue;
            }
        }
        m_widthX[i] = bx;
        m_widthY[i] = by;
        px += qx;
        py += qy;
        skipped.clear();
        ++kept;
    }
    const unsigned char width = maxX > maxY ? maxX : maxY;

    // Pass 2: the sequence.
    if (width > 32) {
        // Plain differences carry every source point.
        m_buffer.putU32(static_cast<uint32_t>(n));
        m_buffer.putU8(width);
        m_buffer.putF64(first.x);
        m_buffer.putF64(first.y);
        if (n == 1)
            return 1;
        // Room for every difference at once, written in place.
        unsigned char* out = m_buffer.extend(16 * static_cast<unsigned long>(n - 1));
        if (!out)
            return 0;
        COruPt previous = first;
        for (std::size_t i = 1; i < n; ++i, out += 16) {
            ofsPutF64(out, src[i].x - previous.x);
            ofsPutF64(out + 8, src[i].y - previous.y);
            previous = src[i];
        }
        return 1;
    }
    m_buffer.putU32(static_cast<uint32_t>(kept));
    m_buffer.putU8(width);
    m_buffer.putF64(first.x);
    m_buffer.putF64(first.y);
    px = first.x;
    py = first.y;
    int written = 0;
    unsigned char gx = 0, gy = 0;
    for (std::size_t i = 1; i < n; ++i) {
        if (m_widthX[i] == 0 && m_widthY[i] == 0)
            continue;
        if (written % kOfsGroup == 0) {
            // The widths of this group: the largest of its next 16 kept
            // points, announced as their distance below the sequence's.
            gx = 0;
            gy = 0;
            int seen = 0;
            for (std::size_t j = i; j < n && seen < kOfsGroup; ++j) {
                if (m_widthX[j] == 0 && m_widthY[j] == 0)
                    continue;
                if (m_widthX[j] > gx)
                    gx = m_widthX[j];
                if (m_widthY[j] > gy)
                    gy = m_widthY[j];
                ++seen;
            }
            unsigned cx = width - gx, cy = width - gy;
            if (cx > 7) {
                cx = 7;
                gx = static_cast<unsigned char>(width - 7);
            }
            if (cy > 7) {
                cy = 7;
                gy = static_cast<unsigned char>(width - 7);
            }
            write(static_cast<unsigned long>(cx), 3);
            write(static_cast<unsigned long>(cy), 3);
        }
        unsigned long codeX = 0, codeY = 0;
        double qx = 0.0, qy = 0.0;
        m_compression.BitsRequired(src[i].x - px, gx, codeX, qx);
        m_compression.BitsRequired(src[i].y - py, gy, codeY, qy);
        write(codeX, gx);
        write(codeY, gy);
        px += qx;
        py += qy;
        ++written;
    }
    flushBitBuffer();
    return 1;
}

int COfsOutputStream::write(unsigned long value, unsigned char bits) {
    if (bits == 0)
        return 1;
    const uint64_t masked = bits >= 32 ? (value & 0xFFFFFFFFul) : (value & ((1ul << bits) - 1));
    m_bitBuffer |= masked << m_bitCount;
    m_bitCount += bits;
    while (m_bitCount >= 8) {
        m_buffer.putU8(static_cast<uint8_t>(m_bitBuffer & 0xFF));
        m_bitBuffer >>= 8;
        m_bitCount -= 8;
    }
    return 1;
}

void COfsOutputStream::flushBitBuffer() {
    if (m_bitCount > 0)
        m_buffer.putU8(static_cast<uint8_t>(m_bitBuffer & 0xFF));
    m_bitBuffer = 0;
    m_bitCount = 0;
}

// ---- blocks ------------------------------------------------------------------

void COfsOutputStream::sendBlock(const unsigned char* data, unsigned long size) {
    if (!m_response || size == 0)
        return;
    m_response->write(data, size);
}

void COfsOutputStream::flushFeature() {
    if (m_buffer.size() > static_cast<unsigned long>(m_flushThreshold > 0 ? m_flushThreshold : 0))
        flush();
}

void COfsOutputStream::flush() {
    if (!m_firstBlockSent) {
        flushFirst();
    } else if (m_buffer.size() > 0) {
        if (m_logMode == 2) {
            Formattable bytes(static_cast<int64_t>(m_buffer.size()));
            printMsg(ORU_LEVEL_INFO1, "kellfs", "msgSENDING", &bytes);
        }
        sendBlock(m_buffer.data(), m_buffer.size());
    }
    // The room is kept for the next block.
    m_buffer.truncate(0);
}

void COfsOutputStream::flushFirst() {
    COfsOutputBuffer head(16);
    head.put(kOfsSignature, 2);
    unsigned long body = 0;
    if (m_error) {
        head.putU8(kOfsStatusError);
        head.write(m_errorText);
    } else {
        head.putU8(kOfsStatusData);
        head.putU32(static_cast<uint32_t>(m_buffer.size()));
        body = m_buffer.size();
    }
    if (m_logMode == 2) {
        Formattable bytes(static_cast<int64_t>(head.size() + body));
        printMsg(ORU_LEVEL_INFO1, "kellfs", "msgSENDING", &bytes);
    }
    sendBlock(head.data(), head.size());
    if (body > 0)
        sendBlock(m_buffer.data(), body);
    m_firstBlockSent = 1;
}

int COfsOutputStream::endStream() {
    if (!m_error)
        m_buffer.putU8(kOfsTagEnd);
    flush();
    const int finished = m_response ? m_response->finish() : 0;
    m_headerWritten = 0;
    m_firstBlockSent = 0;
    return finished;
}

// ---- null values -------------------------------------------------------------

COruVariant* getNullValue(IOruField* field) {
    if (!field)
        return nullptr;
    switch (field->getType()) {
    case IOruField::TYPE_ROWID:
    case IOruField::TYPE_INTEGER:
        return new COruVariant(static_cast<long>(kOfsNullI32));
    case IOruField::TYPE_SMALLINT:
        return new COruVariant(static_cast<short>(kOfsNullI16));
    case IOruField::TYPE_FLOAT:
        return new COruVariant(static_cast<float>(kOfsNullReal));
    case IOruField::TYPE_DOUBLE:
        return new COruVariant(kOfsNullReal);
    case IOruField::TYPE_LOGICAL:
        return new COruVariant(0);
    case IOruField::TYPE_TEXT:
    case IOruField::TYPE_LONGTEXT:
        return new COruVariant("");
    case IOruField::TYPE_LONGUNICODETEXT:
        return new COruVariant(COruUString());
    case IOruField::TYPE_DATE:
        return new COruVariant(COruDate());
    default:
        return nullptr;
    }
}

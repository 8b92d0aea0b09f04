/*
 * Holds one result column of a stream, whose value arrives in one of two ways. setZELType() or
 * setZELTypeToRowID() fixes the type and sizes the text buffer; bind() may then hand that storage
 * to the engine so that each fetch fills it, and otherwise get() asks for the value row by row.
 * Both ways set an indicator, which the getValue() overloads check together with the type before
 * giving anything out. Binding has to follow the type, because it passes addresses inside this
 * object.
 */
#include "CZelValue.h"

#include <cstdlib>

#include "COruDate.h"
#include "zelrecords.h"
#include "zelrow.h"
#include "zelstreamapi.h"

namespace {

// Engine column types and the field types they map to.
struct ZelTypeMap {
    int zelType;
    int fieldType;
};
const ZelTypeMap kZelTypeMap[] = {
    {ZE_INT16_TYPE, 5},   {ZE_INT32_TYPE, 4},   {ZE_FLOAT32_TYPE, 6},  {ZE_FLOAT64_TYPE, 8},
    {ZE_STRING_TYPE, 12}, {ZE_BLOB_TYPE, 2005}, {ZE_DATE_TYPE, 91},    {ZE_SHAPE_TYPE, -98},
    {ZE_UUID_TYPE, 12},   {ZE_CLOB_TYPE, 13},   {ZE_NSTRING_TYPE, 12}, {ZE_NCLOB_TYPE, 15},
};

bool zelIsText(int type) {
    return type == ZE_STRING_TYPE || type == ZE_NSTRING_TYPE || type == ZE_UUID_TYPE;
}

} // namespace

int CZelValue::getORUtypeFromZELtype(int zelType) {
    for (const ZelTypeMap& m : kZelTypeMap)
        if (m.zelType == zelType)
            return m.fieldType;
    // Kinds that are not in the table get 56, which no getValue() overload accepts.
    return 56;
}

void CZelValue::clear() {
    m_text.clear();
    m_text.shrink_to_fit();
    m_lob.clear();
    m_lobHeld = false;
    m_zelType = 0;
    m_fieldType = 56;
    m_bound = false;
    m_boundIndicator = kNull;
}

void CZelValue::setZELType(int zelType, long size) {
    // A call that repeats the current type leaves the buffer and its old size in place, whatever
    // `size` says; clear() has to come first for another size to count.
    if (m_zelType != 0 && m_zelType == zelType)
        return;
    clear();
    m_zelType = zelType;
    m_fieldType = getORUtypeFromZELtype(zelType);
    if (m_fieldType == 56) {
        m_zelType = zelType;
        return;
    }
    if (zelIsText(zelType)) {
        // The column's size in characters and the end mark; a UUID's text
        // form whatever the column says.
        long units = size > 0 ? size : 1;
        // A size of 0 gives one unit, just the end mark, while a UUID column of size 38 gets 40.
        if (zelType == ZE_UUID_TYPE && units < 40)
            units = 40;
        m_text.assign(static_cast<size_t>(units), u'\0');
    }
}

void CZelValue::setZELTypeToRowID() {
    clear();
    m_zelType = ZE_INT32_TYPE;
    // Set directly, since the map would give 4 for this engine type; getValue(long&) takes both.
    m_fieldType = -99;
}

void CZelValue::takeLob(int rc, long bytes, char16_t* buffer) {
    if (rc == 0 && buffer) {
        // The length is in bytes and a UTF-16 unit takes two, so 10 bytes become 5 units. A buffer
        // with length 0 is still held, as an empty text.
        const long units = bytes > 0 ? bytes / 2 : 0;
        m_lob.assign(buffer, static_cast<size_t>(units));
        m_lobHeld = true;
    }
    // The engine's copy goes back to the allocator it came from.
    std::free(buffer);
}

// Once bound, the engine writes into m_number or m_text at each fetch, so the type must not change
// until the stream lets the binding go: clear() would free the text buffer under it. UUIDs, dates
// and large objects have no case here and stay with get().
bool CZelValue::bind(ZE_STREAM stream, short column) {
    m_bound = false;
    m_boundIndicator = kNull;
    void* data = nullptr;
    switch (m_zelType) {
    case ZE_INT16_TYPE:
        data = &m_number.i16;
        break;
    case ZE_INT32_TYPE:
        data = &m_number.i32;
        break;
    case ZE_FLOAT32_TYPE:
        data = &m_number.f32;
        break;
    case ZE_FLOAT64_TYPE:
        data = &m_number.f64;
        break;
    case ZE_STRING_TYPE:
    case ZE_NSTRING_TYPE:
        // The fetch copies the text as the get would, into the column's
        // size and its end mark.
        if (!m_text.empty())
            data = m_text.data();
        break;
    default:
        break;
    }
    // A refused binding is not an error: m_bound stays false and read() falls back to get().
    m_bound = data && ZE_stream_bind_output_columnW(stream, column, data, &m_boundIndicator) == 0;
    return m_bound;
}

int CZelValue::get(ZE_STREAM stream, short column) {
    // Starting from the NULL status makes kinds without a case below, such as BLOBs and shapes,
    // come out as absent with status 0.
    int rc = ZE_NULL_VALUE;
    m_lob.clear();
    m_lobHeld = false;
    switch (m_zelType) {
    case ZE_INT16_TYPE:
        rc = ZE_stream_get_smallint(stream, column, &m_number.i16);
        break;
    case ZE_INT32_TYPE:
        rc = ZE_stream_get_integer(stream, column, &m_number.i32);
        break;
    case ZE_FLOAT32_TYPE:
        rc = ZE_stream_get_float(stream, column, &m_number.f32);
        break;
    case ZE_FLOAT64_TYPE:
        rc = ZE_stream_get_double(stream, column, &m_number.f64);
        break;
    case ZE_DATE_TYPE:
        rc = ZE_stream_get_date(stream, column, &m_date);
        break;
    case ZE_STRING_TYPE:
        rc = ZE_stream_get_stringW(stream, column, m_text.data());
        break;
    case ZE_NSTRING_TYPE:
        rc = ZE_stream_get_nstring(stream, column, m_text.data());
        break;
    case ZE_UUID_TYPE:
        rc = ZE_stream_get_uuidW(stream, column, m_text.data());
        break;
    case ZE_CLOB_TYPE: {
        ZE_CLOB_INFO lob{0, nullptr};
        rc = ZE_stream_get_clobW(stream, column, &lob);
        takeLob(rc, lob.clob_length, lob.clob_buffer);
        break;
    }
    case ZE_NCLOB_TYPE: {
        ZE_NCLOB_INFO lob{0, nullptr};
        rc = ZE_stream_get_nclob(stream, column, &lob);
        takeLob(rc, lob.nclob_length, lob.nclob_buffer);
        break;
    }
    default:
        break;
    }
    // A text longer than its column's stated size was cut by the engine;
    // the buffer always ends in 0.
    if (!m_text.empty())
        m_text.back() = u'\0';
    // A NULL and a failed call both leave the value absent; the returned status tells them apart,
    // 0 for the NULL and the engine's code for the failure.
    m_indicator = rc == 0 ? kPresent : kNull;
    return rc == ZE_NULL_VALUE ? 0 : rc;
}

int CZelValue::getValue(double& out) const {
    if (m_fieldType != 8 || m_indicator != kPresent)
        return 0;
    out = m_number.f64;
    return 1;
}

int CZelValue::getValue(short& out) const {
    if (m_fieldType != 5 || m_indicator != kPresent)
        return 0;
    out = m_number.i16;
    return 1;
}

// The overloads do not convert between column types: a 16-bit column has field type 5, so this one
// returns 0 for it and getValue(short&) must be used.
int CZelValue::getValue(long& out) const {
    if ((m_fieldType != 4 && m_fieldType != -99) || m_indicator != kPresent)
        return 0;
    out = m_number.i32;
    return 1;
}

int CZelValue::getValue(float& out) const {
    if (m_fieldType != 6 || m_indicator != kPresent)
        return 0;
    out = m_number.f32;
    return 1;
}

int CZelValue::getValue(const char16_t*& out) const {
    if (!zelIsText(m_zelType) || m_indicator != kPresent || m_text.empty())
        return 0;
    // The pointer leads into m_text, so the next row read overwrites the text and clear() ends the
    // pointer's life.
    out = m_text.data();
    return 1;
}

int CZelValue::getValue(COruDate& out) const {
    if (m_fieldType != 91 || m_indicator != kPresent)
        return 0;
    // std::tm counts years from 1900 and months from 0: tm_year 124 with tm_mon 0 becomes year
    // 2024, month 1.
    out.set(m_date.tm_year + 1900, m_date.tm_mon + 1, m_date.tm_mday, m_date.tm_hour, m_date.tm_min,
            m_date.tm_sec);
    return 1;
}

int CZelValue::getValue(std::u16string& out) {
    if ((m_fieldType != 13 && m_fieldType != 15) || m_indicator != kPresent || !m_lobHeld)
        return 0;
    // The swap hands the text over without a copy. The target's former contents land in m_lob and
    // are cleared, and a second call for the same row returns 0.
    out.swap(m_lob);
    m_lob.clear();
    m_lobHeld = false;
    return 1;
}

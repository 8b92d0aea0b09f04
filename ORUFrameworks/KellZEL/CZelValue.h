#pragma once

#include <cstdint>
#include <ctime>
#include <vector>

#include "zelerrors.h"

class COruDate;
struct ZE_BLOB_INFO;

// The buffer of one result column of an engine stream: its engine type, the
// field type it maps to, the null indicator and the value read at each
// fetch. Text is kept as UTF-16, as the engine hands it out.
class CZelValue {
  public:
    enum { kNull = 1, kPresent = 2 };

    // The field type of an engine column type (56 for kinds this source does
    // not read).
    static int getORUtypeFromZELtype(int zelType);

    CZelValue() = default;
    ~CZelValue() { clear(); }
    CZelValue(const CZelValue&) = delete;
    CZelValue& operator=(const CZelValue&) = delete;

    // A type of its own; the text buffer (size units, the last one 0) is
    // kept while the type stays the same.
    void setZELType(int zelType, long size);
    // The row-id column: a 32-bit integer of field type -99.
    void setZELTypeToRowID();
    void clear();

    int getZELType() const { return m_zelType; }
    int getFieldType() const { return m_fieldType; }
    short getIndicator() const { return m_indicator; }
    void setIndicator(short indicator) { m_indicator = indicator; }
    size_t textCapacity() const { return m_text.size(); }

    // Binds the value's own storage to column `column` (from 1) of the
    // stream's result, so that each fetch copies the row's value there
    // (numbers and texts; other kinds are read by their get calls), at
    // every execution of the stream's definition; the stream's close lets
    // every binding go. Whether it is bound.
    bool bind(ZE_STREAM stream, short column);

    // Reads column `column` (from 1) of the stream's current row into the
    // value; the indicator tells whether a value is present. The status of
    // the engine call (-1004 for a NULL value, counted as success). A bound
    // value was copied by the fetch: only its indicator is taken.
    int read(ZE_STREAM stream, short column) {
        if (!m_bound)
            return get(stream, column);
        m_indicator = m_boundIndicator == kPresent ? kPresent : kNull;
        if (!m_text.empty())
            m_text.back() = u'\0';
        return 0;
    }

    // Each 1 and the target filled when the value has the required type and
    // is present, else 0 and the target untouched.
    int getValue(double& out) const;
    int getValue(short& out) const;
    int getValue(long& out) const;
    int getValue(float& out) const;
    int getValue(const char16_t*& out) const;
    int getValue(COruDate& out) const;
    // Text of a large object (character kinds), handed out once.
    int getValue(std::u16string& out);

  private:
    int get(ZE_STREAM stream, short column);
    void takeLob(int rc, long bytes, char16_t* buffer);

    int m_zelType = 0;
    int m_fieldType = 56;
    short m_indicator = kNull;
    // The indicator a fetch writes for a bound value.
    short m_boundIndicator = kNull;
    bool m_bound = false;
    union {
        int16_t i16;
        int32_t i32;
        float f32;
        double f64;
    } m_number{};
    std::tm m_date{};
    std::vector<char16_t> m_text;
    std::u16string m_lob;
    bool m_lobHeld = false;
};

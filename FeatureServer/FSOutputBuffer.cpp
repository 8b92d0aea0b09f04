/*
 * Turns field values into the bytes of the binary feature stream and collects them in a growable
 * array. A declared field type is mapped to a slot, the value is read for that slot into a small
 * present/integer/real record, and one shared encoder writes that record or the slot's null value.
 * The encoder hands its bytes to a callback, so the virtual writeData route and the buffer's
 * direct put route yield the same encoding. Buffers created with kept room pass their memory on
 * through one thread-local holder, so consecutive answers on a thread can reuse it.
 */
#include "FSOutputBuffer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include "COruDate.h"
#include "COruPt.h"
#include "COruString.h"
#include "COruUString.h"
#include "COruVariant.h"
#include "FSValueEncoding.h"
#include "IOruField.h"
#include "IOruPoint.h"
#include "kellutil.h"

// ---- slots of the declared types ----------------------------------------------

OfsSlot ofsSlotOf(int fieldType) {
    // Several declared types may share a slot: the three text types are encoded alike. A type not
    // listed becomes None, which has no encoding.
    switch (fieldType) {
    case IOruField::TYPE_ROWID:
        return OfsSlot::RowId;
    case IOruField::TYPE_SHAPE:
        return OfsSlot::Shape;
    case IOruField::TYPE_LOGICAL:
        return OfsSlot::Bool;
    case IOruField::TYPE_INTEGER:
        return OfsSlot::I32;
    case IOruField::TYPE_SMALLINT:
        return OfsSlot::I16;
    case IOruField::TYPE_FLOAT:
        return OfsSlot::F32;
    case IOruField::TYPE_DOUBLE:
        return OfsSlot::F64;
    case IOruField::TYPE_TEXT:
    case IOruField::TYPE_LONGTEXT:
    case IOruField::TYPE_LONGUNICODETEXT:
        return OfsSlot::Text;
    case IOruField::TYPE_DATE:
        return OfsSlot::Date;
    default:
        return OfsSlot::None;
    }
}

namespace {

// Booleans count as numbers; strings and dates do not. A string "12" in an integer field is
// therefore not parsed but written as the null value.
bool ofsIsNumberKind(long kind) {
    return kind == ORU_VT_SHORT || kind == ORU_VT_LONG || kind == ORU_VT_LONGLONG ||
           kind == ORU_VT_FLOAT || kind == ORU_VT_DOUBLE || kind == ORU_VT_BOOLEAN;
}

// The whole number a numeric value holds: false for a fraction or a value
// outside [low, high].
bool ofsWholeNumber(const COruVariant& v, int64_t low, int64_t high, int64_t& out) {
    // Callers check ofsIsNumberKind first. On failure `out` is left untouched.
    const long kind = v.type();
    if (kind == ORU_VT_FLOAT || kind == ORU_VT_DOUBLE) {
        const double d = static_cast<double>(v);
        // The range is tested before the cast, because converting an out-of-range double to an
        // integer is undefined. For a 16-bit field 3.0 gives 3, while 3.5, 40000.0 and NaN are
        // refused.
        if (!std::isfinite(d) || d != std::trunc(d) || d < static_cast<double>(low) ||
            d > static_cast<double>(high))
            return false;
        out = static_cast<int64_t>(d);
        return true;
    }
    const int64_t i = static_cast<long long>(v);
    if (i < low || i > high)
        return false;
    out = i;
    return true;
}

} // namespace

OfsFieldValue ofsReadValue(const COruVariant* value, OfsSlot slot) {
    OfsFieldValue out;
    // A missing value leaves here as not present, so the encoder never dereferences a null
    // `value`: it does so only for present text.
    if (!value)
        return out;
    const long kind = value->type();
    switch (slot) {
    case OfsSlot::RowId:
    case OfsSlot::I32:
        out.present = ofsIsNumberKind(kind) &&
                      ofsWholeNumber(*value, std::numeric_limits<int32_t>::min(),
                                     std::numeric_limits<int32_t>::max(), out.integer);
        break;
    case OfsSlot::I16:
        out.present = ofsIsNumberKind(kind) &&
                      ofsWholeNumber(*value, std::numeric_limits<int16_t>::min(),
                                     std::numeric_limits<int16_t>::max(), out.integer);
        break;
    case OfsSlot::Bool:
        if (ofsIsNumberKind(kind)) {
            out.present = true;
            // Any non-zero number is true, so 0.5 gives 1 and is not truncated to 0.
            out.integer = static_cast<double>(*value) != 0.0 ? 1 : 0;
        }
        break;
    case OfsSlot::F32:
    case OfsSlot::F64:
        if (ofsIsNumberKind(kind)) {
            out.present = true;
            out.real = static_cast<double>(*value);
            // A finite double beyond the float range has no float to stand for it and becomes
            // null. Infinities and NaN have float forms and stay present.
            if (slot == OfsSlot::F32 && std::isfinite(out.real) &&
                std::fabs(out.real) > static_cast<double>(std::numeric_limits<float>::max()))
                out.present = false;
        }
        break;
    case OfsSlot::Date:
        if (kind == ORU_VT_DATE) {
            const double t = static_cast<COruDate>(*value).getTime();
            // Converted to double, the upper literal is 2^63, one above the largest int64, hence
            // the strict comparison. The lower bound, -2^63, is itself representable and allowed.
            out.present =
                std::isfinite(t) && t < 9223372036854775807.0 && t >= -9223372036854775808.0;
            if (out.present)
                out.integer = static_cast<int64_t>(t); // toward zero
        }
        break;
    case OfsSlot::Text:
        // Only tells whether the value can be given as text. The text itself is produced during
        // encoding, from the value object.
        out.present = kind == ORU_VT_STRING || ofsIsNumberKind(kind) || kind == ORU_VT_DATE;
        break;
    case OfsSlot::None:
    case OfsSlot::Shape:
        break;
    }
    return out;
}

// ---- IOfsOutputBuffer ------------------------------------------------------------

int IOfsOutputBuffer::write(uint16_t value) {
    // High byte first: 0x1234 goes out as 12 34.
    unsigned char b[2] = {static_cast<unsigned char>(value >> 8),
                          static_cast<unsigned char>(value)};
    return writeData(b, 2);
}

int IOfsOutputBuffer::write(uint32_t value) {
    unsigned char b[4];
    ofsPutBE32(b, value);
    return writeData(b, 4);
}

int IOfsOutputBuffer::write(uint64_t value) {
    unsigned char b[8];
    ofsPutBE64(b, value);
    return writeData(b, 8);
}

int IOfsOutputBuffer::write(float value) {
    uint32_t bits;
    // The bit pattern is copied, not the number converted, and the uint32_t overload then sets the
    // byte order: 1.0f is 0x3F800000, sent as 3F 80 00 00.
    std::memcpy(&bits, &value, 4);
    return write(bits);
}

int IOfsOutputBuffer::write(const double& value) {
    uint64_t bits;
    std::memcpy(&bits, &value, 8);
    return write(bits);
}

int IOfsOutputBuffer::write(const COruDate& date) {
    // Unlike ofsReadValue, which treats such dates as missing, times beyond the 64-bit range are
    // clamped to its ends here, and NaN is written as 0.
    const double t = date.getTime();
    int64_t ms = 0;
    if (t >= 9223372036854775807.0)
        ms = std::numeric_limits<int64_t>::max();
    else if (t <= -9223372036854775808.0)
        ms = std::numeric_limits<int64_t>::min();
    else if (t == t)
        ms = static_cast<int64_t>(t);
    return write(ms);
}

int IOfsOutputBuffer::write(const COruString& text) {
    const int32_t n = text.length();
    if (!write(n))
        return 0;
    if (n <= 0)
        return 1;
    return writeData(static_cast<const char*>(text), static_cast<unsigned long>(n));
}

int IOfsOutputBuffer::write(const IOruPoint& point) {
    if (!write(point.getX()))
        return 0;
    return write(point.getY());
}

int IOfsOutputBuffer::write(const COruPt& point) {
    if (!write(point.x))
        return 0;
    return write(point.y);
}

int IOfsOutputBuffer::write(const COruVariant* value, IOruField* field, int removeWhiteSpace) {
    if (!field)
        return 0;
    const OfsSlot slot = ofsSlotOf(field->getType());
    if (!ofsHasValueSlot(slot))
        return 0;
    return write(value, slot, ofsReadValue(value, slot), removeWhiteSpace);
}

namespace {

// The bytes of a value of a carried slot, handed to `put(data, size)` (which
// answers 1 when it took them): one encoding for every sink.
template <class Put>
int ofsEncodeValue(Put&& put, const COruVariant* value, OfsSlot slot, const OfsFieldValue& v,
                   int removeWhiteSpace) {
    unsigned char b[8];
    switch (slot) {
    case OfsSlot::RowId:
    case OfsSlot::I32:
        // The narrowing casts lose nothing, since ofsReadValue has checked the range. A negative
        // number goes out in two's complement: -2 is FF FF FF FE.
        ofsPutBE32(
            b, static_cast<uint32_t>(static_cast<int32_t>(v.present ? v.integer : kOfsNullI32)));
        return put(b, 4);
    case OfsSlot::I16: {
        const auto u =
            static_cast<uint16_t>(static_cast<int16_t>(v.present ? v.integer : kOfsNullI16));
        b[0] = static_cast<unsigned char>(u >> 8);
        b[1] = static_cast<unsigned char>(u);
        return put(b, 2);
    }
    case OfsSlot::Bool:
        b[0] = static_cast<uint8_t>(v.present ? v.integer : 0);
        return put(b, 1);
    case OfsSlot::F32: {
        const float f = static_cast<float>(v.present ? v.real : kOfsNullReal);
        uint32_t bits;
        std::memcpy(&bits, &f, 4);
        ofsPutBE32(b, bits);
        return put(b, 4);
    }
    case OfsSlot::F64: {
        const double d = v.present ? v.real : kOfsNullReal;
        uint64_t bits;
        std::memcpy(&bits, &d, 8);
        ofsPutBE64(b, bits);
        return put(b, 8);
    }
    case OfsSlot::Date:
        ofsPutBE64(b, static_cast<uint64_t>(static_cast<int64_t>(v.present ? v.integer : 0)));
        return put(b, 8);
    case OfsSlot::Text: {
        // This zero is the terminator for ASCII text, and on its own it is also the encoding of
        // missing text.
        b[0] = 0;
        if (!v.present)
            return put(b, 1);
        const char* ascii = nullptr;
        int32_t length = 0;
        // ASCII bytes are already valid UTF-8, so they skip the conversion. Empty text puts only
        // the terminator; "ab" puts two bytes and then the zero.
        if (value->asciiText(ascii, length, removeWhiteSpace != 0))
            return (length == 0 || put(ascii, static_cast<unsigned long>(length))) && put(b, 1);
        COruUString text = value->toString();
        // A number in a text field is its digits, without the padding of
        // its plain text form.
        if (removeWhiteSpace || value->type() != ORU_VT_STRING)
            text.trim();
        std::string utf8 = text.toUTF8();
        // The text ends at its first zero byte: the reader takes the bytes up
        // to the terminator.
        const std::size_t zero = utf8.find('\0');
        if (zero != std::string::npos)
            utf8.resize(zero);
        // The extra byte is the terminating zero that c_str() guarantees.
        return put(utf8.c_str(), static_cast<unsigned long>(utf8.size() + 1));
    }
    case OfsSlot::None:
    case OfsSlot::Shape:
        break;
    }
    return 0;
}

} // namespace

int IOfsOutputBuffer::write(const COruVariant* value, OfsSlot slot, const OfsFieldValue& v,
                            int removeWhiteSpace) {
    return ofsEncodeValue(
        [this](const void* data, unsigned long size) { return writeData(data, size); }, value, slot,
        v, removeWhiteSpace);
}

template <class Copy> int COfsOutputBuffer::putAsciiBy(Copy&& copy) {
    // Text of ASCII bytes and its terminator in one step, the bytes tested
    // as they are copied.
    if (m_capacity - m_size < 2 && !reserve(1))
        return 0;
    // One byte is held back for the terminator. With capacity 16 and size 10, room is 5: a
    // five-letter text fills bytes 10 to 14 and its zero byte 15.
    const int32_t room = static_cast<int32_t>(
        std::min<unsigned long>(m_capacity - m_size - 1, std::numeric_limits<int32_t>::max()));
    int32_t length = -1;
    // Bytes are copied beyond m_size, which moves only on success. A failed attempt therefore
    // leaves the contents unchanged, and putValue can encode the same value again from the start.
    if (copy(reinterpret_cast<char*>(m_data + m_size), room, length)) {
        m_data[m_size + static_cast<unsigned long>(length)] = 0;
        m_size += static_cast<unsigned long>(length) + 1;
        return 1;
    }
    // A length above the room means the text was merely too long, so growing helps. Any other
    // failure is left to the caller.
    if (length > room && reserve(static_cast<unsigned long>(length) + 1)) {
        // Too long for the room left: the room grown, tried once more.
        const int32_t more = static_cast<int32_t>(
            std::min<unsigned long>(m_capacity - m_size - 1, std::numeric_limits<int32_t>::max()));
        if (copy(reinterpret_cast<char*>(m_data + m_size), more, length)) {
            m_data[m_size + static_cast<unsigned long>(length)] = 0;
            m_size += static_cast<unsigned long>(length) + 1;
            return 1;
        }
    }
    return 0;
}

int COfsOutputBuffer::putValue(const COruVariant* value, OfsSlot slot, const OfsFieldValue& v,
                               int removeWhiteSpace) {
    // Other text is encoded from its start.
    if (slot == OfsSlot::Text && v.present &&
        putAsciiBy([&](char* out, int32_t room, int32_t& length) {
            return value->copyAsciiText(out, room, length, removeWhiteSpace != 0);
        }))
        return 1;
    return ofsEncodeValue([this](const void* data, unsigned long size) { return put(data, size); },
                          value, slot, v, removeWhiteSpace);
}

int COfsOutputBuffer::putAsciiText(const char* text, int32_t size, int removeWhiteSpace) {
    return putAsciiBy([&](char* out, int32_t room, int32_t& length) {
        return COruVariant::copyAsciiBytes(text, size, out, room, length, removeWhiteSpace != 0);
    });
}

// ---- COfsOutputBuffer ------------------------------------------------------------

namespace {

// The room the last kept-room buffer of the thread left behind.
struct KeptRoom {
    // Owned by the holder: null goes with capacity 0, and whatever is left is freed when the
    // thread ends.
    unsigned char* data = nullptr;
    unsigned long capacity = 0;
    ~KeptRoom() { oruDelete(data); }
};
thread_local KeptRoom t_keptRoom;

} // namespace

COfsOutputBuffer::COfsOutputBuffer(unsigned long initialCapacity)
    : m_initialCapacity(initialCapacity > 0 ? initialCapacity : 1) {
    // A requested capacity of 0 has been raised to 1, since doubling 0 would never grow. If this
    // allocation fails, the capacity stays 0 and the first append tries again through reserve.
    m_data = static_cast<unsigned char*>(oruMalloc(m_initialCapacity));
    m_capacity = m_data ? m_initialCapacity : 0;
}

COfsOutputBuffer::COfsOutputBuffer(unsigned long initialCapacity, bool keptRoom)
    : m_initialCapacity(initialCapacity > 0 ? initialCapacity : 1), m_keptRoom(keptRoom) {
    KeptRoom& kept = t_keptRoom;
    if (keptRoom && kept.data && kept.capacity > m_initialCapacity) {
        m_data = kept.data;
        m_capacity = kept.capacity;
        // Ownership moves to this buffer. The holder must be emptied, or a second buffer on the
        // thread would take the same memory and both would free it.
        kept.data = nullptr;
        kept.capacity = 0;
        return;
    }
    m_data = static_cast<unsigned char*>(oruMalloc(m_initialCapacity));
    m_capacity = m_data ? m_initialCapacity : 0;
}

COfsOutputBuffer::~COfsOutputBuffer() {
    KeptRoom& kept = t_keptRoom;
    // The larger of the two rooms survives, up to 8388608 bytes; a bigger one is freed so that one
    // huge answer does not pin its memory to the thread.
    if (m_keptRoom && m_data && m_capacity <= kKeptRoomLimit && m_capacity > kept.capacity) {
        oruDelete(kept.data);
        kept.data = m_data;
        kept.capacity = m_capacity;
        return;
    }
    oruDelete(m_data);
}

bool COfsOutputBuffer::reserve(unsigned long more) {
    // Strictly less, so success leaves at least one byte beyond the requested ones. Growing
    // replaces the block, which invalidates pointers obtained earlier from data() or extend().
    if (more < m_capacity - m_size)
        return true;
    // Keeps the doubling below from overflowing: the needed total is at most a quarter of the
    // type's range, so the loop ends at or below half of it.
    if (more > std::numeric_limits<unsigned long>::max() / 4 - m_size)
        return false;
    unsigned long capacity = m_capacity > 0 ? m_capacity : m_initialCapacity;
    // With capacity 16, size 10 and 6 more bytes, 16 >= 16 doubles the capacity to 32.
    while (m_size + more >= capacity)
        capacity *= 2;
    // The old block is released only after the new one is filled, so a failed allocation loses
    // nothing.
    auto* data = static_cast<unsigned char*>(oruMalloc(capacity));
    if (!data)
        return false;
    if (m_size > 0)
        std::memcpy(data, m_data, m_size);
    oruDelete(m_data);
    m_data = data;
    m_capacity = capacity;
    return true;
}

int COfsOutputBuffer::writeData(const void* data, unsigned long size) {
    return put(data, size);
}

int COfsOutputBuffer::writeBuffer(const COfsOutputBuffer& other) {
    // The size prefix has 32 bits; a larger buffer is refused before anything is written.
    if (other.m_size > 0xFFFFFFFFul)
        return 0;
    if (!putU32(static_cast<uint32_t>(other.m_size)))
        return 0;
    return other.m_size == 0 ? 1 : put(other.m_data, other.m_size);
}

void COfsOutputBuffer::init() {
    // Gives up grown or taken-over room, whereas truncate(0) empties the buffer and keeps it.
    oruDelete(m_data);
    m_size = 0;
    m_data = static_cast<unsigned char*>(oruMalloc(m_initialCapacity));
    m_capacity = m_data ? m_initialCapacity : 0;
}

#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "FSValueEncoding.h"
#include "OruObjectImpl.h"

class COruDate;
class COruPt;
class COruString;
class COruVariant;
class IOruField;
class IOruPoint;

// A byte sink of the binary feature stream with its typed writers. Every
// number is written big-endian, whatever the host's byte order; every typed
// writer ends in writeData and answers its result (1 when the bytes were
// taken).
//
// Virtual operations in slot order: writeData, destructor, deleting
// destructor.
class IOfsOutputBuffer {
  public:
    virtual int writeData(const void* data, unsigned long size) = 0;
    virtual ~IOfsOutputBuffer() = default;

    int write(uint8_t value) { return writeData(&value, 1); }
    int write(char value) { return writeData(&value, 1); }
    int write(int16_t value) { return write(static_cast<uint16_t>(value)); }
    int write(uint16_t value);
    int write(int32_t value) { return write(static_cast<uint32_t>(value)); }
    int write(uint32_t value);
    int write(int64_t value) { return write(static_cast<uint64_t>(value)); }
    int write(uint64_t value);
    int write(float value);
    int write(const double& value);
    // The date's milliseconds since 1970-01-01 00:00:00 GMT, truncated
    // toward zero, as a signed 64-bit integer.
    int write(const COruDate& date);
    // i32 length, then the bytes when the length is above 0.
    int write(const COruString& text);
    // x then y, 8 bytes each; 0 when the first write fails.
    int write(const IOruPoint& point);
    int write(const COruPt& point);
    // The value in the encoding of the field's declared type (the null value
    // of the type when the value is missing or cannot be converted), with
    // leading and trailing white space removed from text when
    // `removeWhiteSpace` is non-zero. Nothing for a field the stream does not
    // carry; 0 then.
    int write(const COruVariant* value, IOruField* field, int removeWhiteSpace);
    // The same for a field of the carried slot `slot` whose value `read`
    // has already been read from `value` (ofsReadValue).
    int write(const COruVariant* value, OfsSlot slot, const OfsFieldValue& read,
              int removeWhiteSpace);
};

// A growable byte array: the records of the binary feature stream are
// collected here and sent in large blocks.
//
// Virtual operations in slot order: writeData, destructor, deleting
// destructor, writeBuffer, init.
class COfsOutputBuffer : public IOfsOutputBuffer, public COruAllocated {
  public:
    explicit COfsOutputBuffer(unsigned long initialCapacity);
    // With `keptRoom`, the room starts as the one the last such buffer of
    // the thread left behind (when it is larger) and is left behind in turn
    // (up to kKeptRoomLimit): one answer after another grows no buffer
    // anew.
    COfsOutputBuffer(unsigned long initialCapacity, bool keptRoom);
    ~COfsOutputBuffer() override;
    static constexpr unsigned long kKeptRoomLimit = 1ul << 23;
    COfsOutputBuffer(const COfsOutputBuffer&) = delete;
    COfsOutputBuffer& operator=(const COfsOutputBuffer&) = delete;

    // Appends the bytes; the room doubles as often as needed. 0 only when
    // the memory for them cannot be had (nothing changes then).
    int writeData(const void* data, unsigned long size) override;
    // u32 size of `other`, then its bytes when it is not empty.
    virtual int writeBuffer(const COfsOutputBuffer& other);
    // Back to empty with the initial capacity.
    virtual void init();

    const unsigned char* data() const { return m_data; }
    unsigned long size() const { return m_size; }
    // Drops the bytes from `size` on (a record that could not be completed);
    // nothing when `size` is not below the current size.
    void truncate(unsigned long size) {
        if (size < m_size)
            m_size = size;
    }

    // The fast paths of the stream writer: append without a virtual call.
    int put(const void* data, unsigned long size) {
        if (size == 0)
            return 1;
        if (!data || (size >= m_capacity - m_size && !reserve(size)))
            return 0;
        std::memcpy(m_data + m_size, data, size);
        m_size += size;
        return 1;
    }
    int putU8(uint8_t value) { return put(&value, 1); }
    inline int putU32(uint32_t value);
    inline int putF64(double value);
    // `size` bytes more at the end, to be written by the caller: where they
    // start, or null when the memory for them cannot be had.
    unsigned char* extend(unsigned long size) {
        if (size >= m_capacity - m_size && !reserve(size))
            return nullptr;
        unsigned char* at = m_data + m_size;
        m_size += size;
        return at;
    }
    // IOfsOutputBuffer::write of a value already read for its slot, without
    // a virtual call per piece.
    int putValue(const COruVariant* value, OfsSlot slot, const OfsFieldValue& read,
                 int removeWhiteSpace);
    // The text value of the `size` narrow bytes at `text` (of a converter
    // that reads ASCII bytes as themselves) as putValue writes a value
    // holding them: 1, or 0 (nothing written) when a byte is no ASCII text
    // or no memory is left.
    int putAsciiText(const char* text, int32_t size, int removeWhiteSpace);

  private:
    // The text and its terminator by `copy(out, room, length)`, which copies
    // at most `room` bytes and tells the text's length (false when it did
    // not copy all of it, or the text is no ASCII): 1, or 0 with nothing
    // written.
    template <class Copy> int putAsciiBy(Copy&& copy);
    bool reserve(unsigned long more);

    unsigned char* m_data = nullptr;
    unsigned long m_capacity = 0;
    unsigned long m_size = 0;
    unsigned long m_initialCapacity;
    bool m_keptRoom = false;
};

// Big-endian byte order of the stream's numbers.
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
// One swap and one store each (the compiler does not always merge the byte
// stores).
inline void ofsPutBE32(unsigned char* p, uint32_t v) {
    v = __builtin_bswap32(v);
    std::memcpy(p, &v, sizeof v);
}
inline void ofsPutBE64(unsigned char* p, uint64_t v) {
    v = __builtin_bswap64(v);
    std::memcpy(p, &v, sizeof v);
}
#else
inline void ofsPutBE32(unsigned char* p, uint32_t v) {
    p[0] = static_cast<unsigned char>(v >> 24);
    p[1] = static_cast<unsigned char>(v >> 16);
    p[2] = static_cast<unsigned char>(v >> 8);
    p[3] = static_cast<unsigned char>(v);
}
inline void ofsPutBE64(unsigned char* p, uint64_t v) {
    ofsPutBE32(p, static_cast<uint32_t>(v >> 32));
    ofsPutBE32(p + 4, static_cast<uint32_t>(v));
}
#endif
inline void ofsPutF64(unsigned char* p, double value) {
    uint64_t bits;
    std::memcpy(&bits, &value, 8);
    ofsPutBE64(p, bits);
}

inline int COfsOutputBuffer::putU32(uint32_t value) {
    unsigned char* p = extend(4);
    if (!p)
        return 0;
    ofsPutBE32(p, value);
    return 1;
}

inline int COfsOutputBuffer::putF64(double value) {
    unsigned char* p = extend(8);
    if (!p)
        return 0;
    ofsPutF64(p, value);
    return 1;
}

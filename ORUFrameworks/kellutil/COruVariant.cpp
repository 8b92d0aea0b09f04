/*
 * Holds one typed value behind a tag and converts it to numbers, dates and text, and keeps such
 * values in a row of reference-counted slots. The type tag, with the two flags for narrow and
 * block text, says which union member is live, so reading, copying and freeing go by them. A
 * setter first makes its copy or takes its reference, then calls freeValue, then stores value and
 * tag; assign skips the freeing and needs an empty variant. Narrow text waits as raw bytes until
 * textValue asks for UTF-16, while the ASCII readers use the bytes directly. The collection shares
 * its variants by reference and can ready them for the next row.
 */
#include "COruVariant.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <new>

#include <unicode/numfmt.h>

#include "COruDate.h"
#include "COruNarrowTextConverter.h"
#include "COruUString.h"
#include "kellutil.h"

namespace {

// Given to a float or double by the constructors. The assignment operators set 0 instead, so a
// constructed 2.7 prints as 2.70000 in the plain form and an assigned one as 3, both padded to 15.
const int kDefaultRealPrecision = 25;

// Precision is stored as any 16-bit number, negative ones included; the bounds are applied here,
// when a locale format is set up.
int clampFractionDigits(int digits) {
    if (digits < 0)
        return 0;
    return digits > 340 ? 340 : digits;
}

// Moves [first, end) of b past the ASCII white space of trim at both ends:
// tab to carriage return, the separators 0x1C to 0x1F and space.
void trimAsciiSpace(const char* b, int32_t& first, int32_t& end) {
    // The range test stops at 0x20, so bytes from 0x80 up are no white space even where char is
    // signed.
    auto space = [](char c) { return (c >= 0x09 && c <= 0x0D) || (c >= 0x1C && c <= 0x20); };
    while (first < end && space(b[first]))
        ++first;
    // Stops at `first`, so text of nothing but white space ends as an empty range and never runs
    // below the start.
    while (end > first && space(b[end - 1]))
        --end;
}

// The top bit of each byte of w that is not ASCII text: a byte with its top
// bit set, or a zero byte (the classic test, exact once no top bit is set).
inline uint64_t nonAsciiBits(uint64_t w) {
    const uint64_t high = 0x8080808080808080ull, ones = 0x0101010101010101ull;
    // A zero byte borrows from the byte above it, which can flag a 0x01 there as well. Use the
    // result only as zero or not zero, never to find the position of the byte.
    return (w & high) | ((w - ones) & ~w & high);
}

} // namespace

// Narrow text and its converter, in one block of the utility allocator with
// the bytes after it; the UTF-16 form is made on first read. Readers of one
// variant on several threads race only to install the form: the loser frees
// its copy.
struct COruVariant::NarrowText {
    // One counted reference, or null. hold compares against it, so make must set it before the
    // first hold.
    COruNarrowTextConverter* converter;
    // Null until the text is first read. Once installed, the string belongs to this block and goes
    // with the next hold or with destroy.
    std::atomic<COruUString*> wide;
    int32_t length;
    // Bytes allocated behind the header, fixed for the life of the block; length may be anything
    // from 0 up to it. hold does not check it, so callers compare first.
    int32_t room;

    // The text starts right behind the header, in the same allocation, and has no terminating
    // zero: length alone ends it.
    char* bytes() { return reinterpret_cast<char*>(this + 1); }
    const char* bytes() const { return reinterpret_cast<const char*>(this + 1); }

    static NarrowText* make(int32_t room) {
        void* p = oruMalloc(sizeof(NarrowText) + static_cast<size_t>(room));
        if (!p)
            return nullptr;
        NarrowText* n = new (p) NarrowText();
        n->converter = nullptr;
        n->wide.store(nullptr, std::memory_order_relaxed);
        n->length = 0;
        n->room = room;
        return n;
    }
    // Holds `length` bytes (room enough) and `c` in place of what it held.
    void hold(const char* text, int32_t count, COruNarrowTextConverter* c) {
        // Only the writer of the value changes it: a text read as wide
        // before is let go, and none costs no exchange.
        if (wide.load(std::memory_order_acquire))
            delete wide.exchange(nullptr, std::memory_order_acq_rel);
        // The next value of a column comes with the same converter: its
        // reference is kept as it is.
        if (c != converter) {
            // The new reference is taken before the old one is dropped, so a converter kept alive
            // only through the old one is not lost in between.
            if (c)
                c->addRef();
            if (converter)
                converter->release();
            converter = c;
        }
        // memmove, because the text may be part of the bytes already here, such as a trimmed piece
        // obtained from asciiText. A count of 0 skips the copy, so a null text is fine then.
        if (count > 0)
            std::memmove(bytes(), text, static_cast<size_t>(count));
        length = count;
    }
    static void destroy(NarrowText* n) {
        if (!n)
            return;
        delete n->wide.load(std::memory_order_acquire);
        if (n->converter)
            n->converter->release();
        // The block came from oruMalloc and not from a new expression, so the destructor is run by
        // hand before the memory goes back.
        n->~NarrowText();
        oruDelete(n);
    }
    // The UTF-16 form, made now when it is missing; null without memory.
    const COruUString* text() {
        // Acquire pairs with the releasing exchange below: a thread that sees the pointer also
        // sees the finished string behind it.
        COruUString* w = wide.load(std::memory_order_acquire);
        if (w)
            return w;
        COruUString* made = new COruUString();
        if (!made)
            return nullptr;
        // With no converter or no bytes the string stays empty, and that empty string is installed
        // like any other, so the next read finds it at once.
        if (converter && length > 0)
            converter->toUnicode(bytes(), length, *made);
        COruUString* expected = nullptr;
        // The string is complete before it is published. When another thread was first, the
        // exchange fails and writes the winner's pointer into `expected`, which is then the
        // answer.
        if (wide.compare_exchange_strong(expected, made, std::memory_order_acq_rel))
            return made;
        delete made;
        return expected;
    }
};

// ---------------------------------------------------------------- COruVariant

COruVariant::COruVariant() {
    m_value.ll = 0;
}

COruVariant::COruVariant(const COruUString& text) {
    // The tag becomes string only when the copy exists, so an allocation that gave null leaves an
    // empty variant and not a string with a null pointer.
    m_value.str = new COruUString(text);
    m_nType = m_value.str ? ORU_VT_STRING : ORU_VT_EMPTY;
}

COruVariant::COruVariant(const COruUString& text, TextInBlock) {
    void* block = oruTakeBlock(sizeof(COruUString));
    m_value.str = block ? ::new (block) COruUString(text) : nullptr;
    // freeValue reads this flag to choose between giving the block back and a plain delete; it
    // must be true exactly when the string sits in a taken block.
    m_bBlockText = m_value.str != nullptr;
    m_nType = m_value.str ? ORU_VT_STRING : ORU_VT_EMPTY;
}

COruVariant::COruVariant(const char16_t* text, TextInBlock) {
    void* block = oruTakeBlock(sizeof(COruUString));
    m_value.str =
        block ? (text ? ::new (block) COruUString(text) : ::new (block) COruUString()) : nullptr;
    m_bBlockText = m_value.str != nullptr;
    m_nType = m_value.str ? ORU_VT_STRING : ORU_VT_EMPTY;
}

COruVariant::COruVariant(const char* text) {
    // A null pointer still makes a variant of string type, holding the empty text.
    m_value.str = text ? new COruUString(text) : new COruUString();
    m_nType = m_value.str ? ORU_VT_STRING : ORU_VT_EMPTY;
}

COruVariant::COruVariant(short value) : m_nType(ORU_VT_SHORT) {
    m_value.ll = 0;
    m_value.s = value;
}

COruVariant::COruVariant(long value) : m_nType(ORU_VT_LONG) {
    m_value.ll = 0;
    // Keeps the low 32 bits: 4294967297, which is 2^32 + 1, is stored as 1.
    m_value.l = static_cast<int32_t>(value);
}

COruVariant::COruVariant(long long value) : m_nType(ORU_VT_LONGLONG) {
    m_value.ll = static_cast<int64_t>(value);
}

COruVariant::COruVariant(float value) : m_nType(ORU_VT_FLOAT), m_nPrecision(kDefaultRealPrecision) {
    m_value.ll = 0;
    m_value.f = value;
}

COruVariant::COruVariant(double value)
    : m_nType(ORU_VT_DOUBLE), m_nPrecision(kDefaultRealPrecision) {
    m_value.d = value;
}

COruVariant::COruVariant(const void* data, long length) {
    m_value.ll = 0;
    // setBlobValue frees the old value first; the tag is still empty from its initializer, so
    // nothing is freed here.
    setBlobValue(data, length);
}

COruVariant::COruVariant(IOruObject* object) : COruVariant(object, ORU_VT_OBJECT) {}

// Takes its own reference and leaves the caller's alone. A null object is stored as null under the
// given type, which getObject and freeValue both check for.
COruVariant::COruVariant(IOruObject* object, int type) {
    m_value.obj = object;
    m_nType = type;
    if (object)
        object->addRef();
}

void COruVariant::holdObject(IOruObject* object, int type) {
    if (object)
        object->addRef(); // before freeing: it may be the one held
    freeValue();
    m_value.obj = object;
    m_nType = type;
}

COruVariant::COruVariant(const COruDate& date) {
    m_value.date = new (std::nothrow) COruDate(date);
    m_nType = m_value.date ? ORU_VT_DATE : ORU_VT_EMPTY;
}

COruVariant::COruVariant(int value) : m_nType(ORU_VT_BOOLEAN) {
    m_value.ll = 0;
    m_value.l = value;
}

COruVariant::COruVariant(const COruVariant& other) : TOruObject(other), COruAllocated() {
    m_value.ll = 0;
    assign(other);
}

COruVariant::~COruVariant() {
    freeValue();
}

IOruObject* COruVariant::clone() const {
    return new COruVariant(*this);
}

// Releases whatever the tag and flags describe and leaves an empty variant with a zeroed union.
// The precision is left alone, so setters that want it reset do that themselves.
void COruVariant::freeValue() {
    switch (m_nType) {
    case ORU_VT_STRING:
        if (m_bNarrowText) {
            NarrowText::destroy(m_value.narrow);
        } else if (m_bBlockText) {
            // The string was built in place in the block, so it is destroyed by hand, and the
            // block goes back with the same size it was taken with.
            m_value.str->~COruUString();
            oruGiveBlock(m_value.str, sizeof(COruUString));
        } else {
            delete m_value.str;
        }
        break;
    case ORU_VT_DATE:
        delete m_value.date;
        break;
    case ORU_VT_BLOB:
        delete[] m_value.blob;
        break;
    case ORU_VT_GEOMETRY:
    case ORU_VT_OBJECT:
        if (m_value.obj)
            m_value.obj->release();
        break;
    default:
        break;
    }
    m_value.ll = 0;
    m_nBlobLength = 0;
    m_nType = ORU_VT_EMPTY;
    // Both flags must fall with the value: one left set would make the next plain string be freed
    // or read as the wrong kind.
    m_bNarrowText = false;
    m_bBlockText = false;
}

const COruVariant::NarrowText* COruVariant::narrowAscii() const {
    if (m_nType != ORU_VT_STRING || !m_bNarrowText || !m_value.narrow)
        return nullptr;
    const NarrowText* n = m_value.narrow;
    // Without a converter that maps ASCII bytes to themselves the raw bytes prove nothing about
    // the text, so the callers get null and give up.
    return n->converter && n->converter->readsAsciiAsItself() ? n : nullptr;
}

// Hands out a pointer into the variant's own bytes, without a terminating zero and without
// building the UTF-16 form. It holds until the value is changed or destroyed. On false neither
// `text` nor `length` is written.
bool COruVariant::asciiText(const char*& text, int32_t& length, bool trimmed) const {
    const NarrowText* narrow = narrowAscii();
    if (!narrow)
        return false;
    const NarrowText& n = *narrow;
    const char* b = n.bytes();
    // Eight bytes at a time.
    int32_t i = 0;
    for (; i + 8 <= n.length; i += 8) {
        uint64_t w;
        // Copied through memcpy because the bytes have no promised alignment for a 64-bit read.
        std::memcpy(&w, b + i, sizeof w);
        if (nonAsciiBits(w))
            return false;
    }
    // The last 0 to 7 bytes. Subtracting 1 unsigned lets one comparison catch both ends: 0 wraps
    // to a huge number and 0x80 gives 0x7F, while 0x7F gives 0x7E and passes.
    for (; i < n.length; ++i)
        if (static_cast<unsigned char>(b[i]) - 1u >= 0x7Fu)
            return false;
    int32_t first = 0, end = n.length;
    if (trimmed)
        trimAsciiSpace(b, first, end);
    text = b + first;
    length = end - first;
    return true;
}

bool COruVariant::copyAsciiText(char* out, int32_t room, int32_t& length, bool trimmed) const {
    // Set first, so that a caller can tell a value without such text (-1) from a short buffer or a
    // bad byte, where the length is filled in.
    length = -1;
    const NarrowText* narrow = narrowAscii();
    if (!narrow)
        return false;
    return copyAsciiBytes(narrow->bytes(), narrow->length, out, room, length, trimmed);
}

bool COruVariant::copyAsciiBytes(const char* b, int32_t size, char* out, int32_t room,
                                 int32_t& length, bool trimmed) {
    int32_t first = 0, end = size;
    // White space is ASCII: taking it off first leaves the test of the
    // bytes between as it was.
    if (trimmed)
        trimAsciiSpace(b, first, end);
    // Set before the room is checked: on a buffer that is too small the caller learns the size
    // needed, and `out` has not been written.
    length = end - first;
    if (length > room)
        return false;
    // Eight bytes at a time, copied, and their top bits and zero bytes
    // gathered for one test at the end.
    const char* from = b + first;
    uint64_t bad = 0;
    int32_t i = 0;
    for (; i + 8 <= length; i += 8) {
        uint64_t w;
        std::memcpy(&w, from + i, sizeof w);
        std::memcpy(out + i, &w, sizeof w);
        bad |= nonAsciiBits(w);
    }
    uint32_t tail = 0;
    // With 13 bytes the loop has done 0 to 7; this word covers 5 to 12, copying 5 to 7 a second
    // time. Nothing is read or written outside the text.
    if (i < length && length >= 8) {
        // The last eight bytes as one word, overlapping the ones done.
        uint64_t w;
        std::memcpy(&w, from + length - 8, sizeof w);
        std::memcpy(out + length - 8, &w, sizeof w);
        bad |= nonAsciiBits(w);
        // For 6 bytes the two words cover 0 to 3 and 2 to 5. Shorter texts fall through to the
        // byte loop below.
        i = length;
    } else if (length >= 4 && length < 8) {
        // Four to seven bytes: the first four and the last four.
        uint32_t a, b;
        std::memcpy(&a, from, sizeof a);
        std::memcpy(&b, from + length - 4, sizeof b);
        std::memcpy(out, &a, sizeof a);
        std::memcpy(out + length - 4, &b, sizeof b);
        // Both halves are packed into one word for a single test; their order does not matter,
        // since only zero or not zero counts.
        bad |= nonAsciiBits(uint64_t(a) << 32 | b);
        i = length;
    }
    for (; i < length; ++i) {
        const auto c = static_cast<unsigned char>(from[i]);
        out[i] = static_cast<char>(c);
        // Gathers instead of returning early, with the same wrap-around test as in asciiText.
        tail |= static_cast<uint32_t>(c - 1u >= 0x7Fu);
    }
    return (bad | tail) == 0;
}

const COruUString* COruVariant::textValue() const {
    if (m_nType != ORU_VT_STRING)
        return nullptr;
    // A first read of narrow text converts it here and keeps the result, so even a const variant
    // may allocate. The string stays owned by the variant.
    return m_bNarrowText ? (m_value.narrow ? m_value.narrow->text() : nullptr) : m_value.str;
}

void COruVariant::assign(const COruVariant& other) {
    // The old value is overwritten, not released, so a variant that still holds something must go
    // through freeValue first, as operator= does.
    m_nType = other.m_nType;
    m_bNarrowText = false;
    m_bBlockText = false;
    switch (other.m_nType) {
    case ORU_VT_STRING: {
        NarrowText* from = other.m_bNarrowText ? other.m_value.narrow : nullptr;
        // Once the wide form exists it is copied instead, and the copy becomes a plain string
        // without the bytes; asciiText then answers false for the copy though it may answer true
        // for the source.
        if (from && !from->wide.load(std::memory_order_acquire)) {
            // Still unread: the copy stays narrow too.
            m_value.narrow = NarrowText::make(from->length);
            if (m_value.narrow) {
                m_value.narrow->hold(from->bytes(), from->length, from->converter);
                m_bNarrowText = true;
            } else {
                m_nType = ORU_VT_EMPTY;
            }
            break;
        }
        const COruUString* text = other.textValue();
        // Block text is copied to an ordinary string too: the flag was cleared above, so the copy
        // is freed with delete.
        m_value.str = text ? new COruUString(*text) : new COruUString();
        if (!m_value.str)
            m_nType = ORU_VT_EMPTY; // the allocator has reported it
        break;
    }
    case ORU_VT_DATE:
        m_value.date = other.m_value.date ? new (std::nothrow) COruDate(*other.m_value.date)
                                          : new (std::nothrow) COruDate();
        if (!m_value.date)
            m_nType = ORU_VT_EMPTY;
        break;
    case ORU_VT_BLOB:
        // Starts as an empty blob and gets pointer and length together, so a failed allocation
        // leaves a blob of no bytes, not a length without data.
        m_value.ll = 0;
        m_nBlobLength = 0;
        if (other.m_value.blob && other.m_nBlobLength > 0) {
            m_value.blob = new (std::nothrow) unsigned char[other.m_nBlobLength];
            if (m_value.blob) {
                std::memcpy(m_value.blob, other.m_value.blob, other.m_nBlobLength);
                m_nBlobLength = other.m_nBlobLength;
            }
        }
        break;
    case ORU_VT_GEOMETRY:
    case ORU_VT_OBJECT:
        m_value.obj = other.m_value.obj;
        // Objects and geometries are shared, not cloned: both variants point at the same one, each
        // with its own reference.
        if (m_value.obj)
            m_value.obj->addRef();
        break;
    case ORU_VT_FLOAT:
    case ORU_VT_DOUBLE:
        m_value = other.m_value;
        m_nPrecision = other.m_nPrecision;
        break;
    default:
        m_value = other.m_value;
        break;
    }
}

COruVariant& COruVariant::operator=(const COruVariant& other) {
    // Without this test, self-assignment would free the value and then copy from the emptied
    // variant.
    if (this != &other) {
        freeValue();
        assign(other);
    }
    return *this;
}

COruVariant& COruVariant::operator=(const COruUString& text) {
    // When the copy could not be made, the old value is freed all the same and the variant ends up
    // empty.
    COruUString* copy = new COruUString(text); // before freeing: `text` may be ours
    freeValue();
    if (copy) {
        m_value.str = copy;
        m_nType = ORU_VT_STRING;
    }
    return *this;
}

COruVariant& COruVariant::operator=(const char* text) {
    COruUString* copy = text ? new COruUString(text) : new COruUString();
    freeValue();
    if (copy) {
        m_value.str = copy;
        m_nType = ORU_VT_STRING;
    }
    return *this;
}

COruVariant& COruVariant::operator=(short value) {
    freeValue();
    m_value.s = value;
    m_nType = ORU_VT_SHORT;
    // Back to no fraction digits, so a precision left from an earlier value does not carry over to
    // a later number.
    m_nPrecision = 0;
    return *this;
}

COruVariant& COruVariant::operator=(long value) {
    freeValue();
    m_value.l = static_cast<int32_t>(value);
    m_nType = ORU_VT_LONG;
    m_nPrecision = 0;
    return *this;
}

COruVariant& COruVariant::operator=(long long value) {
    freeValue();
    m_value.ll = static_cast<int64_t>(value);
    m_nType = ORU_VT_LONGLONG;
    m_nPrecision = 0;
    return *this;
}

COruVariant& COruVariant::operator=(float value) {
    freeValue();
    m_value.f = value;
    m_nType = ORU_VT_FLOAT;
    m_nPrecision = 0;
    return *this;
}

COruVariant& COruVariant::operator=(const double& value) {
    double v = value; // `value` cannot alias the union, but read it first anyway
    freeValue();
    m_value.d = v;
    m_nType = ORU_VT_DOUBLE;
    m_nPrecision = 0;
    return *this;
}

COruVariant& COruVariant::operator=(const COruDate& date) {
    // Copied before freeing, since `date` may be the one held here.
    COruDate* copy = new (std::nothrow) COruDate(date);
    freeValue();
    if (copy) {
        m_value.date = copy;
        m_nType = ORU_VT_DATE;
    }
    return *this;
}

COruVariant& COruVariant::operator=(int value) {
    freeValue();
    m_value.l = value;
    m_nType = ORU_VT_BOOLEAN;
    return *this;
}

int COruVariant::setNarrowText(const char* text, int32_t length,
                               COruNarrowTextConverter* converter) {
    // A negative length, or a null pointer with a length, counts as empty text and still succeeds.
    if (length < 0 || (length > 0 && !text))
        length = 0;
    // Reuse without any allocation: tag and flag are already right, and only bytes, length and
    // perhaps converter change.
    if (m_nType == ORU_VT_STRING && m_bNarrowText && m_value.narrow &&
        m_value.narrow->room >= length) {
        m_value.narrow->hold(text, length, converter);
        return 1;
    }
    // A little room to spare, so that the next values of a column fit.
    const int32_t room = length > INT32_MAX - 16 ? length : length + 16;
    NarrowText* held = NarrowText::make(room);
    if (held)
        held->hold(text, length, converter); // before freeing: `text` may be ours
    freeValue();
    if (!held)
        return 0;
    m_value.narrow = held;
    m_nType = ORU_VT_STRING;
    m_bNarrowText = true;
    return 1;
}

int COruVariant::setBlobValue(const void* data, long length) {
    unsigned char* bytes = nullptr;
    int ok = 1;
    // Too long for the 32-bit count, or a length with no data: answers 0 and stores an empty blob.
    // A length of 0 or below is no failure and answers 1 with no bytes.
    if (length > std::numeric_limits<int32_t>::max() || (length > 0 && !data)) {
        ok = 0;
        length = 0;
    } else if (length > 0) {
        bytes = new (std::nothrow) unsigned char[length];
        if (bytes) {
            std::memcpy(bytes, data, static_cast<size_t>(length));
        } else {
            ok = 0;
            length = 0;
        }
    }
    freeValue(); // after copying: `data` may be our own block
    m_value.blob = bytes;
    m_nBlobLength = length > 0 ? static_cast<int32_t>(length) : 0;
    m_nType = ORU_VT_BLOB;
    return ok;
}

void* COruVariant::getBlobValue(long& length) const {
    if (m_nType != ORU_VT_BLOB) {
        length = 0;
        return nullptr;
    }
    length = m_nBlobLength;
    // The variant's own block, not a copy: it must not be freed by the caller and is gone after
    // the next change of value.
    return m_value.blob;
}

IOruObject* COruVariant::getObject() const {
    if ((m_nType != ORU_VT_GEOMETRY && m_nType != ORU_VT_OBJECT) || !m_value.obj)
        return nullptr;
    m_value.obj->addRef();
    return m_value.obj;
}

void COruVariant::setPrecision(int digits) {
    // Held at the ends of the 16-bit range, so 40000 becomes 32767 where a bare cast would turn it
    // negative.
    if (digits > std::numeric_limits<int16_t>::max())
        digits = std::numeric_limits<int16_t>::max();
    if (digits < std::numeric_limits<int16_t>::min())
        digits = std::numeric_limits<int16_t>::min();
    m_nPrecision = static_cast<int16_t>(digits);
}

// ------------------------------------------------------------- conversions

double COruVariant::numberAsDouble() const {
    switch (m_nType) {
    case ORU_VT_SHORT:
        return m_value.s;
    case ORU_VT_LONG:
    case ORU_VT_BOOLEAN:
        return m_value.l;
    case ORU_VT_LONGLONG:
        return static_cast<double>(m_value.ll);
    case ORU_VT_FLOAT:
        return m_value.f;
    case ORU_VT_DOUBLE:
        return m_value.d;
    default:
        return 0.0;
    }
}

int64_t COruVariant::numberAsInt64() const {
    switch (m_nType) {
    case ORU_VT_SHORT:
        return m_value.s;
    case ORU_VT_LONG:
    case ORU_VT_BOOLEAN:
        return m_value.l;
    case ORU_VT_LONGLONG:
        return m_value.ll;
    case ORU_VT_FLOAT:
    case ORU_VT_DOUBLE: {
        double d = numberAsDouble();
        // Only NaN differs from itself; it has no integer value and answers 0.
        if (!(d == d))
            return 0;
        // As a double this constant rounds up to 2^63, one past the largest integer, so `>=` keeps
        // that value out of the cast below, which would be undefined for it.
        if (d >= 9223372036854775807.0)
            return std::numeric_limits<int64_t>::max();
        if (d <= -9223372036854775808.0)
            return std::numeric_limits<int64_t>::min();
        // Drops the fraction toward zero: 2.7 gives 2 and -2.7 gives -2.
        return static_cast<int64_t>(d);
    }
    default:
        return 0;
    }
}

COruVariant::operator long() const {
    if (m_nType == ORU_VT_LONG || m_nType == ORU_VT_BOOLEAN)
        return m_value.l;
    // Other kinds pass through 64 bits and then keep the low 32: a double of 10000000000 comes out
    // as 1410065408.
    return static_cast<int32_t>(numberAsInt64());
}

COruVariant::operator int() const {
    if (m_nType == ORU_VT_LONG || m_nType == ORU_VT_BOOLEAN)
        return m_value.l;
    return static_cast<int32_t>(numberAsInt64());
}

COruVariant::operator short() const {
    if (m_nType == ORU_VT_SHORT)
        return m_value.s;
    // Keeps the low 16 bits, so 65537 reads as 1.
    return static_cast<int16_t>(numberAsInt64());
}

COruVariant::operator long long() const {
    if (m_nType == ORU_VT_LONGLONG)
        return m_value.ll;
    return numberAsInt64();
}

COruVariant::operator float() const {
    if (m_nType == ORU_VT_FLOAT)
        return m_value.f;
    return static_cast<float>(numberAsDouble());
}

COruVariant::operator double() const {
    if (m_nType == ORU_VT_DOUBLE)
        return m_value.d;
    return numberAsDouble();
}

COruVariant::operator COruDate() const {
    if (m_nType == ORU_VT_DATE && m_value.date)
        return COruDate(*m_value.date);
    return COruDate();
}

COruVariant::operator COruUString() const {
    if (const COruUString* text = textValue())
        return COruUString(*text);
    return COruUString();
}

// ---------------------------------------------------------------- text forms

COruUString COruVariant::toString() const {
    COruUString text;
    // Wide enough for the longest number: the largest double has 309 digits, and sign, point and
    // five decimals bring it to 316.
    char buf[400];
    int n = -1;
    switch (m_nType) {
    case ORU_VT_STRING:
        if (const COruUString* held = textValue())
            text = *held;
        return text;
    case ORU_VT_SHORT:
        n = std::snprintf(buf, sizeof buf, "%15hi", m_value.s);
        break;
    case ORU_VT_LONG:
        n = std::snprintf(buf, sizeof buf, "%15d", m_value.l);
        break;
    case ORU_VT_LONGLONG:
        n = std::snprintf(buf, sizeof buf, "%lld", static_cast<long long>(m_value.ll));
        break;
    case ORU_VT_FLOAT:
        // The precision works only as a switch here: 0 prints no decimals, anything else prints
        // five.
        n = std::snprintf(buf, sizeof buf, m_nPrecision == 0 ? "%15.f" : "%15.5f",
                          static_cast<double>(m_value.f));
        break;
    case ORU_VT_DOUBLE:
        n = std::snprintf(buf, sizeof buf, m_nPrecision == 0 ? "%15.lf" : "%15.5lf", m_value.d);
        break;
    case ORU_VT_BLOB:
        n = std::snprintf(buf, sizeof buf, "[BLOB]");
        break;
    case ORU_VT_GEOMETRY:
        n = std::snprintf(buf, sizeof buf, "[Geometry]");
        break;
    case ORU_VT_DATE:
        if (m_value.date)
            text = m_value.date->toString();
        return text;
    case ORU_VT_BOOLEAN: {
        const bool on = m_value.l != 0;
        // The words come from the message catalogue; the fixed English ones stand in when the
        // lookup fails or gives empty text.
        if (getMsg(text, "kellutil", on ? "msgTRUE" : "msgFALSE") && !text.isEmpty())
            return text;
        n = std::snprintf(buf, sizeof buf, on ? "true" : "false");
        break;
    }
    default: // empty, object
        return text;
    }
    // snprintf answers the length it wanted, not what it wrote, so the count is cut to what the
    // buffer really holds.
    if (n >= static_cast<int>(sizeof buf))
        n = static_cast<int>(sizeof buf) - 1;
    text.setLatin1(buf, n);
    return text;
}

COruUString COruVariant::toString(const icu::Locale& locale) const {
    switch (m_nType) {
    case ORU_VT_SHORT:
    case ORU_VT_LONG:
    case ORU_VT_LONGLONG:
    case ORU_VT_FLOAT:
    case ORU_VT_DOUBLE:
        break;
    case ORU_VT_DATE: {
        COruUString text;
        if (m_value.date)
            text = m_value.date->toString(locale);
        return text;
    }
    default:
        // Text, blobs, geometries, booleans, objects and empty variants have no number to format
        // and use the plain form.
        return toString();
    }

    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::NumberFormat> format(icu::NumberFormat::createInstance(locale, status));
    if (!format || U_FAILURE(status)) {
        // No number format for the locale: the plain form without padding.
        COruUString text = toString();
        text.trim();
        return text;
    }
    // An upper limit, not a fixed width: a double of 2.5 with precision 25 prints 2.5 without
    // trailing zeros, while precision 0 rounds 2.7 to 3.
    format->setMaximumFractionDigits(clampFractionDigits(m_nPrecision));
    format->setGroupingUsed(false);
    COruUString text;
    switch (m_nType) {
    case ORU_VT_SHORT:
        format->format(static_cast<int32_t>(m_value.s), text);
        break;
    case ORU_VT_LONG:
        format->format(m_value.l, text);
        break;
    case ORU_VT_LONGLONG:
        // As a 64-bit integer: a double would lose digits past 2^53.
        format->format(m_value.ll, text);
        break;
    case ORU_VT_FLOAT:
        format->format(static_cast<double>(m_value.f), text);
        break;
    default:
        format->format(m_value.d, text);
        break;
    }
    return text;
}

// ------------------------------------------------------ COruVariantCollection

COruVariantCollection::COruVariantCollection() {}

bool COruVariantCollection::makeSlots(int32_t count) {
    // Four values stay in the collection itself, five take an array. The trailing parentheses make
    // that array start as null pointers, which set and the destructor rely on to tell empty slots.
    m_pItems = count <= kInlineSlots ? m_inline : new (std::nothrow) COruVariant*[count]();
    if (!m_pItems)
        return false; // no slots: every set answers 0
    // Set only once the slots exist, so a failed array leaves a count of 0 and the index checks
    // and loops never touch the null pointer.
    m_nCount = count;
    return true;
}

COruVariantCollection::COruVariantCollection(long count) {
    if (count <= 0 || count > std::numeric_limits<int32_t>::max())
        return;
    makeSlots(static_cast<int32_t>(count));
}

COruVariantCollection::COruVariantCollection(const COruVariantCollection& other)
    : TOruObject(other), COruAllocated() {
    if (other.m_nCount <= 0 || !makeSlots(other.m_nCount))
        return;
    for (int32_t i = 0; i < m_nCount; ++i) {
        // Both collections now point at the same variants: a change made to one through either
        // collection shows in the other.
        m_pItems[i] = other.m_pItems[i];
        if (m_pItems[i])
            m_pItems[i]->addRef();
    }
}

COruVariantCollection::~COruVariantCollection() {
    for (int32_t i = 0; i < m_nCount; ++i)
        if (m_pItems[i])
            m_pItems[i]->release();
    // Inline slots are part of the object and must not be deleted; a null pointer from an empty
    // collection is harmless to delete[].
    if (m_pItems != m_inline)
        delete[] m_pItems;
}

IOruObject* COruVariantCollection::clone() const {
    return new COruVariantCollection(*this);
}

int COruVariantCollection::set(long index, COruVariant* value) {
    if (index < 0 || index >= m_nCount)
        return 0;
    // Reference first, release last: storing the variant a slot already holds goes from 1 to 2 and
    // back to 1 and never reaches 0.
    if (value)
        value->addRef();
    COruVariant* old = m_pItems[index];
    m_pItems[index] = value;
    if (old)
        old->release();
    return 1;
}

void COruVariantCollection::recycleSlots() {
    for (int32_t i = 0; i < m_nCount; ++i) {
        COruVariant* v = m_pItems[i];
        if (!v)
            continue;
        // A count of 1 means the slot is the sole holder, so the variant can be overwritten
        // unseen. Its old type and value stay until then, which lets setNarrowText reuse the room
        // it has.
        if (v->getRefCount() == 1) {
            v->setPrecision(0);
        } else {
            // The slot is now empty, so whoever fills the next row must be ready to put a new
            // variant here.
            m_pItems[i] = nullptr;
            v->release();
        }
    }
}

COruVariant* COruVariantCollection::get(long index) const {
    if (index < 0 || index >= m_nCount)
        return nullptr;
    COruVariant* v = m_pItems[index];
    // The added reference is the caller's to release; it keeps the variant alive even if the slot
    // is changed meanwhile.
    if (v)
        v->addRef();
    return v;
}

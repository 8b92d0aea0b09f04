#pragma once

#include <cstdint>
#include <type_traits>

#include <unicode/locid.h>

#include "OruObjectImpl.h"

class COruUString;
class COruDate;
class COruNarrowTextConverter;
// Geometry interface of the geometry library (derived from IOruObject). The
// variant holds a geometry as IOruObject*; the conversions between the two
// are templates, instantiated where the geometry type is complete, so this
// library needs only the declaration.
class IOruFeatureGeometry;

// Type codes of a variant.
enum OruVariantType {
    ORU_VT_EMPTY = 0,
    ORU_VT_STRING = 1,
    ORU_VT_SHORT = 2,
    ORU_VT_LONG = 3,     // 32-bit
    ORU_VT_LONGLONG = 4, // 64-bit
    ORU_VT_FLOAT = 5,
    ORU_VT_DOUBLE = 6,
    ORU_VT_BLOB = 7,
    ORU_VT_GEOMETRY = 8,
    ORU_VT_OBJECT = 9,
    ORU_VT_DATE = 10,
    ORU_VT_BOOLEAN = 11,
};

// A typed value (one column of a row). Callers switch on type() and read
// the matching conversion. The "long" kind is 32 bits: the long constructor
// and assignment keep the low 32 bits, so 64-bit values (int64_t is `long`
// on this platform) must be passed as `long long`.
class COruVariant : public TOruObject<IOruObject>, public COruAllocated {
  public:
    COruVariant();
    COruVariant(const COruUString& text);
    // The same text, its copy kept in one of the allocator's kept blocks
    // (oruTakeBlock): for values made and let go by the thousand, a row at
    // a time. Empty when no block could be had (reported).
    struct TextInBlock {};
    COruVariant(const COruUString& text, TextInBlock);
    // The same for a text up to its first 0, copied straight from where it
    // is (null: the empty string).
    COruVariant(const char16_t* text, TextInBlock);
    // Narrow text in the default code page (null: the empty string).
    COruVariant(const char* text);
    COruVariant(short value);
    COruVariant(long value);
    COruVariant(long long value);
    COruVariant(float value);
    COruVariant(double value);
    // A copy of `length` bytes (a null `data` or length below 1: no bytes).
    COruVariant(const void* data, long length);
    // Holds one reference to the object (which must not be null).
    COruVariant(IOruObject* object);
    // Holds one reference to the geometry (type 8).
    template <class G, std::enable_if_t<std::is_base_of<IOruFeatureGeometry, G>::value, int> = 0>
    COruVariant(G* geometry) : COruVariant(static_cast<IOruObject*>(geometry), ORU_VT_GEOMETRY) {}
    COruVariant(const COruDate& date);
    // A boolean (type 11), non-zero for true.
    COruVariant(int value);
    COruVariant(const COruVariant& other);
    ~COruVariant() override;

    IOruObject* clone() const override;

    long type() const { return m_nType; }

    // The held number of the matching kind; a number of another kind is
    // converted; a non-numeric kind gives 0.
    operator long() const;
    operator int() const;
    operator short() const;
    operator long long() const;
    operator float() const;
    operator double() const;
    // A copy of the held date, or the 1970 epoch for another kind.
    operator COruDate() const;
    // A copy of the held text, or the empty text for another kind.
    operator COruUString() const;

    // Text (type 1) held in its narrow form: a copy of `length` bytes and a
    // reference to `converter`, which turns them into UTF-16 when the text is
    // first read (as a COruUString, a text form or a copy); text nobody reads
    // is never converted. A null converter reads as the empty text. A variant
    // that already holds narrow text reuses its room. Answers 1, or 0 when
    // the bytes could not be held (the variant is then empty).
    int setNarrowText(const char* text, int32_t length, COruNarrowTextConverter* converter);

    // The blob's bytes (owned by the variant) and their count; null and 0
    // for another kind.
    void* getBlobValue(long& length) const;
    // Frees the old value and holds a copy of the bytes (type 7). A length
    // below 1 or null data stores no bytes. Answers 1, or 0 when the bytes
    // could not be held (too long, no memory, data null with a length): the
    // variant then holds an empty blob.
    int setBlobValue(const void* data, long length);

    // The held geometry or object with one reference added (the caller
    // releases it); null for other kinds.
    IOruObject* getObject() const;
    template <class G = IOruFeatureGeometry> G* getGeometry() const {
        if (m_nType != ORU_VT_GEOMETRY || !m_value.obj)
            return nullptr;
        G* g = dynamic_cast<G*>(m_value.obj);
        if (g)
            m_value.obj->addRef();
        return g;
    }

    COruVariant& operator=(const COruVariant& other);
    COruVariant& operator=(const COruUString& text);
    COruVariant& operator=(const char* text);
    COruVariant& operator=(short value);
    COruVariant& operator=(long value);
    COruVariant& operator=(long long value);
    COruVariant& operator=(float value);
    COruVariant& operator=(const double& value);
    COruVariant& operator=(const COruDate& date);
    COruVariant& operator=(int value);
    // Holds one reference to the geometry (type 8) in place of the old value,
    // as the assignment of a variant made from it does (the precision stays).
    template <class G, std::enable_if_t<std::is_base_of<IOruFeatureGeometry, G>::value, int> = 0>
    COruVariant& operator=(G* geometry) {
        holdObject(static_cast<IOruObject*>(geometry), ORU_VT_GEOMETRY);
        return *this;
    }

    // Copies type and value of `other` without freeing what this variant
    // held: for a fresh or just-freed variant.
    void assign(const COruVariant& other);

    // Fraction digits of the text forms of numbers.
    void setPrecision(int digits);
    int getPrecision() const { return m_nPrecision; }

    // A text held as the bytes it was read from, every one of them from 1
    // to 0x7F, with a converter that reads such bytes as themselves: those
    // bytes are the text (and its UTF-8); `trimmed`: without the white
    // space COruUString::trim takes off its ends. False otherwise (toString
    // gives the text).
    bool asciiText(const char*& text, int32_t& length, bool trimmed = false) const;
    // The same text copied to `out` (room for `length` bytes): the bytes are
    // tested as they are copied. `length` is set whenever the value holds
    // such text; false when a byte is no ASCII text (`out` then holds
    // bytes that mean nothing) or the value holds no such text (`out`
    // untouched, `length` -1). `room` is the bytes `out` takes.
    bool copyAsciiText(char* out, int32_t room, int32_t& length, bool trimmed = false) const;
    // The same copy of the `size` bytes at `text` (of a converter that
    // reads ASCII bytes as themselves), as a value holding them gives it.
    static bool copyAsciiBytes(const char* text, int32_t size, char* out, int32_t room,
                               int32_t& length, bool trimmed = false);

    // Plain text: numbers right-aligned in 15 characters ("%15d" ...), a long
    // long without padding, a date as its millisecond count.
    COruUString toString() const;
    // Numbers by the locale's number format, without grouping and padding;
    // dates in the locale's medium styles.
    COruUString toString(const icu::Locale& locale) const;

  protected:
    // For a subclass that owns a buffer the variant only shows (the pixel
    // holders of the raster sources): the variant's value is freed and it
    // becomes a blob over `data` (`length` bytes), neither copied nor ever
    // freed by the variant. The subclass calls forgetShownBlob before the
    // variant is destroyed or assigned.
    void showBlob(unsigned char* data, int32_t length) {
        freeValue();
        m_value.blob = data;
        m_nBlobLength = data ? length : 0;
        m_nType = ORU_VT_BLOB;
    }
    // Makes the variant empty without freeing a shown blob.
    void forgetShownBlob() {
        m_value.ll = 0;
        m_nBlobLength = 0;
        m_nType = ORU_VT_EMPTY;
    }

  private:
    struct NarrowText;

    COruVariant(IOruObject* object, int type);
    void holdObject(IOruObject* object, int type);
    void freeValue();
    // The held text (converted from the narrow form on first read), or null.
    const COruUString* textValue() const;
    // The narrow text, when its converter reads ASCII bytes as themselves;
    // otherwise null.
    const NarrowText* narrowAscii() const;
    double numberAsDouble() const;
    int64_t numberAsInt64() const;

    union Value {
        int16_t s;
        int32_t l;
        int64_t ll;
        float f;
        double d;
        COruUString* str;
        NarrowText* narrow; // type 1 with m_bNarrowText
        COruDate* date;
        unsigned char* blob;
        IOruObject* obj;
    };
    Value m_value;
    int32_t m_nBlobLength = 0; // bytes of a blob
    int32_t m_nType = ORU_VT_EMPTY;
    int16_t m_nPrecision = 0;
    bool m_bNarrowText = false; // type 1 held as m_value.narrow
    bool m_bBlockText = false;  // type 1 held in a kept block (TextInBlock)
};

// The values of one row by column index; each filled slot holds one
// reference to its variant.
class COruVariantCollection : public TOruObject<IOruObject>, public COruAllocated {
  public:
    COruVariantCollection();
    // `count` empty slots (none for a negative count).
    explicit COruVariantCollection(long count);
    // The same slots holding the same variants (values shared, not copied).
    COruVariantCollection(const COruVariantCollection& other);
    ~COruVariantCollection() override;
    COruVariantCollection& operator=(const COruVariantCollection&) = delete;

    IOruObject* clone() const override;

    // Stores `value` (a reference added; null empties the slot) and releases
    // the old one. Answers 0 and changes nothing for an index outside the
    // slots.
    int set(long index, COruVariant* value);
    // The variant with a reference added, or null (empty slot, bad index).
    COruVariant* get(long index) const;
    // The same without a reference: the collection's own, valid while the
    // slot holds it.
    COruVariant* peek(long index) const {
        return index >= 0 && index < m_nCount ? m_pItems[index] : nullptr;
    }
    long getCount() const { return m_nCount; }
    // Readies the slots for the values of another row: a variant someone
    // else holds too leaves its slot (its holders keep it as it is); the
    // others stay to take the new values, their precision back to none, as
    // a new variant's.
    void recycleSlots();

  private:
    // A few slots live in the collection itself: a row of a handful of
    // values takes no slot array of its own.
    static constexpr int32_t kInlineSlots = 4;
    // Points at `m_inline` or at an array of more slots.
    COruVariant** m_pItems = nullptr;
    int32_t m_nCount = 0;
    COruVariant* m_inline[kInlineSlots] = {};
    // Points `m_pItems` at `count` empty slots (1 <= count); false when
    // their array cannot be made.
    bool makeSlots(int32_t count);
};

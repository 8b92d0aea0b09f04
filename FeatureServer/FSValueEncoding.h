#pragma once

#include <cstdint>

class COruVariant;

// How the binary feature stream carries the value of a field of each
// declared type (the field's type code): which fields it describes, which it
// carries a value for, which the null bitmap covers, and the value a field
// of that type holds in one record.

enum class OfsSlot {
    None,  // not carried (blobs, unclassified columns)
    Shape, // described in the row header; its content is the geometry record
    RowId, // i32, never null in the bitmap
    Bool,  // u8
    I32,
    I16,
    F32,
    F64,
    Text, // cstring
    Date, // i64 milliseconds since 1970-01-01 00:00:00 GMT
};

// The slot of a field type code.
OfsSlot ofsSlotOf(int fieldType);
// Fields of the row header, fields with a value in every record, fields of
// the null bitmap.
inline bool ofsInHeader(OfsSlot s) {
    return s != OfsSlot::None;
}
inline bool ofsHasValueSlot(OfsSlot s) {
    return s != OfsSlot::None && s != OfsSlot::Shape;
}
inline bool ofsInNullBitmap(OfsSlot s) {
    return ofsHasValueSlot(s) && s != OfsSlot::RowId;
}

// A value read for one slot. `present` is false when the row holds no value
// for the field or a value that the declared type cannot represent (text in
// a number field, a number outside the type's range, a blob): the record
// then carries the null value of the type and the null bitmap marks it.
struct OfsFieldValue {
    bool present = false;
    int64_t integer = 0; // RowId, Bool, I32, I16, Date
    double real = 0.0;   // F32, F64
};
OfsFieldValue ofsReadValue(const COruVariant* value, OfsSlot slot);

// The null values of the declared types.
constexpr int32_t kOfsNullI32 = -9999999;
constexpr int16_t kOfsNullI16 = -9999;
constexpr double kOfsNullReal = -9999999.0;

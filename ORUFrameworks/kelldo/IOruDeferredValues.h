#pragma once

#include <cstdint>

#include "IOruObject.h"

class COruVariant;
class IOruFeature;

// Interface id of a cursor that hands out features without their attribute
// values (besides its cursor id).
enum { ORU_IID_DEFERREDVALUES = 63 };

// One attribute of a record as its data source holds it, read without
// making its value object. Each kind says what the value object of the
// row would have been.
struct OruFieldView {
    enum Kind : uint8_t {
        Absent,  // no value (an empty value object)
        Integer, // a long value: `integer`
        Real,    // a double value of `precision` decimals: `real`
        // Narrow text of a converter that reads ASCII bytes as themselves:
        // `text`, `length` bytes. The value is that text; when a byte is
        // not ASCII the text is read as a value object (readFieldValue).
        Text,
        Other, // any other value: read it as a value object
    };
    Kind kind = Absent;
    int32_t length = 0;
    int32_t precision = 0;
    int64_t integer = 0;
    double real = 0.0;
    const char* text = nullptr;
};

// A cursor whose features may be handed out without their attribute values,
// for a caller that reads each record's fields itself (the binary feature
// stream writes them without making value objects).
class IOruDeferredValues : public IOruObject {
  public:
    // The features the cursor makes from now on carry no attribute values
    // (their rows hold the shape only) whenever their records can be read
    // again later through readFields. 1 when the cursor does so.
    virtual int deferValues() = 0;
    // The fields of the record `feature` was made from (`count` views, in
    // the order of the row's fields; the shape's is Absent), for a feature
    // this cursor handed out and that its caller still holds. The views
    // stay valid while the caller holds the feature. 0 when the feature
    // carries its values itself: its row is read as usual.
    virtual int readFields(IOruFeature* feature, OruFieldView* views, int count) = 0;
    // Field `index` of that record as the row would have held it (a new
    // value, one reference for the caller), or null.
    virtual COruVariant* readFieldValue(IOruFeature* feature, int index) = 0;
};

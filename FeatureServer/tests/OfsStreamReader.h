#pragma once

// A reader of the binary feature stream written for the tests and the
// benchmark from the stream's format description alone (it shares no code
// with the writer): signature, status, first block, row header, scale
// record, feature records with null bitmaps, geometry records with
// delta-compressed point sequences, field values, end marker. Every count
// and length is checked against the bytes there are.

#include <cstdint>
#include <string>
#include <vector>

namespace ofsread {

struct Field {
    int16_t type = 0;
    uint8_t precision = 0;
    uint16_t width = 0;
    std::string name;
};

struct Point {
    double x = 0.0, y = 0.0;
};
using Sequence = std::vector<Point>;

struct Geometry {
    int tag = 0;                 // 1 multipoint, 2 polyline, 3 polygon, 10 none
    std::vector<Sequence> parts; // the multipoint's points are one part
    // Per part: the sequence used the plain (not bit-packed) form.
    std::vector<bool> plain;
    bool hasEnvelope = false;
    double envelope[4] = {0, 0, 0, 0};
};

struct Value {
    int64_t integer = 0; // row id, booleans, integers, dates
    double real = 0.0;   // reals
    std::string text;    // texts (UTF-8)
};

struct Feature {
    bool hasNullBitmap = false;
    std::vector<bool> isNull; // per field of the null-bitmap set
    Geometry geometry;
    std::vector<Value> values; // per field with a value
};

struct Stream {
    int status = 0;    // 1 data, 2 error
    std::string error; // after status 2
    uint32_t firstBlock = 0;
    bool hasHeader = false;
    std::vector<Field> fields; // the row header
    bool hasScale = false;
    double scale = 0.0;
    std::vector<Feature> features;
    bool ended = false;            // the end marker was read
    std::size_t scaleRecordAt = 0; // position of the scale record (0: none)

    // The fields with a value and the null-bitmap fields (indexes into
    // `fields`).
    std::vector<int> valueFields() const;
    std::vector<int> nullFields() const;
    // The value of field `name` of feature `f`, or null.
    const Value* value(std::size_t f, const std::string& name) const;
    bool isNull(std::size_t f, const std::string& name) const;
};

// Decodes `bytes`; false with `problem` set when the bytes are not a valid
// stream (a cut-off stream without end marker is valid: `ended` stays
// false). `envelopes`: the request asked for envelopes, so that an envelope
// record may follow a record without geometry (the format gives no other
// way to tell it from the first value).
bool decode(const std::string& bytes, Stream& out, std::string& problem, bool envelopes = false);

} // namespace ofsread

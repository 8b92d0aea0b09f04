// Internal to the layer reads and the layer cache (dbget_layer,
// dblayer_cache): the 47 columns of a layer read held column by column for
// a number of rows, and the copies between rows, records and references.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "dboci.h"
#include "zeltypes.h"

struct _DB_ConnectionRecord;
struct _DB_StreamRecord;
struct _ZE_LayerRecord;

namespace dblayer {

enum { kColumns = 47 };

// The fetch buffer of a layer read: each column an array of `rows` values
// with a null indicator per row.
struct LayerRows {
    int32_t rows = 0;
    std::vector<unsigned char> data[kColumns];
    std::vector<int16_t> ind[kColumns];
    // Sizes the arrays: false when memory runs out.
    bool allocate(int32_t rows);
    // Defines the 47 columns on the prepared statement: 0 or the code.
    int define(DB_SDA_DEF* sda);
    bool null(int column, int32_t row) const; // column 1-based
    int32_t i32(int column, int32_t row) const;
    double f64(int column, int32_t row) const;
    const WCHAR* str(int column, int32_t row) const;
};

// Copies row `row` into the record: names, numbers and both references
// (created when missing), the null rules applied. A row without a
// secondary reference leaves the record's secondary object unfilled
// (marked absent when the record has one). 0, -12 or a mapped shape error.
int rowToRecord(_DB_ConnectionRecord* conn, const LayerRows& rows, int32_t row,
                _ZE_LayerRecord* out);

// A whole record into another whose references exist: values, texts and
// the references' contents. copy_base: base_layer_id too.
void copyRecord(_ZE_LayerRecord* to, const _ZE_LayerRecord* from, bool copy_base);

// The statement text of a read: the select list, the FROM clause over the
// instance owner's tables, and the conditions (already complete text).
std::u16string readStatement(_DB_ConnectionRecord* conn, const std::u16string& conditions);

// The error of a read recorded on the stream or, without one, the connection.
void recordError(_DB_ConnectionRecord* conn, _DB_StreamRecord* stream, DB_SDA_DEF* sda);

// A UTF-16 text copied into room units (cut, terminated).
void copyText(WCHAR* out, int room, const WCHAR* in);

} // namespace dblayer

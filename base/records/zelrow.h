// The in-memory form of a stream row: its values, indicators, large objects,
// raster bands, XML documents and bound parameters, as the calls fill them
// and the row buffer (zelstrmbuf.h) carries them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <vector>

#include "zelshape.h"
#include "zeltypes.h"
#include "zelwire.h"

// Codes of the value layer.
enum {
    ZE_WRONG_COLUMN_TYPE = -114,
    ZE_INVALID_COLUMN_TYPE_CODE = -107,
    ZE_NULL_VALUE = -1004,
    ZE_FILE_IO = -79,
    ZE_XMLDOC_NOT_INIT = -338,
};
// The largest large-object segment.
enum { ZE_BLOB_SEGMENT = 60000 };

// An XML document's stored form.
struct ZE_XMLDOC {
    // The document id the server gives the value of an inserted row, and
    // the id a query hands out with it (never sent on the channel); the
    // database layer reads it as the first word of the value.
    LONG xml_id;
    LONG length;
    LONG capacity;
    unsigned char* data;
};

// One raster band as a row carries it.
enum { ZE_ROW_BAND_NAME_UNITS = 64 };
struct ZES_ROW_BAND {
    LONG values[8]; // id, sequence, created, modified, flags, types, width, height
    LONG block_width;
    LONG block_height;
    LFLOAT origin_x;
    LFLOAT origin_y;
    LONG raster_id;
    LONG raster_column_id;
    ZE_ENVELOPE envelope;
    WCHAR name[ZE_ROW_BAND_NAME_UNITS];
};
struct ZES_ROW_BANDLIST {
    LONG capacity;
    LONG count;
    void* colormap;
    ZES_ROW_BAND* bands;
};

struct ZES_PARAM_DESC {
    LONG type;
    LONG length;
};
struct ZES_PARAM_VALUE {
    void* value;
    WCHAR* converted;
    SHORT* indicator;
    LONG narrow;
};

struct STREAM_ROW {
    SHORT num_columns;
    ZE_COLUMN_DEFW* column_defs;
    SHORT num_parameters;
    ZES_PARAM_DESC* parameter_descs;
    ZES_PARAM_VALUE* parameter_values;
    SHORT* indicators;
    void** values;
    void** value_storage;
    SHORT num_masks;
    LONG* masks;
    LONG* shape_flags;
};

// The 32-bit integer a row's last value holds (a row stream's row id), read
// from its bytes; 0 for a row without values or a last value without data.
inline int32_t ZES_row_last_int32(const STREAM_ROW* row) {
    int32_t v = 0;
    if (row != nullptr && row->num_columns > 0 && row->values != nullptr &&
        row->values[row->num_columns - 1] != nullptr)
        std::memcpy(&v, row->values[row->num_columns - 1], sizeof v);
    return v;
}

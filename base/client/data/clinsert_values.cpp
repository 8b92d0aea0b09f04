// The values of an edit stream's row: set by value (copied into the
// column's own storage at once, held for one execution) or bound by
// reference to the program's variable and null indicator (read at every
// execution).
#include <cstring>
#include <vector>

#include "clinsert_int.h"
#include "zelalloc.h"
#include "zelconninfo.h"
#include "zelerror.h"
#include "zelwstr.h"

namespace {

// The units of a UUID text.
const size_t kUuidUnits = 38;

size_t svUnits(const WCHAR* t) {
    size_t n = 0;
    while (t[n] != 0)
        ++n;
    return n;
}

bool svEditKind(ZE_STREAM s) {
    return s->operation == STREAM_INSERT_ROW || s->operation == STREAM_UPDATE_TABLE ||
           s->operation == STREAM_UPDATE_ROW || s->operation == STREAM_SET_ROW;
}

bool svRowState(ZE_STREAM s) {
    return s->status == STREAM_INITIALIZE || s->status == STREAM_EXECUTE;
}

// A row's value calls: the stream's state (-113), then its kind (kind:
// whether the call serves it) and a flat-file stream only as an insert
// (-128).
int svRowChecks(ZE_STREAM s, bool kind) {
    if (!svRowState(s))
        return ZE_OUT_OF_SEQUENCE;
    if (!kind || (s->file_info != nullptr && s->operation != STREAM_INSERT_ROW))
        return ZE_INVALID_STREAM_TYPE;
    return 0;
}

// Whether a value of zel_type may go into a column of column_type.
bool svTypeFits(ZE_STREAM s, LONG zel_type, LONG column_type) {
    if (zel_type == column_type)
        return true;
    return s->connection->unicode_only && zel_type == ZE_STRING_TYPE &&
           (column_type == ZE_NSTRING_TYPE || column_type == ZE_CLOB_TYPE ||
            column_type == ZE_NCLOB_TYPE);
}

// The bytes a text takes in the database's character set (UTF-8): a
// character column's size counts them, a national one's counts units.
size_t svStoredBytes(const WCHAR* t) {
    size_t bytes = 0;
    for (size_t i = 0; t[i] != 0; ++i) {
        const char16_t u = t[i];
        if (u < 0x80)
            bytes += 1;
        else if (u < 0x800)
            bytes += 2;
        else if (u >= 0xD800 && u < 0xDC00 && t[i + 1] >= 0xDC00 && t[i + 1] < 0xE000) {
            bytes += 4;
            ++i;
        } else
            bytes += 3;
    }
    return bytes;
}

// A text of at most size units (size 0 or below: any) with its terminator
// into the storage of a column of that size; a character column's size is
// also checked in the bytes the database keeps of it.
int svStoreText(void* storage, const WCHAR* text, LONG size, bool national) {
    size_t n = svUnits(text);
    if (size > 0 && n > static_cast<size_t>(size))
        return ZE_INVALID_COLUMN_VALUE;
    if (size > 0 && !national && svStoredBytes(text) > static_cast<size_t>(size))
        return ZE_INVALID_COLUMN_VALUE;
    if (size <= 0)
        return ZE_INVALID_COLUMN_VALUE; // no room was made for it
    std::memcpy(storage, text, (n + 1) * sizeof(WCHAR));
    return 0;
}

int svStoreXml(void* storage, const ZE_XMLDOC* doc) {
    ZE_XMLDOC* own = static_cast<ZE_XMLDOC*>(storage);
    if (doc->length < 0 || (doc->length > 0 && doc->data == nullptr))
        return ZE_INVALID_COLUMN_VALUE;
    // The row holds exactly the caller's bytes: the channel sends 8 bytes
    // more of a value whose sixth byte has the bit of value 2 when its
    // capacity holds them (a document the server handed out with its
    // prefix), which a caller's document left in a larger buffer must not
    // look like.
    if (own->capacity != doc->length && doc->length == 0) {
        if (own->capacity > 0)
            ZES_free(own->data);
        own->data = nullptr;
        own->capacity = 0;
    } else if (own->capacity != doc->length) {
        auto* grown = static_cast<unsigned char*>(
            own->capacity > 0 ? ZES_realloc(own->data, static_cast<size_t>(doc->length))
                              : ZES_malloc(static_cast<size_t>(doc->length)));
        if (grown == nullptr)
            return ZE_OUT_OF_CLMEM;
        own->data = grown;
        own->capacity = doc->length;
    }
    if (doc->length > 0)
        std::memcpy(own->data, doc->data, static_cast<size_t>(doc->length));
    own->length = doc->length;
    return 0;
}

// The bytes of a number of type, or 0 for other types.
size_t svScalarSize(LONG type) {
    switch (type) {
    case ZE_INT16_TYPE:
        return sizeof(SHORT);
    case ZE_INT32_TYPE:
        return sizeof(LONG);
    case ZE_FLOAT32_TYPE:
        return sizeof(FLOAT);
    case ZE_FLOAT64_TYPE:
        return sizeof(LFLOAT);
    case ZE_INT64_TYPE:
        return sizeof(ZE_INT64);
    default:
        return 0;
    }
}

// Stores a present value by the column's type: 0, or the refusal.
int svStore(ZE_STREAM s, SHORT col, LONG zel_type, const void* value) {
    const ZE_COLUMN_DEFW& def = s->row.column_defs[col];
    void* st = s->row.value_storage[col];
    const size_t scalar = svScalarSize(def.zel_type);
    if (scalar != 0) {
        std::memcpy(st, value, scalar);
        return 0;
    }
    switch (def.zel_type) {
    case ZE_STRING_TYPE:
    case ZE_NSTRING_TYPE:
        return svStoreText(st, static_cast<const WCHAR*>(value), def.size,
                           def.zel_type == ZE_NSTRING_TYPE);
    case ZE_DATE_TYPE:
        std::memcpy(st, value, sizeof(struct tm));
        return 0;
    case ZE_UUID_TYPE: {
        WCHAR* out = static_cast<WCHAR*>(st);
        const WCHAR* in = static_cast<const WCHAR*>(value);
        size_t n = 0;
        while (n < kUuidUnits && in[n] != 0) {
            out[n] = in[n];
            ++n;
        }
        out[n] = 0;
        return 0;
    }
    case ZE_XML_TYPE:
        return svStoreXml(st, static_cast<const ZE_XMLDOC*>(value));
    case ZE_BLOB_TYPE:
    case ZE_CLOB_TYPE:
    case ZE_NCLOB_TYPE: {
        if (zel_type == ZE_STRING_TYPE) {
            // A UTF-16 text for a character large object.
            const WCHAR* text = static_cast<const WCHAR*>(value);
            return ZES_store_large_value(s, col, static_cast<LONG>(2 * svUnits(text)), text);
        }
        const ZE_BLOB_INFO* b = static_cast<const ZE_BLOB_INFO*>(value);
        return ZES_store_large_value(s, col, b->blob_length, b->blob_buffer);
    }
    case ZE_SHAPE_TYPE:
        return ZES_process_input_shape(s, col, static_cast<const _ZE_ShapeRecord*>(value));
    default:
        // Rasters are not taken by value on this road.
        return ZE_SERVER_NOT_SUPPORTED;
    }
}

// The common setter: every check, then the value stored (null: the column
// becomes NULL) and the bind record marked as set.
int svSetColumn(ZE_STREAM s, SHORT column, LONG zel_type, const void* value) {
    int rc = ZES_stream_ok(s);
    if (rc != 0)
        return rc;
    ZES_stream_clear_error(s);
    // The rows of an edit stream, or those a server-side plug-in takes.
    const bool kind = svEditKind(s) || (s->operation == STREAM_SSA_OPERATION && !s->ssa_fetch);
    if ((rc = svRowChecks(s, kind)) != 0)
        return ZES_stream_leave(s, rc, 1);
    if (column < 1 || column > s->row.num_columns)
        return ZES_stream_leave(s, ZE_INVALID_PARAM_VALUE, 1);
    const SHORT col = static_cast<SHORT>(column - 1);
    const ZE_COLUMN_DEFW& def = s->row.column_defs[col];
    if (!svTypeFits(s, zel_type, def.zel_type))
        return ZES_stream_leave(s, ZE_WRONG_COLUMN_TYPE, 1);
    ZES_COLUMN_BIND& bind = s->bind_info[col];
    if (bind.state == ZE_BIND_BOUND)
        return ZES_stream_leave(s, ZE_BIND_TYPE_MISMATCH, 1);
    if (def.row_id_type == ZE_REGISTRATION_ROW_ID_COLUMN_TYPE_ZEL)
        return ZES_stream_leave(s, ZE_NOT_USER_MODIFIABLE, 1);
    const bool large = ZES_is_large_type(def.zel_type);
    if (value == nullptr && !(large && zel_type == ZE_STRING_TYPE)) {
        if (large)
            ZES_release_large_value(s, col);
        s->row.indicators[col] = ZE_IND_NULL;
        s->row.values[col] = nullptr;
    } else if (value == nullptr) {
        // A null text for a character large object has no bytes.
        return ZES_stream_leave(s, ZE_INVALID_COLUMN_VALUE, 1);
    } else {
        rc = svStore(s, col, zel_type, value);
        if (rc != 0)
            return ZES_stream_leave(s, rc, 1);
        const bool now_null = large && s->row.values[col] == nullptr;
        if (!now_null) {
            s->row.indicators[col] = ZE_IND_PRESENT;
            s->row.values[col] = s->row.value_storage[col];
        }
    }
    if (bind.state == ZE_BIND_NONE)
        bind.state = ZE_BIND_TOUCHED;
    return ZES_stream_leave(s, 0, 1);
}

// The binding by reference of both forms (narrow: the string data are char
// text of the connection's code page).
int svBind(ZE_STREAM s, SHORT column, void* data, SHORT* indicator, BOOL narrow) {
    int rc = ZES_stream_ok(s);
    if (rc != 0)
        return rc;
    ZES_stream_clear_error(s);
    const bool kind = svEditKind(s) || (s->operation == STREAM_SSA_OPERATION && !s->ssa_fetch);
    if ((rc = svRowChecks(s, kind)) != 0)
        return ZES_stream_leave(s, rc, 1);
    const SHORT last = s->operation == STREAM_UPDATE_ROW
                           ? static_cast<SHORT>(s->row.num_columns - 1)
                           : s->row.num_columns;
    if (column < 1 || column > last)
        return ZES_stream_leave(s, ZE_INVALID_PARAM_VALUE, 1);
    if (indicator == nullptr)
        return ZES_stream_leave(s, ZE_INVALID_POINTER, 1);
    const SHORT col = static_cast<SHORT>(column - 1);
    // A shape column is bound to a live shape object, read at each execution.
    if (s->row.column_defs[col].zel_type == ZE_SHAPE_TYPE && data != nullptr &&
        !static_cast<const _ZE_ShapeRecord*>(data)->active)
        return ZES_stream_leave(s, ZE_INVALID_SHAPE_OBJECT, 1);
    ZES_COLUMN_BIND& bind = s->bind_info[col];
    if (bind.state == ZE_BIND_TOUCHED)
        return ZES_stream_leave(s, ZE_BIND_TYPE_MISMATCH, 1);
    bind.state = ZE_BIND_BOUND;
    bind.data = data;
    bind.indicator = indicator;
    bind.narrow = narrow;
    return ZES_stream_leave(s, 0, 1);
}

// A narrow text widened for one call (null stays null).
struct SvWide {
    WCHAR* text = nullptr;
    ~SvWide() { ZES_free(text); }
    int widen(ZE_CONNECTION c, const CHAR* in) {
        return in == nullptr ? 0
                             : ZES_client_code(ZES_alloc_copy_wstring(&c->converter, in, &text));
    }
};

} // namespace

// ---- Large values ----------------------------------------------------------------------

void ZES_release_large_value(ZE_STREAM s, SHORT col) {
    ZE_BLOB_INFO* own = static_cast<ZE_BLOB_INFO*>(s->row.value_storage[col]);
    if (own == nullptr)
        return;
    ZES_free(own->blob_buffer);
    own->blob_buffer = nullptr;
    own->blob_length = 0;
}

int ZES_store_large_value(ZE_STREAM s, SHORT col, LONG length, const void* data) {
    const ZE_COLUMN_DEFW& def = s->row.column_defs[col];
    if (data == nullptr || length < 0)
        return ZE_INVALID_COLUMN_VALUE;
    const LONG most = s->connection->max_blob_size;
    if (most > 0 && length > most)
        return ZE_BLOB_SIZE_EXCEEDED;
    if (def.zel_type == ZE_CLOB_TYPE || def.zel_type == ZE_NCLOB_TYPE) {
        if (def.size > 0 && def.size < length)
            return ZE_BLOB_SIZE_EXCEEDED;
        if (length % 2 != 0)
            return ZE_INVALID_COLUMN_VALUE;
        // Servers up to 92006 take the text of a CLOB in the connection's code
        // page; they are not served by this road.
        if (def.zel_type == ZE_CLOB_TYPE && s->connection->server_release.release <= 92006)
            return ZE_SERVER_NOT_SUPPORTED;
    }
    // The former bytes go first; until new ones are held the column is NULL,
    // never a present value without bytes.
    ZES_release_large_value(s, col);
    s->row.indicators[col] = ZE_IND_NULL;
    s->row.values[col] = nullptr;
    if (length == 0)
        return 0;
    ZE_BLOB_INFO* own = static_cast<ZE_BLOB_INFO*>(s->row.value_storage[col]);
    own->blob_buffer = static_cast<CHAR*>(ZES_malloc(static_cast<size_t>(length)));
    if (own->blob_buffer == nullptr)
        return ZE_OUT_OF_CLMEM;
    std::memcpy(own->blob_buffer, data, static_cast<size_t>(length));
    own->blob_length = length;
    if (def.zel_type != ZE_BLOB_TYPE)
        ZES_wstr_to_storage(reinterpret_cast<WCHAR*>(own->blob_buffer), length / 2);
    s->row.values[col] = own;
    s->row.indicators[col] = ZE_IND_PRESENT;
    return 0;
}

// ---- Value calls ------------------------------------------------------------------------

// Each passes its value to the common setter with its type.
#define ZEL_EDIT_SETTER(name, value_type, zel_type)                                                \
    int name##_API(ZE_STREAM s, SHORT column, const value_type* value) {                           \
        return svSetColumn(s, column, zel_type, value);                                            \
    }
ZEL_EDIT_SETTER(ZE_stream_set_smallint, SHORT, ZE_INT16_TYPE)
ZEL_EDIT_SETTER(ZE_stream_set_integer, LONG, ZE_INT32_TYPE)
ZEL_EDIT_SETTER(ZE_stream_set_int64, ZE_INT64, ZE_INT64_TYPE)
ZEL_EDIT_SETTER(ZE_stream_set_float, FLOAT, ZE_FLOAT32_TYPE)
ZEL_EDIT_SETTER(ZE_stream_set_double, LFLOAT, ZE_FLOAT64_TYPE)
ZEL_EDIT_SETTER(ZE_stream_set_stringW, WCHAR, ZE_STRING_TYPE)
ZEL_EDIT_SETTER(ZE_stream_set_nstring, WCHAR, ZE_NSTRING_TYPE)
ZEL_EDIT_SETTER(ZE_stream_set_date, struct tm, ZE_DATE_TYPE)
ZEL_EDIT_SETTER(ZE_stream_set_uuidW, WCHAR, ZE_UUID_TYPE)
ZEL_EDIT_SETTER(ZE_stream_set_blob, ZE_BLOB_INFO, ZE_BLOB_TYPE)
ZEL_EDIT_SETTER(ZE_stream_set_clobW, ZE_CLOB_INFO, ZE_CLOB_TYPE)
ZEL_EDIT_SETTER(ZE_stream_set_nclob, ZE_NCLOB_INFO, ZE_NCLOB_TYPE)
ZEL_EDIT_SETTER(ZE_stream_set_xml, ZE_XMLDOC, ZE_XML_TYPE)
ZEL_EDIT_SETTER(ZE_stream_set_shape, _ZE_ShapeRecord, ZE_SHAPE_TYPE)
#undef ZEL_EDIT_SETTER

int ZE_stream_bind_input_columnW_API(ZE_STREAM s, SHORT column, void* data, SHORT* indicator) {
    return svBind(s, column, data, indicator, 0);
}

// ---- Narrow front ends ----------------------------------------------------------------

int ZE_stream_set_string_API(ZE_STREAM s, SHORT column, const CHAR* string_val) {
    int rc = ZES_stream_okA(s);
    if (rc != 0)
        return rc;
    SvWide w;
    rc = w.widen(s->connection, string_val);
    return rc != 0 ? rc : ZE_stream_set_stringW(s, column, w.text);
}

int ZE_stream_set_clob_API(ZE_STREAM s, SHORT column, const ZE_CLOB_INFOA* clob_val) {
    int rc = ZES_stream_okA(s);
    if (rc != 0)
        return rc;
    if (clob_val == nullptr)
        return ZE_stream_set_clobW(s, column, nullptr);
    SvWide w;
    if (clob_val->clob_buffer != nullptr && clob_val->clob_length > 0) {
        // The record's text is its length in chars, not always terminated.
        std::vector<CHAR> text;
        try {
            text.assign(clob_val->clob_buffer, clob_val->clob_buffer + clob_val->clob_length);
            text.push_back(0);
        } catch (...) {
            return ZE_OUT_OF_CLMEM;
        }
        rc = w.widen(s->connection, text.data());
        if (rc != 0)
            return rc;
    }
    ZE_CLOB_INFO wide{w.text != nullptr ? static_cast<LONG>(2 * svUnits(w.text)) : 0, w.text};
    return ZE_stream_set_clobW(s, column, &wide);
}

int ZE_stream_set_uuid_API(ZE_STREAM s, SHORT column, const CHAR* uuid_val) {
    int rc = ZES_stream_okA(s);
    if (rc != 0)
        return rc;
    if (uuid_val == nullptr)
        return ZE_stream_set_uuidW(s, column, nullptr);
    WCHAR wide[kUuidUnits + 1] = {0};
    for (size_t i = 0; i < kUuidUnits && uuid_val[i] != 0; ++i)
        wide[i] = static_cast<unsigned char>(uuid_val[i]);
    return ZE_stream_set_uuidW(s, column, wide);
}

int ZE_stream_bind_input_column_API(ZE_STREAM s, SHORT column, void* data, SHORT* indicator) {
    int rc = ZES_stream_okA(s);
    if (rc != 0)
        return rc;
    // The wide form marks the binding narrow under the lock.
    return svBind(s, column, data, indicator, 1);
}

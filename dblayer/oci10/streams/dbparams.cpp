// Bind parameters of a parameterised statement (see dbparams.h).

#include "dbparams.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "OraDriver.h"
#include "dbconn.h"
#include "dberror.h"
#include "dbmisc_io.h"
#include "dbstream.h"
#include "zelerrlog.h"
#include "zelrow.h"
#include "zelwstr.h"

// What a parameter's bind needs beside the caller's value: its DBMS null
// indicator and the DBMS form of a date.
struct DB_ParamSlot {
    // Rewritten at each bind: 0 for a value, -1 for null. It lives in the stream's slot array, so
    // the address given to the bind outlasts the binding function.
    int16_t ind;
    uint8_t date[8];
};

namespace {

using oradrv::ext::DAT;
using oradrv::ext::FLT;
using oradrv::ext::INT;
using oradrv::ext::STR;

// Frees the slots alone: descriptions and values belong to the caller. With the count at 0 the
// binding loop does nothing.
void forget(_DB_StreamRecord* stream) {
    std::free(stream->param_slots);
    stream->param_slots = nullptr;
    stream->param_count = 0;
    stream->param_descs = nullptr;
    stream->param_values = nullptr;
}

void paramsCloseHook(_DB_StreamRecord* stream, int reset, int release) {
    (void)reset;
    (void)release;
    forget(stream);
}

// Calls each(k, at) for every marker of the text, k from 1 and at its
// question mark; quoted literals and names are skipped whole.
template <typename Each> int walkMarkers(const WCHAR* text, Each each) {
    // Markers are numbered in text order whatever their values, so marker k pairs with parameter
    // record k - 1.
    int k = 0;
    WCHAR quote = 0;
    for (const WCHAR* p = text; *p; ++p) {
        if (quote != 0) {
            if (*p == quote)
                quote = 0; // a doubled quote closes and opens again
            continue;
        }
        // The blank before the mark is required: "a = ?" holds a marker, "a=?" does not. The test
        // p > text keeps p[-1] inside the text when it begins with a question mark.
        if (*p == u'\'' || *p == u'"')
            quote = *p;
        else if (*p == u'?' && p > text && p[-1] == u' ')
            each(++k, p);
    }
    return k;
}

} // namespace

// Returns the count taken, 0 when parameters are only forgotten, or a negative code. The old set
// is dropped first, so a failed call leaves the stream without parameters.
int DB_stream_set_parameter_info(_DB_StreamRecord* stream, int16_t count,
                                 const ZES_PARAM_DESC* descriptions, ZES_PARAM_VALUE* values) {
    if (!stream)
        return -65;
    forget(stream);
    if (count <= 0 || !descriptions || !values)
        return 0;
    // Hooked before the slots are allocated, so they cannot exist without something to free them.
    // If the allocation fails the hook frees a null pointer, which is harmless.
    if (db_stream_add_close_hook(stream, paramsCloseHook) != 0)
        return DB_ERR_NO_MEMORY;
    stream->param_slots =
        static_cast<DB_ParamSlot*>(std::calloc(size_t(count), sizeof(DB_ParamSlot)));
    if (!stream->param_slots)
        return DB_ERR_NO_MEMORY;
    stream->param_count = count;
    stream->param_descs = descriptions;
    stream->param_values = values;
    return count;
}

int db_stream_parameter_count(const _DB_StreamRecord* stream) {
    return stream ? stream->param_count : 0;
}

// Counts with the same walk that renames, so both agree on what a marker is. A null text counts as
// 0.
int db_bind_parameter_check(const WCHAR* sql_text) {
    return sql_text ? walkMarkers(sql_text, [](int, const WCHAR*) {}) : 0;
}

int db_stream_check_input_binds(_DB_StreamRecord* stream, const WCHAR* sql_text,
                                WCHAR** converted) {
    (void)stream;
    *converted = nullptr;
    const int markers = db_bind_parameter_check(sql_text);
    if (markers == 0)
        return 0;
    // Each marker grows by at most eight units (":i32767" for "?").
    const size_t length = ZES_wstrlen(sql_text);
    // For "a = ? AND b = ?" this is 15 + 16 + 1 = 32 units, and the result "a = :i1 AND b = :i2"
    // needs 19 and its terminator.
    WCHAR* out =
        static_cast<WCHAR*>(std::malloc((length + 8 * size_t(markers) + 1) * sizeof(WCHAR)));
    if (!out)
        return DB_ERR_NO_MEMORY;
    WCHAR* w = out;
    const WCHAR* from = sql_text;
    walkMarkers(sql_text, [&](int k, const WCHAR* at) {
        while (from < at)
            *w++ = *from++;
        char name[16];
        int n = std::snprintf(name, sizeof name, ":i%d", k);
        for (int i = 0; i < n; ++i)
            *w++ = static_cast<WCHAR>(name[i]);
        // Steps over the question mark, so the next copy starts just behind the marker.
        from = at + 1;
    });
    while (*from)
        *w++ = *from++;
    *w = 0;
    *converted = out;
    return 0;
}

// Reads the caller's records anew at each call, so changed values need a new call before the next
// execution. A failure stops the loop with the earlier parameters already bound.
int db_stream_set_parameter_values(_DB_StreamRecord* stream, DB_SDA_DEF* sda) {
    if (!stream || !sda)
        return -65;
    for (int i = 0; i < stream->param_count; ++i) {
        const ZES_PARAM_DESC& d = stream->param_descs[i];
        ZES_PARAM_VALUE& v = stream->param_values[i];
        DB_ParamSlot& slot = stream->param_slots[i];
        // An indicator of 2 means a value is there; any other indicator, or a missing pointer,
        // binds null.
        const bool present = v.indicator != nullptr && *v.indicator == 2 && v.value != nullptr;
        slot.ind = present ? 0 : -1;
        void* value = v.value;
        int32_t size = 0;
        uint16_t type = 0;
        switch (d.type) {
        case ZE_INT16_TYPE:
            size = 2, type = INT;
            break;
        case ZE_INT32_TYPE:
            size = 4, type = INT;
            break;
        case ZE_INT64_TYPE:
            size = 8, type = INT;
            break;
        case ZE_FLOAT32_TYPE:
            size = 4, type = FLT;
            break;
        case ZE_FLOAT64_TYPE:
            size = 8, type = FLT;
            break;
        case ZE_STRING_TYPE:
        case ZE_NSTRING_TYPE:
        case ZE_UUID_TYPE:
            type = STR;
            // The terminator counts: "abc" takes (3 + 1) * 2 = 8 bytes, and a null string takes
            // the 2 bytes of the empty text below.
            size =
                present
                    ? int32_t((ZES_wstrlen(static_cast<const WCHAR*>(value)) + 1) * sizeof(WCHAR))
                    : int32_t(sizeof(WCHAR));
            break;
        case ZE_DATE_TYPE:
            if (present)
                db_zel_date_to_dbms(static_cast<const struct tm*>(value), slot.date);
            // The bind gets the slot's converted bytes, not the caller's struct tm. For a null
            // date the indicator alone decides.
            value = slot.date;
            size = 7, type = DAT;
            break;
        default:
            ZES_print_zelerr(stream->conn->error_log, 0,
                             "db_stream_set_parameter_values::Invalid column data type (%d)\n",
                             static_cast<int>(d.type));
            return -114;
        }
        static WCHAR empty[1] = {0};
        if (!present && type == STR)
            value = empty;
        // Parameter 0 is bound as ":i1", the name the renaming gave the first marker.
        char name[16];
        std::snprintf(name, sizeof name, ":i%d", i + 1);
        if (db_sda_bind_by_name(sda, name, value, size, type, &slot.ind, nullptr) != 0) {
            DB_OCI_ERROR err = db_sda_oci_error(sda);
            ZES_print_zelerr(stream->conn->error_log, 0,
                             "db_stream_set_parameter_values OCI Bind Error (%d).\n",
                             static_cast<int>(err.code));
            db_stream_err(stream, err);
            return DB_ERR_DBMS;
        }
    }
    return 0;
}

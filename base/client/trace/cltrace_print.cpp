// Printers of the call trace: plain values, the engine's enumerations and
// flag words, and the records of connections, releases, errors, SQL
// constructs, column and input descriptions, locks, large values and XML
// documents. Every printer writes one of three forms for (label, value,
// io): NULL for a null value, the address for the address codes, else the
// value (a record: a header line and its field lines).
#include "cltrace_print.h"

#include <cstdarg>
#include <cstring>
#include <string>

#include "zelconn.h"
#include "zeldbtune.h"
#include "zelrecords.h"
#include "zelschema.h"
#include "zelstream_int.h"
#include "zeltransport.h"
#include "zelxform.h"

namespace {

const char kPasswordMask[] = "********";

// ---- Enumerations ---------------------------------------------------------------

const ZesTraceName kColumnTypes[] = {
    {1, "ZE_INT16_TYPE"},
    {2, "ZE_INT32_TYPE"},
    {3, "ZE_FLOAT32_TYPE"},
    {4, "ZE_FLOAT64_TYPE"},
    {5, "ZE_STRING_TYPE"},
    {6, "ZE_BLOB_TYPE"},
    {7, "ZE_DATE_TYPE"},
    {8, "ZE_SHAPE_TYPE"},
    {9, "ZE_RASTER_TYPE"},
    {10, "ZE_XML_TYPE"},
    {11, "ZE_INT64_TYPE"},
    {12, "ZE_UUID_TYPE"},
    {13, "ZE_CLOB_TYPE"},
    {14, "ZE_NSTRING_TYPE"},
    {15, "ZE_NCLOB_TYPE"},
    {20, "ZE_POINT_TYPE"},
    {21, "ZE_CURVE_TYPE"},
    {22, "ZE_LINESTRING_TYPE"},
    {23, "ZE_SURFACE_TYPE"},
    {24, "ZE_POLYGON_TYPE"},
    {25, "ZE_GEOMETRYCOLLECTION_TYPE"},
    {26, "ZE_MULTISURFACE_TYPE"},
    {27, "ZE_MULTICURVE_TYPE"},
    {28, "ZE_MULTIPOINT_TYPE"},
    {29, "ZE_MULTILINESTRING_TYPE"},
    {30, "ZE_MULTIPOLYGON_TYPE"},
    {31, "ZE_GEOMETRY_TYPE"},
    {0, nullptr},
};
const ZesTraceName kConcurrency[] = {
    {0, "ZE_UNPROTECTED_POLICY"},
    {1, "ZE_ONE_THREAD_POLICY"},
    {2, "ZE_TRYLOCK_POLICY"},
    {3, "ZE_LOCK_POLICY"},
    {0, nullptr},
};
const ZesTraceName kRowIdTypes[] = {
    {1, "ZE_REGISTRATION_ROW_ID_COLUMN_TYPE_ZEL"},
    {2, "ZE_REGISTRATION_ROW_ID_COLUMN_TYPE_USER"},
    {3, "ZE_REGISTRATION_ROW_ID_COLUMN_TYPE_NONE"},
    {0, nullptr},
};
const ZesTraceName kShapeTypes[] = {
    {0, "NIL"},          {1, "POINT"},         {2, "LINE"},         {4, "SIMPLE_LINE"},
    {8, "AREA"},         {257, "MULTI_POINT"}, {258, "MULTI_LINE"}, {260, "MULTI_SIMPLE_LINE"},
    {264, "MULTI_AREA"}, {0, nullptr},
};
const ZesTraceName kRotations[] = {
    {0, "ZE_DEFAULT_ROTATION"},
    {1, "ZE_LEFT_HAND_ROTATION"},
    {2, "ZE_RIGHT_HAND_ROTATION"},
    {0, nullptr},
};
const ZesTraceName kBuildModes[] = {
    {0, "ZE_Build_Polygons_From_All_Rings"},
    {1, "ZE_Build_CounterClockwise_Polygons"},
    {2, "ZE_Build_Polygons_From_CounterClockwise_Rings"},
    {3, "ZE_Build_Polygons_From_Clockwise_Rings"},
    {4, "ZE_Build_SimpleLines"},
    {0, nullptr},
};
const ZesTraceName kTableLocks[] = {
    {1, "ZE_TABLE_SHARED_SCHEMA_LOCK"},
    {2, "ZE_TABLE_EXCLUSIVE_SCHEMA_LOCK"},
    {0, nullptr},
};
const ZesTraceName kVersionLocks[] = {
    {0, "ZE_VERSION_SHARED_LOCK"},
    {1, "ZE_VERSION_EXCLUSIVE_LOCK"},
    {2, "ZE_VERSION_EXCLUSIVE_AUTOLOCK"},
    {0, nullptr},
};
const ZesTraceName kMethods[] = {
    {0, "SM_ENVP"},      {1, "SM_ENVP_BY_GRID"}, {2, "SM_CP"},         {3, "SM_LCROSS"},
    {4, "SM_COMMON"},    {5, "SM_CP_OR_LCROSS"}, {6, "SM_ET_OR_AI"},   {7, "SM_AI"},
    {8, "SM_AI_NO_ET"},  {9, "SM_PC"},           {10, "SM_SC"},        {11, "SM_PC_NO_ET"},
    {12, "SM_SC_NO_ET"}, {13, "SM_PIP"},         {15, "SM_IDENTICAL"}, {0, nullptr},
};
const ZesTraceName kStreamOperations[] = {
    {0, "STREAM_DELETE_ROW"},
    {1, "STREAM_FETCH_ROW"},
    {2, "STREAM_INSERT_ROW"},
    {4, "STREAM_LAYER_QUERY"},
    {5, "STREAM_LOG_QUERY"},
    {6, "STREAM_NONE"},
    {7, "STREAM_PREPARE_SQL"},
    {8, "STREAM_SET_ROW"},
    {10, "STREAM_UPDATE_ROW"},
    {11, "STREAM_UPDATE_TABLE"},
    {0, nullptr},
};

const ZesTraceName kStreamStates[] = {
    {0, "STREAM_CLOSED"},  {1, "STREAM_INACTIVE"}, {2, "STREAM_INITIALIZE"},
    {3, "STREAM_EXECUTE"}, {4, "STREAM_FETCH"},    {5, "STREAM_FINISHED"},
    {0, nullptr},
};

const ZesTraceName kQueryTypes[] = {
    {1, "ZE_QUERYTYPE_ATTRIBUTE_FIRST"},
    {2, "ZE_QUERYTYPE_JFA"},
    {3, "ZE_QUERYTYPE_JSF"},
    {4, "ZE_QUERYTYPE_JSFA"},
    {5, "ZE_QUERYTYPE_V3"},
    {0, nullptr},
};

const char* trLookup(const ZesTraceName* table, long code, const char* unknown) {
    for (const ZesTraceName* n = table; n->name != nullptr; ++n)
        if (n->code == code)
            return n->name;
    return unknown;
}

} // namespace

// ---- Shared pieces ----------------------------------------------------------------

const char* ZES_trace_io_word(int io) {
    switch (io) {
    case ZES_IO_INPUT_VALUE:
        return "Input Value:";
    case ZES_IO_OUTPUT_VALUE:
        return "Output Value:";
    case ZES_IO_INPUT_ADDRESS:
        return "Input Address:";
    case ZES_IO_OUTPUT_ADDRESS:
        return "Output Address:";
    case ZES_IO_NONE:
        return " ";
    default:
        return "Unknown I/O Type:";
    }
}

unsigned long long ZES_trace_address(const void* p) {
    return static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(p));
}

bool ZES_trace_head(const char* label, const char* type_word, const void* value, int io,
                    bool header) {
    FILE* f = ZES_Trace.file;
    if (f == nullptr)
        return false;
    const char* word = ZES_trace_io_word(io);
    if (label == nullptr)
        label = "";
    if (value == nullptr) {
        std::fprintf(f, "%-23s %s %s NULL\n", word, type_word, label);
        return false;
    }
    if (io & (ZES_IO_INPUT_ADDRESS | ZES_IO_OUTPUT_ADDRESS)) {
        std::fprintf(f, "%-23s %s %s %#llx\n", word, type_word, label, ZES_trace_address(value));
        return false;
    }
    if (header)
        std::fprintf(f, "%-23s %s %s\n", word, type_word, label);
    return true;
}

void ZES_trace_field(int indent, int width, const char* name, const char* format, ...) {
    FILE* f = ZES_Trace.file;
    if (f == nullptr)
        return;
    std::fprintf(f, "%*s%-*s", indent, "", width, name);
    va_list ap;
    va_start(ap, format);
    std::vfprintf(f, format, ap);
    va_end(ap);
    std::fputc('\n', f);
}

void ZES_trace_text_field(int indent, int width, const char* name, const WCHAR* text) {
    ZES_trace_field(indent, width, name, "%s", text == nullptr ? "" : ZES_trace_toansi(text));
}

const char* ZES_trace_slot_text(const WCHAR* slot, size_t units) {
    size_t n = 0;
    while (n < units && slot[n] != 0)
        ++n;
    const std::u16string copy(slot, n);
    return ZES_trace_toansi(copy.c_str());
}

// A UTF-16 text of a fixed slot: printed only up to its terminator within
// the slot (a slot without one prints up to its end).
void ZES_trace_slot_field(int indent, int width, const char* name, const WCHAR* slot,
                          size_t units) {
    ZES_trace_field(indent, width, name, "%s", ZES_trace_slot_text(slot, units));
}

const char* ZES_trace_column_type(long code) {
    return trLookup(kColumnTypes, code, "UNKNOWN");
}
const char* ZES_trace_concurrency(long code) {
    return trLookup(kConcurrency, code, "UNKNOWN");
}
const char* ZES_trace_shape_type(long code) {
    return trLookup(kShapeTypes, code, "UNKNOWN");
}
const char* ZES_trace_method(long code) {
    return trLookup(kMethods, code, "UNKNOWN");
}
const char* ZES_trace_query_type(long code) {
    return trLookup(kQueryTypes, code, "UNKNOWN");
}
const char* ZES_trace_lookup(const ZesTraceName* table, long code, const char* unknown) {
    return trLookup(table, code, unknown);
}
const char* ZES_trace_table_lock_type(long code) {
    return trLookup(kTableLocks, code, "UNKNOWN");
}
const char* ZES_trace_version_lock_type(long code) {
    return trLookup(kVersionLocks, static_cast<SHORT>(code), "UNKNOWN");
}
const char* ZES_trace_bool(long value) {
    return value != 0 ? "TRUE" : "FALSE";
}

const char* ZES_trace_layer_shape_types(ULONG flags, char* out, size_t room) {
    static const ZesTraceName bits[] = {
        {0x1, "NIL "},   {0x2, "POINT "},          {0x4, "LINE "}, {0x8, "SIMPLE_LINE "},
        {0x10, "AREA "}, {0x40000, "MULTI_PART "}, {0, nullptr}};
    out[0] = 0;
    for (const ZesTraceName* b = bits; b->name != nullptr; ++b)
        if (flags & static_cast<ULONG>(b->code))
            std::strncat(out, b->name, room - std::strlen(out) - 1);
    return out;
}

const char* ZES_trace_privileges(ULONG flags, char* out, size_t room) {
    static const ZesTraceName bits[] = {
        {0x2, "SELECT "}, {0x4, "UPDATE "}, {0x8, "INSERT "}, {0x10, "DELETE "}, {0, nullptr}};
    out[0] = 0;
    for (const ZesTraceName* b = bits; b->name != nullptr; ++b)
        if (flags & static_cast<ULONG>(b->code))
            std::strncat(out, b->name, room - std::strlen(out) - 1);
    return out;
}

// ---- Plain values -------------------------------------------------------------------

namespace {

template <class Print>
void trValue(const char* label, const char* type_word, const void* value, int io, Print print) {
    if (!ZES_trace_head(label, type_word, value, io, false))
        return;
    FILE* f = ZES_Trace.file;
    std::fprintf(f, "%-23s %s %s ", ZES_trace_io_word(io), type_word, label);
    print(f);
    std::fputc('\n', f);
}

} // namespace

void ZES_apitrace_absent_list(const char* label, const void* list, int io) {
    if (list == nullptr)
        ZES_trace_head(label, "STRING", nullptr, io, false);
}

void ZES_apitrace_bool(const char* label, const BOOL* value, int io) {
    trValue(label, "BOOL", value, io, [&](FILE* f) { std::fputs(ZES_trace_bool(*value), f); });
}
void ZES_apitrace_short(const char* label, const SHORT* value, int io) {
    trValue(label, "SHORT", value, io, [&](FILE* f) { std::fprintf(f, "%d", *value); });
}
void ZES_apitrace_long(const char* label, const LONG* value, int io) {
    trValue(label, "LONG", value, io, [&](FILE* f) { std::fprintf(f, "%d", *value); });
}
void ZES_apitrace_ulong(const char* label, const ULONG* value, int io) {
    trValue(label, "ULONG", value, io, [&](FILE* f) { std::fprintf(f, "%u", *value); });
}
void ZES_apitrace_int64(const char* label, const ZE_INT64* value, int io) {
    trValue(label, "ZE_INT64", value, io,
            [&](FILE* f) { std::fprintf(f, "%lld", static_cast<long long>(*value)); });
}
void ZES_apitrace_log(const char* label, const LONG* value, int io) {
    trValue(label, "ZE_LOG", value, io, [&](FILE* f) { std::fprintf(f, "%d", *value); });
}
void ZES_apitrace_float(const char* label, const FLOAT* value, int io) {
    trValue(label, "FLOAT", value, io,
            [&](FILE* f) { std::fprintf(f, "%.5f", static_cast<double>(*value)); });
}
void ZES_apitrace_lfloat(const char* label, const LFLOAT* value, int io) {
    trValue(label, "LFLOAT", value, io, [&](FILE* f) { std::fprintf(f, "%.5f", *value); });
}
void ZES_apitrace_string(const char* label, const WCHAR* value, int io) {
    trValue(label, "STRING", value, io,
            [&](FILE* f) { std::fprintf(f, "'%s'", ZES_trace_toansi(value)); });
}
void ZES_apitrace_present_string(const char* label, const WCHAR* value, int io) {
    if (value != nullptr)
        ZES_apitrace_string(label, value, io);
}
void ZES_apitrace_astring(const char* label, const CHAR* value, int io) {
    trValue(label, "STRING", value, io, [&](FILE* f) { std::fprintf(f, "'%s'", value); });
}
void ZES_apitrace_doc_text(const char* label, const CHAR* text, LONG length, int io) {
    trValue(label, "STRING", text, io, [&](FILE* f) {
        const size_t room = length > 0 ? static_cast<size_t>(length) : 0;
        std::fprintf(f, "'%.*s'", static_cast<int>(strnlen(text, room)), text);
    });
}
void ZES_apitrace_password(const char* label, const WCHAR* value, int io) {
    trValue(label, "STRING", value, io, [&](FILE* f) { std::fprintf(f, "'%s'", kPasswordMask); });
}
void ZES_apitrace_uuid(const char* label, const WCHAR* value, int io) {
    trValue(label, "UUID", value, io,
            [&](FILE* f) { std::fprintf(f, "'%s'", ZES_trace_toansi(value)); });
}
void ZES_apitrace_build_mode(const char* label, const LONG* value, int io) {
    trValue(label, "ZE_BUILD_MODE", value, io,
            [&](FILE* f) { std::fputs(trLookup(kBuildModes, *value, "UNKNOWN"), f); });
}
void ZES_apitrace_rotation_type(const char* label, const LONG* value, int io) {
    trValue(label, "ZE_ROTATION_TYPE", value, io,
            [&](FILE* f) { std::fputs(trLookup(kRotations, *value, "UKNOWN"), f); });
}
void ZES_apitrace_void(const char* label, const void* value, int io) {
    ZES_trace_head(label, "VOID", value, io, true);
}
void ZES_apitrace_func(const char* label, const void* value, int io) {
    ZES_trace_head(label, "FUNCTION", value, io, true);
}
void ZES_apitrace_file(const char* label, const FILE* value, int io) {
    ZES_trace_head(label, "FILE", value, io, true);
}
void ZES_apitrace_opaque(const char* label, const char* type_word, const void* value, int io) {
    if (io == ZES_IO_INPUT_VALUE)
        io = ZES_IO_INPUT_ADDRESS;
    else if (io == ZES_IO_OUTPUT_VALUE)
        io = ZES_IO_OUTPUT_ADDRESS;
    ZES_trace_head(label, type_word, value, io, false);
}
void ZES_apitrace_null(const char* label, const char* type_word, int io) {
    ZES_trace_head(label, type_word, nullptr, io, false);
}

void ZES_apitrace_date(const char* label, const struct tm* value, int io) {
    if (!ZES_trace_head(label, "STRUCT TM", value, io, true))
        return;
    ZES_trace_calendar(24, 10, value);
}

void ZES_trace_calendar(int indent, int width, const struct tm* t) {
    ZES_trace_field(indent, width, "sec:", "%d", t->tm_sec);
    ZES_trace_field(indent, width, "hour:", "%d", t->tm_hour);
    ZES_trace_field(indent, width, "day:", "%d", t->tm_mday);
    ZES_trace_field(indent, width, "month:", "%d", t->tm_mon);
    ZES_trace_field(indent, width, "year:", "%d", t->tm_year);
}

// ---- Records of connections, errors and names ----------------------------------------

void ZES_apitrace_connection(const char* label, const _ZE_ClientRecord* r, int io) {
    if (!ZES_trace_head(label, "ZE_CONNECTION", r, io, true))
        return;
    ZES_trace_field(24, 19, "server pid:", "%d", r->server_pid);
    ZES_trace_field(24, 19, "use_xdr:", "%s", ZES_trace_bool(r->channel_kind == CH_KIND_XDR));
    ZES_trace_field(24, 19, "server:", "%.*s", static_cast<int>(sizeof r->server_name),
                    r->server_name);
    ZES_trace_field(24, 19, "instance:", "%.*s", static_cast<int>(sizeof r->instance_name),
                    r->instance_name);
    ZES_trace_slot_field(24, 19, "user:", r->user_name, ZE_NAME_LEN);
    ZES_trace_field(24, 19, "release:", "%s", "");
    const ZE_RELEASEW& rel = r->server_release;
    ZES_trace_field(28, 19, "major release:", "%d", rel.major);
    ZES_trace_field(28, 19, "minor release:", "%d", rel.minor);
    ZES_trace_field(28, 19, "bug version:", "%d", rel.bug);
    ZES_trace_slot_field(28, 19, "description:", rel.desc, ZE_RELEASE_DESC_LEN);
    ZES_trace_field(28, 19, "release number:", "%d", rel.release);
    ZES_trace_field(24, 19, "concurrency:", "%s", ZES_trace_concurrency(r->concurrency_policy));
}

void ZES_apitrace_release(const char* label, const ZE_RELEASEW* r, int io) {
    if (!ZES_trace_head(label, "ZE_RELEASE", r, io, true))
        return;
    ZES_trace_field(24, 12, "major:", "%d", r->major);
    ZES_trace_field(24, 12, "minor:", "%d", r->minor);
    ZES_trace_field(24, 12, "bug:", "%d", r->bug);
    ZES_trace_slot_field(24, 12, "desc:", r->desc, ZE_RELEASE_DESC_LEN);
    ZES_trace_field(24, 12, "release:", "%d", r->release);
}

void ZES_apitrace_error(const char* label, const ZE_ERRORW* e, int io) {
    if (!ZES_trace_head(label, "ZE_ERROR", e, io, true))
        return;
    ZES_trace_field(24, 14, "zel_error:", "%d", e->zel_error);
    ZES_trace_field(24, 14, "ext_error:", "%d", e->ext_error);
    ZES_trace_slot_field(24, 14, "err_msg1:", e->err_msg1, ZE_ERR_MSG1_LEN);
    ZES_trace_slot_field(24, 14, "err_msg2:", e->err_msg2, ZE_ERR_MSG2_LEN);
}

// The tables and where clause of a construct, as the construct and the
// query description print them.
void ZES_trace_construct_lines(LONG count, const void* const* tables, const void* where,
                               bool narrow) {
    FILE* f = ZES_Trace.file;
    ZES_trace_field(28, 15, "num_tables:", "%d", count);
    std::fprintf(f, "%*stables:\n", 28, "");
    for (LONG i = 0; tables != nullptr && i < count; ++i) {
        if (tables[i] == nullptr)
            continue;
        const char* t = narrow ? static_cast<const char*>(tables[i])
                               : ZES_trace_toansi(static_cast<const WCHAR*>(tables[i]));
        std::fprintf(f, "%31s%s\n", "", t);
    }
    const char* w = where == nullptr
                        ? ""
                        : (narrow ? static_cast<const char*>(where)
                                  : ZES_trace_toansi(static_cast<const WCHAR*>(where)));
    ZES_trace_field(28, 15, "where:", "%s", w);
}

void ZES_apitrace_sql_construct(const char* label, const ZE_SQL_CONSTRUCTW* c, int io) {
    if (!ZES_trace_head(label, "ZE_SQL_CONSTRUCT", c, io, true))
        return;
    ZES_trace_construct_lines(c->num_tables, reinterpret_cast<const void* const*>(c->tables),
                              c->where, false);
}

void ZES_apitrace_sql_constructA(const char* label, const ZE_SQL_CONSTRUCT* c, int io) {
    if (!ZES_trace_head(label, "ZE_SQL_CONSTRUCT", c, io, true))
        return;
    ZES_trace_construct_lines(c->num_tables, reinterpret_cast<const void* const*>(c->tables),
                              c->where, true);
}

// ---- Column descriptions, locks and values ---------------------------------------------

void ZES_apitrace_column_def(const char* label, const ZE_COLUMN_DEFW* d, int io) {
    if (!ZES_trace_head(label, "ZE_COLUMN_DEF", d, io, true))
        return;
    ZES_trace_slot_field(24, 19, "column_name:", d->column_name, ZE_MAX_COLUMN_LEN);
    ZES_trace_field(24, 19, "zel_type:", "%s", ZES_trace_column_type(d->zel_type));
    ZES_trace_field(24, 19, "size:", "%d", d->size);
    ZES_trace_field(24, 19, "decimal_digits:", "%d", d->decimal_digits);
    ZES_trace_field(24, 19, "nulls_allowed:", "%s", ZES_trace_bool(d->nulls_allowed));
    ZES_trace_field(24, 19, "row_id_type:", "%s", trLookup(kRowIdTypes, d->row_id_type, "UNKNOWN"));
}

void ZES_apitrace_columninfo(const char* label, const ZE_COLUMNINFO* c, int io) {
    if (!ZES_trace_head(label, "ZE_COLUMNINFO", c, io, true))
        return;
    ZES_trace_slot_field(24, 21, "database:", c->database, sizeof c->database / sizeof(WCHAR));
    ZES_trace_slot_field(24, 21, "owner:", c->owner, sizeof c->owner / sizeof(WCHAR));
    ZES_trace_slot_field(24, 21, "table_name:", c->table, sizeof c->table / sizeof(WCHAR));
    ZES_trace_slot_field(24, 21, "column_name:", c->column, sizeof c->column / sizeof(WCHAR));
    ZES_trace_slot_field(24, 21, "description:", c->description,
                         sizeof c->description / sizeof(WCHAR));
    ZES_trace_field(24, 19, "zel_type:", "%s", ZES_trace_column_type(c->column_type));
    ZES_trace_field(24, 19, "size:", "%d", c->size);
    ZES_trace_field(24, 19, "decimal_digits:", "%d", c->decimal_digits);
    ZES_trace_field(24, 19, "nulls_allowed:", "%s",
                    ZES_trace_bool((c->flags & ZE_COLUMNINFO_NULLS) != 0));
    const long rowid = (c->flags & ZE_COLUMNINFO_ROWID) == 0             ? 3
                       : (c->flags & ZE_COLUMNINFO_ROWID_BY_ENGINE) != 0 ? 1
                                                                         : 2;
    ZES_trace_field(24, 19, "row_id_type:", "%s", trLookup(kRowIdTypes, rowid, "UNKNOWN"));
    ZES_trace_field(
        24, 19, "vlb flag:", "%d",
        static_cast<int>((c->flags & ZE_COLUMNINFO_VLB_MASK) >> ZE_COLUMNINFO_VLB_SHIFT));
}

void ZES_apitrace_index_def(const char* label, const ZE_INDEX_DEFW* d, int io) {
    if (!ZES_trace_head(label, "ZE_INDEX_DEF", d, io, true))
        return;
    FILE* f = ZES_Trace.file;
    ZES_trace_slot_field(24, 18, "index_name:", d->index_name, ZE_INDEX_NAME_LEN);
    const SHORT n = d->num_columns > 0 ? d->num_columns : 0;
    std::fprintf(f, "%*scolumn_name: ", 24, "");
    for (SHORT i = 0; d->column_name != nullptr && i < n; ++i)
        if (d->column_name[i] != nullptr)
            std::fprintf(f, " %s ", ZES_trace_toansi(d->column_name[i]));
    std::fputc('\n', f);
    ZES_trace_field(24, 12, "unique:", "%s", ZES_trace_bool(d->unique));
    std::fprintf(f, "%*sascending:   ", 24, "");
    for (SHORT i = 0; d->ascending != nullptr && i < n; ++i)
        std::fprintf(f, " %s ", ZES_trace_bool(d->ascending[i]));
    std::fputc('\n', f);
}

void ZES_apitrace_input_desc(const char* label, const ZE_INPUT_DESC* d, int io) {
    if (!ZES_trace_head(label, "ZE_INPUT_DESC", d, io, true))
        return;
    ZES_trace_field(24, 19, "zel_type:", "%s", ZES_trace_column_type(d->zel_type));
    ZES_trace_field(24, 19, "size:", "%d", d->length);
}

void ZES_apitrace_table_locks(const char* label, const ZE_TABLE_LOCK* l, int io) {
    if (!ZES_trace_head(label, "ZE_TABLE_LOCK", l, io, true))
        return;
    ZES_trace_slot_field(24, 14, "username:", l->user, sizeof l->user / sizeof l->user[0]);
    ZES_trace_field(24, 14, "lock_type:", "%s", ZES_trace_table_lock_type(l->lock_type));
}

void ZES_apitrace_version_locks(const char* label, const ZE_VERSION_LOCK* l, int io) {
    if (!ZES_trace_head(label, "ZE_VERSION_LOCK", l, io, true))
        return;
    ZES_trace_slot_field(24, 14, "username:", l->user, sizeof l->user / sizeof l->user[0]);
    ZES_trace_field(24, 14, "lock_type:", "%s", ZES_trace_version_lock_type(l->lock_mode));
}

void ZES_apitrace_blob_info(const char* label, const ZE_BLOB_INFO* b, int io) {
    if (!ZES_trace_head(label, "ZE_BLOB_INFO", b, io, true))
        return;
    FILE* f = ZES_Trace.file;
    ZES_trace_field(24, 16, "blob_length:", "%d", b->blob_length);
    std::fprintf(f, "%*s%-16s", 24, "", "blob_buffer:");
    // At most blob_length bytes, and never past a terminator.
    if (b->blob_buffer != nullptr && b->blob_length > 0) {
        size_t n = strnlen(b->blob_buffer, static_cast<size_t>(b->blob_length));
        std::fwrite(b->blob_buffer, 1, n, f);
    }
    std::fputc('\n', f);
}

void ZES_apitrace_xmldoc(const char* label, const _ZE_XmlDocRecord* d, int io) {
    if (!ZES_trace_head(label, "ZE_XMLDOC", d, io, true))
        return;
    FILE* f = ZES_Trace.file;
    ZES_trace_field(24, 8, "length:", "%d", d->stored.length);
    std::fprintf(f, "%*s%-8s", 24, "", "buffer:");
    if (d->stored.data == nullptr) {
        std::fputs("<NULL>", f);
    } else if (d->stored.length > 0) {
        size_t n = strnlen(reinterpret_cast<const char*>(d->stored.data),
                           static_cast<size_t>(d->stored.length));
        std::fwrite(d->stored.data, 1, n, f);
    }
    std::fputc('\n', f);
}

namespace {

// A label at indent 9 followed by one blank and the value.
constexpr int kXmlIndent = 9;
int xmlWidth(const char* name) {
    return static_cast<int>(std::strlen(name)) + 1;
}
void xmlSlot(const char* name, const WCHAR* slot, size_t units) {
    ZES_trace_slot_field(kXmlIndent, xmlWidth(name), name, slot, units);
}
void xmlNumber(const char* name, long value) {
    ZES_trace_field(kXmlIndent, xmlWidth(name), name, "%ld", value);
}

} // namespace

void ZES_apitrace_xmltaginfo(const char* label, const XMLTAG_INFO* t, int io) {
    if (!ZES_trace_head(label, "ZE_XMLTAGINFO", t, io, true))
        return;
    xmlSlot("name:", t->name, ZE_XMLTAG_NAME_UNITS);
    xmlNumber("data_type:", t->data_type);
    xmlNumber("alias:", t->alias);
    xmlSlot("description:", t->description, ZE_XMLTAG_DESCRIPTION_UNITS);
    xmlNumber("is_excluded:", t->excluded);
}

void ZES_apitrace_xmlindexinfo(const char* label, const _ZE_XmlIndexInfo* x, int io) {
    if (!ZES_trace_head(label, "ZE_XMLINDEXINFO", x, io, true))
        return;
    xmlNumber("index_type:", x->index_type);
    xmlSlot("owner:", x->owner, ZE_XMLINDEX_OWNER_UNITS);
    xmlSlot("name:", x->name, ZE_XMLINDEX_NAME_UNITS);
    xmlSlot("description:", x->description, ZE_XMLINDEX_DESCRIPTION_UNITS);
    xmlNumber("num_tags:", x->num_tags);
    // Each tag shows where it lies; a count without tags prints none.
    for (LONG i = 0; x->tags != nullptr && i < x->num_tags; ++i)
        ZES_apitrace_xmltaginfo("tag", &x->tags[i], ZES_IO_INPUT_ADDRESS);
}

void ZES_apitrace_xmlcolumninfo(const char* label, const _ZE_XmlColumnInfo* c, int io) {
    if (!ZES_trace_head(label, "ZE_XMLCOLUMNINFO", c, io, true))
        return;
    xmlNumber("minimum_id:", c->minimum_id);
    xmlSlot("table:", c->table, ZE_XMLCOLUMN_TABLE_UNITS);
    xmlSlot("column_name:", c->column_name, ZE_XMLCOLUMN_COLUMN_UNITS);
    xmlSlot("config_keyword:", c->config_keyword, ZE_XMLCOLUMN_KEYWORD_UNITS);
    ZES_apitrace_xmlindexinfo("index", c->index, ZES_IO_INPUT_ADDRESS);
}

void ZES_apitrace_stream(const char* label, const _ZE_StreamRecord* s, int io) {
    if (!ZES_trace_head(label, "ZE_STREAM", s, io, true))
        return;
    ZES_trace_field(24, 19, "id:", "%d", s->id);
    ZES_trace_field(24, 19, "operation:", "%s",
                    trLookup(kStreamOperations, s->operation, "UNKNOWN"));
    ZES_trace_field(24, 19, "status:", "%s", trLookup(kStreamStates, s->status, "UNKNOWN"));
    ZES_trace_field(24, 19, "num_columns:", "%d", s->row.num_columns);
    ZES_trace_field(24, 19, "handle:", "%#llx", ZES_trace_address(s->connection));
    ZES_trace_field(24, 19, "buffered_write:", "%s", ZES_trace_bool(s->buffered_write));
    ZES_trace_field(24, 19, "logfile_only:", "%s", ZES_trace_bool(s->logfile_only));
}

void ZES_apitrace_stream_spec(const char* label, const ZE_STREAM_SPEC* p, int io) {
    if (!ZES_trace_head(label, "ZE_STREAM_SPEC", p, io, true))
        return;
    ZES_trace_field(24, 23, "min_size:", "%d", p->min_size);
    ZES_trace_field(24, 23, "max_size:", "%d", p->max_size);
    ZES_trace_field(24, 23, "min_objects:", "%d", p->min_objects);
    ZES_trace_field(24, 23, "max_array_size:", "%d", p->max_array_size);
    ZES_trace_field(24, 23, "attribute_bytes:", "%d", p->attribute_bytes);
    ZES_trace_field(24, 23, "shape_point_bytes:", "%d", p->shape_point_bytes);
    ZES_trace_field(24, 23, "blob_byte:", "%d", p->blob_byte);
    ZES_trace_field(24, 23, "max_bytes_per_blob:", "%d", p->max_bytes_per_blob);
}

void ZES_apitrace_clob_info(const char* label, const ZE_CLOB_INFO* c, int io) {
    if (!ZES_trace_head(label, "ZE_CLOB_INFO", c, io, true))
        return;
    ZES_trace_field(24, 16, "clob_length:", "%d", c->clob_length);
    // clob_length counts bytes: never past them, nor past a terminator.
    const size_t units = c->clob_buffer != nullptr && c->clob_length > 0
                             ? static_cast<size_t>(c->clob_length) / 2
                             : 0;
    ZES_trace_field(24, 16, "clob_buffer:", "%s",
                    c->clob_buffer == nullptr ? "" : ZES_trace_slot_text(c->clob_buffer, units));
}

void ZES_apitrace_nclob_info(const char* label, const ZE_NCLOB_INFO* c, int io) {
    ZES_trace_head(label, "ZE_NCLOB_INFO", c, io, false);
}

void ZES_apitrace_dbtune_paramInfoList(const char* label, const ZE_DBTUNEPARAM* first, LONG count,
                                       int io) {
    if (!ZES_trace_head(label, "ZE_DBTUNEPARAM", first, io, true))
        return;
    for (LONG i = 0; i < count; ++i) {
        ZES_trace_slot_field(15, 13, "parameter:", first[i].name, ZE_DBTUNE_NAME_LEN);
        if (first[i].value != nullptr)
            ZES_trace_text_field(15, 17, "config string:", first[i].value);
    }
}

void ZES_apitrace_dbtune_keywordInfoList(const char* label, const ZE_DBTUNEKEYWORD* first,
                                         LONG count, int io) {
    if (!ZES_trace_head(label, "ZE_DBTUNEKEYWORD", first, io, true))
        return;
    // A keyword without parameters still writes its list's header.
    static const ZE_DBTUNEPARAM none{};
    for (LONG i = 0; i < count; ++i) {
        const ZE_DBTUNEKEYWORD& k = first[i];
        ZES_trace_slot_field(15, 20, "keyword:", k.name, ZE_DBTUNE_NAME_LEN);
        const bool empty = k.parameters == nullptr && k.num_parameters <= 0;
        ZES_apitrace_dbtune_paramInfoList("paramInfoList", empty ? &none : k.parameters,
                                          empty ? 0 : k.num_parameters, io);
    }
}

void ZES_apitrace_transforminfo(const char* label, const _ZE_TransformInfo* t, int io) {
    if (!ZES_trace_head(label, "ZE_TRANSFORMINFO", t, io, true))
        return;
    ZES_trace_slot_field(24, 7, "name:", t->name, ZE_TRANSFORM_NAME_LEN);
    ZES_trace_field(24, 7, "type:", "%d", static_cast<int>(t->type));
}

// The call trace of the public entries: the process-wide trace state, the
// one frame every traced entry runs in (ZES_traced_call), the rows that say
// which lines an entry's arguments give, and the printers those rows call.
//
// A traced entry is made from its line in an entry list (zelentry.h):
//   ZEL_TRACED_ENTRY(int, ZE_x, ZE_x_API, "ZE_x", (params), (args),
//                    (ZT(connection, "handle", handle, "A/"),
//                     ZT(long, "count", &count, "V/")))
// Rows:
//   ZT(printer, label, value, "before/after")  one line per letter, the
//       printer ZES_apitrace_<printer> called with label, value and the io
//       code of the letter: A input address, V input value, a output
//       address, v output value.
//   ZT_OK(...)     the same, but its lines after the call only when the
//       call returned 0 (outputs a failed call need not have filled).
//   ZT_OPAQUE(type word, label, value, letters)  the address alone.
//   ZT_NEW(printer, label, out, letters)  after a call that returned 0 and
//       when out is not null: the record *out (new handles and records).
//   ZT_NEW_OPAQUE(type word, label, out, letters)  the same by address.
//   ZT_EACH(printer, pattern, count, element, letters)  one line per
//       element zt_i below count (evaluated when printed), labelled by the
//       pattern ("tables[%d]"); lines after the call only after a 0 result.
//   ZT_EACH_WITH(kind, pattern, count, element, pattern2, element2, letters)
//       as ZT_EACH, each element's line followed by a second one of the
//       same printer under pattern2 when element2 is not null (a table and
//       its alias).
//   ZT_NAMES(label, pattern, count, list, letters)  a list of names: its
//       null line when null, else one line per name.
//   ZT_IDS(count label, count, label, pattern, list)  a list of ids: the
//       count, the list's address, one line per id.
//   ZT_NO_RETURN   no Return line after the call.
//   ZT_TRACE_OFF   the trace is switched off after the call, whose result
//       becomes that of the switch (the connection free).
// What an entry does on the untraced path after its implementation can be
// given by specialising ZesUntraced for the implementation (the connection
// create starts the trace from the environment).
#pragma once

#include <atomic>
#include <cstdio>
#include <ctime>
#include <type_traits>

#include "zel_trace.h"
#include "zelentry.h"
#include "zelmutex.h"
#include "zeltypes.h"

struct ZES_CPGCNV;

// Mode bits.
enum : ULONG {
    ZES_TRACE_B = 0x01,
    ZES_TRACE_VALUES = 0x02, // V: arguments and results
    ZES_TRACE_MINUTES = 0x04,
    ZES_TRACE_HOURS = 0x08,
    ZES_TRACE_FLUSH = 0x10,
    ZES_TRACE_CALLS = 0x20,
    ZES_TRACE_A = 0x40,
};

// Direction codes of the printers.
enum {
    ZES_IO_NONE = 0,
    ZES_IO_INPUT_VALUE = 32,
    ZES_IO_OUTPUT_VALUE = 64,
    ZES_IO_INPUT_ADDRESS = 128,
    ZES_IO_OUTPUT_ADDRESS = 256,
};

enum { ZES_TRACE_PATH_LEN = 576 };

// The one trace of the process. mode is 0 while tracing is off; the wrappers
// read it without a lock and again under trace_lock. trace_lock lives from
// the first switch-on to the end of the process; file, path, converter and
// the conversion buffer change only under ZES_Trc_data_mutex and trace_lock.
struct ZES_TRACE_STATE {
    FILE* file;
    std::atomic<ULONG> mode;
    ZES_MUTEX trace_lock;
    char path[ZES_TRACE_PATH_LEN];
    char* ansi_buffer;
    size_t ansi_buffer_size;
    ZES_CPGCNV* converter;
};
extern ZES_TRACE_STATE ZES_Trace;

// What outside tools may ask: a copy of the state's first four fields.
struct ZES_TRACE_INFO {
    FILE* file;
    ULONG mode;
    ZES_MUTEX trace_lock;
    char path[ZES_TRACE_PATH_LEN];
};
int ZES_traceinfo_get_filename(char** path);
int ZES_traceinfo_get_trace_info(ZES_TRACE_INFO* info);

// Starts the trace from ZELTRACELOC and ZELTRACEMODE: 0 when ZELTRACELOC is
// unset, -182 when it is empty, else the switch-on's result.
int ZES_trace_on_by_variable();
// The mode word of mode letters (null or empty: C, F, H and V).
ULONG ZES_trace_mode_of(const char* letters);
// The trace file's directory and name for a location: 0, -65, -1.
int ZES_trace_file_for(const char* location, char* path, size_t room);

// UTF-16 text converted for the trace (valid until the next conversion).
const char* ZES_trace_toansi(const WCHAR* text);

void ZES_apitrace_call(const char* name);
void ZES_apitrace_return(long long result);
void ZES_apitrace_time();

// ---- Printers -----------------------------------------------------------------
// Each writes one line (or a header and field lines) for (label, value, io).

struct ZE_ERRORW;
struct ZE_RELEASEW;
struct ZE_ENVELOPE;
struct ZE_POINT;
struct ZE_ZELPOINT;
struct ZE_SQL_CONSTRUCTW;
struct ZE_SQL_CONSTRUCT;
struct ZE_COLUMN_DEFW;
struct ZE_COLUMNINFO;
struct ZE_REGINFO;
struct ZE_INPUT_DESC;
struct ZE_INDEX_DEFW;
struct _ZE_AnnoRecord;
struct _ZE_CadRecord;
struct ZE_TABLE_LOCK;
struct ZE_VERSION_LOCK;
struct ZE_STATEINFO;
struct ZE_STATECOMPRESSINFO;
struct ZE_VERSIONINFO;
struct ZE_BLOB_INFO;
struct _ZE_XmlDocRecord;
struct ZE_FILTER;
struct _ZE_ClientRecord;
struct _ZE_STableRecord;
struct _ZE_ShapeRecord;
struct _ZE_QueryInfo;
struct _ZE_QuerySelect;
struct _ZE_QueryColumn;
struct _ZE_QueryFrom;
struct _ZE_QueryTable;
struct _ZE_QueryWhere;
struct _ZE_AttributeConstraint;
struct _ZE_SpatialConstraint;
struct _ZE_XmlConstraint;
struct _ZE_ShapeSource;
struct SgCoordRefRec;
struct _ZE_StreamRecord;
struct ZE_STREAM_SPEC;
struct ZE_CLOB_INFO;
struct ZE_NCLOB_INFO;
struct ZE_DBTUNEKEYWORD;
struct _ZE_TransformInfo;
struct ZE_SPATIALREFINFO;
struct ZE_DBTUNEPARAM;
struct ZE_VLBTABLE_TIMESTAMP;

void ZES_apitrace_bool(const char* label, const BOOL* value, int io);
void ZES_apitrace_short(const char* label, const SHORT* value, int io);
void ZES_apitrace_long(const char* label, const LONG* value, int io);
void ZES_apitrace_ulong(const char* label, const ULONG* value, int io);
void ZES_apitrace_int64(const char* label, const ZE_INT64* value, int io);
void ZES_apitrace_log(const char* label, const LONG* value, int io);
void ZES_apitrace_float(const char* label, const FLOAT* value, int io);
void ZES_apitrace_lfloat(const char* label, const LFLOAT* value, int io);
void ZES_apitrace_string(const char* label, const WCHAR* value, int io);
// The STRING line of a text, nothing for a null one (output arrays whose
// null elements are skipped).
void ZES_apitrace_present_string(const char* label, const WCHAR* value, int io);
// The STRING line of a null list, nothing for a list that is there (a list
// of names printed element by element).
void ZES_apitrace_absent_list(const char* label, const void* list, int io);
void ZES_apitrace_astring(const char* label, const CHAR* value, int io);
// A document's bytes as a STRING line: at most length bytes, up to the
// first zero byte (the text needs no terminator).
void ZES_apitrace_doc_text(const char* label, const CHAR* text, LONG length, int io);
// A password: the STRING line with eight asterisks, never the text.
void ZES_apitrace_password(const char* label, const WCHAR* value, int io);
void ZES_apitrace_uuid(const char* label, const WCHAR* value, int io);
void ZES_apitrace_date(const char* label, const struct tm* value, int io);
void ZES_apitrace_build_mode(const char* label, const LONG* value, int io);
void ZES_apitrace_rotation_type(const char* label, const LONG* value, int io);
void ZES_apitrace_void(const char* label, const void* value, int io);
void ZES_apitrace_func(const char* label, const void* value, int io);
void ZES_apitrace_file(const char* label, const FILE* value, int io);
void ZES_apitrace_opaque(const char* label, const char* type_word, const void* value, int io);
void ZES_apitrace_null(const char* label, const char* type_word, int io);

void ZES_apitrace_connection(const char* label, const _ZE_ClientRecord* value, int io);
void ZES_apitrace_release(const char* label, const ZE_RELEASEW* value, int io);
void ZES_apitrace_error(const char* label, const ZE_ERRORW* value, int io);
void ZES_apitrace_sql_construct(const char* label, const ZE_SQL_CONSTRUCTW* value, int io);
void ZES_apitrace_sql_constructA(const char* label, const ZE_SQL_CONSTRUCT* value, int io);
void ZES_apitrace_column_def(const char* label, const ZE_COLUMN_DEFW* value, int io);
void ZES_apitrace_columninfo(const char* label, const ZE_COLUMNINFO* value, int io);
void ZES_apitrace_input_desc(const char* label, const ZE_INPUT_DESC* value, int io);
void ZES_apitrace_index_def(const char* label, const ZE_INDEX_DEFW* value, int io);
void ZES_apitrace_table_locks(const char* label, const ZE_TABLE_LOCK* value, int io);
void ZES_apitrace_version_locks(const char* label, const ZE_VERSION_LOCK* value, int io);
void ZES_apitrace_blob_info(const char* label, const ZE_BLOB_INFO* value, int io);
void ZES_apitrace_xmldoc(const char* label, const _ZE_XmlDocRecord* value, int io);
// The XML tag, index and column records (the index's tags and the column's
// index as address lines).
void ZES_apitrace_xmltaginfo(const char* label, const struct XMLTAG_INFO* value, int io);
void ZES_apitrace_xmlindexinfo(const char* label, const struct _ZE_XmlIndexInfo* value, int io);
void ZES_apitrace_xmlcolumninfo(const char* label, const struct _ZE_XmlColumnInfo* value, int io);
void ZES_apitrace_stream(const char* label, const _ZE_StreamRecord* value, int io);
struct _ZE_ArchiveInfo;
void ZES_apitrace_archiveinfo(const char* label, const _ZE_ArchiveInfo* value, int io);
void ZES_apitrace_stream_spec(const char* label, const ZE_STREAM_SPEC* value, int io);
void ZES_apitrace_clob_info(const char* label, const ZE_CLOB_INFO* value, int io);
// The NULL and address forms only: the value form writes nothing.
void ZES_apitrace_nclob_info(const char* label, const ZE_NCLOB_INFO* value, int io);

// Runs of count storage keywords (each with its parameters) and of count
// parameters, walked from the first record.
void ZES_apitrace_dbtune_keywordInfoList(const char* label, const ZE_DBTUNEKEYWORD* first,
                                         LONG count, int io);
void ZES_apitrace_dbtune_paramInfoList(const char* label, const ZE_DBTUNEPARAM* first, LONG count,
                                       int io);

// A run of count data-model table timestamps, walked from the first.
void ZES_apitrace_vlbtable_timestamp_list(const char* label, const ZE_VLBTABLE_TIMESTAMP* first,
                                          LONG count, int io);

// A spatial reference record: its fields and its coordinate reference.
void ZES_apitrace_spatialref(const char* label, const ZE_SPATIALREFINFO* value, int io);
// A transformation record: its name and type.
void ZES_apitrace_transforminfo(const char* label, const _ZE_TransformInfo* value, int io);

void ZES_apitrace_envelope(const char* label, const ZE_ENVELOPE* value, int io);
void ZES_apitrace_point(const char* label, const ZE_POINT* value, int io);
void ZES_apitrace_zelpoint(const char* label, const ZE_ZELPOINT* value, int io);
void ZES_apitrace_filter(const char* label, const ZE_FILTER* value, int io);
void ZES_apitrace_stable(const char* label, const _ZE_STableRecord* value, int io);
void ZES_apitrace_shape(const char* label, const _ZE_ShapeRecord* value, int io);
void ZES_apitrace_anno(const char* label, const _ZE_AnnoRecord* value, int io);
void ZES_apitrace_cad(const char* label, const _ZE_CadRecord* value, int io);
void ZES_apitrace_coordref(const char* label, const SgCoordRefRec* value, int io);
// Relation matrices, height and measure ranges (four doubles: minimum z,
// minimum m, maximum z, maximum m), snapped points, point snapping tables
// and the projection engine's coordinate systems and transformations.
struct ZE_CBM_INFO;
struct ZE_SNAPPED_POINT;
struct _ZE_PTableRecord;
struct pe_object;
void ZES_apitrace_cbm_info(const char* label, const ZE_CBM_INFO* value, int io);
void ZES_apitrace_Zrange(const char* label, const LFLOAT* value, int io);
void ZES_apitrace_Mrange(const char* label, const LFLOAT* value, int io);
void ZES_apitrace_snapped_point(const char* label, const ZE_SNAPPED_POINT* value, int io);
void ZES_apitrace_ptable(const char* label, const _ZE_PTableRecord* value, int io);
void ZES_apitrace_coordsys(const char* label, const pe_object* value, int io);
void ZES_apitrace_geogtran(const char* label, const pe_object* value, int io);

void ZES_apitrace_query_info(const char* label, const _ZE_QueryInfo* value, int io);
void ZES_apitrace_query_select(const char* label, const _ZE_QuerySelect* value, int io);
void ZES_apitrace_query_column(const char* label, const _ZE_QueryColumn* value, int io);
void ZES_apitrace_query_from(const char* label, const _ZE_QueryFrom* value, int io);
void ZES_apitrace_query_table(const char* label, const _ZE_QueryTable* value, int io);
void ZES_apitrace_query_where(const char* label, const _ZE_QueryWhere* value, int io);
void ZES_apitrace_attributeconstraint(const char* label, const _ZE_AttributeConstraint* value,
                                      int io);
void ZES_apitrace_spatialconstraint(const char* label, const _ZE_SpatialConstraint* value, int io);
void ZES_apitrace_xmlconstraint(const char* label, const _ZE_XmlConstraint* value, int io);
void ZES_apitrace_shapesource(const char* label, const _ZE_ShapeSource* value, int io);
// ---- Layer records (cltrace_print_layer.cpp) ----
struct _ZE_LayerRecord;
struct ZE_LAYER_STATS;
struct ZE_SI_STATS;
struct ZE_LAYER_LOCKS;
void ZES_apitrace_layerinfo(const char* label, const _ZE_LayerRecord* value, int io);
void ZES_apitrace_reginfo(const char* label, const ZE_REGINFO* value, int io);
void ZES_apitrace_layer_stats(const char* label, const ZE_LAYER_STATS* value, int io);
void ZES_apitrace_si_stats(const char* label, const ZE_SI_STATS* value, int io);
void ZES_apitrace_layer_locks(const char* label, const ZE_LAYER_LOCKS* value, int io);
// ---- Administration and bookkeeping records (cltrace_print_admin.cpp) ----
struct ZE_STATS;
struct ZE_INSTANCEINFO;
struct ZE_INSTANCE_STATUS;
struct ZE_INSTANCE_STATS;
struct ZE_INSTANCE_USER;
struct ZE_INSTANCE_LOCK;
struct ZE_INSTANCE_STATE_LOCK;
struct ZE_INSTANCE_TABLE_LOCK;
struct ZE_INSTANCE_VERSION_LOCK;
struct ZE_INSTANCE_CONFIGW;
struct _ZE_ServerInfoRecord;
struct ZE_OBJECTLOCKINFO;
struct ZE_METADATAINFO;
struct ZE_LOCATORINFO_REC;
struct _ZE_LogFile;
void ZES_apitrace_stats(const char* label, const ZE_STATS* value, int io);
void ZES_apitrace_instance_info(const char* label, const ZE_INSTANCEINFO* value, int io);
void ZES_apitrace_instance_status(const char* label, const ZE_INSTANCE_STATUS* value, int io);
void ZES_apitrace_instance_stats(const char* label, const ZE_INSTANCE_STATS* value, int io);
void ZES_apitrace_instance_user(const char* label, const ZE_INSTANCE_USER* value, int io);
void ZES_apitrace_instance_lock(const char* label, const ZE_INSTANCE_LOCK* value, int io);
void ZES_apitrace_instance_state_lock(const char* label, const ZE_INSTANCE_STATE_LOCK* value,
                                      int io);
void ZES_apitrace_instance_table_lock(const char* label, const ZE_INSTANCE_TABLE_LOCK* value,
                                      int io);
void ZES_apitrace_instance_version_lock(const char* label, const ZE_INSTANCE_VERSION_LOCK* value,
                                        int io);
void ZES_apitrace_instance_config(const char* label, const ZE_INSTANCE_CONFIGW* value, int io);
void ZES_apitrace_svrinfo(const char* label, const _ZE_ServerInfoRecord* value, int io);
void ZES_apitrace_objectlockinfo(const char* label, const ZE_OBJECTLOCKINFO* value, int io);
void ZES_apitrace_metadatainfo(const char* label, const ZE_METADATAINFO* value, int io);
void ZES_apitrace_locatorinfo(const char* label, const ZE_LOCATORINFO_REC* value, int io);
void ZES_apitrace_logfile(const char* label, const _ZE_LogFile* value, int io);
// A log file's delete mode: "ZE_LOGFILE_DELETE_MODE_DEFER" (0) and
// "ZE_LOGFILE_DELETE_MODE_IMMEDIATE" (1) as STRING lines, any other value
// and a null one as a LONG line.
void ZES_apitrace_logfile_delete_mode(const char* label, const LONG* value, int io);
// A one-byte value in the ULONG form.
void ZES_apitrace_byte(const char* label, const unsigned char* value, int io);
// State, compression and version descriptions.
void ZES_apitrace_stateinfo(const char* label, const ZE_STATEINFO* value, int io);
void ZES_apitrace_statecompress_info(const char* label, const ZE_STATECOMPRESSINFO* value, int io);
void ZES_apitrace_version_info(const char* label, const ZE_VERSIONINFO* value, int io);
// ---- Raster records (cltrace_print_raster.cpp) ----
struct ZE_RASBANDINFO;
struct ZE_RASCOLINFO;
struct ZE_RASCONSTRAINT;
struct ZE_RASTERINFO;
struct ZE_RASTERATTR;
struct ZE_RASTILEINFO;
void ZES_apitrace_rasterband(const char* label, const ZE_RASBANDINFO* value, int io);
void ZES_apitrace_rastercolumn(const char* label, const ZE_RASCOLINFO* value, int io);
void ZES_apitrace_rasterconstraint(const char* label, const ZE_RASCONSTRAINT* value, int io);
void ZES_apitrace_rasterinfo(const char* label, const ZE_RASTERINFO* value, int io);
void ZES_apitrace_rasterattr(const char* label, const ZE_RASTERATTR* value, int io);
void ZES_apitrace_rastertile(const char* label, const ZE_RASTILEINFO* value, int io);

// ---- The frame ------------------------------------------------------------------

// One half of a traced call as the rows see it.
struct ZesTracePass {
    bool after;                // the half after the call
    bool print;                // the mode prints arguments (V)
    bool on;                   // the trace is on (the mode word is not 0)
    bool ok;                   // after: the call returned 0 (or nothing)
    bool no_return;            // set by ZT_NO_RETURN
    bool off_after;            // set by ZT_TRACE_OFF
    bool return_first = false; // set by ZT_RETURN_FIRST
    template <class... Rows> void lines(const Rows&... rows) { (rows.run(*this), ...); }
};

// The io codes of one half of a row's letters ("A/v": A before, v after).
int ZES_trace_row_codes(const char* letters, bool after, int* codes, int room);

enum { ZES_ROW_AFTER_OK = 1, ZES_ROW_ALWAYS = 2, ZES_ROW_AFTER_FAILURE = 4 };

template <class Print> struct ZesTraceRow {
    const char* letters;
    int flags;
    Print print;
    void run(ZesTracePass& pass) const {
        if (!(pass.print || (pass.on && (flags & ZES_ROW_ALWAYS))) ||
            (pass.after && (flags & ZES_ROW_AFTER_OK) && !pass.ok) ||
            (pass.after && (flags & ZES_ROW_AFTER_FAILURE) && pass.ok))
            return;
        int codes[4];
        int n = ZES_trace_row_codes(letters, pass.after, codes, 4);
        for (int i = 0; i < n; ++i)
            print(codes[i]);
    }
};
template <class Print>
ZesTraceRow<Print> ZES_trace_row(const char* letters, int flags, Print print) {
    return ZesTraceRow<Print>{letters, flags, print};
}

// The count of an output array to print after the call: what the count
// points at, or 0 when the count, the list's address or the list is null.
template <class Count, class Element>
LONG ZES_trace_out_count(const Count* count, Element* const* list) {
    return count != nullptr && list != nullptr && *list != nullptr ? static_cast<LONG>(*count) : 0;
}

// The text of one row lock in a listing: the row id in decimal, and with a
// user ", " and the name between double quotes in the trace's code page
// (a buffer of the calling thread, valid until its next call).
const char* ZES_trace_rowlock_text(LONG row_id, const WCHAR* user);

// Formats an element's label from its pattern into room.
const char* ZES_trace_element_label(char* room, size_t size, const char* pattern, LONG index);

template <class Count, class Print> struct ZesTraceEach {
    const char* letters;
    const char* pattern;
    Count count;
    Print print;
    void run(ZesTracePass& pass) const {
        if (!pass.print || (pass.after && !pass.ok))
            return;
        int codes[4];
        int n = ZES_trace_row_codes(letters, pass.after, codes, 4);
        if (n == 0)
            return;
        const LONG total = count();
        char label[64];
        for (LONG i = 0; i < total; ++i) {
            const char* l = ZES_trace_element_label(label, sizeof label, pattern, i);
            for (int c = 0; c < n; ++c)
                print(l, i, codes[c]);
        }
    }
};
template <class Count, class Print>
ZesTraceEach<Count, Print> ZES_trace_each(const char* letters, const char* pattern, Count count,
                                          Print print) {
    return ZesTraceEach<Count, Print>{letters, pattern, count, print};
}

struct ZesTraceFlag {
    int which; // 1 no Return line, 2 switch off after, 3 Return before the lines after
    void run(ZesTracePass& pass) const {
        if (which == 1)
            pass.no_return = true;
        else if (which == 3)
            pass.return_first = true;
        else
            pass.off_after = true;
    }
};

#define ZT(kind, label, value, letters)                                                            \
    ZES_trace_row(letters, 0, [&](int zt_io) { ZES_apitrace_##kind(label, value, zt_io); })
// The same, its lines written whenever the trace is on, also in a mode
// that prints no arguments.
#define ZT_ALWAYS(kind, label, value, letters)                                                     \
    ZES_trace_row(letters, ZES_ROW_ALWAYS,                                                         \
                  [&](int zt_io) { ZES_apitrace_##kind(label, value, zt_io); })
#define ZT_OK(kind, label, value, letters)                                                         \
    ZES_trace_row(letters, ZES_ROW_AFTER_OK,                                                       \
                  [&](int zt_io) { ZES_apitrace_##kind(label, value, zt_io); })
// A row whose line after the call is written only when the call failed.
#define ZT_FAILED(kind, label, value, letters)                                                     \
    ZES_trace_row(letters, ZES_ROW_AFTER_FAILURE,                                                  \
                  [&](int zt_io) { ZES_apitrace_##kind(label, value, zt_io); })
// A printer that takes a count after the value (runs of records).
#define ZT_RUN(kind, label, value, count, letters)                                                 \
    ZES_trace_row(letters, 0, [&](int zt_io) { ZES_apitrace_##kind(label, value, count, zt_io); })
// Any statement, given the io code zt_io, for lines no other row makes.
#define ZT_DO(letters, statement) ZES_trace_row(letters, 0, [&](int zt_io) { statement; })
// The same, its lines after the call only after a 0 result.
#define ZT_DO_OK(letters, statement)                                                               \
    ZES_trace_row(letters, ZES_ROW_AFTER_OK, [&](int zt_io) { statement; })
#define ZT_OPAQUE(type_word, label, value, letters)                                                \
    ZES_trace_row(letters, 0,                                                                      \
                  [&](int zt_io) { ZES_apitrace_opaque(label, type_word, value, zt_io); })
#define ZT_NEW(kind, label, out, letters)                                                          \
    ZES_trace_row(letters, ZES_ROW_AFTER_OK, [&](int zt_io) {                                      \
        if ((out) != nullptr)                                                                      \
            ZES_apitrace_##kind(label, *(out), zt_io);                                             \
    })
#define ZT_NEW_OPAQUE(type_word, label, out, letters)                                              \
    ZES_trace_row(letters, ZES_ROW_AFTER_OK, [&](int zt_io) {                                      \
        if ((out) != nullptr)                                                                      \
            ZES_apitrace_opaque(label, type_word, *(out), zt_io);                                  \
    })
#define ZT_EACH(kind, pattern, count, element, letters)                                            \
    ZES_trace_each(                                                                                \
        letters, pattern, [&]() -> LONG { return (count); },                                       \
        [&](const char* zt_label, LONG zt_i, int zt_io) {                                          \
            (void)zt_i;                                                                            \
            ZES_apitrace_##kind(zt_label, element, zt_io);                                         \
        })
#define ZT_EACH_WITH(kind, pattern, count, element, pattern2, element2, letters)                   \
    ZES_trace_each(                                                                                \
        letters, pattern, [&]() -> LONG { return (count); },                                       \
        [&](const char* zt_label, LONG zt_i, int zt_io) {                                          \
            ZES_apitrace_##kind(zt_label, element, zt_io);                                         \
            if ((element2) != nullptr) {                                                           \
                char zt_room[64];                                                                  \
                ZES_apitrace_##kind(                                                               \
                    ZES_trace_element_label(zt_room, sizeof zt_room, pattern2, zt_i), element2,    \
                    zt_io);                                                                        \
            }                                                                                      \
        })
// A list of count names: its null line (letters) when the list is null,
// else one STRING line per name labelled by the pattern.
#define ZT_NAMES(label, pattern, count, list, letters)                                             \
    ZT(absent_list, label, list, letters),                                                         \
        ZT_EACH(string, pattern, (list) != nullptr ? (count) : 0, (list)[zt_i], "V/")
// A list of count ids: the count, the list's address, then one LONG line per
// id labelled by the pattern.
#define ZT_IDS(count_label, count, label, pattern, list)                                           \
    ZT(long, count_label, &(count), "V/"), ZT(long, label, list, "A/"),                            \
        ZT_EACH(long, pattern, (list) != nullptr ? (count) : 0, &(list)[zt_i], "V/")
#define ZT_NO_RETURN                                                                               \
    ZesTraceFlag {                                                                                 \
        1                                                                                          \
    }
// The Return line comes before the lines after the call.
#define ZT_RETURN_FIRST                                                                            \
    ZesTraceFlag {                                                                                 \
        3                                                                                          \
    }
#define ZT_TRACE_OFF                                                                               \
    ZesTraceFlag {                                                                                 \
        2                                                                                          \
    }

// What a member does after its implementation on the untraced path; the
// default returns the implementation's result.
template <auto Impl> struct ZesUntraced {
    template <class R> static R finish(R result) { return result; }
};

// Takes trace_lock for one half of a call (its result says whether to
// release it), and the half's common lines.
int ZES_trace_enter();
void ZES_trace_leave(int lock_result);
void ZES_trace_flush_if_asked(ULONG mode);

// Whether traced entries run untraced (one relaxed load of the mode word).
inline bool ZES_trace_calls_off() {
    return (ZES_Trace.mode.load(std::memory_order_relaxed) & ZES_TRACE_CALLS) == 0;
}
// The untraced path of an entry: the implementation and what follows it.
template <class R, auto Impl, class Call> inline R ZES_untraced_call(Call&& call) {
    if constexpr (std::is_void_v<R>)
        return call();
    else
        return ZesUntraced<Impl>::finish(call());
}

// The traced half of ZES_traced_call, out of line so that the untraced
// path keeps its arguments in registers: the load of the mode, the test and
// the implementation.
template <class R, auto Impl, class Call, class Rows>
[[gnu::noinline, gnu::cold]] R ZES_traced_frame(const char* name, Call& call, Rows& rows);

template <class R, auto Impl, class Call, class Rows>
inline R ZES_traced_call(const char* name, Call&& call, Rows&& rows) {
    const ULONG mode = ZES_Trace.mode.load(std::memory_order_relaxed);
    if (__builtin_expect((mode & ZES_TRACE_CALLS) == 0, 1))
        return ZES_untraced_call<R, Impl>(call);
    return ZES_traced_frame<R, Impl>(name, call, rows);
}

template <class R, auto Impl, class Call, class Rows>
R ZES_traced_frame(const char* name, Call& call, Rows& rows) {
    ZesTracePass pass{false, false, false, true, std::is_void_v<R>, false};
    int lock = ZES_trace_enter();
    ULONG now = ZES_Trace.mode.load(std::memory_order_relaxed);
    pass.on = now != 0;
    if (now != 0) {
        ZES_apitrace_call(name);
        pass.print = (now & ZES_TRACE_VALUES) != 0;
    }
    rows(pass);
    ZES_trace_flush_if_asked(now);
    ZES_trace_leave(lock);

    auto finish_after = [&](long long result) {
        lock = ZES_trace_enter();
        now = ZES_Trace.mode.load(std::memory_order_relaxed);
        pass.after = true;
        pass.ok = result == 0;
        pass.on = now != 0;
        pass.print = now != 0 && (now & ZES_TRACE_VALUES) != 0;
        if (pass.print && !pass.no_return && pass.return_first)
            ZES_apitrace_return(result);
        rows(pass);
        if (pass.print && !pass.no_return && !pass.return_first)
            ZES_apitrace_return(result);
        if (now != 0 && (now & (ZES_TRACE_MINUTES | ZES_TRACE_HOURS)) != 0)
            ZES_apitrace_time();
        ZES_trace_flush_if_asked(now);
        ZES_trace_leave(lock);
    };
    if constexpr (std::is_void_v<R>) {
        call();
        finish_after(0);
        if (pass.off_after)
            ZE_trace_off();
    } else {
        R result = call();
        finish_after(static_cast<long long>(result));
        if (pass.off_after)
            return static_cast<R>(ZE_trace_off());
        return result;
    }
}

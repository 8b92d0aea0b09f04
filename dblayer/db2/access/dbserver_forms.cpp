// The server's forms of the calls whose older forms the layer keeps for its
// own callers: each takes the interface's arguments and answers through the
// layer's own operation.
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <new>
#include <string>

#include "dbcoldesc.h"
#include "dbconn.h"
#include "dbdbms.h"
#include "dbdbtune.h"
#include "dberror.h"
#include "dblayer_io.h"
#include "dblayer_io_alter.h"
#include "dblayer_io_verify.h"
#include "dbname.h"
#include "dbregistry.h"
#include "dbsequence.h"
#include "dbshared.h"
#include "dbstate_select_lineage.h"
#include "dbstate_select_std.h"
#include "dbstream.h"
#include "dbtable_io.h"
#include "dbtrans.h"
#include "dbvedit.h"
#include "dbvlb_io.h"
#include "shapegeom.h"
#include "zelconfig.h"
#include "zeldata.h"
#include "zeldb.h"
#include "zellayer.h"
#include "zelwstr.h"

namespace {

// Sequence and column names are plain ASCII identifiers.
std::string sfNarrow(const WCHAR* text) {
    // Keeps one byte per unit: a null text gives an empty string, and a unit of 0x80 or above
    // becomes '?' instead of being cut to some other character.
    std::string out;
    for (; text != nullptr && *text != 0; ++text)
        out.push_back(*text < 0x80 ? static_cast<char>(*text) : '?');
    return out;
}

// The selection of the rows of one registered table as a state sees them,
// for the versioned edits: the state's lineage as a literal text.
struct SfEditSelection {
    // sel points at table, and table points into name, all inside this object. It must therefore
    // stay where it is, neither copied nor moved, while sel is in use.
    _DB_StateSelectTable table{};
    _DB_StateSelect sel{};
    WCHAR* lineage = nullptr;
    std::u16string name;

    // Fills sel for one table and answers the result of the lineage query. The row id column's
    // name and the lineage name are borrowed from reg and state, so both must outlive the
    // selection. A null argument is refused before anything is filled.
    int make(_DB_ConnectionRecord* conn, const ZE_REGINFO* reg, const ZE_STATEINFO* state) {
        if (conn == nullptr || reg == nullptr || state == nullptr)
            return ZE_INVALID_POINTER;
        // The qualified name is kept in a member because table_name is a bare pointer into it:
        // owner GIS and table ROADS give GIS.ROADS.
        name = std::u16string(reg->owner) + u"." + std::u16string(reg->table);
        table.table_name = &name[0];
        table.registration_id = reg->id;
        table.row_id_column = const_cast<WCHAR*>(reg->rowid_column);
        table.alias = nullptr;
        sel.select_type = DB_SELECT_STANDARD;
        sel.source_state_id = state->state_id;
        sel.source_lineage_name = state->lineage_name;
        sel.tables = &table;
        sel.table_count = 1;
        sel.layer_table_index = 0;
        // The lineage text is stored in the member even when the call fails, so whatever was
        // allocated by then is released with the object.
        const int rc = DB_state_lineage_string(conn, state, nullptr, reg->id, &lineage, 0, 0,
                                               DB_LINEAGE_TEXT_ONLY);
        sel.source_lineage = lineage;
        return rc;
    }
    // lineage starts as null, so an object whose make stopped early is destroyed without effect.
    ~SfEditSelection() { std::free(lineage); }
};

} // namespace

// ---- Access ----------------------------------------------------------------------------

int DB_dbms_current_time(_DB_ConnectionRecord* conn, LONG* seconds) {
    // The time_t variable selects the layer's own overload. *seconds is written on failure too,
    // and is then 0 unless the call had already set a time.
    if (seconds == nullptr)
        return ZE_INVALID_POINTER;
    time_t now = 0;
    const int rc = DB_dbms_current_time(conn, &now);
    *seconds = static_cast<LONG>(now);
    return rc;
}

// The connection is not used. The cast is needed because a plain nullptr would fit both overloads,
// the one taking a connection and the one taking a text, and the call would be ambiguous.
void DB_table_make_name(_DB_ConnectionRecord*, const WCHAR* owner, const WCHAR* table, WCHAR* out) {
    DB_table_make_name(static_cast<const WCHAR*>(nullptr), owner, table, out);
}

// ---- Id generators and sequences -------------------------------------------------------

int DBS_sequence_create(_DB_ConnectionRecord* conn, const WCHAR* name, uint32_t start,
                        int32_t increment, uint32_t maximum, int cycle, int cache) {
    // The largest unsigned value is the "no maximum" of the callers.
    const int64_t max = maximum == 0xffffffffu ? -1 : static_cast<int64_t>(maximum);
    // The maximum is widened to 64 bits so that -1 can stand apart from real limits: 4294967295 is
    // passed as -1, 4294967294 as itself. The narrowed name is a temporary that lives until the
    // call returns.
    return DBS_sequence_create(conn, sfNarrow(name).c_str(), start, increment, max, cycle, cache);
}

// The layer's form yields a signed value, reinterpreted here without loss of bits: -1 comes out as
// 4294967295. The output is written on failure too, as 0 if the call set nothing.
int DBS_sequence_get_nextval(_DB_ConnectionRecord* conn, const WCHAR* name, uint32_t* value) {
    if (value == nullptr)
        return ZE_INVALID_POINTER;
    int32_t v = 0;
    const int rc = DBS_sequence_get_nextval(conn, sfNarrow(name).c_str(), &v);
    *value = static_cast<uint32_t>(v);
    return rc;
}

// Only the column name is narrowed, and its char type is what selects the layer's overload. The
// table name goes through as it is.
int DBS_table_get_max_id(_DB_ConnectionRecord* conn, const WCHAR* table, const WCHAR* column,
                         int32_t* max_out) {
    return DBS_table_get_max_id(conn, table, sfNarrow(column).c_str(), max_out);
}

// ---- Catalogue -------------------------------------------------------------------------

int DB_dbtune_insert(_DB_ConnectionRecord* conn, ZE_DBTUNEKEYWORD** list, int count, int alter,
                     _DB_DbtuneFailedRow* failed) {
    // An empty list is accepted, even as a null pointer. A null list with a positive count is not.
    if (count < 0 || (count > 0 && list == nullptr))
        return ZE_INVALID_PARAM_VALUE;
    // The interface passes an array of pointers, the layer's form takes the records in one block.
    // At least one record is allocated, since calloc of zero records may answer null and would
    // look like a lack of memory.
    ZE_DBTUNEKEYWORD* records = static_cast<ZE_DBTUNEKEYWORD*>(
        std::calloc(static_cast<size_t>(count > 0 ? count : 1), sizeof(ZE_DBTUNEKEYWORD)));
    if (records == nullptr)
        return ZE_OUT_OF_CLMEM;
    // A null entry leaves a zeroed record in its place, so the count and the positions of the
    // others stay the same.
    for (int i = 0; i < count; ++i)
        if (list[i] != nullptr)
            records[i] = *list[i];
    // Zeroed beforehand, so a failure that names no row gives the caller empty texts and not stack
    // contents.
    DB_DbtuneFailedRow row;
    std::memset(&row, 0, sizeof row);
    // An alteration writes what it is given; an import adds the built-in
    // keywords the records lack.
    const int rc = DB_dbtune_insert(conn, records, count, alter != 0 ? 1 : 0, &row);
    std::free(records);
    // The caller's record is touched only on failure. After a success it still holds what it held
    // before.
    if (rc != 0 && failed != nullptr) {
        ZES_wstrncpy(failed->keyword, row.keyword, DBTUNE_NAME_UNITS - 1);
        ZES_wstrncpy(failed->parameter, row.parameter_name, DBTUNE_NAME_UNITS - 1);
        ZES_wstrncpy(failed->config_string, row.config_string, DBTUNE_FAILED_STRING_UNITS - 1);
    }
    return rc;
}

// The layer's form takes records it may write to, so it gets copies and the caller's const records
// keep their fields. The copies are shallow: anything reached through a pointer in them is still
// the caller's.
int DB_layer_alter_user_table(_DB_ConnectionRecord* conn, const _ZE_LayerRecord* layer,
                              const ZE_REGINFO* reg) {
    if (layer == nullptr || reg == nullptr)
        return ZE_INVALID_POINTER;
    _ZE_LayerRecord own = *layer;
    ZE_REGINFO completed = *reg;
    return DB_layer_alter_user_table(conn, &own, &completed);
}

// The layer's form also wants a registration record. An all-zero one is lent to it and dropped
// afterwards, so a caller that needs the registration has to use that form directly.
int DB_layer_verify_table(_DB_ConnectionRecord* conn, _ZE_LayerRecord* layer) {
    ZE_REGINFO reg;
    std::memset(&reg, 0, sizeof reg);
    return DB_layer_verify_table(conn, layer, &reg);
}

// Works on a shallow copy, as DB_layer_alter_user_table does: fields the layer sets in the record
// do not reach the caller.
int DB_sp_layers_def_insert(_DB_ConnectionRecord* conn, const _ZE_LayerRecord* layer) {
    if (layer == nullptr)
        return ZE_INVALID_POINTER;
    _ZE_LayerRecord own = *layer;
    return DB_sp_layers_def_insert(conn, &own);
}

// The same copy as for the insertion, so changes made to the record's own fields during the update
// are lost on return.
int DB_sp_layers_def_update(_DB_ConnectionRecord* conn, const _ZE_LayerRecord* layer) {
    if (layer == nullptr)
        return ZE_INVALID_POINTER;
    _ZE_LayerRecord own = *layer;
    return DB_sp_layers_def_update(conn, &own);
}

// Allocates count definitions and count layer pointers, has the layer fill them and hands them
// over. On success the caller frees *defs, and *layers if it asked for it. After an allocation or
// a query failure *defs is null and *layers is left unwritten. For the XML columns the stream's
// connection stands in when conn is null.
int DB_table_get_column_defs(_DB_ConnectionRecord* conn, _DB_StreamRecord* stream,
                             const WCHAR* table, const ZE_REGINFO* registration, int16_t count,
                             const WCHAR* const* column_names, ZE_COLUMN_DEFW** defs,
                             _ZE_LayerRecord*** layers) {
    if (defs == nullptr || count <= 0)
        return ZE_INVALID_PARAM_VALUE;
    *defs = static_cast<ZE_COLUMN_DEFW*>(std::calloc(size_t(count), sizeof(ZE_COLUMN_DEFW)));
    _ZE_LayerRecord** found =
        static_cast<_ZE_LayerRecord**>(std::calloc(size_t(count), sizeof(_ZE_LayerRecord*)));
    // Either allocation may be the one that failed. Freeing the null one does nothing, so both are
    // released alike.
    if (*defs == nullptr || found == nullptr) {
        std::free(*defs);
        std::free(found);
        *defs = nullptr;
        return ZE_OUT_OF_CLMEM;
    }
    int rc = DB_table_get_column_defs(conn, stream, table, registration, count, column_names, *defs,
                                      found);
    // The XML columns of a table registered with them hold document ids.
    if (rc == 0 && registration != nullptr && (registration->flags & 0x2000) != 0)
        rc = db_find_xml_column(conn != nullptr ? conn : stream->conn, registration, count, *defs);
    // Covers the query and the XML step together: definitions already filled are given up as well
    // when the XML columns cannot be found.
    if (rc != 0) {
        std::free(*defs);
        std::free(found);
        *defs = nullptr;
        return rc;
    }
    if (layers != nullptr)
        *layers = found;
    else
        std::free(found);
    return 0;
}

// Refills the caller's list in place. *list must be null or a block from the malloc family, since
// it is resized with realloc, and its former records are overwritten. On failure neither *list nor
// *count changes.
int DB_vlbtable_get_timestamp_list(_DB_ConnectionRecord* conn, DB_VLB_TIMESTAMP** list,
                                   int* count) {
    if (list == nullptr || count == nullptr)
        return ZE_INVALID_POINTER;
    DB_VlbTimestamp* own = nullptr;
    int32_t n = 0;
    int rc = DB_vlbtable_get_timestamp_list(conn, &own, &n);
    if (rc != 0) {
        // The layer's form may have allocated before it failed. own starts as null, so the release
        // also holds when it had not.
        std::free(own);
        return rc;
    }
    // Room for at least one record is asked for, so an empty result still gives a non-null list
    // with a count of 0.
    DB_VLB_TIMESTAMP* out = static_cast<DB_VLB_TIMESTAMP*>(
        std::realloc(*list, sizeof(DB_VLB_TIMESTAMP) * size_t(n > 0 ? n : 1)));
    // A failed realloc leaves the old block allocated, and *list has not been overwritten yet, so
    // the caller still owns a valid list.
    if (out == nullptr) {
        std::free(own);
        return ZE_OUT_OF_CLMEM;
    }
    for (int32_t i = 0; i < n; ++i) {
        // realloc leaves new space uninitialized. Clearing the record first gives the fields not
        // copied below a defined value.
        std::memset(&out[i], 0, sizeof out[i]);
        ZES_wstrncpy(out[i].table_name, own[i].table_name, DB_VLB_TABLE_NAME_UNITS - 1);
        out[i].last_modified_count = own[i].count;
    }
    std::free(own);
    *list = out;
    *count = n;
    return 0;
}

// ---- Registry and versioning -----------------------------------------------------------

int S_query_registry_table_by_name(_DB_ConnectionRecord* conn, const WCHAR* table,
                                   const WCHAR* owner, ZE_REGINFO* reg) {
    // Registrations name the database they live in: the connection's.
    if (conn == nullptr)
        return ZE_INVALID_POINTER;
    // Mind the order: this interface takes the table before the owner, the layer's form takes
    // database, owner and table. Both are the same type, so the compiler would not notice a swap.
    return S_query_registry_table_by_name(conn, static_cast<const WCHAR*>(conn->current_database),
                                          owner, table, reg);
}

int DB_stream_delete_state_where(_DB_StreamRecord* stream, const ZE_REGINFO* reg,
                                 const WCHAR* where, const ZE_STATEINFO* state) {
    // The selection lives on the stack until the delete has run, and its destructor then frees the
    // lineage text. A null stream is passed to make as a null connection, which answers
    // ZE_INVALID_POINTER before the stream is used.
    SfEditSelection s;
    const int rc = s.make(stream != nullptr ? stream->conn : nullptr, reg, state);
    // The type of the last argument tells the two overloads apart: a state selection leads to the
    // layer's form, a ZE_STATEINFO would lead back here.
    return rc != 0 ? rc
                   : DB_stream_delete_state_where(stream, reg, where,
                                                  static_cast<const _DB_StateSelect*>(&s.sel));
}

int DB_stream_execute_delete_state(_DB_StreamRecord* stream, const ZE_REGINFO* reg,
                                   const ZE_STATEINFO* state) {
    // Built as for DB_stream_delete_state_where, but there is no condition to pass on, so the
    // choice of rows is left to the selection and the stream.
    SfEditSelection s;
    const int rc = s.make(stream != nullptr ? stream->conn : nullptr, reg, state);
    return rc != 0 ? rc
                   : DB_stream_execute_delete_state(stream, reg,
                                                    static_cast<const _DB_StateSelect*>(&s.sel));
}

int DB_stream_execute_update_state(_DB_StreamRecord* stream, const ZE_REGINFO* reg,
                                   const ZE_STATEINFO* state, const int16_t* indicators,
                                   void** values, int32_t log_file) {
    // The selection must outlast the update, because the layer's form gets a pointer to it. The
    // indicators and values go through unchanged.
    SfEditSelection s;
    const int rc = s.make(stream != nullptr ? stream->conn : nullptr, reg, state);
    return rc != 0 ? rc
                   : DB_stream_execute_update_state(stream, reg,
                                                    static_cast<const _DB_StateSelect*>(&s.sel),
                                                    indicators, values, log_file);
}

int DB_stream_update_ordered_state_init(_DB_StreamRecord* stream, const ZE_REGINFO* reg,
                                        const int32_t* ids, int32_t id_count, int16_t count,
                                        const ZE_COLUMN_DEFW* defs) {
    // The ordered road reads the rows as the stream's own selection sees
    // them; the edit state comes with each execution.
    const _DB_StateSelect* sel =
        stream != nullptr ? static_cast<const _DB_StateSelect*>(stream->state_select) : nullptr;
    // sel is null for a null stream or one without a selection, and is passed on like that. The
    // stream itself is not checked here.
    return DB_stream_update_ordered_state_init(stream, reg, ids, id_count, count, defs, sel);
}

// ---- Shared state ----------------------------------------------------------------------

// ---- Streams ---------------------------------------------------------------------------

int DB_stream_init(_DB_StreamRecord** stream, _DB_ConnectionRecord* conn, WCHAR* user_name,
                   DB_STREAM_LABEL label, DB_STREAM_SPEC spec) {
    // The label arrives by value as a field of fixed width that may fill all its bytes without a
    // terminator, so the name gets one byte more and a closing zero. name and spec are gone when
    // this function returns, so the layer's form must not keep pointers to them.
    char name[DB_STREAM_LABEL_BYTES + 1];
    std::memcpy(name, label.text, DB_STREAM_LABEL_BYTES);
    name[DB_STREAM_LABEL_BYTES] = 0;
    return DB_stream_init(stream, conn, static_cast<const WCHAR*>(user_name),
                          static_cast<const char*>(name),
                          static_cast<const DB_STREAM_SPEC*>(&spec));
}

int DB_stream_set_parameter_info(_DB_StreamRecord* stream, int16_t count,
                                 const ZES_PARAM_DESC* descriptions, ZES_PARAM_VALUE* values) {
    // This form reads the stream's own fields below, so a null stream has to be refused here and
    // not in the layer's form.
    if (stream == nullptr)
        return ZE_INVALID_POINTER;
    // No descriptions: the stream's markers cleared.
    if (count <= 0 || descriptions == nullptr || values == nullptr)
        return DB_stream_set_parameter_info(stream, 0, static_cast<DB_ParamDesc*>(nullptr),
                                            static_cast<void*>(nullptr));
    // The descriptions in this layer's form, kept by the stream (the layer
    // sizes them by type); the value records are the server's, read at
    // every execution.
    if (count > stream->param_copy_count) {
        // The new array is obtained before the old one is freed, so running out of memory leaves
        // the stream with its earlier array and matching count. param_copy_count is a capacity:
        // after 10 descriptions, a later call with 3 reuses the same block.
        auto* copy = static_cast<DB_ParamDesc*>(std::calloc(size_t(count), sizeof(DB_ParamDesc)));
        if (copy == nullptr)
            return ZE_OUT_OF_SVMEM;
        std::free(stream->param_copy);
        stream->param_copy = copy;
        stream->param_copy_count = count;
    }
    // Only type and length are carried over. Entries beyond count may remain from an earlier call,
    // which is why count is passed along with the array.
    for (int16_t i = 0; i < count; ++i)
        stream->param_copy[i] = DB_ParamDesc{int16_t(descriptions[i].type), descriptions[i].length};
    // The count, as the interface has it.
    const int rc =
        DB_stream_set_parameter_info(stream, count, stream->param_copy, static_cast<void*>(values));
    // Success answers the number of parameters, so 3 descriptions give 3 and a caller must not
    // take a non-zero answer for a failure. The clearing call above answers what the layer's form
    // does.
    return rc != 0 ? rc : count;
}

// ---- Catalogue ----------------------------------------------------------------------------

int DB_layer_discover_spatial_tables(_DB_ConnectionRecord* conn, _ZE_LayerRecord* layers,
                                     SgCoordRefRec** refs, char* texts, int32_t* count) {
    if (conn == nullptr || count == nullptr)
        return ZE_INVALID_POINTER;
    // *count is read as the number of records the caller has room for before it is overwritten
    // with the number found.
    const int32_t room = *count;
    // Nothing found while automatic registration is off (the layer's own
    // form then leaves the count as it is).
    *count = 0;
    // These cases are answered as a success with a count of 0, and the caller's records are not
    // touched.
    if (room <= 0 || layers == nullptr || refs == nullptr ||
        (conn->server_config != nullptr && conn->server_config->disableautoreg))
        return 0;
    // Each record described takes the caller's coordinate reference of its
    // place, and its coordinate-system text goes beside it.
    for (int32_t i = 0; i < room; ++i)
        layers[i].coordref = refs[i];
    int32_t found = 0;
    const int rc = DB_layer_discover_spatial_tables(conn, layers, room, &found);
    // References lent to places that were not filled are taken back, also after a failure. With
    // room for 5 and 2 found, records 2 to 4 get a null coordref, while the refs array keeps its
    // entries.
    for (int32_t i = found; i < room; ++i)
        layers[i].coordref = nullptr;
    // *count is still 0 here, so a failed search reports no records even if some were filled.
    if (rc != 0)
        return rc;
    if (texts != nullptr)
        for (int32_t i = 0; i < found; ++i) {
            // Text i starts at i times DB_DISCOVER_TEXT_BYTES, so the caller's buffer must hold
            // that many bytes for each record it has room for.
            char* text = texts + static_cast<size_t>(i) * DB_DISCOVER_TEXT_BYTES;
            // The string serves as a writable buffer of full size. Its length stays
            // SG_DESCRIPTION_MAX + 1, so the text has to be read through c_str(), up to the first
            // zero.
            std::string description(SG_DESCRIPTION_MAX + 1, '\0');
            // A missing reference, a failed description and an empty one are treated alike. The
            // order matters: the null test keeps the call from getting a null reference.
            if (layers[i].coordref == nullptr ||
                SgCoordRefGetDescription(layers[i].coordref, &description[0]) != 0 ||
                description[0] == 0)
                description = "UNKNOWN";
            // strncpy writes no terminator when the description fills the space, so the last byte
            // is set separately.
            std::strncpy(text, description.c_str(), DB_DISCOVER_TEXT_BYTES - 1);
            text[DB_DISCOVER_TEXT_BYTES - 1] = 0;
        }
    *count = found;
    return 0;
}

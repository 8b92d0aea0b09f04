// Versioned edits of a multiversioned table in a state (see dbvedit.h).
//
// An update stream keeps its context on the stream (edit_context, freed by
// a close hook): the form, copies of the registration, the column
// definitions and the clause, and a stream of its own that runs the update
// of the edit state's adds rows (the plain update-row edit of dbupdate.h on
// A<n>, addressed by row id and the state id). The rows an execute changes
// are read first through the state's version filter; each version that the
// edit state did not write is copied into A<n> for it and hidden by a
// delete mark before the copy takes the new values.
#include "dbvedit.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "dbautolog.h"
#include "dbconn.h"
#include "dberror.h"
#include "dbfeat.h"
#include "dbgeor_io.h"
#include "dbget_layer.h"
#include "dbinsert.h"
#include "dbinstance_io.h"
#include "dblayer_cache.h"
#include "dblayer_io.h"
#include "dbname.h"
#include "dboci.h"
#include "dbparams.h"
#include "dbrascol.h"
#include "dbraster.h"
#include "dbregistry_io.h"
#include "dbregistry_mv.h"
#include "dbs_registry.h"
#include "dbs_state_block.h"
#include "dbspix_edit.h"
#include "dbstate_select.h"
#include "dbstgeom_feat.h"
#include "dbstream.h"
#include "dbtable_io.h"
#include "dbupdate.h"
#include "dbutil.h"
#include "dbvquery.h"
#include "dbxml.h"
#include "zelalloc.h"
#include "zelerrlog.h"
#include "zellayer.h"
#include "zelrecdefs.h"
#include "zelrow.h"
#include "zelschema.h"
#include "zelwstr.h"

using oradrv::ext::INT;
using oradrv::ext::VNU;

namespace {

enum Form { kWhere, kSetRow, kRowByRow, kOrdered };

enum : int {
    kBadPointer = -65,
    kBadValue = -66,
    kRowNotFound = -22,
    kNoRowsDeleted = -1002,
    kNoData = 1403,
};
enum : int32_t { kMaxIds = 1000000, kIdsPerText = 1000 };

// Storage kinds whose shapes live in the business table.
constexpr int32_t kStGeometry = 0x4000000;
constexpr int32_t kSpatialType = 0x8000000;

constexpr const char16_t* kStateColumn = u"ZEL_STATE_ID";

std::u16string text(const char* s) {
    std::u16string out;
    for (; *s != 0; ++s)
        out += static_cast<char16_t>(static_cast<unsigned char>(*s));
    return out;
}

std::u16string veditNumber(long long n) {
    return text(std::to_string(n).c_str());
}

struct Context {
    Form form = kWhere;
    ZE_REGINFO reg{};
    int16_t count = 0;                // the caller's columns
    std::vector<ZE_COLUMN_DEFW> defs; // the adds update's columns (the row id last)
    std::u16string where;             // the client's clause (where form), left-justified
    bool has_where = false;
    int32_t row_id = 0;         // set-row form
    std::vector<int32_t> ids;   // ordered form, as given
    std::vector<int32_t> queue; // ordered form: the rows to come, ascending
    size_t next = 0;
    bool queued = false;
    std::u16string columns;          // the business table's, joined by ","
    _DB_StreamRecord* sub = nullptr; // the update of the state's adds rows
    bool sub_ready = false;
    std::vector<int16_t> inds; // the adds update's row
    std::vector<void*> values;
    int32_t row_value = 0;
    // An updated shape: its column among the caller's, the layer whose
    // feature table keeps it, and the writer of the new features.
    int16_t shape = -1;
    LONG layer_id = 0;
    std::u16string spatial;
    _DB_StreamRecord* features = nullptr;
    int32_t shape_value = 0;
    bool in_row = false; // the layer keeps its shapes in the rows
    // An updated raster: its column among the caller's and the table's
    // raster column; the adds row holds the raster's id.
    int16_t raster = -1;
    std::u16string raster_column;
    int32_t raster_value = 0;
    // A GeoRaster column holds the raster object: its raster id is the
    // object's; the adds update writes NULL there and the object after it.
    bool geor = false;
    std::u16string raster_id; // the raster id read from the column
    // Updated XML columns: their indexes among the caller's, the caller's
    // column definitions (the row id last) that the document work reads
    // from a stream of its own, and the document ids the adds update writes.
    std::vector<int16_t> xml;
    std::vector<ZE_COLUMN_DEFW> xml_defs;
    _DB_StreamRecord* docs = nullptr;
    DB_XmlStateUpdate doc_state{};
    std::vector<int32_t> doc_ids;
    ~Context() {
        db_xml_state_update_free(&doc_state);
        for (_DB_StreamRecord* s : {sub, features, docs})
            if (s != nullptr) {
                DB_stream_free(s);
                std::free(s);
            }
    }
};

void closeHook(_DB_StreamRecord* stream, int, int) {
    delete static_cast<Context*>(stream->edit_context);
    stream->edit_context = nullptr;
}

// The registration's names, the forms this road serves: 0 or the refusal.
int checkRegistration(_DB_ConnectionRecord* conn, const ZE_REGINFO* reg) {
    if (reg == nullptr)
        return kBadPointer;
    if (reg->id <= 0 || (reg->flags & DB_REG_MULTIVERSION) == 0)
        return kBadValue;
    if ((reg->flags & 0x3) == 0 || reg->rowid_column[0] == 0)
        return -186;
    return db_edit_check_registration(conn, reg);
}

bool sameName(const WCHAR* a, const WCHAR* b) {
    return ZES_wstrcasecmp(a, b) == 0;
}

// owner.table, owner.A<n> and owner.D<n> of the registration.
struct Names {
    WCHAR table[DB_NAME_OUT_UNITS];
    WCHAR adds[DB_NAME_OUT_UNITS];
    Names(_DB_ConnectionRecord* conn, const ZE_REGINFO* reg) {
        DB_table_make_name(conn, reg->owner, reg->table, table);
        db_make_adds_table_name(reg->id, reg->owner, adds);
    }
};

// The business table's columns, in table order (each an identifier).
int tableColumns(_DB_ConnectionRecord* conn, const ZE_REGINFO* reg, const WCHAR* table,
                 std::vector<std::u16string>* out) {
    int16_t n = 0;
    ZE_COLUMN_DEFW* defs = nullptr;
    int rc = DB_table_describe(conn, table, static_cast<const ZE_REGINFO*>(reg), &n, &defs);
    if (rc != 0)
        return rc;
    out->clear();
    for (int16_t i = 0; rc == 0 && i < n; ++i) {
        if (sameName(defs[i].column_name, kStateColumn))
            continue;
        if (db_column_check_name(conn, defs[i].column_name) != 0)
            rc = DB_ERR_NOT_IDENTIFIER;
        else
            out->emplace_back(defs[i].column_name);
    }
    ZES_free(defs);
    return rc;
}

// The connection's error record taken into the stream's.
int streamError(_DB_StreamRecord* stream, int rc) {
    if (rc != 0 && stream->xerr.zel_error == 0)
        db_copy_dberrno_to_stream(stream->conn, stream);
    return rc;
}

// One version the state sees: its row id, the state that wrote it (0 for a
// base row) and its shape's reference (-1: none).
struct Version {
    int32_t row;
    int64_t state;
    int32_t shape;
};

// What the reads of the state's view need.
struct View {
    _DB_StreamRecord* stream;
    const ZE_REGINFO* reg;
    const ZE_STATEINFO* state;
    const WCHAR* shape_column = nullptr; // selected for a delete of a table with a layer
};

int readRows(const View& v, const std::u16string& alias, const WCHAR* filter, const WCHAR* clause,
             const std::u16string& from, const std::u16string& join, int params, const int32_t* ids,
             int32_t id_count, std::vector<Version>* out, bool report);

// The join of the table's layer's feature table under the spatial column's
// name, for a layer that keeps its shapes there: `from` the table's entry,
// `join` the condition's first term (each version with or without a
// feature). False for a table without such a layer.
// On a layer of a spatial type (the shape is the row's own) *reached is
// the clause with the shapes' attributes read under the alias instead
// (from and join stay empty), and true when it names any.
bool featureJoin(const View& v, const std::u16string& alias, const WCHAR* clause,
                 std::u16string* from, std::u16string* join, std::u16string* reached) {
    if ((v.reg->flags & DB_REG_HAS_LAYER) == 0)
        return false;
    _DB_StreamRecord* stream = v.stream;
    _DB_ConnectionRecord* conn = stream->conn;
    WCHAR user[DB_NAME_UNITS + 1] = {0};
    DB_instance_get_current_user(conn, user);
    Names names(conn, v.reg);
    _ZE_LayerRecord* layer = nullptr;
    if (DB_layer_get_info_by_table_name(conn, stream, names.table, nullptr, user, &layer) != 0 ||
        layer == nullptr || db_column_check_name(conn, layer->spatial_column) != 0)
        return false;
    const int32_t kind = db_layer_storage_of_flags(layer->eflags);
    if (kind == DB_LAYER_STORAGE_SQLTYPE || kind == DB_LAYER_STORAGE_SDO) {
        *reached = db_spatialtype_parse_where_clause(layer, clause, alias);
        return *reached != clause;
    }
    if (!db_layer_storage_is_engine(kind))
        return false;
    WCHAR feature[DB_NAME_OUT_UNITS] = {0};
    if (db_make_feature_table_name(conn, layer->layer_id, feature, DB_NAME_OUT_UNITS) != 0)
        return false;
    const std::u16string col = layer->spatial_column;
    *from = u", " + std::u16string(feature) + u" " + col;
    *join = col + u".FID(+) = " + alias + u"." + col + u" AND ";
    return true;
}

// The versions the state sees of the rows that clause (null: every row)
// selects, in row-id order. with_params: the clause's markers take the
// stream's bind parameters. ids (count of them, above 0): the rows of those
// row ids instead, bound as one collection.
int readVersions(const View& v, const WCHAR* clause, bool with_params, std::vector<Version>* out,
                 const int32_t* ids = nullptr, int32_t id_count = 0) {
    _DB_StreamRecord* stream = v.stream;
    _DB_ConnectionRecord* conn = stream->conn;
    const ZE_REGINFO* reg = v.reg;
    Names names(conn, reg);
    std::vector<std::u16string> columns;
    int rc = tableColumns(conn, reg, names.table, &columns);
    if (rc != 0)
        return rc;
    columns.emplace_back(kStateColumn);
    std::vector<WCHAR*> list;
    for (std::u16string& c : columns)
        list.push_back(c.data());
    WCHAR user[DB_NAME_UNITS + 1] = {0};
    DB_instance_get_current_user(conn, user);
    std::u16string qualified = names.table, rowid = reg->rowid_column;
    std::u16string alias = u"V__" + veditNumber(reg->id);
    _DB_StateSelectTable entry{};
    entry.table_name = qualified.data();
    entry.registration_id = reg->id;
    entry.row_id_column = rowid.data();
    entry.columns = list.data();
    entry.column_count = static_cast<int16_t>(list.size());
    entry.alias = alias.data();
    _DB_StateSelect sel{};
    sel.select_type = DB_SELECT_STANDARD;
    sel.source_state_id = v.state->state_id;
    sel.source_lineage_name = v.state->lineage_name;
    sel.tables = &entry;
    sel.table_count = 1;
    sel.layer_table_index = -1;
    WCHAR* lineage = nullptr;
    rc = DB_state_lineage_string(conn, v.state, nullptr, reg->id, &lineage, 0, 0,
                                 DB_LINEAGE_TEXT_ONLY);
    struct Texts {
        WCHAR* lineage;
        WCHAR* filter = nullptr;
        WCHAR* clause = nullptr;
        WCHAR* converted = nullptr;
        ~Texts() {
            std::free(lineage);
            std::free(filter);
            std::free(clause);
            std::free(converted);
        }
    } t{lineage};
    if (rc != 0)
        return rc;
    sel.source_lineage = lineage;
    rc = db_make_state_select_clause(conn, stream, &sel, nullptr, names.table, user, 0, 0,
                                     &t.filter, 0, nullptr);
    if (rc != 0)
        return rc;
    const int params = with_params ? db_stream_parameter_count(stream) : 0;
    std::u16string listed;
    if (ids != nullptr) {
        listed = rowid + u" IN (select t.column_value from table (CAST (:numtab as " +
                 conn->instance_owner + u".zelnumtab)) t)";
        clause = listed.c_str();
    }
    if (clause != nullptr) {
        if (params > 0 && (rc = db_stream_check_input_binds(stream, clause, &t.converted)) != 0)
            return rc;
        t.clause = ZES_wstrdup(t.converted != nullptr ? t.converted : clause);
        if (t.clause == nullptr)
            return DB_ERR_NO_MEMORY;
        // References qualified with the table read its view.
        if ((rc = db_parse_user_clause(conn, &t.clause, &sel, user)) != 0)
            return rc;
    }
    // A condition that names the layer's feature rows' columns through the
    // spatial column's name (SHAPE.AREA > 0) fails on the state's view
    // alone: it is read once more with the feature table joined under that
    // name, as a query of the layer joins it.
    std::u16string joined_from, joined_where, reached;
    const bool can_join = t.clause != nullptr && ids == nullptr &&
                          featureJoin(v, alias, t.clause, &joined_from, &joined_where, &reached);
    rc = readRows(v, alias, t.filter, t.clause, u"", u"", params, ids, id_count, out, !can_join);
    if (rc == 0 || !can_join)
        return rc;
    out->clear();
    DB_stream_clear_xerr(stream);
    db_clear_zel_error(conn);
    return readRows(v, alias, t.filter, reached.empty() ? t.clause : reached.c_str(), joined_from,
                    joined_where, params, ids, id_count, out, true);
}

// The versions the read's statement selects (see readVersions): the state's
// view, the feature table joined when `from` is given. report: an Oracle
// error is written to the error log.
int readRows(const View& v, const std::u16string& alias, const WCHAR* filter, const WCHAR* clause,
             const std::u16string& from, const std::u16string& join, int params, const int32_t* ids,
             int32_t id_count, std::vector<Version>* out, bool report) {
    _DB_StreamRecord* stream = v.stream;
    _DB_ConnectionRecord* conn = stream->conn;
    const ZE_REGINFO* reg = v.reg;
    Names names(conn, reg);
    const std::u16string rowid = reg->rowid_column;
    int rc = 0;
    std::u16string sql = u"SELECT " + alias + u"." + rowid + u"," + alias + u"." + kStateColumn;
    if (v.shape_column != nullptr)
        sql += u"," + alias + u"." + v.shape_column;
    sql += u" FROM ";
    sql += filter;
    sql += from;
    if (clause != nullptr)
        sql += u" WHERE " + join + u"(" + std::u16string(clause) + u")";
    sql += u" ORDER BY 1";
    // The collection outlives the statement.
    DbMultisetScope free_set{ids != nullptr ? stream : nullptr};
    dbsstate::Stmt st(conn);
    st.sda.ndfn_cols = v.shape_column != nullptr ? 3 : 2;
    st.sda.nbnd_cols = params + (ids != nullptr ? 1 : 0);
    rc = db_stream_prepare_stmt(stream, &st.sda, sql.c_str());
    if (rc != 0)
        return rc;
    if (params > 0 && (rc = db_stream_set_parameter_values(stream, &st.sda)) != 0)
        return rc;
    if (ids != nullptr && db_sda_array_bind_multiset(stream, &st.sda, id_count, ids) != 0) {
        db_stream_err(stream, db_sda_oci_error(&st.sda));
        return DB_ERR_DBMS;
    }
    int32_t row = 0, shape = 0;
    int64_t version = 0;
    int16_t ind[3] = {0, 0, 0};
    if (db_sda_define_by_pos(&st.sda, 1, &row, 4, INT, &ind[0], nullptr, nullptr) != 0 ||
        db_sda_define_by_pos(&st.sda, 2, &version, 8, INT, &ind[1], nullptr, nullptr) != 0 ||
        (v.shape_column != nullptr &&
         db_sda_define_by_pos(&st.sda, 3, &shape, 4, INT, &ind[2], nullptr, nullptr) != 0)) {
        db_stream_err(stream, db_sda_oci_error(&st.sda));
        return DB_ERR_DBMS;
    }
    int r = db_sda_execute_and_fetch(&st.sda, 1);
    while (r == 0) {
        out->push_back({row, ind[1] == -1 ? 0 : version,
                        v.shape_column == nullptr || ind[2] == -1 ? -1 : shape});
        r = db_sda_fetch(&st.sda, 1);
    }
    if (r != kNoData) {
        db_stream_err(stream, db_sda_oci_error(&st.sda));
        if (report)
            ZES_print_zelerr(conn->error_log, 0,
                             "Error reading the rows of %U in state %lld (%d).\n", names.table,
                             static_cast<long long>(v.state->state_id), r);
        return DB_ERR_DBMS;
    }
    return 0;
}

// The versions the state sees of the listed rows, in row-id order.
int readListedVersions(const View& v, const int32_t* ids, int32_t count,
                       std::vector<Version>* out) {
    // Row ids are above 0: no other names a row.
    std::vector<int32_t> listed;
    for (int32_t i = 0; i < count; ++i)
        if (ids[i] > 0)
            listed.push_back(ids[i]);
    for (size_t at = 0; at < listed.size(); at += kIdsPerText) {
        const int32_t n = static_cast<int32_t>(std::min<size_t>(kIdsPerText, listed.size() - at));
        int rc = readVersions(v, nullptr, false, out, listed.data() + at, n);
        if (rc != 0)
            return rc;
    }
    std::sort(out->begin(), out->end(),
              [](const Version& a, const Version& b) { return a.row < b.row; });
    out->erase(std::unique(out->begin(), out->end(),
                           [](const Version& a, const Version& b) { return a.row == b.row; }),
               out->end());
    return 0;
}

// The version of the row written in another state (or the base row)
// copied into A<n> for the edit state, and hidden for it by a delete mark.
// list: the business table's columns joined by ",", made at the first call.
int copyVersion(_DB_StreamRecord* stream, const ZE_REGINFO* reg, const Version& v, int64_t state_id,
                std::u16string* list) {
    _DB_ConnectionRecord* conn = stream->conn;
    Names names(conn, reg);
    int rc = 0;
    if (list->empty()) {
        std::vector<std::u16string> columns;
        if ((rc = tableColumns(conn, reg, names.table, &columns)) != 0)
            return rc;
        for (const std::u16string& c : columns)
            *list += (list->empty() ? u"" : u",") + c;
    }
    std::u16string sql = u"INSERT INTO " + std::u16string(names.adds) + u" (" + *list + u"," +
                         kStateColumn + u") SELECT " + *list + u",:new_state FROM " +
                         (v.state == 0 ? names.table : names.adds) + u" WHERE " +
                         reg->rowid_column + u" = :row_id";
    if (v.state != 0)
        sql += std::u16string(u" AND ") + kStateColumn + u" = :version";
    dbsstate::Stmt st(conn);
    st.sda.nbnd_cols = 3;
    rc = db_stream_prepare_stmt(stream, &st.sda, sql.c_str());
    if (rc != 0)
        return rc;
    uint8_t new_state[DB_VARNUM_SLOT] = {0}, version[DB_VARNUM_SLOT] = {0};
    int32_t row = v.row;
    db_int64_to_varnumber(state_id, new_state);
    db_int64_to_varnumber(v.state, version);
    if (db_sda_bind_by_name(&st.sda, ":new_state", new_state, DB_VARNUM_SLOT, VNU, nullptr,
                            nullptr) != 0 ||
        db_sda_bind_by_name(&st.sda, ":row_id", &row, 4, INT, nullptr, nullptr) != 0 ||
        (v.state != 0 && db_sda_bind_by_name(&st.sda, ":version", version, DB_VARNUM_SLOT, VNU,
                                             nullptr, nullptr) != 0)) {
        db_stream_err(stream, db_sda_oci_error(&st.sda));
        return DB_ERR_DBMS;
    }
    rc = db_sda_execute_stmt(&st.sda, 1, DB_EXEC_DEFAULT);
    if (rc != 0) {
        db_stream_err(stream, db_sda_oci_error(&st.sda));
        ZES_print_zelerr(conn->error_log, 0, "Error copying row %d of %U into state %lld (%d).\n",
                         static_cast<int>(v.row), names.table, static_cast<long long>(state_id),
                         rc);
        return DB_ERR_DBMS;
    }
    if (db_sda_get_rpc(&st.sda) != 1)
        return kRowNotFound;
    rc = DB_registered_table_insert_delete_row(conn, static_cast<const ZE_REGINFO*>(reg), v.row,
                                               v.state, state_id);
    return streamError(stream, rc);
}

// The document ids (0: NULL) that the version of the row written in the
// state holds in the named XML columns of A<n>.
int addsDocumentIds(_DB_StreamRecord* stream, const ZE_REGINFO* reg, int32_t row, int64_t state_id,
                    const std::vector<std::u16string>& columns, std::vector<int32_t>* out) {
    _DB_ConnectionRecord* conn = stream->conn;
    Names names(conn, reg);
    out->assign(columns.size(), 0);
    if (columns.empty())
        return 0;
    std::u16string sql = u"SELECT ";
    for (size_t k = 0; k < columns.size(); ++k) {
        if (db_column_check_name(conn, columns[k].c_str()) != 0)
            return DB_ERR_NOT_IDENTIFIER;
        sql += (k == 0 ? u"" : u",") + columns[k];
    }
    sql += u" FROM " + std::u16string(names.adds) + u" WHERE " + reg->rowid_column +
           u" = :row_id AND " + kStateColumn + u" = :state";
    dbsstate::Stmt st(conn);
    st.sda.ndfn_cols = static_cast<int16_t>(columns.size());
    st.sda.nbnd_cols = 2;
    int rc = db_stream_prepare_stmt(stream, &st.sda, sql.c_str());
    if (rc != 0)
        return rc;
    int32_t id = row;
    uint8_t state[DB_VARNUM_SLOT] = {0};
    db_int64_to_varnumber(state_id, state);
    std::vector<int16_t> inds(columns.size(), 0);
    bool bound =
        db_sda_bind_by_name(&st.sda, ":row_id", &id, 4, INT, nullptr, nullptr) == 0 &&
        db_sda_bind_by_name(&st.sda, ":state", state, DB_VARNUM_SLOT, VNU, nullptr, nullptr) == 0;
    for (size_t k = 0; bound && k < columns.size(); ++k)
        bound = db_sda_define_by_pos(&st.sda, static_cast<int>(k + 1), &(*out)[k], 4, INT, &inds[k],
                                     nullptr, nullptr) == 0;
    const int fetched = bound ? db_sda_execute_and_fetch(&st.sda, 1) : -1;
    if (fetched == kNoData)
        return kRowNotFound;
    if (fetched != 0) {
        db_stream_err(stream, db_sda_oci_error(&st.sda));
        return DB_ERR_DBMS;
    }
    for (size_t k = 0; k < columns.size(); ++k)
        if (inds[k] == -1 || (*out)[k] < 0)
            (*out)[k] = 0;
    return 0;
}

// ---- Update streams ------------------------------------------------------------------

// The raster of the state's own version of a row: *raster 0 when it has
// none.
int versionRaster(_DB_StreamRecord* stream, const ZE_REGINFO* reg, const std::u16string& raster_id,
                  int32_t row, int64_t state, int32_t* raster) {
    *raster = 0;
    Names names(stream->conn, reg);
    const std::u16string sql = u"SELECT zel__." + raster_id + u" FROM " + names.adds +
                               u" zel__ WHERE zel__." + reg->rowid_column +
                               u" = :row_id AND zel__.ZEL_STATE_ID = :state_id";
    dbsstate::Stmt st(stream->conn);
    st.sda.ndfn_cols = 1;
    st.sda.nbnd_cols = 2;
    int rc = db_stream_prepare_stmt(stream, &st.sda, sql.c_str());
    if (rc != 0)
        return rc;
    int32_t id = 0, bound = row;
    int16_t ind = 0;
    uint8_t at[DB_VARNUM_SLOT] = {0};
    db_int64_to_varnumber(state, at);
    if (db_sda_bind_by_name(&st.sda, ":row_id", &bound, 4, INT, nullptr, nullptr) != 0 ||
        db_sda_bind_by_name(&st.sda, ":state_id", at, DB_VARNUM_SLOT, VNU, nullptr, nullptr) != 0 ||
        db_sda_define_by_pos(&st.sda, 1, &id, 4, INT, &ind, nullptr, nullptr) != 0) {
        db_stream_err(stream, db_sda_oci_error(&st.sda));
        return DB_ERR_DBMS;
    }
    rc = db_sda_execute_and_fetch(&st.sda, 1);
    if (rc == 1403 || rc == 100)
        return 0;
    if (rc != 0) {
        db_stream_err(stream, db_sda_oci_error(&st.sda));
        return DB_ERR_DBMS;
    }
    *raster = ind == -1 ? 0 : id;
    return 0;
}

// The adds update of the context, made once: the plain update-row edit of
// A<n> on its own stream, by row id (the last column) and state.
int makeAddsUpdate(_DB_StreamRecord* stream, Context* c) {
    DB_STREAM_LABEL label = stream->label;
    int rc = DB_stream_init(&c->sub, stream->conn, stream->user_name, label, stream->spec);
    if (rc != 0)
        return rc;
    ZE_REGINFO adds = c->reg;
    // The adds table has the business table's columns: no layer, raster or
    // XML work is wanted there.
    adds.flags &= ~(DB_REG_HAS_LAYER | DB_REG_HAS_RASTER | DB_REG_HAS_XML);
    WCHAR name[DB_NAME_OUT_UNITS];
    db_make_adds_table_name(c->reg.id, nullptr, name);
    ZES_wstrncpy(adds.table, name, sizeof adds.table / sizeof(WCHAR) - 1);
    // A GeoRaster column is not among them: its object is written after.
    std::vector<ZE_COLUMN_DEFW> defs = c->defs;
    if (c->geor)
        defs.erase(defs.begin() + c->raster);
    std::vector<WCHAR*> names;
    for (ZE_COLUMN_DEFW& d : defs)
        names.push_back(d.column_name);
    const int16_t n = static_cast<int16_t>(defs.size());
    rc = DB_stream_init_set_row(c->sub, &adds, -1, n, names.data());
    // A shape kept in the rows is written into the adds row as the layer's.
    if (rc == 0 && c->shape >= 0 && c->in_row) {
        _ZE_LayerRecord* layer = nullptr;
        rc = DB_layer_get_info(stream->conn, c->sub, c->layer_id, &layer);
        if (rc == 0)
            rc = db_edit_keep_row_layer(c->sub, layer, c->shape);
    }
    if (rc == 0)
        rc = DB_stream_init_update_buffer(c->sub, n, defs.data());
    if (rc != 0) {
        stream->xerr = c->sub->xerr;
        return rc;
    }
    c->sub_ready = true;
    return 0;
}

// The adds update names the state's rows (the update is prepared again
// for another state).
void aimAddsUpdate(Context* c, int64_t state_id) {
    DB_EditStream* e = c->sub->edit;
    if (e->state_id == state_id)
        return;
    e->state_id = state_id;
    e->update_prepared = 0;
}

// The row id of a value of the given type (32-bit).
bool rowIdOf(LONG type, const void* value, int32_t* out) {
    if (value == nullptr)
        return false;
    switch (type) {
    case ZE_INT16_TYPE:
        *out = *static_cast<const int16_t*>(value);
        return true;
    case ZE_INT32_TYPE:
        *out = *static_cast<const int32_t*>(value);
        return true;
    case ZE_INT64_TYPE:
        *out = static_cast<int32_t>(*static_cast<const int64_t*>(value));
        return true;
    case ZE_FLOAT32_TYPE:
        *out = static_cast<int32_t>(std::lround(*static_cast<const float*>(value)));
        return true;
    case ZE_FLOAT64_TYPE:
        *out = static_cast<int32_t>(std::lround(*static_cast<const double*>(value)));
        return true;
    default:
        return false;
    }
}

// The update columns this road writes: one shape and one raster at most
// (*shape and *raster their indexes, -1 none).
int checkColumns(int16_t count, const ZE_COLUMN_DEFW* defs, bool rowid_last, int16_t* shape,
                 int16_t* raster) {
    *shape = -1;
    *raster = -1;
    if (defs == nullptr || count < (rowid_last ? 2 : 1))
        return kBadValue;
    for (int16_t i = 0; i < count; ++i) {
        const LONG t = defs[i].zel_type;
        if ((t == ZE_SHAPE_TYPE && *shape >= 0) || (t == ZE_RASTER_TYPE && *raster >= 0))
            return DB_VEDIT_NOT_SERVED;
        if (t == ZE_SHAPE_TYPE)
            *shape = i;
        if (t == ZE_RASTER_TYPE)
            *raster = i;
    }
    return 0;
}

// The raster column of an updated raster: the table's own.
int rasterColumn(_DB_StreamRecord* stream, Context* c) {
    if ((c->reg.flags & DB_REG_HAS_RASTER) == 0)
        return DB_VEDIT_NOT_SERVED;
    _DB_ConnectionRecord* conn = stream->conn;
    ZE_RASCOLINFO rascol{};
    int rc = db_registration_rastercolumn(conn, static_cast<const ZE_REGINFO*>(&c->reg), &rascol);
    if (rc != 0)
        return streamError(stream, rc);
    if (!sameName(rascol.column, c->defs[c->raster].column_name))
        return DB_VEDIT_NOT_SERVED;
    if (db_column_check_name(conn, rascol.column) != 0)
        return DB_ERR_NOT_IDENTIFIER;
    c->raster_column = rascol.column;
    c->geor = db_raster_storage_kind(rascol.mask) == DB_RASTER_GEORASTER;
    c->raster_id = db_raster_id_of_column(rascol.column, rascol.mask);
    c->defs[c->raster].zel_type = ZE_INT32_TYPE;
    c->defs[c->raster].size = 10;
    return 0;
}

// The layer of an updated shape: its features must live in its feature
// table, under the layer's spatial column.
int shapeLayer(_DB_StreamRecord* stream, Context* c) {
    const ZE_REGINFO* reg = &c->reg;
    if ((reg->flags & DB_REG_HAS_LAYER) == 0)
        return DB_VEDIT_NOT_SERVED;
    _DB_ConnectionRecord* conn = stream->conn;
    WCHAR user[DB_NAME_UNITS + 1] = {0};
    DB_instance_get_current_user(conn, user);
    Names names(conn, reg);
    _ZE_LayerRecord* layer = nullptr;
    int rc = DB_layer_get_info_by_table_name(conn, stream, names.table, nullptr, user, &layer);
    if (rc != 0)
        return streamError(stream, rc);
    if (layer == nullptr)
        return DB_VEDIT_NOT_SERVED;
    const int32_t kind = db_layer_storage_of_flags(layer->eflags);
    if (!sameName(layer->spatial_column, c->defs[c->shape].column_name))
        return DB_VEDIT_NOT_SERVED;
    if (db_column_check_name(conn, layer->spatial_column) != 0)
        return DB_ERR_NOT_IDENTIFIER;
    c->layer_id = layer->layer_id;
    c->spatial = layer->spatial_column;
    // A shape kept in the rows (ST_GEOMETRY, SDO_GEOMETRY) is the version's
    // own value in its adds row, written as the layer's object there.
    if (kind == kStGeometry || kind == kSpatialType) {
        c->in_row = true;
        // The stream is bound to the layer: the extent its versions' shapes
        // cover grows the layer's when the stream ends.
        db_stream_set_layer(stream, layer);
        return 0;
    }
    if (kind != DB_LAYER_STORAGE_BINARY && kind != DB_LAYER_STORAGE_BLOB &&
        kind != DB_LAYER_STORAGE_WKB)
        return DB_VEDIT_NOT_SERVED;
    // The features the versions get grow the layer's extent too.
    db_stream_set_layer(stream, layer);
    // The adds row holds the feature's id.
    c->defs[c->shape].zel_type = ZE_INT32_TYPE;
    c->defs[c->shape].size = 10;
    return 0;
}

// The rows of the base and adds tables whose shape is the feature.
int featureReferences(_DB_StreamRecord* stream, const Context* c, int32_t fid, int32_t* count) {
    _DB_ConnectionRecord* conn = stream->conn;
    Names names(conn, &c->reg);
    const std::u16string sql =
        u"SELECT COUNT(*) FROM (SELECT " + std::u16string(c->reg.rowid_column) + u" FROM " +
        names.table + u" WHERE " + c->spatial + u" = :fid1 UNION ALL SELECT " +
        c->reg.rowid_column + u" FROM " + names.adds + u" WHERE " + c->spatial + u" = :fid2)";
    dbsstate::Stmt st(conn);
    st.sda.ndfn_cols = 1;
    st.sda.nbnd_cols = 2;
    int rc = db_stream_prepare_stmt(stream, &st.sda, sql.c_str());
    if (rc != 0)
        return rc;
    int32_t n = 0, one = fid, two = fid;
    int16_t ind = 0;
    if (db_sda_bind_by_name(&st.sda, ":fid1", &one, 4, INT, nullptr, nullptr) != 0 ||
        db_sda_bind_by_name(&st.sda, ":fid2", &two, 4, INT, nullptr, nullptr) != 0 ||
        db_sda_define_by_pos(&st.sda, 1, &n, 4, INT, &ind, nullptr, nullptr) != 0 ||
        db_sda_execute_and_fetch(&st.sda, 1) != 0) {
        db_stream_err(stream, db_sda_oci_error(&st.sda));
        return DB_ERR_DBMS;
    }
    *count = ind == -1 ? 0 : n;
    return 0;
}

void mergeExtent(_DB_StreamRecord* stream, const _DB_StreamRecord* sub);

// A new feature of the layer for the shape: *fid its id.
int newFeature(_DB_StreamRecord* stream, Context* c, _ZE_ShapeRecord* shape, int32_t* fid) {
    if (shape == nullptr)
        return kBadPointer;
    int rc = 0;
    if (c->features == nullptr) {
        rc = DB_stream_init(&c->features, stream->conn, stream->user_name, stream->label,
                            stream->spec);
        _ZE_LayerRecord* layer = nullptr;
        if (rc == 0)
            rc = DB_layer_get_info(stream->conn, stream, c->layer_id, &layer);
        if (rc == 0)
            rc = db_feature_edit_open(c->features, layer, 0);
        if (rc == 0) {
            // The layer's area lock is not taken for a state's versions;
            // the grid rows go in through the registration's edit cache.
            db_feature_edit_skip_auto_lock(c->features, 1);
            if (c->reg.id > 0)
                rc = db_spix_use_edit_cache(c->features, static_cast<int32_t>(c->reg.id));
            if (rc == 0)
                rc = db_init_insert_feature(c->features);
        }
        if (rc != 0) {
            if (c->features != nullptr) {
                if (stream->xerr.zel_error == 0)
                    stream->xerr = c->features->xerr;
                DB_stream_free(c->features);
                std::free(c->features);
                c->features = nullptr;
            }
            return streamError(stream, rc);
        }
    }
    *fid = 0;
    rc = db_bind_insert_update_feature(c->features, 0, shape, 1);
    if (rc == 0)
        rc = db_execute_insert_feature(c->features, fid);
    if (rc != 0 && stream->xerr.zel_error == 0)
        stream->xerr = c->features->xerr;
    // The new feature counts toward the stream's extent.
    if (rc == 0)
        mergeExtent(stream, c->features);
    return rc;
}

// The feature and its grid rows, used by no version any more.
int dropFeature(_DB_StreamRecord* stream, const Context* c, int32_t fid) {
    _DB_ConnectionRecord* conn = stream->conn;
    for (const bool grid : {false, true}) {
        WCHAR table[DB_NAME_OUT_UNITS];
        int rc = grid ? db_make_spix_table_name(conn, c->layer_id, table, DB_NAME_OUT_UNITS)
                      : db_make_feature_table_name(conn, c->layer_id, table, DB_NAME_OUT_UNITS);
        if (rc != 0)
            return rc;
        WCHAR sql[DB_NAME_OUT_UNITS + 64];
        ZES_wsprintf(
            sql, grid ? "DELETE FROM %U WHERE sp_fid = :fid" : "DELETE FROM %U WHERE fid = :fid",
            table);
        dbsstate::Stmt st(conn);
        st.sda.nbnd_cols = 1;
        if ((rc = db_stream_prepare_stmt(stream, &st.sda, sql)) != 0)
            return rc;
        int32_t id = fid;
        if (db_sda_bind_by_name(&st.sda, ":fid", &id, 4, INT, nullptr, nullptr) != 0 ||
            db_sda_execute_stmt(&st.sda, 1, DB_EXEC_DEFAULT) != 0) {
            db_stream_err(stream, db_sda_oci_error(&st.sda));
            return DB_ERR_DBMS;
        }
    }
    return 0;
}

// The updated XML columns: the adds row holds each one's document id.
int takeXmlColumns(Context* c) {
    c->xml_defs = c->defs;
    for (size_t i = 0; i < c->defs.size(); ++i) {
        if (c->defs[i].zel_type != ZE_XML_TYPE)
            continue;
        if ((c->reg.flags & DB_REG_HAS_XML) == 0)
            return DB_XML_COLUMN_NOT_FOUND;
        c->xml.push_back(static_cast<int16_t>(i));
        c->defs[i].zel_type = ZE_INT32_TYPE;
        c->defs[i].size = 10;
    }
    c->doc_ids.assign(c->xml.size(), 0);
    return 0;
}

// The stream the document work reads the business table's XML columns
// from, made at the first execute that needs it.
int makeDocumentWork(_DB_StreamRecord* stream, Context* c) {
    int rc = DB_stream_init(&c->docs, stream->conn, stream->user_name, stream->label, stream->spec);
    if (rc != 0)
        return rc;
    std::vector<WCHAR*> names;
    for (ZE_COLUMN_DEFW& d : c->xml_defs)
        names.push_back(d.column_name);
    const int16_t n = static_cast<int16_t>(c->xml_defs.size());
    rc = DB_stream_init_set_row(c->docs, &c->reg, -1, n, names.data());
    if (rc == 0)
        rc = DB_stream_init_update_buffer(c->docs, n, c->xml_defs.data());
    if (rc != 0) {
        if (stream->xerr.zel_error == 0)
            stream->xerr = c->docs->xerr;
        DB_stream_free(c->docs);
        std::free(c->docs);
        c->docs = nullptr;
    }
    return rc;
}

// The documents of the new values of one version, before its adds row
// takes them (c->inds and c->values hold the row): the version's own
// document that no other version uses is changed in place (or, for NULL,
// deleted once the row no longer names it: *in_place), any other value
// gets a new document under a new id, which the adds row then names.
int versionDocuments(_DB_StreamRecord* stream, Context* c, int32_t row, int64_t state_id,
                     bool* in_place) {
    *in_place = false;
    int rc = 0;
    if (c->docs == nullptr && (rc = makeDocumentWork(stream, c)) != 0)
        return rc;
    std::vector<std::u16string> columns;
    for (int16_t i : c->xml)
        columns.emplace_back(c->xml_defs[size_t(i)].column_name);
    std::vector<int32_t> held;
    if ((rc = addsDocumentIds(stream, &c->reg, row, state_id, columns, &held)) != 0)
        return streamError(stream, rc);
    std::vector<int32_t> previous(c->values.size(), 0);
    for (size_t k = 0; k < c->xml.size(); ++k)
        previous[size_t(c->xml[k])] = held[k];
    int changed = 0;
    rc = db_xml_update_state(c->docs, &c->reg, c->inds.data(), c->values.data(), previous.data(),
                             &c->doc_state, &changed);
    if (rc != 0) {
        if (stream->xerr.zel_error == 0)
            stream->xerr = c->docs->xerr;
        return rc;
    }
    for (size_t k = 0; k < c->xml.size(); ++k) {
        const size_t i = size_t(c->xml[k]);
        if (c->inds[i] != 2)
            continue;
        c->doc_ids[k] = static_cast<const ZE_XMLDOC*>(c->values[i])->xml_id;
        c->values[i] = &c->doc_ids[k];
    }
    *in_place = changed != 0;
    return 0;
}

// The common set-up: a fresh context on the stream.
int beginUpdate(_DB_StreamRecord* stream, const ZE_REGINFO* reg, int16_t count,
                const ZE_COLUMN_DEFW* defs, Form form, Context** out) {
    if (stream == nullptr || stream->conn == nullptr)
        return kBadPointer;
    DB_stream_clear_xerr(stream);
    int rc = checkRegistration(stream->conn, reg);
    const bool rowid_last = form == kRowByRow || form == kOrdered;
    int16_t shape = -1, raster = -1;
    if (rc == 0)
        rc = checkColumns(count, defs, rowid_last, &shape, &raster);
    if (rc == 0 && rowid_last && !sameName(defs[count - 1].column_name, reg->rowid_column))
        rc = kBadValue;
    // A version keeps its row's id: the row-id column is no update column.
    for (int16_t i = 0; rc == 0 && i < count - (rowid_last ? 1 : 0); ++i)
        if (sameName(defs[i].column_name, reg->rowid_column))
            rc = kBadValue;
    if (rc != 0)
        return rc;
    if ((rc = db_stream_add_close_hook(stream, closeHook)) != 0)
        return rc;
    delete static_cast<Context*>(stream->edit_context);
    stream->edit_context = nullptr;
    auto* c = new Context;
    stream->edit_context = c;
    c->form = form;
    c->reg = *reg;
    c->count = count;
    c->defs.assign(defs, defs + count);
    if (!rowid_last) {
        // The row id follows the update columns in the adds update.
        ZE_COLUMN_DEFW id{};
        ZES_wstrncpy(id.column_name, reg->rowid_column, ZE_MAX_COLUMN_LEN - 1);
        id.zel_type = ZE_INT32_TYPE;
        id.size = 10;
        c->defs.push_back(id);
    }
    c->shape = shape;
    if (shape >= 0 && (rc = shapeLayer(stream, c)) != 0)
        return rc;
    c->raster = raster;
    if (raster >= 0 && (rc = rasterColumn(stream, c)) != 0)
        return rc;
    if ((rc = takeXmlColumns(c)) != 0)
        return rc;
    *out = c;
    return 0;
}

Context* contextOf(_DB_StreamRecord* stream) {
    return stream != nullptr ? static_cast<Context*>(stream->edit_context) : nullptr;
}

// The extent a sub-stream's writes covered merged into the stream's.
void mergeExtent(_DB_StreamRecord* stream, const _DB_StreamRecord* sub) {
    if (sub->extent_minx > sub->extent_maxx || sub->extent_miny > sub->extent_maxy)
        return;
    db_layer_update_extent(stream, sub->extent_minx, sub->extent_miny, sub->extent_maxx,
                           sub->extent_maxy, sub->extent_minz, sub->extent_minm, sub->extent_maxz,
                           sub->extent_maxm);
}

// One version changed in the edit state: copied first when another state
// wrote it, then its adds row takes the values.
int updateVersion(_DB_StreamRecord* stream, Context* c, const Version& v, int64_t state_id,
                  const int16_t* indicators, void** values) {
    int rc = 0;
    if (v.state != state_id && (rc = copyVersion(stream, &c->reg, v, state_id, &c->columns)) != 0)
        return rc;
    c->inds.assign(indicators, indicators + c->count);
    c->values.assign(values, values + c->count);
    if (c->form == kWhere || c->form == kSetRow) {
        c->row_value = v.row;
        c->inds.push_back(2);
        c->values.push_back(&c->row_value);
    }
    // A new shape is a new feature: the old one may be another version's;
    // it goes when no other row uses it.
    bool drop_old = false;
    if (c->shape >= 0 && !c->in_row) {
        int32_t users = 0;
        if (v.shape != -1 && (rc = featureReferences(stream, c, v.shape, &users)) != 0)
            return rc;
        drop_old = v.shape != -1 && users <= 1;
        c->values[c->shape] = &c->shape_value;
        if (indicators[c->shape] == 2 &&
            (rc = newFeature(stream, c, static_cast<_ZE_ShapeRecord*>(values[c->shape]),
                             &c->shape_value)) != 0)
            return rc;
    }
    // A new raster id: the raster the version held goes when no other row
    // or version refers to it any more.
    int32_t old_raster = 0;
    if (c->raster >= 0) {
        if ((rc = versionRaster(stream, &c->reg, c->raster_id, v.row, state_id, &old_raster)) != 0)
            return rc;
        c->raster_value = 0;
        if (indicators[c->raster] == 2) {
            const auto* words = static_cast<const int32_t*>(values[c->raster]);
            if (words == nullptr)
                return kBadPointer;
            c->raster_value = words[3];
        }
        c->values[c->raster] = &c->raster_value;
    }
    bool docs_in_place = false;
    if (!c->xml.empty() && (rc = versionDocuments(stream, c, v.row, state_id, &docs_in_place)) != 0)
        return rc;
    if (c->geor && c->raster >= 0) {
        // The object follows the adds update.
        c->inds.erase(c->inds.begin() + c->raster);
        c->values.erase(c->values.begin() + c->raster);
    }
    // With the object alone to write, the object's write is the update.
    const bool object_only = c->geor && c->raster >= 0 && c->inds.size() == 1;
    rc = object_only ? 0
                     : DB_stream_execute_update_row(c->sub, c->inds.data(), c->values.data(), 1,
                                                    c->reg.rowid_column, 0);
    if (rc == 0 && c->geor && c->raster >= 0) {
        Names names(stream->conn, &c->reg);
        rc = db_geor_write_version_object(stream, names.adds, c->raster_column.c_str(),
                                          c->reg.rowid_column, v.row, state_id,
                                          indicators[c->raster] == 2);
    }
    if (rc == DB_NO_ROWS_UPDATED)
        rc = kRowNotFound; // the version read a moment ago is gone
    // The shapes the adds update wrote count toward the stream's extent.
    if (rc == 0 && c->in_row)
        mergeExtent(stream, c->sub);
    if (rc != 0 && stream->xerr.zel_error == 0)
        stream->xerr = c->sub->xerr;
    if (rc == 0 && drop_old)
        rc = dropFeature(stream, c, v.shape);
    if (rc == 0 && old_raster > 0 && !(indicators[c->raster] == 2 && c->raster_value == old_raster))
        rc = streamError(stream,
                         db_rastercolumn_delete_raster_if_unused(
                             stream->conn, static_cast<const ZE_REGINFO*>(&c->reg), old_raster));
    if (rc == 0 && docs_in_place) {
        rc = db_xml_finish_update_state(c->docs, &c->reg, &c->doc_state);
        if (rc != 0 && stream->xerr.zel_error == 0)
            stream->xerr = c->docs->xerr;
    }
    return rc;
}

} // namespace

int DB_stream_update_state_init(_DB_StreamRecord* stream, const ZE_REGINFO* reg, int16_t count,
                                const ZE_COLUMN_DEFW* defs, const WCHAR* where) {
    try {
        const WCHAR* clause = nullptr;
        if (db_edit_user_clause(where, &clause) != 0)
            return -42;
        Context* c = nullptr;
        int rc = beginUpdate(stream, reg, count, defs, kWhere, &c);
        if (rc != 0)
            return rc;
        c->has_where = clause != nullptr;
        if (clause != nullptr)
            c->where = clause;
        return 0;
    } catch (const std::bad_alloc&) {
        return DB_ERR_NO_MEMORY;
    }
}

int DB_stream_set_row_state_init(_DB_StreamRecord* stream, const ZE_REGINFO* reg, int16_t count,
                                 const ZE_COLUMN_DEFW* defs, int32_t row_id) {
    if (row_id <= 0)
        return kBadValue;
    try {
        Context* c = nullptr;
        int rc = beginUpdate(stream, reg, count, defs, kSetRow, &c);
        if (rc == 0)
            c->row_id = row_id;
        return rc;
    } catch (const std::bad_alloc&) {
        return DB_ERR_NO_MEMORY;
    }
}

int DB_stream_update_row_state_init(_DB_StreamRecord* stream, const ZE_REGINFO* reg, int16_t count,
                                    const ZE_COLUMN_DEFW* defs) {
    try {
        Context* c = nullptr;
        return beginUpdate(stream, reg, count, defs, kRowByRow, &c);
    } catch (const std::bad_alloc&) {
        return DB_ERR_NO_MEMORY;
    }
}

int DB_stream_update_ordered_state_init(_DB_StreamRecord* stream, const ZE_REGINFO* reg,
                                        const int32_t* ids, int32_t id_count, int16_t count,
                                        const ZE_COLUMN_DEFW* defs) {
    if (ids == nullptr)
        return kBadPointer;
    if (id_count < 1 || id_count > kMaxIds)
        return kBadValue;
    try {
        Context* c = nullptr;
        int rc = beginUpdate(stream, reg, count, defs, kOrdered, &c);
        if (rc == 0)
            c->ids.assign(ids, ids + id_count);
        return rc;
    } catch (const std::bad_alloc&) {
        return DB_ERR_NO_MEMORY;
    }
}

int DB_stream_execute_update_state(_DB_StreamRecord* stream, const ZE_REGINFO* reg,
                                   const ZE_STATEINFO* state, const int16_t* indicators,
                                   void** values, int32_t log_file) {
    Context* c = contextOf(stream);
    if (c == nullptr || reg == nullptr || state == nullptr || indicators == nullptr ||
        values == nullptr)
        return kBadPointer;
    if (state->state_id <= 0 || reg->id != c->reg.id)
        return kBadValue;
    try {
        DB_stream_clear_xerr(stream);
        _DB_ConnectionRecord* conn = stream->conn;
        // A log file named with the row becomes the stream's automatic log.
        int rc = db_autolog_begin(stream, log_file);
        if (rc == 0 && !c->sub_ready)
            rc = makeAddsUpdate(stream, c);
        if (rc == 0)
            aimAddsUpdate(c, state->state_id);
        // The deletes table is held against a trim of the state tree.
        if (rc == 0)
            rc = streamError(stream,
                             db_table_lock_against_trim(conn, static_cast<const ZE_REGINFO*>(reg)));
        if (rc != 0)
            return rc;
        View view{stream, &c->reg, state};
        if (c->shape >= 0 && !c->in_row)
            view.shape_column = c->spatial.c_str();
        std::vector<Version> rows;
        int32_t named = 0;
        if (c->form == kRowByRow || c->form == kOrdered) {
            const int16_t last = static_cast<int16_t>(c->count - 1);
            if (indicators[last] != 2 || !rowIdOf(c->defs[last].zel_type, values[last], &named))
                return kBadValue;
        }
        switch (c->form) {
        case kWhere:
            rc = readVersions(view, c->has_where ? c->where.c_str() : nullptr, true, &rows);
            break;
        case kSetRow:
            rc = readListedVersions(view, &c->row_id, 1, &rows);
            break;
        case kRowByRow:
            rc = readListedVersions(view, &named, 1, &rows);
            break;
        case kOrdered:
            if (!c->queued) {
                std::vector<Version> seen;
                rc = readListedVersions(view, c->ids.data(), static_cast<int32_t>(c->ids.size()),
                                        &seen);
                for (const Version& v : seen)
                    c->queue.push_back(v.row);
                c->queued = rc == 0;
            }
            if (rc != 0 || c->next >= c->queue.size())
                return rc; // every listed row has come
            if (c->queue[c->next] != named) {
                ZES_print_zelerr(conn->error_log, 0,
                                 "In DB_stream_execute_update_state(), performing an ordered "
                                 "update on %U\n*** Expected row id %d, received row id %d ***\n",
                                 c->reg.table, static_cast<int>(c->queue[c->next]),
                                 static_cast<int>(named));
                return DB_VEDIT_ROW_NOT_EXPECTED;
            }
            ++c->next;
            rc = readListedVersions(view, &named, 1, &rows);
            break;
        }
        if (rc != 0)
            return rc;
        for (const Version& v : rows) {
            if ((rc = updateVersion(stream, c, v, state->state_id, indicators, values)) != 0)
                return rc;
            // The version's row to the automatic log: its row id, and its
            // feature id (the row id of a layer keeping shapes in its rows).
            LONG row = v.row;
            LONG fid = c->in_row       ? v.row
                       : c->shape >= 0 ? (indicators[c->shape] == 2 ? c->shape_value : 0)
                                       : v.shape;
            if ((rc = S_autolog_ids(stream, &fid, 1, &row, 1)) != 0)
                return rc;
        }
        if (rows.empty() && (c->form == kWhere || c->form == kSetRow))
            return DB_NO_ROWS_UPDATED;
        return 0;
    } catch (const std::bad_alloc&) {
        return DB_ERR_NO_MEMORY;
    }
}

namespace {

// The one version of the row a versioned update stream (where-clause,
// set-row or row-by-row form) edits, as the edit state of `state` sees it
// (its raster id in the shape's place): 0 with *found false when no row is
// selected, -83 for more than one.
int updateRowVersion(_DB_StreamRecord* stream, const ZE_REGINFO* reg, const _DB_StateSelect* state,
                     const STREAM_ROW* row, Version* out, bool* found) {
    *found = false;
    Context* c = contextOf(stream);
    if (c == nullptr || state == nullptr || state->source_state_id <= 0 || reg->id != c->reg.id ||
        c->raster < 0 || c->form == kOrdered)
        return kBadPointer;
    DB_stream_clear_xerr(stream);
    _DB_ConnectionRecord* conn = stream->conn;
    ZE_STATEINFO info{};
    info.state_id = state->source_state_id;
    info.lineage_name = state->source_lineage_name;
    View view{stream, &c->reg, &info};
    view.shape_column = c->raster_id.c_str(); // the raster id in its place
    std::vector<Version> rows;
    int rc = 0;
    int32_t named = 0;
    switch (c->form) {
    case kWhere:
        rc = readVersions(view, c->has_where ? c->where.c_str() : nullptr, true, &rows);
        break;
    case kSetRow:
        rc = readListedVersions(view, &c->row_id, 1, &rows);
        break;
    default: {
        const int16_t last = static_cast<int16_t>(c->count - 1);
        if (row == nullptr || row->values == nullptr || row->num_columns != c->count ||
            !rowIdOf(c->defs[last].zel_type, row->values[last], &named))
            return kBadValue;
        rc = readListedVersions(view, &named, 1, &rows);
        break;
    }
    }
    if (rc != 0 || rows.empty())
        return rc;
    // One raster is written for one row.
    if (rows.size() > 1) {
        ZES_print_zelerr(conn->error_log, 0, "\nError: %s\n       %s\n",
                         "DB_stream_query_raster_id", "selection not unique");
        return DB_RASTER_SELECTION_NOT_UNIQUE;
    }
    *out = rows[0];
    *found = true;
    return 0;
}

} // namespace

int db_vedit_update_version(_DB_StreamRecord* stream, const ZE_REGINFO* reg,
                            const _DB_StateSelect* state, const STREAM_ROW* row, int32_t* row_id,
                            int64_t* version) {
    if (stream == nullptr || stream->conn == nullptr || reg == nullptr || row_id == nullptr ||
        version == nullptr)
        return kBadPointer;
    *row_id = 0;
    *version = 0;
    try {
        Version v{};
        bool found = false;
        const int rc = updateRowVersion(stream, reg, state, row, &v, &found);
        if (rc == 0 && found) {
            *row_id = v.row;
            *version = v.state;
        }
        return rc;
    } catch (const std::bad_alloc&) {
        return DB_ERR_NO_MEMORY;
    }
}

int db_vedit_query_raster_id(_DB_StreamRecord* stream, const ZE_REGINFO* reg,
                             const _DB_StateSelect* state, const STREAM_ROW* row, LONG* raster_id) {
    if (stream == nullptr || stream->conn == nullptr || reg == nullptr || raster_id == nullptr)
        return kBadPointer;
    *raster_id = 0;
    try {
        _DB_ConnectionRecord* conn = stream->conn;
        Version v{};
        bool found = false;
        int rc = updateRowVersion(stream, reg, state, row, &v, &found);
        if (rc != 0 || !found)
            return rc;
        const Context* c = contextOf(stream);
        if (v.shape <= 0 || v.state != state->source_state_id)
            return 0; // no raster, or an older version's: the version gets its own
        // The version's raster, unless another row or version holds it too.
        Names names(conn, &c->reg);
        const std::u16string& r = c->raster_id;
        const std::u16string sql = u"SELECT COUNT(*) FROM (SELECT zel__." + r + u" FROM " +
                                   names.table + u" zel__ WHERE zel__." + r +
                                   u" = :r UNION ALL SELECT zel__." + r + u" FROM " + names.adds +
                                   u" zel__ WHERE zel__." + r + u" = :r)";
        dbsstate::Stmt st(conn);
        st.sda.ndfn_cols = 1;
        st.sda.nbnd_cols = 1;
        if ((rc = db_stream_prepare_stmt(stream, &st.sda, sql.c_str())) != 0)
            return rc;
        int32_t id = v.shape, users = 0;
        int16_t ind = 0;
        if (db_sda_bind_by_name(&st.sda, ":r", &id, 4, INT, nullptr, nullptr) != 0 ||
            db_sda_define_by_pos(&st.sda, 1, &users, 4, INT, &ind, nullptr, nullptr) != 0 ||
            db_sda_execute_and_fetch(&st.sda, 1) != 0) {
            db_stream_err(stream, db_sda_oci_error(&st.sda));
            return DB_ERR_DBMS;
        }
        *raster_id = users == 1 ? v.shape : 0;
        return 0;
    } catch (const std::bad_alloc&) {
        return DB_ERR_NO_MEMORY;
    }
}

// ---- Deletes ---------------------------------------------------------------------------

namespace {

// The documents of an adds row that a delete removes: those no other
// version uses are set aside before the row goes and deleted after it.
struct OwnDocuments {
    DB_XmlStateDelete ctx{};
    std::vector<std::u16string> columns;
    ~OwnDocuments() { db_xml_state_delete_free(&ctx); }
    int init(_DB_StreamRecord* stream, const ZE_REGINFO* reg) {
        int rc = db_xml_state_delete_init(stream, reg, &ctx);
        for (int32_t k = 0; rc == 0 && k < ctx.count; ++k)
            columns.emplace_back(ctx.columns[k].column);
        return rc;
    }
    int setAside(_DB_StreamRecord* stream, const ZE_REGINFO* reg, int32_t row, int64_t state) {
        if (ctx.count == 0)
            return 0;
        std::vector<int32_t> ids;
        int rc = addsDocumentIds(stream, reg, row, state, columns, &ids);
        for (int32_t k = 0; rc == 0 && k < ctx.count; ++k) {
            ctx.columns[k].doc_ids[0] = ids[size_t(k)];
            ctx.columns[k].inds[0] = ids[size_t(k)] > 0 ? 0 : -1;
        }
        if (rc == 0)
            rc = db_state_delete_xml(stream, reg, &ctx, 0);
        return rc;
    }
    int remove(_DB_StreamRecord* stream) {
        if (ctx.count == 0)
            return 0;
        ctx.rows = 1;
        return db_state_delete_xmldocs(stream, &ctx);
    }
};

// The versions removed in the edit state: a version the state wrote leaves
// its adds row (with the shape and the raster no other version uses), any
// other gets a delete mark.
int deleteVersions(_DB_StreamRecord* stream, const ZE_REGINFO* reg, const ZE_STATEINFO* state,
                   const WCHAR* clause, bool with_params, const int32_t* ids, int32_t count) {
    if (stream == nullptr || stream->conn == nullptr || reg == nullptr || state == nullptr)
        return kBadPointer;
    if (state->state_id <= 0)
        return kBadValue;
    _DB_ConnectionRecord* conn = stream->conn;
    DB_stream_clear_xerr(stream);
    int rc = checkRegistration(conn, reg);
    if (rc != 0)
        return rc;
    const auto* r = static_cast<const ZE_REGINFO*>(reg);
    // The raster column names the raster of a removed version.
    std::u16string raster_column;
    if (reg->flags & DB_REG_HAS_RASTER) {
        ZE_RASCOLINFO rascol{};
        if ((rc = streamError(stream, db_registration_rastercolumn(conn, r, &rascol))) != 0)
            return rc;
        if (db_column_check_name(conn, rascol.column) != 0)
            return DB_ERR_NOT_IDENTIFIER;
        raster_column = db_raster_id_of_column(rascol.column, rascol.mask);
    }
    // The layer tells which value refers to a version's shape.
    View view{stream, reg, state};
    LONG layer_id = 0;
    std::u16string shape_column;
    if (reg->flags & DB_REG_HAS_LAYER) {
        WCHAR user[DB_NAME_UNITS + 1] = {0};
        DB_instance_get_current_user(conn, user);
        Names names(conn, reg);
        _ZE_LayerRecord* layer = nullptr;
        rc = DB_layer_get_info_by_table_name(conn, stream, names.table, nullptr, user, &layer);
        if (rc != 0)
            return streamError(stream, rc);
        if (layer != nullptr) {
            layer_id = layer->layer_id;
            const int32_t kind = db_layer_storage_of_flags(layer->eflags);
            shape_column = kind == kStGeometry || kind == kSpatialType
                               ? std::u16string(reg->rowid_column)
                               : std::u16string(layer->spatial_column);
            if (db_column_check_name(conn, shape_column.c_str()) != 0)
                return DB_ERR_NOT_IDENTIFIER;
            view.shape_column = shape_column.c_str();
        }
    }
    if ((rc = streamError(stream, db_table_lock_against_trim(conn, r))) != 0)
        return rc;
    std::vector<Version> rows;
    rc = ids != nullptr ? readListedVersions(view, ids, count, &rows)
                        : readVersions(view, clause, with_params, &rows);
    if (rc != 0)
        return rc;
    OwnDocuments docs;
    if ((reg->flags & DB_REG_HAS_XML) && (rc = docs.init(stream, reg)) != 0)
        return streamError(stream, rc);
    for (const Version& v : rows) {
        if (v.state != state->state_id) {
            rc = DB_registered_table_insert_delete_row(conn, r, v.row, v.state, state->state_id);
            if (rc != 0)
                return streamError(stream, rc);
            continue;
        }
        // A version the state wrote goes with its documents and its raster
        // when no other row or version refers to them.
        if ((rc = docs.setAside(stream, reg, v.row, v.state)) != 0)
            return streamError(stream, rc);
        int32_t raster = 0;
        if (!raster_column.empty() &&
            (rc = versionRaster(stream, reg, raster_column, v.row, v.state, &raster)) != 0)
            return rc;
        rc = DB_registered_table_delete_adds_row(conn, stream, r, layer_id, v.row, state->state_id,
                                                 v.shape, nullptr, 0);
        if (rc == 0)
            rc = docs.remove(stream);
        if (rc == 0 && raster > 0)
            rc = db_rastercolumn_delete_raster_if_unused(conn, r, raster);
        if (rc != 0)
            return streamError(stream, rc);
    }
    return rows.empty() ? kNoRowsDeleted : 0;
}

} // namespace

int DB_stream_delete_state_where(_DB_StreamRecord* stream, const ZE_REGINFO* reg,
                                 const WCHAR* where, const ZE_STATEINFO* state) {
    try {
        const WCHAR* clause = nullptr;
        if (db_edit_user_clause(where, &clause) != 0)
            return -42;
        return deleteVersions(stream, reg, state, clause, true, nullptr, 0);
    } catch (const std::bad_alloc&) {
        return DB_ERR_NO_MEMORY;
    }
}

int DB_stream_delete_state_by_ids(_DB_StreamRecord* stream, const ZE_REGINFO* reg,
                                  const int32_t* ids, int32_t count, const ZE_STATEINFO* state) {
    if (ids == nullptr)
        return kBadPointer;
    if (count < 1 || count > kMaxIds)
        return kBadValue;
    try {
        return deleteVersions(stream, reg, state, nullptr, false, ids, count);
    } catch (const std::bad_alloc&) {
        return DB_ERR_NO_MEMORY;
    }
}

int DB_stream_execute_delete_state(_DB_StreamRecord* stream, const ZE_REGINFO* reg,
                                   const ZE_STATEINFO* state) {
    DB_EditStream* e = stream != nullptr ? stream->edit : nullptr;
    if (e == nullptr || e->kind != DB_EDIT_DELETE)
        return kBadPointer;
    try {
        return deleteVersions(stream, reg, state, e->where, true, nullptr, 0);
    } catch (const std::bad_alloc&) {
        return DB_ERR_NO_MEMORY;
    }
}

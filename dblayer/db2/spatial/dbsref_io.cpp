// Spatial references of a DB2 instance (dbsref_io.h).
#include "dbsref_io.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "dbcli.h"
#include "dbconn.h"
#include "dbconnect.h"
#include "dberror.h"
#include "dbget_layer.h"
#include "dbgse_sp.h"
#include "dbname.h"
#include "dbstream.h"
#include "shapegeom.h"
#include "zel_errors.h"
#include "zelcheck.h"
#include "zelerrlog.h"
#include "zelrecdefs.h"
#include "zelwstr.h"

using namespace db2cli;

namespace {

// These bits describe the reference itself and not its stored object flags. The getter masks them
// off and the setter keeps them as they stand, so they neither reach the auxiliary row nor get
// overwritten from it.
constexpr int32_t kStatusBits = SG_COORDREF_NO_CLUSTER_TOL | DB_COORDREF_NOT_SET;
// Both the stride of SrefRows::definition and the length given to the driver in defineRows; the
// two have to stay equal or rows after the first would be read from the wrong place.
constexpr int kDefinitionBytes = 2048;

// What the lookup compares, from a coordinate reference.
struct SrefKey {
    // The order is shared with the markers of the lookup's WHERE text and with the select list of
    // S_sref_query, which are bound and defined in a loop; a change here needs the same change
    // there.
    double v[7]; // false x, false y, xy units, false z, z units, false m, m units
    // XY, Z, M. 0 stands for no tolerance, which is also what COALESCE gives for a reference
    // without an auxiliary row.
    double tol[3];
    int32_t flags;
    // Filled by keyOf and not left empty: a reference without a description gets the text UNKNOWN.
    char definition[SG_DESCRIPTION_MAX + 1];
};

// A failing getter, a negative value and a NaN all come out as 0. The test is written as !(t > 0)
// because a NaN would slip past t <= 0, and it would then compare unequal even to itself.
double toleranceOf(int (*get)(SG_COORDREF, double*), SG_COORDREF ref) {
    double t = 0;
    if (get(ref, &t) != 0 || !(t > 0))
        t = 0;
    return t;
}

// Brings a reference into the form that is compared and stored. The lookup, the memo comparison
// and writeAux go through here, so what writeAux stores is what a later lookup of the same
// reference asks for.
void keyOf(SG_COORDREF ref, SrefKey* k) {
    std::memset(k, 0, sizeof *k);
    SgCoordRefGetXY(ref, &k->v[0], &k->v[1], &k->v[2]);
    SgCoordRefGetZ(ref, &k->v[3], &k->v[4]);
    SgCoordRefGetM(ref, &k->v[5], &k->v[6]);
    k->tol[0] = toleranceOf(SgCoordRefGetXYClusterTol, ref);
    k->tol[1] = toleranceOf(SgCoordRefGetZClusterTol, ref);
    k->tol[2] = toleranceOf(SgCoordRefGetMClusterTol, ref);
    k->flags = db_coordref_get_object_flags(ref);
    // rowToRecord treats this same text as no definition, so a reference without a system keeps
    // that state when it is written and read back.
    if (SgCoordRefGetDescription(ref, k->definition) != 0 || k->definition[0] == 0)
        std::strcpy(k->definition, "UNKNOWN");
}

// The memo answers for an equal reference: the same grid and system and
// also the same tolerances and object flags, which the grid comparison
// leaves out.
bool sameReference(SG_COORDREF a, SG_COORDREF b) {
    // The grid comparison comes first; the two keys are built just for references that already
    // agree on it.
    if (!SgCoordRefIsEqual(a, b))
        return false;
    SrefKey ka, kb;
    keyOf(a, &ka);
    keyOf(b, &kb);
    // Exact comparison of doubles works here because the memo is a duplicate of a reference looked
    // up earlier, and toleranceOf has already turned NaN into 0.
    return ka.flags == kb.flags && ka.tol[0] == kb.tol[0] && ka.tol[1] == kb.tol[1] &&
           ka.tol[2] == kb.tol[2] && std::strcmp(ka.definition, kb.definition) == 0;
}

int newRef(SG_COORDREF* out) {
    const int rc = SgCoordRefCreate(out);
    if (rc != 0) {
        *out = nullptr;
        // Memory failure has an engine code of its own; other shape library errors go through the
        // general mapping. With *out null, a record whose reference could not be made can still be
        // passed to DB_spatial_ref_info_free.
        return rc == SG_OUT_OF_MEMORY ? ZE_OUT_OF_SVMEM : ZES_map_shape_error_to_zel(rc);
    }
    return 0;
}

// The outcome of an auxiliary procedure: 0 (committed), or the engine code
// of its message code (-20998..-20001: code + 20000; else -51) with the
// extended error set, or the CLI failure's code.
int auxOutcome(_DB_ConnectionRecord* conn, DB_CLI_DEF* def, int rc, int32_t code, SQLLEN code_ind,
               const WCHAR* text, SQLLEN text_ind, const WCHAR* procedure) {
    // The driver's result is judged first, since the code and the message say something about the
    // procedure only once the call has run.
    if (rc != 0) {
        db_cli_set_xerr(conn, def);
        return rc;
    }
    // A null code counts as success, the same as 0.
    if (code_ind != SQL_NULL_DATA && code != 0) {
        // Runs before the range test because the error record has to be filled for both kinds of
        // code.
        const int mapped =
            db_cli_set_sp_xerr(conn, def, code, text_ind == SQL_NULL_DATA ? u"" : text, procedure);
        // A code in this band already carries an engine code, so that one is returned and the
        // extended code is cleared. For example -20254 stands for -254, while -438 lies outside
        // the band and comes back as ZE_DBMS_ERROR.
        if (code >= -20998 && code <= -20001) {
            conn->xerr.ext_error = 0;
            return mapped;
        }
        return ZE_DBMS_ERROR;
    }
    db_commit_ddlsql(conn);
    return 0;
}

// zel_insert_sref_ax or zel_update_sref_ax for the reference of srid.
int writeAux(_DB_ConnectionRecord* conn, const char* procedure, int32_t srid, SG_COORDREF ref) {
    // The fixed text around the name takes 22 units (5 for the call word and its space, 17 for the
    // markers with their spaces), so the 32 extra units leave room for the terminator too.
    WCHAR name[DB_NAME_OUT_UNITS], sql[DB_NAME_OUT_UNITS + 32];
    db_make_proc_name(conn, procedure, nullptr, name);
    // The markers are bound by position: id, flags, the three tolerances, then the two outputs,
    // code and message. The binds below have to keep this order.
    ZES_wsprintf(sql, "call %U (?,?,?,?,?,?,?) ", name);
    SrefKey k;
    keyOf(ref, &k);
    int32_t id = srid, flags = k.flags, code = 0;
    SQLLEN id_ind = 0, flags_ind = 0, code_ind = 0, text_ind = 0;
    // Counted in two-byte units with one more for the terminator, and zeroed so that it reads as
    // an empty text if the procedure sets nothing.
    WCHAR text[DB_CLI_SP_MSG_BYTES / 2 + 1] = {0};
    DB_CLI_DEF def;
    db_cli_init(conn, &def);
    int rc = db_cli_prepare_stmt(&def, sql);
    if (rc == 0)
        rc = db_cli_bind_by_pos(&def, SQL_C_SLONG, SQL_INTEGER, 0, &id, 0, &id_ind);
    if (rc == 0)
        rc = db_cli_bind_by_pos(&def, SQL_C_SLONG, SQL_INTEGER, 0, &flags, 0, &flags_ind);
    // No indicator is given: an absent tolerance is sent as 0, not as null.
    for (int i = 0; rc == 0 && i < 3; ++i)
        rc = db_cli_bind_by_pos(&def, SQL_C_DOUBLE, SQL_DOUBLE, 0, &k.tol[i], 0, nullptr);
    if (rc == 0)
        rc = db_cli_bind_output_by_pos(&def, SQL_C_SLONG, SQL_INTEGER, 0, &code, 0, &code_ind);
    if (rc == 0)
        rc = db_cli_bind_output_by_pos(&def, SQL_C_WCHAR, SQL_VARCHAR, DB_CLI_SP_MSG_BYTES / 2,
                                       text, DB_CLI_SP_MSG_BYTES / 2 + 1, &text_ind);
    if (rc == 0)
        rc = db_cli_execute_stmt(&def, 1);
    WCHAR wproc[40];
    ZES_wsprintf(wproc, "%s", procedure);
    // The outcome is taken before the statement is freed, because a driver error is read out of
    // def.
    rc = auxOutcome(conn, &def, rc, code, code_ind, text, text_ind, wproc);
    db_cli_free(&def);
    return rc;
}

// One fetched block of S_sref_query.
struct SrefRows {
    int32_t id[DB_SREF_FETCH_ROWS];
    WCHAR description[DB_SREF_FETCH_ROWS][ZE_SPATIALREF_DESCRIPTION_LEN];
    WCHAR auth_name[DB_SREF_FETCH_ROWS][ZE_SPATIALREF_AUTH_NAME_LEN];
    int32_t auth_srid[DB_SREF_FETCH_ROWS];
    // Stored by column for the block fetch: value k of row i is v[k][i], so each v[k] is one
    // contiguous array that can be handed to the driver.
    double v[7][DB_SREF_FETCH_ROWS];
    char definition[DB_SREF_FETCH_ROWS][kDefinitionBytes];
    int32_t flags[DB_SREF_FETCH_ROWS];
    double tol[3][DB_SREF_FETCH_ROWS];
    // The first index is the select list position: 0 id, 1 description, 2 and 3 authority name and
    // id, 4 to 10 the grid, 11 definition, 12 flags, 13 to 15 tolerances.
    SQLLEN ind[16][DB_SREF_FETCH_ROWS];
};

// No column number is passed, so the calls have to follow the select list of S_sref_query one by
// one. The first failure stops the chain and its code is returned.
int defineRows(DB_CLI_DEF* def, SrefRows* r) {
    int rc = db_cli_define_by_pos(def, SQL_C_SLONG, r->id, 0, r->ind[0]);
    if (rc == 0)
        rc = db_cli_define_by_pos(def, SQL_C_WCHAR, r->description, ZE_SPATIALREF_DESCRIPTION_LEN,
                                  r->ind[1]);
    if (rc == 0)
        rc = db_cli_define_by_pos(def, SQL_C_WCHAR, r->auth_name, ZE_SPATIALREF_AUTH_NAME_LEN,
                                  r->ind[2]);
    if (rc == 0)
        rc = db_cli_define_by_pos(def, SQL_C_SLONG, r->auth_srid, 0, r->ind[3]);
    for (int i = 0; rc == 0 && i < 7; ++i)
        rc = db_cli_define_by_pos(def, SQL_C_DOUBLE, r->v[i], 0, r->ind[4 + i]);
    if (rc == 0)
        rc = db_cli_define_by_pos(def, SQL_C_CHAR, r->definition, kDefinitionBytes, r->ind[11]);
    if (rc == 0)
        rc = db_cli_define_by_pos(def, SQL_C_SLONG, r->flags, 0, r->ind[12]);
    for (int i = 0; rc == 0 && i < 3; ++i)
        rc = db_cli_define_by_pos(def, SQL_C_DOUBLE, r->tol[i], 0, r->ind[13 + i]);
    return rc;
}

bool isNull(SQLLEN ind) {
    return ind == SQL_NULL_DATA;
}

// Row i of the block as a record with a coordinate reference of its own.
int rowToRecord(const SrefRows& r, int i, ZE_SPATIALREFINFO* out) {
    // Zeroing leaves the handle null until newRef succeeds, and it keeps the last unit of both
    // texts 0, since the copies below stop one unit short of the buffers.
    std::memset(out, 0, sizeof *out);
    out->srid = r.id[i];
    if (!isNull(r.ind[1][i]))
        ZES_wstrncpy(out->description, r.description[i], ZE_SPATIALREF_DESCRIPTION_LEN - 1);
    if (!isNull(r.ind[2][i]))
        ZES_wstrncpy(out->auth_name, r.auth_name[i], ZE_SPATIALREF_AUTH_NAME_LEN - 1);
    out->auth_srid = isNull(r.ind[3][i]) ? 0 : r.auth_srid[i];
    int rc = newRef(&out->coordref);
    if (rc != 0)
        return rc;
    SG_COORDREF ref = out->coordref;
    const char* definition = isNull(r.ind[11][i]) ? "" : r.definition[i];
    // An empty or UNKNOWN definition leaves the new reference without a system; this mirrors the
    // text that keyOf puts in.
    if (definition[0] != 0 && std::strcmp(definition, "UNKNOWN") != 0)
        SgCoordRefSetByDescription(ref, definition);
    double v[7];
    for (int k = 0; k < 7; ++k)
        v[k] = isNull(r.ind[4 + k][i]) ? 0 : r.v[k][i];
    SgCoordRefSetXY(ref, v[0], v[1], v[2]);
    SgCoordRefSetZ(ref, v[3], v[4]);
    SgCoordRefSetM(ref, v[5], v[6]);
    SgCoordRefSetSrId(ref, r.id[i]);
    int (*set[3])(SG_COORDREF, double) = {SgCoordRefSetXYClusterTol, SgCoordRefSetZClusterTol,
                                          SgCoordRefSetMClusterTol};
    for (int k = 0; k < 3; ++k) {
        // Covers the null that the outer join gives for a reference without an auxiliary row, as
        // well as stored values that are not positive.
        const double t = isNull(r.ind[13 + k][i]) || !(r.tol[k][i] > 0) ? 0 : r.tol[k][i];
        set[k](ref, t);
    }
    // Goes through the setter and not straight to the flag word, so status bits that the calls
    // above may have changed are kept.
    db_coordref_set_object_flags(ref, isNull(r.ind[12][i]) ? 0 : r.flags[i]);
    return 0;
}

} // namespace

// A null reference or an unreadable flag word gives 0, the same answer as a reference without
// object flags.
int32_t db_coordref_get_object_flags(SG_COORDREF ref) {
    int32_t flags = 0;
    if (ref == nullptr || SgCoordRefGetFlags(ref, &flags) != 0)
        return 0;
    return flags & ~kStatusBits;
}

void db_coordref_set_object_flags(SG_COORDREF ref, int32_t object_flags) {
    int32_t flags = 0;
    if (ref == nullptr || SgCoordRefGetFlags(ref, &flags) != 0)
        return;
    // Status bits come from the present word and the rest from the argument. Object flags that are
    // set now but absent from the argument are therefore cleared, and status bits in the argument
    // are ignored.
    SgCoordRefSetFlags(ref, (flags & kStatusBits) | (object_flags & ~kStatusBits));
}

// ---- The lookup ------------------------------------------------------------------------

int db_get_srid(_DB_ConnectionRecord* conn, _DB_StreamRecord* stream, SG_COORDREF ref, LONG* srid) {
    // The stream may be null: the lookup then runs without a memo.
    if (conn == nullptr || ref == nullptr || srid == nullptr)
        return ZE_INVALID_POINTER;
    // A hit is answered without building or running a statement. Only matches are put in the memo,
    // so a reference that was not found is asked for again each time.
    if (stream != nullptr && stream->sref_memo != nullptr &&
        sameReference(stream->sref_memo, ref)) {
        *srid = stream->sref_memo_srid;
        return 0;
    }
    // The 640 units hold the fixed text and the two reserved ids; lengthening the statement means
    // checking this size.
    WCHAR srs[DB_NAME_OUT_UNITS], aux[DB_NAME_OUT_UNITS], sql[2 * DB_NAME_OUT_UNITS + 640];
    db_make_srid_table_name(conn, srs);
    db_make_spatial_reference_aux_table_name(conn, aux);
    // The outer join keeps references that have no auxiliary row: their null flags match any flags
    // and their tolerances compare as 0. Ids from 2000000000 to 2000001000, both ends included,
    // are left out. The twelve markers are the seven grid values, the definition, the flags and
    // the three tolerances, and the grid has to match exactly.
    ZES_wsprintf(sql,
                 "SELECT sr.srs_id FROM %U sr LEFT OUTER JOIN %U sra ON sr.srs_id = sra.srs_id "
                 "WHERE (sr.srs_id < %d OR sr.srs_id > %d) AND sr.x_offset = ? AND sr.y_offset = "
                 "? AND sr.x_scale = ? AND sr.z_offset = ? AND sr.z_scale = ? AND sr.m_offset = ? "
                 "AND sr.m_scale = ? AND sr.definition = ? AND (sra.object_flags = ? OR "
                 "sra.object_flags IS NULL) AND COALESCE(sra.xycluster_tol,0.0) = ? AND "
                 "COALESCE(sra.zcluster_tol,0.0) = ? AND COALESCE(sra.mcluster_tol,0.0) = ?",
                 srs, aux, static_cast<int>(DB_SREF_RESERVED_LOW),
                 static_cast<int>(DB_SREF_RESERVED_HIGH));
    SrefKey k;
    keyOf(ref, &k);
    // The definition is passed as a terminated string, so the driver finds its length itself. The
    // size below counts the terminator as well: 8 for UNKNOWN.
    SQLLEN def_ind = SQL_NTS, flags_ind = 0, id_ind = 0;
    const SQLULEN bytes = std::strlen(k.definition) + 1;
    int32_t found = 0;
    DB_CLI_DEF def;
    db_cli_init(conn, &def);
    int rc = db_cli_prepare_stmt(&def, sql);
    for (int i = 0; rc == 0 && i < 7; ++i)
        rc = db_cli_bind_by_pos(&def, SQL_C_DOUBLE, SQL_DOUBLE, 0, &k.v[i], 0, nullptr);
    if (rc == 0)
        rc = db_cli_bind_by_pos(&def, SQL_C_CHAR, SQL_VARCHAR, bytes, k.definition,
                                static_cast<SQLLEN>(bytes), &def_ind);
    if (rc == 0)
        rc = db_cli_bind_by_pos(&def, SQL_C_SLONG, SQL_INTEGER, 0, &k.flags, 0, &flags_ind);
    for (int i = 0; rc == 0 && i < 3; ++i)
        rc = db_cli_bind_by_pos(&def, SQL_C_DOUBLE, SQL_DOUBLE, 0, &k.tol[i], 0, nullptr);
    if (rc == 0)
        rc = db_cli_define_by_pos(&def, SQL_C_SLONG, &found, 0, &id_ind);
    // One row is enough. The statement has no ORDER BY, so among several equal references the one
    // delivered first is taken.
    if (rc == 0)
        rc = db_cli_execute_fetch(&def);
    // The end of rows is an answer here, not an error. For real failures the driver's error is
    // copied to the connection before the handle is freed.
    if (rc != 0 && rc != DB_CLI_END_OF_ROWS) {
        ZES_print_zelerr(conn->error_log, 0, "db_get_srid() Execute error (%d).\n", rc);
        db_dberr_of(conn, &def);
        db_cli_free(&def);
        return ZE_DBMS_ERROR;
    }
    int32_t flags = 0;
    SgCoordRefGetFlags(ref, &flags);
    // Once the query has run, the caller's reference loses its not-set bit, whether or not a match
    // was found. This precedes the duplication below, so the memo is made from the updated
    // reference.
    SgCoordRefSetFlags(ref, flags & ~int32_t(DB_COORDREF_NOT_SET));
    db_cli_free(&def);
    if (rc == DB_CLI_END_OF_ROWS)
        return DB_SREF_NOT_FOUND;
    *srid = found;
    // The memo is a duplicate because the caller stays free to change or release its own handle.
    // It is completed before the old one is freed, so a failure on the way leaves the stream with
    // its earlier, still valid pair of reference and id.
    if (stream != nullptr) {
        SG_COORDREF memo = nullptr;
        if ((rc = newRef(&memo)) != 0)
            return rc;
        if ((rc = SgCoordRefDuplicate(ref, memo)) != 0) {
            SgCoordRefFree(memo);
            return rc == SG_OUT_OF_MEMORY ? ZE_OUT_OF_SVMEM : ZES_map_shape_error_to_zel(rc);
        }
        if (stream->sref_memo != nullptr)
            SgCoordRefFree(stream->sref_memo);
        stream->sref_memo = memo;
        stream->sref_memo_srid = found;
    }
    return 0;
}

// The record is read without a null check, so callers have to pass a valid one;
// DB_spatial_ref_create tests it beforehand.
int S_sref_get_srid(_DB_ConnectionRecord* conn, const ZE_SPATIALREFINFO* sref, LONG* srid) {
    const int rc = db_get_srid(conn, nullptr, sref->coordref, srid);
    return rc == DB_SREF_NOT_FOUND ? static_cast<int>(DB_SREF_NOEXIST) : rc;
}

// ---- Writing ------------------------------------------------------------------------------

int DB_spatial_ref_create(_DB_ConnectionRecord* conn, ZE_SPATIALREFINFO* sref) {
    if (conn == nullptr || sref == nullptr || sref->coordref == nullptr)
        return ZE_INVALID_POINTER;
    // Clears what an earlier call left, so that the extended error read afterwards belongs to this
    // one.
    DB_instance_clear_xerr(conn);
    LONG id = 0;
    int rc = S_sref_get_srid(conn, sref, &id);
    if (rc == 0) {
        sref->srid = id;
        return DB_SREF_EXISTS;
    }
    // Only a clear "none exists" leads on to the insert; a failed lookup must not create a
    // possible duplicate.
    if (rc != DB_SREF_NOEXIST)
        return rc;
    // The extender goes first because it hands out the id, and the auxiliary row is keyed by that
    // id.
    if ((rc = db_sp_gsespatialref_def_insert(conn, sref->coordref, &id)) != 0) {
        sref->srid = 0;
        return rc;
    }
    sref->srid = id;
    SgCoordRefSetSrId(sref->coordref, static_cast<int32_t>(id));
    return writeAux(conn, "zel_insert_sref_ax", static_cast<int32_t>(id), sref->coordref);
}

namespace {

// The extender's system of the record's id in place, then its auxiliary row.
int S_sref_update(_DB_ConnectionRecord* conn, const ZE_SPATIALREFINFO* sref) {
    // A refusal by the extender ends the update here, before the auxiliary row is touched.
    const int rc = db_sp_gsespatialref_def_alter(conn, sref);
    if (rc != 0)
        return rc;
    return writeAux(conn, "zel_update_sref_ax", static_cast<int32_t>(sref->srid), sref->coordref);
}

} // namespace

int DB_spatial_ref_alter(_DB_ConnectionRecord* conn, const ZE_SPATIALREFINFO* sref) {
    if (conn == nullptr || sref == nullptr || sref->coordref == nullptr)
        return ZE_INVALID_POINTER;
    DB_instance_clear_xerr(conn);
    // Unlike the create, this runs no lookup for an equal reference first.
    return S_sref_update(conn, sref);
}

int DB_spatial_ref_delete(_DB_ConnectionRecord* conn, LONG srid) {
    if (conn == nullptr)
        return ZE_INVALID_POINTER;
    DB_instance_clear_xerr(conn);
    // The extender decides whether the reference may go. The auxiliary row is removed after that,
    // so a refusal leaves both places as they were.
    int rc = db_sp_gsespatialref_def_delete(conn, srid);
    if (rc != 0)
        return rc;
    WCHAR name[DB_NAME_OUT_UNITS], sql[DB_NAME_OUT_UNITS + 32];
    db_make_proc_name(conn, "zel_delete_sref_ax", nullptr, name);
    ZES_wsprintf(sql, "call %U (?,?,?) ", name);
    // Narrowed because the marker is a 32-bit integer.
    int32_t id = static_cast<int32_t>(srid), code = 0;
    SQLLEN id_ind = 0, code_ind = 0, text_ind = 0;
    WCHAR text[DB_CLI_SP_MSG_BYTES / 2 + 1] = {0};
    DB_CLI_DEF def;
    db_cli_init(conn, &def);
    rc = db_cli_prepare_stmt(&def, sql);
    if (rc == 0)
        rc = db_cli_bind_by_pos(&def, SQL_C_SLONG, SQL_INTEGER, 0, &id, 0, &id_ind);
    if (rc == 0)
        rc = db_cli_bind_output_by_pos(&def, SQL_C_SLONG, SQL_INTEGER, 0, &code, 0, &code_ind);
    if (rc == 0)
        rc = db_cli_bind_output_by_pos(&def, SQL_C_WCHAR, SQL_VARCHAR, DB_CLI_SP_MSG_BYTES / 2,
                                       text, DB_CLI_SP_MSG_BYTES / 2 + 1, &text_ind);
    if (rc == 0)
        rc = db_cli_execute_stmt(&def, 1);
    if (rc != 0) {
        // The error has to be copied while def still exists; the transaction is then ended with
        // the extender's delete already done.
        db_dberr_of(conn, &def);
        db_cli_free(&def);
        db_transaction_commit(conn);
        return ZE_DBMS_ERROR;
    }
    if (code_ind != SQL_NULL_DATA && code != 0) {
        // For example -20256 is returned as -256 with extended code 0, while -438 is returned as
        // ZE_DBMS_ERROR with -438 kept as the extended code.
        const bool engine = code >= -20998 && code <= -20001;
        db_set_xerr_fields(&conn->xerr, engine ? code + 20000 : ZE_DBMS_ERROR, engine ? 0 : code,
                           text_ind == SQL_NULL_DATA ? nullptr : text, u"zel_delete_sref_ax");
        db_cli_free(&def);
        return engine ? code + 20000 : ZE_DBMS_ERROR;
    }
    db_cli_free(&def);
    db_commit_ddlsql(conn);
    return 0;
}

// ---- Reading ------------------------------------------------------------------------------

int S_sref_query(_DB_ConnectionRecord* conn, const WCHAR* where, LONG srid,
                 ZE_SPATIALREFINFO** list, LONG* count) {
    // Once the pointers are accepted, both outputs are emptied before any step that can fail, so a
    // caller may free the list after an error as well.
    if (conn == nullptr || list == nullptr || count == nullptr)
        return ZE_INVALID_POINTER;
    *list = nullptr;
    *count = 0;
    WCHAR srs[DB_NAME_OUT_UNITS], aux[DB_NAME_OUT_UNITS];
    db_make_srid_table_name(conn, srs);
    db_make_spatial_reference_aux_table_name(conn, aux);
    const size_t where_units = where != nullptr ? ZES_wstrlen(where) : 0;
    // Grows with the WHERE text; the keyword, its spaces and the terminator fit into the fixed
    // reserve.
    std::vector<WCHAR> sql(2 * DB_NAME_OUT_UNITS + 640 + where_units);
    // Sixteen columns, in the order defineRows expects them.
    ZES_wsprintf(sql.data(), sql.size(),
                 "SELECT  sr.srs_id srid, sr.description desc, sr.organization auth_name, "
                 "sr.organization_coordsys_id auth_srid, sr.x_offset falsex, sr.y_offset falsey, "
                 "sr.x_scale xyunits, sr.z_offset falsez, sr.z_scale zunits, sr.m_offset falsem, "
                 "sr.m_scale munits, sr.definition srtext, sra.object_flags, sra.xycluster_tol, "
                 "sra.zcluster_tol, sra.mcluster_tol FROM %U sr LEFT OUTER JOIN %U sra ON "
                 "sr.srs_id = sra.srs_id ",
                 srs, aux);
    if (where_units > 0) {
        size_t at = ZES_wstrlen(sql.data());
        const char16_t kWhere[] = u" WHERE ";
        for (const char16_t* p = kWhere; *p; ++p)
            sql[at++] = *p;
        // Copied unit by unit and not through the formatter, so a percent sign in the text stays
        // plain text.
        for (size_t i = 0; i < where_units; ++i)
            sql[at++] = where[i];
        sql[at] = 0;
    }
    // On the heap because of its size: the definitions alone take 100 times 2048, or 204800 bytes.
    auto* rows = new (std::nothrow) SrefRows;
    if (rows == nullptr)
        return ZE_OUT_OF_SVMEM;
    // Destroying the vector does not release the coordinate references in it; each exit below
    // either frees them or passes them on.
    std::vector<ZE_SPATIALREFINFO> out;
    int32_t id = static_cast<int32_t>(srid);
    SQLLEN id_ind = 0;
    DB_CLI_DEF def;
    db_cli_init(conn, &def);
    int rc = db_cli_prepare_stmt(&def, sql.data());
    // The id is bound whenever there is a WHERE text, so such a text is expected to hold one
    // marker.
    if (rc == 0 && where_units > 0)
        rc = db_cli_bind_by_pos(&def, SQL_C_SLONG, SQL_INTEGER, 0, &id, 0, &id_ind);
    if (rc == 0)
        rc = defineRows(&def, rows);
    if (rc == 0)
        rc = db_cli_execute_stmt(&def, DB_SREF_FETCH_ROWS);
    // No rows at execution is not an error; the fetch below then settles the result.
    if (rc == DB_CLI_NO_ROWS)
        rc = 0;
    // The normal way out is the end-of-rows code; leaving with another code means failure. With
    // 250 references the body handles blocks of 100, 100 and 50.
    while (rc == 0 && (rc = db_cli_fetch(&def)) == 0) {
        const int got = static_cast<int>(db_cli_get_num_rows(&def));
        for (int i = 0; rc == 0 && i < got && i < DB_SREF_FETCH_ROWS; ++i) {
            try {
                // An exception from the growing vector becomes a return code, so the row block,
                // the statement and the records made so far are still released below.
                out.emplace_back();
            } catch (...) {
                rc = ZE_OUT_OF_SVMEM;
                break;
            }
            // The record is in the vector before it is filled, so one that fails halfway is
            // covered by the cleanup too.
            rc = rowToRecord(*rows, i, &out.back());
        }
    }
    delete rows;
    if (rc != DB_CLI_END_OF_ROWS) {
        // A memory failure keeps its code. Other failures are reported as ZE_DBMS_ERROR, with the
        // details taken from the statement.
        if (rc != ZE_OUT_OF_SVMEM && rc != 0) {
            db_dberr_of(conn, &def);
            rc = ZE_DBMS_ERROR;
        }
        db_cli_free(&def);
        for (ZE_SPATIALREFINFO& s : out)
            DB_spatial_ref_info_free(&s);
        return rc;
    }
    db_cli_free(&def);
    if (out.empty())
        return 0;
    // Comes from calloc because DB_spatial_ref_info_list_free releases it with free.
    auto* block =
        static_cast<ZE_SPATIALREFINFO*>(std::calloc(out.size(), sizeof(ZE_SPATIALREFINFO)));
    if (block == nullptr) {
        for (ZE_SPATIALREFINFO& s : out)
            DB_spatial_ref_info_free(&s);
        return ZE_OUT_OF_SVMEM;
    }
    // A plain byte copy moves ownership of the handles to the block; the vector's own copies just
    // disappear.
    std::memcpy(block, out.data(), out.size() * sizeof *block);
    *list = block;
    *count = static_cast<LONG>(out.size());
    return 0;
}

int DB_spatial_ref_get_info(_DB_ConnectionRecord* conn, LONG srid, ZE_SPATIALREFINFO* sref) {
    if (conn == nullptr || sref == nullptr)
        return ZE_INVALID_POINTER;
    DB_instance_clear_xerr(conn);
    ZE_SPATIALREFINFO* list = nullptr;
    LONG count = 0;
    int rc = S_sref_query(conn, u"sr.srs_id = ?", srid, &list, &count);
    if (rc != 0)
        return rc;
    if (count == 0)
        return DB_SREF_NOEXIST;
    // The old handle is freed only after the new record has been read, so a failed read leaves the
    // caller's record unchanged. The caller's coordref has to be null or a valid handle on entry.
    DB_spatial_ref_info_free(sref);
    *sref = list[0];
    // The record now owns this handle; without the null, freeing the list would release it under
    // the caller.
    list[0].coordref = nullptr;
    DB_spatial_ref_info_list_free(list, count);
    return 0;
}

int DB_spatial_ref_get_info_list(_DB_ConnectionRecord* conn, ZE_SPATIALREFINFO** list,
                                 LONG* count) {
    if (conn == nullptr || list == nullptr || count == nullptr)
        return ZE_INVALID_POINTER;
    DB_instance_clear_xerr(conn);
    return S_sref_query(conn, nullptr, 0, list, count);
}

// Releases the handle, not the record. Setting it to null makes a second call on the same record
// do nothing.
void DB_spatial_ref_info_free(ZE_SPATIALREFINFO* sref) {
    if (sref != nullptr && sref->coordref != nullptr) {
        SgCoordRefFree(sref->coordref);
        sref->coordref = nullptr;
    }
}

// Fits the block that S_sref_query returns; a null list is accepted whatever the count.
void DB_spatial_ref_info_list_free(ZE_SPATIALREFINFO* list, LONG count) {
    for (LONG i = 0; list != nullptr && i < count; ++i)
        DB_spatial_ref_info_free(&list[i]);
    std::free(list);
}

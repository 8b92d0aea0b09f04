// Layer definitions by plain SQL (dblayer_io_def.h).

#include "dblayer_io_def.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "OraDriver.h"
#include "dbadm_util.h"
#include "dbconn.h"
#include "dbenvp_io.h"
#include "dberror.h"
#include "dbget_layer.h"
#include "dblayer_cache.h"
#include "dblayer_io.h"
#include "dbmisc_io.h"
#include "dbname.h"
#include "dboci.h"
#include "dbs_state_block.h"
#include "dbsdo_meta.h"
#include "dbsql_binds.h"
#include "dbsref_io.h"
#include "dbstgeom_meta.h"
#include "dbstgeom_sref.h"
#include "dbutil.h"
#include "shapegeom.h"
#include "zelerror.h"
#include "zellayer.h"
#include "zelwstr.h"

using dbadm::logf;
using dbadm::sqlf;

namespace {

// Oracle code 3114 means not connected to the database, and 1092 means the instance ended and cut
// the session off. After either no further statement can run on the connection, so callers report
// DB_CONNECTION_LOST in place of a statement error.
bool lost(int code) {
    return code == 3114 || code == 1092;
}

// A prepare that failed: -69 when the connection is gone, else the code
// (logged with the message when one is given).
int prepareFailed(_DB_ConnectionRecord* conn, DB_SDA_DEF& sda, int rc, const std::u16string& log) {
    // The Oracle code is read from the statement itself. A lost connection is noted in xerr and
    // returned without a log line. There is no rollback in here, so a caller with changes pending
    // has to undo them itself.
    const DB_OCI_ERROR e = db_sda_oci_error(&sda);
    if (lost(e.code)) {
        conn->xerr.zel_error = DB_CONNECTION_LOST;
        return DB_CONNECTION_LOST;
    }
    // The text goes in as an argument and not as the format, because some callers put whole SQL
    // statements into it and a percent sign there would be taken for a conversion.
    if (!log.empty())
        logf(conn, "%U", log.c_str());
    // The prepare's own result goes back unchanged. Callers hand it on as it is, whereas they turn
    // execute failures into ZE_DBMS_ERROR.
    return rc;
}

// An execute that failed: recorded and logged; the Oracle code.
int executeFailed(_DB_ConnectionRecord* conn, DB_SDA_DEF& sda, const char* format) {
    // The format needs exactly one %d, which receives the Oracle code. The error is copied out of
    // the statement first, so what is logged, recorded in the connection and returned is the same
    // code.
    const DB_OCI_ERROR e = db_sda_oci_error(&sda);
    logf(conn, format, static_cast<int>(e.code));
    dberr(conn, e);
    dbadm::logDbmsError(conn);
    return e.code;
}

// Runs a plain statement: 0 or the Oracle code (recorded).
int plain(_DB_ConnectionRecord* conn, const std::u16string& sql) {
    // Serves statements whose values are already in the text and that return no rows. It records
    // the error but logs nothing and does not roll back; the callers choose the message and what
    // happens to the transaction.
    dbsstate::Stmt st(conn);
    int rc = db_sda_prepare_stmt(&st.sda, sql.c_str());
    if (rc == 0)
        rc = db_sda_execute_stmt(&st.sda, 1, DB_EXEC_DEFAULT);
    // Result 0 is the sole success here. A caller that tolerates a particular code, as
    // db_find_srid() does with 1403, has to test for it.
    if (rc == 0)
        return 0;
    const DB_OCI_ERROR e = db_sda_oci_error(&st.sda);
    dberr(conn, e);
    // A failure can come without an Oracle code, so the call's own result stands in and a failed
    // statement does not come back as 0.
    return e.code ? e.code : rc;
}

// Drops each space wherever it stands, not just at the ends: "MY TAB " becomes "MYTAB". Tabs and
// line breaks stay. A null pointer gives an empty string, which DB_layers_def_insert() refuses as
// a missing table name.
std::u16string withoutBlanks(const WCHAR* s) {
    std::u16string out;
    for (; s && *s; ++s)
        if (*s != u' ')
            out.push_back(*s);
    return out;
}

// The result of one bound statement.
struct Outcome {
    int rc = 0;         // 0, the prepare's result, or the execute's Oracle code
    // Tells the callers how to read rc: after a failed prepare it goes back to their own caller as
    // it is, after a failed execute it is an Oracle code that they map to ZE_DBMS_ERROR or a more
    // specific result.
    bool parse = false; // the prepare failed
};

// Prepares sql (a failure: -69 when the connection is gone, else logged
// with parse_log), binds what fill adds and executes once; a failed execute
// is recorded and logged with exec_log unless its code is quiet.
template <typename F>
Outcome bound(_DB_ConnectionRecord* conn, const std::u16string& sql,
              const std::u16string& parse_log, const char* exec_log, F fill, int quiet = -1) {
    // The statement lives just for this call, so the values that fill binds must stay valid until
    // the execute is over. The lambdas capture by reference, which works because they run before
    // bound() returns.
    dbsstate::Stmt st(conn);
    Outcome o;
    int rc = db_sda_prepare_stmt(&st.sda, sql.c_str());
    if (rc != 0) {
        o.rc = prepareFailed(conn, st.sda, rc, parse_log);
        o.parse = true;
        return o;
    }
    DbBinds b(st.sda);
    fill(b);
    // DbBinds gathers the outcome of the binds in rc. When one has failed the execute is skipped,
    // and the error takes the same path as a failed execute, with parse still false.
    rc = b.rc;
    if (rc == 0)
        rc = db_sda_execute_stmt(&st.sda, 1, DB_EXEC_DEFAULT);
    if (rc != 0) {
        const DB_OCI_ERROR e = db_sda_oci_error(&st.sda);
        o.rc = e.code ? e.code : rc;
        // A quiet code is neither recorded nor logged but is still returned in rc.
        // DB_layers_def_insert() passes 1, the unique constraint violation, since a duplicate
        // layer is an answer to its caller and not a database fault.
        if (o.rc != quiet)
            executeFailed(conn, st.sda, exec_log);
    }
    return o;
}

// The changeable LAYERS values an update binds (plain or through the package).
void bindChangeable(DbBinds& b, const _ZE_LayerRecord* layer) {
    // Shared by DB_layers_def_update() and DB_sp_layers_def_update(), so the placeholder names
    // must match both texts. The layer's id, owner, table, spatial column and creation date are
    // absent: an update does not change them. A value added here needs a placeholder in both
    // statements.
    b.text(":description", layer->description, true);
    b.f64(":gsize1", layer->grid[0]);
    b.f64(":gsize2", layer->grid[1]);
    b.f64(":gsize3", layer->grid[2]);
    b.f64(":minx", layer->envelope.minx);
    b.f64(":miny", layer->envelope.miny);
    b.f64(":maxx", layer->envelope.maxx);
    b.f64(":maxy", layer->envelope.maxy);
    b.i32(":eflags", static_cast<int32_t>(layer->eflags));
    b.i32(":layer_mask", static_cast<int32_t>(layer->layer_flags));
    b.text(":layer_config", layer->config_keyword, true);
    b.i32(":optimal_array_size", layer->optimal_array_size, true);
    // Bound as NULL and not taken from the record, so each update clears the stored statistics
    // date.
    b.null(":stats_date");
    b.i32(":minimum_id", static_cast<int32_t>(layer->minimum_id));
}

// The layers that use the srid of a layer (primary or secondary; raster
// columns are not kept by this layer yet): 0, a failed prepare's result,
// or the fetch's Oracle code (recorded and logged with exec_log).
int countSridUsers(_DB_ConnectionRecord* conn, int id, int32_t* users,
                   const std::u16string& parse_log, const char* exec_log) {
    // Tells an update whether a spatial reference may be changed in place. The layer counts
    // itself, so 1 means no other layer uses its srid. With layers 5 and 8 both on srid 3 the
    // result for either is 2, and it is also 2 for layer 5 when 8 has srid 3 as its secondary.
    // DISTINCT keeps a layer that matches in both columns from counting twice.
    WCHAR layers[DB_NAME_OUT_UNITS];
    db_make_layer_table_name(conn, layers);
    dbsstate::Stmt st(conn);
    // One output column, the count. The number is set before the prepare, as readOldLayers() does
    // with its 30.
    st.sda.ndfn_cols = 1;
    *users = 0;
    int rc = db_sda_prepare_stmt(
        &st.sda, sqlf("SELECT COUNT(DISTINCT a.layer_id) FROM %U a WHERE a.srid = (SELECT srid "
                      "FROM %U WHERE layer_id = %d) OR  a.secondary_srid = (SELECT srid FROM %U "
                      "WHERE layer_id = %d)",
                      layers, layers, id, layers, id)
                     .c_str());
    // A failed prepare rolls back right here, while a failed fetch leaves that to the caller.
    // Callers tell the two apart by sign: a negative result is passed on, a positive Oracle code
    // becomes ZE_DBMS_ERROR.
    if (rc != 0) {
        rc = prepareFailed(conn, st.sda, rc, parse_log);
        db_transaction_rollback(conn);
        return rc;
    }
    rc = db_sda_define_by_pos(&st.sda, 1, users, 4, oradrv::ext::INT, nullptr, nullptr, nullptr);
    if (rc == 0)
        rc = db_sda_execute_and_fetch(&st.sda, 1);
    // Code 24347 is Oracle's warning that an aggregate met NULL values. The count has been
    // delivered all the same, so it is accepted.
    if (rc != 0 && rc != 24347)
        return executeFailed(conn, st.sda, exec_log);
    return 0;
}

// The 22 LAYERS values every insert binds (plain or through the package).
void bindLayerRow(DbBinds& b, const _ZE_LayerRecord* layer, const std::u16string& table, LONG cdate,
                  LONG srid) {
    // Used for the plain INSERT and for the insert_layer block, so the names must occur in both.
    // The table name, creation time and srid are parameters because the callers work them out
    // first: the name cleaned of blanks, the time from the database and the srid by looking up the
    // layer's reference.
    b.i32(":layer_id", layer->layer_id);
    b.text(":description", layer->description, true);
    // The database name is stored as NULL in LAYERS even if the record has one;
    // DB_sp_layers_def_insert() writes it to the two catalog columns of the geometry row instead.
    b.null(":database_name");
    b.text(":table_name", table.c_str());
    b.text(":owner", layer->owner);
    b.text(":spatial_column", layer->spatial_column);
    b.i32(":eflags", static_cast<int32_t>(layer->eflags));
    b.i32(":layer_mask", static_cast<int32_t>(layer->layer_flags));
    b.f64(":gsize1", layer->grid[0]);
    b.f64(":gsize2", layer->grid[1]);
    b.f64(":gsize3", layer->grid[2]);
    b.f64(":minx", layer->envelope.minx);
    b.f64(":miny", layer->envelope.miny);
    b.f64(":maxx", layer->envelope.maxx);
    b.f64(":maxy", layer->envelope.maxy);
    b.i32(":cdate", cdate);
    b.text(":layer_config", layer->config_keyword, true);
    b.i32(":optimal_array_size", layer->optimal_array_size, true);
    b.null(":stats_date");
    b.i32(":minimum_id", static_cast<int32_t>(layer->minimum_id));
    b.i32(":srid", srid);
    b.i32(":base_layer_id", layer->base_layer_id);
}

// The feature table of a layer without its owner: the business table for
// the SDO kinds, else F<n>.
std::u16string featureTableOf(const _ZE_LayerRecord* layer, const std::u16string& table) {
    // For the SDO and topology kinds the shapes sit in the business table, so its name is returned
    // unchanged. Any other kind, ST_GEOMETRY included, gets a name built from the layer id: layer
    // 42 gives "F42".
    const int32_t kind = db_layer_storage_of_flags(layer->eflags);
    return (kind == DB_LAYER_STORAGE_SDO || kind == DB_LAYER_STORAGE_TOPO)
               ? table
               : sqlf("F%d", static_cast<int>(layer->layer_id));
}

} // namespace

// Returns the srid of a stored reference equal to ref, or stores ref under a new number. When it
// has to store one, it commits, and with that also whatever the caller has pending on the
// connection. Call it before the first change that must remain undoable. The result is 0, a
// lookup's or prepare's own code, DB_CONNECTION_LOST or ZE_DBMS_ERROR.
int db_find_srid(_DB_ConnectionRecord* conn, SG_COORDREF ref, LONG* srid) {
    if (!conn || !ref || !srid)
        return ZE_INVALID_POINTER;
    try {
        int rc = db_get_srid(conn, ref, srid, 0);
        // Result -1 is the one that leads on to storing a new reference. A match (0) and any other
        // failure end the call here, before a lock is taken.
        if (rc != -1)
            return rc;
        DB_SrefValues v{};
        // The values are taken from ref before the table is locked, so a reference that can't be
        // read costs no lock.
        if ((rc = db_sref_values(ref, &v)) != 0)
            return rc;
        WCHAR table[DB_NAME_OUT_UNITS];
        db_make_srid_table_name(conn, table);
        // The exclusive lock keeps other sessions from adding rows between drawing the next number
        // and inserting it; otherwise two sessions could come up with the same srid. Oracle holds
        // it until the transaction ends, which is why the exits below all commit, the failing ones
        // too.
        rc = plain(conn, sqlf("LOCK TABLE %U IN EXCLUSIVE MODE", table));
        // Code 1403, no data found, does not count as a failed lock.
        if (rc != 0 && rc != 1403) {
            db_transaction_commit(conn);
            return lost(rc) ? int{DB_CONNECTION_LOST} : int{ZE_DBMS_ERROR};
        }
        LONG next = 0;
        if ((rc = db_sref_next_srid(conn, &next)) != 0) {
            logf(conn, "db_find_srid() OCI Execute error (%d).\n", rc);
            dbadm::logDbmsError(conn);
            db_transaction_commit(conn);
            return ZE_DBMS_ERROR;
        }
        // The values are bound by name, so the order of the columns need not match the order in
        // which db_sref_bind_values() adds them. That call has to supply the twelve values besides
        // :srid.
        const std::u16string sql = sqlf(
            "INSERT INTO %U (srid,falsex,falsey,xyunits,falsez,zunits,falsem,munits,"
            "xycluster_tol,zcluster_tol,mcluster_tol,object_flags,srtext) VALUES (:srid,:falsex,"
            ":falsey,:xyunits,:falsez,:zunits,:falsem,:munits,:xycluster_tol,:zcluster_tol,"
            ":mcluster_tol,:object_flags,:srtext)",
            table);
        const Outcome o =
            bound(conn, sql, sqlf("db_find_srid() OCI oparse error: %U\n", sql.c_str()),
                  "db_find_srid() OCI Execute error (%d).\n", [&](DbBinds& b) {
                      b.i32(":srid", next);
                      db_sref_bind_values(b, v);
                  });
        if (o.rc != 0) {
            db_transaction_commit(conn);
            return o.parse ? o.rc : ZE_DBMS_ERROR;
        }
        // On this path the caller gets the number after the commit has succeeded, so it cannot
        // build on a reference row that was not stored.
        if (db_transaction_commit(conn) != 0)
            return ZE_DBMS_ERROR;
        *srid = next;
        return 0;
    } catch (...) {
        // The strings built here can throw, and no exception may leave a function that reports by
        // code. Whatever is thrown is returned as the out of memory result; the other functions do
        // the same.
        return ZE_OUT_OF_SVMEM;
    }
}

// Stores a layer as two rows, one in LAYERS and one in GEOMETRY_COLUMNS, and commits them
// together, so a failure of the second insert also undoes the first. A spatial reference made on
// the way was committed by db_find_srid() and stays even if the layer's own rows fail.
int DB_layers_def_insert(_DB_ConnectionRecord* conn, const _ZE_LayerRecord* layer) {
    if (!conn || !layer)
        return ZE_INVALID_POINTER;
    try {
        db_clear_zel_error(conn);
        // The cleaned name is used for both rows and for the feature table name. If one of them
        // took layer->table directly, later lookups that join the two tables by name could miss.
        const std::u16string table = withoutBlanks(layer->table);
        if (table.empty())
            return DB_TABLE_NAME_EMPTY;
        LONG cdate = 0, srid = 0;
        int rc = DB_dbms_current_time(conn, &cdate);
        if (rc != 0)
            return rc;
        // This must come before the first insert: db_find_srid() may commit, and in between the
        // two inserts it would make half a layer permanent.
        if ((rc = db_find_srid(conn, layer->coordref, &srid)) != 0)
            return rc;
        WCHAR layers[DB_NAME_OUT_UNITS], geocols[DB_NAME_OUT_UNITS];
        db_make_layer_table_name(conn, layers);
        db_make_geocol_table_name(conn, geocols);
        {
            const std::u16string sql = sqlf(
                "INSERT INTO %U (layer_id,description,database_name,table_name,owner,"
                "spatial_column,eflags,layer_mask,gsize1,gsize2,gsize3,minx,miny,maxx,maxy,cdate,"
                "layer_config,optimal_array_size,stats_date,minimum_id,srid,base_layer_id) VALUES "
                "(:layer_id,:description,:database_name,:table_name,:owner,:spatial_column,"
                ":eflags,:layer_mask,:gsize1,:gsize2,:gsize3,:minx,:miny,:maxx,:maxy,:cdate,"
                ":layer_config,:optimal_array_size,:stats_date,:minimum_id,:srid,:base_layer_id)",
                layers);
            const Outcome o = bound(
                conn, sql, u"DB_layers_def_insert OCI oparse error.\n",
                "DB_layers_insert_def() OCI Execute error (%d).\n",
                [&](DbBinds& b) { bindLayerRow(b, layer, table, cdate, srid); }, 1);
            // Nothing of the layer has been inserted when the first prepare fails, so there is no
            // rollback on this exit.
            if (o.parse)
                return o.rc;
            // Code 1 is the unique constraint violation. Oracle has already undone the failed
            // statement and bound() has kept quiet about it, so all that remains is to tell the
            // caller that the layer exists.
            if (o.rc == 1)
                return DB_LAYER_EXISTS;
            if (o.rc != 0) {
                db_transaction_rollback(conn);
                return ZE_DBMS_ERROR;
            }
        }
        // The geometry table is the business table or F<n>, so f_table_name and g_table_name are
        // equal for an SDO layer and differ for the others.
        const std::u16string gtable = featureTableOf(layer, table);
        const std::u16string sql = sqlf(
            "INSERT INTO %U (f_table_catalog,f_table_schema,f_table_name,f_geometry_column,"
            "g_table_catalog,g_table_schema,g_table_name,srid) VALUES (:f_table_catalog,"
            ":f_table_schema,:f_table_name,:f_geometry_column,:g_table_catalog,:g_table_schema,"
            ":g_table_name,:srid)",
            geocols);
        const Outcome o =
            bound(conn, sql, sqlf("DB_layers_def_insert() OCI oparse error: %U\n", sql.c_str()),
                  "DB_layers_def_insert() OCI Execute error (%d).\n", [&](DbBinds& b) {
                      b.null(":f_table_catalog");
                      b.text(":f_table_schema", layer->owner);
                      b.text(":f_table_name", table.c_str());
                      b.text(":f_geometry_column", layer->spatial_column);
                      b.null(":g_table_catalog");
                      b.text(":g_table_schema", layer->owner);
                      b.text(":g_table_name", gtable.c_str());
                      // The same srid as in the LAYERS row. The two tables must agree on it.
                      b.i32(":srid", srid);
                  });
        if (o.rc != 0) {
            db_transaction_rollback(conn);
            return o.parse ? o.rc : ZE_DBMS_ERROR;
        }
        // Until this commit neither row is visible to other sessions. If it fails, the caller gets
        // an error although both inserts went through.
        return db_transaction_commit(conn) == 0 ? 0 : ZE_DBMS_ERROR;
    } catch (...) {
        return ZE_OUT_OF_SVMEM;
    }
}

namespace {

// One row of a release-3.0 layers table as it is read.
struct OldLayerRow {
    // Serves as the output buffer of the fetch and as the stored copy. readOldLayers() gives
    // Oracle the addresses of these fields, so their sizes and types must agree with its column
    // table. The initial values are what a row starts from before each fetch.
    int32_t layer_id = 0;
    WCHAR description[ZE_LAYER_DESCRIPTION_LEN] = {};
    double grid[3] = {0, 0, 0};
    double envelope[4] = {0, 0, 0, 0}; // minx, miny, maxx, maxy
    double zm[4] = {0, 0, 0, 0};       // minz, minm, maxz, maxm
    // Read as 64 bits, so a flag word with its top 32-bit bit set arrives as a positive number;
    // the migration then narrows it to ULONG.
    int64_t eflags = 0;
    WCHAR table[ZE_LAYER_TABLE_LEN] = {};
    WCHAR owner[ZE_LAYER_NAME_LEN] = {};
    WCHAR spatial_column[ZE_LAYER_NAME_LEN] = {};
    int32_t cdate = 0;
    WCHAR config[ZE_LAYER_NAME_LEN] = {};
    int32_t optimal_array_size = 0, stats_date = 0, minimum_id = 0;
    double ref[7] = {0, 0, 0, 0,
                     0, 0, 0}; // falsex, falsey, xyunits, falsez, zunits, falsem, munits
    WCHAR coordsys[1024] = {};
    // One indicator for each selected column, in the order of the select list. A value of -1 marks
    // a NULL.
    int16_t ind[30] = {};
};

// Reads every row of the old table: 0, or the failed step's Oracle code.
int readOldLayers(_DB_ConnectionRecord* conn, const std::u16string& sql,
                  std::vector<OldLayerRow>& out) {
    namespace ext = oradrv::ext;
    // A single buffer takes all rows one after the other: the defines are made once with its
    // addresses, each fetch fills it, and a copy goes to out. An empty table gives 0 and no rows.
    // After an error, out may hold the rows read so far.
    OldLayerRow row;
    dbsstate::Stmt st(conn);
    st.sda.ndfn_cols = 30;
    int rc = db_sda_prepare_stmt(&st.sda, sql.c_str());
    // Where a column goes, how many bytes it may fill and the external type Oracle converts it to.
    struct Column {
        void* at;
        int32_t size;
        uint16_t type;
    };
    // The position in this array is the position in the select list of DB_layers_table_migrate():
    // entry 0 is layer_id, entry 13 eflags, entry 29 the coordinate system text. A column added or
    // moved in one place must be moved in the other, and the 30s here and in OldLayerRow::ind
    // adjusted.
    const Column columns[30] = {
        {&row.layer_id, 4, ext::INT},
        {row.description, sizeof row.description, ext::STR},
        {&row.grid[0], 8, ext::FLT},
        {&row.grid[1], 8, ext::FLT},
        {&row.grid[2], 8, ext::FLT},
        {&row.envelope[0], 8, ext::FLT},
        {&row.envelope[1], 8, ext::FLT},
        {&row.envelope[2], 8, ext::FLT},
        {&row.envelope[3], 8, ext::FLT},
        {&row.zm[0], 8, ext::FLT},
        {&row.zm[1], 8, ext::FLT},
        {&row.zm[2], 8, ext::FLT},
        {&row.zm[3], 8, ext::FLT},
        {&row.eflags, 8, ext::INT},
        {row.table, sizeof row.table, ext::STR},
        {row.owner, sizeof row.owner, ext::STR},
        {row.spatial_column, sizeof row.spatial_column, ext::STR},
        {&row.cdate, 4, ext::INT},
        {row.config, sizeof row.config, ext::STR},
        {&row.optimal_array_size, 4, ext::INT},
        {&row.stats_date, 4, ext::INT},
        {&row.minimum_id, 4, ext::INT},
        {&row.ref[0], 8, ext::FLT},
        {&row.ref[1], 8, ext::FLT},
        {&row.ref[2], 8, ext::FLT},
        {&row.ref[3], 8, ext::FLT},
        {&row.ref[4], 8, ext::FLT},
        {&row.ref[5], 8, ext::FLT},
        {&row.ref[6], 8, ext::FLT},
        {row.coordsys, sizeof row.coordsys, ext::STR},
    };
    // Oracle numbers output columns from 1, hence k + 1. The first failing define ends the loop
    // and its code falls through to the error return below.
    for (int k = 0; k < 30 && rc == 0; ++k)
        rc = db_sda_define_by_pos(&st.sda, k + 1, columns[k].at, columns[k].size, columns[k].type,
                                  &row.ind[k], nullptr, nullptr);
    if (rc == 0)
        rc = db_sda_execute_and_fetch(&st.sda, 1);
    // The first pass uses the row that the execute has fetched, later ones fetch themselves. Code
    // 1406 says that a text was longer than its buffer and was cut; such a row is kept. Anything
    // else ends the loop, 1403 being the normal end.
    for (; rc == 0 || rc == 1406; rc = db_sda_fetch(&st.sda, 1)) {
        out.push_back(row);
        // This reference holds until the next push_back(), which may move the vector's elements,
        // so it is taken anew for each row.
        OldLayerRow& r = out.back();
        // NULL texts read empty, NULL numbers 0.
        for (int k = 0; k < 30; ++k)
            if (r.ind[k] == -1)
                std::memset(reinterpret_cast<char*>(&r) +
                                (static_cast<char*>(columns[k].at) - reinterpret_cast<char*>(&row)),
                            0, size_t(columns[k].size));
        // Assigned in place, so the addresses Oracle writes to stay valid. Without it, the end of
        // a longer text from the row before could remain behind a shorter one.
        row = OldLayerRow{}; // (the defines point into it)
    }
    // Code 1403 means that no rows are left, which is the expected end.
    if (rc == 1403)
        return 0;
    const DB_OCI_ERROR e = db_sda_oci_error(&st.sda);
    dberr(conn, e);
    return e.code ? e.code : rc;
}

} // namespace

// Copies the layers of an old table into the current LAYERS and GEOMETRY_COLUMNS. All rows are
// read before the first is stored. Each layer is then inserted and committed by
// DB_layers_def_insert(), so when one fails, those before it stay and those after it are not
// tried.
int DB_layers_table_migrate(_DB_ConnectionRecord* conn, const WCHAR* old_table) {
    if (!conn || !old_table)
        return ZE_INVALID_POINTER;
    try {
        // The old table's name goes into the text: a plain (owner.)table.
        const std::u16string name(old_table);
        // "OWNER.LAYERS" splits into "OWNER" and "LAYERS". A name without a dot goes entirely into
        // first, and "x" fills second so that the checks below need no separate case for it.
        const size_t dot = name.find(u'.');
        const std::u16string first = name.substr(0, dot);
        const std::u16string second = dot == std::u16string::npos ? u"x" : name.substr(dot + 1);
        constexpr int kNotAName = -322;
        // Refuses ".T" and "T." for their empty half and "A.B.C" for the dot left in second; the
        // identifier check handles the remaining characters. A table name can't be bound, so this
        // must pass before old_table is put into the SQL text.
        if (first.empty() || second.empty() || second.find(u'.') != std::u16string::npos ||
            DB_check_identifier(conn, first.c_str()) != 0 ||
            DB_check_identifier(conn, second.c_str()) != 0)
            return kNotAName;
        const std::u16string sql =
            sqlf("%s FROM %U\n",
                 "SELECT layer_id, description, gsize, gsize2, gsize3, minx, miny, maxx, maxy, "
                 "minz, minm, maxz, maxm, eflags, table_name, owner, spatial_column, cdate, "
                 "layer_config, optimal_array_size, stats_date, minimum_id, falsex, falsey, "
                 "xyunits, falsez, zunits, falsem, munits, coord_ref_system",
                 old_table);
        std::vector<OldLayerRow> rows;
        const int rc = readOldLayers(conn, sql, rows);
        // A failure while reading ends the migration before any layer has been written, even if
        // some rows had already arrived.
        if (rc != 0) {
            logf(conn, "DB_layers_table_migrate OCI Execute/Fetch error (%d).\n", rc);
            return ZE_DBMS_ERROR;
        }
        for (const OldLayerRow& r : rows) {
            _ZE_LayerRecord layer{};
            // Four bytes, so the terminating zero of the tag is copied with its three letters.
            std::memcpy(layer.tag, "LaY", 4);
            // Frees the record's coordinate references on every way out of this pass: the next
            // row, an early return or an exception. It is set up before the allocation, so a
            // partly failed one is covered as well.
            struct Refs {
                _ZE_LayerRecord* l;
                ~Refs() { db_layer_record_free_coordrefs(l); }
            } refs{&layer};
            if (db_layer_record_alloc_coordrefs(&layer) != 0)
                return ZE_OUT_OF_SVMEM;
            layer.layer_id = r.layer_id;
            // The size is that of the target, here and in the text copies below, so the arrays of
            // OldLayerRow must be at least as long as those of the layer record.
            std::memcpy(layer.description, r.description, sizeof layer.description);
            for (int k = 0; k < 3; ++k)
                layer.grid[k] = r.grid[k];
            layer.envelope = {r.envelope[0], r.envelope[1], r.envelope[2], r.envelope[3]};
            layer.zmextent = {r.zm[0], r.zm[1], r.zm[2], r.zm[3]};
            // The storage kind made explicit: engine binary unless the old
            // flags said otherwise; the old spatial-type bit is the new one's.
            ULONG eflags = static_cast<ULONG>(r.eflags);
            // In the old flags 0x800000 marks a layer that is not engine binary. The bit is
            // removed and nothing put in its place; a row without it gets the explicit binary
            // kind.
            if (eflags & 0x800000)
                eflags &= ~ULONG(0x800000);
            else
                eflags |= DB_LAYER_STORAGE_BINARY;
            // The bit moves from 0x2000000 to 0x8000000. Both steps together turn old flags
            // 0x2800002 into 0x2000002 and then into 0x8000002.
            if (eflags & 0x2000000)
                eflags = (eflags & ~ULONG(0x2000000)) | 0x8000000;
            layer.eflags = eflags;
            std::memcpy(layer.table, r.table, sizeof layer.table);
            std::memcpy(layer.owner, r.owner, sizeof layer.owner);
            std::memcpy(layer.spatial_column, r.spatial_column, sizeof layer.spatial_column);
            layer.creation_date = r.cdate;
            std::memcpy(layer.config_keyword, r.config, sizeof layer.config_keyword);
            layer.optimal_array_size = r.optimal_array_size;
            layer.last_calculated_date = r.stats_date;
            // The old minimum_id is read but not carried over; each migrated layer starts at 1.
            // The flags and base layer set to 0 next have no column in the old table.
            layer.minimum_id = 1;
            layer.layer_flags = 0;
            layer.base_layer_id = 0;
            DB_CoordRefValues v{};
            v.falsex = r.ref[0];
            v.falsey = r.ref[1];
            v.xyunits = r.ref[2];
            v.falsez = r.ref[3];
            v.zunits = r.ref[4];
            v.falsem = r.ref[5];
            v.munits = r.ref[6];
            // The reference is filled before the extent is calculated and the layer inserted. The
            // insert needs it to find or make the srid.
            db_coordref_fill(conn, layer.coordref, v, r.coordsys);
            // The extent of the layer's shapes, when they give a proper one.
            double env[4] = {9.223372036854775808e18, 9.223372036854775808e18, 0, 0};
            double zmin = 0, zmax = 0;
            DB_layer_calculate_envelope(conn, &layer, nullptr, nullptr, 0, env, &zmin, &zmax);
            if (env[0] <= env[2] && env[1] <= env[3])
                layer.envelope = {env[0], env[1], env[2], env[3]};
            // The insert has recorded its DBMS error.
            if (DB_layers_def_insert(conn, &layer) != 0)
                return ZE_DBMS_ERROR;
        }
        return 0;
    } catch (...) {
        return ZE_OUT_OF_SVMEM;
    }
}

// Writes the changeable columns first and then brings the spatial reference into line with
// layer->coordref. If this layer alone uses its srid, the stored text is rewritten in place. If
// others share it, the layer moves to the srid of an equal or new reference, so that theirs stays
// as it is.
int DB_layers_def_update(_DB_ConnectionRecord* conn, const _ZE_LayerRecord* layer) {
    if (!conn || !layer)
        return ZE_INVALID_POINTER;
    try {
        db_clear_zel_error(conn);
        WCHAR layers[DB_NAME_OUT_UNITS], srefs[DB_NAME_OUT_UNITS];
        db_make_layer_table_name(conn, layers);
        db_make_srid_table_name(conn, srefs);
        const int id = static_cast<int>(layer->layer_id);
        // The common exit for failures after the first UPDATE. With a statement its Oracle error
        // is recorded and logged. With nullptr there is no statement at hand, and a general line
        // is logged. Either way it rolls back and gives ZE_DBMS_ERROR.
        const auto fail = [&](DB_SDA_DEF* sda) {
            if (sda)
                executeFailed(conn, *sda, "DB_layers_def_update() OCI error (%d).\n");
            else
                logf(conn, "DB_layers_def_update() OCI error (%d).\n", ZE_DBMS_ERROR);
            db_transaction_rollback(conn);
            return ZE_DBMS_ERROR;
        };
        {
            const std::u16string sql = sqlf(
                "UPDATE %U SET description = :description,gsize1 = :gsize1,gsize2 = :gsize2,"
                "gsize3 = :gsize3,minx = :minx,miny = :miny,maxx = :maxx,maxy = :maxy,eflags = "
                ":eflags,layer_mask = :layer_mask,layer_config = :layer_config,optimal_array_size "
                "= :optimal_array_size,stats_date = :stats_date,minimum_id = :minimum_id WHERE "
                "layer_id = %d",
                layers, id);
            const Outcome o = bound(conn, sql, u"DB_layers_def_update OCI oparse error.\n",
                                    "DB_update_def_layers() OCI Execute error (%d).\n",
                                    [&](DbBinds& b) { bindChangeable(b, layer); });
            if (o.rc != 0)
                return o.parse ? o.rc : ZE_DBMS_ERROR;
        }
        int32_t users = 0;
        int rc = countSridUsers(conn, id, &users, u"DB_layers_def_update OCI oparse error.\n",
                                "DB_layers_def_update() OCI error (%d).\n");
        // Negative results come from the prepare, DB_CONNECTION_LOST among them, and are passed
        // on. Positive ones are Oracle codes that the caller does not see as such.
        if (rc != 0) {
            db_transaction_rollback(conn);
            return rc < 0 ? rc : ZE_DBMS_ERROR;
        }
        // A stored layer with a srid counts itself, so 0 means that there is no LAYERS row with
        // this id or that the row has no srid. The UPDATE above does not reveal this, as a WHERE
        // without a match is no error.
        if (users < 1) {
            logf(conn, "DB_layers_def_update error.\n");
            db_transaction_rollback(conn);
            return ZE_DBMS_ERROR;
        }
        // Sole user: srtext is replaced under the same srid, so LAYERS and GEOMETRY_COLUMNS need
        // no change. The offsets, units and tolerances of the stored row are left alone.
        if (users == 1) {
            DB_SrefValues v{};
            if (db_sref_values(layer->coordref, &v) != 0)
                return fail(nullptr);
            const std::u16string sql =
                sqlf("UPDATE %U SET srtext = :srtext WHERE srid = (SELECT srid from %U WHERE "
                     "layer_id = %d)",
                     srefs, layers, id);
            dbsstate::Stmt st(conn);
            int rc = db_sda_prepare_stmt(&st.sda, sql.c_str());
            if (rc != 0)
                return prepareFailed(conn, st.sda, rc, u"DB_layers_def_update OCI oparse error.\n");
            DbBinds b(st.sda);
            // The text is bound from v, which must therefore live until the execute is over.
            b.text(":srtext", v.srtext.c_str());
            rc = b.rc;
            if (rc == 0)
                rc = db_sda_execute_stmt(&st.sda, 1, DB_EXEC_DEFAULT);
            if (rc != 0)
                return fail(&st.sda);
        } else {
            // The srid is shared. With layers 5 and 8 both on srid 3, an update of 5 gives it a
            // matching or new srid while 8 keeps 3 and its unchanged text.
            LONG srid = 0;
            if (db_find_srid(conn, layer->coordref, &srid) != 0)
                return fail(nullptr);
            // plain() has already recorded the Oracle error, so the exit is called without a
            // statement and adds the log line and the rollback.
            if (plain(conn, sqlf("UPDATE %U SET srid = %d WHERE layer_id = %d", layers,
                                 static_cast<int>(srid), id)) != 0)
                return fail(nullptr);
        }
        return db_transaction_commit(conn) == 0 ? 0 : ZE_DBMS_ERROR;
    } catch (...) {
        return ZE_OUT_OF_SVMEM;
    }
}

// Removes the layer from the connection's cache and then its two catalog rows in one transaction.
// The business and feature tables are not touched.
int DB_layers_def_delete(_DB_ConnectionRecord* conn, LONG layer_id) {
    if (!conn)
        return ZE_INVALID_POINTER;
    try {
        // The cache entry goes first. If that fails the stored rows are left alone, and once it is
        // gone no later lookup can be answered from a record whose rows are being deleted.
        int rc = db_remove_cached_layer(conn, layer_id);
        if (rc != 0)
            return rc;
        WCHAR layers[DB_NAME_OUT_UNITS], geocols[DB_NAME_OUT_UNITS];
        db_make_layer_table_name(conn, layers);
        db_make_geocol_table_name(conn, geocols);
        const int id = static_cast<int>(layer_id);
        // The GEOMETRY_COLUMNS row of the layer's key first (read from the
        // LAYERS row in the same statement), then the LAYERS row.
        const std::u16string steps[2] = {
            sqlf("DELETE FROM %U WHERE (f_table_schema, f_table_name, f_geometry_column) IN "
                 "(SELECT owner, table_name, spatial_column FROM %U WHERE layer_id = %d)",
                 geocols, layers, id),
            sqlf("DELETE FROM %U WHERE layer_id = %d", layers, id)};
        // The order matters: the first statement finds its GEOMETRY_COLUMNS row through the LAYERS
        // row. With LAYERS deleted first, the subquery would be empty and the geometry row would
        // be left behind.
        for (const std::u16string& sql : steps) {
            rc = plain(conn, sql);
            if (rc == 0)
                continue;
            // Without a connection there is nothing to roll back on, so this exit skips the
            // rollback; the database drops the unfinished transaction itself.
            if (lost(rc)) {
                conn->xerr.zel_error = DB_CONNECTION_LOST;
                return DB_CONNECTION_LOST;
            }
            logf(conn, "DB_layers_def_delete Execute error (%d).\n", rc);
            conn->xerr.zel_error = ZE_DBMS_ERROR;
            db_transaction_rollback(conn);
            return ZE_DBMS_ERROR;
        }
        return db_transaction_commit(conn) == 0 ? 0 : ZE_DBMS_ERROR;
    } catch (...) {
        return ZE_OUT_OF_SVMEM;
    }
}

// Renames the business table of a layer in both catalog tables and commits the two changes
// together. The table itself is not renamed here, and the new name is stored as given, without
// removing blanks.
int DB_layers_def_change_table_name(_DB_ConnectionRecord* conn, LONG layer_id, const WCHAR* table) {
    if (!conn || !table)
        return ZE_INVALID_POINTER;
    try {
        WCHAR layers[DB_NAME_OUT_UNITS], geocols[DB_NAME_OUT_UNITS];
        db_make_layer_table_name(conn, layers);
        db_make_geocol_table_name(conn, geocols);
        const int id = static_cast<int>(layer_id);
        const std::u16string steps[2] = {
            sqlf("UPDATE %U SET f_table_name = :table_name WHERE (f_table_schema, f_table_name, "
                 "f_geometry_column) =      (SELECT owner, table_name, spatial_column       FROM "
                 "%U WHERE layer_id = %d)",
                 geocols, layers, id),
            sqlf("UPDATE %U SET table_name = :table_name WHERE layer_id = %d", layers, id)};
        // GEOMETRY_COLUMNS comes first because its row is found by the old name, which is read
        // from LAYERS. Both texts use the placeholder :table_name, so one loop body can bind and
        // run either.
        for (const std::u16string& sql : steps) {
            dbsstate::Stmt st(conn);
            int rc = db_sda_prepare_stmt(&st.sda, sql.c_str());
            if (rc != 0) {
                rc = prepareFailed(conn, st.sda, rc,
                                   u"DB_layers_def_change_table_name() OCI oparse error.\n");
                db_transaction_rollback(conn);
                return rc;
            }
            DbBinds b(st.sda);
            b.text(":table_name", table);
            rc = b.rc;
            if (rc == 0)
                rc = db_sda_execute_stmt(&st.sda, 1, DB_EXEC_DEFAULT);
            if (rc != 0) {
                // Code 1 says that a row with the new name exists already. It is returned as
                // DB_TABLE_EXISTS without being logged, and the code is read before the rollback
                // so that the statement's own error decides. In both cases the first rename is
                // undone too.
                const DB_OCI_ERROR e = db_sda_oci_error(&st.sda);
                if (e.code != 1)
                    executeFailed(conn, st.sda,
                                  "DB_layers_def_change_table_name() OCI Execute error (%d).\n");
                db_transaction_rollback(conn);
                return e.code == 1 ? static_cast<int>(DB_TABLE_EXISTS)
                                   : static_cast<int>(ZE_DBMS_ERROR);
            }
        }
        return db_transaction_commit(conn) == 0 ? 0 : ZE_DBMS_ERROR;
    } catch (...) {
        return ZE_OUT_OF_SVMEM;
    }
}

// ---- Through the layers_util package --------------------------------------------------------

namespace {

// The message for a failed package call, with the schema that owns the package, for example "...
// OWNER.layers_util.delete_layer".
std::u16string spMessage(_DB_ConnectionRecord* conn, const char* procedure) {
    return sqlf("Error executing stored procedure %U.layers_util.%s", conn->instance_owner,
                procedure);
}

// Prepares a block of the owner's package; binds are added by fill(b);
// then executes it under the package convention.
template <typename F>
int runBlock(_DB_ConnectionRecord* conn, const char* text, int binds, const char* procedure,
             F fill) {
    // The path of all package calls here: prepare the text, let fill bind the inputs, execute. The
    // blocks catch their own exceptions and report through :sql_code and :error_string, so an
    // execute can succeed although the procedure failed; res is what carries that outcome to
    // executeBlock(). Nothing in this function commits or rolls back.
    dbsstate::Stmt st(conn);
    dbsstate::PackageResult res;
    // withOwner() puts the owner in for each %U of the text. The %TYPE in the update_layer_extent
    // block belongs to PL/SQL and is no field to fill. The count in binds leaves out :sql_code and
    // :error_string: lock_spatial_ref passes 0 though its block has both.
    int rc = dbsstate::prepareBlock(st, dbsstate::withOwner(conn, text), binds, &res);
    if (rc != 0)
        return rc;
    DbBinds b(st.sda);
    fill(b);
    // A failed bind is recorded here and the block does not run, so the procedure has changed
    // nothing.
    if (b.rc != 0) {
        dberr(conn, db_sda_oci_error(&st.sda));
        return ZE_DBMS_ERROR;
    }
    return dbsstate::executeBlock(st, &res, spMessage(conn, procedure));
}

// Takes blanks, tabs and line breaks off both ends and keeps those inside: "  MY TAB\n" gives "MY
// TAB", where withoutBlanks() would give "MYTAB" and a line break. Null and text made up of
// nothing but white space give an empty string.
std::u16string trimmed(const WCHAR* s) {
    std::u16string t(s ? s : u"");
    const char16_t* ws = u" \t\n\r";
    const size_t a = t.find_first_not_of(ws);
    if (a == std::u16string::npos)
        return u"";
    return t.substr(a, t.find_last_not_of(ws) - a + 1);
}

// The Z and measure ranges, each pair NULL when empty (maximum below minimum).
void bindZM(DbBinds& b, const ZE_ZMEXTENT& e) {
    // The two ranges are judged separately, so a layer with heights but no measures stores one
    // pair and has NULL in the other. Equal bounds count as a range: 5 to 5 is stored. A NaN bound
    // makes the comparison false and the pair NULL.
    const bool z = e.zmax >= e.zmin, m = e.mmax >= e.mmin;
    if (z) {
        b.f64(":minz", e.zmin);
        b.f64(":maxz", e.zmax);
    } else {
        b.null(":minz");
        b.null(":maxz");
    }
    if (m) {
        b.f64(":minm", e.mmin);
        b.f64(":maxm", e.mmax);
    } else {
        b.null(":minm");
        b.null(":maxm");
    }
}

// This has the form shared by the package blocks: call the procedure, set :sql_code to ZE_SUCCESS,
// or on any exception put SQLCODE and SQLERRM into the two outputs. The owner is filled in by
// runBlock().
const char* const kUpdateSrid =
    "BEGIN /* VelZEL plsql */ %U.layers_util.update_layer_srid (:layer_id,:srid); :sql_code := "
    "%U.zel_util.ZE_SUCCESS; EXCEPTION WHEN OTHERS THEN :sql_code := SQLCODE; :error_string := "
    "SQLERRM; END;";

} // namespace

// Derives the geometry type number for GEOMETRY_COLUMNS from the entity bits of the layer flags.
// The tests run in rising order and a later one overwrites the earlier: 0x2 gives 1, 0x12 gives 5,
// and 0x40002, with the multipart bit, gives 7. Without any of the bits the result is 0.
int32_t db_layer_geometry_type(ULONG f) {
    const bool multi = (f & 0x40000) != 0;
    int32_t t = 0;
    if (f & 0x2)
        t = multi ? 7 : 1;
    if (f & (0x4 | 0x8))
        t = multi ? 9 : 3;
    if (f & 0x10)
        t = multi ? 11 : 5;
    // 0x4 and 0x8 form one class, so 0xC still gives 3. An SDO layer that allows more than one
    // class gets 6 whatever the multipart bit says: 0x12 is 6 there and 5 for the other kinds.
    const int classes = ((f & 0x2) ? 1 : 0) + ((f & (0x4 | 0x8)) ? 1 : 0) + ((f & 0x10) ? 1 : 0);
    if (classes > 1 && (f & DB_LAYER_STORAGE_SDO))
        t = 6;
    return t;
}

// The counterpart of db_find_srid() that works through the package: look for an equal reference,
// else lock the table, draw a number and insert. It issues no commit or rollback itself. layer may
// be null; it serves to pair the reference of an ST_GEOMETRY layer.
int db_sp_get_srid(_DB_ConnectionRecord* conn, SG_COORDREF ref, LONG* srid, LONG auth_hint,
                   const _ZE_LayerRecord* layer) {
    if (!conn || !ref || !srid)
        return ZE_INVALID_POINTER;
    try {
        // A stored match ends the call at once, without a lock and without the ST_GEOMETRY pairing
        // below.
        if (db_get_srid(conn, ref, srid, auth_hint) == 0)
            return 0;
        // An ST_GEOMETRY layer's reference is paired with the ST_GEOMETRY
        // spatial reference it matches (found or made).
        LONG st_srid = 0;
        // st_srid stays 0 for other layers and for a call without a layer, and the insert below
        // takes 0 as not paired. The pairing is done before the lock is requested.
        if (layer && (layer->eflags & DB_LAYER_STORAGE_SQLTYPE)) {
            const int rc = db_stgeom_get_spref(conn, ref, &st_srid, layer);
            if (rc != 0)
                return rc;
        }
        DB_SrefValues v{};
        int rc = db_sref_values(ref, &v);
        if (rc != 0)
            return rc;
        // The lock comes before the number is drawn, for the same reason as in db_find_srid():
        // another session must not draw the same one before the insert.
        rc = runBlock(conn,
                      "BEGIN /* VelZEL plsql */ %U.layers_util.lock_spatial_ref; :sql_code := "
                      "%U.zel_util.ZE_SUCCESS; EXCEPTION WHEN OTHERS THEN :sql_code := SQLCODE; "
                      ":error_string := SQLERRM; END;",
                      0, "lock_spatial_ref", [](DbBinds&) {});
        if (rc != 0)
            return rc;
        LONG next = 0;
        if (db_sref_next_srid(conn, &next) != 0)
            return ZE_DBMS_ERROR;
        rc = runBlock(
            conn,
            "DECLARE spatial %U.layers_util.spatial_record_t; BEGIN /* VelZEL plsql */ "
            "spatial.srid := :srid; spatial.falsex := :falsex; spatial.falsey := :falsey; "
            "spatial.xyunits := :xyunits; spatial.falsez := :falsez; spatial.zunits := :zunits; "
            "spatial.falsem := :falsem; spatial.munits := :munits; spatial.xycluster_tol := "
            ":xycluster_tol; spatial.zcluster_tol := :zcluster_tol; spatial.mcluster_tol := "
            ":mcluster_tol; spatial.srtext := :srtext; spatial.object_flags := :object_flags; "
            "spatial.auth_name := :auth_name; spatial.auth_srid := :auth_srid; "
            "%U.layers_util.insert_spatial_ref (spatial);:sql_code := %U.zel_util.ZE_SUCCESS; "
            "EXCEPTION WHEN OTHERS THEN :sql_code := SQLCODE; :error_string := SQLERRM; END;",
            15, "insert_spatial_ref", [&](DbBinds& b) {
                // The fifteen inputs are the srid, the twelve values that db_sref_bind_values()
                // adds, and the authority's name and srid.
                b.i32(":srid", next);
                db_sref_bind_values(b, v);
                // A paired reference names ST_GEOMETRY as its authority along with the srid it has
                // there. Without a pair both columns are NULL; one must not be set without the
                // other.
                if (st_srid != 0) {
                    b.text(":auth_name", u"ST_GEOMETRY");
                    b.i32(":auth_srid", int32_t(st_srid));
                } else {
                    b.null(":auth_name");
                    b.null(":auth_srid");
                }
            });
        // The caller's srid is written after the insert has succeeded and otherwise keeps what
        // db_get_srid() left in it.
        if (rc == 0)
            *srid = next;
        return rc;
    } catch (...) {
        return ZE_OUT_OF_SVMEM;
    }
}

// Stores a layer like DB_layers_def_insert(), but a single insert_layer call takes both the LAYERS
// and the GEOMETRY_COLUMNS record. A spatial reference is looked up or made before that call,
// because both records hold its srid. Unlike the plain variant it stores the Z and measure ranges
// too.
int DB_sp_layers_def_insert(_DB_ConnectionRecord* conn, const _ZE_LayerRecord* layer) {
    if (!conn || !layer)
        return ZE_INVALID_POINTER;
    try {
        const int32_t kind = db_layer_storage_of_flags(layer->eflags);
        // Tested before anything is written or looked up, so a refused kind leaves no new spatial
        // reference behind.
        if (!db_layer_storage_is_engine(kind) && kind != DB_LAYER_STORAGE_SDO &&
            kind != DB_LAYER_STORAGE_SQLTYPE)
            return DB_LAYER_STORAGE_INVALID; // the topology kind is not served
        db_clear_zel_error(conn);
        // Just the ends are trimmed, so a name with a blank inside stays as it is, unlike in the
        // plain insert.
        const std::u16string table = trimmed(layer->table);
        if (table.empty())
            return DB_TABLE_NAME_EMPTY;
        LONG cdate = 0, srid = 0;
        int rc = DB_dbms_current_time(conn, &cdate);
        // The layer is passed along so that a new reference for an ST_GEOMETRY layer gets paired.
        // The srid is looked up only if the time was obtained.
        if (rc == 0)
            rc = db_sp_get_srid(conn, layer->coordref, &srid, 0, layer);
        if (rc != 0)
            return rc;
        const std::u16string gtable = featureTableOf(layer, table);
        return runBlock(
            conn,
            "DECLARE layer  %U.layers_util.layer_record_t; gcol   "
            "%U.layers_util.geocol_record_t;BEGIN /* VelZEL plsql */ layer.layer_id           := "
            ":layer_id; layer.description        := :description; layer.database_name      := "
            ":database_name; layer.table_name         := :table_name; layer.owner              "
            ":= :owner; layer.spatial_column     := :spatial_column; layer.eflags             := "
            ":eflags; layer.layer_mask         := :layer_mask; layer.gsize1             := "
            ":gsize1; layer.gsize2             := :gsize2; layer.gsize3             := :gsize3; "
            "layer.minx               := :minx; layer.miny               := :miny; layer.maxx  "
            "             := :maxx; layer.maxy               := :maxy; layer.cdate              "
            ":= :cdate; layer.layer_config       := :layer_config; layer.optimal_array_size := "
            ":optimal_array_size; layer.stats_date         := :stats_date; layer.minimum_id    "
            "     := :minimum_id; layer.srid               := :srid; layer.base_layer_id      := "
            ":base_layer_id; layer.minz               := :minz; layer.minm               := "
            ":minm; layer.maxz               := :maxz; layer.maxm               := :maxm; "
            "layer.secondary_srid     := :secondary_srid; gcol.f_table_catalog     := "
            ":f_table_catalog;gcol.f_table_schema      := :f_table_schema;gcol.f_table_name     "
            "   := :f_table_name;gcol.f_geometry_column   := "
            ":f_geometry_column;gcol.g_table_catalog "
            "    := :g_table_catalog;gcol.g_table_schema      := :g_table_schema;gcol.g_table_name "
            "       := :gcol_table_name;gcol.storage_type        := "
            ":storage_type;gcol.geometry_type       := :geometry_type;gcol.coord_dimension     := "
            ":coord_dimension;gcol.max_ppr             := :max_ppr;gcol.srid                := "
            ":gcol_srid;%U.layers_util.insert_layer (layer,gcol,:g_table_name); :sql_code := "
            "%U.zel_util.ZE_SUCCESS; EXCEPTION WHEN OTHERS THEN :sql_code := SQLCODE; "
            ":error_string := SQLERRM; END;",
            39, "insert_layer", [&](DbBinds& b) {
                // Fills the LAYERS part of the block with the same binds as the plain INSERT. The
                // calls after it add the ranges, the secondary srid and the geometry record.
                bindLayerRow(b, layer, table, cdate, srid);
                bindZM(b, layer->zmextent);
                // A new layer starts without a secondary reference; DB_sp_layers_def_update() can
                // set one later.
                b.null(":secondary_srid");
                b.text(":f_table_catalog", layer->database, true);
                b.text(":g_table_catalog", layer->database, true);
                b.text(":f_table_schema", layer->owner);
                b.text(":g_table_schema", layer->owner);
                b.text(":f_table_name", table.c_str());
                b.text(":f_geometry_column", layer->spatial_column);
                // The same name is bound twice, once for the field of the geometry record and once
                // for the procedure's third argument. The srid likewise goes in under :srid and
                // :gcol_srid, so the two rows agree.
                b.text(":gcol_table_name", gtable.c_str());
                b.text(":g_table_name", gtable.c_str());
                b.i32(":storage_type", 2);
                b.i32(":geometry_type", db_layer_geometry_type(layer->eflags));
                // The 0x10000 flag decides between 3 and 2 coordinate dimensions; measures do not
                // enter into it.
                b.i32(":coord_dimension", (layer->eflags & 0x10000) ? 3 : 2);
                b.null(":max_ppr");
                b.i32(":gcol_srid", srid);
            });
    } catch (...) {
        return ZE_OUT_OF_SVMEM;
    }
}

// Gives a layer another srid through the package. The reference must be stored already:
// DB_sp_layers_def_update() gets the number from db_sp_get_srid() first.
int db_update_layer_srid(_DB_ConnectionRecord* conn, LONG layer_id, LONG srid) {
    if (!conn)
        return ZE_INVALID_POINTER;
    try {
        return runBlock(conn, kUpdateSrid, 2, "update_layers_srid", [&](DbBinds& b) {
            b.i32(":layer_id", layer_id);
            b.i32(":srid", srid);
        });
    } catch (...) {
        return ZE_OUT_OF_SVMEM;
    }
}

// Updates a layer through the package in the order secondary reference, layer row, primary
// reference. The last step either rewrites the stored reference in place or moves the layer to
// another srid, depending on who else uses it and on whether the layer was raised to high
// precision.
int DB_sp_layers_def_update(_DB_ConnectionRecord* conn, const _ZE_LayerRecord* layer) {
    if (!conn || !layer)
        return ZE_INVALID_POINTER;
    try {
        db_clear_zel_error(conn);
        LONG secondary = 0;
        // Both the 0x8 flag and a secondary reference are needed. One without the other is treated
        // as no secondary.
        const bool has_secondary = (layer->layer_flags & 0x8) && layer->secondary_coordref;
        // The secondary srid has to exist before update_layer runs, as that call stores it. No
        // layer is passed, so a secondary reference is not paired with ST_GEOMETRY.
        if (has_secondary &&
            db_sp_get_srid(conn, layer->secondary_coordref, &secondary, 0, nullptr) != 0) {
            logf(conn, "DB_sp_layers_def_update() OCI error (%d).\n", ZE_DBMS_ERROR);
            return ZE_DBMS_ERROR;
        }
        int rc = runBlock(
            conn,
            "DECLARE layer  %U.layers_util.layer_record_t; BEGIN /* VelZEL plsql */ "
            "layer.layer_id := :layer_id; layer.description := :description; layer.gsize1 := "
            ":gsize1; layer.gsize2 := :gsize2; layer.gsize3 := :gsize3; layer.minx := :minx; "
            "layer.miny := :miny; layer.maxx := :maxx; layer.maxy := :maxy; layer.minz := :minz; "
            "layer.minm := :minm; layer.maxz := :maxz; layer.maxm := :maxm; layer.eflags := "
            ":eflags; layer.layer_mask := :layer_mask; layer.layer_config := :layer_config; "
            "layer.optimal_array_size := :optimal_array_size; layer.stats_date := :stats_date; "
            "layer.minimum_id := :minimum_id; layer.secondary_srid := :secondary_srid; "
            "%U.layers_util.update_layer (layer); :sql_code := %U.zel_util.ZE_SUCCESS; "
            "EXCEPTION WHEN OTHERS THEN :sql_code := SQLCODE; :error_string := SQLERRM; END;",
            20, "update_layer", [&](DbBinds& b) {
                b.i32(":layer_id", layer->layer_id);
                bindChangeable(b, layer);
                bindZM(b, layer->zmextent);
                // Without a secondary the column is written as NULL and not left out, so an
                // earlier value does not survive the update.
                if (has_secondary)
                    b.i32(":secondary_srid", secondary);
                else
                    b.null(":secondary_srid");
            });
        if (rc != 0)
            return rc;
        int32_t users = 0;
        // Counts after the layer row has been updated, so a secondary srid stored just now is part
        // of the picture.
        rc = countSridUsers(conn, static_cast<int>(layer->layer_id), &users,
                            u"DB_sp_layers_def_update OCI oparse error.\n",
                            "DB_sp_layers_def_update() OCI error (%d).\n");
        if (rc != 0)
            return rc < 0 ? rc : ZE_DBMS_ERROR;
        // A layer raised to high precision brings its new reference without
        // a srid: the layer takes the srid of an equal stored reference, or
        // of a new one, and never rewrites the one it had (its secondary
        // now) in place.
        int32_t current = -1;
        // current starts at -1 so that a layer without a reference is not mistaken for one whose
        // reference has no srid yet, which reads as 0.
        if (layer->coordref != nullptr)
            SgCoordRefGetSrId(layer->coordref, &current);
        const bool needs_new = (layer->layer_flags & 0x8) && current == 0;
        // Sole user and no new reference needed: the stored one is changed in place, its text and
        // three tolerances. A layer on srid 3 raised to high precision does not come here even
        // with users at 1, because 3 is now its secondary and must keep its values.
        if (users == 1 && !needs_new) {
            DB_SrefValues v{};
            if ((rc = db_sref_values(layer->coordref, &v)) != 0)
                return rc;
            return runBlock(conn,
                            "BEGIN /* VelZEL plsql */ %U.layers_util.update_spatial_references ( "
                            ":layer_id, :srtext, :xycluster_tol, :zcluster_tol, :mcluster_tol); "
                            ":sql_code := %U.zel_util.ZE_SUCCESS; EXCEPTION WHEN OTHERS THEN "
                            ":sql_code := SQLCODE; :error_string := SQLERRM; END;",
                            5, "update_spatial_references", [&](DbBinds& b) {
                                b.i32(":layer_id", layer->layer_id);
                                b.text(":srtext", v.srtext.c_str());
                                b.f64(":xycluster_tol", v.xycluster_tol);
                                b.f64(":zcluster_tol", v.zcluster_tol);
                                b.f64(":mcluster_tol", v.mcluster_tol);
                            });
        }
        // No users means that the layer has no row or no srid to start from. A layer that needs a
        // new reference is let through, since it gets its srid below in any case.
        if (users < 1 && !needs_new) {
            logf(conn, "DB_sp_layers_def_update error.\n");
            db_transaction_rollback(conn);
            return ZE_DBMS_ERROR;
        }
        LONG srid = 0;
        // Reached when the srid is shared or a new reference is needed. The reference is found or
        // stored first, and then the layer is pointed to its srid.
        if (db_sp_get_srid(conn, layer->coordref, &srid, 0, layer) != 0) {
            logf(conn, "DB_sp_layers_def_update() OCI error (%d).\n", ZE_DBMS_ERROR);
            return ZE_DBMS_ERROR;
        }
        return db_update_layer_srid(conn, layer->layer_id, srid);
    } catch (...) {
        return ZE_OUT_OF_SVMEM;
    }
}

// Renames the layer's table in the catalog and then, for ST_GEOMETRY and SDO layers, carries the
// column's metadata over to the new name. The package call comes first, so an error from the
// metadata steps reaches the caller after the catalog change has been made.
int DB_sp_layers_def_change_table_name(_DB_ConnectionRecord* conn, LONG layer_id,
                                       const WCHAR* table) {
    if (!conn || !table)
        return ZE_INVALID_POINTER;
    try {
        int32_t kind = 0;
        int rc = db_layer_get_storage_type(conn, nullptr, layer_id, &kind);
        if (rc != 0)
            return rc;
        const bool st = kind == DB_LAYER_STORAGE_SQLTYPE;
        const bool sdo = kind == DB_LAYER_STORAGE_SDO || kind == DB_LAYER_STORAGE_TOPO;
        if (!db_layer_storage_is_engine(kind) && !st && !sdo)
            return DB_LAYER_STORAGE_INVALID;
        // The layer as it was named: the metadata of its column follows it.
        _ZE_LayerRecord old{};
        if (st || sdo) {
            _ZE_LayerRecord* cached = nullptr;
            if ((rc = DB_layer_get_info(conn, nullptr, layer_id, &cached)) != 0)
                return rc;
            // The old names are needed after the rename, to find the metadata, so the record is
            // copied before the package runs instead of relying on the cached one. Pointers in the
            // copy still belong to the cached record and are not freed here.
            old = *cached;
        }
        rc = runBlock(conn,
                      "BEGIN /* VelZEL plsql */ %U.layers_util.change_layer_table_name "
                      "(:table_name, :layer_id); :sql_code := %U.zel_util.ZE_SUCCESS; "
                      "EXCEPTION WHEN OTHERS THEN :sql_code := SQLCODE; :error_string := "
                      "SQLERRM; END;",
                      2, "change_layer_table_name", [&](DbBinds& b) {
                          b.text(":table_name", table);
                          b.i32(":layer_id", layer_id);
                      });
        // Layers of the engine kinds have no column metadata to carry over and are finished here.
        if (rc != 0 || (!st && !sdo))
            return rc;
        if (st)
            return db_stgeom_rename_metadata(conn, &old, table);
        // The geometry metadata row under the new name, the old one gone.
        DB_SdoGeomMetadata row{};
        // Reads the metadata under the old owner, table and column. A column that has none needs
        // no further work, and the rename counts as done.
        rc = db_sqltype_select_sdo_geom_metadata(conn, old.owner, old.table, old.spatial_column, 0,
                                                 &row);
        if (rc == DB_SDO_NO_METADATA)
            return 0;
        if (rc != 0)
            return rc;
        // The array must hold one unit more than DB_SDO_META_TABLE_UNITS: the terminator is set at
        // that index because a name of full length would leave no zero from the copy.
        ZES_wstrncpy(row.table_name, table, DB_SDO_META_TABLE_UNITS);
        row.table_name[DB_SDO_META_TABLE_UNITS] = 0;
        // The row is written under the new name before the old one is deleted. If the write fails,
        // the metadata under the old name is still there.
        if ((rc = db_sqltype_update_sdo_geom_metadata(conn, &row, 0)) != 0)
            return rc;
        return db_sqltype_delete_sdo_geom_metadata(conn, &row, old.table, old.spatial_column, 0);
    } catch (...) {
        return ZE_OUT_OF_SVMEM;
    }
}

// Deletes a layer through the package. As in DB_layers_def_delete() the cached record goes first,
// and a failure there leaves the stored layer alone.
int DB_sp_layers_def_delete(_DB_ConnectionRecord* conn, LONG layer_id) {
    if (!conn)
        return ZE_INVALID_POINTER;
    try {
        int rc = db_remove_cached_layer(conn, layer_id);
        if (rc != 0)
            return rc;
        return runBlock(conn,
                        "BEGIN /* VelZEL plsql */ %U.layers_util.delete_layer (:layer_id); "
                        ":sql_code := %U.zel_util.ZE_SUCCESS; EXCEPTION WHEN OTHERS THEN "
                        ":sql_code := SQLCODE; :error_string := SQLERRM; END;",
                        1, "delete_layer", [&](DbBinds& b) { b.i32(":layer_id", layer_id); });
    } catch (...) {
        return ZE_OUT_OF_SVMEM;
    }
}

// Stores a new extent for a layer and leaves its other columns alone. envelope is minx, miny,
// maxx, maxy; ranges is minz, minm, maxz, maxm, so the two bounds of a pair are two places apart
// and not next to each other.
int DB_sp_layers_def_update_extent(_DB_ConnectionRecord* conn, LONG layer_id,
                                   const LFLOAT envelope[4], const LFLOAT ranges[4]) {
    if (!conn || !envelope || !ranges)
        return ZE_INVALID_POINTER;
    try {
        db_clear_zel_error(conn);
        _ZE_LayerRecord* layer = nullptr;
        // The layer is looked up for its storage kind, which the id alone does not tell. An
        // unknown id thus fails here, before the package is called.
        int rc = DB_layer_get_info(conn, nullptr, layer_id, &layer);
        if (rc != 0)
            return rc;
        if (layer->eflags & DB_LAYER_STORAGE_TOPO)
            return DB_LAYER_STORAGE_INVALID; // its metadata rows are not served
        // Each variable takes the type of its LAYERS column.
        rc = runBlock(
            conn,
            "DECLARE layer_id  %U.layers_util.layer_id_t; minx      %U.layers.minx%TYPE; miny  "
            "    %U.layers.miny%TYPE; maxx      %U.layers.maxx%TYPE; maxy      "
            "%U.layers.maxy%TYPE; minz      %U.layers.minz%TYPE; minm      %U.layers.minm%TYPE; "
            "maxz      %U.layers.maxz%TYPE; maxm      %U.layers.maxm%TYPE; BEGIN /* VelZEL "
            "plsql */ layer_id := :wanted_layer_id; minx     := :new_minx; miny     := "
            ":new_miny; maxx     := :new_maxx; maxy     := :new_maxy; minz     := :new_minz; "
            "minm     := :new_minm; maxz     := :new_maxz; maxm     := :new_maxm; "
            "%U.layers_util.update_layer_extent (layer_id, minx, miny, maxx, maxy, minz, minm, "
            "maxz, maxm);:sql_code := %U.zel_util.ZE_SUCCESS; EXCEPTION WHEN OTHERS THEN "
            ":sql_code := SQLCODE; :error_string := SQLERRM; END;",
            9, "update_layer_extent", [&](DbBinds& b) {
                b.i32(":wanted_layer_id", layer_id);
                b.f64(":new_minx", envelope[0]);
                b.f64(":new_miny", envelope[1]);
                b.f64(":new_maxx", envelope[2]);
                b.f64(":new_maxy", envelope[3]);
                // Ranges in the order minz, minm, maxz, maxm; an empty one NULL.
                const bool z = ranges[0] <= ranges[2], m = ranges[1] <= ranges[3];
                // The order must be that of ranges, since the loop uses one index for both.
                const char* names[4] = {":new_minz", ":new_minm", ":new_maxz", ":new_maxm"};
                for (int i = 0; i < 4; ++i) {
                    // Even positions belong to Z and odd ones to measures. With ranges 0, 1, 5, -1
                    // the Z pair 0 to 5 is bound, while the measures run from 1 to -1, count as
                    // empty and become NULL at both ends.
                    if (i % 2 == 0 ? z : m)
                        b.f64(names[i], ranges[i]);
                    else
                        b.null(names[i]);
                }
            });
        // Logged just when an Oracle code was recorded with the failure; other results are
        // returned without a line of their own.
        if (rc == ZE_DBMS_ERROR && conn->xerr.ext_error != 0)
            logf(conn, "DB_sp_layers_def_update_extent() OCI error (%d).\n",
                 static_cast<int>(conn->xerr.ext_error));
        return rc;
    } catch (...) {
        return ZE_OUT_OF_SVMEM;
    }
}

int DB_layer_alter_spix_table(_DB_ConnectionRecord* conn, LONG layer_id) {
    (void)conn;
    (void)layer_id;
    // Nothing is altered for any layer. The call reports success whatever it is given, a null
    // connection included.
    return 0;
}

// Orphan rasters: rasters that no row of a business table (or of its adds
// table) refers to any more are deleted with their bands and tiles, found
// by the marks of the business table's trigger, by a full comparison, or
// among the candidates of a deleted-raster log file that a state operation
// made before changing rows; and the test whether a raster is referred to
// by more than one row (dbrascol.h). A GeoRaster raster is its objects'
// raster id: an orphan's blocks leave the raster data table with its system
// entry.

#include <cstdlib>
#include <vector>

#include "dbgeor_io.h"
#include "dblog_io.h"
#include "dblog_io_int.h"
#include "dbname.h"
#include "dbrascol_int.h"
#include "dbregistry_io.h"
#include "dbs_registry.h"
#include "dbstream.h"
#include "zelerror.h"
#include "zelwstr.h"

using namespace dbrascol;

namespace {

// Builds the adds table's name from the registration's id and owner in a local buffer; the return
// converts it to a string, so nothing points into that buffer afterwards.
std::u16string addsOf(const ZE_REGINFO* reg) {
    WCHAR out[DB_NAME_OUT_UNITS];
    db_make_adds_table_name(reg->id, reg->owner, out);
    return out;
}

// A null registration counts as not multiversioned, so the condition builders below then test the
// business table alone and do not reach addsOf(), which reads through the pointer.
bool multiversioned(const ZE_REGINFO* reg) {
    return reg != nullptr && (reg->flags & DB_REG_MULTIVERSION) != 0;
}

// " AND NOT EXISTS (...)" for the business table and, for a multiversioned
// table, its adds table: the raster is referred to by no row of either.
std::u16string unreferenced(const ZE_RASCOLINFO* rascol, const ZE_REGINFO* reg,
                            const std::u16string& ras) {
    // The text begins with AND and names the candidate table as `ras`.raster_id, so it can only
    // follow a WHERE condition of a query that reads `ras` under its own name, without an alias.
    const std::u16string c = W(rascol->column), t = businessTable(rascol);
    std::u16string out = sqlf(" AND NOT EXISTS (SELECT %U FROM %U WHERE %U.%U = %U.raster_id)",
                              c.c_str(), t.c_str(), t.c_str(), c.c_str(), ras.c_str());
    // Rows added or changed in a state live in the adds table, so a raster missing from the
    // business table may still be in use there. Without this second test it would be taken for an
    // orphan.
    if (multiversioned(reg)) {
        const std::u16string a = addsOf(reg);
        out += sqlf(" AND NOT EXISTS   (SELECT %U FROM %U WHERE %U.%U = %U.raster_id)", c.c_str(),
                    a.c_str(), a.c_str(), c.c_str(), ras.c_str());
    }
    return out;
}

// A GeoRaster column: the raster ids are the objects' (their blocks in the
// column's raster data table), read through an alias.
bool geor(const ZE_RASCOLINFO* rascol) {
    // Either test is enough: the kind recorded for the column, or what existingGeoraster() finds.
    // Every function here that selects or deletes rasters branches on this, because the two
    // storage forms have different tables and id columns.
    return kindOf(rascol) == DB_RASTER_GEORASTER || existingGeoraster(rascol);
}

// The GeoRaster form of unreferenced(): the raster id of the candidate
// rows `rdt` is referred to by no object of the business table or the adds
// table.
std::u16string georUnreferenced(const ZE_RASCOLINFO* rascol, const ZE_REGINFO* reg,
                                const std::u16string& rdt) {
    // The id is an attribute inside the raster object, which Oracle resolves only through a table
    // alias; hence zel_b and zel_a here, where unreferenced() can use the bare table name.
    const std::u16string id = db_raster_id_of_column(rascol->column, rascol->mask),
                         t = businessTable(rascol);
    std::u16string out =
        sqlf(" AND NOT EXISTS (SELECT 1 FROM %U zel_b WHERE zel_b.%U = %U.rasterid)", t.c_str(),
             id.c_str(), rdt.c_str());
    if (multiversioned(reg)) {
        const std::u16string a = addsOf(reg);
        out += sqlf(" AND NOT EXISTS (SELECT 1 FROM %U zel_a WHERE zel_a.%U = %U.rasterid)",
                    a.c_str(), id.c_str(), rdt.c_str());
    }
    return out;
}

// The distinct raster ids of a GeoRaster column's raster data table that
// `where` selects (the table named zel_r) and no row refers to.
std::u16string georOrphans(const ZE_RASCOLINFO* rascol, const ZE_REGINFO* reg,
                           const std::u16string& where) {
    // The raster data table holds a row for each block, so one raster appears many times; DISTINCT
    // reduces it to one id and one later delete. `where` must not be empty, since the text added
    // after it starts with AND.
    const std::u16string rdt = tableName(W(rascol->owner), kRdt, rascol->id);
    return sqlf("SELECT DISTINCT zel_r.rasterid FROM %U zel_r WHERE %U", rdt.c_str(),
                where.c_str()) +
           georUnreferenced(rascol, reg, u"zel_r");
}

// Runs a statement binding :raster_id: 0 or -51 with the DBMS error recorded.
int runWithId(_DB_ConnectionRecord* conn, const std::u16string& sql, int32_t raster_id) {
    // One bind and no output columns. The SQL must contain :raster_id; naming it several times is
    // fine, because binding by name fills each occurrence.
    Stmt st(conn, 1, 0);
    int rc = st.prepare(sql);
    if (rc == 0)
        rc = st.oracle(db_sda_bind_by_name(&st.sda, ":raster_id", &raster_id, 4, oradrv::ext::INT,
                                           nullptr, nullptr));
    if (rc == 0)
        rc = st.oracle(db_sda_execute_stmt(&st.sda, 1, DB_EXEC_DEFAULT));
    // 1403 is Oracle's "no data found": a delete that matched no row is a success. A raster
    // without auxiliary rows, for example, must not stop the deletes that follow.
    if (rc == 0 || rc == 1403)
        return 0;
    dberr(conn, db_sda_oci_error(&st.sda));
    return DB_ERR_DBMS;
}

// Declared ahead because deleteEach() calls it and its body comes further down.
int deleteGeoRaster(_DB_ConnectionRecord* conn, const ZE_RASCOLINFO* rascol, int32_t raster_id);

// Deletes ids one by one, each committed when asked.
int deleteEach(_DB_ConnectionRecord* conn, const ZE_RASCOLINFO* rascol,
               const std::vector<int32_t>& ids, int commit) {
    // Stops at the first failure. With commits on, the rasters before it stay deleted: if the
    // third of five ids fails, two are gone for good and the last two were not tried.
    for (int32_t id : ids) {
        int rc = geor(rascol) ? deleteGeoRaster(conn, rascol, id)
                              : dbrascol::deleteRaster(conn, rascol, id);
        // Inside a transaction the user opened nothing is committed, even when asked, since a
        // commit here would also make the user's other pending changes permanent.
        if (rc == 0 && commit && !conn->user_transaction)
            rc = db_transaction_commit(conn) == 0 ? 0 : DB_ERR_DBMS;
        if (rc != 0)
            return rc == 1403 ? 0 : rc;
    }
    return 0;
}

// The raster ids a query selects: 0 or -51 with the DBMS error recorded.
int selectIds(_DB_ConnectionRecord* conn, const std::u16string& sql, std::vector<int32_t>* ids) {
    // Ids are appended to `ids`, which is not cleared first. The whole result is read before the
    // caller deletes anything, so no cursor is open on the raster tables while their rows go.
    Stmt st(conn, 0, 1);
    int32_t id = 0;
    int rc = st.prepare(sql);
    if (rc == 0)
        rc = st.oracle(
            db_sda_define_by_pos(&st.sda, 1, &id, 4, oradrv::ext::INT, nullptr, nullptr, nullptr));
    // Each fetch overwrites `id`, the buffer defined for column 1, so it is pushed before the next
    // fetch. Two rows give 0, 0, 1403 and two ids; an empty result gives 1403 at once and no ids.
    // A failed prepare or define skips the loop and is reported below.
    for (rc = rc == 0 ? st.oracle(db_sda_execute_and_fetch(&st.sda, 1)) : rc; rc == 0;
         rc = st.oracle(db_sda_fetch(&st.sda, 1)))
        ids->push_back(id);
    if (rc == 1403)
        return 0;
    dberr(conn, db_sda_oci_error(&st.sda));
    return DB_ERR_DBMS;
}

// A GeoRaster raster no row holds: its blocks and its system entry.
int deleteGeoRaster(_DB_ConnectionRecord* conn, const ZE_RASCOLINFO* rascol, int32_t raster_id) {
    // The blocks go first, then the system entry, and the second step runs only if the first
    // succeeded. Nothing is committed here; deleteEach() decides that for both statements
    // together.
    const std::u16string rdt = tableName(W(rascol->owner), kRdt, rascol->id);
    int rc =
        runWithId(conn, sqlf("DELETE FROM %U WHERE rasterid = :raster_id", rdt.c_str()), raster_id);
    // The USER_ view shows the entries of the connected schema, so the condition names table and
    // column but no owner.
    if (rc == 0)
        rc = runWithId(conn,
                       sqlf("DELETE FROM USER_SDO_GEOR_SYSDATA WHERE TABLE_NAME = '%U' AND "
                            "COLUMN_NAME = '%U' AND RASTER_ID = :raster_id",
                            W(rascol->table).c_str(), W(rascol->column).c_str()),
                       raster_id);
    return rc;
}

} // namespace

namespace dbrascol {

// Deletes from the leaves up: blocks, auxiliary objects, bands, then the raster row. It neither
// checks for references nor commits: callers must have established that the raster is unused, and
// after a failure the earlier deletes are still pending in the transaction.
int deleteRaster(_DB_ConnectionRecord* conn, const ZE_RASCOLINFO* rascol, int32_t raster_id) {
    const std::u16string owner = W(rascol->owner);
    const std::u16string ras = tableName(owner, kRaster, rascol->id),
                         bnd = tableName(owner, kBand, rascol->id),
                         aux = tableName(owner, kAux, rascol->id),
                         blk = tableName(owner, kBlock, rascol->id);
    // Block and auxiliary rows carry only a band id, so they are found through the band table.
    // That is why the bands must outlive both deletes: with the bands gone this subquery would be
    // empty and the tiles would stay behind.
    const std::u16string bands =
        sqlf("(SELECT rasterband_id FROM %U WHERE raster_id = :raster_id)", bnd.c_str());
    int rc = runWithId(conn,
                       sqlf("DELETE FROM %U WHERE rasterband_id IN %U", blk.c_str(), bands.c_str()),
                       raster_id);
    if (rc == 0)
        rc = runWithId(conn,
                       sqlf("DELETE FROM %U WHERE rasterband_id IN %U", aux.c_str(), bands.c_str()),
                       raster_id);
    if (rc == 0)
        rc = runWithId(conn, sqlf("DELETE FROM %U WHERE raster_id = :raster_id", bnd.c_str()),
                       raster_id);
    if (rc == 0)
        rc = runWithId(conn, sqlf("DELETE FROM %U WHERE raster_id = :raster_id", ras.c_str()),
                       raster_id);
    return rc;
}

} // namespace dbrascol

// Mode 0 takes the rasters the trigger has marked; any other value compares all rasters with the
// referring tables. The registration may be null, which leaves the adds table out of the
// comparison. Each raster is committed on its own unless the user has a transaction open.
int db_rastercolumn_delete_orphan_rasters(_DB_ConnectionRecord* conn,
                                          const ZE_REGINFO* registration,
                                          const ZE_RASCOLINFO* rascol, LONG mode) {
    if (conn == nullptr || rascol == nullptr)
        return ZE_INVALID_POINTER;
    if (geor(rascol)) {
        // The column's trigger takes the blocks of a raster leaving a row of
        // the business table: a full comparison finds the others.
        if (mode == 0)
            return 0;
        std::vector<int32_t> ids;
        // "1 = 1" selects the whole raster data table, leaving the reference tests as the only
        // filter.
        int rc = selectIds(conn, georOrphans(rascol, registration, u"1 = 1"), &ids);
        return rc != 0 ? rc : deleteEach(conn, rascol, ids, 1);
    }
    const std::u16string ras = tableName(W(rascol->owner), kRaster, rascol->id);
    // In mode 0 a non-null raster_flags alone decides and no reference test is added. In the other
    // branch "1 = 1" only gives the appended AND something to follow.
    const std::u16string sql =
        mode == 0 ? sqlf("SELECT raster_id FROM %U WHERE raster_flags is NOT NULL", ras.c_str())
                  : sqlf("SELECT raster_id FROM %U WHERE 1 = 1", ras.c_str()) +
                        unreferenced(rascol, registration, ras);
    std::vector<int32_t> ids;
    int rc = selectIds(conn, sql, &ids);
    return rc != 0 ? rc : deleteEach(conn, rascol, ids, 1);
}

// The log holds candidates, not a verdict: each id is tested again against the current rows, so a
// raster that another row still uses is kept. Call it after the rows have been removed; before
// that, they still count as references and their rasters survive.
int db_rastercolumn_delete_orphan_rasters_by_log(_DB_ConnectionRecord* conn,
                                                 const ZE_REGINFO* registration,
                                                 const ZE_RASCOLINFO* rascol,
                                                 const _ZE_LogFile* log, LONG commit) {
    if (conn == nullptr || rascol == nullptr || log == nullptr)
        return ZE_INVALID_POINTER;
    if (geor(rascol)) {
        std::vector<int32_t> ids;
        int rc = selectIds(conn,
                           georOrphans(rascol, registration,
                                       sqlf("zel_r.rasterid IN (%U )", dblog::idsOf(*log).c_str())),
                           &ids);
        return rc != 0 ? rc : deleteEach(conn, rascol, ids, commit != 0);
    }
    const std::u16string ras = tableName(W(rascol->owner), kRaster, rascol->id);
    // Reading from the raster table also drops logged ids whose raster no longer exists, so a
    // second run over the same log finds nothing to delete.
    const std::u16string sql = sqlf("SELECT raster_id FROM %U WHERE raster_id IN (%U )",
                                    ras.c_str(), dblog::idsOf(*log).c_str()) +
                               unreferenced(rascol, registration, ras);
    std::vector<int32_t> ids;
    int rc = selectIds(conn, sql, &ids);
    return rc != 0 ? rc : deleteEach(conn, rascol, ids, commit != 0);
}

// Returns 0 both when the raster was deleted and when it was kept because a row still refers to it
// or it does not exist; the result does not tell these apart. It never commits, so the delete
// belongs to the caller's transaction.
int db_rastercolumn_delete_raster_if_unused(_DB_ConnectionRecord* conn,
                                            const ZE_REGINFO* registration, LONG raster_id) {
    if (conn == nullptr || registration == nullptr)
        return ZE_INVALID_POINTER;
    ZE_RASCOLINFO rascol{};
    int rc = db_registration_rastercolumn(conn, registration, &rascol);
    if (rc != 0)
        return rc;
    std::vector<int32_t> ids;
    if (geor(&rascol)) {
        rc = selectIds(conn,
                       georOrphans(&rascol, registration,
                                   sqlf("zel_r.rasterid = %d", static_cast<int>(raster_id))),
                       &ids);
        return rc != 0 ? rc : deleteEach(conn, &rascol, ids, 0);
    }
    const std::u16string ras = tableName(W(rascol.owner), kRaster, rascol.id);
    // The id is written into the text as a number, for example "raster_id = 42", so the query
    // yields one id or none.
    rc = selectIds(conn,
                   sqlf("SELECT raster_id FROM %U WHERE raster_id = %d", ras.c_str(),
                        static_cast<int>(raster_id)) +
                       unreferenced(&rascol, registration, ras),
                   &ids);
    return rc != 0 ? rc : deleteEach(conn, &rascol, ids, 0);
}

// ---- Deleted-raster log files ------------------------------------------------------------------

namespace {

// Tells createDeletedLog() which fields of DeletedSelection are filled and which query to build
// from them.
enum Selection { kByState, kByLog, kByQuery };

// The arguments of the three log-making functions in one record. The pointers are borrowed and
// only need to last for the createDeletedLog() call; fields that do not belong to `kind` keep
// their null or zero defaults.
struct DeletedSelection {
    Selection kind;
    const WCHAR* table = nullptr;         // by state, by log: the table whose rows are read
    const WCHAR* states = nullptr;        // by state: the state list; by query: the adds' list
    const _ZE_LogFile* rows = nullptr;    // by log: the changed rows
    int64_t state_id = 0;                 // by log
    const WCHAR* adds = nullptr;          // by query
    const WCHAR* deletes = nullptr;       // by query
    const WCHAR* delete_states = nullptr; // by query
};

// Writes the raster ids of rows about to change into a new log file. It must run while those rows
// still exist, as they are the only source of the ids. On success the file is closed and `out`
// holds its name for the later cleanup; once the file has been opened, a failure closes and
// deletes it.
int createDeletedLog(_DB_ConnectionRecord* conn, const ZE_REGINFO* reg, const DeletedSelection& sel,
                     _ZE_LogFile* out) {
    if (conn == nullptr || reg == nullptr || out == nullptr)
        return ZE_INVALID_POINTER;
    const std::u16string business = W(reg->owner) + u"." + W(reg->table);
    ZE_RASCOLINFO rascol{};
    int rc = DB_rastercolumn_get_info_by_name(conn, nullptr, business.c_str(), nullptr, nullptr,
                                              &rascol);
    if (rc != 0)
        return rc;
    std::memset(out, 0, sizeof *out);
    ZES_loginfo_initialize(out);
    if ((rc = DB_log_make_name(conn, out->logfile_name)) != 0)
        return rc;
    // A selection by query reads two tables and has no single `table`, so the business table's
    // name is recorded instead. The copy is limited to one unit less than the field, leaving room
    // for the terminator.
    ZES_wstrncpy(out->table_name, sel.kind == kByQuery ? business.c_str() : sel.table,
                 ZE_LOGFILE_NAME_UNITS - 1);
    out->registration_id = reg->id;
    out->registration = *reg;
    out->flags = DB_LOG_FLAG_TABLE | DB_LOG_FLAG_DELETE_IMMEDIATE;
    LONG fdes = -1;
    if ((rc = DB_log_open(conn, out, 1, &fdes)) != 0)
        return rc;
    // A GeoRaster column logs its objects' raster ids, read through an alias.
    const std::u16string c = W(rascol.column);
    const bool objects = geor(&rascol);
    const std::u16string id =
        objects ? u"zel__." + db_raster_id_of_column(rascol.column, rascol.mask) : c;
    // Only the by-state and by-log selections use this text. The alias zel__ must match the prefix
    // put on `id` above; plain columns need neither.
    const std::u16string from =
        sel.table == nullptr ? std::u16string() : W(sel.table) + (objects ? u" zel__" : u"");
    const std::u16string rid = db_raster_id_of_column(rascol.column, rascol.mask);
    switch (sel.kind) {
    case kByState:
        // Rows without a raster are filtered out by the null test, here and in the other two
        // selections, so the log receives only real ids.
        rc = DB_log_add_ids_by_query(
            conn, fdes, id.c_str(), from.c_str(),
            sqlf("ZEL_STATE_ID IN (%U) AND %U IS NOT NULL", sel.states, c.c_str()).c_str());
        break;
    case kByLog:
        // Narrows one state's rows to those listed in the other log. For state 7 the condition
        // starts "ZEL_STATE_ID = 7 AND", followed by the null test and the row id list.
        rc = DB_log_add_ids_by_query(conn, fdes, id.c_str(), from.c_str(),
                                     sqlf("ZEL_STATE_ID = %lld AND %U IS NOT NULL AND %U  IN (%U)",
                                          static_cast<long long>(sel.state_id), c.c_str(),
                                          reg->rowid_column, dblog::idsOf(*sel.rows).c_str())
                                         .c_str());
        break;
    case kByQuery: {
        // The open log's own record is read back because some logs carry a data id with each
        // entry. The complete query must then supply it as a leading constant column.
        _ZE_LogFile opened{};
        DB_log_get_by_fdes(conn, fdes, &opened);
        const std::u16string lead = dblog::hasDataId(opened)
                                        ? sqlf("%d, ", static_cast<int>(opened.logfile_data_id))
                                        : std::u16string();
        // The first half finds business rows marked deleted in the given states, the second half
        // adds rows of the given states. `lead` stands in both because UNION needs equal columns:
        // with data id 5 both halves start "SELECT 5, ". UNION also removes duplicates, so a
        // raster found by both halves is logged once.
        const std::u16string select =
            u"SELECT " + lead +
            sqlf("b.%U FROM %U b WHERE b.%U  IN (SELECT DISTINCT ZEL_DELETES_ROW_ID       FROM "
                 "%U       WHERE DELETED_AT IN (%U)) AND b.%U IS NOT NULL ",
                 rid.c_str(), business.c_str(), reg->rowid_column, sel.deletes, sel.delete_states,
                 c.c_str()) +
            u"UNION SELECT " + lead +
            sqlf("a.%U FROM %U a WHERE ZEL_STATE_ID IN (%U) AND  a.%U IS NOT NULL", rid.c_str(),
                 sel.adds, sel.states, c.c_str());
        rc = db_log_add_ids_by_complete_query(conn, fdes, select.c_str());
        break;
    }
    }
    // The file is closed on either path. A failed close counts only if writing the ids succeeded;
    // otherwise the earlier error code is kept.
    if (rc == 0)
        rc = DB_log_close(conn, fdes);
    else
        DB_log_close(conn, fdes);
    if (rc != 0) {
        // The connection's error record is put back after the file is deleted, so the caller sees
        // why the log could not be made and not a result of the cleanup.
        const ZE_ERRORW kept = conn->xerr;
        DB_log_delete(conn, out->logfile_name);
        conn->xerr = kept;
    }
    return rc;
}

} // namespace

// Selects by log: the rasters of the rows listed in `rows`, as `table` holds them in state
// `state_id`. The connection, registration and `out` are checked in createDeletedLog().
int db_raster_create_deleted_logfile(_DB_ConnectionRecord* conn, const ZE_REGINFO* registration,
                                     const WCHAR* table, const _ZE_LogFile* rows, int64_t state_id,
                                     _ZE_LogFile* out) {
    if (table == nullptr || rows == nullptr)
        return ZE_INVALID_POINTER;
    DeletedSelection sel{kByLog};
    sel.table = table;
    sel.rows = rows;
    sel.state_id = state_id;
    return createDeletedLog(conn, registration, sel, out);
}

// Selects by state: the rasters of all rows `table` holds in the listed states. `states` is placed
// inside IN (...), so it must be a non-empty SQL list or a subquery.
int db_raster_create_deleted_logfile_by_state(_DB_ConnectionRecord* conn,
                                              const ZE_REGINFO* registration, const WCHAR* table,
                                              const WCHAR* states, _ZE_LogFile* out) {
    if (table == nullptr || states == nullptr)
        return ZE_INVALID_POINTER;
    DeletedSelection sel{kByState};
    sel.table = table;
    sel.states = states;
    return createDeletedLog(conn, registration, sel, out);
}

// The four texts share one type, so the compiler will not notice a swap: delete_states comes
// before add_states and belongs to `deletes`, while add_states belongs to `adds`.
int db_raster_create_deleted_logfile_by_query(_DB_ConnectionRecord* conn,
                                              const ZE_REGINFO* registration, const WCHAR* adds,
                                              const WCHAR* deletes, const WCHAR* delete_states,
                                              const WCHAR* add_states, _ZE_LogFile* out) {
    if (adds == nullptr || deletes == nullptr || delete_states == nullptr || add_states == nullptr)
        return ZE_INVALID_POINTER;
    DeletedSelection sel{kByQuery};
    sel.adds = adds;
    sel.deletes = deletes;
    sel.delete_states = delete_states;
    sel.states = add_states;
    return createDeletedLog(conn, registration, sel, out);
}

// Ends a state operation whose result so far is `rc`. The first failure in time wins: `rc`, then
// the orphan cleanup, then the deletion of the file. With rc 0 and a cleanup that returns -51, the
// result is -51 even if the file was deleted.
int db_rastercolumn_finish_deleted_logfile(_DB_ConnectionRecord* conn,
                                           const ZE_REGINFO* registration, _ZE_LogFile* log,
                                           bool rows_gone, int rc) {
    if (conn == nullptr || registration == nullptr || log == nullptr)
        return rc != 0 ? rc : ZE_INVALID_POINTER;
    const ZE_ERRORW saved = conn->xerr;
    int cleanup = 0;
    // Only rows_gone decides whether orphans are looked for. When the rows are still there, the
    // candidates are still in use and just the log file is removed.
    if (rows_gone) {
        ZE_RASCOLINFO rascol{};
        cleanup = db_registration_rastercolumn(conn, registration, &rascol);
        if (cleanup == 0)
            cleanup =
                db_rastercolumn_delete_orphan_rasters_by_log(conn, registration, &rascol, log, 1);
    }
    // A second copy of the error record, taken after the cleanup and before the file deletion.
    // Together with `saved` it lets the record match whichever code is returned below.
    const ZE_ERRORW after = conn->xerr;
    const int deleted = DB_log_delete(conn, log->logfile_name);
    if (rc != 0) {
        conn->xerr = saved;
        return rc;
    }
    if (cleanup != 0) {
        conn->xerr = after;
        return cleanup;
    }
    return deleted;
}

// The log record is allocated zeroed and owned by this object until the destructor frees it. `log`
// is null if the allocation fails.
DB_RasterDeletedLog::DB_RasterDeletedLog(_DB_ConnectionRecord* c)
    : conn(c), log(static_cast<_ZE_LogFile*>(std::calloc(1, sizeof(_ZE_LogFile)))) {}

// If finish() was not reached, for example on an early return, the log file is removed without
// touching any raster. The error record is restored so that the failure that led here stays
// visible.
DB_RasterDeletedLog::~DB_RasterDeletedLog() {
    if (live && log != nullptr) {
        const ZE_ERRORW saved = conn->xerr;
        DB_log_delete(conn, log->logfile_name);
        conn->xerr = saved;
    }
    std::free(log);
}

// Call it once the rows have been changed, since it passes rows_gone as true. Without a live log
// it returns `rc` unchanged.
int DB_RasterDeletedLog::finish(const ZE_REGINFO* registration, int rc) {
    if (!live)
        return rc;
    // Cleared before the call, so the destructor will not delete the same file again, whatever the
    // outcome.
    live = false;
    return db_rastercolumn_finish_deleted_logfile(conn, registration, log, true, rc);
}

// ---- Rasters of more than one row
// ------------------------------------------------------------------

int db_is_raster_multiply_used(_DB_StreamRecord* stream, const WCHAR* business, const WCHAR* adds,
                               const WCHAR* rowid_column, const WCHAR* column, LONG raster_id,
                               LONG prepare, DB_SDA_DEF* sda, LONG* used) {
    // Sets `used` to 1 when at least two rows hold the raster. Pass a nonzero `prepare` on the
    // first call with an `sda`; later calls can pass 0 and reuse the statement for other raster
    // ids, as long as the tables and columns are the same.
    if (stream == nullptr || business == nullptr || adds == nullptr || rowid_column == nullptr ||
        column == nullptr || sda == nullptr || used == nullptr)
        return ZE_INVALID_POINTER;
    _DB_ConnectionRecord* conn = stream->conn;
    if (prepare) {
        // Business rows get the constant state 0 to match the adds table's second column. UNION
        // ALL keeps every row: a raster in business row 5 and in adds row 5 of state 7 gives two
        // rows and counts as multiply used.
        const std::u16string sql =
            sqlf("SELECT %U, 0 as ZEL_STATE_ID FROM %U WHERE %U = :base_raster_id UNION ALL "
                 "SELECT %U, ZEL_STATE_ID FROM %U WHERE %U = :adds_raster_id",
                 rowid_column, business, column, rowid_column, adds, column);
        db_sda_init(conn, sda);
        sda->nbnd_cols = 2;
        sda->ndfn_cols = 2;
        int rc = db_sda_prepare_stmt(sda, sql.c_str());
        if (rc != 0) {
            dbadm::logf(conn, "db_is_raster_multiply_used() parse error (%d).\n", rc);
            return rc;
        }
    }
    // Bound anew at every call: the buffers live for this call's fetches.
    int32_t id = static_cast<int32_t>(raster_id), row_id = 0;
    // Like row_id, this only receives fetched values. The answer depends on how many rows arrive,
    // not on what they contain.
    double state = 0;
    int rc =
        db_sda_bind_by_name(sda, ":base_raster_id", &id, 4, oradrv::ext::INT, nullptr, nullptr);
    if (rc == 0)
        rc =
            db_sda_bind_by_name(sda, ":adds_raster_id", &id, 4, oradrv::ext::INT, nullptr, nullptr);
    if (rc == 0)
        rc = db_sda_define_by_pos(sda, 1, &row_id, 4, oradrv::ext::INT, nullptr, nullptr, nullptr);
    if (rc == 0)
        rc = db_sda_define_by_pos(sda, 2, &state, 8, oradrv::ext::FLT, nullptr, nullptr, nullptr);
    if (rc != 0) {
        dberr(conn, db_sda_oci_error(sda));
        // The statement is released here, so after this failure the next call has to prepare
        // again.
        db_sda_free(sda);
        return DB_ERR_DBMS;
    }
    *used = 0;
    // Two fetches settle the question however many rows there are. 1403 on the first means no row
    // holds the raster, and 1403 on the second means exactly one does; both leave `used` at 0.
    rc = db_sda_execute_and_fetch(sda, 1);
    if (rc == 1403)
        return 0;
    if (rc != 0)
        return rc;
    rc = db_sda_fetch(sda, 1);
    if (rc == 1403)
        return 0;
    if (rc != 0)
        return rc;
    *used = 1;
    return 0;
}

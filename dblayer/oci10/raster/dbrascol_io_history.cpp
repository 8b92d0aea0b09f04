// The rasters of rows archived into a history table: the raster, band,
// auxiliary and block rows of the rasters the archived rows refer to,
// copied into the history table's raster column tables (which keep their
// tiles as BLOB, so LONG RAW tiles are converted on the way).

#include <vector>

#include "dbrascol_int.h"
#include "dbs_registry.h"
#include "dbstate_select.h"
#include "dbutil.h"
#include "zelerror.h"
#include "zelwstr.h"

using namespace dbrascol;

namespace {

const char* const kAsterisk = "*";
const char* const kAuxColsToLob = "rasterband_id, type, to_lob(object)";
const char* const kBlkColsToLob = "rasterband_id, rrd_factor, row_nbr, col_nbr, to_lob(block_data)";

// True when the text names the placeholder (not as the start of a longer
// name).
bool names(const std::u16string& sql, const std::u16string& bind) {
    for (size_t at = sql.find(bind); at != std::u16string::npos; at = sql.find(bind, at + 1)) {
        const size_t end = at + bind.size();
        const char16_t next = end < sql.size() ? sql[end] : u' ';
        if (!((next >= u'0' && next <= u'9') || (next >= u'a' && next <= u'z') ||
              (next >= u'A' && next <= u'Z') || next == u'_'))
            return true;
    }
    return false;
}

// The source and history raster columns of the two registrations.
struct Columns {
    ZE_RASCOLINFO source{};
    ZE_RASCOLINFO history{};
};

int readColumns(_DB_ConnectionRecord* conn, const ZE_REGINFO* source, const ZE_REGINFO* history,
                Columns* out) {
    const std::u16string s = W(source->owner) + u"." + W(source->table);
    const std::u16string h = W(history->owner) + u"." + W(history->table);
    int rc =
        DB_rastercolumn_get_info_by_name(conn, nullptr, s.c_str(), nullptr, nullptr, &out->source);
    if (rc == 0)
        rc = DB_rastercolumn_get_info_by_name(conn, nullptr, h.c_str(), nullptr, nullptr,
                                              &out->history);
    return rc;
}

// Runs one copy with its 64-bit binds (as Oracle numbers, those the text
// names): 0 or the operation's failure.
int copy(RasterColumnOperation& op, _DB_ConnectionRecord* conn, const std::u16string& sql,
         const std::vector<std::pair<const char*, int64_t>>& binds) {
    Stmt st(conn, static_cast<int>(binds.size()), 0);
    int rc = st.prepare(sql);
    std::vector<std::vector<uint8_t>> values(binds.size(), std::vector<uint8_t>(DB_VARNUM_SLOT));
    for (size_t i = 0; i < binds.size() && rc == 0; ++i) {
        if (!names(sql, W(binds[i].first)))
            continue;
        db_int64_to_varnumber(binds[i].second, values[i].data());
        rc = st.oracle(db_sda_bind_by_name(&st.sda, binds[i].first, values[i].data(),
                                           DB_VARNUM_SLOT, oradrv::ext::VNU, nullptr, nullptr));
    }
    if (rc == 0)
        rc = st.oracle(db_sda_execute_stmt(&st.sda, 1, DB_EXEC_DEFAULT));
    return rc == 0 || rc == 1403 ? 0 : failed(op, st);
}

// The select lists of the auxiliary and block copies: to_lob for a source
// that keeps its tiles as LONG RAW.
int selectLists(RasterColumnOperation& op, _DB_ConnectionRecord* conn, const std::u16string& blk,
                const char** aux_list, const char** blk_list) {
    Stmt st(conn, 0, 1);
    int rc = st.prepare(u"SELECT block_data FROM " + blk);
    if (rc == 0)
        rc = st.oracle(db_sda_execute_stmt(&st.sda, 1, DB_EXEC_DESCRIBE_ONLY));
    DB_COLUMN_PARAMS p{};
    if (rc == 0)
        rc = st.oracle(db_sda_describe_params(&st.sda, &p, 1));
    if (rc != 0)
        return failed(op, st);
    const bool longRaw = p.type == 24;
    *aux_list = longRaw ? kAuxColsToLob : kAsterisk;
    *blk_list = longRaw ? kBlkColsToLob : kAsterisk;
    return 0;
}

// A failure of a history copy: a failed statement recorded and printed with
// the operation's name; an engine code as it is.
int historyResult(_DB_ConnectionRecord* conn, RasterColumnOperation& op, const char* name, int rc) {
    if (rc != DB_ERR_DBMS || !op.statementFailed())
        return rc;
    DB_OCI_ERROR e{};
    e.code = op.statementCode();
    ZES_wstrncpy(e.message, op.statementMessage(), DB_OCI_ERRMSG_LEN - 1);
    dberr(conn, e);
    dbadm::logf(conn, "\nError: %s\n       %s (%d)\n       %U", name, "OCI error",
                static_cast<int>(e.code), e.message);
    return DB_ERR_DBMS;
}

} // namespace

namespace {

// Copies the rasters of the source rows "from" selects (the text after the
// raster column in a select of it) with their bands, auxiliary objects and
// blocks into the history raster tables. With only_new a raster the history
// already holds is left as it is; its bands then go last, since the other
// copies tell the new rasters by the history's band table.
int copyRasters(RasterColumnOperation& op, _DB_ConnectionRecord* conn, const ZE_REGINFO* source,
                const ZE_REGINFO* history, const std::u16string& from, bool only_new,
                const std::vector<std::pair<const char*, int64_t>>& binds, const char* name) {
    Columns cols;
    int rc = readColumns(conn, source, history, &cols);
    if (rc != 0)
        return rc;
    const std::u16string so = W(cols.source.owner), ho = W(cols.history.owner);
    const LONG s = cols.source.id, h = cols.history.id;
    const char* auxList = nullptr;
    const char* blkList = nullptr;
    rc = selectLists(op, conn, tableName(so, kBlock, s), &auxList, &blkList);
    const std::u16string rows = u"(SELECT " + W(cols.source.column) + u" " + from + u")";
    const std::u16string hras = tableName(ho, kRaster, h), hbnd = tableName(ho, kBand, h);
    auto newIn = [&](const std::u16string& table) {
        return only_new ? u" AND raster_id NOT IN (SELECT raster_id FROM " + table + u")"
                        : std::u16string();
    };
    const std::u16string ras = u"INSERT INTO " + hras + u" SELECT * FROM " +
                               tableName(so, kRaster, s) + u" WHERE raster_id IN " + rows +
                               newIn(hras);
    const std::u16string bnd = u"INSERT INTO " + hbnd + u" SELECT * FROM " +
                               tableName(so, kBand, s) + u" WHERE raster_id IN " + rows +
                               newIn(hbnd);
    auto ofBands = [&](TableKind kind, const char* list) {
        return u"INSERT INTO " + tableName(ho, kind, h) + u" SELECT " + W(list) + u" FROM " +
               tableName(so, kind, s) + u" WHERE rasterband_id IN (SELECT rasterband_id FROM " +
               tableName(so, kBand, s) + u" WHERE raster_id IN " + rows + newIn(hbnd) + u")";
    };
    if (rc == 0)
        rc = copy(op, conn, ras, binds);
    if (rc == 0 && !only_new)
        rc = copy(op, conn, bnd, binds);
    if (rc == 0)
        rc = copy(op, conn, ofBands(kAux, auxList), binds);
    if (rc == 0)
        rc = copy(op, conn, ofBands(kBlock, blkList), binds);
    if (rc == 0 && only_new)
        rc = copy(op, conn, bnd, binds);
    return historyResult(conn, op, name, rc);
}

} // namespace

int RasterColumnOperation::createHistory(const ZE_REGINFO* source, const ZE_REGINFO* history,
                                         const WCHAR* selection,
                                         const _DB_StateSelect* state_select) {
    if (source == nullptr || history == nullptr || selection == nullptr || state_select == nullptr)
        return ZE_INVALID_POINTER;
    return copyRasters(*this, conn_, source, history, u"FROM " + W(selection), false,
                       {{":source_state_id", state_select->source_state_id},
                        {":source_lineage_name", state_select->source_lineage_name}},
                       "RasterColumnOperation::createHistory()");
}

int RasterColumnOperation::updateHistory(const ZE_REGINFO* source, const ZE_REGINFO* history,
                                         const WCHAR* subquery, const _DB_ListSubquery* list) {
    if (source == nullptr || history == nullptr || subquery == nullptr || list == nullptr)
        return ZE_INVALID_POINTER;
    return copyRasters(*this, conn_, source, history, W(subquery), true,
                       {{":start_id1", list->start_id},
                        {":state_id1", list->state_id},
                        {":lineage_name1", list->lineage_name},
                        {":start_id2", list->start_id},
                        {":state_id2", list->state_id},
                        {":lineage_name2", list->lineage_name}},
                       "RasterColumnOperation::updateHistory()");
}

// Rows of a multiversioned table seen from the state tree: the row query
// column, the state of the version of one row that a state sees (the base
// part through a statement kept on the connection), copying a branch's
// changes into a new state, and undoing a state's edits of chosen rows.
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "dbadm_util.h"
#include "dbcache.h"
#include "dbcoldesc.h"
#include "dbconn.h"
#include "dbenv_flags.h"
#include "dberror.h"
#include "dbgeor_io.h"
#include "dbinstance_io.h"
#include "dblayer_cache.h"
#include "dblayer_io.h"
#include "dblayer_io_mode.h"
#include "dblog_io.h"
#include "dbname.h"
#include "dboci.h"
#include "dbrascol.h"
#include "dbregistry_io.h"
#include "dbregistry_mv.h"
#include "dbregistry_rowstate.h"
#include "dbs_registry.h"
#include "dbs_state_block.h"
#include "dbstate_select.h"
#include "dbtable_io.h"
#include "dbutil.h"
#include "dbxml.h"
#include "sql_string.h"
#include "zelalloc.h"
#include "zeldata.h"
#include "zelerrlog.h"
#include "zelerror.h"
#include "zellayer.h"
#include "zelsys.h"
#include "zelwstr.h"

using dbadm::sqlf;
using oradrv::ext::INT;
using oradrv::ext::VNU;

namespace {

// Storage kinds whose shapes live in the business table: the row id is the
// shape's reference there.
constexpr int32_t kStGeometry = 0x4000000;
constexpr int32_t kSpatialType = 0x8000000;

// Engine column types a row query column may have.
enum { kSmallInteger = 1, kInteger = 2, kDouble = 4 };
// Columns typed as double are accepted as row ids only at this size; 38 is the largest precision
// an Oracle NUMBER can declare.
constexpr LONG kNumberWidth = 38;

// ORA-01403, no data found: the fetch met no row. The lookups treat it as an answer, not as a
// failure.
constexpr int kRegistryRowstateNoData = 1403;

// The bind and define area of the kept base lookup.
struct RowStateRecord {
    // Together with object_flags this tells which table the kept statement was built for. Both are
    // compared before the statement is reused, because table names and the number of selected
    // columns are fixed in its text.
    int32_t registration_id;
    int32_t object_flags;
    int64_t state_id;
    int64_t lineage_name;
    // The statement is bound to the address of this image and of lineage_number and row_id. A
    // later call therefore writes new values here and executes again, without binding anew. The
    // record must stay where it is for as long as the statement is kept.
    uint8_t state_number[DB_VARNUM_SLOT];
    uint8_t lineage_number[DB_VARNUM_SLOT];
    int32_t row_id;
    // Define target of the first select column. The base lookup selects the literal 0 there, so a
    // base row always reports state 0.
    uint8_t fetched_state_number[DB_VARNUM_SLOT];
    int64_t fetched_state;
    int32_t shape_id;
    // Set to -1 by the fetch when the reference column is NULL. shape_id must not be read in that
    // case, since it may still hold the value of an earlier row.
    int16_t shape_indicator;
};

// The reference column of the table's layer: the row id for shapes kept in
// the business table, else the spatial column.
int registryRowstateReferenceColumn(_DB_ConnectionRecord* conn, _DB_StreamRecord* stream,
                                    const ZE_REGINFO* reg, std::u16string* column) {
    // An empty name with a return of 0 is a valid result: the table has no layer. Callers test for
    // the empty string to decide whether a shape column is selected at all.
    column->clear();
    if (!(reg->flags & DB_REG_HAS_LAYER))
        return 0;
    WCHAR user[DB_NAME_UNITS + 1] = {0};
    DB_instance_get_current_user(conn, user);
    _ZE_LayerRecord* layer = nullptr;
    // A registration without an owner is looked up under the connected user, hence the call for
    // the current user above.
    int rc = DB_layer_get_info_by_table_name(conn, stream, reg->table, nullptr,
                                             reg->owner[0] != 0 ? reg->owner : user, &layer);
    if (rc != 0)
        return rc;
    const int32_t kind = db_layer_storage_of_flags(layer->eflags);
    *column =
        (kind == kStGeometry || kind == kSpatialType) ? reg->rowid_column : layer->spatial_column;
    return 0;
}

// Has the signature of a slot's owned_free hook, so whoever clears the slot can release the kept
// subquery text without knowing what it is.
void freeText(_DB_ConnectionRecord*, void* text) {
    ZES_free(text);
}

// The NUMBER image of a fetched state id.
int64_t stateOf(const uint8_t* number) {
    int64_t value = 0;
    db_varnumber_to_int64(number, &value);
    return value;
}

// The base and adds lookups, built for this call alone: with the version's
// document ids (one per XML column) and raster id when the table has them.
struct Lookup {
    const ZE_REGINFO* reg;
    // ref is the shape reference column and stays empty for a table without a layer, which also
    // shifts the position of every later select column.
    std::u16string table, deletes, adds, ref;
    std::vector<std::u16string> xml; // the XML columns
    std::u16string raster;           // the raster column, or empty
    // Runs parallel to xml, as does doc_inds. runLookup hands the addresses of their elements to
    // OCI, so neither may be resized between the defines and the fetch.
    std::vector<int32_t> doc_ids;
    std::vector<int16_t> doc_inds;
    int32_t raster_id = 0;
    int16_t raster_ind = 0;
    // ",b.<xml column>..." and ",b.<raster column>" (empty without).
    std::u16string extras() const {
        // For XML columns DOC and NOTE and raster column RAS this gives ",b.DOC,b.NOTE,b.RAS".
        // runLookup defines its outputs in the same order, so a change here needs the same change
        // there.
        std::u16string out;
        for (const std::u16string& c : xml)
            out += sqlf(",b.%U", c.c_str());
        if (!raster.empty())
            out += sqlf(",b.%U", raster.c_str());
        return out;
    }
};

// One lookup run: base (adds false) or adds. 0 with a row, -22 without.
int runLookup(_DB_ConnectionRecord* conn, Lookup& l, bool adds, const _DB_ListSubquery* lineage1,
              const _DB_ListSubquery* lineage2, LONG row_id, int64_t* version_state,
              LONG* shape_id) {
    // The row's version counts as visible when the outer join finds no delete entry for it within
    // lineage1. Deleted versions are thus filtered by the IS NULL test on the joined side. An
    // edited row has a delete entry for its old version and a new row in the adds table.
    const ZE_REGINFO* reg = l.reg;
    const bool layer = !l.ref.empty();
    const std::u16string extras = l.extras();
    std::u16string sql;
    const std::u16string deletesPart =
        sqlf("(SELECT %U,%U FROM %U WHERE %U IN (%U)) d", u"ZEL_DELETES_ROW_ID", u"ZEL_STATE_ID",
             l.deletes.c_str(), u"DELETED_AT", lineage1->sql);
    // The base form joins on the row id alone: a base row is hidden by any delete of that row id
    // seen by lineage1. The literal 0 stands in the state column, so both forms have the same
    // select layout.
    if (!adds) {
        sql = (layer ? sqlf("SELECT 0,b.%U", l.ref.c_str()) : std::u16string(u"SELECT 0")) +
              extras +
              sqlf(" FROM %U b,%U WHERE b.%U = :row_id AND b.%U = d.%U(+) AND d.%U IS NULL",
                   l.table.c_str(), deletesPart.c_str(), reg->rowid_column, reg->rowid_column,
                   u"ZEL_DELETES_ROW_ID", u"ZEL_STATE_ID");
    } else {
        // The adds table can hold one row id under several states, so a delete must match both
        // state and row id. Example: row 7 added in state 5 and edited in state 8 has a delete
        // entry (row 7, state 5, deleted at 8). A lineage holding 5 and 8 gets the version of 8;
        // one holding only 5 gets that of 5.
        sql = sqlf("SELECT b.%U", u"ZEL_STATE_ID") +
              (layer ? sqlf(",b.%U", l.ref.c_str()) : std::u16string()) + extras +
              sqlf(" FROM %U b,%U WHERE b.%U = :row_id AND b.%U IN (%U) AND b.%U = d.%U(+) AND "
                   "b.%U = d.%U(+) AND d.%U IS NULL",
                   l.adds.c_str(), deletesPart.c_str(), reg->rowid_column, u"ZEL_STATE_ID",
                   lineage2->sql, u"ZEL_STATE_ID", u"ZEL_STATE_ID", reg->rowid_column,
                   u"ZEL_DELETES_ROW_ID", u"ZEL_STATE_ID");
    }
    dbsstate::Stmt st(conn);
    // Column 1 is the state and column 2 the shape reference if there is a layer, so the extras
    // begin at 3 or at 2.
    const int first_extra = layer ? 3 : 2;
    // With a layer, two XML columns and a raster this is 3 - 1 + 2 + 1 = 5 columns; for a plain
    // table without a layer it is 1.
    st.sda.ndfn_cols =
        first_extra - 1 + static_cast<int>(l.xml.size()) + (l.raster.empty() ? 0 : 1);
    // The base form can name :state_id1, :lineage_name1 and :row_id; the adds form can also name
    // :state_id2 and :lineage_name2.
    st.sda.nbnd_cols = adds ? 5 : 3;
    int rc = db_sda_prepare_stmt(&st.sda, sql.c_str());
    if (rc != 0) {
        ZES_print_zelerr(conn->error_log, 0,
                         "DB_registered_table_get_row_verison_id OCI oparse error (%d).\n", rc);
        return rc;
    }
    // State ids and lineage names are 64 bits wide and go to Oracle as VARNUM images, while row
    // and shape ids use 4-byte integer binds.
    uint8_t state1[DB_VARNUM_SLOT] = {0}, name1[DB_VARNUM_SLOT] = {0};
    uint8_t state2[DB_VARNUM_SLOT] = {0}, name2[DB_VARNUM_SLOT] = {0};
    db_int64_to_varnumber(lineage1->state_id, state1);
    db_int64_to_varnumber(lineage1->lineage_name, name1);
    // A local of exactly 4 bytes, because its address is bound with that length whatever the width
    // of LONG.
    int32_t row = row_id;
    uint8_t fetched[DB_VARNUM_SLOT] = {0};
    int32_t shape = -1;
    int16_t shape_ind = 0, state_ind = 0;
    // A subquery of literal ids names no binds of its own.
    if (lineage1->use_binds) {
        rc = db_sda_bind_by_name(&st.sda, ":state_id1", state1, DB_VARNUM_SLOT, VNU, nullptr,
                                 nullptr);
        if (rc == 0)
            rc = db_sda_bind_by_name(&st.sda, ":lineage_name1", name1, DB_VARNUM_SLOT, VNU, nullptr,
                                     nullptr);
    }
    if (rc == 0)
        rc = db_sda_bind_by_name(&st.sda, ":row_id", &row, 4, INT, nullptr, nullptr);
    // lineage2 appears in the text of the adds form alone. Oracle rejects a bind whose name does
    // not occur in the statement, so these two must be skipped for the base form.
    if (rc == 0 && adds && lineage2->use_binds) {
        db_int64_to_varnumber(lineage2->state_id, state2);
        db_int64_to_varnumber(lineage2->lineage_name, name2);
        rc = db_sda_bind_by_name(&st.sda, ":state_id2", state2, DB_VARNUM_SLOT, VNU, nullptr,
                                 nullptr);
        if (rc == 0)
            rc = db_sda_bind_by_name(&st.sda, ":lineage_name2", name2, DB_VARNUM_SLOT, VNU, nullptr,
                                     nullptr);
    }
    if (rc == 0)
        rc = db_sda_define_by_pos(&st.sda, 1, fetched, DB_VARNUM_SLOT, VNU, &state_ind, nullptr,
                                  nullptr);
    if (rc == 0 && layer)
        rc = db_sda_define_by_pos(&st.sda, 2, &shape, 4, INT, &shape_ind, nullptr, nullptr);
    // A NULL document or raster leaves -1 or 0.
    l.doc_ids.assign(l.xml.size(), -1);
    l.doc_inds.assign(l.xml.size(), 0);
    l.raster_id = 0;
    l.raster_ind = 0;
    // Counts on through the XML columns and ends at the raster, in the order in which extras()
    // wrote them.
    int position = first_extra;
    for (size_t k = 0; rc == 0 && k < l.xml.size(); ++k)
        rc = db_sda_define_by_pos(&st.sda, position++, &l.doc_ids[k], 4, INT, &l.doc_inds[k],
                                  nullptr, nullptr);
    if (rc == 0 && !l.raster.empty())
        rc = db_sda_define_by_pos(&st.sda, position, &l.raster_id, 4, INT, &l.raster_ind, nullptr,
                                  nullptr);
    // Each bind and define above runs only while rc is 0, so this one test covers them all and
    // reports the first that failed.
    if (rc != 0) {
        dberr(conn, db_sda_oci_error(&st.sda));
        return DB_ERR_DBMS;
    }
    // The defines must all be in place by now, since this call also fetches the row into them.
    rc = db_sda_execute_and_fetch(&st.sda, 1);
    if (rc == kRegistryRowstateNoData)
        return DB_ROWSTATE_NO_VERSION;
    // A NULL fetched into a slot without its indicator is no failure here.
    if (rc == 1405)
        rc = 0;
    if (rc != 0) {
        dberr(conn, db_sda_oci_error(&st.sda));
        return DB_ERR_DBMS;
    }
    *version_state = adds ? stateOf(fetched) : 0;
    *shape_id = (!layer || shape_ind == -1) ? -1 : shape;
    // Indicator -1 means the column was NULL and its buffer cannot be relied on, so the "no
    // document" value is written again. The raster id below gets the same treatment with 0.
    for (size_t k = 0; k < l.xml.size(); ++k)
        if (l.doc_inds[k] == -1)
            l.doc_ids[k] = -1;
    if (l.raster_ind == -1)
        l.raster_id = 0;
    return 0;
}

} // namespace

// ---- The row query column ----------------------------------------------------------------

int DB_registered_table_get_row_query_column(_DB_ConnectionRecord* conn, const ZE_REGINFO* reg,
                                             WCHAR* column) {
    if (conn == nullptr || reg == nullptr || column == nullptr)
        return ZE_INVALID_POINTER;
    // Cleared before any lookup, so each later return with an error leaves an empty name.
    column[0] = 0;
    // The choice runs from the most to the least direct column: a row id kept by the engine, then
    // a row id column of integral type, then the spatial column of the layer. The first case is
    // taken without asking for the column's type.
    if (reg->flags & DB_REG_ROWID_BY_ENGINE) {
        ZES_wstrcpy(column, reg->rowid_column);
        return 0;
    }
    if (reg->flags & DB_REG_HAS_ROWID) {
        WCHAR table[DB_NAME_OUT_UNITS];
        DB_table_make_name(conn, reg->owner, reg->table, table);
        const WCHAR* names[1] = {reg->rowid_column};
        ZE_COLUMN_DEFW* defs = nullptr;
        int rc = DB_table_get_column_defs(conn, nullptr, table, reg, 1, names, &defs, nullptr);
        if (rc != 0)
            return rc;
        // Copied out because the definitions are freed before the decision is used.
        const LONG type = defs[0].zel_type;
        // A double column of size 38 passes as integral; one of size 10, say, does not.
        const bool integral = type == kSmallInteger || type == kInteger ||
                              (type == kDouble && defs[0].size == kNumberWidth);
        ZES_free(defs);
        // A row id column of another type is no error: control falls through to the layer's
        // spatial column.
        if (integral) {
            ZES_wstrcpy(column, reg->rowid_column);
            return 0;
        }
    }
    if (reg->flags & DB_REG_HAS_LAYER) {
        WCHAR user[DB_NAME_UNITS + 1] = {0};
        DB_instance_get_current_user(conn, user);
        _ZE_LayerRecord* layer = nullptr;
        int rc = DB_layer_get_info_by_table_name(conn, nullptr, reg->table, nullptr,
                                                 reg->owner[0] != 0 ? reg->owner : user, &layer);
        if (rc != 0)
            return rc;
        ZES_wstrcpy(column, layer->spatial_column);
        return 0;
    }
    // Raster columns are not kept by this layer: a table has none.
    return DB_ROWSTATE_NO_QUERY_COLUMN;
}

// ---- The row state ------------------------------------------------------------------------

int db_cached_get_row_state_from_base(_DB_ConnectionRecord* conn, const ZE_REGINFO* reg,
                                      const WCHAR* table, const WCHAR* deletes, int64_t state_id,
                                      LONG row_id, const _DB_ListSubquery* lineage1,
                                      int64_t* version_state, LONG* shape_id) {
    (void)state_id;
    // Runs the base lookup through one statement slot of the connection. The first call builds,
    // binds and keeps the statement; later calls for the same table and subquery text only refill
    // the bound record and execute. DB_ROWSTATE_NOT_CACHED tells the caller to run a lookup of its
    // own, whereas DB_ROWSTATE_NO_VERSION is a real answer: no visible base row.
    if (conn == nullptr || reg == nullptr || table == nullptr || deletes == nullptr ||
        lineage1 == nullptr || lineage1->sql == nullptr || version_state == nullptr ||
        shape_id == nullptr)
        return ZE_INVALID_POINTER;
    // A subquery of literal ids does not contain :state_id1 and :lineage_name1, which are bound
    // below.
    if (!lineage1->use_binds)
        return DB_ROWSTATE_NOT_CACHED;
    db_clear_zel_error(conn);
    try {
        std::u16string ref;
        int rc = registryRowstateReferenceColumn(conn, nullptr, reg, &ref);
        if (rc != 0)
            return rc;
        const bool layer = !ref.empty();
        CachedStatementSlot* slot = &conn->cache.fixed[DB_CUR_GET_ROW_STATE_BASE];
        auto* rec = static_cast<RowStateRecord*>(slot->bind_buffer);
        if (slot->in_use) {
            // Kept for another registration, or for a lineage subquery of
            // another form.
            const auto* kept = static_cast<const WCHAR*>(slot->owned);
            // The slot is not rebuilt for a newcomer: whoever filled it keeps it while it is in
            // use, and other tables take the uncached path. The flags are compared as well, since
            // they decide whether a shape column is selected.
            if (rec == nullptr || rec->registration_id != reg->id ||
                rec->object_flags != static_cast<int32_t>(reg->flags) || kept == nullptr ||
                ZES_wstrcmp(kept, lineage1->sql) != 0)
                return DB_ROWSTATE_NOT_CACHED;
            ++slot->hits;
        } else {
            // The record belongs to the slot and survives a failed build, so a later attempt finds
            // it and does not allocate again.
            if (rec == nullptr) {
                rec = static_cast<RowStateRecord*>(ZES_calloc(1, sizeof(RowStateRecord)));
                if (rec == nullptr)
                    return ZE_OUT_OF_SVMEM;
                slot->bind_buffer = rec;
            }
            // Has the same form as the base statement of runLookup without XML and raster columns.
            // The two must answer alike, because the caller uses either one.
            const std::u16string sql =
                (layer ? sqlf("SELECT 0,b.%U", ref.c_str()) : std::u16string(u"SELECT 0")) +
                sqlf(" FROM %U b,(SELECT %U,%U FROM %U WHERE %U IN (%U)) d WHERE b.%U = :row_id "
                     "AND b.%U = d.%U(+) AND d.%U IS NULL",
                     table, u"ZEL_DELETES_ROW_ID", u"ZEL_STATE_ID", deletes, u"DELETED_AT",
                     lineage1->sql, reg->rowid_column, reg->rowid_column, u"ZEL_DELETES_ROW_ID",
                     u"ZEL_STATE_ID");
            db_sda_init(conn, &slot->sda);
            slot->sda.ndfn_cols = layer ? 2 : 1;
            slot->sda.nbnd_cols = 3;
            rc = db_sda_prepare_stmt(&slot->sda, sql.c_str());
            if (rc != 0) {
                ZES_print_zelerr(conn->error_log, 0,
                                 "db_cached_get_row_state_from_base OCI parse error (%d).\n", rc);
                db_sda_free(&slot->sda);
                return rc;
            }
            rc = db_sda_define_by_pos(&slot->sda, 1, rec->fetched_state_number, DB_VARNUM_SLOT, VNU,
                                      nullptr, nullptr, nullptr);
            // Only this define has an indicator: the first column is a literal and cannot be NULL,
            // while a row may have no shape.
            if (rc == 0 && layer)
                rc = db_sda_define_by_pos(&slot->sda, 2, &rec->shape_id, 4, INT,
                                          &rec->shape_indicator, nullptr, nullptr);
            if (rc == 0)
                rc = db_sda_bind_by_name(&slot->sda, ":state_id1", rec->state_number,
                                         DB_VARNUM_SLOT, VNU, nullptr, nullptr);
            if (rc == 0)
                rc = db_sda_bind_by_name(&slot->sda, ":lineage_name1", rec->lineage_number,
                                         DB_VARNUM_SLOT, VNU, nullptr, nullptr);
            if (rc == 0)
                rc = db_sda_bind_by_name(&slot->sda, ":row_id", &rec->row_id, 4, INT, nullptr,
                                         nullptr);
            if (rc != 0) {
                dberr(conn, db_sda_oci_error(&slot->sda));
                db_sda_free(&slot->sda);
                return DB_ERR_DBMS;
            }
            // Text left from an earlier use of the slot is released before its pointer is
            // overwritten.
            if (slot->owned != nullptr && slot->owned_free != nullptr)
                slot->owned_free(conn, slot->owned);
            // A copy is needed because later calls compare their subquery with it, when the
            // caller's text may be gone.
            slot->owned = ZES_wstrdup(lineage1->sql);
            slot->owned_free = freeText;
            if (slot->owned == nullptr) {
                db_sda_free(&slot->sda);
                return ZE_OUT_OF_SVMEM;
            }
            rec->registration_id = reg->id;
            rec->object_flags = static_cast<int32_t>(reg->flags);
            // Set last, after every step that can fail. A build that broke off leaves the slot
            // marked as free, and the next call starts it afresh.
            slot->in_use = 1;
            slot->hits = 1;
            ++conn->cache.cursors_used;
            if (conn->stmt_trace != nullptr) {
                ZES_free(slot->traced_text);
                slot->traced_text = ZES_wstrdup(sql.c_str());
            }
        }
        // From here both paths are the same: the new values go into the bound record, then the
        // statement runs.
        rec->state_id = lineage1->state_id;
        rec->lineage_name = lineage1->lineage_name;
        db_int64_to_varnumber(rec->state_id, rec->state_number);
        db_int64_to_varnumber(rec->lineage_name, rec->lineage_number);
        rec->row_id = row_id;
        // Reset so that a NULL met by an earlier call cannot be taken for one of this row.
        rec->shape_indicator = 0;
        rc = db_sda_execute_and_fetch(&slot->sda, 1);
        if (rc == kRegistryRowstateNoData) {
            *version_state = 0;
            *shape_id = -1;
            rc = DB_ROWSTATE_NO_VERSION;
        } else if (rc != 0) {
            dberr(conn, db_sda_oci_error(&slot->sda));
            rc = DB_ERR_DBMS;
        } else {
            rec->fetched_state = stateOf(rec->fetched_state_number);
            *version_state = rec->fetched_state;
            *shape_id = (!layer || rec->shape_indicator == -1) ? -1 : rec->shape_id;
        }
        // The results have been copied to the caller's variables by now, so nothing after this
        // call reads the slot or its record.
        db_cache_check_max_cursors(conn, slot);
        return rc;
    } catch (const std::bad_alloc&) {
        return ZE_OUT_OF_SVMEM;
    }
}

int DB_registered_table_get_row_state(_DB_ConnectionRecord* conn, _DB_StreamRecord* stream,
                                      const ZE_REGINFO* reg, int64_t state_id, const WCHAR* lineage,
                                      const _DB_ListSubquery* lineage1,
                                      const _DB_ListSubquery* lineage2, LONG row_id,
                                      int64_t* version_state, LONG* shape_id, LONG** xml_ids,
                                      LONG* raster_id) {
    (void)lineage;
    // Asks the base table first and the adds table only if the base has no visible version.
    // Example: row 7 of the base edited in state 5 leaves a delete entry (row 7, state 0, deleted
    // at 5) and an adds row of state 5. A lineage without state 5 gets version state 0 from the
    // base; one with it finds the base row hidden and gets 5 from the adds.
    if (conn == nullptr || reg == nullptr || lineage1 == nullptr || lineage2 == nullptr ||
        lineage1->sql == nullptr || lineage2->sql == nullptr || version_state == nullptr ||
        shape_id == nullptr)
        return ZE_INVALID_POINTER;
    // The optional outputs and the shape id get their "none" values first, so an early return does
    // not leave them unset.
    if (raster_id != nullptr)
        *raster_id = 0;
    if (xml_ids != nullptr)
        *xml_ids = nullptr;
    *shape_id = -1;
    try {
        Lookup l;
        l.reg = reg;
        WCHAR name[DB_NAME_OUT_UNITS];
        DB_table_make_name(conn, reg->owner, reg->table, name);
        l.table = name;
        // Table and column names are written into the statement text and cannot be bound, so they
        // are checked before any SQL is built.
        int rc = db_table_check_name(conn, name);
        if (rc == 0)
            rc = db_column_check_name(conn, reg->rowid_column);
        if (rc != 0)
            return rc;
        // The one name buffer serves all three tables, so each name is copied into l before the
        // next overwrites it.
        db_make_deletes_table_name(reg->id, reg->owner, name);
        l.deletes = name;
        db_make_adds_table_name(reg->id, reg->owner, name);
        l.adds = name;
        if ((rc = registryRowstateReferenceColumn(conn, stream, reg, &l.ref)) != 0)
            return rc;
        // The version's raster id and document ids come with it.
        if (reg->flags & DB_REG_HAS_RASTER) {
            ZE_RASCOLINFO rascol{};
            if ((rc = db_registration_rastercolumn(conn, reg, &rascol)) != 0)
                return rc;
            l.raster = db_raster_id_of_column(rascol.column, rascol.mask);
        }
        if (reg->flags & DB_REG_HAS_XML) {
            std::vector<DB_XmlLoggedColumn> columns;
            if ((rc = db_xml_table_columns(conn, reg, &columns)) != 0)
                return rc;
            for (const DB_XmlLoggedColumn& x : columns)
                l.xml.emplace_back(x.column);
        }
        // The kept statement selects no document or raster ids, so a table with either must go
        // through runLookup.
        const bool plain = l.xml.empty() && l.raster.empty();
        // A table without either takes the kept base lookup (the kept
        // statement carries the subquery's text: only a subquery that binds
        // its state serves every state), the uncached one when it is held
        // for another registration.
        rc = plain && lineage1->use_binds
                 ? db_cached_get_row_state_from_base(conn, reg, l.table.c_str(), l.deletes.c_str(),
                                                     state_id, row_id, lineage1, version_state,
                                                     shape_id)
                 : DB_ROWSTATE_NOT_CACHED;
        // Nothing more to fill in: this path is taken by plain tables alone, whose raster id and
        // document list were already set to none.
        if (rc == 0)
            return 0;
        // DB_ROWSTATE_NO_VERSION from the kept statement has settled the base part, so it is not
        // asked again. Any other code, an error included, leads to the uncached base lookup.
        if (rc != DB_ROWSTATE_NO_VERSION) {
            rc = runLookup(conn, l, false, lineage1, lineage2, row_id, version_state, shape_id);
            if (rc != 0 && rc != DB_ROWSTATE_NO_VERSION)
                return rc;
        }
        if (rc == DB_ROWSTATE_NO_VERSION)
            rc = runLookup(conn, l, true, lineage1, lineage2, row_id, version_state, shape_id);
        if (rc != 0)
            return rc;
        if (raster_id != nullptr)
            *raster_id = l.raster_id;
        if (xml_ids != nullptr && !l.xml.empty()) {
            // Allocated with malloc and handed to the caller. There is one entry per XML column,
            // in the order given by db_xml_table_columns, with -1 for a NULL document. For a table
            // without XML columns the caller's pointer stays null.
            auto* ids = static_cast<LONG*>(std::malloc(sizeof(LONG) * l.xml.size()));
            if (ids == nullptr)
                return ZE_OUT_OF_SVMEM;
            for (size_t k = 0; k < l.xml.size(); ++k)
                ids[k] = l.doc_ids[k];
            *xml_ids = ids;
        }
        return 0;
    } catch (const std::bad_alloc&) {
        return ZE_OUT_OF_SVMEM;
    }
}

// ---- Copying a branch's changes ---------------------------------------------------------

namespace {

// Runs one statement of the copy; a failure is logged with the table
// written to and mapped to its engine code.
int runCopy(_DB_ConnectionRecord* conn, const WCHAR* table, int64_t new_state, const WCHAR* sql,
            int kind) {
    const int rc = db_execute_ddlsql(conn, sql, 0, kind);
    if (rc == 0)
        return 0;
    // Negative codes are engine codes already and pass through unlogged; positive ones are Oracle
    // error numbers and are mapped below.
    if (rc < 0)
        return rc;
    ZES_print_zelerr(conn->error_log, 0,
                     "DB_registered_table_copy_changes (%U,%lld) Execute Immediate error (%d).\n",
                     table, static_cast<long long>(new_state), rc);
    ZES_print_zelerr(conn->error_log, 0, "SQL:\n%U\n", sql);
    // ORA-00942, table or view does not exist.
    if (rc == 942)
        return ZE_TABLE_NOEXIST;
    // ORA-01031, insufficient privileges.
    if (rc == 1031)
        return DB_ERR_NO_PRIVILEGE;
    // The other Oracle errors share one engine code, so the number itself is kept in the
    // connection's error record.
    conn->xerr.zel_error = DB_ERR_DBMS;
    conn->xerr.ext_error = rc;
    return DB_ERR_DBMS;
}

// A builder for one statement (line ends when ZELPRETTYSQL is set).
struct Text {
    SQLStringBuilder sb;
    int rc = 0;
    Text() {
        // Zeroing leaves sb.text null until the first append, which text() and the destructor both
        // have to allow for.
        std::memset(&sb, 0, sizeof sb);
        sb.growable = 1;
        sb.pretty = db_env_pretty_sql() ? 1 : 0;
    }
    ~Text() { ZES_free(sb.text); }
    // The destructor frees sb.text, so a copy would free the same buffer twice.
    Text(const Text&) = delete;
    Text& operator=(const Text&) = delete;
    // The first failure sticks in rc and turns later calls into no-ops. A caller can add all its
    // lines and test rc once before using the text.
    void line(const std::u16string& piece) {
        if (rc == 0)
            rc = db_SQLstring_concatW(&sb, piece.c_str());
        // Without line ends a blank parts the lines.
        if (rc == 0)
            rc = sb.pretty ? db_SQLstring_eol(&sb) : db_SQLstring_concat(&sb, " ");
    }
    const WCHAR* text() const { return sb.text != nullptr ? sb.text : u""; }
};

} // namespace

int DB_registered_table_copy_changes(_DB_ConnectionRecord* conn, const ZE_REGINFO* reg,
                                     int64_t new_state_id, const WCHAR* branch_states,
                                     const WCHAR* target_lineage, const WCHAR* source_list,
                                     const WCHAR* parent_lineage) {
    (void)branch_states;
    // Copies the net effect of the states in source_list into new_state_id with two inserts. The
    // first takes over the row versions the branch ended with; the second records which versions
    // visible to the target they replace or remove. Both work inside the database, so no row
    // passes through this process.
    if (conn == nullptr || reg == nullptr || target_lineage == nullptr || source_list == nullptr ||
        parent_lineage == nullptr)
        return ZE_INVALID_POINTER;
    try {
        WCHAR base[DB_NAME_OUT_UNITS], adds[DB_NAME_OUT_UNITS], deletes[DB_NAME_OUT_UNITS];
        DB_table_make_name(conn, reg->owner, reg->table, base);
        int rc = db_table_check_name(conn, base);
        if (rc == 0)
            rc = db_column_check_name(conn, reg->rowid_column);
        if (rc != 0)
            return rc;
        db_make_adds_table_name(reg->id, reg->owner, adds);
        db_make_deletes_table_name(reg->id, reg->owner, deletes);
        int16_t count = 0;
        ZE_COLUMN_DEFW* defs = nullptr;
        if ((rc = DB_table_describe(conn, base, reg, &count, &defs)) != 0)
            return rc;
        std::u16string cols;
        // Each name keeps its trailing comma, so a state column can follow directly. Columns ID
        // and NAME with new state 12 give "(ID,NAME, ZEL_STATE_ID)" and "SELECT ID,NAME, 12".
        for (int16_t i = 0; i < count; ++i)
            cols += std::u16string(defs[i].column_name) + u",";
        ZES_free(defs);
        const std::u16string state = sqlf("%s", std::to_string(new_state_id).c_str());
        const WCHAR* R = reg->rowid_column;

        // Takes the versions added in the source states and not deleted again within them. If row
        // 7 was edited in states 5 and 6, the version of 5 has a delete entry made at 6, so only
        // that of 6 is copied, under the new state. The unqualified column names stay unambiguous
        // because d exposes just its own two columns.
        Text a;
        a.line(sqlf("INSERT INTO %U (%U ZEL_STATE_ID)", adds, cols.c_str()));
        a.line(sqlf("SELECT %U %U FROM %U a,", cols.c_str(), state.c_str(), adds));
        a.line(sqlf("(SELECT ZEL_DELETES_ROW_ID,ZEL_STATE_ID FROM %U WHERE DELETED_AT IN (%U)) d",
                    deletes, source_list));
        a.line(sqlf("WHERE a.ZEL_STATE_ID IN (%U) AND a.ZEL_STATE_ID = d.ZEL_STATE_ID(+) AND "
                    "a.%U = d.ZEL_DELETES_ROW_ID(+) AND d.ZEL_STATE_ID IS NULL",
                    source_list, R));
        if (a.rc != 0)
            return a.rc;
        // Run with the default kind, while the deletes below use the commit kind. Changing the
        // order without moving the kinds would ask for the commit with half of the copy written.
        if ((rc = runCopy(conn, adds, new_state_id, a.text(), DB_EXEC_DEFAULT)) != 0)
            return rc;

        // For each row id deleted in the source states, finds the version the target sees and
        // records it as deleted at the new state. If row 7 is still the base row there and the new
        // state is 12, the entry is (state 0, row 7, deleted at 12).
        Text d;
        d.line(sqlf("INSERT INTO %U (ZEL_STATE_ID,ZEL_DELETES_ROW_ID,DELETED_AT)", deletes));
        d.line(sqlf("SELECT a.ZEL_STATE_ID, d.ZEL_DELETES_ROW_ID,%U FROM", state.c_str()));
        // First half of the visible versions: adds rows of the parent_lineage states that no
        // delete in target_lineage hides.
        d.line(sqlf("(SELECT a2.%U,a2.ZEL_STATE_ID FROM %U a2,", R, adds));
        d.line(sqlf("(SELECT ZEL_DELETES_ROW_ID,ZEL_STATE_ID FROM %U WHERE DELETED_AT IN (%U)) d2",
                    deletes, target_lineage));
        d.line(sqlf("WHERE a2.ZEL_STATE_ID IN (%U) AND a2.ZEL_STATE_ID = d2.ZEL_STATE_ID(+) AND "
                    "a2.%U = d2.ZEL_DELETES_ROW_ID(+) AND d2.ZEL_STATE_ID IS NULL",
                    parent_lineage, R));
        // Second half: base rows not hidden from the target, given state 0, the number under which
        // deletes of base rows are recorded.
        d.line(sqlf("UNION ALL SELECT b.%U,0 FROM %U b,", R, base));
        d.line(sqlf("(SELECT ZEL_DELETES_ROW_ID,ZEL_STATE_ID FROM %U WHERE DELETED_AT IN (%U)) d3",
                    deletes, target_lineage));
        d.line(sqlf("WHERE b.%U = d3.ZEL_DELETES_ROW_ID(+) AND d3.ZEL_STATE_ID IS NULL) a,", R));
        // DISTINCT matters because a row edited several times in the branch has several delete
        // entries; without it the join would insert the same delete more than once.
        d.line(sqlf("(SELECT DISTINCT ZEL_DELETES_ROW_ID FROM %U WHERE DELETED_AT IN (%U)) d",
                    deletes, source_list));
        // An inner join: a row the branch both created and removed matches no version visible to
        // the target and so leaves no entry.
        d.line(sqlf("WHERE a.%U = d.ZEL_DELETES_ROW_ID", R));
        if (d.rc != 0)
            return d.rc;
        return runCopy(conn, deletes, new_state_id, d.text(), DB_EXEC_COMMIT);
    } catch (const std::bad_alloc&) {
        return ZE_OUT_OF_SVMEM;
    }
}

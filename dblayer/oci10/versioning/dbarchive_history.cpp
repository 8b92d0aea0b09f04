// The history table of an archive: created from the business table's
// description, and filled from one state of the business table with every
// row's version current from the archiving time on.
//
// A history table of a table with a layer has a layer of its own, whose
// features are copied from the business layer's (dbarchive_layer.cpp); XML
// and raster columns of the history table get the documents and rasters of
// its rows (dbarchive_history_columns.cpp). LONG RAW values cannot travel
// through INSERT ... SELECT: the rows take NULLs there, and the values
// follow one row at a time.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "dbarchive.h"
#include "dbcoldesc.h"
#include "dbconn.h"
#include "dberror.h"
#include "dblayer_cache.h"
#include "dbmisc_io.h"
#include "dbname.h"
#include "dboci.h"
#include "dbregistry_io.h"
#include "dbregistry_mv.h"
#include "dbs_registry.h"
#include "dbstate_read.h"
#include "dbstate_select.h"
#include "dbtable_io.h"
#include "dbtable_io_index.h"
#include "dbutil.h"
#include "zelalloc.h"
#include "zeldata.h"
#include "zelerrlog.h"
#include "zellayer.h"
#include "zelsys.h"
#include "zelwstr.h"

using oradrv::ext::DAT;
using oradrv::ext::VNU;

namespace {

// Creates history tables, fills them from one state, and later adds the changes of further states.
// Creation lays out the business columns followed by the from and to dates, and the fill relies on
// that order because its INSERT names no columns. A version is current while its to date equals
// the fixed far-future date; archiving closes such versions first and then inserts their
// successors with the same time. Features, documents and rasters are copied before the rows that
// refer to them, while LONG RAW values are written after the rows exist. Entry points turn
// std::bad_alloc into ZE_OUT_OF_SVMEM.
enum { kArchiveHistoryNumberBytes = 24, kOraLongRaw = 24 };

// The arguments of a TO_DATE call, giving the to date of a current version. The inserts write it
// and the closing UPDATE compares for equality with it, so they must share this one text; a
// history filled with another date would no longer be matched.
const char kFarFuture[] = "'9999-12-31 23:59:59','YYYY-MM-DD HH24:MI:SS'";

// The connection's extended error kept across a clean-up.
struct KeptError {
    _DB_ConnectionRecord* conn;
    ZE_ERRORW saved;
    explicit KeptError(_DB_ConnectionRecord* c) : conn(c), saved(c->xerr) {}
    ~KeptError() { conn->xerr = saved; }
};

std::u16string wide(const char* s) {
    std::u16string out;
    // Widens byte by byte, which is right for the ASCII texts used here. The cast through unsigned
    // char keeps a byte above 127 from being sign-extended.
    while (*s != 0)
        out.push_back(static_cast<char16_t>(static_cast<unsigned char>(*s++)));
    return out;
}

// The indexes that an XML or raster column makes for itself on the table
// that has it: the history's columns make their own.
bool columnIndex(const WCHAR* name) {
    // Compares prefixes without regard to ASCII case, so zel_rix_12 matches ZEL_RIX_. A name
    // shorter than the prefix fails at its terminator, and nothing behind it is read.
    for (const char* prefix : {"ZEL_XMLID_IX", "ZEL_XMLID_AIX", "ZEL_RIX_"}) {
        size_t n = 0;
        for (; prefix[n] != 0; ++n) {
            WCHAR c = name[n];
            if (c >= u'a' && c <= u'z')
                c = static_cast<WCHAR>(c - 32);
            if (c != static_cast<WCHAR>(prefix[n]))
                break;
        }
        if (prefix[n] == 0)
            return true;
    }
    return false;
}

// The registration's database must be the one of the connection.
bool sameDatabase(_DB_ConnectionRecord* conn, const ZE_REGINFO* reg) {
    const WCHAR* current = conn->server_link.database_name;
    // A database name missing on either side counts as a match; only two known names that differ
    // are refused.
    if (reg->database[0] == 0 || current == nullptr || current[0] == 0)
        return true;
    return ZES_wstrcasecmp(reg->database, current) == 0;
}

// A statement without binds: 0 or its engine code (the Oracle number of a
// DDL failure in *oracle when asked).
int runDdl(_DB_ConnectionRecord* conn, const std::u16string& sql, int* oracle = nullptr) {
    const int rc = db_execute_ddlsql(conn, sql.c_str(), 0, DB_EXEC_DEFAULT);
    if (oracle != nullptr)
        *oracle = rc > 0 ? rc : 0;
    // A positive result is an Oracle error number and is translated to an engine code. Zero and
    // negative results are engine codes already and pass unchanged.
    return rc > 0 ? db_oci_error_to_zel(rc) : rc;
}

bool listed(const std::vector<std::u16string>& names, const WCHAR* name) {
    for (const std::u16string& n : names)
        if (ZES_wstrcasecmp(n.c_str(), name) == 0)
            return true;
    return false;
}

// Copies the business table's indexes but the row-id index to the history
// table, each non-unique (a row has many versions there) and named by the
// "_h" rule. An index name already taken is logged and passed over.
int copyIndexes(_DB_ConnectionRecord* conn, const ZE_REGINFO* reg, const WCHAR* business,
                const WCHAR* history) {
    std::vector<std::u16string> skip;
    WCHAR rowidIndex[ZE_INDEX_NAME_LEN] = {0};
    int rc = S_get_rowid_index_name(conn, reg, rowidIndex);
    if (rc != 0)
        return rc;
    // An empty name means that no row-id index name was found, and nothing is added to the skip
    // list for it.
    if (rowidIndex[0] != 0)
        skip.push_back(rowidIndex);
    // The layer's own indexes of the spatial column: the history layer
    // makes its own.
    if ((reg->flags & DB_REG_HAS_LAYER) != 0) {
        _ZE_LayerRecord* layer = nullptr;
        // A layer that cannot be found is not an error here: the skip list then simply lacks the
        // two layer names and the copy goes on.
        if (DB_layer_get_info_by_table_name(conn, nullptr, reg->table, nullptr, reg->owner,
                                            &layer) == 0 &&
            layer != nullptr) {
            // For layer 12 these are A12_IX1 and A12_FK1.
            for (const char* form : {"A%u_IX1", "A%u_FK1"}) {
                WCHAR name[ZE_INDEX_NAME_LEN];
                ZES_wsprintf(name, form, static_cast<unsigned>(layer->layer_id));
                skip.push_back(name);
            }
        }
    }
    LONG count = 0;
    ZE_INDEX_DEFW* defs = nullptr;
    rc = DB_table_describe_indexes(conn, business, &count, &defs);
    if (rc != 0)
        return rc;
    for (LONG i = 0; i < count && rc == 0; ++i) {
        const ZE_INDEX_DEFW& d = defs[i];
        if (d.num_columns < 1 || listed(skip, d.index_name) || columnIndex(d.index_name))
            continue;
        // The registration's own unique index on the row ids.
        if (d.num_columns == 1 && ZES_wstrcasecmp(d.column_name[0], reg->rowid_column) == 0)
            continue;
        std::u16string columns;
        // Builds the column list in index order, for example A,B. The order matters, since it
        // decides which searches the copied index can serve.
        for (SHORT k = 0; k < d.num_columns; ++k) {
            if (k > 0)
                columns += u',';
            columns += d.column_name[k];
        }
        WCHAR name[ZE_INDEX_NAME_LEN] = {0};
        // The new name is derived from the old one, so two business indexes, or an earlier history
        // table, can lead to a name already in use.
        db_make_history_index_name(d.index_name, name);
        rc = DB_table_create_index(conn, history, columns.c_str(), 0, 0, name, reg->config_keyword,
                                   DB_TABLE_BUSINESS);
        if (rc == -63) {
            ZES_print_zelerr(conn->error_log, 0,
                             "Unable to duplicate index %U for table %U onto table %U because "
                             "index %U already exists.\n",
                             d.index_name, business, history, name);
            // The loop runs only while rc is 0. Without this reset, one name clash would end the
            // copying and make DB_archive_create_history drop the new table.
            rc = 0;
        }
    }
    S_free_index_defs(defs, count);
    return rc;
}

void toNumber(int64_t value, unsigned char* out) {
    // The buffer is cleared in full because the binds hand over all of its bytes, not only those
    // the conversion writes.
    std::memset(out, 0, kArchiveHistoryNumberBytes);
    db_int64_to_varnumber(value, out);
}

// The names of the given columns joined by commas, each checked as a name;
// a NULL in the list for each of the LONG RAW columns (those of them not
// given leave the list).
int columnList(_DB_ConnectionRecord* conn, int32_t count, const ZE_COLUMN_DEFW* columns,
               std::u16string* list, std::vector<std::u16string>* names,
               std::vector<std::u16string>* long_raw) {
    // Collects the LONG RAW columns that are among the given ones. It replaces the caller's list
    // at the end, so the later value fill does not touch a column that was not asked for.
    std::vector<std::u16string> given;
    for (int32_t i = 0; i < count; ++i) {
        WCHAR name[ZE_MAX_COLUMN_LEN];
        size_t n = 0;
        for (; n + 1 < ZE_MAX_COLUMN_LEN && columns[i].column_name[n] != 0; ++n)
            name[n] = columns[i].column_name[n];
        name[n] = 0;
        // The names are written into SQL text, so each is checked before it is added.
        const int rc = db_column_check_name(conn, name);
        if (rc != 0)
            return rc;
        if (i > 0)
            *list += u',';
        // For the columns A, B and C with B a LONG RAW, the list becomes A,HEXTORAW(NULL),C. The
        // NULL keeps B's position, which the positional INSERT depends on.
        if (listed(*long_raw, name)) {
            *list += u"HEXTORAW(NULL)";
            given.push_back(name);
        } else {
            *list += name;
        }
        // The names take the LONG RAW columns as well, since the state query is built from the
        // full set and not from the select list.
        names->push_back(name);
    }
    *long_raw = given;
    return 0;
}

// The state's rows of the business table as a table expression binding
// :source_lineage_name and :source_state_id.
int stateQuery(_DB_ConnectionRecord* conn, const ZE_REGINFO* reg, const WCHAR* business,
               const ZE_STATEINFO* state, std::vector<std::u16string>& names,
               std::u16string* text) {
    // The lineage text is allocated by the call and released with std::free here, also when the
    // call reports an error.
    WCHAR* lineage = nullptr;
    int rc =
        DB_state_lineage_string(conn, state, nullptr, reg->id, &lineage, 1, 0, DB_LINEAGE_SOURCE);
    if (rc != 0) {
        std::free(lineage);
        return rc;
    }
    // The selection takes pointers to writable names, so they point into the caller's strings. The
    // names must not be changed or moved until the filter text has been built.
    std::vector<WCHAR*> columns;
    for (std::u16string& n : names)
        columns.push_back(n.data());
    WCHAR rowid[ZE_MAX_COLUMN_LEN];
    ZES_wstrcpy(rowid, reg->rowid_column);
    WCHAR alias[24];
    ZES_wsprintf(alias, "V__%d", static_cast<int>(reg->id));
    _DB_StateSelectTable entry{};
    entry.table_name = const_cast<WCHAR*>(business);
    entry.registration_id = reg->id;
    entry.row_id_column = rowid;
    entry.columns = columns.data();
    entry.column_count = static_cast<int16_t>(columns.size());
    entry.alias = alias;
    _DB_StateSelect sel{};
    // The archiving filter accepts this select type and refuses others with an error.
    sel.select_type = DB_SELECT_STANDARD;
    sel.source_state_id = state->state_id;
    sel.source_lineage_name = state->lineage_name;
    sel.source_lineage = lineage;
    sel.tables = &entry;
    sel.table_count = 1;
    // An index of -1 says that no table of the selection is a layer table; the features are copied
    // by a separate step.
    sel.layer_table_index = -1;
    WCHAR* filter = nullptr;
    // Without a stream or a builder, and with capacity 0, the call allocates the text itself. It
    // may leave a partial text after an error, so filter is freed below whatever rc says, and
    // *text is set only on success.
    rc = db_make_archiving_state_select_clause(conn, nullptr, &sel, nullptr, business, reg->owner,
                                               0, 0, &filter, 0, nullptr);
    if (rc == 0 && filter != nullptr)
        *text = filter;
    std::free(filter);
    std::free(lineage);
    return rc;
}

} // namespace

// Creates an empty history table shaped like the business table and gives it the same grants,
// indexes and check constraints. Registering the table, filling it and recording the archive are
// left to other calls. Names and database are checked before anything is created.
int DB_archive_create_history(_DB_ConnectionRecord* conn, const ZE_REGINFO* reg,
                              const WCHAR* history_table, const WCHAR* from_column,
                              const WCHAR* to_column) {
    if (conn == nullptr || reg == nullptr || history_table == nullptr || from_column == nullptr ||
        to_column == nullptr)
        return ZE_INVALID_POINTER;
    if (!sameDatabase(conn, reg))
        return DB_ARCHIVE_OTHER_DATABASE;
    int rc = 0;
    if ((rc = db_table_check_name(conn, history_table)) != 0 ||
        (rc = db_column_check_name(conn, from_column)) != 0 ||
        (rc = db_column_check_name(conn, to_column)) != 0)
        return rc;
    // The other functions here read these names into buffers of 32 units, which hold 31 and a
    // terminator. A longer name would be cut there and no longer match the column.
    if (ZES_wstrlen(from_column) > 31 || ZES_wstrlen(to_column) > 31)
        return ZE_INVALID_PARAM_VALUE;
    try {
        WCHAR business[DB_NAME_OUT_UNITS];
        DB_table_make_name(conn, reg->owner, reg->table, business);
        int16_t count = 0;
        ZE_COLUMN_DEFW* defs = nullptr;
        DB_COLUMN_PARAMS* dbms = nullptr;
        rc = db_table_describe_dbmstypes(conn, business, reg, &count, &defs, &dbms);
        if (rc != 0)
            return rc;
        // The descriptions are copied into vectors so that the two date columns can be appended.
        // Both vectors are used by the same index, so whatever is added to one must be added to
        // the other.
        std::vector<ZE_COLUMN_DEFW> columns(defs, defs + count);
        std::vector<DB_COLUMN_PARAMS> params(dbms, dbms + count);
        ZES_free(defs);
        ZES_free(dbms);
        for (size_t i = 0; i < columns.size(); ++i) {
            ZE_COLUMN_DEFW& c = columns[i];
            // Written after the row, which holds NULL until then.
            if (params[i].type == kOraLongRaw)
                c.nulls_allowed = 1;
            // The size is changed in both descriptions, because the table is created from the two
            // together and they have to agree.
            if (c.zel_type == ZE_INT32_TYPE && c.size == 10) {
                c.size = 38;
                params[i].precision = 38;
            }
            // The row id ties a row's versions together and is searched when versions are closed,
            // so it may not be NULL in the history.
            if (ZES_wstrcasecmp(c.column_name, reg->rowid_column) == 0)
                c.nulls_allowed = 0;
        }
        // From comes first, then to, both behind the business columns. DB_archive_init_history
        // supplies its values in this same order, followed by a sequence number for the history's
        // own row-id column, which is not among the columns made here.
        for (const WCHAR* name : {from_column, to_column}) {
            ZE_COLUMN_DEFW date{};
            ZES_wstrcpy(date.column_name, name);
            date.zel_type = ZE_DATE_TYPE;
            // A current version carries the far-future date and not NULL, so both date columns can
            // be NOT NULL.
            date.nulls_allowed = 0;
            columns.push_back(date);
            DB_COLUMN_PARAMS p{};
            p.type = 12; // DATE
            params.push_back(p);
        }
        // The DBMS parameters go along with the columns, so the new table takes its column types
        // from the description of the business table.
        rc = db_table_create_using_dbmstypes(conn, history_table,
                                             static_cast<int16_t>(columns.size()), columns.data(),
                                             reg->config_keyword, DB_TABLE_BUSINESS, params.data());
        if (rc != 0)
            return rc;
        // From here on a failure takes the new table away again.
        if ((rc = db_table_duplicate_grants(conn, business, history_table, 1)) != 0 ||
            (rc = copyIndexes(conn, reg, business, history_table)) != 0 ||
            (rc = db_table_duplicate_check_constraints(conn, business, history_table)) != 0) {
            // The guard is built before the drop and restores conn->xerr when the block is left.
            // The caller therefore sees the error of the step that failed, not one left by the
            // clean-up.
            KeptError keep(conn);
            DB_table_drop(conn, history_table);
            return rc;
        }
        return 0;
    } catch (const std::bad_alloc&) {
        return ZE_OUT_OF_SVMEM;
    }
}

// Fills a created and registered history table from one state of the business table, then records
// the archive. The given columns must match the leading columns of the history table in number and
// order, because the INSERT assigns its values by position.
int DB_archive_init_history(_DB_ConnectionRecord* conn, int32_t column_count,
                            const ZE_COLUMN_DEFW* columns, const ZE_REGINFO* reg,
                            const ZE_REGINFO* history_reg, const _ZE_ArchiveInfo* info,
                            int64_t state_id) {
    if (conn == nullptr || columns == nullptr || reg == nullptr || history_reg == nullptr ||
        info == nullptr)
        return ZE_INVALID_POINTER;
    if (column_count <= 0)
        return ZE_INVALID_PARAM_VALUE;
    if (!db_archive_info_ok(info))
        return DB_ARCHIVE_BAD_INFO;
    try {
        WCHAR business[DB_NAME_OUT_UNITS], history[DB_NAME_OUT_UNITS];
        DB_table_make_name(conn, reg->owner, reg->table, business);
        DB_table_make_name(conn, history_reg->owner, history_reg->table, history);
        // The end-date name is needed for the LONG RAW fill and the unique index. It is cut to its
        // room and checked as a name, since it goes into SQL text.
        WCHAR toColumn[32];
        size_t n = 0;
        for (; n + 1 < 32 && info->to_date_name[n] != 0; ++n)
            toColumn[n] = info->to_date_name[n];
        toColumn[n] = 0;
        int rc = db_column_check_name(conn, toColumn);
        if (rc != 0)
            return rc;

        // A LONG RAW column cannot be selected into an insert.
        int16_t described = 0;
        ZE_COLUMN_DEFW* defs = nullptr;
        DB_COLUMN_PARAMS* dbms = nullptr;
        // The type of the DBMS column is needed here, because the engine's own column definitions
        // passed by the caller are not tested for LONG RAW.
        rc = db_table_describe_dbmstypes(conn, business, reg, &described, &defs, &dbms);
        if (rc != 0)
            return rc;
        std::vector<std::u16string> longRaw;
        for (int16_t i = 0; i < described; ++i)
            if (dbms[i].type == kOraLongRaw)
                longRaw.push_back(defs[i].column_name);
        ZES_free(defs);
        ZES_free(dbms);

        ZE_STATEINFO state;
        std::memset(&state, 0, sizeof state);
        rc = DB_state_get_by_id(conn, state_id, 1, &state);
        if (rc != 0)
            return rc;
        std::u16string list, query;
        std::vector<std::u16string> names;
        // columnList also narrows longRaw to the given columns, so it must run before longRaw is
        // used for the value fill at the end.
        rc = columnList(conn, column_count, columns, &list, &names, &longRaw);
        if (rc == 0)
            rc = stateQuery(conn, reg, business, &state, names, &query);
        // The lineage text is no longer needed once the query is built. Clearing the pointer
        // leaves state usable for its lineage name and state id, which are bound further down.
        std::free(state.lineage);
        state.lineage = nullptr;
        if (rc != 0)
            return rc;
        // The history layer's features of the state's rows.
        if ((history_reg->flags & DB_REG_HAS_LAYER) != 0 &&
            (rc = db_archive_copy_history_layer(conn, reg, history_reg, query.c_str(), nullptr,
                                                state.lineage_name, state.state_id)) != 0)
            return rc;
        // The documents and rasters of the state's rows, before the rows
        // that refer to them.
        if ((rc = db_archive_copy_history_columns(conn, reg, history_reg, query.c_str(), nullptr,
                                                  state.lineage_name, state.state_id)) != 0)
            return rc;

        // The archiving time: the database's, or an earlier start time.
        LONG now = 0;
        // The time is taken from the database, so the comparison with the start time does not
        // depend on this machine's clock.
        rc = DB_dbms_current_time(conn, &now);
        if (rc != 0)
            return rc;
        LONG when = now;
        // With the database at 1000, a start time of 800 is used, while 1200 or 0 leads to 1000.
        // The history therefore never begins in the future.
        if (info->start_time > 0 && info->start_time <= now)
            when = static_cast<LONG>(info->start_time);
        struct tm t;
        std::memset(&t, 0, sizeof t);
        ZES_localtime(static_cast<time_t>(when), &t);
        // Oracle's external DATE form has seven bytes, which is the length given to the bind
        // below.
        uint8_t date[7];
        db_zel_date_to_dbms(&t, date);

        // The history row ids start again at 1.
        WCHAR sequence[DB_NAME_OUT_UNITS];
        db_make_rowid_sequence_name(history_reg->id, history_reg->owner, sequence);
        WCHAR sql[512];
        ZES_wsprintf(sql, "DROP SEQUENCE %U", sequence);
        // The result is ignored because there may be no sequence to drop.
        runDdl(conn, sql);
        ZES_wsprintf(sql, "CREATE SEQUENCE %U START WITH 1 INCREMENT BY 1 NOCYCLE", sequence);
        rc = runDdl(conn, sql);
        // A name that is still in use is accepted, and the sequence already there is used.
        if (rc != 0 && rc != DB_ERR_TABLE_EXISTS)
            return rc;
        // Oracle demands the SELECT privilege for nextval, so other users who add to the history
        // need this grant.
        ZES_wsprintf(sql, "GRANT SELECT ON %U TO PUBLIC", sequence);
        rc = runDdl(conn, sql);
        if (rc != 0)
            return rc;

        // Every row of the state, current from the archiving time on.
        const std::u16string fill = u"INSERT INTO " + std::u16string(history) + u" SELECT " + list +
                                    u",:archiving_time,TO_DATE(" + wide(kFarFuture) + u"),(" +
                                    sequence + u".nextval) FROM " + query;
        // The statement takes three named values: the archiving time from the select list, and the
        // lineage name and state id that the state query refers to. The buffers bound here are
        // read at execution, so they must stay alive until then.
        DB_SDA_DEF sda;
        std::memset(&sda, 0, sizeof sda);
        db_sda_init(conn, &sda);
        sda.nbnd_cols = 3;
        unsigned char lineageName[kArchiveHistoryNumberBytes],
            stateNumber[kArchiveHistoryNumberBytes];
        toNumber(state.lineage_name, lineageName);
        toNumber(state.state_id, stateNumber);
        rc = db_sda_prepare_stmt(&sda, fill.c_str());
        if (rc == 0)
            rc = db_sda_bind_by_name(&sda, ":archiving_time", date, 7, DAT, nullptr, nullptr);
        if (rc == 0)
            rc = db_sda_bind_by_name(&sda, ":source_lineage_name", lineageName,
                                     kArchiveHistoryNumberBytes, VNU, nullptr, nullptr);
        if (rc == 0)
            rc = db_sda_bind_by_name(&sda, ":source_state_id", stateNumber,
                                     kArchiveHistoryNumberBytes, VNU, nullptr, nullptr);
        if (rc == 0)
            rc = db_sda_execute_stmt(&sda, 1, DB_EXEC_DEFAULT);
        // The error is read from the statement area, so dberr has to run before db_sda_free.
        // Whatever the cause, the caller gets ZE_DBMS_ERROR; the details are in the log and in the
        // connection's error.
        if (rc != 0) {
            ZES_print_zelerr(conn->error_log, 0,
                             "DB_archive_init_history Execute error (%d).\nSQL: %U\n", rc,
                             fill.c_str());
            dberr(conn, db_sda_oci_error(&sda));
            db_sda_free(&sda);
            return ZE_DBMS_ERROR;
        }
        db_sda_free(&sda);
        // The rows must exist first, since this step writes into them. It stands before the
        // commit, so that rows and values are committed together.
        for (const std::u16string& column : longRaw)
            if ((rc = db_archive_fill_history_long_raw(conn, reg, history_reg, history, toColumn,
                                                       column.c_str(), query.c_str(), nullptr,
                                                       state.lineage_name, state.state_id)) != 0)
                return rc;
        db_transaction_commit(conn);

        // At most one current version per row, and the versions of a row;
        // neither index decides the result.
        ZES_wsprintf(sql, "CREATE UNIQUE INDEX R%d_ZEL_TODATE on %U (%U, %U)",
                     static_cast<int>(history_reg->id), history, toColumn, reg->rowid_column);
        runDdl(conn, sql);
        ZES_wsprintf(sql, "CREATE INDEX H%d_ZEL_ROWID_IDX on %U (%U)",
                     static_cast<int>(history_reg->id), history, reg->rowid_column);
        runDdl(conn, sql);

        // The definition is recorded last, after the fill has been committed, so that an archive
        // is not announced before its history holds the state's rows. The time stored is the one
        // bound as the from date.
        return DB_sp_archive_def_insert(conn, reg->id, history_reg->id, static_cast<uint32_t>(when),
                                        info);
    } catch (const std::bad_alloc&) {
        return ZE_OUT_OF_SVMEM;
    }
}

// ---- Archiving the changes of states ----------------------------------------------------------

namespace {

// The list subquery's values bound by the names its text carries.
struct ListBinds {
    // A bind keeps the address of its value, so this record must outlive the execution. It has
    // room for three subqueries, which limits the count given to bindList.
    unsigned char values[3][3]
                        [kArchiveHistoryNumberBytes]; // per subquery: lineage name, state, start
};

int bindList(DB_SDA_DEF* sda, const std::u16string& sql, const _DB_ListSubquery* lists, int count,
             ListBinds* b) {
    for (int i = 0; i < count; ++i) {
        const _DB_ListSubquery& q = lists[i];
        // Three values serve five possible names: state_id and high_id share one, start_id and
        // low_id another. Which names occur depends on how the subquery was written.
        toNumber(q.lineage_name, b->values[i][0]);
        toNumber(q.state_id, b->values[i][1]);
        toNumber(q.start_id, b->values[i][2]);
        const struct {
            const char* stem;
            int value;
        } names[] = {{":lineage_name", 0},
                     {":state_id", 1},
                     {":high_id", 1},
                     {":start_id", 2},
                     {":low_id", 2}};
        for (const auto& n : names) {
            char name[24];
            // The suffix keeps the subqueries apart inside one statement: with suffix 2, the stem
            // :high_id becomes :high_id2.
            std::snprintf(name, sizeof name, "%s%c", n.stem, q.bind_suffix);
            // Oracle refuses a bind to a name that the statement does not contain, so names
            // missing from the text are passed over.
            if (sql.find(wide(name)) == std::u16string::npos)
                continue;
            const int rc = db_sda_bind_by_name(sda, name, b->values[i][n.value],
                                               kArchiveHistoryNumberBytes, VNU, nullptr, nullptr);
            if (rc != 0)
                return rc;
        }
    }
    return 0;
}

// Runs one statement of the archiving with the archiving time under `time`
// and the list's values: 0, or -51 with the failure logged.
int runArchiving(_DB_ConnectionRecord* conn, const std::u16string& sql, const char* time,
                 const uint8_t* date, const _DB_ListSubquery* lists, int count) {
    DB_SDA_DEF sda;
    std::memset(&sda, 0, sizeof sda);
    db_sda_init(conn, &sda);
    // One for the time and three for each subquery: 10 for the closing UPDATE with three lists, 7
    // for the INSERT with two.
    sda.nbnd_cols = 1 + 3 * count;
    ListBinds binds;
    int rc = db_sda_prepare_stmt(&sda, sql.c_str());
    if (rc == 0)
        rc = db_sda_bind_by_name(&sda, time, const_cast<uint8_t*>(date), 7, DAT, nullptr, nullptr);
    if (rc == 0)
        rc = bindList(&sda, sql, lists, count, &binds);
    if (rc == 0)
        rc = db_sda_execute_stmt(&sda, 1, DB_EXEC_DEFAULT);
    if (rc != 0) {
        ZES_print_zelerr(conn->error_log, 0,
                         "DB_registered_table_archive_table Execute error (%d).\n", rc);
        ZES_print_zelerr(conn->error_log, 0, "SQL: %U\n", sql.c_str());
        // The Oracle error belongs to the statement area and must be fetched before the area is
        // freed.
        dberr(conn, db_sda_oci_error(&sda));
        db_sda_free(&sda);
        return ZE_DBMS_ERROR;
    }
    db_sda_free(&sda);
    return 0;
}

// A name field of an outside record, terminated within its room.
void archiveHistoryCopyField(WCHAR* out, const WCHAR* field, size_t room) {
    size_t n = 0;
    // A name that fills its field without a terminator is cut to room - 1 units; the bound is
    // tested before the field is read.
    for (; n + 1 < room && field[n] != 0; ++n)
        out[n] = field[n];
    out[n] = 0;
}

} // namespace

// Brings the changes of a set of states into the history table. The caller passes an array of
// three list subqueries, not a single one, and each must have its text. Copies of features and
// documents come first, then the old versions are closed, then the new ones are inserted and their
// LONG RAW values written. A failing step ends the call with its error, and the later steps do not
// run.
int DB_registered_table_archive_table(_DB_ConnectionRecord* conn, const ZE_REGINFO* reg,
                                      LONG archive_time, const _DB_ListSubquery* list_subquery) {
    if (conn == nullptr || reg == nullptr || list_subquery == nullptr)
        return ZE_INVALID_POINTER;
    for (int i = 0; i < 3; ++i)
        if (list_subquery[i].sql == nullptr)
            return ZE_INVALID_POINTER;
    try {
        // 1. The tables: A<n>, D<n>, the history table of the archive.
        WCHAR business[DB_NAME_OUT_UNITS], adds[DB_NAME_OUT_UNITS], deletes[DB_NAME_OUT_UNITS];
        DB_table_make_name(conn, reg->owner, reg->table, business);
        db_make_adds_table_name(reg->id, reg->owner, adds);
        db_make_deletes_table_name(reg->id, reg->owner, deletes);
        typedef int (*ArchiveFind)(void* server_ctx, const WCHAR* table, const WCHAR* unused,
                                   _ZE_ArchiveInfo* archive);
        // The archive is found through a callback of the server. Without one the history table's
        // name is unknown, so nothing can be archived.
        if (conn->server_link.CB_archive_find == nullptr)
            return ZE_FAILURE;
        _ZE_ArchiveInfo archive;
        std::memset(&archive, 0, sizeof archive);
        // The callback is stored without its type, so the signature given above must agree with
        // the function the server registers.
        auto find = reinterpret_cast<ArchiveFind>(conn->server_link.CB_archive_find);
        int rc = find(conn->server_link.server_ctx, business, nullptr, &archive);
        if (rc != 0)
            return rc;
        WCHAR history[226], from[32], to[32];
        archiveHistoryCopyField(history, archive.history_table, 226);
        archiveHistoryCopyField(from, archive.from_date_name, 32);
        archiveHistoryCopyField(to, archive.to_date_name, 32);
        if ((rc = db_table_check_name(conn, history)) != 0 ||
            (rc = db_column_check_name(conn, from)) != 0 ||
            (rc = db_column_check_name(conn, to)) != 0)
            return rc;
        ZE_REGINFO historyReg;
        std::memset(&historyReg, 0, sizeof historyReg);
        if ((rc = db_registration_find_by_name(conn, history, &historyReg)) != 0)
            return rc;

        // 2. The history columns but its row ids and dates, before and after
        // the dates; a NULL for a LONG RAW column, whose values follow.
        int16_t count = 0;
        ZE_COLUMN_DEFW* defs = nullptr;
        int32_t* bytes = nullptr;
        int32_t* types = nullptr;
        // The description of SELECT * gives the columns in table order. The INSERT below names no
        // columns, so its select list has to follow this order.
        rc = db_describe_sql_stmt(conn, (u"SELECT * FROM " + std::u16string(history)).c_str(),
                                  &count, &defs, &bytes, &types);
        if (rc != 0)
            return rc;
        std::u16string all, before, after;
        std::vector<std::u16string> longRaw;
        // Columns may have been added after the history was created; they stand behind the dates.
        // With the columns A, B, from, to, row id and C, before becomes a.A,a.B, after becomes
        // a.C, and all holds the three together.
        bool pastDates = false;
        for (int16_t i = 0; i < count; ++i) {
            const WCHAR* name = defs[i].column_name;
            if (ZES_wstrcasecmp(name, from) == 0 || ZES_wstrcasecmp(name, to) == 0) {
                pastDates = true;
                continue;
            }
            // The history's own row id is left out here, because the INSERT gives it from the
            // sequence.
            if (ZES_wstrcasecmp(name, historyReg.rowid_column) == 0)
                continue;
            const bool raw = types[i] == kOraLongRaw;
            if (raw)
                longRaw.push_back(name);
            std::u16string& part = pastDates ? after : before;
            // The same entry goes to the full list and to the part it belongs to. The alias a is
            // the one the archiving text gives to the adds table, so the two must change together.
            for (std::u16string* list : {&all, &part}) {
                if (!list->empty())
                    *list += u',';
                if (raw) {
                    *list += u"HEXTORAW(NULL)";
                } else {
                    *list += u"a.";
                    *list += name;
                }
            }
        }
        ZES_free(defs);
        ZES_free(bytes);
        ZES_free(types);
        // An empty first part would make the select list start with a comma.
        if (before.empty())
            return ZE_INVALID_PARAM_VALUE;

        const std::u16string rowid = reg->rowid_column;
        // The first subquery names the states whose added versions are archived, the second the
        // states whose deletions hide such versions, the third the states whose deletions close
        // rows. If states 10 to 12 are archived and row 7 was written in 10 and again in 12, the
        // deletes table marks the version of 10 as removed in 12, so only the version of 12 is
        // taken.
        const std::u16string q1 = list_subquery[0].sql, q2 = list_subquery[1].sql,
                             q3 = list_subquery[2].sql;
        // 3. The adds-table versions of the archived states not deleted within them.
        const std::u16string archiving =
            u" FROM " + std::u16string(adds) + u" a INNER JOIN (" + q1 +
            u") SL ON a.ZEL_STATE_ID = SL.lineage_id  WHERE      NOT EXISTS (SELECT * FROM "
            u"(SELECT ZEL_DELETES_ROW_ID,ZEL_STATE_ID FROM " +
            deletes + u" INNER JOIN (" + q2 +
            u") SL2     ON DELETED_AT = SL2.lineage_id ) d      WHERE a." + rowid +
            u" = d.ZEL_DELETES_ROW_ID AND a.ZEL_STATE_ID = d.ZEL_STATE_ID)";

        // The history layer's features of the new versions.
        if ((historyReg.flags & DB_REG_HAS_LAYER) != 0 &&
            (rc = db_archive_copy_history_layer(conn, reg, &historyReg, archiving.c_str(),
                                                list_subquery, 0, 0)) != 0)
            return rc;
        // The documents and rasters of the new versions.
        if ((rc = db_archive_copy_history_columns(conn, reg, &historyReg, archiving.c_str(),
                                                  list_subquery, 0, 0)) != 0)
            return rc;

        LONG now = archive_time;
        struct tm t;
        std::memset(&t, 0, sizeof t);
        ZES_localtime(static_cast<time_t>(now), &t);
        // One date value serves both statements below. A closed version thus ends at exactly the
        // time its successor begins, without gap or overlap.
        uint8_t date[7];
        db_zel_date_to_dbms(&t, date);

        // 7. Close the current versions of the rows the states changed or deleted.
        const std::u16string close =
            u"UPDATE " + std::u16string(history) + u" SET " + to + u" = :1 WHERE " + to +
            u" = to_date(" + wide(kFarFuture) + u") AND " + rowid + u" IN (SELECT " + rowid +
            u" FROM " + adds + u" a      INNER JOIN (" + q1 +
            u") SL ON a.ZEL_STATE_ID = SL.lineage_id  WHERE      NOT EXISTS (SELECT * FROM "
            u"(SELECT ZEL_DELETES_ROW_ID,ZEL_STATE_ID FROM " +
            deletes + u" WHERE  DELETED_AT IN (" + q2 + u")) d      WHERE a." + rowid +
            u" = d.ZEL_DELETES_ROW_ID AND a.ZEL_STATE_ID = d.ZEL_STATE_ID) UNION ALL SELECT "
            u"ZEL_DELETES_ROW_ID FROM " +
            deletes + u"      INNER JOIN (" + q3 +
            u") SL2 ON DELETED_AT = SL2.lineage_id WHERE     ZEL_DELETES_ROW_ID NOT IN (SELECT "
            u"a." +
            rowid + u" FROM " + adds + u" a WHERE a.ZEL_STATE_ID = DELETED_AT))";
        // Closing must come before the insert: new versions carry the far-future date too, so this
        // UPDATE would close them, and the unique index on end date and row id would refuse two
        // current versions of a row. The UNION ALL part adds rows deleted without a new version in
        // the same state. If row 8 is deleted in state 12 and has no adds row there, it is closed
        // and gets no successor.
        if ((rc = runArchiving(conn, close, ":1", date, list_subquery, 3)) != 0)
            return rc;

        // 8. Their new versions, current from the archiving time on.
        WCHAR sequence[DB_NAME_OUT_UNITS];
        // The sequence belongs to the history's registration, not the business table's, and
        // continues the numbering begun by the first fill.
        db_make_rowid_sequence_name(historyReg.id, historyReg.owner, sequence);
        // The dates and the sequence number stand between the two parts of the column list. For A,
        // B and a later C the values are a.A, a.B, the time, the far-future date, the next number
        // and a.C. Without later columns, all equals before and nothing follows the number.
        std::u16string add = u"INSERT INTO " + std::u16string(history) + u" SELECT " +
                             (after.empty() ? all : before) + u",:archiving_time,TO_DATE(" +
                             wide(kFarFuture) + u"),         (" + sequence + u".nextval)";
        if (!after.empty())
            add += u", " + after;
        add += u" " + archiving;
        // The third subquery does not occur in this text, so the values of two lists are bound.
        if ((rc = runArchiving(conn, add, ":archiving_time", date, list_subquery, 2)) != 0)
            return rc;
        // The fill finds the new versions through the same archiving text as the INSERT. The two
        // zeros take the place of lineage name and state id, since with a list the values come
        // from its subqueries.
        for (const std::u16string& column : longRaw)
            if ((rc = db_archive_fill_history_long_raw(conn, reg, &historyReg, history, to,
                                                       column.c_str(), archiving.c_str(),
                                                       list_subquery, 0, 0)) != 0)
                return rc;
        // Unlike DB_archive_init_history, this function issues no commit itself, so ending the
        // transaction is left to the caller.
        return 0;
    } catch (const std::bad_alloc&) {
        return ZE_OUT_OF_SVMEM;
    }
}

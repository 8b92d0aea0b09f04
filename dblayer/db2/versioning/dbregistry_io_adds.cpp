// Adds and history tables of registered tables, the indexes of a registered
// table on its side tables, and the small services of the multiversioned
// tables (dbregistry_io_mv.h).
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "dbcatalog_cache.h"
#include "dbcatalog_cache_layers.h"
#include "dbcli.h"
#include "dbconn.h"
#include "dbconnect.h"
#include "dbdbtune.h"
#include "dberror.h"
#include "dblayer_io.h"
#include "dblayer_io_index.h"
#include "dbname.h"
#include "dbregistry_io_mv.h"
#include "dbsystab_util.h"
#include "dbtable_io.h"
#include "dbtable_stats.h"
#include "dbxml_io.h"
#include "zel_errors.h"
#include "zel_schema.h"
#include "zelerrlog.h"
#include "zellayer.h"
#include "zelrecdefs.h"
#include "zelwstr.h"

using namespace db2cli;

namespace regmv {

// Builds the adds or history table of a registered table and makes index changes on the business
// table repeat on those side tables. The creation path describes the business table from DB2,
// creates the new table from that description, and then adds its own indexes, grants, copied
// indexes, defaults, check constraints and statistics. The index services work on the business
// table first and then on its side tables, undoing the earlier indexes when a later creation
// fails. Cleanup work saves conn->xerr and puts it back, so the caller sees the error that started
// the cleanup. An empty database name is passed on as null when a table name is built.
void fullName(const ZE_REGINFO& reg, WCHAR* out) {
    DB_table_make_name(reg.database[0] ? reg.database : nullptr, reg.owner, reg.table, out);
}

// The name comes from the registration id and owner; the business table's own name plays no part.
// The callers here pass a buffer of DB_NAME_OUT_UNITS.
void addsName(_DB_ConnectionRecord* conn, const ZE_REGINFO& reg, WCHAR* out) {
    db_make_adds_table_name(conn, reg.id, reg.database[0] ? reg.database : nullptr, reg.owner, out);
}

void deletesName(_DB_ConnectionRecord* conn, const ZE_REGINFO& reg, WCHAR* out) {
    db_make_deletes_table_name(conn, reg.id, reg.database[0] ? reg.database : nullptr, reg.owner,
                               out);
}

// The drop can overwrite conn->xerr, so the record is copied before and put back after. The result
// of the drop itself is discarded: the caller is already returning an earlier error.
void dropKeepingError(_DB_ConnectionRecord* conn, const WCHAR* table) {
    const ZE_ERRORW kept = conn->xerr;
    DB_table_drop(conn, table);
    conn->xerr = kept;
}

// Runs one CREATE INDEX and commits it. On failure the whole table is dropped, so after a nonzero
// result the caller must return and not touch the table again. The index argument serves the log
// message, while who is a format string that receives the error code and that index name.
int indexOrDrop(_DB_ConnectionRecord* conn, const WCHAR* sql, const WCHAR* index, const char* who,
                const WCHAR* table) {
    int rc = db_execute_ddlsql(conn, sql, 1, 1);
    // A DDL statement touches no rows, and that outcome counts as success.
    if (rc == DB_CLI_NO_ROWS)
        rc = 0;
    if (rc != 0) {
        db2sys::logDbmsError(conn);
        ZES_print_zelerr(conn->error_log, 0, who, conn->xerr.zel_error, index);
        ZES_print_zelerr(conn->error_log, 0, "SQL stmt <%U>\n", sql);
        dropKeepingError(conn, table);
    }
    return rc;
}

// The record is zeroed before anything else, so a registration without a keyword gets empty
// storage clauses and the result 0. Code that appends a clause to a statement then appends
// nothing.
int readConfig(_DB_ConnectionRecord* conn, const ZE_REGINFO& reg, DB_LayerStorageConfig* config) {
    std::memset(config, 0, sizeof *config);
    if (reg.config_keyword[0] == 0)
        return 0;
    const int rc = db_read_layer_config(conn, config, reg.config_keyword);
    if (rc != 0)
        return rc;
    // A read can succeed and still leave the marker below DB_DBTUNE_MARKER; that is reported as a
    // keyword error, so 0 means the record can be used.
    return config->marker < DB_DBTUNE_MARKER ? static_cast<int>(DB_TABLE_ERR_KEYWORD) : 0;
}

// Looks the layer up by table name and owner. A lookup that succeeds without finding a layer
// becomes DB_MV_LAYER_NOT_FOUND with the error record filled in, so callers may use *out without a
// null test after 0. The callers here read the record and do not free it.
int layerOf(_DB_ConnectionRecord* conn, const ZE_REGINFO& reg, _ZE_LayerRecord** out) {
    *out = nullptr;
    const int rc =
        DB_layer_get_info_by_table_name(conn, nullptr, reg.table, nullptr, reg.owner, out);
    if (rc == 0 && *out == nullptr) {
        db_set_xerr_fields(&conn->xerr, DB_MV_LAYER_NOT_FOUND, 0, u"Layer not found", nullptr);
        return DB_MV_LAYER_NOT_FOUND;
    }
    return rc;
}

} // namespace regmv

namespace regadds {

// The engine type of a layer's spatial column in the side tables, by the
// geometry kind of the layer's entity flags.
LONG spatialTypeOf(const _ZE_LayerRecord& layer) {
    // geometry, point, curve, line string, surface, polygon, collection,
    // multipoint, multicurve, multi line string, multisurface, multipolygon
    static const LONG kTypes[] = {31, 20, 21, 22, 23, 24, 25, 28, 27, 29, 26, 30};
    // Starts at 0, so a geometry kind that is not filled in falls to the general type in the first
    // slot.
    int code = 0;
    db_eflags_to_geo_type(layer.eflags, &code);
    // The table is indexed by the geometry code. Code 5 gives 24 and code 7 gives 28, while a
    // negative code, 0, or a code of 12 and above gives the general type 31.
    return code > 0 && code < static_cast<int>(sizeof kTypes / sizeof kTypes[0]) ? kTypes[code]
                                                                                 : kTypes[0];
}

// A storage record on the heap (it is large).
struct Config {
    // The allocation can fail and leave p null, so users test p before reading into it. The
    // destructor frees p, so an object must stay the single owner and not be copied.
    DB_LayerStorageConfig* p =
        static_cast<DB_LayerStorageConfig*>(std::calloc(1, sizeof(DB_LayerStorageConfig)));
    ~Config() { std::free(p); }
};

// The plain copy of each description under the name that the namer gives.
struct IndexCopies {
    std::vector<ZE_INDEX_DEFW> defs;
    // The namer is called with the same buffer as input and output, so it must not write before it
    // has finished reading. count must not be negative; the callers here have already returned for
    // zero or less.
    IndexCopies(SHORT count, const ZE_INDEX_DEFW* from, void (*namer)(const WCHAR*, WCHAR*)) {
        defs.assign(from, from + count);
        for (ZE_INDEX_DEFW& d : defs) {
            namer(d.index_name, d.index_name);
            // A row id can occur in the adds table once per state, so a key that is unique in the
            // business table may repeat there. The copies are therefore plain indexes.
            d.unique = 0;
        }
    }
};

// The engine's name for a copy: the namers write their output while they
// read the input, so the name goes through a buffer of its own.
void addsIndexName(const WCHAR* in, WCHAR* out) {
    // A longer name is cut to ZE_INDEX_NAME_LEN - 1 units, and the last unit is set to zero
    // whatever the copy left there.
    WCHAR name[ZE_INDEX_NAME_LEN];
    ZES_wstrncpy(name, in, ZE_INDEX_NAME_LEN - 1);
    name[ZE_INDEX_NAME_LEN - 1] = 0;
    db_make_adds_index_name(name, out);
}

// The history counterpart of addsIndexName, with the same private buffer, because IndexCopies
// passes one buffer for both arguments.
void historyIndexName(const WCHAR* in, WCHAR* out) {
    WCHAR name[ZE_INDEX_NAME_LEN];
    ZES_wstrncpy(name, in, ZE_INDEX_NAME_LEN - 1);
    name[ZE_INDEX_NAME_LEN - 1] = 0;
    db_make_history_index_name(name, out);
}

// The comparison ignores case, so a user name and an owner stored in different case still match.
bool isOwner(_DB_ConnectionRecord* conn, const ZE_REGINFO& reg) {
    return ZES_wstrcasecmp(conn->current_user, reg.owner) == 0;
}

// A keyword from the caller wins; null or an empty text falls back to the registration's own
// keyword, which may itself be empty.
const WCHAR* keywordOf(const ZE_REGINFO& reg, const WCHAR* keyword) {
    return keyword != nullptr && keyword[0] != 0 ? keyword : reg.config_keyword;
}

// A missing copy of an index: the drop gives -64, or -37 where DB2 reports
// the missing index as a missing object.
bool missingIndex(int rc) {
    return rc == DB_TABLE_ERR_INDEX_NOEXIST || rc == ZE_TABLE_NOEXIST;
}

// " DROP INDEX <name>" on a statement of its own, errors ignored.
void dropQuietly(_DB_ConnectionRecord* conn, const std::u16string& sql) {
    // Saved because a failing drop, or the commit after it, can replace the error that the caller
    // is about to return.
    const ZE_ERRORW kept = conn->xerr;
    DB_CLI_DEF def;
    db_cli_init(conn, &def);
    if (db_cli_prepare_stmt(&def, sql.c_str()) == 0)
        db_cli_execute_stmt(&def, 1);
    db_cli_free(&def);
    // The commit is made whether or not the drop worked, so it also ends work that was open on the
    // connection.
    db_transaction_commit(conn);
    conn->xerr = kept;
}

} // namespace regadds

// Runs one statement and narrows the outcome to a few codes. text is an extra line for the log,
// used on failure, and may be null.
int S_execute_dmlsql(_DB_ConnectionRecord* conn, const WCHAR* statement, int commit_kind,
                     const WCHAR* text) {
    // Kinds 1 and 3 commit with the statement; with another kind the commit is left to the caller.
    const int commit = commit_kind == 1 || commit_kind == 3 ? 1 : 0;
    const int rc = db_execute_ddlsql(conn, statement, 1, commit);
    if (rc == 0 || rc == DB_CLI_NO_ROWS)
        return 0;
    ZES_print_zelerr(conn->error_log, 0,
                     "S_execute_and_commit_dml (\"%U\") Execute Immediate error (%d).\n", statement,
                     rc);
    ZES_print_zelerr(conn->error_log, 0, "%U\n", text != nullptr ? text : u"");
    // Callers can tell a missing table and a missing privilege apart from other failures, which
    // become ZE_DBMS_ERROR after the real code has been logged.
    if (rc == ZE_TABLE_NOEXIST || rc == DB_TABLE_ERR_NO_PRIVILEGE)
        return rc;
    return ZE_DBMS_ERROR;
}

// Grants insert and delete on the instance's modified-tables table and commits, since kind 1 is
// passed. The second text is built in advance and reaches the log if the grant fails.
int S_grant_privileges_to_user(_DB_ConnectionRecord* conn, const WCHAR* user) {
    WCHAR modified[DB_NAME_OUT_UNITS];
    db_make_mvtables_modified_table_name(conn, modified);
    const std::u16string sql =
        db2sys::sqlf("Grant INSERT, DELETE on %U to user %U", modified, user);
    const std::u16string text =
        db2sys::sqlf("Unable to Grant privileges to %U on table %U", user, modified);
    return S_execute_dmlsql(conn, sql.c_str(), 1, text.c_str());
}

int S_grant_all_privileges_to_zel(_DB_ConnectionRecord* conn, const WCHAR* table) {
    const int rc = db_execute_ddlsql(
        conn,
        db2sys::sqlf("GRANT SELECT,DELETE,UPDATE,INSERT ON %U TO %s%s", table, "USER ", "ZEL")
            .c_str(),
        1, 1);
    if (rc == 0 || rc == DB_CLI_NO_ROWS)
        return 0;
    // A missing table keeps its own code; other failures are folded into ZE_DBMS_ERROR.
    return rc == ZE_TABLE_NOEXIST ? rc : static_cast<int>(ZE_DBMS_ERROR);
}

// Gives the adds table two unique indexes over row id and state, one in each column order, and
// then the layer's indexes when the table is a layer. The statements use the name built from the
// registration and the cleanup uses adds, so adds must name this registration's adds table. An
// index that cannot be created costs the whole table, which is dropped before the code is
// returned.
int S_create_adds_indexes(_DB_ConnectionRecord* conn, const ZE_REGINFO* reg, const WCHAR* adds) {
    regadds::Config config;
    if (config.p == nullptr)
        return ZE_OUT_OF_SVMEM;
    int rc = regmv::readConfig(conn, *reg, config.p);
    if (rc != 0)
        return rc;
    WCHAR table[DB_NAME_OUT_UNITS];
    regmv::addsName(conn, *reg, table);
    // For registration 7 this gives A7_rx3 on (row id, ZEL_STATE_ID) and A7_rx2 on (ZEL_STATE_ID,
    // row id). The first serves lookups by row, the second lookups by state, and both keep a row
    // to one entry per state.
    struct Index {
        const char* name;
        bool rowid_first;
    } const indexes[] = {{"A%d_rx3", true}, {"A%d_rx2", false}};
    for (const Index& x : indexes) {
        const std::u16string name = db2sys::sqlf(x.name, static_cast<int>(reg->id));
        const std::u16string columns =
            x.rowid_first ? db2sys::sqlf("%U,%U", reg->rowid_column, u"ZEL_STATE_ID")
                          : db2sys::sqlf("%U,%U", u"ZEL_STATE_ID", reg->rowid_column);
        std::u16string sql = db2sys::sqlf("CREATE UNIQUE INDEX %U on %U (%U ASC) ", name.c_str(),
                                          table, columns.c_str());
        // The storage clause comes after the closed column list, which ends in a blank to keep the
        // two apart.
        sql += config.p->a_index_user;
        rc = regmv::indexOrDrop(conn, sql.c_str(), name.c_str(),
                                "S_create_adds_table Execute Error (%d) creating index %U\n", adds);
        // The table is gone at this point, dropped by indexOrDrop, so the second index must not be
        // tried.
        if (rc != 0)
            return rc;
    }
    if ((reg->flags & DB_MV_REG_LAYER) == 0)
        return 0;
    _ZE_LayerRecord* layer = nullptr;
    rc = regmv::layerOf(conn, *reg, &layer);
    if (rc == 0)
        rc = DB_layer_enable_adds_indices(conn, layer, reg->id);
    // Covers both a layer that was not found and layer indexes that failed; the table goes and the
    // first error stays in conn->xerr.
    if (rc != 0)
        regmv::dropKeepingError(conn, adds);
    return rc;
}

int S_create_history_indexes(_DB_ConnectionRecord*, const ZE_REGINFO*, const WCHAR*, const WCHAR*,
                             const WCHAR*) {
    return 0;
}

// Copies the business table's indexes to a new side table, leaving out those named in a skip list:
// the row-id index, the layer's index and, for a history table, the XML id indexes. When the layer
// lookup or the copying fails, the new table is dropped and the code returned, so the caller has
// nothing left to clean up in those cases.
int S_copy_business_table_indexes(_DB_ConnectionRecord* conn, const ZE_REGINFO* reg, int kind,
                                  const WCHAR* new_table, const WCHAR*, const WCHAR*, int) {
    regadds::Config config;
    if (config.p == nullptr)
        return ZE_OUT_OF_SVMEM;
    int rc = regmv::readConfig(conn, *reg, config.p);
    if (rc != 0)
        return rc;
    // The row-id index, the layer's and, on a history table, the XML id
    // index of each XML column of the table.
    int32_t xml_count = 0;
    const DB_XmlCacheEntry** xml = nullptr;
    if (kind == DB_MV_KIND_HISTORY && (reg->flags & DB_MV_REG_XML) != 0) {
        rc = db_xml_cache_table(conn, reg, &xml_count, &xml);
        if (rc != 0)
            return rc;
    }
    // One slot for the row-id index, one for the layer's index and one per XML column. With three
    // XML columns there are 5 slots, of which 4 are used when the table is not a layer. The
    // trailing parentheses zero the names.
    std::unique_ptr<WCHAR[][160]> skip(new WCHAR[static_cast<size_t>(2 + xml_count)][160]());
    int skipped = 1;
    ZES_wsprintf(skip[0], "R%d_rk1", static_cast<int>(reg->id));
    for (int32_t i = 0; i < xml_count; ++i)
        ZES_wsprintf(skip[skipped++], "zel_xmlid_ix%d", static_cast<int>(xml[i]->column_id));
    // The column ids are already written into the skip names, so the array can go; the entries it
    // points to are not freed here.
    std::free(xml);
    if ((reg->flags & DB_MV_REG_LAYER) != 0) {
        _ZE_LayerRecord* layer = nullptr;
        rc = regmv::layerOf(conn, *reg, &layer);
        if (rc != 0) {
            regmv::dropKeepingError(conn, new_table);
            return rc;
        }
        ZES_wsprintf(skip[skipped++], "A%u_IX1", static_cast<unsigned>(layer->layer_id));
    }
    // Uniqueness may be carried over to an adds table when the registration has the base-save
    // flag. A history table's copies are never unique.
    const int allow_unique = kind == DB_MV_KIND_ADDS && (reg->flags & DB_MV_REG_BASE_SAVE) != 0;
    WCHAR table[DB_NAME_OUT_UNITS];
    regmv::fullName(*reg, table);
    rc = db_table_duplicate_indexes(conn, table, new_table, skip.get(), skipped, allow_unique,
                                    nullptr, 0, reg->config_keyword, kind);
    // An index that is already there is accepted, so the copying does not fail because of it.
    if (rc == 0 || rc == DB_TABLE_ERR_INDEX_EXISTS)
        return 0;
    regmv::dropKeepingError(conn, new_table);
    return rc;
}

// Creates the side table new_table for kind adds or history; the two date column names matter for
// history alone. The order is fixed by need: the table must exist before it gets indexes, grants,
// defaults and constraints, and statistics come last. The index helpers drop the table themselves
// when an index cannot be made, while failures of the later grant, default, constraint and
// statistics steps drop it here.
int db_create_adds_or_history_table(_DB_ConnectionRecord* conn, const ZE_REGINFO* reg, int kind,
                                    const WCHAR* new_table, const WCHAR* from_date_column,
                                    const WCHAR* to_date_column) {
    if (kind != DB_MV_KIND_ADDS && kind != DB_MV_KIND_HISTORY)
        return ZE_INVALID_POINTER;
    WCHAR table[DB_NAME_OUT_UNITS];
    regmv::fullName(*reg, table);
    int16_t n = 0;
    ZE_COLUMN_DEFW* described = nullptr;
    int16_t* kinds = nullptr;
    int rc = db_table_describe_from_dbms(conn, table, reg, &n, &described, &kinds, nullptr);
    if (rc != 0)
        return rc;
    // An adds table has one column more than the business table and a history table two: 10
    // columns become 11 or 12.
    const int extra = kind == DB_MV_KIND_ADDS ? 1 : 2;
    // The described arrays are copied into vectors and freed at once, so the returns below need no
    // cleanup and the extra columns can be appended.
    std::vector<ZE_COLUMN_DEFW> defs(described, described + n);
    std::vector<int16_t> source_kinds(kinds, kinds + n);
    std::free(described);
    std::free(kinds);
    if ((reg->flags & DB_MV_REG_LAYER) != 0) {
        _ZE_LayerRecord* layer = nullptr;
        rc = regmv::layerOf(conn, *reg, &layer);
        if (rc != 0)
            return rc;
        // The description's type for the shape column is replaced by the engine type that matches
        // the layer's geometry kind; the column is found by name, ignoring case.
        for (ZE_COLUMN_DEFW& d : defs)
            if (ZES_wstrcasecmp(d.column_name, layer->spatial_column) == 0)
                d.zel_type = regadds::spatialTypeOf(*layer);
    }
    // The side table must store row ids as they are given, because one id can stand in several
    // rows. No column may therefore be created as a generated row id.
    for (ZE_COLUMN_DEFW& d : defs)
        d.row_id_type = ZE_REGISTRATION_ROW_ID_COLUMN_TYPE_NONE;
    // Adds one NOT NULL column to the end. defs and source_kinds are parallel arrays passed to the
    // table creation together, so both must grow here; an added column gets source kind 0.
    auto append = [&](const WCHAR* name, LONG type) {
        ZE_COLUMN_DEFW d;
        std::memset(&d, 0, sizeof d);
        ZES_wstrncpy(d.column_name, name, ZE_MAX_COLUMN_LEN - 1);
        d.zel_type = type;
        d.nulls_allowed = 0;
        defs.push_back(d);
        source_kinds.push_back(0);
    };
    if (kind == DB_MV_KIND_ADDS) {
        append(u"ZEL_STATE_ID", ZE_INT64_TYPE);
    } else {
        append(from_date_column != nullptr ? from_date_column : u"", ZE_DATE_TYPE);
        append(to_date_column != nullptr ? to_date_column : u"", ZE_DATE_TYPE);
    }
    const int count = n + extra;
    // Sized for the whole new table but filled for the n described columns, so the slots of the
    // added columns stay empty.
    std::unique_ptr<WCHAR[][32]> names(new WCHAR[count][32]());
    std::unique_ptr<WCHAR[][257]> texts(new WCHAR[count][257]());
    // Defaults that cannot be read do not stop the work: the table is then created with null in
    // place of both arrays.
    const bool defaults = db_table_describe_default_values(conn, nullptr, reg->owner, reg->table, n,
                                                           names.get(), texts.get()) == 0;
    rc = db_table_create_with_defaults(conn, new_table, static_cast<int16_t>(count), defs.data(),
                                       reg->config_keyword, kind, defaults ? names.get() : nullptr,
                                       defaults ? texts.get() : nullptr, nullptr,
                                       source_kinds.data());
    if (rc != 0)
        return rc;
    rc = kind == DB_MV_KIND_ADDS
             ? S_create_adds_indexes(conn, reg, new_table)
             : S_create_history_indexes(conn, reg, new_table, from_date_column, to_date_column);
    if (rc != 0)
        return rc;
    rc = S_grant_all_privileges_to_zel(conn, new_table);
    // The grants of the business table follow the grant to ZEL and are copied only if that one
    // succeeded.
    if (rc == 0)
        rc = db_table_duplicate_grants(conn, table, new_table, 1);
    if (rc != 0) {
        regmv::dropKeepingError(conn, new_table);
        return rc;
    }
    rc = S_copy_business_table_indexes(conn, reg, kind, new_table, from_date_column, to_date_column,
                                       count);
    if (rc != 0)
        return rc;
    rc = db_table_duplicate_default_values(conn, table, new_table);
    if (rc == 0)
        rc = db_table_duplicate_check_constraints(conn, table, new_table);
    // Gathered after the indexes have been made, so that the statistics can take them in.
    if (rc == 0)
        rc = db_table_analyze_schema_object(conn, 0, reg->owner, new_table, 0, "95");
    if (rc != 0) {
        regmv::dropKeepingError(conn, new_table);
        return rc;
    }
    return 0;
}

// Creates an index on the business table and a plain copy of it on the adds and history tables
// that the registration has. When a copy fails, the indexes made before it are dropped again and
// the copy's error is returned.
int DB_registered_table_create_index(_DB_ConnectionRecord* conn, const ZE_REGINFO* reg,
                                     const WCHAR* columns, int unique, int ascending,
                                     const WCHAR* index_name, const WCHAR* keyword) {
    const bool versioned = (reg->flags & DB_MV_REG_MULTIVERSION) != 0;
    // A multiversioned table without the base-save flag cannot have a unique index; the refusal
    // comes before anything is created.
    if (unique && versioned && (reg->flags & DB_MV_REG_BASE_SAVE) == 0)
        return DB_MV_UNIQUE_REFUSED;
    if (!regadds::isOwner(conn, *reg))
        return DB_TABLE_ERR_NO_PRIVILEGE;
    const WCHAR* kw = regadds::keywordOf(*reg, keyword);
    WCHAR table[DB_NAME_OUT_UNITS], adds[DB_NAME_OUT_UNITS];
    regmv::fullName(*reg, table);
    int rc = DB_table_create_index(conn, table, columns, unique, ascending, index_name, kw,
                                   DB_TABLE_KIND_BUSINESS);
    if (rc != 0)
        return rc;
    WCHAR adds_index[ZE_INDEX_NAME_LEN] = {0};
    if (versioned) {
        // adds and adds_index are filled for a multiversioned table alone, and the undo further
        // down reads them under the same test.
        regmv::addsName(conn, *reg, adds);
        regadds::addsIndexName(index_name, adds_index);
        rc = DB_table_create_index(conn, adds, columns, 0, ascending, adds_index, kw,
                                   DB_TABLE_KIND_ADDS);
        if (rc != 0) {
            // The undo may set an error of its own, so the copy's error is kept across it.
            const ZE_ERRORW kept = conn->xerr;
            DB_table_drop_index(conn, table, index_name);
            conn->xerr = kept;
            return rc;
        }
    }
    if ((reg->flags & DB_MV_REG_ARCHIVING) != 0) {
        WCHAR history[DB_NAME_OUT_UNITS] = {0}, history_index[ZE_INDEX_NAME_LEN] = {0};
        rc = db_make_history_table_name(conn, reg, history);
        if (rc == 0) {
            regadds::historyIndexName(index_name, history_index);
            rc = DB_table_create_index(conn, history, columns, 0, ascending, history_index, kw,
                                       DB_MV_KIND_HISTORY);
        }
        if (rc != 0) {
            // Undoes up to two indexes, the business table's and the adds copy, before the history
            // error is put back.
            const ZE_ERRORW kept = conn->xerr;
            DB_table_drop_index(conn, table, index_name);
            if (versioned)
                DB_table_drop_index(conn, adds, adds_index);
            conn->xerr = kept;
            return rc;
        }
    }
    return 0;
}

// The array form of the index creation. Ownership is tested first, so a user who is not the owner
// gets the privilege error even with a count of zero. For a table that refuses unique indexes, one
// unique entry refuses the whole call before any index exists.
int DB_registered_table_create_indexes(_DB_ConnectionRecord* conn, const ZE_REGINFO* reg,
                                       SHORT count, const ZE_INDEX_DEFW* index_defs,
                                       const WCHAR* keyword) {
    if (!regadds::isOwner(conn, *reg))
        return DB_TABLE_ERR_NO_PRIVILEGE;
    if (count <= 0)
        return 0;
    if (index_defs == nullptr)
        return ZE_INVALID_POINTER;
    const bool versioned = (reg->flags & DB_MV_REG_MULTIVERSION) != 0;
    if (versioned && (reg->flags & DB_MV_REG_BASE_SAVE) == 0)
        for (SHORT i = 0; i < count; ++i)
            if (index_defs[i].unique)
                return DB_MV_UNIQUE_REFUSED;
    const WCHAR* kw = regadds::keywordOf(*reg, keyword);
    WCHAR table[DB_NAME_OUT_UNITS], adds[DB_NAME_OUT_UNITS];
    regmv::fullName(*reg, table);
    int rc = DB_table_create_indexes(conn, table, count, index_defs, kw, DB_TABLE_KIND_BUSINESS);
    if (rc != 0)
        return rc;
    // Kept outside the branch because the undo after a history failure needs the adds names again.
    const regadds::IndexCopies adds_copies(count, index_defs, regadds::addsIndexName);
    if (versioned) {
        regmv::addsName(conn, *reg, adds);
        rc = DB_table_create_indexes(conn, adds, count, adds_copies.defs.data(), kw,
                                     DB_TABLE_KIND_ADDS);
        if (rc != 0) {
            // The whole set has been created on the business table by now, so the whole set is
            // dropped; dropQuietly leaves the error of the failed creation in place.
            for (SHORT i = 0; i < count; ++i)
                regadds::dropQuietly(conn,
                                     db2sys::sqlf(" DROP INDEX %U", index_defs[i].index_name));
            return rc;
        }
    }
    if ((reg->flags & DB_MV_REG_ARCHIVING) != 0) {
        WCHAR history[DB_NAME_OUT_UNITS] = {0};
        const regadds::IndexCopies history_copies(count, index_defs, regadds::historyIndexName);
        rc = db_make_history_table_name(conn, reg, history);
        if (rc == 0)
            rc = DB_table_create_indexes(conn, history, count, history_copies.defs.data(), kw,
                                         DB_MV_KIND_HISTORY);
        if (rc != 0) {
            for (SHORT i = 0; i < count; ++i) {
                regadds::dropQuietly(
                    conn, db2sys::sqlf(" DROP INDEX %U.%U", reg->owner, index_defs[i].index_name));
                if (versioned)
                    regadds::dropQuietly(conn, db2sys::sqlf(" DROP INDEX %U.%U", reg->owner,
                                                            adds_copies.defs[i].index_name));
            }
            return rc;
        }
    }
    return 0;
}

// Drops the index from the business table first; if that fails the copies are left alone and the
// code is returned.
int DB_registered_table_drop_index(_DB_ConnectionRecord* conn, const ZE_REGINFO* reg,
                                   const WCHAR* index_name) {
    if (!regadds::isOwner(conn, *reg))
        return DB_TABLE_ERR_NO_PRIVILEGE;
    WCHAR table[DB_NAME_OUT_UNITS];
    regmv::fullName(*reg, table);
    int rc = DB_table_drop_index(conn, table, index_name);
    if (rc != 0)
        return rc;
    if ((reg->flags & DB_MV_REG_MULTIVERSION) != 0) {
        WCHAR adds[DB_NAME_OUT_UNITS], adds_index[ZE_INDEX_NAME_LEN] = {0};
        regmv::addsName(conn, *reg, adds);
        regadds::addsIndexName(index_name, adds_index);
        rc = DB_table_drop_index(conn, adds, adds_index);
        // A copy that is not there counts as dropped, so the history table still gets its turn.
        if (rc != 0 && !regadds::missingIndex(rc))
            return rc;
    }
    if ((reg->flags & DB_MV_REG_ARCHIVING) != 0) {
        WCHAR history[DB_NAME_OUT_UNITS] = {0}, history_index[ZE_INDEX_NAME_LEN] = {0};
        regadds::historyIndexName(index_name, history_index);
        rc = db_make_history_table_name(conn, reg, history);
        if (rc == 0)
            rc = DB_table_drop_index(conn, history, history_index);
        if (rc != 0 && !regadds::missingIndex(rc))
            return rc;
    }
    return 0;
}

// Finds the schemas that own log file tables and drops the tables whose layout is obsolete.
// Failing to read the catalog is an error; failing to drop a table is logged and the result is
// still 0.
int S_user_logfiles_upgrade(_DB_ConnectionRecord* conn) {
    DB_CLI_DEF def;
    db_cli_init(conn, &def);
    int rc = db_cli_prepare_stmt(
        &def, u"SELECT DISTINCT TABSCHEMA FROM SYSCAT.TABLES WHERE TABNAME = 'ZEL_LOGFILES' OR "
              u"TABNAME = 'ZEL_LOGFILE_DATA'");
    if (rc != 0) {
        db_cli_set_xerr(conn, &def);
        db_cli_free(&def);
        return rc;
    }
    WCHAR schema[33] = {0};
    SQLLEN ind = 0;
    rc = db_cli_define_by_pos(&def, SQL_C_WCHAR, schema, 33, &ind);
    if (rc == 0) {
        rc = db_cli_execute_stmt(&def, 1);
        if (rc == DB_CLI_NO_ROWS)
            rc = 0;
    }
    // The names are collected and the catalog statement is freed before the first drop, so no
    // cursor is open on SYSCAT.TABLES while tables disappear.
    std::vector<std::u16string> schemas;
    while (rc == 0 && (rc = db_cli_fetch(&def)) == 0) {
        // ind belongs to the row just fetched; a NULL schema gives no name to work with.
        if (ind == SQL_NULL_DATA)
            continue;
        std::u16string s(schema);
        // Cuts blank padding: a name that arrives as ZEL followed by five blanks becomes ZEL.
        const size_t blank = s.find(u' ');
        if (blank != std::u16string::npos)
            s.resize(blank);
        schemas.push_back(s);
    }
    // End of rows is the one normal way out of the loop, so a failure to bind, execute or fetch
    // lands here too.
    if (rc != DB_CLI_END_OF_ROWS) {
        db_cli_set_xerr(conn, &def);
        ZES_print_zelerr(conn->error_log, 0,
                         "S_user_logfiles_upgrade: %d, %U\n"
                         "S_user_logfiles_upgrade: %U\n",
                         rc, conn->xerr.err_msg1, conn->xerr.err_msg2);
        db_cli_free(&def);
        return ZE_DBMS_ERROR;
    }
    db_cli_free(&def);
    for (const std::u16string& s : schemas) {
        WCHAR logfiles[DB_NAME_OUT_UNITS], data[DB_NAME_OUT_UNITS];
        db_make_zel_logfiles_table_name(conn, nullptr, s.c_str(), logfiles);
        db_make_logfile_data_table_name(conn, nullptr, nullptr, s.c_str(), data);
        const ZE_ERRORW kept = conn->xerr;
        // The condition 1 = 0 selects nothing, so the statement merely tells whether the column
        // exists. A table that lacks logfile_data_db is obsolete; one that has it is tested for
        // session_pool_id next.
        int probe = db_execute_ddlsql(
            conn,
            db2sys::sqlf("SELECT LENGTH(logfile_data_db) FROM %U WHERE 1 = 0", logfiles).c_str(), 0,
            0);
        bool obsolete = probe == ZE_ATTR_NOEXIST;
        if (!obsolete) {
            probe = db_execute_ddlsql(
                conn, db2sys::sqlf("SELECT session_pool_id FROM %U WHERE 1 = 0", logfiles).c_str(),
                0, 0);
            obsolete = probe != ZE_ATTR_NOEXIST;
        }
        // The probes fail as part of normal work, and their errors must not remain on the
        // connection.
        conn->xerr = kept;
        if (!obsolete)
            continue;
        struct Drop {
            const WCHAR* table;
            const char* message;
        } const drops[] = {
            {logfiles, "Failed to drop obsolete zel_logfiles table for user '%U'.\n"},
            {data, "Failed to drop obsolete zel_logfile_data table for user '%U'.\n"}};
        for (const Drop& d : drops) {
            const int dropped =
                db_execute_ddlsql(conn, db2sys::sqlf("DROP TABLE %U", d.table).c_str(), 0, 1);
            // A table that is already missing is no failure, as when a schema holds one of the two
            // tables.
            if (dropped != 0 && dropped != DB_CLI_NO_ROWS && dropped != ZE_TABLE_NOEXIST)
                ZES_print_zelerr(conn->error_log, 0, d.message, s.c_str());
        }
    }
    return 0;
}

void S_drop_parameterized_views_by_registration_id(_DB_ConnectionRecord*, int32_t) {}

int DB_sp_check_table_registry_conflicts() {
    return 0;
}

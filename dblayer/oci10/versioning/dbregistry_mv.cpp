// A registered table made multiversioned and single-version again: the adds
// table A<n> and the deletes table D<n> with their keys, foreign keys to
// STATES, indexes, grants and statistics; the engine-maintained row-id
// column with its unique index; and the grants and revokes of a registered
// table with its layer, delta tables and row-lock table.
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "dbconn.h"
#include "dberror.h"
#include "dblayer_cache.h"
#include "dblayer_config.h"
#include "dblayer_io.h"
#include "dblayer_io_mode.h"
#include "dblayer_io_user.h"
#include "dbname.h"
#include "dboci.h"
#include "dbrascol.h"
#include "dbregistry_imv.h"
#include "dbregistry_io.h"
#include "dbregistry_mv.h"
#include "dbs_registry.h"
#include "dbs_state_block.h"
#include "dbsqltext.h"
#include "dbtable_io.h"
#include "dbtable_io_index.h"
#include "dbxml.h"
#include "zelalloc.h"
#include "zelerrlog.h"
#include "zelerror.h"
#include "zellayer.h"
#include "zelschema.h"
#include "zelwstr.h"

using oradrv::ext::INT;
using oradrv::ext::STR;

namespace {

// Storage kinds as the layer code reports them. layerForVersioning and disable compare against
// these two and treat every other kind as a layer with feature tables of its own.
constexpr int32_t kRegistryMvStGeometry = 0x4000000;
constexpr int32_t kSpatialType = 0x8000000;
// One of these bits is enough to change what is granted on the delta tables or taken from them;
// see the grant and revoke functions at the end.
constexpr int kWritePrivileges = DB_GRANT_UPDATE | DB_GRANT_INSERT | DB_GRANT_DELETE;

using dbsql::sqlf;

void baseTable(_DB_ConnectionRecord* conn, const ZE_REGINFO* reg, WCHAR* out) {
    DB_table_make_name(conn, reg->owner, reg->table, out);
}

// The connection's error record kept across a clean-up.
struct KeptError {
    _DB_ConnectionRecord* conn;
    // A full copy, taken when the object is made. It has to be made after the failure and before
    // the first clean-up call, because calls such as DB_table_drop write to the same record. The
    // destructor then puts the original failure back when the scope ends, on whichever path.
    ZE_ERRORW saved;
    explicit KeptError(_DB_ConnectionRecord* c) : conn(c), saved(c->xerr) {}
    ~KeptError() { conn->xerr = saved; }
};

// The layer of the registered table (0 with *layer null when it has none).
int layerOf(_DB_ConnectionRecord* conn, const ZE_REGINFO* reg, _ZE_LayerRecord** layer) {
    *layer = nullptr;
    if (!(reg->flags & DB_REG_HAS_LAYER))
        return 0;
    return DB_layer_get_info_by_table_name(conn, nullptr, reg->table, nullptr, reg->owner, layer);
}

// Gathers the table's optimizer statistics when they were never gathered.
int analyzeIfNever(_DB_ConnectionRecord* conn, const WCHAR* table) {
    // Splits "owner.table" at the first dot, since ALL_TABLES holds the two parts in separate
    // columns. Both buffers start zeroed, so a copy that stops one unit short of the end is still
    // terminated.
    WCHAR owner[DB_NAME_UNITS + 3] = {0}, name[DB_NAME_OUT_UNITS] = {0};
    const WCHAR* dot = ZES_wstrchr(table, u'.');
    if (dot != nullptr) {
        size_t n = static_cast<size_t>(dot - table);
        // DB_NAME_UNITS + 2 allows for a full-length name with a delimiter on each side; the last
        // unit of the buffer stays zero.
        if (n > DB_NAME_UNITS + 2)
            n = DB_NAME_UNITS + 2;
        std::memcpy(owner, table, n * sizeof(WCHAR));
        ZES_wstrncpy(name, dot + 1, DB_NAME_OUT_UNITS - 1);
    } else {
        // A name without an owner is looked up under the session user.
        ZES_wstrncpy(owner, conn->session_user, DB_NAME_UNITS);
        ZES_wstrncpy(name, table, DB_NAME_OUT_UNITS - 1);
    }
    // Oracle stores ordinary names in upper case and the query compares plain text, so the
    // delimiters go and the letters a to z are raised: zel.a12 is looked up as owner ZEL, table
    // A12. Without this the lookup would find no row and the statistics would be gathered on each
    // call.
    db_strip_delimiters(owner);
    db_strip_delimiters(name);
    for (WCHAR* p = owner; *p; ++p)
        if (*p >= u'a' && *p <= u'z')
            *p = static_cast<WCHAR>(*p - 32);
    for (WCHAR* p = name; *p; ++p)
        if (*p >= u'a' && *p <= u'z')
            *p = static_cast<WCHAR>(*p - 32);
    dbsstate::Stmt st(conn);
    // The numbers of binds and result columns are set before the statement is prepared and must
    // match the two binds and one define below.
    st.sda.nbnd_cols = 2;
    st.sda.ndfn_cols = 1;
    int rc = db_sda_prepare_stmt(&st.sda, u"SELECT last_analyzed FROM ALL_TABLES WHERE owner = "
                                          u":owner AND table_name = :table_name");
    if (rc != 0)
        return rc;
    // The date is fetched as text, but only its indicator is looked at: -1 means that
    // last_analyzed is NULL.
    WCHAR analyzed[64] = {0};
    int16_t ind = 0;
    rc = db_sda_bind_by_name(&st.sda, ":owner", owner, sizeof owner, STR, nullptr, nullptr);
    if (rc == 0)
        rc = db_sda_bind_by_name(&st.sda, ":table_name", name, sizeof name, STR, nullptr, nullptr);
    if (rc == 0)
        rc = db_sda_define_by_pos(&st.sda, 1, analyzed, sizeof analyzed, STR, &ind, nullptr,
                                  nullptr);
    if (rc != 0) {
        dberr(conn, db_sda_oci_error(&st.sda));
        return DB_ERR_DBMS;
    }
    rc = db_sda_execute_and_fetch(&st.sda, 1);
    // 1403 is Oracle's "no data found". A table without a row in ALL_TABLES is handled like one
    // with a NULL date, and both go on to the gathering.
    if (rc != 0 && rc != 1403)
        return rc < 0 ? rc : DB_ERR_DBMS;
    if (rc == 0 && ind != -1)
        return 0;
    // The gathering ends with the table's indexes; a table without any
    // answers that it has none, which leaves its statistics gathered.
    rc = DB_table_update_dbms_stats(conn, table, nullptr, nullptr, DB_STATS_TABLE);
    return rc == DB_ERR_INDEX_NOT_FOUND ? 0 : rc;
}

// Runs a DDL statement: 0, or the engine code with "<what> Execute Error
// (%d) ..." logged by the caller through the code returned in *oracle.
int runDdl(_DB_ConnectionRecord* conn, const std::u16string& sql, int* oracle) {
    // db_execute_ddlsql answers with a positive Oracle number or a negative engine code. For
    // ORA-00955, *oracle becomes 955 and the return value is the engine code made from it. A
    // negative code is passed on unchanged with *oracle at 0, so the callers' log lines then show
    // 0.
    int rc = db_execute_ddlsql(conn, sql.c_str(), 0, DB_EXEC_DEFAULT);
    *oracle = rc > 0 ? rc : 0;
    if (rc <= 0)
        return rc;
    return db_oci_error_to_zel(rc);
}

// ---- The adds table -------------------------------------------------------------------

// The names of the business table's indexes that A<n> does not copy.
int indexesNotCopied(_DB_ConnectionRecord* conn, const ZE_REGINFO* reg,
                     std::vector<std::u16string>* names) {
    // The row-id index is left out because createAddsTable gives A<n> a primary key that begins
    // with the row-id column. An empty name means that the table has no such index.
    WCHAR rowid_index[ZE_INDEX_NAME_LEN] = {0};
    int rc = S_get_rowid_index_name(conn, reg, rowid_index);
    if (rc != 0)
        return rc;
    if (rowid_index[0] != 0)
        names->push_back(rowid_index);
    // The XML-column and raster indexes ("zel_xmlid_ix<x>", "zel_rix_<r>"):
    // A<n> gets its own of those columns.
    if (reg->flags & DB_REG_HAS_XML) {
        std::vector<DB_XmlLoggedColumn> columns;
        if ((rc = db_xml_table_columns(conn, reg, &columns)) != 0)
            return rc;
        for (const DB_XmlLoggedColumn& x : columns)
            names->push_back(sqlf("zel_xmlid_ix%d", static_cast<int>(x.column_id)));
    }
    if (reg->flags & DB_REG_HAS_RASTER) {
        ZE_RASCOLINFO rascol{};
        if ((rc = db_registration_rastercolumn(conn, reg, &rascol)) != 0)
            return rc;
        names->push_back(sqlf("zel_rix_%d", static_cast<int>(rascol.id)));
    }
    return 0;
}

// The keys and indexes of A<n>'s XML and raster columns: each XML column's
// foreign key to its document table and, for a column with a storage
// keyword of its own, its index; the raster column's index, with the
// raster column's keyword. -87 for a keyword DBTUNE does not hold.
int addsColumnKeys(_DB_ConnectionRecord* conn, const ZE_REGINFO* reg, const WCHAR* adds) {
    int rc = 0, oracle = 0;
    auto clause = [&](const WCHAR* keyword, int32_t param, std::u16string* out) {
        // Looks up one storage clause. A keyword that was read but not found becomes -87. A
        // keyword that exists but lacks this parameter is no error: *out is then empty and the
        // index is created without a storage clause.
        DBTUNE_KEYWORD_INFO* info = nullptr;
        int read = db_read_layer_config(conn, keyword, &info);
        if (read == 0 && (info == nullptr || !info->found))
            read = -87;
        if (read == 0) {
            const WCHAR* text = db_get_dbtune_str_param(info, param);
            *out = text != nullptr ? text : u"";
        }
        return read;
    };
    if (reg->flags & DB_REG_HAS_XML) {
        std::vector<DB_XmlLoggedColumn> columns;
        if ((rc = db_xml_table_columns(conn, reg, &columns)) != 0)
            return rc;
        // The loop condition includes rc, so the first statement that fails ends the work and its
        // code is returned after the loop.
        for (size_t k = 0; rc == 0 && k < columns.size(); ++k) {
            const int x = static_cast<int>(columns[k].column_id);
            // The cache entry supplies the owner and the storage keyword. Without an entry the
            // registration's owner is used and the column gets its foreign key but no index.
            const DB_XmlColumnEntry* e = db_xml_cache_find_by_id(conn, x);
            const std::u16string owner = e != nullptr ? e->owner : reg->owner;
            WCHAR doc[DB_NAME_OUT_UNITS] = {0};
            db_make_xmldoc_table_name(x, owner.c_str(), doc);
            // The names carry an "a" so that they stay apart from those of the business table: XML
            // column 5 gets zel_xmlid_afk5 and zel_xmlid_aix5, beside the business table's
            // zel_xmlid_ix5.
            rc = runDdl(conn,
                        sqlf("ALTER TABLE %U ADD CONSTRAINT zel_xmlid_afk%d FOREIGN KEY "
                             "(%U)REFERENCES %U (%U)",
                             adds, x, columns[k].column, doc, u"ZEL_XML_ID"),
                        &oracle);
            if (rc == 0 && e != nullptr && e->keyword[0] != 0) {
                std::u16string storage;
                if ((rc = clause(e->keyword, DBTUNE_A_INDEX_XML, &storage)) == 0) {
                    // The statement puts the owner in front itself, so the table name is made here
                    // without one.
                    WCHAR plain[DB_NAME_OUT_UNITS] = {0};
                    db_make_adds_table_name(reg->id, nullptr, plain);
                    rc = runDdl(conn,
                                sqlf("CREATE INDEX zel_xmlid_aix%d ON %U.%U (%U) %U", x,
                                     owner.c_str(), plain, columns[k].column, storage.c_str()),
                                &oracle);
                }
            }
        }
        if (rc != 0)
            return rc;
    }
    if (reg->flags & DB_REG_HAS_RASTER) {
        ZE_RASCOLINFO rascol{};
        if ((rc = db_registration_rastercolumn(conn, reg, &rascol)) != 0)
            return rc;
        std::u16string storage;
        // Unlike an XML column, a raster column without a keyword still gets its index, with the
        // storage of DEFAULTS.
        const WCHAR* keyword = rascol.config_keyword[0] != 0 ? rascol.config_keyword : u"DEFAULTS";
        if ((rc = clause(keyword, DBTUNE_A_INDEX_RASTER, &storage)) != 0)
            return rc;
        // For raster column 7 this is zel_rix_7_a; the plain zel_rix_7 belongs to the business
        // table and is in the list of indexes that are not copied.
        rc = runDdl(conn,
                    sqlf("CREATE INDEX zel_rix_%d_a on %U (%U) %U", static_cast<int>(rascol.id),
                         adds, rascol.column, storage.c_str()),
                    &oracle);
    }
    return rc;
}

// The comparison ignores case because the list is built with lower-case names while Oracle reports
// ordinary names in upper case: zel_rix_7 has to match ZEL_RIX_7.
bool listed(const std::vector<std::u16string>& names, const WCHAR* name) {
    for (const std::u16string& n : names)
        if (ZES_wstrcasecmp(n.c_str(), name) == 0)
            return true;
    return false;
}

// Copies the business table's indexes (but the listed ones) to A<n>, each
// non-unique: A<n> holds several versions of a row. The copy of the
// layer's spatial index is "A<layer id>_IX1".
int copyIndexes(_DB_ConnectionRecord* conn, const ZE_REGINFO* reg, const WCHAR* adds,
                const _ZE_LayerRecord* layer, const std::vector<std::u16string>& skip) {
    WCHAR table[DB_NAME_OUT_UNITS];
    baseTable(conn, reg, table);
    LONG count = 0;
    ZE_INDEX_DEFW* defs = nullptr;
    // defs belongs to this function from here on. The loop ends through rc and not through a
    // return, so that S_free_index_defs is reached on failure too.
    int rc = DB_table_describe_indexes(conn, table, &count, &defs);
    if (rc != 0)
        return rc;
    for (LONG i = 0; i < count && rc == 0; ++i) {
        const ZE_INDEX_DEFW& d = defs[i];
        // An index described without columns cannot be written as a column list and is passed over
        // together with the listed ones.
        if (d.num_columns < 1 || listed(skip, d.index_name))
            continue;
        std::u16string columns;
        for (SHORT k = 0; k < d.num_columns; ++k) {
            if (k > 0)
                columns += u',';
            columns += d.column_name[k];
        }
        // A<n>'s copy takes the name of the business table's index with
        // "_a": the layer's shape index "A<layer id>_IX1" is the business
        // table's, and names are unique in the schema.
        WCHAR name[ZE_INDEX_NAME_LEN] = {0};
        db_make_adds_index_name(d.index_name, name);
        // For layer 12 the business table's shape index is A12_IX1. An index of that name is
        // spatial and needs its own creation routine; the others go through the ordinary one.
        // Without a layer no index is taken for spatial.
        WCHAR shape_index[32] = {0};
        if (layer != nullptr)
            ZES_wsprintf(shape_index, "A%u_IX1", static_cast<unsigned>(layer->layer_id));
        if (layer != nullptr && ZES_wstrcasecmp(d.index_name, shape_index) == 0)
            rc = S_create_adds_tab_shape_index(conn, adds, name, columns.c_str(),
                                               reg->config_keyword);
        else
            rc = DB_table_create_index(conn, adds, columns.c_str(), 0, 0, name, reg->config_keyword,
                                       DB_TABLE_ADDS);
        // A name that is already taken is logged and the loop goes on: a missing copy affects
        // speed, not the content of A<n>, and does not stop the enable.
        if (rc == DB_ERR_INDEX_EXISTS) {
            ZES_print_zelerr(conn->error_log, 0,
                             "Unable to duplicate index %U for table %U onto table %U because "
                             "index %U already exists.\n",
                             d.index_name, table, adds, name);
            rc = 0;
        }
    }
    S_free_index_defs(defs, count);
    return rc;
}

int createAddsTable(_DB_ConnectionRecord* conn, const ZE_REGINFO* reg,
                    const _ZE_LayerRecord* layer) {
    // A<n> is the business table's columns plus ZEL_STATE_ID. The table is created first, then its
    // indexes, keys, grants, defaults, check constraints and statistics. Oracle commits each DDL
    // statement by itself, so a rollback cannot undo them; every step after the creation therefore
    // returns through failed, which drops the table.
    WCHAR table[DB_NAME_OUT_UNITS], adds[DB_NAME_OUT_UNITS];
    baseTable(conn, reg, table);
    db_make_adds_table_name(reg->id, reg->owner, adds);

    int16_t count = 0;
    ZE_COLUMN_DEFW* defs = nullptr;
    DB_COLUMN_PARAMS* dbms = nullptr;
    int rc = db_table_describe_dbmstypes(conn, table, reg, &count, &defs, &dbms);
    if (rc != 0)
        return rc;
    // The two arrays describe the same columns by position. They are copied into vectors so that a
    // column can be appended, and the originals are freed at once, before any later return.
    std::vector<ZE_COLUMN_DEFW> columns(defs, defs + count);
    std::vector<DB_COLUMN_PARAMS> params(dbms, dbms + count);
    ZES_free(defs);
    ZES_free(dbms);
    for (size_t i = 0; i < columns.size(); ++i) {
        ZE_COLUMN_DEFW& c = columns[i];
        // Integers described with size 10 are widened to 38 digits in A<n>. Size and precision are
        // changed together because the creation receives both arrays.
        if (c.zel_type == ZE_INT32_TYPE && c.size == 10) {
            c.size = 38;
            params[i].precision = 38;
        }
        // The row-id column becomes part of the primary key below, so it may not be NULL here even
        // if the business table allows it.
        if (ZES_wstrcasecmp(c.column_name, reg->rowid_column) == 0)
            c.nulls_allowed = 0;
    }
    ZE_COLUMN_DEFW state{};
    ZES_wstrcpy(state.column_name, u"ZEL_STATE_ID");
    state.zel_type = ZE_INT32_TYPE;
    state.size = 38;
    state.nulls_allowed = 0;
    // Appended last, in both vectors; their lengths must stay equal because the creation gets one
    // count for the two.
    columns.push_back(state);
    DB_COLUMN_PARAMS state_params{};
    state_params.type = 2;
    state_params.precision = 38;
    params.push_back(state_params);
    rc = db_table_create_using_dbmstypes(conn, adds, static_cast<int16_t>(columns.size()),
                                         columns.data(), reg->config_keyword, DB_TABLE_ADDS,
                                         params.data());
    // Nothing exists yet at this point, so this failure returns directly and not through failed.
    if (rc != 0)
        return rc;
    // SDO_GEOMETRY metadata of A<n>'s columns comes with the Oracle
    // Spatial metadata code; the stand-in's spatial columns keep none.

    auto failed = [&](int code) {
        // The error is saved before the drop and restored when the lambda returns, so the caller
        // sees why the table was given up and not how the drop went. The drop's own result is
        // ignored.
        KeptError keep(conn);
        DB_table_drop(conn, adds);
        return code;
    };
    DBTUNE_KEYWORD_INFO* info = nullptr;
    if ((rc = db_read_layer_config(conn, reg->config_keyword, &info)) != 0)
        return failed(rc);
    const std::u16string rowid_clause = db_get_dbtune_str_param(info, DBTUNE_A_INDEX_ROWID);
    const std::u16string stateid_clause = db_get_dbtune_str_param(info, DBTUNE_A_INDEX_STATEID);

    WCHAR plain_adds[DB_NAME_OUT_UNITS];
    // Index names are built on the table name without its owner. Registration 12 gets the index
    // A12_stateid_ix1 and the key A12_PK.
    db_make_adds_table_name(reg->id, nullptr, plain_adds);
    const std::u16string index = sqlf("%U_stateid_ix1", plain_adds);
    int oracle = 0;
    std::u16string sql =
        sqlf("CREATE INDEX %U on %U (%U) ", index.c_str(), adds, u"ZEL_STATE_ID") + rowid_clause;
    if ((rc = runDdl(conn, sql, &oracle)) != 0) {
        ZES_print_zelerr(conn->error_log, 0,
                         "S_create_adds_table Execute Error (%d) creating index %U\nSQL stmt "
                         "<%U>\n",
                         oracle, index.c_str(), sql.c_str());
        return failed(rc);
    }
    // The key of row id and state allows a row one version per state, while the same row id may
    // appear under many states. USING INDEX is written only when there is a storage clause to
    // follow it.
    if (!stateid_clause.empty())
        sql = sqlf("ALTER TABLE %U ADD CONSTRAINT A%d_PK PRIMARY KEY (%U,%U) USING INDEX %U", adds,
                   static_cast<int>(reg->id), reg->rowid_column, u"ZEL_STATE_ID",
                   stateid_clause.c_str());
    else
        sql = sqlf("ALTER TABLE %U ADD CONSTRAINT A%d_PK PRIMARY KEY (%U,%U)", adds,
                   static_cast<int>(reg->id), reg->rowid_column, u"ZEL_STATE_ID");
    if ((rc = runDdl(conn, sql, &oracle)) != 0) {
        const std::u16string key = sqlf("A%d_PK", static_cast<int>(reg->id));
        ZES_print_zelerr(conn->error_log, 0,
                         "S_create_adds_table Execute Error (%d) creating index %U\nSQL stmt "
                         "<%U>\n",
                         oracle, key.c_str(), sql.c_str());
        return failed(rc);
    }
    // With this setting the database itself refuses a row whose state is not in STATES, and
    // refuses to delete a state that A<n> still refers to. Without it the database makes neither
    // check.
    if (conn->deltas_with_ri) {
        sql =
            sqlf("ALTER TABLE %U ADD CONSTRAINT A%d_STATES_FK FOREIGN KEY (%U) REFERENCES %U.%s "
                 "(state_id)",
                 adds, static_cast<int>(reg->id), u"ZEL_STATE_ID", conn->instance_owner, "STATES");
        if ((rc = runDdl(conn, sql, &oracle)) != 0) {
            ZES_print_zelerr(conn->error_log, 0,
                             "S_create_adds_table Execute Error (%d) creating constraint "
                             "A%d_STATES_FK\nSQL stmt <%U>\n",
                             oracle, static_cast<int>(reg->id), sql.c_str());
            return failed(rc);
        }
    }
    // The grant to the engine owner comes first, then the business table's grants are repeated on
    // A<n>, so that users who could work with the table can reach its versions.
    if ((rc = db_grant_all_privileges_to_zel(conn, adds)) != 0)
        return failed(rc);
    if ((rc = db_table_duplicate_grants(conn, table, adds, 1)) != 0)
        return failed(rc);
    // The names have to be collected before copyIndexes runs. The XML and raster indexes left out
    // there are made by addsColumnKeys further down.
    std::vector<std::u16string> skip;
    if ((rc = indexesNotCopied(conn, reg, &skip)) != 0)
        return failed(rc);
    if ((rc = copyIndexes(conn, reg, adds, layer, skip)) != 0)
        return failed(rc);
    if ((rc = db_table_duplicate_default_values(conn, table, adds)) != 0)
        return failed(rc);
    if ((rc = addsColumnKeys(conn, reg, adds)) != 0)
        return failed(rc);
    if ((rc = db_table_duplicate_check_constraints(conn, table, adds)) != 0)
        return failed(rc);
    // Gathered last, when the indexes and constraints of A<n> are in place.
    if ((rc = DB_table_update_dbms_stats(conn, adds, nullptr, nullptr, DB_STATS_TABLE)) != 0)
        return failed(rc);
    return 0;
}

// ---- The deletes table ----------------------------------------------------------------

int createDeletesTable(_DB_ConnectionRecord* conn, const ZE_REGINFO* reg) {
    // Built like A<n>, with the same undo, but with three fixed columns that do not depend on the
    // business table.
    WCHAR table[DB_NAME_OUT_UNITS], deletes[DB_NAME_OUT_UNITS], plain[DB_NAME_OUT_UNITS];
    baseTable(conn, reg, table);
    db_make_deletes_table_name(reg->id, reg->owner, deletes);
    db_make_deletes_table_name(reg->id, nullptr, plain);
    ZE_COLUMN_DEFW cols[3]{};
    // DELETED_AT and ZEL_STATE_ID both hold state ids, as the two foreign keys to STATES below
    // show; ZEL_DELETES_ROW_ID holds the row id. All three are NOT NULL because all three form the
    // primary key.
    const char16_t* names[] = {u"DELETED_AT", u"ZEL_DELETES_ROW_ID", u"ZEL_STATE_ID"};
    for (int i = 0; i < 3; ++i) {
        ZES_wstrcpy(cols[i].column_name, names[i]);
        cols[i].zel_type = ZE_INT32_TYPE;
        cols[i].size = 38;
        cols[i].nulls_allowed = 0;
    }
    int rc = DB_table_create(conn, deletes, 3, cols, reg->config_keyword, DB_TABLE_DELETES);
    if (rc != 0)
        return rc;
    auto failed = [&](int code) {
        KeptError keep(conn);
        DB_table_drop(conn, deletes);
        return code;
    };
    DBTUNE_KEYWORD_INFO* info = nullptr;
    if ((rc = db_read_layer_config(conn, reg->config_keyword, &info)) != 0)
        return failed(rc);
    // One storage clause serves both the index and the primary key.
    const std::u16string clause = db_get_dbtune_str_param(info, DBTUNE_D_INDEX_STATE_ROWID);
    const std::u16string index = sqlf("%U_idx1", plain);
    int oracle = 0;
    // The primary key begins with DELETED_AT and is of little use for a search by row id, so this
    // index starts with the row id. For registration 12 it is D12_idx1.
    std::u16string sql = sqlf("CREATE INDEX %U on %U (%U) ", index.c_str(), deletes,
                              u"ZEL_DELETES_ROW_ID,ZEL_STATE_ID") +
                         clause;
    if ((rc = runDdl(conn, sql, &oracle)) != 0) {
        ZES_print_zelerr(conn->error_log, 0,
                         "S_create_deletes_table Execute Error (%d) creating index %U\nSQL stmt "
                         "<%U>\n",
                         oracle, index.c_str(), sql.c_str());
        return failed(rc);
    }
    if (!clause.empty())
        sql = sqlf("ALTER TABLE %U ADD CONSTRAINT D%d_PK PRIMARY KEY (%U,%U,%U) USING INDEX %U",
                   deletes, static_cast<int>(reg->id), u"DELETED_AT", u"ZEL_DELETES_ROW_ID",
                   u"ZEL_STATE_ID", clause.c_str());
    else
        sql =
            sqlf("ALTER TABLE %U ADD CONSTRAINT D%d_PK PRIMARY KEY (%U,%U,%U)", deletes,
                 static_cast<int>(reg->id), u"DELETED_AT", u"ZEL_DELETES_ROW_ID", u"ZEL_STATE_ID");
    if ((rc = runDdl(conn, sql, &oracle)) != 0) {
        const std::u16string key = sqlf("D%d_PK", static_cast<int>(reg->id));
        ZES_print_zelerr(conn->error_log, 0,
                         "S_create_deletes_table Execute Error (%d) creating index %U\nSQL stmt "
                         "<%U>\n",
                         oracle, key.c_str(), sql.c_str());
        return failed(rc);
    }
    if (conn->deltas_with_ri) {
        const char16_t* keyed[] = {u"DELETED_AT", u"ZEL_STATE_ID"};
        // The first pass ties DELETED_AT to STATES as D<n>_STATES_FK1, the second ties
        // ZEL_STATE_ID as D<n>_STATES_FK2.
        for (int k = 0; k < 2; ++k) {
            sql =
                sqlf(k == 0 ? "ALTER TABLE %U ADD CONSTRAINT D%d_STATES_FK1 FOREIGN KEY (%U) "
                              "REFERENCES %U.%s (state_id)"
                            : "ALTER TABLE %U ADD CONSTRAINT D%d_STATES_FK2 FOREIGN KEY (%U) "
                              "REFERENCES %U.%s (state_id)",
                     deletes, static_cast<int>(reg->id), keyed[k], conn->instance_owner, "STATES");
            if ((rc = runDdl(conn, sql, &oracle)) != 0) {
                ZES_print_zelerr(conn->error_log, 0,
                                 k == 0 ? "S_create_deletes_table Execute Error (%d) creating "
                                          "constraint D%d_STATES_FK1\nSQL stmt <%U>\n"
                                        : "S_create_deletes_table Execute Error (%d) creating "
                                          "constraint D%d_STATES_FK2\nSQL stmt <%U>\n",
                                 oracle, static_cast<int>(reg->id), sql.c_str());
                return failed(rc);
            }
        }
    }
    if ((rc = db_grant_all_privileges_to_zel(conn, deletes)) != 0)
        return failed(rc);
    if ((rc = db_table_duplicate_grants(conn, table, deletes, 1)) != 0)
        return failed(rc);
    if ((rc = DB_table_update_dbms_stats(conn, deletes, nullptr, nullptr, DB_STATS_TABLE)) != 0)
        return failed(rc);
    return 0;
}

// Undo for enable once both delta tables exist. The second drop is tried even when the first
// fails, and the error record is kept, so callers can return the code of the step that failed.
void dropDeltaTables(_DB_ConnectionRecord* conn, const ZE_REGINFO* reg) {
    KeptError keep(conn);
    WCHAR name[DB_NAME_OUT_UNITS];
    db_make_adds_table_name(reg->id, reg->owner, name);
    DB_table_drop(conn, name);
    db_make_deletes_table_name(reg->id, reg->owner, name);
    DB_table_drop(conn, name);
}

// The grants and statistics of a layer's tables for the engine owner; their
// failures are logged and do not stop the enable.
void layerForVersioning(_DB_ConnectionRecord* conn, const _ZE_LayerRecord* layer) {
    // The first storage kind has no feature or spatial index table to prepare. The second gets
    // only the grant on its spatial index table. The remaining kinds get both grants, lose their
    // user trigger and have both tables analyzed.
    const int32_t kind = db_layer_storage_of_flags(layer->eflags);
    if (kind == kRegistryMvStGeometry)
        return;
    WCHAR feature[DB_NAME_OUT_UNITS], spix[DB_NAME_OUT_UNITS];
    db_make_feature_table_name(conn, layer->layer_id, feature, DB_NAME_OUT_UNITS);
    db_make_spix_table_name(conn, layer->layer_id, spix, DB_NAME_OUT_UNITS);
    if (kind == kSpatialType) {
        // The adds table's spatial index table comes with the Oracle Spatial
        // metadata code.
        if (db_grant_all_privileges_to_zel(conn, spix) != 0)
            ZES_print_zelerr(conn->error_log, 0, "Unable to grant all rights for user ZEL on %U.\n",
                             spix);
        return;
    }
    // disable creates this trigger again when the table goes back to a single version, so the two
    // calls have to stay a pair.
    DB_layer_drop_user_trigger(conn, layer->layer_id);
    if (db_grant_all_privileges_to_zel(conn, spix) != 0)
        ZES_print_zelerr(conn->error_log, 0, "Unable to grant all rights for user ZEL on %U.\n",
                         spix);
    if (db_grant_all_privileges_to_zel(conn, feature) != 0)
        ZES_print_zelerr(conn->error_log, 0, "Unable to grant all rights for user ZEL on %U.\n",
                         feature);
    // The spatial index table is looked at only when the feature table went through, because ||
    // stops at the first failure.
    if (analyzeIfNever(conn, feature) != 0 || analyzeIfNever(conn, spix) != 0)
        ZES_print_zelerr(conn->error_log, 0, "Unable to ANALYZE ZEL layer %U.\n", layer->table);
    // The failures above were logged and are not returned; clearing the record keeps them from
    // showing up beside the result of a later step.
    db_clear_zel_error(conn);
}

int clearModifiedMarks(_DB_ConnectionRecord* conn, const ZE_REGINFO* reg) {
    dbsstate::Stmt st(conn);
    dbsstate::PackageResult res;
    int rc = dbsstate::prepareBlock(
        st,
        dbsstate::withOwner(
            conn, "BEGIN /* VelZEL plsql */ %U.registry_util.clear_registration_modified("
                  ":registration_id); :sql_code := %U.zel_util.ZE_SUCCESS; EXCEPTION WHEN OTHERS "
                  "THEN :sql_code := SQLCODE; :error_string := SQLERRM; END;"),
        1, &res);
    if (rc != 0)
        return rc;
    // The bind needs a 4-byte variable that lives until executeBlock, and reg is const, hence the
    // copy.
    int32_t id = reg->id;
    if (db_sda_bind_by_name(&st.sda, ":registration_id", &id, 4, INT, nullptr, nullptr) != 0) {
        dberr(conn, db_sda_oci_error(&st.sda));
        return DB_ERR_DBMS;
    }
    return dbsstate::executeBlock(
        st, &res,
        dbsstate::W(
            "Error executing stored procedure zel.registry_util.clear_registration_modified"));
}

// The layer is read before anything is created, so a failure there leaves nothing to undo. Once
// both delta tables exist, a failed grant on the business table, a failed second layer lookup or a
// failed raster step drops them again before returning.
int enable(_DB_ConnectionRecord* conn, const ZE_REGINFO* reg) {
    _ZE_LayerRecord* layer = nullptr;
    int rc = layerOf(conn, reg, &layer);
    if (rc != 0)
        return rc;
    if (layer != nullptr) {
        int32_t kind = 0;
        if ((rc = db_layer_get_storage_type(conn, nullptr, layer->layer_id, &kind)) != 0)
            return rc;
    }
    if ((rc = createAddsTable(conn, reg, layer)) != 0)
        return rc;
    // createDeletesTable removes its own table when it fails, so A<n> is the only one left to drop
    // here.
    if ((rc = createDeletesTable(conn, reg)) != 0) {
        KeptError keep(conn);
        WCHAR adds[DB_NAME_OUT_UNITS];
        db_make_adds_table_name(reg->id, reg->owner, adds);
        DB_table_drop(conn, adds);
        return rc;
    }
    WCHAR table[DB_NAME_OUT_UNITS];
    baseTable(conn, reg, table);
    if ((rc = db_grant_all_privileges_to_zel(conn, table)) != 0) {
        dropDeltaTables(conn, reg);
        return rc;
    }
    if (reg->flags & DB_REG_HAS_LAYER) {
        if ((rc = layerOf(conn, reg, &layer)) != 0) {
            dropDeltaTables(conn, reg);
            return rc;
        }
        // The lookup can succeed and still give a null layer, so the pointer is tested as well as
        // the result.
        if (layer != nullptr)
            layerForVersioning(conn, layer);
    }
    // A multiversioned table's orphan rasters are found through log files:
    // the raster column's trigger goes.
    if (reg->flags & DB_REG_HAS_RASTER) {
        ZE_RASCOLINFO rascol{};
        if ((rc = db_registration_rastercolumn(conn, reg, &rascol)) != 0 ||
            (rc = DB_rastercolumn_drop_user_trigger(conn, rascol.id)) != 0) {
            dropDeltaTables(conn, reg);
            return rc;
        }
    }
    rc = analyzeIfNever(conn, table);
    if (rc != 0)
        ZES_print_zelerr(conn->error_log, 0, "Unable to ANALYZE table %U.\n", table);
    return rc;
}

int disable(_DB_ConnectionRecord* conn, const ZE_REGINFO* reg) {
    // The multiversion view goes first: PostgreSQL refuses to drop a table
    // that a view reads (Oracle leaves the view invalid). Its result is the
    // call's when nothing else fails.
    int view_rc = 0;
    if (reg->view_name[0] != 0) {
        // The view routine is given a copy with the multiversion flag set, whatever state the
        // caller's flags are in; reg itself is const and stays as it was.
        ZE_REGINFO multiversioned = *reg;
        multiversioned.flags |= DB_REG_MULTIVERSION;
        view_rc = DB_registered_table_delete_imv_view(conn, &multiversioned);
    }
    WCHAR name[DB_NAME_OUT_UNITS];
    ZE_ERRORW after_adds{};
    // The values 1 and 2 are those of db_table_lock_for_drop: first the adds table, then the
    // deletes table.
    for (int which = 1; which <= 2; ++which) {
        if (which == 1)
            db_make_adds_table_name(reg->id, reg->owner, name);
        else
            db_make_deletes_table_name(reg->id, reg->owner, name);
        // A lock that cannot be had is logged and the drop is tried all the same. When the lock on
        // D<n> fails, the error record is set back after the drop to what it was after the drop of
        // A<n>, so that failed lock does not remain as the connection's last error.
        const int locked = db_table_lock_for_drop(conn, reg, which);
        if (locked != 0)
            ZES_print_zelerr(conn->error_log, 0, "Unable to LOCK table %U for drop, continuing.\n",
                             name);
        DB_table_drop(conn, name);
        if (which == 1)
            after_adds = conn->xerr;
        else if (locked != 0)
            conn->xerr = after_adds;
    }
    // Runs after both drops. If it fails, the function returns before the orphan clean-up and
    // before the triggers are created again.
    int rc = clearModifiedMarks(conn, reg);
    if (rc != 0)
        return rc;
    if (reg->flags & DB_REG_HAS_LAYER) {
        _ZE_LayerRecord* layer = nullptr;
        if ((rc = layerOf(conn, reg, &layer)) != 0)
            return rc;
        int32_t kind = 0;
        if ((rc = db_layer_get_storage_type(conn, nullptr, layer->layer_id, &kind)) != 0)
            return rc;
        if (kind != kSpatialType && kind != kRegistryMvStGeometry) {
            // The adds table's metadata of the two spatial types comes with
            // their metadata code.
            int orphans = db_layer_delete_orphan_shapes(conn, layer, 0, false);
            if (orphans == ZE_TABLE_NOEXIST)
                return orphans;
            // The trigger is created even when the orphan clean-up failed, except for a missing
            // table, which returned above. If both fail, the clean-up's code is the one returned.
            int trigger = DB_layer_create_user_trigger(conn, layer);
            rc = orphans != 0 ? orphans : trigger;
        }
    }
    // Reached with rc at 0 only, so a layer failure leaves the raster trigger uncreated.
    if (rc == 0 && (reg->flags & DB_REG_HAS_RASTER)) {
        ZE_RASCOLINFO rascol{};
        rc = db_registration_rastercolumn(conn, reg, &rascol);
        if (rc == 0)
            rc = DB_rastercolumn_create_user_trigger(conn, &rascol);
    }
    // XML columns come with their storage code.
    return rc != 0 ? rc : view_rc;
}

} // namespace

// 0 means that the instance owner has the rights afterwards. ORA-01749 is Oracle's refusal to
// grant to oneself; it comes up when the connected user is the instance owner, who needs no grant
// here, and so counts as success.
int db_grant_all_privileges_to_zel(_DB_ConnectionRecord* conn, const WCHAR* table) {
    if (conn == nullptr || table == nullptr)
        return ZE_INVALID_POINTER;
    const std::u16string sql =
        sqlf("GRANT SELECT,DELETE,UPDATE,INSERT ON %U TO %U", table, conn->instance_owner);
    int rc = db_execute_ddlsql(conn, sql.c_str(), 0, DB_EXEC_DEFAULT);
    if (rc == 0 || rc == 1749)
        return 0;
    ZES_print_zelerr(conn->error_log, 0,
                     "S_grant_all_privileges_to_zel Execute Immedediate error (%d).\n", rc);
    // A missing table keeps a code of its own, ZE_TABLE_NOEXIST; every other failure becomes
    // DB_ERR_DBMS, with the original number only in the log.
    return rc == 942 ? static_cast<int>(ZE_TABLE_NOEXIST) : static_cast<int>(DB_ERR_DBMS);
}

int DB_registered_table_multiversion(_DB_ConnectionRecord* conn, const ZE_REGINFO* reg,
                                     int enable_it) {
    if (conn == nullptr || reg == nullptr)
        return ZE_INVALID_POINTER;
    WCHAR table[DB_NAME_OUT_UNITS];
    baseTable(conn, reg, table);
    // These names are pasted into DDL text, where binds are not possible, so they are checked
    // before the first statement. The row-id column is used for the key of A<n> and is checked for
    // enabling only.
    int rc = db_table_check_name(conn, table);
    if (rc == 0 && enable_it)
        rc = db_column_check_name(conn, reg->rowid_column);
    if (rc != 0)
        return rc;
    // enable and disable build strings and vectors, which can throw when memory runs out; callers
    // expect a return code, so the exception is turned into one here.
    try {
        return enable_it ? enable(conn, reg) : disable(conn, reg);
    } catch (const std::bad_alloc&) {
        return ZE_OUT_OF_SVMEM;
    }
}

// ---- The row-id column --------------------------------------------------------------

namespace {

// Runs a statement of the row-id work: 0, or -51 with the OCI error logged
// (the Oracle number in *oracle).
int rowidStatement(_DB_ConnectionRecord* conn, const std::u16string& sql, int* oracle) {
    int rc = db_execute_ddlsql(conn, sql.c_str(), 0, DB_EXEC_DEFAULT);
    *oracle = rc > 0 ? rc : 0;
    if (rc == 0)
        return 0;
    // The number is padded to five digits as Oracle writes it: 955 is logged as ORA-00955.
    // Negative engine codes are not logged here and are returned unchanged.
    if (rc > 0)
        ZES_print_zelerr(conn->error_log, 0, "SQL Stmt: <%U>\nORA-%05d\n", sql.c_str(), rc);
    return rc < 0 ? rc : DB_ERR_DBMS;
}

} // namespace

// Leaves the table with an integer row-id column that is unique, not NULL and above 0. An existing
// column keeps its values if they already meet these rules; otherwise every row gets a new number.
// A column of another type, or the layer's shape column, is refused with DB_REG_ROWID_UNUSABLE.
int DB_registered_table_add_rowid_column(_DB_ConnectionRecord* conn, const ZE_REGINFO* reg) {
    if (conn == nullptr || reg == nullptr)
        return ZE_INVALID_POINTER;
    try {
        WCHAR table[DB_NAME_OUT_UNITS];
        baseTable(conn, reg, table);
        int rc = db_table_check_name(conn, table);
        if (rc == 0)
            rc = db_column_check_name(conn, reg->rowid_column);
        if (rc != 0)
            return rc;
        // Registration 12 gets the index R12_zel_rowid_uk. The name is fixed by the id, so a later
        // call can find and drop the same index.
        const std::u16string index = sqlf("R%d_zel_rowid_uk", static_cast<int>(reg->id));
        // The tests in steps 1 to 5 set these flags and steps 6 and 7 act on them. The order
        // matters: numbering has to come before NOT NULL and before the unique index, because
        // either would fail on NULLs or duplicates that are still there.
        bool renumber = false, make_not_null = false, index_later = false, have_index = false;
        int oracle = 0;

        // 1-2: the column, added when missing.
        {
            // A describe-only execution parses the query and fetches no row, which is enough to
            // learn whether the column exists. The inner block ends the statement before the table
            // is altered. A positive Oracle number is translated because the test below compares
            // engine codes.
            dbsstate::Stmt st(conn);
            rc = db_sda_prepare_stmt(
                &st.sda, sqlf("SELECT t.%U FROM %U t", reg->rowid_column, table).c_str());
            if (rc == 0)
                rc = db_sda_execute_stmt(&st.sda, 0, DB_EXEC_DESCRIBE_ONLY);
            if (rc > 0)
                rc = db_oci_error_to_zel(rc);
        }
        if (rc == DB_ERR_COLUMN_NOT_FOUND) {
            db_clear_zel_error(conn);
            // Added as NULL, since Oracle refuses a NOT NULL column without a default on a table
            // that already has rows. Step 7 sets NOT NULL when each row has its number.
            if ((rc = rowidStatement(
                     conn, sqlf("ALTER TABLE %U ADD %U INTEGER NULL", table, reg->rowid_column),
                     &oracle)) != 0)
                return rc;
            renumber = make_not_null = index_later = true;
        } else if (rc != 0) {
            return rc;
        } else {
            // 3: an engine 32-bit integer that is no shape column.
            int16_t count = 0;
            ZE_COLUMN_DEFW* defs = nullptr;
            if ((rc = db_table_describe_from_dbms(conn, table, nullptr, &count, &defs, nullptr,
                                                  nullptr)) != 0)
                return rc;
            // Starts from the answers that refuse the column; found and integer turn true only
            // when a column of that name is described.
            bool found = false, integer = false, nullable = true;
            for (int16_t i = 0; i < count; ++i)
                if (ZES_wstrcasecmp(defs[i].column_name, reg->rowid_column) == 0) {
                    found = true;
                    integer = defs[i].zel_type == ZE_INT32_TYPE;
                    nullable = defs[i].nulls_allowed != 0;
                }
            ZES_free(defs);
            if (!found || !integer)
                return DB_REG_ROWID_UNUSABLE;
            make_not_null = nullable;
            if (reg->flags & DB_REG_HAS_LAYER) {
                _ZE_LayerRecord* layer = nullptr;
                rc = DB_layer_get_info_by_table_name(conn, nullptr, reg->table, nullptr, reg->owner,
                                                     &layer);
                // The shape column may be an integer too, so the type test alone would let it
                // through, and a renumbering would then overwrite the references to the shapes.
                if (rc == 0 && layer != nullptr &&
                    ZES_wstrcasecmp(layer->spatial_column, reg->rowid_column) == 0)
                    return DB_REG_ROWID_UNUSABLE;
                // Of the lookup's failures only -20 lets the work go on; the record it leaves is
                // cleared afterwards.
                if (rc != 0 && rc != -20)
                    return rc;
                db_clear_zel_error(conn);
            }
            // Raster and XML columns come with their storage code.

            // 4: the unique index, unless the column has one of its own.
            LONG n = 0;
            ZE_INDEX_DEFW* idx = nullptr;
            if ((rc = DB_table_describe_indexes(conn, table, &n, &idx)) != 0)
                return rc;
            bool own_unique = false;
            std::u16string replace;
            // Looks for an index on the row-id column alone and stops at the first. A unique one
            // is kept. A non-unique one is remembered for dropping, as Oracle refuses a second
            // ordinary index on the same column list. An index on several columns does not count,
            // since it does not make the row id unique by itself.
            for (LONG i = 0; i < n && !own_unique && replace.empty(); ++i)
                if (idx[i].num_columns == 1 &&
                    ZES_wstrcasecmp(idx[i].column_name[0], reg->rowid_column) == 0) {
                    if (idx[i].unique)
                        own_unique = true;
                    else
                        replace = idx[i].index_name;
                }
            S_free_index_defs(idx, n);
            if (own_unique) {
                have_index = true;
            } else {
                if (!replace.empty() &&
                    (rc = DB_table_drop_index(conn, table, replace.c_str())) != 0)
                    return rc;
                DBTUNE_KEYWORD_INFO* info = nullptr;
                if ((rc = db_read_layer_config(conn, reg->config_keyword, &info)) != 0)
                    return rc;
                const std::u16string sql = sqlf("CREATE UNIQUE INDEX %U on %U (%U) ", index.c_str(),
                                                table, reg->rowid_column) +
                                           db_get_dbtune_str_param(info, DBTUNE_B_INDEX_ROWID);
                // Creating the index is also the test for duplicates. ORA-01452 reports duplicate
                // values: the rows are then renumbered and the index is made in step 7. ORA-00955
                // means that another object has the name. NULLs pass unnoticed here, because
                // Oracle leaves wholly NULL keys out of such an index; the NOT NULL step below
                // finds them.
                rc = db_execute_ddlsql(conn, sql.c_str(), 0, DB_EXEC_DEFAULT);
                if (rc == 1702)
                    return 0; // a view: nothing to index
                if (rc == 1452) {
                    db_clear_zel_error(conn);
                    renumber = index_later = true;
                } else if (rc == 955) {
                    return DB_ERR_INDEX_EXISTS;
                } else if (rc != 0 && rc != DB_ERR_INDEX_EXISTS) {
                    ZES_print_zelerr(conn->error_log, 0, "SQL Stmt: <%U>\n", sql.c_str());
                    return rc < 0 ? rc : DB_ERR_DBMS;
                } else {
                    have_index = true;
                }
            }
            // 5: ids of 0 or below, or NULLs, are renumbered.
            if (!renumber) {
                dbsstate::Stmt st(conn);
                st.sda.ndfn_cols = 1;
                int64_t minimum = 0;
                int16_t ind = 0;
                // MIN over an empty table returns one row holding NULL, so ind is -1 and nothing
                // is renumbered. A smallest id of 0 or -3 does lead to renumbering, a smallest id
                // of 1 does not. MIN skips NULLs, so they have to be found separately.
                rc = db_sda_prepare_stmt(
                    &st.sda, sqlf("SELECT MIN(%U) FROM %U", reg->rowid_column, table).c_str());
                if (rc == 0)
                    rc = db_sda_define_by_pos(&st.sda, 1, &minimum, 8, INT, &ind, nullptr, nullptr);
                if (rc == 0)
                    rc = db_sda_execute_and_fetch(&st.sda, 1);
                if (rc != 0 && rc != 1403) {
                    dberr(conn, db_sda_oci_error(&st.sda));
                    return DB_ERR_DBMS;
                }
                if (rc == 0 && ind != -1 && minimum <= 0)
                    renumber = true;
            }
            if (!renumber && make_not_null) {
                const std::u16string sql =
                    sqlf("ALTER TABLE %U MODIFY (%U NOT NULL)", table, reg->rowid_column);
                // ORA-02296 says that the column holds NULLs. The rows are then renumbered, and
                // make_not_null stays true so that step 7 tries again.
                rc = db_execute_ddlsql(conn, sql.c_str(), 0, DB_EXEC_DEFAULT);
                if (rc == 2296) {
                    db_clear_zel_error(conn);
                    renumber = true;
                } else if (rc != 0) {
                    ZES_print_zelerr(conn->error_log, 0, "SQL Stmt: <%U>\n", sql.c_str());
                    return rc < 0 ? rc : DB_ERR_DBMS;
                } else {
                    // Cleared so that step 7 does not repeat the change; Oracle reports an error
                    // for a column that is NOT NULL already.
                    make_not_null = false;
                }
            }
        }
        // 6: every row numbered from minimum_id.
        if (renumber) {
            if (have_index) {
                // The ids pass through values the table already holds.
                if ((rc = DB_table_drop_index(conn, table, index.c_str())) != 0 &&
                    rc != DB_ERR_INDEX_NOT_FOUND)
                    return rc;
                index_later = true;
            }
            // ROWNUM counts the updated rows from 1, so this replaces every id, valid ones
            // included, with 1 to the number of rows.
            if ((rc = rowidStatement(conn,
                                     sqlf("UPDATE %U SET %U = ROWNUM", table, reg->rowid_column),
                                     &oracle)) != 0)
                return rc;
            // Moves the numbers up to the configured start. With minimum_id 100 the offset is 99,
            // and rows 1, 2, 3 become 100, 101, 102. With a minimum_id of 1, 0 or below the offset
            // is 0 and the second update is left out.
            const LONG offset = (reg->minimum_id > 0 ? reg->minimum_id : 1) - 1;
            if (offset != 0 &&
                (rc = rowidStatement(conn,
                                     sqlf("UPDATE %U SET %U = %U + %d", table, reg->rowid_column,
                                          reg->rowid_column, static_cast<int>(offset)),
                                     &oracle)) != 0)
                return rc;
        }
        // 7: NOT NULL and the index deferred.
        if (make_not_null &&
            (rc = rowidStatement(
                 conn, sqlf("ALTER TABLE %U MODIFY (%U NOT NULL)", table, reg->rowid_column),
                 &oracle)) != 0)
            return rc;
        // Covers a new column and one whose duplicates, NULLs or low ids led to renumbering; by
        // now the values are unique. An Oracle number is translated into an engine code here,
        // whereas the first attempt returns DB_ERR_DBMS for most failures.
        if (index_later) {
            DBTUNE_KEYWORD_INFO* info = nullptr;
            if ((rc = db_read_layer_config(conn, reg->config_keyword, &info)) != 0)
                return rc;
            const std::u16string sql = sqlf("CREATE UNIQUE INDEX %U on %U (%U) ", index.c_str(),
                                            table, reg->rowid_column) +
                                       db_get_dbtune_str_param(info, DBTUNE_B_INDEX_ROWID);
            rc = db_execute_ddlsql(conn, sql.c_str(), 0, DB_EXEC_DEFAULT);
            if (rc != 0) {
                ZES_print_zelerr(conn->error_log, 0, "SQL Stmt: <%U>\n", sql.c_str());
                return rc < 0 ? rc : db_oci_error_to_zel(rc);
            }
        }
        return 0;
    } catch (const std::bad_alloc&) {
        return ZE_OUT_OF_SVMEM;
    }
}

// ---- Grants and revokes --------------------------------------------------------------

int DB_registered_table_grant_access(_DB_ConnectionRecord* conn, const ZE_REGINFO* reg,
                                     int privileges, int with_grant_option, const WCHAR* user) {
    // Works from the table outwards: the layer or the table, then raster and XML columns, the
    // delta tables and the row-lock table. It returns at the first failure, and the grants made up
    // to then stay.
    if (conn == nullptr || reg == nullptr || user == nullptr)
        return ZE_INVALID_POINTER;
    WCHAR table[DB_NAME_OUT_UNITS];
    baseTable(conn, reg, table);
    _ZE_LayerRecord* layer = nullptr;
    // With a layer, the layer's grant is used in place of the plain table grant, not in addition
    // to it.
    int rc = layerOf(conn, reg, &layer);
    if (rc != 0)
        return rc;
    // Raster columns come with their storage code: their grants are those
    // of the table itself.
    if (layer != nullptr)
        rc = DB_layer_grant_access(conn, layer, privileges, with_grant_option, user);
    else
        rc = DB_table_grant_access(conn, table, privileges, with_grant_option, user);
    if (rc == 0 && (reg->flags & DB_REG_HAS_RASTER)) {
        ZE_RASCOLINFO rascol{};
        rc = db_registration_rastercolumn(conn, reg, &rascol);
        if (rc == 0)
            rc = DB_rastercolumn_grant_access(conn, &rascol, privileges, with_grant_option, user);
    }
    // The documents of XML columns are read and written with the table.
    if (rc == 0 && (reg->flags & DB_REG_HAS_XML))
        rc = db_xml_grant_access(conn, reg, privileges, with_grant_option, user);
    if (rc != 0)
        return rc;
    if (reg->flags & DB_REG_MULTIVERSION) {
        // Any kind of versioned edit can write to both delta tables, for example an update that
        // adds the new version to A<n> and marks the old one in D<n>. One write privilege
        // therefore brings DB_GRANT_ALL on both: INSERT alone becomes DB_GRANT_ALL, while SELECT
        // alone stays SELECT.
        const int delta = (privileges & kWritePrivileges) ? DB_GRANT_ALL : privileges;
        WCHAR name[DB_NAME_OUT_UNITS];
        db_make_adds_table_name(reg->id, reg->owner, name);
        if ((rc = db_table_grant_access(conn, name, delta, with_grant_option, user)) != 0)
            return rc;
        db_make_deletes_table_name(reg->id, reg->owner, name);
        if ((rc = db_table_grant_access(conn, name, delta, with_grant_option, user)) != 0)
            return rc;
    }
    if (reg->flags & DB_REG_ROW_LOCKS) {
        WCHAR locks[DB_NAME_OUT_UNITS];
        db_make_lock_table_name(reg->id, reg->owner, locks);
        // The row-lock table gets the privileges as asked for, without the widening used for the
        // delta tables.
        if ((rc = db_table_grant_access(conn, locks, privileges, with_grant_option, user)) != 0)
            return rc;
    }
    return 0;
}

int DB_registered_table_revoke_access(_DB_ConnectionRecord* conn, const ZE_REGINFO* reg,
                                      int privileges, const WCHAR* user) {
    if (conn == nullptr || reg == nullptr || user == nullptr)
        return ZE_INVALID_POINTER;
    WCHAR table[DB_NAME_OUT_UNITS];
    baseTable(conn, reg, table);
    int32_t held = 0;
    // Has to be read before the first revoke, because afterwards the database no longer shows what
    // the user had. The layer, raster and XML revokes receive it, and the delta tables' share is
    // worked out from it.
    int rc = DB_table_get_user_permissions(conn, user, table, &held);
    if (rc != 0)
        return rc;
    _ZE_LayerRecord* layer = nullptr;
    if ((rc = layerOf(conn, reg, &layer)) != 0)
        return rc;
    if (layer != nullptr)
        rc = db_layer_revoke_access(conn, layer, privileges, user, held);
    else
        rc = DB_table_revoke_access(conn, table, privileges, user);
    if (rc == 0 && (reg->flags & DB_REG_HAS_RASTER)) {
        ZE_RASCOLINFO rascol{};
        rc = db_registration_rastercolumn(conn, reg, &rascol);
        if (rc == 0)
            rc = db_rastercolumn_revoke_access(conn, &rascol, privileges, user, held);
    }
    if (rc == 0 && (reg->flags & DB_REG_HAS_XML))
        rc = db_xml_revoke_access(conn, reg, privileges, user, held);
    if (rc != 0)
        return rc;
    if (reg->flags & DB_REG_MULTIVERSION) {
        // What the user still has on the table decides. If a write privilege is left, the delta
        // tables must stay writable and the bits of DB_GRANT_ALL are not revoked: holding SELECT,
        // INSERT and UPDATE and losing UPDATE leaves INSERT, so UPDATE stays on A<n> and D<n>.
        // Losing both INSERT and UPDATE leaves only SELECT, and all three write privileges are
        // taken from the delta tables.
        const int kept = held & ~privileges;
        const int delta = (kept & kWritePrivileges) ? (privileges & ~DB_GRANT_ALL)
                                                    : (privileges | kWritePrivileges);
        // 0 means that nothing is to be taken from the delta tables, so no revoke with an empty
        // privilege list is attempted.
        if (delta != 0) {
            WCHAR name[DB_NAME_OUT_UNITS];
            db_make_adds_table_name(reg->id, reg->owner, name);
            if ((rc = db_table_revoke_access(conn, name, delta, user)) != 0)
                return rc;
            db_make_deletes_table_name(reg->id, reg->owner, name);
            if ((rc = db_table_revoke_access(conn, name, delta, user)) != 0)
                return rc;
        }
    }
    if (reg->flags & DB_REG_ROW_LOCKS) {
        WCHAR locks[DB_NAME_OUT_UNITS];
        db_make_lock_table_name(reg->id, reg->owner, locks);
        // The row-lock table loses exactly the privileges named in the call, as it was given
        // exactly those by the grant.
        if ((rc = db_table_revoke_access(conn, locks, privileges, user)) != 0)
            return rc;
    }
    return 0;
}

// Table indexes: creation, removal, descriptions, the table of an index and
// the rebuild of a table's index families (dbtable_io_index.h).

#include "dbtable_io_index.h"

#include <cstring>
#include <string>
#include <vector>

#include "dbadm_util.h"
#include "dbconn.h"
#include "dberror.h"
#include "dblayer_cache.h"
#include "dblayer_config.h"
#include "dbname.h"
#include "dboci.h"
#include "dbtable_io.h"
#include "dbtable_io_detail.h"
#include "dbtable_io_index_detail.h"
#include "zelalloc.h"
#include "zeldb_raster.h"
#include "zelerror.h"
#include "zellayer.h"
#include "zelschema.h"
#include "zelwstr.h"

using dbadm::logf;
using dbadm::sqlf;
using namespace dbtable_detail;

namespace {
// Returned by createFailure when Oracle answers 942 for the table to be indexed. In the create and
// drop functions a positive rc from runStatement is an Oracle error number and a negative one is
// passed on as an engine code; positive numbers are translated before they reach the caller.
constexpr int kTableNotFound = -37;
constexpr int kOraTableMissing = 942; // ORA-00942
} // namespace

namespace dbtable_detail {

// The end of the string (i equal to the size) counts as one more comma, so the last name is
// checked like the others. "a, b" checks "a" and "b"; "a,,b" and "a," are refused because one part
// is empty. createOne puts the original text, not the trimmed parts, into its statement, so each
// part has to pass here first.
int checkColumnList(_DB_ConnectionRecord* conn, const WCHAR* columns) {
    if (!columns || !columns[0])
        return DB_ERR_NOT_IDENTIFIER;
    std::u16string all(columns), part;
    for (size_t i = 0; i <= all.size(); ++i) {
        if (i < all.size() && all[i] != u',') {
            part += all[i];
            continue;
        }
        // Only blanks at the two ends are cut off. A blank inside a name stays in it and is left
        // to checkName.
        size_t b = part.find_first_not_of(u' '), e = part.find_last_not_of(u' ');
        if (b == std::u16string::npos)
            return DB_ERR_NOT_IDENTIFIER;
        const std::u16string name = part.substr(b, e - b + 1);
        const int rc = checkName(conn, name.c_str(), 1);
        if (rc != 0)
            return rc;
        part.clear();
    }
    return 0;
}

// The buffer has twice the units plus two, since upper-casing can lengthen a text: 160 units get
// room for 322. The zero set at buf[units] fixes the cut whether or not the copy ended the text
// itself.
std::u16string upperName(const WCHAR* name, int units) {
    std::vector<WCHAR> buf(static_cast<size_t>(units) * 2 + 2, 0);
    ZES_wstrncpy(buf.data(), name, units);
    buf[units] = 0;
    int length = 0;
    ZES_wtoupper(buf.data(), static_cast<int>(buf.size()), &length);
    return std::u16string(buf.data());
}

int splitOwnerTable(_DB_ConnectionRecord* conn, const WCHAR* name, const WCHAR* default_owner,
                    std::u16string& owner, std::u16string& table) {
    WCHAR o[DB_OWNER_UNITS + 1] = {0}, t[DB_TABLE_UNITS + 1] = {0};
    // A name without an owner takes default_owner, or the session user if that is null.
    const int rc = db_parse_table_name(
        conn, name, default_owner ? default_owner : conn->session_user, nullptr, o, t);
    if (rc != 0)
        return rc;
    // Only the owner loses its quotes; the table is handed on as it was parsed. Both outputs keep
    // their old value when parsing fails.
    owner = unquoted(o);
    table = t;
    return 0;
}

int indexesOf(_DB_ConnectionRecord* conn, const std::u16string& owner, const std::u16string& table,
              std::vector<IndexRow>& out) {
    out.clear();
    DB_SDA_DEF sda;
    db_sda_init(conn, &sda);
    enum { kRows = 10, kUnits = 160 };
    WCHAR names[kRows][kUnits], types[kRows][kUnits];
    // OCI reads a bound buffer when the statement is executed, not when it is bound, so these
    // copies have to live until the fetch is over. They are padded with zeros to a fixed size, and
    // the length passed to bindText is in bytes, not in units.
    std::vector<WCHAR> o(owner.begin(), owner.end()), t(table.begin(), table.end());
    o.resize(DB_OWNER_UNITS + 1, 0);
    t.resize(DB_TABLE_UNITS + 1, 0);
    sda.nbnd_cols = 2;
    sda.ndfn_cols = 2;
    int rc = db_sda_prepare_stmt(&sda, u"SELECT index_name, index_type FROM ALL_INDEXES WHERE "
                                       u"owner = :owner AND table_name = :table_name");
    if (rc == 0)
        rc = bindText(sda, ":owner", o.data(), static_cast<int32_t>(o.size() * sizeof(WCHAR)));
    if (rc == 0)
        rc = bindText(sda, ":table_name", t.data(), static_cast<int32_t>(t.size() * sizeof(WCHAR)));
    if (rc == 0)
        rc = defineTexts(sda, 1, &names[0][0], kUnits);
    if (rc == 0)
        rc = defineTexts(sda, 2, &types[0][0], kUnits);
    // The error has to be read from the statement area before db_sda_free. The caller gets
    // ZE_DBMS_ERROR in place of the Oracle number.
    if (rc != 0) {
        dberr(conn, db_sda_oci_error(&sda));
        db_sda_free(&sda);
        return ZE_DBMS_ERROR;
    }
    // i is the row's place in the current batch of up to ten. The next batch overwrites the
    // arrays, so the texts are copied into strings at once.
    rc = fetchEach(conn, sda, kRows, [&](int i) {
        out.push_back(IndexRow{names[i], types[i]});
        return 0;
    });
    db_sda_free(&sda);
    return rc;
}

} // namespace dbtable_detail

namespace {

// The index parameter of a table kind's keyword, "" without a keyword.
// 0, -87 (unknown keyword) or the read's failure.
int indexParameter(_DB_ConnectionRecord* conn, const WCHAR* keyword, int32_t parameter,
                   std::u16string& out) {
    out.clear();
    if (!keyword || !keyword[0])
        return 0;
    DBTUNE_KEYWORD_INFO* info = nullptr;
    const int rc = db_read_layer_config(conn, keyword, &info);
    if (rc != 0)
        return rc;
    if (!info || !info->found)
        return DB_ERR_KEYWORD_UNKNOWN;
    // A known keyword that lacks this parameter gives an empty clause and success; only an unknown
    // keyword is an error.
    const WCHAR* v = db_get_dbtune_str_param(info, parameter);
    out = v ? v : u"";
    return 0;
}

// Adds and deletes tables have a storage parameter of their own. Any other value of kind, unknown
// ones included, falls to DBTUNE_B_INDEX_USER.
int32_t kindParameter(int32_t kind) {
    return kind == DB_TABLE_ADDS      ? DBTUNE_A_INDEX_USER
           : kind == DB_TABLE_DELETES ? DBTUNE_D_INDEX_STATE_ROWID
                                      : DBTUNE_B_INDEX_USER;
}

// The engine code of a failed index creation; the error recorded with the
// name appended. Others are logged by the caller's text.
int createFailure(_DB_ConnectionRecord* conn, int rc, const DB_OCI_ERROR& error, const WCHAR* name,
                  bool* other) {
    *other = false;
    // A negative rc goes back unchanged, and no Oracle error is recorded for it.
    if (rc < 0)
        return rc;
    recordWithName(conn, error, name);
    if (rc == 942)
        return kTableNotFound;
    if (rc == 904)
        return DB_ERR_COLUMN_NOT_FOUND;
    // 1408 means that the same column list is indexed already, 955 that the name is taken. After
    // 1408 the existing index may therefore have another name than the one asked for.
    if (rc == 1408 || rc == 955)
        return DB_ERR_INDEX_EXISTS;
    *other = true;
    return ZE_DBMS_ERROR;
}

// Runs an index creation: 0, or the failure's engine code with the error
// recorded (the table's name appended) and, for a failure without its own
// code, the statement logged by log(rc).
template <typename Log>
int runCreate(_DB_ConnectionRecord* conn, const std::u16string& sql, const WCHAR* table, Log log) {
    DB_OCI_ERROR error;
    const int rc = runStatement(conn, sql, DB_EXEC_DEFAULT, &error);
    if (rc == 0)
        return 0;
    bool other = false;
    // log receives rc, the Oracle number, and not code: the caller only sees ZE_DBMS_ERROR, which
    // does not tell one unexpected failure from another.
    const int code = createFailure(conn, rc, error, table, &other);
    if (other)
        log(rc);
    return code;
}

} // namespace

namespace {

// One index of a comma-separated column list: the names checked, the
// statement head (index, table and columns for its three %U) run with the
// keyword's parameter; failures logged by failure (rc, statement).
int createOne(_DB_ConnectionRecord* conn, const char* head, const WCHAR* table,
              const WCHAR* columns, const WCHAR* index_name, const WCHAR* keyword,
              int32_t parameter, const char* failure) {
    if (!conn || !table || !columns || !index_name)
        return ZE_INVALID_POINTER;
    try {
        // Oracle takes no bind variables for identifiers, so these texts become part of the
        // statement itself. Each is checked before sqlf uses it, and a refused name returns before
        // the keyword is read or any SQL is run.
        int rc = checkName(conn, table, 2);
        if (rc == 0)
            rc = checkName(conn, index_name, 2);
        if (rc == 0)
            rc = checkColumnList(conn, columns);
        if (rc != 0)
            return rc;
        // The arguments follow the %U of head (index, table, columns), which is not the order of
        // the parameters. Each head ends in a blank, which keeps the storage clause appended below
        // apart from the closing parenthesis.
        std::u16string sql = sqlf(head, index_name, table, columns);
        std::u16string clause;
        if ((rc = indexParameter(conn, keyword, parameter, clause)) != 0)
            return rc;
        sql += clause;
        return runCreate(conn, sql, table,
                         [&](int code) { logf(conn, failure, code, sql.c_str()); });
    } catch (...) {
        // Exceptions end here so that callers only have to deal with return codes. Whatever was
        // thrown is reported as lack of memory, and the other try blocks follow the same rule.
        return ZE_OUT_OF_SVMEM;
    }
}

} // namespace

int DB_table_create_index(_DB_ConnectionRecord* conn, const WCHAR* table, const WCHAR* columns,
                          int unique, int spare, const WCHAR* index_name, const WCHAR* keyword,
                          int32_t kind) {
    (void)spare;
    // Only the value 1 asks for a unique index; any other value, nonzero ones included, gives a
    // plain one.
    return createOne(
        conn, unique == 1 ? "CREATE UNIQUE INDEX %U on %U (%U) " : "CREATE  INDEX %U on %U (%U) ",
        table, columns, index_name, keyword, kindParameter(kind),
        "DB_table_create_index() Execute Error (%d)\nSQL:\n%U\n\n");
}

int DB_table_create_indexes(_DB_ConnectionRecord* conn, const WCHAR* table, SHORT count,
                            const ZE_INDEX_DEFW* defs, const WCHAR* keyword, int32_t kind) {
    if (!conn || !table)
        return ZE_INVALID_POINTER;
    try {
        int rc = checkName(conn, table, 2);
        if (rc == 0)
            rc = ZES_verify_index_defs(count, defs);
        // The names of all definitions are checked before the first statement runs, so a bad name
        // in the last definition leaves no index behind. Both loop conditions test rc, which makes
        // the first failure end the two loops and keeps its code.
        for (SHORT d = 0; rc == 0 && d < count; ++d) {
            rc = checkName(conn, defs[d].index_name, 2);
            for (SHORT c = 0; rc == 0 && c < defs[d].num_columns; ++c)
                rc = checkName(conn, defs[d].column_name[c], 1);
        }
        if (rc != 0)
            return rc;
        std::u16string clause;
        if ((rc = indexParameter(conn, keyword, kindParameter(kind), clause)) != 0)
            return rc;
        for (SHORT d = 0; d < count; ++d) {
            const ZE_INDEX_DEFW& def = defs[d];
            // The parenthesis opened here is closed after the column loop. For a unique index i on
            // t with a ascending and b descending, the text grows to "CREATE UNIQUE INDEX i on t
            // (a ASC,b DESC)", followed by the storage clause.
            std::u16string sql = sqlf("CREATE %s INDEX %U on %U (%U %s",
                                      def.unique == 1 ? "UNIQUE" : "", def.index_name, table,
                                      def.column_name[0], def.ascending[0] == 1 ? "ASC" : "DESC");
            for (SHORT c = 1; c < def.num_columns; ++c)
                sql += sqlf(",%U %s", def.column_name[c], def.ascending[c] == 1 ? "ASC" : "DESC");
            sql += u")" + clause;
            const int code = runCreate(conn, sql, table, [&](int failed) {
                logf(conn, "DB_table_create_index() Execute Error (%d)\n", failed);
                logf(conn, "SQL \"%U\"\n", sql.c_str());
            });
            if (code == 0)
                continue;
            // The indexes of the earlier definitions go again; the first
            // failure stays the connection's error.
            const ZE_ERRORW kept = conn->xerr;
            // Oracle commits each CREATE INDEX by itself, so a rollback cannot undo them and each
            // needs its own DROP. If definition 2 fails, 0 and 1 are dropped. The results of the
            // drops are ignored, so an index that cannot be dropped stays.
            for (SHORT e = 0; e < d; ++e)
                runStatement(conn, sqlf(" DROP INDEX %U", defs[e].index_name), DB_EXEC_DEFAULT,
                             nullptr);
            conn->xerr = kept;
            return code;
        }
        return 0;
    } catch (...) {
        return ZE_OUT_OF_SVMEM;
    }
}

int S_create_adds_tab_shape_index(_DB_ConnectionRecord* conn, const WCHAR* adds_table,
                                  const WCHAR* index_name, const WCHAR* columns,
                                  const WCHAR* keyword) {
    // The parameter is fixed to DBTUNE_A_INDEX_SHAPE, whereas DB_table_create_index would choose
    // DBTUNE_A_INDEX_USER for an adds table.
    return createOne(conn, "CREATE INDEX %U on %U (%U) ", adds_table, columns, index_name, keyword,
                     DBTUNE_A_INDEX_SHAPE,
                     "S_create_adds_tab_shape_index() Execute Error (%d)\nSQL \"%U\"\n");
}

int db_table_create_index_by_config_string(_DB_ConnectionRecord* conn, const WCHAR* table,
                                           const WCHAR* const* columns, int count,
                                           const WCHAR* index_name, const WCHAR* config_text) {
    // count has to be at least 1: the last comma of the list is later overwritten by the closing
    // parenthesis, and without columns the opening one would be overwritten instead.
    if (!conn || !table || !index_name || !columns || count < 1)
        return ZE_INVALID_POINTER;
    try {
        int rc = checkName(conn, table, 2);
        if (rc == 0)
            rc = checkName(conn, index_name, 2);
        // A null entry among the columns ends the loop with ZE_INVALID_POINTER before any SQL is
        // built.
        for (int c = 0; rc == 0 && c < count; ++c)
            rc = columns[c] ? checkName(conn, columns[c], 1) : ZE_INVALID_POINTER;
        if (rc != 0)
            return rc;
        std::u16string sql = sqlf("CREATE INDEX %U ON %U(", index_name, table);
        for (int c = 0; c < count; ++c)
            sql += sqlf("%U%U,", u"", columns[c]);
        // Each column was added with a comma behind it, so columns a and b give "(a,b," and this
        // turns the last comma into the parenthesis: "(a,b)".
        sql.back() = u')';
        if (config_text && config_text[0])
            sql += sqlf("%U %U", u"", config_text);
        DB_OCI_ERROR error;
        rc = runStatement(conn, sql, DB_EXEC_DEFAULT, &error);
        if (rc == 0)
            return 0;
        if (rc < 0)
            return rc;
        // Fewer errors have a code of their own here than in createFailure. A missing table (942)
        // or column (904) ends as ZE_DBMS_ERROR with the statement logged, and the error is
        // recorded without the table's name.
        dberr(conn, error);
        if (rc == 955 || rc == 1408)
            return DB_ERR_INDEX_EXISTS;
        logf(conn,
             "db_table_create_index_by_config_string: \nError creating index %U on table %U, "
             "Oracle Error %d\nSQL: %U\n\n",
             index_name, table, rc, sql.c_str());
        return ZE_DBMS_ERROR;
    } catch (...) {
        return ZE_OUT_OF_SVMEM;
    }
}

int DB_table_drop_index(_DB_ConnectionRecord* conn, const WCHAR* table, const WCHAR* index_name) {
    (void)table;
    if (!conn || !index_name)
        return ZE_INVALID_POINTER;
    try {
        int rc = checkName(conn, index_name, 2);
        if (rc != 0)
            return rc;
        // Upper-cased only after the check, so checkName sees the caller's spelling and the
        // statement gets the upper-case one.
        const std::u16string name = upperName(index_name, 160);
        DB_OCI_ERROR error;
        rc = runStatement(conn, sqlf("drop index %U", name.c_str()), DB_EXEC_DEFAULT, &error);
        if (rc == 0)
            return 0;
        if (rc < 0)
            return rc;
        dberr(conn, error);
        // 1418 is Oracle's number for an index that does not exist. The casts give both branches
        // of the conditional the same type.
        return rc == 1418 ? static_cast<int>(DB_ERR_INDEX_NOT_FOUND)
                          : static_cast<int>(ZE_DBMS_ERROR);
    } catch (...) {
        return ZE_OUT_OF_SVMEM;
    }
}

// Rows are first gathered into Index entries, and the result is allocated only after the fetch has
// succeeded. count and defs are set together at the very end, so a failure after the pointer check
// leaves them at 0 and null. The same pair with result 0 means that no index was found, which is
// also the answer for a table the dictionary does not list.
int DB_table_describe_indexes(_DB_ConnectionRecord* conn, const WCHAR* table, LONG* count,
                              ZE_INDEX_DEFW** defs) {
    if (!conn || !table || !count || !defs)
        return ZE_INVALID_POINTER;
    *count = 0;
    *defs = nullptr;
    try {
        int rc = checkName(conn, table, 2);
        if (rc != 0)
            return rc;
        std::u16string owner, name;
        if ((rc = splitOwnerTable(conn, table, nullptr, owner, name)) != 0)
            return rc;
        // One row per index column, the columns of an index in their order.
        DB_SDA_DEF sda;
        db_sda_init(conn, &sda);
        // One row a fetch, because index, unique and column are single buffers and the lambda
        // ignores its row number. A larger kRows would need arrays as in indexesOf.
        enum { kRows = 1, kUnits = 160 };
        WCHAR index[kUnits], unique[kUnits], column[kUnits];
        std::vector<WCHAR> o(owner.begin(), owner.end()), t(name.begin(), name.end());
        o.resize(DB_OWNER_UNITS + 1, 0);
        t.resize(DB_TABLE_UNITS + 1, 0);
        sda.nbnd_cols = 2;
        sda.ndfn_cols = 3;
        rc = db_sda_prepare_stmt(
            &sda, u"SELECT i.index_name, i.uniqueness, c.column_name FROM ALL_INDEXES i, "
                  u"ALL_IND_COLUMNS c WHERE i.owner = c.index_owner AND i.table_name = "
                  u"c.table_name AND i.index_name = c.index_name AND i.owner = :owner AND "
                  u"i.table_name = :table_name ORDER BY i.index_name, c.column_position");
        if (rc == 0)
            rc = bindText(sda, ":owner", o.data(), static_cast<int32_t>(o.size() * sizeof(WCHAR)));
        if (rc == 0)
            rc = bindText(sda, ":table_name", t.data(),
                          static_cast<int32_t>(t.size() * sizeof(WCHAR)));
        if (rc == 0)
            rc = defineTexts(sda, 1, index, kUnits);
        if (rc == 0)
            rc = defineTexts(sda, 2, unique, kUnits);
        if (rc == 0)
            rc = defineTexts(sda, 3, column, kUnits);
        struct Index {
            std::u16string name;
            bool unique;
            std::vector<std::u16string> columns;
        };
        std::vector<Index> found;
        if (rc == 0)
            rc = fetchEach(conn, sda, kRows, [&](int) {
                // A new entry starts whenever the index name changes, which works only because the
                // query sorts by index name. The rows (IX_A, c1), (IX_A, c2), (IX_B, c1) give two
                // entries, IX_A with two columns and IX_B with one.
                if (found.empty() || found.back().name != index)
                    found.push_back(Index{index, std::u16string(unique) == u"UNIQUE", {}});
                found.back().columns.push_back(column);
                return 0;
            });
        else
            dberr(conn, db_sda_oci_error(&sda));
        // Freed on success and failure alike, but not before the error of a failed prepare, bind
        // or define has been read from it.
        db_sda_free(&sda);
        if (rc != 0) {
            logf(conn, "DB_table_describe_indexes Execute/Fetch error (%d).\n",
                 conn->xerr.ext_error);
            return ZE_DBMS_ERROR;
        }
        if (found.empty())
            return 0;
        auto* out = static_cast<ZE_INDEX_DEFW*>(ZES_calloc(found.size(), sizeof(ZE_INDEX_DEFW)));
        if (!out)
            return ZE_OUT_OF_SVMEM;
        for (size_t i = 0; i < found.size(); ++i) {
            ZE_INDEX_DEFW& d = out[i];
            if (ZES_index_def_alloc_columns(&d, static_cast<SHORT>(found[i].columns.size())) != 0) {
                // i is the number of definitions that were completed before this one failed.
                ZE_table_free_index_descriptionsW_API(static_cast<LONG>(i), out);
                return ZE_OUT_OF_SVMEM;
            }
            d.num_columns = static_cast<SHORT>(found[i].columns.size());
            ZES_wstrncpy(d.index_name, found[i].name.c_str(), ZE_INDEX_NAME_LEN - 1);
            d.unique = found[i].unique ? 1 : 0;
            for (size_t c = 0; c < found[i].columns.size(); ++c) {
                ZES_wstrncpy(d.column_name[c], found[i].columns[c].c_str(),
                             ZE_INDEX_DEF_COLUMN_UNITS - 1);
                d.ascending[c] = 1;
            }
        }
        *defs = out;
        *count = static_cast<LONG>(found.size());
        return 0;
    } catch (...) {
        return ZE_OUT_OF_SVMEM;
    }
}

int DB_table_get_name_from_index_name(_DB_ConnectionRecord* conn, const WCHAR* index_name,
                                      WCHAR* table_out) {
    if (!conn || !index_name || !table_out)
        return ZE_INVALID_POINTER;
    // After any later failure the caller finds an empty name here.
    table_out[0] = 0;
    try {
        int rc = checkName(conn, index_name, 1);
        if (rc != 0)
            return rc;
        std::u16string upper = upperName(index_name, 160);
        std::vector<WCHAR> name(upper.begin(), upper.end());
        name.resize(161, 0);
        WCHAR table[161] = {0};
        DB_SDA_DEF sda;
        db_sda_init(conn, &sda);
        sda.nbnd_cols = 1;
        sda.ndfn_cols = 1;
        // USER_INDEXES lists only the indexes of the connected user, so another schema's index is
        // reported as not found. The comparison is exact, hence the upper-cased copy of the name.
        rc = db_sda_prepare_stmt(&sda,
                                 u"SELECT table_name FROM USER_INDEXES WHERE index_name = :name");
        if (rc == 0)
            rc = bindText(sda, ":name", name.data(),
                          static_cast<int32_t>(name.size() * sizeof(WCHAR)));
        if (rc == 0)
            rc = defineTexts(sda, 1, table, 161);
        if (rc == 0)
            rc = db_sda_execute_and_fetch(&sda, 1);
        // 1403, no data found, is an answer and not a failure: it is kept out of the connection's
        // error and becomes DB_ERR_INDEX_NOT_FOUND below.
        if (rc != 0 && rc != 1403)
            dberr(conn, db_sda_oci_error(&sda));
        db_sda_free(&sda);
        if (rc == 1403)
            return DB_ERR_INDEX_NOT_FOUND;
        if (rc != 0)
            return ZE_DBMS_ERROR;
        // table_out needs room for at least 160 units: up to 159 are copied and the last one is
        // set to zero.
        ZES_wstrncpy(table_out, table, 159);
        table_out[159] = 0;
        return 0;
    } catch (...) {
        return ZE_OUT_OF_SVMEM;
    }
}

// ---- Rebuild ------------------------------------------------------------------------

namespace {

// "ALTER INDEX <name> REBUILD ...": 0, else -1 with the Oracle number as the
// connection's error code (logged with the caller's text).
int rebuildOne(_DB_ConnectionRecord* conn, const std::u16string& name, const char* failure,
               bool with_name) {
    DB_OCI_ERROR error;
    const int rc = runStatement(
        conn, sqlf("ALTER INDEX %U REBUILD COMPUTE STATISTICS NOLOGGING", name.c_str()),
        DB_EXEC_DEFAULT, &error);
    if (rc == 0)
        return 0;
    // The flag has to fit the placeholders in failure: with it the text takes the name and the
    // number, without it the number only.
    if (with_name)
        logf(conn, failure, name.c_str(), rc);
    else
        logf(conn, failure, rc);
    dberr(conn, error);
    // Set after dberr, so that rc is the value that remains as the connection's error code.
    conn->xerr.ext_error = rc;
    return ZE_FAILURE;
}

// Every index of owner.table rebuilt (a text index optimised).
int rebuildTable(_DB_ConnectionRecord* conn, const std::u16string& owner,
                 const std::u16string& table) {
    std::vector<IndexRow> rows;
    // A table the dictionary does not list has no rows here, so the result is 0 and no statement
    // runs. DB_table_rebuild_index can therefore pass derived names such as F5 without asking
    // first whether such a table exists.
    int rc = indexesOf(conn, owner, table, rows);
    if (rc != 0) {
        logf(conn, "S_rebuild_index_table::OCI Exec/Fetch error (%d).\n", conn->xerr.ext_error);
        return rc;
    }
    for (const IndexRow& r : rows) {
        DB_OCI_ERROR error;
        const std::u16string sql =
            r.type == u"DOMAIN"
                ? sqlf("BEGIN CTX_DDL.OPTIMIZE_INDEX('%U','FAST'); END;", r.name.c_str())
                : sqlf("ALTER INDEX %U.%U REBUILD COMPUTE STATISTICS NOLOGGING", owner.c_str(),
                       r.name.c_str());
        // The first failure ends the loop. Indexes rebuilt before it stay rebuilt, and those after
        // it are not touched.
        rc = runStatement(conn, sql, DB_EXEC_DEFAULT, &error);
        if (rc != 0) {
            logf(conn, "S_rebuild_index_table ExImmed Error (%d)\n", rc);
            dberr(conn, error);
            conn->xerr.ext_error = rc;
            return ZE_FAILURE;
        }
    }
    return 0;
}

// The XML column ids of registration `id`, ten a fetch. A failed prepare,
// define or bind sets the connection's error code to the Oracle number and
// returns it; a failed fetch is logged and gives -51.
int xmlColumnsOf(_DB_ConnectionRecord* conn, int32_t id, std::vector<int32_t>& out) {
    out.clear();
    DB_SDA_DEF sda;
    db_sda_init(conn, &sda);
    enum { kRows = 10 };
    int32_t ids[kRows] = {0};
    sda.nbnd_cols = 1;
    sda.ndfn_cols = 1;
    int rc = db_sda_prepare_stmt(
        &sda, sqlf("SELECT column_id FROM %U.ZEL_XML_COLUMNS WHERE registration_id = :id",
                   conn->instance_owner)
                  .c_str());
    // id is bound by its address, so the parameter has to keep its value until the fetch is over.
    // The 4 is the size in bytes of id, and below of one element of ids.
    if (rc == 0)
        rc = db_sda_bind_by_name(&sda, ":id", &id, 4, oradrv::ext::INT, nullptr, nullptr);
    if (rc == 0)
        rc = db_sda_define_array_by_pos(&sda, 1, ids, 4, oradrv::ext::INT, nullptr, nullptr, 4,
                                        nullptr);
    if (rc != 0) {
        const DB_OCI_ERROR error = db_sda_oci_error(&sda);
        dberr(conn, error);
        db_sda_free(&sda);
        conn->xerr.ext_error = rc;
        return rc;
    }
    // OCI sends the query to the server at execution, so a missing table shows up in this step and
    // not in the prepare. That is why 942 is looked for only in the result of fetchEach.
    rc = fetchEach(conn, sda, kRows, [&](int i) {
        out.push_back(ids[i]);
        return 0;
    });
    db_sda_free(&sda);
    // An instance without the XML column table has no XML columns.
    if (rc == ZE_DBMS_ERROR && conn->xerr.ext_error == kOraTableMissing)
        return 0;
    if (rc != 0)
        logf(conn, "S_rebuild_index_xml_columns::OCI Exec/Fetch error (%d).\n",
             conn->xerr.ext_error);
    return rc;
}

} // namespace

// The bits of mask choose the index families and are worked off in a fixed order: the table
// itself, raster, layer, versioned, XML. The first failure ends the call, so the families after it
// are not reached. DB_REBUILD_ALL concerns the table's own indexes; the side tables still need
// their own bits.
int DB_table_rebuild_index(_DB_ConnectionRecord* conn, const WCHAR* name, LONG mask,
                           ZE_REGINFO reg) {
    (void)name;
    if (!conn)
        return ZE_INVALID_POINTER;
    try {
        const std::u16string owner = unquoted(reg.owner);
        const bool all = (mask & DB_REBUILD_ALL) != 0;
        const int r = static_cast<int>(reg.id);
        int rc = 0;
        if (all) {
            if ((rc = rebuildTable(conn, owner, reg.table)) != 0)
                return rc;
        } else if (reg.rowid_column[0]) {
            // Without DB_REBUILD_ALL only the row id index of the table is rebuilt, and only if a
            // row id column is registered. For registration 12 of owner GIS it is
            // GIS.R12_ZEL_ROWID_UK.
            if ((rc = rebuildOne(conn, sqlf("%U.R%d_ZEL_ROWID_UK", owner.c_str(), r),
                                 "DB_table_rebuild_index (%U) ExImmed Error (%d)\n", true)) != 0)
                return rc;
        }
        if (mask & DB_REBUILD_RASTER) {
            ZE_RASCOLINFO rascol{};
            // Unlike the XML step, which accepts a table without XML columns, this one ends the
            // whole call with the lookup's code if there is no raster column.
            rc = db_registration_rastercolumn(conn, &reg, &rascol);
            // An instance without the raster column table has no raster
            // column.
            if (rc == ZE_DBMS_ERROR && conn->xerr.ext_error == kOraTableMissing)
                rc = DB_ERR_NO_RASTER_COLUMN;
            if (rc != 0)
                return rc;
            // The engine's raster tables (a GeoRaster column has none of
            // them: its blocks lie in the raster data table).
            for (const char* f : {"ZEL_RAS_%d", "ZEL_BND_%d", "ZEL_AUX_%d", "ZEL_BLK_%d"})
                if ((rc = rebuildTable(conn, owner, sqlf(f, static_cast<int>(rascol.id)))) != 0)
                    return rc;
        }
        if (mask & DB_REBUILD_LAYER) {
            _ZE_LayerRecord* layer = nullptr;
            const std::u16string qualified = owner + u"." + reg.table;
            if ((rc = DB_layer_get_info_by_table_name(conn, nullptr, qualified.c_str(), nullptr,
                                                      nullptr, &layer)) != 0)
                return rc;
            // The layer's own owner is used for the layer's index and tables, not the owner in the
            // registration.
            const std::u16string lowner = unquoted(layer->owner);
            const int n = static_cast<int>(layer->layer_id);
            // The number is the layer id here, while table A<n> of the versioned step carries the
            // registration id. Layer 5 of registration 12 has the index A5_IX1, but the versioned
            // tables are A12 and D12.
            if (!all &&
                (rc = rebuildOne(conn, sqlf("%U.A%d_IX1", lowner.c_str(), n),
                                 "S_rebuild_index_table (%U) ExImmed Error (%d)\n", true)) != 0)
                return rc;
            if ((rc = rebuildTable(conn, lowner, sqlf("F%d", n))) != 0 ||
                (rc = rebuildTable(conn, lowner, sqlf("S%d", n))) != 0)
                return rc;
        }
        if (mask & DB_REBUILD_VERSIONED) {
            if (!all &&
                (rc = rebuildOne(conn, sqlf("%U.R%d_ZEL_ROWID_UK", owner.c_str(), r),
                                 "S_rebuild_index_table (%U) ExImmed Error (%d)\n", true)) != 0)
                return rc;
            if ((rc = rebuildTable(conn, owner, sqlf("A%d", r))) != 0 ||
                (rc = rebuildTable(conn, owner, sqlf("D%d", r))) != 0)
                return rc;
        }
        if (mask & DB_REBUILD_XML) {
            std::vector<int32_t> columns;
            if ((rc = xmlColumnsOf(conn, static_cast<int32_t>(reg.id), columns)) != 0)
                return rc;
            // Names come from the column id, not the registration id: column 3 stands for index
            // ZEL_XMLID_IX3 and tables ZEL_XML_DOC3 and ZEL_XML_IDX3. An empty list leaves rc at
            // 0.
            for (const int32_t n : columns) {
                if (!all &&
                    (rc = rebuildOne(conn, sqlf("%U.ZEL_XMLID_IX%d", owner.c_str(), int(n)),
                                     "S_rebuild_index_table ExImmed Error (%d)\n", false)) != 0)
                    return rc;
                if ((rc = rebuildTable(conn, owner, sqlf("ZEL_XML_DOC%d", int(n)))) != 0 ||
                    (rc = rebuildTable(conn, owner, sqlf("ZEL_XML_IDX%d", int(n)))) != 0)
                    return rc;
            }
        }
        return 0;
    } catch (...) {
        return ZE_OUT_OF_SVMEM;
    }
}

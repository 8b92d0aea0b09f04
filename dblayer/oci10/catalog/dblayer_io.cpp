// Layer storage tables: F<n> and S<n> of the engine's storage kinds, their
// indexes and storage clauses, drop, lock, truncate and the highest feature
// id (dblayer_io.h).

#include "dblayer_io.h"

#include <cstring>
#include <string>

#include "dbadm_util.h"
#include "dbconn.h"
#include "dberror.h"
#include "dbget_layer.h"
#include "dblayer_cache.h"
#include "dblayer_config.h"
#include "dboci.h"
#include "dbregistry_io.h"
#include "dbs_registry.h"
#include "dbs_state_block.h"
#include "dbsdo_layer.h"
#include "dbsdo_meta.h"
#include "dbstgeom_meta.h"
#include "dbtable_io.h"
#include "dbtable_io_detail.h"
#include "dbutil.h"
#include "zelerrlog.h"
#include "zelerror.h"
#include "zellayer.h"
#include "zelrecdefs.h"
#include "zelwstr.h"

using dbadm::logf;
using dbadm::sqlf;
using dbtable_detail::runStatement;

namespace {

// Composes SQL text for a layer's F<n> and S<n> tables and runs it on the caller's connection.
// Public calls fetch the layer record, branch on the storage kind in its flags, and hand
// statements to runLogged, whose positive results are Oracle numbers that callers turn into
// ZE_DBMS_ERROR. Creation builds F<n> before S<n> and drops F<n> again if S<n> fails; drop and
// truncate take the table locks before changing anything. The enable and disable calls rebuild or
// remove the index families by the same names that creation gives them.
enum { kNameUnits = 200 };

// The owner's name qualified "<owner>.<prefix><n>" or bare "<prefix><n>".
int tableName(_DB_ConnectionRecord* conn, LONG layer_id, char prefix, WCHAR* name, int units) {
    if (!name || units <= 0)
        return ZE_INVALID_POINTER;
    // A null connection or a failed lookup is not an error here: the bare name is returned, which
    // Oracle resolves in the session's current schema.
    _ZE_LayerRecord* layer = nullptr;
    const std::u16string bare = sqlf("%c%d", prefix, static_cast<int>(layer_id));
    std::u16string full = bare;
    if (conn && DB_layer_get_info(conn, nullptr, layer_id, &layer) == 0 && layer)
        full = std::u16string(layer->owner) + u"." + bare;
    // size() leaves out the terminator, so equality is already too long: "GIS.F12" has 7 units and
    // needs a buffer of at least 8.
    if (static_cast<int>(full.size()) >= units)
        return ZE_STRING_TOO_SMALL;
    ZES_wstrcpy(name, full.c_str());
    return 0;
}

// The connection's error record kept across a clean-up step.
struct SavedError {
    // Must not be null and must outlive this object, since both the constructor and the destructor
    // use it.
    _DB_ConnectionRecord* conn;
    ZE_ERRORW saved;
    explicit SavedError(_DB_ConnectionRecord* c) : conn(c), saved(c->xerr) {}
    // Puts the whole record back, so whatever the clean-up step wrote into it is lost on purpose
    // and the caller sees the error that started the clean-up.
    ~SavedError() { conn->xerr = saved; }
};

// Runs a statement; an Oracle failure is recorded on the connection. 0, the
// Oracle number, or an engine code.
int runLogged(_DB_ConnectionRecord* conn, const std::u16string& sql, int kind = DB_EXEC_DEFAULT) {
    // Filled by runStatement and copied to the connection for a positive rc; a negative engine
    // code is passed back without calling dberr.
    DB_OCI_ERROR error;
    int rc = runStatement(conn, sql, kind, &error);
    if (rc > 0)
        dberr(conn, error);
    return rc;
}

// The keyword's parameter text, or empty.
std::u16string param(DBTUNE_KEYWORD_INFO* info, int32_t id) {
    // With no keyword the clause is empty, and the statement it is appended to then runs with the
    // database's default storage.
    if (!info || !info->found)
        return u"";
    const WCHAR* v = db_get_dbtune_str_param(info, id);
    return v ? std::u16string(v) : std::u16string();
}

// The leading blank lets the clause follow a closing parenthesis directly. The sizes carry no
// suffix, so Oracle reads them as bytes.
std::u16string storageClause(int64_t initial, int64_t next) {
    return sqlf(" STORAGE (INITIAL %lld NEXT %lld)", static_cast<long long>(initial),
                static_cast<long long>(next));
}
// The next extent is a quarter of the first, rounded down: 1800 gives NEXT 450.
std::u16string storageClause(int64_t initial) {
    return storageClause(initial, initial / 4);
}

// The clauses of one table and its indexes, from the estimate or the keyword.
struct Clauses {
    // The position in ix is the index number that featIndex and spixIndex take, so filling order
    // and statement order must agree. The S<n> family leaves the third entry empty.
    std::u16string table, ix[3];
};

// An estimate wins completely over the keyword; the two are never mixed in one result. Under an
// estimate the three indexes share one size, while the keyword gives each its own parameter. Both
// arguments may be null, which leaves the clauses empty.
Clauses featClauses(const DB_LayerStorageEstimate* est, DBTUNE_KEYWORD_INFO* info) {
    Clauses c;
    if (est) {
        c.table = storageClause(est->feat_initial, est->feat_next);
        for (auto& ix : c.ix)
            ix = storageClause(est->feat_index_initial);
    } else {
        c.table = param(info, DBTUNE_F_STORAGE);
        c.ix[0] = param(info, DBTUNE_F_INDEX_FID);
        c.ix[1] = param(info, DBTUNE_F_INDEX_AREA);
        c.ix[2] = param(info, DBTUNE_F_INDEX_LEN);
    }
    return c;
}

// Same choice as featClauses, but the two indexes are sized apart because the first holds seven
// columns and the second one.
Clauses spixClauses(const DB_LayerStorageEstimate* est, DBTUNE_KEYWORD_INFO* info) {
    Clauses c;
    if (est) {
        c.table = storageClause(est->spix_initial);
        c.ix[0] = storageClause(est->spix_ix1_initial);
        c.ix[1] = storageClause(est->spix_ix2_initial);
    } else {
        c.table = param(info, DBTUNE_S_STORAGE);
        c.ix[0] = param(info, DBTUNE_S_INDEX_ALL);
        c.ix[1] = param(info, DBTUNE_S_INDEX_SP_FID);
    }
    return c;
}

// The statements of F<n>'s indexes (name: the feature table name).
std::u16string featIndex(int which, const WCHAR* name, const Clauses& c) {
    // The name is used twice, so a qualified one also places the index in that schema: F12 gives
    // F12_UK1 on F12. The trailing blank separates the storage clause appended after it.
    static const char* const kForms[] = {"CREATE UNIQUE INDEX %U_UK1 ON %U (FID) ",
                                         "CREATE INDEX %U_AREA_IX2 ON %U (AREA) ",
                                         "CREATE INDEX %U_LEN_IX3 ON %U (LEN) "};
    return sqlf(kForms[which], name, name) + c.ix[which];
}
// The first index holds the seven columns of S<n>, so a grid search can be answered from it
// without reading the table, and its uniqueness refuses a repeated row. The second finds the rows
// of one feature.
std::u16string spixIndex(int which, const WCHAR* name, const Clauses& c) {
    static const char* const kForms[] = {
        "CREATE UNIQUE INDEX %U_ix1 on %U (gx,gy,emaxx,emaxy,eminx,eminy,sp_fid) ",
        "CREATE INDEX %U_ix2 on %U (sp_fid) "};
    return sqlf(kForms[which], name, name) + c.ix[which];
}

// Drops a half-built table, keeping the connection's first error.
void dropKeepingError(_DB_ConnectionRecord* conn, const WCHAR* table, const char* failure) {
    // Has to be taken before the drop, which may overwrite the error. The failure text is logged
    // only when the drop itself fails; a null text keeps that quiet.
    SavedError keep(conn);
    if (DB_table_drop(conn, table) != 0 && failure)
        logf(conn, failure);
}

// The indexes of a new table, then the business table's grants; a failure
// drops the table (the first error kept) and gives -51.
int indexesAndGrants(_DB_ConnectionRecord* conn, const WCHAR* name, const WCHAR* business,
                     const std::u16string* statements, const char* const* failures, int count,
                     const char* grant_failure) {
    // CREATE TABLE and CREATE INDEX commit by themselves in Oracle, so a rollback could not undo
    // the new table. It has to be dropped explicitly, and its finished indexes go with it.
    for (int i = 0; i < count; ++i) {
        const int rc = runLogged(conn, statements[i]);
        if (rc != 0) {
            logf(conn, failures[i], rc);
            dropKeepingError(conn, name, nullptr);
            logf(conn, "SQL:\n%U\n\n", statements[i].c_str());
            return ZE_DBMS_ERROR;
        }
    }
    // Runs even when count is 0, so a table made without indexes still receives the business
    // table's grants.
    const int rc = db_table_duplicate_grants(conn, business, name, 0);
    if (rc != 0) {
        logf(conn, grant_failure, rc, business);
        dropKeepingError(conn, name, nullptr);
        return ZE_DBMS_ERROR;
    }
    return 0;
}

int createFeatTable(_DB_ConnectionRecord* conn, LONG n, const _ZE_LayerRecord* layer,
                    const WCHAR* business, const Clauses& c, bool indexes) {
    const ULONG flags = layer->eflags;
    // BINARY is tested first and wins if several bits are set; BLOB and WKB share one column type.
    // With none of the three, the call ends before any SQL is sent.
    const char* points = (flags & DB_LAYER_STORAGE_BINARY) ? "points LONG RAW"
                         : (flags & (DB_LAYER_STORAGE_BLOB | DB_LAYER_STORAGE_WKB)) ? "points BLOB"
                                                                                    : nullptr;
    if (!points)
        return DB_LAYER_STORAGE_INVALID;
    WCHAR name[kNameUnits];
    // The bare name creates the table in the session's current schema. That schema must be the
    // layer owner's for the later owner-qualified statements to find it.
    ZES_wsprintf(name, "F%d", static_cast<int>(n));
    // The shape column comes last because its type varies with the storage kind. The z and measure
    // limits may be NULL, as not every shape carries them, while the x and y extent, area and
    // length are required.
    std::u16string sql = sqlf("CREATE TABLE %U%s%s%s%s%s%s%s%s", name, " (fid INTEGER NOT NULL, ",
                              "numofpts INTEGER NOT NULL, entity SMALLINT NOT NULL, ",
                              "eminx FLOAT(64) NOT NULL, eminy FLOAT(64) NOT NULL, ",
                              "emaxx FLOAT(64) NOT NULL, emaxy FLOAT(64) NOT NULL, ",
                              "eminz FLOAT(64) NULL, emaxz FLOAT(64) NULL, ",
                              "min_measure FLOAT(64) NULL, max_measure FLOAT(64) NULL, ",
                              "area FLOAT(64) NOT NULL, len FLOAT(64) NOT NULL, ", points);
    // Both branches supply the parenthesis that closes the column list, so the storage clause must
    // be appended after this.
    sql += (flags & DB_LAYER_ANNOTATION) ? u", anno_text NVARCHAR2(256) NULL)" : u")";
    sql += c.table;
    int rc = runLogged(conn, sql);
    if (rc != 0) {
        logf(conn, "S_create_feat_table(F%d) Error(%d).\nSQL:\n%U\n\n", static_cast<int>(n), rc,
             sql.c_str());
        // A specific negative engine code is passed on unchanged; an Oracle number such as 955,
        // name already used, becomes ZE_DBMS_ERROR. Nothing is dropped, as no table was made.
        return rc < 0 && rc != ZE_DBMS_ERROR ? rc : ZE_DBMS_ERROR;
    }
    static const char* const kFailures[] = {"S_create_feat_table(UK1) Error(%d).\n",
                                            "S_create_feat_table(IX2) Error(%d).\n",
                                            "S_create_feat_table(IX3) Error(%d).\n"};
    std::u16string ix[3];
    // A points-only layer gets just the unique FID index, since points have no area or length to
    // search on. DB_layer_enable_feat_indices uses the same 1 or 3, and the two must stay in step.
    const int count = !indexes ? 0 : (flags & DB_LAYER_POINTS_ONLY) ? 1 : 3;
    for (int i = 0; i < count; ++i)
        ix[i] = featIndex(i, name, c);
    return indexesAndGrants(conn, name, business, ix, kFailures, count,
                            "S_create_feat_table, Error (%d), unable to duplicate %U's grants\n");
}

int createSpixTable(_DB_ConnectionRecord* conn, LONG n, const WCHAR* business, const Clauses& c,
                    bool indexes) {
    WCHAR name[kNameUnits];
    ZES_wsprintf(name, "S%u", static_cast<unsigned>(n));
    std::u16string sql = sqlf("CREATE TABLE %U%s%s%s%s", name, " (sp_fid INTEGER NOT NULL,",
                              "gx INTEGER NOT NULL, gy INTEGER NOT NULL,",
                              "eminx INTEGER NOT NULL, eminy INTEGER NOT NULL,",
                              "emaxx INTEGER NOT NULL, emaxy INTEGER NOT NULL)") +
                         c.table;
    int rc = runLogged(conn, sql);
    if (rc != 0) {
        logf(conn, "S_create_spix_table(S%d_) Error(%d).\nSQL:\n%U\n\n", static_cast<int>(n), rc,
             sql.c_str());
        // Besides the log, the failing statement is left in the connection's second message, cut
        // to the buffer if it is longer.
        const std::u16string text = sqlf("Error executing: %U\n", sql.c_str());
        ZES_wstrncpy(conn->xerr.err_msg2, text.c_str(),
                     static_cast<int>(sizeof conn->xerr.err_msg2 / sizeof(WCHAR)) - 1);
        return ZE_DBMS_ERROR;
    }
    static const char* const kFailures[] = {"S_create_spix_table(IX1) Error(%d).\n",
                                            "S_create_spix_table(IX2) Error(%d).\n"};
    std::u16string ix[2];
    const int count = indexes ? 2 : 0;
    for (int i = 0; i < count; ++i)
        ix[i] = spixIndex(i, name, c);
    return indexesAndGrants(conn, name, business, ix, kFailures, count,
                            "S_create_spix_table, Error (%d), unable to duplicate %U's grants\n");
}

// The layer of an id with its storage kind; -196 when it has none.
int layerIoEngineLayer(_DB_ConnectionRecord* conn, LONG n, _ZE_LayerRecord** layer, int32_t* kind) {
    // Only the lookup can fail here. A layer with no storage bit still gives 0, with kind set to
    // DB_LAYER_STORAGE_INVALID, so callers have to test the kind themselves.
    int rc = DB_layer_get_info(conn, nullptr, n, layer);
    if (rc != 0)
        return rc;
    *kind = db_layer_storage_of_flags((*layer)->eflags);
    return 0;
}

std::u16string userTable(const _ZE_LayerRecord* layer) {
    return std::u16string(layer->owner) + u"." + layer->table;
}

// Commits, a failure recorded: 0 or -51.
int commitOrFail(_DB_ConnectionRecord* conn) {
    return db_transaction_commit(conn) == 0 ? 0 : ZE_DBMS_ERROR;
}

} // namespace

// Reduces the flags to one kind, which is the bit itself. The first match in kOrder wins, so flags
// holding both BLOB and BINARY give BINARY; the order of the array is therefore part of the
// result.
int32_t db_layer_storage_of_flags(ULONG eflags) {
    static const ULONG kOrder[] = {DB_LAYER_STORAGE_BINARY, DB_LAYER_STORAGE_SQLTYPE,
                                   DB_LAYER_STORAGE_BLOB,   DB_LAYER_STORAGE_TOPO,
                                   DB_LAYER_STORAGE_SDO,    DB_LAYER_STORAGE_WKB};
    for (ULONG bit : kOrder)
        if (eflags & bit)
            return static_cast<int32_t>(bit);
    return DB_LAYER_STORAGE_INVALID;
}

// True for the kinds whose shapes are kept in F<n> and S<n>. Callers test it before composing any
// statement that names those tables.
bool db_layer_storage_is_engine(int32_t kind) {
    return kind == DB_LAYER_STORAGE_BINARY || kind == DB_LAYER_STORAGE_BLOB ||
           kind == DB_LAYER_STORAGE_WKB;
}

int db_layer_get_storage_type(_DB_ConnectionRecord* conn, _DB_StreamRecord* stream, LONG layer_id,
                              int32_t* code) {
    if (!conn || !code)
        return ZE_INVALID_POINTER;
    // The stream's own layer saves a lookup, but it is used only if its id matches; a stream open
    // on another layer falls through to DB_layer_get_info.
    _ZE_LayerRecord* layer = stream ? db_stream_get_layer(stream) : nullptr;
    if (!layer || layer->layer_id != layer_id) {
        int rc = DB_layer_get_info(conn, stream, layer_id, &layer);
        if (rc != 0)
            return rc;
    }
    *code = db_layer_storage_of_flags(layer->eflags);
    return 0;
}

// Shares its signature with db_make_spix_table_name so that disableFamily can take either one as
// its naming function.
int db_make_feature_table_name(_DB_ConnectionRecord* conn, LONG layer_id, WCHAR* name, int units) {
    return tableName(conn, layer_id, 'F', name, units);
}

int db_make_spix_table_name(_DB_ConnectionRecord* conn, LONG layer_id, WCHAR* name, int units) {
    return tableName(conn, layer_id, 'S', name, units);
}

DB_LayerStorageEstimate db_layer_storage_estimate(int32_t features, int32_t average_points) {
    // Exact integer arithmetic of the truncated products; inputs bounded so
    // that no product overflows.
    const int64_t n = features < 0 ? 0 : features;
    // With at most 2^24 points and fewer than 2^31 features, 16 * n * p stays below 2^59 and fits
    // in 64 bits.
    const int64_t p =
        average_points < 0 ? 0 : (average_points > (1 << 24) ? (1 << 24) : average_points);
    // Estimated size of F<n>: 155 for each feature plus 16 for each point. 1000 features of 10
    // points give 155000 + 160000 = 315000.
    const int64_t e = 155 * n + 16 * n * p;
    DB_LayerStorageEstimate s{};
    // The S<n> sizes scale with 1.6 times the feature count, rounded down: 1000 features give
    // 1600.
    const int64_t m = 8 * n / 5;
    // Classes 1 and 2 differ only in size_class, not in their factors. For 1000 features of 10
    // points, e is 315000, so class 1 gives feat_initial 472500, feat_index_initial 18000,
    // spix_initial 240000, spix_ix1_initial 33600 and spix_ix2_initial 28800.
    if (e <= 10485760) {
        s.size_class = e <= 1048576 ? 1 : 2;
        s.feat_initial = 3 * e / 2;
        s.feat_index_initial = 18 * n;
        s.spix_initial = 150 * m;
        s.spix_ix1_initial = 21 * m;
        s.spix_ix2_initial = 18 * m;
    } else if (e <= 104857600) {
        // Larger layers get a smaller margin, 1.2 times e instead of 1.5. 100000 features of 10
        // points give e = 31500000 and feat_initial = 37800000. Factors such as 14.4 are written
        // as 144 * n / 10 to stay in integers.
        s.size_class = 3;
        s.feat_initial = 6 * e / 5;
        s.feat_index_initial = 144 * n / 10;
        s.spix_initial = 120 * m;
        s.spix_ix1_initial = 168 * m / 10;
        s.spix_ix2_initial = 18 * m;
    } else {
        // The first extent of F<n> stops growing with e here, while the index and S<n> sizes still
        // follow the feature count.
        s.size_class = 4;
        s.feat_initial = 104857600;
        s.feat_index_initial = 138 * n / 10;
        s.spix_initial = 115 * m;
        s.spix_ix1_initial = 161 * m / 10;
        s.spix_ix2_initial = 138 * m / 10;
    }
    // Needs size_class and feat_initial, so it comes after the branches. Below class 4 the next
    // extent is a quarter of the first: 472500 gives 118125.
    s.feat_next = s.size_class == 4 ? 15728639 : s.feat_initial / 4;
    return s;
}

int DB_layer_create_tables(_DB_ConnectionRecord* conn, LONG layer_id, const WCHAR* business_table,
                           ULONG eflags, LONG initial_features, LONG average_points,
                           const WCHAR* keyword) {
    if (!conn || !business_table)
        return ZE_INVALID_POINTER;
    // The eflags argument serves only this early exit, which makes no tables and reports success.
    // Everything later is decided by the flags of the stored layer record.
    if (eflags & DB_LAYER_AUTO_REGISTERED)
        return 0;
    try {
        db_clear_zel_error(conn);
        DBTUNE_KEYWORD_INFO* info = nullptr;
        // A null or empty keyword leaves info null, which later yields empty storage clauses.
        if (keyword && keyword[0]) {
            int rc = db_read_layer_config(conn, keyword, &info);
            if (rc != 0)
                return rc;
            // The read can return 0 without having found the keyword, so this is tested apart from
            // rc. It comes before the first CREATE, so a misspelt keyword leaves nothing behind.
            if (!info || !info->found) {
                logf(conn, "DB_create_layer_tables() Invalid Layer Configuration keyword '%U'.\n",
                     keyword);
                return DB_ERR_KEYWORD_UNKNOWN;
            }
        }
        _ZE_LayerRecord* layer = nullptr;
        int rc = DB_layer_get_info(conn, nullptr, layer_id, &layer);
        if (rc != 0)
            return rc;
        const ULONG stored = layer->eflags;
        if (stored & (DB_LAYER_STORAGE_SQLTYPE | DB_LAYER_STORAGE_SDO))
            return 0; // the shapes live in the business table
        if (!(stored & (DB_LAYER_STORAGE_BINARY | DB_LAYER_STORAGE_WKB | DB_LAYER_STORAGE_BLOB)))
            // The spatial-type kinds need the database's own types: not served.
            return DB_LAYER_STORAGE_INVALID;
        // A load-only layer gets its tables without indexes, which the two enable calls can build
        // after the load.
        const bool indexes = !(stored & DB_LAYER_LOAD_ONLY);
        DB_LayerStorageEstimate est{};
        const DB_LayerStorageEstimate* estimate = nullptr;
        // A positive feature count makes the estimate replace the keyword's clauses, though the
        // keyword has still been checked above. Zero or less means the keyword decides.
        if (initial_features > 0) {
            est = db_layer_storage_estimate(initial_features, average_points);
            estimate = &est;
        }
        rc = createFeatTable(conn, layer_id, layer, business_table, featClauses(estimate, info),
                             indexes);
        if (rc != 0)
            return rc;
        rc = createSpixTable(conn, layer_id, business_table, spixClauses(estimate, info), indexes);
        // createSpixTable has already removed its own table if an index or grant failed. F<n> is
        // complete by now and must go too, or the layer would be left with half of its pair; the
        // error from S<n> stays on the connection.
        if (rc != 0) {
            WCHAR f[kNameUnits];
            ZES_wsprintf(f, "F%d", static_cast<int>(layer_id));
            dropKeepingError(conn, f, "S_create_spix_table failed.  S_drop_feat_table() failed.\n");
        }
        return rc;
    } catch (...) {
        // Stops any exception, such as a failed string allocation, from leaving the function, and
        // reports it as out of memory.
        return ZE_OUT_OF_SVMEM;
    }
}

// The layer must not be null. On success the locks belong to the open transaction, so the caller
// has to end it. There is no try block here, so exceptions pass to the caller's.
int db_lock_layer_tables(_DB_ConnectionRecord* conn, const _ZE_LayerRecord* layer) {
    const int n = static_cast<int>(layer->layer_id);
    const std::u16string f = sqlf("%U.F%d", layer->owner, n), s = sqlf("%U.S%d", layer->owner, n);
    int rc =
        runLogged(conn, sqlf("LOCK TABLE %U,%U IN EXCLUSIVE MODE NOWAIT", f.c_str(), s.c_str()));
    // ORA-00054 comes from NOWAIT when another session holds a conflicting lock; the call reports
    // the layer in use instead of waiting.
    if (rc == 54)
        return DB_LAYER_IN_USE;
    // ORA-00942 means that a table does not exist. It is let through so that a layer whose tables
    // are partly gone can still be dropped.
    if (rc != 0 && rc != 942 && rc != 1403) {
        logf(conn, "S_lock_layer_tables Error(%d).\n", rc);
        dbadm::logDbmsError(conn);
        return ZE_DBMS_ERROR;
    }
    // The business table is locked second, in its own statement, so a missing F<n> or S<n> does
    // not keep it from being locked.
    rc = runLogged(conn, sqlf("LOCK TABLE %U IN EXCLUSIVE MODE NOWAIT", userTable(layer).c_str()));
    if (rc == 0 || rc == 942 || rc == 1403)
        return 0;
    // The commit releases the locks on F<n> and S<n> taken above; without it a refused call would
    // keep other sessions out of them.
    db_transaction_commit(conn);
    return rc == 54 ? static_cast<int>(DB_LAYER_IN_USE) : static_cast<int>(ZE_DBMS_ERROR);
}

int db_drop_primary_constraint(_DB_ConnectionRecord* conn, LONG layer_id) {
    WCHAR f[kNameUnits];
    int rc = db_make_feature_table_name(conn, layer_id, f, kNameUnits);
    if (rc != 0)
        return rc;
    // CASCADE also drops the foreign keys that refer to this key, which would otherwise make
    // Oracle refuse the statement.
    rc = runLogged(conn, sqlf("ALTER TABLE %U DROP PRIMARY KEY CASCADE", f));
    // ORA-02441 says that there is no primary key to drop, which is the wanted state already.
    if (rc == 0 || rc == 2441)
        return 0;
    logf(conn, "db_drop_primary_constraint() ExImmed Error (%d)\n", rc);
    // Names the constraint in the connection's message: table GIS.F12 adds "(GIS.F12_PK)".
    dberr_append_msg(conn, sqlf("(%U_PK)", f).c_str());
    db_transaction_rollback(conn);
    return ZE_DBMS_ERROR;
}

int DB_layer_drop_tables(_DB_ConnectionRecord* conn, LONG layer_id) {
    if (!conn)
        return ZE_INVALID_POINTER;
    try {
        _ZE_LayerRecord* layer = nullptr;
        int32_t kind = 0;
        int rc = layerIoEngineLayer(conn, layer_id, &layer, &kind);
        if (rc != 0)
            return rc;
        if (kind == DB_LAYER_STORAGE_SDO) {
            // The layer's spatial index and metadata row go; the table stays.
            if ((rc = db_sqltype_disable_layer(conn, layer)) != 0)
                return rc;
            return db_remove_cached_layer(conn, layer_id);
        }
        // Success without any change; the cached layer entry stays as well.
        if (kind == DB_LAYER_STORAGE_TOPO)
            return 0;
        if (kind == DB_LAYER_STORAGE_SQLTYPE) {
            // The column stays with its table; its ST_GEOMETRY metadata goes.
            if ((rc = db_stgeom_remove_geom_col_metadata(conn, layer->owner, layer->table,
                                                         layer->spatial_column)) != 0)
                return rc;
            return db_remove_cached_layer(conn, layer_id);
        }
        if (!db_layer_storage_is_engine(kind))
            return DB_LAYER_STORAGE_INVALID;
        // Comes before the first change, so a layer in use is refused with its key, tables and
        // cache entry untouched.
        if ((rc = db_lock_layer_tables(conn, layer)) != 0)
            return rc;
        if ((rc = db_drop_primary_constraint(conn, layer_id)) != 0)
            return rc;
        // A table already gone is no failure; any other failure is given
        // back (a table left behind is never silent).
        const int n = static_cast<int>(layer_id);
        // Both drops and the cache removal run before any result is looked at, so a failure on
        // F<n> does not leave S<n> behind as well.
        const int f = DB_table_drop(conn, sqlf("%U.F%d", layer->owner, n).c_str());
        const int s = DB_table_drop(conn, sqlf("%U.S%d", layer->owner, n).c_str());
        rc = db_remove_cached_layer(conn, layer_id);
        // The failure on F<n> is reported ahead of one on S<n>, and either ahead of the cache
        // result. If F<n> was missing and S<n> dropped well, the cache result is returned.
        for (int dropped : {f, s})
            if (dropped != 0 && dropped != ZE_TABLE_NOEXIST)
                return dropped;
        return rc;
    } catch (...) {
        return ZE_OUT_OF_SVMEM;
    }
}

int DB_layer_delete_sqltype_metadata(_DB_ConnectionRecord* conn, const _ZE_LayerRecord* layer) {
    if (!conn || !layer)
        return ZE_INVALID_POINTER;
    try {
        enum { kEngineMadeColumn = 0x20000 };
        const std::u16string table = sqlf("%U.%U", layer->owner, layer->table);
        ZE_REGINFO reg{};
        int rc = DBS_registration_get_by_name(conn, table.c_str(), &reg);
        if (rc != 0) {
            ZES_print_zelerr(
                conn->error_log, 1,
                "reginfo not found for %U in DB_layer_delete_sqltype_metadata rc=%d \n",
                table.c_str(), rc);
            return rc;
        }
        // Without this registration flag the metadata row is left alone and the call still
        // succeeds.
        if ((reg.flags & kEngineMadeColumn) == 0)
            return 0;
        // Only the owner is filled in, the rest stays zero; the table and column go to the delete
        // call as separate arguments.
        DB_SdoGeomMetadata md{};
        ZES_wstrncpy(md.owner, layer->owner, DB_SDO_META_OWNER_UNITS);
        rc = db_sqltype_delete_sdo_geom_metadata(conn, &md, layer->table, layer->spatial_column, 0);
        // A positive result is an Oracle number and becomes ZE_DBMS_ERROR; zero and negative
        // engine codes pass unchanged.
        return rc > 0 ? static_cast<int>(ZE_DBMS_ERROR) : rc;
    } catch (...) {
        return ZE_OUT_OF_SVMEM;
    }
}

int DB_layer_truncate(_DB_ConnectionRecord* conn, LONG layer_id, const ZE_REGINFO* reg) {
    (void)reg; // the delete cascade trigger it would keep off is not made by this layer yet
    if (!conn)
        return ZE_INVALID_POINTER;
    try {
        _ZE_LayerRecord* layer = nullptr;
        int32_t kind = 0;
        int rc = layerIoEngineLayer(conn, layer_id, &layer, &kind);
        if (rc != 0)
            return rc;
        // These kinds keep no rows in F<n> or S<n>, so there is nothing to empty and the call
        // succeeds.
        if (kind == DB_LAYER_STORAGE_SDO || kind == DB_LAYER_STORAGE_TOPO ||
            kind == DB_LAYER_STORAGE_SQLTYPE)
            return 0;
        if (!db_layer_storage_is_engine(kind))
            return DB_LAYER_STORAGE_INVALID;
        db_clear_zel_error(conn);
        if ((rc = db_lock_layer_tables(conn, layer)) != 0)
            return rc;
        const int n = static_cast<int>(layer_id);
        // TRUNCATE commits by itself in Oracle and cannot be rolled back, so a failure on F<n>
        // leaves S<n> already empty. REUSE STORAGE keeps the extents allocated for the next load.
        for (char prefix : {'S', 'F'}) {
            rc = runLogged(conn,
                           sqlf("truncate table %U.%c%d reuse storage\n", layer->owner, prefix, n));
            if (rc != 0 && rc != 1403)
                return ZE_DBMS_ERROR;
        }
        // The spatial column holds feature ids, which now refer to nothing, so it is cleared in
        // all rows of the business table. Unlike the truncates this needs the commit below.
        rc = runLogged(
            conn, sqlf("UPDATE %U SET %U = NULL", userTable(layer).c_str(), layer->spatial_column));
        if (rc != 0 && rc != 1403)
            return ZE_DBMS_ERROR;
        return commitOrFail(conn);
    } catch (...) {
        return ZE_OUT_OF_SVMEM;
    }
}

int DB_layer_get_max_fid(_DB_ConnectionRecord* conn, LONG layer_id, LONG* fid) {
    if (!conn || !fid)
        return ZE_INVALID_POINTER;
    try {
        _ZE_LayerRecord* layer = nullptr;
        int32_t kind = 0;
        int rc = layerIoEngineLayer(conn, layer_id, &layer, &kind);
        if (rc != 0)
            return rc;
        if (!db_layer_storage_is_engine(kind))
            return DB_LAYER_STORAGE_INVALID;
        const std::u16string sql =
            sqlf("SELECT MAX(%U) FROM %U.F%d", u"FID", layer->owner, static_cast<int>(layer_id));
        dbsstate::Stmt st(conn);
        st.sda.ndfn_cols = 1;
        int32_t value = 0;
        int16_t ind = 0;
        // Prepare, define and execute each run only if the step before gave 0, so rc holds the
        // first failure.
        rc = db_sda_prepare_stmt(&st.sda, sql.c_str());
        if (rc == 0)
            rc = db_sda_define_by_pos(&st.sda, 1, &value, 4, oradrv::ext::INT, &ind, nullptr,
                                      nullptr);
        if (rc == 0)
            rc = db_sda_execute_and_fetch(&st.sda, 1);
        // MAX over an empty table returns one row holding NULL, seen as ORA-01405 or as indicator
        // -1. Both, like 1403 for no row, mean that there is no feature yet and give 0.
        if (rc == 1403 || rc == 1405 || (rc == 0 && ind == -1)) {
            *fid = 0;
            return 0;
        }
        if (rc != 0) {
            // The statement's own Oracle code is logged if there is one, else rc. On this path
            // *fid is left unwritten.
            const DB_OCI_ERROR e = db_sda_oci_error(&st.sda);
            logf(conn, "DB_get_layer_max_fid(%d) OCI Exec/Fet Error(%d)\n",
                 static_cast<int>(layer_id), e.code ? e.code : rc);
            dberr(conn, e);
            dbadm::logDbmsError(conn);
            return ZE_DBMS_ERROR;
        }
        *fid = value;
        return 0;
    } catch (...) {
        return ZE_OUT_OF_SVMEM;
    }
}

// Bits 0 to 4 of the mask stand for entity codes 0, 1, 2, 4 and 8, and each is also matched with
// 256 added. Mask 6 gives "entity = 2 OR entity = 258 OR entity = 1 OR entity = 257". Other bits
// except 0x40000 are ignored, so a mask with no known bit gives an empty text; a caller building a
// WHERE needs at least one.
void db_layer_entity_condition(ULONG mask, WCHAR* out, int units) {
    static const int kCodes[] = {0, 1, 2, 4, 8};
    std::u16string c;
    int codes[5];
    int count = 0;
    for (int i = 0; i < 5; ++i)
        if (mask & (1u << i))
            codes[count++] = kCodes[i];
    // Goes first in the text, so it needs an OR only if codes follow.
    if (mask & 0x40000) {
        c = u"entity > 256";
        if (count)
            c += u" OR ";
    }
    for (int i = count - 1; i >= 0; --i) {
        c += sqlf("entity = %d OR entity = %d", codes[i], codes[i] + 256);
        if (i)
            c += u" OR ";
    }
    // A longer condition is cut to the buffer and always terminated; with units of 0 or less, out
    // is not touched.
    if (units > 0) {
        ZES_wstrncpy(out, c.c_str(), units - 1);
        out[units - 1] = 0;
    }
}

int DB_layer_delete_feat_by_entity(_DB_ConnectionRecord* conn, LONG layer_id, ULONG mask) {
    if (!conn)
        return ZE_INVALID_POINTER;
    try {
        db_clear_zel_error(conn);
        // An empty mask selects nothing, so it succeeds without looking up the layer.
        if (mask == 0)
            return 0;
        _ZE_LayerRecord* layer = nullptr;
        int32_t kind = 0;
        int rc = layerIoEngineLayer(conn, layer_id, &layer, &kind);
        if (rc != 0)
            return rc;
        if (kind == DB_LAYER_STORAGE_SDO)
            return S_sqltype_delete_feat_by_entity(conn, layer, mask);
        if (!db_layer_storage_is_engine(kind))
            return DB_LAYER_STORAGE_INVALID;
        // The longest condition has five pairs of 26 characters, four joins of 4 and the leading
        // 16, 162 in all, so it is never cut here.
        WCHAR cond[256];
        db_layer_entity_condition(mask, cond, 256);
        // Business rows whose shape id belongs to a matching feature get a NULL shape. The rows
        // themselves stay, and this statement does not delete from F<n> or S<n>.
        const std::u16string sql =
            sqlf("UPDATE %U SET %U = NULL   WHERE %U IN (select fid from %U.F%d WHERE %U)",
                 userTable(layer).c_str(), layer->spatial_column, layer->spatial_column,
                 layer->owner, static_cast<int>(layer_id), cond);
        rc = runLogged(conn, sql);
        if (rc != 0 && rc != 1403) {
            logf(conn, "SQL Stmt: <%U>\n", sql.c_str());
            return ZE_DBMS_ERROR;
        }
        return commitOrFail(conn);
    } catch (...) {
        return ZE_OUT_OF_SVMEM;
    }
}

namespace {

// Reads the layer and its keyword's clauses for an index family.
int familyOf(_DB_ConnectionRecord* conn, LONG n, _ZE_LayerRecord** layer,
             DBTUNE_KEYWORD_INFO** info) {
    int rc = DB_layer_get_info(conn, nullptr, n, layer);
    if (rc != 0)
        return rc;
    *info = nullptr;
    // A layer without a keyword leaves info null, and its indexes are then created with no storage
    // clause.
    if ((*layer)->config_keyword[0])
        return db_read_layer_config(conn, (*layer)->config_keyword, info);
    return 0;
}

// A failed index statement of the enable family: logged, recorded, rolled back.
int indexFailed(_DB_ConnectionRecord* conn, int rc, const std::u16string& log,
                const std::u16string& index) {
    // The text goes through "%U" rather than as the format itself, so a percent sign inside the
    // SQL is not interpreted.
    logf(conn, "%U", log.c_str());
    // The caller gets ZE_DBMS_ERROR in any case; the more exact engine code, when rc is negative,
    // is kept here.
    conn->xerr.zel_error = rc > 0 ? ZE_DBMS_ERROR : rc;
    dberr_append_msg(conn, sqlf("(%U)", index.c_str()).c_str());
    // Does not remove indexes made earlier in the family, since each CREATE INDEX has committed
    // itself.
    db_transaction_rollback(conn);
    return ZE_DBMS_ERROR;
}

// Runs the drops of a disable family: a missing index goes on.
int dropFamily(_DB_ConnectionRecord* conn, const WCHAR* table, const char* const* suffixes,
               int count, const char* failure) {
    for (int i = 0; i < count; ++i) {
        int rc = runLogged(conn, sqlf("DROP INDEX %U%s", table, suffixes[i]));
        // ORA-01418 means that the index does not exist, so a family can be disabled twice, or
        // after a partial enable.
        if (rc == 0 || rc == 1418)
            continue;
        logf(conn, failure, rc);
        conn->xerr.zel_error = rc > 0 ? ZE_DBMS_ERROR : rc;
        db_transaction_rollback(conn);
        // Later suffixes are not tried, and indexes dropped before the failure stay dropped.
        return ZE_FAILURE;
    }
    return 0;
}

} // namespace

int DB_layer_enable_feat_indices(_DB_ConnectionRecord* conn, LONG layer_id) {
    if (!conn)
        return ZE_INVALID_POINTER;
    try {
        _ZE_LayerRecord* layer = nullptr;
        DBTUNE_KEYWORD_INFO* info = nullptr;
        int rc = familyOf(conn, layer_id, &layer, &info);
        if (rc != 0)
            return rc;
        WCHAR f[kNameUnits];
        // Qualified by owner, so the indexes land in the owner's schema whoever is connected.
        ZES_wsprintf(f, "%U.F%d", layer->owner, static_cast<int>(layer_id));
        // No estimate is available after creation, so the clauses come from the layer's stored
        // keyword alone.
        const Clauses c = featClauses(nullptr, info);
        static const char* const kNames[] = {"%U_UK1", "%U_AREA_IX2", "%U_LEN_IX3"};
        const int count = (layer->eflags & DB_LAYER_POINTS_ONLY) ? 1 : 3;
        for (int i = 0; i < count; ++i) {
            const std::u16string sql = featIndex(i, f, c);
            // Stops at the first failure. An index that already exists counts as one here, while a
            // missing one is accepted by the disable calls.
            if ((rc = runLogged(conn, sql)) != 0)
                return indexFailed(
                    conn, rc,
                    sqlf("DB_layer_enable_feat_indices ExImmed Error (%d)\nSQL stmt <%U>\n", rc,
                         sql.c_str()),
                    sqlf(kNames[i], f));
        }
        return 0;
    } catch (...) {
        return ZE_OUT_OF_SVMEM;
    }
}

int DB_layer_enable_spix_indices(_DB_ConnectionRecord* conn, LONG layer_id) {
    if (!conn)
        return ZE_INVALID_POINTER;
    try {
        _ZE_LayerRecord* layer = nullptr;
        DBTUNE_KEYWORD_INFO* info = nullptr;
        int rc = familyOf(conn, layer_id, &layer, &info);
        if (rc != 0)
            return rc;
        WCHAR s[kNameUnits];
        ZES_wsprintf(s, "%U.S%d", layer->owner, static_cast<int>(layer_id));
        const Clauses c = spixClauses(nullptr, info);
        static const char* const kLogs[] = {
            "DB_layer_enable_spix_indices ExImmed Error creating %U_ix1(%d)\nSQL stmt <%U>\n",
            "DB_layer_enable_spix_indices ExImmed Error creating %U_IX2(%d)\nSQL stmt <%U>\n"};
        // Used for the error message only. Oracle folds unquoted names to upper case, so these
        // name the same indexes that spixIndex creates in lower case.
        static const char* const kNames[] = {"%U_IX1", "%U_IX2"};
        for (int i = 0; i < 2; ++i) {
            const std::u16string sql = spixIndex(i, s, c);
            if ((rc = runLogged(conn, sql)) != 0)
                return indexFailed(conn, rc, sqlf(kLogs[i], s, rc, sql.c_str()),
                                   sqlf(kNames[i], s));
        }
        return 0;
    } catch (...) {
        return ZE_OUT_OF_SVMEM;
    }
}

namespace {

// Drops a disable family of the table that make(conn, id, name, units) names.
int disableFamily(_DB_ConnectionRecord* conn, LONG layer_id,
                  int (*make)(_DB_ConnectionRecord*, LONG, WCHAR*, int),
                  const char* const* suffixes, int count, const char* failure) {
    if (!conn)
        return ZE_INVALID_POINTER;
    try {
        WCHAR name[kNameUnits];
        // Naming falls back to the bare table name if the layer cannot be read; the drops then act
        // on the session's current schema.
        int rc = make(conn, layer_id, name, kNameUnits);
        return rc != 0 ? rc : dropFamily(conn, name, suffixes, count, failure);
    } catch (...) {
        return ZE_OUT_OF_SVMEM;
    }
}

} // namespace

int DB_layer_disable_feat_indices(_DB_ConnectionRecord* conn, LONG layer_id) {
    // Must match the names made by featIndex. Three are always tried, also for a points-only
    // layer, whose two absent indexes are passed over by dropFamily.
    static const char* const kSuffixes[] = {"_UK1", "_AREA_IX2", "_LEN_IX3"};
    return disableFamily(conn, layer_id, db_make_feature_table_name, kSuffixes, 3,
                         "DB_layer_disable_feat_indices ExImmed Error (%d)\n");
}

int DB_layer_disable_spix_indices(_DB_ConnectionRecord* conn, LONG layer_id) {
    // Must match the names made by spixIndex; letter case does not matter to Oracle in unquoted
    // names.
    static const char* const kSuffixes[] = {"_ix1", "_ix2"};
    return disableFamily(conn, layer_id, db_make_spix_table_name, kSuffixes, 2,
                         "DB_layer_disable_spix_indices ExImmed Error (%d)\n");
}

namespace {

// CREATE [UNIQUE] INDEX <owner>.<name> on <table> (<spatial column>) with the
// keyword's parameter: 0 or -51 (the failure logged and recorded).
int businessIndex(_DB_ConnectionRecord* conn, const _ZE_LayerRecord* layer, bool unique,
                  const std::u16string& name, const std::u16string& table, int32_t parameter,
                  const char* failure) {
    DBTUNE_KEYWORD_INFO* info = nullptr;
    // A failed read of the keyword returns its code at once, before any statement is sent.
    if (layer->config_keyword[0]) {
        const int rc = db_read_layer_config(conn, layer->config_keyword, &info);
        if (rc != 0)
            return rc;
    }
    const std::u16string sql =
        sqlf(unique ? "CREATE UNIQUE INDEX %U on %U (%U) " : "CREATE INDEX %U on %U (%U) ",
             name.c_str(), table.c_str(), layer->spatial_column) +
        param(info, parameter);
    const int rc = runLogged(conn, sql);
    if (rc == 0)
        return 0;
    return indexFailed(conn, rc, sqlf(failure, rc, sql.c_str()), name);
}

} // namespace

// The index is unique, so two business rows cannot share a shape id. Oracle leaves NULL out of a
// single-column index, so any number of rows may have no shape.
int DB_layer_enable_attr_indices(_DB_ConnectionRecord* conn, const _ZE_LayerRecord* layer) {
    if (!conn || !layer)
        return ZE_INVALID_POINTER;
    try {
        return businessIndex(conn, layer, true,
                             sqlf("%U.A%d_IX1", layer->owner, static_cast<int>(layer->layer_id)),
                             userTable(layer), DBTUNE_B_INDEX_SHAPE,
                             "DB_layer_enable_attr_indices ExImmed Error (%d)\nSQL stmt <%U>\n");
    } catch (...) {
        return ZE_OUT_OF_SVMEM;
    }
}

// The index is named after the layer but sits on the table of the registration: layer 12 and
// registration 40 give A12_IX1_a on A40. The ending keeps it apart from A12_IX1 on the business
// table. It is not unique, so a shape id may repeat.
int DB_layer_enable_adds_indices(_DB_ConnectionRecord* conn, const _ZE_LayerRecord* layer,
                                 LONG registration_id) {
    if (!conn || !layer)
        return ZE_INVALID_POINTER;
    try {
        return businessIndex(conn, layer, false,
                             sqlf("%U.A%d_IX1_a", layer->owner, static_cast<int>(layer->layer_id)),
                             sqlf("%U.A%d", layer->owner, static_cast<int>(registration_id)),
                             DBTUNE_A_INDEX_SHAPE,
                             "DB_layer_enable_adds_indices ExImmed Error (%d)\nSQL stmt <%U>\n");
    } catch (...) {
        return ZE_OUT_OF_SVMEM;
    }
}

int db_make_layer_table_names(_DB_ConnectionRecord* conn, LONG layer_id, WCHAR* feature,
                              WCHAR* spix, int units) {
    // Both buffers must hold units characters. If the second name fails, feature has already been
    // written.
    const int rc = db_make_feature_table_name(conn, layer_id, feature, units);
    return rc != 0 ? rc : db_make_spix_table_name(conn, layer_id, spix, units);
}

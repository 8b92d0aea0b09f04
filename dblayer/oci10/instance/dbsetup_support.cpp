#include "dbsetup_support.h"

#include <cstdarg>
#include <cstring>
#include <ctime>
#include <vector>

#include "dbconn.h"
#include "dblayer_config.h"
#include "zelerrlog.h"
#include "zelwstr.h"

namespace dbsetup {

namespace {

// A descriptor freed with its scope.
struct Sda {
    DB_SDA_DEF sda;
    explicit Sda(_DB_ConnectionRecord* conn) {
        sda = DB_SDA_DEF{};
        db_sda_init(conn, &sda);
    }
    ~Sda() { db_sda_free(&sda); }
    Sda(const Sda&) = delete;
    Sda& operator=(const Sda&) = delete;
};

// The positive DBMS code of a failed call on the descriptor.
int dbmsCode(DB_SDA_DEF& sda, int rc) {
    if (rc == 0 || rc == 1403)
        return rc;
    if (sda.status > 0)
        return sda.status;
    DB_OCI_ERROR e = db_sda_oci_error(&sda);
    return e.code > 0 ? static_cast<int>(e.code) : (rc > 0 ? rc : 600);
}

// The seven bytes of an Oracle DATE for the local time now.
void oracleDateNow(unsigned char out[7]) {
    std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    int year = tm.tm_year + 1900;
    out[0] = static_cast<unsigned char>(year / 100 + 100);
    out[1] = static_cast<unsigned char>(year % 100 + 100);
    out[2] = static_cast<unsigned char>(tm.tm_mon + 1);
    out[3] = static_cast<unsigned char>(tm.tm_mday);
    out[4] = static_cast<unsigned char>(tm.tm_hour + 1);
    out[5] = static_cast<unsigned char>(tm.tm_min + 1);
    out[6] = static_cast<unsigned char>(tm.tm_sec + 1);
}

// Buffers of the binds of one statement.
struct BindBuffers {
    std::vector<int32_t> i32;
    std::vector<int64_t> i64;
    std::vector<int16_t> ind;
    std::vector<uint16_t> len;
    std::vector<unsigned char> dates;
    explicit BindBuffers(int n) : i32(n), i64(n), ind(n), len(n), dates(7 * n) {}
};

int bindAll(DB_SDA_DEF& sda, const Bind* binds, int n, BindBuffers& b) {
    for (int i = 0; i < n; ++i) {
        const Bind& x = binds[i];
        int rc = 0;
        b.ind[i] = 0;
        switch (x.kind) {
        case 0:
            b.i32[i] = static_cast<int32_t>(x.number);
            rc = db_sda_bind_by_name(&sda, x.name, &b.i32[i], 4, oradrv::ext::INT, &b.ind[i],
                                     nullptr);
            break;
        case 1:
            b.i64[i] = x.number;
            rc = db_sda_bind_by_name(&sda, x.name, &b.i64[i], 8, oradrv::ext::INT, &b.ind[i],
                                     nullptr);
            break;
        case 2: {
            size_t units = x.text ? ZES_wstrlen(x.text) : 0;
            b.len[i] = static_cast<uint16_t>(units * 2);
            if (units == 0)
                b.ind[i] = -1;
            rc = db_sda_bind_by_name(&sda, x.name, const_cast<WCHAR*>(x.text ? x.text : u""),
                                     static_cast<int32_t>(units * 2), oradrv::ext::CHR, &b.ind[i],
                                     &b.len[i]);
            break;
        }
        case 3:
            b.ind[i] = -1;
            rc = db_sda_bind_by_name(&sda, x.name, &b.i32[i], 4, oradrv::ext::INT, &b.ind[i],
                                     nullptr);
            break;
        case 4:
            oracleDateNow(&b.dates[7 * i]);
            rc = db_sda_bind_by_name(&sda, x.name, &b.dates[7 * i], 7, oradrv::ext::DAT, &b.ind[i],
                                     nullptr);
            break;
        default:
            return -66;
        }
        if (rc != 0)
            return rc;
    }
    return 0;
}

} // namespace

std::u16string widen(const char* text) {
    std::u16string out;
    for (const char* p = text; p && *p; ++p)
        out += static_cast<char16_t>(static_cast<unsigned char>(*p));
    return out;
}

const WCHAR* owner(const _DB_ConnectionRecord* conn) {
    return conn->instance_owner;
}

bool ownerIsZel(const _DB_ConnectionRecord* conn) {
    return ZES_wstrcasecmp(conn->instance_owner, u"ZEL") == 0;
}

void logf(_DB_ConnectionRecord* conn, const char* format, ...) {
    va_list ap;
    va_start(ap, format);
    ZES_vprint_zelerr(conn->error_log, 0, format, ap);
    va_end(ap);
}

void logDbmsError(_DB_ConnectionRecord* conn) {
    logf(conn, "DBMS error code: %d\n%U\n%U\n", static_cast<int>(conn->xerr.ext_error),
         conn->xerr.err_msg1, conn->xerr.err_msg2);
}

void logWithDbmsError(_DB_ConnectionRecord* conn, const char* format, int code) {
    logf(conn, format, code, static_cast<int>(conn->xerr.ext_error), conn->xerr.err_msg1,
         conn->xerr.err_msg2);
}

void logDbmsErrorFirst(_DB_ConnectionRecord* conn, const char* format, int code) {
    logf(conn, format, static_cast<int>(conn->xerr.ext_error), conn->xerr.err_msg1,
         conn->xerr.err_msg2, code);
}

int32_t xerrDbmsCode(const _DB_ConnectionRecord* conn) {
    return conn->xerr.ext_error;
}

void clearXerr(_DB_ConnectionRecord* conn) {
    db_clear_zel_error(conn);
}

bool configuredForm(const _DB_SystemStorageConfig* storage) {
    return storage != nullptr && storage->marker >= 100;
}

const WCHAR* configured(const _DB_SystemStorageConfig* storage, Clause which) {
    if (!configuredForm(storage))
        return nullptr;
    const WCHAR* text = storage->values[static_cast<int>(which)];
    return text[0] != 0 ? text : nullptr;
}

std::u16string clause(const _DB_SystemStorageConfig* storage, Clause which, const char* builtin) {
    const WCHAR* text = configured(storage, which);
    return text ? std::u16string(text) : widen(builtin);
}

int ddl(_DB_ConnectionRecord* conn, const std::u16string& sql, int print, int kind) {
    return db_execute_ddlsql(conn, sql.c_str(), print, kind);
}

int queryInt64Binds(_DB_ConnectionRecord* conn, const std::u16string& sql, const Bind* binds,
                    int nbinds, int64_t* values, int n, bool* nulls, bool record) {
    ZE_ERRORW saved = conn->xerr;
    Sda s(conn);
    s.sda.nbnd_cols = nbinds;
    s.sda.ndfn_cols = n;
    int rc = db_sda_prepare_stmt(&s.sda, sql.c_str());
    if (rc != 0)
        return dbmsCode(s.sda, rc);
    BindBuffers b(nbinds > 0 ? nbinds : 1);
    rc = bindAll(s.sda, binds, nbinds, b);
    if (rc != 0)
        return dbmsCode(s.sda, rc);
    std::vector<int16_t> ind(n);
    for (int i = 0; i < n; ++i) {
        values[i] = 0;
        rc = db_sda_define_by_pos(&s.sda, i + 1, &values[i], 8, oradrv::ext::INT, &ind[i], nullptr,
                                  nullptr);
        if (rc != 0)
            return dbmsCode(s.sda, rc);
    }
    rc = db_sda_execute_and_fetch(&s.sda, 1);
    if (rc != 0 && rc != 1403) {
        int code = dbmsCode(s.sda, rc);
        if (!record)
            conn->xerr = saved;
        return code;
    }
    if (rc == 1403 || s.sda.rpc == 0)
        return 1403;
    for (int i = 0; i < n; ++i) {
        if (ind[i] == -1)
            values[i] = 0;
        if (nulls)
            nulls[i] = ind[i] == -1;
    }
    return 0;
}

int queryInt64(_DB_ConnectionRecord* conn, const std::u16string& sql, int n, int64_t* values,
               bool* nulls, bool record) {
    return queryInt64Binds(conn, sql, nullptr, 0, values, n, nulls, record);
}

int queryInt64Binds(_DB_ConnectionRecord* conn, const std::u16string& sql, const Bind* binds,
                    int nbinds, int64_t* value) {
    return queryInt64Binds(conn, sql, binds, nbinds, value, 1, nullptr, true);
}

int execBinds(_DB_ConnectionRecord* conn, const std::u16string& sql, const Bind* binds, int n,
              int kind) {
    Sda s(conn);
    s.sda.nbnd_cols = n;
    int rc = db_sda_prepare_stmt(&s.sda, sql.c_str());
    if (rc != 0)
        return dbmsCode(s.sda, rc);
    BindBuffers b(n > 0 ? n : 1);
    rc = bindAll(s.sda, binds, n, b);
    if (rc != 0)
        return dbmsCode(s.sda, rc);
    rc = db_sda_execute_stmt(&s.sda, 1, kind);
    return rc == 0 ? 0 : dbmsCode(s.sda, rc);
}

int describeFirst(_DB_ConnectionRecord* conn, const std::u16string& sql, int* size, int* nullable) {
    ZE_ERRORW saved = conn->xerr;
    Sda s(conn);
    int rc = db_sda_prepare_stmt(&s.sda, sql.c_str());
    if (rc != 0) {
        rc = dbmsCode(s.sda, rc);
        conn->xerr = saved;
        return rc;
    }
    DB_COLUMN_PARAMS col;
    std::memset(&col, 0, sizeof col);
    rc = db_sda_describe_params(&s.sda, &col, 1);
    if (rc != 0) {
        int code = rc > 0 ? rc : dbmsCode(s.sda, rc);
        conn->xerr = saved;
        return code;
    }
    *size = col.size;
    *nullable = col.nullable;
    return 0;
}

int commit(_DB_ConnectionRecord* conn) {
    return db_transaction_commit(conn);
}

int rollback(_DB_ConnectionRecord* conn) {
    return db_transaction_rollback(conn);
}

int engineCode(int dbmsCode) {
    if (dbmsCode <= 0)
        return dbmsCode;
    if (dbmsCode == 1403)
        return -4;
    return db_oci_error_to_zel(dbmsCode);
}

int grantSelectToPublic(_DB_ConnectionRecord* conn, const WCHAR* table) {
    return ddl(conn, sqlf("GRANT SELECT ON %U TO PUBLIC", table), 0);
}

int renameTable(_DB_ConnectionRecord* conn, const std::u16string& from, const std::u16string& to) {
    int rc = ddl(conn, sqlf("RENAME %U TO %U", from.c_str(), to.c_str()), 0);
    if (rc == 0)
        return 0;
    if (rc == 955)
        return -62;
    if (rc == 4043 || rc == 942)
        return -37;
    logf(conn, "DB_table_rename(%U,%U) Execute DDL Error (%d)\n", from.c_str(), to.c_str(), rc);
    return -51;
}

int createIndex(_DB_ConnectionRecord* conn, const char* table, const char* columns,
                const char* index, const std::u16string& clause) {
    int rc =
        ddl(conn, sqlf("CREATE INDEX %s ON %s(%s) %U", index, table, columns, clause.c_str()), 0);
    if (rc == 0)
        return 0;
    if (rc == 955 || rc == 1408)
        return -63;
    return -51;
}

int probe(_DB_ConnectionRecord* conn, const char* columns, const std::u16string& table) {
    int size = 0, nullable = 0;
    int rc =
        describeFirst(conn, sqlf("SELECT %s FROM %U", columns, table.c_str()), &size, &nullable);
    return rc == 0 ? 0 : engineCode(rc);
}

int queryPairs(_DB_ConnectionRecord* conn, const std::u16string& sql, std::vector<int64_t>& first,
               std::vector<int64_t>& second) {
    first.clear();
    second.clear();
    enum { kRows = 100 };
    Sda s(conn);
    s.sda.ndfn_cols = 2;
    int rc = db_sda_prepare_stmt(&s.sda, sql.c_str());
    if (rc != 0)
        return rc;
    int64_t a[kRows], b[kRows];
    int16_t ia[kRows], ib[kRows];
    rc = db_sda_define_array_by_pos(&s.sda, 1, a, 8, oradrv::ext::INT, ia, nullptr, 8, nullptr);
    if (rc == 0)
        rc = db_sda_define_array_by_pos(&s.sda, 2, b, 8, oradrv::ext::INT, ib, nullptr, 8, nullptr);
    if (rc != 0)
        return -51;
    rc = db_sda_execute_and_fetch(&s.sda, kRows);
    int seen = 0;
    for (;;) {
        if (rc != 0 && rc != 1403)
            return -51;
        int total = s.sda.rpc;
        for (int i = 0; i < total - seen; ++i) {
            first.push_back(ia[i] == -1 ? 0 : a[i]);
            second.push_back(ib[i] == -1 ? 0 : b[i]);
        }
        seen = total;
        if (rc == 1403)
            return 0;
        rc = db_sda_fetch(&s.sda, kRows);
    }
}

int insertPairs(_DB_ConnectionRecord* conn, const std::u16string& sql, const char* firstName,
                const char* secondName, const int64_t* first, const int64_t* second, size_t rows,
                bool commitNow, int* dbms) {
    *dbms = 0;
    Sda s(conn);
    s.sda.nbnd_cols = 2;
    int rc = db_sda_prepare_stmt(&s.sda, sql.c_str());
    if (rc != 0)
        return rc;
    rc = db_sda_bind_by_name(&s.sda, firstName, const_cast<int64_t*>(first), 8, oradrv::ext::INT,
                             nullptr, nullptr);
    if (rc == 0)
        rc = db_sda_bind_by_name(&s.sda, secondName, const_cast<int64_t*>(second), 8,
                                 oradrv::ext::INT, nullptr, nullptr);
    if (rc != 0)
        return rc;
    rc = db_sda_execute_stmt(&s.sda, static_cast<uint32_t>(rows),
                             commitNow ? DB_EXEC_COMMIT : DB_EXEC_DEFAULT);
    if (rc != 0) {
        *dbms = dbmsCode(s.sda, rc);
        return -51;
    }
    return 0;
}

int callBlock(_DB_ConnectionRecord* conn, const std::u16string& block,
              const std::u16string& failure, const char* extraOut) {
    Sda s(conn);
    s.sda.nbnd_cols = extraOut ? 3 : 2;
    int rc = db_sda_prepare_stmt(&s.sda, block.c_str());
    if (rc != 0)
        return rc;
    int32_t code = 0, extra = 0;
    WCHAR text[512] = {0};
    uint16_t textLength = 0;
    int16_t ind[3] = {0, 0, 0};
    rc = db_sda_bind_by_name(&s.sda, ":sql_code", &code, 4, oradrv::ext::INT, &ind[0], nullptr);
    if (rc == 0)
        rc = db_sda_bind_by_name(&s.sda, ":error_string", text, sizeof text, oradrv::ext::CHR,
                                 &ind[1], &textLength);
    if (rc == 0 && extraOut)
        rc = db_sda_bind_by_name(&s.sda, extraOut, &extra, 4, oradrv::ext::INT, &ind[2], nullptr);
    if (rc != 0)
        return -51;
    rc = db_sda_execute_stmt(&s.sda, 1, DB_EXEC_DEFAULT);
    if (rc != 0)
        return -51;
    if (code == 0)
        return 0;
    int engine = code > -20999 && code < -20000 ? code + 20000 : -51;
    conn->xerr.zel_error = engine;
    conn->xerr.ext_error = engine == -51 ? code : 0;
    size_t n = failure.size() < ZE_ERR_MSG1_LEN - 1 ? failure.size() : ZE_ERR_MSG1_LEN - 1;
    std::memcpy(conn->xerr.err_msg1, failure.data(), n * sizeof(WCHAR));
    conn->xerr.err_msg1[n] = 0;
    size_t m = textLength / 2 < 511 ? textLength / 2 : 511;
    std::memcpy(conn->xerr.err_msg2, text, m * sizeof(WCHAR));
    conn->xerr.err_msg2[m] = 0;
    return engine;
}

namespace {
int fetchOut(_DB_ConnectionRecord* conn, const std::u16string& block, const char* name, void* value,
             int32_t size, int* dbms) {
    *dbms = 0;
    Sda s(conn);
    s.sda.nbnd_cols = 1;
    int rc = db_sda_prepare_stmt(&s.sda, block.c_str());
    if (rc == 0) {
        int16_t ind = 0;
        rc = db_sda_bind_by_name(&s.sda, name, value, size, oradrv::ext::UIN, &ind, nullptr);
        if (rc == 0)
            rc = db_sda_execute_stmt(&s.sda, 1, DB_EXEC_DEFAULT);
    }
    if (rc == 0)
        return 0;
    *dbms = dbmsCode(s.sda, rc);
    return -51;
}
} // namespace

int fetchUnsigned(_DB_ConnectionRecord* conn, const std::u16string& block, const char* name,
                  uint32_t* value, int* dbms) {
    return fetchOut(conn, block, name, value, 4, dbms);
}

int fetchUnsigned16(_DB_ConnectionRecord* conn, const std::u16string& block, const char* name,
                    uint16_t* value, int* dbms) {
    return fetchOut(conn, block, name, value, 2, dbms);
}

int queryRelease(_DB_ConnectionRecord* conn, DB_InstanceRelease* release, bool withLowest) {
    std::u16string sql =
        withLowest ? sqlf("SELECT major, minor, bugfix, description, release, zelsvr_rel_low FROM "
                          "%U.version",
                          conn->instance_owner)
                   : sqlf("SELECT major, minor, bugfix, description, release FROM %U.version",
                          conn->instance_owner);
    Sda s(conn);
    s.sda.ndfn_cols = withLowest ? 6 : 5;
    int rc = db_sda_prepare_stmt(&s.sda, sql.c_str());
    if (rc != 0)
        return dbmsCode(s.sda, rc);
    int32_t* ints[] = {&release->major, &release->minor, &release->bugfix, &release->release,
                       &release->lowest_server_release};
    int positions[] = {1, 2, 3, 5, 6};
    int16_t ind[6] = {0};
    uint16_t descLength = 0;
    for (int i = 0; i < (withLowest ? 5 : 4); ++i) {
        rc = db_sda_define_by_pos(&s.sda, positions[i], ints[i], 4, oradrv::ext::INT, &ind[i],
                                  nullptr, nullptr);
        if (rc != 0)
            return dbmsCode(s.sda, rc);
    }
    rc = db_sda_define_by_pos(&s.sda, 4, release->description,
                              static_cast<int32_t>(sizeof release->description - sizeof(WCHAR)),
                              oradrv::ext::CHR, &ind[5], &descLength, nullptr);
    if (rc != 0)
        return dbmsCode(s.sda, rc);
    rc = db_sda_execute_and_fetch(&s.sda, 1);
    if (rc == 1403 || (rc == 0 && s.sda.rpc == 0))
        return 1403;
    if (rc != 0)
        return dbmsCode(s.sda, rc);
    release->description[descLength / 2 < DB_RELEASE_DESC_UNITS ? descLength / 2
                                                                : DB_RELEASE_DESC_UNITS - 1] = 0;
    return 0;
}

int upgradeLayerExtents(_DB_ConnectionRecord* conn) {
    // Layers whose extents live in their feature table get them from there;
    // the Oracle Spatial layers' metadata is not served by this layer, so
    // their extents stay null with a warning.
    std::u16string sql =
        sqlf("SELECT owner,table_name,spatial_column,layer_id,eflags FROM %U.LAYERS",
             conn->instance_owner);
    Sda s(conn);
    s.sda.ndfn_cols = 5;
    int rc = db_sda_prepare_stmt(&s.sda, sql.c_str());
    if (rc != 0)
        return rc;
    WCHAR ownerW[33], tableW[161], columnW[33];
    uint16_t lo = 0, lt = 0, lc = 0;
    int16_t ind[5] = {0};
    int32_t layerId = 0, eflags = 0;
    db_sda_define_by_pos(&s.sda, 1, ownerW, sizeof ownerW - 2, oradrv::ext::CHR, &ind[0], &lo,
                         nullptr);
    db_sda_define_by_pos(&s.sda, 2, tableW, sizeof tableW - 2, oradrv::ext::CHR, &ind[1], &lt,
                         nullptr);
    db_sda_define_by_pos(&s.sda, 3, columnW, sizeof columnW - 2, oradrv::ext::CHR, &ind[2], &lc,
                         nullptr);
    db_sda_define_by_pos(&s.sda, 4, &layerId, 4, oradrv::ext::INT, &ind[3], nullptr, nullptr);
    db_sda_define_by_pos(&s.sda, 5, &eflags, 4, oradrv::ext::INT, &ind[4], nullptr, nullptr);
    rc = db_sda_execute_and_fetch(&s.sda, 1);
    int last = 0;
    while (rc == 0 && s.sda.rpc > 0) {
        ownerW[lo / 2] = 0;
        tableW[lt / 2] = 0;
        columnW[lc / 2] = 0;
        if (eflags & 0x01000000) {
            std::u16string feature = sqlf("%U.F%d", ownerW, layerId);
            // The names go into literals with their quotes doubled.
            auto literal = [](const WCHAR* text) {
                std::u16string out;
                for (const WCHAR* c = text; *c; ++c) {
                    out += *c;
                    if (*c == u'\'')
                        out += u'\'';
                }
                return out;
            };
            int u = ddl(conn,
                        sqlf("UPDATE  %U.LAYERS set (minz, maxz, minm, maxm) = (SELECT "
                             "min(eminz), max(emaxz), min(min_measure),max(max_measure) FROM %U) "
                             "WHERE table_name = '%U' and owner = '%U' and spatial_column = '%U'",
                             conn->instance_owner, feature.c_str(), literal(tableW).c_str(),
                             literal(ownerW).c_str(), literal(columnW).c_str()),
                        1, 2);
            if (u != 0)
                logf(conn, "Warning: Fail to upgrade the ZM extent for layer %U.%U for %d \n",
                     ownerW, tableW, u);
        } else if (eflags & 0x08000000) {
            logf(conn, "Warning: Failed to upgrade ZM extent for layer %U.%U for %d \n", ownerW,
                 tableW, -51);
        }
        int before = s.sda.rpc;
        rc = db_sda_fetch(&s.sda, 1);
        if (rc == 1403 || s.sda.rpc == before)
            break;
    }
    if (rc != 0 && rc != 1403)
        last = -51;
    return last;
}

} // namespace dbsetup

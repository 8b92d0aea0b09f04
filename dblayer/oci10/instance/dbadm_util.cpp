#include "dbadm_util.h"

#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <vector>

#include "dbconn.h"
#include "dberror.h"
#include "dboci.h"
#include "dbregistry_io.h"
#include "zeldbtune.h"
#include "zelerrlog.h"
#include "zelwstr.h"

namespace dbadm {

void logf(_DB_ConnectionRecord* conn, const char* format, ...) {
    va_list ap;
    va_start(ap, format);
    ZES_vprint_zelerr(conn ? conn->error_log : nullptr, 0, format, ap);
    va_end(ap);
}

void logDbmsError(_DB_ConnectionRecord* conn) {
    logf(conn, "DBMS error code: %d\n%U\n%U\n", static_cast<int>(conn->xerr.ext_error),
         conn->xerr.err_msg1, conn->xerr.err_msg2);
}

int ddl(_DB_ConnectionRecord* conn, const std::u16string& sql, int print, int kind) {
    return db_execute_ddlsql(conn, sql.c_str(), print, kind);
}

int engineCodeOf(_DB_ConnectionRecord* conn, int code) {
    if (code <= 0)
        return code;
    conn->xerr.ext_error = code;
    return db_oci_error_to_zel(code);
}

int queryInt(_DB_ConnectionRecord* conn, const std::u16string& sql, int32_t* value) {
    *value = 0;
    DB_SDA_DEF sda;
    db_sda_init(conn, &sda);
    sda.ndfn_cols = 1;
    int rc = db_sda_prepare_stmt(&sda, sql.c_str());
    if (rc != 0) {
        db_sda_free(&sda);
        return rc;
    }
    int32_t v = 0;
    int16_t ind = 0;
    rc = db_sda_define_by_pos(&sda, 1, &v, sizeof v, oradrv::ext::INT, &ind, nullptr, nullptr);
    if (rc != 0) {
        dberr(conn, db_sda_oci_error(&sda));
        db_sda_free(&sda);
        return -51;
    }
    rc = db_sda_execute_and_fetch(&sda, 1);
    db_sda_free(&sda);
    if (rc == 24347)
        rc = 0;
    if (rc != 0)
        return rc;
    *value = ind == -1 ? 0 : v;
    return 0;
}

int describeQuery(_DB_ConnectionRecord* conn, const std::u16string& sql) {
    DB_SDA_DEF sda;
    db_sda_init(conn, &sda);
    int rc = db_sda_prepare_stmt(&sda, sql.c_str());
    if (rc != 0) {
        db_sda_free(&sda);
        return rc;
    }
    DB_COLUMN_PARAMS column;
    std::memset(&column, 0, sizeof column);
    rc = db_sda_describe_params(&sda, &column, 1);
    db_sda_free(&sda);
    if (rc == 0)
        return 0;
    return rc > 0 ? db_oci_error_to_zel(rc) : rc;
}

int callBlock(_DB_ConnectionRecord* conn, const std::u16string& sql, int extra_binds,
              BlockBinder bind, void* ctx, BlockResult& result) {
    result = BlockResult();
    DB_SDA_DEF sda;
    db_sda_init(conn, &sda);
    sda.nbnd_cols = extra_binds + 2;
    int rc = db_sda_prepare_stmt(&sda, sql.c_str());
    if (rc != 0) {
        db_sda_free(&sda);
        return rc;
    }
    int32_t sql_code = 0;
    WCHAR message[512];
    std::memset(message, 0, sizeof message);
    uint16_t message_len = 0;
    int16_t message_ind = 0;
    int bad = bind ? bind(&sda, ctx) : 0;
    if (bad == 0)
        bad = db_sda_bind_by_name(&sda, ":sql_code", &sql_code, sizeof sql_code, oradrv::ext::INT,
                                  nullptr, nullptr);
    if (bad == 0)
        bad = db_sda_bind_by_name(&sda, ":error_string", message, sizeof message, oradrv::ext::STR,
                                  &message_ind, &message_len);
    if (bad != 0) {
        dberr(conn, db_sda_oci_error(&sda));
        db_sda_free(&sda);
        return -51;
    }
    rc = db_sda_execute_stmt(&sda, 1, DB_EXEC_DEFAULT);
    db_sda_free(&sda);
    if (rc < 0)
        return -51;
    result.sql_code = sql_code;
    message[511] = 0;
    if (message_ind != -1) {
        size_t units = message_len / sizeof(WCHAR);
        size_t len = ZES_wstrlen(message);
        result.message.assign(message, units > 0 && units < len ? units : len);
    }
    return 0;
}

int packageError(_DB_ConnectionRecord* conn, const BlockResult& result, bool inclusive_low,
                 const std::u16string& first_message) {
    const int32_t c = result.sql_code;
    bool mapped = inclusive_low ? (c >= -20998 && c < -20000) : (c > -20999 && c < -20000);
    int code = mapped ? c + 20000 : -51;
    ZE_ERRORW& x = conn->xerr;
    std::memset(&x, 0, sizeof x);
    x.zel_error = code;
    x.ext_error = mapped ? 0 : c;
    ZES_wstrncpy(x.err_msg1, first_message.c_str(), ZE_ERR_MSG1_LEN - 1);
    ZES_wstrncpy(x.err_msg2, result.message.c_str(), ZE_ERR_MSG2_LEN - 1);
    return code;
}

ZES_DBTUNE_SYSCONFIG* newStorage() {
    return static_cast<ZES_DBTUNE_SYSCONFIG*>(std::calloc(1, sizeof(ZES_DBTUNE_SYSCONFIG)));
}

void freeStorage(ZES_DBTUNE_SYSCONFIG* storage) {
    std::free(storage);
}

bool configuredForm(const ZES_DBTUNE_SYSCONFIG* storage) {
    return storage && storage->marker >= 100;
}

std::u16string clause(const ZES_DBTUNE_SYSCONFIG* storage, Clause which, const char* fixed) {
    if (configuredForm(storage) && storage->values[which][0] != 0)
        return std::u16string(storage->values[which]);
    return sqlf("%s", fixed);
}

std::u16string clauseAlways(const ZES_DBTUNE_SYSCONFIG* storage, Clause which, const char* fixed) {
    if (configuredForm(storage))
        return std::u16string(storage->values[which]);
    return sqlf("%s", fixed);
}

int32_t dateToSeconds(const unsigned char* d) {
    if (d[0] == 0)
        return 0;
    struct tm t {};
    t.tm_year = (d[0] - 100) * 100 + (d[1] - 100) - 1900;
    t.tm_mon = d[2] - 1;
    t.tm_mday = d[3];
    t.tm_hour = d[4] - 1;
    t.tm_min = d[5] - 1;
    t.tm_sec = d[6] - 1;
    t.tm_isdst = -1;
    return static_cast<int32_t>(mktime(&t));
}

bool ownerIsZel(const _DB_ConnectionRecord* conn) {
    static const WCHAR zel[] = {'Z', 'E', 'L', 0};
    return ZES_wstrcasecmp(conn->instance_owner, zel) == 0;
}

int nextMultiversioned(_DB_ConnectionRecord* conn, int restart, ZE_REGINFO* reg) {
    for (;; restart = 0) {
        std::memset(reg, 0, sizeof *reg);
        const int rc = DB_registration_scan(conn, restart, reg);
        if (rc != 0)
            return rc;
        if (reg->flags & DB_REG_MULTIVERSION)
            return 0;
    }
}

} // namespace dbadm

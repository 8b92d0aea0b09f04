// The server configuration: SERVER_CONFIG rows read into ZE_SERVERINFO and
// written back through svr_config_util.
#include "dbsvr_config.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "dbcache.h"
#include "dbconn.h"
#include "dboci.h"
#include "dbs_sequence.h"
#include "dbsqltext.h"
#include "zelalloc.h"
#include "zelconfig.h"
#include "zelerrlog.h"
#include "zelerror.h"
#include "zelwstr.h"

int (*db_update_logfile_pool_hook)(_DB_ConnectionRecord* conn, int32_t pool_size) = nullptr;

std::u16string db_ascii_widen(const char* s) {
    std::u16string out;
    for (; *s != 0; ++s)
        out.push_back(static_cast<char16_t>(static_cast<unsigned char>(*s)));
    return out;
}

std::string db_ascii_narrow(const WCHAR* s) {
    std::string out;
    for (; s != nullptr && *s != 0; ++s)
        out.push_back(*s < 0x80 ? static_cast<char>(*s) : '?');
    return out;
}

namespace dbsvc {

enum Kind { kNumber, kSwitch, kPrecision, kTemp, kLogs };

// One parameter: its row name, the record's field and how the row sets it.
struct Param {
    const char* name;
    LONG _ZE_ServerInfoRecord::*field; // null for TEMP and LOGS
    Kind kind;
};

// In the order rows are matched (the first match wins).
const Param kParams[] = {
    {"CONNECTIONS", &_ZE_ServerInfoRecord::max_connections, kNumber},
    {"MINBUFSIZE", &_ZE_ServerInfoRecord::min_buf_size, kNumber},
    {"MAXBUFSIZE", &_ZE_ServerInfoRecord::max_buf_size, kNumber},
    {"MINBUFOBJECTS", &_ZE_ServerInfoRecord::min_buf_objects, kNumber},
    {"MAXBUFCOUNT", &_ZE_ServerInfoRecord::min_buf_objects, kNumber},
    {"LOGS", nullptr, kLogs},
    {"MAXBLOBSIZE", &_ZE_ServerInfoRecord::max_blob_size, kNumber},
    {"BLOBMEM", &_ZE_ServerInfoRecord::blob_mem, kNumber},
    {"AUTOCOMMIT", &_ZE_ServerInfoRecord::autocommit, kNumber},
    {"MAXINITIALFEATS", &_ZE_ServerInfoRecord::max_initial_feats, kNumber},
    {"MAXDISTINCT", &_ZE_ServerInfoRecord::max_distinct, kNumber},
    {"STREAMPOOLSIZE", &_ZE_ServerInfoRecord::stream_pool_size, kNumber},
    {"SHAPEPTSBUFSIZE", &_ZE_ServerInfoRecord::shape_pts_buf_size, kNumber},
    {"ATTRBUFSIZE", &_ZE_ServerInfoRecord::attr_buf_size, kNumber},
    {"RASTERBUFSIZE", &_ZE_ServerInfoRecord::raster_buf_size, kNumber},
    {"MAXARRAYSIZE", &_ZE_ServerInfoRecord::max_array_size, kNumber},
    {"MAXARRAYBYTES", &_ZE_ServerInfoRecord::max_array_bytes, kNumber},
    {"MAXTIMEDIFF", &_ZE_ServerInfoRecord::max_time_diff, kNumber},
    {"STATUS", &_ZE_ServerInfoRecord::status, kNumber},
    {"DEFAULTPRECISION", &_ZE_ServerInfoRecord::default_precision, kPrecision},
    {"TLMINTERVAL", &_ZE_ServerInfoRecord::tlm_interval, kNumber},
    {"STATECACHING", &_ZE_ServerInfoRecord::state_caching, kSwitch},
    {"STATEAUTOLOCKING", &_ZE_ServerInfoRecord::state_autolocking, kSwitch},
    {"LAYERAUTOLOCKING", &_ZE_ServerInfoRecord::layer_autolocking, kSwitch},
    {"INT64TYPES", &_ZE_ServerInfoRecord::int64_types, kSwitch},
    {"TCPKEEPALIVE", &_ZE_ServerInfoRecord::tcp_keepalive, kSwitch},
    {"READONLY", &_ZE_ServerInfoRecord::read_only, kSwitch},
    {"TEMP", nullptr, kTemp},
    {"MAXSTANDALONELOGS", &_ZE_ServerInfoRecord::max_standalone_logs, kNumber},
    {"ALLOWSESSIONLOGFILE", &_ZE_ServerInfoRecord::allow_session_logfile, kSwitch},
    {"LOGFILEPOOLSIZE", &_ZE_ServerInfoRecord::logfile_pool_size, kNumber},
    {"HOLDLOGPOOLTABLES", &_ZE_ServerInfoRecord::hold_logpool_tables, kSwitch},
    {"LARGEIDBLOCK", &_ZE_ServerInfoRecord::large_id_block, kNumber},
    {"SMALLIDBLOCK", &_ZE_ServerInfoRecord::small_id_block, kNumber},
    {"ERRLOGMODE", &_ZE_ServerInfoRecord::errlog_mode, kNumber},
    {"PROCSTATS", &_ZE_ServerInfoRecord::procstats, kNumber},
    {"PRECISION10", &_ZE_ServerInfoRecord::precision10, kSwitch},
    {"DETECT8XNULLSHAPE", &_ZE_ServerInfoRecord::detect8x_null_shape, kSwitch},
    {"DISABLEAUTOREG", &_ZE_ServerInfoRecord::disable_autoreg, kSwitch},
    {"DISABLEDC", &_ZE_ServerInfoRecord::disable_dc, kSwitch},
    {"TRIMLOCKINGTYPE", &_ZE_ServerInfoRecord::trim_locking, kNumber},
    {"MAXGRIDSPERFEAT", &_ZE_ServerInfoRecord::max_grids_per_feat, kNumber},
};

// The rows a write stores, in their order (LOGS and MAXBUFCOUNT never).
const char* const kWriteOrder[] = {
    "CONNECTIONS",
    "RASTERBUFSIZE",
    "MINBUFSIZE",
    "MAXBUFSIZE",
    "MINBUFOBJECTS",
    "MAXTIMEDIFF",
    "TEMP",
    "MAXBLOBSIZE",
    "BLOBMEM",
    "AUTOCOMMIT",
    "MAXINITIALFEATS",
    "MAXDISTINCT",
    "SHAPEPTSBUFSIZE",
    "ATTRBUFSIZE",
    "MAXARRAYSIZE",
    "MAXARRAYBYTES",
    "STREAMPOOLSIZE",
    "STATECACHING",
    "TCPKEEPALIVE",
    "READONLY",
    "STATUS",
    "DEFAULTPRECISION",
    "TLMINTERVAL",
    "STATEAUTOLOCKING",
    "LAYERAUTOLOCKING",
    "INT64TYPES",
    "MAXSTANDALONELOGS",
    "ALLOWSESSIONLOGFILE",
    "LOGFILEPOOLSIZE",
    "HOLDLOGPOOLTABLES",
    "LARGEIDBLOCK",
    "SMALLIDBLOCK",
    "ERRLOGMODE",
    "PROCSTATS",
    "PRECISION10",
    "DETECT8XNULLSHAPE",
    "DISABLEAUTOREG",
    "DISABLEDC",
    "TRIMLOCKINGTYPE",
    "MAXGRIDSPERFEAT",
};
static_assert(sizeof kWriteOrder / sizeof kWriteOrder[0] == 40, "40 rows are written");

const Param* paramByName(const char* name) {
    for (const Param& p : kParams)
        if (std::strcmp(p.name, name) == 0)
            return &p;
    return nullptr;
}

void widen(WCHAR* out, size_t capacity, const char* text) {
    db_copy_ascii(out, capacity, text);
}

// The start values of the record.
void startValues(_ZE_ServerInfoRecord* cfg) {
    std::memset(cfg, 0, sizeof *cfg);
    cfg->max_connections = 64;
    cfg->child_timeout = 10;
    cfg->min_buf_size = 16384;
    cfg->max_buf_size = 32768;
    cfg->min_buf_objects = 200;
    cfg->max_blob_size = 1000000;
    cfg->blob_mem = 1000000;
    cfg->autocommit = 1000;
    cfg->max_initial_feats = 10000;
    cfg->max_distinct = 512;
    cfg->stream_pool_size = 6;
    cfg->shape_pts_buf_size = 400000;
    cfg->attr_buf_size = 50000;
    cfg->raster_buf_size = 102400;
    cfg->max_array_size = 100;
    cfg->max_array_bytes = 550000;
    cfg->max_time_diff = -1;
    cfg->status = 1;
    cfg->state_caching = 1;
    cfg->default_precision = 64;
    cfg->tlm_interval = 1;
    cfg->hold_logpool_tables = 1;
    cfg->small_id_block = 16;
    cfg->errlog_mode = 7;
    cfg->procstats = -1;
    cfg->disable_autoreg = 1;
    cfg->max_grids_per_feat = 8000;
    const char* tmp = ZES_getenv("ZELTMP");
    widen(cfg->temp_dir, ZE_SERVERINFO_PATH_UNITS, tmp != nullptr ? tmp : "/tmp");
}

// The fetch buffer of the read, kept in the statement slot.
enum { kRows = 100, kNameBytes = 64, kValueBytes = 1024 };
struct ReadBuffer {
    WCHAR names[kRows][kNameBytes / 2];
    WCHAR values[kRows][kValueBytes / 2];
    int32_t numbers[kRows];
    int16_t nameInd[kRows], valueInd[kRows], numberInd[kRows];
    uint16_t nameLen[kRows], valueLen[kRows], numberLen[kRows];
};

void applyRow(const ReadBuffer& b, int row, int in_process, _ZE_ServerInfoRecord* cfg) {
    const WCHAR* stored = b.names[row];
    WCHAR name[DB_NAME_UNITS + 1];
    for (const Param& p : kParams) {
        widen(name, sizeof name / sizeof name[0], p.name);
        int n = static_cast<int>(ZES_wstrlen(name));
        if (ZES_wstrncasecmp(stored, name, n) != 0 || ZES_wstrlen(stored) < static_cast<size_t>(n))
            continue;
        LONG number = b.numberInd[row] == -1 ? 0 : b.numbers[row];
        switch (p.kind) {
        case kNumber:
            cfg->*p.field = number;
            break;
        case kSwitch:
            cfg->*p.field = number != 0 ? 1 : 0;
            break;
        case kPrecision:
            cfg->*p.field = number == 0 ? 64 : number;
            break;
        case kLogs:
            widen(cfg->log_path, ZE_SERVERINFO_PATH_UNITS, "UNUSED");
            break;
        case kTemp: {
            const WCHAR* value = b.valueInd[row] == -1 ? u"" : b.values[row];
            if (in_process == 0 || validate_pathW(cfg->temp_dir, 0) != 0) {
                ZES_wstrncpy(cfg->temp_dir, value, ZE_SERVERINFO_PATH_UNITS - 1);
                cfg->temp_dir[ZE_SERVERINFO_PATH_UNITS - 1] = 0;
            }
            break;
        }
        }
        return;
    }
}

} // namespace dbsvc

int db_package_call_result(_DB_ConnectionRecord* conn, int32_t sql_code, const WCHAR* error_text,
                           uint16_t error_length, const WCHAR* message, int other_code) {
    if (sql_code == 0)
        return 0;
    ZE_ERRORW& x = conn->xerr;
    std::memset(&x, 0, sizeof x);
    if (sql_code > -20999 && sql_code < -20000) {
        x.zel_error = sql_code + 20000;
        x.ext_error = 0;
    } else {
        x.zel_error = other_code;
        x.ext_error = sql_code;
    }
    if (message != nullptr)
        ZES_wstrncpy(x.err_msg1, message, ZE_ERR_MSG1_LEN - 1);
    if (error_text != nullptr && error_length > 0) {
        size_t units = error_length / sizeof(WCHAR);
        if (units > ZE_ERR_MSG2_LEN - 1)
            units = ZE_ERR_MSG2_LEN - 1;
        size_t len = ZES_wstrlen(error_text);
        if (len < units)
            units = len;
        std::memcpy(x.err_msg2, error_text, units * sizeof(WCHAR));
        x.err_msg2[units] = 0;
    }
    return x.zel_error;
}

// ---- Reading ------------------------------------------------------------------------------

int DB_server_config_read(_DB_ConnectionRecord* conn, int in_process, _ZE_ServerInfoRecord* cfg) {
    if (conn == nullptr || cfg == nullptr)
        return ZE_INVALID_POINTER;
    dbsvc::startValues(cfg);

    CachedStatementSlot* slot = &conn->cache.fixed[DB_CUR_READ_SERVER_CONFIG];
    auto* buffer = static_cast<dbsvc::ReadBuffer*>(slot->bind_buffer);
    if (!slot->in_use) {
        if (buffer == nullptr) {
            buffer = static_cast<dbsvc::ReadBuffer*>(ZES_calloc(1, sizeof(dbsvc::ReadBuffer)));
            if (buffer == nullptr)
                return ZE_OUT_OF_SVMEM;
            slot->bind_buffer = buffer;
        }
        std::u16string sql;
        try {
            sql = db_ascii_widen("SELECT prop_name, char_prop_value, num_prop_value FROM ") +
                  std::u16string(conn->instance_owner) + db_ascii_widen(".SERVER_CONFIG ");
        } catch (const std::bad_alloc&) {
            return ZE_OUT_OF_SVMEM;
        }
        db_sda_init(conn, &slot->sda);
        slot->sda.ndfn_cols = 3;
        int rc = db_sda_prepare_stmt(&slot->sda, sql.c_str());
        if (rc != 0) {
            dberr(conn, db_sda_oci_error(&slot->sda));
            db_sda_free(&slot->sda);
            return rc;
        }
        rc = db_sda_define_by_pos(&slot->sda, 1, buffer->names, dbsvc::kNameBytes, oradrv::ext::STR,
                                  buffer->nameInd, buffer->nameLen, nullptr);
        if (rc == 0)
            rc =
                db_sda_define_by_pos(&slot->sda, 2, buffer->values, dbsvc::kValueBytes,
                                     oradrv::ext::STR, buffer->valueInd, buffer->valueLen, nullptr);
        if (rc == 0)
            rc = db_sda_define_by_pos(&slot->sda, 3, buffer->numbers, sizeof(int32_t),
                                      oradrv::ext::INT, buffer->numberInd, buffer->numberLen,
                                      nullptr);
        if (rc != 0) {
            dberr(conn, db_sda_oci_error(&slot->sda));
            db_sda_free(&slot->sda);
            return ZE_DBMS_ERROR;
        }
        slot->in_use = 1;
        ++conn->cache.cursors_used;
        if (conn->stmt_trace != nullptr) {
            // The copy of an earlier preparation, when the slot was released.
            ZES_free(slot->traced_text);
            slot->traced_text = ZES_wstrdup(sql.c_str());
            if (slot->traced_text == nullptr)
                return ZE_OUT_OF_SVMEM;
        }
    } else {
        std::memset(buffer, 0, sizeof *buffer);
    }
    ++slot->hits;

    int rc = db_sda_execute_and_fetch(&slot->sda, dbsvc::kRows);
    int seen = 0;
    for (;;) {
        if (rc != 0 && rc != 1403) {
            dberr(conn, db_sda_oci_error(&slot->sda));
            return rc;
        }
        int total = db_sda_get_rpc(&slot->sda);
        for (int row = 0; row < total - seen && row < dbsvc::kRows; ++row)
            dbsvc::applyRow(*buffer, row, in_process, cfg);
        seen = total;
        if (rc == 1403)
            break;
        rc = db_sda_fetch(&slot->sda, dbsvc::kRows);
    }

    const char* trim = ZES_getenv("ZELTRIMLOCKING");
    if (trim != nullptr) {
        if (strcasecmp(trim, "ALL") == 0)
            cfg->trim_locking = ZE_TRIM_LOCKING_ALL;
        else if (strcasecmp(trim, "NONE") == 0)
            cfg->trim_locking = ZE_TRIM_LOCKING_NONE;
        else if (strcasecmp(trim, "COMPRESS") == 0)
            cfg->trim_locking = ZE_TRIM_LOCKING_COMPRESS;
    }
    if (cfg->trim_locking == 0)
        cfg->trim_locking = ZE_TRIM_LOCKING_COMPRESS;

    uint32_t layers = 0;
    WCHAR table[2 * DB_NAME_UNITS + 8];
    ZES_wsprintf(table, sizeof table / sizeof table[0], "%U.%s", conn->instance_owner, "LAYERS");
    rc = DBS_table_get_row_count(conn, table, &layers);
    if (rc != 0) {
        ZES_print_zelerr(conn->error_log, 0, "Error %d in getting layer count for instance.\n", rc);
        return rc;
    }
    // The fifth of the seven values after the maximum connections.
    cfg->reserved4[4] = static_cast<LONG>(layers / 5 * 5 + 10);

    db_cache_check_max_cursors(conn, slot);
    return 0;
}

// ---- Writing ------------------------------------------------------------------------------

namespace dbsvc {

// Runs one prepared insert or update block for one property (S_bind_execute).
int bindExecute(_DB_ConnectionRecord* conn, DB_SDA_DEF* stmt, const char* name,
                const WCHAR* char_value, LONG num_value, _DB_ServerConfigRow* failed_row) {
    struct {
        WCHAR name[DB_NAME_UNITS + 1];
        WCHAR chr[kValueBytes / 2];
        int16_t chrInd;
        int32_t num;
        int32_t sqlCode;
        WCHAR error[kValueBytes / 2];
        uint16_t errorLen;
        int16_t errorInd;
    } b;
    std::memset(&b, 0, sizeof b);
    widen(b.name, DB_NAME_UNITS + 1, name);
    if (char_value != nullptr)
        ZES_wstrncpy(b.chr, char_value, kValueBytes / 2 - 1);
    else
        b.chrInd = -1;
    b.num = num_value;
    b.errorLen = sizeof b.error;

    auto fill = [&]() {
        if (failed_row == nullptr)
            return;
        std::memset(failed_row, 0, sizeof *failed_row);
        widen(failed_row->name, ZE_SERVERCONFIG_NAME_LEN, name);
        if (char_value != nullptr)
            ZES_wstrncpy(failed_row->text_value, char_value, ZE_SERVERCONFIG_VALUE_LEN - 1);
        failed_row->numeric_value = num_value;
    };

    int rc = db_sda_bind_by_name(stmt, ":prop_name", b.name, sizeof b.name, oradrv::ext::STR,
                                 nullptr, nullptr);
    if (rc == 0)
        rc = db_sda_bind_by_name(stmt, ":char_prop_value", b.chr, sizeof b.chr, oradrv::ext::STR,
                                 &b.chrInd, nullptr);
    if (rc == 0)
        rc = db_sda_bind_by_name(stmt, ":num_prop_value", &b.num, sizeof b.num, oradrv::ext::INT,
                                 nullptr, nullptr);
    if (rc == 0)
        rc = db_sda_bind_by_name(stmt, ":sql_code", &b.sqlCode, sizeof b.sqlCode, oradrv::ext::INT,
                                 nullptr, nullptr);
    if (rc == 0)
        rc = db_sda_bind_by_name(stmt, ":error_string", b.error, sizeof b.error, oradrv::ext::STR,
                                 &b.errorInd, &b.errorLen);
    if (rc == 0)
        rc = db_sda_execute_stmt(stmt, 1, DB_EXEC_DEFAULT);
    if (rc != 0) {
        dberr(conn, db_sda_oci_error(stmt));
        fill();
        return ZE_DBMS_ERROR;
    }
    if (b.sqlCode == 0)
        return 0;
    rc = db_package_call_result(
        conn, b.sqlCode, b.error, b.errorInd == -1 ? 0 : b.errorLen,
        u"Error executing stored procedure svr_config_util.insert/update_server_config",
        ZE_DBMS_ERROR);
    fill();
    return rc;
}

LONG numberOf(const _ZE_ServerInfoRecord* cfg, const char* name) {
    const Param* p = paramByName(name);
    return p != nullptr && p->field != nullptr ? cfg->*p->field : 0;
}

} // namespace dbsvc

int S_bind_execute(_DB_ConnectionRecord* conn, DB_SDA_DEF* stmt, const char* name,
                   const WCHAR* char_value, LONG num_value, _DB_ServerConfigRow* failed_row) {
    if (conn == nullptr || stmt == nullptr || name == nullptr)
        return ZE_INVALID_POINTER;
    return dbsvc::bindExecute(conn, stmt, name, char_value, num_value, failed_row);
}

int S_insert_update_server_config_table(_DB_ConnectionRecord* conn, _ZE_ServerInfoRecord* cfg,
                                        DB_SDA_DEF* insert_stmt, DB_SDA_DEF* update_stmt,
                                        _DB_ServerConfigRow* failed_row) {
    if (cfg->default_precision == 0)
        cfg->default_precision = 64;
    for (const char* name : dbsvc::kWriteOrder) {
        bool temp = std::strcmp(name, "TEMP") == 0;
        const WCHAR* chr = temp ? cfg->temp_dir : nullptr;
        LONG num = temp ? 0 : dbsvc::numberOf(cfg, name);
        int rc = S_bind_execute(conn, insert_stmt, name, chr, num, failed_row);
        if (rc != 0) {
            if (failed_row != nullptr)
                std::memset(failed_row, 0, sizeof *failed_row);
            db_clear_zel_error(conn);
            rc = S_bind_execute(conn, update_stmt, name, chr, num, failed_row);
        }
        if (rc != 0) {
            ZES_print_zelerr(conn->error_log, 0,
                             "S_insert_update_server_config_table():\n\t Error insert data to "
                             "server_config table.\n");
            if (chr != nullptr)
                ZES_print_zelerr(conn->error_log, 0,
                                 "Error inserting following data into Server Config "
                                 "table:\n\tProperty name: %s\n\tCharactor property value : %s\n",
                                 name, db_ascii_narrow(chr).c_str());
            else
                ZES_print_zelerr(conn->error_log, 0,
                                 "Error inserting following data into Server Config "
                                 "table:\n\tProperty name: %s\n\tNumeric property value : %d\n",
                                 name, static_cast<int>(num));
            return rc;
        }
        if (std::strcmp(name, "HOLDLOGPOOLTABLES") == 0 && db_update_logfile_pool_hook != nullptr) {
            int pool = db_update_logfile_pool_hook(conn, cfg->logfile_pool_size);
            (void)pool; // -37 (no pool table) and any other result go on with the next row
        }
    }
    return 0;
}

int db_insert_server_config_table(_DB_ConnectionRecord* conn, _ZE_ServerInfoRecord* cfg,
                                  _DB_ServerConfigRow* failed_row) {
    if (conn == nullptr || cfg == nullptr)
        return ZE_INVALID_POINTER;
    std::u16string owner(conn->instance_owner);
    std::u16string insert, update;
    try {
        const std::u16string head = db_ascii_widen("BEGIN /* VelZEL plsql */ ") + owner +
                                    db_ascii_widen(".svr_config_util.");
        const std::u16string tail =
            db_ascii_widen(" (:prop_name,:char_prop_value,:num_prop_value); :sql_code := ") +
            owner +
            db_ascii_widen(".zel_util.ZE_SUCCESS; EXCEPTION WHEN OTHERS THEN :sql_code := SQLCODE; "
                           ":error_string := SQLERRM; END;");
        insert = head + db_ascii_widen("insert_server_config") + tail;
        update = head + db_ascii_widen("update_server_config") + tail;
    } catch (const std::bad_alloc&) {
        return ZE_OUT_OF_SVMEM;
    }
    DB_SDA_DEF stmts[2];
    const std::u16string* texts[2] = {&insert, &update};
    for (int i = 0; i < 2; ++i) {
        std::memset(&stmts[i], 0, sizeof stmts[i]);
        db_sda_init(conn, &stmts[i]);
        stmts[i].nbnd_cols = 5;
    }
    int rc = 0;
    for (int i = 0; i < 2 && rc == 0; ++i) {
        rc = db_sda_prepare_stmt(&stmts[i], texts[i]->c_str());
        if (rc != 0) {
            int32_t oracle = db_sda_oci_error(&stmts[i]).code;
            if (oracle == 3114 || oracle == 1092) {
                conn->xerr.zel_error = -69;
                rc = -69;
            } else {
                ZES_print_zelerr(conn->error_log, 0,
                                 "db_insert_server_config_table OCI oparse error.\n");
            }
        }
    }
    if (rc == 0)
        rc = S_insert_update_server_config_table(conn, cfg, &stmts[0], &stmts[1], failed_row);
    db_sda_free(&stmts[0]);
    db_sda_free(&stmts[1]);
    if (rc == 0)
        conn->trim_locking_type = cfg->trim_locking;
    return rc;
}

// ---- Existence and migration --------------------------------------------------------------

int S_check_svr_config_para_exist(_DB_ConnectionRecord* conn, const char* name, int delete_it,
                                  int* exists_out) {
    if (conn == nullptr || name == nullptr || exists_out == nullptr)
        return ZE_INVALID_POINTER;
    db_clear_zel_error(conn);
    std::u16string owner(conn->instance_owner);
    std::u16string count, remove;
    try {
        count = db_ascii_widen("SELECT count(*) FROM   ") + owner +
                db_ascii_widen(".server_config WHERE  PROP_NAME = '") + db_ascii_widen(name) +
                db_ascii_widen("'");
        remove = db_ascii_widen("DELETE FROM ") + owner +
                 db_ascii_widen(".server_config WHERE PROP_NAME = '") + db_ascii_widen(name) +
                 db_ascii_widen("'");
    } catch (const std::bad_alloc&) {
        return ZE_OUT_OF_SVMEM;
    }
    DB_SDA_DEF sda;
    std::memset(&sda, 0, sizeof sda);
    db_sda_init(conn, &sda);
    sda.ndfn_cols = 1;
    int32_t n = 0;
    int16_t ind = 0;
    int rc = db_sda_prepare_stmt(&sda, count.c_str());
    if (rc == 0)
        rc = db_sda_define_by_pos(&sda, 1, &n, sizeof n, oradrv::ext::INT, &ind, nullptr, nullptr);
    if (rc == 0)
        rc = db_sda_execute_and_fetch(&sda, 1);
    if (rc == 1403) {
        n = 0;
        rc = 0;
    }
    if (rc != 0) {
        dberr(conn, db_sda_oci_error(&sda));
        db_sda_free(&sda);
        return ZE_DBMS_ERROR;
    }
    db_sda_free(&sda);
    *exists_out = n != 0 ? 1 : 0;
    if (delete_it && *exists_out)
        return db_execute_ddlsql(conn, remove.c_str(), 1, 3);
    return 0;
}

int DB_svr_config_table_migrate(_DB_ConnectionRecord* conn, _DB_ServerConfigRow* failed_row) {
    int exists = 0;
    int rc = S_check_svr_config_para_exist(conn, "MAXGRIDSPERFEAT", 0, &exists);
    if (rc != 0)
        return rc;
    if (exists)
        return 0;
    _ZE_ServerInfoRecord cfg;
    rc = DB_server_config_read(conn, 1, &cfg);
    if (rc != 0)
        return rc;
    return db_insert_server_config_table(conn, &cfg, failed_row);
}

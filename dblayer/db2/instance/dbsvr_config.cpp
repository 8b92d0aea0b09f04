// The server configuration: SERVER_CONFIG rows read into the server's
// configuration record and written back through the engine procedures.
#include "dbsvr_config.h"

#include <cstdlib>
#include <cstring>

#include "dbcli.h"
#include "dbconn.h"
#include "dbconnect.h"
#include "dberror.h"
#include "dblog.h"
#include "dbname.h"
#include "dbparams.h"
#include "dbsqltext.h"
#include "zel_errors.h"
#include "zelconfig.h"
#include "zelerrlog.h"
#include "zelschema.h"
#include "zelwstr.h"

using namespace db2cli;

namespace {

enum SvrKind { kSvrNumber, kSvrSwitch, kSvrPrecision, kSvrTemp, kSvrLogs };

// One parameter: its row name, the record's member and how a row sets it.
struct SvrParam {
    const char* name;
    LONG _ZE_ServerInfoRecord::*member; // null for TEMP and LOGS
    SvrKind kind;
};

// In the order rows are matched (the first match wins).
const SvrParam kSvrParams[] = {
    {"CONNECTIONS", &_ZE_ServerInfoRecord::max_connections, kSvrNumber},
    {"MINBUFSIZE", &_ZE_ServerInfoRecord::min_buf_size, kSvrNumber},
    {"MAXBUFSIZE", &_ZE_ServerInfoRecord::max_buf_size, kSvrNumber},
    {"MINBUFOBJECTS", &_ZE_ServerInfoRecord::min_buf_objects, kSvrNumber},
    {"MAXBUFCOUNT", &_ZE_ServerInfoRecord::min_buf_objects, kSvrNumber},
    {"LOGS", nullptr, kSvrLogs},
    {"MAXBLOBSIZE", &_ZE_ServerInfoRecord::max_blob_size, kSvrNumber},
    {"BLOBMEM", &_ZE_ServerInfoRecord::blob_mem, kSvrNumber},
    {"AUTOCOMMIT", &_ZE_ServerInfoRecord::autocommit, kSvrNumber},
    {"MAXINITIALFEATS", &_ZE_ServerInfoRecord::max_initial_feats, kSvrNumber},
    {"MAXDISTINCT", &_ZE_ServerInfoRecord::max_distinct, kSvrNumber},
    {"STREAMPOOLSIZE", &_ZE_ServerInfoRecord::stream_pool_size, kSvrNumber},
    {"SHAPEPTSBUFSIZE", &_ZE_ServerInfoRecord::shape_pts_buf_size, kSvrNumber},
    {"ATTRBUFSIZE", &_ZE_ServerInfoRecord::attr_buf_size, kSvrNumber},
    {"RASTERBUFSIZE", &_ZE_ServerInfoRecord::raster_buf_size, kSvrNumber},
    {"MAXARRAYSIZE", &_ZE_ServerInfoRecord::max_array_size, kSvrNumber},
    {"MAXARRAYBYTES", &_ZE_ServerInfoRecord::max_array_bytes, kSvrNumber},
    {"MAXTIMEDIFF", &_ZE_ServerInfoRecord::max_time_diff, kSvrNumber},
    {"STATUS", &_ZE_ServerInfoRecord::status, kSvrNumber},
    {"DEFAULTPRECISION", &_ZE_ServerInfoRecord::default_precision, kSvrPrecision},
    {"STATECACHING", &_ZE_ServerInfoRecord::state_caching, kSvrSwitch},
    {"STATEAUTOLOCKING", &_ZE_ServerInfoRecord::state_autolocking, kSvrSwitch},
    {"LAYERAUTOLOCKING", &_ZE_ServerInfoRecord::layer_autolocking, kSvrSwitch},
    {"INT64TYPES", &_ZE_ServerInfoRecord::int64_types, kSvrSwitch},
    {"TLMINTERVAL", &_ZE_ServerInfoRecord::tlm_interval, kSvrNumber},
    {"MAXSTANDALONELOGS", &_ZE_ServerInfoRecord::max_standalone_logs, kSvrNumber},
    {"ALLOWSESSIONLOGFILE", &_ZE_ServerInfoRecord::allow_session_logfile, kSvrNumber},
    {"LOGFILEPOOLSIZE", &_ZE_ServerInfoRecord::logfile_pool_size, kSvrNumber},
    {"HOLDLOGPOOLTABLES", &_ZE_ServerInfoRecord::hold_logpool_tables, kSvrNumber},
    {"TCPKEEPALIVE", &_ZE_ServerInfoRecord::tcp_keepalive, kSvrSwitch},
    {"READONLY", &_ZE_ServerInfoRecord::read_only, kSvrSwitch},
    {"TEMP", nullptr, kSvrTemp},
    {"LARGEIDBLOCK", &_ZE_ServerInfoRecord::large_id_block, kSvrNumber},
    {"SMALLIDBLOCK", &_ZE_ServerInfoRecord::small_id_block, kSvrNumber},
    {"ERRLOGMODE", &_ZE_ServerInfoRecord::errlog_mode, kSvrNumber},
    {"PROCSTATS", &_ZE_ServerInfoRecord::procstats, kSvrNumber},
    {"DISABLEAUTOREG", &_ZE_ServerInfoRecord::disable_autoreg, kSvrSwitch},
    {"DISABLEDC", &_ZE_ServerInfoRecord::disable_dc, kSvrSwitch},
    {"MAXGRIDSPERFEAT", &_ZE_ServerInfoRecord::max_grids_per_feat, kSvrNumber},
};

// The parameters a write stores, in their order (MAXGRIDSPERFEAT, LOGS and
// MAXBUFCOUNT never).
const char* const kSvrWriteOrder[] = {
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
    "DISABLEAUTOREG",
    "DISABLEDC",
};
static_assert(sizeof kSvrWriteOrder / sizeof kSvrWriteOrder[0] == 36, "36 parameters are written");

// The layer cache size travels in the record's reserved words.
LONG& layerCacheSize(_ZE_ServerInfoRecord* record) {
    return record->reserved4[4];
}

void svcWiden(WCHAR* out, size_t capacity, const char* text) {
    db_copy_ascii(out, capacity, text);
}

const SvrParam* svrParamByName(const char* name) {
    for (const SvrParam& p : kSvrParams)
        if (std::strcmp(p.name, name) == 0)
            return &p;
    return nullptr;
}

void svrPutDefaults(_ZE_ServerInfoRecord* record) {
    std::memset(record, 0, sizeof *record);
    record->max_connections = 64;
    record->child_timeout = 10;
    record->min_buf_size = 16384;
    record->max_buf_size = 32768;
    record->min_buf_objects = 200;
    record->max_blob_size = 1000000;
    record->blob_mem = 1000000;
    record->autocommit = 1000;
    record->max_initial_feats = 10000;
    record->max_distinct = 512;
    record->stream_pool_size = 3;
    record->shape_pts_buf_size = 400000;
    record->attr_buf_size = 50000;
    record->raster_buf_size = 102400;
    record->max_array_size = 100;
    record->max_array_bytes = 550000;
    record->max_time_diff = -1;
    record->status = 1;
    record->state_caching = 1;
    record->default_precision = 64;
    record->tlm_interval = 1;
    record->allow_session_logfile = 1;
    record->hold_logpool_tables = 1;
    record->small_id_block = 16;
    record->errlog_mode = 7;
    record->procstats = -1;
    record->disable_autoreg = 1;
    record->max_grids_per_feat = 8000;
    const char* tmp = ZES_getenv("ZELTMP");
    svcWiden(record->temp_dir, ZE_SERVERINFO_PATH_UNITS, tmp != nullptr ? tmp : "/tmp");
}

enum { kSvrReadRows = 50, kSvrNameChars = 32, kSvrTextChars = 512 };

// The fetch buffers of the read: one array per column.
struct SvrReadBuffer {
    WCHAR names[kSvrReadRows][kSvrNameChars + 1];
    WCHAR texts[kSvrReadRows][kSvrTextChars + 1];
    int32_t numbers[kSvrReadRows];
    SQLLEN name_ind[kSvrReadRows], text_ind[kSvrReadRows], number_ind[kSvrReadRows];
};

void svrApplyRow(const SvrReadBuffer& b, int row, int threaded, _ZE_ServerInfoRecord* record) {
    if (b.name_ind[row] == SQL_NULL_DATA)
        return;
    WCHAR name[kSvrNameChars + 1];
    for (const SvrParam& p : kSvrParams) {
        svcWiden(name, kSvrNameChars + 1, p.name);
        const int length = static_cast<int>(std::strlen(p.name));
        if (ZES_wstrncasecmp(b.names[row], name, length) != 0)
            continue;
        // A stored NULL keeps what the record holds.
        const bool has_number = b.number_ind[row] != SQL_NULL_DATA;
        const LONG number = b.numbers[row];
        switch (p.kind) {
        case kSvrNumber:
            if (has_number)
                record->*p.member = number;
            break;
        case kSvrSwitch:
            if (has_number)
                record->*p.member = number != 0 ? 1 : 0;
            break;
        case kSvrPrecision:
            if (has_number)
                record->*p.member = number == 0 ? 64 : number;
            break;
        case kSvrLogs:
            svcWiden(record->log_path, ZE_SERVERINFO_PATH_UNITS, "UNUSED");
            break;
        case kSvrTemp:
            if (b.text_ind[row] == SQL_NULL_DATA || b.texts[row][0] == 0)
                break;
            if (threaded && validate_pathW(record->temp_dir, 1) == 0)
                break;
            ZES_wstrncpy(record->temp_dir, b.texts[row], ZE_SERVERINFO_PATH_UNITS - 1);
            record->temp_dir[ZE_SERVERINFO_PATH_UNITS - 1] = 0;
            break;
        }
        return;
    }
}

// The rows of the LAYERS table.
int svrLayerCount(_DB_ConnectionRecord* conn) {
    WCHAR table[DB_NAME_OUT_UNITS];
    db_make_layer_table_name(conn, table);
    WCHAR query[DB_NAME_OUT_UNITS + 64];
    ZES_wsprintf(query, "SELECT count(*) FROM  %U", table);
    return db_fetch_int(conn, query);
}

// The rows applied to record: 0 with the fetch's outcome in fetch_rc, or
// the code that ends the read at once.
int svrReadTable(_DB_ConnectionRecord* conn, int threaded, _ZE_ServerInfoRecord* record,
                 int* fetch_rc) {
    WCHAR table[DB_NAME_OUT_UNITS];
    db_make_svr_config_table_name(conn, table);
    WCHAR query[DB_NAME_OUT_UNITS + 96];
    ZES_wsprintf(query, "SELECT prop_name, char_prop_value, num_prop_value FROM %U ", table);

    DB_CLI_DEF def;
    db_cli_init(conn, &def);
    int rc = db_cli_prepare_stmt(&def, query);
    if (rc != 0) {
        db_cli_set_xerr(conn, &def);
        db_cli_free(&def);
        return rc;
    }
    SvrReadBuffer* b = static_cast<SvrReadBuffer*>(std::calloc(1, sizeof(SvrReadBuffer)));
    if (b == nullptr) {
        db_cli_free(&def);
        return ZE_OUT_OF_SVMEM;
    }
    rc = db_cli_define_by_pos(&def, SQL_C_WCHAR, b->names, kSvrNameChars + 1, b->name_ind);
    if (rc == 0)
        rc = db_cli_define_by_pos(&def, SQL_C_WCHAR, b->texts, kSvrTextChars + 1, b->text_ind);
    if (rc == 0)
        rc = db_cli_define_by_pos(&def, SQL_C_SLONG, b->numbers, sizeof(int32_t), b->number_ind);
    if (rc == 0)
        rc = db_cli_execute_stmt(&def, kSvrReadRows);
    if (rc != 0) {
        db_cli_set_xerr(conn, &def);
        ZES_print_zelerr(conn->error_log, 0,
                         "S_read_svr_config_table: %d, %U\nS_read_svr_config_table: %U\n",
                         def.native_error, def.sqlstate, def.message);
        std::free(b);
        db_cli_free(&def);
        return ZE_DBMS_ERROR;
    }
    for (;;) {
        rc = db_cli_fetch(&def);
        if (rc != 0)
            break;
        const int rows = static_cast<int>(db_cli_get_num_rows(&def));
        for (int i = 0; i < rows && i < kSvrReadRows; ++i)
            svrApplyRow(*b, i, threaded, record);
    }
    if (rc == ZE_FINISHED)
        rc = 0;
    else
        db_cli_set_xerr(conn, &def);
    *fetch_rc = rc;
    std::free(b);
    db_cli_free(&def);
    return 0;
}

// One call of an update or insert procedure. 0; the mapped code of a
// non-zero msgCode; the CLI return code of a failed call (a success with
// information counts as failed). failed names the parameter on failure.
int svrCallProcedure(_DB_ConnectionRecord* conn, const WCHAR* call_text, const char* name,
                     const WCHAR* text, LONG number, ZE_SERVERCONFIG_ERRORW* failed) {
    char upper[kSvrNameChars + 1];
    size_t n = 0;
    for (; name[n] != 0 && n < kSvrNameChars; ++n)
        upper[n] = static_cast<char>(name[n] >= 'a' && name[n] <= 'z' ? name[n] - 32 : name[n]);
    upper[n] = 0;
    WCHAR value[kSvrTextChars + 1] = {0};
    if (text != nullptr)
        ZES_wstrncpy(value, text, kSvrTextChars);
    int32_t num = number, msg_code = 0;
    WCHAR message[DB_CLI_SP_MSG_BYTES / 2] = {0};
    SQLLEN name_ind = upper[0] != 0 ? SQL_NTS : SQL_NULL_DATA;
    SQLLEN value_ind = value[0] != 0 ? SQL_NTS : SQL_NULL_DATA;
    SQLLEN num_ind = 0, msg_ind = 0, message_ind = 0;

    auto fillFailed = [&] {
        if (failed == nullptr)
            return;
        std::memset(failed, 0, sizeof *failed);
        svcWiden(failed->name, ZE_SERVERCONFIG_NAME_LEN, upper);
        ZES_wstrncpy(failed->text_value, value, ZE_SERVERCONFIG_VALUE_LEN - 1);
        failed->numeric_value = number;
    };

    DB_CLI_DEF def;
    db_cli_init(conn, &def);
    int rc = db_cli_prepare_stmt(&def, call_text);
    if (rc == 0)
        rc = db_cli_bind_by_pos(&def, SQL_C_CHAR, SQL_VARCHAR, kSvrNameChars, upper,
                                kSvrNameChars + 1, &name_ind);
    if (rc == 0)
        rc = db_cli_bind_by_pos(&def, SQL_C_WCHAR, SQL_VARCHAR, 1024, value, kSvrTextChars + 1,
                                &value_ind);
    if (rc == 0)
        rc = db_cli_bind_by_pos(&def, SQL_C_SLONG, SQL_INTEGER, 0, &num, 0, &num_ind);
    if (rc == 0)
        rc = db_cli_bind_output_by_pos(&def, SQL_C_SLONG, SQL_INTEGER, 0, &msg_code, 0, &msg_ind);
    if (rc == 0)
        rc = db_cli_bind_output_by_pos(&def, SQL_C_WCHAR, SQL_VARCHAR, DB_CLI_SP_MSG_BYTES / 2 - 1,
                                       message, DB_CLI_SP_MSG_BYTES / 2, &message_ind);
    if (rc == 0) {
        rc = SQLExecute(db_cli_get_hstmt(&def));
        if (rc != SQL_SUCCESS)
            db_cli_error(&def);
    }
    if (rc != 0) {
        db_cli_set_xerr(conn, &def);
        fillFailed();
        db_cli_free(&def);
        return rc;
    }
    db_cli_free(&def);
    if (msg_ind == SQL_NULL_DATA || msg_code == 0)
        return 0;
    if (message_ind == SQL_NULL_DATA)
        message[0] = 0;
    int code = ZE_DBMS_ERROR;
    int32_t native = msg_code;
    if (msg_code >= -20998 && msg_code <= -20001) {
        code = msg_code + 20000;
        native = 0;
    }
    db_set_xerr_fields(&conn->xerr, code, native,
                       u"Error executing stored procedure insert_server_config",
                       message[0] != 0 ? message : nullptr);
    fillFailed();
    return code;
}

} // namespace

int DB_server_config_read(_DB_ConnectionRecord* conn, int threaded, _ZE_ServerInfoRecord* record) {
    if (conn == nullptr || record == nullptr)
        return ZE_INVALID_POINTER;
    svrPutDefaults(record);
    int fetch_rc = 0;
    const int rc = svrReadTable(conn, threaded, record, &fetch_rc);
    if (rc != 0)
        return rc;
    const int layers = svrLayerCount(conn);
    if (layers < 0) {
        ZES_print_zelerr(conn->error_log, 0, "Error %d in getting layer count for instance.\n",
                         layers);
        return layers;
    }
    layerCacheSize(record) = layers - layers % 5 + 10;
    return fetch_rc;
}

int db_insert_server_config_table(_DB_ConnectionRecord* conn, _ZE_ServerInfoRecord* record,
                                  ZE_SERVERCONFIG_ERRORW* failed) {
    if (conn == nullptr || record == nullptr)
        return ZE_INVALID_POINTER;
    WCHAR name[DB_NAME_OUT_UNITS];
    WCHAR update_call[DB_NAME_OUT_UNITS + 32], insert_call[DB_NAME_OUT_UNITS + 32];
    db_make_proc_name(conn, "zel_update_svrcfg", nullptr, name);
    ZES_wsprintf(update_call, "call %U (?,?,?,?,?)", name);
    db_make_proc_name(conn, "zel_insert_svrcfg", nullptr, name);
    ZES_wsprintf(insert_call, "call %U (?,?,?,?,?)", name);
    if (record->default_precision == 0)
        record->default_precision = 64;

    for (const char* property : kSvrWriteOrder) {
        const SvrParam* p = svrParamByName(property);
        const bool temp = p->kind == kSvrTemp;
        const WCHAR* text = temp ? record->temp_dir : nullptr;
        const LONG number = temp ? 0 : record->*p->member;
        int rc = svrCallProcedure(conn, update_call, property, text, number, failed);
        if (rc != 0)
            rc = svrCallProcedure(conn, insert_call, property, text, number, failed);
        if (rc == 0)
            continue;
        ZES_print_zelerr(conn->error_log, 0,
                         "S_insert_update_server_config_table():\n\t Error insert data to "
                         "server_config table.\n");
        if (failed != nullptr && failed->text_value[0] != 0)
            ZES_print_zelerr(conn->error_log, 0,
                             "Error inserting following data into Server Config table:\n\tProperty "
                             "name: %U\n\tCharactor property value : %U\n",
                             failed->name, failed->text_value);
        else
            ZES_print_zelerr(conn->error_log, 0,
                             "Error inserting following data into Server Config table:\n\tProperty "
                             "name: %s\n\tNumeric property value : %d\n",
                             property, static_cast<int>(number));
        return ZE_DBMS_ERROR;
    }
    // The log-file pool follows LOGFILEPOOLSIZE.
    return db_update_logfile_pool(conn, static_cast<int>(record->logfile_pool_size));
}

int DB_svr_config_table_migrate(_DB_ConnectionRecord* conn, ZE_SERVERCONFIG_ERRORW* failed) {
    if (conn == nullptr)
        return ZE_INVALID_POINTER;
    WCHAR query[160];
    ZES_wsprintf(query, "SELECT count(*) FROM   %s.server_config WHERE  PROP_NAME = '%U'", "ZEL",
                 u"SESSIONLOGPOOLSIZE");
    const int count = db_fetch_int(conn, query);
    if (count == 0)
        return 0;
    if (count > 0) {
        ZES_wsprintf(query, " DELETE FROM   %s.server_config WHERE  PROP_NAME = '%U'", "ZEL",
                     u"SESSIONLOGPOOLSIZE");
        db_odbc_execute_ddlsql(conn, query, 1, 1);
    }
    _ZE_ServerInfoRecord* record =
        static_cast<_ZE_ServerInfoRecord*>(std::calloc(1, sizeof(_ZE_ServerInfoRecord)));
    if (record == nullptr)
        return ZE_OUT_OF_SVMEM;
    int rc = DB_server_config_read(conn, 1, record);
    if (rc == 0)
        rc = db_insert_server_config_table(conn, record, failed);
    std::free(record);
    return rc;
}

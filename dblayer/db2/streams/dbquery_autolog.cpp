// The log-id array of a stream and the execution again of a stream's query
// that reads through a log file.

#include <cstdlib>
#include <cstring>

#include "dbconn.h"
#include "dbquery.h"
#include "dbstream.h"
#include "zel_errors.h"
#include "zelerrlog.h"

using namespace db2cli;

int DB_set_log_id_array(_DB_StreamRecord* stream, int32_t count, const int32_t* ids) {
    if (stream == nullptr || (count > 0 && ids == nullptr))
        return ZE_INVALID_POINTER;
    if (stream->log_ids == nullptr) {
        stream->log_ids = static_cast<int32_t*>(std::calloc(DB_QUERY_LOG_IDS, sizeof(int32_t)));
        if (stream->log_ids == nullptr)
            return ZE_OUT_OF_SVMEM;
    }
    const int32_t n = count < 0 ? 0 : (count > DB_QUERY_LOG_IDS ? DB_QUERY_LOG_IDS : count);
    if (n > 0) {
        std::memcpy(stream->log_ids, ids, size_t(n) * sizeof(int32_t));
        for (int32_t i = n; i < DB_QUERY_LOG_IDS; ++i)
            stream->log_ids[i] = ids[n - 1];
    }
    stream->log_id_count = n;
    return 0;
}

int DB_reexecute_logfile_query(_DB_StreamRecord* stream) {
    if (stream == nullptr || stream->conn == nullptr)
        return ZE_INVALID_POINTER;
    DB_QueryStream* q = db_query_stream(stream, 0);
    if (q == nullptr || q->def.hstmt == nullptr || !q->def.prepared)
        return DB_CLI_ERR_DBMS;
    q->loaded = 0;
    q->end_status = 0;
    SQLFreeStmt(q->def.hstmt, SQL_CLOSE);
    const int rc = db_cli_execute_stmt(&q->def, 1);
    if (rc == 0 || rc == DB_CLI_NO_ROWS) {
        stream->executed = 1;
        return 0;
    }
    ZES_print_zelerr(stream->conn->error_log, 0, "DB_reexecute_logfile_query Execute Error (%d).\n",
                     rc);
    SQLFreeStmt(q->def.hstmt, SQL_CLOSE);
    db_cli_set_stream_err(&q->def, stream);
    return DB_CLI_ERR_DBMS;
}

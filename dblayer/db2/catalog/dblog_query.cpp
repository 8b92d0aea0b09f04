// The texts that make a query read through a log file: the subselect of its
// ids and the condition that joins them to the queried table.
#include <cstdlib>
#include <cstring>

#include "dbconn.h"
#include "dblog_int.h"
#include "dbname.h"
#include "dbsystab_util.h"
#include "zelwstr.h"

using db2sys::sqlf;

namespace {

WCHAR* dlqCopy(const std::u16string& text) {
    auto* out = static_cast<WCHAR*>(std::malloc((text.size() + 1) * sizeof(WCHAR)));
    if (out != nullptr)
        std::memcpy(out, text.c_str(), (text.size() + 1) * sizeof(WCHAR));
    return out;
}

} // namespace

int db_log_make_query_texts(_DB_ConnectionRecord* conn, const _ZE_LogFile* record,
                            WCHAR** subselect, WCHAR** condition, int32_t* marker) {
    if (conn == nullptr || record == nullptr || subselect == nullptr || condition == nullptr ||
        marker == nullptr)
        return db2log::kNullPointer;
    *subselect = *condition = nullptr;
    *marker = 0;
    // A column target joins on its column, any other on the row-id column.
    const bool by_column = (record->flags & DB_LOG_FLAG_COLUMN) != 0;
    const WCHAR* column = by_column ? record->spatial_column : record->registration.rowid_column;
    if (column[0] == 0)
        return -186;
    WCHAR owner[DB_OWNER_UNITS], table[DB_TABLE_UNITS];
    db_parse_table_name(conn, record->table_name, conn->current_user, nullptr, owner, table);
    const std::u16string data = db2log::dataTable(conn, record);
    std::u16string from;
    if (db2log::standaloneNoPool(record)) {
        from = sqlf("%U (SELECT DISTINCT zel_row_id FROM %U) LF_, ", u"", data.c_str());
    } else {
        from = sqlf("%U (SELECT DISTINCT zel_row_id FROM %U WHERE %U.logfile_data_id = ?) LF_, ",
                    u"", data.c_str(), data.c_str());
        *marker = 1;
    }
    *subselect = dlqCopy(from);
    *condition = dlqCopy(sqlf("%U (LF_.zel_row_id = %U.%U.%U)", u"", owner, table, column));
    if (*subselect == nullptr || *condition == nullptr) {
        std::free(*subselect);
        std::free(*condition);
        *subselect = *condition = nullptr;
        return -12;
    }
    return 0;
}

int db_log_make_query_condition(_DB_ConnectionRecord* conn, const _ZE_LogFile* record,
                                const WCHAR* column, WCHAR** condition) {
    if (conn == nullptr || record == nullptr || column == nullptr || condition == nullptr)
        return ZE_INVALID_POINTER;
    *condition = nullptr;
    if (db2log::started(conn) == nullptr)
        return db2log::kNotStarted;
    // The log file's ids as a subselect of its data table; a table of its
    // own holds no other log file's ids.
    const std::u16string data = db2log::dataTable(conn, record);
    const std::u16string text =
        db2log::standaloneNoPool(record)
            ? sqlf("%U IN (SELECT zel_row_id FROM %U)", column, data.c_str())
            : sqlf("%U IN (SELECT zel_row_id FROM %U WHERE logfile_data_id = %d)", column,
                   data.c_str(), record->logfile_data_id);
    *condition = dlqCopy(text);
    return *condition != nullptr ? 0 : -12;
}

// XPath and doc_property constraints of a query on XML columns: each becomes
// a condition of the query's where clause on the constrained XML column.
// An XPath expression selects its documents when the query is set up (its
// values bound, never spliced), and the condition names their ids; a
// doc_property constraint is a sub-query of the column's document table.
#include <cstdint>
#include <cstdlib>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "dblog_io.h"
#include "dbname.h"
#include "dbstream.h"
#include "dbupdate.h"
#include "dbxml_int.h"
#include "zelalloc.h"
#include "zeldata.h"

using namespace dbxml;

namespace {

enum {
    kIdsPerList = 1000,
    kXpathLogFlags = 0x02 | 0x08, // a table's ids, deleted with the stream
    kLogStandalone = 0x10
};

// The query's FROM entry of owner.table: the name the condition qualifies
// the column with (the entry's alias when it has one), or empty.
std::u16string fromReference(_DB_StreamRecord* stream, const WCHAR* owner, const WCHAR* table) {
    const ZE_SQL_CONSTRUCTW* construct = stream->queryinfo->construct;
    for (LONG t = 0; t < construct->num_tables; ++t) {
        const std::u16string entry(construct->tables[t]);
        const size_t blank = entry.find_first_of(u" \t");
        const std::u16string name = entry.substr(0, blank);
        std::u16string alias;
        if (blank != std::u16string::npos) {
            const size_t start = entry.find_first_not_of(u" \t", blank);
            if (start != std::u16string::npos)
                alias = entry.substr(start, entry.find_first_of(u" \t", start) - start);
        }
        WCHAR database[DB_OWNER_UNITS] = {0}, o[DB_OWNER_UNITS] = {0}, n[DB_TABLE_UNITS] = {0};
        if (DB_table_parse_name(stream->conn, name.c_str(), database, o, n) != 0)
            continue;
        if (ZES_wstrcasecmp(n, table) == 0 && ZES_wstrcasecmp(o, owner) == 0)
            return alias.empty() ? name : alias;
    }
    return u"";
}

// The XML column a constraint names, with the FROM name it is reached by:
// 0, -343 (no such XML column) or -344 (its table not in the query).
int constrainedColumn(_DB_StreamRecord* stream, const WCHAR* table, const WCHAR* column,
                      const DB_XmlColumnEntry** entry, std::u16string* reference) {
    if (table == nullptr || column == nullptr)
        return DB_XML_COLUMN_NOT_FOUND;
    WCHAR database[DB_OWNER_UNITS] = {0}, owner[DB_OWNER_UNITS] = {0}, name[DB_TABLE_UNITS] = {0};
    if (DB_table_parse_name(stream->conn, table, database, owner, name) != 0)
        return DB_XML_COLUMN_NOT_FOUND;
    *entry = db_xml_cache_find(stream->conn, owner, name, column);
    if (*entry == nullptr)
        return DB_XML_COLUMN_NOT_FOUND;
    *reference = fromReference(stream, (*entry)->owner, (*entry)->table);
    return reference->empty() ? DB_XML_TABLE_NOT_IN_QUERY : 0;
}

// "ref.col IN (ids)" in lists of at most a thousand ids; no id selects no
// row.
std::u16string idCondition(const std::u16string& column, const int32_t* ids, int32_t count) {
    if (count == 0)
        return u"1 = 0";
    std::u16string out = u"(";
    for (int32_t k = 0; k < count; ++k) {
        if (k % kIdsPerList == 0)
            out += k == 0 ? column + u" IN (" : u") OR " + column + u" IN (";
        else
            out += u",";
        out += sqlf("%d", int(ids[k]));
    }
    return out + u"))";
}

// The log files of document ids that a stream's XPath constraints made,
// deleted when the stream closes or is set up again.
std::mutex gLogsLock;
std::map<const _DB_StreamRecord*, std::vector<std::u16string>> gLogs;

void dropLogs(_DB_StreamRecord* stream) {
    std::vector<std::u16string> names;
    {
        std::lock_guard<std::mutex> hold(gLogsLock);
        auto it = gLogs.find(stream);
        if (it == gLogs.end())
            return;
        names.swap(it->second);
        gLogs.erase(it);
    }
    if (stream->conn == nullptr)
        return;
    KeptError kept(stream->conn);
    for (const std::u16string& n : names)
        DB_log_delete(stream->conn, n.c_str());
}

void logsAtClose(_DB_StreamRecord* stream, int, int) {
    dropLogs(stream);
}

// The ids in a new log file of the column's table, and the condition that
// names them: 0 or the log file's failure (none is left behind).
int idLog(_DB_StreamRecord* stream, const DB_XmlColumnEntry& entry, const std::u16string& column,
          const int32_t* ids, int32_t count, std::u16string* condition) {
    _DB_ConnectionRecord* conn = stream->conn;
    _ZE_LogFile log;
    ZES_loginfo_initialize(&log);
    int rc = DB_log_make_name(conn, log.logfile_name);
    if (rc != 0)
        return rc;
    copyText(log.table_name, ZE_LOGFILE_NAME_UNITS, W(entry.owner) + u"." + W(entry.table));
    log.flags = kXpathLogFlags;
    LONG fd = 0;
    rc = DB_log_open(conn, &log, 1, &fd);
    if (rc != 0)
        return rc;
    const std::u16string name = log.logfile_name;
    std::vector<LONG> list(ids, ids + count);
    rc = DB_log_add_id_list(conn, fd, list.data(), count);
    const int closed = DB_log_close(conn, fd);
    if (rc == 0)
        rc = closed;
    if (rc == 0)
        rc = DB_log_get_by_name(conn, name.c_str(), &log);
    if (rc != 0) {
        KeptError kept(conn);
        DB_log_delete(conn, name.c_str());
        return rc;
    }
    {
        std::lock_guard<std::mutex> hold(gLogsLock);
        gLogs[stream].push_back(name);
    }
    db_stream_add_close_hook(stream, &logsAtClose);
    WCHAR data[DB_TABLE_UNITS * 2 + 2] = {0};
    db_make_logfile_data_table_name(conn, &log, conn->logfile_owner, data);
    *condition = sqlf("%U IN (SELECT zel_row_id FROM %U", column.c_str(), data);
    if (!((log.flags & kLogStandalone) && log.logfile_pool_id < 1))
        *condition += sqlf(" WHERE logfile_data_id = %d", int(log.logfile_data_id));
    *condition += u")";
    return 0;
}

int failed(_DB_StreamRecord* stream, int rc) {
    if (stream->xerr.zel_error == 0)
        db_copy_dberrno_to_stream(stream->conn, stream);
    stream->xerr.zel_error = rc;
    return rc;
}

} // namespace

int db_xml_column_init(_DB_StreamRecord* stream, const _ZE_QueryInfo* query) {
    if (stream == nullptr || stream->conn == nullptr || query == nullptr ||
        stream->queryinfo == nullptr || stream->queryinfo->construct == nullptr)
        return ZE_INVALID_POINTER;
    const LONG xpaths = query->xpath_exprs != nullptr ? query->num_xpath_exprs : 0;
    const LONG properties = query->doc_property != nullptr ? query->num_doc_properties : 0;
    dropLogs(stream);
    if (xpaths <= 0 && properties <= 0)
        return 0;
    try {
        _DB_ConnectionRecord* conn = stream->conn;
        std::vector<std::u16string> conditions;
        for (LONG k = 0; k < xpaths; ++k) {
            const DB_XmlColumnEntry* entry = nullptr;
            std::u16string reference;
            int rc = constrainedColumn(
                stream, query->xpath_tables ? query->xpath_tables[k] : nullptr,
                query->xpath_columns ? query->xpath_columns[k] : nullptr, &entry, &reference);
            if (rc != 0)
                return failed(stream, rc);
            int32_t* ids = nullptr;
            int32_t count = 0;
            rc = db_xpath_search(conn, entry, query->xpath_exprs[k] ? query->xpath_exprs[k] : u"",
                                 &ids, &count);
            if (rc != 0)
                return failed(stream, rc);
            // Many ids, or a log file asked for, go to a log file of ids; a
            // connection without log files takes the ids in the text.
            const std::u16string column = reference + u"." + W(entry->column);
            const bool asked = std::getenv("USEXPATHLOGFILE") != nullptr;
            std::u16string condition;
            if (count > 0 && (asked || count > kIdsPerList)) {
                KeptError kept(conn);
                rc = idLog(stream, *entry, column, ids, count, &condition);
                if (rc != 0 && asked) {
                    kept.saved = conn->xerr;
                    ZES_free(ids);
                    return failed(stream, rc);
                }
            }
            if (condition.empty())
                condition = idCondition(column, ids, count);
            conditions.push_back(condition);
            ZES_free(ids);
        }
        // A column's doc_property: the value of the first constraint naming it.
        std::vector<int32_t> seen;
        for (LONG k = 0; k < properties; ++k) {
            const DB_XmlColumnEntry* entry = nullptr;
            std::u16string reference;
            int rc = constrainedColumn(stream, query->doc_tables ? query->doc_tables[k] : nullptr,
                                       query->doc_columns ? query->doc_columns[k] : nullptr, &entry,
                                       &reference);
            if (rc != 0)
                return failed(stream, rc);
            bool again = false;
            for (int32_t id : seen)
                again = again || id == entry->column_id;
            if (again)
                continue;
            seen.push_back(entry->column_id);
            const LONG wanted = query->doc_property[k];
            const std::u16string doc = docTable(entry->column_id, W(entry->owner));
            conditions.push_back(sqlf("%U.%U IN (SELECT %U FROM %U WHERE ", reference.c_str(),
                                      entry->column, u"ZEL_XML_ID", doc.c_str()) +
                                 (wanted == 0
                                      ? std::u16string(u"doc_property IS NULL OR doc_property = 0")
                                      : sqlf("doc_property = %d", int(wanted))) +
                                 u")");
        }
        ZE_SQL_CONSTRUCTW* construct = stream->queryinfo->construct;
        std::u16string where;
        if (construct->where != nullptr && db_leftjust_where_clause(construct->where) != nullptr)
            where = u"(" + W(construct->where) + u")";
        for (const std::u16string& c : conditions)
            where += (where.empty() ? u"" : u" AND ") + c;
        WCHAR* text = ZES_wstrdup(where.c_str());
        if (text == nullptr)
            return DB_ERR_NO_MEMORY;
        ZES_free(construct->where);
        construct->where = text;
        stream->where = text;
        // The statement caches key searches by their layer, not by these
        // conditions: such a stream prepares its own statements.
        stream->xml_flag = 1;
        return 0;
    } catch (const std::bad_alloc&) {
        return DB_ERR_NO_MEMORY;
    }
}

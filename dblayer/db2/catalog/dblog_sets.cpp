// Whole log files: set operations between two log files, copies, and the
// removal of repeated ids.
#include <cstring>

#include "dbconn.h"
#include "dbconnect.h"
#include "dblog_int.h"
#include "dbsystab_util.h"
#include "zelwstr.h"

using db2sys::sqlf;

namespace db2log {

namespace {

// The data-id column list and value of the table of a record, or nothing
// for a standalone table without pool.
std::u16string idColumn(const _ZE_LogFile& r) {
    return standaloneNoPool(&r) ? std::u16string() : sqlf("%U logfile_data_id,", u"");
}

std::u16string idValue(const _ZE_LogFile& r, const char* format) {
    return standaloneNoPool(&r) ? std::u16string()
                                : sqlf(format, u"", static_cast<int>(r.logfile_data_id));
}

// A new log file of the target name like the source.
int createLike(_DB_ConnectionRecord* conn, const _ZE_LogFile& source, const Name& target,
               _ZE_LogFile* out) {
    *out = source;
    ZES_wsprintf(out->logfile_name, "%U.%U", target.owner, target.name);
    out->session_tag = 0;
    out->logfile_id = out->logfile_data_id = 0;
    out->logfile_pool_id = 0;
    out->flags &= ~DB_LOG_STORAGE_BITS;
    return DB_log_create(conn, out);
}

// Copies the ids of source into target (second connection, committed).
int copyIds(_DB_ConnectionRecord* conn, const _ZE_LogFile& source, const _ZE_LogFile& target) {
    std::u16string sql = sqlf("INSERT INTO %U (", dataTable(conn, &target).c_str());
    sql += idColumn(target);
    sql += sqlf("%U zel_row_id) SELECT ", u"");
    sql += idValue(target, "%U %d,");
    sql += sqlf("%U zel_row_id FROM %U", u"", dataTable(conn, &source).c_str());
    sql += idValue(source, "%U WHERE logfile_data_id = %d ");
    int rc = exec(conn, sql, 1, true);
    return rc == kNotFound ? 0 : rc;
}

} // namespace

} // namespace db2log

using namespace db2log;

int DB_log_combine(_DB_ConnectionRecord* conn, const WCHAR* first, const WCHAR* second,
                   const WCHAR* result, LONG operation, LONG* count) {
    if (started(conn) == nullptr)
        return kNotStarted;
    if (first == nullptr || second == nullptr || result == nullptr || count == nullptr)
        return kBadArgument;
    Name rn, n1, n2;
    if (parseName(conn, result, nullptr, &rn) != 0)
        return kBadArgument;
    if (!mayWrite(conn, rn.owner))
        return kNoPermission;
    if (parseName(conn, first, nullptr, &n1) != 0 || parseName(conn, second, nullptr, &n2) != 0)
        return kBadArgument;
    // A result named like an input is made under a temporary name first.
    const Name* in_place = nullptr;
    if (sameName(rn.owner, n1.owner) && sameName(rn.name, n1.name))
        in_place = &n1;
    else if (sameName(rn.owner, n2.owner) && sameName(rn.name, n2.name))
        in_place = &n2;
    Name target = rn;
    if (in_place != nullptr) {
        WCHAR temp[ZE_LOGFILE_NAME_UNITS];
        int rc = DB_log_make_name(conn, temp);
        if (rc != 0)
            return rc;
        if (parseName(conn, temp, nullptr, &target) != 0)
            return kBadArgument;
    }
    if (db_log_is_open(conn, first) || db_log_is_open(conn, second))
        return kInUse;
    _ZE_LogFile a, b, stored;
    int rc = getByName(conn, n1, &a);
    if (rc != 0)
        return rc;
    rc = getByName(conn, n2, &b);
    if (rc != 0)
        return rc;
    if (in_place == nullptr && getByName(conn, target, &stored) == 0)
        return kExists;
    if ((a.flags & 0x86) != (b.flags & 0x86) || a.layer_id != b.layer_id ||
        a.registration_id != b.registration_id)
        return kBadArgument;
    _ZE_LogFile t;
    rc = createLike(conn, a, target, &t);
    if (rc != 0)
        return rc;
    const std::u16string T = dataTable(conn, &t), A = dataTable(conn, &a), B = dataTable(conn, &b);
    std::u16string sql = sqlf("INSERT INTO %U (", T.c_str()) + idColumn(t);
    switch (operation) {
    case DB_LOG_INTERSECTION:
        sql += sqlf("%U zel_row_id)   SELECT DISTINCT ", u"");
        sql += idValue(t, "%U  %d,");
        sql += sqlf("%U  a.zel_row_id     FROM %U a,          %U b     WHERE ", u"", A.c_str(),
                    B.c_str());
        sql += idValue(a, "%U a.logfile_data_id = %d AND ");
        sql += idValue(b, "%U b.logfile_data_id = %d AND ");
        sql += sqlf("%U a.zel_row_id = b.zel_row_id", u"");
        break;
    case DB_LOG_UNION:
        sql += sqlf("%U zel_row_id) SELECT ", u"");
        sql += idValue(t, "%U %d,");
        sql += sqlf("%U zel_row_id FROM %U", u"", A.c_str());
        sql += idValue(a, "%U WHERE logfile_data_id = %d");
        sql += sqlf("%U UNION SELECT ", u"");
        sql += idValue(t, "%U %d,");
        sql += sqlf("%U zel_row_id FROM %U", u"", B.c_str());
        sql += idValue(b, "%U WHERE logfile_data_id = %d");
        break;
    case DB_LOG_DIFFERENCE:
    case DB_LOG_SYMMETRIC_DIFFERENCE:
        for (int half = 0; half < (operation == DB_LOG_DIFFERENCE ? 1 : 2); ++half) {
            const _ZE_LogFile& x = half == 0 ? a : b;
            const _ZE_LogFile& y = half == 0 ? b : a;
            const std::u16string& X = half == 0 ? A : B;
            const std::u16string& Y = half == 0 ? B : A;
            sql += half == 0 ? sqlf("%U zel_row_id) SELECT ", u"")
                             : sqlf("%U UNION ", u"") + sqlf("%U SELECT ", u"");
            sql += idValue(t, "%U %d,");
            sql += sqlf("%U zel_row_id FROM %U LF1 ", u"", X.c_str());
            // Without a data-id condition the NOT EXISTS stands alone.
            sql += standaloneNoPool(&x) ? sqlf("%U WHERE 1 = 1", u"")
                                        : idValue(x, "%U WHERE logfile_data_id = %d");
            sql += sqlf("%U AND NOT EXISTS (SELECT * FROM %U LF2 WHERE", u"", Y.c_str());
            sql += idValue(y, "%U logfile_data_id = %d AND");
            sql += sqlf("%U LF1.zel_row_id = LF2.zel_row_id)", u"");
        }
        break;
    default:
        return kBadArgument;
    }
    rc = exec(conn, sql, 1, true);
    if (rc == kNotFound)
        rc = 0;
    if (rc == 0)
        rc = countRecord(conn, &t, count);
    if (rc == 0 && in_place != nullptr) {
        _ZE_LogFile& input = in_place == &n1 ? a : b;
        rc = truncate(conn, &input);
        if (rc == 0) {
            // truncate may have given the input a fresh data id.
            getByName(conn, *in_place, &input);
            rc = copyIds(conn, t, input);
        }
        if (rc == 0)
            rc = DB_log_delete(conn, t.logfile_name);
    }
    if (rc != 0)
        DB_log_delete(conn, t.logfile_name);
    return rc;
}

int DB_log_copy(_DB_ConnectionRecord* conn, const WCHAR* source, const WCHAR* target) {
    if (started(conn) == nullptr)
        return kNotStarted;
    if (source == nullptr || target == nullptr)
        return kBadArgument;
    Name sn, tn;
    if (parseName(conn, target, nullptr, &tn) != 0)
        return kBadArgument;
    if (!mayWrite(conn, tn.owner))
        return kNoPermission;
    if (parseName(conn, source, nullptr, &sn) != 0)
        return kBadArgument;
    _ZE_LogFile s;
    int rc = getByName(conn, sn, &s);
    if (rc != 0)
        return rc;
    if (db_log_is_open(conn, source))
        return kInUse;
    _ZE_LogFile existing;
    if (getByName(conn, tn, &existing) == 0 && (rc = DB_log_delete(conn, target)) != 0)
        return rc;
    _ZE_LogFile t;
    rc = createLike(conn, s, tn, &t);
    if (rc != 0)
        return rc;
    rc = copyIds(conn, s, t);
    if (rc != 0)
        DB_log_delete(conn, t.logfile_name);
    return rc;
}

int DB_log_sort(_DB_ConnectionRecord* conn, const WCHAR* name, LONG* count) {
    if (started(conn) == nullptr)
        return kNotStarted;
    if (name == nullptr || count == nullptr)
        return kNullPointer;
    Name n;
    if (parseName(conn, name, nullptr, &n) != 0)
        return kBadArgument;
    if (ZES_wstrcmp(n.owner, conn->current_user) != 0 && ZES_wstrcmp(conn->current_user, u"ZEL"))
        return kNoPermission;
    if (db_log_is_open(conn, name))
        return kInUse;
    _ZE_LogFile r;
    int rc = getByName(conn, n, &r);
    if (rc != 0)
        return rc;
    const std::u16string table = dataTable(conn, &r);
    std::u16string sql = sqlf("DELETE FROM %U LF1_ WHERE LF1_.rowid > ( SELECT min(LF2_.rowid) "
                              "FROM %U LF2_ WHERE LF1_.zel_row_id = LF2_.zel_row_id",
                              table.c_str(), table.c_str());
    sql += standaloneNoPool(&r)
               ? sqlf("%U)", u"")
               : sqlf("%U AND logfile_data_id = %d)", u"", static_cast<int>(r.logfile_data_id));
    rc = exec(conn, sql, 1, true);
    if (rc != 0 && rc != kNotFound)
        return rc;
    return countRecord(conn, &r, count);
}

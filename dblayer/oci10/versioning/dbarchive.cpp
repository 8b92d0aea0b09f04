// Archive definitions: the archive_util call blocks that write ZEL_archives
// and the read of one definition into an archive description.
#include "dbarchive.h"

#include <cstring>
#include <new>
#include <string>

#include "dbconn.h"
#include "dberror.h"
#include "dbname.h"
#include "dboci.h"
#include "dbs_registry.h"
#include "dbs_state_block.h"
#include "dbsqltext.h"
#include "dbutil.h"
#include "zeldata.h"
#include "zelwstr.h"

using oradrv::ext::INT;
using oradrv::ext::STR;
using oradrv::ext::UIN;
using oradrv::ext::VNU;

namespace {

// Stores, deletes and reads archive definitions. The two writers build a PL/SQL block ending in
// kTail and give it to runBlock with a callback that binds their values; runBlock prepares, binds
// and executes it. The reader uses a plain SELECT instead, fetches one row and looks up both
// registrations to fill in the table names. Results travel as return codes, with 0 for success,
// and Oracle errors met while binding or reading are passed to dberr first.
enum { kNumberBytes = 24, kNameUnits = 32 };

// Appended straight after the caller's last statement, hence the leading space; its END closes the
// caller's BEGIN. The handler catches any exception inside the block, so a failed procedure shows
// in :sql_code and :error_string rather than as a failed execute. The callers neither bind nor
// count these two placeholders.
const char kTail[] = " :sql_code := %U.zel_util.ZE_SUCCESS; EXCEPTION WHEN OTHERS THEN :sql_code "
                     ":= SQLCODE; :error_string := SQLERRM; END;";

// A column name of the description, terminated within its field.
struct NameBind {
    WCHAR value[kNameUnits + 1];
    int16_t ind;
    // Keeps at most 31 units and a terminator, so a 40-unit name is cut to 31. An empty name sets
    // the indicator to -1, which Oracle takes as NULL.
    void set(const WCHAR* field) {
        int n = 0;
        for (; field[n] != 0 && n < kNameUnits - 1; ++n)
            value[n] = field[n];
        value[n] = 0;
        ind = n == 0 ? -1 : 0;
    }
};

// The binds argument must equal the number of placeholders the callback binds: 6 for insert, 1 for
// delete. Errors from preparing come back unchanged, while a failed bind becomes ZE_DBMS_ERROR.
template <typename Bind>
int runBlock(_DB_ConnectionRecord* conn, const char* text, int binds, const char* message,
             Bind bind) {
    dbsstate::Stmt st(conn);
    dbsstate::PackageResult res;
    int rc = 0;
    try {
        rc = dbsstate::prepareBlock(st, dbsstate::withOwner(conn, text), binds, &res);
    } catch (const std::bad_alloc&) {
        // Running out of memory while the text is built and prepared becomes a return code here
        // instead of an exception.
        return ZE_OUT_OF_SVMEM;
    }
    if (rc != 0)
        return rc;
    if (bind(&st.sda) != 0) {
        dberr(conn, db_sda_oci_error(&st.sda));
        return ZE_DBMS_ERROR;
    }
    return dbsstate::executeBlock(st, &res, dbsstate::W(message));
}

// A 64-bit id fetched as a NUMBER; 0 for NULL or a value out of range.
int64_t fromNumber(const unsigned char* number) {
    int64_t value = 0;
    // The first byte of a VARNUM is its length, so 0 there means no value was fetched. The
    // converter reports success as 1, unlike the calls around it, which use 0.
    if (number[0] == 0 || db_varnumber_to_int64(number, &value) != 1)
        return 0;
    return value;
}

void copyName(WCHAR* out, size_t room, const WCHAR* name) {
    db_copy_text(out, room, name);
}

} // namespace

int DB_sp_archive_def_insert(_DB_ConnectionRecord* conn, int32_t archiving_regid,
                             int32_t history_regid, uint32_t archive_date,
                             const _ZE_ArchiveInfo* info) {
    if (conn == nullptr || info == nullptr)
        return ZE_INVALID_POINTER;
    if (!db_archive_info_ok(info))
        return DB_ARCHIVE_BAD_INFO;
    const std::string text =
        std::string("DECLARE archive  %U.archive_util.archive_record_t; BEGIN /* VelZEL plsql */ "
                    "archive.archiving_regid := :archiving_regid; archive.history_regid := "
                    ":history_regid; archive.from_date := :from_date; archive.to_date := "
                    ":to_date; archive.archive_date := :archive_date; archive.archive_flags := "
                    ":archive_flags; %U.archive_util.insert_archive (archive);") +
        kTail;
    NameBind from{}, to{};
    from.set(info->from_date_name);
    to.set(info->to_date_name);
    // Binding hands over addresses, not values, so these locals have to live until the block has
    // executed; they do, because runBlock executes before it returns. A new definition goes in
    // with flags 0.
    int32_t archiving = archiving_regid, history = history_regid, flags = 0;
    // Bound as unsigned, so dates above 2147483647 keep their value.
    uint32_t date = archive_date;
    return runBlock(
        conn, text.c_str(), 6, "Error executing stored procedure zel.archive_util.insert_archive",
        [&](DB_SDA_DEF* sda) {
            // Each later bind runs only while r is still 0, so the first failure is the one
            // runBlock sees.
            int r =
                db_sda_bind_by_name(sda, ":archiving_regid", &archiving, 4, INT, nullptr, nullptr);
            if (r == 0)
                r = db_sda_bind_by_name(sda, ":history_regid", &history, 4, INT, nullptr, nullptr);
            if (r == 0)
                r = db_sda_bind_by_name(sda, ":from_date", from.value, sizeof from.value, STR,
                                        &from.ind, nullptr);
            if (r == 0)
                r = db_sda_bind_by_name(sda, ":to_date", to.value, sizeof to.value, STR, &to.ind,
                                        nullptr);
            if (r == 0)
                r = db_sda_bind_by_name(sda, ":archive_date", &date, 4, UIN, nullptr, nullptr);
            if (r == 0)
                r = db_sda_bind_by_name(sda, ":archive_flags", &flags, 4, INT, nullptr, nullptr);
            return r;
        });
}

int DB_sp_archive_def_delete(_DB_ConnectionRecord* conn, int32_t archiving_regid) {
    if (conn == nullptr)
        return ZE_INVALID_POINTER;
    const std::string text =
        std::string("BEGIN /* VelZEL plsql */ %U.archive_util.delete_archive(:archiving_regid);") +
        kTail;
    int32_t archiving = archiving_regid;
    // The message keeps the spelling the server's clients know it by.
    return runBlock(conn, text.c_str(), 1,
                    "Error executing stored procedure zel.archvie_util.delete_archive",
                    [&](DB_SDA_DEF* sda) {
                        return db_sda_bind_by_name(sda, ":archiving_regid", &archiving, 4, INT,
                                                   nullptr, nullptr);
                    });
}

int DB_archive_delete(_DB_ConnectionRecord* conn, int32_t archiving_regid) {
    return DB_sp_archive_def_delete(conn, archiving_regid);
}

// A positive archiving_regid decides the search and history_regid is then ignored: (12, 57) looks
// for archiving id 12, while (0, 57) looks for history id 57. After the argument checks info is
// cleared, so a later failure leaves it empty or partly filled.
int DB_archive_get_info(_DB_ConnectionRecord* conn, int32_t archiving_regid, int32_t history_regid,
                        _ZE_ArchiveInfo* info) {
    if (conn == nullptr || info == nullptr)
        return ZE_INVALID_POINTER;
    if (!db_archive_info_ok(info))
        return DB_ARCHIVE_BAD_INFO;
    // Everything behind the tag is cleared and the tag itself kept, which works only while tag is
    // the first member.
    std::memset(reinterpret_cast<char*>(info) + sizeof info->tag, 0,
                sizeof *info - sizeof info->tag);
    WCHAR archives[DB_NAME_OUT_UNITS];
    db_make_archives_table_name(conn, archives);
    const bool byArchiving = archiving_regid > 0;
    std::u16string sql = u"SELECT archiving_regid, history_regid, from_date, to_date,     "
                         u"archive_date,archive_flags FROM ";
    sql += archives;
    sql +=
        byArchiving ? u" WHERE archiving_regid = :search_id" : u" WHERE history_regid = :search_id";
    int32_t searchId = byArchiving ? archiving_regid : history_regid;

    dbsstate::Stmt st(conn);
    DB_SDA_DEF* sda = &st.sda;
    // These counts are set before the prepare and must match the six defines and the one bind
    // below.
    sda->ndfn_cols = 6;
    sda->nbnd_cols = 1;
    int rc = db_sda_prepare_stmt(sda, sql.c_str());
    int32_t archiving = 0, history = 0, flags = 0;
    WCHAR from[kNameUnits + 1] = {0}, to[kNameUnits + 1] = {0};
    uint16_t fromLen = 0, toLen = 0;
    // Oracle reports an error when it fetches NULL into a column without an indicator. The values
    // are not read afterwards; a NULL column shows as the zero its variable started with.
    int16_t ind[6] = {0, 0, 0, 0, 0, 0};
    // Has to start zeroed: for a NULL date the length byte stays 0, and fromNumber turns that into
    // 0.
    unsigned char date[kNumberBytes] = {0};
    if (rc == 0)
        rc = db_sda_bind_by_name(sda, ":search_id", &searchId, 4, INT, nullptr, nullptr);
    if (rc == 0)
        rc = db_sda_define_by_pos(sda, 1, &archiving, 4, INT, &ind[0], nullptr, nullptr);
    if (rc == 0)
        rc = db_sda_define_by_pos(sda, 2, &history, 4, INT, &ind[1], nullptr, nullptr);
    if (rc == 0)
        rc = db_sda_define_by_pos(sda, 3, from, sizeof from, STR, &ind[2], &fromLen, nullptr);
    if (rc == 0)
        rc = db_sda_define_by_pos(sda, 4, to, sizeof to, STR, &ind[3], &toLen, nullptr);
    if (rc == 0)
        rc = db_sda_define_by_pos(sda, 5, date, sizeof date, VNU, &ind[4], nullptr, nullptr);
    if (rc == 0)
        rc = db_sda_define_by_pos(sda, 6, &flags, 4, INT, &ind[5], nullptr, nullptr);
    if (rc == 0)
        rc = db_sda_execute_and_fetch(sda, 1);
    // 1403 is Oracle's "no data found". It is tested before the general case so that a missing
    // definition is not reported as a database error.
    if (rc == 1403)
        return DB_ARCHIVE_NOT_FOUND;
    if (rc != 0) {
        dberr(conn, db_sda_oci_error(sda));
        return ZE_DBMS_ERROR;
    }
    // The names end at their fetched length (in bytes).
    from[fromLen / 2 < kNameUnits ? fromLen / 2 : kNameUnits] = 0;
    // Lengths are in bytes and units take two, so 18 bytes end the name at index 9. The cap of 32
    // is the last index of the 33-unit buffer.
    to[toLen / 2 < kNameUnits ? toLen / 2 : kNameUnits] = 0;
    copyName(info->from_date_name, 32, from);
    copyName(info->to_date_name, 32, to);
    info->start_time = fromNumber(date);
    info->archive_flags = flags;

    ZE_REGINFO business, historyReg;
    std::memset(&business, 0, sizeof business);
    std::memset(&historyReg, 0, sizeof historyReg);
    // Both ids come from the fetched row, not from the arguments, so a search by either id fills
    // in both tables. If a lookup fails its code is returned as it is, with the names, time and
    // flags already set but the table names still empty.
    if ((rc = db_registration_find_by_id(conn, archiving, &business)) != 0 ||
        (rc = db_registration_find_by_id(conn, history, &historyReg)) != 0)
        return rc;
    DB_table_make_name(conn, business.owner, business.table, info->archiving_table);
    DB_table_make_name(conn, historyReg.owner, historyReg.table, info->history_table);
    // The row-id column is taken from the history table's registration, not from that of the
    // archived table.
    copyName(info->rowid_column, 32, historyReg.rowid_column);
    return 0;
}

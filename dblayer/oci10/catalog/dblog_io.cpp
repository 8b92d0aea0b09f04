// Log files: the per-owner tables and their rows, the connection's list of
// descriptors with their id buffers, creation, deletion and alteration, and
// the operations on whole log files. See dblog_io.h.

#include "dblog_io.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <initializer_list>
#include <new>
#include <string>
#include <vector>

#include <unistd.h>

#include "dbcache.h"
#include "dbconn.h"
#include "dberror.h"
#include "dbinstance_io.h"
#include "dblayer_cache.h"
#include "dblog_io_int.h"
#include "dboci.h"
#include "dbs_registry.h"
#include "dbutil.h"
#include "zeldata.h"
#include "zelerrlog.h"
#include "zelerror.h"
#include "zellayer.h"
#include "zelwstr.h"

using namespace dblog;

namespace {

// The ORA_ values are Oracle error numbers, positive as OCI reports them; the ZE_ values are
// negative engine codes. ddlCode and the fail functions translate the first kind into the second,
// so an Oracle number should not reach a caller.
enum {
    ZE_LOG_END = -4,
    ZE_NO_ROW_ID_COLUMN = -186,
    ZE_LOG_EXISTS = -252,
    ZE_LOG_OPEN = -253,
    ZE_LOG_TABLES_NOT_CREATED = -288,
    ORA_SEQUENCE_MISSING = 2289,
    ORA_NAME_USED = 955,
    ORA_TABLE_MISSING = 942,
    ORA_NO_PRIVILEGE = 1031,
    ORA_CURRVAL_UNDEFINED = 8002,
};

// ---- Texts --------------------------------------------------------------------

// The engine code of a failed DDL or plain statement by its Oracle number.
int ddlCode(int oracle) {
    // The numbers that callers branch on get engine codes of their own. 955, name already used,
    // becomes ZE_LAYER_EXISTS, which createSystemTables and grantOrRevoke accept and carry on. In
    // the default case a value from -999 to -1 is already an engine code and passes through, while
    // anything else, such as 904, becomes ZE_DBMS_ERROR.
    switch (oracle) {
    case 0:
        return 0;
    case ORA_TABLE_MISSING:
        return ZE_TABLE_NOEXIST;
    case ORA_NAME_USED:
        return ZE_LAYER_EXISTS;
    case ORA_NO_PRIVILEGE:
        return ZE_LOG_NOT_ACCESSIBLE;
    case 1403:
        return ZE_LOG_NOT_FOUND;
    case 1418:
        return ZE_INDEX_NOEXIST;
    default:
        return oracle < 0 && oracle > -1000 ? oracle : ZE_DBMS_ERROR;
    }
}

// A statement run once without binds: 0 or the engine code; a DBMS
// failure is recorded on the connection.
int run(_DB_ConnectionRecord* conn, const std::u16string& sql) {
    // A statement that changes no rows also answers 0, so callers for whom that matters look at
    // conn->ddl_row_count afterwards.
    int rc = db_execute_ddlsql(conn, sql.c_str(), 0, DB_EXEC_DEFAULT);
    return ddlCode(rc);
}

// ---- Statements with binds --------------------------------------------------------

// A descriptor freed on every way out.
struct Stmt {
    DB_SDA_DEF sda;
    Stmt(_DB_ConnectionRecord* conn, int binds, int defines) {
        db_sda_init(conn, &sda);
        sda.nbnd_cols = binds;
        sda.ndfn_cols = defines;
    }
    ~Stmt() { db_sda_free(&sda); }
    // The destructor frees the descriptor, so a copy would free it a second time.
    Stmt(const Stmt&) = delete;
    Stmt& operator=(const Stmt&) = delete;
    // -51 with the DBMS error recorded (or the mapped code of the ones the
    // callers tell apart).
    int fail(int rc) {
        // The error held by the descriptor comes first; rc counts only when the descriptor has
        // none and rc is positive. A call of fail(-1) after a refused bind thus gives
        // ZE_DBMS_ERROR, unless the descriptor names a missing table or sequence.
        DB_OCI_ERROR e = db_sda_oci_error(&sda);
        int oracle = e.code != 0 ? e.code : (rc > 0 ? rc : 0);
        // A missing table or sequence is not recorded on the connection, because callers treat it
        // as a state to handle: they answer not found or create the tables.
        if (oracle == ORA_TABLE_MISSING)
            return ZE_TABLE_NOEXIST;
        if (oracle == ORA_SEQUENCE_MISSING)
            return ZE_TABLE_NOEXIST;
        if (e.code != 0)
            dberr(sda.conn, e);
        return ZE_DBMS_ERROR;
    }
};

// A text bound as a value (UTF-16, zero-terminated).
struct TextBind {
    // The object owns both the text and the indicator that the statement points at, so it must not
    // move or end between the bind and the last fetch.
    std::u16string value;
    int16_t ind = 0;
    explicit TextBind(const std::u16string& v) : value(v) { ind = value.empty() ? -1 : 0; }
    int bind(DB_SDA_DEF* sda, const char* name) {
        // For an empty text the address is that of the terminator and the size is one unit; the
        // indicator then makes the value NULL.
        return db_sda_bind_by_name(sda, name, &value[0],
                                   static_cast<int32_t>((value.size() + 1) * sizeof(WCHAR)),
                                   oradrv::ext::STR, &ind, nullptr);
    }
};

int bindInt(DB_SDA_DEF* sda, const char* name, int32_t* value) {
    // Without an indicator the integer can never be NULL, and the variable behind value has to
    // live until the statement has run.
    return db_sda_bind_by_name(sda, name, value, 4, oradrv::ext::INT, nullptr, nullptr);
}

// One integer a query answers (0 when it answers no row).
int queryInt(_DB_ConnectionRecord* conn, const std::u16string& sql, const char* bind_name,
             int32_t bind_value, int32_t* out) {
    *out = 0;
    // A null bind_name means that the SQL has no placeholder; bind_value is then ignored.
    Stmt st(conn, bind_name ? 1 : 0, 1);
    int rc = db_sda_prepare_stmt(&st.sda, sql.c_str());
    if (rc != 0)
        return st.fail(rc);
    int32_t value = 0;
    int16_t ind = 0;
    if (bind_name && bindInt(&st.sda, bind_name, &bind_value) != 0)
        return st.fail(-1);
    if (db_sda_define_by_pos(&st.sda, 1, &value, 4, oradrv::ext::INT, &ind, nullptr, nullptr) != 0)
        return st.fail(-1);
    rc = db_sda_execute_and_fetch(&st.sda, 1);
    // No row, a NULL and a stored 0 all come out as 0, so this suits counts and not values where
    // those cases differ.
    if (rc == 1403)
        return 0;
    if (rc != 0)
        return st.fail(rc);
    *out = ind == -1 ? 0 : value;
    return 0;
}

} // namespace

// ---- Shared helpers (dblog_io_int.h) -------------------------------------------------

namespace dblog {

LogSystem* systemOf(_DB_ConnectionRecord* conn) {
    // Only a null connection is caught here. Code that uses the result without a test depends on
    // enter having run first.
    return conn ? conn->log_system : nullptr;
}

bool initialised(_DB_ConnectionRecord* conn) {
    LogSystem* s = systemOf(conn);
    return s && s->initialised;
}

std::u16string currentUser(_DB_ConnectionRecord* conn) {
    WCHAR user[DB_NAME_UNITS + 1] = {};
    // An empty result means that the user could not be read. parseName then refuses an unqualified
    // name, because the owner stays empty.
    if (DB_instance_get_real_user(conn, user) != 0)
        return std::u16string();
    return upper(user);
}

std::u16string upper(const std::u16string& s) {
    std::u16string out(s);
    // Only the letters a to z change, whatever the locale, so other characters are compared as
    // they were written.
    for (char16_t& c : out)
        if (c >= u'a' && c <= u'z')
            c = static_cast<char16_t>(c - u'a' + u'A');
    return out;
}

std::u16string fixed(const WCHAR* text, size_t units) {
    // Reading stops after units even without a terminator, so this also works on record fields
    // that are filled to the last unit. A result as long as units tells parseName that the text
    // did not fit.
    size_t n = 0;
    while (n < units && text[n])
        ++n;
    return std::u16string(text, n);
}

void put(WCHAR* out, size_t units, const std::u16string& s) {
    // units includes the terminator and a longer text is cut: with 5 units, ABCDEF is stored as
    // ABCD. units has to be at least 1, since the subtraction is unsigned.
    size_t n = std::min(s.size(), units - 1);
    std::memcpy(out, s.data(), n * sizeof(WCHAR));
    out[n] = 0;
}

// A name part: quoted parts keep their case (without the quotes), others
// are upper-cased; blanks around a part are dropped.
static std::u16string namePart(std::u16string p) {
    // Blanks are dropped before the quotes are looked at, so a quoted part with blanks around it
    // still counts as quoted. The part joe becomes JOE, while "My Log" in quotes becomes My Log
    // and keeps its inner blank.
    while (!p.empty() && p.front() == u' ')
        p.erase(p.begin());
    while (!p.empty() && p.back() == u' ')
        p.pop_back();
    if (p.size() >= 2 && p.front() == u'"' && p.back() == u'"')
        return p.substr(1, p.size() - 2);
    return upper(p);
}

int parseName(_DB_ConnectionRecord* conn, const WCHAR* name, const std::u16string& default_owner,
              LogName* out) {
    if (!name || !name[0])
        return ZE_INVALID_PARAM_VALUE;
    std::u16string text = fixed(name, ZE_LOGFILE_NAME_UNITS);
    if (text.size() >= ZE_LOGFILE_NAME_UNITS)
        return ZE_INVALID_PARAM_VALUE;
    // This owner only stands in for an unqualified name; a dot found below replaces it.
    std::u16string owner = default_owner.empty() ? currentUser(conn) : upper(default_owner);
    // Another separator than the dot is turned into one first.
    if (owner.find(u'\\') == std::u16string::npos && text.find(u'\\') != std::u16string::npos) {
        text[text.rfind(u'\\')] = u'.';
    } else {
        // The list order matters: the first separator of the list that occurs in the text is the
        // only one used, and its last occurrence becomes the dot. joe:log1 is read as joe.log1.
        for (char16_t sep : {u'|', u',', u':', u';', u'!', u' '}) {
            size_t at = text.find(sep);
            if (at != std::u16string::npos) {
                // A blank only separates when it stands between two words.
                if (sep == u' ' && (at == 0 || at + 1 >= text.size()))
                    break;
                text[text.rfind(sep)] = u'.';
                break;
            }
        }
    }
    // The last dot outside double quotes splits owner and name. In joe."a.b" that is the dot after
    // joe, because the second one is met while quoted is set.
    size_t dot = std::u16string::npos;
    bool quoted = false;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == u'"')
            quoted = !quoted;
        else if (text[i] == u'.' && !quoted)
            dot = i;
    }
    std::u16string base = dot == std::u16string::npos ? text : text.substr(dot + 1);
    if (dot != std::u16string::npos) {
        // The whole part before the split is treated as one name first: db.joe.log1 gives DB.JOE
        // here, and the next step keeps JOE.
        owner = namePart(text.substr(0, dot));
        // "db.owner.name": the database part is dropped.
        size_t inner = owner.rfind(u'.');
        if (inner != std::u16string::npos)
            owner = owner.substr(inner + 1);
    }
    out->owner = owner;
    out->name = namePart(base);
    // Empty or overlong parts are refused here, before put could shorten them into the name of
    // some other log file.
    if (out->name.empty() || out->owner.empty() || out->name.size() > kNameUnits ||
        out->owner.size() >= DB_NAME_UNITS)
        return ZE_INVALID_PARAM_VALUE;
    // Names go into statements as identifiers (owner) or values (name):
    // an owner is one plain word.
    for (char16_t c : out->owner)
        if (!(c == u'_' || c == u'$' || c == u'#' || (c >= u'0' && c <= u'9') ||
              (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z')))
            return ZE_INVALID_PARAM_VALUE;
    return 0;
}

bool mayWrite(_DB_ConnectionRecord* conn, const LogName& n) {
    // The right to write follows from the owner part alone, without a query: the current user's
    // log files and those under the instance owner.
    return n.owner == currentUser(conn) || n.owner == upper(conn->instance_owner);
}

std::u16string logfilesTable(const std::u16string& owner) {
    return F("%U.ZEL_logfiles", {owner});
}

std::u16string dataTable(const std::u16string& owner) {
    return F("%U.ZEL_logfile_data", {owner});
}

std::u16string fullName(const LogName& n) {
    // Records hold their logfile_name in this joined form, so entries are found by comparing the
    // full text.
    return F("%U.%U", {n.owner, n.name});
}

} // namespace dblog

namespace {

// ---- System tables --------------------------------------------------------------------

int createSystemTables(_DB_ConnectionRecord* conn, const std::u16string& user) {
    // The clauses of the user's log-file keyword.
    LogStorage storage;
    int read = logStorage(conn, user, true, &storage);
    if (read != 0)
        return read;
    if (!storage.found)
        ZES_print_zelerr(conn->error_log, 0,
                         "Warning: DBTUNE file does not contain either LOGFILE_DEFAULTS or "
                         "LOGFILE_%U keywords. ZEL logfile system tables will be created using "
                         "DBMS default values for user '%U'.\n",
                         user.c_str(), user.c_str());
    // Without an index clause the text stays empty and the two constraints are created without a
    // storage part.
    const std::u16string using_index = storage.logfiles_indexes.empty()
                                           ? std::u16string()
                                           : F("USING INDEX %U", {storage.logfiles_indexes});
    struct Step {
        std::u16string sql;
        const char* what;
        bool data_table; // the data table's indexes follow only a new table
    };
    // The order matters, since the indexes and grants name objects that earlier steps create. The
    // unique constraint on logfile_name is what lets registerRow notice a name that was taken
    // after the caller looked.
    const Step steps[] = {
        {F("CREATE TABLE %U.ZEL_logfiles (logfile_name NVARCHAR2(256) NOT NULL, logfile_id "
           "INTEGER NOT NULL, logfile_data_id INTEGER NOT NULL, registration_id INTEGER NOT "
           "NULL, flags INTEGER NOT NULL, session_tag INTEGER NOT NULL, logfile_data_db "
           "NVARCHAR2(32), logfile_data_owner NVARCHAR2(32), logfile_data_table NVARCHAR2(98), "
           "column_name NVARCHAR2(32), CONSTRAINT zel_logfiles_pk PRIMARY KEY (logfile_id) %U, "
           "CONSTRAINT zel_logfiles_uk UNIQUE (logfile_name) %U) %U",
           {user, using_index, using_index, storage.logfiles_table}),
         "ZEL_LOGFILES table", false},
        {F("CREATE TABLE %U.ZEL_logfile_data (  logfile_data_id INTEGER NOT NULL,  zel_row_id "
           "     INTEGER NOT NULL) %U",
           {user, storage.table}),
         "ZEL_LOGFILE_DATA table", true},
        {F("CREATE INDEX zel_logfile_data_idx1 ON %U.zel_logfile_data (logfile_data_id, "
           "zel_row_id) %U",
           {user, storage.index}),
         "ZEL_LOGFILE_DATA_IDX1 index", false},
        {F("CREATE INDEX zel_logfile_data_idx2 ON %U.zel_logfile_data (zel_row_id) %U",
           {user, storage.index2}),
         "ZEL_LOGFILE_DATA_IDX2 index", false},
        {F("CREATE SEQUENCE %U.zel_logfile_lid_gen", {user}), "ZE_LOGFILE_LID_GEN sequence", false},
        {F("GRANT SELECT ON %U.zel_logfiles TO PUBLIC", {user}), "GRANT SELECT ON ZEL_LOGFILES",
         false},
        {F("GRANT SELECT ON %U.zel_logfile_data TO PUBLIC", {user}),
         "GRANT SELECT ON ZEL_LOGFILE_DATA", false},
        {F("GRANT SELECT ON %U.zel_logfile_lid_gen TO PUBLIC", {user}),
         "GRANT SELECT ON ZEL_LOGFILE_LID_GEN", false},
    };
    // The index steps are recognised by _IDX in their label, so the labels are part of the logic
    // and not only text for the error log.
    bool skip_indexes = false;
    for (const Step& s : steps) {
        if (skip_indexes && std::strstr(s.what, "_IDX") != nullptr)
            continue;
        int oracle = db_execute_ddlsql(conn, s.sql.c_str(), 0, DB_EXEC_DEFAULT);
        int rc = ddlCode(oracle);
        if (rc == ZE_LAYER_EXISTS && s.data_table)
            skip_indexes = true;
        // An object that already exists counts as done, which lets the steps run over tables that
        // are partly or wholly there.
        if (rc == 0 || rc == ZE_LAYER_EXISTS)
            continue;
        const std::u16string what = F("%U", {user});
        ZES_print_zelerr(
            conn->error_log, 0,
            "Unable to create the %U.%s, error = %d.\nSQL:\n%U\n\nDBMS error code: %d\n",
            what.c_str(), s.what, rc, s.sql.c_str(), oracle);
        // The steps that succeeded before this one remain, since Oracle commits each DDL statement
        // by itself.
        return ZE_LOG_TABLES_NOT_CREATED;
    }
    if (LogSystem* sys = systemOf(conn))
        sys->tables_checked = 1;
    return commitUnlessUser(conn);
}

int ensureSystemTables(_DB_ConnectionRecord* conn, const std::u16string& owner) {
    LogSystem* sys = systemOf(conn);
    // Only the user's own tables are checked and created; for another owner a missing table shows
    // up in the later statement. After one success the flag spares the two queries until createLog
    // resets it.
    if (sys->tables_checked || owner != currentUser(conn))
        return 0;
    int32_t dummy = 0;
    // The counts are only probes: the number is thrown away, and what matters is whether the table
    // can be read.
    int rc =
        queryInt(conn, F("SELECT count(*) FROM %U", {logfilesTable(owner)}), nullptr, 0, &dummy);
    if (rc == 0)
        rc = queryInt(conn, F("SELECT count(*) FROM %U", {dataTable(owner)}), nullptr, 0, &dummy);
    if (rc == 0) {
        sys->tables_checked = 1;
        return 0;
    }
    // The failed probe may have left an error on the connection, and it must not look like the
    // result of the creation that follows.
    db_clear_zel_error(conn);
    return createSystemTables(conn, owner);
}

// ---- Rows of the log-file table -------------------------------------------------------

// One fetched row of an owner's log-file table: logfile_name, logfile_id,
// logfile_data_id, registration_id, flags, session_tag, column_name,
// logfile_data_owner and logfile_data_table, with their indicators.
struct LogRow {
    // The pointers lead into the fetch buffers of queryRows or into a ByNameBuffer, so logRecord
    // has to copy the row before the next fetch or before the statement is closed. ints holds the
    // log-file id, data id, registration id, flags and session tag, in that order.
    WCHAR* name; // kNameUnits + 1
    const int32_t* ints;
    const int16_t* inds; // 9
    WCHAR* column;       // ZE_LOGFILE_COLUMN_UNITS
    WCHAR* data_owner;   // ZE_LOGFILE_DB_UNITS
    WCHAR* data_table;   // ZE_LOGFILE_NAME_UNITS
};

// The record of a fetched row (its registration not yet read).
_ZE_LogFile logRecord(const std::u16string& owner, const LogRow& row) {
    _ZE_LogFile r;
    // Zeroing first leaves the registration, layer and pool id at 0. Later code reads a zero
    // registration id as not yet read, and a zero pool id as no pool table.
    std::memset(&r, 0, sizeof r);
    std::memcpy(r.tag, "LoG", 4);
    row.name[kNameUnits] = 0;
    put(r.logfile_name, ZE_LOGFILE_NAME_UNITS, F("%U.%U", {owner, row.name}));
    r.logfile_id = row.ints[0];
    r.logfile_data_id = row.ints[1];
    r.registration_id = row.ints[2];
    r.flags = row.ints[3];
    r.session_tag = static_cast<ULONG>(row.ints[4]);
    if (row.inds[6] != -1) {
        row.column[ZE_LOGFILE_COLUMN_UNITS - 1] = 0;
        put(r.spatial_column, ZE_LOGFILE_COLUMN_UNITS, row.column);
    }
    // The flag alone is not enough: both stored names have to be there as well. When one is
    // missing the record is put on the shared table and its storage bits are cleared, so that
    // later tests of the flags agree with the table name.
    const bool own_table = (r.flags & (DB_LOG_FLAG_STANDALONE | DB_LOG_FLAG_SESSION)) != 0;
    if (own_table && row.inds[7] != -1 && row.inds[8] != -1) {
        row.data_owner[ZE_LOGFILE_DB_UNITS - 1] = 0;
        row.data_table[ZE_LOGFILE_NAME_UNITS - 1] = 0;
        put(r.logfile_data_owner, ZE_LOGFILE_DB_UNITS, row.data_owner);
        put(r.logfile_data_table, ZE_LOGFILE_NAME_UNITS, row.data_table);
    } else {
        // Rows written before log files had tables of their own, and
        // every row of the shared table.
        r.flags &= ~(DB_LOG_FLAG_STANDALONE | DB_LOG_FLAG_SESSION | DB_LOG_FLAG_FULL_NAME);
        put(r.logfile_data_owner, ZE_LOGFILE_DB_UNITS, owner);
        put(r.logfile_data_table, ZE_LOGFILE_NAME_UNITS, u"ZEL_logfile_data");
    }
    return r;
}

// The rows of an owner's log-file table (with the clause and its one text
// bind, when given) as records; without data columns the rows of log files
// in session or stand-alone tables are left out.
int queryRows(_DB_ConnectionRecord* conn, const std::u16string& owner, const std::u16string& where,
              const std::u16string* name_bind, std::vector<_ZE_LogFile>* out,
              bool with_data = true) {
    out->clear();
    std::u16string sql = F("SELECT logfile_name, logfile_id, logfile_data_id, registration_id, "
                           "flags, session_tag, column_name, logfile_data_owner, "
                           "logfile_data_table FROM %U",
                           {logfilesTable(owner)});
    if (!where.empty())
        sql = F("%U WHERE %U", {sql, where});
    sql += u" ORDER BY logfile_id";
    Stmt st(conn, name_bind ? 1 : 0, 9);
    int rc = db_sda_prepare_stmt(&st.sda, sql.c_str());
    if (rc != 0)
        return st.fail(rc);
    // The bind object stands outside the if so that its text lives through all fetches, also when
    // there is no name to bind.
    TextBind nb(name_bind ? *name_bind : std::u16string());
    if (name_bind && nb.bind(&st.sda, ":log_name") != 0)
        return st.fail(-1);
    WCHAR name[kNameUnits + 1];
    WCHAR column[ZE_LOGFILE_COLUMN_UNITS];
    WCHAR data_owner[ZE_LOGFILE_DB_UNITS];
    WCHAR data_table[ZE_LOGFILE_NAME_UNITS];
    int32_t ints[5] = {};
    int16_t inds[9] = {};
    int bad = db_sda_define_by_pos(&st.sda, 1, name, sizeof name, oradrv::ext::STR, &inds[0],
                                   nullptr, nullptr);
    // The five integers sit at positions 2 to 6 and use indicators 1 to 5. So inds[k] belongs to
    // position k + 1 throughout, which logRecord relies on when it reads inds[6], inds[7] and
    // inds[8].
    for (int i = 0; i < 5 && bad == 0; ++i)
        bad = db_sda_define_by_pos(&st.sda, 2 + i, &ints[i], 4, oradrv::ext::INT, &inds[1 + i],
                                   nullptr, nullptr);
    if (bad == 0)
        bad = db_sda_define_by_pos(&st.sda, 7, column, sizeof column, oradrv::ext::STR, &inds[6],
                                   nullptr, nullptr);
    if (bad == 0)
        bad = db_sda_define_by_pos(&st.sda, 8, data_owner, sizeof data_owner, oradrv::ext::STR,
                                   &inds[7], nullptr, nullptr);
    if (bad == 0)
        bad = db_sda_define_by_pos(&st.sda, 9, data_table, sizeof data_table, oradrv::ext::STR,
                                   &inds[8], nullptr, nullptr);
    if (bad != 0)
        return st.fail(-1);
    rc = db_sda_execute_and_fetch(&st.sda, 1);
    while (rc == 0) {
        LogRow row{name, ints, inds, column, data_owner, data_table};
        // The raw flags are tested because logRecord clears the storage bits of a row that lacks
        // its table names. With with_data false such a row is left out as well.
        const bool own_table = (ints[3] & (DB_LOG_FLAG_STANDALONE | DB_LOG_FLAG_SESSION)) != 0;
        _ZE_LogFile r = logRecord(owner, row);
        if (with_data || !own_table)
            out->push_back(r);
        rc = db_sda_fetch(&st.sda, 1);
    }
    if (rc != 1403)
        return st.fail(rc);
    return 0;
}

// Fills each record's registration and target table from the registry (a
// registration read once serves the records after it).
void fillRegistrations(_DB_ConnectionRecord* conn, std::vector<_ZE_LogFile>* rows) {
    for (size_t i = 0; i < rows->size(); ++i) {
        _ZE_LogFile& r = (*rows)[i];
        bool lent = false;
        for (size_t j = 0; j < i && !lent; ++j) {
            const _ZE_LogFile& e = (*rows)[j];
            // A record lends its registration only when its own read succeeded; a registration id
            // of 0 marks one that failed or was not tried.
            if (e.registration_id == r.registration_id && e.registration.id != 0) {
                r.registration = e.registration;
                std::memcpy(r.table_name, e.table_name, sizeof r.table_name);
                // Two layer targets of one table name one layer.
                if ((r.flags & DB_LOG_FLAG_LAYER) && (e.flags & DB_LOG_FLAG_LAYER)) {
                    r.layer_id = e.layer_id;
                    std::memcpy(r.spatial_column, e.spatial_column, sizeof r.spatial_column);
                }
                lent = true;
            }
        }
        if (lent || r.registration_id <= 0)
            continue;
        ZE_REGINFO reg;
        std::memset(&reg, 0, sizeof reg);
        // A registration that cannot be read leaves this one record without a table name, and the
        // remaining records are still filled.
        if (db_registration_find_by_id(conn, r.registration_id, &reg) != 0)
            continue;
        r.registration = reg;
        put(r.table_name, ZE_LOGFILE_NAME_UNITS,
            F("%U.%U", {fixed(reg.owner, 32), fixed(reg.table, 160)}));
        // A layer target: the layer of the table gives its column and id.
        if (r.flags & DB_LOG_FLAG_LAYER) {
            _ZE_LayerRecord* layer = nullptr;
            if (DB_layer_get_info_by_table_name(conn, nullptr, reg.table, nullptr, reg.owner,
                                                &layer) == 0 &&
                layer != nullptr) {
                r.layer_id = layer->layer_id;
                put(r.spatial_column, ZE_LOGFILE_COLUMN_UNITS,
                    fixed(layer->spatial_column, ZE_LOGFILE_COLUMN_UNITS));
            } else {
                // A layer that is not found is no failure of the read, so the error left by the
                // lookup is cleared.
                DB_instance_clear_xerr(conn);
            }
        }
    }
}

// The connection's entry of a log file (not available), or null.
LogEntry* listedEntry(_DB_ConnectionRecord* conn, const LogName& n) {
    // Open and closed entries both match; available ones are skipped because their log files count
    // as deleted. A pool table's log file has no stored row, so this list is the only place where
    // it can be found.
    const std::u16string full = fullName(n);
    for (LogEntry* e = systemOf(conn)->head; e; e = e->next)
        if (!e->available && fixed(e->record.logfile_name, ZE_LOGFILE_NAME_UNITS) == full)
            return e;
    return nullptr;
}

// The rows of an owner's log-file table a clause selects: -43 when there
// are none (or no table).
int someRows(_DB_ConnectionRecord* conn, const std::u16string& owner, const std::u16string& where,
             const std::u16string* bind, std::vector<_ZE_LogFile>* rows) {
    int rc = queryRows(conn, owner, where, bind, rows);
    if (rc == ZE_TABLE_NOEXIST) {
        db_clear_zel_error(conn);
        return ZE_LOG_NOT_FOUND;
    }
    if (rc != 0)
        return rc;
    return rows->empty() ? ZE_LOG_NOT_FOUND : 0;
}

int keptRowByName(_DB_ConnectionRecord* conn, const LogName& n, std::vector<_ZE_LogFile>* rows);

int readByName(_DB_ConnectionRecord* conn, const LogName& n, _ZE_LogFile* out) {
    // The connection's own entry goes before the stored row. It saves the query and also finds
    // pool-table log files, which exist nowhere else.
    if (LogEntry* e = listedEntry(conn, n)) {
        *out = e->record;
        return 0;
    }
    const std::u16string full = fullName(n);
    std::vector<_ZE_LogFile> rows;
    // One's own log files by the kept read; another owner's by a read of
    // that owner's table.
    int rc = n.owner == currentUser(conn)
                 ? keptRowByName(conn, n, &rows)
                 : someRows(conn, n.owner, u"logfile_name = :log_name", &n.name, &rows);
    if (rc != 0)
        return rc;
    // A deleted log file whose row and table wait for reuse is gone.
    for (LogEntry* e = systemOf(conn)->head; e; e = e->next)
        if (e->available && e->record.logfile_id == rows.front().logfile_id &&
            fixed(e->record.logfile_name, ZE_LOGFILE_NAME_UNITS) == full)
            return ZE_LOG_NOT_FOUND;
    // There is at least one row here, since both reads answer ZE_LOG_NOT_FOUND for an empty
    // result.
    fillRegistrations(conn, &rows);
    *out = rows.front();
    return 0;
}

// A kept statement that failed is freed: -37 for a missing table or
// sequence, else -51 with the Oracle error recorded.
int keptFailed(_DB_ConnectionRecord* conn, CachedStatementSlot* slot, int rc) {
    // The error is copied out before the slot is freed, because it belongs to the descriptor that
    // the free ends.
    const DB_OCI_ERROR e = db_sda_oci_error(&slot->sda);
    const int oracle = e.code != 0 ? e.code : (rc > 0 ? rc : 0);
    if (oracle != ORA_TABLE_MISSING && oracle != ORA_SEQUENCE_MISSING && e.code != 0)
        dberr(conn, e);
    db_cache_slot_free(conn, slot);
    return oracle == ORA_TABLE_MISSING || oracle == ORA_SEQUENCE_MISSING ? ZE_TABLE_NOEXIST
                                                                         : ZE_DBMS_ERROR;
}

// A statement kept in one of the connection's cache slots between uses,
// for one owner's table (prepared again for another owner; closed after
// each use with ZELDISLOGCUR set, and by the connection's cursor limit).
// Its bind buffer begins with that owner's name.
template <class Buffer, class Bind>
int keptSlot(_DB_ConnectionRecord* conn, int index, const std::u16string& owner,
             const std::u16string& sql, int binds, int defines, Bind bind,
             CachedStatementSlot** out_slot, Buffer** out_buffer) {
    // The cast holds because each slot index is used with one Buffer type only. Another use of the
    // same index has to keep that type.
    CachedStatementSlot* slot = &conn->cache.fixed[index];
    auto* buffer = static_cast<Buffer*>(slot->bind_buffer);
    // The owner's name is part of the SQL text, so a statement prepared for JOE cannot serve ANN.
    // It is freed, the cursor count is lowered, and the code below prepares a new one with a new
    // buffer.
    if (slot->in_use && (buffer == nullptr || fixed(buffer->owner, DB_NAME_UNITS + 1) != owner)) {
        db_cache_slot_free(conn, slot);
        --conn->cache.cursors_used;
        buffer = nullptr;
    }
    if (!slot->in_use) {
        // A statement closed between uses may have left its buffer in the slot, and that one is
        // taken again. The buffer is on the heap because the binds point into it over many
        // executions, long after this call has returned.
        if (buffer == nullptr) {
            buffer = static_cast<Buffer*>(std::calloc(1, sizeof(Buffer)));
            if (buffer == nullptr)
                return ZE_OUT_OF_SVMEM;
            slot->bind_buffer = buffer;
        }
        put(buffer->owner, DB_NAME_UNITS + 1, owner);
        db_sda_init(conn, &slot->sda);
        slot->sda.nbnd_cols = binds;
        slot->sda.ndfn_cols = defines;
        int rc = db_sda_prepare_stmt(&slot->sda, sql.c_str());
        if (rc == 0 && bind(&slot->sda, buffer) != 0)
            rc = -1;
        // cursors_used has not been raised yet on this path, so it is not lowered either, unlike
        // in keptDone.
        if (rc != 0)
            return keptFailed(conn, slot, rc);
        slot->in_use = 1;
        ++conn->cache.cursors_used;
    }
    ++slot->hits;
    *out_slot = slot;
    *out_buffer = buffer;
    return 0;
}

// The kept statement's use ended: rc 0 applies the cache's cursor rules, a
// failure frees the statement (keptFailed's code).
int keptDone(_DB_ConnectionRecord* conn, CachedStatementSlot* slot, int rc) {
    // Each successful keptSlot has to be followed by one keptDone. On failure it takes back the
    // cursor that keptSlot counted and frees the slot, so the next use prepares again.
    if (rc != 0) {
        --conn->cache.cursors_used;
        return keptFailed(conn, slot, rc);
    }
    db_cache_disable_held_cursor(conn, slot);
    db_cache_check_max_cursors(conn, slot);
    return 0;
}

// The bind buffers of the kept statements that name a log file: the
// owner of the table, the name and its indicator (and, for the rename, the
// row's id, registration and flags).
struct NameBuffer {
    // Values go into the buffer after keptSlot has returned, not before, because only then is it
    // known which buffer the statement reads from.
    WCHAR owner[DB_NAME_UNITS + 1];
    WCHAR name[ZE_LOGFILE_NAME_UNITS];
    int16_t ind;
};
struct RenameBuffer {
    WCHAR owner[DB_NAME_UNITS + 1];
    WCHAR name[ZE_LOGFILE_NAME_UNITS];
    int16_t ind;
    int32_t id, reg, flags;
};

// A text of a kept statement's buffer, bound with its indicator; an empty
// text goes as NULL.
int bindText(DB_SDA_DEF* sda, const char* placeholder, WCHAR* text, size_t units, int16_t* ind) {
    return db_sda_bind_by_name(sda, placeholder, text, static_cast<int32_t>(units * sizeof(WCHAR)),
                               oradrv::ext::STR, ind, nullptr);
}
void putText(WCHAR* text, size_t units, int16_t* ind, const std::u16string& value) {
    // Text and indicator are set together each time, since the buffer still holds both from the
    // statement's last use.
    put(text, units, value);
    *ind = value.empty() ? -1 : 0;
}
int bindName(DB_SDA_DEF* sda, const char* placeholder, WCHAR* name, int16_t* ind) {
    return bindText(sda, placeholder, name, ZE_LOGFILE_NAME_UNITS, ind);
}
void putName(WCHAR* name, int16_t* ind, const std::u16string& value) {
    putText(name, ZE_LOGFILE_NAME_UNITS, ind, value);
}

// The bind buffer of the kept registration insert.
struct RegisterBuffer {
    WCHAR owner[DB_NAME_UNITS + 1];
    WCHAR name[ZE_LOGFILE_NAME_UNITS];
    WCHAR column[ZE_LOGFILE_COLUMN_UNITS];
    WCHAR data_owner[ZE_LOGFILE_DB_UNITS];
    WCHAR data_table[ZE_LOGFILE_NAME_UNITS];
    int16_t name_ind, column_ind, data_owner_ind, data_table_ind;
    int32_t id, data_id, reg, flags, session;
};

// The buffer of the kept next-id statement: the owner whose sequence it
// names, the fetched id and its indicator.
struct NextIdBuffer {
    WCHAR owner[DB_NAME_UNITS + 1];
    int32_t value;
    int16_t ind;
};

// The next log-file id of the owner's sequence, by a kept statement.
int nextLogId(_DB_ConnectionRecord* conn, const std::u16string& owner, int32_t* id) {
    *id = 0;
    CachedStatementSlot* slot = nullptr;
    NextIdBuffer* buffer = nullptr;
    int rc = keptSlot(
        conn, DB_CUR_SELECT_LOG_LID_GEN_SEQUENCE, owner,
        F("SELECT %U.zel_logfile_lid_gen.NEXTVAL FROM DUAL", {owner}), 0, 1,
        [](DB_SDA_DEF* sda, NextIdBuffer* b) {
            return db_sda_define_by_pos(sda, 1, &b->value, 4, oradrv::ext::INT, &b->ind, nullptr,
                                        nullptr);
        },
        &slot, &buffer);
    if (rc != 0)
        return rc;
    rc = db_sda_execute_and_fetch(&slot->sda, 1);
    // Without a row the buffer would still show the number of the previous call, so the indicator
    // is set to NULL by hand and the id becomes 0.
    if (rc == 1403)
        buffer->ind = -1;
    if (rc != 0 && rc != 1403)
        return keptDone(conn, slot, rc);
    *id = buffer->ind != -1 ? buffer->value : 0;
    return keptDone(conn, slot, 0);
}

// The buffer of the kept by-name read of one's own log-file table: the
// owner, the bound name and the defines of one row.
struct ByNameBuffer {
    WCHAR owner[DB_NAME_UNITS + 1];
    WCHAR name[ZE_LOGFILE_NAME_UNITS];
    int16_t name_ind;
    WCHAR row_name[kNameUnits + 1];
    int32_t ints[5];
    // The tenth indicator belongs to logfile_data_db, which stands at position 8 of this query.
    // Keeping it at the end leaves indicators 0 to 8 in the layout that LogRow and logRecord
    // expect.
    int16_t inds[10];
    WCHAR column[ZE_LOGFILE_COLUMN_UNITS];
    WCHAR data_db[ZE_LOGFILE_DB_UNITS];
    WCHAR data_owner[ZE_LOGFILE_DB_UNITS];
    WCHAR data_table[ZE_LOGFILE_NAME_UNITS];
};

// The row of one of the connection user's log files by its name, read by
// a statement kept between lookups: -43 when there is none (or no table).
int keptRowByName(_DB_ConnectionRecord* conn, const LogName& n, std::vector<_ZE_LogFile>* rows) {
    rows->clear();
    CachedStatementSlot* slot = nullptr;
    ByNameBuffer* b = nullptr;
    int rc = keptSlot(
        conn, DB_CUR_LOGFILE_QUERY, n.owner,
        F("SELECT logfile_name, logfile_id, logfile_data_id, registration_id, flags, session_tag, "
          "column_name, logfile_data_db, logfile_data_owner, logfile_data_table FROM %U WHERE "
          "logfile_name = :log_name",
          {logfilesTable(n.owner)}),
        1, 10,
        [](DB_SDA_DEF* sda, ByNameBuffer* k) {
            int bad = bindName(sda, ":log_name", k->name, &k->name_ind);
            if (bad == 0)
                bad = db_sda_define_by_pos(sda, 1, k->row_name, sizeof k->row_name,
                                           oradrv::ext::STR, &k->inds[0], nullptr, nullptr);
            for (int i = 0; i < 5 && bad == 0; ++i)
                bad = db_sda_define_by_pos(sda, 2 + i, &k->ints[i], 4, oradrv::ext::INT,
                                           &k->inds[1 + i], nullptr, nullptr);
            if (bad == 0)
                bad = db_sda_define_by_pos(sda, 7, k->column, sizeof k->column, oradrv::ext::STR,
                                           &k->inds[6], nullptr, nullptr);
            if (bad == 0)
                bad = db_sda_define_by_pos(sda, 8, k->data_db, sizeof k->data_db, oradrv::ext::STR,
                                           &k->inds[9], nullptr, nullptr);
            if (bad == 0)
                bad = db_sda_define_by_pos(sda, 9, k->data_owner, sizeof k->data_owner,
                                           oradrv::ext::STR, &k->inds[7], nullptr, nullptr);
            if (bad == 0)
                bad = db_sda_define_by_pos(sda, 10, k->data_table, sizeof k->data_table,
                                           oradrv::ext::STR, &k->inds[8], nullptr, nullptr);
            return bad;
        },
        &slot, &b);
    if (rc == ZE_TABLE_NOEXIST) {
        db_clear_zel_error(conn);
        return ZE_LOG_NOT_FOUND;
    }
    if (rc != 0)
        return rc;
    // The statement reads the name from its buffer when it executes, so a new name needs no new
    // bind.
    putName(b->name, &b->name_ind, n.name);
    rc = db_sda_execute_and_fetch(&slot->sda, 1);
    // Finding nothing is a normal use of the statement, so 0 goes to keptDone and the slot stays
    // ready for the next lookup.
    if (rc == 1403) {
        keptDone(conn, slot, 0);
        return ZE_LOG_NOT_FOUND;
    }
    if (rc != 0) {
        // keptDone frees the slot here, so slot and b must not be used afterwards. The table can
        // vanish between two uses of the kept statement, hence the same not-found answer as at the
        // prepare.
        rc = keptDone(conn, slot, rc);
        if (rc == ZE_TABLE_NOEXIST) {
            db_clear_zel_error(conn);
            return ZE_LOG_NOT_FOUND;
        }
        return rc;
    }
    // The row is copied into a record before keptDone, which may close the statement.
    LogRow row{b->row_name, b->ints, b->inds, b->column, b->data_owner, b->data_table};
    rows->push_back(logRecord(n.owner, row));
    // The name is unique: the statement is done with its one row.
    return keptDone(conn, slot, 0);
}

// The kept delete of a log file's ids from its owner's shared data table:
// the owner and the bound data id.
struct DataDeleteBuffer {
    WCHAR owner[DB_NAME_UNITS + 1];
    int32_t data_id;
};

int keptDeleteData(_DB_ConnectionRecord* conn, const std::u16string& owner, int32_t data_id) {
    CachedStatementSlot* slot = nullptr;
    DataDeleteBuffer* b = nullptr;
    int rc = keptSlot(
        conn, DB_CUR_LOGFILE_DATA_DELETE, owner,
        F("DELETE FROM %U WHERE logfile_data_id = :data_id", {dataTable(owner)}), 1, 0,
        [](DB_SDA_DEF* sda, DataDeleteBuffer* k) { return bindInt(sda, ":data_id", &k->data_id); },
        &slot, &b);
    if (rc != 0)
        return rc;
    // Nothing is committed here; deleteData and purgeTemporary do that, and purgeTemporary once
    // for all its rows. Deleting no rows is also a success.
    b->data_id = data_id;
    rc = db_sda_execute_stmt(&slot->sda, 1, DB_EXEC_DEFAULT);
    return keptDone(conn, slot, rc);
}

// Registers the record under its owner and name: the new id becomes its
// log-file and data id.
int registerRow(_DB_ConnectionRecord* conn, const LogName& n, _ZE_LogFile* r) {
    int32_t id = 0;
    // The id is drawn before the insert, so a registration that fails leaves a gap in the
    // sequence.
    int rc = nextLogId(conn, n.owner, &id);
    if (rc != 0)
        return rc;
    LogSystem* sys = systemOf(conn);
    // A persistent log file carries tag 0. A temporary one carries the tag by which purgeTemporary
    // later decides whose rows may go.
    int32_t session = (r->flags & DB_LOG_FLAG_PERSISTENT) ? 0 : sys->session_tag;
    int32_t reg_id = r->registration_id;
    int32_t flags = r->flags & ~DB_LOG_FLAG_FULL_NAME;
    // A log file in the shared table is stored with NULL for data owner and data table. logRecord
    // puts the owner and the shared table's name back when the row is read.
    const bool own_table = (flags & (DB_LOG_FLAG_STANDALONE | DB_LOG_FLAG_SESSION)) != 0;
    CachedStatementSlot* slot = nullptr;
    RegisterBuffer* b = nullptr;
    rc = keptSlot(
        conn, DB_CUR_LOGFILE_INSERT, n.owner,
        F("INSERT INTO %U (logfile_name,logfile_id,logfile_data_id,registration_id,flags,"
          "session_tag,column_name,logfile_data_db,logfile_data_owner,logfile_data_table) VALUES "
          "(:name,:id,:data_id,:reg_id,:flags,:ses_tag, :col_name, NULL, :data_owner, "
          ":data_table)",
          {logfilesTable(n.owner)}),
        9, 0,
        [](DB_SDA_DEF* sda, RegisterBuffer* k) {
            return bindName(sda, ":name", k->name, &k->name_ind) != 0 ||
                   bindInt(sda, ":id", &k->id) != 0 || bindInt(sda, ":data_id", &k->data_id) != 0 ||
                   bindInt(sda, ":reg_id", &k->reg) != 0 ||
                   bindInt(sda, ":flags", &k->flags) != 0 ||
                   bindInt(sda, ":ses_tag", &k->session) != 0 ||
                   bindText(sda, ":col_name", k->column, ZE_LOGFILE_COLUMN_UNITS, &k->column_ind) !=
                       0 ||
                   bindText(sda, ":data_owner", k->data_owner, ZE_LOGFILE_DB_UNITS,
                            &k->data_owner_ind) != 0 ||
                   bindText(sda, ":data_table", k->data_table, ZE_LOGFILE_NAME_UNITS,
                            &k->data_table_ind);
        },
        &slot, &b);
    if (rc != 0)
        return rc;
    putName(b->name, &b->name_ind, n.name);
    putText(b->column, ZE_LOGFILE_COLUMN_UNITS, &b->column_ind,
            fixed(r->spatial_column, ZE_LOGFILE_COLUMN_UNITS));
    putText(b->data_owner, ZE_LOGFILE_DB_UNITS, &b->data_owner_ind,
            own_table ? fixed(r->logfile_data_owner, ZE_LOGFILE_DB_UNITS) : std::u16string());
    putText(b->data_table, ZE_LOGFILE_NAME_UNITS, &b->data_table_ind,
            own_table ? fixed(r->logfile_data_table, ZE_LOGFILE_NAME_UNITS) : std::u16string());
    // Both ids start with the same value. Later truncateLog can give the data id a new one, while
    // the log-file id keeps naming the row.
    b->id = b->data_id = id;
    b->reg = reg_id;
    b->flags = flags;
    b->session = session;
    rc = db_sda_execute_stmt(&slot->sda, 1, DB_EXEC_DEFAULT);
    // A unique key: the name was taken meanwhile (the statement stays).
    if (rc != 0 && db_sda_oci_error(&slot->sda).code == 1) {
        keptDone(conn, slot, 0);
        return ZE_LOG_EXISTS;
    }
    if ((rc = keptDone(conn, slot, rc)) != 0)
        return rc;
    rc = commitUnlessUser(conn);
    if (rc != 0)
        return rc;
    // The caller's record changes only after the insert and the commit step have gone through, so
    // a failed registration leaves it as it was.
    put(r->logfile_name, ZE_LOGFILE_NAME_UNITS, fullName(n));
    r->logfile_id = id;
    r->logfile_data_id = id;
    r->session_tag = static_cast<ULONG>(session);
    r->flags = flags;
    std::memset(r->logfile_data_db, 0, sizeof r->logfile_data_db);
    if (!own_table) {
        r->logfile_pool_id = 0;
        put(r->logfile_data_owner, ZE_LOGFILE_DB_UNITS, n.owner);
        put(r->logfile_data_table, ZE_LOGFILE_NAME_UNITS, u"ZEL_logfile_data");
    }
    return 0;
}

// Deletes a log file's ids from its table.
int deleteData(_DB_ConnectionRecord* conn, const _ZE_LogFile& r) {
    if (conn->user_transaction)
        ZES_print_zelerr(conn->error_log, 0,
                         "\nS_delete_logfile_data_table_by_id() USER Transaction Logfile Delete - "
                         "No Commit on Delete\n");
    // The shared data table's rows go by the kept statement of its owner.
    const bool shared = (r.flags & (DB_LOG_FLAG_STANDALONE | DB_LOG_FLAG_SESSION)) == 0;
    // The kept statement always deletes by data id from an owner's shared table. A record without
    // a data owner, or one in another table, gets a statement built for its own storage.
    const std::u16string owner = fixed(r.logfile_data_owner, ZE_LOGFILE_DB_UNITS);
    int rc = shared && !owner.empty() && r.logfile_pool_id <= 0
                 ? keptDeleteData(conn, owner, r.logfile_data_id)
                 : run(conn, F("DELETE FROM %U%U", {dataTableOf(r), dataIdTerm(r, " WHERE ")}));
    return rc == 0 ? commitUnlessUser(conn) : rc;
}

// Empties a log file: one in a table of its own empties that table (or its
// rows of the session table); in the shared table, immediate delete mode
// deletes its rows and deferred mode gives it a new data id, leaving the old
// rows for the orphan purge.
int truncateLog(_DB_ConnectionRecord* conn, const LogName& n, _ZE_LogFile* r) {
    if (r->flags & (DB_LOG_FLAG_STANDALONE | DB_LOG_FLAG_SESSION))
        return emptyOwnData(conn, *r);
    if (r->flags & DB_LOG_FLAG_DELETE_IMMEDIATE)
        return deleteData(conn, *r);
    int32_t id = 0;
    int rc = nextLogId(conn, n.owner, &id);
    if (rc != 0)
        return rc;
    // The row keeps its id and only points at other data: log file 12 with data id 12 becomes log
    // file 12 with, say, data id 40. The ids stored under 12 no longer belong to any row.
    rc = run(conn, F("UPDATE %U SET logfile_data_id = %d WHERE logfile_id = %d",
                     {logfilesTable(n.owner), id, r->logfile_id}));
    if (rc != 0)
        return rc;
    r->logfile_data_id = id;
    // Entries hold their own copies of the record. Without this update an open writer would go on
    // inserting under the old data id, where the orphan purge would delete the ids.
    // runEntryStatement notices the new id and prepares its statements again.
    for (LogEntry* e = systemOf(conn)->head; e; e = e->next)
        if (e->record.logfile_id == r->logfile_id && sameOwner(e->record, n.owner))
            e->record.logfile_data_id = id;
    return commitUnlessUser(conn);
}

// ---- The connection's list -----------------------------------------------------------

LogEntry* entryOf(_DB_ConnectionRecord* conn, LONG fdes) {
    // Descriptor numbers start at 1. A closed or available entry keeps its number but cannot be
    // reached through it until DB_log_open opens the entry again.
    if (fdes < 1)
        return nullptr;
    for (LogEntry* e = systemOf(conn)->head; e; e = e->next)
        if (e->number == fdes && e->open && !e->available)
            return e;
    return nullptr;
}

bool isOpen(_DB_ConnectionRecord* conn, const LogName& n) {
    // Only this connection's entries are looked at, so a log file that another connection has open
    // is not noticed.
    const std::u16string full = fullName(n);
    for (LogEntry* e = systemOf(conn)->head; e; e = e->next)
        if (e->open && fixed(e->record.logfile_name, ZE_LOGFILE_NAME_UNITS) == full)
            return true;
    return false;
}

void unlink(_DB_ConnectionRecord* conn, LogEntry* gone) {
    // Walking with a pointer to the link lets the head be removed like any other entry. The entry
    // is deleted too, so a caller that still needs its record has to copy it first.
    LogEntry** at = &systemOf(conn)->head;
    while (*at && *at != gone)
        at = &(*at)->next;
    if (*at)
        *at = gone->next;
    delete gone;
}

// ---- Id buffers ------------------------------------------------------------------------

// The entry's own statements: the insert of ids into its data table and
// the delete of ids from it, each executed over an array of up to one batch
// of ids (with the data id in every row where the table has that column).
// A statement is prepared on first use and kept while the entry is open;
// one for another table or data id is prepared again.
struct EntryStatement {
    DB_SDA_DEF sda;
    // ready is set from the initialisation on and not only after a good prepare, so it also says
    // that the descriptor has to be freed.
    bool ready = false;
    std::u16string table;
    int32_t data_id = 0;
};

} // namespace

namespace dblog {

struct LogEntryStatements {
    // The id arrays live beside the statements because the binds keep their addresses from one
    // execution to the next. The object must therefore stay at one place for as long as either
    // statement is ready.
    EntryStatement insert, del;
    int32_t ids[DB_LOG_BATCH];
    int32_t data_ids[DB_LOG_BATCH];
};

void freeEntryStatements(LogEntryStatements* statements) {
    if (statements == nullptr)
        return;
    for (EntryStatement* st : {&statements->insert, &statements->del})
        if (st->ready)
            db_sda_free(&st->sda);
    delete statements;
}

} // namespace dblog

namespace {

void closeEntryStatements(LogEntry* e) {
    freeEntryStatements(e->statements);
    // The null makes the next use of a reopened entry allocate and prepare again.
    e->statements = nullptr;
}

// -51 with the DBMS error recorded (-37 for a missing table); the statement
// is freed.
int entryFailed(EntryStatement* st, int rc) {
    const DB_OCI_ERROR err = db_sda_oci_error(&st->sda);
    const int oracle = err.code != 0 ? err.code : (rc > 0 ? rc : 0);
    if (err.code != 0 && oracle != ORA_TABLE_MISSING)
        dberr(st->sda.conn, err);
    db_sda_free(&st->sda);
    st->ready = false;
    return oracle == ORA_TABLE_MISSING ? ZE_TABLE_NOEXIST : ZE_DBMS_ERROR;
}

// Runs one of the entry's statements over ids[0 .. n): prepared (and its
// arrays bound) when it is not ready for this table and data id.
int runEntryStatement(_DB_ConnectionRecord* conn, LogEntry* e, bool insert, const int32_t* ids,
                      size_t n) {
    // Most of this state is needed only by writers, so it is made at the first write and not when
    // the entry is opened.
    if (e->statements == nullptr)
        e->statements = new LogEntryStatements();
    LogEntryStatements* k = e->statements;
    EntryStatement* st = insert ? &k->insert : &k->del;
    const std::u16string table = dataTableOf(e->record);
    const bool with_id = hasDataId(e->record);
    const int32_t data_id = with_id ? e->record.logfile_data_id : 0;
    // Both values can change while the entry is open: truncateLog gives a new data id and
    // makePersistent moves the ids to another table. The comparison catches either case, and the
    // statement is prepared again for the new place.
    if (st->ready && (st->table != table || st->data_id != data_id)) {
        db_sda_free(&st->sda);
        st->ready = false;
    }
    if (!st->ready) {
        std::u16string sql;
        if (insert)
            sql = with_id ? F("INSERT INTO %U (logfile_data_id,zel_row_id) VALUES (:data_id, "
                              ":zel_row_id) ",
                              {table})
                          : F("INSERT INTO %U (zel_row_id) VALUES (:zel_row_id) ", {table});
        else
            sql = with_id ? F("DELETE FROM %U WHERE logfile_data_id = :data_id AND zel_row_id = "
                              ":zel_row_id",
                              {table})
                          : F("DELETE FROM %U WHERE zel_row_id = :zel_row_id", {table});
        db_sda_init(conn, &st->sda);
        st->sda.nbnd_cols = with_id ? 2 : 1;
        st->ready = true;
        int rc = db_sda_prepare_stmt(&st->sda, sql.c_str());
        if (rc != 0)
            return entryFailed(st, rc);
        // The arrays are bound once with a stride of 4 bytes. Later batches only change what they
        // contain, and the row count goes to the execute.
        if ((with_id &&
             db_sda_bind_array_of_struct(&st->sda, ":data_id", k->data_ids, 4, oradrv::ext::INT,
                                         nullptr, nullptr, 4, 0, 0) != 0) ||
            db_sda_bind_array_of_struct(&st->sda, ":zel_row_id", k->ids, 4, oradrv::ext::INT,
                                        nullptr, nullptr, 4, 0, 0) != 0)
            return entryFailed(st, -1);
        st->table = table;
        st->data_id = data_id;
    }
    // Each round copies one batch into the bound array. With a batch of 100, a call with 250 ids
    // executes 100, 100 and 50 rows.
    for (size_t at = 0; at < n; at += DB_LOG_BATCH) {
        const size_t rows = n - at < size_t(DB_LOG_BATCH) ? n - at : size_t(DB_LOG_BATCH);
        for (size_t i = 0; i < rows; ++i) {
            k->ids[i] = ids[at + i];
            k->data_ids[i] = data_id;
        }
        const int rc = db_sda_execute_stmt(&st->sda, static_cast<uint32_t>(rows), DB_EXEC_DEFAULT);
        if (rc != 0) {
            if (insert)
                ZES_print_zelerr(conn->error_log, 0, "Error adding ids to logfile (%d).\n", rc);
            return entryFailed(st, rc);
        }
    }
    return 0;
}

int flushAdds(_DB_ConnectionRecord* conn, LogEntry* e) {
    if (e->mode == 0)
        return ZE_LOG_NOT_ACCESSIBLE;
    // pending holds one kind of id at a time and delete_pending says which. If the ids wait for
    // deletion there is nothing to add, and flushDeletes takes them.
    if (e->pending.empty() || e->delete_pending)
        return 0;
    // The entry's insert runs over the pending ids as one array.
    int rc = runEntryStatement(conn, e, true, e->pending.data(), e->pending.size());
    if (rc != 0)
        return e->last_error = rc;
    rc = commitUnlessUser(conn);
    if (rc != 0)
        return e->last_error = rc;
    // The ids leave the buffer only after the insert and the commit step have succeeded. After a
    // failure they stay pending and last_error keeps the code.
    e->pending.clear();
    e->last_error = 0;
    return 0;
}

int flushDeletes(_DB_ConnectionRecord* conn, LogEntry* e) {
    if (e->mode == 0)
        return ZE_LOG_NOT_ACCESSIBLE;
    if (!e->delete_pending)
        return 0;
    // The mark is taken off before the delete runs and the buffer is emptied after it, whatever
    // the result. The buffer is then free for ids to add, and a failure remains only in last_error
    // and the return code.
    e->delete_pending = false;
    if (e->pending.empty())
        return 0;
    // The entry's delete runs over the pending ids as one array.
    int rc = runEntryStatement(conn, e, false, e->pending.data(), e->pending.size());
    e->pending.clear();
    if (rc == 0)
        rc = commitUnlessUser(conn);
    e->last_error = rc;
    return rc;
}

int flushBoth(_DB_ConnectionRecord* conn, LogEntry* e) {
    // At most one of the two calls has work to do, since the buffer never mixes ids to add with
    // ids to delete.
    int rc = flushAdds(conn, e);
    if (rc == 0)
        rc = flushDeletes(conn, e);
    return rc;
}

// Writes the pending ids of every writer of the log file.
int flushWritersOf(_DB_ConnectionRecord* conn, int32_t logfile_id, const std::u16string& owner) {
    // Queries see only the table and not the buffers, so this has to run before anything is
    // counted. The first failure stops the walk.
    for (LogEntry* e = systemOf(conn)->head; e; e = e->next) {
        if (e->open && e->mode != 0 && e->record.logfile_id == logfile_id &&
            sameOwner(e->record, owner)) {
            int rc = flushBoth(conn, e);
            if (rc != 0)
                return rc;
        }
    }
    return 0;
}

int countData(_DB_ConnectionRecord* conn, const _ZE_LogFile& r, LONG* count) {
    int32_t n = 0;
    // DISTINCT is needed because nothing keeps an id from being added twice: the stored ids 7, 7
    // and 9 count as 2.
    int rc = hasDataId(r)
                 ? queryInt(conn,
                            F("SELECT count(DISTINCT zel_row_id) FROM  %U WHERE logfile_data_id = "
                              ":id",
                              {dataTableOf(r)}),
                            ":id", r.logfile_data_id, &n)
                 : queryInt(conn, F("SELECT count(DISTINCT zel_row_id) FROM  %U", {dataTableOf(r)}),
                            nullptr, 0, &n);
    *count = rc == 0 ? n : 0;
    return rc;
}

// ---- Entries of temporary log files in tables of their own -----------------------------------

// A new entry (closed, not available) that marks a temporary log file of
// this connection.
int keepEntry(_DB_ConnectionRecord* conn, const _ZE_LogFile& r) {
    LogSystem* s = systemOf(conn);
    LogEntry* e = new LogEntry();
    // The number comes from the counter that descriptors use as well. If DB_log_open later takes
    // this entry, the number becomes the descriptor.
    e->number = ++s->entry_counter;
    e->record = r;
    e->mode = 1;
    e->next = s->head;
    s->head = e;
    return 0;
}

// The available entry a new temporary log file takes over: the first of
// its name, else the last that is not a session entry, else the first.
LogEntry* takeAvailable(_DB_ConnectionRecord* conn, const LogName& n, _ZE_LogFile* r) {
    // Only the new record is filled in here; reuseEntry changes the entry. An entry of the same
    // name goes first because its stored row still holds that name, and renaming another row to it
    // would break the unique key.
    const std::u16string full = fullName(n);
    LogEntry *named = nullptr, *last_own = nullptr, *first = nullptr;
    for (LogEntry* e = systemOf(conn)->head; e; e = e->next) {
        if (!e->available)
            continue;
        if (!first)
            first = e;
        if (!named && fixed(e->record.logfile_name, ZE_LOGFILE_NAME_UNITS) == full)
            named = e;
        if ((e->record.flags & DB_LOG_FLAG_SESSION) == 0)
            last_own = e;
    }
    LogEntry* e = named ? named : last_own ? last_own : first;
    if (!e)
        return nullptr;
    const _ZE_LogFile& old = e->record;
    r->logfile_id = old.logfile_id;
    // Log-file id and data id are equal for these entries: both creation paths set them to one
    // value, and truncateLog gives a new data id only to log files in the shared table.
    r->logfile_data_id = old.logfile_id;
    r->session_tag = old.session_tag;
    r->logfile_pool_id = old.logfile_pool_id;
    std::memcpy(r->logfile_data_db, old.logfile_data_db, sizeof r->logfile_data_db);
    std::memcpy(r->logfile_data_owner, old.logfile_data_owner, sizeof r->logfile_data_owner);
    std::memcpy(r->logfile_data_table, old.logfile_data_table, sizeof r->logfile_data_table);
    // The target bits come from the new request and all others from the old entry, so the log file
    // keeps the storage kind of the table it takes over.
    r->flags = (old.flags & ~DB_LOG_TARGET_BITS) | (r->flags & DB_LOG_TARGET_BITS);
    return e;
}

// The entry taken over becomes the new log file's: its row renamed (and
// pointed at the new target) when it has one.
int reuseEntry(_DB_ConnectionRecord* conn, const LogName& n, LogEntry* e, _ZE_LogFile* r) {
    e->available = false;
    e->open = false;
    put(r->logfile_name, ZE_LOGFILE_NAME_UNITS, fullName(n));
    std::memcpy(r->tag, "LoG", 4);
    // A pool table's log file has no stored row, so taking it over changes only the entry in
    // memory.
    if (r->logfile_pool_id <= 0) {
        CachedStatementSlot* slot = nullptr;
        RenameBuffer* b = nullptr;
        int rc = keptSlot(
            conn, DB_CUR_UPDATE_LOGFILE_NAME, n.owner,
            F("UPDATE %U SET logfile_name = :logfile_name, registration_id = "
              ":reg_id, flags = :flags WHERE logfile_id = :log_id ",
              {logfilesTable(n.owner)}),
            4, 0,
            [](DB_SDA_DEF* sda, RenameBuffer* k) {
                return bindName(sda, ":logfile_name", k->name, &k->ind) != 0 ||
                       bindInt(sda, ":reg_id", &k->reg) != 0 ||
                       bindInt(sda, ":flags", &k->flags) != 0 || bindInt(sda, ":log_id", &k->id);
            },
            &slot, &b);
        if (rc != 0)
            return rc;
        putName(b->name, &b->ind, n.name);
        b->id = r->logfile_id;
        b->reg = r->registration_id;
        b->flags = r->flags;
        rc = db_sda_execute_stmt(&slot->sda, 1, DB_EXEC_DEFAULT);
        // The row count is read before keptDone, which may close the statement. An update that
        // matches nothing is a success for Oracle, so a count of 0 is what shows that the row is
        // gone.
        const int32_t changed = rc == 0 ? slot->sda.rpc : 0;
        if ((rc = keptDone(conn, slot, rc)) != 0)
            return rc;
        if (changed < 1)
            return ZE_LOG_NOT_FOUND;
        rc = commitUnlessUser(conn);
        if (rc != 0)
            return rc;
    }
    e->record = *r;
    return 0;
}

int deleteRow(_DB_ConnectionRecord* conn, const LogName& n);

// Before a log file is registered under a name, an available entry of that
// name goes with its row and its table.
int removeAvailable(_DB_ConnectionRecord* conn, const LogName& n) {
    const std::u16string full = fullName(n);
    LogEntry* e = systemOf(conn)->head;
    while (e && !(e->available && fixed(e->record.logfile_name, ZE_LOGFILE_NAME_UNITS) == full))
        e = e->next;
    if (!e)
        return 0;
    // The copy is needed because unlink deletes the entry, while its tables are given back
    // afterwards.
    const _ZE_LogFile r = e->record;
    int rc = 0;
    if ((r.flags & DB_LOG_FLAG_SESSION) && r.logfile_pool_id <= 0)
        rc = emptyOwnData(conn, r);
    if (rc == 0 && r.logfile_pool_id <= 0)
        rc = deleteRow(conn, n);
    // A row that is already missing is the state wanted here, so it does not stop the creation of
    // the new log file.
    if (rc == ZE_LOG_NOT_FOUND) {
        db_clear_zel_error(conn);
        rc = 0;
    }
    unlink(conn, e);
    if (rc == 0)
        rc = giveBackTables(conn, r, true);
    return rc == 0 ? commitUnlessUser(conn) : rc;
}

int insertIds(_DB_ConnectionRecord* conn, const _ZE_LogFile& to, const std::u16string& ids);

// A temporary log file in a table of its own made persistent: its ids
// move into its owner's shared table, its row follows (a pool table's log
// file is registered now, under a new id), and its table is given back.
int makePersistent(_DB_ConnectionRecord* conn, const LogName& n, const _ZE_LogFile& current,
                   int32_t new_flags) {
    // moved describes the new place and current the old one. Both are needed to the end: the ids
    // are read from current's table, and that table is emptied and given back last.
    _ZE_LogFile moved = current;
    moved.flags =
        new_flags & ~(DB_LOG_FLAG_STANDALONE | DB_LOG_FLAG_SESSION | DB_LOG_FLAG_FULL_NAME);
    moved.logfile_pool_id = 0;
    moved.session_tag = 0;
    put(moved.logfile_data_owner, ZE_LOGFILE_DB_UNITS, n.owner);
    put(moved.logfile_data_table, ZE_LOGFILE_NAME_UNITS, u"ZEL_logfile_data");
    int rc = ensureSystemTables(conn, n.owner);
    if (rc != 0)
        return rc;
    // The id of a pool table's log file was made up by this connection and has no row, so
    // registerRow gives it a stored one. Other log files already have a row, which is changed in
    // place and keeps its ids.
    if (current.logfile_pool_id > 0) {
        rc = registerRow(conn, n, &moved);
    } else {
        rc = run(conn, F("UPDATE %U SET flags = %d, session_tag = 0, logfile_data_owner = NULL, "
                         "logfile_data_table = NULL WHERE logfile_id = %d",
                         {logfilesTable(n.owner), moved.flags, current.logfile_id}));
        // The update answers success even when no row has this id, so the count decides.
        if (rc == 0 && conn->ddl_row_count < 1)
            rc = ZE_LOG_NOT_FOUND;
    }
    // The ids are copied before anything is removed from the old table, and a failed copy returns
    // before that removal.
    if (rc == 0)
        rc = insertIds(conn, moved, idsOf(current));
    if (rc != 0)
        return rc;
    // The old table: the log file's rows of the session table, or its whole
    // table.
    if (current.flags & DB_LOG_FLAG_SESSION)
        rc = emptyOwnData(conn, current);
    else if (current.logfile_pool_id > 0)
        rc = truncatePoolTable(conn, current.logfile_pool_id);
    LogSystem* s = systemOf(conn);
    // next is read first because unlink deletes the entry. An open entry stays with the moved
    // record, so its descriptor goes on working; a closed one was only the mark of a temporary log
    // file and is removed.
    for (LogEntry* e = s->head; e;) {
        LogEntry* next = e->next;
        if (!e->available && e->record.logfile_id == current.logfile_id &&
            sameOwner(e->record, fixed(current.logfile_data_owner, ZE_LOGFILE_DB_UNITS))) {
            e->record = moved;
            if (!e->open)
                unlink(conn, e);
        }
        e = next;
    }
    if (rc == 0)
        rc = giveBackTables(conn, current, true);
    return rc == 0 ? commitUnlessUser(conn) : rc;
}

// ---- Creation and deletion ------------------------------------------------------------------

int createLog(_DB_ConnectionRecord* conn, const LogName& n, _ZE_LogFile* r) {
    // Whatever storage the caller's record names is dropped, since the place of the ids is decided
    // below.
    r->logfile_pool_id = 0;
    std::memset(r->logfile_data_db, 0, sizeof r->logfile_data_db);
    std::memset(r->logfile_data_owner, 0, sizeof r->logfile_data_owner);
    std::memset(r->logfile_data_table, 0, sizeof r->logfile_data_table);
    // The target: its registration by the table's name.
    if (r->registration_id == 0 || r->registration.id == 0) {
        // A record that already brings its registration, as those from derivedRecord do, skips
        // this lookup. Others are identified by their table name alone.
        const std::u16string table = fixed(r->table_name, ZE_LOGFILE_NAME_UNITS);
        if (table.empty())
            return ZE_TABLE_NOEXIST;
        ZE_REGINFO reg;
        std::memset(&reg, 0, sizeof reg);
        int rc = db_registration_find_by_name(conn, table.c_str(), &reg);
        if (rc == DB_REG_NOT_REGISTERED)
            return ZE_TABLE_NOEXIST;
        if (rc != 0)
            return rc;
        if (reg.id == 0)
            return ZE_TABLE_NOEXIST;
        r->registration = reg;
        r->registration_id = reg.id;
        put(r->table_name, ZE_LOGFILE_NAME_UNITS,
            F("%U.%U", {fixed(reg.owner, 32), fixed(reg.table, 160)}));
    }
    r->registration_id = r->registration.id;
    // A record without any target bit is taken as one on the table.
    if ((r->flags & DB_LOG_TARGET_BITS) == 0)
        r->flags |= DB_LOG_FLAG_TABLE;
    // A table target needs bit 0x1 in the registration's flags. Other targets are let through
    // without this test.
    if ((r->flags & DB_LOG_FLAG_TABLE) && (r->registration.flags & 0x1) == 0)
        return ZE_NO_ROW_ID_COLUMN;
    if ((r->flags & DB_LOG_FLAG_COLUMN) && r->spatial_column[0] == 0)
        return ZE_INVALID_PARAM_VALUE;
    // Where the ids go: a temporary log file of the connection's own user
    // takes over a deleted one's entry and table, or gets a table of its
    // own; every other log file keeps them in its owner's shared table.
    LogSystem* s = systemOf(conn);
    r->flags &= ~(DB_LOG_FLAG_STANDALONE | DB_LOG_FLAG_SESSION | DB_LOG_FLAG_FULL_NAME);
    // Only the user's own temporary log files get a table to themselves. Persistent ones, and
    // those made under the instance owner by another user, go to the shared table.
    const bool temporary_own =
        (r->flags & DB_LOG_FLAG_PERSISTENT) == 0 && n.owner == currentUser(conn);
    bool shared = true;
    int rc = 0;
    if (temporary_own) {
        if (LogEntry* e = takeAvailable(conn, n, r))
            return reuseEntry(conn, n, e, r);
        rc = chooseDataTable(conn, r, &shared);
        if (rc != 0)
            return rc;
    }
    // These ids count down from 2147483647, so the first is 2147483646. The owner's sequence
    // counts up from the low end, which keeps the two kinds apart.
    if (!shared && r->logfile_pool_id > 0) {
        // A pool table's log file is known to this connection alone.
        r->logfile_id = r->logfile_data_id = --s->temp_id;
        r->session_tag = static_cast<ULONG>(s->session_tag);
        put(r->logfile_name, ZE_LOGFILE_NAME_UNITS, fullName(n));
        std::memcpy(r->tag, "LoG", 4);
        return keepEntry(conn, *r);
    }
    // A deleted log file whose row waits for reuse still occupies its name in the table. Without
    // this step the unique key would refuse the insert in registerRow.
    rc = removeAvailable(conn, n);
    if (rc != 0)
        return rc;
    rc = ensureSystemTables(conn, n.owner);
    if (rc != 0)
        return rc;
    rc = registerRow(conn, n, r);
    // tables_checked can be out of date when the tables were dropped after the check. The tables
    // are then created again and the registration is tried once more, not in a loop.
    if (rc == ZE_TABLE_NOEXIST && n.owner == currentUser(conn)) {
        db_clear_zel_error(conn);
        systemOf(conn)->tables_checked = 0;
        rc = createSystemTables(conn, n.owner);
        if (rc == 0)
            rc = registerRow(conn, n, r);
    }
    if (rc != 0)
        return rc;
    std::memcpy(r->tag, "LoG", 4);
    // A log file in a table of its own needs an entry to mark it as this connection's; one in the
    // shared table is found again through its row.
    return shared ? 0 : keepEntry(conn, *r);
}

// Deletes the row of a log file by name: -43 when there is none.
int deleteRow(_DB_ConnectionRecord* conn, const LogName& n) {
    CachedStatementSlot* slot = nullptr;
    NameBuffer* b = nullptr;
    int rc = keptSlot(
        conn, DB_CUR_LOGFILE_DELETE, n.owner,
        F("DELETE FROM %U WHERE logfile_name = :log_name ", {logfilesTable(n.owner)}), 1, 0,
        [](DB_SDA_DEF* sda, NameBuffer* k) { return bindName(sda, ":log_name", k->name, &k->ind); },
        &slot, &b);
    if (rc != 0)
        return rc;
    putName(b->name, &b->ind, n.name);
    rc = db_sda_execute_stmt(&slot->sda, 1, DB_EXEC_DEFAULT);
    // Deleting nothing is a success for Oracle, so the row count decides, read before keptDone can
    // close the statement. The commit is left to the callers.
    const int32_t deleted = rc == 0 ? slot->sda.rpc : 0;
    if ((rc = keptDone(conn, slot, rc)) != 0)
        return rc;
    return deleted < 1 ? ZE_LOG_NOT_FOUND : 0;
}

int deleteLog(_DB_ConnectionRecord* conn, const LogName& n) {
    // A temporary log file in a table of its own: its entry stays, emptied
    // and available to the connection's next temporary log file, unless it
    // holds a pool table that no other log file needs.
    if (LogEntry* e = listedEntry(conn, n)) {
        if (e->record.flags & (DB_LOG_FLAG_STANDALONE | DB_LOG_FLAG_SESSION)) {
            // The stored row, if there is one, stays for the next temporary log file. From here on
            // the lookups have to treat the name as gone, which they do by testing available.
            e->available = true;
            e->open = false;
            int rc = emptyOwnData(conn, e->record);
            if (rc != 0)
                return rc;
            if (e->record.logfile_pool_id > 0 && sessionLogCount(conn) == 0 &&
                !conn->hold_log_pool_tables) {
                rc = giveBackTables(conn, e->record, false);
                if (rc != 0)
                    return rc;
                unlink(conn, e);
            }
            return 0;
        }
    }
    _ZE_LogFile r;
    // The record is read before its row goes, because the data id and the delete mode are still
    // needed afterwards.
    int rc = readByName(conn, n, &r);
    if (rc != 0)
        return rc;
    rc = deleteRow(conn, n);
    if (rc != 0)
        return rc;
    // In deferred mode the ids stay under a data id that no row names any more, until
    // db_log_purge_deleted_data removes them.
    if (r.flags & DB_LOG_FLAG_DELETE_IMMEDIATE)
        return deleteData(conn, r);
    return commitUnlessUser(conn);
}

// The record of a result made from `from` under a new name: ids, session
// and storage cleared, persistence and delete mode kept.
_ZE_LogFile derivedRecord(const _ZE_LogFile& from, const LogName& name) {
    _ZE_LogFile r = from;
    put(r.logfile_name, ZE_LOGFILE_NAME_UNITS, fullName(name));
    r.session_tag = 0;
    r.logfile_id = r.logfile_data_id = r.logfile_pool_id = 0;
    r.flags &= ~(DB_LOG_FLAG_STANDALONE | DB_LOG_FLAG_SESSION | DB_LOG_FLAG_FULL_NAME);
    return r;
}

// Writes the ids a query answers (one column zel_row_id) into a log file.
int insertIds(_DB_ConnectionRecord* conn, const _ZE_LogFile& to, const std::u16string& ids) {
    // The query becomes the subquery ids_, so its one column has to be called zel_row_id. DISTINCT
    // removes repeats within the query but not ids that the target already holds.
    const std::u16string sql =
        hasDataId(to) ? F("INSERT INTO %U ( logfile_data_id, zel_row_id) SELECT DISTINCT %d, "
                          "ids_.zel_row_id FROM (%U) ids_",
                          {dataTableOf(to), to.logfile_data_id, ids})
                      : F("INSERT INTO %U ( zel_row_id) SELECT DISTINCT ids_.zel_row_id FROM (%U) "
                          "ids_",
                          {dataTableOf(to), ids});
    int rc = run(conn, sql);
    return rc == 0 ? commitUnlessUser(conn) : rc;
}

int copyData(_DB_ConnectionRecord* conn, const _ZE_LogFile& from, const _ZE_LogFile& to) {
    return insertIds(conn, to, idsOf(from));
}

// The guard of every public function: the log system and the connection's
// errors cleared.
int enter(_DB_ConnectionRecord* conn) {
    if (!conn)
        return ZE_INVALID_POINTER;
    if (!initialised(conn))
        return ZE_LOG_NOT_ACCESSIBLE;
    // Errors of earlier calls are dropped here. A caller that wants to keep one over a call to a
    // public function has to save it, as DB_stream_query_rowid_by_uuid does.
    db_clear_zel_error(conn);
    return 0;
}

// The frame of an operation on one log file by name: the log system, the
// name parsed, the owner rule when it writes, memory failures as -12.
template <class Body>
int onLog(_DB_ConnectionRecord* conn, const WCHAR* name, bool writes, Body body) {
    int rc = enter(conn);
    if (rc != 0)
        return rc;
    if (!name || !name[0])
        return ZE_INVALID_PARAM_VALUE;
    LogName n;
    rc = parseName(conn, name, std::u16string(), &n);
    if (rc != 0)
        return rc;
    // The owner rule is applied before body runs, so a refused call has changed nothing.
    if (writes && !mayWrite(conn, n))
        return ZE_LOG_NOT_ACCESSIBLE;
    try {
        return body(n);
    } catch (const std::bad_alloc&) {
        return ZE_OUT_OF_SVMEM;
    }
}

} // namespace

namespace dblog {

bool sameOwner(const _ZE_LogFile& r, const std::u16string& owner) {
    // Log-file ids come from a sequence per owner, so 12 can exist under JOE and under ANN. An id
    // by itself does not identify a log file, which is why the entry searches test the owner as
    // well.
    return fixed(r.logfile_data_owner, ZE_LOGFILE_DB_UNITS) == owner;
}

int enterLog(_DB_ConnectionRecord* conn) {
    return enter(conn);
}

LogEntry* openEntry(_DB_ConnectionRecord* conn, LONG fdes) {
    return entryOf(conn, fdes);
}

int flushEntry(_DB_ConnectionRecord* conn, LogEntry* e) {
    return flushBoth(conn, e);
}

} // namespace dblog

// ---- The log system ---------------------------------------------------------------------

int DB_log_init(_DB_ConnectionRecord* conn) {
    if (!conn)
        return ZE_INVALID_POINTER;
    // A log system that already exists is kept with its entries; only the tag and the starting
    // value for pool ids are set again.
    if (!conn->log_system) {
        conn->log_system = new (std::nothrow) LogSystem();
        if (!conn->log_system)
            return ZE_OUT_OF_SVMEM;
    }
    LogSystem* s = conn->log_system;
    // Without a server id the tag is made from the process id and the clock: process 12345 at a
    // time ending in 6789 gives 2345 * 10000 + 6789 = 23456789. It never has more than eight
    // digits, the width that DB_log_make_name pads to.
    s->session_tag =
        conn->zel_id > 0
            ? conn->zel_id
            : static_cast<int32_t>((getpid() % 10000) * 10000 + std::time(nullptr) % 10000);
    // createLog lowers this value before each use, so the number itself is never given out.
    s->temp_id = 2147483647;
    s->initialised = 1;
    return 0;
}

int DB_log_system_tables_exist(_DB_ConnectionRecord*) {
    return 0;
}

int DB_log_system_tables_create(_DB_ConnectionRecord* conn) {
    if (!conn)
        return ZE_INVALID_POINTER;
    // This works without an initialised log system, because createSystemTables sets its flag only
    // when there is one.
    return createSystemTables(conn, currentUser(conn));
}

int DB_log_make_name(_DB_ConnectionRecord* conn, WCHAR* name) {
    int rc = enter(conn);
    if (rc != 0)
        return rc;
    if (!name)
        return ZE_INVALID_PARAM_VALUE;
    LogSystem* s = systemOf(conn);
    char tag[32];
    // Tag 42 with the counter at 3 gives XX00000042_3 behind the user's name and a dot. The
    // counter keeps names apart within the connection, and the tag keeps them apart between
    // sessions.
    std::snprintf(tag, sizeof tag, "XX%.8d_%d", static_cast<int>(s->session_tag),
                  static_cast<int>(s->name_counter++));
    std::u16string t = currentUser(conn) + u".";
    for (const char* p = tag; *p; ++p)
        t += static_cast<char16_t>(*p);
    put(name, ZE_LOGFILE_NAME_UNITS, t);
    return 0;
}

int DB_log_get_by_name(_DB_ConnectionRecord* conn, const WCHAR* name, _ZE_LogFile* record) {
    int rc = enter(conn);
    if (rc != 0)
        return rc;
    if (!record)
        return ZE_INVALID_PARAM_VALUE;
    LogName n;
    rc = parseName(conn, name, std::u16string(), &n);
    if (rc != 0)
        return rc;
    return readByName(conn, n, record);
}

namespace {

int listOut(std::vector<_ZE_LogFile>& rows, _ZE_LogFile** list, LONG* count) {
    // An empty result leaves the null list and the zero count that listStart has set.
    if (rows.empty())
        return 0;
    // The list is one malloc block of plain records, which DB_log_free_list gives back with a
    // single free.
    _ZE_LogFile* out = static_cast<_ZE_LogFile*>(std::malloc(rows.size() * sizeof(_ZE_LogFile)));
    if (!out)
        return ZE_OUT_OF_SVMEM;
    std::memcpy(out, rows.data(), rows.size() * sizeof(_ZE_LogFile));
    *list = out;
    *count = static_cast<LONG>(rows.size());
    return 0;
}

int listOwner(_DB_ConnectionRecord* conn, const WCHAR* owner, std::u16string* out) {
    std::u16string o =
        owner && owner[0] ? upper(fixed(owner, DB_NAME_UNITS + 1)) : currentUser(conn);
    // parseName serves as the check of the owner here: joe is tried as JOE.X, and only a single
    // plain word passes. The X is thrown away.
    LogName check;
    int rc = parseName(conn, (o + u".X").c_str(), std::u16string(), &check);
    if (rc != 0)
        return rc;
    *out = check.owner;
    return 0;
}

} // namespace

namespace {

// A listing of the owner's log files (the current user's when empty), of
// one registration when registration is above 0: a missing log-file table
// lists nothing.
int listLogs(_DB_ConnectionRecord* conn, const WCHAR* owner, LONG registration, _ZE_LogFile** list,
             LONG* count) {
    std::u16string o;
    int rc = listOwner(conn, owner, &o);
    if (rc != 0)
        return rc;
    try {
        std::vector<_ZE_LogFile> rows;
        const std::u16string where =
            registration > 0 ? F("registration_id = %d", {registration}) : std::u16string();
        // The false leaves out stored rows whose ids lie in session or stand-alone tables, other
        // sessions' included. This connection's own ones are added from its entries below.
        rc = queryRows(conn, o, where, nullptr, &rows, false);
        if (rc == ZE_TABLE_NOEXIST) {
            db_clear_zel_error(conn);
            rows.clear();
        } else if (rc != 0) {
            return rc;
        }
        fillRegistrations(conn, &rows);
        // Then the connection's own temporary log files in tables of their
        // own, once each.
        const std::u16string prefix = o + u".";
        // A log file can have several entries when it is open more than once, so the ids already
        // listed are remembered.
        std::vector<int32_t> seen;
        for (LogEntry* e = systemOf(conn)->head; e; e = e->next) {
            const _ZE_LogFile& r = e->record;
            // The prefix ends with the dot, so the owner JOE does not pick up JOEY.LOG1. Available
            // entries are skipped because their log files are deleted.
            if (e->available || (r.flags & (DB_LOG_FLAG_STANDALONE | DB_LOG_FLAG_SESSION)) == 0 ||
                (registration > 0 && r.registration_id != registration) ||
                fixed(r.logfile_name, ZE_LOGFILE_NAME_UNITS).compare(0, prefix.size(), prefix) !=
                    0 ||
                std::find(seen.begin(), seen.end(), r.logfile_id) != seen.end())
                continue;
            seen.push_back(r.logfile_id);
            rows.push_back(r);
        }
        return listOut(rows, list, count);
    } catch (const std::bad_alloc&) {
        return ZE_OUT_OF_SVMEM;
    }
}

int listStart(_DB_ConnectionRecord* conn, _ZE_LogFile** list, LONG* count) {
    int rc = enter(conn);
    if (rc != 0)
        return rc;
    if (!list || !count)
        return ZE_INVALID_PARAM_VALUE;
    *list = nullptr;
    *count = 0;
    return 0;
}

} // namespace

int DB_log_get_by_owner(_DB_ConnectionRecord* conn, const WCHAR* owner, _ZE_LogFile** list,
                        LONG* count) {
    int rc = listStart(conn, list, count);
    return rc != 0 ? rc : listLogs(conn, owner, 0, list, count);
}

int DB_log_get_by_table(_DB_ConnectionRecord* conn, const WCHAR* owner, const WCHAR* table,
                        _ZE_LogFile** list, LONG* count) {
    int rc = listStart(conn, list, count);
    if (rc != 0)
        return rc;
    if (!table || !table[0])
        return ZE_INVALID_PARAM_VALUE;
    // owner is the owner of the log files, not of the table: the table is found through its
    // registration, and the listing is then limited to that registration's id.
    ZE_REGINFO reg;
    std::memset(&reg, 0, sizeof reg);
    rc = db_registration_find_by_name(conn, table, &reg);
    if (rc == DB_REG_NOT_REGISTERED)
        return ZE_TABLE_NOEXIST;
    if (rc != 0)
        return rc;
    if (reg.id <= 0)
        return ZE_TABLE_NOEXIST;
    return listLogs(conn, owner, reg.id, list, count);
}

void DB_log_free_list(_ZE_LogFile* list) {
    std::free(list);
}

// ---- Creation, deletion, alteration ---------------------------------------------------------

int DB_log_create(_DB_ConnectionRecord* conn, _ZE_LogFile* record) {
    // A null connection is let through to onLog, so it is reported as an invalid pointer before
    // the record is looked at.
    if (conn && !record)
        return ZE_INVALID_PARAM_VALUE;
    return onLog(conn, record ? record->logfile_name : nullptr, true, [&](const LogName& n) {
        _ZE_LogFile existing;
        // Any failed lookup is taken as a free name. If the name exists after all, the unique key
        // still stops the insert in registerRow.
        if (readByName(conn, n, &existing) == 0)
            return static_cast<int>(ZE_LOG_EXISTS);
        db_clear_zel_error(conn);
        return createLog(conn, n, record);
    });
}

int DB_log_delete(_DB_ConnectionRecord* conn, const WCHAR* name) {
    return onLog(conn, name, true, [&](const LogName& n) {
        // An open log file is refused, because its descriptors would be left pointing at ids and a
        // row that are gone.
        return isOpen(conn, n) ? static_cast<int>(ZE_LOG_OPEN) : deleteLog(conn, n);
    });
}

int DB_log_alter(_DB_ConnectionRecord* conn, const _ZE_LogFile* record) {
    if (conn && !record)
        return ZE_INVALID_PARAM_VALUE;
    return onLog(conn, record ? record->logfile_name : nullptr, true, [&](const LogName& n) {
        _ZE_LogFile current;
        int rc = readByName(conn, n, &current);
        if (rc != 0)
            return rc;
        const int32_t own = DB_LOG_FLAG_STANDALONE | DB_LOG_FLAG_SESSION;
        if (current.flags & own) {
            // Persistence cannot be given to a log file in a table of its own by changing flags
            // alone: that table belongs to the session, so the ids have to move to the shared
            // table.
            if (record->flags & DB_LOG_FLAG_PERSISTENT)
                return makePersistent(conn, n, current, record->flags);
            // It stays where it is: only its other flags change.
            const int32_t kept =
                (record->flags & ~(own | DB_LOG_FLAG_FULL_NAME)) | (current.flags & own);
            // A pool table's log file has no row to update, so for it only the entries below
            // change.
            if (current.logfile_pool_id <= 0) {
                rc = run(conn, F("UPDATE %U SET flags = %d WHERE logfile_id = %d",
                                 {logfilesTable(n.owner), kept, current.logfile_id}));
                if (rc == 0)
                    rc = commitUnlessUser(conn);
                if (rc != 0)
                    return rc;
            }
            for (LogEntry* e = systemOf(conn)->head; e; e = e->next)
                if (e->record.logfile_id == current.logfile_id && !e->available)
                    e->record.flags = kept;
            return 0;
        }
        const int32_t flags =
            record->flags & ~(DB_LOG_FLAG_STANDALONE | DB_LOG_FLAG_SESSION | DB_LOG_FLAG_FULL_NAME);
        // A persistent log file belongs to no session; a temporary one to
        // this connection's.
        const int32_t session = (flags & DB_LOG_FLAG_PERSISTENT) ? 0 : systemOf(conn)->session_tag;
        rc = run(conn, F("UPDATE %U SET flags = %d, session_tag = %d WHERE logfile_id = %d",
                         {logfilesTable(n.owner), flags, session, current.logfile_id}));
        // An update that finds no row is a success for Oracle; here it means that the log file was
        // removed after the lookup.
        if (rc == 0 && conn->ddl_row_count < 1)
            rc = ZE_LOG_NOT_FOUND;
        if (rc == 0)
            rc = commitUnlessUser(conn);
        if (rc != 0)
            return rc;
        // The copies in the entries have to follow the row, since readByName answers from an entry
        // before it asks the table.
        for (LogEntry* e = systemOf(conn)->head; e; e = e->next)
            if (e->record.logfile_id == current.logfile_id && sameOwner(e->record, n.owner)) {
                e->record.flags = flags;
                e->record.session_tag = static_cast<ULONG>(session);
            }
        return 0;
    });
}

// ---- Descriptors -------------------------------------------------------------------------------

int DB_log_open(_DB_ConnectionRecord* conn, _ZE_LogFile* record, LONG mode, LONG* fdes) {
    int rc = enter(conn);
    if (rc != 0)
        return rc;
    if (!fdes)
        return ZE_INVALID_POINTER;
    *fdes = 0;
    // Mode 0 reads an existing log file. Mode 1 writes, emptying an existing one or creating a
    // missing one; mode 2 writes to an existing one and keeps its ids; mode 3 writes to a new one
    // and refuses an existing name.
    if (!record || mode < 0 || mode > 3)
        return ZE_INVALID_PARAM_VALUE;
    LogName n;
    rc = parseName(conn, record->logfile_name, std::u16string(), &n);
    if (rc != 0)
        return rc;
    // This is only worked out here and tested per mode below, because reading another owner's log
    // file is allowed.
    const bool writer = mayWrite(conn, n);
    try {
        _ZE_LogFile found;
        int lookup = readByName(conn, n, &found);
        if (lookup == 0) {
            // When the caller names a table, it has to be the stored one, compared without regard
            // to case and with or without the owner: for the stored JOE.ROADS both joe.roads and
            // roads are accepted. An empty name skips the check.
            const std::u16string asked = upper(fixed(record->table_name, ZE_LOGFILE_NAME_UNITS));
            const std::u16string stored = upper(fixed(found.table_name, ZE_LOGFILE_NAME_UNITS));
            if (!asked.empty() && asked != stored && stored.substr(stored.find(u'.') + 1) != asked)
                return ZE_LOG_EXISTS;
            // The id asked for is saved because the next statement replaces the whole record with
            // the stored one.
            const LONG asked_reg = record->registration_id;
            *record = found;
            if ((mode == 1 || mode == 2) && asked_reg != 0 && asked_reg != found.registration_id)
                return ZE_LAYER_MISMATCH;
        } else if (lookup != ZE_LOG_NOT_FOUND) {
            return lookup;
        }
        switch (mode) {
        case 0:
            if (lookup != 0)
                return lookup;
            break;
        case 1:
            if (!writer)
                return ZE_LOG_NOT_ACCESSIBLE;
            // The failed lookup of a missing log file may have left an error, which is no failure
            // in this mode.
            db_clear_zel_error(conn);
            rc = lookup == 0 ? truncateLog(conn, n, record) : createLog(conn, n, record);
            break;
        case 2:
            if (lookup != 0)
                return lookup;
            if (!writer)
                return ZE_LOG_NOT_ACCESSIBLE;
            break;
        case 3:
            if (lookup == 0)
                return ZE_LOG_EXISTS;
            if (!writer)
                return ZE_LOG_NOT_ACCESSIBLE;
            db_clear_zel_error(conn);
            rc = createLog(conn, n, record);
            break;
        }
        if (rc != 0)
            return rc;
        // One writer per log file in a connection; a reader first sees the
        // writer's pending ids.
        LogSystem* s = systemOf(conn);
        const std::u16string full = fullName(n);
        LogEntry* cached = nullptr;
        // The name is compared as well as the id, since ids of different owners can be equal.
        for (LogEntry* e = s->head; e; e = e->next) {
            if (e->available || e->record.logfile_id != record->logfile_id ||
                fixed(e->record.logfile_name, ZE_LOGFILE_NAME_UNITS) != full)
                continue;
            if (!e->open) {
                // The first closed entry is remembered, but the walk goes on: an open writer
                // further down still has to be found or flushed.
                cached = cached ? cached : e;
                continue;
            }
            // Two writers would each hold ids that the other cannot see, so the second is refused.
            // Any number of readers may be open beside one writer.
            if (e->mode != 0 && mode != 0)
                return ZE_LOG_WRITER_EXISTS;
            if (e->mode != 0) {
                rc = flushBoth(conn, e);
                if (rc != 0)
                    return rc;
            }
        }
        if (cached) {
            // The connection's own temporary log file: its entry is the
            // descriptor.
            cached->record = *record;
            // The entry still carries the state of its last use, so each field that belongs to an
            // open descriptor is reset.
            cached->mode = mode;
            cached->open = true;
            cached->pending.clear();
            cached->delete_pending = false;
            cached->running = 0;
            cached->last_error = 0;
            cached->read_open = false;
            cached->fetched.clear();
            cached->read_at = 0;
            *fdes = cached->number;
            return 0;
        }
        LogEntry* e = new LogEntry();
        // Numbers are only counted up, so a descriptor that was closed and removed is not given
        // out again on this connection.
        e->number = ++s->entry_counter;
        e->record = *record;
        e->mode = mode;
        e->open = true;
        e->next = s->head;
        s->head = e;
        *fdes = e->number;
        return 0;
    } catch (const std::bad_alloc&) {
        return ZE_OUT_OF_SVMEM;
    }
}

namespace {

// Ids into a writer's buffer, to add or to delete: the other kind pending
// is written first, and every full hundred is written at once.
int bufferIds(_DB_ConnectionRecord* conn, LONG fdes, const LONG* ids, LONG count, bool deleting) {
    int rc = enter(conn);
    if (rc != 0)
        return rc;
    if (!ids || count < 0)
        return ZE_INVALID_PARAM_VALUE;
    LogEntry* e = entryOf(conn, fdes);
    if (!e)
        return ZE_LOG_BAD_DESCRIPTOR;
    if (e->mode == 0)
        return ZE_LOG_NOT_ACCESSIBLE;
    if (count == 0)
        return 0;
    try {
        // The two kinds must not mix in one buffer, and writing the earlier kind first keeps the
        // order of the calls: an id added and then deleted ends up deleted.
        rc = deleting ? flushAdds(conn, e) : flushDeletes(conn, e);
        if (rc != 0)
            return rc;
        e->pending.reserve(DB_LOG_BATCH);
        for (LONG i = 0; i < count; ++i) {
            // Ids of 0 or below are passed over without an error and are not counted in running.
            if (ids[i] <= 0)
                continue;
            e->pending.push_back(ids[i]);
            // The mark is set again for each id because flushDeletes clears it after every full
            // batch. Set once before the loop, it would be missing for the ids after the first
            // batch.
            e->delete_pending = deleting;
            ++e->running;
            // A remainder smaller than a batch waits in the buffer. It is written by a call of the
            // other kind, a new reader, a count, db_log_flush_buffers or the close.
            if (e->pending.size() >= DB_LOG_BATCH) {
                rc = deleting ? flushDeletes(conn, e) : flushAdds(conn, e);
                if (rc != 0)
                    return rc;
            }
        }
        e->last_error = 0;
        return 0;
    } catch (const std::bad_alloc&) {
        return ZE_OUT_OF_SVMEM;
    }
}

} // namespace

int DB_log_add_id_list(_DB_ConnectionRecord* conn, LONG fdes, const LONG* ids, LONG count) {
    return bufferIds(conn, fdes, ids, count, false);
}

int DB_log_delete_id_list(_DB_ConnectionRecord* conn, LONG fdes, const LONG* ids, LONG count) {
    return bufferIds(conn, fdes, ids, count, true);
}

int DB_log_get_id_list(_DB_ConnectionRecord* conn, LONG fdes, LONG capacity, LONG* ids,
                       LONG* count) {
    int rc = enter(conn);
    if (rc != 0)
        return rc;
    if (!ids || !count || capacity <= 0)
        return ZE_INVALID_PARAM_VALUE;
    *count = 0;
    LogEntry* e = entryOf(conn, fdes);
    if (!e)
        return ZE_LOG_BAD_DESCRIPTOR;
    if (e->mode != 0)
        return ZE_LOG_NOT_ACCESSIBLE;
    // The end of the list is kept in last_error as well. A call after the last batch therefore
    // returns ZE_LOG_END with a count of 0, and the ids can be read again only through a new open.
    if (e->last_error != 0)
        return e->last_error;
    try {
        // The ids are held in memory from the first call on, so changes made to the log file later
        // are not seen through this descriptor.
        if (!e->read_open) {
            // The ids are read once, in order, and handed out in batches.
            Stmt st(conn, 0, 1);
            rc = db_sda_prepare_stmt(&st.sda,
                                     F("SELECT DISTINCT zel_row_id FROM %U%U ORDER BY zel_row_id",
                                       {dataTableOf(e->record), dataIdTerm(e->record, " WHERE ")})
                                         .c_str());
            if (rc != 0)
                return e->last_error = st.fail(rc);
            int32_t batch[DB_LOG_BATCH];
            if (db_sda_define_array_by_pos(&st.sda, 1, batch, 4, oradrv::ext::INT, nullptr, nullptr,
                                           4, nullptr) != 0)
                return e->last_error = st.fail(-1);
            rc = db_sda_execute_and_fetch(&st.sda, DB_LOG_BATCH);
            int32_t seen = 0;
            for (;;) {
                // 1403 is not handled here, because the fetch that reports the end can still have
                // delivered rows; they are taken before the loop breaks.
                if (rc != 0 && rc != 1403)
                    return e->last_error = st.fail(rc);
                // rpc counts the rows since the execute, not those of the last fetch, so the
                // difference to seen is what is new. With 250 ids and a batch of 100 it reads 100,
                // 200 and 250, which gives 100, 100 and 50 new rows.
                for (int32_t i = 0; i < st.sda.rpc - seen; ++i)
                    e->fetched.push_back(batch[i]);
                seen = st.sda.rpc;
                if (rc == 1403)
                    break;
                rc = db_sda_fetch(&st.sda, DB_LOG_BATCH);
            }
            e->read_open = true;
            e->read_at = 0;
        }
        const size_t left = e->fetched.size() - e->read_at;
        const size_t n = std::min(left, static_cast<size_t>(capacity));
        for (size_t i = 0; i < n; ++i)
            ids[i] = e->fetched[e->read_at + i];
        e->read_at += n;
        *count = static_cast<LONG>(n);
        e->running += static_cast<int32_t>(n);
        // ZE_LOG_END comes together with the last ids and not after them. With 250 ids and a
        // capacity of 100 the calls give 100 ids with 0, 100 with 0 and 50 with ZE_LOG_END, so a
        // caller has to use *count before it acts on the code. An empty log file gives ZE_LOG_END
        // at once.
        rc = e->read_at >= e->fetched.size() ? ZE_LOG_END : 0;
        e->last_error = rc;
        return rc;
    } catch (const std::bad_alloc&) {
        return ZE_OUT_OF_SVMEM;
    }
}

int DB_log_close(_DB_ConnectionRecord* conn, LONG fdes) {
    int rc = enter(conn);
    if (rc != 0)
        return rc;
    LogEntry* e = entryOf(conn, fdes);
    if (!e)
        return ZE_LOG_BAD_DESCRIPTOR;
    // The descriptor ends below even when this write fails; the caller learns of the failure from
    // the returned code.
    rc = e->mode != 0 ? flushBoth(conn, e) : 0;
    // The only entry of a log file in a table of its own stays, closed, as
    // the connection's mark of its temporary log file.
    bool other = false;
    for (LogEntry* o = systemOf(conn)->head; o && !other; o = o->next)
        other = o != e && !o->available && o->record.logfile_id == e->record.logfile_id &&
                sameOwner(o->record, fixed(e->record.logfile_data_owner, ZE_LOGFILE_DB_UNITS));
    if (!other && (e->record.flags & (DB_LOG_FLAG_STANDALONE | DB_LOG_FLAG_SESSION))) {
        // The entry stays in the list, so what it held for the open descriptor is let go here and
        // not by its removal.
        e->open = false;
        closeEntryStatements(e);
        e->pending.clear();
        e->fetched.clear();
        e->fetched.shrink_to_fit();
        e->read_open = false;
        return rc;
    }
    unlink(conn, e);
    return rc;
}

int DB_log_get_by_fdes(_DB_ConnectionRecord* conn, LONG fdes, _ZE_LogFile* record) {
    int rc = enter(conn);
    if (rc != 0)
        return rc;
    LogEntry* e = entryOf(conn, fdes);
    if (!e)
        return ZE_LOG_BAD_DESCRIPTOR;
    if (!record)
        return ZE_INVALID_PARAM_VALUE;
    *record = e->record;
    return 0;
}

// ---- Whole log files ------------------------------------------------------------------------

int DB_log_count(_DB_ConnectionRecord* conn, const _ZE_LogFile* record, LONG* count) {
    int rc = enter(conn);
    if (rc != 0)
        return rc;
    if (!record || !count)
        return ZE_INVALID_PARAM_VALUE;
    *count = 0;
    LogName n;
    rc = parseName(conn, record->logfile_name, std::u16string(), &n);
    if (rc != 0)
        return rc;
    try {
        // Ids still in a writer's buffer are not in the table yet and would be missing from the
        // count.
        rc = flushWritersOf(conn, record->logfile_id, n.owner);
        if (rc != 0)
            return rc;
        // The stored record says where the ids are (the caller's may be
        // a copy made before they moved).
        _ZE_LogFile stored;
        rc = readByName(conn, n, &stored);
        if (rc != 0)
            return rc;
        // A different id means that the name now belongs to another log file; the one the caller's
        // record describes is then counted.
        if (stored.logfile_id != record->logfile_id)
            stored = *record;
        return countData(conn, stored, count);
    } catch (const std::bad_alloc&) {
        return ZE_OUT_OF_SVMEM;
    }
}

namespace {

int combine(_DB_ConnectionRecord* conn, const LogName& n1, const LogName& n2, const LogName& nr,
            LONG operation, LONG* count) {
    // A result that names an input overwrites it through a result of its own.
    const bool over1 = nr.owner == n1.owner && nr.name == n1.name;
    // When the result names both inputs, over1 wins and over2 stays false, so exactly one input is
    // overwritten.
    const bool over2 = !over1 && nr.owner == n2.owner && nr.name == n2.name;
    LogName result = nr;
    // The result is built under a generated name, because both inputs have to stay readable while
    // its ids are selected from them.
    if (over1 || over2) {
        WCHAR made[ZE_LOGFILE_NAME_UNITS];
        int rc = DB_log_make_name(conn, made);
        if (rc == 0)
            rc = parseName(conn, made, std::u16string(), &result);
        if (rc != 0)
            return rc;
    }
    // An open input could hold buffered ids that the queries below would not see, so both have to
    // be closed.
    if (isOpen(conn, n1) || isOpen(conn, n2))
        return ZE_LOG_OPEN;
    _ZE_LogFile a, b, existing;
    int rc = readByName(conn, n1, &a);
    if (rc == 0)
        rc = readByName(conn, n2, &b);
    if (rc != 0)
        return rc;
    if (!over1 && !over2 && readByName(conn, result, &existing) == 0)
        return ZE_LOG_EXISTS;
    db_clear_zel_error(conn);
    // Row ids are comparable only within one table, so the two inputs need the same kind of
    // target, the same layer and the same registration.
    if ((a.flags & DB_LOG_TARGET_BITS) != (b.flags & DB_LOG_TARGET_BITS) ||
        a.layer_id != b.layer_id || a.registration_id != b.registration_id)
        return ZE_INVALID_PARAM_VALUE;
    _ZE_LogFile r = derivedRecord(a, result);
    rc = createLog(conn, result, &r);
    if (rc != 0)
        return rc;
    // The ids of each input as a query on its own table, whichever kind.
    const std::u16string ids1 = idsOf(a), ids2 = idsOf(b);
    std::u16string ids;
    // With {1, 2, 3} in the first log file and {2, 3, 4} in the second, operation 1 gives {2, 3},
    // 2 gives {1, 2, 3, 4}, 3 gives {1} and 4 gives {1, 4}, which is the difference taken both
    // ways.
    switch (operation) {
    case 1:
        ids = F("SELECT LF1.zel_row_id FROM (%U) LF1 WHERE LF1.zel_row_id IN (%U)", {ids1, ids2});
        break;
    case 2:
        ids = F("%U UNION %U", {ids1, ids2});
        break;
    case 3:
    case 4: {
        const char* diff = "SELECT LF1.zel_row_id FROM (%U) LF1 WHERE LF1.zel_row_id NOT IN (%U)";
        ids = F(diff, {ids1, ids2});
        if (operation == 4)
            ids = F("%U UNION %U", {ids, F(diff, {ids2, ids1})});
        break;
    }
    default:
        // The result log file already exists at this point, so the code is set and not returned,
        // and the clean-up at the end removes it.
        rc = ZE_INVALID_PARAM_VALUE;
    }
    if (rc == 0)
        rc = insertIds(conn, r, ids);
    if (rc == 0)
        rc = countData(conn, r, count);
    if (rc == 0 && (over1 || over2)) {
        const LogName& target = over1 ? n1 : n2;
        _ZE_LogFile& t = over1 ? a : b;
        // truncateLog can give the target a new data id and writes it into t, so the copy that
        // follows goes under the new one. *count is already known from the intermediate result.
        rc = truncateLog(conn, target, &t);
        if (rc == 0)
            rc = copyData(conn, r, t);
    }
    if (rc != 0 || over1 || over2) {
        // rc is saved before the intermediate log file is deleted, so the caller gets the outcome
        // of the operation and not that of the clean-up.
        int kept = rc;
        deleteLog(conn, result);
        if (kept != 0)
            db_clear_zel_error(conn);
        return kept;
    }
    return 0;
}

} // namespace

int DB_log_combine(_DB_ConnectionRecord* conn, const WCHAR* first, const WCHAR* second,
                   const WCHAR* result, LONG operation, LONG* count) {
    int rc = enter(conn);
    if (rc != 0)
        return rc;
    if (!first || !second || !result || !count)
        return ZE_INVALID_PARAM_VALUE;
    *count = 0;
    LogName nr, n1, n2;
    rc = parseName(conn, result, std::u16string(), &nr);
    if (rc != 0)
        return rc;
    if (!mayWrite(conn, nr))
        return ZE_LOG_NOT_ACCESSIBLE;
    rc = parseName(conn, first, std::u16string(), &n1);
    if (rc == 0)
        rc = parseName(conn, second, std::u16string(), &n2);
    if (rc != 0)
        return rc;
    if (operation < 1 || operation > 4)
        return ZE_INVALID_PARAM_VALUE;
    try {
        return combine(conn, n1, n2, nr, operation, count);
    } catch (const std::bad_alloc&) {
        return ZE_OUT_OF_SVMEM;
    }
}

int DB_log_copy(_DB_ConnectionRecord* conn, const WCHAR* source, const WCHAR* target) {
    int rc = enter(conn);
    if (rc != 0)
        return rc;
    if (!source || !target)
        return ZE_INVALID_PARAM_VALUE;
    LogName ns, nt;
    rc = parseName(conn, target, std::u16string(), &nt);
    if (rc != 0)
        return rc;
    if (!mayWrite(conn, nt))
        return ZE_LOG_NOT_ACCESSIBLE;
    rc = parseName(conn, source, std::u16string(), &ns);
    if (rc != 0)
        return rc;
    try {
        _ZE_LogFile s, t;
        rc = readByName(conn, ns, &s);
        if (rc != 0)
            return rc;
        // Both sides have to be closed: a source could have ids still in its buffer, and a target
        // is deleted below.
        if (isOpen(conn, ns) || isOpen(conn, nt))
            return ZE_LOG_OPEN;
        // Without this test a copy onto itself would delete the source in the next step.
        if (ns.owner == nt.owner && ns.name == nt.name)
            return 0;
        // An existing target is deleted and created again, so it takes over the source's table and
        // flags and none of its old ids remain.
        if (readByName(conn, nt, &t) == 0) {
            rc = deleteLog(conn, nt);
            if (rc != 0)
                return rc;
        }
        db_clear_zel_error(conn);
        _ZE_LogFile r = derivedRecord(s, nt);
        rc = createLog(conn, nt, &r);
        if (rc != 0)
            return rc;
        rc = copyData(conn, s, r);
        if (rc != 0) {
            // A target that did not receive its ids is removed, so no incomplete copy stays under
            // the name.
            deleteLog(conn, nt);
            return rc;
        }
        return 0;
    } catch (const std::bad_alloc&) {
        return ZE_OUT_OF_SVMEM;
    }
}

int DB_log_sort(_DB_ConnectionRecord* conn, const WCHAR* name, LONG* count) {
    int rc = enter(conn);
    if (rc != 0)
        return rc;
    if (!name || !count)
        return ZE_INVALID_POINTER;
    *count = 0;
    LogName n;
    rc = parseName(conn, name, std::u16string(), &n);
    if (rc != 0)
        return rc;
    if (!mayWrite(conn, n))
        return ZE_LOG_NOT_ACCESSIBLE;
    try {
        _ZE_LogFile r;
        rc = readByName(conn, n, &r);
        if (rc != 0)
            return rc;
        if (isOpen(conn, n))
            return ZE_LOG_OPEN;
        // Sorting here means removing repeats: of the rows with one id, only the one with the
        // lowest rowid stays. Stored ids 7, 9, 7 become 7, 9 and the count is 2. No order is
        // stored, as DB_log_get_id_list orders the ids when it reads them.
        const std::u16string t = dataTableOf(r);
        if (r.flags & (DB_LOG_FLAG_STANDALONE | DB_LOG_FLAG_SESSION)) {
            // A table of the connection's own: the repeated ids go.
            rc = run(conn, F("DELETE FROM %U LF1_ WHERE %ULF1_.rowid > ( SELECT "
                             "MIN(LF2_.rowid) FROM %U LF2_ WHERE %ULF2_.zel_row_id = "
                             "LF1_.zel_row_id )",
                             {t, dataIdTerm(r, "LF1_.") + (hasDataId(r) ? u" AND " : u""), t,
                              dataIdTerm(r, "LF2_.") + (hasDataId(r) ? u" AND " : u"")}));
        } else {
            // Every repeated id but the first moves to data id -1, left to
            // the orphan purge.
            rc = run(conn,
                     F("UPDATE %U LF1_ SET logfile_data_id = -1 WHERE LF1_.logfile_data_id = %d "
                       "AND LF1_.rowid > ( SELECT MIN(LF2_.rowid) FROM %U LF2_ WHERE "
                       "LF2_.logfile_data_id = %d AND LF2_.zel_row_id = LF1_.zel_row_id )",
                       {t, r.logfile_data_id, t, r.logfile_data_id}));
        }
        if (rc == 0)
            rc = commitUnlessUser(conn);
        if (rc == 0)
            rc = countData(conn, r, count);
        return rc;
    } catch (const std::bad_alloc&) {
        return ZE_OUT_OF_SVMEM;
    }
}

namespace {

int grantOrRevoke(_DB_ConnectionRecord* conn, const WCHAR* owner, const WCHAR* user, bool grant) {
    int rc = enter(conn);
    if (rc != 0)
        return rc;
    if (!owner || !user || !owner[0] || !user[0])
        return ZE_INVALID_PARAM_VALUE;
    LogName o, u;
    // Both names are single identifiers (the parse refuses anything else).
    rc = parseName(conn, (fixed(owner, DB_NAME_UNITS + 1) + u".X").c_str(), std::u16string(), &o);
    if (rc == 0)
        rc =
            parseName(conn, (fixed(user, DB_NAME_UNITS + 1) + u".X").c_str(), std::u16string(), &u);
    if (rc != 0)
        return rc;
    // Rights can be passed on only for one's own log tables or for those of the instance owner.
    if (o.owner != currentUser(conn) && o.owner != upper(conn->instance_owner))
        return ZE_LOG_NOT_ACCESSIBLE;
    try {
        // The three objects get the same right one after another. A failure stops the loop and
        // leaves those already handled as they are.
        for (const char* object : {"zel_logfiles", "zel_logfile_lid_gen", "zel_logfile_data"}) {
            const std::u16string sql =
                grant ? F("GRANT SELECT ON %U.%U TO %U",
                          {o.owner, std::u16string(object, object + std::strlen(object)), u.owner})
                      : F("REVOKE SELECT ON %U.%U FROM %U",
                          {o.owner, std::u16string(object, object + std::strlen(object)), u.owner});
            rc = run(conn, sql);
            if (rc != 0 && rc != ZE_LAYER_EXISTS)
                return rc;
        }
        return 0;
    } catch (const std::bad_alloc&) {
        return ZE_OUT_OF_SVMEM;
    }
}

} // namespace

int DB_log_grant_access(_DB_ConnectionRecord* conn, const WCHAR* owner, const WCHAR* user) {
    return grantOrRevoke(conn, owner, user, true);
}

int DB_log_revoke_access(_DB_ConnectionRecord* conn, const WCHAR* owner, const WCHAR* user) {
    return grantOrRevoke(conn, owner, user, false);
}

int db_log_make_query_condition(_DB_ConnectionRecord* conn, const _ZE_LogFile* record,
                                const WCHAR* column, WCHAR** condition) {
    if (!conn || !record || !column || !condition)
        return ZE_INVALID_POINTER;
    *condition = nullptr;
    try {
        _ZE_LogFile r = *record;
        // A record without a data owner does not say where its ids are. Its owner is then taken
        // from the log-file name and the ids are looked for in that owner's shared table.
        if (fixed(r.logfile_data_owner, ZE_LOGFILE_DB_UNITS).empty()) {
            LogName n;
            int rc = parseName(conn, record->logfile_name, std::u16string(), &n);
            if (rc != 0)
                return rc;
            put(r.logfile_data_owner, ZE_LOGFILE_DB_UNITS, n.owner);
            r.flags &= ~(DB_LOG_FLAG_STANDALONE | DB_LOG_FLAG_SESSION);
        }
        const std::u16string t = F("%U IN (%U)", {column, idsOf(r)});
        // The text comes from malloc with room for its terminator and belongs to the caller, who
        // releases it with free.
        WCHAR* out = static_cast<WCHAR*>(std::malloc((t.size() + 1) * sizeof(WCHAR)));
        if (!out)
            return ZE_OUT_OF_SVMEM;
        std::memcpy(out, t.c_str(), (t.size() + 1) * sizeof(WCHAR));
        *condition = out;
        return 0;
    } catch (const std::bad_alloc&) {
        return ZE_OUT_OF_SVMEM;
    }
}

// ---- Clean-up -------------------------------------------------------------------------------

int db_log_purge_deleted_data(_DB_ConnectionRecord* conn, const WCHAR* owner) {
    if (!conn)
        return ZE_INVALID_POINTER;
    try {
        std::u16string o;
        int rc = listOwner(conn, owner, &o);
        if (rc != 0)
            return rc;
        // Orphans are data ids that no row names: those left by deferred deletes, by truncateLog
        // and by DB_log_sort under -1. NOT IN would match nothing if the subquery returned a NULL,
        // which the NOT NULL on logfile_data_id rules out.
        rc = run(conn, F("DELETE FROM %U WHERE logfile_data_id NOT IN (SELECT /*+ HASH_AJ */ "
                         "logfile_data_id from %U)",
                         {dataTable(o), logfilesTable(o)}));
        if (rc == ZE_TABLE_NOEXIST) {
            db_clear_zel_error(conn);
            return 0;
        }
        return rc == 0 ? commitUnlessUser(conn) : rc;
    } catch (const std::bad_alloc&) {
        return ZE_OUT_OF_SVMEM;
    }
}

namespace {

// True when the server whose id is the session tag is still running.
bool sessionAlive(_DB_ConnectionRecord* conn, int32_t tag) {
    typedef int (*Lookup)(void* server_ctx, LONG id, void** info);
    // The session tag can be looked up because DB_log_init takes it from the server id when there
    // is one. The callback may be null, so the caller has to test it first.
    Lookup lookup = reinterpret_cast<Lookup>(conn->server_link.CB_proc_info_get_by_id);
    void* info = nullptr;
    return lookup(conn->server_link.server_ctx, tag, &info) == 0 && info != nullptr;
}

// Deletes the current user's temporary log files of this session and of
// sessions that are gone: their rows, and their ids in immediate delete
// mode (the orphan purge takes the others).
int purgeTemporary(_DB_ConnectionRecord* conn, const std::u16string& user) {
    LogSystem* s = systemOf(conn);
    std::vector<_ZE_LogFile> rows;
    // Even flags are those with the lowest bit clear. The names of the log files play no part in
    // this choice.
    int rc = queryRows(conn, user, u" MOD(flags,2) = 0 ", nullptr, &rows);
    if (rc == ZE_TABLE_NOEXIST) {
        db_clear_zel_error(conn);
        return 0;
    }
    if (rc != 0)
        return rc;
    const bool can_ask = conn->server_link.CB_proc_info_get_by_id != nullptr;
    std::vector<int32_t> sessions_dropped;
    for (const _ZE_LogFile& r : rows) {
        const int32_t tag = static_cast<int32_t>(r.session_tag);
        // This session's rows always go. Another session's row goes only if the server can be
        // asked and no longer knows that session; without the callback it is left alone.
        if (tag != s->session_tag && (!can_ask || sessionAlive(conn, tag)))
            continue;
        rc = run(conn,
                 F("DELETE FROM %U WHERE logfile_id = %d ", {logfilesTable(user), r.logfile_id}));
        if (rc == 0 && (r.flags & DB_LOG_FLAG_STANDALONE)) {
            rc = dropOwnTable(conn, dataTableOf(r));
        } else if (rc == 0 && (r.flags & DB_LOG_FLAG_SESSION)) {
            // Each ended session's table goes once.
            if (std::find(sessions_dropped.begin(), sessions_dropped.end(), tag) ==
                sessions_dropped.end()) {
                sessions_dropped.push_back(tag);
                rc = dropOwnTable(conn, dataTableOf(r));
            }
        } else if (rc == 0 && (r.flags & DB_LOG_FLAG_DELETE_IMMEDIATE)) {
            // The shared table is emptied by data id through the kept statement, which commits
            // nothing; the single commit after the loop covers all rows.
            rc = keptDeleteData(conn, user, r.logfile_data_id);
        }
        if (rc != 0 && rc != ZE_LOG_NOT_FOUND)
            return rc;
    }
    return commitUnlessUser(conn);
}

} // namespace

int DB_log_end(_DB_ConnectionRecord* conn) {
    // A second call finds no log system and returns 0, since the first one has set the pointer to
    // null.
    if (!conn || !conn->log_system)
        return 0;
    LogSystem* s = conn->log_system;
    if (s->initialised) {
        try {
            // Pending ids of open writers are written first: a persistent
            // log file keeps what was added to it.
            for (LogEntry* e = s->head; e; e = e->next)
                if (e->open && e->mode != 0)
                    flushBoth(conn, e);
            const std::u16string user = currentUser(conn);
            if (!user.empty()) {
                // The order matters: temporary log files deleted here in deferred mode leave
                // orphans, which the second call then removes. Neither code is looked at, so a
                // failure does not stop the closing of the connection.
                purgeTemporary(conn, user);
                db_log_purge_deleted_data(conn, user.c_str());
            }
            // Pool tables held go back to the pool, emptied (a session
            // pool table once).
            bool session_returned = false;
            for (LogEntry* e = s->head; e; e = e->next) {
                const _ZE_LogFile& r = e->record;
                if (r.logfile_pool_id <= 0)
                    continue;
                if ((r.flags & DB_LOG_FLAG_SESSION) && session_returned)
                    continue;
                session_returned = session_returned || (r.flags & DB_LOG_FLAG_SESSION);
                int rc = truncatePoolTable(conn, r.logfile_pool_id);
                if (rc == 0)
                    rc = releasePoolTable(conn, r.logfile_pool_id);
                if (rc != 0)
                    ZES_print_zelerr(conn->error_log, 0,
                                     "Error release logfile pool table %d (%d).\n",
                                     static_cast<int>(r.logfile_pool_id), rc);
            }
            commitUnlessUser(conn);
        } catch (const std::bad_alloc&) {
        }
        db_clear_zel_error(conn);
    }
    // This runs even when an allocation failure has ended the clean-up above, so the entries are
    // freed in each case.
    while (s->head) {
        LogEntry* next = s->head->next;
        delete s->head;
        s->head = next;
    }
    delete s;
    conn->log_system = nullptr;
    return 0;
}

// ---- Row ids by UUID ------------------------------------------------------------------------

namespace {

std::u16string logIoTrimmed(const std::u16string& s) {
    // A fixed-width column returns its values padded with blanks, so both sides are trimmed at the
    // end before uuidBatch compares them.
    size_t n = s.size();
    while (n > 0 && s[n - 1] == u' ')
        --n;
    return s.substr(0, n);
}

// The rows of one batch of UUIDs: their ids, and each UUID that has a row
// marked found.
int uuidBatch(_DB_ConnectionRecord* conn, const std::u16string& select,
              const std::vector<std::u16string>& batch, std::vector<LONG>* ids,
              std::vector<bool>* found) {
    // A batch of three gives IN (:u0,:u1,:u2). The names are built a second time for the binds
    // below and have to match these.
    std::u16string sql = select + u" IN (";
    for (size_t i = 0; i < batch.size(); ++i)
        sql += F(i == 0 ? ":u%d" : ",:u%d", {static_cast<int>(i)});
    sql += u")";
    Stmt st(conn, static_cast<int>(batch.size()), 2);
    int rc = db_sda_prepare_stmt(&st.sda, sql.c_str());
    if (rc != 0)
        return st.fail(rc);
    std::vector<TextBind> binds;
    // The statement keeps the address of each text and indicator. Without the reserve a growing
    // vector would move the elements that are already bound.
    binds.reserve(batch.size());
    for (size_t i = 0; i < batch.size(); ++i) {
        binds.emplace_back(batch[i]);
        char name[16];
        std::snprintf(name, sizeof name, ":u%d", static_cast<int>(i));
        if (binds.back().bind(&st.sda, name) != 0)
            return st.fail(-1);
    }
    int32_t id = 0;
    WCHAR value[64] = {0};
    int16_t inds[2] = {0, 0};
    if (db_sda_define_by_pos(&st.sda, 1, &id, 4, oradrv::ext::INT, &inds[0], nullptr, nullptr) !=
            0 ||
        db_sda_define_by_pos(&st.sda, 2, value, sizeof value, oradrv::ext::STR, &inds[1], nullptr,
                             nullptr) != 0)
        return st.fail(-1);
    rc = db_sda_execute_and_fetch(&st.sda, 1);
    while (rc == 0) {
        // A row without a row id or without a UUID cannot be used and is passed over.
        if (inds[0] != -1 && inds[1] != -1) {
            value[63] = 0;
            ids->push_back(id);
            const std::u16string v = logIoTrimmed(value);
            // The loop does not stop at the first match, because the caller may give the same UUID
            // more than once and each place has to be marked.
            for (size_t i = 0; i < batch.size(); ++i)
                if (logIoTrimmed(batch[i]) == v)
                    (*found)[i] = true;
        }
        rc = db_sda_fetch(&st.sda, 1);
    }
    return rc == 1403 ? 0 : st.fail(rc);
}

} // namespace

int DB_stream_query_rowid_by_uuid(_DB_ConnectionRecord* conn, const ZE_REGINFO* reg,
                                  const WCHAR* column, const WCHAR* const* values, LONG count,
                                  ULONG* bits, _ZE_LogFile* record) {
    int rc = enter(conn);
    if (rc != 0)
        return rc;
    if (!reg || !column || !values || !bits || !record)
        return ZE_INVALID_POINTER;
    if (count <= 0)
        return ZE_INVALID_PARAM_VALUE;
    // The column name goes into the SQL as text and not as a bind, so it is checked as an
    // identifier before anything is built from it.
    rc = DB_check_identifier(conn, column);
    if (rc != 0)
        return rc;
    if ((reg->flags & 0x1) == 0 || reg->rowid_column[0] == 0)
        return ZE_NO_ROW_ID_COLUMN;
    try {
        const std::u16string table = F("%U.%U", {fixed(reg->owner, 32), fixed(reg->table, 160)});
        // The ids go into a temporary log file of the table.
        _ZE_LogFile r;
        std::memset(&r, 0, sizeof r);
        std::memcpy(r.tag, "LoG", 4);
        rc = DB_log_make_name(conn, r.logfile_name);
        if (rc != 0)
            return rc;
        put(r.table_name, ZE_LOGFILE_NAME_UNITS, table);
        // The persistent bit is left out, so the log file ends with the session unless the caller
        // makes it persistent; immediate mode removes its ids together with it.
        r.flags = DB_LOG_FLAG_TABLE | DB_LOG_FLAG_DELETE_IMMEDIATE;
        LONG fd = 0;
        // Mode 3 creates the log file under the generated name and opens it for writing in one
        // step.
        rc = DB_log_open(conn, &r, 3, &fd);
        if (rc != 0)
            return rc;
        // The text ends with the UUID column, and uuidBatch adds the IN list for each batch.
        const std::u16string select =
            F("SELECT %U, %U FROM %U WHERE %U",
              {fixed(reg->rowid_column, 32), fixed(column, 32), table, fixed(column, 32)});
        // There is one bit per value, rounded up to whole words: 40 values need (40 + 31) / 32 = 2
        // words. The caller has to provide that many, and they are cleared before use.
        const size_t words = (static_cast<size_t>(count) + 31) / 32;
        std::fill(bits, bits + words, 0u);
        for (LONG at = 0; at < count && rc == 0; at += DB_LOG_BATCH) {
            const LONG n = std::min<LONG>(DB_LOG_BATCH, count - at);
            std::vector<std::u16string> batch;
            // A null value takes an empty text, so the positions stay in step with the caller's
            // array. It is bound as NULL, which matches no row.
            for (LONG i = 0; i < n; ++i)
                batch.push_back(values[at + i] ? fixed(values[at + i], 40) : std::u16string());
            std::vector<LONG> ids;
            std::vector<bool> found(static_cast<size_t>(n), false);
            rc = uuidBatch(conn, select, batch, &ids, &found);
            if (rc == 0 && !ids.empty())
                rc = DB_log_add_id_list(conn, fd, ids.data(), static_cast<LONG>(ids.size()));
            // A set bit means that the UUID has no row. Value 37 sets bit 5 of word 1, since 37 /
            // 32 is 1 and 37 % 32 is 5.
            for (LONG i = 0; i < n && rc == 0; ++i)
                if (!found[static_cast<size_t>(i)])
                    bits[(at + i) / 32] |= 1u << ((at + i) % 32);
        }
        // The close is done even after a failure: it writes the remaining ids, and DB_log_delete
        // below would refuse a log file that is still open.
        int closed = DB_log_close(conn, fd);
        if (rc == 0)
            rc = closed;
        if (rc == 0)
            rc = DB_log_get_by_name(conn, r.logfile_name, record);
        if (rc != 0) {
            // DB_log_delete clears the connection's errors when it starts, so the error that
            // explains the failure is saved and put back.
            ZE_ERRORW kept = conn->xerr;
            DB_log_delete(conn, r.logfile_name);
            conn->xerr = kept;
        }
        return rc;
    } catch (const std::bad_alloc&) {
        return ZE_OUT_OF_SVMEM;
    }
}

// ---- By data id, and every buffer written ---------------------------------------------------

int db_log_get_by_data_id(_DB_ConnectionRecord* conn, LONG data_id, _ZE_LogFile* record) {
    int rc = enter(conn);
    if (rc != 0)
        return rc;
    if (!record || data_id <= 0)
        return ZE_INVALID_PARAM_VALUE;
    // The entries go first, since the data id of a pool table's log file is stored nowhere else.
    for (LogEntry* e = systemOf(conn)->head; e; e = e->next)
        if (!e->available && e->record.logfile_data_id == data_id) {
            *record = e->record;
            return 0;
        }
    try {
        std::vector<_ZE_LogFile> rows;
        // Data ids are numbered per owner, so the search is limited to the current user's own
        // table.
        rc =
            someRows(conn, currentUser(conn), F("logfile_data_id = %d", {data_id}), nullptr, &rows);
        if (rc != 0)
            return rc;
        // A deleted log file whose row and table wait for reuse is gone.
        for (LogEntry* e = systemOf(conn)->head; e; e = e->next)
            if (e->available && e->record.logfile_id == rows.front().logfile_id)
                return ZE_LOG_NOT_FOUND;
        fillRegistrations(conn, &rows);
        *record = rows.front();
        return 0;
    } catch (const std::bad_alloc&) {
        return ZE_OUT_OF_SVMEM;
    }
}

int db_log_flush_buffers(_DB_ConnectionRecord* conn) {
    int rc = enter(conn);
    if (rc != 0)
        return rc;
    try {
        // A failing writer does not keep the others from being written; the caller gets the first
        // failure, or 0 when all went through.
        int first = 0;
        for (LogEntry* e = systemOf(conn)->head; e; e = e->next)
            if (e->open && !e->available && e->mode != 0) {
                rc = flushBoth(conn, e);
                if (first == 0)
                    first = rc;
            }
        return first;
    } catch (const std::bad_alloc&) {
        return ZE_OUT_OF_SVMEM;
    }
}

// Log-file records from the owner's catalogue (ZEL_LOGFILES) and from the
// session's list: by name, by data id, by owner and by table; the
// registration of a new log file; the change of a log file's persistence.
#include <cstdlib>
#include <cstring>
#include <vector>

#include "dbcatalog_cache_layers.h"
#include "dbcli.h"
#include "dbconn.h"
#include "dbconnect.h"
#include "dberror.h"
#include "dbget_layer.h"
#include "dblog_int.h"
#include "dbname.h"
#include "dbsqltext.h"
#include "dbsystab_util.h"
#include "zelerrlog.h"
#include "zellayer.h"
#include "zelwstr.h"

using db2sys::sqlf;
using namespace db2cli;

namespace db2log {

namespace {

// The result buffers of one catalogue row.
struct Row {
    // Text buffers have one unit more than the longest value, so the 161 units of name hold 160
    // and the terminator. The sizes given to db_cli_define_by_pos repeat these numbers and must
    // change together with them.
    WCHAR name[161];
    int32_t ints[5]; // logfile_id, logfile_data_id, registration_id, flags, session_tag
    WCHAR column[33];
    WCHAR data_db[33];
    WCHAR data_owner[33];
    WCHAR data_table[227];
    // One indicator per selected column, in select-list order: 0 is the name, 1 to 5 belong to
    // ints[0] to ints[4], 6 is the column name and 7 to 9 are the data location. The flags in
    // ints[3] therefore have their indicator in ind[4].
    SQLLEN ind[10];
};

// For a NULL column the driver need not touch the text buffer, which can still hold the previous
// row's value. The indicator therefore decides, and a null source goes on in place of the stale
// text.
void copyText(WCHAR* out, const WCHAR* in, SQLLEN ind, int units) {
    db_copy_text(out, static_cast<size_t>(units), ind == SQL_NULL_DATA ? nullptr : in);
}

// The registration and, for a layer target, the layer of a record.
void completeRecord(_DB_ConnectionRecord* conn, _ZE_LogFile* r) {
    // Without the callback, or with no registration id, the record keeps what the catalogue row
    // gave and no error is raised. The same holds when the callback itself fails, so a caller must
    // be ready for an empty table_name.
    if (conn->server_link.CB_registration_get_by_id == nullptr || r->registration_id <= 0)
        return;
    typedef int (*ById)(void* ctx, LONG id, ZE_REGINFO* reg);
    ZE_REGINFO reg;
    std::memset(&reg, 0, sizeof reg);
    if (reinterpret_cast<ById>(conn->server_link.CB_registration_get_by_id)(
            conn->server_link.server_ctx, r->registration_id, &reg) != 0)
        return;
    r->registration = reg;
    ZES_wsprintf(r->table_name, "%U.%U", reg.owner, reg.table);
    // The layer is found through the table_name built just above, so the registration has to come
    // first. On success the layer's spatial column replaces the column name read from the
    // catalogue. A failed lookup leaves both layer fields as they were.
    if ((r->flags & DB_LOG_FLAG_LAYER) != 0) {
        _ZE_LayerRecord* layer = nullptr;
        if (DB_layer_get_info_by_table_name(conn, nullptr, r->table_name, nullptr, nullptr,
                                            &layer) == 0 &&
            layer != nullptr) {
            r->layer_id = layer->layer_id;
            ZES_wstrncpy(r->spatial_column, layer->spatial_column, ZE_LOGFILE_COLUMN_UNITS - 1);
        }
    }
}

// Prepares text on the second connection and leaves def open on success, when the caller must free
// it. On failure def is freed already and must not be freed again. The first prepare error is not
// reported, since it may mean no more than a missing column; the statement is tried once more
// after addColumnName.
int prepareQuery(_DB_ConnectionRecord* conn, DB_CLI_DEF* def, const WCHAR* owner,
                 const std::u16string& text) {
    db_cli_init2(conn, def);
    int rc = db_cli_prepare_stmt(def, text.c_str());
    if (rc == 0)
        return 0;
    db_cli_free(def);
    db_rollback_ddlsql2(conn);
    // An older catalogue lacks column_name.
    rc = addColumnName(conn, owner);
    // Codes other than -62 pass through unchanged. That matters for kNoTable, which callers read
    // as an owner without a catalogue, while execute and fetch errors in queryCatalogueBy become
    // kDbms.
    if (rc != 0)
        return rc == -62 ? kDbms : rc;
    db_cli_init2(conn, def);
    rc = db_cli_prepare_stmt(def, text.c_str());
    if (rc != 0) {
        db_cli_set_xerr(conn, def);
        db_cli_free(def);
        db_rollback_ddlsql2(conn);
    }
    return rc;
}

} // namespace

// Reads rows of one owner's catalogue into a malloc block that the caller frees. No match is a
// success with a null list and a count of 0. The where text goes into the statement as it stands;
// when bound_name is given, the text must hold one parameter marker for it. With all_columns false
// the rows of standalone and session log files are also left out.
int queryCatalogueBy(_DB_ConnectionRecord* conn, const WCHAR* owner, const std::u16string& where,
                     const WCHAR* bound_name, bool first_only, bool all_columns, _ZE_LogFile** list,
                     int32_t* count) {
    *list = nullptr;
    *count = 0;
    std::u16string text = u"SELECT   logfile_name,  logfile_id,  logfile_data_id,  "
                          u"registration_id,  flags,  session_tag,  column_name";
    if (all_columns)
        text += sqlf("%U,  logfile_data_db,  logfile_data_owner,  logfile_data_table", u"");
    text += sqlf("%U FROM %U ", u"", catalogueTable(conn, owner).c_str());
    if (!where.empty())
        text += u" WHERE " + where;
    DB_CLI_DEF def;
    int rc = prepareQuery(conn, &def, owner, text);
    if (rc != 0)
        return rc;
    Row row;
    std::memset(&row, 0, sizeof row);
    WCHAR param[161] = {0};
    SQLLEN param_ind = SQL_NTS;
    // The name travels as a parameter and not as statement text, so quotes in it need no escaping.
    // param and param_ind are bound by address and have to stay alive until the statement has been
    // executed.
    if (bound_name != nullptr) {
        ZES_wstrncpy(param, bound_name, 160);
        rc = db_cli_bind_by_pos(&def, SQL_C_WCHAR, SQL_VARCHAR, 160, param, 161, &param_ind);
    }
    int n = 0;
    // n counts the defined columns, and each define takes the next position and the next
    // indicator. The order of these calls must therefore follow the select list above; moving one
    // of them shifts the columns behind it.
    if (rc == 0)
        rc = db_cli_define_by_pos(&def, SQL_C_WCHAR, row.name, 161, &row.ind[n++]);
    for (int i = 0; rc == 0 && i < 5; ++i)
        rc = db_cli_define_by_pos(&def, SQL_C_SLONG, &row.ints[i], 0, &row.ind[n++]);
    if (rc == 0)
        rc = db_cli_define_by_pos(&def, SQL_C_WCHAR, row.column, 33, &row.ind[n++]);
    if (rc == 0 && all_columns) {
        rc = db_cli_define_by_pos(&def, SQL_C_WCHAR, row.data_db, 33, &row.ind[n++]);
        if (rc == 0)
            rc = db_cli_define_by_pos(&def, SQL_C_WCHAR, row.data_owner, 33, &row.ind[n++]);
        if (rc == 0)
            rc = db_cli_define_by_pos(&def, SQL_C_WCHAR, row.data_table, 227, &row.ind[n++]);
    }
    if (rc == 0)
        rc = db_cli_execute_stmt(&def, 1);
    std::vector<_ZE_LogFile> out;
    // Three ways lead out: the end of the rows, an error, or the break for first_only, which
    // leaves rc at 0. The check after the loop treats the first and the last as success.
    while (rc == 0 && (rc = db_cli_fetch(&def)) == 0) {
        // An integer buffer is not reliable after a NULL, so NULL flags count as 0 and the row
        // passes as an ordinary log file in the shared table.
        const int32_t flags = row.ind[4] == SQL_NULL_DATA ? 0 : row.ints[3];
        if (!all_columns && (flags & (DB_LOG_FLAG_STANDALONE | DB_LOG_FLAG_SESSION)) != 0)
            continue;
        _ZE_LogFile r;
        ZES_loginfo_initialize(&r);
        WCHAR bare[161];
        copyText(bare, row.name, row.ind[0], 161);
        // The catalogue stores the name without its owner. The record carries the qualified form,
        // so a row TRACKS in the catalogue of GIS becomes GIS.TRACKS.
        ZES_wsprintf(r.logfile_name, "%U.%U", owner, bare);
        r.logfile_id = row.ints[0];
        r.logfile_data_id = row.ints[1];
        r.registration_id = row.ints[2];
        r.flags = flags;
        r.session_tag = static_cast<ULONG>(row.ints[4]);
        copyText(r.spatial_column, row.column, row.ind[6], ZE_LOGFILE_COLUMN_UNITS);
        if (all_columns) {
            copyText(r.logfile_data_db, row.data_db, row.ind[7], ZE_LOGFILE_DB_UNITS);
            copyText(r.logfile_data_owner, row.data_owner, row.ind[8], ZE_LOGFILE_DB_UNITS);
            copyText(r.logfile_data_table, row.data_table, row.ind[9], ZE_LOGFILE_NAME_UNITS);
        }
        out.push_back(r);
        if (first_only)
            break;
    }
    if (rc != 0 && rc != DB_CLI_END_OF_ROWS) {
        // The message texts live in def, so they are logged and handed to the connection before
        // def is freed.
        ZES_print_zelerr(conn->error_log, 0, "S_query_logfile: %d, %U\nS_query_logfile: %U\n",
                         def.native_error, def.sqlstate, def.message);
        db_cli_set_xerr(conn, &def);
        db_cli_free(&def);
        db_rollback_ddlsql2(conn);
        return kDbms;
    }
    db_cli_free(&def);
    if (db_commit_ddlsql2(conn) != 0)
        return kDbms;
    // Completing a record calls the registration callback and the layer lookup. This waits until
    // the cursor is closed and the read committed, so those calls do not run in the middle of the
    // fetch.
    for (_ZE_LogFile& r : out)
        completeRecord(conn, &r);
    if (!out.empty()) {
        *list = static_cast<_ZE_LogFile*>(std::malloc(out.size() * sizeof(_ZE_LogFile)));
        if (*list == nullptr)
            return -12;
        // The records are copied as raw bytes into one block, which a single free releases. This
        // works as long as _ZE_LogFile stays a plain structure without members that need a
        // constructor or destructor.
        std::memcpy(*list, out.data(), out.size() * sizeof(_ZE_LogFile));
        *count = static_cast<int32_t>(out.size());
    }
    return 0;
}

int queryCatalogue(_DB_ConnectionRecord* conn, const WCHAR* owner, const std::u16string& where,
                   bool first_only, bool all_columns, _ZE_LogFile** list, int32_t* count) {
    return queryCatalogueBy(conn, owner, where, nullptr, first_only, all_columns, list, count);
}

// Looks in the session's list before the catalogue, so a log file the session knows is answered
// from its own, possibly newer, record without a query. The catalogue is searched by the bare
// name, because the owner already selects the table.
int getByName(_DB_ConnectionRecord* conn, const Name& name, _ZE_LogFile* out) {
    if (DB_LogEntry* e = findByName(conn, name, false)) {
        *out = e->record;
        return 0;
    }
    _ZE_LogFile* list = nullptr;
    int32_t count = 0;
    int rc = queryCatalogueBy(conn, name.owner, u"logfile_name = ?", name.name, true, true, &list,
                              &count);
    // An owner without a catalogue has no log files.
    if (rc == kNoTable)
        return kNotFound;
    if (rc != 0)
        return rc;
    if (count == 0) {
        std::free(list);
        return kNotFound;
    }
    *out = list[0];
    std::free(list);
    // A log file this session deleted keeps its row until its storage is
    // reused or the session ends: it is gone all the same.
    for (DB_LogEntry* e = conn->log_system->head; e != nullptr; e = e->next)
        if (e->deleted && e->record.logfile_id == out->logfile_id)
            return kNotFound;
    return 0;
}

// Inserts the catalogue row on the second connection and commits it there. One number from the
// sequence serves as both logfile_id and logfile_data_id, so a number 57 gives 57 and 57. The two
// part later, when truncate gives the log file a fresh data id and the logfile_id stays. bare is
// the name without its owner.
int registerRecord(_DB_ConnectionRecord* conn, _ZE_LogFile* record, const WCHAR* owner,
                   const WCHAR* bare) {
    int32_t id = 0;
    int rc = nextId(conn, owner, &id);
    if (rc != 0)
        return rc;
    const std::u16string text =
        sqlf("INSERT INTO %U (  logfile_name,  logfile_id,  logfile_data_id,  registration_id,  "
             "flags,  session_tag,  column_name,  logfile_data_db,  logfile_data_owner,  "
             "logfile_data_table) VALUES (?,?,?,?,?,?,?,?,?,?)",
             catalogueTable(conn, owner).c_str());
    DB_CLI_DEF def;
    rc = prepareQuery(conn, &def, owner, text);
    if (rc != 0)
        return rc;
    WCHAR name[161], column[33], db[33], data_owner[33], data_table[227];
    ZES_wstrncpy(name, bare, 160);
    name[160] = 0;
    ZES_wstrncpy(column, record->spatial_column, 32);
    column[32] = 0;
    UPPERCASE(conn, column, 33);
    // An empty logfile_data_db means that the log file has no table of its own. The owner and
    // table fields are then ignored, whatever they hold, and the three columns become NULL.
    const bool located = record->logfile_data_db[0] != 0;
    ZES_wstrncpy(db, located ? record->logfile_data_db : u"", 32);
    ZES_wstrncpy(data_owner, located ? record->logfile_data_owner : u"", 32);
    ZES_wstrncpy(data_table, located ? record->logfile_data_table : u"", 226);
    db[32] = data_owner[32] = data_table[226] = 0;
    UPPERCASE(conn, db, 33);
    UPPERCASE(conn, data_owner, 33);
    UPPERCASE(conn, data_table, 227);
    // The order matches markers 2 to 6 of the statement. A persistent log file belongs to no
    // session, so its tag is stored as 0 even when the record carries one.
    int32_t ints[5] = {id, id, record->registration_id, record->flags,
                       (record->flags & DB_LOG_FLAG_PERSISTENT) != 0
                           ? 0
                           : static_cast<int32_t>(record->session_tag)};
    SQLLEN ind[10];
    WCHAR* texts[] = {column, db, data_owner, data_table};
    const int sizes[] = {32, 32, 32, 226};
    ind[0] = SQL_NTS;
    rc = db_cli_bind_by_pos(&def, SQL_C_WCHAR, SQL_VARCHAR, 160, name, 161, &ind[0]);
    for (int i = 0; rc == 0 && i < 5; ++i) {
        ind[1 + i] = 0;
        rc = db_cli_bind_by_pos(&def, SQL_C_SLONG, SQL_INTEGER, 0, &ints[i], 0, &ind[1 + i]);
    }
    for (int i = 0; rc == 0 && i < 4; ++i) {
        // Empty texts are stored as NULL. texts, sizes and the indicators from ind[6] on run in
        // parallel and follow the last four markers: column, database, owner, table.
        ind[6 + i] = texts[i][0] != 0 ? SQL_NTS : SQL_NULL_DATA;
        rc = db_cli_bind_by_pos(&def, SQL_C_WCHAR, SQL_VARCHAR, sizes[i], texts[i], sizes[i] + 1,
                                &ind[6 + i]);
    }
    if (rc == 0)
        rc = db_cli_execute_stmt(&def, 1);
    if (rc != 0 && rc != -62) {
        ZES_print_zelerr(conn->error_log, 0, "%d, %U\n%U\n", def.native_error, def.sqlstate,
                         def.message);
        db_cli_set_xerr(conn, &def);
        db_cli_free(&def);
        db_rollback_ddlsql2(conn);
        return rc;
    }
    db_cli_free(&def);
    // The record takes its ids before the commit is known to have worked, so a caller should use
    // them only when the result is 0.
    record->logfile_id = record->logfile_data_id = id;
    record->session_tag = static_cast<ULONG>(ints[4]);
    return db_commit_ddlsql2(conn) == 0 ? 0 : kDbms;
}

} // namespace db2log

using namespace db2log;

int DB_log_get_by_name(_DB_ConnectionRecord* conn, const WCHAR* name, _ZE_LogFile* record) {
    if (conn == nullptr)
        return kNullPointer;
    if (started(conn) == nullptr)
        return kNotStarted;
    if (name == nullptr || name[0] == 0 || record == nullptr)
        return kBadArgument;
    Name n;
    if (parseName(conn, name, nullptr, &n) != 0)
        return kBadArgument;
    return getByName(conn, n, record);
}

// Searches the session's list, then the catalogue of the current user. A data id that stands only
// in another owner's catalogue gives kNotFound. The match is on the data id, which changes when a
// log file is emptied with deferred deletion; an id kept from before that no longer finds it.
int db_log_get_by_data_id(_DB_ConnectionRecord* conn, LONG data_id, _ZE_LogFile* record) {
    DB_LogSystem* s = started(conn);
    if (s == nullptr)
        return kNotStarted;
    if (data_id <= 0 || record == nullptr)
        return kBadArgument;
    for (DB_LogEntry* e = s->head; e != nullptr; e = e->next)
        if (!e->deleted && e->record.logfile_data_id == data_id) {
            *record = e->record;
            return 0;
        }
    _ZE_LogFile* list = nullptr;
    int32_t count = 0;
    int rc = queryCatalogue(conn, conn->current_user,
                            sqlf("logfile_data_id = %d", static_cast<int>(data_id)), true, true,
                            &list, &count);
    if (rc == kNoTable)
        return kNotFound;
    if (rc != 0)
        return rc;
    rc = count > 0 ? 0 : kNotFound;
    if (count > 0)
        *record = list[0];
    std::free(list);
    return rc;
}

namespace {

// The catalogue's rows under the condition, then the session's entries that
// match: by owner (registration_id 0) or by registration id.
int listFor(_DB_ConnectionRecord* conn, const WCHAR* owner_in, const std::u16string& where,
            LONG registration_id, _ZE_LogFile** list, LONG* count) {
    // The result is used unchecked below, so callers must have made sure that started succeeds.
    DB_LogSystem* s = started(conn);
    WCHAR owner[DB_NAME_UNITS + 1];
    // A null or empty owner means the current user. The name is cut to DB_NAME_UNITS, terminated
    // by hand and put in upper case before it is compared or used.
    ZES_wstrncpy(owner, owner_in != nullptr && owner_in[0] != 0 ? owner_in : conn->current_user,
                 DB_NAME_UNITS);
    owner[DB_NAME_UNITS] = 0;
    UPPERCASE(conn, owner, DB_NAME_UNITS + 1);
    // The owner becomes part of a table name in the statement text, where no parameter can stand,
    // so it has to be a plain name.
    if (!plainName(conn, owner))
        return kBadArgument;
    _ZE_LogFile* rows = nullptr;
    int32_t n = 0;
    int rc = queryCatalogue(conn, owner, where, false, false, &rows, &n);
    // A missing catalogue counts as one without rows. The session may still hold log files for
    // this owner, and they are listed below.
    if (rc == kNoTable)
        rc = 0;
    if (rc != 0)
        return rc;
    std::vector<_ZE_LogFile> out(rows, rows + n);
    std::free(rows);
    for (DB_LogEntry* e = s->head; e != nullptr; e = e->next) {
        if (e->deleted)
            continue;
        Name en;
        if (recordName(conn, &e->record, &en) != 0 || !sameName(en.owner, owner))
            continue;
        // The where text filtered just the catalogue's rows, so the same condition is applied here
        // to the session's entries. An id of 0 switches the filter off, as the listing by owner
        // needs.
        if (registration_id > 0 && e->record.registration_id != registration_id)
            continue;
        // A log file the catalogue gave already.
        bool known = false;
        // The logfile_id decides what is a duplicate, and the catalogue's row wins. If the
        // catalogue gave 12 and 15 and the session holds 15 and 20, the result is 12, 15 and 20.
        for (const _ZE_LogFile& r : out)
            known = known || r.logfile_id == e->record.logfile_id;
        if (!known)
            out.push_back(e->record);
    }
    *list = nullptr;
    *count = static_cast<LONG>(out.size());
    if (!out.empty()) {
        *list = static_cast<_ZE_LogFile*>(std::malloc(out.size() * sizeof(_ZE_LogFile)));
        if (*list == nullptr)
            return -12;
        std::memcpy(*list, out.data(), out.size() * sizeof(_ZE_LogFile));
    }
    return 0;
}

} // namespace

int DB_log_get_by_owner(_DB_ConnectionRecord* conn, const WCHAR* owner, _ZE_LogFile** list,
                        LONG* count) {
    if (conn == nullptr)
        return kNullPointer;
    if (started(conn) == nullptr)
        return kNotStarted;
    if (list == nullptr || count == nullptr)
        return kBadArgument;
    return listFor(conn, owner, std::u16string(), 0, list, count);
}

// owner selects whose log files are listed, not whose table is meant: the table is resolved from
// the table argument alone. A failed registration lookup is returned as it is, and the output
// arguments are then left unset.
int DB_log_get_by_table(_DB_ConnectionRecord* conn, const WCHAR* owner, const WCHAR* table,
                        _ZE_LogFile** list, LONG* count) {
    if (conn == nullptr)
        return kNullPointer;
    if (started(conn) == nullptr)
        return kNotStarted;
    if (table == nullptr || table[0] == 0 || list == nullptr || count == nullptr)
        return kBadArgument;
    ZE_REGINFO reg;
    std::memset(&reg, 0, sizeof reg);
    int rc = db_registration_get_by_name(conn, table, &reg);
    if (rc != 0)
        return rc;
    // The registration id goes in twice, as SQL for the catalogue's rows and as a number for the
    // session's entries. Both have to state the same condition.
    return listFor(conn, owner, sqlf("(registration_id = %d)", static_cast<int>(reg.id)), reg.id,
                   list, count);
}

// Releases the lists of DB_log_get_by_owner and DB_log_get_by_table, which come from malloc. Null,
// the list of an empty result, is allowed.
void DB_log_free_list(_ZE_LogFile* list) {
    std::free(list);
}

// Changes the persistent flag and nothing else: from the given record it uses the name and that
// flag, and takes the rest from the stored one. Making a log file with separate storage persistent
// runs in a fixed order: write out buffers, find or create the catalogue row, copy the ids to the
// shared table, give up the old storage, update the flags, then bring the session's entries into
// line.
int DB_log_alter(_DB_ConnectionRecord* conn, const _ZE_LogFile* record) {
    if (conn == nullptr)
        return kNullPointer;
    DB_LogSystem* s = started(conn);
    if (s == nullptr)
        return kNotStarted;
    if (record == nullptr)
        return kBadArgument;
    Name n;
    if (recordName(conn, record, &n) != 0)
        return kBadArgument;
    if (!mayWrite(conn, n.owner))
        return kNoPermission;
    _ZE_LogFile stored;
    int rc = getByName(conn, n, &stored);
    if (rc != 0)
        return rc;
    const LONG wanted_persistent = record->flags & DB_LOG_FLAG_PERSISTENT;
    // The flag has the wanted value already, so nothing is written and no entry is touched.
    if ((stored.flags & DB_LOG_FLAG_PERSISTENT) == wanted_persistent)
        return 0;
    _ZE_LogFile next = stored;
    next.flags = (stored.flags & ~DB_LOG_FLAG_PERSISTENT) | wanted_persistent;
    const std::u16string catalogue = catalogueTable(conn, n.owner);
    // Moving ids is needed just in this direction. A log file that loses the flag, or that lies in
    // the shared table already, gets by with the update of its flags below.
    if (wanted_persistent != 0 && (stored.flags & DB_LOG_STORAGE_BITS) != 0) {
        // Buffered ids go with the others.
        for (DB_LogEntry* e = s->head; e != nullptr; e = e->next)
            if (e->open && e->mode != 0 && !e->deleted &&
                e->record.logfile_id == stored.logfile_id && (rc = writeBuffers(conn, e)) != 0)
                return rc;
        const bool uncatalogued =
            (stored.flags & DB_LOG_FLAG_TEMP_TABLE) != 0 || stored.logfile_pool_id > 0;
        // Taken from stored, which keeps describing the old place while next is changed step by
        // step.
        const std::u16string old_table = dataTable(conn, &stored);
        // A log file without a catalogue row gets one (fresh ids from the
        // sequence) in the shared data table.
        if (uncatalogued) {
            rc = ensureTables(conn);
            if (rc != 0)
                return rc;
            // A copy is registered because registerRecord writes ids and tag into its argument.
            // Storage bits, pool and location are cleared so that the row describes a log file in
            // the shared table. Only the two new ids are taken back into next.
            _ZE_LogFile reg = next;
            reg.flags &= ~DB_LOG_STORAGE_BITS;
            reg.session_tag = 0;
            reg.logfile_pool_id = 0;
            reg.logfile_data_db[0] = reg.logfile_data_owner[0] = reg.logfile_data_table[0] = 0;
            rc = registerRecord(conn, &reg, n.owner, n.name);
            if (rc != 0)
                return rc;
            next.logfile_id = reg.logfile_id;
            next.logfile_data_id = reg.logfile_data_id;
        }
        // The server copies the rows and sets the new data id as a constant. With a new id of 58,
        // old rows 5 and 9 arrive as (58, 5) and (58, 9).
        std::u16string copy = sqlf("INSERT INTO %U (logfile_data_id, zel_row_id) SELECT %d, "
                                   "zel_row_id FROM %U",
                                   sharedTable(conn, n.owner).c_str(),
                                   static_cast<int>(next.logfile_data_id), old_table.c_str());
        // A table of the log file's own without a pool has no data id column and is copied whole.
        // Other tables can hold rows of several log files, so the old data id picks the right
        // ones.
        if (!standaloneNoPool(&stored))
            copy += sqlf("%U WHERE logfile_data_id = %d", u"",
                         static_cast<int>(stored.logfile_data_id));
        rc = exec(conn, copy, 1, false);
        // The shared table may not exist yet. It is created and the copy is tried once more; a
        // second failure is returned. kNotFound means there were no ids to copy and is fine.
        if (rc == kNoTable) {
            rc = DB_log_system_tables_create(conn);
            if (rc == 0)
                rc = exec(conn, copy, 1, false);
        }
        if (rc != 0 && rc != kNotFound)
            return rc;
        // The old storage is given up.
        if ((stored.flags & DB_LOG_FLAG_SESSION) != 0) {
            // This point is reached only after the copy succeeded, so the ids exist in the new
            // place before they go from the old. With fewer than two session entries the whole
            // table can be emptied; otherwise the other log files in it must keep their rows.
            rc = sessionEntries(conn) < 2
                     ? exec(conn, sqlf("DELETE FROM %U", old_table.c_str()), 1, true)
                     : deleteByDataId(conn, &stored);
            if (rc != 0 && rc != kNotFound)
                return rc;
            // A pool table goes back; a table of the session's own stays
            // for the session's end.
            if (sessionEntries(conn) < 2 && stored.logfile_pool_id > 0 && !s->hold_pool) {
                rc = poolRelease(conn, stored.logfile_pool_id);
                if (rc != 0)
                    return rc;
                s->session_pool = 0;
                s->session_in_use = 0;
            }
        } else if ((stored.flags & DB_LOG_FLAG_STANDALONE) != 0) {
            // A pool table is handed back for reuse, while a table made for this log file alone is
            // dropped.
            rc = stored.logfile_pool_id > 0
                     ? poolRelease(conn, stored.logfile_pool_id)
                     : exec(conn, sqlf("DROP TABLE %U", old_table.c_str()), 1, false);
            if (rc != 0)
                return rc;
            if (s->standalone_in_use > 0)
                --s->standalone_in_use;
        }
        next.flags &= ~DB_LOG_STORAGE_BITS;
        next.logfile_pool_id = 0;
        next.session_tag = 0;
        next.logfile_data_db[0] = next.logfile_data_owner[0] = next.logfile_data_table[0] = 0;
    }
    rc = exec(conn,
              sqlf("UPDATE %U SET flags = %d WHERE logfile_id = %d", catalogue.c_str(),
                   static_cast<int>(next.flags), static_cast<int>(next.logfile_id)),
              1, false);
    // A log file that lives just in the session has no row to update and its owner may have no
    // catalogue, so both codes count as success.
    if (rc != 0 && rc != kNoTable && rc != kNotFound)
        return rc;
    // The session's entries follow; one that moved to the shared table
    // leaves the list.
    DB_LogEntry** link = &s->head;
    // link points at the pointer that leads to the current entry, so the head and a middle entry
    // are unlinked the same way. After an unlink it already leads to the next entry, and the
    // continue keeps it from moving on and skipping one.
    while (*link != nullptr) {
        DB_LogEntry* e = *link;
        // Compared with the stored id, because next may have received a new logfile_id from
        // registerRecord.
        if (e->record.logfile_id == stored.logfile_id && !e->deleted) {
            const bool was_open = e->open;
            const int32_t fd = e->fd, mode = e->mode;
            if ((next.flags & DB_LOG_STORAGE_BITS) == 0 && !was_open) {
                *link = e->next;
                freeEntry(e);
                std::free(e);
                continue;
            }
            // Has to be worked out before the record is overwritten, since afterwards both sides
            // would be equal.
            const bool moved =
                (e->record.flags & DB_LOG_STORAGE_BITS) != (next.flags & DB_LOG_STORAGE_BITS);
            e->record = next;
            e->fd = fd;
            e->mode = mode;
            // An open writer writes to the new table from now on.
            if (moved && was_open && mode != 0) {
                // The table name is part of the prepared insert's text, so the statement for the
                // old table has to go before one for the new table is prepared.
                freeEntry(e);
                rc = prepareInsert(conn, e);
                if (rc != 0)
                    return rc;
            }
        }
        link = &e->next;
    }
    return 0;
}

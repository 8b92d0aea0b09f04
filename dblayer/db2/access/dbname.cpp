// Names of the DB2 layer's objects, and the parsers and comparisons of names
// given by users.
#include "dbname.h"

#include <unicode/uchar.h>
#include <unicode/ustring.h>
#include <unicode/utf16.h>

#include <cctype>
#include <cstring>
#include <string>

#include "dbconn.h"
#include "dbsqltext.h"
#include "zeldata.h"
#include "zeldb_catalog.h"
#include "zellayer.h"
#include "zelrecdefs.h"
#include "zelwstr.h"

namespace {

// Used as both the opening and the closing delimiter in the period searches, and as the
// first-character test for an owner that keeps its case.
constexpr WCHAR kQuote = u'"';
constexpr const char* kZelSchema = "ZEL";
constexpr const char* kGseSchema = "DB2GSE";

// A null pointer and a zero-length text both count as absent, so callers may pass either one for a
// missing qualifier.
bool dbnEmpty(const WCHAR* s) {
    return s == nullptr || s[0] == 0;
}
// Building a std::u16string from a null pointer is undefined, so optional arguments pass through
// here before they are copied, compared or formatted.
const WCHAR* dbnText(const WCHAR* s) {
    return s != nullptr ? s : u"";
}

// A null output is skipped, so callers need no test of their own. The bound is fixed at
// DB_NAME_OUT_UNITS because out is a bare pointer whose size cannot be seen here; a shorter buffer
// must not be passed.
template <typename... Args> void dbnFormat(WCHAR* out, const char* format, Args... args) {
    if (out != nullptr)
        ZES_wsprintf(out, DB_NAME_OUT_UNITS, format, args...);
}

// Copies at most units - 1 units of s into out and terminates it.
void dbnCopy(WCHAR* out, size_t units, const std::u16string& s) {
    db_copy_text(out, units, s);
}

// The text of a fixed field that may lack its terminator.
std::u16string dbnBounded(const WCHAR* s, size_t units) {
    // The bound is tested before s[n] is read, so a full 32-unit field gives a 32-unit string
    // without touching the unit after it.
    size_t n = 0;
    while (n < units && s[n] != 0)
        ++n;
    return std::u16string(s, n);
}

void dbnSetEmpty(WCHAR* out) {
    if (out != nullptr)
        out[0] = 0;
}

// Position of the last period outside double quotes, or npos.
size_t dbnLastDot(const std::u16string& s) {
    // The result is an offset into s itself and can go straight into substr. For "A.B".C with its
    // quotes, the period at 2 is inside them and the result is 5.
    const WCHAR* at = ZES_dstrrchr(s.c_str(), u'.', kQuote, kQuote);
    return at == nullptr ? std::u16string::npos : size_t(at - s.c_str());
}

// Hands out the connection's own text, not a copy. A null connection gives an empty text, which
// the builders treat as having no current database.
const WCHAR* dbnCurrentDatabase(_DB_ConnectionRecord* conn) {
    return conn != nullptr ? conn->current_database : u"";
}
const WCHAR* dbnCurrentUser(_DB_ConnectionRecord* conn) {
    return conn != nullptr ? conn->current_user : u"";
}
// The number that sets the session, standalone and keyset table names of one connection apart;
// without a connection it is 0, as in ZEL_SESSION0.
int dbnSession(_DB_ConnectionRecord* conn) {
    return conn != nullptr ? static_cast<int>(conn->server_id) : 0;
}

void dbnSystemTable(_DB_ConnectionRecord* conn, WCHAR* out, const char* schema, const char* name) {
    if (out == nullptr)
        return;
    // All three parts are written without a test, so the connection needs a current database for
    // the name to be complete. The pool tables below do test for it.
    ZES_wsprintf(out, DB_NAME_OUT_UNITS, "%U.%s.%s", dbnCurrentDatabase(conn), schema, name);
}

// "db.owner.<form>" with both given, "owner.<form>" with the owner alone,
// else the bare form.
void dbnOwned(WCHAR* out, const WCHAR* database, const WCHAR* owner, const char* form, int id) {
    if (out == nullptr)
        return;
    // The form, which holds one %d, is expanded first, so the joins below deal only with finished
    // text. A database without an owner is dropped: id 7 with database GIS and no owner gives I7,
    // not GIS.I7.
    WCHAR bare[DB_NAME_OUT_UNITS];
    ZES_wsprintf(bare, DB_NAME_OUT_UNITS, form, id);
    if (!dbnEmpty(owner) && !dbnEmpty(database))
        dbnFormat(out, "%U.%U.%U", database, owner, bare);
    else if (!dbnEmpty(owner))
        dbnFormat(out, "%U.%U", owner, bare);
    else
        dbnFormat(out, "%U", bare);
}

// The registration of an id from the server; -220 without a server.
int dbnRegistrationById(_DB_ConnectionRecord* conn, int id, ZE_REGINFO* reg) {
    // Any nonzero result, this one included, makes dbnVersionedTable fall back to the names its
    // caller passed.
    if (conn == nullptr || conn->server_link.CB_registration_get_by_id == nullptr)
        return -220;
    typedef int (*ById)(void* ctx, LONG id, ZE_REGINFO* reg);
    // The callback is cast to this signature before the call, so the function installed in
    // server_link must take exactly these arguments; the compiler cannot check it.
    auto by_id = reinterpret_cast<ById>(conn->server_link.CB_registration_get_by_id);
    return by_id(conn->server_link.server_ctx, id, reg);
}

// The registration's owner wins over the arguments, even when both are given. Database and owner
// are used only when the lookup fails.
void dbnVersionedTable(_DB_ConnectionRecord* conn, int id, const WCHAR* database,
                       const WCHAR* owner, WCHAR* out, const char* letter) {
    if (out == nullptr)
        return;
    // One letter, up to 11 characters of a 32-bit int and the terminator take 13 of the 16 units.
    // A longer prefix needs a larger array.
    WCHAR bare[16];
    ZES_wsprintf(bare, "%s%d", letter, id);
    ZE_REGINFO reg;
    // Zeroed so that a database the lookup leaves unset reads as empty and the current database
    // takes its place.
    std::memset(&reg, 0, sizeof reg);
    if (dbnRegistrationById(conn, id, &reg) == 0) {
        const std::u16string db = reg.database[0] != 0 ? dbnBounded(reg.database, 32)
                                                       : std::u16string(dbnCurrentDatabase(conn));
        // The string made for the owner is a temporary that lives until the end of this full
        // expression, so its c_str() is valid for the call but must not be kept in a variable.
        dbnFormat(out, "%U.%U.%U", db.c_str(), dbnBounded(reg.owner, 32).c_str(), bare);
        return;
    }
    // Without an owner the database is ignored too, since a database directly before the table
    // would read as a schema.
    if (dbnEmpty(owner)) {
        dbnFormat(out, "%U", bare);
        return;
    }
    // With id 12, letter A, owner BOB and current database GIS, this gives GIS.BOB.A12; with no
    // database at all it gives BOB.A12.
    const WCHAR* db = !dbnEmpty(database) ? database : dbnCurrentDatabase(conn);
    if (dbnEmpty(db))
        dbnFormat(out, "%U.%U", owner, bare);
    else
        dbnFormat(out, "%U.%U.%U", db, owner, bare);
}

// Session (standalone) log-data tables: database and owner when both are
// there, else the owner given or the current user.
void dbnSessionTable(_DB_ConnectionRecord* conn, const WCHAR* database, const WCHAR* owner,
                     WCHAR* out, const WCHAR* bare) {
    // The three-part form needs an owner from the caller. If only a database is given it is
    // dropped, and the name becomes the current user followed by the table.
    const WCHAR* db = !dbnEmpty(database) ? database : dbnCurrentDatabase(conn);
    if (!dbnEmpty(owner) && !dbnEmpty(db))
        dbnFormat(out, "%U.%U.%U", db, owner, bare);
    else
        dbnFormat(out, "%U.%U", !dbnEmpty(owner) ? owner : dbnCurrentUser(conn), bare);
}

// capacity must be the true size of the buffer, because UPPERCASE may lengthen the text up to that
// limit.
void dbnUpper(_DB_ConnectionRecord* conn, WCHAR* text, int capacity) {
    if (text != nullptr && text[0] != 0)
        UPPERCASE(conn, text, capacity);
}

// The length test comes first, so a text shorter than the prefix never matches; after it, only the
// prefix's own length is compared.
bool dbnStartsWithNoCase(const std::u16string& s, const char16_t* prefix) {
    const size_t n = std::char_traits<char16_t>::length(prefix);
    return s.size() >= n && ZES_wstrncasecmp(s.c_str(), prefix, int(n)) == 0;
}

} // namespace

// ---- System tables -----------------------------------------------------------------

#define DB_SYSTEM_TABLE(fn, schema, name)                                                          \
    void fn(_DB_ConnectionRecord* conn, WCHAR* out) {                                              \
        dbnSystemTable(conn, out, schema, name);                                                   \
    }
// Each line expands to one function that differs only in schema and table name. A new system table
// takes a line here and a declaration in the header. The first three belong to DB2GSE, the others
// to ZEL.
DB_SYSTEM_TABLE(db_make_geocol_table_name, kGseSchema, "ST_GEOMETRY_COLUMNS")
DB_SYSTEM_TABLE(db_make_srid_table_name, kGseSchema, "ST_SPATIAL_REFERENCE_SYSTEMS")
DB_SYSTEM_TABLE(db_make_crid_table_name, kGseSchema, "ST_COORDINATE_SYSTEMS")
DB_SYSTEM_TABLE(db_make_spatial_reference_aux_table_name, kZelSchema, "SPATIAL_REFERENCE_AUX")
DB_SYSTEM_TABLE(db_make_zelmetadata_table_name, kZelSchema, "METADATA")
DB_SYSTEM_TABLE(db_make_zellocators_table_name, kZelSchema, "LOCATORS")
DB_SYSTEM_TABLE(db_make_rascol_table_name, kZelSchema, "RASTER_COLUMNS")
DB_SYSTEM_TABLE(db_make_layer_table_name, kZelSchema, "LAYERS")
DB_SYSTEM_TABLE(db_make_states_table_name, kZelSchema, "STATES")
DB_SYSTEM_TABLE(db_make_state_lineages_table_name, kZelSchema, "STATE_LINEAGES")
DB_SYSTEM_TABLE(db_make_registration_table_name, kZelSchema, "TABLE_REGISTRY")
DB_SYSTEM_TABLE(db_make_mvtables_modified_table_name, kZelSchema, "MVTABLES_MODIFIED")
DB_SYSTEM_TABLE(db_make_current_state_lineage_table_name, kZelSchema, "CURRENT_STATE_LINEAGE")
DB_SYSTEM_TABLE(db_make_reconciled_table_name, kZelSchema, "RECONCILED_STATES")
DB_SYSTEM_TABLE(db_make_versions_table_name, kZelSchema, "VERSIONS")
DB_SYSTEM_TABLE(db_make_version_table_name, kZelSchema, "VERSION")
DB_SYSTEM_TABLE(db_make_dbtune_table_name, kZelSchema, "DBTUNE")
DB_SYSTEM_TABLE(db_make_layer_locks_table_name, kZelSchema, "LAYER_LOCKS")
DB_SYSTEM_TABLE(db_make_state_locks_table_name, kZelSchema, "STATE_LOCKS")
DB_SYSTEM_TABLE(db_make_table_locks_table_name, kZelSchema, "TABLE_LOCKS")
DB_SYSTEM_TABLE(db_make_object_locks_table_name, kZelSchema, "OBJECT_LOCKS")
DB_SYSTEM_TABLE(db_make_process_info_table_name, kZelSchema, "PROCESS_INFORMATION")
DB_SYSTEM_TABLE(db_make_tables_modified_table_name, kZelSchema, "TABLES_MODIFIED")
DB_SYSTEM_TABLE(db_make_lineages_modified_table_name, kZelSchema, "LINEAGES_MODIFIED")
DB_SYSTEM_TABLE(db_make_svr_config_table_name, kZelSchema, "SERVER_CONFIG")
DB_SYSTEM_TABLE(db_make_xmltags_table_name, kZelSchema, "ZEL_XML_TAGS")
DB_SYSTEM_TABLE(db_make_xmlindextags_table_name, kZelSchema, "ZEL_XML_INDEX_TAGS")
DB_SYSTEM_TABLE(db_make_xmlindexes_table_name, kZelSchema, "ZEL_XML_INDEXES")
DB_SYSTEM_TABLE(db_make_xmlcolumns_table_name, kZelSchema, "ZEL_XML_COLUMNS")
DB_SYSTEM_TABLE(db_make_column_registry_table_name, kZelSchema, "COLUMN_REGISTRY")
DB_SYSTEM_TABLE(db_make_compress_log_table_name, kZelSchema, "COMPRESS_LOG")
DB_SYSTEM_TABLE(db_make_archives_table_name, kZelSchema, "ZEL_ARCHIVES")
#undef DB_SYSTEM_TABLE

void db_make_logpool_table_name(_DB_ConnectionRecord* conn, int pool, WCHAR* out) {
    const WCHAR* db = dbnCurrentDatabase(conn);
    // Pool 3 gives GIS.ZEL.ZEL_LOGPOOL_3 with current database GIS and ZEL.ZEL_LOGPOOL_3 without
    // one.
    if (db[0] != 0)
        dbnFormat(out, "%U.%s.ZEL_LOGPOOL_%d", db, kZelSchema, pool);
    else
        dbnFormat(out, "%s.ZEL_LOGPOOL_%d", kZelSchema, pool);
}

void db_make_logfile_pool_table_name(_DB_ConnectionRecord* conn, WCHAR* out) {
    const WCHAR* db = dbnCurrentDatabase(conn);
    if (db[0] != 0)
        dbnFormat(out, "%U.%s.ZEL_LOGFILE_POOL", db, kZelSchema);
    else
        dbnFormat(out, "%s.ZEL_LOGFILE_POOL", kZelSchema);
}

void db_make_session_trace_table_name(_DB_ConnectionRecord* conn, WCHAR* out) {
    dbnFormat(out, "%U.%U.ZEL_TRACE_SESSION", dbnCurrentDatabase(conn), dbnCurrentUser(conn));
}

void db_make_sql_trace_table_name(_DB_ConnectionRecord* conn, WCHAR* out) {
    dbnFormat(out, "%U.%U.ZEL_SQL_TRACE", dbnCurrentDatabase(conn), dbnCurrentUser(conn));
}

// Neither the connection nor the third argument affects the result, and no database is put in
// front.
void db_make_proc_name(_DB_ConnectionRecord*, const char* name, const void*, WCHAR* out) {
    dbnFormat(out, "%s.%s", kZelSchema, name != nullptr ? name : "");
}

// ---- Per-object tables ---------------------------------------------------------------

void db_make_adds_table_name(_DB_ConnectionRecord* conn, int registration_id, const WCHAR* database,
                             const WCHAR* owner, WCHAR* out) {
    dbnVersionedTable(conn, registration_id, database, owner, out, "A");
}

void db_make_deletes_table_name(_DB_ConnectionRecord* conn, int registration_id,
                                const WCHAR* database, const WCHAR* owner, WCHAR* out) {
    dbnVersionedTable(conn, registration_id, database, owner, out, "D");
}

void db_make_deletes_index_name(int registration_id, const WCHAR* owner, WCHAR* out1, WCHAR* out2,
                                WCHAR* out3, WCHAR* out4) {
    // A null entry is skipped by dbnFormat, so a caller that wants only some of the four names can
    // pass null for the rest.
    WCHAR* outs[] = {out1, out2, out3, out4};
    for (int i = 0; i < 4; ++i) {
        // Only a null pointer leaves the owner out here; pass null rather than an empty text for
        // unqualified names. Registration 12 with owner BOB gives BOB.D12_IDX1 to BOB.D12_IDX4.
        if (owner != nullptr)
            dbnFormat(outs[i], "%U.D%d_IDX%d", owner, registration_id, i + 1);
        else
            dbnFormat(outs[i], "D%d_IDX%d", registration_id, i + 1);
    }
}

void db_make_id_table_name(int id, const WCHAR* database, const WCHAR* owner, WCHAR* out) {
    // The table name comes from the id alone, so id 7 is I7 in every schema, and dbnOwned decides
    // how much of database and owner goes before it.
    dbnOwned(out, database, owner, "I%d", id);
}

void db_make_xmldoc_table_name(int id, const WCHAR* database, const WCHAR* owner, WCHAR* out) {
    dbnOwned(out, database, owner, "ZEL_XML_DOC%d", id);
}

void db_make_xmlidx_table_name(int id, const WCHAR* database, const WCHAR* owner, WCHAR* out) {
    dbnOwned(out, database, owner, "ZEL_XML_IDX%d", id);
}

void db_make_spix_table_name(_DB_ConnectionRecord*, const void*, int layer_id, WCHAR* out) {
    // Layer 5 gives S5. No schema is added, so a caller that needs a qualified name must add one
    // itself.
    dbnFormat(out, "S%d", layer_id);
}

void db_make_lock_table_name(int id, const void*, WCHAR* out) {
    dbnFormat(out, "L%d", id);
}

void db_make_zel_logfiles_table_name(_DB_ConnectionRecord* conn, const WCHAR* database,
                                     const WCHAR* owner, WCHAR* out) {
    // A missing database is taken from the connection, but a missing owner is not replaced by the
    // current user, so callers must supply the owner.
    const WCHAR* db = !dbnEmpty(database) ? database : dbnCurrentDatabase(conn);
    if (dbnEmpty(db))
        dbnFormat(out, "%U.ZEL_LOGFILES", dbnText(owner));
    else
        dbnFormat(out, "%U.%U.ZEL_LOGFILES", db, dbnText(owner));
}

void db_make_logfile_data_table_name(_DB_ConnectionRecord* conn, const _ZE_LogFile* log_file,
                                     const WCHAR* database, const WCHAR* owner, WCHAR* out) {
    if (out == nullptr)
        return;
    // The log file's own record comes first. A null log file, or one with none of the tested
    // flags, falls through to the common ZEL_LOGFILE_DATA table, qualified by the arguments.
    if (log_file != nullptr) {
        const LONG flags = log_file->flags;
        const WCHAR* name = log_file->logfile_data_table;
        // Tested before the other two flags: when 0x40 is set along with 0x10 or 0x20, the
        // recorded name is still taken exactly as it stands.
        if ((flags & 0x40) != 0) {
            dbnFormat(out, "%U", name);
            return;
        }
        if ((flags & (0x10 | 0x20)) != 0) {
            // A period outside double quotes means that the recorded name is already qualified,
            // and a second prefix would break it. A period inside quotes is part of the name and
            // does not count.
            if (ZES_dstrchr(name, u'.', kQuote, kQuote) != nullptr)
                dbnFormat(out, "%U", name);
            else
                dbnFormat(out, "%U.%U.%U", log_file->logfile_data_db, log_file->logfile_data_owner,
                          name);
            return;
        }
    }
    // With no owner the name stays bare even if a database was given.
    if (dbnEmpty(owner)) {
        dbnFormat(out, "ZEL_LOGFILE_DATA");
        return;
    }
    const WCHAR* db = !dbnEmpty(database) ? database : dbnCurrentDatabase(conn);
    if (dbnEmpty(db))
        dbnFormat(out, "%U.ZEL_LOGFILE_DATA", owner);
    else
        dbnFormat(out, "%U.%U.ZEL_LOGFILE_DATA", db, owner);
}

void db_make_logfile_session_table_name(_DB_ConnectionRecord* conn, const WCHAR* database,
                                        const WCHAR* owner, const void*, WCHAR* out) {
    // The 11-character prefix, up to 11 characters of number and the terminator need 23 of the 32
    // units.
    WCHAR bare[32];
    ZES_wsprintf(bare, "ZEL_SESSION%d", dbnSession(conn));
    dbnSessionTable(conn, database, owner, out, bare);
}

void db_make_logfile_standalone_table_name(_DB_ConnectionRecord* conn, const WCHAR* database,
                                           const WCHAR* owner, const void*, WCHAR* out) {
    WCHAR bare[48];
    // The count is read at the moment of the call, so the same arguments name another table once
    // standalone_log_count changes. Session 41 with count 2 gives ZEL_LOGDATA41_2.
    const int count = conn != nullptr ? static_cast<int>(conn->standalone_log_count) : 0;
    ZES_wsprintf(bare, "ZEL_LOGDATA%d_%d", dbnSession(conn), count);
    dbnSessionTable(conn, database, owner, out, bare);
}

void db_make_keyset_table_name(_DB_ConnectionRecord* conn, const WCHAR* database,
                               const WCHAR* owner, WCHAR* out) {
    WCHAR bare[32];
    ZES_wsprintf(bare, "KEYSET_%d", dbnSession(conn));
    // Only the caller's database and owner are used. Unlike the session tables, nothing is filled
    // in from the connection, so without both the name is just KEYSET_ and the session number.
    DB_table_make_name(database, owner, bare, out);
}

int db_make_history_table_name(_DB_ConnectionRecord* conn, const ZE_REGINFO* registration,
                               WCHAR* out) {
    if (conn == nullptr || registration == nullptr || out == nullptr)
        return ZE_INVALID_POINTER;
    if (conn->server_link.CB_archive_find == nullptr)
        return ZE_FAILURE;
    WCHAR database[DB_DATABASE_UNITS], owner[DB_OWNER_UNITS], table[DB_TABLE_UNITS];
    // The registration's fields may fill their arrays without a terminator, so each is bounded
    // first and then copied into a terminated local that DB_table_make_name can read.
    dbnCopy(database, DB_DATABASE_UNITS, dbnBounded(registration->database, 32));
    dbnCopy(owner, DB_OWNER_UNITS, dbnBounded(registration->owner, 32));
    dbnCopy(table, DB_TABLE_UNITS, dbnBounded(registration->table, 160));
    WCHAR full[DB_NAME_OUT_UNITS];
    // The joined name is the lookup key. A registration with no database is looked up as
    // owner.table.
    DB_table_make_name(database, owner, table, full);
    typedef int (*ArchiveFind)(void* ctx, const WCHAR* archiving, const WCHAR* history,
                               _ZE_ArchiveInfo* archive);
    _ZE_ArchiveInfo archive;
    std::memset(&archive, 0, sizeof archive);
    auto find = reinterpret_cast<ArchiveFind>(conn->server_link.CB_archive_find);
    // Only the archiving table's name is supplied; the history argument stays null, and the answer
    // arrives in the zeroed archive record.
    const int rc = find(conn->server_link.server_ctx, full, nullptr, &archive);
    if (rc != 0)
        return rc;
    // The copy below runs to the first zero, so the last unit is forced to zero in case the lookup
    // filled the whole field. out must be large enough for the full history_table field.
    archive.history_table[sizeof archive.history_table / sizeof(WCHAR) - 1] = 0;
    ZES_wstrcpy(out, archive.history_table);
    return 0;
}

void db_get_feature_table_name(const void*, WCHAR* out, const void*) {
    dbnSetEmpty(out);
}

int db_make_feature_table_name(_DB_ConnectionRecord*, LONG layer_id, WCHAR* name, int units) {
    if (name == nullptr || units <= 0)
        return ZE_INVALID_POINTER;
    // The bound is the caller's own size, not DB_NAME_OUT_UNITS, so shorter buffers are allowed
    // here. The cast makes the argument match %d whatever the width of LONG.
    ZES_wsprintf(name, size_t(units), "F%d", int(layer_id));
    return 0;
}

void db_make_row_lock_table_name(const void*, const void*, WCHAR*) {}
void db_make_generator_get_range_name(const void*, const void*, WCHAR*) {}
void db_make_generator_return_range_name(const void*, const void*, WCHAR*) {}

// ---- General builders ------------------------------------------------------------------

void DB_table_make_name(const WCHAR* database, const WCHAR* owner, const WCHAR* table, WCHAR* out) {
    if (out == nullptr || table == nullptr)
        return;
    if (!dbnEmpty(database))
        dbnFormat(out, "%U.%U.%U", database, dbnText(owner), table);
    else if (!dbnEmpty(owner))
        dbnFormat(out, "%U.%U", owner, table);
    else
        dbnFormat(out, "%U", table);
}

// A null layer leaves out untouched, so the caller must not read it in that case unless it was set
// before.
void db_make_user_table_name(const _ZE_LayerRecord* layer, WCHAR* out) {
    if (layer != nullptr)
        dbnFormat(out, "%U.%U", layer->owner, layer->table);
}

void db_get_user_table_name(const WCHAR* database, const WCHAR* owner, const WCHAR* table,
                            WCHAR* out) {
    if (database != nullptr)
        dbnFormat(out, "%U.%U.%U", database, dbnText(owner), dbnText(table));
    else
        dbnFormat(out, "%U.%U", dbnText(owner), dbnText(table));
}

void S_remove_trailing_spaces(char* text) {
    if (text == nullptr)
        return;
    size_t n = std::strlen(text);
    // Works back from the end and cuts in place. Testing n first keeps the index in range, so a
    // text of blanks only ends up empty. Tabs and other white space stay.
    while (n > 0 && text[n - 1] == ' ')
        text[--n] = 0;
}

// ---- Parsers -------------------------------------------------------------------------------

int db_parse_table_name(_DB_ConnectionRecord* conn, const WCHAR* name, const WCHAR* default_owner,
                        WCHAR* database, WCHAR* owner, WCHAR* table) {
    dbnSetEmpty(database);
    std::u16string work = dbnText(name);
    // The added zero gives the in-place blank removal a terminated buffer, and makes &work[0]
    // usable even for an empty name. The resize afterwards drops that zero and the freed tail, so
    // size() matches the text again.
    work.push_back(0);
    ZES_RemoveSpaces(&work[0]);
    work.resize(ZES_wstrlen(work.c_str()));

    std::u16string own, tab, db;
    // GIS.BOB.ROADS splits at its last period into ROADS and GIS.BOB, and the front then gives
    // database GIS and owner BOB. BOB.ROADS takes the current database, and ROADS alone takes the
    // default owner as well.
    const size_t dot = dbnLastDot(work);
    if (dot == std::u16string::npos) {
        own = dbnText(default_owner);
        tab = work;
        db = dbnCurrentDatabase(conn);
    } else {
        tab = work.substr(dot + 1);
        const std::u16string front = work.substr(0, dot);
        const size_t first = front.find(u'.');
        if (first != std::u16string::npos) {
            db = front.substr(0, first);
            own = front.substr(first + 1);
        } else {
            own = front;
            db = dbnCurrentDatabase(conn);
        }
        // An owner typed in single quotes loses them, so 'BOB' becomes BOB. The size test keeps a
        // lone quote, which is both first and last character, from being cut. A default owner does
        // not pass through here.
        if (own.size() >= 2 && own.front() == u'\'' && own.back() == u'\'')
            own = own.substr(1, own.size() - 2);
    }
    if (database != nullptr) {
        dbnCopy(database, DB_DATABASE_UNITS, db);
        dbnUpper(conn, database, DB_DATABASE_UNITS);
    }
    dbnCopy(owner, DB_OWNER_UNITS, own);
    // Tested on the copied text, so an owner that begins with a double quote keeps its quotes and
    // its case.
    if (owner != nullptr && owner[0] != kQuote)
        dbnUpper(conn, owner, DB_OWNER_UNITS);
    dbnCopy(table, DB_TABLE_UNITS, tab);
    dbnUpper(conn, table, DB_TABLE_UNITS);
    return 0;
}

int DB_table_parse_name(_DB_ConnectionRecord* conn, const WCHAR* name, WCHAR* database,
                        WCHAR* owner, WCHAR* table) {
    // A name without an owner is taken to belong to the connection's current user.
    return db_parse_table_name(conn, name, dbnCurrentUser(conn), database, owner, table);
}

int DB_version_parse_name(_DB_ConnectionRecord* conn, const WCHAR* name, WCHAR* owner,
                          WCHAR* version) {
    // Blanks are kept here, unlike in the table parser, so a version name may contain them.
    const std::u16string work = dbnText(name);
    const size_t dot = dbnLastDot(work);
    // Everything before the last unquoted period is the owner. With bob.Default the results are
    // BOB and Default: the version name is not upper-cased, so its case matters in later
    // comparisons.
    if (dot != std::u16string::npos) {
        dbnCopy(owner, DB_OWNER_UNITS, work.substr(0, dot));
        dbnCopy(version, DB_VERSION_UNITS, work.substr(dot + 1));
    } else {
        dbnCopy(owner, DB_OWNER_UNITS, dbnCurrentUser(conn));
        dbnCopy(version, DB_VERSION_UNITS, work);
    }
    if (owner != nullptr && owner[0] != kQuote)
        dbnUpper(conn, owner, DB_OWNER_UNITS);
    return 0;
}

int db_parse_column_name(_DB_ConnectionRecord* conn, const WCHAR* name, const WCHAR* default_owner,
                         WCHAR* database, WCHAR* owner, WCHAR* table, WCHAR* column) {
    dbnSetEmpty(database);
    std::u16string work = dbnText(name);
    // A name that begins with db2gse, in whatever case, is not split at periods, because they
    // belong to a function call. db2gse.ST_AREA(SHAPE) ends up whole in the column, with table and
    // owner empty.
    size_t qdot = dbnStartsWithNoCase(work, u"db2gse") ? std::u16string::npos : dbnLastDot(work);
    std::u16string suffix;
    // The search starts at index 1, so a parenthesis that opens the name does not turn all of it
    // into a suffix.
    const size_t paren = work.size() > 1 ? work.find(u'(', 1) : std::u16string::npos;
    if (paren != std::u16string::npos) {
        suffix = work.substr(paren);
        work.resize(paren);
        // The last period lay inside the part just cut off, so its position no longer fits work
        // and must be found again. In T.F(A.B) it moves from 5 to 1, which gives table T and
        // column F(A.B).
        if (qdot != std::u16string::npos && paren < qdot)
            qdot = work.rfind(u'.');
    }
    if (qdot != std::u16string::npos && qdot > 0 && work[qdot - 1] == u'.') {
        // A method invocation written with two periods stays with the column.
        suffix = u".." + work.substr(qdot + 1) + suffix;
        // The suffix has to be built before this cut, which removes both periods and the method
        // name. T.SHAPE..ST_AREA() leaves T.SHAPE in work, and the result is table T and column
        // SHAPE..ST_AREA().
        work.resize(qdot - 1);
        qdot = work.rfind(u'.');
    }

    std::u16string db, own, tab, col;
    if (qdot != std::u16string::npos) {
        // The parts are peeled off from the right: column, table, owner, and whatever is left is
        // the database. GIS.BOB.ROADS.ID fills all four; ROADS.ID takes the default owner.
        col = work.substr(qdot + 1);
        const std::u16string rest = work.substr(0, qdot);
        const size_t d2 = dbnLastDot(rest);
        if (d2 == std::u16string::npos) {
            tab = rest;
            own = dbnText(default_owner);
        } else {
            tab = rest.substr(d2 + 1);
            const std::u16string front = rest.substr(0, d2);
            const size_t d3 = dbnLastDot(front);
            if (d3 == std::u16string::npos) {
                own = front;
            } else {
                own = front.substr(d3 + 1);
                db = front.substr(0, d3);
            }
        }
    } else {
        // A bare column gets no default owner, and its table stays empty. db_equal_column_names
        // relies on that empty table to accept the column for any table.
        col = work;
    }
    if (db.empty())
        db = dbnCurrentDatabase(conn);
    // The suffix goes back on before the copy, so it counts towards the DB_COLUMN_UNITS limit and
    // is cut and upper-cased with the column.
    col += suffix;

    dbnCopy(column, DB_COLUMN_UNITS, col);
    dbnCopy(table, DB_TABLE_UNITS, tab);
    dbnCopy(owner, DB_OWNER_UNITS, own);
    dbnCopy(database, DB_DATABASE_UNITS, db);
    dbnUpper(conn, column, DB_COLUMN_UNITS);
    dbnUpper(conn, table, DB_TABLE_UNITS);
    if (owner != nullptr && owner[0] != kQuote)
        dbnUpper(conn, owner, DB_OWNER_UNITS);
    dbnUpper(conn, database, DB_DATABASE_UNITS);
    return 0;
}

int DB_column_parse_name(_DB_ConnectionRecord* conn, const WCHAR* name, WCHAR* database,
                         WCHAR* owner, WCHAR* table, WCHAR* column) {
    return db_parse_column_name(conn, name, dbnCurrentUser(conn), database, owner, table, column);
}

int db_parse_column_with_aggregate(_DB_ConnectionRecord* conn, const WCHAR* name,
                                   const WCHAR* default_owner, WCHAR* database, WCHAR* owner,
                                   WCHAR* table, WCHAR* column, WCHAR* aggregate) {
    // Cleared first, so a plain column, which skips the block below, reports an empty aggregate.
    dbnSetEmpty(aggregate);
    std::u16string work = dbnText(name);
    if (!work.empty() && work.back() == u')') {
        std::u16string function = work;
        const size_t open = work.find(u'(');
        if (open != std::u16string::npos) {
            function.resize(open);
            // Takes what lies between the first opening and the final closing parenthesis. For
            // SUM(BOB.ROADS.LEN), open is 3 and the size 18, so 13 units from index 4 are kept. In
            // MAX(F(X)) the inner F(X) stays whole for the column parser.
            work = work.substr(open + 1, work.size() - open - 2);
        }
        // The function name is copied as typed, without upper-casing, so a caller must compare it
        // without regard to case.
        dbnCopy(aggregate, DB_COLUMN_UNITS, function);
    }
    return db_parse_column_name(conn, work.c_str(), default_owner, database, owner, table, column);
}

int db_equal_table_names(_DB_ConnectionRecord* conn, const WCHAR* name, const WCHAR* database,
                         const WCHAR* owner, const WCHAR* table) {
    WCHAR d[DB_DATABASE_UNITS], o[DB_OWNER_UNITS], t[DB_TABLE_UNITS];
    // Only the user's name is upper-cased and completed from the connection; the other three
    // arguments are compared exactly and must already be in stored form. For user BOB in database
    // GIS, roads equals GIS, BOB, ROADS.
    DB_table_parse_name(conn, name, d, o, t);
    return ZES_wstrcmp(d, dbnText(database)) == 0 && ZES_wstrcmp(o, dbnText(owner)) == 0 &&
                   ZES_wstrcmp(t, dbnText(table)) == 0
               ? 1
               : 0;
}

int db_equal_column_names(_DB_ConnectionRecord* conn, const WCHAR* name, const WCHAR* default_owner,
                          const WCHAR* database, const WCHAR* owner, const WCHAR* table,
                          const WCHAR* column) {
    WCHAR d[DB_DATABASE_UNITS], o[DB_OWNER_UNITS], t[DB_TABLE_UNITS], c[DB_COLUMN_UNITS];
    db_parse_column_name(conn, name, default_owner, d, o, t, c);
    // The checks run from column to database, and a part missing from the user's name ends or
    // skips them instead of failing the match. The column is the one part always compared without
    // regard to case.
    if (ZES_wstrcasecmp(c, dbnText(column)) != 0)
        return 0;
    if (t[0] == 0)
        return 1;
    if (ZES_wstrcmp(t, dbnText(table)) != 0)
        return 0;
    // The database is looked at only when there is an owner to compare, so a name without one
    // matches on column and table alone.
    if (o[0] != 0) {
        const WCHAR* given = dbnText(owner);
        // A stored owner in double quotes is compared without regard to case, while an unquoted
        // one must match exactly.
        const bool same =
            given[0] == kQuote ? ZES_wstrcasecmp(o, given) == 0 : ZES_wstrcmp(o, given) == 0;
        if (!same)
            return 0;
        // The parser fills d from the current database when the name has none, so this test is
        // skipped only if the connection has no current database either.
        if (d[0] != 0 && ZES_wstrcmp(d, dbnText(database)) != 0)
            return 0;
    }
    return 1;
}

// ---- Case ---------------------------------------------------------------------------------

WCHAR* UPPERCASE(_DB_ConnectionRecord* conn, WCHAR* text, int capacity) {
    // The text must be terminated and fit in capacity together with its zero; otherwise it is
    // returned unchanged.
    if (text == nullptr || capacity <= 0 || ZES_wstrlen(text) >= size_t(capacity))
        return text;
    // An empty locale selects ICU's root rules, whereas null would select the process default and
    // make results depend on the machine. The locale matters: Turkish rules map i to a dotted
    // capital I.
    const char* locale = conn != nullptr && conn->case_locale != nullptr ? conn->case_locale : "";
    // ICU maps into a separate buffer; the result goes over the source.
    std::u16string mapped(size_t(capacity), u'\0');
    UErrorCode err = U_ZERO_ERROR;
    const int32_t n = u_strToUpper(&mapped[0], capacity, text, -1, locale, &err);
    // Upper-casing can lengthen a text, as when ß becomes SS. With capacity 4, abß maps to four
    // units and leaves no room for the zero. ICU reports that as a warning, which U_FAILURE does
    // not catch, hence the separate tests.
    if (U_FAILURE(err) || err == U_STRING_NOT_TERMINATED_WARNING || n >= capacity)
        return text;
    std::memcpy(text, mapped.data(), size_t(n) * sizeof(WCHAR));
    // n is below capacity after the test above, so the terminator stays inside the buffer.
    text[n] = 0;
    return text;
}

// ---- Delimited names ---------------------------------------------------------------------

int db_username_needs_quotes(const WCHAR* name) {
    if (dbnEmpty(name))
        return 0;
    // The first character has the stricter rule: _, # and $ need no quotes later in the name but
    // do at its start. _A gives 1, A_B gives 0.
    const WCHAR first = name[0];
    if ((first >= u'0' && first <= u'9') || first == u'_' || first == u'#' || first == u'$')
        return 1;
    for (const WCHAR* p = name; *p != 0; ++p) {
        const WCHAR c = *p;
        if (c == u'#' || c == u'$' || c == u'_')
            continue;
        // The range test must come before ispunct, which is undefined for values beyond unsigned
        // char; non-ASCII letters therefore never ask for quotes. Period and double quote are
        // punctuation, so a qualified or already quoted name gives 1.
        if (c == u' ' || (c < 0x80 && std::ispunct(static_cast<int>(c))))
            return 1;
    }
    return 0;
}

int DB_check_identifier(_DB_ConnectionRecord*, const WCHAR* name) {
    if (dbnEmpty(name))
        return 0;
    const int32_t n = static_cast<int32_t>(ZES_wstrlen(name));
    int32_t i = 0;
    UChar32 c;
    // Reads a whole code point and moves i past it, so a letter outside the basic plane, stored as
    // two units, is tested as one character. n keeps the read inside the text.
    U16_NEXT(name, i, n, c);
    if (c != u'_' && !u_isalpha(c))
        return -322;
    while (i < n) {
        U16_NEXT(name, i, n, c);
        // Letters and digits are Unicode ones, not just ASCII. Since the period is accepted,
        // BOB.ROADS passes in a single call; the part after a period is not held to the
        // first-character rule.
        const bool ok = u_isalpha(c) || u_isdigit(c) || c == u'_' || c == u'$' || c == u'#' ||
                        c == u'.' || c == u'@';
        if (!ok)
            return -322;
    }
    return 0;
}

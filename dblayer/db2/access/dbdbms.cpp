// What the DB2 layer answers about its DBMS, and the operations that have
// nothing to do on DB2.
#include "dbdbms.h"

#include <cstdlib>
#include <cstring>

#include "dbcoltype.h"
#include "dbconn.h"
#include "dbconnect.h"
#include "dberror.h"
#include "dbname.h"
#include "dbname_list.h"
#include "dbstream.h"
#include "zel_errors.h"
#include "zeldb_access.h"
#include "zelerrlog.h"
#include "zellayer.h"
#include "zelrecdefs.h"
#include "zelwstr.h"

// Answers the engine's questions about DB2 from constants, two static name tables and the
// connection record, and builds and runs a few DB2 statements. The plain answers check their
// output pointers and copy a value out. A grant passes from a text builder, which refuses unfit
// names, to direct execution with a commit. Feature id ranges and row-id column names come from
// callbacks held in the connection's server link, and each is tested for null before the call.
// Operations without work on DB2 return a constant and leave the connection and stream alone.
const char* DB_dbms_get_name() {
    // The pointer goes to a string literal: the caller must neither free it nor write to it.
    return "DB2/Extended";
}

// Both outputs are required, and neither is written when one of them is null.
int DB_dbms_get_qualify_rules(LONG* rules, WCHAR* separators) {
    if (rules == nullptr || separators == nullptr)
        return ZE_INVALID_PARAM_VALUE;
    *rules = DB_DBMS_QUALIFY_RULES;
    // Three periods and the terminator: the caller's buffer needs at least 4 units.
    ZES_wstrcpy(separators, u"...");
    return 0;
}

LONG DB_dbms_get_properties() {
    return DB_DBMS_PROPERTIES;
}

int DB_dbms_get_nlsenv(char* name) {
    if (name == nullptr)
        return ZE_INVALID_POINTER;
    // sizeof counts the literal's terminator, so 12 bytes are copied and the name arrives
    // terminated. A buffer of 11 bytes would be overrun.
    std::memcpy(name, "DB2CODEPAGE", sizeof "DB2CODEPAGE");
    return 0;
}

// Forwards to DB_dbms_get_nlsenv, so both entry points give the same bytes and the same error for
// a null buffer.
int DB_get_dbms_nlsenv(char* name) {
    return DB_dbms_get_nlsenv(name);
}

// The connection is not read, so a null one gets the same answer.
int DB_dbms_is_case_sensitive(_DB_ConnectionRecord*) {
    return 0;
}

namespace {

// DB2's SQL functions by the engine's function code; "NONE" marks a code
// whose function DB2 lacks (byte-counted lengths and substrings: DB2
// counts a string's bytes with LENGTH and SUBSTR already; a logarithm to
// a base given as its first argument).
const char* const kFunctionNames[DB_DBMS_FUNCTION_COUNT] = {
    "UPPER",  "LOWER",  "CONCAT",   "ASCII",  "LENGTH", "NONE",  "CHR",   "LTRIM", "RTRIM",
    "SUBSTR", "NONE",   "SOUNDEX",  "NONE",   "NONE",   "CEIL",  "FLOOR", "ROUND", "LN",
    "NONE",   "NONE",   "MOD",      "POWER",  "SIGN",   "TRUNC", "SINH",  "COSH",  "TANH",
    "NONE",   "NONE",   "NONE",     "NONE",   "SIN",    "COS",   "TAN",   "NONE",  "NONE",
    "NONE",   "ABS",    "VARIANCE", "STDDEV", "AVG",    "COUNT", "MAX",   "MIN",   "SUM",
    "NONE",   "NONE",   "CAST",     "USER",   "%",      "_",     "\"",    "\"",    "NONE",
    "NONE",   "ESCAPE", ""};

// The reserved words of DB2's SQL.
// clang-format off
const char* const kReservedWords[] = {
    "ADD", "AFTER", "ALIAS", "ALL", "ALLOCATE", "ALLOW", "ALTER", "AND", "ANY", "AS", "ASENSITIVE",
    "ASSOCIATE", "ASUTIME", "AT", "AUDIT", "AUX", "AUXILIARY", "BEFORE", "BEGIN", "BETWEEN",
    "BINARY", "BUFFERPOOL", "BY", "CACHE", "CALL", "CALLED", "CAPTURE", "CARDINALITY", "CASCADED",
    "CASE", "CAST", "CCSID", "CHAR", "CHARACTER", "CHECK", "CLONE", "CLOSE", "CLUSTER",
    "COLLECTION", "COLLID", "COLUMN", "COMMENT", "COMMIT", "CONCAT", "CONDITION", "CONNECT",
    "CONNECTION", "CONSTRAINT", "CONTAINS", "CONTINUE", "COUNT", "COUNT_BIG", "CREATE", "CROSS",
    "CURRENT", "CURRENT_DATE", "CURRENT_LC_CTYPE", "CURRENT_PATH", "CURRENT_SCHEMA",
    "CURRENT_SERVER", "CURRENT_TIME", "CURRENT_TIMESTAMP", "CURRENT_TIMEZONE", "CURRENT_USER",
    "CURSOR", "CYCLE", "DATA", "DATABASE", "DATAPARTITIONNAME", "DATAPARTITIONNUM", "DATE", "DAY",
    "DAYS", "DB2GENERAL", "DB2GENRL", "DB2SQL", "DBINFO", "DBPARTITIONNAME", "DBPARTITIONNUM",
    "DEALLOCATE", "DECLARE", "DEFAULT", "DEFAULTS", "DEFINITION", "DELETE", "DENSERANK",
    "DENSE_RANK", "DESCRIBE", "DESCRIPTOR", "DETERMINISTIC", "DIAGNOSTICS", "DISABLE", "DISALLOW",
    "DISCONNECT", "DISTINCT", "DO", "DOCUMENT", "DOUBLE", "DROP", "DSSIZE", "DYNAMIC", "EACH",
    "EDITPROC", "ELSE", "ELSEIF", "ENABLE", "ENCODING", "ENCRYPTION", "END", "END-EXEC", "ENDING",
    "ERASE", "ESCAPE", "EVERY", "EXCEPT", "EXCEPTION", "EXCLUDING", "EXCLUSIVE", "EXECUTE",
    "EXISTS", "EXIT", "EXPLAIN", "EXTENDED", "EXTERNAL", "EXTRACT", "FENCED", "FETCH", "FIELDPROC",
    "FILE", "FINAL", "FOR", "FOREIGN", "FREE", "FROM", "FULL", "FUNCTION", "GENERAL", "GENERATED",
    "GET", "GLOBAL", "GO", "GOTO", "GRANT", "GRAPHIC", "GROUP", "HANDLER", "HASH", "HASHED_VALUE",
    "HAVING", "HINT", "HOLD", "HOUR", "HOURS", "IDENTITY", "IF", "IMMEDIATE", "IN", "INCLUDING",
    "INCLUSIVE", "INCREMENT", "INDEX", "INDICATOR", "INF", "INFINITY", "INHERIT", "INNER", "INOUT",
    "INSENSITIVE", "INSERT", "INTEGRITY", "INTERSECT", "INTO", "IS", "ISOBID", "ISOLATION",
    "ITERATE", "JAR", "JAVA", "JOIN", "KEEP", "KEY", "LABEL", "LANGUAGE", "LATERAL", "LC_CTYPE",
    "LEAVE", "LEFT", "LIKE", "LINKTYPE", "LOCAL", "LOCALDATE", "LOCALE", "LOCALTIME",
    "LOCALTIMESTAMP", "LOCATOR", "LOCATORS", "LOCK", "LOCKMAX", "LOCKSIZE", "LONG", "LOOP",
    "MAINTAINED", "MATERIALIZED", "MAXVALUE", "MICROSECOND", "MICROSECONDS", "MINUTE", "MINUTES",
    "MINVALUE", "MODE", "MODIFIES", "MONTH", "MONTHS", "NAN", "NEW", "NEW_TABLE", "NEXTVAL", "NO",
    "NOCACHE", "NOCYCLE", "NODENAME", "NODENUMBER", "NOMAXVALUE", "NOMINVALUE", "NONE", "NOORDER",
    "NORMALIZED", "NOT", "NULL", "NULLS", "NUMPARTS", "OBID", "OF", "OLD", "OLD_TABLE", "ON",
    "OPEN", "OPTIMIZATION", "OPTIMIZE", "OPTION", "OR", "ORDER", "OUT", "OUTER", "OVER",
    "OVERRIDING", "PACKAGE", "PADDED", "PAGESIZE", "PARAMETER", "PART", "PARTITION", "PARTITIONED",
    "PARTITIONING", "PARTITIONS", "PASSWORD", "PATH", "PIECESIZE", "PLAN", "POSITION", "PRECISION",
    "PREPARE", "PREVVAL", "PRIMARY", "PRIQTY", "PRIVILEGES", "PROCEDURE", "PROGRAM", "PSID",
    "PUBLIC", "QUERY", "QUERYNO", "RANGE", "RANK", "READ", "READS", "RECOVERY", "REFERENCES",
    "REFERENCING", "REFRESH", "RELEASE", "RENAME", "REPEAT", "RESET", "RESIGNAL", "RESTART",
    "RESTRICT", "RESULT", "RESULT_SET_LOCATOR", "RETURN", "RETURNS", "REVOKE", "RIGHT", "ROLE",
    "ROLLBACK", "ROUND_CEILING", "ROUND_DOWN", "ROUND_FLOOR", "ROUND_HALF_DOWN", "ROUND_HALF_EVEN",
    "ROUND_HALF_UP", "ROUND_UP", "ROUTINE", "ROW", "ROWNUMBER", "ROWS", "ROWSET", "ROW_NUMBER",
    "RRN", "RUN", "SAVEPOINT", "SCHEMA", "SCRATCHPAD", "SCROLL", "SEARCH", "SECOND", "SECONDS",
    "SECQTY", "SECURITY", "SELECT", "SENSITIVE", "SEQUENCE", "SESSION", "SESSION_USER", "SET",
    "SIGNAL", "SIMPLE", "SNAN", "SOME", "SOURCE", "SPECIFIC", "SQL", "SQLID", "STACKED",
    "STANDARD", "START", "STARTING", "STATEMENT", "STATIC", "STATMENT", "STAY", "STOGROUP",
    "STORES", "STYLE", "SUBSTRING", "SUMMARY", "SYNONYM", "SYSFUN", "SYSIBM", "SYSPROC", "SYSTEM",
    "SYSTEM_USER", "TABLE", "TABLESPACE", "THEN", "TIME", "TIMESTAMP", "TO", "TRANSACTION",
    "TRIGGER", "TRIM", "TRUNCATE", "TYPE", "UNDO", "UNION", "UNIQUE", "UNTIL", "UPDATE", "USAGE",
    "USER", "USING", "VALIDPROC", "VALUE", "VALUES", "VARIABLE", "VARIANT", "VCAT", "VERSION",
    "VIEW", "VOLATILE", "VOLUMES", "WHEN", "WHENEVER", "WHERE", "WHILE", "WITH", "WITHOUT", "WLM",
    "WRITE", "XMLELEMENT", "XMLEXISTS", "XMLNAMESPACES", "YEAR", "YEARS",
};
// clang-format on

} // namespace

// An entry's position in the table is the link to its function code: inserting, removing or moving
// a name shifts the meaning of the codes after it. A function DB2 lacks therefore keeps its place
// as "NONE", and DB_DBMS_FUNCTION_COUNT must grow with the table, or a shorter table would end in
// null pointers.
int DB_dbms_get_function_name(LONG* count, WCHAR*** names) {
    return db_name_list_from_table(kFunctionNames, DB_DBMS_FUNCTION_COUNT, DB_DBMS_NAME_BYTES,
                                   count, names);
}

// The count is computed from the array, so a word can be added without touching a constant. A new
// word must still fit the 64 bytes of a listed name; the longest now, RESULT_SET_LOCATOR, has 18
// characters.
int DB_dbms_get_reserved_keyword_list(LONG* count, WCHAR*** keywords) {
    return db_name_list_from_table(kReservedWords,
                                   static_cast<int>(sizeof kReservedWords / sizeof *kReservedWords),
                                   DB_DBMS_NAME_BYTES, count, keywords);
}

int DB_database_get_current(_DB_ConnectionRecord* conn, WCHAR* name) {
    if (conn == nullptr || name == nullptr)
        return ZE_INVALID_POINTER;
    // The copy has no length limit, so the caller's buffer must hold the whole database name and
    // its terminator.
    ZES_wstrcpy(name, conn->current_database);
    return 0;
}

// Builds a list of one, the connected database; no query is sent. The outputs are cleared first
// and set only after both allocations succeeded, so a caller that gets an error holds no pointer
// to free.
int DB_database_list(_DB_ConnectionRecord* conn, LONG* count, WCHAR*** names) {
    if (conn == nullptr || count == nullptr || names == nullptr)
        return ZE_INVALID_POINTER;
    *count = 0;
    *names = nullptr;
    WCHAR** list = static_cast<WCHAR**>(std::malloc(sizeof(WCHAR*)));
    // 64 bytes are 32 units of WCHAR: 31 for the name and one for the terminator.
    WCHAR* name = static_cast<WCHAR*>(std::calloc(1, 64));
    if (list == nullptr || name == nullptr) {
        // Either allocation may be the one that failed; free accepts null, so both are released
        // without asking which.
        std::free(list);
        std::free(name);
        return ZE_OUT_OF_SVMEM;
    }
    ZES_wstrncpy(name, conn->current_database, 31);
    // A name of 31 units or more fills the copied range, and this unit then ends it: a 40-unit
    // name is listed as its first 31 units.
    name[31] = 0;
    list[0] = name;
    *names = list;
    *count = 1;
    return 0;
}

// Reports success without switching: the name is ignored and current_database keeps its value, so
// DB_database_get_current answers as before.
int DB_database_use(_DB_ConnectionRecord*, const WCHAR*) {
    return 0;
}

// The %s is copied as text, for the caller to fill with a function name. The leading space belongs
// to the format. The buffer needs 11 bytes.
void db_get_spcol_format_str(char* buffer) {
    if (buffer != nullptr)
        std::strcpy(buffer, " DB2GSE.%s");
}

// The result points into the argument, so it lives only as long as the caller's string and must
// not be freed on its own.
const WCHAR* db_unqualified_spatial_column(const WCHAR* column) {
    if (column == nullptr)
        return nullptr;
    const WCHAR* dot = ZES_wstrrchr(column, u'.');
    // The last period counts: "OWNER.ROADS.SHAPE" gives "SHAPE", and a name ending in a period
    // gives an empty string.
    return dot != nullptr ? dot + 1 : column;
}

void db_get_udfname(char* buffer) {
    if (buffer != nullptr)
        std::strcpy(buffer, "zelsrvsp");
}

void db_get_udffunc(char* buffer) {
    if (buffer != nullptr)
        std::strcpy(buffer, "zelsrvfn");
}

// The stream must have both a connection and a layer, since the callback comes from the one and
// the layer id from the other. The callback's own code is passed on unchanged.
int db_layer_get_fid_range(_DB_StreamRecord* stream, LONG count) {
    if (stream == nullptr || stream->conn == nullptr || stream->layer == nullptr)
        return ZE_INVALID_POINTER;
    _DB_ConnectionRecord* conn = stream->conn;
    if (conn->server_link.layer_get_fid_range == nullptr)
        return ZE_FAILURE;
    typedef int (*FidRange)(void* ctx, LONG layer_id, LONG count);
    // The link stores the callback under another pointer type, so the compiler cannot check this
    // signature. It has to match the function the server registered, or the call is undefined.
    auto range = reinterpret_cast<FidRange>(conn->server_link.layer_get_fid_range);
    return range(conn->server_link.server_ctx, stream->layer->layer_id, count);
}

// Sets both ids together, so code that reads either one sees the same number. The second is
// narrowed to 32 bits.
void db_set_zel_id(_DB_ConnectionRecord* conn, LONG id) {
    if (conn == nullptr)
        return;
    conn->zel_id = id;
    // The connection id is the server's id: the key of its process entry
    // and the session number of its log-file and keyset tables.
    conn->server_id = static_cast<int32_t>(id);
}

int DB_open_super_security(_DB_ConnectionRecord*) {
    return 0;
}
// Answers 1, unlike its neighbours: here the value is a yes, not a status code.
int DB_connected_w_super_password(_DB_ConnectionRecord*) {
    return 1;
}
int DB_check_special_privileges(_DB_ConnectionRecord*) {
    return 0;
}
int DB_initialize_new_thread() {
    return 0;
}
// DB2 keeps one binary storage: a conversion between long raw and large
// objects finds nothing to convert.
int DB_convert_binary_layer(_DB_ConnectionRecord*, const _ZE_LayerRecord*, LONG, LONG* new_storage,
                            const ZE_REGINFO*, LONG* attributes, LONG* features) {
    // Each output is optional. Those given are zeroed, so a caller that adds up converted
    // attributes and features adds nothing.
    if (new_storage != nullptr)
        *new_storage = 0;
    if (attributes != nullptr)
        *attributes = 0;
    if (features != nullptr)
        *features = 0;
    return 0;
}
int DB_convert_binary_table(_DB_ConnectionRecord*, const WCHAR*, LONG, const ZE_REGINFO*) {
    return 0;
}
int DB_stgeom_check_metadata(_DB_ConnectionRecord*, const void*) {
    return 0;
}
int DB_stgeom_create_index(_DB_ConnectionRecord*, const void*) {
    return 0;
}
int db_instance_is_sqlexpress_edition(_DB_ConnectionRecord*) {
    return 0;
}
// No row is fetched here, so the stream's cursor stays where it was.
int S_fetch_and_discard_blobs(_DB_StreamRecord*) {
    return 0;
}
int db_describe_cache_free_properties(_DB_StreamRecord*) {
    return 0;
}
int db_set_dbms_column_properties(_DB_StreamRecord*) {
    return 0;
}
int db_get_num_cols_from_dbms_types(_DB_StreamRecord*, int32_t* count) {
    // A caller that passes a count gets a defined 0 even though the stream is not examined.
    if (count != nullptr)
        *count = 0;
    return 0;
}

// Builds the text without a connection, which lets it be used apart from execution. The kind is
// tested before the pointers, so a wrong kind is reported first. For kind 3, routine "GIS.F1" and
// grantee "ann", the text is GRANT EXECUTE ON PROCEDURE GIS.F1 TO USER ann.
int db_routine_grant_text(const WCHAR* routine, int kind, const WCHAR* grantee, int grant_option,
                          WCHAR* out, size_t units) {
    static const char* const kKinds[] = {"FUNCTION", "SPECIFIC", "PROCEDURE", "ROUTINE"};
    // This range test also guards the table lookup below: kinds run from 1 to 4 and the table from
    // 0 to 3, hence kind - 1. A new kind needs an entry at the matching place.
    if (kind < DB_ROUTINE_FUNCTION || kind > DB_ROUTINE_ROUTINE)
        return ZE_INVALID_PARAM_VALUE;
    if (routine == nullptr || grantee == nullptr || out == nullptr)
        return ZE_INVALID_POINTER;
    // The names go into the statement as they stand: only plain names.
    if (routine[0] == 0 || grantee[0] == 0 || DB_check_identifier(nullptr, routine) != 0 ||
        DB_check_identifier(nullptr, grantee) != 0 || ZES_wstrchr(grantee, u'.') != nullptr)
        return -322;
    // PUBLIC is a keyword of GRANT and not a user, so the word USER must not stand before it. The
    // comparison ignores case, and the grantee is written as the caller spelled it.
    const bool is_public = ZES_wstrcasecmp(grantee, u"PUBLIC") == 0;
    WCHAR kind_word[16];
    // The final format takes wide strings through %U, so the narrow word is widened first. The
    // longest, PROCEDURE, needs 10 of the 16 units.
    ZES_wsprintf(kind_word, "%s", kKinds[kind - 1]);
    const int n = ZES_wsprintf(out, units,
                               grant_option ? "GRANT EXECUTE ON %U %U TO %s%U WITH GRANT OPTION"
                                            : "GRANT EXECUTE ON %U %U TO %s%U",
                               kind_word, routine, is_public ? "" : "USER ", grantee);
    // A negative result of the formatting call is reported as a bad parameter, and out must then
    // not be executed.
    return n < 0 ? ZE_INVALID_PARAM_VALUE : 0;
}

int db_routine_grant_access(_DB_ConnectionRecord* conn, const WCHAR* routine, int kind,
                            const WCHAR* grantee, int grant_option) {
    WCHAR text[DB_NAME_OUT_UNITS * 2];
    // The text is built before the connection is tested, so a refused kind or name is reported
    // even when conn is null.
    const int rc = db_routine_grant_text(routine, kind, grantee, grant_option, text,
                                         sizeof text / sizeof text[0]);
    if (rc != 0)
        return rc;
    if (conn == nullptr)
        return ZE_INVALID_POINTER;
    // The first 1 asks for an error to be recorded; the second is the commit mode that ends the
    // transaction after the statement. Uncommitted work on the current connection is therefore
    // committed with the grant.
    return db_execute_ddlsql(conn, text, 1, 1);
}

// Low indexes are answered by formatting alone; the index equal to DB_PSEUDO_SHAPE_COUNT needs the
// table's registration. The out buffer must hold DB_NAME_OUT_UNITS units, since the formatting is
// given that limit.
int DB_dbms_shape_attr_name_resolve(_DB_ConnectionRecord* conn, const WCHAR* table,
                                    const WCHAR* column, int index, WCHAR* out) {
    if (conn == nullptr || table == nullptr || column == nullptr || out == nullptr)
        return ZE_INVALID_POINTER;
    if (index >= 0 && index < DB_PSEUDO_SHAPE_COUNT) {
        // The column is wrapped in a DB2GSE function call, so the result is an SQL expression to
        // select and not a bare column name.
        ZES_wsprintf(out, DB_NAME_OUT_UNITS, "%s.%s(%U)", "DB2GSE",
                     db_pseudo_shape_column_name(index), column);
        return 0;
    }
    if (index != DB_PSEUDO_SHAPE_COUNT)
        return ZE_INVALID_PARAM_VALUE;
    // Tested only here, so the pseudo column names remain available when the server supplied no
    // lookup.
    if (conn->server_link.CB_registration_get_by_name == nullptr)
        return -220;
    WCHAR owner[DB_OWNER_UNITS], bare[DB_TABLE_UNITS], full[DB_NAME_OUT_UNITS];
    DB_table_parse_name(conn, table, nullptr, owner, bare);
    // The lookup gets the name rebuilt from its parsed parts as owner.table, not the caller's
    // spelling.
    ZES_wsprintf(full, DB_NAME_OUT_UNITS, "%U.%U", owner, bare);
    ZE_REGINFO reg;
    std::memset(&reg, 0, sizeof reg);
    typedef int (*ByName)(void* ctx, const WCHAR* table, ZE_REGINFO* reg);
    auto by_name = reinterpret_cast<ByName>(conn->server_link.CB_registration_get_by_name);
    const int rc = by_name(conn->server_link.server_ctx, full, &reg);
    if (rc != 0)
        return rc;
    // Ends the name inside its field before the unbounded copy below, whatever the callback filled
    // in.
    reg.rowid_column[31] = 0;
    ZES_wstrcpy(out, reg.rowid_column);
    return 0;
}

// Any non-zero value of on switches the snapshot on. The statement runs on a cursor of its own,
// opened without a stream and closed on both the failing and the successful path.
int db_analyze_sql(_DB_ConnectionRecord* conn, int on) {
    if (conn == nullptr)
        return ZE_INVALID_POINTER;
    const WCHAR* text =
        on ? u"SET CURRENT EXPLAIN SNAPSHOT YES" : u"SET CURRENT EXPLAIN SNAPSHOT NO";
    db2cli::SQLHSTMT cursor = nullptr;
    int rc = db_open_cursor(conn, nullptr, &cursor);
    if (rc != 0)
        return rc;
    const db2cli::SQLRETURN cli = db2cli::SQLExecDirectW(cursor, text, db2cli::SQL_NTS);
    if (!db2cli::SQL_SUCCEEDED(cli)) {
        // The error has to be read before the cursor is closed: CLI keeps the diagnostics with the
        // statement handle, and dropping the handle discards them.
        dberr(conn, odbc_error(conn, &cursor, cli));
        ZES_print_zelerr(conn->error_log, 0, " error in db_analyze_sql(%d).\n",
                         static_cast<int>(cli));
        db_close_cursor(&cursor);
        return ZE_DBMS_ERROR;
    }
    db_close_cursor(&cursor);
    ZES_print_zelerr(conn->error_log, 0,
                     on ? "SQL Trace Facility On...\n" : "SQL Trace Facility Off...\n");
    return 0;
}

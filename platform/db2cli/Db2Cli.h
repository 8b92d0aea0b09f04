#pragma once

// The DB2 call-level interface as the DB2 database layer calls it: the
// handles, types, constants and functions of the CLI subset the layer uses,
// DB2's own SQL types and attributes, and the few administrative calls it
// makes (configuration, message text, statistics, index rebuild, package
// bind). Everything lives in namespace db2cli, apart from any other ODBC
// declarations, so the layer includes no driver header.
//
// The implementation runs on unixODBC with the PostgreSQL ODBC driver. It
// rewrites DB2 statement texts into PostgreSQL texts before they are prepared
// or executed (Db2ToPg.h), makes a prepare fail at once when its statement
// cannot run, hands back OUT values of CALL and leaves the statement ready
// for the next execution, answers diagnostics and described types as DB2
// does, and stands in for DB2's own attributes and administrative calls.
//
// Handles belong to one thread at a time, as in CLI. Texts are UTF-16
// (SQLWCHAR); lengths of wide buffers are in bytes where CLI says bytes
// (SQLBindParameter, SQLBindCol, SQLGetData, SQLColAttributeW) and in
// characters elsewhere (statement texts, names, SQLGetDiagRecW, SQLGetInfoW
// answers in bytes).

#include <cstdint>

namespace db2cli {

// Basic types (widths as the ODBC driver manager of this platform has them).
using SQLCHAR = unsigned char;
using SQLWCHAR = char16_t;
using SQLSCHAR = signed char;
using SQLSMALLINT = int16_t;
using SQLUSMALLINT = uint16_t;
using SQLINTEGER = int32_t;
using SQLUINTEGER = uint32_t;
using SQLLEN = int64_t;
using SQLULEN = uint64_t;
using SQLBIGINT = int64_t;
using SQLDOUBLE = double;
using SQLREAL = float;
using SQLRETURN = SQLSMALLINT;
using SQLPOINTER = void*;
using SQLHANDLE = void*;
using SQLHENV = SQLHANDLE;
using SQLHDBC = SQLHANDLE;
using SQLHSTMT = SQLHANDLE;

constexpr SQLHANDLE SQL_NULL_HANDLE = nullptr;
constexpr SQLHENV SQL_NULL_HENV = nullptr;
constexpr SQLHDBC SQL_NULL_HDBC = nullptr;
constexpr SQLHSTMT SQL_NULL_HSTMT = nullptr;

// Return codes.
constexpr SQLRETURN SQL_SUCCESS = 0;
constexpr SQLRETURN SQL_SUCCESS_WITH_INFO = 1;
constexpr SQLRETURN SQL_STILL_EXECUTING = 2;
constexpr SQLRETURN SQL_NEED_DATA = 99;
constexpr SQLRETURN SQL_NO_DATA = 100;
constexpr SQLRETURN SQL_NO_DATA_FOUND = 100;
constexpr SQLRETURN SQL_ERROR = -1;
constexpr SQLRETURN SQL_INVALID_HANDLE = -2;

inline bool SQL_SUCCEEDED(SQLRETURN rc) {
    return rc == SQL_SUCCESS || rc == SQL_SUCCESS_WITH_INFO;
}

// Lengths and indicators.
constexpr SQLINTEGER SQL_NTS = -3;
constexpr SQLLEN SQL_NULL_DATA = -1;
constexpr SQLLEN SQL_NO_TOTAL = -4;
constexpr SQLLEN SQL_DATA_AT_EXEC = -2;
constexpr SQLINTEGER SQL_IS_POINTER = -4;
constexpr SQLINTEGER SQL_IS_UINTEGER = -5;
constexpr SQLINTEGER SQL_IS_INTEGER = -6;
constexpr SQLINTEGER SQL_IS_USMALLINT = -7;
constexpr SQLINTEGER SQL_IS_SMALLINT = -8;
constexpr SQLSMALLINT SQL_SQLSTATE_SIZE = 5;
constexpr SQLSMALLINT SQL_MAX_MESSAGE_LENGTH = 1024;

// Handle kinds.
constexpr SQLSMALLINT SQL_HANDLE_ENV = 1;
constexpr SQLSMALLINT SQL_HANDLE_DBC = 2;
constexpr SQLSMALLINT SQL_HANDLE_STMT = 3;

// SQLFreeStmt options.
constexpr SQLUSMALLINT SQL_CLOSE = 0;
constexpr SQLUSMALLINT SQL_DROP = 1;
constexpr SQLUSMALLINT SQL_UNBIND = 2;
constexpr SQLUSMALLINT SQL_RESET_PARAMS = 3;

// SQLEndTran.
constexpr SQLSMALLINT SQL_COMMIT = 0;
constexpr SQLSMALLINT SQL_ROLLBACK = 1;

// Environment and connection attributes.
constexpr SQLINTEGER SQL_ATTR_ODBC_VERSION = 200;
constexpr SQLINTEGER SQL_OV_ODBC3 = 3;
constexpr SQLINTEGER SQL_ATTR_AUTOCOMMIT = 102;
constexpr SQLUINTEGER SQL_AUTOCOMMIT_OFF = 0;
constexpr SQLUINTEGER SQL_AUTOCOMMIT_ON = 1;

// Statement attributes.
constexpr SQLINTEGER SQL_ATTR_PARAM_BIND_TYPE = 18;
constexpr SQLINTEGER SQL_ATTR_PARAM_STATUS_PTR = 20;
constexpr SQLINTEGER SQL_ATTR_PARAMS_PROCESSED_PTR = 21;
constexpr SQLINTEGER SQL_ATTR_PARAMSET_SIZE = 22;
constexpr SQLINTEGER SQL_ATTR_ROW_BIND_TYPE = 5;
constexpr SQLINTEGER SQL_ATTR_ROW_STATUS_PTR = 25;
constexpr SQLINTEGER SQL_ATTR_ROWS_FETCHED_PTR = 26;
constexpr SQLINTEGER SQL_ATTR_ROW_ARRAY_SIZE = 27;
constexpr SQLULEN SQL_BIND_BY_COLUMN = 0;
// DB2: prepare at once (0) or with the first execution (1). Statements here
// are always prepared at once; the attribute is accepted either way.
constexpr SQLINTEGER SQL_ATTR_DEFERRED_PREPARE = 1277;
constexpr SQLUINTEGER SQL_DEFERRED_PREPARE_OFF = 0;
constexpr SQLUINTEGER SQL_DEFERRED_PREPARE_ON = 1;

// Fetch orientation.
constexpr SQLSMALLINT SQL_FETCH_NEXT = 1;

// Parameter directions.
constexpr SQLSMALLINT SQL_PARAM_INPUT = 1;
constexpr SQLSMALLINT SQL_PARAM_INPUT_OUTPUT = 2;
constexpr SQLSMALLINT SQL_PARAM_OUTPUT = 4;

// SQL types, DB2's own included.
constexpr SQLSMALLINT SQL_UNKNOWN_TYPE = 0;
constexpr SQLSMALLINT SQL_ALL_TYPES = 0;
constexpr SQLSMALLINT SQL_CHAR = 1;
constexpr SQLSMALLINT SQL_NUMERIC = 2;
constexpr SQLSMALLINT SQL_DECIMAL = 3;
constexpr SQLSMALLINT SQL_INTEGER = 4;
constexpr SQLSMALLINT SQL_SMALLINT = 5;
constexpr SQLSMALLINT SQL_FLOAT = 6;
constexpr SQLSMALLINT SQL_REAL = 7;
constexpr SQLSMALLINT SQL_DOUBLE = 8;
constexpr SQLSMALLINT SQL_DATE = 9;
constexpr SQLSMALLINT SQL_TIME = 10;
constexpr SQLSMALLINT SQL_TIMESTAMP = 11;
constexpr SQLSMALLINT SQL_VARCHAR = 12;
constexpr SQLSMALLINT SQL_TYPE_DATE = 91;
constexpr SQLSMALLINT SQL_TYPE_TIME = 92;
constexpr SQLSMALLINT SQL_TYPE_TIMESTAMP = 93;
constexpr SQLSMALLINT SQL_LONGVARCHAR = -1;
constexpr SQLSMALLINT SQL_BINARY = -2;
constexpr SQLSMALLINT SQL_VARBINARY = -3;
constexpr SQLSMALLINT SQL_LONGVARBINARY = -4;
constexpr SQLSMALLINT SQL_BIGINT = -5;
constexpr SQLSMALLINT SQL_TINYINT = -6;
constexpr SQLSMALLINT SQL_BIT = -7;
constexpr SQLSMALLINT SQL_WCHAR = -8;
constexpr SQLSMALLINT SQL_WVARCHAR = -9;
constexpr SQLSMALLINT SQL_WLONGVARCHAR = -10;
constexpr SQLSMALLINT SQL_GUID = -11;
constexpr SQLSMALLINT SQL_GRAPHIC = -95;
constexpr SQLSMALLINT SQL_VARGRAPHIC = -96;
constexpr SQLSMALLINT SQL_LONGVARGRAPHIC = -97;
constexpr SQLSMALLINT SQL_BLOB = -98;
constexpr SQLSMALLINT SQL_CLOB = -99;
constexpr SQLSMALLINT SQL_DBCLOB = -350;
constexpr SQLSMALLINT SQL_DATALINK = -400;

// C buffer types.
constexpr SQLSMALLINT SQL_C_CHAR = 1;
constexpr SQLSMALLINT SQL_C_NUMERIC = 2;
constexpr SQLSMALLINT SQL_C_LONG = 4;
constexpr SQLSMALLINT SQL_C_SHORT = 5;
constexpr SQLSMALLINT SQL_C_FLOAT = 7;
constexpr SQLSMALLINT SQL_C_DOUBLE = 8;
constexpr SQLSMALLINT SQL_C_DATE = 9;
constexpr SQLSMALLINT SQL_C_TIME = 10;
constexpr SQLSMALLINT SQL_C_TIMESTAMP = 11;
constexpr SQLSMALLINT SQL_C_TYPE_DATE = 91;
constexpr SQLSMALLINT SQL_C_TYPE_TIME = 92;
constexpr SQLSMALLINT SQL_C_TYPE_TIMESTAMP = 93;
constexpr SQLSMALLINT SQL_C_DEFAULT = 99;
constexpr SQLSMALLINT SQL_C_BINARY = -2;
constexpr SQLSMALLINT SQL_C_BIT = -7;
constexpr SQLSMALLINT SQL_C_TINYINT = -6;
constexpr SQLSMALLINT SQL_C_WCHAR = -8;
constexpr SQLSMALLINT SQL_C_SSHORT = -15;
constexpr SQLSMALLINT SQL_C_SLONG = -16;
constexpr SQLSMALLINT SQL_C_SBIGINT = -25;

// Nullability.
constexpr SQLSMALLINT SQL_NO_NULLS = 0;
constexpr SQLSMALLINT SQL_NULLABLE = 1;
constexpr SQLSMALLINT SQL_NULLABLE_UNKNOWN = 2;

// SQLGetInfoW information types.
constexpr SQLUSMALLINT SQL_MAX_CONCURRENT_ACTIVITIES = 1;
constexpr SQLUSMALLINT SQL_DATA_SOURCE_NAME = 2;
constexpr SQLUSMALLINT SQL_ODBC_API_CONFORMANCE = 9;
constexpr SQLUSMALLINT SQL_ODBC_SQL_CONFORMANCE = 15;
constexpr SQLUSMALLINT SQL_DATABASE_NAME = 16;
constexpr SQLUSMALLINT SQL_DBMS_NAME = 17;
constexpr SQLUSMALLINT SQL_DBMS_VER = 18;
constexpr SQLUSMALLINT SQL_TXN_CAPABLE = 46;
constexpr SQLUSMALLINT SQL_USER_NAME = 47;
constexpr SQLUSMALLINT SQL_POSITIONED_STATEMENTS = 80;
constexpr SQLINTEGER SQL_PS_POSITIONED_DELETE = 1;
constexpr SQLINTEGER SQL_PS_POSITIONED_UPDATE = 2;
constexpr SQLINTEGER SQL_PS_SELECT_FOR_UPDATE = 4;

// SQLGetFunctions.
constexpr SQLUSMALLINT SQL_API_SQLDATASOURCES = 57;
constexpr SQLUSMALLINT SQL_FALSE = 0;
constexpr SQLUSMALLINT SQL_TRUE = 1;

// SQLColAttributeW fields.
constexpr SQLUSMALLINT SQL_DESC_CONCISE_TYPE = 2;
constexpr SQLUSMALLINT SQL_DESC_TYPE_NAME = 14;
constexpr SQLUSMALLINT SQL_DESC_LENGTH = 1003;
constexpr SQLUSMALLINT SQL_DESC_NULLABLE = 1008;
constexpr SQLUSMALLINT SQL_DESC_NAME = 1011;
// DB2: the name of a column's structured (user-defined) type, as
// "SCHEMA"."TYPE" for a column of such a type, else empty.
constexpr SQLUSMALLINT SQL_DESC_STRUCTURED_TYPE_NAME = 1252;

// Date and time buffers.
struct SQL_DATE_STRUCT {
    SQLSMALLINT year;
    SQLUSMALLINT month;
    SQLUSMALLINT day;
};
struct SQL_TIME_STRUCT {
    SQLUSMALLINT hour;
    SQLUSMALLINT minute;
    SQLUSMALLINT second;
};
struct SQL_TIMESTAMP_STRUCT {
    SQLSMALLINT year;
    SQLUSMALLINT month;
    SQLUSMALLINT day;
    SQLUSMALLINT hour;
    SQLUSMALLINT minute;
    SQLUSMALLINT second;
    SQLUINTEGER fraction; // nanoseconds
};

// The SQL communication area: the outcome of a statement or an
// administrative call. sqlcode 0 success, above 0 a warning (100 no data),
// below 0 an error; sqlstate is not terminated.
struct sqlca {
    char sqlcaid[8];
    int32_t sqlcabc;
    int32_t sqlcode;
    int16_t sqlerrml;
    char sqlerrmc[70];
    char sqlerrp[8];
    int32_t sqlerrd[6];
    char sqlwarn[11];
    char sqlstate[5];
};

// Environment, connections and transactions.
SQLRETURN SQLAllocHandle(SQLSMALLINT handleType, SQLHANDLE input, SQLHANDLE* output);
SQLRETURN SQLFreeHandle(SQLSMALLINT handleType, SQLHANDLE handle);
SQLRETURN SQLSetEnvAttr(SQLHENV env, SQLINTEGER attribute, SQLPOINTER value, SQLINTEGER length);
SQLRETURN SQLSetConnectAttr(SQLHDBC dbc, SQLINTEGER attribute, SQLPOINTER value, SQLINTEGER length);
SQLRETURN SQLSetConnectAttrW(SQLHDBC dbc, SQLINTEGER attribute, SQLPOINTER value,
                             SQLINTEGER length);
// server is the data source name (the DB2 database alias).
SQLRETURN SQLConnectW(SQLHDBC dbc, const SQLWCHAR* server, SQLSMALLINT serverLength,
                      const SQLWCHAR* user, SQLSMALLINT userLength, const SQLWCHAR* password,
                      SQLSMALLINT passwordLength);
SQLRETURN SQLDisconnect(SQLHDBC dbc);
SQLRETURN SQLEndTran(SQLSMALLINT handleType, SQLHANDLE handle, SQLSMALLINT completion);
SQLRETURN SQLGetInfoW(SQLHDBC dbc, SQLUSMALLINT infoType, SQLPOINTER value,
                      SQLSMALLINT bufferLength, SQLSMALLINT* stringLength);
SQLRETURN SQLGetFunctions(SQLHDBC dbc, SQLUSMALLINT function, SQLUSMALLINT* supported);

// Statements.
SQLRETURN SQLFreeStmt(SQLHSTMT stmt, SQLUSMALLINT option);
SQLRETURN SQLSetStmtAttr(SQLHSTMT stmt, SQLINTEGER attribute, SQLPOINTER value, SQLINTEGER length);
SQLRETURN SQLSetStmtAttrW(SQLHSTMT stmt, SQLINTEGER attribute, SQLPOINTER value, SQLINTEGER length);
SQLRETURN SQLPrepareW(SQLHSTMT stmt, const SQLWCHAR* text, SQLINTEGER textLength);
SQLRETURN SQLExecute(SQLHSTMT stmt);
SQLRETURN SQLExecDirectW(SQLHSTMT stmt, const SQLWCHAR* text, SQLINTEGER textLength);
SQLRETURN SQLBindParameter(SQLHSTMT stmt, SQLUSMALLINT number, SQLSMALLINT direction,
                           SQLSMALLINT valueType, SQLSMALLINT sqlType, SQLULEN columnSize,
                           SQLSMALLINT decimalDigits, SQLPOINTER value, SQLLEN bufferLength,
                           SQLLEN* indicator);
SQLRETURN SQLBindCol(SQLHSTMT stmt, SQLUSMALLINT column, SQLSMALLINT valueType, SQLPOINTER value,
                     SQLLEN bufferLength, SQLLEN* indicator);
SQLRETURN SQLNumResultCols(SQLHSTMT stmt, SQLSMALLINT* columns);
SQLRETURN SQLRowCount(SQLHSTMT stmt, SQLLEN* rows);
SQLRETURN SQLFetch(SQLHSTMT stmt);
SQLRETURN SQLFetchScroll(SQLHSTMT stmt, SQLSMALLINT orientation, SQLLEN offset);
// Piecewise: SQL_SUCCESS_WITH_INFO with SQLSTATE 01004 while more of the
// value remains, SQL_NO_DATA once it is all read.
SQLRETURN SQLGetData(SQLHSTMT stmt, SQLUSMALLINT column, SQLSMALLINT valueType, SQLPOINTER value,
                     SQLLEN bufferLength, SQLLEN* indicator);
SQLRETURN SQLDescribeColW(SQLHSTMT stmt, SQLUSMALLINT column, SQLWCHAR* name,
                          SQLSMALLINT bufferLength, SQLSMALLINT* nameLength, SQLSMALLINT* dataType,
                          SQLULEN* columnSize, SQLSMALLINT* decimalDigits, SQLSMALLINT* nullable);
// Character attributes in UTF-16 (bufferLength in bytes).
SQLRETURN SQLColAttributeW(SQLHSTMT stmt, SQLUSMALLINT column, SQLUSMALLINT field,
                           SQLPOINTER characterAttribute, SQLSMALLINT bufferLength,
                           SQLSMALLINT* stringLength, SQLLEN* numericAttribute);
// Character attributes as 8-bit text.
SQLRETURN SQLColAttribute(SQLHSTMT stmt, SQLUSMALLINT column, SQLUSMALLINT field,
                          SQLPOINTER characterAttribute, SQLSMALLINT bufferLength,
                          SQLSMALLINT* stringLength, SQLLEN* numericAttribute);
SQLRETURN SQLColumnsW(SQLHSTMT stmt, const SQLWCHAR* catalog, SQLSMALLINT catalogLength,
                      const SQLWCHAR* schema, SQLSMALLINT schemaLength, const SQLWCHAR* table,
                      SQLSMALLINT tableLength, const SQLWCHAR* column, SQLSMALLINT columnLength);
SQLRETURN SQLGetTypeInfoW(SQLHSTMT stmt, SQLSMALLINT dataType);
SQLRETURN SQLGetTypeInfo(SQLHSTMT stmt, SQLSMALLINT dataType);
// The cursor name of a statement ("SQLCUR<n>" unless set), for positioned
// updates: "... WHERE CURRENT OF <name>" on another statement of the same
// connection updates the row the named cursor stands on.
SQLRETURN SQLGetCursorNameW(SQLHSTMT stmt, SQLWCHAR* name, SQLSMALLINT bufferLength,
                            SQLSMALLINT* nameLength);
SQLRETURN SQLGetCursorName(SQLHSTMT stmt, SQLCHAR* name, SQLSMALLINT bufferLength,
                           SQLSMALLINT* nameLength);

// Diagnostics, with DB2's SQLSTATEs and native codes (SQLCODEs).
SQLRETURN SQLGetDiagRecW(SQLSMALLINT handleType, SQLHANDLE handle, SQLSMALLINT record,
                         SQLWCHAR* sqlState, SQLINTEGER* nativeError, SQLWCHAR* message,
                         SQLSMALLINT bufferLength, SQLSMALLINT* textLength);
// The SQLCA of the last failure of the statement (or of the connection when
// stmt is null); env is not read.
SQLRETURN SQLGetSQLCA(SQLHENV env, SQLHDBC dbc, SQLHSTMT stmt, sqlca* ca);

// Administrative calls. They run on the connection the calling thread used
// last; they return 0 and report their outcome in the SQLCA (sqlcode -1024
// when the thread has no connection).
constexpr uint32_t db2Version810 = 8010000;

// Configuration tokens.
constexpr int32_t SQLF_DBTN_COUNTRY = 100;
constexpr int32_t SQLF_DBTN_CODEPAGE = 101;
constexpr int32_t SQLF_DBTN_CODESET = 120;
constexpr int32_t SQLF_DBTN_TERRITORY = 121;
// db2Cfg.flags.
constexpr uint32_t db2CfgDatabase = 4;
constexpr uint32_t db2CfgDatabaseManager = 8;
constexpr uint32_t db2CfgImmediate = 1;
constexpr uint32_t db2CfgDelayed = 2;

struct db2CfgParam {
    int32_t token;
    char* ptrvalue; // 16-bit integer (country, code page) or text (code set, territory)
    uint32_t flags;
};
struct db2Cfg {
    uint32_t numItems;
    db2CfgParam* paramArray;
    uint32_t flags;
    char* dbname;
};
// The database configuration: code page 1208 (UTF-8), code set "UTF-8",
// country 1, territory "US".
int32_t db2CfgGet(uint32_t version, void* cfg, sqlca* ca);

// The message text of an SQLCA ("SQLnnnnN  text  SQLSTATE=sssss"), broken
// into lines of at most lineWidth characters (0: one line), cut to fit the
// buffer. Returns the bytes written (without the terminator), 0 when the
// SQLCA holds no message, negative for a bad argument.
int32_t sqlaintp_api(char* buffer, int16_t bufferSize, int16_t lineWidth, const char* msgFile,
                     sqlca* ca);

// Statistics of one table (ANALYZE).
struct db2RunstatsData {
    double iSamplingOption;
    unsigned char* piTablename; // "OWNER.TABLE"
    void* piColumnList;
    void* piColumnDistributionList;
    void* piColumnGroupList;
    unsigned char** piIndexList;
    uint32_t iRunstatsFlags;
    int16_t iNumColumns;
    int16_t iNumColdist;
    int16_t iNumColGroups;
    int16_t iNumIndexes;
    int16_t iParallelismOption;
    int16_t iTableDefaultFreqValues;
    int16_t iTableDefaultQuantiles;
};
int32_t db2Runstats(uint32_t version, void* request, sqlca* ca);

// Rebuild of one table's indexes (REINDEX TABLE).
struct db2ReorgData {
    uint32_t reorgType;
    uint32_t reorgFlags;
    int32_t nodeListFlag;
    uint32_t numNodes;
    void* pNodeList;
    char* pTableName; // "OWNER.TABLE"
    char* pOrderByIndex;
    char* pSysTempSpace;
};
int32_t db2Reorg(uint32_t version, void* request, sqlca* ca);

// Package bind of a routine library: nothing to bind here; success.
int32_t sqlabndx(const char* bindFile, const char* msgFile, void* options, sqlca* ca);

} // namespace db2cli

// Engine column types and DB2 types.
#include "dbcoltype.h"

#include <cstring>

#include "Db2Cli.h"
#include "dbconn.h"
#include "zel_schema.h"
#include "zelerrlog.h"
#include "zelrecdefs.h"
#include "zelutil.h"
#include "zelwstr.h"

using namespace db2cli;

namespace {

// Fills a definition and its buffer.
void dctSet(ZE_COLUMN_DEFW* def, int32_t* buffer_size, int16_t* buffer_type, LONG type, LONG size,
            SHORT digits, int32_t bytes, int16_t ctype) {
    def->zel_type = type;
    def->size = size;
    def->decimal_digits = digits;
    *buffer_size = bytes;
    *buffer_type = ctype;
}

void dctCopyName(ZE_COLUMN_DEFW* def, const WCHAR* name) {
    size_t n = 0;
    if (name != nullptr)
        while (n < ZE_MAX_COLUMN_LEN - 1 && name[n] != 0)
            ++n;
    if (n > 0)
        std::memcpy(def->column_name, name, n * sizeof(WCHAR));
    def->column_name[n] = 0;
}

struct PseudoShapeColumn {
    const char16_t* name;
    LONG type;
    LONG size;
    BOOL nullable;
    int32_t bytes;
    int16_t ctype;
};

const PseudoShapeColumn kPseudoShapeColumns[DB_PSEUDO_SHAPE_COUNT] = {
    {u"ZelNumPoints", ZE_INT32_TYPE, 10, 0, 4, SQL_C_LONG},
    {u"ZelGeomType", ZE_INT32_TYPE, 10, 0, 4, SQL_C_LONG},
    {u"ST_MinX", ZE_FLOAT64_TYPE, 19, 0, 8, SQL_C_DOUBLE},
    {u"ST_MaxX", ZE_FLOAT64_TYPE, 19, 0, 8, SQL_C_DOUBLE},
    {u"ST_MinY", ZE_FLOAT64_TYPE, 19, 0, 8, SQL_C_DOUBLE},
    {u"ST_MaxY", ZE_FLOAT64_TYPE, 19, 0, 8, SQL_C_DOUBLE},
    {u"ST_MinZ", ZE_FLOAT64_TYPE, 19, 1, 8, SQL_C_DOUBLE},
    {u"ST_MaxZ", ZE_FLOAT64_TYPE, 19, 1, 8, SQL_C_DOUBLE},
    {u"ST_MinM", ZE_FLOAT64_TYPE, 19, 1, 8, SQL_C_DOUBLE},
    {u"ST_MaxM", ZE_FLOAT64_TYPE, 19, 1, 8, SQL_C_DOUBLE},
    {u"ST_Area", ZE_FLOAT64_TYPE, 19, 1, 8, SQL_C_DOUBLE},
    {u"ZelLength", ZE_FLOAT64_TYPE, 19, 1, 8, SQL_C_DOUBLE},
    {u"ZelAnnotation", ZE_STRING_TYPE, 256, 1, 256, SQL_C_CHAR},
};
const char* const kPseudoShapeNames[DB_PSEUDO_SHAPE_COUNT] = {
    "ZelNumPoints", "ZelGeomType", "ST_MinX", "ST_MaxX", "ST_MinY",   "ST_MaxY",      "ST_MinZ",
    "ST_MaxZ",      "ST_MinM",     "ST_MaxM", "ST_Area", "ZelLength", "ZelAnnotation"};

const PseudoShapeColumn* dctPseudo(const WCHAR* column) {
    if (column == nullptr)
        return nullptr;
    for (const PseudoShapeColumn& p : kPseudoShapeColumns) {
        const int n = static_cast<int>(ZES_wstrlen(p.name));
        if (ZES_wstrncasecmp(column, p.name, n) == 0)
            return &p;
    }
    return nullptr;
}

} // namespace

int map_sql_to_c_type(_DB_ConnectionRecord*, int16_t sql_type, int16_t* c_type) {
    int16_t c = 0;
    switch (sql_type) {
    case SQL_CHAR:
    case SQL_VARCHAR:
    case SQL_LONGVARCHAR:
    case SQL_CLOB:
    case SQL_DATALINK:
        c = SQL_C_CHAR;
        break;
    case SQL_WCHAR:
    case SQL_WVARCHAR:
    case SQL_WLONGVARCHAR:
    case SQL_GRAPHIC:
    case SQL_VARGRAPHIC:
    case SQL_LONGVARGRAPHIC:
    case SQL_DBCLOB:
        c = SQL_C_WCHAR;
        break;
    case SQL_NUMERIC:
    case SQL_DECIMAL:
    case SQL_REAL:
        c = DB_NUMERIC_CLASS;
        break;
    case SQL_INTEGER:
        c = SQL_C_LONG;
        break;
    case SQL_SMALLINT:
        c = SQL_C_SHORT;
        break;
    case SQL_FLOAT:
    case SQL_DOUBLE:
        c = SQL_C_DOUBLE;
        break;
    case SQL_DATE:
    case SQL_TYPE_DATE:
        c = SQL_DATE;
        break;
    case SQL_TIME:
    case SQL_TYPE_TIME:
        c = SQL_TIME;
        break;
    case SQL_TIMESTAMP:
    case SQL_TYPE_TIMESTAMP:
        c = SQL_TIMESTAMP;
        break;
    case SQL_BINARY:
    case SQL_VARBINARY:
    case SQL_LONGVARBINARY:
    case SQL_BLOB:
        c = SQL_C_BINARY;
        break;
    case SQL_BIGINT:
        c = SQL_C_SBIGINT;
        break;
    case SQL_BIT:
        c = SQL_BIT;
        break;
    case SQL_TINYINT:
        c = SQL_TINYINT;
        break;
    default:
        c = 0;
        break;
    }
    if (c_type != nullptr)
        *c_type = c;
    return 0;
}

int db_client_takes_int64(_DB_ConnectionRecord* conn) {
    return conn != nullptr && conn->int64_types != 0 ? 1 : 0;
}

int db_map_dbms_to_zel_type(_DB_ConnectionRecord* conn, const WCHAR* name, int16_t sql_type,
                            int32_t length, int32_t precision, int16_t scale, int16_t nullable,
                            ZE_COLUMN_DEFW* def, int32_t* buffer_size, int16_t* buffer_type,
                            const void*, ZE_ERRLOG* log) {
    if (def == nullptr || buffer_size == nullptr || buffer_type == nullptr)
        return ZE_INVALID_POINTER;
    dctCopyName(def, name);
    def->nulls_allowed = nullable != 0 ? 1 : 0;
    const LONG int64_type = db_client_takes_int64(conn) ? ZE_INT64_TYPE : ZE_FLOAT64_TYPE;
    int16_t c = 0;
    map_sql_to_c_type(conn, sql_type, &c);
    switch (c) {
    case SQL_C_CHAR:
        if (sql_type == SQL_CLOB)
            dctSet(def, buffer_size, buffer_type, ZE_CLOB_TYPE, precision, 0, DB_LOB_BUFFER_SIZE,
                   SQL_C_WCHAR);
        else
            dctSet(def, buffer_size, buffer_type, ZE_STRING_TYPE, length, 0, length + 1,
                   SQL_C_WCHAR);
        return 0;
    case SQL_C_WCHAR:
        if (sql_type == SQL_WLONGVARCHAR || sql_type == SQL_DBCLOB ||
            sql_type == SQL_LONGVARGRAPHIC)
            dctSet(def, buffer_size, buffer_type, ZE_NCLOB_TYPE, precision, 0, DB_LOB_BUFFER_SIZE,
                   SQL_C_WCHAR);
        else
            dctSet(def, buffer_size, buffer_type, ZE_NSTRING_TYPE, length, 0, length + 1,
                   SQL_C_WCHAR);
        return 0;
    case DB_NUMERIC_CLASS:
        if (scale == 0 && precision <= 4)
            dctSet(def, buffer_size, buffer_type, ZE_INT16_TYPE, precision, 0, 2, SQL_C_SHORT);
        else if (scale == 0 && precision <= 9)
            dctSet(def, buffer_size, buffer_type, ZE_INT32_TYPE, precision, 0, 4, SQL_C_LONG);
        else if (scale == 0 && precision <= 18)
            dctSet(def, buffer_size, buffer_type, int64_type, precision, 0, 8, SQL_C_SBIGINT);
        else if (scale > 0 && precision <= 6)
            dctSet(def, buffer_size, buffer_type, ZE_FLOAT32_TYPE, precision, scale, 4,
                   SQL_C_FLOAT);
        else
            dctSet(def, buffer_size, buffer_type, ZE_FLOAT64_TYPE, precision, scale, 8,
                   SQL_C_DOUBLE);
        return 0;
    case SQL_C_SHORT:
        dctSet(def, buffer_size, buffer_type, ZE_INT16_TYPE, precision, 0, 2, SQL_C_SHORT);
        return 0;
    case SQL_C_LONG:
        dctSet(def, buffer_size, buffer_type, ZE_INT32_TYPE, precision, 0, 4, SQL_C_LONG);
        return 0;
    case SQL_C_SBIGINT:
        dctSet(def, buffer_size, buffer_type, int64_type, precision, 0, 8, SQL_C_SBIGINT);
        return 0;
    case SQL_C_DOUBLE:
        dctSet(def, buffer_size, buffer_type, ZE_FLOAT64_TYPE, precision, scale, 8, SQL_C_DOUBLE);
        return 0;
    case SQL_DATE:
    case SQL_TIME:
        dctSet(def, buffer_size, buffer_type, ZE_DATE_TYPE, 0, 0, 6, c);
        return 0;
    case SQL_TIMESTAMP:
        dctSet(def, buffer_size, buffer_type, ZE_DATE_TYPE, 0, 0, 16, c);
        return 0;
    case SQL_C_BINARY:
        dctSet(def, buffer_size, buffer_type, ZE_BLOB_TYPE, precision, 0, DB_LOB_BUFFER_SIZE,
               SQL_C_BINARY);
        return 0;
    default:
        ZES_print_zelerr(log, 0,
                         "db_map_dbms_to_zel_type::Error in converting database type = %d\n",
                         static_cast<int>(sql_type));
        return DB_ERR_INVALID_DATA_TYPE;
    }
}

int db_map_dbtype_and_dbsize(ZE_COLUMNINFO column, int32_t* buffer_size, int16_t* buffer_type) {
    int32_t bytes = 0;
    int16_t c = 0;
    switch (column.column_type) {
    case ZE_INT16_TYPE:
        bytes = 2, c = SQL_C_SHORT;
        break;
    case ZE_INT32_TYPE:
    case ZE_RASTER_TYPE:
    case ZE_XML_TYPE:
        bytes = 4, c = SQL_C_LONG;
        break;
    case ZE_FLOAT32_TYPE:
        bytes = 4, c = SQL_C_FLOAT;
        break;
    case ZE_FLOAT64_TYPE:
        bytes = 8, c = SQL_C_DOUBLE;
        break;
    case ZE_STRING_TYPE:
        bytes = column.size + 1, c = SQL_C_WCHAR;
        break;
    case ZE_BLOB_TYPE:
        bytes = DB_LOB_BUFFER_SIZE, c = SQL_C_BINARY;
        break;
    case ZE_DATE_TYPE:
        bytes = 16, c = SQL_TIMESTAMP;
        break;
    case ZE_SHAPE_TYPE:
        bytes = 4, c = SQL_C_BINARY;
        break;
    case ZE_INT64_TYPE:
        bytes = 8, c = SQL_C_SBIGINT;
        break;
    case ZE_UUID_TYPE:
        bytes = 39, c = SQL_C_WCHAR;
        break;
    case ZE_CLOB_TYPE:
        bytes = DB_LOB_BUFFER_SIZE, c = SQL_C_CHAR;
        break;
    case ZE_NSTRING_TYPE:
        bytes = column.size * 4 + 4, c = SQL_C_WCHAR;
        break;
    default:
        return ZE_INVALID_COLUMN_TYPE;
    }
    if (buffer_size != nullptr)
        *buffer_size = bytes;
    if (buffer_type != nullptr)
        *buffer_type = c;
    return 0;
}

void db_dbms_to_zel_date(const void* cli_value, struct tm* out, int16_t buffer_type) {
    if (cli_value == nullptr || out == nullptr)
        return;
    std::memset(out, 0, sizeof *out);
    out->tm_isdst = -1;
    int year = 0, month = 0, day = 0;
    if (buffer_type == SQL_DATE) {
        const SQL_DATE_STRUCT* d = static_cast<const SQL_DATE_STRUCT*>(cli_value);
        year = d->year, month = d->month, day = d->day;
    } else if (buffer_type == SQL_TIME) {
        const SQL_TIME_STRUCT* t = static_cast<const SQL_TIME_STRUCT*>(cli_value);
        out->tm_hour = t->hour;
        out->tm_min = t->minute;
        out->tm_sec = t->second;
        return;
    } else if (buffer_type == SQL_TIMESTAMP) {
        const SQL_TIMESTAMP_STRUCT* ts = static_cast<const SQL_TIMESTAMP_STRUCT*>(cli_value);
        year = ts->year, month = ts->month, day = ts->day;
        out->tm_hour = ts->hour;
        out->tm_min = ts->minute;
        out->tm_sec = ts->second;
    } else {
        return;
    }
    out->tm_year = year - 1900;
    out->tm_mon = month - 1;
    out->tm_mday = day;
    if (month >= 1 && month <= 12) {
        out->tm_wday = ZES_get_day_of_week(month, day, year);
        out->tm_yday = ZES_get_day_of_year(month, day, year) - 1;
    }
}

void db_zel_date_to_dbms(const struct tm* in, void* cli_value, int16_t buffer_type) {
    if (in == nullptr || cli_value == nullptr)
        return;
    if (buffer_type == SQL_DATE) {
        SQL_DATE_STRUCT* d = static_cast<SQL_DATE_STRUCT*>(cli_value);
        d->year = static_cast<SQLSMALLINT>(in->tm_year + 1900);
        d->month = static_cast<SQLUSMALLINT>(in->tm_mon + 1);
        d->day = static_cast<SQLUSMALLINT>(in->tm_mday);
    } else if (buffer_type == SQL_TIME) {
        SQL_TIME_STRUCT* t = static_cast<SQL_TIME_STRUCT*>(cli_value);
        t->hour = static_cast<SQLUSMALLINT>(in->tm_hour);
        t->minute = static_cast<SQLUSMALLINT>(in->tm_min);
        t->second = static_cast<SQLUSMALLINT>(in->tm_sec);
    } else if (buffer_type == SQL_TIMESTAMP) {
        SQL_TIMESTAMP_STRUCT* ts = static_cast<SQL_TIMESTAMP_STRUCT*>(cli_value);
        ts->year = static_cast<SQLSMALLINT>(in->tm_year + 1900);
        ts->month = static_cast<SQLUSMALLINT>(in->tm_mon + 1);
        ts->day = static_cast<SQLUSMALLINT>(in->tm_mday);
        ts->hour = static_cast<SQLUSMALLINT>(in->tm_hour);
        ts->minute = static_cast<SQLUSMALLINT>(in->tm_min);
        ts->second = static_cast<SQLUSMALLINT>(in->tm_sec);
        ts->fraction = 0;
    }
}

int db_column_is_shape_attribute(const WCHAR* column) {
    return dctPseudo(column) != nullptr ? 1 : 0;
}

const char* db_pseudo_shape_column_name(int index) {
    return index >= 0 && index < DB_PSEUDO_SHAPE_COUNT ? kPseudoShapeNames[index] : nullptr;
}

int db_describe_pseudo_shape_columns(const WCHAR* column, ZE_COLUMN_DEFW* def, int32_t* buffer_size,
                                     int16_t* buffer_type, int32_t* has_pseudo) {
    const PseudoShapeColumn* p = dctPseudo(column);
    if (p == nullptr || def == nullptr || buffer_size == nullptr || buffer_type == nullptr)
        return ZE_FAILURE;
    dctCopyName(def, column);
    dctSet(def, buffer_size, buffer_type, p->type, p->size, 0, p->bytes, p->ctype);
    def->nulls_allowed = p->nullable;
    def->row_id_type = ZE_REGISTRATION_ROW_ID_COLUMN_TYPE_NONE;
    if (has_pseudo != nullptr)
        *has_pseudo = 1;
    return 0;
}

void db_set_zel_col_info(_DB_ConnectionRecord* conn, ZE_COLUMN_DEFW* def, int32_t* buffer_size,
                         int16_t* buffer_type) {
    if (def == nullptr || buffer_size == nullptr || buffer_type == nullptr)
        return;
    if (ZES_wstrcmp(def->column_name, u"ZE_ROW_ID") == 0) {
        dctSet(def, buffer_size, buffer_type, ZE_INT32_TYPE, 10, 0, 4, SQL_C_LONG);
    } else if (ZES_wstrcmp(def->column_name, u"ZEL_STATE_ID") == 0) {
        const LONG type = db_client_takes_int64(conn) ? ZE_INT64_TYPE : ZE_FLOAT64_TYPE;
        dctSet(def, buffer_size, buffer_type, type, 10, 0, 8, SQL_C_SBIGINT);
    } else {
        return;
    }
    def->nulls_allowed = 0;
    def->row_id_type = ZE_REGISTRATION_ROW_ID_COLUMN_TYPE_NONE;
}

int S_get_true_geometry_type() {
    return 0;
}

// Tables: creation, change, description (see dbtable_io.h). The listing,
// permissions and grants are in dbtable_io_list.cpp.

#include "dbtable_io.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "dbadm_util.h"
#include "dbcoldesc.h"
#include "dbconn.h"
#include "dberror.h"
#include "dblayer_config.h"
#include "dbname.h"
#include "dbobject.h"
#include "dboci.h"
#include "dbs_registry.h"
#include "dbstream.h"
#include "dbtable_io_detail.h"
#include "dbutil.h"
#include "zelalloc.h"
#include "zelerrlog.h"
#include "zelerror.h"
#include "zelrecdefs.h"
#include "zelwstr.h"

using dbadm::sqlf;

// ---- Names -----------------------------------------------------------------------------

namespace dbtable_detail {

int checkName(_DB_ConnectionRecord* conn, const WCHAR* name, int max_parts) {
    if (!name || !name[0])
        return DB_ERR_NOT_IDENTIFIER;
    int parts = 0;
    size_t i = 0;
    for (;;) {
        if (++parts > max_parts)
            return DB_ERR_NOT_IDENTIFIER;
        if (name[i] == u'"') {
            // A delimited identifier: anything but a double quote, not empty.
            size_t j = i + 1;
            while (name[j] && name[j] != u'"')
                ++j;
            if (name[j] != u'"' || j == i + 1)
                return DB_ERR_NOT_IDENTIFIER;
            i = j + 1;
        } else {
            size_t j = i;
            while (name[j] && name[j] != u'.')
                ++j;
            if (j == i)
                return DB_ERR_NOT_IDENTIFIER;
            std::u16string part(name + i, name + j);
            if (DB_check_identifier(conn, part.c_str()) != 0)
                return DB_ERR_NOT_IDENTIFIER;
            i = j;
        }
        if (name[i] == 0)
            return 0;
        if (name[i] != u'.' || name[i + 1] == 0)
            return DB_ERR_NOT_IDENTIFIER;
        ++i;
    }
}

int runStatement(_DB_ConnectionRecord* conn, const std::u16string& sql, int kind,
                 DB_OCI_ERROR* error) {
    DB_SDA_DEF sda;
    db_sda_init(conn, &sda);
    int rc = db_sda_prepare_stmt(&sda, sql.c_str());
    if (rc == 0) {
        rc = db_sda_execute_stmt(&sda, 1, kind);
        if (rc != 0) {
            DB_OCI_ERROR e = db_sda_oci_error(&sda);
            if (e.code != 0)
                rc = e.code;
        }
    } else if (rc > 0 || db_sda_oci_error(&sda).code != 0) {
        rc = db_sda_oci_error(&sda).code ? db_sda_oci_error(&sda).code : rc;
    }
    if (error)
        *error = db_sda_oci_error(&sda);
    db_sda_free(&sda);
    return rc;
}

int runRecorded(_DB_ConnectionRecord* conn, const std::u16string& sql) {
    DB_OCI_ERROR error;
    const int rc = runStatement(conn, sql, DB_EXEC_DEFAULT, &error);
    if (rc > 0)
        dberr(conn, error);
    return rc == 0 ? 0 : ZE_DBMS_ERROR;
}

void recordWithName(_DB_ConnectionRecord* conn, const DB_OCI_ERROR& error, const WCHAR* name) {
    dberr(conn, error);
    dberr_append_msg(conn, name);
}

std::u16string unquoted(const WCHAR* name) {
    std::u16string s(name ? name : u"");
    if (s.size() >= 2 && s.front() == u'"' && s.back() == u'"')
        s = s.substr(1, s.size() - 2);
    return s;
}

} // namespace dbtable_detail

using namespace dbtable_detail;

int db_table_check_name(_DB_ConnectionRecord* conn, const WCHAR* name) {
    return checkName(conn, name, 2);
}

int db_column_check_name(_DB_ConnectionRecord* conn, const WCHAR* name) {
    return checkName(conn, name, 3);
}

int db_user_check_name(_DB_ConnectionRecord* conn, const WCHAR* name) {
    return checkName(conn, name, 1);
}

// ---- Type texts ----------------------------------------------------------------------------

namespace {

bool tableIoEqualNoCase(const WCHAR* a, const char16_t* b) {
    return a && ZES_wstrcasecmp(a, b) == 0;
}

void logInvalidType(_DB_ConnectionRecord* conn, int32_t type) {
    ZES_print_zelerr(conn ? conn->error_log : nullptr, 0,
                     "DB_table_create()::Invalid column type (%d)\n", static_cast<int>(type));
}

// The storage keyword of a create: its parameters, or none.
struct Keyword {
    bool given = false;
    bool national = true;
    std::u16string binary;  // ATTRIBUTE_BINARY
    std::u16string storage; // the storage parameter of the table kind
};

int readKeyword(_DB_ConnectionRecord* conn, const WCHAR* keyword, int32_t kind, bool unknown_error,
                Keyword& out) {
    if (!keyword || !keyword[0])
        return 0;
    DBTUNE_KEYWORD_INFO* info = nullptr;
    int rc = db_read_layer_config(conn, keyword, &info);
    if (rc != 0)
        return rc;
    if (!info || !info->found)
        return unknown_error ? DB_ERR_KEYWORD_UNKNOWN : 0;
    out.given = true;
    out.national =
        !tableIoEqualNoCase(db_get_dbtune_str_param(info, DBTUNE_UNICODE_STRING), u"FALSE");
    out.binary = db_get_dbtune_str_param(info, DBTUNE_ATTRIBUTE_BINARY);
    const int32_t param = kind == DB_TABLE_ADDS      ? DBTUNE_A_STORAGE
                          : kind == DB_TABLE_DELETES ? DBTUNE_D_STORAGE
                                                     : DBTUNE_B_STORAGE;
    out.storage = db_get_dbtune_str_param(info, param);
    return 0;
}

// A column definition's name, ended whatever its buffer holds.
std::u16string nameOf(const ZE_COLUMN_DEFW& def) {
    WCHAR name[ZE_MAX_COLUMN_LEN + 1] = {0};
    std::memcpy(name, def.column_name, sizeof def.column_name);
    return name;
}

// Appends "name type NULL|NOT NULL" of each column, comma-separated, to sql;
// typeOf(i, name, type) gives column i's type text. A name that is not an
// identifier or a type without a text (logged) ends it with its code.
template <typename F>
int appendColumns(_DB_ConnectionRecord* conn, int16_t count, const ZE_COLUMN_DEFW* defs,
                  std::u16string& sql, F typeOf) {
    for (int i = 0; i < count; ++i) {
        const std::u16string name = nameOf(defs[i]);
        int rc = db_user_check_name(conn, name.c_str());
        if (rc != 0)
            return rc;
        std::u16string type;
        rc = typeOf(i, name, type);
        if (rc == ZE_INVALID_COLUMN_TYPE)
            logInvalidType(conn, defs[i].zel_type);
        if (rc != 0)
            return rc;
        if (i)
            sql += u", ";
        sql += name;
        sql += type;
        sql += defs[i].nulls_allowed ? u" NULL" : u" NOT NULL";
    }
    return 0;
}

// Runs a CREATE TABLE: 0, -62 for a table that exists (logged when
// log_exists), else the failure logged with the call and recorded with the
// table's name.
int runCreate(_DB_ConnectionRecord* conn, const std::u16string& sql, const WCHAR* table,
              const char* call, bool log_exists) {
    DB_OCI_ERROR error;
    const int rc = runStatement(conn, sql, DB_EXEC_DEFAULT, &error);
    if (rc == 0)
        return 0;
    if (rc < 0)
        return rc;
    if (rc == 955) {
        if (log_exists)
            ZES_print_zelerr(conn->error_log, 0, "Error: Table already exists (%d)\nSQL \"%U\"\n",
                             955, sql.c_str());
        return DB_ERR_TABLE_EXISTS;
    }
    ZES_print_zelerr(conn->error_log, 0, "%s Execute Error (%d)\nSQL \"%U\"\n", call, rc,
                     sql.c_str());
    recordWithName(conn, error, table);
    return ZE_DBMS_ERROR;
}

// A failed change of a table's columns: an Oracle failure is recorded and
// mapped (942 no table, 1031 no privilege, `own` to own_result, any other
// -51); the result is logged with the call and the table.
int columnChangeFailed(_DB_ConnectionRecord* conn, int rc, const DB_OCI_ERROR& error,
                       const char* call, const WCHAR* table, int own, int own_result) {
    if (rc > 0) {
        dberr(conn, error);
        rc = rc == 942    ? static_cast<int>(ZE_TABLE_NOEXIST)
             : rc == 1031 ? static_cast<int>(DB_ERR_NO_PRIVILEGE)
             : rc == own  ? own_result
                          : static_cast<int>(ZE_DBMS_ERROR);
    }
    ZES_print_zelerr(conn->error_log, 0, "%s(%U) Execute DDL Error (%d)\n", call, table, rc);
    return rc;
}

} // namespace

int db_table_column_type_text(const ZE_COLUMN_DEFW* def, int unicode_property, int national,
                              const WCHAR* binary, WCHAR* out, int units) {
    const int32_t s = def->size;
    const int d = def->decimal_digits;
    const bool dflt = s == 0 && d == 0;
    std::u16string t;
    switch (def->zel_type) {
    case ZE_INT16_TYPE:
        if (dflt)
            t = u" NUMBER(4,0)";
        else if (s >= 1 && s <= 5 && d == 0)
            t = sqlf(" NUMBER(%d,%d)", s, 0);
        break;
    case ZE_INT32_TYPE:
    case ZE_XML_TYPE:
        if (dflt)
            t = u" INTEGER";
        else if (s >= 5 && s <= 10 && d == 0)
            t = sqlf(" NUMBER(%d,%d)", s, 0);
        else if (s == 38)
            t = sqlf(" NUMBER(%d,%d)", 38, d);
        break;
    case ZE_INT64_TYPE:
        if (dflt)
            t = u" INTEGER";
        else if (s >= 10 && s <= 19 && d == 0)
            t = sqlf(" NUMBER(%d,%d)", s, 0);
        else if (s == 38)
            t = sqlf(" NUMBER(%d,%d)", 38, d);
        break;
    case ZE_FLOAT32_TYPE:
        if (dflt)
            t = u" NUMBER(6,2)";
        else if (s >= 1 && s <= 7 && d >= 1)
            t = sqlf(" NUMBER(%d,%d)", s, d);
        break;
    case ZE_FLOAT64_TYPE:
        if (dflt)
            t = u" NUMBER(15,4)";
        else if (s >= 7 && d >= 1)
            t = sqlf(" NUMBER(%d,%d)", s, d);
        else if (s >= 10)
            t = sqlf(" NUMBER(%d)", s);
        break;
    case ZE_STRING_TYPE:
        if (!unicode_property) {
            if (dflt)
                t = u" VARCHAR2(255)";
            else if (s >= 1)
                t = sqlf(" VARCHAR2(%d)", s);
        } else {
            const char* name = national ? "NVARCHAR2" : "VARCHAR2";
            if (s == 0)
                t = sqlf(" %s(255)", name);
            else if (s >= 1 && s <= 4000)
                t = sqlf(" %s(%d)", name, s);
            else if (s > 4000)
                t = national ? u" NCLOB" : u" CLOB";
        }
        break;
    case ZE_NSTRING_TYPE:
        if (dflt)
            t = u" NVARCHAR2(255)";
        else if (s >= 1)
            t = sqlf(" NVARCHAR2(%d)", s);
        break;
    case ZE_BLOB_TYPE:
        if (!binary)
            t = u" BLOB";
        else if (tableIoEqualNoCase(binary, u"BLOB") || tableIoEqualNoCase(binary, u"LONG RAW"))
            t = sqlf(" %U", binary);
        else if (tableIoEqualNoCase(binary, u"LONGRAW"))
            t = u" LONG RAW";
        else
            t = u" BLOB";
        break;
    case ZE_DATE_TYPE:
        t = u" DATE";
        break;
    case ZE_UUID_TYPE:
        if (!unicode_property)
            t = sqlf(" CHAR(%d)", 38);
        else
            t = sqlf(" %s(%d)", national ? "NCHAR" : "CHAR", 38);
        break;
    case ZE_CLOB_TYPE:
        t = u" CLOB";
        break;
    case ZE_NCLOB_TYPE:
        t = u" NCLOB";
        break;
    default:
        return ZE_INVALID_COLUMN_TYPE;
    }
    if (t.empty())
        return ZE_INVALID_COLUMN_DEF;
    if (static_cast<int>(t.size()) >= units)
        return ZE_INVALID_COLUMN_DEF;
    std::memcpy(out, t.c_str(), sizeof(WCHAR) * (t.size() + 1));
    return 0;
}

// ---- Create ------------------------------------------------------------------------------------

int DB_table_create(_DB_ConnectionRecord* conn, const WCHAR* table, int16_t count,
                    const ZE_COLUMN_DEFW* defs, const WCHAR* keyword, int32_t kind) {
    if (!conn)
        return ZE_INVALID_POINTER;
    db_clear_zel_error(conn);
    if (count <= 0 || !defs)
        return ZE_INVALID_PARAM_VALUE;
    try {
        int rc = db_table_check_name(conn, table);
        if (rc != 0)
            return rc;
        Keyword kw;
        rc = readKeyword(conn, keyword, kind, true, kw);
        if (rc != 0)
            return rc;
        std::u16string sql = sqlf("CREATE TABLE %U (", table);
        rc = appendColumns(
            conn, count, defs, sql, [&](int i, const std::u16string&, std::u16string& type) {
                WCHAR text[64];
                int r = db_table_column_type_text(&defs[i], conn->unicode_string_types, kw.national,
                                                  kw.given ? kw.binary.c_str() : nullptr, text, 64);
                if (r == 0)
                    type = text;
                return r;
            });
        if (rc != 0)
            return rc;
        sql += u") ";
        if (kw.given)
            sql += kw.storage;
        return runCreate(conn, sql, table, "DB_table_create()", true);
    } catch (...) {
        return ZE_OUT_OF_SVMEM;
    }
}

// ---- Create with the DBMS types of an existing table ---------------------------------------

namespace {

// The type text of one column that keeps its DBMS type: 0, -53 or -56;
// st_column receives the column of an ST_GEOMETRY type.
int dbmsTypeText(_DB_ConnectionRecord* conn, const ZE_COLUMN_DEFW& def, const DB_COLUMN_PARAMS& p,
                 std::u16string& out, bool& st_column) {
    const int32_t s = def.size;
    const bool dflt = s == 0 && def.decimal_digits == 0;
    const bool fixed = p.type == DB_ORA_CHAR;
    switch (def.zel_type) {
    case ZE_STRING_TYPE:
    case ZE_NSTRING_TYPE: {
        const bool nat = def.zel_type == ZE_NSTRING_TYPE;
        const char* name = fixed ? (nat ? "NCHAR" : "CHAR") : (nat ? "NVARCHAR2" : "VARCHAR2");
        if (dflt)
            out = sqlf(" %s(255)", name);
        else if (s >= 1)
            out = sqlf(" %s(%d)", name, s);
        else
            return ZE_INVALID_COLUMN_DEF;
        return 0;
    }
    case ZE_UUID_TYPE:
        out = sqlf(" NCHAR(%d)", 38);
        return 0;
    case ZE_BLOB_TYPE:
        if (p.type == DB_ORA_LONG_RAW)
            out = u" LONG RAW";
        else if (p.type == DB_ORA_BLOB)
            out = u" BLOB";
        else if (p.type == DB_ORA_CLOB)
            out = u" CLOB";
        else
            return ZE_INVALID_COLUMN_TYPE;
        return 0;
    case ZE_INT16_TYPE:
    case ZE_INT32_TYPE:
    case ZE_INT64_TYPE:
    case ZE_FLOAT32_TYPE:
    case ZE_FLOAT64_TYPE:
    case ZE_DATE_TYPE:
    case ZE_CLOB_TYPE:
    case ZE_NCLOB_TYPE: {
        WCHAR text[64];
        int rc = db_table_column_type_text(&def, 0, 1, nullptr, text, 64);
        if (rc == 0)
            out = text;
        return rc;
    }
    default:
        break;
    }
    // Shape, raster and XML columns (and unknown codes) keep their named
    // type; such a column kept as a number (the feature, raster or document
    // id of the engine's own storage) stays an integer.
    if (p.type == DB_ORA_NAMED_TYPE) {
        if (conn->stgeom_owner[0] && ZES_wstrcasecmp(p.schema_name, conn->stgeom_owner) == 0 &&
            ZES_wstrcasecmp(p.type_name, u"ST_GEOMETRY") == 0) {
            out = sqlf(" %U.%s", conn->stgeom_owner, "ST_GEOMETRY");
            st_column = true;
            return 0;
        }
        if (ZES_wstrcasecmp(p.schema_name, u"MDSYS") == 0 &&
            ZES_wstrcasecmp(p.type_name, u"SDO_GEOMETRY") == 0) {
            out = sqlf(" %s", "MDSYS.SDO_GEOMETRY");
            return 0;
        }
        // A raster column of the DBMS's raster type holds its raster object.
        if (ZES_wstrcasecmp(p.schema_name, u"MDSYS") == 0 &&
            ZES_wstrcasecmp(p.type_name, u"SDO_GEORASTER") == 0) {
            out = sqlf(" %s", "MDSYS.SDO_GEORASTER");
            return 0;
        }
    } else if (p.type == DB_ORA_NUMBER &&
               (def.zel_type == ZE_SHAPE_TYPE || def.zel_type == ZE_RASTER_TYPE ||
                def.zel_type == ZE_XML_TYPE)) {
        out = u" INTEGER";
        return 0;
    }
    return ZE_INVALID_COLUMN_TYPE;
}

} // namespace

int db_table_create_using_dbmstypes(_DB_ConnectionRecord* conn, const WCHAR* table, int16_t count,
                                    const ZE_COLUMN_DEFW* defs, const WCHAR* keyword, int32_t kind,
                                    const DB_COLUMN_PARAMS* dbms) {
    if (!conn)
        return ZE_INVALID_POINTER;
    db_clear_zel_error(conn);
    if (count <= 0 || !defs || !dbms)
        return ZE_INVALID_PARAM_VALUE;
    try {
        int rc = db_table_check_name(conn, table);
        if (rc != 0)
            return rc;
        std::u16string sql = sqlf("CREATE TABLE %U (", table);
        std::u16string st_column;
        rc = appendColumns(conn, count, defs, sql,
                           [&](int i, const std::u16string& name, std::u16string& type) {
                               bool st = false;
                               int r = dbmsTypeText(conn, defs[i], dbms[i], type, st);
                               if (r == 0 && st)
                                   st_column = name;
                               return r;
                           });
        if (rc != 0)
            return rc;
        sql += u") ";
        Keyword kw;
        rc = readKeyword(conn, keyword, kind, true, kw);
        if (rc != 0)
            return rc;
        if (kw.given) {
            sql += kw.storage;
            if (!st_column.empty())
                sql =
                    sqlf("%U LOB (%U.points) STORE AS (ENABLE STORAGE IN ROW CHUNK 8K PCTVERSION 0 "
                         "CACHE)",
                         sql.c_str(), st_column.c_str());
        }
        return runCreate(conn, sql, table, "DB_table_create_using_dbmstypes()", false);
    } catch (...) {
        return ZE_OUT_OF_SVMEM;
    }
}

// ---- Columns, truncate, drop, rename ------------------------------------------------------

int DB_table_add_column(_DB_ConnectionRecord* conn, const WCHAR* table, const ZE_COLUMN_DEFW* def,
                        const ZE_REGINFO* registration) {
    if (!conn || !def)
        return ZE_INVALID_POINTER;
    try {
        int rc = db_table_check_name(conn, table);
        if (rc != 0)
            return rc;
        const std::u16string name = nameOf(*def);
        rc = db_user_check_name(conn, name.c_str());
        if (rc != 0)
            return rc;
        Keyword kw;
        rc = readKeyword(conn, registration ? registration->config_keyword : nullptr, 0, false, kw);
        if (rc != 0)
            return rc;
        std::u16string type;
        if (def->zel_type == ZE_XML_TYPE) {
            logInvalidType(conn, def->zel_type);
            return ZE_INVALID_COLUMN_TYPE;
        }
        if (def->zel_type == ZE_FLOAT32_TYPE && def->size > 6)
            return ZE_INVALID_COLUMN_DEF;
        if (def->zel_type == ZE_BLOB_TYPE) {
            if (!kw.given)
                type = u" BLOB";
            else if (tableIoEqualNoCase(kw.binary.c_str(), u"BLOB"))
                type = sqlf(" %U", kw.binary.c_str());
            else
                type = u" LONG RAW";
        } else {
            WCHAR text[64];
            rc = db_table_column_type_text(def, conn->unicode_string_types, kw.national, nullptr,
                                           text, 64);
            if (rc == ZE_INVALID_COLUMN_TYPE)
                logInvalidType(conn, def->zel_type);
            if (rc != 0)
                return rc;
            type = text;
        }
        std::u16string nulls = def->nulls_allowed == 1 ? u" NULL" : u" NOT NULL";
        if (def->zel_type == ZE_UUID_TYPE)
            nulls = def->nulls_allowed == 1 ? u"" : u" NULL";
        std::u16string sql =
            sqlf("ALTER TABLE %U ADD (%U ", table, name.c_str()) + type + nulls + u") ";
        DB_OCI_ERROR error;
        rc = runStatement(conn, sql, DB_EXEC_DEFAULT, &error);
        if (rc == 0)
            return 0;
        return columnChangeFailed(conn, rc, error, "DB_table_add_column", table, 1430,
                                  DB_ERR_COLUMN_EXISTS);
    } catch (...) {
        return ZE_OUT_OF_SVMEM;
    }
}

int DB_table_drop_column(_DB_ConnectionRecord* conn, const WCHAR* table, const WCHAR* column) {
    if (!conn)
        return ZE_INVALID_POINTER;
    try {
        int rc = db_table_check_name(conn, table);
        if (rc == 0)
            rc = db_user_check_name(conn, column);
        if (rc != 0)
            return rc;
        DB_OCI_ERROR error;
        rc = runStatement(
            conn,
            sqlf("ALTER TABLE %U DROP (%U) CASCADE CONSTRAINT CHECKPOINT 5000", table, column),
            DB_EXEC_DEFAULT, &error);
        if (rc == 0)
            return 0;
        return columnChangeFailed(conn, rc, error, "DB_table_drop_column", table, 904,
                                  ZE_ATTR_NOEXIST);
    } catch (...) {
        return ZE_OUT_OF_SVMEM;
    }
}

int DB_table_truncate(_DB_ConnectionRecord* conn, const WCHAR* table) {
    if (!conn)
        return ZE_INVALID_POINTER;
    try {
        int rc = db_table_check_name(conn, table);
        if (rc != 0)
            return rc;
        DB_OCI_ERROR error;
        rc = runStatement(conn, sqlf("truncate table %U drop storage\n", table), DB_EXEC_DEFAULT,
                          &error);
        if (rc == 0)
            return 0;
        if (rc > 0)
            dberr(conn, error);
        return rc == 942 ? ZE_TABLE_NOEXIST : rc < 0 ? rc : ZE_DBMS_ERROR;
    } catch (...) {
        return ZE_OUT_OF_SVMEM;
    }
}

int DB_table_drop(_DB_ConnectionRecord* conn, const WCHAR* table) {
    if (!conn)
        return ZE_INVALID_POINTER;
    try {
        int rc = db_table_check_name(conn, table);
        if (rc != 0)
            return rc;
        std::u16string name(table);
        if (name.size() > 160)
            name.resize(160);
        name.push_back(0);
        UPPERCASE(conn, &name[0], static_cast<int>(name.size()));
        DB_OCI_ERROR error;
        rc = runStatement(conn, sqlf("drop table %U", name.c_str()), DB_EXEC_DEFAULT, &error);
        switch (rc) {
        case 0:
            return 0;
        case 942:
            return ZE_TABLE_NOEXIST;
        case 1403:
            return -22;
        case 1031:
            return DB_ERR_NO_PRIVILEGE;
        default:
            if (rc > 0)
                dberr(conn, error);
            return rc < 0 ? rc : ZE_DBMS_ERROR;
        }
    } catch (...) {
        return ZE_OUT_OF_SVMEM;
    }
}

int DB_table_rename(_DB_ConnectionRecord* conn, const WCHAR* old_name, const WCHAR* new_name) {
    if (!conn)
        return ZE_INVALID_POINTER;
    try {
        int rc = db_table_check_name(conn, old_name);
        if (rc == 0)
            rc = db_table_check_name(conn, new_name);
        if (rc != 0)
            return rc;
        std::u16string sql = sqlf("RENAME %U TO %U", old_name, new_name);
        DB_OCI_ERROR error;
        rc = runStatement(conn, sql, DB_EXEC_DEFAULT, &error);
        if (rc == 0)
            return 0;
        if (rc < 0)
            return rc;
        ZES_print_zelerr(conn->error_log, 0, "SQL Stmt: <%U>\n", sql.c_str());
        dberr(conn, error);
        if (rc == 955)
            return DB_ERR_TABLE_EXISTS;
        if (rc == 4043 || rc == 942)
            return ZE_TABLE_NOEXIST;
        ZES_print_zelerr(conn->error_log, 0, "DB_table_rename(%U,%U) Execute DDL Error (%d)\n",
                         old_name, new_name, rc);
        return ZE_DBMS_ERROR;
    } catch (...) {
        return ZE_OUT_OF_SVMEM;
    }
}

// ---- Description ---------------------------------------------------------------------------

namespace {

typedef int (*RegisteredColumnsGet)(void* server_ctx, const WCHAR* table, void** list,
                                    SHORT* count);
typedef void (*RegisteredColumnsFree)(SHORT count, void* list);
enum { kTableIoColRowId = 0x1, kTableIoColEngineRowId = 0x2, kTableIoColNulls = 0x4 };

void setRowIdTypes(int16_t n, ZE_COLUMN_DEFW* d, const ZE_REGINFO* reg, bool exact) {
    const bool has = reg && (reg->flags & DB_REG_HAS_ROWID);
    for (int i = 0; i < n; ++i) {
        d[i].row_id_type = ZE_REGISTRATION_ROW_ID_COLUMN_TYPE_NONE;
        if (!has)
            continue;
        bool same = exact ? ZES_wstrcmp(d[i].column_name, reg->rowid_column) == 0
                          : ZES_wstrcasecmp(d[i].column_name, reg->rowid_column) == 0;
        if (same)
            d[i].row_id_type = (reg->flags & DB_REG_ROWID_ENGINE)
                                   ? ZE_REGISTRATION_ROW_ID_COLUMN_TYPE_ZEL
                                   : ZE_REGISTRATION_ROW_ID_COLUMN_TYPE_USER;
    }
}

// Prepares "SELECT * FROM <table>" and describes it.
int describeAll(_DB_ConnectionRecord* conn, const WCHAR* table, int16_t* count,
                ZE_COLUMN_DEFW** defs, int32_t** bytes, int32_t** types, DB_COLUMN_PARAMS** dbms) {
    int rc = db_table_check_name(conn, table);
    if (rc != 0)
        return rc;
    DB_SDA_DEF sda;
    db_sda_init(conn, &sda);
    rc = db_sda_prepare_stmt(&sda, sqlf("SELECT * FROM %U", table).c_str());
    if (rc != 0) {
        if (rc > 0)
            dberr(conn, db_sda_oci_error(&sda));
        db_sda_free(&sda);
        return rc == 942 ? ZE_TABLE_NOEXIST : rc > 0 ? ZE_DBMS_ERROR : rc;
    }
    rc = db_describe_select(conn, nullptr, &sda, count, defs, bytes, types);
    if (rc == 0 && dbms) {
        auto* p = static_cast<DB_COLUMN_PARAMS*>(
            ZES_calloc(*count ? *count : 1, sizeof(DB_COLUMN_PARAMS)));
        if (!p)
            rc = ZE_OUT_OF_SVMEM;
        for (int i = 0; rc == 0 && i < *count; ++i) {
            int r = db_sda_describe_params(&sda, &p[i], i + 1);
            if (r != 0) {
                dberr(conn, db_sda_oci_error(&sda));
                rc = r < 0 ? r : ZE_DBMS_ERROR;
            }
        }
        if (rc == 0)
            *dbms = p;
        else
            ZES_free(p);
        if (rc != 0) {
            ZES_free(*defs);
            *defs = nullptr;
        }
    }
    db_sda_free(&sda);
    return rc;
}

int afterDescribe(_DB_ConnectionRecord* conn, const WCHAR* table, const ZE_REGINFO* reg, int16_t n,
                  ZE_COLUMN_DEFW* d, bool exact) {
    setRowIdTypes(n, d, reg, exact);
    if (reg && (reg->flags & DB_REG_LAYER))
        return db_find_spatial_column(conn, n, d, table);
    return 0;
}

} // namespace

int db_table_describe_from_dbms(_DB_ConnectionRecord* conn, const WCHAR* table,
                                const ZE_REGINFO* registration, int16_t* count,
                                ZE_COLUMN_DEFW** defs, int32_t** buffer_bytes,
                                int32_t** oci_types) {
    if (!conn || !count || !defs)
        return ZE_INVALID_POINTER;
    *count = 0;
    *defs = nullptr;
    try {
        int32_t* b = nullptr;
        int32_t* t = nullptr;
        int rc = describeAll(conn, table, count, defs, &b, &t, nullptr);
        if (rc == 0)
            rc = afterDescribe(conn, table, registration, *count, *defs, false);
        if (rc != 0) {
            ZES_free(*defs);
            ZES_free(b);
            ZES_free(t);
            *defs = nullptr;
            *count = 0;
            return rc;
        }
        if (buffer_bytes)
            *buffer_bytes = b;
        else
            ZES_free(b);
        if (oci_types)
            *oci_types = t;
        else
            ZES_free(t);
        return 0;
    } catch (...) {
        return ZE_OUT_OF_SVMEM;
    }
}

int db_table_describe_dbmstypes(_DB_ConnectionRecord* conn, const WCHAR* table,
                                const ZE_REGINFO* registration, int16_t* count,
                                ZE_COLUMN_DEFW** defs, DB_COLUMN_PARAMS** dbms) {
    if (!conn || !count || !defs || !dbms)
        return ZE_INVALID_POINTER;
    *count = 0;
    *defs = nullptr;
    *dbms = nullptr;
    try {
        int32_t* b = nullptr;
        int32_t* t = nullptr;
        int rc = describeAll(conn, table, count, defs, &b, &t, dbms);
        ZES_free(b);
        ZES_free(t);
        if (rc == 0)
            rc = afterDescribe(conn, table, registration, *count, *defs, true);
        if (rc != 0) {
            ZES_free(*defs);
            ZES_free(*dbms);
            *defs = nullptr;
            *dbms = nullptr;
            *count = 0;
        }
        return rc;
    } catch (...) {
        return ZE_OUT_OF_SVMEM;
    }
}

int DB_table_describe(_DB_ConnectionRecord* conn, const WCHAR* table,
                      const ZE_REGINFO* registration, int16_t* count, ZE_COLUMN_DEFW** defs) {
    if (!conn || !count || !defs)
        return ZE_INVALID_POINTER;
    *count = 0;
    *defs = nullptr;
    const DB_ServerLink& link = conn->server_link;
    auto release = reinterpret_cast<RegisteredColumnsFree>(link.CB_registered_column_free_list);
    void* list = nullptr;
    SHORT have = 0;
    if (link.CB_registered_column_get_list && link.server_ctx) {
        auto get = reinterpret_cast<RegisteredColumnsGet>(link.CB_registered_column_get_list);
        if (get(link.server_ctx, table, &list, &have) == 0) {
            if (have <= 0 || !list)
                return 0;
            const auto* cols = static_cast<const ZE_COLUMNINFO*>(list);
            auto* d = static_cast<ZE_COLUMN_DEFW*>(ZES_calloc(have, sizeof(ZE_COLUMN_DEFW)));
            if (!d)
                return ZE_OUT_OF_SVMEM;
            for (int i = 0; i < have; ++i) {
                const ZE_COLUMNINFO& c = cols[i];
                int k = 0;
                for (; k < ZE_MAX_COLUMN_LEN - 1 && c.column[k]; ++k)
                    d[i].column_name[k] = c.column[k];
                d[i].zel_type = c.column_type;
                d[i].size = c.size;
                d[i].decimal_digits = static_cast<int16_t>(c.decimal_digits);
                d[i].nulls_allowed = (c.flags & kTableIoColNulls) ? 1 : 0;
                d[i].row_id_type = ZE_REGISTRATION_ROW_ID_COLUMN_TYPE_NONE;
                if (registration) {
                    if (c.flags & kTableIoColRowId)
                        d[i].row_id_type = (c.flags & kTableIoColEngineRowId)
                                               ? ZE_REGISTRATION_ROW_ID_COLUMN_TYPE_ZEL
                                               : ZE_REGISTRATION_ROW_ID_COLUMN_TYPE_USER;
                } else if (c.column_type == ZE_SHAPE_TYPE || c.column_type == ZE_RASTER_TYPE ||
                           c.column_type == ZE_XML_TYPE) {
                    d[i].zel_type = ZE_INT32_TYPE;
                }
            }
            *count = have;
            *defs = d;
            return 0;
        }
    }
    int rc = db_table_describe_from_dbms(conn, table, registration, count, defs, nullptr, nullptr);
    if (list && release)
        release(have, list);
    return rc;
}

// ---- The spatial column ---------------------------------------------------------------------

int db_find_spatial_column(_DB_ConnectionRecord* conn, int16_t count, ZE_COLUMN_DEFW* defs,
                           const WCHAR* table) {
    if (!conn || !defs || !table)
        return ZE_INVALID_POINTER;
    std::u16string sql;
    int candidates = 0;
    try {
        sql = sqlf("SELECT spatial_column FROM %U.LAYERS WHERE table_name = :table_name AND "
                   "owner = :owner AND (",
                   conn->instance_owner);
        for (int i = 0; i < count; ++i)
            if (defs[i].zel_type == ZE_INT32_TYPE)
                sql = sqlf("%U spatial_column = :column%d OR ", sql.c_str(), ++candidates);
    } catch (...) {
        return ZE_OUT_OF_SVMEM;
    }
    if (candidates == 0)
        return 0;
    sql.resize(sql.size() - 4);
    sql += u")";
    WCHAR owner[DB_OWNER_UNITS] = {0}, name[DB_TABLE_UNITS] = {0};
    DB_table_parse_name(conn, table, nullptr, owner, name);
    db_strip_delimiters(owner);
    DB_SDA_DEF sda;
    db_sda_init(conn, &sda);
    sda.nbnd_cols = 2 + candidates;
    sda.ndfn_cols = 1;
    WCHAR found[DB_NAME_UNITS + 1] = {0};
    int16_t ind = 0;
    int rc = db_sda_prepare_stmt(&sda, sql.c_str());
    if (rc == 0)
        rc = bindText(sda, ":table_name", name, sizeof name);
    if (rc == 0)
        rc = bindText(sda, ":owner", owner, sizeof owner);
    for (int i = 0, k = 0; rc == 0 && i < count; ++i) {
        if (defs[i].zel_type != ZE_INT32_TYPE)
            continue;
        char bind[32];
        std::snprintf(bind, sizeof bind, ":column%d", ++k);
        rc = bindText(sda, bind, defs[i].column_name, sizeof defs[i].column_name);
    }
    if (rc == 0)
        rc = db_sda_define_by_pos(&sda, 1, found, sizeof found, oradrv::ext::STR, &ind, nullptr,
                                  nullptr);
    if (rc == 0)
        rc = db_sda_execute_and_fetch(&sda, 1);
    if (rc == 1403) {
        db_sda_free(&sda);
        return 0;
    }
    if (rc != 0 && rc != 1406) {
        dberr(conn, db_sda_oci_error(&sda));
        db_sda_free(&sda);
        return ZE_DBMS_ERROR;
    }
    db_sda_free(&sda);
    UPPERCASE(conn, found, DB_NAME_UNITS + 1);
    for (int i = 0; i < count; ++i) {
        if (defs[i].zel_type != ZE_INT32_TYPE)
            continue;
        WCHAR upper[ZE_MAX_COLUMN_LEN + 1] = {0};
        std::memcpy(upper, defs[i].column_name, sizeof defs[i].column_name);
        UPPERCASE(conn, upper, ZE_MAX_COLUMN_LEN + 1);
        if (ZES_wstrcmp(upper, found) == 0) {
            defs[i].zel_type = ZE_SHAPE_TYPE;
            defs[i].size = 0;
            defs[i].decimal_digits = 0;
            break;
        }
    }
    return 0;
}

// ---- LOB columns of an edit statement --------------------------------------------------------

int db_table_describe_blob_types(_DB_ConnectionRecord* conn, DB_BLOBTYPE* lt, const WCHAR* select,
                                 int count) {
    if (!conn || !lt || !select || count <= 0)
        return ZE_INVALID_PARAM_VALUE;
    db_BLOBTYPE_free(lt);
    DB_SDA_DEF sda;
    db_sda_init(conn, &sda);
    sda.ndfn_cols = count;
    int rc = db_sda_prepare_stmt(&sda, select);
    auto* types = static_cast<int32_t*>(ZES_calloc(count, sizeof(int32_t)));
    if (!types)
        rc = ZE_OUT_OF_SVMEM;
    int lobs = 0;
    for (int i = 0; rc == 0 && i < count; ++i) {
        DB_COLUMN_PARAMS p;
        rc = db_sda_describe_params(&sda, &p, i + 1);
        if (rc == 0) {
            types[i] = p.type;
            if (p.type == DB_ORA_CLOB || p.type == DB_ORA_BLOB)
                ++lobs;
        }
    }
    if (rc > 0) {
        dberr(conn, db_sda_oci_error(&sda));
        rc = rc == 942 ? ZE_TABLE_NOEXIST : rc == 904 ? ZE_ATTR_NOEXIST : ZE_DBMS_ERROR;
    }
    db_sda_free(&sda);
    if (rc != 0) {
        ZES_free(types);
        return rc;
    }
    lt->types = types;
    lt->lob_count = lobs;
    if (lobs > 0) {
        lt->records =
            static_cast<DB_LOB_BIND_ARRAYS*>(ZES_calloc(count, sizeof(DB_LOB_BIND_ARRAYS)));
        if (!lt->records)
            return ZE_OUT_OF_SVMEM;
        for (int k = 0; k < count; ++k)
            db_LOB_initialize(conn, &lt->records[k]);
    }
    lt->described = 1;
    lt->column_count = count;
    return 0;
}

namespace {

int describeColumns(_DB_ConnectionRecord* conn, DB_BLOBTYPE* lt, const WCHAR* owner,
                    const WCHAR* table, int count, const std::u16string& columns) {
    int rc = db_user_check_name(conn, owner);
    if (rc == 0)
        rc = db_table_check_name(conn, table);
    if (rc != 0)
        return rc;
    std::u16string sql = sqlf("%U FROM  %U.%U ", (u"SELECT " + columns).c_str(), owner, table);
    return db_table_describe_blob_types(conn, lt, sql.c_str(), count);
}

} // namespace

int db_table_describe_by_column_defs(_DB_ConnectionRecord* conn, DB_BLOBTYPE* lt,
                                     const WCHAR* owner, const WCHAR* table, int count,
                                     const ZE_COLUMN_DEFW* defs) {
    if (!conn || !lt || !defs || count <= 0)
        return ZE_INVALID_PARAM_VALUE;
    try {
        std::u16string columns;
        for (int i = 0; i < count; ++i) {
            const std::u16string name = nameOf(defs[i]);
            int rc = db_column_check_name(conn, name.c_str());
            if (rc != 0)
                return rc;
            if (i)
                columns += u",";
            columns += name;
        }
        return describeColumns(conn, lt, owner, table, count, columns);
    } catch (...) {
        return ZE_OUT_OF_SVMEM;
    }
}

int db_table_describe_by_column_names(_DB_StreamRecord* stream, DB_BLOBTYPE* lt, const WCHAR* owner,
                                      const WCHAR* table, int count, const WCHAR* const* names) {
    if (!stream || !stream->conn || !lt || !names || count <= 0)
        return ZE_INVALID_PARAM_VALUE;
    try {
        std::u16string columns;
        for (int i = 0; i < count; ++i) {
            int rc = db_column_check_name(stream->conn, names[i]);
            if (rc != 0)
                return rc;
            // The column part alone: after the last dot outside quotes.
            std::u16string n(names[i]);
            size_t start = 0;
            bool quoted = false;
            for (size_t k = 0; k < n.size(); ++k) {
                if (n[k] == u'"')
                    quoted = !quoted;
                else if (n[k] == u'.' && !quoted)
                    start = k + 1;
            }
            if (i)
                columns += u",";
            columns += n.substr(start);
        }
        return describeColumns(stream->conn, lt, owner, table, count, columns);
    } catch (...) {
        return ZE_OUT_OF_SVMEM;
    }
}

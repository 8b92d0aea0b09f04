// Verifying layers and registering the extender's spatial columns on DB2
// (dblayer_io_verify.h).
#include "dblayer_io_verify.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "dbcli.h"
#include "dbcoldesc.h"
#include "dbconn.h"
#include "dbconnect.h"
#include "dbdbms.h"
#include "dberror.h"
#include "dbget_layer.h"
#include "dblayer_io.h"
#include "dblayer_io_alter.h"
#include "dbname.h"
#include "dbregistry_sp.h"
#include "dbtable_io.h"
#include "shapegeom.h"
#include "zel_errors.h"
#include "zelcheck.h"
#include "zelconfig.h"
#include "zelerrlog.h"
#include "zellayer.h"
#include "zelrecdefs.h"
#include "zelschema.h"
#include "zelwstr.h"

using namespace db2cli;

namespace {

const char kVerGse[] = "DB2GSE";
constexpr int kVerTypeBytes = 64;
constexpr int kVerDiscoverRows = 100;
constexpr LONG kVerRegHasLayer = 4;
constexpr LONG kVerRegView = 0x80;
constexpr int32_t kVerNotRegistered = -220;
constexpr int32_t kVerAlreadyRegistered = -218;
constexpr int32_t kVerZelTypeBlob = 6;
constexpr int32_t kVerZelTypeShape = 8;

const char* const kVerSpatialTypeNames[] = {
    "ST_GEOMETRY",       "ST_POLYGON",    "ST_POINT",           "ST_LINESTRING",
    "ST_CURVE",          "ST_SURFACE",    "ST_MULTICURVE",      "ST_MULTISURFACE",
    "ST_GEOMCOLLECTION", "ST_MULTIPOINT", "ST_MULTILINESTRING", "ST_MULTIPOLYGON"};

enum class VerColumnClass { Spatial, Integer, Other };

// The structured type name of result column 1 of a prepared statement
// (upper case), and its SQL type name.
int verColumnTypeNames(DB_CLI_DEF* def, char* structured, char* sql_type, SQLLEN* nullable) {
    SQLSMALLINT len = 0;
    structured[0] = sql_type[0] = 0;
    SQLRETURN r = SQLColAttribute(db_cli_get_hstmt(def), 1, SQL_DESC_STRUCTURED_TYPE_NAME,
                                  structured, kVerTypeBytes, &len, nullptr);
    if (!SQL_SUCCEEDED(r)) {
        db_cli_error(def);
        return ZE_DBMS_ERROR;
    }
    r = SQLColAttribute(db_cli_get_hstmt(def), 1, SQL_DESC_NULLABLE, nullptr, 0, nullptr, nullable);
    if (SQL_SUCCEEDED(r))
        r = SQLColAttribute(db_cli_get_hstmt(def), 1, SQL_DESC_TYPE_NAME, sql_type, kVerTypeBytes,
                            &len, nullptr);
    if (!SQL_SUCCEEDED(r)) {
        db_cli_error(def);
        return ZE_DBMS_ERROR;
    }
    for (char* p = structured; *p; ++p)
        if (*p >= 'a' && *p <= 'z')
            *p = static_cast<char>(*p - 'a' + 'A');
    for (char* p = sql_type; *p; ++p)
        if (*p >= 'a' && *p <= 'z')
            *p = static_cast<char>(*p - 'a' + 'A');
    return 0;
}

VerColumnClass verClassify(const char* structured, const char* sql_type) {
    for (const char* n : kVerSpatialTypeNames)
        if (std::strstr(structured, n) != nullptr)
            return VerColumnClass::Spatial;
    return std::strstr(sql_type, "INT") != nullptr ? VerColumnClass::Integer
                                                   : VerColumnClass::Other;
}

// The entity flags against the column's structured type name.
bool verEntityFitsType(ULONG eflags, const char* type) {
    const bool multi = (eflags & DB_LAYER_EF_MULTIPART) != 0;
    const bool point = (eflags & DB_LAYER_EF_POINT) != 0;
    const bool line = (eflags & (DB_LAYER_EF_SIMPLE_LINE | DB_LAYER_EF_LINE)) != 0;
    const bool area = (eflags & DB_LAYER_EF_AREA) != 0;
    auto has = [type](const char* n) { return std::strstr(type, n) != nullptr; };
    // The multi names hold no plain name ("ST_MULTIPOINT" has no "ST_POINT").
    if (has("ST_POINT"))
        return point && !multi;
    if (has("ST_LINESTRING") || has("ST_CURVE"))
        return line && !multi;
    if (has("ST_POLYGON") || has("ST_SURFACE"))
        return area && !multi;
    if (has("ST_MULTIPOINT"))
        return point && multi;
    if (has("ST_MULTILINESTRING") || has("ST_MULTICURVE"))
        return line && multi;
    if (has("ST_MULTIPOLYGON") || has("ST_MULTISURFACE"))
        return area && multi;
    return true;
}

int verCheckEntityFlags(_DB_ConnectionRecord* conn, const _ZE_LayerRecord* layer,
                        const WCHAR* table) {
    WCHAR sql[DB_NAME_OUT_UNITS * 2 + 32];
    ZES_wsprintf(sql, "select %U FROM %U", layer->spatial_column, table);
    DB_CLI_DEF def;
    db_cli_init(conn, &def);
    char structured[kVerTypeBytes], sql_type[kVerTypeBytes];
    SQLLEN nullable = 0;
    int rc = db_cli_prepare_stmt(&def, sql);
    if (rc == 0)
        rc = verColumnTypeNames(&def, structured, sql_type, &nullable);
    if (rc != 0) {
        db_cli_set_xerr(conn, &def);
        db_cli_free(&def);
        return rc;
    }
    db_cli_free(&def);
    return verEntityFitsType(layer->eflags, structured) ? 0 : DB_LAYER_ERR_ENTITY_TYPE;
}

// Envelope, ranges and reference values from the stored shapes.
int verRefreshFromData(_DB_ConnectionRecord* conn, _ZE_LayerRecord* layer) {
    if (layer->spatial_column[0] == 0 || layer->owner[0] == 0 || layer->table[0] == 0)
        return 0;
    const WCHAR* c = layer->spatial_column;
    const char* g = kVerGse;
    std::vector<WCHAR> sql(2048);
    ZES_wsprintf(sql.data(), sql.size(),
                 "select max(%s.ST_Srid(%U)), min(%s.ST_MinX(%U)), min(%s.ST_MinY(%U)), "
                 "max(%s.ST_MaxX(%U)), max(%s.ST_MaxY(%U)),min(%s.ST_MinZ(%U)), "
                 "min(%s.ST_MinM(%U)), max(%s.ST_MaxZ(%U)), max(%s.ST_MaxM(%U)) from %U.%U where "
                 "%U is not null",
                 g, c, g, c, g, c, g, c, g, c, g, c, g, c, g, c, g, c, layer->owner, layer->table,
                 c);
    DB_CLI_DEF def;
    db_cli_init(conn, &def);
    int rc = db_cli_prepare_stmt(&def, sql.data());
    if (rc != 0) {
        const bool absent =
            db_cli_current_error(&def, "42S22") || db_cli_current_error(&def, "42884");
        if (!absent)
            db_cli_set_xerr(conn, &def);
        db_cli_free(&def);
        return absent ? 0 : rc;
    }
    int32_t srid = 0;
    double v[8] = {0};
    SQLLEN ind[9] = {0};
    rc = db_cli_define_by_pos(&def, SQL_C_SLONG, &srid, 0, &ind[0]);
    for (int i = 0; rc == 0 && i < 8; ++i)
        rc = db_cli_define_by_pos(&def, SQL_C_DOUBLE, &v[i], 0, &ind[i + 1]);
    if (rc == 0)
        rc = db_cli_execute_fetch(&def);
    if (rc != 0) {
        db_cli_set_xerr(conn, &def);
        db_cli_free(&def);
        return ZE_DBMS_ERROR;
    }
    db_cli_free(&def);
    for (int i = 0; i < 8; ++i)
        if (ind[i + 1] == SQL_NULL_DATA)
            v[i] = 0;
    if (ind[0] == SQL_NULL_DATA || srid <= 0)
        return 0;
    WCHAR table[DB_NAME_OUT_UNITS];
    ZES_wsprintf(table, "%U.%U", layer->owner, layer->table);
    rc = verCheckEntityFlags(conn, layer, table);
    if (rc != 0)
        return rc;
    WCHAR srs[DB_NAME_OUT_UNITS], query[DB_NAME_OUT_UNITS + 160];
    db_make_srid_table_name(conn, srs);
    ZES_wsprintf(query,
                 "select x_offset, y_offset, x_scale, z_offset, z_scale, m_offset, m_scale, "
                 "definition from %U sr where sr.srs_id = %d",
                 srs, srid);
    double r[7] = {0};
    char definition[1024] = {0};
    SQLLEN rind[8] = {0};
    db_cli_init(conn, &def);
    rc = db_cli_prepare_stmt(&def, query);
    for (int i = 0; rc == 0 && i < 7; ++i)
        rc = db_cli_define_by_pos(&def, SQL_C_DOUBLE, &r[i], 0, &rind[i]);
    if (rc == 0)
        rc = db_cli_define_by_pos(&def, SQL_C_CHAR, definition, sizeof definition, &rind[7]);
    if (rc == 0)
        rc = db_cli_execute_fetch(&def);
    if (rc != 0) {
        db_cli_set_xerr(conn, &def);
        db_cli_free(&def);
        return ZE_DBMS_ERROR;
    }
    db_cli_free(&def);
    layer->envelope = {v[0], v[1], v[2], v[3]};
    layer->zmextent.zmin = v[4];
    layer->zmextent.mmin = v[5];
    layer->zmextent.zmax = v[6];
    layer->zmextent.mmax = v[7];
    if (layer->coordref != nullptr) {
        SgCoordRefSetXY(layer->coordref, r[0], r[1], r[2]);
        SgCoordRefSetZ(layer->coordref, r[3], r[4]);
        SgCoordRefSetM(layer->coordref, r[5], r[6]);
        if (rind[7] == SQL_NULL_DATA)
            definition[0] = 0;
        SgCoordRefSetByDescription(layer->coordref, definition);
    }
    return 0;
}

void verTrimInPlace(WCHAR* s) {
    size_t n = ZES_wstrlen(s), b = 0;
    while (b < n && (s[b] == u' ' || s[b] == u'\t'))
        ++b;
    while (n > b && (s[n - 1] == u' ' || s[n - 1] == u'\t'))
        --n;
    std::memmove(s, s + b, (n - b) * sizeof(WCHAR));
    s[n - b] = 0;
}

// "A" and decimal digits that give a number other than 0: an adds table.
bool verIsAddsTableName(const WCHAR* t) {
    if (t[0] != u'A' || t[1] == 0)
        return false;
    long v = 0;
    for (const WCHAR* p = t + 1; *p; ++p) {
        if (*p < u'0' || *p > u'9')
            return false;
        v = v * 10 + (*p - u'0');
        if (v > 1000000000)
            v = 1000000000;
    }
    return v != 0;
}

// The reference system srid into the layer description and its reference.
int verDiscoveredReference(_DB_ConnectionRecord* conn, int32_t srid, _ZE_LayerRecord* layer) {
    WCHAR srs[DB_NAME_OUT_UNITS], where[64], query[DB_NAME_OUT_UNITS + 320];
    db_make_srid_table_name(conn, srs);
    if (srid == -1)
        ZES_wsprintf(where, "definition = 'UNKNOWN'");
    else
        ZES_wsprintf(where, "srs_id = %d", srid);
    ZES_wsprintf(query,
                 "select  x_offset, y_offset, x_scale, z_offset,z_scale, m_offset, m_scale, "
                 "definition, min_x, max_x, min_y, max_y, min_z, max_z, min_m, max_m from %U "
                 "where %U",
                 srs, where);
    double v[15] = {0};
    char definition[1025] = {0};
    SQLLEN ind[16] = {0};
    DB_CLI_DEF def;
    db_cli_init(conn, &def);
    int rc = db_cli_prepare_stmt(&def, query);
    for (int i = 0; rc == 0 && i < 7; ++i)
        rc = db_cli_define_by_pos(&def, SQL_C_DOUBLE, &v[i], 0, &ind[i]);
    if (rc == 0)
        rc = db_cli_define_by_pos(&def, SQL_C_CHAR, definition, sizeof definition - 1, &ind[7]);
    for (int i = 7; rc == 0 && i < 15; ++i)
        rc = db_cli_define_by_pos(&def, SQL_C_DOUBLE, &v[i], 0, &ind[i + 1]);
    if (rc == 0)
        rc = db_cli_execute_fetch(&def);
    if (rc != 0) {
        db_cli_set_xerr(conn, &def);
        db_cli_free(&def);
        return rc;
    }
    db_cli_free(&def);
    SG_COORDREF ref = layer->coordref;
    SgCoordRefSetSrId(ref, srid);
    SgCoordRefSetXY(ref, v[0], v[1], v[2] == 0 ? 1.0 : v[2]);
    SgCoordRefSetZ(ref, v[3], v[4]);
    SgCoordRefSetM(ref, v[5], v[6]);
    if (ind[7] == SQL_NULL_DATA)
        definition[0] = 0;
    char* d = definition;
    while (*d == ' ' || *d == '\t')
        ++d;
    size_t n = std::strlen(d);
    while (n > 0 && (d[n - 1] == ' ' || d[n - 1] == '\t'))
        d[--n] = 0;
    if (*d == 0 || SgCoordRefSetByDescription(ref, d) != 0)
        SgCoordRefSetByDescription(ref, "UNKNOWN");
    for (int i = 7; i < 15; ++i)
        if (ind[i + 1] == SQL_NULL_DATA)
            v[i] = 0;
    layer->envelope = {v[7], v[9], v[8], v[10]};
    layer->zmextent = {v[11], v[13], v[12], v[14]};
    return 0;
}

} // namespace

int DB_layer_verify(_DB_ConnectionRecord* conn, _ZE_LayerRecord* layer) {
    if (conn == nullptr || layer == nullptr)
        return ZE_INVALID_POINTER;
    int major = 0, minor = 0, fix = 0;
    char version[80] = {0};
    for (int i = 0; i < 79 && conn->dbms_version[i]; ++i)
        version[i] = static_cast<char>(conn->dbms_version[i]);
    if (std::sscanf(version, "%d.%d.%d", &major, &minor, &fix) >= 2 && major <= 8 && minor <= 1 &&
        (layer->eflags & DB_LAYER_EF_64BIT) != 0)
        return DB_LAYER_ERR_64BIT_OLD_DB2;
    layer->eflags |= DB_LAYER_EF_SPATIAL_TYPE;
    const double first = layer->grid[0];
    int kind = 1;
    if (!(first > 0)) {
        if (!(first > -5.0))
            return ZE_INDEX_TYPE;
        kind = static_cast<int>(first);
    }
    if ((layer->eflags & DB_LAYER_EF_AUTO_REGISTERED) == 0) {
        if (kind == 1) {
            const int rc = ZES_verify_grid_sizes(layer->coordref, layer->grid[0], layer->grid[1],
                                                 layer->grid[2]);
            if (rc != 0)
                return rc;
        } else if (kind <= -2 && kind >= -4) {
            layer->grid[0] = -1;
            layer->grid[1] = layer->grid[2] = 0;
        } else if (kind != 0 && kind != -1) {
            return DB_LAYER_ERR_BAD_GRID;
        }
    }
    return verRefreshFromData(conn, layer);
}

int DB_layer_verify_table(_DB_ConnectionRecord* conn, _ZE_LayerRecord* layer, ZE_REGINFO* reg) {
    if (conn == nullptr || layer == nullptr)
        return ZE_INVALID_POINTER;
    WCHAR database[DB_DATABASE_UNITS + 1] = {0}, owner[DB_OWNER_UNITS + 1] = {0},
                                       table[DB_TABLE_UNITS + 1] = {0};
    int rc = db_parse_table_name(conn, layer->table, conn->current_user, database, owner, table);
    if (rc != 0)
        return rc;
    if (ZES_wstrcasecmp(owner, conn->current_user) != 0)
        return DB_LAYER_ERR_NOT_OWNER;
    WCHAR qualified[DB_NAME_OUT_UNITS];
    ZES_wsprintf(qualified, "%U.%U", owner, table);
    ZE_REGINFO found{};
    rc = db_registration_get_by_name(conn, qualified, &found);
    if (rc == kVerNotRegistered) {
        found = ZE_REGINFO{};
        DB_instance_clear_xerr(conn);
    } else if (rc != 0) {
        return rc;
    }
    if (reg != nullptr)
        *reg = found;
    if (database[0] != 0)
        ZES_wstrncpy(layer->database, database, ZE_LAYER_NAME_LEN - 1);
    WCHAR column[ZE_LAYER_NAME_LEN + 1] = {0};
    ZES_wstrncpy(column, layer->spatial_column, ZE_LAYER_NAME_LEN);
    UPPERCASE(conn, column, ZE_LAYER_NAME_LEN + 1);
    if (ZES_wstrcmp(table, column) == 0)
        return DB_LAYER_ERR_SAME_NAMES;
    ZES_wstrncpy(layer->owner, owner, ZE_LAYER_NAME_LEN - 1);
    ZES_wstrncpy(layer->table, table, ZE_LAYER_TABLE_LEN - 1);
    int is_view = 0;
    rc = db_is_layer_a_view(conn, layer, &is_view);
    if (rc != 0 && rc != ZE_TABLE_NOEXIST)
        return rc;
    if (is_view)
        layer->eflags |= DB_LAYER_EF_VIEW;
    int16_t count = 0;
    ZE_COLUMN_DEFW* defs = nullptr;
    rc = db_table_describe_in_work(conn, qualified, nullptr, &count, &defs);
    if (rc != 0)
        return rc;
    std::vector<WCHAR> others(1);
    bool spatial_listed = false;
    for (int i = 0; i < count; ++i) {
        if (defs[i].zel_type != kVerZelTypeBlob && defs[i].zel_type != kVerZelTypeShape)
            continue;
        if (ZES_wstrcasecmp(defs[i].column_name, layer->spatial_column) == 0) {
            spatial_listed = true;
            continue;
        }
        others.pop_back();
        others.push_back(u' ');
        for (const WCHAR* p = defs[i].column_name; *p; ++p)
            others.push_back(*p);
        others.push_back(u',');
        others.push_back(0);
    }
    bool only_column =
        count == 1 && ZES_wstrcasecmp(defs[0].column_name, layer->spatial_column) == 0;
    std::free(defs);
    if (!spatial_listed && others.size() > 1) {
        others[others.size() - 2] = 0; // the last comma
        ZES_print_zelerr(conn->error_log, 0, "DB_layer_verify_table:: warning message \n");
        ZES_print_zelerr(conn->error_log, 0,
                         "  Adding spatial column \"%U\", but a spatial column may have already "
                         "existed.\n",
                         layer->spatial_column);
        ZES_print_zelerr(conn->error_log, 0, "  Possible spatial column:  %U. \n", others.data());
    }
    WCHAR sql[DB_NAME_OUT_UNITS * 2 + 32];
    ZES_wsprintf(sql, "SELECT %U FROM %U", layer->spatial_column, qualified);
    DB_CLI_DEF def;
    db_cli_init(conn, &def);
    rc = db_cli_prepare_stmt(&def, sql);
    if (rc != 0) {
        const bool no_column = db_cli_current_error(&def, "42S22");
        const bool no_table = db_cli_current_error(&def, "42S02");
        if (!no_column && !no_table) {
            ZES_print_zelerr(conn->error_log, 0, "DB_layer_verify_table() Execute Error (%d)\n",
                             rc);
            db_cli_set_xerr(conn, &def);
        }
        db_cli_free(&def);
        if (no_table)
            return ZE_TABLE_NOEXIST;
        if (!no_column)
            return ZE_DBMS_ERROR;
        ZE_REGINFO scratch = found;
        rc = DB_layer_alter_user_table(conn, layer, reg != nullptr ? reg : &scratch);
        if (rc == 0)
            db_commit_ddlsql(conn);
        return rc;
    }
    char structured[kVerTypeBytes], sql_type[kVerTypeBytes];
    SQLLEN nullable = 1;
    rc = verColumnTypeNames(&def, structured, sql_type, &nullable);
    if (rc != 0) {
        db_cli_set_xerr(conn, &def);
        db_cli_free(&def);
        return rc;
    }
    db_cli_free(&def);
    switch (verClassify(structured, sql_type)) {
    case VerColumnClass::Other:
        return DB_LAYER_ERR_COLUMN_TYPE;
    case VerColumnClass::Spatial:
        if (nullable == 0)
            return DB_LAYER_ERR_NOT_NULLABLE;
        break;
    case VerColumnClass::Integer:
        if (only_column) {
            ZE_REGINFO scratch = found;
            rc = db_alter_table(conn, layer, reg != nullptr ? reg : &scratch, 1);
            if (rc == 0)
                db_commit_ddlsql(conn);
            return rc;
        }
        break;
    }
    db_commit_ddlsql(conn);
    return 0;
}

int DB_layer_discover_spatial_tables(_DB_ConnectionRecord* conn, _ZE_LayerRecord* layers,
                                     int32_t capacity, int32_t* count) {
    if (conn == nullptr || count == nullptr)
        return ZE_INVALID_POINTER;
    DB_instance_clear_xerr(conn);
    WCHAR database[DB_NAME_OUT_UNITS] = {0};
    DB_database_get_current(conn, database);
    if (conn->server_config != nullptr && conn->server_config->disableautoreg)
        return 0;
    *count = 0;
    WCHAR geocol[DB_NAME_OUT_UNITS], layer_table[DB_NAME_OUT_UNITS];
    db_make_geocol_table_name(conn, geocol);
    db_make_layer_table_name(conn, layer_table);
    std::vector<WCHAR> sql(2048);
    ZES_wsprintf(sql.data(), sql.size(),
                 "select gc.table_schema, gc.table_name, gc.column_name, gc.type_name, gc.srs_id "
                 "from %U gc left outer join %U ly on (gc.table_schema = ly.owner and "
                 "gc.table_name = ly.table_name and gc.column_name = ly.spatial_column) where "
                 "ly.spatial_column is null and gc.srs_id is not null AND ((select count (*) from "
                 "%U gc2 where gc.table_schema = gc2.table_schema and gc.table_name = "
                 "gc2.table_name) < 2) ",
                 geocol, layer_table, geocol);
    struct Rows {
        WCHAR schema[kVerDiscoverRows][33];
        WCHAR table[kVerDiscoverRows][161];
        WCHAR column[kVerDiscoverRows][33];
        char type[kVerDiscoverRows][33];
        int32_t srid[kVerDiscoverRows];
        SQLLEN ind[5][kVerDiscoverRows];
    };
    std::unique_ptr<Rows> rows(new (std::nothrow) Rows());
    if (!rows)
        return 0;
    DB_CLI_DEF def;
    db_cli_init(conn, &def);
    int rc = db_cli_prepare_stmt(&def, sql.data());
    if (rc == 0)
        rc = db_cli_define_by_pos(&def, SQL_C_WCHAR, rows->schema, 33, rows->ind[0]);
    if (rc == 0)
        rc = db_cli_define_by_pos(&def, SQL_C_WCHAR, rows->table, 161, rows->ind[1]);
    if (rc == 0)
        rc = db_cli_define_by_pos(&def, SQL_C_WCHAR, rows->column, 33, rows->ind[2]);
    if (rc == 0)
        rc = db_cli_define_by_pos(&def, SQL_C_CHAR, rows->type, 33, rows->ind[3]);
    if (rc == 0)
        rc = db_cli_define_by_pos(&def, SQL_C_SLONG, rows->srid, 0, rows->ind[4]);
    if (rc == 0)
        rc = db_cli_execute_stmt(&def, kVerDiscoverRows);
    int32_t filled = 0;
    while (rc == 0 && (rc = db_cli_fetch(&def)) == 0) {
        const int32_t got = static_cast<int32_t>(db_cli_get_num_rows(&def));
        for (int32_t i = 0; i < got && filled < capacity; ++i) {
            WCHAR* schema = rows->schema[i];
            WCHAR* table = rows->table[i];
            WCHAR* column = rows->column[i];
            verTrimInPlace(schema);
            verTrimInPlace(table);
            verTrimInPlace(column);
            if (verIsAddsTableName(table))
                continue;
            _ZE_LayerRecord* l = &layers[filled];
            int code = 0;
            db_get_geo_type_by_name(rows->ind[3][i] == SQL_NULL_DATA ? "" : rows->type[i], &code);
            ULONG eflags = 0;
            db_geo_type_to_eflags(code, &eflags);
            l->eflags = eflags | DB_LAYER_EF_Z | DB_LAYER_EF_MEASURES;
            if (rows->ind[4][i] == SQL_NULL_DATA)
                continue;
            if (l->coordref == nullptr && SgCoordRefCreate(&l->coordref) != 0) {
                l->coordref = nullptr;
                continue;
            }
            const int sr = verDiscoveredReference(conn, rows->srid[i], l);
            if (sr != 0) {
                ZES_print_zelerr(conn->error_log, 0,
                                 "(AUTOREG) DB_layer_discover_spatial_tables::S_get_coordref_info "
                                 "error (%d).\n",
                                 sr);
                ZES_print_zelerr(conn->error_log, 0,
                                 "Error getting spatial reference info from %U.%U.%U \n", schema,
                                 table, column);
                continue;
            }
            std::memcpy(l->tag, "LaY", 4);
            l->grid[0] = -1;
            l->grid[1] = l->grid[2] = 0;
            ZES_wstrncpy(l->database, database, ZE_LAYER_NAME_LEN - 1);
            ZES_wstrncpy(l->owner, schema, ZE_LAYER_NAME_LEN - 1);
            ZES_wstrncpy(l->table, table, ZE_LAYER_TABLE_LEN - 1);
            ZES_wstrncpy(l->spatial_column, column, ZE_LAYER_NAME_LEN - 1);
            ZES_wstrcpy(l->description, u"DB2 Spatial Extender 2D with Elevation and Measure");
            ZES_wstrcpy(l->config_keyword, u"DEFAULTS");
            l->optimal_array_size = 0;
            l->eflags |= DB_LAYER_EF_AUTO_REGISTERED;
            if (rows->srid[i] == 0)
                SgCoordRefSetByDescription(l->coordref, "UNKNOWN");
            ++filled;
        }
    }
    if (rc != DB_CLI_END_OF_ROWS) {
        db_cli_set_xerr(conn, &def);
        filled = 0;
    }
    db_cli_free(&def);
    *count = filled;
    return 0;
}

int DB_layer_register_spatial_table(_DB_ConnectionRecord* conn, _ZE_LayerRecord* layer,
                                    ZE_REGINFO given) {
    if (conn == nullptr || layer == nullptr)
        return ZE_INVALID_POINTER;
    const ZE_REGINFO* reg = &given;
    time_t now = 0;
    int rc = DB_dbms_current_time(conn, &now);
    if (rc != 0)
        return rc;
    ZE_REGINFO copy = *reg;
    ZES_wstrncpy(copy.owner, layer->owner, 31);
    ZES_wstrncpy(copy.table, layer->table, 159);
    ZES_wstrncpy(copy.description, layer->description, 63);
    ZES_wstrncpy(copy.config_keyword, layer->config_keyword, 31);
    // A registration the server leaves without its database is the
    // layer's, the current one.
    if (copy.database[0] == 0) {
        if (layer->database[0] != 0)
            ZES_wstrncpy(copy.database, layer->database, 31);
        else
            DB_database_get_current(conn, copy.database);
    }
    copy.flags +=
        (layer->eflags & DB_LAYER_EF_VIEW) != 0 ? (kVerRegHasLayer | kVerRegView) : kVerRegHasLayer;
    copy.registration_date = static_cast<LONG>(now);
    copy.minimum_id = 1;
    rc = db_sp_registry_def_insert(conn, &copy, 1);
    if (rc == kVerAlreadyRegistered) {
        WCHAR registry[DB_NAME_OUT_UNITS], sql[DB_NAME_OUT_UNITS + 512];
        db_make_registration_table_name(conn, registry);
        WCHAR t[2 * ZE_LAYER_TABLE_LEN], o[2 * ZE_LAYER_NAME_LEN], d[2 * ZE_LAYER_NAME_LEN];
        ZES_wstrncpy(t, layer->table, ZE_LAYER_TABLE_LEN - 1);
        t[ZE_LAYER_TABLE_LEN - 1] = 0;
        ZES_wstrncpy(o, layer->owner, ZE_LAYER_NAME_LEN - 1);
        o[ZE_LAYER_NAME_LEN - 1] = 0;
        ZES_wstrncpy(d, layer->database, ZE_LAYER_NAME_LEN - 1);
        d[ZE_LAYER_NAME_LEN - 1] = 0;
        db_sql_embed_quotes(t);
        db_sql_embed_quotes(o);
        db_sql_embed_quotes(d);
        ZES_wsprintf(sql,
                     "SELECT registration_id from %U where table_name = '%U' and owner = '%U' "
                     "and database_name = '%U' ",
                     registry, t, o, d);
        DB_CLI_DEF def;
        db_cli_init(conn, &def);
        int32_t id = 0;
        SQLLEN ind = 0;
        rc = db_cli_prepare_stmt(&def, sql);
        if (rc == 0)
            rc = db_cli_define_by_pos(&def, SQL_C_SLONG, &id, 0, &ind);
        if (rc == 0)
            rc = db_cli_execute_fetch(&def);
        if (rc != 0) {
            db_cli_set_xerr(conn, &def);
            db_cli_free(&def);
            return ZE_DBMS_ERROR;
        }
        db_cli_free(&def);
        copy.id = id;
        rc = DB_sp_registry_def_update(conn, &copy);
    }
    if (rc != 0)
        return rc;
    rc = DB_sp_layers_def_insert(conn, layer);
    return rc == ZE_LAYER_NUMBER_EXCEEDED ? 0 : rc;
}

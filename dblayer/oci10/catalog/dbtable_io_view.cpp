// Views over engine tables, multiversion views, optimizer statistics and
// UUID columns (dbtable_io_index.h).

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "dbadm_util.h"
#include "dbconn.h"
#include "dberror.h"
#include "dblayer_cache.h"
#include "dblayer_io.h"
#include "dbname.h"
#include "dboci.h"
#include "dbs_registry.h"
#include "dbsdo_meta.h"
#include "dbtable_io.h"
#include "dbtable_io_detail.h"
#include "dbtable_io_index.h"
#include "dbtable_io_index_detail.h"
#include "dbtrans_io.h"
#include "dbutil.h"
#include "uuid_util.h"
#include "zelalloc.h"
#include "zeldb_raster.h"
#include "zelerror.h"
#include "zellayer.h"
#include "zelutil.h"
#include "zelwstr.h"

using dbadm::logf;
using dbadm::sqlf;
using namespace dbtable_detail;

namespace {

constexpr int kTableIoViewTableNotFound = -37;
constexpr int kNoRows = -22;
constexpr int kLayerNotFound = -20;
constexpr int kNotRegistered = -220;
constexpr LONG kRegMultiversion = 0x8;
constexpr ULONG kTableIoViewSdoGeometry = 0x8000000;
constexpr ULONG kLayerAutoRegistered = 0x20, kLayerAnno = 0x200000, kLayerCad = 0x400000;

bool equalNoCase(const std::u16string& a, const std::u16string& b) {
    return ZES_wstrcasecmp(a.c_str(), b.c_str()) == 0;
}

std::u16string trimmed(const std::u16string& s) {
    const size_t b = s.find_first_not_of(u' ');
    if (b == std::u16string::npos)
        return u"";
    return s.substr(b, s.find_last_not_of(u' ') - b + 1);
}

// A select item split: owner (only with two dots), table qualifier, column.
struct Item {
    std::u16string owner, qualifier, column;
};
Item splitItem(const std::u16string& text) {
    Item it;
    const size_t a = text.find(u'.');
    if (a == std::u16string::npos) {
        it.column = text;
        return it;
    }
    const size_t b = text.find(u'.', a + 1);
    if (b == std::u16string::npos) {
        it.qualifier = text.substr(0, a);
        it.column = text.substr(a + 1);
        return it;
    }
    it.owner = text.substr(0, a);
    it.qualifier = text.substr(a + 1, b - a - 1);
    it.column = text.substr(b + 1);
    return it;
}

// A construct table: "[owner.]name[ alias]".
struct FromTable {
    std::u16string owner, name, alias, text;
};

int splitFromTable(_DB_ConnectionRecord* conn, const WCHAR* text, FromTable& out) {
    const std::u16string all = trimmed(text ? text : u"");
    const size_t blank = all.find(u' ');
    const std::u16string name = blank == std::u16string::npos ? all : all.substr(0, blank);
    out.alias = blank == std::u16string::npos ? u"" : trimmed(all.substr(all.rfind(u' ') + 1));
    int rc = checkName(conn, name.c_str(), 2);
    if (rc == 0 && !out.alias.empty())
        rc = checkName(conn, out.alias.c_str(), 1);
    if (rc == 0)
        rc = splitOwnerTable(conn, name.c_str(), nullptr, out.owner, out.name);
    out.text = out.name + (out.alias.empty() ? u"" : u" " + out.alias);
    return rc;
}

// The outputs of the view's columns that are a layer's or a raster's.
struct ViewFinds {
    _ZE_LayerRecord* layer = nullptr;
    std::u16string spatial_column;
    LONG raster_id = 0;
    std::u16string raster_column;
};

// Tests one column of a table: a layer's spatial column becomes the view's
// layer (a second one -133), a raster column the view's raster column (a
// second one -247). name: the view's name for it.
int testColumn(_DB_ConnectionRecord* conn, const FromTable& t, const std::u16string& column,
               const std::u16string& name, ViewFinds& finds) {
    _ZE_LayerRecord* layer = nullptr;
    const std::u16string qualified = t.owner + u"." + t.name;
    const int rc = DB_layer_get_info_by_table_name(conn, nullptr, qualified.c_str(), column.c_str(),
                                                   t.owner.c_str(), &layer);
    if (rc == 0 && layer) {
        if (finds.layer)
            return DB_ERR_VIEW_TWO_LAYERS;
        finds.layer = layer;
        finds.spatial_column = upperName(name.c_str(), 32);
        return 0;
    }
    ZE_RASCOLINFO raster;
    std::memset(&raster, 0, sizeof raster);
    if (DB_rastercolumn_get_info_by_name(conn, nullptr, qualified.c_str(), column.c_str(),
                                         t.owner.c_str(), &raster) != 0)
        return 0; // a plain column
    if (finds.raster_id != 0)
        return DB_ERR_VIEW_TWO_RASTERS;
    finds.raster_id = raster.id;
    finds.raster_column = upperName(name.c_str(), 32);
    return 0;
}

// The column names of owner.table, as a query describes them.
int describedColumns(_DB_ConnectionRecord* conn, const FromTable& t,
                     std::vector<std::u16string>& out) {
    int16_t count = 0;
    ZE_COLUMN_DEFW* defs = nullptr;
    const std::u16string qualified = t.owner + u"." + t.name;
    const int rc = db_table_describe_from_dbms(conn, qualified.c_str(), nullptr, &count, &defs,
                                               nullptr, nullptr);
    if (rc != 0)
        return rc;
    for (int16_t i = 0; i < count; ++i) {
        WCHAR name[ZE_MAX_COLUMN_LEN + 1] = {0};
        std::memcpy(name, defs[i].column_name, sizeof defs[i].column_name);
        out.push_back(name);
    }
    ZES_free(defs);
    return 0;
}

} // namespace

int DB_table_create_view(_DB_ConnectionRecord* conn, const WCHAR* view, SHORT view_column_count,
                         SHORT select_count, const WCHAR* const* view_columns,
                         const WCHAR* const* select_items, const ZE_SQL_CONSTRUCTW* construct,
                         LONG* layer_id, WCHAR* spatial_column, LONG* raster_id,
                         WCHAR* raster_column) {
    if (!conn || !view || !select_items || !construct || !construct->tables || !layer_id ||
        !spatial_column || !raster_id || !raster_column)
        return ZE_INVALID_POINTER;
    *layer_id = 0;
    *raster_id = 0;
    spatial_column[0] = 0;
    raster_column[0] = 0;
    try {
        if (select_count < 1 || construct->num_tables < 1 || view_column_count < 0 ||
            (view_column_count > 0 && !view_columns))
            return ZE_INVALID_PARAM_VALUE;
        int rc = checkName(conn, view, 2);
        for (SHORT i = 0; rc == 0 && i < view_column_count; ++i)
            rc = view_columns[i] ? checkName(conn, view_columns[i], 1) : ZE_INVALID_POINTER;
        for (SHORT i = 0; rc == 0 && i < select_count; ++i) {
            if (!select_items[i])
                rc = ZE_INVALID_POINTER;
            else if (std::u16string(select_items[i]) != u"*")
                rc = checkName(conn, select_items[i], 3);
        }
        std::vector<FromTable> tables(static_cast<size_t>(construct->num_tables));
        for (size_t i = 0; rc == 0 && i < tables.size(); ++i)
            rc = splitFromTable(conn, construct->tables[i], tables[i]);
        // The where clause is the client's condition: one statement only.
        const std::u16string where = trimmed(construct->where ? construct->where : u"");
        if (rc == 0 && where.find(u';') != std::u16string::npos)
            rc = ZE_INVALID_PARAM_VALUE;
        if (rc != 0)
            return rc;

        // 1. Which item is a layer's spatial column.
        ViewFinds finds;
        size_t position = 0;
        for (SHORT i = 0; i < select_count; ++i, ++position) {
            const std::u16string text = select_items[i];
            const Item item = splitItem(text);
            for (const FromTable& t : tables) {
                if (!item.owner.empty() && !equalNoCase(item.owner, t.owner))
                    continue;
                if (!item.qualifier.empty() &&
                    !equalNoCase(item.qualifier, t.alias.empty() ? t.name : t.alias))
                    continue;
                if (item.column == u"*") {
                    std::vector<std::u16string> cols;
                    if ((rc = describedColumns(conn, t, cols)) != 0)
                        return rc;
                    for (size_t c = 0; c < cols.size(); ++c) {
                        const size_t at = position + c;
                        const std::u16string name = at < static_cast<size_t>(view_column_count)
                                                        ? view_columns[at]
                                                        : cols[c];
                        if ((rc = testColumn(conn, t, cols[c], name, finds)) != 0)
                            return rc;
                    }
                    if (!cols.empty())
                        position += cols.size() - 1;
                    break;
                }
                const std::u16string name = position < static_cast<size_t>(view_column_count)
                                                ? std::u16string(view_columns[position])
                                                : item.column;
                const _ZE_LayerRecord* before = finds.layer;
                const LONG raster_before = finds.raster_id;
                if ((rc = testColumn(conn, t, item.column, name, finds)) != 0)
                    return rc;
                if (finds.layer != before || finds.raster_id != raster_before)
                    break;
            }
        }
        // 2. A view over a layer of the DBMS's spatial type also shows the
        // table's row-id column (as ZE_SDO_ROWID) and the layer's annotation
        // and CAD columns, unless the items name them or take every column.
        const bool sdo = finds.layer && (finds.layer->eflags & kTableIoViewSdoGeometry);
        bool star = false, add_rowid = false, add_cad = false, add_text = false;
        std::u16string rowid, reference;
        if (sdo) {
            const _ZE_LayerRecord* l = finds.layer;
            ZE_REGINFO reg;
            std::memset(&reg, 0, sizeof reg);
            const std::u16string source = std::u16string(l->owner) + u"." + l->table;
            if ((rc = db_registration_find_by_name(conn, source.c_str(), &reg)) != 0)
                return rc;
            const bool engine_made = (l->eflags & kLayerAutoRegistered) == 0;
            add_cad = engine_made && (l->eflags & (kLayerAnno | kLayerCad)) != 0;
            add_text = engine_made && (l->eflags & kLayerAnno) != 0;
            rowid = reg.rowid_column;
            add_rowid = !rowid.empty();
            for (SHORT i = 0; i < select_count; ++i) {
                const Item item = splitItem(select_items[i]);
                if (item.column == u"*")
                    star = true;
                if (equalNoCase(item.column, u"ZE_ANNO_CAD_DATA"))
                    add_cad = false;
                if (equalNoCase(item.column, u"ZE_ANNO_TEXT"))
                    add_text = false;
                if (item.column == rowid)
                    add_rowid = false;
            }
            if (star)
                add_rowid = add_cad = add_text = false;
            // The layer's table as the statement names it: the alias of the
            // first table whose name begins with it, else owner.table.
            reference = sqlf("%U.%U", l->owner, l->table);
            for (const FromTable& t : tables)
                if (!t.alias.empty() && t.name.size() >= std::u16string(l->table).size() &&
                    equalNoCase(t.name.substr(0, std::u16string(l->table).size()), l->table)) {
                    reference = t.alias;
                    break;
                }
        }

        // 3. The statement.
        std::u16string sql = sqlf("CREATE VIEW %U", view);
        if (sdo && !star) {
            sql += u" (";
            for (SHORT i = 0; i < select_count; ++i)
                sql += sqlf(" %U,", view_column_count > 0 && i < view_column_count
                                        ? view_columns[i]
                                        : splitItem(select_items[i]).column.c_str());
            if (add_rowid)
                sql += u" ZE_SDO_ROWID,";
            if (add_cad)
                sql += u" ZE_ANNO_CAD_DATA,";
            if (add_text)
                sql += u" ZE_ANNO_TEXT,";
            sql.back() = u')';
        } else if (view_column_count > 0) {
            sql += u" ( ";
            for (SHORT i = 0; i < view_column_count; ++i)
                sql += sqlf(" %U,", view_columns[i]);
            sql.back() = u')';
        }
        sql += u" AS SELECT /*+ FIRST_ROWS */ ";
        for (SHORT i = 0; i < select_count; ++i)
            sql += sqlf(" %U,", select_items[i]);
        if (add_rowid)
            sql += sqlf(" %U.%U,", reference.c_str(), rowid.c_str());
        if (add_cad)
            sql += sqlf(" %U.ZE_ANNO_CAD_DATA,", reference.c_str());
        if (add_text)
            sql += sqlf(" %U.ZE_ANNO_TEXT,", reference.c_str());
        sql.pop_back();
        sql += u" FROM ";
        for (const FromTable& t : tables)
            sql += sqlf(" %U.%U,", t.owner.c_str(), t.text.c_str());
        sql.pop_back();
        if (!where.empty())
            sql += sqlf(" WHERE %U", where.c_str());

        // 4. Run it.
        DB_OCI_ERROR error;
        rc = runStatement(conn, sql, DB_EXEC_DEFAULT, &error);
        if (rc < 0)
            return rc;
        if (rc > 0) {
            recordWithName(conn, error, view);
            if (rc == 942)
                return kTableIoViewTableNotFound;
            if (rc == 904)
                return DB_ERR_COLUMN_NOT_FOUND;
            if (rc == 955)
                return DB_ERR_VIEW_EXISTS;
            logf(conn, "DB_table_create_view() Execute Error (%d)\n", rc);
            return ZE_DBMS_ERROR;
        }
        if (finds.layer) {
            *layer_id = finds.layer->layer_id;
            ZES_wstrncpy(spatial_column, finds.spatial_column.c_str(), 32);
            spatial_column[32] = 0;
        }
        // 5. The view's geometry column in the DBMS's spatial metadata: the
        // layer table's row under the view's name.
        if (sdo && (rc = db_sqltype_insert_view_metadata(conn, finds.layer, view,
                                                         finds.spatial_column.c_str())) != 0) {
            DB_view_drop(conn, view);
            return rc;
        }
        if (finds.raster_id != 0) {
            *raster_id = finds.raster_id;
            ZES_wstrncpy(raster_column, finds.raster_column.c_str(), 32);
            raster_column[31] = 0;
        }
        return 0;
    } catch (...) {
        return ZE_OUT_OF_SVMEM;
    }
}

int DB_view_drop(_DB_ConnectionRecord* conn, const WCHAR* view) {
    if (!conn || !view)
        return ZE_INVALID_POINTER;
    try {
        int rc = checkName(conn, view, 2);
        if (rc != 0)
            return rc;
        const std::u16string name = upperName(view, 160);
        DB_OCI_ERROR error;
        rc = runStatement(conn, sqlf("drop view %U", name.c_str()), DB_EXEC_DEFAULT, &error);
        if (rc <= 0)
            return rc;
        dberr(conn, error);
        switch (rc) {
        case 942:
            return DB_ERR_VIEW_NOT_FOUND;
        case 1403:
            return kNoRows;
        case 1031:
            return DB_ERR_NO_PRIVILEGE;
        default:
            return ZE_DBMS_ERROR;
        }
    } catch (...) {
        return ZE_OUT_OF_SVMEM;
    }
}

int DB_is_mv_view(_DB_ConnectionRecord* conn, const WCHAR* name, WCHAR* table_out) {
    if (!conn || !name || !table_out)
        return ZE_INVALID_POINTER;
    table_out[0] = 0;
    try {
        std::u16string owner, view;
        int rc = splitOwnerTable(conn, name, nullptr, owner, view);
        if (rc != 0)
            return rc;
        std::vector<WCHAR> o(owner.begin(), owner.end()), v(view.begin(), view.end());
        o.resize(DB_OWNER_UNITS + 1, 0);
        v.resize(DB_TABLE_UNITS + 1, 0);
        WCHAR table[DB_TABLE_UNITS + 1] = {0};
        DB_SDA_DEF sda;
        db_sda_init(conn, &sda);
        sda.nbnd_cols = 2;
        sda.ndfn_cols = 1;
        const std::u16string registry = sqlf("%U.table_registry", conn->instance_owner);
        rc = db_sda_prepare_stmt(&sda, sqlf("SELECT table_name from %U WHERE imv_view_name = "
                                            ":imv_view_name \t\t\t\t   and owner = :owner",
                                            registry.c_str())
                                           .c_str());
        if (rc == 0)
            rc = bindText(sda, ":imv_view_name", v.data(),
                          static_cast<int32_t>(v.size() * sizeof(WCHAR)));
        if (rc == 0)
            rc = bindText(sda, ":owner", o.data(), static_cast<int32_t>(o.size() * sizeof(WCHAR)));
        if (rc == 0)
            rc = defineTexts(sda, 1, table, DB_TABLE_UNITS + 1);
        if (rc != 0) {
            dberr(conn, db_sda_oci_error(&sda));
            db_sda_free(&sda);
            return ZE_DBMS_ERROR;
        }
        rc = db_sda_execute_and_fetch(&sda, 1);
        db_sda_free(&sda);
        if (rc == 0) {
            ZES_wstrncpy(table_out, table, DB_TABLE_UNITS - 1);
            table_out[DB_TABLE_UNITS - 1] = 0;
        }
        return 0;
    } catch (...) {
        return ZE_OUT_OF_SVMEM;
    }
}

int DB_view_get_dependent_views(_DB_ConnectionRecord* conn, const WCHAR* table, LONG* count,
                                WCHAR*** names) {
    if (!conn || !table || !count || !names)
        return ZE_INVALID_POINTER;
    *count = 0;
    *names = nullptr;
    try {
        std::u16string owner, name;
        int rc = splitOwnerTable(conn, table, nullptr, owner, name);
        if (rc != 0)
            return rc;
        std::vector<WCHAR> o(owner.begin(), owner.end()), n(name.begin(), name.end());
        o.resize(DB_OWNER_UNITS + 1, 0);
        n.resize(DB_TABLE_UNITS + 1, 0);
        WCHAR view_owner[DB_OWNER_UNITS + 1] = {0}, view[DB_TABLE_UNITS + 1] = {0};
        DB_SDA_DEF sda;
        db_sda_init(conn, &sda);
        struct Free {
            DB_SDA_DEF* s;
            ~Free() { db_sda_free(s); }
        } freeSda{&sda};
        sda.nbnd_cols = 2;
        sda.ndfn_cols = 2;
        rc = db_sda_prepare_stmt(&sda, u"SELECT owner, name FROM ALL_DEPENDENCIES WHERE "
                                       u"referenced_owner = :owner AND referenced_name = :name "
                                       u"AND type = 'VIEW' ORDER BY owner, name");
        if (rc == 0)
            rc = bindText(sda, ":owner", o.data(), static_cast<int32_t>(o.size() * sizeof(WCHAR)));
        if (rc == 0)
            rc = bindText(sda, ":name", n.data(), static_cast<int32_t>(n.size() * sizeof(WCHAR)));
        if (rc == 0)
            rc = defineTexts(sda, 1, view_owner, DB_OWNER_UNITS + 1);
        if (rc == 0)
            rc = defineTexts(sda, 2, view, DB_TABLE_UNITS + 1);
        if (rc != 0) {
            dberr(conn, db_sda_oci_error(&sda));
            return ZE_DBMS_ERROR;
        }
        std::vector<std::u16string> found;
        for (bool first = true;; first = false) {
            rc = first ? db_sda_execute_and_fetch(&sda, 1) : db_sda_fetch(&sda, 1);
            if (rc == 100 || rc == 1403)
                break;
            if (rc != 0) {
                dberr(conn, db_sda_oci_error(&sda));
                return ZE_DBMS_ERROR;
            }
            found.push_back(trimmed(view_owner) + u"." + trimmed(view));
        }
        if (found.empty())
            return 0;
        auto** out = static_cast<WCHAR**>(ZES_calloc(found.size(), sizeof(WCHAR*)));
        if (out == nullptr)
            return ZE_OUT_OF_SVMEM;
        for (size_t i = 0; i < found.size(); ++i) {
            out[i] = static_cast<WCHAR*>(ZES_calloc(found[i].size() + 1, sizeof(WCHAR)));
            if (out[i] == nullptr) {
                for (size_t k = 0; k < i; ++k)
                    ZES_free(out[k]);
                ZES_free(out);
                return ZE_OUT_OF_SVMEM;
            }
            std::copy(found[i].begin(), found[i].end(), out[i]);
        }
        *names = out;
        *count = static_cast<LONG>(found.size());
        return 0;
    } catch (...) {
        return ZE_OUT_OF_SVMEM;
    }
}

// ---- Optimizer statistics ----------------------------------------------------------------

namespace {

// One object gathered by a package block: 0, -37, -64, -25, -51.
int gather(_DB_ConnectionRecord* conn, const std::u16string& owner, const std::u16string& name,
           bool index) {
    std::vector<WCHAR> o(owner.begin(), owner.end()), n(name.begin(), name.end());
    o.resize(DB_OWNER_UNITS + 1, 0);
    n.resize(DB_TABLE_UNITS + 1, 0);
    DB_SDA_DEF sda;
    db_sda_init(conn, &sda);
    sda.nbnd_cols = 2;
    int rc = db_sda_prepare_stmt(&sda, index ? u"BEGIN DBMS_STATS.gather_index_stats "
                                               u"(:owner,:object_name); END;"
                                             : u"BEGIN DBMS_STATS.gather_table_stats "
                                               u"(:owner,:object_name); END;");
    if (rc == 0)
        rc = bindText(sda, ":owner", o.data(), static_cast<int32_t>(o.size() * sizeof(WCHAR)));
    if (rc == 0)
        rc =
            bindText(sda, ":object_name", n.data(), static_cast<int32_t>(n.size() * sizeof(WCHAR)));
    if (rc == 0)
        rc = db_sda_execute_stmt(&sda, 1, DB_EXEC_DEFAULT);
    const DB_OCI_ERROR error = db_sda_oci_error(&sda);
    db_sda_free(&sda);
    if (rc == 0)
        return 0;
    const int code = error.code != 0 ? error.code : rc;
    if (code < 0)
        return code;
    dberr(conn, error);
    switch (code) {
    case 942:
        return kTableIoViewTableNotFound;
    case 1418:
        return DB_ERR_INDEX_NOT_FOUND;
    case 1031:
        return DB_ERR_NO_PRIVILEGE;
    default:
        return ZE_DBMS_ERROR;
    }
}

// Every index of owner.name gathered: -64 for none.
int gatherIndexes(_DB_ConnectionRecord* conn, const std::u16string& owner,
                  const std::u16string& name) {
    std::vector<IndexRow> rows;
    int rc = indexesOf(conn, owner, name, rows);
    if (rc != 0) {
        logf(conn, "S_analyze_table_indexes() Fetch Error(%d)\n", conn->xerr.ext_error);
        return rc;
    }
    if (rows.empty())
        return DB_ERR_INDEX_NOT_FOUND;
    for (const IndexRow& r : rows)
        if ((rc = gather(conn, owner, r.name, true)) != 0)
            return rc;
    return 0;
}

// The registration of owner.table: 0, -220 when it has none (also when the
// server gave no lookup), or the lookup's failure.
int registrationOf(_DB_ConnectionRecord* conn, const std::u16string& owner,
                   const std::u16string& table, ZE_REGINFO* reg) {
    std::memset(reg, 0, sizeof *reg);
    const std::u16string qualified = owner + u"." + table;
    const int rc = db_registration_get_by_name(conn, qualified.c_str(), reg);
    return rc == ZE_FAILURE ? kNotRegistered : rc;
}

// One object of a statistics pass: the table itself or one of its
// per-object tables.
struct StatsObject {
    std::u16string owner, name;
};

// F<n> and S<n> of the table's layer (none when tolerant and the table has
// no layer): 0, -20, -196 for a kind without them, or the lookup's failure.
int layerTablesOf(_DB_ConnectionRecord* conn, const std::u16string& owner,
                  const std::u16string& table, bool tolerant, std::vector<StatsObject>& out) {
    _ZE_LayerRecord* layer = nullptr;
    const std::u16string qualified = owner + u"." + table;
    const int rc = DB_layer_get_info_by_table_name(conn, nullptr, qualified.c_str(), nullptr,
                                                   owner.c_str(), &layer);
    if (rc != 0)
        return tolerant && rc == kLayerNotFound ? 0 : rc;
    if (!db_layer_storage_is_engine(db_layer_storage_of_flags(layer->eflags)))
        return DB_LAYER_STORAGE_INVALID;
    const int n = static_cast<int>(layer->layer_id);
    out.push_back({unquoted(layer->owner), sqlf("F%d", n)});
    out.push_back({unquoted(layer->owner), sqlf("S%d", n)});
    return 0;
}

// The objects of the mask in the index pass's order; tolerated misses are
// left out. 0 or the first failure.
int objectsOfMask(_DB_ConnectionRecord* conn, const std::u16string& owner,
                  const std::u16string& table, LONG mask, std::vector<StatsObject>& out) {
    const bool tolerant = mask == DB_STATS_TOLERANT;
    if (mask <= 0 || !(mask & DB_STATS_OBJECTS)) {
        out.push_back({owner, table});
        return 0;
    }
    ZE_REGINFO reg;
    int rc = registrationOf(conn, owner, table, &reg);
    if (rc != 0 && rc != kNotRegistered)
        return rc;
    const bool versioned = rc == 0 && (reg.flags & kRegMultiversion);
    if (versioned) {
        if (mask & DB_STATS_ADDS)
            out.push_back({unquoted(reg.owner), sqlf("A%d", static_cast<int>(reg.id))});
        if (mask & DB_STATS_DELETES)
            out.push_back({unquoted(reg.owner), sqlf("D%d", static_cast<int>(reg.id))});
    } else if (!tolerant && (mask & (DB_STATS_ADDS | DB_STATS_DELETES))) {
        return DB_ERR_NOT_MULTIVERSIONED;
    }
    if (mask & DB_STATS_LAYER) {
        std::vector<StatsObject> sides;
        if ((rc = layerTablesOf(conn, owner, table, tolerant, sides)) != 0 &&
            rc != DB_LAYER_STORAGE_INVALID)
            return rc;
        out.insert(out.end(), sides.begin(), sides.end());
    }
    // No raster or XML storage is kept by this layer: a table has neither.
    if ((mask & DB_STATS_RASTER) && !tolerant)
        return DB_ERR_NO_RASTER_COLUMN;
    if ((mask & DB_STATS_XML) && !tolerant)
        return DB_ERR_NO_XML_COLUMN;
    if (mask & DB_STATS_TABLE)
        out.push_back({owner, table});
    return 0;
}

// The index named exists on the object the mask designates: 0, -64, -178.
int indexOnMaskObject(_DB_ConnectionRecord* conn, const std::u16string& owner,
                      const std::u16string& table, LONG mask, const std::u16string& index_owner,
                      const std::u16string& index) {
    std::u16string on_owner = owner, on_table = table;
    if (mask > 0 && (mask & DB_STATS_OBJECTS)) {
        ZE_REGINFO reg;
        int rc = registrationOf(conn, owner, table, &reg);
        if (rc != 0 && rc != kNotRegistered)
            return rc;
        const bool versioned = rc == 0 && (reg.flags & kRegMultiversion);
        if (versioned && (mask == DB_STATS_ADDS || mask == DB_STATS_DELETES)) {
            on_owner = unquoted(reg.owner);
            on_table = sqlf(mask == DB_STATS_ADDS ? "A%d" : "D%d", static_cast<int>(reg.id));
        } else if (!versioned && mask != DB_STATS_TOLERANT &&
                   (mask & (DB_STATS_ADDS | DB_STATS_DELETES))) {
            return DB_ERR_NOT_MULTIVERSIONED;
        } else if (mask == DB_STATS_LAYER) {
            _ZE_LayerRecord* layer = nullptr;
            const std::u16string qualified = owner + u"." + table;
            if ((rc = DB_layer_get_info_by_table_name(conn, nullptr, qualified.c_str(), nullptr,
                                                      owner.c_str(), &layer)) != 0)
                return rc;
            on_owner = unquoted(layer->owner);
            on_table = sqlf("F%d", static_cast<int>(layer->layer_id));
        } else if (mask != DB_STATS_TABLE) {
            return DB_ERR_INDEX_NOT_FOUND;
        }
    }
    std::vector<IndexRow> rows;
    if (indexesOf(conn, on_owner, on_table, rows) != 0)
        return DB_ERR_INDEX_NOT_FOUND;
    for (const IndexRow& r : rows)
        if (r.name == index && on_owner == index_owner)
            return 0;
    return DB_ERR_INDEX_NOT_FOUND;
}

// The table pass: the objects of the mask in their order.
int tablePass(_DB_ConnectionRecord* conn, const std::u16string& owner, const std::u16string& table,
              LONG mask) {
    const bool tolerant = mask == DB_STATS_TOLERANT;
    int rc = 0;
    if ((mask & DB_STATS_TABLE) && (rc = gather(conn, owner, table, false)) != 0)
        return rc;
    if (mask & DB_STATS_LAYER) {
        std::vector<StatsObject> sides;
        if ((rc = layerTablesOf(conn, owner, table, tolerant, sides)) != 0)
            return rc;
        for (size_t i = 0; i < sides.size(); ++i) {
            rc = gather(conn, sides[i].owner, sides[i].name, false);
            if (rc != 0 && !(i == 0 && tolerant && rc == kTableIoViewTableNotFound))
                return rc;
        }
    }
    if ((mask & DB_STATS_RASTER) && !tolerant)
        return DB_ERR_NO_RASTER_COLUMN;
    if ((mask & DB_STATS_XML) && !tolerant)
        return DB_ERR_NO_XML_COLUMN;
    ZE_REGINFO reg;
    rc = registrationOf(conn, owner, table, &reg);
    if (rc == kNotRegistered)
        return (!tolerant && (mask & (DB_STATS_ADDS | DB_STATS_DELETES)))
                   ? DB_ERR_NOT_MULTIVERSIONED
                   : 0;
    if (rc != 0)
        return rc;
    if (!(reg.flags & kRegMultiversion))
        return (!tolerant && (mask & (DB_STATS_ADDS | DB_STATS_DELETES)))
                   ? DB_ERR_NOT_MULTIVERSIONED
                   : 0;
    const std::u16string rowner = unquoted(reg.owner);
    const int r = static_cast<int>(reg.id);
    static const struct {
        LONG bit;
        const char* name;
    } kTables[] = {{DB_STATS_ADDS, "A%d"}, {DB_STATS_DELETES, "D%d"}};
    for (const auto& t : kTables) {
        if (!(mask & t.bit))
            continue;
        rc = gather(conn, rowner, sqlf(t.name, r), false);
        if (rc != 0 && !(tolerant && rc == kTableIoViewTableNotFound))
            return rc;
    }
    return 0;
}

// The index pass over the objects of the mask.
int indexPass(_DB_ConnectionRecord* conn, const std::u16string& owner, const std::u16string& table,
              LONG mask) {
    std::vector<StatsObject> objects;
    int rc = objectsOfMask(conn, owner, table, mask, objects);
    if (rc != 0)
        return rc;
    const bool tolerant = mask == DB_STATS_TOLERANT;
    for (const StatsObject& o : objects) {
        rc = gatherIndexes(conn, o.owner, o.name);
        if (rc != 0 && !(tolerant && rc == DB_ERR_INDEX_NOT_FOUND))
            return rc;
    }
    return 0;
}

} // namespace

int DB_table_update_dbms_stats(_DB_ConnectionRecord* conn, const WCHAR* table,
                               const WCHAR* index_name, const WCHAR* options, LONG mask) {
    (void)options;
    if (!conn || !table)
        return ZE_INVALID_POINTER;
    try {
        int rc = checkName(conn, table, 2);
        if (rc == 0 && index_name && index_name[0])
            rc = checkName(conn, index_name, 2);
        if (rc != 0)
            return rc;
        std::u16string owner, name;
        if ((rc = splitOwnerTable(conn, table, nullptr, owner, name)) != 0)
            return rc;
        if (index_name && index_name[0]) {
            if (ZES_wstrcasecmp(index_name, u"ALL") == 0)
                return indexPass(conn, owner, name, mask);
            if (mask == DB_STATS_TOLERANT)
                return DB_ERR_INDEX_NOT_FOUND;
            const std::u16string full = ZES_wstrchr(index_name, u'.') ? std::u16string(index_name)
                                                                      : owner + u"." + index_name;
            std::u16string index_owner, index;
            if ((rc = splitOwnerTable(conn, full.c_str(), owner.c_str(), index_owner, index)) != 0)
                return rc;
            if ((rc = indexOnMaskObject(conn, owner, name, mask, index_owner, index)) != 0)
                return rc;
            return gather(conn, index_owner, index, true);
        }
        if (mask <= 0 || !(mask & DB_STATS_OBJECTS))
            return 0;
        if ((rc = tablePass(conn, owner, name, mask)) != 0)
            return rc;
        return indexPass(conn, owner, name, mask);
    } catch (...) {
        return ZE_OUT_OF_SVMEM;
    }
}

// ---- UUID columns --------------------------------------------------------------------

namespace {

// Owns a UUID generator.
struct Generator {
    ZES_UUID_GENERATOR* g = nullptr;
    ~Generator() {
        if (g)
            ZES_UUID_free_generator(g);
    }
};

// A failure rolled back, the connection's error record kept: -51.
int rolledBack(_DB_ConnectionRecord* conn) {
    const ZE_ERRORW kept = conn->xerr;
    db_transaction_rollback(conn);
    conn->xerr = kept;
    return ZE_DBMS_ERROR;
}

// New UUIDs for the rows of target whose row ids select_sql lists.
int fillRows(_DB_ConnectionRecord* conn, ZES_UUID_GENERATOR* gen, const std::u16string& select_sql,
             const std::u16string& target, const WCHAR* column, const WCHAR* rowid_column) {
    DB_SDA_DEF rows, update;
    db_sda_init(conn, &rows);
    db_sda_init(conn, &update);
    struct Free {
        DB_SDA_DEF* a;
        DB_SDA_DEF* b;
        ~Free() {
            db_sda_free(a);
            db_sda_free(b);
        }
    } freeBoth{&rows, &update};
    int64_t id = 0, bound_id = 0;
    int16_t ind = 0;
    WCHAR uuid[DB_UUID_TEXT_LEN + 1] = {0};
    rows.ndfn_cols = 1;
    int rc = db_sda_prepare_stmt(&rows, select_sql.c_str());
    if (rc == 0)
        rc = db_sda_define_by_pos(&rows, 1, &id, sizeof id, oradrv::ext::INT, &ind, nullptr,
                                  nullptr);
    if (rc != 0) {
        dberr(conn, db_sda_oci_error(&rows));
        return ZE_DBMS_ERROR;
    }
    update.nbnd_cols = 2;
    rc = db_sda_prepare_stmt(&update, sqlf("UPDATE %U SET %U = :uuid_val Where %U = :rowid_val ",
                                           target.c_str(), column, rowid_column)
                                          .c_str());
    if (rc == 0)
        rc = bindText(update, ":uuid_val", uuid, sizeof uuid);
    if (rc == 0)
        rc = db_sda_bind_by_name(&update, ":rowid_val", &bound_id, sizeof bound_id,
                                 oradrv::ext::INT, nullptr, nullptr);
    if (rc != 0) {
        dberr(conn, db_sda_oci_error(&update));
        return rolledBack(conn);
    }
    for (bool first = true;; first = false) {
        rc = first ? db_sda_execute_and_fetch(&rows, 1) : db_sda_fetch(&rows, 1);
        if (rc == 100 || rc == 1403)
            return 0;
        if (rc != 0) {
            dberr(conn, db_sda_oci_error(&rows));
            return ZE_DBMS_ERROR;
        }
        int made = 0;
        if (db_get_uuid(gen, 1, &made, uuid) != 0 || made != 1)
            return ZE_OUT_OF_SVMEM;
        bound_id = id;
        if (db_sda_execute_stmt(&update, 1, DB_EXEC_DEFAULT) != 0) {
            dberr(conn, db_sda_oci_error(&update));
            return rolledBack(conn);
        }
        if (db_auto_commit_buffers(conn) && db_transaction_commit(conn) != 0) {
            conn->xerr.zel_error = ZE_DBMS_ERROR;
            return ZE_DBMS_ERROR;
        }
    }
}

} // namespace

int DB_table_populate_uuid_column(_DB_ConnectionRecord* conn, const ZE_REGINFO* reg,
                                  const WCHAR* column) {
    if (!conn || !reg || !column)
        return ZE_INVALID_POINTER;
    try {
        int rc = checkName(conn, column, 1);
        if (rc == 0)
            rc = checkName(conn, reg->rowid_column, 1);
        const std::u16string table =
            (reg->database[0] ? std::u16string(reg->database) + u"." : u"") + reg->owner + u"." +
            reg->table;
        if (rc == 0)
            rc = checkName(conn, (std::u16string(reg->owner) + u"." + reg->table).c_str(), 2);
        if (rc != 0)
            return rc;
        Generator gen;
        if (ZES_UUID_create_generator(&gen.g) != 0)
            return ZE_OUT_OF_CLMEM;
        const WCHAR* rid = reg->rowid_column;
        if ((rc = fillRows(conn, gen.g, sqlf("SELECT %U FROM %U ", rid, table.c_str()), table,
                           column, rid)) != 0)
            return rc;
        if (!(reg->flags & kRegMultiversion))
            return 0;
        const std::u16string adds = sqlf("%U.A%d", reg->owner, static_cast<int>(reg->id));
        DB_OCI_ERROR error;
        rc = runStatement(conn,
                          sqlf("UPDATE %U a SET a.%U =          (SELECT b.%U FROM %U b WHERE b.%U "
                               "= a.%U)          WHERE a.%U in (SELECT %U FROM %U) ",
                               adds.c_str(), column, column, table.c_str(), rid, rid, rid, rid,
                               table.c_str()),
                          DB_EXEC_DEFAULT, &error);
        if (rc != 0) {
            dberr(conn, error);
            return rolledBack(conn);
        }
        return fillRows(conn, gen.g,
                        sqlf("SELECT %U FROM %U Where %U NOT IN (Select %U From %U)  ", rid,
                             adds.c_str(), rid, rid, table.c_str()),
                        adds, column, rid);
    } catch (...) {
        return ZE_OUT_OF_SVMEM;
    }
}

// Raster column definitions: the rows of RASTER_COLUMNS written through the
// instance owner's package rastercolumns_util, read one by id or by name
// (through the connection's definition cache) or all at once, and the DB_
// entry points over them (dbrascol.h).

#include <cstdlib>
#include <memory>
#include <new>
#include <vector>

#include "dbget_layer.h"
#include "dblayer_io_def.h"
#include "dbname.h"
#include "dbrascol_int.h"
#include "dbs_registry.h"
#include "dbsref_io.h"
#include "dbtable_io.h"
#include "zelerror.h"
#include "zelwstr.h"

using namespace dbrascol;

namespace {

// The columns of up to RowsPerFetch definitions of one fetch.
struct DefRows {
    enum { kRows = RasterColumnOperation::RowsPerFetch };
    int32_t id[kRows], cdate[kRows], minimum_id[kRows], base_id[kRows], mask[kRows], srid[kRows];
    WCHAR description[kRows][66], database[kRows][33], owner[kRows][33], table[kRows][161],
        column[kRows][33], keyword[kRows][33], srtext[kRows][1025];
    double num[7][kRows]; // falsex .. munits
    double tol[3][kRows];
    int16_t ind_description[kRows], ind_database[kRows], ind_keyword[kRows], ind_minimum[kRows],
        ind_srid[kRows], ind_srtext[kRows], ind_num[7][kRows], ind_tol[3][kRows];
};

std::u16string selectList(_DB_ConnectionRecord* conn) {
    WCHAR rascol[DB_NAME_OUT_UNITS], sref[DB_NAME_OUT_UNITS];
    db_make_rascol_table_name(conn, rascol);
    db_make_srid_table_name(conn, sref);
    return sqlf("SELECT rastercolumn_id, a.description, database_name, owner, table_name, "
                "raster_column, cdate, config_keyword, minimum_id, base_rastercolumn_id, "
                "rastercolumn_mask, falsex, falsey, xyunits, falsez, zunits, falsem, munits, "
                "srtext, a.srid, xycluster_tol, zcluster_tol, mcluster_tol FROM %U a LEFT OUTER "
                "JOIN %U",
                rascol, sref);
}

// Binds the 23 columns to the rows: 0 or the Oracle number.
int defineRows(Stmt& st, DefRows& r) {
    using oradrv::ext::FLT;
    using oradrv::ext::INT;
    using oradrv::ext::STR;
    int rc = 0;
    auto def = [&](int pos, void* buf, int32_t size, uint16_t type, int16_t* ind) {
        if (rc == 0)
            rc = db_sda_define_array_by_pos(&st.sda, pos, buf, size, type, ind, nullptr, size,
                                            nullptr);
    };
    def(1, r.id, 4, INT, nullptr);
    def(2, r.description, sizeof r.description[0], STR, r.ind_description);
    def(3, r.database, sizeof r.database[0], STR, r.ind_database);
    def(4, r.owner, sizeof r.owner[0], STR, nullptr);
    def(5, r.table, sizeof r.table[0], STR, nullptr);
    def(6, r.column, sizeof r.column[0], STR, nullptr);
    def(7, r.cdate, 4, INT, nullptr);
    def(8, r.keyword, sizeof r.keyword[0], STR, r.ind_keyword);
    def(9, r.minimum_id, 4, INT, r.ind_minimum);
    def(10, r.base_id, 4, INT, nullptr);
    def(11, r.mask, 4, INT, nullptr);
    for (int k = 0; k < 7; ++k)
        def(12 + k, r.num[k], 8, FLT, r.ind_num[k]);
    def(19, r.srtext, sizeof r.srtext[0], STR, r.ind_srtext);
    def(20, r.srid, 4, INT, r.ind_srid);
    for (int k = 0; k < 3; ++k)
        def(21 + k, r.tol[k], 8, FLT, r.ind_tol[k]);
    return rc;
}

bool hasReference(const DefRows& r, int i) {
    return r.ind_srid[i] != -1;
}

// The values of row i's spatial reference.
DB_CoordRefValues referenceOf(const DefRows& r, int i) {
    auto num = [&](int k) { return r.ind_num[k][i] == -1 ? 0.0 : r.num[k][i]; };
    auto tol = [&](int k) { return r.ind_tol[k][i] == -1 || r.tol[k][i] < 0 ? 0.0 : r.tol[k][i]; };
    return DB_CoordRefValues{num(0), num(1),    num(2), num(3), num(4), num(5),
                             num(6), r.srid[i], 0,      tol(0), tol(1), tol(2)};
}

const WCHAR* referenceText(const DefRows& r, int i) {
    const WCHAR* text = r.ind_srtext[i] == -1 ? u"" : r.srtext[i];
    return text[0] == 0 || ZES_wstrcasecmp(text, u"UNKNOWN") == 0 ? nullptr : text;
}

// Row i into the record; its coordinate reference (when the record has one
// and the row gives one) filled, else the record's pointer as described.
void rowToRecord(_DB_ConnectionRecord* conn, const DefRows& r, int i, ZE_RASCOLINFO* rec) {
    SG_COORDREF ref = rec->coordref;
    std::memset(rec, 0, sizeof *rec);
    std::memcpy(rec->tag, "RaC", 4);
    rec->id = r.id[i];
    copyText(rec->description, 64, r.ind_description[i] == -1 ? u"" : r.description[i]);
    copyText(rec->database, 32, r.ind_database[i] == -1 ? u"" : r.database[i]);
    copyText(rec->owner, 32, r.owner[i]);
    copyText(rec->table, 160, r.table[i]);
    copyText(rec->column, 32, r.column[i]);
    rec->creation_date = r.cdate[i];
    copyText(rec->config_keyword, 32, r.ind_keyword[i] == -1 ? u"" : r.keyword[i]);
    rec->minimum_id = r.ind_minimum[i] == -1 ? 1 : r.minimum_id[i];
    rec->base_id = r.base_id[i];
    rec->mask = r.mask[i];
    if (ref != nullptr && hasReference(r, i)) {
        db_coordref_fill(conn, ref, referenceOf(r, i), referenceText(r, i));
        rec->coordref = ref;
        rec->coordref_follows = 1;
    }
}

// What the current user may do with owner.table: 30 for his own; -51 is a
// failure, any other failure of the look-up gives no access.
int permissions(_DB_ConnectionRecord* conn, const WCHAR* owner, const WCHAR* table, LONG* access) {
    *access = 0;
    const std::u16string user = currentUser(conn);
    if (upper(W(owner)) == upper(user)) {
        *access = DB_GRANT_ALL;
        return 0;
    }
    const std::u16string name = W(owner) + u"." + W(table);
    int32_t bits = 0;
    int rc = DB_table_get_permissions(conn, user.c_str(), name.c_str(), &bits);
    if (rc == DB_ERR_DBMS)
        return rc;
    if (rc == 0)
        *access = bits;
    return 0;
}

// A package block of the instance owner with its binds; the package
// convention's result (the extended error set for a package failure).
template <typename Bind>
int packageCall(RasterColumnOperation& op, _DB_ConnectionRecord* conn, const std::u16string& text,
                int binds, const char* procedure, Bind bind) {
    Stmt st(conn, binds + 2, 0);
    int rc = st.prepare(text);
    if (rc != 0)
        return failed(op, st);
    int32_t sql_code = 0;
    WCHAR err[512] = {0};
    int16_t err_ind = 0;
    DbBinds b(st.sda);
    bind(b);
    rc = b.rc;
    if (rc == 0)
        rc = db_sda_bind_by_name(&st.sda, ":sql_code", &sql_code, 4, oradrv::ext::INT, nullptr,
                                 nullptr);
    if (rc == 0)
        rc = db_sda_bind_by_name(&st.sda, ":err_string", err, sizeof err, oradrv::ext::STR,
                                 &err_ind, nullptr);
    if (rc == 0)
        rc = db_sda_execute_stmt(&st.sda, 1, DB_EXEC_DEFAULT);
    if (rc != 0)
        return failed(op, st);
    if (sql_code == 0)
        return 0;
    ZE_ERRORW& x = conn->xerr;
    std::memset(&x, 0, sizeof x);
    if (sql_code >= -20998 && sql_code <= -20001) {
        x.zel_error = sql_code + 20000;
    } else {
        x.zel_error = DB_ERR_DBMS;
        x.ext_error = sql_code;
    }
    const std::u16string message =
        sqlf("Error executing %U.rastercolumns_util.%s", conn->instance_owner, procedure);
    ZES_wstrncpy(x.err_msg1, message.c_str(), ZE_ERR_MSG1_LEN - 1);
    if (err_ind != -1 && err[0] != 0)
        ZES_wstrncpy(x.err_msg2, err, ZE_ERR_MSG2_LEN - 1);
    return x.zel_error;
}

const char* const kTail = ":sql_code := %U.zel_util.ZE_SUCCESS; EXCEPTION WHEN OTHERS THEN "
                          ":sql_code := SQLCODE; :err_string := SQLERRM; END;";

} // namespace

// ---- Writes ----------------------------------------------------------------------------------

int RasterColumnOperation::insertDef() {
    if (rascol_ == nullptr)
        return ZE_INVALID_POINTER;
    LONG srid = 0;
    if (rascol_->coordref != nullptr) {
        int rc = db_sp_get_srid(conn_, rascol_->coordref, &srid, 0, nullptr);
        if (rc != 0)
            return rc;
    }
    const WCHAR* o = conn_->instance_owner;
    std::u16string sql =
        sqlf("DECLARE r %U.rastercolumns_util.rastercolumn_record_t; BEGIN r.rastercolumn_id := "
             ":rastercolumn_id; r.description := :description; r.database_name := "
             ":database_name; r.owner := :owner; r.table_name := :table_name; r.raster_column := "
             ":raster_column; r.cdate := :cdate; r.config_keyword := :config_keyword; "
             "r.minimum_id := :minimum_id; r.base_rastercolumn_id := :base_id; "
             "r.rastercolumn_mask := :rmask; r.srid := :srid; ",
             o) +
        sqlf("%U.rastercolumns_util.insert_rastercolumn (r); ", o) + sqlf(kTail, o);
    const ZE_RASCOLINFO* r = rascol_;
    return packageCall(*this, conn_, sql, 12, "insert_rastercolumn", [&](DbBinds& b) {
        b.i32(":rastercolumn_id", r->id);
        b.text(":description", r->description, true);
        b.null(":database_name");
        b.text(":owner", r->owner);
        b.text(":table_name", r->table);
        b.text(":raster_column", r->column);
        b.i32(":cdate", static_cast<int32_t>(std::time(nullptr)));
        b.text(":config_keyword", r->config_keyword, true);
        b.i32(":minimum_id", r->minimum_id);
        b.i32(":base_id", r->base_id);
        b.i32(":rmask", r->mask);
        if (srid > 0)
            b.i32(":srid", srid);
        else
            b.null(":srid");
    });
}

int RasterColumnOperation::deleteDef(LONG id) {
    db_rastercolumn_cache_delete(conn_, nullptr, id);
    const WCHAR* o = conn_->instance_owner;
    std::u16string sql =
        sqlf("BEGIN %U.rastercolumns_util.delete_rastercolumn (:rastercolumn_id); ", o) +
        sqlf(kTail, o);
    return packageCall(*this, conn_, sql, 1, "delete_rastercolumn",
                       [&](DbBinds& b) { b.i32(":rastercolumn_id", id); });
}

int RasterColumnOperation::updateDef() {
    if (rascol_ == nullptr)
        return ZE_INVALID_POINTER;
    const WCHAR* o = conn_->instance_owner;
    const ZE_RASCOLINFO* r = rascol_;
    std::u16string sql =
        sqlf("DECLARE r %U.rastercolumns_util.rastercolumn_record_t; BEGIN r.rastercolumn_id := "
             ":rastercolumn_id; r.description := :description; r.config_keyword := "
             ":config_keyword; r.minimum_id := :minimum_id; r.rastercolumn_mask := :rmask; ",
             o) +
        sqlf("%U.rastercolumns_util.update_rastercolumn (r); ", o) + sqlf(kTail, o);
    int rc = packageCall(*this, conn_, sql, 5, "update_rastercolumn", [&](DbBinds& b) {
        b.i32(":rastercolumn_id", r->id);
        b.text(":description", r->description, true);
        b.text(":config_keyword", r->config_keyword, true);
        b.i32(":minimum_id", r->minimum_id);
        b.i32(":rmask", r->mask);
    });
    if (rc != 0 || r->coordref == nullptr)
        return rc;

    // A spatial reference that another raster column or a layer shares is
    // not rewritten: the column moves to another one.
    WCHAR rascol[DB_NAME_OUT_UNITS], layers[DB_NAME_OUT_UNITS];
    db_make_rascol_table_name(conn_, rascol);
    db_make_layer_table_name(conn_, layers);
    std::u16string count = sqlf(
        "SELECT COUNT(DISTINCT rastercolumn_id) + COUNT(DISTINCT layer_id) FROM (SELECT "
        "a.rastercolumn_id, b.layer_id FROM %U a LEFT OUTER JOIN %U b ON a.srid = b.srid WHERE "
        "a.srid = (SELECT srid FROM %U WHERE rastercolumn_id = :rastercolumn_id) UNION SELECT "
        "a.rastercolumn_id, b.layer_id FROM %U a FULL OUTER JOIN %U b ON a.srid = "
        "b.secondary_srid WHERE a.srid = (SELECT srid FROM %U WHERE rastercolumn_id = "
        ":rastercolumn_id))",
        rascol, layers, rascol, rascol, layers, rascol);
    int32_t users = 0;
    {
        Stmt st(conn_, 1, 1);
        int32_t id = r->id;
        int16_t ind = 0;
        rc = st.prepare(count);
        if (rc == 0)
            rc = db_sda_bind_by_name(&st.sda, ":rastercolumn_id", &id, 4, oradrv::ext::INT, nullptr,
                                     nullptr);
        if (rc == 0)
            rc = db_sda_define_by_pos(&st.sda, 1, &users, 4, oradrv::ext::INT, &ind, nullptr,
                                      nullptr);
        if (rc == 0)
            rc = db_sda_execute_and_fetch(&st.sda, 1);
        if (rc != 0 && rc != 1403 && rc != 24347)
            return failed(*this, st);
    }
    if (users > 1) {
        LONG srid = 0;
        rc = db_sp_get_srid(conn_, r->coordref, &srid, 0, nullptr);
        if (rc != 0)
            return rc;
        sql = sqlf("BEGIN %U.rastercolumns_util.update_rastercolumn_srid (:rastercolumn_id, "
                   ":srid); ",
                   o) +
              sqlf(kTail, o);
        return packageCall(*this, conn_, sql, 2, "update_rastercolumn_srid", [&](DbBinds& b) {
            b.i32(":rastercolumn_id", r->id);
            b.i32(":srid", srid);
        });
    }
    DB_SrefValues v{};
    rc = db_sref_values(r->coordref, &v);
    if (rc != 0)
        return rc;
    sql = sqlf("BEGIN %U.rastercolumns_util.update_spatial_references (:rastercolumn_id, "
               ":srtext); ",
               o) +
          sqlf(kTail, o);
    return packageCall(*this, conn_, sql, 2, "update_spatial_references", [&](DbBinds& b) {
        b.i32(":rastercolumn_id", r->id);
        b.text(":srtext", v.srtext.c_str());
    });
}

int RasterColumnOperation::renameDef(LONG id, const WCHAR* table) {
    if (table == nullptr)
        return ZE_INVALID_POINTER;
    const WCHAR* o = conn_->instance_owner;
    std::u16string sql =
        sqlf("BEGIN %U.rastercolumns_util.rename_rastercolumn (:name, :id); ", o) + sqlf(kTail, o);
    return packageCall(*this, conn_, sql, 2, "rename_rastercolumn", [&](DbBinds& b) {
        b.text(":name", table);
        b.i32(":id", id);
    });
}

// ---- Reads -----------------------------------------------------------------------------------

namespace {

// Runs a one-definition query (its binds made by bind) into rec: 0, -226
// without a row, else the operation's failure. The record's access is set.
template <typename Bind>
int readOne(RasterColumnOperation& op, _DB_ConnectionRecord* conn, const std::u16string& sql,
            int binds, Bind bind, ZE_RASCOLINFO* rec) {
    std::unique_ptr<DefRows> rows(new (std::nothrow) DefRows());
    if (!rows)
        return DB_ERR_NO_MEMORY;
    Stmt st(conn, binds, 23);
    int rc = st.prepare(sql);
    DbBinds b(st.sda);
    if (rc == 0) {
        bind(b);
        rc = b.rc;
    }
    if (rc == 0)
        rc = defineRows(st, *rows);
    if (rc == 0)
        rc = db_sda_execute_and_fetch(&st.sda, 1);
    if (rc == 1403)
        return DB_RAS_COLUMN_NOT_FOUND;
    if (rc != 0)
        return failed(op, st);
    rowToRecord(conn, *rows, 0, rec);
    return permissions(conn, rec->owner, rec->table, &rec->privileges);
}

// readOne, then the definition cached with its coordinate reference (read
// through a reference of its own when the caller's record has none, which
// then stays without one).
template <typename Bind>
int readAndCache(RasterColumnOperation& op, _DB_ConnectionRecord* conn, const std::u16string& sql,
                 int binds, Bind bind, ZE_RASCOLINFO* rec, int32_t stamp) {
    const bool own = rec->coordref == nullptr;
    if (own && db_coordref_create(&rec->coordref) != 0) {
        rec->coordref = nullptr;
        return DB_ERR_NO_MEMORY;
    }
    SG_COORDREF ref = rec->coordref;
    int rc = readOne(op, conn, sql, binds, bind, rec);
    if (rc == 0)
        rc = db_rastercolumn_cache_add(conn, rec, stamp);
    if (own) {
        db_coordref_free(&ref);
        rec->coordref = nullptr;
        rec->coordref_follows = 0;
    }
    return rc;
}

} // namespace

int RasterColumnOperation::getDef(LONG id, ZE_RASCOLINFO* rec) {
    if (rec == nullptr)
        return ZE_INVALID_POINTER;
    int32_t stamp = 0;
    if (db_rastercolumn_cache_check(conn_, id, nullptr, nullptr, nullptr, nullptr, rec, &stamp) ==
        0)
        return 0;
    return readAndCache(
        *this, conn_,
        selectList(conn_) + u" b ON a.srid = b.srid WHERE rastercolumn_id = :rastercolumn_id", 1,
        [&](DbBinds& b) { b.i32(":rastercolumn_id", id); }, rec, stamp);
}

int RasterColumnOperation::getDef(const WCHAR* table, const WCHAR* column, ZE_RASCOLINFO* rec) {
    if (table == nullptr || table[0] == 0 || rec == nullptr)
        return ZE_INVALID_POINTER;
    const std::u16string user = currentUser(conn_);
    WCHAR database[DB_OWNER_UNITS + 1] = {0}, owner[DB_OWNER_UNITS + 1] = {0},
                                    name[DB_TABLE_UNITS + 1] = {0};
    int rc = db_parse_table_name(conn_, table, user.c_str(), database, owner, name);
    if (rc != 0)
        return rc;
    std::u16string col;
    if (column != nullptr && column[0] != 0) {
        WCHAR c[DB_OWNER_UNITS + 1] = {0};
        copyText(c, DB_OWNER_UNITS + 1, W(column));
        UPPERCASE(conn_, c, DB_OWNER_UNITS);
        col = c;
    }
    int32_t stamp = 0;
    if (db_rastercolumn_cache_check(conn_, 0, database, owner, name,
                                    col.empty() ? nullptr : col.c_str(), rec, &stamp) == 0)
        return 0;
    std::u16string sql = selectList(conn_) +
                         u" b ON a.srid = b.srid WHERE owner = :owner AND table_name = :table_name";
    if (!col.empty())
        sql += u" AND raster_column = :raster_column";
    return readAndCache(
        *this, conn_, sql, col.empty() ? 2 : 3,
        [&](DbBinds& b) {
            b.text(":owner", owner);
            b.text(":table_name", name);
            if (!col.empty())
                b.text(":raster_column", col.c_str());
        },
        rec, stamp);
}

int RasterColumnOperation::getDefArray(ZE_RASCOLINFO** list, LONG* count) {
    if (list == nullptr || count == nullptr)
        return ZE_INVALID_POINTER;
    *list = nullptr;
    *count = 0;
    std::unique_ptr<DefRows> rows(new (std::nothrow) DefRows());
    if (!rows)
        return DB_ERR_NO_MEMORY;
    Stmt st(conn_, 0, 23);
    int rc = st.prepare(selectList(conn_) + u" b ON a.srid = b.srid ORDER BY rastercolumn_id");
    if (rc == 0)
        rc = defineRows(st, *rows);
    if (rc != 0)
        return failed(*this, st);
    std::vector<ZE_RASCOLINFO> kept;
    auto dropAll = [&]() {
        for (ZE_RASCOLINFO& r : kept)
            db_coordref_free(&r.coordref);
    };
    int seen = 0;
    for (bool first = true;; first = false) {
        const int code = first ? db_sda_execute_and_fetch(&st.sda, RowsPerFetch)
                               : db_sda_fetch(&st.sda, RowsPerFetch);
        if (code != 0 && code != 1403) {
            dropAll();
            return failed(*this, st);
        }
        const int total = db_sda_get_rpc(&st.sda);
        for (int i = 0; i < total - seen; ++i) {
            ZE_RASCOLINFO rec{};
            if (hasReference(*rows, i) && db_coordref_create(&rec.coordref) != 0) {
                dropAll();
                return DB_ERR_NO_MEMORY;
            }
            rowToRecord(conn_, *rows, i, &rec);
            rc = permissions(conn_, rec.owner, rec.table, &rec.privileges);
            if (rc == 0 && (rec.privileges & DB_GRANT_SELECT) == 0)
                rc = 1; // not the user's to see
            if (rc != 0) {
                db_coordref_free(&rec.coordref);
                if (rc < 0) {
                    dropAll();
                    return rc;
                }
                continue;
            }
            kept.push_back(rec);
        }
        const bool more = code == 0 && total - seen == RowsPerFetch;
        seen = total;
        if (!more)
            break;
    }
    if (kept.empty())
        return 0;
    ZE_RASCOLINFO* out =
        static_cast<ZE_RASCOLINFO*>(std::malloc(kept.size() * sizeof(ZE_RASCOLINFO)));
    if (out == nullptr) {
        dropAll();
        return DB_ERR_NO_MEMORY;
    }
    std::memcpy(out, kept.data(), kept.size() * sizeof(ZE_RASCOLINFO));
    *list = out;
    *count = static_cast<LONG>(kept.size());
    return 0;
}

// ---- Entry points ------------------------------------------------------------------------------

int DB_sp_rastercolumn_def_insert(_DB_ConnectionRecord* conn, const ZE_RASCOLINFO* rascol) {
    if (conn == nullptr || rascol == nullptr)
        return ZE_INVALID_POINTER;
    RasterColumnOperation op(conn, rascol);
    return finish(conn, op, "DB_sp_rastercolumn_def_insert", op.insertDef());
}

int DB_sp_rastercolumn_def_delete(_DB_ConnectionRecord* conn, LONG rastercolumn_id) {
    if (conn == nullptr)
        return ZE_INVALID_POINTER;
    RasterColumnOperation op(conn, nullptr);
    return finish(conn, op, "DB_sp_rastercolumn_def_delete", op.deleteDef(rastercolumn_id));
}

int DB_sp_rastercolumn_def_update(_DB_ConnectionRecord* conn, const ZE_RASCOLINFO* rascol) {
    if (conn == nullptr || rascol == nullptr)
        return ZE_INVALID_POINTER;
    RasterColumnOperation op(conn, rascol);
    return finish(conn, op, "DB_sp_rastercolumn_def_update", op.updateDef());
}

int DB_sp_rastercolumn_def_rename(_DB_ConnectionRecord* conn, LONG rastercolumn_id,
                                  const WCHAR* table) {
    if (conn == nullptr)
        return ZE_INVALID_POINTER;
    RasterColumnOperation op(conn, nullptr);
    return finish(conn, op, "DB_sp_rastercolumn_def_rename", op.renameDef(rastercolumn_id, table));
}

int DB_rastercolumn_get_info_by_id(_DB_ConnectionRecord* conn, _DB_StreamRecord*,
                                   LONG rastercolumn_id, ZE_RASCOLINFO* rascol) {
    if (conn == nullptr)
        return ZE_INVALID_POINTER;
    RasterColumnOperation op(conn, nullptr);
    return finish(conn, op, "DB_rastercolumn_get_info_by_id", op.getDef(rastercolumn_id, rascol));
}

int DB_rastercolumn_get_info_by_name(_DB_ConnectionRecord* conn, _DB_StreamRecord*,
                                     const WCHAR* table, const WCHAR* column, const WCHAR*,
                                     ZE_RASCOLINFO* rascol) {
    if (conn == nullptr)
        return ZE_INVALID_POINTER;
    RasterColumnOperation op(conn, nullptr);
    return finish(conn, op, "DB_rastercolumn_get_info_by_name", op.getDef(table, column, rascol));
}

int DB_rastercolumn_get_info_list(_DB_ConnectionRecord* conn, ZE_RASCOLINFO** list, LONG* count) {
    if (conn == nullptr)
        return ZE_INVALID_POINTER;
    RasterColumnOperation op(conn, nullptr);
    int rc = op.getDefArray(list, count);
    if (rc != 0 && list != nullptr && *list != nullptr) {
        DB_rastercolumn_info_list_free(*list, *count);
        *list = nullptr;
        *count = 0;
    }
    return finish(conn, op, "DB_rastercolumn_get_info_list", rc);
}

void DB_rastercolumn_info_list_free(ZE_RASCOLINFO* list, LONG count) {
    if (list == nullptr)
        return;
    for (LONG i = 0; i < count; ++i)
        db_coordref_free(&list[i].coordref);
    std::free(list);
}

int db_registration_rastercolumn(_DB_ConnectionRecord* conn, const ZE_REGINFO* registration,
                                 ZE_RASCOLINFO* rascol) {
    if (conn == nullptr || registration == nullptr || rascol == nullptr)
        return ZE_INVALID_POINTER;
    const std::u16string table = W(registration->owner) + u"." + W(registration->table);
    return DB_rastercolumn_get_info_by_name(conn, nullptr, table.c_str(), nullptr, nullptr, rascol);
}

// Raster columns on DB2: reads, the list cursor, access and the cache
// (dbrascol_io.h).
#include "dbrascol_io.h"

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <new>

#include "dbcatalog_cache.h"
#include "dbcli.h"
#include "dbconn.h"
#include "dberror.h"
#include "dbget_layer.h"
#include "dbinstance.h"
#include "dbname.h"
#include "dbraster_int.h"
#include "dbsqltext.h"
#include "dbtable_io.h"
#include "shapegeom.h"
#include "zel_errors.h"
#include "zelerrlog.h"
#include "zelrecdefs.h"
#include "zelwstr.h"

using namespace db2cli;
using db2ras::RascolRow;

namespace {

// The column order is a contract with defineRow, which defines the buffers one after another in
// this order. The alias rc is the raster column table and t the spatial reference sub-select. The
// srid is taken from rc because both sides have one, and its NULL tells that the column has no
// reference.
constexpr const char* kSelect =
    "SELECT rastercolumn_id, rc.description, database_name, owner, table_name, raster_column, "
    "cdate, config_keyword, minimum_id, base_rastercolumn_id, rastercolumn_mask, falsex, falsey, "
    "xyunits, falsez, zunits, falsem, munits, srtext, rc.srid, xycluster_tol, zcluster_tol, "
    "mcluster_tol";
// Renames the DB2 catalogue's offsets and scales to the names kSelect asks for. The outer join
// keeps references that have no auxiliary row; their tolerances arrive as NULL and become 0 in
// rowToSref.
constexpr const char* kSrefQuery =
    "SELECT sr.srs_id srid, x_offset falsex, y_offset falsey, x_scale xyunits,  z_offset "
    "falsez, z_scale zunits, m_offset falsem,  m_scale munits, definition srtext,  "
    "sra.xycluster_tol, sra.zcluster_tol, sra.mcluster_tol FROM   "
    "db2gse.st_spatial_reference_systems sr LEFT OUTER JOIN zel.spatial_reference_aux sra ON "
    "sr.srs_id = sra.srs_id ";
constexpr int kAccessOwner = 30;
constexpr int kNoAccess = -25;
constexpr int kSelectBit = 2;
// Has to hold kSelect, kSrefQuery, the table name and the longest WHERE or ORDER BY clause
// together.
constexpr int kSqlUnits = 2048;

bool isNull(SQLLEN ind) {
    return ind == SQL_NULL_DATA;
}

// The 23 result columns into the row.
int defineRow(DB_CLI_DEF* def, RascolRow* r) {
    // Buffers are defined in select order, and ind[i] belongs to result column i counted from 0: 0
    // to 10 the definition, 11 to 17 offsets and scales, 18 the reference text, 19 the srid, 20 to
    // 22 the tolerances. A column added to kSelect shifts every later index, here and in the
    // functions that read the row.
    int rc = db_cli_define_by_pos(def, SQL_C_SLONG, &r->id, 0, &r->ind[0]);
    struct Text {
        WCHAR* buf;
        // Each buffer is two units larger than the record field it is copied to, for example 66
        // for the 64 of description.
        SQLLEN units;
    } const texts[] = {
        {r->description, 66}, {r->database, 34}, {r->owner, 34}, {r->table, 162}, {r->column, 34}};
    for (int i = 0; rc == 0 && i < 5; ++i)
        rc = db_cli_define_by_pos(def, SQL_C_WCHAR, texts[i].buf, texts[i].units, &r->ind[1 + i]);
    if (rc == 0)
        rc = db_cli_define_by_pos(def, SQL_C_SLONG, &r->cdate, 0, &r->ind[6]);
    if (rc == 0)
        rc = db_cli_define_by_pos(def, SQL_C_WCHAR, r->keyword, 34, &r->ind[7]);
    if (rc == 0)
        rc = db_cli_define_by_pos(def, SQL_C_SLONG, &r->minimum_id, 0, &r->ind[8]);
    if (rc == 0)
        rc = db_cli_define_by_pos(def, SQL_C_SLONG, &r->base_id, 0, &r->ind[9]);
    if (rc == 0)
        rc = db_cli_define_by_pos(def, SQL_C_SLONG, &r->mask, 0, &r->ind[10]);
    for (int i = 0; rc == 0 && i < 7; ++i)
        rc = db_cli_define_by_pos(def, SQL_C_DOUBLE, &r->v[i], 0, &r->ind[11 + i]);
    if (rc == 0)
        rc =
            db_cli_define_by_pos(def, SQL_C_CHAR, r->srtext, db2ras::kSrTextBytes + 1, &r->ind[18]);
    if (rc == 0)
        rc = db_cli_define_by_pos(def, SQL_C_SLONG, &r->srid, 0, &r->ind[19]);
    for (int i = 0; rc == 0 && i < 3; ++i)
        rc = db_cli_define_by_pos(def, SQL_C_DOUBLE, &r->tol[i], 0, &r->ind[20 + i]);
    return rc;
}

// The indicator decides whether the text counts: after a NULL the buffer is not looked at, and a
// null source is passed on instead.
void copyText(WCHAR* out, int units, const WCHAR* in, SQLLEN ind) {
    db_copy_text(out, static_cast<size_t>(units), isNull(ind) ? nullptr : in);
}

// The row's raster column into the record (its coordinate reference as the
// caller left it).
void rowToRecord(const RascolRow& r, ZE_RASCOLINFO* rec) {
    // The four bytes include the terminating zero.
    std::memcpy(rec->tag, "RsC", 4);
    rec->id = r.id;
    copyText(rec->description, 64, r.description, r.ind[1]);
    copyText(rec->database, 32, r.database, r.ind[2]);
    copyText(rec->owner, 32, r.owner, r.ind[3]);
    copyText(rec->table, 160, r.table, r.ind[4]);
    copyText(rec->column, 32, r.column, r.ind[5]);
    rec->creation_date = isNull(r.ind[6]) ? 0 : r.cdate;
    copyText(rec->config_keyword, 32, r.keyword, r.ind[7]);
    // A NULL minimum id reads as 1, while the other numbers fall back to 0.
    rec->minimum_id = isNull(r.ind[8]) ? 1 : static_cast<LONG>(r.minimum_id);
    rec->base_id = isNull(r.ind[9]) ? 0 : r.base_id;
    rec->mask = isNull(r.ind[10]) ? 0 : r.mask;
}

// The spatial reference values of a row, as the cache keeps them too.
struct SrefValues {
    int32_t srid;
    double v[7];
    double tol[3];
    char text[db2ras::kSrTextBytes + 1];
};

// Turns NULLs into zeros so that fillRef needs no indicators. It changes the row's own text buffer
// while trimming, hence the non-const row.
void rowToSref(RascolRow& r, SrefValues* s) {
    s->srid = r.srid;
    for (int i = 0; i < 7; ++i)
        s->v[i] = isNull(r.ind[11 + i]) ? 0 : r.v[i];
    // The negated comparison also catches NaN: NULL, zero, negative and NaN tolerances all become
    // 0.
    for (int i = 0; i < 3; ++i)
        s->tol[i] = isNull(r.ind[20 + i]) || !(r.tol[i] > 0) ? 0 : r.tol[i];
    if (isNull(r.ind[18]))
        r.srtext[0] = 0;
    // The last byte is forced to zero before trimming, so that a text filling the whole buffer
    // still ends inside it.
    r.srtext[db2ras::kSrTextBytes] = 0;
    S_remove_trailing_spaces(r.srtext);
    std::memcpy(s->text, r.srtext, sizeof s->text);
}

// Expects v in the order of kSelect: x and y offset with xy scale, z offset and scale, m offset
// and scale. An empty text or "UNKNOWN" is not parsed as a description, so the reference then gets
// only the numbers, srid and tolerances.
void fillRef(SG_COORDREF ref, const SrefValues& s) {
    if (s.text[0] != 0 && std::strcmp(s.text, "UNKNOWN") != 0)
        SgCoordRefSetByDescription(ref, s.text);
    SgCoordRefSetXY(ref, s.v[0], s.v[1], s.v[2]);
    SgCoordRefSetZ(ref, s.v[3], s.v[4]);
    SgCoordRefSetM(ref, s.v[5], s.v[6]);
    SgCoordRefSetSrId(ref, s.srid);
    SgCoordRefSetXYClusterTol(ref, s.tol[0]);
    SgCoordRefSetZClusterTol(ref, s.tol[1]);
    SgCoordRefSetMClusterTol(ref, s.tol[2]);
    int32_t flags = 0;
    SgCoordRefGetFlags(ref, &flags);
    // Only the not-set mark is cleared; the other flags stay as the reference reports them.
    SgCoordRefSetFlags(ref, flags & ~int32_t(DB_COORDREF_NOT_SET));
}

// The record's coordinate reference after a row: filled from the row's
// spatial reference, or taken away when the raster column has none.
void applySref(RascolRow& r, ZE_RASCOLINFO* rec, SrefValues* s, bool* has) {
    *has = !isNull(r.ind[19]);
    if (*has)
        rowToSref(r, s);
    if (*has && rec->coordref != nullptr) {
        fillRef(rec->coordref, *s);
        rec->coordref_follows = 1;
    } else {
        // The pointer is dropped, not freed. Whoever put a reference into the record must keep its
        // own copy of the pointer to free it.
        rec->coordref = nullptr;
        rec->coordref_follows = 0;
    }
}

// ---- Cache ----------------------------------------------------------------------------

// What a cache node's record block holds.
struct CachedRascol {
    // The record is stored with its privileges, so a hit answers the access question as well.
    ZE_RASCOLINFO rec; // its coordinate reference pointer is not kept
    bool has_sref;
    SrefValues sref;
};

// Null and empty compare equal, so a missing database name matches an entry cached without one.
bool sameText(const WCHAR* a, const WCHAR* b) {
    return ZES_wstrcmp(a != nullptr ? a : u"", b != nullptr ? b : u"") == 0;
}

// The node's definition into the caller's record (its reference kept).
void fromCache(const CachedRascol& c, ZE_RASCOLINFO* rec) {
    // The caller's pointer is saved before the whole record is overwritten. It is put back only
    // when the cached column has a spatial reference; otherwise the record ends with null, just as
    // after a database read.
    SG_COORDREF ref = rec->coordref;
    *rec = c.rec;
    rec->coordref = nullptr;
    rec->coordref_follows = 0;
    if (ref != nullptr && c.has_sref) {
        fillRef(ref, c.sref);
        rec->coordref = ref;
        rec->coordref_follows = 1;
    }
}

// A valid entry by id (column null) or by names.
DB_RascolCacheNode* cacheFind(_DB_ConnectionRecord* conn, int32_t id, const WCHAR* database,
                              const WCHAR* owner, const WCHAR* table, const WCHAR* column,
                              int32_t stamp) {
    for (DB_RascolCacheNode* n = conn->rascol_cache; n != nullptr; n = n->next) {
        // Entries with another stamp are passed over, not removed here; cacheAdd drops the old
        // entry when the same id is read again.
        if (n->stamp != stamp || n->record == nullptr)
            continue;
        // A null table selects the search by id. In a search by names all four must agree, the
        // database included.
        if (table == nullptr ? n->rastercolumn_id == id
                             : sameText(n->database, database) && sameText(n->owner, owner) &&
                                   sameText(n->table, table) && sameText(n->column, column))
            return n;
    }
    return nullptr;
}

void cacheAdd(_DB_ConnectionRecord* conn, const ZE_RASCOLINFO& rec, bool has_sref,
              const SrefValues& sref, int32_t stamp) {
    // Removing the id first keeps one entry for each raster column, so an older definition cannot
    // be met before the new one.
    db_rastercolumn_cache_delete(conn, nullptr, rec.id);
    // Failing to allocate is not an error: the column is simply not cached and the caller's read
    // still succeeds.
    auto* c = static_cast<CachedRascol*>(std::calloc(1, sizeof(CachedRascol)));
    if (c == nullptr)
        return;
    DB_RascolCacheNode* n = db_rastercolumn_cache_push(conn);
    if (n == nullptr) {
        std::free(c);
        return;
    }
    c->rec = rec;
    // The reference belongs to the caller, who may free it at any time, so the cache must not hold
    // on to its pointer.
    c->rec.coordref = nullptr;
    c->rec.coordref_follows = 0;
    c->has_sref = has_sref;
    if (has_sref)
        c->sref = sref;
    // The node now owns the block; db_rastercolumn_cache_delete frees it.
    n->record = c;
    n->rastercolumn_id = rec.id;
    ZES_wstrncpy(n->database, rec.database, DB_CACHE_NAME_UNITS - 1);
    ZES_wstrncpy(n->owner, rec.owner, DB_CACHE_NAME_UNITS - 1);
    ZES_wstrncpy(n->table, rec.table, DB_CACHE_NAME_UNITS - 1);
    ZES_wstrncpy(n->column, rec.column, DB_CACHE_NAME_UNITS - 1);
    n->stamp = stamp;
}

// ---- One raster column ----------------------------------------------------------------

struct ReadKey {
    int32_t id;            // by id when table is null
    const WCHAR* database; // by name: parsed parts, column upper-cased or null
    const WCHAR* owner;
    const WCHAR* table;
    const WCHAR* column;
};

// Records the statement's error on the connection and, if there is one, on the stream. It must run
// before db_cli_free, as the error is taken from the statement.
void setStreamErr(DB_CLI_DEF* def, _DB_ConnectionRecord* conn, _DB_StreamRecord* stream) {
    db_cli_set_xerr(conn, def);
    if (stream != nullptr)
        db_cli_set_stream_err(def, stream);
}

// Reads the row into rec (spatial reference as applySref says): the read's
// result before the access check.
int readOne(_DB_ConnectionRecord* conn, _DB_StreamRecord* stream, const ReadKey& key,
            ZE_RASCOLINFO* rec, bool* has_sref, SrefValues* sref) {
    WCHAR table[DB_NAME_OUT_UNITS];
    db_make_rascol_table_name(conn, table);
    WCHAR sql[kSqlUnits];
    if (key.table == nullptr)
        ZES_wsprintf(sql,
                     "%s FROM %U rc LEFT OUTER JOIN (%s) t ON rc.srid = t.srid WHERE "
                     "rastercolumn_id = ?",
                     kSelect, table, kSrefQuery);
    else {
        // The WHERE clause is put together from the parts that are present, and the bind loop
        // below skips the same parts. With no database and no column only owner and table are
        // bound. Both conditions have to change together.
        const bool db = key.database != nullptr && key.database[0] != 0;
        ZES_wsprintf(sql,
                     db ? "%s FROM %U rc LEFT OUTER JOIN (%s) t ON rc.srid = t.srid WHERE "
                          "database_name = ? AND%s"
                        : "%s FROM %U rc LEFT OUTER JOIN (%s) t ON rc.srid = t.srid WHERE%s",
                     kSelect, table, kSrefQuery,
                     key.column != nullptr ? " owner = ? AND table_name = ? AND raster_column = ?"
                                           : " owner = ? AND table_name = ?");
    }
    // The row holds the whole reference text, so it lives on the heap instead of the stack. Each
    // exit below deletes it.
    auto* row = new (std::nothrow) RascolRow();
    if (row == nullptr)
        return ZE_OUT_OF_SVMEM;
    DB_CLI_DEF def;
    db_cli_init(conn, &def);
    int32_t id = key.id;
    int rc = db_cli_prepare_stmt(&def, sql);
    if (rc == 0 && key.table == nullptr)
        rc = db_cli_bind_by_pos(&def, SQL_C_SLONG, SQL_INTEGER, 0, &id, 0, nullptr);
    if (rc == 0 && key.table != nullptr) {
        const WCHAR* params[] = {key.database, key.owner, key.table, key.column};
        for (int i = 0; rc == 0 && i < 4; ++i) {
            if (i == 0 && (key.database == nullptr || key.database[0] == 0))
                continue;
            if (i == 3 && key.column == nullptr)
                continue;
            rc = db_cli_bind_by_pos(&def, SQL_C_WCHAR, SQL_VARCHAR, 160,
                                    const_cast<WCHAR*>(params[i]), 0, nullptr);
        }
    }
    if (rc == 0)
        rc = defineRow(&def, row);
    if (rc != 0) {
        setStreamErr(&def, conn, stream);
        db_cli_free(&def);
        delete row;
        return ZE_DBMS_ERROR;
    }
    rc = db_cli_execute_fetch(&def);
    // The end of the rows on the first fetch means there is no such raster column; it is not
    // recorded as a database error.
    if (rc == DB_CLI_END_OF_ROWS)
        rc = DB_RAS_COLUMN_NOT_FOUND;
    else if (rc != 0)
        setStreamErr(&def, conn, stream);
    if (rc == 0) {
        rowToRecord(*row, rec);
        applySref(*row, rec, sref, has_sref);
        // Asked for a table without naming the column, the answer is valid only if the table has a
        // single raster column. A second fetch must therefore hit the end: one row returns 0, two
        // rows return DB_RAS_TABLE_HAS_TWO. The fetch may overwrite the row, so the record is
        // filled before it and then still holds the first column.
        if (key.table != nullptr && key.column == nullptr) {
            const int next = db_cli_fetch(&def);
            if (next == 0)
                rc = DB_RAS_TABLE_HAS_TWO;
            else if (next != DB_CLI_END_OF_ROWS) {
                setStreamErr(&def, conn, stream);
                rc = ZE_DBMS_ERROR;
            }
        }
    }
    db_cli_free(&def);
    delete row;
    return rc;
}

// The read with the cache around it and a reference of its own when the
// caller's record has none.
int readCached(_DB_ConnectionRecord* conn, _DB_StreamRecord* stream, const ReadKey& key,
               ZE_RASCOLINFO* rec) {
    // The stamp is taken before the read. If the definition changes while it is being read, the
    // entry carries the older stamp and no later lookup with the new one will use it.
    const int32_t stamp = db_rastercolumn_get_TLM(conn);
    if (DB_RascolCacheNode* n = cacheFind(
            conn, key.id, key.database, key.owner, key.table,
            key.table != nullptr && key.column == nullptr ? nullptr : key.column, stamp)) {
        // A by-name entry without a column name is found by its names only
        // when it was cached by id or column: the column lookup needs the
        // single-column check, so it goes to the database.
        if (key.table == nullptr || key.column != nullptr) {
            // A hit skips both the query and the access check.
            fromCache(*static_cast<CachedRascol*>(n->record), rec);
            return 0;
        }
    }
    SG_COORDREF own = nullptr;
    // A record without a reference borrows one for the duration of the read.
    const bool temporary = rec->coordref == nullptr;
    if (temporary) {
        if (SgCoordRefCreate(&own) != 0)
            return ZE_OUT_OF_SVMEM;
        rec->coordref = own;
    }
    bool has_sref = false;
    SrefValues sref{};
    int rc = readOne(conn, stream, key, rec, &has_sref, &sref);
    if (rc == 0) {
        WCHAR user[DB_NAME_UNITS + 1] = {0};
        DB_instance_get_current_user(conn, user);
        rc = db_rastercolumn_get_access(conn, user, rec);
        // Cached only after the access check has passed, so a refusal is looked up again each time
        // and the stored record has its privileges filled in.
        if (rc == 0)
            cacheAdd(conn, *rec, has_sref, sref, stamp);
    }
    if (temporary) {
        // Freed through own, because applySref may already have taken the pointer out of the
        // record. The record's pointer is cleared so that the caller does not receive a freed
        // reference.
        SgCoordRefFree(own);
        rec->coordref = nullptr;
        rec->coordref_follows = 0;
    }
    return rc;
}

// ---- The list cursor --------------------------------------------------------------------

int listNext(_DB_ConnectionRecord* conn, ZE_RASCOLINFO* rec, bool first) {
    // A connection has one list cursor with one row buffer, so starting a new list ends the one in
    // progress, and two loops on the same connection cannot be interleaved.
    DB_RasterCursors* c = db_raster_cursors(conn);
    if (c == nullptr)
        return ZE_OUT_OF_SVMEM;
    if (first) {
        DB_instance_clear_xerr(conn);
        if (c->list.prepared && db_cli_is_open(&c->list)) {
            db_cli_close(&c->list);
            db_cli_reset_bind_params(&c->list);
        } else {
            db_cli_free(&c->list);
            db_cli_init(conn, &c->list);
            WCHAR table[DB_NAME_OUT_UNITS], sql[kSqlUnits];
            db_make_rascol_table_name(conn, table);
            ZES_wsprintf(sql,
                         "%s FROM %U rc LEFT OUTER JOIN (%s) t ON rc.srid = t.srid ORDER BY "
                         "rastercolumn_id",
                         kSelect, table, kSrefQuery);
            if (db_cli_prepare_stmt(&c->list, sql) != 0) {
                db_cli_set_xerr(conn, &c->list);
                db_cli_free(&c->list);
                return ZE_DBMS_ERROR;
            }
        }
        // The columns are about to be defined again from the first one, so the count of earlier
        // definitions is reset. The row lives in the connection's cursors because later fetches
        // write to the same addresses.
        c->list.define_count = 0;
        std::memset(&c->row, 0, sizeof c->row);
        if (defineRow(&c->list, &c->row) != 0 || db_cli_execute_stmt(&c->list, 1) != 0) {
            db_cli_set_xerr(conn, &c->list);
            db_cli_free(&c->list);
            return ZE_DBMS_ERROR;
        }
        c->list_open = 1;
    } else if (!c->list_open) {
        return DB_CLI_END_OF_ROWS;
    }
    const int rc = db_cli_fetch(&c->list);
    if (rc == DB_CLI_END_OF_ROWS) {
        db_cli_close(&c->list);
        // Marks the end, so that further Next calls return the end of rows without a fetch.
        c->list_open = 0;
        return DB_CLI_END_OF_ROWS;
    }
    if (rc != 0) {
        db_cli_set_xerr(conn, &c->list);
        db_cli_free(&c->list);
        c->list_open = 0;
        return ZE_DBMS_ERROR;
    }
    rowToRecord(c->row, rec);
    bool has = false;
    SrefValues s{};
    applySref(c->row, rec, &s, &has);
    WCHAR user[DB_NAME_UNITS + 1] = {0};
    DB_instance_get_current_user(conn, user);
    // The cursor has already moved on and the record is filled, so a caller that gets the
    // no-access result can go on with the next row.
    return db_rastercolumn_get_access(conn, user, rec);
}

} // namespace

// ---- Entries ------------------------------------------------------------------------------

int DB_rastercolumn_get_info_by_id(_DB_ConnectionRecord* conn, _DB_StreamRecord* stream,
                                   LONG rastercolumn_id, ZE_RASCOLINFO* rascol) {
    if (conn == nullptr || rascol == nullptr)
        return DB_RAS_NULL_ARGUMENT;
    DB_instance_clear_xerr(conn);
    if (stream != nullptr)
        DB_stream_clear_xerr(stream);
    // A null table in the key is what makes this a lookup by id.
    ReadKey key{static_cast<int32_t>(rastercolumn_id), nullptr, nullptr, nullptr, nullptr};
    return readCached(conn, stream, key, rascol);
}

int DB_rastercolumn_get_info_by_name(_DB_ConnectionRecord* conn, _DB_StreamRecord* stream,
                                     const WCHAR* table, const WCHAR* column, const WCHAR* user,
                                     ZE_RASCOLINFO* rascol) {
    if (conn == nullptr || table == nullptr || table[0] == 0 || user == nullptr || user[0] == 0 ||
        rascol == nullptr)
        return DB_RAS_NULL_ARGUMENT;
    DB_instance_clear_xerr(conn);
    if (stream != nullptr)
        DB_stream_clear_xerr(stream);
    WCHAR database[DB_DATABASE_UNITS + 1] = {0}, owner[DB_OWNER_UNITS + 1] = {0},
                                       name[DB_TABLE_UNITS + 1] = {0};
    int rc = db_parse_table_name(conn, table, user, database, owner, name);
    if (rc != 0)
        return rc;
    // The array is zeroed and one unit longer than the copy, so a column name of full length stays
    // terminated. If no column was given it stays empty, and the key then gets null, which turns
    // on the single-column check in readOne.
    WCHAR upper[DB_COLUMN_UNITS + 1] = {0};
    if (column != nullptr && column[0] != 0) {
        ZES_wstrncpy(upper, column, DB_COLUMN_UNITS);
        UPPERCASE(conn, upper, DB_COLUMN_UNITS + 1);
    }
    ReadKey key{0, database, owner, name, upper[0] != 0 ? upper : nullptr};
    return readCached(conn, stream, key, rascol);
}

int db_registration_rastercolumn(_DB_ConnectionRecord* conn, const ZE_REGINFO* registration,
                                 ZE_RASCOLINFO* rascol) {
    if (conn == nullptr || registration == nullptr || rascol == nullptr)
        return DB_RAS_NULL_ARGUMENT;
    WCHAR table[DB_NAME_OUT_UNITS];
    ZES_wsprintf(table, "%U.%U", registration->owner, registration->table);
    // No column is named, so a table with two raster columns returns DB_RAS_TABLE_HAS_TWO here.
    const int rc = DB_rastercolumn_get_info_by_name(conn, nullptr, table, nullptr,
                                                    registration->owner, rascol);
    // A user without access still learns the raster column.
    return rc == kNoAccess ? 0 : rc;
}

int db_rastercolumn_First(_DB_ConnectionRecord* conn, ZE_RASCOLINFO* rascol) {
    return listNext(conn, rascol, true);
}

int db_rastercolumn_Next(_DB_ConnectionRecord* conn, ZE_RASCOLINFO* rascol) {
    return listNext(conn, rascol, false);
}

// Builds the array by running the list cursor to its end. Columns the user may not read are left
// out, so *count can be below the number counted. An empty result is 0 with a null list. The
// caller releases the array with DB_rastercolumn_info_list_free, which also frees the references.
int DB_rastercolumn_get_info_list(_DB_ConnectionRecord* conn, ZE_RASCOLINFO** list, LONG* count) {
    if (list == nullptr || count == nullptr)
        return DB_RAS_NULL_ARGUMENT;
    *list = nullptr;
    *count = 0;
    int32_t rows = 0;
    int rc = DB_instance_get_rascol_count(conn, &rows);
    if (rc != 0)
        return rc;
    if (rows <= 0)
        return 0;
    // One spare entry allows for a row added after the count. With 3 counted there are 4 entries:
    // a fourth row is still kept, and the loop stops before a fifth could be written past the
    // block.
    auto* block = static_cast<ZE_RASCOLINFO*>(std::calloc(rows + 1, sizeof(ZE_RASCOLINFO)));
    if (block == nullptr)
        return ZE_OUT_OF_SVMEM;
    int32_t kept = 0;
    for (bool first = true;; first = false) {
        if (kept > rows) // more rows than counted: the block is full
            break;
        ZE_RASCOLINFO* e = &block[kept];
        SG_COORDREF ref = nullptr;
        if (SgCoordRefCreate(&ref) != 0) {
            rc = ZE_OUT_OF_SVMEM;
            break;
        }
        // Each entry needs its own reference, as the record would otherwise come back without
        // spatial values. The local pointer is kept because the read may clear the one in the
        // entry.
        e->coordref = ref;
        rc = first ? db_rastercolumn_First(conn, e) : db_rastercolumn_Next(conn, e);
        // A raster column without spatial reference gives the entry's back.
        if (e->coordref == nullptr || rc != 0) {
            SgCoordRefFree(ref);
            e->coordref = nullptr;
        }
        if (rc == 0) {
            ++kept;
            continue;
        }
        if (rc == kNoAccess) {
            // The entry is taken by the next row.
            std::memset(e, 0, sizeof *e);
            continue;
        }
        break;
    }
    if (rc == DB_CLI_END_OF_ROWS || (rc == 0 && kept > rows))
        rc = 0;
    if (rc != 0 || kept == 0) {
        // Only the kept entries still own references; that of the entry which failed was freed in
        // the loop.
        DB_rastercolumn_info_list_free(block, kept);
        return rc;
    }
    *list = block;
    *count = kept;
    return 0;
}

void DB_rastercolumn_info_list_free(ZE_RASCOLINFO* list, LONG count) {
    if (list == nullptr)
        return;
    for (LONG i = 0; i < count; ++i)
        if (list[i].coordref != nullptr)
            SgCoordRefFree(list[i].coordref);
    std::free(list);
}

// Sets the record's privileges and returns 0 when the user may select, -25 when not, or the error
// of the permission lookup. The owner is accepted by name without asking the database.
int db_rastercolumn_get_access(_DB_ConnectionRecord* conn, const WCHAR* user,
                               ZE_RASCOLINFO* rascol) {
    // DB2 names its users in upper case: the owner is compared so.
    if (user != nullptr && ZES_wstrcasecmp(user, rascol->owner) == 0) {
        rascol->privileges = kAccessOwner;
        return 0;
    }
    WCHAR table[DB_NAME_OUT_UNITS], block[DB_NAME_OUT_UNITS];
    if (rascol->database[0] != 0)
        ZES_wsprintf(table, "%U.%U.%U", rascol->database, rascol->owner, rascol->table);
    else
        ZES_wsprintf(table, "%U.%U", rascol->owner, rascol->table);
    db_make_raster_table_name_of(rascol->owner, DB_BLK_TABLE, rascol->id, block);
    int32_t on_table = 0, on_block = 0;
    int rc = DB_table_get_permissions(conn, user, table, &on_table);
    if (rc == 0)
        rc = DB_table_get_permissions(conn, user, block, &on_block);
    if (rc != 0)
        return rc;
    // A right counts only if the user has it on both the business table and the block table: 6 on
    // one and 3 on the other leave 2, which is the select bit, while 4 and 3 leave 0 and give no
    // access.
    rascol->privileges = on_table & on_block;
    return (rascol->privileges & kSelectBit) != 0 ? 0 : kNoAccess;
}

// ---- Cache ----------------------------------------------------------------------------

int32_t db_rastercolumn_get_TLM(_DB_ConnectionRecord* conn) {
    // With a server link the stamp is the time of the last definition change, so entries stay
    // valid until something changes. Without one it is the current second: an entry made in second
    // 100 is no longer found in second 101.
    if (conn != nullptr && conn->server_link.rastercolumn_get_time_of_last_DDL != nullptr) {
        typedef int32_t (*TimeFn)(void*);
        return reinterpret_cast<TimeFn>(conn->server_link.rastercolumn_get_time_of_last_DDL)(
            conn->server_link.server_ctx);
    }
    return static_cast<int32_t>(std::time(nullptr));
}

// Removes entries by owner, table and column when a record is given, else by id. The name form
// does not compare the database, so it may remove more than one entry.
void db_rastercolumn_cache_delete(_DB_ConnectionRecord* conn, const ZE_RASCOLINFO* rascol,
                                  LONG rastercolumn_id) {
    if (conn == nullptr)
        return;
    DB_RascolCacheNode** link = &conn->rascol_cache;
    while (*link != nullptr) {
        DB_RascolCacheNode* n = *link;
        const bool hit = rascol != nullptr ? sameText(n->owner, rascol->owner) &&
                                                 sameText(n->table, rascol->table) &&
                                                 sameText(n->column, rascol->column)
                                           : n->rastercolumn_id == rastercolumn_id;
        if (!hit) {
            link = &n->next;
            // The link moves on only past a node that stays. After a removal it already points to
            // the following node, and advancing again would skip that one.
            continue;
        }
        *link = n->next;
        std::free(n->record);
        n->record = nullptr;
        // The node itself goes to the connection's free list for reuse; only its record block is
        // returned to the heap.
        n->next = conn->rascol_free;
        conn->rascol_free = n;
    }
}

// ---- Cursors ----------------------------------------------------------------------------

DB_RasterCursors* db_raster_cursors(_DB_ConnectionRecord* conn) {
    if (conn == nullptr)
        return nullptr;
    // Created on first use and then kept with the connection, so its address stays the same until
    // db_raster_release. Callers must expect null when memory runs out.
    if (conn->raster_cursors == nullptr)
        conn->raster_cursors = new (std::nothrow) DB_RasterCursors();
    return conn->raster_cursors;
}

void db_raster_release(_DB_ConnectionRecord* conn) {
    if (conn == nullptr || conn->raster_cursors == nullptr)
        return;
    // Both statements are freed before the structure that contains them, and the pointer is
    // cleared so that a second release does nothing.
    db_cli_free(&conn->raster_cursors->list);
    db_cli_free(&conn->raster_cursors->band);
    delete conn->raster_cursors;
    conn->raster_cursors = nullptr;
}

// Frees the band cursor if it is prepared for the given raster column. A negative id releases it
// whichever column it belongs to. The list cursor is left alone.
void db_rasterband_cursor_release(_DB_ConnectionRecord* conn, int32_t rastercolumn_id) {
    DB_RasterCursors* c = conn != nullptr ? conn->raster_cursors : nullptr;
    if (c == nullptr || !c->band_prepared)
        return;
    if (rastercolumn_id >= 0 && c->band_rastercolumn != rastercolumn_id)
        return;
    db_cli_free(&c->band);
    c->band_prepared = 0;
}

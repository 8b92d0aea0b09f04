#pragma once

// Layers of the shape tests, written with plain SQL into the registry
// tests' database: a spatial reference of the extender's catalogue with its
// engine row, as the layer reads select them; the Natural Earth countries
// in a table of the extender's shape type.

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "dbcatalog_cache_layers.h"
#include "dbconn.h"
#include "dbenvp_io.h"
#include "dbquery.h"
#include "dbstream.h"
#include "zelalloc.h"
#include "zeldata.h"
#include "zeldb_spatial.h"
#include "zeldb_streams.h"
#include "zelrecdefs.h"
#include "zelutil.h"
#include "zelwstr.h"

#include "RegistryTestDb.h"

namespace db2test {

// The filters set on the stream as the server sets them: the structs
// copied into the engine's allocation, which the stream takes over (and
// frees with their shapes, so the shapes move with them: their owner lets
// them go); a refusal that left them with the caller frees them.
inline int setFilters(_DB_StreamRecord* s, const ZE_FILTER* filters, int count,
                      const int64_t envelope[4], LONG results) {
    auto* owned =
        static_cast<ZE_FILTER*>(ZES_calloc(size_t(count > 0 ? count : 1), sizeof(ZE_FILTER)));
    if (owned != nullptr && count > 0)
        std::memcpy(owned, filters, size_t(count) * sizeof(ZE_FILTER));
    const int rc = DB_stream_set_spatial_constraints(s, SHORT(count), owned, envelope, results);
    if (rc != 0 && DB_stream_filters(s) != owned)
        ZES_filter_array_free(owned, count);
    return rc;
}

inline bool addReference(regtest::RegDb& db, int srid, double x_offset, double y_offset,
                         double units) {
    const std::string id = std::to_string(srid);
    return db.exec(
        // The columns once: the lock of an ALTER would wait for the
        // instance's open reads.
        "DO $$ BEGIN IF NOT EXISTS (SELECT 1 FROM information_schema.columns WHERE "
        "table_schema = 'db2gse' AND table_name = 'st_spatial_reference_systems' AND "
        "column_name = 'definition') THEN ALTER TABLE db2gse.st_spatial_reference_systems ADD "
        "COLUMN IF NOT EXISTS x_offset float8, ADD COLUMN IF NOT EXISTS y_offset float8, ADD "
        "COLUMN IF NOT EXISTS x_scale float8, ADD COLUMN IF NOT EXISTS z_offset float8, ADD "
        "COLUMN IF NOT EXISTS z_scale float8, ADD COLUMN IF NOT EXISTS m_offset float8, ADD "
        "COLUMN IF NOT EXISTS m_scale float8, ADD COLUMN IF NOT EXISTS definition "
        "varchar(2048); END IF; END $$; "
        "DELETE FROM db2gse.st_spatial_reference_systems WHERE srs_id = " +
        id + "; DELETE FROM zel.spatial_reference_aux WHERE srs_id = " + id +
        "; INSERT INTO db2gse.st_spatial_reference_systems VALUES (" + id + ", " +
        std::to_string(x_offset) + ", " + std::to_string(y_offset) + ", " + std::to_string(units) +
        ", 0, 1, 0, 1, NULL); INSERT INTO zel.spatial_reference_aux VALUES (" + id +
        ", 0, 0, 0, 0)");
}

// The Natural Earth countries as a layer.
namespace shapelayer {
using db2test::addReference;

struct Box {
    double minx, miny, maxx, maxy;
};

// The record boxes of a polygon shapefile, in record order.
inline std::vector<Box> shapefileBoxes(const std::string& path) {
    std::vector<Box> boxes;
    std::ifstream in(path, std::ios::binary);
    std::vector<unsigned char> b((std::istreambuf_iterator<char>(in)),
                                 std::istreambuf_iterator<char>());
    auto be32 = [&](size_t at) {
        return int32_t(uint32_t(b[at]) << 24 | uint32_t(b[at + 1]) << 16 |
                       uint32_t(b[at + 2]) << 8 | uint32_t(b[at + 3]));
    };
    auto le64f = [&](size_t at) {
        double d;
        std::memcpy(&d, &b[at], 8);
        return d;
    };
    for (size_t at = 100; at + 8 <= b.size();) {
        const size_t bytes = size_t(be32(at + 4)) * 2;
        if (at + 8 + bytes > b.size() || bytes < 36)
            break;
        boxes.push_back({le64f(at + 12), le64f(at + 20), le64f(at + 28), le64f(at + 36)});
        at += 8 + bytes;
    }
    return boxes;
}

constexpr int kNullRow = 3;
constexpr double kOrigin = -400, kUnits = 1000000;

// The server's registration of the test tables: row-id column OBJECTID.
inline int envRegistration(void*, const WCHAR* table, ZE_REGINFO* reg) {
    std::memset(reg, 0, sizeof *reg);
    const bool countries = ZES_wstrcasecmp(table, u"ZEL.ENV_COUNTRIES") == 0;
    if (!countries && ZES_wstrcasecmp(table, u"ZEL.ENV_EMPTY") != 0)
        return -220;
    reg->id = countries ? 31 : 32;
    ZES_wstrcpy(reg->owner, u"ZEL");
    ZES_wstrcpy(reg->table, countries ? u"ENV_COUNTRIES" : u"ENV_EMPTY");
    ZES_wstrcpy(reg->rowid_column, u"OBJECTID");
    return 0;
}

inline std::string num(double v) {
    char t[40];
    std::snprintf(t, sizeof t, "%.17g", v);
    return t;
}

// The countries in ZEL.ENV_COUNTRIES (object ids from 1, RANK = id % 7,
// row kNullRow without a shape), ZEL.ENV_PICK with some of the ids, the
// empty ZEL.ENV_EMPTY; layers 61 and 62 over the two tables.
struct Countries {
    std::vector<Box> boxes; // by object id - 1
    std::string why;

    bool load(regtest::RegDb& db) {
        const char* root = std::getenv("ORU_SHARED_DATA");
        if (root == nullptr) {
            why = "ORU_SHARED_DATA is not set";
            return false;
        }
        boxes = shapefileBoxes(std::string(root) +
                               "/natural-earth-geopandas/110m/ne_110m_admin_0_countries.shp");
        if (boxes.size() < 150) {
            why = "the countries are not there";
            return false;
        }
        if (!db2test::addReference(db, 9101, kOrigin, kOrigin, kUnits)) {
            why = "no spatial reference";
            return false;
        }
        std::string sql =
            "INSERT INTO zel.layers (layer_id, description, database_name, owner, table_name, "
            "spatial_column, eflags, layer_mask, minx, miny, maxx, maxy, cdate, srid, "
            "base_layer_id) VALUES (61, NULL, 'DB', 'ZEL', 'ENV_COUNTRIES', 'SHAPE', 16, 0, -180, "
            "-90, 180, 90, 1, 9101, 0), (62, NULL, 'DB', 'ZEL', 'ENV_EMPTY', 'SHAPE', 16, 0, 0, "
            "0, 0, 0, 1, 9101, 0); "
            "DROP TABLE IF EXISTS zel.env_countries, zel.env_pick, zel.env_empty; "
            "CREATE TABLE zel.env_countries (objectid integer, rank integer, shape "
            "db2gse.st_geometry); CREATE TABLE zel.env_empty (objectid integer, shape "
            "db2gse.st_polygon); CREATE TABLE zel.env_pick (id integer); "
            "GRANT ALL ON zel.env_countries, zel.env_pick, zel.env_empty TO PUBLIC; "
            "INSERT INTO zel.env_countries VALUES ";
        for (size_t i = 0; i < boxes.size(); ++i) {
            const int id = int(i + 1);
            const Box& b = boxes[i];
            sql += (i ? ", (" : "(") + std::to_string(id) + ", " + std::to_string(id % 7) + ", ";
            sql += id == kNullRow
                       ? std::string("NULL")
                       : "ROW(9101, " + num(b.minx) + ", " + num(b.miny) + ", " + num(b.maxx) +
                             ", " + num(b.maxy) +
                             ", false, 0, 0, false, 0, 0, 0, 0, 0, 16, '', '')::db2gse.st_geometry";
            sql += ")";
        }
        sql += "; INSERT INTO zel.env_pick VALUES (1), (5), (8), (13), (21), (3)";
        if (!db.exec(sql)) {
            why = "the countries could not be stored";
            return false;
        }
        return true;
    }

    // The box of the shapes whose ids pass, the empty envelope for none.
    template <class Pick> Box expected(Pick pick) const {
        Box e{DB_ENVELOPE_EMPTY_MIN, DB_ENVELOPE_EMPTY_MIN, 0, 0};
        bool any = false;
        for (size_t i = 0; i < boxes.size(); ++i) {
            const int id = int(i + 1);
            if (id == kNullRow || !pick(id))
                continue;
            const Box& b = boxes[i];
            e = any ? Box{std::min(e.minx, b.minx), std::min(e.miny, b.miny),
                          std::max(e.maxx, b.maxx), std::max(e.maxy, b.maxy)}
                    : b;
            any = true;
        }
        return e;
    }
};

inline int64_t sys(double v) {
    return int64_t((v - kOrigin) * kUnits + 0.5);
}

#define ENV_DB(db, open, c, layer)                                                                 \
    REG_OPEN(db, open);                                                                            \
    Countries c;                                                                                   \
    ASSERT_TRUE(c.load(db)) << c.why;                                                              \
    open.conn->server_link.CB_registration_get_by_name =                                           \
        reinterpret_cast<DB_ServerCallback>(envRegistration);                                      \
    _ZE_LayerRecord* layer = nullptr;                                                              \
    ASSERT_EQ(DB_layer_get_info(open.conn, nullptr, 61, &layer), 0) << open.text()

// A stream of the test's instance, ten rows an array; closed and freed
// when the test ends however it ends.
struct LayerStream {
    _DB_StreamRecord* s = nullptr;
    int rc;
    LayerStream(_DB_ConnectionRecord* conn, const char* name) {
        DB_STREAM_SPEC spec{};
        spec.max_array_size = 10;
        rc = DB_stream_init(&s, conn, conn->current_user, name, &spec);
    }
    ~LayerStream() {
        if (s == nullptr)
            return;
        DB_stream_close(s, 1, 1);
        DB_stream_free_record(s);
    }
};

// Sets the stream up for a query of the columns of the tables (each
// owner.table) with a where and a by clause (either may be null).
inline int queryTables(_DB_StreamRecord* s, const std::vector<const char16_t*>& tables,
                       const std::vector<const char16_t*>& columns, const char16_t* where,
                       const char16_t* by, const _DB_StateSelect* selection = nullptr,
                       _ZE_LogFile* logfile = nullptr, _ZE_LayerRecord* logfile_layer = nullptr) {
    _ZE_QueryInfo info;
    ZES_initialize_queryinfo(&info);
    EXPECT_EQ(ZES_construct_alloc(LONG(tables.size()), &info.construct), 0);
    for (size_t i = 0; i < tables.size(); ++i)
        ZES_wstrcpy(info.construct->tables[i], tables[i]);
    auto copy = [](const char16_t* t) {
        auto* out = static_cast<WCHAR*>(ZES_calloc(ZES_wstrlen(t) + 1, sizeof(WCHAR)));
        ZES_wstrcpy(out, t);
        return out;
    };
    if (where != nullptr)
        info.construct->where = copy(where);
    if (by != nullptr)
        info.by_clause = copy(by);
    EXPECT_EQ(
        ZES_allocate_wstring_array(&info.columns, LONG(columns.size()), ZE_QUERYINFO_COLUMN_UNITS),
        0);
    info.num_columns = LONG(columns.size());
    for (size_t i = 0; i < columns.size(); ++i)
        ZES_wstrcpy(info.columns[i], columns[i]);
    const int rc = DB_stream_init_query_layer(s, &info, selection, logfile, logfile_layer);
    ZES_queryinfo_clear(&info);
    return rc;
}

// The same of one table.
inline int queryLayer(_DB_StreamRecord* s, const char16_t* table,
                      const std::vector<const char16_t*>& columns, const char16_t* where,
                      const char16_t* by, const _DB_StateSelect* selection = nullptr) {
    return queryTables(s, {table}, columns, where, by, selection);
}

} // namespace shapelayer

} // namespace db2test

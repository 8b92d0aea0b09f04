// zellayer over the listener and the server on the test cluster: shapefiles
// loaded into layers read back equal to the files (shapes compared through
// the shape library, attributes against a plain reading of the dBASE
// bytes), broken input refused with nothing left behind, and the built
// program run end to end.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "ClStreamFixture.h"
#include "ShapefileTestData.h"
#include "zelcoordref.h"
#include "zellayer_int.h"
#include "zellayer_tool.h"
#include "zellayerapi.h"
#include "zelregistrationapi.h"
#include "zelschemaapi.h"
#include "zelshapeapi.h"
#include "zelstreamapi.h"

namespace zltest {

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void writeFile(const std::string& path, const std::string& bytes, mode_t mode = 0644) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
    chmod(path.c_str(), mode);
}

// Latin-1 bytes as UTF-8.
std::string fromLatin1(const std::string& s) {
    std::string out;
    for (char ch : s) {
        const unsigned char c = static_cast<unsigned char>(ch);
        if (c < 0x80) {
            out += ch;
        } else {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

// The fields of a dBASE file read from its bytes: per record, field name to
// the text with its padding trimmed, as UTF-8 (Latin-1 when the .cpg says
// so).
std::vector<std::map<std::string, std::string>> readDbf(const std::string& path) {
    const std::string b = readFile(path);
    const bool latin1 =
        readFile(path.substr(0, path.size() - 4) + ".cpg").find("8859-1") != std::string::npos;
    std::vector<std::map<std::string, std::string>> out;
    if (b.size() < 32)
        return out;
    auto u16 = [&](size_t at) {
        return size_t(static_cast<unsigned char>(b[at])) |
               size_t(static_cast<unsigned char>(b[at + 1])) << 8;
    };
    const size_t count = u16(4) | u16(6) << 16, header = u16(8), length = u16(10);
    struct Field {
        std::string name;
        size_t at, width;
    };
    std::vector<Field> fields;
    size_t at = 1;
    for (size_t d = 32; d + 32 <= header && b[d] != '\r'; d += 32) {
        const size_t width = static_cast<unsigned char>(b[d + 16]);
        fields.push_back({std::string(b.c_str() + d, strnlen(b.c_str() + d, 11)), at, width});
        at += width;
    }
    for (size_t r = 0; r < count && header + (r + 1) * length <= b.size(); ++r) {
        std::map<std::string, std::string> row;
        for (const Field& f : fields) {
            std::string v = b.substr(header + r * length + f.at, f.width);
            while (!v.empty() && (v.back() == ' ' || v.back() == 0))
                v.pop_back();
            while (!v.empty() && v.front() == ' ')
                v.erase(0, 1);
            row[f.name] = latin1 ? fromLatin1(v) : v;
        }
        out.push_back(row);
    }
    return out;
}

// A temporary directory removed with its files.
struct TempDir {
    std::string path;
    TempDir() {
        char t[] = "/tmp/zellayer_test_XXXXXX";
        path = mkdtemp(t) != nullptr ? t : "/tmp";
    }
    ~TempDir() {
        std::string cmd = "rm -rf '" + path + "'";
        if (std::system(cmd.c_str()) != 0) {
        }
    }
    // Copies base.{shp,shx,dbf,prj,cpg} here as name.*; the copies' paths
    // without extension.
    std::string copy(const std::string& base, const std::string& name) const {
        for (const char* ext : {".shp", ".shx", ".dbf", ".prj", ".cpg"}) {
            std::ifstream in(base + ext, std::ios::binary);
            if (in)
                writeFile(path + "/" + name + ext, readFile(base + ext));
        }
        return path + "/" + name;
    }
};

std::string withoutExt(const std::string& shp) {
    return shp.substr(0, shp.size() - 4);
}

class Zellayer : public ClStreamFixture {
  protected:
    void SetUp() override {
        ClStreamFixture::SetUp();
        if (HasFatalFailure() || IsSkipped())
            return;
        const std::u16string pw = insttest::passwordOf("zel");
        password_ = std::string(pw.begin(), pw.end());
        setenv("ZELPASSWORD", password_.c_str(), 1);
        options_.instance = "port:" + listener_->port();
        options_.user = "zel";
        std::ostringstream err;
        tool_ = zellayer::connect(options_, err);
        ASSERT_NE(tool_, nullptr) << err.str();
    }
    void TearDown() override {
        for (const std::string& t : made_) {
            ZE_layer_deleteW(c_, zelclient::wide(t).c_str(), u"SHAPE");
            ZE_table_deleteW(c_, zelclient::wide(t).c_str());
        }
        zellayer::disconnect(tool_);
        unsetenv("ZELPASSWORD");
        ClStreamFixture::TearDown();
    }

    int load(const std::string& shapefile, const std::string& table, std::string& err,
             zellayer::LoadResult& result, long batch = 1000, bool invalidAsNil = false) {
        made_.push_back(table);
        zellayer::LoadOptions o;
        o.shapefile = shapefile;
        o.table = table;
        o.batch = batch;
        o.invalidAsNil = invalidAsNil;
        std::ostringstream out, e;
        int rc = zellayer::load(tool_, o, result, out, e);
        err = e.str();
        return rc;
    }

    // The ids (sorted) of what a search through the tool finds, and the
    // lines it prints.
    std::vector<long> search(const std::string& table, const double box[4], std::string& lines,
                             const std::vector<std::string>& columns = {},
                             const char* method = "envelope", const char* where = "") {
        zellayer::SearchOptions o;
        o.table = table;
        for (int j = 0; j < 4; ++j)
            o.box[j] = box[j];
        o.columns = columns;
        o.method = method;
        o.where = where;
        std::ostringstream out, err;
        std::vector<long> ids;
        EXPECT_EQ(zellayer::search(tool_, o, out, err, &ids), zellayer::EXIT_DONE) << err.str();
        std::sort(ids.begin(), ids.end());
        lines = out.str();
        return ids;
    }

    // True while table has a layer on SHAPE.
    bool hasLayer(const std::string& table) {
        ZE_LAYERINFO l = nullptr;
        EXPECT_EQ(ZE_layerinfo_create(nullptr, &l), 0);
        int rc = ZE_layer_get_infoW(c_, zelclient::wide(table).c_str(), u"SHAPE", l);
        ZE_layerinfo_free(l);
        return rc == 0;
    }
    bool hasTable(const std::string& table) {
        return zelclient::rows("SELECT count(*) FROM pg_tables WHERE schemaname = 'zel' AND "
                               "tablename = '" +
                               table + "'")[0] == "1";
    }

    std::string password_;
    zellayer::ConnectOptions options_;
    zellayer::Connection tool_ = nullptr;
    std::vector<std::string> made_;
};

// The shapefiles loaded: every record is one row whose id is its record
// number, whose shape equals the file's (read by the test's own reader and
// made on the layer's coordinate reference) and whose text and number
// fields equal the dBASE bytes; the layer is back in normal mode with the
// .prj's coordinate system. Every country loads with its shape (Sudan's
// ring, whose spikes fold over their edges on the layer's grid, is mended
// there); a shape the shape library refuses is loaded as none when asked.
TEST_F(Zellayer, ShapefilesLoadIntoLayersThatReadBackAsTheFiles) {
    struct Case {
        const char* table;
        std::string shp;
        long batch;
        bool invalidAsNil;
        std::vector<std::string> fields; // compared as text
        const char* coordsys;            // in the layer's description
    };
    const Case cases[] = {
        {"zl_streets",
         shptest::sharedData("tiger-pelias/tl_2024_30059_addrfeat.shp"),
         100,
         false,
         {"FULLNAME", "ZIPL", "LFROMHN", "TLID"},
         "North_American_1983"},
        {"zl_countries",
         std::string(ZELLAYER_WORLD_FIXTURES) + "/naturalearth_lowres.shp",
         1000,
         false,
         {"name", "continent", "iso_a3", "pop_est"},
         "WGS_1984"},
        {"zl_admin0",
         shptest::sharedData("natural-earth-geopandas/110m/ne_110m_admin_0_countries.shp"),
         50,
         true,
         {"NAME", "ADMIN", "POP_EST", "LABELRANK"},
         "WGS_1984"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.table);
        const std::vector<shptest::Shape> shapes = shptest::readShapes(k.shp);
        const auto dbf = readDbf(withoutExt(k.shp) + ".dbf");
        ASSERT_FALSE(shapes.empty());
        ASSERT_EQ(shapes.size(), dbf.size());
        std::string err;
        zellayer::LoadResult r;
        ASSERT_EQ(load(k.shp, k.table, err, r, k.batch, k.invalidAsNil), zellayer::EXIT_DONE)
            << err;
        EXPECT_EQ(r.records, static_cast<long>(shapes.size()));
        EXPECT_EQ(r.rows, r.records);
        EXPECT_EQ(r.nil, static_cast<long>(r.refused.size()));
        std::vector<long> invalid;
        EXPECT_GT(r.grid[0], 0);

        const std::u16string table = zelclient::wide(k.table);
        ZE_LAYERINFO l = nullptr;
        ASSERT_EQ(ZE_layerinfo_create(nullptr, &l), 0);
        ASSERT_EQ(ZE_layer_get_infoW(c_, table.c_str(), u"SHAPE", l), 0);
        EXPECT_FALSE(ZE_layerinfo_is_in_load_mode(l));
        ZE_COORDREF ref = nullptr;
        ASSERT_EQ(ZE_coordref_create(&ref), 0);
        ASSERT_EQ(ZE_layerinfo_get_coordref(l, ref), 0);
        ZE_layerinfo_free(l);
        WCHAR text[ZE_COORDREF_DESCRIPTION_LEN + 1] = {};
        ASSERT_EQ(ZE_coordref_get_descriptionW(ref, text), 0);
        EXPECT_NE(zellayer::narrow(text).find(k.coordsys), std::string::npos)
            << zellayer::narrow(text);

        // The id column is the table's registered row id, kept by the user.
        {
            ZE_REGINFO* reg = nullptr;
            ASSERT_EQ(ZE_reginfo_create(&reg), 0);
            EXPECT_EQ(ZE_registration_get_infoW(c_, table.c_str(), reg), 0);
            WCHAR column[ZE_MAX_COLUMN_LEN] = {};
            LONG kind = 0;
            EXPECT_EQ(ZE_reginfo_get_rowid_columnW(reg, column, &kind), 0);
            ZE_reginfo_free(reg);
            EXPECT_EQ(std::u16string(column), u"OBJECTID");
            EXPECT_EQ(kind, ZE_REGISTRATION_ROW_ID_COLUMN_TYPE_USER);
        }

        // The description lists the id column and every dBASE field.
        {
            std::ostringstream out, e;
            EXPECT_EQ(zellayer::describe(tool_, k.table, "SHAPE", out, e), zellayer::EXIT_DONE)
                << e.str();
            EXPECT_NE(out.str().find("column:      OBJECTID int32(10) not null row id\n"),
                      std::string::npos)
                << out.str();
            EXPECT_NE(out.str().find("stored as:   64-bit units of 1/"), std::string::npos)
                << out.str();
            for (const auto& field : dbf[0]) {
                std::string name = field.first;
                for (char& ch : name)
                    ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
                EXPECT_NE(out.str().find("column:      " + name + " "), std::string::npos) << name;
            }
        }
        // Every row read back.
        std::vector<std::u16string> names{u"OBJECTID", u"SHAPE"};
        for (const std::string& f : k.fields)
            names.push_back(zelclient::wide(f));
        std::vector<const WCHAR*> cols;
        for (const std::u16string& n : names)
            cols.push_back(n.c_str());
        ZE_STREAM q = nullptr;
        ASSERT_EQ(ZE_stream_create(c_, &q), 0);
        WCHAR* tables[] = {const_cast<WCHAR*>(table.c_str())};
        ZE_SQL_CONSTRUCTW construct{1, tables, nullptr};
        ASSERT_EQ(ZE_stream_queryW(q, static_cast<SHORT>(cols.size()), cols.data(), &construct), 0);
        ASSERT_EQ(ZE_stream_execute(q), 0);
        ZE_SHAPE back = nullptr, want = nullptr;
        ASSERT_EQ(ZE_shape_create(ref, &back), 0);
        ASSERT_EQ(ZE_shape_create(ref, &want), 0);
        std::vector<bool> seen(shapes.size(), false);
        int rc = 0;
        while ((rc = ZE_stream_fetch(q)) == 0) {
            LONG id = 0;
            ASSERT_EQ(ZE_stream_get_integer(q, 1, &id), 0);
            ASSERT_GE(id, 1);
            ASSERT_LE(id, static_cast<LONG>(shapes.size()));
            const size_t i = static_cast<size_t>(id - 1);
            EXPECT_FALSE(seen[i]) << "record " << id << " twice";
            seen[i] = true;
            ASSERT_EQ(ZE_stream_get_shape(q, 2, back), 0) << "record " << id;
            const shptest::Shape& s = shapes[i];
            std::vector<ZE_POINT> pts;
            for (const SG_POINT& p : s.points)
                pts.push_back(ZE_POINT{p.x, p.y});
            std::vector<LONG> parts(s.parts.begin(), s.parts.end());
            const LONG n = static_cast<LONG>(pts.size()), np = static_cast<LONG>(parts.size());
            const int made = s.type == 5
                                 ? ZE_shape_generate_polygon(n, np, parts.data(), pts.data(),
                                                             nullptr, nullptr, want)
                                 : ZE_shape_generate_line(n, np, parts.data(), pts.data(), nullptr,
                                                          nullptr, want);
            if (made == 0) {
                EXPECT_TRUE(ZE_shape_is_equal(want, back)) << "record " << id;
            } else {
                EXPECT_TRUE(ZE_shape_is_nil(back)) << "record " << id;
                invalid.push_back(id);
            }
            for (size_t f = 0; f < k.fields.size(); ++f) {
                ZE_COLUMN_DEFW d{};
                ASSERT_EQ(ZE_stream_describe_columnW(q, static_cast<SHORT>(f + 3), &d), 0);
                const std::string& expected = dbf[i].at(k.fields[f]);
                std::string got;
                int g = 0;
                if (d.zel_type == ZE_STRING_TYPE) {
                    std::vector<WCHAR> buf(static_cast<size_t>(d.size) + 2, 0);
                    g = ZE_stream_get_stringW(q, static_cast<SHORT>(f + 3), buf.data());
                    got = zellayer::narrow(buf.data());
                    if (g == 0) {
                        EXPECT_EQ(got, expected) << "record " << id << " " << k.fields[f];
                    }
                } else {
                    LFLOAT v = 0;
                    LONG iv = 0;
                    if (d.zel_type == ZE_INT32_TYPE) {
                        g = ZE_stream_get_integer(q, static_cast<SHORT>(f + 3), &iv);
                        v = iv;
                    } else {
                        g = ZE_stream_get_double(q, static_cast<SHORT>(f + 3), &v);
                    }
                    if (g == 0) {
                        EXPECT_DOUBLE_EQ(v, std::strtod(expected.c_str(), nullptr))
                            << "record " << id << " " << k.fields[f];
                    }
                }
                if (g == ZE_NULL_VALUE) {
                    EXPECT_EQ(expected, "") << "record " << id << " " << k.fields[f];
                } else {
                    EXPECT_EQ(g, 0) << "record " << id << " " << k.fields[f];
                }
            }
        }
        EXPECT_EQ(rc, ZE_FINISHED);
        ZE_shape_free(back);
        ZE_shape_free(want);
        ZE_coordref_free(ref);
        EXPECT_EQ(ZE_stream_free(q), 0);
        for (size_t i = 0; i < seen.size(); ++i)
            EXPECT_TRUE(seen[i]) << "record " << i + 1 << " not read back";
        std::sort(invalid.begin(), invalid.end());
        EXPECT_EQ(r.refused, invalid);
    }
}

} // namespace zltest

namespace zltest {

// Bytes of a file with `bytes` written at `at`.
std::string patched(std::string b, size_t at, const std::string& bytes) {
    if (at + bytes.size() <= b.size())
        b.replace(at, bytes.size(), bytes);
    return b;
}

std::string be32(uint32_t v) {
    return std::string{char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
}

// Broken or unloadable input: each load fails with the reason (the record
// named where one is at fault), and no table or layer stays behind, also
// when rows were already committed in earlier batches.
TEST_F(Zellayer, BrokenInputIsRefusedAndLeavesNothingBehind) {
    TempDir dir;
    const std::string streets =
        withoutExt(shptest::sharedData("tiger-pelias/tl_2024_30059_addrfeat.shp"));
    const std::string countries = std::string(ZELLAYER_WORLD_FIXTURES) + "/naturalearth_lowres";

    // Record 300's index entry points past the end of the main file.
    const std::string farIndex = dir.copy(streets, "far_index");
    writeFile(farIndex + ".shx",
              patched(readFile(farIndex + ".shx"), 100 + 8 * 299, be32(0x7FFFFFF0)));
    // The attributes of another file.
    const std::string otherDbf = dir.copy(streets, "other_dbf");
    writeFile(otherDbf + ".dbf", readFile(countries + ".dbf"));
    // Not a shapefile at all.
    const std::string noise = dir.copy(streets, "noise");
    writeFile(noise + ".shp", std::string(4096, 'x'));
    // Sudan's ring (record 15) with its second vertex moved onto one across
    // the country: the ring crosses itself in the file's own coordinates.
    const std::string crossing = dir.copy(countries, "crossing");
    {
        std::string shp = readFile(crossing + ".shp");
        const std::string shx = readFile(crossing + ".shx");
        auto be = [](const std::string& b, size_t at) {
            uint32_t v = 0;
            for (int k = 0; k < 4; ++k)
                v = v << 8 | static_cast<unsigned char>(b[at + k]);
            return v;
        };
        const size_t record = size_t(be(shx, 100 + 8 * 14)) * 2 + 8;
        int32_t parts = 0, points = 0;
        std::memcpy(&parts, shp.data() + record + 36, 4);
        std::memcpy(&points, shp.data() + record + 40, 4);
        const size_t at = record + 44 + 4 * size_t(parts);
        shp.replace(at + 16, 16, shp.substr(at + 16 * size_t(points / 2), 16));
        writeFile(crossing + ".shp", shp);
    }
    // A .prj that is no coordinate system.
    const std::string badPrj = dir.copy(countries, "bad_prj");
    writeFile(badPrj + ".prj", "PROJCS[\"nothing\",GEOGCS[");

    struct Case {
        const char* what;
        std::string shapefile, table, message;
        long batch;
    };
    const Case cases[] = {
        {"no index file", shptest::sharedData("pyshp-tests/latin1.shp"), "zl_bad",
         "latin1.shx: no such file", 1000},
        {"an index entry past the end", farIndex + ".shp", "zl_bad",
         "record 300 does not fit the shapefile", 1000},
        {"a ring crossing itself after a committed batch", crossing + ".shp", "zl_bad",
         "record 15 is not a valid shape", 10},
        {"a dBASE file of another length", otherDbf + ".shp", "zl_bad",
         "holds 177 records where the shapefile holds 666", 1000},
        {"noise", noise + ".shp", "zl_bad", "noise.shp: ", 1000},
        {"multipatch shapes", shptest::sharedData("pyshp-tests/history-test/multipatch.shp"),
         "zl_bad", "shapes of type 31 cannot be loaded", 1000},
        {"null shapes only", shptest::sharedData("pyshp-tests/history-test/dtype.shp"), "zl_bad",
         "shapes of type 0 cannot be loaded", 1000},
        {"a broken .prj", badPrj + ".shp", "zl_bad", "is not a coordinate system", 1000},
        {"a table name that is not one", countries + ".shp", "zl_bad'; DROP TABLE x; --",
         "is not a table name", 1000},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        std::string err;
        zellayer::LoadResult r;
        EXPECT_EQ(load(k.shapefile, k.table, err, r, k.batch), zellayer::EXIT_FAILED);
        EXPECT_NE(err.find(k.message), std::string::npos) << err;
        EXPECT_EQ(r.rows, 0);
        EXPECT_FALSE(hasLayer("zl_bad"));
        EXPECT_FALSE(hasTable("zl_bad"));
    }
}

} // namespace zltest

namespace zltest {

// Searches of loaded layers through the tool: the ids found for each box,
// method and where clause equal a brute-force pass over the file (record
// envelopes for the envelope method, the shape library's disjointness of
// every record's shape for the intersection method). The polygon layer is
// searched by envelope: a search of polygons by intersection fails in the
// server's fetch with -138 (reported).
TEST_F(Zellayer, SearchesFindWhatABruteForcePassFinds) {
    struct File {
        const char* table;
        std::string shp;
    };
    const File files[] = {
        {"zl_streets", shptest::sharedData("tiger-pelias/tl_2024_30059_addrfeat.shp")},
        {"zl_countries", std::string(ZELLAYER_WORLD_FIXTURES) + "/naturalearth_lowres.shp"},
    };
    struct Case {
        size_t file;
        double box[4];
        const char* method;
        const char* where;
        const char* field; // with the value the where clause asks for
        const char* value;
        long mustFind; // a record the search finds (0: none named)
    };
    const Case cases[] = {
        {0, {-110.95123, 46.50321, -110.80117, 46.60917}, "envelope", "", "", "", 0},
        {0, {-110.95123, 46.50321, -110.80117, 46.60917}, "intersect", "", "", "", 0},
        {0, {-112.3, 45.1, -109.2, 47.9}, "envelope", "", "", "", 0},
        {0, {-110.90311, 46.55013, -110.90307, 46.55017}, "intersect", "", "", "", 0},
        {0, {-100.5, 30.5, -99.5, 31.5}, "intersect", "", "", "", 0},
        {0, {-112.3, 45.1, -109.2, 47.9}, "intersect", "ZIPL = '59645'", "ZIPL", "59645", 0},
        {1, {-10.25, 35.35, 30.15, 60.45}, "envelope", "", "", "", 0},
        {1, {-30.13, -10.17, -20.11, 0.13}, "envelope", "", "", "", 0},
        {1, {-10.25, 35.35, 30.15, 60.45}, "intersect", "", "", "", 0},
        {1, {-30.13, -10.17, -20.11, 0.13}, "intersect", "", "", "", 0},
        {1,
         {-20.5, -40.5, 60.5, 40.5},
         "intersect",
         "CONTINENT = 'Africa'",
         "continent",
         "Africa",
         0},
        {1,
         {-20.5, -40.5, 60.5, 40.5},
         "envelope",
         "CONTINENT = 'Africa'",
         "continent",
         "Africa",
         0},
        // Inside Sudan (record 15), and across its south-western border
        // beside the spike that the layer's grid folds.
        {1, {29.5, 12.5, 30.5, 13.5}, "intersect", "", "", "", 15},
        {1, {29.5, 12.5, 30.5, 13.5}, "envelope", "NAME = 'Sudan'", "name", "Sudan", 15},
        {1, {23.7, 8.5, 24.0, 8.8}, "intersect", "", "", "", 15},
    };
    std::vector<std::vector<shptest::Shape>> shapes;
    std::vector<std::vector<std::map<std::string, std::string>>> attrs;
    int finding = 0;
    for (const File& f : files) {
        std::string err;
        zellayer::LoadResult r;
        ASSERT_EQ(load(f.shp, f.table, err, r, 1000, true), zellayer::EXIT_DONE) << err;
        shapes.push_back(shptest::readShapes(f.shp));
        attrs.push_back(readDbf(withoutExt(f.shp) + ".dbf"));
    }
    for (const Case& k : cases) {
        const File& f = files[k.file];
        SCOPED_TRACE(std::string(f.table) + " " + k.method + " " + k.where + " box " +
                     std::to_string(k.box[0]) + " " + std::to_string(k.box[1]));
        // The layer's reference for the reference shapes.
        ZE_LAYERINFO l = nullptr;
        ASSERT_EQ(ZE_layerinfo_create(nullptr, &l), 0);
        ASSERT_EQ(ZE_layer_get_infoW(c_, zelclient::wide(f.table).c_str(), u"SHAPE", l), 0);
        ZE_COORDREF ref = nullptr;
        ASSERT_EQ(ZE_coordref_create(&ref), 0);
        ASSERT_EQ(ZE_layerinfo_get_coordref(l, ref), 0);
        ZE_layerinfo_free(l);
        ZE_SHAPE box = nullptr, one = nullptr;
        ASSERT_EQ(ZE_shape_create(ref, &box), 0);
        ASSERT_EQ(ZE_shape_create(ref, &one), 0);
        const ZE_ENVELOPE e{k.box[0], k.box[1], k.box[2], k.box[3]};
        ASSERT_EQ(ZE_shape_generate_rectangle(&e, box), 0);
        std::vector<long> want;
        const std::vector<shptest::Shape>& all = shapes[k.file];
        for (size_t i = 0; i < all.size(); ++i) {
            if (*k.field && attrs[k.file][i].at(k.field) != k.value)
                continue;
            const shptest::Shape& s = all[i];
            std::vector<ZE_POINT> pts;
            for (const SG_POINT& p : s.points)
                pts.push_back(ZE_POINT{p.x, p.y});
            std::vector<LONG> parts(s.parts.begin(), s.parts.end());
            const LONG n = LONG(pts.size()), np = LONG(parts.size());
            const int made = s.type == 5
                                 ? ZE_shape_generate_polygon(n, np, parts.data(), pts.data(),
                                                             nullptr, nullptr, one)
                                 : ZE_shape_generate_line(n, np, parts.data(), pts.data(), nullptr,
                                                          nullptr, one);
            if (made != 0)
                continue; // loaded without a shape: never found
            bool hit = false;
            if (std::string(k.method) == "envelope")
                hit = !(s.env[2] < k.box[0] || s.env[0] > k.box[2] || s.env[3] < k.box[1] ||
                        s.env[1] > k.box[3]);
            else
                hit = !ZE_shape_is_disjoint(box, one);
            if (hit)
                want.push_back(long(i + 1));
        }
        ZE_shape_free(box);
        ZE_shape_free(one);
        ZE_coordref_free(ref);

        std::string lines;
        const std::vector<long> got = search(f.table, k.box, lines, {}, k.method, k.where);
        EXPECT_EQ(got, want);
        if (k.mustFind != 0) {
            EXPECT_NE(std::find(got.begin(), got.end(), k.mustFind), got.end());
        }
        // The lines printed: one per row found.
        EXPECT_EQ(std::count(lines.begin(), lines.end(), '\n'), long(want.size()));
        finding += want.empty() ? 0 : 1;
    }
    EXPECT_GE(finding, 6) << "boxes that find something";
}

// The points of a shapefile of points, in record order (a record without a
// point reads as NaN).
std::vector<std::pair<double, double>> readPoints(const std::string& shp) {
    const std::string b = readFile(shp);
    std::vector<std::pair<double, double>> out;
    auto be32 = [&](size_t at) {
        uint32_t v = 0;
        for (int k = 0; k < 4; ++k)
            v = v << 8 | static_cast<unsigned char>(b[at + k]);
        return v;
    };
    for (size_t at = 100; at + 8 <= b.size();) {
        const size_t length = size_t(be32(at + 4)) * 2;
        double x = std::nan(""), y = std::nan("");
        int32_t type = 0;
        if (at + 8 + 4 <= b.size())
            std::memcpy(&type, b.data() + at + 8, 4);
        if (type == 1 && at + 8 + 20 <= b.size()) {
            std::memcpy(&x, b.data() + at + 12, 8);
            std::memcpy(&y, b.data() + at + 20, 8);
        }
        out.emplace_back(x, y);
        at += 8 + length;
    }
    return out;
}

// Point layers (the Natural Earth cities in degrees, the census population
// centres of Minnesota in metres) get a grid of their spread: about one
// point a cell over their extent, within the cells a level can number; a
// box finds the points inside it.
TEST_F(Zellayer, PointLayersGetAGridOfTheirSpread) {
    struct File {
        const char* table;
        const char* shp;
    };
    const File files[] = {
        {"zl_cities", "natural-earth-geopandas/derived/naturalearth_cities.shp"},
        {"zl_centres", "mapserver-msautotest/api/mn_population_centers.shp"},
    };
    for (const File& f : files) {
        SCOPED_TRACE(f.table);
        const std::string shp = shptest::sharedData(f.shp);
        const std::vector<std::pair<double, double>> points = readPoints(shp);
        ASSERT_GT(points.size(), 200u);
        std::string err;
        zellayer::LoadResult r;
        ASSERT_EQ(load(shp, f.table, err, r), zellayer::EXIT_DONE) << err;
        double e[4] = {1e300, 1e300, -1e300, -1e300};
        for (const auto& [x, y] : points) {
            e[0] = std::min(e[0], x);
            e[1] = std::min(e[1], y);
            e[2] = std::max(e[2], x);
            e[3] = std::max(e[3], y);
        }
        const double n = double(points.size());
        const double cells =
            std::ceil((e[2] - e[0]) / r.grid[0]) * std::ceil((e[3] - e[1]) / r.grid[0]);
        EXPECT_GE(cells, n / 4) << "grid " << r.grid[0];
        EXPECT_LE(cells, 4 * n) << "grid " << r.grid[0];
        EXPECT_EQ(r.grid[1], 0);
        EXPECT_EQ(r.grid[2], 0);
        // A box over the middle of the extent, by either method.
        const double box[4] = {e[0] + 0.3 * (e[2] - e[0]), e[1] + 0.3 * (e[3] - e[1]),
                               e[0] + 0.7 * (e[2] - e[0]), e[1] + 0.7 * (e[3] - e[1])};
        std::vector<long> want;
        for (size_t i = 0; i < points.size(); ++i) {
            const double x = points[i].first, y = points[i].second;
            if (x >= box[0] && x <= box[2] && y >= box[1] && y <= box[3])
                want.push_back(long(i + 1));
        }
        EXPECT_GT(want.size(), 10u);
        for (const char* method : {"envelope", "intersect"}) {
            std::string lines;
            EXPECT_EQ(search(f.table, box, lines, {}, method), want) << method;
        }
    }
}

} // namespace zltest

namespace zltest {

struct Ran {
    int status = -1;
    std::string out, err;
};

// The built program started with args, its standard output and error to
// the files named; ZELPASSWORD is password's when not empty and absent
// otherwise. Its process id.
pid_t startProgram(const std::vector<std::string>& args, const std::string& password,
                   const std::string& out, const std::string& err) {
    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e)
        if (std::strncmp(*e, "ZELPASSWORD=", 12) != 0 && std::strncmp(*e, "ZELINSTANCE=", 12) != 0)
            env.push_back(*e);
    if (!password.empty())
        env.push_back("ZELPASSWORD=" + password);
    std::vector<const char*> envp, argv{ZELLAYER_PROGRAM};
    for (const std::string& e : env)
        envp.push_back(e.c_str());
    envp.push_back(nullptr);
    for (const std::string& a : args)
        argv.push_back(a.c_str());
    argv.push_back(nullptr);
    pid_t pid = fork();
    if (pid == 0) {
        int o = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        int e = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(o, 1);
        dup2(e, 2);
        execve(ZELLAYER_PROGRAM, const_cast<char* const*>(argv.data()),
               const_cast<char* const*>(envp.data()));
        _exit(127);
    }
    return pid;
}

// The built program run with args to its end (see startProgram).
Ran runProgram(const std::vector<std::string>& args, const std::string& password,
               const TempDir& dir) {
    const std::string out = dir.path + "/out.txt", err = dir.path + "/err.txt";
    Ran r;
    const pid_t pid = startProgram(args, password, out, err);
    int status = 0;
    waitpid(pid, &status, 0);
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.out = readFile(out);
    r.err = readFile(err);
    return r;
}

// The program end to end: a load, its description, the list, a search with
// chosen columns, the deletion; passwords only from the environment or a
// file of the user's own; usage errors.
TEST_F(Zellayer, TheProgramLoadsSearchesAndDeletesFromTheCommandLine) {
    TempDir dir;
    const std::string streets = shptest::sharedData("tiger-pelias/tl_2024_30059_addrfeat.shp");
    const std::string open600 = dir.path + "/pw600", open644 = dir.path + "/pw644",
                      wrong = dir.path + "/wrong";
    writeFile(open600, password_ + "\n", 0600);
    writeFile(open644, password_ + "\n", 0644);
    writeFile(wrong, "not the password\n", 0600);
    const std::string inst = "port:" + listener_->port();
    made_.push_back("zl_cli");
    struct Case {
        std::vector<std::string> args;
        bool password; // in ZELPASSWORD
        int status;
        std::string out; // in stdout (a listed name as the product lists it)
        const char* err; // in stderr
    };
    const Case cases[] = {
        {{"-i", inst, "load", streets, "zl_cli", "--batch", "250"},
         true,
         0,
         "loaded 666 rows (0 without a shape, 0 of them refused)",
         ""},
        {{"-i", inst, "load", streets, "zl_cli"}, true, 1, "", "cannot create the table zl_cli"},
        {{"-i", inst, "describe", "zl_cli"}, true, 0, "column:      FULLNAME string(100)", ""},
        {{"-i", "localhost:" + listener_->port(), "list"},
         true,
         0,
         "\t" + zelproduct::listed8("ZEL.ZL_CLI") + "\tSHAPE\n",
         ""},
        {{"-i", inst, "search", "zl_cli", "-110.95123", "46.50321", "-110.80117", "46.60917",
          "--columns", "FULLNAME,ZIPL", "--where", "ZIPL = '59645'"},
         true,
         0,
         "\t59645\n",
         "rows found"},
        {{"-i", inst, "--password-file", open600, "describe", "zl_cli"},
         false,
         0,
         "load-only:   no",
         ""},
        // A load that did not end leaves its layer in load-only mode:
        // finish makes its spatial index and searches find rows again.
        {{"-i", inst, "finish", "zl_cli"}, true, 0, "was in normal mode", ""},
        {{"@load-only", "zl_cli"}, true, 0, "", ""},
        {{"-i", inst, "describe", "zl_cli"}, true, 0, "load-only:   yes", ""},
        {{"-i", inst, "search", "zl_cli", "-110.95123", "46.50321", "-110.80117", "46.60917"},
         true,
         1,
         "",
         "-64"},
        {{"-i", inst, "finish", "zl_cli"}, true, 0, "is in normal mode with its spatial index", ""},
        {{"-i", inst, "describe", "zl_cli"}, true, 0, "load-only:   no", ""},
        {{"-i", inst, "search", "zl_cli", "-110.95123", "46.50321", "-110.80117", "46.60917",
          "--where", "ZIPL = '59645'"},
         true,
         0,
         "",
         "rows found"},
        {{"-i", inst, "--password-file", open644, "list"},
         false,
         1,
         "",
         "must be a plain file of your own"},
        {{"-i", inst, "--password-file", wrong, "list"}, false, 1, "", "cannot connect"},
        {{"-i", inst, "list"}, false, 1, "", "no password"},
        {{"-i", inst, "--password", password_, "list"},
         true,
         2,
         "",
         "never taken from the command line"},
        {{"-i", inst, "search", "zl_cli", "1", "2", "x", "4"}, true, 2, "", "is not a number"},
        {{"-i", inst, "frobnicate"}, true, 2, "", "unknown command frobnicate"},
        {{"-i", inst, "load", streets, "zl_kw", "--keyword", "X' OR '1'='1"},
         true,
         1,
         "",
         "is not a storage keyword"},
        {{"-i", inst, "load", streets, "zl_kw", "--keyword", "NO_SUCH_KEYWORD"},
         true,
         1,
         "",
         "Invalid layer configuration keyword (-87)"},
        {{"list"}, true, 1, "", "no instance"},
        {{"-i", inst, "delete", "zl_cli"}, true, 0, "deleted zl_cli", ""},
        {{"-i", inst, "describe", "zl_cli"}, true, 1, "", "no layer zl_cli.SHAPE"},
    };
    for (const Case& k : cases) {
        std::string line;
        for (const std::string& a : k.args)
            line += " " + (a == password_ ? std::string("<password>") : a);
        SCOPED_TRACE(line);
        if (k.args[0] == "@load-only") {
            // The layer put into load-only mode as a load leaves it.
            ZE_LAYERINFO l = nullptr;
            ASSERT_EQ(ZE_layerinfo_create(nullptr, &l), 0);
            ASSERT_EQ(ZE_layer_get_infoW(c_, u"zl_cli", u"SHAPE", l), 0);
            ASSERT_EQ(ZE_layerinfo_set_load_mode(l, TRUE), 0);
            ASSERT_EQ(ZE_layer_alter(c_, l), 0);
            ZE_layerinfo_free(l);
            continue;
        }
        const Ran r = runProgram(k.args, k.password ? password_ : std::string(), dir);
        EXPECT_EQ(r.status, k.status) << r.out << r.err;
        EXPECT_NE(r.out.find(k.out), std::string::npos) << r.out;
        EXPECT_NE(r.err.find(k.err), std::string::npos) << r.err;
        EXPECT_EQ(r.out.find(password_), std::string::npos);
        EXPECT_EQ(r.err.find(password_), std::string::npos);
    }
    EXPECT_FALSE(hasTable("zl_cli"));
    EXPECT_FALSE(hasTable("zl_kw"));
}

} // namespace zltest

namespace zltest {

// Sound files of other kinds: points with empty text, number and date
// fields, multipoints, lines and polygons with heights (loaded flat), a
// file without records, a file with a junk byte
// after its last record (the header is trusted). Each loads every record;
// a search over its extent prints every row with its fields (empty for
// null values).
TEST_F(Zellayer, OddButSoundFilesLoadAndSearch) {
    struct Case {
        const char* table;
        const char* file;
        long rows;
        double box[4];
        std::vector<std::string> columns;
        std::set<std::string> lines;
    };
    const Case cases[] = {
        {"zl_nulls",
         "pyshp-tests/history-test/NullTest.shp",
         3,
         {-81, 38, -79, 40},
         {"MY_TEXT", "MY_INT", "MY_REAL", "MY_DATE"},
         {"1\t\t\t\t", "2\tNumber two has data\t42\t123.45\t2014-12-03", "3\t\t\t\t"}},
        {"zl_multipoint",
         "pyshp-tests/history-test/multipoint.shp",
         1,
         {121, 31, 125, 38},
         {"NAME"},
         {"1\tmultipoint1"}},
        {"zl_linez", "pyshp-tests/history-test/linez.shp", 1, {0, 0, 6, 10}, {}, {}},
        {"zl_polyz", "pyshp-tests/history-test/MyPolyZ.shp", 1, {-92, 29, -88, 34}, {}, {}},
        {"zl_none", "pyshp-tests/history-test/shapetype.shp", 0, {-1, -1, 1, 1}, {}, {}},
        {"zl_junk", "pyshp-tests/corrupt_too_long.shp", 10, {-1e6, -1e6, 1e6, 1e6}, {}, {}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.table);
        std::string err;
        zellayer::LoadResult r;
        ASSERT_EQ(load(shptest::sharedData(k.file), k.table, err, r), zellayer::EXIT_DONE) << err;
        EXPECT_EQ(r.rows, k.rows);
        std::string lines;
        const std::vector<long> ids = search(k.table, k.box, lines, k.columns);
        EXPECT_EQ(long(ids.size()), k.rows);
        if (!k.lines.empty()) {
            std::set<std::string> got;
            std::istringstream in(lines);
            for (std::string line; std::getline(in, line);)
                got.insert(line);
            EXPECT_EQ(got, k.lines);
        }
    }
}

} // namespace zltest

namespace zltest {

// A load whose server is killed outright between two committed batches (the
// program's next batch held back by a lock on its table, so that the kill
// falls while the load runs): the program fails, the layer says it is in
// load-only mode, a box search never answers a row outside its box (it is
// refused, or finds only rows the box holds), and `zellayer finish` makes
// the spatial index so that a search finds what a brute-force pass over
// the loaded rows finds, or `zellayer delete` takes the table away.
TEST_F(Zellayer, ALoadWhoseServerIsKilledIsFinishedOrDeletedAfterwards) {
    TempDir dir;
    const std::string streets = shptest::sharedData("tiger-pelias/tl_2024_30059_addrfeat.shp");
    const std::vector<shptest::Shape> shapes = shptest::readShapes(streets);
    ASSERT_EQ(shapes.size(), 666u);
    const std::string inst = "port:" + listener_->port();
    const double boxes[][4] = {{-110.95123, 46.50321, -110.80117, 46.60917},
                               {-112.3, 45.1, -109.2, 47.9},
                               {-100.5, 30.5, -99.5, 31.5}};
    // The loaded records whose envelopes meet the box, by id.
    auto bruteForce = [&](const std::set<long>& loaded, const double box[4]) {
        std::vector<long> want;
        for (long id : loaded) {
            const shptest::Shape& s = shapes[static_cast<size_t>(id - 1)];
            if (!(s.env[2] < box[0] || s.env[0] > box[2] || s.env[3] < box[1] || s.env[1] > box[3]))
                want.push_back(id);
        }
        return want;
    };
    auto searchBox = [&](const std::string& table, const double box[4], std::vector<long>& ids,
                         std::string& err) {
        zellayer::SearchOptions o;
        o.table = table;
        for (int j = 0; j < 4; ++j)
            o.box[j] = box[j];
        std::ostringstream out, e;
        ids.clear();
        const int rc = zellayer::search(tool_, o, out, e, &ids);
        std::sort(ids.begin(), ids.end());
        err = e.str();
        return rc;
    };
    for (const std::string recover : {"finish", "delete"}) {
        const std::string table = "zl_killed_" + recover;
        SCOPED_TRACE(table);
        made_.push_back(table);
        const std::vector<pid_t> before = listener_->servers();

        // The load, as a user starts it.
        const std::string errPath = dir.path + "/" + table + ".err";
        const pid_t loader = startProgram({"-i", inst, "load", streets, table, "--batch", "50"},
                                          password_, "/dev/null", errPath);
        ASSERT_GT(loader, 0);

        // Its first batch committed, its table is locked: the load waits
        // for the lock with one or more batches behind it.
        // (in the database of the run's instance, on either product)
        PGconn* pg = zelclient::instanceAdmin();
        ASSERT_EQ(PQstatus(pg), CONNECTION_OK);
        auto one = [&](const std::string& sql) {
            PGresult* r = PQexec(pg, sql.c_str());
            std::string v = PQresultStatus(r) == PGRES_TUPLES_OK && PQntuples(r) == 1
                                ? PQgetvalue(r, 0, 0)
                                : "";
            PQclear(r);
            return v;
        };
        const std::string tableThere =
            "SELECT count(*) FROM pg_tables WHERE schemaname = 'zel' AND tablename = '" + table +
            "'";
        int status = 0;
        bool ended = false;
        while (!ended && (one(tableThere) != "1" ||
                          std::atol(one("SELECT count(*) FROM zel." + table).c_str()) < 50))
            ended = waitpid(loader, &status, WNOHANG) == loader;
        ASSERT_FALSE(ended) << "the load ended before its table could be locked";
        PQclear(PQexec(pg, "BEGIN"));
        PGresult* locked = PQexec(pg, ("LOCK TABLE zel." + table + " IN SHARE MODE").c_str());
        ASSERT_EQ(PQresultStatus(locked), PGRES_COMMAND_OK) << PQerrorMessage(pg);
        PQclear(locked);
        ASSERT_TRUE(zelclient::eventually([&] {
            return one("SELECT count(*) FROM pg_locks l JOIN pg_class c ON c.oid = l.relation "
                       "WHERE NOT l.granted AND c.relname = '" +
                       table + "'") == "1";
        })) << "the load never waited for its table";

        // The load's server, killed outright.
        std::vector<pid_t> started;
        for (pid_t p : listener_->servers())
            if (std::find(before.begin(), before.end(), p) == before.end())
                started.push_back(p);
        ASSERT_EQ(started.size(), 1u);
        ASSERT_EQ(kill(started[0], SIGKILL), 0);
        EXPECT_TRUE(zelclient::eventually([&] { return !zelclient::alive(started[0]); }));
        PQclear(PQexec(pg, "ROLLBACK"));
        ASSERT_EQ(waitpid(loader, &status, 0), loader);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;
        EXPECT_NE(readFile(errPath).find("zellayer delete " + table), std::string::npos)
            << readFile(errPath);

        // The committed batches stayed; the uncommitted one went with the
        // server's session.
        std::set<long> loaded;
        PGresult* r = PQexec(pg, ("SELECT objectid FROM zel." + table).c_str());
        ASSERT_EQ(PQresultStatus(r), PGRES_TUPLES_OK) << PQerrorMessage(pg);
        for (int i = 0; i < PQntuples(r); ++i)
            loaded.insert(std::atol(PQgetvalue(r, i, 0)));
        PQclear(r);
        PQfinish(pg);
        EXPECT_GE(loaded.size(), 50u);
        EXPECT_LT(loaded.size(), shapes.size());
        EXPECT_EQ(loaded.size() % 50, 0u);

        Ran ran = runProgram({"-i", inst, "describe", table}, password_, dir);
        EXPECT_EQ(ran.status, 0) << ran.err;
        EXPECT_NE(ran.out.find("load-only:   yes"), std::string::npos) << ran.out;
        for (const auto& box : boxes) {
            std::vector<long> got;
            std::string err;
            const int rc = searchBox(table, box, got, err);
            if (rc == zellayer::EXIT_DONE) {
                const std::vector<long> want = bruteForce(loaded, box);
                EXPECT_TRUE(std::includes(want.begin(), want.end(), got.begin(), got.end()));
            } else {
                EXPECT_NE(err.find("(-64)"), std::string::npos) << err;
            }
        }

        ran = runProgram({"-i", inst, recover, table}, password_, dir);
        EXPECT_EQ(ran.status, 0) << ran.out << ran.err;
        if (recover == "finish") {
            EXPECT_NE(ran.out.find("is in normal mode with its spatial index"), std::string::npos)
                << ran.out;
            ran = runProgram({"-i", inst, "describe", table}, password_, dir);
            EXPECT_NE(ran.out.find("load-only:   no"), std::string::npos) << ran.out;
            int finding = 0;
            for (const auto& box : boxes) {
                std::vector<long> got;
                std::string err;
                EXPECT_EQ(searchBox(table, box, got, err), zellayer::EXIT_DONE) << err;
                const std::vector<long> want = bruteForce(loaded, box);
                EXPECT_EQ(got, want);
                finding += want.empty() ? 0 : 1;
            }
            EXPECT_GE(finding, 2);
        } else {
            EXPECT_NE(ran.out.find("deleted " + table), std::string::npos) << ran.out;
            EXPECT_FALSE(hasTable(table));
            EXPECT_FALSE(hasLayer(table));
        }
    }
}

} // namespace zltest

namespace zltest {

// Windows-1252 bytes as UTF-8 (the five bytes it leaves unassigned kept as
// their Latin-1 characters).
std::string fromWindows1252(const std::string& s) {
    static const char16_t kHigh[32] = {
        0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
        0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
        0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};
    std::u16string wide;
    for (char ch : s) {
        const unsigned char c = static_cast<unsigned char>(ch);
        wide += c >= 0x80 && c < 0xA0 ? kHigh[c - 0x80] : static_cast<char16_t>(c);
    }
    return zellayer::narrow(wide.c_str());
}

// The 1:50m populated places: a dBASE file in Windows-1252 whose names
// take more bytes in the database than in the file (and than the field's
// width: "Amundsen" and "Scott" joined by three such characters in a field
// of 41). The file loads whole as it is (its text read in the dBASE
// library's default code page, the file naming none); with a .cpg naming
// its code page every place is one row with its point, and its names read
// back as the file's characters.
TEST_F(Zellayer, ThePopulatedPlacesLoadWithTheirNamesInTheirCodePage) {
    const std::string shp = shptest::sharedData(
        "natural-earth-wagner7/50m_cultural/ne_50m_populated_places_simple.shp");
    const auto dbf = readDbf(withoutExt(shp) + ".dbf");
    // The points from the file's records (type 1: x, y after the type).
    const std::string b = readFile(shp);
    std::vector<ZE_POINT> points;
    auto le = [&](size_t at, void* out, size_t n) { std::memcpy(out, b.data() + at, n); };
    for (size_t at = 100; at + 8 <= b.size();) {
        const size_t words = size_t(static_cast<unsigned char>(b[at + 4])) << 24 |
                             size_t(static_cast<unsigned char>(b[at + 5])) << 16 |
                             size_t(static_cast<unsigned char>(b[at + 6])) << 8 |
                             size_t(static_cast<unsigned char>(b[at + 7]));
        int32_t type = 0;
        ZE_POINT p{};
        le(at + 8, &type, 4);
        ASSERT_EQ(type, 1);
        le(at + 12, &p.x, 8);
        le(at + 20, &p.y, 8);
        points.push_back(p);
        at += 8 + 2 * words;
    }
    ASSERT_EQ(points.size(), 1249u);
    ASSERT_EQ(dbf.size(), points.size());
    size_t wider = 0; // names whose UTF-8 form is longer than their bytes
    for (const auto& row : dbf)
        if (fromWindows1252(row.at("name")).size() > row.at("name").size())
            ++wider;
    EXPECT_GT(wider, 10u);

    std::string err;
    zellayer::LoadResult r;
    ASSERT_EQ(load(shp, "zl_places", err, r, 500), zellayer::EXIT_DONE) << err;
    EXPECT_EQ(r.rows, 1249);
    EXPECT_EQ(zelclient::rows("SELECT count(*) FROM zel.zl_places"),
              std::vector<std::string>{"1249"});

    TempDir dir;
    const std::string named = dir.copy(withoutExt(shp), "places");
    writeFile(named + ".cpg", "1252\n");
    ASSERT_EQ(load(named + ".shp", "zl_places_w", err, r, 500), zellayer::EXIT_DONE) << err;
    EXPECT_EQ(r.records, 1249);
    EXPECT_EQ(r.rows, r.records);
    EXPECT_EQ(r.nil, 0);

    ZE_LAYERINFO l = nullptr;
    ASSERT_EQ(ZE_layerinfo_create(nullptr, &l), 0);
    ASSERT_EQ(ZE_layer_get_infoW(c_, u"zl_places_w", u"SHAPE", l), 0);
    EXPECT_FALSE(ZE_layerinfo_is_in_load_mode(l));
    ZE_COORDREF ref = nullptr;
    ASSERT_EQ(ZE_coordref_create(&ref), 0);
    ASSERT_EQ(ZE_layerinfo_get_coordref(l, ref), 0);
    ZE_layerinfo_free(l);

    const WCHAR* cols[] = {u"OBJECTID", u"SHAPE", u"NAME", u"ADM1NAME", u"POP_MAX"};
    ZE_STREAM q = nullptr;
    ASSERT_EQ(ZE_stream_create(c_, &q), 0);
    WCHAR* tables[] = {const_cast<WCHAR*>(u"zl_places_w")};
    ZE_SQL_CONSTRUCTW construct{1, tables, nullptr};
    ASSERT_EQ(ZE_stream_queryW(q, 5, cols, &construct), 0);
    ASSERT_EQ(ZE_stream_execute(q), 0);
    ZE_SHAPE back = nullptr, want = nullptr;
    ASSERT_EQ(ZE_shape_create(ref, &back), 0);
    ASSERT_EQ(ZE_shape_create(ref, &want), 0);
    std::vector<bool> seen(points.size(), false);
    int rc = 0;
    while ((rc = ZE_stream_fetch(q)) == 0) {
        LONG id = 0;
        ASSERT_EQ(ZE_stream_get_integer(q, 1, &id), 0);
        ASSERT_GE(id, 1);
        ASSERT_LE(id, static_cast<LONG>(points.size()));
        const size_t i = static_cast<size_t>(id - 1);
        EXPECT_FALSE(seen[i]) << "record " << id << " twice";
        seen[i] = true;
        ASSERT_EQ(ZE_stream_get_shape(q, 2, back), 0) << "record " << id;
        ASSERT_EQ(ZE_shape_generate_point(1, &points[i], nullptr, nullptr, want), 0);
        EXPECT_TRUE(ZE_shape_is_equal(want, back)) << "record " << id;
        for (SHORT f : {SHORT(3), SHORT(4)}) {
            const std::string field = f == 3 ? "name" : "adm1name";
            ZE_COLUMN_DEFW d{};
            ASSERT_EQ(ZE_stream_describe_columnW(q, f, &d), 0);
            std::vector<WCHAR> buf(static_cast<size_t>(d.size) + 2, 0);
            const int g = ZE_stream_get_stringW(q, f, buf.data());
            const std::string expected = fromWindows1252(dbf[i].at(field));
            if (g == ZE_NULL_VALUE) {
                EXPECT_EQ(expected, "") << "record " << id << " " << field;
            } else {
                EXPECT_EQ(g, 0) << "record " << id << " " << field;
                EXPECT_EQ(zellayer::narrow(buf.data()), expected)
                    << "record " << id << " " << field;
            }
        }
        LONG population = 0;
        EXPECT_EQ(ZE_stream_get_integer(q, 5, &population), 0);
        EXPECT_EQ(population, std::stol(dbf[i].at("pop_max"))) << "record " << id;
    }
    EXPECT_EQ(rc, ZE_FINISHED);
    ZE_shape_free(back);
    ZE_shape_free(want);
    ZE_coordref_free(ref);
    EXPECT_EQ(ZE_stream_free(q), 0);
    EXPECT_EQ(std::count(seen.begin(), seen.end(), true), static_cast<long>(seen.size()));
}

} // namespace zltest

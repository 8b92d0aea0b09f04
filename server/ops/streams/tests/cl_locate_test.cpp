// Locating through the locator application from the client through the
// listener and the server: the application is the locator plug-in of the
// tests (tests/ssa/locssa.cpp), which reads the census streets with their
// address ranges (tests/fixtures/streets of the database layer) from a
// reference table through its own connection. The located records are
// checked against the streets read here from the shapefile and its dBASE
// table; the descriptions, the build step and the failures against what the
// client relies on.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "ClStreamFixture.h"
#include "ShapefileTestData.h"
#include "ZelClientEnv.h"
#include "zel_data.h"
#include "zelconninfo.h"
#include "zelcoordref.h"
#include "zeldataapi.h"
#include "zellocateapi.h"
#include "zelschemaapi.h"
#include "zelshapeapi.h"
#include "zelstreamapi.h"

namespace cllocate {

using zelclient::raw;
using zelclient::rows;

std::string narrow(const WCHAR* w) {
    std::string out;
    for (; w != nullptr && *w != 0; ++w)
        out += static_cast<char>(*w);
    return out;
}

std::u16string wide(const std::string& s) {
    return std::u16string(s.begin(), s.end());
}

std::string lower(std::string s) {
    for (char& c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// ---- The reference streets, read from the shapefile and its table ----

struct RefStreet {
    std::string name;
    bool has[4] = {false, false, false, false}; // lfromhn, ltohn, rfromhn, rtohn
    long number[4] = {0, 0, 0, 0};
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
};

// The records of a dBASE table as texts by field name (every length checked
// against the file).
std::vector<std::vector<std::pair<std::string, std::string>>> readDbf(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::vector<unsigned char> f((std::istreambuf_iterator<char>(in)),
                                 std::istreambuf_iterator<char>());
    std::vector<std::vector<std::pair<std::string, std::string>>> out;
    EXPECT_GE(f.size(), 32u);
    if (f.size() < 32)
        return out;
    const uint32_t n = f[4] | f[5] << 8 | f[6] << 16 | static_cast<uint32_t>(f[7]) << 24;
    const size_t header = f[8] | f[9] << 8;
    const size_t recordLength = f[10] | f[11] << 8;
    EXPECT_LE(header + static_cast<size_t>(n) * recordLength, f.size());
    if (header + static_cast<size_t>(n) * recordLength > f.size() || header < 33)
        return out;
    std::vector<std::pair<std::string, size_t>> fields;
    size_t width = 1;
    for (size_t i = 32; i + 32 <= header && f[i] != 0x0d; i += 32) {
        std::string name(reinterpret_cast<const char*>(&f[i]), 11);
        name = name.substr(0, name.find('\0'));
        fields.emplace_back(name, f[i + 16]);
        width += f[i + 16];
    }
    EXPECT_EQ(width, recordLength);
    if (width != recordLength)
        return out;
    for (uint32_t r = 0; r < n; ++r) {
        size_t at = header + r * recordLength + 1;
        std::vector<std::pair<std::string, std::string>> rec;
        for (const auto& fd : fields) {
            std::string v(reinterpret_cast<const char*>(&f[at]), fd.second);
            while (!v.empty() && v.back() == ' ')
                v.pop_back();
            while (!v.empty() && v.front() == ' ')
                v.erase(0, 1);
            rec.emplace_back(fd.first, v);
            at += fd.second;
        }
        out.push_back(rec);
    }
    return out;
}

const std::vector<RefStreet>& streets() {
    static const std::vector<RefStreet> all = [] {
        std::vector<RefStreet> out;
        const auto shapes =
            shptest::readShapes(shptest::fixture("streets/tl_2024_30059_addrfeat.shp"));
        const auto records = readDbf(shptest::fixture("streets/tl_2024_30059_addrfeat.dbf"));
        EXPECT_EQ(shapes.size(), records.size());
        const char* numbers[4] = {"LFROMHN", "LTOHN", "RFROMHN", "RTOHN"};
        for (size_t i = 0; i < shapes.size() && i < records.size(); ++i) {
            if (shapes[i].points.empty())
                continue;
            RefStreet s;
            for (const auto& [name, value] : records[i]) {
                if (name == "FULLNAME")
                    s.name = value;
                for (int k = 0; k < 4; ++k)
                    if (name == numbers[k] && !value.empty() &&
                        std::all_of(value.begin(), value.end(), ::isdigit)) {
                        s.has[k] = true;
                        s.number[k] = std::stol(value);
                    }
            }
            s.x1 = shapes[i].points.front().x;
            s.y1 = shapes[i].points.front().y;
            s.x2 = shapes[i].points.back().x;
            s.y2 = shapes[i].points.back().y;
            out.push_back(s);
        }
        return out;
    }();
    return all;
}

std::string located(const std::string& address, double x, double y, const std::string& side) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "|%.7f|%.7f|", x, y);
    return address + buf + side;
}

// The candidates of an address by the locator's rule: per street segment of
// that name (any case) and per side whose range holds the number with the
// range's parity, the place of the number on the line between the ends.
std::vector<std::string> expectedCandidates(long number, const std::string& street) {
    std::vector<std::string> out;
    for (const RefStreet& s : streets()) {
        if (lower(s.name) != lower(street))
            continue;
        for (int side = 0; side < 2; ++side) {
            if (!s.has[2 * side] || !s.has[2 * side + 1])
                continue;
            const double from = s.number[2 * side], to = s.number[2 * side + 1];
            if (number < std::min(from, to) || number > std::max(from, to) ||
                (number - s.number[2 * side]) % 2 != 0)
                continue;
            const double t = from == to ? 0.5 : (number - from) / (to - from);
            out.push_back(located(std::to_string(number) + " " + s.name, s.x1 + t * (s.x2 - s.x1),
                                  s.y1 + t * (s.y2 - s.y1), side == 0 ? "L" : "R"));
        }
    }
    std::sort(out.begin(), out.end());
    return out;
}

class ClLocate : public ClStreamFixture {
  protected:
    void SetUp() override {
        ClStreamFixture::SetUp();
        if (HasFatalFailure() || IsSkipped())
            return;
        const std::string dir = listener_->home() + "/ssa";
        ASSERT_EQ(symlink(TARNEX_SSA_DIR, dir.c_str()), 0);
        ASSERT_FALSE(streets().empty());
        run(u"DROP TABLE IF EXISTS loc_streets");
        ASSERT_EQ(run(u"CREATE TABLE loc_streets (fullname VARCHAR(100), lfromhn INTEGER, "
                      u"ltohn INTEGER, rfromhn INTEGER, rtohn INTEGER, x1 DOUBLE PRECISION, "
                      u"y1 DOUBLE PRECISION, x2 DOUBLE PRECISION, y2 DOUBLE PRECISION)"),
                  0);
        std::string sql;
        size_t inBatch = 0;
        for (size_t i = 0; i < streets().size(); ++i) {
            const RefStreet& s = streets()[i];
            std::string name;
            for (char c : s.name)
                name += c == '\'' ? std::string("''") : std::string(1, c);
            char ends[160];
            std::snprintf(ends, sizeof ends, "%.17g, %.17g, %.17g, %.17g", s.x1, s.y1, s.x2, s.y2);
            std::string row = "('" + name + "'";
            for (int k = 0; k < 4; ++k)
                row += ", " + (s.has[k] ? std::to_string(s.number[k]) : std::string("NULL"));
            row += std::string(", ") + ends + ")";
            sql += (inBatch == 0 ? "INSERT INTO loc_streets VALUES " : ", ") + row;
            if (++inBatch == 100 || i + 1 == streets().size()) {
                ASSERT_EQ(run(wide(sql).c_str()), 0) << sql.substr(0, 200);
                sql.clear();
                inBatch = 0;
            }
        }
        ASSERT_EQ(zelclient::one("SELECT COUNT(*) FROM zel.loc_streets"),
                  std::to_string(streets().size()));
        locator_ = make(u"loc_streets", 0, {{u"RefTable", u"loc_streets"}});
    }
    void TearDown() override {
        if (locator_ != nullptr)
            ZE_locatorinfo_free(locator_);
        if (c_ != nullptr) {
            run(u"DROP TABLE IF EXISTS loc_streets");
            run(u"DROP TABLE IF EXISTS loc_input");
            run(u"DROP TABLE IF EXISTS loc_builds");
            ZE_table_deleteW(c_, u"loc_output");
            raw("DELETE FROM zel.locators WHERE name LIKE 'loc_%'");
        }
        ClStreamFixture::TearDown();
    }

    ZE_LOCATORINFO make(const char16_t* name, LONG type,
                        std::vector<std::pair<std::u16string, std::u16string>> props) {
        ZE_LOCATORINFO l = nullptr;
        EXPECT_EQ(ZE_locatorinfo_create(&l), 0);
        EXPECT_EQ(ZE_locatorinfo_set_nameW(l, name), 0);
        EXPECT_EQ(ZE_locatorinfo_set_categoryW(l, u"Address"), 0);
        EXPECT_EQ(ZE_locatorinfo_set_type(l, type), 0);
        for (auto& p : props)
            EXPECT_EQ(ZE_locatorinfo_set_single_propertyW(l, p.first.c_str(), p.second.c_str()), 0);
        return l;
    }

    // The rows of a located stream as "address|x|y|side" ("key|" first
    // when it has five columns), NULL as "-".
    std::vector<std::string> fetchAll(ZE_STREAM s) {
        std::vector<std::string> out;
        SHORT n = 0;
        EXPECT_EQ(ZE_stream_num_result_columns(s, &n), 0);
        const SHORT first = n == 5 ? 2 : 1;
        int rc = 0;
        while ((rc = ZE_stream_fetch(s)) == 0 && out.size() < 10000) {
            std::string line;
            if (n == 5) {
                LONG key = 0;
                EXPECT_EQ(ZE_stream_get_integer(s, 1, &key), 0);
                line = std::to_string(key) + "|";
            }
            WCHAR address[200] = {0}, side[8] = {0};
            LFLOAT x = 0, y = 0;
            if (ZE_stream_get_stringW(s, first, address) != 0) {
                out.push_back(line + "-");
                continue;
            }
            EXPECT_EQ(ZE_stream_get_double(s, first + 1, &x), 0);
            EXPECT_EQ(ZE_stream_get_double(s, first + 2, &y), 0);
            EXPECT_EQ(ZE_stream_get_stringW(s, first + 3, side), 0);
            out.push_back(line + located(narrow(address), x, y, narrow(side)));
        }
        EXPECT_EQ(rc, -4);
        return out;
    }

    std::string connectionError() {
        ZE_ERRORW e{};
        ZE_connection_get_ext_errorW(c_, &e);
        return std::to_string(e.zel_error) + "|" + narrow(e.err_msg1) + "|" + narrow(e.err_msg2);
    }

    ZE_LOCATORINFO locator_ = nullptr;
};

// Single addresses located on the caller's stream: the candidates are the
// reference streets' by the locator's rule, the street name in any case;
// a number outside every range or an unknown street locates nothing.
TEST_F(ClLocate, LocateSingleFindsTheStreetsCandidates) {
    struct Case {
        long number;
        std::string street;
    };
    std::vector<Case> cases;
    // From the data: each end of the first ranges, and a number inside.
    for (const RefStreet& s : streets()) {
        if (cases.size() >= 24)
            break;
        if (!s.has[0] || !s.has[1] || s.name.empty())
            continue;
        cases.push_back({s.number[0], s.name});
        cases.push_back({s.number[1], lower(s.name)});
        cases.push_back({(s.number[0] + s.number[1]) / 2, s.name});
    }
    cases.push_back({999999, streets().front().name});
    cases.push_back({100, "No Such Street"});
    size_t withCandidates = 0;
    for (const Case& c : cases) {
        const std::string address = std::to_string(c.number) + " " + c.street;
        SCOPED_TRACE(address);
        ZE_STREAM s = nullptr;
        ASSERT_EQ(ZE_stream_create(c_, &s), 0);
        ZE_INPUT_DESC d = {ZE_STRING_TYPE, static_cast<LONG>(address.size())};
        void* v = const_cast<char*>(address.c_str());
        ASSERT_EQ(ZE_stream_locate_single(s, locator_, 1, &d, &v), 0) << connectionError();
        std::vector<std::string> got = fetchAll(s);
        std::sort(got.begin(), got.end());
        const std::vector<std::string> want = expectedCandidates(c.number, c.street);
        EXPECT_EQ(got, want);
        withCandidates += want.empty() ? 0 : 1;
        EXPECT_EQ(ZE_stream_free(s), 0);
    }
    EXPECT_GE(withCandidates, 20u);
}

// The output columns the locator describes; without an output the call
// answers -271.
TEST_F(ClLocate, DescribeOutputGivesTheLocatorsColumns) {
    SHORT n = 0;
    ZE_COLUMN_DEFW* defs = nullptr;
    ASSERT_EQ(ZE_locator_describe_outputW(c_, locator_, &n, &defs), 0) << connectionError();
    ASSERT_EQ(n, 4);
    std::vector<std::string> names;
    for (SHORT i = 0; i < n; ++i)
        names.push_back(narrow(defs[i].column_name) + ":" + std::to_string(defs[i].zel_type));
    EXPECT_EQ(names, (std::vector<std::string>{"MATCH_ADDR:5", "X:4", "Y:4", "SIDE:5"}));
    ZE_locator_free_descriptionsW(defs);
    EXPECT_EQ(ZE_locator_describe_outputW(c_, locator_, &n, nullptr), -271);
    // A locator that fails its checks gives its own code.
    ZE_LOCATORINFO unnamed = nullptr;
    ASSERT_EQ(ZE_locatorinfo_create(&unnamed), 0);
    ASSERT_EQ(ZE_locatorinfo_set_categoryW(unnamed, u"Address"), 0);
    EXPECT_EQ(ZE_locator_describe_outputW(c_, unnamed, &n, &defs), -274);
    ZE_locatorinfo_free(unnamed);
}

// A table located on the caller's stream: one row per input row of the
// where clause, with its key and its first candidate (or none). A locate
// that fails leaves the stream open, its error and the connection's -271.
TEST_F(ClLocate, LocateTableGivesEachRowsFirstCandidate) {
    ASSERT_EQ(run(u"CREATE TABLE loc_input (id INTEGER, address VARCHAR(120))"), 0);
    std::vector<std::string> want;
    std::string sql = "INSERT INTO loc_input VALUES ";
    int id = 0;
    for (const RefStreet& s : streets()) {
        if (id >= 9)
            break;
        if (!s.has[2] || !s.has[3] || s.name.empty() || s.name.find('\'') != std::string::npos)
            continue;
        ++id;
        const long number = s.number[2];
        sql += (id > 1 ? ", (" : "(") + std::to_string(id) + ", '" + std::to_string(number) + " " +
               s.name + "')";
        // The first candidate in the locator's order: by the segment's first
        // end point, the left side before the right.
        std::vector<std::pair<std::pair<double, double>, std::string>> found;
        for (const RefStreet& r : streets()) {
            if (lower(r.name) != lower(s.name))
                continue;
            for (int side = 0; side < 2; ++side) {
                if (!r.has[2 * side] || !r.has[2 * side + 1])
                    continue;
                const double from = r.number[2 * side], to = r.number[2 * side + 1];
                if (number < std::min(from, to) || number > std::max(from, to) ||
                    (number - r.number[2 * side]) % 2 != 0)
                    continue;
                const double t = from == to ? 0.5 : (number - from) / (to - from);
                found.push_back(
                    {{r.x1, r.y1 + side * 1e-12},
                     located(std::to_string(number) + " " + r.name, r.x1 + t * (r.x2 - r.x1),
                             r.y1 + t * (r.y2 - r.y1), side == 0 ? "L" : "R")});
            }
        }
        std::sort(found.begin(), found.end());
        want.push_back(std::to_string(id) + "|" + (found.empty() ? "-" : found.front().second));
    }
    // A row that locates nothing, and one outside the where clause.
    sql += ", (10, 'nowhere at all'), (11, '198 1st St')";
    ASSERT_EQ(run(wide(sql).c_str()), 0);
    want.push_back("10|-");
    ASSERT_EQ(ZE_locatorinfo_set_single_propertyW(locator_, u"InColumns", u"address"), 0);
    ASSERT_EQ(ZE_locatorinfo_set_single_propertyW(locator_, u"InKeyColumns", u"id"), 0);
    ZE_STREAM s = nullptr;
    ASSERT_EQ(ZE_stream_create(c_, &s), 0);
    ASSERT_EQ(ZE_stream_locate_tableW(s, u"loc_input", u"id < 10 OR id = 10", locator_), 0)
        << connectionError();
    EXPECT_EQ(fetchAll(s), want);
    ASSERT_EQ(ZE_stream_close(s, TRUE), 0);

    // An input table that is no plain name is refused by the locator.
    EXPECT_EQ(ZE_stream_locate_tableW(s, u"loc_input x", nullptr, locator_), -271);
    // The stream's error is the server's (the plug-in's failure); the
    // connection's is -271 with it.
    ZE_ERRORW e{};
    ZE_stream_get_ext_errorW(s, &e);
    EXPECT_EQ(e.zel_error, -188);
    EXPECT_NE((narrow(e.err_msg1) + narrow(e.err_msg2)).find("not a plain name"),
              std::string::npos);
    EXPECT_EQ(connectionError().substr(0, 5), "-271|");
    EXPECT_NE(connectionError().find("the input table is not a plain name"), std::string::npos)
        << connectionError();
    // The stream is still the caller's.
    ASSERT_EQ(ZE_stream_prepare_sqlW(s, u"SELECT id FROM loc_input WHERE id = 3"), 0);
    ASSERT_EQ(ZE_stream_execute(s), 0);
    ASSERT_EQ(ZE_stream_fetch(s), 0);
    EXPECT_EQ(ZE_stream_free(s), 0);

    // The locate runs again through the rematch, on the locator's input
    // table.
    ZE_LOCATORINFO again =
        make(u"loc_again", 0,
             {{u"RefTable", u"loc_streets"}, {u"InColumns", u"address"}, {u"InKeyColumns", u"id"}});
    EXPECT_EQ(ZE_table_rematchW(c_, again, u"loc_input", u"id = 1"), 0) << connectionError();
    WCHAR in[256] = {0};
    ASSERT_EQ(ZE_locatorinfo_get_single_property_valueW(again, u"InTable", in), 0);
    EXPECT_EQ(narrow(in), "loc_input");
    ZE_locatorinfo_free(again);
}

// The input fields and the output geometry the locator describes.
TEST_F(ClLocate, DescribeInputsAndShape) {
    LONG count = 0;
    WCHAR** first = nullptr;
    WCHAR** fourth = nullptr;
    LONG* second = nullptr;
    LONG* third = nullptr;
    ASSERT_EQ(ZE_locator_describe_inputsW(c_, locator_, &count, &first, &fourth, &second, &third),
              0)
        << connectionError();
    ASSERT_EQ(count, 2);
    std::vector<std::string> fields;
    for (LONG i = 0; i < count; ++i)
        fields.push_back(narrow(first[i]) + "|" + std::to_string(second[i]) + "|" +
                         std::to_string(third[i]) + "|" + narrow(fourth[i]));
    EXPECT_EQ(fields, (std::vector<std::string>{"Street|1|120|ADDRESS", "Zone|0|5|ZIP"}));
    ZE_locator_free_input_descriptionsW(count, first, fourth, second, third);
    EXPECT_EQ(ZE_locator_describe_inputsW(c_, locator_, nullptr, &first, &fourth, &second, &third),
              -65);

    ZE_COORDREF ref = nullptr;
    ASSERT_EQ(ZE_coordref_create(&ref), 0);
    std::unique_ptr<SgCoordRefRec, int (*)(ZE_COORDREF)> held(ref, ZE_coordref_free);
    LONG types = 0;
    BOOL is3d = 7, measured = 7;
    ASSERT_EQ(ZE_locator_describe_shape(c_, locator_, &types, ref, &is3d, &measured), 0)
        << connectionError();
    EXPECT_EQ(types, 3); // NIL and POINT
    EXPECT_EQ(is3d, 0);
    EXPECT_EQ(measured, 0);
    LFLOAT fx = 0, fy = 0, units = 0;
    ASSERT_EQ(ZE_coordref_get_xy(ref, &fx, &fy, &units), 0);
    EXPECT_EQ(fx, -400);
    EXPECT_EQ(fy, -400);
    EXPECT_EQ(units, 1000000);
}

// A locator with a build step is built when it is created and taken down
// when it is deleted; a refresh runs the step with its text. A failing
// build step keeps the locator out of the catalogue.
TEST_F(ClLocate, BuildStepRunsOnCreateDeleteAndRefresh) {
    ASSERT_EQ(run(u"CREATE TABLE loc_builds (mode INTEGER, note VARCHAR(100))"), 0);
    ZE_LOCATORINFO built =
        make(u"loc_built", 2, {{u"RefTable", u"loc_streets"}, {u"BuildLog", u"loc_builds"}});
    ASSERT_EQ(ZE_locator_create(c_, built), 0) << connectionError();
    EXPECT_EQ(rows("SELECT mode || ':' || COALESCE(note, '') FROM zel.loc_builds"),
              (std::vector<std::string>{"0:"}));
    ASSERT_EQ(ZE_locator_refreshW(c_, built, u"it's new"), 0) << connectionError();
    ASSERT_EQ(ZE_locator_refresh(c_, built, nullptr), 0) << connectionError();
    ASSERT_EQ(ZE_locator_deleteW(c_, u"loc_built"), 0) << connectionError();
    std::vector<std::string> runs =
        rows("SELECT mode || ':' || COALESCE(note, '') FROM zel.loc_builds");
    std::sort(runs.begin(), runs.end());
    EXPECT_EQ(runs, (std::vector<std::string>{"0:", "1:", "2:", "2:it's new"}));
    ZE_locatorinfo_free(built);

    ZE_LOCATORINFO failing =
        make(u"loc_failing", 2, {{u"RefTable", u"loc_streets"}, {u"FailBuild", u"TRUE"}});
    EXPECT_EQ(ZE_locator_create(c_, failing), -271);
    EXPECT_NE(connectionError().find("told to fail"), std::string::npos) << connectionError();
    EXPECT_EQ(rows("SELECT name FROM zel.locators WHERE name = 'loc_failing'"),
              std::vector<std::string>{});
    ZE_locatorinfo_free(failing);
}

// A table located into a new output table: its key column as the input
// table has it, then the locator's output columns; the rows are the first
// candidates of the where clause's rows; the locator, made ready for
// rematches, is attached to the output table. A key column the input table
// lacks ends the call with -38 before any table is made.
TEST_F(ClLocate, TableLocateFillsANewOutputTable) {
    ASSERT_EQ(run(u"CREATE TABLE loc_input (id INTEGER, address VARCHAR(120))"), 0);
    std::vector<std::string> want;
    std::string sql = "INSERT INTO loc_input VALUES ";
    int id = 0;
    for (const RefStreet& s : streets()) {
        if (id >= 6)
            break;
        if (!s.has[0] || !s.has[1] || s.name.empty() || s.name.find('\'') != std::string::npos)
            continue;
        ++id;
        const long number = s.number[1];
        sql += (id > 1 ? ", (" : "(") + std::to_string(id) + ", '" + std::to_string(number) + " " +
               s.name + "')";
        const std::vector<std::string> all = expectedCandidates(number, s.name);
        // Each address is located by at least its own segment.
        ASSERT_FALSE(all.empty());
        if (id < 5)
            want.push_back(std::to_string(id) + "|" + std::to_string(number) + " " + s.name);
    }
    ASSERT_EQ(run(wide(sql).c_str()), 0);
    WCHAR address[] = u"address";
    WCHAR idColumn[] = u"ID";
    WCHAR* inputs[] = {address};
    WCHAR* keys[] = {idColumn};
    ZE_table_deleteW(c_, u"loc_output");
    ASSERT_EQ(ZE_table_locateW(c_, locator_, u"loc_input", u"id < 5", 1, inputs, 1, keys, 0,
                               nullptr, u"loc_output", nullptr),
              0)
        << connectionError();
    EXPECT_EQ(rows("SELECT id || '|' || match_addr FROM zel.loc_output ORDER BY id"), want);
    // The located places are those of the candidates.
    EXPECT_EQ(zelclient::one("SELECT COUNT(*) FROM zel.loc_output WHERE x IS NULL OR y IS NULL"),
              "0");
    ZE_LOCATORINFO* list = nullptr;
    LONG n = 0;
    ASSERT_EQ(ZE_table_get_locator_listW(c_, u"loc_output", &list, &n), 0) << connectionError();
    ASSERT_EQ(n, 1);
    WCHAR value[256] = {0};
    ASSERT_EQ(ZE_locatorinfo_get_single_property_valueW(list[0], u"OutTableInsertMode", value), 0);
    EXPECT_EQ(narrow(value), "FALSE");
    ASSERT_EQ(ZE_locatorinfo_get_single_property_valueW(list[0], u"Where", value), 0);
    EXPECT_EQ(narrow(value), "id < 5");
    ASSERT_EQ(ZE_locatorinfo_get_single_property_valueW(list[0], u"InTable", value), 0);
    EXPECT_EQ(narrow(value), "loc_input");
    ZE_table_free_locator_list(n, list);
    // A rematch without a locator runs the attached one; with two attached
    // it cannot choose.
    EXPECT_EQ(ZE_table_rematchW(c_, nullptr, u"loc_output", u"id = 2"), 0) << connectionError();
    ASSERT_EQ(ZE_table_add_locatorW(c_, u"loc_output", locator_), 0) << connectionError();
    EXPECT_EQ(ZE_table_rematchW(c_, nullptr, u"loc_output", nullptr), -272);

    WCHAR missing[] = u"no_such_key";
    WCHAR* extra[] = {missing};
    EXPECT_EQ(ZE_table_locateW(c_, locator_, u"loc_input", nullptr, 1, inputs, 1, keys, 1, extra,
                               u"loc_output2", nullptr),
              -38);
    EXPECT_EQ(zelclient::one("SELECT COUNT(*) FROM pg_tables WHERE tablename = 'loc_output2'"),
              "0");
    EXPECT_EQ(ZE_table_locateW(c_, locator_, u"loc_input", nullptr, 1, inputs, 1, keys, -1, nullptr,
                               u"loc_output2", nullptr),
              -66);
    ZE_table_deleteW(c_, u"loc_output");
}

// Output columns whose names match without regard to case are renamed
// apart, a running number for the whole list; a long name gives way at its
// tail.
TEST(ClLocateNames, ColumnsAreRenamedApart) {
    const std::vector<std::string> in = {"Name",
                                         "NAME",
                                         "X",
                                         "name",
                                         "ABCDEFGHIJKLMNOPQRSTUVWXYZABCDE",
                                         "abcdefghijklmnopqrstuvwxyzabcde",
                                         "NAME_0"};
    std::vector<ZE_COLUMN_DEFW> defs(in.size());
    for (size_t i = 0; i < in.size(); ++i) {
        std::memset(&defs[i], 0, sizeof defs[i]);
        for (size_t k = 0; k < in[i].size(); ++k)
            defs[i].column_name[k] = static_cast<WCHAR>(in[i][k]);
    }
    S_fix_column_names(static_cast<SHORT>(defs.size()), defs.data());
    std::vector<std::string> out;
    for (const ZE_COLUMN_DEFW& d : defs)
        out.push_back(narrow(d.column_name));
    EXPECT_EQ(out, (std::vector<std::string>{"Name", "NAME_0", "X", "name_1",
                                             "ABCDEFGHIJKLMNOPQRSTUVWXYZABCDE",
                                             "abcdefghijklmnopqrstuvwxyzabc_2", "NAME_0_3"}));
}

// The 8-bit forms give what the UTF-16 forms give.
TEST_F(ClLocate, NarrowFormsGiveTheSameAnswers) {
    SHORT n = 0;
    ZE_COLUMN_DEF* defs = nullptr;
    ASSERT_EQ(ZE_locator_describe_output(c_, locator_, &n, &defs), 0) << connectionError();
    ASSERT_EQ(n, 4);
    EXPECT_EQ(std::string(defs[0].column_name), "MATCH_ADDR");
    EXPECT_EQ(std::string(defs[3].column_name), "SIDE");
    ZE_table_free_descriptions(defs);

    LONG count = 0;
    CHAR** first = nullptr;
    CHAR** fourth = nullptr;
    LONG* second = nullptr;
    LONG* third = nullptr;
    ASSERT_EQ(ZE_locator_describe_inputs(c_, locator_, &count, &first, &fourth, &second, &third),
              0);
    ASSERT_EQ(count, 2);
    EXPECT_EQ(std::string(first[1]) + "|" + std::to_string(second[1]) + "|" +
                  std::to_string(third[1]) + "|" + fourth[1],
              "Zone|0|5|ZIP");
    ZE_locator_free_input_descriptions(count, first, fourth, second, third);

    ASSERT_EQ(run(u"CREATE TABLE loc_input (id INTEGER, address VARCHAR(120))"), 0);
    const RefStreet* street = nullptr;
    for (const RefStreet& s : streets())
        if (street == nullptr && s.has[0] && s.has[1] && !s.name.empty() &&
            s.name.find('\'') == std::string::npos)
            street = &s;
    ASSERT_NE(street, nullptr);
    const std::string address = std::to_string(street->number[0]) + " " + street->name;
    ASSERT_EQ(run(wide("INSERT INTO loc_input VALUES (1, '" + address + "'), (2, 'x')").c_str()),
              0);
    ASSERT_EQ(ZE_locatorinfo_set_single_propertyW(locator_, u"InColumns", u"address"), 0);
    ASSERT_EQ(ZE_locatorinfo_set_single_propertyW(locator_, u"InKeyColumns", u"id"), 0);
    ZE_STREAM s = nullptr;
    ASSERT_EQ(ZE_stream_create(c_, &s), 0);
    ASSERT_EQ(ZE_stream_locate_table(s, "loc_input", "id = 1", locator_), 0) << connectionError();
    const std::vector<std::string> got = fetchAll(s);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].substr(0, 2 + address.size()), "1|" + address);
    EXPECT_EQ(ZE_stream_free(s), 0);
    EXPECT_EQ(ZE_table_rematch(c_, locator_, "loc_input", nullptr), 0) << connectionError();
}

// The properties text the locator application reads.
TEST_F(ClLocate, PropertiesText) {
    ZE_LOCATORINFO l = make(u"loc_props", 0, {{u"A", u"x"}, {u"BB", u""}});
    std::u16string text;
    ASSERT_EQ(ZES_locator_properties_text(l, &text), 0);
    EXPECT_EQ(text, u"A=01\"x\";BB=00\"\";");
    EXPECT_EQ(text.size(), 16u);
    ZE_locatorinfo_free(l);
    ZE_LOCATORINFO none = make(u"loc_none", 0, {});
    ASSERT_EQ(ZES_locator_properties_text(none, &text), 0);
    EXPECT_EQ(text, u"");
    ZE_locatorinfo_free(none);
}

} // namespace cllocate

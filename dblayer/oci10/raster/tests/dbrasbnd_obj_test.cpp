// The serialized objects of raster bands: stored, replaced, read back byte
// for byte (objects longer than the first reading's room among them) and
// removed on the test cluster, rows the auxiliary table holds checked as
// PostgreSQL reads them; and the refusals, on the scripted driver.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "DbTestEnv.h"
#include "InstanceTestEnv.h"
#include "LayerTestEnv.h"
#include "RasterColumnTestEnv.h"
#include "dbconn.h"
#include "dbrasbnd_obj.h"
#include "dbrascol.h"
#include "dbraster_io.h"
#include "dbs_registry.h"
#include "dbsetup_tables.h"
#include "dbtrans_io.h"
#include "zelrecdefs.h"
#include "zelschema.h"
#include "zelwstr.h"

namespace {

constexpr LONG kRasbndObjTestColumn = 9;

using ObjLayer = insttest::RasterLayer;

// Raster column 9 of ZEL.PHOTOS made as the server makes one.
void objectTables(insttest::CatalogLayer& c) {
    insttest::rasterColumnTables(c, kRasbndObjTestColumn, 90);
}

// An object of `length` bytes: its length big-endian, then a pattern of
// the seed.
std::string object(uint32_t length, int seed, uint32_t header = 0) {
    std::string b(length, '\0');
    const uint32_t h = header != 0 ? header : length;
    for (uint32_t i = 4; i < length; ++i)
        b[i] = char((i * 7 + uint32_t(seed) * 13) & 0xff);
    for (int i = 0; i < 4 && uint32_t(i) < length; ++i)
        b[size_t(i)] = char((h >> (24 - 8 * i)) & 0xff);
    return b;
}

// The object of band and kind as the layer reads it ("<none>" without one).
std::string read(_DB_ConnectionRecord* conn, LONG band, LONG type) {
    void* data = nullptr;
    LONG length = -1;
    const int rc = DB_rasterband_get_serialized_object(conn, kRasbndObjTestColumn, 0, band, type,
                                                       &data, &length);
    EXPECT_EQ(rc, 0);
    if (rc != 0)
        return "<failed>";
    if (data == nullptr) {
        EXPECT_EQ(length, 0);
        return "<none>";
    }
    std::string out(static_cast<const char*>(data), size_t(length));
    std::free(data);
    return out;
}

std::string hexOf(const std::string& b) {
    static const char* digits = "0123456789abcdef";
    std::string out;
    for (unsigned char ch : b) {
        out += digits[ch >> 4];
        out += digits[ch & 15];
    }
    return out;
}

// The rows of the auxiliary table: band:type:length:the first and the
// last 16 bytes in hex.
std::vector<std::string> auxRows() {
    std::vector<std::string> out;
    const std::string n = insttest::one("SELECT count(*) FROM zel.zel_aux_9");
    for (int i = 0; i < std::stoi(n.empty() ? "0" : n); ++i)
        out.push_back(insttest::one(
            ("SELECT rasterband_id || ':' || type || ':' || length(object) || ':' || "
             "encode(substr(object, 1, 16), 'hex') || ':' || encode(substr(object, "
             "length(object) - 15), 'hex') FROM zel.zel_aux_9 ORDER BY rasterband_id, type "
             "OFFSET " +
             std::to_string(i) + " LIMIT 1")
                .c_str()));
    return out;
}

std::string rowOf(LONG band, LONG type, const std::string& bytes) {
    return std::to_string(band) + ":" + std::to_string(type) + ":" + std::to_string(bytes.size()) +
           ":" + hexOf(bytes.substr(0, 16)) + ":" +
           hexOf(bytes.substr(bytes.size() > 16 ? bytes.size() - 16 : 0));
}

TEST(DbRasterBandObject, ObjectsAreStoredReplacedReadBackAndRemoved) {
    ObjLayer c;
    ASSERT_TRUE(insttest::connectUser(c, "zel"));
    objectTables(c);
    if (::testing::Test::HasFatalFailure())
        return;
    _DB_ConnectionRecord* conn = c.get();
    // Each kind past and within its first reading's room; the metadata
    // longer than a 16-bit length can say.
    const struct {
        LONG band, type;
        std::string bytes;
    } stored[] = {
        {5, 2, object(300, 1)},    {5, 3, object(9000, 2)}, {5, 4, object(27320, 3)},
        {5, 5, object(100000, 4)}, {5, 6, object(8, 5)},    {6, 3, object(20, 6)},
    };
    for (const auto& s : stored)
        ASSERT_EQ(DB_rasterband_set_serialized_object(conn, kRasbndObjTestColumn, 0, s.band, s.type,
                                                      s.bytes.data(), LONG(s.bytes.size()), 1),
                  0);
    std::vector<std::string> expected;
    for (const auto& s : stored) {
        EXPECT_EQ(read(conn, s.band, s.type), s.bytes) << s.band << "/" << s.type;
        expected.push_back(rowOf(s.band, s.type, s.bytes));
    }
    EXPECT_EQ(auxRows(), expected);

    // Replaced: still one row of the band and kind.
    const std::string other = object(40, 9);
    ASSERT_EQ(DB_rasterband_set_serialized_object(conn, kRasbndObjTestColumn, 0, 6, 3, other.data(),
                                                  LONG(other.size()), 1),
              0);
    EXPECT_EQ(read(conn, 6, 3), other);
    EXPECT_EQ(insttest::one("SELECT count(*) FROM zel.zel_aux_9 WHERE rasterband_id = 6"), "1");

    // A negative length removes the object; none is read then, and a
    // removal of nothing is no failure.
    for (int i = 0; i < 2; ++i)
        ASSERT_EQ(DB_rasterband_set_serialized_object(conn, kRasbndObjTestColumn, 0, 5, 5, nullptr,
                                                      -1, 1),
                  0);
    EXPECT_EQ(read(conn, 5, 5), "<none>");
    EXPECT_EQ(read(conn, 7, 2), "<none>");
    EXPECT_EQ(insttest::one("SELECT count(*) FROM zel.zel_aux_9 WHERE rasterband_id = 5"), "4");

    // Without commit the row waits for the transaction.
    const std::string late = object(12, 4);
    ASSERT_EQ(DB_rasterband_set_serialized_object(conn, kRasbndObjTestColumn, 0, 8, 2, late.data(),
                                                  12, 0),
              0);
    EXPECT_EQ(read(conn, 8, 2), late);
    db_transaction_rollback(conn);
    EXPECT_EQ(read(conn, 8, 2), "<none>");

    // Rows shorter than their headers say come back as they are stored:
    // within the first reading, and past it.
    ASSERT_TRUE(insttest::raw("INSERT INTO zel.zel_aux_9 VALUES (9, 3, '\\x" +
                              hexOf(object(10, 1, 5000)) + "'::bytea)"));
    EXPECT_EQ(read(conn, 9, 3), object(10, 1, 5000));
    ASSERT_TRUE(insttest::raw("INSERT INTO zel.zel_aux_9 VALUES (9, 4, '\\x" +
                              hexOf(object(30000, 2, 40000)) + "'::bytea)"));
    EXPECT_EQ(read(conn, 9, 4), object(30000, 2, 40000));
    // A header no object can have: the first reading's bytes.
    ASSERT_TRUE(insttest::raw("INSERT INTO zel.zel_aux_9 VALUES (9, 2, '\\x" +
                              hexOf(object(5000, 3, 0x7fffffff)) + "'::bytea)"));
    EXPECT_EQ(read(conn, 9, 2), object(5000, 3, 0x7fffffff).substr(0, 4164));
}

TEST(DbRasterBandObject, RefusalsComeBeforeAnyStatement) {
    dbtest::LayerConn conn;
    oradrv::FakeOraSession* fake = dbtest::connectFake(
        conn, {{"rastercolumn_id = :rastercolumn_id", 0, {"RASTERCOLUMN_MASK"}, {{"131072"}}}});
    ASSERT_NE(fake, nullptr);
    ZES_wstrcpy(conn->instance_owner, u"ZEL");
    const char bytes[8] = {0, 0, 0, 8, 1, 2, 3, 4};
    void* data = reinterpret_cast<void*>(&conn);
    LONG length = -7;
    const size_t before = fake->calls().size();
    const struct {
        const char* what;
        int rc, expected;
    } cases[] = {
        {"kind 1",
         DB_rasterband_set_serialized_object(conn.get(), kRasbndObjTestColumn, 0, 1, 1, bytes, 8,
                                             0),
         -66},
        {"kind 7",
         DB_rasterband_get_serialized_object(conn.get(), kRasbndObjTestColumn, 0, 1, 7, &data,
                                             &length),
         -66},
        {"no bytes",
         DB_rasterband_set_serialized_object(conn.get(), kRasbndObjTestColumn, 0, 1, 2, nullptr, 8,
                                             0),
         -65},
        {"length 0",
         DB_rasterband_set_serialized_object(conn.get(), kRasbndObjTestColumn, 0, 1, 2, bytes, 0,
                                             0),
         -66},
        {"no outputs",
         DB_rasterband_get_serialized_object(conn.get(), kRasbndObjTestColumn, 0, 1, 2, nullptr,
                                             &length),
         -65},
        {"no connection",
         DB_rasterband_set_serialized_object(nullptr, kRasbndObjTestColumn, 0, 1, 2, bytes, 8, 0),
         -65},
    };
    for (const auto& k : cases)
        EXPECT_EQ(k.rc, k.expected) << k.what;
    EXPECT_EQ(data, nullptr);
    EXPECT_EQ(length, 0);
    EXPECT_EQ(fake->calls().size(), before);
    // The DBMS's raster type keeps statistics and colour maps in the
    // raster's metadata: a raster no row holds has none (-235); the other
    // kinds have no place there (-210); none reach the auxiliary table.
    EXPECT_EQ(
        DB_rasterband_set_serialized_object(conn.get(), kRasbndObjTestColumn, 0, 1, 2, bytes, 8, 0),
        -235);
    EXPECT_EQ(DB_rasterband_get_serialized_object(conn.get(), kRasbndObjTestColumn, 0, 1, 3, &data,
                                                  &length),
              -235);
    EXPECT_EQ(
        DB_rasterband_set_serialized_object(conn.get(), kRasbndObjTestColumn, 0, 1, 4, bytes, 8, 0),
        -210);
    EXPECT_EQ(DB_rasterband_get_serialized_object(conn.get(), kRasbndObjTestColumn, 0, 1, 6, &data,
                                                  &length),
              -210);
    for (const oradrv::FakeCall& call : fake->calls())
        EXPECT_EQ(call.sql.find("ZEL_AUX"), std::string::npos) << call.sql;
}

} // namespace

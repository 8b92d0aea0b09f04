// A user other than the instance owner, as a site makes one (a login with a
// schema of its own and the system privileges the engine asks of a user),
// served through the listener and by direct connect: his tables, his rows,
// their registration, and the owner's tables only as far as he was granted.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "SvDirectTree.h"
#include "ZelClientEnv.h"
#include "zelcoordref.h"
#include "zeldata.h"
#include "zellayerapi.h"
#include "zelschemaapi.h"
#include "zelstreamapi.h"

namespace svusers {

using namespace insttest;
using zelclient::rows;

// The engine user made for one test: a login role with a password drawn at
// random, a schema of its own and the system privileges of a user who makes
// tables; removed with what it made.
struct EngineUser {
    std::string name, password;
    bool ok = false;

    EngineUser() {
        name = "nonown_" + std::to_string(static_cast<long>(getpid()));
        password = dbtest::randomPassword();
        if (password.empty())
            return;
        remove();
        std::string upper = name;
        for (char& c : upper)
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        ok =
            raw("SET log_statement = 'none'; CREATE ROLE " + name + " LOGIN PASSWORD '" + password +
                "'; CREATE SCHEMA " + name + " AUTHORIZATION " + name + "; GRANT USAGE ON SCHEMA " +
                name + " TO PUBLIC; INSERT INTO oracompat.sys_privs VALUES ('" + upper +
                "', 'CREATE SESSION'), ('" + upper + "', 'CREATE TABLE'), ('" + upper +
                "', 'CREATE SEQUENCE') ON CONFLICT DO NOTHING");
    }
    ~EngineUser() { remove(); }
    void remove() {
        rows("SELECT 1 FROM pg_roles WHERE rolname = '" + name + "'").empty() ||
            raw("DROP OWNED BY " + name + " CASCADE; DROP ROLE " + name);
        raw("DELETE FROM oracompat.sys_privs WHERE grantee = upper('" + name + "')");
    }
    std::u16string user() const { return zelclient::wide(name); }
};

// The roads a user's connection takes.
enum class Road { Tcp, Local, Direct };

std::string roadName(const ::testing::TestParamInfo<Road>& info) {
    return info.param == Road::Tcp ? "Tcp" : info.param == Road::Local ? "Local" : "Direct";
}

class SvUsers : public ::testing::TestWithParam<Road> {
  protected:
    void SetUp() override {
        ZEL_CLIENT_NEED_INSTANCE();
        made_ = std::make_unique<EngineUser>();
        ASSERT_TRUE(made_->ok);
        if (GetParam() == Road::Direct)
            direct_ = std::make_unique<svtest::DirectTree>();
        else
            listener_ = std::make_unique<zelclient::ListenerRun>();
    }
    void TearDown() override {
        for (ZE_CONNECTION c : connections_)
            ZE_connection_free(c);
        connections_.clear();
        listener_.reset();
        direct_.reset();
        made_.reset();
    }

    // A connection of the user (or of the instance owner) on this test's
    // road: its code, the connection kept to be freed at the end.
    int connect(const std::u16string& who, const std::u16string& password, ZE_CONNECTION* c) {
        *c = nullptr;
        int rc = 0;
        if (GetParam() == Road::Direct) {
            ZE_ERROR err;
            std::memset(&err, 0, sizeof err);
            rc =
                ZE_connection_create(nullptr, "zel:oracle10g", nullptr, oradrv::toUtf8(who).c_str(),
                                     oradrv::toUtf8(password).c_str(), &err, c);
            EXPECT_EQ(rc, 0) << err.zel_error << " " << err.err_msg1 << " " << err.err_msg2;
        } else {
            zelclient::Connected r = zelclient::connectThrough(
                *listener_, GetParam() == Road::Tcp ? zelclient::Road::Tcp : zelclient::Road::Local,
                who.c_str(), password);
            rc = r.rc;
            *c = r.c;
            EXPECT_EQ(rc, 0) << r.err.zel_error << " " << oradrv::toUtf8(r.err.err_msg1) << " "
                             << oradrv::toUtf8(r.err.err_msg2);
        }
        if (*c != nullptr)
            connections_.push_back(*c);
        return rc;
    }

    // A statement run on a stream of its own (*s, to be freed): 0 or its code.
    static int executed(ZE_CONNECTION c, const char16_t* sql, ZE_STREAM* s) {
        *s = nullptr;
        int rc = ZE_stream_create(c, s);
        if (rc == 0)
            rc = ZE_stream_prepare_sqlW(*s, sql);
        if (rc == 0)
            rc = ZE_stream_execute(*s);
        return rc;
    }
    // A statement without rows: 0 or its code.
    static int run(ZE_CONNECTION c, const char16_t* sql) {
        ZE_STREAM s = nullptr;
        const int rc = executed(c, sql, &s);
        if (s != nullptr)
            ZE_stream_free(s);
        return rc;
    }
    // The rows of a two-column query (an integer and a text) as "id name",
    // or the code of its failure as "error <code>".
    static std::vector<std::string> select(ZE_CONNECTION c, const char16_t* sql) {
        std::vector<std::string> out;
        ZE_STREAM s = nullptr;
        int rc = executed(c, sql, &s);
        while (rc == 0 && (rc = ZE_stream_fetch(s)) == 0) {
            LONG id = 0;
            CHAR name[41] = {0};
            EXPECT_EQ(ZE_stream_get_integer(s, 1, &id), 0);
            EXPECT_EQ(ZE_stream_get_string(s, 2, name), 0);
            out.push_back(std::to_string(id) + " " + name);
        }
        if (rc != 0 && rc != ZE_FINISHED)
            out.push_back("error " + std::to_string(rc));
        if (s != nullptr)
            ZE_stream_free(s);
        return out;
    }

    const EngineUser& user() const { return *made_; }

  private:
    std::unique_ptr<EngineUser> made_;
    std::unique_ptr<zelclient::ListenerRun> listener_;
    std::unique_ptr<svtest::DirectTree> direct_;
    std::vector<ZE_CONNECTION> connections_;
};

// The permission bit of SELECT in a table grant.
constexpr LONG kSelect = 2;

TEST_P(SvUsers, AUserMakesFillsAndReadsHisTableAndReadsTheOwnersOnlyWhenGranted) {
    const std::u16string pw = zelclient::wide(user().password);
    ZE_CONNECTION c = nullptr;
    ASSERT_EQ(connect(user().user(), pw, &c), 0);
    // His session's process row stands in the instance.
    std::string upper = user().name;
    for (char& ch : upper)
        ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    EXPECT_EQ(rows("SELECT COUNT(*) FROM zel.process_information WHERE owner = '" + upper + "'"),
              std::vector<std::string>{"1"});

    // His table, made and registered, filled and read back.
    const ZE_COLUMN_DEFW cols[] = {zelclient::columnDef(u"ID", ZE_INT32_TYPE, 10, 0, 0),
                                   zelclient::columnDef(u"NAME", ZE_STRING_TYPE, 40)};
    ASSERT_EQ(ZE_table_createW(c, u"nu_roads", 2, cols, u"DEFAULTS"), 0);
    EXPECT_EQ(rows("SELECT table_name FROM zel.table_registry WHERE owner = '" + upper + "'"),
              std::vector<std::string>{"NU_ROADS"});
    ASSERT_EQ(run(c, u"INSERT INTO nu_roads (id, name) VALUES (1, 'Main')"), 0);
    ASSERT_EQ(run(c, u"INSERT INTO nu_roads (id, name) VALUES (2, 'Mill')"), 0);
    EXPECT_EQ(select(c, u"SELECT id, name FROM nu_roads ORDER BY id"),
              (std::vector<std::string>{"1 Main", "2 Mill"}));

    // The owner's table: refused until the owner grants SELECT.
    ZE_CONNECTION owner = nullptr;
    ASSERT_EQ(connect(u"zel", passwordOf("zel"), &owner), 0);
    ZE_table_deleteW(owner, u"nu_secret");
    ASSERT_EQ(ZE_table_createW(owner, u"nu_secret", 2, cols, u"DEFAULTS"), 0);
    ASSERT_EQ(run(owner, u"INSERT INTO nu_secret (id, name) VALUES (7, 'vault')"), 0);
    const std::vector<std::string> refused = select(c, u"SELECT id, name FROM zel.nu_secret");
    ASSERT_EQ(refused.size(), 1u);
    EXPECT_NE(refused[0].find("error"), std::string::npos) << refused[0];
    ASSERT_EQ(ZE_table_grant_accessW(owner, u"nu_secret", kSelect, 0, user().user().c_str()), 0);
    EXPECT_EQ(select(c, u"SELECT id, name FROM zel.nu_secret"),
              std::vector<std::string>{"7 vault"});

    EXPECT_EQ(ZE_table_deleteW(c, u"nu_roads"), 0);
    EXPECT_EQ(ZE_table_deleteW(owner, u"nu_secret"), 0);
    EXPECT_TRUE(
        rows("SELECT table_name FROM zel.table_registry WHERE owner = '" + upper + "'").empty());
}

// A layer of zel's or the user's on a table of two columns (the table made
// first): 0 or the first failure.
int makeLayer(ZE_CONNECTION c, const char16_t* table) {
    ZE_table_deleteW(c, table);
    const ZE_COLUMN_DEFW cols[] = {zelclient::columnDef(u"ID", ZE_INT32_TYPE, 10, 0, 0),
                                   zelclient::columnDef(u"NAME", ZE_STRING_TYPE, 20)};
    int rc = ZE_table_createW(c, table, 2, cols, nullptr);
    ZE_COORDREF ref = nullptr;
    ZE_LAYERINFO l = nullptr;
    const ZE_ENVELOPE box{-116.05, 44.35, -104.04, 49.0};
    if (rc == 0)
        rc = ZE_coordref_create(&ref);
    if (rc == 0)
        rc = ZE_coordref_set_xy(ref, -400, -400, 1000000);
    if (rc == 0)
        rc = ZE_layerinfo_create(ref, &l);
    if (rc == 0)
        rc = ZE_layerinfo_set_spatial_columnW(l, table, u"SHAPE");
    if (rc == 0)
        rc = ZE_layerinfo_set_shape_types(l, 0x4 | 0x8 | 0x40000);
    if (rc == 0)
        rc = ZE_layerinfo_set_storage_type(l, 0x1000000);
    if (rc == 0)
        rc = ZE_layerinfo_set_grid_sizes(l, 1, 0, 0);
    if (rc == 0)
        rc = ZE_layerinfo_set_envelope(l, &box);
    if (rc == 0)
        rc = ZE_layer_create(c, l, 0, 0);
    if (l != nullptr)
        ZE_layerinfo_free(l);
    if (ref != nullptr)
        ZE_coordref_free(ref);
    return rc;
}

// A search of the user's layer whose filter names a row of the owner's layer
// by its id: refused (-25) until the owner grants SELECT on his layer; then
// the row is looked for by the table's row-id column (this table has none:
// -186). The layer's revoke takes the rights of its side tables too.
TEST_P(SvUsers, AnIdFilterOnTheOwnersLayerNeedsItsSelectGrant) {
    ZE_CONNECTION c = nullptr, owner = nullptr;
    ASSERT_EQ(connect(user().user(), zelclient::wide(user().password), &c), 0);
    ASSERT_EQ(connect(u"zel", passwordOf("zel"), &owner), 0);
    ASSERT_EQ(makeLayer(owner, u"nu_zones"), 0);
    ASSERT_EQ(makeLayer(c, u"nu_spots"), 0);

    auto constrain = [&c] {
        ZE_STREAM q = nullptr;
        int rc = ZE_stream_create(c, &q);
        const WCHAR* ids[] = {u"ID"};
        WCHAR* tables[] = {const_cast<WCHAR*>(u"nu_spots")};
        ZE_SQL_CONSTRUCTW construct{1, tables, nullptr};
        if (rc == 0)
            rc = ZE_stream_queryW(q, 1, ids, &construct);
        ZE_FILTER f{};
        ZES_wstrcpy(f.table, u"nu_spots");
        ZES_wstrcpy(f.column, u"SHAPE");
        f.filter_type = ZE_ID_FILTER;
        f.id = 1;
        ZES_wstrcpy(f.id_table, u"ZEL.NU_ZONES");
        f.method = SM_ET_OR_AI;
        f.truth = TRUE;
        if (rc == 0)
            rc = ZE_stream_set_spatial_constraintsW(q, 2, 0, 1, &f);
        if (q != nullptr)
            ZE_stream_free(q);
        return rc;
    };
    EXPECT_EQ(constrain(), -25);
    ASSERT_EQ(
        ZE_layer_grant_accessW(owner, u"nu_zones", u"SHAPE", kSelect, 0, user().user().c_str()), 0);
    // The grant reaches the layer's side tables; the user's next connection
    // has the grant.
    const std::string sides = "SELECT has_table_privilege('" + user().name +
                              "', c.oid, 'SELECT') FROM pg_class c JOIN pg_namespace n ON n.oid "
                              "= c.relnamespace WHERE n.nspname = 'zel' AND c.relname IN ";
    const std::string zone = rows("SELECT layer_id FROM zel.layers WHERE table_name = "
                                  "'NU_ZONES'")
                                 .at(0);
    EXPECT_EQ(rows(sides + "('f" + zone + "', 's" + zone + "')"),
              (std::vector<std::string>{"t", "t"}));
    ZE_CONNECTION before = c;
    ASSERT_EQ(connect(user().user(), zelclient::wide(user().password), &c), 0);
    EXPECT_EQ(constrain(), -186);
    // Revoked, the side tables' rights go with the business table's.
    ASSERT_EQ(ZE_layer_revoke_accessW(owner, u"nu_zones", u"SHAPE", kSelect, user().user().c_str()),
              0);
    EXPECT_EQ(rows(sides + "('nu_zones', 'f" + zone + "', 's" + zone + "')"),
              (std::vector<std::string>{"f", "f", "f"}));
    EXPECT_EQ(ZE_layer_deleteW(before, u"nu_spots", u"SHAPE"), 0);
    EXPECT_EQ(ZE_table_deleteW(before, u"nu_spots"), 0);

    EXPECT_EQ(ZE_layer_deleteW(owner, u"nu_zones", u"SHAPE"), 0);
    EXPECT_EQ(ZE_table_deleteW(owner, u"nu_zones"), 0);
}

INSTANTIATE_TEST_SUITE_P(Roads, SvUsers, ::testing::Values(Road::Tcp, Road::Local, Road::Direct),
                         roadName);

} // namespace svusers

// The server and its database layer built for the Oracle 9i client: the
// layer's 9i forms (release text, character binds, the one-call LOB read,
// collection reads) against the test database and the scripted driver, and
// the 9i server library loaded by a direct connect, end to end.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "DbEditTestEnv.h"
#include "FakeOraDriver.h"
#include "SvTestInstance.h"
#include "ZelRunSql.h"
#include "dbconn.h"
#include "dbinsert.h"
#include "dbobject.h"
#include "dbrev.h"
#include "dbvalue_charbind.h"
#include "zelconn.h"
#include "zelconninfo.h"
#include "zelcreate.h"
#include "zelerror.h"
#include "zelstreamapi.h"

namespace {

using namespace edittest;

// A text of n characters, not all of them ASCII.
std::u16string longText(size_t n, char16_t first) {
    std::u16string t;
    for (size_t k = 0; k < n; ++k)
        t.push_back(k % 97 == 0 ? u'\u00e9' : char16_t(first + k % 26));
    return t;
}

// The bind of a placeholder of the stream's edit statement, as the driver
// holds it.
const oradrv::BindSpec* editBind(EditEnv& env, const char* name) {
    DB_EditStream* e = env.stream->edit;
    if (e == nullptr || e->sda.stmthp == nullptr)
        return nullptr;
    return e->sda.stmthp->boundSpec(name);
}

void expectNational(const oradrv::BindSpec* b, int32_t length, const char* what) {
    ASSERT_NE(b, nullptr) << what;
    EXPECT_EQ(b->size, length) << what;
    EXPECT_EQ(b->charsetForm, 2) << what;
    EXPECT_EQ(b->charsetId, 1000) << what;
    EXPECT_EQ(b->maxDataSize, length) << what;
}

// The database counts a VARCHAR2's bytes and an NVARCHAR2's characters.
const char kTable[] = "CREATE TABLE edit_9i (id NUMBER(10) NOT NULL, s VARCHAR2(4000), "
                      "ns NVARCHAR2(3000), b BLOB)";

std::vector<ZE_COLUMN_DEFW> tableDefs(bool blob) {
    std::vector<ZE_COLUMN_DEFW> defs = {columnDef("ID", ZE_INT32_TYPE),
                                        columnDef("S", ZE_STRING_TYPE, 3000),
                                        columnDef("NS", ZE_NSTRING_TYPE, 3000)};
    if (blob)
        defs.push_back(columnDef("B", ZE_BLOB_TYPE));
    return defs;
}

} // namespace

// The 9i client has no XML DB support: a GeoRaster's metadata document is
// built but not loaded into its object, and band objects are not edited in
// it.
TEST(Ora9iLayer, TheClientHasNoXmlDbSupport) {
    EXPECT_EQ(db_oci_xml_db_available(), 0);
}

TEST(Ora9iLayer, TheReleaseTextNamesOracle9i) {
    char identification[DB_REV_TEXT_LEN] = {}, date[DB_REV_TEXT_LEN] = {},
         build[DB_REV_TEXT_LEN] = {};
    DB_dbms_get_rev(identification, date, build);
    EXPECT_STREQ(identification, " for Oracle9i");
    EXPECT_STREQ(build, "Build 1173");
}

// Only a character bind (type 1) longer than 4000 bytes is capped; only a
// string or nstring column bound as characters is made national.
TEST(Ora9iLayer, OnlyCharacterBindsAreCappedAndOnlyStringsBoundAsCharactersMadeNational) {
    const struct {
        uint16_t type;
        int32_t computed, expected;
    } lengths[] = {{1, 6002, 4000}, {1, 4000, 4000},    {1, 202, 202}, {5, 6002, 6002},
                   {9, 9000, 9000}, {24, 70000, 70000}, {113, 8, 8}};
    for (const auto& c : lengths)
        EXPECT_EQ(db_char_bind_length(c.type, c.computed), c.expected)
            << c.type << "/" << c.computed;

    ORA_NEED_PG();
    freshTable("bind_9i", "CREATE TABLE bind_9i (a VARCHAR2(10), b NVARCHAR2(10), c NUMBER(10))");
    EditEnv env(true);
    DB_SDA_DEF sda;
    db_sda_init(env.conn.get(), &sda);
    sda.nbnd_cols = 3;
    ASSERT_EQ(db_sda_prepare_stmt(&sda, u"INSERT INTO bind_9i VALUES (:a1, :a2, :a3)"), 0);
    WCHAR text[11] = u"abc";
    int32_t number = 7;
    int16_t ind = 0;
    uint16_t len = 6;
    const struct {
        const char* name;
        LONG zel_type;
        uint16_t oci_type;
        bool national;
    } binds[] = {{":a1", ZE_STRING_TYPE, 1, true},
                 {":a2", ZE_NSTRING_TYPE, 5, false},
                 {":a3", ZE_INT32_TYPE, 3, false}};
    for (const auto& b : binds) {
        void* value = b.oci_type == 3 ? static_cast<void*>(&number) : static_cast<void*>(text);
        const int32_t size = b.oci_type == 3 ? 4 : 22;
        ASSERT_EQ(db_sda_bind_by_name(&sda, b.name, value, size, b.oci_type, &ind, &len), 0);
        ASSERT_EQ(db_char_bind_national(env.stream, &sda, b.name, b.zel_type, b.oci_type, size,
                                        DB_CHARBIND_SINGLE),
                  0);
        const oradrv::BindSpec* spec = sda.stmthp->boundSpec(b.name);
        ASSERT_NE(spec, nullptr);
        EXPECT_EQ(spec->charsetForm, b.national ? 2 : 0) << b.name;
        EXPECT_EQ(spec->maxDataSize, b.national ? size : 0) << b.name;
    }
    db_sda_free(&sda);
}

// A 3000-character string is bound with 4000 (not 6002) and the national
// attributes, in single rows and in buffered arrays; the text reaches the
// table whole, and a BLOB beside it is never capped.
TEST(Ora9iLayer, LongStringsAreBoundNationallyWithTheCapAndArriveWhole) {
    ORA_NEED_PG();
    PgReader db;
    const std::u16string s = longText(3000, u'a'), ns = longText(3000, u'A');
    for (int buffered : {0, 1}) {
        SCOPED_TRACE(buffered);
        freshTable("edit_9i", kTable);
        EditEnv env(true);
        env.conn->unicode_charset_id = 1000; // UTF-16 binds, as the instance open sets
        // A BLOB makes every row a single row.
        const std::vector<ZE_COLUMN_DEFW> defs = tableDefs(buffered == 0);
        Names names(defs);
        ASSERT_EQ(DB_stream_init_insert_table(env.stream, u"POSTGRES.EDIT_9I", nullptr, 0,
                                              int16_t(defs.size()), names.ptrs.data(), nullptr),
                  0);
        ASSERT_EQ(
            DB_stream_init_array_insert(env.stream, int16_t(defs.size()), defs.data(), buffered),
            0);
        expectNational(editBind(env, ":a2"), 4000, "string");
        expectNational(editBind(env, ":a3"), 4000, "nstring");
        const oradrv::BindSpec* id = editBind(env, ":a1");
        ASSERT_NE(id, nullptr);
        EXPECT_EQ(id->charsetForm, 0);

        std::string bytes(9000, '\0');
        for (size_t k = 0; k < bytes.size(); ++k)
            bytes[k] = char(k * 7 % 251);
        for (int32_t row = 1; row <= 2; ++row) {
            std::u16string sv = s, nsv = ns;
            ZE_BLOB_INFO blob = {LONG(bytes.size()), bytes.data()};
            int16_t ind[4] = {2, 2, 2, 2};
            void* values[4] = {&row, sv.data(), nsv.data(), &blob};
            ASSERT_EQ(DB_stream_execute_insert_table(env.stream, ind, values, buffered, 0), 0);
        }
        if (buffered) {
            ASSERT_EQ(DB_stream_flush_buffered_inserts(env.stream), 0);
        } else {
            // The BLOB was bound at execute with its whole length.
            const oradrv::BindSpec* b = editBind(env, ":a4");
            ASSERT_NE(b, nullptr);
            EXPECT_EQ(b->size, 9000);
            EXPECT_EQ(b->charsetForm, 0);
        }
        ASSERT_EQ(db_transaction_commit(env.conn.get()), 0);
        auto rows = db.rows("SELECT id, s, ns, length(s), length(ns), encode(b, 'hex') "
                            "FROM edit_9i ORDER BY id");
        ASSERT_EQ(rows.size(), 2u);
        for (const auto& r : rows) {
            EXPECT_EQ(r[3], "3000");
            EXPECT_EQ(r[4], "3000");
            EXPECT_TRUE(r[1] == utf8(s)) << "the string is not whole";
            EXPECT_TRUE(r[2] == utf8(ns)) << "the nstring is not whole";
            EXPECT_TRUE(r[5] == (buffered ? std::string("<null>") : hex(bytes)));
        }
    }
}

// Attributes the driver refuses fail the bind's set-up with -51 and the
// Oracle error recorded; nothing is written.
TEST(Ora9iLayer, ARefusedBindAttributeFailsTheSetUp) {
    ORA_NEED_PG();
    PgReader db;
    freshTable("edit_9i", kTable);
    EditEnv env(true);
    env.conn->unicode_charset_id = 999; // no character set the driver knows
    const std::vector<ZE_COLUMN_DEFW> defs = tableDefs(false);
    Names names(defs);
    ASSERT_EQ(DB_stream_init_insert_table(env.stream, u"POSTGRES.EDIT_9I", nullptr, 0,
                                          int16_t(defs.size()), names.ptrs.data(), nullptr),
              0);
    EXPECT_EQ(DB_stream_init_array_insert(env.stream, int16_t(defs.size()), defs.data(), 0), -51);
    EXPECT_EQ(env.stream->xerr.ext_error, 12715);
    EXPECT_EQ(db.one("SELECT count(*) FROM edit_9i"), "0");
}

// A national bind counts characters: a value within its maximum goes whole,
// a longer one is refused, never cut.
TEST(Ora9iDriver, NationalBindsCountCharactersAndRefuseWhatIsTooLong) {
    oradrv::FakeOraSession fake(true);
    fake.expect({"INSERT", 0, {}, {}, 1});
    ASSERT_EQ(fake.open({"zel", "x", ""}), oradrv::kSuccess);
    auto st = fake.newStatement();
    ASSERT_EQ(st->prepare("INSERT INTO t (s) VALUES (:a1)"), oradrv::kSuccess);
    std::u16string text = u"abcdef";
    uint16_t len = 0;
    oradrv::BindSpec spec;
    spec.value = text.data();
    spec.size = 4;
    spec.type = oradrv::ext::CHR;
    spec.alen = &len;
    spec.charsetForm = 2;
    spec.charsetId = 1000;
    spec.maxDataSize = 4;
    ASSERT_EQ(st->bindByName(":a1", spec), oradrv::kSuccess);
    len = 8; // four characters: 8 bytes of UTF-16 in a bind of 4
    EXPECT_EQ(st->execute(1, oradrv::ExecMode::Default), oradrv::kSuccess);
    len = 10;
    EXPECT_EQ(st->execute(1, oradrv::ExecMode::Default), oradrv::kError);
    EXPECT_EQ(st->error().code, 12899);
    ASSERT_EQ(fake.calls().size(), 1u);
    EXPECT_EQ(fake.calls()[0].binds, (std::vector<std::vector<std::string>>{{"abcd"}}));
    // A form or character set the driver does not know is refused.
    spec.charsetForm = 3;
    EXPECT_EQ(st->bindByName(":a1", spec), oradrv::kError);
    spec.charsetForm = 2;
    spec.charsetId = 17;
    EXPECT_EQ(st->bindByName(":a1", spec), oradrv::kError);
    EXPECT_EQ(st->error().code, 12715);
}

// The one-call LOB read: a CLOB's characters come back counted in bytes of
// UTF-16, a BLOB's bytes as they are; a short buffer asks for more.
TEST(Ora9iLayer, OneCallLobReadsGiveClobAmountsInBytes) {
    _DB_ConnectionRecord conn{};
    conn.unicode_charset_id = 1000;
    DB_SDA_DEF sda;
    db_sda_init(&conn, &sda);
    OCILobLocator clob;
    clob.character = true;
    clob.text = u"0123456789";
    OCILobLocator nclob = clob;
    nclob.national = true;
    OCILobLocator blob;
    blob.bytes = "abcdefghij";
    const struct {
        OCILobLocator* lob;
        int type;
        uint64_t buffer, amount;
        int rc;
        uint64_t got;
    } cases[] = {
        {&clob, ZE_CLOB_TYPE, 100, 10, 0, 20},   {&clob, ZE_CLOB_TYPE, 100, 0, 0, 20},
        {&nclob, ZE_NCLOB_TYPE, 100, 10, 0, 20}, {&blob, ZE_BLOB_TYPE, 100, 10, 0, 10},
        {&clob, ZE_CLOB_TYPE, 8, 10, 99, 8},     {&clob, ZE_NCLOB_TYPE, 100, 10, 24806, 0},
    };
    for (const auto& c : cases) {
        std::vector<char> buf(c.buffer);
        uint64_t amount = c.amount;
        EXPECT_EQ(db_sda_LOB_read2(&sda, c.lob, buf.data(), buf.size(), 1, &amount, c.type), c.rc)
            << c.type << "/" << c.buffer;
        EXPECT_EQ(amount, c.got) << c.type << "/" << c.buffer;
        if (c.lob == &clob && c.rc == 0) {
            EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(buf.data()), 10),
                      u"0123456789");
        }
    }
    uint64_t amount = 5;
    std::vector<char> buf(100);
    EXPECT_EQ(db_sda_LOB_read2(&sda, &blob, buf.data(), buf.size(), 11, &amount, ZE_BLOB_TYPE),
              1403);
    EXPECT_EQ(amount, 0u);
    // Nothing of this build reads a collection as one array.
    uint32_t count = 3;
    EXPECT_EQ(db_oci_get_element_array(&conn, nullptr, 0, nullptr, nullptr, nullptr, &count), 0);
}

// ---- The 9i server, loaded by a direct connect ----------------------------------------

namespace {

// An install tree holding the 9i server library, the client's directory of
// server libraries; its sessions reach the test database.
struct Direct9iTree {
    insttest::TempHome home;
    Direct9iTree() {
        mkdir((home.path + "/lib").c_str(), 0700);
        EXPECT_EQ(symlink(TARNEX9I_LIBRARY, (home.path + "/lib/libtarnexora9i92.so").c_str()), 0);
        ZES_set_tarnex_directory(home.path.c_str());
        setenv("PGHOST", oratest::PgTestDb::get().host.c_str(), 1);
        setenv("PGDATABASE", oratest::PgTestDb::get().database.c_str(), 1);
    }
    ~Direct9iTree() {
        ZES_set_tarnex_directory(nullptr);
        unsetenv("PGDATABASE");
    }
};

using zelclient::runSql;

} // namespace

// The server announces its layer " for Oracle9i", and rows with strings of
// 3000 characters, single and buffered, read back whole.
TEST(Ora9iServer, ADirectConnectAnnouncesOracle9iAndKeepsLongStringsWhole) {
    ORA_NEED_PG();
    svtest::installOnce();
    ASSERT_FALSE(HasFatalFailure());
    Direct9iTree tree;
    const std::string pw = oradrv::toUtf8(insttest::passwordOf("zel"));
    ZE_ERROR err;
    std::memset(&err, 0, sizeof err);
    ZE_CONNECTION c = nullptr;
    ASSERT_EQ(ZE_connection_create(nullptr, "zel:oracle9i", nullptr, "zel", pw.c_str(), &err, &c),
              0)
        << err.err_msg1;
    ZE_RELEASE rel;
    std::memset(&rel, 0, sizeof rel);
    ASSERT_EQ(ZE_connection_get_release(c, &rel), 0);
    const std::string desc = rel.desc;
    EXPECT_NE(desc.find(" for Oracle9i Build "), std::string::npos) << desc;

    runSql(c, u"DROP TABLE ora9i_rows");
    ASSERT_EQ(runSql(c, u"CREATE TABLE ora9i_rows (id NUMBER(10) NOT NULL, s VARCHAR2(4000))"), 0);
    const std::u16string text = longText(3000, u'k');
    ZE_STREAM s = nullptr;
    ASSERT_EQ(ZE_stream_create(c, &s), 0);
    const WCHAR* cols[] = {u"id", u"s"};
    for (LONG id = 1; id <= 4; ++id) {
        if (id == 1 || id == 3) {
            if (id == 3) {
                ASSERT_EQ(ZE_stream_close(s, TRUE), 0);
            }
            ASSERT_EQ(ZE_stream_insert_tableW(s, u"ora9i_rows", 2, cols), 0);
            ASSERT_EQ(ZE_stream_set_write_mode(s, id == 3 ? TRUE : FALSE), 0);
        }
        ASSERT_EQ(ZE_stream_set_integer(s, 1, &id), 0);
        ASSERT_EQ(ZE_stream_set_stringW(s, 2, text.c_str()), 0);
        ASSERT_EQ(ZE_stream_execute(s), 0) << id;
    }
    ASSERT_EQ(ZE_stream_flush_buffered_writes(s), 0);
    ASSERT_EQ(ZE_stream_close(s, TRUE), 0);
    ASSERT_EQ(ZE_stream_prepare_sqlW(s, u"SELECT id, s FROM ora9i_rows ORDER BY id"), 0);
    ASSERT_EQ(ZE_stream_execute(s), 0);
    std::vector<WCHAR> got(4001);
    for (LONG want = 1; want <= 4; ++want) {
        ASSERT_EQ(ZE_stream_fetch(s), 0);
        LONG id = 0;
        ASSERT_EQ(ZE_stream_get_integer(s, 1, &id), 0);
        EXPECT_EQ(id, want);
        ASSERT_EQ(ZE_stream_get_stringW(s, 2, got.data()), 0);
        EXPECT_TRUE(std::u16string(got.data()) == text) << "row " << id << " is not whole";
    }
    EXPECT_EQ(ZE_stream_fetch(s), ZE_FINISHED);
    EXPECT_EQ(ZE_stream_free(s), 0);
    runSql(c, u"DROP TABLE ora9i_rows");
    EXPECT_EQ(ZE_connection_free(c), 0);
}

// What the DB2 layer answers about its DBMS.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "Db2TestEnv.h"
#include "dbconn.h"
#include "dbconnect.h"
#include "dbdbms.h"
#include "dbname.h"
#include "zelrecdefs.h"
#include "zelwstr.h"

namespace {

// The answers come from constants or from fields of a record that was never connected, so this
// test needs no cluster.
TEST(Db2Dbms, PropertiesAnswered) {
    EXPECT_STREQ(DB_dbms_get_name(), "DB2/Extended");
    // DB2CODEPAGE and its terminator fill the 12 bytes exactly. The call gets no size, so the
    // caller must provide the room.
    char nls[12];
    EXPECT_EQ(DB_dbms_get_nlsenv(nls), 0);
    EXPECT_STREQ(nls, "DB2CODEPAGE");
    EXPECT_EQ(DB_get_dbms_nlsenv(nls), 0);
    EXPECT_STREQ(nls, "DB2CODEPAGE");
    EXPECT_EQ(DB_dbms_get_properties(), 106);

    LONG rules = 0;
    // The marker text and the 0 in rules show that a refused call writes to neither output: both
    // pointers are required, and one null gives -66.
    WCHAR separators[16] = u"untouched";
    EXPECT_EQ(DB_dbms_get_qualify_rules(nullptr, separators), -66);
    EXPECT_EQ(std::u16string(separators), u"untouched");
    EXPECT_EQ(DB_dbms_get_qualify_rules(&rules, nullptr), -66);
    EXPECT_EQ(rules, 0);
    EXPECT_EQ(DB_dbms_get_qualify_rules(&rules, separators), 0);
    EXPECT_EQ(rules, 63);
    EXPECT_EQ(std::u16string(separators), u"...");

    // make_unique value-initialises the record, and the test fills in only the fields the calls
    // need.
    auto conn = std::make_unique<_DB_ConnectionRecord>();
    ZES_wstrcpy(conn->current_database, u"ZEL");
    EXPECT_EQ(DB_dbms_is_case_sensitive(conn.get()), 0);
    WCHAR current[DB_DBNAME_UNITS];
    EXPECT_EQ(DB_database_get_current(conn.get(), current), 0);
    EXPECT_EQ(std::u16string(current), u"ZEL");
    LONG count = 0;
    WCHAR** names = nullptr;
    ASSERT_EQ(DB_database_list(conn.get(), &count, &names), 0);
    ASSERT_EQ(count, 1);
    EXPECT_EQ(std::u16string(names[0]), u"ZEL");
    // The caller owns both the array and the names in it. The name has to be freed first, as its
    // pointer is stored in the array.
    std::free(names[0]);
    std::free(names);
    EXPECT_EQ(DB_database_use(conn.get(), u"OTHER"), 0);

    char format[32];
    db_get_spcol_format_str(format);
    EXPECT_STREQ(format, " DB2GSE.%s");
    char lib[16];
    db_get_udfname(lib);
    EXPECT_STREQ(lib, "zelsrvsp");
    db_get_udffunc(lib);
    EXPECT_STREQ(lib, "zelsrvfn");
    // The part after the last dot is returned, and a name without a dot comes back whole.
    EXPECT_EQ(std::u16string(db_unqualified_spatial_column(u"GIS.ROADS.SHAPE")), u"SHAPE");
    EXPECT_EQ(std::u16string(db_unqualified_spatial_column(u"SHAPE")), u"SHAPE");
    db_set_zel_id(conn.get(), 12);
    EXPECT_EQ(conn->zel_id, 12);

    // Operations with nothing to do on DB2.
    EXPECT_EQ(DB_open_super_security(conn.get()), 0);
    EXPECT_EQ(DB_connected_w_super_password(conn.get()), 1);
    EXPECT_EQ(DB_check_special_privileges(conn.get()), 0);
    EXPECT_EQ(DB_initialize_new_thread(), 0);
    EXPECT_EQ(DB_convert_binary_layer(conn.get(), nullptr, 1, nullptr, nullptr, nullptr, nullptr),
              0);
    EXPECT_EQ(DB_convert_binary_table(conn.get(), u"T", 1, nullptr), 0);
    EXPECT_EQ(DB_stgeom_check_metadata(conn.get(), nullptr), 0);
    EXPECT_EQ(DB_stgeom_create_index(conn.get(), nullptr), 0);
    EXPECT_EQ(db_instance_is_sqlexpress_edition(conn.get()), 0);
    // Starts at 5 so that the 0 written by the call can be seen.
    int32_t cols = 5;
    EXPECT_EQ(db_get_num_cols_from_dbms_types(nullptr, &cols), 0);
    EXPECT_EQ(cols, 0);
}

// Plays the server's registration lookup. It knows one table, GIS.ROADS, answers -220 for others
// and fills in just the row id column.
int dbmRegistrationByName(void*, const WCHAR* table, ZE_REGINFO* reg) {
    if (ZES_wstrcmp(table, u"GIS.ROADS") != 0)
        return -220;
    ZES_wstrcpy(reg->rowid_column, u"OBJECTID");
    return 0;
}

// Kinds 2 and 12 become a function call around the column, 13 becomes the name of the table's row
// id column, and 14 is out of range.
TEST(Db2Dbms, ShapeAttributeNames) {
    auto conn = std::make_unique<_DB_ConnectionRecord>();
    ZES_wstrcpy(conn->current_user, u"GIS");
    WCHAR out[DB_NAME_OUT_UNITS];
    EXPECT_EQ(DB_dbms_shape_attr_name_resolve(conn.get(), u"roads", u"SHAPE", 2, out), 0);
    EXPECT_EQ(std::u16string(out), u"DB2GSE.ST_MinX(SHAPE)");
    EXPECT_EQ(DB_dbms_shape_attr_name_resolve(conn.get(), u"roads", u"SHAPE", 12, out), 0);
    EXPECT_EQ(std::u16string(out), u"DB2GSE.ZelAnnotation(SHAPE)");
    // Kind 13 needs the registration, so it fails as long as no lookup is installed.
    EXPECT_EQ(DB_dbms_shape_attr_name_resolve(conn.get(), u"roads", u"SHAPE", 13, out), -220);
    // The cast fits the stub into the general callback type. Its parameters must match the type it
    // is finally called through, or the call is undefined.
    conn->server_link.CB_registration_get_by_name =
        reinterpret_cast<DB_ServerCallback>(&dbmRegistrationByName);
    // The table is given as roads, but the stub answers to GIS.ROADS, so the owner from
    // current_user must have been added before the lookup.
    EXPECT_EQ(DB_dbms_shape_attr_name_resolve(conn.get(), u"roads", u"SHAPE", 13, out), 0);
    EXPECT_EQ(std::u16string(out), u"OBJECTID");
    EXPECT_EQ(DB_dbms_shape_attr_name_resolve(conn.get(), u"roads", u"SHAPE", 14, out), -66);
}

// The checks and the statement text are tested without a database; the grants themselves then run
// on the cluster.
TEST(Db2Dbms, RoutineGrants) {
    auto offline = std::make_unique<_DB_ConnectionRecord>();
    // Kinds and names are checked before anything runs.
    EXPECT_EQ(db_routine_grant_access(offline.get(), u"ZEL.F1", 5, u"BOB", 0), -66);
    EXPECT_EQ(db_routine_grant_access(offline.get(), u"ZEL.F1", 0, u"BOB", 0), -66);
    // Names become part of the statement text and cannot be passed as parameters, so one with a
    // semicolon, blanks or parentheses is refused with -322.
    EXPECT_EQ(db_routine_grant_access(offline.get(), u"ZEL.F1", 1, u"BOB; DROP TABLE X", 0), -322);
    EXPECT_EQ(db_routine_grant_access(offline.get(), u"F1()", 1, u"BOB", 0), -322);

    struct Case {
        int kind;
        const char16_t* grantee;
        int option;
        const char16_t* text;
    };
    // The kind selects the word before the routine name. PUBLIC is recognised in any case and
    // keeps its spelling, and other grantees get the word USER in front.
    const Case cases[] = {
        {1, u"BOB", 0, u"GRANT EXECUTE ON FUNCTION ZEL.F1 TO USER BOB"},
        {2, u"PuBlIc", 0, u"GRANT EXECUTE ON SPECIFIC ZEL.F1 TO PuBlIc"},
        {3, u"bob", 1, u"GRANT EXECUTE ON PROCEDURE ZEL.F1 TO USER bob WITH GRANT OPTION"},
        {4, u"PUBLIC", 1, u"GRANT EXECUTE ON ROUTINE ZEL.F1 TO PUBLIC WITH GRANT OPTION"},
    };
    for (const Case& c : cases) {
        WCHAR text[256];
        ASSERT_EQ(db_routine_grant_text(u"ZEL.F1", c.kind, c.grantee, c.option, text, 256), 0);
        EXPECT_EQ(std::u16string(text), c.text);
    }

    DB2_NEED_PG();
    db2test::Db2TestDb& db = db2test::Db2TestDb::get();
    // Made anew: a replaced function would keep the grants of an earlier run.
    ASSERT_TRUE(db.exec("DROP FUNCTION IF EXISTS zel.f1(); "
                        "CREATE FUNCTION zel.f1() RETURNS integer LANGUAGE sql AS "
                        "'SELECT 1'; ALTER FUNCTION zel.f1() OWNER TO zel; "
                        "REVOKE EXECUTE ON FUNCTION zel.f1() FROM PUBLIC"));
    db2test::Db2Conn conn;
    const DB_CliErrorRecord e = conn.connect();
    ASSERT_TRUE(e.status == 0 || e.status == 1) << db2test::narrow(e.message);
    // To PUBLIC (any case) without the word USER.
    const std::string privilege =
        "SELECT has_function_privilege('alice', 'zel.f1()', 'EXECUTE')::text";
    // Asked before and after, so the change can come only from the grant. The query runs in
    // another session and sees the grant once it is committed.
    EXPECT_EQ(db.value(privilege), "false");
    EXPECT_EQ(db_routine_grant_access(conn.get(), u"ZEL.F1", 1, u"public", 0), 0) << conn.text();
    EXPECT_EQ(db.value(privilege), "true");
    // To a user, with the grant option.
    const std::string bob = "SELECT has_function_privilege('bob', 'zel.f1()', "
                            "'EXECUTE WITH GRANT OPTION')::text";
    // Still false after the grant to PUBLIC, which carries no grant option.
    EXPECT_EQ(db.value(bob), "false");
    EXPECT_EQ(db_routine_grant_access(conn.get(), u"ZEL.F1", 1, u"bob", 1), 0) << conn.text();
    EXPECT_EQ(db.value(bob), "true");
    // Disconnecting first ensures that no transaction of this connection is open when the function
    // is dropped.
    db_disconnect(conn.get());
    EXPECT_TRUE(db.exec("DROP FUNCTION zel.f1()"));
}

} // namespace

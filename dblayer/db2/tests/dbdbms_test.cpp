// What the DB2 layer answers about its DBMS.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "dbconn.h"
#include "dbdbms.h"
#include "zelwstr.h"

namespace {

TEST(Db2Dbms, PropertiesAnswered) {
    char name[16];
    // Filled with 'x' so that the comparison passes only if the call writes its own terminating
    // zero.
    std::memset(name, 'x', sizeof name);
    EXPECT_EQ(DB_dbms_get_name(name), 0);
    EXPECT_STREQ(name, "DB2/Extended");
    char nls[12];
    EXPECT_EQ(DB_dbms_get_nlsenv(nls), 0);
    EXPECT_STREQ(nls, "DB2CODEPAGE");
    EXPECT_EQ(DB_get_dbms_nlsenv(nls), 0);
    EXPECT_STREQ(nls, "DB2CODEPAGE");
    EXPECT_EQ(DB_dbms_get_properties(), 106);

    LONG rules = 0;
    WCHAR separators[16] = u"untouched";
    // Each out pointer is null in turn. The call must answer -66 and leave the other output alone,
    // which is why both start from values that can be recognised.
    EXPECT_EQ(DB_dbms_get_qualify_rules(nullptr, separators), -66);
    EXPECT_EQ(std::u16string(separators), u"untouched");
    EXPECT_EQ(DB_dbms_get_qualify_rules(&rules, nullptr), -66);
    EXPECT_EQ(rules, 0);
    EXPECT_EQ(DB_dbms_get_qualify_rules(&rules, separators), 0);
    EXPECT_EQ(rules, 63);
    EXPECT_EQ(std::u16string(separators), u"...");

    // No database is opened: the record is built in memory, and the name put into current_database
    // is the one that both the current database and the list of one must give back.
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
    // The caller owns the list. The name goes first, because the array holds the only pointer to
    // it.
    std::free(names[0]);
    std::free(names);
    EXPECT_EQ(DB_database_use(conn.get(), u"OTHER"), 0);

    char format[32];
    // The answer is itself a format: the leading blank and the %s stay in it for a later
    // formatting call.
    db_get_spcol_format_str(format);
    EXPECT_STREQ(format, " DB2GSE.%s");
    char lib[16];
    db_get_udfname(lib);
    EXPECT_STREQ(lib, "zelsrvsp");
    db_get_udffunc(lib);
    EXPECT_STREQ(lib, "zelsrvfn");
    // Both qualifiers go, so GIS.ROADS.SHAPE gives SHAPE; a name without a dot comes back whole.
    EXPECT_EQ(std::u16string(db_unqualified_spatial_column(u"GIS.ROADS.SHAPE")), u"SHAPE");
    EXPECT_EQ(std::u16string(db_unqualified_spatial_column(u"SHAPE")), u"SHAPE");
    db_set_zel_id(conn.get(), 12);
    EXPECT_EQ(conn->zel_id, 12);

    // Operations with nothing to do on DB2.
    EXPECT_EQ(DB_open_super_security(conn.get()), 0);
    EXPECT_EQ(DB_connected_w_super_password(conn.get()), 1);
    EXPECT_EQ(DB_check_special_privileges(conn.get()), 0);
    EXPECT_EQ(DB_initialize_new_thread(conn.get()), 0);
    EXPECT_EQ(DB_convert_binary_layer(conn.get(), nullptr), 0);
    EXPECT_EQ(DB_convert_binary_table(conn.get(), u"T"), 0);
    EXPECT_EQ(DB_stgeom_check_metadata(conn.get(), nullptr), 0);
    EXPECT_EQ(DB_stgeom_create_index(conn.get(), nullptr), 0);
    EXPECT_EQ(db_instance_is_sqlexpress_edition(conn.get()), 0);
    // Starts at 5 so that the 0 afterwards proves the call wrote it.
    int32_t cols = 5;
    EXPECT_EQ(db_get_num_cols_from_dbms_types(nullptr, &cols), 0);
    EXPECT_EQ(cols, 0);
}

} // namespace

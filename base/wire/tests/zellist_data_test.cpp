// Listings of spatial filter arrays, query descriptions, log files and
// locators, compared with hand-written text.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "ZelListTestText.h"
#include "zellistdata.h"

namespace {

// The two filters take opposite branches: the first is an ID filter that must pass, the second has
// no filter type and a CBM code and must not pass.
TEST(ZelListData, FilterArrays) {
    ZE_FILTER f[2] = {};
    zlisttest::setField(f[0].table, u"parcels");
    zlisttest::setField(f[0].column, u"shape");
    f[0].filter_type = ZE_ID_FILTER;
    f[0].id = 42;
    zlisttest::setField(f[0].id_table, u"zones");
    f[0].method = SM_AI;
    f[0].truth = 1;
    zlisttest::setField(f[1].table, u"roads");
    zlisttest::setField(f[1].column, u"geom");
    f[1].filter_type = 0;
    f[1].method = SM_CBM;
    f[1].truth = 0;
    // The listing shows the code as character numbers: T is 84, * is 42 and F is 70.
    char code[] = "T*F";
    f[1].cbm_object_code = code;
    // The lister returns the number of filters written. The last argument is put before the main
    // lines, but the FilterID and FilterTable lines begin with ten spaces instead, as the expected
    // text shows. The FilterType line is left out for type 0, and the CBM line appears only for
    // the SM_CBM filter.
    std::string got =
        zlisttest::listed([&](FILE* out) { EXPECT_EQ(ZE_list_filter_array(out, 2, f, "\t"), 2); });
    EXPECT_EQ(got, "\tTable:        parcels\n"
                   "\tColumn:       shape\n"
                   "\tSearchMethod: SM_AI or SM_II\n"
                   "\tTruth:        Must Pass\n"
                   "\tFilterType:   ZE_ID_FILTER\n"
                   "          FilterID:     42\n"
                   "          FilterTable:  zones\n"
                   "\tTable:        roads\n"
                   "\tColumn:       geom\n"
                   "\tSearchMethod: SM_CBM\n"
                   "\tTruth:        MustNOTPass\n"
                   "\tCBM Object:   [84,42,70]\n");
}

TEST(ZelListData, FilterWithAShape) {
    ZE_FILTER f = {};
    zlisttest::setField(f.table, u"t");
    zlisttest::setField(f.column, u"c");
    f.filter_type = ZE_SHAPE_FILTER;
    f.method = SM_ENVP;
    f.truth = 1;
    // The shape is created here and so is freed at the end of the test; listing the filter does
    // not release it.
    ASSERT_EQ(ZES_shape_create(nullptr, &f.shape), 0);
    std::string got = zlisttest::listed([&](FILE* out) { ZE_list_filter_array(out, 1, &f, ""); });
    // rfind with start position 0 can match only at the beginning, so this tests a prefix. The
    // details of the shape that follow its feature number are left open.
    EXPECT_EQ(got.rfind("Table:        t\n"
                        "Column:       c\n"
                        "SearchMethod: SM_ENVP\n"
                        "Truth:        Must Pass\n"
                        "FilterType:   ZE_SHAPE_FILTER\n"
                        "  FilterShape:\n"
                        "  Feature Number:",
                        0),
              0u)
        << got;
    ZES_shape_free(f.shape);
}

TEST(ZelListData, QueryDescription) {
    _ZE_QueryInfo q;
    // The query type 4 and the null logfile in the expected text come from this call, since the
    // test sets neither.
    ASSERT_EQ(ZES_initialize_queryinfo(&q), 0);
    WCHAR c1[] = u"name";
    WCHAR c2[] = u"pop";
    WCHAR* cols[] = {c1, c2};
    q.num_columns = 2;
    // The description only points at these local arrays, as it does at the tables, clauses and
    // parameters below. They must stay in scope until the last listing is done.
    q.columns = cols;
    WCHAR table[] = u"cities";
    WCHAR* tables[] = {table};
    WCHAR where[] = u"pop > 1000";
    ZE_SQL_CONSTRUCTW sql = {1, tables, where};
    q.construct = &sql;
    // The leading space is part of the clause and must reappear inside the quotes.
    WCHAR by[] = u" ORDER BY name";
    q.by_clause = by;
    ZE_INPUT_DESC params[1] = {{ZE_INT32_TYPE, 4}};
    q.num_parameters = 1;
    q.param_types = params;
    std::string got = zlisttest::listed([&](FILE* out) { ZE_list_query_info(out, &q, ""); });
    // With no hints there is a count but no Hints line. The single parameter marker brings a table
    // with its type and width, 4 for the 32-bit integer.
    EXPECT_EQ(got, "Num Columns:   2\n"
                   "Columns:       \"name\", \"pop\"\n"
                   "SQL_Construct: [1]\n"
                   "Tables:        \"cities\"\n"
                   "WhereClause:   \"pop > 1000\"\n"
                   "Query Type:    4\n"
                   "ByClause:      \" ORDER BY name\"\n"
                   "Num Hints:     0\n"
                   "Num Parameter markers:1\n"
                   "   Type    Width \n"
                   "----------- ----- \n"
                   " ZE_INT32        4  \n"
                   "----------- ----- \n"
                   "Logfile:       <null>\n");
    // Hints appear when there are some.
    WCHAR h[] = u"FULL";
    WCHAR* hints[] = {h};
    q.num_hints = 1;
    q.hints = hints;
    // The opposite case of the first listing: one hint and no markers. The Hints line appears, the
    // parameter table goes, and Logfile follows the zero count directly.
    q.num_parameters = 0;
    got = zlisttest::listed([&](FILE* out) { ZE_list_query_info(out, &q, ""); });
    EXPECT_NE(got.find("Num Hints:     1\nHints:         \"FULL\"\nNum Parameter markers:0\n"
                       "Logfile:"),
              std::string::npos)
        << got;
}

TEST(ZelListData, LogFiles) {
    _ZE_LogFile l[2];
    std::memset(l, 0, sizeof l);
    ZES_loginfo_initialize(&l[0]);
    ZES_loginfo_initialize(&l[1]);
    zlisttest::setField(l[0].logfile_name, u"sel_1");
    l[0].logfile_id = 3;
    l[0].flags = ZE_LOG_TARGET_LAYER | ZE_LOG_PERSISTENT;
    zlisttest::setField(l[0].table_name, u"roads");
    zlisttest::setField(l[0].spatial_column, u"shape");
    // Larger than the biggest signed 32-bit number, 2147483647, so the listing is right only if
    // the tag is printed as unsigned.
    l[0].session_tag = 4000000000u;
    // Only the target bit is set. Without the persistent bit the log file is listed as TEMPORARY,
    // and the names left empty show how blank fields look: quoted ones as "", the table name as
    // nothing after its label.
    l[1].flags = ZE_LOG_TARGET_TABLE;
    std::string got =
        zlisttest::listed([&](FILE* out) { EXPECT_EQ(ZE_list_logfile_list(out, 2, l, "\t"), 2); });
    EXPECT_EQ(got, "\tLogfile name:          \"sel_1\"\n"
                   "\tLogfile ID:            3\n"
                   "\tTableOrLayer:          LAYER\n"
                   "\tTable Name:            roads\n"
                   "\tSpatial Column:        \"shape\"\n"
                   "\tPersistence:           PERSISTENT\n"
                   "\tSession ID:            4000000000\n"
                   "\tLogfile name:          \"\"\n"
                   "\tLogfile ID:            0\n"
                   "\tTableOrLayer:          TABLE\n"
                   "\tTable Name:            \n"
                   "\tSpatial Column:        \"\"\n"
                   "\tPersistence:           TEMPORARY\n"
                   "\tSession ID:            0\n");
}

TEST(ZelListData, Locators) {
    ZE_LOCATORINFO_REC l[2];
    std::memset(l, 0, sizeof l);
    ZES_initialize_locatorinfo(&l[0]);
    ZES_initialize_locatorinfo(&l[1]);
    l[0].locator_id = 5;
    zlisttest::setField(l[0].name, u"streets");
    zlisttest::setField(l[0].owner, u"gis");
    zlisttest::setField(l[0].category, u"Address");
    l[0].type = 1;
    zlisttest::setField(l[0].description, u"US streets");
    // Properties and values are parallel arrays: entry i of one belongs to entry i of the other,
    // and num_properties counts the pairs. The second value is empty and is still listed, as "".
    WCHAR p0[33] = u"style", p1[33] = u"side";
    WCHAR v0[256] = u"us_addr", v1[256] = u"";
    WCHAR* props[] = {p0, p1};
    WCHAR* vals[] = {v0, v1};
    l[0].num_properties = 2;
    l[0].properties = props;
    l[0].values = vals;
    // Type 2 is listed as ZE_LOCATOR_DEFINED, type 1 above as ZE_LOCATOR_VALIDATED. This locator
    // has no properties, so a single blank line follows its count, where the first has one before
    // and one after its pairs.
    l[1].type = 2;
    std::string got =
        zlisttest::listed([&](FILE* out) { EXPECT_EQ(ZE_list_locator_list(out, 2, l, ""), 2); });
    EXPECT_EQ(got, "Locator ID:        5\n"
                   "Name:              streets\n"
                   "Owner:             \"gis\"\n"
                   "Category           Address\n"
                   "type:              ZE_LOCATOR_VALIDATED\n"
                   "Description:       \"US streets\"\n"
                   "num_properties:    2\n"
                   "\n"
                   "Properties[  0]:   style\n"
                   "Values:            \"us_addr\"\n"
                   "Properties[  1]:   side\n"
                   "Values:            \"\"\n"
                   "\n"
                   "Locator ID:        0\n"
                   "Name:              \n"
                   "Owner:             \"\"\n"
                   "Category           \n"
                   "type:              ZE_LOCATOR_DEFINED\n"
                   "Description:       \"\"\n"
                   "num_properties:    0\n"
                   "\n");
    // The arrays live on the stack and the record does not own them, so it is detached from them
    // before the test ends.
    l[0].properties = nullptr;
    l[0].values = nullptr;
    l[0].num_properties = 0;
}

} // namespace

// Every refusal of the query-description calls and of the select, from and
// where objects, with its code: with a connection open in the process, and
// without one (then every call but the frees answers "not started").
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "SchemaTestConn.h"
#include "zeldataapi.h"

namespace {

// One refused call. It is kept as a function and not as a result, because each row runs twice:
// once with a connection and once without.
struct QcCase {
    // Shown in the failure message, since all rows share one EXPECT line.
    const char* what;
    std::function<int()> call;
    // The code expected with a connection open. Without one the loop expects -5 for every row, so
    // that is not stored here.
    int code;
};

} // namespace

// The objects are made first, then the table of refused calls runs in two passes, and at the end
// the description is read to see that it is unchanged. Objects made under one connection are used
// under later ones, so they must outlive the connection that was open at their creation.
TEST(ZelQueryCalls, EveryRefusalGivesItsCodeAndEveryCallNeedsAConnection) {
    // Declared outside the block below because the rows capture them by reference and the frees at
    // the end need them.
    ZE_QUERYINFO qi = nullptr;
    ZE_QUERYSELECT sel = nullptr;
    ZE_QUERYCOLUMN col = nullptr, unnamed = nullptr;
    ZE_QUERYTABLE tab = nullptr;
    ZE_QUERYFROM from = nullptr, joined = nullptr;
    ZE_QUERYWHERE where = nullptr;
    ZE_ATTRIBUTECONSTRAINT attr = nullptr;
    ZE_SPATIALCONSTRAINT spat = nullptr;
    ZE_XMLCONSTRAINT xml = nullptr;
    ZE_SHAPESOURCE src = nullptr;
    {
        // Lives only to the end of this block. It has to be gone before the loop, or the pass
        // without a connection would still find one open in the process.
        SchemaTestConn conn;
        ASSERT_EQ(ZE_queryinfo_create(&qi), 0);
        ASSERT_EQ(ZE_queryselect_create(&sel), 0);
        ASSERT_EQ(ZE_querycolumn_create(&col), 0);
        // The column gets a name so that rows using it fail for the reason they state, and not for
        // a missing name.
        ASSERT_EQ(ZE_querycolumn_set_nameW(col, u"NAME"), 0);
        // Left without a name on purpose: adding it to a select list has to give -65.
        ASSERT_EQ(ZE_querycolumn_create(&unnamed), 0);
        ASSERT_EQ(ZE_querytable_create(&tab), 0);
        ASSERT_EQ(ZE_querytable_set_nameW(tab, u"ROADS"), 0);
        // Stays empty, so asking it for a join type is refused with -386 for want of a table.
        ASSERT_EQ(ZE_queryfrom_create(&from), 0);
        ASSERT_EQ(ZE_queryfrom_create(&joined), 0);
        // A table followed by a join type leaves this clause waiting for its right table. In that
        // state a second join type and a join constraint are both refused with -386, which is what
        // two rows below rely on. The table must be added first, as a join type on an empty clause
        // is refused.
        ASSERT_EQ(ZE_queryfrom_add_table(joined, tab), 0);
        ASSERT_EQ(ZE_queryfrom_add_join_type(joined, 1), 0);
        ASSERT_EQ(ZE_querywhere_create(&where), 0);
        ASSERT_EQ(ZE_attributeconstraint_create(&attr), 0);
        ASSERT_EQ(ZE_spatialconstraint_create(&spat), 0);
        // No xpath is set on it, and the row "where xml without xpath" needs it that way.
        ASSERT_EQ(ZE_xmlconstraint_create(&xml), 0);
        ASSERT_EQ(ZE_shapesource_create(&src), 0);
    }
    // One block serves as the bad object of every type. It is zeroed and then starts with letters
    // that are no live tag, so each call has to refuse it by its tag before using anything else in
    // it.
    char bad[64];
    std::memset(bad, 0, sizeof bad);
    // Copies the three letters and their terminating null.
    std::memcpy(bad, "XyZ", 4);
    // The same bytes give a different code depending on the type they are passed as: -259 for a
    // query description, -381 for a select list, -379 for a column, -387 for a table, -388 for a
    // from clause, -391 for a where object, -390 for an attribute constraint, -383 for a spatial
    // one, -389 for an xml one and -382 for a shape source.
    auto* badQi = reinterpret_cast<ZE_QUERYINFO>(bad);
    auto* badSel = reinterpret_cast<ZE_QUERYSELECT>(bad);
    auto* badCol = reinterpret_cast<ZE_QUERYCOLUMN>(bad);
    auto* badTab = reinterpret_cast<ZE_QUERYTABLE>(bad);
    auto* badFrom = reinterpret_cast<ZE_QUERYFROM>(bad);
    auto* badWhere = reinterpret_cast<ZE_QUERYWHERE>(bad);
    auto* badAttr = reinterpret_cast<ZE_ATTRIBUTECONSTRAINT>(bad);
    auto* badSpat = reinterpret_cast<ZE_SPATIALCONSTRAINT>(bad);
    auto* badXml = reinterpret_cast<ZE_XMLCONSTRAINT>(bad);
    auto* badSrc = reinterpret_cast<ZE_SHAPESOURCE>(bad);
    // Shared by the rows: n takes counts, and v with ind are the value and indicator of the bind
    // rows. Both are valid addresses, so a bind row is refused for its position, its type or its
    // null indicator and not for these.
    LONG n = 0, v = 0;
    WCHAR** wlist = nullptr;
    CHAR** nlist = nullptr;
    SHORT ind = 0;
    // Passing the address of this gives a valid array whose one name is null, which is a different
    // case from a null array. Both are refused with -65, while an empty name gives -66.
    WCHAR* noName = nullptr;
    WCHAR empty[] = u"";
    // A name list holds pointers to writable units, so the empty name needs an array of its own
    // and a pointer to it.
    WCHAR* emptyName = empty;
    CHAR* noNarrow = nullptr;
    // The refused lengths differ from call to call. A table name of 226 is refused by the table
    // and xml calls, one of 227 by the xpath call and one of 160 by the shape source. A column of
    // 32 is refused by the xml and shape source calls, one of 260 by the xpath call, and an alias
    // of 32 by the table.
    const std::u16string t226(226, u't'), t227(227, u't'), c260(260, u'c'), a32(32, u'a'),
        src160(160, u't'), col32(32, u'c');
    // Must live as long as the rows do, since longNarrow points into it.
    const std::string n261(261, 'c');
    // The cast only fits the parameter type of the narrow calls; the text is refused for its
    // length.
    CHAR* longNarrow[] = {const_cast<CHAR*>(n261.c_str())};
    // A well-formed envelope, so in the row that uses it the bad shape source is the only thing to
    // refuse.
    ZE_ENVELOPE env = {0, 0, 1, 1};

    // The lambdas capture by reference and read the objects when called. Where two things are
    // wrong, the code shows which is checked first: "set tables 0" also passes a null name, yet
    // gives -66 for the count and not -65. In "spatial entity 0x80" the value is 0x82, the bit
    // 0x80 added to the 2 used in the next row. Bind types 6, 8 and 15 give -53. A new row must be
    // a call that is refused, or it would change the objects for later rows and for the second
    // pass.
    const QcCase cases[] = {
        // Query descriptions.
        {"create null", [&] { return ZE_queryinfo_create(nullptr); }, -65},
        {"duplicate bad source", [&] { return ZE_queryinfo_duplicate(badQi, qi); }, -259},
        {"duplicate bad target", [&] { return ZE_queryinfo_duplicate(qi, badQi); }, -259},
        {"duplicate without tables", [&] { return ZE_queryinfo_duplicate(qi, qi); }, -65},
        {"set columns bad", [&] { return ZE_queryinfo_set_columnsW(badQi, 1, &noName); }, -259},
        {"set columns null array", [&] { return ZE_queryinfo_set_columnsW(qi, 1, nullptr); }, -65},
        {"set columns null name", [&] { return ZE_queryinfo_set_columnsW(qi, 1, &noName); }, -65},
        {"set columns empty name", [&] { return ZE_queryinfo_set_columnsW(qi, 1, &emptyName); },
         -66},
        {"narrow set columns null name", [&] { return ZE_queryinfo_set_columns(qi, 1, &noNarrow); },
         -65},
        {"narrow set columns of 261", [&] { return ZE_queryinfo_set_columns(qi, 1, longNarrow); },
         -66},
        {"get columns null count", [&] { return ZE_queryinfo_get_columnsW(qi, nullptr, &wlist); },
         -65},
        {"get columns null list", [&] { return ZE_queryinfo_get_columns(qi, &n, nullptr); }, -65},
        {"set tables 0", [&] { return ZE_queryinfo_set_tablesW(qi, 0, &noName, nullptr); }, -66},
        {"set tables null array", [&] { return ZE_queryinfo_set_tablesW(qi, 1, nullptr, nullptr); },
         -65},
        {"set tables null name", [&] { return ZE_queryinfo_set_tablesW(qi, 1, &noName, nullptr); },
         -65},
        {"set tables empty name",
         [&] { return ZE_queryinfo_set_tablesW(qi, 1, &emptyName, nullptr); }, -66},
        {"narrow set tables of 261",
         [&] { return ZE_queryinfo_set_tables(qi, 1, longNarrow, nullptr); }, -66},
        {"get tables null", [&] { return ZE_queryinfo_get_tablesW(qi, nullptr, &wlist); }, -65},
        {"narrow get tables null", [&] { return ZE_queryinfo_get_tables(qi, &n, nullptr); }, -65},
        {"set where bad", [&] { return ZE_queryinfo_set_where_clauseW(badQi, u"a = 1"); }, -259},
        {"get where null", [&] { return ZE_queryinfo_get_where_clauseW(qi, nullptr); }, -65},
        {"set by bad", [&] { return ZE_queryinfo_set_by_clauseW(badQi, u"ORDER BY a"); }, -259},
        {"get by null", [&] { return ZE_queryinfo_get_by_clauseW(qi, nullptr); }, -65},
        {"set query type 0", [&] { return ZE_queryinfo_set_query_type(qi, 0); }, -213},
        {"set query type 6", [&] { return ZE_queryinfo_set_query_type(qi, 6); }, -213},
        {"get query type null", [&] { return ZE_queryinfo_get_query_type(qi, nullptr); }, -65},
        {"set entity type 0x40000", [&] { return ZE_queryinfo_set_entity_type(qi, 0x40000); }, -29},
        {"get entity type null", [&] { return ZE_queryinfo_get_entity_type(qi, nullptr); }, -65},
        {"set logfile bad", [&] { return ZE_queryinfo_set_logfileW(badQi, u"log"); }, -259},
        {"get logfile null", [&] { return ZE_queryinfo_get_logfileW(qi, nullptr); }, -65},
        {"keyset id 0",
         [&] { return ZE_queryinfo_set_keyset_parametersW(qi, 0, u"k", u"t", u"c"); }, -66},
        {"keyset null column",
         [&] { return ZE_queryinfo_set_keyset_parametersW(qi, 1, nullptr, u"t", u"c"); }, -65},
        {"xpath null table",
         [&] { return ZE_queryinfo_set_xpath_constraintW(qi, nullptr, u"c", u"/a"); }, -65},
        {"xpath table of 227",
         [&] { return ZE_queryinfo_set_xpath_constraintW(qi, t227.c_str(), u"c", u"/a"); }, -66},
        {"xpath column of 260",
         [&] { return ZE_queryinfo_set_xpath_constraintW(qi, u"t", c260.c_str(), u"/a"); }, -66},
        {"xpath empty column",
         [&] { return ZE_queryinfo_set_xpath_constraintW(qi, u"t", u"", u"/a"); }, -66},
        {"doc property 2", [&] { return ZE_queryinfo_set_xml_doc_propertyW(qi, u"t", u"c", 2); },
         -66},
        {"doc property -1", [&] { return ZE_queryinfo_set_xml_doc_propertyW(qi, u"t", u"c", -1); },
         -66},
        {"bind position 0",
         [&] { return ZE_queryinfo_set_dynamic_bindW(qi, 0, ZE_INT32_TYPE, 4, &v, &ind); }, -66},
        {"bind null indicator",
         [&] { return ZE_queryinfo_set_dynamic_bindW(qi, 1, ZE_INT32_TYPE, 4, &v, nullptr); }, -65},
        {"bind blob", [&] { return ZE_queryinfo_set_dynamic_bindW(qi, 1, 6, 4, &v, &ind); }, -53},
        {"bind shape", [&] { return ZE_queryinfo_set_dynamic_bindW(qi, 1, 8, 4, &v, &ind); }, -53},
        {"bind nclob", [&] { return ZE_queryinfo_set_dynamic_bind(qi, 1, 15, 4, &v, &ind); }, -53},
        {"set select bad", [&] { return ZE_queryinfo_set_select(qi, badSel); }, -381},
        {"set from bad", [&] { return ZE_queryinfo_set_from(qi, badFrom); }, -388},
        {"set where object bad", [&] { return ZE_queryinfo_set_where(qi, badWhere); }, -391},
        {"set groupby bad", [&] { return ZE_queryinfo_set_groupbyW(badQi, u"a"); }, -259},
        {"set having bad", [&] { return ZE_queryinfo_set_havingW(badQi, u"a"); }, -259},
        {"set orderby bad", [&] { return ZE_queryinfo_set_orderby(badQi, "a"); }, -259},
        // Select lists and columns.
        {"select create null", [&] { return ZE_queryselect_create(nullptr); }, -65},
        {"select add bad select", [&] { return ZE_queryselect_add_column(badSel, col); }, -381},
        {"select add null column", [&] { return ZE_queryselect_add_column(sel, nullptr); }, -65},
        {"select add bad column", [&] { return ZE_queryselect_add_column(sel, badCol); }, -379},
        {"select add unnamed column", [&] { return ZE_queryselect_add_column(sel, unnamed); }, -65},
        {"column create null", [&] { return ZE_querycolumn_create(nullptr); }, -65},
        {"column name null", [&] { return ZE_querycolumn_set_nameW(col, nullptr); }, -65},
        {"column name bad", [&] { return ZE_querycolumn_set_name(badCol, "x"); }, -379},
        // Tables and from clauses.
        {"table create null", [&] { return ZE_querytable_create(nullptr); }, -65},
        {"table name null", [&] { return ZE_querytable_set_nameW(tab, nullptr); }, -65},
        {"table name empty", [&] { return ZE_querytable_set_nameW(tab, u""); }, -66},
        {"table name of 226", [&] { return ZE_querytable_set_nameW(tab, t226.c_str()); }, -66},
        {"table name bad", [&] { return ZE_querytable_set_nameW(badTab, u"x"); }, -387},
        {"table alias empty", [&] { return ZE_querytable_set_aliasW(tab, u""); }, -66},
        {"table alias of 32", [&] { return ZE_querytable_set_aliasW(tab, a32.c_str()); }, -66},
        {"narrow table alias empty", [&] { return ZE_querytable_set_alias(tab, ""); }, -66},
        {"from create null", [&] { return ZE_queryfrom_create(nullptr); }, -65},
        {"from add bad from", [&] { return ZE_queryfrom_add_table(badFrom, tab); }, -388},
        {"from add bad table", [&] { return ZE_queryfrom_add_table(from, badTab); }, -387},
        {"from join type 2", [&] { return ZE_queryfrom_add_join_type(from, 2); }, -66},
        {"from join without table", [&] { return ZE_queryfrom_add_join_type(from, 1); }, -386},
        {"from join type twice", [&] { return ZE_queryfrom_add_join_type(joined, 1); }, -386},
        {"from constraint 2",
         [&] { return ZE_queryfrom_add_attribute_join_constraintW(joined, 2, u"a = b"); }, -66},
        {"from constraint null",
         [&] { return ZE_queryfrom_add_attribute_join_constraintW(joined, 1, nullptr); }, -65},
        {"from constraint empty",
         [&] { return ZE_queryfrom_add_attribute_join_constraint(joined, 1, ""); }, -66},
        {"from constraint without right table",
         [&] { return ZE_queryfrom_add_attribute_join_constraintW(joined, 1, u"a = b"); }, -386},
        // Where objects and their constraints.
        {"where create null", [&] { return ZE_querywhere_create(nullptr); }, -65},
        {"where attribute bad where",
         [&] { return ZE_querywhere_set_attribute_constraint(badWhere, attr); }, -391},
        {"where attribute bad",
         [&] { return ZE_querywhere_set_attribute_constraint(where, badAttr); }, -390},
        {"where spatial bad", [&] { return ZE_querywhere_set_spatial_constraint(where, badSpat); },
         -383},
        {"where xml bad", [&] { return ZE_querywhere_set_xml_constraint(where, badXml); }, -389},
        {"where xml without xpath", [&] { return ZE_querywhere_set_xml_constraint(where, xml); },
         -65},
        {"where raster", [&] { return ZE_querywhere_set_raster_constraint(where, nullptr); }, -83},
        {"attribute create null", [&] { return ZE_attributeconstraint_create(nullptr); }, -65},
        {"attribute where null",
         [&] { return ZE_attributeconstraint_set_where_clauseW(attr, nullptr); }, -65},
        {"attribute where empty", [&] { return ZE_attributeconstraint_set_where_clause(attr, ""); },
         -66},
        {"attribute where bad",
         [&] { return ZE_attributeconstraint_set_where_clauseW(badAttr, u"a = 1"); }, -390},
        {"attribute bind position 0",
         [&] { return ZE_attributeconstraint_set_dynamic_bind(attr, 0, 2, 4, &v, &ind); }, -66},
        {"attribute bind null indicator",
         [&] { return ZE_attributeconstraint_set_dynamic_bind(attr, 1, 2, 4, &v, nullptr); }, -65},
        {"attribute bind blob",
         [&] { return ZE_attributeconstraint_set_dynamic_bind(attr, 1, 6, 4, &v, &ind); }, -53},
        {"spatial create null", [&] { return ZE_spatialconstraint_create(nullptr); }, -65},
        {"spatial entity 0", [&] { return ZE_spatialconstraint_set_entity_type(spat, 0); }, -31},
        {"spatial entity 0x80", [&] { return ZE_spatialconstraint_set_entity_type(spat, 0x82); },
         -31},
        {"spatial entity bad", [&] { return ZE_spatialconstraint_set_entity_type(badSpat, 2); },
         -383},
        {"spatial predicate 14",
         [&] { return ZE_spatialconstraint_set_predicateW(spat, 14, nullptr, src); }, -30},
        {"spatial predicate 16 without text",
         [&] { return ZE_spatialconstraint_set_predicateW(spat, 16, nullptr, src); }, -65},
        {"spatial predicate bad source",
         [&] { return ZE_spatialconstraint_set_predicateW(spat, 1, nullptr, badSrc); }, -382},
        {"spatial primary null",
         [&] { return ZE_spatialconstraint_set_shapesource(spat, nullptr); }, -65},
        {"spatial primary bad", [&] { return ZE_spatialconstraint_set_shapesource(spat, badSrc); },
         -382},
        {"xml create null", [&] { return ZE_xmlconstraint_create(nullptr); }, -65},
        {"xml column null", [&] { return ZE_xmlconstraint_set_xml_columnW(xml, nullptr, u"c"); },
         -65},
        {"xml column of 32",
         [&] { return ZE_xmlconstraint_set_xml_columnW(xml, u"t", col32.c_str()); }, -66},
        {"xml table of 226",
         [&] { return ZE_xmlconstraint_set_xml_columnW(xml, t226.c_str(), u"c"); }, -66},
        {"xml xpath empty", [&] { return ZE_xmlconstraint_set_xpath_constraint(xml, ""); }, -66},
        {"xml xpath bad", [&] { return ZE_xmlconstraint_set_xpath_constraintW(badXml, u"/a"); },
         -389},
        // Shape sources.
        {"source create null", [&] { return ZE_shapesource_create(nullptr); }, -65},
        {"source column null", [&] { return ZE_shapesource_set_columnW(src, nullptr, u"c"); }, -65},
        {"source table of 160",
         [&] { return ZE_shapesource_set_columnW(src, src160.c_str(), u"c"); }, -66},
        {"source column of 32",
         [&] { return ZE_shapesource_set_columnW(src, u"t", col32.c_str()); }, -66},
        {"source id -1", [&] { return ZE_shapesource_set_idW(src, u"t", u"c", -1); }, -66},
        {"source envelope null", [&] { return ZE_shapesource_set_envelope(src, nullptr); }, -65},
        {"source envelope bad", [&] { return ZE_shapesource_set_envelope(badSrc, &env); }, -382},
        {"source shape null", [&] { return ZE_shapesource_set_shape(src, nullptr); }, -65},
    };
    // The connected pass comes first. In the second pass even calls with null or bad arguments
    // must give -5, which shows that the connection is checked before the arguments.
    for (int connected = 1; connected >= 0; --connected) {
        // Made by hand because its life depends on the pass. It stays null in the second one, and
        // deleting null does nothing.
        SchemaTestConn* conn = connected ? new SchemaTestConn : nullptr;
        for (const QcCase& k : cases) {
            // Names both the row and the pass, because the same row can fail in one pass and hold
            // in the other.
            SCOPED_TRACE(std::string(k.what) + (connected ? " (connected)" : " (no connection)"));
            EXPECT_EQ(k.call(), connected ? k.code : -5);
        }
        // A get that fails leaves a count of 0.
        n = 9;
        // Refused in both passes, for the bad tag in the first and for the missing connection in
        // the second. The count starts at 9 so that a 0 afterwards must have been written by the
        // call.
        EXPECT_NE(ZE_queryinfo_get_columnsW(badQi, &n, &wlist), 0);
        EXPECT_EQ(n, 0);
        n = 9;
        // The same rule for the narrow call and for tables.
        EXPECT_NE(ZE_queryinfo_get_tables(badQi, &n, &nlist), 0);
        EXPECT_EQ(n, 0);
        // Closed at the end of each pass, so the next one starts without a connection.
        delete conn;
    }

    // Nothing refused changed the description: a new one has type 4, no
    // columns, no tables and an empty where clause.
    SchemaTestConn conn;
    // Starts at a value that is not the expected 4, so the get has to fill it in. The rows that
    // tried to set types 0 and 6 must have left no trace.
    LONG type = 0;
    ASSERT_EQ(ZE_queryinfo_get_query_type(qi, &type), 0);
    EXPECT_EQ(type, 4);
    // An empty list succeeds with a count of 0 and a null list, so there is nothing to release
    // afterwards.
    ASSERT_EQ(ZE_queryinfo_get_columnsW(qi, &n, &wlist), 0);
    EXPECT_EQ(n, 0);
    EXPECT_EQ(wlist, nullptr);
    ASSERT_EQ(ZE_queryinfo_get_tablesW(qi, &n, &wlist), 0);
    EXPECT_EQ(n, 0);
    EXPECT_EQ(wlist, nullptr);
    // The get hands out a pointer to constant text, which is not freed here. With no clause set it
    // points to an empty string and is not null.
    const WCHAR* w = nullptr;
    ASSERT_EQ(ZE_queryinfo_get_where_clauseW(qi, &w), 0);
    EXPECT_EQ(std::u16string(w), u"");

    // Each object is released on its own, whatever it was used with.
    ZE_queryinfo_free(qi);
    ZE_queryselect_free(sel);
    ZE_querycolumn_free(col);
    ZE_querycolumn_free(unnamed);
    // The table was added to joined, and still it is freed here by itself, as is joined further
    // down.
    ZE_querytable_free(tab);
    ZE_queryfrom_free(from);
    ZE_queryfrom_free(joined);
    ZE_querywhere_free(where);
    ZE_attributeconstraint_free(attr);
    ZE_spatialconstraint_free(spat);
    ZE_xmlconstraint_free(xml);
    ZE_shapesource_free(src);
}

// Query descriptions, their select, from and where objects, log-file and
// locator descriptions: what the program gets back from each call.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "zelconn.h"
#include "zelcreate.h"
#include "zeldataapi.h"
#include "zelshape.h"

namespace {

// An open, unconnected engine connection: the record calls ask that some
// connection be open in the process.
struct DrConn {
    ZE_CONNECTION c = nullptr;
    DrConn() {
        ZE_ERRORW err = {};
        ZES_connection_make_checks(&c, &err.zel_error, &err.ext_error);
        ZE_connection_createW(nullptr, nullptr, nullptr, nullptr, nullptr, &err, &c);
    }
    ~DrConn() {
        if (c != nullptr)
            ZE_connection_free(c);
    }
    DrConn(const DrConn&) = delete;
    DrConn& operator=(const DrConn&) = delete;
};

std::u16string drText(const WCHAR* s) {
    return s == nullptr ? std::u16string() : std::u16string(s);
}

WCHAR* drW(const char16_t* s) {
    return const_cast<WCHAR*>(s);
}

// A point shape of one vertex.
ZE_SHAPE drPoint(ZE_INT64 x, ZE_INT64 y) {
    ZE_SHAPE s = nullptr;
    EXPECT_EQ(ZES_shape_create(nullptr, &s), 0);
    EXPECT_EQ(ZES_shape_allocate(s, 1, 0, 0), 0);
    s->numofpts = 1;
    s->pts[0] = x;
    s->pts[1] = y;
    s->entity = ZE_POINT_SHAPE;
    return s;
}

// ---- Query descriptions --------------------------------------------------------

TEST(ZelQueryInfo, EveryCallAnswersNotStartedWithoutAConnection) {
    ZE_QUERYINFO q = nullptr;
    EXPECT_EQ(ZE_queryinfo_create(&q), ZE_NOT_STARTED);
    _ZE_QueryInfo local;
    ZES_initialize_queryinfo(&local);
    EXPECT_EQ(ZE_queryinfo_set_query_type(&local, 1), ZE_NOT_STARTED);
    LONG t = 0;
    EXPECT_EQ(ZE_queryinfo_get_query_type(&local, &t), ZE_NOT_STARTED);
    ZE_QUERYTABLE table = nullptr;
    EXPECT_EQ(ZE_querytable_create(&table), ZE_NOT_STARTED);
    ZE_LOCATORINFO l = nullptr;
    EXPECT_EQ(ZE_locatorinfo_create(&l), ZE_NOT_STARTED);
}

TEST(ZelQueryInfo, ANewDescriptionAndItsTablesAndWhereClause) {
    DrConn conn;
    ZE_QUERYINFO q = nullptr;
    ASSERT_EQ(ZE_queryinfo_create(&q), 0);
    LONG t = 0, mask = -1;
    EXPECT_EQ(ZE_queryinfo_get_query_type(q, &t), 0);
    EXPECT_EQ(t, ZE_QUERYTYPE_JSFA);
    EXPECT_EQ(ZE_queryinfo_get_entity_type(q, &mask), 0);
    EXPECT_EQ(mask, 0);
    char where[8] = "x";
    EXPECT_EQ(ZE_queryinfo_get_where_clause(q, where, sizeof where), 0);
    EXPECT_STREQ(where, "");
    LONG n = -1;
    WCHAR* dummy[1] = {};
    WCHAR** tables = dummy;
    EXPECT_EQ(ZE_queryinfo_get_tablesW(q, &n, &tables), 0);
    EXPECT_EQ(n, 0);
    EXPECT_EQ(tables, nullptr);
    EXPECT_EQ(ZES_query_info_is_prepared(q), 0);

    // A where clause first makes a construct of one empty table.
    ASSERT_EQ(ZE_queryinfo_set_where_clause(q, "AREA > 10"), 0);
    ASSERT_NE(q->construct, nullptr);
    EXPECT_EQ(q->construct->num_tables, 1);
    EXPECT_EQ(drText(q->construct->tables[0]), u"");
    char* cols[] = {const_cast<char*>("NAME"), const_cast<char*>("SHAPE")};
    ASSERT_EQ(ZE_queryinfo_set_columns(q, 2, cols), 0);
    EXPECT_EQ(ZES_query_info_is_prepared(q), 0);
    // The tables keep that where clause; an alias follows its table.
    char* names[] = {const_cast<char*>("PARCELS")};
    char* aliases[] = {const_cast<char*>("p")};
    ASSERT_EQ(ZE_queryinfo_set_tables(q, 1, names, aliases), 0);
    EXPECT_EQ(ZES_query_info_is_prepared(q), 1);
    EXPECT_EQ(ZE_queryinfo_get_where_clause(q, where, sizeof where), ZE_STRING_TOO_SMALL);
    char big[32];
    EXPECT_EQ(ZE_queryinfo_get_where_clause(q, big, sizeof big), 0);
    EXPECT_STREQ(big, "AREA > 10");
    EXPECT_EQ(ZE_queryinfo_get_tablesW(q, &n, &tables), 0);
    ASSERT_EQ(n, 1);
    EXPECT_EQ(drText(tables[0]), u"PARCELS p");
    ZE_queryinfo_free_tablesW(n, tables);
    char** got = nullptr;
    EXPECT_EQ(ZE_queryinfo_get_columns(q, &n, &got), 0);
    ASSERT_EQ(n, 2);
    EXPECT_STREQ(got[1], "SHAPE");
    ZE_queryinfo_free_columns(n, got);

    // Refusals leave what is held.
    EXPECT_EQ(ZE_queryinfo_set_tables(q, 0, names, nullptr), ZE_INVALID_PARAM_VALUE);
    EXPECT_EQ(ZE_queryinfo_set_query_type(q, 6), ZE_INVALID_QUERY_TYPE);
    EXPECT_EQ(ZE_queryinfo_set_entity_type(q, 0x40000), ZE_INVALID_ENTITY_TYPE);
    EXPECT_EQ(ZE_queryinfo_set_entity_type(q, 0), 0);
    EXPECT_EQ(ZES_query_info_is_prepared(q), 1);
    ZE_queryinfo_free(q);
}

TEST(ZelQueryInfo, ByClauseXPathListDocumentPropertiesAndBindings) {
    DrConn conn;
    ZE_QUERYINFO q = nullptr;
    ASSERT_EQ(ZE_queryinfo_create(&q), 0);
    ASSERT_EQ(ZE_queryinfo_set_by_clause(q, "ORDER BY name"), 0);
    const WCHAR* by = nullptr;
    ASSERT_EQ(ZE_queryinfo_get_by_clauseW(q, &by), 0);
    EXPECT_EQ(drText(by), u" ORDER BY name");

    // XPath constraints: append, replace, remove, and a removal of nothing.
    EXPECT_EQ(ZE_queryinfo_set_xpath_constraintW(q, u"DOCS", u"BODY", u"/a"), 0);
    EXPECT_EQ(ZE_queryinfo_set_xpath_constraintW(q, u"DOCS", u"HEAD", u"/h"), 0);
    EXPECT_EQ(ZE_queryinfo_set_xpath_constraintW(q, u"DOCS", u"BODY", u"/b"), 0);
    ASSERT_EQ(q->num_xpath_exprs, 2);
    EXPECT_EQ(drText(q->xpath_exprs[0]), u"/b");
    EXPECT_EQ(ZE_queryinfo_set_xpath_constraintW(q, u"DOCS", u"BODY", u""), 0);
    ASSERT_EQ(q->num_xpath_exprs, 1);
    EXPECT_EQ(drText(q->xpath_columns[0]), u"HEAD");
    EXPECT_EQ(ZE_queryinfo_set_xpath_constraintW(q, u"DOCS", u"NONE", nullptr), 0);
    EXPECT_EQ(q->num_xpath_exprs, 1);
    EXPECT_EQ(ZE_queryinfo_set_xpath_constraintW(q, u"", u"X", u"/a"), ZE_INVALID_PARAM_VALUE);
    EXPECT_EQ(ZE_queryinfo_set_xpath_constraintW(q, nullptr, u"X", u"/a"), ZE_INVALID_POINTER);

    for (LONG bad : {2, -1})
        EXPECT_EQ(ZE_queryinfo_set_xml_doc_propertyW(q, u"DOCS", u"BODY", bad),
                  ZE_INVALID_PARAM_VALUE);
    EXPECT_EQ(ZE_queryinfo_set_xml_doc_propertyW(q, u"DOCS", u"BODY", 1), 0);
    EXPECT_EQ(ZE_queryinfo_set_xml_doc_propertyW(q, u"DOCS", u"HEAD", 1), 0);
    EXPECT_EQ(ZE_queryinfo_set_xml_doc_propertyW(q, u"DOCS", u"BODY", 0), 0);
    ASSERT_EQ(q->num_doc_properties, 1);
    EXPECT_EQ(drText(q->doc_columns[0]), u"HEAD");

    // Bindings: a later position grows the lists; blobs cannot be bound.
    SHORT ind = 0;
    LONG value = 7;
    EXPECT_EQ(ZE_queryinfo_set_dynamic_bind(q, 3, ZE_INT32_TYPE, 4, &value, &ind), 0);
    EXPECT_EQ(q->num_parameters, 3);
    EXPECT_EQ(q->param_values[2].narrow, 1);
    EXPECT_EQ(q->param_types[2].zel_type, ZE_INT32_TYPE);
    EXPECT_EQ(ZE_queryinfo_set_dynamic_bindW(q, 1, ZE_BLOB_TYPE, 4, &value, &ind),
              ZE_INVALID_COLUMN_TYPE);
    EXPECT_EQ(ZE_queryinfo_set_dynamic_bindW(q, 1, 0, 4, &value, &ind), 0);
    EXPECT_EQ(ZE_queryinfo_set_dynamic_bindW(q, 0, ZE_INT32_TYPE, 4, &value, &ind),
              ZE_INVALID_PARAM_VALUE);
    EXPECT_EQ(ZE_queryinfo_set_dynamic_bindW(q, 1, ZE_INT32_TYPE, 4, &value, nullptr),
              ZE_INVALID_POINTER);
    EXPECT_EQ(q->num_parameters, 3);
    ZE_queryinfo_free(q);
}

TEST(ZelQueryInfo, DuplicateAndFreedDescriptions) {
    DrConn conn;
    ZE_QUERYINFO src = nullptr, tgt = nullptr;
    ASSERT_EQ(ZE_queryinfo_create(&src), 0);
    ASSERT_EQ(ZE_queryinfo_create(&tgt), 0);
    WCHAR* cols[] = {drW(u"NAME")};
    ASSERT_EQ(ZE_queryinfo_set_columnsW(src, 1, cols), 0);
    // A source without tables: the columns are copied, then -65.
    EXPECT_EQ(ZE_queryinfo_duplicate(src, tgt), ZE_INVALID_POINTER);
    EXPECT_EQ(tgt->num_columns, 1);
    WCHAR* tables[] = {drW(u"ROADS")};
    ASSERT_EQ(ZE_queryinfo_set_tablesW(src, 1, tables, nullptr), 0);
    ASSERT_EQ(ZE_queryinfo_set_by_clauseW(src, u"ORDER BY A"), 0);
    ASSERT_EQ(ZE_queryinfo_set_xpath_constraintW(src, u"T", u"C", u"/x"), 0);
    ASSERT_EQ(ZE_queryinfo_set_xml_doc_propertyW(src, u"T", u"D", 1), 0);
    ASSERT_EQ(ZE_queryinfo_set_query_type(src, 2), 0);
    ASSERT_EQ(ZE_queryinfo_duplicate(src, tgt), 0);
    EXPECT_EQ(tgt->query_type, 2);
    EXPECT_EQ(drText(tgt->by_clause), u"  ORDER BY A");
    EXPECT_EQ(tgt->num_xpath_exprs, 1);
    EXPECT_EQ(tgt->num_doc_properties, 1);
    EXPECT_EQ(ZES_query_info_is_prepared(tgt), 1);
    ZE_queryinfo_free(src);
    // A freed description fails the check; the free of a freed one does
    // nothing.
    _ZE_QueryInfo stale = {};
    std::memcpy(stale.tag, "eUq", 4);
    EXPECT_EQ(ZES_query_info_ok(&stale), ZE_INVALID_QUERYINFO);
    ZE_queryinfo_free(&stale);
    EXPECT_EQ(ZE_queryinfo_set_query_type(&stale, 1), ZE_INVALID_QUERYINFO);
    ZE_queryinfo_free(tgt);
}

// ---- Select, from and where objects ---------------------------------------------

struct DrFromStep {
    char op; // 't' table, 'j' join type, 'c' constraint
    const char* table;
    int expect;
};

struct DrFromCase {
    const char* name;
    std::vector<DrFromStep> steps;
    LONG join_mode;
    LONG entries;
};

TEST(ZelQueryParts, FromClausesAreBuiltStepByStep) {
    DrConn conn;
    const DrFromCase cases[] = {
        {"plain list, then a join type conflicts",
         {{'t', "A", 0}, {'t', "B", 0}, {'j', nullptr, ZE_QUERYFROM_JOIN_CONFLICT}},
         2,
         2},
        {"one join and a second left table",
         {{'t', "T1", 0}, {'j', nullptr, 0}, {'t', "T2", 0}, {'c', nullptr, 0}, {'t', "T3", 0}},
         1,
         2},
        {"a third table before the constraint",
         {{'t', "T1", 0},
          {'j', nullptr, 0},
          {'t', "T2", 0},
          {'t', "T3", ZE_QUERYFROM_JOIN_CONSTRAINT_MISSING}},
         1,
         1},
        {"a constraint before the right table",
         {{'t', "T1", 0}, {'j', nullptr, 0}, {'c', nullptr, ZE_QUERYFROM_JOIN_TABLE_MISSING}},
         1,
         1},
        {"a join type without a table", {{'j', nullptr, ZE_QUERYFROM_JOIN_TABLE_MISSING}}, 0, 0},
    };
    for (const DrFromCase& c : cases) {
        SCOPED_TRACE(c.name);
        ZE_QUERYFROM from = nullptr;
        ASSERT_EQ(ZE_queryfrom_create(&from), 0);
        for (const DrFromStep& s : c.steps) {
            int rc = 0;
            if (s.op == 't') {
                ZE_QUERYTABLE t = nullptr;
                ASSERT_EQ(ZE_querytable_create(&t), 0);
                ASSERT_EQ(ZE_querytable_set_name(t, s.table), 0);
                rc = ZE_queryfrom_add_table(from, t);
                ZE_querytable_free(t);
            } else if (s.op == 'j') {
                rc = ZE_queryfrom_add_join_type(from, 1);
            } else {
                rc = ZE_queryfrom_add_attribute_join_constraint(from, 1, "T1.ID = T2.ID");
            }
            EXPECT_EQ(rc, s.expect) << s.op;
        }
        EXPECT_EQ(from->join_mode, c.join_mode);
        EXPECT_EQ(from->num_elements, c.entries);
        ZE_queryfrom_free(from);
    }
}

TEST(ZelQueryParts, AJoinEntryHoldsItsTablesAndConstraintAndTheDescriptionCopiesIt) {
    DrConn conn;
    ZE_QUERYFROM from = nullptr;
    ZE_QUERYTABLE t1 = nullptr, t2 = nullptr;
    ASSERT_EQ(ZE_queryfrom_create(&from), 0);
    ASSERT_EQ(ZE_querytable_create(&t1), 0);
    ASSERT_EQ(ZE_querytable_create(&t2), 0);
    ASSERT_EQ(ZE_querytable_set_nameW(t1, u"T1"), 0);
    ASSERT_EQ(ZE_querytable_set_aliasW(t1, u"a"), 0);
    ASSERT_EQ(ZE_querytable_set_nameW(t2, u"T2"), 0);
    EXPECT_EQ(ZE_querytable_set_aliasW(t2, u""), ZE_INVALID_PARAM_VALUE);
    EXPECT_EQ(ZE_querytable_set_nameW(t2, u""), ZE_INVALID_PARAM_VALUE);
    ASSERT_EQ(ZE_queryfrom_add_table(from, t1), 0);
    ASSERT_EQ(ZE_queryfrom_add_join_type(from, 1), 0);
    ASSERT_EQ(ZE_queryfrom_add_table(from, t2), 0);
    ASSERT_EQ(ZE_queryfrom_add_attribute_join_constraintW(from, 1, u"a.ID = T2.ID"), 0);
    ASSERT_EQ(from->num_elements, 1);
    const ZE_QUERYJOIN& j = from->joins[0];
    EXPECT_EQ(drText(j.left->name), u"T1");
    EXPECT_EQ(drText(j.left->alias), u"a");
    EXPECT_EQ(drText(j.right->name), u"T2");
    EXPECT_EQ(j.join_type, 1);
    EXPECT_EQ(j.constraint_type, 1);
    EXPECT_EQ(drText(j.constraint_spec), u"a.ID = T2.ID");
    ZE_querytable_free(t1);
    ZE_querytable_free(t2);

    ZE_QUERYINFO q = nullptr;
    ASSERT_EQ(ZE_queryinfo_create(&q), 0);
    ASSERT_EQ(ZE_queryinfo_set_from(q, from), 0);
    ZE_queryfrom_free(from);
    ASSERT_EQ(q->from_info.num_elements, 1);
    EXPECT_EQ(drText(q->from_info.joins[0].right->name), u"T2");
    EXPECT_EQ(drText(q->from_info.joins[0].constraint_spec), u"a.ID = T2.ID");
    _ZE_QueryFrom stale = {};
    EXPECT_EQ(ZE_queryinfo_set_from(q, &stale), ZE_QUERYFROM_NOT_INIT);
    ZE_queryinfo_free(q);
}

TEST(ZelQueryParts, WhereObjectsHoldOneConstraintOfEachKindAndOneXmlPerColumn) {
    DrConn conn;
    ZE_QUERYWHERE where = nullptr;
    ASSERT_EQ(ZE_querywhere_create(&where), 0);
    ZE_ATTRIBUTECONSTRAINT a = nullptr;
    ASSERT_EQ(ZE_attributeconstraint_create(&a), 0);
    EXPECT_EQ(ZE_attributeconstraint_set_where_clause(a, ""), ZE_INVALID_PARAM_VALUE);
    ASSERT_EQ(ZE_attributeconstraint_set_where_clause(a, "A = ?"), 0);
    SHORT ind = 0;
    LONG v = 1;
    EXPECT_EQ(ZE_attributeconstraint_set_dynamic_bind(a, 1, ZE_BLOB_TYPE, 4, &v, &ind),
              ZE_INVALID_COLUMN_TYPE);
    EXPECT_EQ(ZE_attributeconstraint_set_dynamic_bind(a, 1, 0, 4, &v, &ind),
              ZE_INVALID_COLUMN_TYPE);
    ASSERT_EQ(ZE_attributeconstraint_set_dynamic_bind(a, 2, ZE_INT32_TYPE, 4, &v, &ind), 0);
    EXPECT_EQ(a->num_parameters, 2);
    ASSERT_EQ(ZE_querywhere_set_attribute_constraint(where, a), 0);
    ASSERT_EQ(ZE_attributeconstraint_set_where_clauseW(a, u"B = ?"), 0);
    ASSERT_EQ(ZE_querywhere_set_attribute_constraint(where, a), 0);
    ASSERT_EQ(where->num_constraints, 1);
    EXPECT_EQ(drText(where->constraints[0].u.attribute.where_clause), u"B = ?");
    EXPECT_EQ(where->constraints[0].u.attribute.num_parameters, 2);
    ZE_attributeconstraint_free(a);

    ZE_XMLCONSTRAINT x = nullptr;
    ASSERT_EQ(ZE_xmlconstraint_create(&x), 0);
    EXPECT_EQ(ZE_querywhere_set_xml_constraint(where, x), ZE_INVALID_POINTER);
    ASSERT_EQ(ZE_xmlconstraint_set_xml_columnW(x, u"DOCS", u"BODY"), 0);
    ASSERT_EQ(ZE_xmlconstraint_set_xpath_constraintW(x, u"/a"), 0);
    ASSERT_EQ(ZE_querywhere_set_xml_constraint(where, x), 0);
    ASSERT_EQ(ZE_xmlconstraint_set_xml_column(x, "DOCS", "HEAD"), 0);
    ASSERT_EQ(ZE_querywhere_set_xml_constraint(where, x), 0);
    ASSERT_EQ(ZE_xmlconstraint_set_xpath_constraint(x, "/b"), 0);
    ASSERT_EQ(ZE_querywhere_set_xml_constraint(where, x), 0);
    EXPECT_EQ(where->num_constraints, 3);
    EXPECT_EQ(drText(where->constraints[2].u.xml.xpath), u"/b");
    EXPECT_EQ(ZE_xmlconstraint_set_xml_columnW(x, u"DOCS", u"C23456789012345678901234567890123"),
              ZE_INVALID_PARAM_VALUE);
    ZE_xmlconstraint_free(x);
    EXPECT_EQ(ZE_querywhere_set_raster_constraint(where, nullptr), ZE_NOT_IMPLEMENTED_YET);

    // The description's copy outlives the where object it was made from.
    ZE_QUERYINFO q = nullptr;
    ASSERT_EQ(ZE_queryinfo_create(&q), 0);
    ASSERT_EQ(ZE_queryinfo_set_where(q, where), 0);
    ZE_querywhere_free(where);
    ASSERT_EQ(q->where_info.num_constraints, 3);
    EXPECT_EQ(drText(q->where_info.constraints[0].u.attribute.where_clause), u"B = ?");
    EXPECT_EQ(drText(q->where_info.constraints[1].u.xml.xpath), u"/a");
    ZE_queryinfo_free(q);
}

TEST(ZelQueryParts, SpatialConstraintsAndTheirShapeSources) {
    DrConn conn;
    ZE_SPATIALCONSTRAINT s = nullptr;
    ASSERT_EQ(ZE_spatialconstraint_create(&s), 0);
    struct {
        LONG mask;
        int expect;
    } masks[] = {{0x40002, 0},
                 {0x40000, ZE_INVALID_ENTITY_TYPE_MASK},
                 {0x80002, ZE_INVALID_ENTITY_TYPE_MASK},
                 {0x1f, 0},
                 {0, ZE_INVALID_ENTITY_TYPE_MASK}};
    for (auto m : masks)
        EXPECT_EQ(ZE_spatialconstraint_set_entity_type(s, m.mask), m.expect) << m.mask;

    ZE_SHAPESOURCE second = nullptr;
    ASSERT_EQ(ZE_shapesource_create(&second), 0);
    for (LONG bad : {14, 17, -1})
        EXPECT_EQ(ZE_spatialconstraint_set_predicate(s, bad, nullptr, second),
                  ZE_INVALID_SEARCH_METHOD);
    EXPECT_EQ(ZE_spatialconstraint_set_predicateW(s, SM_CBM, nullptr, second), ZE_INVALID_POINTER);
    EXPECT_EQ(ZE_spatialconstraint_set_predicateW(s, SM_AI, nullptr, nullptr),
              ZE_SHAPESOURCE_NOT_INIT);
    ASSERT_EQ(ZE_shapesource_set_idW(second, u"ROADS", u"SHAPE", 12), 0);
    EXPECT_EQ(ZE_shapesource_set_idW(second, u"ROADS", u"SHAPE", -1), ZE_INVALID_PARAM_VALUE);
    ASSERT_EQ(ZE_spatialconstraint_set_predicateW(s, SM_CBM, u"T********", second), 0);
    EXPECT_EQ(drText(s->predicate_spec), u"T********");
    EXPECT_EQ(s->secondary->type, ZE_SHAPESOURCE_ID);
    EXPECT_EQ(s->secondary->shape_id, 12);

    // A primary source with table, column and an envelope gives type 2; a
    // new source's envelope marks itself unset and is not applied.
    ZE_SHAPESOURCE p = nullptr;
    ASSERT_EQ(ZE_shapesource_create(&p), 0);
    EXPECT_GT(p->envelope.minx, p->envelope.maxx);
    ASSERT_EQ(ZE_shapesource_set_column(p, "PARCELS", "SHAPE"), 0);
    ASSERT_EQ(ZE_spatialconstraint_set_shapesource(s, p), 0);
    EXPECT_EQ(s->primary->type, ZE_SHAPESOURCE_COLUMN);
    ZE_ENVELOPE env = {0, 0, 10, 10};
    ASSERT_EQ(ZE_shapesource_set_envelope(p, &env), 0);
    ASSERT_EQ(ZE_spatialconstraint_set_shapesource(s, p), 0);
    EXPECT_EQ(s->primary->type, ZE_SHAPESOURCE_ENVELOPE);
    EXPECT_EQ(drText(s->primary->table), u"PARCELS");

    ZE_SHAPE pt = drPoint(5, 6);
    ASSERT_EQ(ZE_shapesource_set_shape(p, pt), 0);
    EXPECT_EQ(ZE_shapesource_set_shape(p, pt), ZE_SHAPESOURCE_MULTIPLE_SHAPES);
    // The source's copy keeps the absolute point and has its compressed form.
    ASSERT_EQ(p->num_shapes, 1);
    EXPECT_EQ(p->shapes[0]->pts[0], 5);
    EXPECT_EQ(p->shapes[0]->pts[1], 6);
    EXPECT_GT(ZES_get_compressed_buffer_size(p->shapes[0]), 8);
    ASSERT_EQ(ZE_spatialconstraint_set_shapesource(s, p), 0);
    EXPECT_EQ(s->primary->type, ZE_SHAPESOURCE_SHAPE);
    // Once the primary holds a shape, another one is refused.
    EXPECT_EQ(ZE_spatialconstraint_set_shapesource(s, p), ZE_SHAPESOURCE_MULTIPLE_SHAPES);
    ZES_shape_free(pt);

    // The where object's deep copy stays whole when its sources are freed.
    ZE_QUERYWHERE where = nullptr;
    ASSERT_EQ(ZE_querywhere_create(&where), 0);
    ASSERT_EQ(ZE_querywhere_set_spatial_constraint(where, s), 0);
    ZE_spatialconstraint_free(s);
    ZE_shapesource_free(p);
    ZE_shapesource_free(second);
    ZE_QUERYINFO q = nullptr;
    ASSERT_EQ(ZE_queryinfo_create(&q), 0);
    ASSERT_EQ(ZE_queryinfo_set_where(q, where), 0);
    ZE_querywhere_free(where);
    const _ZE_SpatialConstraint& c = q->where_info.constraints[0].u.spatial;
    EXPECT_EQ(c.predicate, SM_CBM);
    ASSERT_NE(c.primary, nullptr);
    ASSERT_EQ(c.primary->num_shapes, 1);
    EXPECT_EQ(c.primary->shapes[0]->pts[1], 6);
    EXPECT_EQ(c.secondary->shape_id, 12);
    ZE_queryinfo_free(q);
}

TEST(ZelQueryParts, SelectListsCopyTheirColumnsNames) {
    DrConn conn;
    ZE_QUERYSELECT sel = nullptr;
    ZE_QUERYCOLUMN col = nullptr;
    ASSERT_EQ(ZE_queryselect_create(&sel), 0);
    ASSERT_EQ(ZE_querycolumn_create(&col), 0);
    EXPECT_EQ(ZE_queryselect_add_column(sel, col), ZE_INVALID_POINTER);
    ASSERT_EQ(ZE_querycolumn_set_name(col, "NAME"), 0);
    ASSERT_EQ(ZE_queryselect_add_column(sel, col), 0);
    ASSERT_EQ(ZE_querycolumn_set_nameW(col, u""), 0);
    ASSERT_EQ(ZE_queryselect_add_column(sel, col), 0);
    _ZE_QueryColumn stale = {};
    EXPECT_EQ(ZE_queryselect_add_column(sel, &stale), ZE_QUERYCOLUMN_NOT_INIT);
    ZE_querycolumn_free(col);
    ZE_QUERYINFO q = nullptr;
    ASSERT_EQ(ZE_queryinfo_create(&q), 0);
    ASSERT_EQ(ZE_queryinfo_set_select(q, sel), 0);
    ZE_queryselect_free(sel);
    ASSERT_EQ(q->select_info.num_columns, 2);
    EXPECT_EQ(drText(q->select_info.columns[0].name), u"NAME");
    EXPECT_EQ(ZE_queryinfo_set_select(q, nullptr), 0);
    EXPECT_EQ(q->select_info.num_columns, 0);
    ZE_queryinfo_free(q);
}

// ---- Log-file descriptions ----------------------------------------------------------

TEST(ZelLogInfo, TargetsPersistenceAndDeleteMode) {
    ZE_LOGINFO l = nullptr;
    ASSERT_EQ(ZE_loginfo_create(&l), 0);
    LONG mode = -1, kind = 0;
    EXPECT_EQ(ZE_loginfo_get_delete_mode(l, &mode), 0);
    EXPECT_EQ(mode, 1);
    EXPECT_EQ(ZE_loginfo_is_persistent(l), 0);
    EXPECT_EQ(ZE_loginfo_set_target_objectW(l, 2, u"ROADS", u""), ZE_INVALID_PARAM_VALUE);
    EXPECT_EQ(ZE_loginfo_set_target_objectW(l, 4, u"ROADS", u"SHAPE"), ZE_INVALID_POINTER);
    ASSERT_EQ(ZE_loginfo_set_target_objectW(l, 3, u"ROADS", u"CODE"), 0);
    WCHAR table[226], column[32];
    ASSERT_EQ(ZE_loginfo_get_target_objectW(l, &kind, table, column), 0);
    EXPECT_EQ(kind, 1);
    EXPECT_EQ(drText(column), u"CODE");
    ASSERT_EQ(ZE_loginfo_set_target_objectW(l, 2, u"ROADS", u"SHAPE"), 0);
    ASSERT_EQ(ZE_loginfo_get_target_objectW(l, &kind, table, column), 0);
    EXPECT_EQ(kind, 2);
    // Persistence off keeps the target and delete bits only.
    l->flags |= 0x70;
    ASSERT_EQ(ZE_loginfo_set_persistence(l, 1), 0);
    EXPECT_EQ(ZE_loginfo_is_persistent(l), 1);
    ASSERT_EQ(ZE_loginfo_set_persistence(l, 0), 0);
    EXPECT_EQ(l->flags, ZE_LOG_TARGET_LAYER | ZE_LOG_DELETE_MODE);
    EXPECT_EQ(ZE_loginfo_set_delete_mode(l, 2), ZE_INVALID_PARAM_VALUE);
    ASSERT_EQ(ZE_loginfo_set_delete_mode(l, 0), 0);
    EXPECT_EQ(l->flags, ZE_LOG_TARGET_LAYER);
    std::u16string long_name(226, u'n');
    EXPECT_EQ(ZE_loginfo_set_nameW(l, long_name.c_str()), ZE_INVALID_PARAM_VALUE);
    ASSERT_EQ(ZE_loginfo_set_name(l, "TMP_LOG"), 0);
    char name[226];
    ASSERT_EQ(ZE_loginfo_get_name(l, name), 0);
    EXPECT_STREQ(name, "TMP_LOG");
    ZE_LOGINFO copy = nullptr;
    ASSERT_EQ(ZE_loginfo_create(&copy), 0);
    ASSERT_EQ(ZE_loginfo_duplicate(l, copy), 0);
    EXPECT_EQ(drText(copy->logfile_name), u"TMP_LOG");
    ZE_loginfo_free(copy);
    _ZE_LogFile stale = {};
    EXPECT_EQ(ZE_loginfo_duplicate(l, &stale), ZE_INVALID_LOGINFO_OBJECT);
    ZE_loginfo_free(l);
}

// ---- Locator descriptions ------------------------------------------------------------------

TEST(ZelLocatorInfo, NamesPropertiesCopiesAndVerification) {
    DrConn conn;
    ZE_LOCATORINFO l = nullptr;
    ASSERT_EQ(ZE_locatorinfo_create(&l), 0);
    EXPECT_EQ(ZES_verify_locator(l), ZE_LOCATOR_NAME);
    EXPECT_EQ(ZE_locatorinfo_set_nameW(l, u"us.streets"), ZE_LOCATOR_NAME);
    EXPECT_EQ(ZE_locatorinfo_set_nameW(l, std::u16string(32, u'a').c_str()),
              ZE_INVALID_PARAM_VALUE);
    ASSERT_EQ(ZE_locatorinfo_set_nameW(l, u"streets"), 0);
    EXPECT_EQ(ZES_verify_locator(l), ZE_LOCATOR_CATEGORY);
    ASSERT_EQ(ZE_locatorinfo_set_categoryW(l, u"Address"), 0);
    EXPECT_EQ(ZE_locatorinfo_set_type(l, 3), ZE_INVALID_PARAM_VALUE);
    EXPECT_EQ(ZES_verify_locator(l), 0);

    ZE_LOCATORINFO copy = nullptr;
    ASSERT_EQ(ZE_locatorinfo_create(&copy), 0);
    l->locator_id = 9;
    ASSERT_EQ(ZE_locatorinfo_duplicate(l, copy), 0);
    EXPECT_EQ(copy->locator_id, 0);
    EXPECT_EQ(copy->num_properties, 0);

    WCHAR* names[] = {drW(u"INPUT_TABLE"), drW(u"OUTPUT_TABLE"), drW(u"KEY")};
    WCHAR* values[] = {drW(u"ADDRESSES"), nullptr, drW(u"ID")};
    ASSERT_EQ(ZE_locatorinfo_set_property_valuesW(l, 3, names, values), 0);
    EXPECT_EQ(drText(l->values[1]), u"");
    ASSERT_EQ(ZE_locatorinfo_duplicate(l, copy), 0);
    ASSERT_EQ(ZE_locatorinfo_set_property_valuesW(l, 0, nullptr, nullptr), 0);
    ZE_locatorinfo_free(l);
    ASSERT_EQ(copy->num_properties, 3);
    EXPECT_EQ(drText(copy->properties[2]), u"KEY");
    EXPECT_EQ(drText(copy->values[0]), u"ADDRESSES");

    std::u16string name33(33, u'p');
    WCHAR* bad[] = {drW(u"A"), const_cast<WCHAR*>(name33.c_str())};
    WCHAR* two[] = {drW(u"1"), drW(u"2")};
    EXPECT_EQ(ZE_locatorinfo_set_property_valuesW(copy, 2, bad, two), ZE_INVALID_PARAM_VALUE);
    EXPECT_EQ(copy->num_properties, 0);
    EXPECT_EQ(copy->properties, nullptr);
    LONG n = -1;
    WCHAR** pn = nullptr;
    WCHAR** pv = nullptr;
    ASSERT_EQ(ZE_locatorinfo_get_property_valuesW(copy, &n, &pn, &pv), 0);
    EXPECT_EQ(n, 0);
    ZE_locatorinfo_free(copy);
}

// The narrow forms convert through the process's default code page and
// apply the wide forms' checks.
TEST(ZelDataNarrowForms, QueryLogAndLocatorDescriptions) {
    DrConn conn;
    ZE_QUERYINFO q = nullptr;
    ASSERT_EQ(ZE_queryinfo_create(&q), 0);
    char* tables[] = {const_cast<char*>("ROADS"), const_cast<char*>("TOWNS")};
    ASSERT_EQ(ZE_queryinfo_set_tables(q, 2, tables, nullptr), 0);
    LONG n = 0;
    char** got = nullptr;
    ASSERT_EQ(ZE_queryinfo_get_tables(q, &n, &got), 0);
    ASSERT_EQ(n, 2);
    EXPECT_STREQ(got[1], "TOWNS");
    ZE_queryinfo_free_tables(n, got);
    ASSERT_EQ(ZE_queryinfo_set_by_clause(q, "ORDER BY NAME"), 0);
    char small[8], big[32];
    EXPECT_EQ(ZE_queryinfo_get_by_clause(q, small, sizeof small), ZE_STRING_TOO_SMALL);
    ASSERT_EQ(ZE_queryinfo_get_by_clause(q, big, sizeof big), 0);
    EXPECT_STREQ(big, " ORDER BY NAME");
    ASSERT_EQ(ZE_queryinfo_set_logfile(q, "LOG_A"), 0);
    char log[226];
    ASSERT_EQ(ZE_queryinfo_get_logfile(q, log), 0);
    EXPECT_STREQ(log, "LOG_A");
    ASSERT_EQ(ZE_queryinfo_set_xpath_constraint(q, "DOCS", "BODY", "/a"), 0);
    EXPECT_EQ(ZE_queryinfo_set_xpath_constraint(q, "DOCS", nullptr, "/a"), ZE_INVALID_POINTER);
    ASSERT_EQ(ZE_queryinfo_set_xml_doc_property(q, "DOCS", "BODY", 1), 0);
    EXPECT_EQ(q->num_xpath_exprs, 1);
    EXPECT_EQ(q->num_doc_properties, 1);
    ASSERT_EQ(ZE_queryinfo_set_keyset_parameters(q, 4, "KS", "TT", "TC"), 0);
    EXPECT_EQ(std::u16string(q->keyset->target_table), u"TT");
    ASSERT_EQ(ZE_queryinfo_set_keyset_parameters(q, 0, nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(q->keyset, nullptr);
    ASSERT_EQ(ZE_queryinfo_set_groupby(q, "NAME"), 0);
    EXPECT_EQ(drText(q->groupby), u"NAME");
    ASSERT_EQ(ZE_queryinfo_set_groupby(q, nullptr), 0);
    EXPECT_EQ(q->groupby, nullptr);
    ZE_queryinfo_free(q);

    ZE_LOGINFO l = nullptr;
    ASSERT_EQ(ZE_loginfo_create(&l), 0);
    ASSERT_EQ(ZE_loginfo_set_target_object(l, 2, "ROADS", "SHAPE"), 0);
    LONG kind = 0;
    char table[226], column[32];
    ASSERT_EQ(ZE_loginfo_get_target_object(l, &kind, table, column), 0);
    EXPECT_EQ(kind, 2);
    EXPECT_STREQ(table, "ROADS");
    EXPECT_STREQ(column, "SHAPE");
    ZE_loginfo_free(l);

    ZE_LOCATORINFO loc = nullptr;
    ASSERT_EQ(ZE_locatorinfo_create(&loc), 0);
    EXPECT_EQ(ZE_locatorinfo_set_name(loc, "a.b"), ZE_LOCATOR_NAME);
    EXPECT_EQ(ZE_locatorinfo_set_name(loc, std::string(32, 'a').c_str()), ZE_INVALID_PARAM_VALUE);
    EXPECT_EQ(ZE_locatorinfo_set_name(loc, nullptr), ZE_INVALID_POINTER);
    ASSERT_EQ(ZE_locatorinfo_set_name(loc, "streets"), 0);
    ASSERT_EQ(ZE_locatorinfo_set_description(loc, "US streets"), 0);
    char name[32], desc[64];
    ASSERT_EQ(ZE_locatorinfo_get_name(loc, name), 0);
    ASSERT_EQ(ZE_locatorinfo_get_description(loc, desc), 0);
    EXPECT_STREQ(name, "streets");
    EXPECT_STREQ(desc, "US streets");
    char* names[] = {const_cast<char*>("INPUT_TABLE"), const_cast<char*>("KEY")};
    char* values[] = {const_cast<char*>("ADDR"), const_cast<char*>("")};
    ASSERT_EQ(ZE_locatorinfo_set_property_values(loc, 2, names, values), 0);
    char* missing[] = {const_cast<char*>("ADDR"), nullptr};
    EXPECT_EQ(ZE_locatorinfo_set_property_values(loc, 2, names, missing), ZE_INVALID_POINTER);
    ASSERT_EQ(ZE_locatorinfo_set_property_values(loc, 2, names, values), 0);
    LONG np = 0;
    char** pn = nullptr;
    char** pv = nullptr;
    ASSERT_EQ(ZE_locatorinfo_get_property_values(loc, &np, &pn, &pv), 0);
    ASSERT_EQ(np, 2);
    EXPECT_STREQ(pn[1], "KEY");
    EXPECT_STREQ(pv[0], "ADDR");
    ZE_locatorinfo_free_property_values(np, pn, pv);
    ZE_locatorinfo_free(loc);
}

} // namespace

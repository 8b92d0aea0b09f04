// The narrow-text and untraced entries of the layer, table, data and stream
// lists are made from their lists like every other public entry: each
// passes its arguments to its implementation and answers what it answers.
// One table of their refusals (a null handle or record, a null or bad
// argument), each refused before anything is sent.
#include <gtest/gtest.h>

#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include "ChanlTestPair.h"
#include "zelconn.h"
#include "zelcoordref.h"
#include "zelcreate.h"
#include "zeldataapi.h"
#include "zellayerapi.h"
#include "zelschemaapi.h"
#include "zelsock.h"
#include "zelstreamapi.h"

namespace {

// A connection whose channel is one end of a socket pair (the test plays
// the server on the other), one stream of it and one live record of each
// kind the entries take.
struct ZneHandles {
    ChanlTestPair pair;
    ZE_CONNECTION c = nullptr;
    ZE_STREAM s = nullptr;
    ZE_COORDREF coordref = nullptr;
    ZE_LAYERINFO layer = nullptr;
    ZE_XMLCOLUMNINFO xmlcolumn = nullptr;
    ZE_XMLTAGINFO tag = nullptr;
    ZE_XMLINDEXINFO index = nullptr;
    ZE_COLUMNINFO* column = nullptr;
    ZE_QUERYCOLUMN querycolumn = nullptr;
    ZE_QUERYTABLE querytable = nullptr;
    ZE_QUERYFROM from = nullptr;
    ZE_ATTRIBUTECONSTRAINT attribute = nullptr;
    ZE_SPATIALCONSTRAINT spatial = nullptr;
    ZE_XMLCONSTRAINT xml = nullptr;
    ZE_SHAPESOURCE source = nullptr;
    ZE_QUERYINFO query = nullptr;
    ZE_LOGINFO log = nullptr;
    ZE_LOCATORINFO locator = nullptr;
    ZneHandles() {
        LONG c1 = 0, c2 = 0;
        ZES_connection_make_checks(&c, &c1, &c2);
        if (ZES_connection_make(c1, c2, &c) != 0)
            return;
        c->channel = pair.client;
        c->server_release.release = 92011;
        c->stream_pool_size = 0;
        // CreateStream's answer: the id and a 4 KB buffer.
        std::vector<unsigned char> b;
        for (LONG v : {7, 1024, 4096, 1, 0})
            chtLong(b, v);
        pair.rawToClient(b);
        EXPECT_EQ(ZE_stream_create(c, &s), 0);
        drain();
        EXPECT_EQ(ZE_coordref_create(&coordref), 0);
        EXPECT_EQ(ZE_layerinfo_create(coordref, &layer), 0);
        EXPECT_EQ(ZE_xmlcolumninfo_create(&xmlcolumn), 0);
        EXPECT_EQ(ZE_xmltaginfo_create(&tag), 0);
        EXPECT_EQ(ZE_xmlindexinfo_create(&index), 0);
        EXPECT_EQ(ZE_columninfo_create(&column), 0);
        EXPECT_EQ(ZE_querycolumn_create(&querycolumn), 0);
        EXPECT_EQ(ZE_querytable_create(&querytable), 0);
        EXPECT_EQ(ZE_queryfrom_create(&from), 0);
        EXPECT_EQ(ZE_attributeconstraint_create(&attribute), 0);
        EXPECT_EQ(ZE_spatialconstraint_create(&spatial), 0);
        EXPECT_EQ(ZE_xmlconstraint_create(&xml), 0);
        EXPECT_EQ(ZE_shapesource_create(&source), 0);
        EXPECT_EQ(ZE_queryinfo_create(&query), 0);
        EXPECT_EQ(ZE_loginfo_create(&log), 0);
        EXPECT_EQ(ZE_locatorinfo_create(&locator), 0);
    }
    ~ZneHandles() {
        ZE_locatorinfo_free(locator);
        ZE_loginfo_free(log);
        ZE_queryinfo_free(query);
        ZE_shapesource_free(source);
        ZE_xmlconstraint_free(xml);
        ZE_spatialconstraint_free(spatial);
        ZE_attributeconstraint_free(attribute);
        ZE_queryfrom_free(from);
        ZE_querytable_free(querytable);
        ZE_querycolumn_free(querycolumn);
        ZE_columninfo_free(column);
        ZE_xmlindexinfo_free(index);
        ZE_xmltaginfo_free(tag);
        ZE_xmlcolumninfo_free(xmlcolumn);
        ZE_layerinfo_free(layer);
        ZE_coordref_free(coordref);
        if (c == nullptr)
            return;
        if (s != nullptr) {
            std::vector<unsigned char> b;
            chtLong(b, 0); // DeleteStream
            pair.rawToClient(b);
            ZE_stream_free(s);
        }
        c->channel = nullptr; // the pair owns its channels
        S_RemoveConnection(c);
        S_FreeHandle(c);
    }
    // What the client sent, read away.
    void drain() { pair.drain(); }
};

// A call that answers nothing: the release of nothing is no fault.
int zneNone(const std::function<void()>& call) {
    call();
    return 0;
}

} // namespace

TEST(ZelNarrowEntries, PublicEntriesPassToTheirImplementations) {
    ZneHandles h;
    ASSERT_NE(h.c, nullptr);
    ASSERT_NE(h.s, nullptr);
    ZE_CONNECTION c = h.c;
    ZE_STREAM s = h.s;
    CHAR text[1024] = {0};
    CHAR text2[1024] = {0};
    CHAR text3[1024] = {0};
    CHAR text4[1024] = {0};
    WCHAR wtext[1024] = {0};
    WCHAR* wlist[1] = {nullptr};
    WCHAR** wvalues = nullptr;
    CHAR* list[1] = {nullptr};
    const CHAR* clist[1] = {"a"};
    CHAR** values = nullptr;
    CHAR** names = nullptr;
    LONG n = 0;
    LONG n2 = 0;
    SHORT sn = 0;
    SHORT indicator = 0;
    ZE_ENVELOPE area = {0, 0, 1, 1};
    ZE_LAYER_STATS stats = {};
    ZE_SI_STATSA si = {};
    ZE_LAYER_LOCKSA* locks = nullptr;
    ZE_COLUMN_DEF def = {};
    ZE_COLUMN_DEF* defs = nullptr;
    ZE_COLUMNINFO** columns = nullptr;
    ZE_LOCATORINFO* locators = nullptr;
    ZE_CLOB_INFOA clob = {};
    ZE_SQL_CONSTRUCT construct = {};
    ULONG bits = 0;
    const std::string t33(33, 't');
    struct Case {
        const char* entry;
        std::function<int()> call;
        int rc;
    } cases[] = {
        // Layer descriptions: the record is the wide call's to check.
        {"ZE_layerinfo_get_creation_keyword",
         [&] { return ZE_layerinfo_get_creation_keyword(nullptr, text); }, -2},
        {"ZE_layerinfo_get_creation_keyword",
         [&] { return ZE_layerinfo_get_creation_keyword(h.layer, nullptr); }, -65},
        {"ZE_layerinfo_set_creation_keyword",
         [&] { return ZE_layerinfo_set_creation_keyword(h.layer, nullptr); }, -65},
        {"ZE_layerinfo_set_creation_keyword",
         [&] { return ZE_layerinfo_set_creation_keyword(h.layer, t33.c_str()); }, -87},
        {"ZE_layerinfo_get_description",
         [&] { return ZE_layerinfo_get_description(h.layer, nullptr); }, -65},
        {"ZE_layerinfo_set_description",
         [&] { return ZE_layerinfo_set_description(h.layer, nullptr); }, -65},
        {"ZE_layerinfo_get_spatial_column",
         [&] { return ZE_layerinfo_get_spatial_column(h.layer, text, nullptr); }, -65},
        {"ZE_layerinfo_set_spatial_column",
         [&] { return ZE_layerinfo_set_spatial_column(h.layer, "t", t33.c_str()); }, -66},
        {"ZE_layerinfo_set_spatial_column",
         [&] { return ZE_layerinfo_set_spatial_column(nullptr, "t", "c"); }, -2},
        // Layers: the handle, then the names.
        {"ZE_layer_delete", [&] { return ZE_layer_delete(nullptr, "t", "c"); }, -92},
        {"ZE_layer_delete", [&] { return ZE_layer_delete(c, nullptr, "c"); }, -65},
        {"ZE_layer_truncate", [&] { return ZE_layer_truncate(nullptr, "t", "c"); }, -92},
        {"ZE_layer_truncate", [&] { return ZE_layer_truncate(c, "t", ""); }, -66},
        {"ZE_layer_get_info", [&] { return ZE_layer_get_info(nullptr, "t", "c", h.layer); }, -92},
        {"ZE_layer_get_info", [&] { return ZE_layer_get_info(c, nullptr, "c", h.layer); }, -65},
        {"ZE_layer_lock", [&] { return ZE_layer_lock(nullptr, "t", "c", 1); }, -92},
        {"ZE_layer_lock", [&] { return ZE_layer_lock(c, "t", "c", 3); }, -34},
        {"ZE_layer_lock_area", [&] { return ZE_layer_lock_area(nullptr, "t", "c", 1, &area); },
         -92},
        {"ZE_layer_lock_area", [&] { return ZE_layer_lock_area(c, "t", "c", 1, nullptr); }, -65},
        {"ZE_layer_modify_lock", [&] { return ZE_layer_modify_lock(nullptr, "t", "c", 1, &area); },
         -92},
        {"ZE_layer_modify_lock", [&] { return ZE_layer_modify_lock(c, "t", "c", 0, &area); }, -34},
        {"ZE_layer_free_lock", [&] { return ZE_layer_free_lock(nullptr, "t", "c"); }, -92},
        {"ZE_layer_free_lock", [&] { return ZE_layer_free_lock(c, "t", nullptr); }, -65},
        {"ZE_layer_grant_access",
         [&] { return ZE_layer_grant_access(nullptr, "t", "c", 2, TRUE, "u"); }, -92},
        {"ZE_layer_grant_access", [&] { return ZE_layer_grant_access(c, "t", "c", 2, TRUE, ""); },
         -20},
        {"ZE_layer_revoke_access",
         [&] { return ZE_layer_revoke_access(nullptr, "t", "c", 2, "u"); }, -92},
        {"ZE_layer_revoke_access", [&] { return ZE_layer_revoke_access(c, "t", "c", 2, nullptr); },
         -65},
        {"ZE_layer_get_statistics",
         [&] { return ZE_layer_get_statistics(nullptr, "t", "c", &stats); }, -92},
        {"ZE_layer_get_statistics", [&] { return ZE_layer_get_statistics(c, "t", "c", nullptr); },
         -65},
        {"ZE_layer_get_si_statistics",
         [&] { return ZE_layer_get_si_statistics(nullptr, "t", "c", &si); }, -92},
        {"ZE_layer_get_si_statistics",
         [&] { return ZE_layer_get_si_statistics(c, "t", "c", nullptr); }, -65},
        {"ZE_layer_get_locks", [&] { return ZE_layer_get_locks(nullptr, "t", "c", &n, &locks); },
         -92},
        {"ZE_layer_get_locks", [&] { return ZE_layer_get_locks(c, "", "c", &n, &locks); }, -66},
        {"ZE_layer_free_locks", [&] { return zneNone([&] { ZE_layer_free_locks(nullptr); }); }, 0},
        {"ZE_layer_shape_attribute_name",
         [&] { return ZE_layer_shape_attribute_name(nullptr, "t", "c", 1, text); }, -92},
        {"ZE_layer_shape_attribute_name",
         [&] { return ZE_layer_shape_attribute_name(c, "t", "c", 14, text); }, -66},
        // XML column, tag and index descriptions.
        {"ZE_xmlcolumninfo_get_creation_keyword",
         [&] { return ZE_xmlcolumninfo_get_creation_keyword(h.xmlcolumn, nullptr); }, -65},
        {"ZE_xmlcolumninfo_set_creation_keyword",
         [&] { return ZE_xmlcolumninfo_set_creation_keyword(h.xmlcolumn, nullptr); }, -65},
        {"ZE_xmlcolumninfo_get_xml_column",
         [&] { return ZE_xmlcolumninfo_get_xml_column(h.xmlcolumn, nullptr, text); }, -65},
        {"ZE_xmlcolumninfo_set_xml_column",
         [&] { return ZE_xmlcolumninfo_set_xml_column(h.xmlcolumn, "t", nullptr); }, -65},
        {"ZE_xmltaginfo_get_name", [&] { return ZE_xmltaginfo_get_name(h.tag, nullptr); }, -65},
        {"ZE_xmltaginfo_set_name", [&] { return ZE_xmltaginfo_set_name(h.tag, ""); }, -66},
        {"ZE_xmltaginfo_get_description",
         [&] { return ZE_xmltaginfo_get_description(h.tag, nullptr); }, -65},
        {"ZE_xmltaginfo_set_description",
         [&] { return ZE_xmltaginfo_set_description(nullptr, "d"); }, -348},
        {"ZE_xmlindexinfo_get_name", [&] { return ZE_xmlindexinfo_get_name(h.index, nullptr); },
         -65},
        {"ZE_xmlindexinfo_set_name", [&] { return ZE_xmlindexinfo_set_name(h.index, nullptr); },
         -65},
        {"ZE_xmlindexinfo_get_description",
         [&] { return ZE_xmlindexinfo_get_description(h.index, nullptr); }, -65},
        {"ZE_xmlindexinfo_set_description",
         [&] { return ZE_xmlindexinfo_set_description(nullptr, "d"); }, -330},
        // Tables.
        {"ZE_table_free_stats", [&] { return zneNone([&] { ZE_table_free_stats(nullptr); }); }, 0},
        {"ZE_table_create", [&] { return ZE_table_create(nullptr, "t", 1, &def, nullptr); }, -92},
        {"ZE_table_create", [&] { return ZE_table_create(c, "t", 1, nullptr, nullptr); }, -65},
        {"ZE_table_create", [&] { return ZE_table_create(c, "t", 0, &def, nullptr); }, -66},
        {"ZE_table_describe", [&] { return ZE_table_describe(nullptr, "t", &sn, &defs); }, -92},
        {"ZE_table_describe", [&] { return ZE_table_describe(c, "", &sn, &defs); }, -66},
        {"ZE_table_free_descriptions",
         [&] { return zneNone([&] { ZE_table_free_descriptions(nullptr); }); }, 0},
        {"ZE_table_list", [&] { return ZE_table_list(nullptr, 2, &n, &names); }, -92},
        {"ZE_table_list", [&] { return ZE_table_list(c, 2, nullptr, &names); }, -65},
        {"ZE_table_list", [&] { return ZE_table_list(c, 1, &n, &names); }, -66},
        {"ZE_table_delete", [&] { return ZE_table_delete(nullptr, "t"); }, -92},
        {"ZE_table_delete", [&] { return ZE_table_delete(c, nullptr); }, -65},
        {"ZE_table_truncate", [&] { return ZE_table_truncate(nullptr, "t"); }, -92},
        {"ZE_table_truncate", [&] { return ZE_table_truncate(c, ""); }, -66},
        {"ZE_table_get_permissions", [&] { return ZE_table_get_permissions(nullptr, "t", &n); },
         -92},
        {"ZE_table_get_permissions", [&] { return ZE_table_get_permissions(c, "t", nullptr); },
         -65},
        {"ZE_table_get_user_permissions",
         [&] { return ZE_table_get_user_permissions(nullptr, "u", "t", &n); }, -92},
        {"ZE_table_get_user_permissions",
         [&] { return ZE_table_get_user_permissions(c, "", "t", &n); }, -66},
        {"ZE_table_add_column", [&] { return ZE_table_add_column(nullptr, "t", &def); }, -92},
        {"ZE_table_add_column", [&] { return ZE_table_add_column(c, "t", nullptr); }, -65},
        {"ZE_table_add_column", [&] { return ZE_table_add_column(c, "t", &def); }, -56},
        {"ZE_table_drop_column", [&] { return ZE_table_drop_column(nullptr, "t", "c"); }, -92},
        {"ZE_table_drop_column", [&] { return ZE_table_drop_column(c, "", "c"); }, -37},
        {"ZE_table_drop_column", [&] { return ZE_table_drop_column(c, "t", t33.c_str()); }, -56},
        {"ZE_table_alter_column", [&] { return ZE_table_alter_column(nullptr, "t", h.column); },
         -92},
        {"ZE_table_alter_column", [&] { return ZE_table_alter_column(c, "t", nullptr); }, -65},
        {"ZE_table_get_column_list",
         [&] { return ZE_table_get_column_list(nullptr, "t", &columns, &sn); }, -92},
        {"ZE_table_get_column_list", [&] { return ZE_table_get_column_list(c, "t", nullptr, &sn); },
         -65},
        {"ZE_table_add_uuid_column", [&] { return ZE_table_add_uuid_column(nullptr, "t", "c"); },
         -92},
        {"ZE_table_add_uuid_column", [&] { return ZE_table_add_uuid_column(c, "t", nullptr); },
         -65},
        {"ZE_table_populate_uuid_column",
         [&] { return ZE_table_populate_uuid_column(nullptr, "t", "c"); }, -92},
        {"ZE_table_populate_uuid_column", [&] { return ZE_table_populate_uuid_column(c, "t", ""); },
         -56},
        {"ZE_table_get_ids", [&] { return ZE_table_get_ids(nullptr, "t", 1, &n, &n2); }, -92},
        {"ZE_table_get_ids", [&] { return ZE_table_get_ids(c, "t", 0, &n, &n2); }, -66},
        {"ZE_table_return_ids", [&] { return ZE_table_return_ids(nullptr, "t", 1, 1); }, -92},
        {"ZE_table_return_ids", [&] { return ZE_table_return_ids(c, "t", -1, 1); }, -66},
        {"ZE_table_rename", [&] { return ZE_table_rename(nullptr, "t", "u"); }, -92},
        {"ZE_table_rename", [&] { return ZE_table_rename(c, "t", ""); }, -37},
        {"ZE_table_grant_access", [&] { return ZE_table_grant_access(nullptr, "t", 2, TRUE, "u"); },
         -92},
        {"ZE_table_grant_access",
         [&] { return ZE_table_grant_access(c, "t", 2, TRUE, std::string(32, 'u').c_str()); }, -9},
        {"ZE_table_revoke_access", [&] { return ZE_table_revoke_access(nullptr, "t", 2, "u"); },
         -92},
        {"ZE_table_revoke_access", [&] { return ZE_table_revoke_access(c, nullptr, 2, "u"); }, -65},
        {"ZE_table_make_qualified_name",
         [&] { return ZE_table_make_qualified_name(nullptr, "d", "o", "t", "c", text); }, -92},
        {"ZE_table_make_qualified_name",
         [&] { return ZE_table_make_qualified_name(c, "d", "o", "t", "c", nullptr); }, -65},
        {"ZE_table_parse_qualified_name",
         [&] {
             return ZE_table_parse_qualified_name(nullptr, "o.t", text, text2, text3, text4, FALSE);
         },
         -92},
        {"ZE_table_parse_qualified_name",
         [&] {
             return ZE_table_parse_qualified_name(c, "o.t", nullptr, text2, text3, text4, FALSE);
         },
         -65},
        {"ZE_table_delete_index", [&] { return ZE_table_delete_index(nullptr, "t", "i"); }, -92},
        {"ZE_table_delete_index", [&] { return ZE_table_delete_index(c, "t", nullptr); }, -65},
        {"ZE_table_rebuild_index", [&] { return ZE_table_rebuild_index(nullptr, "t", 2); }, -92},
        {"ZE_table_rebuild_index", [&] { return ZE_table_rebuild_index(c, nullptr, 2); }, -65},
        {"ZE_table_lock", [&] { return ZE_table_lock(nullptr, "t", 1); }, -92},
        {"ZE_table_lock", [&] { return ZE_table_lock(c, "t", 3); }, -34},
        {"ZE_table_free_lock", [&] { return ZE_table_free_lock(nullptr, "t"); }, -92},
        {"ZE_table_free_lock", [&] { return ZE_table_free_lock(c, ""); }, -66},
        {"ZE_table_create_mv_view", [&] { return ZE_table_create_mv_view(nullptr, "t", "v"); },
         -92},
        {"ZE_table_create_mv_view", [&] { return ZE_table_create_mv_view(c, "", "v"); }, -220},
        {"ZE_table_delete_mv_view", [&] { return ZE_table_delete_mv_view(nullptr, "t"); }, -92},
        {"ZE_table_delete_mv_view", [&] { return ZE_table_delete_mv_view(c, nullptr); }, -65},
        {"ZE_table_create_index",
         [&] { return ZE_table_create_index(nullptr, "t", "c", FALSE, TRUE, "i", nullptr); }, -92},
        {"ZE_table_create_index",
         [&] { return ZE_table_create_index(c, "t", "c", FALSE, TRUE, nullptr, nullptr); }, -65},
        {"ZE_table_delete_constraint",
         [&] { return ZE_table_delete_constraint(nullptr, "t", "k"); }, -92},
        {"ZE_table_delete_constraint", [&] { return ZE_table_delete_constraint(c, "t", ""); }, -66},
        {"ZE_table_update_dbms_stats",
         [&] { return ZE_table_update_dbms_stats(nullptr, "t", nullptr, "m", 2); }, -92},
        {"ZE_table_update_dbms_stats",
         [&] { return ZE_table_update_dbms_stats(c, nullptr, nullptr, "m", 2); }, -65},
        // Column descriptions.
        {"ZE_columninfo_get_name", [&] { return ZE_columninfo_get_name(h.column, nullptr); }, -65},
        {"ZE_columninfo_get_description",
         [&] { return ZE_columninfo_get_description(h.column, nullptr); }, -65},
        {"ZE_columninfo_set_description",
         [&] { return ZE_columninfo_set_description(h.column, nullptr); }, -65},
        {"ZE_columninfo_get_table_name",
         [&] { return ZE_columninfo_get_table_name(h.column, nullptr); }, -65},
        // Query parts and query descriptions.
        {"ZE_querycolumn_set_name", [&] { return ZE_querycolumn_set_name(nullptr, "c"); }, -379},
        {"ZE_querycolumn_set_name", [&] { return ZE_querycolumn_set_name(h.querycolumn, nullptr); },
         -65},
        {"ZE_querytable_set_name", [&] { return ZE_querytable_set_name(h.querytable, nullptr); },
         -65},
        {"ZE_querytable_set_alias", [&] { return ZE_querytable_set_alias(nullptr, "a"); }, -387},
        {"ZE_queryfrom_add_attribute_join_constraint",
         [&] { return ZE_queryfrom_add_attribute_join_constraint(h.from, 1, nullptr); }, -65},
        {"ZE_attributeconstraint_set_where_clause",
         [&] { return ZE_attributeconstraint_set_where_clause(h.attribute, nullptr); }, -65},
        {"ZE_spatialconstraint_set_predicate",
         [&] { return ZE_spatialconstraint_set_predicate(nullptr, 1, "p", h.source); }, -383},
        {"ZE_xmlconstraint_set_xml_column",
         [&] { return ZE_xmlconstraint_set_xml_column(h.xml, nullptr, "c"); }, -65},
        {"ZE_xmlconstraint_set_xpath_constraint",
         [&] { return ZE_xmlconstraint_set_xpath_constraint(h.xml, nullptr); }, -65},
        {"ZE_shapesource_set_column",
         [&] { return ZE_shapesource_set_column(h.source, "t", nullptr); }, -65},
        {"ZE_shapesource_set_id", [&] { return ZE_shapesource_set_id(h.source, nullptr, "c", 1); },
         -65},
        {"ZE_queryinfo_set_columns", [&] { return ZE_queryinfo_set_columns(h.query, 1, nullptr); },
         -65},
        {"ZE_queryinfo_get_columns",
         [&] { return ZE_queryinfo_get_columns(h.query, nullptr, &values); }, -65},
        {"ZE_queryinfo_free_columns",
         [&] { return zneNone([&] { ZE_queryinfo_free_columns(0, nullptr); }); }, 0},
        {"ZE_queryinfo_set_tables",
         [&] { return ZE_queryinfo_set_tables(h.query, 0, list, nullptr); }, -66},
        {"ZE_queryinfo_get_tables", [&] { return ZE_queryinfo_get_tables(h.query, &n, nullptr); },
         -65},
        {"ZE_queryinfo_free_tables",
         [&] { return zneNone([&] { ZE_queryinfo_free_tables(0, nullptr); }); }, 0},
        {"ZE_queryinfo_set_where_clause",
         [&] { return ZE_queryinfo_set_where_clause(nullptr, "w"); }, -259},
        {"ZE_queryinfo_get_where_clause",
         [&] { return ZE_queryinfo_get_where_clause(h.query, nullptr, 10); }, -65},
        {"ZE_queryinfo_set_by_clause", [&] { return ZE_queryinfo_set_by_clause(nullptr, "b"); },
         -259},
        {"ZE_queryinfo_set_logfile", [&] { return ZE_queryinfo_set_logfile(nullptr, "l"); }, -259},
        {"ZE_queryinfo_set_dynamic_bind",
         [&] { return ZE_queryinfo_set_dynamic_bind(h.query, 0, 5, 10, text, &indicator); }, -66},
        {"ZE_queryinfo_get_by_clause",
         [&] { return ZE_queryinfo_get_by_clause(h.query, nullptr, 10); }, -65},
        {"ZE_queryinfo_get_logfile", [&] { return ZE_queryinfo_get_logfile(h.query, nullptr); },
         -65},
        {"ZE_queryinfo_set_keyset_parameters",
         [&] { return ZE_queryinfo_set_keyset_parameters(h.query, 1, nullptr, "t", "c"); }, -65},
        {"ZE_queryinfo_set_xpath_constraint",
         [&] { return ZE_queryinfo_set_xpath_constraint(h.query, nullptr, "c", "x"); }, -65},
        {"ZE_queryinfo_set_xml_doc_property",
         [&] { return ZE_queryinfo_set_xml_doc_property(h.query, nullptr, "c", 1); }, -65},
        {"ZE_queryinfo_set_groupby", [&] { return ZE_queryinfo_set_groupby(nullptr, "g"); }, -259},
        {"ZE_queryinfo_set_having", [&] { return ZE_queryinfo_set_having(nullptr, "h"); }, -259},
        {"ZE_queryinfo_set_orderby", [&] { return ZE_queryinfo_set_orderby(nullptr, "o"); }, -259},
        // Log-file descriptions.
        {"ZE_loginfo_get_name", [&] { return ZE_loginfo_get_name(h.log, nullptr); }, -65},
        {"ZE_loginfo_set_name", [&] { return ZE_loginfo_set_name(nullptr, "n"); }, -249},
        {"ZE_loginfo_get_target_object",
         [&] { return ZE_loginfo_get_target_object(h.log, nullptr, text, text2); }, -65},
        {"ZE_loginfo_set_target_object",
         [&] { return ZE_loginfo_set_target_object(h.log, 4, "t", "c"); }, -65},
        // Locator descriptions and locators.
        {"ZE_locatorinfo_set_propertyW",
         [&] { return ZE_locatorinfo_set_propertyW(h.locator, u"p", 0, wlist); }, -66},
        {"ZE_locatorinfo_set_single_propertyW",
         [&] { return ZE_locatorinfo_set_single_propertyW(nullptr, u"p", u"v"); }, -270},
        {"ZE_locatorinfo_get_property_valueW",
         [&] { return ZE_locatorinfo_get_property_valueW(h.locator, u"p", nullptr, &wvalues); },
         -65},
        {"ZE_locatorinfo_free_property_valueW",
         [&] { return zneNone([&] { ZE_locatorinfo_free_property_valueW(0, nullptr); }); }, 0},
        {"ZE_locatorinfo_get_single_property_valueW",
         [&] { return ZE_locatorinfo_get_single_property_valueW(h.locator, u"p", nullptr); }, -66},
        {"ZE_locatorinfo_get_single_property_valueW",
         [&] { return ZE_locatorinfo_get_single_property_valueW(h.locator, u"p", wtext); }, -368},
        {"ZE_locatorinfo_get_name", [&] { return ZE_locatorinfo_get_name(h.locator, nullptr); },
         -65},
        {"ZE_locatorinfo_get_owner", [&] { return ZE_locatorinfo_get_owner(h.locator, nullptr); },
         -65},
        {"ZE_locatorinfo_get_category",
         [&] { return ZE_locatorinfo_get_category(h.locator, nullptr); }, -65},
        {"ZE_locatorinfo_get_description",
         [&] { return ZE_locatorinfo_get_description(h.locator, nullptr); }, -65},
        {"ZE_locatorinfo_set_name", [&] { return ZE_locatorinfo_set_name(h.locator, nullptr); },
         -65},
        {"ZE_locatorinfo_set_category",
         [&] { return ZE_locatorinfo_set_category(h.locator, nullptr); }, -65},
        {"ZE_locatorinfo_set_description",
         [&] { return ZE_locatorinfo_set_description(nullptr, "d"); }, -270},
        {"ZE_locatorinfo_set_property_values",
         [&] { return ZE_locatorinfo_set_property_values(h.locator, 1, nullptr, list); }, -65},
        {"ZE_locatorinfo_get_property_values",
         [&] { return ZE_locatorinfo_get_property_values(h.locator, nullptr, &names, &values); },
         -65},
        {"ZE_locatorinfo_free_property_values",
         [&] { return zneNone([&] { ZE_locatorinfo_free_property_values(0, nullptr, nullptr); }); },
         0},
        {"ZE_locatorinfo_set_property",
         [&] { return ZE_locatorinfo_set_property(h.locator, nullptr, 1, list); }, -65},
        {"ZE_locatorinfo_set_single_property",
         [&] { return ZE_locatorinfo_set_single_property(nullptr, "p", "v"); }, -270},
        {"ZE_locatorinfo_get_property_value",
         [&] { return ZE_locatorinfo_get_property_value(h.locator, "p", nullptr, &values); }, -65},
        {"ZE_locatorinfo_free_property_value",
         [&] { return zneNone([&] { ZE_locatorinfo_free_property_value(0, nullptr); }); }, 0},
        {"ZE_locatorinfo_get_single_property_value",
         [&] { return ZE_locatorinfo_get_single_property_value(h.locator, "p", text); }, -368},
        {"ZE_locator_delete", [&] { return ZE_locator_delete(nullptr, "l"); }, -92},
        {"ZE_locator_delete", [&] { return ZE_locator_delete(c, nullptr); }, -65},
        {"ZE_locator_get_info", [&] { return ZE_locator_get_info(nullptr, "l", h.locator); }, -92},
        {"ZE_locator_get_info", [&] { return ZE_locator_get_info(c, nullptr, h.locator); }, -65},
        {"ZE_locator_get_info_list",
         [&] { return ZE_locator_get_info_list(nullptr, nullptr, &locators, &n); }, -92},
        {"ZE_table_add_locator", [&] { return ZE_table_add_locator(nullptr, "t", h.locator); },
         -92},
        {"ZE_table_add_locator", [&] { return ZE_table_add_locator(c, nullptr, h.locator); }, -65},
        {"ZE_table_delete_locator", [&] { return ZE_table_delete_locator(nullptr, "t", "l"); },
         -92},
        {"ZE_table_delete_locator", [&] { return ZE_table_delete_locator(c, "t", nullptr); }, -65},
        {"ZE_table_get_locator_list",
         [&] { return ZE_table_get_locator_list(nullptr, "t", &locators, &n); }, -92},
        {"ZE_table_get_locator_list",
         [&] { return ZE_table_get_locator_list(c, nullptr, &locators, &n); }, -65},
        // Streams: the stream, then the arguments.
        {"ZE_stream_query", [&] { return ZE_stream_query(nullptr, 1, clist, &construct); }, -65},
        {"ZE_stream_query", [&] { return ZE_stream_query(s, 1, nullptr, &construct); }, -65},
        {"ZE_stream_prepare_sql", [&] { return ZE_stream_prepare_sql(nullptr, "select 1"); }, -65},
        {"ZE_stream_prepare_sql", [&] { return ZE_stream_prepare_sql(s, nullptr); }, -65},
        {"ZE_stream_query_using_predefined",
         [&] { return ZE_stream_query_using_predefined(nullptr, 1, clist, 1); }, -65},
        {"ZE_stream_query_using_predefined",
         [&] { return ZE_stream_query_using_predefined(s, 1, nullptr, 1); }, -65},
        {"ZE_stream_set_spatial_constraints",
         [&] { return ZE_stream_set_spatial_constraints(nullptr, 1, FALSE, 0, nullptr); }, -65},
        {"ZE_stream_set_spatial_constraints",
         [&] { return ZE_stream_set_spatial_constraints(s, 1, FALSE, -1, nullptr); }, -66},
        {"ZE_stream_set_state", [&] { return ZE_stream_set_state(nullptr, 1, 1, 1); }, -65},
        {"ZE_stream_query_logfile",
         [&] { return ZE_stream_query_logfile(nullptr, "l", 1, clist, &construct); }, -65},
        {"ZE_stream_query_logfile",
         [&] { return ZE_stream_query_logfile(s, nullptr, 1, clist, &construct); }, -65},
        {"ZE_stream_fetch_row", [&] { return ZE_stream_fetch_row(nullptr, "t", 1, 1, clist); },
         -65},
        {"ZE_stream_fetch_row", [&] { return ZE_stream_fetch_row(s, nullptr, 1, 1, clist); }, -65},
        {"ZE_stream_query_rowid_by_uuid",
         [&] { return ZE_stream_query_rowid_by_uuid(nullptr, "t", "u", clist, 1, &bits, nullptr); },
         -65},
        {"ZE_stream_query_rowid_by_uuid",
         [&] { return ZE_stream_query_rowid_by_uuid(s, "t", "u", nullptr, 1, &bits, nullptr); },
         -65},
        {"ZE_stream_describe_column", [&] { return ZE_stream_describe_column(nullptr, 1, &def); },
         -65},
        {"ZE_stream_describe_column", [&] { return ZE_stream_describe_column(s, 1, nullptr); },
         -65},
        {"ZE_stream_bind_output_column",
         [&] { return ZE_stream_bind_output_column(nullptr, 1, text, &indicator); }, -65},
        {"ZE_stream_bind_output_column",
         [&] { return ZE_stream_bind_output_column(s, 1, nullptr, &indicator); }, -65},
        {"ZE_stream_get_string", [&] { return ZE_stream_get_string(nullptr, 1, text); }, -65},
        {"ZE_stream_get_uuid", [&] { return ZE_stream_get_uuid(nullptr, 1, text); }, -65},
        {"ZE_stream_get_clob", [&] { return ZE_stream_get_clob(nullptr, 1, &clob); }, -65},
        {"ZE_stream_get_clob", [&] { return ZE_stream_get_clob(s, 1, nullptr); }, -65},
        {"ZE_stream_insert_table", [&] { return ZE_stream_insert_table(nullptr, "t", 1, clist); },
         -65},
        {"ZE_stream_insert_table", [&] { return ZE_stream_insert_table(s, nullptr, 1, clist); },
         -65},
        {"ZE_stream_update_table",
         [&] { return ZE_stream_update_table(nullptr, "t", 1, clist, "w"); }, -65},
        {"ZE_stream_update_table",
         [&] { return ZE_stream_update_table(s, nullptr, 1, clist, "w"); }, -65},
        {"ZE_stream_set_row", [&] { return ZE_stream_set_row(nullptr, "t", 1, 1, clist); }, -65},
        {"ZE_stream_set_row", [&] { return ZE_stream_set_row(s, nullptr, 1, 1, clist); }, -65},
        {"ZE_stream_update_row", [&] { return ZE_stream_update_row(nullptr, "t", &n, 1, clist); },
         -65},
        {"ZE_stream_update_row", [&] { return ZE_stream_update_row(s, nullptr, &n, 1, clist); },
         -65},
        {"ZE_stream_update_ordered",
         [&] { return ZE_stream_update_ordered(nullptr, "t", &n, &n2, 1, 1, clist); }, -65},
        {"ZE_stream_update_ordered",
         [&] { return ZE_stream_update_ordered(s, nullptr, &n, &n2, 1, 1, clist); }, -65},
        {"ZE_stream_delete_row", [&] { return ZE_stream_delete_row(nullptr, "t", 1); }, -65},
        {"ZE_stream_delete_row", [&] { return ZE_stream_delete_row(s, nullptr, 1); }, -65},
        {"ZE_stream_delete_from_table",
         [&] { return ZE_stream_delete_from_table(nullptr, "t", "w"); }, -65},
        {"ZE_stream_delete_from_table",
         [&] { return ZE_stream_delete_from_table(s, nullptr, "w"); }, -65},
        {"ZE_stream_delete_by_id_list",
         [&] { return ZE_stream_delete_by_id_list(nullptr, "t", &n, 1); }, -65},
        {"ZE_stream_delete_by_id_list",
         [&] { return ZE_stream_delete_by_id_list(s, nullptr, &n, 1); }, -65},
        {"ZE_stream_delete_table", [&] { return ZE_stream_delete_table(nullptr, "t", "w"); }, -65},
        {"ZE_stream_delete_table", [&] { return ZE_stream_delete_table(s, nullptr, "w"); }, -65},
        {"ZE_stream_set_dynamic_bind",
         [&] { return ZE_stream_set_dynamic_bind(nullptr, 1, 5, 10, text, &indicator); }, -65},
        {"ZE_stream_set_dynamic_bind",
         [&] { return ZE_stream_set_dynamic_bind(s, 0, 5, 10, text, &indicator); }, -66},
        {"ZE_stream_set_string", [&] { return ZE_stream_set_string(nullptr, 1, "v"); }, -65},
        {"ZE_stream_set_string", [&] { return ZE_stream_set_string(s, 1, nullptr); }, -113},
        {"ZE_stream_set_uuid", [&] { return ZE_stream_set_uuid(nullptr, 1, "v"); }, -65},
        {"ZE_stream_set_uuid", [&] { return ZE_stream_set_uuid(s, 1, nullptr); }, -113},
        {"ZE_stream_set_clob", [&] { return ZE_stream_set_clob(nullptr, 1, &clob); }, -65},
        {"ZE_stream_set_clob", [&] { return ZE_stream_set_clob(s, 1, nullptr); }, -113},
        {"ZE_stream_bind_input_column",
         [&] { return ZE_stream_bind_input_column(nullptr, 1, text, &indicator); }, -65},
        {"ZE_stream_bind_input_column",
         [&] { return ZE_stream_bind_input_column(s, 1, nullptr, &indicator); }, -113},
    };
    for (const Case& k : cases) {
        EXPECT_EQ(k.call(), k.rc) << k.entry;
        // A refusal of the narrow checks is not the connection's last error.
        EXPECT_EQ(c->last_error.zel_error, 0) << k.entry;
        c->last_error.zel_error = 0;
    }
    EXPECT_TRUE(h.pair.serverIdle());
    // Nothing was handed out by a refused call.
    EXPECT_EQ(locks, nullptr);
    EXPECT_EQ(defs, nullptr);
    EXPECT_EQ(columns, nullptr);
    EXPECT_EQ(locators, nullptr);
    EXPECT_EQ(wvalues, nullptr);
    EXPECT_EQ(values, nullptr);
    EXPECT_EQ(names, nullptr);
}

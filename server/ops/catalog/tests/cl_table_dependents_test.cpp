// A table's objects follow it, from the client through the listener and the
// server: each table operation (delete, empty, rename, column drop) on a
// table that carries one dependent (a layer, a raster column, an XML
// column, an archive with its history table, a locator link, metadata
// records, a multiversion view) leaves a catalogue in which no row names a
// missing object and no object is left without its row, and the name can
// be used again with the same dependent. An archiving table's history
// table follows its added columns and its grants.
#include <gtest/gtest.h>

#include <algorithm>
#include <ctime>
#include <functional>
#include <string>
#include <vector>

#include "ClStreamFixture.h"
#include "ZelClientEnv.h"
#include "zel_data.h"
#include "zel_raster.h"
#include "zel_schema.h"
#include "zelarchiveapi.h"
#include "zelcoordref.h"
#include "zeldataapi.h"
#include "zellayerapi.h"
#include "zelmetadata.h"
#include "zelrasterapi.h"
#include "zelregistrationapi.h"
#include "zelschema.h"
#include "zelschemaapi.h"
#include "zelstreamapi.h"
#include "zelwstr.h"

namespace cltabledeps {

using zelclient::joinedRows;
using zelclient::raw;

enum class Dep { Layer, Raster, Xml, Archive, Locator, Metadata, MvView, ArchivedLayer };
enum class Op {
    Delete,
    Empty,
    Rename,
    DropColumn,
    AddColumn,
    Grant,
    Multiversion,
    DeleteLayer,
    ArchiveOnAndOff,
    EngineRowIds
};

const char* depName(Dep d) {
    static const char* const kNames[] = {
        "layer",   "raster column", "XML column",        "archive",
        "locator", "metadata",      "multiversion view", "layer made after its archive"};
    return kNames[static_cast<int>(d)];
}
const char* opName(Op o) {
    static const char* const kNames[] = {"delete",
                                         "empty",
                                         "rename",
                                         "drop column",
                                         "add column",
                                         "grant and revoke",
                                         "multiversion on and off",
                                         "delete layer",
                                         "archive on and off",
                                         "engine row ids added"};
    return kNames[static_cast<int>(o)];
}

class ClTableDependents : public ClStreamFixture {
  protected:
    void SetUp() override {
        ClStreamFixture::SetUp();
        if (HasFatalFailure() || IsSkipped())
            return;
        ASSERT_EQ(ZE_coordref_create(&ref_), 0);
        ASSERT_EQ(ZE_coordref_set_xy(ref_, -400, -400, 1000000), 0);
        clean();
    }
    void TearDown() override {
        if (c_ != nullptr)
            clean();
        if (ref_ != nullptr)
            ZE_coordref_free(ref_);
        ClStreamFixture::TearDown();
    }
    // What a failed case may have left.
    void clean() {
        for (const char16_t* t : {u"cl_dep_h", u"cl_dep", u"cl_dep_r"}) {
            ZE_archive_deleteW(c_, t);
            ZE_REGINFO* reg = nullptr;
            zelclient::deleteVersionedTable(c_, &reg, t, t);
            if (reg != nullptr)
                ZE_reginfo_free(reg);
        }
        raw("DELETE FROM zel.locators WHERE name = 'cl_dep_loc'");
    }

    // The table cl_dep (ID, VAL, two rows) with one dependent.
    void make(const char16_t* table, Dep d) {
        const ZE_COLUMN_DEFW defs[] = {
            zelclient::columnDef(u"ID", ZE_INT32_TYPE, 10, 0, 0),
            zelclient::columnDef(u"VAL", ZE_INT32_TYPE, 10, 0, 1),
        };
        ASSERT_EQ(ZE_table_createW(c_, table, 2, defs, nullptr), 0);
        const std::string name = upper(table);
        ASSERT_TRUE(raw("INSERT INTO zel." + lower(table) + " (id, val) VALUES (1, 10), (2, 20)"));
        switch (d) {
        case Dep::Layer:
            ASSERT_NO_FATAL_FAILURE(createShapeLayer(table));
            break;
        case Dep::Raster: {
            ZE_RASCOLINFO* r = nullptr;
            ASSERT_EQ(ZE_rascolinfo_create(&r), 0);
            ASSERT_EQ(ZE_rascolinfo_set_raster_columnW(r, table, u"image"), 0);
            ASSERT_EQ(ZE_rascolinfo_set_coordref(r, ref_), 0);
            const int rc = ZE_rastercolumn_create(c_, r);
            ZE_rascolinfo_free(r);
            ASSERT_EQ(rc, 0);
            break;
        }
        case Dep::Xml: {
            ASSERT_NO_FATAL_FAILURE(makeXmlColumn(table, u"doc"));
            break;
        }
        case Dep::Archive:
        case Dep::ArchivedLayer: {
            ASSERT_NO_FATAL_FAILURE(archive(table));
            // The layer of an archiving table reaches its history table.
            if (d == Dep::ArchivedLayer) {
                ASSERT_NO_FATAL_FAILURE(createShapeLayer(table));
            }
            break;
        }
        case Dep::Locator: {
            ZE_LOCATORINFO l = nullptr;
            ASSERT_EQ(ZE_locatorinfo_create(&l), 0);
            EXPECT_EQ(ZE_locatorinfo_set_nameW(l, u"cl_dep_loc"), 0);
            EXPECT_EQ(ZE_locatorinfo_set_categoryW(l, u"Address"), 0);
            EXPECT_EQ(ZE_locatorinfo_set_type(l, 0), 0);
            raw("DELETE FROM zel.locators WHERE name = 'cl_dep_loc'");
            const int rc = ZE_table_add_locatorW(c_, table, l);
            ZE_locatorinfo_free(l);
            ASSERT_EQ(rc, 0);
            break;
        }
        case Dep::Metadata: {
            ZE_METADATAINFO* m = nullptr;
            ASSERT_EQ(ZE_metadatainfo_create(&m), 0);
            EXPECT_EQ(ZE_metadatainfo_set_classnameW(m, u"cl_dep"), 0);
            EXPECT_EQ(ZE_metadatainfo_set_propertyW(m, u"scale"), 0);
            EXPECT_EQ(ZE_metadatainfo_set_valueW(m, u"1:500"), 0);
            const int rc = ZE_table_metadata_addW(c_, table, 1, &m);
            ZE_metadatainfo_free(m);
            ASSERT_EQ(rc, 0);
            break;
        }
        case Dep::MvView: {
            ZE_REGINFO* reg = nullptr;
            ASSERT_EQ(zelclient::setMultiversion(c_, &reg, table, 1), 0);
            ZE_reginfo_free(reg);
            const std::u16string view = std::u16string(table) + u"_mv";
            ASSERT_EQ(ZE_table_create_mv_viewW(c_, table, view.c_str()), 0);
            break;
        }
        }
        (void)name;
    }

    // The table made multiversioned and archiving into <table>_h.
    void archive(const char16_t* table) {
        ZE_REGINFO* reg = nullptr;
        ASSERT_EQ(zelclient::setMultiversion(c_, &reg, table, 1), 0);
        ZE_reginfo_free(reg);
        ZE_ARCHIVEINFO a = nullptr;
        ASSERT_EQ(ZE_archiveinfo_create(&a), 0);
        const std::u16string history = std::u16string(table) + u"_h";
        EXPECT_EQ(ZE_archiveinfo_set_archiving_tableW(a, table), 0);
        EXPECT_EQ(ZE_archiveinfo_set_history_tableW(a, history.c_str()), 0);
        EXPECT_EQ(ZE_archiveinfo_set_date_columnsW(a, u"from_t", u"to_t"), 0);
        EXPECT_EQ(ZE_archiveinfo_set_rowid_columnW(a, u"h_row_id"), 0);
        const time_t start = 1600000000;
        struct tm local = {};
        localtime_r(&start, &local);
        EXPECT_EQ(ZE_archiveinfo_set_start_time(a, &local), 0);
        const int rc = ZE_archive_create(c_, a);
        ZE_archiveinfo_free(a);
        ASSERT_EQ(rc, 0);
    }

    // How many objects of the dependent the catalogue keeps for the table.
    static std::string depCount(const std::string& name, Dep d) {
        const std::string t = "'" + name + "'";
        switch (d) {
        case Dep::Layer:
            return joinedRows("SELECT count(*) FROM zel.layers WHERE table_name = " + t);
        case Dep::Raster:
            return joinedRows("SELECT count(*) FROM zel.raster_columns WHERE table_name = " + t);
        case Dep::Xml:
            return joinedRows("SELECT count(*) FROM zel.zel_xml_columns x JOIN "
                              "zel.table_registry r USING (registration_id) WHERE "
                              "r.table_name = " +
                              t);
        case Dep::Archive:
            return joinedRows("SELECT count(*) FROM zel.zel_archives a JOIN zel.table_registry "
                              "r ON r.registration_id = a.archiving_regid WHERE r.table_name = " +
                              t);
        case Dep::Locator:
            return joinedRows("SELECT count(*) FROM zel.metadata WHERE object_type = 1 AND "
                              "property = 'Locator ID' AND object_name = " +
                              t);
        case Dep::Metadata:
            return joinedRows("SELECT count(*) FROM zel.metadata WHERE object_type = 1 AND "
                              "class_name = 'cl_dep' AND object_name = " +
                              t);
        case Dep::ArchivedLayer:
            // The layer with the same column on the history table.
            return joinedRows("SELECT count(*) FROM zel.layers a JOIN zel.layers h ON "
                              "h.table_name = a.table_name || '_H' AND h.spatial_column = "
                              "a.spatial_column WHERE a.table_name = " +
                              t);
        case Dep::MvView:
            // The view keeps its own name; it reads the table by its name.
            return joinedRows("SELECT count(*) FROM pg_views WHERE schemaname = 'zel' AND "
                              "viewname = 'cl_dep_mv' AND definition ~* ('\\m' || lower(" +
                              t + ") || '\\M')");
        }
        return "";
    }

    // Rows that name a missing object, and objects without their rows.
    static std::vector<std::string> inconsistencies() {
        return zelclient::rows(
            // Registrations of tables or views the database lacks.
            std::string(
                "SELECT 'registration ' || table_name FROM zel.table_registry r WHERE NOT EXISTS "
                "(SELECT 1 FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace WHERE "
                "n.nspname = lower(r.owner) AND c.relname = lower(r.table_name)) "
                // Layers of missing tables, layer tables of missing layers.
                "UNION ALL SELECT 'layer ' || table_name FROM zel.layers l WHERE NOT EXISTS "
                "(SELECT "
                "1 FROM pg_tables t WHERE t.schemaname = lower(l.owner) AND t.tablename = "
                "lower(l.table_name)) "
                "UNION ALL SELECT 'layer table ' || tablename FROM pg_tables WHERE schemaname = "
                "'zel' AND tablename ~ '^[fs][0-9]+$' AND substr(tablename, 2)::integer NOT IN "
                "(SELECT layer_id FROM zel.layers) "
                "UNION ALL SELECT 'layer column ' || table_name || '.' || spatial_column FROM "
                "zel.layers l WHERE NOT EXISTS (SELECT 1 FROM information_schema.columns i WHERE "
                "i.table_schema = lower(l.owner) AND i.table_name = lower(l.table_name) AND "
                "i.column_name = lower(l.spatial_column)) ")
            // (on DB2 the spatial extender's registered columns)
            + std::string(zelproduct::onDb2()
                              ? "UNION ALL SELECT 'geometry column ' || table_name FROM "
                                "db2gse.st_geometry_columns g WHERE NOT EXISTS (SELECT 1 FROM "
                                "pg_tables t WHERE t.schemaname = lower(g.table_schema) AND "
                                "t.tablename = lower(g.table_name)) "
                              : "UNION ALL SELECT 'geometry column ' || f_table_name FROM "
                                "zel.geometry_columns g WHERE NOT EXISTS (SELECT 1 FROM "
                                "pg_tables t WHERE t.tablename = lower(g.f_table_name)) ") +
            // Raster columns of missing tables, raster tables of missing columns.
            "UNION ALL SELECT 'raster column ' || table_name FROM zel.raster_columns r WHERE "
            "NOT EXISTS (SELECT 1 FROM pg_tables t WHERE t.schemaname = lower(r.owner) AND "
            "t.tablename = lower(r.table_name)) "
            "UNION ALL SELECT 'raster table ' || tablename FROM pg_tables WHERE schemaname = "
            "'zel' AND tablename ~ '^zel_(ras|bnd|aux|blk)_[0-9]+$' AND "
            "substring(tablename from '[0-9]+$')::integer NOT IN (SELECT rastercolumn_id FROM "
            "zel.raster_columns) "
            // XML columns of missing registrations, document tables of missing columns.
            "UNION ALL SELECT 'xml column ' || column_id FROM zel.zel_xml_columns x WHERE "
            "registration_id NOT IN (SELECT registration_id FROM zel.table_registry) "
            "UNION ALL SELECT 'xml table ' || tablename FROM pg_tables WHERE schemaname = 'zel' "
            "AND tablename ~ '^zel_xml_(doc|idx)[0-9]+$' AND substring(tablename from "
            "'[0-9]+$')::integer NOT IN (SELECT column_id FROM zel.zel_xml_columns) "
            // Archives of missing registrations.
            "UNION ALL SELECT 'archive ' || archiving_regid FROM zel.zel_archives WHERE "
            "archiving_regid NOT IN (SELECT registration_id FROM zel.table_registry) OR "
            "history_regid NOT IN (SELECT registration_id FROM zel.table_registry) "
            // Adds and deletes tables of missing or single-version registrations.
            "UNION ALL SELECT 'version table ' || tablename FROM pg_tables WHERE schemaname = "
            "'zel' AND tablename ~ '^[ad][0-9]+$' AND substr(tablename, 2)::integer NOT IN "
            "(SELECT registration_id FROM zel.table_registry WHERE object_flags::integer & 8 "
            "<> 0) "
            // Table records of unregistered tables.
            "UNION ALL SELECT 'metadata ' || object_name FROM zel.metadata m WHERE object_type "
            "= 1 AND NOT EXISTS (SELECT 1 FROM zel.table_registry r WHERE r.table_name = "
            "m.object_name AND r.owner = m.object_owner) "
            "ORDER BY 1");
    }

    // The type the table's description gives the column (0 when none).
    LONG columnType(const char16_t* table, const char16_t* column) {
        SHORT n = 0;
        ZE_COLUMN_DEFW* defs = nullptr;
        EXPECT_EQ(ZE_table_describeW(c_, table, &n, &defs), 0);
        LONG type = 0;
        for (SHORT i = 0; i < n; ++i)
            if (upper(defs[i].column_name) == upper(column))
                type = defs[i].zel_type;
        ZE_table_free_descriptionsW(defs);
        return type;
    }

    static std::string upper(const char16_t* t) {
        std::string s;
        for (const char16_t* p = t; *p != 0; ++p)
            s += static_cast<char>(*p >= u'a' && *p <= u'z' ? *p - 32 : *p);
        return s;
    }
    static std::string lower(const char16_t* t) {
        std::string s;
        for (const char16_t* p = t; *p != 0; ++p)
            s += static_cast<char>(*p);
        return s;
    }

    ZE_COORDREF ref_ = nullptr;
};

// Each operation on a table with each dependent: the operation succeeds,
// the dependent goes (delete, column drop), stays empty (empty) or follows
// the new name (rename); the catalogue is consistent afterwards; the name
// takes the same dependent again and is deleted clean.
TEST_F(ClTableDependents, EachOperationCarriesEachDependentAndTheNameCanBeUsedAgain) {
    struct Case {
        Dep dep;
        Op op;
        const char16_t* column; // the column a drop removes
    };
    const Case cases[] = {
        {Dep::Layer, Op::Delete, nullptr},
        {Dep::Layer, Op::Empty, nullptr},
        {Dep::Layer, Op::Rename, nullptr},
        {Dep::Layer, Op::DropColumn, u"shape"},
        {Dep::Raster, Op::Delete, nullptr},
        {Dep::Raster, Op::Empty, nullptr},
        {Dep::Raster, Op::Rename, nullptr},
        {Dep::Raster, Op::DropColumn, u"image"},
        {Dep::Xml, Op::Delete, nullptr},
        {Dep::Xml, Op::Empty, nullptr},
        {Dep::Xml, Op::DropColumn, u"doc"},
        {Dep::Archive, Op::Delete, nullptr},
        {Dep::Locator, Op::Delete, nullptr},
        {Dep::Locator, Op::Rename, nullptr},
        {Dep::Metadata, Op::Delete, nullptr},
        {Dep::Metadata, Op::Rename, nullptr},
        {Dep::Metadata, Op::Empty, nullptr},
        {Dep::MvView, Op::Delete, nullptr},
        {Dep::MvView, Op::Rename, nullptr},
        {Dep::Archive, Op::AddColumn, u"NOTE"},
        {Dep::Archive, Op::Grant, nullptr},
        {Dep::Layer, Op::Grant, nullptr},
        {Dep::Raster, Op::Grant, nullptr},
        {Dep::Xml, Op::Grant, nullptr},
        {Dep::ArchivedLayer, Op::Delete, nullptr},
        {Dep::ArchivedLayer, Op::DropColumn, u"shape"},
        {Dep::ArchivedLayer, Op::DeleteLayer, nullptr},
        {Dep::Layer, Op::DeleteLayer, nullptr},
        {Dep::Raster, Op::Multiversion, nullptr},
        {Dep::Xml, Op::Multiversion, nullptr},
        {Dep::Layer, Op::ArchiveOnAndOff, nullptr},
        {Dep::Raster, Op::ArchiveOnAndOff, nullptr},
        {Dep::Xml, Op::ArchiveOnAndOff, nullptr},
        {Dep::Layer, Op::EngineRowIds, u"ENG_ID"},
        {Dep::Raster, Op::EngineRowIds, u"ENG_ID"},
        {Dep::Xml, Op::EngineRowIds, u"ENG_ID"},
        {Dep::Raster, Op::EngineRowIds, u"VAL"},
    };
    ASSERT_EQ(inconsistencies(), std::vector<std::string>{}) << "before the cases";
    for (const Case& k : cases) {
        SCOPED_TRACE(std::string(opName(k.op)) + " of a table with a " + depName(k.dep));
        ASSERT_NO_FATAL_FAILURE(make(u"cl_dep", k.dep));
        ASSERT_EQ(depCount("CL_DEP", k.dep), "1");
        const char16_t* left = u"cl_dep"; // the name the table has afterwards
        switch (k.op) {
        case Op::Delete:
            ASSERT_EQ(ZE_table_deleteW(c_, u"cl_dep"), 0);
            EXPECT_EQ(depCount("CL_DEP", k.dep), "0");
            // The history table goes with its archive.
            EXPECT_EQ(joinedRows("SELECT count(*) FROM zel.table_registry WHERE table_name = "
                                 "'CL_DEP_H'"),
                      "0");
            EXPECT_EQ(joinedRows("SELECT count(*) FROM pg_tables WHERE tablename = 'cl_dep_h'"),
                      "0");
            left = nullptr;
            break;
        case Op::Empty:
            ASSERT_EQ(ZE_table_truncateW(c_, u"cl_dep"), 0);
            EXPECT_EQ(joinedRows("SELECT count(*) FROM zel.cl_dep"), "0");
            EXPECT_EQ(depCount("CL_DEP", k.dep), "1");
            break;
        case Op::Rename:
            ASSERT_EQ(ZE_table_renameW(c_, u"cl_dep", u"cl_dep_r"), 0);
            EXPECT_EQ(depCount("CL_DEP", k.dep), "0");
            EXPECT_EQ(depCount("CL_DEP_R", k.dep), "1");
            EXPECT_EQ(joinedRows("SELECT count(*) FROM zel.cl_dep_r"), "2");
            left = u"cl_dep_r";
            break;
        case Op::AddColumn: {
            // The history table of an archiving table takes the column too.
            const ZE_COLUMN_DEFW note = zelclient::columnDef(k.column, ZE_INT32_TYPE, 10, 0, 1);
            ASSERT_EQ(ZE_table_add_columnW(c_, u"cl_dep", &note), 0);
            for (const char* t : {"cl_dep", "cl_dep_h"})
                EXPECT_EQ(joinedRows(std::string("SELECT count(*) FROM information_schema.columns "
                                                 "WHERE table_schema = 'zel' AND table_name = '") +
                                     t + "' AND column_name = 'note'"),
                          "1")
                    << t;
            break;
        }
        case Op::Grant: {
            // The rights go to the history table of an archiving table too,
            // and come back from it.
            auto granted = [&](const char* t) {
                return joinedRows(std::string("SELECT count(*) FROM "
                                              "information_schema.role_table_grants WHERE "
                                              "table_schema = 'zel' AND table_name = '") +
                                  t + "' AND grantee = 'alice' AND privilege_type = 'SELECT'");
            };
            // So do the tables of its layer, raster column and XML columns:
            // (those alice may read, all of them).
            auto companions = [&](bool readable) {
                return joinedRows(
                    "WITH ids AS (SELECT (SELECT layer_id FROM zel.layers WHERE table_name = "
                    "'CL_DEP') l, (SELECT rastercolumn_id FROM zel.raster_columns WHERE "
                    "table_name = 'CL_DEP') r, (SELECT string_agg(column_id::text, '|') FROM "
                    "zel.zel_xml_columns JOIN zel.table_registry USING (registration_id) WHERE "
                    "table_name = 'CL_DEP') x), mine AS (SELECT c.oid FROM pg_class c JOIN "
                    "pg_namespace n ON n.oid = c.relnamespace, ids WHERE n.nspname = 'zel' AND "
                    "c.relkind = 'r' AND (c.relname ~ ('^[fs]' || l || '$') OR c.relname ~ "
                    "('^zel_(ras|bnd|aux|blk)_' || r || '$') OR c.relname ~ "
                    "('^zel_xml_(doc|idx)(' || x || ')$'))) SELECT count(*) FROM mine" +
                    std::string(readable ? " WHERE has_table_privilege('alice', oid, 'SELECT')"
                                         : ""));
            };
            ASSERT_EQ(ZE_table_grant_accessW(c_, u"cl_dep", 2, 0, u"alice"), 0);
            EXPECT_EQ(granted("cl_dep"), "1");
            if (k.dep == Dep::Archive) {
                EXPECT_EQ(granted("cl_dep_h"), "1");
            }
            const std::string all = companions(false);
            // (A DB2 layer keeps its shapes in the table: it has no tables
            // of its own.)
            if ((k.dep == Dep::Layer && !zelproduct::onDb2()) || k.dep == Dep::Raster ||
                k.dep == Dep::Xml) {
                EXPECT_NE(all, "0");
            }
            EXPECT_EQ(companions(true), all);
            ASSERT_EQ(ZE_table_revoke_accessW(c_, u"cl_dep", 2, u"alice"), 0);
            EXPECT_EQ(granted("cl_dep"), "0");
            EXPECT_EQ(granted("cl_dep_h"), "0");
            EXPECT_EQ(companions(true), "0");
            EXPECT_EQ(depCount("CL_DEP", k.dep), "1");
            break;
        }
        case Op::Multiversion: {
            // The adds table takes the column's own key and index (the
            // XML column's with a keyword of its own; not a copy of the
            // business table's), and goes again.
            ZE_REGINFO* reg = nullptr;
            ASSERT_EQ(zelclient::setMultiversion(c_, &reg, u"cl_dep", 1), 0);
            const std::string adds =
                "a" + joinedRows("SELECT registration_id FROM zel.table_registry WHERE "
                                 "table_name = 'CL_DEP'");
            // (A DB2 adds table takes copies of the business table's
            // indexes, its column's among them, under the adds names.)
            const std::string own =
                zelproduct::onDb2()
                    ? joinedRows("SELECT string_agg(indexname || '_a', ',' ORDER BY indexname) "
                                 "FROM pg_indexes WHERE schemaname = 'zel' AND tablename = "
                                 "'cl_dep' AND indexname ~ '^zel_(xmlid|rix)_'")
                : k.dep == Dep::Xml
                    ? joinedRows("SELECT 'zel_xmlid_afk' || x.column_id || CASE WHEN "
                                 "coalesce(x.config_keyword, '') <> '' THEN ',zel_xmlid_aix' || "
                                 "x.column_id ELSE '' END FROM zel.zel_xml_columns x JOIN "
                                 "zel.table_registry r USING (registration_id) WHERE "
                                 "r.table_name = 'CL_DEP'")
                    : joinedRows("SELECT 'zel_rix_' || rastercolumn_id || '_a' FROM "
                                 "zel.raster_columns WHERE table_name = 'CL_DEP'");
            EXPECT_EQ(joinedRows("SELECT string_agg(name, ',' ORDER BY name) FROM (SELECT "
                                 "indexname AS name FROM pg_indexes WHERE schemaname = 'zel' AND "
                                 "tablename = '" +
                                 adds +
                                 "' UNION SELECT conname FROM pg_constraint WHERE contype = 'f' "
                                 "AND conrelid = 'zel." +
                                 adds + "'::regclass) n WHERE name ~ '^zel_(xmlid|rix)_'"),
                      own);
            ASSERT_EQ(zelclient::setMultiversion(c_, &reg, u"cl_dep", 0), 0);
            ZE_reginfo_free(reg);
            EXPECT_EQ(joinedRows("SELECT count(*) FROM pg_tables WHERE schemaname = 'zel' AND "
                                 "tablename = '" +
                                 adds + "'"),
                      "0");
            EXPECT_EQ(depCount("CL_DEP", k.dep), "1");
            break;
        }
        case Op::ArchiveOnAndOff:
            // The history table takes the dependent; once the archive is
            // off it is a plain table that keeps it, and goes with it.
            ASSERT_NO_FATAL_FAILURE(archive(u"cl_dep"));
            EXPECT_EQ(depCount("CL_DEP_H", k.dep), "1");
            ASSERT_EQ(ZE_archive_deleteW(c_, u"cl_dep"), 0);
            EXPECT_EQ(depCount("CL_DEP", Dep::Archive), "0");
            EXPECT_EQ(joinedRows("SELECT object_flags::bigint & (262144 | 1048576) FROM "
                                 "zel.table_registry WHERE table_name IN ('CL_DEP', 'CL_DEP_H')"),
                      "0;0");
            EXPECT_EQ(depCount("CL_DEP", k.dep), "1");
            EXPECT_EQ(depCount("CL_DEP_H", k.dep), "1");
            EXPECT_EQ(inconsistencies(), std::vector<std::string>{});
            ASSERT_EQ(ZE_table_deleteW(c_, u"cl_dep_h"), 0);
            EXPECT_EQ(depCount("CL_DEP_H", k.dep), "0");
            EXPECT_EQ(depCount("CL_DEP", k.dep), "1");
            break;
        case Op::EngineRowIds: {
            // A registered row-id column the engine keeps, new to the table
            // or one of its columns that holds a NULL: the rows get their
            // ids, the dependent stays, and a new row takes the next id.
            const std::string column = lower(k.column);
            const bool existing = column == "VAL";
            if (existing) {
                ASSERT_TRUE(raw("UPDATE zel.cl_dep SET val = NULL WHERE id = 2"));
            }
            ZE_REGINFO* reg = nullptr;
            ASSERT_EQ(ZE_reginfo_create(&reg), 0);
            ASSERT_EQ(ZE_registration_get_infoW(c_, u"cl_dep", reg), 0);
            ASSERT_EQ(ZE_reginfo_set_rowid_columnW(reg, k.column, ZE_REGINFO_ROWID_BY_ENGINE), 0);
            const int rc = ZE_registration_alter(c_, reg);
            ZE_reginfo_free(reg);
            ASSERT_EQ(rc, 0);
            EXPECT_EQ(joinedRows("SELECT count(DISTINCT " + column + ") FROM zel.cl_dep"), "2");
            EXPECT_EQ(depCount("CL_DEP", k.dep), "1");
            ZE_STREAM s = nullptr;
            ASSERT_EQ(ZE_stream_create(c_, &s), 0);
            const WCHAR* cols[] = {u"ID", u"VAL"};
            ASSERT_EQ(ZE_stream_insert_tableW(s, u"cl_dep", existing ? 1 : 2, cols), 0);
            LONG id = 3, val = 30, given = 0;
            ASSERT_EQ(ZE_stream_set_integer(s, 1, &id), 0);
            if (!existing) {
                ASSERT_EQ(ZE_stream_set_integer(s, 2, &val), 0);
            }
            EXPECT_EQ(ZE_stream_execute(s), 0);
            EXPECT_EQ(ZE_stream_last_inserted_row_id(s, &given), 0);
            EXPECT_EQ(ZE_stream_free(s), 0);
            EXPECT_EQ(joinedRows("SELECT count(DISTINCT " + column + ") || '/' || max(" + column +
                                 ") FROM zel.cl_dep"),
                      "3/" + std::to_string(given));
            break;
        }
        case Op::DeleteLayer:
            ASSERT_EQ(ZE_layer_deleteW(c_, u"cl_dep", u"shape"), 0);
            EXPECT_EQ(depCount("CL_DEP", k.dep), "0");
            EXPECT_EQ(joinedRows("SELECT count(*) FROM zel.layers WHERE table_name IN "
                                 "('CL_DEP', 'CL_DEP_H')"),
                      "0");
            break;
        case Op::DropColumn:
            if (zelproduct::onDb2() && k.dep != Dep::Xml) {
                // DB2 drops no column: the table and its dependent stay.
                EXPECT_EQ(ZE_table_drop_columnW(c_, u"cl_dep", k.column), -1008);
                EXPECT_EQ(depCount("CL_DEP", k.dep), "1");
                break;
            }
            ASSERT_EQ(ZE_table_drop_columnW(c_, u"cl_dep", k.column), 0);
            EXPECT_EQ(depCount("CL_DEP", k.dep), "0");
            EXPECT_EQ(joinedRows("SELECT count(*) FROM zel.layers WHERE table_name = 'CL_DEP_H'"),
                      "0");
            // (An XML column goes with its definition; DB2 keeps the
            // table column, emptied, as a plain column.)
            EXPECT_EQ(joinedRows("SELECT count(*) FROM information_schema.columns WHERE "
                                 "table_schema = 'zel' AND table_name = 'cl_dep' AND "
                                 "column_name = '" +
                                 lower(k.column) + "'"),
                      zelproduct::onDb2() ? "1" : "0");
            if (zelproduct::onDb2()) {
                EXPECT_EQ(joinedRows("SELECT count(*) FROM zel.cl_dep WHERE " + lower(k.column) +
                                     " IS NOT NULL"),
                          "0");
                EXPECT_EQ(columnType(u"cl_dep", k.column), ZE_INT32_TYPE);
            }
            break;
        }
        EXPECT_EQ(inconsistencies(), std::vector<std::string>{});
        if (left != nullptr) {
            ASSERT_EQ(ZE_table_deleteW(c_, left), 0);
            EXPECT_EQ(inconsistencies(), std::vector<std::string>{});
        }
        // The name takes the same dependent again.
        ASSERT_NO_FATAL_FAILURE(make(u"cl_dep", k.dep));
        EXPECT_EQ(depCount("CL_DEP", k.dep), "1");
        ASSERT_EQ(ZE_table_deleteW(c_, u"cl_dep"), 0);
        EXPECT_EQ(inconsistencies(), std::vector<std::string>{});
        if (HasFatalFailure())
            return;
    }
}

// The side tables a registration lists are those of each dependent that
// has tables of its own, as the database has them, without their owner: a
// raster column's raster, band, block and auxiliary tables, an XML
// column's document and index tables, a multiversioned table's adds and
// deletes tables.
TEST_F(ClTableDependents, ARegistrationListsTheTablesOfItsRasterAndXmlColumns) {
    const struct {
        Dep dep;
        const char* tables; // the side tables as the database names them
    } cases[] = {
        {Dep::Raster, "SELECT upper(tablename) FROM pg_tables WHERE schemaname = 'zel' AND "
                      "tablename ~ ('^zel_(ras|bnd|blk|aux)_' || (SELECT rastercolumn_id FROM "
                      "zel.raster_columns WHERE table_name = 'CL_DEP') || '$')"},
        // (DB2 names the XML column's tables in capitals)
        {Dep::Xml,
         zelproduct::onDb2()
             ? "SELECT upper(tablename) FROM pg_tables WHERE schemaname = 'zel' AND "
               "tablename ~ ('^zel_xml_(doc|idx)' || (SELECT x.column_id FROM "
               "zel.zel_xml_columns x JOIN zel.table_registry r USING (registration_id) "
               "WHERE r.table_name = 'CL_DEP') || '$')"
             : "SELECT tablename FROM pg_tables WHERE schemaname = 'zel' AND tablename ~ "
               "('^zel_xml_(doc|idx)' || (SELECT x.column_id FROM zel.zel_xml_columns x JOIN "
               "zel.table_registry r USING (registration_id) WHERE r.table_name = 'CL_DEP') "
               "|| '$')"},
        {Dep::Archive, "SELECT upper(tablename) FROM pg_tables WHERE schemaname = 'zel' AND "
                       "tablename ~ ('^[ad]' || (SELECT registration_id FROM zel.table_registry "
                       "WHERE table_name = 'CL_DEP') || '$')"},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(depName(k.dep));
        ASSERT_NO_FATAL_FAILURE(make(u"cl_dep", k.dep));
        std::vector<std::string> expected = zelclient::rows(k.tables);
        std::sort(expected.begin(), expected.end());
        EXPECT_FALSE(expected.empty());
        WCHAR** names = nullptr;
        LONG n = -1;
        ASSERT_EQ(ZE_registration_get_dependent_tablesW(c_, u"cl_dep", &names, &n), 0);
        std::vector<std::string> listed;
        for (LONG i = 0; i < n; ++i)
            listed.emplace_back(names[i], names[i] + ZES_wstrlen(names[i]));
        ZE_registration_free_dependent_tablesW(names, &n);
        std::sort(listed.begin(), listed.end());
        // A history table is a table of its own, not a side table.
        EXPECT_EQ(listed, expected);
        ZE_archive_deleteW(c_, u"cl_dep");
        ASSERT_EQ(ZE_table_deleteW(c_, u"cl_dep"), 0);
        ZE_table_deleteW(c_, u"cl_dep_h");
        EXPECT_EQ(inconsistencies(), std::vector<std::string>{});
    }
}

} // namespace cltabledeps

namespace cltabledeps {

// A multiversioned table with a layer, on either product: SELECT granted
// on the table reaches its adds and deletes tables (which a reader of a
// state needs), INSERT brings SELECT and every write privilege there; a
// revoke of everything takes them all away.
TEST_F(ClTableDependents, GrantsOnAVersionedLayerTableReachItsVersionTables) {
    ASSERT_NO_FATAL_FAILURE(make(u"cl_dep", Dep::Layer));
    ZE_REGINFO* reg = nullptr;
    ASSERT_EQ(zelclient::setMultiversion(c_, &reg, u"cl_dep", 1), 0);
    ZE_reginfo_free(reg);
    const std::string id =
        joinedRows("SELECT registration_id FROM zel.table_registry WHERE table_name = 'CL_DEP'");
    ASSERT_FALSE(id.empty());
    auto may = [&](const std::string& table, const char* privilege) {
        return joinedRows("SELECT count(*) FROM pg_class c JOIN pg_namespace n ON n.oid = "
                          "c.relnamespace WHERE n.nspname = 'zel' AND c.relname = '" +
                          table + "' AND has_table_privilege('alice', c.oid, '" + privilege + "')");
    };
    const std::string adds = "a" + id, deletes = "d" + id;
    ASSERT_EQ(ZE_table_grant_accessW(c_, u"cl_dep", 2, 0, u"alice"), 0);
    for (const std::string& t : {std::string("cl_dep"), adds, deletes})
        EXPECT_EQ(may(t, "SELECT"), "1") << t;
    EXPECT_EQ(may(adds, "INSERT"), "0");
    ASSERT_EQ(ZE_table_grant_accessW(c_, u"cl_dep", 8, 0, u"alice"), 0);
    for (const std::string& t : {adds, deletes})
        for (const char* p : {"INSERT", "UPDATE", "DELETE"})
            EXPECT_EQ(may(t, p), "1") << t << " " << p;
    ASSERT_EQ(ZE_table_revoke_accessW(c_, u"cl_dep", 2 | 8, u"alice"), 0);
    for (const std::string& t : {std::string("cl_dep"), adds, deletes})
        for (const char* p : {"SELECT", "INSERT"})
            EXPECT_EQ(may(t, p), "0") << t << " " << p;
}

} // namespace cltabledeps

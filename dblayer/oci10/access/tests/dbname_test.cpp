// Names of system and per-object tables and the parsers of client names.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "DbTestEnv.h"
#include "dbconn.h"
#include "dbname.h"
#include "dbs_registry.h"
#include "zeldata.h"
#include "zellayer.h"
#include "zelrecdefs.h"
#include "zelwstr.h"

namespace {

// The numbers set here appear in the expected names: session 417 with log count 3 gives
// ZEL_logdata417_3. The user GIS is what the parsers fall back to when a client name has no owner.
std::unique_ptr<_DB_ConnectionRecord> dbnConnection(const char16_t* owner, const char16_t* user) {
    auto conn = std::make_unique<_DB_ConnectionRecord>();
    ZES_wstrcpy(conn->instance_owner, owner);
    ZES_wstrcpy(conn->session_user, user);
    conn->session_id = 417;
    conn->standalone_log_count = 3;
    conn->server_link.client_locale = "en";
    return conn;
}

// The buffer starts with a marker, so a maker that writes nothing can be told from one that writes
// an empty name.
std::u16string dbnOut(void (*make)(_DB_ConnectionRecord*, WCHAR*), _DB_ConnectionRecord* conn) {
    WCHAR out[DB_NAME_OUT_UNITS] = u"untouched";
    make(conn, out);
    return out;
}

TEST(DbName, SystemTablesOfTheInstanceOwner) {
    auto conn = dbnConnection(u"ZELOWNER", u"GIS");
    struct Case {
        void (*make)(_DB_ConnectionRecord*, WCHAR*);
        std::u16string name;
    };
    // Most of these names take the connection's instance owner, but the instances table is fixed
    // under ZEL whatever that owner is. The auxiliary spatial reference maker leaves its output
    // alone, so the marker survives. Letter case is part of the expected text, and the names mix
    // upper and lower case.
    const Case cases[] = {
        {db_make_layer_table_name, u"ZELOWNER.LAYERS"},
        {db_make_geocol_table_name, u"ZELOWNER.GEOMETRY_COLUMNS"},
        {db_make_zelmetadata_table_name, u"ZELOWNER.METADATA"},
        {db_make_zellocators_table_name, u"ZELOWNER.LOCATORS"},
        {db_make_rascol_table_name, u"ZELOWNER.RASTER_COLUMNS"},
        {db_make_srid_table_name, u"ZELOWNER.spatial_references"},
        {db_make_registration_table_name, u"ZELOWNER.table_registry"},
        {db_make_process_info_table_name, u"ZELOWNER.process_information"},
        {db_make_svr_config_table_name, u"ZELOWNER.server_config"},
        {db_make_release_table_name, u"ZELOWNER.VERSION"},
        {db_make_xmltags_table_name, u"ZELOWNER.zel_xml_tags"},
        {db_make_xmlindextags_table_name, u"ZELOWNER.zel_xml_index_tags"},
        {db_make_xmlindexes_table_name, u"ZELOWNER.zel_xml_indexes"},
        {db_make_xmlcolumns_table_name, u"ZELOWNER.zel_xml_columns"},
        {db_make_logfile_pool_table_name, u"ZELOWNER.ZEL_logfile_pool"},
        {db_make_instances_table_name, u"ZEL.instances"},
        {db_make_archives_table_name, u"ZELOWNER.ZEL_archives"},
        {db_make_spatial_reference_aux_table_name, u"untouched"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(dbnOut(c.make, conn.get()), c.name);

    // The log-file owner, when set, names the pool table.
    ZES_wstrcpy(conn->logfile_owner, u"LOGS");
    EXPECT_EQ(dbnOut(db_make_logfile_pool_table_name, conn.get()), u"LOGS.ZEL_logfile_pool");
    WCHAR out[DB_NAME_OUT_UNITS];
    // The pool number is added to the end of the name. The owner comes from the log-file owner set
    // above, and a null connection leaves out both owner and dot.
    db_make_logpool_table_name(conn.get(), 6, out);
    EXPECT_EQ(std::u16string(out), u"LOGS.ZEL_logpool_6");
    db_make_logpool_table_name(nullptr, 6, out);
    EXPECT_EQ(std::u16string(out), u"ZEL_logpool_6");
    // Here the owner argument decides, so the LOGS owner set on the connection has no effect.
    db_make_zel_logfiles_table_name(conn.get(), u"GIS", out);
    EXPECT_EQ(std::u16string(out), u"GIS.ZEL_logfiles");

    // With an empty instance owner, the archives table falls back to a lower-case zel as its
    // owner.
    auto ownerless = dbnConnection(u"", u"GIS");
    EXPECT_EQ(dbnOut(db_make_archives_table_name, ownerless.get()), u"zel.ZEL_archives");
}

TEST(DbName, PerObjectTablesWithAndWithoutAnOwner) {
    typedef void (*Make)(int, const WCHAR*, WCHAR*);
    struct Case {
        Make make;
        int id;
        const char16_t* owner;
        std::u16string name;
    };
    // A null owner leaves out the owner and its dot. An empty owner is treated differently by
    // family: the adds table keeps the dot and gives .A5, while the XML document table and XML
    // index sequence treat empty like null. A quoted owner is copied with its quotes and case. The
    // largest 32-bit id shows the longest number a name must hold.
    const Case cases[] = {
        {db_make_adds_table_name, 12, u"GIS", u"GIS.A12"},
        {db_make_adds_table_name, 12, nullptr, u"A12"},
        {db_make_adds_table_name, 5, u"", u".A5"},
        {db_make_deletes_table_name, 7, u"GIS", u"GIS.D7"},
        {db_make_rows_table_name, 7, nullptr, u"R7"},
        {db_make_rowid_sequence_name, 8, u"\"Mixed\"", u"\"Mixed\".R8"},
        {db_make_equivalence_table_name, 9, u"GIS", u"GIS.E9"},
        {db_make_lock_table_name, 10, nullptr, u"L10"},
        {db_make_adds_rowid_index_name, 11, u"GIS", u"GIS.A11_ROWID_IX1"},
        {db_make_business_shape_index_name, 11, nullptr, u"A11_IX1"},
        {db_make_business_rowid_index_name, 2147483647, u"GIS", u"GIS.R2147483647_ZEL_ROWID_UK"},
        {db_make_xmldoc_table_name, 5, u"", u"zel_xml_doc5"},
        {db_make_xmldoc_table_name, 5, u"GIS", u"GIS.zel_xml_doc5"},
        {db_make_xmldoc_sequence_name, 5, nullptr, u"xml_doc5_id_generator"},
        {db_make_xmlidx_table_name, 6, u"GIS", u"GIS.zel_xml_idx6"},
        {db_make_xmlidx_sequence_name, 6, u"", u"xml_idx6_id_generator"},
    };
    for (const Case& c : cases) {
        WCHAR out[DB_NAME_OUT_UNITS] = {};
        c.make(c.id, c.owner, out);
        EXPECT_EQ(std::u16string(out), c.name);
    }
    // One call fills two buffers, the index name and the primary key name, from the same id and
    // owner.
    WCHAR index[DB_NAME_OUT_UNITS], key[DB_NAME_OUT_UNITS];
    db_make_deletes_index_name(4, u"GIS", index, key);
    EXPECT_EQ(std::u16string(index), u"GIS.D4_IDX1");
    EXPECT_EQ(std::u16string(key), u"GIS.D4_PK");
    db_make_deletes_index_name(4, nullptr, index, key);
    EXPECT_EQ(std::u16string(index), u"D4_IDX1");
    EXPECT_EQ(std::u16string(key), u"D4_PK");
}

TEST(DbName, SessionTablesTriggersAndIndexNames) {
    auto conn = dbnConnection(u"ZELOWNER", u"GIS");
    WCHAR out[DB_NAME_OUT_UNITS];
    // Session tables take their number from the connection's session id. An empty owner here
    // leaves out the dot, as null does for the standalone table below.
    db_make_logfile_session_table_name(conn.get(), u"GIS", nullptr, out);
    EXPECT_EQ(std::u16string(out), u"GIS.ZEL_session_417");
    db_make_logfile_session_table_name(conn.get(), u"", nullptr, out);
    EXPECT_EQ(std::u16string(out), u"ZEL_session_417");
    // The standalone name joins two counters from the connection, session id 417 and log count 3,
    // so a change to either gives another table.
    db_make_logfile_standalone_table_name(conn.get(), u"GIS", nullptr, out);
    EXPECT_EQ(std::u16string(out), u"GIS.ZEL_logdata417_3");
    db_make_logfile_standalone_table_name(conn.get(), nullptr, nullptr, out);
    EXPECT_EQ(std::u16string(out), u"ZEL_logdata417_3");
    db_make_keyset_table_name(conn.get(), u"GIS", out);
    EXPECT_EQ(std::u16string(out), u"GIS.keyset_417");
    db_make_keyset_table_name(conn.get(), nullptr, out);
    EXPECT_EQ(std::u16string(out), u"keyset_417");

    // The block index maker has no owner argument, so its name comes out unqualified.
    db_make_block_index_name(21, out);
    EXPECT_EQ(std::u16string(out), u"ZEL_BLK_21_UK");
    DB_table_make_name(conn.get(), u"GIS", u"ROADS", out);
    EXPECT_EQ(std::u16string(out), u"GIS.ROADS");

    // The order of this array is the numbering of the trigger kinds: 0 insert, 1 delete, 2 update.
    const char16_t* kinds[] = {u"V3_INSERT", u"V3_DELETE", u"V3_UPDATE"};
    for (int kind = 0; kind < 3; ++kind) {
        db_make_imv_trigger_name(3, kind, out);
        EXPECT_EQ(std::u16string(out), kinds[kind]);
    }
    ZES_wstrcpy(out, u"kept");
    // A kind outside 0 to 2 writes nothing, so a caller's buffer keeps whatever it held before.
    db_make_imv_trigger_name(3, 3, out);
    EXPECT_EQ(std::u16string(out), u"kept");

    // A long base name is cut to 28 units before the two-unit suffix is added, so the result has
    // 30 units. Two long names that agree in their first 28 units would therefore get the same
    // index name.
    const std::u16string base40(40, u'B');
    db_make_adds_index_name(base40.c_str(), out);
    EXPECT_EQ(std::u16string(out), std::u16string(28, u'B') + u"_a");
    db_make_history_index_name(u"ROADS", out);
    EXPECT_EQ(std::u16string(out), u"ROADS_h");
    // An empty base gives an empty name, without the suffix.
    db_make_adds_index_name(u"", out);
    EXPECT_EQ(std::u16string(out), u"");
}

TEST(DbName, TableAndVersionNamesSplitAtTheLastDotOutsideQuotes) {
    auto conn = dbnConnection(u"ZELOWNER", u"GIS");
    struct Case {
        std::u16string name, owner, table;
    };
    // Unquoted parts are put in upper case and quoted ones keep their case and quotes. A missing
    // owner becomes the session user. The split is at the last dot outside quotes, so db.owner.t
    // gives DB.OWNER and T, while the dot in "a.b" stays inside its part. Upper-casing can
    // lengthen a name, as sharp s turns into SS, and a table name of 200 units is cut to 159.
    const Case tables[] = {
        {u"gis.roads", u"GIS", u"ROADS"},
        {u"roads", u"GIS", u"ROADS"},
        {u"\"MixedCase\".roads", u"\"MixedCase\"", u"ROADS"},
        {u"\"a.b\".stra\u00dfen", u"\"a.b\"", u"STRASSEN"},
        {u"db.owner.t", u"DB.OWNER", u"T"},
        {u"\u00e9t\u00e9.r\u00e9seau", u"\u00c9T\u00c9", u"R\u00c9SEAU"},
        {u"gis." + std::u16string(200, u'x'), u"GIS", std::u16string(159, u'X')},
    };
    for (const Case& c : tables) {
        // The database part starts as x and must come back empty, even for a name of three parts
        // such as db.owner.t.
        WCHAR database[8] = u"x", owner[DB_OWNER_UNITS], table[DB_TABLE_UNITS];
        DB_table_parse_name(conn.get(), c.name.c_str(), database, owner, table);
        EXPECT_EQ(std::u16string(database), u"");
        EXPECT_EQ(std::u16string(owner), c.owner);
        EXPECT_EQ(std::u16string(table), c.table);
    }
    // A default owner of the caller's choosing.
    WCHAR owner[DB_OWNER_UNITS], table[DB_TABLE_UNITS];
    // The given default owner is copied unchanged, quotes and lower case included, and only the
    // table is put in upper case. The database output may be null.
    db_parse_table_name(conn.get(), u"parcels", u"\"other\"", nullptr, owner, table);
    EXPECT_EQ(std::u16string(owner), u"\"other\"");
    EXPECT_EQ(std::u16string(table), u"PARCELS");

    // Version names keep their case, unlike table names, while an unquoted owner is still put in
    // upper case. In the last case the owner part contains quotes, so all of it stays as written,
    // including the unquoted edit.
    const Case versions[] = {
        {u"gis.Default", u"GIS", u"Default"},
        {u"Default", u"GIS", u"Default"},
        {u"\"Ann\".edit.one", u"\"Ann\".edit", u"one"},
    };
    for (const Case& c : versions) {
        WCHAR vowner[DB_OWNER_UNITS], version[DB_VERSION_UNITS];
        DB_version_parse_name(conn.get(), c.name.c_str(), vowner, version);
        EXPECT_EQ(std::u16string(vowner), c.owner);
        EXPECT_EQ(std::u16string(version), c.table);
    }
}

TEST(DbName, ColumnNamesAndAggregates) {
    auto conn = dbnConnection(u"ZELOWNER", u"GIS");
    struct Case {
        std::u16string name, owner, table, column, function;
    };
    // The column is split off first, then the table, and whatever remains is the owner, so a.b.c.d
    // has owner A.B. The default owner is used only when a table is named: roads.name gets GIS,
    // but a bare name gets no owner. SUM(T.COL) is opened up and its function returned separately,
    // while count(*) stays whole as the column text. A column of 40 units is cut to 31.
    const Case cases[] = {
        {u"a.b.c.d", u"A.B", u"C", u"D", u""},
        {u"roads.name", u"GIS", u"ROADS", u"NAME", u""},
        {u"name", u"", u"", u"NAME", u""},
        {u"\"Own\".roads.name", u"\"Own\"", u"ROADS", u"NAME", u""},
        {u"SUM(T.COL)", u"GIS", u"T", u"COL", u"SUM"},
        {u"AVG(O.T.C)", u"O", u"T", u"C", u"AVG"},
        {u"count(*)", u"", u"", u"COUNT(*)", u""},
        {std::u16string(40, u'c'), u"", u"", std::u16string(31, u'C'), u""},
    };
    for (const Case& c : cases) {
        // The function buffer starts with x, so a name without an aggregate has to clear it.
        WCHAR owner[DB_OWNER_UNITS], table[DB_TABLE_UNITS], column[DB_OWNER_UNITS],
            function[DB_OWNER_UNITS] = u"x";
        db_parse_column_with_aggregate(conn.get(), c.name.c_str(), u"GIS", nullptr, owner, table,
                                       column, function);
        // The name is narrowed unit by unit for the failure message alone, which works because the
        // names here are ASCII.
        EXPECT_EQ(std::u16string(owner), c.owner) << std::string(c.name.begin(), c.name.end());
        EXPECT_EQ(std::u16string(table), c.table);
        EXPECT_EQ(std::u16string(column), c.column);
        EXPECT_EQ(std::u16string(function), c.function);
    }
    WCHAR database[4], owner[DB_OWNER_UNITS], table[DB_TABLE_UNITS], column[DB_OWNER_UNITS];
    // This form takes no default owner, so GIS comes from the connection's session user.
    DB_column_parse_name(conn.get(), u"roads.name", database, owner, table, column);
    EXPECT_EQ(std::u16string(owner), u"GIS");
}

TEST(DbName, EqualNames) {
    auto conn = dbnConnection(u"ZELOWNER", u"GIS");
    // Owner and table given in different case still match, and the unqualified roads gets the
    // session user GIS as its owner before the comparison.
    EXPECT_EQ(db_equal_table_names(conn.get(), u"roads", u"gis", u"Roads"), 1);
    EXPECT_EQ(db_equal_table_names(conn.get(), u"other.roads", u"GIS", u"ROADS"), 0);
    struct Case {
        const char16_t *name, *owner, *table, *column;
        int equal;
    };
    // Here only the client name is parsed and put in upper case. The unquoted owner and the column
    // it is compared with are taken as given, so gis and Name do not match. A quoted owner matches
    // although its case differs. A bare column name has no owner or table and still matches on the
    // column.
    const Case cases[] = {
        {u"name", u"GIS", u"ROADS", u"NAME", 1},
        {u"roads.name", u"GIS", u"ROADS", u"NAME", 1},
        {u"roads.name", u"gis", u"ROADS", u"NAME", 0},
        {u"\"Own\".roads.name", u"\"OWN\"", u"ROADS", u"NAME", 1},
        {u"roads.name", u"GIS", u"ROADS", u"Name", 0},
        {u"rails.name", u"GIS", u"ROADS", u"NAME", 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(
            db_equal_column_names(conn.get(), c.name, u"GIS", nullptr, c.owner, c.table, c.column),
            c.equal)
            << std::u16string(c.name).size();
}

TEST(DbName, QuotesAndDelimiters) {
    // Quotes are doubled in place, so the buffer must have one spare unit for each quote. O'Hara's
    // grows from 8 units to 10.
    WCHAR text[64] = u"O'Hara's";
    EXPECT_EQ(db_sql_embed_quotes(text), text);
    EXPECT_EQ(std::u16string(text), u"O''Hara''s");
    // Longer than the old 255-unit scratch copy: nothing is lost.
    std::u16string longer(300, u'x');
    longer += u"'";
    // Eight zero units are added as room for the growth. The string's own length does not follow
    // what is written through the pointer, so the result is read back through c_str() up to its
    // terminator.
    std::u16string buf = longer + std::u16string(8, u'\0');
    db_sql_embed_quotes(&buf[0]);
    EXPECT_EQ(std::u16string(buf.c_str()), std::u16string(300, u'x') + u"''");

    struct Strip {
        std::u16string in, out;
    };
    // A lone quote and an empty quoted name both become empty, so the strip must not assume that
    // there are two quotes with text between them.
    const Strip strips[] = {
        {u"\"Mixed Case\"", u"Mixed Case"}, {u"PLAIN", u"PLAIN"}, {u"\"", u""}, {u"\"\"", u""}};
    for (const Strip& s : strips) {
        WCHAR t[32];
        ZES_wstrcpy(t, s.in.c_str());
        db_strip_delimiters(t);
        EXPECT_EQ(std::u16string(t), s.out);
    }

    struct Needs {
        const char16_t* name;
        int needs;
    };
    // A name can stay unquoted when it starts with an upper-case letter and goes on with
    // upper-case letters, digits, underscore, # or $. The position counts: A#$9 needs no quotes
    // but #A and _GIS do. Accented capitals count as letters. An empty or null name needs none.
    const Needs needs[] = {
        {u"gis", 1},  {u"MY USER", 1}, {u"1ABC", 1}, {u"GIS_1", 0}, {u"_GIS", 1},
        {u"#A", 1},   {u"$A", 1},      {u"A#$9", 0}, {u"A-B", 1},   {u"A@B", 1},
        {u"A\"B", 1}, {u"A'B", 1},     {u"A\\B", 1}, {u"A`B", 1},   {u"\u00c9T\u00c9", 0},
        {u"", 0},     {nullptr, 0},
    };
    for (const Needs& n : needs)
        EXPECT_EQ(db_username_needs_quotes(n.name), n.needs);
}

TEST(DbName, SpatialIndexTableOfASpatialTypeColumn) {
    struct Case {
        oradrv::FakeRule rule;
        int rc;
        std::u16string out;
        int32_t dbms_code;
    };
    // Three outcomes are told apart. A row gives 0 and its text. No row gives 1403 as the return
    // value, with no error number recorded on the connection. A database error gives -51 and
    // leaves its own number, 942, in the connection's record. In both failures the output is not
    // written.
    const Case cases[] = {
        {{"user_sdo_index_metadata", 0, {"SDO_INDEX_TABLE"}, {{std::string("MDRT_1A2B$")}}},
         0,
         u"MDRT_1A2B$",
         0},
        {{"user_sdo_index_metadata", 0, {"SDO_INDEX_TABLE"}, {}}, 1403, u"untouched", 0},
        {{"user_sdo_index_metadata", 942}, -51, u"untouched", 942},
    };
    for (const Case& c : cases) {
        dbtest::LayerConn conn;
        oradrv::FakeOraSession* fake = dbtest::connectFake(conn, {c.rule});
        ASSERT_NE(fake, nullptr);
        conn->unicode_charset_id = 1000; // UTF-16 binds and defines, as the open sets
        WCHAR out[DB_TABLE_UNITS] = u"untouched";
        EXPECT_EQ(db_make_sqltype_sidx_table_name(conn.get(), u"ROADS", u"SHAPE", out), c.rc);
        EXPECT_EQ(std::u16string(out), c.out);
        EXPECT_EQ(conn->xerr.ext_error, c.dbms_code);
        // The session may have run other statements while connecting, so the last recorded call is
        // the one examined.
        ASSERT_FALSE(fake->calls().empty());
        const oradrv::FakeCall& call = fake->calls().back();
        EXPECT_EQ(call.sql,
                  "select sdo_index_table from user_sdo_index_metadata where sdo_index_name = "
                  "(select index_name from user_ind_columns where table_name = :table_name and "
                  "column_name = :column_name )");
        // There is one set of bind values, and their order must follow the placeholders: table
        // name first, then column name.
        ASSERT_EQ(call.binds.size(), 1u);
        EXPECT_EQ(call.binds[0], (std::vector<std::string>{"ROADS", "SHAPE"}));
    }
}

} // namespace

namespace {

TEST(DbName, NamesFromLayerRasterAndLogFileDescriptions) {
    _ZE_LayerRecord layer{};
    layer.layer_id = 7;
    ZES_wstrcpy(layer.owner, u"GIS");
    ZES_wstrcpy(layer.table, u"ROADS");
    struct Case {
        uint32_t storage;
        std::u16string qualified, unqualified;
    };
    // Any of the first four storage bits gives the feature table, F and the layer id. The next two
    // on their own give the layer's own table. When both kinds are set, as in the last case, the
    // feature table wins, so those bits have to be tested first.
    const Case cases[] = {
        {0x1000000, u"GIS.F7", u"F7"},
        {0x10000000, u"GIS.F7", u"F7"},
        {0x2000000, u"GIS.F7", u"F7"},
        {0x4000000, u"GIS.F7", u"F7"},
        {0x8000000, u"GIS.ROADS", u"ROADS"},
        {0x800000, u"GIS.ROADS", u"ROADS"},
        {0x8000000 | 0x2000000, u"GIS.F7", u"F7"},
    };
    for (const Case& c : cases) {
        // A further bit is set in every case, so the choice must be made by masking and not by
        // comparing the whole value.
        layer.eflags = c.storage | 0x20000;
        WCHAR out[DB_NAME_OUT_UNITS];
        db_get_feature_table_name(&layer, out, 1);
        EXPECT_EQ(std::u16string(out), c.qualified) << std::hex << c.storage;
        db_get_feature_table_name(&layer, out, 0);
        EXPECT_EQ(std::u16string(out), c.unqualified) << std::hex << c.storage;
    }
    WCHAR out[DB_NAME_OUT_UNITS] = u"x";
    // A null layer clears the output, so the x put there before does not remain.
    db_get_feature_table_name(nullptr, out, 1);
    EXPECT_EQ(std::u16string(out), u"");

    db_make_user_table_name(&layer, out);
    EXPECT_EQ(std::u16string(out), u"GIS.ROADS");
    DB_get_qualify_table_name(&layer, out);
    EXPECT_EQ(std::u16string(out), u"GIS.ROADS");
    // A table name that already holds an owner is returned as it is, so GIS is not put in front a
    // second time. The dot inside the quoted name below does not count as an owner separator, and
    // there the layer's owner is added.
    ZES_wstrcpy(layer.table, u"OTHER.ROADS");
    DB_get_qualify_table_name(&layer, out);
    EXPECT_EQ(std::u16string(out), u"OTHER.ROADS");
    ZES_wstrcpy(layer.table, u"\"A.B\"");
    DB_get_qualify_table_name(&layer, out);
    EXPECT_EQ(std::u16string(out), u"GIS.\"A.B\"");

    ZE_RASCOLINFO raster{};
    raster.id = 12;
    ZES_wstrcpy(raster.owner, u"IMG");
    // The block table takes the owner and id from the raster column description, and no connection
    // is needed.
    db_get_block_table_name(&raster, out);
    EXPECT_EQ(std::u16string(out), u"IMG.ZEL_BLK_12");

    struct LogCase {
        LONG flags;
        const char16_t* table;
        const char16_t* owner;
        std::u16string name;
    };
    // With 0x40 the stored table name is used as it stands, without adding an owner, even when
    // 0x10 is set too. With 0x10 an unqualified name gets the log file's own owner ANN, not the
    // GIS passed in. A name that already has an owner, like the BOB one, keeps it. Without these
    // bits the stored name is ignored and the fixed ZEL_logfile_data is used under the owner
    // passed in, or alone if that is empty.
    const LogCase logs[] = {
        {0x40 | 0x10, u"SOMEWHERE.LOGDATA", u"GIS", u"SOMEWHERE.LOGDATA"},
        {0x40, u"LOGDATA", u"GIS", u"LOGDATA"},
        {0x10, u"ZEL_logdata417_3", u"GIS", u"ANN.ZEL_logdata417_3"},
        {0x20, u"BOB.ZEL_session_417", u"GIS", u"BOB.ZEL_session_417"},
        {0x1, u"ignored", u"GIS", u"GIS.ZEL_logfile_data"},
        {0x1, u"ignored", u"", u"ZEL_logfile_data"},
    };
    for (const LogCase& l : logs) {
        _ZE_LogFile log{};
        log.flags = l.flags;
        ZES_wstrcpy(log.logfile_data_table, l.table);
        ZES_wstrcpy(log.logfile_data_owner, u"ANN");
        db_make_logfile_data_table_name(nullptr, &log, l.owner, out);
        EXPECT_EQ(std::u16string(out), l.name);
    }
    // With no log file and no owner, the result is the fixed name alone.
    db_make_logfile_data_table_name(nullptr, nullptr, nullptr, out);
    EXPECT_EQ(std::u16string(out), u"ZEL_logfile_data");
}

// The server's archive lookup as the layer calls it: the archive of
// GIS.ROADS (history GIS.ROADS_H) is found, every other table gives -66.
struct ArchiveLookup {
    // It holds the latest name asked for, including one that was not found, so the test can check
    // how owner and table were joined.
    std::u16string asked;
    int calls = 0;
};

// The question is recorded before any check, so a refused lookup is counted as well. The context
// must be an ArchiveLookup, because the cast cannot verify it.
int findArchive(void* ctx, const WCHAR* table, const WCHAR*, _ZE_ArchiveInfo* archive) {
    auto* lookup = static_cast<ArchiveLookup*>(ctx);
    ++lookup->calls;
    lookup->asked = table;
    if (archive == nullptr)
        return ZE_INVALID_PARAM_VALUE;
    if (lookup->asked != u"GIS.ROADS")
        return ZE_INVALID_PARAM_VALUE;
    ZES_wstrcpy(archive->archiving_table, u"GIS.ROADS");
    ZES_wstrcpy(archive->history_table, u"GIS.ROADS_H");
    return 0;
}

TEST(DbName, HistoryTableOfAnArchivingRegistrationComesFromTheServersArchive) {
    auto conn = dbnConnection(u"ZEL", u"GIS");
    ArchiveLookup lookup;
    conn->server_link.server_ctx = &lookup;
    // The callback is stored under a general function type. The layer has to cast it back to this
    // exact signature before the call, since calling a function through a different type is
    // undefined. The lookup is passed as the context and must outlive the calls.
    conn->server_link.CB_archive_find = reinterpret_cast<DB_ServerCallback>(&findArchive);
    struct Case {
        const char16_t* owner;
        const char16_t* table;
        int rc;
        std::u16string name;
    };
    const Case cases[] = {
        {u"GIS", u"ROADS", 0, u"GIS.ROADS_H"},
        {u"GIS", u"RIVERS", ZE_INVALID_PARAM_VALUE, u"untouched"},
        {u"BOB", u"ROADS", ZE_INVALID_PARAM_VALUE, u"untouched"},
    };
    // The maker joins owner and table with a dot and asks for that name. The callback's return
    // code reaches the caller unchanged, and the output is written only when an archive is found.
    // BOB.ROADS shows that the owner takes part in the match.
    for (const Case& c : cases) {
        ZE_REGINFO reg{};
        reg.id = 9;
        ZES_wstrcpy(reg.owner, c.owner);
        ZES_wstrcpy(reg.table, c.table);
        WCHAR out[DB_NAME_OUT_UNITS] = u"untouched";
        EXPECT_EQ(db_make_history_table_name(conn.get(), &reg, out), c.rc) << c.table;
        EXPECT_EQ(std::u16string(out), c.name) << c.table;
        EXPECT_EQ(lookup.asked, std::u16string(c.owner) + u"." + c.table);
    }
    EXPECT_EQ(lookup.calls, 3);

    // Without a server there is no archive to ask.
    ZE_REGINFO reg{};
    ZES_wstrcpy(reg.owner, u"GIS");
    ZES_wstrcpy(reg.table, u"ROADS");
    WCHAR out[DB_NAME_OUT_UNITS] = u"untouched";
    // The callback is still installed for these two calls. The count of 3 at the end therefore
    // shows that null arguments are refused before the server is asked.
    EXPECT_EQ(db_make_history_table_name(conn.get(), nullptr, out), ZE_INVALID_POINTER);
    EXPECT_EQ(db_make_history_table_name(conn.get(), &reg, nullptr), ZE_INVALID_POINTER);
    conn->server_link.CB_archive_find = nullptr;
    // A missing callback is a failure of its own, ZE_FAILURE, distinct from the code for a table
    // that has no archive.
    EXPECT_EQ(db_make_history_table_name(conn.get(), &reg, out), ZE_FAILURE);
    EXPECT_EQ(std::u16string(out), u"untouched");
    EXPECT_EQ(lookup.calls, 3);
}

} // namespace

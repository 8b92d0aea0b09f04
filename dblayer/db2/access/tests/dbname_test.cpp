// Object names of the DB2 layer: qualification, case, quoting and checks.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "dbconn.h"
#include "dbname.h"
#include "dbparams.h"
#include "zeldata.h"
#include "zeldb_access.h"
#include "zeldb_catalog.h"
#include "zelrecdefs.h"
#include "zelwstr.h"

namespace {

// The values set here show up in the expected names: GISDB and GIS fill in missing database and
// owner parts, 417 ends ZEL_SESSION417 and KEYSET_417, and 417 with 3 gives ZEL_LOGDATA417_3.
// Changing one of them means changing those strings too. No connection is opened, so the name
// tests run without a server.
std::unique_ptr<_DB_ConnectionRecord> dbnConnection() {
    auto conn = std::make_unique<_DB_ConnectionRecord>();
    ZES_wstrcpy(conn->current_database, u"GISDB");
    ZES_wstrcpy(conn->current_user, u"GIS");
    conn->server_id = 417;
    conn->standalone_log_count = 3;
    return conn;
}

std::u16string dbnOut(void (*make)(_DB_ConnectionRecord*, WCHAR*), _DB_ConnectionRecord* conn) {
    // The buffer starts with a marker, so a maker that writes nothing fails the comparison with
    // "untouched" rather than with random memory.
    WCHAR out[DB_NAME_OUT_UNITS] = u"untouched";
    make(conn, out);
    return out;
}

// The server's registration lookup: registration 12 belongs to ALICE with
// an empty database; every other id is not registered.
int dbnRegistrationById(void*, LONG id, ZE_REGINFO* reg) {
    // A nonzero answer sends the name makers to their fallback, where the database and owner
    // arguments decide the name.
    if (id != 12)
        return -220;
    // Clearing the record leaves its database empty, so the GISDB in GISDB.ALICE.A12 can only come
    // from the connection.
    std::memset(reg, 0, sizeof *reg);
    reg->id = 12;
    ZES_wstrcpy(reg->owner, u"ALICE");
    ZES_wstrcpy(reg->table, u"ROADS");
    return 0;
}

int dbnArchiveFind(void*, const WCHAR* table, const WCHAR*, _ZE_ArchiveInfo* archive) {
    // The lookup matches only owner and table joined by a dot, without a database, so the history
    // test also checks how the caller builds this key.
    if (ZES_wstrcmp(table, u"ALICE.ROADS") != 0)
        return -414;
    // The history name is handed back already qualified, and the caller is expected to pass it on
    // unchanged.
    ZES_wstrcpy(archive->history_table, u"ALICE.ROADS_H");
    return 0;
}

TEST(Db2Name, SystemAndCatalogueTables) {
    auto conn = dbnConnection();
    struct Case {
        void (*make)(_DB_ConnectionRecord*, WCHAR*);
        std::u16string name;
    };
    // Three owners occur here: the spatial catalogue is under DB2GSE, the system tables are under
    // ZEL, and the two trace tables belong to the connection's current user, GIS.
    const Case cases[] = {
        {db_make_geocol_table_name, u"GISDB.DB2GSE.ST_GEOMETRY_COLUMNS"},
        {db_make_srid_table_name, u"GISDB.DB2GSE.ST_SPATIAL_REFERENCE_SYSTEMS"},
        {db_make_crid_table_name, u"GISDB.DB2GSE.ST_COORDINATE_SYSTEMS"},
        {db_make_spatial_reference_aux_table_name, u"GISDB.ZEL.SPATIAL_REFERENCE_AUX"},
        {db_make_layer_table_name, u"GISDB.ZEL.LAYERS"},
        {db_make_state_lineages_table_name, u"GISDB.ZEL.STATE_LINEAGES"},
        {db_make_registration_table_name, u"GISDB.ZEL.TABLE_REGISTRY"},
        {db_make_version_table_name, u"GISDB.ZEL.VERSION"},
        {db_make_process_info_table_name, u"GISDB.ZEL.PROCESS_INFORMATION"},
        {db_make_xmlindextags_table_name, u"GISDB.ZEL.ZEL_XML_INDEX_TAGS"},
        {db_make_archives_table_name, u"GISDB.ZEL.ZEL_ARCHIVES"},
        {db_make_logfile_pool_table_name, u"GISDB.ZEL.ZEL_LOGFILE_POOL"},
        {db_make_session_trace_table_name, u"GISDB.GIS.ZEL_TRACE_SESSION"},
        {db_make_sql_trace_table_name, u"GISDB.GIS.ZEL_SQL_TRACE"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(dbnOut(c.make, conn.get()), c.name);

    WCHAR out[DB_NAME_OUT_UNITS];
    // The pool number becomes the suffix of the table name, so 6 gives ZEL_LOGPOOL_6.
    db_make_logpool_table_name(conn.get(), 6, out);
    EXPECT_EQ(std::u16string(out), u"GISDB.ZEL.ZEL_LOGPOOL_6");
    // A procedure name gets the ZEL owner but no database part, even though the connection has
    // one, and it keeps its lower case.
    db_make_proc_name(conn.get(), "zel_get_rowids", nullptr, out);
    EXPECT_EQ(std::u16string(out), u"ZEL.zel_get_rowids");
    // Without a current database the pool tables lose the database part.
    conn->current_database[0] = 0;
    db_make_logpool_table_name(conn.get(), 6, out);
    EXPECT_EQ(std::u16string(out), u"ZEL.ZEL_LOGPOOL_6");
    // With an empty database the separating dot goes as well, so the name does not start with a
    // dot.
    EXPECT_EQ(dbnOut(db_make_logfile_pool_table_name, conn.get()), u"ZEL.ZEL_LOGFILE_POOL");
}

TEST(Db2Name, PerObjectTables) {
    auto conn = dbnConnection();
    // The callback is stored under a generic function type. The layer has to call it through its
    // real signature, so the parameter list of the lookup above must stay in step with what the
    // layer expects.
    conn->server_link.CB_registration_get_by_id =
        reinterpret_cast<DB_ServerCallback>(&dbnRegistrationById);
    WCHAR out[DB_NAME_OUT_UNITS];

    // A registration the server knows: its owner in the current database,
    // whatever was passed.
    db_make_adds_table_name(conn.get(), 12, u"OTHERDB", u"BOB", out);
    EXPECT_EQ(std::u16string(out), u"GISDB.ALICE.A12");
    // Null arguments make no difference for a registered id: the owner ALICE comes from the lookup
    // and GISDB from the connection.
    db_make_deletes_table_name(conn.get(), 12, nullptr, nullptr, out);
    EXPECT_EQ(std::u16string(out), u"GISDB.ALICE.D12");
    // Unknown registrations follow the arguments.
    db_make_adds_table_name(conn.get(), 5, nullptr, nullptr, out);
    // Without an owner the name stays bare, and the current database is not put in front of it.
    EXPECT_EQ(std::u16string(out), u"A5");
    // Once an owner is given, an empty database is filled from the connection, which gives
    // GISDB.BOB.A5.
    db_make_adds_table_name(conn.get(), 5, u"", u"BOB", out);
    EXPECT_EQ(std::u16string(out), u"GISDB.BOB.A5");
    db_make_deletes_table_name(conn.get(), 5, u"OTHERDB", u"BOB", out);
    EXPECT_EQ(std::u16string(out), u"OTHERDB.BOB.D5");
    // A null connection is accepted. There is then no lookup and no current database to fill in,
    // so only the passed owner qualifies the name.
    db_make_deletes_table_name(nullptr, 5, nullptr, u"BOB", out);
    EXPECT_EQ(std::u16string(out), u"BOB.D5");

    struct Case {
        void (*make)(int, const WCHAR*, const WCHAR*, WCHAR*);
        const char16_t* database;
        const char16_t* owner;
        std::u16string name;
    };
    // These makers take no connection, so a missing database is left out instead of being filled
    // in. A missing owner drops the database too: GISDB with an empty owner gives plain I7, not
    // GISDB..I7.
    const Case cases[] = {
        {db_make_id_table_name, u"GISDB", u"BOB", u"GISDB.BOB.I7"},
        {db_make_id_table_name, nullptr, u"BOB", u"BOB.I7"},
        {db_make_id_table_name, u"GISDB", u"", u"I7"},
        {db_make_xmldoc_table_name, u"GISDB", u"BOB", u"GISDB.BOB.ZEL_XML_DOC7"},
        {db_make_xmldoc_table_name, u"", u"BOB", u"BOB.ZEL_XML_DOC7"},
        {db_make_xmlidx_table_name, nullptr, nullptr, u"ZEL_XML_IDX7"},
    };
    for (const Case& c : cases) {
        c.make(7, c.database, c.owner, out);
        EXPECT_EQ(std::u16string(out), c.name);
    }

    WCHAR i1[DB_NAME_OUT_UNITS], i2[DB_NAME_OUT_UNITS], i3[DB_NAME_OUT_UNITS],
        i4[DB_NAME_OUT_UNITS];
    // One call fills all four index names, which differ only in the suffix _IDX1 to _IDX4. The
    // first call is checked on the outer two and the second on the inner two, so each buffer is
    // compared once and both owner forms are covered.
    db_make_deletes_index_name(9, u"BOB", i1, i2, i3, i4);
    EXPECT_EQ(std::u16string(i1) + u" " + i4, u"BOB.D9_IDX1 BOB.D9_IDX4");
    db_make_deletes_index_name(9, nullptr, i1, i2, i3, i4);
    EXPECT_EQ(std::u16string(i2) + u" " + i3, u"D9_IDX2 D9_IDX3");

    db_make_zel_logfiles_table_name(conn.get(), nullptr, u"BOB", out);
    EXPECT_EQ(std::u16string(out), u"GISDB.BOB.ZEL_LOGFILES");
    db_make_logfile_session_table_name(conn.get(), nullptr, u"BOB", nullptr, out);
    EXPECT_EQ(std::u16string(out), u"GISDB.BOB.ZEL_SESSION417");
    // Without an owner the session table falls back to the current user, and the database part is
    // left out: GIS.ZEL_SESSION417 rather than GISDB.GIS.ZEL_SESSION417.
    db_make_logfile_session_table_name(conn.get(), nullptr, nullptr, nullptr, out);
    EXPECT_EQ(std::u16string(out), u"GIS.ZEL_SESSION417");
    // The suffix is the server id followed by the standalone log count of the connection, here 417
    // and 3.
    db_make_logfile_standalone_table_name(conn.get(), nullptr, u"BOB", nullptr, out);
    EXPECT_EQ(std::u16string(out), u"GISDB.BOB.ZEL_LOGDATA417_3");
    // Unlike the log file tables, the keyset name gets no database part even when the owner is
    // given.
    db_make_keyset_table_name(conn.get(), nullptr, u"BOB", out);
    EXPECT_EQ(std::u16string(out), u"BOB.KEYSET_417");
    db_make_spix_table_name(conn.get(), nullptr, 3, out);
    EXPECT_EQ(std::u16string(out), u"S3");
    // A layer keeps its shapes in its table: the feature table's name is
    // the bare one of the layer id.
    EXPECT_EQ(db_make_feature_table_name(conn.get(), 42, out, DB_NAME_OUT_UNITS), 0);
    EXPECT_EQ(std::u16string(out), u"F42");
    // A null output buffer is answered with -65 before anything is written.
    EXPECT_EQ(db_make_feature_table_name(conn.get(), 42, nullptr, DB_NAME_OUT_UNITS), -65);

    _ZE_LogFile log;
    // Zeroed flags mean that the record names no data table of its own, so the next call goes by
    // the arguments.
    std::memset(&log, 0, sizeof log);
    db_make_logfile_data_table_name(conn.get(), &log, nullptr, u"BOB", out);
    EXPECT_EQ(std::u16string(out), u"GISDB.BOB.ZEL_LOGFILE_DATA");
    db_make_logfile_data_table_name(conn.get(), nullptr, nullptr, nullptr, out);
    EXPECT_EQ(std::u16string(out), u"ZEL_LOGFILE_DATA");
    // With flag 0x10 set, the names held in the log record are used. Both name arguments are null
    // below, so GISDB and BOB can only come from the record.
    log.flags = 0x10;
    ZES_wstrcpy(log.logfile_data_db, u"GISDB");
    ZES_wstrcpy(log.logfile_data_owner, u"BOB");
    ZES_wstrcpy(log.logfile_data_table, u"ZEL_LOGDATA4_1");
    db_make_logfile_data_table_name(conn.get(), &log, nullptr, nullptr, out);
    EXPECT_EQ(std::u16string(out), u"GISDB.BOB.ZEL_LOGDATA4_1");
    // A table entry that already contains a qualified name comes out as it is, without GISDB.BOB
    // in front.
    ZES_wstrcpy(log.logfile_data_table, u"X.\"A.B\"");
    db_make_logfile_data_table_name(conn.get(), &log, nullptr, nullptr, out);
    EXPECT_EQ(std::u16string(out), u"X.\"A.B\"");

    ZE_REGINFO reg;
    std::memset(&reg, 0, sizeof reg);
    ZES_wstrcpy(reg.owner, u"ALICE");
    ZES_wstrcpy(reg.table, u"ROADS");
    // The marker proves that the failing call leaves the caller's buffer alone.
    ZES_wstrcpy(out, u"untouched");
    // No archive callback is set yet, so the lookup cannot succeed and the answer is -1. The order
    // matters: the callback is installed only after this check.
    EXPECT_EQ(db_make_history_table_name(conn.get(), &reg, out), -1);
    EXPECT_EQ(std::u16string(out), u"untouched");
    conn->server_link.CB_archive_find = reinterpret_cast<DB_ServerCallback>(&dbnArchiveFind);
    EXPECT_EQ(db_make_history_table_name(conn.get(), &reg, out), 0);
    EXPECT_EQ(std::u16string(out), u"ALICE.ROADS_H");

    DB_table_make_name(u"", u"", u"T", out);
    EXPECT_EQ(std::u16string(out), u"T");
    // A database without an owner keeps the empty middle part, DB..T, whereas an empty database
    // above left no dot behind.
    DB_table_make_name(u"DB", u"", u"T", out);
    EXPECT_EQ(std::u16string(out), u"DB..T");
    // This maker joins its three parts without looking whether they are empty, so an empty
    // database leaves a leading dot.
    db_get_user_table_name(u"", u"O", u"T", out);
    EXPECT_EQ(std::u16string(out), u".O.T");
}

TEST(Db2Name, TableNamesParsed) {
    auto conn = dbnConnection();
    struct Case {
        const char16_t* name;
        const char16_t* database;
        const char16_t* owner;
        const char16_t* table;
    };
    // Missing parts come from the connection, outer blanks are dropped and plain names are folded
    // to upper case. A double-quoted owner keeps its case and quotes, while a quoted table keeps
    // the quotes but is still folded. A dot inside quotes does not split. The overlong owner is
    // cut to 31 characters without an error.
    const Case cases[] = {
        {u"parcels", u"GISDB", u"GIS", u"PARCELS"},
        {u"  parcels ", u"GISDB", u"GIS", u"PARCELS"},
        {u"gisdb.gis.parcels", u"GISDB", u"GIS", u"PARCELS"},
        {u"bob.parcels", u"GISDB", u"BOB", u"PARCELS"},
        {u"'bob'.parcels", u"GISDB", u"BOB", u"PARCELS"},
        {u"\"Bob\".\"Parcels\"", u"GISDB", u"\"Bob\"", u"\"PARCELS\""},
        {u"bob.\"a.b\"", u"GISDB", u"BOB", u"\"A.B\""},
        {u"other.bob.t", u"OTHER", u"BOB", u"T"},
        {u"ownernamethatislongerthanthirtytwounits.t", u"GISDB", u"OWNERNAMETHATISLONGERTHANTHIRTY",
         u"T"},
    };
    for (const Case& c : cases) {
        WCHAR d[DB_DATABASE_UNITS], o[DB_OWNER_UNITS], t[DB_TABLE_UNITS];
        EXPECT_EQ(DB_table_parse_name(conn.get(), c.name, d, o, t), 0);
        // The label takes the first four characters, so a name added to the table needs at least
        // four.
        EXPECT_EQ(std::u16string(d), c.database) << std::string(c.name, c.name + 4);
        EXPECT_EQ(std::u16string(o), c.owner);
        EXPECT_EQ(std::u16string(t), c.table);
    }
    WCHAR o[DB_OWNER_UNITS], t[DB_TABLE_UNITS];
    // The passed owner ALICE takes the place of the current user as default, and a null database
    // output is allowed.
    EXPECT_EQ(db_parse_table_name(conn.get(), u"roads", u"ALICE", nullptr, o, t), 0);
    EXPECT_EQ(std::u16string(o) + u"." + t, u"ALICE.ROADS");
    EXPECT_EQ(db_equal_table_names(conn.get(), u"gis.parcels", u"GISDB", u"GIS", u"PARCELS"), 1);
    // The bare name is completed with the current user GIS before it is compared, so it does not
    // equal BOB's table.
    EXPECT_EQ(db_equal_table_names(conn.get(), u"parcels", u"GISDB", u"BOB", u"PARCELS"), 0);
}

TEST(Db2Name, VersionNamesParsed) {
    auto conn = dbnConnection();
    struct Case {
        const char16_t* name;
        const char16_t* owner;
        const char16_t* version;
    };
    // The split is at the last dot outside quotes, so x.bob.edit gives owner X.BOB and version
    // edit. The owner is folded to upper case unless quoted, but the version keeps its case. An
    // empty name is no error and still gets the default owner.
    const Case cases[] = {
        {u"DEFAULT", u"GIS", u"DEFAULT"},
        {u"edit", u"GIS", u"edit"},
        {u"bob.edit", u"BOB", u"edit"},
        {u"\"Bob\".Edit", u"\"Bob\"", u"Edit"},
        {u"\"a.b\"", u"GIS", u"\"a.b\""},
        {u"x.bob.edit", u"X.BOB", u"edit"},
        {u"", u"GIS", u""},
    };
    for (const Case& c : cases) {
        WCHAR o[DB_OWNER_UNITS], v[DB_VERSION_UNITS];
        EXPECT_EQ(DB_version_parse_name(conn.get(), c.name, o, v), 0);
        EXPECT_EQ(std::u16string(o), c.owner);
        EXPECT_EQ(std::u16string(v), c.version);
    }
}

TEST(Db2Name, ColumnNamesParsed) {
    auto conn = dbnConnection();
    struct Case {
        const char16_t* name;
        const char16_t* database;
        const char16_t* owner;
        const char16_t* table;
        const char16_t* column;
    };
    // A bare column leaves owner and table empty, yet the database is filled in. As soon as a
    // table is named, the owner defaults to GIS. Dots inside parentheses do not split, so a
    // function call is returned whole as the column. In gis.roads.shape..ST_MinX() everything
    // after the table, double dot included, belongs to the column.
    const Case cases[] = {
        {u"len", u"GISDB", u"", u"", u"LEN"},
        {u"roads.len", u"GISDB", u"GIS", u"ROADS", u"LEN"},
        {u"bob.roads.len", u"GISDB", u"BOB", u"ROADS", u"LEN"},
        {u"other.bob.roads.len", u"OTHER", u"BOB", u"ROADS", u"LEN"},
        {u"\"Bob\".roads.len", u"GISDB", u"\"Bob\"", u"ROADS", u"LEN"},
        {u"gis.roads.shape..ST_MinX()", u"GISDB", u"GIS", u"ROADS", u"SHAPE..ST_MINX()"},
        {u"db2gse.ST_MinX(shape)", u"GISDB", u"", u"", u"DB2GSE.ST_MINX(SHAPE)"},
        {u"ST_Area(roads.shape)", u"GISDB", u"", u"", u"ST_AREA(ROADS.SHAPE)"},
    };
    for (const Case& c : cases) {
        WCHAR d[DB_DATABASE_UNITS], o[DB_OWNER_UNITS], t[DB_TABLE_UNITS], col[DB_COLUMN_UNITS];
        EXPECT_EQ(DB_column_parse_name(conn.get(), c.name, d, o, t, col), 0);
        const std::string label(c.name, c.name + ZES_wstrlen(c.name));
        EXPECT_EQ(std::u16string(d), c.database) << label;
        EXPECT_EQ(std::u16string(o), c.owner) << label;
        EXPECT_EQ(std::u16string(t), c.table) << label;
        EXPECT_EQ(std::u16string(col), c.column) << label;
    }

    WCHAR d[DB_DATABASE_UNITS], o[DB_OWNER_UNITS], t[DB_TABLE_UNITS], col[DB_COLUMN_UNITS],
        agg[DB_COLUMN_UNITS];
    EXPECT_EQ(db_parse_column_with_aggregate(conn.get(), u"SUM(gis.roads.len)", u"GIS", d, o, t,
                                             col, agg),
              0);
    EXPECT_EQ(std::u16string(agg) + u" " + o + u"." + t + u"." + col, u"SUM GIS.ROADS.LEN");
    // The buffer still holds SUM from the call before, so the empty result shows that the parser
    // clears it when there is no aggregate.
    EXPECT_EQ(db_parse_column_with_aggregate(conn.get(), u"len", u"GIS", d, o, t, col, agg), 0);
    EXPECT_EQ(std::u16string(agg) + u"|" + col, u"|LEN");

    // Comparisons: the column ignores case, the table does not.
    EXPECT_EQ(db_equal_column_names(conn.get(), u"len", u"GIS", u"GISDB", u"GIS", u"ROADS", u"len"),
              1);
    EXPECT_EQ(
        db_equal_column_names(conn.get(), u"roads.len", u"GIS", u"GISDB", u"GIS", u"ROADS", u"LEN"),
        1);
    EXPECT_EQ(
        db_equal_column_names(conn.get(), u"roads.len", u"GIS", u"GISDB", u"GIS", u"roads", u"LEN"),
        0);
    EXPECT_EQ(db_equal_column_names(conn.get(), u"bob.roads.len", u"GIS", u"GISDB", u"GIS",
                                    u"ROADS", u"LEN"),
              0);
    // Owner, table and column all match here; the database X against GISDB alone makes the answer
    // 0.
    EXPECT_EQ(db_equal_column_names(conn.get(), u"x.bob.roads.len", u"GIS", u"GISDB", u"BOB",
                                    u"ROADS", u"LEN"),
              0);
}

TEST(Db2Name, QuotingAndChecks) {
    struct Case {
        const char16_t* name;
        int needs_quotes;
        int identifier;
    };
    // The two checks are not the same. A leading underscore, a dot or an @ calls for quotes but
    // passes as an identifier, while a blank, a hyphen, a leading digit or a leading # fails both.
    // Inside a name, $, # and digits are fine.
    const Case cases[] = {
        {u"", 0, 0},       {u"ROADS", 0, 0},       {u"roads_2", 0, 0},
        {u"A$B#C", 0, 0},  {u"MY ROADS", 1, -322}, {u"2ROADS", 1, -322},
        {u"_ROADS", 1, 0}, {u"#R", 1, -322},       {u"A-B", 1, -322},
        {u"A.B", 1, 0},    {u"A@B", 1, 0},         {u"\u00c5SA", 0, 0},
    };
    for (const Case& c : cases) {
        const std::string label(c.name, c.name + ZES_wstrlen(c.name));
        EXPECT_EQ(db_username_needs_quotes(c.name), c.needs_quotes) << label;
        EXPECT_EQ(DB_check_identifier(nullptr, c.name), c.identifier) << label;
    }
    // A null name passes the check just as an empty one does.
    EXPECT_EQ(DB_check_identifier(nullptr, nullptr), 0);

    WCHAR text[32] = u"\"My Table\"";
    db_strip_delimiters(text);
    EXPECT_EQ(std::u16string(text), u"My Table");
    WCHAR quotes[32] = u"it's";
    // The single quote is doubled so that the text can stand inside an SQL string literal. The
    // array is larger than the text, which leaves room for the added character.
    EXPECT_EQ(std::u16string(db_sql_embed_quotes(quotes)), u"it''s");

    EXPECT_EQ(db_compare_names(nullptr, u"Roads", u"ROADS"), 0);
    EXPECT_EQ(db_compare_names(nullptr, u"\"My Roads\"", u"my roads"), 0);
    EXPECT_NE(db_compare_names(nullptr, u"ROADS", u"RIVERS"), 0);
    // The same pair compared equal with db_compare_names above; this function does not see past
    // quotes and case.
    EXPECT_NE(db_compare_wnames(nullptr, u"\"My Roads\"", u"my roads"), 0);
    // Only the first six characters count, so the .x after the schema name does not matter.
    EXPECT_EQ(db_compare_partial_names(nullptr, u"db2gse.x", u"DB2GSE", 6), 0);

    char text8[16] = "ROADS   ";
    S_remove_trailing_spaces(text8);
    EXPECT_STREQ(text8, "ROADS");
}

} // namespace

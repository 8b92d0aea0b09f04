// Table indexes, optimizer statistics, views and table locks from the
// client through the listener and the server, checked against the
// cluster's catalogue.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ClStreamFixture.h"
#include "ZelClientEnv.h"
#include "ZelTestDir.h"
#include "ZelTraceText.h"
#include "cltrace.h"
#include "zel_raster.h"
#include "zel_schema.h"
#include "zelalloc.h"
#include "zelconninfo.h"
#include "zelcoordref.h"
#include "zellayerapi.h"
#include "zellogapi.h"
#include "zelrasterapi.h"
#include "zelregistrationapi.h"
#include "zelschemaapi.h"
#include "zelstreamapi.h"

namespace clindex {

using namespace insttest;
using zelclient::one;
using zelclient::raw;
using zelclient::rows;

// A UTF-16 text of ASCII characters as a narrow one.
std::string narrow(const WCHAR* text) {
    // A null pointer gives an empty string, the same as an empty text, so callers need no check
    // first. The cast keeps the low bits of each unit, so a character outside ASCII would come out
    // as some other one.
    std::string out;
    for (; text != nullptr && *text != 0; ++text)
        out += static_cast<char>(*text);
    return out;
}

// The fixture gives each test a fresh registered table of three columns and four rows, and clears
// it away afterwards. Tests act through the client calls on `c` and then read the catalogue with
// rows(), so an answer code and its effect are checked separately.
class ClTableIndex : public ClStreamFixture {
  protected:
    // The order matters: the base fixture makes the connection, drop() needs that connection, and
    // the table can be created only once its old namesake is gone.
    void SetUp() override {
        ClStreamFixture::SetUp();
        // A failed ASSERT in the base SetUp() returns from that function alone, so the failure has
        // to be asked for here. Without this the code below would go on with a connection that may
        // not exist.
        if (HasFatalFailure() || IsSkipped())
            return;
        c = c_;
        // A run that stopped halfway may have left its table or views behind; they would make the
        // create below fail.
        drop();
        // NAME alone differs from the others in its last argument, and it is the column that takes
        // the NULL in row 3 below.
        const ZE_COLUMN_DEFW defs[] = {
            zelclient::columnDef(u"ID", ZE_INT32_TYPE, 10, 0, 0),
            zelclient::columnDef(u"CODE", ZE_STRING_TYPE, 10, 0, 0),
            zelclient::columnDef(u"NAME", ZE_STRING_TYPE, 20, 0, 1),
        };
        ASSERT_EQ(ZE_table_createW(c, u"cl_idx", 3, defs, nullptr), 0);
        // Many expected values rest on these four rows. Row 3 has the NULL name, so the count is
        // 4, a view with NAME IS NOT NULL shows rows 1, 2 and 4, and NAME has three distinct
        // values in four rows.
        ASSERT_TRUE(raw("INSERT INTO zel.cl_idx VALUES (1, 'a', 'Ash'), (2, 'b', 'Birch'), "
                        "(3, 'c', NULL), (4, 'd', 'Oak')"));
    }
    void TearDown() override {
        // googletest runs TearDown() even when SetUp() failed, so `c` may still be null here. The
        // cleanup must come before the base class's TearDown(), while the connection can still be
        // used.
        if (c != nullptr)
            drop();
        ClStreamFixture::TearDown();
    }
    // Results are ignored because in most tests these objects do not exist. Views go before what
    // they read: cl_idx_w selects from cl_idx_pv, and both depend on cl_idx, so the reverse order
    // would make a plain DROP VIEW fail. The layer goes before the table that carries its shape
    // column.
    void drop() {
        // Deleting the view through the client also removes its registration, which the plain DROP
        // VIEW further down would leave in place.
        ZE_table_deleteW(c, u"cl_idx_v");
        raw("DROP VIEW IF EXISTS zel.cl_idx_w");
        raw("DROP VIEW IF EXISTS zel.cl_idx_pv");
        raw("DROP VIEW IF EXISTS zel.cl_idx_v");
        raw("DROP TABLE IF EXISTS zel.cl_idx_plain");
        ZE_layer_deleteW(c, u"cl_idx", u"shape");
        ZE_table_deleteW(c, u"cl_idx");
    }

    // The table's indexes on the cluster: "name|definition" each.
    static std::vector<std::string> indexes() {
        // Sorted by name, so the result can be compared with a literal list whatever order the
        // indexes were made in. An index that backs a primary or unique key is listed here too.
        return rows("SELECT indexname, indexdef FROM pg_indexes WHERE schemaname = 'zel' AND "
                    "tablename = 'cl_idx' ORDER BY indexname");
    }

    // The connection taken from the base fixture. It stays null until SetUp() has got past the
    // base class, and TearDown() relies on that.
    ZE_CONNECTION c = nullptr;
};

// An index made alone and two made together are on the table, the
// description lists them with their columns, a rebuild keeps them, and the
// deleted ones are gone (one found from its name alone).
TEST_F(ClTableIndex, IndexesAreCreatedDescribedRebuiltAndDeleted) {
    // A unique index is possible because the four codes a to d differ. The cluster's definition
    // below must say UNIQUE for this index and for no other.
    ASSERT_EQ(ZE_table_create_indexW(c, u"cl_idx", u"CODE", TRUE, TRUE, u"cl_idx_code", u""), 0);
    // The definition's column list holds pointers to writable text, hence the casts. The literals
    // themselves must not be written to.
    WCHAR* two_columns[] = {const_cast<WCHAR*>(u"NAME"), const_cast<WCHAR*>(u"ID")};
    WCHAR* one_column[] = {const_cast<WCHAR*>(u"NAME")};
    BOOL up[] = {TRUE, TRUE};
    // The zero fill does two jobs: defs[0].unique, which is not set below, stays FALSE, and the
    // index names are already terminated.
    ZE_INDEX_DEFW defs[2] = {};
    defs[0].num_columns = 2;
    defs[0].column_name = two_columns;
    defs[0].ascending = up;
    // copy() writes no terminator, so the count must be the exact length of the name: 14
    // characters for cl_idx_name_id and 11 for cl_idx_name further down. The zero after it comes
    // from the fill above.
    std::u16string(u"cl_idx_name_id").copy(defs[0].index_name, 14);
    defs[1].num_columns = 1;
    defs[1].column_name = one_column;
    defs[1].ascending = up;
    defs[1].unique = FALSE;
    std::u16string(u"cl_idx_name").copy(defs[1].index_name, 11);
    ASSERT_EQ(ZE_table_create_indexesW(c, u"cl_idx", 2, defs, u"DEFAULTS"), 0);
    // The cluster keeps names in lower case although the columns were given in upper case. The
    // list is in name order, as indexes() returns it, and not in the order of creation.
    const std::vector<std::string> made = {
        "cl_idx_code|CREATE UNIQUE INDEX cl_idx_code ON zel.cl_idx USING btree (code)",
        "cl_idx_name|CREATE INDEX cl_idx_name ON zel.cl_idx USING btree (name)",
        "cl_idx_name_id|CREATE INDEX cl_idx_name_id ON zel.cl_idx USING btree (name, id)",
    };
    EXPECT_EQ(indexes(), made);

    SHORT count = 0;
    ZE_INDEX_DEFW* described = nullptr;
    // The call hands back an array that belongs to the caller and goes back, with its count, to
    // ZE_table_free_index_descriptionsW. The texts are therefore copied into `seen` before the
    // array is released.
    ASSERT_EQ(ZE_table_describe_indexesW(c, u"cl_idx", &count, &described), 0);
    std::vector<std::string> seen;
    for (SHORT i = 0; i < count; ++i) {
        // One line an index, such as "CL_IDX_NAME_ID: NAME ID". The description gives names in
        // upper case while pg_indexes gives the same names in lower case, so the two lists cannot
        // be compared directly.
        std::string line = narrow(described[i].index_name);
        line += described[i].unique ? " unique:" : ":";
        for (SHORT k = 0; k < described[i].num_columns; ++k)
            line += " " + narrow(described[i].column_name[k]);
        seen.push_back(line);
    }
    ZE_table_free_index_descriptionsW(count, described);
    EXPECT_EQ(seen, (std::vector<std::string>{"CL_IDX_CODE unique: CODE", "CL_IDX_NAME: NAME",
                                              "CL_IDX_NAME_ID: NAME ID"}));

    // The answer code alone would not show an index lost or changed by the rebuild, so the full
    // definitions are compared with those taken before it.
    EXPECT_EQ(ZE_table_rebuild_indexW(c, u"cl_idx", 16), 0);
    EXPECT_EQ(indexes(), made);

    EXPECT_EQ(ZE_table_delete_indexW(c, u"cl_idx", u"cl_idx_name"), 0);
    EXPECT_EQ(ZE_table_delete_indexW(c, nullptr, u"cl_idx_code"), 0);
    // Of the three indexes one was deleted with its table's name and one without, which leaves
    // made[2], cl_idx_name_id.
    EXPECT_EQ(indexes(), std::vector<std::string>{made[2]});
    // The rows are untouched.
    EXPECT_EQ(rows("SELECT count(*) FROM zel.cl_idx"), std::vector<std::string>{"4"});

    // A table the engine did not register takes the plain road.
    ASSERT_EQ(run(u"CREATE TABLE cl_idx_plain (id NUMBER(10))"), 0);
    EXPECT_EQ(
        ZE_table_create_indexW(c, u"cl_idx_plain", u"ID", FALSE, TRUE, u"cl_idx_plain_id", u""), 0);
    // The filter has no schema, so an index of that name made in some other schema would also show
    // up here.
    EXPECT_EQ(rows("SELECT indexname FROM pg_indexes WHERE tablename = 'cl_idx_plain'"),
              std::vector<std::string>{"cl_idx_plain_id"});
    EXPECT_EQ(ZE_table_delete_indexW(c, u"cl_idx_plain", u"cl_idx_plain_id"), 0);
    EXPECT_TRUE(rows("SELECT indexname FROM pg_indexes WHERE tablename = 'cl_idx_plain'").empty());
    // The table has no index left at this point, and the rebuild still answers 0. The option alone
    // decides the next call: 2 is refused with -374 where 16 was accepted.
    EXPECT_EQ(ZE_table_rebuild_indexW(c, u"cl_idx_plain", 16), 0);
    EXPECT_EQ(ZE_table_rebuild_indexW(c, u"cl_idx_plain", 2), -374);
    // This table was made by a plain statement and has no registration, so a plain DROP TABLE
    // removes everything there is of it.
    raw("DROP TABLE zel.cl_idx_plain");
}

// Refused index requests, each with its code, leave the table's indexes as
// they were; a name that is not an identifier reaches no statement.
TEST_F(ClTableIndex, RefusedIndexRequestsLeaveTheTableAsItWas) {
    // This index serves two purposes: it makes the first case below a name clash, and it is the
    // one thing that the refused requests could damage.
    ASSERT_EQ(ZE_table_create_indexW(c, u"cl_idx", u"CODE", FALSE, TRUE, u"cl_idx_code", u""), 0);
    // Must be read before the array below, because the requests run while that array is being
    // filled.
    const std::vector<std::string> before = indexes();
    // `got` is filled by calling the server inside the initializer, in the order written. By the
    // time the loop starts all requests have been made, and the loop merely compares codes.
    struct Case {
        const char* what;
        int got;
        int code;
    } cases[] = {
        {"the same name again",
         ZE_table_create_indexW(c, u"cl_idx", u"NAME", FALSE, TRUE, u"cl_idx_code", u""), -63},
        {"no such column",
         ZE_table_create_indexW(c, u"cl_idx", u"NOPE", FALSE, TRUE, u"cl_idx_nope", u""), -38},
        {"hostile index name",
         ZE_table_create_indexW(c, u"cl_idx", u"NAME", FALSE, TRUE,
                                u"x ON zel.cl_idx (name); DROP TABLE zel.cl_idx; --", u""),
         -322},
        {"hostile column",
         ZE_table_create_indexW(c, u"cl_idx", u"name); DROP TABLE zel.cl_idx; --", FALSE, TRUE,
                                u"cl_idx_h", u""),
         -322},
        {"no such table",
         ZE_table_create_indexW(c, u"cl_idx_none", u"ID", FALSE, TRUE, u"cl_idx_x", u""), -37},
        // The DB2 layer answers a missing index as a missing object.
        {"delete a missing index", ZE_table_delete_indexW(c, u"cl_idx", u"cl_idx_none"),
         zelproduct::onDb2() ? -37 : -64},
        {"delete a hostile name",
         ZE_table_delete_indexW(c, u"cl_idx", u"cl_idx_code; DROP TABLE zel.cl_idx"), -322},
    };
    // EXPECT with the case's name lets the remaining cases report as well when one of them
    // differs.
    for (const Case& k : cases)
        EXPECT_EQ(k.got, k.code) << k.what;
    // The two checks cover different damage: the index list shows an index added or lost, and the
    // row count shows that the DROP TABLE carried in some of the names was never run.
    EXPECT_EQ(indexes(), before);
    EXPECT_EQ(rows("SELECT count(*) FROM zel.cl_idx"), std::vector<std::string>{"4"});
}

// An index on a layer's shape column, an XML column or a raster column is
// refused (their indexes are their own); the table's other columns still
// take indexes.
TEST_F(ClTableIndex, AnIndexOnAShapeXmlOrRasterColumnIsRefused) {
    createShapeLayer(u"cl_idx");
    // createShapeLayer() is a function of its own, so a fatal failure inside it ends that function
    // and not this test. The cases below need the shape column to be there.
    ASSERT_FALSE(HasFatalFailure());
    ZE_XMLCOLUMNINFO xml = nullptr;
    ASSERT_EQ(ZE_xmlcolumninfo_create(&xml), 0);
    ASSERT_EQ(ZE_xmlcolumninfo_set_xml_columnW(xml, u"cl_idx", u"doc"), 0);
    ASSERT_EQ(ZE_xmlcolumn_create(c, xml), 0);
    // The info handle only describes the column. Once the column is created the handle has done
    // its work, and the caller releases it.
    ZE_xmlcolumninfo_free(xml);
    ZE_COORDREF ref = nullptr;
    ASSERT_EQ(ZE_coordref_create(&ref), 0);
    ASSERT_EQ(ZE_coordref_set_xy(ref, 0, 0, 1000), 0);
    ZE_RASCOLINFO* raster = nullptr;
    ASSERT_EQ(ZE_rascolinfo_create(&raster), 0);
    ASSERT_EQ(ZE_rascolinfo_set_raster_columnW(raster, u"cl_idx", u"image"), 0);
    // The raster column's info refers to the coordinate reference, so the reference is set up
    // first and both stay alive until the column has been created. Each then has its own free
    // call.
    ASSERT_EQ(ZE_rascolinfo_set_coordref(raster, ref), 0);
    ASSERT_EQ(ZE_rastercolumn_create(c, raster), 0);
    ZE_rascolinfo_free(raster);
    ZE_coordref_free(ref);
    // One column of the refused kinds is enough to refuse the whole list, even next to ID, which
    // is accepted alone. The accepted case must stay last: its index remains on the table, and a
    // refused case after it would count 1 instead of 0.
    const struct {
        const char16_t* columns;
        int code;
    } cases[] = {
        {u"SHAPE", -405},   {u"SHAPE, ID", -405}, {u"DOC", -405},
        {u"DOC, ID", -405}, {u"IMAGE", -405},     {u"ID", 0},
    };
    for (const auto& k : cases) {
        // Names the column list in any failure inside the loop, since the two checks look the same
        // for all cases.
        SCOPED_TRACE(narrow(k.columns));
        EXPECT_EQ(ZE_table_create_indexW(c, u"cl_idx", k.columns, FALSE, TRUE, u"cl_idx_cx", u""),
                  k.code);
        // The index name is looked up on the cluster as well, so a request that answers -405 but
        // still makes the index would be caught.
        EXPECT_EQ(rows("SELECT count(*) FROM pg_indexes WHERE indexname = 'cl_idx_cx'"),
                  std::vector<std::string>{k.code == 0 ? "1" : "0"});
    }
    // drop() has no step for a raster column, so it is removed here, while its table still exists.
    ZE_rastercolumn_deleteW(c, u"cl_idx", u"image");
}

// A registered table with a layer and an XML column is put into load-only
// mode by an alteration of its registration: the indexes of the layer's
// tables and of the XML column's document and index tables are dropped
// (their keys stay) and the layer, the XML column and the registration
// carry the mode; back in normal mode the indexes are made again and the
// column takes documents.
TEST_F(ClTableIndex, ARegistrationAlterationPutsTheLayerIntoLoadOnlyModeAndBack) {
    createShapeLayer(u"cl_idx");
    ASSERT_FALSE(HasFatalFailure());
    // Registered names are stored in upper case, hence CL_IDX here against cl_idx in the calls.
    // The id is needed because the names of the layer's own tables are built from it.
    const std::vector<std::string> ids =
        rows("SELECT layer_id FROM zel.layers WHERE table_name = 'CL_IDX'");
    ASSERT_EQ(ids.size(), 1u);
    const std::string& id = ids[0];
    // The XML column, with an index of its own.
    ZE_XMLCOLUMNINFO xml = nullptr;
    // The description is built from the inside out: the tag goes into the index info, the index
    // info into the column info, and the column info into the create call. An element left out at
    // its step would not be part of the column.
    ASSERT_EQ(ZE_xmlcolumninfo_create(&xml), 0);
    ASSERT_EQ(ZE_xmlcolumninfo_set_xml_columnW(xml, u"cl_idx", u"doc"), 0);
    ZE_XMLINDEXINFO x = nullptr;
    ASSERT_EQ(ZE_xmlindexinfo_create(&x), 0);
    ASSERT_EQ(ZE_xmlindexinfo_set_nameW(x, u"cl_idx_doc"), 0);
    ASSERT_EQ(ZE_xmlindexinfo_set_type(x, 2), 0);
    ZE_XMLTAGINFO tag = nullptr;
    ASSERT_EQ(ZE_xmltaginfo_create(&tag), 0);
    // This path matches the document inserted at the end, where the name element inside tree holds
    // Yew. That is what lets the last check find a row in the index table.
    ASSERT_EQ(ZE_xmltaginfo_set_nameW(tag, u"/tree/name"), 0);
    ASSERT_EQ(ZE_xmltaginfo_set_data_type(tag, 1), 0);
    ASSERT_EQ(ZE_xmlindexinfo_add_tag(x, tag), 0);
    ZE_xmltaginfo_free(tag);
    ASSERT_EQ(ZE_xmlcolumninfo_set_index(xml, x), 0);
    // The index info and the column info are kept until this call has returned, and are released
    // only then.
    ASSERT_EQ(ZE_xmlcolumn_create(c, xml), 0);
    ZE_xmlindexinfo_free(x);
    ZE_xmlcolumninfo_free(xml);
    // The column id leads to the two tables of the column, named zel_xml_doc and zel_xml_idx
    // followed by that id.
    const std::vector<std::string> xml_ids =
        rows("SELECT x.column_id FROM zel.zel_xml_columns x JOIN zel.table_registry r USING "
             "(registration_id) WHERE r.table_name = 'CL_IDX'");
    ASSERT_EQ(xml_ids.size(), 1u);
    const std::string& n = xml_ids[0];
    // The XML column's load-only bit and its tables' indexes but the keys.
    auto xmlState = [&] {
        // The result is the bit, a space and the index names joined by commas. A load-only column
        // with no index left but its keys therefore reads "1 ". If there is not exactly one row
        // for the column the bit shows as "?", which matches no expected text.
        const std::vector<std::string> flag = rows(
            "SELECT (xflags::integer & 1)::text FROM zel.zel_xml_columns WHERE column_id = " + n);
        // string_agg without GROUP BY gives exactly one row, with NULL when no index matches, so
        // there is a first element to read. The backslash in the pattern makes the underscore
        // literal, so that just names ending in _pk are left out.
        return (flag.size() == 1 ? flag[0] : std::string("?")) + " " +
               rows("SELECT string_agg(indexname, ',' ORDER BY indexname) FROM pg_indexes WHERE "
                    "schemaname = 'zel' AND tablename IN ('zel_xml_doc" +
                    n + "', 'zel_xml_idx" + n + "') AND indexname NOT LIKE '%\\_pk'")[0];
    };
    // The state before any alteration is kept in full, because the end of the test must return to
    // these same index names.
    const std::string xml_normal = xmlState();
    ASSERT_EQ(xml_normal.substr(0, 2), "0 ");
    // Without at least one index that is not a key, the later check that the indexes were dropped
    // would hold without proving anything.
    ASSERT_NE(xml_normal, "0 ");
    // The layer's and the registration's load-only bits, and the indexes of
    // the layer's feature and spatial-index tables (on DB2, where the shapes
    // stay in the table, the spatial index of its shape column).
    auto one = [](const std::string& sql) {
        // This lambda hides the `one` brought in at the top of the namespace. A query with no row
        // or several rows gives "?" in place of an arbitrary value, so the comparison fails
        // visibly.
        const std::vector<std::string> got = rows(sql);
        return got.size() == 1 ? got[0] : std::string("?");
    };
    auto state = [&] {
        // The result reads as layer bit, registration bit and index count, for example "true true
        // 0". The cast to text gives the words true and false; an uncast boolean comes back as t,
        // as another test in this class expects.
        return one(("SELECT ((eflags::bigint & 1048576) <> 0)::text FROM zel.layers WHERE "
                    "layer_id = " +
                    id)) +
               " " +
               one(("SELECT ((object_flags::bigint & 524288) <> 0)::text FROM "
                    "zel.table_registry WHERE table_name = 'CL_IDX'")) +
               " " +
               one(zelproduct::onDb2()
                       ? std::string("SELECT count(*) FROM pg_indexes WHERE schemaname = 'zel' "
                                     "AND tablename = 'cl_idx' AND indexdef LIKE '% USING gist %'")
                       : "SELECT count(*) FROM pg_indexes WHERE schemaname = 'zel' AND "
                         "tablename IN ('f" +
                             id + "', 's" + id + "')");
    };
    // The count is not written into the test but taken from the first reading, since it differs
    // between the two products. Later readings are compared with this one.
    const std::string normal = state();
    // "false false " is 12 characters long: two words of five letters, each with a space after it.
    // The rest of the text is the index count.
    ASSERT_EQ(normal.substr(0, 12), "false false ");
    // A count of 0 at the start would make the later "true true 0" say nothing about indexes being
    // dropped.
    ASSERT_NE(normal, "false false 0");
    // The registration is read first and written back with just the load mode changed, so its
    // other properties go back as they were. The checks inside are EXPECT because an ASSERT
    // returns without a value, which a lambda returning int cannot do.
    auto alter = [&](LONG load) {
        ZE_REGINFO* reg = nullptr;
        EXPECT_EQ(ZE_reginfo_create(&reg), 0);
        EXPECT_EQ(ZE_registration_get_infoW(c, u"cl_idx", reg), 0);
        EXPECT_EQ(ZE_reginfo_set_load_mode(reg, load), 0);
        const int rc = ZE_registration_alter(c, reg);
        ZE_reginfo_free(reg);
        return rc;
    };
    EXPECT_EQ(alter(1), 0);
    EXPECT_EQ(state(), "true true 0");
    EXPECT_EQ(xmlState(), "1 ");
    // Repeating the request must be harmless: the second alteration finds no indexes to drop and
    // still answers 0.
    EXPECT_EQ(alter(1), 0) << "already in load-only mode";
    EXPECT_EQ(state(), "true true 0");
    EXPECT_EQ(xmlState(), "1 ");
    EXPECT_EQ(alter(0), 0);
    // The bits are cleared and the count is back. For the XML column the comparison is stricter,
    // as its state holds the index names themselves.
    EXPECT_EQ(state(), normal);
    EXPECT_EQ(xmlState(), xml_normal);
    // The column takes a document again, with its index row.
    ZE_STREAM s = nullptr;
    ASSERT_EQ(ZE_stream_create(c, &s), 0);
    // Values are set by their place in this list, counted from 1: ID is 1, CODE is 2 and DOC is 3.
    // NAME is left out, so the new row has none.
    const WCHAR* columns[] = {u"ID", u"CODE", u"DOC"};
    ASSERT_EQ(ZE_stream_insert_tableW(s, u"cl_idx", 3, columns), 0);
    // The four rows of the fixture use the ids 1 to 4, so 5 is free.
    const LONG five = 5;
    ASSERT_EQ(ZE_stream_set_integer(s, 1, &five), 0);
    ASSERT_EQ(ZE_stream_set_string(s, 2, "e"), 0);
    ZE_XMLDOCHANDLE h = nullptr;
    ASSERT_EQ(ZE_xmldoc_create(&h), 0);
    const std::string doc = "<tree><name>Yew</name></tree>";
    // The length is passed along with the text and does not count a terminator.
    ASSERT_EQ(ZE_xmldoc_set_text(h, static_cast<LONG>(doc.size()), doc.data()), 0);
    // The stream is given the address of a part of the document handle, so the handle has to live
    // until the stream has been executed. It is freed after that.
    ASSERT_EQ(ZE_stream_set_xml(s, 3, &h->stored), 0);
    EXPECT_EQ(ZE_stream_execute(s), 0);
    ZE_xmldoc_free(h);
    EXPECT_EQ(ZE_stream_free(s), 0);
    // The table must hold exactly one row. coalesce takes whichever of the two tag columns is
    // filled, so the check does not depend on which one the server chose.
    EXPECT_EQ(rows("SELECT coalesce(string_tag, text_tag) FROM zel.zel_xml_idx" + n),
              std::vector<std::string>{"Yew"});
}

// A table registered in load-only mode carries the mode from the start: it
// is read back so, and its rows cannot be fetched until an alteration puts
// it back into normal mode.
TEST_F(ClTableIndex, ARegistrationMadeInLoadOnlyModeRefusesRowsUntilItIsNormal) {
    // The plain statement makes the table without a registration. That leaves room to register it
    // by hand below, with the load mode already set.
    ASSERT_EQ(run(u"CREATE TABLE cl_idx_plain (id NUMBER(10) NOT NULL, name NVARCHAR2(20))"), 0);
    // The rows must go in before the table is registered, so there is something to refuse first
    // and to fetch later.
    ASSERT_TRUE(raw("INSERT INTO zel.cl_idx_plain VALUES (1, 'Ash'), (2, 'Elm')"));
    ZE_REGINFO* reg = nullptr;
    ASSERT_EQ(ZE_reginfo_create(&reg), 0);
    ASSERT_EQ(ZE_reginfo_set_table_nameW(reg, u"CL_IDX_PLAIN"), 0);
    // Fetching a row by its id needs a row-id column. ID is given as one whose values come from
    // the user, so row 2 below is the row inserted with ID 2.
    ASSERT_EQ(ZE_reginfo_set_rowid_columnW(reg, u"ID", ZE_REGINFO_ROWID_BY_USER), 0);
    ASSERT_EQ(ZE_reginfo_set_load_mode(reg, 1), 0);
    EXPECT_EQ(ZE_registration_create(c, reg), 0);
    ZE_reginfo_free(reg);
    // Gives the answer code alone on failure and the code with the name on success, for example
    // "-427" or "0 Elm". One string thus shows both whether the row came and which row it was. The
    // stream is freed in both cases.
    auto fetch = [&] {
        ZE_STREAM s = nullptr;
        EXPECT_EQ(ZE_stream_create(c, &s), 0);
        const WCHAR* cols[] = {u"NAME"};
        const int rc = ZE_stream_fetch_rowW(s, u"CL_IDX_PLAIN", 2, 1, cols);
        // Twenty characters for the column's length and one for the terminator.
        WCHAR name[21] = {0};
        std::string got = std::to_string(rc);
        if (rc == 0 && ZE_stream_get_nstring(s, 1, name) == 0)
            got += " " + narrow(name);
        ZE_stream_free(s);
        return got;
    };
    // Reads the mode from the server afresh at each call rather than from a handle changed
    // locally. Any value other than 0 is turned into 1 so that it can be compared.
    auto mode = [&] {
        ZE_REGINFO* r = nullptr;
        EXPECT_EQ(ZE_reginfo_create(&r), 0);
        EXPECT_EQ(ZE_registration_get_infoW(c, u"CL_IDX_PLAIN", r), 0);
        const int loading = ZE_reginfo_is_in_load_mode(r) != 0 ? 1 : 0;
        ZE_reginfo_free(r);
        return loading;
    };
    EXPECT_EQ(mode(), 1);
    // The same fact read from the stored flags, past the client. The boolean has no cast to text
    // here and so comes back as "t".
    EXPECT_EQ(rows("SELECT (object_flags::bigint & 524288) <> 0 FROM zel.table_registry WHERE "
                   "table_name = 'CL_IDX_PLAIN'"),
              std::vector<std::string>{"t"});
    EXPECT_EQ(fetch(), "-427");
    // The alteration starts from the registration as the server holds it, so the row-id column set
    // at creation is still in it and the fetch by id works afterwards.
    ZE_REGINFO* back = nullptr;
    ASSERT_EQ(ZE_reginfo_create(&back), 0);
    ASSERT_EQ(ZE_registration_get_infoW(c, u"CL_IDX_PLAIN", back), 0);
    ASSERT_EQ(ZE_reginfo_set_load_mode(back, 0), 0);
    EXPECT_EQ(ZE_registration_alter(c, back), 0);
    ZE_reginfo_free(back);
    EXPECT_EQ(mode(), 0);
    EXPECT_EQ(fetch(), "0 Elm");
    // The table is registered, so it is deleted through the client. The raw DROP TABLE in drop()
    // would leave the registration behind.
    EXPECT_EQ(ZE_table_deleteW(c, u"cl_idx_plain"), 0);
}

// Statistics gathered for the table are the cluster's: its columns get
// their statistics rows.
TEST_F(ClTableIndex, StatisticsAreGatheredForTheTable) {
    ASSERT_EQ(ZE_table_create_indexW(c, u"cl_idx", u"CODE", FALSE, TRUE, u"cl_idx_code", u""), 0);
    // Puts all analysed columns into one line, so a missing column or an extra one changes the
    // text as much as a wrong number does.
    const std::string analyzed = "SELECT string_agg(attname || ' ' || n_distinct, ', ' ORDER BY "
                                 "attname) FROM pg_stats WHERE schemaname = 'zel' AND "
                                 "tablename = 'cl_idx'";
    // Nothing has been analysed yet. string_agg over no rows is NULL, which arrives as one row
    // with an empty text and not as an empty list.
    EXPECT_EQ(rows(analyzed), std::vector<std::string>{""});
    EXPECT_EQ(ZE_table_update_dbms_statsW(c, u"cl_idx", nullptr, nullptr, 246), 0);
    // A negative n_distinct in PostgreSQL is the share of distinct values among the rows. Four
    // codes and four ids in four rows give -1. The three names other than NULL give 3 / 4, so
    // -0.75.
    EXPECT_EQ(rows(analyzed), std::vector<std::string>{"code -1, id -1, name -0.75"});
    // The statistics of a single index are asked for by its name; this is why the index was made
    // at the start.
    EXPECT_EQ(ZE_table_update_dbms_statsW(c, u"cl_idx", u"cl_idx_code", nullptr, 0), 0);
    EXPECT_EQ(ZE_table_update_dbms_statsW(c, u"cl_idx_none", nullptr, nullptr, 0x20), -37);
    // Any negative answer will do for a name that is not an identifier. What matters is the count
    // below, which shows that the table is still there with its rows.
    EXPECT_LT(ZE_table_update_dbms_statsW(c, u"cl_idx", u"x; DROP TABLE zel.cl_idx", nullptr, 0),
              0);
    EXPECT_EQ(rows("SELECT count(*) FROM zel.cl_idx"), std::vector<std::string>{"4"});
}

// The statistics of the instance's tables are not gathered by this
// database layer: the request is answered, with or without an option, and
// the connection goes on.
TEST_F(ClTableIndex, TheInstancesTableStatisticsAreAnsweredAsNotImplemented) {
    // The same answer is expected for a keyword, for no option at all and, in the narrow form, for
    // a table's name.
    EXPECT_EQ(ZE_connection_update_table_statsW(c, u"ALL"), -83);
    EXPECT_EQ(ZE_connection_update_table_statsW(c, nullptr), -83);
    EXPECT_EQ(ZE_connection_update_table_stats(c, "cl_idx"), -83);
    // Run after the three refusals on the same connection, this shows that they did not leave it
    // out of step with the server.
    EXPECT_EQ(ZE_table_update_dbms_statsW(c, u"cl_idx", nullptr, nullptr, 246), 0);
}

// A table's spatial dimension metadata is not kept by this server: the
// request is answered in both forms and the stream and its connection go
// on; an empty name or none is refused before anything is sent.
TEST_F(ClTableIndex, SpatialDimensionMetadataUpdatesAreAnsweredAsUnsupported) {
    ZE_STREAM s = nullptr;
    ASSERT_EQ(ZE_stream_create(c, &s), 0);
    EXPECT_EQ(ZE_stream_update_sdodim_tableW(s, u"cl_idx"), -210);
    EXPECT_EQ(ZE_stream_update_sdodim_table(s, "cl_idx"), -210);
    // An empty name in the wide form and a null one in the narrow form have codes of their own,
    // both different from the -210 above.
    EXPECT_EQ(ZE_stream_update_sdodim_tableW(s, u""), -20);
    EXPECT_EQ(ZE_stream_update_sdodim_table(s, nullptr), -65);
    // The stream that has just had four refusals is used again, not a new one, so a request left
    // half done on it would show here.
    ASSERT_EQ(ZE_stream_prepare_sqlW(s, u"SELECT id FROM cl_idx ORDER BY id"), 0);
    ASSERT_EQ(ZE_stream_execute(s), 0);
    std::vector<LONG> ids;
    // The loop ends at the first fetch that does not answer 0, whether that is the end of the rows
    // or an error. The comparison below tells the two apart, because an early end would leave ids
    // missing.
    for (LONG id = 0; ZE_stream_fetch(s) == 0 && ZE_stream_get_integer(s, 1, &id) == 0;)
        ids.push_back(id);
    EXPECT_EQ(ids, (std::vector<LONG>{1, 2, 3, 4}));
    EXPECT_EQ(ZE_stream_free(s), 0);
}

// A view over the table with its own column names and a where clause is
// made, registered as a view, and read back through a stream.
TEST_F(ClTableIndex, AViewIsMadeRegisteredAndRead) {
    // The two lists are paired by position: ID becomes TREE_ID and NAME becomes TREE.
    WCHAR* table_columns[] = {const_cast<WCHAR*>(u"ID"), const_cast<WCHAR*>(u"NAME")};
    WCHAR* view_columns[] = {const_cast<WCHAR*>(u"TREE_ID"), const_cast<WCHAR*>(u"TREE")};
    WCHAR* tables[] = {const_cast<WCHAR*>(u"cl_idx")};
    // The construct holds the number of tables, their names and the condition without the word
    // WHERE. The condition leaves out row 3, whose name is NULL.
    ZE_SQL_CONSTRUCTW sqlc = {1, tables, const_cast<WCHAR*>(u"NAME IS NOT NULL")};
    ASSERT_EQ(ZE_table_create_viewW(c, u"cl_idx_v", 2, 2, view_columns, table_columns, &sqlc), 0);
    EXPECT_EQ(rows("SELECT count(*) FROM pg_views WHERE schemaname = 'zel' AND "
                   "viewname = 'cl_idx_v'"),
              std::vector<std::string>{"1"});
    // The registration is asked for under the view's name. An answer of 0 shows that it exists,
    // and the flag shows that it is marked as a view and not as a table.
    ZE_REGINFO* reg = nullptr;
    ASSERT_EQ(ZE_reginfo_create(&reg), 0);
    ASSERT_EQ(ZE_registration_get_infoW(c, u"cl_idx_v", reg), 0);
    EXPECT_NE(ZE_reginfo_is_view(reg), 0);
    ZE_reginfo_free(reg);

    // The statement uses the view's own column names, so it would fail if the view had kept ID and
    // NAME.
    ZE_STREAM s = select(u"SELECT tree_id, tree FROM cl_idx_v ORDER BY tree_id");
    ASSERT_NE(s, nullptr);
    std::vector<std::string> got;
    while (ZE_stream_fetch(s) == 0) {
        LONG id = 0;
        // Cleared for each row, so a failed read would give an empty name and not the name of the
        // row before.
        WCHAR name[32] = {0};
        EXPECT_EQ(ZE_stream_get_integer(s, 1, &id), 0);
        EXPECT_EQ(ZE_stream_get_stringW(s, 2, name), 0);
        got.push_back(std::to_string(id) + " " + narrow(name));
    }
    EXPECT_EQ(ZE_stream_free(s), 0);
    EXPECT_EQ(got, (std::vector<std::string>{"1 Ash", "2 Birch", "4 Oak"}));

    // The same name again, a hostile view column and too many columns are
    // refused and leave no second view. The DB2 layer answers a name in use
    // as a failure of the database.
    EXPECT_EQ(ZE_table_create_viewW(c, u"cl_idx_v", 2, 2, view_columns, table_columns, &sqlc),
              zelproduct::onDb2() ? -51 : -238);
    // This text would close the column list and start a statement of its own if it were pasted in
    // unchecked. The view is asked for under another name, cl_idx_w, so the listing below would
    // show it if it had been made.
    WCHAR* hostile[] = {const_cast<WCHAR*>(u"A) AS SELECT 1; --"), const_cast<WCHAR*>(u"B")};
    EXPECT_LT(ZE_table_create_viewW(c, u"cl_idx_w", 2, 2, hostile, table_columns, &sqlc), 0);
    EXPECT_EQ(rows("SELECT viewname FROM pg_views WHERE schemaname = 'zel' AND "
                   "viewname LIKE 'cl_idx%' ORDER BY 1"),
              std::vector<std::string>{"cl_idx_v"});
}

// A view deleted as a table is gone with its registration; a second
// delete finds nothing to delete.
TEST_F(ClTableIndex, ADeletedViewIsGoneWithItsRegistration) {
    WCHAR* table_columns[] = {const_cast<WCHAR*>(u"ID")};
    WCHAR* tables[] = {const_cast<WCHAR*>(u"cl_idx")};
    // The null condition gives a view without a where clause, over all four rows.
    ZE_SQL_CONSTRUCTW sqlc = {1, tables, nullptr};
    // Gives two counts in one text, the views and then the registrations, so "1 1" means present
    // in both places and "0 0" gone from both. A view removed without its registration would read
    // "0 1".
    const std::string left = "SELECT (SELECT count(*) FROM pg_views WHERE schemaname = 'zel' AND "
                             "viewname = 'cl_idx_v') || ' ' || (SELECT count(*) FROM "
                             "zel.table_registry WHERE table_name = 'CL_IDX_V')";
    // With no view columns given, the count 0 and the null list let the view take the column names
    // of its table.
    ASSERT_EQ(ZE_table_create_viewW(c, u"cl_idx_v", 0, 1, nullptr, table_columns, &sqlc), 0);
    EXPECT_EQ(rows(left), std::vector<std::string>{"1 1"});
    EXPECT_EQ(ZE_table_deleteW(c, u"cl_idx_v"), 0);
    EXPECT_EQ(rows(left), std::vector<std::string>{"0 0"});
    EXPECT_EQ(ZE_table_deleteW(c, u"cl_idx_v"), -37);
    // The view can be made again under its name.
    EXPECT_EQ(ZE_table_create_viewW(c, u"cl_idx_v", 0, 1, nullptr, table_columns, &sqlc), 0);
    // A registration left over from the deleted view would show as "1 2" or make the second create
    // fail.
    EXPECT_EQ(rows(left), std::vector<std::string>{"1 1"});
}

// A table that views read is deleted with them: each view (a registered one
// with its registration, one made in the database alone, and one over that
// view) goes before the table, the catalogue names none of them, and the
// names can be used again.
TEST_F(ClTableIndex, ADeletedTableTakesTheViewsThatReadIt) {
    WCHAR* table_columns[] = {const_cast<WCHAR*>(u"ID"), const_cast<WCHAR*>(u"NAME")};
    WCHAR* tables[] = {const_cast<WCHAR*>(u"cl_idx")};
    ZE_SQL_CONSTRUCTW sqlc = {1, tables, const_cast<WCHAR*>(u"NAME IS NOT NULL")};
    ASSERT_EQ(ZE_table_create_viewW(c, u"cl_idx_v", 0, 2, nullptr, table_columns, &sqlc), 0);
    // These two views are made past the client and have no registration. The second reads the
    // first and not the table, so it depends on cl_idx just indirectly.
    ASSERT_TRUE(raw("CREATE VIEW zel.cl_idx_pv AS SELECT id FROM zel.cl_idx WHERE id > 1"));
    ASSERT_TRUE(raw("CREATE VIEW zel.cl_idx_w AS SELECT id FROM zel.cl_idx_pv"));
    // Counts the table and its three views in the cluster, then the registrations of the table and
    // of the one registered view. At the start that is "4 2", as the two raw views count on the
    // left alone.
    const std::string left =
        "SELECT (SELECT count(*) FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace "
        "WHERE n.nspname = 'zel' AND c.relname IN ('cl_idx', 'cl_idx_v', 'cl_idx_pv', "
        "'cl_idx_w')) || ' ' || (SELECT count(*) FROM zel.table_registry WHERE table_name IN "
        "('CL_IDX', 'CL_IDX_V'))";
    ASSERT_EQ(rows(left), std::vector<std::string>{"4 2"});
    // The code is kept before the extended error is read, so that a failure can be reported with
    // the database's own error number and message.
    const int deleted = ZE_table_deleteW(c, u"cl_idx");
    ZE_ERRORW err{};
    ZE_connection_get_ext_errorW(c, &err);
    ASSERT_EQ(deleted, 0) << err.ext_error << " " << narrow(err.err_msg1);
    EXPECT_EQ(rows(left), std::vector<std::string>{"0 0"});
    EXPECT_EQ(ZE_table_deleteW(c, u"cl_idx_v"), -37);
    // The names take a table and a view again.
    const ZE_COLUMN_DEFW defs[] = {zelclient::columnDef(u"ID", ZE_INT32_TYPE, 10, 0, 0),
                                   zelclient::columnDef(u"NAME", ZE_STRING_TYPE, 20, 0, 1)};
    ASSERT_EQ(ZE_table_createW(c, u"cl_idx", 2, defs, nullptr), 0);
    ASSERT_EQ(ZE_table_create_viewW(c, u"cl_idx_v", 0, 2, nullptr, table_columns, &sqlc), 0);
    // One table and one view, each with its registration. The two raw views are not made again, so
    // the left count is 2 and not 4.
    EXPECT_EQ(rows(left), std::vector<std::string>{"2 2"});
}

// A UUID column is filled with a new UUID a row once the table has a row-id
// column, under the table's exclusive lock (refused while another
// connection holds the table, and released after); a column that is no
// UUID column is refused and nothing changes.
TEST_F(ClTableIndex, AUuidColumnIsFilledWithANewUuidARow) {
    // The column is added to a table that already has rows, so every row starts with a placeholder
    // in place of a UUID of its own.
    ASSERT_EQ(ZE_table_add_uuid_columnW(c, u"cl_idx", u"GID"), 0);
    // The first number counts different values and the second those in the exact form: braces
    // round 8-4-4-4-12 upper-case hexadecimal digits, 38 characters in all. "4 4" therefore means
    // four rows, each with its own well-formed UUID.
    const std::string uuids =
        "SELECT count(DISTINCT gid) || ' ' || count(*) FILTER (WHERE gid ~ "
        "'^\\{[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}\\}$') FROM zel.cl_idx";
    // The column was made with the empty UUID in every row (on DB2 with the
    // column's default, blanks).
    EXPECT_EQ(ZE_table_populate_uuid_columnW(c, u"cl_idx", u"GID"), -169) << "no row-id column";
    // DISTINCT brings the four rows down to one, which shows that the refused call filled none of
    // them. The 38 blanks on DB2 are as long as a UUID with its braces.
    EXPECT_EQ(rows("SELECT DISTINCT gid FROM zel.cl_idx"),
              std::vector<std::string>{zelproduct::onDb2()
                                           ? std::string(38, ' ')
                                           : "{00000000-0000-0000-0000-000000000000}"});

    // Removes the reason for the refusal: with ID as row-id column the same call succeeds below.
    ZE_REGINFO* reg = nullptr;
    ASSERT_EQ(ZE_reginfo_create(&reg), 0);
    ASSERT_EQ(ZE_registration_get_infoW(c, u"cl_idx", reg), 0);
    ASSERT_EQ(ZE_reginfo_set_rowid_columnW(reg, u"ID", ZE_REGINFO_ROWID_BY_USER), 0);
    ASSERT_EQ(ZE_registration_alter(c, reg), 0);
    ZE_reginfo_free(reg);

    EXPECT_EQ(ZE_table_populate_uuid_columnW(c, u"cl_idx", u"GID"), 0);
    EXPECT_EQ(rows(uuids), std::vector<std::string>{"4 4"});
    const std::vector<std::string> first = rows("SELECT gid FROM zel.cl_idx ORDER BY id");
    // Again through the narrow call, the name in another case: new UUIDs.
    EXPECT_EQ(ZE_table_populate_uuid_column(c, "cl_idx", "gid"), 0);
    EXPECT_EQ(rows(uuids), std::vector<std::string>{"4 4"});
    const std::vector<std::string> second = rows("SELECT gid FROM zel.cl_idx ORDER BY id");
    // The bound takes both sizes, so a query that gave too few rows cannot make the loop read past
    // the end of either list.
    for (size_t i = 0; i < first.size() && i < second.size(); ++i)
        EXPECT_NE(first[i], second[i]) << i;

    // NAME is a column of the table but a plain string, so it has a code of its own, different
    // from that of a missing table.
    EXPECT_EQ(ZE_table_populate_uuid_columnW(c, u"cl_idx", u"NAME"), -372);
    EXPECT_EQ(ZE_table_populate_uuid_columnW(c, u"cl_idx_none", u"GID"), -37);
    // A lock is refused to another connection and not to its own holder, so a second connection is
    // needed to get in the way.
    ZE_CONNECTION other = connect();
    ASSERT_NE(other, nullptr);
    ASSERT_EQ(ZE_table_lockW(other, u"cl_idx", 1), 0);
    EXPECT_EQ(ZE_table_populate_uuid_columnW(c, u"cl_idx", u"GID"), -49);
    EXPECT_EQ(ZE_table_free_lockW(other, u"cl_idx"), 0);
    // Equal to the values of the last successful fill, so the refused call did not change even
    // part of the rows.
    EXPECT_EQ(rows("SELECT gid FROM zel.cl_idx ORDER BY id"), second);
    // The filler's lock is gone: the other connection may lock the table.
    EXPECT_EQ(ZE_table_populate_uuid_columnW(c, u"cl_idx", u"GID"), 0);
    // Mode 2 is asked for right after a successful fill by `c`. A lock kept by the fill would make
    // this answer -49, as in the refusal above.
    EXPECT_EQ(ZE_table_lockW(other, u"cl_idx", 2), 0);
    EXPECT_EQ(ZE_table_free_lockW(other, u"cl_idx"), 0);
    ZE_connection_free(other);
}

// A table lock is listed with its holder and mode, refused to another
// connection while it is held (which may not change the table either), and
// free again once released.
TEST_F(ClTableIndex, ATableLockIsHeldListedAndRefusedToAnotherConnection) {
    ZE_CONNECTION other = connect();
    ASSERT_NE(other, nullptr);
    ASSERT_EQ(ZE_table_lockW(c, u"cl_idx", 2), 0);
    // Starts at a value the call cannot mean, so a count that was never written is not taken for
    // an answer.
    LONG count = -1;
    ZE_TABLE_LOCK* locks = nullptr;
    // The holder's lock is read through the other connection, which shows that the list covers
    // locks held elsewhere and not just the caller's own.
    ASSERT_EQ(ZE_table_get_locksW(other, u"cl_idx", &count, &locks), 0);
    ASSERT_EQ(count, 1);
    EXPECT_EQ(narrow(locks[0].user), "ZEL");
    EXPECT_EQ(locks[0].lock_type, 2);
    // The list belongs to the caller and is released with its count. The checks on its entry must
    // come before this.
    ZE_table_free_locksW(locks, count);

    EXPECT_EQ(ZE_table_lockW(other, u"cl_idx", 2), -49);
    // The lock also stops a change to the table's structure, with -248 and not the -49 of a
    // refused lock. The empty index list after it shows that nothing was made in spite of the
    // answer.
    EXPECT_EQ(ZE_table_create_indexW(other, u"cl_idx", u"CODE", FALSE, TRUE, u"cl_idx_code", u""),
              -248);
    EXPECT_TRUE(indexes().empty());

    EXPECT_EQ(ZE_table_free_lockW(c, u"cl_idx"), 0);
    // The pointer still holds the address of the released list. It is cleared so that the null
    // check below speaks of the second call.
    locks = nullptr;
    ASSERT_EQ(ZE_table_get_locksW(c, u"cl_idx", &count, &locks), 0);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(locks, nullptr);
    // The same request that answered -49 above now succeeds, so it was the lock that stood in its
    // way.
    EXPECT_EQ(ZE_table_lockW(other, u"cl_idx", 2), 0);
    EXPECT_EQ(ZE_table_free_lockW(other, u"cl_idx"), 0);

    // Tables that are not registered have no locks; multiversion views need
    // a multiversioned table.
    ASSERT_EQ(run(u"CREATE TABLE cl_idx_plain (id NUMBER(10))"), 0);
    EXPECT_EQ(ZE_table_lockW(c, u"cl_idx_plain", 1), -220);
    EXPECT_EQ(ZE_table_get_locksW(c, u"cl_idx_plain", &count, &locks), -220);
    // The two codes show which condition was missed: -178 for a registered table without versions,
    // -220 for a table that is not registered at all.
    EXPECT_EQ(ZE_table_create_mv_viewW(c, u"cl_idx", u"cl_idx_mv"), -178);
    EXPECT_EQ(ZE_table_delete_mv_viewW(c, u"cl_idx"), -178);
    EXPECT_EQ(ZE_table_create_mv_viewW(c, u"cl_idx_plain", u"cl_idx_mv"), -220);
    raw("DROP TABLE zel.cl_idx_plain");
    ZE_connection_free(other);
}

} // namespace clindex

namespace clindex {

// The narrow index, lock and multiversion-view calls answer what their wide
// calls answer and do what they do; their own refusals send nothing.
TEST_F(ClTableIndex, NarrowCallsDoWhatTheWideOnesDo) {
    // This one index is the state that each case below must return to. It also makes the expected
    // number 2 while a case has its own index on the table.
    ASSERT_EQ(ZE_table_create_indexW(c, u"cl_idx", u"CODE", FALSE, TRUE, u"cl_idx_code", u""), 0);
    const std::vector<std::string> made = indexes();
    // Counts the locks now on the table and releases the list. It is called between steps of a
    // case as well as at the end.
    auto locks = [&] {
        LONG count = 0;
        ZE_TABLE_LOCK* list = nullptr;
        EXPECT_EQ(ZE_table_get_locksW(c, u"cl_idx", &count, &list), 0);
        ZE_table_free_locksW(list, count);
        return count;
    };
    // The length counts here, not the characters: 193 of them are refused below with -66 before
    // anything is sent.
    const std::string longName(193, 'x');
    // The calls are held as functions, not as results, because each must run at its turn in the
    // loop with the state checked after it. Results computed in the initializer would leave no
    // place for that check.
    struct Case {
        const char* what;
        std::function<int()> narrow, wide;
        int code;
    } cases[] = {
        {"rebuild", [&] { return ZE_table_rebuild_index(c, "cl_idx", 16); },
         [&] { return ZE_table_rebuild_indexW(c, u"cl_idx", 16); }, 0},
        {"lock then free",
         [&] {
             // The chain stops at the first step that goes wrong and gives 1. It gives 0 only if
             // the lock was taken, was listed once, was released and was no longer listed. The
             // original error code is lost in this.
             return ZE_table_lock(c, "cl_idx", 1) || locks() != 1 ||
                    ZE_table_free_lock(c, "cl_idx") || locks() != 0;
         },
         [&] {
             return ZE_table_lockW(c, u"cl_idx", 1) || locks() != 1 ||
                    ZE_table_free_lockW(c, u"cl_idx") || locks() != 0;
         },
         0},
        {"create a multiversion view",
         [&] { return ZE_table_create_mv_view(c, "cl_idx", "cl_mv"); },
         [&] { return ZE_table_create_mv_viewW(c, u"cl_idx", u"cl_mv"); }, -178},
        {"delete a multiversion view", [&] { return ZE_table_delete_mv_view(c, "cl_idx"); },
         [&] { return ZE_table_delete_mv_viewW(c, u"cl_idx"); }, -178},
        {"create an index, then delete it",
         [&] {
             // The size must be 2 between the two calls, the fixed index and the new one. This
             // catches a create that answers 0 without making anything, which the delete alone
             // could hide less clearly.
             return ZE_table_create_index(c, "cl_idx", "NAME", FALSE, TRUE, "cl_idx_nm", nullptr) ||
                    indexes().size() != 2 || ZE_table_delete_index(c, "cl_idx", "cl_idx_nm");
         },
         [&] {
             return ZE_table_create_indexW(c, u"cl_idx", u"NAME", FALSE, TRUE, u"cl_idx_nm",
                                           nullptr) ||
                    indexes().size() != 2 || ZE_table_delete_indexW(c, u"cl_idx", u"cl_idx_nm");
         },
         0},
        {"statistics",
         [&] { return ZE_table_update_dbms_stats(c, "cl_idx", nullptr, nullptr, 246); },
         [&] { return ZE_table_update_dbms_statsW(c, u"cl_idx", nullptr, nullptr, 246); }, 0},
        {"statistics of a missing table",
         [&] { return ZE_table_update_dbms_stats(c, "cl_idx_none", nullptr, nullptr, 0x20); },
         [&] { return ZE_table_update_dbms_statsW(c, u"cl_idx_none", nullptr, nullptr, 0x20); },
         -37},
    };
    // The narrow form runs first and the wide one starts from the state it left, so both must
    // clean up after themselves. The index list is compared after the pair.
    for (const Case& k : cases) {
        EXPECT_EQ(k.narrow(), k.code) << k.what;
        EXPECT_EQ(k.wide(), k.code) << k.what;
        EXPECT_EQ(indexes(), made) << k.what;
    }
    // The narrow checks, before anything is sent.
    EXPECT_EQ(ZE_table_lock(c, "cl_idx", 3), -34);
    EXPECT_EQ(ZE_table_lock(c, "", 1), -66);
    EXPECT_EQ(ZE_table_free_lock(c, nullptr), -65);
    EXPECT_EQ(ZE_table_delete_index(c, "cl_idx", longName.c_str()), -66);
    // An empty table name gives -220 here, while the lock call above answers -66 for one. The
    // codes belong to the single calls and are not uniform.
    EXPECT_EQ(ZE_table_delete_mv_view(c, ""), -220);
    EXPECT_EQ(ZE_table_create_mv_view(c, "cl_idx", ""), -66);
    EXPECT_EQ(ZE_table_create_index(c, "cl_idx", "", FALSE, TRUE, "cl_idx_nm", nullptr), -66);
    EXPECT_EQ(ZE_table_create_index(c, "cl_idx", "NAME", FALSE, TRUE, nullptr, nullptr), -65);
    EXPECT_EQ(ZE_table_update_dbms_stats(c, "cl_idx", nullptr, nullptr, 1), -66);
    EXPECT_EQ(ZE_table_delete_constraint(c, "cl_idx", ""), -66);
    // The refused lock requests above must not have left a lock behind.
    EXPECT_EQ(locks(), 0);
    // A narrow delete removes the index as the wide one does.
    EXPECT_EQ(ZE_table_delete_index(c, "cl_idx", "cl_idx_code"), 0);
    EXPECT_TRUE(indexes().empty());
}

} // namespace clindex

namespace clindex {

namespace {

// Puts "; " between the lines, so "a" and "b" become "a; b" and an empty list an empty text. The
// separator depends on text being there already, so an empty first line adds none.
std::string joined(const std::vector<std::string>& lines) {
    std::string out;
    for (const std::string& line : lines)
        out += (out.empty() ? "" : "; ") + line;
    return out;
}

// "NAME unique: COLUMN ..." for each definition of a describe, narrow or
// UTF-16.
template <class Def, class Text> std::string described(SHORT count, const Def* defs, Text text) {
    // One template serves both definition types, as their fields have the same names. The
    // converter passed as `text` makes up for the difference in character type: plain for narrow
    // texts, narrow for UTF-16 ones.
    std::vector<std::string> lines;
    for (SHORT i = 0; i < count; ++i) {
        std::string line = text(defs[i].index_name);
        line += defs[i].unique ? " unique:" : ":";
        for (SHORT k = 0; k < defs[i].num_columns; ++k)
            line += " " + text(defs[i].column_name[k]);
        lines.push_back(line);
    }
    return joined(lines);
}

// The counterpart of narrow() for texts that are narrow already. Unlike narrow() it needs a real
// text, as a std::string cannot be built from a null pointer.
std::string plain(const CHAR* text) {
    return text;
}

// A connection's keyset table as the product names it: on DB2 a declared
// temporary table of the session's schema ("session.KEYSET_<n>"), in the
// cluster one of the server connection's temporary schema.
std::string keysetPrefix() {
    // The part of the name that is known beforehand. What follows it changes from one table to the
    // next, so tests compare this prefix alone.
    return zelproduct::onDb2() ? "session.KEYSET_" : "keyset_";
}

std::string keysetSchema() {
    // A condition to paste into a query on pg_tables, not a bare schema name, because one product
    // needs a pattern and the other an exact match. The backslashes make the underscores literal.
    return zelproduct::onDb2() ? "schemaname LIKE 'pg\\_temp\\_%'" : "schemaname = 'zel'";
}

// The cluster's tables of the keyset table's name: "1" while it is there.
std::string keysetTables(const std::string& name) {
    // Takes off the schema if there is one: "session.KEYSET_7" becomes "KEYSET_7", and a name
    // without a dot stays whole. The query then lowers the case, since the cluster stores the name
    // that way.
    const std::string bare =
        name.substr(name.find('.') == std::string::npos ? 0 : name.find('.') + 1);
    return joined(rows("SELECT count(*) FROM pg_tables WHERE " + keysetSchema() +
                       " AND tablename = lower('" + bare + "')"));
}

} // namespace

// The narrow calls for several indexes, views, table locks, key
// constraints and keyset tables answer what their UTF-16 calls answer and
// leave on the cluster what they leave; their own refusals send nothing.
TEST_F(ClTableIndex, NarrowViewLockKeyAndKeysetCallsDoWhatTheWideOnesDo) {
    // The table's indexes and key constraints, the views over it and the
    // connection's keyset tables, as the cluster holds them.
    auto catalogue = [] {
        // Four parts parted by " / ": indexes, key constraints, views with registrations, and the
        // number of keyset tables. With nothing made it reads " /  /  / 0". The pattern CL_IDX_%
        // needs at least one more character than CL_IDX has, so the table's own registration is
        // not listed.
        return joined(indexes()) + " / " +
               joined(rows("SELECT conname || ' ' || pg_get_constraintdef(oid) FROM pg_constraint "
                           "WHERE conrelid = 'zel.cl_idx'::regclass AND contype IN ('p', 'u') "
                           "ORDER BY conname")) +
               " / " +
               joined(rows("SELECT viewname FROM pg_views WHERE schemaname = 'zel' AND viewname "
                           "LIKE 'cl_idx%' ORDER BY 1")) +
               joined(rows("SELECT table_name FROM zel.table_registry WHERE table_name LIKE "
                           "'CL_IDX_%' ORDER BY 1")) +
               " / " +
               joined(rows("SELECT count(*) FROM pg_tables WHERE " + keysetSchema() +
                           " AND tablename LIKE 'keyset\\_%'"));
    };
    auto rc = [](int code) { return std::to_string(code); };
    // Taken before any case runs. Each case is checked against it afterwards, and the keyset case
    // uses it as part of its expected text.
    const std::string before = catalogue();

    // Two index definitions in each form.
    CHAR n_name[] = "NAME", n_id[] = "ID";
    // The n_ names hold the narrow arguments and the w_ names the UTF-16 ones. They must stay
    // equal in content, because both forms are compared with one expected text.
    CHAR* n_two[] = {n_name, n_id};
    CHAR* n_one[] = {n_name};
    WCHAR* w_two[] = {const_cast<WCHAR*>(u"NAME"), const_cast<WCHAR*>(u"ID")};
    WCHAR* w_one[] = {const_cast<WCHAR*>(u"NAME")};
    BOOL up[] = {TRUE, TRUE};
    ZE_INDEX_DEF n_defs[2] = {};
    // The braces give the number of columns, the columns, an empty name, the unique flag and the
    // directions. The name is copied in after this, since the assignment overwrites the whole
    // record.
    n_defs[0] = {2, n_two, {}, FALSE, up};
    std::strcpy(n_defs[0].index_name, "cl_idx_name_id");
    n_defs[1] = {1, n_one, {}, TRUE, up};
    std::strcpy(n_defs[1].index_name, "cl_idx_name");
    ZE_INDEX_DEFW w_defs[2] = {};
    w_defs[0] = {2, w_two, {}, FALSE, up};
    std::u16string(u"cl_idx_name_id").copy(w_defs[0].index_name, 14);
    w_defs[1] = {1, w_one, {}, TRUE, up};
    std::u16string(u"cl_idx_name").copy(w_defs[1].index_name, 11);
    // Used after both forms, so that the next one finds the names free. Results are ignored
    // because some cases make one index or none.
    auto dropIndexes = [&] {
        ZE_table_delete_indexW(c, u"cl_idx", u"cl_idx_name_id");
        ZE_table_delete_indexW(c, u"cl_idx", u"cl_idx_name");
    };
    // Forty characters, longer than the 31 that the case below speaks of. The narrow and the wide
    // text have the same length, so both forms meet the same limit.
    const std::string longKeyword(40, 'K');
    const std::u16string wideLongKeyword(40, u'K');

    // A view's columns and construct in each form.
    CHAR n_tid[] = "TREE_ID", n_tree[] = "TREE", n_table[] = "cl_idx",
         n_where[] = "NAME IS NOT NULL";
    CHAR* n_view_columns[] = {n_tid, n_tree};
    CHAR* n_table_columns[] = {n_id, n_name};
    CHAR* n_tables[] = {n_table};
    const ZE_SQL_CONSTRUCT n_sqlc = {1, n_tables, n_where};
    WCHAR* w_view_columns[] = {const_cast<WCHAR*>(u"TREE_ID"), const_cast<WCHAR*>(u"TREE")};
    WCHAR* w_table_columns[] = {const_cast<WCHAR*>(u"ID"), const_cast<WCHAR*>(u"NAME")};
    WCHAR* w_tables[] = {const_cast<WCHAR*>(u"cl_idx")};
    const ZE_SQL_CONSTRUCTW w_sqlc = {1, w_tables, const_cast<WCHAR*>(u"NAME IS NOT NULL")};
    // The view's rows, then the view dropped.
    auto viewRows = [&](const char* columns) {
        // Must follow a create, as it reads the view and then deletes it. The caller passes the
        // column expression because the view's column names differ between the two view cases.
        std::string got =
            joined(rows(std::string("SELECT ") + columns + " FROM zel.cl_idx_v ORDER BY 1"));
        EXPECT_EQ(ZE_table_deleteW(c, u"cl_idx_v"), 0);
        return got;
    };

    // Key constraint columns in each form.
    CHAR n_code[] = "CODE";
    CHAR* n_key[] = {n_id};
    CHAR* n_unique[] = {n_code, n_name};
    WCHAR* w_key[] = {const_cast<WCHAR*>(u"ID")};
    WCHAR* w_unique[] = {const_cast<WCHAR*>(u"CODE"), const_cast<WCHAR*>(u"NAME")};
    auto keys = [&] {
        // The catalogue is read while the constraints are in place and they are dropped after
        // that. Without the drop the next form would meet names already in use.
        std::string got = catalogue();
        ZE_table_delete_constraintW(c, u"cl_idx", u"cl_idx_uk");
        ZE_table_delete_constraintW(c, u"cl_idx", u"cl_idx_pk");
        return got;
    };

    // Each function gives a record of its whole run as text: the answer codes in order and what
    // was seen in between. The narrow and the wide form must both give `seen`, so they are also
    // equal to each other.
    struct Case {
        const char* what;
        std::function<std::string()> narrow, wide;
        std::string seen;
    } cases[] = {
        {"several indexes made and described",
         [&] {
             // The record starts with the code of the create and that of the describe, then has
             // the described indexes and those on the cluster. The definitions go in with NAME_ID
             // first, but both listings come back in name order.
             std::string got = rc(ZE_table_create_indexes(c, "cl_idx", 2, n_defs, "DEFAULTS"));
             SHORT count = -1;
             ZE_INDEX_DEF* defs = nullptr;
             got += " " + rc(ZE_table_describe_indexes(c, "cl_idx", &count, &defs));
             got += " " + described(count, defs, plain) + " / " + joined(indexes());
             ZE_table_free_index_descriptions(count, defs);
             dropIndexes();
             return got;
         },
         [&] {
             std::string got = rc(ZE_table_create_indexesW(c, u"cl_idx", 2, w_defs, u"DEFAULTS"));
             SHORT count = -1;
             ZE_INDEX_DEFW* defs = nullptr;
             got += " " + rc(ZE_table_describe_indexesW(c, u"cl_idx", &count, &defs));
             // The converter is the one difference from the narrow form, so the two records can be
             // compared letter by letter.
             got += " " + described(count, defs, narrow) + " / " + joined(indexes());
             ZE_table_free_index_descriptionsW(count, defs);
             dropIndexes();
             return got;
         },
         "0 0 CL_IDX_NAME unique: NAME; CL_IDX_NAME_ID: NAME ID / "
         "cl_idx_name|CREATE UNIQUE INDEX cl_idx_name ON zel.cl_idx USING btree (name); "
         "cl_idx_name_id|CREATE INDEX cl_idx_name_id ON zel.cl_idx USING btree (name, id)"},
        {"an index with a keyword cut to 31 characters",
         [&] {
             // The expected "-87 " is the code followed by an empty index list: the create failed
             // and left nothing behind.
             std::string got =
                 rc(ZE_table_create_indexes(c, "cl_idx", 1, &n_defs[1], longKeyword.c_str()));
             got += " " + joined(indexes());
             dropIndexes();
             return got;
         },
         [&] {
             std::string got =
                 rc(ZE_table_create_indexesW(c, u"cl_idx", 1, &w_defs[1], wideLongKeyword.c_str()));
             got += " " + joined(indexes());
             dropIndexes();
             return got;
         },
         "-87 "},
        {"indexes of a missing table",
         [&] {
             // A missing table is not an error for this call. It answers 0 and sets the count to
             // 0, so "0 0" also shows that the -1 was overwritten.
             SHORT count = -1;
             ZE_INDEX_DEF* defs = nullptr;
             const std::string got = rc(ZE_table_describe_indexes(c, "cl_idx_none", &count, &defs));
             return got + " " + rc(count);
         },
         [&] {
             SHORT count = -1;
             ZE_INDEX_DEFW* defs = nullptr;
             const std::string got =
                 rc(ZE_table_describe_indexesW(c, u"cl_idx_none", &count, &defs));
             return got + " " + rc(count);
         },
         "0 0"},
        {"a view with its own column names and a where clause",
         [&] {
             const std::string got = rc(ZE_table_create_view(c, "cl_idx_v", 2, 2, n_view_columns,
                                                             n_table_columns, &n_sqlc));
             // The code was stored in a statement of its own, so the view is there before it is
             // read. In one expression with viewRows() the order of the two calls would matter.
             return got + " " + viewRows("tree_id || ' ' || tree");
         },
         [&] {
             const std::string got = rc(ZE_table_create_viewW(c, u"cl_idx_v", 2, 2, w_view_columns,
                                                              w_table_columns, &w_sqlc));
             return got + " " + viewRows("tree_id || ' ' || tree");
         },
         "0 1 Ash; 2 Birch; 4 Oak"},
        {"a view with the table's column names",
         [&] {
             const std::string got =
                 rc(ZE_table_create_view(c, "cl_idx_v", 0, 2, nullptr, n_table_columns, &n_sqlc));
             return got + " " + viewRows("id || ' ' || name");
         },
         [&] {
             const std::string got =
                 rc(ZE_table_create_viewW(c, u"cl_idx_v", 0, 2, nullptr, w_table_columns, &w_sqlc));
             return got + " " + viewRows("id || ' ' || name");
         },
         "0 1 Ash; 2 Birch; 4 Oak"},
        {"the table's locks",
         [&] {
             // The expected "0 0 1 ZEL 2 0 0 0 none" reads: lock taken, list read, one lock, held
             // by ZEL in mode 2, lock released, list read, no lock, null list.
             std::string got = rc(ZE_table_lockW(c, u"cl_idx", 2));
             LONG count = -1;
             ZE_TABLE_LOCKA* locks = nullptr;
             got += " " + rc(ZE_table_get_locks(c, "cl_idx", &count, &locks));
             got += " " + rc(count);
             for (LONG i = 0; i < count; ++i)
                 got += std::string(" ") + locks[i].user + " " + rc(locks[i].lock_type);
             ZE_table_free_locks(locks, count);
             got += " " + rc(ZE_table_free_lockW(c, u"cl_idx"));
             // The count is reset but `locks` is not, so the final "none" depends on the second
             // call setting the pointer to null itself.
             count = -1;
             got += " " + rc(ZE_table_get_locks(c, "cl_idx", &count, &locks));
             got += " " + rc(count);
             return got + (locks == nullptr ? " none" : " some");
         },
         [&] {
             std::string got = rc(ZE_table_lockW(c, u"cl_idx", 2));
             LONG count = -1;
             ZE_TABLE_LOCK* locks = nullptr;
             got += " " + rc(ZE_table_get_locksW(c, u"cl_idx", &count, &locks));
             got += " " + rc(count);
             for (LONG i = 0; i < count; ++i)
                 got += " " + narrow(locks[i].user) + " " + rc(locks[i].lock_type);
             ZE_table_free_locksW(locks, count);
             got += " " + rc(ZE_table_free_lockW(c, u"cl_idx"));
             count = -1;
             got += " " + rc(ZE_table_get_locksW(c, u"cl_idx", &count, &locks));
             got += " " + rc(count);
             return got + (locks == nullptr ? " none" : " some");
         },
         "0 0 1 ZEL 2 0 0 0 none"},
        {"a primary key and a unique key",
         [&] {
             // The narrow form passes an empty keyword here and the wide form DEFAULTS. Both are
             // expected to make the same key.
             std::string got =
                 rc(ZE_table_create_primarykey_constraint(c, "cl_idx", 1, n_key, "cl_idx_pk", ""));
             got += " " + rc(ZE_table_create_unique_constraint(c, "cl_idx", 2, n_unique,
                                                               "cl_idx_uk", "DEFAULTS"));
             // Each constraint shows up twice in the expected text, once as the unique index that
             // backs it and once as the constraint itself.
             return got + " " + keys();
         },
         [&] {
             std::string got = rc(ZE_table_create_primarykey_constraintW(
                 c, u"cl_idx", 1, w_key, u"cl_idx_pk", u"DEFAULTS"));
             got += " " + rc(ZE_table_create_unique_constraintW(c, u"cl_idx", 2, w_unique,
                                                                u"cl_idx_uk", u"DEFAULTS"));
             return got + " " + keys();
         },
         "0 0 cl_idx_pk|CREATE UNIQUE INDEX cl_idx_pk ON zel.cl_idx USING btree (id); "
         "cl_idx_uk|CREATE UNIQUE INDEX cl_idx_uk ON zel.cl_idx USING btree (code, name) / "
         "cl_idx_pk PRIMARY KEY (id); cl_idx_uk UNIQUE (code, name) /  / 0"},
        {"a key on a missing table",
         [&] {
             return rc(ZE_table_create_primarykey_constraint(c, "cl_idx_none", 1, n_key,
                                                             "cl_idx_pk", ""));
         },
         [&] {
             return rc(ZE_table_create_primarykey_constraintW(c, u"cl_idx_none", 1, w_key,
                                                              u"cl_idx_pk", u"DEFAULTS"));
         },
         "-37"},
        {"a keyset table made and removed",
         [&] {
             // The call writes the name of the new table into this buffer, and the remove call
             // takes the name from it. The zero fill leaves an empty name if nothing is written.
             CHAR table[226] = {0};
             std::string got = rc(ZE_keysettable_create(c, table));
             const std::string name = table;
             // The rest of the name cannot be known beforehand, so a name with the right start is
             // recorded as "keyset_" on both products. A wrong name is recorded whole, which shows
             // it in the failure.
             got += " " + (name.rfind(keysetPrefix(), 0) == 0 ? std::string("keyset_") : name);
             // Has to be asked before the remove call: the 1 shows that the table was really made,
             // and the catalogue at the end that it is gone.
             got += " " + keysetTables(name);
             got += " " + rc(ZE_keysettable_remove(c, table));
             return got + " " + catalogue();
         },
         [&] {
             WCHAR table[226] = {0};
             std::string got = rc(ZE_keysettable_createW(c, table));
             const std::string name = narrow(table);
             got += " " + (name.rfind(keysetPrefix(), 0) == 0 ? std::string("keyset_") : name);
             got += " " + keysetTables(name);
             got += " " + rc(ZE_keysettable_removeW(c, table));
             return got + " " + catalogue();
         },
         "0 keyset_ 1 0 " + before},
    };
    // One comparison of the catalogue after each pair is enough to name the case that left
    // something behind, and it keeps one case from spoiling the next.
    for (const Case& k : cases) {
        EXPECT_EQ(k.narrow(), k.seen) << k.what;
        EXPECT_EQ(k.wide(), k.seen) << k.what;
        EXPECT_EQ(catalogue(), before) << k.what;
    }

    // The narrow checks, before anything is sent.
    CHAR empty[] = "", n_long[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456";
    // Each of these key lists has one column with one thing wrong: an empty name, a name of 33
    // characters (26 letters and 7 digits) and a null pointer.
    CHAR* n_empty_key[] = {empty};
    CHAR* n_long_key[] = {n_long};
    CHAR* n_null_key[] = {nullptr};
    CHAR* n_empty_tables[] = {empty};
    const ZE_SQL_CONSTRUCT n_empty_table = {1, n_empty_tables, n_where};
    LONG count = 0;
    ZE_TABLE_LOCKA* locks = nullptr;
    SHORT defs_count = 0;
    ZE_INDEX_DEF* defs = nullptr;
    // The calls run while the array is built, before the loop. The codes depend on the call as
    // well as on the fault: an empty table name gives -37 for indexes and keys but -66 for locks,
    // and a null argument gives -65 except in the keyset calls, which answer -66.
    struct Refusal {
        const char* what;
        int got;
        int code;
    } refusals[] = {
        {"no index", ZE_table_create_indexes(c, "cl_idx", 0, n_defs, nullptr), -66},
        {"indexes of no table", ZE_table_create_indexes(c, "", 1, n_defs, nullptr), -37},
        {"indexes without definitions", ZE_table_create_indexes(c, "cl_idx", 1, nullptr, nullptr),
         -65},
        {"describe no table", ZE_table_describe_indexes(c, "", &defs_count, &defs), -37},
        {"describe into nothing", ZE_table_describe_indexes(c, "cl_idx", nullptr, &defs), -65},
        {"a view of no name", ZE_table_create_view(c, "", 0, 2, nullptr, n_table_columns, &n_sqlc),
         -66},
        {"a view without columns",
         ZE_table_create_view(c, "cl_idx_v", 0, 0, nullptr, n_table_columns, &n_sqlc), -66},
        {"a view over an empty table name",
         ZE_table_create_view(c, "cl_idx_v", 0, 2, nullptr, n_table_columns, &n_empty_table), -66},
        {"a view without its construct",
         ZE_table_create_view(c, "cl_idx_v", 0, 2, nullptr, n_table_columns, nullptr), -65},
        {"locks of no table", ZE_table_get_locks(c, "", &count, &locks), -66},
        {"locks of a null table", ZE_table_get_locks(c, nullptr, &count, &locks), -65},
        {"a key without its keyword",
         ZE_table_create_primarykey_constraint(c, "cl_idx", 1, n_key, "cl_idx_pk", nullptr), -65},
        {"a key on no table",
         ZE_table_create_primarykey_constraint(c, "", 1, n_key, "cl_idx_pk", ""), -37},
        {"a key of no columns",
         ZE_table_create_unique_constraint(c, "cl_idx", 0, n_key, "cl_idx_uk", ""), -66},
        {"a key of an empty column",
         ZE_table_create_unique_constraint(c, "cl_idx", 1, n_empty_key, "cl_idx_uk", ""), -66},
        {"a key of a 33-byte column",
         ZE_table_create_unique_constraint(c, "cl_idx", 1, n_long_key, "cl_idx_uk", ""), -66},
        {"a key of a null column",
         ZE_table_create_unique_constraint(c, "cl_idx", 1, n_null_key, "cl_idx_uk", ""), -65},
        {"a keyset table into nothing", ZE_keysettable_create(c, nullptr), -66},
        {"remove no keyset table", ZE_keysettable_remove(c, nullptr), -66},
    };
    for (const Refusal& k : refusals)
        EXPECT_EQ(k.got, k.code) << k.what;
    // One comparison covers the whole array, since none of the refused calls may have made or
    // removed anything.
    EXPECT_EQ(catalogue(), before);

    // A narrow large object's buffer is released and the record cleared.
    ZE_CLOB_INFOA clob = {3, static_cast<CHAR*>(ZES_malloc(4))};
    // The buffer comes from the library's own allocator because ZE_clob_free releases it. The
    // record itself is a local variable and is just cleared.
    ASSERT_NE(clob.clob_buffer, nullptr);
    ZE_clob_free(&clob);
    EXPECT_EQ(clob.clob_buffer, nullptr);
    EXPECT_EQ(clob.clob_length, 0);
    // A null record must be accepted without effect; there is no result to check, so returning at
    // all is the check.
    ZE_clob_free(nullptr);
}

} // namespace clindex

namespace clindex {

// The narrow calls write no trace of their own: the trace shows the UTF-16
// calls they make, with the converted texts; a narrow refusal shows
// nothing.
TEST_F(ClTableIndex, NarrowCallsAreTracedAsTheUtf16CallsTheyMake) {
    // Made before the trace is switched on, so the creation is not in the trace and the
    // description below still has one index to return.
    ASSERT_EQ(ZE_table_create_indexW(c, u"cl_idx", u"CODE", FALSE, TRUE, u"cl_idx_code", u""), 0);
    ZelTestDir dir;
    ASSERT_EQ(ZE_trace_on(dir.file("narrow").c_str(), "CV"), 0);
    // The real path is taken from the trace's own state while the trace is on, since the name
    // passed in need not be the whole file name.
    const std::string path = ZES_Trace.path;
    LONG count = -1;
    ZE_TABLE_LOCKA* locks = nullptr;
    // Comes first so that a trace entry for it would be the first in the list and shift all the
    // others.
    EXPECT_EQ(ZE_table_get_locks(c, "", &count, &locks), -66);
    EXPECT_EQ(ZE_table_get_locks(c, "cl_idx", &count, &locks), 0);
    EXPECT_EQ(count, 0);
    SHORT n = 0;
    ZE_INDEX_DEF* defs = nullptr;
    EXPECT_EQ(ZE_table_describe_indexes(c, "cl_idx", &n, &defs), 0);
    EXPECT_EQ(n, 1);
    ZE_table_free_index_descriptions(n, defs);
    // The trace is closed before its file is read, so that the file is complete.
    ASSERT_EQ(ZE_trace_off(), 0);
    const std::vector<ZtCall> calls = ztCalls(ztFile(path));
    std::vector<std::string> names;
    for (const ZtCall& call : calls)
        names.push_back(call.name);
    // Two calls for locks were made and one is listed, so the refused one left no entry. The free
    // call appears twice although it is called once above: the other one is made inside the narrow
    // calls. The names are listed without the W.
    EXPECT_EQ(names, (std::vector<std::string>{"ZE_table_get_locks", "ZE_table_describe_indexes",
                                               "ZE_table_free_index_descriptions",
                                               "ZE_table_free_index_descriptions"}));
    // Stops the test before calls[0] is read from an empty list.
    ASSERT_FALSE(calls.empty());
    // Only the text before "Return:" is compared, which holds the inputs. The table 'cl_idx' shows
    // that this entry belongs to the second call for locks and not to the refused one with the
    // empty name.
    EXPECT_EQ(calls[0].lines.substr(0, calls[0].lines.find("Return:")),
              ztLine("Input Address:", "ZE_CONNECTION handle ADDR") +
                  ztLine("Input Value:", "STRING table 'cl_idx'"));
}

} // namespace clindex

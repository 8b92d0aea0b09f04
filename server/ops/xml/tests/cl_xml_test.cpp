// XML index templates and XML columns from the client through the listener
// and the server: templates made, read, listed, altered and deleted; an
// XML column of a registered table made with an index of its own, read
// back, its tables and the registration's flag checked against the
// instance's catalogue, and deleted; indexes derived from documents and a
// document's conflicting tags.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "ClStreamFixture.h"
#include "ZelClientEnv.h"
#include "zel_schema.h"
#include "zelschema.h"
#include "zelschemaapi.h"

namespace clxml {

using zelclient::raw;
using zelclient::rows;

// Each UTF-16 unit is cut down to one char, so the result is faithful for ASCII alone; the names,
// tag paths and messages passed here are ASCII. A null pointer gives an empty string, the same as
// an empty text.
std::string text(const WCHAR* w) {
    std::string out;
    for (; w != nullptr && *w != 0; ++w)
        out += static_cast<char>(*w);
    return out;
}

// "name:type" of an index's tags.
std::string tagsOf(ZE_XMLINDEXINFO x) {
    // The tags are joined in array order, so a comparison with this string also checks the order
    // in which the server handed the tags back. Two tags give for example
    // "/book/title:1,/book/price:2", and an index without tags gives an empty string.
    std::string out;
    for (LONG i = 0; i < x->num_tags; ++i)
        out += (i ? "," : "") + text(x->tags[i].name) + ":" + std::to_string(x->tags[i].data_type);
    return out;
}

// The fixture for these tests. It removes what they make both before and after a test, and its
// helpers build index descriptions, documents and a table with one stored document. Handles
// returned by index() and doc() belong to the test, which has to free them. The helpers use EXPECT
// because gtest's ASSERT macros return without a value and so do not compile in functions that
// return one.
class ClXml : public ClStreamFixture {
  protected:
    void SetUp() override {
        // A fatal failure or a skip in the base's SetUp merely returns from that function, so the
        // state is asked for before its connection is used.
        ClStreamFixture::SetUp();
        if (HasFatalFailure() || IsSkipped())
            return;
        // Set after the base has succeeded. Until then the handle stays null, and TearDown takes
        // that to mean there is nothing to clean.
        c = c_;
        // Cleaning up front as well removes what a run that was stopped halfway left behind;
        // otherwise creating the same table or index names again would be refused.
        clean();
    }
    void TearDown() override {
        if (c != nullptr)
            clean();
        // The base is torn down last because clean() still deletes tables through the connection
        // taken from it.
        ClStreamFixture::TearDown();
    }
    // The tables first: a sequence a table's column owns goes with it.
    void clean() {
        // 'r' sorts after 'S' by byte value, so the descending order puts tables before sequences.
        // The list was drawn up before the first drop, and a sequence on it may already have gone
        // with its table; IF EXISTS lets the loop pass over it. The definition tables
        // zel_xml_columns and zel_xml_indexes match none of the patterns and stay.
        raw("DO $$DECLARE r record; BEGIN FOR r IN SELECT c.relname, c.relkind FROM pg_class c "
            "JOIN pg_namespace n ON n.oid = c.relnamespace WHERE n.nspname = 'zel' AND "
            "c.relkind IN ('r', 'S') AND (c.relname LIKE 'zel_xml_doc%' OR c.relname LIKE "
            "'zel_xml_idx%' OR c.relname LIKE 'xml_doc%_id_generator' OR c.relname LIKE "
            "'xml_idx%_id_generator') ORDER BY c.relkind DESC LOOP EXECUTE format('DROP %s IF "
            "EXISTS zel.%I CASCADE', "
            "CASE r.relkind WHEN 'S' THEN 'SEQUENCE' ELSE 'TABLE' END, r.relname); END LOOP; "
            "END$$");
        // The document tables of every XML column in the schema were dropped just above, so every
        // column definition goes too, whichever table it belongs to.
        raw("DELETE FROM zel.zel_xml_columns");
        // Index definitions are narrowed to these tests' prefix, in capitals because the server
        // stores the names that way: cl_xml_books is kept as CL_XML_BOOKS. Templates made by
        // others survive.
        raw("DELETE FROM zel.zel_xml_indexes WHERE index_name LIKE 'CL_XML%'");
        // The results are not looked at, since a test may have made one of the two tables, both or
        // neither.
        ZE_table_deleteW(c, u"cl_xml_t");
        ZE_table_deleteW(c, u"cl_xml_names");
    }
    // An index of the given name and type with the tags (path, type).
    ZE_XMLINDEXINFO index(const char16_t* name, LONG type,
                          std::vector<std::pair<std::u16string, LONG>> tags) {
        // Builds the description on the client alone; nothing reaches the server until the handle
        // is passed to a create, alter or set_index call. The tests use type 1 for templates and
        // type 2 for an index that belongs to one column.
        ZE_XMLINDEXINFO x = nullptr;
        EXPECT_EQ(ZE_xmlindexinfo_create(&x), 0);
        EXPECT_EQ(ZE_xmlindexinfo_set_nameW(x, name), 0);
        EXPECT_EQ(ZE_xmlindexinfo_set_type(x, type), 0);
        EXPECT_EQ(ZE_xmlindexinfo_set_descriptionW(x, u"books"), 0);
        // The tags are added in the order given, which is the order tagsOf() later expects back.
        // An empty list leaves the index without tags, as the test that derives tags from a
        // document needs.
        for (const auto& t : tags) {
            ZE_XMLTAGINFO tag = nullptr;
            EXPECT_EQ(ZE_xmltaginfo_create(&tag), 0);
            EXPECT_EQ(ZE_xmltaginfo_set_nameW(tag, t.first.c_str()), 0);
            EXPECT_EQ(ZE_xmltaginfo_set_data_type(tag, t.second), 0);
            EXPECT_EQ(ZE_xmlindexinfo_add_tag(x, tag), 0);
            // The tag handle belongs to this pass of the loop. It is freed once the tag has been
            // added, and from then on the tag is reached through the index handle.
            ZE_xmltaginfo_free(tag);
        }
        return x;
    }
    ZE_XMLDOCHANDLE doc(const std::string& s) {
        // The length is passed along with the bytes, so the text may hold any encoding and may be
        // empty. Tests also call this with "" for rows whose document is NULL; that handle is then
        // made and freed without being bound.
        ZE_XMLDOCHANDLE d = nullptr;
        EXPECT_EQ(ZE_xmldoc_create(&d), 0);
        EXPECT_EQ(ZE_xmldoc_set_text(d, static_cast<LONG>(s.size()), s.data()), 0);
        return d;
    }
    // cl_xml_t (ID) with the XML column DOC (with the index when one is
    // given), read back into col, and its row 1 holding the document: the
    // column's id.
    LONG columnWithOneDocument(ZE_XMLCOLUMNINFO col, ZE_XMLINDEXINFO x, const std::string& xml) {
        // The table starts with its ID column alone. DOC is not declared here but is added by the
        // creation of the XML column below.
        const ZE_COLUMN_DEFW defs[] = {zelclient::columnDef(u"ID", ZE_INT32_TYPE, 10, 0, 0)};
        EXPECT_EQ(ZE_table_createW(c, u"cl_xml_t", 1, defs, nullptr), 0);
        EXPECT_EQ(ZE_xmlcolumninfo_set_xml_columnW(col, u"cl_xml_t", u"doc"), 0);
        // Without an index the column is created bare, which lets a test give it its first index
        // later, when a document is already stored.
        if (x != nullptr) {
            EXPECT_EQ(ZE_xmlcolumninfo_set_index(col, x), 0);
        }
        EXPECT_EQ(ZE_xmlcolumn_create(c, col), 0);
        // The column was named "doc" on creation and is asked for as "DOC", the form in which the
        // server keeps names. Reading into the same handle fills in the id and the stored
        // settings, so the caller can change a part of it and pass it on to an alter.
        EXPECT_EQ(ZE_xmlcolumn_get_infoW(c, u"cl_xml_t", u"DOC", col), 0);
        LONG id = 0;
        EXPECT_EQ(ZE_xmlcolumninfo_get_id(col, &id), 0);
        ZE_STREAM s = nullptr;
        EXPECT_EQ(ZE_stream_create(c, &s), 0);
        // The set calls below count from 1 and follow this array: position 1 is ID, position 2 is
        // DOC.
        const WCHAR* columns[] = {u"ID", u"DOC"};
        EXPECT_EQ(ZE_stream_insert_tableW(s, u"cl_xml_t", 2, columns), 0);
        const LONG one = 1;
        ZE_XMLDOCHANDLE h = doc(xml);
        EXPECT_EQ(ZE_stream_set_integer(s, 1, &one), 0);
        // The stream is given the stored document inside the handle, so the handle is kept until
        // the row has been executed and is freed after that.
        EXPECT_EQ(ZE_stream_set_xml(s, 2, &h->stored), 0);
        EXPECT_EQ(ZE_stream_execute(s), 0);
        ZE_xmldoc_free(h);
        EXPECT_EQ(ZE_stream_free(s), 0);
        // The id is the number in the names of the column's own tables: id 7 means zel_xml_doc7
        // and zel_xml_idx7. As the steps above do not stop on a failure, callers check
        // HasFailure() or the id before they go on.
        return id;
    }
    // The base's connection under a short name. It is null until SetUp has passed its checks.
    ZE_CONNECTION c = nullptr;
};

// Follows a template through its life on the server: created, looked up by name and in the list,
// altered, deleted, and no longer found. The refusals in between check that a wrong type or a bad
// tag path leaves nothing behind.
TEST_F(ClXml, TemplatesAreMadeReadListedAlteredAndDeleted) {
    ZE_XMLINDEXINFO x =
        index(u"cl_xml_books", 1, {{u"/book/title", 1}, {u"/book/price", 2}, {u"/book/@isbn", 3}});
    ASSERT_EQ(ZE_xmlindex_create_template(c, x), 0);
    // Reads the definition straight from the catalogue. The name was given in lower case without
    // an owner, and the row shows both filled in: owner ZEL, name in capitals, type 1.
    EXPECT_EQ(rows("SELECT owner || '.' || index_name || ':' || index_type FROM "
                   "zel.zel_xml_indexes WHERE index_name = 'CL_XML_BOOKS'"),
              std::vector<std::string>{"ZEL.CL_XML_BOOKS:1"});
    // Only templates are made by this call.
    ZE_XMLINDEXINFO other = index(u"cl_xml_other", 3, {{u"/a", 3}});
    // The index is of type 3 and has a valid tag path, so the type is what draws the -349.
    EXPECT_EQ(ZE_xmlindex_create_template(c, other), -349);
    // A tag path that is no location path is refused.
    ZE_XMLINDEXINFO bad = index(u"cl_xml_bad", 1, {{u"book title", 3}});
    EXPECT_EQ(ZE_xmlindex_create_template(c, bad), -345);
    // The bad path is one of the index's tags, so this makes sure that the index row itself was
    // not left behind when its tag was refused.
    EXPECT_EQ(rows("SELECT count(*) FROM zel.zel_xml_indexes WHERE index_name = 'CL_XML_BAD'"),
              std::vector<std::string>{"0"});

    ZE_XMLINDEXINFO read = nullptr;
    ASSERT_EQ(ZE_xmlindexinfo_create(&read), 0);
    // Here the name carries its owner, while the read after the alter leaves it out. Both forms
    // have to find the same template.
    ASSERT_EQ(ZE_xmlindex_get_infoW(c, u"zel.cl_xml_books", read), 0);
    EXPECT_EQ(text(read->name), "CL_XML_BOOKS");
    EXPECT_EQ(tagsOf(read), "/book/title:1,/book/price:2,/book/@isbn:3");

    ZE_XMLINDEXINFO* list = nullptr;
    LONG count = 0;
    ASSERT_EQ(ZE_xmlindex_get_info_list(c, &list, &count), 0);
    std::vector<std::string> names;
    // The list may hold templates that other users of the instance made, so the test looks for its
    // own entry instead of comparing the whole list. An entry reads name/number of tags, here
    // "CL_XML_BOOKS/3".
    for (LONG i = 0; i < count; ++i)
        names.push_back(text(list[i]->name) + "/" + std::to_string(list[i]->num_tags));
    EXPECT_NE(std::find(names.begin(), names.end(), "CL_XML_BOOKS/3"), names.end());
    // The array and its entries are released together by this call, which needs the count; the
    // entries are not freed one by one.
    ZE_xmlindex_free_info_list(count, list);

    // Altered: the tags are replaced; its type cannot change.
    ZE_XMLINDEXINFO changed = index(u"cl_xml_books", 1, {{u"/book/author", 3}});
    ASSERT_EQ(ZE_xmlindex_alter_template(c, changed), 0);
    // The handle still holds the three tags of the first read. Finding the author tag alone
    // afterwards shows both that the alter replaced the old tags and that a read refills a used
    // handle.
    ASSERT_EQ(ZE_xmlindex_get_infoW(c, u"cl_xml_books", read), 0);
    EXPECT_EQ(tagsOf(read), "/book/author:3");
    ZE_XMLINDEXINFO retyped = index(u"cl_xml_books", 2, {{u"/book/author", 3}});
    EXPECT_EQ(ZE_xmlindex_alter_template(c, retyped), -335);

    ASSERT_EQ(ZE_xmlindex_delete_templateW(c, u"cl_xml_books"), 0);
    // A deleted template answers -334 to a read and to a second delete alike, the code for a name
    // that is not there.
    EXPECT_EQ(ZE_xmlindex_get_infoW(c, u"cl_xml_books", read), -334);
    EXPECT_EQ(ZE_xmlindex_delete_templateW(c, u"cl_xml_books"), -334);
    // These are client handles, so they are freed whatever the server answered, the refused ones
    // included.
    for (ZE_XMLINDEXINFO r : {x, other, bad, read, changed, retyped})
        ZE_xmlindexinfo_free(r);
}

// Follows a column with an index of its own from creation to deletion. After each change the test
// looks at the definitions through the client and at the tables, the index definitions and the
// registration's flag directly in the database, since the two views have to agree.
TEST_F(ClXml, AColumnWithItsOwnIndexIsMadeReadAndDeleted) {
    const ZE_COLUMN_DEFW defs[] = {zelclient::columnDef(u"ID", ZE_INT32_TYPE, 10, 0, 0)};
    ASSERT_EQ(ZE_table_createW(c, u"cl_xml_t", 1, defs, nullptr), 0);
    ZE_XMLCOLUMNINFO col = nullptr;
    ASSERT_EQ(ZE_xmlcolumninfo_create(&col), 0);
    ASSERT_EQ(ZE_xmlcolumninfo_set_xml_columnW(col, u"cl_xml_t", u"doc"), 0);
    ZE_XMLINDEXINFO x = index(u"cl_xml_t_doc", 2, {{u"/book/title", 1}, {u"/book/price", 2}});
    ASSERT_EQ(ZE_xmlcolumninfo_set_index(col, x), 0);
    ASSERT_EQ(ZE_xmlcolumn_create(c, col), 0);
    // The bit 8192 of the registration's object flags says that the table has an XML column. The
    // cast is there for the bitwise operator, and the answer comes back as "t" or "f". As a lambda
    // the query runs anew each time, before and after the deletion.
    auto flag = [] {
        return rows("SELECT (object_flags::integer & 8192) <> 0 FROM zel.table_registry WHERE "
                    "table_name = 'CL_XML_T'");
    };
    EXPECT_EQ(flag(), std::vector<std::string>{"t"});
    // A second create of the same column is refused.
    EXPECT_EQ(ZE_xmlcolumn_create(c, col), -331);

    ZE_XMLCOLUMNINFO read = nullptr;
    ASSERT_EQ(ZE_xmlcolumninfo_create(&read), 0);
    ASSERT_EQ(ZE_xmlcolumn_get_infoW(c, u"cl_xml_t", u"DOC", read), 0);
    LONG id = 0;
    // The id is assigned by the server on creation. It has to be read back because the names of
    // the column's tables are built from it.
    ASSERT_EQ(ZE_xmlcolumninfo_get_id(read, &id), 0);
    EXPECT_GT(id, 0);
    EXPECT_EQ(ZE_xmlcolumninfo_has_index(read), 1);
    EXPECT_EQ(tagsOf(read->index), "/book/title:1,/book/price:2");
    EXPECT_EQ(read->index->index_type, 2);
    // No creation keyword was set on the column, and the definition then names DEFAULTS.
    EXPECT_EQ(text(read->config_keyword), "DEFAULTS");
    const std::string n = std::to_string(id);
    // Two tables are expected because this column has an index: one for the documents and one for
    // the indexed values. A column without an index has no zel_xml_idx table.
    EXPECT_EQ(rows("SELECT count(*) FROM pg_class c JOIN pg_namespace s ON s.oid = "
                   "c.relnamespace WHERE s.nspname = 'zel' AND c.relname IN ('zel_xml_doc" +
                   n + "', 'zel_xml_idx" + n + "')"),
              std::vector<std::string>{"2"});
    // ID is a real column of the table but not an XML column. The code is the same -343 that DOC
    // gives once it has been deleted, further down.
    EXPECT_EQ(ZE_xmlcolumn_get_infoW(c, u"cl_xml_t", u"ID", read), -343);
    // Its text indexes brought up to date; a column that is none refused.
    EXPECT_EQ(ZE_xmlindex_update_text_indexW(c, u"cl_xml_t", u"DOC"), 0);
    EXPECT_EQ(ZE_xmlindex_update_text_indexW(c, u"cl_xml_t", u"ID"), -343);

    ASSERT_EQ(ZE_xmlcolumn_deleteW(c, u"cl_xml_t", u"DOC"), 0);
    // DOC was the table's single XML column, so the flag has to go out with it.
    EXPECT_EQ(flag(), std::vector<std::string>{"f"});
    EXPECT_EQ(rows("SELECT count(*) FROM pg_class c JOIN pg_namespace s ON s.oid = "
                   "c.relnamespace WHERE s.nspname = 'zel' AND c.relname IN ('zel_xml_doc" +
                   n + "', 'zel_xml_idx" + n + "')"),
              std::vector<std::string>{"0"});
    // An index given to a column belongs to that column. Its definition is deleted together with
    // it, with no separate delete call.
    EXPECT_EQ(rows("SELECT count(*) FROM zel.zel_xml_indexes WHERE index_name = 'CL_XML_T_DOC'"),
              std::vector<std::string>{"0"});
    EXPECT_EQ(ZE_xmlcolumn_get_infoW(c, u"cl_xml_t", u"DOC", read), -343);
    ZE_xmlcolumninfo_free(read);
    ZE_xmlcolumninfo_free(col);
    ZE_xmlindexinfo_free(x);
}

// Altering a column: an index given and taken away again, the minimum id
// changed; a compressed column does not become uncompressed.
TEST_F(ClXml, AColumnGetsAndLosesAnIndex) {
    // The column is created without an index, so the first alteration has to build the index table
    // and the last one has to remove it again.
    const ZE_COLUMN_DEFW defs[] = {zelclient::columnDef(u"ID", ZE_INT32_TYPE, 10, 0, 0)};
    ASSERT_EQ(ZE_table_createW(c, u"cl_xml_t", 1, defs, nullptr), 0);
    ZE_XMLCOLUMNINFO col = nullptr;
    ASSERT_EQ(ZE_xmlcolumninfo_create(&col), 0);
    ASSERT_EQ(ZE_xmlcolumninfo_set_xml_columnW(col, u"cl_xml_t", u"doc"), 0);
    ASSERT_EQ(ZE_xmlcolumn_create(c, col), 0);
    // The definition is read back into the handle before it is altered. An alter takes the whole
    // description, so the stored settings must be in it for the index and the minimum id to be the
    // sole differences.
    ASSERT_EQ(ZE_xmlcolumn_get_infoW(c, u"cl_xml_t", u"DOC", col), 0);
    EXPECT_EQ(ZE_xmlcolumninfo_has_index(col), 0);
    LONG id = 0;
    ASSERT_EQ(ZE_xmlcolumninfo_get_id(col, &id), 0);
    const std::string idx = "zel_xml_idx" + std::to_string(id);
    // Counts the index table in the catalogue, so the answer is "1" or "0". The name is fixed by
    // the column's id, which stays the same through both alterations.
    auto hasIndexTable = [&] {
        return rows("SELECT count(*) FROM pg_class c JOIN pg_namespace s ON s.oid = "
                    "c.relnamespace WHERE s.nspname = 'zel' AND c.relname = '" +
                    idx + "'");
    };
    ZE_XMLINDEXINFO x = index(u"cl_xml_t_doc", 2, {{u"/a/b", 3}, {u"/a/@c", 2}});
    ASSERT_EQ(ZE_xmlcolumninfo_set_index(col, x), 0);
    // The index and the new minimum id go to the server in one alter, and both are checked below
    // from a fresh read.
    ASSERT_EQ(ZE_xmlcolumninfo_set_minimum_id(col, 100), 0);
    ASSERT_EQ(ZE_xmlcolumn_alter(c, col), 0);
    EXPECT_EQ(hasIndexTable(), std::vector<std::string>{"1"});
    ZE_XMLCOLUMNINFO read = nullptr;
    ASSERT_EQ(ZE_xmlcolumninfo_create(&read), 0);
    ASSERT_EQ(ZE_xmlcolumn_get_infoW(c, u"cl_xml_t", u"DOC", read), 0);
    EXPECT_EQ(tagsOf(read->index), "/a/b:3,/a/@c:2");
    LONG minimum = 0;
    ASSERT_EQ(ZE_xmlcolumninfo_get_minimum_id(read, &minimum), 0);
    EXPECT_EQ(minimum, 100);
    // The mode is set on the second handle and not on the one used for the alterations. The client
    // accepts it, the server refuses it with -415, and col remains usable for the next step.
    EXPECT_EQ(ZE_xmlcolumninfo_set_uncompress_mode(read), 0);
    EXPECT_EQ(ZE_xmlcolumn_alter(c, read), -415);

    // A null index takes the index out of the description. The alter that follows reads this as an
    // order to drop it, and the index table and the index definition must both be gone.
    ASSERT_EQ(ZE_xmlcolumninfo_set_index(col, nullptr), 0);
    ASSERT_EQ(ZE_xmlcolumn_alter(c, col), 0);
    EXPECT_EQ(hasIndexTable(), std::vector<std::string>{"0"});
    ASSERT_EQ(ZE_xmlcolumn_get_infoW(c, u"cl_xml_t", u"DOC", read), 0);
    EXPECT_EQ(ZE_xmlcolumninfo_has_index(read), 0);
    EXPECT_EQ(rows("SELECT count(*) FROM zel.zel_xml_indexes WHERE index_name = 'CL_XML_T_DOC'"),
              std::vector<std::string>{"0"});
    ZE_xmlcolumninfo_free(read);
    ZE_xmlcolumninfo_free(col);
    ZE_xmlindexinfo_free(x);
}

// Altering a column's index: given to a column holding a document, then a
// tag added, one removed, one retyped; the index then has exactly the new
// tags and the stored document is indexed by them. The same index again changes nothing; another
// type is refused.
TEST_F(ClXml, AColumnsIndexTagsAreAltered) {
    // The column starts without an index but with a document, so the first alter has to fill the
    // index from what is already stored. The later ones change the tags over the same document.
    ZE_XMLCOLUMNINFO col = nullptr;
    ASSERT_EQ(ZE_xmlcolumninfo_create(&col), 0);
    const LONG id = columnWithOneDocument(col, nullptr,
                                          "<book isbn='0-1'><title>Dunes</title><price>4.5</price>"
                                          "<author>Herb</author></book>");
    // The helper reports failures without stopping, so the test ends here if the table, the column
    // or the document could not be made.
    ASSERT_FALSE(HasFailure());
    const std::string n = std::to_string(id);
    // An index row keeps its value in one of three columns, by tag type: 1 in text_tag, 2 in
    // double_tag, 3 in string_tag. The 'S' marks string values, so the price 4.5 reads "4.5" as a
    // number and "S4.5" as a string. For a text value 'S' || NULL is NULL, and coalesce moves on
    // to text_tag.
    auto indexRows = [&] {
        return rows("SELECT coalesce(i.double_tag::text, 'S' || i.string_tag, i.text_tag) FROM "
                    "zel.zel_xml_idx" +
                    n + " i ORDER BY 1");
    };
    // The column's first index: the stored document gets its rows.
    ZE_XMLINDEXINFO x =
        index(u"cl_xml_t_doc", 2, {{u"/book/title", 1}, {u"/book/price", 2}, {u"/book/@isbn", 3}});
    ASSERT_EQ(ZE_xmlcolumninfo_set_index(col, x), 0);
    ASSERT_EQ(ZE_xmlcolumn_alter(c, col), 0);
    ASSERT_EQ(indexRows(), (std::vector<std::string>{"4.5", "Dunes", "S0-1"}));

    // One alteration covers each case: the title stays, the price changes from type 2 to type 3,
    // the isbn is left out and the author is new. The index keeps its name and its type 2.
    ZE_XMLINDEXINFO changed =
        index(u"cl_xml_t_doc", 2, {{u"/book/title", 1}, {u"/book/price", 3}, {u"/book/author", 3}});
    ASSERT_EQ(ZE_xmlcolumninfo_set_index(col, changed), 0);
    ZE_XMLCOLUMNINFO read = nullptr;
    ASSERT_EQ(ZE_xmlcolumninfo_create(&read), 0);
    // The second round sends the same description once more. It has to end with 0 and leave tags
    // and rows as they were, neither doubling rows nor losing them.
    for (int round = 0; round < 2; ++round) {
        ASSERT_EQ(ZE_xmlcolumn_alter(c, col), 0) << round;
        ASSERT_EQ(ZE_xmlcolumn_get_infoW(c, u"cl_xml_t", u"DOC", read), 0);
        EXPECT_EQ(tagsOf(read->index), "/book/title:1,/book/price:3,/book/author:3");
        EXPECT_EQ(indexRows(), (std::vector<std::string>{"Dunes", "S4.5", "SHerb"})) << round;
    }
    // One definition under the name means that the alterations changed the index in place or
    // cleared up after themselves.
    EXPECT_EQ(rows("SELECT count(*) FROM zel.zel_xml_indexes WHERE index_name = 'CL_XML_T_DOC'"),
              std::vector<std::string>{"1"});

    // The type is the difference that matters here: 1 instead of 2. The read after the refusal
    // checks that the stored tags are still those of the last successful alter.
    ZE_XMLINDEXINFO retyped = index(u"cl_xml_t_doc", 1, {{u"/book/title", 1}});
    ASSERT_EQ(ZE_xmlcolumninfo_set_index(col, retyped), 0);
    EXPECT_EQ(ZE_xmlcolumn_alter(c, col), -335);
    ASSERT_EQ(ZE_xmlcolumn_get_infoW(c, u"cl_xml_t", u"DOC", read), 0);
    EXPECT_EQ(tagsOf(read->index), "/book/title:1,/book/price:3,/book/author:3");
    ZE_xmlcolumninfo_free(read);
    ZE_xmlcolumninfo_free(col);
    for (ZE_XMLINDEXINFO r : {x, changed, retyped})
        ZE_xmlindexinfo_free(r);
}

// An index altered tag by tag: with documents stored, a tag is added and
// one removed. The rows of the tags that stay are the same rows as before
// (same keys, not written again), the removed tag's rows are gone and the
// new tag has a row for each document that holds it, as the documents say.
TEST_F(ClXml, AnAlteredIndexKeepsTheRowsOfTheTagsThatStay) {
    // The values of one document. An empty author stands for a document without an author element,
    // not for an empty element.
    struct Book {
        LONG id;
        std::string title, price, author;
    };
    // The third book has no author, so after the alteration the new tag must have two rows for
    // three documents.
    const std::vector<Book> books = {
        {1, "Dunes", "4.5", "Herb"}, {2, "Sands", "12", "Ann"}, {3, "Tides", "7.25", ""}};
    const ZE_COLUMN_DEFW defs[] = {zelclient::columnDef(u"ID", ZE_INT32_TYPE, 10, 0, 0)};
    ASSERT_EQ(ZE_table_createW(c, u"cl_xml_t", 1, defs, nullptr), 0);
    ZE_XMLCOLUMNINFO col = nullptr;
    ASSERT_EQ(ZE_xmlcolumninfo_create(&col), 0);
    ASSERT_EQ(ZE_xmlcolumninfo_set_xml_columnW(col, u"cl_xml_t", u"doc"), 0);
    ZE_XMLINDEXINFO first =
        index(u"cl_xml_t_doc", 2, {{u"/book/title", 1}, {u"/book/price", 2}, {u"/book/@isbn", 3}});
    // The index is present before the rows are inserted, so the rows for these tags are written by
    // the inserts and not by an alteration.
    ASSERT_EQ(ZE_xmlcolumninfo_set_index(col, first), 0);
    ASSERT_EQ(ZE_xmlcolumn_create(c, col), 0);
    ASSERT_EQ(ZE_xmlcolumn_get_infoW(c, u"cl_xml_t", u"DOC", col), 0);
    LONG id = 0;
    ASSERT_EQ(ZE_xmlcolumninfo_get_id(col, &id), 0);
    const std::string idx = "zel.zel_xml_idx" + std::to_string(id);
    ZE_STREAM s = nullptr;
    ASSERT_EQ(ZE_stream_create(c, &s), 0);
    const WCHAR* columns[] = {u"ID", u"DOC"};
    ASSERT_EQ(ZE_stream_insert_tableW(s, u"cl_xml_t", 2, columns), 0);
    for (const Book& b : books) {
        // The isbn is made from the id, for example 0-1 for the first book, so that expected() can
        // work it out again.
        std::string xml = "<book isbn='0-" + std::to_string(b.id) + "'><title>" + b.title +
                          "</title><price>" + b.price + "</price>";
        if (!b.author.empty())
            xml += "<author>" + b.author + "</author>";
        ZE_XMLDOCHANDLE h = doc(xml + "</book>");
        ASSERT_EQ(ZE_stream_set_integer(s, 1, &b.id), 0);
        ASSERT_EQ(ZE_stream_set_xml(s, 2, &h->stored), 0);
        EXPECT_EQ(ZE_stream_execute(s), 0);
        ZE_xmldoc_free(h);
    }
    EXPECT_EQ(ZE_stream_free(s), 0);
    // Each index row as "title|tag=value", by the document's title.
    auto indexRows = [&] {
        // The inner query finds the title row of each document, and the join on zel_xml_id puts
        // that title in front of the document's other rows. The first book gives
        // "Dunes|/book/price=4.5". This works as long as the title tag is in the index, so it must
        // be among the tags that stay.
        return rows("SELECT t.title || '|' || g.tag_name || '=' || coalesce(i.double_tag::text, "
                    "i.string_tag, i.text_tag) FROM " +
                    idx +
                    " i JOIN zel.zel_xml_index_tags g ON g.tag_id = i.tag_id JOIN (SELECT "
                    "zel_xml_id, text_tag AS title FROM " +
                    idx +
                    " WHERE tag_id IN (SELECT tag_id FROM zel.zel_xml_index_tags WHERE "
                    "tag_name = '/book/title')) t ON t.zel_xml_id = i.zel_xml_id ORDER BY 1");
    };
    // The rows of the kept tags with their keys and tag ids.
    auto keptRows = [&] {
        // Shows the identity of the rows, not their values: key, tag id and document id. Rows that
        // were deleted and written again would carry the same values but new keys, and that
        // difference is what the test looks for.
        return rows("SELECT i.xml_key_column || ':' || i.tag_id || ':' || i.zel_xml_id FROM " +
                    idx +
                    " i JOIN zel.zel_xml_index_tags g ON g.tag_id = i.tag_id WHERE g.tag_name "
                    "IN ('/book/title', '/book/price') ORDER BY 1");
    };
    // Works out the rows from the books alone, without asking the server. With the isbn and no
    // author there are 3 * 3 = 9 rows; with the author and no isbn 3 * 2 + 2 = 8.
    auto expected = [&](bool isbn, bool author) {
        std::vector<std::string> out;
        for (const Book& b : books) {
            out.push_back(b.title + "|/book/price=" + b.price);
            out.push_back(b.title + "|/book/title=" + b.title);
            if (isbn)
                out.push_back(b.title + "|/book/@isbn=0-" + std::to_string(b.id));
            if (author && !b.author.empty())
                out.push_back(b.title + "|/book/author=" + b.author);
        }
        // Sorted by byte value, while the query sorts by the database's text order. The comparison
        // holds as long as both orders agree on these strings, which matters when titles or tags
        // are added.
        std::sort(out.begin(), out.end());
        return out;
    };
    ASSERT_EQ(indexRows(), expected(true, false));
    const std::vector<std::string> kept = keptRows();
    // Two kept tags in three documents make six rows. Without this check the comparison after the
    // alteration could succeed on two empty lists.
    ASSERT_EQ(kept.size(), 2 * books.size());

    ZE_XMLINDEXINFO altered =
        index(u"cl_xml_t_doc", 2, {{u"/book/title", 1}, {u"/book/price", 2}, {u"/book/author", 3}});
    ASSERT_EQ(ZE_xmlcolumninfo_set_index(col, altered), 0);
    ASSERT_EQ(ZE_xmlcolumn_alter(c, col), 0);
    EXPECT_EQ(indexRows(), expected(false, true));
    // Compared with the list taken before the alteration, so the rows of the title and the price
    // must have kept their keys and tag ids.
    EXPECT_EQ(keptRows(), kept);
    ZE_XMLCOLUMNINFO read = nullptr;
    ASSERT_EQ(ZE_xmlcolumninfo_create(&read), 0);
    ASSERT_EQ(ZE_xmlcolumn_get_infoW(c, u"cl_xml_t", u"DOC", read), 0);
    EXPECT_EQ(tagsOf(read->index), "/book/title:1,/book/price:2,/book/author:3");
    // The column is out of alter-index mode, and one definition remains.
    EXPECT_EQ(rows("SELECT xflags::integer & 32 FROM zel.zel_xml_columns WHERE column_id = " +
                   std::to_string(id)),
              std::vector<std::string>{"0"});
    EXPECT_EQ(rows("SELECT count(*) FROM zel.zel_xml_indexes WHERE index_name = 'CL_XML_T_DOC'"),
              std::vector<std::string>{"1"});
    ZE_xmlcolumninfo_free(read);
    ZE_xmlcolumninfo_free(col);
    for (ZE_XMLINDEXINFO r : {first, altered})
        ZE_xmlindexinfo_free(r);
}

// Emptying a table empties its XML column's documents; deleting the table
// takes the column's tables and definitions with it.
TEST_F(ClXml, TruncatingAndDeletingATableTakeItsXmlColumnAlong) {
    // The table gets an indexed column and one document, is emptied, and is then deleted. The
    // first step must keep the column's tables and clear them, the second must remove the tables,
    // their sequences and the definitions.
    const ZE_COLUMN_DEFW defs[] = {zelclient::columnDef(u"ID", ZE_INT32_TYPE, 10, 0, 0)};
    ASSERT_EQ(ZE_table_createW(c, u"cl_xml_t", 1, defs, nullptr), 0);
    ZE_XMLCOLUMNINFO col = nullptr;
    ASSERT_EQ(ZE_xmlcolumninfo_create(&col), 0);
    ASSERT_EQ(ZE_xmlcolumninfo_set_xml_columnW(col, u"cl_xml_t", u"doc"), 0);
    ZE_XMLINDEXINFO x = index(u"cl_xml_t_doc", 2, {{u"/book/title", 1}});
    ASSERT_EQ(ZE_xmlcolumninfo_set_index(col, x), 0);
    ASSERT_EQ(ZE_xmlcolumn_create(c, col), 0);
    ASSERT_EQ(ZE_xmlcolumn_get_infoW(c, u"cl_xml_t", u"DOC", col), 0);
    LONG id = 0;
    ASSERT_EQ(ZE_xmlcolumninfo_get_id(col, &id), 0);
    const std::string n = std::to_string(id);
    // A stored document with its index row, and the row that names it.
    ASSERT_TRUE(raw("INSERT INTO zel.zel_xml_doc" + n +
                    " (zel_xml_id, xml_doc) VALUES (1, '\\x00'::bytea)"));
    // The rows are written directly with chosen ids, past the client and the id sequences. The
    // index row points to document 1 through zel_xml_id.
    ASSERT_TRUE(raw("INSERT INTO zel.zel_xml_idx" + n +
                    " (xml_key_column, zel_xml_id, tag_id, text_tag) VALUES (1, 1, 1, 'x')"));
    // The XML column of the table itself holds just the id of the document, so a plain 1 ties this
    // row to the document stored above.
    ASSERT_TRUE(raw("INSERT INTO zel.cl_xml_t (id, doc) VALUES (1, 1)"));
    ASSERT_EQ(ZE_table_truncateW(c, u"cl_xml_t"), 0);
    // The two counts are added up, and since neither can be negative, a 0 means that both tables
    // are empty.
    EXPECT_EQ(rows("SELECT (SELECT count(*) FROM zel.zel_xml_doc" + n +
                   ") + (SELECT count(*) FROM zel.zel_xml_idx" + n + ")"),
              std::vector<std::string>{"0"});
    // The keys hold again after the emptying.
    EXPECT_EQ(rows("SELECT count(*) FROM pg_constraint WHERE conname IN ('zel_xmlid_fk" + n +
                   "', 'xmlix" + n + "_fk1')"),
              std::vector<std::string>{"2"});

    // The result is kept instead of being checked at once, so that the connection's extended error
    // can be fetched and printed beside the code if the deletion fails.
    const int deleted = ZE_table_deleteW(c, u"cl_xml_t");
    ZE_ERRORW err{};
    ZE_connection_get_ext_errorW(c, &err);
    EXPECT_EQ(deleted, 0) << err.ext_error << " " << text(err.err_msg1) << " "
                          << text(err.err_msg2);
    // Two tables and two id sequences are looked for by name. Sequences are listed in pg_class
    // too, so one count covers all four.
    EXPECT_EQ(rows("SELECT count(*) FROM pg_class c JOIN pg_namespace s ON s.oid = "
                   "c.relnamespace WHERE s.nspname = 'zel' AND c.relname IN ('zel_xml_doc" +
                   n + "', 'zel_xml_idx" + n + "', 'xml_doc" + n + "_id_generator', 'xml_idx" + n +
                   "_id_generator')"),
              std::vector<std::string>{"0"});
    EXPECT_EQ(rows("SELECT count(*) FROM zel.zel_xml_columns WHERE column_id = " + n),
              std::vector<std::string>{"0"});
    EXPECT_EQ(rows("SELECT count(*) FROM zel.zel_xml_indexes WHERE index_name = 'CL_XML_T_DOC'"),
              std::vector<std::string>{"0"});
    ZE_xmlcolumninfo_free(col);
    ZE_xmlindexinfo_free(x);
}

// These calls work on a document in the client's hands; no table or XML column is created. The
// first derives tags from a document, the second lists the tags of an index that the document's
// values do not fit.
TEST_F(ClXml, IndexesFromDocumentsAndTheirConflicts) {
    ZE_XMLINDEXINFO x = index(u"cl_xml_gen", 1, {});
    ZE_XMLDOCHANDLE d = doc("<book isbn='0-1'><title>Two words</title><price>9.5</price>"
                            "<price>cheap</price></book>");
    ASSERT_EQ(ZE_xmlindexinfo_generate_from_doc(c, x, d), 0);
    // The isbn comes first because the attribute stands before the child elements. Each path
    // appears once although price occurs twice, and since one price is 9.5 and the other "cheap",
    // the tag gets type 1 and not the numeric type 2.
    EXPECT_EQ(tagsOf(x), "/book/@isbn:3,/book/title:1,/book/price:1");
    // The name stays as the caller gave it.
    EXPECT_EQ(text(x->name), "cl_xml_gen");

    // The same document against an index that wants /book/price as a number. The value 9.5 fits
    // and "cheap" does not, which makes one conflict.
    ZE_XMLINDEXINFO numeric = index(u"cl_xml_num", 1, {{u"/book/price", 2}});
    LONG count = 0;
    ZE_XMLTAGINFO* tags = nullptr;
    ASSERT_EQ(ZE_xmldoc_get_tag_conflicts(c, d, numeric, &count, &tags), 0);
    ASSERT_EQ(count, 1);
    EXPECT_EQ(text(tags[0]->name), "/book/price");
    // The conflicting tag comes back with a type that the value does fit, 3, in place of the 2 the
    // index asked for.
    EXPECT_EQ(tags[0]->data_type, 3);
    // The server's answer is an array of handles, released in one call with its count.
    ZE_xmltaginfo_free_array(count, tags);

    // A document that is not well formed: the parse's error.
    ZE_XMLDOCHANDLE broken = doc("<book><title>x</book>");
    EXPECT_EQ(ZE_xmlindexinfo_generate_from_doc(c, x, broken), -340);
    for (ZE_XMLINDEXINFO r : {x, numeric})
        ZE_xmlindexinfo_free(r);
    ZE_xmldoc_free(d);
    ZE_xmldoc_free(broken);
}

// Rows with documents through an insert stream: each document stored under
// an id the server gives it, indexed as a plain reading of it says, and a
// query of the table hands every document back byte for byte.
TEST_F(ClXml, RowsWithDocumentsAreInsertedAndQueriedBack) {
    // Checks the documents at each station: the ids the rows hold, the rows of the document and
    // index tables, and finally the bytes a query gives back.
    const ZE_COLUMN_DEFW defs[] = {zelclient::columnDef(u"ID", ZE_INT32_TYPE, 10, 0, 0)};
    ASSERT_EQ(ZE_table_createW(c, u"cl_xml_t", 1, defs, nullptr), 0);
    ZE_XMLCOLUMNINFO col = nullptr;
    ASSERT_EQ(ZE_xmlcolumninfo_create(&col), 0);
    ASSERT_EQ(ZE_xmlcolumninfo_set_xml_columnW(col, u"cl_xml_t", u"doc"), 0);
    ZE_XMLINDEXINFO x = index(u"cl_xml_t_doc", 2, {{u"/book/title", 1}, {u"/book/price", 2}});
    ASSERT_EQ(ZE_xmlcolumninfo_set_index(col, x), 0);
    ASSERT_EQ(ZE_xmlcolumn_create(c, col), 0);
    ASSERT_EQ(ZE_xmlcolumn_get_infoW(c, u"cl_xml_t", u"DOC", col), 0);
    LONG column_id = 0;
    ASSERT_EQ(ZE_xmlcolumninfo_get_id(col, &column_id), 0);
    const std::string n = std::to_string(column_id);

    // Row 3 is longer than 65535 bytes and row 4 holds a two-byte UTF-8 character. The lengths of
    // xml_doc_val checked below are the characters of the values plus three for each value: 5 + 3
    // and 3 + 3 make 14 for row 1, 9 + 3 make 12 for row 4, and 3, 70000 and 2 characters make
    // 70014 for row 3.
    const std::vector<std::pair<LONG, std::string>> docs = {
        {1, "<?xml version=\"1.0\"?><book><title>Dunes</title><price>4.5</price></book>"},
        {2, ""}, // NULL
        {3, "<book><title>Big</title><note>" + std::string(70000, 'x') +
                "</note><price>99</price></book>"},
        {4, "<book><title>Pebbles \xc3\xa4</title></book>"},
    };
    ZE_STREAM s = nullptr;
    ASSERT_EQ(ZE_stream_create(c, &s), 0);
    // The names are writable arrays because the query description further down takes them as
    // WCHAR**; string literals would not convert to that.
    WCHAR c0[] = u"ID";
    WCHAR c1[] = u"DOC";
    WCHAR* names[] = {c0, c1};
    const WCHAR* columns[] = {c0, c1};
    ASSERT_EQ(ZE_stream_insert_tableW(s, u"cl_xml_t", 2, columns), 0);
    for (const auto& d : docs) {
        ZE_XMLDOCHANDLE h = doc(d.second);
        ASSERT_EQ(ZE_stream_set_integer(s, 1, &d.first), 0);
        // An empty text in the list means that no document is bound at all, so the row's column
        // becomes NULL. The handle made from the empty text is simply freed.
        ASSERT_EQ(ZE_stream_set_xml(s, 2, d.second.empty() ? nullptr : &h->stored), 0);
        EXPECT_EQ(ZE_stream_execute(s), 0) << d.first;
        ZE_xmldoc_free(h);
    }
    EXPECT_EQ(ZE_stream_free(s), 0);
    // Three different ids, three rows with a document, four rows in all: no two rows share a
    // document and the NULL row has none.
    EXPECT_EQ(rows("SELECT count(DISTINCT doc) || ':' || count(doc) || ':' || count(*) FROM "
                   "zel.cl_xml_t"),
              std::vector<std::string>{"3:3:4"});
    // The documents' ids come from the block the server drew, one after
    // the other; another connection's come from a block of its own (the
    // Oracle server draws 10 ids a block, the DB2 server 400).
    const LONG block = zelproduct::onDb2() ? 400 : 10;
    // This connection has drawn the first block, ids 1 up to the block size, so the next
    // connection starts right behind it: "11,12" for blocks of 10, "401,402" for blocks of 400.
    const std::string next = std::to_string(block + 1) + "," + std::to_string(block + 2);
    EXPECT_EQ(rows("SELECT string_agg(coalesce(doc::text, '-'), ',' ORDER BY id) FROM "
                   "zel.cl_xml_t"),
              std::vector<std::string>{"1,-,2,3"});
    {
        // The first connection stays open with most of its block unused. That the second one does
        // not go on with id 4 shows that blocks are not shared.
        ZE_CONNECTION other = connect();
        ASSERT_NE(other, nullptr);
        ZE_STREAM o = nullptr;
        ASSERT_EQ(ZE_stream_create(other, &o), 0);
        ASSERT_EQ(ZE_stream_insert_tableW(o, u"cl_xml_t", 2, columns), 0);
        for (LONG id = 5; id <= 6; ++id) {
            ZE_XMLDOCHANDLE h = doc("<book><title>More</title></book>");
            ASSERT_EQ(ZE_stream_set_integer(o, 1, &id), 0);
            ASSERT_EQ(ZE_stream_set_xml(o, 2, &h->stored), 0);
            EXPECT_EQ(ZE_stream_execute(o), 0) << id;
            ZE_xmldoc_free(h);
        }
        EXPECT_EQ(ZE_stream_free(o), 0);
        ZE_connection_free(other);
        EXPECT_EQ(rows("SELECT string_agg(doc::text, ',' ORDER BY id) FROM zel.cl_xml_t WHERE id "
                       ">= 5"),
                  std::vector<std::string>{next});
        // The two extra rows are taken out again so that the checks below see the original four. A
        // direct delete does not pass through the server, so the index rows and the documents are
        // removed by hand, with the index rows before the documents they point to. Ids above the
        // block size belong to the second connection.
        ASSERT_TRUE(raw("DELETE FROM zel.cl_xml_t WHERE id >= 5"));
        ASSERT_TRUE(raw("DELETE FROM zel.zel_xml_idx" + n + " WHERE zel_xml_id > " +
                        std::to_string(block)));
        ASSERT_TRUE(raw("DELETE FROM zel.zel_xml_doc" + n + " WHERE zel_xml_id > " +
                        std::to_string(block)));
    }
    // Each row names its own stored document.
    EXPECT_EQ(rows("SELECT t.id || ':' || (d.zel_xml_id IS NOT NULL) || ':' || "
                   "coalesce(length(d.xml_doc_val), 0) FROM zel.cl_xml_t t LEFT JOIN "
                   "zel.zel_xml_doc" +
                   n + " d ON d.zel_xml_id = t.doc ORDER BY t.id"),
              (std::vector<std::string>{"1:true:14", "2:false:0", "3:true:70014", "4:true:12"}));
    // The index rows as the documents say.
    EXPECT_EQ(
        rows("SELECT t.id || '=' || coalesce(i.double_tag::text, i.string_tag, i.text_tag) "
             "FROM zel.cl_xml_t t JOIN zel.zel_xml_idx" +
             n + " i ON i.zel_xml_id = t.doc ORDER BY 1"),
        (std::vector<std::string>{"1=4.5", "1=Dunes", "3=99", "3=Big", "4=Pebbles \xc3\xa4"}));

    ZE_QUERYINFO qi = nullptr;
    ASSERT_EQ(ZE_queryinfo_create(&qi), 0);
    WCHAR t0[] = u"CL_XML_T";
    WCHAR* tables[] = {t0};
    ASSERT_EQ(ZE_queryinfo_set_columnsW(qi, 2, names), 0);
    ASSERT_EQ(ZE_queryinfo_set_tablesW(qi, 1, tables, nullptr), 0);
    ASSERT_EQ(ZE_stream_create(c, &s), 0);
    ASSERT_EQ(ZE_stream_query_with_info(s, qi), 0);
    ASSERT_EQ(ZE_stream_execute(s), 0);
    std::vector<std::pair<LONG, std::string>> back;
    int rc = 0;
    // The loop stops at any code other than 0. The code is kept and compared with -4, the end of
    // the rows, after the loop, so an error during the fetch is not taken for the end.
    while ((rc = ZE_stream_fetch(s)) == 0) {
        LONG id = 0;
        ASSERT_EQ(ZE_stream_get_integer(s, 1, &id), 0);
        ZE_XMLDOCHANDLE h = nullptr;
        ASSERT_EQ(ZE_xmldoc_create(&h), 0);
        const int got = ZE_stream_get_xml(s, 2, &h->stored);
        // The code -1004 tells that the column is NULL. It is entered as an empty text, the same
        // way the list of documents writes it.
        if (got == -1004) {
            back.emplace_back(id, "");
        } else {
            EXPECT_EQ(got, 0) << id;
            LONG length = 0;
            // The length is asked for first because get_text writes into a buffer that the caller
            // has to supply in the right size. It counts bytes, as the comparison with the sent
            // bytes shows for row 4.
            ASSERT_EQ(ZE_xmldoc_get_length(h, &length), 0);
            std::string text(size_t(length), '\0');
            ASSERT_EQ(ZE_xmldoc_get_text(h, text.data()), 0);
            back.emplace_back(id, text);
        }
        ZE_xmldoc_free(h);
    }
    EXPECT_EQ(rc, -4);
    EXPECT_EQ(ZE_stream_free(s), 0);
    ZE_queryinfo_free(qi);
    // The query sets no order, so the rows are sorted by id before they are compared with the
    // list.
    std::sort(back.begin(), back.end());
    ASSERT_EQ(back.size(), docs.size());
    for (size_t i = 0; i < docs.size(); ++i) {
        EXPECT_EQ(back[i].first, docs[i].first);
        // Compared inside EXPECT_TRUE, so that a difference prints the size and not the 70000
        // characters of the document.
        EXPECT_TRUE(back[i].second == docs[i].second)
            << back[i].first << ": " << back[i].second.size() << " bytes";
    }
    ZE_xmlcolumninfo_free(col);
    ZE_xmlindexinfo_free(x);
}

// In a join of two tables the XML column is described as XML, whether
// named with its table or bare, and each row's document is read whole; the
// other table's integer column stays an integer.
TEST_F(ClXml, AJoinDescribesItsXmlColumnAsXmlAndReadsTheDocuments) {
    // Two tables, each with an XML column of the same name, are filled first. Then two queries
    // over the same join select the XML column of one table or the other.
    const ZE_COLUMN_DEFW defs[] = {zelclient::columnDef(u"ID", ZE_INT32_TYPE, 10, 0, 0)};
    ASSERT_EQ(ZE_table_createW(c, u"cl_xml_t", 1, defs, nullptr), 0);
    const ZE_COLUMN_DEFW names[] = {zelclient::columnDef(u"ID", ZE_INT32_TYPE, 10, 0, 0),
                                    zelclient::columnDef(u"NAME", ZE_STRING_TYPE, 20),
                                    zelclient::columnDef(u"PAGES", ZE_INT32_TYPE, 10)};
    ASSERT_EQ(ZE_table_createW(c, u"cl_xml_names", 3, names, nullptr), 0);
    // Both tables get an XML column "DOC" with documents of their own.
    using Docs = std::vector<std::pair<LONG, std::string>>;
    const Docs books = {
        {1, "<book><title>Dunes</title></book>"},
        {2, ""}, // NULL
        {3, "<book><title>Big</title><note>" + std::string(5000, 'x') + "</note></book>"},
    };
    // The NULL document is in row 3 here and in row 2 of the other table, so a query that read the
    // wrong table's documents would give a list that differs in more than the texts.
    const Docs labels = {{1, "<label>one</label>"}, {2, "<label>two</label>"}, {3, ""}};
    // The handles are gathered while the tables are set up and freed at the end of the test.
    std::vector<ZE_XMLCOLUMNINFO> made;
    std::vector<ZE_XMLINDEXINFO> indexes;
    const std::vector<std::pair<const char16_t*, const Docs*>> columnsOf = {
        {u"cl_xml_t", &books}, {u"cl_xml_names", &labels}};
    for (const auto& [table, docs] : columnsOf) {
        ZE_XMLCOLUMNINFO col = nullptr;
        ASSERT_EQ(ZE_xmlcolumninfo_create(&col), 0);
        made.push_back(col);
        ASSERT_EQ(ZE_xmlcolumninfo_set_xml_columnW(col, table, u"doc"), 0);
        // No document has an element /x, so the index stays without rows. The column needs no
        // matching index to be described and read.
        indexes.push_back(index((std::u16string(table) + u"_doc").c_str(), 2, {{u"/x", 1}}));
        ASSERT_EQ(ZE_xmlcolumninfo_set_index(col, indexes.back()), 0);
        ASSERT_EQ(ZE_xmlcolumn_create(c, col), 0);
        ZE_STREAM s = nullptr;
        ASSERT_EQ(ZE_stream_create(c, &s), 0);
        // The address of the list tells which table this pass fills. The names table takes three
        // columns and the other one the first two, so PAGES is passed over there.
        const bool names = docs == &labels;
        const WCHAR* columns[] = {u"ID", u"DOC", u"PAGES"};
        ASSERT_EQ(ZE_stream_insert_tableW(s, table, names ? 3 : 2, columns), 0);
        for (const auto& d : *docs) {
            ZE_XMLDOCHANDLE h = doc(d.second);
            // The page number follows from the id, row 2 having 20. The query loop uses this to
            // check that the joined values belong to the same row.
            const LONG pages = 10 * d.first;
            ASSERT_EQ(ZE_stream_set_integer(s, 1, &d.first), 0);
            ASSERT_EQ(ZE_stream_set_xml(s, 2, d.second.empty() ? nullptr : &h->stored), 0);
            if (names) {
                ASSERT_EQ(ZE_stream_set_integer(s, 3, &pages), 0);
            }
            EXPECT_EQ(ZE_stream_execute(s), 0) << d.first;
            ZE_xmldoc_free(h);
        }
        EXPECT_EQ(ZE_stream_free(s), 0);
    }
    WCHAR t0[] = u"CL_XML_T";
    WCHAR t1[] = u"CL_XML_NAMES";
    WCHAR* tables[] = {t0, t1};
    WCHAR join[] = u"CL_XML_T.ID = CL_XML_NAMES.ID";
    // The join condition is given as the where clause of the two tables. Since both have an ID
    // column, the names in it carry their tables.
    ZE_SQL_CONSTRUCTW construct{2, tables, join};
    // Each table's column by its qualified name (the other column bare).
    const std::vector<std::pair<std::vector<const WCHAR*>, const Docs*>> selects = {
        {{u"CL_XML_T.ID", u"CL_XML_T.DOC", u"CL_XML_NAMES.PAGES"}, &books},
        {{u"CL_XML_T.ID", u"CL_XML_NAMES.DOC", u"PAGES"}, &labels},
    };
    for (auto [items, docs] : selects) {
        SCOPED_TRACE(text(items[1]));
        ZE_STREAM s = nullptr;
        ASSERT_EQ(ZE_stream_create(c, &s), 0);
        ASSERT_EQ(ZE_stream_queryW(s, 3, items.data(), &construct), 0);
        ASSERT_EQ(ZE_stream_execute(s), 0);
        // The expected type for each place in the select list. Describing counts columns from 1
        // and the array from 0, hence the i - 1 below.
        const LONG types[] = {ZE_INT32_TYPE, ZE_XML_TYPE, ZE_INT32_TYPE};
        for (SHORT i = 1; i <= 3; ++i) {
            ZE_COLUMN_DEFW d{};
            ASSERT_EQ(ZE_stream_describe_columnW(s, i, &d), 0);
            EXPECT_EQ(d.zel_type, types[i - 1]) << i;
        }
        std::vector<std::pair<LONG, std::string>> back;
        int rc = 0;
        while ((rc = ZE_stream_fetch(s)) == 0) {
            LONG id = 0, pages = 0;
            ASSERT_EQ(ZE_stream_get_integer(s, 1, &id), 0);
            EXPECT_EQ(ZE_stream_get_integer(s, 3, &pages), 0);
            EXPECT_EQ(pages, 10 * id);
            ZE_XMLDOCHANDLE h = nullptr;
            ASSERT_EQ(ZE_xmldoc_create(&h), 0);
            const int got = ZE_stream_get_xml(s, 2, &h->stored);
            std::string body;
            // For a NULL document the body stays empty, which is how the lists above note it.
            if (got != -1004) {
                EXPECT_EQ(got, 0) << id;
                LONG length = 0;
                EXPECT_EQ(ZE_xmldoc_get_length(h, &length), 0);
                body.assign(size_t(length > 0 ? length : 0), '\0');
                if (length > 0) {
                    EXPECT_EQ(ZE_xmldoc_get_text(h, body.data()), 0);
                }
            }
            back.emplace_back(id, body);
            ZE_xmldoc_free(h);
        }
        EXPECT_EQ(rc, -4);
        EXPECT_EQ(ZE_stream_free(s), 0);
        std::sort(back.begin(), back.end());
        // Ids and documents are compared together, and a failure prints the number of rows instead
        // of their texts.
        EXPECT_TRUE(back == *docs) << back.size() << " rows";
    }
    for (ZE_XMLCOLUMNINFO col : made)
        ZE_xmlcolumninfo_free(col);
    for (ZE_XMLINDEXINFO x : indexes)
        ZE_xmlindexinfo_free(x);
}

// Rows with documents updated and deleted through the server: an update by
// a where clause gives every row it selects the new document (a row that had
// one keeps its id, one without gets a new id), an update to NULL takes the
// document away, deletes take the rows' documents along, and no document
// or index row is left without its row.
TEST_F(ClXml, RowsWithDocumentsAreUpdatedAndDeleted) {
    // Goes through the ways to change a stored document: by where clause, by row id, to NULL, and
    // by deleting the row. At the end it counts what is left in the document and index tables.
    const ZE_COLUMN_DEFW defs[] = {zelclient::columnDef(u"ID", ZE_INT32_TYPE, 10, 0, 0)};
    ASSERT_EQ(ZE_table_createW(c, u"cl_xml_t", 1, defs, nullptr), 0);
    ZE_XMLCOLUMNINFO col = nullptr;
    ASSERT_EQ(ZE_xmlcolumninfo_create(&col), 0);
    ASSERT_EQ(ZE_xmlcolumninfo_set_xml_columnW(col, u"cl_xml_t", u"doc"), 0);
    ZE_XMLINDEXINFO x = index(u"cl_xml_t_doc", 2, {{u"/book/title", 1}, {u"/book/price", 2}});
    ASSERT_EQ(ZE_xmlcolumninfo_set_index(col, x), 0);
    ASSERT_EQ(ZE_xmlcolumn_create(c, col), 0);
    ASSERT_EQ(ZE_xmlcolumn_get_infoW(c, u"cl_xml_t", u"DOC", col), 0);
    LONG column_id = 0;
    ASSERT_EQ(ZE_xmlcolumninfo_get_id(col, &column_id), 0);
    const std::string n = std::to_string(column_id);
    const std::string docTable = "zel.zel_xml_doc" + n, idxTable = "zel.zel_xml_idx" + n;
    // Rows are named by ID.
    ASSERT_TRUE(raw("UPDATE zel.table_registry SET rowid_column = 'ID', object_flags = "
                    "(object_flags::integer | 1) WHERE table_name = 'CL_XML_T'"));

    ZE_STREAM s = nullptr;
    ASSERT_EQ(ZE_stream_create(c, &s), 0);
    const WCHAR* columns[] = {u"ID", u"DOC"};
    ASSERT_EQ(ZE_stream_insert_tableW(s, u"cl_xml_t", 2, columns), 0);
    // Row 3 is stored without a document, so the update below meets both cases: rows that have a
    // document id and one that has none.
    for (LONG id = 1; id <= 4; ++id) {
        const std::string text = "<book><title>Old " + std::to_string(id) + "</title><price>" +
                                 std::to_string(id) + "</price></book>";
        ZE_XMLDOCHANDLE h = doc(text);
        ASSERT_EQ(ZE_stream_set_integer(s, 1, &id), 0);
        ASSERT_EQ(ZE_stream_set_xml(s, 2, id == 3 ? nullptr : &h->stored), 0);
        ASSERT_EQ(ZE_stream_execute(s), 0) << id;
        ZE_xmldoc_free(h);
    }
    EXPECT_EQ(ZE_stream_free(s), 0);
    // Each entry pairs a row with its document id, "3:-" for the row without one. The list is
    // taken again after the update to see which ids were kept.
    const std::vector<std::string> before =
        rows("SELECT id || ':' || coalesce(doc::text, '-') FROM zel.cl_xml_t ORDER BY id");
    ASSERT_EQ(before.size(), 4u);

    // Rows 1 to 3 get the new document.
    ASSERT_EQ(ZE_stream_create(c, &s), 0);
    const WCHAR* docColumn[] = {u"DOC"};
    // The where clause selects three rows while one document is bound, so a single execute has to
    // store it three times, under the id of each row.
    ASSERT_EQ(ZE_stream_update_tableW(s, u"cl_xml_t", 1, docColumn, u"ID <= 3"), 0);
    const std::string fresh = "<book><title>New Shore</title><price>7.5</price></book>";
    ZE_XMLDOCHANDLE h = doc(fresh);
    ASSERT_EQ(ZE_stream_set_xml(s, 1, &h->stored), 0);
    ASSERT_EQ(ZE_stream_execute(s), 0);
    ZE_xmldoc_free(h);
    EXPECT_EQ(ZE_stream_free(s), 0);
    const std::vector<std::string> after =
        rows("SELECT id || ':' || coalesce(doc::text, '-') FROM zel.cl_xml_t ORDER BY id");
    ASSERT_EQ(after.size(), 4u);
    // Rows 1 and 2 keep their document ids although the content is new, row 3 now has an id, and
    // row 4, which the clause left out, is unchanged.
    EXPECT_EQ(after[0], before[0]);
    EXPECT_EQ(after[1], before[1]);
    EXPECT_NE(after[2], "3:-");
    EXPECT_EQ(after[3], before[3]);
    // Each updated row has exactly the title and the price of the new document; an old value would
    // show up as an extra line. Row 4 keeps "Old 4" and its price 4.
    EXPECT_EQ(rows("SELECT t.id || '=' || coalesce(i.double_tag::text, i.text_tag) FROM "
                   "zel.cl_xml_t t JOIN " +
                   idxTable + " i ON i.zel_xml_id = t.doc ORDER BY 1"),
              (std::vector<std::string>{"1=7.5", "1=New Shore", "2=7.5", "2=New Shore", "3=7.5",
                                        "3=New Shore", "4=4", "4=Old 4"}));

    // Row 4's document replaced through the update-row form, in place.
    ASSERT_EQ(ZE_stream_create(c, &s), 0);
    // The row is named by its row id. ID was registered as the row id column above, so 4 means the
    // row whose ID is 4.
    LONG fid = 4;
    ASSERT_EQ(ZE_stream_update_rowW(s, u"cl_xml_t", &fid, 1, docColumn), 0);
    h = doc("<book><title>Far Coast</title><price>2.25</price></book>");
    ASSERT_EQ(ZE_stream_set_xml(s, 1, &h->stored), 0);
    ASSERT_EQ(ZE_stream_execute(s), 0);
    ZE_xmldoc_free(h);
    EXPECT_EQ(ZE_stream_free(s), 0);
    EXPECT_EQ(rows("SELECT id || ':' || coalesce(doc::text, '-') FROM zel.cl_xml_t WHERE id = 4"),
              std::vector<std::string>{after[3]});
    // Two rows, both with the new values, show that the index rows of the former document were
    // replaced and not added to.
    EXPECT_EQ(rows("SELECT coalesce(i.double_tag::text, i.text_tag) FROM zel.cl_xml_t t JOIN " +
                   idxTable + " i ON i.zel_xml_id = t.doc WHERE t.id = 4 ORDER BY 1"),
              (std::vector<std::string>{"2.25", "Far Coast"}));

    // Row 2 loses its document; rows 4 and 1 are deleted.
    ASSERT_EQ(ZE_stream_create(c, &s), 0);
    ASSERT_EQ(ZE_stream_update_tableW(s, u"cl_xml_t", 1, docColumn, u"ID = 2"), 0);
    // A null document is how the update sets the column to NULL; the row itself stays.
    ASSERT_EQ(ZE_stream_set_xml(s, 1, nullptr), 0);
    ASSERT_EQ(ZE_stream_execute(s), 0);
    // The stream is closed and not freed, because both deletes below go through the same stream.
    // They take effect by the call alone and need no execute.
    EXPECT_EQ(ZE_stream_close(s, 1), 0);
    EXPECT_EQ(ZE_stream_delete_rowW(s, u"cl_xml_t", 4), 0);
    EXPECT_EQ(ZE_stream_delete_from_tableW(s, u"cl_xml_t", u"ID = 1"), 0);
    EXPECT_EQ(ZE_stream_free(s), 0);
    // Rows 1 and 4 are deleted. Row 2 remains without a document, and row 3 holds the one it was
    // given by the first update.
    EXPECT_EQ(rows("SELECT id || ':' || (doc IS NOT NULL) FROM zel.cl_xml_t ORDER BY id"),
              (std::vector<std::string>{"2:false", "3:true"}));
    // One document in the table, and none without a row in the next check: together they say that
    // it is the document of row 3.
    EXPECT_EQ(rows("SELECT count(*) FROM " + docTable), std::vector<std::string>{"1"});
    EXPECT_EQ(rows("SELECT count(*) FROM " + docTable +
                   " d WHERE NOT EXISTS (SELECT 1 FROM "
                   "zel.cl_xml_t t WHERE t.doc = d.zel_xml_id)"),
              std::vector<std::string>{"0"});
    // The same check one step further down, as an index row could outlive its document.
    EXPECT_EQ(rows("SELECT count(*) FROM " + idxTable + " i WHERE NOT EXISTS (SELECT 1 FROM " +
                   docTable + " d WHERE d.zel_xml_id = i.zel_xml_id)"),
              std::vector<std::string>{"0"});
    ZE_xmlcolumninfo_free(col);
    ZE_xmlindexinfo_free(x);
}

// A row's XML column set together with its other columns: the update-row
// form gives a row without a document a new one and takes a row's document
// away with NULL in the same change of the row; an update by a where clause
// sets the column NULL on every row it selects; a row whose change the
// database refuses keeps its values and leaves no document behind.
TEST_F(ClXml, DocumentsChangeWithTheRowsOtherColumns) {
    // Here the document changes along with an ordinary column. Both have to change in the same
    // step or not at all, and the unique index made below serves to force a failure.
    const ZE_COLUMN_DEFW defs[] = {zelclient::columnDef(u"ID", ZE_INT32_TYPE, 10, 0, 0),
                                   zelclient::columnDef(u"NAME", ZE_STRING_TYPE, 8, 0, 1)};
    ASSERT_EQ(ZE_table_createW(c, u"cl_xml_t", 2, defs, nullptr), 0);
    ZE_XMLCOLUMNINFO col = nullptr;
    ASSERT_EQ(ZE_xmlcolumninfo_create(&col), 0);
    ASSERT_EQ(ZE_xmlcolumninfo_set_xml_columnW(col, u"cl_xml_t", u"doc"), 0);
    ZE_XMLINDEXINFO x = index(u"cl_xml_t_doc", 2, {{u"/book/title", 1}});
    ASSERT_EQ(ZE_xmlcolumninfo_set_index(col, x), 0);
    ASSERT_EQ(ZE_xmlcolumn_create(c, col), 0);
    ASSERT_EQ(ZE_xmlcolumn_get_infoW(c, u"cl_xml_t", u"DOC", col), 0);
    LONG column_id = 0;
    ASSERT_EQ(ZE_xmlcolumninfo_get_id(col, &column_id), 0);
    const std::string n = std::to_string(column_id);
    const std::string docTable = "zel.zel_xml_doc" + n, idxTable = "zel.zel_xml_idx" + n;
    // The update-row form finds its row by the registered row id column, so the registration is
    // made to name ID before that form is used.
    ASSERT_TRUE(raw("UPDATE zel.table_registry SET rowid_column = 'ID', object_flags = "
                    "(object_flags::integer | 1) WHERE table_name = 'CL_XML_T'"));
    ZE_STREAM s = nullptr;
    ASSERT_EQ(ZE_stream_create(c, &s), 0);
    const WCHAR* all[] = {u"ID", u"NAME", u"DOC"};
    ASSERT_EQ(ZE_stream_insert_tableW(s, u"cl_xml_t", 3, all), 0);
    for (LONG id = 1; id <= 5; ++id) {
        ZE_XMLDOCHANDLE h = doc("<book><title>Old " + std::to_string(id) + "</title></book>");
        std::u16string name = u"n";
        // Gives the names n1 to n5. They must differ, or the unique index below could not be
        // created, and the one-digit sum is right for ids up to 9.
        name += char16_t(u'0' + id);
        ASSERT_EQ(ZE_stream_set_integer(s, 1, &id), 0);
        ASSERT_EQ(ZE_stream_set_stringW(s, 2, name.c_str()), 0);
        // Rows 3 and 4 start without a document.
        ASSERT_EQ(ZE_stream_set_xml(s, 3, id == 3 || id == 4 ? nullptr : &h->stored), 0);
        ASSERT_EQ(ZE_stream_execute(s), 0) << id;
        ZE_xmldoc_free(h);
    }
    EXPECT_EQ(ZE_stream_free(s), 0);
    // Made directly in the database after the rows are in. It makes the database itself refuse a
    // name that is already taken, which the change of row 4 relies on.
    ASSERT_TRUE(raw("CREATE UNIQUE INDEX cl_xml_t_name ON zel.cl_xml_t (name)"));
    const WCHAR* pair[] = {u"NAME", u"DOC"};
    // One row's name and document by the update-row form; null: NULL.
    auto updateRow = [&](LONG id, const char16_t* name, const char* title) {
        // The result of the execute is returned and not checked, since one of the calls is meant
        // to fail. The steps around it must succeed in either case.
        ZE_STREAM u = nullptr;
        EXPECT_EQ(ZE_stream_create(c, &u), 0);
        EXPECT_EQ(ZE_stream_update_rowW(u, u"cl_xml_t", &id, 2, pair), 0);
        EXPECT_EQ(ZE_stream_set_stringW(u, 1, name), 0);
        ZE_XMLDOCHANDLE h = title != nullptr
                                ? doc("<book><title>" + std::string(title) + "</title></book>")
                                : nullptr;
        EXPECT_EQ(ZE_stream_set_xml(u, 2, h != nullptr ? &h->stored : nullptr), 0);
        // Kept until the document and the stream have been freed, so a refused change leaves no
        // handles behind.
        const int rc = ZE_stream_execute(u);
        if (h != nullptr)
            ZE_xmldoc_free(h);
        EXPECT_EQ(ZE_stream_free(u), 0);
        return rc;
    };
    // Row 3 had no document and gets one, and row 1 loses the one it had; each gets a new name in
    // the same update.
    EXPECT_EQ(updateRow(3, u"three", "New Three"), 0);
    EXPECT_EQ(updateRow(1, u"one", nullptr), 0);
    // A name row 3 holds: the database refuses the change of row 4.
    EXPECT_NE(updateRow(4, u"three", "Never"), 0);
    // Row 2 loses its document by a where clause, with a new name.
    ASSERT_EQ(ZE_stream_create(c, &s), 0);
    ASSERT_EQ(ZE_stream_update_tableW(s, u"cl_xml_t", 2, pair, u"ID = 2"), 0);
    ASSERT_EQ(ZE_stream_set_stringW(s, 1, u"two"), 0);
    ASSERT_EQ(ZE_stream_set_xml(s, 2, nullptr), 0);
    ASSERT_EQ(ZE_stream_execute(s), 0);
    EXPECT_EQ(ZE_stream_free(s), 0);
    // Row 4 still reads n4 without a title: neither the name nor the document of the refused
    // change has remained. The outer join keeps the rows without index entries in the list.
    EXPECT_EQ(rows("SELECT t.id || ':' || t.name || ':' || coalesce(i.text_tag, '-') FROM "
                   "zel.cl_xml_t t LEFT JOIN " +
                   idxTable + " i ON i.zel_xml_id = t.doc ORDER BY t.id"),
              (std::vector<std::string>{"1:one:-", "2:two:-", "3:three:New Three", "4:n4:-",
                                        "5:n5:Old 5"}));
    // The dash in the list above stands for a missing index row. This looks at the column itself,
    // so a row that held an id without any index entry would show.
    EXPECT_EQ(rows("SELECT id::text FROM zel.cl_xml_t WHERE doc IS NULL ORDER BY id"),
              (std::vector<std::string>{"1", "2", "4"}));
    // Exactly the documents the rows name, with their index rows.
    EXPECT_EQ(rows("SELECT count(*) FROM " + docTable +
                   " d WHERE NOT EXISTS (SELECT 1 FROM "
                   "zel.cl_xml_t t WHERE t.doc = d.zel_xml_id)"),
              std::vector<std::string>{"0"});
    // The two documents are those of rows 3 and 5. A document stored for the refused change of row
    // 4 would make it three.
    EXPECT_EQ(rows("SELECT count(*) FROM " + docTable), std::vector<std::string>{"2"});
    EXPECT_EQ(rows("SELECT count(*) FROM " + idxTable + " i WHERE NOT EXISTS (SELECT 1 FROM " +
                   docTable + " d WHERE d.zel_xml_id = i.zel_xml_id)"),
              std::vector<std::string>{"0"});
    ZE_xmlcolumninfo_free(col);
    ZE_xmlindexinfo_free(x);
}

// A query constrained by an XPath expression on the XML column returns the
// rows whose documents the expression selects; an expression the server
// cannot take is refused with its code.
TEST_F(ClXml, QueriesWithXpathConstraintsReturnTheSelectedRows) {
    // The same table is queried with a series of expressions, and the ids that come back are
    // compared with those worked out from the titles and prices below.
    const ZE_COLUMN_DEFW defs[] = {zelclient::columnDef(u"ID", ZE_INT32_TYPE, 10, 0, 0)};
    ASSERT_EQ(ZE_table_createW(c, u"cl_xml_t", 1, defs, nullptr), 0);
    ZE_XMLCOLUMNINFO col = nullptr;
    ASSERT_EQ(ZE_xmlcolumninfo_create(&col), 0);
    ASSERT_EQ(ZE_xmlcolumninfo_set_xml_columnW(col, u"cl_xml_t", u"doc"), 0);
    ZE_XMLINDEXINFO x = index(u"cl_xml_t_doc", 2, {{u"/book/title", 1}, {u"/book/price", 2}});
    ASSERT_EQ(ZE_xmlcolumninfo_set_index(col, x), 0);
    ASSERT_EQ(ZE_xmlcolumn_create(c, col), 0);
    ZE_STREAM s = nullptr;
    ASSERT_EQ(ZE_stream_create(c, &s), 0);
    const WCHAR* columns[] = {u"ID", u"DOC"};
    ASSERT_EQ(ZE_stream_insert_tableW(s, u"cl_xml_t", 2, columns), 0);
    // With the titles from the loop the rows are: 1 Sea 4, 2 Hill 12, 3 Sea 30, 4 Hill 7. The
    // expected lists below follow from this table.
    const double prices[] = {4, 12, 30, 7};
    for (LONG id = 1; id <= 4; ++id) {
        const std::string text = "<book><title>" + std::string(id % 2 ? "Sea" : "Hill") +
                                 " Tales</title><price>" + std::to_string(prices[id - 1]) +
                                 "</price></book>";
        ZE_XMLDOCHANDLE h = doc(text);
        ASSERT_EQ(ZE_stream_set_integer(s, 1, &id), 0);
        ASSERT_EQ(ZE_stream_set_xml(s, 2, &h->stored), 0);
        ASSERT_EQ(ZE_stream_execute(s), 0) << id;
        ZE_xmldoc_free(h);
    }
    EXPECT_EQ(ZE_stream_free(s), 0);
    // Runs one query and returns the sorted ids. The code goes out through rc and is that of the
    // query or of the execute; a refused expression skips the fetch and gives an empty list.
    // Callers check both, because an empty list can also be a proper answer.
    auto query = [&](const char16_t* xpath, int* rc) {
        std::vector<LONG> ids;
        ZE_QUERYINFO qi = nullptr;
        EXPECT_EQ(ZE_queryinfo_create(&qi), 0);
        WCHAR c0[] = u"ID";
        WCHAR* names[] = {c0};
        WCHAR t0[] = u"CL_XML_T";
        WCHAR* tables[] = {t0};
        EXPECT_EQ(ZE_queryinfo_set_columnsW(qi, 1, names), 0);
        EXPECT_EQ(ZE_queryinfo_set_tablesW(qi, 1, tables, nullptr), 0);
        // The constraint names its table and column separately, while the select list holds the ID
        // alone. The XML column need not be selected to be searched.
        EXPECT_EQ(ZE_queryinfo_set_xpath_constraintW(qi, u"CL_XML_T", u"DOC", xpath), 0);
        ZE_STREAM q = nullptr;
        EXPECT_EQ(ZE_stream_create(c, &q), 0);
        *rc = ZE_stream_query_with_info(q, qi);
        if (*rc == 0)
            *rc = ZE_stream_execute(q);
        while (*rc == 0 && ZE_stream_fetch(q) == 0) {
            LONG id = 0;
            EXPECT_EQ(ZE_stream_get_integer(q, 1, &id), 0);
            ids.push_back(id);
        }
        EXPECT_EQ(ZE_stream_free(q), 0);
        ZE_queryinfo_free(qi);
        std::sort(ids.begin(), ids.end());
        return ids;
    };
    int rc = 0;
    // Of the prices 4, 12, 30 and 7, those between 5 and 20 are 12 and 7, in rows 2 and 4.
    EXPECT_EQ(query(u"/book[price > 5 AND price < 20]", &rc), (std::vector<LONG>{2, 4}));
    EXPECT_EQ(rc, 0);
    // The word 'sea' finds the titles written "Sea" in rows 1 and 3, so case does not count, and
    // the price 7 adds row 4.
    EXPECT_EQ(query(u"/book[CONTAINS(title, 'sea')] OR /book[price = 7]", &rc),
              (std::vector<LONG>{1, 3, 4}));
    EXPECT_EQ(rc, 0);
    // A search in the whole text of the document, not in one tag. "Hill" stands in the titles of
    // the even rows.
    EXPECT_EQ(query(u"//*[CONTAINS(., 'hill')]", &rc), (std::vector<LONG>{2, 4}));
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(query(u"/book/title", &rc), (std::vector<LONG>{1, 2, 3, 4}));
    EXPECT_EQ(rc, 0);
    // The first two conditions hold for all four rows, so the price decides: 4 and 7 are below 10,
    // which leaves rows 1 and 4.
    EXPECT_EQ(query(u"/book[price] AND //*[CONTAINS(., 'tales')] AND /book[price < 10]", &rc),
              (std::vector<LONG>{1, 4}));
    EXPECT_EQ(rc, 0);
    // The fetch is not reached when the expression is refused, so the empty list is to be read
    // together with the -345.
    EXPECT_TRUE(query(u"/book//a//b[c = 1]", &rc).empty());
    EXPECT_EQ(rc, -345);
    ZE_xmlcolumninfo_free(col);
    ZE_xmlindexinfo_free(x);
}

// Rebuilding a table's XML indexes (alone, and with every index of the
// table) answers 0 and leaves the documents found by their words as before.
// On the Oracle layer the dictionary lists the column's two text indexes as
// the database's text index type, and the rebuild optimises them: entries
// new documents left waiting in a text index's pending list are merged by
// the rebuild (none waits after it), while inserts alone leave some waiting.
TEST_F(ClXml, RebuildingATablesXmlIndexesOptimisesItsTextIndexes) {
    // Row 1 comes from the shared helper, later rows from the lambda below, in small groups around
    // each rebuild, so that every rebuild has fresh entries to deal with.
    ZE_XMLCOLUMNINFO col = nullptr;
    ASSERT_EQ(ZE_xmlcolumninfo_create(&col), 0);
    ZE_XMLINDEXINFO x = index(u"cl_xml_t_doc", 2, {{u"/book/title", 1}, {u"/book/price", 2}});
    const LONG n =
        columnWithOneDocument(col, x, "<book><title>Sea Tales</title><price>4</price></book>");
    ASSERT_GT(n, 0);
    const std::string id = std::to_string(n);
    const bool oracle = !zelproduct::onDb2();
    // The lambda returns nothing, which lets it use ASSERT. Such a failure leaves just the lambda,
    // so the calls are wrapped in ASSERT_NO_FATAL_FAILURE to end the test as well.
    auto insert = [&](LONG from, LONG to) {
        ZE_STREAM s = nullptr;
        ASSERT_EQ(ZE_stream_create(c, &s), 0);
        const WCHAR* columns[] = {u"ID", u"DOC"};
        ASSERT_EQ(ZE_stream_insert_tableW(s, u"cl_xml_t", 2, columns), 0);
        // Odd rows are called Sea, which row 1 from the helper fits, and even rows Hill. The
        // number is joined to its word, so "number5" is a single word that occurs in row 5 alone.
        for (LONG r = from; r <= to; ++r) {
            const std::string text = "<book><title>" + std::string(r % 2 ? "Sea" : "Hill") +
                                     " Tales number" + std::to_string(r) +
                                     "</title><price>7</price></book>";
            ZE_XMLDOCHANDLE h = doc(text);
            ASSERT_EQ(ZE_stream_set_integer(s, 1, &r), 0);
            ASSERT_EQ(ZE_stream_set_xml(s, 2, &h->stored), 0);
            ASSERT_EQ(ZE_stream_execute(s), 0) << r;
            ZE_xmldoc_free(h);
        }
        EXPECT_EQ(ZE_stream_free(s), 0);
    };
    // Returns the sorted ids of the rows an expression selects. Unlike the insert it expects
    // success itself, as none of the expressions used with it is meant to be refused.
    auto found = [&](const char16_t* xpath) {
        std::vector<LONG> ids;
        ZE_QUERYINFO qi = nullptr;
        EXPECT_EQ(ZE_queryinfo_create(&qi), 0);
        WCHAR c0[] = u"ID";
        WCHAR* names[] = {c0};
        WCHAR t0[] = u"CL_XML_T";
        WCHAR* tables[] = {t0};
        EXPECT_EQ(ZE_queryinfo_set_columnsW(qi, 1, names), 0);
        EXPECT_EQ(ZE_queryinfo_set_tablesW(qi, 1, tables, nullptr), 0);
        EXPECT_EQ(ZE_queryinfo_set_xpath_constraintW(qi, u"CL_XML_T", u"DOC", xpath), 0);
        ZE_STREAM q = nullptr;
        EXPECT_EQ(ZE_stream_create(c, &q), 0);
        int rc = ZE_stream_query_with_info(q, qi);
        if (rc == 0)
            rc = ZE_stream_execute(q);
        EXPECT_EQ(rc, 0);
        while (rc == 0 && ZE_stream_fetch(q) == 0) {
            LONG r = 0;
            EXPECT_EQ(ZE_stream_get_integer(q, 1, &r), 0);
            ids.push_back(r);
        }
        EXPECT_EQ(ZE_stream_free(q), 0);
        ZE_queryinfo_free(qi);
        std::sort(ids.begin(), ids.end());
        return ids;
    };
    // Pages the text index `name` still has waiting, merged by the call.
    auto waiting = [&](const std::string& name) {
        // The PostgreSQL function merges the waiting entries itself and returns the number of
        // pages it took off the list. Asking therefore empties the list, and each further check
        // needs new inserts before it to mean anything.
        return rows("SELECT gin_clean_pending_list('zel." + name + "'::regclass) > 0");
    };
    // The catalogue's columns joined by a bar, in order of the index name. For column id 7 the
    // first is "XMLDOCIX7_TX|DOMAIN|CTXSYS.CONTEXT", the text index of the documents, followed by
    // that of the index table.
    const std::vector<std::string> texts = {"XMLDOCIX" + id + "_TX|DOMAIN|CTXSYS.CONTEXT",
                                            "XMLIX" + id + "_TX|DOMAIN|CTXSYS.CONTEXT"};
    if (oracle) {
        EXPECT_EQ(rows("SELECT index_name, index_type, ityp_owner || '.' || ityp_name FROM "
                       "oracompat.all_indexes WHERE owner = 'ZEL' AND table_name IN "
                       "('ZEL_XML_DOC" +
                       id + "', 'ZEL_XML_IDX" + id + "') AND index_type = 'DOMAIN' ORDER BY 1"),
                  texts);
    }
    ASSERT_NO_FATAL_FAILURE(insert(2, 3));
    if (oracle) {
        // Inserts leave entries waiting.
        EXPECT_EQ(waiting("xmldocix" + id + "_tx"), (std::vector<std::string>{"t"}));
    }
    const LONG kXml = 0x8, kEveryIndex = 0x10; // the rebuild's index families
    // One rebuild with its families of indexes and the rows to insert just before it. The ranges 4
    // to 5 and 6 to 7 follow on the rows already present, so to is also the number of rows in the
    // table.
    struct Mask {
        LONG mask;
        LONG from, to;
    };
    for (const Mask& m : {Mask{kXml, 4, 5}, Mask{kXml | kEveryIndex, 6, 7}}) {
        SCOPED_TRACE(m.mask);
        // These rows leave new entries waiting. Without them the lists would already be empty from
        // the earlier check, and the "f" below would say nothing about the rebuild.
        ASSERT_NO_FATAL_FAILURE(insert(m.from, m.to));
        EXPECT_EQ(ZE_table_rebuild_indexW(c, u"cl_xml_t", m.mask), 0);
        if (oracle) {
            // Both text indexes have to be merged, the one over the whole documents and the one
            // over the values of the tags.
            for (const char* name : {"xmldocix", "xmlix"})
                EXPECT_EQ(waiting(name + id + "_tx"), (std::vector<std::string>{"f"})) << name;
        }
        std::vector<LONG> hill, all;
        // The expected ids grow with the rows: after the first rebuild hill is 2 and 4, after the
        // second 2, 4 and 6.
        for (LONG r = 1; r <= m.to; ++r) {
            all.push_back(r);
            if (r % 2 == 0)
                hill.push_back(r);
        }
        EXPECT_EQ(found(u"//*[CONTAINS(., 'hill')]"), hill);
        EXPECT_EQ(found(u"/book[CONTAINS(title, 'tales')]"), all);
        // Row 5 is inserted right before the first rebuild, so this word is one that the rebuild
        // has just merged. It must be found then and still be found after the second.
        EXPECT_EQ(found(u"//*[CONTAINS(., 'number5')]"),
                  m.to >= 5 ? std::vector<LONG>{5} : std::vector<LONG>{});
    }
    ZE_xmlcolumninfo_free(col);
    ZE_xmlindexinfo_free(x);
}

// Each form of an XPath constraint selects the same rows on each product:
// bare paths, elements without values, descendant steps, word searches of
// a tag and of the whole text, whole texts, varchar comparisons, location
// aliases and groups of conditions; a document-property constraint selects
// the rows whose documents have tag conflicts; a constraint on a column
// that is no XML column is refused.
TEST_F(ClXml, EachXpathFormSelectsItsRowsAndPropertiesTheirConflicts) {
    const ZE_COLUMN_DEFW defs[] = {zelclient::columnDef(u"ID", ZE_INT32_TYPE, 10, 0, 0)};
    ASSERT_EQ(ZE_table_createW(c, u"cl_xml_t", 1, defs, nullptr), 0);
    ZE_XMLCOLUMNINFO col = nullptr;
    ASSERT_EQ(ZE_xmlcolumninfo_create(&col), 0);
    ASSERT_EQ(ZE_xmlcolumninfo_set_xml_columnW(col, u"cl_xml_t", u"doc"), 0);
    // The tags cover the three types: text for title and theme, numbers for pubdate and
    // fee_amount, a string for the attribute kind. What the expressions can find by path is
    // limited to these five.
    ZE_XMLINDEXINFO x = index(u"cl_xml_t_md", 2,
                              {{u"/md/idinfo/citation/title", 1},
                               {u"/md/idinfo/citation/pubdate", 2},
                               {u"/md/idinfo/keywords/theme", 1},
                               {u"/md/dist/fee_amount", 2},
                               {u"/md/dist/@kind", 3}});
    // The aliases count from 1 in tag order: 1 is the title, 2 the pubdate, 3 the theme. The
    // location_alias expressions below refer to these numbers. They are set before the index is
    // handed to the column.
    for (LONG i = 0; i < x->num_tags; ++i)
        x->tags[i].alias = i + 1;
    ASSERT_EQ(ZE_xmlcolumninfo_set_index(col, x), 0);
    ASSERT_EQ(ZE_xmlcolumn_create(c, col), 0);
    // A document's id is its place in the list, counted from 1. Each lacks something the others
    // have: 2 has no dist, 3 no pubdate, 4 none of the indexed tags, and 5 has a fee that cannot
    // be indexed as a number.
    const std::vector<std::string> docs = {
        "<md><idinfo><citation><title>Lakes of the North</title><pubdate>1999</pubdate>"
        "</citation><keywords><theme>water</theme><theme>Hydrography</theme></keywords></idinfo>"
        "<dist kind='Online'><fee_amount>0</fee_amount></dist></md>",
        "<md><idinfo><citation><title>Roads</title><pubdate>2004</pubdate></citation><keywords>"
        "<theme>transport</theme></keywords></idinfo></md>",
        "<md><idinfo><citation><title>Route66 Towns</title></citation></idinfo>"
        "<dist kind='paper'><fee_amount>12</fee_amount></dist></md>",
        "<md><note>nothing indexed here but its text: river water</note></md>",
        // A fee that is no number: a tag conflict.
        "<md><dist><fee_amount>free</fee_amount></dist></md>",
    };
    ZE_STREAM s = nullptr;
    ASSERT_EQ(ZE_stream_create(c, &s), 0);
    const WCHAR* columns[] = {u"ID", u"DOC"};
    ASSERT_EQ(ZE_stream_insert_tableW(s, u"cl_xml_t", 2, columns), 0);
    for (LONG id = 1; id <= LONG(docs.size()); ++id) {
        ZE_XMLDOCHANDLE h = doc(docs[id - 1]);
        ASSERT_EQ(ZE_stream_set_integer(s, 1, &id), 0);
        ASSERT_EQ(ZE_stream_set_xml(s, 2, &h->stored), 0);
        const int rc = ZE_stream_execute(s);
        // The document with the fee "free" may be answered with -332 for its tag conflict. The row
        // is stored all the same, as the searches below find row 5, so both codes count as
        // success.
        EXPECT_TRUE(rc == 0 || rc == -332) << id << " " << rc;
        ZE_xmldoc_free(h);
    }
    EXPECT_EQ(ZE_stream_free(s), 0);
    // The rows a query of the table constrained so returns.
    std::string detail; // the detail text of the last refused query's error record
    // Takes an expression, a document property or both; a null expression or a property of 0
    // leaves that constraint out. It returns the sorted ids, the code through rc, and the text of
    // a refusal in detail.
    auto query = [&](const char16_t* column, const char16_t* xpath, LONG property, int* rc) {
        std::vector<LONG> ids;
        ZE_QUERYINFO qi = nullptr;
        EXPECT_EQ(ZE_queryinfo_create(&qi), 0);
        WCHAR c0[] = u"ID";
        WCHAR* names[] = {c0};
        WCHAR t0[] = u"CL_XML_T";
        WCHAR* tables[] = {t0};
        EXPECT_EQ(ZE_queryinfo_set_columnsW(qi, 1, names), 0);
        EXPECT_EQ(ZE_queryinfo_set_tablesW(qi, 1, tables, nullptr), 0);
        if (xpath != nullptr) {
            EXPECT_EQ(ZE_queryinfo_set_xpath_constraintW(qi, u"CL_XML_T", column, xpath), 0);
        }
        if (property != 0) {
            EXPECT_EQ(ZE_queryinfo_set_xml_doc_propertyW(qi, u"CL_XML_T", column, property), 0);
        }
        ZE_STREAM q = nullptr;
        EXPECT_EQ(ZE_stream_create(c, &q), 0);
        *rc = ZE_stream_query_with_info(q, qi);
        if (*rc == 0)
            *rc = ZE_stream_execute(q);
        while (*rc == 0 && ZE_stream_fetch(q) == 0) {
            LONG id = 0;
            EXPECT_EQ(ZE_stream_get_integer(q, 1, &id), 0);
            ids.push_back(id);
        }
        // Cleared on every call, so a text from an earlier refusal cannot be taken for the present
        // one.
        detail.clear();
        if (*rc != 0) {
            ZE_ERRORW e = {};
            // The error record belongs to the stream and is read before the stream is freed below.
            EXPECT_EQ(ZE_stream_get_ext_errorW(q, &e), 0);
            for (const WCHAR* p = e.err_msg2; *p != 0; ++p)
                detail += static_cast<char>(*p < 128 ? *p : '?');
        }
        EXPECT_EQ(ZE_stream_free(q), 0);
        ZE_queryinfo_free(qi);
        std::sort(ids.begin(), ids.end());
        return ids;
    };
    // Some results follow from the index. /md[note] finds nothing although document 4 has a note,
    // because that path is no tag, and /md/dist[fee_amount] leaves out document 5, whose fee is
    // not indexed. The condition title != 'roads' gives 1 and 3: case is ignored, and documents
    // without a title are not selected.
    const struct {
        // Word searches match whole words next to each other: 'route66' finds "Route66 Towns" but
        // 'route' does not, and 'lakes north' fails where 'of the north' succeeds. In the string
        // tag kind, 'pap' does match "paper". Two CONTAINS on theme joined by AND must hold for
        // the same theme element, so document 1, with water and Hydrography in two of them, is not
        // selected.
        const char16_t* xpath;
        // The ids in ascending order, as the query returns them sorted. An empty list here stands
        // for a valid expression that selects nothing, not for a refusal; the loop checks that the
        // code is 0 as well.
        std::vector<LONG> want;
    } cases[] = {
        {u"/md/idinfo/keywords/theme", {1, 2}},
        {u"/md/idinfo", {1, 2, 3}},
        {u"/md/dist[fee_amount]", {1, 3}},
        {u"/md[dist]", {1, 3}},
        {u"/md[note]", {}},
        {u"//theme[CONTAINS(., 'water')]", {1}},
        {u"//keywords[CONTAINS(theme, 'transport')]", {2}},
        {u"/md//fee_amount[. > 5]", {3}},
        {u"//fee_amount", {1, 3}},
        {u"//*", {1, 2, 3, 4, 5}},
        {u"//*[CONTAINS(., 'river')]", {4}},
        {u"//*[Contains (. , \"water\")]", {1, 4}},
        {u"//*[CONTAINS(., 'route66')]", {3}},
        {u"//*[CONTAINS(., 'route')]", {}},
        {u"//*[CONTAINS(., 'lakes north')]", {}},
        {u"//*[CONTAINS(., 'of the north')]", {1}},
        {u"//*[. = 2004]", {2}},
        {u"/md/idinfo/citation[title = 'Roads']", {2}},
        {u"/md/idinfo/citation[title != 'roads']", {1, 3}},
        {u"location_alias(2) > 2000", {2}},
        {u"location_alias(3)", {1, 2}},
        {u"location_alias(1) = \"Roads\"", {2}},
        {u"/md/idinfo/citation[(pubdate > 1990 AND pubdate < 2000)]", {1}},
        {u"/md/idinfo/citation[(pubdate > 1990 AND pubdate < 2000) OR CONTAINS(title, 'towns')]",
         {1, 3}},
        {u"/md/dist[fee_amount = 0L]", {1}},
        {u"/md/dist[@kind = 'ONLINE']", {1}},
        {u"/md/dist[CONTAINS(@kind, 'pap')]", {3}},
        {u"/md/dist[@kind != 'paper']", {1}},
        {u"(/md/dist[fee_amount > 1] OR /md/idinfo/citation[pubdate = 2004]) AND /md/idinfo",
         {2, 3}},
        {u"/md/idinfo/keywords[CONTAINS(theme, 'water') OR CONTAINS(theme, 'transport')]", {1, 2}},
        {u"/md/idinfo/keywords[CONTAINS(theme, 'water') AND CONTAINS(theme, 'hydrography')]", {}},
        {u"/md/idinfo/citation[pubdate!=1999]", {2}},
        {u"/md/idinfo/citation[title AND pubdate > 2000]", {2}},
        {u"/md/idinfo/citation[title = \"it's\"]", {}},
        {u"/md/dist[@kind = \"x' OR 'a' = 'a\"]", {}},
    };
    // The last two cases have quotes of the other kind inside the literal. They must be compared
    // as ordinary characters, so they select no row and raise no error.
    for (const auto& k : cases) {
        int rc = 0;
        EXPECT_EQ(query(u"DOC", k.xpath, 0, &rc), k.want) << text(k.xpath);
        EXPECT_EQ(rc, 0) << text(k.xpath);
    }
    int rc = 0;
    // The document whose fee is no number, alone and with a constraint.
    EXPECT_EQ(query(u"DOC", nullptr, 1, &rc), (std::vector<LONG>{5}));
    EXPECT_EQ(rc, 0);
    // Both constraints must hold. Row 5 has the conflict, but its fee has no index row for
    // //fee_amount to find, and the rows that have one are without conflict.
    EXPECT_TRUE(query(u"DOC", u"//fee_amount", 1, &rc).empty());
    EXPECT_EQ(rc, 0);
    // What the search does not take, and a column that is no XML column.
    EXPECT_TRUE(query(u"DOC", u"/md/idinfo[(pubdate = 1 OR pubdate = 2)]", 0, &rc).empty());
    EXPECT_EQ(rc, -345);
    EXPECT_EQ(detail, "[Incorrect xpath predicate token.]");
    // Ordering comparisons are accepted for the numeric tags; on the title, a text tag, the server
    // answers -346. That differs from the -345 above, which is for an expression it cannot parse.
    EXPECT_TRUE(query(u"DOC", u"/md/idinfo/citation[title > 'a']", 0, &rc).empty());
    EXPECT_EQ(rc, -346);
    EXPECT_EQ(detail, "[Xpath expression not supported in the current release.]");
    EXPECT_TRUE(query(u"DOC", u"/md/*/title", 0, &rc).empty());
    EXPECT_EQ(rc, -346);
    EXPECT_EQ(detail, "[Xpath expression not supported in the current release.]");
    EXPECT_TRUE(query(u"ID", u"/md", 0, &rc).empty());
    EXPECT_EQ(rc, -343);
    // A constraint on the XML column of a table the query does not read.
    ASSERT_EQ(ZE_table_createW(c, u"cl_xml_names", 1, defs, nullptr), 0);
    // This second column is properly made and could be searched on its own, so the refusal below
    // can come only from its table not being among those the query reads.
    ZE_XMLCOLUMNINFO other = nullptr;
    ASSERT_EQ(ZE_xmlcolumninfo_create(&other), 0);
    ASSERT_EQ(ZE_xmlcolumninfo_set_xml_columnW(other, u"cl_xml_names", u"doc"), 0);
    ASSERT_EQ(ZE_xmlcolumn_create(c, other), 0);
    ZE_xmlcolumninfo_free(other);
    {
        ZE_QUERYINFO qi = nullptr;
        ASSERT_EQ(ZE_queryinfo_create(&qi), 0);
        WCHAR c0[] = u"ID";
        WCHAR* names[] = {c0};
        WCHAR t0[] = u"CL_XML_T";
        WCHAR* tables[] = {t0};
        EXPECT_EQ(ZE_queryinfo_set_columnsW(qi, 1, names), 0);
        EXPECT_EQ(ZE_queryinfo_set_tablesW(qi, 1, tables, nullptr), 0);
        // The query reads CL_XML_T while the constraint names CL_XML_NAMES. The client accepts the
        // combination, and the -344 comes when the query is sent or executed.
        EXPECT_EQ(ZE_queryinfo_set_xpath_constraintW(qi, u"CL_XML_NAMES", u"DOC", u"//*"), 0);
        ZE_STREAM q = nullptr;
        ASSERT_EQ(ZE_stream_create(c, &q), 0);
        rc = ZE_stream_query_with_info(q, qi);
        if (rc == 0)
            rc = ZE_stream_execute(q);
        EXPECT_EQ(rc, -344);
        EXPECT_EQ(ZE_stream_free(q), 0);
        ZE_queryinfo_free(qi);
    }
    ZE_xmlcolumninfo_free(col);
    ZE_xmlindexinfo_free(x);
}

} // namespace clxml

namespace clxml {

// Documents declared in other encodings than UTF-8 read back byte for byte,
// from a column that keeps them compressed and from one that keeps them as
// text (decoded by their declared encoding when stored, encoded in it again
// when read), and the text column holds their characters.
TEST_F(ClXml, DocumentsReadBackInTheEncodingTheyDeclare) {
    // Deleting first keeps a run that was stopped earlier from leaving the keyword's rows in
    // twice. The two parameters under this keyword ask for documents kept uncompressed and in a
    // character column.
    ASSERT_TRUE(raw("DELETE FROM zel.dbtune WHERE keyword = 'CLXMLTEXT'; INSERT INTO zel.dbtune "
                    "VALUES ('CLXMLTEXT', 'XML_DOC_MODE', 'UNCOMPRESSED'), ('CLXMLTEXT', "
                    "'XML_DOC_UNCOMPRESSED_TYPE', 'CLOB')"));
    // A connection that reads the keyword afresh.
    ZE_CONNECTION fresh = connect();
    ASSERT_NE(fresh, nullptr);
    // The bytes differ between the two members where the declared encoding is not UTF-8: é is e9
    // in ISO-8859-1 and c3 a9 in UTF-8, the euro sign is 80 in windows-1252 and e2 82 ac in UTF-8.
    // The declaration itself is kept as sent. The last literal is split before "e" because that
    // letter would otherwise be read as part of the hexadecimal escape.
    const struct {
        std::string doc, text; // the bytes sent, and the characters kept (UTF-8)
    } docs[] = {
        {"<?xml version='1.0' encoding='ISO-8859-1'?><n>l'\xe9t\xe9 \xe0 Caf\xe9</n>",
         "<?xml version='1.0' encoding='ISO-8859-1'?><n>l'\xc3\xa9t\xc3\xa9 \xc3\xa0 "
         "Caf\xc3\xa9</n>"},
        {"<?xml version=\"1.0\" encoding=\"windows-1252\"?><p>\x80 5 \x93q\x94</p>",
         "<?xml version=\"1.0\" encoding=\"windows-1252\"?><p>\xe2\x82\xac 5 "
         "\xe2\x80\x9cq\xe2\x80\x9d</p>"},
        {"<?xml version=\"1.0\" encoding=\"UTF-8\"?><n>Gr\xc3\xbc\xc3\x9f"
         "e \xe6\x9d\xb1</n>",
         "<?xml version=\"1.0\" encoding=\"UTF-8\"?><n>Gr\xc3\xbc\xc3\x9f"
         "e \xe6\x9d\xb1</n>"},
    };
    // The same documents go through both ways of storing. The table is deleted and made again for
    // each, since the way is fixed when the column is created.
    for (bool as_text : {false, true}) {
        SCOPED_TRACE(as_text ? "kept as text" : "kept compressed");
        ZE_table_deleteW(fresh, u"cl_xml_t");
        const ZE_COLUMN_DEFW defs[] = {zelclient::columnDef(u"ID", ZE_INT32_TYPE, 10, 0, 0)};
        ASSERT_EQ(ZE_table_createW(fresh, u"cl_xml_t", 1, defs, nullptr), 0);
        ZE_XMLCOLUMNINFO col = nullptr;
        ASSERT_EQ(ZE_xmlcolumninfo_create(&col), 0);
        ASSERT_EQ(ZE_xmlcolumninfo_set_xml_columnW(col, u"cl_xml_t", u"doc"), 0);
        // Both settings are needed for the text form: the keyword chooses the parameters stored
        // above, and the mode is set on the column itself. Without them the column keeps its
        // documents compressed.
        if (as_text) {
            ASSERT_EQ(ZE_xmlcolumninfo_set_creation_keywordW(col, u"CLXMLTEXT"), 0);
            ASSERT_EQ(ZE_xmlcolumninfo_set_uncompress_mode(col), 0);
        }
        ASSERT_EQ(ZE_xmlcolumn_create(fresh, col), 0);
        ASSERT_EQ(ZE_xmlcolumn_get_infoW(fresh, u"cl_xml_t", u"DOC", col), 0);
        LONG column_id = 0;
        ASSERT_EQ(ZE_xmlcolumninfo_get_id(col, &column_id), 0);
        ZE_xmlcolumninfo_free(col);
        const std::string docTable = "zel.zel_xml_doc" + std::to_string(column_id);
        ZE_STREAM s = nullptr;
        ASSERT_EQ(ZE_stream_create(fresh, &s), 0);
        const WCHAR* columns[] = {u"ID", u"DOC"};
        ASSERT_EQ(ZE_stream_insert_tableW(s, u"cl_xml_t", 2, columns), 0);
        LONG id = 0;
        for (const auto& d : docs) {
            ++id;
            ZE_XMLDOCHANDLE h = doc(d.doc);
            ASSERT_EQ(ZE_stream_set_integer(s, 1, &id), 0);
            ASSERT_EQ(ZE_stream_set_xml(s, 2, &h->stored), 0);
            EXPECT_EQ(ZE_stream_execute(s), 0) << id;
            ZE_xmldoc_free(h);
        }
        EXPECT_EQ(ZE_stream_free(s), 0);
        if (as_text) {
            // Checked for the text column alone, because there the stored value can be read as
            // characters. It shows that the bytes were decoded on the way in and not just carried
            // along.
            std::vector<std::string> kept;
            for (const auto& d : docs)
                kept.push_back(d.text);
            EXPECT_EQ(rows("SELECT d.xml_doc FROM zel.cl_xml_t t JOIN " + docTable +
                           " d ON d.zel_xml_id = t.doc ORDER BY t.id"),
                      kept);
        }
        // Read back through a query stream, byte for byte.
        ZE_QUERYINFO qi = nullptr;
        ASSERT_EQ(ZE_queryinfo_create(&qi), 0);
        WCHAR t0[] = u"CL_XML_T", c0[] = u"ID", c1[] = u"DOC";
        WCHAR* tables[] = {t0};
        WCHAR* names[] = {c0, c1};
        ASSERT_EQ(ZE_queryinfo_set_columnsW(qi, 2, names), 0);
        ASSERT_EQ(ZE_queryinfo_set_tablesW(qi, 1, tables, nullptr), 0);
        ASSERT_EQ(ZE_stream_create(fresh, &s), 0);
        ASSERT_EQ(ZE_stream_query_with_info(s, qi), 0);
        ASSERT_EQ(ZE_stream_execute(s), 0);
        // Each document is put in the place its row id names, so the order of the fetch does not
        // matter and a row that did not come back leaves an empty text.
        std::vector<std::string> back(std::size(docs));
        int rc = 0;
        while ((rc = ZE_stream_fetch(s)) == 0) {
            LONG row = 0;
            ASSERT_EQ(ZE_stream_get_integer(s, 1, &row), 0);
            // The id is used as an index into the list below, so it is checked against the bounds
            // first.
            ASSERT_TRUE(row >= 1 && row <= static_cast<LONG>(std::size(docs)));
            ZE_XMLDOCHANDLE h = nullptr;
            ASSERT_EQ(ZE_xmldoc_create(&h), 0);
            EXPECT_EQ(ZE_stream_get_xml(s, 2, &h->stored), 0) << row;
            LONG length = 0;
            ASSERT_EQ(ZE_xmldoc_get_length(h, &length), 0);
            std::string text(size_t(length), '\0');
            ASSERT_EQ(ZE_xmldoc_get_text(h, text.data()), 0);
            back[size_t(row - 1)] = text;
            ZE_xmldoc_free(h);
        }
        EXPECT_EQ(rc, -4);
        EXPECT_EQ(ZE_stream_free(s), 0);
        ZE_queryinfo_free(qi);
        // The bytes sent are compared and not the decoded text. For the text column this means
        // that the document was encoded again in the encoding it declares.
        for (size_t i = 0; i < std::size(docs); ++i)
            EXPECT_TRUE(back[i] == docs[i].doc) << i + 1 << ": " << back[i];
        // Deleted within the round and through the same connection, which is still open, so that
        // nothing of this column is left when the next one is made.
        ASSERT_EQ(ZE_table_deleteW(fresh, u"cl_xml_t"), 0);
    }
    ZE_connection_free(fresh);
    // The fixture's clean() does not touch the dbtune table, so the test takes its keyword away
    // itself.
    raw("DELETE FROM zel.dbtune WHERE keyword = 'CLXMLTEXT'");
}

// Two connections alter one column's index in turn, each while the other
// stays connected with the documents it inserted: each alteration ends,
// and the index then holds the rows of the tags the last one gave.
TEST_F(ClXml, TwoConnectionsAlterOneColumnInTurn) {
    // The column begins with the title tag alone, while its document also has a price and an
    // author that later tags can pick up.
    ZE_XMLCOLUMNINFO col = nullptr;
    ASSERT_EQ(ZE_xmlcolumninfo_create(&col), 0);
    ZE_XMLINDEXINFO first = index(u"cl_xml_t_doc", 2, {{u"/book/title", 1}});
    const LONG id = columnWithOneDocument(
        col, first, "<book><title>Dunes</title><price>4.5</price><author>Herb</author></book>");
    ASSERT_FALSE(HasFailure());
    // Lists the rows as tag=value, for example "/book/price=4.5". The tag names are looked up
    // through the tag ids, so rows of a tag that is no longer defined would drop out of the list.
    auto indexRows = [&] {
        return rows("SELECT g.tag_name || '=' || coalesce(i.double_tag::text, i.string_tag, "
                    "i.text_tag) FROM zel.zel_xml_idx" +
                    std::to_string(id) +
                    " i JOIN zel.zel_xml_index_tags g ON g.tag_id = i.tag_id ORDER BY 1");
    };
    // Opened before the first alteration and kept to the end, so that neither connection ever
    // works alone on the column.
    ZE_CONNECTION other = connect();
    ASSERT_NE(other, nullptr);
    // One alteration: which connection makes it (second is the new one), the tags it gives, and
    // the rows the index must then hold.
    struct Turn {
        bool second;
        std::vector<std::pair<std::u16string, LONG>> tags;
        std::vector<std::string> rows;
    };
    // The turns add a tag, then replace both tags by another one, then bring a removed tag back.
    // Each connection thus has to work on an index whose tags the other one changed last.
    const std::vector<Turn> turns = {
        {true,
         {{u"/book/title", 1}, {u"/book/price", 2}},
         {"/book/price=4.5", "/book/title=Dunes"}},
        {false, {{u"/book/author", 3}}, {"/book/author=Herb"}},
        {true,
         {{u"/book/author", 3}, {u"/book/title", 1}},
         {"/book/author=Herb", "/book/title=Dunes"}},
    };
    std::vector<ZE_XMLINDEXINFO> made;
    for (size_t t = 0; t < turns.size(); ++t) {
        made.push_back(index(u"cl_xml_t_doc", 2, turns[t].tags));
        // The same column handle serves both connections. It was read once at the start and is not
        // read again between turns; just the index in it is exchanged.
        ASSERT_EQ(ZE_xmlcolumninfo_set_index(col, made.back()), 0);
        ASSERT_EQ(ZE_xmlcolumn_alter(turns[t].second ? other : c, col), 0) << t;
        EXPECT_EQ(indexRows(), turns[t].rows) << t;
    }
    ZE_connection_free(other);
    ZE_xmlcolumninfo_free(col);
    ZE_xmlindexinfo_free(first);
    for (ZE_XMLINDEXINFO r : made)
        ZE_xmlindexinfo_free(r);
}

} // namespace clxml

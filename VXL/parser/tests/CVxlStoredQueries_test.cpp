/*
 * Exercises the two layer extensions, one holding stored queries and one that keeps foreign
 * content as it came, plus the stored query itself. Tables pair an XML text with the status and
 * the text written back, and the single tests cover what a table row can't show: replacing the
 * shape field, what is left after a failed read, and the getters. Reading runs from the extension
 * through its stored queries down to query, variables and fields, and a failure at a lower level
 * comes back as the status of the whole read.
 */
#include <gtest/gtest.h>

#include "COruObjectList.h"
#include "CVxlField.h"
#include "CVxlLayerSQExtension.h"
#include "CVxlLayerUnknownExtension.h"
#include "CVxlQueryImpl.h"
#include "CVxlSQVar.h"
#include "CVxlStoredQuery.h"
#include "IVxlField.h"
#include "VxlElementTest.h"
#include "VxlStatus.h"

namespace {

// Rows give XML, prefix, status and written text, null on failure. The type is matched in any case
// but written as StoredQuery, and a QUERY without subfields gets an empty subfields attribute.
// Stored queries are looked for at every depth below the container and written side by side: in
// the last row the one nested inside another comes out as its sibling. That row also shows
// position='two', which is no number, being dropped without an error.
const VxlPrefixedCase kExtensions[] = {
    {"<EXTENSION type='storedquery'><STOREDQUERIES><STOREDQUERY name='byname'>"
     "<QUERY where='NAME = :n'/><SQVAR name='n' position='1'><FIELD name='NAME' type='12' "
     "size='40'/></SQVAR></STOREDQUERY></STOREDQUERIES></EXTENSION>",
     u"", VXL_SUCCESS,
     "<EXTENSION type=\"StoredQuery\">\r\n<STOREDQUERIES>\r\n<STOREDQUERY name=\"byname\">\r\n"
     "<QUERY subfields=\"\" where=\"NAME = :n\" >\r\n</QUERY>\r\n"
     "<SQVAR name=\"n\" position=\"1\">\r\n<FIELD name=\"NAME\" type=\"12\" size=\"40\" />\r\n"
     "</SQVAR>\r\n</STOREDQUERY>\r\n</STOREDQUERIES>\r\n</EXTENSION>\r\n"},
    // The prefix reaches the query's subfields and the variables' fields.
    {"<EXTENSION type='STOREDQUERY'><storedqueries><STOREDQUERY><QUERY subfields='NAME'/>"
     "<sqvar><field name='POP' type='4'/></sqvar></STOREDQUERY></storedqueries></EXTENSION>",
     u"T", VXL_SUCCESS,
     "<EXTENSION type=\"StoredQuery\">\r\n<STOREDQUERIES>\r\n<STOREDQUERY>\r\n"
     "<QUERY subfields=\"T.NAME\" >\r\n</QUERY>\r\n<SQVAR>\r\n"
     "<FIELD name=\"T.POP\" type=\"4\" />\r\n</SQVAR>\r\n</STOREDQUERY>\r\n</STOREDQUERIES>\r\n"
     "</EXTENSION>\r\n"},
    // Stored queries nested below the container are found; a second QUERY is skipped.
    {"<EXTENSION type='StoredQuery'><STOREDQUERIES><GROUP><STOREDQUERY name='a'>"
     "<QUERY where='1'/><QUERY where='2'/></STOREDQUERY></GROUP></STOREDQUERIES></EXTENSION>",
     u"", VXL_SUCCESS,
     "<EXTENSION type=\"StoredQuery\">\r\n<STOREDQUERIES>\r\n<STOREDQUERY name=\"a\">\r\n"
     "<QUERY subfields=\"\" where=\"1\" >\r\n</QUERY>\r\n</STOREDQUERY>\r\n</STOREDQUERIES>\r\n"
     "</EXTENSION>\r\n"},
    {"<EXTENSION><STOREDQUERIES><STOREDQUERY/></STOREDQUERIES></EXTENSION>", u"",
     VXL_EXTENSION_TYPENOTFOUND, nullptr},
    {"<EXTENSION type='storedquery'/>", u"", VXL_SQUERYEXT_STOREDQUERIESNOTFOUND, nullptr},
    {"<EXTENSION type='storedquery'><STOREDQUERIES/></EXTENSION>", u"",
     VXL_SQUERYEXT_NOONESTOREDQUERYFOUND, nullptr},
    // Below STOREDQUERIES the name must match exactly.
    {"<EXTENSION type='storedquery'><STOREDQUERIES><storedquery/></STOREDQUERIES></EXTENSION>", u"",
     VXL_SQUERYEXT_NOONESTOREDQUERYFOUND, nullptr},
    {"<EXTENSION type='storedquery'><STOREDQUERIES><STOREDQUERY><SQVAR/></STOREDQUERY>"
     "</STOREDQUERIES></EXTENSION>",
     u"", VXL_SQVAR_FIELDNOTFOUND, nullptr},
    {"<EXTENSION type='storedquery'><STOREDQUERIES><STOREDQUERY><SQVAR><FIELD type='1'/></SQVAR>"
     "</STOREDQUERY></STOREDQUERIES></EXTENSION>",
     u"", VXL_FIELD_NAMENOTFOUND, nullptr},
    {"<EXTENSION type='storedquery'><STOREDQUERIES><STOREDQUERY><SQVAR><FIELD name='a'/></SQVAR>"
     "</STOREDQUERY></STOREDQUERIES></EXTENSION>",
     u"", VXL_FIELD_TYPENOTFOUND, nullptr},
    {"<EXTENSION type='storedquery'><STOREDQUERIES><STOREDQUERY><QUERY><DENSIFY/></QUERY>"
     "</STOREDQUERY></STOREDQUERIES></EXTENSION>",
     u"", VXL_DENSIFY_TOLERANCENOTFOUND, nullptr},
    // Empty stored query and variable without name or position; markup escaped.
    {"<EXTENSION type='storedquery'><STOREDQUERIES><STOREDQUERY name='&lt;/x&gt;'>"
     "<SQVAR position='two'><FIELD name='f' type='1'/></SQVAR><STOREDQUERY/></STOREDQUERY>"
     "</STOREDQUERIES></EXTENSION>",
     u"", VXL_SUCCESS,
     "<EXTENSION type=\"StoredQuery\">\r\n<STOREDQUERIES>\r\n<STOREDQUERY name=\"&lt;/x&gt;\">"
     "\r\n<SQVAR>\r\n<FIELD name=\"f\" type=\"1\" />\r\n</SQVAR>\r\n</STOREDQUERY>\r\n"
     "<STOREDQUERY>\r\n</STOREDQUERY>\r\n</STOREDQUERIES>\r\n</EXTENSION>\r\n"},
};

TEST(CVxlLayerSQExtension, Cases) {
    // The table arrives as a pointer, so its length has to be passed along.
    vxlCheckPrefixedCases<CVxlLayerSQExtension>(kExtensions, std::size(kExtensions));
}

TEST(CVxlLayerSQExtension, FixShapeField) {
    VxlTestContext c;
    // With prefix T the subfields become T.SHAPE and T.NAME: a name that already carries the
    // prefix does not get it twice. The field 'shape' becomes a prefixed name too and has to match
    // T.SHAPE in spite of its case. AREA has the same type 8 and must stay, which shows that the
    // name decides and not the type.
    VxlTestDom dom("<EXTENSION type='storedquery'><STOREDQUERIES><STOREDQUERY>"
                   "<QUERY subfields='T.SHAPE NAME'/><SQVAR><FIELD name='shape' type='8'/>"
                   "</SQVAR><SQVAR><FIELD name='AREA' type='8'/></SQVAR></STOREDQUERY>"
                   "</STOREDQUERIES></EXTENSION>");
    COruUString prefix(u"T");
    TOruRef<CVxlLayerSQExtension> e(new CVxlLayerSQExtension(prefix, c.ctx));
    ASSERT_EQ(e->read(dom.root()), VXL_SUCCESS);
    // Given with its prefix, the form the names have after read. Fixing comes after read, since it
    // works on the names already stored.
    COruUString shape(u"T.SHAPE");
    e->fixShapeField(shape);
    COruUString out;
    e->toString(out, nullptr);
    std::string text = vxlUtf8(out);
    EXPECT_NE(text.find("subfields=\"#SHAPE# T.NAME\""), std::string::npos) << text;
    EXPECT_NE(text.find("<FIELD name=\"#SHAPE#\" type=\"8\" />"), std::string::npos) << text;
    EXPECT_NE(text.find("<FIELD name=\"T.AREA\" type=\"8\" />"), std::string::npos) << text;
    for (long id : {24L, 9000L, 9088L, 9097L}) {
        TOruRef<IOruObject> o(e->queryInterface(id));
        ASSERT_NE(o.get(), nullptr);
    }
    // This id belongs to the unknown extension, which in turn refuses 9097, so a caller can tell
    // the two kinds apart by asking.
    EXPECT_EQ(e->queryInterface(9098), nullptr);
}

// The stored query named a is read and kept, then the second fails on its SQVAR without a FIELD.
// The list holds 1 entry: the failing one is not added, and the earlier one is not thrown away.
TEST(CVxlLayerSQExtension, FailingQueryKeepsThoseBefore) {
    VxlTestContext c;
    VxlTestDom dom("<EXTENSION type='storedquery'><STOREDQUERIES><STOREDQUERY name='a'/>"
                   "<STOREDQUERY><SQVAR/></STOREDQUERY></STOREDQUERIES></EXTENSION>");
    TOruRef<CVxlLayerSQExtension> e(new CVxlLayerSQExtension(c.ctx));
    EXPECT_EQ(e->read(dom.root()), VXL_SQVAR_FIELDNOTFOUND);
    TOruRef<COruObjectList> list(e->getStoredQueries());
    EXPECT_EQ(list->getCount(), 1);
}

TEST(CVxlStoredQuery, Getters) {
    VxlTestContext c;
    VxlTestDom dom("<STOREDQUERY name='q'><SQVAR name='v' position='2.7'>"
                   "<FIELD name='F' type='1'/></SQVAR><SQVAR><FIELD name='G' type='1'/></SQVAR>"
                   "</STOREDQUERY>");
    TOruRef<CVxlStoredQuery> q(new CVxlStoredQuery(c.ctx));
    ASSERT_EQ(q->read(dom.root()), VXL_SUCCESS);
    // A stored query without a QUERY child reads successfully, so callers of getQuery have to
    // allow for null.
    EXPECT_EQ(q->getQuery(), nullptr);
    TOruRef<COruObjectList> vars(q->getSQVars());
    ASSERT_EQ(vars->getCount(), 2);
    TOruRef<IOruObject> first(vars->getAt(0));
    // Steps down from the list's base type one class at a time. static_cast checks nothing at run
    // time, so this holds only while the list contains CVxlSQVar objects. var owns no reference;
    // first keeps the object alive for it.
    CVxlSQVar* var =
        static_cast<CVxlSQVar*>(static_cast<IVxlSQVar*>(static_cast<IVxlObject*>(first.get())));
    // The position 2.7 is cut to 2, not rounded to 3.
    EXPECT_EQ(var->getPosition()->getInt(), 2);
    TOruRef<IVxlField> field(var->getField());
    ASSERT_NE(field.get(), nullptr);
    EXPECT_EQ(vxlUtf8(field->getName()->getString()), "F");
    field.reset();
    first.reset();
    vars.reset();
    for (long id : {24L, 9000L, 9096L}) {
        TOruRef<IOruObject> o(q->queryInterface(id));
        ASSERT_NE(o.get(), nullptr);
    }
}

// The element comes back with its own tag spelling, so the lower-case extension stays lower-case,
// with one blank in front and a line end after it. In the first row attribute a is written before
// type although it was read after it. A missing type is the one failure here.
const VxlCase kUnknown[] = {
    {"<EXTENSION type='custom' a='1'><X b='2'>text</X></EXTENSION>", VXL_SUCCESS,
     " <EXTENSION a=\"1\" type=\"custom\"><X b=\"2\">text</X></EXTENSION>\r\n"},
    {"<extension type='x'/>", VXL_SUCCESS, " <extension type=\"x\"/>\r\n"},
    {"<EXTENSION a='1'/>", VXL_EXTENSION_TYPENOTFOUND, ""},
    // Escaped text stays escaped: request content cannot become markup.
    {"<EXTENSION type='x' v='&lt;y&gt;'>a &amp; &lt;/EXTENSION&gt;&lt;LAYER/&gt;</EXTENSION>",
     VXL_SUCCESS,
     " <EXTENSION type=\"x\" v=\"&lt;y&gt;\">a &amp; &lt;/EXTENSION&gt;&lt;LAYER/&gt;</EXTENSION>"
     "\r\n"},
};

TEST(CVxlLayerUnknownExtension, Cases) {
    VxlTestContext c;
    for (const VxlCase& row : kUnknown) {
        std::string written;
        EXPECT_EQ(vxlReadWrite<CVxlLayerUnknownExtension>(c.ctx, row.xml, written), row.status)
            << row.xml;
        // On a failure only the status counts; the empty text in that row is not compared.
        if (row.status == VXL_SUCCESS) {
            EXPECT_EQ(written, row.written) << row.xml;
        }
    }
}

TEST(CVxlLayerUnknownExtension, Interfaces) {
    VxlTestContext c;
    // No read is needed: the ids answered do not depend on content.
    TOruRef<CVxlLayerUnknownExtension> e(new CVxlLayerUnknownExtension(c.ctx));
    for (long id : {24L, 9000L, 9088L, 9098L}) {
        TOruRef<IOruObject> o(e->queryInterface(id));
        ASSERT_NE(o.get(), nullptr);
    }
    EXPECT_EQ(e->queryInterface(9097), nullptr);
}

} // namespace

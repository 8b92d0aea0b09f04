// XML columns: the parse of documents into tag values (no database), and on
// the test cluster the index definitions, the columns with their document
// and index tables, documents stored and read back byte for byte, their
// index rows against the values the documents hold, and deletions.

#include <gtest/gtest.h>

#include <libpq-fe.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <map>
#include <string>
#include <vector>

#include "LayerTestEnv.h"
#include "dbarray.h"
#include "dbdelete.h"
#include "dbinsert.h"
#include "dblog_io.h"
#include "dbregistry_mv.h"
#include "dbs_registry.h"
#include "dbspat_io.h"
#include "dbsql_io.h"
#include "dbsql_io_describe.h"
#include "dbstream.h"
#include "dbupdate.h"
#include "dbxml.h"
#include "sql_string.h"
#include "zelalloc.h"
#include "zeldata.h"
#include "zelrecords.h"
#include "zelrow.h"
#include "zelschema.h"
#include "zelutil.h"
#include "zelwstr.h"

using namespace insttest;

namespace {

// ---- Parsing ------------------------------------------------------------------------------

std::string narrow(const WCHAR* s) {
    std::string out;
    for (; s != nullptr && *s != 0; ++s)
        out.push_back(*s < 0x80 ? static_cast<char>(*s) : '?');
    return out;
}

// "path=kind:text" of each value, in document order.
std::vector<std::string> valuesOf(const DB_XmlTagValues& v) {
    std::vector<std::string> out;
    for (const XMLTAG_VALUE* t = v.first; t != nullptr; t = t->next) {
        std::string s = narrow(t->path) + "=" + std::to_string(t->kind) + ":";
        // A value of kind DB_XML_TAG_DOUBLE is printed from its number, not from its text, so
        // 1.5e3 in a document reads as 1500. %g keeps six significant digits, which means that
        // longer numbers in a test document would be rounded before the comparison.
        if (t->kind == DB_XML_TAG_DOUBLE) {
            char buf[64];
            std::snprintf(buf, sizeof buf, "%g", t->number);
            s += buf;
        } else {
            s += narrow(t->text);
        }
        out.push_back(s);
    }
    return out;
}

// Owns both value lists of one parse. They start zeroed so that the destructor can run after a
// parse that failed before filling them. A copy would share the pointers and free the same lists
// twice, so keep one object for each parse.
struct Parsed {
    DB_XmlTagValues values{};
    DB_XmlTagValues conflicts{};
    ~Parsed() {
        DB_xml_free_tag_values(values.first, values.count);
        DB_xml_free_tag_values(conflicts.first, conflicts.count);
    }
};

// A zeroed connection record with no database behind it. The parser and the XPath check take a
// connection, and the tests read their error from its xerr afterwards; a new record for each case
// keeps the error of one case out of the next.
struct NoDb {
    _DB_ConnectionRecord conn;
    NoDb() { std::memset(&conn, 0, sizeof conn); }
};

// The record is initialized first and the three fields set afterwards, so alias and description
// keep their initial values. The tag's id is not set here: DB_xmlindex_create writes it into the
// caller's record later.
XMLTAG_INFO tagOf(const char16_t* name, LONG type, LONG excluded = 0) {
    XMLTAG_INFO t;
    ZES_initialize_xmltag(&t);
    ZES_wstrcpy(t.name, name);
    t.data_type = type;
    t.excluded = excluded;
    return t;
}

// Without an index the text alone decides the kind. "12" and "1.5e3" become kind 2 and carry a
// number, the single words "abc" and "0x" become kind 3, while "12abc" and "big house" become kind
// 1. An attribute is listed ahead of the text of its element, as "/a/b/@id" before "/a/b".
TEST(DbXmlParse, PathsAndKindsOfValues) {
    const struct {
        const char* doc;
        std::vector<std::string> values;
    } cases[] = {
        {"<a><b id='7'>x</b></a>", {"/a/b/@id=2:7", "/a/b=3:x"}},
        {"<r><n>12</n><e>1.5e3</e><w>abc</w><z>0x</z><s>12abc</s><t>big house</t></r>",
         {"/r/n=2:12", "/r/e=2:1500", "/r/w=3:abc", "/r/z=3:0x", "/r/s=1:12abc",
          "/r/t=1:big house"}},
        // White space is nothing to index; mixed content after a child's end
        // is not collected.
        {"<r>  <c> </c>tail<d>v</d></r>", {"/r/d=3:v"}},
        // One path with values of mixed kinds is free text throughout.
        {"<r><v>1</v><v>word</v></r>", {"/r/v=1:1", "/r/v=1:word"}},
    };
    for (const auto& c : cases) {
        NoDb db;
        Parsed p;
        // The null after the length is the index, so the kinds come from the document. The
        // trailing nulls decline the conflict list, the collected text with its size and the
        // encoding; a parse has to work without them.
        ASSERT_EQ(DB_xml_parse_doc(&db.conn, reinterpret_cast<const unsigned char*>(c.doc),
                                   static_cast<LONG>(std::strlen(c.doc)), nullptr, 0, &p.values,
                                   nullptr, nullptr, nullptr, nullptr),
                  0)
            << c.doc;
        EXPECT_EQ(valuesOf(p.values), c.values) << c.doc;
        // The count is checked apart from the walk over the list because DB_xml_free_tag_values is
        // given both, and the two have to agree.
        EXPECT_EQ(p.values.count, static_cast<int32_t>(c.values.size()));
    }
}

// Covers a wrong end tag, text without a root element and an entity that was not declared. Besides
// the return code the error must reach the connection's record, with a message in err_msg1, as
// callers further up read it from there.
TEST(DbXmlParse, MalformedAndEmptyDocumentsFail) {
    for (const char* doc : {"<a><b></a>", "", "just text", "<a>&undefined;</a>"}) {
        NoDb db;
        Parsed p;
        // Starts as null because it is freed at the end of the loop whether or not the failing
        // parse got as far as setting it.
        WCHAR* text = nullptr;
        int32_t bytes = 0;
        EXPECT_EQ(DB_xml_parse_doc(&db.conn, reinterpret_cast<const unsigned char*>(doc),
                                   static_cast<LONG>(std::strlen(doc)), nullptr, 0, &p.values,
                                   nullptr, &text, &bytes, nullptr),
                  DB_XML_PARSE_ERROR)
            << doc;
        EXPECT_EQ(db.conn.xerr.zel_error, DB_XML_PARSE_ERROR);
        EXPECT_NE(db.conn.xerr.err_msg1[0], 0);
        ZES_free(text);
    }
}

// Traces one document through an index with three tags. "4" suits the DOUBLE tag /r/n, "four" does
// not and goes to the conflicts. "one" takes kind 1 from its STRING tag although a parse without
// index would call a single word kind 3. /r/x is excluded and /r/y unknown, so neither yields a
// value.
TEST(DbXmlParse, IndexDecidesKindsAndConflicts) {
    XMLTAG_INFO tags[3] = {tagOf(u"/r/n", DB_XML_TAG_DOUBLE), tagOf(u"/r/w", DB_XML_TAG_STRING),
                           tagOf(u"/r/x", DB_XML_TAG_VARCHAR, 1)};
    _ZE_XmlIndexInfo index;
    // Initialized before the fields are set, since the parser reads the whole record. The tags
    // live in the array on the stack, so DB_xmlindex_free_tags must not be called for this index,
    // unlike for one that was read or copied.
    ZES_initialize_xmlindex(&index);
    index.index_type = 2;
    index.num_tags = 3;
    index.tags = tags;
    const char* doc = "<?xml version='1.0' encoding='UTF-8'?>"
                      "<r><n>4</n><n>four</n><w>one</w><x>hidden</x><y>other</y></r>";
    NoDb db;
    Parsed p;
    WCHAR* text = nullptr;
    int32_t bytes = 0;
    WCHAR encoding[100] = {0};
    // The result is 0 although "four" conflicts with its tag, because a conflict list was passed
    // to take the value. The call without that list further down turns the same document into an
    // error.
    ASSERT_EQ(DB_xml_parse_doc(&db.conn, reinterpret_cast<const unsigned char*>(doc),
                               static_cast<LONG>(std::strlen(doc)), &index, 0, &p.values,
                               &p.conflicts, &text, &bytes, encoding),
              0);
    EXPECT_EQ(valuesOf(p.values), (std::vector<std::string>{"/r/n=2:4", "/r/w=1:one"}));
    EXPECT_EQ(valuesOf(p.conflicts), (std::vector<std::string>{"/r/n=3:four"}));
    // Every value reaches the text, known to the index or not.
    EXPECT_EQ(narrow(text), " ; 4 ; four ; one ; hidden ; other");
    // The name comes from the XML declaration at the start of the document; the buffer was zeroed
    // beforehand, so an encoding that was not written would show as an empty string.
    EXPECT_EQ(narrow(encoding), "UTF-8");
    ZES_free(text);

    // Without a conflict list a conflict is the error.
    Parsed q;
    // A second Parsed receives this run, since p still owns the lists of the first and a parse
    // into it would overwrite their pointers. The document and the index are unchanged; the null
    // where the conflict list stood is what makes the difference.
    EXPECT_EQ(DB_xml_parse_doc(&db.conn, reinterpret_cast<const unsigned char*>(doc),
                               static_cast<LONG>(std::strlen(doc)), &index, 0, &q.values, nullptr,
                               nullptr, nullptr, nullptr),
              DB_XML_TAG_CONFLICT);
}

// /r/n occurs twice but gives one tag, so five values become four tags in the order in which their
// paths first appear. The types follow the kinds of the values: 2 for the attribute and the
// numbers, 3 for the single word "x", 1 for "two words".
TEST(DbXmlParse, IndexFromDocumentTakesEveryDistinctPath) {
    const char* doc = "<r a='1'><n>1</n><n>2.5</n><w>x</w><t>two words</t></r>";
    NoDb db;
    Parsed p;
    ASSERT_EQ(DB_xml_parse_doc(&db.conn, reinterpret_cast<const unsigned char*>(doc),
                               static_cast<LONG>(std::strlen(doc)), nullptr, 0, &p.values, nullptr,
                               nullptr, nullptr, nullptr),
              0);
    _ZE_XmlIndexInfo index;
    ZES_initialize_xmlindex(&index);
    ASSERT_EQ(DB_xml_copy_xmlindexinfo_from_tags(&index, 0, &p.values), 0);
    std::vector<std::string> tags;
    for (LONG i = 0; i < index.num_tags; ++i)
        tags.push_back(narrow(index.tags[i].name) + ":" + std::to_string(index.tags[i].data_type));
    EXPECT_EQ(tags, (std::vector<std::string>{"/r/@a:2", "/r/n:2", "/r/w:3", "/r/t:1"}));
    // DB_xml_copy_xmlindexinfo_from_tags allocated this tag array, so it has to be released here;
    // the Parsed object frees the values the tags were made from and nothing of the index.
    DB_xmlindex_free_tags(&index);
}

// The check reads syntax and is given no column, so a path need not belong to an index. In these
// cases -346 is the answer to a '*' step after a path, to a '.' step and to < or > against a
// quoted text; the other refused expressions give -345.
TEST(DbXmlParse, XpathSyntaxIsCheckedWithoutADatabase) {
    // Some rules the pairs of cases pin down: one "//" in a path is taken and a second refused; a
    // group inside a predicate may join conditions with AND but not with OR, though OR is fine
    // outside the group; the text compared with location_alias(3) needs double quotes, while tags
    // take either kind.
    const struct {
        const char16_t* xpath;
        int rc;
    } cases[] = {
        {u"/a/b[c = 5]", 0},
        {u"/a/b[c > 5 AND c < 9]", 0},
        {u"/a[b=1] OR /c[d=2] AND /e[f=3]", 0},
        {u"/a[CONTAINS(t, 'river')]", 0},
        {u"/a[@id = \"x y\"]", 0},
        {u"/a[b = 5L]", 0},
        {u"(/a[b = 1])", 0},
        {u"/a//b//c[d = 1]", -345},
        {u"/a/*/c[d = 1]", -346},
        {u"/a [b = 1]", -345},
        {u"/a[b = 1][c = 2]", -345},
        {u"/a[b < 'x']", -346},
        {u"/a[b = abc]", -345},
        {u"/a[CONTAINS(t 'x')]", -345},
        {u"/a[b = 'open]", -345},
        {u"/a[b = 1", -345},
        {u"(/a[b = 1]", -345},
        {u"/a/b", 0},
        {u"/a/b[c]", 0},
        {u"/a[b AND c = 1]", 0},
        {u"//b[c = 1]", 0},
        {u"/a//b[c = 1]", 0},
        {u"//*[CONTAINS(., 'river')]", 0},
        {u"//*[Contains (. , \"lake\")]", 0},
        {u"/a[(b = 1 AND c = 2)]", 0},
        {u"/a[(b = 1 AND c = 2) OR d = 3]", 0},
        {u"/a[(b = 1 OR c = 2)]", -345},
        {u"/a[b = 1 OR c = 2]", 0},
        {u"location_alias(3)", 0},
        {u"location_alias(3) = 7", 0},
        {u"location_alias (3) = \"x\" OR /a/b", 0},
        {u"location_alias(x)", -345},
        {u"location_alias(3) = 'x'", -345},
        {u"/a[b = 0L]", 0},
        {u"/a[b!=1]", 0},
        {u"/a[b = 'x' ] AND /c", 0},
        {u"/a/b[c > 'x']", -346},
        {u"/a/*", -346},
        {u"/a/.[b = 1]", -346},
        {u"/a[CONTAINS(b, x)]", -345},
        {u"/a[b = 1] c", -345},
        {u"/a ^", -345},
        {u"", 0},
        {u"   ", -345},
        {u"[", -345},
        {u"]", -345},
        {u"|", -345},
        {u"//*[", -345},
        {u"location_alias(", -345},
        {u"/a[CONTAINS(", -345},
        {u"/a[CONTAINS(b, 'x'", -345},
        {u"/a[@]", -345},
        {u"/a[b = \"x]", -345},
        {u"/\U0001D400bc[d = 1]", 0},
        {u"/a\u200Bb[c = 1]", 0},
    };
    // Deep nesting and an over-long path end with a syntax error; a long
    // chain of conditions is read.
    {
        NoDb db;
        // 5000 nested parentheses have to end in an ordinary syntax error. A parser that went one
        // call deeper for each of them without a limit could run out of stack instead of
        // returning.
        const std::u16string deep =
            std::u16string(5000, u'(') + u"/a[b = 1]" + std::u16string(5000, u')');
        EXPECT_EQ(db_xpath_check(&db.conn, deep.c_str()), -345);
        // The same depth inside a predicate, where groups of conditions are read separately from
        // the groups around whole paths, so the limit has to hold there too.
        const std::u16string deepPred =
            u"/a[" + std::u16string(5000, u'(') + u"b = 1" + std::u16string(5000, u')') + u"]";
        EXPECT_EQ(db_xpath_check(&db.conn, deepPred.c_str()), -345);
        // 3001 conditions in a row, about 30,000 characters, none nested in another. They must
        // pass, which means that a limit on depth may not count conditions joined by AND.
        const std::u16string chain = u"/a[b = 1" + [] {
            std::u16string t;
            for (int i = 0; i < 3000; ++i)
                t += u" AND b = 1";
            return t;
        }() + u"]";
        EXPECT_EQ(db_xpath_check(&db.conn, chain.c_str()), 0);
        // A single step of 600 letters, 601 characters with the slash. The name itself is well
        // formed, so it is the length that is refused, and with the same code as a syntax error.
        const std::u16string longPath = u"/" + std::u16string(600, u'a');
        EXPECT_EQ(db_xpath_check(&db.conn, longPath.c_str()), -345);
        // A null expression is reported as a bad pointer, not as a syntax error, so callers can
        // tell the two apart.
        EXPECT_EQ(db_xpath_check(&db.conn, nullptr), ZE_INVALID_POINTER);
    }
    for (const auto& k : cases) {
        NoDb db;
        EXPECT_EQ(db_xpath_check(&db.conn, k.xpath), k.rc) << narrow(k.xpath);
        if (k.rc != 0) {
            // The return code is repeated in the connection's error record, and ext_error carries
            // a second, more detailed code. The test asks only that it is set; the search tests on
            // the cluster compare exact values such as -352.
            EXPECT_EQ(db.conn.xerr.zel_error, k.rc) << narrow(k.xpath);
            EXPECT_NE(db.conn.xerr.ext_error, 0) << narrow(k.xpath);
        }
    }
}

// The document has 8 + 5000 + 10 = 5018 bytes. Its stored form starts with a prefix holding that
// length, followed by the compressed document, and the test goes there and back and then looks at
// the prefix encoding by itself.
TEST(DbXmlStoredForm, CompressedRoundTripAndPrefix) {
    const std::string doc = "<doc><p>" + std::string(5000, 'z') + "</p></doc>";
    unsigned char* stored = nullptr;
    LONG n = 0;
    ASSERT_EQ(db_xml_stored_form(0, reinterpret_cast<const unsigned char*>(doc.data()),
                                 static_cast<LONG>(doc.size()), &stored, &n),
              0);
    LONG length = 0;
    ASSERT_EQ(db_xml_prefix_length(stored, &length), 0);
    EXPECT_EQ(length, static_cast<LONG>(doc.size()));
    // 5018 needs two length bytes: the low six bits are 26, written as 0x9a with the continuation
    // bit, and the remaining 78 is 0x4e. From index 3 to the end of the prefix this form must hold
    // zeros.
    for (int i = 3; i < DB_XML_PREFIX_BYTES; ++i)
        EXPECT_EQ(stored[i], 0) << i;
    // With 0 as the first argument of db_xml_stored_form the document is compressed. 5000 equal
    // letters shrink so far that the result is shorter than the document even with the prefix in
    // front.
    EXPECT_LT(n, static_cast<LONG>(doc.size()));
    unsigned char* back = nullptr;
    LONG backLength = 0;
    // The inflating call takes the stored bytes from their start, prefix included, and allocates
    // the result, which the test frees. It needs the real length of the stored form, as the cut
    // stream below shows.
    ASSERT_EQ(db_xml_inflate(stored, n, &back, &backLength), 0);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(back), size_t(backLength)), doc);
    ZES_free(back);
    // A cut stream is no document.
    EXPECT_EQ(db_xml_inflate(stored, n / 2, &back, &backLength), DB_XML_PARSE_ERROR);
    // Freed only now because the cut-stream call above still reads the first half of this buffer.
    ZES_free(stored);

    // The varLONG of the prefix: six bits, then seven per byte.
    const struct {
        LONG value;
        std::vector<unsigned char> bytes;
    } prefixes[] = {{0, {0}},
                    {63, {0x3f}},
                    {64, {0x80, 0x01}},
                    {1000, {0xa8, 0x0f}},
                    {0x7fffffff, {0xbf, 0xff, 0xff, 0xff, 0x0f}}};
    for (const auto& p : prefixes) {
        unsigned char b[DB_XML_PREFIX_BYTES];
        db_xml_write_prefix(p.value, b);
        // Compares as many bytes as the number takes and leaves the rest of the prefix alone.
        EXPECT_EQ(std::vector<unsigned char>(b, b + p.bytes.size()), p.bytes) << p.value;
        // Starts at -1, not 0, so that a call that succeeds without storing a length would fail
        // the case whose value is 0.
        LONG v = -1;
        EXPECT_EQ(db_xml_prefix_length(b, &v), 0);
        EXPECT_EQ(v, p.value);
    }
}

// ---- On the cluster --------------------------------------------------------------------

constexpr LONG kXmlTestReg = 9;

// The first column of the first row of PostgreSQL's own query ("" without
// a row, "NULL" for NULL).
std::string pg(const std::string& sql) {
    // Opens a connection of its own for each query, apart from the one the layer under test uses,
    // so the result shows what PostgreSQL holds and not what the layer's connection or its caches
    // believe.
    settle();
    PGconn* c = oratest::PgTestDb::admin(oratest::PgTestDb::get().host,
                                         oratest::PgTestDb::get().database.c_str());
    PGresult* r = PQexec(c, sql.c_str());
    std::string out;
    // A failing query returns its message between < and >. It then turns up in the comparison that
    // uses it, where an empty string would look like a query without rows.
    if (PQresultStatus(r) != PGRES_TUPLES_OK)
        out = std::string("<") + PQerrorMessage(c) + ">";
    else if (PQntuples(r) > 0)
        out = PQgetisnull(r, 0, 0) ? "NULL" : PQgetvalue(r, 0, 0);
    PQclear(r);
    PQfinish(c);
    return out;
}

// The bytes of a bytea column of one row.
std::string pgBytes(const std::string& sql) {
    settle();
    PGconn* c = oratest::PgTestDb::admin(oratest::PgTestDb::get().host,
                                         oratest::PgTestDb::get().database.c_str());
    // The last argument asks for results in binary format, so a bytea arrives as its raw bytes and
    // not as hexadecimal text. The length is taken from PQgetlength because compressed data can
    // contain zero bytes. NULL, no row and a failed query give an empty string.
    PGresult* r = PQexecParams(c, sql.c_str(), 0, nullptr, nullptr, nullptr, nullptr, 1);
    std::string out;
    if (PQresultStatus(r) == PGRES_TUPLES_OK && PQntuples(r) > 0 && !PQgetisnull(r, 0, 0))
        out.assign(PQgetvalue(r, 0, 0), size_t(PQgetlength(r, 0, 0)));
    PQclear(r);
    PQfinish(c);
    return out;
}

// The body of this destructor runs before that of CatalogLayer, so the cached column entries are
// freed while the connection record they hang on still exists.
struct XmlLayer : CatalogLayer {
    ~XmlLayer() { db_xml_cache_free(get()); }
};

// The XML system tables of zel, a registry with the table ZEL.DOCS and the
// DBTUNE keywords DEFAULTS and NCLOBDOCS (uncompressed NCLOB documents).
void xmlInstance(XmlLayer& c) {
    // Removes what an earlier test or run left behind. Table and sequence names carry the column
    // id, so they cannot be listed in advance and are looked up in pg_class. CASCADE lets a table
    // go while a foreign key still points to it.
    raw("DO $$DECLARE r record; BEGIN FOR r IN SELECT c.relname, c.relkind FROM pg_class c JOIN "
        "pg_namespace n ON n.oid = c.relnamespace WHERE n.nspname = 'zel' AND c.relkind IN "
        "('r', 'S') AND (c.relname LIKE 'zel_xml%' OR c.relname LIKE 'xml_%') LOOP EXECUTE "
        "format('DROP %s IF EXISTS zel.%I CASCADE', CASE r.relkind WHEN 'S' THEN 'SEQUENCE' "
        "ELSE 'TABLE' END, r.relname); END LOOP; END$$");
    startWithout({"TABLE zel.docs", "TABLE zel.a9", "TABLE zel.table_registry"});
    // The keywords have to be in place before a column is created, because its storage mode is
    // taken from them: the two NCLOBDOCS rows are what later gives a column DB_XML_UNCOMPRESSED
    // and DB_XML_AS_NCLOB.
    dbtuneTable(c, {{"DEFAULTS", "B_INDEX_USER", "PCTFREE 0"},
                    {"NCLOBDOCS", "XML_DOC_MODE", "uncompressed"},
                    {"NCLOBDOCS", "XML_DOC_UNCOMPRESSED_TYPE", "nclob"}});
    Storage st;
    ASSERT_EQ(DB_instance_registry_table_create(c.get(), st.p), 0);
    ASSERT_EQ(DB_instance_xml_tables_create(c.get(), st.p), 0);
    db_transaction_commit(c.get());
    ASSERT_EQ(as(c, "CREATE TABLE docs (objectid INTEGER NOT NULL, name NVARCHAR2(20))"), 0);
    // The registration of ZEL.DOCS. Its id 9, its flags 3 and its keyword are repeated in
    // docsReg(), which the tests pass along without reading the registry, so a change here has to
    // be made there as well.
    ASSERT_EQ(as(c, "INSERT INTO TABLE_REGISTRY (registration_id, table_name, owner, "
                    "rowid_column, description, object_flags, registration_date, "
                    "config_keyword, minimum_id) VALUES (9, 'DOCS', 'ZEL', 'OBJECTID', NULL, 3, "
                    "0, 'DEFAULTS', 1)"),
              0);
    // The tables were just made anew, and a test may call this function more than once on one
    // connection. Entries cached earlier would describe columns that are gone.
    db_xml_cache_free(c.get());
}

// Builds by hand the registration that xmlInstance() inserted. Everything not named is zero from
// the memset. Tests that edit rows with documents add 0x2000 to the flags, and the versioned ones
// 0x8 too.
ZE_REGINFO docsReg() {
    ZE_REGINFO reg;
    std::memset(&reg, 0, sizeof reg);
    // Four bytes are copied for three letters, so the terminating zero goes along.
    std::memcpy(reg.tag, "ReG", 4);
    reg.id = kXmlTestReg;
    ZES_wstrcpy(reg.owner, u"ZEL");
    ZES_wstrcpy(reg.table, u"DOCS");
    ZES_wstrcpy(reg.rowid_column, u"OBJECTID");
    ZES_wstrcpy(reg.config_keyword, u"DEFAULTS");
    reg.flags = 3;
    reg.minimum_id = 1;
    return reg;
}

// An index record of the given name, type and tags (owned by the caller's
// array).
_ZE_XmlIndexInfo indexOf(const char16_t* name, LONG type, std::vector<XMLTAG_INFO>& tags) {
    // The returned record points into the caller's vector. The vector must outlive it and must not
    // grow or be reassigned while the record is in use. DB_xmlindex_create writes the new tag ids
    // through this pointer, so the caller finds them in its own elements.
    _ZE_XmlIndexInfo index;
    ZES_initialize_xmlindex(&index);
    ZES_wstrcpy(index.name, name);
    ZES_wstrcpy(index.description, u"test index");
    index.index_type = type;
    index.num_tags = static_cast<LONG>(tags.size());
    index.tags = tags.data();
    return index;
}

bool connectZel(XmlLayer& c) {
    return connectUser(c, "zel");
}

// Follows two definitions from creation to deletion. "books" has type 1 and is a template;
// "own_index" has type 2 and belongs to a single column, which is why it must be missing from the
// list.
TEST(DbXmlIndexOnPg, DefinitionsAreWrittenReadListedAndDeleted) {
    XmlLayer c;
    ASSERT_TRUE(connectZel(c));
    xmlInstance(c);
    std::vector<XMLTAG_INFO> tags = {tagOf(u"/book/title", DB_XML_TAG_STRING),
                                     tagOf(u"/book/price", DB_XML_TAG_DOUBLE),
                                     tagOf(u"/book/@isbn", DB_XML_TAG_VARCHAR)};
    tags[2].alias = 5;
    _ZE_XmlIndexInfo tpl = indexOf(u"books", 1, tags);
    // Besides writing the definition the call fills in the ids, the index's in the record and the
    // tags' in the vector. The next lines read them back and later queries use them as keys.
    ASSERT_EQ(DB_xmlindex_create(c.get(), &tpl), 0) << narrow(c->xerr.err_msg1);
    EXPECT_GT(db_xmlindex_id(&tpl), 0);
    EXPECT_GT(db_xmltag_id(&tags[0]), 0);
    EXPECT_NE(db_xmltag_id(&tags[0]), db_xmltag_id(&tags[1]));
    std::vector<XMLTAG_INFO> other = {tagOf(u"/x", DB_XML_TAG_VARCHAR)};
    _ZE_XmlIndexInfo own = indexOf(u"own_index", 2, other);
    ASSERT_EQ(DB_xmlindex_create(c.get(), &own), 0);
    db_transaction_commit(c.get());
    // The name was given as "books" and is stored in upper case; the owner was not given at all
    // and becomes the connected user.
    EXPECT_EQ(pg("SELECT owner || '.' || index_name || ':' || index_type FROM zel.zel_xml_indexes "
                 "WHERE index_id = " +
                 std::to_string(db_xmlindex_id(&tpl))),
              "ZEL.BOOKS:1");
    // A tag without alias is NULL in the table, which the query prints as -1, while the record
    // read back further down shows 0 for the same tag. Code that handles aliases has to keep these
    // two forms apart.
    EXPECT_EQ(pg("SELECT string_agg(tag_name || ':' || data_type || ':' || coalesce(tag_alias, "
                 "-1) || ':' || coalesce(description, '-'), ',' ORDER BY tag_id) FROM "
                 "zel.zel_xml_index_tags WHERE index_id = " +
                 std::to_string(db_xmlindex_id(&tpl))),
              "/book/title:1:-1:-,/book/price:2:-1:-,/book/@isbn:3:5:-");

    _ZE_XmlIndexInfo read;
    // The name may be qualified by its owner and written in lower case. The tags come back in the
    // order in which they were defined, as the checks on tags[0] to tags[2] rely on.
    ASSERT_EQ(DB_xmlindex_get_info(c.get(), u"zel.books", &read), 0);
    EXPECT_EQ(narrow(read.name), "BOOKS");
    EXPECT_EQ(narrow(read.owner), "ZEL");
    EXPECT_EQ(narrow(read.description), "test index");
    ASSERT_EQ(read.num_tags, 3);
    EXPECT_EQ(narrow(read.tags[2].name), "/book/@isbn");
    EXPECT_EQ(read.tags[2].alias, 5);
    EXPECT_EQ(read.tags[0].alias, 0);
    EXPECT_EQ(read.tags[1].data_type, DB_XML_TAG_DOUBLE);
    DB_xmlindex_free_tags(&read);

    // Only templates are listed.
    LONG count = 0;
    _ZE_XmlIndexInfo* list = nullptr;
    ASSERT_EQ(DB_xmlindex_get_list(c.get(), &count, &list), 0);
    ASSERT_EQ(count, 1);
    EXPECT_EQ(narrow(list[0].name), "BOOKS");
    EXPECT_EQ(list[0].num_tags, 3);
    // Two levels are released: the tag array inside the entry first, then the list itself. The
    // other way round the pointer to the tags would be read from freed memory.
    DB_xmlindex_free_tags(&list[0]);
    ZES_free(list);

    // No index ALICE.BOOKS exists, and still the answer is "not owner" and not "not found": the
    // owner in the name is compared with the user before the definition is looked for.
    EXPECT_EQ(DB_xmlindex_delete(c.get(), u"ALICE.BOOKS"), DB_XML_INDEX_NOT_OWNER);
    EXPECT_EQ(DB_xmlindex_get_info(c.get(), u"nothing", &read), DB_XML_INDEX_NOT_FOUND);
    ASSERT_EQ(DB_xmlindex_delete(c.get(), u"books"), 0);
    ASSERT_EQ(DB_xmlindex_delete(c.get(), u"own_index"), 0);
    db_transaction_commit(c.get());
    EXPECT_EQ(DB_xmlindex_get_info(c.get(), u"books", &read), DB_XML_INDEX_NOT_FOUND);
    // Nothing was deleted from the tag table directly, so the count shows that deleting a
    // definition takes its tags along.
    EXPECT_EQ(pg("SELECT count(*) FROM zel.zel_xml_index_tags"), "0");
    ASSERT_EQ(DB_xmlindex_get_list(c.get(), &count, &list), 0);
    EXPECT_EQ(count, 0);
    // With no templates the call succeeds, sets the count to 0 and leaves a null list, so there is
    // nothing to free.
    EXPECT_EQ(list, nullptr);
}

// A column DOC of ZEL.DOCS with an index of its own over the tags given.
struct DocColumn {
    // The members point at each other: column.index at index, and index.tags at the elements of
    // tags. An object of this type must therefore stay where it was built; a copy or a move would
    // leave pointers to the old one. VersionedDocs holds it through a unique_ptr.
    std::vector<XMLTAG_INFO> tags;
    _ZE_XmlIndexInfo index;
    _ZE_XmlColumnInfo column;
    int rc = 0;
    DocColumn(XmlLayer& c, std::vector<XMLTAG_INFO> t, const char16_t* keyword = u"DEFAULTS")
        : tags(std::move(t)) {
        ZES_initialize_xmlcolumn(&column);
        ZES_wstrcpy(column.table, u"ZEL.DOCS");
        ZES_wstrcpy(column.column_name, u"doc");
        ZES_wstrcpy(column.config_keyword, keyword);
        // The index definition is created ahead of the column because the column's registration
        // stores the index id. With no tags this is skipped and column.index stays null, which
        // gives a column without an index table.
        index = indexOf(u"docs_doc_ix", 2, tags);
        if (!tags.empty()) {
            rc = DB_xmlindex_create(c.get(), &index);
            if (rc != 0)
                return;
            column.index = &index;
        }
        ZE_REGINFO reg = docsReg();
        // The result is kept in rc since a constructor cannot return it; each test has to look at
        // rc before using id(). The commit below also runs after a refused creation, so a test can
        // check that nothing of it stayed in the database.
        rc = DB_xmlcolumn_create(c.get(), &column, &reg);
        db_transaction_commit(c.get());
    }
    int id() const { return column.xmlcolumn_id; }
    // The table names are formed from the column id: a column with id 3 has its documents in
    // zel.zel_xml_doc3 and its index rows in zel.zel_xml_idx3.
    std::string doc() const { return "zel.zel_xml_doc" + std::to_string(id()); }
    std::string idx() const { return "zel.zel_xml_idx" + std::to_string(id()); }
};

// The tags cover the three types. They differ in searching: CONTAINS finds whole words in the
// STRING tag title, but parts of a value in the VARCHAR tag isbn. An author can occur several
// times in a document and then has several index rows.
std::vector<XMLTAG_INFO> bookTags() {
    return {tagOf(u"/book/title", DB_XML_TAG_STRING), tagOf(u"/book/price", DB_XML_TAG_DOUBLE),
            tagOf(u"/book/@isbn", DB_XML_TAG_VARCHAR), tagOf(u"/book/author", DB_XML_TAG_VARCHAR)};
}

TEST(DbXmlColumnOnPg, CreateDescribeRetypeAndDelete) {
    XmlLayer c;
    ASSERT_TRUE(connectZel(c));
    xmlInstance(c);
    DocColumn col(c, bookTags());
    ASSERT_EQ(col.rc, 0) << narrow(c->xerr.err_msg1) << " " << narrow(c->xerr.err_msg2);
    ASSERT_GT(col.id(), 0);
    // The name was passed as "doc"; the creation writes the upper-case form back into the caller's
    // record.
    EXPECT_EQ(narrow(col.column.column_name), "DOC");
    EXPECT_EQ(col.column.mode_flags, 0);
    // The objects of the column.
    EXPECT_EQ(pg("SELECT count(*) FROM pg_class c JOIN pg_namespace n ON n.oid = "
                 "c.relnamespace WHERE n.nspname = 'zel' AND c.relname IN ('zel_xml_doc" +
                 std::to_string(col.id()) + "', 'zel_xml_idx" + std::to_string(col.id()) +
                 "', 'xml_doc" + std::to_string(col.id()) + "_id_generator', 'xml_idx" +
                 std::to_string(col.id()) + "_id_generator', 'xmlix" + std::to_string(col.id()) +
                 "_tx', 'xmldocix" + std::to_string(col.id()) + "_tx', 'zel_xmlid_ix" +
                 std::to_string(col.id()) + "')"),
              "7");
    // The column in the user's table holds the number of a document, not its text. The text is
    // kept in the document table, and the constraint checked next ties the two together.
    EXPECT_EQ(pg("SELECT data_type FROM information_schema.columns WHERE table_schema = 'zel' "
                 "AND table_name = 'docs' AND column_name = 'doc'"),
              "numeric");
    EXPECT_EQ(pg("SELECT count(*) FROM pg_constraint WHERE conname = 'zel_xmlid_fk" +
                 std::to_string(col.id()) + "'"),
              "1");
    EXPECT_EQ(pg("SELECT registration_id || ':' || column_name || ':' || index_id || ':' || "
                 "minimum_id || ':' || config_keyword || ':' || xflags FROM zel.zel_xml_columns "
                 "WHERE column_id = " +
                 std::to_string(col.id())),
              "9:DOC:" + std::to_string(db_xmlindex_id(&col.index)) + ":1:DEFAULTS:0");

    _ZE_XmlColumnInfo info;
    // The record read back owns a newly allocated index description, released by
    // ZES_xmlcolumn_free_index below. The lookup for NAME that follows finds a column that exists
    // in the table but was not registered as XML, and fails.
    ASSERT_EQ(DB_xmlcolumn_get_info(c.get(), u"ZEL.DOCS", u"DOC", &info), 0);
    EXPECT_EQ(info.xmlcolumn_id, col.id());
    EXPECT_EQ(narrow(info.table), "ZEL.DOCS");
    ASSERT_NE(info.index, nullptr);
    EXPECT_EQ(info.index->num_tags, 4);
    EXPECT_EQ(narrow(info.index->tags[3].name), "/book/author");
    ZES_xmlcolumn_free_index(&info);
    EXPECT_EQ(DB_xmlcolumn_get_info(c.get(), u"ZEL.DOCS", u"NAME", &info), DB_XML_COLUMN_NOT_FOUND);

    // The definitions arrive as the database describes them, so DOC looks like a plain integer.
    // db_find_xml_column changes that one entry to ZE_XML_TYPE and must leave OBJECTID, also an
    // integer, and NAME as they were.
    ZE_COLUMN_DEFW defs[3] = {};
    ZES_wstrcpy(defs[0].column_name, u"OBJECTID");
    defs[0].zel_type = ZE_INT32_TYPE;
    ZES_wstrcpy(defs[1].column_name, u"DOC");
    defs[1].zel_type = ZE_INT32_TYPE;
    ZES_wstrcpy(defs[2].column_name, u"NAME");
    defs[2].zel_type = ZE_STRING_TYPE;
    ZE_REGINFO reg = docsReg();
    ASSERT_EQ(db_find_xml_column(c.get(), &reg, 3, defs), 0);
    EXPECT_EQ(defs[0].zel_type, ZE_INT32_TYPE);
    EXPECT_EQ(defs[1].zel_type, ZE_XML_TYPE);
    EXPECT_EQ(defs[2].zel_type, ZE_STRING_TYPE);

    LONG id = 0;
    ASSERT_EQ(db_xml_column_get_id_by_name(c.get(), kXmlTestReg, u"doc", &id), 0);
    EXPECT_EQ(id, col.id());

    // Deleting leaves none of it.
    ASSERT_EQ(DB_xml_delete_index_table(c.get(), col.id()), 0);
    // The index table has already been dropped at this point, so the deletion has to manage
    // without it. It takes the document table, the key generators, the registration and the DOC
    // column of ZEL.DOCS itself, as the queries below check one after the other.
    ASSERT_EQ(DB_xmlcolumn_delete(c.get(), &col.column, &reg), 0) << narrow(c->xerr.err_msg1);
    db_transaction_commit(c.get());
    EXPECT_EQ(pg("SELECT count(*) FROM pg_class c JOIN pg_namespace n ON n.oid = "
                 "c.relnamespace WHERE n.nspname = 'zel' AND (c.relname LIKE 'zel_xml_doc%' OR "
                 "c.relname LIKE 'zel_xml_idx%' OR c.relname LIKE 'xml_doc%' OR c.relname LIKE "
                 "'xml_idx%')"),
              "0");
    EXPECT_EQ(pg("SELECT count(*) FROM information_schema.columns WHERE table_schema = 'zel' "
                 "AND table_name = 'docs' AND column_name = 'doc'"),
              "0");
    EXPECT_EQ(pg("SELECT count(*) FROM zel.zel_xml_columns"), "0");
    EXPECT_EQ(DB_xmlcolumn_get_info(c.get(), u"ZEL.DOCS", u"DOC", &info), DB_XML_COLUMN_NOT_FOUND);
}

// An existing integer column can be taken over as long as it holds no values, since a number
// already in it would refer to a document that does not exist. Row 1 with the value 5 blocks the
// first attempt; set to NULL, the same row does no harm to the second.
TEST(DbXmlColumnOnPg, ExistingColumnMustBeEmptyNullableInteger) {
    XmlLayer c;
    ASSERT_TRUE(connectZel(c));
    xmlInstance(c);
    ASSERT_EQ(as(c, "ALTER TABLE docs ADD doc INTEGER NULL"), 0);
    ASSERT_EQ(as(c, "INSERT INTO docs (objectid, doc) VALUES (1, 5)"), 0);
    {
        DocColumn col(c, {});
        EXPECT_EQ(col.rc, DB_XML_COLUMN_HAS_VALUES);
    }
    // The refused creation was followed by a commit in DocColumn, so this count shows that it left
    // no registration behind.
    EXPECT_EQ(pg("SELECT count(*) FROM zel.zel_xml_columns"), "0");
    ASSERT_EQ(as(c, "UPDATE docs SET doc = NULL"), 0);
    DocColumn col(c, {});
    ASSERT_EQ(col.rc, 0) << narrow(c->xerr.err_msg1);
    EXPECT_EQ(col.column.index, nullptr);
    // Without an index there is no index table, but the constraint between ZEL.DOCS and the
    // document table is made all the same.
    EXPECT_EQ(pg("SELECT count(*) FROM pg_class WHERE relname = 'zel_xml_idx" +
                 std::to_string(col.id()) + "'"),
              "0");
    EXPECT_EQ(pg("SELECT count(*) FROM pg_constraint WHERE conname = 'zel_xmlid_fk" +
                 std::to_string(col.id()) + "'"),
              "1");
}

// The index rows of a document as "tag path=value" (numbers as PostgreSQL
// prints them), sorted.
std::string indexRows(const DocColumn& col, int doc_id) {
    // A value is stored in one of three columns, depending on its tag's type, and coalesce picks
    // the one that is filled. Sorting by COLLATE "C" compares bytes, which is the order std::sort
    // gives in referenceRows(); another collation could order the same rows differently. "-"
    // stands for no rows.
    return pg("SELECT coalesce(string_agg(r, ',' ORDER BY r COLLATE \"C\"), '-') FROM (SELECT "
              "t.tag_name || "
              "'=' || coalesce(i.double_tag::text, i.string_tag, i.text_tag) AS r FROM " +
              col.idx() + " i JOIN zel.zel_xml_index_tags t ON t.tag_id = i.tag_id WHERE " +
              "i.zel_xml_id = " + std::to_string(doc_id) + ") x");
}

// What the document says of the indexed tags: the reference, read by a
// plain parse without any index and kept for the index's paths.
std::string referenceRows(const std::string& doc, const std::vector<XMLTAG_INFO>& tags) {
    NoDb db;
    Parsed p;
    if (DB_xml_parse_doc(&db.conn, reinterpret_cast<const unsigned char*>(doc.data()),
                         static_cast<LONG>(doc.size()), nullptr, 0, &p.values, nullptr, nullptr,
                         nullptr, nullptr) != 0)
        return "<parse>";
    std::vector<std::string> rows;
    // For the book with isbn 0-12 this gives
    // "/book/@isbn=0-12,/book/author=Ames,/book/author=Berg,/book/price=12.5,/book/title=The Long
    // Road": repeated values stay separate and '@' sorts before letters.
    for (const XMLTAG_VALUE* v = p.values.first; v != nullptr; v = v->next)
        for (const XMLTAG_INFO& t : tags)
            if (narrow(t.name) == narrow(v->path)) {
                std::string value;
                // A plain parse keeps the numbers' texts only as numbers.
                if (t.data_type == DB_XML_TAG_DOUBLE || v->text == nullptr) {
                    // %g and PostgreSQL's output agree for short numbers such as 12.5 or 7.25. A
                    // document with more than six significant digits would differ here without
                    // being indexed wrongly.
                    char buf[64];
                    std::snprintf(buf, sizeof buf, "%g", v->number);
                    value = buf;
                } else {
                    value = narrow(v->text);
                }
                rows.push_back(narrow(t.name) + "=" + value);
            }
    std::sort(rows.begin(), rows.end());
    std::string out;
    for (const std::string& r : rows)
        out += (out.empty() ? "" : ",") + r;
    // "-" matches what indexRows() returns for a document without index rows, such as <book/>.
    return out.empty() ? "-" : out;
}

// Stores seven documents, reads each one back from the database itself and compares its index rows
// with those of an independent parse. Afterwards it deletes two documents and then the index
// table, to see what remains.
TEST(DbXmlDocumentOnPg, DocumentsStoredReadBackAndIndexed) {
    XmlLayer c;
    ASSERT_TRUE(connectZel(c));
    xmlInstance(c);
    DocColumn col(c, bookTags());
    ASSERT_EQ(col.rc, 0) << narrow(c->xerr.err_msg1);
    // The entry belongs to the cache on the connection and is not freed here. It describes the
    // column to the calls that store, read and delete documents.
    const DB_XmlColumnEntry* e = db_xml_cache_find_by_id(c.get(), col.id());
    ASSERT_NE(e, nullptr);
    const struct {
        int id;
        std::string doc;
        int rc;
    } cases[] = {
        {1,
         "<?xml version=\"1.0\"?><book isbn=\"0-12\"><title>The Long Road</title>"
         "<price>12.5</price><author>Ames</author><author>Berg</author></book>",
         0},
        {2, "<book><title>Short</title><price>3</price><note>not indexed</note></book>", 0},
        {3, "<book><title>Broken</book>", DB_XML_PARSE_ERROR},
        {4, "", DB_XML_PARSE_ERROR},
        {5, "<book/>", 0},
        {6, "<book isbn='x'><price>cheap</price><title>Odd</title></book>", DB_XML_TAG_CONFLICT},
        {7, "<book><title>" + std::string(3000, 'w') + " end</title></book>", 0},
    };
    for (const auto& k : cases) {
        // The code is compared before the commit, which also follows the failing documents: a
        // document that does not parse must leave nothing to commit, while one with a conflict is
        // stored although its code is not 0.
        EXPECT_EQ(db_xml_store_document(c.get(), e, k.id,
                                        reinterpret_cast<const unsigned char*>(k.doc.data()),
                                        static_cast<LONG>(k.doc.size())),
                  k.rc)
            << k.id;
        db_transaction_commit(c.get());
    }
    for (const auto& k : cases) {
        const std::string where =
            " FROM " + col.doc() + " WHERE zel_xml_id = " + std::to_string(k.id);
        if (k.rc == DB_XML_PARSE_ERROR) {
            EXPECT_EQ(pg("SELECT count(*)" + where), "0") << k.id;
            continue;
        }
        // Read back byte for byte through the stored form.
        const std::string stored = pgBytes("SELECT xml_doc::bytea" + where);
        unsigned char* back = nullptr;
        LONG n = 0;
        // The stored column is read as raw bytes by a separate connection and only then inflated,
        // so the comparison covers what was really written and not a value the layer may still
        // hold.
        ASSERT_EQ(db_xml_inflate(reinterpret_cast<const unsigned char*>(stored.data()),
                                 static_cast<LONG>(stored.size()), &back, &n),
                  0)
            << k.id;
        EXPECT_EQ(std::string(reinterpret_cast<char*>(back), size_t(n)), k.doc) << k.id;
        ZES_free(back);
        // doc_property marks documents that conflict with the index. For document 6, whose price
        // is "cheap", it is 1; for the others it stays NULL, not 0.
        EXPECT_EQ(pg("SELECT coalesce(doc_property::text, 'NULL')" + where),
                  k.rc == DB_XML_TAG_CONFLICT ? "1" : "NULL")
            << k.id;
        // A document with a conflict is left out here, because referenceRows() would print a
        // number for "cheap" under the DOUBLE tag where the index has no row. Its rows are
        // compared with a literal further down.
        if (k.rc == 0) {
            EXPECT_EQ(indexRows(col, k.id), referenceRows(k.doc, col.tags)) << k.id;
        }
    }
    // 3000 letters and " end" make 3004, so a long title is not cut when it is indexed. In the
    // text of the whole document each value is preceded by " ; ", three more characters, hence the
    // 3007 below.
    EXPECT_EQ(pg("SELECT length(text_tag) FROM " + col.idx() + " WHERE zel_xml_id = 7"), "3004");
    EXPECT_EQ(pg("SELECT length(xml_doc_val) FROM " + col.doc() + " WHERE zel_xml_id = 7"), "3007");
    // The conflicting value takes no row; the others do.
    EXPECT_EQ(indexRows(col, 6), "/book/@isbn=x,/book/title=Odd");
    // The collected text holds the values in document order, including the note that has no tag.
    // This is what lets a search over the whole text find words that were not indexed.
    EXPECT_EQ(
        pg("SELECT xml_doc_val" + std::string(" FROM ") + col.doc() + " WHERE zel_xml_id = 2"),
        " ; Short ; 3 ; not indexed");
    // The keys came from the column's key sequence, ten a call, none twice.
    EXPECT_EQ(pg("SELECT count(*) = count(DISTINCT xml_key_column) FROM " + col.idx()), "t");

    // Deleting documents leaves no index rows of theirs behind.
    const LONG gone[] = {1, 6};
    ASSERT_EQ(db_xml_delete_documents(c.get(), e, gone, 2), 0);
    db_transaction_commit(c.get());
    EXPECT_EQ(pg("SELECT count(*) FROM " + col.idx() + " WHERE zel_xml_id IN (1, 6)"), "0");
    EXPECT_EQ(pg("SELECT count(*) FROM " + col.doc() + " WHERE zel_xml_id IN (1, 6)"), "0");
    // Document 2 was not in the list of deleted ids, so its rows must have survived the deletion
    // around it.
    EXPECT_EQ(indexRows(col, 2), referenceRows(cases[1].doc, col.tags));
    // Deleting the index table clears every doc_property.
    ASSERT_EQ(DB_xml_delete_index_table(c.get(), col.id()), 0);
    db_transaction_commit(c.get());
    // Document 6 carried the only mark and is already deleted; dropping the index table must leave
    // no marks, as a conflict has no meaning without an index.
    EXPECT_EQ(pg("SELECT count(*) FROM " + col.doc() + " WHERE doc_property IS NOT NULL"), "0");
    EXPECT_EQ(pg("SELECT count(*) FROM pg_class WHERE relname = 'zel_xml_idx" +
                 std::to_string(col.id()) + "'"),
              "0");
}

TEST(DbXmlDocumentOnPg, UncompressedNclobColumnKeepsTheText) {
    XmlLayer c;
    ASSERT_TRUE(connectZel(c));
    xmlInstance(c);
    DocColumn col(c, {}, u"NCLOBDOCS");
    ASSERT_EQ(col.rc, 0) << narrow(c->xerr.err_msg1);
    // Both flags come from the rows that xmlInstance() wrote for the keyword NCLOBDOCS, while a
    // column under DEFAULTS has 0.
    EXPECT_EQ(col.column.mode_flags, DB_XML_UNCOMPRESSED | DB_XML_AS_NCLOB);
    // The type shows up as a domain of that name in the test database, so domain_name has to be
    // asked and not data_type.
    EXPECT_EQ(pg("SELECT domain_name FROM information_schema.columns WHERE table_schema = 'zel' "
                 "AND table_name = 'zel_xml_doc" +
                 std::to_string(col.id()) + "' AND column_name = 'xml_doc'"),
              "nclob");
    const DB_XmlColumnEntry* e = db_xml_cache_find_by_id(c.get(), col.id());
    ASSERT_NE(e, nullptr);
    // The literal is split before the "e" because a hexadecimal escape takes as many digits as
    // follow: "\x9fe" would be read as one escape. The same split appears in the other documents
    // with this word.
    const std::string doc = "<?xml version='1.0' encoding='UTF-8'?><note>Gr\xc3\xbc\xc3\x9f"
                            "e</note>";
    ASSERT_EQ(db_xml_store_document(c.get(), e, 11,
                                    reinterpret_cast<const unsigned char*>(doc.data()),
                                    static_cast<LONG>(doc.size())),
              0);
    db_transaction_commit(c.get());
    // The document is legible in the database as it was written, with no prefix or compression to
    // undo, so a plain query can compare it.
    EXPECT_EQ(pg("SELECT xml_doc FROM " + col.doc() + " WHERE zel_xml_id = 11"), doc);
    // A stored id of 0 stores nothing.
    ASSERT_EQ(db_xml_store_document(c.get(), e, 0,
                                    reinterpret_cast<const unsigned char*>(doc.data()),
                                    static_cast<LONG>(doc.size())),
              0);
    EXPECT_EQ(pg("SELECT count(*) FROM " + col.doc()), "1");
    ZE_REGINFO reg = docsReg();
    // Empties the document table but keeps the column registered, so the deletion of the table's
    // XML columns that follows still has one to remove. Calling that a second time finds none and
    // says so.
    ASSERT_EQ(DB_xml_column_truncate(c.get(), &reg, u"DOC"), 0);
    db_transaction_commit(c.get());
    EXPECT_EQ(pg("SELECT count(*) FROM " + col.doc()), "0");
    ASSERT_EQ(DB_xml_columns_delete_all(c.get(), &reg), 0) << narrow(c->xerr.err_msg1);
    db_transaction_commit(c.get());
    EXPECT_EQ(pg("SELECT count(*) FROM zel.zel_xml_columns"), "0");
    EXPECT_EQ(DB_xml_columns_delete_all(c.get(), &reg), DB_XML_COLUMN_NOT_FOUND);
}

} // namespace

namespace {

// The values of a document under a path: its numbers and its texts.
struct DocValues {
    std::vector<std::pair<std::string, double>> numbers;
    std::vector<std::pair<std::string, std::string>> texts;
    // True when at least one value under the path passes the test. A document without such a value
    // gives false for each test, including an inequality: a book with no author is not selected by
    // author != 'berg'.
    bool number(const std::string& path, bool (*test)(double)) const {
        for (const auto& n : numbers)
            if (n.first == path && test(n.second))
                return true;
        return false;
    }
    bool text(const std::string& path, bool (*test)(const std::string&)) const {
        for (const auto& t : texts)
            if (t.first == path && test(t.second))
                return true;
        return false;
    }
};

// Parses without an index, so the reference values do not depend on the index code being tested. A
// document that does not parse yields no values and so matches nothing.
DocValues scan(const std::string& doc) {
    NoDb db;
    Parsed p;
    DocValues out;
    if (DB_xml_parse_doc(&db.conn, reinterpret_cast<const unsigned char*>(doc.data()),
                         static_cast<LONG>(doc.size()), nullptr, 0, &p.values, nullptr, nullptr,
                         nullptr, nullptr) != 0)
        return out;
    // Numbers keep their text only while the parse runs: a second walk.
    for (const XMLTAG_VALUE* v = p.values.first; v != nullptr; v = v->next) {
        // The kind comes from the text, so the price "dear" lands among the texts, and number()
        // finds nothing for that document.
        if (v->kind == DB_XML_TAG_DOUBLE)
            out.numbers.emplace_back(narrow(v->path), v->number);
        else
            out.texts.emplace_back(narrow(v->path), narrow(v->text));
    }
    return out;
}

std::string lower(std::string s) {
    for (char& c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

bool hasWord(const std::string& text, const std::string& word) {
    // Only the text is lowered, so the word must be passed in lower case. Letters and digits form
    // words and other characters end them: "Route66" is one word, and "route" is not found in it.
    std::string t = lower(text), cur;
    // The added blank ends the last word of the text; without it "The Long Road" would never be
    // compared with "road".
    for (char c : t + " ") {
        if (std::isalnum(static_cast<unsigned char>(c))) {
            cur.push_back(c);
        } else {
            if (cur == word)
                return true;
            cur.clear();
        }
    }
    return false;
}

} // namespace

// Each expression comes with a predicate that states its meaning in C++. The documents' values,
// scanned without the index, are put through the predicate, and the search in the database has to
// return the same ids.
TEST(DbXmlXpathOnPg, SearchesSelectWhatAScanOfTheDocumentsSelects) {
    XmlLayer c;
    ASSERT_TRUE(connectZel(c));
    xmlInstance(c);
    DocColumn col(c, bookTags());
    ASSERT_EQ(col.rc, 0) << narrow(c->xerr.err_msg1);
    const DB_XmlColumnEntry* e = db_xml_cache_find_by_id(c.get(), col.id());
    ASSERT_NE(e, nullptr);
    const std::vector<std::string> docs = {
        "<book isbn='0-12'><title>The Long Road</title><price>12.5</price><author>Ames</author>"
        "<author>Berg</author></book>",
        "<book isbn='0-13'><title>Short Stories</title><price>3</price><author>Cole</author>"
        "</book>",
        "<book isbn='7-77'><title>River Road Home</title><price>8</price><author>berg</author>"
        "</book>",
        "<book><title>No Price At All</title><author>Dunn</author></book>",
        "<book isbn='x-1'><title>A long river</title><price>20</price></book>",
    };
    std::vector<DocValues> values;
    for (size_t i = 0; i < docs.size(); ++i) {
        // Document ids start at 1 while the vectors start at 0, hence i + 1 here and again where
        // the wanted ids are collected.
        ASSERT_EQ(db_xml_store_document(c.get(), e, static_cast<LONG>(i + 1),
                                        reinterpret_cast<const unsigned char*>(docs[i].data()),
                                        static_cast<LONG>(docs[i].size())),
                  0)
            << i;
        values.push_back(scan(docs[i]));
    }
    db_transaction_commit(c.get());
    using Ref = bool (*)(const DocValues&);
    // The references are plain function pointers, as are the tests passed to number() and text().
    // Lambdas convert to them only without captures, so each limit is written out inside its
    // lambda.
    const struct {
        const char16_t* xpath;
        Ref reference;
    } cases[] = {
        {u"/book[price > 5]",
         [](const DocValues& d) {
             return d.number("/book/price", [](double v) { return v > 5; });
         }},
        {u"/book[price > 5 AND price < 13]",
         [](const DocValues& d) {
             // Both bounds are looked up separately. As a book here has at most one price, that is
             // the same as one price between them: 12.5 and 8 qualify, so books 1 and 3 are
             // selected.
             return d.number("/book/price", [](double v) { return v > 5; }) &&
                    d.number("/book/price", [](double v) { return v < 13; });
         }},
        {u"/book[price <= 3 OR price >= 20]",
         [](const DocValues& d) {
             return d.number("/book/price", [](double v) { return v <= 3 || v >= 20; });
         }},
        {u"/book[@isbn = '0-12']",
         [](const DocValues& d) {
             return d.text("/book/@isbn", [](const std::string& v) { return v == "0-12"; });
         }},
        {u"/book[author = 'BERG']",
         [](const DocValues& d) {
             return d.text("/book/author", [](const std::string& v) { return lower(v) == "berg"; });
         }},
        {u"/book[author != 'berg']",
         [](const DocValues& d) {
             // Book 1 is selected because Ames passes, even though its second author is Berg. Book
             // 3 has just "berg" and book 5 no author, so neither is.
             return d.text("/book/author", [](const std::string& v) { return lower(v) != "berg"; });
         }},
        {u"/book[CONTAINS(title, 'road')]",
         [](const DocValues& d) {
             return d.text("/book/title", [](const std::string& v) { return hasWord(v, "road"); });
         }},
        {u"/book[CONTAINS(@isbn, '-1')]",
         [](const DocValues& d) {
             // isbn is a VARCHAR tag, and there CONTAINS looks for a part of the value: "-1"
             // occurs in 0-12, 0-13 and x-1 but not in 7-77.
             return d.text("/book/@isbn",
                           [](const std::string& v) { return v.find("-1") != std::string::npos; });
         }},
        {u"/book[price < 5] OR /book[author = 'berg'] AND /book[price > 10]",
         [](const DocValues& d) {
             // AND binds tighter than OR. Book 2 costs 3 and book 1 is by Berg at 12.5, so 1 and 2
             // are selected. Read from left to right, the condition price > 10 would apply to both
             // sides and book 2 would drop out.
             return d.number("/book/price", [](double v) { return v < 5; }) ||
                    (d.text("/book/author",
                            [](const std::string& v) { return lower(v) == "berg"; }) &&
                     d.number("/book/price", [](double v) { return v > 10; }));
         }},
        {u"(/book[price > 1] OR /book[author = 'dunn']) AND /book[CONTAINS(title, 'long')]",
         [](const DocValues& d) {
             // The parentheses change the result: the group holds for all five books, and "long"
             // in the title then leaves 1 and 5. Without them, AND would join just the last two
             // parts, and books 2 and 3 would be selected by their prices too.
             return (d.number("/book/price", [](double v) { return v > 1; }) ||
                     d.text("/book/author",
                            [](const std::string& v) { return lower(v) == "dunn"; })) &&
                    d.text("/book/title", [](const std::string& v) { return hasWord(v, "long"); });
         }},
        {u"/book[price = 8L]",
         [](const DocValues& d) {
             // The suffix L marks a whole number in the expression; it compares with the price as
             // a number, so 8L selects the book at 8.
             return d.number("/book/price", [](double v) { return v == 8; });
         }},
    };
    for (const auto& k : cases) {
        std::vector<int32_t> want;
        for (size_t i = 0; i < values.size(); ++i)
            if (k.reference(values[i]))
                want.push_back(static_cast<int32_t>(i + 1));
        // Each reference must select some of the books and leave out others. A search that ignored
        // its condition, or one that found nothing, could otherwise agree with it by chance.
        EXPECT_FALSE(want.empty()) << narrow(k.xpath);
        EXPECT_LT(want.size(), docs.size()) << narrow(k.xpath);
        int32_t* ids = nullptr;
        int32_t count = 0;
        ASSERT_EQ(db_xpath_search(c.get(), e, k.xpath, &ids, &count), 0)
            << narrow(k.xpath) << " " << narrow(c->xerr.err_msg1) << " "
            << narrow(c->xerr.err_msg2);
        // The comparison includes order and repetition: the ids have to come back ascending and
        // once each, even where two authors of one book match. The array is allocated by the
        // search and freed by the caller.
        EXPECT_EQ(std::vector<int32_t>(ids, ids + count), want) << narrow(k.xpath);
        ZES_free(ids);
    }
    // Expressions it cannot take, with where they failed.
    const struct {
        const char16_t* xpath;
        int rc;
    } refused[] = {{u"/a//b//c[d = 1]", -345},
                   {u"/a/*/c[d = 1]", -346},
                   {u"/book[title < 'x']", -346},
                   {u"/book [price = 1]", -345},
                   {u"/book[price = abc]", -345},
                   {u"/book[price = 1", -345},
                   {u"/book[(price = 1 OR price = 2)]", -345},
                   {u"/book[price = 'open", -345}};
    for (const auto& r : refused) {
        int32_t* ids = nullptr;
        int32_t count = 0;
        // On a refused expression the code is both returned and recorded on the connection, and no
        // array is handed out, so there is nothing to free on this path.
        EXPECT_EQ(db_xpath_search(c.get(), e, r.xpath, &ids, &count), r.rc) << narrow(r.xpath);
        EXPECT_EQ(c->xerr.zel_error, r.rc) << narrow(r.xpath);
        EXPECT_EQ(ids, nullptr);
    }
    // Tag paths for index definitions.
    for (const char16_t* ok : {u"/a/b", u"a/b", u"/a//b", u"/a/b/@c", u"//*"})
        EXPECT_EQ(DB_xpath_validate_tag(c.get(), ok), 0) << narrow(ok);
    for (const char16_t* bad : {u"/a//b//c", u"/a/*/c", u"/a/b c", u"/a/"})
        EXPECT_EQ(DB_xpath_validate_tag(c.get(), bad), -345) << narrow(bad);
}

namespace {

// The alias is the number by which location_alias(n) addresses the tag in an expression.
XMLTAG_INFO aliased(const char16_t* name, LONG type, LONG alias) {
    XMLTAG_INFO t = tagOf(name, type);
    t.alias = alias;
    return t;
}

} // namespace

// The forms beyond a path with comparisons: paths alone and elements alone
// (any value at or below the tag), descendant steps, the document text,
// groups of conditions, tag aliases and exact texts.
TEST(DbXmlXpathOnPg, PathsElementsDescendantsTextAliasesAndGroups) {
    XmlLayer c;
    ASSERT_TRUE(connectZel(c));
    xmlInstance(c);
    // The aliases run from 1 to 5 in the order of the tags, so location_alias(2) means pubdate and
    // location_alias(3) theme in the cases below.
    DocColumn col(c, {aliased(u"/md/idinfo/citation/title", DB_XML_TAG_STRING, 1),
                      aliased(u"/md/idinfo/citation/pubdate", DB_XML_TAG_DOUBLE, 2),
                      aliased(u"/md/idinfo/keywords/theme", DB_XML_TAG_STRING, 3),
                      aliased(u"/md/dist/fee_amount", DB_XML_TAG_DOUBLE, 4),
                      aliased(u"/md/dist/@kind", DB_XML_TAG_VARCHAR, 5)});
    ASSERT_EQ(col.rc, 0) << narrow(c->xerr.err_msg1);
    const DB_XmlColumnEntry* e = db_xml_cache_find_by_id(c.get(), col.id());
    ASSERT_NE(e, nullptr);
    const std::vector<std::string> docs = {
        "<md><idinfo><citation><title>Lakes of the North</title><pubdate>1999</pubdate>"
        "</citation><keywords><theme>water</theme><theme>Hydrography</theme></keywords></idinfo>"
        "<dist kind='Online'><fee_amount>0</fee_amount></dist></md>",
        "<md><idinfo><citation><title>Roads</title><pubdate>2004</pubdate></citation><keywords>"
        "<theme>transport</theme></keywords></idinfo></md>",
        "<md><idinfo><citation><title>Route66 Towns</title></citation></idinfo>"
        "<dist kind='paper'><fee_amount>12</fee_amount></dist></md>",
        "<md><note>nothing indexed here but its text: river water</note></md>",
    };
    for (size_t i = 0; i < docs.size(); ++i)
        ASSERT_EQ(db_xml_store_document(c.get(), e, static_cast<LONG>(i + 1),
                                        reinterpret_cast<const unsigned char*>(docs[i].data()),
                                        static_cast<LONG>(docs[i].size())),
                  0)
            << i;
    db_transaction_commit(c.get());
    const struct {
        const char16_t* xpath;
        // Equality differs by type: 'roads' does not equal the STRING title "Roads", whereas
        // 'ONLINE' matches the VARCHAR attribute "Online". Theme occurs twice in document 1, and
        // its id still comes back once.
        std::vector<int32_t> want;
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
        {u"//*[CONTAINS(., 'river')]", {4}},
        {u"//*[Contains (. , \"water\")]", {1, 4}},
        {u"//*[CONTAINS(., 'route66')]", {3}},
        {u"//*[CONTAINS(., 'route')]", {}},
        {u"//*[CONTAINS(., '1999')]", {1}},
        {u"//*[. = 2004]", {2}},
        {u"/md/idinfo/citation[title = 'Roads']", {2}},
        {u"/md/idinfo/citation[title = 'roads']", {}},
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
        {u"(/md/dist[fee_amount > 1] OR /md/idinfo/citation[pubdate = 2004]) AND /md/idinfo",
         {2, 3}},
        {u"/md/idinfo/keywords[CONTAINS(theme, 'water') OR CONTAINS(theme, 'transport')]", {1, 2}},
        {u"/md/idinfo/citation[pubdate!=1999]", {2}},
        {u"/md/idinfo/citation[title AND pubdate > 2000]", {2}},
    };
    for (const auto& k : cases) {
        int32_t* ids = nullptr;
        int32_t count = 0;
        ASSERT_EQ(db_xpath_search(c.get(), e, k.xpath, &ids, &count), 0)
            << narrow(k.xpath) << " " << narrow(c->xerr.err_msg1) << " "
            << narrow(c->xerr.err_msg2);
        // The wanted ids are written out by hand, since a predicate could not express "any value
        // below this element" through the helpers above; an empty list is a valid expectation
        // here.
        EXPECT_EQ(std::vector<int32_t>(ids, ids + count), k.want) << narrow(k.xpath);
        ZES_free(ids);
    }
    // The error record says what failed, near where, and why.
    int32_t* ids = nullptr;
    int32_t count = 0;
    EXPECT_EQ(
        db_xpath_search(c.get(), e, u"/md/idinfo[(pubdate = 1 OR pubdate = 2)]", &ids, &count),
        -345);
    // Two codes are kept: zel_error has the general -345 that was returned, ext_error the
    // particular reason. OR inside a group gives -352 and a second "//" gives -356.
    EXPECT_EQ(c->xerr.zel_error, -345);
    EXPECT_EQ(c->xerr.ext_error, -352);
    // err_msg1 holds the expression from its start to just past the token that failed. Here it is
    // cut after 25 characters, within the OR that a group does not take, which tells a user where
    // to look.
    EXPECT_EQ(narrow(c->xerr.err_msg1), "/md/idinfo[(pubdate = 1 O");
    EXPECT_EQ(narrow(c->xerr.err_msg2), "[Incorrect xpath predicate token.]");
    EXPECT_EQ(db_xpath_search(c.get(), e, u"/a//b//c", &ids, &count), -345);
    EXPECT_EQ(c->xerr.ext_error, -356);
    EXPECT_EQ(narrow(c->xerr.err_msg2), "[Incorrect xpath token.]");
    EXPECT_EQ(db_xpath_search(c.get(), e, nullptr, &ids, &count), ZE_INVALID_POINTER);
    // The two refused expressions and the null one before this line left the pointer as it was set
    // at the start.
    EXPECT_EQ(ids, nullptr);
}

// Documents read back through the layer: a long one of a compressed column
// and one of an NCLOB column, byte for byte.
TEST(DbXmlDocumentOnPg, DocumentsReadBackWholeThroughTheLayer) {
    XmlLayer c;
    ASSERT_TRUE(connectZel(c));
    xmlInstance(c);
    std::string big = "<?xml version=\"1.0\"?><log>";
    // Adds lines until the document passes 90,000 bytes, so it is far longer than the others. The
    // product modulo 10007 makes the numbers jump from line to line, so that the text does not
    // consist of one repeated line.
    for (int i = 0; big.size() < 90000; ++i)
        big += "<line n=\"" + std::to_string(i) + "\">entry " + std::to_string(i * 7919 % 10007) +
               " of the day</line>";
    big += "</log>";
    const std::string small = "<note lang='de'>Gr\xc3\xbc\xc3\x9f"
                              "e \xe2\x82\xac</note>";
    // Documents in the encodings their declarations name, with the text a
    // column kept as text holds in the database (UTF-8 as PostgreSQL shows
    // it; empty: not checked).
    const struct {
        // doc holds the bytes to store and text the form expected in a text column. For ISO-8859-1
        // the byte e9 must appear there as c3 a9, and for windows-1252 the byte 80 as the three
        // bytes of the euro sign.
        std::string doc, text;
    } docs[] = {
        {big, ""},
        {small, "<note lang='de'>Gr\xc3\xbc\xc3\x9f"
                "e \xe2\x82\xac</note>"},
        {"<?xml version='1.0' encoding='ISO-8859-1'?><n>l'\xe9t\xe9 \xe0 Caf\xe9</n>",
         "<?xml version='1.0' encoding='ISO-8859-1'?><n>l'\xc3\xa9t\xc3\xa9 \xc3\xa0 "
         "Caf\xc3\xa9</n>"},
        {"<?xml version=\"1.0\" encoding=\"windows-1252\"?><price>\x80 5 \x93q\x94</price>",
         "<?xml version=\"1.0\" encoding=\"windows-1252\"?><price>\xe2\x82\xac 5 "
         "\xe2\x80\x9cq\xe2\x80\x9d</price>"},
        {"<?xml version=\"1.0\" encoding=\"UTF-8\"?><n>\xce\xb1\xce\xb2 \xe6\x9d\xb1</n>",
         "<?xml version=\"1.0\" encoding=\"UTF-8\"?><n>\xce\xb1\xce\xb2 \xe6\x9d\xb1</n>"},
        // The word only in the content: UTF-8.
        {"<?xml version='1.0'?><n>encoding='ISO-8859-1' Gr\xc3\xbc</n>",
         "<?xml version='1.0'?><n>encoding='ISO-8859-1' Gr\xc3\xbc</n>"},
    };
    // Both storage forms go through the same documents. The column is deleted at the end of each
    // round, since the next one creates it under the same name.
    for (const char16_t* keyword : {u"DEFAULTS", u"NCLOBDOCS"}) {
        DocColumn col(c, {}, keyword);
        ASSERT_EQ(col.rc, 0) << narrow(c->xerr.err_msg1);
        const DB_XmlColumnEntry* e = db_xml_cache_find_by_id(c.get(), col.id());
        ASSERT_NE(e, nullptr);
        // Asked from the cached entry instead of the keyword, so the check follows the mode the
        // column really has.
        const bool as_text = (e->xflags & DB_XML_AS_NCLOB) != 0;
        int id = 1;
        for (const auto& k : docs) {
            const std::string& d = k.doc;
            ASSERT_EQ(db_xml_store_document(c.get(), e, id,
                                            reinterpret_cast<const unsigned char*>(d.data()),
                                            static_cast<LONG>(d.size())),
                      0)
                << id;
            db_transaction_commit(c.get());
            if (as_text && !k.text.empty()) {
                // A text column converts the document on its way in, by the encoding its
                // declaration names. In the last document that name occurs just in the content;
                // taking it for a declaration would garble the UTF-8 letters.
                EXPECT_EQ(pg("SELECT xml_doc FROM " + col.doc() +
                             " WHERE zel_xml_id = " + std::to_string(id)),
                          k.text)
                    << id;
            }
            unsigned char* back = nullptr;
            LONG n = 0;
            ASSERT_EQ(db_xml_read_document(c.get(), e, id, &back, &n), 0) << narrow(keyword);
            // The original bytes have to come back, so for a text column the conversion is undone
            // with the same declaration: e9 is stored as c3 a9 and read as e9 again.
            EXPECT_EQ(std::string(reinterpret_cast<char*>(back), size_t(n)), d)
                << narrow(keyword) << " " << id;
            ZES_free(back);
            ++id;
        }
        unsigned char* none = nullptr;
        LONG n = 0;
        // No document has the id 99. The read reports it and leaves the pointer null, which spares
        // the caller a free on the error path.
        EXPECT_NE(db_xml_read_document(c.get(), e, 99, &none, &n), 0);
        EXPECT_EQ(none, nullptr);
        ZE_REGINFO reg = docsReg();
        ASSERT_EQ(DB_xmlcolumn_delete(c.get(), &col.column, &reg), 0);
        db_transaction_commit(c.get());
    }
}

// An index given to a column that holds documents: the index rows of every
// document extracted, as the documents say, and conflicts marked.
TEST(DbXmlDocumentOnPg, AnIndexAddedLaterIndexesTheStoredDocuments) {
    XmlLayer c;
    ASSERT_TRUE(connectZel(c));
    xmlInstance(c);
    DocColumn col(c, {});
    ASSERT_EQ(col.rc, 0) << narrow(c->xerr.err_msg1);
    const DB_XmlColumnEntry* e = db_xml_cache_find_by_id(c.get(), col.id());
    ASSERT_NE(e, nullptr);
    const std::vector<std::string> docs = {
        "<book isbn='1'><title>Alpha Beta</title><price>4</price><author>Ames</author></book>",
        "<book isbn='2'><title>Gamma</title><price>free</price></book>",
        "<book><title>Delta</title><price>7.25</price><author>Berg</author><author>Cole</author>"
        "</book>",
    };
    // Document 2 has "free" as its price and is stored with 0 like the others: without an index
    // there is no type to conflict with. The conflict appears later, when the index values are
    // extracted.
    for (size_t i = 0; i < docs.size(); ++i)
        ASSERT_EQ(db_xml_store_document(c.get(), e, static_cast<LONG>(i + 1),
                                        reinterpret_cast<const unsigned char*>(docs[i].data()),
                                        static_cast<LONG>(docs[i].size())),
                  0);
    db_transaction_commit(c.get());
    // The tags are assigned before indexOf() takes their address. In the other order the index
    // would point at the storage the vector had before.
    col.tags = bookTags();
    col.index = indexOf(u"docs_doc_ix", 2, col.tags);
    ASSERT_EQ(DB_xmlindex_create(c.get(), &col.index), 0);
    col.column.index = &col.index;
    // The steps build on each other: the definition gets its ids, the column is pointed at it, the
    // index table is made for the column, and then DB_xml_index_values reads each stored document
    // and fills the table.
    ASSERT_EQ(DB_xml_create_index_table(c.get(), &col.column), 0) << narrow(c->xerr.err_msg1);
    ASSERT_EQ(DB_xml_index_values(c.get(), u"ZEL.DOCS", u"DOC"), 0) << narrow(c->xerr.err_msg1);
    db_transaction_commit(c.get());
    EXPECT_EQ(indexRows(col, 1), referenceRows(docs[0], col.tags));
    EXPECT_EQ(indexRows(col, 3), referenceRows(docs[2], col.tags));
    // The word under the numeric tag is no row; the document is marked.
    EXPECT_EQ(indexRows(col, 2), "/book/@isbn=2,/book/title=Gamma");
    // Document 2 is marked as if it had been stored under the index from the start, and the two
    // others are not.
    EXPECT_EQ(pg("SELECT string_agg(zel_xml_id || ':' || coalesce(doc_property::text, '-'), ',' "
                 "ORDER BY zel_xml_id) FROM " +
                 col.doc()),
              "1:-,2:1,3:-");
}

// An insert stream of ZEL.DOCS (OBJECTID, DOC) whose rows carry documents:
// each document is stored under the id its value holds, before the row that
// refers to it, and indexed as a plain parse of it says.
TEST(DbXmlStreamOnPg, InsertStreamStoresTheRowsDocuments) {
    XmlLayer c;
    ASSERT_TRUE(connectZel(c));
    xmlInstance(c);
    DocColumn col(c, bookTags());
    ASSERT_EQ(col.rc, 0) << narrow(c->xerr.err_msg1);
    _DB_StreamRecord* s = nullptr;
    DB_STREAM_LABEL label = {};
    std::snprintf(label.text, sizeof label.text, "1_1");
    DB_STREAM_SPEC spec = {};
    spec.max_array_size = 10;
    // A named string is needed because the call takes a pointer to writable characters, which a
    // literal is not. The column names below are held in strings for the same reason.
    std::u16string user = u"ZEL";
    ASSERT_EQ(DB_stream_init(&s, c.get(), user.data(), label, spec), 0);
    // Releases in the order stream contents, stream record, then the connection's pool of
    // statement strings. The connection is declared earlier in the test, so it is still there when
    // this runs.
    struct FreeStream {
        _DB_StreamRecord* s;
        _DB_ConnectionRecord* conn;
        ~FreeStream() {
            DB_stream_free(s);
            std::free(s);
            db_free_SQLstring_pool(conn);
        }
    } freeStream{s, c.get()};
    std::u16string n1 = u"OBJECTID", n2 = u"DOC";
    WCHAR* names[2] = {n1.data(), n2.data()};
    ASSERT_EQ(DB_stream_init_insert_table(s, u"ZEL.DOCS", nullptr, 0, 2, names, nullptr), 0);
    ZE_COLUMN_DEFW defs[2] = {};
    ZES_wstrcpy(defs[0].column_name, u"OBJECTID");
    defs[0].zel_type = ZE_INT32_TYPE;
    ZES_wstrcpy(defs[1].column_name, u"DOC");
    // The column is numeric in the database, but the stream has to be told that its value is a
    // document. It then expects a ZE_XMLDOC and not an integer at that position.
    defs[1].zel_type = ZE_XML_TYPE;
    defs[1].nulls_allowed = 1;
    ASSERT_EQ(DB_stream_init_array_insert(s, 2, defs, 1), 0);

    // ind 2 says that a value is present and 1 that it is NULL. doc_id is the id under which the
    // caller wants the document stored; the stream does not invent one, so row 3 with id 0 loses
    // its text and gets NULL.
    const struct {
        int32_t row;
        int16_t ind;
        int32_t doc_id;
        std::string doc;
        int rc;
    } rows[] = {
        {1, 2, 21,
         "<?xml version=\"1.0\"?><book isbn=\"0-77\"><title>Rivers</title><price>8.25</price>"
         "<author>Cole</author></book>",
         0},
        {2, 1, 0, "", 0},                                  // NULL: no document
        {3, 2, 0, "<book><title>No id</title></book>", 0}, // no id: none stored, NULL
        {4, 2, 23, "<book><title>Broken</book>", DB_XML_PARSE_ERROR},
        {5, 2, 24, "<book isbn='y'><price>dear</price><title>Odd</title></book>", 0},
        {6, 2, 25, "<book><title>" + std::string(20000, 'q') + "</title></book>", 0},
    };
    for (const auto& r : rows) {
        int32_t object = r.row;
        // The value borrows the bytes of the test's string without copying them. length and
        // capacity are equal, as there is no prefix in front of a document handed in.
        ZE_XMLDOC doc = {};
        doc.length = static_cast<LONG>(r.doc.size());
        doc.capacity = doc.length;
        doc.data = reinterpret_cast<unsigned char*>(const_cast<char*>(r.doc.data()));
        doc.xml_id = r.doc_id;
        int16_t inds[2] = {2, r.ind};
        void* values[2] = {&object, &doc};
        // Row 5 returns 0 although its price "dear" conflicts with the index, whereas
        // db_xml_store_document returns DB_XML_TAG_CONFLICT for such a document. The stream
        // accepts it and leaves the mark in doc_property.
        EXPECT_EQ(DB_stream_execute_insert_table(s, inds, values, 1, 0), r.rc) << r.row;
        if (r.rc == 0)
            db_transaction_commit(c.get());
        else
            db_transaction_rollback(c.get());
    }
    // Row 4 is missing because its document did not parse and the insert was rolled back. Rows 2
    // and 3 are there with NULL, the first by its indicator and the second for want of an id.
    EXPECT_EQ(pg("SELECT string_agg(objectid || ':' || coalesce(doc::text, 'NULL'), ',' ORDER BY "
                 "objectid) FROM zel.docs"),
              "1:21,2:NULL,3:NULL,5:24,6:25");
    EXPECT_EQ(pg("SELECT string_agg(zel_xml_id::text, ',' ORDER BY zel_xml_id) FROM " + col.doc()),
              "21,24,25");
    const DB_XmlColumnEntry* e = db_xml_cache_find_by_id(c.get(), col.id());
    ASSERT_NE(e, nullptr);
    // Skips the rows that stored nothing: those without an id and the one that failed.
    for (const auto& r : rows) {
        if (r.doc_id <= 0 || r.rc != 0)
            continue;
        unsigned char* back = nullptr;
        LONG n = 0;
        ASSERT_EQ(db_xml_read_document(c.get(), e, r.doc_id, &back, &n), 0) << r.row;
        EXPECT_EQ(std::string(reinterpret_cast<char*>(back), size_t(n)), r.doc) << r.row;
        ZES_free(back);
    }
    EXPECT_EQ(indexRows(col, 21), referenceRows(rows[0].doc, col.tags));
    EXPECT_EQ(indexRows(col, 25), referenceRows(rows[5].doc, col.tags));
    // The price that is no number conflicts: stored, marked, its other tags indexed.
    EXPECT_EQ(indexRows(col, 24), "/book/@isbn=y,/book/title=Odd");
    EXPECT_EQ(pg("SELECT coalesce(doc_property::text, 'NULL') FROM " + col.doc() +
                 " WHERE zel_xml_id = 24"),
              "1");

    // A query of the table hands each row's document out whole, after the
    // prefix of a document handed out uncompressed.
    _ZE_QueryInfo info;
    ZES_initialize_queryinfo(&info);
    ASSERT_EQ(ZES_construct_alloc(1, &info.construct), 0);
    ZES_wstrcpy(info.construct->tables[0], u"ZEL.DOCS");
    // The clause is duplicated because the query record owns it and ZES_queryinfo_clear releases
    // it at the end of the test.
    info.construct->where = ZES_wstrdup(u"OBJECTID > 0");
    ASSERT_EQ(ZES_allocate_wstring_array(&info.columns, 2, ZE_QUERYINFO_COLUMN_UNITS), 0);
    info.num_columns = 2;
    ZES_wstrcpy(info.columns[0], u"OBJECTID");
    ZES_wstrcpy(info.columns[1], u"DOC");
    struct ClearInfo {
        _ZE_QueryInfo* info;
        ~ClearInfo() { ZES_queryinfo_clear(info); }
    } clearInfo{&info};
    std::map<int32_t, std::string> got;
    // The fetch buffers hang on the connection. The guard for them stands outside the inner block
    // and the query stream inside it, so the stream is freed before the buffers it used.
    ASSERT_EQ(db_buffer_pool_heads_alloc(c.get()), 0);
    struct Pools {
        _DB_ConnectionRecord* conn;
        ~Pools() { db_buffer_pools_free(conn, nullptr); }
    } pools{c.get()};
    {
        DB_STREAM_SPEC fetching = {};
        fetching.min_size = 16384;
        fetching.max_size = 32768;
        fetching.min_objects = 200;
        fetching.max_array_size = 4;
        fetching.attribute_bytes = 50000;
        fetching.shape_point_bytes = 400000;
        _DB_StreamRecord* q = nullptr;
        ASSERT_EQ(DB_stream_init(&q, c.get(), user.data(), label, fetching), 0);
        FreeStream freeQuery{q, c.get()};
        ASSERT_EQ(DB_stream_init_query_layer(q, &info, nullptr, nullptr, nullptr), 0)
            << narrow(q->xerr.err_msg1);
        ZE_REGINFO reg = docsReg();
        // With this flag the description looks for XML columns, and DOC is described as
        // ZE_XML_TYPE and not as the number it is in the database.
        reg.flags |= 0x2000;
        SHORT count = 0;
        ZE_COLUMN_DEFW* described = nullptr;
        ASSERT_EQ(DB_stream_describe_sql(q, &reg, &count, &described, nullptr), 0);
        ASSERT_EQ(count, 2);
        EXPECT_EQ(described[1].zel_type, ZE_XML_TYPE);
        std::free(described);
        int32_t object = 0;
        // Starts empty. The fetch allocates or enlarges the buffer and reuses it from row to row,
        // so it is freed once after the loop, and only if it was ever allocated.
        ZE_XMLDOC doc = {};
        void* values[2] = {&object, &doc};
        SHORT inds[2] = {0, 0};
        ASSERT_EQ(DB_stream_execute_query(q, 0, 0, nullptr, values), 0);
        int rc;
        // A fetch returns 0 for each row and -4 when there are no more. Any other code would also
        // end the loop, which is why rc is compared with -4 afterwards.
        while ((rc = DB_stream_fetch_row(q, 0, values, inds, nullptr, nullptr)) == 0) {
            if (inds[1] != 2) {
                got[object] = "NULL";
                continue;
            }
            // The buffer holds an 8-byte prefix and then the document, while length counts the
            // document alone. A document of 100 bytes thus needs a capacity of at least 108, and
            // its text starts at data + 8.
            ASSERT_GE(doc.capacity, doc.length + 8);
            EXPECT_EQ(doc.data[5] & 0x02, 0x02);
            LONG n = -1;
            ASSERT_EQ(db_xml_prefix_length(doc.data, &n), 0);
            EXPECT_EQ(n, doc.length);
            got[object] = std::to_string(doc.xml_id) + ":" +
                          std::string(reinterpret_cast<char*>(doc.data) + 8, size_t(doc.length));
        }
        EXPECT_EQ(rc, -4);
        if (doc.capacity > 0)
            ZES_free(doc.data);
    }
    // Row 4 is absent, as its insert was rolled back. The document id is part of the expected
    // text, so a document attached to the wrong row would show.
    const std::map<int32_t, std::string> want = {{1, "21:" + rows[0].doc},
                                                 {2, "NULL"},
                                                 {3, "NULL"},
                                                 {5, "24:" + rows[4].doc},
                                                 {6, "25:" + rows[5].doc}};
    EXPECT_EQ(got, want);
}

// ---- Updated and deleted rows ------------------------------------------------------------

namespace {

// The server's id ranges as a test stands them in: ids from 500 on.
int32_t gNextXmlId = 500;
// Hands out one id for each call and returns it as the result; a request for more than one gets
// -66. The counter is shared by the tests, so those that compare ids set it to 500 first.
int testXmlIdRange(void*, LONG, const WCHAR*, LONG count) {
    return count == 1 ? gNextXmlId++ : -66;
}

// A stream of the test's connection, freed with the object.
struct EditStream {
    _DB_StreamRecord* s = nullptr;
    _DB_ConnectionRecord* conn;
    explicit EditStream(_DB_ConnectionRecord* c) : conn(c) {
        DB_STREAM_LABEL label = {};
        std::snprintf(label.text, sizeof label.text, "1_1");
        DB_STREAM_SPEC spec = {};
        spec.max_array_size = 10;
        std::u16string user = u"ZEL";
        // EXPECT and not ASSERT, since ASSERT returns from the function and cannot be used in a
        // constructor. If the call fails, s may still be null.
        EXPECT_EQ(DB_stream_init(&s, conn, user.data(), label, spec), 0);
    }
    ~EditStream() {
        // DB_stream_free releases what the stream holds but not the record itself, so std::free
        // follows. The statement pool belongs to the connection and goes last.
        DB_stream_free(s);
        std::free(s);
        db_free_SQLstring_pool(conn);
    }
};

ZE_COLUMN_DEFW columnDef(const char16_t* name, LONG type) {
    ZE_COLUMN_DEFW d = {};
    ZES_wstrcpy(d.column_name, name);
    d.zel_type = type;
    d.nulls_allowed = 1;
    return d;
}

ZE_XMLDOC xmlValue(const std::string& doc) { // doc outlives the value
    // xml_id stays 0. A versioned update writes the id of the document it stored into it, which
    // RowUpdatesChangeUnsharedDocumentsInPlace reads back.
    ZE_XMLDOC v = {};
    v.length = static_cast<LONG>(doc.size());
    v.capacity = v.length;
    v.data = reinterpret_cast<unsigned char*>(const_cast<char*>(doc.data()));
    return v;
}

// The rows of ZEL.DOCS as "objectid:name:doc id" and the documents stored.
std::string docRows() {
    // Without rows string_agg yields NULL, which pg() returns as "NULL"; storedIds() has a
    // coalesce and returns "-" in the same situation.
    return pg("SELECT string_agg(objectid || ':' || coalesce(name, '-') || ':' || "
              "coalesce(doc::text, 'NULL'), ',' ORDER BY objectid) FROM zel.docs");
}
std::string storedIds(const DocColumn& col) {
    return pg("SELECT coalesce(string_agg(zel_xml_id::text, ',' ORDER BY zel_xml_id), '-') FROM " +
              col.doc());
}
std::string documentOf(XmlLayer& c, const DocColumn& col, int id) {
    const DB_XmlColumnEntry* e = db_xml_cache_find_by_id(c.get(), col.id());
    unsigned char* back = nullptr;
    LONG n = 0;
    // A missing entry and a failed read give the same marker, so that a comparison with the
    // expected document fails and prints it.
    if (e == nullptr || db_xml_read_document(c.get(), e, id, &back, &n) != 0)
        return "<none>";
    std::string out(reinterpret_cast<char*>(back), size_t(n));
    ZES_free(back);
    return out;
}

// The documents are used by position and not by id: with the ids 31, 32 and 34, document 34 is the
// one at index 2. They differ in their tags, the second having no author and the third no price.
const std::string kOldDoc[] = {
    "<book isbn='a-1'><title>Old Mill</title><price>3</price><author>Ames</author></book>",
    "<book isbn='a-2'><title>Old Bridge</title><price>4</price></book>",
    "<book isbn='a-4'><title>Old Town</title><author>Dee</author></book>",
};
// Shares no value with the old documents, so an index row left over from a replaced one would show
// up in the comparison.
const std::string kNewDoc =
    "<?xml version=\"1.0\"?><book isbn=\"n-9\"><title>New River Tales</title>"
    "<price>12.5</price><author>Nash</author></book>";

// ZEL.DOCS with rows 1 (document 31), 2 (32), 3 (NULL) and 4 (34).
// The documents kOldDoc[0], [1] ... stored under the ids, committed.
void storeDocuments(XmlLayer& c, const DocColumn& col, std::initializer_list<int> ids) {
    const DB_XmlColumnEntry* e = db_xml_cache_find_by_id(c.get(), col.id());
    ASSERT_NE(e, nullptr);
    // Counts along kOldDoc, which has three entries, so a call may pass at most three ids. A
    // second call starts from the first document again.
    size_t k = 0;
    for (int id : ids) {
        ASSERT_EQ(db_xml_store_document(c.get(), e, id,
                                        reinterpret_cast<const unsigned char*>(kOldDoc[k].data()),
                                        static_cast<LONG>(kOldDoc[k].size())),
                  0);
        ++k;
    }
    db_transaction_commit(c.get());
}

void documentRows(XmlLayer& c, const DocColumn& col) {
    // The documents come before the rows because of the constraint between ZEL.DOCS and the
    // document table: a row cannot refer to a document that is not there yet. The wrapper is
    // needed as an ASSERT inside the called function ends just that function.
    ASSERT_NO_FATAL_FAILURE(storeDocuments(c, col, {31, 32, 34}));
    ASSERT_EQ(as(c, "INSERT INTO docs (objectid, name, doc) VALUES (1, 'a', 31)"), 0);
    ASSERT_EQ(as(c, "INSERT INTO docs (objectid, name, doc) VALUES (2, 'a', 32)"), 0);
    ASSERT_EQ(as(c, "INSERT INTO docs (objectid, name, doc) VALUES (3, 'a', NULL)"), 0);
    ASSERT_EQ(as(c, "INSERT INTO docs (objectid, name, doc) VALUES (4, 'z', 34)"), 0);
    ASSERT_EQ(indexRows(col, 31), referenceRows(kOldDoc[0], col.tags));
}

// No document without a row that refers to it, no index row without its
// document.
std::string orphans(const DocColumn& col) {
    // Two counts joined by a slash: documents that no row of ZEL.DOCS refers to, and index rows
    // whose document is gone. "0/0" means that nothing was left behind.
    return pg("SELECT (SELECT count(*) FROM " + col.doc() +
              " d WHERE NOT EXISTS (SELECT 1 FROM zel.docs b WHERE b.doc = d.zel_xml_id)) || '/' "
              "|| (SELECT count(*) FROM " +
              col.idx() + " i WHERE NOT EXISTS (SELECT 1 FROM " + col.doc() +
              " d WHERE d.zel_xml_id = i.zel_xml_id))");
}

} // namespace

// An update stream of ZEL.DOCS by a where clause gives every row it selects
// the new document: a row with a document keeps its id (the document and its
// index rows replaced), a row without one gets a new id; a document that is
// not well formed changes nothing.
TEST(DbXmlStreamOnPg, UpdateStreamReplacesTheRowsDocuments) {
    XmlLayer c;
    ASSERT_TRUE(connectZel(c));
    xmlInstance(c);
    DocColumn col(c, bookTags());
    ASSERT_EQ(col.rc, 0) << narrow(c->xerr.err_msg1);
    documentRows(c, col);
    // Stands in for the server that hands out document ids. Without it a row that had no document
    // could not be given a new id, since the statement tests run without a server.
    c->server_link.table_get_xml_id_range = reinterpret_cast<DB_ServerCallback>(&testXmlIdRange);
    gNextXmlId = 500;
    ZE_REGINFO reg = docsReg();
    reg.flags |= 0x2000;
    ZE_COLUMN_DEFW defs[2] = {columnDef(u"NAME", ZE_NSTRING_TYPE), columnDef(u"DOC", ZE_XML_TYPE)};
    std::u16string n1 = u"NAME", n2 = u"DOC";
    WCHAR* names[2] = {n1.data(), n2.data()};
    {
        EditStream up(c.get());
        // The where clause is passed as a heap copy and not freed by the test, as the stream keeps
        // it. It covers rows 1 to 3, so row 4 serves as the control.
        ASSERT_EQ(DB_stream_init_update_table(up.s, &reg, u"ZEL.DOCS", 2, names,
                                              ZES_wstrdup(u"OBJECTID <= 3")),
                  0);
        ASSERT_EQ(DB_stream_init_update_buffer(up.s, 2, defs), 0);
        std::u16string name = u"b";
        const std::string brokenText = "<book><title>Broken</book>";
        ZE_XMLDOC broken = xmlValue(brokenText);
        int16_t inds[2] = {2, 2};
        void* values[2] = {name.data(), &broken};
        // NAME and DOC are set by one call. The document is refused, and after the rollback
        // neither the new name nor a part of the document may show in any row.
        EXPECT_EQ(DB_stream_execute_update_table(up.s, inds, values, 0), DB_XML_PARSE_ERROR);
        db_transaction_rollback(c.get());
        EXPECT_EQ(docRows(), "1:a:31,2:a:32,3:a:NULL,4:z:34");

        ZE_XMLDOC doc = xmlValue(kNewDoc);
        // The stream is used again as it was set up; just the pointer to the document changes,
        // which also shows that an error does not spoil the stream.
        values[1] = &doc;
        ASSERT_EQ(DB_stream_execute_update_table(up.s, inds, values, 0), 0)
            << narrow(up.s->xerr.err_msg1);
        db_transaction_commit(c.get());
    }
    // Rows 1 and 2 keep 31 and 32 although their texts are new, and row 3, which had NULL, gets
    // 500 from the callback. The ids in ZEL.DOCS thus stay valid for whoever holds them.
    EXPECT_EQ(docRows(), "1:b:31,2:b:32,3:b:500,4:z:34");
    EXPECT_EQ(storedIds(col), "31,32,34,500");
    for (int id : {31, 32, 500}) {
        EXPECT_EQ(documentOf(c, col, id), kNewDoc) << id;
        EXPECT_EQ(indexRows(col, id), referenceRows(kNewDoc, col.tags)) << id;
    }
    EXPECT_EQ(documentOf(c, col, 34), kOldDoc[2]);
    EXPECT_EQ(indexRows(col, 34), referenceRows(kOldDoc[2], col.tags));
    EXPECT_EQ(orphans(col), "0/0");

    // The update-row form with only the XML column: NULL takes row 2's
    // document away, a document replaces row 4's.
    {
        EditStream up(c.get());
        std::u16string id = u"OBJECTID";
        // The value column comes first and the row id column last; the definitions, the indicators
        // and the values below have to follow the same order.
        WCHAR* rowNames[2] = {n2.data(), id.data()};
        ASSERT_EQ(DB_stream_init_set_row(up.s, &reg, -1, 2, rowNames), 0);
        ZE_COLUMN_DEFW rowDefs[2] = {columnDef(u"DOC", ZE_XML_TYPE),
                                     columnDef(u"OBJECTID", ZE_INT32_TYPE)};
        ASSERT_EQ(DB_stream_init_update_buffer(up.s, 2, rowDefs), 0);
        // Row 9 does not exist and gives -1005. Its document is nonetheless well formed, so the
        // checks after the loop show whether one was stored for a row that was not found.
        const struct {
            int32_t row;
            int16_t ind;
            const std::string* doc;
            int rc;
        } rows[] = {{2, 1, nullptr, 0}, {4, 2, &kOldDoc[0], 0}, {9, 2, &kNewDoc, -1005}};
        for (const auto& r : rows) {
            int32_t object = r.row;
            // A copy that lives for one round of the loop, since xmlValue() keeps a pointer to the
            // text. For the NULL row the text is not used.
            const std::string text = r.doc != nullptr ? *r.doc : "";
            ZE_XMLDOC doc = xmlValue(text);
            int16_t inds[2] = {r.ind, 2};
            void* values[2] = {&doc, &object};
            EXPECT_EQ(DB_stream_execute_update_row(up.s, inds, values, 1, u"OBJECTID", 0), r.rc)
                << r.row << " " << narrow(up.s->xerr.err_msg1);
            db_transaction_commit(c.get());
        }
    }
    EXPECT_EQ(docRows(), "1:b:31,2:b:NULL,3:b:500,4:z:34");
    // Document 32 is gone together with its index rows, 34 was replaced under its own id, and row
    // 9 added nothing.
    EXPECT_EQ(storedIds(col), "31,34,500");
    EXPECT_EQ(indexRows(col, 32), "-");
    EXPECT_EQ(documentOf(c, col, 34), kOldDoc[0]);
    EXPECT_EQ(indexRows(col, 34), referenceRows(kOldDoc[0], col.tags));
    EXPECT_EQ(orphans(col), "0/0");
    // One id was drawn in the whole test, for row 3. Replacing a document, setting NULL and the
    // row that was not found drew none.
    EXPECT_EQ(gNextXmlId, 501);
}

// A deleted row takes its documents along, by its row id or by a where
// clause; documents other rows refer to stay.
TEST(DbXmlStreamOnPg, DeletedRowsTakeTheirDocumentsAlong) {
    XmlLayer c;
    ASSERT_TRUE(connectZel(c));
    xmlInstance(c);
    DocColumn col(c, bookTags());
    ASSERT_EQ(col.rc, 0) << narrow(c->xerr.err_msg1);
    documentRows(c, col);
    ZE_REGINFO reg = docsReg();
    reg.flags |= 0x2000;
    {
        EditStream del(c.get());
        // The row's ids: one per XML column, -1 for NULL.
        DB_XmlRowIds ids{};
        ASSERT_EQ(db_xml_fetch_ids(del.s, &reg, u"OBJECTID", 3, &ids), 0);
        // The ids are read ahead of a deletion, because once the row is gone nothing tells which
        // documents it had. Row 3 has one XML column and no document, hence one entry with -1. The
        // arrays are allocated and need db_xml_ids_free.
        ASSERT_EQ(ids.count, 1);
        EXPECT_EQ(ids.column_ids[0], col.id());
        EXPECT_EQ(ids.doc_ids[0], -1);
        db_xml_ids_free(&ids);
        EXPECT_EQ(DB_stream_delete_row(del.s, &reg, 1), 0) << narrow(del.s->xerr.err_msg1);
        EXPECT_EQ(DB_stream_delete_row(del.s, &reg, 3), 0);
        // Row 7 never existed. The code is reported without disturbing the deletions of rows 1 and
        // 3 that are committed just after.
        EXPECT_EQ(DB_stream_delete_row(del.s, &reg, 7), DB_ROW_NOT_FOUND);
        db_transaction_commit(c.get());
    }
    // Row 1 took document 31 along; row 3 had none to take.
    EXPECT_EQ(docRows(), "2:a:32,4:z:34");
    EXPECT_EQ(storedIds(col), "32,34");
    EXPECT_EQ(indexRows(col, 31), "-");
    {
        EditStream del(c.get());
        ASSERT_EQ(DB_stream_init_delete_table(del.s, u"ZEL.DOCS", u"NAME = 'z'"), 0);
        EXPECT_EQ(DB_stream_execute_delete_table(del.s, &reg), 0) << narrow(del.s->xerr.err_msg1);
        db_transaction_commit(c.get());
    }
    EXPECT_EQ(docRows(), "2:a:32");
    EXPECT_EQ(storedIds(col), "32");
    EXPECT_EQ(indexRows(col, 32), referenceRows(kOldDoc[1], col.tags));
    EXPECT_EQ(orphans(col), "0/0");
    // So do the rows a where clause or a list of ids deletes at once, the
    // table's registration read from the registry.
    ASSERT_EQ(as(c, "UPDATE TABLE_REGISTRY SET object_flags = 8195 WHERE table_name = 'DOCS'"), 0);
    // The helper starts from the first two old documents again and stores them under 35 and 36, so
    // rows 5 and 6 have documents of their own.
    ASSERT_NO_FATAL_FAILURE(storeDocuments(c, col, {35, 36}));
    ASSERT_EQ(as(c, "INSERT INTO docs (objectid, name, doc) VALUES (5, 'y', 35)"), 0);
    ASSERT_EQ(as(c, "INSERT INTO docs (objectid, name, doc) VALUES (6, 'y', 36)"), 0);
    {
        EditStream del(c.get());
        // This call gets a table name and no registration record, so it reads the flags from
        // TABLE_REGISTRY. That is why they were raised to 8195 = 0x2003, the 3 of docsReg() with
        // the 0x2000 that the other calls receive through reg.
        EXPECT_EQ(DB_stream_delete_where(del.s, u"DOCS", u"NAME = 'a'"), 0)
            << narrow(del.s->xerr.err_msg1);
        db_transaction_commit(c.get());
        EXPECT_EQ(storedIds(col), "35,36");
        const int32_t ids[] = {5, 6};
        EXPECT_EQ(DB_stream_delete_by_ids(del.s, &reg, ids, 2), 0) << narrow(del.s->xerr.err_msg1);
        db_transaction_commit(c.get());
    }
    EXPECT_EQ(docRows(), "NULL");   // no row left
    EXPECT_EQ(storedIds(col), "-"); // no document left
    EXPECT_EQ(orphans(col), "0/0");
}

// An index replaced by another one tag by tag: a tag that stays keeps its
// index rows (its id in the new definition becomes 0) and takes a new alias
// in place; dropped and retyped tags lose their rows; new and retyped tags
// get new ids. With the redo flag every tag gets a new id and loses its
// rows. The repair of an interrupted alteration removes the rows of tags
// that no longer belong to the index.
TEST(DbXmlIndexOnPg, AnIndexAlteredTagByTagKeepsTheRowsOfTheTagsThatStay) {
    XmlLayer c;
    ASSERT_TRUE(connectZel(c));
    xmlInstance(c);
    DocColumn col(c, bookTags());
    ASSERT_EQ(col.rc, 0) << narrow(c->xerr.err_msg1);
    documentRows(c, col);
    const std::string indexId =
        pg("SELECT index_id FROM zel.zel_xml_indexes WHERE index_name = 'DOCS_DOC_IX'");
    auto tagIds = [&] {
        return pg("SELECT string_agg(tag_name || ':' || data_type || ':' || "
                  "coalesce(tag_alias::text, '-'), ',' ORDER BY tag_name) FROM "
                  "zel.zel_xml_index_tags WHERE index_id = " +
                  indexId);
    };
    auto rowsOf = [&](const char* tag) {
        return pg("SELECT count(*) FROM " + col.idx() +
                  " i JOIN zel.zel_xml_index_tags t ON "
                  "t.tag_id = i.tag_id WHERE t.tag_name = '" +
                  tag + "'");
    };
    // Three documents are stored: each has a title and an isbn, two have a price and two an
    // author. That makes 3 title rows, 2 price rows and 10 rows altogether, the figures that the
    // alterations below work from.
    const std::string titleRows = rowsOf("/book/title"), priceRows = rowsOf("/book/price");
    ASSERT_NE(titleRows, "0");
    ASSERT_NE(priceRows, "0");
    const std::string before = pg("SELECT count(*) FROM " + col.idx());
    _ZE_XmlIndexInfo stored{};
    ZES_initialize_xmlindex(&stored);
    // The definition as stored, with its tag ids. The alteration compares it with the new one tag
    // by tag, so it has to be read again after each change.
    ASSERT_EQ(DB_xmlindex_get_info(c.get(), u"docs_doc_ix", &stored), 0);
    const auto tagIdOf = [&](const _ZE_XmlIndexInfo& index, const char16_t* name) -> LONG {
        for (LONG i = 0; i < index.num_tags; ++i)
            if (std::u16string(index.tags[i].name) == name)
                return db_xmltag_id(&index.tags[i]);
        // No tag has this id, so a path that is missing cannot be mistaken for one that was found.
        return -1;
    };
    const LONG oldIsbn = tagIdOf(stored, u"/book/@isbn");

    // Title stays, price takes an alias, isbn is retyped, author goes, year comes.
    std::vector<XMLTAG_INFO> tags = {
        tagOf(u"/book/title", DB_XML_TAG_STRING), tagOf(u"/book/price", DB_XML_TAG_DOUBLE),
        tagOf(u"/book/@isbn", DB_XML_TAG_STRING), tagOf(u"/book/year", DB_XML_TAG_DOUBLE)};
    tags[1].alias = 7;
    _ZE_XmlIndexInfo fresh = indexOf(u"docs_doc_ix", 2, tags);
    // A copy of the column record, so that its index can be pointed at the new definition while
    // col keeps its own.
    _ZE_XmlColumnInfo column = col.column;
    column.index = &fresh;
    int changed = -1;
    ASSERT_EQ(DB_xml_alter_index(c.get(), &column, &stored, 0, &changed), 0)
        << narrow(c->xerr.err_msg1) << " " << narrow(c->xerr.err_msg2);
    db_transaction_commit(c.get());
    EXPECT_EQ(changed, 1);
    // 0 in the caller's record means that the tag kept its stored id, not that it has none. The
    // ids that are above 0 belong to isbn, which became another tag by changing its type, and to
    // the new year.
    EXPECT_EQ(db_xmltag_id(&tags[0]), 0);
    EXPECT_EQ(db_xmltag_id(&tags[1]), 0);
    EXPECT_GT(db_xmltag_id(&tags[2]), 0);
    EXPECT_NE(db_xmltag_id(&tags[2]), oldIsbn);
    EXPECT_GT(db_xmltag_id(&tags[3]), 0);
    // Price got its alias 7 in place, author has left the table and year has entered it, sorted
    // here by name.
    EXPECT_EQ(tagIds(), "/book/@isbn:1:-,/book/price:2:7,/book/title:1:-,/book/year:2:-");
    EXPECT_EQ(rowsOf("/book/title"), titleRows);
    EXPECT_EQ(rowsOf("/book/price"), priceRows);
    // An index row whose tag id is no longer in the tag table could not be reached through its
    // tag. The 3 isbn rows and 2 author rows had to go, which leaves 5 of the 10.
    EXPECT_EQ(pg("SELECT count(*) FROM " + col.idx() +
                 " WHERE tag_id NOT IN (SELECT tag_id "
                 "FROM zel.zel_xml_index_tags)"),
              "0");
    EXPECT_LT(std::stol(pg("SELECT count(*) FROM " + col.idx())), std::stol(before));
    DB_xmlindex_free_tags(&stored);

    // The same definition again changes nothing.
    ASSERT_EQ(DB_xmlindex_get_info(c.get(), u"docs_doc_ix", &stored), 0);
    // A new vector, because the alteration wrote ids into the previous one. The tags are otherwise
    // equal to what is now stored, alias included; a different alias would count as a change.
    std::vector<XMLTAG_INFO> same = {
        tagOf(u"/book/title", DB_XML_TAG_STRING), tagOf(u"/book/price", DB_XML_TAG_DOUBLE),
        tagOf(u"/book/@isbn", DB_XML_TAG_STRING), tagOf(u"/book/year", DB_XML_TAG_DOUBLE)};
    same[1].alias = 7;
    // column.index already points at fresh, so giving it new contents is enough.
    fresh = indexOf(u"docs_doc_ix", 2, same);
    ASSERT_EQ(DB_xml_alter_index(c.get(), &column, &stored, 0, &changed), 0);
    EXPECT_EQ(changed, 0);
    EXPECT_EQ(rowsOf("/book/title"), titleRows);

    // A repair: a row of a tag the index no longer has goes, the others stay.
    const long kept = std::stol(pg("SELECT count(*) FROM " + col.idx()));
    // ctid is the physical address of a row in PostgreSQL and serves to pick a single row. Its tag
    // id becomes one that the index does not have, the state an interrupted alteration can leave
    // behind.
    ASSERT_TRUE(raw("UPDATE " + col.idx() + " SET tag_id = 999999 WHERE ctid = (SELECT ctid FROM " +
                    col.idx() + " LIMIT 1)"));
    ASSERT_EQ(DB_xml_redo_alter_index(c.get(), &column), 0);
    // Of the 5 rows one was changed, so 4 must remain after the repair.
    EXPECT_EQ(pg("SELECT count(*) FROM " + col.idx()), std::to_string(kept - 1));
    EXPECT_EQ(pg("SELECT count(*) FROM " + col.idx() + " WHERE tag_id = 999999"), "0");

    // The redo flag: every tag new, every old row gone.
    std::vector<XMLTAG_INFO> again = same;
    fresh = indexOf(u"docs_doc_ix", 2, again);
    // The old tags are released before the definition is read into the same record again, which
    // would otherwise lose the pointer to them.
    DB_xmlindex_free_tags(&stored);
    ASSERT_EQ(DB_xmlindex_get_info(c.get(), u"docs_doc_ix", &stored), 0);
    ASSERT_EQ(DB_xml_alter_index(c.get(), &column, &stored, 1, &changed), 0);
    db_transaction_commit(c.get());
    EXPECT_EQ(changed, 1);
    // The new ids are greater than the old ones, tag by tag, so none was reused. The index table
    // is empty afterwards: the alteration removes rows but does not extract the documents again.
    for (const XMLTAG_INFO& t : again)
        EXPECT_GT(db_xmltag_id(const_cast<XMLTAG_INFO*>(&t)), tagIdOf(stored, t.name));
    EXPECT_EQ(pg("SELECT count(*) FROM " + col.idx()), "0");
    DB_xmlindex_free_tags(&stored);

    // Another owner's index and a missing record are refused.
    ZES_wstrcpy(fresh.owner, u"BOB");
    // The record now names BOB as owner, and the owner is not the connected user, so nothing is
    // altered.
    EXPECT_EQ(DB_xml_alter_index(c.get(), &column, &stored, 0, &changed), -337);
    EXPECT_EQ(DB_xml_alter_index(c.get(), &column, nullptr, 0, &changed), ZE_INVALID_POINTER);
}

// The release upgrade of an index table of the older form (no string_tag,
// no index on it): the column and its index are added, documents stored
// afterwards get their varchar values indexed, and a second run changes
// nothing; a string_tag that is NOT NULL stops the upgrade with -26.
TEST(DbXmlUpgradeOnPg, AnOldIndexTableGetsItsVarcharColumn) {
    XmlLayer c;
    ASSERT_TRUE(connectZel(c));
    xmlInstance(c);
    DocColumn col(c, bookTags());
    ASSERT_EQ(col.rc, 0) << narrow(c->xerr.err_msg1);
    const std::string n = std::to_string(col.id());
    // PostgreSQL drops the indexes on a column together with the column, so this one statement
    // brings back the older form, which the check for "0/0" confirms.
    raw("ALTER TABLE " + col.idx() + " DROP COLUMN string_tag");
    // Two counts: the column string_tag if it exists and allows NULL, and the index on it. After
    // the upgrade both are 1.
    auto shape = [&] {
        return pg("SELECT (SELECT count(*) FROM information_schema.columns WHERE table_schema = "
                  "'zel' AND table_name = 'zel_xml_idx" +
                  n +
                  "' AND column_name = 'string_tag' AND is_nullable = 'YES') || '/' || "
                  "(SELECT count(*) FROM pg_indexes WHERE schemaname = 'zel' AND indexname = "
                  "'xmlix" +
                  n + "_st')");
    };
    ASSERT_EQ(shape(), "0/0");
    ASSERT_EQ(db_update_xml_index_tables(c.get()), 0) << narrow(c->xerr.err_msg1);
    db_transaction_commit(c.get());
    EXPECT_EQ(shape(), "1/1");
    // The upgrade finds the column and its index in place and has to return 0 without trying to
    // add them again.
    ASSERT_EQ(db_update_xml_index_tables(c.get()), 0);
    EXPECT_EQ(shape(), "1/1");
    const DB_XmlColumnEntry* e = db_xml_cache_find_by_id(c.get(), col.id());
    ASSERT_NE(e, nullptr);
    // Stored after the upgrade, this document has an isbn and an author, both VARCHAR values that
    // go to the new column.
    ASSERT_EQ(db_xml_store_document(c.get(), e, 41,
                                    reinterpret_cast<const unsigned char*>(kOldDoc[0].data()),
                                    static_cast<LONG>(kOldDoc[0].size())),
              0);
    db_transaction_commit(c.get());
    EXPECT_EQ(indexRows(col, 41), referenceRows(kOldDoc[0], col.tags));

    // The table is emptied first because rows of title and price have no string_tag, and
    // PostgreSQL refuses NOT NULL on a column that contains NULL.
    raw("DELETE FROM " + col.idx());
    raw("ALTER TABLE " + col.idx() + " ALTER COLUMN string_tag SET NOT NULL");
    EXPECT_EQ(db_update_xml_index_tables(c.get()), -26);
}

namespace {

// The OBJECTIDs a query of ZEL.DOCS (or of the table given) returns with
// one XPath constraint or one doc_property constraint on ZEL.DOCS.DOC; the
// set-up's code in *rc.
std::vector<int32_t> constrainedRows(XmlLayer& c, const char16_t* xpath, LONG doc_property, int* rc,
                                     const char16_t* table = u"ZEL.DOCS",
                                     const char16_t* column = u"DOC",
                                     std::string* where = nullptr) {
    std::vector<int32_t> got;
    _ZE_QueryInfo info;
    ZES_initialize_queryinfo(&info);
    EXPECT_EQ(ZES_construct_alloc(1, &info.construct), 0);
    ZES_wstrcpy(info.construct->tables[0], table);
    info.construct->where = ZES_wstrdup(u"OBJECTID > 0");
    EXPECT_EQ(ZES_allocate_wstring_array(&info.columns, 1, ZE_QUERYINFO_COLUMN_UNITS), 0);
    info.num_columns = 1;
    ZES_wstrcpy(info.columns[0], u"OBJECTID");
    // Local copies give the writable strings that the record's pointer arrays need. They live
    // until the function returns, longer than the stream that reads them.
    std::u16string x = xpath != nullptr ? xpath : u"", t = u"ZEL.DOCS", col = column;
    WCHAR* exprs[1] = {x.data()};
    WCHAR* tables[1] = {t.data()};
    WCHAR* columns[1] = {col.data()};
    LONG property[1] = {doc_property};
    // Exactly one kind of constraint is set: an XPath expression if one was passed, otherwise the
    // doc_property value. The table and the column of the constraint are given separately from the
    // table of the query, so that a test can make them disagree.
    if (xpath != nullptr) {
        info.num_xpath_exprs = 1;
        info.xpath_exprs = exprs;
        info.xpath_tables = tables;
        info.xpath_columns = columns;
    } else {
        info.num_doc_properties = 1;
        info.doc_property = property;
        info.doc_tables = tables;
        info.doc_columns = columns;
    }
    DB_STREAM_LABEL label = {};
    std::snprintf(label.text, sizeof label.text, "1_1");
    DB_STREAM_SPEC fetching = {};
    fetching.min_size = 16384;
    fetching.max_size = 32768;
    fetching.min_objects = 200;
    fetching.max_array_size = 4;
    fetching.attribute_bytes = 50000;
    fetching.shape_point_bytes = 400000;
    std::u16string user = u"ZEL";
    _DB_StreamRecord* q = nullptr;
    EXPECT_EQ(DB_stream_init(&q, c.get(), user.data(), label, fetching), 0);
    *rc = DB_stream_init_query_layer(q, &info, nullptr, nullptr, nullptr);
    // The clause belongs to the stream, so it is copied before the stream is freed below.
    if (where != nullptr)
        *where = q->where != nullptr ? narrow(q->where) : "";
    // After a failed set-up nothing is described or run, and the result stays empty. The clean-up
    // below is reached on both paths.
    if (*rc == 0) {
        ZE_REGINFO reg = docsReg();
        SHORT count = 0;
        ZE_COLUMN_DEFW* described = nullptr;
        EXPECT_EQ(DB_stream_describe_sql(q, &reg, &count, &described, nullptr), 0);
        std::free(described);
        int32_t object = 0;
        void* values[1] = {&object};
        SHORT inds[1] = {0};
        EXPECT_EQ(DB_stream_execute_query(q, 0, 0, nullptr, values), 0) << narrow(q->xerr.err_msg1);
        int f;
        while ((f = DB_stream_fetch_row(q, 0, values, inds, nullptr, nullptr)) == 0)
            got.push_back(object);
        EXPECT_EQ(f, -4);
    }
    DB_stream_free(q);
    std::free(q);
    db_free_SQLstring_pool(c.get());
    // The constraint arrays and strings are locals of this function. They are detached from the
    // record first, so that ZES_queryinfo_clear releases just the construct and the column array,
    // which were allocated.
    info.num_xpath_exprs = info.num_doc_properties = 0;
    info.xpath_exprs = info.xpath_tables = info.xpath_columns = nullptr;
    info.doc_tables = info.doc_columns = nullptr;
    info.doc_property = nullptr;
    ZES_queryinfo_clear(&info);
    // The query asks for no order, so the ids are sorted before they are compared.
    std::sort(got.begin(), got.end());
    return got;
}

} // namespace

// A query constrained by an XPath expression on an XML column returns
// exactly the rows whose documents a scan of them selects; one constrained
// by doc_property the rows whose documents conflict with the index.
TEST(DbXmlQueryOnPg, XpathConstraintsReturnTheRowsAScanSelects) {
    XmlLayer c;
    ASSERT_TRUE(connectZel(c));
    xmlInstance(c);
    DocColumn col(c, bookTags());
    ASSERT_EQ(col.rc, 0) << narrow(c->xerr.err_msg1);
    ASSERT_EQ(db_buffer_pool_heads_alloc(c.get()), 0);
    // Declared after the connection and thus destroyed before it. The buffers are shared by the
    // queries that constrainedRows() runs one after the other.
    struct Pools {
        _DB_ConnectionRecord* conn;
        ~Pools() { db_buffer_pools_free(conn, nullptr); }
    } pools{c.get()};
    const DB_XmlColumnEntry* e = db_xml_cache_find_by_id(c.get(), col.id());
    ASSERT_NE(e, nullptr);
    const std::vector<std::string> docs = {
        "<book isbn='0-12'><title>The Long Road</title><price>12.5</price><author>Berg</author>"
        "</book>",
        "<book isbn='0-13'><title>Short Stories</title><price>3</price></book>",
        "<book isbn='7-77'><title>River Road Home</title><price>8</price><author>berg</author>"
        "</book>",
        "<book><title>No Price</title><price>dear</price><author>Dunn</author></book>",
    };
    // Row k + 1 refers to document 60 + k; row 9 has none.
    std::vector<DocValues> values;
    for (size_t k = 0; k < docs.size(); ++k) {
        const int rc = db_xml_store_document(c.get(), e, static_cast<LONG>(60 + k),
                                             reinterpret_cast<const unsigned char*>(docs[k].data()),
                                             static_cast<LONG>(docs[k].size()));
        // The fourth document has the price "dear" and returns the conflict code, but it is stored
        // and gets its row. That row is what the doc_property constraint looks for later.
        ASSERT_TRUE(rc == 0 || rc == DB_XML_TAG_CONFLICT) << k;
        db_transaction_commit(c.get());
        // Row and document numbers differ on purpose: k = 3 gives row 4 with document 63. A query
        // that returned document ids in place of row ids would fail at once.
        const std::string row = "INSERT INTO docs (objectid, doc) VALUES (" +
                                std::to_string(k + 1) + ", " + std::to_string(60 + k) + ")";
        ASSERT_EQ(as(c, row.c_str()), 0);
        values.push_back(scan(docs[k]));
    }
    // A row without a document. No constraint below returns it, neither an XPath expression nor
    // doc_property 0.
    ASSERT_EQ(as(c, "INSERT INTO docs (objectid, doc) VALUES (9, NULL)"), 0);
    using Ref = bool (*)(const DocValues&);
    const struct {
        const char16_t* xpath;
        Ref reference;
    } cases[] = {
        {u"/book[price > 5]",
         [](const DocValues& d) {
             return d.number("/book/price", [](double v) { return v > 5; });
         }},
        {u"/book[author = 'BERG' AND price < 10]",
         [](const DocValues& d) {
             // Both conditions stand in one predicate. Books 1 and 3 are by Berg in different
             // spelling, and of the two just book 3 costs less than 10.
             return d.text("/book/author", [](const std::string& v) {
                 return lower(v) == "berg";
             }) && d.number("/book/price", [](double v) { return v < 10; });
         }},
        {u"/book[CONTAINS(title, 'road')] OR /book[@isbn = '0-13']",
         [](const DocValues& d) {
             // "road" is in the titles of books 1 and 3 and the isbn belongs to book 2, so rows 1,
             // 2 and 3 are wanted.
             return d.text("/book/title", [](const std::string& v) {
                 return hasWord(v, "road");
             }) || d.text("/book/@isbn", [](const std::string& v) { return v == "0-13"; });
         }},
        {u"/book[price > 100]", [](const DocValues&) { return false; }},
    };
    for (const auto& k : cases) {
        std::vector<int32_t> want;
        for (size_t i = 0; i < values.size(); ++i)
            if (k.reference(values[i]))
                want.push_back(static_cast<int32_t>(i + 1));
        int rc = 0;
        EXPECT_EQ(constrainedRows(c, k.xpath, 0, &rc), want) << narrow(k.xpath);
        EXPECT_EQ(rc, 0) << narrow(k.xpath);
    }
    int rc = 0;
    // doc_property 1 selects the document that conflicts with the index, which is row 4.
    EXPECT_EQ(constrainedRows(c, nullptr, 1, &rc), std::vector<int32_t>{4});
    EXPECT_EQ(rc, 0);
    // Documents without a conflict have NULL in that column, as the storing test shows, so a
    // constraint of 0 has to include NULL to return rows 1, 2 and 3.
    EXPECT_EQ(constrainedRows(c, nullptr, 0, &rc), (std::vector<int32_t>{1, 2, 3}));
    // Through a log file of the ids, deleted with the stream.
    startWithout({"TABLE zel.zel_logfiles", "TABLE zel.zel_logfile_data",
                  "SEQUENCE zel.zel_logfile_lid_gen"});
    // The session user is set to the instance owner before DB_log_init runs.
    ZES_wstrcpy(c->session_user, c->instance_owner);
    ASSERT_EQ(DB_log_init(c.get()), 0);
    // The variable is also removed here, since a failed ASSERT leaves the test early and it would
    // otherwise stay set for the tests that follow in the same process.
    struct LogEnd {
        _DB_ConnectionRecord* conn;
        ~LogEnd() {
            unsetenv("USEXPATHLOGFILE");
            DB_log_end(conn);
        }
    } logEnd{c.get()};
    setenv("USEXPATHLOGFILE", "1", 1);
    for (const auto& k : cases) {
        std::vector<int32_t> want;
        for (size_t i = 0; i < values.size(); ++i)
            if (k.reference(values[i]))
                want.push_back(static_cast<int32_t>(i + 1));
        std::string where;
        EXPECT_EQ(constrainedRows(c, k.xpath, 0, &rc, u"ZEL.DOCS", u"DOC", &where), want)
            << narrow(k.xpath);
        EXPECT_EQ(rc, 0) << narrow(k.xpath) << " " << narrow(c->xerr.err_msg1);
        // With matches the query is joined to the log file through zel_row_id. The expression
        // price > 100 matches nothing, and then the clause must do without the join, while the
        // result is still empty and the code 0.
        EXPECT_EQ(where.find("zel_row_id") != std::string::npos, !want.empty()) << where;
    }
    EXPECT_EQ(pg("SELECT count(*) FROM zel.zel_logfiles"), "0");
    unsetenv("USEXPATHLOGFILE");
    // Constraints the query cannot take.
    EXPECT_TRUE(constrainedRows(c, u"/book[price = 1", 0, &rc).empty());
    EXPECT_EQ(rc, -345);
    // NAME exists in ZEL.DOCS but holds no documents. The next call queries another table than the
    // one its constraint names. Both are refused during the set-up, each with its own code.
    EXPECT_TRUE(constrainedRows(c, u"/book[price > 1]", 0, &rc, u"ZEL.DOCS", u"NAME").empty());
    EXPECT_EQ(rc, DB_XML_COLUMN_NOT_FOUND);
    EXPECT_TRUE(constrainedRows(c, u"/book[price > 1]", 0, &rc, u"ZEL.TABLE_REGISTRY").empty());
    EXPECT_EQ(rc, DB_XML_TABLE_NOT_IN_QUERY);
}

namespace {

// ZEL.DOCS made multiversion by hand: rows 1 (document 31), 2 (32), 3
// (NULL) and 4 (34) in the base table; adds rows in state 5 of object 1
// (31, shared with the base row), 2 (32, the base row's too) and 6 (36,
// only there); deletes of rows 1 and 2 at state 7.
struct VersionedDocs {
    // The connection is the first member and so is destroyed last, after col. ok starts false and
    // becomes true at the very end; a constructor cannot use ASSERT, so it returns early on a
    // failure and the test checks ok.
    XmlLayer c;
    std::unique_ptr<DocColumn> col;
    ZE_REGINFO reg = docsReg();
    bool ok = false;
    VersionedDocs() {
        if (!connectZel(c))
            return;
        xmlInstance(c);
        startWithout({"TABLE zel.d9", "TABLE zel.zel_logfiles", "TABLE zel.zel_logfile_data",
                      "SEQUENCE zel.zel_logfile_lid_gen"});
        col = std::make_unique<DocColumn>(c, bookTags());
        if (col->rc != 0)
            return;
        documentRows(c, *col);
        const DB_XmlColumnEntry* e = db_xml_cache_find_by_id(c.get(), col->id());
        const std::string extra = "<book><title>Only Added</title><price>6</price></book>";
        if (e == nullptr ||
            db_xml_store_document(c.get(), e, 36,
                                  reinterpret_cast<const unsigned char*>(extra.data()),
                                  static_cast<LONG>(extra.size())) != 0)
            return;
        db_transaction_commit(c.get());
        // The two tables are named after the registration id 9: a9 takes the added versions of
        // rows and d9 the deletions. Row 6 exists in a9 alone, and its document 36 is the one that
        // no base row shares.
        raw("CREATE TABLE zel.a9 (objectid INTEGER NOT NULL, name VARCHAR(20), doc INTEGER, "
            "zel_state_id INTEGER NOT NULL)");
        raw("INSERT INTO zel.a9 VALUES (1, 'a', 31, 5), (2, 'a', 32, 5), (6, 'a', 36, 5)");
        raw("CREATE TABLE zel.d9 (zel_deletes_row_id INTEGER NOT NULL, deleted_at INTEGER NOT "
            "NULL)");
        raw("INSERT INTO zel.d9 VALUES (1, 7), (2, 7)");
        raw("GRANT ALL ON zel.a9, zel.d9 TO zel");
        // Together with the 3 from docsReg() the flags become 0x200b. They are set in the record
        // alone; the registry row keeps its value.
        reg.flags |= 0x8 | 0x2000;
        ZES_wstrcpy(c->session_user, c->instance_owner);
        ok = DB_log_init(c.get()) == 0;
    }
    // The body runs while the connection member is still alive, which DB_log_end needs.
    ~VersionedDocs() {
        DB_log_end(c.get());
        db_xml_cache_free(c.get());
    }
    // The distinct ids of a log file, sorted.
    std::string logIds(const _ZE_LogFile& log) {
        LONG fd = 0;
        _ZE_LogFile r = log;
        r.table_name[0] = 0; // as stored
        const int opened = DB_log_open(c.get(), &r, 0, &fd);
        if (opened != 0)
            return "<open " + std::to_string(opened) + ">";
        std::vector<LONG> all;
        LONG ids[64];
        LONG n = 0;
        int rc;
        // The last batch can arrive together with the code that ends the loop, so the ids are
        // added before rc is tested. n is set to 0 each time, so that a call without ids adds
        // none.
        do {
            n = 0;
            rc = DB_log_get_id_list(c.get(), fd, 64, ids, &n);
            all.insert(all.end(), ids, ids + n);
        } while (rc == 0);
        DB_log_close(c.get(), fd);
        // The ids are sorted but not thinned out: one that the log file contained twice would
        // appear twice and fail the comparison.
        std::sort(all.begin(), all.end());
        std::string out;
        for (LONG id : all)
            out += (out.empty() ? "" : ",") + std::to_string(id);
        return out.empty() ? "-" : out;
    }
};

} // namespace

// Log files of the documents of rows a versioning operation removes, by
// state, by clause, by a row log and by the deletes and adds of states; the
// logged documents that no row refers to any more deleted afterwards.
TEST(DbXmlVersionedOnPg, DeletedDocumentLogFilesAndTheirOrphans) {
    VersionedDocs v;
    ASSERT_TRUE(v.ok) << narrow(v.c->xerr.err_msg1);
    LONG count = 0;
    DB_XmlLoggedColumn* cols = nullptr;
    _ZE_LogFile* logs = nullptr;
    // Deletes the log files by name and frees both arrays, then sets them to null and 0, since the
    // next creation is given the same variables.
    auto done = [&] {
        for (LONG k = 0; k < count; ++k)
            EXPECT_EQ(DB_log_delete(v.c.get(), logs[k].logfile_name), 0);
        ZES_free(cols);
        ZES_free(logs);
        cols = nullptr;
        logs = nullptr;
        count = 0;
    };
    // By state.
    ASSERT_EQ(db_xml_create_deleted_logfiles_by_state(v.c.get(), &v.reg, u"ZEL.A9", u"5", &count,
                                                      &cols, &logs),
              0)
        << narrow(v.c->xerr.err_msg1);
    ASSERT_EQ(count, 1);
    EXPECT_EQ(cols[0].column_id, v.col->id());
    // The three documents of the adds rows in state 5, whether or not a base row shares them. The
    // log lists candidates; which of them may go is decided later.
    EXPECT_EQ(v.logIds(logs[0]), "31,32,36");
    // The state's adds rows go; of their documents only those no other row
    // refers to go with them.
    raw("DELETE FROM zel.a9 WHERE zel_state_id = 5");
    // The adds rows were deleted first, since a document counts as used as long as a row refers to
    // it. 31 and 32 are still used by base rows 1 and 2, so 36 is the one that goes, with its
    // index rows.
    ASSERT_EQ(db_xml_delete_orphan_docs_by_log(v.c.get(), &v.reg, count, cols, logs, 1), 0)
        << narrow(v.c->xerr.err_msg1);
    EXPECT_EQ(storedIds(*v.col), "31,32,34");
    EXPECT_EQ(indexRows(*v.col, 36), "-");
    done();
    // By clause.
    ASSERT_EQ(db_xml_create_deleted_logfiles_by_sql(v.c.get(), &v.reg, u"ZEL.DOCS",
                                                    u"OBJECTID IN (1, 3, 4)", &count, &cols, &logs),
              0);
    ASSERT_EQ(count, 1);
    // Row 3 meets the clause too, but has no document and adds nothing to the log.
    EXPECT_EQ(v.logIds(logs[0]), "31,34");
    done();
    // By the deletes of state 7 and the adds of state 5.
    raw("INSERT INTO zel.a9 VALUES (6, 'b', 34, 5)");
    ASSERT_EQ(db_xml_create_deleted_logfiles_by_query(v.c.get(), &v.reg, u"ZEL.A9", u"ZEL.D9", u"7",
                                                      u"5", &count, &cols, &logs),
              0)
        << narrow(v.c->xerr.err_msg1);
    ASSERT_EQ(count, 1);
    // a9 now holds just object 6 with document 34, which supplies the 34. 31 and 32 are the
    // documents of base rows 1 and 2, the rows that d9 lists as deleted at state 7.
    EXPECT_EQ(v.logIds(logs[0]), "31,32,34");
    done();
    // By a log of row ids in state 5.
    _ZE_LogFile rows;
    ZES_loginfo_initialize(&rows);
    ASSERT_EQ(DB_log_make_name(v.c.get(), rows.logfile_name), 0);
    ZES_wstrcpy(rows.table_name, u"ZEL.A9");
    // Describes a log of row ids for ZEL.A9. The registration is given both by id and as a whole
    // record.
    rows.flags = 0x02 | 0x08;
    rows.registration_id = v.reg.id;
    rows.registration = v.reg;
    LONG fd = 0;
    ASSERT_EQ(DB_log_open(v.c.get(), &rows, 1, &fd), 0);
    const LONG rowIds[] = {6, 2};
    // The count is 1, so just the first id, 6, enters the log, and the document log made from it
    // holds 34 alone.
    ASSERT_EQ(DB_log_add_id_list(v.c.get(), fd, rowIds, 1), 0);
    ASSERT_EQ(DB_log_close(v.c.get(), fd), 0);
    // Reads the finished log file back by its name, so that the next call works with the record as
    // stored and not with the one filled in by hand.
    ASSERT_EQ(DB_log_get_by_name(v.c.get(), rows.logfile_name, &rows), 0);
    ASSERT_EQ(db_xml_create_deleted_logfiles(v.c.get(), &v.reg, u"ZEL.A9", &rows, 5, &count, &cols,
                                             &logs),
              0)
        << narrow(v.c->xerr.err_msg1);
    ASSERT_EQ(count, 1);
    EXPECT_EQ(v.logIds(logs[0]), "34");
    done();
    // done() removes the document logs; the log of row ids was made by the test itself and has to
    // be deleted separately.
    EXPECT_EQ(DB_log_delete(v.c.get(), rows.logfile_name), 0);
    // A failing step leaves no log file behind and keeps its error.
    LONG before = 0;
    _ZE_LogFile* list = nullptr;
    // Counts the log files before the failing call. The same count afterwards shows that the file
    // it had begun was removed again.
    ASSERT_EQ(DB_log_get_by_owner(v.c.get(), u"", &list, &before), 0);
    DB_log_free_list(list);
    EXPECT_NE(db_xml_create_deleted_logfiles_by_sql(v.c.get(), &v.reg, u"ZEL.NO_SUCH_TABLE",
                                                    u"OBJECTID > 0", &count, &cols, &logs),
              0);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(logs, nullptr);
    LONG after = 0;
    ASSERT_EQ(DB_log_get_by_owner(v.c.get(), u"", &list, &after), 0);
    DB_log_free_list(list);
    EXPECT_EQ(after, before);
    // A table without XML columns makes none.
    ZE_REGINFO plain = v.reg;
    // The same registration under the name of a table that has no XML column. That is no error:
    // the call returns 0 and makes no log file.
    ZES_wstrcpy(plain.table, u"TABLE_REGISTRY");
    EXPECT_EQ(db_xml_create_deleted_logfiles_by_sql(v.c.get(), &plain, u"ZEL.TABLE_REGISTRY",
                                                    u"1 = 1", &count, &cols, &logs),
              0);
    EXPECT_EQ(count, 0);
}

// A state delete of three adds rows where only the second one's document
// is used by no other row: only that document goes.
TEST(DbXmlVersionedOnPg, StateDeleteTakesOnlyUnsharedDocuments) {
    VersionedDocs v;
    ASSERT_TRUE(v.ok) << narrow(v.c->xerr.err_msg1);
    EditStream s(v.c.get());
    // The context collects the documents of a batch of rows. Its guard is declared after the
    // stream, so it is freed first.
    DB_XmlStateDelete ctx;
    ASSERT_EQ(db_xml_state_delete_init(s.s, &v.reg, &ctx), 0);
    struct Free {
        DB_XmlStateDelete* c;
        ~Free() { db_xml_state_delete_free(c); }
    } freeCtx{&ctx};
    ASSERT_EQ(ctx.count, 1);
    // Rows of the batch: object 1 (31, also the base row's), object 6 (36)
    // and a row without a document.
    DB_XmlStateDeleteColumn& col = ctx.columns[0];
    // The arrays are indexed by the row's position in the batch. A row without a document has the
    // indicator -1 here, unlike the 1 that means NULL in the stream calls.
    col.doc_ids[0] = 31;
    col.doc_ids[1] = 36;
    col.inds[2] = -1;
    // Neither 0 nor 1, so a call that left it unset would fail both checks below.
    int shared = -1;
    ASSERT_EQ(db_is_xml_multiply_used(s.s, ctx.base, ctx.adds, ctx.row_id_column, col.column, 31, 1,
                                      &col.use, &shared),
              0)
        << narrow(v.c->xerr.err_msg1);
    // Document 31 is used by the adds row of object 1 and also by base row 1. Document 36 has no
    // row besides the one being deleted.
    EXPECT_EQ(shared, 1);
    ASSERT_EQ(db_is_xml_multiply_used(s.s, ctx.base, ctx.adds, ctx.row_id_column, col.column, 36, 0,
                                      &col.use, &shared),
              0);
    EXPECT_EQ(shared, 0);
    for (int row = 0; row < 3; ++row)
        ASSERT_EQ(db_state_delete_xml(s.s, &v.reg, &ctx, row), 0) << row;
    // The third row has no document and 31 is shared, so of three rows one document is left
    // waiting for deletion.
    ASSERT_EQ(col.pending_count, 1);
    EXPECT_EQ(col.pending[0], 36);
    // The rows go before their documents: the call that follows deletes what is pending and takes
    // the number of rows in the batch from ctx.rows.
    raw("DELETE FROM zel.a9 WHERE objectid IN (1, 6)");
    ctx.rows = 3;
    ASSERT_EQ(db_state_delete_xmldocs(s.s, &ctx), 0) << narrow(v.c->xerr.err_msg1);
    db_transaction_commit(v.c.get());
    // The list is emptied after the deletion, so the next batch does not delete the same ids
    // again.
    EXPECT_EQ(col.pending_count, 0);
    EXPECT_EQ(storedIds(*v.col), "31,32,34");
    EXPECT_EQ(indexRows(*v.col, 36), "-");
}

// Grants on a table with an XML column reach its document and index
// tables; UPDATE brings INSERT and DELETE there; revoking SELECT from a
// user who keeps UPDATE is refused.
TEST(DbXmlVersionedOnPg, GrantsReachTheDocumentAndIndexTables) {
    VersionedDocs v;
    ASSERT_TRUE(v.ok);
    // Roles belong to the whole PostgreSQL cluster and not to one database, so this one may exist
    // from an earlier run. The rights it might still have are revoked next.
    raw("DO $$BEGIN IF NOT EXISTS (SELECT 1 FROM pg_roles WHERE rolname = 'xml_reader') THEN "
        "CREATE ROLE xml_reader; END IF; END$$");
    raw("REVOKE ALL ON zel.docs, zel.zel_xml_doc" + std::to_string(v.col->id()) +
        ", zel.zel_xml_idx" + std::to_string(v.col->id()) + " FROM xml_reader");
    // Reads the rights from PostgreSQL's own catalog views, sorted by name, with "-" for none.
    auto rights = [&](const std::string& table) {
        return pg("SELECT coalesce(string_agg(privilege_type, ',' ORDER BY privilege_type), '-') "
                  "FROM information_schema.role_table_grants WHERE grantee = 'xml_reader' AND "
                  "table_schema = 'zel' AND table_name = '" +
                  table + "'");
    };
    const std::string doc = "zel_xml_doc" + std::to_string(v.col->id());
    const std::string idx = "zel_xml_idx" + std::to_string(v.col->id());
    // The rights that follow show what the bits mean: 2 is SELECT, 4 is UPDATE and 16 is DELETE.
    // Granting UPDATE brings SELECT along on the table itself.
    ASSERT_EQ(db_xml_grant_access(v.c.get(), &v.reg, 4, 0, u"XML_READER"), 0)
        << narrow(v.c->xerr.err_msg1);
    db_transaction_commit(v.c.get());
    EXPECT_EQ(rights("docs"), "SELECT,UPDATE");
    // Updating a row can add a document, replace one or remove one, so a user with UPDATE on
    // ZEL.DOCS needs INSERT and DELETE on the document and index tables as well.
    EXPECT_EQ(rights(doc), "DELETE,INSERT,SELECT,UPDATE");
    EXPECT_EQ(rights(idx), "DELETE,INSERT,SELECT,UPDATE");
    // The last argument states the rights the user has now, SELECT and UPDATE. Taking SELECT alone
    // would leave an UPDATE that cannot work, so the call is refused with -441.
    EXPECT_EQ(db_xml_revoke_access(v.c.get(), &v.reg, 2, u"XML_READER", 2 | 4), -441);
    ASSERT_EQ(db_xml_revoke_access(v.c.get(), &v.reg, 4, u"XML_READER", 2 | 4), 0)
        << narrow(v.c->xerr.err_msg1);
    db_transaction_commit(v.c.get());
    EXPECT_EQ(rights("docs"), "SELECT");
    // Once UPDATE is gone, the INSERT and DELETE that came with it are gone too, and SELECT
    // remains so that documents can still be read.
    EXPECT_EQ(rights(doc), "SELECT");
    EXPECT_EQ(rights(idx), "SELECT");
    // The registered table's grant and revoke take the documents along.
    ASSERT_EQ(DB_registered_table_grant_access(v.c.get(), &v.reg, 16, 0, u"XML_READER"), 0)
        << narrow(v.c->xerr.err_msg1);
    db_transaction_commit(v.c.get());
    EXPECT_EQ(rights("docs"), "DELETE,SELECT");
    EXPECT_EQ(rights(doc), "DELETE,SELECT");
    EXPECT_EQ(rights(idx), "DELETE,SELECT");
    // Both bits are revoked in one call. Unlike SELECT alone from a user who keeps UPDATE, this
    // leaves no right that depends on the one taken.
    ASSERT_EQ(DB_registered_table_revoke_access(v.c.get(), &v.reg, 2 | 16, u"XML_READER"), 0)
        << narrow(v.c->xerr.err_msg1);
    db_transaction_commit(v.c.get());
    EXPECT_EQ(rights("docs"), "-");
    EXPECT_EQ(rights(doc), "-");
    EXPECT_EQ(rights(idx), "-");
}

// Instance set-up on the tag table of the release before tag names: the
// old tables are merged into zel_xml_index_tags of the present layout and
// an index definition reads back with its tags as before; a temporary table
// left by a migration that stopped half way is emptied and filled again.
TEST(DbXmlUpgradeOnPg, TheOldTagTablesAreMergedIntoThePresentOne) {
    XmlLayer c;
    ASSERT_TRUE(connectZel(c));
    // The first round starts from the old tables alone, the second also from a temporary table
    // with a foreign row in it. xmlInstance() rebuilds the set-up each time, dropping what the
    // previous round made.
    for (bool leftover : {false, true}) {
        xmlInstance(c);
        raw("DROP TABLE IF EXISTS zel.zel_xml_index_tags_temp");
        raw("DROP TABLE zel.zel_xml_index_tags");
        // The older layout keeps just the index id, the tag id and the excluded flag here; name,
        // type, alias and description are in zel_xml_tags, so the merge has to join the two by tag
        // id.
        raw("CREATE TABLE zel.zel_xml_index_tags (index_id INTEGER NOT NULL, tag_id INTEGER NOT "
            "NULL, is_excluded INTEGER NOT NULL, CONSTRAINT xml_indextags_pk PRIMARY KEY "
            "(index_id, tag_id), CONSTRAINT xml_indextags_fk1 FOREIGN KEY (index_id) REFERENCES "
            "zel.zel_xml_indexes (index_id))");
        raw("CREATE TABLE zel.zel_xml_tags (tag_id INTEGER NOT NULL, tag_name VARCHAR(1024) NOT "
            "NULL, data_type INTEGER NOT NULL, tag_alias INTEGER, description VARCHAR(64))");
        raw("INSERT INTO zel.zel_xml_indexes VALUES (5, 'OLDIX', 'ZEL', 1, 'old')");
        // Tag 13 belongs to no index. It has no place in the merged table, which has one row for
        // each pair of index and tag, and must not appear in the result.
        raw("INSERT INTO zel.zel_xml_tags VALUES (11, '/book/title', 1, NULL, 'the title'), (12, "
            "'/book/price', 2, 4, NULL), (13, '/other', 3, NULL, NULL)");
        raw("INSERT INTO zel.zel_xml_index_tags VALUES (5, 11, 0), (5, 12, 1)");
        // PostgreSQL lets just the owner alter or drop a table. The set-up runs as zel, so the
        // tables made by the test are handed over to that user.
        raw("ALTER TABLE zel.zel_xml_index_tags OWNER TO zel");
        raw("ALTER TABLE zel.zel_xml_tags OWNER TO zel");
        if (leftover)
            raw("CREATE TABLE zel.zel_xml_index_tags_temp (index_id INTEGER NOT NULL, tag_id "
                "INTEGER NOT NULL, tag_name VARCHAR(1024) NOT NULL, data_type INTEGER NOT NULL, "
                "tag_alias INTEGER, description VARCHAR(64), is_excluded INTEGER NOT NULL); "
                "INSERT INTO zel.zel_xml_index_tags_temp VALUES (9, 9, 'junk', 1, NULL, NULL, 0); "
                "ALTER TABLE zel.zel_xml_index_tags_temp OWNER TO zel");
        Storage st;
        ASSERT_EQ(DB_instance_xml_tables_create(c.get(), st.p), 0)
            << leftover << " " << narrow(c->xerr.err_msg1);
        db_transaction_commit(c.get());
        EXPECT_EQ(pg("SELECT count(*) FROM pg_class c JOIN pg_namespace n ON n.oid = "
                     "c.relnamespace WHERE n.nspname = 'zel' AND c.relname IN ('zel_xml_tags', "
                     "'zel_xml_index_tags_temp')"),
                  "0")
            << leftover;
        // Tags 11 and 12 keep their ids, and 12 its excluded flag. The row "junk" of the leftover
        // table would show up here in the second round if the temporary table had not been
        // emptied.
        EXPECT_EQ(pg("SELECT string_agg(index_id || ':' || tag_id || ':' || tag_name || ':' || "
                     "is_excluded, ',' ORDER BY tag_id) FROM zel.zel_xml_index_tags"),
                  "5:11:/book/title:0,5:12:/book/price:1")
            << leftover;
        _ZE_XmlIndexInfo read;
        // The definition is read through the ordinary call, which shows that the merged table has
        // the layout the rest of the code expects, with the alias and description from the old tag
        // table.
        ASSERT_EQ(DB_xmlindex_get_info(c.get(), u"oldix", &read), 0) << leftover;
        ASSERT_EQ(read.num_tags, 2);
        EXPECT_EQ(narrow(read.tags[0].name), "/book/title");
        EXPECT_EQ(narrow(read.tags[0].description), "the title");
        EXPECT_EQ(read.tags[1].data_type, DB_XML_TAG_DOUBLE);
        EXPECT_EQ(read.tags[1].alias, 4);
        EXPECT_EQ(read.tags[1].excluded, 1);
        DB_xmlindex_free_tags(&read);
        // Set-up again finds the present layout and leaves it.
        ASSERT_EQ(DB_instance_xml_tables_create(c.get(), st.p), 0);
    }
}

// Row updates of the multiversioned ZEL.DOCS: a document no other version
// uses is changed in place (the row keeps its id) or deleted for NULL; a
// shared one stays and the new version gets a new document under a new id,
// as does a row that had none.
TEST(DbXmlVersionedOnPg, RowUpdatesChangeUnsharedDocumentsInPlace) {
    VersionedDocs v;
    ASSERT_TRUE(v.ok) << narrow(v.c->xerr.err_msg1);
    v.c->server_link.table_get_xml_id_range = reinterpret_cast<DB_ServerCallback>(&testXmlIdRange);
    gNextXmlId = 500;
    EditStream s(v.c.get());
    std::u16string n1 = u"DOC", n2 = u"OBJECTID";
    WCHAR* names[2] = {n1.data(), n2.data()};
    // Sets up the update of one row by its id. The document column is first and the row id last,
    // and the definitions, indicators, values and previous ids follow that order.
    ASSERT_EQ(DB_stream_init_set_row(s.s, &v.reg, -1, 2, names), 0);
    ZE_COLUMN_DEFW defs[2] = {columnDef(u"DOC", ZE_XML_TYPE),
                              columnDef(u"OBJECTID", ZE_INT32_TYPE)};
    ASSERT_EQ(DB_stream_init_update_buffer(s.s, 2, defs), 0);
    DB_XmlStateUpdate ctx{};
    struct Free {
        DB_XmlStateUpdate* c;
        ~Free() { db_xml_state_update_free(c); }
    } freeCtx{&ctx};
    // previous is the document of the version being replaced, 0 for none. in_place is 1 when that
    // document is used by no other version and may be changed or deleted itself. 31 and 32 are
    // each used by a base row and an adds row, so they have to stay.
    const struct {
        int32_t object;
        int32_t previous;
        int16_t ind;
        int32_t want_id; // the new version's document id (0: NULL)
        int in_place;
        const char* version_table; // where the test writes the new version
    } cases[] = {
        {4, 34, 2, 34, 1, "docs"}, // only the base row: in place
        {1, 31, 2, 500, 0, "a9"},  // shared with the adds row: a new document
        {3, 0, 2, 501, 0, "docs"}, // none before: a new document
        {6, 36, 1, 0, 1, "a9"},    // only the adds row, NULL: deleted
        {2, 32, 1, 0, 0, "a9"},    // shared, NULL: kept
    };
    for (const auto& k : cases) {
        ZE_XMLDOC doc = xmlValue(kNewDoc);
        int32_t object = k.object;
        int16_t inds[2] = {k.ind, 2};
        void* values[2] = {&doc, &object};
        // One entry for each column of the stream; the row id column has no document and gets 0.
        const int32_t previous[2] = {k.previous, 0};
        int inPlace = -1;
        ASSERT_EQ(db_xml_update_state(s.s, &v.reg, inds, values, previous, &ctx, &inPlace), 0)
            << k.object << " " << narrow(v.c->xerr.err_msg1);
        EXPECT_EQ(inPlace, k.in_place) << k.object;
        if (k.ind == 2) {
            // For a stored document the id is returned in the value itself, and the caller writes
            // it into the new version of the row. For object 4 it is the old 34; objects 1 and 3
            // draw 500 and 501.
            EXPECT_EQ(doc.xml_id, k.want_id) << k.object;
        }
        // The new version, as the versioned update writes it.
        raw("UPDATE zel." + std::string(k.version_table) +
            " SET doc = " + (k.want_id > 0 ? std::to_string(k.want_id) : std::string("NULL")) +
            " WHERE objectid = " + std::to_string(k.object));
        // The order is fixed: the documents are prepared, the caller writes the row's new version,
        // and then this call completes the update. Document 36 is given up by object 6, whose row
        // has just been set to NULL.
        ASSERT_EQ(db_xml_finish_update_state(s.s, &v.reg, &ctx), 0) << k.object;
        db_transaction_commit(v.c.get());
    }
    // 36 is gone because no other version used it. 31 and 32 remain for the base rows, and 500 and
    // 501 were added.
    EXPECT_EQ(storedIds(*v.col), "31,32,34,500,501");
    for (int id : {34, 500, 501}) {
        EXPECT_EQ(documentOf(v.c, *v.col, id), kNewDoc) << id;
        EXPECT_EQ(indexRows(*v.col, id), referenceRows(kNewDoc, v.col->tags)) << id;
    }
    // The base row of object 1 still shows its old text, which an update in place would have
    // changed for both versions.
    EXPECT_EQ(documentOf(v.c, *v.col, 31), kOldDoc[0]);
    EXPECT_EQ(indexRows(*v.col, 36), "-");
}

// Documents replaced or deleted by their ids, as a versioned update does
// for the documents it changes in place.
TEST(DbXmlStreamOnPg, DocumentsReplacedOrDeletedByTheirIds) {
    XmlLayer c;
    ASSERT_TRUE(connectZel(c));
    xmlInstance(c);
    DocColumn col(c, bookTags());
    ASSERT_EQ(col.rc, 0) << narrow(c->xerr.err_msg1);
    documentRows(c, col);
    ZE_REGINFO reg = docsReg();
    reg.flags |= 0x2000;
    EditStream s(c.get());
    std::u16string n1 = u"DOC", n2 = u"OBJECTID";
    WCHAR* names[2] = {n1.data(), n2.data()};
    ASSERT_EQ(DB_stream_init_set_row(s.s, &reg, -1, 2, names), 0);
    ZE_COLUMN_DEFW defs[2] = {columnDef(u"DOC", ZE_XML_TYPE),
                              columnDef(u"OBJECTID", ZE_INT32_TYPE)};
    ASSERT_EQ(DB_stream_init_update_buffer(s.s, 2, defs), 0);
    ZE_XMLDOC doc = xmlValue(kNewDoc);
    // The row id plays no part here: the documents are addressed by the ids passed in the call, so
    // the value can stay 0.
    int32_t object = 0;
    void* values[2] = {&doc, &object};
    int16_t replace[2] = {2, 2};
    const int32_t ids[2] = {31, 32};
    // One value serves both ids, so documents 31 and 32 end up with the same text and equal index
    // rows.
    ASSERT_EQ(db_execute_update_xml(s.s, replace, values, 0, 2, ids), 0)
        << narrow(c->xerr.err_msg1);
    db_transaction_commit(c.get());
    for (int id : {31, 32}) {
        EXPECT_EQ(documentOf(c, col, id), kNewDoc) << id;
        EXPECT_EQ(indexRows(col, id), referenceRows(kNewDoc, col.tags)) << id;
    }
    EXPECT_EQ(documentOf(c, col, 34), kOldDoc[2]);
    // A document still referred to is not deleted; one no row refers to is.
    int16_t remove[2] = {1, 2};
    const int32_t doomed[1] = {34};
    // Row 4 still refers to document 34, so the constraint in the database stops the deletion and
    // the call reports a database error. The rollback ends the failed transaction; after the row
    // lets go of the document, the same call succeeds.
    EXPECT_EQ(db_execute_update_xml(s.s, remove, values, 0, 1, doomed), DB_ERR_DBMS);
    db_transaction_rollback(c.get());
    raw("UPDATE zel.docs SET doc = NULL WHERE objectid = 4");
    ASSERT_EQ(db_execute_update_xml(s.s, remove, values, 0, 1, doomed), 0);
    db_transaction_commit(c.get());
    EXPECT_EQ(storedIds(col), "31,32");
    EXPECT_EQ(indexRows(col, 34), "-");
    EXPECT_EQ(db_execute_update_xml(s.s, replace, values, 1, 1, ids), ZE_INVALID_PARAM_VALUE);
}

// XML columns on the test cluster: columns added to registered tables, their
// side tables, index definitions and index tables checked against the
// PostgreSQL catalogue and the XML system tables.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "Db2TestEnv.h"
#include "dbcatalog_cache.h"
#include "dbconn.h"
#include "dbconnect.h"
#include "dbinsert.h"
#include "dblog.h"
#include "dbquery.h"
#include "dbregistry_sp.h"
#include "dbshared.h"
#include "dbstream.h"
#include "dbsystab.h"
#include "dbxml_io.h"
#include "zelalloc.h"
#include "zeldata.h"
#include "zeldb_instance.h"
#include "zelrecdefs.h"
#include "zelrow.h"
#include "zelschema.h"
#include "zelwstr.h"

#include "RegistryTestDb.h"

using db2test::narrow;
using db2test::w;
using regtest::RegDb;

namespace {

// The registry database with no XML columns or indexes left by another
// test, and the instance open on it.
#define XML_OPEN(db, open)                                                                         \
    DB2_NEED_PG();                                                                                 \
    regtest::RegDb& db = regtest::RegDb::get();                                                    \
    ASSERT_TRUE(db.ok) << db.why;                                                                  \
    db.exec("DELETE FROM zel.zel_xml_columns; DELETE FROM zel.zel_xml_indexes");                   \
    regtest::RegOpen open(db);                                                                     \
    ASSERT_EQ(open.rc, 0) << open.text()

// A registered table of zel made from its column list.
ZE_REGINFO registerTable(RegDb& db, _DB_ConnectionRecord* conn, int32_t id, const std::string& name,
                         const std::string& columns, int32_t flags = 0) {
    // PostgreSQL folds unquoted names to lower case, and the catalogue checks compare with literal
    // strings, so the table is made under the lower-case name. The registry keeps the name as
    // passed: XT_PLAIN is registered while zel.xt_plain is created.
    std::string lower = name;
    for (char& c : lower)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // The table may be left from an earlier run, so it is dropped first, with CASCADE taking along
    // the constraints that depend on it. The new table is handed to zel, the owner that the
    // registration below names.
    EXPECT_TRUE(db.exec("DROP TABLE IF EXISTS zel." + lower + " CASCADE; CREATE TABLE zel." +
                        lower + " (" + columns + "); ALTER TABLE zel." + lower + " OWNER TO zel"));
    ZE_REGINFO r;
    std::memset(&r, 0, sizeof r);
    r.id = id;
    // The registration names the connection's own database in upper case. The privilege test
    // relies on this: it puts OTHERDB into a copy of such a record and gets -162 instead of a
    // grant.
    ZES_wstrcpy(r.database, conn->current_database);
    for (WCHAR* c = r.database; *c; ++c)
        *c = static_cast<WCHAR>(std::toupper(*c));
    ZES_wstrcpy(r.owner, u"ZEL");
    ZES_wstrcpy(r.table, w(name).c_str());
    // Tests of multiversioned tables pass 8 here and create the adds table first, named "a" and
    // the registration id (zel.a61 for 61). The plain tables keep 0 and have no adds table.
    r.flags = flags;
    r.minimum_id = 1;
    // EXPECT is used because a gtest ASSERT returns without a value and cannot stand in a function
    // that returns one. The record is handed back even when the registry insert failed, so the
    // caller's next check fails too.
    EXPECT_EQ(DB_sp_registry_def_insert(conn, &r), 0);
    return r;
}

// The index is kept as a pointer and not copied, so it must outlive the returned record. The
// column's id is not set here; the tests read it from xmlcolumn_id after DB_xmlcolumn_create has
// filled it in.
_ZE_XmlColumnInfo xmlColumn(const char* name, const char* keyword = "", LONG flags = 0,
                            _ZE_XmlIndexInfo* index = nullptr) {
    _ZE_XmlColumnInfo c;
    ZES_initialize_xmlcolumn(&c);
    ZES_wstrcpy(c.column_name, w(name).c_str());
    ZES_wstrcpy(c.config_keyword, w(keyword).c_str());
    c.mode_flags = flags;
    c.index = index;
    return c;
}

// "name:type" of a table's columns in order.
std::string namesAndTypesOf(RegDb& db, const std::string& table) {
    // The result is one string, fields within a row joined by the query itself and rows joined by
    // a space. Type names may hold spaces too ("name:character varying doc:integer"), so compare
    // the whole string and do not split it.
    return db.rows("SELECT column_name || ':' || data_type FROM information_schema.columns WHERE "
                   "table_schema = 'zel' AND table_name = '" +
                   table + "' ORDER BY ordinal_position");
}

// The answer is the count as text, "1" or "0", not a truth value. A kind other than "index" is
// looked up among the constraints, so "key" and "constraint" mean the same. The names are compared
// exactly and must be given in lower case.
std::string exists(RegDb& db, const std::string& kind, const std::string& name) {
    if (kind == "index")
        return db.rows("SELECT count(*) FROM pg_indexes WHERE indexname = '" + name + "'");
    return db.rows("SELECT count(*) FROM pg_constraint WHERE conname = '" + name + "'");
}

TEST(Db2XmlIo, AnXmlColumnIsAddedReadBackAlteredAndDropped) {
    // The macro declares db and open and holds ASSERTs, which leave the calling function. It
    // therefore has to be expanded directly in the test's body; inside a block or a helper the two
    // names would end too early or the test would go on.
    XML_OPEN(db, open);
    _DB_ConnectionRecord* conn = open.conn;
    const ZE_REGINFO reg =
        registerTable(db, conn, 31, "XT_PLAIN", "objectid integer NOT NULL, name varchar(20)");
    _ZE_XmlColumnInfo col = xmlColumn("doc");
    ASSERT_EQ(DB_xmlcolumn_create(conn, &col, &reg), 0) << open.text();
    // The id is part of the name of each side object, so it is taken before anything is checked.
    // With id 5 the document table is zel_xml_doc5 and the key of the user column is
    // zel_xmlid_fk5.
    const int id = col.xmlcolumn_id;
    ASSERT_GT(id, 0);
    EXPECT_EQ(col.mode_flags, 0);
    const std::string n = std::to_string(id);

    // The record, the document table with its index and text index, the
    // user column with its index and key, the id generator.
    EXPECT_EQ(db.rows("SELECT registration_id, column_name, coalesce(index_id, 0), minimum_id, "
                      "coalesce(config_keyword, '-'), xflags FROM zel.zel_xml_columns"),
              "31|DOC|0|1|-|0");
    EXPECT_EQ(namesAndTypesOf(db, "zel_xml_doc" + n),
              "zel_xml_id:integer doc_property:integer xml_doc:bytea xml_doc_val:text");
    EXPECT_EQ(namesAndTypesOf(db, "xt_plain"),
              "objectid:integer name:character varying doc:integer");
    // The "%" marks where the column id goes and is no SQL wildcard here: for id 5, "xml_doc%_ix"
    // becomes "xml_doc5_ix". The name is then looked up exactly, so an index made for another
    // column cannot satisfy the check.
    for (const char* index : {"xml_doc%_ix", "xmldoc%_txt", "zel_xmlid_ix%"}) {
        std::string name = index;
        name.replace(name.find('%'), 1, n);
        EXPECT_EQ(exists(db, "index", name), "1") << name;
    }
    EXPECT_EQ(exists(db, "key", "zel_xmlid_fk" + n), "1");
    // The generator's row is in the table "i" and the registration id, under an id type of 1000
    // plus the column id. For column 5 of registration 31 that is id_type 1005 in zel.i31, and a
    // base_id of 1 means that no id is drawn yet.
    EXPECT_EQ(db.rows("SELECT base_id FROM zel.i31 WHERE id_type = " + std::to_string(1000 + id) +
                      " AND num_ids = -1"),
              "1");

    // Read back by table and column name; an unknown column is -343.
    _ZE_XmlColumnInfo got;
    ASSERT_EQ(DB_xmlcolumn_get_info(conn, u"xt_plain", u"doc", &got), 0) << open.text();
    EXPECT_EQ(got.xmlcolumn_id, id);
    EXPECT_EQ(narrow(got.column_name), "DOC");
    EXPECT_NE(narrow(got.table).find("ZEL.XT_PLAIN"), std::string::npos) << narrow(got.table);
    EXPECT_EQ(got.minimum_id, 1);
    EXPECT_EQ(got.index, nullptr);
    // The table does have a column called name, so this result concerns XML columns and not the
    // table's columns. A caller cannot tell from it whether the column itself exists.
    EXPECT_EQ(DB_xmlcolumn_get_info(conn, u"xt_plain", u"name", &got), DB_XML_COLUMN_NOT_FOUND);

    // A second XML column on the same column is -331, the first stays.
    _ZE_XmlColumnInfo again = xmlColumn("DOC");
    EXPECT_EQ(DB_xmlcolumn_create(conn, &again, &reg), DB_XML_COLUMN_EXISTS);
    EXPECT_EQ(db.rows("SELECT count(*) FROM zel.zel_xml_columns"), "1");

    // Altered: the new minimum id and keyword are read back.
    _ZE_XmlColumnInfo altered = got;
    // The alteration takes two records, the present one and the wanted one. The wanted one starts
    // as a full copy so that it differs in the two fields under test alone.
    altered.minimum_id = 50;
    ZES_wstrcpy(altered.config_keyword, u"DEFAULTS");
    ASSERT_EQ(DB_xmlcolumn_alter(conn, &got, &altered), 0) << open.text();
    // The look-up runs again instead of trusting the record that was passed in, and this time with
    // the owner in front of the table. Both spellings, "xt_plain" and "ZEL.XT_PLAIN", have to lead
    // to the same column.
    ASSERT_EQ(DB_xmlcolumn_get_info(conn, u"ZEL.XT_PLAIN", u"DOC", &got), 0) << open.text();
    EXPECT_EQ(got.minimum_id, 50);
    EXPECT_EQ(narrow(got.config_keyword), "DEFAULTS");

    // Dropped: the side is gone, the user column stays.
    ASSERT_EQ(DB_xmlcolumn_delete(conn, &got, &reg), 0) << open.text();
    EXPECT_EQ(db.rows("SELECT count(*) FROM zel.zel_xml_columns"), "0");
    EXPECT_EQ(db.rows("SELECT count(*) FROM pg_tables WHERE tablename = 'zel_xml_doc" + n + "'"),
              "0");
    EXPECT_EQ(exists(db, "key", "zel_xmlid_fk" + n), "0");
    EXPECT_EQ(exists(db, "index", "xmldoc" + n + "_txt"), "0");
    EXPECT_EQ(namesAndTypesOf(db, "xt_plain"),
              "objectid:integer name:character varying doc:integer");
    EXPECT_EQ(DB_xmlcolumn_get_info(conn, u"xt_plain", u"doc", &got), DB_XML_COLUMN_NOT_FOUND);
}

TEST(Db2XmlIo, TheColumnMustBeAnEmptyNullableIntegerAndItsStorageKnown) {
    XML_OPEN(db, open);
    _DB_ConnectionRecord* conn = open.conn;
    // The keyword is what the last case below passes; its parameter makes an uncompressed document
    // go into a character type. Deleting the keyword before inserting it lets the test run again
    // on the same database without a duplicate.
    ASSERT_TRUE(db.exec("DELETE FROM zel.dbtune WHERE keyword = 'XMLN'; INSERT INTO zel.dbtune "
                        "(keyword, parameter_name, config_string) VALUES ('XMLN', "
                        "'XML_DOC_UNCOMPRESSED_TYPE', 'nclob')"));
    // One way of making a column: the table's columns, the storage keyword and flags asked for,
    // then the code, flags and document type expected. When the expected code is not 0 the last
    // two are not looked at, as the loop goes on before them.
    struct Case {
        const char* columns;
        const char* keyword;
        LONG flags;
        int rc;
        LONG flagsMade;
        const char* stored; // the document's type in the document table
    } const cases[] = {
        {"doc smallint", "", 0, -53, 0, ""},
        {"doc integer NOT NULL", "", 0, -26, 0, ""},
        {"doc integer", "NO_SUCH_KEYWORD", 0, -87, 0, ""},
        {"doc integer", "", 0, 0, 0, "bytea"},
        {"doc integer", "", DB_XML_UNCOMPRESSED, 0, DB_XML_UNCOMPRESSED | DB_XML_AS_BLOB, "bytea"},
        {"doc integer", "XMLN", DB_XML_UNCOMPRESSED, 0, DB_XML_UNCOMPRESSED | DB_XML_AS_NCLOB,
         "text"},
    };
    int32_t regId = 40;
    for (const Case& c : cases) {
        // Counting up before use gives the six cases the ids 41 to 46 and the tables XT_CASE41 to
        // XT_CASE46. Ids 48 and 49 are used further down, so more than one added case would
        // collide with them.
        ++regId;
        const ZE_REGINFO reg =
            registerTable(db, conn, regId, "XT_CASE" + std::to_string(regId), c.columns);
        _ZE_XmlColumnInfo col = xmlColumn("DOC", c.keyword, c.flags);
        EXPECT_EQ(DB_xmlcolumn_create(conn, &col, &reg), c.rc) << c.columns << " " << open.text();
        // A refusal must leave no record, whichever check refused: the wrong type, NOT NULL or an
        // unknown keyword. There is then no column to delete, so the rest of the round is skipped.
        if (c.rc != 0) {
            EXPECT_EQ(db.rows("SELECT count(*) FROM zel.zel_xml_columns WHERE registration_id = " +
                              std::to_string(regId)),
                      "0");
            continue;
        }
        // The creation writes the resolved flags back into the caller's record.
        // DB_XML_UNCOMPRESSED alone comes back with DB_XML_AS_BLOB added, or with DB_XML_AS_NCLOB
        // when the keyword names nclob, and the same number must be in the stored record.
        EXPECT_EQ(col.mode_flags, c.flagsMade) << c.columns;
        EXPECT_EQ(db.rows("SELECT xflags FROM zel.zel_xml_columns WHERE column_id = " +
                          std::to_string(col.xmlcolumn_id)),
                  std::to_string(c.flagsMade));
        EXPECT_EQ(db.rows("SELECT data_type FROM information_schema.columns WHERE table_name = "
                          "'zel_xml_doc" +
                          std::to_string(col.xmlcolumn_id) + "' AND column_name = 'xml_doc'"),
                  c.stored);
        EXPECT_EQ(DB_xmlcolumn_delete(conn, &col, &reg), 0) << open.text();
    }

    // A column whose document table is already gone is still deleted.
    {
        const ZE_REGINFO gone = registerTable(db, conn, 48, "XT_GONE", "doc integer");
        _ZE_XmlColumnInfo col = xmlColumn("doc");
        ASSERT_EQ(DB_xmlcolumn_create(conn, &col, &gone), 0) << open.text();
        // Plain DROP TABLE would be refused while other objects depend on the document table;
        // CASCADE removes those dependants as well. The delete that follows therefore meets
        // neither the table nor what hung on it and must still remove the record.
        ASSERT_TRUE(
            db.exec("DROP TABLE zel.zel_xml_doc" + std::to_string(col.xmlcolumn_id) + " CASCADE"));
        EXPECT_EQ(DB_xmlcolumn_delete(conn, &col, &gone), 0) << open.text();
        EXPECT_EQ(db.rows("SELECT count(*) FROM zel.zel_xml_columns"), "0");
    }

    // A value in the column (here in its table) is -366.
    const ZE_REGINFO reg = registerTable(db, conn, 49, "XT_FULL", "doc integer");
    // One row holds NULL and one holds 7. A single value among NULLs is enough to refuse the
    // column, since an integer already there would be taken for a document id.
    ASSERT_TRUE(db.exec("INSERT INTO zel.xt_full VALUES (NULL), (7)"));
    _ZE_XmlColumnInfo col = xmlColumn("doc");
    EXPECT_EQ(DB_xmlcolumn_create(conn, &col, &reg), DB_XML_COLUMN_HAS_VALUES);
    EXPECT_EQ(db.rows("SELECT count(*) FROM zel.zel_xml_columns"), "0");
}

TEST(Db2XmlIo, IndexesAndTagsAreDefinedReadAndDropped) {
    XML_OPEN(db, open);
    _DB_ConnectionRecord* conn = open.conn;
    _ZE_XmlIndexInfo ix;
    ZES_initialize_xmlindex(&ix);
    ix.index_type = 1;
    ZES_wstrcpy(ix.name, u"ROADIX");
    ZES_wstrcpy(ix.description, u"roads");
    LONG indexId = 0;
    // The index record goes in before its tags because the tags are stored under the id that comes
    // back here. The record itself does not receive the id in this test until it is set by hand
    // further down.
    ASSERT_EQ(S_insert_index_rec(conn, &ix, &indexId), 0) << open.text();
    ASSERT_GT(indexId, 0);
    // The same name a second time is refused. The place for the new id may be null, which is how a
    // caller asks who does not need it.
    EXPECT_EQ(S_insert_index_rec(conn, &ix, nullptr), DB_XML_INDEX_EXISTS);
    XMLTAG_INFO tags[3];
    const char* const names[] = {"/road/name", "/road/length", "/road/note"};
    const LONG types[] = {DB_XML_TAG_VARCHAR, DB_XML_TAG_DOUBLE, DB_XML_TAG_STRING};
    for (int i = 0; i < 3; ++i) {
        ZES_initialize_xmltag(&tags[i]);
        ZES_wstrcpy(tags[i].name, w(names[i]).c_str());
        tags[i].data_type = types[i];
        // Only the second tag gets an alias. An alias of 0 stands for none, and the queries below
        // read a NULL alias as 0 with coalesce, so both ways of storing "none" compare equal.
        tags[i].alias = i == 1 ? 12 : 0;
    }
    ZES_wstrcpy(tags[2].description, u"free text");
    ASSERT_EQ(S_insert_tag_index_pairs(conn, 3, tags, indexId), 0) << open.text();

    // Read back by name (with and without the owner) and in the template
    // list, against the tags table.
    _ZE_XmlIndexInfo got;
    ASSERT_EQ(DB_xmlindex_get_info(conn, u"roadix", &got), 0) << open.text();
    EXPECT_EQ(db_xmlindex_id(&got), indexId);
    EXPECT_EQ(narrow(got.owner) + "." + narrow(got.name) + "|" + narrow(got.description),
              "ZEL.ROADIX|roads");
    // Builds in C++ the same text that the query builds in SQL, as id:name:type:alias:description
    // with a space between tags. The middle tag ends in ":12:" because its description is empty.
    // Since the query orders by tag_id, the tags must be returned in that order too.
    std::string read;
    for (LONG i = 0; i < got.num_tags; ++i)
        read += (i ? " " : "") + std::to_string(db_xmltag_id(&got.tags[i])) + ":" +
                narrow(got.tags[i].name) + ":" + std::to_string(got.tags[i].data_type) + ":" +
                std::to_string(got.tags[i].alias) + ":" + narrow(got.tags[i].description);
    EXPECT_EQ(read, db.rows("SELECT tag_id || ':' || tag_name || ':' || data_type || ':' || "
                            "coalesce(tag_alias, 0) || ':' || coalesce(description, '') FROM "
                            "zel.zel_xml_index_tags WHERE index_id = " +
                            std::to_string(indexId) + " ORDER BY tag_id"));
    // S_insert_tag_index_pairs writes the new tag ids into the caller's array. Other tests depend
    // on this when they look for a tag's index rows or pass the same array on as the stored
    // definition.
    EXPECT_EQ(db_xmltag_id(&got.tags[0]), db_xmltag_id(&tags[0]));
    // The look-up allocates the tag array, so it is freed before the same record is filled again.
    // Otherwise the next look-up would overwrite the only pointer to it.
    DB_xmlindex_free_tags(&got);
    ASSERT_EQ(DB_xmlindex_get_info(conn, u"ZEL.ROADIX", &got), 0);
    EXPECT_EQ(got.num_tags, 3);
    DB_xmlindex_free_tags(&got);
    LONG count = 0;
    _ZE_XmlIndexInfo* list = nullptr;
    ASSERT_EQ(DB_xmlindex_get_list(conn, &count, &list), 0);
    ASSERT_EQ(count, 1);
    EXPECT_EQ(narrow(list[0].name), "ROADIX");
    EXPECT_EQ(list[0].num_tags, 3);
    DB_xmlindex_free_list(count, list);
    EXPECT_EQ(DB_xmlindex_get_info(conn, u"nothing", &got), DB_XML_INDEX_NOT_FOUND);

    // Two columns use the template: their index tables exist and the
    // template cannot go.
    _ZE_XmlColumnInfo cols[2];
    ZE_REGINFO regs[2];
    for (int i = 0; i < 2; ++i) {
        regs[i] = registerTable(db, conn, 51 + i, "XT_IX" + std::to_string(i), "objectid integer");
        cols[i] = xmlColumn("doc", "", 0, &ix);
        // The accessor gives a reference, so the id can be assigned through it. It has to be set
        // before the column is created, as it ties the column to the stored template. The column
        // record already points at ix and sees the value without being touched.
        db_xmlindex_id(&ix) = indexId;
        ASSERT_EQ(DB_xmlcolumn_create(conn, &cols[i], &regs[i]), 0) << open.text();
        const std::string n = std::to_string(cols[i].xmlcolumn_id);
        EXPECT_EQ(namesAndTypesOf(db, "zel_xml_idx" + n),
                  "xml_key_column:integer zel_xml_id:integer tag_id:integer double_tag:double "
                  "precision string_tag:character varying text_tag:text");
        // These are one index each for the document id, the tag, the number and the string value,
        // and the text index. For column 5 the first is xmlix5_id. The load-mode test removes and
        // remakes the same five.
        for (const char* s : {"_id", "_tg", "_db", "_st", "_txt"})
            EXPECT_EQ(exists(db, "index", "xmlix" + n + s), "1") << s;
        EXPECT_EQ(db.rows("SELECT index_id FROM zel.zel_xml_columns WHERE column_id = " + n),
                  std::to_string(indexId));
    }
    int used = 0;
    // The flag tells whether more than one column uses the template, which both columns do at this
    // point. It is a separate question from whether the template may be deleted, which a single
    // user already prevents.
    ASSERT_EQ(S_is_index_multiply_used(conn, u"ZEL", u"ROADIX", &used), 0);
    EXPECT_EQ(used, 1);
    EXPECT_EQ(DB_xmlindex_delete(conn, u"roadix"), DB_XML_INDEX_IN_USE);

    // The second column's index side and column go; the template is still
    // in use by the first column, which its key refuses.
    const std::string n1 = std::to_string(cols[1].xmlcolumn_id);
    ASSERT_EQ(DB_xml_delete_index_table(conn, cols[1].xmlcolumn_id), 0) << open.text();
    EXPECT_EQ(db.rows("SELECT count(*) FROM pg_tables WHERE tablename = 'zel_xml_idx" + n1 + "'"),
              "0");
    EXPECT_EQ(
        db.rows("SELECT coalesce(index_id, 0) FROM zel.zel_xml_columns WHERE column_id = " + n1),
        "0");
    ASSERT_EQ(DB_xmlcolumn_delete(conn, &cols[1], &regs[1]), 0) << open.text();
    EXPECT_EQ(DB_xmlindex_delete(conn, u"roadix"), DB_XML_INDEX_IN_USE);

    // Every column of the first table goes with its index side; then the
    // template with its tags.
    ASSERT_EQ(DB_xml_columns_delete_all(conn, &regs[0]), 0) << open.text();
    EXPECT_EQ(db.rows("SELECT count(*) FROM zel.zel_xml_columns"), "0");
    // With no XML column left the call reports DB_XML_COLUMN_NOT_FOUND and not 0. A caller that
    // clears a table without knowing whether it has such columns must expect this code.
    EXPECT_EQ(DB_xml_columns_delete_all(conn, &regs[0]), DB_XML_COLUMN_NOT_FOUND);
    EXPECT_EQ(db.rows("SELECT count(*) FROM zel.zel_xml_indexes"), "0");
    EXPECT_EQ(db.rows("SELECT count(*) FROM zel.zel_xml_index_tags"), "0");
    EXPECT_EQ(DB_xmlindex_delete(conn, u"roadix"), DB_XML_INDEX_NOT_FOUND);
}

TEST(Db2XmlIo, OrphanedDocumentsGoAndTheLiveOnesStay) {
    XML_OPEN(db, open);
    _DB_ConnectionRecord* conn = open.conn;
    // A multiversioned table: its adds table holds document ids too.
    ASSERT_TRUE(db.exec("DROP TABLE IF EXISTS zel.a61; CREATE TABLE zel.a61 (objectid integer, "
                        "zel_state_id bigint); ALTER TABLE zel.a61 OWNER TO zel"));
    const ZE_REGINFO reg = registerTable(db, conn, 61, "XT_MV", "objectid integer", 8);
    _ZE_XmlColumnInfo col = xmlColumn("doc");
    ASSERT_EQ(DB_xmlcolumn_create(conn, &col, &reg), 0) << open.text();
    const std::string n = std::to_string(col.xmlcolumn_id);
    // The column was appended to the adds table as well, behind zel_state_id. The rows inserted
    // below without a column list depend on this order: (4, 5, 3) is object 4 in state 5 with
    // document 3.
    EXPECT_EQ(namesAndTypesOf(db, "a61"), "objectid:integer zel_state_id:bigint doc:integer");
    EXPECT_EQ(exists(db, "key", "zel_xmlid_afk" + n), "1");

    // Nothing to delete yet.
    EXPECT_EQ(db_xml_delete_orphan_docs(conn, &reg, 1), 0) << open.text();
    // Six documents are made. The base rows hold 1 and 2, the adds rows hold 3 and 2, and one base
    // row holds NULL. So 4, 5 and 6 are orphans, while 2, held twice, must stay and 3 must be
    // found through the adds table alone.
    ASSERT_TRUE(db.exec("INSERT INTO zel.zel_xml_doc" + n +
                        " (zel_xml_id, xml_doc) SELECT i, '\\x00' FROM generate_series(1, 6) i; "
                        "INSERT INTO zel.xt_mv VALUES (1, 1), (2, 2), (3, NULL); INSERT INTO "
                        "zel.a61 VALUES (4, 5, 3), (5, 6, 2)"));
    ASSERT_EQ(db_xml_delete_orphan_docs(conn, &reg, 1), 0) << open.text();
    // The test's queries run on a connection of their own and see committed work, so the deletion
    // is committed before it is checked. The committing form further down is followed by no such
    // call, and that is the difference under test.
    ASSERT_EQ(db_transaction_commit(conn), 0);
    // The ids some row holds, as PostgreSQL finds them.
    const std::string live = db.rows("SELECT DISTINCT doc FROM (SELECT doc FROM zel.xt_mv UNION "
                                     "SELECT doc FROM zel.a61) u WHERE doc IS NOT NULL ORDER BY 1");
    EXPECT_EQ(live, "1 2 3");
    EXPECT_EQ(db.rows("SELECT zel_xml_id FROM zel.zel_xml_doc" + n + " ORDER BY 1"), live);
    // The committing form: another connection sees the document gone.
    ASSERT_TRUE(db.exec("UPDATE zel.xt_mv SET doc = NULL WHERE doc = 1"));
    ASSERT_EQ(db_xml_delete_orphans(conn, &reg, 1, 1), 0) << open.text();
    EXPECT_EQ(db.rows("SELECT zel_xml_id FROM zel.zel_xml_doc" + n + " ORDER BY 1"), "2 3");
    ASSERT_TRUE(db.exec("DELETE FROM zel.xt_mv; DELETE FROM zel.a61"));
    EXPECT_EQ(DB_xml_columns_delete_all(conn, &reg), 0) << open.text();
}

// A template index of three tags and a column on a new table that uses it.
struct RoadColumn {
    // The column record below points at this member. A RoadColumn must therefore stay where it was
    // built: a copy's col would still refer to the index of the object it was copied from.
    _ZE_XmlIndexInfo ix;
    XMLTAG_INFO tags[3];
    ZE_REGINFO reg;
    _ZE_XmlColumnInfo col;
    // The entry belongs to the connection's cache and is not freed here. It stays null when the
    // look-up fails, which the tests check right after construction before they use it.
    const DB_XmlCacheEntry* entry = nullptr;

    // The order of the steps matters: the index record yields the id that the tags need, the
    // column needs the index and the table, and the cache is read last so that the entry holds the
    // tags. A constructor cannot use ASSERT, so a failed step shows up in the test as a null
    // entry.
    RoadColumn(RegDb& db, _DB_ConnectionRecord* conn, int32_t regId, const char* index,
               LONG flags) {
        ZES_initialize_xmlindex(&ix);
        ix.index_type = 1;
        ZES_wstrcpy(ix.name, w(index).c_str());
        LONG id = 0;
        EXPECT_EQ(S_insert_index_rec(conn, &ix, &id), 0);
        db_xmlindex_id(&ix) = id;
        const char* const names[] = {"/road/name", "/road/length", "/road/note"};
        const LONG types[] = {DB_XML_TAG_VARCHAR, DB_XML_TAG_DOUBLE, DB_XML_TAG_STRING};
        for (int i = 0; i < 3; ++i) {
            ZES_initialize_xmltag(&tags[i]);
            ZES_wstrcpy(tags[i].name, w(names[i]).c_str());
            tags[i].data_type = types[i];
        }
        EXPECT_EQ(S_insert_tag_index_pairs(conn, 3, tags, id), 0);
        reg =
            registerTable(db, conn, regId, "XT_ROADS" + std::to_string(regId), "objectid integer");
        // The index is passed with its id alone; ix.tags stays unset because the tags are already
        // stored under that id. Tests that call functions needing the tag array set tags and
        // num_tags themselves.
        col = xmlColumn("doc", "", flags, &ix);
        EXPECT_EQ(DB_xmlcolumn_create(conn, &col, &reg), 0);
        EXPECT_EQ(db_xml_cache_get(conn, nullptr, u"ZEL", reg.table, u"DOC", &entry), 0);
    }
    std::string n() const { return std::to_string(col.xmlcolumn_id); }
};

// The index rows of a document as "tag|double|string|text" lines.
std::string indexRows(RegDb& db, const RoadColumn& c, int doc) {
    // Rows are joined by a line break because the text values hold spaces. Each row shows "-" for
    // the value columns that are NULL, as in "/road/length|12.5|-|-". Ordering by the key column
    // lists the rows in the order they were written.
    return db2test::rowsIn(
        db2test::Db2TestDb::get().host, db.name,
        "SELECT t.tag_name || '|' || coalesce(x.double_tag::text, '-') || '|' || "
        "coalesce(x.string_tag, '-') || '|' || coalesce(x.text_tag, '-') FROM "
        "zel.zel_xml_idx" +
            c.n() +
            " x JOIN zel.zel_xml_index_tags t ON t.tag_id = x.tag_id WHERE "
            "x.zel_xml_id = " +
            std::to_string(doc) + " ORDER BY x.xml_key_column",
        "\n");
}

// The same lines as PostgreSQL's own XML functions read the document.
std::string referenceRows(RegDb& db, const std::string& doc) {
    // The document is put into the statement as a quoted literal, so it must not hold a single
    // quote. It must also have all three elements: a missing one makes xpath()[1] NULL, and with
    // it the whole concatenated line.
    const std::string x = "'" + doc + "'::xml";
    // Each branch puts the value into the field that its tag's type uses, so the text matches
    // indexRows: name as string, length as number, note as text. The cast to float8 and back gives
    // both sides the same spelling of a number, for instance 40 or 12.5.
    return db2test::rowsIn(
        db2test::Db2TestDb::get().host, db.name,
        "SELECT '/road/name|-|' || (xpath('/road/name/text()', " + x +
            "))[1]::text || '|-' UNION ALL SELECT '/road/length|' || "
            "((xpath('/road/length/text()', " +
            x +
            "))[1]::text)::float8::text || '|-|-' UNION ALL SELECT '/road/note|-|-|' "
            "|| (xpath('/road/note/text()', " +
            x + "))[1]::text",
        "\n");
}

std::string fetchDocument(_DB_ConnectionRecord* conn, const DB_XmlCacheEntry* entry, LONG id,
                          std::string* fetched = nullptr) {
    // Reading takes two steps. The first call gives the stored form with its header, the second
    // turns that into the plain document, decompressing it where needed. Both hand out buffers
    // that the caller frees with ZES_free, so the result is copied into a string first.
    unsigned char* form = nullptr;
    LONG formLength = 0;
    EXPECT_EQ(db_xml_read_document(conn, entry, id, &form, &formLength), 0);
    if (fetched != nullptr)
        fetched->assign(reinterpret_cast<char*>(form), size_t(formLength));
    unsigned char* bytes = nullptr;
    LONG length = 0;
    EXPECT_EQ(db_xml_document_bytes(form, formLength, &bytes, &length), 0);
    std::string out(reinterpret_cast<char*>(bytes), size_t(length));
    ZES_free(form);
    ZES_free(bytes);
    return out;
}

// The code is returned and not checked, since several tests expect a particular failure. Nothing
// is committed here either; the caller decides whether the document and its index rows stay or are
// rolled back together.
int store(_DB_ConnectionRecord* conn, const DB_XmlCacheEntry* entry, LONG id,
          const std::string& doc, bool replace = false) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(doc.data());
    return replace ? db_xml_replace_document(conn, entry, id, bytes, LONG(doc.size()))
                   : db_xml_store_document(conn, entry, id, bytes, LONG(doc.size()));
}

TEST(Db2XmlIo, DocumentsAreStoredReadBackIndexedReplacedAndDeleted) {
    XML_OPEN(db, open);
    _DB_ConnectionRecord* conn = open.conn;
    RoadColumn c(db, conn, 71, "ROADDOCS", 0);
    ASSERT_NE(c.entry, nullptr) << open.text();
    const std::string small =
        "<road><name>Main</name><length>12.5</length><note>a quiet street</note></road>";
    std::string large = "<road><name>Long</name><length>7</length><note>";
    // The note grows by whole phrases until the text has at least 70000 bytes, far more than the
    // short documents have. Such a length exercises reading and writing a large value, and the
    // numbered phrases would show a lost or repeated piece.
    for (int i = 0; large.size() < 70000; ++i)
        large += "segment " + std::to_string(i) + " of the long road ";
    large += "</note></road>";
    ASSERT_EQ(store(conn, c.entry, 1, small), 0) << open.text();
    ASSERT_EQ(store(conn, c.entry, 2, large), 0) << open.text();
    EXPECT_EQ(store(conn, c.entry, 0, small), 0); // no id: nothing stored
    ASSERT_EQ(db_transaction_commit(conn), 0);
    EXPECT_EQ(db.rows("SELECT zel_xml_id FROM zel.zel_xml_doc" + c.n() + " ORDER BY 1"), "1 2");

    // Read back byte for byte; a compressed column hands out its stored
    // bytes, whose header holds the length.
    std::string fetched;
    EXPECT_EQ(fetchDocument(conn, c.entry, 1, &fetched), small);
    EXPECT_TRUE(fetchDocument(conn, c.entry, 2) == large);
    // PostgreSQL's encode(..., 'hex') writes two lower-case digits a byte, so the fetched bytes
    // are spelled the same way: 0x1f becomes "1f". Equal strings prove that the stored form is
    // handed out unchanged for a compressed column.
    std::string hex;
    for (unsigned char b : fetched) {
        static const char kHex[] = "0123456789abcdef";
        hex += kHex[b >> 4];
        hex += kHex[b & 15];
    }
    EXPECT_EQ(db.rows("SELECT encode(xml_doc, 'hex') FROM zel.zel_xml_doc" + c.n() +
                      " WHERE zel_xml_id = 1"),
              hex);
    LONG length = 0;
    // The stored form starts with the length of the document before compression, as a number of
    // variable size. It is compared with the plain text's size and not with the size of what was
    // fetched.
    ZES_decode_varLONG(reinterpret_cast<const unsigned char*>(fetched.data()), &length);
    EXPECT_EQ(length, LONG(small.size()));

    // The index rows hold what PostgreSQL's XML functions read of each
    // document; the documents' text is searchable.
    EXPECT_EQ(indexRows(db, c, 1), referenceRows(db, small));
    // The strings are compared inside EXPECT_TRUE because a failing EXPECT_EQ would print both,
    // each with a note of some 70000 characters.
    EXPECT_TRUE(indexRows(db, c, 2) == referenceRows(db, large));
    EXPECT_EQ(db.rows("SELECT zel_xml_id FROM zel.zel_xml_doc" + c.n() +
                      " WHERE to_tsvector('simple', xml_doc_val) @@ to_tsquery('simple', "
                      "'quiet')"),
              "1");

    // Replaced in place: the same id, new rows.
    const std::string other =
        "<road><name>High</name><length>3</length><note>busy at noon</note></road>";
    ASSERT_EQ(store(conn, c.entry, 1, other, true), 0) << open.text();
    ASSERT_EQ(db_transaction_commit(conn), 0);
    EXPECT_EQ(fetchDocument(conn, c.entry, 1), other);
    EXPECT_EQ(indexRows(db, c, 1), referenceRows(db, other));
    // Replacing a document that does not exist gives 100 and does not store it: id 9 is missing
    // from the list of documents at the end of the test.
    EXPECT_EQ(store(conn, c.entry, 9, other, true), 100);

    // A tag value that is not a number under a double tag: stored, the
    // other values indexed, the property set; a varchar value of 257
    // characters indexes nothing.
    const std::string conflict = "<road><name>Odd</name><length>far away</length></road>";
    // The conflict is reported although the document is stored, so this code does not mean that
    // the call did nothing. The caller commits as after a success, and doc_property 1 marks the
    // document as one whose index rows are incomplete.
    EXPECT_EQ(store(conn, c.entry, 3, conflict), DB_XML_TAG_CONFLICT);
    ASSERT_EQ(db_transaction_commit(conn), 0);
    EXPECT_EQ(indexRows(db, c, 3), "/road/name|-|Odd|-");
    EXPECT_EQ(db.rows("SELECT doc_property FROM zel.zel_xml_doc" + c.n() + " WHERE zel_xml_id = 3"),
              "1");
    // The string column of the index table is 256 characters wide, so 257 is the first length that
    // does not fit. Unlike the number conflict, which loses one tag's row, this leaves the
    // document without index rows.
    EXPECT_EQ(store(conn, c.entry, 4, "<road><name>" + std::string(257, 'x') + "</name></road>"),
              DB_XML_TAG_VALUE_TOO_LONG);
    EXPECT_EQ(indexRows(db, c, 4), "");
    EXPECT_EQ(store(conn, c.entry, 5, "<road><name>unclosed</road>"), DB_XML_PARSE_ERROR);
    EXPECT_EQ(db.rows("SELECT count(*) FROM zel.zel_xml_doc" + c.n() + " WHERE zel_xml_id = 5"),
              "0");
    // Documents 4 and 5 were tried after the last commit, so the rollback removes what they left.
    // Document 3 was committed before and stays, which is why the later lists read "1 3".
    ASSERT_EQ(db_transaction_rollback(conn), 0);

    // Indexed again from the stored documents.
    ASSERT_TRUE(db.exec("DELETE FROM zel.zel_xml_idx" + c.n()));
    // Indexing again needs the tag array, which the index record does not carry otherwise. The
    // pointer is lent for the call and taken back before the result is asserted, so an early
    // return cannot leave it set.
    c.ix.tags = c.tags;
    c.ix.num_tags = 3;
    const int indexed = DB_xml_index_values(conn, c.reg.table, u"doc", &c.ix);
    c.ix.tags = nullptr;
    c.ix.num_tags = 0;
    ASSERT_EQ(indexed, 0) << open.text();
    ASSERT_EQ(db_transaction_commit(conn), 0);
    EXPECT_EQ(indexRows(db, c, 1), referenceRows(db, other));
    EXPECT_TRUE(indexRows(db, c, 2) == referenceRows(db, large));
    EXPECT_EQ(indexRows(db, c, 3), "/road/name|-|Odd|-");

    // Deleted with their index rows.
    const LONG gone[] = {2};
    ASSERT_EQ(db_xml_delete_documents(conn, c.entry, gone, 1), 0) << open.text();
    ASSERT_EQ(db_transaction_commit(conn), 0);
    EXPECT_EQ(db.rows("SELECT zel_xml_id FROM zel.zel_xml_doc" + c.n() + " ORDER BY 1"), "1 3");
    EXPECT_EQ(db.rows("SELECT DISTINCT zel_xml_id FROM zel.zel_xml_idx" + c.n() + " ORDER BY 1"),
              "1 3");
    EXPECT_EQ(DB_xml_columns_delete_all(conn, &c.reg), 0) << open.text();
}

// A tag added to the index after the column was cached: a document's value
// under it is indexed under the tag's id, a path the index does not have is
// not indexed, and a value of
// another data type than the added tag's is a conflict with no row.
TEST(Db2XmlIo, ATagAddedAfterTheColumnWasCachedIndexesUnderItsId) {
    XML_OPEN(db, open);
    _DB_ConnectionRecord* conn = open.conn;
    RoadColumn c(db, conn, 76, "ROADLATE", 0);
    ASSERT_NE(c.entry, nullptr) << open.text();
    // The count is kept to prove below that the cached entry is out of date: the tag is added to
    // the database and not to the entry. The store that follows must then learn of the new tag
    // from somewhere other than this entry.
    const LONG cached = c.entry->tag_count;
    XMLTAG_INFO late;
    ZES_initialize_xmltag(&late);
    ZES_wstrcpy(late.name, u"/road/lanes");
    late.data_type = DB_XML_TAG_DOUBLE;
    ASSERT_EQ(S_insert_tag_index_pairs(conn, 1, &late, db_xmlindex_id(&c.ix)), 0) << open.text();
    ASSERT_EQ(db_transaction_commit(conn), 0);
    ASSERT_EQ(c.entry->tag_count, cached); // the cached definition lacks it
    // The document has one tag known to the cache, one added later and one that is not in the
    // index. Two rows are expected: name under its string value and lanes as the number 4; surface
    // leaves none.
    ASSERT_EQ(store(conn, c.entry, 1,
                    "<road><name>Ring</name><lanes>4</lanes><surface>tar</surface></road>"),
              0)
        << open.text();
    ASSERT_EQ(db_transaction_commit(conn), 0);
    EXPECT_EQ(indexRows(db, c, 1), "/road/name|-|Ring|-\n/road/lanes|4|-|-");
    EXPECT_EQ(db.rows("SELECT x.tag_id FROM zel.zel_xml_idx" + c.n() +
                      " x WHERE x.zel_xml_id = 1 AND x.double_tag = 4"),
              std::to_string(db_xmltag_id(&late)));
    EXPECT_EQ(db.rows("SELECT count(*) FROM zel.zel_xml_idx" + c.n() + " WHERE zel_xml_id = 1"),
              "2");
    EXPECT_EQ(store(conn, c.entry, 2, "<road><name>Lane</name><lanes>many</lanes></road>"),
              DB_XML_TAG_CONFLICT);
    ASSERT_EQ(db_transaction_commit(conn), 0);
    EXPECT_EQ(indexRows(db, c, 2), "/road/name|-|Lane|-");
    EXPECT_EQ(DB_xml_columns_delete_all(conn, &c.reg), 0) << open.text();
}

// An index altered tag by tag where the client tests do not go: a changed
// description alone asks for no indexing again, an alteration that stopped
// halfway is repaired (rows of tags the index no longer has go), and an
// index that loses every tag is emptied.
TEST(Db2XmlIo, AnIndexAlteredTagByTagIsRepairedAndEmptied) {
    XML_OPEN(db, open);
    _DB_ConnectionRecord* conn = open.conn;
    RoadColumn c(db, conn, 74, "ROADALTER", 0);
    ASSERT_NE(c.entry, nullptr) << open.text();
    const std::string doc = "<road><name>Main</name><length>5</length><note>quiet</note></road>";
    ASSERT_EQ(store(conn, c.entry, 1, doc), 0) << open.text();
    ASSERT_EQ(db_transaction_commit(conn), 0);
    const std::string rows = referenceRows(db, doc);
    ASSERT_EQ(indexRows(db, c, 1), rows);
    // This is the definition as it stands in the database, with the tag array attached, and it
    // serves as the old side of both alterations. The differences are worked out between it and
    // the index that c.col points to.
    _ZE_XmlIndexInfo stored = c.ix;
    stored.tags = c.tags;
    stored.num_tags = 3;
    auto tagRows = [&] {
        return db.rows("SELECT tag_name || ':' || coalesce(description, '-') FROM "
                       "zel.zel_xml_index_tags WHERE index_id = " +
                       std::to_string(db_xmlindex_id(&c.ix)) + " ORDER BY tag_id");
    };

    // A new description: the tag is updated, its rows stay.
    XMLTAG_INFO described[3];
    // The copy carries the tag ids along, so the tags are recognised as the same ones and differ
    // in the description alone. Without the ids there would be no telling an altered tag from a
    // new one.
    std::memcpy(described, c.tags, sizeof described);
    ZES_wstrcpy(described[2].description, u"what people say");
    _ZE_XmlIndexInfo fresh = c.ix;
    fresh.tags = described;
    fresh.num_tags = 3;
    c.col.index = &fresh;
    // The value -1 is one that the call does not give in either use here, so a 0 afterwards shows
    // that it was really written. The flag tells the caller whether documents have to be indexed
    // again.
    int changed = -1;
    ASSERT_EQ(DB_xml_alter_index(conn, &c.col, &stored, 0, &changed), 0) << open.text();
    EXPECT_EQ(changed, 0);
    ASSERT_EQ(db_transaction_commit(conn), 0);
    EXPECT_EQ(tagRows(), "/road/name:- /road/length:- /road/note:what people say");
    EXPECT_EQ(indexRows(db, c, 1), rows);

    // Rows of a tag the index does not have (an alteration that stopped
    // after its tags changed) go in the repair; the others stay.
    ASSERT_TRUE(db.exec("INSERT INTO zel.zel_xml_idx" + c.n() +
                        " (zel_xml_id, tag_id, text_tag) VALUES (1, 99999, 'stray')"));
    // The column is pointed back at its own index before the repair, since the repair takes the
    // column record alone and has no old definition to compare with.
    c.col.index = &c.ix;
    ASSERT_EQ(DB_xml_redo_alter_index(conn, &c.col), 0) << open.text();
    ASSERT_EQ(db_transaction_commit(conn), 0);
    EXPECT_EQ(db.rows("SELECT count(*) FROM zel.zel_xml_idx" + c.n() + " WHERE tag_id = 99999"),
              "0");
    EXPECT_EQ(indexRows(db, c, 1), rows);

    // Every tag goes and none comes: the tags and the index rows are gone.
    _ZE_XmlIndexInfo empty = c.ix;
    empty.tags = nullptr;
    empty.num_tags = 0;
    c.col.index = &empty;
    // The old side still lists three tags and the new side none, so every tag counts as removed.
    // The changed flag becomes 1, and the index rows must go with the tags even though no tag
    // remains to index by.
    ASSERT_EQ(DB_xml_alter_index(conn, &c.col, &stored, 0, &changed), 0) << open.text();
    EXPECT_EQ(changed, 1);
    ASSERT_EQ(db_transaction_commit(conn), 0);
    EXPECT_EQ(tagRows(), "");
    EXPECT_EQ(db.rows("SELECT count(*) FROM zel.zel_xml_idx" + c.n()), "0");
    c.col.index = nullptr;
    EXPECT_EQ(DB_xml_columns_delete_all(conn, &c.reg), 0) << open.text();
}

TEST(Db2XmlIo, AnUncompressedDocumentComesBackAfterItsHeader) {
    XML_OPEN(db, open);
    _DB_ConnectionRecord* conn = open.conn;
    RoadColumn c(db, conn, 72, "ROADPLAIN", DB_XML_UNCOMPRESSED);
    ASSERT_NE(c.entry, nullptr) << open.text();
    EXPECT_EQ(c.entry->xflags, DB_XML_UNCOMPRESSED | DB_XML_AS_BLOB);
    // The escaped bytes are the UTF-8 forms of two accented letters. They make the byte length
    // differ from the number of characters, so a length counted in characters would show up in the
    // checks below.
    const std::string doc = "<road><name>Side</name><note>na\xc3\xafve caf\xc3\xa9</note></road>";
    ASSERT_EQ(store(conn, c.entry, 1, doc), 0) << open.text();
    ASSERT_EQ(db_transaction_commit(conn), 0);
    // The stored bytes are the document and nothing else. The eight bytes that the fetched form
    // has in front are thus added on reading and are not part of what the column holds.
    EXPECT_EQ(db.rows("SELECT convert_from(xml_doc, 'UTF8') = '" + doc + "' FROM zel.zel_xml_doc" +
                      c.n()),
              "t");
    std::string fetched;
    EXPECT_EQ(fetchDocument(conn, c.entry, 1, &fetched), doc);
    ASSERT_EQ(fetched.size(), doc.size() + 8);
    EXPECT_EQ(fetched[5], 2);
    EXPECT_EQ(fetched.substr(8), doc);
    EXPECT_EQ(DB_xml_columns_delete_all(conn, &c.reg), 0) << open.text();
}

// The registration the server gives a query's table: one with XML
// columns.
int xmlRegistration(void*, const WCHAR* table, ZE_REGINFO* reg) {
    std::memset(reg, 0, sizeof *reg);
    reg->id = 73;
    reg->flags = 0x2000;
    ZES_wstrcpy(reg->owner, u"ZEL");
    // The table may come with or without its owner: "ZEL.XT_ROADS73" and "XT_ROADS73" both give
    // XT_ROADS73. The id is fixed at 73, so this callback answers for the table of one test alone.
    const WCHAR* dot = ZES_wstrchr(table, u'.');
    ZES_wstrcpy(reg->table, dot != nullptr ? dot + 1 : table);
    return 0;
}

// A query stream set up for columns of table with a by clause.
int xmlQuery(_DB_StreamRecord* s, const char16_t* table,
             const std::vector<const char16_t*>& columns, const char16_t* by) {
    _ZE_QueryInfo info;
    ZES_initialize_queryinfo(&info);
    EXPECT_EQ(ZES_construct_alloc(1, &info.construct), 0);
    ZES_wstrcpy(info.construct->tables[0], table);
    // The clause is allocated, with one unit more for the terminator, because ZES_queryinfo_clear
    // releases what the record holds. A pointer to the caller's literal could not be released.
    info.by_clause = static_cast<WCHAR*>(ZES_calloc(ZES_wstrlen(by) + 1, sizeof(WCHAR)));
    ZES_wstrcpy(info.by_clause, by);
    EXPECT_EQ(
        ZES_allocate_wstring_array(&info.columns, LONG(columns.size()), ZE_QUERYINFO_COLUMN_UNITS),
        0);
    info.num_columns = LONG(columns.size());
    for (size_t i = 0; i < columns.size(); ++i)
        ZES_wstrcpy(info.columns[i], columns[i]);
    // The result is kept so that the query record is cleared on success and on failure alike. The
    // stream has to have taken what it needs by then, as the record is gone when the caller
    // executes the query.
    const int rc = DB_stream_init_query_layer(s, &info, nullptr, nullptr, nullptr);
    ZES_queryinfo_clear(&info);
    return rc;
}

TEST(Db2XmlIo, AnInsertStreamStoresTheDocumentsOfItsRows) {
    XML_OPEN(db, open);
    _DB_ConnectionRecord* conn = open.conn;
    RoadColumn c(db, conn, 73, "ROADINS", 0);
    ASSERT_NE(c.entry, nullptr) << open.text();
    _DB_StreamRecord* s = nullptr;
    DB_STREAM_SPEC spec{};
    spec.max_array_size = 100;
    ASSERT_EQ(DB_stream_init(&s, conn, conn->current_user, "xmlins", &spec), 0);
    // An ASSERT leaves the test at once, so the stream is closed and freed by a destructor. Being
    // declared after the column and the connection, it runs before theirs, while the connection is
    // still open.
    struct Close {
        _DB_StreamRecord* s;
        ~Close() {
            DB_stream_close(s, 1, 1);
            DB_stream_free_record(s);
        }
    } closeLater{s};
    ZE_COLUMN_DEFW defs[2] = {};
    ZES_wstrcpy(defs[0].column_name, u"OBJECTID");
    defs[0].zel_type = ZE_INT32_TYPE;
    ZES_wstrcpy(defs[1].column_name, u"DOC");
    defs[1].zel_type = ZE_XML_TYPE;
    // The array points into defs and holds no copies, so defs has to stay in place for as long as
    // the names are used.
    WCHAR* names[2] = {defs[0].column_name, defs[1].column_name};
    ASSERT_EQ(DB_stream_init_insert_table(s, c.reg.table, &c.reg, 0, 2, names, nullptr), 0);
    // An XML value for a column that is none is -343.
    ZE_COLUMN_DEFW wrong[2] = {defs[0], defs[1]};
    // OBJECTID is a real column of the table but not an XML column, so describing it as one is
    // refused. The refusal must leave the stream usable, since the correct description is set up
    // on the same stream next.
    wrong[0].zel_type = ZE_XML_TYPE;
    EXPECT_EQ(DB_stream_init_array_insert(s, 2, wrong, 0), DB_XML_COLUMN_NOT_FOUND);
    ASSERT_EQ(DB_stream_init_array_insert(s, 2, defs, 0), 0) << open.text();

    const std::string docs[] = {
        "<road><name>North</name><length>1.5</length><note>by the river</note></road>", "", "",
        "<road><name>South</name><length>40</length><note>through the hills</note></road>"};
    // The four rows cover the ways to have a document or none. Rows 1 and 4 carry ids 201 and 202.
    // Row 2 is marked NULL by its indicator, and row 3 is marked as present but has id 0; both end
    // up as NULL in the table.
    const LONG ids[] = {201, 0, 0, 202};
    for (int32_t row = 0; row < 4; ++row) {
        int32_t objectid = row + 1;
        ZE_XMLDOC doc{};
        doc.xml_id = ids[row];
        doc.length = LONG(docs[row].size());
        doc.data = reinterpret_cast<unsigned char*>(const_cast<char*>(docs[row].data()));
        // An indicator of 1 means NULL and 2 means that the value is there. Only the second row
        // has 1 for its document, so the third tests that an id of 0 alone is enough to store no
        // document.
        int16_t ind[2] = {2, int16_t(row == 1 ? 1 : 2)};
        void* values[2] = {&objectid, &doc};
        ASSERT_EQ(DB_stream_execute_insert_table(s, ind, values, 0, 0), 0) << open.text();
    }
    ASSERT_EQ(db_transaction_commit(conn), 0);
    EXPECT_EQ(db.rows("SELECT objectid || ':' || coalesce(doc::text, '-') FROM zel.xt_roads73 "
                      "ORDER BY 1"),
              "1:201 2:- 3:- 4:202");
    EXPECT_EQ(db.rows("SELECT zel_xml_id FROM zel.zel_xml_doc" + c.n() + " ORDER BY 1"), "201 202");
    EXPECT_EQ(fetchDocument(conn, c.entry, 201), docs[0]);
    EXPECT_EQ(fetchDocument(conn, c.entry, 202), docs[3]);
    EXPECT_EQ(indexRows(db, c, 201), referenceRows(db, docs[0]));
    EXPECT_EQ(indexRows(db, c, 202), referenceRows(db, docs[3]));

    // Read back through a query stream, named and by "*": each row's
    // document comes with the row from the joined document table.
    conn->server_link.CB_registration_get_by_name =
        reinterpret_cast<DB_ServerCallback>(&xmlRegistration);
    for (const std::vector<const char16_t*>& columns :
         {std::vector<const char16_t*>{u"OBJECTID", u"DOC"}, std::vector<const char16_t*>{u"*"}}) {
        SCOPED_TRACE(columns.size());
        _DB_StreamRecord* q = nullptr;
        ASSERT_EQ(DB_stream_init(&q, conn, conn->current_user, "xmlqry", &spec), 0);
        struct CloseQuery {
            _DB_StreamRecord* s;
            ~CloseQuery() {
                DB_stream_close(s, 1, 1);
                DB_stream_free_record(s);
            }
        } closeQuery{q};
        ASSERT_EQ(xmlQuery(q, u"ZEL.XT_ROADS73", columns, u" ORDER BY OBJECTID"), 0) << open.text();
        const auto* record = static_cast<const DB_QueryStream*>(q->query.record);
        ASSERT_NE(record, nullptr);
        const std::u16string sql(record->sql_text.text);
        // The join has to be a left join because rows 2 and 4 of the result differ in having a
        // document: with an inner join, the two rows whose column is NULL would be missing from
        // the result.
        EXPECT_NE(sql.find(u"LEFT JOIN"), std::u16string::npos);
        EXPECT_NE(sql.find(u".xml_doc"), std::u16string::npos);
        SHORT n = 0;
        ZE_COLUMN_DEFW* described = nullptr;
        ASSERT_EQ(DB_stream_describe_sql(q, nullptr, &n, &described, nullptr), 0) << open.text();
        // The types are copied out before the array is freed, and the count is asserted
        // afterwards, so a failure does not leak the array. The test for n == 2 keeps the copy
        // from reading past a shorter one.
        const int16_t types[2] = {n == 2 ? int16_t(described[0].zel_type) : int16_t(0),
                                  n == 2 ? int16_t(described[1].zel_type) : int16_t(0)};
        std::free(described);
        ASSERT_EQ(n, 2);
        EXPECT_EQ(types[0], ZE_INT32_TYPE);
        EXPECT_EQ(types[1], ZE_XML_TYPE);
        ASSERT_EQ(DB_stream_execute_query(q, 0, 0, nullptr, nullptr), 0) << open.text();
        int32_t objectid = 0;
        // One document record serves all four rows. The fetch provides its data buffer, which
        // stays in the record from row to row and is freed once, after the last fetch.
        ZE_XMLDOC doc{};
        void* values[2] = {&objectid, &doc};
        SHORT ind[2] = {0, 0};
        for (int32_t row = 0; row < 4; ++row) {
            SCOPED_TRACE(row);
            ASSERT_EQ(DB_stream_fetch_row(q, 0, values, ind, nullptr, nullptr), 0) << open.text();
            EXPECT_EQ(objectid, row + 1);
            EXPECT_EQ(ind[1], ids[row] > 0 ? 2 : 1);
            if (ids[row] <= 0)
                continue;
            EXPECT_EQ(doc.xml_id, ids[row]);
            // The length counts the document alone, while the data begins with a prefix of
            // DB_XML_PREFIX_BYTES. The text therefore starts that many bytes into the buffer, and
            // the buffer is longer than doc.length says.
            ASSERT_EQ(doc.length, LONG(docs[row].size()));
            EXPECT_EQ(std::string(reinterpret_cast<char*>(doc.data) + DB_XML_PREFIX_BYTES,
                                  size_t(doc.length)),
                      docs[row]);
        }
        // After the fourth row the fetch gives -4, which is the normal end of the rows and not a
        // failure.
        EXPECT_EQ(DB_stream_fetch_row(q, 0, values, ind, nullptr, nullptr), -4);
        ZES_free(doc.data);
    }
    conn->server_link.CB_registration_get_by_name = nullptr;
    ASSERT_TRUE(db.exec("DELETE FROM zel.xt_roads73"));
    EXPECT_EQ(DB_xml_columns_delete_all(conn, &c.reg), 0) << open.text();
}

TEST(Db2XmlIo, TablePrivilegesReachTheXmlTables) {
    XML_OPEN(db, open);
    _DB_ConnectionRecord* conn = open.conn;
    RoadColumn c(db, conn, 74, "ROADGRANT", 0);
    ASSERT_NE(c.entry, nullptr) << open.text();
    const std::string table = "zel.xt_roads74", doc = "zel.zel_xml_doc" + c.n(),
                      idx = "zel.zel_xml_idx" + c.n();
    // Lists what bob may do on a table in alphabetical order, or "-" for nothing. PostgreSQL is
    // asked directly, so the answer shows the effect of a grant and not what the layer believes it
    // granted.
    auto held = [&](const std::string& t) {
        return db.rows("SELECT coalesce(string_agg(p, ',' ORDER BY p), '-') FROM "
                       "unnest(ARRAY['SELECT','INSERT','UPDATE','DELETE']) p WHERE "
                       "has_table_privilege('bob', '" +
                       t + "', p)");
    };
    // The privileges are bits: 2 is SELECT, 4 is UPDATE and 8 is INSERT. Asking for INSERT alone
    // gives SELECT as well, and the same pair reaches the document and index tables. UPDATE
    // further down also brings DELETE, but on the XML tables alone.
    ASSERT_EQ(db_xml_grant_access(conn, &c.reg, 8, 0, u"BOB"), 0) << open.text();
    EXPECT_EQ(held(table), "INSERT,SELECT");
    EXPECT_EQ(held(doc), "INSERT,SELECT");
    EXPECT_EQ(held(idx), "INSERT,SELECT");
    ASSERT_EQ(db_xml_grant_access(conn, &c.reg, 4, 0, u"BOB"), 0) << open.text();
    EXPECT_EQ(held(table), "INSERT,SELECT,UPDATE");
    EXPECT_EQ(held(doc), "DELETE,INSERT,SELECT,UPDATE");
    EXPECT_EQ(held(idx), "DELETE,INSERT,SELECT,UPDATE");

    // UPDATE goes, and with it DELETE on the XML tables; INSERT stays.
    ASSERT_EQ(db_xml_revoke_access(conn, &c.reg, 4, u"BOB", 2 | 4 | 8), 0) << open.text();
    EXPECT_EQ(held(table), "INSERT,SELECT");
    EXPECT_EQ(held(doc), "INSERT,SELECT");
    // SELECT alone cannot go while INSERT stays.
    EXPECT_EQ(db_xml_revoke_access(conn, &c.reg, 2, u"BOB", 2 | 8), DB_XML_REVOKE_WRITE_FIRST);
    ASSERT_EQ(db_xml_revoke_access(conn, &c.reg, 2 | 8, u"BOB", 2 | 8), 0) << open.text();
    EXPECT_EQ(held(table), "-");
    EXPECT_EQ(held(doc), "-");
    EXPECT_EQ(held(idx), "-");

    ZE_REGINFO elsewhere = c.reg;
    ZES_wstrcpy(elsewhere.database, u"OTHERDB");
    EXPECT_EQ(db_xml_grant_access(conn, &elsewhere, 8, 0, u"BOB"), -162);
    EXPECT_EQ(DB_xml_columns_delete_all(conn, &c.reg), 0) << open.text();
}

TEST(Db2XmlIo, DocumentsOfRemovedRowsAreLoggedAndThenDeleted) {
    XML_OPEN(db, open);
    _DB_ConnectionRecord* conn = open.conn;
    ASSERT_TRUE(db.exec("DROP TABLE IF EXISTS zel.a81; CREATE TABLE zel.a81 (objectid integer, "
                        "zel_state_id bigint); ALTER TABLE zel.a81 OWNER TO zel"));
    ZE_REGINFO reg = registerTable(db, conn, 81, "XT_MV2", "objectid integer", 8);
    // The row-id column is set in this copy after the registry row was written, so it reaches just
    // the calls that are given reg.
    ZES_wstrcpy(reg.rowid_column, u"OBJECTID");
    _ZE_XmlColumnInfo col = xmlColumn("doc");
    ASSERT_EQ(DB_xmlcolumn_create(conn, &col, &reg), 0) << open.text();
    const std::string n = std::to_string(col.xmlcolumn_id);
    // Document 2 is held by a base row and by an adds row of state 5,
    // document 3 by an adds row of state 5 alone.
    ASSERT_TRUE(db.exec("INSERT INTO zel.zel_xml_doc" + n +
                        " (zel_xml_id, xml_doc) SELECT i, '\\x00' FROM generate_series(1, 4) i; "
                        "INSERT INTO zel.xt_mv2 VALUES (1, 1), (2, 2); INSERT INTO zel.a81 VALUES "
                        "(3, 5, 3), (4, 5, 2), (5, 6, 4)"));
    ASSERT_EQ(DB_log_init(conn), 0);
    struct End {
        _DB_ConnectionRecord* conn;
        ~End() { DB_log_end(conn); }
    } endLater{conn};
    WCHAR adds[DB_NAME_OUT_UNITS];
    db_make_adds_table_name(conn, 81, nullptr, u"ZEL", adds);
    LONG count = 0;
    DB_XmlLoggedColumn* columns = nullptr;
    _ZE_LogFile* logs = nullptr;
    // The state is passed as text, since it becomes part of a condition on the adds table. One log
    // file is made for each XML column, and columns and logs are arrays of the same count that
    // belong together by position.
    ASSERT_EQ(
        db_xml_create_deleted_logfiles_by_state(conn, &reg, adds, u"5", &count, &columns, &logs), 0)
        << open.text();
    ASSERT_EQ(count, 1);
    EXPECT_EQ(columns[0].column_id, col.xmlcolumn_id);
    _ZE_LogFile stored;
    ASSERT_EQ(DB_log_get_by_name(conn, logs[0].logfile_name, &stored), 0) << open.text();
    LONG logged = 0;
    ASSERT_EQ(DB_log_count(conn, &stored, &logged), 0);
    // The rows of state 5 hold documents 3 and 2, so two ids are logged. Whether another row holds
    // them is not asked yet; document 2 is sorted out when the log is worked through.
    EXPECT_EQ(logged, 2);

    // The state's rows go; of the logged documents only those no row holds.
    ASSERT_TRUE(db.exec("DELETE FROM zel.a81 WHERE zel_state_id = 5"));
    // The order matters: the state's rows have to be gone before this call, or they would still
    // count as holders. Then document 2 is kept by the base row, document 4 was not logged, and
    // document 3 has no holder and goes.
    ASSERT_EQ(db_xml_delete_orphan_docs_by_log(conn, &reg, count, columns, logs), 0) << open.text();
    ASSERT_EQ(db_transaction_commit(conn), 0);
    const std::string held = db.rows("SELECT doc FROM zel.xt_mv2 UNION SELECT doc FROM zel.a81 "
                                     "ORDER BY 1");
    EXPECT_EQ(held, "1 2 4");
    EXPECT_EQ(db.rows("SELECT zel_xml_id FROM zel.zel_xml_doc" + n + " ORDER BY 1"), held);
    // The name is copied because the next call frees the logs array. The look-up after it shows
    // that the log file itself was deleted along with the memory and is now unknown, with code
    // -43.
    const std::u16string name = logs[0].logfile_name;
    db_xml_free_deleted_logfiles(conn, count, columns, logs);
    EXPECT_EQ(DB_log_get_by_name(conn, name.c_str(), &stored), -43);

    // A table without XML columns makes no log file.
    const ZE_REGINFO plain = registerTable(db, conn, 82, "XT_NOXML", "objectid integer");
    ASSERT_EQ(db_xml_create_deleted_logfiles_by_state(conn, &plain, u"ZEL.XT_NOXML", u"5", &count,
                                                      &columns, &logs),
              0);
    EXPECT_EQ(count, 0);
    ASSERT_TRUE(db.exec("DELETE FROM zel.xt_mv2; DELETE FROM zel.a81"));
    EXPECT_EQ(DB_xml_columns_delete_all(conn, &reg), 0) << open.text();
}

TEST(Db2XmlIo, AStateDeleteDeletesTheDocumentsNoOtherRowHolds) {
    XML_OPEN(db, open);
    _DB_ConnectionRecord* conn = open.conn;
    ASSERT_TRUE(db.exec("DROP TABLE IF EXISTS zel.a83; CREATE TABLE zel.a83 (objectid integer, "
                        "zel_state_id bigint); ALTER TABLE zel.a83 OWNER TO zel"));
    ZE_REGINFO reg = registerTable(db, conn, 83, "XT_MV3", "objectid integer", 8);
    ZES_wstrcpy(reg.rowid_column, u"OBJECTID");
    _ZE_XmlColumnInfo col = xmlColumn("doc");
    ASSERT_EQ(DB_xmlcolumn_create(conn, &col, &reg), 0) << open.text();
    const std::string n = std::to_string(col.xmlcolumn_id);
    // Documents 1 to 4 in the rows of state 7; document 2 also in a base
    // row; document 5 held by nobody but never asked about.
    ASSERT_TRUE(db.exec("INSERT INTO zel.zel_xml_doc" + n +
                        " (zel_xml_id, xml_doc) SELECT i, '\\x00' FROM generate_series(1, 5) i; "
                        "INSERT INTO zel.xt_mv3 VALUES (10, 2); INSERT INTO zel.a83 VALUES (1, 7, "
                        "1), (2, 7, 2), (3, 7, 3), (4, 7, 4), (5, 7, NULL)"));
    DB_XmlStateDeletes pending;
    // The 10 is the size of the batch in which ids are collected before a delete is sent. Fewer
    // ids than that wait until the rest is asked for explicitly.
    ASSERT_EQ(db_xml_state_deletes_init(conn, &reg, 10, &pending), 0) << open.text();
    ASSERT_EQ(pending.count, 1);
    // One id is passed for each XML column, here a single one. The 0 stands for a row without a
    // document and is not collected. Document 2 is left out because a base row shares it, so 1, 3
    // and 4 make the pending count 3.
    for (int32_t id : {1, 2, 3, 4, 0}) {
        ASSERT_EQ(db_state_delete_xml(conn, &pending, &id), 0) << open.text();
    }
    EXPECT_EQ(pending.columns[0].pending_count, 3);
    ASSERT_TRUE(db.exec("DELETE FROM zel.a83 WHERE zel_state_id = 7"));
    // Three ids and seven NULLs in the batch of ten.
    ASSERT_EQ(db_state_delete_xmldocs(conn, &pending), 0) << open.text();
    EXPECT_EQ(pending.columns[0].pending_count, 0);
    ASSERT_EQ(db_transaction_commit(conn), 0);
    EXPECT_EQ(db.rows("SELECT zel_xml_id FROM zel.zel_xml_doc" + n + " ORDER BY 1"), "2 5");
    int shared = -1;
    // With the rows of state 7 gone, the base row 10 is the one holder of document 2. A single
    // holder does not count as multiple use, so the flag becomes 0; the -1 before it shows that it
    // was written.
    EXPECT_EQ(db_is_xml_multiply_used(conn, &pending.columns[0].use, pending.table, pending.adds,
                                      pending.row_id_column, u"DOC", 2, &shared),
              0);
    EXPECT_EQ(shared, 0);
    db_xml_state_deletes_free(&pending);

    // The document ids of a row: its XML column's id, -1 without a row.
    DB_XmlRowIds ids;
    ASSERT_EQ(db_xml_fetch_ids(conn, &reg, u"OBJECTID", 10, &ids), 0) << open.text();
    ASSERT_EQ(ids.count, 1);
    EXPECT_EQ(ids.column_ids[0], col.xmlcolumn_id);
    EXPECT_EQ(ids.doc_ids[0], 2);
    db_xml_ids_free(&ids);
    ASSERT_EQ(db_xml_fetch_ids(conn, &reg, u"OBJECTID", 99, &ids), 0) << open.text();
    // The result still has an entry for the XML column when no row matches, with -1 in place of
    // the document id. It therefore has to be freed in this case as well.
    EXPECT_EQ(ids.doc_ids[0], -1);
    db_xml_ids_free(&ids);
    ASSERT_TRUE(db.exec("DELETE FROM zel.xt_mv3"));
    EXPECT_EQ(DB_xml_columns_delete_all(conn, &reg), 0) << open.text();
}

TEST(Db2XmlIo, TruncationEmptiesTheSideTablesAndKeepsTheirKeys) {
    XML_OPEN(db, open);
    _DB_ConnectionRecord* conn = open.conn;
    for (bool withIndex : {true, false}) {
        SCOPED_TRACE(withIndex ? "with an index" : "without an index");
        RoadColumn c(db, conn, withIndex ? 84 : 85, withIndex ? "ROADTRUNC" : "ROADTRUNC2", 0);
        ASSERT_NE(c.entry, nullptr) << open.text();
        if (!withIndex) {
            ASSERT_EQ(DB_xml_delete_index_table(conn, c.col.xmlcolumn_id), 0) << open.text();
        }
        // Removing the index side changes the column, so the entry read by the constructor is no
        // longer right in the second round. Reading it again keeps the store from writing rows for
        // an index table that is gone.
        ASSERT_EQ(db_xml_cache_get(conn, nullptr, u"ZEL", c.reg.table, u"DOC", &c.entry), 0);
        ASSERT_EQ(store(conn, c.entry, 1, "<road><name>A</name></road>"), 0) << open.text();
        ASSERT_EQ(db_transaction_commit(conn), 0);
        ASSERT_EQ(DB_xml_column_truncate(conn, &c.reg, u"doc"), 0) << open.text();
        EXPECT_EQ(db.rows("SELECT count(*) FROM zel.zel_xml_doc" + c.n()), "0");
        if (withIndex) {
            EXPECT_EQ(db.rows("SELECT count(*) FROM zel.zel_xml_idx" + c.n()), "0");
            EXPECT_EQ(exists(db, "key", "xmlix" + c.n() + "_fk1"), "1");
        }
        // The keys are checked because emptying a table that keys refer to may mean taking them
        // off first. Each must be there again afterwards, or rows could point at documents that do
        // not exist.
        EXPECT_EQ(exists(db, "key", "zel_xmlid_fk" + c.n()), "1");
        EXPECT_EQ(DB_xml_column_truncate(conn, &c.reg, u"name"), DB_XML_COLUMN_NOT_FOUND);
        EXPECT_EQ(DB_xml_columns_delete_all(conn, &c.reg), 0) << open.text();
    }
}

// Load-only mode drops the document index, both text indexes and the
// index table's four indexes; normal mode makes them again. Text indexes
// already gone are no hindrance; a column without an index table has only
// the document table's.
TEST(Db2XmlIo, LoadOnlyModeDropsTheColumnsIndexesAndNormalModeMakesThemAgain) {
    XML_OPEN(db, open);
    _DB_ConnectionRecord* conn = open.conn;
    for (bool withIndex : {true, false}) {
        SCOPED_TRACE(withIndex ? "with an index" : "without an index");
        RoadColumn c(db, conn, withIndex ? 88 : 89, withIndex ? "ROADLOAD" : "ROADLOAD2", 0);
        ASSERT_NE(c.entry, nullptr) << open.text();
        if (!withIndex) {
            ASSERT_EQ(DB_xml_delete_index_table(conn, c.col.xmlcolumn_id), 0) << open.text();
            // The column record still points at the index that was just removed. Clearing it tells
            // both mode changes that this column has no index table, so they leave the xmlix names
            // alone.
            c.col.index = nullptr;
        }
        ASSERT_EQ(db_transaction_commit(conn), 0);
        const std::string n = c.n();
        // The set sorts the names byte by byte, and the query sorts with COLLATE "C", which does
        // the same. For id 5 xml_doc5_ix thus comes before xmldoc5_txt, as "_" is less than "d";
        // another collation could turn the two round.
        std::set<std::string> all = {"xml_doc" + n + "_ix", "xmldoc" + n + "_txt"};
        if (withIndex)
            for (const char* k : {"_txt", "_id", "_tg", "_db", "_st"})
                all.insert("xmlix" + n + k);
        std::string expected;
        for (const std::string& name : all)
            expected += (expected.empty() ? "" : " ") + name;
        auto indexes = [&] {
            // The pattern is anchored and wants "_" right behind the id, so column 5 does not pick
            // up the indexes of column 55. Anything of this form that belongs to the column is
            // listed, including an index that should have been dropped.
            return db.rows("SELECT relname FROM pg_class WHERE relkind = 'i' AND relname ~ "
                           "'^(xml_doc|xmldoc|xmlix)" +
                           n + "_(ix|txt|id|tg|db|st)$' ORDER BY relname COLLATE \"C\"");
        };
        EXPECT_EQ(indexes(), expected);
        ASSERT_EQ(DB_xml_set_load_mode(conn, &c.col), 0) << open.text();
        ASSERT_EQ(db_transaction_commit(conn), 0);
        EXPECT_EQ(indexes(), "");
        ASSERT_EQ(DB_xml_set_normal_mode(conn, &c.col), 0) << open.text();
        ASSERT_EQ(db_transaction_commit(conn), 0);
        EXPECT_EQ(indexes(), expected);
        // Removes the text indexes behind the layer's back, so the next change to load mode meets
        // a column with just some of its indexes. IF EXISTS covers the round without an index
        // table.
        ASSERT_TRUE(
            db.exec("DROP INDEX IF EXISTS zel.xmldoc" + n + "_txt, zel.xmlix" + n + "_txt"));
        EXPECT_EQ(DB_xml_set_load_mode(conn, &c.col), 0) << open.text();
        ASSERT_EQ(db_transaction_commit(conn), 0);
        EXPECT_EQ(indexes(), "");
        ASSERT_EQ(DB_xml_set_normal_mode(conn, &c.col), 0) << open.text();
        ASSERT_EQ(db_transaction_commit(conn), 0);
        EXPECT_EQ(DB_xml_columns_delete_all(conn, &c.reg), 0) << open.text();
    }
}

// A registration's XML column among described integer columns is retyped
// as XML, the others stay; an updated column record is what the next
// look-up reads.
TEST(Db2XmlIo, XmlColumnsAreFoundAmongTheDescribedColumnsAndTheirRecordUpdated) {
    XML_OPEN(db, open);
    _DB_ConnectionRecord* conn = open.conn;
    RoadColumn c(db, conn, 90, "ROADFIND", 0);
    ASSERT_NE(c.entry, nullptr) << open.text();
    ZE_COLUMN_DEFW defs[3];
    std::memset(defs, 0, sizeof defs);
    // Each entry has the type before and the type wanted after. The middle name is in lower case
    // while the record has DOC, so the match must not depend on case. OBJECTID is an integer too
    // and must not be retyped.
    const struct {
        const char* name;
        LONG type;
        LONG want;
    } cols[] = {{"OBJECTID", ZE_INT32_TYPE, ZE_INT32_TYPE},
                {"doc", ZE_INT32_TYPE, ZE_XML_TYPE},
                {"NOTE", ZE_STRING_TYPE, ZE_STRING_TYPE}};
    for (int i = 0; i < 3; ++i) {
        ZES_wstrcpy(defs[i].column_name, w(cols[i].name).c_str());
        defs[i].zel_type = cols[i].type;
        defs[i].size = 10;
    }
    ASSERT_EQ(db_find_xml_column(conn, &c.reg, 3, defs), 0) << open.text();
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(defs[i].zel_type, cols[i].want) << cols[i].name;
    // An XML column has no fixed size, so the size of 10 becomes 0 together with the type. The
    // other columns keep theirs, as the next line checks on the first.
    EXPECT_EQ(defs[1].size, 0);
    EXPECT_EQ(defs[0].size, 10);

    c.col.mode_flags |= 1;
    c.col.minimum_id = 40;
    ASSERT_EQ(DB_xmlcolumn_update(conn, &c.col), 0) << open.text();
    ASSERT_EQ(db_transaction_commit(conn), 0);
    EXPECT_EQ(db.rows("SELECT (xflags & 1) || '|' || minimum_id FROM zel.zel_xml_columns WHERE "
                      "column_id = " +
                      c.n()),
              "1|40");
    // The entry is looked up afresh, since the constructor read c.entry before the update. A
    // minimum of 40 here shows that the update does not leave an old definition in the cache.
    const DB_XmlCacheEntry* entry = nullptr;
    ASSERT_EQ(db_xml_cache_get(conn, nullptr, u"ZEL", c.reg.table, u"DOC", &entry), 0);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->minimum_id, 40);
    EXPECT_EQ(db_xml_cache_refresh(conn), 0);
    EXPECT_EQ(DB_xml_columns_delete_all(conn, &c.reg), 0) << open.text();
}

TEST(Db2XmlIo, TextIndexCommandsReportTheirFailures) {
    XML_OPEN(db, open);
    _DB_ConnectionRecord* conn = open.conn;
    // Dropping a text index that is not there is done; an unknown command
    // is -51 with the command's code.
    EXPECT_EQ(run_text_index_command(conn, u"db2text DROP INDEX ZEL.xmldoc999999_txt FOR TEXT"), 0)
        << open.text();
    EXPECT_EQ(run_text_index_command(conn, u"db2text SHRINK INDEX ZEL.x FOR TEXT"), -51);
    EXPECT_EQ(conn->xerr.zel_error, -51);
    EXPECT_EQ(conn->xerr.ext_error, 184);
    // Without the server's callback there is no id range.
    EXPECT_EQ(db_table_get_xml_id_range(conn, 1, u"DOC", 5), -1);
}

TEST(Db2XmlIo, AnOldIndexTableGetsItsStringColumn) {
    XML_OPEN(db, open);
    _DB_ConnectionRecord* conn = open.conn;
    EXPECT_EQ(db_update_xml_index_tables(conn), 0) << open.text();
    RoadColumn c(db, conn, 86, "ROADOLD", 0);
    ASSERT_NE(c.entry, nullptr) << open.text();
    // PostgreSQL drops an index together with a column it covers, so this one statement makes the
    // old form: no string column and no _st index. Both have to come back, the column with its
    // width of 256.
    ASSERT_TRUE(db.exec("ALTER TABLE zel.zel_xml_idx" + c.n() + " DROP COLUMN string_tag"));
    EXPECT_EQ(exists(db, "index", "xmlix" + c.n() + "_st"), "0");
    ASSERT_EQ(db_update_xml_index_tables(conn), 0) << open.text();
    EXPECT_EQ(db.rows("SELECT data_type || ':' || character_maximum_length FROM "
                      "information_schema.columns WHERE table_name = 'zel_xml_idx" +
                      c.n() + "' AND column_name = 'string_tag'"),
              "character varying:256");
    EXPECT_EQ(exists(db, "index", "xmlix" + c.n() + "_st"), "1");
    // Current tables are left as they are.
    EXPECT_EQ(db_update_xml_index_tables(conn), 0) << open.text();
    EXPECT_EQ(DB_xml_columns_delete_all(conn, &c.reg), 0) << open.text();
}

// A tags table of the old form (the index and tag pairs beside the older
// tags table) becomes the single tags table when the instance's XML tables
// are made: every tag keeps its id, name, type, alias and description and
// its index's excluded flag, what an interrupted migration left goes, the
// old tables go, and new tags are numbered after the copied ones.
TEST(Db2XmlIo, AnOldTagsTableIsMigratedIntoTheIndexTagsTable) {
    XML_OPEN(db, open);
    _DB_ConnectionRecord* conn = open.conn;
    _ZE_XmlIndexInfo ix;
    ZES_initialize_xmlindex(&ix);
    ix.index_type = 1;
    ZES_wstrcpy(ix.name, u"OLDTAGS");
    LONG id = 0;
    ASSERT_EQ(S_insert_index_rec(conn, &ix, &id), 0) << open.text();
    XMLTAG_INFO tags[2];
    const char* const names[] = {"/road/name", "/road/length"};
    for (int i = 0; i < 2; ++i) {
        ZES_initialize_xmltag(&tags[i]);
        ZES_wstrcpy(tags[i].name, w(names[i]).c_str());
        tags[i].data_type = i == 0 ? DB_XML_TAG_VARCHAR : DB_XML_TAG_DOUBLE;
        // The two tags differ in alias (7 and 8) and in the excluded flag (0 and 1), so values
        // that were mixed up between tags or lost in the copy would change the comparison.
        tags[i].alias = 7 + i;
        tags[i].excluded = i;
        ZES_wstrcpy(tags[i].description, u"kept");
    }
    ASSERT_EQ(S_insert_tag_index_pairs(conn, 2, tags, id), 0) << open.text();
    // The same query runs before and after the migration and covers each column that has to
    // survive. It works on the new form alone, so the result is taken before the table is put into
    // the old form.
    const std::string wanted =
        "SELECT index_id || ':' || tag_id || ':' || tag_name || ':' || data_type || ':' || "
        "coalesce(tag_alias, 0) || ':' || coalesce(description, '-') || ':' || is_excluded FROM "
        "zel.zel_xml_index_tags ORDER BY tag_id";
    const std::string before = db.rows(wanted);
    ASSERT_NE(before, "");
    // The old form, and a table left by an interrupted migration.
    ASSERT_TRUE(db.exec(
        "CREATE TABLE zel.zel_xml_tags AS SELECT tag_id, tag_name, data_type, tag_alias, "
        "description FROM zel.zel_xml_index_tags; ALTER TABLE zel.zel_xml_tags OWNER TO zel; "
        "ALTER TABLE zel.zel_xml_index_tags DROP COLUMN tag_name, DROP COLUMN data_type, DROP "
        "COLUMN tag_alias, DROP COLUMN description; CREATE TABLE zel.zel_xml_index_tags_temp "
        "(index_id integer NOT NULL, tag_id integer GENERATED BY DEFAULT AS IDENTITY, tag_name "
        "varchar(896) NOT NULL, data_type integer NOT NULL, tag_alias integer, description "
        "varchar(64), is_excluded integer NOT NULL); INSERT INTO zel.zel_xml_index_tags_temp "
        "VALUES (1, 999, 'stale', 1, NULL, NULL, 0); ALTER TABLE zel.zel_xml_index_tags_temp "
        "OWNER TO zel"));
    ASSERT_EQ(DB_instance_xml_tables_create(conn, nullptr), 0) << open.text();
    EXPECT_EQ(db.rows(wanted), before);
    EXPECT_EQ(db.rows("SELECT count(*) FROM pg_class WHERE relname IN ('zel_xml_tags', "
                      "'zel_xml_index_tags_temp')"),
              "0");
    EXPECT_EQ(exists(db, "constraint", "xml_indextags_fk1"), "1");
    EXPECT_EQ(exists(db, "index", "xml_tag_uk1"), "1");
    // The definition reads back, and a new tag follows the copied ones.
    _ZE_XmlIndexInfo back;
    ZES_initialize_xmlindex(&back);
    ASSERT_EQ(db_xmlindex_get_info_by_id(conn, id, &back), 0) << open.text();
    ASSERT_EQ(back.num_tags, 2);
    EXPECT_EQ(narrow(back.tags[1].name), "/road/length");
    EXPECT_EQ(back.tags[1].alias, 8);
    EXPECT_EQ(back.tags[1].excluded, 1);
    XMLTAG_INFO more;
    ZES_initialize_xmltag(&more);
    ZES_wstrcpy(more.name, u"/road/note");
    more.data_type = DB_XML_TAG_STRING;
    ASSERT_EQ(S_insert_tag_index_pairs(conn, 1, &more, id), 0) << open.text();
    // The migrated ids were copied and not drawn from the new table's identity. If the identity
    // did not start behind them, a new tag would get an id already in use.
    EXPECT_GT(db_xmltag_id(&more), db_xmltag_id(&back.tags[1]));
    DB_xmlindex_free_tags(&back);
    // Deleting the index takes its tags along.
    db.exec("DELETE FROM zel.zel_xml_indexes WHERE index_id = " + std::to_string(id));
    EXPECT_EQ(db.rows("SELECT count(*) FROM zel.zel_xml_index_tags WHERE index_id = " +
                      std::to_string(id)),
              "0");
}

// The documents an XPath expression selects go into a new log file of the
// table; a column without an index takes only searches of the whole text.
TEST(Db2XmlIo, AnXpathSearchWritesItsDocumentsIntoALogFile) {
    XML_OPEN(db, open);
    _DB_ConnectionRecord* conn = open.conn;
    RoadColumn c(db, conn, 88, "ROADXP", 0);
    ASSERT_NE(c.entry, nullptr) << open.text();
    ASSERT_EQ(DB_log_system_tables_create(conn), 0) << open.text();
    ASSERT_EQ(DB_log_init(conn), 0);
    struct End {
        _DB_ConnectionRecord* conn;
        ~End() { DB_log_end(conn); }
    } endLater{conn};
    const std::string docs[] = {
        "<road><name>North</name><length>1.5</length><note>by the river</note></road>",
        "<road><name>South</name><length>40</length><note>through the hills</note></road>",
        "<road><name>north</name><length>12</length></road>"};
    for (int i = 0; i < 3; ++i)
        ASSERT_EQ(store(conn, c.entry, 301 + i, docs[i]), 0) << open.text();
    ASSERT_EQ(db_transaction_commit(conn), 0);
    // The ids of a log file, read back.
    auto logged = [&](const _ZE_LogFile& log) {
        _ZE_LogFile r;
        // The record is filled with nothing but the name, so everything else is found through it.
        // This reads the log file as a later query would, and not from what the search left in
        // memory.
        ZES_loginfo_initialize(&r);
        ZES_wstrcpy(r.logfile_name, log.logfile_name);
        LONG fd = 0;
        std::string out;
        EXPECT_EQ(DB_log_open(conn, &r, 0, &fd), 0) << open.text();
        LONG ids[16];
        LONG n = 0;
        std::set<LONG> all;
        int rc = 0;
        // The ids come in blocks of up to 16 until a block is empty or the call reports an end.
        // The set sorts them and drops duplicates, so the returned text does not depend on the
        // order in the file.
        do {
            rc = DB_log_get_id_list(conn, fd, 16, ids, &n);
            all.insert(ids, ids + n);
        } while (rc == 0 && n > 0);
        DB_log_close(conn, fd);
        for (LONG id : all)
            out += (out.empty() ? "" : " ") + std::to_string(id);
        return out;
    };
    // The first case matches North and north because string values are compared without regard to
    // case. In the second, 12 lies between 10 and 20 and gives 303, and the text search adds 302.
    // The last two test equality of a whole text: "by the" occurs in document 301, but its 6
    // characters are not the 12 of "by the river", so the set is empty.
    const struct {
        const char16_t* xpath;
        const char* want;
    } cases[] = {
        {u"/road[name = 'NORTH']", "301 303"},
        {u"/road[length > 10 AND length < 20] OR //*[CONTAINS(., 'hills')]", "302 303"},
        {u"/road[CONTAINS(note, 'river')]", "301"},
        {u"/road/note", "301 302"},
        {u"/road[note = 'BY THE RIVER']", "301"},
        {u"/road[note = 'by the']", ""},
    };
    for (const auto& k : cases) {
        _ZE_LogFile log;
        LONG count = -1;
        // An expression that finds nothing is a success too: the log file is made, holds no ids
        // and has a count of 0. The caller has to delete it like the others.
        ASSERT_EQ(db_generate_xpath_logfile(conn, &c.reg, c.entry, k.xpath, &log, &count), 0)
            << narrow(k.xpath) << " " << open.text();
        EXPECT_EQ(logged(log), k.want) << narrow(k.xpath);
        // The wanted count is worked out from the text, as the number of spaces plus one unless it
        // is empty: "301 303" has one space and gives 2, "" gives 0.
        EXPECT_EQ(count, LONG(std::count(k.want, k.want + std::strlen(k.want), ' ') +
                              (k.want[0] != 0 ? 1 : 0)));
        EXPECT_EQ(DB_log_delete(conn, log.logfile_name), 0);
    }
    // An expression refused leaves no log file behind.
    _ZE_LogFile log;
    LONG count = 0;
    // The number of log files is compared instead of a name, because a refused expression is found
    // before a name is made and log has none to look up.
    const std::string before = db.rows("SELECT count(*) FROM zel.zel_logfiles");
    EXPECT_EQ(db_generate_xpath_logfile(conn, &c.reg, c.entry, u"/road[", &log, &count), -345);
    EXPECT_EQ(conn->xerr.zel_error, -345);
    EXPECT_EQ(db.rows("SELECT count(*) FROM zel.zel_logfiles"), before);
    // Without an index: the whole text only.
    ASSERT_EQ(DB_xml_delete_index_table(conn, c.col.xmlcolumn_id), 0) << open.text();
    // The cached entry still has the index id, so it is removed before the column is looked up
    // again. The new entry has no index, which is what the search tests before it reads any table.
    db_xml_cache_delete(conn, c.col.xmlcolumn_id);
    const DB_XmlCacheEntry* bare = nullptr;
    ASSERT_EQ(db_xml_cache_get(conn, nullptr, u"ZEL", c.reg.table, u"DOC", &bare), 0);
    ASSERT_LE(bare->index_id, 0);
    EXPECT_EQ(db_generate_xpath_logfile(conn, &c.reg, bare, u"/road[length > 1]", &log, &count),
              -370);
    ASSERT_EQ(
        db_generate_xpath_logfile(conn, &c.reg, bare, u"//*[CONTAINS(., 'river')]", &log, &count),
        0)
        << open.text();
    EXPECT_EQ(logged(log), "301");
    EXPECT_EQ(DB_log_delete(conn, log.logfile_name), 0);
    EXPECT_EQ(DB_xml_columns_delete_all(conn, &c.reg), 0) << open.text();
}

TEST(Db2XmlIo, AnExistingColumnOfAVersionedTableMustBeEmptyInBothTables) {
    XML_OPEN(db, open);
    _DB_ConnectionRecord* conn = open.conn;
    ASSERT_TRUE(db.exec("DROP TABLE IF EXISTS zel.a87; CREATE TABLE zel.a87 (objectid integer, "
                        "doc integer, zel_state_id bigint); ALTER TABLE zel.a87 OWNER TO zel"));
    const ZE_REGINFO reg =
        registerTable(db, conn, 87, "XT_MV4", "objectid integer, doc integer", 8);
    // A value in the adds table alone refuses the column.
    ASSERT_TRUE(db.exec("INSERT INTO zel.xt_mv4 VALUES (1, NULL); INSERT INTO zel.a87 VALUES (2, "
                        "5, 3)"));
    _ZE_XmlColumnInfo col = xmlColumn("doc");
    EXPECT_EQ(DB_xmlcolumn_create(conn, &col, &reg), DB_XML_COLUMN_HAS_VALUES);
    EXPECT_EQ(db.rows("SELECT count(*) FROM zel.zel_xml_columns"), "0");
    // NULLs only: the columns are taken as they are.
    ASSERT_TRUE(db.exec("UPDATE zel.a87 SET doc = NULL"));
    ASSERT_EQ(DB_xmlcolumn_create(conn, &col, &reg), 0) << open.text();
    // The order of the columns is unchanged in both tables, so the existing ones were used and
    // none was dropped and added. A column made anew in a87 would stand behind zel_state_id.
    EXPECT_EQ(namesAndTypesOf(db, "xt_mv4"), "objectid:integer doc:integer");
    EXPECT_EQ(namesAndTypesOf(db, "a87"), "objectid:integer doc:integer zel_state_id:bigint");
    for (const char* key : {"zel_xmlid_fk", "zel_xmlid_afk"})
        EXPECT_EQ(exists(db, "key", key + std::to_string(col.xmlcolumn_id)), "1") << key;
    ASSERT_TRUE(db.exec("DELETE FROM zel.xt_mv4; DELETE FROM zel.a87"));
    EXPECT_EQ(DB_xml_columns_delete_all(conn, &reg), 0) << open.text();
}

} // namespace

namespace {

// Document ids of an XML column come from its generator in blocks that a
// server hands out one by one, another server drawing after them; a restart
// begins at the id asked for, or above the documents the column holds.
TEST(Db2XmlIo, DocumentIdsAreDrawnAndRestartAboveTheStoredDocuments) {
    XML_OPEN(db, open);
    _DB_ConnectionRecord* conn = open.conn;
    const ZE_REGINFO reg =
        registerTable(db, conn, 37, "XT_IDS", "objectid integer NOT NULL, name varchar(20)");
    _ZE_XmlColumnInfo col = xmlColumn("doc");
    ASSERT_EQ(DB_xmlcolumn_create(conn, &col, &reg), 0) << open.text();
    const int id = col.xmlcolumn_id;
    // A zeroed handle stands for a server that holds no block of ids yet. The blocks it draws hang
    // on xml_ranges until they are given back.
    SharedStateHandle h{};
    h.connection = conn;
    EXPECT_EQ(SM_xml_get_id_range(&h, &reg, u"doc", 1), 1) << open.text();
    EXPECT_EQ(SM_xml_get_id_range(&h, &reg, u"DOC", 1), 2);
    // Asked without taking: the next one.
    EXPECT_EQ(SM_xml_get_id_range(&h, &reg, u"DOC", -1), 3);
    EXPECT_EQ(SM_xml_get_id_range(&h, &reg, u"DOC", 1), 3);
    EXPECT_EQ(SM_xml_get_id_range(&h, &reg, u"NAME", 1), -343);
    // Another server's ids come after the first server's block.
    SharedStateHandle other{};
    other.connection = conn;
    // The first server drew a block of 400 when it was asked for its first id, so 1 to 400 are its
    // own and the second begins at 401. The first then goes on with 4 from its own block without
    // asking the database.
    EXPECT_EQ(SM_xml_get_id_range(&other, &reg, u"DOC", 1), 401);
    EXPECT_EQ(SM_xml_get_id_range(&h, &reg, u"DOC", 1), 4);
    SM_xml_ranges_give_back(&other, 0, nullptr);

    // A stored document of id 40: a restart at 10 begins above it, one at
    // 100 at 100.
    ASSERT_TRUE(db.exec("INSERT INTO zel.zel_xml_doc" + std::to_string(id) +
                        " (zel_xml_id, doc_property, xml_doc) VALUES (40, 0, '\\x00')"));
    // A restart drops the rest of the block, and the next id is the larger of the one asked for
    // and the highest stored id plus one. With document 40 stored, 10 becomes 41, while 100 is
    // already above it and is used as it is.
    ASSERT_EQ(SM_xml_set_id_start(&h, &reg, u"DOC", id, 10), 0) << open.text();
    EXPECT_EQ(SM_xml_get_id_range(&h, &reg, u"DOC", 1), 41);
    ASSERT_EQ(SM_xml_set_id_start(&h, &reg, u"DOC", id, 100), 0) << open.text();
    EXPECT_EQ(SM_xml_get_id_range(&h, &reg, u"DOC", 1), 100);
    // Blocks are given back before the column is deleted, while its generator still exists. The
    // empty list afterwards shows that the handle owns nothing more.
    SM_xml_ranges_give_back(&h, 0, nullptr);
    EXPECT_EQ(h.xml_ranges, nullptr);
    EXPECT_EQ(DB_xmlcolumn_delete(conn, &col, &reg), 0) << open.text();
}

} // namespace

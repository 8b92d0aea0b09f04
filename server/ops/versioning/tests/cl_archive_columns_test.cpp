// History archives of tables with XML columns, a raster column or a LONG
// RAW column, from the client through the listener and the server: the
// history table gets XML and raster columns of its own, and every history
// row reads the document, the raster or the bytes of the version it records
// (read back through query streams), in the date spans a plain replay of the
// states' edits gives.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <ctime>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "ClArchiveKit.h"
#include "ClStreamFixture.h"
#include "VersionedTableTestEnv.h"
#include "ZelClientEnv.h"
#include "zel_raster.h"
#include "zel_schema.h"
#include "zelalloc.h"
#include "zelarchiveapi.h"
#include "zelrasterapi.h"
#include "zelregistrationapi.h"
#include "zelschemaapi.h"
#include "zelstreamapi.h"

namespace clarchivecols {

using zelclient::joinedRows;
using zelclient::raw;
using zelclient::rows;

using clarchivekit::archiveReference;
using clarchivekit::HistoryRow;
using clarchivekit::kBaseRows;
using clarchivekit::kEdits;
using clarchivekit::kFarFuture;
using clarchivekit::kTree;
using clarchivekit::writerOf;

constexpr int32_t kSpare = 1000; // spare row of the i-th adds version: kSpare + i

// The document of a version in one of the columns.
std::string docText(char column, int64_t row, int64_t state) {
    return "<v><c>" + std::string(1, column) + "</c><row>" + std::to_string(row) + "</row><state>" +
           std::to_string(state) + "</state><t>" +
           std::string(static_cast<size_t>(20 + row * 7 + state % 13), column) + "</t></v>";
}

// The image of a version, handed out one scan line a call.
constexpr LONG kWidth = 6, kHeight = 5, kTile = 4;
struct Image {
    std::vector<unsigned char> pixels;
    LONG next = 0;
    Image(int64_t row, int64_t state) : pixels(static_cast<size_t>(kWidth * kHeight)) {
        for (size_t i = 0; i < pixels.size(); ++i)
            pixels[i] = static_cast<unsigned char>(
                (i * 37 + size_t(row) * 11 + size_t(state % 97) * 5) & 0xff);
    }
    static LONG callback(void* data, void** px, LONG* count, void**, LONG*) {
        Image* im = static_cast<Image*>(data);
        *count = im->next < kHeight ? kWidth : 0;
        *px = im->pixels.data() + im->next * kWidth;
        im->next += *count > 0 ? 1 : 0;
        return 0;
    }
};

class ClArchiveColumns : public ClStreamFixture {
  protected:
    void SetUp() override {
        ClStreamFixture::SetUp();
        if (HasFatalFailure() || IsSkipped())
            return;
        clean();
        const ZE_COLUMN_DEFW defs[] = {
            zelclient::columnDef(u"ID", ZE_INT32_TYPE, 10, 0, 0),
            zelclient::columnDef(u"VAL", ZE_INT32_TYPE, 10, 0, 1),
        };
        ASSERT_EQ(ZE_table_createW(c_, u"cl_archc", 2, defs, nullptr), 0);
        id_ = joinedRows(
            "SELECT registration_id FROM zel.table_registry WHERE table_name = 'CL_ARCHC'");
        ASSERT_FALSE(id_.empty());
        ASSERT_EQ(ZE_archiveinfo_create(&archive_), 0);
        ASSERT_EQ(ZE_archiveinfo_set_archiving_tableW(archive_, u"cl_archc"), 0);
        ASSERT_EQ(ZE_archiveinfo_set_history_tableW(archive_, u"cl_archc_h"), 0);
        ASSERT_EQ(ZE_archiveinfo_set_date_columnsW(archive_, u"from_t", u"to_t"), 0);
        ASSERT_EQ(ZE_archiveinfo_set_rowid_columnW(archive_, u"h_row_id"), 0);
        const time_t start = kStart;
        struct tm local = {};
        ASSERT_NE(localtime_r(&start, &local), nullptr);
        ASSERT_EQ(ZE_archiveinfo_set_start_time(archive_, &local), 0);
    }
    void TearDown() override {
        if (c_ != nullptr)
            clean();
        if (archive_ != nullptr)
            ZE_archiveinfo_free(archive_);
        ClStreamFixture::TearDown();
    }
    void clean() {
        ZE_archive_deleteW(c_, u"cl_archc");
        for (const char* s : {"9103", "9102", "9101"}) {
            raw(std::string("DELETE FROM zel.mvtables_modified WHERE state_id = ") + s);
            raw(std::string("DELETE FROM zel.state_lineages WHERE lineage_name = ") + s);
            raw(std::string("DELETE FROM zel.states WHERE state_id = ") + s);
        }
        ZE_REGINFO* reg = nullptr;
        if (ZE_reginfo_create(&reg) == 0 && ZE_registration_get_infoW(c_, u"cl_archc", reg) == 0 &&
            ZE_reginfo_is_multiversion(reg) != 0 && ZE_reginfo_set_multiversion(reg, 0) == 0)
            ZE_registration_alter(c_, reg);
        ZE_reginfo_free(reg);
        for (const char16_t* t : {u"cl_archc_h", u"cl_archc"}) {
            ZE_rastercolumn_deleteW(c_, t, u"image");
            ZE_table_deleteW(c_, t);
        }
        raw("DROP TABLE IF EXISTS zel.cl_archc_h");
        raw("DELETE FROM zel.zel_archives WHERE history_regid NOT IN (SELECT registration_id "
            "FROM zel.table_registry)");
        ZE_xmlindex_delete_templateW(c_, u"CL_ARCHC_SHARED");
        raw("DELETE FROM zel.zel_xml_indexes WHERE index_name LIKE 'CL_ARCHC%'");
    }
    // Engine row ids in ID, then multiversioned.
    void multiversion() {
        ZE_REGINFO* reg = nullptr;
        ASSERT_EQ(ZE_reginfo_create(&reg), 0);
        ASSERT_EQ(ZE_registration_get_infoW(c_, u"cl_archc", reg), 0);
        ASSERT_EQ(ZE_reginfo_set_rowid_columnW(reg, u"ID", ZE_REGINFO_ROWID_BY_ENGINE), 0);
        ASSERT_EQ(ZE_registration_alter(c_, reg), 0);
        ASSERT_EQ(ZE_registration_get_infoW(c_, u"cl_archc", reg), 0);
        ASSERT_EQ(ZE_reginfo_set_multiversion(reg, 1), 0);
        ASSERT_EQ(ZE_registration_alter(c_, reg), 0);
        ZE_reginfo_free(reg);
    }
    // An XML column with an index of its own of the given name, or (type
    // 1) with the template of that name, made first.
    void xmlColumn(const char16_t* column, const char16_t* index, LONG type = 2) {
        ZE_XMLCOLUMNINFO col = nullptr;
        ASSERT_EQ(ZE_xmlcolumninfo_create(&col), 0);
        ASSERT_EQ(ZE_xmlcolumninfo_set_xml_columnW(col, u"cl_archc", column), 0);
        ZE_XMLINDEXINFO x = nullptr;
        ASSERT_EQ(ZE_xmlindexinfo_create(&x), 0);
        ASSERT_EQ(ZE_xmlindexinfo_set_nameW(x, index), 0);
        ASSERT_EQ(ZE_xmlindexinfo_set_type(x, type), 0);
        for (const auto& [path, type] :
             std::vector<std::pair<const char16_t*, LONG>>{{u"/v/state", 2}, {u"/v/c", 1}}) {
            ZE_XMLTAGINFO tag = nullptr;
            ASSERT_EQ(ZE_xmltaginfo_create(&tag), 0);
            ASSERT_EQ(ZE_xmltaginfo_set_nameW(tag, path), 0);
            ASSERT_EQ(ZE_xmltaginfo_set_data_type(tag, type), 0);
            ASSERT_EQ(ZE_xmlindexinfo_add_tag(x, tag), 0);
            ZE_xmltaginfo_free(tag);
        }
        if (type == 1) {
            ASSERT_EQ(ZE_xmlindex_create_template(c_, x), 0);
        }
        ASSERT_EQ(ZE_xmlcolumninfo_set_index(col, x), 0);
        const int made = ZE_xmlcolumn_create(c_, col);
        ZE_xmlindexinfo_free(x);
        ZE_xmlcolumninfo_free(col);
        ASSERT_EQ(made, 0);
    }
    // The states of the tree with their edits: each adds version takes the
    // column values of its spare row.
    void writeStates(const std::string& columns, const std::map<int32_t, std::string>& values) {
        ASSERT_NO_FATAL_FAILURE(clarchivekit::writeTree(id_));
        for (size_t i = 0; i < model_.adds.size(); ++i) {
            const vertest::Row& a = model_.adds[i];
            ASSERT_TRUE(raw("INSERT INTO zel.a" + id_ + " (id, val, " + columns +
                            ", zel_state_id) VALUES (" + std::to_string(std::get<0>(a)) + ", " +
                            std::to_string(std::get<1>(a)) + ", " +
                            values.at(kSpare + static_cast<int32_t>(i)) + ", " +
                            std::to_string(std::get<2>(a)) + ")"));
        }
        ASSERT_NO_FATAL_FAILURE(clarchivekit::writeDeletes(model_, id_));
    }
    // The rows to load first: the base rows (row, value, writer 0) and one
    // spare row per adds version (its row and writer), which the test takes
    // the column values of and then deletes.
    std::vector<std::tuple<int32_t, int32_t, int64_t, int64_t>> loadRows() const {
        std::vector<std::tuple<int32_t, int32_t, int64_t, int64_t>> out; // id, val, row, state
        for (int32_t r = 1; r <= kBaseRows; ++r)
            out.emplace_back(r, r * 100, r, 0);
        for (size_t i = 0; i < model_.adds.size(); ++i)
            out.emplace_back(kSpare + static_cast<int32_t>(i), 0, std::get<0>(model_.adds[i]),
                             std::get<2>(model_.adds[i]));
        return out;
    }
    // The column values of the spare rows as SQL texts, the spare rows gone.
    std::map<int32_t, std::string> takeSpares(const std::string& columns) {
        std::map<int32_t, std::string> out;
        for (const std::string& r :
             rows("SELECT id, " + columns +
                  " FROM zel.cl_archc WHERE id >= " + std::to_string(kSpare))) {
            const size_t bar = r.find('|');
            std::string v = r.substr(bar + 1);
            for (char& ch : v)
                if (ch == '|')
                    ch = ',';
            out[std::stoi(r.substr(0, bar))] = v;
        }
        raw("ALTER TABLE zel.cl_archc DISABLE TRIGGER USER; DELETE FROM zel.cl_archc WHERE id >= " +
            std::to_string(kSpare) + "; ALTER TABLE zel.cl_archc ENABLE TRIGGER USER");
        return out;
    }
    // The history as the reference keeps it.
    std::multiset<HistoryRow> history() { return clarchivekit::historyOf("zel.cl_archc_h"); }
    // Archives the two ranges of states in turn, a second apart, the
    // history following the reference.
    void archiveStates(std::multiset<HistoryRow>* expected) {
        int64_t from = 0;
        time_t last = kStart;
        for (int64_t to : {int64_t{9101}, int64_t{9102}}) {
            while (std::time(nullptr) <= last)
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
            struct tm when = {};
            ASSERT_EQ(ZE_state_archive_tables64(c_, from, to, &when), 0);
            last = mktime(&when);
            archiveReference(expected, model_, from, to, last);
            ASSERT_EQ(history(), *expected);
            from = to;
        }
    }
    // Queries ID, VAL and `column` of every history row and hands each row
    // to `check` (under a trace of its ID and VAL): the rows read.
    size_t eachHistoryRow(const WCHAR* column,
                          const std::function<void(ZE_STREAM, LONG, LONG)>& check) {
        ZE_STREAM s = nullptr;
        EXPECT_EQ(ZE_stream_create(c_, &s), 0);
        if (s == nullptr)
            return 0;
        const WCHAR* cols[] = {u"ID", u"VAL", column};
        const WCHAR* tables[] = {u"cl_archc_h"};
        ZE_SQL_CONSTRUCTW q{1, const_cast<WCHAR**>(tables), const_cast<WCHAR*>(u"ID > 0")};
        size_t read = 0;
        if (ZE_stream_queryW(s, 3, cols, &q) != 0 || ZE_stream_execute(s) != 0) {
            ADD_FAILURE() << "the history query does not run";
            ZE_stream_free(s);
            return 0;
        }
        int rc = 0;
        while ((rc = ZE_stream_fetch(s)) == 0) {
            LONG id = 0, val = 0;
            EXPECT_EQ(ZE_stream_get_integer(s, 1, &id), 0);
            EXPECT_EQ(ZE_stream_get_integer(s, 2, &val), 0);
            SCOPED_TRACE("row " + std::to_string(id) + " value " + std::to_string(val));
            check(s, id, val);
            if (HasFatalFailure())
                break;
            ++read;
        }
        if (!HasFatalFailure()) {
            EXPECT_EQ(rc, ZE_FINISHED);
        }
        ZE_stream_free(s);
        return read;
    }
    std::string flagsOf(const char* table) {
        return joinedRows(
            std::string("SELECT object_flags::integer & 1318976 FROM zel.table_registry "
                        "WHERE table_name = '") +
            table + "'");
    }

    static constexpr time_t kStart = 1600000000;
    const vertest::ReplayModel model_{kTree, kBaseRows, kEdits};
    std::string id_;
    ZE_ARCHIVEINFO archive_ = nullptr;
};

// ---- XML columns ----------------------------------------------------------------------------

// An archived table with two XML columns: the history table gets both
// columns, each with its own index under the "_h" name, and every history
// row reads the two documents of the version it records, whole, with the
// index rows of its documents under the history index's tags. With the
// archive gone the history stays a plain table with its XML columns, which
// go with the table.
TEST_F(ClArchiveColumns, EachHistoryRowReadsTheDocumentsOfItsVersion) {
    const std::u16string thirty = u"CL_ARCHC_B_INDEX_OF_30_CHARSX";
    ASSERT_EQ(thirty.size() + 1, 30u);
    const std::u16string index30 = thirty + u"Y";
    ASSERT_NO_FATAL_FAILURE(xmlColumn(u"doc_a", u"CL_ARCHC_A"));
    ASSERT_NO_FATAL_FAILURE(xmlColumn(u"doc_b", index30.c_str()));

    // The base rows and the spare rows with their documents.
    ZE_STREAM s = nullptr;
    ASSERT_EQ(ZE_stream_create(c_, &s), 0);
    const WCHAR* cols[] = {u"ID", u"VAL", u"DOC_A", u"DOC_B"};
    ASSERT_EQ(ZE_stream_insert_tableW(s, u"cl_archc", 4, cols), 0);
    for (const auto& [id, val, row, state] : loadRows()) {
        ZE_XMLDOCHANDLE docs[2] = {nullptr, nullptr};
        for (int k = 0; k < 2; ++k) {
            const std::string text = docText(k == 0 ? 'a' : 'b', row, state);
            ASSERT_EQ(ZE_xmldoc_create(&docs[k]), 0);
            ASSERT_EQ(ZE_xmldoc_set_text(docs[k], static_cast<LONG>(text.size()), text.data()), 0);
        }
        LONG i = id, v = val;
        ASSERT_EQ(ZE_stream_set_integer(s, 1, &i), 0);
        ASSERT_EQ(ZE_stream_set_integer(s, 2, &v), 0);
        ASSERT_EQ(ZE_stream_set_xml(s, 3, &docs[0]->stored), 0);
        ASSERT_EQ(ZE_stream_set_xml(s, 4, &docs[1]->stored), 0);
        ASSERT_EQ(ZE_stream_execute(s), 0) << id;
        ZE_xmldoc_free(docs[0]);
        ZE_xmldoc_free(docs[1]);
    }
    ASSERT_EQ(ZE_stream_free(s), 0);
    const std::map<int32_t, std::string> spares = takeSpares("doc_a, doc_b");
    ASSERT_EQ(spares.size(), model_.adds.size());
    ASSERT_NO_FATAL_FAILURE(multiversion());

    ASSERT_EQ(ZE_archive_create(c_, archive_), 0) << c_->last_error.zel_error;
    EXPECT_EQ(flagsOf("CL_ARCHC"), "270336");    // archiving, XML
    EXPECT_EQ(flagsOf("CL_ARCHC_H"), "1056768"); // history, XML
    EXPECT_EQ(
        rows("SELECT c.column_name || ':' || i.index_name FROM zel.zel_xml_columns c JOIN "
             "zel.table_registry r ON r.registration_id = c.registration_id JOIN "
             "zel.zel_xml_indexes i ON i.index_id = c.index_id WHERE r.table_name = "
             "'CL_ARCHC_H' ORDER BY 1"),
        (std::vector<std::string>{"DOC_A:CL_ARCHC_A_H",
                                  "DOC_B:" + std::string(thirty.begin(), thirty.end()) + "_H"}));
    std::multiset<HistoryRow> expected;
    for (const auto& [row, v] : model_.seen.at(0))
        expected.emplace(row, v.first, kStart, kFarFuture);
    ASSERT_EQ(history(), expected);
    ASSERT_NO_FATAL_FAILURE(writeStates("doc_a, doc_b", spares));
    ASSERT_NO_FATAL_FAILURE(archiveStates(&expected));

    // Each history row's documents, read through a query of the history.
    ZE_QUERYINFO qi = nullptr;
    ASSERT_EQ(ZE_queryinfo_create(&qi), 0);
    WCHAR n0[] = u"ID", n1[] = u"VAL", n2[] = u"DOC_A", n3[] = u"DOC_B";
    WCHAR* names[] = {n0, n1, n2, n3};
    WCHAR t0[] = u"CL_ARCHC_H";
    WCHAR* tables[] = {t0};
    ASSERT_EQ(ZE_queryinfo_set_columnsW(qi, 4, names), 0);
    ASSERT_EQ(ZE_queryinfo_set_tablesW(qi, 1, tables, nullptr), 0);
    ASSERT_EQ(ZE_stream_create(c_, &s), 0);
    ASSERT_EQ(ZE_stream_query_with_info(s, qi), 0);
    ASSERT_EQ(ZE_stream_execute(s), 0);
    size_t read = 0;
    int rc = 0;
    while ((rc = ZE_stream_fetch(s)) == 0) {
        LONG id = 0, val = 0;
        ASSERT_EQ(ZE_stream_get_integer(s, 1, &id), 0);
        ASSERT_EQ(ZE_stream_get_integer(s, 2, &val), 0);
        SCOPED_TRACE("row " + std::to_string(id) + " value " + std::to_string(val));
        for (int k = 0; k < 2; ++k) {
            ZE_XMLDOCHANDLE h = nullptr;
            ASSERT_EQ(ZE_xmldoc_create(&h), 0);
            EXPECT_EQ(ZE_stream_get_xml(s, 3 + k, &h->stored), 0);
            LONG length = 0;
            EXPECT_EQ(ZE_xmldoc_get_length(h, &length), 0);
            std::string text(size_t(length > 0 ? length : 0), '\0');
            if (length > 0) {
                EXPECT_EQ(ZE_xmldoc_get_text(h, text.data()), 0);
            }
            EXPECT_EQ(text, docText(k == 0 ? 'a' : 'b', id, writerOf(id, val)));
            ZE_xmldoc_free(h);
        }
        ++read;
    }
    EXPECT_EQ(rc, ZE_FINISHED);
    EXPECT_EQ(ZE_stream_free(s), 0);
    ZE_queryinfo_free(qi);
    EXPECT_EQ(read, expected.size());

    // The history's index rows name its own index's tags: each history
    // row's state tag as its version's writer.
    std::multiset<std::string> indexed, wanted;
    for (const char* column : {"DOC_A", "DOC_B"}) {
        const std::string n = joinedRows(
            std::string("SELECT c.column_id FROM zel.zel_xml_columns c JOIN zel.table_registry r "
                        "ON r.registration_id = c.registration_id WHERE r.table_name = "
                        "'CL_ARCHC_H' AND c.column_name = '") +
            column + "'");
        for (const std::string& r :
             rows(std::string("SELECT h.id || ':' || h.val || ':") + column +
                  ":' || i.double_tag FROM zel.cl_archc_h h JOIN zel.zel_xml_idx" + n +
                  " i ON i.zel_xml_id = h." + column +
                  " JOIN zel.zel_xml_index_tags t ON t.tag_id = i.tag_id JOIN zel.zel_xml_columns "
                  "c ON c.index_id = t.index_id AND c.column_id = " +
                  n + " WHERE t.tag_name = '/v/state'"))
            indexed.insert(r);
        for (const HistoryRow& h : expected)
            wanted.insert(std::to_string(std::get<0>(h)) + ":" + std::to_string(std::get<1>(h)) +
                          ":" + column + ":" +
                          std::to_string(writerOf(std::get<0>(h), std::get<1>(h))));
    }
    EXPECT_EQ(indexed, wanted);

    // The archive goes; the history keeps its XML columns as a plain table,
    // and they go with it.
    ASSERT_EQ(ZE_archive_deleteW(c_, u"cl_archc"), 0);
    EXPECT_EQ(flagsOf("CL_ARCHC_H"), "8192");
    EXPECT_EQ(history(), expected);
    const std::string historyId = joinedRows(
        "SELECT registration_id FROM zel.table_registry WHERE table_name = 'CL_ARCHC_H'");
    const std::string docTables = "SELECT count(*) FROM pg_tables WHERE schemaname = 'zel' AND "
                                  "tablename IN (SELECT 'zel_xml_doc' || column_id FROM "
                                  "zel.zel_xml_columns WHERE registration_id = " +
                                  historyId + ")";
    EXPECT_EQ(joinedRows(docTables), "2");
    ASSERT_EQ(ZE_table_deleteW(c_, u"cl_archc_h"), 0);
    EXPECT_EQ(
        joinedRows("SELECT count(*) FROM zel.zel_xml_columns WHERE registration_id = " + historyId),
        "0");
    EXPECT_EQ(joinedRows("SELECT count(*) FROM pg_tables WHERE schemaname = 'zel' AND tablename "
                         "~ '^zel_xml_(doc|idx)[0-9]+$' AND substring(tablename, 12)::integer "
                         "NOT IN (SELECT column_id FROM zel.zel_xml_columns)"),
              "0");
}

// The index names of the history's XML columns: "_h" after the business
// column's index name, a name of more than 28 characters cut to its first
// 29 first; a template is shared by the history's column under its own
// name. A creation that fails after the columns are made takes them away
// with their indexes: the next one makes them again.
TEST_F(ClArchiveColumns, HistoryIndexNamesTakeTheSuffixWithinTheirRoom) {
    const std::string pad = "CL_ARCHC_" + std::string(30, 'N');
    const struct {
        const char* column;
        size_t length;
        std::string expected;
    } cases[] = {
        {"X10", 10, "CL_ARCHC_0_H"},
        {"X28", 28, pad.substr(0, 27) + "8_H"},
        {"X29", 29, pad.substr(0, 28) + "9_H"},
        {"X30", 30, pad.substr(0, 29) + "_H"},
    };
    std::vector<std::string> wanted;
    for (const auto& k : cases) {
        // The name's last character is its length's last digit.
        const std::string name =
            pad.substr(0, k.length - 1) + static_cast<char>('0' + k.length % 10);
        ASSERT_EQ(name.size(), k.length);
        ASSERT_NO_FATAL_FAILURE(xmlColumn(std::u16string(k.column, k.column + 3).c_str(),
                                          std::u16string(name.begin(), name.end()).c_str()));
        wanted.push_back(std::string(k.column) + ":" + k.expected);
    }
    ASSERT_NO_FATAL_FAILURE(xmlColumn(u"T", u"CL_ARCHC_SHARED", 1));
    wanted.push_back("T:CL_ARCHC_SHARED");
    ASSERT_NO_FATAL_FAILURE(multiversion());
    const auto names = [] {
        return rows("SELECT c.column_name || ':' || i.index_name FROM zel.zel_xml_columns c JOIN "
                    "zel.table_registry r ON r.registration_id = c.registration_id JOIN "
                    "zel.zel_xml_indexes i ON i.index_id = c.index_id WHERE r.table_name = "
                    "'CL_ARCHC_H' ORDER BY 1");
    };
    // The DEFAULT version's state held by another connection.
    const std::string state =
        joinedRows("SELECT state_id FROM zel.versions WHERE name = 'DEFAULT'");
    ASSERT_TRUE(raw("INSERT INTO zel.state_locks (zel_id, state_id, autolock, lock_type) VALUES "
                    "(987654, " +
                    state + ", 'N', 'X')"));
    const int refused = ZE_archive_create(c_, archive_);
    raw("DELETE FROM zel.state_locks WHERE zel_id = 987654");
    EXPECT_EQ(refused, -191);
    EXPECT_EQ(names(), std::vector<std::string>{});
    EXPECT_EQ(joinedRows("SELECT count(*) FROM zel.zel_xml_indexes WHERE index_name LIKE '%\\_H'"),
              "0");
    EXPECT_EQ(joinedRows("SELECT count(*) FROM zel.zel_xml_indexes WHERE index_name = "
                         "'CL_ARCHC_SHARED'"),
              "1");

    ASSERT_EQ(ZE_archive_create(c_, archive_), 0) << c_->last_error.zel_error;
    std::sort(wanted.begin(), wanted.end());
    EXPECT_EQ(names(), wanted);
}

// An XML column made on a table that is archiving is made on its history
// too (after the history's dates, its index under the "_h" name), the
// states archive into the history with it, an alteration of its index
// alters both, and deleting the column deletes both.
TEST_F(ClArchiveColumns, AnXmlColumnOfAnArchivingTableIsMadeAlteredAndDeletedOnItsHistory) {
    for (int32_t r = 1; r <= kBaseRows; ++r)
        ASSERT_TRUE(raw("INSERT INTO zel.cl_archc VALUES (" + std::to_string(r) + ", " +
                        std::to_string(r * 100) + ")"));
    ASSERT_NO_FATAL_FAILURE(multiversion());
    ASSERT_EQ(ZE_archive_create(c_, archive_), 0) << c_->last_error.zel_error;
    ASSERT_NO_FATAL_FAILURE(xmlColumn(u"late", u"CL_ARCHC_LATE"));
    const auto columns = [] {
        return rows("SELECT r.table_name || ':' || c.column_name || ':' || "
                    "coalesce(i.index_name, '-') FROM zel.zel_xml_columns c JOIN "
                    "zel.table_registry r ON r.registration_id = c.registration_id LEFT JOIN "
                    "zel.zel_xml_indexes i ON i.index_id = c.index_id WHERE r.table_name LIKE "
                    "'CL_ARCHC%' ORDER BY 1");
    };
    EXPECT_EQ(columns(), (std::vector<std::string>{"CL_ARCHC:LATE:CL_ARCHC_LATE",
                                                   "CL_ARCHC_H:LATE:CL_ARCHC_LATE_H"}));
    EXPECT_EQ(flagsOf("CL_ARCHC_H"), "1056768"); // history, XML

    std::multiset<HistoryRow> expected;
    for (const auto& [row, v] : model_.seen.at(0))
        expected.emplace(row, v.first, kStart, kFarFuture);
    ASSERT_EQ(history(), expected);
    std::map<int32_t, std::string> none;
    for (size_t i = 0; i < model_.adds.size(); ++i)
        none[kSpare + static_cast<int32_t>(i)] = "NULL";
    ASSERT_NO_FATAL_FAILURE(writeStates("late", none));
    ASSERT_NO_FATAL_FAILURE(archiveStates(&expected));
    EXPECT_EQ(joinedRows("SELECT count(late) FROM zel.cl_archc_h"), "0");

    // The index taken away, then another given.
    ZE_XMLCOLUMNINFO col = nullptr;
    ASSERT_EQ(ZE_xmlcolumninfo_create(&col), 0);
    ASSERT_EQ(ZE_xmlcolumn_get_infoW(c_, u"cl_archc", u"LATE", col), 0);
    ASSERT_EQ(ZE_xmlcolumninfo_set_index(col, nullptr), 0);
    EXPECT_EQ(ZE_xmlcolumn_alter(c_, col), 0);
    EXPECT_EQ(columns(), (std::vector<std::string>{"CL_ARCHC:LATE:-", "CL_ARCHC_H:LATE:-"}));
    ZE_XMLINDEXINFO x = nullptr;
    ASSERT_EQ(ZE_xmlindexinfo_create(&x), 0);
    ASSERT_EQ(ZE_xmlindexinfo_set_nameW(x, u"CL_ARCHC_LATER"), 0);
    ASSERT_EQ(ZE_xmlindexinfo_set_type(x, 2), 0);
    ZE_XMLTAGINFO tag = nullptr;
    ASSERT_EQ(ZE_xmltaginfo_create(&tag), 0);
    ASSERT_EQ(ZE_xmltaginfo_set_nameW(tag, u"/v/c"), 0);
    ASSERT_EQ(ZE_xmltaginfo_set_data_type(tag, 1), 0);
    ASSERT_EQ(ZE_xmlindexinfo_add_tag(x, tag), 0);
    ZE_xmltaginfo_free(tag);
    ASSERT_EQ(ZE_xmlcolumninfo_set_index(col, x), 0);
    EXPECT_EQ(ZE_xmlcolumn_alter(c_, col), 0);
    ZE_xmlindexinfo_free(x);
    ZE_xmlcolumninfo_free(col);
    EXPECT_EQ(columns(), (std::vector<std::string>{"CL_ARCHC:LATE:CL_ARCHC_LATER",
                                                   "CL_ARCHC_H:LATE:CL_ARCHC_LATER_H"}));

    ASSERT_EQ(ZE_xmlcolumn_deleteW(c_, u"cl_archc", u"LATE"), 0);
    EXPECT_EQ(columns(), std::vector<std::string>{});
    EXPECT_EQ(flagsOf("CL_ARCHC_H"), "1048576");
    EXPECT_EQ(joinedRows("SELECT count(*) FROM zel.zel_xml_indexes WHERE index_name LIKE "
                         "'CL_ARCHC_LATE%'"),
              "0");
}

// ---- A raster column ------------------------------------------------------------------------

// An archived table with a raster column: a creation that fails once the
// history's raster column is made takes the column away again; a made
// archive gives the history a raster column in the engine's own tables, and
// every history row reads the raster of the version it records, pixel for
// pixel, through a query of the history. With the archive gone the
// history's raster column goes like any other.
TEST_F(ClArchiveColumns, EachHistoryRowReadsTheRasterOfItsVersion) {
    ZE_COORDREF ref = nullptr;
    ASSERT_EQ(ZE_coordref_create(&ref), 0);
    ASSERT_EQ(ZE_coordref_set_xy(ref, 0, 0, 1000), 0);
    ZE_RASCOLINFO* r = nullptr;
    ASSERT_EQ(ZE_rascolinfo_create(&r), 0);
    ASSERT_EQ(ZE_rascolinfo_set_raster_columnW(r, u"cl_archc", u"image"), 0);
    ASSERT_EQ(ZE_rascolinfo_set_coordref(r, ref), 0);
    const int made = ZE_rastercolumn_create(c_, r);
    ZE_rascolinfo_free(r);
    ZE_coordref_free(ref);
    ASSERT_EQ(made, 0);

    const WCHAR* cols[] = {u"ID", u"VAL", u"IMAGE"};
    for (const auto& [id, val, row, state] : loadRows()) {
        Image image(row, state);
        ZE_RASTERATTR* attr = nullptr;
        ASSERT_EQ(ZE_rasterattr_create(&attr, 1), 0);
        ASSERT_EQ(ZE_rasterattr_set_image_size(attr, kWidth, kHeight, 1), 0);
        ASSERT_EQ(ZE_rasterattr_set_tile_size(attr, kTile, kTile), 0);
        ASSERT_EQ(ZE_rasterattr_set_pixel_type(attr, ZE_PIXEL_8BIT_U), 0);
        ASSERT_EQ(ZE_rasterattr_set_compression_type(attr, ZE_RASTER_COMPRESSION_LZ77), 0);
        ASSERT_EQ(ZE_rasterattr_set_callback(attr, &Image::callback, &image), 0);
        ZE_STREAM s = nullptr;
        ASSERT_EQ(ZE_stream_create(c_, &s), 0);
        ASSERT_EQ(ZE_stream_insert_tableW(s, u"cl_archc", 3, cols), 0);
        LONG i = id, v = val;
        SHORT set = 2;
        ASSERT_EQ(ZE_stream_bind_input_column(s, 1, &i, &set), 0);
        ASSERT_EQ(ZE_stream_bind_input_column(s, 2, &v, &set), 0);
        ASSERT_EQ(ZE_stream_bind_input_column(s, 3, attr, &set), 0);
        EXPECT_EQ(ZE_stream_execute(s), 0) << id;
        ZE_stream_free(s);
        ZE_rasterattr_free(attr);
    }
    const std::map<int32_t, std::string> spares = takeSpares("image");
    ASSERT_EQ(spares.size(), model_.adds.size());
    ASSERT_NO_FATAL_FAILURE(multiversion());

    const auto historyColumns = [] {
        return joinedRows("SELECT count(*) FROM zel.raster_columns WHERE table_name = "
                          "'CL_ARCHC_H'");
    };
    const auto rasterTables = [] {
        return joinedRows("SELECT count(*) FROM pg_tables WHERE schemaname = 'zel' AND tablename "
                          "~ '^zel_(ras|bnd|aux|blk)_[0-9]+$' AND substring(tablename, 9)::integer "
                          "NOT IN (SELECT rastercolumn_id FROM zel.raster_columns)");
    };
    // The DEFAULT version's state held by another connection: the creation
    // fails after the raster column is made, which goes with the table.
    const std::string state =
        joinedRows("SELECT state_id FROM zel.versions WHERE name = 'DEFAULT'");
    ASSERT_TRUE(raw("INSERT INTO zel.state_locks (zel_id, state_id, autolock, lock_type) VALUES "
                    "(987654, " +
                    state + ", 'N', 'X')"));
    const int refused = ZE_archive_create(c_, archive_);
    raw("DELETE FROM zel.state_locks WHERE zel_id = 987654");
    EXPECT_EQ(refused, -191);
    EXPECT_EQ(historyColumns(), "0");
    EXPECT_EQ(rasterTables(), "0");
    EXPECT_EQ(joinedRows("SELECT count(*) FROM pg_tables WHERE schemaname = 'zel' AND tablename = "
                         "'cl_archc_h'"),
              "0");

    ASSERT_EQ(ZE_archive_create(c_, archive_), 0) << c_->last_error.zel_error;
    EXPECT_EQ(flagsOf("CL_ARCHC"), "262208");    // archiving, raster
    EXPECT_EQ(flagsOf("CL_ARCHC_H"), "1048640"); // history, raster
    EXPECT_EQ(historyColumns(), "1");
    std::multiset<HistoryRow> expected;
    for (const auto& [row, v] : model_.seen.at(0))
        expected.emplace(row, v.first, kStart, kFarFuture);
    ASSERT_EQ(history(), expected);
    ASSERT_NO_FATAL_FAILURE(writeStates("image", spares));
    ASSERT_NO_FATAL_FAILURE(archiveStates(&expected));

    // Each history row's raster, its tiles read through the query.
    const LONG column = std::stoi(joinedRows(
        "SELECT rastercolumn_id FROM zel.raster_columns WHERE table_name = 'CL_ARCHC_H'"));
    const size_t read = eachHistoryRow(cols[2], [&](ZE_STREAM s, LONG id, LONG val) {
        ZE_RASTERATTR* got = nullptr;
        ASSERT_EQ(ZE_rasterattr_create(&got, 0), 0);
        EXPECT_EQ(ZE_stream_get_raster(s, 3, got), 0);
        EXPECT_EQ(got->column_id, column);
        ZE_rasterattr_free(got);
        ASSERT_EQ(ZE_stream_query_raster_tile(s, nullptr), 0);
        std::vector<unsigned char> pixels(static_cast<size_t>(kWidth * kHeight), 0);
        int end = 0;
        for (int k = 0; k < 100; ++k) {
            ZE_RASTILEINFO t;
            ZES_initialize_rastileinfo(&t);
            if ((end = ZE_stream_get_raster_tile(s, &t)) != 0)
                break;
            ASSERT_GE(t.length, kTile * kTile);
            const unsigned char* px = static_cast<const unsigned char*>(t.pixels);
            for (LONG y = 0; y < kTile; ++y)
                for (LONG x = 0; x < kTile; ++x) {
                    const LONG gx = t.column * kTile + x, gy = t.row * kTile + y;
                    if (gx < kWidth && gy < kHeight)
                        pixels[static_cast<size_t>(gy * kWidth + gx)] = px[y * kTile + x];
                }
        }
        EXPECT_EQ(end, ZE_FINISHED);
        EXPECT_EQ(pixels, Image(id, writerOf(id, val)).pixels);
    });
    EXPECT_EQ(read, expected.size());

    // The archive goes; the history's raster column goes like any other.
    ASSERT_EQ(ZE_archive_deleteW(c_, u"cl_archc"), 0);
    EXPECT_EQ(flagsOf("CL_ARCHC_H"), "64");
    ASSERT_EQ(ZE_rastercolumn_deleteW(c_, u"cl_archc_h", u"image"), 0);
    EXPECT_EQ(historyColumns(), "0");
    EXPECT_EQ(rasterTables(), "0");
    EXPECT_EQ(ZE_table_deleteW(c_, u"cl_archc_h"), 0);
}

// ---- A LONG RAW column ------------------------------------------------------------------

// The bytes of a version; row 3's second-state version is larger than the
// pieces it is read in.
std::string bytesOf(int64_t row, int64_t state) {
    const size_t n = row == 3 && state == 9102 ? 1300000 : size_t(50 + row * 13 + state % 7);
    std::string out(n, '\0');
    for (size_t i = 0; i < n; ++i)
        out[i] = static_cast<char>((i * 31 + size_t(row) * 7 + size_t(state % 251)) & 0xff);
    return out;
}

std::string hexOf(const std::string& bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    out.reserve(bytes.size() * 2);
    for (unsigned char ch : bytes) {
        out.push_back(digits[ch >> 4]);
        out.push_back(digits[ch & 15]);
    }
    return "decode('" + out + "', 'hex')";
}

// A LONG RAW value cannot be selected into an insert: every history row,
// first filled or archived, reads the bytes of the version it records. On
// DB2 the column is of its long binary kind, a BLOB (bytea in the stand-in).
TEST_F(ClArchiveColumns, EachHistoryRowReadsTheLongRawBytesOfItsVersion) {
    ASSERT_TRUE(raw(std::string("ALTER TABLE zel.cl_archc ADD COLUMN pic ") +
                    (zelproduct::onDb2() ? "bytea" : "oracompat.long_raw") + " NOT NULL"));
    for (int32_t r = 1; r <= kBaseRows; ++r)
        ASSERT_TRUE(raw("INSERT INTO zel.cl_archc VALUES (" + std::to_string(r) + ", " +
                        std::to_string(r * 100) + ", " + hexOf(bytesOf(r, 0)) + ")"));
    ASSERT_NO_FATAL_FAILURE(multiversion());
    ASSERT_EQ(ZE_archive_create(c_, archive_), 0) << c_->last_error.zel_error;
    std::multiset<HistoryRow> expected;
    for (const auto& [row, v] : model_.seen.at(0))
        expected.emplace(row, v.first, kStart, kFarFuture);
    ASSERT_EQ(history(), expected);
    std::map<int32_t, std::string> values;
    for (size_t i = 0; i < model_.adds.size(); ++i)
        values[kSpare + static_cast<int32_t>(i)] =
            hexOf(bytesOf(std::get<0>(model_.adds[i]), std::get<2>(model_.adds[i])));
    ASSERT_NO_FATAL_FAILURE(writeStates("pic", values));
    ASSERT_NO_FATAL_FAILURE(archiveStates(&expected));

    const size_t read = eachHistoryRow(u"PIC", [&](ZE_STREAM s, LONG id, LONG val) {
        ZE_BLOB_INFO b{0, nullptr};
        EXPECT_EQ(ZE_stream_get_blob(s, 3, &b), 0);
        const std::string got =
            b.blob_buffer != nullptr ? std::string(b.blob_buffer, size_t(b.blob_length)) : "";
        ZES_free(b.blob_buffer);
        EXPECT_TRUE(got == bytesOf(id, writerOf(id, val))) << got.size() << " bytes";
    });
    EXPECT_EQ(read, expected.size());
}

} // namespace clarchivecols

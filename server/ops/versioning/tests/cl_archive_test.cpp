// History archives from the client through the listener and the server: an
// archive made on a multiversioned table fills its history table from the
// DEFAULT version's state; archiving a range of states closes the versions
// those states changed and adds the ones they left, each with its date
// span; the archive is found by either table and removed again. The
// history rows are checked against a reference replayed from the states'
// edits (VersionedTableTestEnv.h).
#include <gtest/gtest.h>

#include <unistd.h>

#include <cctype>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <ctime>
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
#include "ZelTraceOn.h"
#include "shapegeom.h"
#include "zel_schema.h"
#include "zel_storage.h"
#include "zelarchiveapi.h"
#include "zelcoordref.h"
#include "zellayerapi.h"
#include "zelregistrationapi.h"
#include "zelschemaapi.h"
#include "zelshapeapi.h"
#include "zelstreamapi.h"

namespace clarchive {

using zelclient::joinedRows;
using zelclient::raw;

using clarchivekit::archiveReference;
using clarchivekit::HistoryRow;
using clarchivekit::kBaseRows;
using clarchivekit::kEdits;
using clarchivekit::kFarFuture;
using clarchivekit::kTree;
using clarchivekit::writerOf;

class ClArchive : public ClStreamFixture {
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
        // A table registered first: the archived table's registration id is
        // not the first one.
        ASSERT_EQ(ZE_table_createW(c_, u"cl_arch_pad", 2, defs, nullptr), 0);
        ASSERT_EQ(ZE_table_createW(c_, u"cl_arch", 2, defs, nullptr), 0);
        for (int32_t r = 1; r <= kBaseRows; ++r)
            ASSERT_TRUE(raw("INSERT INTO zel.cl_arch VALUES (" + std::to_string(r) + ", " +
                            std::to_string(r * 100) + ")"));
        id_ = joinedRows(
            "SELECT registration_id FROM zel.table_registry WHERE table_name = 'CL_ARCH'");
        ASSERT_FALSE(id_.empty());
        ASSERT_NE(id_, "1");
        ASSERT_EQ(ZE_archiveinfo_create(&archive_), 0);
    }
    void TearDown() override {
        if (c_ != nullptr)
            clean();
        if (archive_ != nullptr)
            ZE_archiveinfo_free(archive_);
        if (reg_ != nullptr)
            ZE_reginfo_free(reg_);
        ClStreamFixture::TearDown();
    }
    void clean() {
        ZE_archive_deleteW(c_, u"cl_arch");
        ZE_layer_deleteW(c_, u"cl_arch_h", u"shape");
        for (const char* s : {"9103", "9102", "9101"}) {
            raw(std::string("DELETE FROM zel.mvtables_modified WHERE state_id = ") + s);
            raw(std::string("DELETE FROM zel.state_lineages WHERE lineage_name = ") + s);
            raw(std::string("DELETE FROM zel.states WHERE state_id = ") + s);
        }
        if (registration(u"CL_ARCH") == 0 && ZE_reginfo_is_multiversion(reg_) != 0)
            multiversion(0);
        ZE_table_deleteW(c_, u"cl_arch_h");
        ZE_layer_deleteW(c_, u"cl_arch", u"shape");
        ZE_table_deleteW(c_, u"cl_arch");
        ZE_table_deleteW(c_, u"cl_arch_pad");
        raw("DROP TABLE IF EXISTS zel.cl_arch_h");
        raw("DELETE FROM zel.zel_archives WHERE history_regid NOT IN (SELECT registration_id "
            "FROM zel.table_registry)");
    }
    int registration(const char16_t* table) {
        if (reg_ == nullptr && ZE_reginfo_create(&reg_) != 0)
            return -1;
        return ZE_registration_get_infoW(c_, table, reg_);
    }
    // The table multiversioned (1) or single-version (0), engine row ids in ID.
    int multiversion(LONG on) {
        int rc = registration(u"CL_ARCH");
        if (rc == 0)
            rc = ZE_reginfo_set_rowid_columnW(reg_, u"ID", ZE_REGINFO_ROWID_BY_ENGINE);
        if (rc == 0)
            rc = ZE_reginfo_set_multiversion(reg_, on);
        return rc == 0 ? ZE_registration_alter(c_, reg_) : rc;
    }
    // The archive description: cl_arch into cl_arch_h, dates FROM_T/TO_T,
    // history row ids in H_ROW_ID, archiving from `start`.
    void describe(time_t start) {
        ASSERT_EQ(ZE_archiveinfo_set_archiving_tableW(archive_, u"cl_arch"), 0);
        ASSERT_EQ(ZE_archiveinfo_set_history_tableW(archive_, u"cl_arch_h"), 0);
        ASSERT_EQ(ZE_archiveinfo_set_date_columnsW(archive_, u"from_t", u"to_t"), 0);
        ASSERT_EQ(ZE_archiveinfo_set_rowid_columnW(archive_, u"h_row_id"), 0);
        struct tm local = {};
        ASSERT_NE(localtime_r(&start, &local), nullptr);
        ASSERT_EQ(ZE_archiveinfo_set_start_time(archive_, &local), 0);
    }
    // The states of the tree as the server keeps them: STATES and
    // STATE_LINEAGES rows, the table marked modified in each state that
    // edits it.
    void writeTree() { clarchivekit::writeTree(id_); }
    // The states of the tree and their edits written as the server keeps
    // them: STATES and STATE_LINEAGES rows, the adds and deletes rows, the
    // table marked modified in each state.
    void writeStates(const vertest::ReplayModel& model) {
        ASSERT_NO_FATAL_FAILURE(writeTree());
        for (const vertest::Row& a : model.adds)
            ASSERT_TRUE(raw("INSERT INTO zel.a" + id_ + " (id, val, zel_state_id) VALUES (" +
                            std::to_string(std::get<0>(a)) + ", " + std::to_string(std::get<1>(a)) +
                            ", " + std::to_string(std::get<2>(a)) + ")"));
        ASSERT_NO_FATAL_FAILURE(clarchivekit::writeDeletes(model, id_));
    }
    // The history table's rows as the reference keeps them.
    std::multiset<HistoryRow> history() { return clarchivekit::historyOf("zel.cl_arch_h"); }
    std::string flagsOf(const char* table) {
        return joinedRows(
            std::string("SELECT object_flags::integer & 1310720 FROM zel.table_registry "
                        "WHERE table_name = '") +
            table + "'");
    }

    std::string id_;
    ZE_ARCHIVEINFO archive_ = nullptr;
    ZE_REGINFO* reg_ = nullptr;
};

// The archive's life: made from the DEFAULT version's state (the base
// rows, current from the start time), two ranges of states archived in
// turn, found by either table, removed with the history table left as an
// ordinary table.
TEST_F(ClArchive, HistoryFollowsTheArchivedStatesWithTheirDateSpans) {
    ASSERT_EQ(multiversion(1), 0);
    const time_t start = 1600000000;
    describe(start);
    ASSERT_EQ(ZE_archive_create(c_, archive_), 0);
    EXPECT_EQ(flagsOf("CL_ARCH"), "262144");
    EXPECT_EQ(flagsOf("CL_ARCH_H"), "1048576");

    const vertest::ReplayModel model(kTree, kBaseRows, kEdits);
    std::multiset<HistoryRow> expected;
    for (const auto& [row, v] : model.seen.at(0))
        expected.emplace(row, v.first, start, kFarFuture);
    EXPECT_EQ(history(), expected);
    // Every history row has its own history row id.
    EXPECT_EQ(joinedRows("SELECT count(DISTINCT h_row_id) FROM zel.cl_arch_h"),
              std::to_string(expected.size()));

    // Found by either table, with the names and dates it was made with.
    for (bool byHistory : {false, true}) {
        ZE_ARCHIVEINFO got = nullptr;
        ASSERT_EQ(ZE_archiveinfo_create(&got), 0);
        EXPECT_EQ(byHistory ? ZE_archive_get_info_by_history_tableW(c_, u"cl_arch_h", got)
                            : ZE_archive_get_info_by_archiving_tableW(c_, u"cl_arch", got),
                  0);
        WCHAR a[226] = {0}, h[226] = {0}, from[32] = {0}, to[32] = {0}, rowid[32] = {0};
        EXPECT_EQ(ZE_archiveinfo_get_archiving_tableW(got, a), 0);
        EXPECT_EQ(ZE_archiveinfo_get_history_tableW(got, h), 0);
        EXPECT_EQ(ZE_archiveinfo_get_date_columnsW(got, from, to), 0);
        EXPECT_EQ(ZE_archiveinfo_get_rowid_columnW(got, rowid), 0);
        EXPECT_EQ(std::u16string(a), zelproduct::listed(u"ZEL.CL_ARCH"));
        EXPECT_EQ(std::u16string(h), zelproduct::listed(u"ZEL.CL_ARCH_H"));
        EXPECT_EQ(std::u16string(from), u"FROM_T");
        EXPECT_EQ(std::u16string(to), u"TO_T");
        EXPECT_EQ(std::u16string(rowid), u"H_ROW_ID");
        struct tm when = {};
        EXPECT_EQ(ZE_archiveinfo_get_start_time(got, &when), 0);
        EXPECT_EQ(mktime(&when), start);
        ZE_archiveinfo_free(got);
    }

    writeStates(model);
    ASSERT_FALSE(HasFatalFailure());
    int64_t from = 0;
    for (int64_t to : {int64_t{9101}, int64_t{9102}}) {
        SCOPED_TRACE("states after " + std::to_string(from) + " up to " + std::to_string(to));
        struct tm when = {};
        ASSERT_EQ(ZE_state_archive_tables64(c_, from, to, &when), 0);
        const time_t at = mktime(&when);
        EXPECT_GT(at, start);
        archiveReference(&expected, model, from, to, at);
        EXPECT_EQ(history(), expected);
        from = to;
        // A row's version closes at most once a second (one current version
        // per row and to-date): the next archiving comes in a later second.
        while (std::time(nullptr) <= at)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    // The rows current in the history are the rows the last state sees.
    std::set<std::pair<int64_t, int64_t>> current, seen;
    for (const HistoryRow& h : expected)
        if (std::get<3>(h) == kFarFuture)
            current.emplace(std::get<0>(h), std::get<1>(h));
    for (const auto& [row, v] : model.seen.at(9102))
        seen.emplace(row, v.first);
    EXPECT_EQ(current, seen);

    // A range in which no table changed archives nothing, and says when.
    struct tm when = {};
    EXPECT_EQ(ZE_state_archive_tables64(c_, 9102, 9103, &when), 0);
    EXPECT_GT(mktime(&when), start);
    EXPECT_EQ(history(), expected);

    // The history table refuses the archive commands; its archive goes by
    // the archiving table, and the history table stays as a plain table.
    EXPECT_EQ(ZE_archive_deleteW(c_, u"cl_arch_h"), -432);
    ASSERT_EQ(ZE_archive_deleteW(c_, u"cl_arch"), 0);
    EXPECT_EQ(flagsOf("CL_ARCH"), "0");
    EXPECT_EQ(flagsOf("CL_ARCH_H"), "0");
    EXPECT_EQ(ZE_archive_get_info_by_archiving_tableW(c_, u"cl_arch", archive_), -414);
    EXPECT_EQ(ZE_archive_deleteW(c_, u"cl_arch"), -414);
    EXPECT_EQ(history(), expected);
}

// A connection keeps the archive it read while the archives' stamp
// stands; another connection reads the definition as it is now.
TEST_F(ClArchive, AnArchiveIsReadOncePerConnection) {
    ASSERT_EQ(multiversion(1), 0);
    describe(1600000000);
    ASSERT_EQ(ZE_archive_create(c_, archive_), 0);
    WCHAR from[32] = {0}, to[32] = {0};
    ASSERT_EQ(ZE_archive_get_info_by_archiving_tableW(c_, u"cl_arch", archive_), 0);
    // The definition changed behind the servers' backs (no stamp moves).
    ASSERT_TRUE(
        raw("UPDATE zel.zel_archives SET from_date = 'CHANGED_T' WHERE archiving_regid = " + id_));
    ASSERT_EQ(ZE_archive_get_info_by_history_tableW(c_, u"cl_arch_h", archive_), 0);
    ASSERT_EQ(ZE_archiveinfo_get_date_columnsW(archive_, from, to), 0);
    EXPECT_EQ(std::u16string(from), u"FROM_T");
    ZE_CONNECTION fresh = connect();
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(ZE_archive_get_info_by_archiving_tableW(fresh, u"cl_arch", archive_), 0);
    ZE_connection_free(fresh);
    ASSERT_EQ(ZE_archiveinfo_get_date_columnsW(archive_, from, to), 0);
    EXPECT_EQ(std::u16string(from), u"CHANGED_T");
    // A table that takes no part in archiving.
    EXPECT_EQ(ZE_archive_get_info_by_archiving_tableW(c_, u"cl_arch_pad", archive_), -414);
    EXPECT_EQ(ZE_archive_get_info_by_history_tableW(c_, u"cl_arch", archive_), -414);
}

// A user who may only read a history table archives nothing into it: the
// call fails with -25 and the server's error log names the table.
TEST_F(ClArchive, ArchivingNeedsTheRightsToWriteTheHistory) {
    zelclient::AnotherUser other("arch_");
    ASSERT_TRUE(other.ok);
    ASSERT_EQ(multiversion(1), 0);
    describe(1600000000);
    ASSERT_EQ(ZE_archive_create(c_, archive_), 0);
    const vertest::ReplayModel model(kTree, kBaseRows, kEdits);
    writeStates(model);
    ASSERT_FALSE(HasFatalFailure());
    const std::u16string user = other.user();
    ASSERT_EQ(ZE_table_grant_accessW(c_, u"cl_arch", 2, 0, user.c_str()), 0);
    ASSERT_EQ(ZE_table_grant_accessW(c_, u"cl_arch_h", 2, 0, user.c_str()), 0);
    const std::multiset<HistoryRow> before = history();

    zelclient::Connected reader =
        zelclient::connectThrough(*listener_, zelclient::Road::Tcp, user.c_str(), other.secret());
    ASSERT_EQ(reader.rc, 0) << reader.err.zel_error;
    struct tm when = {};
    EXPECT_EQ(ZE_state_archive_tables64(reader.c, 0, 9101, &when), -25);
    ZE_connection_free(reader.c);
    EXPECT_EQ(history(), before);
    std::string logs;
    const std::string cmd = "cat " + listener_->home() + "/etc/*.log 2>/dev/null";
    if (FILE* f = popen(cmd.c_str(), "r")) {
        char buf[4096];
        size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, f)) > 0)
            logs.append(buf, n);
        pclose(f);
    }
    std::string upper = other.name;
    for (char& ch : upper)
        ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    EXPECT_NE(logs.find(upper + " lacks sufficent rights to archive on table ZEL.CL_ARCH_H."),
              std::string::npos)
        << logs.substr(logs.size() > 2000 ? logs.size() - 2000 : 0);
}

// The refusals of archive creation, each leaving no history table behind.
TEST_F(ClArchive, CreationIsRefusedBeforeAnythingIsMade) {
    describe(1600000000);
    // Not multiversioned.
    EXPECT_EQ(ZE_archive_create(c_, archive_), -178);
    ASSERT_EQ(multiversion(1), 0);
    // A history table of another owner.
    ASSERT_EQ(ZE_archiveinfo_set_history_tableW(archive_, u"someone.cl_arch_h"), 0);
    EXPECT_EQ(ZE_archive_create(c_, archive_), -96);
    // A table of the history's name exists already.
    ASSERT_EQ(ZE_archiveinfo_set_history_tableW(archive_, u"cl_arch"), 0);
    EXPECT_EQ(ZE_archive_create(c_, archive_), -62);
    EXPECT_EQ(joinedRows("SELECT count(*) FROM pg_tables WHERE schemaname = 'zel' AND tablename = "
                         "'cl_arch_h'"),
              "0");
    // Made once, a second archive of the table is refused.
    ASSERT_EQ(ZE_archiveinfo_set_history_tableW(archive_, u"cl_arch_h"), 0);
    ASSERT_EQ(ZE_archive_create(c_, archive_), 0);
    EXPECT_EQ(ZE_archive_create(c_, archive_), -413);
}

// A failure once the history table exists takes it away again, with its
// registration, and leaves the first error for the client: here the
// DEFAULT version's state held exclusively by another connection.
TEST_F(ClArchive, AFailedCreationLeavesNoHistoryTableBehind) {
    ASSERT_EQ(multiversion(1), 0);
    describe(1600000000);
    const std::string state =
        joinedRows("SELECT state_id FROM zel.versions WHERE name = 'DEFAULT'");
    ASSERT_TRUE(raw("INSERT INTO zel.state_locks (zel_id, state_id, autolock, lock_type) VALUES "
                    "(987654, " +
                    state + ", 'N', 'X')"));
    const int rc = ZE_archive_create(c_, archive_);
    ZE_ERRORW error = {};
    EXPECT_EQ(ZE_connection_get_ext_errorW(c_, &error), 0);
    raw("DELETE FROM zel.state_locks WHERE zel_id = 987654");
    EXPECT_EQ(rc, -191);
    // The error record keeps the lock conflict the state lock met, not the
    // table removal's outcome.
    EXPECT_EQ(error.zel_error, -49);
    EXPECT_EQ(joinedRows("SELECT count(*) FROM pg_tables WHERE schemaname = 'zel' AND tablename = "
                         "'cl_arch_h'"),
              "0");
    EXPECT_EQ(joinedRows("SELECT count(*) FROM zel.table_registry WHERE table_name = 'CL_ARCH_H'"),
              "0");
    EXPECT_EQ(flagsOf("CL_ARCH"), "0");
    // Nothing stays locked: the archive is made once the state is free.
    EXPECT_EQ(ZE_archive_create(c_, archive_), 0);
}

// The client's own checks, before anything is sent.
TEST_F(ClArchive, DescriptionsAndArgumentsAreCheckedOnTheClient) {
    const std::u16string longTable(226, u't'), longColumn(32, u'c');
    EXPECT_EQ(ZE_archiveinfo_set_archiving_tableW(archive_, u""), -66);
    EXPECT_EQ(ZE_archiveinfo_set_archiving_tableW(archive_, longTable.c_str()), -66);
    EXPECT_EQ(ZE_archiveinfo_set_archiving_tableW(archive_, nullptr), -65);
    EXPECT_EQ(ZE_archiveinfo_set_history_tableW(archive_, std::u16string(225, u'h').c_str()), 0);
    // A bad to-name leaves both names as they were.
    ASSERT_EQ(ZE_archiveinfo_set_date_columnsW(archive_, u"a_from", u"a_to"), 0);
    EXPECT_EQ(ZE_archiveinfo_set_date_columnsW(archive_, u"b_from", longColumn.c_str()), -66);
    WCHAR from[32] = {0}, to[32] = {0};
    ASSERT_EQ(ZE_archiveinfo_get_date_columnsW(archive_, from, to), 0);
    EXPECT_EQ(std::u16string(from), u"a_from");
    EXPECT_EQ(std::u16string(to), u"a_to");
    EXPECT_EQ(ZE_archiveinfo_set_rowid_columnW(archive_, longColumn.c_str()), -66);
    // The narrow forms convert and check the same way.
    char narrow[226] = {0};
    ASSERT_EQ(ZE_archiveinfo_set_archiving_table(archive_, "parcels"), 0);
    ASSERT_EQ(ZE_archiveinfo_get_archiving_table(archive_, narrow), 0);
    EXPECT_STREQ(narrow, "parcels");
    EXPECT_EQ(ZE_archiveinfo_set_rowid_column(archive_, ""), -66);
    char f[32] = {0}, t[32] = {0};
    EXPECT_EQ(ZE_archiveinfo_set_date_columns(archive_, "c_from", std::string(32, 'c').c_str()),
              -66);
    ASSERT_EQ(ZE_archiveinfo_get_date_columns(archive_, f, t), 0);
    EXPECT_STREQ(f, "a_from");

    // State ranges.
    struct tm when = {};
    EXPECT_EQ(ZE_state_archive_tables64(c_, 7, 3, &when), -66);
    EXPECT_EQ(ZE_state_archive_tables64(c_, -1, 3, &when), -181);
    EXPECT_EQ(ZE_state_archive_tables64(c_, 3, 7, nullptr), -65);
    EXPECT_EQ(ZE_state_archive_tables(c_, 7, 3, &when), -66);
    // Names on the connection.
    EXPECT_EQ(ZE_archive_deleteW(c_, u""), -66);
    EXPECT_EQ(ZE_archive_deleteW(c_, nullptr), -65);
    EXPECT_EQ(ZE_archive_delete(c_, ""), -66);
    EXPECT_EQ(ZE_archive_get_info_by_history_table(c_, nullptr, archive_), -65);

    // A freed description is refused, and freeing it again does nothing.
    ZE_ARCHIVEINFO gone = nullptr;
    ASSERT_EQ(ZE_archiveinfo_create(&gone), 0);
    ZE_archiveinfo_free(gone);
    EXPECT_EQ(ZE_archive_create(c_, nullptr), -437);
    EXPECT_EQ(ZE_archive_get_info_by_archiving_tableW(c_, u"cl_arch", nullptr), -437);
    EXPECT_EQ(ZE_archiveinfo_create(nullptr), -65);
}

// The calls traced under their names: the new description printed after
// its creation by address and in full, the 32-bit state archiving traced as
// the 64-bit one, the free without a Return line.
TEST_F(ClArchive, CallsAreTracedUnderTheirNames) {
    std::vector<ZtCall> calls;
    {
        ZtTraceOn on;
        const std::string text = on.written([&] {
            ZE_ARCHIVEINFO a = nullptr;
            ASSERT_EQ(ZE_archiveinfo_create(&a), 0);
            ASSERT_EQ(ZE_archiveinfo_set_history_tableW(a, u"roads_h"), 0);
            struct tm when = {};
            EXPECT_EQ(ZE_state_archive_tables(c_, 7, 3, &when), -66);
            EXPECT_EQ(ZE_state_archive_tables64(c_, 7, 3, &when), -66);
            ZE_archiveinfo_free(a);
        });
        calls = ztCalls(text);
    }
    std::vector<std::string> names;
    for (const ZtCall& c : calls)
        names.push_back(c.name);
    ASSERT_EQ(names,
              (std::vector<std::string>{"ZE_archiveinfo_create", "ZE_archiveinfo_set_history_table",
                                        "ZE_state_archive_tables", "ZE_state_archive_tables",
                                        "ZE_archiveinfo_free"}));
    const auto count = [](const std::string& text, const std::string& what) {
        size_t n = 0;
        for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
            ++n;
        return n;
    };
    EXPECT_EQ(count(calls[0].lines, "ZE_ARCHIVEINFO *archive"), 2u) << calls[0].lines;
    // The setter prints the record in full before and after: the name
    // shows after the call only.
    EXPECT_EQ(count(calls[1].lines, ztField(9, 15, "history_table:", "roads_h")), 1u)
        << calls[1].lines;
    EXPECT_EQ(count(calls[1].lines, "Input Value:            ZE_ARCHIVEINFO archive"), 1u);
    EXPECT_EQ(count(calls[1].lines, "Output Value:           ZE_ARCHIVEINFO archive"), 1u);
    for (size_t i : {2u, 3u})
        EXPECT_NE(calls[i].lines.find(ztLine("Input Value:", "ZE_INT64 low_state_id 7")),
                  std::string::npos)
            << calls[i].lines;
    EXPECT_EQ(calls[4].lines.find("Return:"), std::string::npos) << calls[4].lines;
}

// ---- Archives of a table with a layer ---------------------------------------------------

// The square of a row's version written by a state: row r at x = -110 +
// r / 10, the base version at y = 46 and each state's 0.2 higher.
SG_ENVELOPE squareOf(int64_t row, int64_t state) {
    const double x = -110.0 + static_cast<double>(row) / 10.0;
    const double y = 46.0 + (state == 0 ? 0.0 : 0.2 * static_cast<double>(state - 9100));
    return SG_ENVELOPE{x, y, x + 0.05, y + 0.05};
}

std::string dateText(time_t when) {
    struct tm local = {};
    localtime_r(&when, &local);
    char text[64];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
    // DB2 compares a timestamp with its text in the ISO form.
    if (zelproduct::current() == zelproduct::Product::Db2)
        return "'" + std::string(text) + "'";
    return "TO_DATE('" + std::string(text) + "','YYYY-MM-DD HH24:MI:SS')";
}

class ClArchiveLayer : public ClArchive {
  protected:
    LONG bufferBytes() const override { return 65536; }
    // The precision of the layer's reference: 0, the server's default.
    virtual LONG precision() const { return 0; }
    void SetUp() override {
        ClArchive::SetUp();
        if (HasFatalFailure() || IsSkipped())
            return;
        ASSERT_EQ(ZE_coordref_create(&ref_), 0);
        ASSERT_EQ(ZE_coordref_set_xy(ref_, -400, -400, 1000000), 0);
        if (precision() != 0) {
            ASSERT_EQ(ZE_coordref_set_precision(ref_, precision()), 0);
        }
        ASSERT_NO_FATAL_FAILURE(createSquaresLayer(u"cl_arch", ref_));
        if (precision() != 0) {
            // The shapes are made in the reference the layer keeps.
            ZE_LAYERINFO made = nullptr;
            ASSERT_EQ(ZE_layerinfo_create(nullptr, &made), 0);
            const int got = ZE_layer_get_infoW(c_, u"cl_arch", u"shape", made);
            if (got == 0) {
                EXPECT_EQ(ZE_layerinfo_get_coordref(made, ref_), 0);
            }
            ZE_layerinfo_free(made);
            ASSERT_EQ(got, 0);
        }
        // The base rows again with their squares, and one spare row for
        // each version the states write, whose feature that version takes:
        // the spare rows go, their features stay.
        ASSERT_TRUE(raw("DELETE FROM zel.cl_arch"));
        ZE_STREAM st = nullptr;
        ASSERT_EQ(ZE_stream_create(c_, &st), 0);
        const WCHAR* cols[] = {u"ID", u"VAL", u"shape"};
        ASSERT_EQ(ZE_stream_insert_tableW(st, u"cl_arch", 3, cols), 0);
        std::vector<std::tuple<int32_t, int32_t, int64_t>> rows;
        for (int32_t r = 1; r <= kBaseRows; ++r)
            rows.emplace_back(r, r * 100, 0);
        for (size_t i = 0; i < model_.adds.size(); ++i)
            rows.emplace_back(1000 + static_cast<int32_t>(i), 0, std::get<2>(model_.adds[i]));
        for (size_t i = 0; i < rows.size(); ++i) {
            const int64_t row = i < size_t(kBaseRows) ? std::get<0>(rows[i])
                                                      : std::get<0>(model_.adds[i - kBaseRows]);
            ZE_SHAPE shape = nullptr;
            ASSERT_EQ(ZE_shape_create(ref_, &shape), 0);
            const SG_ENVELOPE sq = squareOf(row, std::get<2>(rows[i]));
            const ZE_ENVELOPE e{sq.minx, sq.miny, sq.maxx, sq.maxy};
            ASSERT_EQ(ZE_shape_generate_rectangle(&e, shape), 0);
            LONG id = std::get<0>(rows[i]), val = std::get<1>(rows[i]);
            ASSERT_EQ(ZE_stream_set_integer(st, 1, &id), 0);
            ASSERT_EQ(ZE_stream_set_integer(st, 2, &val), 0);
            ASSERT_EQ(ZE_stream_set_shape(st, 3, shape), 0);
            ASSERT_EQ(ZE_stream_execute(st), 0);
            ZE_shape_free(shape);
        }
        ASSERT_EQ(ZE_stream_free(st), 0);
        for (const std::string& r : zelclient::rows("SELECT id, shape FROM zel.cl_arch")) {
            const size_t bar = r.find('|');
            fid_[std::stoi(r.substr(0, bar))] = "'" + r.substr(bar + 1) + "'";
        }
        ASSERT_EQ(fid_.size(), rows.size());
        ASSERT_TRUE(raw("ALTER TABLE zel.cl_arch DISABLE TRIGGER USER; DELETE FROM zel.cl_arch "
                        "WHERE id >= 1000; ALTER TABLE zel.cl_arch ENABLE TRIGGER USER"));
        // Engine row ids first, then multiversioned.
        ASSERT_EQ(registration(u"CL_ARCH"), 0);
        ASSERT_EQ(ZE_reginfo_set_rowid_columnW(reg_, u"ID", ZE_REGINFO_ROWID_BY_ENGINE), 0);
        ASSERT_EQ(ZE_registration_alter(c_, reg_), 0);
        ASSERT_EQ(registration(u"CL_ARCH"), 0);
        ASSERT_EQ(ZE_reginfo_set_multiversion(reg_, 1), 0);
        ASSERT_EQ(ZE_registration_alter(c_, reg_), 0);
    }
    void TearDown() override {
        // Freed while the client library is started.
        if (ref_ != nullptr)
            ZE_coordref_free(ref_);
        ClArchive::TearDown();
    }
    // The states and their edits as in writeStates, each version with the
    // feature of its spare row.
    void writeLayerStates() {
        ASSERT_NO_FATAL_FAILURE(writeTree());
        for (size_t i = 0; i < model_.adds.size(); ++i) {
            const vertest::Row& a = model_.adds[i];
            ASSERT_TRUE(raw("INSERT INTO zel.a" + id_ + " (id, val, shape, zel_state_id) VALUES (" +
                            std::to_string(std::get<0>(a)) + ", " + std::to_string(std::get<1>(a)) +
                            ", " + fid_.at(1000 + static_cast<int32_t>(i)) + ", " +
                            std::to_string(std::get<2>(a)) + ")"));
        }
        for (const auto& d : model_.deletes)
            ASSERT_TRUE(raw("INSERT INTO zel.d" + id_ +
                            " (zel_state_id, zel_deletes_row_id, deleted_at) VALUES (" +
                            std::to_string(std::get<0>(d)) + ", " + std::to_string(std::get<1>(d)) +
                            ", " + std::to_string(std::get<2>(d)) + ")"));
    }
    // The history rows (id, val) a search of the history layer reads in the
    // box under the condition.
    std::set<std::pair<int64_t, int64_t>> search(const ZE_ENVELOPE& box, const std::string& where) {
        ZE_STREAM s = nullptr;
        EXPECT_EQ(ZE_stream_create(c_, &s), 0);
        ZE_FILTER f{};
        boxFilter(u"cl_arch_h", box, ref_, SM_AI, &f);
        ZE_SHAPE shape = f.shape;
        const std::u16string condition(where.begin(), where.end());
        const std::set<std::pair<int64_t, int64_t>> rows = rowsUnderFilter<int64_t>(
            s, u"cl_arch_h", where.empty() ? nullptr : condition.c_str(), f);
        ZE_shape_free(shape);
        return rows;
    }
    // The shape library's answer over the versions of the history current
    // at `when` (every version when 0) whose squares meet the box.
    std::set<std::pair<int64_t, int64_t>> bruteForce(const std::multiset<HistoryRow>& history,
                                                     const ZE_ENVELOPE& box, time_t when) {
        std::set<std::pair<int64_t, int64_t>> out;
        SG_COORDREF ref = nullptr;
        EXPECT_EQ(SgCoordRefCreate(&ref), 0);
        EXPECT_EQ(SgCoordRefSetXY(ref, -400, -400, 1000000), 0);
        SG_SHAPE filter = nullptr, version = nullptr;
        EXPECT_EQ(SgShapeCreate(ref, &filter), 0);
        EXPECT_EQ(SgShapeCreate(ref, &version), 0);
        const SG_ENVELOPE b{box.minx, box.miny, box.maxx, box.maxy};
        EXPECT_EQ(SgShapeGenerateRectangle(&b, filter), 0);
        SG_SEARCH search = nullptr;
        EXPECT_EQ(SgSearchCreate(filter, SM_AI, &search), 0);
        for (const HistoryRow& h : history) {
            const auto [row, value, from, to] = h;
            if (when != 0 && !(from <= when && (to == kFarFuture || when < to)))
                continue;
            const SG_ENVELOPE sq = squareOf(row, writerOf(row, value));
            EXPECT_EQ(SgShapeGenerateRectangle(&sq, version), 0);
            int32_t mask = 0, matrix[9] = {};
            if (SgsSrchComp(search, version, SM_AI, &mask, matrix, 0) == SG_SUCCESS)
                out.emplace(row, value);
        }
        SgSearchFree(search);
        SgShapeFree(version);
        SgShapeFree(filter);
        SgCoordRefFree(ref);
        return out;
    }
    std::string layersOf(const char* table) {
        return joinedRows(std::string("SELECT count(*) FROM zel.layers WHERE table_name = '") +
                          table + "'");
    }

    const vertest::ReplayModel model_{kTree, kBaseRows, kEdits};
    std::map<int32_t, std::string> fid_;
    ZE_COORDREF ref_ = nullptr;
};

// A table with a layer is archived with a layer on its history table: the
// history layer's features are the shapes of the history's versions, found
// by box in every date span as the shape library finds them over the
// archived squares.
TEST_F(ClArchiveLayer, TheHistoryLayerHoldsTheVersionsShapesInTheirDateSpans) {
    ASSERT_FALSE(HasFatalFailure());
    const time_t start = 1600000000;
    describe(start);
    ASSERT_EQ(ZE_archive_create(c_, archive_), 0) << c_->last_error.zel_error;
    EXPECT_EQ(flagsOf("CL_ARCH"), "262144");
    EXPECT_EQ(flagsOf("CL_ARCH_H"), "1048576");
    EXPECT_EQ(layersOf("CL_ARCH_H"), "1");
    EXPECT_EQ(joinedRows("SELECT object_flags::integer & 4 FROM zel.table_registry WHERE "
                         "table_name = 'CL_ARCH_H'"),
              "4");

    std::multiset<HistoryRow> expected;
    for (const auto& [row, v] : model_.seen.at(0))
        expected.emplace(row, v.first, start, kFarFuture);
    EXPECT_EQ(history(), expected);
    writeLayerStates();
    ASSERT_FALSE(HasFatalFailure());
    std::vector<time_t> spans = {start};
    int64_t from = 0;
    for (int64_t to : {int64_t{9101}, int64_t{9102}}) {
        while (std::time(nullptr) <= spans.back())
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        struct tm when = {};
        ASSERT_EQ(ZE_state_archive_tables64(c_, from, to, &when), 0);
        const time_t at = mktime(&when);
        archiveReference(&expected, model_, from, to, at);
        spans.push_back(at);
        from = to;
    }
    ASSERT_EQ(history(), expected);

    // Rows 1 and 2 in the base and the first state; rows 3 to 5 in the
    // second; everything; nothing.
    const ZE_ENVELOPE boxes[] = {{-109.95, 45.9, -109.75, 46.3},
                                 {-109.75, 46.35, -109.45, 46.5},
                                 {-111.0, 45.0, -109.0, 47.0},
                                 {-100.0, 40.0, -99.0, 41.0}};
    for (const ZE_ENVELOPE& box : boxes) {
        SCOPED_TRACE("box at " + std::to_string(box.minx) + ", " + std::to_string(box.miny));
        EXPECT_EQ(search(box, ""), bruteForce(expected, box, 0));
        for (time_t when : spans) {
            SCOPED_TRACE("current at " + std::to_string(when));
            const std::string at = dateText(when);
            EXPECT_EQ(search(box, "FROM_T <= " + at + " AND TO_T > " + at),
                      bruteForce(expected, box, when));
        }
    }
    // Every version of the history has its feature.
    EXPECT_EQ(search(boxes[2], "").size(), expected.size());
}

// An archiving table's layer raised to high precision raises its history
// table's layer with it: both take the finer grid, and the history layer's
// versions are found by box as the shape library finds them over the
// archived squares, as before the raise.
// The archived layer on a reference of basic (32-bit) precision.
class ClArchiveBasicLayer : public ClArchiveLayer {
  protected:
    LONG precision() const override { return 32; }
};

TEST_F(ClArchiveBasicLayer, ARaiseToHighPrecisionRaisesTheHistoryLayerToo) {
    ASSERT_FALSE(HasFatalFailure());
    const time_t start = 1600000000;
    describe(start);
    ASSERT_EQ(ZE_archive_create(c_, archive_), 0) << c_->last_error.zel_error;
    writeLayerStates();
    ASSERT_FALSE(HasFatalFailure());
    struct tm when = {};
    ASSERT_EQ(ZE_state_archive_tables64(c_, 0, 9101, &when), 0);
    const std::multiset<HistoryRow> expected = history();
    ASSERT_GT(expected.size(), size_t(kBaseRows));

    ZE_LAYERINFO layer = nullptr;
    ZE_COORDREF high = nullptr;
    ASSERT_EQ(ZE_layerinfo_create(nullptr, &layer), 0);
    ASSERT_EQ(ZE_coordref_create(&high), 0);
    EXPECT_EQ(ZE_layer_get_infoW(c_, u"cl_arch", u"shape", layer), 0);
    EXPECT_EQ(ZE_coordref_duplicate(ref_, high), 0);
    EXPECT_EQ(ZE_coordref_set_precision(high, 64), 0);
    EXPECT_EQ(ZE_coordref_set_xy(high, -400, -400, 100000000), 0);
    EXPECT_EQ(ZE_layerinfo_set_high_precision(c_, layer, high), 0);
    EXPECT_EQ(ZE_layer_alter(c_, layer), 0);
    ZE_layerinfo_free(layer);
    for (const char16_t* table : {u"cl_arch", u"cl_arch_h"}) {
        SCOPED_TRACE(std::string(table, table + std::char_traits<char16_t>::length(table)));
        ZE_LAYERINFO after = nullptr;
        ZE_COORDREF now = nullptr;
        ASSERT_EQ(ZE_layerinfo_create(nullptr, &after), 0);
        ASSERT_EQ(ZE_coordref_create(&now), 0);
        EXPECT_EQ(ZE_layer_get_infoW(c_, table, u"shape", after), 0);
        EXPECT_EQ(ZE_layerinfo_get_coordref(after, now), 0);
        LONG precision = 0;
        double fx = 0, fy = 0, units = 0;
        EXPECT_EQ(ZE_coordref_get_precision(now, &precision), 0);
        EXPECT_EQ(ZE_coordref_get_xy(now, &fx, &fy, &units), 0);
        EXPECT_EQ(precision, 64);
        EXPECT_EQ(units, 100000000);
        ZE_coordref_free(now);
        ZE_layerinfo_free(after);
    }
    // The boxes made in the new reference.
    EXPECT_EQ(ZE_coordref_duplicate(high, ref_), 0);
    ZE_coordref_free(high);
    EXPECT_EQ(history(), expected);
    const ZE_ENVELOPE boxes[] = {{-109.95, 45.9, -109.75, 46.3},
                                 {-109.75, 46.35, -109.45, 46.5},
                                 {-111.0, 45.0, -109.0, 47.0}};
    for (const ZE_ENVELOPE& box : boxes) {
        SCOPED_TRACE("box at " + std::to_string(box.minx) + ", " + std::to_string(box.miny));
        EXPECT_EQ(search(box, ""), bruteForce(expected, box, 0));
    }
    EXPECT_EQ(search(boxes[2], "").size(), expected.size());
}

// When the history table's layer cannot be made (here the tables it would
// take exist already; on DB2 its spatial column is registered already with
// another spatial reference), the history table goes with its registration
// and no layer stays on it; the client's error record holds the layer's
// failure.
TEST_F(ClArchiveLayer, AHistoryLayerThatCannotBeMadeTakesTheHistoryTableAway) {
    ASSERT_FALSE(HasFatalFailure());
    const int layer =
        std::stoi(joinedRows("SELECT layer_id FROM zel.layers WHERE table_name = 'CL_ARCH'"));
    std::vector<std::string> blockers, unblockers;
    if (zelproduct::current() == zelproduct::Product::Db2) {
        blockers.push_back("CREATE TEMP TABLE cl_arch_blocker AS SELECT * FROM zel.layers WHERE "
                           "table_name = 'CL_ARCH'; UPDATE cl_arch_blocker SET layer_id = 987654, "
                           "table_name = 'CL_ARCH_H'; INSERT INTO zel.layers SELECT * FROM "
                           "cl_arch_blocker");
        unblockers.push_back("DELETE FROM zel.layers WHERE layer_id = 987654");
    } else {
        for (int n = layer + 1; n <= layer + 8; ++n) {
            for (const char* kind : {"zel.f", "zel.s"}) {
                const std::string t = kind + std::to_string(n);
                blockers.push_back("CREATE TABLE " + t + " (x integer)");
                unblockers.push_back("DROP TABLE IF EXISTS " + t);
            }
        }
    }
    for (const std::string& b : blockers)
        ASSERT_TRUE(raw(b));
    describe(1600000000);
    const int rc = ZE_archive_create(c_, archive_);
    ZE_ERRORW error = {};
    EXPECT_EQ(ZE_connection_get_ext_errorW(c_, &error), 0);
    for (const std::string& u : unblockers)
        raw(u);
    EXPECT_LT(rc, 0);
    EXPECT_EQ(error.zel_error, rc);
    EXPECT_EQ(joinedRows("SELECT count(*) FROM pg_tables WHERE schemaname = 'zel' AND tablename = "
                         "'cl_arch_h'"),
              "0");
    EXPECT_EQ(joinedRows("SELECT count(*) FROM zel.table_registry WHERE table_name = 'CL_ARCH_H'"),
              "0");
    EXPECT_EQ(layersOf("CL_ARCH_H"), "0");
    EXPECT_EQ(flagsOf("CL_ARCH"), "0");
    // With the way clear the archive is made.
    EXPECT_EQ(ZE_archive_create(c_, archive_), 0);
    EXPECT_EQ(layersOf("CL_ARCH_H"), "1");
}

// A failure once the history layer exists (the DEFAULT version's state
// held by another connection) takes the layer away with the history table:
// its definition and its feature and grid tables.
TEST_F(ClArchiveLayer, AFailureAfterTheHistoryLayerIsMadeTakesTheLayerAway) {
    ASSERT_FALSE(HasFatalFailure());
    const int layer =
        std::stoi(joinedRows("SELECT layer_id FROM zel.layers WHERE table_name = 'CL_ARCH'"));
    describe(1600000000);
    const std::string state =
        joinedRows("SELECT state_id FROM zel.versions WHERE name = 'DEFAULT'");
    ASSERT_TRUE(raw("INSERT INTO zel.state_locks (zel_id, state_id, autolock, lock_type) VALUES "
                    "(987654, " +
                    state + ", 'N', 'X')"));
    const int rc = ZE_archive_create(c_, archive_);
    raw("DELETE FROM zel.state_locks WHERE zel_id = 987654");
    EXPECT_EQ(rc, -191);
    EXPECT_EQ(joinedRows("SELECT count(*) FROM pg_tables WHERE schemaname = 'zel' AND tablename = "
                         "'cl_arch_h'"),
              "0");
    EXPECT_EQ(layersOf("CL_ARCH_H"), "0");
    EXPECT_EQ(joinedRows("SELECT count(*) FROM pg_tables WHERE schemaname = 'zel' AND tablename "
                         "~ '^[fs][0-9]+$' AND substring(tablename, 2)::integer > " +
                         std::to_string(layer)),
              "0");
    // The business layer keeps its features (on DB2 the shapes of the
    // table's own rows, the spare rows' gone with them).
    if (zelproduct::current() == zelproduct::Product::Db2)
        EXPECT_EQ(joinedRows("SELECT count(shape) FROM zel.cl_arch"), std::to_string(kBaseRows));
    else
        EXPECT_EQ(joinedRows("SELECT count(*) FROM zel.f" + std::to_string(layer)),
                  std::to_string(fid_.size()));
    EXPECT_EQ(ZE_archive_create(c_, archive_), 0);
    EXPECT_EQ(layersOf("CL_ARCH_H"), "1");
}

// ---- Predefined queries -------------------------------------------------------------------

std::string streamError(ZE_STREAM s) {
    ZE_ERRORW e = {};
    ZE_stream_get_ext_errorW(s, &e);
    std::string out = std::to_string(e.zel_error) + "/" + std::to_string(e.ext_error) + ": ";
    for (const WCHAR* p = e.err_msg1; *p != 0; ++p)
        out += static_cast<char>(*p < 128 ? *p : '?');
    out += " | ";
    for (const WCHAR* p = e.err_msg2; *p != 0; ++p)
        out += static_cast<char>(*p < 128 ? *p : '?');
    return out;
}

// The rows of a predefined query's stream, each as its columns read as
// 32-bit integers (dates as seconds since 1970, the far future as -1).
std::vector<std::vector<int64_t>> predefinedRows(ZE_STREAM s, const std::vector<LONG>& types) {
    std::vector<std::vector<int64_t>> out;
    int rc = 0;
    while ((rc = ZE_stream_fetch(s)) == 0) {
        std::vector<int64_t> row;
        for (size_t i = 0; i < types.size(); ++i) {
            const SHORT column = static_cast<SHORT>(i + 1);
            if (types[i] == ZE_DATE_TYPE) {
                struct tm t = {};
                EXPECT_EQ(ZE_stream_get_date(s, column, &t), 0);
                row.push_back(t.tm_year + 1900 >= 9999 ? kFarFuture
                                                       : static_cast<int64_t>(mktime(&t)));
            } else {
                LONG v = 0;
                EXPECT_EQ(ZE_stream_get_integer(s, column, &v), 0);
                row.push_back(v);
            }
        }
        out.push_back(row);
    }
    EXPECT_EQ(rc, ZE_FINISHED);
    return out;
}

// The summaries of the rows added and deleted in the states after the
// common ancestor of the stream's two states up to its source state, per
// row id (count, lowest and highest state), as the edits replayed give
// them; the server binds the span itself.
TEST_F(ClArchive, PredefinedSummariesCountTheEditsOfALineageSpan) {
    ASSERT_EQ(multiversion(1), 0);
    const vertest::ReplayModel model(kTree, kBaseRows, kEdits);
    writeStates(model);
    ASSERT_FALSE(HasFatalFailure());
    const WCHAR* tables[] = {u"cl_arch"};
    const std::vector<LONG> ints(4, ZE_INT32_TYPE);
    struct Case {
        int64_t source, differences, after; // the span: (after, source]
    };
    for (const Case& c :
         {Case{9102, 0, 0}, Case{9102, 9101, 9101}, Case{9101, 0, 0}, Case{9101, 9102, 9101}}) {
        for (LONG kind : {1, 2}) {
            SCOPED_TRACE("kind " + std::to_string(kind) + ", states " + std::to_string(c.source) +
                         " and " + std::to_string(c.differences));
            std::map<int64_t, std::vector<int64_t>> ref;
            auto note = [&](int64_t row, int64_t state) {
                if (state <= c.after || state > c.source)
                    return;
                auto [it, fresh] = ref.try_emplace(row, std::vector<int64_t>{row, 0, state, state});
                ++it->second[1];
                it->second[2] = std::min(it->second[2], state);
                it->second[3] = std::max(it->second[3], state);
            };
            if (kind == 1)
                for (const vertest::Row& a : model.adds)
                    note(std::get<0>(a), std::get<2>(a));
            else
                for (const auto& d : model.deletes)
                    note(std::get<1>(d), std::get<2>(d));
            std::vector<std::vector<int64_t>> expected;
            for (const auto& [row, r] : ref)
                expected.push_back(r);
            ZE_STREAM s = nullptr;
            ASSERT_EQ(ZE_stream_create(c_, &s), 0);
            ASSERT_EQ(ZE_stream_set_state64(s, c.source, c.differences, 11), 0);
            ASSERT_EQ(ZE_stream_query_using_predefinedW(s, 1, tables, kind), 0);
            ASSERT_EQ(ZE_stream_execute(s), 0) << streamError(s);
            EXPECT_EQ(predefinedRows(s, ints), expected);
            EXPECT_EQ(ZE_stream_free(s), 0);
        }
    }
    // A stream without the differences type of the summaries, a table that
    // is not multiversioned, a kind that does not exist.
    ZE_STREAM s = nullptr;
    ASSERT_EQ(ZE_stream_create(c_, &s), 0);
    ASSERT_EQ(ZE_stream_set_state64(s, 9102, 0, 1), 0);
    EXPECT_EQ(ZE_stream_query_using_predefinedW(s, 1, tables, 1), -187);
    ASSERT_EQ(ZE_stream_set_state64(s, 9102, 0, 11), 0);
    const WCHAR* plain[] = {u"cl_arch_pad"};
    EXPECT_EQ(ZE_stream_query_using_predefinedW(s, 1, plain, 2), -178);
    EXPECT_EQ(ZE_stream_query_using_predefinedW(s, 1, tables, 4), -210);
    EXPECT_EQ(ZE_stream_query_using_predefinedW(s, 1, tables, 3), -448);
    EXPECT_EQ(ZE_stream_free(s), 0);
}

// The time span of the history's rows that have a version beginning or
// ending within two dates the client binds: per row its first from-date
// and last to-date.
TEST_F(ClArchive, PredefinedHistorySpanGivesTheDatesOfTheRowsChangedInIt) {
    ASSERT_EQ(multiversion(1), 0);
    const time_t start = 1600000000;
    describe(start);
    ASSERT_EQ(ZE_archive_create(c_, archive_), 0);
    const vertest::ReplayModel model(kTree, kBaseRows, kEdits);
    std::multiset<HistoryRow> expected;
    for (const auto& [row, v] : model.seen.at(0))
        expected.emplace(row, v.first, start, kFarFuture);
    writeStates(model);
    ASSERT_FALSE(HasFatalFailure());
    std::vector<time_t> at = {start};
    int64_t from = 0;
    for (int64_t to : {int64_t{9101}, int64_t{9102}}) {
        while (std::time(nullptr) <= at.back())
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        struct tm when = {};
        ASSERT_EQ(ZE_state_archive_tables64(c_, from, to, &when), 0);
        at.push_back(mktime(&when));
        archiveReference(&expected, model, from, to, at.back());
        from = to;
    }
    ASSERT_EQ(history(), expected);
    const WCHAR* tables[] = {u"cl_arch_h"};
    const std::vector<LONG> types = {ZE_INT32_TYPE, ZE_DATE_TYPE, ZE_DATE_TYPE};
    // Around each archiving, and a window before all of them.
    for (const std::pair<time_t, time_t>& window : {std::pair<time_t, time_t>{at[0] - 10, at[0]},
                                                    {at[0], at[1]},
                                                    {at[1], at[2]},
                                                    {at[0] + 1, at[1] - 1},
                                                    {at[0] - 100, at[0] - 50}}) {
        SCOPED_TRACE("window " + std::to_string(window.first) + " to " +
                     std::to_string(window.second));
        auto in = [&](int64_t t) {
            return t != kFarFuture && t > window.first && t <= window.second;
        };
        std::map<int64_t, std::vector<int64_t>> ref;
        for (const HistoryRow& h : expected)
            if (in(std::get<2>(h)) || in(std::get<3>(h)))
                ref[std::get<0>(h)] = {std::get<0>(h), 0, 0};
        for (const HistoryRow& h : expected) {
            auto it = ref.find(std::get<0>(h));
            if (it == ref.end())
                continue;
            std::vector<int64_t>& r = it->second;
            if (r[1] == 0 || std::get<2>(h) < r[1])
                r[1] = std::get<2>(h);
            if (r[2] != kFarFuture && (std::get<3>(h) == kFarFuture || std::get<3>(h) > r[2]))
                r[2] = std::get<3>(h);
        }
        std::vector<std::vector<int64_t>> want;
        for (const auto& [row, r] : ref)
            want.push_back(r);
        ZE_STREAM s = nullptr;
        ASSERT_EQ(ZE_stream_create(c_, &s), 0);
        struct tm low = {}, high = {};
        localtime_r(&window.first, &low);
        localtime_r(&window.second, &high);
        SHORT present[2] = {2, 2};
        ASSERT_EQ(ZE_stream_query_using_predefinedW(s, 1, tables, 3), 0);
        ASSERT_EQ(ZE_stream_set_dynamic_bindW(s, 1, ZE_DATE_TYPE, 0, &low, &present[0]), 0);
        ASSERT_EQ(ZE_stream_set_dynamic_bindW(s, 2, ZE_DATE_TYPE, 0, &high, &present[1]), 0);
        ASSERT_EQ(ZE_stream_execute(s), 0);
        EXPECT_EQ(predefinedRows(s, types), want);
        EXPECT_EQ(ZE_stream_free(s), 0);
        // With a log of the archiving table's rows (attached before the
        // query is defined): the rows arrive as before, and the log holds
        // exactly the row ids of the first column, the log-only query's too.
        std::set<LONG> want_ids;
        for (const std::vector<int64_t>& r : want)
            want_ids.insert(static_cast<LONG>(r[0]));
        for (const BOOL only : {FALSE, TRUE}) {
            SCOPED_TRACE(only ? "log only" : "rows and log");
            WCHAR made[226] = {0};
            ASSERT_EQ(ZE_log_make_nameW(c_, made), 0);
            ZE_LOGINFO l = nullptr;
            ASSERT_EQ(ZE_loginfo_create(&l), 0);
            EXPECT_EQ(ZE_loginfo_set_nameW(l, made), 0);
            EXPECT_EQ(ZE_loginfo_set_target_objectW(l, 1, u"cl_arch", nullptr), 0);
            EXPECT_EQ(ZE_loginfo_set_persistence(l, 0), 0);
            ZE_LOG fd = 0;
            ASSERT_EQ(ZE_log_open_log(c_, l, 1, &fd), 0);
            ZE_loginfo_free(l);
            ASSERT_EQ(ZE_stream_create(c_, &s), 0);
            ASSERT_EQ(ZE_stream_set_logfile(s, fd, only), 0);
            ASSERT_EQ(ZE_stream_query_using_predefinedW(s, 1, tables, 3), 0);
            ASSERT_EQ(ZE_stream_set_dynamic_bindW(s, 1, ZE_DATE_TYPE, 0, &low, &present[0]), 0);
            ASSERT_EQ(ZE_stream_set_dynamic_bindW(s, 2, ZE_DATE_TYPE, 0, &high, &present[1]), 0);
            ASSERT_EQ(ZE_stream_execute(s), 0) << streamError(s);
            if (!only) {
                EXPECT_EQ(predefinedRows(s, types), want);
            }
            EXPECT_EQ(ZE_stream_free(s), 0);
            EXPECT_EQ(ZE_log_close(c_, fd), 0);
            ZE_LOGINFO back = nullptr;
            ASSERT_EQ(ZE_loginfo_create(&back), 0);
            EXPECT_EQ(ZE_loginfo_set_nameW(back, made), 0);
            ASSERT_EQ(ZE_log_open_log(c_, back, 0, &fd), 0);
            ZE_loginfo_free(back);
            std::set<LONG> logged;
            LONG buf[7];
            int rc = 0;
            do {
                LONG n = 0;
                rc = ZE_log_get_id_list(c_, fd, 7, &n, buf);
                EXPECT_TRUE(rc == 0 || rc == -4) << rc;
                if (rc == 0 || rc == -4)
                    logged.insert(buf, buf + n);
            } while (rc == 0);
            EXPECT_EQ(ZE_log_close(c_, fd), 0);
            EXPECT_EQ(ZE_log_deleteW(c_, made), 0);
            EXPECT_EQ(logged, want_ids);
        }
    }
    // The archiving table is no history table.
    ZE_STREAM s = nullptr;
    ASSERT_EQ(ZE_stream_create(c_, &s), 0);
    const WCHAR* business[] = {u"cl_arch"};
    EXPECT_EQ(ZE_stream_query_using_predefinedW(s, 1, business, 3), -448);
    EXPECT_EQ(ZE_stream_free(s), 0);
}

// ---- Summaries of a versioned layer in a state -------------------------------------------

// A summary's extent: the wanted one when there were rows, else empty.
void expectExtent(const ZE_ENVELOPE& e, const ZE_ENVELOPE& want, bool rows) {
    if (!rows) {
        EXPECT_GT(e.minx, e.maxx);
        return;
    }
    EXPECT_NEAR(e.minx, want.minx, 1e-6);
    EXPECT_NEAR(e.miny, want.miny, 1e-6);
    EXPECT_NEAR(e.maxx, want.maxx, 1e-6);
    EXPECT_NEAR(e.maxy, want.maxy, 1e-6);
}

// The extent and statistics of the versioned layer through a stream set to
// each state are those of the squares of the rows the state sees (as the
// edits replayed give them), also under a condition; a stream reading a
// difference sums up the rows a query of that difference reads.
TEST_F(ClArchiveLayer, SummariesOfAStateCoverTheRowsItSees) {
    ASSERT_FALSE(HasFatalFailure());
    writeLayerStates();
    ASSERT_FALSE(HasFatalFailure());
    WCHAR t0[] = u"cl_arch";
    WCHAR* tables[] = {t0};
    for (const vertest::TreeState& t : kTree) {
        for (const char16_t* where : {static_cast<const char16_t*>(nullptr), u"VAL >= 400"}) {
            SCOPED_TRACE("state " + std::to_string(t.id) + (where != nullptr ? " with VAL" : ""));
            ZE_ENVELOPE want{1e300, 1e300, -1e300, -1e300};
            LONG rows = 0;
            for (const auto& [row, v] : model_.seen.at(t.id)) {
                if (where != nullptr && v.first < 400)
                    continue;
                const SG_ENVELOPE sq = squareOf(row, v.second);
                want = {std::min(want.minx, sq.minx), std::min(want.miny, sq.miny),
                        std::max(want.maxx, sq.maxx), std::max(want.maxy, sq.maxy)};
                ++rows;
            }
            ASSERT_GT(rows, 0);
            ZE_QUERYINFO qi = nullptr;
            ASSERT_EQ(ZE_queryinfo_create(&qi), 0);
            ASSERT_EQ(ZE_queryinfo_set_tablesW(qi, 1, tables, nullptr), 0);
            if (where != nullptr) {
                ASSERT_EQ(ZE_queryinfo_set_where_clauseW(qi, where), 0);
            }
            ZE_STREAM s = nullptr;
            ASSERT_EQ(ZE_stream_create(c_, &s), 0);
            ASSERT_EQ(ZE_stream_set_state64(s, t.id, 0, 0), 0);
            ZE_ENVELOPE e{};
            LFLOAT minz = 0, maxz = 0;
            ASSERT_EQ(ZE_stream_calculate_layer_extent(s, qi, &e, &minz, &maxz), 0);
            EXPECT_NEAR(e.minx, want.minx, 1e-6);
            EXPECT_NEAR(e.miny, want.miny, 1e-6);
            EXPECT_NEAR(e.maxx, want.maxx, 1e-6);
            EXPECT_NEAR(e.maxy, want.maxy, 1e-6);
            ASSERT_EQ(ZE_stream_set_state64(s, t.id, 0, 0), 0);
            ZE_LAYER_STATS stats{};
            ASSERT_EQ(ZE_stream_calculate_layer_statistics(s, qi, &stats), 0);
            EXPECT_EQ(stats.counts[10], rows);
            EXPECT_NEAR(stats.envelope.minx, want.minx, 1e-6);
            EXPECT_NEAR(stats.envelope.maxy, want.maxy, 1e-6);
            // The values of a column of the rows the state sees.
            LONG low = INT32_MAX, high = INT32_MIN;
            for (const auto& [row, v] : model_.seen.at(t.id))
                if (where == nullptr || v.first >= 400) {
                    low = std::min<LONG>(low, v.first);
                    high = std::max<LONG>(high, v.first);
                }
            WCHAR c0[] = u"VAL";
            WCHAR* cols[] = {c0};
            ASSERT_EQ(ZE_queryinfo_set_columnsW(qi, 1, cols), 0);
            ASSERT_EQ(ZE_stream_set_state64(s, t.id, 0, 0), 0);
            ZE_STATS* st = nullptr;
            ASSERT_EQ(ZE_stream_calculate_table_statisticsW(s, u"VAL", 0x15, qi, 0, &st), 0);
            EXPECT_EQ(st->count, rows);
            EXPECT_EQ(st->min, low);
            EXPECT_EQ(st->max, high);
            ZE_table_free_statsW(st);
            EXPECT_EQ(ZE_stream_free(s), 0);
            ZE_queryinfo_free(qi);
        }
    }
    ZE_QUERYINFO qi = nullptr;
    ASSERT_EQ(ZE_queryinfo_create(&qi), 0);
    ASSERT_EQ(ZE_queryinfo_set_tablesW(qi, 1, tables, nullptr), 0);
    ZE_STREAM s = nullptr;
    ASSERT_EQ(ZE_stream_create(c_, &s), 0);
    LONG typesWithRows = 0;
    for (const auto& [src, dif] : {std::pair<int64_t, int64_t>{9102, 9101}, {9101, 9102}})
        for (LONG type : {LONG{1}, LONG{2}, LONG{9}, LONG{10}}) {
            SCOPED_TRACE("difference of " + std::to_string(src) + " and " + std::to_string(dif) +
                         ", type " + std::to_string(type));
            // The rows the difference's query reads, and their squares.
            ASSERT_EQ(ZE_stream_set_state64(s, src, dif, type), 0);
            const WCHAR* cols[] = {u"ID", u"VAL"};
            ZE_SQL_CONSTRUCTW construct{1, tables, nullptr};
            ASSERT_EQ(ZE_stream_queryW(s, 2, cols, &construct), 0);
            ASSERT_EQ(ZE_stream_execute(s), 0);
            ZE_ENVELOPE want{1e300, 1e300, -1e300, -1e300};
            LONG read = 0;
            while (ZE_stream_fetch(s) == 0) {
                LONG id = 0, val = 0;
                ASSERT_EQ(ZE_stream_get_integer(s, 1, &id), 0);
                ASSERT_EQ(ZE_stream_get_integer(s, 2, &val), 0);
                const SG_ENVELOPE sq = squareOf(id, writerOf(id, val));
                want = {std::min(want.minx, sq.minx), std::min(want.miny, sq.miny),
                        std::max(want.maxx, sq.maxx), std::max(want.maxy, sq.maxy)};
                ++read;
            }
            typesWithRows += read > 0 ? 1 : 0;
            ASSERT_EQ(ZE_stream_close(s, TRUE), 0);
            ASSERT_EQ(ZE_stream_set_state64(s, src, dif, type), 0);
            ZE_ENVELOPE e{};
            LFLOAT minz = 0, maxz = 0;
            ASSERT_EQ(ZE_stream_calculate_layer_extent(s, qi, &e, &minz, &maxz), 0);
            expectExtent(e, want, read > 0);
            ASSERT_EQ(ZE_stream_set_state64(s, src, dif, type), 0);
            ZE_LAYER_STATS stats{};
            ASSERT_EQ(ZE_stream_calculate_layer_statistics(s, qi, &stats), 0);
            EXPECT_EQ(stats.counts[10], read);
        }
    EXPECT_GT(typesWithRows, 0);
    EXPECT_EQ(ZE_stream_free(s), 0);
    ZE_queryinfo_free(qi);
}

// Summaries through a stream whose spatial filter asks for its results:
// the rows the filter selects (the squares the shape library finds meeting
// the box among the rows the table holds) are summed up, in the base state
// and in a state.
TEST_F(ClArchiveLayer, SummariesOfAFilteredStreamCoverTheRowsTheFilterSelects) {
    ASSERT_FALSE(HasFatalFailure());
    writeLayerStates();
    ASSERT_FALSE(HasFatalFailure());
    WCHAR t0[] = u"cl_arch";
    WCHAR* tables[] = {t0};
    // Rows 1 and 2 in the base and the first state; rows 3 to 5 in the
    // second; nothing.
    const ZE_ENVELOPE boxes[] = {{-109.95, 45.9, -109.75, 46.3},
                                 {-109.75, 46.35, -109.45, 46.5},
                                 {-100.0, 40.0, -99.0, 41.0}};
    for (int64_t state : {int64_t{0}, int64_t{9102}}) {
        for (const ZE_ENVELOPE& box : boxes) {
            SCOPED_TRACE("state " + std::to_string(state) + ", box at " + std::to_string(box.minx) +
                         ", " + std::to_string(box.miny));
            // The reference: the state's rows whose squares the library
            // finds meeting the box.
            std::multiset<HistoryRow> versions;
            for (const auto& [row, v] : model_.seen.at(state))
                versions.emplace(row, v.first, 0, kFarFuture);
            const std::set<std::pair<int64_t, int64_t>> met = bruteForce(versions, box, 0);
            ZE_ENVELOPE want{1e300, 1e300, -1e300, -1e300};
            for (const auto& [row, value] : met) {
                const SG_ENVELOPE sq = squareOf(row, writerOf(row, value));
                want = {std::min(want.minx, sq.minx), std::min(want.miny, sq.miny),
                        std::max(want.maxx, sq.maxx), std::max(want.maxy, sq.maxy)};
            }
            ZE_QUERYINFO qi = nullptr;
            ASSERT_EQ(ZE_queryinfo_create(&qi), 0);
            ASSERT_EQ(ZE_queryinfo_set_tablesW(qi, 1, tables, nullptr), 0);
            ZE_FILTER f{};
            ASSERT_NO_FATAL_FAILURE(boxFilter(u"cl_arch", box, ref_, SM_AI, &f));
            ZE_SHAPE shape = f.shape;
            // The filters go with a query of the layer's table; the stream
            // closed, they stay for the summary.
            auto filtered = [&]() {
                ZE_STREAM s = nullptr;
                EXPECT_EQ(ZE_stream_create(c_, &s), 0);
                EXPECT_EQ(ZE_stream_set_state64(s, state, 0, 0), 0);
                const WCHAR* cols[] = {u"ID"};
                ZE_SQL_CONSTRUCTW construct{1, tables, nullptr};
                EXPECT_EQ(ZE_stream_queryW(s, 1, cols, &construct), 0);
                EXPECT_EQ(ZE_stream_set_spatial_constraintsW(s, 2, TRUE, 1, &f), 0)
                    << streamError(s);
                EXPECT_EQ(ZE_stream_close(s, FALSE), 0);
                return s;
            };
            ZE_STREAM s = filtered();
            ZE_LAYER_STATS stats{};
            ASSERT_EQ(ZE_stream_calculate_layer_statistics(s, qi, &stats), 0) << streamError(s);
            EXPECT_EQ(stats.counts[10], static_cast<LONG>(met.size()));
            EXPECT_EQ(ZE_stream_free(s), 0);
            s = filtered();
            ZE_ENVELOPE e{};
            LFLOAT minz = 0, maxz = 0;
            ASSERT_EQ(ZE_stream_calculate_layer_extent(s, qi, &e, &minz, &maxz), 0);
            expectExtent(e, want, !met.empty());
            EXPECT_EQ(ZE_stream_free(s), 0);
            // A column's figures over the same rows.
            WCHAR c0[] = u"VAL";
            WCHAR* cols[] = {c0};
            ASSERT_EQ(ZE_queryinfo_set_columnsW(qi, 1, cols), 0);
            s = filtered();
            ZE_STATS* st = nullptr;
            ASSERT_EQ(ZE_stream_calculate_table_statisticsW(s, u"VAL", 0x10, qi, 0, &st), 0);
            EXPECT_EQ(st->count, static_cast<LONG>(met.size()));
            ZE_table_free_statsW(st);
            EXPECT_EQ(ZE_stream_free(s), 0);
            ZE_shape_free(shape);
            ZE_queryinfo_free(qi);
            // No temporary log file stays. (A DB2 user's catalogue of log
            // files is made with the user's first log file, and the
            // session's temporary log files keep their rows there for reuse
            // until the session ends: none of them is a persistent one.)
            if (!zelproduct::onDb2()) {
                EXPECT_EQ(joinedRows("SELECT count(*) FROM zel.zel_logfiles"), "0");
            } else if (joinedRows("SELECT count(*) FROM pg_tables WHERE schemaname = 'zel' AND "
                                  "tablename = 'zel_logfiles'") == "1") {
                EXPECT_EQ(joinedRows("SELECT count(*) FROM zel.zel_logfiles WHERE "
                                     "mod(flags, 2) = 1 OR session_tag = 0"),
                          "0");
            }
        }
    }
}

} // namespace clarchive

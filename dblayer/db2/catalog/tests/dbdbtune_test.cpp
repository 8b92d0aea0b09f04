// The storage configuration of a DB2 instance: the catalogue, keywords read
// into the storage records, written, altered, deleted and repaired, and a
// keyword file written from the table and loaded back.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "Db2TestEnv.h"
#include "dbconn.h"
#include "dbconnect.h"
#include "dbdbtune.h"
#include "dbsystab.h"
#include "zeldb_instance.h"
#include "zeldbtune.h"
#include "zelwstr.h"

using db2test::Db2Conn;
using db2test::Db2TestDb;
using db2test::narrow;
using db2test::w;

namespace {

// IF EXISTS lets the same statement serve the setup and the tests that need the table to be
// missing, whether or not it is there.
const char* kDropDbtune = "DROP TABLE IF EXISTS zel.dbtune";

// Adds up the answers for every parameter id, so the sum is a count as long as each answer is 0 or
// 1.
int builtinMembers(int index) {
    int n = 0;
    for (int id = 0; id < DB_DBTUNE_PARAMS; ++id)
        n += db_dbtune_builtin_has_param(index, id);
    return n;
}

// The number of rows that writing all built-in keywords must produce, one for each keyword and
// member. With the counts listed in the catalogue test this is 40 + 7 + 13 + 14 + 10 + 10 + 1 + 13
// + 12 + 10 + 9 = 139.
int allBuiltinMembers() {
    int n = 0;
    for (int b = 0; b < DB_DBTUNE_KEYWORDS; ++b)
        n += builtinMembers(b);
    return n;
}

// Each test starts with an empty table made by the code under test. Calls go through conn, while
// rows are planted and checked with plain SQL through Db2TestDb, so an expectation does not depend
// on the functions it is checking.
struct Dbtune : ::testing::Test {
    Db2Conn conn;
    DB_DbtuneFailedRow failed{};

    void SetUp() override {
        DB2_NEED_PG();
        // Clears a table left behind by an interrupted run, so the creation below starts from
        // nothing.
        ASSERT_TRUE(Db2TestDb::get().exec(kDropDbtune));
        ASSERT_EQ(conn.connect().status, 0) << conn.text();
        ZES_wstrcpy(conn->current_database, conn->database_name);
        ASSERT_EQ(DB_instance_dbtune_table_create(conn.get(), nullptr), 0) << conn.text();
    }
    void TearDown() override {
        // The transaction ends first, because an open one could hold locks on the table that the
        // DROP below would have to wait for.
        db_transaction_commit(conn.get());
        db_dbtune_free(conn.get());
        db_free_logfile_config(conn.get());
        // The program's other tests expect a database without the table.
        if (Db2TestDb::get().ok)
            Db2TestDb::get().exec("DROP TABLE IF EXISTS zel.dbtune");
    }
    static std::string value(const std::string& sql) { return Db2TestDb::get().value(sql); }
    // The condition is appended as it stands, so it must bring its own WHERE. Without one the
    // whole table is counted.
    static int rows(const std::string& where = "") {
        return std::atoi(value("SELECT count(*) FROM zel.dbtune " + where).c_str());
    }
    // A NULL value reads as <null>, which keeps it apart from an empty string. Both names are
    // compared exactly, so callers pass them in the upper case in which they are stored.
    static std::string stored(const std::string& keyword, const std::string& parameter) {
        return value("SELECT coalesce(config_string, '<null>') FROM zel.dbtune WHERE keyword = '" +
                     keyword + "' AND parameter_name = '" + parameter + "'");
    }
};

// One keyword record made by the test (as a client hands it over).
struct KeywordRecord {
    // rec points into params, and each parameter points into values. The object must therefore
    // outlive any call that gets rec, and a copy would still point at the storage of the original.
    ZE_DBTUNEKEYWORD rec{};
    std::vector<ZE_DBTUNEPARAM> params;
    std::vector<std::u16string> values;
    KeywordRecord(const std::string& keyword,
                  const std::vector<std::pair<std::string, std::string>>& list) {
        ZES_wstrcpy(rec.name, w(keyword).c_str());
        values.reserve(list.size());
        for (const auto& p : list) {
            ZE_DBTUNEPARAM param{};
            ZES_wstrcpy(param.name, w(p.first).c_str());
            values.push_back(w(p.second));
            params.push_back(param);
        }
        // The value pointers are taken only when both vectors are complete, so no later push_back
        // can move a string away from under them.
        for (size_t i = 0; i < params.size(); ++i)
            params[i].value = const_cast<WCHAR*>(values[i].c_str());
        rec.num_parameters = static_cast<int>(params.size());
        rec.parameters = params.data();
    }
};

TEST(Db2DbtuneCatalogue, ParametersAndBuiltinKeywords) {
    WCHAR** names = nullptr;
    int count = 0;
    // The catalogue is built in, so no connection is needed. The list belongs to the caller, who
    // gives it back with its count to ZES_dbtune_free_parameter_list.
    ASSERT_EQ(DB_dbtune_get_parameters(nullptr, &names, &count), 0);
    // An assertion and not an expectation, because names[63] is read below and is the last valid
    // entry.
    ASSERT_EQ(count, 64);
    EXPECT_EQ(narrow(names[0]), "B_STORAGE");
    EXPECT_EQ(narrow(names[63]), "UI_TERRAIN_TEXT");
    EXPECT_EQ(narrow(names[43]), "XML_IDX_FULLTEXT_UPD_FREQUENCY");
    ZES_dbtune_free_parameter_list(names, count);

    // Member counts in the order of the keyword index. A parameter added to or taken from a
    // built-in keyword has to be changed here too; the row counts of the other tests follow by
    // themselves through allBuiltinMembers.
    const int members[DB_DBTUNE_KEYWORDS] = {40, 7, 13, 14, 10, 10, 1, 13, 12, 10, 9};
    for (int b = 0; b < DB_DBTUNE_KEYWORDS; ++b)
        EXPECT_EQ(builtinMembers(b), members[b]) << db_dbtune_builtin_keyword(b);
    // The lookup ignores case, and an unknown keyword gives -1.
    EXPECT_EQ(db_dbtune_builtin_index(u"topology_defaults::dirtyareas"), 8);
    EXPECT_EQ(db_dbtune_builtin_index(u"MYKEY"), -1);
    EXPECT_EQ(std::string(db_dbtune_param_default(21)), "LOGGED NOT COMPACT");
}

TEST_F(Dbtune, InsertWithoutInputWritesEveryBuiltinKeyword) {
    // No keyword records and a count of 0 ask for the whole built-in set.
    ASSERT_EQ(DB_dbtune_insert(conn.get(), nullptr, 0, 0, &failed), 0) << conn.text();
    EXPECT_EQ(rows(), allBuiltinMembers());
    EXPECT_EQ(value("SELECT count(DISTINCT keyword) FROM zel.dbtune"), "11");
    EXPECT_EQ(stored("DEFAULTS", "B_RUNSTATS"), "YES");
    // A parameter without a default is stored as an empty string, not as NULL, which stored would
    // show as <null>.
    EXPECT_EQ(stored("DEFAULTS", "B_STORAGE"), "");
    EXPECT_EQ(stored("NETWORK_DEFAULTS", "COMMENT"),
              "The base system initialization parameters for NETWORK_DEFAULTS");
    EXPECT_EQ(stored("NETWORK_DEFAULTS", "UI_NETWORK_TEXT"), "The network default configuration");
    EXPECT_EQ(stored("TERRAIN_DEFAULTS", "UI_TERRAIN_TEXT"), "The terrains default configuration");
    // Filling a fresh table is no repair, so it logs no warning. The upgrade test expects one for
    // each row it adds.
    EXPECT_EQ(conn.text().find("WARNING"), std::string::npos);
}

TEST_F(Dbtune, KeywordsReadIntoTheStorageRecords) {
    // MYKEY gets values with trailing blanks, with blanks only and with a carriage return, besides
    // a parameter that does not exist. DEFAULTS gets rows that MYKEY partly overrides.
    ASSERT_TRUE(Db2TestDb::get().exec(
        "INSERT INTO zel.dbtune VALUES ('DEFAULTS', 'B_STORAGE', 'IN TS1'), "
        "('DEFAULTS', 'A_STORAGE', 'IN TSA'), ('DEFAULTS', 'RAS_STORAGE', 'IN RAS'), "
        "('MYKEY', 'B_STORAGE', E'IN TS2  \\t\\n'), ('MYKEY', 'A_STORAGE', '   '), "
        "('MYKEY', 'NO_SUCH_PARAM', 'x'), ('MYKEY', 'B_INDEX_USER', E'a\\r'), "
        "('MYKEY', 'BLOB_OPTION', 'NOT LOGGED'), ('MYKEY', 'BND_STORAGE', 'IN BND'), "
        "('LOGFILE_DEFAULTS', 'LF_STORAGE', 'IN LF')"));
    auto layer = std::make_unique<DB_LayerStorageConfig>();
    ASSERT_EQ(db_read_layer_config(conn.get(), layer.get(), u"mykey"), 0) << conn.text();
    EXPECT_EQ(layer->marker, 100);
    // Trailing blanks, tabs and newlines go, but a carriage return stays. The blank A_STORAGE of
    // MYKEY reads as empty and does not fall back to the IN TSA of DEFAULTS, so a keyword's own
    // row wins even when it holds nothing. B_RUNSTATS has no row at all and takes its built-in
    // value.
    const struct {
        const WCHAR* field;
        const char* expected;
    } cases[] = {
        {layer->b_storage, "IN TS2"},
        {layer->a_storage, ""},
        {layer->b_index_user, "a\r"},
        {layer->b_runstats, "YES"},
        {layer->blob_option, "NOT LOGGED"},
        {layer->blob_size, "1M"},
        {layer->clob_size, "32K"},
        {layer->max_cached_cursors, "80"},
        {layer->d_storage, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(narrow(c.field), c.expected);

    // A keyword without rows is an error here, even though DEFAULTS could supply values; an empty
    // keyword is treated the same way.
    ASSERT_EQ(db_read_layer_config(conn.get(), layer.get(), u"OTHERKEY"), -87);
    EXPECT_EQ(db_read_layer_config(conn.get(), layer.get(), u""), -87);

    auto raster = std::make_unique<DB_RasterStorageConfig>();
    ASSERT_EQ(db_read_raster_config(conn.get(), raster.get(), u"MYKEY"), 0);
    // Three sources in one record: bnd_storage from the rows of MYKEY, ras_storage from the
    // DEFAULTS row, and blk_blob_option from the built-in default.
    EXPECT_EQ(narrow(raster->bnd_storage), "IN BND");
    EXPECT_EQ(narrow(raster->ras_storage), "IN RAS");
    EXPECT_EQ(narrow(raster->blk_blob_option), "LOGGED NOT COMPACT");
    // Unlike the layer reader, this one has a code of its own for an empty keyword. A null keyword
    // and a null record share -65.
    EXPECT_EQ(db_read_raster_config(conn.get(), raster.get(), u""), -313);
    EXPECT_EQ(db_read_raster_config(conn.get(), raster.get(), nullptr), -65);
    EXPECT_EQ(db_read_raster_config(conn.get(), nullptr, u"MYKEY"), -65);

    // The log-file storage: no error without rows of its own; the record
    // of the last keyword read is kept.
    auto logfile = std::make_unique<DB_LogfileStorageConfig>();
    // An empty keyword reads the LOGFILE_DEFAULTS rows.
    ASSERT_EQ(db_read_logfile_config(conn.get(), logfile.get(), u""), 0);
    EXPECT_EQ(logfile->marker, 100);
    EXPECT_EQ(narrow(logfile->lf_storage), "IN LF");
    EXPECT_EQ(narrow(logfile->session_temp_table), "0");
    ASSERT_TRUE(Db2TestDb::get().exec(
        "UPDATE zel.dbtune SET config_string = 'IN LF2' WHERE parameter_name = 'LF_STORAGE'"));
    // The row has changed, but the keyword is the same as in the last read, so the kept record
    // answers with the old value.
    ASSERT_EQ(db_read_logfile_config(conn.get(), logfile.get(), u""), 0);
    EXPECT_EQ(narrow(logfile->lf_storage), "IN LF");
    // Another keyword forces a new read. MYKEY has no LF_STORAGE, so the value still comes from
    // LOGFILE_DEFAULTS, now in its changed form.
    ASSERT_EQ(db_read_logfile_config(conn.get(), logfile.get(), u"MYKEY"), 0);
    EXPECT_EQ(narrow(logfile->lf_storage), "IN LF2");
}

TEST_F(Dbtune, SystemTableStorageFromTheTableOrTheFile) {
    KeywordRecord dd("DATA_DICTIONARY", {{"B_STORAGE", "IN SYSTS"}, {"STATES_INDEX", "PCTFREE 5"}});
    ASSERT_EQ(DB_dbtune_insert(conn.get(), &dd.rec, 1, 1, &failed), 0) << conn.text();
    auto sys = std::make_unique<ZES_DBTUNE_SYSCONFIG>();
    ASSERT_EQ(DB_read_system_tab_storage_config(conn.get(), u"DATA_DICTIONARY", sys.get()), 0)
        << conn.text();
    EXPECT_EQ(sys->marker, 100);
    // Values are found by position: B_STORAGE is 0 and STATES_INDEX is 4. Position 6 was not given
    // and must read as empty.
    EXPECT_EQ(narrow(sys->values[0]), "IN SYSTS");
    EXPECT_EQ(narrow(sys->values[4]), "PCTFREE 5");
    EXPECT_EQ(narrow(sys->values[6]), "");
    EXPECT_EQ(DB_read_system_tab_storage_config(conn.get(), u"NOSUCHKEY", sys.get()), -87);

    // Without the table: the file under ZELHOME, or -37 without ZELHOME.
    ASSERT_EQ(db_transaction_commit(conn.get()), 0);
    ASSERT_TRUE(Db2TestDb::get().exec(kDropDbtune));
    const std::string home = conn.dir;
    {
        // The file form is a keyword after ##, one parameter to a line with its value in double
        // quotes, and END to close the keyword.
        std::ofstream f(home + "/etc/dbtune.zel");
        f << "##DATA_DICTIONARY\nB_STORAGE \"IN FILETS\"\nEND\n";
    }
    // The environment belongs to the whole process, so the variable is removed again below, both
    // for the -37 case and for the tests that follow.
    setenv("ZELHOME", home.c_str(), 1);
    ASSERT_EQ(DB_read_system_tab_storage_config(conn.get(), u"DATA_DICTIONARY", sys.get()), 0);
    EXPECT_EQ(narrow(sys->values[0]), "IN FILETS");
    unsetenv("ZELHOME");
    EXPECT_EQ(DB_read_system_tab_storage_config(conn.get(), u"DATA_DICTIONARY", sys.get()), -37);
    std::remove((home + "/etc/dbtune.zel").c_str());
}

TEST_F(Dbtune, WrittenAlteredAndListed) {
    // Covers both kinds of quotes inside a value, an empty value, a parameter name in lower case,
    // and an unknown parameter that must be dropped without failing the call.
    const struct {
        const char* parameter;
        const char* value;
    } cases[] = {
        {"B_STORAGE", "IN 'TS ONE' INDEX IN \"IX\""},
        {"BLOB_SIZE", "4096"},
        {"COMMENT", ""},
        {"ui_text", "lower-case name"},
        {"NO_SUCH_PARAM", "ignored"},
    };
    std::vector<std::pair<std::string, std::string>> params;
    for (const auto& c : cases)
        params.emplace_back(c.parameter, c.value);
    KeywordRecord mykey("MyKey", params);
    ASSERT_EQ(DB_dbtune_insert(conn.get(), &mykey.rec, 1, 1, &failed), 0) << conn.text();
    // Five parameters go in and four rows come out, since NO_SUCH_PARAM is left out.
    EXPECT_EQ(rows(), 4);
    // The keyword was given as MyKey and the fourth parameter as ui_text; both are stored in upper
    // case.
    EXPECT_EQ(stored("MYKEY", "B_STORAGE"), cases[0].value);
    EXPECT_EQ(stored("MYKEY", "BLOB_SIZE"), "4096");
    EXPECT_EQ(stored("MYKEY", "COMMENT"), "");
    EXPECT_EQ(stored("MYKEY", "UI_TEXT"), "lower-case name");

    // Altered: the insert reports the duplicate, the update stores it.
    KeywordRecord alter("MYKEY", {{"BLOB_SIZE", "8M"}});
    ASSERT_EQ(DB_dbtune_insert(conn.get(), &alter.rec, 1, 1, &failed), 0) << conn.text();
    EXPECT_EQ(stored("MYKEY", "BLOB_SIZE"), "8M");
    // Altering one parameter leaves the other rows of the keyword alone.
    EXPECT_EQ(stored("MYKEY", "B_STORAGE"), cases[0].value);
    const std::string log = conn.text();
    // The call succeeds, and yet the log names the row: the insert is tried first, and its failure
    // is what leads to the update.
    EXPECT_NE(log.find("Error inserting following data into DBTUNE table:\n\tConfig keyword: "
                       "MYKEY\n\tParameter name: BLOB_SIZE\n\tConfig String : 8M\n"),
              std::string::npos)
        << log;

    ZE_DBTUNEKEYWORD** list = nullptr;
    int count = 0;
    ASSERT_EQ(DB_dbtune_get_list(conn.get(), u"mykey", u"blob_size", &list, &count), 0);
    ASSERT_EQ(count, 1);
    // Naming a parameter narrows the keyword to that one entry. Both names were given in lower
    // case.
    ASSERT_EQ(list[0]->num_parameters, 1);
    EXPECT_EQ(narrow(list[0]->parameters[0].value), "8M");
    ZES_dbtunekeywordinfo_free_list(list, count);

    // Without a parameter name the keyword comes back with all four of its rows. The previous list
    // had to be freed first, as the variable is used again.
    ASSERT_EQ(DB_dbtune_get_list(conn.get(), u"MYKEY", nullptr, &list, &count), 0);
    ASSERT_EQ(count, 1);
    EXPECT_EQ(narrow(list[0]->name), "MYKEY");
    EXPECT_EQ(list[0]->num_parameters, 4);
    ZES_dbtunekeywordinfo_free_list(list, count);

    // A keyword is a literal of the statement, never a part of it.
    ASSERT_EQ(DB_dbtune_get_list(conn.get(), u"X' OR 'A'='A", nullptr, &list, &count), 0);
    // Were the quotes to end the literal, the condition 'A'='A' would hold for every row and MYKEY
    // would be listed. No rows means that the text was compared as a name.
    EXPECT_EQ(count, 0);
    ZES_dbtunekeywordinfo_free_list(list, 1);
}

TEST_F(Dbtune, KeywordFileWrittenFromTheTableAndLoadedBack) {
    // The values are chosen for the round trip through the file: single quotes, a plain number, an
    // empty string and a text with a space.
    KeywordRecord one("FILEKEY", {{"B_STORAGE", "IN 'TS' COMPRESS YES"},
                                  {"BLOB_SIZE", "512"},
                                  {"B_INDEX_USER", ""},
                                  {"COMMENT", "two words"}});
    KeywordRecord two("DEFAULTS", {{"A_STORAGE", "IN TSA"}});
    ASSERT_EQ(DB_dbtune_insert(conn.get(), &one.rec, 1, 1, &failed), 0) << conn.text();
    ASSERT_EQ(DB_dbtune_insert(conn.get(), &two.rec, 1, 1, &failed), 0) << conn.text();
    // Four rows of FILEKEY and one of DEFAULTS, which is the count to be reached again after the
    // reload.
    const int before = rows();

    ZE_DBTUNEKEYWORD** list = nullptr;
    int count = 0;
    ASSERT_EQ(DB_dbtune_get_list(conn.get(), nullptr, nullptr, &list, &count), 0) << conn.text();
    ASSERT_EQ(count, 2);
    // DEFAULTS was inserted second but comes first, so the list is ordered by keyword and not by
    // insertion.
    EXPECT_EQ(narrow(list[0]->name), "DEFAULTS");
    EXPECT_EQ(narrow(list[1]->name), "FILEKEY");
    const std::u16string file = w(conn.dir + "/dbtune.zel");
    ASSERT_EQ(ZES_dbtuneinfo_write_file(list, count, file.c_str()), 0);
    ZES_dbtunekeywordinfo_free_list(list, count);

    // The rows must really be gone before the reload, or the checks at the end would pass on the
    // old ones. A null parameter removes every row of the keyword.
    ASSERT_EQ(DB_dbtune_delete_data(conn.get(), u"FILEKEY", nullptr), 0);
    ASSERT_EQ(db_transaction_commit(conn.get()), 0);
    EXPECT_EQ(rows("WHERE keyword = 'FILEKEY'"), 0);

    // The file holds both keywords, and the name given here picks one of them.
    ASSERT_EQ(ZES_dbtuneinfo_read_file(&list, &count, file.c_str(), u"FILEKEY"), 0);
    ASSERT_EQ(count, 1);
    ASSERT_EQ(DB_dbtune_insert(conn.get(), list[0], 1, 1, &failed), 0) << conn.text();
    ZES_dbtunekeywordinfo_free_list(list, count);
    std::remove(narrow(file.c_str()).c_str());
    EXPECT_EQ(rows(), before);
    EXPECT_EQ(stored("FILEKEY", "B_STORAGE"), "IN 'TS' COMPRESS YES");
    EXPECT_EQ(stored("FILEKEY", "BLOB_SIZE"), "512");
    EXPECT_EQ(stored("FILEKEY", "B_INDEX_USER"), "");
    EXPECT_EQ(stored("FILEKEY", "COMMENT"), "two words");
}

// An export writes the table into a file of the etc directory, an import
// puts the file's keywords (and the built-in ones it lacks) in place of the
// table's rows, also where the table is missing; a name with a path
// separator is refused before any file is touched, and without ZELHOME
// both answer -95.
TEST_F(Dbtune, ExportedAndImportedThroughTheEtcDirectory) {
    const std::string home = conn.dir;
    ASSERT_EQ(access((home + "/etc").c_str(), F_OK), 0);
    const std::string file = home + "/etc/cl_export.zel";
    // A file left by an earlier run would spoil the checks below on whether the export wrote one.
    std::remove(file.c_str());
    _DB_DbtuneFailedRow row{};
    setenv("ZELHOME", home.c_str(), 1);
    // An empty table writes no file.
    ASSERT_TRUE(Db2TestDb::get().exec("DELETE FROM zel.dbtune"));
    // Nothing to export is no error. The call answers 0, so a caller cannot take success as proof
    // that a file exists.
    EXPECT_EQ(DB_instance_export_dbtune(conn.get(), u"cl_export.zel"), 0);
    EXPECT_NE(access(file.c_str(), F_OK), 0);

    KeywordRecord one("FILEKEY", {{"B_STORAGE", "IN 'TS' COMPRESS YES"}, {"BLOB_SIZE", "512"}});
    ASSERT_EQ(DB_dbtune_insert(conn.get(), &one.rec, 1, 1, &failed), 0) << conn.text();
    ASSERT_EQ(db_transaction_commit(conn.get()), 0);
    ASSERT_EQ(DB_instance_export_dbtune(conn.get(), u"cl_export.zel"), 0) << conn.text();
    ASSERT_EQ(access(file.c_str(), F_OK), 0);

    // The import must give the same table in both runs. The first one starts with a GONE row that
    // the file does not hold and that has to disappear; the second one has to create the table
    // again.
    const struct {
        const char* what;
        bool drop; // the table dropped before the import
    } imports[] = {{"into the table", false}, {"into a missing table", true}};
    for (const auto& k : imports) {
        SCOPED_TRACE(k.what);
        ASSERT_TRUE(Db2TestDb::get().exec(
            k.drop ? kDropDbtune
                   : "INSERT INTO zel.dbtune VALUES ('GONE', 'B_STORAGE', 'IN OLD')"));
        ASSERT_EQ(DB_instance_import_dbtune(conn.get(), u"cl_export.zel", &row), 0) << conn.text();
        ASSERT_EQ(db_transaction_commit(conn.get()), 0);
        EXPECT_EQ(rows("WHERE keyword = 'GONE'"), 0);
        EXPECT_EQ(stored("FILEKEY", "B_STORAGE"), "IN 'TS' COMPRESS YES");
        EXPECT_EQ(stored("FILEKEY", "BLOB_SIZE"), "512");
        // Two rows exactly: the import replaces the keyword and does not add to what is there.
        EXPECT_EQ(rows("WHERE keyword = 'FILEKEY'"), 2);
        // The file holds FILEKEY alone, so all the other rows are the built-in keywords that the
        // import filled in, 139 of them by the counts of the catalogue test.
        EXPECT_EQ(rows("WHERE keyword <> 'FILEKEY'"), allBuiltinMembers());
    }

    // The place where ../cl_outside.zel would end up if it were resolved from the etc directory.
    // It is removed first, so the access check below speaks for this run.
    const std::string outside = home + "/cl_outside.zel";
    std::remove(outside.c_str());
    EXPECT_EQ(DB_instance_export_dbtune(conn.get(), u"../cl_outside.zel"), -66);
    EXPECT_EQ(DB_instance_import_dbtune(conn.get(), u"../cl_outside.zel", &row), -66);
    EXPECT_NE(access(outside.c_str(), F_OK), 0);
    unsetenv("ZELHOME");
    EXPECT_EQ(DB_instance_export_dbtune(conn.get(), u"cl_export.zel"), -95);
    EXPECT_EQ(DB_instance_import_dbtune(conn.get(), u"cl_export.zel", &row), -95);
    // The refused imports must leave the table as the last good one left it.
    EXPECT_EQ(rows("WHERE keyword = 'FILEKEY'"), 2);
    std::remove(file.c_str());
}

TEST_F(Dbtune, Deleted) {
    KeywordRecord mykey("MYKEY", {{"B_STORAGE", "a"}, {"A_STORAGE", "b"}});
    ASSERT_EQ(DB_dbtune_insert(conn.get(), &mykey.rec, 1, 1, &failed), 0) << conn.text();
    // A deletion needs a keyword. An empty or null one is refused, so a call without a name cannot
    // empty the table.
    EXPECT_EQ(DB_dbtune_delete_data(conn.get(), u"", u"B_STORAGE"), -66);
    EXPECT_EQ(DB_dbtune_delete_data(conn.get(), nullptr, nullptr), -66);
    // Deleting ignores the case of both names, as reading does. The commit that follows makes the
    // result visible to the count made outside conn.
    ASSERT_EQ(DB_dbtune_delete_data(conn.get(), u"mykey", u"b_storage"), 0) << conn.text();
    ASSERT_EQ(db_transaction_commit(conn.get()), 0);
    EXPECT_EQ(rows(), 1);
    // An empty parameter name means the whole keyword, just as null does.
    ASSERT_EQ(DB_dbtune_delete_data(conn.get(), u"MYKEY", u""), 0);
    ASSERT_EQ(db_transaction_commit(conn.get()), 0);
    EXPECT_EQ(rows(), 0);
    // Deleting nothing is reported with -51, and the extended error carries 100, the SQL code for
    // no row found.
    EXPECT_EQ(DB_dbtune_delete_data(conn.get(), u"MYKEY", nullptr), -51);
    EXPECT_EQ(conn->xerr.ext_error, 100);
    const std::string log = conn.text();
    // The parameter was null and is logged as an empty name.
    EXPECT_NE(log.find("Error deleting following data into DBTUNE table:\n\tConfig keyword: "
                       "MYKEY\n\tParameter name: \n"),
              std::string::npos)
        << log;
}

TEST_F(Dbtune, UpgradeRepairAddsTheMissingBuiltinKeywords) {
    ASSERT_EQ(DB_dbtune_insert(conn.get(), nullptr, 0, 0, &failed), 0) << conn.text();
    // Builds an old installation: DEFAULTS stays with one changed value, the other built-in
    // keywords are missing, three outdated rows are added, and MYKEY stands for the user's own
    // data.
    ASSERT_TRUE(Db2TestDb::get().exec(
        "DELETE FROM zel.dbtune WHERE keyword <> 'DEFAULTS'; "
        "UPDATE zel.dbtune SET config_string = 'kept' WHERE parameter_name = 'B_STORAGE'; "
        "INSERT INTO zel.dbtune VALUES ('DEFAULTS', 'XML_TAGS_OLD', 'x'), "
        "('DEFAULTS', 'UI_TERRAINS_TEXT', 'x'), ('ORU_METADATA_X', 'B_STORAGE', 'x'), "
        "('MYKEY', 'B_STORAGE', 'mine')"));
    ASSERT_EQ(DB_dbtune_table_migrate(conn.get(), nullptr, &failed), 0) << conn.text();
    // The full built-in set plus the one MYKEY row. The outdated rows would raise the count if
    // they stayed.
    EXPECT_EQ(rows(), allBuiltinMembers() + 1);
    EXPECT_EQ(rows("WHERE parameter_name LIKE 'XML_TAGS_%' OR keyword LIKE 'ORU_%' OR "
                   "parameter_name = 'UI_TERRAINS_TEXT'"),
              0);
    // The repair only adds what is missing; a value that was changed on purpose is not set back to
    // its default.
    EXPECT_EQ(stored("DEFAULTS", "B_STORAGE"), "kept");
    EXPECT_EQ(stored("MYKEY", "B_STORAGE"), "mine");
    EXPECT_EQ(stored("NETWORK_DEFAULTS", "COMMENT"),
              "The base system initialization parameters for NETWORK_DEFAULTS");
    const std::string log = conn.text();
    size_t warnings = 0;
    // The search goes on one character past the last hit, otherwise it would find the same warning
    // for ever.
    for (size_t at = log.find("WARNING: Config parameter"); at != std::string::npos;
         at = log.find("WARNING: Config parameter", at + 1))
        ++warnings;
    // One warning for each row added. DEFAULTS kept its 40 members, so 139 - 40 = 99 are expected.
    EXPECT_EQ(static_cast<int>(warnings), allBuiltinMembers() - 40);

    // Repaired again: nothing is missing.
    ASSERT_EQ(DB_dbtune_table_migrate(conn.get(), nullptr, &failed), 0);
    EXPECT_EQ(rows(), allBuiltinMembers() + 1);
}

} // namespace

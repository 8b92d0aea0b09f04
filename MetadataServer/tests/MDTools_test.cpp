// The metadata catalogue's programs run for real: MDIdxAlter applies an
// index-definition file to a catalogue that ADDSERVICE made on the
// program's engine instance, MDTagClash lists the documents' conflicting
// tags; their refusals, messages and exit statuses.

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "HostTestKit.h"
#include "MDDocRowKit.h"
#include "MDTestKit.h"
#include "MDToolKit.h"
#include "ZelTestInstance.h"
#include "zelschema.h"

using namespace mdtest;

namespace {

struct ToolRun {
    // run() replaces this with 0 to 255, or with -1 when the command did not exit normally, so -2
    // means that nothing was run.
    int status = -2; // the exit status as the shell sees it
    std::string output;
};

// Inside single quotes the shell takes everything literally, which the "#" arguments need, as a
// bare one would begin a comment. A quote in the text closes the string, is escaped and opens it
// again: it's becomes 'it'\''s'.
std::string quoted(const std::string& s) {
    std::string q = "'";
    for (char c : s)
        q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

// A file that cannot be opened gives an empty string, the same as an empty file.
std::string slurp(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

} // namespace

class MetadataTools : public BooksTest {
  protected:
    MetadataTools() : BooksTest(kPrefix, "kellmd_tools") {}
    void SetUp() override {
        ZEL_NEED_INSTANCE();
        idxAlter = hosttest::env("MDIDXALTER");
        tagClash = hosttest::env("MDTAGCLASH");
        // The skip returns from SetUp before the base class has prepared anything.
        if (idxAlter.empty() || tagClash.empty())
            GTEST_SKIP() << "MDIDXALTER and MDTAGCLASH name the programs";
        BooksTest::SetUp();
        // A skip or fatal failure inside the base SetUp leaves just that function, so it has to be
        // looked for here before going on.
        if (IsSkipped() || HasFatalFailure())
            return;
        dir = tmp.path();
        ASSERT_FALSE(dir.empty());
    }
    // Runs a program with its arguments and standard input.
    ToolRun run(const std::string& program, const std::vector<std::string>& args,
                const std::string& input = "") {
        // Both files are reused, so each run overwrites the input and output of the one before.
        const std::string in = dir + "/in", out = dir + "/out";
        std::ofstream(in) << input;
        std::string command = quoted(program);
        for (const auto& a : args)
            command += " " + quoted(a);
        // The order of the redirections matters: standard error joins standard output after that
        // has been sent to the file, so messages from both land in r.output.
        command += " < " + quoted(in) + " > " + quoted(out) + " 2>&1";
        ToolRun r;
        const int raw = std::system(command.c_str());
        // The result of system() is a wait status that has to be unpacked. The exit status keeps
        // eight bits, so a program that ends with -1 is seen as 255.
        r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
        r.output = slurp(out);
        // The password is passed on the command line, so every run also checks that the program
        // does not repeat it.
        EXPECT_EQ(r.output.find(password()), std::string::npos) << "password shown";
        return r;
    }
    // These are the five leading arguments in the order the programs expect; the tests append
    // theirs from the sixth on, and one replaces the password at index 4. The default "#" stands
    // for a database that is not given.
    std::vector<std::string> connectArgs(const std::string& database = "#") {
        auto& db = zeltest::Instance::get();
        return {"localhost", db.instanceName(), database, "zel", password()};
    }
    static std::string password() { return zeltest::Instance::get().password(); }
    // The tags of the catalogue's XML index, as the engine reads them.
    std::set<std::string> indexTags() {
        std::set<std::string> names;
        // Without a connection the result is an empty set, which a caller cannot tell from an
        // index without tags.
        ZE_CONNECTION c = zeltest::Instance::get().connect();
        if (!c)
            return names;
        ZE_XMLCOLUMNINFO column = nullptr;
        ZE_XMLINDEXINFO index = nullptr;
        ZE_XMLTAGINFO* tags = nullptr;
        LONG count = 0;
        EXPECT_EQ(ZE_xmlcolumninfo_create(&column), 0);
        EXPECT_EQ(ZE_xmlindexinfo_create(&index), 0);
        // The tags are reached in steps: the column's description is read from the database, the
        // index is taken from it, and the tag array from the index.
        EXPECT_EQ(ZE_xmlcolumn_get_infoW(c, u"MdtCat", u"XML", column), 0);
        EXPECT_EQ(ZE_xmlcolumninfo_get_index(column, index), 0);
        EXPECT_EQ(ZE_xmlindexinfo_get_tags(index, &count, &tags), 0);
        for (LONG i = 0; i < count; ++i) {
            char name[1024] = {0};
            EXPECT_EQ(ZE_xmltaginfo_get_name(tags[i], name), 0);
            names.insert(name);
        }
        // The pointer stays null when no array was handed out, and then there is nothing to free.
        if (tags)
            ZE_xmltaginfo_free_array(count, tags);
        ZE_xmlindexinfo_free(index);
        ZE_xmlcolumninfo_free(column);
        ZE_connection_free(c);
        return names;
    }
    // Takes the index off the catalogue's XML column.
    void dropIndex() {
        // The column's description is fetched, its index replaced by null and the result written
        // back with the alter call. The ASSERTs leave this helper but not the calling test.
        ZE_CONNECTION c = zeltest::Instance::get().connect();
        ASSERT_TRUE(c);
        ZE_XMLCOLUMNINFO column = nullptr;
        ASSERT_EQ(ZE_xmlcolumninfo_create(&column), 0);
        EXPECT_EQ(ZE_xmlcolumn_get_infoW(c, u"MdtCat", u"XML", column), 0);
        EXPECT_EQ(ZE_xmlcolumninfo_set_index(column, nullptr), 0);
        EXPECT_EQ(ZE_xmlcolumn_alter(c, column), 0);
        ZE_xmlcolumninfo_free(column);
        ZE_connection_free(c);
    }
    // The name is fixed, so a second call in a test replaces the first file. The temporary stream
    // is closed at the end of its statement, so the text is on disk before a program is started.
    std::string writeIndexFile(const std::string& body) {
        const std::string path = dir + "/index.txt";
        std::ofstream(path) << body;
        return path;
    }
    // The same prefix makes the fixture's catalogue and is passed to the programs as their table
    // name argument.
    static constexpr const char* kPrefix = "MdtCat";
    hosttest::TempDir tmp;
    std::string dir, idxAlter, tagClash;
};

// The instance text of a UTF-8 connection, and what counts as an argument
// given.
TEST(MetadataToolArgs, InstanceTextsAndArguments) {
    // Each "port:" is dropped from the instance and the rest kept, so "port:1:port:2" becomes
    // "1:2", while a plain name such as "zeldb" passes unchanged.
    const struct {
        const char *server, *instance, *database, *text;
    } cases[] = {
        {"S", "port:5151", "D", "zel:S:5151/D;NLS_LANG=AMERICAN_AMERICA.UTF8;DB2CODEPAGE=1208"},
        {"host", "zeldb", "", "zel:host:zeldb/;NLS_LANG=AMERICAN_AMERICA.UTF8;DB2CODEPAGE=1208"},
        {"h", "port:1:port:2", "d", "zel:h:1:2/d;NLS_LANG=AMERICAN_AMERICA.UTF8;DB2CODEPAGE=1208"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(mdUtf8Instance(c.server, c.instance, c.database), c.text);
    char arg0[] = "p", arg1[] = "#", arg2[] = "x";
    char* argv[] = {arg0, arg1, arg2};
    // An argument counts as given if its index is below argc and its text is not "#"; index 3 of
    // three arguments is already past the end.
    EXPECT_FALSE(mdGiven(3, argv, 1));
    EXPECT_TRUE(mdGiven(3, argv, 2));
    EXPECT_FALSE(mdGiven(3, argv, 3));
    // Four bytes hold three characters and the terminating null, so "abc" just fits and "abcd" is
    // refused.
    char buffer[4];
    EXPECT_TRUE(mdCopy(buffer, sizeof buffer, "abc"));
    EXPECT_STREQ(buffer, "abc");
    EXPECT_FALSE(mdCopy(buffer, sizeof buffer, "abcd"));
}

// The usage text and the argument errors end the program with 0 before it
// connects.
TEST_F(MetadataTools, ArgumentsAreChecked) {
    const std::string usage =
        "\nUsage: MDIdxAlter.exe <zel_server_machine> <zel_instance> <database> <username> "
        "<password> <xml_index_def> {table_name_prefix} {config_keyword} {verify} "
        "{localcodepage} \n";
    auto args = connectArgs();
    ToolRun r = run(idxAlter, args);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.output, usage);
    // The file is well formed, so in the "maybe" case the verify argument is the sole error.
    const std::string file = writeIndexFile("##TAG\nLOCATION PATH: /a/b\nEND\n");
    // The tail starts at argument 6, the index file. "maybe" is therefore argument 9, verify, with
    // the prefix and the keyword before it left out by "#".
    const struct {
        std::vector<std::string> tail;
        std::string output;
    } cases[] = {
        {{"#"}, "\nERROR: Invalid index file.\n"},
        {{""}, "\nERROR: Invalid index file.\n"},
        {{file, "#", "#", "maybe"}, "\nERROR: verify format is True or False.\n"},
        {{std::string(600, 'f')}, "\nERROR: Argument 6 is too long.\n"},
    };
    for (const auto& c : cases) {
        auto all = connectArgs();
        all.insert(all.end(), c.tail.begin(), c.tail.end());
        r = run(idxAlter, all);
        EXPECT_EQ(r.status, 0) << c.output;
        EXPECT_EQ(r.output, c.output);
    }
    // Four arguments leave out the password, one fewer than the program needs.
    r = run(tagClash, {"localhost", "x", "#", "zel"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.output, "\nUsage: MDTagClash.exe <zel_server_machine> <zel_instance> <database> "
                        "<username> <password> {table_name_prefix} {output_file} "
                        "{localcodepage} \n");
}

// A file applied: the index then has exactly the file's tags. Asked first
// unless verify is false; an answer of no leaves the index alone (status
// 1).
TEST_F(MetadataTools, AnIndexFileIsApplied) {
    // The catalogue must start with tags of its own, or the comparison after the refused change
    // would prove nothing.
    const std::set<std::string> before = indexTags();
    ASSERT_FALSE(before.empty());
    const std::string file = writeIndexFile("DESCRIPTION: metadata documents\n"
                                            "##TAG\nLOCATION PATH: /metadata/distinfo/resdesc\n"
                                            "DATA TYPE: STRING\nEXCLUSION: FALSE\nEND\n"
                                            "##TAG\nLOCATION PATH: /metadata/idinfo/status/update\n"
                                            "DATA TYPE: VARCHAR\nALIAS: 3\nEND\n");
    const std::string success = "\nSuccessfully altered XML column 'XML' for catalog 'MdtCat'.\n";
    const std::string ask = "Alter XML column MdtCat,XML!\nAre you sure? (Y/N): ";
    auto args = connectArgs();
    // The second "#" leaves verify out, so "FALSE" falls in the place of the local code page and
    // the program still asks.
    args.insert(args.end(), {file, kPrefix, "#", "#", "FALSE"});
    ToolRun r = run(idxAlter, args, "n\n");
    EXPECT_EQ(r.status, 1) << r.output;
    EXPECT_EQ(r.output, ask);
    EXPECT_EQ(indexTags(), before);

    args = connectArgs();
    // With one "#" fewer, "FALSE" is now the verify argument, and the change is made without a
    // question or any input.
    args.insert(args.end(), {file, kPrefix, "#", "FALSE"});
    r = run(idxAlter, args);
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_EQ(r.output, success);

    // The same file again over the altered index, confirmed with yes (the
    // keyword given).
    args = connectArgs();
    args.insert(args.end(), {file, kPrefix, "DEFAULTS", "True"});
    r = run(idxAlter, args, "y\n");
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_EQ(r.output, ask + success);
    // The sets must be equal, so this also shows that the tags from before the change are gone.
    EXPECT_EQ(indexTags(), (std::set<std::string>{"/metadata/distinfo/resdesc",
                                                  "/metadata/idinfo/status/update"}));
}

// Failures: a catalogue that does not exist, a bad file, a wrong password.
TEST_F(MetadataTools, FailuresEndWithMinusOne) {
    // The tag has no location path, so this file is itself in error; the first case still reports
    // the missing catalogue.
    const std::string file = writeIndexFile("##TAG\nEND\n");
    auto args = connectArgs();
    args.insert(args.end(), {file, "NoSuchCat", "#", "false"});
    ToolRun r = run(idxAlter, args);
    EXPECT_EQ(r.status, 255);
    // rfind with position 0 tests whether the output begins with this text; what follows it is
    // left open.
    EXPECT_EQ(r.output.rfind("\nError ", 0), 0u) << r.output;

    args = connectArgs();
    args.insert(args.end(), {file, kPrefix, "#", "false"});
    r = run(idxAlter, args);
    EXPECT_EQ(r.status, 255);
    EXPECT_EQ(r.output, "Error: Encountered END of tag without LOCATION PATH. (line 2)\n"
                        "\nUnable to alter XML column 'XML' for catalog 'MdtCat'.\n");

    auto bad = connectArgs();
    bad[4] = "not-the-password";
    bad.insert(bad.end(), {file, kPrefix, "#", "false"});
    r = run(idxAlter, bad);
    EXPECT_EQ(r.status, 255);
    EXPECT_NE(r.output.find("\nUnable to connect to database.\n"), std::string::npos) << r.output;
    // run() looks for the real password, so the wrong one needs its own check.
    EXPECT_EQ(r.output.find("not-the-password"), std::string::npos);
}

namespace {

// The log's lines with the time of writing blanked ("[T]").
std::string untimed(const std::string& log) {
    std::string out;
    size_t at = 0;
    // A time stamp is looked for at the start of a line, so the "[XML Doc]" after it is left as it
    // is.
    for (size_t open; (open = log.find("\n[", at)) != std::string::npos;) {
        const size_t close = log.find(']', open);
        // From the line break to the closing bracket are 21 characters, which leaves 19 between
        // the brackets, the length of "2024-01-15 10:20:30". Anything else ends the loop and stays
        // in the text, where the comparison will show it.
        if (close == std::string::npos || close - open != 21)
            break;
        out += log.substr(at, open - at) + "\n[T";
        // Copying goes on from the closing bracket itself, which completes the "[T]".
        at = close;
    }
    return out + log.substr(at);
}

} // namespace

// Every document of the catalogue is listed in DOCID order, with the tags
// that conflict with the catalogue's index (a text that is no number under
// a DOUBLE tag: the engine stores such a document and marks it); one
// without conflicts has its line alone. Runs append.
TEST_F(MetadataTools, ConflictingTagsAreListed) {
    // With the old index gone, the run below also shows that a file can be applied to a column
    // that has no index.
    dropIndex();
    const std::string file = writeIndexFile("DESCRIPTION: numbers\n"
                                            "##TAG\nLOCATION PATH: /metadata/idinfo/size\n"
                                            "DATA TYPE: DOUBLE\nEND\n"
                                            "##TAG\nLOCATION PATH: /metadata/idinfo/depth\n"
                                            "DATA TYPE: DOUBLE\nEND\n");
    auto alterArgs = connectArgs();
    alterArgs.insert(alterArgs.end(), {file, kPrefix, "#", "false"});
    ToolRun r = run(idxAlter, alterArgs);
    ASSERT_EQ(r.status, 0) << r.output;
    // Only the root folder, without a document: its line alone.
    const std::string log = dir + "/conflicts.log";
    auto args = connectArgs();
    args.insert(args.end(), {kPrefix, log});
    r = run(tagClash, args);
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_EQ(r.output, "\nSuccessfully written 1 Docs and 0 conflicting Tags to " + log + ".\n");
    // The id and the name come back as one text and are split at the first bar; the id is a number
    // and cannot contain one.
    const std::vector<std::string> root =
        rows("SELECT docid || '|' || datasetname FROM zel.mdtcat ORDER BY docid");
    ASSERT_EQ(root.size(), 1u);
    const std::string rootLine = "\n[T] [XML Doc] ID: " + root[0].substr(0, root[0].find('|')) +
                                 " Name: " + root[0].substr(root[0].find('|') + 1) + "\n";
    EXPECT_EQ(untimed(slurp(log)), rootLine);
    // The expected conflicts are one for "Big", none for "Fine" and two for "Two". The name
    // element in "Big" has no tag in the index and adds nothing.
    const std::vector<std::pair<std::string, std::string>> docs = {
        {"Big", "<metadata><idinfo><size>big</size><name>n</name></idinfo></metadata>"},
        {"Fine", "<metadata><idinfo><size>12</size></idinfo></metadata>"},
        {"Two", "<metadata><idinfo><size>x</size><depth>deep</depth></idinfo></metadata>"},
    };
    ZE_CONNECTION c = zeltest::Instance::get().connect();
    ASSERT_TRUE(c);
    for (size_t i = 0; i < docs.size(); ++i) {
        // One digit completes the twelve of the last group, so this form serves for at most ten
        // documents.
        const std::string uuid = "{50000000-0000-0000-0000-00000000000" + std::to_string(i) + "}";
        const int stored =
            putDocumentRow(c, kPrefix, uuid.c_str(), docs[i].first.c_str(), docs[i].second);
        // Either result is accepted for each document; that the rows exist is settled by the query
        // for their ids below.
        EXPECT_TRUE(stored == 0 || stored == -332) << docs[i].first << " " << stored;
    }
    ZE_connection_free(c);
    // The listing below pairs these ids with Big, Fine and Two in that order, which relies on ids
    // rising in the order of insertion.
    const std::vector<std::string> ids = rows(
        "SELECT docid FROM zel.mdtcat WHERE datasetname IN ('Big', 'Fine', 'Two') ORDER BY docid");
    ASSERT_EQ(ids.size(), 3u);

    // The program appends, so the log of the first run has to go before an exact comparison.
    std::remove(log.c_str());
    r = run(tagClash, args);
    EXPECT_EQ(r.status, 0) << r.output;
    // The four documents are the root folder and the three just stored; the three tags are 1 + 0 +
    // 2.
    EXPECT_EQ(r.output, "\nSuccessfully written 4 Docs and 3 conflicting Tags to " + log + ".\n");
    const std::string listing = rootLine + "\n[T] [XML Doc] ID: " + ids[0] +
                                " Name: Big\n\tTag: /metadata/idinfo/size\n"
                                "\n[T] [XML Doc] ID: " +
                                ids[1] + " Name: Fine\n\n[T] [XML Doc] ID: " + ids[2] +
                                " Name: Two\n\tTag: /metadata/idinfo/size\n"
                                "\tTag: /metadata/idinfo/depth\n";
    EXPECT_EQ(untimed(slurp(log)), listing);
    r = run(tagClash, args);
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_EQ(untimed(slurp(log)), listing + listing);

    // A catalogue that does not exist: nothing is listed.
    args = connectArgs();
    // A log of its own keeps this run apart from the lines already written; a file never created
    // passes the last check as well as an empty one.
    args.insert(args.end(), {"NoSuchCat", dir + "/none.log"});
    r = run(tagClash, args);
    EXPECT_EQ(r.status, 255) << r.output;
    EXPECT_EQ(r.output.rfind("\nError ", 0), 0u) << r.output;
    EXPECT_TRUE(slurp(dir + "/none.log").empty());
}

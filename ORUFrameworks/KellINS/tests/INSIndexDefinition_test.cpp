// The index definition reader: what it accepts, what it refuses and says,
// and the cross-reference text it makes for the matching engine.
#include <gtest/gtest.h>

#include <unistd.h>
#include <xercesc/util/PlatformUtils.hpp>

#include "FakeErrorHandler.h"
#include "INSIndex.h"
#include "INSIndexDefinition.h"
#include "InsTestKit.h"

using namespace instest;

namespace {

// The fixture object, and with it the directory, is new for each test, so a definition written by
// one test is not seen by the next.
class IndexDefinitionTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { xercesc::XMLPlatformUtils::Initialize(); }
    // Reads `text` as the definition of feature class "roads" and style
    // "US"; the keys of the messages it printed go to `keys`.
    bool readText(const std::string& text, INSIndexDefinition& def, std::string& keys) {
        // The file is named by feature class, style and ".xrf", while read() is given the same
        // path without the extension.
        dir.write("roadsUS.xrf", text);
        // Must exist before read() runs, since the messages are collected from this handler.
        ScopedFakeHandler log;
        bool ok = def.read(dir.file("roadsUS"), dir.path(), "roads", "US");
        // Each key ends with a semicolon and is appended, so a comparison checks the number and
        // order of messages too. Callers pass in an empty string.
        for (const auto& m : log.handler.messages)
            keys += m.key + ";";
        return ok;
    }
    std::string gci() const { return dir.file("roadsUS.gci"); }
    TempDir dir;
};

TEST_F(IndexDefinitionTest, ReadsIndexesAndMakesTheCrossReference) {
    INSIndexDefinition def;
    std::string keys;
    // The values are name, sequence number, hash, duplicate flag and key fields, in that order.
    std::vector<IndexSpec> idx = {{"ST", "1", "soundex", "true", {"NAME"}},
                                  {"ZN", "2", "random", "true", {"ZIPL", "ZIPR"}}};
    ASSERT_TRUE(readText(xrfText(gci(), idx), def, keys)) << keys;
    EXPECT_EQ(keys, "");
    ASSERT_EQ(def.getIndexCount(), 2);
    EXPECT_EQ(def.getIndexFile(), gci());
    std::string xref;
    def.makeXref(xref);
    // The engine's text has one line for the file and one for each index, with the sequence number
    // before the name, and no line break after END.
    EXPECT_EQ(xref, "FILE " + gci() + "\nINDEX 1 ST\nINDEX 2 ZN\nEND");
    std::string fields;
    def.appendFields(fields);
    // Every field is followed by a space, the last one too, so more names can be appended
    // directly.
    EXPECT_EQ(fields, "NAME ZIPL ZIPR ");
    // Positions count from 0, so with two indexes 2 is the first one past the end. Outside the
    // range the answer is null.
    EXPECT_EQ(def.getIndex(2), nullptr);
    EXPECT_EQ(def.getIndex(-1), nullptr);
    EXPECT_EQ(def.getIndex(1)->getFields().size(), 2u);
}

TEST_F(IndexDefinitionTest, NormalisesHashDuplicateAndSequence) {
    // Values that are not recognised fall back instead of being refused. Row two shows it: "7x"
    // keeps its leading digits and gives 7, "Soundex" differs in case and becomes random, and
    // "FALSE" becomes true. Empty values give the same defaults.
    struct Case {
        const char* seq;
        const char* hash;
        const char* duplicate;
        const char* wantSeq;
        const char* wantHash;
        const char* wantDuplicate;
        int wantMode;
    } cases[] = {
        {"1", "soundex", "true", "1", "soundex", "true", 2},
        {"7x", "Soundex", "FALSE", "7", "random", "true", 2},
        {"248", "random", "false", "248", "random", "false", 1},
        {"12", "", "", "12", "random", "true", 2},
    };
    for (const Case& c : cases) {
        INSIndexDefinition def;
        std::string keys;
        ASSERT_TRUE(readText(xrfText(gci(), {{"A", c.seq, c.hash, c.duplicate, {"F"}}}), def, keys))
            << c.seq << " " << keys;
        INSIndex* x = def.getIndex(0);
        EXPECT_EQ(x->getSeqNumber(), c.wantSeq);
        EXPECT_EQ(x->getHash(), c.wantHash);
        EXPECT_EQ(x->getDuplicate(), c.wantDuplicate);
        // The insert mode follows the normalised duplicate value: 2 where it is true, 1 where it
        // is false. So "FALSE" ends up with mode 2.
        EXPECT_EQ(x->getInsertMode(), c.wantMode);
    }
}

TEST_F(IndexDefinitionTest, RefusesWhatCannotServe) {
    // A valid index, so that the cases using it can be refused only for what surrounds it.
    const std::string good = "<INDEX name=\"A\" seqnumber=\"1\"><FIELD name=\"F\"/></INDEX>";
    // In the "line break" case the parser turns &#10; into a real newline. The cross-reference is
    // read by lines, so such a file name would add a line "INDEX 3 X" that the definition never
    // declared.
    struct Case {
        const char* what;
        std::string text;
        // An empty string means refused without a message, as for the names that are empty or
        // longer than eight characters.
        const char* keys;
    } cases[] = {
        {"not XML", "<FILE indexfile=\"" + gci() + "\">", "msgFLCNTPRS;"},
        {"root not FILE", "<FILES indexfile=\"" + gci() + "\">" + good + "</FILES>", "msgNOTFILE;"},
        {"no index file", "<FILE>" + good + "</FILE>", "msgNOINDXFL;"},
        {"empty index file", "<FILE indexfile=\"\">" + good + "</FILE>", "msgNOINDXFL;"},
        {"no INDEX", "<FILE indexfile=\"" + gci() + "\"></FILE>", "msgNOINDEX;"},
        {"sequence 0", xrfText(gci(), {{"A", "0", "random", "true", {"F"}}}), "msgBADSEQNUM;"},
        {"sequence 257", xrfText(gci(), {{"A", "257", "random", "true", {"F"}}}), "msgBADSEQNUM;"},
        // The engine's files hold sequences up to 248.
        {"sequence 249", xrfText(gci(), {{"A", "249", "random", "true", {"F"}}}), "msgBADSEQNUM;"},
        {"empty sequence", xrfText(gci(), {{"A", "", "random", "true", {"F"}}}), "msgBADSEQNUM;"},
        {"no FIELD", xrfText(gci(), {{"A", "1", "random", "true", {}}}), "msgNOFIELD;"},
        {"nine-character name", xrfText(gci(), {{"ABCDEFGHI", "1", "random", "true", {"F"}}}), ""},
        {"empty name", xrfText(gci(), {{"", "1", "random", "true", {"F"}}}), ""},
        // Index files stay in the index directory.
        {"elsewhere", xrfText("/tmp/roadsUS.gci", {{"A", "1", "random", "true", {"F"}}}),
         "msgINDXFLOUTSIDE;"},
        {"climbing out",
         xrfText(dir.path() + "/../roadsUS.gci", {{"A", "1", "random", "true", {"F"}}}),
         "msgINDXFLOUTSIDE;"},
        {"relative climb", xrfText("../x/roadsUS.gci", {{"A", "1", "random", "true", {"F"}}}),
         "msgINDXFLOUTSIDE;"},
        {"line break",
         xrfText(dir.path() + "/a.gci&#10;INDEX 3 X", {{"A", "1", "random", "true", {"F"}}}),
         "msgINDXFLOUTSIDE;"},
        // Written for another feature class or style.
        {"other layer",
         xrfText(gci(), {{"A", "1", "random", "true", {"F"}}}, " featureclass=\"roadsUS\""),
         "msgXRFOTHER;"},
        {"other style",
         xrfText(gci(), {{"A", "1", "random", "true", {"F"}}},
                 " featureclass=\"roads\" style=\"\""),
         "msgXRFOTHER;"},
        {"an external entity",
         "<!DOCTYPE FILE [<!ENTITY e SYSTEM \"file:///etc/hostname\">]><FILE indexfile=\"" + gci() +
             "\"><INDEX name=\"&e;\" seqnumber=\"1\"><FIELD name=\"F\"/></INDEX></FILE>",
         "msgFLCNTPRS;"},
    };
    for (const Case& c : cases) {
        INSIndexDefinition def;
        std::string keys;
        EXPECT_FALSE(readText(c.text, def, keys)) << c.what;
        EXPECT_EQ(keys, c.keys) << c.what;
        // A refused definition holds no indexes, whichever check stopped it.
        EXPECT_EQ(def.getIndexCount(), 0) << c.what;
    }
}

TEST_F(IndexDefinitionTest, OneBadIndexDiscardsAll) {
    INSIndexDefinition def;
    std::string keys;
    // The bad sequence number, 999 against a limit of 248, comes last on purpose of the check: A
    // and B are valid by themselves and must still be dropped.
    EXPECT_FALSE(readText(xrfText(gci(), {{"A", "1", "random", "true", {"F"}},
                                          {"B", "2", "random", "true", {"G"}},
                                          {"C", "999", "random", "true", {"H"}}}),
                          def, keys));
    EXPECT_EQ(def.getIndexCount(), 0);
    std::string fields;
    def.appendFields(fields);
    EXPECT_EQ(fields, "");
    // With no indexes left, opening reports failure rather than succeeding on nothing.
    EXPECT_FALSE(def.openAll(0, 0));
}

TEST_F(IndexDefinitionTest, AcceptsWhatTheBuilderWrites) {
    // A lower-case root, a bare index file name, and a definition that
    // names its own feature class and style.
    struct Case {
        const char* what;
        std::string text;
    } cases[] = {
        {"lower-case root", "<file indexfile=\"" + gci() +
                                "\"><INDEX name=\"A\" seqnumber=\"1\"><FIELD name=\"F\"/>"
                                "</INDEX></file>"},
        {"bare name", xrfText("roadsUS.gci", {{"A", "1", "random", "true", {"F"}}})},
        {"own layer", xrfText(gci(), {{"A", "1", "random", "true", {"F"}}},
                              " featureclass=\"roads\" style=\"US\"")},
    };
    for (const Case& c : cases) {
        INSIndexDefinition def;
        std::string keys;
        EXPECT_TRUE(readText(c.text, def, keys)) << c.what << " " << keys;
        // The same full path is expected in each case, so the bare name "roadsUS.gci" must have
        // been joined to the index directory.
        EXPECT_EQ(def.getIndexFile(), gci()) << c.what;
    }
}

TEST_F(IndexDefinitionTest, ALinkedDefinitionIsNotRead) {
    TempDir elsewhere;
    // The content would be accepted in a regular file, as its index file lies in the right
    // directory. That leaves the link as the reason for the refusal.
    elsewhere.write("real.xrf", xrfText(gci(), {{"A", "1", "random", "true", {"F"}}}));
    ASSERT_EQ(symlink(elsewhere.file("real.xrf").c_str(), dir.file("roadsUS.xrf").c_str()), 0);
    INSIndexDefinition def;
    ScopedFakeHandler log;
    // Called directly because readText() would first write roadsUS.xrf, and that write would go
    // through the link.
    EXPECT_FALSE(def.read(dir.file("roadsUS"), dir.path(), "roads", "US"));
    ASSERT_EQ(log.handler.messages.size(), 1u);
    // A link is reported with the same key as a file that does not parse.
    EXPECT_EQ(log.handler.messages[0].key, "msgFLCNTPRS");
}

} // namespace

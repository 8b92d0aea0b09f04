/*
 * Feeds argument lists to a getopt-style parser and checks, call by call, the returned code and
 * the globals the parser leaves behind. The parser keeps its place in voptind between calls, so
 * calls on one list must run in order, and a new list has to start with voptind set to 0. The
 * fixture also silences messages before a test and sets voptind and vopterr to 1 after it. Two
 * more groups check how characters and long names are looked up in an option string, and how
 * options are moved in front of operands within argv.
 */
#include "kellopts.h"

#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

// Holds a writable argv for the parser.
struct Args {
    // The pointers refer to the characters inside text, so text must be complete before they are
    // taken and must not change size later. A copy of an Args would still point into the original.
    explicit Args(std::vector<std::string> items) : text(std::move(items)) {
        for (std::string& s : text)
            ptrs.push_back(&s[0]);
        // Like the argv of main, the list ends with a null pointer, which argc() does not count.
        ptrs.push_back(nullptr);
    }
    int argc() const { return static_cast<int>(text.size()); }
    char** argv() { return ptrs.data(); }
    // Reads through ptrs and not text, because reordering moves the pointers while text keeps its
    // order. The loop stops before the closing null.
    std::vector<std::string> current() const {
        std::vector<std::string> out;
        for (size_t i = 0; i + 1 < ptrs.size(); ++i)
            out.push_back(ptrs[i]);
        return out;
    }
    std::vector<std::string> text;
    std::vector<char*> ptrs;
};

// State expected after one parser call. A result of -1 means the options have ended, -2 an unknown
// option, and -3 an argument that is missing or not allowed.
struct Step {
    int result;
    const char* arg; // expected voptarg, null for none
    int optind;
};

class OptsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Zero makes the parser start afresh, dropping any place left inside a cluster such as -vf
        // by an earlier test.
        voptind = 0;
        vopterr = 0;
    }
    void TearDown() override {
        voptind = 1;
        vopterr = 1;
    }
    // Each call continues where the previous one stopped, so the order of steps matters. A null
    // arg demands that voptarg is null too, which catches a value left over from an earlier step.
    void expectSteps(Args& a, const char* optstring, const std::vector<Step>& steps) {
        for (size_t i = 0; i < steps.size(); ++i) {
            SCOPED_TRACE("step " + std::to_string(i));
            int r = veloru_getopt(a.argc(), a.argv(), optstring);
            EXPECT_EQ(r, steps[i].result);
            if (steps[i].arg)
                EXPECT_STREQ(voptarg, steps[i].arg);
            else
                EXPECT_EQ(voptarg, nullptr);
            EXPECT_EQ(voptind, steps[i].optind);
        }
    }
};

// In -vffile, v leaves voptind at 1 because the cluster is not used up; f then takes the rest,
// "file", and moves it to 2. A lone "-" is an operand and stays unread at 1, while "--" is
// consumed and gives 2. The characters : and ( are syntax of the option string and are refused as
// options.
TEST_F(OptsTest, ShortOptions) {
    struct Case {
        std::vector<std::string> args;
        const char* optstring;
        std::vector<Step> steps;
    } cases[] = {
        {{"prog", "-vffile", "x"}, "f:v", {{'v', nullptr, 1}, {'f', "file", 2}, {-1, nullptr, 2}}},
        {{"prog", "-f", "file", "-v"},
         "f:v",
         {{'f', "file", 3}, {'v', nullptr, 4}, {-1, nullptr, 4}}},
        {{"prog", "-f"}, "f:v", {{-3, nullptr, 2}}},
        {{"prog", "-q", "x"}, "f:v", {{-2, nullptr, 2}, {-1, nullptr, 2}}},
        {{"prog", "-", "-v"}, "f:v", {{-1, nullptr, 1}}},
        {{"prog", "--", "-v"}, "f:v", {{-1, nullptr, 2}}},
        {{"prog", "x", "-v"}, "f:v", {{-1, nullptr, 1}}},
        {{"prog", "-:"}, "f:v", {{-2, nullptr, 2}}},
        {{"prog", "-("}, "f(file)", {{-2, nullptr, 2}}},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.args[1]);
        voptind = 0;
        Args a(c.args);
        expectSteps(a, c.optstring, c.steps);
    }
}

// A long name returns the character it is attached to, so --file and --input both give f. Names
// must match in full (--fil fails), and --file= supplies an empty argument, not a missing one.
TEST_F(OptsTest, LongOptions) {
    struct Case {
        std::vector<std::string> args;
        std::vector<Step> steps;
        int lastOpt;
    } cases[] = {
        {{"prog", "--file=a.txt"}, {{'f', "a.txt", 2}}, 'f'},
        {{"prog", "--file", "a.txt"}, {{'f', "a.txt", 3}}, 'f'},
        {{"prog", "--input=b"}, {{'f', "b", 2}}, 'f'},
        {{"prog", "--file"}, {{-3, nullptr, 2}}, 'f'},
        {{"prog", "--fil"}, {{-2, nullptr, 2}}, '-'},
        {{"prog", "--verbose"}, {{'v', nullptr, 2}}, 'v'},
        {{"prog", "--verbose=1"}, {{-3, nullptr, 2}}, 'v'},
        {{"prog", "--file="}, {{'f', "", 2}}, 'f'},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.args[1]);
        voptind = 0;
        Args a(c.args);
        expectSteps(a, "f:(file)(input)v(verbose)", c.steps);
        // After a missing or unwanted argument voptopt still names the option; for an unknown long
        // name it is '-'.
        EXPECT_EQ(voptopt, c.lastOpt);
    }
}

// The program name is cut after the last slash or backslash, and a long option is reported without
// dashes or value: --nope=3 becomes nope.
TEST_F(OptsTest, Messages) {
    struct Case {
        std::vector<std::string> args;
        const char* optstring;
        const char* message;
    } cases[] = {
        {{"/usr/bin/prog", "-f"}, "f:", "prog: option requires an argument -- f\n"},
        {{"C:\\bin\\prog", "-x"}, "f:", "prog: invalid option -- x\n"},
        {{"prog", "--file"}, "f:(file)", "prog: option requires an argument -- file\n"},
        {{"prog", "--verbose=1"},
         "v(verbose)",
         "prog: option does not take an argument -- verbose\n"},
        {{"prog", "--nope=3"}, "v(verbose)", "prog: invalid option -- nope\n"},
    };
    for (Case& c : cases) {
        voptind = 0;
        vopterr = 1;
        Args a(c.args);
        testing::internal::CaptureStderr();
        int r = veloru_getopt(a.argc(), a.argv(), c.optstring);
        EXPECT_LT(r, -1);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.message);
    }
    // Silent when vopterr is 0.
    voptind = 0;
    vopterr = 0;
    Args a({"prog", "-f"});
    testing::internal::CaptureStderr();
    EXPECT_EQ(veloru_getopt(a.argc(), a.argv(), "f:"), -3);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

// Both first calls read argv[1], so voptind ends at 2 and not 3. A second -v is still unread then,
// so the -1 for a null argv or an empty or null option string does not come from reaching the end.
TEST_F(OptsTest, RestartAndDegenerateCalls) {
    Args a({"prog", "-v", "-v"});
    EXPECT_EQ(veloru_getopt(a.argc(), a.argv(), "v"), 'v');
    voptind = 0;
    EXPECT_EQ(veloru_getopt(a.argc(), a.argv(), "v"), 'v');
    EXPECT_EQ(voptind, 2);
    EXPECT_EQ(veloru_getopt(1, a.argv(), "v"), -1);
    EXPECT_EQ(veloru_getopt(a.argc(), nullptr, "v"), -1);
    EXPECT_EQ(veloru_getopt(a.argc(), a.argv(), ""), -1);
    EXPECT_EQ(veloru_getopt(a.argc(), a.argv(), nullptr), -1);
}

// The result points at the option character inside s, also when the search was by name: input
// belongs to f at offset 0, verbose to v at offset 15. An "=value" tail is ignored in the
// comparison.
TEST(OptsLookup, FindOptCharAndName) {
    const char* s = "f:(file)(input)v(verbose)x";
    EXPECT_EQ(findOptChar(s, 'f'), s);
    EXPECT_EQ(findOptChar(s, 'v'), s + 15);
    EXPECT_EQ(findOptChar(s, 'i'), nullptr); // only inside parentheses
    EXPECT_EQ(findOptChar(s, ':'), nullptr);
    EXPECT_EQ(findOptChar(nullptr, 'f'), nullptr);
    EXPECT_EQ(findOptName(s, "file"), s);
    EXPECT_EQ(findOptName(s, "input=3"), s);
    EXPECT_EQ(findOptName(s, "verbose"), s + 15);
    EXPECT_EQ(findOptName(s, "verb"), nullptr);
    EXPECT_EQ(findOptName(s, ""), nullptr);
    // Malformed option strings never lead outside the string.
    EXPECT_EQ(findOptName("(file)", "file"), nullptr);
    EXPECT_EQ(findOptName(":(file)", "file"), nullptr);
    EXPECT_EQ(findOptName("a(fi", "fi"), nullptr);
    EXPECT_EQ(findOptName("(x)(file)", "file"), nullptr);
}

// An option takes its separate argument along. In -vf the f needs the next entry, so n moves too;
// in -fv the argument is the attached v, so n stays an operand. Entries after "--" keep their
// order as operands.
TEST(OptsFixArgv, MovesOptionsFirst) {
    struct Case {
        std::vector<std::string> in;
        const char* optstring;
        std::vector<std::string> out;
    } cases[] = {
        {{"prog", "in", "-f", "out", "x", "-v"}, "f:", {"prog", "-f", "out", "-v", "in", "x"}},
        {{"prog", "a", "--", "-v", "b"}, "v", {"prog", "--", "a", "-v", "b"}},
        {{"prog", "a", "--file", "n", "b"}, "f:(file)", {"prog", "--file", "n", "a", "b"}},
        {{"prog", "a", "--file=n", "b"}, "f:(file)", {"prog", "--file=n", "a", "b"}},
        {{"prog", "a", "-vf", "n"}, "vf:", {"prog", "-vf", "n", "a"}},
        {{"prog", "a", "-fv", "n"}, "vf:", {"prog", "-fv", "a", "n"}},
        {{"prog", "a", "-", "-v"}, "v", {"prog", "-v", "a", "-"}},
        {{"prog", "a", "-f"}, "f:", {"prog", "-f", "a"}},
    };
    for (Case& c : cases) {
        Args a(c.in);
        veloru_fixArgv(a.argc(), a.argv(), c.optstring);
        EXPECT_EQ(a.current(), c.out);
        EXPECT_EQ(a.argv()[a.argc()], nullptr);
    }
}

// With the program name the list has 100 entries and mixes operands with -v, so any reordering
// would show.
TEST(OptsFixArgv, LeavesLongListsAlone) {
    std::vector<std::string> in{"prog"};
    for (int i = 0; i < 99; ++i)
        in.push_back(i % 2 ? "-v" : "x");
    Args a(in);
    veloru_fixArgv(a.argc(), a.argv(), "v");
    EXPECT_EQ(a.current(), in);
}

} // namespace

/*
 * Tests the matcher in three layers: rules text parsed into a rules handle, single field
 * comparisons run directly on byte records, and candidate lists scored and ranked into a case. The
 * handle-based tests open a key handle and a matcher on it, write rules to a temporary directory,
 * load them against a key, add fixed-width candidate records and read the ranked result. The
 * comparison tests skip that chain and fill the entry and parameter structures by hand, so an
 * expected weight can be worked out from a few numbers. Weights are in hundredths.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "MtchMatchInternal.h"
#include "MtchMatchKey.h"
#include "MtchMatcher.h"
#include "QmTestUtil.h"

struct MatcherFixture : ::testing::Test {
    QmLib lib;
    QmTempDir dir;
    _mkKeyHandle* mk = nullptr;
    _mtMatchHandle* mt = nullptr;
    void SetUp() override {
        lib.dir = dir.path();
        ASSERT_EQ(MTCH_mkInit(lib.h, &mk), MK_OK);
        // A match key of house number, street name, street type, date and time.
        qmWriteFile(dir.file("K.dct"), "\\FORMAT\\ SORT=N\nHN N 6 S\nSN C 10 S\nST C 4 S\n"
                                       "DT C 8 S\nTM N 4 S\nD6 C 6 S\nXX N 4 S\nYY N 4 S\n");
        ASSERT_EQ(mkDictLoad(mk, "K", "K", dir.file("K.dct").c_str()), MK_OK);
        ASSERT_EQ(MTCH_mtInit(&mt, mk), MT_OK);
    }
    void TearDown() override {
        // The matcher was opened on the key handle, so it goes first. Lists that a test has not
        // freed are expected to go with it, since the block count below must still reach zero.
        MTCH_mtClose(mt);
        MTCH_mkClose(mk);
        EXPECT_EQ(lib.liveBlocks, 0);
    }
    // Overwrites rules.mat and loads it by bare name, which is found because SetUp points lib.dir
    // at the same directory.
    int load(const std::string& text, _mtRuleHandle** r, const char* msg = nullptr) {
        qmWriteFile(dir.file("rules.mat"), text);
        return MTCH_mtLoad(mt, "rules.mat", "K", msg, r);
    }
    bool said(const std::string& text) const { return lib.printed.find(text) != std::string::npos; }
};

TEST_F(MatcherFixture, RulesStatements) {
    _mtRuleHandle* r = nullptr;
    // Statement words and field names are taken in either case, and a semicolon starts a comment.
    // The type word after MATCH is stricter: RulesErrors expects char to be refused.
    ASSERT_EQ(load("VAR HN 1 6 S ; house number\nvar sn 7 10 s\nMATCH CHAR HN HN 0.9 0.1\n", &r),
              MT_OK);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->nVars, 2);
    EXPECT_EQ(r->nStmts, 1);
    const qm::MtEntry* e = r->entries[0];
    ASSERT_NE(e, nullptr);
    // The weight is the base-2 logarithm of the probability ratio in hundredths, cut toward zero:
    // log2(0.9 / 0.1) = 3.1699 gives 316, and the reverse ratio for disagreement gives -316.
    EXPECT_EQ(e->agree, 316);
    EXPECT_EQ(e->disagree, -316);
    EXPECT_EQ(e->missing, 0);
    EXPECT_EQ(r->vars[0].begin, 0);
    EXPECT_EQ(r->vars[0].length, 6);
    EXPECT_EQ(r->vars[0].missing, 'S');
    float cut;
    EXPECT_EQ(mtGetCutoff(r, &cut), MT_NO_CUTOFF);
    EXPECT_EQ(MTCH_mtFreeRules(&r), MT_OK);
    // Equal probabilities carry no information: the ratio is 1 and its logarithm 0.
    ASSERT_EQ(load("VAR HN 1 6 S\nMATCH CHAR HN HN 0.5 0.5\nCUTOFF 300\n", &r), MT_OK);
    EXPECT_EQ(r->entries[0]->agree, 0);
    EXPECT_EQ(r->entries[0]->disagree, 0);
    EXPECT_EQ(mtGetCutoff(r, &cut), MT_OK);
    EXPECT_FLOAT_EQ(cut, 300.0f);
    MTCH_mtFreeRules(&r);
    EXPECT_EQ(MTCH_mtFreeRules(&r), MT_BAD_RULES);
}

TEST_F(MatcherFixture, RulesErrors) {
    // In a MATCH the first name is a field of the key, the second a candidate field from VAR. The
    // operand count includes the statement word: MATCH UNCERT SN SN 0.9 0.01 has six where seven
    // are asked for, because UNCERT also needs its PARAM.
    struct {
        const char* text;
        const char* message;
        int code;
    } cases[] = {
        {"VAR HN 1 6 S\nVAR HN 1 6 S\n", "Field has been previously defined", MT_SYNTAX_ERRORS},
        {"VAR HN 1 6 S\nMATCH CHAR HN HN 0.1 0.9\n", "UPROB greater than MPROB", MT_SYNTAX_ERRORS},
        {"VAR HN 1 6 S\nMATCH CHAR HN HN 1 0.1\n", "MATCH probabilities must be between 0 and 1",
         MT_SYNTAX_ERRORS},
        {"VAR HN 1 6 S\nMATCH char HN HN 0.9 0.1\n", "Invalid MATCH variable type [char]",
         MT_SYNTAX_ERRORS},
        {"VAR SN 7 10 S\nMATCH UNCERT SN SN 0.9 0.01\n",
         "7 Operands are required for MATCH statement", MT_SYNTAX_ERRORS},
        {"VAR HN 1 6 S\nMATCH CHAR HN HN 0.9 0.1\nMATCH CHAR HN HN 0.9 0.1\n",
         "Only one MATCH allowed for each field-one", MT_SYNTAX_ERRORS},
        {"VAR HN 1 6 S\nARRAY_ITEM 1 5 2\n", "ARRAY_ITEM line not preceeded by ARRAY_SEP line",
         MT_SYNTAX_ERRORS},
        {"ARRAY_SEP A 2 S\nARRAY_ITEM 0 5 2\n", "Item number zero not valid", MT_SYNTAX_ERRORS},
        {"ARRAY_SEP A 2 S\nARRAY_ITEM 3 5 2\n",
         "Item number greater than declared number on ARRAY_SEP", MT_SYNTAX_ERRORS},
        {"FOO BAR\n", "Command not recognized", MT_SYNTAX_ERRORS},
        {"VAR HN 1 6 Q\n", "Missing value must be S, Z, N, X or 9", MT_SYNTAX_ERRORS},
        {"VAR 9N 1 6 S\n", "Field name for VAR must begin with an alphabetic char",
         MT_SYNTAX_ERRORS},
        {"VAR HN 1 6 S\nMATCH CHAR QQ HN 0.9 0.1\n", "Match key field undefined", MT_SYNTAX_ERRORS},
        {"VAR HN 1 6 S\nMATCH CHAR HN ZZ 0.9 0.1\n", "Candidate field name (1) undefined",
         MT_SYNTAX_ERRORS},
        {"VAR HN 1 6 S\nMATCH CHAR HN HN 0.x 0.1\n", "Invalid character in MPROB [0.x]",
         MT_SYNTAX_ERRORS},
        {"VAR HN 1 6 S\nRMATCH D_INT HN HN HN HN HN 0.9 0.1 ZERO_VAL\n",
         "Invalid RMATCH (REVERSE MATCH) variable type [D_INT]", MT_SYNTAX_ERRORS},
        {"VAR HN 1 6 S\nVAR HX 1 6 S\nMATCH INTERVAL_NO HN HN HX 0.9 0.1 FOO\n",
         "MODE must be ZERO_VAL or ZERO_NUL for INTERVAL fields", MT_SYNTAX_ERRORS},
        {"VAR HN 1 6 S\nMATCH DELTA HN HN 0.9 0.1 101\n",
         "PARAM must be beween 0 and 100 percent for DELTA_PERCENT fields", MT_SYNTAX_ERRORS},
        {"VAR SN 7 10 S\nMATCH UNCERT SN SN 0.9 0.1 901\n",
         "PARAM must be between 0 and 900 for UNCERT fields", MT_SYNTAX_ERRORS},
        {"ARRAY_ADJ A 1 2 3 S\nMATCH CHAR HN A 0.9 0.1\n",
         "[B] Variable [A] is an ARRAY variable in dictionary", MT_SYNTAX_ERRORS},
        {"VAR HN 1 6 S\nMATCH ARRAY CHAR HN 2 HN 0.9 0.1\n",
         "[B] Variable [HN] for ARRAY MATCH is NOT defined as an ARRAY in dict", MT_SYNTAX_ERRORS},
        {"VAR HN 1 6 S\nMATCH ARRAY FOO HN 2 HN 0.9 0.1\n",
         "Invalid ARRAY MATCH variable type [FOO]", MT_SYNTAX_ERRORS},
        {"CUTOFF -3\n", "Non-negative weight expected", MT_SYNTAX_ERRORS},
        {"VARTYPE HN SIDE\n", "Field must be previously defined for VARTYPE", MT_SYNTAX_ERRORS},
        {"VAR HN 1 6 S\nVARTYPE HN BOTH\n", "VARTYPE must be NOFREQ or SIDE", MT_SYNTAX_ERRORS},
        {"VAR A B C D E F G H I J K L M N O P Q R S T U V\n", "Maximum number of operands exceeded",
         MT_SYNTAX_ERRORS},
        {"VAR ABCDEFGHIJKLMNOPQRSTUVWXYZABCDEFGHIJ 1 1 S\n", "Operand too large", MT_SYNTAX_ERRORS},
        // Columns and item counts the record layout cannot hold.
        {"VAR HN 0 6 S\n", "Column number zero not valid", MT_SYNTAX_ERRORS},
        {"ARRAY_ADJ A 1 2 26 S\n", "Number of items greater than 25 not valid", MT_SYNTAX_ERRORS},
        {"ARRAY_ADJ A 1 2 3 S\nMATCH ARRAY CHAR HN 0 A 0.9 0.1\n", "nAItems must be numeric [0]",
         MT_SYNTAX_ERRORS},
    };
    for (const auto& c : cases) {
        // Cleared so that a message from an earlier case cannot satisfy this one. The nonzero r
        // below shows that a failed load sets it to null itself.
        lib.printed.clear();
        _mtRuleHandle* r = reinterpret_cast<_mtRuleHandle*>(1);
        EXPECT_EQ(load(c.text, &r), c.code) << c.text;
        EXPECT_EQ(r, nullptr);
        EXPECT_TRUE(said(c.message)) << c.text << "\n" << lib.printed;
    }
    // The line form of the messages.
    lib.printed.clear();
    _mtRuleHandle* r = nullptr;
    load("VAR HN 1 6 S\n\nBAD LINE\n", &r);
    EXPECT_TRUE(said("*** ERROR *** *** LINE 3 *** Command not recognized\n    BAD LINE\n"));
}

TEST_F(MatcherFixture, RulesLimitsAndFiles) {
    std::string text;
    // 48 is the limit, so V0 to V47 load and V48 is one too many. The fields share column 1:
    // overlapping candidate fields are no error.
    for (int i = 0; i < 48; ++i)
        text += "VAR V" + std::to_string(i) + " 1 1 S\n";
    _mtRuleHandle* r = nullptr;
    ASSERT_EQ(load(text + "MATCH CHAR HN V0 0.9 0.1\n", &r), MT_OK);
    MTCH_mtFreeRules(&r);
    EXPECT_EQ(load(text + "VAR V48 1 1 S\n", &r), MT_NO_MEMORY);
    EXPECT_TRUE(said("*** FATAL ERROR ***"));
    EXPECT_TRUE(said("Too many VAR fields (max allowed: 48)"));
    EXPECT_EQ(MTCH_mtLoad(mt, "nosuch.mat", "K", nullptr, &r), MT_NO_RULES_FILE);
    qmWriteFile(dir.file("ok.mat"), "VAR HN 1 6 S\n");
    EXPECT_EQ(MTCH_mtLoad(mt, "ok.mat", "NOKEY", nullptr, &r), MT_BAD_KEY);
    EXPECT_EQ(MTCH_mtLoad(nullptr, "ok.mat", "K", nullptr, &r), MT_BAD_MATCHER);
    EXPECT_EQ(MTCH_mtLoad(mt, "ok.mat", "K", "/nonexistent/dir/msg.txt", &r), MT_MESSAGE_FILE);
    // Errors also go to the message file, and the parameter report.
    ASSERT_EQ(load("VAR HN 1 6 S\nMATCH CHAR HN HN 0.9 0.1\n", &r, dir.file("msg.txt").c_str()),
              MT_OK);
    PrintParams(r);
    MTCH_mtFreeRules(&r);
    std::string msg = qmReadFile(dir.file("msg.txt"));
    EXPECT_NE(msg.find("MATCH PARAMETERS"), std::string::npos);
    EXPECT_NE(msg.find("\n HN                       0.90     0.10     3.16    -3.16     0.00"),
              std::string::npos);
    load("FOO\n", &r, dir.file("msg2.txt").c_str());
    EXPECT_NE(qmReadFile(dir.file("msg2.txt")).find("Command not recognized"), std::string::npos);
    // Every allocation failure gives a clean code.
    for (long n = 1; n < 12; ++n) {
        lib.allocations = 0;
        lib.failAt = n;
        // A failed load must release its own blocks, which TearDown checks through the block
        // count.
        int rc = load("VAR HN 1 6 S\nMATCH CHAR HN HN 0.9 0.1\n", &r);
        lib.failAt = -1;
        if (rc == MT_OK)
            MTCH_mtFreeRules(&r);
        else
            EXPECT_EQ(rc, MT_NO_MEMORY);
    }
}

// Direct checks of the comparisons on records.
struct CmpCase {
    // e describes the rule: weights, missing-value codes, offsets and the numeric parameter p1. p
    // is state carried from one comparison to the next: run leaves side, agree, position and
    // keyMissing there, and LR_CHAR reads side back.
    qm::MtEntry e{};
    qm::MtParams p{};
    std::string key, cand;
    CmpCase() {
        e.agree = 316;
        e.disagree = -316;
        e.missing = 0;
        e.keyMissing = e.candMissing = 'S';
        e.mode = qm::MODE_NONE;
        p.century = 1900;
        p.pivot = 93;
        p.position = 50.0f;
    }
    void keyField(const std::string& v) {
        key = v;
        e.keyOff = 0;
        e.keyLen = static_cast<int16_t>(v.size());
    }
    void candFields(std::vector<std::string> vs) {
        // Fields are packed end to end: 100 and 200 give begins 0 and 3, lengths 3 and 3. Entries
        // past the count keep their values from an earlier call.
        cand.clear();
        for (size_t i = 0; i < vs.size(); ++i) {
            e.candBegin[i] = static_cast<int16_t>(cand.size());
            e.candLen[i] = static_cast<int16_t>(vs[i].size());
            cand += vs[i];
        }
    }
    int run(int kind) {
        // The records point into the strings, which may move when assigned, so they are built anew
        // for every run.
        qm::MtRecord k{key.data(), static_cast<int32_t>(key.size())};
        qm::MtRecord c{cand.data(), static_cast<int32_t>(cand.size())};
        return qm::FieldComparisons(kind, k, c, e, p);
    }
};

TEST(MatchCompare, CharacterKinds) {
    CmpCase c;
    // CHAR ignores trailing blanks but not case, and a blank key gives the missing weight, 0.
    // PREFIX compares over the shorter value: MAIN agrees with MAINE, while MAPLE and MAINE part
    // at the third letter.
    struct {
        const char* key;
        const char* cand;
        int kind;
        int weight;
    } cases[] = {
        {"MAIN  ", "MAIN", qm::MK_CHAR, 316},  {"MAIN", "MAINE", qm::MK_CHAR, -316},
        {"main", "MAIN", qm::MK_CHAR, -316},   {"      ", "MAIN", qm::MK_CHAR, 0},
        {"MAIN", "MAINE", qm::MK_PREFIX, 316}, {"MAPLE", "MAINE", qm::MK_PREFIX, -316},
    };
    for (const auto& t : cases) {
        c.keyField(t.key);
        c.candFields({t.cand});
        EXPECT_EQ(c.run(t.kind), t.weight) << t.key << " " << t.cand;
    }
    c.keyField("      ");
    c.candFields({"MAIN"});
    c.run(qm::MK_CHAR);
    EXPECT_EQ(c.p.keyMissing, 1);
    // Reverse swaps the outcome: MAIN against ELM differs, so it earns the agreement weight and
    // sets agree.
    c.e.reverse = 1;
    c.keyField("MAIN");
    c.candFields({"ELM "});
    EXPECT_EQ(c.run(qm::MK_CHAR), 316);
    EXPECT_EQ(c.p.agree, 1);
}

TEST(MatchCompare, UncertAndNumbers) {
    CmpCase c;
    c.e.agree = 400;
    c.e.disagree = -300;
    // p1 is the score at which the weight has fallen to full disagreement, on a scale up to 900.
    // The Jaro similarity of the two spellings is 17/18, or 850; that is 50 of the 200 steps down
    // from 900 to 700, so 400 - 700 * 50 / 200 = 225.
    c.e.p1 = 700;
    c.keyField("MARTHA");
    c.candFields({"MARHTA"});
    EXPECT_EQ(c.run(qm::MK_UNCERT), 225);
    c.e.p1 = 900;
    EXPECT_EQ(c.run(qm::MK_UNCERT), -300); // no division by zero
    c.e.agree = 300;
    c.e.disagree = -300;
    c.keyField("100");
    c.candFields({"101"});
    EXPECT_EQ(c.run(qm::MK_NUM), -150);
    c.candFields({"0  "});
    EXPECT_EQ(c.run(qm::MK_NUM), -300);
    c.candFields({"1x2"});
    EXPECT_EQ(c.run(qm::MK_NUM), 0);
    // Up to p1 the weight falls in p1 + 1 steps: a difference of 5 gives 300 + (-600 * 5) / 11 =
    // 300 - 272 = 28. A difference of 11 is past p1 and gives full disagreement.
    c.e.p1 = 10;
    c.keyField("20");
    c.candFields({"25"});
    EXPECT_EQ(c.run(qm::MK_PRORAT), 28);
    c.candFields({"31"});
    EXPECT_EQ(c.run(qm::MK_PRORAT), -300);
    c.e.p1 = 30;
    // The pair lies 20 minutes apart across midnight, inside the limit of 30. Taken as times of
    // one day it would be 1420 minutes apart and come out at -300.
    c.keyField("2350");
    c.candFields({"0010"});
    int w = c.run(qm::MK_TIME);
    EXPECT_GT(w, -300);
    EXPECT_LT(w, 300);
    // ABS has no slope: a difference of 4 agrees in full, one of 6 disagrees in full.
    c.e.p1 = 5;
    c.keyField("100");
    c.candFields({"104"});
    EXPECT_EQ(c.run(qm::MK_ABS), 300);
    c.candFields({"106"});
    EXPECT_EQ(c.run(qm::MK_ABS), -300);
    c.e.p1 = 10; // percent of the smaller value
    c.keyField("100");
    c.candFields({"105"});
    w = c.run(qm::MK_DELTA);
    EXPECT_GT(w, -300);
    EXPECT_LT(w, 300);
    c.e.p1 = 3;
    c.keyField("ABCD");
    c.candFields({"ABXD"});
    w = c.run(qm::MK_CNT);
    // One of four characters differs; with p1 = 3 that costs a quarter of the 600 span and leaves
    // 150.
    EXPECT_EQ(w, 300 + (-600 * 1) / 4);
}

TEST(MatchCompare, Dates) {
    CmpCase c;
    c.e.agree = 300;
    c.e.disagree = -300;
    // Five days are tolerated, so a day costs 600 / 6 = 100, and two days apart leaves 100.
    c.e.p1 = 5;
    c.keyField("20040301");
    c.candFields({"20040303"});
    int w = c.run(qm::MK_DATE8);
    EXPECT_EQ(w, 300 + (-600 * 2) / 6);
    // Leap days: 28 February to 1 March is two days in 2004, one in 2100.
    c.candFields({"20040228"});
    EXPECT_EQ(c.run(qm::MK_DATE8), 300 + (-600 * 2) / 6);
    c.keyField("21000301");
    c.candFields({"21000228"});
    EXPECT_EQ(c.run(qm::MK_DATE8), 300 + (-600 * 1) / 6);
    // 2000 is divisible by 400 and has a 29 February, unlike 2100.
    c.keyField("20000301");
    c.candFields({"20000228"});
    EXPECT_EQ(c.run(qm::MK_DATE8), 300 + (-600 * 2) / 6);
    qm::MtParams p{};
    // A two-digit year at the pivot falls in the given century, one past it in the century before:
    // 93 is 1993, 94 is 1894.
    p.century = 1900;
    p.pivot = 93;
    EXPECT_EQ(qm::FindDays(6, "931231", p) + 1, qm::FindDays(8, "19940101", p));
    EXPECT_EQ(qm::FindDays(6, "940101", p), qm::FindDays(8, "18940101", p));
    // Day 0 is 1 January 1800, and an unreadable date shares that value. 1800 was no leap year,
    // hence 365 a year later.
    EXPECT_EQ(qm::FindDays(8, "18000101", p), 0);
    EXPECT_EQ(qm::FindDays(8, "1800AB01", p), 0);
    EXPECT_EQ(qm::FindDays(8, "18010101", p), 365);
}

TEST(MatchCompare, AddressRanges) {
    CmpCase c;
    c.e.agree = 400;
    c.e.disagree = -400;
    c.e.mode = qm::MODE_ZERO_NUL;
    // The position is the percentage of the way from the first bound to the second, so 120 in 200
    // to 100 lies at 80, not 20. An odd number among even bounds fails INTERVAL_PAR with a
    // softened weight, (400 - 1200) / 4 = -200. Under ZERO_NUL a zero upper bound counts as
    // absent, which leaves 100 as a range of one number.
    struct {
        const char* key;
        const char* lo;
        const char* hi;
        int kind;
        int weight;
        float position;
    } cases[] = {
        {"150", "100", "200", qm::MK_INTERVAL_NO, 400, 50.0f},
        {"150", "200", "100", qm::MK_INTERVAL_NO, 400, 50.0f},
        {"120", "100", "200", qm::MK_INTERVAL_NO, 400, 20.0f},
        {"120", "200", "100", qm::MK_INTERVAL_NO, 400, 80.0f},
        {"151", "100", "200", qm::MK_INTERVAL_PAR, (400 - 1200) / 4, -1},
        {"100", "100", "0  ", qm::MK_INTERVAL_NO, 400, 50.0f},
    };
    for (const auto& t : cases) {
        c.keyField(t.key);
        c.candFields({t.lo, t.hi});
        c.p.position = 50.0f;
        EXPECT_EQ(c.run(t.kind), t.weight) << t.key << " " << t.lo << " " << t.hi;
        // A negative expected position means that the case does not check it.
        if (t.position >= 0) {
            EXPECT_FLOAT_EQ(c.p.position, t.position) << t.key << " " << t.lo << " " << t.hi;
        }
    }
    // Two ranges: the left agrees, the right fails on parity.
    c.keyField("151");
    c.candFields({"101", "199", "100", "198"});
    c.p.side = 0;
    EXPECT_EQ(c.run(qm::MK_D_INT), 400);
    EXPECT_EQ(c.p.side, 1);
    EXPECT_EQ(c.p.agree, 1);
    // LR_CHAR in BASED_PREV follows the side.
    CmpCase lr;
    // The side left by an earlier comparison chooses the field: 1 takes 59645, which agrees, 2
    // takes 59053, which does not, and 0 gives the missing weight. In rules, then, the comparison
    // that finds the side must come before the one that uses it. EITHER needs no side.
    lr.e.mode = qm::MODE_BASED_PREV;
    lr.keyField("59645");
    lr.candFields({"59645", "59053"});
    lr.p.side = 1;
    EXPECT_EQ(lr.run(qm::MK_LR_CHAR), 316);
    lr.p.side = 2;
    EXPECT_EQ(lr.run(qm::MK_LR_CHAR), -316);
    lr.p.side = 0;
    EXPECT_EQ(lr.run(qm::MK_LR_CHAR), 0);
    lr.e.mode = qm::MODE_EITHER;
    EXPECT_EQ(lr.run(qm::MK_LR_CHAR), 316);
}

TEST(MatchCompare, HelpersAndOverlap) {
    // N takes a negative number as missing, while X does not even count a blank field.
    EXPECT_TRUE(qm::CheckMissing('S', "   ", 3, 0));
    EXPECT_TRUE(qm::CheckMissing('Z', " 00", 3, 0));
    EXPECT_TRUE(qm::CheckMissing('9', "999", 3, 0));
    EXPECT_TRUE(qm::CheckMissing('N', "-1", 2, -1));
    EXPECT_FALSE(qm::CheckMissing('X', "   ", 3, 0));
    EXPECT_TRUE(qm::IsValidNum("12 A", 4));
    EXPECT_FALSE(qm::IsValidNum("12A", 3));
    EXPECT_TRUE(qm::IsValidNum("-5", 2));
    EXPECT_FALSE(qm::IsValidControlNum("1-5", 3));
    EXPECT_EQ(qm::ReadNum("  -42x", 6), -42);
    EXPECT_EQ(qm::RatedDisagreement(5, 0, 300, -300), -300);
    CmpCase c;
    // INT_TO_INT compares two intervals, so the key needs a second field, which keyField does not
    // set. 100 to 200 overlaps 150 to 300 and agrees, but does not meet 250 to 300.
    c.key = "0100";
    c.key += "0200";
    c.e.keyOff = 0;
    c.e.keyLen = 4;
    c.e.key2Off = 4;
    c.e.key2Len = 4;
    c.candFields({"0150", "0300"});
    EXPECT_EQ(c.run(qm::MK_INT_TO_INT), 316);
    c.candFields({"0250", "0300"});
    EXPECT_EQ(c.run(qm::MK_INT_TO_INT), -316);
    c.e.p1 = 10;
    c.candFields({"0103", "0204"});
    int w = c.run(qm::MK_DISTANCE);
    // The fields are taken as coordinates: differences of 3 and 4 give a straight-line distance of
    // 5, and 316 - 3160 / 11 leaves 29.
    EXPECT_EQ(w, 316 + (-632 * 5) / 11);
}

TEST(MatchCompare, Arrays) {
    CmpCase c;
    c.e.agree = 300;
    c.e.disagree = -300;
    c.e.missing = 0;
    c.e.keyItems = 3;
    c.e.candItems = 3;
    qm::MtItemTable t{};
    c.keyField("AAA"
               "BBB"
               "CCC");
    // Both halves of the table describe the same layout, offsets 0, 3 and 6 with length 3.
    for (int i = 0; i < 3; ++i) {
        t.v[0][i] = static_cast<int16_t>(3 * i);
        t.v[1][i] = 3;
        t.v[2][i] = static_cast<int16_t>(3 * i);
        t.v[3][i] = 3;
    }
    c.e.items = &t;
    c.e.itemKind = qm::MK_CHAR;
    c.candFields({"CCC"
                  "AAA"
                  "BBB"});
    c.e.candLen[0] = 3;
    qm::MtRecord k{c.key.data(), 9}, cand{c.cand.data(), 9};
    // Items are matched whatever their place in the array, so the shuffled list agrees in full.
    EXPECT_EQ(qm::ArrayComp(k, cand, c.e, c.p), 300);
    EXPECT_EQ(c.p.agree, 1);
    // AAA has no partner now: two of three items agree, which gives two thirds of 300. The record
    // is built again because the assignment may move the string.
    c.cand = "CCCXXXBBB";
    qm::MtRecord cand2{c.cand.data(), 9};
    EXPECT_EQ(qm::ArrayComp(k, cand2, c.e, c.p), 200);
    c.cand = "         ";
    qm::MtRecord cand3{c.cand.data(), 9};
    EXPECT_EQ(qm::ArrayComp(k, cand3, c.e, c.p), 0);
}

// Candidates scored by rules over key fields SN and ST.
struct RankFixture : MatcherFixture {
    _mtRuleHandle* r = nullptr;
    _CandHandle* list = nullptr;
    void SetUp() override {
        // The base part comes first, since loading rules and making a list need the open matcher.
        // The 19-byte record is SN in columns 1 to 10, ST in 11 to 14 and SIDE in 15 to 19.
        MatcherFixture::SetUp();
        ASSERT_EQ(load("VAR SN 1 10 S\nVAR ST 11 4 S\nVAR SIDE 15 5 S\n"
                       "MATCH CHAR SN SN 0.9 0.01\nMATCH CHAR ST ST 0.9 0.1\nVARTYPE SIDE SIDE\n",
                       &r),
                  MT_OK);
        ASSERT_EQ(MTCH_mtNewList(mt, 19, &list), MT_OK);
        MTCH_mkSet(mk, "K", "SN", "MAIN");
        MTCH_mkSet(mk, "K", "ST", "ST");
    }
    void TearDown() override {
        MTCH_mtFreeRules(&r);
        MatcherFixture::TearDown();
    }
    void add(const char* rec) { ASSERT_EQ(MTCH_mtNewCand(mt, list, rec), MT_OK); }
};

TEST_F(RankFixture, BestAndRanks) {
    // Records 2 and 3 agree on both fields, 1 on the name alone, 4 on the type alone. log2(0.9 /
    // 0.01) = 6.49 makes the name worth 649 against 316 for the type, so 1 ranks above 4.
    add("MAIN      AVE l    ");
    add("MAIN      ST  Left ");
    add("MAIN      ST  RIGHT");
    add("OAK       ST  X    ");
    _mtCaseHandle* c = nullptr;
    ASSERT_EQ(MTCH_mtMatch(mt, r, list, &c), MT_OK);
    char rec[20];
    short w;
    char side;
    float pos;
    // A negative number asks for a rank, a positive one for a place in the list. Records 2 and 3
    // tie, and the earlier one ranks first.
    ASSERT_EQ(MTCH_mtGetCand(mt, c, -1, rec, &w, &side, &pos), MT_OK);
    EXPECT_EQ(std::string(rec), "MAIN      ST  Left ");
    EXPECT_EQ(side, 'L');
    short best = w;
    ASSERT_EQ(MTCH_mtGetCand(mt, c, -2, rec, &w, &side, &pos), MT_OK);
    EXPECT_EQ(std::string(rec), "MAIN      ST  RIGHT");
    EXPECT_EQ(w, best);
    EXPECT_EQ(side, 'R');
    ASSERT_EQ(MTCH_mtGetCand(mt, c, -3, rec, &w, &side, &pos), MT_OK);
    EXPECT_EQ(std::string(rec).substr(0, 14), "MAIN      AVE ");
    EXPECT_EQ(side, 'L');
    short third = w;
    ASSERT_EQ(MTCH_mtGetCand(mt, c, -4, rec, &w, &side, &pos), MT_OK);
    EXPECT_LT(w, third);
    // The side comes from the first letter of the field, in either case; X is neither L nor R and
    // gives a blank.
    EXPECT_EQ(side, ' ');
    ASSERT_EQ(MTCH_mtGetCand(mt, c, 3, rec, &w, &side, &pos), MT_OK);
    EXPECT_EQ(std::string(rec), "MAIN      ST  RIGHT");
    EXPECT_EQ(MTCH_mtGetCand(mt, c, 0, rec, &w, &side, &pos), MT_BAD_NUMBER);
    EXPECT_EQ(MTCH_mtGetCand(mt, c, 5, rec, &w, &side, &pos), MT_NO_CANDIDATE);
    EXPECT_EQ(MTCH_mtGetCand(mt, c, -5, rec, &w, &side, &pos), MT_NO_CANDIDATE);
    // Filters.
    ASSERT_EQ(mtRange(c, best, -1), MT_OK);
    EXPECT_EQ(mtGetRange(c), 2);
    EXPECT_EQ(mtGetRange(c), 3);
    EXPECT_EQ(mtGetRange(c), -1);
    EXPECT_EQ(mtGetRange(c), -1);
    EXPECT_EQ(mtRange(c, 200, 100), MT_BAD_RANGE);
    // Field names are split at commas or blanks, values at backslashes, and the comparison ignores
    // case. There must be as many values as fields, so MAIN alone is refused.
    ASSERT_EQ(mtValue(c, "SN,ST", "main\\st"), MT_OK);
    EXPECT_EQ(MTCH_mtGetVal(mt, c), 2);
    EXPECT_EQ(MTCH_mtGetVal(mt, c), 3);
    EXPECT_EQ(MTCH_mtGetVal(mt, c), -1);
    EXPECT_EQ(mtValue(c, "SN,ST", "MAIN"), MT_BAD_VALUE_LIST);
    EXPECT_EQ(mtValue(c, "SN NOPE", "A\\B"), MT_UNDEFINED_FIELD);
    int count = 0;
    // The count is of distinct values: ST holds AVE and ST, and the pairs are MAIN AVE, MAIN ST
    // and OAK ST.
    ASSERT_EQ(mtCount(c, "ST", &count), MT_OK);
    EXPECT_EQ(count, 2);
    ASSERT_EQ(mtCount(c, "SN ST", &count), MT_OK);
    EXPECT_EQ(count, 3);
    EXPECT_EQ(MTCH_mtEndMatch(mt, &c), MT_OK);
    EXPECT_EQ(c, nullptr);
    EXPECT_EQ(MTCH_mtEndMatch(mt, &c), MT_BAD_CASE);
}

TEST_F(RankFixture, ListsAndCases) {
    // Block boundaries: 50 records, then 20 per block.
    for (int i = 1; i <= 75; ++i) {
        char rec[40];
        std::snprintf(rec, sizeof rec, "S%-9dST  L    ", i);
        add(rec);
    }
    _mtCaseHandle* c = nullptr;
    ASSERT_EQ(MTCH_mtMatch(mt, r, list, &c), MT_OK);
    char rec[20];
    short w;
    // 10 lies in the first block, 60 in the second (51 to 70), and 71 is the first record of the
    // third.
    ASSERT_EQ(MTCH_mtGetCand(mt, c, 10, rec, &w, nullptr, nullptr), MT_OK);
    EXPECT_EQ(std::string(rec, 3), "S10");
    ASSERT_EQ(MTCH_mtGetCand(mt, c, 60, rec, &w, nullptr, nullptr), MT_OK);
    EXPECT_EQ(std::string(rec, 3), "S60");
    ASSERT_EQ(MTCH_mtGetCand(mt, c, 71, rec, &w, nullptr, nullptr), MT_OK);
    EXPECT_EQ(std::string(rec, 3), "S71");
    // Ten cases at once, the eleventh refused.
    std::vector<_mtCaseHandle*> cases{c};
    for (int i = 1; i < 10; ++i) {
        _mtCaseHandle* more = nullptr;
        ASSERT_EQ(MTCH_mtMatch(mt, r, list, &more), MT_OK);
        cases.push_back(more);
    }
    _mtCaseHandle* eleventh = nullptr;
    EXPECT_EQ(MTCH_mtMatch(mt, r, list, &eleventh), MT_BAD_CASE);
    for (auto* k : cases)
        MTCH_mtEndMatch(mt, &k);
    ASSERT_EQ(MTCH_mtFreeCands(mt, &list), MT_OK);
    EXPECT_EQ(list, nullptr);
    _CandHandle* again = nullptr;
    ASSERT_EQ(MTCH_mtNewList(mt, 19, &again), MT_OK);
    _mtCaseHandle* empty = nullptr;
    EXPECT_EQ(MTCH_mtMatch(mt, r, again, &empty), MT_EMPTY_LIST);
    // An empty list still produces a case, which has to be ended like any other.
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(MTCH_mtGetCand(mt, empty, -1, rec, &w, nullptr, nullptr), MT_EMPTY_LIST);
    MTCH_mtEndMatch(mt, &empty);
    list = again;
    _CandHandle* bad = nullptr;
    EXPECT_EQ(MTCH_mtNewList(mt, 0, &bad), MT_BAD_RECORD_SIZE);
    std::vector<_CandHandle*> lists;
    int rc = MT_OK;
    // Stops at the first refusal, so the test asks for a limit within twelve more lists without
    // fixing its value.
    for (int i = 0; i < 12 && rc == MT_OK; ++i) {
        _CandHandle* l = nullptr;
        rc = MTCH_mtNewList(mt, static_cast<short>(30 + i), &l);
    }
    EXPECT_EQ(rc, MT_TOO_MANY_HANDLES);
    EXPECT_EQ(MTCH_mtFreeCands(mt, &bad), MT_BAD_LIST);
    std::string full(19, 'x');
    int n = 0;
    // The list starts empty, so n counts what it can hold: 32767, the largest signed 16-bit
    // number.
    while (MTCH_mtNewCand(mt, list, full.c_str()) == MT_OK)
        ++n;
    EXPECT_EQ(n, 32767);
    EXPECT_EQ(MTCH_mtNewCand(mt, list, full.c_str()), MT_LIST_FULL);
}

TEST_F(MatcherFixture, RulesWithoutComparisons) {
    _mtRuleHandle* r = nullptr;
    // Without a MATCH no weight is added, so both records score 0 and the tie goes to the first.
    ASSERT_EQ(load("VAR SN 1 10 S\n", &r), MT_OK);
    _CandHandle* l = nullptr;
    ASSERT_EQ(MTCH_mtNewList(mt, 10, &l), MT_OK);
    MTCH_mtNewCand(mt, l, "AAAAAAAAAA");
    MTCH_mtNewCand(mt, l, "BBBBBBBBBB");
    _mtCaseHandle* c = nullptr;
    ASSERT_EQ(MTCH_mtMatch(mt, r, l, &c), MT_OK);
    char rec[11];
    short w;
    ASSERT_EQ(MTCH_mtGetCand(mt, c, -1, rec, &w, nullptr, nullptr), MT_OK);
    EXPECT_EQ(w, 0);
    EXPECT_EQ(std::string(rec), "AAAAAAAAAA");
    MTCH_mtEndMatch(mt, &c);
    MTCH_mtFreeRules(&r);
}

// A sum of weights past 16 bits stays at the largest score instead of
// wrapping round to a negative one.
TEST_F(MatcherFixture, ScoreSumDoesNotWrap) {
    std::string dict = "\\FORMAT\\ SORT=N\n", rules;
    std::string rec;
    for (int i = 0; i < 20; ++i) {
        std::string f = "F" + std::string(1, static_cast<char>('A' + i));
        dict += f + " C 1 S\n";
        rules += "VAR " + f + " " + std::to_string(i + 1) + " 1 S\nMATCH CHAR " + f + " " + f +
                 " 0.999999 0.000001\n";
        rec += 'X';
    }
    qmWriteFile(dir.file("W.dct"), dict);
    ASSERT_EQ(mkDictLoad(mk, "W", "W", dir.file("W.dct").c_str()), MK_OK);
    MTCH_mkCopyFromString(mk, "W", rec.c_str());
    qmWriteFile(dir.file("w.mat"), rules);
    _mtRuleHandle* r = nullptr;
    ASSERT_EQ(MTCH_mtLoad(mt, "w.mat", "W", nullptr, &r), MT_OK);
    _CandHandle* l = nullptr;
    ASSERT_EQ(MTCH_mtNewList(mt, 20, &l), MT_OK);
    MTCH_mtNewCand(mt, l, rec.c_str());
    _mtCaseHandle* c = nullptr;
    ASSERT_EQ(MTCH_mtMatch(mt, r, l, &c), MT_OK);
    short w = 0;
    ASSERT_EQ(MTCH_mtGetCand(mt, c, -1, nullptr, &w, nullptr, nullptr), MT_OK);
    // log2(0.999999 / 0.000001) is about 19.93, so a field adds 1993 and twenty add 39860, past
    // 32767.
    EXPECT_EQ(w, 32767);
    MTCH_mtEndMatch(mt, &c);
    MTCH_mtFreeRules(&r);
}

TEST(MatcherCodes, Texts) {
    char text[64];
    MTCH_mtQueryCodeEnum(13, text);
    EXPECT_STREQ(text, "No records in candidate list");
    MTCH_mtQueryCodeEnum(28, text);
    EXPECT_STREQ(text, "Return code undefined");
}

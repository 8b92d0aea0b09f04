// The standardizer run time: pattern matching, tests, actions, positional
// operators, record input and output, instructions and output keys.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "MtchStanInternal.h"
#include "QmStanFiles.h"

using namespace qm;

namespace {

// The default table with a few one-letter classes of our own.
std::string table() {
    // The one-letter classes come in pairs (XA and XB are both X), so a test can ask for a class
    // and still tell from the result which token matched. STREET has the standard form ST, which
    // separates tests on a token's text from tests on its standard form.
    return QmStanFiles::defaultTable() +
           "XA XA X\nXB XB X\nXC XC X\nYA YA Y\nYB YB Y\nZA ZA Z\nSTREET ST T\n";
}

size_t count(const std::string& text, const std::string& part) {
    size_t n = 0;
    // The search restarts one character after each hit, so overlapping hits count too: "aa" is
    // found twice in "aaa".
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

// The usual command file: one process T and records passed in by the caller. Tests that need
// files, several lines or limits pass their own text to rules().
const char* kSpec = "STANDARDIZE T\nRECORD 200\nINTERACTIVE\n";

} // namespace

// gtest builds a new fixture for each test, so no handle or printed text passes from one test to
// the next. Within a test, rules() may be called again and again; later runs use the newest
// program, so fetch pointers into the handle again after each call.
struct StanRun : ::testing::Test, QmStanFiles {
    // Compiles the pattern file with our table; fails the test when it
    // does not compile.
    bool rules(const std::string& pattern, const std::string& spec = kSpec) {
        // EXPECT is used here because gtest's ASSERT macros need a function returning void. The
        // bool lets the caller stop its test with ASSERT_TRUE(rules(...)) before running a program
        // that did not compile.
        int rc = compile(pattern, spec, defaultDict(), table());
        EXPECT_EQ(rc, 0) << pattern << "\n" << printed();
        return rc == 0;
    }
    // Runs one record and gives the formatted record.
    std::string record(const std::string& text, int* rc = nullptr) {
        char rec[2048], out[2048], aux[512];
        // snprintf cuts the text to 2047 characters and ends it with a null, so a long text cannot
        // overrun the buffer.
        std::snprintf(rec, sizeof rec, "%s", text.c_str());
        short first = 1;
        // rec is passed twice, as the input text and as the last argument, and is read back
        // afterwards as the formatted record. This differs from run(), whose result lists the
        // output fields.
        int r = MTCH_asProcStanEx(h(), rec, out, sizeof out, aux, sizeof aux, &first, rec);
        if (rc)
            *rc = r;
        return rec;
    }
};

// ---------------------------------------------------------------- matching

TEST_F(StanRun, EmptyRecord) {
    ASSERT_TRUE(rules("**\nCOPY_S [1] {A1}\n"));
    // run() gives a non-zero return code in angle brackets, and otherwise the fields that were
    // set, as name=value with blanks between. An empty result therefore means success with no
    // field set.
    EXPECT_EQ(run(""), "<11>");
    EXPECT_EQ(run("MAIN"), "A1=MAIN");
}

// A standardizer kept for one record after another counts them up to the
// largest count and goes on standardizing.
TEST_F(StanRun, RecordsPastTheLargestCount) {
    ASSERT_TRUE(rules("**\nCOPY_S [1] {A1}\n"));
    // One below the limit: the first record brings the counter to INT32_MAX and the next two must
    // leave it there. A plain increment would overflow a signed integer, which is undefined in
    // C++.
    h()->recordCounter = INT32_MAX - 1;
    for (const char* text : {"MAIN", "MAIN ST", "N MAIN"}) {
        EXPECT_EQ(run(text), std::string("A1=") + text);
        EXPECT_EQ(h()->recordCounter, INT32_MAX);
    }
}

TEST_F(StanRun, MaxTokens) {
    // %-1^ takes the last number in the record. With the tokens numbered from 1, the copied value
    // shows how many were kept: N1=30 for 35 tokens.
    ASSERT_TRUE(rules("%-1^\nCOPY [1] {N1}\n"));
    std::string text;
    for (int i = 1; i <= 35; ++i)
        text += std::to_string(i) + " ";
    EXPECT_EQ(run(text), "N1=30");
    EXPECT_EQ(count(printed(), "MAX_TOKENS"), 1u);
    text.clear();
    for (int i = 1; i <= 30; ++i)
        text += std::to_string(i) + " ";
    // Printed text adds up over the runs, so it is emptied here to make the next count cover one
    // run.
    s().lib.printed.clear();
    EXPECT_EQ(run(text), "N1=30");
    // Exactly 30 tokens already bring the message although none is lost: it marks the limit being
    // reached, not passed.
    EXPECT_EQ(count(printed(), "MAX_TOKENS"), 1u);
    s().lib.printed.clear();
    EXPECT_EQ(run("1 2 3"), "N1=3");
    EXPECT_EQ(count(printed(), "MAX_TOKENS"), 0u);
}

TEST_F(StanRun, PatternsRunInFileOrder) {
    // A retype is seen by the patterns after it. Here MAIN becomes X before the X pattern is
    // tried; in the reverse order below, the X pattern has already failed when the retype happens.
    ASSERT_TRUE(rules("W\nRETYPE [1] X\nX\nCOPY [1] {A1}\n"));
    EXPECT_EQ(run("MAIN"), "A1=MAIN");
    ASSERT_TRUE(rules("X\nCOPY [1] {A1}\nW\nRETYPE [1] X\n"));
    EXPECT_EQ(run("MAIN"), "");
    // A match does not use up its tokens: the second pattern starts again at the first token and
    // matches MAIN too.
    ASSERT_TRUE(rules("W\nCOPY [1] {A1}\nW\nCOPY [1] {A2}\n"));
    EXPECT_EQ(run("MAIN"), "A1=MAIN A2=MAIN");
    // A pattern needing two T tokens is passed over with one.
    ASSERT_TRUE(rules("T | T\nCOPY [1] {A1}\nW | T\nCOPY [2] {A2}\n"));
    EXPECT_EQ(run("MAIN ST"), "A2=ST");
    EXPECT_EQ(run("ST ST"), "A1=ST");
}

TEST_F(StanRun, FloatingAndUniversalOperands) {
    // The leading * lets the pattern start at a later token. XA is followed by XB, not by a Y, so
    // the match moves on to XB and YA.
    ASSERT_TRUE(rules("*X | Y\nCOPY [1] {A1}\n"));
    EXPECT_EQ(run("XA XB YA"), "A1=XB");
    EXPECT_EQ(run("YA XA"), "");
    // The universal operand grows until the rest of the pattern fits. YA has the right class but
    // the wrong value, so ** takes it in as well and stops before YB.
    ASSERT_TRUE(rules("** | Y = \"YB\"\nCOPY_S [1] {A1}\nCOPY [2] {A2}\n"));
    EXPECT_EQ(run("XA YA XB YB"), "A1=XA YA XB A2=YB");
    // A universal operand last takes no token when none is left.
    ASSERT_TRUE(rules("W | T | **\nCOPY [1] {A1}\nCOPY_S [3] {A3}\n"));
    EXPECT_EQ(run("MAIN ST"), "A1=MAIN");
    EXPECT_EQ(run("MAIN ST XA YA"), "A1=MAIN A3=XA YA");
    // End of line as the last operand at the end of the record.
    ASSERT_TRUE(rules("W | T | n\nCOPY [1] {A1}\n"));
    EXPECT_EQ(run("MAIN ST"), "A1=MAIN");
    EXPECT_EQ(run("MAIN ST XA"), "");
    // End of field.
    ASSERT_TRUE(rules("W | $\nCOPY [1] {A1}\n"));
    EXPECT_EQ(run("MAIN"), "A1=MAIN");
    EXPECT_EQ(run("MAIN ST"), "");
}

TEST_F(StanRun, SubroutinesAndExit) {
    // Patterns are anchored at the first token unless floated.
    const char* pat =
        "W\nCALL S1\nEXIT\nW | T\nCOPY [2] {A2}\n\\SUB S1\nW\nCOPY [1] {A1}\n\\END_SUB\n";
    ASSERT_TRUE(rules(pat));
    // S1 sets A1 and returns to the action after CALL. The EXIT there ends the process before W |
    // T is tried, so A2 stays unset; the next program has no EXIT and sets both.
    EXPECT_EQ(run("MAIN ST"), "A1=MAIN");
    ASSERT_TRUE(rules("W\nCALL S1\nW | T\nCOPY [2] {A2}\n\\SUB S1\nW\nCOPY [1] {A1}\n\\END_SUB\n"));
    EXPECT_EQ(run("MAIN ST"), "A1=MAIN A2=ST");
    // RETURN inside a subroutine leaves its later patterns out.
    ASSERT_TRUE(rules("W\nCALL S1\nW | T\nCOPY [2] {A2}\n\\SUB S1\nW\nCOPY [1] {A1}\nRETURN\n"
                      "W\nCOPY [1] {A3}\n\\END_SUB\n"));
    EXPECT_EQ(run("MAIN ST"), "A1=MAIN A2=ST");
    // EXIT in main ends the process.
    ASSERT_TRUE(rules("W\nCOPY [1] {A1}\nEXIT\nW\nCOPY [1] {A2}\n"));
    EXPECT_EQ(run("MAIN"), "A1=MAIN");
}

// A broken program stops with code 34 and a message instead of running
// off its arrays; the first process's output stays written.
TEST_F(StanRun, BrokenProgramsStop) {
    // Process U needs class, pattern and dictionary files of its own, while rules() supplies those
    // of T. T runs first, so its result exists by the time U stops.
    write("U.CLS", table());
    write("U.PAT", "W\nCOPY [1] {B1}\n");
    write("U.DCT", "B1 C 20 S\n");
    ASSERT_TRUE(rules("W\nCOPY [1] {A1}\n",
                      "STANDARDIZE T\nSTANDARDIZE U\nRECORD 200\nINTERACTIVE\nOUTFILE out.txt\n"));
    AsProcess& u = h()->proc[1];
    // The number of U's first instruction is overwritten after compiling, so the error arises at
    // run time. T's program is left as it was.
    u.instr[0] = 999;
    EXPECT_EQ(s().run("MAIN"), 34);
    EXPECT_TRUE(said("Unknown pattern instruction 999"));
    EXPECT_EQ(s().field("A1"), "MAIN");
    // The output file is read back after the handle is closed. The pointer is then cleared so that
    // the closed handle is not used again.
    MTCH_asCloseStan(h());
    s().stan = nullptr;
    std::string out = qmReadFile(dir.file("out.txt"));
    EXPECT_EQ(out.substr(0, 4), "MAIN") << out;
    EXPECT_EQ(count(out, "\n"), 1u);
}

TEST_F(StanRun, MissingCallEntry) {
    ASSERT_TRUE(rules("W\nCALL S1\n\\SUB S1\nW\nCOPY [1] {A1}\n\\END_SUB\n"));
    ASSERT_EQ(h()->proc[0].ncalls, 1);
    // A call entry is found by the address of its CALL instruction, kept in jumpFromPC. No
    // instruction has the address -5, so the lookup fails and the run ends with code 34.
    h()->proc[0].calls[0].jumpFromPC = -5;
    EXPECT_EQ(s().run("MAIN"), 34);
    EXPECT_TRUE(said("subRoutine jumpFromPC not found"));
}

TEST_F(StanRun, EndlessProgramsStop) {
    ASSERT_TRUE(rules("W\nCOPY [1] {A1}\n"));
    // A start instruction whose fail address points at itself.
    AsProcess& p = h()->proc[0];
    // The record must be one that fails the pattern: ST is not a W, so the start instruction takes
    // its fail address and arrives at itself again. MAIN would match and leave the loop untested.
    p.fail[0] = 0;
    EXPECT_EQ(s().run("ST"), 34);
    EXPECT_TRUE(said("Pattern program stopped"));
}

// ------------------------------------------------------- values, conditions

TEST_F(StanRun, ValueLists) {
    // =T= compares the token's own text, so STREET is refused although its standard form ST is
    // listed. A plain = also accepts the standard form, and =A= looks at the standard form alone,
    // where STREET becomes ST and does not match.
    ASSERT_TRUE(rules("T =T= \"ST\",\"AVE\"\nCOPY [1] {A1}\n"));
    EXPECT_EQ(run("STREET"), "");
    EXPECT_EQ(run("ST"), "A1=ST");
    ASSERT_TRUE(rules("T = \"ST\",\"AVE\"\nCOPY [1] {A1}\n"));
    EXPECT_EQ(run("STREET"), "A1=STREET");
    ASSERT_TRUE(rules("T =A= \"STREET\"\nCOPY [1] {A1}\n"));
    EXPECT_EQ(run("STREET"), "");
    write("values.txt", "MAINSTREET\nOAK\n");
    ASSERT_TRUE(rules("W = @values.txt\nCOPY [1] {A1}\n"));
    EXPECT_EQ(run("MAIN"), "A1=MAIN");
    ASSERT_TRUE(rules("? = @values.txt\nCOPY [1] {A1}\n"));
    EXPECT_EQ(run("OAK"), "A1=OAK");
    EXPECT_EQ(run("ELM"), "");
    // Numbers are compared by value, so 012 equals 12. The comma makes a list and not a range,
    // which is why 13 is refused.
    ASSERT_TRUE(rules("^ = 12,14\nCOPY [1] {A1}\n"));
    EXPECT_EQ(run("012"), "A1=012");
    EXPECT_EQ(run("13"), "");
}

TEST_F(StanRun, Conditions) {
    ASSERT_TRUE(rules("W [{} = \"MAIN\" & {} = \"MAIN\"]\nCOPY [1] {A1}\n"));
    EXPECT_EQ(run("MAIN"), "A1=MAIN");
    ASSERT_TRUE(rules("W [{} = \"X\" & {} = \"MAIN\"]\nCOPY [1] {A1}\n"));
    EXPECT_EQ(run("MAIN"), "");
    ASSERT_TRUE(rules("W [{} = \"X\" | {} = \"MAIN\"]\nCOPY [1] {A1}\n"));
    EXPECT_EQ(run("MAIN"), "A1=MAIN");
    // Each picture letter stands for one character, n for a digit and c for a letter, and the
    // whole token must be covered. 1A2 fits ncn; 1A23 has one character too many and 1A one too
    // few.
    ASSERT_TRUE(rules("& [{} PICT = \"ncn\"]\nCOPY [1] {A1}\n"));
    EXPECT_EQ(run("1A2"), "A1=1A2");
    EXPECT_EQ(run("1A23"), "");
    EXPECT_EQ(run("1A"), "");
    ASSERT_TRUE(rules("^ [{} LEN = 3]\nCOPY [1] {A1}\n"));
    EXPECT_EQ(run("123"), "A1=123");
    EXPECT_EQ(run("12"), "");
    ASSERT_TRUE(rules("^ [{} > 10 & {} <= 20]\nCOPY [1] {A1}\n"));
    EXPECT_EQ(run("15"), "A1=15");
    EXPECT_EQ(run("25"), "");
    // Arithmetic; a division or remainder by zero makes the expression false.
    ASSERT_TRUE(rules("^ [{} / 2 = 6]\nCOPY [1] {A1}\n"));
    EXPECT_EQ(run("12"), "A1=12");
    ASSERT_TRUE(rules("^ [{} / 0 = 0]\nCOPY [1] {A1}\n"));
    EXPECT_EQ(run("12"), "");
    ASSERT_TRUE(rules("^ [{} % 0 = 0]\nCOPY [1] {A1}\n"));
    EXPECT_EQ(run("12"), "");
    ASSERT_TRUE(rules("^ [{} % 5 = 2]\nCOPY [1] {A1}\n"));
    EXPECT_EQ(run("12"), "A1=12");
    // A condition on a user variable set by an earlier pattern.
    ASSERT_TRUE(rules("W\nCOPY [1] v\nW | T [v = \"MAIN\"]\nCOPY [2] {A1}\n"));
    EXPECT_EQ(run("MAIN ST"), "A1=ST");
    EXPECT_EQ(run("OAK ST"), "");
}

TEST_F(StanRun, Soundex) {
    struct {
        const char* text;
        const char* code;
    } cases[] = {{"ROBERT", "R163"}, {"TYMCZAK", "T522"},  {"PFISTER", "P236"},
                 {"LEE", "L000"},    {"ASHCRAFT", "A226"}, {"10 MAIN ST", "10MA"}};
    for (const auto& c : cases) {
        char code[32] = {};
        Soundex(code, c.text);
        EXPECT_STREQ(code, c.code) << c.text;
    }
    // The post actions stand first in the file but run after the patterns, so they can read the A1
    // that COPY_S sets. RSOUNDEX codes the text from its end: SMITH is read as HTIMS, giving H352,
    // against S530 read forwards.
    ASSERT_TRUE(rules("\\POST_START\nRSOUNDEX {A1} {A2}\nSOUNDEX {A1} {A3}\n\\POST_END\n"
                      "**\nCOPY_S [1] {A1}\n"));
    EXPECT_EQ(run("SMITH"), "A1=SMITH A2=H352 A3=S530");
    // No field set: the post actions do not run.
    ASSERT_TRUE(rules("\\POST_START\nSOUNDEX {A1} {A3}\n\\POST_END\nT\nCOPY_S [1] {A1}\n"));
    EXPECT_EQ(run("MAIN"), "");
}

TEST_F(StanRun, CodeTexts) {
    char text[128];
    // Code 4 has no text of its own and is answered like the values -1 and 99. Code 11, which the
    // run time does return, has one.
    MTCH_asQueryCodeEnum(4, text);
    EXPECT_STREQ(text, "Return code undefined");
    MTCH_asQueryCodeEnum(-1, text);
    EXPECT_STREQ(text, "Return code undefined");
    MTCH_asQueryCodeEnum(99, text);
    EXPECT_STREQ(text, "Return code undefined");
    MTCH_asQueryCodeEnum(11, text);
    EXPECT_STRNE(text, "Return code undefined");
    // A null buffer is accepted and the call returns 0.
    EXPECT_EQ(MTCH_asQueryCodeEnum(11, nullptr), 0);
}

// ------------------------------------------------------------------ actions

TEST_F(StanRun, ConcatPrefixCopy) {
    ASSERT_TRUE(rules("W | T\nCOPY [1] {A1}\nCONCAT [2] {A1}\nCOPY [1] {A2}\nPREFIX [2] {A2}\n"));
    EXPECT_EQ(run("MAIN ST"), "A1=MAINST A2=STMAIN");
    // Over several tokens COPY joins the texts without blanks and COPY_S puts blanks between them.
    // COPY_A on the universal operand leaves A3 unset.
    ASSERT_TRUE(rules("**\nCOPY [1] {A1}\nCOPY_S [1] {A2}\nCOPY_A [1] {A3}\n"));
    EXPECT_EQ(run("MAIN ST"), "A1=MAINST A2=MAIN ST");
    ASSERT_TRUE(rules("T\nCOPY_A [1] {A1}\nCOPY [1] {A2}\n"));
    EXPECT_EQ(run("STREET"), "A1=ST A2=STREET");
    // (-n) takes the digits at the end of the text the action builds. COPY works on A1234 and
    // gives 1234; COPY_S works on "A12 34" and stops at the blank, giving 34.
    ASSERT_TRUE(rules("**\nCOPY [1](-n) {A1}\nCOPY_S [1](-n) {A2}\n"));
    EXPECT_EQ(run("A12 34"), "A1=1234 A2=34");
    // On 12AB, (n) takes the digits in front, (-c) the letters at the end, and (1:2) characters 1
    // to 2, counted from 1.
    ASSERT_TRUE(rules("**\nCOPY [1](n) {A1}\nCOPY [1](-c) {A2}\nCOPY [1](1:2) {A3}\n"));
    EXPECT_EQ(run("12AB"), "A1=12 A2=AB A3=12");
    // Literals.
    ASSERT_TRUE(rules("W\nCOPY \"lit\" {A1}\nCONCAT \"X\" {A1}\nPREFIX \"Y\" {A1}\n"));
    EXPECT_EQ(run("MAIN"), "A1=YLITX");
}

TEST_F(StanRun, UserVariables) {
    // MOVE empties the variable after copying it, so the COPY that follows sets no A2. The next
    // program uses COPY twice and sets both fields.
    ASSERT_TRUE(rules("W\nCOPY [1] v\nMOVE v {A1}\nCOPY v {A2}\n"));
    EXPECT_EQ(run("MAIN"), "A1=MAIN");
    ASSERT_TRUE(rules("W\nCOPY [1] v\nCOPY v {A1}\nCOPY v {A2}\n"));
    EXPECT_EQ(run("MAIN"), "A1=MAIN A2=MAIN");
    ASSERT_TRUE(
        rules("W | T\nCOPY [1] v\nCONCAT [2] v\nCOPY v {A1}\nPREFIX \"X\" v\nCOPY v {A2}\n"));
    EXPECT_EQ(run("MAIN ST"), "A1=MAINST A2=XMAINST");
    // Variables do not leak into the next record.
    ASSERT_TRUE(rules("W\nCOPY [1] v\n*^\nCOPY v {A1}\n"));
    EXPECT_EQ(run("MAIN 12"), "A1=MAIN");
    EXPECT_EQ(run("12"), "");
    // Field to field.
    ASSERT_TRUE(rules("W\nCOPY [1] {A1}\nCOPY {A1} {A2}\n"));
    EXPECT_EQ(run("MAIN ST"), "A1=MAIN A2=MAIN");
    // A long value is cut to the field's width.
    ASSERT_TRUE(rules("**\nCOPY_S [1] {A1}\n"));
    // A1 is 20 wide: ten letters, a blank and nine more letters fit, and the T is cut off.
    EXPECT_EQ(run("ABCDEFGHIJ KLMNOPQRST UVWXYZ"), "A1=ABCDEFGHIJ KLMNOPQRS");
}

TEST_F(StanRun, Retype) {
    ASSERT_TRUE(
        rules("?\nRETYPE [1] X \"NEW\"\nX | X | X\nCOPY [1] {A1}\nCOPY [2] {A2}\nCOPY [3] {A3}\n"));
    // The operand ? takes the whole run of words, and the retype gives each of them class X. The
    // new text goes to the first word; ELM and PINE keep theirs.
    EXPECT_EQ(run("OAK ELM PINE"), "A1=NEW A2=ELM A3=PINE");
    // The number before * limits the repeats: 2 retypes the first two numbers and leaves 3 as ^,
    // which the second pattern requires. In the next program 0 sets no limit, so all three become
    // X.
    ASSERT_TRUE(rules("2*^\nRETYPE [1] X\nX | X | ^\nCOPY [3] {A1}\n"));
    EXPECT_EQ(run("1 2 3"), "A1=3");
    ASSERT_TRUE(rules("0*^\nRETYPE [1] X\nX | X | X\nCOPY [3] {A1}\n"));
    EXPECT_EQ(run("1 2 3"), "A1=3");
    // A standard form given with the new text.
    ASSERT_TRUE(rules("?\nRETYPE [1] T \"STREET\" \"ST\"\nT\nCOPY_A [1] {A1}\nCOPY [1] {A2}\n"));
    EXPECT_EQ(run("STRT"), "A1=ST A2=STREET");
    // Retype to null removes the token from later patterns.
    ASSERT_TRUE(rules("*T\nRETYPE [1] 0\nW | $\nCOPY [1] {A1}\n"));
    EXPECT_EQ(run("MAIN ST"), "A1=MAIN");
}

TEST_F(StanRun, Conversions) {
    write("conv.tbl", "ST STREET\nRD ROAD\nN NORTH\n");
    // CONVERT_S looks for a table entry at the end of the word. MAINST is split into MAIN and ST;
    // the second part gets the text STREET and class T, so the next pattern finds two tokens where
    // there was one.
    ASSERT_TRUE(rules("?\nCONVERT_S [1] @conv.tbl TKN T\n? | T\nCOPY [1] {A1}\nCOPY [2] {A2}\n"
                      "COPY_A [2] {A3}\n"));
    EXPECT_EQ(run("MAINST"), "A1=MAIN A2=STREET A3=ST");
    // TEMP changes the operand for the actions of this pattern alone: the second pattern reads RD
    // again.
    ASSERT_TRUE(rules("?\nCONVERT [1] @conv.tbl TEMP\nCOPY [1] {A1}\n?\nCOPY [1] {A2}\n"));
    EXPECT_EQ(run("RD"), "A1=ROAD A2=RD");
    // The token changes; the operand's text of this pattern does not.
    ASSERT_TRUE(rules("?\nCONVERT [1] @conv.tbl TKN\nCOPY [1] {A1}\n?\nCOPY [1] {A2}\n"));
    EXPECT_EQ(run("RD"), "A1=RD A2=ROAD");
    // CONVERT_P splits at the front: N becomes NORTH with class D, and the rest, OAK, stays as a
    // word of its own.
    ASSERT_TRUE(rules("?\nCONVERT_P [1] @conv.tbl TKN D\nD | ?\nCOPY [1] {A1}\nCOPY [2] {A2}\n"));
    EXPECT_EQ(run("NOAK"), "A1=NORTH A2=OAK");
    // A field converted through a literal.
    ASSERT_TRUE(rules("W\nCOPY [1] {A1}\nCONVERT {A1} \"OTHER\"\n"));
    EXPECT_EQ(run("MAIN"), "A1=OTHER");
}

// --------------------------------------------------------------- positions

TEST_F(StanRun, FixedPositions) {
    // The position counts tokens of the operand's own class and passes over the others, so %2^ is
    // 34 even with MAIN between. Negative positions count from the right; there is no third
    // number, so %-3^ does not match.
    ASSERT_TRUE(rules("%2^\nCOPY [1] {A1}\n"));
    EXPECT_EQ(run("12 MAIN 34"), "A1=34");
    ASSERT_TRUE(rules("%-1^\nCOPY [1] {A1}\n"));
    EXPECT_EQ(run("12 MAIN 34"), "A1=34");
    ASSERT_TRUE(rules("%-2^\nCOPY [1] {A1}\n"));
    EXPECT_EQ(run("12 MAIN 34"), "A1=12");
    ASSERT_TRUE(rules("%-3^\nCOPY [1] {A1}\n"));
    EXPECT_EQ(run("12 MAIN 34"), "");
    // For ? the position counts runs of words, not single words. The number 12 ends the first run,
    // so %1? is ALPHA BETA and %2? is OAK.
    ASSERT_TRUE(rules("%1?\nCOPY_S [1] {A1}\n"));
    EXPECT_EQ(run("ALPHA BETA 12 OAK"), "A1=ALPHA BETA");
    ASSERT_TRUE(rules("%2?\nCOPY_S [1] {A1}\n"));
    EXPECT_EQ(run("ALPHA BETA 12 OAK"), "A1=OAK");
}

TEST_F(StanRun, FloatFromRight) {
    // # tries the rightmost start first and moves left. XB wins in the first record; in the
    // second, XB is followed by ZA, so the match falls back to XA and YA.
    ASSERT_TRUE(rules("#X | Y\nCOPY [1] {A1}\n"));
    EXPECT_EQ(run("XA YA XB YB"), "A1=XB");
    EXPECT_EQ(run("XA YA XB ZA"), "A1=XA");
    EXPECT_EQ(run("ZA ZA"), "");
}

TEST_F(StanRun, EndOfLinePositions) {
    const char* two = "STANDARDIZE T\nRECORD 200\nINTERACTIVE\nLINESINREC 2\n";
    // LINESINREC 2 keeps both lines in one record, and the first n is the break between them, so
    // the match is on the second line. A single line has no W after its end.
    ASSERT_TRUE(rules("%1 n | W | T\nCOPY [2] {A1}\n", two));
    EXPECT_EQ(run("OAK AVE\nMAIN ST"), "A1=MAIN");
    EXPECT_EQ(run("MAIN ST"), "");
    // A text ending in a line break: its last line is empty.
    ASSERT_TRUE(rules("%-2 n | W\nCOPY [2] {A1}\n"));
    EXPECT_EQ(run("MAIN ST\n"), "A1=MAIN");
    // %-1 n places the next operand at the start of the last line and %-2 n one line earlier.
    // After the trailing break the last line has no token, so W fails; without the break, MAIN ST
    // is itself the last line.
    ASSERT_TRUE(rules("%-1 n | W\nCOPY [2] {A1}\n"));
    EXPECT_EQ(run("MAIN ST\n"), "");
    EXPECT_EQ(run("MAIN ST"), "A1=MAIN");
    const char* three = "STANDARDIZE T\nRECORD 200\nINTERACTIVE\nLINESINREC 3\n";
    // Positions can follow one another: after the second line end, the first number is sought from
    // there, so the 5 and 6 of the earlier lines do not count.
    ASSERT_TRUE(rules("%2 n %1 ^\nCOPY [1] {A1}\n", three));
    EXPECT_EQ(run("5 A\n6 B\nMAIN 12 E 34"), "A1=12");
}

// ------------------------------------------------------------ input, output

TEST_F(StanRun, InteractiveTakesTheFirstLine) {
    ASSERT_TRUE(rules("**\nCOPY_S [1] {A1}\n"));
    EXPECT_EQ(run("MAIN ST\nOAK AVE"), "A1=MAIN ST");
}

TEST_F(StanRun, Items) {
    ASSERT_TRUE(rules("**\nCOPY_S [1] {A1}\n",
                      "STANDARDIZE T (1 2)\nRECORD 100\nINTERACTIVE\nDELIMITER ITEM COMMA\n"));
    // The formats are set after compiling and before the first record.
    MTCH_asSetNewFormats(h());
    int rc = -1;
    std::string rec = record("A,\"B,C\",D", &rc);
    EXPECT_EQ(rc, 0);
    // The first two items are kept and written with blanks between. The quotes are removed, and
    // the comma inside them does not divide the item.
    EXPECT_EQ(rec.substr(0, 6), "A B,C ") << "[" << rec << "]";
}

TEST_F(StanRun, CleanUpExpandsTabs) {
    ASSERT_TRUE(
        rules("**\nCOPY_S [1] {A1}\n", "STANDARDIZE T\nRECORD 100\nINTERACTIVE\nCLEANUPINPUT\n"));
    std::string rec = record("ABC\tD");
    // The tab is filled up to the next multiple of eight: three letters and five blanks make
    // eight, and D is the ninth character.
    EXPECT_EQ(rec.substr(0, 9), "ABC     D") << "[" << rec << "]";
}

TEST_F(StanRun, TestCount) {
    ASSERT_TRUE(rules("**\nCOPY_S [1] {A1}\n", "STANDARDIZE T\nRECORD 100\nINTERACTIVE\nTEST 2\n"));
    EXPECT_EQ(run("A"), "A1=A");
    EXPECT_EQ(run("B"), "A1=B");
    // TEST 2 ends the run after two records, so the third call returns 11, the same code as an
    // empty input. The text printed with it depends on whether the caller marks the call as the
    // first one.
    EXPECT_EQ(run("C"), "<11>");
    // The wrapper's calls are all first calls.
    EXPECT_TRUE(said("input file is empty"));
    char rec[256] = "D", out[512], aux[64];
    // Zero marks a later call, which run() does not do; the end is then reported as the TEST limit
    // and not as an empty file.
    short first = 0;
    EXPECT_EQ(MTCH_asProcStanEx(h(), rec, out, sizeof out, aux, sizeof aux, &first, rec), 11);
    EXPECT_TRUE(said("Number of records processed == TEST"));
}

TEST_F(StanRun, FieldPastTheRecord) {
    // A field of 100 characters from column 5 would reach column 104 of a 100-character record. It
    // is cut at the record's end, and the first four characters are left out.
    ASSERT_TRUE(rules("**\nCOPY_S [1] {A1}\n", "STANDARDIZE T (5 100)\nRECORD 100\nINTERACTIVE\n"));
    EXPECT_EQ(run("1234MAIN"), "A1=MAIN");
}

TEST_F(StanRun, OutputRecordsArePadded) {
    ASSERT_TRUE(rules("**\nCOPY_S [1] {A1}\n",
                      "STANDARDIZE T\nRECORD 100\nINTERACTIVE\nOUTFILE out.txt\nOUTRECORD 80\n"));
    EXPECT_EQ(run("MAIN"), "A1=MAIN");
    EXPECT_EQ(run("OAK"), "A1=OAK");
    MTCH_asCloseStan(h());
    s().stan = nullptr;
    std::string out = qmReadFile(dir.file("out.txt"));
    // Each record is filled up to 80 characters and ends with a line break, so the second one
    // starts at offset 81.
    ASSERT_EQ(out.size(), 2u * 81u) << out;
    EXPECT_EQ(out[80], '\n');
    EXPECT_EQ(out.substr(0, 4), "MAIN");
    EXPECT_EQ(out.substr(81, 3), "OAK");
}

TEST_F(StanRun, FileInput) {
    write("in.txt", "MAIN ST\nOAK AVE\n\nELM\n");
    ASSERT_TRUE(
        rules("**\nCOPY_S [1] {A1}\n", "STANDARDIZE T\nRECORD 100\nINFILE in.txt\nSKIP 1\n"));
    char rec[1100] = "", raw[1100] = "";
    int skipped = 0;
    // The order matters: open the file, skip the leading records, then run. SKIP 1 passes over
    // MAIN ST, so the first run reads OAK AVE.
    ASSERT_EQ(openInputFile(h()), 0);
    EXPECT_EQ(skipRecords(h(), rec, raw, &skipped), 0);
    EXPECT_EQ(skipped, 1);
    std::string seen;
    // Three records are left, so six rounds are enough to reach the end code 11, while a run time
    // that did not report the end would still stop the loop.
    for (int i = 0; i < 6; ++i) {
        int rc = s().run("");
        if (rc != 0) {
            seen += "<" + std::to_string(rc) + ">";
            if (rc == 11)
                break;
            continue;
        }
        // The bar is added even for an empty field, so the blank line shows up as a second bar
        // after OAK AVE.
        seen += s().field("A1") + "|";
    }
    // The blank line is a record of a line break alone.
    EXPECT_EQ(seen, "OAK AVE||ELM|<11>");
}

TEST_F(StanRun, OutputLength) {
    ASSERT_TRUE(rules("**\nCOPY_S [1] {A1}\n"));
    // Three fields of 20 characters and one of 6: 3 * 20 + 6 = 66.
    EXPECT_EQ(MTCH_asOutputLength(h()), 66);
    EXPECT_EQ(MTCH_asOutputLength(nullptr), 0);
}

// -------------------------------------------------------- instructions, keys

TEST_F(StanRun, InstructionLayout) {
    ASSERT_TRUE(rules("W\nCOPY [1] {A1}\n"));
    const AsProcess& p = h()->proc[0];
    ASSERT_EQ(p.instr[0], IC_START_FIRST);
    // With a single pattern the fail address of the start instruction leads straight to the end of
    // the program.
    int end = p.fail[0];
    ASSERT_GT(end, 0);
    ASSERT_LT(end, p.ninstr);
    EXPECT_EQ(p.instr[end], IC_END);
    // After the loop this is one past the last non-zero instruction, so the check below asks for
    // at least 100 zero slots behind the program.
    int written = 0;
    for (int i = 0; i < p.ninstr; ++i)
        if (p.instr[i])
            written = i + 1;
    EXPECT_GE(p.ninstr, written + 100);
    // Fail addresses: the last pattern of main at its 300, others at the
    // next pattern's start; a subroutine's last pattern at its 196.
    ASSERT_TRUE(rules("W\nCOPY [1] {A1}\nT\nCALL S1\n\\SUB S1\nT\nCOPY [1] {A2}\n\\END_SUB\n"));
    const AsProcess& q = h()->proc[0];
    int next = q.fail[0];
    EXPECT_EQ(q.instr[next], IC_START);
    int last = q.fail[next];
    EXPECT_EQ(q.instr[last], IC_END);
    ASSERT_EQ(q.ncalls, 1);
    int sub = q.calls[0].target;
    EXPECT_EQ(q.instr[sub], IC_START);
    // Subroutine code lies behind the end of main, so main cannot run into it without a CALL.
    EXPECT_GT(sub, last);
    EXPECT_EQ(q.instr[q.fail[sub]], IC_RETURN);
    EXPECT_EQ(q.instr[q.calls[0].jumpFromPC], IC_CALL);
    // A last universal operand: advance to the next slot, then 190.
    ASSERT_TRUE(rules("W | **\nCOPY [1] {A1}\n"));
    const AsProcess& r = h()->proc[0];
    bool found = false;
    for (int i = 0; i + 1 < r.ninstr; ++i)
        if (r.instr[i] == IC_ADVANCE && r.instr[i + 1] == IC_UNIVERSAL_LAST) {
            // When no token is left, the fail address leads on to the universal operand itself and
            // not out of the pattern. This is how W | ** can match a record of one token.
            EXPECT_EQ(r.fail[i], i + 1);
            found = true;
        }
    EXPECT_TRUE(found);
}

TEST_F(StanRun, OutputKeys) {
    ASSERT_TRUE(rules("**\nCOPY_S [1] {A1}\n"));
    // buildOutKeysStruct allocates the structure and the caller releases it with
    // freeOutKeysStruct.
    asOutKey* keys = nullptr;
    ASSERT_EQ(buildOutKeysStruct(h(), &keys), 0);
    EXPECT_EQ(getOutKeysNumberOfFields(keys), 4);
    char name[3], type[3];
    short off = -1, len = -1;
    // Fields are numbered from 1, so with four fields both 0 and 5 are refused.
    EXPECT_EQ(getOutKeysFieldDef(keys, 0, name, type, &off, &len), 1);
    EXPECT_EQ(getOutKeysFieldDef(keys, 5, name, type, &off, &len), 1);
    ASSERT_EQ(getOutKeysFieldDef(keys, 2, name, type, &off, &len), 0);
    EXPECT_STREQ(name, "A2");
    EXPECT_EQ(off, 20);
    EXPECT_EQ(len, 20);
    ASSERT_EQ(getOutKeysFieldDef(keys, 4, name, type, &off, &len), 0);
    EXPECT_STREQ(name, "N1");
    EXPECT_EQ(type[0], 'N');
    // N1 follows three fields of 20 characters each, hence offset 60.
    EXPECT_EQ(off, 60);
    EXPECT_EQ(len, 6);
    printOutKeysStruct(s().lib.h, keys);
    EXPECT_TRUE(said("T\n"));
    freeOutKeysStruct(s().lib.h, keys);
    // Eight bytes that are not a handle: the call must refuse them from their content, without
    // reading further than the array goes.
    char bad[8] = "NOPE";
    EXPECT_EQ(buildOutKeysStruct(reinterpret_cast<_asStanHandle*>(bad), &keys), 1);
}

TEST_F(StanRun, ProcessInput) {
    write("ADDR.CLS", table());
    // {ADDR} is the input of the process of that name. COPY joins its tokens without a blank,
    // giving MAINST.
    write("ADDR.PAT", "W\nCOPY [1] {A1}\nCOPY {ADDR} {A2}\n");
    write("ADDR.DCT", defaultDict());
    write("a.stn", "STANDARDIZE ADDR (1 20)\nRECORD 100\nINTERACTIVE\n");
    QmStandardizer st(dir.path(), "a.stn", "ADDR");
    ASSERT_EQ(st.compileResult, 0) << st.lib.printed;
    EXPECT_EQ(st.run("MAIN ST"), 0);
    EXPECT_EQ(st.fields(), "A1=MAIN A2=MAINST");
}

// ------------------------------------------------------ bounded buffers

// Address texts and rule values longer than the run time's buffers are cut
// to them: token texts to 39 characters, operand texts to 199, standard
// forms to 25, user variables to 39.
TEST_F(StanRun, LongTextsAreBounded) {
    // A1 is as wide as the longest operand text and A2 wider than a user variable, so the lengths
    // measured below come from the buffers and not from the fields.
    std::string dict = "\\FORMAT\\ SORT=N\nA1 C 199 S\nA2 C 100 S\nA3 C 100 S\nN1 N 6 S\n";
    std::string word(300, 'Q');
    ASSERT_EQ(compile("**\nCOPY_S [1] {A1}\n", kSpec, dict, table()), 0) << printed();
    EXPECT_EQ(run(word), "A1=" + std::string(39, 'Q'));
    // Twenty-five tokens of 39 characters: the operand text stops at 199.
    std::string many;
    for (int i = 0; i < 25; ++i)
        many += std::string(39, static_cast<char>('A' + i % 26)) + " ";
    ASSERT_EQ(
        compile("**\nCOPY [1] {A1}\nCOPY [1] v\nCONCAT [1] v\nCOPY v {A2}\n", kSpec, dict, table()),
        0)
        << printed();
    ASSERT_EQ(s().run(many), 0);
    EXPECT_EQ(s().field("A1").size(), 199u);
    // v is already full after the COPY, so the CONCAT adds nothing to it.
    EXPECT_EQ(s().field("A2").size(), 39u);
    // A standard form taken from a variable stops at 25.
    ASSERT_EQ(compile("?\nCOPY [1] v\nRETYPE [1] T v v\nT\nCOPY_A [1] {A1}\nCOPY [1] {A2}\n", kSpec,
                      dict, table()),
              0)
        << printed();
    std::string w39(39, 'K');
    // The retype takes both the new text and the standard form from v. The standard form is cut to
    // 25 characters while the token's text keeps all 39.
    EXPECT_EQ(run(w39), "A1=" + std::string(25, 'K') + " A2=" + w39);
    // A split token whose replacement is as long as a token may be.
    std::string repl(39, 'R');
    write("conv.tbl", "ST " + repl + "\n");
    ASSERT_EQ(compile("?\nCONVERT_S [1] @conv.tbl TKN T\n? | T\nCOPY [1] {A1}\nCOPY [2] {A2}\n",
                      kSpec, dict, table()),
              0)
        << printed();
    // 37 letters and ST make 39 characters, the longest token, so the suffix is still there to be
    // split off.
    EXPECT_EQ(run(std::string(37, 'M') + "ST"), "A1=" + std::string(37, 'M') + " A2=" + repl);
    // Literals: a 127-character literal is kept, a longer one refused.
    std::string lit(127, 'L');
    ASSERT_EQ(compile("W\nCOPY \"" + lit + "\" {A1}\n", kSpec, dict, table()), 0) << printed();
    EXPECT_EQ(run("MAIN"), "A1=" + lit);
    // One more L makes 128 characters, and the compile fails with code 1 instead of cutting the
    // literal.
    EXPECT_EQ(compile("W\nCOPY \"" + lit + "L\" {A1}\n", kSpec, dict, table()), 1);
    EXPECT_TRUE(said("string too long"));
}

TEST_F(StanRun, LongFilePathsAreRefused) {
    std::string name = std::string(60, 'v') + ".txt";
    // The file does exist, so the refusals below come from the length of its name, 64 characters,
    // and not from a missing file.
    write(name, "MAIN\n");
    EXPECT_EQ(compile("W = @" + name + "\nCOPY [1] {A1}\n", kSpec, defaultDict(), table()), 1);
    EXPECT_TRUE(said("string too long"));
    EXPECT_EQ(compile("?\nCONVERT [1] @" + name + " TKN\n", kSpec, defaultDict(), table()), 1);
    // Command-file words past 61 characters.
    EXPECT_EQ(compile("**\nCOPY_S [1] {A1}\n", "STANDARDIZE T\nRECORD 200\nINFILE " + name + "\n",
                      defaultDict(), table()),
              1);
    EXPECT_TRUE(said("Operand too large"));
}

TEST_F(StanRun, ManyTokensAndLongRecords) {
    ASSERT_TRUE(rules("**\nCOPY_S [1] {A1}\n", "STANDARDIZE T\nRECORD 1024\nINTERACTIVE\n"));
    std::string text;
    for (int i = 0; i < 150; ++i)
        text += "AB ";
    // The number of tokens is cut first and the field's width after that: seven AB with six blanks
    // fill the 20 characters of A1.
    EXPECT_EQ(run(text), "A1=AB AB AB AB AB AB AB");
    EXPECT_EQ(count(printed(), "MAX_TOKENS"), 1u);
    // More than 200 tokens: the tokenizer refuses the field.
    EXPECT_EQ(run(std::string(900, '-')), "<12>");
    EXPECT_TRUE(said("Too many tokens were encountered in input string"));
    // A line past 1023 characters is refused.
    s().lib.printed.clear();
    EXPECT_EQ(run(std::string(1100, 'A')), "<11>");
    EXPECT_TRUE(said("too many chars in input record set"));
    // Bytes of every value.
    std::string bytes;
    // The loop starts at 1 because a zero byte would end the text where it is handled as a C
    // string.
    for (int c = 1; c < 256; ++c)
        bytes += static_cast<char>(c);
    // No result is compared here: the run has to come back without crashing, whatever it makes of
    // these bytes.
    run(bytes);
}

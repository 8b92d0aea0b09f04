/*
 * Tests the compile step that turns a command file and its companion table, pattern and dictionary
 * files into a standardizer handle. The fixture writes the files of a process called T, runs the
 * compile and keeps the handle and the printed text, so a test checks either the parsed structures
 * or the message that explains a refusal. compile takes the pattern text first, then the command
 * file, dictionary and token table where the defaults will not do. A refused compile leaves a null
 * handle, so the return code has to be checked before the structures are read.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "MtchTable.h"
#include "QmStanFiles.h"

using qm::processError;

namespace {
// The smallest useful pattern file: ** takes all tokens of the input, and COPY_S writes them to A1
// with a space between words, so MAIN ST arrives as MAIN ST.
const char* kCopyAll = "**\nCOPY_S [1] {A1}\n";
}

struct StanCompile : ::testing::Test, QmStanFiles {};

TEST_F(StanCompile, CompanionFileNames) {
    struct {
        const char* name;
        const char* ext;
    } cases[] = {{"ADDR", ".CLS"}, {"addr", ".cls"}, {"Addr1", ".cls"}, {"aDDR2", ".CLS"}};
    // The extensions follow the case of the process name, and the first letter does not settle it:
    // Addr1 looks for .cls, aDDR2 for .CLS. Files are written under the expected spelling, so a
    // wrong choice fails to open where file names are case-sensitive, and the path checks catch it
    // elsewhere.
    for (const auto& c : cases) {
        std::string n = c.name;
        bool up = c.ext[1] == 'C';
        std::string cls = n + c.ext;
        std::string pat = n + (up ? ".PAT" : ".pat");
        std::string dct = n + (up ? ".DCT" : ".dct");
        write(cls, defaultTable());
        write(pat, kCopyAll);
        write(dct, defaultDict());
        write("x.stn", "STANDARDIZE " + n + " (1 30)\nRECORD 30\nINTERACTIVE\n");
        QmStandardizer s(dir.path(), "x.stn", n);
        EXPECT_EQ(s.compileResult, 0) << n << "\n" << s.lib.printed;
        ASSERT_NE(s.stan, nullptr);
        EXPECT_EQ(std::string(s.stan->proc[0].clsPath), cls);
        EXPECT_EQ(std::string(s.stan->proc[0].dictPath), dct);
    }
}

TEST_F(StanCompile, Formats) {
    // (1-10) gives first and last column, while (5 3) further down is a start and a length; both
    // stored widths include the extra separator.
    ASSERT_EQ(compile(kCopyAll, "STANDARDIZE T (1-10)\nRECORD 100\n"), 0) << printed();
    EXPECT_EQ(h()->formats[1].startCol, 1);
    EXPECT_EQ(h()->formats[1].width, 11); // one more for the separator
    ASSERT_EQ(compile(kCopyAll, "STANDARDIZE T (5 3)\nRECORD 100\n"), 0);
    EXPECT_EQ(h()->formats[1].startCol, 5);
    EXPECT_EQ(h()->formats[1].width, 4);
    ASSERT_EQ(compile(kCopyAll, "STANDARDIZE T LINE 2-3 (1 40)\nRECORD 100\nLINESINREC 3\n"), 0);
    EXPECT_EQ(h()->formats[1].firstLine, 2);
    EXPECT_EQ(h()->formats[1].lastLine, 3);
    EXPECT_EQ(h()->formatEnd, 1);
    // Two separate LINE words make two entries, where the span 2-3 above made one. The first has
    // no columns of its own and keeps width 0. Entries are numbered from 1, so formatEnd is both
    // the last index and the count.
    ASSERT_EQ(compile(kCopyAll, "STANDARDIZE T LINE 2 LINE 3 (1 5)\nRECORD 100\nLINESINREC 3\n"),
              0);
    EXPECT_EQ(h()->formatEnd, 2);
    EXPECT_EQ(h()->formats[1].firstLine, 2);
    EXPECT_EQ(h()->formats[1].width, 0);
    EXPECT_EQ(h()->formats[2].firstLine, 3);
    EXPECT_EQ(h()->formats[2].startCol, 1);
    ASSERT_EQ(compile(kCopyAll, "STANDARDIZE T (1 5) \"AB\" NEWLINE (9 2)\nRECORD 100\n"), 0);
    EXPECT_STREQ(h()->formats[2].literal, "AB");
    EXPECT_STREQ(h()->formats[3].literal, "\n");
    EXPECT_EQ(h()->formats[1].next, 2);
    // Counted from 1, entry 4 starts after 5 + 1 columns, two literal characters + 1 and a newline
    // + 1: position 12.
    EXPECT_EQ(h()->formats[4].recPos, 1 + 6 + 3 + 2);
}

TEST_F(StanCompile, CommandFileErrors) {
    // Several cases are about order rather than spelling: MOVE needs an AUXOUTFILE before it, and
    // PROCESSORDER has to come after the last STANDARDIZE.
    struct {
        const char* spec;
        short message;
        const char* text;
    } cases[] = {
        {"STANDARDIZE T \" x\"\nRECORD 10\n", 12, "illegal char (e.g. space)"},
        {"STANDARDIZE T \"AB\nRECORD 10\n", 13, "missing closing quote"},
        {"STANDARDIZE A (1 2) (3 4) (5 6) (7 8)\nSTANDARDIZE B (1 1) (2 2) (3 3) (4 4)\n"
         "STANDARDIZE C (5 5) (6 6)\nRECORD 10\n",
         8, "Maximum number of formats exceeded"},
        {"STANDARDIZE T A B C D E F G H I J K L M N O P Q R S T U V\nRECORD 10\n", 6,
         "Maximum number of operands exceeded"},
        {"STANDARDIZE T\nINFILE "
         "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA\nRECORD 10\n",
         7, "Operand too large"},
        {"STANDARDIZE T\nRECORD 1025\n", 37, "specified record size is too large"},
        {"STANDARDIZE T\n", 39, "RECORD command missing"},
        {"STANDARDIZE T\nRECORD 12A\n", 10, "Non-negative numeric operand expected"},
        {"STANDARDIZE T\nRECORD 10\nTYPE EBCDIC\n", 17, "TYPE must be ASCII, UNIX or BINARY"},
        {"STANDARDIZE T\nRECORD 10\nINFILE a b\n", 16, "only one operand permitted"},
        {"STANDARDIZE T\nRECORD 10\nKEYORDER A B C D\n", 21, "KEYORDER: num key names too large"},
        {"STANDARDIZE T\nRECORD 10\nMOVE {A1}\n", 18, "MOVE commands must follow AUXOUTFILE"},
        {"STANDARDIZE T\nRECORD 10\nAUXOUTFILE aux.txt\nMOVE {QQ}\n", 42,
         "bad matchKey name in MOVE"},
        {"STANDARDIZE T\nRECORD 10\nAUXOUTFILE aux.txt\nMOVE {A1} {A2}\n", 5,
         "Too many total MOVE args"},
        {"STANDARDIZE T\nRECORD 10\nAUXOUTFILE aux.txt\nMOVE {A1} \n", 4,
         "Unrecognized arg for MOVE"},
        {"STANDARDIZE T\nSEPLIST ()\nRECORD 10\n", 33, "Arg to SEPLIST must be a quoted string"},
        {"STANDARDIZE T\nSEPLIST \" ()-/,#&;:ABCDEFGHIJKLMN\"\nRECORD 10\n", 34,
         "Too many chars in SEPLIST string"},
        {"STANDARDIZE T\nRECORD 10\nFROBNICATE\n", 36, "unrecognized command"},
        {"STANDARDIZE T\nRECORD 10\nDELIMITER LINE X\nDELIMITER RECORD Y\n", 38,
         "cannot have both DELIMITER LINE and DELIMITER RECORD"},
        {"STANDARDIZE T\nRECORD 10\nPROCESSFILE NOPE X\n", 22, "Process name not found"},
        {"STANDARDIZE T\nRECORD 10\nPROCESSORDER T\nSTANDARDIZE U\n", 30,
         "PROCESSORDER must follow all STANDARDIZE"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(compile(kCopyAll, c.spec), 1) << c.spec;
        EXPECT_TRUE(said(c.text)) << c.spec << "\n" << printed();
        EXPECT_EQ(h(), nullptr);
    }
    // The line form: label, line number, text, and the line as read.
    EXPECT_EQ(compile(kCopyAll, "STANDARDIZE T\nRECORD 10\nINFILE a b\n"), 1);
    EXPECT_TRUE(said("*** ERROR *** *** LINE 3 *** Invalid Command, only one operand permitted\n"
                     "    INFILE a b\n"));
    EXPECT_TRUE(said("**** Compilation terminated due to errors ****"));
    // The plain form.
    EXPECT_EQ(compile(kCopyAll, "STANDARDIZE T\nRECORD 10\nFROBNICATE\n"), 1);
    EXPECT_TRUE(said("unrecognized command\n"));
    EXPECT_FALSE(said("LINE 3 *** unrecognized"));
}

TEST_F(StanCompile, Delimiters) {
    ASSERT_EQ(compile(kCopyAll, "STANDARDIZE T\nRECORD 10\nDELIMITER ITEM ;\n"), 0) << printed();
    EXPECT_EQ(h()->delimItem, ';');
    ASSERT_EQ(compile(kCopyAll, "STANDARDIZE T\nRECORD 10\nDELIMITER ITEM TAB\n"), 0);
    EXPECT_EQ(h()->delimItem, '\t');
    // A letter given as delimiter is stored in upper case; TAB and COMMA are words that stand for
    // the character.
    ASSERT_EQ(compile(kCopyAll, "STANDARDIZE T\nRECORD 10\nDELIMITER LINE x\n"), 0);
    EXPECT_EQ(h()->delimLine, 'X');
    ASSERT_EQ(compile(kCopyAll, "STANDARDIZE T\nRECORD 10\nDELIMITER RECORD COMMA\n"), 0);
    EXPECT_EQ(h()->delimRecord, ',');
}

TEST_F(StanCompile, ProcessOrderAndKeys) {
    // compile writes the files of T; those of further processes have to be there before it runs.
    write("U.CLS", defaultTable());
    write("U.PAT", "**\nCOPY_S [1] {B1}\n");
    write("U.DCT", "B1 C 20 S\n");
    ASSERT_EQ(compile(kCopyAll,
                      "STANDARDIZE T\nSTANDARDIZE U\nRECORD 100\nINTERACTIVE\nPROCESSORDER U T\n"),
              0)
        << printed();
    // order holds process indexes in running order: U is process 1 and comes first.
    EXPECT_EQ(h()->order[0], 1);
    EXPECT_EQ(h()->order[1], 0);
    EXPECT_EQ(h()->nkeys, 2);
    // An unknown name is a warning only.
    ASSERT_EQ(compile(kCopyAll, "STANDARDIZE T\nRECORD 100\nINTERACTIVE\nPROCESSORDER NOPE\n"), 0);
    EXPECT_TRUE(said("Warning: PROCESSORDER: following Process_Name is not a current process:\n"));
    EXPECT_TRUE(said(" NOPE\n"));
    // Without KEYORDER: one key per distinct dictionary, in process order.
    write("V.CLS", defaultTable());
    write("V.PAT", kCopyAll);
    // PROCESSFILE gives V its own table and patterns but the dictionary of T, so T and V share one
    // key record and U adds the second.
    ASSERT_EQ(compile(kCopyAll,
                      "STANDARDIZE T\nSTANDARDIZE V\nPROCESSFILE V V T\nSTANDARDIZE U\nRECORD 100\n"
                      "INTERACTIVE\n"),
              0)
        << printed();
    ASSERT_EQ(h()->nkeys, 2);
    EXPECT_STREQ(h()->keyNames[0], "T");
    EXPECT_STREQ(h()->keyNames[1], "U");
    EXPECT_EQ(h()->proc[0].keyContents, h()->proc[1].keyContents);
}

TEST_F(StanCompile, MoveBindsFieldsToProcesses) {
    ASSERT_EQ(compile(kCopyAll,
                      "STANDARDIZE T\nRECORD 100\nINTERACTIVE\nAUXOUTFILE aux.txt\nMOVE {A1}\n"),
              0)
        << printed();
    // MOVE names just a field; A1 is found in the dictionary of process 0, which is then recorded
    // here.
    EXPECT_EQ(h()->aux.process, 0);
    char record[256] = "MAIN ST";
    char out[256], aux[256];
    // first is passed by address, so it is set to 1 again before the next call.
    short first = 1;
    ASSERT_EQ(MTCH_asProcStanEx(h(), record, out, sizeof out, aux, sizeof aux, &first, record), 0);
    EXPECT_STREQ(aux, "MAIN ST");
    ASSERT_EQ(compile(kCopyAll, "STANDARDIZE T\nRECORD 100\nINTERACTIVE\nAUXOUTFILE aux.txt\n"
                                "MOVE ORIGINAL_RECORD\n"),
              0);
    std::strcpy(record, "OAK AVE");
    first = 1;
    ASSERT_EQ(MTCH_asProcStanEx(h(), record, out, sizeof out, aux, sizeof aux, &first, record), 0);
    EXPECT_STREQ(aux, "OAK AVE");
}

// Equal input formats are kept once; the chains of both processes stay whole.
TEST_F(StanCompile, DuplicateFormatsKeepTheirChains) {
    write("U.CLS", defaultTable());
    write("U.PAT", "**\nCOPY_S [1] {B1}\n");
    write("U.DCT", "B1 C 20 S\n");
    // The four entries start as 1 and 2 for T, 3 and 4 for U. Both chains must still walk two
    // entries after the merge.
    ASSERT_EQ(compile(kCopyAll,
                      "STANDARDIZE T (1 5) (11 5)\nSTANDARDIZE U (1 5) (11 5)\nRECORD 100\n"
                      "INTERACTIVE\n"),
              0)
        << printed();
    // Entry 4 equals entry 2 and goes; entry 3 then links to entry 2.
    EXPECT_EQ(h()->formatEnd, 3);
    // Entry 3 stays as the head of U's chain, and both chains end in the shared entry 2. Equal
    // input also means one input field for both processes.
    EXPECT_EQ(h()->proc[0].firstFormat, 1);
    EXPECT_EQ(h()->proc[1].firstFormat, 3);
    EXPECT_EQ(h()->formats[1].next, 2);
    EXPECT_EQ(h()->formats[3].next, 2);
    EXPECT_EQ(h()->proc[0].inputField, h()->proc[1].inputField);
    // Columns 1 to 5 hold MAIN and 11 to 15 hold OAK; the x and y filler lies outside the ranges
    // and must not show up.
    EXPECT_EQ(s().run("MAIN xxxxxOAK  yyyy"), 0);
    EXPECT_EQ(s().field("A1"), "MAIN OAK");
    char b1[32];
    MTCH_mkGet(s().mk, "U", "B1", b1);
    EXPECT_EQ(std::string(b1).substr(0, 8), "MAIN OAK");
    // One entry each: the second process takes the first one's.
    ASSERT_EQ(
        compile(kCopyAll, "STANDARDIZE T (1 5)\nSTANDARDIZE U (1 5)\nRECORD 100\nINTERACTIVE\n"), 0)
        << printed();
    EXPECT_EQ(h()->formatEnd, 1);
    EXPECT_EQ(h()->proc[1].firstFormat, 1);
    EXPECT_EQ(s().run("OAK  yyyy"), 0);
    EXPECT_EQ(s().field("A1"), "OAK");
}

// A compile that fails leaves no handle behind and no match key in the
// key handle, so that the same handle can compile again.
TEST_F(StanCompile, FailedCompileLeavesNothing) {
    write("T.stn", "STANDARDIZE T\nRECORD 100\nINTERACTIVE\n");
    write("T.DCT", defaultDict());
    write("T.CLS", defaultTable());
    // The pattern file is the one part that is wrong, so the compile may have other work to undo
    // when it fails.
    write("T.PAT", "FOO | BAR\nCOPY [1] {A1}\n");
    QmLib lib;
    lib.dir = dir.path();
    _mkKeyHandle* mk = nullptr;
    ASSERT_EQ(MTCH_mkInit(lib.h, &mk), 0);
    // A nonzero start shows that the failing compile clears the handle itself.
    _asStanHandle* h = reinterpret_cast<_asStanHandle*>(1);
    short total = 0;
    EXPECT_EQ(MTCH_asStanComp("T.stn", &h, mk, &total), 1);
    EXPECT_EQ(h, nullptr);
    short len;
    // T must be gone again, or the second compile would meet a key name already in use.
    EXPECT_EQ(MTCH_mkGetLen(mk, "T", &len), MK_BAD_KEY);
    write("T.PAT", kCopyAll);
    ASSERT_EQ(MTCH_asStanComp("T.stn", &h, mk, &total), 0) << lib.printed;
    // The standardizer is closed before the key handle that holds its key.
    EXPECT_EQ(MTCH_asCloseStan(h), 0);
    EXPECT_EQ(MTCH_mkGetLen(mk, "T", &len), MK_BAD_KEY); // the close removed it
    MTCH_mkClose(mk);
    EXPECT_EQ(lib.liveBlocks, 0);
    EXPECT_EQ(MTCH_asCloseStan(nullptr), AS_BAD_HANDLE);
    char fake[8] = "NOPE";
    EXPECT_EQ(MTCH_asCloseStan(reinterpret_cast<_asStanHandle*>(fake)), AS_BAD_HANDLE);
}

TEST_F(StanCompile, AllocationFailures) {
    write("T.stn", "STANDARDIZE T\nRECORD 100\nINTERACTIVE\n");
    write("T.DCT", defaultDict());
    write("T.CLS", defaultTable());
    // Several kinds of operand and action are used so that more allocating paths are reached.
    write("T.PAT", "N | ? | T\nCOPY_A [1] {A1}\nCOPY [2] {A2}\nRETYPE [3] 0\n");
    for (long n = 1; n < 400; ++n) {
        // A library per round keeps the block count of one failure apart from the next.
        QmLib lib;
        lib.dir = dir.path();
        _mkKeyHandle* mk = nullptr;
        if (MTCH_mkInit(lib.h, &mk) != 0)
            continue;
        // Counting starts after the key handle is open, so n numbers the allocations of the
        // compile.
        lib.allocations = 0;
        lib.failAt = n;
        _asStanHandle* h = nullptr;
        short total = 0;
        int rc = MTCH_asStanComp("T.stn", &h, mk, &total);
        lib.failAt = -1;
        if (rc == 0) {
            EXPECT_NE(h, nullptr);
            MTCH_asCloseStan(h);
        } else {
            EXPECT_EQ(h, nullptr);
        }
        MTCH_mkClose(mk);
        EXPECT_EQ(lib.liveBlocks, 0) << n;
        // Success alone does not end the loop, because a compile may survive a failed allocation.
        // It ends when fewer than n were made, meaning that the failure was never triggered.
        if (rc == 0 && lib.allocations < n)
            break;
    }
}

TEST_F(StanCompile, DictionaryScan) {
    // A length of four digits, and a length above 199.
    EXPECT_EQ(compile(kCopyAll, "STANDARDIZE T\nRECORD 100\n", "A1 C 1000 S\n"), 1);
    // Either wording will do: the test asks for a refusal and leaves open which check makes it.
    EXPECT_TRUE(said("Match key dictionary entry invalid") || said("error in dictionary file"));
    EXPECT_EQ(compile(kCopyAll, "STANDARDIZE T\nRECORD 100\n", "A1 C 200 S\n"), 1);
    EXPECT_TRUE(said("Error: matchKey field len > 199\n"));
    EXPECT_EQ(compile(kCopyAll, "STANDARDIZE T\nRECORD 100\n", "A1 C 20 S\n", "A A XX\n"), 1);
    EXPECT_TRUE(said("Invalid entry in token classification table  file: T.CLS"));
    // Two processes sharing a dictionary: one key, one record buffer.
    write("U.CLS", defaultTable());
    write("U.PAT", kCopyAll);
    short total = 0;
    write("T.stn", "STANDARDIZE T\nSTANDARDIZE U\nPROCESSFILE U U T\nRECORD 100\nINTERACTIVE\n");
    write("T.DCT", "\\FORMAT\\ SORT=N\nA1 C 10 S\n; comment\nA2 C 6 S\n");
    write("T.CLS", defaultTable());
    write("T.PAT", kCopyAll);
    QmLib lib;
    lib.dir = dir.path();
    _mkKeyHandle* mk;
    MTCH_mkInit(lib.h, &mk);
    _asStanHandle* h;
    // The starting 5 shows that the compile adds to the total: the record of A1 and A2 is 10 + 6 =
    // 16 bytes, counted once although two processes use it.
    total = 5;
    ASSERT_EQ(MTCH_asStanComp("T.stn", &h, mk, &total), 0) << lib.printed;
    EXPECT_EQ(total, 5 + 16);
    EXPECT_EQ(h->proc[0].recLen, 16);
    EXPECT_EQ(h->proc[1].recLen, 16);
    // The field list is the two-character names run together. It stays with the first process; the
    // one that shares the dictionary has null.
    EXPECT_STREQ(h->proc[0].keyFields, "A1A2");
    EXPECT_EQ(h->proc[1].keyFields, nullptr);
    MTCH_asCloseStan(h);
    MTCH_mkClose(mk);
}

TEST_F(StanCompile, PatternFileStructure) {
    // A CALL takes over the rest of an action set: nothing but EXIT may follow it, a pattern may
    // have one call, and a subroutine may not call another. The main section counts as a
    // subroutine named main, which is why \SUB main is a duplicate. Nine operands are refused,
    // while the accepted list below has eight.
    struct {
        const char* pat;
        short message;
        const char* text;
    } cases[] = {
        {"N\nN\nCOPY [1] {A1}\n", 51, "pattern lines and actions sets out of synch"},
        {"N\nCALL S1\nMOVE x {A1}\n\\SUB S1\nN\nCOPY [1] {A1}\n\\END_SUB\n", 176,
         "subroutine calls may be followed by no commands or by EXIT"},
        {"N\nCALL S1\nCALL S1\n\\SUB S1\nN\nCOPY [1] {A1}\n\\END_SUB\n", 175,
         "more than one subroutine call for current pattern"},
        {"N\nCOPY [1] {A1}\n\\SUB S1\nN\nCALL S1\n\\END_SUB\n", 177,
         "subroutine calls cannot be made from within subroutines"},
        {"N\nCALL S1\n", 171, "subroutine calls but no subroutines"},
        {"N\nCALL S2\n\\SUB S1\nN\nCOPY [1] {A1}\n\\END_SUB\n", 178,
         "CALL subroutine name not found"},
        {"\\SUB S1\nN\nCOPY [1] {A1}\n\\END_SUB\n", 180, "must have main pattern/action section"},
        {"N\nCOPY [1] {A1}\n\\SUB S1\nN\nCOPY [1] {A1}\n\\END_SUB\n\\SUB S1\nN\nCOPY [1] "
         "{A1}\n\\END_SUB\n",
         181, "two subroutines within the same process have the same name"},
        {"N\nCOPY [1] {A1}\n\\SUB main\nN\nCOPY [1] {A1}\n\\END_SUB\n", 181,
         "two subroutines within the same process have the same name"},
        {"N\nRETURN\n", 179, "RETURN statement within main"},
        {"N | N | N | N | N | N | N | N | N\nCOPY [1] {A1}\n", 155,
         "max number of fields exceeded"},
        {"%0 N\nCOPY [1] {A1}\n", 191, "fixed position arg must be non-zero"},
        {"%123 N\nCOPY [1] {A1}\n", 89, "bad numeric position for fixed position qualifier"},
        {"%33333333333 N\nCOPY [1] {A1}\n", 89,
         "bad numeric position for fixed position qualifier"},
        // One condition and one value list per operand.
        {"N [{} = \"OAK\"][{} = \"MAIN\"]\nCOPY [1] {A1}\n", 92, "improper input in line"},
        {"[2=6][\nCOPY [1] {A1}\n", 92, "improper input in line"},
        {"N = 1 = \"A\"\nCOPY [1] {A1}\n", 92, "improper input in line"},
        {"$\nCOPY [1] {A1}\n", 68, "End_of_field class must be last"},
        {"** | $\nCOPY [1] {A1}\n", 154, "** grabs all tokens"},
        {"NT\nCOPY [1] {A1}\n", 92, "improper input in line"},
        {"N {QQ}\nCOPY [1] {A1}\n", 92, "improper input in line"},
        {"N | [{QQ} = \"A\"]\nCOPY [1] {A1}\n", 72, "match key field name not found"},
        {"N\nFROB [1] {A1}\n", 94, ""},
        {"N\nCOPY [1] {A1}\n\\SUB 9X\nN\nCOPY [1] {A1}\n\\END_SUB\n", 172, "bad subroutine name"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(compile(c.pat), 1) << c.pat;
        EXPECT_TRUE(said(c.text)) << c.pat << "\n" << printed();
    }
    // Accepted forms.
    const char* good[] = {
        "N\nCALL S1\nEXIT\n\\SUB S1\nT\nCOPY [1] {A1}\n\\END_SUB\n",
        "N | N | N | N | N | N | N | N\nCOPY [1] {A1}\n",
        "%-2N\nCOPY [1] {A1}\n",
        "35*N\nRETYPE [1] T\n",
        "N\nCOPY [1] {A1}\n\\SUB EMPTY\n\\END_SUB\n",
    };
    for (const char* g : good)
        EXPECT_EQ(compile(g), 0) << g << "\n" << printed();
    // h() is the result of the last text in the loop above, so the 1 is the main section.
    EXPECT_EQ(h()->proc[0].nsubs, 1); // the empty subroutine is dropped
    ASSERT_EQ(compile("35*N\nRETYPE [1] T\n"), 0);
    EXPECT_TRUE(said("Warning: MultiRetype num too large - set to MAX_TOKENS"));
    // The repeat count of 35 is lowered to the token limit of 30 with a warning, not refused.
    EXPECT_EQ(h()->proc[0].patterns[0]->multiRetype, 30);
    ASSERT_EQ(compile("%-2N\nCOPY [1] {A1}\n"), 0);
    EXPECT_EQ(h()->proc[0].patterns[0]->fixedArg, -2);
    EXPECT_TRUE(said("Loading non-encrypted pattern file."));
    EXPECT_EQ(compile("%-2 N\nCOPY [1] {A1}\n"), 1); // the class must follow the position
}

// Lines past 253 characters are refused in both passes alike.
TEST_F(StanCompile, LongPatternLines) {
    // The excess sits in a comment, so the line would be valid but for its length of 8 + 300
    // characters.
    std::string longLine = "N | T ; " + std::string(300, 'x') + "\nCOPY [1] {A1}\n";
    EXPECT_EQ(compile(longLine), 1);
    EXPECT_TRUE(said("Error: string too long:"));
    EXPECT_EQ(h(), nullptr);
}

TEST_F(StanCompile, ScrambledPatternFiles) {
    std::string plain[] = {"D | W | T", "COPY_A [1] {A1}", "COPY [2] {A2}", "COPY_A [3] {A3}"};
    std::string text;
    for (const std::string& line : plain)
        text += line + "\n";
    // The plain text is compiled first to fix the expected fields: direction and type come out
    // abbreviated by COPY_A, while COPY leaves MAIN as it is.
    ASSERT_EQ(compile(text), 0) << printed();
    EXPECT_EQ(run("NORTH MAIN ST"), "A1=N A2=MAIN A3=ST");
    // This first line marks the file as scrambled and is not scrambled itself. The lines after it
    // go through mode 2 one at a time and must compile to the same fields as the plain text.
    std::string file = "\x9b scrambled\n";
    for (const std::string& line : plain) {
        char out[1024];
        encdecScramble(2, line.c_str(), static_cast<int>(line.size()), out, sizeof out);
        file += out;
        file += "\n";
    }
    ASSERT_EQ(compile(file), 0) << printed();
    EXPECT_FALSE(said("Loading non-encrypted"));
    EXPECT_EQ(run("NORTH MAIN ST"), "A1=N A2=MAIN A3=ST");
    // The round trip of every mode, and a bad mode.
    for (int mode : {2, 3}) {
        const char* text = "COPY_A [1] {A1} ; seventeen";
        char out[256], back[256];
        encdecScramble(mode, text, static_cast<int>(std::strlen(text)), out, sizeof out);
        std::strcpy(back, out);
        // Works in place and ends the text with a newline, so the buffer needs room for it.
        encdec(nullptr, mode, back, static_cast<int>(std::strlen(out)));
        EXPECT_EQ(std::string(back), std::string(text) + "\n");
    }
    // Mode 1 drops the first two characters: five go in, ABC remains.
    char one[16] = "xxABC";
    encdec(nullptr, 1, one, 5);
    EXPECT_STREQ(one, "ABC");
    QmLib lib;
    char bad[16] = "ABC";
    // An unknown mode empties the buffer and reports through the library handle, which is why this
    // call passes one.
    encdec(lib.h, 9, bad, 3);
    EXPECT_STREQ(bad, "");
    EXPECT_NE(lib.printed.find("Invalid enctyp, encdec."), std::string::npos);
}

TEST_F(StanCompile, OperandRefinements) {
    // {} means the operand that the condition is attached to, so a condition in first place has
    // nothing to refer to. Ranges count from 1, and a negative end counts from the last token:
    // (2:-1) is accepted further down, but (-2:3), (3:1) and a 0 are not. Within one condition &
    // and | cannot be mixed.
    struct {
        const char* pat;
        const char* text;
    } bad[] = {
        {"N | (0:3)\nCOPY [1] {A1}\n", "0 is an illegal value for range"},
        {"N | (3:1)\nCOPY [1] {A1}\n", "bad range specification"},
        {"N | (-2:3)\nCOPY [1] {A1}\n", "bad range specification"},
        {"N | (2:x)\nCOPY [1] {A1}\n", "ending range error"},
        {"N = \"A\",\"B\",\"C\",\"D\",\"E\",\"F\",\"G\",\"H\",\"I\",\"J\"\nCOPY [1] {A1}\n",
         "too many values specified"},
        {"N = @nosuch.txt\nCOPY [1] {A1}\n", "error opening value file"},
        {"N [{} = \"N\" & {} = \"A\" | {} = \"B\"]\nCOPY [1] {A1}\n",
         "all logical ops within one condition must be the same"},
        {"N [{} = \"N\" && {} = \"A\"]\nCOPY [1] {A1}\n",
         "logical operators within conditions are single"},
        {"N [{} PICT < \"ncn\"]\nCOPY [1] {A1}\n", "for PICT, only  =  and  !=  are valid"},
        {"N [{} PICT = \"nxn\"]\nCOPY [1] {A1}\n", "quoted string must consist only of n/c"},
        {"N [{} = undefvar]\nCOPY [1] {A1}\n", "user variable in condition is undefined"},
        {"[{} = \"A\"] | N\nCOPY [2] {A1}\n", "current operand reference lacks referent"},
        {"N [{} ! \"A\"]\nCOPY [1] {A1}\n", "error using ! in relational condition"},
    };
    for (const auto& c : bad) {
        EXPECT_EQ(compile(c.pat), 1) << c.pat;
        EXPECT_TRUE(said(c.text)) << c.pat << "\n" << printed();
    }
    EXPECT_EQ(compile("N | ?(1:3)\nCOPY [1] {A1}\n"), 1);
    EXPECT_TRUE(said("improper use of range"));
    ASSERT_EQ(compile("N | (n)\nCOPY [1] {A1}\n"), 0) << printed();
    // The n is stored as this large number; index 1 is the second operand of the pattern.
    EXPECT_EQ(h()->proc[0].patterns[0]->range[1][0], 999999999);
    ASSERT_EQ(compile("N | (2:-1)\nCOPY [1] {A1}\n"), 0) << printed();
    // Nine values are accepted; the refused list above has ten.
    ASSERT_EQ(compile("N = \"A\",\"B\",\"C\",\"D\",\"E\",\"F\",\"G\",\"H\",\"I\"\nCOPY [1] {A1}\n"),
              0);
    ASSERT_EQ(compile("N [{} PICT = \"ncn\"]\nCOPY [1] {A1}\n"), 0) << printed();
}

TEST_F(StanCompile, ActionArguments) {
    // A user variable exists once an action has stored into it. CONVERT on an unknown name
    // therefore fails, while COPY [1] fresh at the end of the test defines the variable that the
    // MOVE after it reads.
    struct {
        const char* pat;
        const char* text;
    } bad[] = {
        {"N\nMOVE [1] {A1}\n", "invalid command arg"},
        {"N\nCONVERT undefvar \"X\"\n", "user variable name not found for CONVERT"},
        {"N\nCOPY {A} {A1}\n", "too few chars in match key field name"},
        {"N\nCOPY [1] {QQ}\n", "match key field name not found"},
        {"N\nCOPY {NOPROCESS} {A1}\n", "invalid formatted field"},
        {"N\nCONVERT [1] \"X\"\n", "TEMP or TKN arg required"},
        {"N\nCONVERT [1] \"X\" TKN A B C\n", "TKN has invalid following class"},
        {"N\nRETYPE [1] T \"X\" \"ABCDEFGHIJKLMNOPQRSTUVWXYZ\"\n", "too many chars"},
        {"N\nCOPY [1] v1\nRETYPE [1] T v1 v1(1:27)\n", "too many chars in range spec"},
        {"N\nCOPY [1] len\n", "len  and  LEN  are reserved keywords"},
        {"N\nCOPY [1] [2]\n", "invalid arg"},
        {"N\nCONVERT [1] @nosuch.tbl TKN\n", "error opening convert file"},
        {"\\POST_START\n\nSOUNDEX {A1} {A2}\n\\POST_END\nN\nCOPY [1] {A1}\n",
         "invalid POST action"},
    };
    for (const auto& c : bad) {
        EXPECT_EQ(compile(c.pat), 1) << c.pat;
        EXPECT_TRUE(said(c.text)) << c.pat << "\n" << printed();
    }
    // One conversion table opened once for two actions; ten tables too many.
    write("conv.tbl", "STREET ST\nAVENUE AVE\n");
    ASSERT_EQ(compile("N | ?\nCONVERT [2] @conv.tbl TKN\nCONVERT [2] @conv.tbl TEMP\n"), 0)
        << printed();
    EXPECT_EQ(h()->nUserFiles, 1);
    // uses counts the actions that share the open table, here two.
    EXPECT_EQ(h()->userFiles[0].uses, 2);
    std::string many = "N\n";
    for (int i = 0; i < 10; ++i) {
        std::string name = "c" + std::to_string(i) + ".tbl";
        write(name, "A B\n");
        many += "CONVERT [1] @" + name + " TKN\n";
    }
    EXPECT_EQ(compile(many), 1);
    EXPECT_TRUE(said("too many user files"));
    ASSERT_EQ(compile("N\nCOPY [1] fresh\nMOVE fresh {A1}\n"), 0) << printed();
}

TEST_F(StanCompile, MessageForms) {
    // A successful compile is needed for a live handle; line number and line text are then set by
    // hand, which fixes what the message must show.
    ASSERT_EQ(compile(kCopyAll), 0);
    _asStanHandle* s = h();
    s->lineNo = 12;
    std::strcpy(s->lineBuf, "RECORD 12A\n");
    // The local s hides the fixture's helper of that name, hence this->s().
    s->h = this->s().lib.h;
    this->s().lib.printed.clear();
    processError(s, 36);
    EXPECT_EQ(printed(), "unrecognized command\n");
    this->s().lib.printed.clear();
    // Message 36 prints its text alone, while 40 adds the label, the line number and the line as
    // read. lineBuf already ends in a newline, and another one follows it.
    processError(s, 40);
    EXPECT_EQ(printed(), "*** ERROR *** *** LINE 12 *** **** Compilation terminated due to errors "
                         "****\n    RECORD 12A\n\n");
    this->s().lib.printed.clear();
    processError(s, 195);
    EXPECT_EQ(printed(), "Error: matchKey field len > 199\n");
    this->s().lib.printed.clear();
    // Numbers without a message, negative and very large ones included, print nothing.
    processError(s, 199);
    processError(s, -1);
    processError(s, 32767);
    EXPECT_EQ(printed(), "");
    // 190 does have a text, a single blank, so it differs from the silent numbers above.
    processError(s, 190);
    EXPECT_EQ(printed(), " ");
}

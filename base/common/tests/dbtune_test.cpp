/*
 * Tuning files written into a temporary directory are parsed by the library, and the parsed
 * keywords are compared as flat strings. Most reads go through zdtRead, which writes the text,
 * calls the reader, turns the resulting list into lines, frees the list and returns the reader's
 * code. The write test goes the other way and then feeds the written file back through zdtRead.
 * The last two tests cover the lookup of system table storage, which falls back to DEFAULTS, and
 * the free helpers.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ZelTestDir.h"
#include "zeldbtune.h"
#include "zelerror.h"

namespace {

// Makes one UTF-16 unit from one byte, so it is right for ASCII alone; a multi-byte UTF-8 path
// would come out wrong.
std::u16string zdtWide(const std::string& s) {
    return std::u16string(s.begin(), s.end());
}

// A null pointer gives an empty string, so a parameter without a value prints as "NAME=[]".
std::string zdtNarrow(const WCHAR* w) {
    std::string out;
    for (; w != nullptr && *w; ++w)
        out += static_cast<char>(*w);
    return out;
}

// Reads a file's text and gives its keywords as "KEY:name=value|..." lines.
int zdtRead(const std::string& text, std::vector<std::string>* out,
            const char16_t* keyword = nullptr) {
    ZelTestDir d;
    std::u16string path = zdtWide(d.write("dbtune.zel", text));
    ZE_DBTUNEKEYWORD** list = nullptr;
    // Starts at -1 so that the check for 0 after a failed read proves that the reader set it. The
    // loop below does not run for -1 or 0.
    int count = -1;
    int rc = ZES_dbtuneinfo_read_file(&list, &count, path.c_str(), keyword);
    out->clear();
    for (int i = 0; i < count; ++i) {
        std::string line = zdtNarrow(list[i]->name) + ":";
        for (int j = 0; j < list[i]->num_parameters; ++j)
            line += zdtNarrow(list[i]->parameters[j].name) + "=[" +
                    zdtNarrow(list[i]->parameters[j].value) + "]";
        out->push_back(line);
    }
    // The lines in out are copies, so the list can go before the caller looks at them.
    ZES_dbtunekeywordinfo_free_list(list, count);
    // A failed read must hand back no list at all, even when some keywords were already parsed.
    if (rc != 0) {
        EXPECT_EQ(list, nullptr);
        EXPECT_EQ(count, 0);
    }
    return rc;
}

} // namespace

// A section starts at "##NAME" and ends at a line beginning with END in either case, so "ENDING"
// closes it too. Text before the first section is dropped. A section that appears twice is merged
// into its first place: DEFAULTS with A, then OTHER, then DEFAULTS with B gives DEFAULTS:A,B and
// OTHER.
TEST(ZelDbtune, FileFormatCases) {
    // An open quote carries a value over several lines: leading blanks of the next line go and one
    // blank joins the parts, also after the last one, hence "409600) ". A backslash drops the rest
    // of its line, so "a\b" followed by c" gives "a c ". An unquoted value loses its # note but
    // keeps the blanks before it.
    struct Case {
        const char* text;
        // Names are cut to 31 characters, as the case with the two long names shows. "## DEFAULTS"
        // keeps its blank in the name, and "###DEFAULTS" opens no section.
        std::vector<std::string> expect;
    } cases[] = {
        {"no sections here\nB_STORAGE x\n", {}},
        {"##DEFAULTS\nB_STORAGE            \"PCTFREE 0 INITRANS 4\"\n"
         "STATES_TABLE         \"PCTFREE 10\n                      STORAGE (INITIAL "
         "409600)\"\nEND\n",
         {"DEFAULTS:B_STORAGE=[PCTFREE 0 INITRANS 4]STATES_TABLE=[PCTFREE 10 STORAGE (INITIAL "
          "409600) ]"}},
        {"##DEFAULTS\nA 1\nB 2\n", {"DEFAULTS:A=[1]B=[2]"}}, // no END: to the end of the file
        {"##K\nA 1\nENDING\nB 2\n", {"K:A=[1]"}},
        {"##K\nNAME value with blanks   # note\nend\n", {"K:NAME=[value with blanks   ]"}},
        {"##K\nNAME\tvalue\nNAME2    value\nALONE\n", {"K:NAME=[value]NAME2=[value]ALONE=[]"}},
        {"##K\nQ \"\"\nR \"a\\b\"\n  c\" d\n", {"K:Q=[]R=[a c ]"}},
        {"##DEFAULTS\nA 1\nEND\n##OTHER\nX y\nEND\n##DEFAULTS\nB 2\nEND\n",
         {"DEFAULTS:A=[1]B=[2]", "OTHER:X=[y]"}},
        {"## DEFAULTS\nA 1\nEND\n", {" DEFAULTS:A=[1]"}},
        {"###DEFAULTS\nA 1\nEND\n", {}},
        {"  ##K\n  ## a comment line inside\n\n   A  1  \nEND\n", {"K:A=[1  ]"}},
        {"##K\nQ \"open\n\nEND\nB 2\n", {"K:Q=[open]"}},
        {"##THIS_NAME_IS_LONGER_THAN_THIRTY_ONE_CHARS\nA_PARAMETER_NAME_LONGER_THAN_THIRTY_ONE 1\n",
         {"THIS_NAME_IS_LONGER_THAN_THIRTY:A_PARAMETER_NAME_LONGER_THAN_TH=[1]"}},
        {"##K\r\nA 1\r\nEND\r\n", {"K:A=[1]"}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> got;
        EXPECT_EQ(zdtRead(c.text, &got), 0) << c.text;
        EXPECT_EQ(got, c.expect) << c.text;
    }
}

TEST(ZelDbtune, OneKeywordAndMissingFile) {
    std::vector<std::string> got;
    std::string text = "##DEFAULTS\nA 1\nEND\n##OTHER\nX y\nEND\n## DEFAULTS\nZ 9\nEND\n";
    // The keyword is matched without regard to case. "## DEFAULTS" is not picked up because its
    // name begins with a blank, so Z is missing from the result.
    EXPECT_EQ(zdtRead(text, &got, u"defaults"), 0);
    EXPECT_EQ(got, std::vector<std::string>{"DEFAULTS:A=[1]"});
    // An unknown keyword is no error: the call succeeds with an empty list.
    EXPECT_EQ(zdtRead(text, &got, u"NONE_SUCH"), 0);
    EXPECT_TRUE(got.empty());
    ZE_DBTUNEKEYWORD** list = nullptr;
    // A value other than 0, to show that the failed read resets it.
    int count = 5;
    EXPECT_EQ(ZES_dbtuneinfo_read_file(&list, &count, u"/no/such/dbtune.zel", nullptr),
              ZE_DBTUNE_FILE);
    EXPECT_EQ(count, 0);
}

TEST(ZelDbtune, ValueLimit) {
    std::vector<std::string> got;
    // 8000 characters is the longest value accepted; one more is refused below.
    EXPECT_EQ(zdtRead("##K\nA " + std::string(8000, 'v') + "\n", &got), 0);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].size(), std::string("K:A=[]").size() + 8000);
    ZelStderrCapture err;
    // B is read before A fails, so the checks in zdtRead also cover a list that was partly built.
    EXPECT_EQ(zdtRead("##K\nB 1\nA " + std::string(8001, 'v') + "\n", &got),
              ZE_INVALID_DBTUNE_DATA);
    EXPECT_NE(err.text().find("Parameter_name: A"), std::string::npos);
    // The limit also holds for a value spread over many lines.
    std::string spread = "##K\nA \"x\n";
    // 200 lines of 60 make 12000 characters, though no single line comes near 8000.
    for (int i = 0; i < 200; ++i)
        spread += std::string(60, 'w') + "\n";
    EXPECT_EQ(zdtRead(spread, &got), ZE_INVALID_DBTUNE_DATA);
}

TEST(ZelDbtune, WriteAndReadBack) {
    ZelTestDir d;
    // Zeroed because the copies below write names without a terminator.
    ZE_DBTUNEPARAM params[3] = {};
    std::u16string names[3] = {u"B_STORAGE", u"GRID", u"EMPTY"};
    std::u16string values[3] = {u"TABLESPACE x", u"-1", u""};
    for (int i = 0; i < 3; ++i) {
        std::copy(names[i].begin(), names[i].end(), params[i].name);
        // The pointers lead into the values array, which must outlive the list; nothing here may
        // go to the library's free functions.
        params[i].value = const_cast<WCHAR*>(values[i].c_str());
    }
    ZE_DBTUNEKEYWORD k = {};
    std::u16string kname = u"DEFAULTS";
    std::copy(kname.begin(), kname.end(), k.name);
    k.num_parameters = 3;
    k.parameters = params;
    ZE_DBTUNEKEYWORD* list[1] = {&k};
    std::u16string path = zdtWide(d.file("out.zel"));
    ASSERT_EQ(ZES_dbtuneinfo_write_file(list, 1, path.c_str()), 0);
    // Values line up in one column. Text is quoted, -1 is not, and the empty value becomes "" so
    // that it reads back as empty.
    EXPECT_EQ(ZelTestDir::read(d.file("out.zel")),
              "##DEFAULTS\nB_STORAGE                  \"TABLESPACE x\"\n"
              "GRID                       -1\nEMPTY                      \"\"\nEND\n\n");
    std::vector<std::string> got;
    EXPECT_EQ(zdtRead(ZelTestDir::read(d.file("out.zel")), &got), 0);
    EXPECT_EQ(got, std::vector<std::string>{"DEFAULTS:B_STORAGE=[TABLESPACE x]GRID=[-1]EMPTY=[]"});
    {
        ZelStderrCapture err;
        EXPECT_EQ(ZES_dbtuneinfo_write_file(list, 1, u"/no/such/dir/out.zel"),
                  ZE_INVALID_EXPORT_FILE);
    }
}

TEST(ZelDbtune, SystemTableStorage) {
    ZelTestDir d;
    std::u16string path = zdtWide(d.write(
        "dbtune.zel", "##DEFAULTS\nB_STORAGE \"PCTFREE 0\"\nstates_index idx\nOTHER x\nEND\n"
                      "##MINE\nVERSIONS_TABLE \"V\"\nEND\n##EMPTY\nEND\n"));
    // One record serves all the calls, so the checks also show what a later call leaves in it.
    auto rec = std::make_unique<ZES_DBTUNE_SYSCONFIG>();
    ASSERT_EQ(ZES_dbtuneFile_read_sysconfig(u"MINE", path.c_str(), rec.get()), 0);
    EXPECT_EQ(rec->marker, 100);
    EXPECT_EQ(std::u16string(rec->values[7]), u"V");
    // B_STORAGE is set in DEFAULTS but not in MINE: a keyword that is found takes nothing from
    // DEFAULTS.
    EXPECT_EQ(rec->values[0][0], 0);
    // An absent keyword falls back to DEFAULTS. The lower-case states_index still lands in slot 4.
    ASSERT_EQ(ZES_dbtuneFile_read_sysconfig(u"ABSENT", path.c_str(), rec.get()), 0);
    EXPECT_EQ(rec->marker, 100);
    EXPECT_EQ(std::u16string(rec->values[0]), u"PCTFREE 0");
    EXPECT_EQ(std::u16string(rec->values[4]), u"idx");
    // EMPTY exists but has no parameters, so there is no fallback and the marker is 0.
    ASSERT_EQ(ZES_dbtuneFile_read_sysconfig(u"EMPTY", path.c_str(), rec.get()), 0);
    EXPECT_EQ(rec->marker, 0);
    std::u16string none = zdtWide(d.write("none.zel", "##OTHER\nA 1\nEND\n"));
    // With neither the keyword nor DEFAULTS in the file the call still succeeds; the marker alone
    // tells that nothing was found.
    ASSERT_EQ(ZES_dbtuneFile_read_sysconfig(u"ABSENT", none.c_str(), rec.get()), 0);
    EXPECT_EQ(rec->marker, 0);
    ZelStderrCapture err;
    EXPECT_EQ(ZES_dbtuneFile_read_sysconfig(u"ABSENT", u"/no/such.zel", rec.get()), ZE_DBTUNE_FILE);
}

TEST(ZelDbtune, FreeHelpers) {
    ZE_DBTUNEPARAM* one = static_cast<ZE_DBTUNEPARAM*>(calloc(1, sizeof(ZE_DBTUNEPARAM)));
    one->value = static_cast<WCHAR*>(calloc(4, sizeof(WCHAR)));
    // Takes the address of the pointer so that it can set it to null after the release.
    ZES_dbtuneparameterinfo_free_list(&one, 1);
    EXPECT_EQ(one, nullptr);
    WCHAR** names = static_cast<WCHAR**>(calloc(2, sizeof(WCHAR*)));
    names[0] = static_cast<WCHAR*>(calloc(4, sizeof(WCHAR)));
    names[1] = static_cast<WCHAR*>(calloc(4, sizeof(WCHAR)));
    ZES_dbtune_free_keyword_list(names, 2);
    // A null list must be accepted even with a count above 0.
    ZES_dbtune_free_parameter_list(nullptr, 3);
}

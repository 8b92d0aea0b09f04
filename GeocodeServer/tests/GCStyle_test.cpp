// Geocoding style files: what the reader takes from a GEOSTYLE file, what it
// refuses, how the style binds to a layer's fields, takes a request's
// address and lays out candidate records; and the service's own US styles
// checked against the matching engine's US rules.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>

#include <unicode/numfmt.h>

#include "CVxlGeoStyle.h"
#include "GCStyle.h"
#include "GCStyleInts.h"
#include "GCStyleTestKit.h"
#include "IVxlAddress.h"
#include "VelMapUnits.h"

using namespace gcstest;

namespace {

// The parts of a small valid style; a test replaces what it needs.
struct StyleParts {
    std::string root = "GEOSTYLE";
    std::string stn = "<STNCOMMAND file=\"a.stn\" />";
    std::string dct = "<MATCHKEY file=\"a.dct\" />";
    // Only the first MATCH has a required flag, so the second shows the default. Each weighs 100 *
    // log2(0.9 / 0.1) = 316.99.
    std::string mat = "<MATCHRULES file=\"a.mat\"><MATCH key=\"SN\" required=\"true\" "
                      "mprob=\"0.9\" uprob=\"0.1\" /><MATCH key=\"HN\" mprob=\"0.9\" "
                      "uprob=\"0.1\" /></MATCHRULES>";
    std::string query = "<QUERY SN=\"SN\" />";
    // In MATCHKEYFIELD the attribute name is the match key field and its value the id of the input
    // tag: ZN is filled from ZONE.
    std::string input = "<INPUT><TAG id=\"STREET\" description=\"street\" /><TAG id=\"ZONE\" />"
                        "<FORMAT><STNSTRING /><MATCHKEYFIELD ZN=\"ZONE\" /></FORMAT>"
                        "<ADDTAG>STREET</ADDTAG></INPUT>";
    // One element of each of the three kinds, so a test can check the type numbers 0, 1 and 2.
    std::string output = "<OUTPUT><PRINTFIELD>Name</PRINTFIELD><PRINTMATCHKEY>HN</PRINTMATCHKEY>"
                         "<TEXT>,</TEXT></OUTPUT>";
    // Name takes columns 1-6 and Zip 7-11. Starts count from 1 and the fields fill the record
    // without a gap.
    std::string fields = "<FIELDS><FIELD id=\"Name\" required=\"true\"><POSITION start=\"1\" "
                         "width=\"6\" /></FIELD><FIELD id=\"Zip\"><POSITION start=\"7\" "
                         "width=\"5\" /></FIELD></FIELDS>";
    std::string indexes = "<INDEXES><INDEX name=\"SN\" seqnumber=\"1\" hash=\"soundex\" "
                          "duplicate=\"true\"><FIELD id=\"Name\" /></INDEX></INDEXES>";
    std::string tail;
    // The order of the parts matters: QUERY stands before INDEXES, and the soundex flag of a query
    // state depends on that.
    std::string text() const {
        return "<?xml version=\"1.0\"?><" + root + ">" + stn + dct + mat + query + input + output +
               fields + indexes + tail + "</" + root + ">";
    }
};

class GCStyleTest : public StyleTest {
  protected:
    // Loads `text` as style "t" of the test's directory.
    bool loadText(GCStyle& style, const std::string& text) {
        // The file gets the extension .stl while load() is given the bare name. A second call in
        // the same test replaces the file, so each style must be loaded before the next text is
        // written.
        dir.write("t.stl", text);
        return style.load(U("t"));
    }
    StyleDir dir;
    COruString dirName() const { return COruString(dir.path().c_str()); }
};

std::string gcStr(const COruString& s) {
    return std::string(static_cast<const char*>(s));
}

TEST_F(GCStyleTest, ReadsEveryPartOfAStyle) {
    GCStyle style(dirName());
    StyleParts p;
    ASSERT_TRUE(loadText(style, p.text()));
    EXPECT_EQ(gcStr(style.getName()), "t");
    // File names in a style are taken relative to the styles directory and come back with its path
    // in front.
    EXPECT_EQ(gcStr(style.getSTNfile()), dir.file("a.stn"));
    EXPECT_EQ(gcStr(style.getDCTfile()), dir.file("a.dct"));
    EXPECT_EQ(gcStr(style.getMATfile()), dir.file("a.mat"));
    // 144.2695 is 100 / ln 2, so the expected value is 2 * 100 * log2(9) = 633.98, the sum of the
    // two MATCH weights.
    EXPECT_NEAR(style.getMaxScore(), 2 * std::log(9.0) * 144.2695040888954, 1e-9);
    ASSERT_EQ(style.getInputKeyCount(), 2);
    COruString key;
    bool required = false;
    ASSERT_TRUE(style.getInputKey(0, key, required));
    EXPECT_EQ(gcStr(key), "SN");
    EXPECT_TRUE(required);
    ASSERT_TRUE(style.getInputKey(1, key, required));
    EXPECT_FALSE(required) << "required is false unless given";
    // An index past the last key returns false, so a caller can use the result to end a loop.
    EXPECT_FALSE(style.getInputKey(2, key, required));
    ASSERT_EQ(style.getQueryStatesCount(), 1);
    EXPECT_EQ(gcStr(style.getQueryIndexName(0)), "SN");
    // The QUERY attribute SN is joined by name to the INDEX SN, whose hash is soundex and which
    // follows later in the file.
    EXPECT_EQ(style.isQueryIndexSoundex(0), 1);
    ASSERT_EQ(style.getInputTagCount(), 2);
    EXPECT_EQ(gcStr(style.getInputTag(0).id), "STREET");
    EXPECT_EQ(gcStr(style.getInputTag(0).attrNames.get(0)), "description");
    EXPECT_EQ(gcStr(style.getInputTag(0).attrValues.get(0)), "street");
    ASSERT_EQ(style.getMatchKeyFieldCount(), 1);
    EXPECT_EQ(gcStr(style.getMatchKeyField(0).mkFieldName), "ZN");
    EXPECT_EQ(gcStr(style.getMatchKeyField(0).inputTagId), "ZONE");
    ASSERT_EQ(style.getOutputElementCount(), 3);
    // Type 0 is a PRINTFIELD, 1 a PRINTMATCHKEY and 2 a TEXT, in the order of the file.
    EXPECT_EQ(style.getOutputElementType(0), 0);
    EXPECT_EQ(style.getOutputElementType(1), 1);
    EXPECT_EQ(style.getOutputElementType(2), 2);
    EXPECT_EQ(gcStr(style.getOutputElementName(2)), ",");
    EXPECT_EQ(style.getFieldCount(), 2);
    EXPECT_EQ(style.getCandidateLength(), 11);
    ASSERT_EQ(style.getIndexCount(), 1);
    EXPECT_EQ(gcStr(style.getIndex(0).fields.get(0)), "Name");
    // The style has no INTERSECTION element, and so no intersection style.
    EXPECT_EQ(style.getStyleInts(), nullptr);
}

TEST_F(GCStyleTest, ElementNamesIgnoreCaseAttributeNamesDoNot) {
    GCStyle lower(dirName());
    StyleParts p;
    p.root = "geostyle";
    p.stn = "<stncommand file=\"a.stn\" />";
    EXPECT_TRUE(loadText(lower, p.text()));
    EXPECT_EQ(gcStr(lower.getSTNfile()), dir.file("a.stn"));

    GCStyle upperAttr(dirName());
    StyleParts q;
    // The upper-case FILE is not recognised, yet the style loads: a missing file attribute counts
    // as an empty name, and the path ends at the slash after the directory.
    q.stn = "<STNCOMMAND FILE=\"a.stn\" />";
    EXPECT_TRUE(loadText(upperAttr, q.text()));
    EXPECT_EQ(gcStr(upperAttr.getSTNfile()), dir.path() + "/")
        << "FILE is not file: the path is the directory alone";
}

TEST_F(GCStyleTest, RefusesStylesThatLackAPartOrCannotBeRead) {
    struct Case {
        const char* what;
        // Points to the part a case replaces. The rest of the style stays valid, so the refusal
        // must come from that part.
        std::string StyleParts::*part;
        std::string replacement;
    };
    // Some cases rest on arithmetic. An mprob of 0.1 over a uprob of 0.9 weighs 100 * log2(1 / 9),
    // about -317, so the maximum is below 0. The record is as long as the widths together: start 2
    // and width 3 end at column 4 of a 3-column record, and widths -3 and 9 give 6 columns while
    // the second field needs 9. Two widths of 2000000000 add up to 4000000000, more than a 32-bit
    // int holds.
    const Case cases[] = {
        {"no STNCOMMAND", &StyleParts::stn, ""},
        {"no MATCHKEY", &StyleParts::dct, ""},
        {"no MATCHRULES", &StyleParts::mat, ""},
        {"no QUERY", &StyleParts::query, ""},
        {"QUERY without attributes", &StyleParts::query, "<QUERY />"},
        {"no INPUT", &StyleParts::input, ""},
        {"INPUT without TAG", &StyleParts::input, "<INPUT><FORMAT><STNSTRING /></FORMAT></INPUT>"},
        {"INPUT without FORMAT", &StyleParts::input, "<INPUT><TAG id=\"A\" /></INPUT>"},
        {"FORMAT without STNSTRING", &StyleParts::input,
         "<INPUT><TAG id=\"A\" /><FORMAT /></INPUT>"},
        {"no OUTPUT", &StyleParts::output, ""},
        {"empty OUTPUT", &StyleParts::output, "<OUTPUT />"},
        {"no FIELDS", &StyleParts::fields, ""},
        {"FIELDS without FIELD", &StyleParts::fields, "<FIELDS />"},
        {"FIELD without POSITION", &StyleParts::fields, "<FIELDS><FIELD id=\"A\" /></FIELDS>"},
        {"no INDEXES", &StyleParts::indexes, ""},
        {"INDEXES without INDEX", &StyleParts::indexes, "<INDEXES />"},
        {"INDEX without a FIELD id", &StyleParts::indexes,
         "<INDEXES><INDEX name=\"SN\"><FIELD id=\"\" /></INDEX></INDEXES>"},
        // Rules that cannot score: no weight may divide by zero.
        {"MATCH with uprob 0", &StyleParts::mat,
         "<MATCHRULES file=\"a.mat\"><MATCH key=\"SN\" mprob=\"0.9\" uprob=\"0\" /></MATCHRULES>"},
        {"MATCH without uprob", &StyleParts::mat,
         "<MATCHRULES file=\"a.mat\"><MATCH key=\"SN\" mprob=\"0.9\" /></MATCHRULES>"},
        {"MATCH with uprob not a number", &StyleParts::mat,
         "<MATCHRULES file=\"a.mat\"><MATCH key=\"SN\" mprob=\"0.9\" uprob=\"x\" /></MATCHRULES>"},
        {"MATCH with mprob 0", &StyleParts::mat,
         "<MATCHRULES file=\"a.mat\"><MATCH key=\"SN\" mprob=\"0\" uprob=\"0.1\" /></MATCHRULES>"},
        {"MATCHRULES without MATCH", &StyleParts::mat, "<MATCHRULES file=\"a.mat\" />"},
        {"rules whose maximum is not above 0", &StyleParts::mat,
         "<MATCHRULES file=\"a.mat\"><MATCH key=\"SN\" mprob=\"0.1\" uprob=\"0.9\" "
         "/></MATCHRULES>"},
        // Fields that would lie outside the candidate record.
        {"FIELD starting at 0", &StyleParts::fields,
         "<FIELDS><FIELD id=\"A\"><POSITION start=\"0\" width=\"3\" /></FIELD></FIELDS>"},
        {"FIELD running past the record", &StyleParts::fields,
         "<FIELDS><FIELD id=\"A\"><POSITION start=\"2\" width=\"3\" /></FIELD></FIELDS>"},
        {"FIELD of negative width", &StyleParts::fields,
         "<FIELDS><FIELD id=\"A\"><POSITION start=\"1\" width=\"-3\" /></FIELD>"
         "<FIELD id=\"B\"><POSITION start=\"1\" width=\"9\" /></FIELD></FIELDS>"},
        {"record longer than the matcher takes", &StyleParts::fields,
         "<FIELDS><FIELD id=\"A\"><POSITION start=\"1\" width=\"2000000000\" /></FIELD>"
         "<FIELD id=\"B\"><POSITION start=\"1\" width=\"2000000000\" /></FIELD></FIELDS>"},
    };
    for (const Case& c : cases) {
        StyleParts p;
        p.*(c.part) = c.replacement;
        GCStyle style(dirName());
        // The recorder keeps messages until it is cleared, so it is emptied before each load whose
        // messages are counted.
        messages->clear();
        EXPECT_FALSE(loadText(style, p.text())) << c.what;
        // Neither message may appear: the XML was readable and the root right, so the refusal
        // comes from the content of the style and not from an earlier step.
        EXPECT_EQ(messages->count("msgSPRSERR") + messages->count("msgNOTSTYLE"), 0) << c.what;
    }

    GCStyle missing(dirName());
    messages->clear();
    EXPECT_FALSE(missing.load(U("nosuchstyle")));
    ASSERT_EQ(messages->count("msgSPRSERR"), 1);
    // load() adds .stl itself, and the message names the full path it tried.
    EXPECT_EQ(messages->withKey("msgSPRSERR")[0].args[0], dir.file("nosuchstyle.stl"));

    GCStyle broken(dirName());
    messages->clear();
    // Text that breaks off inside a tag is reported with the same message as a missing file.
    EXPECT_FALSE(loadText(broken, "<GEOSTYLE><STNCOMMAND"));
    EXPECT_EQ(messages->count("msgSPRSERR"), 1);

    GCStyle wrongRoot(dirName());
    messages->clear();
    StyleParts p;
    // The text is otherwise a complete style, so only the root can be the cause. The second
    // argument of the message is the root name that was expected.
    p.root = "INTERSECTIONSTYLE";
    EXPECT_FALSE(loadText(wrongRoot, p.text()));
    ASSERT_EQ(messages->count("msgNOTSTYLE"), 1);
    EXPECT_EQ(messages->withKey("msgNOTSTYLE")[0].args[1], "GEOSTYLE");

    // An external entity is never fetched: the style is refused.
    GCStyle entity(dirName());
    // The file really exists, so the refusal cannot come from a missing target.
    dir.write("secret.txt", "secret");
    messages->clear();
    EXPECT_FALSE(
        loadText(entity, "<?xml version=\"1.0\"?><!DOCTYPE GEOSTYLE [<!ENTITY x SYSTEM \"" +
                             dir.file("secret.txt") + "\">]><GEOSTYLE>&x;</GEOSTYLE>"));
    EXPECT_EQ(messages->count("msgSPRSERR"), 1);
}

TEST_F(GCStyleTest, RequiredFlagsOfFieldsAndMatchKeys) {
    // For a FIELD, required is false only if the attribute is missing, empty or "false" in upper
    // or lower case. Other text counts as true, even "no".
    const struct {
        const char* attr;
        bool required;
    } rows[] = {{"required=\"FALSE\"", false}, {"required=\"false\"", false},
                {"required=\"\"", false},      {"", false},
                {"required=\"no\"", true},     {"required=\"true\"", true},
                {"required=\"1\"", true}};
    for (const auto& r : rows) {
        StyleParts p;
        p.fields = std::string("<FIELDS><FIELD id=\"Name\" ") + r.attr +
                   "><POSITION start=\"1\" width=\"6\" /></FIELD></FIELDS>";
        GCStyle style(dirName());
        ASSERT_TRUE(loadText(style, p.text())) << r.attr;
        // A required field without GCFIELD leaves setFields false.
        TOruRef<CVxlGeoStyle> gs(geoStyle("<GCSTYLE name=\"t\"><GCFIELD id=\"Other\" name=\"X\" />"
                                          "</GCSTYLE>"));
        ASSERT_TRUE(gs);
        EXPECT_EQ(style.setFields(gs.get()), !r.required) << r.attr;
    }

    StyleParts p;
    // A MATCH follows a stricter rule than a FIELD: only "true", in either case, makes it
    // required, so "yes" does not. An empty key is not required even with "true".
    p.mat = "<MATCHRULES file=\"a.mat\"><MATCH key=\"\" required=\"true\" mprob=\"0.9\" "
            "uprob=\"0.1\" /><MATCH key=\"HN\" required=\"TRUE\" mprob=\"0.9\" uprob=\"0.1\" />"
            "<MATCH key=\"ZN\" required=\"yes\" mprob=\"0.9\" uprob=\"0.1\" /></MATCHRULES>";
    GCStyle style(dirName());
    ASSERT_TRUE(loadText(style, p.text()));
    const bool expected[] = {false, true, false};
    for (int i = 0; i < 3; ++i) {
        COruString key;
        // Starts as true, so that an expected false must have been written by getInputKey().
        bool required = true;
        ASSERT_TRUE(style.getInputKey(i, key, required));
        EXPECT_EQ(required, expected[i]) << i;
    }
}

TEST_F(GCStyleTest, ScoresAndPositionsAreNormalised) {
    GCStyle style(dirName());
    ASSERT_TRUE(loadText(style, StyleParts().text()));
    EXPECT_NEAR(style.getMaxScore(), 634.0, 0.1);
    // Pairs of a weight and its percentage of 633.98, rounded to the nearest whole number and held
    // within 0 to 100. 3 is 0.47 percent and becomes 0, 4 is 0.63 and becomes 1, 631 is 99.53 and
    // becomes 100. 700 stops at 100 and -20 at 0.
    const int weights[][2] = {{317, 50}, {700, 100}, {634, 100}, {0, 0},    {-20, 0},
                              {3, 0},    {4, 1},     {1, 0},     {631, 100}};
    for (const auto& w : weights) {
        int weight = w[0];
        style.normalizeWeight(weight);
        EXPECT_EQ(weight, w[1]) << w[0];
    }
    // A position outside 0 to 100 is not moved to the nearer end but set to the middle, 50. The
    // two ends themselves are valid and stay.
    const float positions[][2] = {
        {-1.0f, 50.0f}, {100.5f, 50.0f}, {0.0f, 0.0f}, {100.0f, 100.0f}, {37.5f, 37.5f}};
    for (const auto& q : positions) {
        float position = q[0];
        style.normalizePosition(position);
        EXPECT_EQ(position, q[1]) << q[0];
    }
    // NaN compares false with every number, so a check for "below 0 or above 100" would let it
    // pass. It has to end at 50 like other values out of range.
    float nan = std::nanf("");
    style.normalizePosition(nan);
    EXPECT_EQ(nan, 50.0f);
}

TEST_F(GCStyleTest, QueryStatesAreSoundexOnlyWhenTheirIndexCameFirst) {
    StyleParts p;
    std::string indexes = p.indexes;
    p.indexes = "";
    // The stn part comes before the query part in text(), so putting INDEXES in front of it moves
    // them ahead of QUERY. The soundex flag then stays 0: an INDEX marks only query states that
    // have already been read.
    p.stn = indexes + p.stn; // INDEXES before QUERY
    GCStyle style(dirName());
    ASSERT_TRUE(loadText(style, p.text()));
    EXPECT_EQ(style.isQueryIndexSoundex(0), 0);

    StyleParts q;
    // The index name "sn" and the hash "SOUNDEX" are matched without regard to case. Another hash,
    // such as random, leaves the flag at 0.
    q.indexes = "<INDEXES><INDEX name=\"sn\" hash=\"SOUNDEX\"><FIELD id=\"Name\" /></INDEX>"
                "<INDEX name=\"ZN\" hash=\"random\"><FIELD id=\"Zip\" /></INDEX></INDEXES>";
    q.query = "<QUERY SN=\"SN\" ZN=\"ZN\" />";
    GCStyle both(dirName());
    ASSERT_TRUE(loadText(both, q.text()));
    ASSERT_EQ(both.getQueryStatesCount(), 2);
    EXPECT_EQ(both.isQueryIndexSoundex(0), 1);
    EXPECT_EQ(both.isQueryIndexSoundex(1), 0);
}

TEST_F(GCStyleTest, AddressTextFollowsTheAddTagOrder) {
    StyleParts p;
    // The tags are declared with ZONE first but added with STREET first, so the result shows which
    // order counts. The unknown tag and the empty ADDTAG must add nothing, not even a blank.
    p.input = "<INPUT><TAG id=\"ZONE\" /><TAG id=\"STREET\" /><FORMAT><STNSTRING /></FORMAT>"
              "<ADDTAG>STREET</ADDTAG><ADDTAG>NOSUCHTAG</ADDTAG><ADDTAG /><ADDTAG>ZONE</ADDTAG>"
              "</INPUT>";
    GCStyle style(dirName());
    ASSERT_TRUE(loadText(style, p.text()));
    // Tag ids match without regard to case, and X, which the style does not declare, is ignored.
    TOruRef<IVxlAddress> a(address({{"zone", "59645"}, {"Street", "\"101 Main\""}, {"X", "y"}}));
    ASSERT_TRUE(a);
    GCAddressValues values;
    ASSERT_TRUE(style.checkInputAddress(a.get(), values));
    COruString text;
    style.formAddressString(values, text);
    EXPECT_EQ(gcStr(text), "101 MAIN 59645 ")
        << "values upper-cased, quotes removed, each followed by a blank";

    // Each declared TAG has to be present in the request. ZONE is missing here, so the address is
    // refused with a message.
    TOruRef<IVxlAddress> lacking(address({{"STREET", "1 Main"}}));
    messages->clear();
    GCAddressValues lackingValues;
    EXPECT_FALSE(style.checkInputAddress(lacking.get(), lackingValues));
    EXPECT_EQ(messages->count("msgBADADDR"), 1);

    // A quote on one end only stays.
    TOruRef<IVxlAddress> half(address({{"STREET", "\"Main"}, {"ZONE", ""}}));
    ASSERT_TRUE(style.checkInputAddress(half.get(), values));
    style.formAddressString(values, text);
    EXPECT_EQ(gcStr(text), "\"MAIN  ");
}

TEST_F(GCStyleTest, CandidateRecordsAreLaidOutFromTheBoundFields) {
    StyleParts p;
    // "Nothing" is no field of the style, so binding cannot translate it and it keeps its name.
    p.output = "<OUTPUT><PRINTFIELD>Name</PRINTFIELD><PRINTFIELD>Nothing</PRINTFIELD></OUTPUT>";
    p.indexes = "<INDEXES><INDEX name=\"SN\" hash=\"soundex\"><FIELD id=\"Name\" />"
                "<FIELD id=\"Zip\" /></INDEX></INDEXES>";
    GCStyle style(dirName());
    ASSERT_TRUE(loadText(style, p.text()));
    // The ids "name" and "NAME" both mean the field Name. FIRST is bound to it first and then
    // replaced by FENAME.
    TOruRef<CVxlGeoStyle> gs(geoStyle("<GCSTYLE name=\"t\"><GCFIELD id=\"name\" name=\"FIRST\" />"
                                      "<GCFIELD id=\"Zip\" name=\"ZIPL\" />"
                                      "<GCFIELD id=\"NAME\" name=\"FENAME\" /></GCSTYLE>"));
    ASSERT_TRUE(gs);
    ASSERT_TRUE(style.setFields(gs.get()));
    EXPECT_EQ(gcStr(style.getFieldName(0)), "FENAME") << "a later GCFIELD overwrites";
    EXPECT_EQ(gcStr(style.getOutputElementName(0)), "FENAME");
    EXPECT_EQ(gcStr(style.getOutputElementName(1)), "Nothing");
    // Binding also replaces the field ids in the index by the layer's column names.
    EXPECT_EQ(gcStr(style.getIndex(0).fields.get(0)), "FENAME");
    EXPECT_EQ(gcStr(style.getIndex(0).fields.get(1)), "ZIPL");
    EXPECT_EQ(style.findFieldByName(COruString("fename")), 0);
    EXPECT_EQ(style.findFieldByID(COruString("ZIP")), 1);
    EXPECT_EQ(style.findFieldByID(COruString("none")), -1);
    COruString fields;
    style.getFields(fields);
    EXPECT_EQ(gcStr(fields), "FENAME ZIPL ");

    // Values are trimmed, upper-cased, and then cut or padded with blanks to the field's width. "
    // Main  " fills six columns as "MAIN  ", and "Grantsdale Loop" is cut to "GRANTS". A column
    // the row lacks becomes blanks, even for the required Name: required concerns the binding and
    // not the value.
    const struct {
        std::vector<std::pair<std::string, std::string>> row;
        std::string record;
    } rows[] = {
        {{{"FENAME", "  Main  "}, {"ZIPL", "59645"}}, "MAIN  59645"},
        {{{"FENAME", "Grantsdale Loop"}, {"ZIPL", "5"}}, "GRANTS5    "},
        {{{"ZIPL", "59645"}}, "      59645"},
        {{}, "           "},
    };
    for (const auto& r : rows) {
        TOruRef<IOruRow> row(makeRow(r.row));
        // Sixteen bytes for an 11-column record, filled with a mark that must survive at index 11.
        char buffer[16];
        std::memset(buffer, '#', sizeof buffer);
        ASSERT_TRUE(style.fillCandidate(buffer, row.get()));
        EXPECT_EQ(std::string(buffer, 11), r.record);
        EXPECT_EQ(buffer[11], '#') << "nothing written past the record";
    }
    char buffer[16];
    EXPECT_FALSE(style.fillCandidate(buffer, nullptr));
    TOruRef<IOruRow> row(makeRow({{"FENAME", "x"}}));
    EXPECT_FALSE(style.fillCandidate(nullptr, row.get()));
    COruString value;
    // A column that the row lacks gives false and an empty value, while a column that is present
    // gives its text in upper case.
    EXPECT_FALSE(style.extractFieldValue(row.get(), COruString("ZIPL"), value));
    EXPECT_EQ(value.length(), 0);
    EXPECT_TRUE(style.extractFieldValue(row.get(), COruString("FENAME"), value));
    EXPECT_EQ(gcStr(value), "X");
}

TEST_F(GCStyleTest, ServiceInformationOfTheStyle) {
    StyleParts p;
    // The entities are decoded when the style is read and must be written again in the answer, or
    // the quotes would end the attribute early. The id of a TAG is accepted as ID too.
    p.input = "<INPUT><TAG id=\"STREET\" description=\"a &quot;street&quot; &amp; number\" />"
              "<TAG ID=\"ZONE\" /><FORMAT><STNSTRING /></FORMAT></INPUT>";
    GCStyle style(dirName());
    ASSERT_TRUE(loadText(style, p.text()));
    COruUString out;
    // Without a number format, with -1 and with zeros, the optional attributes are left out and
    // only the name remains.
    style.getInfo(out, nullptr, -1, 0.0, 0.0, 0);
    EXPECT_EQ(utf8(out), "<GCSTYLE name=\"t\" >\r\n"
                         "<GCINPUT id=\"STREET\" description=\"a &quot;street&quot; &amp; "
                         "number\" />\r\n"
                         "<GCINPUT id=\"ZONE\" />\r\n"
                         "</GCSTYLE>");

    UErrorCode status = U_ZERO_ERROR;
    // German formatting writes a decimal comma, which shows that the numbers go through the given
    // format.
    std::unique_ptr<icu::NumberFormat> format(
        icu::NumberFormat::createInstance(icu::Locale("de", "DE"), status));
    ASSERT_TRUE(U_SUCCESS(status));
    // With grouping on, 1500.25 would be written as 1.500,25.
    format->setGroupingUsed(false);
    format->setMaximumFractionDigits(15);
    COruUString units;
    // The unit's name is taken from the same function the service library offers, so the test does
    // not fix its wording.
    veloru_getNameFromUnit(8, units);
    COruUString full;
    // The end offset 12.5 is passed before the side offset 1500.25, but the element writes them
    // the other way round.
    style.getInfo(full, format.get(), 80, 12.5, 1500.25, 8);
    std::string text = utf8(full);
    // Only the first line is compared, up to the carriage return, because the GCINPUT lines are
    // covered above.
    EXPECT_EQ(text.substr(0, text.find('\r')),
              "<GCSTYLE name=\"t\" spellingsensitivity=\"80\" sideoffset=\"1500,25\" "
              "sideoffsetunits=\"" +
                  utf8(units) + "\" endoffset=\"12,5\" >");
}

// The service's US styles against the matching engine's US rules: every
// record column that the match rules read is the field of the style at the
// same place, and every key the styles name is a field of the match key.
struct RulesFile {
    std::map<std::string, std::pair<int, int>> vars; // name -> start, width
    std::vector<std::string> matchKeys;              // first operand of MATCH
};

// Reads a rule file word by word and keeps only the lines that start with VAR or MATCH. A file
// that cannot be opened gives an empty result, which the comparison of the counts then reports.
RulesFile gcReadRules(const std::string& path) {
    RulesFile r;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream s(line);
        std::string word;
        if (!(s >> word))
            continue;
        if (word == "VAR") {
            std::string name;
            int start = 0, width = 0;
            s >> name >> start >> width;
            r.vars[name] = {start, width};
        } else if (word == "MATCH") {
            std::string kind, key;
            s >> kind >> key;
            r.matchKeys.push_back(key);
        }
    }
    return r;
}

std::vector<std::string> gcDictionaryFields(const std::string& path) {
    std::vector<std::string> fields;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        // Takes the first word of each line and skips blank lines and those that start with a
        // semicolon or a backslash.
        std::istringstream s(line);
        std::string word;
        if ((s >> word) && word[0] != ';' && word[0] != '\\')
            fields.push_back(word);
    }
    return fields;
}

TEST_F(GCStyleTest, TheUSStylesFitTheMatchingEnginesRules) {
    dir.copyUSStyles();
    GCStyle style(dirName());
    ASSERT_TRUE(style.load(U("us_streets")));
    // Binds the fields of the US style to census columns, so that setFields() finds its required
    // fields.
    TOruRef<CVxlGeoStyle> gs(
        geoStyle(std::string("<GCSTYLE name=\"us_streets\">") + kUSGCFields + "</GCSTYLE>"));
    ASSERT_TRUE(gs);
    ASSERT_TRUE(style.setFields(gs.get()));
    std::vector<std::string> dictionary = gcDictionaryFields(gcStr(style.getDCTfile()));
    // The comparison is exact, case included, so a key must be spelled in the style as in the
    // dictionary.
    auto inDictionary = [&](const std::string& f) {
        return std::find(dictionary.begin(), dictionary.end(), f) != dictionary.end();
    };

    // The address style: its fields, in order, are the rule file's columns.
    RulesFile rules = gcReadRules(gcStr(style.getMATfile()));
    // The counts are compared first because the maps below are keyed by start, where two entries
    // at the same place would become one.
    ASSERT_EQ(static_cast<int>(rules.vars.size()), style.getFieldCount());
    // Only start and width are compared, since a rule variable and a style field may have
    // different names for the same columns.
    std::map<int, int> columns, fields; // start -> width
    for (const auto& v : rules.vars)
        columns[v.second.first] = v.second.second;
    for (int f = 0; f < style.getFieldCount(); ++f)
        fields[style.getFieldInfo(f).start] = style.getFieldInfo(f).width;
    EXPECT_EQ(columns, fields);
    for (int k = 0; k < style.getInputKeyCount(); ++k) {
        COruString key;
        bool required = false;
        style.getInputKey(k, key, required);
        EXPECT_TRUE(inDictionary(gcStr(key))) << gcStr(key);
    }
    for (int q = 0; q < style.getQueryStatesCount(); ++q)
        EXPECT_TRUE(inDictionary(gcStr(style.getQueryMKFieldName(q))));
    for (int m = 0; m < style.getMatchKeyFieldCount(); ++m)
        EXPECT_TRUE(inDictionary(gcStr(style.getMatchKeyField(m).mkFieldName)));
    for (int o = 0; o < style.getOutputElementCount(); ++o) {
        // Only type 1 names a match key field. Types 0 and 2 hold a data field and plain text,
        // which the dictionary need not contain.
        if (style.getOutputElementType(o) == 1) {
            EXPECT_TRUE(inDictionary(gcStr(style.getOutputElementName(o))));
        }
    }
    EXPECT_EQ(style.isQueryIndexSoundex(0), 1);

    // The intersection style the address style names.
    GCStyleInts* ints = style.getStyleInts();
    ASSERT_NE(ints, nullptr);
    RulesFile irules = gcReadRules(gcStr(ints->getMATfile()));
    // The same comparison for the intersection style, whose match rules are a file of their own.
    ASSERT_EQ(static_cast<int>(irules.vars.size()), ints->getFieldCount());
    std::map<int, int> icolumns, ifields;
    for (const auto& v : irules.vars)
        icolumns[v.second.first] = v.second.second;
    for (int f = 0; f < ints->getFieldCount(); ++f)
        ifields[ints->getField(f).start] = ints->getField(f).width;
    EXPECT_EQ(icolumns, ifields);
    EXPECT_TRUE(inDictionary(gcStr(ints->getMKFieldName1())));
    EXPECT_TRUE(inDictionary(gcStr(ints->getMKFieldName2())));
    EXPECT_TRUE(inDictionary(gcStr(ints->getMKFieldNameZone())));
    // The separator must lie within the record or directly at its end.
    EXPECT_GE(ints->getSeparatorPosition(), 0);
    EXPECT_LE(ints->getSeparatorPosition(), ints->getCandidateLength());
    // These names were filled in by style.setFields() above, so an empty one would mean that the
    // binding did not reach this intersection field.
    for (int f = 0; f < ints->getFieldCount(); ++f)
        EXPECT_GT(ints->getField(f).dataField.length(), 0) << f;
}

} // namespace

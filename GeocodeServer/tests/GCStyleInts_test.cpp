// Intersection style files: what the reader takes from an INTERSECTIONSTYLE
// file named by a geocoding style, what it refuses, how it binds to the
// layer's fields, takes a request's two streets and zone and lays out the
// records of two streets.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "CVxlGeoStyle.h"
#include "GCStyle.h"
#include "GCStyleInts.h"
#include "GCStyleTestKit.h"
#include "IVxlAddress.h"
#include "MTCHWrapper.h"

using namespace gcstest;

namespace {

// A geocoding style naming the intersection style `file`.
std::string gcHostStyle(const std::string& file) {
    // STREET carries a description and ZONE a kind, so a test can see whether the intersection
    // style took over these attributes. The file name goes into the XML as it stands, so it must
    // hold no character that needs escaping.
    return "<GEOSTYLE><STNCOMMAND file=\"a.stn\" /><MATCHKEY file=\"a.dct\" />"
           "<MATCHRULES file=\"a.mat\"><MATCH key=\"SN\" mprob=\"0.9\" uprob=\"0.1\" />"
           "</MATCHRULES><QUERY SN=\"SN\" /><INPUT><TAG id=\"STREET\" description=\"street\" />"
           "<TAG id=\"ZONE\" kind=\"zip\" /><FORMAT><STNSTRING /></FORMAT></INPUT>"
           "<OUTPUT><PRINTFIELD>Name</PRINTFIELD></OUTPUT><FIELDS><FIELD id=\"Name\">"
           "<POSITION start=\"1\" width=\"4\" /></FIELD></FIELDS><INDEXES><INDEX name=\"SN\">"
           "<FIELD id=\"Name\" /></INDEX></INDEXES><INTERSECTION style=\"" +
           file + "\" /></GEOSTYLE>";
}

// The parts of a valid intersection style, joined by text(). A test replaces one part and keeps
// the others valid, so a refusal can be traced to the part it changed.
struct IntsParts {
    std::string root = "INTERSECTIONSTYLE";
    std::string stn = "<STNCOMMAND file=\"i.stn\" />";
    std::string dct = "<MATCHKEY file=\"i.dct\" />";
    // A MATCH with these values weighs 100 * log2(0.9 / 0.1) = 316.99, so the two together give
    // the maximum of 633.98 that the test expects as about 634.
    std::string mat = "<MATCHRULES file=\"i.mat\"><MATCH mprob=\"0.9\" uprob=\"0.1\" />"
                      "<MATCH mprob=\"0.9\" uprob=\"0.1\" /></MATCHRULES>";
    std::string query = "<INTERSECTIONQUERY indexname=\"SN\" mkfield1=\"SN\" mkfield2=\"S2\" "
                        "indexnamezone=\"ZN\" mkfieldzone=\"ZN\" />";
    // STREET1 and ZONE refer to tags of the geocoding style, the street in another case. CROSS is
    // no tag there, so its description has to come from here.
    std::string input = "<INPUT><STREET1 id=\"street\" /><STREET2 ID=\"CROSS\" "
                        "description=\"cross street\" /><ZONE id=\"ZONE\" /></INPUT>";
    std::string output = "<OUTPUT separator=\"AND\" position=\"4\" />";
    // The fields take columns 1-4, 5-8 and 9-11. N1 and N2 name the same data field in different
    // case, and Z2 gives no belongsto.
    std::string fields = "<FIELDS><FIELD id=\"N1\" datafieldid=\"Name\" belongsto=\"STREET1\" "
                         "required=\"true\"><POSITION start=\"1\" width=\"4\" /></FIELD>"
                         "<FIELD id=\"N2\" datafieldid=\"name\" belongsto=\"street2\">"
                         "<POSITION start=\"5\" width=\"4\" /></FIELD>"
                         "<FIELD id=\"Z2\" datafieldid=\"Zip\"><POSITION start=\"9\" width=\"3\" />"
                         "</FIELD></FIELDS>";
    // The root name goes into both the start and the end tag, so a test that changes it still gets
    // well-formed XML and is refused for the name alone.
    std::string text() const {
        return "<" + root + ">" + stn + dct + mat + query + input + output + fields + "</" + root +
               ">";
    }
};

class GCStyleIntsTest : public StyleTest {
  protected:
    // Loads the geocoding style naming "i.stl" with `ints` as that file.
    bool load(GCStyle& style, const std::string& ints, const std::string& name = "i.stl") {
        // Both files must be written before the load, because loading "t" also reads the file
        // named by its INTERSECTION element. The second file is i.stl whatever `name` says, which
        // lets a test name a file that does not exist.
        dir.write("t.stl", gcHostStyle(name));
        dir.write("i.stl", ints);
        return style.load(U("t"));
    }
    COruString dirName() const { return COruString(dir.path().c_str()); }
    // GoogleTest builds a new fixture for each test, so no style file is carried over from one
    // test to the next.
    StyleDir dir;
};

std::string gcIStr(const COruString& s) {
    return static_cast<const char*>(s);
}

TEST_F(GCStyleIntsTest, ReadsEveryPartOfAnIntersectionStyle) {
    GCStyle style(dirName());
    ASSERT_TRUE(load(style, IntsParts().text()));
    GCStyleInts* ints = style.getStyleInts();
    // The tests do not release this pointer and use it only while the style that returned it is
    // alive.
    ASSERT_NE(ints, nullptr);
    EXPECT_EQ(gcIStr(ints->getSTNfile()), dir.file("i.stn"));
    EXPECT_EQ(gcIStr(ints->getDCTfile()), dir.file("i.dct"));
    EXPECT_EQ(gcIStr(ints->getMATfile()), dir.file("i.mat"));
    EXPECT_NEAR(ints->getMaxScore(), 634.0, 0.1);
    EXPECT_EQ(gcIStr(ints->getIndexField()), "SN");
    EXPECT_EQ(gcIStr(ints->getIndexFieldZone()), "ZN");
    EXPECT_EQ(gcIStr(ints->getMKFieldName1()), "SN");
    EXPECT_EQ(gcIStr(ints->getMKFieldName2()), "S2");
    EXPECT_EQ(gcIStr(ints->getMKFieldNameZone()), "ZN");
    EXPECT_EQ(gcIStr(ints->getSeparator()), "AND");
    EXPECT_EQ(ints->getSeparatorPosition(), 4);
    // The record length is the sum of the field widths: 4 + 4 + 3.
    EXPECT_EQ(ints->getCandidateLength(), 11);
    // Street 1 and the zone copy the geocoding style's tags; street 2 is its own.
    EXPECT_EQ(gcIStr(ints->getStreet1().id), "street");
    // The id is held apart from the other attributes, so only description is counted. The id keeps
    // the spelling of the intersection style, "street", not the "STREET" of the geocoding style.
    ASSERT_EQ(ints->getStreet1().attrNames.getCount(), 1);
    EXPECT_EQ(gcIStr(ints->getStreet1().attrValues.get(0)), "street");
    // The kind attribute stands only in the geocoding style, so finding it here shows that the tag
    // was copied.
    EXPECT_EQ(gcIStr(ints->getZone().attrNames.get(0)), "kind");
    EXPECT_EQ(gcIStr(ints->getStreet2().id), "CROSS");
    EXPECT_EQ(gcIStr(ints->getStreet2().attrNames.get(0)), "description");
    // The lower-case "street2" counts as 2, and so does the missing belongsto of Z2.
    const int belongs[] = {1, 2, 2};
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(ints->getField(i).belongsTo, belongs[i]) << i;

    // 317 of 633.98 is 50.002 percent, which becomes 50 in the variable itself.
    int weight = 317;
    ints->normalizeWeight(weight);
    EXPECT_EQ(weight, 50);

    // The cross street is one more GCINPUT of the service information.
    COruUString info;
    // A null number format, -1 and zeros leave out the optional attributes. The text searched for
    // runs on into the end tag, which shows that CROSS comes last.
    style.getInfo(info, nullptr, -1, 0, 0, 0);
    EXPECT_NE(utf8(info).find("<GCINPUT id=\"CROSS\" description=\"cross street\" />\r\n"
                              "</GCSTYLE>"),
              std::string::npos)
        << utf8(info);
}

// A bad intersection style costs only the intersections: load() still returns true and
// getStyleInts() returns null.
TEST_F(GCStyleIntsTest, RefusedIntersectionStylesLeaveTheAddressStyle) {
    struct Case {
        const char* what;
        // A pointer to member picks the part to replace, so a case differs from the valid style in
        // one place.
        std::string IntsParts::*part;
        std::string replacement;
    };
    // In "FIELD past the record" the only field is 4 wide, so the record has 4 columns, while a
    // start at 3 would make the field end at column 6.
    const Case cases[] = {
        {"no STNCOMMAND", &IntsParts::stn, ""},
        {"no MATCHKEY", &IntsParts::dct, ""},
        {"no MATCHRULES", &IntsParts::mat, ""},
        {"MATCH with uprob 0", &IntsParts::mat,
         "<MATCHRULES file=\"i.mat\"><MATCH mprob=\"0.9\" uprob=\"0\" /></MATCHRULES>"},
        {"no INTERSECTIONQUERY", &IntsParts::query, ""},
        {"no mkfield2", &IntsParts::query,
         "<INTERSECTIONQUERY indexname=\"SN\" mkfield1=\"SN\" />"},
        {"no INPUT", &IntsParts::input, ""},
        {"no STREET2", &IntsParts::input, "<INPUT><STREET1 id=\"street\" /></INPUT>"},
        {"no STREET1", &IntsParts::input, "<INPUT><STREET2 id=\"x\" /></INPUT>"},
        {"OUTPUT without position", &IntsParts::output, "<OUTPUT separator=\"&amp;\" />"},
        {"no OUTPUT", &IntsParts::output, ""},
        {"FIELDS without FIELD", &IntsParts::fields, "<FIELDS />"},
        {"FIELD without POSITION", &IntsParts::fields, "<FIELDS><FIELD id=\"A\" /></FIELDS>"},
        {"FIELD past the record", &IntsParts::fields,
         "<FIELDS><FIELD id=\"A\"><POSITION start=\"3\" width=\"4\" /></FIELD></FIELDS>"},
        {"wrong root", &IntsParts::root, "GEOSTYLE"},
    };
    for (const Case& c : cases) {
        IntsParts p;
        p.*(c.part) = c.replacement;
        GCStyle style(dirName());
        EXPECT_TRUE(load(style, p.text())) << c.what << ": the address style still loads";
        EXPECT_EQ(style.getStyleInts(), nullptr) << c.what;
    }

    // The name is used as given: without its extension nothing is found.
    GCStyle bare(dirName());
    // The recorder still holds what the cases above reported, and the count below must see this
    // load alone.
    messages->clear();
    // The geocoding style names "i" while the file on disk is i.stl. Unlike GCStyle::load(), the
    // INTERSECTION element gets no extension added.
    EXPECT_TRUE(load(bare, IntsParts().text(), "i"));
    EXPECT_EQ(bare.getStyleInts(), nullptr);
    ASSERT_EQ(messages->count("msgSPRSERR"), 1);
    EXPECT_EQ(messages->withKey("msgSPRSERR")[0].args[0], dir.file("i"));

    // OUTPUT without a separator joins with "&".
    IntsParts p;
    p.output = "<OUTPUT position=\"4\" />";
    GCStyle amp(dirName());
    ASSERT_TRUE(load(amp, p.text()));
    ASSERT_NE(amp.getStyleInts(), nullptr);
    EXPECT_EQ(gcIStr(amp.getStyleInts()->getSeparator()), "&");
}

TEST_F(GCStyleIntsTest, StreetsOfARequestAndTheirRecords) {
    GCStyle style(dirName());
    ASSERT_TRUE(load(style, IntsParts().text()));
    GCStyleInts* ints = style.getStyleInts();
    ASSERT_NE(ints, nullptr);

    // Streets keep their case and quotes; an empty cross street is no
    // intersection.
    const struct {
        // A vector of pairs keeps the order and the repeats of the tags, which a map would lose;
        // in the last row the later CROSS wins. Each row gives ZONE, if only empty, because the
        // geocoding style declares that tag and refuses an address without it, whereas a missing
        // cross street is accepted.
        std::vector<std::pair<std::string, std::string>> tags;
        bool intersection;
        std::string address;
    } rows[] = {
        {{{"STREET", "Main"}, {"ZONE", ""}, {"cross", "First"}}, true, "Main & First"},
        {{{"STREET", "\"Main\""}, {"ZONE", "1"}, {"CROSS", "x"}}, true, "\"Main\" & x"},
        {{{"STREET", "Main"}, {"ZONE", ""}, {"CROSS", ""}}, false, "Main & "},
        {{{"STREET", "Main"}, {"ZONE", ""}}, false, "Main & "},
        {{{"STREET", "a"}, {"ZONE", ""}, {"CROSS", "b"}, {"CROSS", "c"}}, true, "a & c"},
    };
    for (const auto& r : rows) {
        TOruRef<IVxlAddress> a(address(r.tags));
        ASSERT_TRUE(a);
        GCAddressValues values;
        ASSERT_TRUE(style.checkInputAddress(a.get(), values));
        EXPECT_EQ(values.street2.length() > 0, r.intersection) << r.address;
        EXPECT_EQ(style.isIntersection(values), r.intersection) << r.address;
        COruString text;
        // The streets are joined with " & " although this style's OUTPUT separator is AND, so that
        // separator plays no part in the text of a request.
        ints->formAddressString(values, text);
        EXPECT_EQ(gcIStr(text), r.address);
    }

    TOruRef<CVxlGeoStyle> gs(geoStyle("<GCSTYLE name=\"t\"><GCFIELD id=\"Name\" name=\"FENAME\" />"
                                      "<GCFIELD id=\"Zip\" name=\"ZIPL\" /></GCSTYLE>"));
    ASSERT_TRUE(gs);
    // Binding the geocoding style also binds its intersection style: `ints` is not bound directly
    // here, yet it lists the layer's columns below.
    ASSERT_TRUE(style.setFields(gs.get()));
    COruString fields;
    ints->getFields(fields);
    EXPECT_EQ(gcIStr(fields), "FENAME ZIPL ") << "a data field named twice is listed once";

    TOruRef<IOruRow> first(makeRow({{"FENAME", "Main"}, {"ZIPL", "111"}}));
    TOruRef<IOruRow> second(makeRow({{"FENAME", "Broadway"}, {"ZIPL", "59645"}}));
    // The buffer is longer than the 11 columns and filled with a mark, so a write past the record
    // would show at index 11.
    char record[16];
    std::memset(record, '#', sizeof record);
    ASSERT_TRUE(ints->fillCandidate(record, first.get(), second.get()));
    // N1 takes "MAIN" from the first row, N2 "BROA" from the second. Z2 belongs to the second
    // street, so it takes "596" from 59645 and not the 111 of the first row.
    EXPECT_EQ(std::string(record, 11), "MAINBROA596");
    EXPECT_EQ(record[11], '#');
    EXPECT_FALSE(ints->fillCandidate(record, first.get(), nullptr));
    EXPECT_FALSE(ints->fillCandidate(record, nullptr, second.get()));
    EXPECT_FALSE(ints->fillCandidate(nullptr, first.get(), second.get()));

    // A required field that no GCFIELD binds.
    GCStyle unbound(dirName());
    ASSERT_TRUE(load(unbound, IntsParts().text()));
    TOruRef<CVxlGeoStyle> other(
        geoStyle("<GCSTYLE name=\"t\"><GCFIELD id=\"Zip\" name=\"ZIPL\" /></GCSTYLE>"));
    ASSERT_TRUE(other);
    // N1 is required and needs the data field Name, but only Zip is bound. The call goes to the
    // intersection style itself, so the result does not depend on the fields of the geocoding
    // style.
    EXPECT_FALSE(unbound.getStyleInts()->setFields(other.get()));
}

TEST_F(GCStyleIntsTest, TheZoneGoesIntoTheMatchKeyOnlyWhenGiven) {
    // The matching engine compiles real rule files here, so the small texts used by the other
    // tests would not do.
    dir.copyUSStyles();
    GCStyle style(dirName());
    ASSERT_TRUE(style.load(U("us_streets")));
    GCStyleInts* ints = style.getStyleInts();
    ASSERT_NE(ints, nullptr);
    TOruRef<MTCHWrapper> wrapper(new MTCHWrapper());
    wrapper->setStylesDirectory(dirName());
    _mkKeyHandle* key = nullptr;
    // The match key comes first, because the standardizer compiled below is given its handle.
    ASSERT_TRUE(wrapper->mkInit(&key));
    _asStanHandle* stan = nullptr;
    ASSERT_TRUE(wrapper->asStanComp(ints->getSTNfile(), &stan, key));
    COruString keyName("us_addr");
    // The same key and standardizer serve both rounds, first with an empty zone and then with a
    // given one.
    for (const char* zone : {"", "59645"}) {
        TOruRef<IVxlAddress> a(
            address({{"STREET", "Main St"}, {"CROSSSTREET", "Oak Ave"}, {"ZONE", zone}}));
        GCAddressValues values;
        ASSERT_TRUE(style.checkInputAddress(a.get(), values));
        COruString text;
        ints->formAddressString(values, text);
        ASSERT_TRUE(wrapper->asProcStan(stan, text));
        ints->setMatchKeyZone(wrapper.get(), key, keyName, values);
        COruString value;
        ASSERT_TRUE(wrapper->mkGet(key, keyName, COruString("ZN"), value));
        std::string z = gcIStr(value);
        // The key may pad its value with blanks. If there is nothing but blanks, find_last_not_of
        // returns npos, npos + 1 wraps to 0 and the whole string is erased, which equals the empty
        // zone.
        z.erase(z.find_last_not_of(' ') + 1);
        EXPECT_EQ(z, zone);
        ASSERT_TRUE(wrapper->mkGet(key, keyName, ints->getMKFieldName2(), value));
        // Only the first three letters are compared, so padding after the name does not matter.
        // They come from "Oak Ave", which shows that the second street reached its own key field.
        EXPECT_EQ(std::string(gcIStr(value)).substr(0, 3), "OAK");
    }
    // The standardizer is closed before the key it was compiled with.
    wrapper->asCloseStan(stan);
    wrapper->mkClose(key);
}

} // namespace

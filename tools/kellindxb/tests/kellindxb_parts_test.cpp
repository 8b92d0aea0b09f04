// The index builder's parts: the password scrambler, the error handler and
// its catalogues, the geocoding settings and the definition writer.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

#include <unicode/fmtable.h>
#include <xercesc/util/PlatformUtils.hpp>

#include "ErrorHandlerImpl.h"
#include "FakeErrorHandler.h"
#include "GeocodeSettings.h"
#include "IndexBuilder.h"
#include "IndexStyle.h"
#include "LayerWorkspace.h"
#include "OruTestText.h"
#include "PasswordScrambler.h"

namespace {

// Each text gets a scrambler of its own, so nothing kept from an earlier round can help a later
// one pass. The list runs from the empty string to the bytes 0x01, 0x7f, 0x80 and 0xff, where a
// mistake with signed characters would show.
TEST(PasswordScramblerTest, ScramblesAndUnscramblesEveryByte) {
    const std::string texts[] = {
        "", "a", "pw", "secret", "S3cr3t pass phrase!", std::string("\x01\xff\x80\x7f", 4)};
    for (const std::string& plain : texts) {
        PasswordScrambler s;
        std::string scrambled, back;
        s.scramble(plain, scrambled);
        // Two characters come out for each byte, so "secret" (6 bytes) gives 12 and the empty text
        // gives none.
        EXPECT_EQ(scrambled.size(), 2 * plain.size());
        // Short texts are left out: an empty one is found at position 0 of any string, and one or
        // two characters could turn up by chance.
        if (plain.size() > 2) {
            EXPECT_EQ(scrambled.find(plain), std::string::npos);
        }
        s.unscramble(scrambled, -1, back);
        EXPECT_EQ(back, plain);
        // An empty input unscrambles the stored text.
        s.unscramble("", -1, back);
        EXPECT_EQ(back, plain);
    }
    // A trailing odd byte is ignored; the input may be the output.
    PasswordScrambler s;
    std::string scrambled, back;
    s.scramble("abc", scrambled);
    // "abc" scrambles to six characters; the added "Q" is a seventh without a partner.
    s.unscramble(scrambled + "Q", -1, back);
    EXPECT_EQ(back, "abc");
    // With one string as input and output, unscramble must not clear its output before it has read
    // all of the input.
    s.unscramble(scrambled, -1, scrambled);
    EXPECT_EQ(scrambled, "abc");
    // Nothing stored: an empty password.
    PasswordScrambler fresh;
    // back still holds "abc" from above, so the check also shows that the old content is replaced.
    fresh.unscramble("", -1, back);
    EXPECT_EQ(back, "");
}

// resolvePassword takes a file path, an attribute text, a flag telling whether that text is
// scrambled, and two outputs. The steps follow its order of preference: the file, then the
// attribute, then the variable ZELPASSWORD.
TEST(PasswordTest, FilesEnvironmentAndObfuscatedAttributes) {
    // mkdtemp writes the final name over the X characters, so this has to be a writable array and
    // not a pointer to a literal.
    char pattern[] = "/tmp/kbpwXXXXXX";
    std::string dir = mkdtemp(pattern);
    std::string file = dir + "/pw";
    // The unnamed stream is closed at the end of the statement, so the text is on disk before the
    // file is read. Only its first line is the password.
    std::ofstream(file) << "from file\nsecond line";
    std::string out, error;
    // Mode 0640 lets the group read the file. That refuses the whole call: the attribute "attr" is
    // not used in its place.
    chmod(file.c_str(), 0640);
    EXPECT_FALSE(LayerWorkspace::resolvePassword(file, "attr", "", out, error));
    EXPECT_EQ(error, "msgPWDFILEMODE");
    chmod(file.c_str(), 0600);
    ASSERT_TRUE(LayerWorkspace::resolvePassword(file, "attr", "", out, error));
    EXPECT_EQ(out, "from file");
    // A link to the file is not followed.
    std::string link = dir + "/link";
    // The link leads to the 0600 file accepted just above, so a refusal can only come from the
    // link itself.
    ASSERT_EQ(symlink(file.c_str(), link.c_str()), 0);
    EXPECT_FALSE(LayerWorkspace::resolvePassword(link, "", "", out, error));
    EXPECT_FALSE(LayerWorkspace::resolvePassword(dir + "/none", "", "", out, error));
    EXPECT_EQ(error, "msgPWDFILE");
    // The attribute, plain or scrambled ("true" in any case).
    ASSERT_TRUE(LayerWorkspace::resolvePassword("", "plain", "false", out, error));
    EXPECT_EQ(out, "plain");
    PasswordScrambler s;
    std::string scrambled;
    s.scramble("hidden", scrambled);
    ASSERT_TRUE(LayerWorkspace::resolvePassword("", scrambled, "TRUE", out, error));
    EXPECT_EQ(out, "hidden");
    // The environment last.
    unsetenv("ZELPASSWORD");
    // The variable is cleared first because the shell that started the tests may have set it.
    EXPECT_FALSE(LayerWorkspace::resolvePassword("", "", "", out, error));
    EXPECT_EQ(error, "msgNOPASSWORD");
    setenv("ZELPASSWORD", "from env", 1);
    ASSERT_TRUE(LayerWorkspace::resolvePassword("", "", "", out, error));
    EXPECT_EQ(out, "from env");
    // The environment belongs to the whole process, so a value left here would reach later tests.
    unsetenv("ZELPASSWORD");
    std::system(("rm -rf '" + dir + "'").c_str());
}

// The catalogues of the build tree (<tree>/res, beside <tree>/bin where the
// test program runs).
std::string kbProgramDir() {
    char path[4096];
    // readlink adds no closing zero, so the string is built from the returned length. A failure
    // (-1) gives an empty string, and the function then returns an empty directory.
    ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    std::string p(path, n > 0 ? static_cast<size_t>(n) : 0);
    // Cuts off the last slash and the program name: "/tree/bin/prog" becomes "/tree/bin".
    return p.substr(0, p.rfind('/'));
}

// One handler goes through the whole test, first without a bundle and then with two, so the order
// of the steps matters: the fallback texts at the start hold only until addBundle succeeds.
TEST(ErrorHandlerTest, CataloguesAndTheirFallback) {
    TOruRef<ErrorHandlerImpl> h(new ErrorHandlerImpl(U(kbProgramDir())));
    TOruRef<IOruObject> self(h->queryInterface(62));
    EXPECT_EQ(self.get(), static_cast<IOruObject*>(h.get()));
    EXPECT_EQ(h->queryInterface(61), nullptr);
    COruUString out;
    // Without a catalogue: the key and then the arguments.
    Formattable id(U("12")), second(U("two")), third(U("three"));
    h->getMessage(out, "kellindxb", "msgLRNOTFND", &id, nullptr, nullptr);
    // The first argument follows the key directly; later ones are set off by a space, as in
    // "msgCNTINSTDT12 two" below.
    EXPECT_EQ(utf8(out), "msgLRNOTFND12");
    out.remove();
    h->getMessage(out, "kellindxb", "msgCNTINSTDT", &id, &second, nullptr);
    EXPECT_EQ(utf8(out), "msgCNTINSTDT12 two");
    out.remove();
    // Null arguments at the end are dropped, but a null before a given one keeps its place.
    h->getMessage(out, "kellindxb", "msgX", &id, nullptr, &third);
    EXPECT_EQ(utf8(out), "msgX12 0 three"); // an absent second is ICU's empty value
    // Bundles: empty names and repeats are refused; relative paths are
    // taken under the program directory.
    EXPECT_FALSE(h->addBundle(COruUString(), U("../res")));
    // "../res" is joined to the directory given to the constructor, so <tree>/bin leads to
    // <tree>/res.
    ASSERT_TRUE(h->addBundle(U("kellindxb"), U("../res")));
    EXPECT_FALSE(h->addBundle(U("kellindxb"), U("../res")));
    // A bundle that cannot be opened is refused here already, not at the first message asked of
    // it.
    EXPECT_FALSE(h->addBundle(U("nosuchbundle"), U("../res")));
    EXPECT_TRUE(h->addBundle(U("kellins"), U(kbProgramDir() + "/../res")));
    // Only the two accepted bundles count; the refused calls leave no entry behind.
    EXPECT_EQ(h->getBundles().getCount(), 2);
    out.remove();
    // The same call gave "msgLRNOTFND12" before the bundle was added.
    h->getMessage(out, "kellindxb", "msgLRNOTFND", &id, nullptr, nullptr);
    EXPECT_EQ(utf8(out),
              "No feature-class layer with the id 12 and a geocoding extension was found.");
    // Without arguments the braces stay.
    out.remove();
    h->getMessage(out, "kellindxb", "msgLRNOTFND", nullptr, nullptr, nullptr);
    EXPECT_NE(utf8(out).find("{0}"), std::string::npos);
    // A missing key of an opened bundle falls back.
    out.remove();
    h->getMessage(out, "kellindxb", "msgNOSUCHKEY", &id, nullptr, nullptr);
    EXPECT_EQ(utf8(out), "msgNOSUCHKEY12");
    // getMsg appends.
    COruUString appended(U("before: "));
    // The text goes behind what the string already holds, and the result is 1 when the message is
    // found.
    EXPECT_EQ(h->getMsg(appended, "kellins", "msgNOINDEX", &id, nullptr, nullptr), 1);
    EXPECT_EQ(utf8(appended), "before: The index definition 12 has no INDEX element.");
}

TEST(GeocodeSettingsTest, TheFirstOfRepeatedIdsWins) {
    GeocodeSettings s;
    s.addField("StreetName", "FENAME");
    s.addField("StreetName", "OTHER");
    std::string name;
    ASSERT_TRUE(s.findFieldName("StreetName", name));
    EXPECT_EQ(name, "FENAME");
    // Only the case differs from the stored id, and that is enough to miss it.
    EXPECT_FALSE(s.findFieldName("streetname", name)); // byte for byte
}

TEST(DefinitionWriterTest, EscapesEveryValueAndNamesItsLayer) {
    xercesc::XMLPlatformUtils::Initialize();
    // The colon turns into ".infmx." and the style name is joined to the end without a separator.
    EXPECT_EQ(IndexBuilder::baseName("db:owner.roads", "US"), "db.infmx.owner.roadsUS");
    char pattern[] = "/tmp/kbdefXXXXXX";
    std::string dir = mkdtemp(pattern);
    // The values hold a quote, an ampersand and angle brackets once parsed, so the writer has to
    // escape them anew. The single quotes around seqnumber allow a bare double quote inside.
    std::ofstream(dir + "/s.stl")
        << "<geostyle><INDEXES><INDEX name=\"A&amp;B\" seqnumber='1\"' hash=\"soundex\" "
           "duplicate=\"&lt;x&gt;\"><FIELD id=\"F\"/></INDEX></INDEXES></geostyle>";
    GeocodeSettings settings;
    // The style name picks the file: "s" is read from s.stl in the directory given to IndexStyle.
    settings.setStyleName("s");
    settings.addField("F", "NAME\"Q");
    IndexStyle style(dir);
    ASSERT_TRUE(style.read(settings));
    // The line break in the path must come out as &#10;, because an XML parser turns a raw one
    // inside an attribute into a space.
    std::string text = IndexBuilder::definitionText(dir + "/a&b\n.gci", style, "cls<1>", "s\"t");
    EXPECT_EQ(text, "<FILE indexfile=\"" + dir +
                        "/a&amp;b&#10;.gci\" featureclass=\"cls&lt;1&gt;\" style=\"s&quot;t\">\r\n"
                        "<INDEX name=\"A&amp;B\" seqnumber=\"1&quot;\" hash=\"soundex\" "
                        "duplicate=\"&lt;x&gt;\">\r\n<FIELD name=\"NAME&quot;Q\" />\r\n"
                        "</INDEX>\r\n</FILE>\r\n");
    std::system(("rm -rf '" + dir + "'").c_str());
}

} // namespace

namespace {

TEST(IndexStyleTest, ReadsTheIndexesOfAStyleOrSaysWhyNot) {
    xercesc::XMLPlatformUtils::Initialize();
    char pattern[] = "/tmp/kbstyleXXXXXX";
    std::string dir = mkdtemp(pattern);
    GeocodeSettings settings;
    settings.setStyleName("s");
    settings.addField("NAME", "FENAME");
    settings.addField("ZIP", "ZIPL");
    settings.addField("ZIP2", "ZIPR");
    struct Case {
        const char* what;
        const char* text; // null: no style file
        const char* key;  // the message printed, "" for none
        // -1 marks a style that read() must refuse; 0 is an accepted style without records.
        int indexes;      // records read when the style is accepted
    } cases[] = {
        {"no file", nullptr, "msgFLCNTPRS", -1},
        {"not XML", "<GEOSTYLE><INDEXES>", "msgFLCNTPRS", -1},
        {"another root", "<STYLE><INDEXES /></STYLE>", "msgNOTGSTYLE", -1},
        {"no INDEXES", "<GEOSTYLE><QUERY SN=\"x\" /></GEOSTYLE>", "msgNOINDEXES", -1},
        {"an INDEX without FIELD",
         "<GEOSTYLE><INDEXES><INDEX name=\"SN\" seqnumber=\"1\" /></INDEXES></GEOSTYLE>",
         "msgNOFIELD", -1},
        {"a FIELD id the layer does not map",
         "<GEOSTYLE><INDEXES><INDEX name=\"SN\" seqnumber=\"1\"><FIELD id=\"CITY\" />"
         "</INDEX></INDEXES></GEOSTYLE>",
         "msgNOFLDINVXL", -1},
        // INDEXES without INDEX is no error here (the index service refuses
        // the definition later); the root's case does not matter.
        {"INDEXES without INDEX", "<geostyle><INDEXES /></geostyle>", "", 0},
        {"only the first INDEXES counts",
         "<GEOSTYLE><X><INDEXES><INDEX name=\"SN\" seqnumber=\"1\" hash=\"soundex\">"
         "<FIELD id=\"NAME\" /></INDEX><INDEX name=\"ZN\" seqnumber=\"2\"><FIELD id=\"ZIP\" />"
         "<FIELD id=\"ZIP2\" /></INDEX></INDEXES></X><INDEXES><INDEX name=\"Q\" "
         "seqnumber=\"3\"><FIELD id=\"NAME\" /></INDEX></INDEXES></GEOSTYLE>",
         "", 2},
    };
    for (const Case& c : cases) {
        // Removing the file first keeps a case without text from reading the style of the case
        // before it.
        std::remove((dir + "/s.stl").c_str());
        if (c.text)
            std::ofstream(dir + "/s.stl") << c.text;
        // A new handler for each case, made before the read, so the messages counted are those of
        // this case alone.
        ScopedFakeHandler log;
        IndexStyle style(dir);
        bool ok = style.read(settings);
        EXPECT_EQ(ok, c.indexes >= 0) << c.what;
        if (*c.key) {
            // Fatal on purpose: the next line reads messages[0], which must exist.
            ASSERT_EQ(log.handler.messages.size(), 1u) << c.what;
            EXPECT_EQ(log.handler.messages[0].key, c.key) << c.what;
        } else {
            EXPECT_TRUE(log.handler.messages.empty()) << c.what;
        }
        if (ok) {
            EXPECT_EQ(style.getIndexCount(), c.indexes) << c.what;
        }
    }
    // The records as read: attribute texts as written, layer field names.
    IndexStyle style(dir);
    // This reads the file that the last case of the table left on disk, so a new case has to go in
    // before that one.
    ASSERT_TRUE(style.read(settings));
    ASSERT_EQ(style.getIndexCount(), 2);
    EXPECT_EQ(style.getIndex(0)->name, "SN");
    EXPECT_EQ(style.getIndex(0)->hash, "soundex");
    // The attribute is missing in the style and is kept as an empty text.
    EXPECT_EQ(style.getIndex(0)->duplicate, "");
    EXPECT_EQ(style.getIndex(0)->fields, std::vector<std::string>{"FENAME"});
    // ZIP and ZIP2 are replaced by the layer's names for them, in the order of the FIELD elements.
    EXPECT_EQ(style.getIndex(1)->fields, (std::vector<std::string>{"ZIPL", "ZIPR"}));
    // Positions outside 0 to 1 give null.
    EXPECT_EQ(style.getIndex(2), nullptr);
    EXPECT_EQ(style.getIndex(-1), nullptr);
    std::system(("rm -rf '" + dir + "'").c_str());
}

} // namespace

namespace {

TEST(ErrorHandlerTest, AnEmptyBundlePathIsTheProgramDirectory) {
    // A program directory holding the catalogue "kellindxb" directly.
    char pattern[] = "/tmp/kbbundleXXXXXX";
    std::string home = mkdtemp(pattern);
    mkdir((home + "/kellindxb").c_str(), 0755);
    {
        // The catalogue is copied from the build tree. The inner block closes the input, and the
        // unnamed output stream closes with its statement, so the copy is complete before
        // addBundle opens it.
        std::ifstream in(kbProgramDir() + "/../res/kellindxb/root.res", std::ios::binary);
        ASSERT_TRUE(in.good());
        std::ofstream(home + "/kellindxb/root.res", std::ios::binary) << in.rdbuf();
    }
    TOruRef<ErrorHandlerImpl> h(new ErrorHandlerImpl(U(home)));
    EXPECT_TRUE(h->addBundle(U("kellindxb"), COruUString()));
    COruUString out;
    Formattable id(U("7"));
    h->getMessage(out, "kellindxb", "msgLRNOTFND", &id, nullptr, nullptr);
    EXPECT_EQ(utf8(out),
              "No feature-class layer with the id 7 and a geocoding extension was found.");
    // The handler goes before the directory it reads its catalogue from is removed.
    h.reset();
    std::system(("rm -rf '" + home + "'").c_str());
}

} // namespace

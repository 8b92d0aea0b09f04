/*
 * Checks the font list shared by the whole process: which directories and files feed it, how faces
 * are looked up, and when it is refreshed, rebuilt or dropped. Tests write fonts into temporary
 * directories, name those through the settings or the environment, and then query the list by id,
 * index or name. The settings outlive a single test, so the fixture resets them before and after
 * each one. Scanning goes through system directories first, then configured ones, then those from
 * the environment, and this order decides the index of a face.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "COruUString.h"
#include "FakeErrorHandler.h"
#include "GIFont.h"
#include "GIGraphic.h"
#include "GlTestUtil.h"
#include "hsGFontList.h"
#include "hsGGlobalFontList.h"

using namespace gltest;

namespace {

std::vector<uint8_t> face(const std::u16string& family, const std::u16string& sub,
                          bool mac = false) {
    // Picks Macintosh or Microsoft identifiers for all three records, so a face has names of one
    // platform only. No PostScript name is written.
    const int p = mac ? 1 : 3, e = mac ? 0 : 1, l = mac ? 0 : 1033;
    return sfnt({{"name", nameTable({{p, e, l, 1, family},
                                     {p, e, l, 2, sub},
                                     {p, e, l, 4, family + u" " + sub}})}});
}

// An id of 0 means not found, and tests rely on no real face having that id.
unsigned long findFull(const std::u16string& name) {
    return hsGFontList::Find(hsGFontList::kFullName, name.c_str(), hsGFontList::kAnyStyle, 1);
}

// An id the list does not know answers with the default face's name, so getting a name back does
// not prove that the id is valid.
std::u16string fullName(unsigned long id) {
    UChar buf[hsGFontList::kNameUnits];
    hsGFontList::GetName(id, hsGFontList::kFullName, buf);
    return buf;
}

std::vector<std::u16string> listed() {
    std::vector<std::u16string> names;
    for (int i = 0; i < hsGFontList::Count(); ++i)
        names.push_back(fullName(hsGFontList::Get(i)));
    return names;
}

// Each test starts with only its own directories.
class FontList : public ::testing::Test {
  protected:
    // Environment and refresh flag are cleared first and the locations are set last. That last
    // call makes the list be rebuilt, so faces from an earlier test do not linger.
    void SetUp() override {
        unsetenv("OVIN_FONT_DIR");
        unsetenv("OVIN_DUMP_FONTS");
        setFontRefresh(0);
        // An empty temporary directory takes the place of the system ones, which keeps fonts
        // installed on the machine out of the counts.
        hsGGlobalFontList::SetSystemDirectories(COruUString(system.path.c_str(), "UTF-8"));
        initFontFileLocations(COruUString(""));
    }
    void TearDown() override {
        unsetenv("OVIN_FONT_DIR");
        unsetenv("OVIN_DUMP_FONTS");
        setFontRefresh(0);
        // Has to run before the temporary system directory is removed with the fixture, or the
        // setting would name a folder that no longer exists.
        hsGGlobalFontList::ResetSystemDirectories();
        initFontFileLocations(COruUString(""));
    }
    // Besides setting the directory this makes the list be rebuilt, so files are best written
    // before the call, and ids obtained earlier become stale.
    void use(const TempDir& d) { initFontFileLocations(COruUString(d.path.c_str(), "UTF-8")); }

    TempDir system;
};

TEST_F(FontList, ScanOrder) {
    hsGGlobalFontList::SetSystemDirectories(COruUString("/s1:/s2"));
    setenv("OVIN_FONT_DIR", "/e1:/e2", 1);
    // Configured directories are separated by semicolons here, the other two lists by colons. The
    // empty entries left by the trailing ";;" are dropped.
    initFontFileLocations(COruUString("/c1;/c2;;"));
    EXPECT_EQ(hsGGlobalFontList::ScanOrder(),
              (std::vector<std::u16string>{u"/s1", u"/s2", u"/c1", u"/c2", u"/e1", u"/e2"}));
    hsGGlobalFontList::ResetSystemDirectories();
    const auto order = hsGGlobalFontList::ScanOrder();
    // Four of the nine are still /c1, /c2, /e1 and /e2, so five are built in and index 4 is the
    // last of those.
    ASSERT_EQ(order.size(), 9u);
    EXPECT_EQ(order[0], u"/usr/X11/lib/X11/fonts/TTF");
    EXPECT_EQ(order[4], u"/usr/share/fonts/truetype/dejavu");
}

TEST_F(FontList, NoFontsAnywhere) {
    ScopedFakeHandler h;
    EXPECT_EQ(hsGFontList::Count(), 0);
    EXPECT_EQ(hsGFontList::DefaultFont(), 0u);
    TOruRef<GIGraphic> g(CreateGraphic());
    TOruRef<GIFont> f(g->createFont());
    EXPECT_EQ(f->getFontCount(), 0);
    EXPECT_EQ(f->getFontSize(), 0);
    UChar name[GIFont::NAME_UNITS];
    EXPECT_FALSE(f->getFontName(0, name));
    // The missing default font has to be reported to the error handler; other messages may come
    // along, so one match is enough.
    bool sawDefault = false;
    for (const auto& m : h.handler.messages)
        sawDefault |= m.key == "msgMS_E_INVALIDDEFFONT";
    EXPECT_TRUE(sawDefault);
    // The -1 is a marker: getTextSize has to leave the output alone when there is no face, not set
    // it to zero.
    double w = -1;
    f->getTextSize(u"abc", &w, nullptr, nullptr, nullptr);
    EXPECT_EQ(w, -1); // nothing without a face
}

TEST_F(FontList, WhichFilesAreRead) {
    TempDir d;
    writeFile(d.file("upper.TTF"), face(u"Upper", u"Regular"));
    // This file and the next hold good faces and end in .ttf, but they are passed over because of
    // their names.
    writeFile(d.file("fonts.scale.ttf"), face(u"Scale", u"Regular"));
    writeFile(d.file("fonts.alias.ttf"), face(u"Alias", u"Regular"));
    writeFile(d.file("other.ttf.bak"), face(u"Bak", u"Regular"));
    writeFile(d.file("pair.ttc"), ttc({face(u"Coll", u"Regular"), face(u"Coll", u"Bold")}));
    writeFile(d.file("mac.ttf"), face(u"Mac", u"Italic", true));
    writeFile(d.file("broken.ttf"), {1, 2, 3});
    writeFile(d.file("notcoll.ttc"), face(u"Plain", u"Regular"));
    // In place before the directory is named, so that messages from the scan are caught.
    ScopedFakeHandler h;
    use(d);
    std::vector<std::u16string> names = listed();
    // Upper, Mac and the two faces of the collection; one file can add more than one entry.
    ASSERT_EQ(names.size(), 4u);
    // Only the first two are sorted. The collection faces keep their places, so their order is
    // really tested.
    std::sort(names.begin(), names.begin() + 2); // .ttf files come in directory order
    EXPECT_EQ(names[0], u"Mac Italic");
    EXPECT_EQ(names[1], u"Upper Regular");
    EXPECT_EQ(names[2], u"Coll Regular"); // collections after single files, in order
    EXPECT_EQ(names[3], u"Coll Bold");
    int cannotRead = 0;
    // rfind with position 0 tests whether the text starts with the phrase. The files skipped by
    // name or suffix must not add to this count.
    for (const auto& m : h.handler.messages)
        cannotRead += m.text.rfind("Cannot read font file", 0) == 0 ? 1 : 0;
    EXPECT_EQ(cannotRead, 2); // broken.ttf and notcoll.ttc

    // Family and style lookups.
    const unsigned long bold =
        hsGFontList::Find(hsGFontList::kFamilyName, u"Coll", hsGFontList::kBold, 0);
    EXPECT_EQ(fullName(bold), u"Coll Bold");
    // The family exists but has no italic, and asking for one gives 0 instead of another style.
    EXPECT_EQ(hsGFontList::Find(hsGFontList::kFamilyName, u"coll", hsGFontList::kItalic, 0), 0u);
    EXPECT_EQ(fullName(hsGFontList::Find(hsGFontList::kFamilyName, u"MAC", 2, 0)), u"Mac Italic");
    EXPECT_NE(findFull(u"mac italic"), 0u);
    EXPECT_TRUE(hsGFontList::MatchName(bold, hsGFontList::kFullName, u"coll bold", -1));
}

TEST_F(FontList, DumpingLogsEveryFace) {
    TempDir d;
    writeFile(d.file("a.ttf"), face(u"Dumped", u"Regular"));
    setenv("OVIN_DUMP_FONTS", "", 1);
    ScopedFakeHandler h;
    use(d);
    EXPECT_EQ(hsGFontList::Count(), 1);
    bool logged = false;
    for (const auto& m : h.handler.messages)
        logged |= m.level == 64 && m.text.find("FONT: loaded \"Dumped Regular\" (file ") == 0;
    EXPECT_TRUE(logged);
}

TEST_F(FontList, DirectoriesFromTheEnvironmentComeLast) {
    TempDir a, b;
    writeFile(a.file("a.ttf"), face(u"Alpha", u"Regular"));
    writeFile(b.file("b.ttf"), face(u"Beta", u"Regular"));
    writeFile(system.file("s.ttf"), face(u"Sys", u"Regular"));
    // Set before use(a), yet its face is listed last: the source of a directory decides the order,
    // not the time it was set.
    setenv("OVIN_FONT_DIR", b.path.c_str(), 1);
    use(a);
    EXPECT_EQ(listed(),
              (std::vector<std::u16string>{u"Sys Regular", u"Alpha Regular", u"Beta Regular"}));
    // No default name is listed: the first face stands in.
    EXPECT_EQ(fullName(hsGFontList::DefaultFont()), u"Sys Regular");
    EXPECT_EQ(fullName(987654), u"Sys Regular"); // an unknown id answers with the default
}

TEST_F(FontList, RefreshFindsNewFilesOnlyWhenOn) {
    TempDir d;
    writeFile(d.file("a.ttf"), face(u"First", u"Regular"));
    use(d);
    // Loads the list while the directory holds one file, so the two written next are unknown to
    // it.
    EXPECT_EQ(hsGFontList::Count(), 1);
    writeFile(d.file("b.ttf"), face(u"Second", u"Regular"));
    writeFile(d.file("c.ttf"), face(u"First", u"Regular")); // same face, other file
    EXPECT_EQ(findFull(u"Second Regular"), 0u);             // refresh off
    setFontRefresh(1);
    // With refresh on, a name that is not in the list leads to another look at the directories,
    // and the same call returns the new face.
    const unsigned long id = findFull(u"Second Regular");
    EXPECT_NE(id, 0u);
    // Three files are present but two faces are listed, because a face already known by name is
    // skipped.
    EXPECT_EQ(hsGFontList::Count(), 2); // "First" is not added twice
    EXPECT_EQ(fullName(id), u"Second Regular");
}

TEST_F(FontList, RebuildingTheListDoesNotLeaveStaleNames) {
    TempDir d;
    writeFile(d.file("a.ttf"), face(u"Kept", u"Regular"));
    writeFile(d.file("b.ttf"), face(u"Other", u"Regular"));
    use(d);
    const unsigned long before = findFull(u"Kept Regular");
    ASSERT_NE(before, 0u);
    EXPECT_EQ(findFull(u"Kept Regular"), before); // from the cache
    use(d);                                       // the list is rebuilt with new ids
    const unsigned long after = findFull(u"Kept Regular");
    EXPECT_NE(after, before);
    EXPECT_EQ(fullName(after), u"Kept Regular");
    // Checking the name is not enough. A stale id would be answered with the default face, which
    // may itself be "Kept Regular", so the id has to be found in the list as well.
    bool listedId = false;
    for (int i = 0; i < hsGFontList::Count(); ++i)
        listedId |= hsGFontList::Get(i) == after;
    EXPECT_TRUE(listedId);
}

TEST_F(FontList, OneGraphicsEndDoesNotPullTheListFromOthers) {
    TempDir d;
    writeFile(d.file("a.ttf"), face(u"Shared", u"Regular"));
    use(d);
    TOruRef<GIGraphic> g1(CreateGraphic());
    TOruRef<GIGraphic> g2(CreateGraphic());
    // Counts are compared with this value and not with fixed numbers, since other objects in the
    // process may be using the list too.
    const int users = hsGFontList::Users();
    EXPECT_GE(users, 2);
    const unsigned long id = hsGFontList::Get(0);
    g1.reset();
    EXPECT_EQ(hsGFontList::Get(0), id); // the same list
    g2.reset();
    EXPECT_EQ(hsGFontList::Users(), users - 2);
    // The list is dropped only when nobody uses it any more, so new ids can be expected only in
    // that case.
    if (hsGFontList::Users() == 0) {
        EXPECT_NE(hsGFontList::Get(0), id); // dropped with its last user, then reloaded
    }
}

TEST_F(FontList, FontNamesListNewDirectoriesAfterTheSystemOnes) {
    TempDir d;
    writeFile(system.file("s.ttf"), face(u"Sys", u"Regular"));
    writeFile(d.file("n.ttf"), face(u"New", u"Regular"));
    TOruRef<GIGraphic> g(CreateGraphic());
    TOruRef<GIFont> f(g->createFont());
    EXPECT_EQ(f->getFontCount(), 1);
    use(d);
    // The same font object, created before the directory was named, has to report the new face as
    // well.
    EXPECT_EQ(f->getFontCount(), 2);
    UChar name[GIFont::NAME_UNITS];
    ASSERT_TRUE(f->getFontName(0, name));
    EXPECT_EQ(std::u16string(name), u"Sys Regular");
    ASSERT_TRUE(f->getFontName(1, name));
    EXPECT_EQ(std::u16string(name), u"New Regular");
    // Valid indexes end at the count minus one, so 2 is refused.
    EXPECT_FALSE(f->getFontName(2, name));
}

} // namespace

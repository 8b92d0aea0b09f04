/*
 * Checks how names and styles are read from font files and from memory, how a collection is shared
 * by its faces, and how folders are searched by suffix. Most tests build a small sfnt with chosen
 * name records, write it to a temporary directory and open it again through the class under test.
 * Damaged variants come from changing single header bytes of a good font, so the expected result
 * depends on the sfnt and collection layouts. Tests on DejaVu fonts are skipped when those are not
 * installed.
 */
#include <gtest/gtest.h>

#include <string>

#include "COruUString.h"
#include "GlTestUtil.h"
#include "hsFolderIterator.h"
#include "hsGBufferSfntFont.h"
#include "hsGFontCollection.h"
#include "hsGFontList.h"
#include "hsGRAMSfntFont.h"
#include "hsGTTCSfntFont.h"
#include "hsUStr.h"
#include "kellstreamio.h"

using namespace gltest;

namespace {

std::u16string u16(const std::string& s) {
    COruUString u(s.c_str(), "UTF-8");
    return std::u16string(u.getBuffer(), size_t(u.length()));
}

// GetName fills a caller's buffer of kNameUnits units, terminator included. The buffer is not
// cleared first, so the result depends on GetName terminating it even when no name is found.
std::u16string nameOf(hsGFont& f, int kind) {
    UChar buf[hsGFontList::kNameUnits];
    f.GetName(kind, buf);
    return buf;
}

// A face with names of both platforms, or Macintosh only.
std::vector<uint8_t> namedFont(const std::u16string& family, const std::u16string& sub,
                               bool microsoft, bool mac) {
    // Each record is platform, encoding, language, name id and text; 3, 1, 1033 is Microsoft
    // Unicode in US English and 1, 0, 0 is Macintosh Roman in English. Ids 1, 2, 4 and 6 are
    // family, subfamily, full and PostScript name. The Macintosh set leaves out id 6, and with
    // both flags off the name table has no records.
    std::vector<NameRec> recs;
    const std::u16string full = family + u" " + sub;
    if (microsoft) {
        recs.push_back({3, 1, 1033, 1, family});
        recs.push_back({3, 1, 1033, 2, sub});
        recs.push_back({3, 1, 1033, 4, full});
        recs.push_back({3, 1, 1033, 6, u"PS-" + family});
    }
    if (mac) {
        recs.push_back({1, 0, 0, 1, family});
        recs.push_back({1, 0, 0, 2, sub});
        recs.push_back({1, 0, 0, 4, full});
    }
    return sfnt({{"name", nameTable(recs)}});
}

} // namespace

TEST(hsGBufferSfntFont, ReadsNamesAndStyleOfARealFace) {
    const std::string path = dejavu("DejaVuSans-Bold.ttf");
    if (!fileExists(path))
        GTEST_SKIP() << "DejaVu fonts are not installed";
    hsGBufferSfntFont f(u16(path));
    ASSERT_TRUE(f.IsOpen());
    EXPECT_EQ(f.FullName(), u"DejaVu Sans Bold");
    EXPECT_EQ(f.FamilyName(), u"DejaVu Sans");
    EXPECT_EQ(f.GetStyle(), hsGFontList::kBold);
    EXPECT_EQ(nameOf(f, hsGFontList::kPostScriptName), u"DejaVuSans-Bold");
    EXPECT_EQ(nameOf(f, hsGFontList::kSubfamilyName), u"Bold");
    // The last argument is a style, and its effect depends on the kind. This bold face matches its
    // full name with style 0 and in other letter case. The family name needs the face's own style,
    // 1, or -1 for no style check. The PostScript name ignores the style too, but compares letter
    // case.
    EXPECT_TRUE(f.MatchName(hsGFontList::kFullName, u"dejavu sans BOLD", 0));
    EXPECT_TRUE(f.MatchName(hsGFontList::kFamilyName, u"DejaVu Sans", 1));
    EXPECT_TRUE(f.MatchName(hsGFontList::kFamilyName, u"DejaVu Sans", -1));
    EXPECT_FALSE(f.MatchName(hsGFontList::kFamilyName, u"DejaVu Sans", 0));
    EXPECT_TRUE(f.MatchName(hsGFontList::kPostScriptName, u"DejaVuSans-Bold", 0));
    EXPECT_FALSE(f.MatchName(hsGFontList::kPostScriptName, u"dejavusans-bold", 0));
    // The data is read whole on first use.
    hsGFont::Data d = f.GetData();
    ASSERT_TRUE(d);
    EXPECT_EQ(long(d->size()), f.GetDataLength());
    uint8_t head[4];
    EXPECT_TRUE(f.GetChunk(0, 4, head));
    // Two bytes remain at this offset, so asking for four runs past the end and fails.
    EXPECT_FALSE(f.GetChunk(uint32_t(f.GetDataLength()) - 2, 4, head));
}

TEST(hsGBufferSfntFont, StyleFromTheSubfamilyName) {
    TempDir dir;
    // Bold adds 1 and italic adds 2, so both give 3, whatever the order, spacing or letter case of
    // the words. "Oblique" adds nothing: "Bold Oblique" stays at 1 and "Oblique" alone at 0.
    struct Case {
        std::u16string sub;
        int style;
    } cases[] = {{u"Bold Oblique", 1}, {u"BoldItalic", 3}, {u"ITALIC bold", 3},
                 {u"Italic", 2},       {u"Oblique", 0},    {u"Book", 0}};
    for (const Case& c : cases) {
        // The same path is rewritten on each pass, so a style kept from an earlier face of that
        // name would show as a wrong answer.
        const std::string p = dir.file("s.ttf");
        writeFile(p, namedFont(u"Test", c.sub, true, false));
        hsGBufferSfntFont f(u16(p));
        EXPECT_EQ(f.GetStyle(), c.style);
    }
}

TEST(hsGBufferSfntFont, MacintoshOnlyNamesAreFound) {
    TempDir dir;
    const std::string p = dir.file("mac.ttf");
    writeFile(p, namedFont(u"Macface", u"Bold", false, true));
    hsGBufferSfntFont f(u16(p));
    EXPECT_EQ(f.FullName(), u"Macface Bold");
    EXPECT_EQ(f.FamilyName(), u"Macface");
    // The style comes from the Macintosh subfamily record here, since the font has no Microsoft
    // one to read.
    EXPECT_EQ(f.GetStyle(), 1);
    EXPECT_TRUE(f.MatchName(hsGFontList::kSubfamilyName, u"Bold", -1));
    // Microsoft records win when both are present.
    writeFile(p, namedFont(u"Both", u"Regular", true, true));
    hsGBufferSfntFont g(u16(p));
    // namedFont writes a PostScript name among the Microsoft records only, so this text can come
    // from nowhere else.
    EXPECT_EQ(nameOf(g, hsGFontList::kPostScriptName), u"PS-Both");
}

// Each step of the lookup compares its own record: a subfamily that the
// Microsoft record spells "Bold" and the Macintosh record "Fett" matches
// both spellings, but no other.
TEST(hsGBufferSfntFont, MatchingTriesEveryStepOfTheLookup) {
    TempDir dir;
    const std::string p = dir.file("two.ttf");
    writeFile(p, sfnt({{"name", nameTable({{3, 1, 1033, 1, u"Twin"},
                                           {3, 1, 1033, 2, u"Bold"},
                                           {3, 1, 1033, 4, u"Twin Bold"},
                                           {1, 0, 0, 2, u"Fett"}})}}));
    hsGBufferSfntFont f(u16(p));
    ASSERT_EQ(f.FullName(), u"Twin Bold");
    EXPECT_EQ(nameOf(f, hsGFontList::kSubfamilyName), u"Bold"); // Microsoft first
    EXPECT_TRUE(f.MatchName(hsGFontList::kSubfamilyName, u"Bold", -1));
    EXPECT_TRUE(f.MatchName(hsGFontList::kSubfamilyName, u"Fett", -1));
    // A prefix is not enough: the lengths have to agree as well.
    EXPECT_FALSE(f.MatchName(hsGFontList::kSubfamilyName, u"Fet", -1));
    EXPECT_FALSE(f.MatchName(hsGFontList::kSubfamilyName, u"bold", -1)); // exact bytes
}

TEST(hsGBufferSfntFont, LongNamesAreCutToTheBuffer) {
    TempDir dir;
    const std::string p = dir.file("long.ttf");
    // 300 units do not fit in the name buffer, and the PostScript name built from this family is
    // longer still, at 303 units.
    const std::u16string family(300, u'x');
    writeFile(p, namedFont(family, u"Regular", true, false));
    hsGBufferSfntFont f(u16(p));
    EXPECT_EQ(f.FamilyName().size(), size_t(hsGFontList::kNameUnits - 1));
    // Eight units beyond the promised size are filled with a marker value, so a write past the end
    // changes one of them. The terminator has to land on the last unit that belongs to the buffer.
    UChar buf[hsGFontList::kNameUnits + 8];
    for (UChar& c : buf)
        c = 0xBEEF;
    f.GetName(hsGFontList::kPostScriptName, buf);
    EXPECT_EQ(buf[hsGFontList::kNameUnits - 1], 0);
    EXPECT_EQ(buf[hsGFontList::kNameUnits], 0xBEEF); // nothing past the buffer
}

TEST(hsGBufferSfntFont, BrokenFilesGiveNoNames) {
    TempDir dir;
    std::vector<std::vector<uint8_t>> broken;
    broken.push_back({});                                         // empty
    broken.push_back({0, 1, 0, 0, 0xFF, 0xFF, 0, 0, 0, 0, 0, 0}); // 65535 tables, no records
    std::vector<uint8_t> good = namedFont(u"Good", u"Regular", true, false);
    // With one table the directory ends at 12 + 16 = 28, so 40 bytes leave 12 of the name table:
    // its 6-byte header and half of the first 12-byte record.
    broken.push_back(std::vector<uint8_t>(good.begin(), good.begin() + 40)); // truncated
    std::vector<uint8_t> badTable = good;
    // A directory record is tag, checksum, offset and length of four bytes each after the 12-byte
    // header. Byte 12 + 12 is thus the top byte of the first table's length, which becomes more
    // than two thousand million.
    badTable[12 + 12] = 0x7F; // table length far past the end
    broken.push_back(badTable);
    std::vector<uint8_t> badCount = good;
    // Bytes 12 + 8 onwards hold the table's offset, which locates the name table for the two
    // changes below.
    const uint32_t nameAt = get32(good, 12 + 8);
    badCount[nameAt + 2] = 0xFF; // 65535 name records in a short table
    badCount[nameAt + 3] = 0xFF;
    broken.push_back(badCount);
    std::vector<uint8_t> badString = good;
    // The table header takes 6 bytes and a record keeps its string offset at byte 10. Setting the
    // high byte makes that offset at least 0xFF00, or 65280.
    badString[nameAt + 6 + 10] = 0xFF; // the first record's offset points outside
    broken.push_back(badString);
    for (size_t i = 0; i < broken.size(); ++i) {
        const std::string p = dir.file("b.ttf");
        writeFile(p, broken[i]);
        hsGBufferSfntFont f(u16(p));
        // Opening succeeds for broken content, even for an empty file; only the path that does not
        // exist, below, leaves the face closed.
        EXPECT_TRUE(f.IsOpen());
        // Index 5 is the font with the bad string offset. Only its first record is damaged, so the
        // full name may still be found there.
        EXPECT_TRUE(f.FullName().empty() || i == 5) << i;
        EXPECT_EQ(f.GetStyle(), 0) << i;
    }
    hsGBufferSfntFont missing(u"/nonexistent/x.ttf");
    EXPECT_FALSE(missing.IsOpen());
}

TEST(hsGFontCollection, CollectionOfTwoFacesSharesOneObject) {
    if (!fileExists(dejavu("DejaVuSans.ttf")) || !fileExists(dejavu("DejaVuSansMono.ttf")))
        GTEST_SKIP() << "DejaVu fonts are not installed";
    TempDir dir;
    const std::string p = dir.file("pair.ttc");
    writeFile(p, ttc({readFile(dejavu("DejaVuSans.ttf")), readFile(dejavu("DejaVuSansMono.ttf")),
                      namedFont(u"Third", u"Italic", true, false)}));
    TOruRef<hsGFontCollection> c(new hsGFontCollection(u16(p)));
    ASSERT_EQ(c->Count(), 3);
    // Plain pointers, because the test deletes the faces one at a time and watches the reference
    // count fall.
    hsGTTCSfntFont* a = new hsGTTCSfntFont(0, c.get());
    hsGTTCSfntFont* b = new hsGTTCSfntFont(1, c.get());
    hsGTTCSfntFont* t = new hsGTTCSfntFont(2, c.get());
    c.reset(); // the faces hold it now
    EXPECT_EQ(a->FullName(), u"DejaVu Sans");
    EXPECT_EQ(b->FullName(), u"DejaVu Sans Mono");
    EXPECT_EQ(t->FullName(), u"Third Italic");
    EXPECT_EQ(t->GetStyle(), 2);
    EXPECT_EQ(b->GetLogicalFontNumber(), 1);
    EXPECT_EQ(a->Collection(), b->Collection());
    // The local reference is gone, so the count is one for each face.
    EXPECT_EQ(a->Collection()->getRefCount(), 3);
    // Both faces return the same data object, so the collection's bytes are not loaded once per
    // face.
    EXPECT_EQ(a->GetData(), b->GetData());
    delete a;
    delete t;
    // The remaining face still keeps the collection alive after the other two are gone.
    EXPECT_EQ(b->Collection()->getRefCount(), 1);
    delete b; // the collection goes with the last face
}

TEST(hsGFontCollection, HeadersAreChecked) {
    TempDir dir;
    const std::vector<uint8_t> face = namedFont(u"One", u"Regular", true, false);
    struct Case {
        std::vector<uint8_t> bytes;
        int count;
    };
    std::vector<Case> cases;
    cases.push_back({ttc({face}, "ttcx"), 0}); // wrong tag
    std::vector<uint8_t> huge = ttc({face});
    // Byte 8 is the top byte of the big-endian font count, so the count of 1 becomes 0x7F000001.
    // The claim has to be refused against the file size instead of being used to reserve memory.
    huge[8] = 0x7F; // two thousand million fonts claimed
    cases.push_back({huge, 0});
    std::vector<uint8_t> farOffset = ttc({face});
    // Offsets start at byte 12, one of four bytes for each font; with this top byte the first
    // points at 0x70000000 or beyond.
    farOffset[12] = 0x70; // first font far past the end
    cases.push_back({farOffset, 0});
    const std::vector<uint8_t> whole = ttc({face});
    // Ten bytes end in the middle of the count field, which occupies bytes 8 to 11.
    cases.push_back({std::vector<uint8_t>(whole.begin(), whole.begin() + 10), 0});
    // The same face stored twice counts as two: entries are counted, not compared.
    cases.push_back({ttc({face, face}), 2});
    for (size_t i = 0; i < cases.size(); ++i) {
        const std::string p = dir.file("c.ttc");
        writeFile(p, cases[i].bytes);
        TOruRef<hsGFontCollection> c(new hsGFontCollection(u16(p)));
        EXPECT_EQ(c->Count(), cases[i].count) << i;
    }
}

TEST(hsFolderIterator, SuffixMatching) {
    TempDir dir;
    // ".ttf" has nothing before its suffix and "c.ttf.bak" does not end in it, so neither is
    // found, while "B.TTF" is, as letter case does not matter.
    for (const char* n : {"a.ttf", "B.TTF", ".ttf", "c.ttf.bak", "d.ttc", "e.txt"})
        writeFile(dir.file(n), {1});
    hsFolderIterator it(u16(dir.path));
    std::vector<std::u16string> found;
    while (it.NextFileSuffix(u".ttf")) {
        std::u16string n;
        ASSERT_TRUE(it.GetFileName(n));
        found.push_back(n);
    }
    // Directory order is not defined, so the names are sorted before the comparison; capital B
    // sorts ahead of small a.
    std::sort(found.begin(), found.end());
    EXPECT_EQ(found, (std::vector<std::u16string>{u"B.TTF", u"a.ttf"}));
    std::u16string n;
    EXPECT_FALSE(it.GetFileName(n)); // at the end
    // The search above ran to the end of the folder, so it has to be rewound before another suffix
    // can be looked for.
    it.Reset();
    ASSERT_TRUE(it.NextFileSuffix(u".ttc"));
    std::u16string full;
    ASSERT_TRUE(it.GetFullName(full));
    EXPECT_EQ(full, u16(dir.path + "/d.ttc"));
    OruFile* f = it.OpenFILE(0);
    EXPECT_NE(f, nullptr);
    // The stream from OpenFILE belongs to the caller, who has to close it.
    veloru_fclose(f);

    hsFolderIterator none(u"/nonexistent/dir");
    EXPECT_FALSE(none.NextFile());
    EXPECT_FALSE(none.GetFileName(n));
    // An overlong path behaves like a missing folder: there is no entry to step to.
    hsFolderIterator tooLong(std::u16string(5000, u'a'));
    EXPECT_FALSE(tooLong.NextFile());
}

TEST(hsUStr, Helpers) {
    EXPECT_EQ(hs_strrchr(u".ttf", u'.'), nullptr); // the first unit is never returned
    const UChar* s = u"a.b.c";
    // The last of the two dots, at index 3, is the one returned.
    EXPECT_EQ(hs_strrchr(s, u'.'), s + 3);
    EXPECT_EQ(hs_stricmp(u"ABC", u"abc"), 0);
    EXPECT_LT(hs_stricmp(u"ab", u"abc"), 0);
    UChar buf[4];
    // The return value is the number of units copied, 3, and not the source length of 6 that BSD
    // strlcpy would return. The size of 4 includes the terminator.
    EXPECT_EQ(hs_strlcpy(buf, u"abcdef", 4), 3);
    EXPECT_EQ(std::u16string(buf), u"abc");
}

TEST(hsGRAMSfntFont, FaceInMemory) {
    const std::vector<uint8_t> bytes =
        sfnt({{"name", nameTable({{3, 1, 1033, 4, u"Ram Face"}, {3, 1, 1033, 2, u"Italic"}})}});
    hsGRAMSfntFont f(long(bytes.size()), bytes.data(), false);
    EXPECT_EQ(nameOf(f, hsGFontList::kFullName), u"Ram Face");
    EXPECT_EQ(f.GetStyle(), 2);
    EXPECT_TRUE(f.MatchName(hsGFontList::kFullName, u"Ram Face", -1));
    EXPECT_NE(f.ChunkPointer(0, 4), nullptr);
    // Starting three bytes before the end, the fourth byte would lie outside.
    EXPECT_EQ(f.ChunkPointer(uint32_t(bytes.size()) - 3, 4), nullptr); // bad offset+length
    EXPECT_EQ(f.ChunkPointer(0xFFFFFFF0u, 0x20), nullptr);             // no wrap-around
    uint8_t b[4];
    // An offset equal to the length is already too far when even one byte is wanted.
    EXPECT_FALSE(f.GetChunk(uint32_t(bytes.size()), 1, b));

    TempDir dir;
    writeFile(dir.file("r.ttf"), bytes);
    // The caller owns the returned face and deletes it; a file that cannot be read gives null, as
    // the last check shows.
    hsGRAMSfntFont* r = hsGRAMSfntFont::FileToRAM(u16(dir.file("r.ttf")));
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->GetDataLength(), long(bytes.size()));
    EXPECT_EQ(r->GetType(), hsGFont::kTrueType);
    delete r;
    // The type tag given is the face's.
    const uint32_t other = 0x4F54544F; // 'OTTO'
    // The file is unchanged, so the different type has to come from the argument and not from the
    // font's own bytes.
    r = hsGRAMSfntFont::FileToRAM(u16(dir.file("r.ttf")), other);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->GetType(), other);
    delete r;
    hsGBufferSfntFont buffered(u16(dir.file("r.ttf")), other);
    EXPECT_EQ(buffered.GetType(), other);
    EXPECT_EQ(hsGRAMSfntFont(4, "abcd", false, other).GetType(), other);
    EXPECT_EQ(hsGRAMSfntFont::FileToRAM(u"/nonexistent.ttf"), nullptr);
}

// The document indexer: the words a text gives (the tokenizer is exact), the
// value of a number, the walk of a stored document on the program's engine
// instance, and the index status.

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "MDDocRowKit.h"
#include "MDTestKit.h"
#include "MetadataIndex.h"
#include "ZelTestInstance.h"
#include "zelschema.h"

using namespace mdtest;

namespace {

std::string utf8(const char16_t* text) {
    return COruUString(text).toUTF8();
}

// "word@position" for every word of a lowered text.
std::vector<std::string> split(const char16_t* text, long minLength = 3) {
    std::vector<std::string> words;
    COruUString lowered(text);
    lowered.toLower();
    MDSplitWords(
        lowered, minLength,
        [](void* context, int position, const char16_t* word) {
            static_cast<std::vector<std::string>*>(context)->push_back(utf8(word) + "@" +
                                                                       std::to_string(position));
            return true;
        },
        &words);
    return words;
}

using Words = std::vector<std::string>;

} // namespace

TEST(MetadataIndexWords, TextsGiveTheirWordsAndPositions) {
    const std::u16string l63(63, u'x'), l64(64, u'x'), l70(70, u'x');
    const struct {
        std::u16string text;
        long minLength;
        Words words;
    } cases[] = {
        {u"the well-known map", 3, {"well-known@0", "map@1"}},
        {u"ab_cd", 3, {"ab_cd@0"}},
        {u"ab _cd", 3, {}},
        {u"-abc", 3, {"abc@0"}},
        {u"abc- def", 3, {"abc@0", "def@1"}},
        {u"1,234.56", 3, {"1,234.56@0"}},
        {u"10:30", 3, {"10:30@0"}},
        {u"abc.def", 3, {"abc@0", "def@1"}},
        {u"ab", 3, {}},
        {u"xx abc yy", 3, {"abc@0"}},
        {u"And THE Unknown none NOT from for", 1, {}},
        {u"a b", 1, {"a@0", "b@1"}},
        {u"a bb ccc dddd", 4, {"dddd@0"}},
        {l63, 3, {std::string(63, 'x') + "@0"}},
        {l64, 3, {}},
        {l70 + u" end", 3, {"end@0"}},
        {u"\u4e2d\u6587", 3, {"\u4e2d@0", "\u6587@1"}},
        {u"abc\u4e2ddef", 3, {"abc@0", "\u4e2d@1", "def@2"}},
        {u"\u3042\u3044 x", 3, {"\u3042@0", "\u3044@1"}},
        {u"abc\U0001F600def", 3, {"abc@0", "def@1"}},
        {u"\u00dcber Stra\u00dfe \u0436\u0443\u043a",
         3,
         {"\u00fcber@0", "stra\u00dfe@1", "\u0436\u0443\u043a@2"}},
        {u"<b>bold</b> &amp; text", 3, {"bold@0", "amp@1", "text@2"}},
        {u"", 1, {}},
        {u"  ", 0, {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(split(c.text.c_str(), c.minLength), c.words) << utf8(c.text.c_str());
}

TEST(MetadataIndexWords, AFalseEmitEndsTheSplit) {
    int calls = 0;
    COruUString text(u"one two three");
    EXPECT_FALSE(MDSplitWords(
        text, 3,
        [](void* context, int, const char16_t*) {
            ++*static_cast<int*>(context);
            return false;
        },
        &calls));
    EXPECT_EQ(calls, 1);
}

namespace {

// Keeps what the storage operations are handed, with word ids of its own.
class RecordingStore : public MDIndexStore {
  public:
    bool selectWordId(COruUString& word, long* wordId, long* count) override {
        auto found = ids.find(word.toUTF8());
        if (found != ids.end()) {
            *wordId = found->second;
            *count = 1;
        }
        return true;
    }
    bool insertWord(COruUString& word) override {
        ids.emplace(word.toUTF8(), static_cast<long>(ids.size()) + 1);
        return true;
    }
    bool insertWordIndex(long docId, long tagId, long wordId, int position) override {
        for (const auto& [word, id] : ids)
            if (id == wordId)
                rows.push_back(std::to_string(tagId) + ":" + word + "@" + std::to_string(position));
        docs.push_back(docId);
        return true;
    }
    bool insertValue(long docId, long tagId, double value) override {
        values.push_back(std::to_string(tagId) + ":" + std::to_string(value));
        docs.push_back(docId);
        return true;
    }
    std::map<std::string, long> ids;
    std::vector<std::string> rows, values;
    std::vector<long> docs; // the document of every row and value
};

} // namespace

class MetadataIndexDocs : public BooksTest {
  protected:
    MetadataIndexDocs() : BooksTest(kPrefix, "kellmd_index") {}
    void SetUp() override {
        BooksTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        service = server->getCurrentService();
        ASSERT_TRUE(service);
        auto& db = zeltest::Instance::get();
        // The tag table the catalogue record names (this engine keeps its
        // tags with its indexes), with tags named as the indexer names
        // element paths.
        db.run("DROP TABLE IF EXISTS zel.zel_xml_tags");
        db.run("CREATE TABLE zel.zel_xml_tags (tag_id INTEGER, tag_name VARCHAR(1024))");
        db.run("GRANT ALL ON zel.zel_xml_tags TO PUBLIC");
        db.run("INSERT INTO zel.zel_xml_tags (tag_id, tag_name) VALUES (9101, 'doc/title'), "
               "(9102, 'doc/size'), (9103, 'doc/pic'), (9104, 'doc/o''hara')");
    }
    void TearDown() override {
        server.reset();
        if (zeltest::Instance::get().ok())
            zeltest::Instance::get().run("DROP TABLE IF EXISTS zel.zel_xml_tags");
        BooksTest::TearDown();
    }
    // A document row with its XML.
    void put(long docId, const std::string& xml) {
        ZE_CONNECTION c = zeltest::Instance::get().connect();
        ASSERT_TRUE(c);
        char uuid[64];
        std::snprintf(uuid, sizeof uuid, "{40000000-0000-0000-0000-%012ld}", docId);
        EXPECT_EQ(putDocumentRow(c, kPrefix, uuid, "doc", xml), 0);
        ZE_connection_free(c);
        const auto ids =
            rows(std::string("SELECT docid FROM zel.mdscat WHERE docuuid = '") + uuid + "'");
        ASSERT_EQ(ids.size(), 1u);
        docIds[docId] = std::stol(ids[0]);
    }
    // The row id of a document put with key `key`.
    long id(long key) { return docIds[key]; }
    std::map<long, long> docIds;
    static constexpr const char* kPrefix = "MdsCat";
    _InstanceData* service = nullptr;
};

// A document walked: every text and attribute value of a known path gives
// its words (and its value when it is a number); a binary-content element's
// children are passed over, its siblings are not.
TEST_F(MetadataIndexDocs, StoredDocumentsAreWalked) {
    put(71, "<doc><title lang=\"en\">Blue Lake of the hills</title><pic "
            "OvinPropertyType=\"base64\"><unknown>zzzz</unknown></pic><size>1250</size>"
            "<title>Red Rock</title></doc>");
    const struct {
        bool numbers;
        std::vector<std::string> rows;
    } cases[] = {
        {false,
         {"9101:blue@0", "9101:lake@1", "9101:hills@2", "9103:base64@0", "9101:red@0",
          "9101:rock@1"}},
        {true,
         {"9101:blue@0", "9101:lake@1", "9101:hills@2", "9103:base64@0", "9102:1250@0",
          "9101:red@0", "9101:rock@1"}},
    };
    for (const auto& c : cases) {
        service->indexNumbers = c.numbers;
        RecordingStore store;
        MetadataIndex index(service);
        index.setStore(&store);
        ScopedLineLog lines;
        EXPECT_TRUE(index.IndexDocument(id(71))) << lines.log.lines;
        EXPECT_EQ(store.rows, c.rows);
        EXPECT_EQ(store.docs, std::vector<long>(store.docs.size(), id(71)));
        EXPECT_EQ(store.values, std::vector<std::string>{"9102:1250.000000"});
    }
    service->indexNumbers = false;
    // The attribute value "en" is shorter than the minimum; with 2 it is a word.
    service->minWordLength = 2;
    RecordingStore store;
    MetadataIndex index(service);
    index.setStore(&store);
    EXPECT_TRUE(index.IndexDocument(id(71)));
    ASSERT_FALSE(store.rows.empty());
    EXPECT_EQ(store.rows.front(), "9101:en@0");
    service->minWordLength = 3;
}

// What ends a walk: a path the tag table does not hold, a document that
// does not parse, and the storage of this system (no word gets an id).
TEST_F(MetadataIndexDocs, WalksEndAtTheirFirstFailure) {
    put(72, "<doc><title>fine</title><other>text</other></doc>");
    ScopedLineLog lines;
    {
        RecordingStore store;
        MetadataIndex index(service);
        index.setStore(&store);
        EXPECT_FALSE(index.IndexDocument(id(72)));
        EXPECT_EQ(store.rows, std::vector<std::string>{"9101:fine@0"});
        // No row: nothing indexed, and no failure.
        store.rows.clear();
        EXPECT_TRUE(index.IndexDocument(999));
        EXPECT_TRUE(store.rows.empty());
    }
    // Without a store nothing is kept, so the first word finds no id.
    MetadataIndex plain(service);
    EXPECT_FALSE(plain.IndexDocument(id(72)));
    EXPECT_TRUE(plain.DeleteIndex(72));
    // A path with an apostrophe is looked up with it doubled. The id is
    // found whether the tag table keeps it as the engine makes it (a 32-bit
    // integer of the engine, NUMERIC(38,0) here) or as a number of the
    // database's own (described as a floating-point number).
    const struct {
        const char16_t* path;
        long tagId, count;
    } lookups[] = {{u"doc/title", 9101, 1}, {u"doc/o'hara", 9104, 1}, {u"doc/none", 0, 0}};
    for (const char* idType : {"NUMERIC(38,0)", "INTEGER"}) {
        auto& db = zeltest::Instance::get();
        db.run(std::string("ALTER TABLE zel.zel_xml_tags ALTER COLUMN tag_id TYPE ") + idType);
        for (const auto& l : lookups) {
            long tagId = -1, count = -1;
            COruUString path(l.path), none;
            EXPECT_TRUE(plain.ZESelectMetadataTagsTagID(path, none, &tagId, &count));
            EXPECT_EQ(tagId, l.tagId) << path.toUTF8() << " " << idType;
            EXPECT_EQ(count, l.count) << path.toUTF8() << " " << idType;
        }
    }
    // Without the tag table the look-up fails and says so.
    zeltest::Instance::get().run("DROP TABLE zel.zel_xml_tags");
    lines.log.lines.clear();
    long tagId = -1, count = -1;
    COruUString path(u"doc/title"), none;
    EXPECT_FALSE(plain.ZESelectMetadataTagsTagID(path, none, &tagId, &count));
    EXPECT_EQ(count, 0);
    EXPECT_NE(lines.log.lines.find("msgZELERROR"), std::string::npos) << lines.log.lines;
    EXPECT_FALSE(plain.IndexDocument(id(72)));
}

TEST_F(MetadataIndexDocs, TheIndexStatusIsWritten) {
    put(75, "<doc/>");
    MetadataIndex index(service);
    EXPECT_TRUE(index.SetStatus(id(75), 3));
    EXPECT_EQ(rows("SELECT indexstatus FROM zel.mdscat WHERE docid = " + std::to_string(id(75))),
              std::vector<std::string>{"3"});
    EXPECT_TRUE(index.SetStatus(id(75), -2));
    EXPECT_EQ(rows("SELECT indexstatus FROM zel.mdscat WHERE docid = " + std::to_string(id(75))),
              std::vector<std::string>{"-2"});
}

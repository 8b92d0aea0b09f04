// The catalogue's read side run for real through kellhost: documents put
// into the catalogue through the engine, then got, searched and listed.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "HostTestKit.h"
#include "MDHostKit.h"
#include "MDTestKit.h"
#include "ORUmd92.h"
#include "ZelTestInstance.h"

using namespace hosttest;
using mdtest::has;

namespace {

// Runs a kellhost process against a live database instance and checks, from the text of its HTTP
// answers, what the metadata service reads back from the MdsCat catalogue. The fixture drops the
// catalogue, starts the host and then configures the service on the admin port, which has to
// answer OK before requests can name the service. Tests fill the catalogue beside the host, by
// engine streams, by SQL or through a second server object in the test process, so the host meets
// those documents through the shared database. The helper ask wraps an inner request and returns
// the answer's body for the text checks.
class MetadataSearchHost : public ::testing::Test {
  protected:
    void SetUp() override {
        ZEL_NEED_INSTANCE();
        // The drop comes before the service is added, so that documents left by a run that broke
        // off cannot turn up in the exact name lists the tests compare.
        mdtest::dropCatalogue("MdsCat");
        ASSERT_TRUE(mdtest::startHost(host, dir)) << host.errors();
        // Set only once the host has started. googletest calls TearDown even after a failed
        // assertion in SetUp, and stop is then skipped for a host that never ran.
        up = true;
        const std::string add = mdtest::addService(
            "meta", "<IMAGE url=\"http://localhost/output\" path=\"" + dir.file("output") + "\" />",
            "", true, "MdsCat");
        ASSERT_EQ(host.post("/admin?Component=MetadataServer", add, {}, host.adminPort()).body,
                  "<OK/>");
    }
    void TearDown() override {
        if (up)
            host.stop();
        // Dropped after the host has stopped, so no running service still works on the tables.
        // Without an instance there is nothing to drop.
        if (zeltest::Instance::get().ok())
            mdtest::dropCatalogue("MdsCat");
    }
    // The post carries no user or role, which is why the private document owned by alice stays out
    // of the answers below.
    std::string ask(const std::string& inner) {
        return host
            .post("/velxml?ServiceName=meta",
                  "<?xml version=\"1.0\" encoding=\"UTF-8\"?><VELXML version=\"1.1\"><REQUEST>"
                  "<GET_METADATA>" +
                      inner + "</GET_METADATA></REQUEST></VELXML>")
            .body;
    }
    // A document of the catalogue owned by `owner`.
    void putDocument(ZE_CONNECTION c, const std::string& uuid, const std::string& name, LONG owner,
                     LONG isPrivate, const char* serviceType, LONG updated) {
        ZE_STREAM s = nullptr;
        ASSERT_EQ(ZE_stream_create(c, &s), 0);
        // Stream parameters count from 1 in the order of this list: DocUUID is 1, DatasetName 2,
        // ServiceType 12. DocID is the thirteenth column and gets no value here.
        const char* columns[] = {"DocUUID",     "DatasetName", "Owner",       "UpdateDate",
                                 "NumChildren", "NumSiblings", "Relevance",   "Private",
                                 "Folder",      "RefCount",    "IndexStatus", "ServiceType",
                                 "DocID"};
        ASSERT_EQ(ZE_stream_insert_table(s, "MdsCat", 13, columns), 0);
        // These nine integers fill columns 3 to 11 in order, so the array and the column list must
        // change together. Relevance is 5 and the sixth value is the private flag; the folder
        // flag, the reference count and the index status are 0.
        const LONG values[] = {owner, updated, 0, 0, 5, isPrivate, 0, 0, 0};
        ASSERT_EQ(ZE_stream_set_uuid(s, 1, uuid.c_str()), 0);
        ASSERT_EQ(ZE_stream_set_string(s, 2, name.c_str()), 0);
        // Index 0 goes to parameter 3 (Owner) and index 8 to parameter 11 (IndexStatus).
        for (SHORT i = 0; i < 9; ++i)
            ASSERT_EQ(ZE_stream_set_integer(s, static_cast<SHORT>(3 + i), &values[i]), 0);
        ASSERT_EQ(ZE_stream_set_string(s, 12, serviceType), 0);
        EXPECT_EQ(ZE_stream_execute(s), 0) << name;
        ZE_stream_free(s);
    }
    TempDir dir;
    HostProcess host;
    bool up = false;
};

// Ids can be used again by each test because SetUp starts with a dropped catalogue. What a letter
// stands for differs by test: kC is a private document in the first test and the public "Rivers"
// in the last.
const std::string kA = "{11111111-1111-1111-1111-111111111111}";
const std::string kB = "{22222222-2222-2222-2222-222222222222}";
const std::string kC = "{33333333-3333-3333-3333-333333333333}";

// Documents got by id, the root, searches by name and content, and the
// simple listings and refusals, for a user of the lowest role.
TEST_F(MetadataSearchHost, GetsSearchesAndRefuses) {
    ZE_CONNECTION c = zeltest::Instance::get().connect();
    ASSERT_TRUE(c);
    // The engine call takes the catalogue as a block of fixed-size name slots. The block is zeroed
    // first, so slots without a name are empty strings; slot 0 holds the main table's name and
    // slot 3 the users table's, which the query below reads as zel.mdscatu.
    char catalogue[ORU_MD_CATALOGUE_SLOTS][ORU_MD_SLOT_SIZE];
    std::memset(catalogue, 0, sizeof catalogue);
    std::snprintf(catalogue[0], ORU_MD_SLOT_SIZE, "MdsCat");
    std::snprintf(catalogue[3], ORU_MD_SLOT_SIZE, "MdsCatU");
    ASSERT_EQ(ORU_metadata_add_user(c, &catalogue[0][0], 0, "alice"), 0);
    const std::vector<std::string> ids =
        mdtest::rows("SELECT userid FROM zel.mdscatu WHERE username = 'alice'");
    // Exactly one row must exist before ids[0] is read; an empty result would make that access
    // invalid.
    ASSERT_EQ(ids.size(), 1u);
    const LONG alice = static_cast<LONG>(std::stol(ids[0]));
    // The dates rise from kA to kC, so a descending date sort has to put Lakes (1100000000) before
    // Roads (1000000000), the reverse of the order of insertion.
    putDocument(c, kA, "Roads & Rails", alice, 0, "B", 1000000000);
    putDocument(c, kB, "Lakes", alice, 0, "H", 1100000000);
    putDocument(c, kC, "Secret", alice, 1, "H", 1200000000);
    // The root belongs to the user that made the catalogue.
    CHAR creator[ZE_NAME_LEN + 1] = {0};
    ASSERT_EQ(ZE_connection_get_user_name(c, creator), 0);
    ZE_connection_free(c);

    // One document: escaped name, its content words; a private one of
    // another user is not seen.
    std::string a = ask("<GET_METADATA_DOCUMENT docid=\"" + kA + "\"/>");
    // The name has to come back with its ampersand escaped. The gnd address is checked only up to
    // "meta_P", the service's name and the start of the varying part of the file name.
    EXPECT_TRUE(has(a, "<METADATA_DATASET name=\"Roads &amp; Rails\" owner=\"alice\" docid=\"" +
                           kA + "\" gnd=\"http://localhost/output/meta_P"))
        << a;
    // Service type B is reported in words, as a feature service with live data.
    EXPECT_TRUE(has(a, "servicetype=\"feature\" content=\"liveData\"")) << a;
    EXPECT_TRUE(has(a, "private=\"false\" folder=\"false\" index_status=\"not indexed\" "
                       "refcount=\"0\""))
        << a;
    a = ask("<GET_METADATA_DOCUMENT docid=\"" + kC + "\"/>");
    // An empty result may be written in either of two forms, with or without a line break inside
    // the element. Both are accepted, and the next check makes sure no dataset came along.
    EXPECT_TRUE(has(a, "<METADATA></METADATA>") ||
                has(a, "<RESPONSE><METADATA>\r\n</METADATA></RESPONSE>"))
        << a;
    EXPECT_FALSE(has(a, "METADATA_DATASET")) << a;

    // The lower-case element name is deliberate input: the command must be found whatever its
    // case, as the upper-case form in later requests is.
    a = ask("<get_root_dataset/>");
    EXPECT_TRUE(has(a, "<METADATA_DATASET name=\"Root\" owner=\"" + std::string(creator) + "\"") &&
                has(a, "folder=\"true\""))
        << a;

    // Searches: all the user may see, sorted by name with folders first;
    // by name; by content; by date; paged.
    const struct {
        // The names are compared exactly, in answer order and in escaped form; an empty head skips
        // the check of the counts. The list is Root, Lakes, Roads, so startresult 1 with
        // maxresults 1 gives Lakes. Its total is 2, which is 1 + 1, and not the three documents
        // the user may see.
        std::string search;
        std::vector<std::string> names;
        std::string head;
    } searches[] = {
        {"<SEARCH_METADATA/>",
         {"Root", "Lakes", "Roads &amp; Rails"},
         "numresults=\"3\" startresult=\"0\" total=\"3\""},
        {"<SEARCH_METADATA><DOCUMENTINFO name=\"Lakes\"/></SEARCH_METADATA>", {"Lakes"}, ""},
        {"<SEARCH_METADATA foldermask=\"4\"><DOCUMENTINFO content=\"document\"/></SEARCH_METADATA>",
         {"Lakes"},
         ""},
        {"<SEARCH_METADATA operator=\"or\"><SEARCH_METADATA><DOCUMENTINFO name=\"Lakes\"/>"
         "</SEARCH_METADATA><SEARCH_METADATA><DOCUMENTINFO name=\"O'Hara\"/></SEARCH_METADATA>"
         "</SEARCH_METADATA>",
         {"Lakes"},
         ""},
        {"<SEARCH_METADATA foldermask=\"4\" sort=\"date_desc\"/>",
         {"Lakes", "Roads &amp; Rails"},
         ""},
        {"<SEARCH_METADATA maxresults=\"1\" startresult=\"1\"/>",
         {"Lakes"},
         "numresults=\"1\" startresult=\"1\" total=\"2\""},
    };
    for (const auto& s : searches) {
        const std::string answer = ask(s.search);
        std::vector<std::string> names;
        for (size_t at = answer.find("<METADATA_DATASET name=\""); at != std::string::npos;
             at = answer.find("<METADATA_DATASET name=\"", at + 1)) {
            // 24 is the length of the opening text searched for, so start is the first character
            // of the name. The name ends at the next quote.
            const size_t start = at + 24;
            names.push_back(answer.substr(start, answer.find('"', start) - start));
        }
        EXPECT_EQ(names, s.names) << s.search << "\n" << answer;
        if (!s.head.empty()) {
            EXPECT_TRUE(has(answer, s.head)) << answer;
        }
    }

    // Refusals and the simple answers.
    const struct {
        // An empty text means that only the absence of datasets is checked. Requests for users or
        // deleted documents expect an action element instead of an error text, since the caller's
        // role is too low; the bad date "soon" makes no difference to that.
        std::string request, text;
    } refusals[] = {
        {"<SEARCH_METADATA folders=\"x\"/>", "The request holds no command this service knows."},
        {"<SEARCH_METADATA foldermask=\"8\"/>", "The search is not valid."},
        {"<SEARCH_METADATA><DOCUMENTINFO/></SEARCH_METADATA>", "The search is not valid."},
        {"<SEARCH_METADATA><DOCUMENTINFO content=\"live\"/></SEARCH_METADATA>",
         "The search is not valid."},
        {"<SEARCH_METADATA sort=\"size\"/>", "The search failed."},
        {"<GET_METADATA_DOCUMENT/>", ""},
        {"<GET_USERS/>", "<METADATA_ACTION>"},
        {"<GET_USER/>", "<METADATA_ACTION>"},
        {"<GET_COLLECTION_INFO/>", "The request names no collection."},
        {"<GET_DELETED_DOCUMENTS after=\"soon\"/>", "<METADATA_ACTION>"},
        {"<NOTHING/>", "The request holds no command this service knows."},
    };
    for (const auto& r : refusals) {
        const std::string answer = ask(r.request);
        EXPECT_FALSE(has(answer, "METADATA_DATASET")) << r.request << "\n" << answer;
        if (!r.text.empty()) {
            EXPECT_TRUE(has(answer, r.text)) << r.request << "\n" << answer;
        }
    }
    a = ask("<GET_CONTENT_INFO/>");
    // Searching backwards from position 0 can match at 0 only, so this tests that the answer
    // starts with the text.
    EXPECT_EQ(a.rfind("<VELXML><RESPONSE><METADATA><CONTENT_INFO validate=\"", 0), 0u) << a;

    // Several requests of one document get their responses one after the
    // other.
    a = ask("<GET_ROOT_DATASET/><GET_CONTENT_INFO/><GET_METADATA_DOCUMENT docid=\"" + kB + "\"/>");
    const size_t root = a.find("<METADATA_DATASET name=\"Root\""),
                 content = a.find("<CONTENT_INFO validate=\""),
                 lakes = a.find("<METADATA_DATASET name=\"Lakes\"");
    // Each position is checked against npos as well as for order: npos is the largest value, so a
    // missing last element would otherwise pass as coming last.
    EXPECT_TRUE(root != std::string::npos && content != std::string::npos &&
                lakes != std::string::npos && root < content && content < lakes)
        << a;

    // A tag path longer than the search takes is refused, for a value as
    // for a text; one that fits is searched.
    const std::string longPath = "metadata/" + std::string(300, 'k');
    // Cuts the answer from its error element to the end, or gives an empty string without one. Two
    // refusals can then be compared without knowing the wording.
    auto errorPart = [](const std::string& answer) {
        const size_t at = answer.find("<ERROR");
        return at == std::string::npos ? std::string() : answer.substr(at);
    };
    // The path is 9 + 300 = 309 characters long. This refusal of a text search is the pattern the
    // value searches below have to match.
    const std::string refused =
        ask("<SEARCH_METADATA><TAGTEXT tag=\"" + longPath + "\" word=\"w\"/></SEARCH_METADATA>");
    EXPECT_NE(errorPart(refused), "") << refused;
    EXPECT_FALSE(has(refused, "METADATA_DATASET")) << refused;
    // The value search runs once without and once with an attribute, and both forms must give the
    // same refusal as the text search.
    for (const std::string& attribute : {std::string(), std::string(" attribute=\"a\"")}) {
        const std::string tagValue = ask("<SEARCH_METADATA><TAGVALUE tag=\"" + longPath +
                                         "\" equalto=\"1\"" + attribute + "/></SEARCH_METADATA>");
        EXPECT_EQ(errorPart(tagValue), errorPart(refused)) << tagValue;
    }
    // Here the path has 9 + 200 = 209 characters and must be accepted, so the limit lies somewhere
    // from 209 to 308 characters. The test does not fix it more closely.
    const std::string fits = ask("<SEARCH_METADATA><TAGVALUE tag=\"metadata/" +
                                 std::string(200, 'k') + "\" equalto=\"1\"/></SEARCH_METADATA>");
    EXPECT_FALSE(has(fits, "<ERROR")) << fits;
    // An unknown collection gives an empty list, whereas a request without a collection name is
    // refused above.
    a = ask("<GET_COLLECTION_INFO collection=\"other\"/>");
    EXPECT_TRUE(has(a, "<COLLECTION_INFO></COLLECTION_INFO>")) << a;
}

// Columns of the admin table come with each dataset once, however often
// the service is configured.
TEST_F(MetadataSearchHost, AdminColumnsComeOnceAfterTheServiceIsAddedAgain) {
    const zeltest::Instance& instance = zeltest::Instance::get();
    // Removes a table left by a run that stopped at a failed ASSERT, which never reaches the drop
    // at the end.
    instance.run("DROP TABLE IF EXISTS zel.mdsadmin");
    instance.run("CREATE TABLE zel.mdsadmin (docid varchar(40), title varchar(10))");
    // The host's own database login may differ from the one that creates the table, so access is
    // given to everyone.
    instance.run("GRANT ALL ON zel.mdsadmin TO PUBLIC");
    // The root is the document with folder 2. Its row must exist before the service is added
    // again, so that the title has a single source in the table.
    instance.run("INSERT INTO zel.mdsadmin SELECT docuuid, 't' FROM zel.mdscat WHERE folder = 2");
    const std::string admin = "<ADMIN_TABLE tablename=\"mdsadmin\" idcolumn=\"docid\" "
                              "insert=\"INSERT INTO mdsadmin (docid, title) VALUES ('%s', 't')\">"
                              "<RESPONSE_COLUMN columnname=\"title\"/></ADMIN_TABLE>";
    const std::string add = mdtest::addService(
        "meta", "<IMAGE url=\"http://localhost/output\" path=\"" + dir.file("output") + "\" />",
        admin, true, "MdsCat");
    // The first round adds the admin table to a service configured without it, and the next two
    // repeat the same configuration. If columns piled up, round 2 would show the title twice.
    for (int round = 1; round <= 3; ++round) {
        ASSERT_EQ(host.post("/admin?Component=MetadataServer", add, {}, host.adminPort()).body,
                  "<OK/>");
        const std::string a = ask("<GET_ROOT_DATASET/>");
        size_t titles = 0;
        for (size_t at = a.find("title=\"t\""); at != std::string::npos;
             at = a.find("title=\"t\"", at + 1))
            ++titles;
        EXPECT_EQ(titles, 1u) << round << "\n" << a;
    }
    // Added again without the admin table, the service returns none of
    // its columns.
    const std::string plain = mdtest::addService(
        "meta", "<IMAGE url=\"http://localhost/output\" path=\"" + dir.file("output") + "\" />", "",
        true, "MdsCat");
    ASSERT_EQ(host.post("/admin?Component=MetadataServer", plain, {}, host.adminPort()).body,
              "<OK/>");
    const std::string a = ask("<GET_ROOT_DATASET/>");
    // The root's name is checked first, because an answer without a dataset would also hold no
    // title.
    EXPECT_TRUE(has(a, "name=\"Root\"")) << a;
    EXPECT_FALSE(has(a, "title=")) << a;
    instance.run("DROP TABLE IF EXISTS zel.mdsadmin");
}

// The names of the documents of a search answer, in its order.
std::vector<std::string> namesOf(const std::string& answer) {
    std::vector<std::string> names;
    for (size_t at = answer.find("<METADATA_DATASET name=\""); at != std::string::npos;
         at = answer.find("<METADATA_DATASET name=\"", at + 1)) {
        const size_t start = at + 24;
        names.push_back(answer.substr(start, answer.find('"', start) - start));
    }
    return names;
}

// Documents published with their text, then found through the host by the
// words of their text and by the text under a tag of the catalogue's index.
TEST_F(MetadataSearchHost, FindsDocumentsByWordsAndTagTexts) {
    const std::string image =
        "<IMAGE url=\"http://localhost/output\" path=\"" + dir.file("output") + "\" />";
    // The controller is declared before the server initialised with it, so its reference is
    // released after the server's.
    TOruRef<mdtest::EngineController> controller(new mdtest::EngineController());
    TOruRef<MetadataServer> local(new MetadataServer());
    local->initialize(controller.get(), nullptr);
    // This second server works on the same MdsCat catalogue as the host's service. It publishes,
    // while the searches below go to the host.
    ASSERT_EQ(
        mdtest::ask(*local.get(), mdtest::addService("meta", image, "", true, "MdsCat"), "meta"),
        "<OK/>");
    auto put = [&](const std::string& uuid, const std::string& name, const std::string& title,
                   const std::string& themes, const std::string& abstract) {
        std::string keys;
        for (size_t at = 0; at < themes.size();) {
            // Without a further comma the end is the length of the list, and end + 1 then stops
            // the loop. For "Hydrography,inland water" the ends are 11 and 24, giving two keys; an
            // empty list gives none.
            const size_t end = std::min(themes.find(',', at), themes.size());
            keys += "<themekey>" + themes.substr(at, end - at) + "</themekey>";
            at = end + 1;
        }
        const std::string doc = "<metadata><idinfo><citation><citeinfo><title>" + title +
                                "</title></citeinfo></citation><descript><abstract>" + abstract +
                                "</abstract></descript><keywords><theme>" + keys +
                                "</theme></keywords></idinfo></metadata>";
        // The document travels inside an XML comment, so its text must not hold two hyphens in a
        // row. The result is the bare text of the action element, "OK" on success.
        return mdtest::between(
            mdtest::ask(*local.get(),
                        "<?xml version=\"1.0\"?><VELXML><REQUEST><PUBLISH_METADATA><PUT_METADATA "
                        "docid=\"" +
                            uuid + "\" name=\"" + name + "\"><!--" + doc +
                            "--></PUT_METADATA></PUBLISH_METADATA></REQUEST></VELXML>",
                        "meta", "ann", "metadata_publisher"),
            "<METADATA_ACTION>\r\n", "\r\n</METADATA_ACTION>");
    };
    ASSERT_EQ(put(kA, "Great Lakes", "Lakes of North America", "Hydrography,inland water",
                  "Shorelines of the five lakes digitised at 1:50000."),
              "OK");
    ASSERT_EQ(put(kB, "Rail network", "Railroads of Europe", "Transportation",
                  "Lines, stations and the Route66 museum line."),
              "OK");
    ASSERT_EQ(put(kC, "Rivers", "Rivers and lakes", "Hydrography",
                  "Centre lines of the rivers of Africa; no lake is missed."),
              "OK");
    const struct {
        // Words match whatever their case, and digits count: "route66" is one word and "50000" is
        // found after the colon of "1:50000". Under a tag the beginning of a word is enough, so
        // "hydro" finds "Hydrography", while "africa" in the abstract must not match a search of
        // the title. Terms side by side must all hold, which leaves only Rivers for "lakes" with
        // "africa".
        std::string terms;
        std::vector<std::string> names;
    } searches[] = {
        {"<FULLTEXT word=\"lakes\"/>", {"Great Lakes", "Rivers"}},
        {"<FULLTEXT word=\"Africa\"/>", {"Rivers"}},
        {"<FULLTEXT word=\"route66\"/>", {"Rail network"}},
        {"<FULLTEXT word=\"50000\"/>", {"Great Lakes"}},
        {"<FULLTEXT word=\"desert\"/>", {}},
        {"<TAGTEXT tag=\"metadata/idinfo/citation/citeinfo/title\" word=\"railroads\"/>",
         {"Rail network"}},
        {"<TAGTEXT tag=\"metadata/idinfo/citation/citeinfo/title\" word=\"africa\"/>", {}},
        {"<TAGTEXT tag=\"/metadata/idinfo/citation/citeinfo/title\" word=\"lakes\"/>",
         {"Great Lakes", "Rivers"}},
        {"<TAGTEXT tag=\"metadata/idinfo/keywords/theme/themekey\" word=\"hydro\"/>",
         {"Great Lakes", "Rivers"}},
        {"<TAGTEXT tag=\"/metadata/idinfo/keywords/theme[themekey = 'TRANSPORTATION']\"/>",
         {"Rail network"}},
        {"<TAGTEXT zcode=\"7\" word=\"inland\"/>", {"Great Lakes"}},
        {"<FULLTEXT word=\"lakes\"/><FULLTEXT word=\"africa\"/>", {"Rivers"}},
        {"<SEARCH_METADATA operator=\"or\"><FULLTEXT word=\"africa\"/><FULLTEXT "
         "word=\"europe\"/></SEARCH_METADATA>",
         {"Rail network", "Rivers"}},
        {"<FULLTEXT word=\"lakes\"/><DOCUMENTINFO name=\"Rivers\"/>", {"Rivers"}},
    };
    for (const auto& s : searches) {
        const std::string answer = ask("<SEARCH_METADATA>" + s.terms + "</SEARCH_METADATA>");
        // A refused search also returns no names, so without this check the cases that expect an
        // empty list would pass on an error.
        EXPECT_FALSE(has(answer, "<ERROR")) << s.terms << "\n" << answer;
        EXPECT_EQ(namesOf(answer), s.names) << s.terms << "\n" << answer;
    }
}

} // namespace

// The catalogue's read side in process: documents written into the
// catalogue's tables, then got, searched, listed and given relevance, for
// users of each role; search results checked against a plain scan.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "HostDoubles.h"
#include "MDDocRowKit.h"
#include "MDTestKit.h"
#include "ZelTestInstance.h"
#include "zelschema.h"

using namespace mdtest;

namespace mdsearch_test {

// Checks the read side of a metadata server held in the test process, against rows the fixture
// writes straight into the tables of the MdsCat catalogue. Requests go through the helpers get and
// publish, which wrap them for the service "books" with a chosen role; the answers come back as
// text and are taken apart by errorOf, actionOf and names. Many search results are compared with a
// query on the same table, so the expected lists follow the data. The fixture learns the ids of
// ann and bob from the server before it inserts rows that name them as owners. Later tests add
// documents with XML or footprints to the same base rows.
const std::string kVel = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";

// Returns the text between the error element's opening tag and its end, or an empty string when
// the answer has no error. The tests can therefore compare with "" to say that no error came.
std::string errorOf(const std::string& answer) {
    const size_t open = answer.find("<ERROR machine=\"");
    if (open == std::string::npos)
        return std::string();
    const size_t start = answer.find("\">", open) + 2;
    return answer.substr(start, answer.find("</ERROR>", start) - start);
}

std::string actionOf(const std::string& answer) {
    return between(answer, "<METADATA_ACTION>\r\n", "\r\n</METADATA_ACTION>");
}

// The dataset names of an answer, in answer order.
std::vector<std::string> names(const std::string& answer) {
    std::vector<std::string> out;
    const std::string open = "<METADATA_DATASET name=\"";
    for (size_t at = answer.find(open); at != std::string::npos; at = answer.find(open, at + 1)) {
        const size_t start = at + open.size();
        out.push_back(answer.substr(start, answer.find('"', start) - start));
    }
    return out;
}

// A file that cannot be opened reads as an empty string, just like an empty file. A test that must
// tell the two apart needs another check, such as stat.
std::string readFile(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

class MetadataSearch : public BooksTest {
  protected:
    MetadataSearch() : BooksTest(kPrefix, "kellmd_search") {}
    void SetUp() override {
        BooksTest::SetUp();
        // A skip or a fatal failure in the base SetUp only ends that function. Without this return
        // the lines below would go on to use a server and tables that may not be there.
        if (IsSkipped() || HasFatalFailure())
            return;
        // The ids must be known before the insert below, which writes them into the owner column.
        ann = userId("ann");
        bob = userId("bob");
        const std::string a = std::to_string(ann), b = std::to_string(bob);
        // The four rows differ wherever a test needs to tell them apart. Roads is a public feature
        // document of ann, Lakes a folder, Secret a private document of bob and O'Hara a public
        // one without a service type. Their areas are 50, 5, 500 and 20, their relevances 5, 1, 9
        // and 3. The names carry an ampersand, angle brackets and a quote, so escaping is tested
        // in XML and in SQL. With the root, the catalogue holds five documents.
        auto& db = zeltest::Instance::get();
        // name, owner, private, folder, update date, type, area, relevance
        db.run("INSERT INTO zel.mdscat (docid, docuuid, datasetname, owner, private, folder, "
               "updatedate, servicetype, footprintarea, relevance, numchildren, numsiblings, "
               "refcount, indexstatus, server, service, onlink) VALUES "
               "(901, '" +
               kRoads + "', 'Roads & <Rails>', " + a +
               ", 0, 0, 1000000000, 'B', "
               "50, 5, 1, 0, 2, 2, 'http://maps', 'Roads line streets', 'http://a?b=1&c=2'), "
               "(902, '" +
               kLakes + "', 'Lakes', " + a +
               ", 0, 1, 1100000000, 'H', 5, 1, "
               "0, 0, 0, -5, NULL, NULL, NULL), "
               "(903, '" +
               kSecret + "', 'Secret', " + b +
               ", 1, 0, 1200000000, 'A', 500, 9, 0, "
               "1, 0, 0, 'http://img', 'Sat', NULL), "
               "(904, '" +
               kOHara + "', 'O''Hara', " + b +
               ", 0, 0, 1300000000, NULL, 20, 3, 0, "
               "0, 0, 0, NULL, NULL, NULL)");
        // Relationship 1 is a child and 2 a sibling. The 7 matches no known kind and has to be
        // listed as "unknown".
        db.run("INSERT INTO zel.mdscatr (fromdocuuid, todocuuid, relationship, rid) VALUES ('" +
               kLakes + "', '" + kRoads + "', 1, 1), ('" + kLakes + "', '" + kOHara +
               "', 2, 2), ('" + kRoads + "', '" + kSecret + "', 7, 3)");
        // The two deletion times lie far on either side of 2001-01-01, so a listing after that
        // date must return the second id and leave out the first.
        db.run("INSERT INTO zel.mdscatd (docuuid, updatedate, did) VALUES ('" + kGone1 +
               "', 1000, 1), ('" + kGone2 + "', 1500000000, 2)");
    }
    // Sends a harmless request as the user and then reads the id the server holds for the caller
    // of that last request. Another request in between would change the answer.
    long userId(const std::string& user) {
        get("<GET_CONTENT_INFO/>", user);
        return server->getUserId();
    }
    // The default role is an empty string, the lowest; tests that must see every document pass the
    // administrator's role.
    std::string get(const std::string& inner, const std::string& user = "ann",
                    const std::string& role = "") {
        return ask(*server.get(),
                   kVel + "<VELXML><REQUEST><GET_METADATA>" + inner +
                       "</GET_METADATA></REQUEST></VELXML>",
                   "books", user, role);
    }
    // The sender is bob whatever the role, so a difference between two answers comes from the role
    // or the request.
    std::string publish(const std::string& inner, const std::string& role) {
        return ask(*server.get(),
                   kVel + "<VELXML><REQUEST><PUBLISH_METADATA>" + inner +
                       "</PUBLISH_METADATA></REQUEST></VELXML>",
                   "books", "bob", role);
    }
    // The names of the documents a plain scan of the table finds, ordered
    // as the search orders them (folders first, then by name).
    std::vector<std::string> scan(const std::string& condition) {
        // The ampersand is replaced first; done later, it would also change the ampersands of the
        // entities just written, turning "&lt;" into "&amp;lt;". The result then compares directly
        // with names taken from an answer. Folder values sort downwards: the root has 2, folders 1
        // and documents 0.
        return rows("SELECT replace(replace(replace(replace(datasetname, '&', '&amp;'), '<', "
                    "'&lt;'), '>', '&gt;'), '''', '&apos;') FROM zel.mdscat t WHERE " +
                    condition + " ORDER BY folder DESC, datasetname ASC");
    }
    // Static, since the constructor hands it to the base class before the members of this class
    // are initialised.
    static constexpr const char* kPrefix = "MdsCat";
    const std::string kRoads = "{10000000-0000-0000-0000-000000000001}";
    const std::string kLakes = "{10000000-0000-0000-0000-000000000002}";
    const std::string kSecret = "{10000000-0000-0000-0000-000000000003}";
    const std::string kOHara = "{10000000-0000-0000-0000-000000000004}";
    const std::string kGone1 = "{20000000-0000-0000-0000-000000000001}";
    const std::string kGone2 = "{20000000-0000-0000-0000-000000000002}";
    long ann = 0, bob = 0;
};

// A private document of another user is seen by the browsing and
// administering roles only, by get and by search alike.
TEST_F(MetadataSearch, PrivateDocumentsFollowTheRole) {
    // Publishing and service-author roles do not widen what may be read: they see as little as the
    // empty role.
    const struct {
        const char* role;
        bool sees;
    } roles[] = {{"", false},
                 {"metadata_publisher", false},
                 {"metadata_service_author", false},
                 {"metadata_browser_all", true},
                 {"metadata_administrator", true}};
    for (const auto& r : roles) {
        const std::string one =
            get("<GET_METADATA_DOCUMENT docid=\"" + kSecret + "\"/>", "ann", r.role);
        EXPECT_EQ(names(one),
                  r.sees ? std::vector<std::string>{"Secret"} : std::vector<std::string>{})
            << r.role << "\n"
            << one;
        const std::string all = get("<SEARCH_METADATA/>", "ann", r.role);
        // For a role that does not see everything, the expected list is built from the access rule
        // itself: public documents and the user's own. For ann this leaves out Secret, which is
        // private and belongs to bob.
        EXPECT_EQ(names(all),
                  scan(r.sees ? "true" : "(private = 0 OR owner = " + std::to_string(ann) + ")"))
            << r.role << "\n"
            << all;
    }
    // Terms joined by "or" stay under the access rules as a whole.
    const std::string either =
        get("<SEARCH_METADATA operator=\"or\"><SEARCH_METADATA><DOCUMENTINFO name=\"Secret\"/>"
            "</SEARCH_METADATA><SEARCH_METADATA><DOCUMENTINFO name=\"Lakes\"/>"
            "</SEARCH_METADATA></SEARCH_METADATA>");
    // Secret matches one side of the "or" and is still left out, since the access rule is applied
    // to the joined terms and not to the last one alone.
    EXPECT_EQ(names(either), std::vector<std::string>{"Lakes"}) << either;
    // The owner sees the document.
    EXPECT_EQ(names(get("<GET_METADATA_DOCUMENT docid=\"" + kSecret + "\"/>", "bob")),
              std::vector<std::string>{"Secret"});
}

// Searches by name, owner, content, relationship, area and date, grouped
// with "and" and "or", find what a plain scan of the table finds.
TEST_F(MetadataSearch, SearchesFindWhatTheTableHolds) {
    // The administrator sees private documents too, so a difference from the plain scan comes from
    // the search terms and not from access rules.
    const std::string admin = "metadata_administrator";
    const std::string lakes = "'" + kLakes + "'";
    // Each condition is the SQL meaning of the terms beside it, and outer adds attributes to the
    // enclosing search element. An equalto on an area overrides the other bounds: 5 together with
    // "greater than 100" still finds the area 5. A date is read as midnight in the session's time
    // zone. A group's operator joins the terms directly inside it, as in the area case where 5 and
    // 500 are found but 20 and 50 are not.
    const struct {
        std::string terms, condition, outer = "";
    } cases[] = {
        {"<DOCUMENTINFO name=\"O'Hara\"/>", "datasetname = 'O''Hara'"},
        {"<DOCUMENTINFO owner=\"bob\"/>", "owner = " + std::to_string(bob)},
        {"<DocumentInfo content=\"LIVEDATA\"/>", "servicetype IN ('A', 'B', 'C', 'D')"},
        {"<DOCUMENTINFO name=\"Lakes\" content=\"document\"/>",
         "datasetname = 'Lakes' AND servicetype = 'H'"},
        {"<SUBSET docid=\"" + kLakes + "\"/>",
         "docuuid IN (SELECT todocuuid FROM zel.mdscatr WHERE fromdocuuid = " + lakes +
             " AND relationship = 1)"},
        {"<SUBSET docid=\"" + kLakes + "\" type=\"siblings\"/>",
         "docuuid IN (SELECT todocuuid FROM zel.mdscatr WHERE fromdocuuid = " + lakes +
             " AND relationship = 2)"},
        {"<SUBSET docid=\"" + kRoads + "\" type=\"parents\"/>",
         "docuuid IN (SELECT fromdocuuid FROM zel.mdscatr WHERE todocuuid = '" + kRoads +
             "' AND relationship = 1)"},
        {"<AREA greaterthan=\"10\" lessthanorequalto=\"50\"/>",
         "footprintarea > 10 AND footprintarea <= 50"},
        {"<AREA equalto=\"5\" greaterthan=\"100\"/>", "footprintarea = 5"},
        {"<UPDATED after=\"2003-01-01\"/>",
         "updatedate > extract(epoch FROM timestamp '2003-01-01 00:00:00' AT TIME ZONE "
         "current_setting('TimeZone'))"},
        // The outermost group's operator joins the groups at every depth.
        {"<SEARCH_METADATA operator=\"Or\"><SEARCH_METADATA><DOCUMENTINFO name=\"Lakes\"/>"
         "</SEARCH_METADATA><SEARCH_METADATA><DOCUMENTINFO name=\"Secret\"/></SEARCH_METADATA>"
         "</SEARCH_METADATA>",
         "false"},
        {"<SEARCH_METADATA><DOCUMENTINFO name=\"Lakes\"/></SEARCH_METADATA><SEARCH_METADATA>"
         "<DOCUMENTINFO name=\"Secret\"/></SEARCH_METADATA>",
         "datasetname IN ('Lakes', 'Secret')", " operator=\"OR\""},
        {"<SEARCH_METADATA operator=\"or\"><AREA lessthan=\"10\"/><AREA greaterthan=\"100\"/>"
         "</SEARCH_METADATA>",
         "(footprintarea < 10 OR footprintarea > 100)"},
        {"<AREA lessthan=\"600\"/><SEARCH_METADATA operator=\"or\"><DOCUMENTINFO "
         "name=\"Lakes\"/><DOCUMENTINFO name=\"Roads &amp; &lt;Rails&gt;\"/></SEARCH_METADATA>",
         "footprintarea < 600 AND datasetname IN ('Lakes', 'Roads & <Rails>')"},
    };
    for (const auto& c : cases) {
        const std::string answer =
            get("<SEARCH_METADATA" + c.outer + ">" + c.terms + "</SEARCH_METADATA>", "ann", admin);
        EXPECT_EQ(names(answer), scan(c.condition)) << c.terms << "\n" << answer;
    }
    // Folder masks select by kind.
    const struct {
        // The bits are added up: 1 stands for the root, 2 for folders and 4 for documents. Mask 6
        // is 2 + 4 and so selects all but the root.
        int mask;
        std::string condition;
    } masks[] = {{1, "folder = 2"},
                 {2, "folder = 1"},
                 {4, "folder = 0"},
                 {7, "true"},
                 {6, "folder IN (0, 1)"}};
    for (const auto& m : masks) {
        const std::string answer =
            get("<SEARCH_METADATA foldermask=\"" + std::to_string(m.mask) + "\"/>", "ann", admin);
        EXPECT_EQ(names(answer), scan(m.condition)) << m.mask << "\n" << answer;
    }
}

// Sort keys, pages and the counts of the answer's head.
TEST_F(MetadataSearch, ResultsAreSortedAndPaged) {
    const std::string admin = "metadata_administrator";
    // The sorted cases use foldermask 4 and so order three documents. Relevance runs downwards (9,
    // 5, 3) and local_area upwards (20, 50, 500). The content types A, B and none already differ,
    // with the missing one last, so the second key has nothing left to decide. Pages count from 0
    // in the list Root, Lakes, O'Hara, Roads, Secret and stop before startresult + maxresults:
    // from -2 with 5 results the page ends at 3 and holds three names.
    const struct {
        std::string attributes;
        std::vector<std::string> names;
        std::string head;
    } cases[] = {
        {"foldermask=\"4\" sort=\"relevance\"",
         {"Secret", "Roads &amp; &lt;Rails&gt;", "O&apos;Hara"},
         "numresults=\"3\" startresult=\"0\" total=\"3\""},
        {"foldermask=\"4\" sort=\"date_desc\"",
         {"O&apos;Hara", "Secret", "Roads &amp; &lt;Rails&gt;"},
         ""},
        {"foldermask=\"4\" sort=\"local_area\"",
         {"O&apos;Hara", "Roads &amp; &lt;Rails&gt;", "Secret"},
         ""},
        {"foldermask=\"4\" sort=\"contenttype\" sort2=\"global_area\"",
         {"Secret", "Roads &amp; &lt;Rails&gt;", "O&apos;Hara"},
         ""},
        {"maxresults=\"2\" startresult=\"1\"",
         {"Lakes", "O&apos;Hara"},
         "numresults=\"2\" startresult=\"1\" total=\"3\""},
        {"maxresults=\"5\" startresult=\"-2\"",
         {"Root", "Lakes", "O&apos;Hara"},
         "numresults=\"3\" startresult=\"-2\" total=\"5\""},
        {"maxresults=\"0\"", {}, "numresults=\"0\" startresult=\"0\" total=\"1\""},
        {"startresult=\"9\"", {}, "numresults=\"0\" startresult=\"9\" total=\"5\""},
    };
    for (const auto& c : cases) {
        const std::string answer = get("<SEARCH_METADATA " + c.attributes + "/>", "ann", admin);
        EXPECT_EQ(names(answer), c.names) << c.attributes << "\n" << answer;
        // An empty head means that the case is about the order alone.
        if (!c.head.empty()) {
            EXPECT_TRUE(has(answer, c.head)) << c.attributes << "\n" << answer;
        }
    }
}

// The element of a feature document with its map configuration file, and
// the forms without full output.
TEST_F(MetadataSearch, DatasetElementsAndMapConfigurations) {
    std::string answer = get("<SEARCH_METADATA gndextent=\"Document\"><DOCUMENTINFO "
                             "content=\"liveData\"/></SEARCH_METADATA>");
    // The server runs in this process, so the number in its file names is the test's own process
    // id. What follows "_T" is not known in advance; the checks go on again at "_D901", which
    // carries the document's id.
    const std::string file = "books_P" + std::to_string(getpid()) + "_T";
    EXPECT_TRUE(has(answer, "<METADATA_DATASET name=\"Roads &amp; &lt;Rails&gt;\" owner=\"ann\" "
                            "docid=\"" +
                                kRoads + "\" gnd=\"http://h/o/" + file))
        << answer;
    // The address in onlink was stored with a plain ampersand and must come out escaped.
    EXPECT_TRUE(has(answer, "_D901.gnd\" onlink=\"http://a?b=1&amp;c=2\" server=\"http://maps\" "
                            "service=\"Roads line streets\" servicetype=\"feature\" "
                            "content=\"liveData\" url=\"http://h/o/" +
                                file))
        << answer;
    // The flags come from stored numbers: one child gives children="true", no siblings gives
    // "false", and index status 2 reads as "indexed".
    EXPECT_TRUE(has(answer, "_D901.xml\" children=\"true\" siblings=\"false\" private=\"false\" "
                            "folder=\"false\" index_status=\"indexed\" refcount=\"2\" updated=\""))
        << answer;
    // No footprint was stored for this row, and the envelope is then written with zeros instead of
    // being left out.
    EXPECT_TRUE(has(answer, "\" >\r\n<ENVELOPE minx=\"0\" miny=\"0\" maxx=\"0\" maxy=\"0\" "
                            "/>\r\n</METADATA_DATASET>"))
        << answer;
    // 16 is the length of the text searched for, so at points to the bare file name. The name is
    // joined to the output directory to read the file the server wrote.
    const size_t at = answer.find("gnd=\"http://h/o/") + 16;
    const std::string gndName = answer.substr(at, answer.find('"', at) - at);
    const std::string gnd = readFile(output + "/" + gndName);
    // The stored service text "Roads line streets" is split into three parts: the service Roads,
    // the geometry type line and the layer streets. The dataset's name is used as the workspace
    // name, in escaped form, and the layer refers to it by that same name.
    EXPECT_EQ(gnd, "<VELXML version=\"1.0.1\"><CONFIG><MAP>\r\n<PROPERTIES>\r\n<ENVELOPE "
                   "minx=\"0\" miny=\"0\" maxx=\"0\" maxy=\"0\" name=\"Initial_Extent\" "
                   "/>\r\n<MAPUNITS units=\"decimal_degrees\" />\r\n</PROPERTIES>\r\n<WORKSPACES>"
                   "\r\n<FEATURESERVERWORKSPACE url=\"http://maps\" service=\"Roads\" "
                   "name=\"Roads &amp; &lt;Rails&gt;\" />\r\n</WORKSPACES>\r\n<LAYER "
                   "type=\"featureclass\" name=\"streets\" visible=\"true\" id=\"0\"><DATASET "
                   "name=\"streets\" type=\"line\" workspace=\"Roads &amp; &lt;Rails&gt;\" "
                   "/></LAYER>\r\n</MAP></CONFIG></VELXML>");
    // The XML file of a document without XML is empty but named.
    const size_t xmlAt = answer.find("url=\"http://h/o/") + 16;
    // The prefix has the same 16 characters in length as the gnd one, so the same step leads to
    // the file name.
    const std::string xmlName = answer.substr(xmlAt, answer.find('"', xmlAt) - xmlAt);
    struct stat info = {};
    // The file's existence is tested with stat, because readFile would return an empty string for
    // a missing file as well.
    EXPECT_EQ(stat((output + "/" + xmlName).c_str(), &info), 0) << xmlName;
    EXPECT_EQ(info.st_size, 0);

    answer = get("<SEARCH_METADATA fulloutput=\"FALSE\"><DOCUMENTINFO content=\"liveData\"/>"
                 "</SEARCH_METADATA>");
    // Without full output neither address may appear, while the other attributes stay, as the
    // index status shows.
    EXPECT_FALSE(has(answer, "gnd=\"") || has(answer, "url=\"")) << answer;
    EXPECT_TRUE(has(answer, "index_status=\"indexed\"")) << answer;
    // Index states and content words of the other documents.
    answer = get("<GET_METADATA_DOCUMENT docid=\"" + kLakes + "\"/>");
    // A negative index status, here -5, reads as an indexing error. Type H counts as a document
    // and gets no map configuration, even with full output.
    EXPECT_TRUE(has(answer, "content=\"document\"") && has(answer, "folder=\"true\"") &&
                has(answer, "index_status=\"indexing error\"") && !has(answer, "gnd=\""))
        << answer;
    // A missing service type drops the content attribute altogether instead of writing an empty
    // one. Index status 0 reads as "not indexed".
    answer = get("<GET_METADATA_DOCUMENT docid=\"" + kOHara + "\"/>");
    EXPECT_TRUE(has(answer, "name=\"O&apos;Hara\" owner=\"bob\"") && !has(answer, "content=\"") &&
                has(answer, "index_status=\"not indexed\""))
        << answer;
}

// The administrator's listings, the refusals of the lower roles and the
// errors of malformed requests.
TEST_F(MetadataSearch, ListingsAndRefusals) {
    const std::string admin = "metadata_administrator";
    std::string answer = get("<GET_RELATIONSHIPS/>", "ann", admin);
    EXPECT_TRUE(has(answer, "<METADATA_RELATIONSHIP fromdocid=\"" + kLakes + "\" todocid=\"" +
                                kRoads + "\" type=\"child\" />"))
        << answer;
    EXPECT_TRUE(has(answer, "todocid=\"" + kSecret + "\" type=\"unknown\" />")) << answer;
    // The date 2001-01-01 lies between the stored times 1000 and 1500000000, so only the later
    // deletion is returned. Without the attribute both are.
    answer = get("<GET_DELETED_DOCUMENTS after=\"2001-01-01\"/>", "ann", admin);
    EXPECT_TRUE(has(answer, "<DELETED_DATASET docid=\"" + kGone2 + "\" updated=\"")) << answer;
    EXPECT_FALSE(has(answer, kGone1)) << answer;
    answer = get("<GET_DELETED_DOCUMENTS/>", "ann", admin);
    EXPECT_TRUE(has(answer, kGone1) && has(answer, kGone2)) << answer;
    answer = get("<GET_USERS/>", "ann", admin);
    // The first user in the list is not named, since the catalogue also holds a user besides ann
    // and bob.
    EXPECT_TRUE(has(answer, "<USERS><USER name=\"") && has(answer, "<USER name=\"ann\" />") &&
                has(answer, "<USER name=\"bob\" />"))
        << answer;
    answer = get("<GET_ROOT_DATASET/><GET_CONTENT_INFO/>");
    EXPECT_TRUE(has(answer, "name=\"Root\"")) << answer;
    // The responses must follow the order of the requests.
    EXPECT_LT(answer.find("name=\"Root\""), answer.find("<CONTENT_INFO validate=\"false\""))
        << answer;

    // A refusal is reported in one of two places: as an error element, or as a message in the
    // action element, as for missing permission. Both are compared, so a message in the wrong
    // place fails too. The texts are message keys here, whereas the host answers with full
    // sentences. The bad date needs the administrator's role, because a lower role is refused
    // before the date matters.
    const struct {
        std::string request, role, error, action;
    } refusals[] = {
        {"<GET_USERS/>", "metadata_service_author", "", "msgNOPERMISSION"},
        {"<GET_RELATIONSHIPS/>", "", "", "msgNOPERMISSION"},
        {"<GET_DELETED_DOCUMENTS after=\"soon\"/>", admin, "msgINVTAG", ""},
        {"<GET_USER/>", "", "", "msgINVVELXML"},
        {"<GET_METADATA_DOCUMENT/>", "", "msgNOUSERID", ""},
        {"<SEARCH_METADATA folders=\"a\"/>", "", "msgINVTAG", ""},
        {"<SEARCH_METADATA foldermask=\"-1\"/>", "", "msgINVSEARCH", ""},
        {"<SEARCH_METADATA><SUBSET/></SEARCH_METADATA>", "", "msgINVSEARCH", ""},
        {"<SEARCH_METADATA><UPDATED/></SEARCH_METADATA>", "", "msgINVSEARCH", ""},
        {"<SEARCH_METADATA><UPDATED before=\"x\"/></SEARCH_METADATA>", "", "msgINVSEARCH", ""},
        {"<SEARCH_METADATA><AREA lessthan=\"abc\"/></SEARCH_METADATA>", "", "msgINVSEARCH", ""},
        {"<SEARCH_METADATA><ENVELOPE minx=\"0\" miny=\"0\" maxx=\"1\" maxy=\"1\" "
         "spatialoperator=\"Within\"/></SEARCH_METADATA>",
         "", "msgINVSEARCH", ""},
        {"<SEARCH_METADATA><FULLTEXT/></SEARCH_METADATA>", "", "msgINVSEARCH", ""},
        {"<SEARCH_METADATA><TAGVALUE tag=\"a/b\"/></SEARCH_METADATA>", "", "msgINVSEARCH", ""},
        {"<SEARCH_METADATA sort2=\"colour\"/>", "", "msgSEARCHERR", ""},
        {"<GET_COLLECTION_INFO/>", "", "msgNOCOLLECTIONTYPE", ""},
        {"<UNKNOWN/>", "", "msgINVTAG", ""},
    };
    for (const auto& r : refusals) {
        const std::string a = get(r.request, "ann", r.role);
        EXPECT_EQ(errorOf(a), r.error) << r.request << "\n" << a;
        EXPECT_EQ(actionOf(a), r.action) << r.request << "\n" << a;
    }
}

// Relevance feedback adds to a document's relevance, for administrators.
TEST_F(MetadataSearch, RelevanceFeedbackAddsToTheDocument) {
    const std::string admin = "metadata_administrator";
    // The cases build on each other and must keep their order: 5 + 3 gives 8, and 8 + 10 gives 18.
    // Values from 1 to 10 are taken, so 0 and 11 leave 18 in place, as do a missing id, a missing
    // value and too low a role. An id that matches no document still answers OK, and the quote
    // inside it must not break the statement.
    const struct {
        std::string attributes, role, action;
        std::string relevance;
    } cases[] = {
        {"docid=\"" + kRoads + "\" relevance=\"3\"", admin, "OK", "8"},
        {"docid=\"" + kRoads + "\" relevance=\"10\"", admin, "OK", "18"},
        {"docid=\"" + kRoads + "\" relevance=\"0\"", admin, "msgINVRELEVANCE", "18"},
        {"docid=\"" + kRoads + "\" relevance=\"11\"", admin, "msgINVRELEVANCE", "18"},
        {"docid=\"" + kRoads + "\"", admin, "msgNORELEVANCE", "18"},
        {"relevance=\"2\"", admin, "msgNOUSERID", "18"},
        {"docid=\"" + kRoads + "\" relevance=\"2\"", "metadata_publisher", "msgNOPERMISSION", "18"},
        {"docid=\"{x'y}\" relevance=\"2\"", admin, "OK", "18"},
    };
    for (const auto& c : cases) {
        const std::string a = publish("<ADD_RELEVANCE_FEEDBACK " + c.attributes + "/>", c.role);
        EXPECT_EQ(actionOf(a), c.action) << c.attributes << "\n" << a;
        // The stored value is read from the table after each case, so a refusal that still changed
        // the row would show.
        EXPECT_EQ(rows("SELECT relevance FROM zel.mdscat WHERE docid = 901"),
                  std::vector<std::string>{c.relevance})
            << c.attributes;
    }
}

} // namespace mdsearch_test

namespace mdsearch_test {

// Documents with XML: words and tag texts are found through the XML
// constraint, the document's text is written as its file, and the index's
// tags are listed.
TEST_F(MetadataSearch, XmlTermsFindTheDocumentsThatHoldThem) {
    ZE_CONNECTION c = zeltest::Instance::get().connect();
    ASSERT_TRUE(c);
    // The two documents share their structure and differ in title and theme, so a search for one
    // theme must leave out the other document.
    const struct {
        const char* uuid;
        const char* name;
        const char* title;
        const char* theme;
    } docs[] = {
        {"{30000000-0000-0000-0000-000000000001}", "Blue", "Blue Lake", "water"},
        {"{30000000-0000-0000-0000-000000000002}", "Red", "Red Hill", "rock"},
    };
    for (const auto& d : docs) {
        // The elements lead to the two paths the catalogue's index knows, the title and the theme
        // key, which the tag listing below returns.
        const std::string xml = std::string("<metadata><idinfo><citation><citeinfo><title>") +
                                d.title +
                                "</title></citeinfo></citation><keywords><theme><themekey>" +
                                d.theme + "</themekey></theme></keywords></idinfo></metadata>";
        // Both rows belong to ann, the default user of get, and are written on a separate
        // connection. The server has to find them through the table.
        EXPECT_EQ(putDocumentRow(c, "MdsCat", d.uuid, d.name, xml, static_cast<LONG>(ann), 1000), 0)
            << d.name;
    }
    ZE_connection_free(c);

    // Case does not count: "Water" finds the theme "water". A quote inside a word gives no match
    // and no error. The last case joins a theme of Blue with the name Red, so no document can meet
    // both terms.
    const struct {
        std::string terms;
        std::vector<std::string> names;
    } cases[] = {
        {"<TAGTEXT tag=\"metadata/idinfo/keywords/theme/themekey\" word=\"Water\"/>", {"Blue"}},
        {"<TAGTEXT tag=\"metadata/idinfo/keywords/theme/themekey\" word=\"rock\"/>", {"Red"}},
        {"<SEARCH_METADATA operator=\"or\"><TAGTEXT tag=\"metadata/idinfo/keywords/theme/"
         "themekey\" word=\"rock\"/><TAGTEXT tag=\"metadata/idinfo/keywords/theme/themekey\" "
         "word=\"water\"/></SEARCH_METADATA>",
         {"Blue", "Red"}},
        {"<TAGTEXT tag=\"metadata/idinfo/keywords/theme/themekey\" word=\"sand\"/>", {}},
        {"<TAGTEXT tag=\"/metadata/idinfo/keywords/theme[themekey = 'water']\"/>", {"Blue"}},
        {"<TAGTEXT tag=\"metadata/idinfo/keywords/theme/themekey\" word=\"wa'ter\"/>", {}},
        {"<TAGTEXT tag=\"metadata/idinfo/keywords/theme/themekey\" word=\"water\"/>"
         "<DOCUMENTINFO name=\"Red\"/>",
         {}},
    };
    for (const auto& c2 : cases) {
        const std::string answer =
            get("<SEARCH_METADATA foldermask=\"4\">" + c2.terms + "</SEARCH_METADATA>");
        std::vector<std::string> found;
        // Only the two documents added here are kept, so the expected lists need not name rows of
        // the fixture. Their order in the answer is preserved.
        for (const std::string& n : names(answer))
            if (n == "Blue" || n == "Red")
                found.push_back(n);
        EXPECT_EQ(found, c2.names) << c2.terms << "\n" << answer;
        // An empty list is also what a refused search gives, so the absence of an error is checked
        // apart.
        EXPECT_EQ(errorOf(answer), "") << c2.terms << "\n" << answer;
    }
    // The document's text is its XML file.
    const std::string answer = get("<GET_METADATA_DOCUMENT docid=\"{30000000-0000-0000-0000-"
                                   "000000000001}\"/>");
    const size_t at = answer.find("url=\"http://h/o/") + 16;
    // When nothing is found, at is npos + 16, which wraps round to 15. The comparison uses the
    // same sum and so still notices the failure before the position is used.
    ASSERT_NE(at, std::string::npos + 16) << answer;
    EXPECT_TRUE(has(readFile(output + "/" + answer.substr(at, answer.find('"', at) - at)),
                    "<title>Blue Lake</title>"))
        << answer;

    // The index's tags, and those of one alias.
    std::string tags = get("<GET_COLLECTION_INFO collection=\"TAGS\"/>");
    // The whole list is compared, so an extra tag or another order would fail. Each entry shows
    // the path with its index type.
    EXPECT_TRUE(has(tags, "<COLLECTION_INFO><TAG value=\"/metadata/idinfo/citation/citeinfo/"
                          "title\" indextype=\"STRING\" /><TAG value=\"/metadata/idinfo/"
                          "keywords/theme/themekey\" indextype=\"VARCHAR\" /></COLLECTION_INFO>"))
        << tags;
    // The code 7 is the alias of the theme key, so a single tag is left of the two. Code 8 belongs
    // to no tag and gives an empty list, not an error.
    tags = get("<GET_COLLECTION_INFO collection=\"tags\" zcode=\"7\"/>");
    EXPECT_TRUE(has(tags, "<COLLECTION_INFO><TAG value=\"/metadata/idinfo/keywords/theme/"
                          "themekey\" indextype=\"VARCHAR\" /></COLLECTION_INFO>"))
        << tags;
    tags = get("<GET_COLLECTION_INFO collection=\"tags\" zcode=\"8\"/>");
    EXPECT_TRUE(has(tags, "<COLLECTION_INFO></COLLECTION_INFO>")) << tags;
    // The quote in the tag must be treated as data: the answer is an empty collection.
    tags = get("<GET_COLLECTION_INFO collection=\"words\" tag=\"a'b\"/>");
    EXPECT_TRUE(has(tags, "<COLLECTION_INFO></COLLECTION_INFO>")) << tags;
}

// The helpers of phrases, aliases and users: a phrase's word tables and
// joins, the tag of an alias, and a user's stored XML written to a file.
TEST_F(MetadataSearch, PhraseAliasAndUserHelpers) {
    get("<GET_CONTENT_INFO/>");
    // The request just sent gives the server its current service, whose catalogue the next lines
    // change. The prefix is the start of a subquery that AddWord completes with the condition on
    // one word.
    COruUString from, where, prefix(u"(SELECT DocID, TagID, WordIndex FROM Words w WHERE");
    // Slot 1 supplies the table name in front of the Word column, so the short name W keeps the
    // expected text readable. It is emptied again after the last AddWord, because later calls use
    // the same catalogue.
    server->getCurrentService()->catalogue[1][0] = 'W';
    server->getCurrentService()->catalogue[1][1] = 0;
    // Words are passed as zero-terminated arrays of 16-bit units. The second one holds a quote,
    // which has to be doubled in the SQL text: 'l''a'.
    unsigned short blue[] = {'b', 'l', 'u', 'e', 0}, lake[] = {'l', '\'', 'a', 0},
                   deep[] = {'d', 0};
    // Word 0 only opens the table list. Each later word adds its own subquery and a join with the
    // word before it.
    server->AddWord(from, where, 0, blue, prefix);
    server->AddWord(from, where, 1, lake, prefix);
    server->AddWord(from, where, 2, deep, prefix);
    server->getCurrentService()->catalogue[1][0] = 0;
    EXPECT_EQ(from.toUTF8(), "(SELECT DocID, TagID, WordIndex FROM Words w WHERE W.Word = 'blue') "
                             "table0, (SELECT DocID, TagID, WordIndex FROM Words w WHERE W.Word = "
                             "'l''a') table1, (SELECT DocID, TagID, WordIndex FROM Words w WHERE "
                             "W.Word = 'd') table2");
    // Two neighbouring words must share document and tag, and their word positions must differ by
    // exactly 1. That makes the three tables a phrase in the given order, not just three words of
    // one document.
    EXPECT_EQ(where.toUTF8(),
              "table1.DocID = table0.DocID AND table1.TagID = table0.TagID AND table1.WordIndex - "
              "table0.WordIndex = 1 AND table2.DocID = table1.DocID AND table2.TagID = "
              "table1.TagID AND table2.WordIndex - table1.WordIndex = 1");

    COruUString name(u"unchanged"), second;
    EXPECT_TRUE(server->ZESelectMetadataTagsZCode(7, name, second));
    EXPECT_EQ(name.toUTF8(), "/metadata/idinfo/keywords/theme/themekey");
    name = COruUString(u"unchanged");
    // An unknown code also returns true and leaves the name as it was. A caller has to look at the
    // name to learn whether a tag was found.
    EXPECT_TRUE(server->ZESelectMetadataTagsZCode(99, name, second));
    EXPECT_EQ(name.toUTF8(), "unchanged");

    // A user's XML, as a file the answer names.
    {
        // The users table gets an Xml column first, which the update below fills. The block frees
        // its connection before the server reads the table.
        ZE_CONNECTION c = zeltest::Instance::get().connect();
        ASSERT_TRUE(c);
        ZE_COLUMN_DEF def;
        std::memset(&def, 0, sizeof def);
        std::snprintf(def.column_name, sizeof def.column_name, "Xml");
        def.zel_type = ZE_BLOB_TYPE;
        def.nulls_allowed = 1;
        def.row_id_type = ZE_REGISTRATION_ROW_ID_COLUMN_TYPE_NONE;
        EXPECT_EQ(ZE_table_add_column(c, "MdsCatU", &def), 0);
        ZE_connection_free(c);
    }
    // The update sits inside a WITH clause whose outer query counts the changed rows, so the
    // statement returns a row as a query does. The text is stored as UTF-8 bytes to suit the
    // binary column.
    zeltest::Instance::get().rows(
        "WITH u AS (UPDATE zel.mdscatu SET xml = convert_to('<user><mail>ann@example.org</mail>"
        "</user>', 'UTF8') WHERE username = 'ann' RETURNING 1) SELECT count(*) FROM u");
    TOruRef<hosttest::AnswerOutput> out(new hosttest::AnswerOutput());
    COruUString user(u"ann");
    // Collects the log lines while the call runs, so that a failure can print them.
    ScopedLineLog log;
    EXPECT_TRUE(server->ZEOutputMetadataUsers(user, out.get())) << log.log.lines;
    // The answer is finished before its bytes are looked at.
    server->sendDone(out.get(), COruUString(u""));
    // The file's name is built from "MetadataUser", the user's name and ".xml", and the answer
    // gives its address under the output URL.
    EXPECT_TRUE(has(out->bytes, "<USER name=\"ann\" url=\"http://h/o/MetadataUserann.xml\" />"))
        << out->bytes;
    EXPECT_EQ(readFile(output + "/MetadataUserann.xml"),
              "<user><mail>ann@example.org</mail></user>");
    // A name that would leave the output directory writes nothing.
    zeltest::Instance::get().rows(
        "WITH u AS (INSERT INTO zel.mdscatu (userid, username, xml) VALUES (9999, '../ann', "
        "convert_to('<user/>', 'UTF8')) RETURNING 1) SELECT count(*) FROM u");
    COruUString climber(u"../ann");
    // The user exists and has XML, so the refusal is due to the name alone: with its slash and
    // dots it would become part of a path.
    EXPECT_FALSE(server->ZEOutputMetadataUsers(climber, out.get()));
    struct stat st;
    EXPECT_NE(stat((output + "/MetadataUser../ann.xml").c_str(), &st), 0);
    COruUString nobody(u"nobody");
    // A user who is not in the table is no failure: the call returns true, unlike the refused name
    // above.
    EXPECT_TRUE(server->ZEOutputMetadataUsers(nobody, out.get()));
}

} // namespace mdsearch_test

namespace mdsearch_test {

// Footprints: envelope searches of each spatial operator find the
// documents whose footprints meet the rectangle, the element carries the
// footprint's extent and a search with an envelope gives the map
// configuration the search's extent.
TEST_F(MetadataSearch, EnvelopesFindFootprints) {
    ZE_CONNECTION c = zeltest::Instance::get().connect();
    ASSERT_TRUE(c);
    ZE_COORDREF ref = nullptr;
    ASSERT_EQ(ZE_coordref_create(&ref), 0);
    // The members are in the order minimum x, minimum y, maximum x, maximum y, as the document
    // boxes below are. The coordinate reference is prepared once and shared by the three shapes.
    const ZE_ENVELOPE world = {-180.0, -90.0, 180.0, 90.0};
    ASSERT_EQ(ZE_coordref_set_xy_by_envelope(ref, &world), 0);
    ASSERT_EQ(ZE_coordref_set_by_id(ref, 4035), 0);
    // Small lies wholly inside Wide, and Far is away from both. This lets a rectangle tell
    // overlapping, containing and equal footprints apart.
    const struct {
        const char* uuid;
        const char* name;
        ZE_ENVELOPE box;
    } docs[] = {
        {"{40000000-0000-0000-0000-000000000001}", "Small", {0, 0, 10, 10}},
        {"{40000000-0000-0000-0000-000000000002}", "Far", {100, 40, 110, 50}},
        {"{40000000-0000-0000-0000-000000000003}", "Wide", {-20, -20, 30, 30}},
    };
    for (const auto& d : docs) {
        ZE_SHAPE shape = nullptr;
        ASSERT_EQ(ZE_shape_create(ref, &shape), 0);
        ASSERT_EQ(ZE_shape_generate_rectangle(&d.box, shape), 0);
        ZE_STREAM s = nullptr;
        ASSERT_EQ(ZE_stream_create(c, &s), 0);
        // The list has eight columns and seven values are set; DocID, the last, gets none here.
        // The footprint is parameter 7.
        const char* columns[] = {"DocUUID", "DatasetName", "Owner",     "Private",
                                 "Folder",  "ServiceType", "Footprint", "DocID"};
        ASSERT_EQ(ZE_stream_insert_table(s, "MdsCat", 8, columns), 0);
        const LONG owner = static_cast<LONG>(ann), zero = 0;
        ASSERT_EQ(ZE_stream_set_uuid(s, 1, d.uuid), 0);
        ASSERT_EQ(ZE_stream_set_string(s, 2, d.name), 0);
        ASSERT_EQ(ZE_stream_set_integer(s, 3, &owner), 0);
        ASSERT_EQ(ZE_stream_set_integer(s, 4, &zero), 0);
        ASSERT_EQ(ZE_stream_set_integer(s, 5, &zero), 0);
        // Type A counts as live data, which the searches below ask for along with the envelope.
        ASSERT_EQ(ZE_stream_set_string(s, 6, "A"), 0);
        ASSERT_EQ(ZE_stream_set_shape(s, 7, shape), 0);
        EXPECT_EQ(ZE_stream_execute(s), 0) << d.name;
        ZE_stream_free(s);
        // The shape is freed once the row has been written and the stream released, and the
        // coordinate reference only after the last shape made with it.
        ZE_shape_free(shape);
    }
    ZE_coordref_free(ref);
    ZE_connection_free(c);

    // Coordinates are passed as text, so the request holds exactly the digits of the case. An
    // empty operator leaves the attribute out, which tests the server's default.
    auto box = [](const char* minx, const char* miny, const char* maxx, const char* maxy,
                  const char* op) {
        return std::string("<ENVELOPE minx=\"") + minx + "\" miny=\"" + miny + "\" maxx=\"" + maxx +
               "\" maxy=\"" + maxy + "\"" +
               (*op ? std::string(" spatialoperator=\"") + op + "\"" : std::string()) + "/>";
    };
    // "Overlaps" means sharing some area: the box 5 to 20 cuts Small and lies inside Wide, and
    // finds both. "Within" asks for footprints inside the box, so -1 to 11 finds Small but not
    // Wide. Without an operator the box 0 to 10 finds Small alone, although Wide meets it too, so
    // the default is not "overlaps". "Fuzzyequals" rejects 1 to 9 against 0 to 10. A box larger
    // than the world still finds all three.
    const struct {
        std::string terms;
        std::vector<std::string> names;
    } cases[] = {
        {box("5", "5", "20", "20", "overlaps"), {"Small", "Wide"}},
        {box("-1", "-1", "11", "11", "within"), {"Small"}},
        {box("-200", "-100", "200", "100", "within"), {"Far", "Small", "Wide"}},
        {box("105", "45", "120", "60", "overlaps"), {"Far"}},
        {box("0", "0", "10", "10", ""), {"Small"}},
        {box("0", "0", "10", "10", "fuzzyequals"), {"Small"}},
        {box("1", "1", "9", "9", "fuzzyequals"), {}},
        {box("50", "50", "60", "60", "overlaps"), {}},
    };
    for (const auto& c2 : cases) {
        const std::string answer = get("<SEARCH_METADATA foldermask=\"4\"><DOCUMENTINFO "
                                       "content=\"liveData\"/>" +
                                       c2.terms + "</SEARCH_METADATA>");
        std::vector<std::string> found;
        // Other live-data rows of the fixture are left out of the comparison, which concerns the
        // three footprints written here.
        for (const std::string& n : names(answer))
            if (n == "Small" || n == "Far" || n == "Wide")
                found.push_back(n);
        EXPECT_EQ(found, c2.names) << c2.terms << "\n" << answer;
    }
    const std::string answer =
        get("<SEARCH_METADATA gndextent=\"search\"><DOCUMENTINFO name=\"Far\"/>" +
            box("90", "30", "200", "60", "overlaps") + "</SEARCH_METADATA>");
    // The dataset element keeps the document's own footprint, 100 to 110 by 40 to 50, even though
    // the search asks for its own extent in the map configuration.
    EXPECT_TRUE(has(answer, "<ENVELOPE minx=\"100\" miny=\"40\" maxx=\"110\" maxy=\"50\" />"))
        << answer;
    const size_t at = answer.find("gnd=\"http://h/o/") + 16;
    // A failed find wraps to the same value on both sides, so a missing address stops the test
    // here before a file name is cut out.
    ASSERT_NE(at, std::string::npos + 16) << answer;
    // The file takes the search rectangle instead of the footprint. Its right edge was given as
    // 200 and comes out as 180, the edge of the world envelope; the other three sides lie inside
    // it and are unchanged.
    EXPECT_TRUE(has(readFile(output + "/" + answer.substr(at, answer.find('"', at) - at)),
                    "<PROPERTIES>\r\n<ENVELOPE minx=\"90\" miny=\"30\" maxx=\"180\" maxy=\"60\" "
                    "name=\"Initial_Extent\" />"))
        << answer;
}

} // namespace mdsearch_test

// The catalogue's publish side in process: documents put into a small
// folder tree, replaced, linked and deleted; the relationship rows,
// counters and footprints checked against a plain model of the tree, and a
// put document found again by the read side.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <iostream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "MDTestKit.h"
#include "ZelTestInstance.h"

using namespace mdtest;

namespace mdput_test {

const std::string kVel = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";

std::string actionOf(const std::string& answer) {
    return between(answer, "<METADATA_ACTION>\r\n", "\r\n</METADATA_ACTION>");
}

std::string uuid(int n) {
    char text[40];
    std::snprintf(text, sizeof text, "{50000000-0000-0000-0000-%012d}", n);
    return text;
}

// The relationship rows and counters that the placements of a tree give:
// each placement makes the member's folder link and one ancestor row for
// every ancestor the folder has at that moment.
struct TreeModel {
    std::set<std::string> rows; // "from|to|code"
    std::map<std::string, std::set<std::string>> ancestors;
    void place(const std::string& folder, const std::string& member) {
        if (rows.count(folder + "|" + member + "|1"))
            return;
        for (const std::string& a : ancestors[folder]) {
            rows.insert(a + "|" + member + "|3");
            ancestors[member].insert(a);
        }
        rows.insert(folder + "|" + member + "|1");
        ancestors[member].insert(folder);
    }
    // NumChildren, NumSiblings and RefCount of a document.
    std::string counters(const std::string& doc) const {
        int children = 0, siblings = 0, refs = 0;
        for (const std::string& r : rows) {
            const size_t a = r.find('|'), b = r.rfind('|');
            const std::string from = r.substr(0, a), to = r.substr(a + 1, b - a - 1);
            const std::string code = r.substr(b + 1);
            children += from == doc && code == "1";
            siblings += from == doc && code == "2";
            refs += to == doc && code == "1";
        }
        return std::to_string(children) + "|" + std::to_string(siblings) + "|" +
               std::to_string(refs);
    }
};

class MetadataPut : public BooksTest {
  protected:
    MetadataPut() : BooksTest(kPrefix, "kellmd_put") {}
    void SetUp() override {
        BooksTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        const auto r = rows("SELECT docuuid FROM zel.mdtcat WHERE folder = 2");
        ASSERT_EQ(r.size(), 1u);
        root = r[0];
    }
    std::string publish(const std::string& inner, const std::string& user = "ann",
                        const std::string& role = "metadata_publisher") {
        return publishAs(*server.get(), inner, user, role);
    }
    std::string get(const std::string& inner, const std::string& user = "ann") {
        return ask(*server.get(),
                   kVel + "<VELXML><REQUEST><GET_METADATA>" + inner +
                       "</GET_METADATA></REQUEST></VELXML>",
                   "books", user, "");
    }
    // A PUT_METADATA of a small document; `extra` holds more attributes,
    // `children` more child elements.
    static std::string put(const std::string& doc, const std::string& name,
                           const std::string& extra = "", const std::string& children = "",
                           const std::string& text = "<metadata><title>T</title></metadata>") {
        return "<PUT_METADATA docid=\"" + doc + "\" name=\"" + name + "\" " + extra + ">" +
               children + "<!--" + text + "-->" + "</PUT_METADATA>";
    }
    static std::string box(double minx, double miny, double maxx, double maxy) {
        char text[160];
        std::snprintf(text, sizeof text,
                      "<ENVELOPE minx=\"%g\" miny=\"%g\" maxx=\"%g\" maxy=\"%g\"/>", minx, miny,
                      maxx, maxy);
        return text;
    }
    std::set<std::string> relationRows() {
        const auto r = rows("SELECT fromdocuuid || '|' || todocuuid || '|' || relationship FROM "
                            "zel.mdtcatr");
        return std::set<std::string>(r.begin(), r.end());
    }
    std::string counters(const std::string& doc) {
        const auto r = rows("SELECT numchildren || '|' || numsiblings || '|' || refcount FROM "
                            "zel.mdtcat WHERE docuuid = '" +
                            doc + "'");
        return r.empty() ? "(none)" : r[0];
    }
    std::string column(const std::string& name, const std::string& doc) {
        const auto r = rows("SELECT coalesce(" + name +
                            "::text, '(null)') FROM zel.mdtcat WHERE "
                            "docuuid = '" +
                            doc + "'");
        return r.empty() ? "(none)" : r[0];
    }
    // The footprint's envelope, as the service reads it.
    SgShapeEnvelope extent(const std::string& doc) {
        SgShapeEnvelope e = {0, 0, 0, 0};
        COruUString id(doc.c_str(), nullptr);
        EXPECT_TRUE(server->ZEGetMetadataExtent(id, e)) << doc;
        return e;
    }
    // The text of the stored file that a GET_METADATA_DOCUMENT answer's
    // url names (its first 255 bytes).
    void storedText(const std::string& answer, std::string& text) {
        const size_t at = answer.find("url=\"http://h/o/");
        ASSERT_NE(at, std::string::npos) << answer;
        const std::string file = answer.substr(at + 16, answer.find('"', at + 16) - at - 16);
        FILE* f = std::fopen((output + "/" + file).c_str(), "rb");
        ASSERT_TRUE(f) << file;
        char bytes[256] = {0};
        const size_t got = std::fread(bytes, 1, sizeof bytes - 1, f);
        std::fclose(f);
        text.assign(bytes, got);
    }
    static constexpr const char* kPrefix = "MdtCat";
    std::string root;
};

void expectEnvelope(const SgShapeEnvelope& e, double minx, double miny, double maxx, double maxy,
                    const std::string& what) {
    EXPECT_DOUBLE_EQ(e.minx, minx) << what;
    EXPECT_DOUBLE_EQ(e.miny, miny) << what;
    EXPECT_DOUBLE_EQ(e.maxx, maxx) << what;
    EXPECT_DOUBLE_EQ(e.maxy, maxy) << what;
}

// Folders and documents put into a tree: the rows, counters and footprints
// follow the model; a second put of a document replaces it and keeps its
// links; a put into a further folder adds a link.
TEST_F(MetadataPut, DocumentsFillAFolderTree) {
    const std::string A = uuid(1), B = uuid(2), X = uuid(3), Y = uuid(4), C = uuid(5);
    const std::string none = box(-180, -90, -179, -89);
    const std::string folder = "folder=\"true\"";
    // A in the root, B in A, X in B, Y in A; C in the root.
    EXPECT_EQ(actionOf(publish(put(A, "A", folder, none))), "OK");
    EXPECT_EQ(actionOf(publish(put(B, "B", folder + " parentdocid=\"" + A + "\"", none))), "OK");
    EXPECT_EQ(actionOf(publish(put(X, "X", "parentdocid=\"" + B + "\"", box(0, 0, 10, 10)))), "OK");
    EXPECT_EQ(actionOf(publish(put(Y, "Y", "parentdocid=\"" + A + "\"", box(20, 20, 30, 30)))),
              "OK");
    EXPECT_EQ(actionOf(publish(put(C, "C", folder, box(50, 50, 60, 60)))), "OK");
    TreeModel model;
    model.place(root, A);
    model.place(A, B);
    model.place(B, X);
    model.place(A, Y);
    model.place(root, C);
    EXPECT_EQ(relationRows(), model.rows);
    for (const std::string& d : {root, A, B, X, Y, C})
        EXPECT_EQ(counters(d), model.counters(d)) << d;
    EXPECT_EQ(column("folder", A), "1");
    EXPECT_EQ(column("folder", X), "0");
    EXPECT_EQ(column("collectionuuid", X), column("docuuid", root));

    // B had no extent and takes X's rectangle; A the union of what came
    // up to it: B's new extent and Y's rectangle.
    expectEnvelope(extent(X), 0, 0, 10, 10, "X");
    expectEnvelope(extent(B), 0, 0, 10, 10, "B");
    expectEnvelope(extent(A), 0, 0, 30, 30, "A");
    // A's footprint is the union of two disjoint rectangles.
    LONG parts = 0, subparts = 0;
    EXPECT_EQ(ZE_shape_get_num_parts(server->getCurrentService()->workShapes[0], &parts, &subparts),
              0);
    EXPECT_EQ(parts, 2);
    expectEnvelope(extent(C), 50, 50, 60, 60, "C");
    // Within a hundredth of a degree of the marker a folder has no extent
    // yet, though the marker test itself is exact.
    SgShapeEnvelope marker;
    setExtentEmpty(marker);
    EXPECT_TRUE(isExtentEmpty(marker));
    marker.maxy = -88.999;
    EXPECT_FALSE(isExtentEmpty(marker));
    const std::string E = uuid(6), Z = uuid(7);
    EXPECT_EQ(actionOf(publish(put(E, "E", folder, box(-180, -90, -179, -88.999)))), "OK");
    EXPECT_EQ(actionOf(publish(put(Z, "Z", "parentdocid=\"" + E + "\"", box(1, 1, 2, 2)))), "OK");
    model.place(root, E);
    model.place(E, Z);
    expectEnvelope(extent(E), 1, 1, 2, 2, "E");
    SgShapeEnvelope kept = {1, 2, 3, 4};
    COruUString missing(uuid(99).c_str(), nullptr);
    EXPECT_TRUE(server->ZEGetMetadataExtent(missing, kept));
    expectEnvelope(kept, 1, 2, 3, 4, "no row");

    // X again, with another extent: replaced, its links kept and counted
    // again, no deletion left on record.
    EXPECT_EQ(actionOf(publish(put(X, "X2", "parentdocid=\"" + B + "\"", box(5, 5, 40, 8)))),
              "REPLACED");
    EXPECT_EQ(column("datasetname", X), "X2");
    EXPECT_EQ(relationRows(), model.rows);
    EXPECT_EQ(counters(X), model.counters(X));
    EXPECT_EQ(counters(B), model.counters(B));
    EXPECT_EQ(rows("SELECT count(*) FROM zel.mdtcatd"), std::vector<std::string>{"0"});
    EXPECT_EQ(rows("SELECT count(*) FROM zel.mdtcat WHERE docuuid = '" + X + "'"),
              std::vector<std::string>{"1"});
    // Footprints of folders only grow.
    expectEnvelope(extent(B), 0, 0, 40, 10, "B after the replacement");
    expectEnvelope(extent(A), 0, 0, 40, 30, "A after the replacement");

    // X put into C as well: it stays in B.
    EXPECT_EQ(actionOf(publish(put(X, "X", "parentdocid=\"" + C + "\"", box(5, 5, 40, 8)))),
              "REPLACED");
    model.place(C, X);
    EXPECT_EQ(relationRows(), model.rows);
    for (const std::string& d : {B, X, C})
        EXPECT_EQ(counters(d), model.counters(d)) << d;
    expectEnvelope(extent(C), 5, 5, 60, 60, "C");
    // A footprint written directly is the rectangle of its envelope.
    COruUString c(C.c_str(), nullptr);
    EXPECT_TRUE(server->ZEPutMetadataExtent(c, SgShapeEnvelope{1, 2, 3, 4}));
    expectEnvelope(extent(C), 1, 2, 3, 4, "C written");
}

// Relationship requests: links between documents with their counters, the
// record of removed links, and the refusals.
TEST_F(MetadataPut, RelationshipRequestsKeepTheCounters) {
    const std::string F = uuid(11), G = uuid(12), H = uuid(13), D = uuid(14), S = uuid(15);
    for (const std::string& d : {F, G, H, D, S})
        ASSERT_EQ(actionOf(publish(put(d, "n", "folder=\"true\"", box(-180, -90, -179, -89)))),
                  "OK");
    TreeModel model;
    for (const std::string& d : {F, G, H, D, S})
        model.place(root, d);
    auto relate = [&](const std::string& verb, const std::string& source, const std::string& kind,
                      const std::string& doc) {
        return actionOf(publish("<" + verb + "_METADATA_RELATIONSHIP><METADATA_SOURCE docid=\"" +
                                source + "\"/><METADATA_" + kind + " docid=\"" + doc + "\"/></" +
                                verb + "_METADATA_RELATIONSHIP>"));
    };
    // G in H, F in G, then D in F: D's ancestors come through F.
    EXPECT_EQ(relate("PUT", H, "CHILD", G), "OK");
    model.place(H, G);
    EXPECT_EQ(relate("PUT", G, "CHILD", F), "OK");
    model.place(G, F);
    EXPECT_EQ(relate("PUT", F, "CHILD", D), "OK");
    model.place(F, D);
    // A second time: no new row, no counter moved.
    EXPECT_EQ(relate("PUT", F, "CHILD", D), "OK");
    EXPECT_EQ(relationRows(), model.rows);
    for (const std::string& d : {F, G, H, D})
        EXPECT_EQ(counters(d), model.counters(d)) << d;
    EXPECT_EQ(relate("PUT", D, "CHILD", D), "msgADDRELERR");

    // A sibling link twice: one row, NumSiblings raised twice; a recount
    // brings it back.
    EXPECT_EQ(relate("PUT", S, "SIBLING", D), "OK");
    EXPECT_EQ(relate("PUT", S, "SIBLING", D), "OK");
    EXPECT_EQ(rows("SELECT count(*) FROM zel.mdtcatr WHERE relationship = 2"),
              std::vector<std::string>{"1"});
    EXPECT_EQ(column("numsiblings", S), "2");
    COruUString s(S.c_str(), nullptr);
    EXPECT_TRUE(server->ZERecalcMetadataNumSiblings(s));
    EXPECT_EQ(column("numsiblings", S), "1");

    // D taken out of F: its ancestor rows go with the link, which is
    // recorded as removed; putting it back takes the record away.
    EXPECT_EQ(relate("DELETE", F, "CHILD", D), "OK");
    EXPECT_EQ(
        rows("SELECT count(*) FROM zel.mdtcatr WHERE todocuuid = '" + D + "' AND relationship = 3"),
        std::vector<std::string>{"0"});
    EXPECT_EQ(rows("SELECT fromdocuuid || '|' || relationship FROM zel.mdtcatdr WHERE todocuuid "
                   "= '" +
                   D + "'"),
              std::vector<std::string>{F + "|1"});
    // F itself lies in the root and in G.
    EXPECT_EQ(counters(F), "0|0|2");
    EXPECT_EQ(relate("PUT", F, "CHILD", D), "OK");
    EXPECT_EQ(rows("SELECT count(*) FROM zel.mdtcatdr"), std::vector<std::string>{"0"});
    EXPECT_EQ(relationRows(), [&] {
        std::set<std::string> r = model.rows;
        r.insert(S + "|" + D + "|2");
        return r;
    }());

    const struct {
        std::string inner, answer;
    } refused[] = {
        {"<PUT_METADATA_RELATIONSHIP><METADATA_CHILD docid=\"" + D +
             "\"/></PUT_METADATA_RELATIONSHIP>",
         "msgSEQERR"},
        {"<DELETE_METADATA_RELATIONSHIP><METADATA_SIBLING docid=\"" + D +
             "\"/></DELETE_METADATA_RELATIONSHIP>",
         "msgSEQERR"},
        {"<PUT_METADATA_RELATIONSHIP><METADATA_SOURCE/></PUT_METADATA_RELATIONSHIP>",
         "msgNOUSERID"},
        {"<PUT_METADATA_RELATIONSHIP><METADATA_SOURCE docid=\"" + uuid(98) +
             "\"/></PUT_METADATA_RELATIONSHIP>",
         "msgADDRELERR"},
        {"<DELETE_METADATA_RELATIONSHIP><METADATA_SOURCE docid=\"x' OR '1'='1\"/>"
         "</DELETE_METADATA_RELATIONSHIP>",
         "msgDELETEMETAFAILED"},
    };
    const auto before = relationRows();
    for (const auto& c : refused)
        EXPECT_EQ(actionOf(publish(c.inner)), c.answer) << c.inner;
    EXPECT_EQ(relationRows(), before);
    // A folder placed into what it contains is refused when the walk meets
    // it; its counters stay.
    EXPECT_EQ(relate("PUT", D, "CHILD", H), "msgADDRELERR");
    EXPECT_EQ(counters(D), model.counters(D));
    EXPECT_EQ(counters(H), model.counters(H));
}

// Each refusal of a put is answered with its key and writes nothing.
TEST_F(MetadataPut, RefusedPutsWriteNothing) {
    const std::string mine = uuid(21);
    ASSERT_EQ(actionOf(publish(put(mine, "mine"), "bob")), "OK");
    const std::string doc = uuid(22);
    const struct {
        std::string command, role, answer;
    } cases[] = {
        {"<PUT_METADATA docid=\"" + doc + "\"><!--<a/>--></PUT_METADATA>", "", "msgNONAME"},
        {"<PUT_METADATA name=\"n\"><!--<a/>--></PUT_METADATA>", "", "msgNOUSERID"},
        {put("50000000-0000-0000-0000-000000000022", "n"), "", "msgINVUUID"},
        {put("{50000000-0000-0000-0000-0000000000222}", "n"), "", "msgINVUUID"},
        {put(doc, "n", "", "", "<metadata><title>open</metadata>"), "", "msgINVVELXMLDOC"},
        {put(doc, "n", "", "", "plain text"), "", "msgINVVELXMLDOC"},
        {"<PUT_METADATA docid=\"" + doc + "\" name=\"n\"><metadata/></PUT_METADATA>", "",
         "msgNODOC"},
        {put(doc, "n", "", "<THUMBNAIL>not*base64!</THUMBNAIL>"), "", "msgDECODEERR"},
        {put(mine, "n"), "", "msgINVOWNER"},
        {put(mine, "n"), "metadata_service_author", "msgINVOWNER"},
        {put(doc, "n", "parentdocid=\"" + uuid(97) + "\""), "", "msgPUTERR"},
        {put(doc, "n"), "metadata_browser_all", "msgNOPERMISSION"},
        {put(doc, "n"), "none", "msgNOPERMISSION"},
        // The document's entities are not fetched from outside.
        {put(doc, "n", "", "",
             "<!DOCTYPE a [<!ENTITY x SYSTEM \"file:///etc/hostname\">]><a>&x;</a>"),
         "", "msgINVVELXMLDOC"},
    };
    for (const auto& c : cases) {
        const std::string answer =
            publish(c.command, "ann", c.role.empty() ? "metadata_publisher" : c.role);
        EXPECT_EQ(actionOf(answer), c.answer) << c.command << "\n" << answer;
    }
    EXPECT_EQ(rows("SELECT count(*) FROM zel.mdtcat"), std::vector<std::string>{"2"});
    EXPECT_EQ(column("datasetname", mine), "mine");
    // An administrator replaces another user's document.
    EXPECT_EQ(actionOf(publish(put(mine, "theirs"), "ann", "metadata_administrator")), "REPLACED");
    EXPECT_EQ(column("datasetname", mine), "theirs");
}

// The request's values as they are stored: service types, texts cut to
// their columns, the extent's repair, the thumbnail; and the document found
// again by the read side.
TEST_F(MetadataPut, ValuesAreStoredAndFoundAgain) {
    const struct {
        std::string attributes, stored;
    } types[] = {
        {"", "U"},
        {"servicetype=\"WMS\"", "C"},
        {"servicetype=\"feature\"", "B"},
        {"servicetype=\"Image\"", "A"},
        {"servicetype=\"map\"", "m"},
        {"content=\"staticMapImage\"", "G"},
        {"content=\"GEOGRAPHICSERVICE\"", "J"},
        {"content=\"X\"", "X"},
        {"content=\"other\"", "U"},
        {"servicetype=\"u\" content=\"document\"", "u"},
    };
    int n = 30;
    for (const auto& t : types) {
        const std::string doc = uuid(++n);
        EXPECT_EQ(actionOf(publish(put(doc, "t", t.attributes))), "OK") << t.attributes;
        EXPECT_EQ(column("servicetype", doc), t.stored) << t.attributes;
    }
    // Lower-case hexadecimal, an entity in the name, a name of 300
    // characters, a reversed extent.
    const std::string doc = "{5000000a-0000-0000-0000-0000000000ff}";
    const std::string longName = "O&apos;" + std::string(300, 'w');
    const std::string jpeg = "/9j/4AAQ"; // FF D8 FF E0 00 10
    EXPECT_EQ(actionOf(publish(put(doc, longName,
                                   "onlink=\"http://a?b=1&amp;amp;c=2\" server=\"srv\" "
                                   "service=\"svc\" private=\"TRUE\"",
                                   box(10, 20, 5, 20) + "<THUMBNAIL>" + jpeg + "</THUMBNAIL>"))),
              "OK");
    EXPECT_EQ(column("datasetname", doc), "O'" + std::string(253, 'w'));
    EXPECT_EQ(column("onlink", doc), "http://a?b=1&c=2");
    EXPECT_EQ(column("server || '|' || service || '|' || private || '|' || owner", doc),
              "srv|svc|1|" + std::to_string(server->getUserId()));
    EXPECT_EQ(column("encode(thumbnail, 'hex')", doc), "ffd8ffe00010");
    SgShapeEnvelope e = extent(doc);
    EXPECT_DOUBLE_EQ(e.minx, 10);
    EXPECT_NEAR(e.maxx, 10.000001, 2e-7);
    EXPECT_NEAR(e.maxy, 20.000001, 2e-7);
    // Without an ENVELOPE the footprint is the world; without a new
    // thumbnail a replacement has none.
    EXPECT_EQ(actionOf(publish(put(doc, "Plain"))), "REPLACED");
    expectEnvelope(extent(doc), -180, -90, 180, 90, "world");
    EXPECT_EQ(column("thumbnail", doc), "(null)");
    EXPECT_EQ(column("private", doc), "0");

    // The read side finds the document with its values and its text.
    const std::string found =
        get("<SEARCH_METADATA><DOCUMENTINFO name=\"Plain\"/></SEARCH_METADATA>");
    EXPECT_TRUE(has(found, "<METADATA_DATASET name=\"Plain\"")) << found;
    EXPECT_TRUE(has(found, "docid=\"" + doc + "\"")) << found;
    const std::string one = get("<GET_METADATA_DOCUMENT docid=\"" + doc + "\"/>");
    EXPECT_TRUE(has(one, "<METADATA_DATASET name=\"Plain\"")) << one;
    std::string text;
    ASSERT_NO_FATAL_FAILURE(storedText(one, text));
    EXPECT_TRUE(has(text, "<metadata><title>T</title></metadata>")) << text;

    // A document declared in another encoding is stored as UTF-8 and says
    // so; a service whose documents are private stores them so.
    ASSERT_EQ(ask(*server.get(),
                  addService("locked", "<IMAGE url=\"http://h/o\" path=\"" + output + "\" />",
                             "<METADATA_CONTENT private=\"true\" index_words=\"manual\"/>", true,
                             kPrefix),
                  "locked"),
              "<OK/>");
    const std::string latin = uuid(50);
    EXPECT_EQ(actionOf(ask(*server.get(),
                           kVel + "<VELXML><REQUEST><PUBLISH_METADATA>" +
                               put(latin, "Latin", "private=\"false\"", "",
                                   "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><metadata>"
                                   "<title>Z\xC3\xBCrich</title></metadata>") +
                               "</PUBLISH_METADATA></REQUEST></VELXML>",
                           "locked", "ann", "metadata_publisher")),
              "OK");
    EXPECT_EQ(column("private", latin), "1");
    const std::string stored = get("<GET_METADATA_DOCUMENT docid=\"" + latin + "\"/>");
    ASSERT_NO_FATAL_FAILURE(storedText(stored, text));
    EXPECT_TRUE(has(text, "encoding=\"UTF-8\"?><metadata><title>Z\xC3\xBCrich")) << text;
}

// A folder deleted by its owner: what another owner keeps below it stays,
// with the folders above it; a member also filed outside the tree is only
// detached. An administrator deletes the rest.
TEST_F(MetadataPut, DeletingAFolderKeepsWhatOthersHold) {
    const std::string F = uuid(61), G = uuid(62), mine = uuid(63), bobs = uuid(64),
                      shared = uuid(65), outside = uuid(66), loose = uuid(67);
    const std::string folder = "folder=\"true\"";
    // F holds G and `mine`; G holds Bob's document and `shared`, which the
    // outside folder holds as well.
    ASSERT_EQ(actionOf(publish(put(F, "F", folder))), "OK");
    ASSERT_EQ(actionOf(publish(put(G, "G", folder + " parentdocid=\"" + F + "\""))), "OK");
    ASSERT_EQ(actionOf(publish(put(mine, "mine", "parentdocid=\"" + F + "\""))), "OK");
    ASSERT_EQ(actionOf(publish(put(bobs, "bobs", "parentdocid=\"" + G + "\""), "bob")), "OK");
    ASSERT_EQ(actionOf(publish(put(shared, "shared", "parentdocid=\"" + G + "\""))), "OK");
    ASSERT_EQ(actionOf(publish(put(outside, "outside", folder))), "OK");
    ASSERT_EQ(actionOf(publish("<PUT_METADATA_RELATIONSHIP><METADATA_SOURCE docid=\"" + outside +
                               "\"/><METADATA_CHILD docid=\"" + shared +
                               "\"/></PUT_METADATA_RELATIONSHIP>")),
              "OK");
    ASSERT_EQ(actionOf(publish(put(loose, "loose"))), "OK");
    ASSERT_EQ(counters(shared), "0|0|2");

    EXPECT_EQ(actionOf(publish("<DELETE_METADATA docid=\"" + F + "\"/>")), "msgDELETEINCOMPLETE");
    auto present = [&]() {
        std::set<std::string> names;
        for (const std::string& r : rows("SELECT datasetname FROM zel.mdtcat WHERE folder <> 2"))
            names.insert(r);
        return names;
    };
    EXPECT_EQ(present(), (std::set<std::string>{"F", "G", "bobs", "shared", "outside", "loose"}));
    EXPECT_EQ(counters(shared), "0|0|1");
    EXPECT_EQ(counters(G), "1|0|1");
    EXPECT_EQ(rows("SELECT fromdocuuid || '|' || relationship FROM zel.mdtcatr WHERE todocuuid "
                   "= '" +
                   shared + "' ORDER BY relationship"),
              (std::vector<std::string>{outside + "|1", root + "|3"}));
    EXPECT_EQ(counters(F), "1|0|1");
    EXPECT_EQ(rows("SELECT docuuid FROM zel.mdtcatd"), std::vector<std::string>{mine});
    EXPECT_EQ(rows("SELECT fromdocuuid || '|' || relationship FROM zel.mdtcatdr WHERE todocuuid "
                   "= '" +
                   mine + "'"),
              std::vector<std::string>{F + "|1"});
    // An identifier without a row deletes nothing.
    EXPECT_EQ(actionOf(publish("<DELETE_METADATA docid=\"" + uuid(96) + "\"/>")), "OK");
    EXPECT_EQ(actionOf(publish("<DELETE_METADATA/>")), "msgNOUSERID");

    EXPECT_EQ(actionOf(publish("<DELETE_METADATA docid=\"" + F + "\"/>", "ann",
                               "metadata_administrator")),
              "OK");
    EXPECT_EQ(present(), (std::set<std::string>{"shared", "outside", "loose"}));
    EXPECT_EQ(counters(root), "2|0|0");
    EXPECT_EQ(rows("SELECT count(*) FROM zel.mdtcatr WHERE fromdocuuid IN ('" + F + "', '" + G +
                   "') OR todocuuid IN ('" + F + "', '" + G + "', '" + bobs + "')"),
              std::vector<std::string>{"0"});

    // A plain document in two folders, one of which is an ordinary
    // document, with a sibling link to it: both folders hold one member
    // less, the holder of the link one sibling less, and every link is
    // recorded as removed.
    const std::string plain = uuid(68);
    ASSERT_EQ(actionOf(publish(put(plain, "plain", "parentdocid=\"" + loose + "\""))), "OK");
    ASSERT_EQ(
        actionOf(publish("<PUT_METADATA_RELATIONSHIP><METADATA_SOURCE docid=\"" + outside +
                         "\"/><METADATA_CHILD docid=\"" + plain + "\"/><METADATA_SOURCE docid=\"" +
                         shared + "\"/><METADATA_SIBLING docid=\"" + plain +
                         "\"/></PUT_METADATA_RELATIONSHIP>")),
        "OK");
    EXPECT_EQ(counters(outside), "2|0|1");
    EXPECT_EQ(counters(loose), "1|0|1");
    EXPECT_EQ(counters(shared), "0|1|1");
    EXPECT_EQ(actionOf(publish("<DELETE_METADATA docid=\"" + plain + "\"/>")), "OK");
    EXPECT_EQ(counters(outside), "1|0|1");
    EXPECT_EQ(counters(loose), "0|0|1");
    EXPECT_EQ(counters(shared), "0|0|1");
    EXPECT_EQ(rows("SELECT count(*) FROM zel.mdtcatr WHERE fromdocuuid = '" + plain +
                   "' OR todocuuid = '" + plain + "'"),
              std::vector<std::string>{"0"});
    EXPECT_EQ(rows("SELECT fromdocuuid || '|' || relationship FROM zel.mdtcatdr WHERE todocuuid "
                   "= '" +
                   plain + "' ORDER BY relationship, fromdocuuid"),
              (std::vector<std::string>{outside + "|1", loose + "|1", shared + "|2"}));
    EXPECT_EQ(rows("SELECT count(*) FROM zel.mdtcatd WHERE docuuid = '" + plain + "'"),
              std::vector<std::string>{"1"});
}

// Gazetteer entries: place names stored as small documents with their
// rank and extent; entries before a refused one stay.
TEST_F(MetadataPut, GazetteerEntriesAreStored) {
    const std::string a = uuid(71), b = uuid(72), c = uuid(73), d = uuid(74);
    auto entry = [](const std::string& doc, const std::string& attributes) {
        return "<GAZETTEER_ENTRY docid=\"" + doc + "\" " + attributes + "/>";
    };
    EXPECT_EQ(actionOf(publish("<PUT_GAZETTEER_ENTRY>" +
                               entry(a, "word=\"Smith &amp; Sons\" rank=\"3\"") + "<OTHER/>" +
                               entry(b, "word=\"Oslo\" description=\"Capital\" rank=\"27\" "
                                        "extent=\"10,20,10,20\"") +
                               entry(c, "description=\"no word\"") + entry(d, "word=\"late\"") +
                               "</PUT_GAZETTEER_ENTRY>")),
              "msgNOWORD");
    EXPECT_EQ(column("datasetname || '|' || service || '|' || server || '|' || servicetype || '|' "
                     "|| folder",
                     a),
              "Smith & Sons|Smith & Sons|3|C|0");
    EXPECT_EQ(column("datasetname || '|' || server || '|' || servicetype", b), "Capital|26|Z");
    EXPECT_EQ(column("datasetname", c), "(none)");
    EXPECT_EQ(column("datasetname", d), "(none)");
    expectEnvelope(extent(a), -180, -90, 180, 90, "no extent");
    const SgShapeEnvelope e = extent(b);
    EXPECT_DOUBLE_EQ(e.minx, 10);
    EXPECT_NEAR(e.maxx, 10.000001, 2e-7);
    EXPECT_NEAR(e.maxy, 20.000001, 2e-7);
    // An entry is in no folder, and a second entry of the same identifier
    // does not replace the first.
    EXPECT_EQ(rows("SELECT count(*) FROM zel.mdtcatr WHERE todocuuid = '" + a + "'"),
              std::vector<std::string>{"0"});
    publish("<PUT_GAZETTEER_ENTRY>" + entry(a, "word=\"Other\"") + "</PUT_GAZETTEER_ENTRY>");
    EXPECT_EQ(rows("SELECT datasetname FROM zel.mdtcat WHERE docuuid = '" + a +
                   "' ORDER BY docid LIMIT 1"),
              std::vector<std::string>{"Smith & Sons"});
    for (const char* bad : {"word=\"x\"", ""})
        EXPECT_EQ(actionOf(publish("<PUT_GAZETTEER_ENTRY><GAZETTEER_ENTRY " + std::string(bad) +
                                   " docid=\"{1}\"/></PUT_GAZETTEER_ENTRY>")),
                  *bad ? "msgINVUUID" : "msgNOWORD");
    EXPECT_EQ(actionOf(publish("<PUT_GAZETTEER_ENTRY><GAZETTEER_ENTRY word=\"x\"/>"
                               "</PUT_GAZETTEER_ENTRY>")),
              "msgNOUSERID");
    EXPECT_EQ(actionOf(publish("<PUT_GAZETTEER_ENTRY/>")), "OK");
    // The entry's document holds the word with its ampersand written as an
    // entity.
    const std::string one = get("<GET_METADATA_DOCUMENT docid=\"" + a + "\"/>");
    std::string text;
    ASSERT_NO_FATAL_FAILURE(storedText(one, text));
    EXPECT_TRUE(has(text, "<gazetteer-entry>Smith &amp; Sons</gazetteer-entry>")) << text;
}

// Semantic pairs: each needs its tag and code; a pair's tag is registered
// in the service's tag table on first sight and takes the pair's code.
TEST_F(MetadataPut, SemanticPairsNeedTagAndCode) {
    const struct {
        std::string pairs, answer;
    } cases[] = {
        {"", "OK"},
        {"<OTHER/><SEMANTIC_PAIR zcode=\"7\"/>", "msgNOTAG"},
        {"<semantic_pair tag=\"a'b/c\"/>", "msgNOZCODE"},
        {"<SEMANTIC_PAIR tag=\"metadata/idinfo/citation\" zcode=\"8\" attribute=\"lang\"/>", "OK"},
        {"<SEMANTIC_PAIR tag=\"metadata/idinfo/citation\" zcode=\"9\"/><SEMANTIC_PAIR "
         "tag=\"metadata/o'brien\" zcode=\"3x\"/>",
         "OK"},
    };
    for (const auto& c : cases) {
        const std::string answer =
            publish("<PUT_METADATA_SEMANTIC>" + c.pairs + "</PUT_METADATA_SEMANTIC>");
        const std::string error = between(answer, "\">", "</ERROR>");
        EXPECT_EQ(has(answer, "<ERROR") ? "error:" + error.substr(error.rfind('>') + 1)
                                        : actionOf(answer),
                  c.answer)
            << c.pairs << "\n"
            << answer;
    }
    EXPECT_EQ(rows("SELECT tag_name || '|' || coalesce(element_name, '') || '|' || "
                   "coalesce(attribute_name, '') || '|' || zcode FROM zel.zel_xml_tags WHERE "
                   "tag_name LIKE 'metadata/%' ORDER BY tag_name"),
              (std::vector<std::string>{"metadata/idinfo/citation|citation|lang|9",
                                        "metadata/o'brien|o'brien||3"}));
}

} // namespace mdput_test

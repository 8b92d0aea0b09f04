// The workspace list and the workspace node: reading parsed workspace
// elements, lookup, merging, connecting through the host, the WORKSPACES,
// FCLASS, ENVELOPE and FIELD fragments (against a real shapefile), and the
// check that keeps a request's workspaces to what the service allows.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <unicode/decimfmt.h>
#include <xercesc/dom/DOM.hpp>

#include "COruCoordSys.h"
#include "COruEnvelopeImpl.h"
#include "COruObjectList.h"
#include "CVxlWorkspace.h"
#include "CVxlWorkspaces.h"
#include "IOruDataset.h"
#include "IOruEnvelope.h"
#include "IOruFeatureClass.h"
#include "IVxlMap.h"
#include "IVxlParser.h"
#include "VxlModelTestKit.h"

using namespace vxltest;

namespace {

// Gives a null pointer a text of its own, so that it differs from an empty string and shows up as
// a failed comparison. The string is only borrowed and not released.
std::string str(COruUString* s) {
    return s ? utf8(*s) : std::string("<null>");
}

// The bounding box of a shapefile from its main-file header (little-endian
// doubles at bytes 36 to 67).
bool shpBox(const std::string& path, double box[4]) {
    std::ifstream in(path, std::ios::binary);
    // The main-file header is 100 bytes long. A file shorter than that gives false and leaves box
    // as it was.
    unsigned char header[100];
    if (!in.read(reinterpret_cast<char*>(header), sizeof header))
        return false;
    for (int i = 0; i < 4; ++i) {
        // The bytes are joined from the highest address down, for the first value from byte 43 to
        // byte 36, so the result does not depend on the byte order of the machine. The values come
        // in the order minx, miny, maxx, maxy.
        uint64_t bits = 0;
        for (int b = 7; b >= 0; --b)
            bits = (bits << 8) | header[36 + 8 * i + b];
        // Copies the bits instead of casting the pointer, which would break the aliasing rules.
        std::memcpy(&box[i], &bits, sizeof(double));
    }
    return true;
}

// The ENVELOPE line expected when no number format is given, with 25 decimals for each value.
std::string printed(double minx, double miny, double maxx, double maxy) {
    const char* f = "<ENVELOPE minx=\"%.25f\" miny=\"%.25f\" maxx=\"%.25f\" maxy=\"%.25f\" />\r\n";
    // With no buffer snprintf only reports the length it needs. A fixed size would not do: 1e300
    // alone has 301 digits before its point.
    int n = std::snprintf(nullptr, 0, f, minx, miny, maxx, maxy);
    // One character more than the text, for the terminator that snprintf writes; the resize
    // further down removes it again.
    std::string s(static_cast<size_t>(n) + 1, '\0');
    std::snprintf(&s[0], s.size(), f, minx, miny, maxx, maxy);
    s.resize(static_cast<size_t>(n));
    return s;
}

// Supplies lists and workspaces read from parsed maps. Both helpers return an object whose
// reference belongs to the caller, so the result goes into a TOruRef.
class WorkspacesTest : public VxlModelTest {
  protected:
    // A list read from a map with the given WORKSPACES children.
    CVxlWorkspaces* listOf(const std::string& workspacesXml) {
        // The map is released when this helper returns, so the list has to keep by itself whatever
        // it needs of the workspace elements.
        TOruRef<IVxlMap> map(parseMap(mapWith(workspacesXml)));
        // A map that does not parse gives null, which is why callers check the list before they
        // use it.
        if (!map)
            return nullptr;
        auto* list = new CVxlWorkspaces(controller.get());
        // A failed read is reported but the list is still returned; the caller then finds it with
        // fewer entries.
        EXPECT_TRUE(list->read(map.get()));
        return list;
    }
    // The connected shapefile workspace over the fixtures.
    CVxlWorkspace* shapeWorkspace() {
        // The list goes away at the end of this helper. The workspace survives through the
        // reference that getWorkspace gave, and passes on to the caller.
        TOruRef<CVxlWorkspaces> list(listOf(shapeWorkspaceXml("shp")));
        CVxlWorkspace* ws = list->getWorkspace(0);
        // Reports a missing or unconnected workspace without stopping, so the caller has to test
        // the result for null itself.
        EXPECT_TRUE(ws && ws->connect());
        return ws;
    }
};

// ---- reading ----------------------------------------------------------------

TEST_F(WorkspacesTest, ReadsEveryWorkspaceOfTheMapInOrder) {
    // Three kinds of workspace in one map, to show that the kind does not affect the order or
    // leave one out.
    TOruRef<CVxlWorkspaces> list(
        listOf("<SHAPEWORKSPACE name=\"shp\" directory=\"/data/world\" />"
               "<ZELWORKSPACE name=\"db\" server=\"localhost\" instance=\"5151\" />"
               "<IMAGEWORKSPACE name=\"img\" directory=\"/data/img\" geoindexdir=\"/idx\" />"));
    ASSERT_TRUE(list);
    ASSERT_EQ(list->getCount(), 3);
    const char* names[] = {"shp", "db", "img"};
    const char* tags[] = {"SHAPEWORKSPACE", "ZELWORKSPACE", "IMAGEWORKSPACE"};
    // The engine workspace names no index directory: it has none.
    const char* dirs[] = {"/data/world", "", "/idx"};
    for (int i = 0; i < 3; ++i) {
        TOruRef<CVxlWorkspace> ws(list->getWorkspace(i));
        ASSERT_TRUE(ws);
        EXPECT_EQ(str(ws->getName()), names[i]);
        EXPECT_EQ(str(ws->getTagName()), tags[i]);
        EXPECT_EQ(str(ws->getGeoIndexDir()), dirs[i]);
        EXPECT_NE(ws->getNode(), nullptr);
        EXPECT_EQ(ws->getOruWorkspace(), nullptr); // read leaves it unconnected
    }
    // Reading must not open anything: the host has not been asked for a workspace even once.
    EXPECT_EQ(controller->createCalls(), 0);
}

TEST_F(WorkspacesTest, GeocodingIndexDirectoryPrefersGeoindexdirThenDirectory) {
    // An empty geoindexdir counts as not given and falls back to the directory. For an engine
    // workspace a "/tmp" that is written out is kept while the same value as a default is not, so
    // the code has to tell a given attribute from a defaulted one. The tag matches in lower case
    // too.
    struct Case {
        const char* element;
        const char* expected;
    } cases[] = {
        {"<SHAPEWORKSPACE name=\"a\" geoindexdir=\"/g\" directory=\"/d\" />", "/g"},
        {"<SHAPEWORKSPACE name=\"a\" directory=\"/d\" />", "/d"},
        {"<SHAPEWORKSPACE name=\"a\" geoindexdir=\"\" directory=\"/d\" />", "/d"},
        {"<SHAPEWORKSPACE name=\"a\" />", ""},
        // An engine workspace's index directory is only the one it names,
        // never the element's "/tmp" default.
        {"<ZELWORKSPACE name=\"a\" server=\"s\" instance=\"5151\" />", ""},
        {"<zelworkspace name=\"a\" server=\"s\" instance=\"5151\" />", ""},
        {"<ZELWORKSPACE name=\"a\" geoindexdir=\"/g\" />", "/g"},
        {"<ZELWORKSPACE name=\"a\" geoindexdir=\"/tmp\" />", "/tmp"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.element);
        TOruRef<CVxlWorkspaces> list(listOf(c.element));
        ASSERT_TRUE(list);
        TOruRef<CVxlWorkspace> ws(list->getWorkspace(0));
        ASSERT_TRUE(ws);
        EXPECT_EQ(str(ws->getGeoIndexDir()), c.expected);
    }
}

TEST_F(WorkspacesTest, IsFilledOnlyOnce) {
    TOruRef<IVxlMap> map(parseMap(mapWith(shapeWorkspaceXml("a") + shapeWorkspaceXml("b"))));
    ASSERT_TRUE(map);
    TOruRef<COruObjectList> elements(map->getWorkspaces());
    // Taken before any read, as the count to which the element list must return at the end.
    int references = elements->getRefCount();
    TOruRef<CVxlWorkspaces> list(new CVxlWorkspaces(controller.get()));
    EXPECT_TRUE(list->read(map.get()));
    // Once the list holds workspaces, both forms of read refuse, the one from a map and the one
    // from an element list, and the count below shows that the refused calls added nothing.
    EXPECT_FALSE(list->read(map.get()));
    EXPECT_FALSE(list->read(elements.get()));
    EXPECT_EQ(list->getCount(), 2);

    // A first fill from an empty list leaves it fillable.
    TOruRef<CVxlWorkspaces> late(new CVxlWorkspaces(controller.get()));
    // It is the presence of entries that closes a list to reading, not the call itself: after
    // reading an empty list the next read still works.
    TOruRef<COruObjectList> none(new COruObjectList);
    EXPECT_TRUE(late->read(none.get()));
    EXPECT_EQ(late->getCount(), 0);
    EXPECT_TRUE(late->read(elements.get()));
    EXPECT_EQ(late->getCount(), 2);
    // The element list stays the caller's, untouched.
    EXPECT_EQ(elements->getCount(), 2);
    // Reading leaves no lasting reference on the caller's list.
    EXPECT_EQ(elements->getRefCount(), references);
}

TEST_F(WorkspacesTest, NullControllerFailsCleanly) {
    TOruRef<IVxlMap> map(parseMap(mapWith(shapeWorkspaceXml("shp"))));
    ASSERT_TRUE(map);
    TOruRef<COruObjectList> elements(map->getWorkspaces());

    // The null controller is accepted by the constructor and noticed only when something is read
    // or connected.
    TOruRef<CVxlWorkspaces> list(new CVxlWorkspaces(nullptr));
    EXPECT_FALSE(list->read(map.get()));
    EXPECT_FALSE(list->read(elements.get()));
    EXPECT_EQ(list->getCount(), 0);
    EXPECT_EQ(list->getServerController(), nullptr);

    TOruRef<IOruObject> element(elements->getAt(0));
    TOruRef<CVxlWorkspace> ws(new CVxlWorkspace(nullptr));
    // The same holds for a single workspace: the element is valid, and it is the missing
    // controller that makes the read fail.
    EXPECT_FALSE(ws->read(static_cast<IVxlObject*>(element.get())));
    EXPECT_FALSE(ws->connect());
    EXPECT_EQ(ws->getOruWorkspace(), nullptr);
    // Four calls failed above, two on the list and two on the workspace; at least three of them
    // must have logged the reason.
    EXPECT_GE(messages->count("msgNOSCONTROLLER"), 3);
}

TEST_F(WorkspacesTest, HoldsOneReferenceOnTheController) {
    // The starting point is the fixture's own reference; the later counts are measured from it.
    EXPECT_EQ(controller->getRefCount(), 1);
    {
        TOruRef<CVxlWorkspaces> list(listOf(shapeWorkspaceXml("a") + shapeWorkspaceXml("b")));
        ASSERT_TRUE(list);
        EXPECT_EQ(controller->getRefCount(), 4); // the list and its two workspaces
    }
    // The list has gone out of scope and has given back its own reference and those of its
    // workspaces: from 4 down to 1.
    EXPECT_EQ(controller->getRefCount(), 1);
}

// ---- lookup -------------------------------------------------------------------

TEST_F(WorkspacesTest, GetByIndexChecksBounds) {
    TOruRef<CVxlWorkspaces> list(listOf(shapeWorkspaceXml("a")));
    ASSERT_TRUE(list);
    // With one entry, index 1 is the first one past the end. Negative values down to the smallest
    // int are tried as well, since a check of the upper bound alone would let them through.
    for (int index : {-1, 1, 1000, INT32_MIN})
        EXPECT_EQ(list->getWorkspace(index), nullptr) << index;
    TOruRef<CVxlWorkspace> ws(list->getWorkspace(0));
    ASSERT_TRUE(ws);
    EXPECT_EQ(ws->getRefCount(), 2); // the list's and ours
}

TEST_F(WorkspacesTest, GetByNameIgnoresCaseAndTakesTheFirst) {
    // The names differ only in letter case, so the directory is what shows which of the two was
    // found.
    TOruRef<CVxlWorkspaces> list(listOf("<SHAPEWORKSPACE name=\"World\" directory=\"/one\" />"
                                        "<SHAPEWORKSPACE name=\"world\" directory=\"/two\" />"));
    ASSERT_TRUE(list);
    for (const char* name : {"World", "WORLD", "world"}) {
        TOruRef<CVxlWorkspace> ws(list->getWorkspace(ustr(name)));
        ASSERT_TRUE(ws) << name;
        EXPECT_EQ(str(ws->getGeoIndexDir()), "/one");
    }
    // A lookup that finds its workspace logs nothing, even when the letter case differs.
    EXPECT_EQ(messages->count("msgWSNOTINLIST"), 0);
}

TEST_F(WorkspacesTest, UnknownNameLogsOncePerCall) {
    TOruRef<CVxlWorkspaces> list(listOf(shapeWorkspaceXml("a")));
    ASSERT_TRUE(list);
    EXPECT_EQ(list->getWorkspace(ustr("missing")), nullptr);
    EXPECT_EQ(list->getWorkspace(ustr("missing")), nullptr);
    // Two lookups of the same missing name give two messages; the first failure is not remembered.
    // The argument logged is the name as it was asked for.
    auto logged = messages->withKey("msgWSNOTINLIST");
    ASSERT_EQ(logged.size(), 2u);
    EXPECT_EQ(logged[0].level, 1);
    EXPECT_EQ(logged[0].bundle, "kellvxl");
    EXPECT_EQ(logged[0].args, std::vector<std::string>{"missing"});
}

// ---- merging -----------------------------------------------------------------

TEST_F(WorkspacesTest, AddAppendsAnotherListAndLeavesItUnchanged) {
    TOruRef<CVxlWorkspaces> list(listOf(shapeWorkspaceXml("a")));
    TOruRef<CVxlWorkspaces> other(listOf(shapeWorkspaceXml("b") + shapeWorkspaceXml("c")));
    ASSERT_TRUE(list && other);
    // Adding a null list changes nothing.
    list->add(nullptr);
    EXPECT_EQ(list->getCount(), 1);
    list->add(other.get());
    ASSERT_EQ(list->getCount(), 3);
    EXPECT_EQ(other->getCount(), 2);
    const char* names[] = {"a", "b", "c"};
    for (int i = 0; i < 3; ++i) {
        TOruRef<CVxlWorkspace> ws(list->getWorkspace(i));
        EXPECT_EQ(str(ws->getName()), names[i]);
    }
    // The entries are shared and not copied: the workspace fetched from the other list is the
    // object that the first list now holds as well.
    TOruRef<CVxlWorkspace> b(other->getWorkspace(0));
    EXPECT_EQ(b->getRefCount(), 3); // both lists and ours
}

TEST_F(WorkspacesTest, AddToItselfDoublesTheEntries) {
    TOruRef<CVxlWorkspaces> list(listOf(shapeWorkspaceXml("a") + shapeWorkspaceXml("b")));
    ASSERT_TRUE(list);
    // The list grows while it is also the source, so the number of entries to add has to be fixed
    // before the first one is appended; otherwise the loop would chase its own end. Entries a, b
    // become a, b, a, b.
    list->add(list.get());
    ASSERT_EQ(list->getCount(), 4);
    TOruRef<CVxlWorkspace> first(list->getWorkspace(0));
    TOruRef<CVxlWorkspace> third(list->getWorkspace(2));
    // Index 2 is the first entry of the added half, and it is the same object as index 0.
    EXPECT_EQ(first.get(), third.get());
    EXPECT_EQ(first->getRefCount(), 4); // two entries, two of ours
}

TEST_F(WorkspacesTest, AddedListIsNoLongerFillable) {
    TOruRef<CVxlWorkspaces> other(listOf(shapeWorkspaceXml("b")));
    TOruRef<CVxlWorkspaces> list(new CVxlWorkspaces(controller.get()));
    // This list was filled by add and never by read, yet it counts as filled: the read below is
    // refused and the one added entry stays.
    list->add(other.get());
    TOruRef<IVxlMap> map(parseMap(mapWith(shapeWorkspaceXml("a"))));
    EXPECT_FALSE(list->read(map.get()));
    EXPECT_EQ(list->getCount(), 1);
}

// ---- written text -----------------------------------------------------------

TEST_F(WorkspacesTest, EmptyListWritesBareWorkspaces) {
    TOruRef<CVxlWorkspaces> list(new CVxlWorkspaces(controller.get()));
    COruUString out;
    list->toString(out);
    // The closing tag is not followed by a line end, unlike the entries inside the list.
    EXPECT_EQ(utf8(out), "<WORKSPACES>\r\n</WORKSPACES>");
}

// Each workspace as its element writes itself (attributes in the DOM's
// order), followed by a line end of the list.
TEST_F(WorkspacesTest, WritesEachWorkspaceAsReceived) {
    TOruRef<CVxlWorkspaces> list(listOf("<SHAPEWORKSPACE name=\"shp\" directory=\"/data/w&amp;x\" "
                                        "codepage=\"UTF-8\" />"
                                        "<IMAGEWORKSPACE name=\"img\" directory=\"/img\" />"));
    ASSERT_TRUE(list);
    COruUString out;
    list->toString(out);
    // Each entry starts with a blank and has two line ends, its own and the one of the list. The
    // ampersand in the directory is escaped again on the way out, so the text can be parsed once
    // more.
    EXPECT_EQ(
        utf8(out),
        "<WORKSPACES>\r\n"
        " <SHAPEWORKSPACE codepage=\"UTF-8\" directory=\"/data/w&amp;x\" name=\"shp\"/>\r\n\r\n"
        " <IMAGEWORKSPACE directory=\"/img\" name=\"img\"/>\r\n\r\n"
        "</WORKSPACES>");
}

TEST_F(WorkspacesTest, NeverWritesUserNamesOrPasswords) {
    // The attribute names vary in letter case and one pair sits in a child element, so the
    // blanking must ignore case and reach below the workspace element itself.
    TOruRef<CVxlWorkspaces> list(listOf(
        "<ZELWORKSPACE name=\"db\" server=\"dbhost\" instance=\"5151\" user=\"scott\" "
        "PassWord=\"tiger\"><CONNECTION User=\"admin\" password=\"s3cret\" /></ZELWORKSPACE>"));
    ASSERT_TRUE(list);
    COruUString out;
    list->toString(out);
    std::string text = utf8(out);
    for (const char* secret : {"scott", "tiger", "admin", "s3cret"})
        EXPECT_EQ(text.find(secret), std::string::npos) << secret << " in " << text;
    // The attributes stay in the text with empty values and the other settings, such as the
    // server, are written in full. A reader can still see that a user was set.
    EXPECT_NE(text.find("user=\"\""), std::string::npos) << text;
    EXPECT_NE(text.find("PassWord=\"\""), std::string::npos) << text;
    EXPECT_NE(text.find("server=\"dbhost\""), std::string::npos) << text;

    // The host still gets the settings in the node.
    TOruRef<CVxlWorkspace> ws(list->getWorkspace(0));
    // The node is a DOM element, and the cast makes its attributes readable. The values must still
    // be there after the list was written, so the blanking may touch only the text and not the
    // node.
    auto* e = static_cast<xercesc::DOMElement*>(ws->getNode());
    // XMLCh and UChar are both 16-bit code units here, so the pointers can be cast without
    // converting the text.
    EXPECT_EQ(utf8(icu::UnicodeString(reinterpret_cast<const UChar*>(
                  e->getAttribute(reinterpret_cast<const XMLCh*>(u"user"))))),
              "scott");
    EXPECT_EQ(utf8(icu::UnicodeString(reinterpret_cast<const UChar*>(
                  e->getAttribute(reinterpret_cast<const XMLCh*>(u"PassWord"))))),
              "tiger");
}

// ---- connecting ---------------------------------------------------------------

TEST_F(WorkspacesTest, ConnectAsksTheHostUntilItSucceeds) {
    TOruRef<CVxlWorkspaces> list(listOf(shapeWorkspaceXml("shp")));
    TOruRef<CVxlWorkspace> ws(list->getWorkspace(0));
    // While this is set the host answers no request for a workspace.
    controller->setFailing(true);
    EXPECT_FALSE(ws->connect());
    EXPECT_FALSE(ws->connect());
    // A failure is not remembered: each of the two calls went to the host again.
    EXPECT_EQ(controller->createCalls(), 2);
    EXPECT_EQ(ws->getOruWorkspace(), nullptr);
    // Without a connection there is no dataset to look up, so the answer is null even for a name
    // that exists.
    EXPECT_EQ(ws->getOruDataset(ustr(kLakesDataset)), nullptr);
    auto logged = messages->withKey("msgCNCTFAIL");
    ASSERT_EQ(logged.size(), 2u);
    EXPECT_EQ(logged[0].level, 1);
    EXPECT_EQ(logged[0].bundle, "kellvxl");
    EXPECT_EQ(logged[0].args, (std::vector<std::string>{"SHAPEWORKSPACE", "shp"}));

    controller->setFailing(false);
    // The first call here asks the host for the third time and succeeds. The second finds the
    // connection in place and answers true without asking, which is why the total stays at 3.
    EXPECT_TRUE(ws->connect());
    EXPECT_TRUE(ws->connect());
    EXPECT_EQ(controller->createCalls(), 3);
    EXPECT_EQ(controller->lastTagName(), "SHAPEWORKSPACE");
    TOruRef<IOruWorkspace> connection(ws->getOruWorkspace());
    ASSERT_TRUE(connection);
    TOruRef<IOruDataset> lakes(ws->getOruDataset(ustr(kLakesDataset)));
    EXPECT_TRUE(lakes);
}

TEST_F(WorkspacesTest, HoldsOneReferenceOnTheConnection) {
    TOruRef<MemWorkspace> mem(new MemWorkspace("mem"));
    controller->addMemWorkspace("mem", mem.get());
    EXPECT_EQ(mem->getRefCount(), 2); // ours and the host's
    {
        TOruRef<CVxlWorkspaces> list(listOf("<MEMWORKSPACE name=\"mem\" />"));
        // The name is looked up in another letter case than the map wrote it.
        TOruRef<CVxlWorkspace> ws(list->getWorkspace(ustr("MEM")));
        ASSERT_TRUE(ws->connect());
        // Connecting adds one reference, the node's own, to the two that existed before.
        EXPECT_EQ(mem->getRefCount(), 3);
        TOruRef<IOruWorkspace> connection(ws->getOruWorkspace());
        // The cast brings both sides to the same interface, since the address of a base within the
        // object may differ from that of the object.
        EXPECT_EQ(connection.get(), static_cast<IOruWorkspace*>(mem.get()));
        EXPECT_EQ(mem->getRefCount(), 4);
    }
    // The node has released its connection on its way out; only the test and the host still hold
    // the workspace.
    EXPECT_EQ(mem->getRefCount(), 2);
}

TEST_F(WorkspacesTest, NodeOutlivesTheParsedDocument) {
    TOruRef<CVxlWorkspaces> list(listOf(shapeWorkspaceXml("shp")));
    ASSERT_TRUE(list);
    // The parser discards the first document at its next parse; the node the
    // host is given must still be the workspace element.
    TOruRef<IVxlMap> other(
        parseMap(mapWith("<SHAPEWORKSPACE name=\"x\" directory=\"/nowhere\" />")));
    // The parser is released as well, so nothing of the test keeps the first document alive any
    // more.
    parser.reset();
    TOruRef<CVxlWorkspace> ws(list->getWorkspace(0));
    // The workspace is now held by the test alone, and it must still have its node and its
    // controller without the list.
    list.reset();
    // Connecting passes the node to the host, which reads the directory from it; a node that had
    // gone with its document would fail here.
    ASSERT_TRUE(ws->connect());
    TOruRef<IOruDataset> lakes(ws->getOruDataset(ustr(kLakesDataset)));
    EXPECT_TRUE(lakes);
}

// ---- service information ---------------------------------------------------

TEST_F(WorkspacesTest, DatasetInfoOfARealShapefile) {
    TOruRef<CVxlWorkspace> ws(shapeWorkspace());
    ASSERT_TRUE(ws);
    double box[4];
    // The expected numbers come straight from the file, by a path independent of the code under
    // test.
    ASSERT_TRUE(shpBox(fixturesDir() + "/" + kLakesDataset + ".shp", box));

    // The envelope's maxima are its minima plus width and height.
    double maxx = box[0] + (box[2] - box[0]);
    // Adding the difference back can change the last bits of a double, and with 25 decimals such a
    // change would show. The expected value is therefore computed the same way instead of using
    // the file's maximum directly.
    double maxy = box[1] + (box[3] - box[1]);
    // All fields in the order in which they are written: those of the data source first, the two
    // pseudo fields with their negative types at the end. The selection further down picks from
    // this array by index.
    const std::string fields[] = {
        "<FIELD name=\"SCALERANK\" type=\"8\" size=\"10\" precision=\"0\" />\r\n",
        "<FIELD name=\"FEATURECLA\" type=\"12\" size=\"32\" precision=\"0\" />\r\n",
        "<FIELD name=\"NAME\" type=\"12\" size=\"254\" precision=\"0\" />\r\n",
        "<FIELD name=\"NAME_ALT\" type=\"12\" size=\"254\" precision=\"0\" />\r\n",
        "<FIELD name=\"ADMIN\" type=\"12\" size=\"50\" precision=\"0\" />\r\n",
        "<FIELD name=\"#SHAPE#\" type=\"-98\" size=\"0\" precision=\"0\" />\r\n",
        "<FIELD name=\"#ID#\" type=\"-99\" size=\"16\" precision=\"0\" />\r\n",
    };

    COruUString out;
    // The two flags ask for the envelope and for the fields. Both are set here; the next call
    // turns the envelope off, and the one for the cities turns the fields off.
    ASSERT_TRUE(ws->getDatasetInfo(ustr(kLakesDataset), out, ORU_FEATURE_AREA, nullptr, nullptr,
                                   nullptr, true, true, nullptr));
    std::string all;
    for (const std::string& f : fields)
        all += f;
    EXPECT_EQ(utf8(out), "<FCLASS type=\"polygon\">\r\n" + printed(box[0], box[1], maxx, maxy) +
                             all + "</FCLASS>\r\n");

    // Only the pseudo fields and the named ones (letter case ignored), in the
    // data source's order.
    COruUString some;
    // The names are asked for in the opposite order to the data source. The text still has
    // SCALERANK before NAME, followed by the two pseudo fields that were not named at all.
    COruUString subfields(u"name SCALERANK");
    ASSERT_TRUE(ws->getDatasetInfo(ustr(kLakesDataset), some, ORU_FEATURE_AREA, nullptr, nullptr,
                                   nullptr, false, true, &subfields));
    EXPECT_EQ(utf8(some), "<FCLASS type=\"polygon\">\r\n" + fields[0] + fields[2] + fields[5] +
                              fields[6] + "</FCLASS>\r\n");

    // The point layer, its envelope in the service's own system (equal).
    COruUString cities;
    TOruRef<COruCoordSys> wgs(new COruCoordSys);
    // The layer is in the same system, so the envelope must come out with the very digits of the
    // file; even a harmless projection would change some of them.
    ASSERT_TRUE(wgs->setCoordSysID(4326));
    ASSERT_TRUE(ws->getDatasetInfo(ustr(kCitiesDataset), cities, ORU_FEATURE_POINT, nullptr,
                                   nullptr, wgs.get(), true, false, nullptr));
    ASSERT_TRUE(shpBox(fixturesDir() + "/" + kCitiesDataset + ".shp", box));
    EXPECT_EQ(utf8(cities),
              "<FCLASS type=\"point\">\r\n" +
                  printed(box[0], box[1], box[0] + (box[2] - box[0]), box[1] + (box[3] - box[1])) +
                  "</FCLASS>\r\n");
}

TEST_F(WorkspacesTest, DatasetInfoNeedsAConnectionAndAKnownDataset) {
    TOruRef<CVxlWorkspaces> list(listOf(shapeWorkspaceXml("shp")));
    TOruRef<CVxlWorkspace> ws(list->getWorkspace(0));
    // Starts with a text of its own, to show that failed calls neither clear the output nor add to
    // it.
    COruUString out(u"x");
    EXPECT_FALSE(ws->getDatasetInfo(ustr(kLakesDataset), out, ORU_FEATURE_AREA, nullptr, nullptr,
                                    nullptr, true, true, nullptr));
    // The same call is now tried with a connection, so the failure that follows can only come from
    // the unknown dataset name.
    ASSERT_TRUE(ws->connect());
    EXPECT_FALSE(ws->getDatasetInfo(ustr("no_such_layer"), out, ORU_FEATURE_AREA, nullptr, nullptr,
                                    nullptr, true, true, nullptr));
    EXPECT_EQ(utf8(out), "x");
}

TEST_F(WorkspacesTest, FeatureDatasetWritesTheClassesOfTheType) {
    TOruRef<MemWorkspace> mem(new MemWorkspace("mem"));
    TOruRef<MemFeatureDataset> layer(new MemFeatureDataset("roads"));
    // The two line classes stand apart from each other, with another type between them, so that
    // stopping after the first match would be noticed.
    const struct {
        const char* name;
        OruFeatureType type;
    } classes[] = {{"pts", ORU_FEATURE_POINT},
                   {"lines1", ORU_FEATURE_LINE},
                   {"areas", ORU_FEATURE_AREA},
                   {"lines2", ORU_FEATURE_LINE}};
    for (const auto& c : classes) {
        TOruRef<MemFeatureClass> fc(new MemFeatureClass(c.name, c.type));
        // The only field has the name of its class, so the written text shows which classes were
        // taken and in what order.
        fc->addField(c.name, IOruField::TYPE_INTEGER, 4);
        layer->addFeatureClass(fc.get());
    }
    mem->addDataset(layer.get());
    controller->addMemWorkspace("mem", mem.get());
    TOruRef<CVxlWorkspaces> list(listOf("<MEMWORKSPACE name=\"mem\" />"));
    TOruRef<CVxlWorkspace> ws(list->getWorkspace(0));
    ASSERT_TRUE(ws->connect());

    COruUString out;
    // The dataset is found despite the letter case. An envelope is asked for, but these classes
    // were given neither a coordinate system nor an extent, so none is written.
    ASSERT_TRUE(ws->getDatasetInfo(ustr("ROADS"), out, ORU_FEATURE_LINE, nullptr, nullptr, nullptr,
                                   true, true, nullptr));
    EXPECT_EQ(utf8(out), "<FCLASS type=\"line\">\r\n"
                         "<FIELD name=\"lines1\" type=\"4\" size=\"4\" precision=\"0\" />\r\n"
                         "</FCLASS>\r\n"
                         "<FCLASS type=\"line\">\r\n"
                         "<FIELD name=\"lines2\" type=\"4\" size=\"4\" precision=\"0\" />\r\n"
                         "</FCLASS>\r\n");
    // Nothing of the type: nothing written, still a success.
    COruUString none;
    // None of the four classes has this type, so the result is empty text with the answer true,
    // which differs from the false given for an unknown dataset.
    EXPECT_TRUE(ws->getDatasetInfo(ustr("roads"), none, ORU_FEATURE_UNKNOWN, nullptr, nullptr,
                                   nullptr, true, true, nullptr));
    EXPECT_EQ(utf8(none), "");
}

TEST_F(WorkspacesTest, FeatureTypeNames) {
    // Numbers outside the three known types, be it 0 or 7, are written as "unknown" and do not
    // make the call fail.
    const struct {
        int type;
        const char* text;
    } cases[] = {{1, "point"}, {2, "line"}, {3, "polygon"}, {0, "unknown"}, {7, "unknown"}};
    TOruRef<MemFeatureClass> fc(new MemFeatureClass("t", ORU_FEATURE_POINT));
    for (const auto& c : cases) {
        COruUString out;
        // The name follows the type passed in and not the type of the class, which is a point
        // class in each case. No workspace is needed, since the function is static.
        EXPECT_TRUE(CVxlWorkspace::getFeatureClassInfo(out, fc.get(),
                                                       static_cast<OruFeatureType>(c.type), nullptr,
                                                       nullptr, nullptr, true, true, nullptr));
        EXPECT_EQ(utf8(out), std::string("<FCLASS type=\"") + c.text + "\">\r\n</FCLASS>\r\n");
    }
}

TEST_F(WorkspacesTest, NoEnvelopeWithoutCoordinateSystemOrExtent) {
    TOruRef<MemFeatureClass> fc(new MemFeatureClass("t", ORU_FEATURE_POINT));
    // The extent is there but the coordinate system is not. An envelope whose system is unknown is
    // left out, and the rest of the element is still written.
    fc->setExtent(0, 0, 1, 1);
    COruUString out;
    CVxlWorkspace::getFeatureClassInfo(out, fc.get(), ORU_FEATURE_POINT, nullptr, nullptr, nullptr,
                                       true, false, nullptr);
    EXPECT_EQ(utf8(out), "<FCLASS type=\"point\">\r\n</FCLASS>\r\n");

    // Now the other way round: the system is known and the extent is gone.
    fc->clearExtent();
    ASSERT_TRUE(fc->setCoordSysId(4326));
    COruUString noExtent;
    CVxlWorkspace::getFeatureClassInfo(noExtent, fc.get(), ORU_FEATURE_POINT, nullptr, nullptr,
                                       nullptr, true, false, nullptr);
    EXPECT_EQ(utf8(noExtent), "<FCLASS type=\"point\">\r\n</FCLASS>\r\n");
}

TEST_F(WorkspacesTest, EnvelopeKeepsEveryDigitWithoutAFormat) {
    // Values whose "%.25f" text is far longer than any fixed line buffer.
    const double cases[][4] = {
        {-180, -90, 180, 90}, {-1e300, -2.5e200, 1e300, 3.75e250}, {0.1, 1e-30, 0.3, 12345678.9}};
    for (const auto& c : cases) {
        // A new class for each case, so no extent carries over from the one before.
        TOruRef<MemFeatureClass> fc(new MemFeatureClass("t", ORU_FEATURE_AREA));
        ASSERT_TRUE(fc->setCoordSysId(4326));
        fc->setExtent(c[0], c[1], c[2], c[3]);
        COruUString out;
        CVxlWorkspace::getFeatureClassInfo(out, fc.get(), ORU_FEATURE_AREA, nullptr, nullptr,
                                           nullptr, true, false, nullptr);
        TOruRef<IOruEnvelope> env(fc->getExtent());
        // The maxima are computed from the envelope as the writer sees it, with the rounding of
        // the addition included. For widths near 2e300 or minima near 1e-30 the sum need not be
        // the number that was set.
        double maxx = env->getMinX() + env->getWidth();
        double maxy = env->getMinY() + env->getHeight();
        EXPECT_EQ(utf8(out), "<FCLASS type=\"polygon\">\r\n" +
                                 printed(env->getMinX(), env->getMinY(), maxx, maxy) +
                                 "</FCLASS>\r\n");
        // In the large case -1e300 and 1e300 have 301 digits each before the point, so these two
        // values alone come to more than 600 characters.
        EXPECT_GT(out.length(), c[2] > 1e100 ? 600 : 100);
    }
}

TEST_F(WorkspacesTest, EnvelopeWithANumberFormat) {
    UErrorCode status = U_ZERO_ERROR;
    // The pattern allows up to three decimals and writes no needless zeros: 40 stays "40" and
    // 30.125 keeps all its digits. The US symbols fix the decimal point, which would otherwise
    // depend on the default locale of the machine.
    icu::DecimalFormat format(icu::UnicodeString(u"0.###"),
                              icu::DecimalFormatSymbols(icu::Locale::getUS(), status), status);
    // One status serves both the symbols and the format; a failure in either stops the test before
    // the format is used.
    ASSERT_TRUE(U_SUCCESS(status));
    TOruRef<MemFeatureClass> fc(new MemFeatureClass("t", ORU_FEATURE_AREA));
    ASSERT_TRUE(fc->setCoordSysId(4326));
    fc->setExtent(-10.5, -20.25, 30.125, 40);
    COruUString out;
    CVxlWorkspace::getFeatureClassInfo(out, fc.get(), ORU_FEATURE_AREA, nullptr, &format, nullptr,
                                       true, false, nullptr);
    EXPECT_EQ(utf8(out),
              "<FCLASS type=\"polygon\">\r\n"
              "<ENVELOPE minx=\"-10.5\" miny=\"-20.25\" maxx=\"30.125\" maxy=\"40\" />\r\n"
              "</FCLASS>\r\n");
}

TEST_F(WorkspacesTest, ReprojectEnvelope) {
    TOruRef<MemFeatureClass> fc(new MemFeatureClass("t", ORU_FEATURE_AREA));
    fc->setExtent(10, 0, 20, 10);
    // Without a coordinate system on the class there is no envelope to give, even though the
    // extent is set.
    EXPECT_EQ(CVxlWorkspace::reprojectEnvelope(fc.get(), nullptr), nullptr); // no system
    ASSERT_TRUE(fc->setCoordSysId(4326));

    TOruRef<IOruEnvelope> extent(fc->getExtent());
    TOruRef<IOruEnvelope> same(CVxlWorkspace::reprojectEnvelope(fc.get(), nullptr));
    // With no target system the extent of the class itself comes back, as the same object with
    // another reference.
    EXPECT_EQ(same.get(), extent.get());
    TOruRef<COruCoordSys> wgs(new COruCoordSys);
    ASSERT_TRUE(wgs->setCoordSysID(4326));
    // The target is a separate object that is merely equal to the system of the class. That too
    // must return the extent itself, so the systems are compared by what they say and not by
    // address.
    TOruRef<IOruEnvelope> equal(CVxlWorkspace::reprojectEnvelope(fc.get(), wgs.get()));
    EXPECT_EQ(equal.get(), extent.get());

    TOruRef<COruCoordSys> merc(new COruCoordSys);
    ASSERT_TRUE(merc->setCoordSysID(3857));
    TOruRef<IOruEnvelope> projected(CVxlWorkspace::reprojectEnvelope(fc.get(), merc.get()));
    ASSERT_TRUE(projected);
    // A real projection has to make a new envelope, since the other one belongs to the class.
    EXPECT_NE(projected.get(), extent.get());
    // The radius and the factor from degrees to radians give the expected metres: x runs from
    // about 1113195 to 2226390, y from 0 to about 1118890. One metre of tolerance is allowed.
    const double r = 6378137.0, d = M_PI / 180;
    EXPECT_NEAR(projected->getMinX(), 10 * d * r, 1.0);
    EXPECT_NEAR(projected->getMinX() + projected->getWidth(), 20 * d * r, 1.0);
    EXPECT_NEAR(projected->getMinY(), 0, 1.0);
    EXPECT_NEAR(projected->getMinY() + projected->getHeight(),
                r * std::log(std::tan(M_PI / 4 + 10 * d / 2)), 1.0);
    // The feature class is not changed.
    EXPECT_EQ(extent->getMinX(), 10);
    // extent is the object that the class holds, so a projection done in place would show up here
    // as metres.
    EXPECT_EQ(extent->getWidth(), 10);
}

// ---- fields ---------------------------------------------------------------------

TEST_F(WorkspacesTest, FieldLine) {
    COruUString out;
    // After the name come type, size and precision. Each call appends its line, so the three lines
    // end up in one text.
    CVxlWorkspace::fillFieldInfo(out, ustr("POP_2020"), 8, 19, 11);
    CVxlWorkspace::fillFieldInfo(out, ustr("#ID#"), -99, 4, 0);
    // Quotes and angle brackets in a field name are escaped; a bare quote would end the attribute
    // early.
    CVxlWorkspace::fillFieldInfo(out, ustr("a\"b<c"), 12, 0, 0);
    EXPECT_EQ(utf8(out),
              "<FIELD name=\"POP_2020\" type=\"8\" size=\"19\" precision=\"11\" />\r\n"
              "<FIELD name=\"#ID#\" type=\"-99\" size=\"4\" precision=\"0\" />\r\n"
              "<FIELD name=\"a&quot;b&lt;c\" type=\"12\" size=\"0\" precision=\"0\" />\r\n");
}

TEST_F(WorkspacesTest, SubfieldsSelectFieldsOfTheClassAndOfJoinedTables) {
    TOruRef<MemFeatureClass> fc(new MemFeatureClass("cities", ORU_FEATURE_POINT));
    // The standard fields are #ID# and #SHAPE#; they are added first and therefore lead every list
    // below.
    fc->addStandardFields()
        ->addField("NAME", IOruField::TYPE_TEXT, 40)
        ->addField("POP", IOruField::TYPE_INTEGER, 9)
        ->addField("AREA", IOruField::TYPE_DOUBLE, 19, 8);
    TOruRef<MemFieldCollection> joined(new MemFieldCollection);
    // "Pop" repeats a field of the class in another letter case, to show that one requested name
    // selects from the class and from the joined table alike.
    joined->add("COUNTRY", IOruField::TYPE_TEXT, 30)->add("Pop", IOruField::TYPE_INTEGER, 9);
    TOruRef<COruObjectList> joins(new COruObjectList);
    joins->add(joined.get());

    // Runs the field writer and reduces its output to the field names, separated by blanks, so the
    // cases below can be compared as short strings.
    auto names = [&](const COruUString* subfields, COruObjectList* j) {
        COruUString out;
        CVxlWorkspace::getFieldsInfo(out, fc.get(), j, subfields);
        std::string text = utf8(out), list;
        for (size_t p = text.find("name=\""); p != std::string::npos;
             p = text.find("name=\"", p + 1)) {
            // The searched text is 6 characters long, so the value begins at p + 6 and its length
            // is e - p - 6.
            size_t e = text.find('"', p + 6);
            list += (list.empty() ? "" : " ") + text.substr(p + 6, e - p - 6);
        }
        return list;
    };
    // Three selections: the word for all fields in lower case, two names in reverse order with two
    // blanks between them, and a name that no table has.
    COruUString all(u"#all#"), two(u"pop  name"), none(u"nothing");
    // No field list at all means every field, and no joined tables means those of the class alone.
    EXPECT_EQ(names(nullptr, nullptr), "#ID# #SHAPE# NAME POP AREA");
    EXPECT_EQ(names(&all, joins.get()), "#ID# #SHAPE# NAME POP AREA COUNTRY Pop");
    // The order of the class wins over the order of the request, and the double blank does not
    // produce an empty name. The joined Pop follows after the fields of the class.
    EXPECT_EQ(names(&two, joins.get()), "#ID# #SHAPE# NAME POP Pop");
    // Nothing matches, yet the two pseudo fields are written in any case.
    EXPECT_EQ(names(&none, joins.get()), "#ID# #SHAPE#");

    // No field collection: nothing, the joined tables neither.
    fc->setNoFields(true);
    EXPECT_EQ(names(&all, joins.get()), "");
}

// ---- workspaces that come with a request ----------------------------------

TEST_F(WorkspacesTest, RequestWorkspacesReachOnlyWhatTheServiceAllows) {
    // The service side of the comparison: one file workspace and one engine workspace, against
    // which each request below is measured.
    TOruRef<CVxlWorkspaces> service(listOf(
        "<SHAPEWORKSPACE name=\"world\" directory=\"/data/world\" codepage=\"UTF-8\" />"
        "<ZELWORKSPACE name=\"db\" server=\"h\" instance=\"1\" user=\"u\" password=\"p\" />"));
    ASSERT_TRUE(service);
    // dynamicAllowed is the answer when the flag passed to the check is true, staticAllowed the
    // answer when it is false. In the second case name, tag and all attributes have to agree: one
    // that is missing, added or different is enough for a refusal, and only the name may differ in
    // letter case.
    const struct {
        const char* element;
        bool dynamicAllowed;
        bool staticAllowed;
    } cases[] = {
        // The service's own workspace, as written there (attribute order and
        // name case aside).
        {"<SHAPEWORKSPACE name=\"world\" directory=\"/data/world\" codepage=\"UTF-8\" />", true,
         true},
        {"<SHAPEWORKSPACE codepage=\"UTF-8\" directory=\"/data/world\" name=\"WORLD\" />", true,
         true},
        {"<ZELWORKSPACE name=\"db\" server=\"h\" instance=\"1\" user=\"u\" password=\"p\" />", true,
         true},
        // Another data source behind a known name.
        {"<SHAPEWORKSPACE name=\"world\" directory=\"/etc\" codepage=\"UTF-8\" />", true, false},
        {"<SHAPEWORKSPACE name=\"world\" directory=\"/data/world\" />", true, false},
        {"<SHAPEWORKSPACE name=\"world\" directory=\"/data/world\" codepage=\"UTF-8\" "
         "geoindexdir=\"/tmp\" />",
         true, false},
        {"<IMAGEWORKSPACE name=\"world\" directory=\"/data/world\" codepage=\"UTF-8\" />", true,
         false},
        {"<ZELWORKSPACE name=\"db\" server=\"evil\" instance=\"1\" user=\"u\" password=\"p\" />",
         true, false},
        {"<ZELWORKSPACE name=\"db\" server=\"h\" instance=\"1\" user=\"u\" password=\"guess\" />",
         true, false},
        // A name the service does not have.
        {"<SHAPEWORKSPACE name=\"mine\" directory=\"/data/world\" codepage=\"UTF-8\" />", true,
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.element);
        // The request is parsed as a list of its own, so what is compared are two separate
        // elements and not one shared object.
        TOruRef<CVxlWorkspaces> request(listOf(c.element));
        ASSERT_TRUE(request);
        TOruRef<CVxlWorkspace> ws(request->getWorkspace(0));
        // With the flag set, a workspace passes even when the service has nothing like it.
        EXPECT_EQ(service->allowsRequestWorkspace(ws.get(), true), c.dynamicAllowed);
        // Cleared after the first call, so that the count below belongs to the second call alone.
        messages->clear();
        EXPECT_EQ(service->allowsRequestWorkspace(ws.get(), false), c.staticAllowed);
        // A refusal logs one message and an accepted workspace logs none. The count is taken
        // before the list form of the check runs, since that may log again.
        EXPECT_EQ(messages->count("msgWSNOTALLOWED"), c.staticAllowed ? 0 : 1);
        // For a list with a single entry the answer must be the same as for the entry itself.
        EXPECT_EQ(service->allowsRequestWorkspaces(request.get(), false), c.staticAllowed);
    }
    // A missing workspace is refused even with the flag set, whereas a missing list is accepted
    // even without it: a request that brings no workspaces has nothing to refuse.
    EXPECT_FALSE(service->allowsRequestWorkspace(nullptr, true));
    EXPECT_TRUE(service->allowsRequestWorkspaces(nullptr, false));

    // One refused workspace refuses the list.
    TOruRef<CVxlWorkspaces> mixed(
        listOf("<SHAPEWORKSPACE name=\"world\" directory=\"/data/world\" codepage=\"UTF-8\" />"
               "<SHAPEWORKSPACE name=\"other\" directory=\"/\" />"));
    // The first entry matches the service's own and the second does not, so the check has to go on
    // past an entry that it accepts.
    EXPECT_FALSE(service->allowsRequestWorkspaces(mixed.get(), false));
    // The same list passes once the flag is set, so it was the comparison with the service that
    // refused it before.
    EXPECT_TRUE(service->allowsRequestWorkspaces(mixed.get(), true));
}

} // namespace

/*
 * Builds what the style tests work on: a temporary styles directory, rows in memory, and geocoding
 * extensions and addresses obtained by parsing XML. StyleDir owns its directory from constructor
 * to destructor, and tests write style texts into it or copy the US files there before they load a
 * style. geoStyle() and address() wrap a fragment in a complete map or request and take the wanted
 * object out of the parsed result. They return null if that fails, so a caller has to check the
 * result before using it.
 */
#include "GCStyleTestKit.h"

#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <unistd.h>

#include "COruObjectList.h"
#include "COruRowImpl.h"
#include "COruString.h"
#include "COruVariant.h"
#include "CVxlGeoStyle.h"
#include "IVxlAddress.h"
#include "IVxlDocument.h"
#include "IVxlGetGeocode.h"
#include "IVxlLayer.h"
#include "IVxlMap.h"
#include "IVxlParser.h"

namespace gcstest {

std::string sourceDir() {
    const char* d = std::getenv("ORU_TEST_SOURCE_DIR");
    // Without the variable the path is relative, so the tests must then run from a directory
    // directly below the source directory.
    return d ? d : "..";
}

std::string rulesDir() {
    return sourceDir() + "/../ssa/location/mtch/rules";
}

StyleDir::StyleDir() {
    // mkdtemp replaces the six X in place, so this must be a writable array and not a pointer to a
    // literal. It returns null on failure, which leaves the path empty.
    char pattern[] = "/tmp/kellgcstyleXXXXXX";
    const char* d = mkdtemp(pattern);
    m_path = d ? d : "";
}

StyleDir::~StyleDir() {
    // An empty path means that no directory was made, so there is nothing to remove.
    if (m_path.empty())
        return;
    std::string cmd = "rm -rf '" + m_path + "'";
    // A failed removal does not fail the test.
    if (std::system(cmd.c_str()) != 0) {
    }
}

void StyleDir::write(const std::string& name, const std::string& text) const {
    // The temporary stream is closed at the end of this statement, so the text is on disk before a
    // test loads it. An existing file of that name is replaced.
    std::ofstream(file(name), std::ios::binary) << text;
}

namespace {

// Copies the entries of one directory without descending into subdirectories. If the directory
// cannot be opened nothing is copied, and the test fails later when it loads the style.
void gcsCopyDir(const std::string& from, const StyleDir& to) {
    DIR* d = opendir(from.c_str());
    if (!d)
        return;
    while (dirent* e = readdir(d)) {
        std::string n = e->d_name;
        if (n == "." || n == "..")
            continue;
        std::ifstream in(from + "/" + n, std::ios::binary);
        std::ofstream out(to.file(n), std::ios::binary);
        out << in.rdbuf();
    }
    closedir(d);
}

} // namespace

void StyleDir::copyUSStyles() const {
    // Both sets go into one directory because a style looks for its rule files beside itself. A
    // rule file replaces a style file of the same name.
    gcsCopyDir(sourceDir() + "/Styles", *this);
    gcsCopyDir(rulesDir(), *this);
}

std::string xmlAttr(const std::string& text) {
    std::string out;
    // A single pass over the input keeps the ampersand of a new entity from being escaped again:
    // a"b becomes a&quot;b.
    for (char c : text) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        case '\'':
            out += "&apos;";
            break;
        default:
            out += c;
        }
    }
    return out;
}

IOruRow* makeRow(const std::vector<std::pair<std::string, std::string>>& values) {
    TOruRef<vxltest::MemFieldCollection> fields(new vxltest::MemFieldCollection);
    TOruRef<COruVariantCollection> vals(
        new COruVariantCollection(static_cast<long>(values.size())));
    // Field i and value i describe the same column, so both collections are filled in the same
    // order.
    long i = 0;
    for (const auto& v : values) {
        fields->add(v.first, IOruField::Type(12), 254);
        TOruRef<COruVariant> value(new COruVariant(U(v.second)));
        vals->set(i++, value.get());
    }
    return new COruRowImpl(*fields.get(), *vals.get());
}

const char kUSGCFields[] = "<GCFIELD id=\"PreDir\" name=\"FEDIRP\" />"
                           "<GCFIELD id=\"PreType\" name=\"FEPRETYP\" />"
                           "<GCFIELD id=\"StreetName\" name=\"FENAME\" />"
                           "<GCFIELD id=\"StreetType\" name=\"FETYPE\" />"
                           "<GCFIELD id=\"SufDir\" name=\"FEDIRS\" />"
                           "<GCFIELD id=\"LeftFrom\" name=\"LFROMHN\" />"
                           "<GCFIELD id=\"LeftTo\" name=\"LTOHN\" />"
                           "<GCFIELD id=\"RightFrom\" name=\"RFROMHN\" />"
                           "<GCFIELD id=\"RightTo\" name=\"RTOHN\" />"
                           "<GCFIELD id=\"LeftZip\" name=\"ZIPL\" />"
                           "<GCFIELD id=\"RightZip\" name=\"ZIPR\" />";

TOruRef<CVxlGeoStyle> StyleTest::geoStyle(const std::string& gcstyleXml) {
    std::string layer = "<LAYER type=\"featureclass\" name=\"streets\" id=\"streets\">"
                        "<DATASET name=\"none\" type=\"line\" workspace=\"none\" />"
                        "<EXTENSION type=\"geocode\">" +
                        gcstyleXml + "</EXTENSION></LAYER>";
    // The extension is parsed as part of a whole map, so a test gets the node in the form the real
    // parser builds.
    TOruRef<IVxlMap> map(parseMap(mapWith("", layer)));
    if (!map)
        return {};
    // Only the first layer and its first extension are looked at, which are the ones written
    // above.
    TOruRef<COruObjectList> layers(map->getLayers());
    COruPosition* pos = layers->getHeadPosition();
    TOruRef<IOruObject> first(pos ? layers->getNext(pos) : nullptr);
    TOruRef<IVxlLayer> l =
        first ? oruQuery<IVxlLayer>(first.get(), VXL_IID_LAYER) : TOruRef<IVxlLayer>();
    if (!l) {
        ADD_FAILURE() << "no layer";
        return {};
    }
    TOruRef<COruObjectList> extensions(l->getExtensions());
    pos = extensions ? extensions->getHeadPosition() : nullptr;
    TOruRef<IOruObject> ext(pos ? extensions->getNext(pos) : nullptr);
    TOruRef<CVxlGeoStyle> style(new CVxlGeoStyle());
    if (!ext || !style->read(static_cast<IVxlObject*>(ext.get()))) {
        ADD_FAILURE() << "no geocoding extension";
        return {};
    }
    return style;
}

IVxlGetGeocode* StyleTest::parseGeocode(const std::string& requestXml) {
    COruString bytes(("<VELXML><REQUEST>" + requestXml + "</REQUEST></VELXML>").c_str());
    // Status 1 is success; any other value fails the test with the parser's message.
    int status = parser->parse(bytes);
    if (status != 1) {
        ADD_FAILURE() << "parse failed with " << status << ": " << utf8(*parser->getErrorMsg());
        return nullptr;
    }
    TOruRef<IVxlDocument> doc(parser->getDocument());
    if (!doc)
        return nullptr;
    return static_cast<IVxlGetGeocode*>(doc->queryInterface(9009));
}

IVxlAddress* StyleTest::address(const std::vector<std::pair<std::string, std::string>>& tags) {
    std::string xml = "<GET_GEOCODE><LAYER id=\"streets\" /><ADDRESS>";
    // Ids and values are escaped, so a test can pass quotes such as "Main". Order and repeated ids
    // are kept.
    for (const auto& t : tags)
        xml += "<GCTAG id=\"" + xmlAttr(t.first) + "\" value=\"" + xmlAttr(t.second) + "\" />";
    xml += "</ADDRESS></GET_GEOCODE>";
    TOruRef<IVxlGetGeocode> request(parseGeocode(xml));
    return request ? request->getAddress() : nullptr;
}

} // namespace gcstest

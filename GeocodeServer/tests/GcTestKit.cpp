/*
 * Builds the XML that tests send to the geocoding service, prepares the files it works on and
 * turns its replies back into plain values. Directories, style copies and indexes come first,
 * since the map texts name those paths; the request builders then nest their strings inside
 * velxml(). Proxy feeds such a request to the component and gathers the reply in a MemoryOutput,
 * whose text readAnswer() scans by plain string search. Fixture, style and program locations come
 * from environment variables.
 */
#include "GcTestKit.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

#include "COruString.h"
#include "HostDoubles.h"
#include "IOruServerRequestStream.h"

namespace gctest {

namespace fs = std::filesystem;

// An unset variable and an empty one give the same result, so callers test with empty().
std::string env(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

std::string fixtures() {
    return env("KELLINS_FIXTURES");
}

Dir::Dir() {
    // mkdtemp() overwrites the X characters in place, so this has to be a writable array and not a
    // pointer to a literal.
    char pattern[] = "/tmp/kellgcsvcXXXXXX";
    const char* made = mkdtemp(pattern);
    m_path = made ? made : "";
}

Dir::~Dir() {
    // The error_code overload keeps a failed removal from throwing out of the destructor. The path
    // is empty when mkdtemp() failed, and then there is nothing to remove.
    std::error_code ignored;
    if (!m_path.empty())
        fs::remove_all(m_path, ignored);
}

void Dir::write(const std::string& name, const std::string& text) const {
    std::ofstream(file(name), std::ios::binary) << text;
}

bool copyStyles(const std::string& directory) {
    std::error_code error;
    fs::create_directories(directory, error);
    if (error)
        return false;
    // Order matters: with overwrite_existing, a file from GCSVC_RULES replaces one of the same
    // name from Styles. Subdirectories are skipped.
    for (const std::string& from : {env("ORU_TEST_SOURCE_DIR") + "/Styles", env("GCSVC_RULES")}) {
        for (const fs::directory_entry& entry : fs::directory_iterator(from, error)) {
            if (!entry.is_regular_file())
                continue;
            fs::copy_file(entry.path(), fs::path(directory) / entry.path().filename(),
                          fs::copy_options::overwrite_existing, error);
            if (error)
                return false;
        }
        // Catches a source directory that could not be opened: the iterator then equals the end,
        // the loop body never runs and only the error code tells.
        if (error)
            return false;
    }
    return true;
}

// The extern declaration in the header gives this constant external linkage; a const at namespace
// scope would otherwise be local to this source.
const char* const kGcFields = "<GCFIELD id=\"PreDir\" name=\"FEDIRP\" />"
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

// Empty name or id leaves that attribute out altogether. The arguments are pasted in unescaped, so
// they must already be valid XML, and styleAttributes needs a leading space because it follows a
// closing quote directly.
std::string streetsLayer(const std::string& id, const std::string& name,
                         const std::string& styleAttributes, const std::string& style) {
    std::string layer = "<LAYER type=\"featureclass\"";
    if (!name.empty())
        layer += " name=\"" + name + "\"";
    if (!id.empty())
        layer += " id=\"" + id + "\"";
    return layer +
           "><DATASET name=\"meagher_streets\" type=\"line\" workspace=\"census\" />"
           "<EXTENSION type=\"geocode\"><GCSTYLE name=\"" +
           style + "\"" + styleAttributes + ">" + kGcFields + "</GCSTYLE></EXTENSION></LAYER>";
}

// As in streetsLayer(), workspaceAttributes must bring its own leading space. The properties land
// after the ENVELOPE, inside the same PROPERTIES element.
std::string censusMap(const std::string& indexDirectory, const std::string& layers,
                      const std::string& properties, const std::string& workspaceAttributes) {
    return "<MAP><PROPERTIES><ENVELOPE minx=\"-111.5\" miny=\"46.1\" maxx=\"-110.2\" "
           "maxy=\"47.0\" />" +
           properties + "</PROPERTIES><WORKSPACES><SHAPEWORKSPACE name=\"census\" directory=\"" +
           fixtures() + "\" geoindexdir=\"" + indexDirectory + "\"" + workspaceAttributes +
           " /></WORKSPACES>" + layers + "</MAP>";
}

std::string velxml(const std::string& inner) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><VELXML version=\"1.1\">" + inner +
           "</VELXML>";
}

std::string serviceCommand(const std::string& command, const std::string& name,
                           const std::string& map, const std::string& environment) {
    return velxml("<ADMIN><" + command + " name=\"" + name + "\"><CONFIG>" + environment + map +
                  "</CONFIG></" + command + "></ADMIN>");
}

// Unlike the attribute arguments of the map builders, attributes is given here without a leading
// space, which is added when it is not empty.
std::string geocodeRequest(const std::string& layerId, const std::string& street,
                           const std::string& zone, const std::string& attributes) {
    return velxml("<REQUEST><GET_GEOCODE" + (attributes.empty() ? "" : " " + attributes) +
                  "><LAYER id=\"" + layerId + "\" /><ADDRESS><GCTAG id=\"STREET\" value=\"" +
                  street + "\" /><GCTAG id=\"ZONE\" value=\"" + zone +
                  "\" /></ADDRESS></GET_GEOCODE></REQUEST>");
}

bool buildIndexes(const std::string& indexDirectory, std::string& log) {
    const std::string program = env("KELLINDXB");
    if (program.empty()) {
        log = "KELLINDXB is not set";
        return false;
    }
    std::error_code error;
    fs::create_directories(indexDirectory, error);
    // The map and the output go beside the index directory, not into it: for /tmp/a/idx they land
    // in /tmp/a. Index directories with the same parent therefore share these two files.
    const std::string map = indexDirectory + "/../kellindxb-map.xml";
    // The temporary stream is closed at the end of this statement, so the map is completely on
    // disk before the program starts.
    std::ofstream(map, std::ios::binary)
        << velxml("<CONFIG>" + censusMap(indexDirectory, streetsLayer("streets")) + "</CONFIG>");
    const std::string out = indexDirectory + "/../kellindxb.out";
    // Single quotes keep spaces in the paths intact, but a path must not contain a single quote
    // itself. Input from /dev/null gives the program an immediate end of file instead of letting
    // it wait on the terminal.
    const std::string command =
        "'" + program + "' '" + map + "' streets > '" + out + "' 2>&1 < /dev/null";
    const int status = std::system(command.c_str());
    std::ifstream in(out, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    log = text.str();
    return status == 0;
}

// ---- answers -------------------------------------------------------------------

namespace {

// Returns the value of the first name="..." that starts in [from, to), or an empty string when
// there is none. Only the start is checked against to; the closing quote is searched without that
// limit.
std::string gcAttribute(const std::string& text, std::size_t from, std::size_t to,
                        const std::string& name) {
    const std::string key = name + "=\"";
    std::size_t at = text.find(key, from);
    if (at == std::string::npos || at >= to)
        return "";
    at += key.size();
    const std::size_t end = text.find('"', at);
    return end == std::string::npos ? "" : text.substr(at, end - at);
}

} // namespace

Answer readAnswer(const std::string& body) {
    Answer answer;
    std::size_t error = body.find("<ERROR");
    if (error != std::string::npos) {
        const std::size_t start = body.find('>', error);
        const std::size_t end = body.find("</ERROR>", error);
        // Element text wins over the attribute. <ERROR>bad</ERROR> gives "bad", while <ERROR
        // message="bad" /> has no closing tag and falls back to the message.
        if (start != std::string::npos && end != std::string::npos && start < end)
            answer.error = body.substr(start + 1, end - start - 1);
        else
            answer.error = gcAttribute(body, error, body.size(), "message");
    }
    std::size_t at = 0;
    // The trailing space in the pattern keeps longer tag names such as FEATURES from matching. A
    // feature without its closing tag ends the loop and is dropped.
    while ((at = body.find("<FEATURE ", at)) != std::string::npos) {
        const std::size_t end = body.find("</FEATURE>", at);
        if (end == std::string::npos)
            break;
        Candidate c;
        c.featureId = std::atoi(gcAttribute(body, at, end, "featureid").c_str());
        const std::size_t score = body.find("name=\"SCORE\"", at);
        // npos is the largest size_t, so this one comparison rejects both a missing field and one
        // belonging to a later feature; score then stays -1. The valuestring is searched from the
        // name onwards, so it has to follow it.
        if (score < end)
            c.score = std::atoi(gcAttribute(body, score, end, "valuestring").c_str());
        const std::size_t address = body.find("name=\"ADDRESSFOUND\"", at);
        if (address < end)
            c.address = gcAttribute(body, address, end, "valuestring");
        const std::size_t point = body.find("<POINT ", at);
        if (point < end) {
            c.hasPoint = true;
            c.x = std::strtod(gcAttribute(body, point, end, "x").c_str(), nullptr);
            c.y = std::strtod(gcAttribute(body, point, end, "y").c_str(), nullptr);
        }
        answer.candidates.push_back(c);
        at = end;
    }
    const std::size_t count = body.find("<GCCOUNT");
    if (count != std::string::npos)
        answer.count = std::atoi(gcAttribute(body, count, body.size(), "count").c_str());
    return answer;
}

// ---- the host's objects ----------------------------------------------------------

int MemoryOutput::write(const COruString& text) {
    return write(static_cast<const char*>(text));
}

// A null pointer adds nothing and still reports success. The member needs this-> because the
// parameter hides it.
int MemoryOutput::write(const char* text) {
    if (text)
        this->text += text;
    return 1;
}

// Takes the length as given, so zero bytes inside the data are kept.
int MemoryOutput::write(const void* bytes, unsigned long length) {
    this->text.append(static_cast<const char*>(bytes), length);
    return 1;
}

int MemoryOutput::finish() {
    // Counted rather than flagged, so a test can tell one call from several.
    ++finished;
    return 1;
}

Proxy::Proxy(const std::string& request, const std::string& service)
    : output(new MemoryOutput()), m_request(request), m_service(service) {}

Proxy::~Proxy() = default;

IOruServerRequestStream* Proxy::getInputStream() {
    return new hosttest::RequestText(m_request);
}

// Hands out the object held in output, so a test can read the text there after the request.
IOruServerOutputStream* Proxy::getOutputStream() {
    return oruWithRef(output.get());
}

void Proxy::getCapabilities(COruUString& capabilities) {
    capabilities.setUTF8String(this->capabilities.c_str());
}

// A key stored with an empty value still counts as set and returns 1; for an unknown key value is
// left untouched. The key must not be null, as it is converted to std::string for the lookup.
int Proxy::getSetting(const char* key, COruUString& value) {
    auto it = settings.find(key);
    if (it == settings.end())
        return 0;
    value.setUTF8String(it->second.c_str());
    return 1;
}

int Proxy::getLocale(COruUString& language, COruUString& country, COruUString& variant) {
    // The language alone decides: without it the arguments stay unchanged, while an empty country
    // is passed on with a result of 1.
    if (this->language.empty())
        return 0;
    language.setUTF8String(this->language.c_str());
    country.setUTF8String(this->country.c_str());
    variant.remove();
    return 1;
}

int Proxy::getServiceName(COruUString& name) {
    // The name is written even when it is empty; only the result of 0 marks it as absent.
    name.setUTF8String(m_service.c_str());
    return m_service.empty() ? 0 : 1;
}

} // namespace gctest

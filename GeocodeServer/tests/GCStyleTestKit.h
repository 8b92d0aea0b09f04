#pragma once

// Test kit of the geocoding styles and requests: a styles directory in a
// temporary place (with the service's US styles and the matching engine's
// US rule files, or with style texts of a test), rows held in memory,
// geocoding extensions (GCSTYLE with GCFIELDs) and GET_GEOCODE requests
// parsed by the real request parser.

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "COruUString.h"
#include "IOruRow.h"
#include "OruObjectImpl.h"
#include "VxlModelTestKit.h"

class CVxlGeoStyle;
class IVxlAddress;
class IVxlGetGeocode;

namespace gcstest {

// The repository's source directory of the service (GeocodeServer).
std::string sourceDir();
// The matching engine's US rule files.
std::string rulesDir();

// A temporary directory, removed with its files.
class StyleDir {
  public:
    StyleDir();
    ~StyleDir();
    StyleDir(const StyleDir&) = delete;
    StyleDir& operator=(const StyleDir&) = delete;
    const std::string& path() const { return m_path; }
    std::string file(const std::string& name) const { return m_path + "/" + name; }
    void write(const std::string& name, const std::string& text) const;
    // Copies the service's styles and the engine's US rule files here.
    void copyUSStyles() const;

  private:
    std::string m_path;
};

// The text as an XML attribute value (the five special characters as
// entities).
std::string xmlAttr(const std::string& text);

// A row of text fields (name, value) held in memory (one reference for
// the caller).
IOruRow* makeRow(const std::vector<std::pair<std::string, std::string>>& values);

// The GCFIELD entries of the US street style bound to the census fields.
extern const char kUSGCFields[];

// Fixture: Xerces, the real parser, a fake controller and a message
// recorder (from the service model's kit).
class StyleTest : public vxltest::VxlModelTest {
  protected:
    // The geocoding style node of a GCSTYLE element (reference for the
    // caller), parsed as the extension of a layer.
    TOruRef<CVxlGeoStyle> geoStyle(const std::string& gcstyleXml);
    // A parsed GET_GEOCODE request (reference for the caller).
    IVxlGetGeocode* parseGeocode(const std::string& requestXml);
    // The ADDRESS of a request made of the tags (id, value) (reference for
    // the caller).
    IVxlAddress* address(const std::vector<std::pair<std::string, std::string>>& tags);
};

} // namespace gcstest

#pragma once

// Test kit of the extract service: the fixtures, Xerces started for the
// in-process parser, a host controller that makes shapefile workspaces, the
// outside readers (GDAL for shapefiles, also inside zip archives, and
// "unzip -t"), and small file helpers.

#include <string>
#include <vector>

#include "IOruServerController.h"
#include "OruObjectImpl.h"

class IOruErrorHandler;
class IOruFeatureClass;
class IVxlDocument;

namespace extest {

// The fixtures directory (no trailing slash).
std::string fixtures();

// Xerces started for the life of the object (the host does it for the
// components it loads; tests that parse in process do it themselves).
class XercesScope {
  public:
    XercesScope();
    ~XercesScope();
    XercesScope(const XercesScope&) = delete;
    XercesScope& operator=(const XercesScope&) = delete;
};

// A host controller that makes shapefile workspaces of SHAPEWORKSPACE
// elements (their directory attribute, as is) and nothing else.
class ShapeController : public TOruObject<IOruServerController>, public COruAllocated {
  public:
    IOruWorkspace* createWorkspace(const COruUString& tagName,
                                   XERCES_CPP_NAMESPACE::DOMNode* element) override;
    void getInstallPath(COruUString& path) override;
};

// Records the messages of the process-wide error handler while it lives
// (the catalogue texts are not looked up: getMsg gives the key).
class MessageLog {
  public:
    MessageLog();
    ~MessageLog();
    MessageLog(const MessageLog&) = delete;
    MessageLog& operator=(const MessageLog&) = delete;
    struct Message {
        int level;
        std::string key;
        std::vector<std::string> args;
    };
    // The messages of that key, in order.
    std::vector<Message> withKey(const std::string& key) const;

  private:
    struct Handler;
    TOruRef<Handler> m_handler;
    IOruErrorHandler* m_previous;
};

// The feature class of a fixture shapefile (one reference), or null.
IOruFeatureClass* fixtureFeatureClass(const std::string& name);

// The number of features the data source's own search of a fixture finds
// with the rectangle as an area filter.
int searchCount(const std::string& dataset, double minx, double miny, double maxx, double maxy);

// Parses a VelXML text in process (request output allowed or not); the
// document with one reference, or null.
IVxlDocument* parseDocument(const std::string& text, bool allowOutput = false);

// What GDAL reads of one vector layer.
struct OgrField {
    std::string name;
    char type = 0; // 'S' string, 'I' integer, 'R' real, 'D' date, 'L' other
    int width = 0;
    int precision = 0;
};
struct OgrFeature {
    std::vector<std::string> text; // each field as text ("" when unset)
    std::vector<bool> set;
    std::string wkt; // "" without geometry
    double area = 0, length = 0;
    double minx = 0, miny = 0, maxx = 0, maxy = 0;
};
struct OgrLayer {
    bool ok = false;
    std::string error;
    std::string geometryType; // OGR's name of the layer's geometry type
    std::string srsWkt;       // "" without a coordinate system
    std::vector<OgrField> fields;
    std::vector<OgrFeature> features;
    int fieldIndex(const std::string& name) const;
};
// Reads layer 0 of a data source (a path, or "/vsizip/<archive>/<file>").
// `where` and the rectangle (used when minx < maxx) filter as GDAL does.
OgrLayer ogrRead(const std::string& path, const std::string& where = "", double minx = 0,
                 double miny = 0, double maxx = 0, double maxy = 0);
// The entry names of a zip archive, as GDAL lists them.
std::vector<std::string> zipEntries(const std::string& archive);
// Projects (lon, lat) from EPSG:4326 into EPSG:3857 with GDAL's OSR.
bool ogrToWebMercator(double& x, double& y);

// Runs a program (found on PATH) with its arguments: its exit status and
// what it wrote on both streams.
int runProgram(const std::vector<std::string>& args, std::string& output);
// "unzip -t -q <archive>": its exit status and output.
int unzipTest(const std::string& archive, std::string& output);
// What "ogrinfo -ro -so -al <path>" prints ("" when it fails).
std::string ogrinfoSummary(const std::string& path);

std::string readFile(const std::string& path);
bool fileExists(const std::string& path);
// The names in a directory (no "." and ".."), sorted.
std::vector<std::string> listDir(const std::string& path);
// Octal permission bits of a path, -1 when it does not exist.
int permissions(const std::string& path);

} // namespace extest

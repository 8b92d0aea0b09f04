/*
 * Supports the extract tests from two sides: it opens, searches and parses fixtures with the
 * program's own classes, and it reads the results back with GDAL, unzip and ogrinfo, so that the
 * program isn't checked only against itself. ShapeController creates the shapefile workspaces a
 * service asks for, and MessageLog takes the place of the process's error handler while it lives.
 * Interface pointers that are returned bare carry a reference the caller has to hold. Failures are
 * told by the result, such as null, -1, an empty value or an unset ok, so callers must look at it.
 */
#include "ExtractTestKit.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cpl_conv.h>
#include <cpl_string.h>
#include <cpl_vsi.h>
#include <gdal.h>
#include <ogr_api.h>
#include <ogr_srs_api.h>
#include <xercesc/dom/DOMElement.hpp>
#include <xercesc/util/PlatformUtils.hpp>

#include <unicode/fmtable.h>

#include "COruSpatialFilterImpl.h"
#include "COruSpatialQueryImpl.h"
#include "COruString.h"
#include "COruUString.h"
#include "CShpWorkspaceImpl.h"
#include "ExtentES.h"
#include "IOruCursor.h"
#include "IOruDataset.h"
#include "IOruErrorHandler.h"
#include "IOruFeatureClass.h"
#include "IOruPolygon.h"
#include "IOruRow.h"
#include "IVxlDocument.h"
#include "IVxlParser.h"
#include "OruDataIds.h"
#include "PropertiesES.h"
#include "kellutil.h"

namespace extest {

// Without the variable the path is relative, so the tests then have to be started in the source
// directory.
std::string fixtures() {
    const char* dir = std::getenv("ORU_TEST_SOURCE_DIR");
    return std::string(dir ? dir : ".") + "/tests/fixtures";
}

// Xerces counts these calls, so scopes may be nested as long as each start has its end. Parsed
// documents must be gone before the last one ends.
XercesScope::XercesScope() {
    xercesc::XMLPlatformUtils::Initialize();
}

XercesScope::~XercesScope() {
    xercesc::XMLPlatformUtils::Terminate();
}

IOruWorkspace* ShapeController::createWorkspace(const COruUString& tagName,
                                                XERCES_CPP_NAMESPACE::DOMNode* node) {
    // The type of the node is checked before the cast to an element below, which would be
    // undefined for any other node. Other workspace tags give null.
    if (!node || node->getNodeType() != xercesc::DOMNode::ELEMENT_NODE ||
        !tagName.isEqualTo(COruUString(u"SHAPEWORKSPACE")))
        return nullptr;
    auto* element = static_cast<xercesc::DOMElement*>(node);
    const XMLCh* name = element->getAttribute(u"name");
    const XMLCh* directory = element->getAttribute(u"directory");
    const XMLCh* codePage = element->getAttribute(u"codepage");
    // Xerces returns an empty string for an attribute that is absent, so the second test covers
    // both a missing and an empty directory. Name and code page may be empty.
    if (!directory || !*directory)
        return nullptr;
    return new CShpWorkspaceImpl(COruUString(name ? name : u""), COruUString(directory),
                                 COruUString(codePage ? codePage : u""), 0, 0);
}

void ShapeController::getInstallPath(COruUString& path) {
    path = COruUString(u"/tmp");
}

// Stores messages instead of showing them, with their arguments turned into text so that nothing
// has to outlive the call.
struct MessageLog::Handler : public TOruObject<IOruErrorHandler>, public COruAllocated {
    static std::string text(Formattable* f) {
        if (!f)
            return std::string();
        switch (f->getType()) {
        case Formattable::kString: {
            icu::UnicodeString s;
            f->getString(s);
            std::string out;
            s.toUTF8String(out);
            return out;
        }
        case Formattable::kLong:
            return std::to_string(f->getLong());
        case Formattable::kInt64:
            return std::to_string(f->getInt64());
        // Written with six decimals, so 1.5 is stored as "1.500000".
        case Formattable::kDouble:
            return std::to_string(f->getDouble());
        default:
            return "?";
        }
    }
    // Finished text is stored under an empty key as the only argument, which is where withKey("")
    // finds it.
    void printMsg(int level, const COruUString& text) override {
        messages.push_back({level, std::string(), {text.toUTF8()}});
    }
    void printMsg(int level, const char*, const char* key, Formattable* first, Formattable* second,
                  Formattable* third) override {
        Message m{level, key ? key : "", {}};
        // Null arguments are left out and the rest move up: with a first and a third argument
        // only, the third is stored at index 1.
        for (Formattable* f : {first, second, third})
            if (f)
                m.args.push_back(text(f));
        messages.push_back(m);
    }
    void sendMsg(const char* bundle, const char* key, Formattable* first, Formattable* second,
                 Formattable* third) override {
        // These calls have no level of their own, so -1 marks a message sent and -2, below, a
        // warning.
        printMsg(-1, bundle, key, first, second, third);
    }
    void sendWarning(const char* bundle, const char* key, Formattable* first, Formattable* second,
                     Formattable* third) override {
        printMsg(-2, bundle, key, first, second, third);
    }
    // The key itself serves as the message, so answers written while a log is in place contain
    // keys and no catalogue text.
    int getMsg(COruUString& out, const char*, const char* key, Formattable*, Formattable*,
               Formattable*) override {
        out.setUTF8String(key ? key : "");
        return 1;
    }
    std::vector<Message> messages;
};

// The handler in place is remembered before it is replaced, and the destructor puts it back.
// Nested logs must therefore end in the reverse order of their making.
MessageLog::MessageLog() : m_handler(new Handler()), m_previous(g_pOruErrorHandler) {
    g_pOruErrorHandler = m_handler.get();
}

MessageLog::~MessageLog() {
    g_pOruErrorHandler = m_previous;
}

std::vector<MessageLog::Message> MessageLog::withKey(const std::string& key) const {
    std::vector<Message> out;
    for (const Message& m : m_handler->messages)
        if (m.key == key)
            out.push_back(m);
    return out;
}

IOruFeatureClass* fixtureFeatureClass(const std::string& name) {
    COruUString dir;
    dir.setUTF8String(fixtures().c_str());
    TOruRef<CShpWorkspaceImpl> workspace(
        new CShpWorkspaceImpl(COruUString(u"fx"), dir, COruUString(), 0, 0));
    COruUString dataset;
    dataset.setUTF8String(name.c_str());
    TOruRef<IOruDataset> d(workspace->getDataset(dataset));
    // The holder gives up its reference without releasing it, so the caller now owns it. The
    // result may be null, as searchCount expects.
    return oruQuery<IOruFeatureClass>(d.get(), ORU_IID_FEATURECLASS).take();
}

// Returns -1 when the dataset can't be opened, which keeps that apart from 0, a search that found
// nothing.
int searchCount(const std::string& dataset, double minx, double miny, double maxx, double maxy) {
    TOruRef<IOruFeatureClass> fc(fixtureFeatureClass(dataset));
    if (!fc)
        return -1;
    TOruRef<COruSpatialQueryImpl> q(
        new COruSpatialQueryImpl(COruUString(u"#ALL#"), COruUString(), COruUString()));
    ExtentES extent(minx, miny, maxx, maxy);
    TOruRef<IOruPolygon> area(PropertiesES::makePolygon(&extent));
    TOruRef<COruSpatialFilterImpl> filter(new COruSpatialFilterImpl(*area.get(), 1));
    q->addSpatialFilter(filter.get());
    TOruRef<IOruCursor> cursor(fc->search(q.get()));
    int n = 0;
    while (cursor && cursor->hasMore()) {
        TOruRef<IOruRow> row(cursor->next());
        if (row)
            ++n;
    }
    return n;
}

IVxlDocument* parseDocument(const std::string& text, bool allowOutput) {
    TOruRef<IVxlParser> parser(createVxlParser());
    // Output and locale are set before the parse, since they have to be in force while the text is
    // read.
    parser->allowOutput(allowOutput ? 1 : 0);
    parser->setLocale();
    COruUString u;
    u.setUTF8String(text.c_str());
    if (parser->parse(u) != 1) {
        COruUString* why = parser->getErrorMsg();
        std::fprintf(stderr, "parse failed: %s\n", why ? why->toUTF8().c_str() : "");
        return nullptr;
    }
    return parser->getDocument();
}

// Names are compared exactly, case included, and the first match counts.
int OgrLayer::fieldIndex(const std::string& name) const {
    for (size_t i = 0; i < fields.size(); ++i)
        if (fields[i].name == name)
            return int(i);
    return -1;
}

// Reads the first layer only. Both filters are optional: an empty expression and a rectangle with
// minx not below maxx, such as all zeros, leave the features unfiltered.
OgrLayer ogrRead(const std::string& path, const std::string& where, double minx, double miny,
                 double maxx, double maxy) {
    // No driver is there to open a file before this call, and repeating it does no harm.
    GDALAllRegister();
    OgrLayer out;
    GDALDatasetH ds =
        GDALOpenEx(path.c_str(), GDAL_OF_VECTOR | GDAL_OF_READONLY, nullptr, nullptr, nullptr);
    if (!ds) {
        out.error = CPLGetLastErrorMsg();
        return out;
    }
    OGRLayerH layer = GDALDatasetGetLayer(ds, 0);
    if (!layer) {
        GDALClose(ds);
        out.error = "no layer";
        return out;
    }
    OGRFeatureDefnH defn = OGR_L_GetLayerDefn(layer);
    out.geometryType = OGRGeometryTypeToName(OGR_FD_GetGeomType(defn));
    if (OGRSpatialReferenceH srs = OGR_L_GetSpatialRef(layer)) {
        char* wkt = nullptr;
        if (OSRExportToWkt(srs, &wkt) == OGRERR_NONE && wkt)
            out.srsWkt = wkt;
        // The text was allocated by the library and must be freed with its own function, also when
        // the export gave nothing.
        CPLFree(wkt);
    }
    for (int i = 0; i < OGR_FD_GetFieldCount(defn); ++i) {
        OGRFieldDefnH f = OGR_FD_GetFieldDefn(defn, i);
        OgrField field;
        field.name = OGR_Fld_GetNameRef(f);
        switch (OGR_Fld_GetType(f)) {
        case OFTString:
            field.type = 'S';
            break;
        case OFTInteger:
        case OFTInteger64:
            field.type = 'I';
            break;
        case OFTReal:
            field.type = 'R';
            break;
        case OFTDate:
            field.type = 'D';
            break;
        default:
            // Every other type, date with time and lists among them, is put together under 'L'.
            field.type = 'L';
            break;
        }
        field.width = OGR_Fld_GetWidth(f);
        field.precision = OGR_Fld_GetPrecision(f);
        out.fields.push_back(field);
    }
    if (!where.empty())
        OGR_L_SetAttributeFilter(layer, where.c_str());
    if (minx < maxx)
        OGR_L_SetSpatialFilterRect(layer, minx, miny, maxx, maxy);
    OGR_L_ResetReading(layer);
    while (OGRFeatureH f = OGR_L_GetNextFeature(layer)) {
        OgrFeature feature;
        // Both lists grow by one for each field, so their index is the same as in the layer's
        // fields. A null field has empty text, and only the flag tells it from an empty string.
        for (int i = 0; i < int(out.fields.size()); ++i) {
            const bool set = OGR_F_IsFieldSetAndNotNull(f, i) != 0;
            feature.set.push_back(set);
            feature.text.push_back(set ? OGR_F_GetFieldAsString(f, i) : "");
        }
        // The geometry belongs to the feature, so all that is wanted of it is copied before the
        // feature is destroyed. A feature without one keeps its initial values.
        if (OGRGeometryH g = OGR_F_GetGeometryRef(f)) {
            char* wkt = nullptr;
            if (OGR_G_ExportToWkt(g, &wkt) == OGRERR_NONE && wkt)
                feature.wkt = wkt;
            CPLFree(wkt);
            OGREnvelope e;
            OGR_G_GetEnvelope(g, &e);
            feature.minx = e.MinX;
            feature.miny = e.MinY;
            feature.maxx = e.MaxX;
            feature.maxy = e.MaxY;
            // Flattening drops the marks for height and measure, so a polygon with heights still
            // gets its area.
            const OGRwkbGeometryType t = wkbFlatten(OGR_G_GetGeometryType(g));
            if (t == wkbPolygon || t == wkbMultiPolygon)
                feature.area = OGR_G_Area(g);
            if (t == wkbLineString || t == wkbMultiLineString)
                feature.length = OGR_G_Length(g);
        }
        out.features.push_back(feature);
        OGR_F_Destroy(f);
    }
    GDALClose(ds);
    out.ok = true;
    return out;
}

std::vector<std::string> zipEntries(const std::string& archive) {
    std::vector<std::string> out;
    // An archive that can't be read gives a null list and so no entries. The names are sorted so
    // that tests don't depend on their order in the archive.
    char** list = VSIReadDir(("/vsizip/" + archive).c_str());
    for (char** p = list; p && *p; ++p)
        out.push_back(*p);
    CSLDestroy(list);
    std::sort(out.begin(), out.end());
    return out;
}

bool ogrToWebMercator(double& x, double& y) {
    OGRSpatialReferenceH from = OSRNewSpatialReference(nullptr);
    OGRSpatialReferenceH to = OSRNewSpatialReference(nullptr);
    OSRImportFromEPSG(from, 4326);
    OSRImportFromEPSG(to, 3857);
    // By its definition EPSG:4326 has latitude first. This setting makes x the longitude, without
    // which the two values would be swapped. The result replaces the arguments: 180, 0 becomes
    // about 20037508.34, 0.
    OSRSetAxisMappingStrategy(from, OAMS_TRADITIONAL_GIS_ORDER);
    OSRSetAxisMappingStrategy(to, OAMS_TRADITIONAL_GIS_ORDER);
    OGRCoordinateTransformationH t = OCTNewCoordinateTransformation(from, to);
    const bool ok = t && OCTTransform(t, 1, &x, &y, nullptr) != 0;
    if (t)
        OCTDestroyCoordinateTransformation(t);
    OSRDestroySpatialReference(from);
    OSRDestroySpatialReference(to);
    return ok;
}

int runProgram(const std::vector<std::string>& args, std::string& output) {
    if (args.empty())
        return -1;
    std::vector<char*> argv;
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    // execvp finds the end of the arguments by this null.
    argv.push_back(nullptr);
    int pipes[2];
    if (pipe(pipes) != 0)
        return -1;
    pid_t pid = fork();
    if (pid == 0) {
        // Both normal and error output go into the one pipe, so the caller gets them together.
        dup2(pipes[1], 1);
        dup2(pipes[1], 2);
        close(pipes[0]);
        execvp(argv[0], argv.data());
        // Reached only when the program could not be started. _exit leaves without running the
        // parent's exit handlers or writing its buffered output a second time.
        _exit(127);
    }
    // The parent's copy of the writing end must be closed, or the read below would never see the
    // end of the output.
    close(pipes[1]);
    char buffer[4096];
    ssize_t n;
    // The output is read to its end before waiting. The other way round, a program that fills the
    // pipe would block while the parent waits for it.
    while ((n = read(pipes[0], buffer, sizeof buffer)) > 0)
        output.append(buffer, size_t(n));
    close(pipes[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    // A program ended by a signal has no exit code and gives -1.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Has unzip check every entry against its checksum without writing files; 0 means the archive is
// sound.
int unzipTest(const std::string& archive, std::string& output) {
    return runProgram({"unzip", "-t", "-q", archive}, output);
}

std::string ogrinfoSummary(const std::string& path) {
    std::string output;
    if (runProgram({"ogrinfo", "-ro", "-so", "-al", path}, output) != 0)
        return std::string();
    return output;
}

// A file that can't be opened gives an empty string, just as an empty file does. Binary mode keeps
// the size equal to that on disk.
std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

bool fileExists(const std::string& path) {
    struct stat st;
    // The link itself is looked at, so a symbolic link whose target is gone still counts as
    // existing.
    return lstat(path.c_str(), &st) == 0;
}

// A directory that can't be opened gives an empty list, the same as one with no entries. The names
// are sorted because readdir promises no order.
std::vector<std::string> listDir(const std::string& path) {
    std::vector<std::string> out;
    if (DIR* d = opendir(path.c_str())) {
        while (struct dirent* e = readdir(d)) {
            std::string name = e->d_name;
            if (name != "." && name != "..")
                out.push_back(name);
        }
        closedir(d);
    }
    std::sort(out.begin(), out.end());
    return out;
}

int permissions(const std::string& path) {
    struct stat st;
    if (lstat(path.c_str(), &st) != 0)
        return -1;
    // The mask drops the file type and keeps the permission bits with the set-id and sticky bits,
    // so a directory made with 0750 can be compared with that number.
    return int(st.st_mode & 07777);
}

} // namespace extest

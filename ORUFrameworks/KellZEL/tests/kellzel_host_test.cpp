// Engine layers through the real host: the image, feature and extract
// services loaded by kellhost from their built libraries, with services
// over the county's streets both as a shapefile and as the engine layer
// loaded from it, asked over loopback HTTP. The shapefile, read by GDAL
// (ogrinfo, the zip's shapefile) and drawn by the same service, is the
// reference.

#include <sys/stat.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include <gdal.h>
#include <gtest/gtest.h>
#include <ogr_api.h>

#include "HostTestKit.h"
#include "XmlAnswer.h"
#include "ZelTestInstance.h"

using namespace hosttest;

namespace {

const char* const kCounty =
    "<ENVELOPE minx=\"-111.42\" miny=\"46.19\" maxx=\"-110.29\" maxy=\"47.0\" />";

bool has(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

std::string attr(const std::string& body, const std::string& name, size_t from = 0) {
    const std::string key = " " + name + "=\"";
    size_t at = body.find(key, from);
    if (at == std::string::npos)
        return std::string();
    at += key.size();
    return body.substr(at, body.find('"', at) - at);
}

std::string xmlEscape(const std::string& s) {
    std::string out;
    for (char c : s) {
        if (c == '<')
            out += "&lt;";
        else if (c == '>')
            out += "&gt;";
        else if (c == '&')
            out += "&amp;";
        else if (c == '"')
            out += "&quot;";
        else
            out += c;
    }
    return out;
}

// The engine workspace of the services.
std::string engineWorkspace(const std::string& name, const std::string& instance,
                            const std::string& server = "localhost") {
    return "<ZELWORKSPACE name=\"" + name + "\" server=\"" + server + "\" instance=\"" + instance +
           "\" user=\"zel\" password=\"" + xmlEscape(zeltest::Instance::get().password()) + "\" />";
}

std::string streetsLayer(const std::string& id, const std::string& dataset,
                         const std::string& workspace, const std::string& extra = "") {
    return "<LAYER type=\"featureclass\" name=\"Streets\" id=\"" + id + "\"><DATASET name=\"" +
           dataset + "\" type=\"line\" workspace=\"" + workspace + "\" />" + extra + "</LAYER>";
}

const char* const kLineRenderer =
    "<SIMPLERENDERER><SIMPLELINESYMBOL color=\"0,0,0\" width=\"1\" /></SIMPLERENDERER>";

} // namespace

class ZelHost : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {}

    void SetUp() override {
        ZEL_NEED_INSTANCE();
        ASSERT_FALSE(env("KELLHOST").empty());
        static bool loaded = false;
        if (!loaded) {
            zeltest::loadStreets(u"KZ_STREETS");
            ASSERT_FALSE(HasFatalFailure());
            loaded = true;
        }
        for (const char* d : {"install", "install/bin", "output", "tmp"})
            mkdir(dir.file(d).c_str(), 0750);
        dir.write("host.xml",
                  "<KELLHOST>\n  <HTTP port=\"0\" />\n  <ADMIN port=\"0\" />\n"
                  "  <PATHS install=\"install/bin\" output=\"output\" services=\"services\" />\n"
                  "  <LOG file=\"kellhost.log\" levels=\"7\" />\n"
                  "  <COMPONENT name=\"FeatureServer\" library=\"" +
                      env("FSSVC_LIBRARY") +
                      "\" workers=\"1\" />\n"
                      "  <COMPONENT name=\"ImageServer\" library=\"" +
                      env("MAPSVC_LIBRARY") +
                      "\" workers=\"1\">\n    <PARAMETER name=\"legend\" value=\"" +
                      env("MAPSVC_TESTLEGEND") +
                      "\" />\n  </COMPONENT>\n"
                      "  <COMPONENT name=\"ExtractServer\" library=\"" +
                      env("EXSVC_LIBRARY") +
                      "\" workers=\"1\">\n    <PARAMETER name=\"tempdirectory\" value=\"" +
                      dir.file("tmp") + "\" />\n  </COMPONENT>\n</KELLHOST>\n");
        ASSERT_TRUE(host.start(dir.file("host.xml"), dir.path())) << host.errors();
        up = true;
    }
    void TearDown() override {
        if (up)
            host.stop();
    }

    // A service of a component over the streets' workspaces; `head` goes
    // before CONFIG (IMAGE, ZIP ...).
    Answer addService(const std::string& component, const std::string& name,
                      const std::string& head, const std::string& layers,
                      const std::string& mapAttributes = "") {
        const std::string body =
            velxml("<ADMIN><ADDSERVICE name=\"" + name + "\">" + head +
                   "<CONFIG><ENVIRONMENT><SCREEN dpi=\"96\" /></ENVIRONMENT><MAP" + mapAttributes +
                   "><PROPERTIES>" + kCounty +
                   "</PROPERTIES><WORKSPACES><SHAPEWORKSPACE name=\"shp\" directory=\"" +
                   zeltest::streetsDirectory() + "\" />" +
                   engineWorkspace("engine", zeltest::Instance::get().instanceName()) +
                   "</WORKSPACES>" + layers + "</MAP></CONFIG></ADDSERVICE></ADMIN>");
        return host.post("/admin?Component=" + component, body, {}, host.adminPort());
    }
    Answer ask(const std::string& service, const std::string& request) {
        return host.post("/velxml?ServiceName=" + service, velxml(request));
    }

    TempDir dir;
    HostProcess host;
    bool up = false;
};

TEST_F(ZelHost, Explore) {
    Answer a = addService("FeatureServer", "fstreets", "",
                          streetsLayer("shp", "tl_2024_30059_addrfeat", "shp") +
                              streetsLayer("zel", "KZ_STREETS", "engine"));
    printf("ADD %d %s\n%s\nERR %s\n", a.status, a.body.c_str(), dir.read("kellhost.log").c_str(),
           host.errors().c_str());
    Answer f =
        ask("fstreets",
            "<REQUEST><GET_FEATURES outputmode=\"newxml\" featurelimit=\"2\"><LAYER id=\"zel\" "
            "/><SPATIALQUERY where=\"ZIPL = '59053'\" /></GET_FEATURES></REQUEST>");
    printf("ZEL %s\n", f.body.c_str());
    Answer g =
        ask("fstreets",
            "<REQUEST><GET_FEATURES outputmode=\"newxml\" featurelimit=\"2\"><LAYER id=\"shp\" "
            "/><SPATIALQUERY where=\"ZIPL = '59053'\" /></GET_FEATURES></REQUEST>");
    printf("SHP %s\n", g.body.c_str());
    Answer i = ask("fstreets", "<REQUEST><GET_SERVICE_INFO /></REQUEST>");
    printf("INFO %s\n", i.body.substr(0, 3000).c_str());
}

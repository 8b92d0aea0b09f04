/*
 * Feeds fuzz inputs as request text to one extract service that stays up between runs. exFuzzSetUp
 * makes an output and a temporary directory, starts the component and adds the service "world"
 * through an ordinary ADDSERVICE request. exFuzzOne then sends an input to that service and checks
 * that the answer is well-formed. Both work on the same component and output directory, so set-up
 * has to come first.
 */
#include "ExRequestFuzzTarget.h"

#include <sys/stat.h>

#include <xercesc/util/PlatformUtils.hpp>

#include "ExtractServer.h"
#include "HostDoubles.h"
#include "HostFuzzKit.h"

namespace {

std::string g_output;
std::string g_temp;
// Doubles as the mark that set-up has run. exFuzzAnswer dereferences it without a test.
ExtractServer* g_component = nullptr;

std::string exFuzzAnswer(const std::string& request, const std::string& service) {
    return hosttest::answer(*g_component, request, service);
}

} // namespace

void exFuzzSetUp(const std::string& fixtures) {
    if (g_component)
        return;
    // Xerces has to be initialised before its parsers are used.
    xercesc::XMLPlatformUtils::Initialize();
    const std::string root = hostfuzz::makeDir("kellexsvc_fuzz");
    g_output = root + "/output";
    g_temp = root + "/tmp";
    mkdir(g_output.c_str(), 0700);
    mkdir(g_temp.c_str(), 0700);
    TOruRef<hostfuzz::ShapeController> controller(new hostfuzz::ShapeController(fixtures));
    TOruRef<hostfuzz::Parameters> parameters(
        new hostfuzz::Parameters("ExtractServer", {{"tempdirectory", g_temp}}));
    g_component = new ExtractServer();
    g_component->initialize(controller.get(), parameters.get());
    g_component->start(nullptr);
    // The layers differ in geometry type, and one has a where clause and another a scale limit, so
    // inputs can reach different paths.
    const std::string service =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><VELXML version=\"1.1\"><ADMIN>"
        "<ADDSERVICE name=\"world\"><ZIP path=\"" +
        g_output +
        "\" url=\"http://127.0.0.1/output\" /><CONFIG><MAP><PROPERTIES><ENVELOPE "
        "minx=\"-180\" miny=\"-90\" maxx=\"180\" maxy=\"90\" /></PROPERTIES><WORKSPACES>"
        "<SHAPEWORKSPACE name=\"ne\" directory=\"" +
        fixtures +
        "\" /></WORKSPACES>"
        "<LAYER type=\"featureclass\" name=\"Countries\" id=\"countries\"><DATASET "
        "name=\"naturalearth_lowres\" type=\"polygon\" workspace=\"ne\" /><SPATIALQUERY "
        "where=\"continent = 'Africa'\" /></LAYER>"
        "<LAYER type=\"featureclass\" name=\"Cities\" id=\"cities\"><DATASET "
        "name=\"naturalearth_cities\" type=\"point\" workspace=\"ne\" /></LAYER>"
        "<LAYER type=\"featureclass\" name=\"Rivers\" id=\"rivers\" maxscale=\"1:50000000\">"
        "<DATASET name=\"ne_110m_rivers_lake_centerlines\" type=\"line\" workspace=\"ne\" />"
        "</LAYER>"
        "<LAYER type=\"featureclass\" name=\"Nulls\" id=\"nulls\"><DATASET name=\"NullTest\" "
        "type=\"point\" workspace=\"ne\" /></LAYER>"
        "<LAYER type=\"featureclass\" name=\"Multi\" id=\"multi\"><DATASET name=\"multipoint\" "
        "type=\"point\" workspace=\"ne\" /></LAYER></MAP></CONFIG></ADDSERVICE></ADMIN>"
        "</VELXML>";
    const std::string answer = exFuzzAnswer(service, "");
    // Without this check a failed set-up would go unnoticed, and inputs would only exercise a
    // service that is not there.
    hostfuzz::check(answer.find("<OK />") != std::string::npos, "extract service",
                    "the service was not added", service, answer);
}

int exFuzzOne(const uint8_t* data, std::size_t size) {
    const std::string request(reinterpret_cast<const char*>(data), size);
    // The component is shared, so a change to its services would carry over to later inputs.
    if (hostfuzz::administers(request))
        return 0;
    const std::string answer = exFuzzAnswer(request, "world");
    hostfuzz::emptyDir(g_output);
    hostfuzz::check(hostfuzz::wellFormed(answer), "extract service",
                    "the answer is not well-formed", request, answer);
    return 0;
}

/*
 * Runs request texts through one geocoding component inside the process, with no host or network
 * between. Set-up builds the styles and indexes, starts the component and adds the service
 * "census"; each input is then sent to that service and its answer checked. The component is
 * shared by all inputs, so set-up must have succeeded before the first one.
 */
#include "GCRequestFuzzTarget.h"

#include <cstdio>
#include <string>

#include <xercesc/util/PlatformUtils.hpp>

#include "GCComponent.h"
#include "GcTestKit.h"
#include "HostFuzzKit.h"

namespace {

std::string g_root;
GCComponent* g_component = nullptr;

std::string gcFuzzAnswer(const std::string& request, const std::string& service) {
    TOruRef<gctest::Proxy> proxy(new gctest::Proxy(request, service));
    g_component->process(proxy.get());
    return proxy->output->text;
}

} // namespace

bool gcFuzzSetUp() {
    // Later calls find the component and do nothing. After a failed index build it is still null,
    // so another call tries again.
    if (g_component)
        return true;
    xercesc::XMLPlatformUtils::Initialize();
    g_root = hostfuzz::makeDir("kellgcsvc_fuzz");
    std::string log;
    if (!gctest::copyStyles(g_root + "/install/ext/GeocodeServer/Styles") ||
        !gctest::buildIndexes(g_root + "/idx", log)) {
        std::fprintf(stderr, "geocoding service fuzz: no indexes: %s\n", log.c_str());
        return false;
    }
    TOruRef<hostfuzz::ShapeController> controller(
        new hostfuzz::ShapeController(gctest::fixtures(), g_root + "/install/bin"));
    TOruRef<hostfuzz::Parameters> parameters(new hostfuzz::Parameters("GeocodeServer"));
    g_component = new GCComponent();
    g_component->initialize(controller.get(), parameters.get());
    g_component->start(nullptr);
    const std::string service =
        gctest::serviceCommand("ADDSERVICE", "census",
                               gctest::censusMap(g_root + "/idx", gctest::streetsLayer("streets")));
    // The service goes in through the same process call as any request, with no service name
    // because it does not exist yet.
    const std::string answer = gcFuzzAnswer(service, "");
    hostfuzz::check(answer.find("<OK />") != std::string::npos, "geocoding service",
                    "the service was not added", service, answer);
    return true;
}

int gcRequestFuzzOne(const uint8_t* data, std::size_t size) {
    const std::string request(reinterpret_cast<const char*>(data), size);
    // Administrative requests are skipped: they could change or remove the shared service, and
    // later inputs would no longer meet the same state.
    if (hostfuzz::administers(request))
        return 0;
    const std::string answer = gcFuzzAnswer(request, "census");
    hostfuzz::check(hostfuzz::wellFormed(answer), "geocoding service",
                    "the answer is not well-formed", request, answer);
    return 0;
}

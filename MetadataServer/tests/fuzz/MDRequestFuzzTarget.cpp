#include "MDRequestFuzzTarget.h"

#include <string>

#include <xercesc/util/PlatformUtils.hpp>

#include "HostDoubles.h"
#include "HostFuzzKit.h"
#include "MetadataServer.h"

namespace {

MetadataServer* g_component = nullptr;

} // namespace

void mdFuzzSetUp() {
    if (g_component)
        return;
    xercesc::XMLPlatformUtils::Initialize();
    TOruRef<hostfuzz::ShapeController> controller(new hostfuzz::ShapeController("/nonexistent"));
    TOruRef<hostfuzz::Parameters> parameters(new hostfuzz::Parameters("MetadataServer", {}));
    g_component = new MetadataServer();
    g_component->initialize(controller.get(), parameters.get());
    g_component->start(nullptr);
}

int mdFuzzOne(const uint8_t* data, std::size_t size) {
    const std::string request(reinterpret_cast<const char*>(data), size);
    const std::string answer = hosttest::answer(*g_component, request, "catalogue");
    hostfuzz::check(hostfuzz::wellFormed(answer), "metadata service",
                    "the answer is not well-formed", request, answer);
    return 0;
}

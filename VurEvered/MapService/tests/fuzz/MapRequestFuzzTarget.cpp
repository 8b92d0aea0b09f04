/*
 * Feeds request texts to one component that lives as long as the process, and checks each answer.
 * mapFuzzSetUp must run first: it creates the component and adds the sample service, leaving both
 * globals filled for mapFuzzOne.
 */
#include "MapRequestFuzzTarget.h"

#include <fstream>
#include <sstream>

#include <xercesc/util/PlatformUtils.hpp>

#include "HostDoubles.h"
#include "HostFuzzKit.h"
#include "VurEvered.h"

namespace {

std::string g_output;
VurEvered* g_component = nullptr;

std::string mapFuzzAnswer(const std::string& request, const std::string& service) {
    return hosttest::answer(*g_component, request, service, "caps");
}

void replaceAll(std::string& text, const std::string& from, const std::string& to) {
    // The search goes on behind the inserted text, so a replacement that contains the searched
    // text is not replaced again. The searched text must not be empty, or the loop would not end.
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

} // namespace

void mapFuzzSetUp(const std::string& source, const std::string& legend) {
    // A second call changes nothing; the component and its service are kept.
    if (g_component)
        return;
    xercesc::XMLPlatformUtils::Initialize();
    const std::string fixtures = source + "/VurEvered/RequestModel/tests/fixtures";
    g_output = hostfuzz::makeDir("kellmapsvc_fuzz");
    TOruRef<hostfuzz::ShapeController> controller(new hostfuzz::ShapeController(fixtures));
    TOruRef<hostfuzz::Parameters> parameters(
        new hostfuzz::Parameters("ImageServer", {{"legend", legend}}));
    g_component = new VurEvered();
    g_component->initialize(controller.get(), parameters.get());
    g_component->start(nullptr);
    // The sample service of the run command.
    std::ifstream in(source + "/scripts/sample/world-service.xml", std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    std::string service = text.str();
    replaceAll(service, "@OUTPUT@", g_output);
    replaceAll(service, "@URL@", "http://127.0.0.1/output");
    replaceAll(service, "@DATA@", fixtures);
    // Sent without a service name, as this request is what adds the service; the inputs later name
    // "world".
    const std::string answer = mapFuzzAnswer(service, "");
    hostfuzz::check(answer.find("<OK />") != std::string::npos, "image service",
                    "the service was not added", service, answer);
}

int mapFuzzOne(const uint8_t* data, std::size_t size) {
    const std::string request(reinterpret_cast<const char*>(data), size);
    // Skipped without a check, so the sample service stays in place for the inputs that follow.
    if (hostfuzz::administers(request))
        return 0;
    const std::string answer = mapFuzzAnswer(request, "world");
    // Emptied before the check, because a failed check aborts and would leave the images behind.
    hostfuzz::emptyDir(g_output);
    hostfuzz::check(hostfuzz::wellFormed(answer), "image service", "the answer is not well-formed",
                    request, answer);
    return 0;
}

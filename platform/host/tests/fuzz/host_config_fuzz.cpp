// libFuzzer harness of what the host reads from its own files: the first
// byte's lowest bit says which. Even: the rest is the configuration file,
// read as the host reads it at start; a configuration it takes holds what
// the rest of the host relies on (paths made absolute, at least one
// component, component names plain and distinct, 1 to 64 workers, ports in
// range, requests naming no output files unless a setting allows it, user
// names without ':' or control characters and distinct). Odd: the rest is a
// stored service definition ("<services>/Test/fuzzed.xml") that a host with
// the tests' component replays when it starts: whatever the file holds, the
// host starts and answers its requests. (The libraries a configuration
// names are never loaded here: only the fixed configuration starts a host.)
#include <dlfcn.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include <xercesc/util/PlatformUtils.hpp>

#include "HostApp.h"
#include "HostConfig.h"
#include "oru_test_tempdir.h"

namespace {

void write(const std::string& path, const uint8_t* data, size_t size) {
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

[[noreturn]] void fail(const char* what, const uint8_t* data, size_t size) {
    std::fprintf(stderr, "host config fuzz: %s\ninput: %.*s\n", what, static_cast<int>(size),
                 reinterpret_cast<const char*>(data));
    std::abort();
}

const std::string& home() {
    static const std::string dir = [] {
        const std::string d = orutest::runDir("kellhost_config_fuzz_");
        for (const char* sub :
             {"/output", "/services", "/services/Test", "/install", "/install/bin"})
            mkdir((d + sub).c_str(), 0700);
        std::ofstream(d + "/host.xml")
            << "<KELLHOST>\n"
               "  <PATHS install=\"install/bin\" output=\"output\" services=\"services\" />\n"
               "  <LOG file=\"kellhost.log\" levels=\"0\" />\n"
               "  <COMPONENT name=\"Test\" library=\"" KELLHOST_TESTCOMPONENT
               "\" workers=\"1\" />\n"
               "</KELLHOST>\n";
        return d;
    }();
    return dir;
}

bool plainName(const std::string& name) {
    if (name.empty() || name.size() > 64)
        return false;
    for (char c : name)
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
              c == '_' || c == '-'))
            return false;
    return true;
}

void checkConfiguration(const uint8_t* data, size_t size) {
    const std::string path = home() + "/fuzzed.xml";
    write(path, data, size);
    HostConfig config;
    std::string error;
    const bool read = config.load(path, error);
    std::remove(path.c_str());
    if (!read) {
        if (error.empty())
            fail("a configuration refused without a reason", data, size);
        return;
    }
    for (const std::string* p : {&config.installPath, &config.outputDir, &config.servicesDir})
        if (p->empty() || (*p)[0] != '/')
            fail("a path not made absolute", data, size);
    if (config.components.empty())
        fail("a configuration without a component", data, size);
    if (config.httpPort < 0 || config.httpPort > 65535 || config.adminPort < -1 ||
        config.adminPort > 65535 || config.httpThreads < 1 || config.maxRequestBytes < 1024)
        fail("a limit out of its range", data, size);
    for (size_t i = 0; i < config.components.size(); ++i) {
        const HostComponentConfig& c = config.components[i];
        if (!plainName(c.name) || c.library.empty() || c.workers < 1 || c.workers > 64)
            fail("a component out of its rules", data, size);
        bool output = false;
        for (const auto& s : c.settings)
            output = output || strcasecmp(s.first.c_str(), "AllowRequestOutput") == 0;
        if (!output)
            fail("a component whose requests may name output files unasked", data, size);
        for (size_t k = 0; k < i; ++k)
            if (strcasecmp(config.components[k].name.c_str(), c.name.c_str()) == 0)
                fail("a component configured twice", data, size);
    }
    for (size_t i = 0; i < config.users.size(); ++i) {
        const HostUserConfig& u = config.users[i];
        if (u.name.empty() || u.name.find(':') != std::string::npos)
            fail("a user name out of its rules", data, size);
        for (char c : u.name)
            if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f)
                fail("a user name with a control character", data, size);
        for (size_t k = 0; k < i; ++k)
            if (config.users[k].name == u.name)
                fail("a user configured twice", data, size);
    }
}

void checkStoredService(const uint8_t* data, size_t size) {
    const std::string stored = home() + "/services/Test/fuzzed.xml";
    write(stored, data, size);
    {
        HostApp app;
        std::string error;
        if (!app.start(home() + "/host.xml", error))
            fail(("the host does not start: " + error).c_str(), data, size);
        const HostAnswer answer = app.handle("ECHO", "fuzzed", "Test", false, {});
        if (answer.body.compare(0, 5, "<?xml") != 0)
            fail("the host does not answer", data, size);
        app.stop();
    }
    std::remove(stored.c_str());
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    xercesc::XMLPlatformUtils::Initialize();
    // Every host started here unloads the component when it stops; the
    // library stays mapped, so that the fuzzer's counters in it stay valid.
    if (!dlopen(KELLHOST_TESTCOMPONENT, RTLD_NOW | RTLD_NODELETE))
        std::abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1)
        return 0;
    if (data[0] & 1)
        checkStoredService(data + 1, size - 1);
    else
        checkConfiguration(data + 1, size - 1);
    return 0;
}

// libFuzzer harness: arbitrary bytes as the database initialisation file
// ("dbinit.zel", its lines setting and unsetting variables) and as the
// services file ("services.zel", whose first service name is read into
// buffers of several sizes). The variables a run sets are removed again, so
// the environment does not grow (run it with -close_fd_mask=2 to keep the
// echoed lines out of the log).
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

#include "oru_test_tempdir.h"
#include "zelconfig.h"

extern char** environ;

namespace {

std::map<std::string, std::string> environment() {
    std::map<std::string, std::string> vars;
    for (char** e = environ; e && *e; ++e) {
        const char* eq = std::strchr(*e, '=');
        if (eq)
            vars[std::string(*e, static_cast<size_t>(eq - *e))] = eq + 1;
    }
    return vars;
}

const std::string& home() {
    static const std::string dir = [] {
        std::string d = orutest::runDir("zel_etcfiles_fuzz.");
        mkdir((d + "/etc").c_str(), 0700);
        return d;
    }();
    return dir;
}

bool put(const std::string& path, const uint8_t* data, size_t size) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return false;
    const bool ok = size == 0 || std::fwrite(data, 1, size, f) == size;
    return std::fclose(f) == 0 && ok;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::map<std::string, std::string> before = environment();
    const std::string etc = home() + "/etc/";
    if (!put(etc + "dbinit.zel", data, size) || !put(etc + "services.zel", data, size))
        return 0;
    Etc_dbinit_set(home().c_str(), "fuzz", size % 2);
    for (auto& [name, value] : environment()) {
        auto old = before.find(name);
        if (old == before.end())
            unsetenv(name.c_str());
        else if (old->second != value)
            setenv(name.c_str(), old->second.c_str(), 1);
    }
    for (auto& [name, value] : before)
        if (!std::getenv(name.c_str()))
            setenv(name.c_str(), value.c_str(), 1);
    for (size_t capacity : {1, 8, 64, 2048}) {
        std::string service(capacity, '\0');
        Etc_service_get(home().c_str(), &service[0], capacity);
    }
    return 0;
}

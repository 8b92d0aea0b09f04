// The replay program of a fuzz harness in a tree built without libFuzzer:
// the harness's LLVMFuzzerTestOneInput called once on every file named on
// the command line (folders are walked, in name order), as libFuzzer runs a
// harness given files. Each input is handed over in a heap block of exactly
// its size, so the sanitizers see a read past its end, and must come back
// unchanged. `-timeout=N` bounds one input to N seconds; the memory limits
// of the fuzzer's runs are the sanitizer's options below.
//
//   <harness> [-timeout=N] <file or folder> ...

#include <dirent.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) __attribute__((weak));

// One allocation over 3 GB, or a resident size over 3 GB, is a failure of the
// run, as under the fuzzer's -rss_limit_mb=3072.
extern "C" const char* __asan_default_options() {
    return "max_allocation_size_mb=3072:hard_rss_limit_mb=3072";
}

namespace {

const char* g_current = "";

// An input over its time: the run fails, naming it.
void onAlarm(int) {
    static const char kHead[] = "replay: timeout on ";
    ssize_t ignored = write(2, kHead, sizeof kHead - 1);
    ignored = write(2, g_current, std::strlen(g_current));
    ignored = write(2, "\n", 1);
    (void)ignored;
    _exit(70);
}

bool isFolder(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The files under a folder, in name order, or the path itself.
void collect(const std::string& path, std::vector<std::string>& out) {
    if (!isFolder(path)) {
        out.push_back(path);
        return;
    }
    DIR* d = opendir(path.c_str());
    if (d == nullptr) {
        std::fprintf(stderr, "replay: cannot read the folder %s\n", path.c_str());
        std::exit(2);
    }
    std::vector<std::string> names;
    while (dirent* e = readdir(d)) {
        if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0)
            names.push_back(e->d_name);
    }
    closedir(d);
    std::sort(names.begin(), names.end());
    for (const std::string& n : names)
        collect(path + "/" + n, out);
}

} // namespace

int main(int argc, char** argv) {
    unsigned timeout = 0;
    std::vector<std::string> paths;
    for (int i = 1; i < argc; ++i) {
        const char* a = argv[i];
        if (std::strncmp(a, "-timeout=", 9) == 0) {
            char* end = nullptr;
            unsigned long t = std::strtoul(a + 9, &end, 10);
            if (end == a + 9 || *end != '\0' || t > 86400) {
                std::fprintf(stderr, "replay: bad option %s\n", a);
                return 2;
            }
            timeout = static_cast<unsigned>(t);
        } else if (a[0] == '-') {
            std::fprintf(stderr, "replay: unknown option %s (only -timeout=N)\n", a);
            return 2;
        } else {
            collect(a, paths);
        }
    }
    if (paths.empty()) {
        std::fprintf(stderr, "usage: %s [-timeout=N] <file or folder> ...\n", argv[0]);
        return 2;
    }
    signal(SIGALRM, onAlarm);
    if (LLVMFuzzerInitialize != nullptr)
        LLVMFuzzerInitialize(&argc, &argv);
    for (const std::string& path : paths) {
        std::ifstream in(path, std::ios::binary);
        if (!in) {
            std::fprintf(stderr, "replay: cannot read %s\n", path.c_str());
            return 2;
        }
        const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in),
                                         std::istreambuf_iterator<char>()};
        std::unique_ptr<uint8_t[]> copy(new uint8_t[bytes.size()]);
        std::copy(bytes.begin(), bytes.end(), copy.get());
        g_current = path.c_str();
        alarm(timeout);
        LLVMFuzzerTestOneInput(copy.get(), bytes.size());
        alarm(0);
        if (!std::equal(bytes.begin(), bytes.end(), copy.get())) {
            std::fprintf(stderr, "replay: the harness changed its input %s\n", path.c_str());
            std::abort();
        }
    }
    std::fprintf(stderr, "replay: %zu inputs\n", paths.size());
    return 0;
}

// libFuzzer harness of what the index builder reads from its own files:
// arbitrary bytes as its configuration (kellindxb.cfg), as a workspace's
// password file (owner-only) and as a scrambled password; a password
// scrambled and unscrambled again must come back as it was (run it with
// -close_fd_mask=1 to keep the configuration's messages out of the log).
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <xercesc/util/PlatformUtils.hpp>

#include "COruUString.h"
#include "IndexBuilderConfig.h"
#include "LayerWorkspace.h"
#include "PasswordScrambler.h"
#include "oru_test_tempdir.h"

namespace {

const std::string& workDir() {
    static const std::string dir = [] {
        xercesc::XMLPlatformUtils::Initialize();
        return orutest::runDir("kellindxb_fuzz_");
    }();
    return dir;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string path = workDir() + "/input";
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return 0;
    if (size)
        std::fwrite(data, 1, size, f);
    std::fclose(f);
    chmod(path.c_str(), 0600);
    const std::string text(reinterpret_cast<const char*>(data), size);

    COruUString cfg;
    cfg.setUTF8String(path.c_str());
    IndexBuilderConfig config(cfg);
    if (config.read()) {
        COruUString name, bundle;
        for (int i = 0; config.getBundle(name, bundle, i); ++i)
            name.toUTF8();
    }

    std::string password, error;
    LayerWorkspace::resolvePassword(path, "", "", password, error);
    LayerWorkspace::resolvePassword("", text, "true", password, error);

    PasswordScrambler scrambler;
    std::string scrambled, plain;
    scrambler.scramble(text, scrambled);
    scrambler.unscramble(scrambled, -1, plain);
    if (plain != text) {
        std::fprintf(stderr, "a scrambled password does not come back (%zu bytes)\n", size);
        std::abort();
    }
    return 0;
}

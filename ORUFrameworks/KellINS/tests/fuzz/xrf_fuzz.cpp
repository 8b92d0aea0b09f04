// Index definition files as they come: read, turned into the engine's
// cross-reference text and opened read-only.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <unistd.h>

#include <xercesc/util/PlatformUtils.hpp>

#include "INSIndexDefinition.h"
#include "oru_test_tempdir.h"

// The static initializer runs on the first call alone, so Xerces is initialized once, before any
// definition is read. Later inputs overwrite the same file in that directory.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static std::string dir = [] {
        xercesc::XMLPlatformUtils::Initialize();
        return orutest::runDir("xrffuzz");
    }();
    std::string path = dir + "/fuzzUS.xrf";
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return 0;
    std::fwrite(data, 1, size, f);
    std::fclose(f);
    INSIndexDefinition def;
    // read() gets the base path without ".xrf". The cross-reference and open steps run just for
    // definitions it accepts.
    if (def.read(dir + "/fuzzUS", dir, "fuzz", "US")) {
        std::string xref;
        def.makeXref(xref);
        def.openAll(0, 0);
        def.closeAll();
    }
    return 0;
}

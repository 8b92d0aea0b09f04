// libFuzzer harness of the output plug-in registry: arbitrary bytes as a
// plug-in description file ("etc/*.cfg" of the plug-in directory), read by
// the plug-in manager as the image service starts it, then its registry
// asked for types and extensions.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include <xercesc/util/PlatformUtils.hpp>

#include "COruUString.h"
#include "COutputPluginManager.h"
#include "KeyValueCollection.h"
#include "OruObjectImpl.h"
#include "oru_test_tempdir.h"

namespace {

const std::string& pluginDir() {
    static const std::string dir = [] {
        xercesc::XMLPlatformUtils::Initialize();
        std::string d = orutest::runDir("kellmapsvc_plugins_fuzz_");
        mkdir((d + "/etc").c_str(), 0700);
        return d;
    }();
    return dir;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string& dir = pluginDir();
    FILE* f = std::fopen((dir + "/etc/fuzz.cfg").c_str(), "wb");
    if (!f)
        return 0;
    if (size)
        std::fwrite(data, 1, size, f);
    std::fclose(f);
    TOruRef<COutputPluginManager> manager(new COutputPluginManager());
    manager->init(COruUString(dir.c_str()), nullptr);
    TOruRef<KeyValueCollection> types(manager->getTypes());
    for (int i = 0; types && i < types->getCount(); ++i) {
        TOruRef<KeyValue> entry(types->get(i));
        const std::string type = entry->getKey().toUTF8();
        manager->supportedType(type.c_str());
        manager->getDefaultExt(type.c_str());
    }
    return 0;
}

// The image service's fuzz target run on its seeds and on every case a
// fuzzer run found (tests/fuzz/corpus): each must give a well-formed answer.

#include <dirent.h>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "MapRequestFuzzTarget.h"

TEST(MapFuzzReplay, EveryCorpusCaseAnswersWellFormed) {
    const std::string root = std::getenv("ORU_TEST_SOURCE_DIR");
    mapFuzzSetUp(root + "/..", std::getenv("MAPSVC_LEGEND"));
    const std::string corpus = root + "/MapService/tests/fuzz/corpus";
    DIR* d = opendir(corpus.c_str());
    ASSERT_NE(d, nullptr) << corpus;
    std::vector<std::string> names;
    while (dirent* e = readdir(d))
        if (e->d_name[0] != '.')
            names.push_back(e->d_name);
    closedir(d);
    ASSERT_FALSE(names.empty());
    for (const std::string& name : names) {
        std::ifstream in(corpus + "/" + name, std::ios::binary);
        std::stringstream bytes;
        bytes << in.rdbuf();
        const std::string data = bytes.str();
        SCOPED_TRACE(name);
        mapFuzzOne(reinterpret_cast<const uint8_t*>(data.data()), data.size());
    }
}

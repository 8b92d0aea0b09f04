// The geocoding service's request fuzz target run on its seeds and on every
// case a fuzzer run found (tests/fuzz/request-corpus): each must give a
// well-formed answer.

#include <dirent.h>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "GCRequestFuzzTarget.h"

TEST(GCRequestFuzzReplay, EveryCorpusCaseAnswersWellFormed) {
    ASSERT_TRUE(gcFuzzSetUp());
    const std::string corpus =
        std::string(std::getenv("ORU_TEST_SOURCE_DIR")) + "/tests/fuzz/request-corpus";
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
        gcRequestFuzzOne(reinterpret_cast<const uint8_t*>(data.data()), data.size());
    }
}

// The style-file fuzz target run on its seeds and on every case a fuzzer
// run found (tests/fuzz/style-corpus): each must load or be refused without
// a fault.

#include <string>

#include <gtest/gtest.h>

#include "FuzzCorpus.h"
#include "GCStyleFuzzTarget.h"

TEST(GCStyleFuzzReplay, EveryCorpusCaseLoadsOrIsRefused) {
    const std::string corpus =
        std::string(std::getenv("ORU_TEST_SOURCE_DIR")) + "/tests/fuzz/style-corpus";
    hostfuzz::walkCorpus(corpus, [](const uint8_t* data, std::size_t size) {
        EXPECT_EQ(gcStyleFuzzOne(data, size), 0);
    });
}

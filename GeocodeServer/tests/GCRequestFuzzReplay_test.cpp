// The geocoding service's request fuzz target run on its seeds and on every
// case a fuzzer run found (tests/fuzz/request-corpus): each must give a
// well-formed answer.

#include <string>

#include <gtest/gtest.h>

#include "FuzzCorpus.h"
#include "GCRequestFuzzTarget.h"

TEST(GCRequestFuzzReplay, EveryCorpusCaseAnswersWellFormed) {
    ASSERT_TRUE(gcFuzzSetUp());
    const std::string corpus =
        std::string(std::getenv("ORU_TEST_SOURCE_DIR")) + "/tests/fuzz/request-corpus";
    hostfuzz::walkCorpus(corpus, gcRequestFuzzOne);
}

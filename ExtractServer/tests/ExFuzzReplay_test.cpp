// The extract service's fuzz target run on its seeds and on every case a
// fuzzer run found (tests/fuzz/corpus): each must give a well-formed answer.

#include <string>

#include <gtest/gtest.h>

#include "ExRequestFuzzTarget.h"
#include "FuzzCorpus.h"

TEST(ExFuzzReplay, EveryCorpusCaseAnswersWellFormed) {
    const std::string root = std::string(std::getenv("ORU_TEST_SOURCE_DIR")) + "/tests";
    exFuzzSetUp(root + "/fixtures");
    const std::string corpus = root + "/fuzz/corpus";
    hostfuzz::walkCorpus(corpus, exFuzzOne);
}

// The image service's fuzz target run on its seeds and on every case a
// fuzzer run found (tests/fuzz/corpus): each must give a well-formed answer.

#include <string>

#include <gtest/gtest.h>

#include "FuzzCorpus.h"
#include "MapRequestFuzzTarget.h"

TEST(MapFuzzReplay, EveryCorpusCaseAnswersWellFormed) {
    const std::string root = std::getenv("ORU_TEST_SOURCE_DIR");
    mapFuzzSetUp(root + "/..", std::getenv("MAPSVC_LEGEND"));
    const std::string corpus = root + "/MapService/tests/fuzz/corpus";
    hostfuzz::walkCorpus(corpus, mapFuzzOne);
}

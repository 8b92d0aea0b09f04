// The metadata service's fuzz target run on its seeds and on every case a
// fuzzer run found (tests/fuzz/corpus): each must give a well-formed answer.

#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "FuzzCorpus.h"
#include "MDRequestFuzzTarget.h"

TEST(MDFuzzReplay, EveryCorpusCaseAnswersWellFormed) {
    mdFuzzSetUp();
    // Under CI the catalogue roads must be walked too.
    const char* ci = std::getenv("CI");
    if (ci && std::string(ci) == "true") {
        EXPECT_TRUE(mdFuzzHasEngine());
    }
    const std::string corpus =
        std::string(std::getenv("ORU_TEST_SOURCE_DIR")) + "/tests/fuzz/corpus";
    hostfuzz::walkCorpus(corpus, mdFuzzOne);
}

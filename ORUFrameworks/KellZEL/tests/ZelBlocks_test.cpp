// The objects of a search's rows, made in the allocator's kept blocks.

#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "COruFeatureImpl.h"
#include "COruUString.h"
#include "COruVariant.h"
#include "ZelBlocks.h"

namespace {

// Objects made in the blocks are the objects themselves: a feature over a
// row of values, its text read back, all let go by their last reference
// (from another thread too, whose kept blocks go back to the heap when it
// ends: a leak check of the test run sees none).
TEST(ZelBlocks, ObjectsInBlocksLiveAndDieAsTheirOwnKind) {
    for (int round = 0; round < 3; ++round) {
        std::vector<TOruRef<IOruFeature>> features;
        for (int i = 0; i < 300; ++i) {
            TOruRef<COruVariantCollection> values(new TZelBlocks<COruVariantCollection>(2));
            ASSERT_TRUE(values);
            TOruRef<COruVariant> text(new TZelBlocks<COruVariant>(
                COruUString(u"Main Street of a long name"), COruVariant::TextInBlock()));
            TOruRef<COruVariant> number(new TZelBlocks<COruVariant>(long(i)));
            values->set(0, text.get());
            values->set(1, number.get());
            TOruRef<IOruFeature> feature(new TZelBlocks<COruFeatureImpl>(nullptr, nullptr));
            ASSERT_TRUE(feature);
            TOruRef<COruVariant> read(values->get(0));
            EXPECT_EQ(static_cast<COruUString>(*read.get()).toUTF8(), "Main Street of a long name");
            EXPECT_EQ(static_cast<long>(*values->peek(1)), i);
            features.push_back(std::move(feature));
        }
        if (round == 1) {
            std::thread elsewhere([&] { features.clear(); });
            elsewhere.join();
        }
    }
}

} // namespace

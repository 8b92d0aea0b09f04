/*
 * Checks the candidate array's bounds, growth and reference counting, using probe objects whose
 * counts can be read at each stage.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "GCCandArray.h"
#include "IOruData.h"
#include "OruObjectImpl.h"

namespace {

class CandProbe : public TOruObject<IOruData, ORU_IID_DATA> {
  public:
    explicit CandProbe(int id) : id(id) {}
    int id;
};

TEST(GCCandArrayTest, AppendsKeepsPositionsAndReferences) {
    std::unique_ptr<GCCandArray> a(new GCCandArray());
    EXPECT_EQ(a->getLength(), 0);
    EXPECT_EQ(a->get(0), nullptr);
    EXPECT_EQ(a->getLast(), nullptr);
    EXPECT_FALSE(a->add(nullptr));
    std::vector<TOruRef<CandProbe>> probes;
    // 513 adds are one more than 512, so the last one forces the growth to 1024.
    for (int i = 0; i < 513; ++i) {
        probes.emplace_back(new CandProbe(i));
        ASSERT_TRUE(a->add(probes.back().get()));
        if (i == 511) {
            EXPECT_EQ(a->getCapacity(), 512);
        }
    }
    EXPECT_EQ(a->getCapacity(), 1024);
    EXPECT_EQ(a->getLength(), 513);
    for (int i = 0; i < 513; ++i) {
        TOruRef<IOruData> d(a->get(i));
        ASSERT_EQ(d.get(), probes[static_cast<size_t>(i)].get());
        // The three references are the probe vector's, the array's, and the one get() returned,
        // which d holds and releases.
        EXPECT_EQ(probes[static_cast<size_t>(i)]->getRefCount(), 3);
    }
    EXPECT_EQ(a->get(-1), nullptr);
    EXPECT_EQ(a->get(a->getLength()), nullptr);
    TOruRef<IOruData> last(a->getLast());
    EXPECT_EQ(last.get(), probes.back().get());
    // Released here so that the last probe can fall back to one reference at the end.
    last.reset();
    // The array gives back exactly one reference per add.
    TOruRef<CandProbe> twice(new CandProbe(9999));
    a->add(twice.get());
    a->add(twice.get());
    // One reference from twice itself and one for each of the two adds.
    EXPECT_EQ(twice->getRefCount(), 3);
    a.reset();
    EXPECT_EQ(twice->getRefCount(), 1);
    twice.reset();
    for (const TOruRef<CandProbe>& p : probes)
        EXPECT_EQ(p->getRefCount(), 1);
}

} // namespace

#include <gtest/gtest.h>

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
    GCCandArray* a = new GCCandArray();
    EXPECT_EQ(a->getLength(), 0);
    EXPECT_EQ(a->get(0), nullptr);
    EXPECT_EQ(a->getLast(), nullptr);
    EXPECT_FALSE(a->add(nullptr));
    std::vector<CandProbe*> probes;
    for (int i = 0; i < 513; ++i) {
        probes.push_back(new CandProbe(i));
        ASSERT_TRUE(a->add(probes.back()));
        if (i == 511) {
            EXPECT_EQ(a->getCapacity(), 512);
        }
    }
    EXPECT_EQ(a->getCapacity(), 1024);
    EXPECT_EQ(a->getLength(), 513);
    for (int i = 0; i < 513; ++i) {
        IOruData* d = a->get(i);
        ASSERT_EQ(d, probes[static_cast<size_t>(i)]);
        EXPECT_EQ(probes[static_cast<size_t>(i)]->getRefCount(), 3);
        d->release();
    }
    EXPECT_EQ(a->get(-1), nullptr);
    EXPECT_EQ(a->get(a->getLength()), nullptr);
    IOruData* last = a->getLast();
    EXPECT_EQ(last, probes.back());
    last->release();
    // The array gives back exactly one reference per add.
    CandProbe* twice = new CandProbe(9999);
    a->add(twice);
    a->add(twice);
    EXPECT_EQ(twice->getRefCount(), 3);
    delete a;
    EXPECT_EQ(twice->getRefCount(), 1);
    twice->release();
    for (CandProbe* p : probes) {
        EXPECT_EQ(p->getRefCount(), 1);
        p->release();
    }
}

} // namespace

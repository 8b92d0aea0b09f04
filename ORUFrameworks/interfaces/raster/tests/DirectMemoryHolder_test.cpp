#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <vector>

#include "COruRasterDataBlockImpl.h"
#include "DirectMemoryHolder.h"
#include "OruTestText.h"

namespace {

std::vector<void*> g_holderFreed;

void recordingFree(void* p) {
    g_holderFreed.push_back(p);
    std::free(p);
}

void throwingFree(void* p) {
    std::free(p);
    throw std::runtime_error("deallocator failed");
}

} // namespace

TEST(DirectMemoryHolder, DeallocatorRunsOnceWithTheBufferOnLastRelease) {
    g_holderFreed.clear();
    void* buffer = std::malloc(64);
    std::memset(buffer, 7, 64);
    DirectMemoryHolder* holder = new DirectMemoryHolder(buffer, 64, recordingFree);
    long length = 0;
    EXPECT_EQ(holder->getBlobValue(length), buffer); // not copied
    EXPECT_EQ(length, 64);
    EXPECT_EQ(holder->type(), ORU_VT_BLOB);
    holder->addRef();
    holder->release();
    EXPECT_TRUE(g_holderFreed.empty());
    holder->release();
    ASSERT_EQ(g_holderFreed.size(), 1u);
    EXPECT_EQ(g_holderFreed[0], buffer);
}

TEST(DirectMemoryHolder, WithoutDeallocatorArrayDeleteFrees) {
    // Checked by the address sanitizer: a wrong free or a leak fails.
    unsigned char* buffer = new unsigned char[32];
    TOruRef<DirectMemoryHolder> holder(new DirectMemoryHolder(buffer, 32, nullptr));
}

TEST(DirectMemoryHolder, CloneOwnsACopy) {
    g_holderFreed.clear();
    unsigned char* buffer = static_cast<unsigned char*>(std::malloc(16));
    for (int i = 0; i < 16; ++i)
        buffer[i] = static_cast<unsigned char>(i);
    TOruRef<DirectMemoryHolder> holder(new DirectMemoryHolder(buffer, 16, recordingFree));
    TOruRef<IOruObject> copyObject(holder->clone());
    auto* copy = dynamic_cast<DirectMemoryHolder*>(copyObject.get());
    ASSERT_NE(copy, nullptr);
    holder.reset();
    ASSERT_EQ(g_holderFreed.size(), 1u);
    long length = 0;
    auto* bytes = static_cast<unsigned char*>(copy->getBlobValue(length));
    ASSERT_NE(bytes, nullptr);
    ASSERT_EQ(length, 16);
    EXPECT_NE(static_cast<void*>(bytes), static_cast<void*>(buffer));
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(bytes[i], i);
    // The copy frees its bytes itself (array delete), never through the
    // original's deallocator.
    copyObject.reset();
    EXPECT_EQ(g_holderFreed.size(), 1u);
}

TEST(DirectMemoryHolder, ValueHoldersAndInterfaces) {
    TOruRef<DirectMemoryHolder> number(new DirectMemoryHolder(42L));
    EXPECT_EQ(static_cast<long>(*number.get()), 42);
    EXPECT_EQ(number->queryInterface(104), nullptr);
    TOruRef<IOruObject> self(number->queryInterface(ORU_IID_OBJECT));
    EXPECT_EQ(self.get(), static_cast<IOruObject*>(number.get()));
    self.reset();
    number.reset();
    TOruRef<DirectMemoryHolder> text(new DirectMemoryHolder(U("abc")));
    EXPECT_EQ(S(static_cast<COruUString>(*text.get())), "abc");
}

TEST(DirectMemoryHolder, ThrowingDeallocatorDoesNotStopDestruction) {
    TOruRef<DirectMemoryHolder> holder(new DirectMemoryHolder(std::malloc(8), 8, throwingFree));
    holder.reset();
    SUCCEED();
}

TEST(DirectMemoryHolder, ClearLeavesAnEmptyVariant) {
    g_holderFreed.clear();
    TOruRef<DirectMemoryHolder> holder(new DirectMemoryHolder(std::malloc(8), 8, recordingFree));
    holder->clear();
    EXPECT_EQ(g_holderFreed.size(), 1u);
    long length = 5;
    EXPECT_EQ(holder->getBlobValue(length), nullptr);
    holder.reset();
    EXPECT_EQ(g_holderFreed.size(), 1u);
}

TEST(COruRasterDataBlockImpl, HoldsItsPixelsAndReportsWhatWasSet) {
    g_holderFreed.clear();
    void* buffer = std::malloc(4 * 6);
    TOruRef<DirectMemoryHolder> holder(new DirectMemoryHolder(buffer, 24, recordingFree));
    TOruRef<COruRasterDataBlockImpl> block(
        new COruRasterDataBlockImpl(holder.get(), 3, 4, 3, 2, ORU_PIXEL_RGBA));
    holder.reset(); // the block keeps it
    EXPECT_TRUE(g_holderFreed.empty());
    block->setGeoReference(2, 0, 100, 0, -2, 50);
    block->setRasterID(U("r1"));
    EXPECT_EQ(block->getX(), 3);
    EXPECT_EQ(block->getColumn(), 3);
    EXPECT_EQ(block->getRow(), 4);
    EXPECT_EQ(block->getWidth(), 3);
    EXPECT_EQ(block->getHeight(), 2);
    EXPECT_EQ(block->getPixelType(), ORU_PIXEL_RGBA);
    double g[6];
    block->getGeoReference(g[0], g[1], g[2], g[3], g[4], g[5]);
    EXPECT_EQ(g[2], 100);
    EXPECT_EQ(g[4], -2);
    EXPECT_EQ(S(block->getRasterID()), "r1");
    TOruRef<COruVariant> data(block->getData());
    long length = 0;
    EXPECT_EQ(data->getBlobValue(length), buffer);
    block.reset();
    EXPECT_TRUE(g_holderFreed.empty()); // still held through `data`
    data.reset();
    EXPECT_EQ(g_holderFreed.size(), 1u);
}

TEST(OruPixelBytes, SizesOfEveryCode) {
    const int expected[][2] = {{0, 1}, {2, 1}, {3, 1},  {4, 1},   {5, 2},  {6, 2}, {7, 4},
                               {8, 4}, {9, 4}, {10, 8}, {11, 16}, {12, 8}, {1, 0}, {99, 0}};
    for (const auto& e : expected)
        EXPECT_EQ(oruPixelBytes(e[0]), e[1]) << e[0];
}

/*
 * Checks growth and bounds of GenPtrArray: the ninth add doubles a room of 8 to 16, and a room of
 * 0 becomes 8.
 */
#include <gtest/gtest.h>

#include "GenPtrArray.h"

namespace {

TEST(GenPtrArray, DoublesItsRoomAndAnswersNullOutside) {
    int values[20];
    GenPtrArray<int*> a(8);
    EXPECT_EQ(a.getRoom(), 8);
    for (int i = 0; i < 9; ++i)
        ASSERT_TRUE(a.add(&values[i]));
    EXPECT_EQ(a.getRoom(), 16);
    EXPECT_EQ(a.getCount(), 9);
    EXPECT_EQ(a[8], &values[8]);
    EXPECT_EQ(a.get(9), nullptr);
    EXPECT_EQ(a.get(-1), nullptr);
    GenPtrArray<int*> none(0);
    EXPECT_TRUE(none.add(&values[0]));
    EXPECT_EQ(none.getRoom(), 8);
}

} // namespace

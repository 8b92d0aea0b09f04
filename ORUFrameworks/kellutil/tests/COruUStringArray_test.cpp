/*
 * Checks the wide string array: adding with trimming, search without regard to case, growth,
 * merging, removal and copying. Two helpers build an array from literals and turn one into
 * std::string values, so that whole contents can be compared at once. Several tests hand the array
 * one of its own strings, or the array itself, where an element could move or vanish while it is
 * still being read.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "CFormatter.h"
#include "COruUStringArray.h"
#include "OruTestText.h"

namespace {

std::vector<std::string> itemsUStringArray(const COruUStringArray& a) {
    std::vector<std::string> v;
    for (int i = 0; i < a.getCount(); ++i)
        v.push_back(S(a.get(i)));
    return v;
}
// Goes through add, so the texts are trimmed like others that are added.
COruUStringArray make(std::initializer_list<const char*> texts) {
    COruUStringArray a;
    for (const char* t : texts)
        a.add(COruUString(t));
    return a;
}

TEST(COruUStringArray, AddTrimsAndFindIgnoresCase) {
    COruUStringArray a;
    a.add(COruUString("  x  "));
    // The five units are a tab, yes and a newline; the overload with a length trims just like the
    // other one.
    a.add(u"\tyes\n", 5);
    EXPECT_EQ(itemsUStringArray(a), (std::vector<std::string>{"x", "yes"}));
    EXPECT_EQ(a.find(COruUString("X")), 0);
    EXPECT_EQ(a.find(COruUString("YES")), 1);
    EXPECT_EQ(a.find(COruUString("no")), -1);
}

// The step is the present capacity, but at least 16: 0 gives 16, then 32, then 64.
TEST(COruUStringArray, GrowsBy16ThenByItsCapacity) {
    COruUStringArray a;
    for (int i = 0; i < 16; ++i)
        a.add(COruUString(std::to_string(i).c_str()));
    EXPECT_EQ(a.getCapacity(), 16);
    a.add(a[0]); // one of its own strings while growing
    EXPECT_EQ(a.getCapacity(), 32);
    EXPECT_EQ(S(a[16]), "0");
    EXPECT_EQ(S(a[15]), "15");
    for (int i = 17; i < 33; ++i)
        a.add(COruUString(std::to_string(i).c_str()));
    EXPECT_EQ(a.getCapacity(), 64);
    EXPECT_EQ(a.getCount(), 33);
    EXPECT_EQ(S(a[32]), "32");
    COruUStringArray small(3);
    for (int i = 0; i < 4; ++i)
        small.add(COruUString("s"));
    // A capacity of 3 is below the smallest step, so the fourth string leads to 3 + 16 = 19.
    EXPECT_EQ(small.getCapacity(), 19);
}

TEST(COruUStringArray, OutOfRangeAnswersAnEmptyString) {
    COruUStringArray a = make({"a", "b", "c"});
    EXPECT_TRUE(a.get(5).isEmpty());
    EXPECT_TRUE(a[-1].isEmpty());
    // The write lands in a stand-by string outside the array; the next access out of range must
    // still answer an empty one.
    a[7] = "scribbled"; // a caller that should not have
    EXPECT_TRUE(a.get(5).isEmpty());
    COruUString t("z");
    // Only existing places can be set: with three strings, index 2 works and 3 does not.
    EXPECT_FALSE(a.set(t, 3));
    EXPECT_TRUE(a.set(t, 2));
    EXPECT_EQ(itemsUStringArray(a), (std::vector<std::string>{"a", "b", "z"}));
}

TEST(COruUStringArray, AddArray) {
    COruUStringArray a = make({"a", "B"});
    COruUStringArray b = make({"b", "c", "A", "d"});
    // With 1, strings already present are skipped without regard to case: b and A are, so only c
    // and d come in.
    a.add(&b, 1);
    EXPECT_EQ(itemsUStringArray(a), (std::vector<std::string>{"a", "B", "c", "d"}));
    a.add(&b, 0);
    EXPECT_EQ(a.getCount(), 8);
    a.add(static_cast<COruUStringArray*>(nullptr), 0);
    EXPECT_EQ(a.getCount(), 8);
    // The count must be taken before the loop, or the array would chase its own growing end. Eight
    // strings become 16.
    a.add(&a, 0); // itself: its strings at the start, once
    EXPECT_EQ(a.getCount(), 16);
    // Each of its strings is already there, so nothing is added.
    a.add(&a, 1);
    EXPECT_EQ(a.getCount(), 16);
}

TEST(COruUStringArray, RemoveByIndex) {
    COruUStringArray a = make({"a", "b", "c"});
    EXPECT_FALSE(a.remove(3));
    EXPECT_FALSE(a.remove(-1));
    EXPECT_TRUE(a.remove(1));
    EXPECT_EQ(itemsUStringArray(a), (std::vector<std::string>{"a", "c"}));
    // Removing b moved c down to index 1, so the same index works again.
    EXPECT_TRUE(a.remove(1));
    EXPECT_TRUE(a.remove(0));
    EXPECT_EQ(a.getCount(), 0);
    a.add(COruUString("again"));
    EXPECT_EQ(itemsUStringArray(a), (std::vector<std::string>{"again"}));
}

TEST(COruUStringArray, RemoveByText) {
    COruUStringArray a = make({"x", "y", "X", "z", "x"});
    COruUString x("X");
    // With 0 only the first match goes, here the lower-case x at the front; with 1 all matches go.
    EXPECT_TRUE(a.remove(x, 0));
    EXPECT_EQ(itemsUStringArray(a), (std::vector<std::string>{"y", "X", "z", "x"}));
    EXPECT_TRUE(a.remove(x, 1));
    EXPECT_EQ(itemsUStringArray(a), (std::vector<std::string>{"y", "z"}));
    EXPECT_FALSE(a.remove(x, 1));
    // The text may be one of the array's own strings.
    COruUStringArray b = make({"q", "Q", "r"});
    // The argument is the first string to be removed, yet Q must still be compared with it
    // afterwards, so its text has to outlive its place.
    EXPECT_TRUE(b.remove(b[0], 1));
    EXPECT_EQ(itemsUStringArray(b), (std::vector<std::string>{"r"}));
}

TEST(COruUStringArray, CopiesShareFormattersAndClearEmpties) {
    TOruRef<CFormatter> f(new CFormatter);
    COruUString s("1");
    s.setFormatter(f.get());
    COruUStringArray a(4);
    a.add(s);
    COruUStringArray copy(a);
    EXPECT_EQ(copy.getCapacity(), 4);
    EXPECT_EQ(copy[0].getFormatter(), f.get());
    COruUStringArray assigned;
    assigned = a;
    EXPECT_EQ(itemsUStringArray(assigned), (std::vector<std::string>{"1"}));
    a.remove(0);
    copy.clear();
    assigned.clear();
    EXPECT_EQ(copy.getCount(), 0);
    EXPECT_EQ(copy.getCapacity(), 0);
    s.setFormatter(nullptr);
    EXPECT_EQ(f->getRefCount(), 1);
}

TEST(COruUStringArray, AllocatedThroughTheLibraryAllocator) {
    COruUStringArray* a = new COruUStringArray(2);
    ASSERT_NE(a, nullptr);
    a->add(COruUString("v"));
    delete a;
}

} // namespace

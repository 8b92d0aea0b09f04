/*
 * Pins down the binary layout and the default behaviour of the label interface. One test reads the
 * virtual table position of the operations from member pointers and compares it with a fixed list,
 * so inserting or reordering a virtual operation fails here. The other builds a label with little
 * more than the required overrides and checks what it inherits, including interface lookup and
 * reference counting.
 */
#include "IOruMapLabel.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "COruUString.h"
#include "OruObjectImpl.h"

namespace {

// Slot of a virtual operation in the x86-64 (Itanium) virtual table: a
// pointer to a virtual member holds 1 + the slot's byte offset.
template <class F> long slotOf(F f) {
    // Such a pointer is two words, the function part and an adjustment of this; the copy below
    // takes the first word.
    static_assert(sizeof(F) == 2 * sizeof(void*), "pointer to member of the Itanium layout");
    std::uintptr_t v = 0;
    std::memcpy(&v, &f, sizeof v);
    // A non-virtual function would store its address here, which is even, so the low bit tells the
    // two apart.
    EXPECT_EQ(v & 1u, 1u) << "not a virtual operation";
    // For example, a stored 81 is byte offset 80, which is slot 10 with pointers of 8 bytes.
    return static_cast<long>((v - 1) / sizeof(void*));
}

TEST(IOruMapLabel, VirtualTableOrder) {
    using L = IOruMapLabel;
    // Slots 0 and 1 are not checked; in this ABI a virtual destructor takes two entries. getSize
    // has two overloads, so a cast picks the one meant for slots 12 and 16.
    struct Slot {
        const char* name;
        long got;
        long want;
    } slots[] = {
        {"addRef", slotOf(&L::addRef), 2},
        {"release", slotOf(&L::release), 3},
        {"queryInterface", slotOf(&L::queryInterface), 4},
        {"clone", slotOf(&L::clone), 5},
        {"init", slotOf(&L::init), 6},
        {"drawLegendMark", slotOf(&L::drawLegendMark), 7},
        {"setLegendMarkSize", slotOf(&L::setLegendMarkSize), 8},
        {"getPreferedLegendMarkSize", slotOf(&L::getPreferedLegendMarkSize), 9},
        {"setLocale", slotOf(&L::setLocale), 10},
        {"setScale", slotOf(&L::setScale), 11},
        {"getSize(4 doubles)",
         slotOf(static_cast<int (L::*)(double&, double&, double&, double&)>(&L::getSize)), 12},
        {"draw", slotOf(&L::draw), 13},
        {"createLabelCallbackData", slotOf(&L::createLabelCallbackData), 14},
        {"setPlace", slotOf(&L::setPlace), 15},
        {"getSize(feature)",
         slotOf(static_cast<int (L::*)(IOruFeature*, double*, double*)>(&L::getSize)), 16},
        {"getFeatureName", slotOf(&L::getFeatureName), 17},
        {"getDistance", slotOf(&L::getDistance), 18},
        {"isShieldLabel", slotOf(&L::isShieldLabel), 19},
        {"setTheme", slotOf(&L::setTheme), 20},
        {"getTheme", slotOf(&L::getTheme), 21},
    };
    for (const Slot& s : slots)
        EXPECT_EQ(s.got, s.want) << s.name;
}

// The least a label symbol must give; the rest are the interface defaults.
class MinimalLabel
    : public TOruObject<IOruMapLabel, ORU_IID_SYMBOL, ORU_IID_MAPPERSYMBOL, ORU_IID_MAPLABEL> {
  public:
    using IOruMapLabel::getSize;
    void init(GIGraphic*) override {}
    void drawLegendMark(double, double, GIBuffer*) override {}
    void setLegendMarkSize(double, double) override {}
    void getPreferedLegendMarkSize(double& w, double& h) override { w = h = -1.0; }
    void setScale(double, double) override {}
    void draw(COruUString&, IOruObject*) override {}
    IOruObject* createLabelCallbackData(IOruFeature*, double, double) override { return nullptr; }
    void setPlace(COruPlace*) override {}
    int getSize(IOruFeature*, double*, double*) override { return 0; }
    int getFeatureName(IOruFeature*, COruUString&) override { return 0; }
    double getDistance() override { return 0.0; }
    void setTheme(int t) override { m_theme = t; }
    int getTheme() override { return m_theme; }

  private:
    int m_theme = -1;
};

TEST(IOruMapLabel, DefaultsAndIdentity) {
    TOruRef<MinimalLabel> l(new MinimalLabel());
    double a = 1, b = 2, c = 3, d = 4;
    // This overload is reachable through the using declaration in MinimalLabel; overriding the
    // other getSize would otherwise hide it. The four values start non-zero to show that the
    // default clears them.
    EXPECT_EQ(l->getSize(a, b, c, d), 0);
    EXPECT_EQ(a + b + c + d, 0.0);
    EXPECT_EQ(l->isShieldLabel(), 0);
    for (long id : {24L, 500L, 9002L, 9004L}) {
        // A successful query hands over a reference, which the holder releases at the end of each
        // round; the final count of 1 depends on that.
        TOruRef<IOruObject> o(l->queryInterface(id));
        EXPECT_EQ(o.get(), static_cast<IOruObject*>(l.get())) << id;
    }
    // An id the object does not support gives null and adds no reference.
    EXPECT_EQ(l->queryInterface(8), nullptr);
    EXPECT_EQ(l->getRefCount(), 1);
}

} // namespace

// The one create-and-read helper of the container elements: which child of
// a kind a slot keeps, and what becomes of an object whose read fails.
#include <gtest/gtest.h>

#include "COruObjectList.h"
#include "CVxlScale.h"
#include "VxlElementTest.h"
#include "VxlObjectListIO.h"
#include "VxlStatus.h"

namespace {

// A parent with two SCALE children: one that reads and one without rf.
struct TwoScales {
    TwoScales() : dom("<P><SCALE rf='100' x='1' y='2'/><SCALE x='3' y='4'/></P>") {
        good = static_cast<xercesc::DOMElement*>(dom.root()->getFirstChild());
        bad = static_cast<xercesc::DOMElement*>(good->getNextSibling());
    }
    VxlTestContext c;
    VxlTestDom dom;
    xercesc::DOMElement* good;
    xercesc::DOMElement* bad;
};

std::string rf(CVxlScale* scale) {
    return scale ? vxlUtf8(scale->getRF()->getString()) : "none";
}

TEST(VxlCreateAndRead, SlotPolicies) {
    const struct {
        VxlPlace place;
        VxlFailed failed;
        int second;       // status of reading the failing child second
        const char* kept; // rf of the object held at the end
    } rows[] = {
        // The first child of a kind counts: the second is not even read.
        {VxlPlace::FIRST, VxlFailed::KEEP, VXL_SUCCESS, "100"},
        {VxlPlace::FIRST, VxlFailed::DROP, VXL_SUCCESS, "100"},
        // The last counts: the failing one replaces the first and stays...
        {VxlPlace::LAST, VxlFailed::KEEP, VXL_SCALE_RFNOTFOUND, ""},
        // ...or goes, leaving the slot empty.
        {VxlPlace::LAST, VxlFailed::DROP, VXL_SCALE_RFNOTFOUND, "none"},
    };
    for (const auto& row : rows) {
        TwoScales t;
        TOruRef<CVxlScale> slot;
        EXPECT_EQ((vxlCreateAndRead<CVxlScale, CVxlScale>(vxlOut(slot), row.place, row.failed,
                                                          t.good, t.c.ctx)),
                  VXL_SUCCESS);
        ASSERT_NE(slot.get(), nullptr);
        EXPECT_EQ((vxlCreateAndRead<CVxlScale, CVxlScale>(vxlOut(slot), row.place, row.failed,
                                                          t.bad, t.c.ctx)),
                  row.second);
        EXPECT_EQ(rf(slot.get()), row.kept);
        if (slot) {
            EXPECT_EQ(slot->getRefCount(), 1);
        }
    }
}

TEST(VxlCreateAndRead, ListPolicies) {
    for (VxlFailed failed : {VxlFailed::DROP, VxlFailed::KEEP}) {
        TwoScales t;
        TOruRef<COruObjectList> list(new COruObjectList());
        EXPECT_EQ(
            vxlCreateAndRead<CVxlScale>(list.get(), VxlPlace::APPEND, failed, t.good, t.c.ctx),
            VXL_SUCCESS);
        EXPECT_EQ(vxlCreateAndRead<CVxlScale>(list.get(), VxlPlace::APPEND, failed, t.bad, t.c.ctx),
                  VXL_SCALE_RFNOTFOUND);
        EXPECT_EQ(list->getCount(), failed == VxlFailed::DROP ? 1 : 2);
    }
}

} // namespace

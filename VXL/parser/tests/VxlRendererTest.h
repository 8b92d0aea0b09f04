#pragma once

// Shared pieces of the renderer tests: one renderer element read with a
// prefix, written back with toString, with toString2 without server paths,
// and again after removePrefix.

#include <gtest/gtest.h>

#include <string>

#include "IVxlRenderer.h"
#include "VxlElementTest.h"
#include "VxlStatus.h"

// status; the text of toString (null: not compared); toString2 at 96 dpi
// with flag 0 (null: same as written); after removePrefix (null: same).
struct RendererCase {
    const char* xml;
    const char16_t* prefix;
    int status;
    const char* written;
    const char* withoutPaths;
    const char* unprefixed;
};

inline std::string vxlRendererText(IVxlRenderer* r) {
    COruUString out;
    r->toString(out, nullptr);
    return vxlUtf8(out);
}

inline std::string vxlRendererText2(IVxlRenderer* r, double dpi, int flag) {
    COruUString out;
    r->toString2(out, dpi, flag, nullptr);
    return vxlUtf8(out);
}

// Reads `k.xml` with reader(element, prefix, context, out) and checks every
// text of the case. The renderer handed out is released.
template <class Reader> void vxlCheckRendererCase(const RendererCase& k, Reader reader) {
    SCOPED_TRACE(k.xml);
    VxlTestContext c;
    VxlTestDom dom(k.xml);
    ASSERT_NE(dom.root(), nullptr);
    COruUString prefix(k.prefix);
    TOruRef<IVxlRenderer> r;
    int status = reader(dom.root(), prefix, c.ctx, vxlOut(r));
    EXPECT_EQ(status, k.status);
    if (status != VXL_SUCCESS) {
        EXPECT_EQ(r.get(), nullptr);
        return;
    }
    ASSERT_NE(r.get(), nullptr);
    std::string text = vxlRendererText(r.get());
    if (k.written) {
        EXPECT_EQ(text, k.written);
    }
    EXPECT_EQ(vxlRendererText2(r.get(), 0.0, 1), text) << "toString2 with flag 1";
    EXPECT_EQ(vxlRendererText2(r.get(), 96.0, 0), k.withoutPaths ? k.withoutPaths : text)
        << "toString2 with flag 0";
    r->removePrefix();
    EXPECT_EQ(vxlRendererText(r.get()), k.unprefixed ? k.unprefixed : text) << "after removePrefix";
}

// A reader that constructs T (prefix, context) and calls its read; on failure
// the object is released and `out` stays null, as the factory does.
template <class T>
int vxlReadAs(xercesc::DOMElement* e, COruUString& prefix, CContext* ctx, IVxlRenderer*& out) {
    TOruRef<T> r(new T(prefix, ctx));
    int status = r->read(e);
    if (status == VXL_SUCCESS)
        out = r.take();
    return status;
}

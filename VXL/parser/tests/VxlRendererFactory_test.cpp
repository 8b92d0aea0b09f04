/*
 * Checks how createRenderer turns an element into a renderer, and what it does to its out-argument
 * when it cannot. The success cases go through vxlOut into a holder, while the failure cases pass
 * a raw pointer so that its exact value can be compared afterwards. A handler put in the global
 * g_pOruErrorHandler records the messages raised meanwhile, which lets the tests tell a warned
 * unknown name from a read that fails silently.
 */
#include <gtest/gtest.h>

#include <string>

#include <unicode/fmtable.h>

#include "IOruErrorHandler.h"
#include "IVxlRenderer.h"
#include "VxlRendererFactory.h"
#include "VxlRendererTest.h"

namespace {

// Catches the messages of the library while installed.
class CapturingHandler : public TOruObject<IOruErrorHandler, ORU_IID_ERRORHANDLER> {
  public:
    // The handler found in the global is kept and put back by the destructor, so a test that ends
    // early through an ASSERT still restores it. Handlers have to be destroyed in the reverse
    // order of their creation, which local variables guarantee.
    CapturingHandler() : m_pPrevious(g_pOruErrorHandler) { g_pOruErrorHandler = this; }
    ~CapturingHandler() override { g_pOruErrorHandler = m_pPrevious; }
    // This overload records the level only. It leaves count alone, so count stands for the
    // messages that come with a bundle and a key.
    void printMsg(int level, const COruUString&) override { lastLevel = level; }
    void printMsg(int level, const char* bundle, const char* key, Formattable* first, Formattable*,
                  Formattable*) override {
        ++count;
        lastLevel = level;
        lastBundle = bundle;
        lastKey = key;
        // Cleared first because toUTF8String appends, and because a message without an argument
        // must not show the one before it.
        lastArg.clear();
        if (first) {
            icu::UnicodeString s;
            first->getString(s);
            s.toUTF8String(lastArg);
        }
    }
    void sendMsg(const char*, const char*, Formattable*, Formattable*, Formattable*) override {}
    void sendWarning(const char*, const char*, Formattable*, Formattable*, Formattable*) override {}
    int getMsg(COruUString&, const char*, const char*, Formattable*, Formattable*,
               Formattable*) override {
        return 0;
    }
    int count = 0;
    int lastLevel = -1;
    std::string lastBundle, lastKey, lastArg;

  private:
    IOruErrorHandler* m_pPrevious;
};

// A macro and not a constant, so that the compiler joins it with the string literals on either
// side in the tables below.
#define SYM "<SIMPLEMARKERSYMBOL type='circle'/>"

// Every renderer name, in any case, creates its kind; the type code is the
// id its queryInterface accepts.
TEST(VxlRendererFactory, CreatesEveryKind) {
    const struct {
        const char* xml;
        int type;
    } rows[] = {
        {"<simplerenderer>" SYM "</simplerenderer>", VXL_IID_SIMPLERENDERER},
        {"<GroupRenderer><SIMPLERENDERER>" SYM "</SIMPLERENDERER></GroupRenderer>",
         VXL_IID_GROUPRENDERER},
        {"<SCALEDEPENDENTRENDERER><SIMPLERENDERER>" SYM
         "</SIMPLERENDERER></SCALEDEPENDENTRENDERER>",
         VXL_IID_SCALEDEPENDENTRENDERER},
        {"<VALUEMAPRENDERER lookupfield='A'/>", VXL_IID_VALUEMAPRENDERER},
        {"<SIMPLELABELRENDERER field='A'><TEXTSYMBOL/></SIMPLELABELRENDERER>",
         VXL_IID_SIMPLELABELRENDERER},
        {"<VALUEMAPLABELRENDERER lookupfield='A' labelfield='B'/>", VXL_IID_VALUEMAPLABELRENDERER},
        {"<raster_renderer/>", VXL_IID_RASTERRENDERER},
    };
    for (const auto& row : rows) {
        VxlTestContext c;
        VxlTestDom dom(row.xml);
        COruUString prefix(u"T");
        TOruRef<IVxlRenderer> r;
        // The temporary made by vxlOut fills r when the full expression ends, so r is already set
        // when the next line looks at it.
        ASSERT_EQ(createRenderer(dom.root(), vxlOut(r), prefix, c.ctx), VXL_SUCCESS) << row.xml;
        ASSERT_NE(r.get(), nullptr);
        EXPECT_EQ(r->getRendererType(), row.type) << row.xml;
        TOruRef<IOruObject> own(r->queryInterface(row.type));
        EXPECT_NE(own.get(), nullptr) << row.xml;
        own.reset();
        TOruRef<IOruObject> base(r->queryInterface(VXL_IID_RENDERER));
        EXPECT_NE(base.get(), nullptr);
        base.reset();
        // Just the two label kinds may answer the label id; for the other five the query below has
        // to give null.
        bool label =
            row.type == VXL_IID_SIMPLELABELRENDERER || row.type == VXL_IID_VALUEMAPLABELRENDERER;
        TOruRef<IOruObject> lr(r->queryInterface(VXL_IID_LABELRENDERER));
        EXPECT_EQ(lr.get() != nullptr, label) << row.xml;
    }
}

TEST(VxlRendererFactory, UnknownNameIsWarnedAndLeavesOutAlone) {
    CapturingHandler handler;
    VxlTestContext c;
    VxlTestDom dom("<RASTERRENDERER/>");
    COruUString prefix;
    // The handler's address serves as a recognisable non-null value. It is compared but never
    // dereferenced, and a raw pointer is used because a holder would try to release it.
    IVxlRenderer* sentinel = reinterpret_cast<IVxlRenderer*>(&handler);
    IVxlRenderer* r = sentinel;
    EXPECT_EQ(createRenderer(dom.root(), r, prefix, c.ctx), VXL_RENDERER_UNKNOWN);
    EXPECT_EQ(r, sentinel);
    EXPECT_EQ(handler.count, 1);
    EXPECT_EQ(handler.lastLevel, ORU_LEVEL_WARNING);
    EXPECT_EQ(handler.lastBundle, "kellvxlprsr");
    EXPECT_EQ(handler.lastKey, "VXL_RENDERER_UNKNOWN");
    // The name without the underscore is the unknown one: raster_renderer is accepted in the table
    // above, RASTERRENDERER is not.
    EXPECT_EQ(handler.lastArg, "RASTERRENDERER");
}

TEST(VxlRendererFactory, FailingReadLeavesOutNull) {
    CapturingHandler handler;
    const struct {
        const char* xml;
        int status;
    } rows[] = {
        {"<SIMPLERENDERER/>", VXL_SIMPLERENDERER_SYMBOLNOTFOUND},
        {"<GROUPRENDERER><FOO/></GROUPRENDERER>", VXL_GROUPRENDERER_RENDERERNOTFOUND},
        {"<SCALEDEPENDENTRENDERER/>", VXL_SCALEDEPENDENTRENDERER_RENDERERNOTFOUND},
        {"<VALUEMAPRENDERER/>", VXL_VALUEMAPRENDERER_LOOKUPFIELDNOTFOUND},
        {"<SIMPLELABELRENDERER/>", VXL_SIMPLELABELRENDERER_FIELDNOTFOUND},
        {"<VALUEMAPLABELRENDERER lookupfield='A'/>", VXL_VALUEMAPLABELRENDERER_LABELFIELDNOTFOUND},
        {"<RASTER_RENDERER><RASTER_EXACT/></RASTER_RENDERER>", VXL_RASTEREXACT_VALUENOTFOUND},
    };
    // One handler serves the whole table, so its count adds up over all rows. A row added with
    // another unknown child name would raise the total checked after the loop.
    for (const auto& row : rows) {
        VxlTestContext c;
        VxlTestDom dom(row.xml);
        COruUString prefix;
        IVxlRenderer* r = nullptr;
        EXPECT_EQ(createRenderer(dom.root(), r, prefix, c.ctx), row.status) << row.xml;
        EXPECT_EQ(r, nullptr) << row.xml;
    }
    // The group's unknown FOO was warned about; nothing else was.
    EXPECT_EQ(handler.count, 1);
}

TEST(VxlRendererFactory, NullElementIsNoRenderer) {
    VxlTestContext c;
    COruUString prefix;
    IVxlRenderer* r = nullptr;
    // A null element gets the same status as an unknown name. No capturing handler is installed
    // here, so whether a message is raised is left open.
    EXPECT_EQ(createRenderer(nullptr, r, prefix, c.ctx), VXL_RENDERER_UNKNOWN);
    EXPECT_EQ(r, nullptr);
}

} // namespace

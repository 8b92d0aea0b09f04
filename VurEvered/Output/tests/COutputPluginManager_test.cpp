// The output plug-in manager: registry, description files, libraries,
// writing buffers and the streamed response's context.

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <sstream>

#include "CColorTableImpl.h"
#include "COutputPluginContext.h"
#include "COutputPluginManager.h"
#include "FakeErrorHandler.h"
#include "KeyValueCollection.h"
#include "OruTestText.h"
#include "OutputTestKit.h"
#include "RdDecode.h"

using namespace outtest;

namespace outtest {

// Gives each test a new manager, with Xerces started first because the description files are XML.
// Tests call init themselves, after filling the plug-in directory, since that is when descriptions
// are read and libraries loaded.
class PluginManagerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        startXerces();
        manager.reset(new COutputPluginManager());
    }
    // Lists the registered type names in registration order, duplicates included, so tests can
    // check precedence as well as presence. The registry and each pair arrive with a reference,
    // which the TOruRef holders release; a null registry gives an empty list.
    std::vector<std::string> types() {
        std::vector<std::string> out;
        TOruRef<KeyValueCollection> t(manager->getTypes());
        for (int i = 0; t.get() && i < t->getCount(); ++i) {
            TOruRef<KeyValue> kv(t->get(i));
            out.push_back(utf8(kv->getKey()));
        }
        return out;
    }
    // Counts the messages with exactly this key; each comparison adds 1 or 0.
    static int reports(const FakeErrorHandler& h, const char* key) {
        int n = 0;
        for (const auto& m : h.messages)
            n += m.key == key;
        return n;
    }
    // A description file naming `exe`.
    static std::string cfg(const char* root, const char* type, const char* exe) {
        // A null type or exe leaves that attribute out altogether, which is how the
        // missing-attribute cases are made. For example, "IMAGESERVERPLUGIN", "output" and null
        // give <IMAGESERVERPLUGIN type="output" />.
        std::string s = std::string("<") + root;
        if (type)
            s += std::string(" type=\"") + type + "\"";
        if (exe)
            s += std::string(" exe=\"") + exe + "\"";
        return s + " />";
    }

    TOruRef<COutputPluginManager> manager;
};

} // namespace outtest

TEST_F(PluginManagerTest, WithoutDescriptionsOnlyTheBuiltInTypes) {
    PluginDir dir;
    EXPECT_EQ(manager->init(U(dir.path.c_str()), nullptr), 1);
    EXPECT_EQ(types(), (std::vector<std::string>{"JPG", "GIF", "PNG8", "PNG24", "PNG"}));
    EXPECT_EQ(manager->supportedType("png8"), 1);
    EXPECT_EQ(manager->supportedType("Jpg"), 1);
    EXPECT_EQ(manager->supportedType("TIFF"), 0);
    EXPECT_EQ(manager->supportedType(nullptr), 0);
    EXPECT_EQ(utf8(manager->getDefaultExt("pNg24")), "png");
    EXPECT_EQ(utf8(manager->getDefaultExt("gif")), "gif");
    EXPECT_EQ(utf8(manager->getDefaultExt("TIFF")), "");
    EXPECT_EQ(utf8(manager->getPluginPath()), dir.path);
    // A directory that does not exist at all: the same.
    TOruRef<COutputPluginManager> other(new COutputPluginManager());
    other->init(U("/nonexistent/plugins"), nullptr);
    EXPECT_EQ(other->supportedType("PNG"), 1);
}

TEST_F(PluginManagerTest, DescriptionFilesAndTheirLibraries) {
    ScopedFakeHandler log;
    PluginDir dir;
    dir.copy(TESTPLUGIN_WORKING_PATH, "working.so");
    dir.copy(TESTPLUGIN_NULLCREATE_PATH, "nullcreate.so");
    dir.copy(TESTPLUGIN_NOCREATE_PATH, "nocreate.so");
    // Each file varies one thing: a is valid with a lower-case root, b has another type, c has no
    // type, d no exe, e is cut-off XML, f has a foreign root, g's factory returns null, h's
    // library has no factory and i's library is absent. The text file at the end is valid inside
    // but lacks the .cfg ending.
    dir.write("etc/a.cfg", cfg("imageserverplugin", "output", "working.so"));
    dir.write("etc/b.cfg", cfg("IMAGESERVERPLUGIN", "input", "working.so"));
    dir.write("etc/c.cfg", cfg("IMAGESERVERPLUGIN", nullptr, "working.so"));
    dir.write("etc/d.cfg", cfg("IMAGESERVERPLUGIN", "output", nullptr));
    dir.write("etc/e.cfg", "<IMAGESERVERPLUGIN type=\"output\"");
    dir.write("etc/f.cfg", cfg("OTHERROOT", "output", "working.so"));
    dir.write("etc/g.cfg", cfg("IMAGESERVERPLUGIN", "output", "nullcreate.so"));
    dir.write("etc/h.cfg", cfg("IMAGESERVERPLUGIN", "output", "nocreate.so"));
    dir.write("etc/i.cfg", cfg("IMAGESERVERPLUGIN", "output", "absent.so"));
    dir.write("etc/notes.txt", cfg("IMAGESERVERPLUGIN", "output", "working.so"));
    manager->init(U(dir.path.c_str()), nullptr);

    // The working library adds its own type after the built-in ones; its
    // "PNG" never wins over the built-in one.
    const std::vector<std::string> t = types();
    // Five built-in types plus the two of working.so, registered once: had b, f or notes.txt been
    // accepted too, there would be more.
    ASSERT_EQ(t.size(), 7u);
    EXPECT_EQ(t[5], "TEST");
    EXPECT_EQ(t[6], "PNG");
    // The library answers ".tst"; the manager drops the point. For "PNG" that library has no
    // extension at all, so "png" shows that the built-in plug-in was asked.
    EXPECT_EQ(utf8(manager->getDefaultExt("TEST")), "tst");
    EXPECT_EQ(utf8(manager->getDefaultExt("PNG")), "png");
    // The working library and the one whose factory made nothing stay loaded.
    EXPECT_EQ(manager->getLibraryCount(), 2);
    // c lacks the type and d the exe; e and f both count as XML errors, g and h as failed
    // creation, i as a failed load. b is passed over without any of these reports.
    EXPECT_EQ(reports(log.handler, "msgMS_E_NOTYPE_OUTPLUGIN"), 1);
    EXPECT_EQ(reports(log.handler, "msgMS_E_NOEXE_OUTPLUGIN"), 1);
    EXPECT_EQ(reports(log.handler, "msgMS_E_XMLERR_OUTPLUGIN"), 2);
    EXPECT_EQ(reports(log.handler, "msgMS_E_CREATEFAILED_OUTPLUGIN"), 2);
    EXPECT_EQ(reports(log.handler, "msgMS_E_LOADFAILED_OUTPLUGIN"), 1);
}

TEST_F(PluginManagerTest, LibrariesOutsideThePluginDirectoryAreRefused) {
    ScopedFakeHandler log;
    PluginDir dir, elsewhere;
    // The library itself works, so its refusal can come only from where it lies.
    elsewhere.copy(TESTPLUGIN_WORKING_PATH, "evil.so");
    // Climbs out of the plug-in directory into its sibling: for "/tmp/x" this gives
    // "../x/evil.so". The second description names the same file by its absolute path.
    const std::string outside =
        "../" + elsewhere.path.substr(elsewhere.path.rfind('/') + 1) + "/evil.so";
    dir.write("etc/a.cfg", cfg("IMAGESERVERPLUGIN", "output", outside.c_str()));
    dir.write("etc/b.cfg",
              cfg("IMAGESERVERPLUGIN", "output", (elsewhere.path + "/evil.so").c_str()));
    manager->init(U(dir.path.c_str()), nullptr);
    EXPECT_EQ(types().size(), 5u);
    EXPECT_EQ(manager->getLibraryCount(), 0);
    EXPECT_EQ(reports(log.handler, "msgMS_E_LOADFAILED_OUTPLUGIN"), 2);
}

TEST_F(PluginManagerTest, PluginsAreMadeOnceNotPerRequest) {
    PluginDir dir;
    dir.copy(TESTPLUGIN_WORKING_PATH, "working.so");
    dir.write("etc/a.cfg", cfg("IMAGESERVERPLUGIN", "output", "working.so"));
    manager->init(U(dir.path.c_str()), nullptr);
    // RTLD_NOLOAD answers a handle only if the library is already loaded, so this also proves that
    // init loaded it. The handle counts as one more use and is closed at the end.
    void* lib = dlopen((dir.path + "/working.so").c_str(), RTLD_NOW | RTLD_NOLOAD);
    ASSERT_NE(lib, nullptr);
    auto created = reinterpret_cast<int (*)()>(dlsym(lib, "testPluginCreated"));
    ASSERT_NE(created, nullptr);
    // The counter lives in the library and starts at 0 when it is loaded, so 1 means a single
    // createPlugin call.
    const int before = created();
    EXPECT_EQ(before, 1);
    // Requests bind and unbind their response: nothing is loaded or made again.
    TOruRef<RecordingStream> stream(new RecordingStream());
    for (int i = 0; i < 3; ++i) {
        COruUString pending = U("<OUTPUT>");
        TOruRef<COutputPluginContext> ctx(new COutputPluginContext(manager->getPluginPath()));
        ctx->setup_beforeWritingEvent(&pending, stream.get());
        // The previous context comes back with its reference, which old must release. After ctx is
        // reset as well, the test keeps no reference to the new context and relies on the
        // manager's.
        TOruRef<IOruPluginContext> old(manager->setContext(ctx.get()));
        ctx.reset();
        old.reset();
        // The library plug-in writes through the context current now.
        std::ostringstream out;
        TOruRef<TestMapBuffer> buf;
        {
            // The graphic is released at the end of this block, while the map buffer takes over
            // the reference createBuffer returned and goes on using the pixels.
            TOruRef<GIGraphic> g(CreateGraphic());
            buf.reset(new TestMapBuffer(g->createBuffer(4, 2, 32)));
        }
        // "test" finds the type registered as "TEST", and the plug-in receives the spelling of the
        // request, as its output shows.
        EXPECT_EQ(manager->process("test", buf.get(), out), 1);
        EXPECT_EQ(out.str(), "TEST:test:4x2");
        EXPECT_EQ(utf8(pending), "");
        buf.reset();
        // Unbinds before pending goes out of scope, since this pass's context still points to it;
        // old then releases that context.
        old.reset(manager->setContext(nullptr));
    }
    // One text for each of the three passes, through a plug-in that was created before any of
    // these contexts existed.
    EXPECT_EQ(stream->data, "<OUTPUT><OUTPUT><OUTPUT>");
    EXPECT_EQ(created(), before);
    stream.reset();
    dlclose(lib);
}

TEST_F(PluginManagerTest, WritesABufferThroughTheBuiltInPlugin) {
    PluginDir dir;
    manager->init(U(dir.path.c_str()), nullptr);
    TOruRef<GIGraphic> g(CreateGraphic());
    GIBuffer* raw = g->createBuffer(30, 20, 32);
    ASSERT_NE(raw, nullptr);
    g->setBuffer(raw);
    GColor white(255, 255, 255, 255), red(255, 220, 0, 0);
    g->Erase(white);
    TOruRef<TestMapBuffer> buf(new TestMapBuffer(raw));
    // Red bottom-left quarter, drawn straight into the pixels (top-down rows).
    for (int y = 10; y < 20; ++y)
        for (int x = 0; x < 15; ++x) {
            // Rows are found by the stride, not by width times 4. The four bytes are red, green,
            // blue and alpha.
            unsigned char* p = raw->getPixels() + y * raw->getBytesPerRow() + x * 4;
            p[0] = 220;
            p[1] = p[2] = 0;
            p[3] = 255;
        }
    // White is also the colour the buffer was erased with, so everything outside the red rectangle
    // should come out transparent.
    buf->setTransColor(white);
    manager->setPngCompression(9);
    std::ostringstream out;
    ASSERT_EQ(manager->process("png", buf.get(), out), 1);
    RdDecoded d = rdDecodePng(out.str());
    ASSERT_TRUE(d.ok);
    EXPECT_EQ(d.width, 30);
    // Column 2, row 18 lies in the red rectangle (columns 0 to 14, rows 10 to 19); column 25, row
    // 2 is erased background.
    EXPECT_EQ(d.at(2, 18)[0], 220);
    EXPECT_EQ(d.at(2, 18)[3], 255);
    EXPECT_EQ(d.at(25, 2)[3], 0); // the transparent colour
    // Unknown types are refused and reported.
    ScopedFakeHandler log;
    std::ostringstream none;
    // An unregistered type must leave the stream empty and give one report.
    EXPECT_EQ(manager->process("TIFF", buf.get(), none), 0);
    EXPECT_TRUE(none.str().empty());
    EXPECT_EQ(reports(log.handler, "msgMS_E_TYPENOTFOUND_OUTPLUGIN"), 1);
}

TEST(ColorTableImplTest, EntriesInsideTheTableOnly) {
    GColorTable t;
    t.setCount(2);
    t.setColorAt(1, 10, 20, 30);
    TOruRef<CColorTableImpl> c(new CColorTableImpl(t));
    unsigned char a = 9, r = 9, g = 9, b = 9;
    EXPECT_EQ(c->getCount(), 2);
    EXPECT_EQ(c->getColor(1, a, r, g, b), 1);
    EXPECT_EQ(r, 10);
    EXPECT_EQ(b, 30);
    // The nearest indexes outside a table of two entries, one on each side.
    for (int i : {-1, 2}) {
        // Starting from 9 shows that a refused call clears all four outputs instead of leaving
        // them. The sum is computed as int, so it is 0 only if each of them is 0.
        a = r = g = b = 9;
        EXPECT_EQ(c->getColor(i, a, r, g, b), 0);
        EXPECT_EQ(a + r + g + b, 0);
    }
}

// Find matches the key exactly, FindNoCase ignoring case; the first
// match wins.
TEST(KeyValueCollectionTest, FindsKeysExactlyOrIgnoringCaseFirstOneWins) {
    TOruRef<KeyValueCollection> c(new KeyValueCollection());
    TOruRef<KeyValue> a(new KeyValue(U("Png"), nullptr));
    // Same key as the next entry but a separate object, so comparing pointers tells which of the
    // two a search returned.
    TOruRef<KeyValue> b(new KeyValue(U("PNG"), nullptr));
    TOruRef<KeyValue> d(new KeyValue(U("PNG"), nullptr));
    c->add(*a.get());
    c->add(*b.get());
    c->add(*d.get());
    // All three keys match here, so index 0 wins; the exact search for "PNG" below skips "Png" and
    // stops at index 1.
    TOruRef<KeyValue> found(c->FindNoCase(U("png")));
    EXPECT_EQ(found.get(), a.get());
    found.reset(c->Find(U("PNG")));
    EXPECT_EQ(found.get(), b.get());
    found.reset(c->Find(U("Png")));
    EXPECT_EQ(found.get(), a.get());
    found.reset();
    EXPECT_EQ(c->Find(U("png")), nullptr);
    // A mere prefix of a key is no match.
    EXPECT_EQ(c->Find(U("PN")), nullptr);
    EXPECT_EQ(c->FindNoCase(U("gif")), nullptr);
    EXPECT_EQ(c->get(3), nullptr);
    // The copy comes back as a plain IOruObject, so the cast below retraces, in reverse, the one
    // made in clone.
    TOruRef<IOruObject> copy(c->clone());
    EXPECT_EQ(static_cast<KeyValueCollection*>(
                  static_cast<TOruObject<IOruObject, ORU_IID_KEYVALUECOLLECTION>*>(copy.get()))
                  ->getCount(),
              3);
}

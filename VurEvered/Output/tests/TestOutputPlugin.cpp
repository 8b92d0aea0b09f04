// A plug-in library for the output plug-in manager's tests. Built four
// times: a working plug-in of the types "TEST" and "PNG", one whose
// factory makes nothing, one without a factory, and one of the type
// "BROKEN" that writes a few bytes and then fails.

#include <cstring>
#include <ostream>

#include "IOruPluginContext.h"
#include "IOutputPlugin.h"
#include "ITypeEnum.h"
#include "OruObjectImpl.h"

namespace {

int g_created = 0;

class TestPlugin : public IOutputPlugin, public ITypeEnum {
  public:
    explicit TestPlugin(IOruPluginContext* c) : m_context(oruWithRef(c)) {}
    void addRef() override { ++m_ref; }
    void release() override {
        if (--m_ref == 0)
            delete this;
    }
    IOruObject* queryInterface(long id) override {
        if (id == ORU_IID_PLUGIN || id == ORU_IID_OUTPUTPLUGIN || id == 24) {
            addRef();
            return static_cast<IOutputPlugin*>(this);
        }
        return nullptr;
    }
    IOruObject* clone() const override { return nullptr; }
    ITypeEnum* getSupportedTypes() override {
        addRef();
        return this;
    }
    int process(const char* type, std::ostream& out, const unsigned char*, int width, int height,
                int, int, int, IColorTable*) override {
        if (m_context)
            m_context->beforeWritingEvent();
#ifdef TESTPLUGIN_FAILING
        (void)type, (void)width, (void)height;
        out << "half";
        return 0;
#else
        out << "TEST:" << type << ":" << width << "x" << height;
        return 1;
#endif
    }
#ifdef TESTPLUGIN_FAILING
    int getCount() override {
        return 1;
    }
    const char* getType(int i) override {
        return i == 0 ? "BROKEN" : nullptr;
    }
    const char* getDefaultExt(const char* type) override {
        return (type && std::strcmp(type, "BROKEN") == 0) ? ".brk" : nullptr;
    }
#else
    int getCount() override {
        return 2;
    }
    const char* getType(int i) override {
        return i == 0 ? "TEST" : (i == 1 ? "PNG" : nullptr);
    }
    const char* getDefaultExt(const char* type) override {
        return (type && std::strcmp(type, "TEST") == 0) ? ".tst" : nullptr;
    }
#endif

  private:
    int m_ref = 1;
    TOruRef<IOruPluginContext> m_context;
};

} // namespace

extern "C" {

__attribute__((visibility("default"))) int initPlugin() {
    return 1;
}

#ifndef TESTPLUGIN_NOCREATE
__attribute__((visibility("default"))) IPlugin* createPlugin(IOruPluginContext* context) {
#ifdef TESTPLUGIN_NULLCREATE
    (void)context;
    return nullptr;
#else
    ++g_created;
    return static_cast<IOutputPlugin*>(new TestPlugin(context));
#endif
}
#endif

// How many plug-ins this library has made.
__attribute__((visibility("default"))) int testPluginCreated() {
    return g_created;
}
}

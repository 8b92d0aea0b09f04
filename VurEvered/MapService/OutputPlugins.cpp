/*
 * Puts one interface over two implementations and picks between them at compile time. When both
 * plug-in manager headers are found, calls are forwarded to a manager object; otherwise a
 * substitute knows no image type and writes nothing. createOutputPlugins returns a new object of
 * the compiled kind, so its callers need only the interface.
 */
#include "OutputPlugins.h"

#if __has_include("COutputPluginManager.h") && __has_include("COutputPluginContext.h")
#define MAPSVC_HAVE_PLUGIN_MANAGER 1
#include "COutputPluginContext.h"
#include "COutputPluginManager.h"
#include "OruObjectImpl.h"
#endif

namespace {

#ifdef MAPSVC_HAVE_PLUGIN_MANAGER

// Over the output plug-in manager.
class ManagedOutputPlugins : public OutputPlugins {
  public:
    ManagedOutputPlugins() : m_manager(new COutputPluginManager()) {}
    // Gives back the reference held since construction; the manager is reference counted and so
    // not deleted directly.
    ~ManagedOutputPlugins() override {
        if (m_manager)
            m_manager->release();
    }
    int init(const COruUString& pluginPath) override {
        return m_manager->init(pluginPath, nullptr);
    }
    int supportedType(const char* type) override { return m_manager->supportedType(type); }
    COruUString getDefaultExt(const char* type) override { return m_manager->getDefaultExt(type); }
    void setJpegQuality(int quality) override { m_manager->setJpegQuality(quality); }
    void setPngCompression(int level) override { m_manager->setPngCompression(level); }
    void setInterlacedGIF(int interlaced) override { m_manager->setInterlacedGIF(interlaced); }
    int process(const char* type, IMapBuffer* buffer, std::ostream& out) override {
        return m_manager->process(type, buffer, out);
    }
    void bindResponse(COruUString* pendingText, IOruServerOutputStream* stream) override {
        // The new context is given the manager's present plug-in path, so binding a response does
        // not change where plug-ins are found.
        COruUString path = m_manager->getPluginPath();
        TOruRef<COutputPluginContext> context(new COutputPluginContext(path));
        context->setup_beforeWritingEvent(pendingText, stream);
        // setContext hands back the previous context, and `old` releases it; without that, a
        // context would leak at each new binding. The text and the stream must stay valid at least
        // until clearContext or the next binding.
        TOruRef<IOruPluginContext> old(m_manager->setContext(context.get()));
        context.reset();
    }
    void clearContext() override { TOruRef<IOruPluginContext> old(m_manager->setContext(nullptr)); }
    COruUString getPluginPath() override { return m_manager->getPluginPath(); }

  private:
    COutputPluginManager* m_manager;
};

#else

// No plug-in manager in this build: no image type is known, and every
// write fails.
class NoOutputPlugins : public OutputPlugins {
  public:
    // Reports success, so the lack of a manager shows only when a type is looked up or an image is
    // written.
    int init(const COruUString& pluginPath) override {
        m_path = pluginPath;
        return 1;
    }
    int supportedType(const char*) override { return 0; }
    COruUString getDefaultExt(const char*) override { return COruUString(); }
    void setJpegQuality(int) override {}
    void setPngCompression(int) override {}
    void setInterlacedGIF(int) override {}
    int process(const char*, IMapBuffer*, std::ostream&) override { return 0; }
    void bindResponse(COruUString*, IOruServerOutputStream*) override {}
    void clearContext() override {}
    COruUString getPluginPath() override { return m_path; }

  private:
    COruUString m_path;
};

#endif

} // namespace

OutputPlugins* createOutputPlugins() {
#ifdef MAPSVC_HAVE_PLUGIN_MANAGER
    return new ManagedOutputPlugins();
#else
    return new NoOutputPlugins();
#endif
}

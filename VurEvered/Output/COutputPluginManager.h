#pragma once

// The output plug-ins of one image service component: the built-in plug-in
// and the plug-in libraries described by "*.cfg" files in the "etc" folder
// of the plug-in directory, a registry from image type to plug-in (built-in
// types first, so a library can never take one of them over), and the
// writing of a map buffer by the plug-in of its type.
//
// Libraries are loaded and plug-ins created once, by init, and only from
// inside the plug-in directory. The context every plug-in holds forwards to
// the context last given to setContext, so a request can bind its response
// stream without the plug-ins being made again.

#include <ostream>

#include "COruUString.h"
#include "IOruRefCnt.h"
#include "OruObjectImpl.h"

class CDefOutputImpl;
class IMapBuffer;
class IOruPluginContext;
class IPlugin;
class KeyValueCollection;
class OruSharedLib;
class COutputPluginForwarder;

class COutputPluginManager : public TOruRefCounted<IOruRefCnt>, public COruAllocated {
  public:
    COutputPluginManager();
    ~COutputPluginManager() override;
    COutputPluginManager(const COutputPluginManager&) = delete;
    COutputPluginManager& operator=(const COutputPluginManager&) = delete;

    // Keeps the directory, takes `context` (a plain context over the
    // directory when null) and creates the plug-ins. Answers 1.
    int init(const COruUString& path, IOruPluginContext* context);
    // The context plug-ins report through from now on (a reference held; a
    // plain context over the directory when null). Answers the context held
    // before, whose reference passes to the caller.
    IOruPluginContext* setContext(IOruPluginContext* context);
    // Frees every plug-in and library, then creates the built-in plug-in and
    // those of the description files. Answers 1.
    int instantiatePlugins(const COruUString& path);
    void registerPlugin(IPlugin* plugin);
    void freePlugins();

    int supportedType(const char* type);
    // The type's extension without a point; empty when no plug-in has it.
    COruUString getDefaultExt(const char* type);
    // Writes the buffer through the plug-in of `type`; nonzero when written.
    int process(const char* type, IMapBuffer* buffer, std::ostream& out);

    // Settings of the built-in plug-in (library plug-ins never get them).
    void setJpegQuality(int quality);
    void setInterlacedGIF(int interlaced);
    void setPngCompression(int level);

    COruUString getPluginPath() const { return m_pluginPath; }
    // The registry, for tests: (type, plug-in) pairs in registration order.
    KeyValueCollection* getTypes() const;
    int getLibraryCount() const { return m_libraryCount; }

  private:
    bool parseAdditionalPlugins();
    // The library an "exe" value names, inside the plug-in directory; false
    // (and `path` set for the message) when it lies outside.
    bool libraryPath(const COruUString& exe, COruUString& path) const;

    OruSharedLib** m_libraries = nullptr;
    int m_libraryCount = 0;
    int m_librarySlots = 0;
    COruUString m_pluginPath;
    KeyValueCollection* m_types = nullptr;
    IOruPluginContext* m_context = nullptr;
    COutputPluginForwarder* m_forwarder = nullptr;
    CDefOutputImpl* m_builtIn = nullptr;
};

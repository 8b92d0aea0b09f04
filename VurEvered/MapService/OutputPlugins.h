#pragma once

#include <ostream>

#include "COruUString.h"
#include "OruObjectImpl.h"

class IMapBuffer;
class IOruServerOutputStream;

// The output plug-ins of one image service component as the output and the
// request road use them: which image types exist, their extensions and
// settings, writing a buffer as one of them, and binding a streamed
// response so that its pending text goes out before the image bytes. It
// stands in front of the output plug-in manager.
class OutputPlugins : public COruAllocated {
  public:
    virtual ~OutputPlugins() = default;
    // Reads the plug-in directory (the built-in types are always there).
    virtual int init(const COruUString& pluginPath) = 0;
    virtual int supportedType(const char* type) = 0;
    // The default extension of the type without a point, empty when unknown.
    virtual COruUString getDefaultExt(const char* type) = 0;
    virtual void setJpegQuality(int quality) = 0;
    virtual void setPngCompression(int level) = 0;
    virtual void setInterlacedGIF(int interlaced) = 0;
    // Writes the buffer as `type`; nonzero when written.
    virtual int process(const char* type, IMapBuffer* buffer, std::ostream& out) = 0;
    // Plug-ins created from now on write `pendingText` to `stream` just
    // before their first image byte (neither is owned).
    virtual void bindResponse(COruUString* pendingText, IOruServerOutputStream* stream) = 0;
    // Forgets the response bound by bindResponse.
    virtual void clearContext() = 0;
    virtual COruUString getPluginPath() = 0;
};

// The plug-ins of a new component.
OutputPlugins* createOutputPlugins();

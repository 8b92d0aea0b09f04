#pragma once

#include <string>

#include "IOruPluginContext.h"
#include "OruObjectImpl.h"

class COruUString;
class IOruServerOutputStream;

// The context of the output plug-ins: messages through the image service's
// catalogue, the plug-in directory, and the hook that writes a streamed
// response's pending text just before the first image byte.
class COutputPluginContext : public TOruRefCounted<IOruPluginContext>, public COruAllocated {
  public:
    explicit COutputPluginContext(const COruUString& path);
    COutputPluginContext(const COutputPluginContext&) = delete;
    COutputPluginContext& operator=(const COutputPluginContext&) = delete;

    int printError(const char* key) override;
    int printWarning(const char* key) override;
    const char* getCFGPath() override { return m_cfgPath.c_str(); }
    void beforeWritingEvent() override;

    // The response text written so far and the response stream (neither
    // owned; both must outlive the binding).
    void setup_beforeWritingEvent(COruUString* text, IOruServerOutputStream* stream) {
        m_pendingText = text;
        m_outputStream = stream;
    }

  private:
    // The directory in 8-bit text, whatever its length.
    std::string m_cfgPath;
    COruUString* m_pendingText = nullptr;
    IOruServerOutputStream* m_outputStream = nullptr;
};

#pragma once

// What an image service gives every plug-in it creates: message reporting
// through the image service's catalogue, the plug-in directory, and the
// hook that lets a streamed response put its pending text ahead of the
// image bytes.
//
// Virtual operations in slot order: two destructors, addRef, release, then
// printError, printWarning, getCFGPath, beforeWritingEvent. Separately built
// plug-ins depend on this order.

#include "IOruRefCnt.h"

class IOruPluginContext : public IOruRefCnt {
  public:
    // Reports the catalogue message `key` of the image service as an error
    // (level 1) or a warning (level 2); answers 1 when reported.
    virtual int printError(const char* key) = 0;
    virtual int printWarning(const char* key) = 0;
    // The plug-in directory (8-bit text, never null).
    virtual const char* getCFGPath() = 0;
    // Called once by a plug-in that is sure it can encode its image, right
    // before its first byte goes to the output stream.
    virtual void beforeWritingEvent() = 0;
};

#pragma once

// Output plug-ins: libraries that write an image service's finished map
// buffers as image files of the types they declare.
//
// A plug-in library exports two C entries:
//   int initPlugin(void)                         once after loading; 0: failure
//   IPlugin* createPlugin(IOruPluginContext* c)  a new plug-in (one reference
//                                                for the caller) or null
// The image service asks every plug-in for ORU_IID_OUTPUTPLUGIN.
//
// IPlugin adds nothing to the IOruObject slots (destructors, addRef,
// release, queryInterface, clone). IOutputPlugin continues with
// getSupportedTypes (slot 6) and process (slot 7).

#include <ostream>

#include "IOruObject.h"

class IColorTable;
class IOruPluginContext;
class ITypeEnum;

enum {
    ORU_IID_PLUGIN = 68219380,
    ORU_IID_OUTPUTPLUGIN = 68219381,
};

class IPlugin : public IOruObject {};

class IOutputPlugin : public IPlugin {
  public:
    // The types the plug-in writes (a new reference).
    virtual ITypeEnum* getSupportedTypes() = 0;
    // Writes the buffer as an image of `type` onto `out`; nonzero when
    // written. The buffer: `pixels` the first of `height` rows top-down,
    // `colorDepth` bits a pixel (32: red, green, blue, alpha bytes with
    // straight alpha; 8 or 4: indexes into `colors`), `hasTransparency`
    // nonzero when `transColor` (red * 65536 + green * 256 + blue) is to be
    // transparent, `colors` the colour table or null.
    virtual int process(const char* type, std::ostream& out, const unsigned char* pixels, int width,
                        int height, int colorDepth, int hasTransparency, int transColor,
                        IColorTable* colors) = 0;
};

extern "C" {
typedef int (*OruInitPluginFn)();
typedef IPlugin* (*OruCreatePluginFn)(IOruPluginContext* context);
}

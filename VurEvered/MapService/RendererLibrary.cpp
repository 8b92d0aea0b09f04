#include "RendererLibrary.h"

#include "IOruRenderer.h"

// The renderer library's factory, resolved when the library is loaded; a
// library without it leaves the reference null.
extern "C" IOruRenderer* CreateRenderer() __attribute__((weak));

IOruRenderer* mapsvcCreateRenderer() {
    return CreateRenderer ? CreateRenderer() : nullptr;
}

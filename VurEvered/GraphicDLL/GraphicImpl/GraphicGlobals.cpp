#include "GraphicGlobals.h"

#include "GImpulseGraphic.h"
#include "OruMutex.h"

// Lives until exit: graphics may be released during static destruction.
OruMutex& g_Mutex = *new OruMutex();

extern "C" GIGraphic* CreateGraphic() {
    return new GImpulseGraphic();
}

#include "shpglobals.h"

namespace kellshp {
OruMutex g_Mutex;
} // namespace kellshp

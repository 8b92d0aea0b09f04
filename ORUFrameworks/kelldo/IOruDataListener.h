#pragma once

#include "IOruObject.h"

// Told by a dataset about changes of its data. The data sources of this
// system accept listeners and never call them.
class IOruDataListener : public IOruObject {};

#pragma once

#include "IOruObject.h"
#include "OruDataIds.h"

// Base of the records a data source hands out (interface id 2).
class IOruData : public IOruObject {};

#pragma once

#include "IVxlValueMapObject.h"

// OTHER: the class of every value no other entry takes.
class IVxlOther : public IVxlValueMapObject {};

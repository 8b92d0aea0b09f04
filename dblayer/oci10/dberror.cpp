// Error recording and string pools of the Oracle database layer.

#include "dberror.h"

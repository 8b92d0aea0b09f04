// The engine's public C interface: the headers of the connection, error,
// coordinate-reference, shape and call-trace areas.
#ifndef ZEL_ZEL_H
#define ZEL_ZEL_H

#include "zel_conn.h"
#include "zel_coordref.h"
#include "zel_errors.h"
#include "zel_shape.h"
#include "zel_trace.h"
#include "zeltypes.h"

#endif

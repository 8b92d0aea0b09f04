// The engine's public interface: the headers of the connection, error,
// coordinate-reference, data, stream, shape, call-trace, layer,
// metadata, object-lock, registration, schema, storage, transformation, log-file, state and
// version areas.
#ifndef ZEL_ZEL_H
#define ZEL_ZEL_H

#include "zel_archive.h"
#include "zel_conn.h"
#include "zel_coordref.h"
#include "zel_data.h"
#include "zel_errors.h"
#include "zel_gcdrule.h"
#include "zel_instance.h"
#include "zel_layer.h"
#include "zel_locate.h"
#include "zel_log.h"
#include "zel_metadata.h"
#include "zel_objectlock.h"
#include "zel_raster.h"
#include "zel_registration.h"
#include "zel_schema.h"
#include "zel_shape.h"
#include "zel_storage.h"
#include "zel_stream.h"
#include "zel_table_mv.h"
#include "zel_trace.h"
#include "zel_version.h"
#include "zel_xform.h"
#include "zeltypes.h"

#endif

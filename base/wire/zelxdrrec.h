// Field-by-field XDR codecs of the channel's records (big-endian 4-byte
// units), for the XDR channel and for coordinate references in XDR row
// buffers. Each codec works in both directions (the stream's operation
// says which) and returns 1 on success, 0 on failure; older peers have
// their own codecs, named by a release suffix.
//
// Texts go through the stream's text coder (ZES_xdr_set_text): the current
// form sends a 4-byte byte count (terminator included) and the bytes; the
// older form an XDR string. A text longer than its field, or than the
// coder's 4096-byte buffer, fails the codec.
#pragma once

#include <rpc/xdr.h>

#include <ctime>

#include "shapegeom.h"
#include "xdr_text.h"
#include "zellayer.h"
#include "zelrecdefs.h"
#include "zeltypes.h"

struct ZES_CHANNEL;

// A coder over a channel's converters, in the form its peer's release asks.
void ZES_xdr_text_from_channel(ZES_XDR_TEXT* text, ZES_CHANNEL* ch);

// (The text, character, layer envelope and release codecs are in
// xdr_text.h.)

// Geometry values: the shape envelope (minx, miny, maxx, maxy in system
// units), as hypers or (83) longs; the layer envelope and the Z and measure
// ranges as doubles; a point's x and y.
bool_t xdr_ENVELOPE(XDR* xdrs, ZE_INT64* envelope);
bool_t xdr_ENVELOPE_83(XDR* xdrs, ZE_INT64* envelope);
bool_t xdr_ZE_ZMEXTENT(XDR* xdrs, ZE_ZMEXTENT* extent);
bool_t xdr_POINT_90(XDR* xdrs, ZE_INT64* xy);
bool_t xdr_POINT_83(XDR* xdrs, ZE_INT64* xy);

// Coordinate references: decoding writes into the existing reference.
bool_t xdr_COORDREF_30(XDR* xdrs, SG_COORDREF ref);
bool_t xdr_COORDREF_83(XDR* xdrs, SG_COORDREF ref);
bool_t xdr_COORDREF_91(XDR* xdrs, SG_COORDREF ref);
bool_t xdr_COORDREF(XDR* xdrs, SG_COORDREF ref);

bool_t xdr_STATE(XDR* xdrs, ZE_STATEINFO* state);
bool_t xdr_STATE_91(XDR* xdrs, ZE_STATEINFO* state);
bool_t xdr_STATE_811(XDR* xdrs, ZE_STATEINFO* state);
bool_t xdr_VERSION(XDR* xdrs, ZE_VERSIONINFO* version);
bool_t xdr_VERSION_91(XDR* xdrs, ZE_VERSIONINFO* version);

// Layers: the coordinate references travel separately.
bool_t xdr_LAYER_30(XDR* xdrs, _ZE_LayerRecord* layer);
bool_t xdr_LAYER_82(XDR* xdrs, _ZE_LayerRecord* layer);
bool_t xdr_LAYER_91(XDR* xdrs, _ZE_LayerRecord* layer);
bool_t xdr_LAYER(XDR* xdrs, _ZE_LayerRecord* layer);
bool_t xdr_REGISTRATION(XDR* xdrs, ZE_REGINFO* registration);
bool_t xdr_REGISTRATION_91(XDR* xdrs, ZE_REGINFO* registration);
bool_t xdr_METADATA(XDR* xdrs, ZE_METADATAINFO* metadata);
bool_t xdr_METADATA_811(XDR* xdrs, ZE_METADATAINFO* metadata);
// The spatial reference's codec includes its coordinate reference, which
// decoding creates when the record has none.
bool_t xdr_ZE_SPATIALREF(XDR* xdrs, ZE_SPATIALREFINFO* spatialref);
bool_t xdr_ZE_SPATIALREF_91(XDR* xdrs, ZE_SPATIALREFINFO* spatialref);
bool_t xdr_ZE_SPATIALREF_83(XDR* xdrs, ZE_SPATIALREFINFO* spatialref);
bool_t xdr_REGISTERED_COLUMN(XDR* xdrs, ZE_COLUMNINFO* column);
bool_t xdr_ZE_LAYER_LOCKS(XDR* xdrs, ZE_LAYER_LOCKS* lock);
bool_t xdr_ZE_TABLE_LOCK(XDR* xdrs, ZE_TABLE_LOCK* lock);
bool_t xdr_ZE_VERSION_LOCK(XDR* xdrs, ZE_VERSION_LOCK* lock);
bool_t xdr_ZE_OBJECT_LOCK(XDR* xdrs, ZE_OBJECTLOCKINFO* lock);
bool_t xdr_ZE_INSTANCE_LOCK(XDR* xdrs, ZE_INSTANCE_LOCK* lock);
bool_t xdr_ZE_INSTANCE_TABLE_LOCK(XDR* xdrs, ZE_INSTANCE_TABLE_LOCK* lock);
bool_t xdr_ZE_INSTANCE_VERSION_LOCK(XDR* xdrs, ZE_INSTANCE_VERSION_LOCK* lock);
bool_t xdr_ZE_INSTANCE_STATE_LOCK(XDR* xdrs, ZE_INSTANCE_STATE_LOCK* lock);
bool_t xdr_ZE_INSTANCE_STATE_LOCK_91(XDR* xdrs, ZE_INSTANCE_STATE_LOCK* lock);
bool_t xdr_ZE_INSTANCE_USER(XDR* xdrs, ZE_INSTANCE_USER* user);
bool_t xdr_ZE_INSTANCE_STATS(XDR* xdrs, ZE_INSTANCE_STATS* stats);
bool_t xdr_ZE_INSTANCE(XDR* xdrs, ZE_INSTANCEINFO* instance);
bool_t xdr_ZE_DATE(XDR* xdrs, struct tm* date);
bool_t xdr_ZE_INSTANCE_STATUS(XDR* xdrs, ZE_INSTANCE_STATUS* status);
bool_t xdr_ZE_INSTANCE_STATUS_83(XDR* xdrs, ZE_INSTANCE_STATUS* status);
bool_t xdr_LAYER_STATS(XDR* xdrs, ZE_LAYER_STATS* stats);
bool_t xdr_ZE_GRID_STATS(XDR* xdrs, ZE_GRID_STATS* stats);
bool_t xdr_S_INDEX_STATS(XDR* xdrs, ZE_SI_STATS* stats);
bool_t xdr_RASTERCOLUMN(XDR* xdrs, ZE_RASCOLINFO* column);
bool_t xdr_RASTERCOLUMN_PRE_92(XDR* xdrs, ZE_RASCOLINFO* column);
bool_t xdr_RASTERBAND(XDR* xdrs, ZE_RASBANDINFO* band);
bool_t xdr_RASTER(XDR* xdrs, ZE_RASTERINFO* raster);
bool_t xdr_RASTERATTR_82(XDR* xdrs, ZE_RASTERATTR* attr);
bool_t xdr_RASTERATTR(XDR* xdrs, ZE_RASTERATTR* attr);

// XDR codecs of the data-access records (big-endian 4-byte units; 1 on
// success, 0 on failure; texts through the stream's text coder, see
// zelxdrrec.h).
//
// The feature record travels with four presence marks (points, Z values,
// measures, coordinate reference) where the sender's record holds its array
// addresses; they are kept beside the record, never stored in its pointer
// fields. The point codecs take the count from the record; decoding needs
// the record's arrays to hold it (Z values and measures of a record without
// an array are read and dropped).
#pragma once

#include <rpc/xdr.h>

#include "zeldata.h"
#include "zelshape.h"

struct ZES_XDR_FEATURE {
    _ZE_ShapeRecord* shape;
    u_int has_points;
    u_int has_z;
    u_int has_m;
    u_int has_coordref;
};

bool_t xdr_FEATURE_STRUCT(XDR* xdrs, ZES_XDR_FEATURE* feature);
bool_t xdr_FEATURE_STRUCT_83(XDR* xdrs, ZES_XDR_FEATURE* feature);
bool_t xdr_FEATURE_XYPTS(XDR* xdrs, _ZE_ShapeRecord* shape);
bool_t xdr_FEATURE_XYPTS_83(XDR* xdrs, _ZE_ShapeRecord* shape);
bool_t xdr_FEATURE_ZPTS(XDR* xdrs, _ZE_ShapeRecord* shape);
bool_t xdr_FEATURE_MVALS(XDR* xdrs, _ZE_ShapeRecord* shape);
bool_t xdr_FEATURE_ZPTS_83(XDR* xdrs, _ZE_ShapeRecord* shape);
bool_t xdr_FEATURE_MVALS_83(XDR* xdrs, _ZE_ShapeRecord* shape);

bool_t xdr_LOGFILE(XDR* xdrs, _ZE_LogFile* logfile);
bool_t xdr_LOGFILE_91(XDR* xdrs, _ZE_LogFile* logfile);

// A feature in the stream's direction; decoding needs the shape's arrays to
// hold the announced points (Z and measures of a shape without them are
// zeroed where it has arrays).
int XDRMEM_feature(_ZE_ShapeRecord* shape, XDR* xdrs);

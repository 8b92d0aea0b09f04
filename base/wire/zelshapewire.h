// Shapes, compressed features and coordinate references on the channel.
//
// Coordinate reference: an image of 156 or 152 bytes (current peers), 128,
// 120 or 116 (older ones), then its text description as a narrow text:
// 0 tag "CrS", 4 thirteen doubles (false origin x and y, XY units, rounding
// and half unit; Z offset, units, rounding, half unit; the same for
// measures), 108 zero, 112 precision, 116 coordinate system code, 120 zero,
// 124 flag word (8: no cluster tolerances), 128 three cluster tolerances,
// 152 zero.
//
// Shape: a 124-byte header (8 feature id, 12 point count, 16 entity type, 20
// envelope as four 64-bit integers, 52 Z range, 68 measure range, 84 area,
// 92 length, 100/104/108 one when the point, Z and measure arrays follow,
// 116 flag word, 120 one when the shape has a coordinate reference), then
// the points (x, y as 64-bit integers), the Z values and the measures.
//
// Compressed feature: feature id, point count, entity type and buffer size
// as longs, the buffer, and the annotation text when the buffer carries
// annotation.
#pragma once

#include "shapegeom.h"
#include "zelshape.h"

struct ZES_CHANNEL;

enum { ZES_COORDREF_IMAGE_MAX = 156, ZES_SHAPE_HEADER_SIZE = 124 };

// The 156-byte image of a reference, and a reference from the first length
// bytes of one (116, 120, 128, 152 or 156).
void ZES_pack_coordref(unsigned char* image, SG_COORDREF ref);
int ZES_unpack_coordref(const unsigned char* image, int length, SG_COORDREF ref);
// Sets a received reference's coordinate system from the text it came with
// (null or empty: none came); a text this side cannot read is left aside.
void ZES_coordref_take_description(SG_COORDREF ref, const char* description);
// 156 or 152: the current image length for the channel's side and peer.
int CH_coordref_image_length(ZES_CHANNEL* ch);
// 1 when the coordinate reference travels in an older form.
int CH_use_older_coordref(ZES_CHANNEL* ch);
int CH_write_coordref(ZES_CHANNEL* ch, SG_COORDREF ref);
// Reads into an existing reference (a library refusal of the values is
// returned as its engine code; the channel stays in step).
int CH_read_coordref(ZES_CHANNEL* ch, SG_COORDREF ref);
// A reference in an image of the given length (116, 120, 128, 152, 156).
int CH_write_coordref_length(ZES_CHANNEL* ch, SG_COORDREF ref, int length);
int CH_read_coordref_length(ZES_CHANNEL* ch, SG_COORDREF ref, int length);
int CH_writef(ZES_CHANNEL* ch, const _ZE_ShapeRecord* shape);
// With allocate, the point arrays are made for the received count; without,
// the shape's own arrays must hold it.
int CH_readf(ZES_CHANNEL* ch, ZE_SHAPE shape, int allocate);
int CH_write_compressed_feature(ZES_CHANNEL* ch, const _ZE_ShapeRecord* shape);
int CH_read_compressed_feature(ZES_CHANNEL* ch, ZE_SHAPE shape);

// The fixed wire images of the schema, administration, version and raster
// records, as tables: for each field its kind, its place in the record and
// its offset in each wire form (the current image and the older ones). One
// writer and one reader walk every table.
#include <climits>
#include <cstddef>
#include <cstdlib>
#include <cstring>

#include "zelchanl.h"
#include "zelerror.h"
#include "zelintercept.h"
#include "zellayer.h"
#include "zellist.h"
#include "zellistrec.h"
#include "zellistschema.h"
#include "zelrecdefs.h"
#include "zelrecords_io.h"
#include "zelsock.h"

namespace {

// Converts records between their layout in memory and fixed-size byte images, and sends or
// receives those images over a channel's socket. Each record kind has a table of fields,
// kZrRecords gathers the tables in the order of the kinds, and zrPack and zrUnpack walk whichever
// table the kind selects. A form number picks the image: 0 is the current one, 1 and 2 are older.
// The entry points check kind and form before they index a table, move one image at a time through
// a stack buffer, and write an entry to the intercept log when the channel has a file for it.
enum ZrKind {
    ZR_TAG_KEEP, // the writer's tag; the reader keeps its own
    ZR_TAG_COPY, // the tag, copied back by the reader
    ZR_I32,
    ZR_I16,
    ZR_I64, // 8 bytes, or its low 4 bytes (sign-extended on reading) where the form has 4
    ZR_F64,
    ZR_TEXT,    // UTF-16 field; older forms: converted text in a byte field
    ZR_DESC,    // release description: UTF-16 field; older forms: invariant 8-bit
    ZR_BYTES,   // carried unchanged
    ZR_ADDR,    // a pointer field: nothing travels (zero); the reader clears it
    ZR_PRESENT, // a pointer field: 1 travels when it is set; the reader keeps its
                // pointer and stores what came in the LONG at offset units
    ZR_CLEAR32, // a 32-bit field that travels; the reader clears it
};

// One row describes a field in all three forms. The array off is indexed by the form itself,
// oldsize by form - 1, since the current form needs no separate size. For ZR_PRESENT, units is no
// length: it is the offset in the record of the LONG that takes the flag, or -1 when the flag is
// dropped. The offsets need not ascend, because each field is placed on its own.
struct ZrField {
    ZrKind kind;
    size_t member;
    int units;      // texts: UTF-16 units of the field; bytes: the count
    int off[3];     // offset in each form, -1 when the form lacks the field
    int oldsize[2]; // byte size in the older forms (texts, 64-bit ids)
};

// A size of 0 means the record has no image in that form, and the entry points refuse it. A size
// may exceed the end of the last field; the rest of the image is then zero.
struct ZrRecord {
    const char* name;
    int size[3];
    const ZrField* fields;
    int count;
};

// The member goes through offsetof, so nested names such as envelope.minx or rec.grid[0] work as
// well. o0 to o2 are the offsets in forms 0 to 2, and s1 and s2 the byte sizes in forms 1 and 2.
#define ZR_F(kind, type, member, units, o0, o1, o2, s1, s2)                                        \
    ZrField {                                                                                      \
        kind, offsetof(type, member), units, {o0, o1, o2}, {                                       \
            s1, s2                                                                                 \
        }                                                                                          \
    }

// The forms drift apart because a text takes two bytes per unit in form 0 and one byte per unit in
// form 1: database starts at 8 in both, and owner follows at 8 + 64 = 72 or 8 + 32 = 40. When a
// field is added or widened, every later offset and the sizes in kZrRecords have to move with it.
const ZrField kZrRegistration[] = {
    ZR_F(ZR_TAG_COPY, ZE_REGINFO, tag, 4, 0, 0, -1, 4, 0),
    ZR_F(ZR_I32, ZE_REGINFO, id, 0, 4, 4, -1, 0, 0),
    ZR_F(ZR_TEXT, ZE_REGINFO, database, 32, 8, 8, -1, 32, 0),
    ZR_F(ZR_TEXT, ZE_REGINFO, owner, 32, 72, 40, -1, 32, 0),
    ZR_F(ZR_TEXT, ZE_REGINFO, table, 160, 136, 72, -1, 160, 0),
    ZR_F(ZR_TEXT, ZE_REGINFO, rowid_column, 32, 456, 232, -1, 32, 0),
    ZR_F(ZR_TEXT, ZE_REGINFO, description, 64, 520, 264, -1, 64, 0),
    ZR_F(ZR_I32, ZE_REGINFO, flags, 0, 648, 328, -1, 0, 0),
    ZR_F(ZR_I32, ZE_REGINFO, registration_date, 0, 652, 332, -1, 0, 0),
    ZR_F(ZR_I32, ZE_REGINFO, privileges, 0, 656, 336, -1, 0, 0),
    ZR_F(ZR_TEXT, ZE_REGINFO, config_keyword, 32, 660, 340, -1, 32, 0),
    ZR_F(ZR_I32, ZE_REGINFO, minimum_id, 0, 724, 372, -1, 0, 0),
    ZR_F(ZR_TEXT, ZE_REGINFO, view_name, 160, 728, 376, -1, 160, 0),
};
// Form 2 has no object_database, so what follows lies 32 bytes lower than in form 1 (owner at 168,
// not 200). The text value has 255 units, which leaves the fields after it off a 4-byte boundary:
// in form 0 description ends at 1098 + 128 = 1226 and date_modified starts at 1228, with two zero
// bytes between them.
const ZrField kZrMetadata[] = {
    ZR_F(ZR_TAG_KEEP, ZE_METADATAINFO, tag, 4, 0, 0, 0, 4, 4),
    ZR_F(ZR_I32, ZE_METADATAINFO, id, 0, 4, 4, 4, 0, 0),
    ZR_F(ZR_TEXT, ZE_METADATAINFO, object_name, 160, 8, 8, 8, 160, 160),
    ZR_F(ZR_TEXT, ZE_METADATAINFO, object_database, 32, 328, 168, -1, 32, 0),
    ZR_F(ZR_TEXT, ZE_METADATAINFO, object_owner, 32, 392, 200, 168, 32, 32),
    ZR_F(ZR_I32, ZE_METADATAINFO, object_type, 0, 456, 232, 200, 0, 0),
    ZR_F(ZR_TEXT, ZE_METADATAINFO, class_name, 32, 460, 236, 204, 32, 32),
    ZR_F(ZR_TEXT, ZE_METADATAINFO, property, 32, 524, 268, 236, 32, 32),
    ZR_F(ZR_TEXT, ZE_METADATAINFO, value, 255, 588, 300, 268, 255, 255),
    ZR_F(ZR_TEXT, ZE_METADATAINFO, description, 64, 1098, 555, 523, 64, 64),
    ZR_F(ZR_I32, ZE_METADATAINFO, date_modified, 0, 1228, 620, 588, 0, 0),
};
const ZrField kZrColumn[] = {
    ZR_F(ZR_TAG_COPY, ZE_COLUMNINFO, tag, 4, 0, 0, -1, 4, 0),
    ZR_F(ZR_TEXT, ZE_COLUMNINFO, database, 32, 4, 4, -1, 32, 0),
    ZR_F(ZR_TEXT, ZE_COLUMNINFO, owner, 32, 68, 36, -1, 32, 0),
    ZR_F(ZR_TEXT, ZE_COLUMNINFO, table, 160, 132, 68, -1, 160, 0),
    ZR_F(ZR_TEXT, ZE_COLUMNINFO, column, 32, 452, 228, -1, 32, 0),
    ZR_F(ZR_I32, ZE_COLUMNINFO, column_type, 0, 516, 260, -1, 0, 0),
    ZR_F(ZR_I32, ZE_COLUMNINFO, size, 0, 520, 264, -1, 0, 0),
    ZR_F(ZR_I32, ZE_COLUMNINFO, decimal_digits, 0, 524, 268, -1, 0, 0),
    ZR_F(ZR_I32, ZE_COLUMNINFO, flags, 0, 528, 272, -1, 0, 0),
    ZR_F(ZR_I32, ZE_COLUMNINFO, object_id, 0, 532, 276, -1, 0, 0),
    ZR_F(ZR_TEXT, ZE_COLUMNINFO, description, 64, 536, 280, -1, 64, 0),
};
// state_id takes 8 bytes in form 0 and 4 in form 1. At offset 204 it is not aligned to 8, which
// does no harm as fields are moved bytewise.
const ZrField kZrVersion[] = {
    ZR_F(ZR_TAG_COPY, ZE_VERSIONINFO, tag, 4, 0, 0, -1, 4, 0),
    ZR_F(ZR_TEXT, ZE_VERSIONINFO, name, 64, 4, 4, -1, 64, 0),
    ZR_F(ZR_TEXT, ZE_VERSIONINFO, owner, 32, 132, 68, -1, 32, 0),
    ZR_F(ZR_I32, ZE_VERSIONINFO, id, 0, 196, 100, -1, 0, 0),
    ZR_F(ZR_I32, ZE_VERSIONINFO, access, 0, 200, 104, -1, 0, 0),
    ZR_F(ZR_I64, ZE_VERSIONINFO, state_id, 0, 204, 108, -1, 4, 0),
    ZR_F(ZR_TEXT, ZE_VERSIONINFO, description, 64, 212, 112, -1, 64, 0),
    ZR_F(ZR_TEXT, ZE_VERSIONINFO, parent_name, 64, 340, 176, -1, 64, 0),
    ZR_F(ZR_TEXT, ZE_VERSIONINFO, parent_owner, 32, 468, 240, -1, 32, 0),
    ZR_F(ZR_I32, ZE_VERSIONINFO, parent_id, 0, 532, 272, -1, 0, 0),
    ZR_F(ZR_I32, ZE_VERSIONINFO, creation_time, 0, 536, 276, -1, 0, 0),
};
// lineage_name exists in forms 0 and 1 only, so lineage_length is at 52 in form 1 and at 48 in
// form 2. The pointer lineage has a place in form 0 alone; reading an older form leaves the
// caller's pointer as it was instead of clearing it.
const ZrField kZrState[] = {
    ZR_F(ZR_TAG_COPY, ZE_STATEINFO, tag, 4, 0, 0, 0, 4, 4),
    ZR_F(ZR_I64, ZE_STATEINFO, state_id, 0, 4, 4, 4, 4, 4),
    ZR_F(ZR_TEXT, ZE_STATEINFO, owner, 32, 12, 8, 8, 32, 32),
    ZR_F(ZR_I32, ZE_STATEINFO, creation_time, 0, 76, 40, 40, 0, 0),
    ZR_F(ZR_I32, ZE_STATEINFO, closing_time, 0, 80, 44, 44, 0, 0),
    ZR_F(ZR_I64, ZE_STATEINFO, lineage_name, 0, 84, 48, -1, 4, 0),
    ZR_F(ZR_I32, ZE_STATEINFO, lineage_length, 0, 92, 52, 48, 0, 0),
    ZR_F(ZR_ADDR, ZE_STATEINFO, lineage, 0, 96, -1, -1, 0, 0),
};
// This record has only the current form; its other sizes in kZrRecords are 0.
const ZrField kZrCompress[] = {
    ZR_F(ZR_TAG_COPY, ZE_STATECOMPRESSINFO, tag, 4, 0, -1, -1, 0, 0),
    ZR_F(ZR_I64, ZE_STATECOMPRESSINFO, engine_id, 0, 4, -1, -1, 0, 0),
    ZR_F(ZR_I64, ZE_STATECOMPRESSINFO, server_id, 0, 12, -1, -1, 0, 0),
    ZR_F(ZR_I32, ZE_STATECOMPRESSINFO, direct_connect, 0, 20, -1, -1, 0, 0),
    ZR_F(ZR_I64, ZE_STATECOMPRESSINFO, start_time, 0, 24, -1, -1, 0, 0),
    ZR_F(ZR_I64, ZE_STATECOMPRESSINFO, start_count, 0, 32, -1, -1, 0, 0),
    ZR_F(ZR_I64, ZE_STATECOMPRESSINFO, end_time, 0, 40, -1, -1, 0, 0),
    ZR_F(ZR_I64, ZE_STATECOMPRESSINFO, end_count, 0, 48, -1, -1, 0, 0),
    ZR_F(ZR_TEXT, ZE_STATECOMPRESSINFO, status, 20, 56, -1, -1, 0, 0),
};
// A user of 36 units fills 72 bytes in form 0 and 36 in form 1, so lock_type moves from 72 to 36
// and the envelope follows it directly.
const ZrField kZrLayerLock[] = {
    ZR_F(ZR_TEXT, ZE_LAYER_LOCKS, user, 36, 0, 0, -1, 36, 0),
    ZR_F(ZR_I32, ZE_LAYER_LOCKS, lock_type, 0, 72, 36, -1, 0, 0),
    ZR_F(ZR_F64, ZE_LAYER_LOCKS, envelope.minx, 0, 76, 40, -1, 0, 0),
    ZR_F(ZR_F64, ZE_LAYER_LOCKS, envelope.miny, 0, 84, 48, -1, 0, 0),
    ZR_F(ZR_F64, ZE_LAYER_LOCKS, envelope.maxx, 0, 92, 56, -1, 0, 0),
    ZR_F(ZR_F64, ZE_LAYER_LOCKS, envelope.maxy, 0, 100, 64, -1, 0, 0),
};
const ZrField kZrTableLock[] = {
    ZR_F(ZR_TEXT, ZE_TABLE_LOCK, user, 36, 0, 0, -1, 36, 0),
    ZR_F(ZR_I32, ZE_TABLE_LOCK, lock_type, 0, 72, 36, -1, 0, 0),
};
const ZrField kZrVersionLock[] = {
    ZR_F(ZR_TEXT, ZE_VERSION_LOCK, user, 36, 0, 0, -1, 36, 0),
    ZR_F(ZR_I32, ZE_VERSION_LOCK, lock_mode, 0, 72, 36, -1, 0, 0),
};
// lock_type is 16 bits wide and the last field: it ends at 86 in form 0, and the image is filled
// with zeros to 88.
const ZrField kZrObjectLock[] = {
    ZR_F(ZR_TAG_COPY, ZE_OBJECTLOCKINFO, tag, 4, 0, 0, -1, 4, 0),
    ZR_F(ZR_I32, ZE_OBJECTLOCKINFO, pid, 0, 4, 4, -1, 0, 0),
    ZR_F(ZR_TEXT, ZE_OBJECTLOCKINFO, owner, 32, 8, 8, -1, 32, 0),
    ZR_F(ZR_I32, ZE_OBJECTLOCKINFO, object_id, 0, 72, 40, -1, 0, 0),
    ZR_F(ZR_I32, ZE_OBJECTLOCKINFO, object_type, 0, 76, 44, -1, 0, 0),
    ZR_F(ZR_I32, ZE_OBJECTLOCKINFO, application, 0, 80, 48, -1, 0, 0),
    ZR_F(ZR_I16, ZE_OBJECTLOCKINFO, lock_type, 0, 84, 52, -1, 0, 0),
};
// Here the 16-bit field is in the middle: layer_id takes bytes 4 and 5, bytes 6 and 7 stay zero,
// and lock_type starts at 8.
const ZrField kZrInstanceLayerLock[] = {
    ZR_F(ZR_I32, ZE_INSTANCE_LOCK, pid, 0, 0, -1, -1, 0, 0),
    ZR_F(ZR_I16, ZE_INSTANCE_LOCK, layer_id, 0, 4, -1, -1, 0, 0),
    ZR_F(ZR_I32, ZE_INSTANCE_LOCK, lock_type, 0, 8, -1, -1, 0, 0),
};
const ZrField kZrInstanceTableLock[] = {
    ZR_F(ZR_I32, ZE_INSTANCE_TABLE_LOCK, pid, 0, 0, -1, -1, 0, 0),
    ZR_F(ZR_I32, ZE_INSTANCE_TABLE_LOCK, registration_id, 0, 4, -1, -1, 0, 0),
    ZR_F(ZR_I16, ZE_INSTANCE_TABLE_LOCK, lock_type, 0, 8, -1, -1, 0, 0),
};
const ZrField kZrInstanceVersionLock[] = {
    ZR_F(ZR_I32, ZE_INSTANCE_VERSION_LOCK, pid, 0, 0, -1, -1, 0, 0),
    ZR_F(ZR_I32, ZE_INSTANCE_VERSION_LOCK, version_id, 0, 4, -1, -1, 0, 0),
    ZR_F(ZR_I16, ZE_INSTANCE_VERSION_LOCK, lock_mode, 0, 8, -1, -1, 0, 0),
};
// With state_id in 4 bytes instead of 8, lock_type comes at 8 in form 1 and at 12 in form 0.
const ZrField kZrInstanceStateLock[] = {
    ZR_F(ZR_I32, ZE_INSTANCE_STATE_LOCK, pid, 0, 0, 0, -1, 0, 0),
    ZR_F(ZR_I64, ZE_INSTANCE_STATE_LOCK, state_id, 0, 4, 4, -1, 4, 0),
    ZR_F(ZR_I16, ZE_INSTANCE_STATE_LOCK, lock_type, 0, 12, 8, -1, 0, 0),
};
// Texts of 33 units end off the boundary: in form 0 the last one ends at 144 + 66 = 210 and the
// image at 212, in form 1 at 78 + 33 = 111 and 112.
const ZrField kZrInstanceUser[] = {
    ZR_F(ZR_I32, ZE_INSTANCE_USER, pid, 0, 0, 0, -1, 0, 0),
    ZR_F(ZR_I32, ZE_INSTANCE_USER, start_time, 0, 4, 4, -1, 0, 0),
    ZR_F(ZR_I32, ZE_INSTANCE_USER, xdr_needed, 0, 8, 8, -1, 0, 0),
    ZR_F(ZR_TEXT, ZE_INSTANCE_USER, os_name, 33, 12, 12, -1, 33, 0),
    ZR_F(ZR_TEXT, ZE_INSTANCE_USER, host_name, 33, 78, 45, -1, 33, 0),
    ZR_F(ZR_TEXT, ZE_INSTANCE_USER, user_name, 33, 144, 78, -1, 33, 0),
};
// Bytes of this kind are copied as they lie in memory, without the low-byte-first ordering that
// the number kinds get.
const ZrField kZrInstanceStats[] = {
    ZR_F(ZR_BYTES, ZE_INSTANCE_STATS, values, 36, 0, -1, -1, 0, 0),
};
// database ends at 140 + 66 = 206, and two zero bytes bring creation_date to 208.
const ZrField kZrInstance[] = {
    ZR_F(ZR_TAG_COPY, ZE_INSTANCEINFO, tag, 4, 0, -1, -1, 0, 0),
    ZR_F(ZR_I32, ZE_INSTANCEINFO, id, 0, 4, -1, -1, 0, 0),
    ZR_F(ZR_TEXT, ZE_INSTANCEINFO, name, 33, 8, -1, -1, 0, 0),
    ZR_F(ZR_TEXT, ZE_INSTANCEINFO, owner, 33, 74, -1, -1, 0, 0),
    ZR_F(ZR_TEXT, ZE_INSTANCEINFO, database, 33, 140, -1, -1, 0, 0),
    ZR_F(ZR_I32, ZE_INSTANCEINFO, creation_date, 0, 208, -1, -1, 0, 0),
    ZR_F(ZR_I32, ZE_INSTANCEINFO, status, 0, 212, -1, -1, 0, 0),
};
// desc is the ZR_DESC field: in form 1 it is narrowed here unit by unit and does not pass through
// the channel's text conversion.
const ZrField kZrInstanceStatus[] = {
    ZR_F(ZR_I32, ZE_INSTANCE_STATUS, release.major, 0, 0, 0, -1, 0, 0),
    ZR_F(ZR_I32, ZE_INSTANCE_STATUS, release.minor, 0, 4, 4, -1, 0, 0),
    ZR_F(ZR_I32, ZE_INSTANCE_STATUS, release.bug, 0, 8, 8, -1, 0, 0),
    ZR_F(ZR_DESC, ZE_INSTANCE_STATUS, release.desc, 96, 12, 12, -1, 96, 0),
    ZR_F(ZR_I32, ZE_INSTANCE_STATUS, release.release, 0, 204, 108, -1, 0, 0),
    ZR_F(ZR_I32, ZE_INSTANCE_STATUS, release.reserved, 0, 208, 112, -1, 0, 0),
    ZR_F(ZR_I32, ZE_INSTANCE_STATUS, connections, 0, 212, 116, -1, 0, 0),
    ZR_F(ZR_I32, ZE_INSTANCE_STATUS, system_mode, 0, 216, 120, -1, 0, 0),
};
// The three byte runs have to keep the lengths of their arrays: counts fills 0 to 43, extremes 80
// to 95 and measures 96 to 151, which ends the image of 152 bytes.
const ZrField kZrLayerStats[] = {
    ZR_F(ZR_BYTES, ZE_LAYER_STATS, counts, 44, 0, -1, -1, 0, 0),
    ZR_F(ZR_F64, ZE_LAYER_STATS, envelope.minx, 0, 44, -1, -1, 0, 0),
    ZR_F(ZR_F64, ZE_LAYER_STATS, envelope.miny, 0, 52, -1, -1, 0, 0),
    ZR_F(ZR_F64, ZE_LAYER_STATS, envelope.maxx, 0, 60, -1, -1, 0, 0),
    ZR_F(ZR_F64, ZE_LAYER_STATS, envelope.maxy, 0, 68, -1, -1, 0, 0),
    ZR_F(ZR_I32, ZE_LAYER_STATS, last_modified, 0, 76, -1, -1, 0, 0),
    ZR_F(ZR_BYTES, ZE_LAYER_STATS, extremes, 16, 80, -1, -1, 0, 0),
    ZR_F(ZR_BYTES, ZE_LAYER_STATS, measures, 56, 96, -1, -1, 0, 0),
};
// In form 1 column ends at 226 + 32 = 258, so grids starts at 260 after two zero bytes.
const ZrField kZrSiStats[] = {
    ZR_F(ZR_TEXT, ZE_SI_STATS, table, 226, 0, 0, -1, 226, 0),
    ZR_F(ZR_TEXT, ZE_SI_STATS, column, 32, 452, 226, -1, 32, 0),
    ZR_F(ZR_I32, ZE_SI_STATS, grids, 0, 516, 260, -1, 0, 0),
    ZR_F(ZR_BYTES, ZE_SI_STATS, levels, 156, 520, 264, -1, 0, 0),
};
const ZrField kZrRaster[] = {
    ZR_F(ZR_TAG_KEEP, ZE_RASTERINFO, tag, 4, 0, 0, -1, 4, 0),
    ZR_F(ZR_I32, ZE_RASTERINFO, raster_id, 0, 4, 4, -1, 0, 0),
    ZR_F(ZR_I32, ZE_RASTERINFO, column_id, 0, 8, 8, -1, 0, 0),
    ZR_F(ZR_TEXT, ZE_RASTERINFO, description, 64, 12, 12, -1, 64, 0),
};
// Forms 1 and 2 place their fields alike and differ only in length: name ends at 164, and zeros
// fill the image to 188 or 180. The pointers, presence and update_mask travel in form 0 only, so a
// record read from an older form keeps whatever it held in them. The reader therefore has to start
// from a record in a known state.
const ZrField kZrRasterBand[] = {
    ZR_F(ZR_TAG_KEEP, ZE_RASBANDINFO, tag, 4, 0, 0, 0, 4, 4),
    ZR_F(ZR_BYTES, ZE_RASBANDINFO, values, 40, 4, 4, 4, 0, 0),
    ZR_F(ZR_F64, ZE_RASBANDINFO, origin_x, 0, 44, 44, 44, 0, 0),
    ZR_F(ZR_F64, ZE_RASBANDINFO, origin_y, 0, 52, 52, 52, 0, 0),
    ZR_F(ZR_I32, ZE_RASBANDINFO, raster_id, 0, 60, 60, 60, 0, 0),
    ZR_F(ZR_I32, ZE_RASBANDINFO, column_id, 0, 64, 64, 64, 0, 0),
    ZR_F(ZR_F64, ZE_RASBANDINFO, envelope.minx, 0, 68, 68, 68, 0, 0),
    ZR_F(ZR_F64, ZE_RASBANDINFO, envelope.miny, 0, 76, 76, 76, 0, 0),
    ZR_F(ZR_F64, ZE_RASBANDINFO, envelope.maxx, 0, 84, 84, 84, 0, 0),
    ZR_F(ZR_F64, ZE_RASBANDINFO, envelope.maxy, 0, 92, 92, 92, 0, 0),
    ZR_F(ZR_TEXT, ZE_RASBANDINFO, name, 64, 100, 100, 100, 64, 64),
    ZR_F(ZR_ADDR, ZE_RASBANDINFO, stats, 0, 228, -1, -1, 0, 0),
    ZR_F(ZR_ADDR, ZE_RASBANDINFO, colormap, 0, 232, -1, -1, 0, 0),
    ZR_F(ZR_I32, ZE_RASBANDINFO, presence, 0, 236, -1, -1, 0, 0),
    ZR_F(ZR_CLEAR32, ZE_RASBANDINFO, update_mask, 0, 240, -1, -1, 0, 0),
    ZR_F(ZR_ADDR, ZE_RASBANDINFO, transforms, 0, 244, -1, -1, 0, 0),
    ZR_F(ZR_ADDR, ZE_RASBANDINFO, metadata, 0, 248, -1, -1, 0, 0),
};
// The tag is listed as plain bytes, which both sides copy, as with ZR_TAG_COPY. Bytes 20 to 27, 84
// to 87 and 104 to 107 belong to no field: they are sent as zero and ignored on reading. Form 1
// ends before the two block origins, which then stay unchanged in the record that is read.
const ZrField kZrRasterAttr[] = {
    ZR_F(ZR_BYTES, ZE_RASTERATTR, tag, 4, 0, 0, -1, 0, 0),
    ZR_F(ZR_I32, ZE_RASTERATTR, input_mode, 0, 4, 4, -1, 0, 0),
    ZR_F(ZR_I32, ZE_RASTERATTR, mosaic, 0, 8, 8, -1, 0, 0),
    ZR_F(ZR_I32, ZE_RASTERATTR, raster_id, 0, 12, 12, -1, 0, 0),
    ZR_F(ZR_I32, ZE_RASTERATTR, column_id, 0, 16, 16, -1, 0, 0),
    ZR_F(ZR_I32, ZE_RASTERATTR, mask_mode, 0, 28, 28, -1, 0, 0),
    ZR_F(ZR_I32, ZE_RASTERATTR, import_mode, 0, 32, 32, -1, 0, 0),
    ZR_F(ZR_I32, ZE_RASTERATTR, tile_width, 0, 36, 36, -1, 0, 0),
    ZR_F(ZR_I32, ZE_RASTERATTR, tile_height, 0, 40, 40, -1, 0, 0),
    ZR_F(ZR_I32, ZE_RASTERATTR, image_width, 0, 44, 44, -1, 0, 0),
    ZR_F(ZR_I32, ZE_RASTERATTR, image_height, 0, 48, 48, -1, 0, 0),
    ZR_F(ZR_I32, ZE_RASTERATTR, bands, 0, 52, 52, -1, 0, 0),
    ZR_F(ZR_I32, ZE_RASTERATTR, pixel_type, 0, 56, 56, -1, 0, 0),
    ZR_F(ZR_I32, ZE_RASTERATTR, compression, 0, 60, 60, -1, 0, 0),
    ZR_F(ZR_I32, ZE_RASTERATTR, max_level, 0, 64, 64, -1, 0, 0),
    ZR_F(ZR_I32, ZE_RASTERATTR, flags, 0, 68, 68, -1, 0, 0),
    ZR_F(ZR_I32, ZE_RASTERATTR, set_null_data, 0, 72, 72, -1, 0, 0),
    ZR_F(ZR_I32, ZE_RASTERATTR, max_level_set, 0, 76, 76, -1, 0, 0),
    ZR_F(ZR_I32, ZE_RASTERATTR, colormap_length, 0, 80, 80, -1, 0, 0),
    ZR_F(ZR_I32, ZE_RASTERATTR, interpolation, 0, 88, 88, -1, 0, 0),
    ZR_F(ZR_BYTES, ZE_RASTERATTR, carried92, 12, 92, 92, -1, 0, 0),
    ZR_F(ZR_F64, ZE_RASTERATTR, envelope.minx, 0, 108, 108, -1, 0, 0),
    ZR_F(ZR_F64, ZE_RASTERATTR, envelope.miny, 0, 116, 116, -1, 0, 0),
    ZR_F(ZR_F64, ZE_RASTERATTR, envelope.maxx, 0, 124, 124, -1, 0, 0),
    ZR_F(ZR_F64, ZE_RASTERATTR, envelope.maxy, 0, 132, 132, -1, 0, 0),
    ZR_F(ZR_F64, ZE_RASTERATTR, origin_x, 0, 140, 140, -1, 0, 0),
    ZR_F(ZR_F64, ZE_RASTERATTR, origin_y, 0, 148, 148, -1, 0, 0),
    ZR_F(ZR_F64, ZE_RASTERATTR, block_origin_x, 0, 156, -1, -1, 0, 0),
    ZR_F(ZR_F64, ZE_RASTERATTR, block_origin_y, 0, 164, -1, -1, 0, 0),
};

// The table walks ZesLayerWire, whose first member is the layer record, so that secondary_follows
// can be reached by an offset from the same base. The flag of coordref has -1 for its place and is
// dropped on reading, while that of secondary_coordref is kept in secondary_follows. Form 2 ends
// before zmextent, at 452.
const ZrField kZrLayer[] = {
    ZR_F(ZR_TAG_KEEP, ZesLayerWire, rec.tag, 4, 0, 0, 0, 4, 4),
    ZR_F(ZR_I32, ZesLayerWire, rec.layer_id, 0, 4, 4, 4, 0, 0),
    ZR_F(ZR_F64, ZesLayerWire, rec.envelope.minx, 0, 8, 8, 8, 0, 0),
    ZR_F(ZR_F64, ZesLayerWire, rec.envelope.miny, 0, 16, 16, 16, 0, 0),
    ZR_F(ZR_F64, ZesLayerWire, rec.envelope.maxx, 0, 24, 24, 24, 0, 0),
    ZR_F(ZR_F64, ZesLayerWire, rec.envelope.maxy, 0, 32, 32, 32, 0, 0),
    ZR_F(ZR_TEXT, ZesLayerWire, rec.description, 64, 40, 40, 40, 64, 64),
    ZR_F(ZR_F64, ZesLayerWire, rec.grid[0], 0, 168, 104, 104, 0, 0),
    ZR_F(ZR_F64, ZesLayerWire, rec.grid[1], 0, 176, 112, 112, 0, 0),
    ZR_F(ZR_F64, ZesLayerWire, rec.grid[2], 0, 184, 120, 120, 0, 0),
    ZR_F(ZR_I32, ZesLayerWire, rec.eflags, 0, 192, 128, 128, 0, 0),
    ZR_F(ZR_TEXT, ZesLayerWire, rec.database, 32, 196, 132, 132, 32, 32),
    ZR_F(ZR_TEXT, ZesLayerWire, rec.owner, 32, 260, 164, 164, 32, 32),
    ZR_F(ZR_TEXT, ZesLayerWire, rec.table, 160, 324, 196, 196, 160, 160),
    ZR_F(ZR_TEXT, ZesLayerWire, rec.spatial_column, 32, 644, 356, 356, 32, 32),
    ZR_F(ZR_I32, ZesLayerWire, rec.creation_date, 0, 708, 388, 388, 0, 0),
    ZR_F(ZR_I32, ZesLayerWire, rec.privileges, 0, 712, 392, 392, 0, 0),
    ZR_F(ZR_TEXT, ZesLayerWire, rec.config_keyword, 32, 716, 396, 396, 32, 32),
    ZR_F(ZR_I32, ZesLayerWire, rec.optimal_array_size, 0, 780, 428, 428, 0, 0),
    ZR_F(ZR_I32, ZesLayerWire, rec.last_calculated_date, 0, 784, 432, 432, 0, 0),
    ZR_F(ZR_I32, ZesLayerWire, rec.minimum_id, 0, 788, 436, 436, 0, 0),
    ZR_F(ZR_PRESENT, ZesLayerWire, rec.coordref, -1, 792, 440, 440, 0, 0),
    ZR_F(ZR_I32, ZesLayerWire, rec.layer_flags, 0, 796, 444, 444, 0, 0),
    ZR_F(ZR_I32, ZesLayerWire, rec.base_layer_id, 0, 800, 448, 448, 0, 0),
    ZR_F(ZR_BYTES, ZesLayerWire, rec.zmextent, 32, 804, 452, -1, 0, 0),
    ZR_F(ZR_PRESENT, ZesLayerWire, rec.secondary_coordref,
         static_cast<int>(offsetof(ZesLayerWire, secondary_follows)), 836, -1, -1, 0, 0),
};
// coordref_follows is set from form 0 only; after reading form 1 it holds what it held before.
// auth_name, with 256 bytes in form 1, is the widest converted text here and has to fit the local
// buffers of zrPack and zrUnpack.
const ZrField kZrSpatialRef[] = {
    ZR_F(ZR_TAG_KEEP, ZE_SPATIALREFINFO, tag, 4, 0, 0, -1, 4, 0),
    ZR_F(ZR_I32, ZE_SPATIALREFINFO, srid, 0, 4, 4, -1, 0, 0),
    ZR_F(ZR_TEXT, ZE_SPATIALREFINFO, description, 64, 8, 8, -1, 64, 0),
    ZR_F(ZR_TEXT, ZE_SPATIALREFINFO, auth_name, 256, 136, 72, -1, 256, 0),
    ZR_F(ZR_I32, ZE_SPATIALREFINFO, auth_srid, 0, 648, 328, -1, 0, 0),
    ZR_F(ZR_PRESENT, ZE_SPATIALREFINFO, coordref,
         static_cast<int>(offsetof(ZE_SPATIALREFINFO, coordref_follows)), 652, -1, -1, 0, 0),
};
// Unlike the spatial reference record, this one carries the coordref flag in form 1 too, at 380,
// so coordref_follows is set from both forms.
const ZrField kZrRasterColumn[] = {
    ZR_F(ZR_TAG_KEEP, ZE_RASCOLINFO, tag, 4, 0, 0, -1, 4, 0),
    ZR_F(ZR_I32, ZE_RASCOLINFO, id, 0, 4, 4, -1, 0, 0),
    ZR_F(ZR_TEXT, ZE_RASCOLINFO, description, 64, 8, 8, -1, 64, 0),
    ZR_F(ZR_TEXT, ZE_RASCOLINFO, database, 32, 136, 72, -1, 32, 0),
    ZR_F(ZR_TEXT, ZE_RASCOLINFO, owner, 32, 200, 104, -1, 32, 0),
    ZR_F(ZR_TEXT, ZE_RASCOLINFO, table, 160, 264, 136, -1, 160, 0),
    ZR_F(ZR_TEXT, ZE_RASCOLINFO, column, 32, 584, 296, -1, 32, 0),
    ZR_F(ZR_I32, ZE_RASCOLINFO, creation_date, 0, 648, 328, -1, 0, 0),
    ZR_F(ZR_I32, ZE_RASCOLINFO, privileges, 0, 652, 332, -1, 0, 0),
    ZR_F(ZR_TEXT, ZE_RASCOLINFO, config_keyword, 32, 656, 336, -1, 32, 0),
    ZR_F(ZR_I32, ZE_RASCOLINFO, minimum_id, 0, 720, 368, -1, 0, 0),
    ZR_F(ZR_I32, ZE_RASCOLINFO, base_id, 0, 724, 372, -1, 0, 0),
    ZR_F(ZR_I32, ZE_RASCOLINFO, mask, 0, 728, 376, -1, 0, 0),
    ZR_F(ZR_PRESENT, ZE_RASCOLINFO, coordref,
         static_cast<int>(offsetof(ZE_RASCOLINFO, coordref_follows)), 732, 380, -1, 0, 0),
};

// The table has to be passed as the array itself, not as a pointer to it, or the count taken from
// sizeof would be wrong.
#define ZR_RECORD(name, table, s0, s1, s2)                                                         \
    ZrRecord {                                                                                     \
        name, {s0, s1, s2}, table, static_cast<int>(sizeof table / sizeof table[0])                \
    }

// Indexed by the record kind, so the rows have to stand in the order of the ZR_ kinds.
const ZrRecord kZrRecords[] = {
    ZR_RECORD("Registration", kZrRegistration, 1048, 536, 0),
    ZR_RECORD("Metadata Record", kZrMetadata, 1232, 624, 592),
    ZR_RECORD("Registered_Column", kZrColumn, 664, 344, 0),
    ZR_RECORD("Version", kZrVersion, 540, 280, 0),
    ZR_RECORD("State", kZrState, 100, 60, 56),
    ZR_RECORD("StateTreeCompressInfo", kZrCompress, 96, 0, 0),
    ZR_RECORD("Layer Locks", kZrLayerLock, 108, 72, 0),
    ZR_RECORD("Table Locks", kZrTableLock, 76, 40, 0),
    ZR_RECORD("Version Locks", kZrVersionLock, 76, 40, 0),
    ZR_RECORD("Object Locks", kZrObjectLock, 88, 56, 0),
    ZR_RECORD("Instance Layer Locks", kZrInstanceLayerLock, 12, 0, 0),
    ZR_RECORD("Locks", kZrInstanceTableLock, 12, 0, 0),
    ZR_RECORD("Locks", kZrInstanceVersionLock, 12, 0, 0),
    ZR_RECORD("Locks", kZrInstanceStateLock, 16, 12, 0),
    ZR_RECORD("Locks", kZrInstanceUser, 212, 112, 0),
    ZR_RECORD("statistics lock list", kZrInstanceStats, 36, 0, 0),
    ZR_RECORD("Instances", kZrInstance, 216, 0, 0),
    ZR_RECORD("Instance status", kZrInstanceStatus, 220, 124, 0),
    ZR_RECORD("Layer Stats", kZrLayerStats, 152, 0, 0),
    ZR_RECORD("Spatial Index Statistics", kZrSiStats, 676, 420, 0),
    ZR_RECORD("Raster", kZrRaster, 140, 76, 0),
    ZR_RECORD("Raster Band", kZrRasterBand, 252, 188, 180),
    ZR_RECORD("RasterAttr", kZrRasterAttr, 172, 156, 0),
    ZR_RECORD("Layer", kZrLayer, 840, 484, 452),
    ZR_RECORD("SpatialRef", kZrSpatialRef, 656, 336, 0),
    ZR_RECORD("Raster Column", kZrRasterColumn, 736, 384, 0),
};
// Only the number of rows is checked; two rows in the wrong order would still compile.
static_assert(sizeof kZrRecords / sizeof kZrRecords[0] == ZR_KIND_COUNT, "one table per kind");

// The largest size in kZrRecords, that of the metadata record in form 0. The entry points give
// zrPack and the socket reads a stack buffer of this many bytes, so a larger image needs a larger
// value here.
const int kZrMaxImage = 1232;

// Fills b with the image of one record. b needs room for r.size[form] bytes. Returns 0, or the
// result of a failed text conversion, in which case the image is incomplete and the callers do not
// send it.
int zrPack(ZES_CHANNEL* ch, const ZrRecord& r, int form, const void* rec, unsigned char* b) {
    // Clearing first gives the gaps between fields, the ends of short texts and the tail of the
    // image a fixed content, and keeps bytes of the previous record out when the caller uses one
    // buffer again.
    std::memset(b, 0, static_cast<size_t>(r.size[form]));
    const unsigned char* base = static_cast<const unsigned char*>(rec);
    for (int i = 0; i < r.count; ++i) {
        const ZrField& f = r.fields[i];
        int at = f.off[form];
        if (at < 0)
            continue;
        const unsigned char* m = base + f.member;
        // The field's size in an older form; form 0 has no entry in oldsize, hence the test before
        // form - 1 is used.
        int wide = form == 0 ? 0 : f.oldsize[form - 1];
        switch (f.kind) {
        case ZR_TAG_KEEP:
        case ZR_TAG_COPY:
        case ZR_BYTES:
            std::memcpy(b + at, m, static_cast<size_t>(f.units));
            break;
        case ZR_I32:
        case ZR_CLEAR32: {
            // Copied into a variable because m is only a byte pointer; zwPutU32 then fixes the
            // byte order.
            LONG v;
            std::memcpy(&v, m, 4);
            zwPutU32(b + at, static_cast<uint32_t>(v));
            break;
        }
        case ZR_I16: {
            SHORT v;
            std::memcpy(&v, m, 2);
            zwPutU16(b + at, static_cast<uint16_t>(v));
            break;
        }
        case ZR_I64: {
            ZE_INT64 v;
            std::memcpy(&v, m, 8);
            // Only the low half fits: -1 goes out as four FF bytes, and 4294967301 goes out as 5.
            if (wide == 4)
                zwPutU32(b + at, static_cast<uint32_t>(v));
            else
                zwPutU64(b + at, static_cast<uint64_t>(v));
            break;
        }
        case ZR_F64: {
            double v;
            std::memcpy(&v, m, 8);
            zwPutF64(b + at, v);
            break;
        }
        case ZR_TEXT:
        case ZR_DESC: {
            const WCHAR* t = reinterpret_cast<const WCHAR*>(m);
            if (form == 0) {
                zwPutW(b + at, t, f.units);
            } else if (f.kind == ZR_DESC) {
                // Stopping at wide - 1 leaves the last byte zero, so the field ends with a
                // terminator even when the text is cut. A unit below 0x100 keeps its value, as E9
                // does, and one above, such as 20AC, becomes a question mark.
                for (int k = 0; k < f.units && k < wide - 1 && t[k] != 0; ++k)
                    b[at + k] = t[k] < 0x100 ? static_cast<unsigned char>(t[k]) : '?';
            } else if (t[0] != 0) {
                // The older forms carry the text converted, in a byte field.
                WCHAR copy[260];
                // The field may be full with no terminator of its own, so it is copied and ended
                // at n. With 256 units the terminator goes to copy[256]; the limit of 259 keeps it
                // inside the array for a wider field.
                int n = f.units < 259 ? f.units : 259;
                std::memcpy(copy, t, sizeof(WCHAR) * static_cast<size_t>(n));
                copy[n] = 0;
                int len = 0;
                // wide is the room the converted text has in the image. An empty text does not get
                // here and leaves its field zero.
                int rc = CH_encode_text(ch, reinterpret_cast<char*>(b + at), wide, copy, &len);
                if (rc != 0)
                    return rc;
            }
            break;
        }
        case ZR_ADDR:
        // Both kinds put 1 on the wire for a set pointer and 0 for a null one; the address itself
        // stays here. They differ in what the reader does with it.
        case ZR_PRESENT: {
            void* p;
            std::memcpy(&p, m, sizeof p);
            zwPutU32(b + at, p != nullptr ? 1 : 0);
            break;
        }
        }
    }
    return 0;
}

// Reads an image of r.size[form] bytes into rec and changes only the fields its table names. A
// failed text conversion stops the walk, so rec then holds new values up to that field and old
// ones after it.
int zrUnpack(ZES_CHANNEL* ch, const ZrRecord& r, int form, const unsigned char* b, void* rec) {
    unsigned char* base = static_cast<unsigned char*>(rec);
    for (int i = 0; i < r.count; ++i) {
        const ZrField& f = r.fields[i];
        int at = f.off[form];
        unsigned char* m = base + f.member;
        int wide = form == 0 ? 0 : f.oldsize[form - 1];
        if (at < 0) {
            // What the form lacks: empty texts, and nothing else changed.
            if (f.kind == ZR_TEXT)
                reinterpret_cast<WCHAR*>(m)[0] = 0;
            // A number, pointer or flag that the form lacks keeps the value the caller's record
            // had.
            continue;
        }
        switch (f.kind) {
        case ZR_TAG_KEEP:
            break;
        case ZR_TAG_COPY:
        case ZR_BYTES:
            std::memcpy(m, b + at, static_cast<size_t>(f.units));
            break;
        case ZR_I32: {
            LONG v = static_cast<LONG>(zwGetU32(b + at));
            std::memcpy(m, &v, 4);
            break;
        }
        case ZR_I16: {
            SHORT v = static_cast<SHORT>(zwGetU16(b + at));
            std::memcpy(m, &v, 2);
            break;
        }
        case ZR_I64: {
            // The cast through int32_t carries the sign: four FF bytes become -1, where a direct
            // widening would give 4294967295.
            ZE_INT64 v = wide == 4 ? static_cast<ZE_INT64>(static_cast<int32_t>(zwGetU32(b + at)))
                                   : static_cast<ZE_INT64>(zwGetU64(b + at));
            std::memcpy(m, &v, 8);
            break;
        }
        case ZR_F64: {
            double v = zwGetF64(b + at);
            std::memcpy(m, &v, 8);
            break;
        }
        case ZR_TEXT:
        case ZR_DESC: {
            WCHAR* t = reinterpret_cast<WCHAR*>(m);
            if (form == 0) {
                // zwGetW sets the last unit to zero, so a full field from the peer still ends, at
                // the cost of its last unit.
                zwGetW(b + at, t, f.units);
            } else if (f.kind == ZR_DESC) {
                int k = 0;
                // Both ends are bounded, since the peer may send a field without a terminator:
                // with 96 bytes and 96 units at most 95 characters are taken, and t[95] gets the
                // terminator.
                for (; k < wide && k < f.units - 1 && b[at + k] != 0; ++k)
                    t[k] = b[at + k];
                t[k] = 0;
            } else {
                // The copy has one byte more than the field, so strlen stops even if the peer
                // filled all of it. The widest converted field is 256 bytes, which puts the
                // terminator at field[256].
                char field[260];
                std::memcpy(field, b + at, static_cast<size_t>(wide));
                field[wide] = '\0';
                // The length counts the terminator, so 1 means an empty text, which is stored
                // directly without a conversion call.
                int len = static_cast<int>(std::strlen(field)) + 1;
                if (len == 1) {
                    t[0] = 0;
                } else {
                    int rc = CH_decode_text(ch, t, f.units, field, &len);
                    if (rc != 0)
                        return rc;
                }
            }
            break;
        }
        case ZR_ADDR:
            // The sender's pointer means nothing here. The old value is overwritten without being
            // released, so a caller whose record owns something through it has to deal with that
            // before reading.
            std::memset(m, 0, sizeof(void*));
            break;
        case ZR_CLEAR32:
            std::memset(m, 0, 4);
            break;
        case ZR_PRESENT:
            // The caller's pointer stays as it is. The flag goes to the LONG at offset units and
            // is reduced to 0 or 1 whatever the peer sent; with -1 it is passed over.
            if (f.units >= 0) {
                LONG v = zwGetU32(b + at) != 0 ? 1 : 0;
                std::memcpy(base + f.units, &v, 4);
            }
            break;
        }
    }
    return 0;
}

} // namespace

// ---- The intercept log's entries of records ---------------------------------

namespace {

// These are the kinds whose tables have ZR_PRESENT fields. The read functions below do not log
// them, so the caller has to do it through ZES_intercept_records once the record is complete. A
// new table with such a field belongs in this test as well.
bool zrHasReference(int kind) {
    return kind == ZR_LAYER || kind == ZR_SPATIALREF || kind == ZR_RASTERCOLUMN;
}

// A title may hold one %d for the count. ZES_intercept_records looks for it in the text, so either
// member may have it or not, as the lock kinds show.
struct ZrLogTitle {
    const char* one;  // a single record
    const char* many; // a list, a format of its count
};

// By kind, in the order of the kinds.
const ZrLogTitle kZrLogTitles[] = {
    {"Registration:", "Regist_List:  [%d]"},
    {"Metadata Record:", "Metadata Record List:  [%d]"},
    {"Registered_Column:", "Regist_List:  [%d]"},
    {"Version:", "VersionList:  [%d]"},
    {"State:", "StateList:  [%d]"},
    {"StateTreeCompressInfo:", "StateTreeCompressInfo:"},
    {"Layer Locks:  [%d]", "Layer Locks:  [%d]"},
    {"Table Locks:  [%d]", "Table Locks:  [%d]"},
    {"Version Locks:  [%d]", "Version Locks:  [%d]"},
    {"Object Locks:  [%d]", "Object Locks:  [%d]"},
    {"Instance Layer Locks:  [%d]", "Instance Layer Locks:  [%d]"},
    {"Locks:  [%d]", "Locks:  [%d]"},
    {"Locks:  [%d]", "Locks:  [%d]"},
    {"Locks:  [%d]", "Locks:  [%d]"},
    {"Locks:  [%d]", "Locks:  [%d]"},
    {"Locks:  [%d]", "Locks:  [%d]"},
    {"Instance List:  [%d]", "Instance List:  [%d]"},
    {"Instance status ", "Instance status "},
    {"Layer Stats:", "Layer Stats:"},
    {"Spatial Index Statistics:", "Spatial Index Statistics:"},
    {"Raster:", "Raster:"},
    {"Raster Band:", "Raster Band List:  [%d]"},
    {"RasterAttr:", "RasterAttr:"},
    {"Layer:", "Layer List:   [%d]"},
    {"SpatialRef:", "SpatialRef_List:  [%d]"},
    {"Raster Column:", "Raster Column List:  [%d]"},
};
// As with kZrRecords, the number of titles is checked but not their order.
static_assert(sizeof kZrLogTitles / sizeof kZrLogTitles[0] == ZR_KIND_COUNT, "one title per kind");

// One record's listing, each line after a tab.
void zrListOne(FILE* f, int kind, const void* r) {
    const char* t = "\t";
    // r has to point to the type that belongs to kind, since nothing here can check it. The list
    // functions are called with a count of 1, which lets one record at a time be listed whatever
    // distance lies between the caller's records.
    switch (kind) {
    case ZR_REGISTRATION:
        ZE_list_registration_list(f, 1, static_cast<const ZE_REGINFO*>(r), t);
        break;
    case ZR_METADATA:
        ZE_list_metadata_list(f, 1, static_cast<const ZE_METADATAINFO*>(r), t);
        break;
    case ZR_REGISTERED_COLUMN:
        ZE_list_registered_column_list(f, 1, static_cast<const ZE_COLUMNINFO*>(r), t);
        break;
    case ZR_VERSION:
        ZE_list_version_list(f, 1, static_cast<const ZE_VERSIONINFO*>(r), t);
        break;
    case ZR_STATE:
        ZE_list_state_list(f, 1, static_cast<const ZE_STATEINFO*>(r), t);
        break;
    case ZR_STATECOMPRESSINFO:
        ZE_list_statecompressinfo(f, static_cast<const ZE_STATECOMPRESSINFO*>(r), t);
        break;
    case ZR_LAYER_LOCK:
        ZE_list_layer_locks_list(f, 1, static_cast<const ZE_LAYER_LOCKS*>(r), t);
        break;
    case ZR_TABLE_LOCK:
        ZE_list_table_lock_list(f, 1, static_cast<const ZE_TABLE_LOCK*>(r), t);
        break;
    case ZR_VERSION_LOCK:
        ZE_list_version_lock_list(f, 1, static_cast<const ZE_VERSION_LOCK*>(r), t);
        break;
    case ZR_OBJECT_LOCK:
        ZE_list_object_lock_list(f, 1, static_cast<const ZE_OBJECTLOCKINFO*>(r), t);
        break;
    case ZR_INSTANCE_LAYER_LOCK:
        ZE_list_instance_layer_lock_list(f, 1, static_cast<const ZE_INSTANCE_LOCK*>(r), t);
        break;
    case ZR_INSTANCE_TABLE_LOCK:
        ZE_list_instance_table_lock_list(f, 1, static_cast<const ZE_INSTANCE_TABLE_LOCK*>(r), t);
        break;
    case ZR_INSTANCE_VERSION_LOCK:
        ZE_list_instance_version_lock_list(f, 1, static_cast<const ZE_INSTANCE_VERSION_LOCK*>(r),
                                           t);
        break;
    case ZR_INSTANCE_STATE_LOCK:
        ZE_list_instance_state_lock_list(f, 1, static_cast<const ZE_INSTANCE_STATE_LOCK*>(r), t);
        break;
    case ZR_INSTANCE_USER:
        ZE_list_instance_user_list(f, 1, static_cast<const ZE_INSTANCE_USER*>(r), t);
        break;
    case ZR_INSTANCE_STATS:
        ZE_list_instance_stats_lock_list(f, 1, static_cast<const ZE_INSTANCE_STATS*>(r), t);
        break;
    case ZR_INSTANCE:
        ZE_list_instance_list(f, 1, static_cast<const ZE_INSTANCEINFO*>(r), t);
        break;
    case ZR_INSTANCE_STATUS:
        ZE_list_instance_status(f, static_cast<const ZE_INSTANCE_STATUS*>(r), t);
        break;
    case ZR_LAYER_STATS:
        ZE_list_layer_stats(f, static_cast<const ZE_LAYER_STATS*>(r), t);
        break;
    case ZR_SI_STATS:
        ZE_list_si_stats(f, static_cast<const ZE_SI_STATS*>(r), t);
        break;
    case ZR_RASTER:
        ZE_list_raster(f, static_cast<const ZE_RASTERINFO*>(r), t);
        break;
    case ZR_LAYER: {
        // The layer record is the first member of the row the table walks.
        ZE_LAYERINFO one[1] = {
            const_cast<_ZE_LayerRecord*>(static_cast<const _ZE_LayerRecord*>(r))};
        // This listing takes an array of pointers to layer records, unlike the others, so the one
        // pointer is wrapped in an array of one.
        ZE_list_layer_info_list(f, 1, one, 1, t);
        break;
    }
    case ZR_SPATIALREF:
        ZE_list_spatialref_list(f, 1, static_cast<const ZE_SPATIALREFINFO*>(r), t);
        break;
    case ZR_RASTERCOLUMN:
        ZE_list_rastercolumn_list(f, 1, static_cast<const ZE_RASCOLINFO*>(r), t);
        break;
    case ZR_RASTERBAND:
        ZE_list_rasterband_list(f, 1, static_cast<const ZE_RASBANDINFO*>(r), t);
        break;
    case ZR_RASTERATTR:
        ZE_list_rasterattr(f, static_cast<const ZE_RASTERATTR*>(r), t);
        break;
    default:
        break;
    }
}

} // namespace

// Writes a title and then each record's listing to the log f, or nothing when f is null or kind is
// out of range. stride is the distance in bytes from one record to the next and may be larger than
// the record. With null records only the title is written.
void ZES_intercept_records(FILE* f, const char* dir, int kind, const void* records, LONG count,
                           size_t stride, int list) {
    if (f == nullptr || kind < 0 || kind >= ZR_KIND_COUNT)
        return;
    const ZrLogTitle& title = kZrLogTitles[kind];
    const char* line = list ? title.many : title.one;
    // The count is passed only when the chosen title has a place for it: three registrations as a
    // list give "Regist_List:  [%d]" with 3, a single one gives "Registration:" with -1.
    INTERCEPT_title(f, dir, line, std::strstr(line, "%d") != nullptr ? count : -1);
    const unsigned char* p = static_cast<const unsigned char*>(records);
    for (LONG i = 0; p != nullptr && i < count; ++i)
        zrListOne(f, kind, p + stride * static_cast<size_t>(i));
    // Flushed for each entry, so what was logged is handed on before the exchange continues.
    std::fflush(f);
}

// Raster constraints have no kind and no table here, so they get an entry function of their own
// with a fixed title and no count.
void ZES_intercept_rasconstraint(FILE* f, const char* dir, const ZE_RASCONSTRAINT* c) {
    if (f == nullptr)
        return;
    INTERCEPT_title(f, dir, "Raster Constraint:", -1);
    ZE_list_rasconstraint(f, c, "\t");
    std::fflush(f);
}

// Answers 0 for an unknown kind or form as well as for a form the record lacks, so a caller can
// use it both to size an image buffer and to ask whether the form exists.
int ZES_record_image_size(int kind, int form) {
    if (kind < 0 || kind >= ZR_KIND_COUNT || form < 0 || form > 2)
        return 0;
    return kZrRecords[kind].size[form];
}

// Sends an optional count and then count images back to back. count_width is 4 or 2 for the bytes
// of the count; with 0 none travels and the other end has to know the number. Three registrations
// in form 0 with a width of 4 make 4 + 3 * 1048 = 3148 bytes.
int ZES_write_record_list(ZES_CHANNEL* ch, int kind, int form, const void* records, LONG count,
                          size_t stride, int count_width) {
    SO_SOCKET* so = CH_get_socket(ch);
    if (so == nullptr || kind < 0 || kind >= ZR_KIND_COUNT || form < 0 || form > 2 ||
        kZrRecords[kind].size[form] == 0 || count < 0 || (count > 0 && records == nullptr))
        return -1;
    const ZrRecord& r = kZrRecords[kind];
    // Logged before anything is sent, so the entry is there even when the write fails. A nonzero
    // count_width selects the list title.
    if (FILE* f = CH_intercept_file(ch, ZE_INTERCEPT_WRITE))
        ZES_intercept_records(f, "W", kind, records, count, stride, count_width != 0);
    if (count_width == 4 && SO_write_long(so, count) != 0)
        return -1;
    if (count_width == 2) {
        // Refused before any byte goes out, because a count above 32767 would turn negative in 16
        // bits.
        if (count > SHRT_MAX)
            return ZE_INVALID_PARAM_VALUE;
        if (SO_write_short(so, static_cast<SHORT>(count)) != 0)
            return -1;
    }
    unsigned char b[kZrMaxImage];
    const unsigned char* p = static_cast<const unsigned char*>(records);
    for (LONG i = 0; i < count; ++i) {
        // By now the count and the earlier images have been given to the socket, so after an error
        // here the peer has been told of more records than it gets.
        int rc = zrPack(ch, r, form, p + stride * static_cast<size_t>(i), b);
        if (rc != 0)
            return rc;
        if (SO_writen(so, b, static_cast<size_t>(r.size[form])) != r.size[form])
            return -1;
    }
    return 0;
}

// Sends the first bytes of a record's image, for exchanges that need only its leading fields. The
// whole record is still packed, so a text beyond the cut can make the call fail, and the log lists
// the full record. The test of bytes against the size also refuses forms that do not exist, whose
// size is 0.
int ZES_write_record_prefix(ZES_CHANNEL* ch, int kind, int form, const void* record, int bytes) {
    SO_SOCKET* so = CH_get_socket(ch);
    if (so == nullptr || kind < 0 || kind >= ZR_KIND_COUNT || form < 0 || form > 2 ||
        record == nullptr || bytes <= 0 || bytes > kZrRecords[kind].size[form])
        return -1;
    const ZrRecord& r = kZrRecords[kind];
    if (FILE* f = CH_intercept_file(ch, ZE_INTERCEPT_WRITE))
        ZES_intercept_records(f, "W", kind, record, 1, 0, 0);
    unsigned char b[kZrMaxImage];
    int rc = zrPack(ch, r, form, record, b);
    if (rc != 0)
        return rc;
    return SO_writen(so, b, static_cast<size_t>(bytes)) == bytes ? 0 : -1;
}

// Reads the first bytes of an image and unpacks it as a whole. Fields beyond them are therefore
// not left alone but set from zeros: with 12 bytes of a raster record in form 0, raster_id and
// column_id come from the peer and description becomes empty.
int ZES_read_record_prefix(ZES_CHANNEL* ch, int kind, int form, void* record, int bytes) {
    SO_SOCKET* so = CH_get_socket(ch);
    if (so == nullptr || kind < 0 || kind >= ZR_KIND_COUNT || form < 0 || form > 2 ||
        record == nullptr || bytes <= 0 || bytes > kZrRecords[kind].size[form])
        return -1;
    const ZrRecord& r = kZrRecords[kind];
    // Zeroed because the read fills only a part of it, while zrUnpack looks at every field of the
    // form.
    unsigned char b[kZrMaxImage] = {};
    if (SO_readn(so, b, static_cast<size_t>(bytes)) != bytes)
        return -1;
    int rc = zrUnpack(ch, r, form, b, record);
    // Records with references are logged once their references are read.
    if (rc == 0 && !zrHasReference(kind))
        if (FILE* f = CH_intercept_file(ch, ZE_INTERCEPT_READ))
            ZES_intercept_records(f, "R", kind, record, 1, 0, 0);
    return rc;
}

// The counterpart of ZES_write_record_list; kind, form and count_width have to be the same on both
// ends, as none of them travels. Fills records, which has room for capacity entries at stride
// bytes from each other.
int ZES_read_record_list(ZES_CHANNEL* ch, int kind, int form, void* records, LONG capacity,
                         LONG* count, size_t stride, int count_width) {
    SO_SOCKET* so = CH_get_socket(ch);
    if (so == nullptr || kind < 0 || kind >= ZR_KIND_COUNT || form < 0 || form > 2 ||
        kZrRecords[kind].size[form] == 0 || (capacity > 0 && records == nullptr))
        return -1;
    const ZrRecord& r = kZrRecords[kind];
    // With a count_width of 0 nothing announces the number and exactly one record is read, which
    // needs a capacity of at least 1.
    LONG n = 1;
    if (count_width == 4 && SO_read_long(so, &n) != 0)
        return -1;
    if (count_width == 2) {
        SHORT s = 0;
        if (SO_read_short(so, &s) != 0)
            return -1;
        n = s;
    }
    // A negative count is taken as an empty list and succeeds.
    if (n < 0)
        n = 0;
    // More records than the caller holds is a peer outside the protocol.
    if (n > capacity)
        return SO_fail(so);
    // Set before the records arrive, so if the call fails later it holds the announced number, not
    // the number that was read.
    if (count != nullptr)
        *count = n;
    unsigned char b[kZrMaxImage];
    unsigned char* p = static_cast<unsigned char*>(records);
    for (LONG i = 0; i < n; ++i) {
        // Each image is read whole before it is unpacked, so a short read leaves the record at
        // this index untouched.
        if (SO_readn(so, b, static_cast<size_t>(r.size[form])) != r.size[form])
            return -1;
        int rc = zrUnpack(ch, r, form, b, p + stride * static_cast<size_t>(i));
        if (rc != 0)
            return rc;
    }
    // Logged only after the last record has been unpacked; a list that breaks off leaves no entry.
    if (!zrHasReference(kind))
        if (FILE* f = CH_intercept_file(ch, ZE_INTERCEPT_READ))
            ZES_intercept_records(f, "R", kind, records, n, stride, count_width != 0);
    return 0;
}

// Packs into the caller's memory without touching the socket or the log. image needs the number of
// bytes ZES_record_image_size gives for the same kind and form. The channel serves only to convert
// texts in the older forms; form 0 does not use it.
int ZES_pack_record_image(ZES_CHANNEL* ch, int kind, int form, const void* record,
                          unsigned char* image) {
    if (kind < 0 || kind >= ZR_KIND_COUNT || form < 0 || form > 2 || record == nullptr ||
        image == nullptr || kZrRecords[kind].size[form] == 0)
        return -1;
    return zrPack(ch, kZrRecords[kind], form, record, image);
}

// The reverse of ZES_pack_record_image, with the same demands on the size of image. What zrUnpack
// leaves alone, such as a ZR_TAG_KEEP tag or a number the form lacks, has to be set by the caller
// beforehand.
int ZES_unpack_record_image(ZES_CHANNEL* ch, int kind, int form, const unsigned char* image,
                            void* record) {
    if (kind < 0 || kind >= ZR_KIND_COUNT || form < 0 || form > 2 || record == nullptr ||
        image == nullptr || kZrRecords[kind].size[form] == 0)
        return -1;
    return zrUnpack(ch, kZrRecords[kind], form, image, record);
}

// Channel operations of the fixed-image records (zelrecdefs.h): a single
// record travels as its image, a list as a count (4 bytes, 2 for registered
// columns) and the images. The form follows the peer's release: the current
// image, or the older record with narrow texts. List readers fill the
// caller's array of capacity records; a peer announcing more closes the
// channel.
#pragma once

#include <cstddef>
#include <cstdio>

#include "zellayer.h"
#include "zelrecdefs.h"

struct ZES_CHANNEL;

enum {
    ZR_REGISTRATION,
    ZR_METADATA,
    ZR_REGISTERED_COLUMN,
    ZR_VERSION,
    ZR_STATE,
    ZR_STATECOMPRESSINFO,
    ZR_LAYER_LOCK,
    ZR_TABLE_LOCK,
    ZR_VERSION_LOCK,
    ZR_OBJECT_LOCK,
    ZR_INSTANCE_LAYER_LOCK,
    ZR_INSTANCE_TABLE_LOCK,
    ZR_INSTANCE_VERSION_LOCK,
    ZR_INSTANCE_STATE_LOCK,
    ZR_INSTANCE_USER,
    ZR_INSTANCE_STATS,
    ZR_INSTANCE,
    ZR_INSTANCE_STATUS,
    ZR_LAYER_STATS,
    ZR_SI_STATS,
    ZR_RASTER,
    ZR_RASTERBAND,
    ZR_RASTERATTR,
    ZR_LAYER,
    ZR_SPATIALREF,
    ZR_RASTERCOLUMN,
    ZR_KIND_COUNT
};

// The image size of a kind in a form (0 current, 1 and 2 older; 0 when the
// kind has no such form).
int ZES_record_image_size(int kind, int form);
// count_width: 4 or 2 for a list, 0 for a single record.
int ZES_write_record_list(ZES_CHANNEL* ch, int kind, int form, const void* records, LONG count,
                          size_t stride, int count_width);
int ZES_read_record_list(ZES_CHANNEL* ch, int kind, int form, void* records, LONG capacity,
                         LONG* count, size_t stride, int count_width);
// One record whose image in that form is cut after its first bytes (the
// reader takes the missing tail as zeros).
int ZES_write_record_prefix(ZES_CHANNEL* ch, int kind, int form, const void* record, int bytes);
int ZES_read_record_prefix(ZES_CHANNEL* ch, int kind, int form, void* record, int bytes);
// The intercept log's entry of records of a kind: its title (the list title
// when list is set) and each record's listing. Reads of records with
// coordinate references are logged by their own operations once the
// references arrived.
void ZES_intercept_records(FILE* file, const char* dir, int kind, const void* records, LONG count,
                           size_t stride, int list);
// The form the channel's peer gets for a kind.
int CH_record_form(ZES_CHANNEL* ch, int kind);
// One record's image of a kind in a form, packed into (unpacked from) the
// caller's buffer of ZES_record_image_size bytes, for records that embed
// another record's image. 0, -1, or a text conversion's code.
int ZES_pack_record_image(ZES_CHANNEL* ch, int kind, int form, const void* record,
                          unsigned char* image);
int ZES_unpack_record_image(ZES_CHANNEL* ch, int kind, int form, const unsigned char* image,
                            void* record);

#define ZE_CH_RECORD_OPS(word, type)                                                               \
    int CH_write_##word(ZES_CHANNEL* ch, const type* record);                                      \
    int CH_read_##word(ZES_CHANNEL* ch, type* record);                                             \
    int CH_write_##word##_list(ZES_CHANNEL* ch, const type* records, LONG count);                  \
    int CH_read_##word##_list(ZES_CHANNEL* ch, type* records, LONG capacity, LONG* count);

ZE_CH_RECORD_OPS(registration, ZE_REGINFO)
ZE_CH_RECORD_OPS(metadata, ZE_METADATAINFO)
ZE_CH_RECORD_OPS(registered_column, ZE_COLUMNINFO)
ZE_CH_RECORD_OPS(version, ZE_VERSIONINFO)
ZE_CH_RECORD_OPS(state, ZE_STATEINFO)
ZE_CH_RECORD_OPS(statecompressinfo, ZE_STATECOMPRESSINFO)
ZE_CH_RECORD_OPS(ze_layer_locks, ZE_LAYER_LOCKS)
ZE_CH_RECORD_OPS(ze_table_lock, ZE_TABLE_LOCK)
ZE_CH_RECORD_OPS(ze_version_lock, ZE_VERSION_LOCK)
ZE_CH_RECORD_OPS(object_lock, ZE_OBJECTLOCKINFO)
ZE_CH_RECORD_OPS(ze_instance_layer_lock, ZE_INSTANCE_LOCK)
ZE_CH_RECORD_OPS(ze_instance_table_lock, ZE_INSTANCE_TABLE_LOCK)
ZE_CH_RECORD_OPS(ze_instance_version_lock, ZE_INSTANCE_VERSION_LOCK)
ZE_CH_RECORD_OPS(ze_instance_state_lock, ZE_INSTANCE_STATE_LOCK)
ZE_CH_RECORD_OPS(ze_instance_user, ZE_INSTANCE_USER)
ZE_CH_RECORD_OPS(ze_instance_stats, ZE_INSTANCE_STATS)
ZE_CH_RECORD_OPS(instance, ZE_INSTANCEINFO)
ZE_CH_RECORD_OPS(ze_instance_status, ZE_INSTANCE_STATUS)
ZE_CH_RECORD_OPS(ze_layer_stats, ZE_LAYER_STATS)
ZE_CH_RECORD_OPS(ze_si_stats, ZE_SI_STATS)
ZE_CH_RECORD_OPS(raster, ZE_RASTERINFO)
ZE_CH_RECORD_OPS(rasterband, ZE_RASBANDINFO)
ZE_CH_RECORD_OPS(rasterattr, ZE_RASTERATTR)

// Records with coordinate references: each image is followed at once by its
// reference (and a layer's secondary reference when it travels), in the form
// the record's form asks for. A reader keeps its own reference records and
// creates the ones it lacks.
ZE_CH_RECORD_OPS(layer, _ZE_LayerRecord)
ZE_CH_RECORD_OPS(spatialref, ZE_SPATIALREFINFO)
ZE_CH_RECORD_OPS(rastercolumn, ZE_RASCOLINFO)

// A layer as its table walks it: the record and, on reading, whether the
// sender's secondary reference travelled.
struct ZesLayerWire {
    _ZE_LayerRecord rec;
    LONG secondary_follows;
};

// A raster constraint: its 40-byte image, then the band numbers. The reader
// allocates the record and its bands (free with ZES_rasconstraint_free); a
// band count past the wire limit closes the channel. 0, -1 or -999.
int CH_write_rasconstraint(ZES_CHANNEL* ch, const ZE_RASCONSTRAINT* constraint);
int CH_read_rasconstraint(ZES_CHANNEL* ch, ZE_RASCONSTRAINT** constraint);
void ZES_rasconstraint_free(ZE_RASCONSTRAINT* constraint);
void ZES_intercept_rasconstraint(FILE* file, const char* dir, const ZE_RASCONSTRAINT* constraint);

// A state's lineage travels after all fixed records; a reader frees what a
// list read allocated with this.
void ZES_free_state_lineages(ZE_STATEINFO* states, LONG count);

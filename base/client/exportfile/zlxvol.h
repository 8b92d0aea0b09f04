// Export volumes: the files an export file is stored in, their names and
// numbering, their headers and the release record, and the byte movers
// under the file's buffered XDR stream.
//
// An export file is one XDR byte stream kept in one file or cut into the
// volume files base.000, base.001 ... of a fixed size (header included).
// Every volume of release 810 and above starts with a 20-byte header:
// "ZELX", major, minor, patch, variant, kind ('S' single file, 'M' first
// volume of a set, 'V' a later one), 0, flags (bit 0 spatial index order),
// build, four zero bytes and the volume number (big-endian); older files
// carry the first 8 bytes only and are always one file. The layers above
// see one continuous stream.
//
// Operations answer 0 or a negative engine code; ZLXVOL_readn and
// ZLXVOL_writen answer byte counts for the stream. A volume object belongs
// to one file handle and one thread at a time.
#pragma once

#include <rpc/xdr.h>

#include <cstdint>
#include <cstdio>

#include "zeltypes.h"

struct XDRBUF;
struct ZE_ZLXINFO;

// The release record of an export file. Its first sixteen bytes are the
// first sixteen bytes of a volume header.
struct ZLXVERSION {
    char magic[4]; // "ZELX"
    signed char major;
    signed char minor;
    signed char patch;
    signed char variant;
    char kind; // 'S', 'M' or 'V'
    char reserved1;
    unsigned char flags; // bit 0: written in spatial index order
    unsigned char build;
    char reserved2[4];
    LONG volume;       // in memory only
    LONG release;      // major x 100 + minor x 10 + patch
    LONG release_code; // release x 100 + build
};

enum {
    ZLX_IOMODE_READ = 1,
    ZLX_IOMODE_WRITE = 2,
    ZLX_IOMODE_UPDATE = 3,
    ZLX_HEADER_STREAM_SIZE = 1024,
    ZLX_NAME_LEN = 512,
    ZLX_VARIANT_DEVELOPMENT = 1,
    ZLX_VARIANT_IN_HOUSE = 2,
    ZLX_VARIANT_SPATIAL_INDEX_ORDER = 3,
    ZLX_VARIANT_EXCHANGE = 4,
    ZLX_VARIANT_FINAL = 10,
};

struct ZLXVOLINFO {
    char base_name[ZLX_NAME_LEN];
    int volume;
    FILE* file; // the open volume, or standard input or output
    int io_mode;
    const char* open_mode;
    int std_stream;
    int multi_volume;
    ZLXVERSION version;
    FILE* messages;
    int verbose;
    int64_t volume_size;
    int64_t write_pos;
    int64_t written_before;
    int last_volume;
    int64_t last_pos;
    int64_t read_pos;
    int64_t read_before;
    XDRBUF* stream;
    int header_stream_size;
    XDR header_enc;
    XDR header_dec;
    char header_enc_buf[ZLX_HEADER_STREAM_SIZE];
    char header_dec_buf[ZLX_HEADER_STREAM_SIZE];
    ZE_ZLXINFO* options;
    char* read_buffer;
    int read_buffer_size;
    int volumes_opened; // volumes opened for reading so far
};

#include "zelentry.h"
#define ZEL_ENTRY ZEL_DECLARE_ENTRY
#include "zlxvol_entries.h"
#undef ZEL_ENTRY

// Grows the scratch buffer for decoded text to at least size bytes.
int S_ZLXVOL_resize_readbuff(ZLXVOLINFO* vol, int size);

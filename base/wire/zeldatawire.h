// Channel forms of the data-access records: spatial filter arrays, query
// descriptions, log-file and locator descriptions, the older shape form
// that filter arrays carry to older peers, and 3-D points.
//
// Socket images (little-endian, byte offsets from each record's start):
//  - filter, current 992 bytes: 0 table (226 UTF-16 units), 452 column
//    (32), 516 type (1 shape, 2 id), 520 id (id filters; a shape filter's
//    shape travels after all images), 524 id table (226 units), 976 method,
//    980 truth, 984 and 988 zero; a method-16 filter's compiled comparison
//    text follows its image as a narrow text. Older: 512 bytes (504 with the
//    3.0 protocol) with converted byte texts: 0 table (226 bytes), 226
//    column (34), 260 type, 264 id, 268 id table (226), 496 method, 500
//    truth; shapes in the 92-byte form with 32-bit points to peers below
//    89001 and the 3.0 protocol.
//  - log file, current 2628 bytes: 0 tag, 4 name, 456 table (226 units
//    each), 908 column (32), 972 registration id, 976 log-file id, 980 data
//    id, 984 flags, 988 session, 992 layer id, 996 the registration's
//    1048-byte image, 2044 pool id, 2048 data database, 2112 data owner (32
//    units each), 2176 data table (226). Older: 1344 bytes (1048 to peers up
//    to 89001) with byte texts: 4 name, 230 table (226 each), 456 column
//    (32), 488 the six words, 512 the registration's 536-byte image, 1048
//    pool id, 1052 database, 1084 owner (32 each), 1116 data table (226).
//  - locator, current 344 bytes: 0 tag, 4 id, 8 name, 72 owner, 136
//    category (32 units each), 200 type, 204 description (64), 332 property
//    count, 336 and 340 zero; older 184 bytes: 4 id, 8 name, 40 owner, 72
//    category (32 bytes each), 104 type, 108 description (64), 172 count.
//    After all images, each locator's properties as pairs of texts.
//
// Results: 0, -1 (a failed transfer or a peer outside the protocol, which
// closes the channel), -999 (no memory), a text conversion's code.
#pragma once

#include "zeldata.h"

struct ZES_CHANNEL;

// A 3-D point: three doubles.
struct ZES_PT3D {
    LFLOAT x;
    LFLOAT y;
    LFLOAT z;
};
int CH_write_pt3d(ZES_CHANNEL* ch, const ZES_PT3D* point);
int CH_read_pt3d(ZES_CHANNEL* ch, ZES_PT3D* point);

// The older shape form (92-byte header, 32-bit points).
int CH_writef_83(ZES_CHANNEL* ch, const _ZE_ShapeRecord* shape);
int CH_readf_83(ZES_CHANNEL* ch, ZE_SHAPE shape, int allocate);

// Filter arrays: a 16-bit count, the images, then each shape filter's shape
// and coordinate reference. The reader allocates the array (free it with
// ZES_filter_array_free, also after a failed read; null for a count of 0 or
// less). The plain operations choose the form by the peer's release.
int CH_write_filter_array(ZES_CHANNEL* ch, SHORT count, const ZE_FILTER* filters);
int CH_read_filter_array(ZES_CHANNEL* ch, SHORT* count, ZE_FILTER** filters);
int CH_write_filter_array_91(ZES_CHANNEL* ch, SHORT count, const ZE_FILTER* filters);
int CH_read_filter_array_91(ZES_CHANNEL* ch, SHORT* count, ZE_FILTER** filters);

// Query descriptions (a null one travels as an empty one). The reader fills
// a live description (created or initialised), replacing what it held;
// -259 for one that is not.
int CH_write_query_info(ZES_CHANNEL* ch, const _ZE_QueryInfo* queryinfo);
int CH_read_query_info(ZES_CHANNEL* ch, _ZE_QueryInfo* queryinfo);
int CH_write_query_info_91(ZES_CHANNEL* ch, const _ZE_QueryInfo* queryinfo);
int CH_read_query_info_91(ZES_CHANNEL* ch, _ZE_QueryInfo* queryinfo);

// Log files: a single record, or a 4-byte count and the records (the list
// reader fills the caller's array of capacity records; more closes the
// channel). A read replaces the whole record, tag included.
int CH_write_logfile(ZES_CHANNEL* ch, const _ZE_LogFile* logfile);
int CH_read_logfile(ZES_CHANNEL* ch, _ZE_LogFile* logfile);
int CH_write_logfile_list(ZES_CHANNEL* ch, const _ZE_LogFile* logfiles, LONG count);
int CH_read_logfile_list(ZES_CHANNEL* ch, _ZE_LogFile* logfiles, LONG capacity, LONG* count);
// Reads a log-file list and keeps none of it (a reader that could not make
// room for the list stays in step with the channel).
int CH_discard_logfile_list(ZES_CHANNEL* ch);
int CH_write_logfile_91(ZES_CHANNEL* ch, const _ZE_LogFile* logfile);
int CH_read_logfile_91(ZES_CHANNEL* ch, _ZE_LogFile* logfile);
int CH_write_logfile_list_91(ZES_CHANNEL* ch, const _ZE_LogFile* logfiles, LONG count);
int CH_read_logfile_list_91(ZES_CHANNEL* ch, _ZE_LogFile* logfiles, LONG capacity, LONG* count);

// Locators: as log files; the reader allocates each record's property
// arrays (a record that had arrays has them freed first).
int CH_write_locator(ZES_CHANNEL* ch, const ZE_LOCATORINFO_REC* locator);
int CH_read_locator(ZES_CHANNEL* ch, ZE_LOCATORINFO_REC* locator);
int CH_write_locator_list(ZES_CHANNEL* ch, const ZE_LOCATORINFO_REC* locators, LONG count);
int CH_read_locator_list(ZES_CHANNEL* ch, ZE_LOCATORINFO_REC* locators, LONG capacity, LONG* count);
int CH_write_locator_91(ZES_CHANNEL* ch, const ZE_LOCATORINFO_REC* locator);
int CH_read_locator_91(ZES_CHANNEL* ch, ZE_LOCATORINFO_REC* locator);
int CH_write_locator_list_91(ZES_CHANNEL* ch, const ZE_LOCATORINFO_REC* locators, LONG count);
int CH_read_locator_list_91(ZES_CHANNEL* ch, ZE_LOCATORINFO_REC* locators, LONG capacity,
                            LONG* count);

// Image sizes of the fixed records in a form (0 current, 1 older, 2 the
// shortest older form: the 3.0 filter and the 1048-byte log file).
enum {
    ZES_FILTER_IMAGE = 992,
    ZES_FILTER_IMAGE_91 = 512,
    ZES_FILTER_IMAGE_30 = 504,
    ZES_SHAPE83_HEADER = 92,
    ZES_LOGFILE_IMAGE = 2628,
    ZES_LOGFILE_IMAGE_91 = 1344,
    ZES_LOGFILE_IMAGE_89 = 1048,
    ZES_LOCATOR_IMAGE = 344,
    ZES_LOCATOR_IMAGE_91 = 184,
};

// Records the channel composes of its own typed operations, so that they
// take each transport's encodings and each peer's forms.
struct ZE_DBTUNEKEYWORD;
// A long count, then per keyword its name and a long parameter count, then
// per parameter its name and value. The reader gives one block (pointers,
// then records; free it with ZES_dbtunekeywordinfo_free_list) and each
// keyword's parameter array, or no list for a count of 0. -10 for a failed
// count or name, -1 for a failed parameter, -13 / -999 for no memory.
int CH_write_dbtuneKeywordInfo_list(ZES_CHANNEL* ch, ZE_DBTUNEKEYWORD* const* keywords, LONG count);
int CH_read_dbtuneKeywordInfo_list(ZES_CHANNEL* ch, ZE_DBTUNEKEYWORD*** keywords, LONG* count);
// Archives: five texts, the flags, then the start time (as 64-bit values).
int CH_write_archive(ZES_CHANNEL* ch, const _ZE_ArchiveInfo* archive);
int CH_read_archive(ZES_CHANNEL* ch, _ZE_ArchiveInfo* archive);

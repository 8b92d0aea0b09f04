// The export file's handle as the engine client and the outside export and
// import tools use it: names and finding, and (through the options object)
// creating, opening, heading, feeding and closing a file. A file and its
// options object belong to one thread at a time.
#pragma once

#include <cstdio>

#include "zel_layer.h"
#include "zelentry.h"
#include "zeltypes.h"
#include "zlxinfo.h"
#include "zlxvol.h"

struct STREAM_ROW;

// Room of a name the finding calls hand back: the longest name (511
// characters), a dot, an extension of up to three characters, the end.
enum { ZLX_FOUND_NAME_SIZE = 512 + 8 };

// The name with ".ext" added unless its file part already ends in that
// extension (compared without regard to case); out holds
// ZLX_FOUND_NAME_SIZE bytes. 0, or -66 for a name too long to extend.
int S_zlxfile_name_by_ext(const char* name, const char* ext, char* out);

// The private message stream of the file layer (standard error until set).
FILE* ZES_zlxfile_message_stream();
// The listing stream (standard error when never set; it is set with
// ZES_list_set_file_ptr, where null selects standard error).
FILE* ZES_list_get_file_ptr();
// Whether the debug switch is on.
int ZES_zlxfile_debug_on();

// An all-zero date of a present date column becomes NULL before a write.
int S_check_dates_value_for_write(ZE_ZLXINFO* object);
// The 3.0 record reader (files below release 810): the first 3.0 record of
// the process gets a second attempt from its first byte.
int ZES_zlxfile30_read_record(ZE_ZLXINFO* object);
// The value holders of the object's columns by type (shape, raster and XML
// columns point to the object's current shape, raster value and XML
// document): 0, -13, -53.
int S_attr_data_space_alloc(ZE_ZLXINFO* object);
// Empties the holder pointers but those of shape, raster and XML columns,
// freeing them first in mode 1 (mode 2 only forgets them).
void S_attr_data_space_alter(ZE_ZLXINFO* object, int mode);

// The steps of binding a file to a table. The file's layer against a
// target layer: 0, -24 (false origin, scale, false z), -29 (entity kinds)
// or -138 (coordinate systems), with the match's code and text.
int S_Layer_Match(const _ZE_LayerRecord* target, const _ZE_LayerRecord* file, int* code,
                  char* text);
// The match with its precision handling: a basic-precision file raised to a
// high-precision target; -138 is kept in *remembered (0 returned).
int S_zlxbind_match_layer(ZE_ZLXINFO* object, _ZE_LayerRecord* target, int operation,
                          int* remembered);
int S_verify_key_columns(ZE_ZLXINFO* object, SHORT count, const ZE_COLUMN_DEFW* target,
                         const WCHAR* spatial, const WCHAR* raster, const WCHAR* xml);
int S_Attributes_Mapping(ZE_ZLXINFO* object, int operation, const WCHAR* spatial,
                         const WCHAR* raster, const WCHAR* xml, SHORT count,
                         const ZE_COLUMN_DEFW* target, int* no_conversion);
int S_alloc_xref_info(ZE_ZLXINFO* object);
int S_validate_spatial_index_parameters(ZE_ZLXINFO* object, const LFLOAT grid[4], int flags,
                                        const WCHAR* keyword, const char* storage,
                                        _ZE_LayerRecord* layer);
// The storage code of a storage text ('B', 'W', 'Q', 'S' after blanks).
LONG S_decode_storage_type(const char* storage);
// A name (at most its first 32 units) in the local code page for a message
// (empty when it cannot be converted).
void S_zlxbind_narrow(const WCHAR* name, char* out, int size);

#define ZEL_ENTRY ZEL_DECLARE_ENTRY
#include "zlxfile_entries.h"
#undef ZEL_ENTRY

// Flat files: a file description (ZE_FILEINFO, a record in client memory)
// names a file outside the database with its kind, format version, layer
// description and column definitions; the file calls create, open, test
// and close the file it names, and a stream bound to it reads the file's
// records as rows (ZE_stream_query_from_fileW) or writes the rows it
// executes into it (ZE_stream_insert_into_fileW). Only the engine's own
// export format is carried out; shapefiles and coverages answer -83.
// Nothing here talks to a server. The description calls (not the free)
// ask for an open connection in the process (-5); the file calls
// ZE_file_open, ZE_file_create, ZE_file_close and ZE_file_exist do not.
#ifndef ZEL_ZEL_FILE_H
#define ZEL_ZEL_FILE_H

#include "zel_conn.h"
#include "zel_errors.h"
#include "zel_layer.h"
#include "zel_schema.h"
#include "zel_stream.h"
#include "zeltypes.h"

// A flat-file description (its fields belong to the library).
typedef struct _ZE_FileInfo* ZE_FILEINFO;

// Kinds of file.
enum {
    ZE_FILEINFO_OBJECT_TYPE_EXPORT_FMT = 1,
    ZE_FILEINFO_OBJECT_TYPE_SHAPEFILE = 2,
    ZE_FILEINFO_OBJECT_TYPE_COVERAGE = 3,
};

enum {
    ZE_FILEINFO_NAME_UNITS = 512,      // units of a name buffer
    ZE_FILEINFO_FEAT_CLASS_UNITS = 128 // units of a shape-type letters buffer
};

// Result codes of the file calls (texts in the engine's error table).
enum {
    ZE_FILE_EXISTS = -281,           // "External file object already exists"
    ZE_FILEINFO_NOT_INIT = -282,     // "External fileinfo object not initialized"
    ZE_FILEINFO_BAD_TYPE = -283,     // "Unsupported external fileinfo object type"
    ZE_EXPORTFILE_UNSUPPORTED = -328 // "Exportfile is not supported"
};

// The entries, from their list.
#include "zel_declare_begin.h"

#include "zelfile_entries.h"

#include "zel_declare_end.h"

#endif

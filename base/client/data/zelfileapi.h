// Flat-file descriptions as the engine client keeps them: the record
// behind ZE_FILEINFO, the checks and steps the file and stream calls share,
// and every public call of the area (the implementation under the name
// with _API added and the public entry under the plain name), declared
// from one list, zelfile_entries.h. zel_file.h is the public side.
#pragma once

#include "zel_file.h"
#include "zelentry.h"
#include "zellayer.h"
#include "zeltypes.h"

struct _ZE_StreamRecord;

struct _ZE_FileInfo {
    char tag[4]; // "ExF" while live; "fEr" once freed
    WCHAR name[ZE_FILEINFO_NAME_UNITS];
    LONG io_mode;
    LONG file_type;    // 0 until set, else ZE_FILEINFO_OBJECT_TYPE_...
    LONG file_version; // 3 once the type is the export format
    char feat_class[ZE_FILEINFO_FEAT_CLASS_UNITS];
    ULONG lyr_eflags;
    _ZE_LayerRecord layer;
    SHORT num_columns;
    ZE_COLUMN_DEFW* column_defs; // owned
    void* extfile_handle;        // the open export file (ZE_ZLXINFO), or null
};

// 0 for a live description, else -282.
int ZES_fileinfo_ok(const _ZE_FileInfo* fileinfo);
// What a call can do with a file of this kind: 0 for an export file, -83 for
// shapefiles and coverages (not carried out), else -283.
int ZES_fileinfo_type_code(LONG file_type);
// Zero-fills the record, writes its tag and initialises its layer.
int ZES_initialize_fileinfo(_ZE_FileInfo* fileinfo);
int ZES_fileinfo_set_version(_ZE_FileInfo* fileinfo, LONG version);
int ZES_fileinfo_get_version(const _ZE_FileInfo* fileinfo, LONG* version);
// A copy of the definitions (every row-id type becomes 3): -66 for a count
// of 0 or less, -65 for null, the column check's code.
int ZES_fileinfo_set_column_def(_ZE_FileInfo* fileinfo, SHORT num_columns,
                                const ZE_COLUMN_DEFW* column_defs);
// A new copy for the caller: -282 without a name, -38 without definitions.
int ZES_fileinfo_get_column_def(const _ZE_FileInfo* fileinfo, SHORT* num_columns,
                                ZE_COLUMN_DEFW** column_defs);
// Lists the header of the description's open export file.
int ZES_file_list_header(_ZE_FileInfo* fileinfo);

// 1 when the stream is bound to a live description, else 0.
int ZES_stream_is_external_file(const _ZE_StreamRecord* stream);
// The steps of file streams the stream code calls (execute, fetch, and the
// execution of an insert into a file).
int ZES_stream_execute_init_file_query(_ZE_StreamRecord* stream);
int ZES_stream_read_row_from_file(_ZE_StreamRecord* stream);
int ZES_stream_write_row_to_file(_ZE_StreamRecord* stream);

// The trace's printer of a description.
void ZES_apitrace_fileinfo(const char* label, const _ZE_FileInfo* value, int io);

#define ZEL_API_ENTRY ZEL_DECLARE_API_ENTRY
#define ZEL_TRACED_ENTRY ZEL_DECLARE_TRACED_ENTRY
#define ZEL_ENTRY ZEL_DECLARE_ENTRY
#include "zelfile_entries.h"
#undef ZEL_ENTRY
#undef ZEL_API_ENTRY
#undef ZEL_TRACED_ENTRY

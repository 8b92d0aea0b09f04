// Row-id ranges of registered tables, handed out to inserting streams and
// to programs that number rows themselves, and taken back.
#pragma once

#include "svr_info.h"

// The block of ids the next RowIdsGetRange of an inserting stream asks for:
// a single id first, then the first block ("SMALLIDBLOCK", 16 when unset)
// each time; with buffered writes the blocks start at the first block and
// double up to the largest ("LARGEIDBLOCK", else MAXBUFSIZE / MINBUFSIZE x
// MINBUFOBJECTS, else MINBUFOBJECTS). The stream keeps its sizes.
LONG rowids_next_block(const srvr_info* handle, _SV_StreamRecord* stream);

int SV_rowids_get_range(srvr_info* handle);
int SV_rowids_return_range(srvr_info* handle);
int SV_rowids_get_range_by_name(srvr_info* handle);
int SV_rowids_return_range_by_name(srvr_info* handle);

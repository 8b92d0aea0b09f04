// Row-id ranges of registered tables, handed out to inserting streams and
// to programs that number rows themselves, and taken back; and the
// conversion of a layer's or a table's long binary storage between the
// long-raw and the LOB forms.
#pragma once

#include "svr_info.h"

// The block of ids the next RowIdsGetRange of an inserting stream asks for:
// a single id first, then the first block ("SMALLIDBLOCK", 16 when unset)
// each time; with buffered writes the blocks start at the first block and
// double up to the largest ("LARGEIDBLOCK", else MAXBUFSIZE / MINBUFSIZE x
// MINBUFOBJECTS, else MINBUFOBJECTS). The stream keeps its sizes.
LONG rowids_next_block(const srvr_info* handle, _SV_StreamRecord* stream);

// Option 1 converts long-raw columns to LOBs, 2 back: 0 or a negative
// engine code. A layer whose columns are all in the wanted form is left as
// it is (0); a converted feature table changes the layer's storage kind.
// Both hold the table (the layer) exclusively while they work; a read-only
// instance refuses them.
int convert_binary_layer(srvr_info* handle, const WCHAR* table, const WCHAR* column, LONG option);
int convert_binary_table(srvr_info* handle, const WCHAR* table, LONG option);

int SV_rowids_get_range(srvr_info* handle);
int SV_rowids_return_range(srvr_info* handle);
int SV_rowids_get_range_by_name(srvr_info* handle);
int SV_rowids_return_range_by_name(srvr_info* handle);
int SV_convert_binary_layer(srvr_info* handle);
int SV_convert_binary_table(srvr_info* handle);

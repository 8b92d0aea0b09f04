// The XDR channel's operations on the records of data access, the server
// and its schema that the channel's own record calls hand over when the
// channel is of the XDR kind. Each list is one record (the 4-byte count and
// the records); answers as the other XDR operations (0; -1 a failed coding
// or a peer outside the protocol, which closes the channel).
#pragma once

#include <rpc/xdr.h>

#include "xdr_chanl.h"
#include "zeldata.h"
#include "zelschema.h"
#include "zelschemawire.h"

// Log files: older != 0 takes the older form (the reader stamps each
// embedded registration's tag). list 0: exactly one record, no count.
int XDR_write_logfile_records(XDR* xdrs, int older, const _ZE_LogFile* logfiles, LONG count,
                              int list);
int XDR_read_logfile_records(XDR* xdrs, int older, _ZE_LogFile* logfiles, LONG capacity,
                             LONG* count, int list);

// The server configuration in the form the channel's peer release reads,
// in the form a given release reads, and the oldest form.
int XDR_write_serverInfo(XDR* xdrs, const _ZE_ServerInfoRecord* info);
int XDR_read_serverInfo(XDR* xdrs, _ZE_ServerInfoRecord* info);
int XDR_write_serverInfo_ByRelease(XDR* xdrs, const _ZE_ServerInfoRecord* info, LONG release);
int XDR_read_serverInfo_ByRelease(XDR* xdrs, _ZE_ServerInfoRecord* info, LONG release);
int XDR_write_serverInfo_TechPrv(XDR* xdrs, const _ZE_ServerInfoRecord* info);
int XDR_read_serverInfo_TechPrv(XDR* xdrs, _ZE_ServerInfoRecord* info);

// count XML tags, no count on the wire; the reader fills the caller's array.
int XDR_write_xml_tag_array(XDR* xdrs, const XMLTAG_INFO* tags, LONG count);
int XDR_read_xml_tag_array(XDR* xdrs, XMLTAG_INFO* tags, LONG count);

// The listener dialogue's message and request records.
int XDR_write_message(XDR* xdrs, const ZES_XDR_MESSAGE* message);
int XDR_read_message(XDR* xdrs, ZES_XDR_MESSAGE* message);
int XDR_write_request(XDR* xdrs, const ZES_XDR_REQUEST* request);
int XDR_read_request(XDR* xdrs, ZES_XDR_REQUEST* request);

// Index definitions: a short count, per definition its columns (name and
// ascending flag), the index name and the unique flag. cut > 0 sends at
// most cut units of each index name (older peers). The reader allocates
// the definitions (free with ZE_table_free_index_descriptionsW_API).
int XDR_write_index_def(XDR* xdrs, SHORT count, const ZE_INDEX_DEFW* defs, int cut);
int XDR_read_index_def(XDR* xdrs, SHORT* count, ZE_INDEX_DEFW** defs);

// Locators: a long count (a single locator is a list of one), the fields
// and each locator's property pairs. The reader fills the caller's array of
// capacity records, freeing what each held and allocating its properties.
int XDR_write_locators(XDR* xdrs, const ZE_LOCATORINFO_REC* locators, LONG count);
int XDR_read_locators(XDR* xdrs, ZE_LOCATORINFO_REC* locators, LONG capacity, LONG* count);

// The listener's instance configuration, current and older forms (the 3.0
// form is only read). A reader of an older form sets what did not travel:
// default precision 32; below the 8.3 form not read-only; in the 3.0 form
// no state caching and none of the word the 8.0.1 form adds before it.
int XDR_write_ze_instance_config(XDR* xdrs, const ZE_INSTANCE_CONFIGW* config);
int XDR_read_ze_instance_config(XDR* xdrs, ZE_INSTANCE_CONFIGW* config);
int XDR_write_ze_instance_config_83(XDR* xdrs, const ZE_INSTANCE_CONFIGW* config);
int XDR_read_ze_instance_config_83(XDR* xdrs, ZE_INSTANCE_CONFIGW* config);
int XDR_write_ze_instance_config_801(XDR* xdrs, const ZE_INSTANCE_CONFIGW* config);
int XDR_read_ze_instance_config_801(XDR* xdrs, ZE_INSTANCE_CONFIGW* config);
int XDR_read_ze_instance_config_30(XDR* xdrs, ZE_INSTANCE_CONFIGW* config);

// A shape in the feature form, or the 8.3 form with 32-bit values widened
// by sign extension: with allocate the point arrays are made for the
// received count, otherwise the shape's own arrays must hold it.
int XDR_readf(XDR* xdrs, ZE_SHAPE shape, int allocate);
int XDR_readf_83(XDR* xdrs, ZE_SHAPE shape, int allocate);
// A shape in the feature form (the filter arrays' form of their shapes).
int XDR_writef(XDR* xdrs, const _ZE_ShapeRecord* shape);
// A shape in the 8.3 form (every coordinate narrowed to its low 32 bits).
int XDR_writef_83(XDR* xdrs, const _ZE_ShapeRecord* shape);

// A dynamic text inside the record being coded: a long byte count (0 when
// absent) and the converted bytes with their terminator. 0; -1 a failed
// coding or a count outside the record; or a code (nothing is read into
// *text then).
int XDR_write_dynamic_text(XDR* xdrs, const WCHAR* text);
int XDR_read_dynamic_text(XDR* xdrs, WCHAR** text);

// A query description in the current form, one record. The reader clears
// the caller's description first and leaves it cleared on failure; a null
// or freed description is refused with ZE_INVALID_QUERYINFO.
int XDR_write_query_info(XDR* xdrs, const _ZE_QueryInfo* queryinfo);
int XDR_read_query_info(XDR* xdrs, _ZE_QueryInfo* queryinfo);
// The older form for peers before release 9.2, chosen within by the
// channel's peer release: the where clause, by clause and log-file name as
// a long (UTF-16 length + 1, 0 when absent) and that many converted bytes
// (a text whose bytes do not fit fails the write); hints as plain XDR
// strings; the XPath constraints from release 89000 on; the binds read from
// 89000 on and sent from 90000 on; no keyset.
int XDR_write_query_info_91(XDR* xdrs, const _ZE_QueryInfo* queryinfo);
int XDR_read_query_info_91(XDR* xdrs, _ZE_QueryInfo* queryinfo);

// Filter arrays: form 0 current, 1 older with references in the 9.1 form,
// 2 older with shapes and references in the 8.3 form, 3 the 3.0 protocol's
// (8.3 shapes, 3.0 references); an older form narrows every coordinate to
// its low 32 bits.
// A shape filter's shape ends the record it starts in, its coordinate
// reference is a record of its own, and the filter's remaining fields open
// a new one. The reader allocates the array as the channel's filter read
// does (free with ZES_filter_array_free, also after a failure).
int XDR_write_filter_array_form(XDR* xdrs, int form, SHORT count, const ZE_FILTER* filters);
int XDR_read_filter_array_form(XDR* xdrs, int form, SHORT* count, ZE_FILTER** filters);

// A compressed feature: id, point count and entity as longs, the buffer's
// size and bytes, then the annotation text when the buffer says the feature
// has annotation. The reader grows the feature's buffer to the size sent
// and clears the annotation text of a feature without annotation.
int XDR_write_compressed_feature(XDR* xdrs, const _ZE_ShapeRecord* shape);
int XDR_read_compressed_feature(XDR* xdrs, ZE_SHAPE shape);

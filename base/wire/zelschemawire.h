// Wire forms of the schema and administration records (zelschema.h): the
// server configuration, index definitions, XML tag arrays, XML index
// descriptions on the socket channel, and their XDR
// codecs (server configuration, instance configuration, XML tags, and the
// message and request records of the XDR transport).
//
// Results of the channel operations: 0; -1 a failed transfer or a peer
// outside the protocol (the channel is then closed); -999 an exhausted
// heap; a text conversion's code. Every count and length a peer sends is
// checked against what the destination holds and the channel's wire limit
// before anything is allocated.
#pragma once

#include <rpc/xdr.h>

#include <cstdio>

#include "zelschema.h"
#include "zeltypes.h"

struct ZES_CHANNEL;

// ---- Server configuration ------------------------------------------------------------

// The form a peer release gets: 3 complete, 2 without the grids per feature,
// 1 without the trim locking type either, 0 the oldest raw block.
int ZES_serverinfo_wire_form(LONG peer_release);
// The channel's choice: the oldest block to peers of release 89001 and
// below, the sequence of values to the others (in the form their release
// reads). A reader of the shorter forms sets what did not travel (trim
// locking 1, grids per feature 8000).
int CH_write_serverInfo(ZES_CHANNEL* ch, const _ZE_ServerInfoRecord* info);
int CH_read_serverInfo(ZES_CHANNEL* ch, _ZE_ServerInfoRecord* info);
// The oldest block: the record's first 38 words, then the three paths as
// 512 bytes of text each in the peer's code page (1688 bytes). The reader
// keeps the fields the block lacks and sets the trim locking type to 1.
int CH_write_serverInfo_TechPrv(ZES_CHANNEL* ch, const _ZE_ServerInfoRecord* info);
int CH_read_serverInfo_TechPrv(ZES_CHANNEL* ch, _ZE_ServerInfoRecord* info);
enum { ZE_SERVERINFO_TECHPRV_BYTES = 1688 };

// ---- Index definitions -------------------------------------------------------------------

// A 16-bit count, then per definition its column count, each column's name
// and ascending flag, the index name and the unique flag. Older peers get
// the index name cut to 31 units.
int CH_write_index_def(ZES_CHANNEL* ch, SHORT count, const ZE_INDEX_DEFW* defs);
int CH_write_index_def_91(ZES_CHANNEL* ch, SHORT count, const ZE_INDEX_DEFW* defs);
// The reader allocates the definitions (free with
// ZE_table_free_index_descriptionsW_API); null for a count of 0 or less.
int CH_read_index_def(ZES_CHANNEL* ch, SHORT* count, ZE_INDEX_DEFW** defs);

// ---- XML records ----------------------------------------------------------------------------

// count tags, no count on the wire; the reader fills the caller's array.
int CH_write_xml_tag_array(ZES_CHANNEL* ch, const XMLTAG_INFO* tags, LONG count);
int CH_read_xml_tag_array(ZES_CHANNEL* ch, XMLTAG_INFO* tags, LONG count);
// Type, owner, name, description, tag count and tags. The reader frees the
// record's old tags and allocates the new ones (live tag records).
int CH_write_xml_index(ZES_CHANNEL* ch, const _ZE_XmlIndexInfo* index);
int CH_read_xml_index(ZES_CHANNEL* ch, _ZE_XmlIndexInfo* index);
// A document travels as its stored form (CH_write_xmldoc / CH_read_xmldoc of
// zelstrmbuf.h with the record's stored member).

// ---- XDR codecs ---------------------------------------------------------------------------------
// Texts through the stream's text coder (ZES_xdr_set_text), in its form.

bool_t xdr_ZE_XMLTAGINFO_RECORD(XDR* xdrs, XMLTAG_INFO* tag);
// The server configuration: up to the direct-connect switch (91), with the
// trim locking type (92b1), with the grids per feature (current), and the
// oldest selection of fields (TechPrv; decoding sets the trim locking type
// to 1).
bool_t xdr_SERVERINFO_91(XDR* xdrs, _ZE_ServerInfoRecord* info);
bool_t xdr_SERVERINFO_92b1(XDR* xdrs, _ZE_ServerInfoRecord* info);
bool_t xdr_SERVERINFO(XDR* xdrs, _ZE_ServerInfoRecord* info);
bool_t xdr_SERVERINFO_TechPrv(XDR* xdrs, _ZE_ServerInfoRecord* info);
// The form that a peer release reads (the socket release limits); a reader
// of the shorter forms sets trim locking 1 and grids per feature 8000.
bool_t xdr_SERVERINFO_ByRelease(XDR* xdrs, _ZE_ServerInfoRecord* info, LONG release);
// The instance configuration of the listener, newest to oldest.
bool_t xdr_ZE_INSTANCE_CONFIG(XDR* xdrs, ZE_INSTANCE_CONFIGW* config);
bool_t xdr_ZE_INSTANCE_CONFIG_83(XDR* xdrs, ZE_INSTANCE_CONFIGW* config);
bool_t xdr_ZE_INSTANCE_CONFIG_801(XDR* xdrs, ZE_INSTANCE_CONFIGW* config);
bool_t xdr_ZE_INSTANCE_CONFIG_30(XDR* xdrs, ZE_INSTANCE_CONFIGW* config);

// A message and a request of the XDR transport, with inline texts.
enum { ZES_XDR_MESSAGE_TEXT = 512 };
struct ZES_XDR_MESSAGE {
    LONG code;
    char text[ZES_XDR_MESSAGE_TEXT + 1];
};
struct ZES_XDR_REQUEST {
    LONG kind;
    char text1[64 + 1];
    char text2[32 + 1];
    char text3[32 + 1];
    char text4[32 + 1];
    char text5[32 + 1];
    char text6[10 + 1];
    LONG values[5];
};
bool_t xdr_MESSAGE(XDR* xdrs, ZES_XDR_MESSAGE* message);
bool_t xdr_REQUEST(XDR* xdrs, ZES_XDR_REQUEST* request);

// ---- XML columns --------------------------------------------------------------------------

// 1 when the column's mode bits travel: a client to a peer above release
// 91002, a server to a peer above 89002.
int ZES_xmlcolumn_wire_has_modes(int isclient, LONG peer_release);
// Column id, table, column name, keyword, minimum id, the mode bits where
// they travel, then 1 and the index description, or 0. The reader reuses
// the record's index description (its tags freed) or allocates one (-12),
// and frees it when none follows; a flag other than 1 or 0 closes the
// channel (-1).
int CH_write_xml_column(ZES_CHANNEL* ch, const _ZE_XmlColumnInfo* column);
int CH_read_xml_column(ZES_CHANNEL* ch, _ZE_XmlColumnInfo* column);

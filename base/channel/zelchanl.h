// The message channel between an engine client and its per-connection
// server.
//
// A channel is one end of the typed pipe: every value that crosses it goes
// through one typed operation (CH_write_long, CH_read_string, ...), which
// picks the wire form the peer's release understands, writes the value to
// the wire intercept log when one is open, and hands it to the transport of
// the channel's kind: the socket binary transport (kind 0), the in-process
// memory transport between two threads (kind 2, zelcmem.h) or the
// shared-memory transport (kind 3, zelshm.h, which never carries data). The
// memory transports carry the socket's byte forms. A channel of the XDR kind
// (kind 1, xdr_chanl.h) carries the values in XDR records.
//
// Results: 0; -1 a failed or short transfer, or a peer that broke the
// protocol (the channel is then closed: every later operation fails with -1
// too); -999 an exhausted heap; -393 / -394 a text that does not fit or
// cannot be converted. The socket channel carries numbers little-endian.
//
// Every count and length read from the peer is checked against what the
// destination holds and against the channel's wire limit (CH_set_wire_limit)
// before anything is allocated.
#pragma once

#include <cstddef>
#include <cstdint>
#include <ctime>

#include <rpc/xdr.h>

#include "cpgcnv.h"
#include "zelcommands.h"
#include "zeltransport.h"
#include "zeltypes.h"
#include "zelwire.h"

struct ZE_ERRLOG;
struct ZES_CHANNEL;
struct SO_SOCKET;
struct UConverter;

// Release numbers of this build and the thresholds of the wire forms.
enum {
    ZE_SERVER_RELEASE = 92011,
};

// A code-page converter record with its functions, given to the channel.
// Only cnv is used: the channel opens and closes its own ICU converters, and
// converts through the code-page record when texts travel in the
// connection's code page.
struct CH_CONVERTER {
    ZES_CPGCNV* cnv;
    int (*open)(ZES_CPGCNV*);
    void (*close)(ZES_CPGCNV*);
    int (*to_wide)(ZES_CPGCNV*, WCHAR*, int, const char*, int, int*);
    int (*from_wide)(ZES_CPGCNV*, char*, int, const WCHAR*, int, int*);
};

// ---- Channel object -------------------------------------------------------

// A new channel over *socket, or null when it cannot be made (also for the
// transports this build lacks). The memory kinds take no descriptor (socket
// may be null); a shared-memory channel holds no transport until
// CH_reset_shared_chanl_io gives it one.
ZES_CHANNEL* CH_create(int kind, int three_oh, int* socket, ZE_ERRLOG* log);
// Links two in-process memory channels as each other's peer: 0, or -1 when
// either is not such a channel (nothing is done).
int CH_CMEM_readjust_chanlsys(ZES_CHANNEL* ch, ZES_CHANNEL* other);
// Gives a shared-memory channel its transport record (which it then owns):
// -1 for a null record or another kind of channel, else 0.
int CH_reset_shared_chanl_io(struct _SHM_Record* shm, ZES_CHANNEL* ch, int pid);
// Sends what is still buffered, closes the intercept log and the channel's
// converter, frees the channel; the descriptor stays open.
void CH_destroy(ZES_CHANNEL* ch);
int CH_flush(ZES_CHANNEL* ch);
// 1 when the peer has sent something not read yet (socket poll, or a
// posting of the memory peer), 0 when not, -1 on error.
int CH_data_waiting(ZES_CHANNEL* ch);
// How many times CH_data_waiting asked the transport (each a system call on
// a socket).
unsigned long CH_data_waiting_asks(ZES_CHANNEL* ch);
void CH_set_release(ZES_CHANNEL* ch, LONG release);
LONG CH_get_release(ZES_CHANNEL* ch);
void CH_set_client_or_server(ZES_CHANNEL* ch, int client);
int CH_get_client_or_server(ZES_CHANNEL* ch);
// The client's character set (server side); used until the converter is
// chosen, and then for clients up to release 89102.
void CH_set_clntcharset(ZES_CHANNEL* ch, const char* charset);
// Chooses the string converter from the side and the peer's release (call
// after CH_set_release and CH_set_client_or_server). converter may be null
// (the server side). 0, or the converter's failure code.
int CH_set_converter(ZES_CHANNEL* ch, const CH_CONVERTER* converter);
int CH_check_zel30_protocol(ZES_CHANNEL* ch);
int CH_is_socket_type(ZES_CHANNEL* ch);
int CH_is_xdr_type(ZES_CHANNEL* ch);
// The largest allocation a single count read from the peer may cause.
void CH_set_wire_limit(ZES_CHANNEL* ch, size_t bytes);
// 1 when the channel was closed by a failed transfer or a broken record.
int CH_is_broken(ZES_CHANNEL* ch);
// Closes the channel as a failed transfer does (every later operation fails
// with -1): for a side that can no longer tell where the peer's answers
// begin.
void CH_mark_broken(ZES_CHANNEL* ch);
// Pipelined exchanges: replies asked for and left unread. reader(owner) is
// called once, before the next value is read from the peer, and reads them
// (in the order they were asked for) through the channel; a null reader
// takes the call back. 0, or -1 for a channel whose writer does not return
// before the peer reads (only a socket channel buffers what it sends).
int CH_set_pending_reader(ZES_CHANNEL* ch, int (*reader)(void* owner), void* owner);
// The socket codec of a channel of the socket, memory or shared-memory kind
// (null for the XDR kind).
SO_SOCKET* CH_get_socket(ZES_CHANNEL* ch);
// A place in what a socket channel has gathered to send, and what the
// bytes written after it depend on besides the values (the channel, its
// peer's release and protocol, its text converter). The bytes written
// after a mark can be taken back while none of them has gone out.
struct CH_WRITE_MARK {
    uintptr_t form[6];
    size_t offset;
    unsigned long sends;
};
// 0 and the mark, for a channel of the socket kind that gathers what it
// writes, converts texts by the converter of the current protocol (not a
// code page) and logs no writes; -1 for any other.
int CH_write_mark(ZES_CHANNEL* ch, CH_WRITE_MARK* mark);
// The bytes written since mark while all of them are still gathered:
// their count and *bytes (valid until the next write); -1 once any went
// out.
long CH_written_since(ZES_CHANNEL* ch, const CH_WRITE_MARK* mark, const unsigned char** bytes);
// The channel's transport (null for a null channel, or a shared-memory
// channel that has no record yet).
const ZES_TRANSPORT* CH_transport(ZES_CHANNEL* ch);
// The channel's converters as a row buffer copies them: the code-page
// converter, the ICU converter and the socket's string pair. 0, or -1 for a
// channel without a socket.
int CH_get_converter(ZES_CHANNEL* ch, ZES_CPGCNV** cpg, UConverter** ucnv,
                     SO_ENCODE_FN* from_wchars, SO_DECODE_FN* to_wchars);

size_t CH_get_wire_limit(ZES_CHANNEL* ch);
// A text converted as the channel converts texts: the bytes with their
// terminator (out of capacity bytes; length: their count, or the count needed
// on -393), and back (capacity in units; length in: the received bytes with
// their terminator).
int CH_encode_text(ZES_CHANNEL* ch, char* out, int capacity, const WCHAR* src, int* length);
int CH_decode_text(ZES_CHANNEL* ch, WCHAR* out, int capacity, const char* src, int* length);

// The release rules: 1 when the common rule selects the older forms.
int CH_use_older_form(ZES_CHANNEL* ch);

// ---- Command frame ----------------------------------------------------------

// Opcodes, their names and the 3.0 map come from the command list
// (zelcommands.h).

// 0; -1 when the channel is broken (or, on the 3.0 protocol, the opcode is
// above 288); -88 when the 3.0 protocol has no such operation.
int CH_write_command(ZES_CHANNEL* ch, LONG opcode);
int CH_read_command(ZES_CHANNEL* ch, LONG* opcode);

// ---- Values -----------------------------------------------------------------

int CH_read_long(ZES_CHANNEL* ch, LONG* value);
int CH_write_long(ZES_CHANNEL* ch, LONG value);
int CH_read_ulong(ZES_CHANNEL* ch, ULONG* value);
int CH_write_ulong(ZES_CHANNEL* ch, ULONG value);
int CH_read_short(ZES_CHANNEL* ch, SHORT* value);
int CH_write_short(ZES_CHANNEL* ch, SHORT value);
int CH_read_int64(ZES_CHANNEL* ch, ZE_INT64* value);
int CH_write_int64(ZES_CHANNEL* ch, ZE_INT64 value);
int CH_read_float(ZES_CHANNEL* ch, FLOAT* value);
int CH_write_float(ZES_CHANNEL* ch, FLOAT value);
int CH_read_lfloat(ZES_CHANNEL* ch, LFLOAT* value);
int CH_write_lfloat(ZES_CHANNEL* ch, LFLOAT value);
int CH_read_envp(ZES_CHANNEL* ch, ZE_ENVELOPE* envelope);
int CH_write_envp(ZES_CHANNEL* ch, const ZE_ENVELOPE* envelope);
// count values; no count travels.
int CH_read_fid_array(ZES_CHANNEL* ch, LONG* ids, LONG count);
int CH_write_fid_array(ZES_CHANNEL* ch, const LONG* ids, LONG count);
int CH_read_lfloat_array(ZES_CHANNEL* ch, LFLOAT* values, LONG count);
int CH_write_lfloat_array(ZES_CHANNEL* ch, const LFLOAT* values, LONG count);
// A 16-bit count and the values; the reader fills values of capacity
// entries (a larger count fails) and stores the count.
int CH_read_short_array(ZES_CHANNEL* ch, SHORT* count, SHORT* values, int capacity);
int CH_write_short_array(ZES_CHANNEL* ch, SHORT count, const SHORT* values);
int CH_read_block(ZES_CHANNEL* ch, void* bytes, LONG length);
int CH_write_block(ZES_CHANNEL* ch, const void* bytes, LONG length);
int CH_read_date(ZES_CHANNEL* ch, struct tm* date);
int CH_write_date(ZES_CHANNEL* ch, const struct tm* date);
// The 38-character UUID text; the reader's buffer holds 39 units.
int CH_read_uuid(ZES_CHANNEL* ch, WCHAR* uuid);
int CH_write_uuid(ZES_CHANNEL* ch, const WCHAR* uuid);
// One segment of a large object: the reader fills data (capacity bytes),
// its length and the last-segment flag.
int CH_read_blob_seg(ZES_CHANNEL* ch, void* data, LONG capacity, LONG* length, LONG* last);
int CH_write_blob_seg(ZES_CHANNEL* ch, const void* data, LONG length, LONG last);
// The end of a segmented large object: nothing travels on the socket.
int CH_read_blob_end(ZES_CHANNEL* ch, LONG* total, LONG* flush);
int CH_write_blob_end(ZES_CHANNEL* ch, LONG total, LONG flush);

// Texts. A UTF-16 text into a buffer of capacity units (-393 when the text
// does not fit; the channel stays in step).
int CH_read_string(ZES_CHANNEL* ch, WCHAR* text, size_t capacity);
int CH_write_string(ZES_CHANNEL* ch, const WCHAR* text);
// A national-character text: the current string form, or to older peers an
// array of 16-bit units with the terminator.
int CH_read_nstring(ZES_CHANNEL* ch, WCHAR* text, size_t capacity);
int CH_write_nstring(ZES_CHANNEL* ch, const WCHAR* text);
// A text the reader allocates (malloc; null for a null or empty text).
int CH_read_dynamic_string(ZES_CHANNEL* ch, WCHAR** text);
int CH_write_dynamic_string(ZES_CHANNEL* ch, const WCHAR* text);
// A narrow text into a buffer of capacity bytes.
int CH_read_astring(ZES_CHANNEL* ch, char* text, size_t capacity);
int CH_write_astring(ZES_CHANNEL* ch, const char* text);
int CH_read_dynamic_astring(ZES_CHANNEL* ch, char** text);
int CH_write_dynamic_astring(ZES_CHANNEL* ch, const char* text);

// Release records: the current form (116 bytes), the form every connection
// starts with (112 bytes) and the 3.0 one (80 bytes, read only).
int CH_read_release(ZES_CHANNEL* ch, ZE_RELEASEW* release);
int CH_write_release(ZES_CHANNEL* ch, const ZE_RELEASEW* release);
int CH_read_release_83(ZES_CHANNEL* ch, ZE_RELEASEW* release);
int CH_write_release_83(ZES_CHANNEL* ch, const ZE_RELEASEW* release);
int CH_read_release_30(ZES_CHANNEL* ch, ZE_RELEASEW* release);

// The SQL construct; the reader allocates the table array (one block) and
// the where clause. CH_free_construct (zelwire.h) releases what a read
// allocated.
int CH_read_construct(ZES_CHANNEL* ch, ZE_SQL_CONSTRUCTW* construct);
int CH_write_construct(ZES_CHANNEL* ch, const ZE_SQL_CONSTRUCTW* construct);
// Column definitions: a 16-bit count and the records; the reader allocates
// (malloc; null for a count of 0 or less).
int CH_read_column_def(ZES_CHANNEL* ch, SHORT* count, ZE_COLUMN_DEFW** defs);
int CH_write_column_def(ZES_CHANNEL* ch, SHORT count, const ZE_COLUMN_DEFW* defs);
int CH_read_input_desc(ZES_CHANNEL* ch, SHORT* count, ZE_INPUT_DESC** descs);
int CH_write_input_desc(ZES_CHANNEL* ch, SHORT count, const ZE_INPUT_DESC* descs);
// Keyset parameters; the reader allocates (null for a keyset id of 0).
int CH_read_keyset_params(ZES_CHANNEL* ch, ZE_KEYSET_PARAMS** keyset);
int CH_write_keyset_params(ZES_CHANNEL* ch, const ZE_KEYSET_PARAMS* keyset);

// ---- Listener request and answer records (XDR) ----------------------------------
enum { ZE_REQ_NAME_LEN = 256, ZE_REQ_TEXT_LEN = 512 };
struct ZES_REQ4IO {
    int flavour;
    char sysname[ZE_REQ_NAME_LEN + 1];
    char nodename[ZE_REQ_NAME_LEN + 1];
    char database[ZE_REQ_TEXT_LEN + 1];
    int phase;
    char user[ZE_REQ_TEXT_LEN + 1];
    char password[ZE_REQ_TEXT_LEN + 1];
    LONG release;
};
struct ZES_OPEN_RES {
    int status;
    int server_pid;
    int listener_value;
    LONG server_release;
    int port;
    int listener_value2;
    int listener_value3;
    int connection_kind;
    int channel_kind;
    int zel_error;
    int ext_error;
    char msg1[ZE_REQ_TEXT_LEN + 1];
    char msg2[ZE_REQ_TEXT_LEN + 1];
};

// The second request record offered to the listener's tools.
enum { ZE_ASV_NAME_LEN = 256, ZE_ASV_TAG_LEN = 64 };
struct ZES_REQASVIO {
    int flavour;
    char text1[ZE_ASV_NAME_LEN + 1];
    char text2[ZE_ASV_NAME_LEN + 1];
    char text3[ZE_ASV_NAME_LEN + 1];
    char text4[ZE_ASV_NAME_LEN + 1];
    char tag[ZE_ASV_TAG_LEN + 1];
    LONG value1;
    LONG value2;
    int flag;
    char text5[ZE_REQ_TEXT_LEN + 1];
    char text6[ZE_REQ_TEXT_LEN + 1];
    LONG release;
};

int xdr_req4io(XDR* xdrs, ZES_REQ4IO* req);
int xdr_reqasvio(XDR* xdrs, ZES_REQASVIO* req);
int xdr_open_res(XDR* xdrs, ZES_OPEN_RES* res);
int xdr_open_res_old(XDR* xdrs, ZES_OPEN_RES* res);

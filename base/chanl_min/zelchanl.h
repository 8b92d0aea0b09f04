// The message channel between an engine client and its per-connection server,
// as far as connection creation, the listener and the start-up link use it.
//
// This folder holds the least of the channel that the connection code needs:
// the socket binary channel (kind 0) with 4-byte longs, 8-byte integers and
// UTF-16 strings, the start-up link over pipes (LO_) and the XDR codecs of the
// listener records. The full channel (all kinds, record codecs, row buffers,
// the wire log) replaces this folder and keeps these declarations.
#pragma once

#include <cstddef>

#include <rpc/xdr.h>

#include "cpgcnv.h"
#include "zeltypes.h"

struct ZE_ERRLOG;
struct ZES_CHANNEL;

enum {
    CH_KIND_SOCKET = 0,
    CH_KIND_XDR = 1,
    CH_KIND_MEMORY = 2,
    CH_KIND_SHARED_MEMORY = 3,
};

// A code-page converter record with its functions, given to the channel.
struct CH_CONVERTER {
    ZES_CPGCNV* cnv;
    int (*open)(ZES_CPGCNV*);
    void (*close)(ZES_CPGCNV*);
    int (*to_wide)(ZES_CPGCNV*, WCHAR*, int, const char*, int, int*);
    int (*from_wide)(ZES_CPGCNV*, char*, int, const WCHAR*, int, int*);
};

// A new channel over *socket, or null (also for kinds this build lacks).
ZES_CHANNEL* CH_create(int kind, int three_oh, int* socket, ZE_ERRLOG* log);
void CH_destroy(ZES_CHANNEL* ch);
// 0, or -1 when the channel is broken (-88: no 3.0 form of the opcode).
int CH_write_command(ZES_CHANNEL* ch, LONG opcode);
int CH_flush(ZES_CHANNEL* ch);
int CH_read_release_83(ZES_CHANNEL* ch, ZE_RELEASEW* release);
int CH_write_release_83(ZES_CHANNEL* ch, const ZE_RELEASEW* release);
void CH_set_release(ZES_CHANNEL* ch, LONG release);
LONG CH_get_release(ZES_CHANNEL* ch);
void CH_set_client_or_server(ZES_CHANNEL* ch, int client);
int CH_set_converter(ZES_CHANNEL* ch, const CH_CONVERTER* converter);
int CH_read_long(ZES_CHANNEL* ch, LONG* value);
int CH_write_long(ZES_CHANNEL* ch, LONG value);
int CH_read_int64(ZES_CHANNEL* ch, ZE_INT64* value);
int CH_write_int64(ZES_CHANNEL* ch, ZE_INT64 value);
// A UTF-16 text into a buffer of capacity units (a longer text fails).
int CH_read_string(ZES_CHANNEL* ch, WCHAR* text, size_t capacity);
int CH_write_string(ZES_CHANNEL* ch, const WCHAR* text);
// A text the reader allocates (malloc; null for a null text); -999 when out
// of memory.
int CH_read_dynamic_string(ZES_CHANNEL* ch, WCHAR** text);
int CH_write_dynamic_string(ZES_CHANNEL* ch, const WCHAR* text);
// A narrow text into a buffer of capacity bytes.
int CH_read_astring(ZES_CHANNEL* ch, char* text, size_t capacity);
int CH_write_astring(ZES_CHANNEL* ch, const char* text);
// Exactly n bytes on a descriptor (interrupted calls resumed); the number of
// bytes transferred.
long CH_readn(int fd, void* buf, size_t n);
long CH_writen(int fd, const void* buf, size_t n);

// The start-up link: longs are 4 raw bytes in host order; strings a 4-byte
// byte count (terminator included) and the bytes; nstrings a 4-byte count of
// UTF-16 units (terminator included, 0 for an empty text) and the units.
int LO_write_long(int fd, LONG value);
int LO_read_long(int fd, LONG* value);
int LO_write_string(int fd, const char* text);
// Reads into text of capacity bytes; a longer text fails.
int LO_read_string(int fd, char* text, size_t capacity);
int LO_write_nstring(int fd, const WCHAR* text);
int LO_read_nstring(int fd, WCHAR* text, size_t capacity);
// 1 when fd is readable within seconds, else 0; an interrupted wait resumes
// while process pid lives.
int LO_wait_for_client(int fd, int seconds, int pid);
void LO_close(int fd);

// Listener request and answer records (XDR).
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

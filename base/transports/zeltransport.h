// What every transport of the message channel shares: the kinds of
// transport a channel may stand on, the byte carrier that moves whole counts
// of bytes for the in-process transports, the exact reads and writes of a
// descriptor, and the start-up link of direct connect.
//
// A transport knows nothing of the channel above it: the channel holds one
// transport of its kind and speaks to it through its operations; the byte
// forms of values live with the socket transport (zelsock.h), which every
// carrier of socket bytes shares.
#pragma once

#include <cstddef>

#include "zeltypes.h"

enum {
    CH_KIND_SOCKET = 0,
    CH_KIND_XDR = 1,
    CH_KIND_MEMORY = 2,
    CH_KIND_SHARED_MEMORY = 3,
};

// The default largest single allocation a peer's count may ask for.
enum { CH_DEFAULT_WIRE_LIMIT = 64 * 1024 * 1024 };

// A byte carrier: moves whole counts of bytes between two ends. write
// answers count, or -1; read answers count, 0 at the end, or -1.
struct ZES_CARRIER {
    void* pipe;
    long (*write)(void* pipe, const void* bytes, size_t count);
    long (*read)(void* pipe, void* dest, size_t count);
};

// Exactly n bytes on a descriptor (interrupted calls resumed); the number of
// bytes transferred, or -1 on an error.
long CH_readn(int fd, void* buf, size_t n);
long CH_writen(int fd, const void* buf, size_t n);

// ---- The start-up link of direct connect --------------------------------------
// Longs are 4 raw bytes in host order; strings a 4-byte byte count
// (terminator included; 0 and no bytes for an empty text) and the bytes;
// nstrings a 4-byte count of UTF-16 units (terminator included, 0 for an
// empty text) and the units.
int LO_write_long(int fd, LONG value);
int LO_read_long(int fd, LONG* value);
int LO_write_short(int fd, SHORT value);
int LO_read_short(int fd, SHORT* value);
int LO_write_string(int fd, const char* text);
// Reads into text of capacity bytes; a longer text fails (-1).
int LO_read_string(int fd, char* text, size_t capacity);
int LO_write_nstring(int fd, const WCHAR* text);
int LO_read_nstring(int fd, WCHAR* text, size_t capacity);
// Nothing to do on the server side: 0.
int LO_open_server();
// Opens the read FIFO first, then the write FIFO: 0, or -1 with nothing open.
int LO_open_client(const char* write_path, const char* read_path, int* write_fd, int* read_fd);
// 1 when fd is readable within seconds, else 0; an interrupted wait resumes
// while process pid lives.
int LO_wait_for_client(int fd, int seconds, int pid);
// Reads whatever is waiting, then closes.
void LO_disconnect(int fd);
// The result of close (-1 for no descriptor).
int LO_close(int fd);

#pragma once

// Stream functions of the utility library. A handle is either the library's
// own buffered stream (an OruFile record, recognised by its leading marker)
// or a stdio FILE; every function accepts both kinds. Which kind veloru_fopen
// and veloru_fdopen make is decided once per process: the environment
// variable ORU_USE_ORUFILES selects own streams, else ORU_USE_STDFILES stdio
// streams, else the default (stdio unless veloru_useOrufileRtns says
// otherwise). Results and errno follow the stdio functions; nothing is
// reported through the error handler.

#include <cstdarg>
#include <cstddef>
#include <sys/types.h>

class COruUString;

struct OruFile;

// Marker at the start of every own stream record ('KELL').
enum : unsigned { ORU_FILE_MARKER = 0x4B454C4Cu };

// Selection: with `force` nonzero selects own streams (useOwn nonzero) or
// stdio streams; otherwise sets the default only. Returns 1 when own streams
// are selected afterwards (deciding now if still undecided).
int veloru_useOrufileRtns(int useOwn, int force);

// Start-up of the stream layer: once per process; raises the soft limit of
// open files (never lowering the soft or the hard limit) and registers
// veloru_fcloseall to run at exit. Returns the open-file limit, or -1 when
// the layer was already started (or a stream was opened before).
int veloru_streamioInit();
void veloru_streamioFree();
void veloru_dumpOutstandingStreams();

OruFile* veloru_fopen(const char* utf8Path, const char* mode);
OruFile* veloru_fopen(const COruUString& path, const char* mode);
OruFile* veloru_fdopen(int descriptor, const char* mode);

// Closes the stream; -1 when flushing its waiting bytes or closing the
// descriptor failed (the stream is gone either way).
int veloru_fclose(OruFile* stream);
// 0, or -1 when waiting bytes could not all be written (those not written
// stay waiting; none is written twice).
int veloru_fflush(OruFile* stream);
int veloru_fseek(OruFile* stream, long offset, int whence);
long veloru_ftell(OruFile* stream);
void veloru_rewind(OruFile* stream);
// Whole items read or written; -1 for a null stream (EBADF).
long veloru_fread(void* buffer, size_t size, size_t count, OruFile* stream);
long veloru_fwrite(const void* buffer, size_t size, size_t count, OruFile* stream);
char* veloru_fgets(char* buffer, int size, OruFile* stream);
int veloru_fgetc(OruFile* stream);
int veloru_fputc(int c, OruFile* stream);
int veloru_fputs(const char* text, OruFile* stream);
int veloru_ungetc(int c, OruFile* stream);
int veloru_feof(OruFile* stream);
int veloru_ferror(OruFile* stream);
void veloru_clearerr(OruFile* stream);
int veloru_setvbuf(OruFile* stream, char* buffer, int mode, size_t size);
int veloru_setbuf(OruFile* stream, char* buffer);
int veloru_fileno(OruFile* stream);

// Close or flush every open own stream; the last nonzero result, or 0.
int veloru_fcloseall();
int veloru_fflushall();

void veloru_printUStr(const COruUString& text);
int veloru_fprintStr(OruFile* stream, const COruUString& text);
int veloru_fprintStr(OruFile* stream, const char* text);
// Formats into 4096 bytes (longer output is cut to 4095) and writes it.
int veloru_fprintf(OruFile* stream, const char* format, ...) __attribute__((format(printf, 2, 3)));
int veloru_vfprintf(OruFile* stream, const char* format, va_list args);

long veloru_streamSize(OruFile* stream);
long veloru_streamTime(OruFile* stream);

// True when the handle is an own stream.
bool veloru_isOrufile(const OruFile* stream);

// Test seam: the read and write calls own streams make on their
// descriptors (null restores read(2) / write(2)). Set it only while no
// stream is in use by another thread.
using OruReadFn = ssize_t (*)(int, void*, size_t);
using OruWriteFn = ssize_t (*)(int, const void*, size_t);
void veloru_setStreamSysCalls(OruReadFn readFn, OruWriteFn writeFn);

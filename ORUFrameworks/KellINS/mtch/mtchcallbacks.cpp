/*
 * Supplies the functions through which the matching engine allocates memory, does file input and
 * output, and prints, and registers them on a library handle. Opening a file goes through
 * mtchResolvePath, which looks up the handle's styles directory in a process-wide map guarded by
 * one mutex; the stream it yields then travels through the engine as a void pointer and comes back
 * to the other file functions. The directory is looked up at each open, so it may be set before or
 * after the callbacks are installed, and a change affects only later opens.
 */
#include "mtchcallbacks.h"

#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <string>

#include "COruUString.h"
#include "MtchLib.h"
#include "kellstreamio.h"
#include "kellutil.h"

namespace {

// Styles directories by library handle.
std::mutex& mtchDirectoryLock() {
    static std::mutex m;
    return m;
}
// The key is the handle's address and is never dereferenced. An entry stays until an empty
// directory is set, so clear it before the handle is freed, or a new handle at the same address
// would inherit it.
std::map<const _mtchHandle*, std::string>& mtchDirectories() {
    static std::map<const _mtchHandle*, std::string> d;
    return d;
}

// Copies at most size - 1 bytes and always terminates: "abcdef" into a buffer of 4 gives "abc". A
// null buffer or a size of zero or less writes nothing.
void mtchCopyOut(const std::string& text, char* out, int size) {
    if (!out || size <= 0)
        return;
    std::size_t n = text.size() < static_cast<std::size_t>(size - 1)
                        ? text.size()
                        : static_cast<std::size_t>(size - 1);
    std::memcpy(out, text.data(), n);
    out[n] = 0;
}

// Valid only for pointers that came from _MTCH_Fopen, as the cast checks nothing.
OruFile* mtchFile(void* file) {
    return static_cast<OruFile*>(file);
}

} // namespace

void mtchSetHandleDirectory(_mtchHandle* library, const char* directory) {
    std::lock_guard<std::mutex> lock(mtchDirectoryLock());
    if (!directory || !*directory)
        mtchDirectories().erase(library);
    else
        mtchDirectories()[library] = directory;
}

bool mtchGetHandleDirectory(_mtchHandle* library, char* out, int size) {
    std::lock_guard<std::mutex> lock(mtchDirectoryLock());
    auto it = mtchDirectories().find(library);
    if (it == mtchDirectories().end()) {
        // The buffer becomes an empty string, so a caller that ignores the result does not read
        // old bytes.
        mtchCopyOut(std::string(), out, size);
        return false;
    }
    mtchCopyOut(it->second, out, size);
    return true;
}

void mtchResolvePath(_mtchHandle* library, const char* name, char* out, int size) {
    std::string path = name ? name : "";
    // A bare name is one without any "/". With the directory "/styles", "us_addr.stn" becomes
    // "/styles/us_addr.stn", while "dir/x" stays as it is; a bare name also stays as it is when
    // the handle has no directory.
    if (!path.empty() && path.find('/') == std::string::npos) {
        std::lock_guard<std::mutex> lock(mtchDirectoryLock());
        auto it = mtchDirectories().find(library);
        if (it != mtchDirectories().end()) {
            // Works on a copy, so the added "/" does not end up in the stored directory.
            std::string dir = it->second;
            // A "/" between them when the directory is longer than one
            // character and does not end in one.
            if (dir.size() > 1 && dir.back() != '/')
                dir += '/';
            path = dir + path;
        }
    }
    mtchCopyOut(path, out, size);
}

void* _MTCH_Malloc(_mtchHandle*, int size) {
    // Cleared: the engine relies on zeroed blocks from its allocator.
    if (size < 0)
        return nullptr;
    // A request for zero bytes asks for one, so a null result means failure and not an empty
    // block.
    return oruCalloc(1, size > 0 ? static_cast<std::size_t>(size) : 1);
}

void* _MTCH_Realloc(_mtchHandle*, void* block, int size) {
    // A negative size returns before the block is touched, so the caller still owns it. A size of
    // zero shrinks the block to one byte and does not free it.
    if (size < 0)
        return nullptr;
    return oruRealloc(block, size > 0 ? static_cast<std::size_t>(size) : 1);
}

void _MTCH_Free(_mtchHandle*, void* block) {
    oruDelete(block);
}

void* _MTCH_Fopen(_mtchHandle* library, const char* name, const char* mode) {
    if (!name || !mode)
        return nullptr;
    std::string path;
    {
        char buffer[4096];
        // The lock is taken and released inside this call, so a slow open below does not hold up
        // other handles.
        mtchResolvePath(library, name, buffer, sizeof buffer);
        path = buffer;
    }
    return veloru_fopen(path.c_str(), mode);
}

int _MTCH_Fclose(_mtchHandle*, void* file) {
    return veloru_fclose(mtchFile(file));
}

int _MTCH_Fflush(_mtchHandle*, void* file) {
    return veloru_fflush(mtchFile(file));
}

int _MTCH_Feof(_mtchHandle*, void* file) {
    return veloru_feof(mtchFile(file));
}

int _MTCH_Fseek(_mtchHandle*, void* file, int offset, int whence) {
    return veloru_fseek(mtchFile(file), offset, whence);
}

void _MTCH_Rewind(_mtchHandle*, void* file) {
    veloru_rewind(mtchFile(file));
}

int _MTCH_Fgetc(_mtchHandle*, void* file) {
    return veloru_fgetc(mtchFile(file));
}

char* _MTCH_Fgets(_mtchHandle*, char* buffer, int size, void* file) {
    return veloru_fgets(buffer, size, mtchFile(file));
}

unsigned _MTCH_Fread(_mtchHandle*, void* buffer, unsigned size, unsigned count, void* file) {
    long n = veloru_fread(buffer, size, count, mtchFile(file));
    // The engine's type is unsigned: without this test an error result of -1 would reach it as
    // 4294967295 items read.
    return n < 0 ? 0u : static_cast<unsigned>(n);
}

unsigned _MTCH_Fwrite(_mtchHandle*, const void* data, unsigned size, unsigned count, void* file) {
    long n = veloru_fwrite(data, size, count, mtchFile(file));
    return n < 0 ? 0u : static_cast<unsigned>(n);
}

int _MTCH_VPrintf(_mtchHandle*, const char* format, va_list args) {
    // The engine's diagnostics go to the process log: standard output may
    // carry a program's answer (the host's command line writes responses
    // there).
    char text[2048];
    // Text beyond 2047 bytes is cut from the log line, but n is still the full formatted length,
    // as printf's contract has it.
    int n = std::vsnprintf(text, sizeof text, format, args);
    if (n < 0)
        return n;
    std::size_t len = std::strlen(text);
    // The log takes one message per call, so trailing line ends are dropped; "x\n" logs "x" and
    // returns 2, and a message of line ends alone logs nothing.
    while (len > 0 && (text[len - 1] == '\n' || text[len - 1] == '\r'))
        text[--len] = 0;
    if (len > 0) {
        COruUString line;
        line.setUTF8String(text);
        printMsg(ORU_LEVEL_WARNING, line);
    }
    return n;
}

int _MTCH_VFprintf(_mtchHandle*, void* file, const char* format, va_list args) {
    // The engine's files are the utility library's streams (_MTCH_Fopen).
    return veloru_vfprintf(mtchFile(file), format, args);
}

void mtchInstallCallbacks(_mtchHandle* library) {
    if (!library)
        return;
    struct Entry {
        int number;
        MTCH_Callback function;
    };
    // The casts erase the signatures, so the compiler cannot catch a wrong pairing; a number set
    // beside the wrong function would have the engine call it with mismatched arguments.
    const Entry entries[] = {
        {MTCH_CB_MALLOC, reinterpret_cast<MTCH_Callback>(&_MTCH_Malloc)},
        {MTCH_CB_REALLOC, reinterpret_cast<MTCH_Callback>(&_MTCH_Realloc)},
        {MTCH_CB_FREE, reinterpret_cast<MTCH_Callback>(&_MTCH_Free)},
        {MTCH_CB_FOPEN, reinterpret_cast<MTCH_Callback>(&_MTCH_Fopen)},
        {MTCH_CB_FCLOSE, reinterpret_cast<MTCH_Callback>(&_MTCH_Fclose)},
        {MTCH_CB_FFLUSH, reinterpret_cast<MTCH_Callback>(&_MTCH_Fflush)},
        {MTCH_CB_FEOF, reinterpret_cast<MTCH_Callback>(&_MTCH_Feof)},
        {MTCH_CB_REWIND, reinterpret_cast<MTCH_Callback>(&_MTCH_Rewind)},
        {MTCH_CB_FSEEK, reinterpret_cast<MTCH_Callback>(&_MTCH_Fseek)},
        {MTCH_CB_FGETC, reinterpret_cast<MTCH_Callback>(&_MTCH_Fgetc)},
        {MTCH_CB_FGETS, reinterpret_cast<MTCH_Callback>(&_MTCH_Fgets)},
        {MTCH_CB_FREAD, reinterpret_cast<MTCH_Callback>(&_MTCH_Fread)},
        {MTCH_CB_FWRITE, reinterpret_cast<MTCH_Callback>(&_MTCH_Fwrite)},
        {MTCH_CB_VPRINTF, reinterpret_cast<MTCH_Callback>(&_MTCH_VPrintf)},
        {MTCH_CB_VFPRINTF, reinterpret_cast<MTCH_Callback>(&_MTCH_VFprintf)},
    };
    for (const Entry& e : entries)
        MTCH_cbSet(library, e.number, e.function);
}

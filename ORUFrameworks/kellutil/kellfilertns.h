#pragma once

// File-system wrappers: paths are held as COruUString and handed to the
// system in their file-system form (one process-wide code page). Every path
// function exists for a COruUString and for UTF-8 text. Results follow the
// POSIX functions (0 or a value, -1 and errno); nothing is reported through
// the error handler.

#include <string>

class COruUString;

// Size of the caller's buffer for a path's file-system form (1023 bytes of
// text and a terminating zero byte).
enum { ORU_FS_PATH_MAX = 1024 };

// The file-system code page: empty or "UTF-8" for UTF-8, otherwise an ICU
// converter name. A name longer than 127 characters is refused (-1, EINVAL)
// and the old name kept; null stores the empty name.
int veloru_setFileSystemCodepage(const char* name);
const char* veloru_getFileSystemCodepage();

// Writes the file-system form of `path` into `out` (ORU_FS_PATH_MAX bytes).
// Returns 0, or -1 with `out` empty when the form does not fit
// (ENAMETOOLONG), a character cannot be represented in the code page
// (EILSEQ) or the path holds a zero character (EINVAL).
int veloru_getFileSystemPath(const COruUString& path, char* out);
// Converts a UTF-8 path (the const char* forms of every path function);
// -1 with errno EILSEQ and an empty path when the bytes are not valid
// UTF-8, so that no path is silently changed.
int veloru_pathFromUTF8(COruUString& path, const char* utf8);
// The reverse of veloru_getFileSystemPath, for names coming from the file
// system (null gives empty).
void veloru_setFileSystemPath(COruUString& path, const char* native);

int veloru_deleteFile(const COruUString& path);
int veloru_deleteFile(const char* utf8Path);

// The process-wide relay-mode flag (off at start): while it is set, the
// services keep the temporary files they wrote from request content.
bool veloru_getRelayMode();
void veloru_setRelayMode(bool on);
int veloru_renameFile(const COruUString& from, const COruUString& to);
int veloru_renameFile(const char* from, const char* to);
long veloru_fileSize(const COruUString& path);
long veloru_fileSize(const char* utf8Path);
long veloru_fileTime(const COruUString& path);
long veloru_fileTime(const char* utf8Path);
int veloru_accessFile(const COruUString& path, int mode);
int veloru_accessFile(const char* utf8Path, int mode);
bool veloru_fileExists(const COruUString& path);
bool veloru_fileExists(const char* utf8Path);
bool veloru_dirExists(const COruUString& path);
bool veloru_dirExists(const char* utf8Path);
int veloru_makeDir(const COruUString& path);
int veloru_makeDir(const char* utf8Path);
int veloru_deleteDir(const COruUString& path);
int veloru_deleteDir(const char* utf8Path);
int veloru_setCWD(const COruUString& path);
int veloru_setCWD(const char* utf8Path);
bool veloru_isPathAbsolute(const COruUString& path);
bool veloru_isPathAbsolute(const char* utf8Path);

// The current directory (empty when it cannot be read).
void veloru_getCWD(COruUString& path);

// Path names, without file-system access. The extension is the text after
// the last "." of the last path component, unless that "." is the first
// character of the whole path.
void veloru_getFilenameExtension(const COruUString& path, COruUString& extension);
void veloru_setFilenameExtension(COruUString& path, const COruUString& extension);
void veloru_setFilenameExtension(COruUString& path, const char* extension);
void veloru_clrFilenameExtension(COruUString& path);

// The first line (without its end) of a secret file, such as a password
// file: a plain file of this process's user that no one else may read or
// write, opened without following a link. The path is given as the system
// takes it. Returns 0, or one of the codes below (`line` then unchanged).
enum {
    ORU_SECRET_CANNOT_OPEN = -1,
    ORU_SECRET_NOT_PRIVATE = -2,
    ORU_SECRET_CANNOT_READ = -3,
};
int veloru_readSecretFileLine(const char* path, std::string& line);

#pragma once

// Descriptor I/O with uniform argument checks. Results follow the POSIX
// functions they wrap (-1 and errno on failure).

class COruUString;

// open(file-system form, flags, 0664); an empty path gives ENOENT and -1.
int veloru_open(const COruUString& path, int flags);
int veloru_open(const char* utf8Path, int flags);
int veloru_close(int descriptor);
// A negative descriptor gives EBADF, a null buffer EINVAL (both -1); a length
// of 0 returns 0 without a system call. Lengths above INT_MAX are cut.
int veloru_read(int descriptor, void* buffer, unsigned length);
int veloru_write(int descriptor, const void* buffer, unsigned length);
long veloru_tell(int descriptor);
long veloru_lseek(int descriptor, long offset, int whence);
// Writes the text without its terminating zero; null or empty text gives 0.
int veloru_writeStr(int descriptor, const char* text);
// Writes the string's narrow form (default code page).
int veloru_writeStr(int descriptor, const COruUString& text);

// Size and modification time (seconds since 1970) of an open descriptor;
// -1 for a negative descriptor or when fstat fails.
long veloru_handleSize(int descriptor);
long veloru_handleTime(int descriptor);

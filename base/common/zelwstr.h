// Wide strings (zero-terminated UTF-16 in host byte order) and the engine's
// small text functions. Lengths, counts and capacities are in code units
// unless a comment says bytes. Nothing here allocates except ZES_wstrdup.
#pragma once

#include <cstdarg>
#include <cstddef>

#include "zeltypes.h"

size_t ZES_wstrlen(const WCHAR* s);
WCHAR* ZES_wstrcpy(WCHAR* dst, const WCHAR* src);
// Copies at most n units; terminated only when src is shorter than n.
WCHAR* ZES_wstrncpy(WCHAR* dst, const WCHAR* src, int n);
WCHAR* ZES_wstrcat(WCHAR* dst, const WCHAR* src);
WCHAR* ZES_wstrncat(WCHAR* dst, const WCHAR* src, int n);
WCHAR* ZES_wstrstr(const WCHAR* s, const WCHAR* sub);
WCHAR* ZES_wstrchr(const WCHAR* s, int c);
// Last unit equal to c (the terminator for c == 0); null for a null s.
WCHAR* ZES_wstrrchr(const WCHAR* s, int c);
int ZES_wstrcmp(const WCHAR* a, const WCHAR* b);
int ZES_wstrncmp(const WCHAR* a, const WCHAR* b, int n);
int ZES_wstrcasecmp(const WCHAR* a, const WCHAR* b);
int ZES_wstrncasecmp(const WCHAR* a, const WCHAR* b, int n);
int ZES_wstrcspn(const WCHAR* s, const WCHAR* set);
// Code points in the first n units (n = -1: the whole string).
int ZES_wstrcount(const WCHAR* s, int n);
WCHAR* ZES_wstrtok(WCHAR* s, const WCHAR* delimiters, WCHAR** save);
// A malloc'ed copy (freed with free), or null.
WCHAR* ZES_wstrdup(const WCHAR* s);
WCHAR* ZES_wmemset(WCHAR* s, WCHAR c, int n);
WCHAR* ZES_wmemcpy(WCHAR* dst, const WCHAR* src, int n);

// Stores the digit value of c (or -1) and returns 1 when 0 <= value < radix.
int ZES_WCharIsDigit(WCHAR c, int radix, int* value);
// Decimal parsing without blank skipping; wraps on overflow.
int32_t ZES_wtoi(const WCHAR* s);
int64_t ZES_wtol(const WCHAR* s);

// Case mapping in place under the process case option: 0, -393 when the
// capacity is too small for the mapped text, -394 on another failure.
int ZES_wtoupper(WCHAR* s, int capacity, int* length);
int ZES_wtolower(WCHAR* s, int capacity, int* length);
// 1 selects the "en_US" casing rules, anything else ICU's default; 0.
int ZES_set_caseoption(int option);
int ZES_get_caseoption();

// Formatted printing into dst of capacity units (terminator included), with
// '.' as the decimal separator. The format is a char string shorter than 4096
// characters; "%U" takes a wide string, "%K" one wide unit, "%s" a char
// string. Returns the number of units written, -393 when the text did not fit
// (dst then holds as much as fits, terminated), -66 for a bad format.
int ZES_wsprintf(WCHAR* dst, size_t capacity, const char* format, ...);
int ZES_vwsprintf(WCHAR* dst, size_t capacity, const char* format, va_list ap);
// Array form: the capacity is the array's.
template <size_t N, typename... Args>
inline int ZES_wsprintf(WCHAR (&dst)[N], const char* format, Args... args) {
    return ZES_wsprintf(static_cast<WCHAR*>(dst), N, format, args...);
}
// Formatted scan of s; the result is ICU's (the number of targets filled).
int ZES_wsscanf(const WCHAR* s, const char* format, ...);

// Invariant (7-bit) text widened or narrowed unit by unit; n = -1 means the
// whole string with its terminator. Both return 0.
int ZES_WCharsFromAChars(WCHAR* dst, const char* src, int n);
int ZES_ACharsFromWChars(char* dst, const WCHAR* src, int n);

// UTF-16 <-> UTF-8: 0, -393 (destination too small), -394 (bad text). The out
// length receives the length that the conversion reports.
int ZES_wstrtoUTF8(char* dst, int capacity_bytes, const WCHAR* src, int src_length,
                   int* out_length);
int ZES_wstrfromUTF8(WCHAR* dst, int capacity, const char* src, int src_length, int* out_length);

// Storage form of wide strings: host order on this platform, nothing to do.
void ZES_wstr_to_storage(WCHAR* s, int length);
void ZES_wstr_from_storage(WCHAR* s, int length);

// Removes trailing U+0020 blanks, never the first unit; returns s.
WCHAR* ZES_wstr_remove_trailing_blank(WCHAR* s);
// Trims blanks, tabs and newlines at both ends in place; null stays null.
WCHAR* ZES_RemoveSpaces(WCHAR* s);
char* ZES_RemoveSpacesA(char* s);
// First / last c outside sections opened by open and closed by close.
WCHAR* ZES_dstrchr(const WCHAR* s, WCHAR c, WCHAR open, WCHAR close);
WCHAR* ZES_dstrrchr(const WCHAR* s, WCHAR c, WCHAR open, WCHAR close);
char* ZES_UpperCase(char* s);
char* ZES_LowerCase(char* s);
// 0 when the name is acceptable (mode 1: up to 32 characters and any byte
// above 127; other modes: up to 14 characters), -1 otherwise.
int ZES_name_check(const char* name, int mode);

// Appends "/" (unless the directory ends with one) and name; returns dir.
// The caller gives room for the result.
char* ZES_pathcat(char* directory, const char* name);
// The same with the buffer's capacity in bytes: null (dir unchanged) when the
// result would not fit.
char* ZES_pathcat_n(char* directory, size_t capacity, const char* name);
WCHAR* ZES_wpathcat(WCHAR* directory, const char* name);
// Directory part of path into out (room for strlen(path) + 1); returns out.
char* ZES_pathdir(const char* path, char* out);

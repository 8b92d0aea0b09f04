// Small facilities of the engine's base library: bit sets, large-file
// streams, an external merge sort, the Mersenne Twister, the time-based UUID
// generator shared by the engine processes of a host, string arrays in one
// block, calendar functions and the debug print.
#pragma once

#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "zeltypes.h"

struct ZE_ERRLOG;

// ---- Bit sets: bit n lives in word n / 32 at value 1 << (n % 32).
struct ZES_BITMAP {
    int bits;
    int words;
    uint32_t* data;
};
// bits <= 0 or exhausted memory give null.
ZES_BITMAP* ZES_Bitmap_Create(int bits, int set);
void ZES_Bitmap_Clear(ZES_BITMAP* bitset, int set);
// Nonzero when the bit is set; a bit out of range is reported to the log
// (standard error without one) and gives 0.
int ZES_Bitmap_Test(const ZES_BITMAP* bitset, int bit, ZE_ERRLOG* log);
// 0, or -1 for a bit out of range.
int ZES_Bitmap_Set(ZES_BITMAP* bitset, int bit, int value);
int ZES_Bitmap_MaxBits(const ZES_BITMAP* bitset);
// The first bit at or after start with the value (0 or 1), or -1.
int ZES_Bitmap_Scan(const ZES_BITMAP* bitset, int start, int value);
// 0, -66 (bits < 0) or -13. A size of 0 destroys the bit set: the handle is
// gone afterwards.
int ZES_Bitmap_ReSize(ZES_BITMAP* bitset, int bits, int value);
void ZES_Bitmap_Destroy(ZES_BITMAP* bitset);

// ---- Large files (64-bit offsets). The process-wide large-file error keeps
// the errno of the last failed call.
FILE* ZES_lfopen(const char* path, const char* mode);
int ZES_lfclose(FILE* stream);
int ZES_lfflush(FILE* stream);
int ZES_lfileno(FILE* stream);
void ZES_lfclearerr(FILE* stream);
int ZES_lfeof(FILE* stream);
int ZES_lferror(FILE* stream);
int ZES_lfputc(int c, FILE* stream);
int ZES_lfgetc(FILE* stream);
void ZES_lfrewind(FILE* stream);
size_t ZES_lfread(void* buffer, size_t size, size_t count, FILE* stream);
size_t ZES_lfwrite(const void* data, size_t size, size_t count, FILE* stream);
// The position as a 64-bit byte offset: 0, or nonzero when it cannot be had.
int ZES_lfgetpos(FILE* stream, int64_t* position);
int ZES_lfsetpos(FILE* stream, const int64_t* position);
int ZES_lfstat(const char* path, struct stat* info);
int ZES_lfunlink(const char* path);
int ZES_lfgetLastError();
void ZES_lfenv_dump(FILE* file);
int ZES_lftest(FILE* file, uint32_t position_low, uint32_t position_high);

// ---- External merge sort of fixed-size records. read delivers exactly the
// number of records asked for (returns that number); write takes records in
// order (negative on failure). The temporary files live in the directory and
// are removed on every path. 0, or -1 a temporary file cannot be made or
// written, -2 no memory for the buffers, -3 read delivered nothing, or the
// negative result of write.
typedef int (*ZES_SORT_COMPARE)(const void*, const void*);
typedef long (*ZES_SORT_READ)(void* handle, void* buffer, long records);
typedef long (*ZES_SORT_WRITE)(void* handle, const void* buffer, long records);
int ZES_MergeSort(ZES_SORT_COMPARE compare, const char* temporary_directory, void* input,
                  ZES_SORT_READ read, void* output, ZES_SORT_WRITE write, size_t record_size,
                  long record_count, size_t run_memory, size_t merge_memory, int fan_in);

// ---- MT19937: the 624 words, the index of the next word (624 after
// seeding, 625 never seeded), then the constants 0 and 0x9908B0DF.
enum { ZES_RANDOM_WORDS = 627 };
struct ZES_RANDOM_STATE {
    uint32_t words[ZES_RANDOM_WORDS];
};
// A state that has never been seeded.
void ZES_GenRandom_Init(ZES_RANDOM_STATE* state);
void ZES_GenRandom_SetSeed(uint32_t seed, ZES_RANDOM_STATE* state);
void ZES_GenRandom_SetSeedArray(const uint32_t* words, ZES_RANDOM_STATE* state);
uint32_t ZES_GenRandom(ZES_RANDOM_STATE* state);

// ---- UUIDs (RFC 4122 layout, version 1).
struct ZES_UUID {
    uint32_t time_low;
    uint16_t time_mid;
    uint16_t time_hi_and_version;
    uint8_t clock_seq_hi_and_reserved;
    uint8_t clock_seq_low;
    uint8_t node[6];
};
struct ZES_UUID_GENERATOR;
// The shared state file, exactly 2528 bytes, lives in the engine home
// (ZELHOME) with owner-only access. 0, -95 no home, -999 no memory, -79 the
// file cannot be used, or the error of reading the hardware address.
int ZES_UUID_create_generator(ZES_UUID_GENERATOR** generator);
// The same with an explicit state file path.
int ZES_UUID_create_generator_at(ZES_UUID_GENERATOR** generator, const char* path);
int ZES_UUID_generate(ZES_UUID_GENERATOR* generator, int n, ZES_UUID* uuids, int* made);
int ZES_UUID_generator_ok(const ZES_UUID_GENERATOR* generator);
void ZES_UUID_free_generator(ZES_UUID_GENERATOR* generator);
// out holds 39 bytes: "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}".
int ZES_UUID_to_string(const ZES_UUID* uuid, char* out);
enum { ZES_UUID_STATE_SIZE = 2528, ZES_UUID_STRING_LEN = 38 };
// The file name of the shared state inside the engine home.
extern const char ZES_UUID_STATE_FILE[];
// Replaces the clock of the generator (100 ns units since 15 October 1582;
// 0 when it cannot be read); null restores the system clock.
void ZES_UUID_set_clock(uint64_t (*clock)());
// The host's hardware address: 0, -1 no socket, -100 no address, -999.
int ZES_get_hardware_address(uint8_t node[6]);

// ---- One block of count pointers followed by count strings; freed with
// free. 0; -65 null out; -66 count or size <= 0; -1 no memory.
int ZES_allocate_string_array(char*** array, int count, int size);
int ZES_allocate_wstring_array(WCHAR*** array, int count, int units);

// ---- Calendar: month 1-12.
int ZES_get_day_of_week(int month, int day, int year); // 0 Sunday .. 6 Saturday
int ZES_get_day_of_year(int month, int day, int year); // 1 .. 366
int ZES_is_leap_year(int year);

// Prints and flushes only when ZELVERBOSE is set: 0, or -1 when writing
// fails. The format takes "%U" for a UTF-16 text.
int ZES_print_debug(FILE* file, const char* format, ...);

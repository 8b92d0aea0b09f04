// String arrays in one block, calendar functions and the debug print.
#include <cstdarg>
#include <cstdlib>

#include "zelalloc.h"
#include "zelerrlog.h"
#include "zelerror.h"
#include "zelutil.h"

namespace {

// One zero-filled block: count pointers, then count strings of size bytes.
template <typename T> int zesAllocateArray(T*** array, int count, int size) {
    if (array == nullptr)
        return ZE_INVALID_POINTER;
    if (count <= 0 || size <= 0)
        return ZE_INVALID_PARAM_VALUE;
    const size_t n = static_cast<size_t>(count);
    const size_t each = static_cast<size_t>(size) * sizeof(T);
    // Checks the total by division, so the test itself can't wrap as the product n * each could.
    if (each != 0 && n > (SIZE_MAX - n * sizeof(T*)) / each)
        return -1;
    char* block = static_cast<char*>(ZES_calloc(1, n * sizeof(T*) + n * each));
    if (block == nullptr)
        return -1;
    // With 8-byte pointers, count 3 and size 10 of char, the table takes 24 bytes, the strings
    // start at offsets 24, 34 and 44, and the block is 54 bytes. Everything lies in one
    // allocation, so freeing the table pointer releases the strings too, and they must not be
    // freed singly.
    T** table = reinterpret_cast<T**>(block);
    char* strings = block + n * sizeof(T*);
    for (size_t i = 0; i < n; ++i)
        table[i] = reinterpret_cast<T*>(strings + i * each);
    *array = table;
    return 0;
}

// Days before each month in a leap year; ZES_get_day_of_year takes one off after February in other
// years.
const int kZesMonthStart[12] = {0, 31, 60, 91, 121, 152, 182, 213, 244, 274, 305, 335};

} // namespace

int ZES_allocate_string_array(char*** array, int count, int size) {
    return zesAllocateArray<char>(array, count, size);
}

int ZES_allocate_wstring_array(WCHAR*** array, int count, int units) {
    return zesAllocateArray<WCHAR>(array, count, units);
}

int ZES_is_leap_year(int year) {
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0 ? 1 : 0;
}

int ZES_get_day_of_week(int month, int day, int year) {
    static const int t[12] = {6, 2, 2, 5, 0, 3, 5, 1, 4, 6, 2, 4};
    if (month < 1 || month > 12)
        return -1;
    // Counts whole years plus leap days, with a month offset, so that 0 is Sunday. For 1 January
    // 2024 the sum is 2515, the leap correction gives 2514, and the remainder by 7 is 1, Monday.
    int w = year + year / 4 - year / 100 + year / 400 + t[month - 1] + day - 7;
    if (month <= 2 && ZES_is_leap_year(year))
        --w;
    w %= 7;
    // The remainder of a negative sum is negative in C++, so it is moved back into 0 to 6.
    if (w < 0)
        w += 7;
    return w;
}

int ZES_get_day_of_year(int month, int day, int year) {
    if (month < 1 || month > 12)
        return -1;
    // 1 March gives 1 + 60 = 61, which stands in 2024 and drops to 60 in 2023. The day itself
    // isn't range-checked.
    int d = day + kZesMonthStart[month - 1];
    if (month > 2 && !ZES_is_leap_year(year))
        --d;
    return d;
}

int ZES_print_debug(FILE* file, const char* format, ...) {
    // Tested before the arguments, so null pointers go unnoticed with 0 as the result unless
    // verbose output is on.
    if (!ZES_verbose_requested())
        return 0;
    if (file == nullptr || format == nullptr)
        return -1;
    va_list ap;
    va_start(ap, format);
    int rc = S_puterr(file, format, ap, file == stderr ? 1 : 0);
    va_end(ap);
    if (rc != 0 || std::ferror(file) || std::fflush(file) != 0)
        return -1;
    return 0;
}

// Column statistics as the client hands them out (ZE_table_calculate_stats,
// ZE_stream_calculate_table_statistics; freed by ZE_table_free_statsW).
#pragma once

#include <ctime>

#include "zeltypes.h"

// Bits of the statistics mask.
enum : LONG {
    ZE_STATS_MIN = 0x1,
    ZE_STATS_AVERAGE = 0x2,
    ZE_STATS_MAX = 0x4,
    ZE_STATS_STD_DEV = 0x8,
    ZE_STATS_COUNT = 0x10,
    ZE_STATS_DISTINCT = 0x20,
};

// One distinct value and the number of rows that hold it. The value's form
// follows the list's value type: 2 int_val, 4 double_val, 7 date_val, 5 a
// text (string_val in the UTF-16 calls, astring_val in the narrow ones, in
// the connection's code page), 14 string_val in both; other types have none.
struct ZE_DISTINCT_VALUE {
    LONG frequency;
    union {
        LONG int_val;
        LFLOAT double_val;
        WCHAR* string_val;
        CHAR* astring_val;
        struct tm date_val;
    } value;
};

// The texts of a list live in one block, the first value's text at its
// start.
struct ZE_DISTINCT_VALUES {
    LONG num_values;
    LONG value_type;
    ZE_DISTINCT_VALUE* values; // null when num_values is 0
};

struct ZE_STATS {
    LONG count;
    LFLOAT min;
    LFLOAT average;
    LFLOAT max;
    LFLOAT std_dev;
    ZE_DISTINCT_VALUES* distinct; // only when the distinct values were asked for
};

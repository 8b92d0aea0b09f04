// Column statistics as the client hands them out (ZE_table_calculate_stats,
// ZE_stream_calculate_table_statistics; freed by ZE_table_free_statsW).
#pragma once

// The statistics records and the bits of the statistics mask are public.
#include "zel_schema.h"

// The relation text of a filter that compares by a relation pattern, as the
// shape library reads it: both layers test such filters alike.
#pragma once

#include "zeldata.h"

// A copy (malloc) of the filter's compiled form when the channel gave one,
// else of its source with each character past ASCII read as '?'. nullptr
// without either, or when no memory (then *no_memory, if given, is set).
char* db_filter_relation_text(const ZE_FILTER& filter, bool* no_memory);

// Listings of the data-access records (zeldata.h): spatial filter arrays,
// query descriptions, log-file descriptions and locator descriptions.
#pragma once

#include <cstdio>

#include "zeldata.h"
#include "zellist.h"

// count filters one after the other; returns count.
LONG ZE_list_filter_array(FILE* file, LONG count, const ZE_FILTER* filters, const char* prefix);
void ZE_list_query_info(FILE* file, const _ZE_QueryInfo* queryinfo, const char* prefix);
LONG ZE_list_logfile_list(FILE* file, LONG count, const _ZE_LogFile* list, const char* prefix);
// An empty line between locators.
LONG ZE_list_locator_list(FILE* file, LONG count, const ZE_LOCATORINFO_REC* list,
                          const char* prefix);

// Listings of the schema and administration records (zelschema.h) and of
// raster bands and attributes.
#pragma once

#include <cstdio>

#include "zellist.h"
#include "zelrecdefs.h"
#include "zelschema.h"

// count server configurations, an empty line between them; returns count.
LONG ZE_list_svrInfo_list(FILE* file, LONG count, const _ZE_ServerInfoRecord* list,
                          const char* prefix);
LONG ZE_list_xml_tag_array(FILE* file, LONG count, const XMLTAG_INFO* tags, const char* prefix);
LONG ZE_list_rasterband_list(FILE* file, LONG count, const ZE_RASBANDINFO* list,
                             const char* prefix);
void ZE_list_rasterattr(FILE* file, const ZE_RASTERATTR* attr, const char* prefix);

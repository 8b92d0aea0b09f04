// The catalogue tables whose last-modified times both layers keep (the rows
// of TABLES_MODIFIED), in the order their times are read.
#pragma once

enum {
    DB_TLM_LAYERS = 0,
    DB_TLM_TABLE_REGISTRY = 1,
    DB_TLM_XML_COLUMNS = 2,
    DB_TLM_RASTER_COLUMNS = 3,
    DB_TLM_ARCHIVES = 4,
    DB_TLM_COUNT = 5
};

// Metadata records: rows of a class name, a property and its value with a
// description, kept by the instance for its tables and for itself, each
// tied to its object and stamped with an id and a date. A record
// (ZE_METADATAINFO, client memory) is filled by the application before an
// add or an alter, or by the server in a list or a read by id. Every record
// call answers -264 for what is not a live record and -5 while no
// connection of the process is open.
#ifndef ZEL_ZEL_METADATA_H
#define ZEL_ZEL_METADATA_H

#include <time.h>

#include "zel_conn.h"
#include "zel_errors.h"
#include "zeltypes.h"

// A metadata record (its fields belong to the library); the calls take its
// address.
typedef struct ZE_METADATAINFO ZE_METADATAINFO;

enum {
    ZE_METADATA_INVALID_ID = -263,       // "Invalid record id"
    ZE_METADATAINFO_NOT_INIT = -264,     // not a live record
    ZE_METADATA_INVALID_TYPE = -265,     // "Unsupported metadata object type"
    ZE_METADATA_NO_TABLE = -266,         // "The ZELMETADATA table does not exist"
    ZE_METADATA_OBJECT_TABLE = 1,        // a table's record
    ZE_METADATA_OBJECT_INSTANCE = 4,     // the instance's record
    ZE_METADATA_CLASSNAME_LEN = 32,      // units of the class name
    ZE_METADATA_PROPERTY_LEN = 32,       // units of the property
    ZE_METADATA_VALUE_LEN = 255,         // units of the value
    ZE_METADATA_DESCRIPTION_LEN = 64,    // units of the description
    ZE_METADATA_OWNER_LEN = 32,          // units of the object's owner
    ZE_METADATA_OBJECT_NAME_LEN = 160,   // units of the object's bare name
    ZE_METADATA_QUALIFIED_NAME_LEN = 226 // units of the qualified name
};

// The entries, from their list.
#include "zel_declare_begin.h"

#include "zelmetadata_entries.h"

#include "zel_declare_end.h"

#endif

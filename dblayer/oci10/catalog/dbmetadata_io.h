// The metadata records of the instance (METADATA rows: an object, a class,
// a property and its value, a description and a date): read by id or as a
// listing of the connection, written through the metadata_util package.
#pragma once

#include "zeldb_catalog.h"
#include "zeldb_codes.h"

#include "dbconn.h"
#include "zelrecdefs.h"

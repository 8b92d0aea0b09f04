// History archives: an archive ties a multiversion table (the archiving
// table) to a history table in which the server keeps every version of its
// rows together with the two dates between which that version was current.
// A description (ZE_ARCHIVEINFO, client memory) names the two tables, the
// two date columns, the history table's row-id column and the time from
// which archiving starts; the calls create and delete an archive, read one
// by either table, and archive the changes of a range of states. Every
// description call answers -437 for what is not a live description and -5
// while no connection of the process is open.
#ifndef ZEL_ZEL_ARCHIVE_H
#define ZEL_ZEL_ARCHIVE_H

#include <time.h>

#include "zel_conn.h"
#include "zel_errors.h"
#include "zeltypes.h"

// An archive description (its fields belong to the library).
typedef struct _ZE_ArchiveInfo* ZE_ARCHIVEINFO;

enum {
    ZE_ARCHIVEINFO_NOT_INIT = -437, // not a live description
    ZE_ARCHIVE_TABLE_UNITS = 226,   // units of a table name buffer
    ZE_ARCHIVE_COLUMN_UNITS = 32,   // units of a column name buffer
};

// The entries, from their list.
#include "zel_declare_begin.h"

#include "zelarchive_entries.h"

#include "zel_declare_end.h"

#endif

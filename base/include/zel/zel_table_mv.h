// Tables over the state tree: the states in which a multiversion table was
// edited, as state descriptions (zel_version.h).
#ifndef ZEL_ZEL_TABLE_MV_H
#define ZEL_ZEL_TABLE_MV_H

#include "zel_conn.h"
#include "zel_version.h"
#include "zeltypes.h"

#include "zel_declare_begin.h"

#include "zeltablemv_entries.h"

#include "zel_declare_end.h"

#endif

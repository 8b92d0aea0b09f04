#pragma once

// Internal to the state and version reads (dbstate_read, dbstate_read_old,
// dbversion_read): the records they keep on the connection and the pieces
// the reads of the older layouts share with the current ones.

#include <cstdint>

#include "dbconn.h"
#include "dboci.h"
#include "dbutil.h"
#include "zelrecdefs.h"

namespace dbstread {

enum { kRows = 100, kOwnerUnits = 32, kDateBytes = 7 };

// Engine codes of the reads that the base library does not name.
constexpr int kFinished = -4, kOutOfContext = -14;

// 100 STATES rows as the scans fetch them.
struct StateRows {
    uint8_t state_id[kRows][DB_VARNUM_SLOT];
    WCHAR owner[kRows][kOwnerUnits];
    uint8_t creation_time[kRows][kDateBytes];
    uint8_t closing_time[kRows][kDateBytes];
    int16_t closing_ind[kRows];
    uint8_t lineage_name[kRows][DB_VARNUM_SLOT];
    uint8_t parent_state_id[kRows][DB_VARNUM_SLOT];
};

// The whole of STATE_LINEAGES, sorted by (lineage name, lineage id).
struct LineageCache {
    int32_t count;
    int32_t position; // first entry of the lineage found last
    int64_t* names;
    int64_t* ids;
    int32_t loaded;
};

// A scan's position in its fetched rows.
struct ScanState {
    int32_t open;
    int32_t at_end; // the last batch has been fetched
    int32_t rows_left;
    int32_t row_index;
    int32_t rows_fetched;
    unsigned char* last_lineage; // handed out with the last row
    DB_SDA_DEF sda;
    int32_t sda_live; // the statement area holds a statement
    StateRows* rows;
};

struct StateScan : ScanState {
    LineageCache cache;
};

struct RangeScan : ScanState {
    int32_t prepared;
    int32_t hits;
    int64_t low_id, high_id, lineage_name;
    uint8_t bind[3][DB_VARNUM_SLOT]; // :lineage_name, :low_id, :high_id
};

// The lineage statement: by lineage name and state id, or (the older
// layout) by state id alone. One slot; asked for the other form it is
// prepared again.
struct LineageQuery {
    int32_t prepared;
    int32_t hits;
    int32_t by_state_id; // the form prepared
    DB_SDA_DEF sda;
    int64_t name, id;
    uint8_t name_bind[DB_VARNUM_SLOT];
    uint8_t id_bind[DB_VARNUM_SLOT];
    uint8_t ids[kRows][DB_VARNUM_SLOT];
    int64_t batch[kRows];
};

// A single-state statement (by id, children, versions) with one row.
struct SingleRead {
    int32_t prepared;
    int32_t hits;
    DB_SDA_DEF sda;
    uint8_t id_bind[DB_VARNUM_SLOT];
    uint8_t state_id[DB_VARNUM_SLOT];
    WCHAR owner[kOwnerUnits];
    uint16_t owner_len;
    int16_t owner_ind;
    uint8_t creation_time[kDateBytes];
    uint8_t closing_time[kDateBytes];
    int16_t closing_ind;
    uint8_t lineage_name[DB_VARNUM_SLOT];
    uint8_t parent_state_id[DB_VARNUM_SLOT];
};

struct OldScans;    // dbstate_read_old
struct VersionScan; // dbversion_read

} // namespace dbstread

// Everything the reads keep on a connection (allocated zeroed on first use).
struct DB_StateReads {
    dbstread::SingleRead single[3];
    dbstread::LineageQuery lineage;
    dbstread::StateScan* state_scan;
    dbstread::RangeScan* range_scan;
    dbstread::OldScans* old_scans;
    dbstread::VersionScan* version_scan;
};

namespace dbstread {

// The connection's record, made on first use (null without memory).
DB_StateReads* reads(_DB_ConnectionRecord* conn);

// Sets the statement area up for one statement with the defines and binds it
// wants, and prepares it: 0, or the prepare's code with the area freed again.
int prepareStatement(_DB_ConnectionRecord* conn, DB_SDA_DEF* sda, const WCHAR* sql, int32_t defines,
                     int32_t binds);

// Seconds since the epoch of an Oracle DATE, by local time.
int32_t toSeconds(const uint8_t* date);
int64_t toInt64(const uint8_t* varnum);

// The lineage statement in one form: 0, the prepare's code, -51.
int prepareLineageQuery(_DB_ConnectionRecord* conn, int by_state_id);
// The lineage of the state (trimmed to the parent unless it is -1), encoded
// into a new buffer: 0, -172, -51, -12.
int executeLineageQuery(_DB_ConnectionRecord* conn, int64_t lineage_name, int64_t state_id,
                        int64_t parent_id, unsigned char** lineage, int32_t* count);
void freeLineageQuery(_DB_ConnectionRecord* conn);
// The ids encoded into a new buffer (null without memory).
unsigned char* encodeLineage(const int64_t* ids, int32_t count);

// The state scan with the old-layout flag (the reads of dbstate_read_old).
int stateScan(_DB_ConnectionRecord* conn, int32_t scan_type, const WCHAR* where,
              int32_t with_lineage, int32_t old_layout, ZE_STATEINFO* state);

// Frees what the older-layout reads and the version scan keep.
void freeOldScans(_DB_ConnectionRecord* conn, DB_StateReads* r);
void freeVersionScan(_DB_ConnectionRecord* conn, DB_StateReads* r);

} // namespace dbstread

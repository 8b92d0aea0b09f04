// The server configuration record's parameters (their places, setter
// checks and initial values) and its initial state.
#include <cstddef>
#include <cstring>

#include "zelerror.h"
#include "zelschema.h"
#include "zelsvrparams.h"

// Describes the server configuration record's numeric parameters in one table and uses it to
// reach, check and initialize them. Each entry holds a member's byte offset, the check for new
// values and the initial value. svField turns an index into a pointer through the offset,
// svAccepts judges a value by the entry's check, and ZES_initialize_serverinfo writes the initial
// values. The assertions stop the build if the record's size or one of the tested offsets moves.
static_assert(sizeof(_ZE_ServerInfoRecord) == 3924, "server configuration layout");
static_assert(offsetof(_ZE_ServerInfoRecord, child_timeout) == 32, "server configuration layout");
static_assert(offsetof(_ZE_ServerInfoRecord, state_autolocking) == 148,
              "server configuration layout");
static_assert(offsetof(_ZE_ServerInfoRecord, temp_dir) == 1176, "server configuration layout");
static_assert(offsetof(_ZE_ServerInfoRecord, client_count) == 3224, "server configuration layout");
static_assert(offsetof(_ZE_ServerInfoRecord, os_version) == 3620, "server configuration layout");
static_assert(offsetof(_ZE_ServerInfoRecord, layer_autolocking) == 3876,
              "server configuration layout");
static_assert(offsetof(_ZE_ServerInfoRecord, max_grids_per_feat) == 3920,
              "server configuration layout");

namespace zsvinfo {

#define SV(member, check, initial)                                                                 \
    SvParam {                                                                                      \
        offsetof(_ZE_ServerInfoRecord, member), check, initial                                     \
    }

// Entries are found by position, so their order must match SvIndex. Initial values are written
// without svAccepts and may lie outside what it takes: max_time_diff starts at -99, while
// SV_TIMEDIFF accepts -98 and up.
const SvParam kSvParams[SVI_COUNT] = {
    SV(max_connections, SV_NONNEG, -1),
    SV(child_timeout, SV_NONNEG, -1),
    SV(min_buf_size, SV_NONNEG, -1),
    SV(max_buf_size, SV_NONNEG, -1),
    SV(min_buf_objects, SV_NONNEG, -1),
    SV(max_blob_size, SV_NONNEG, -1),
    SV(blob_mem, SV_NONNEG, -1),
    SV(autocommit, SV_NONNEG, -1),
    SV(max_initial_feats, SV_NONNEG, -1),
    SV(max_distinct, SV_NONNEG, -1),
    SV(stream_pool_size, SV_NONNEG, -1),
    SV(shape_pts_buf_size, SV_NONNEG, -1),
    SV(attr_buf_size, SV_NONNEG, -1),
    SV(raster_buf_size, SV_NONNEG, -1),
    SV(max_array_size, SV_NONNEG, -1),
    SV(max_array_bytes, SV_NONNEG, -1),
    SV(max_time_diff, SV_TIMEDIFF, -99),
    SV(status, SV_NONE, 1),
    SV(state_caching, SV_NONE, 1),
    SV(tcp_keepalive, SV_NONE, 0),
    SV(read_only, SV_NONE, 0),
    SV(default_precision, SV_PRECISION, 32),
    SV(tlm_interval, SV_TLM, 0),
    SV(logfile_pool_size, SV_NONNEG, -1),
    SV(min_standalone_logs, SV_NONE, -1),
    SV(max_standalone_logs, SV_STANDALONE, -1),
    SV(allow_session_logfile, SV_BOOL, 1),
    SV(hold_logpool_tables, SV_BOOL, 1),
    SV(state_autolocking, SV_NONE, 0),
    SV(client_count, SV_NONE, -1),
    SV(dbms_id, SV_NONE, -1),
    SV(dbms_properties, SV_NONE, -1),
    SV(layer_autolocking, SV_NONE, 0),
    SV(int64_types, SV_NONE, 0),
    SV(large_id_block, SV_NONNEG, 0),
    SV(small_id_block, SV_NONNEG, 0),
    SV(errlog_mode, SV_FROM_MINUS1, 0),
    SV(procstats, SV_FROM_MINUS1, 0),
    SV(precision10, SV_NONE, 0),
    SV(detect8x_null_shape, SV_NONE, 0),
    SV(disable_autoreg, SV_NONE, 0),
    SV(disable_dc, SV_NONE, 0),
    SV(trim_locking, SV_TRIM, 0),
    SV(max_grids_per_feat, SV_GRIDS, -1),
};

// The member at the offset is accessed as a LONG, so a table entry must name a member of that
// type. The index is not range-checked.
LONG* svField(_ZE_ServerInfoRecord* info, SvIndex i) {
    return reinterpret_cast<LONG*>(reinterpret_cast<unsigned char*>(info) + kSvParams[i].at);
}

bool svAccepts(const _ZE_ServerInfoRecord* info, SvCheck check, LONG v) {
    switch (check) {
    case SV_NONE:
        return true;
    case SV_NONNEG:
        return v >= 0;
    case SV_TIMEDIFF:
        return v >= -98;
    case SV_PRECISION:
        return v == 32 || v == 64;
    case SV_TLM:
        return v > 0 || v == -1;
    case SV_BOOL:
        return v == 0 || v == 1;
    case SV_STANDALONE:
        // The one check that depends on the record: with min_standalone_logs at 5, 4 is refused
        // and 5 accepted; at its initial -1, 0 is enough.
        return v >= 0 && v >= info->min_standalone_logs;
    case SV_FROM_MINUS1:
        return v >= -1;
    case SV_TRIM:
        return v >= 1 && v <= 3;
    case SV_GRIDS:
        return v >= 1000;
    }
    return false;
}

#undef SV

} // namespace zsvinfo

int ZES_initialize_serverinfo(_ZE_ServerInfoRecord* info) {
    if (info == nullptr)
        return ZE_SCHEMA_SERVERINFO_NOT_INIT;
    // Members outside the table, such as temp_dir and os_version, get their zero state from this;
    // it must precede the loop, whose values it would erase.
    std::memset(info, 0, sizeof *info);
    for (int i = 0; i < zsvinfo::SVI_COUNT; ++i)
        *zsvinfo::svField(info, static_cast<zsvinfo::SvIndex>(i)) = zsvinfo::kSvParams[i].initial;
    return 0;
}

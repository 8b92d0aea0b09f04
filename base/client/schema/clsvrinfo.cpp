// The server configuration record: its initial values, one get and one set
// per parameter (a table of the parameters and their setter checks), and
// the check a record passes before it is sent to be applied.
#include <cstddef>
#include <cstdlib>
#include <cstring>

#include "zelalloc.h"
#include "zelconn.h"
#include "zelerror.h"
#include "zelschemaapi.h"
#include "zelschemanew.h"
#include "zelwstr.h"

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

namespace {

// Setter checks.
enum SvCheck {
    SV_NONE,        // stored unchanged
    SV_NONNEG,      // 0 or more
    SV_TIMEDIFF,    // -98 or more
    SV_PRECISION,   // 32 or 64
    SV_TLM,         // above 0, or -1
    SV_BOOL,        // 0 or 1
    SV_STANDALONE,  // 0 or more, and not below the fewest stand-alone logs
    SV_FROM_MINUS1, // -1 or more
    SV_TRIM,        // 1 to 3
    SV_GRIDS,       // 1000 or more
};

struct SvParam {
    size_t at;
    SvCheck check;
    LONG initial;
};

#define SV(member, check, initial)                                                                 \
    SvParam {                                                                                      \
        offsetof(_ZE_ServerInfoRecord, member), check, initial                                     \
    }

// Every parameter with an initial value other than 0, and those with an
// accessor, in record order.
enum SvIndex {
    SVI_MAXCONNECTIONS,
    SVI_TIMEOUT,
    SVI_MINBUFSIZE,
    SVI_MAXBUFSIZE,
    SVI_MINBUFOBJECTS,
    SVI_MAXBLOBSIZE,
    SVI_BLOBMEM,
    SVI_AUTOCOMMIT,
    SVI_MAXINITIALFEATS,
    SVI_MAXDISTINCT,
    SVI_STREAMPOOLSIZE,
    SVI_SHAPEPTSBUFSIZE,
    SVI_ATTRBUFSIZE,
    SVI_RASTERBUFSIZE,
    SVI_MAXARRAYSIZE,
    SVI_MAXARRAYBYTES,
    SVI_MAXTIMEDIFF,
    SVI_STATUS,
    SVI_STATECACHING,
    SVI_TCPKEEPALIVE,
    SVI_READONLY,
    SVI_DEFAULTPRECISION,
    SVI_TLM_INTERVAL,
    SVI_LOGFILEPOOLSIZE,
    SVI_MINSTANDALONELOGS,
    SVI_MAXSTANDALONELOGS,
    SVI_ALLOWSESSIONLOGFILE,
    SVI_HOLDLOGPOOLTABLES,
    SVI_STATEAUTOLOCKING,
    SVI_CLIENTCOUNT,
    SVI_DBMSID,
    SVI_DBMSPROPERTIES,
    SVI_LAYERAUTOLOCKING,
    SVI_INT64TYPES,
    SVI_LARGEIDBLOCK,
    SVI_SMALLIDBLOCK,
    SVI_ERRLOGMODE,
    SVI_PROCSTATS,
    SVI_PRECISION10,
    SVI_DETECT8XNULLSHAPE,
    SVI_DISABLEAUTOREG,
    SVI_DISABLEDC,
    SVI_TRIMLOCKING,
    SVI_MAXGRIDSPERFEAT,
    SVI_COUNT
};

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

int svFrame(const _ZE_ServerInfoRecord* info) {
    int rc = ZES_any_connections();
    return rc != 0 ? rc : ZES_server_info_ok(info);
}

int svGet(ZE_SERVERINFO info, SvIndex i, LONG* value) {
    int rc = svFrame(info);
    if (rc != 0)
        return rc;
    if (value == nullptr)
        return ZE_INVALID_POINTER;
    *value = *svField(info, i);
    return 0;
}

int svSet(ZE_SERVERINFO info, SvIndex i, LONG value) {
    int rc = svFrame(info);
    if (rc != 0)
        return rc;
    if (!svAccepts(info, kSvParams[i].check, value))
        return ZE_INVALID_PARAM_VALUE;
    *svField(info, i) = value;
    return 0;
}

// The parameters the check before an alteration walks, in its order.
struct SvAlterCheck {
    const char* keyword;
    SvIndex index;
    LONG minimum;
};
const SvAlterCheck kSvAlterChecks[] = {
    {"CONNECTIONS", SVI_MAXCONNECTIONS, 0},      {"MINBUFSIZE", SVI_MINBUFSIZE, 0},
    {"MAXBUFSIZE", SVI_MAXBUFSIZE, 0},           {"MINBUFOBJECTS", SVI_MINBUFOBJECTS, 0},
    {"MAXBLOBSIZE", SVI_MAXBLOBSIZE, 0},         {"BLOBMEM", SVI_BLOBMEM, 0},
    {"AUTOCOMMIT", SVI_AUTOCOMMIT, 0},           {"MAXINITIALFEATS", SVI_MAXINITIALFEATS, 0},
    {"MAXDISTINCT", SVI_MAXDISTINCT, 0},         {"STREAMPOOLSIZE", SVI_STREAMPOOLSIZE, 0},
    {"SHAPEPTSBUFSIZE", SVI_SHAPEPTSBUFSIZE, 0}, {"ATTRBUFSIZE", SVI_ATTRBUFSIZE, 0},
    {"RASTERBUFSIZE", SVI_RASTERBUFSIZE, 0},     {"MAXARRAYSIZE", SVI_MAXARRAYSIZE, 0},
    {"MAXARRAYBYTES", SVI_MAXARRAYBYTES, 0},     {"MAXTIMEDIFF", SVI_MAXTIMEDIFF, -98},
};

// Names the refused parameter and its value in the error record (when
// given); -66.
int svRefuse(ZE_SERVERCONFIG_ERRORW* e, const char* keyword, LONG value) {
    if (e != nullptr) {
        std::memset(e, 0, sizeof *e);
        for (size_t i = 0; keyword[i] != '\0' && i + 1 < ZE_SERVERCONFIG_NAME_LEN; ++i)
            e->name[i] = static_cast<WCHAR>(keyword[i]);
        e->numeric_value = value;
    }
    return ZE_INVALID_PARAM_VALUE;
}

#undef SV

} // namespace

int ZES_server_info_ok(const _ZE_ServerInfoRecord* info) {
    return info != nullptr ? 0 : ZE_SCHEMA_SERVERINFO_NOT_INIT;
}

int ZES_initialize_serverinfo(_ZE_ServerInfoRecord* info) {
    if (info == nullptr)
        return ZE_SCHEMA_SERVERINFO_NOT_INIT;
    std::memset(info, 0, sizeof *info);
    for (int i = 0; i < SVI_COUNT; ++i)
        *svField(info, static_cast<SvIndex>(i)) = kSvParams[i].initial;
    return 0;
}

int ZE_serverinfo_create_API(ZE_SERVERINFO* out) {
    return zschema::createRecord(out, ZES_initialize_serverinfo, ZE_SCHEMA_SERVERINFO_NOT_INIT);
}

void ZE_serverinfo_free_API(ZE_SERVERINFO info) {
    ZES_free(info);
}

int ZES_serverinfo_check_alter(const _ZE_ServerInfoRecord* info, ZE_SERVERCONFIG_ERRORW* error) {
    if (info == nullptr)
        return ZE_SCHEMA_SERVERINFO_NOT_INIT;
    auto* rec = const_cast<_ZE_ServerInfoRecord*>(info);
    for (const SvAlterCheck& c : kSvAlterChecks) {
        LONG v = *svField(rec, c.index);
        if (v < c.minimum)
            return svRefuse(error, c.keyword, v);
    }
    if (info->status != 1 && info->status != 2)
        return svRefuse(error, "STATUS", info->status);
    if (info->temp_dir[0] == 0)
        return svRefuse(error, "TEMP", 0);
    return 0;
}

void ZES_serverconfig_error_clean(ZE_SERVERCONFIG_ERRORW* error) {
    if (error == nullptr)
        return;
    static const char kNumeric[] = "Numeric type data";
    for (size_t i = 0; i < 17; ++i)
        if (error->text_value[i] != static_cast<WCHAR>(kNumeric[i]))
            return;
    std::memset(error->text_value, 0, sizeof error->text_value);
}

#define ZE_SERVERINFO_PAIR(name, key)                                                              \
    int ZE_serverinfo_get_##name##_API(ZE_SERVERINFO info, LONG* value) {                          \
        return svGet(info, SVI_##key, value);                                                      \
    }                                                                                              \
    int ZE_serverinfo_set_##name##_API(ZE_SERVERINFO info, LONG value) {                           \
        return svSet(info, SVI_##key, value);                                                      \
    }
ZE_SERVERINFO_PARAMETERS(ZE_SERVERINFO_PAIR)
#undef ZE_SERVERINFO_PAIR

#define ZES_SERVERINFO_PAIR(name, key)                                                             \
    int ZES_serverinfo_get_##name(ZE_SERVERINFO info, LONG* value) {                               \
        return svGet(info, SVI_##key, value);                                                      \
    }                                                                                              \
    int ZES_serverinfo_set_##name(ZE_SERVERINFO info, LONG value) {                                \
        return svSet(info, SVI_##key, value);                                                      \
    }
ZES_SERVERINFO_PARAMETERS(ZES_SERVERINFO_PAIR)
#undef ZES_SERVERINFO_PAIR

int ZE_serverinfo_get_tempdirW_API(ZE_SERVERINFO info, WCHAR* dir) {
    int rc = svFrame(info);
    if (rc != 0)
        return rc;
    if (dir == nullptr)
        return ZE_INVALID_POINTER;
    // The field is read only up to its own size.
    WCHAR copy[ZE_SERVERINFO_PATH_UNITS];
    std::memcpy(copy, info->temp_dir, sizeof copy);
    copy[ZE_SERVERINFO_PATH_UNITS - 1] = 0;
    rc = ZES_wsprintf(dir, ZE_SERVERINFO_PATH_UNITS, "%U", copy);
    return rc < 0 ? rc : 0;
}

int ZE_serverinfo_set_tempdirW_API(ZE_SERVERINFO info, const WCHAR* dir) {
    int rc = svFrame(info);
    if (rc != 0)
        return rc;
    if (dir == nullptr)
        return ZE_INVALID_POINTER;
    size_t n = 0;
    while (n < ZE_SERVERINFO_PATH_UNITS && dir[n] != 0)
        ++n;
    if (n == 0 || n > ZE_SERVERINFO_PATH_UNITS - 1)
        return ZE_INVALID_PARAM_VALUE;
    std::memset(info->temp_dir, 0, sizeof info->temp_dir);
    std::memcpy(info->temp_dir, dir, n * sizeof(WCHAR));
    return 0;
}

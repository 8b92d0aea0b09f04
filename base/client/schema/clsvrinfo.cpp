// The server configuration record: one get and one set per parameter (over
// the records' table of the parameters and their setter checks,
// zelsvrparams.h), and the check a record passes before it is sent to be
// applied.
#include <cstddef>
#include <cstdlib>
#include <cstring>

#include "cltable.h"
#include "zelalloc.h"
#include "zelcommands.h"
#include "zelconn.h"
#include "zelerror.h"
#include "zelschemaapi.h"
#include "zelschemanew.h"
#include "zelschemawire.h"
#include "zelsvrparams.h"
#include "zelwstr.h"

namespace {

using namespace zsvinfo;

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

} // namespace

int ZES_server_info_ok(const _ZE_ServerInfoRecord* info) {
    return info != nullptr ? 0 : ZE_SCHEMA_SERVERINFO_NOT_INIT;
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

int ZES_serverconfig_read(ZE_CONNECTION r, _ZE_ServerInfoRecord* info) {
    if (info == nullptr)
        return ZE_SCHEMA_SERVERINFO_NOT_INIT;
    if (r->server_release.release <= 89999)
        return ZE_IOMGR_NOT_AVAILABLE;
    ZES_initialize_serverinfo(info);
    int rc = ztable::send(r, ZEL_CMD_TableSvrConfigGetInfo, [](ZES_CHANNEL*) { return true; });
    if (rc == 0 && CH_read_serverInfo(r->channel, info) != 0)
        rc = ZE_NET_FAILURE;
    return rc;
}

int ZE_serverconfig_get_info_API(ZE_CONNECTION r, ZE_SERVERINFO info) {
    int rc = ztable::enter(r);
    if (rc != 0)
        return rc;
    return ZES_connection_return(r, ZES_serverconfig_read(r, info), 1);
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

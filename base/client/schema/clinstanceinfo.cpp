// Instance descriptions, the block of an instance list, and the
// configuration of an instance answered without a listener.
#include <cstddef>
#include <cstring>
#include <ctime>

#include "zelconn.h"
#include "zelerrlog.h"
#include "zelerror.h"
#include "zelschemaapi.h"
#include "zelsys.h"

static_assert(sizeof(ZE_INSTANCE_CONFIGW) == 3212, "instance configuration layout");
static_assert(offsetof(ZE_INSTANCE_CONFIGW, max_time_diff) == 104, "instance configuration layout");
static_assert(offsetof(ZE_INSTANCE_CONFIGW, dbms_id) == 3180, "instance configuration layout");
static_assert(offsetof(ZE_INSTANCE_CONFIGW, state_autolocking) == 3208,
              "instance configuration layout");

namespace {

const char kInstanceTag[4] = {'I', 'n', 'S', 0};

int instFrame(const ZE_INSTANCEINFO* info, const void* out) {
    int rc = ZES_any_connections();
    if (rc != 0)
        return rc;
    rc = ZES_instance_info_ok(info);
    if (rc != 0)
        return rc;
    return out == nullptr ? ZE_INVALID_POINTER : 0;
}

void instCopyPath(WCHAR* field, const WCHAR* s) {
    std::memset(field, 0, sizeof(WCHAR) * ZE_INSTANCE_CONFIG_PATH_LEN);
    for (int i = 0; s != nullptr && i < ZE_INSTANCE_CONFIG_PATH_LEN - 1 && s[i] != 0; ++i)
        field[i] = s[i];
}

} // namespace

int ZES_initialize_instanceinfo(ZE_INSTANCEINFO* info) {
    if (info != nullptr)
        std::memcpy(info->tag, kInstanceTag, 4);
    return 0;
}

int ZES_instance_info_ok(const ZE_INSTANCEINFO* info) {
    return info != nullptr && std::memcmp(info->tag, kInstanceTag, 4) == 0
               ? 0
               : ZE_SCHEMA_INSTANCEINFO_BAD;
}

int ZE_instanceinfo_get_id_API(const ZE_INSTANCEINFO* info, LONG* id) {
    int rc = instFrame(info, id);
    if (rc == 0)
        *id = info->id;
    return rc;
}

int ZE_instanceinfo_get_nameW_API(const ZE_INSTANCEINFO* info, WCHAR* name) {
    int rc = instFrame(info, name);
    if (rc != 0)
        return rc;
    int n = 0;
    for (; n < 32 && info->name[n] != 0; ++n)
        name[n] = info->name[n];
    name[n] = 0;
    return 0;
}

int ZE_instanceinfo_get_type_API(const ZE_INSTANCEINFO* info, LONG* type) {
    int rc = instFrame(info, type);
    if (rc == 0)
        *type = info->id == 0 ? 1 : 2;
    return rc;
}

int ZE_instanceinfo_get_creation_date_API(const ZE_INSTANCEINFO* info, struct tm* date) {
    int rc = instFrame(info, date);
    if (rc != 0)
        return rc;
    std::memset(date, 0, sizeof *date);
    if (info->creation_date != 0) {
        // The field is an unsigned count of seconds.
        time_t t = static_cast<time_t>(static_cast<ULONG>(info->creation_date));
        if (ZES_localtime(t, date) == nullptr)
            std::memset(date, 0, sizeof *date);
    }
    return 0;
}

size_t ZES_instance_list_bytes(LONG count) {
    if (count <= 0)
        return 0;
    size_t pairs = (static_cast<size_t>(count) + 1) / 2;
    return pairs * (2 * sizeof(ZE_INSTANCEINFO*) + 2 * sizeof(ZE_INSTANCEINFO));
}

int ZES_instance_list_alloc(LONG count, ZE_INSTANCEINFO*** out) {
    if (out == nullptr)
        return ZE_INVALID_POINTER;
    *out = nullptr;
    if (count <= 0)
        return 0;
    void* block = ZES_buffer_alloc(ZES_instance_list_bytes(count));
    if (block == nullptr)
        return ZE_OUT_OF_CLMEM;
    auto** pointers = static_cast<ZE_INSTANCEINFO**>(block);
    size_t slots = (static_cast<size_t>(count) + 1) / 2 * 2;
    auto* records = reinterpret_cast<ZE_INSTANCEINFO*>(pointers + slots);
    for (LONG i = 0; i < count; ++i) {
        ZES_initialize_instanceinfo(&records[i]);
        pointers[i] = &records[i];
    }
    *out = pointers;
    return 0;
}

void ZE_instance_free_instance_list_API(LONG count, ZE_INSTANCEINFO** list) {
    if (count > 0 && list != nullptr)
        ZES_buffer_free(list, ZES_instance_list_bytes(count));
}

void ZES_instance_config_local(ZE_INSTANCE_CONFIGW* c, LONG dbms_id, const WCHAR* home_path,
                               const WCHAR* tmp_path) {
    if (c == nullptr)
        return;
    std::memset(c, 0, sizeof *c);
    // The 27 longs that open the record.
    unsigned char* base = reinterpret_cast<unsigned char*>(c);
    const LONG none = -1;
    for (size_t i = 0; i < 27; ++i)
        std::memcpy(base + 4 * i, &none, 4);
    c->max_mem_dissolve = 0;
    c->reserved8[2] = 0; // the fifth field
    instCopyPath(c->home_path, home_path);
    instCopyPath(c->tmp_path, tmp_path);
    c->dbms_id = dbms_id;
    c->reserved3184 = -1;
    c->client_count = -1;
    c->state_caching = -1;
    c->tcp_keepalive = 0;
    c->instance_read_only = -1;
    c->default_precision = 0;
    c->state_autolocking = 0;
}

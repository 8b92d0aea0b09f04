// The layer commands: each reads its request, runs its operation and
// answers the status, then its results.
#include <cstdlib>
#include <cstring>

#include "svr_layer.h"
#include "svr_layer_int.h"
#include "svr_registry.h"
#include "zelchanl.h"
#include "zelcommands.h"
#include "zeldb.h"
#include "zelerror.h"
#include "zelrecords_io.h"
#include "zelwstr.h"

namespace {

enum { kTableText = ZE_MAX_TABLE_NAME_LEN, kColumnText = 33, kUserText = 33 };

// A layer record read from the channel with the two coordinate references
// it brings, freed at the end.
struct SvLayerIn {
    _ZE_LayerRecord rec;
    SvLayerIn() {
        std::memset(&rec, 0, sizeof rec);
        std::memcpy(rec.tag, "LaY", 4);
    }
    ~SvLayerIn() { db_layer_record_free_coordrefs(&rec); }
};

// Reads the record (the reader makes its references): 0, -10, or -141
// for a reference that cannot be made again from its text.
int svReadLayer(ZES_CHANNEL* ch, SvLayerIn* in) {
    if (CH_read_layer(ch, &in->rec) != 0)
        return ZE_NET_FAILURE;
    if (ZES_rebuild_transmitted_coordsys(in->rec.coordref) != 0)
        return ZE_INVALID_COORDREF;
    return 0;
}

// The table and column of a request: 0, -10, or -66 for a name longer
// than the instance keeps (both read, so the request is read to its end).
int layerSvReadNames(ZES_CHANNEL* ch, WCHAR* table, WCHAR* column) {
    const int t = SV_read_name(ch, table, kTableText);
    if (t == ZE_NET_FAILURE)
        return t;
    const int c = SV_read_name(ch, column, kColumnText);
    return c != 0 ? c : t;
}

// A layer record as the client gets it: for database kinds that send
// their names with a leading blank, the blank in front.
int svWriteLayer(ZES_CHANNEL* ch, const _ZE_LayerRecord& layer) {
    return CH_write_layer(ch, &layer);
}

// Answers a status, then (on 0) the results the writer sends; a failed
// result write sends -10 once more.
template <class W> int svAnswer(ZES_CHANNEL* ch, int rc, W write) {
    if (clntret(ch, rc) != 0 || rc != 0)
        return rc;
    if (write() != 0) {
        clntret(ch, ZE_NET_FAILURE);
        return ZE_NET_FAILURE;
    }
    return 0;
}

} // namespace

int SV_layer_create(srvr_info* handle) {
    ZES_CHANNEL* ch = handle->channel;
    SvLayerIn in;
    LONG initial = 0, average = 0;
    int rc = svReadLayer(ch, &in);
    if (rc == ZE_NET_FAILURE || CH_read_long(ch, &initial) != 0 || CH_read_long(ch, &average) != 0)
        return clntret(ch, ZE_NET_FAILURE);
    if (rc == 0)
        rc = S_check_history(handle, in.rec.table);
    // Only the server's own listing registers tables found by discovery: a
    // client's definition never claims to be one.
    if (rc == 0 && (in.rec.eflags & ZE_LAYER_DISCOVERED) != 0)
        rc = ZE_INVALID_LAYER_STORAGE;
    if (rc == 0)
        rc = layer_create(handle, &in.rec, initial, average);
    return clntret(ch, rc);
}

int SV_layer_delete(srvr_info* handle) {
    ZES_CHANNEL* ch = handle->channel;
    WCHAR table[kTableText], column[kColumnText];
    LONG remove = 0;
    const int named = layerSvReadNames(ch, table, column);
    if (named == ZE_NET_FAILURE || CH_read_long(ch, &remove) != 0)
        return clntret(ch, ZE_NET_FAILURE);
    if (named != 0)
        return clntret(ch, named);
    int rc = S_check_history(handle, table);
    if (rc == 0)
        rc = layer_remove(handle, table, column, remove);
    return clntret(ch, rc);
}

int SV_layer_alter(srvr_info* handle) {
    ZES_CHANNEL* ch = handle->channel;
    SvLayerIn in;
    int rc = svReadLayer(ch, &in);
    if (rc == ZE_NET_FAILURE)
        return clntret(ch, rc);
    if (rc == 0)
        rc = S_check_history(handle, in.rec.table);
    if (rc == 0)
        rc = layer_alter(handle, &in.rec, 1);
    return clntret(ch, rc);
}

int SV_get_layer_struct(srvr_info* handle) {
    ZES_CHANNEL* ch = handle->channel;
    _ZE_LayerRecord* layer = nullptr;
    int rc = 0;
    if (handle->opcode == ZEL_CMD_GetFeatureType) {
        LONG id = 0;
        if (CH_read_long(ch, &id) != 0)
            return clntret(ch, ZE_NET_FAILURE);
        rc = get_layer_info(handle, id, &layer);
    } else {
        WCHAR table[kTableText], column[kColumnText];
        const int named = layerSvReadNames(ch, table, column);
        if (named == ZE_NET_FAILURE)
            return clntret(ch, ZE_NET_FAILURE);
        if (named != 0)
            return clntret(ch, named);
        rc = get_layer_info_by_table_name(handle, table, column, &layer);
    }
    return svAnswer(ch, rc, [&] { return svWriteLayer(ch, *layer); });
}

int SV_get_all_layers(srvr_info* handle) {
    ZES_CHANNEL* ch = handle->channel;
    _ZE_LayerRecord* list = nullptr;
    LONG count = 0;
    int rc = get_all_layers_info(handle, &list, &count);
    rc = svAnswer(ch, rc, [&] {
        if (CH_write_long(ch, count) != 0)
            return -1;
        return count > 0 ? CH_write_layer_list(ch, list, count) : 0;
    });
    layer_list_free(list, count);
    return rc;
}

namespace {

int svLockCommand(srvr_info* handle, bool area, bool modify) {
    ZES_CHANNEL* ch = handle->channel;
    WCHAR table[kTableText], column[kColumnText];
    LONG mode = 0;
    LFLOAT e[4] = {0, 0, 0, 0};
    const int named = layerSvReadNames(ch, table, column);
    if (named == ZE_NET_FAILURE || CH_read_long(ch, &mode) != 0 ||
        (area && CH_read_lfloat_array(ch, e, 4) != 0))
        return clntret(ch, ZE_NET_FAILURE);
    if (named != 0)
        return clntret(ch, named);
    int rc = 0;
    if (mode != 1 && mode != 2)
        rc = ZE_INVALID_LOCK_MODE;
    else if (!area)
        rc = lock_layer(handle, table, column, mode);
    else if (modify)
        rc = modify_area_lock(handle, table, column, mode, e);
    else
        rc = lock_area(handle, table, column, mode, e);
    return clntret(ch, rc);
}

} // namespace

int SV_lock_layer(srvr_info* handle) {
    return svLockCommand(handle, false, false);
}

int SV_lock_area(srvr_info* handle) {
    return svLockCommand(handle, true, false);
}

int SV_mod_area_lock(srvr_info* handle) {
    return svLockCommand(handle, true, true);
}

int SV_free_lock(srvr_info* handle) {
    ZES_CHANNEL* ch = handle->channel;
    WCHAR table[kTableText], column[kColumnText];
    const int named = layerSvReadNames(ch, table, column);
    if (named == ZE_NET_FAILURE)
        return clntret(ch, ZE_NET_FAILURE);
    if (named != 0)
        return clntret(ch, named);
    return clntret(ch, free_lock(handle, table, column));
}

int SV_free_all_locks(srvr_info* handle) {
    return clntret(handle->channel, free_all_locks(handle));
}

int SV_layer_grant_access(srvr_info* handle) {
    ZES_CHANNEL* ch = handle->channel;
    WCHAR table[kTableText], column[kColumnText], user[kUserText];
    LONG privileges = 0, grant = 0;
    const int named = layerSvReadNames(ch, table, column);
    if (named == ZE_NET_FAILURE || CH_read_long(ch, &privileges) != 0 ||
        CH_read_long(ch, &grant) != 0 || CH_read_string(ch, user, kUserText) != 0)
        return clntret(ch, ZE_NET_FAILURE);
    if (named != 0)
        return clntret(ch, named);
    return clntret(ch, layer_grant_access(handle, table, column, privileges, grant, user));
}

int SV_layer_revoke_access(srvr_info* handle) {
    ZES_CHANNEL* ch = handle->channel;
    WCHAR table[kTableText], column[kColumnText], user[kUserText];
    LONG privileges = 0;
    const int named = layerSvReadNames(ch, table, column);
    if (named == ZE_NET_FAILURE || CH_read_long(ch, &privileges) != 0 ||
        CH_read_string(ch, user, kUserText) != 0)
        return clntret(ch, ZE_NET_FAILURE);
    if (named != 0)
        return clntret(ch, named);
    return clntret(ch, layer_revoke_access(handle, table, column, privileges, user));
}

namespace {

// A statistics command: the names, the operation into a zeroed record, the
// record after a status of 0.
template <class Record, class Op, class Write>
int svStatistics(srvr_info* handle, Op op, Write write) {
    ZES_CHANNEL* ch = handle->channel;
    WCHAR table[kTableText], column[kColumnText];
    const int named = layerSvReadNames(ch, table, column);
    if (named == ZE_NET_FAILURE)
        return clntret(ch, ZE_NET_FAILURE);
    if (named != 0)
        return clntret(ch, named);
    Record stats;
    std::memset(&stats, 0, sizeof stats);
    int rc = op(handle, table, column, &stats);
    return svAnswer(ch, rc, [&] { return write(ch, &stats); });
}

} // namespace

int SV_layer_statistics(srvr_info* handle) {
    return svStatistics<ZE_LAYER_STATS>(handle, layer_statistics, CH_write_ze_layer_stats);
}

int SV_layer_si_statistics(srvr_info* handle) {
    return svStatistics<ZE_SI_STATS>(handle, layer_si_statistics, CH_write_ze_si_stats);
}

int SV_layer_get_locks(srvr_info* handle) {
    ZES_CHANNEL* ch = handle->channel;
    WCHAR table[kTableText], column[kColumnText];
    const int named = layerSvReadNames(ch, table, column);
    if (named == ZE_NET_FAILURE)
        return clntret(ch, ZE_NET_FAILURE);
    if (named != 0)
        return clntret(ch, named);
    LONG count = 0;
    ZE_LAYER_LOCKS* list = nullptr;
    int rc = get_layer_locks(handle, table, column, &count, &list);
    rc = svAnswer(ch, rc, [&] {
        if (CH_write_long(ch, count) != 0)
            return -1;
        return count > 0 ? CH_write_ze_layer_locks_list(ch, list, count) : 0;
    });
    std::free(list);
    return rc;
}

int SV_layer_shape_attr_name(srvr_info* handle) {
    ZES_CHANNEL* ch = handle->channel;
    LONG kind = 0, count = 0;
    WCHAR names[14][DB_SHAPE_ATTR_UNITS];
    int rc = DB_dbms_shape_attr_name(&kind, &count, names);
    if (count > 14)
        count = 14;
    return svAnswer(ch, rc, [&] {
        if (CH_write_long(ch, kind) != 0)
            return -1;
        if (kind == 1)
            return 0;
        if (CH_write_long(ch, count) != 0)
            return -1;
        for (LONG i = 0; i < count; ++i)
            if (CH_write_dynamic_string(ch, names[i][0] != 0 ? names[i] : nullptr) != 0)
                return -1;
        return 0;
    });
}

int SV_layers_table_last_modified(srvr_info* handle) {
    // One stamp for every layer definition of the instance.
    LONG stamp = handle->sharedState != nullptr
                     ? static_cast<LONG>(SM_layer_get_time_last_modified(handle->sharedState))
                     : 0;
    return clntret(handle->channel, stamp);
}

int SV_layer_calculate_envelope(srvr_info* handle) {
    ZES_CHANNEL* ch = handle->channel;
    WCHAR table[kTableText], column[kColumnText];
    LONG use_index = 0;
    svlayer::OwnedConstruct construct;
    const int named = layerSvReadNames(ch, table, column);
    if (named == ZE_NET_FAILURE || CH_read_long(ch, &use_index) != 0 ||
        CH_read_construct(ch, &construct.c) != 0)
        return clntret(ch, ZE_NET_FAILURE);
    if (named != 0)
        return clntret(ch, named);
    LFLOAT e[4] = {0, 0, 0, 0}, minz = 0, maxz = 0;
    int rc =
        layer_calculate_envelope(handle, table, column, use_index, &construct.c, e, &minz, &maxz);
    return svlayer::sendEnvelope(ch, rc, e, minz, maxz) ? rc : ZE_NET_FAILURE;
}

int SV_layer_shape_attr_name_resolve(srvr_info* handle) {
    ZES_CHANNEL* ch = handle->channel;
    WCHAR table[kTableText], column[kColumnText];
    LONG code = 0;
    const int named = layerSvReadNames(ch, table, column);
    if (named == ZE_NET_FAILURE || CH_read_long(ch, &code) != 0)
        return clntret(ch, ZE_NET_FAILURE);
    if (named != 0)
        return clntret(ch, named);
    WCHAR name[ZE_LAYER_ATTR_UNITS] = {0};
    int rc = layer_shape_attr_name_resolve(handle, table, column, code, name);
    if (clntret(ch, rc) != 0 || rc != 0)
        return rc;
    return CH_write_dynamic_string(ch, name) == 0 ? 0 : ZE_NET_FAILURE;
}

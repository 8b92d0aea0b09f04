// Row-id ranges of registered tables, and the conversion of long binary
// storage. An inserting stream of the client
// reserves the ids of a table's engine-kept row-id column in blocks that
// grow as the stream goes on; a program reserves and returns ranges of a
// table by name. The shared state draws them from the table's row-id
// sequence and keeps what a draw gave beyond a request for this server's
// next one.
#include "svr_rowids.h"

#include <cstring>

#include "svr_buf.h"
#include "svr_layer.h"
#include "svr_layer_int.h"
#include "svr_registry.h"
#include "zelchanl.h"
#include "zeldb.h"
#include "zelerror.h"
#include "zelrecdefs.h"

namespace {

enum : LONG {
    kInsertStream = 1,
    kDefaultFirstBlock = 16,
    kTableUnits = ZE_MAX_TABLE_NAME_LEN,
    // The most ids one request by name is granted: the shared state draws
    // a request from the table's sequence block by block, so a peer's count
    // is bounded before it is drawn (the reply says how many came).
    kMostIdsByName = 65536,
};

// The connection's first stream that inserts into the registered table.
_SV_StreamRecord* svInserting(srvr_info* handle, LONG registration_id) {
    for (_SV_StreamRecord* s = handle->streams; s != nullptr; s = s->next)
        if (s->streamKind == kInsertStream && s->activeTable == registration_id)
            return s;
    return nullptr;
}

// The configured largest block of buffered writes.
LONG svLargestBlock(const srvr_info* handle) {
    if (handle->largeIdBlock > 0)
        return handle->largeIdBlock;
    const LONG min_size = handle->configuredSpec[SV_SPEC_MIN_SIZE];
    const LONG max_size = handle->configuredSpec[SV_SPEC_MAX_SIZE];
    const LONG objects = handle->configuredSpec[SV_SPEC_MIN_OBJECTS];
    if (min_size > 0) {
        const long long derived = static_cast<long long>(max_size / min_size) * objects;
        if (derived > 0)
            return derived > 0x7fffffff ? 0x7fffffff : static_cast<LONG>(derived);
    }
    return objects;
}

// A range the shared state handed out: 0, or its code with the database's
// extended error kept in the stream's error record when the database failed.
int svDraw(srvr_info* handle, _SV_StreamRecord* stream, LONG registration_id, LONG count,
           ULONG* first, LONG* got) {
    *first = 0;
    *got = 0;
    SvRegistry* registry = registry_of(handle);
    if (handle->sharedState == nullptr || registry == nullptr)
        return ZE_INVALID_POINTER;
    int rc = registration_get_rowid_range(registry, registration_id, count, first, got);
    if (rc == ZE_DBMS_ERROR) {
        ZE_ERRORW x = DB_instance_get_xerr(handle->dbConnection);
        if (stream != nullptr)
            stream->streamError = x;
        else
            handle->connectionError = x;
    }
    return rc;
}

// Ids the connection holds go back to the shared state.
int svReturn(srvr_info* handle, LONG registration_id, ULONG first, LONG count) {
    if (count <= 0)
        return ZE_INVALID_PARAM_VALUE;
    SvRegistry* registry = registry_of(handle);
    if (handle->sharedState == nullptr || registry == nullptr)
        return ZE_INVALID_POINTER;
    return registration_return_rowid_range(registry, registration_id, count, first);
}

// The registration of a table named by the client: 0, or the registry's
// code (-220 for a table that is not registered).
int rowidsSvRegistered(srvr_info* handle, const WCHAR* table, ZE_REGINFO* reg) {
    SvRegistry* registry = registry_of(handle);
    if (registry == nullptr)
        return ZE_OUT_OF_SVMEM;
    return registration_get_by_name(registry, table, reg);
}

} // namespace

LONG rowids_next_block(const srvr_info* handle, _SV_StreamRecord* stream) {
    const bool buffered = stream->writeMode != 0;
    if (buffered && stream->rowidLargest == 0)
        stream->rowidLargest = svLargestBlock(handle);
    if (stream->rowidFirst == 0)
        stream->rowidFirst = handle->smallIdBlock > 0 ? handle->smallIdBlock : kDefaultFirstBlock;
    LONG& block = stream->rowidBlock;
    if (buffered) {
        if (block == 0)
            block = stream->rowidFirst;
        else if (block < stream->rowidLargest)
            block = block > stream->rowidLargest / 2 ? stream->rowidLargest : block * 2;
    } else {
        block = block == 0 ? 1 : stream->rowidFirst;
    }
    return block;
}

// ---- Handlers ---------------------------------------------------------------------

int SV_rowids_get_range(srvr_info* handle) {
    ZES_CHANNEL* ch = handle->channel;
    LONG registration_id = 0;
    if (CH_read_long(ch, &registration_id) != 0)
        return clntret(ch, ZE_NET_FAILURE);
    _SV_StreamRecord* stream = svInserting(handle, registration_id);
    if (stream == nullptr)
        return clntret(ch, SV_STREAM_NOT_FOUND);
    ULONG first = 0;
    LONG got = 0;
    int rc =
        svDraw(handle, stream, registration_id, rowids_next_block(handle, stream), &first, &got);
    if (clntret(ch, rc) != 0 || rc != 0)
        return rc;
    return CH_write_ulong(ch, first) == 0 && CH_write_long(ch, got) == 0 ? 0 : ZE_NET_FAILURE;
}

int SV_rowids_return_range(srvr_info* handle) {
    ZES_CHANNEL* ch = handle->channel;
    LONG registration_id = 0, count = 0;
    ULONG first = 0;
    if (CH_read_long(ch, &registration_id) != 0 || CH_read_long(ch, &count) != 0 ||
        CH_read_ulong(ch, &first) != 0)
        return clntret(ch, ZE_NET_FAILURE);
    return clntret(ch, svReturn(handle, registration_id, first, count));
}

int SV_rowids_get_range_by_name(srvr_info* handle) {
    ZES_CHANNEL* ch = handle->channel;
    WCHAR table[kTableUnits];
    LONG count = 0;
    if (CH_read_string(ch, table, kTableUnits) != 0 || CH_read_long(ch, &count) != 0)
        return clntret(ch, ZE_NET_FAILURE);
    ZE_REGINFO reg;
    std::memset(&reg, 0, sizeof reg);
    ULONG first = 0;
    LONG got = 0;
    int rc = count > 0 ? rowidsSvRegistered(handle, table, &reg) : ZE_INVALID_PARAM_VALUE;
    if (rc == 0)
        rc = svDraw(handle, nullptr, reg.id, count < kMostIdsByName ? count : kMostIdsByName,
                    &first, &got);
    if (clntret(ch, rc) != 0 || rc != 0)
        return rc;
    return CH_write_long(ch, static_cast<LONG>(first)) == 0 && CH_write_long(ch, got) == 0
               ? 0
               : ZE_NET_FAILURE;
}

int SV_rowids_return_range_by_name(srvr_info* handle) {
    ZES_CHANNEL* ch = handle->channel;
    WCHAR table[kTableUnits];
    LONG count = 0, first = 0;
    if (CH_read_string(ch, table, kTableUnits) != 0 || CH_read_long(ch, &count) != 0 ||
        CH_read_long(ch, &first) != 0)
        return clntret(ch, ZE_NET_FAILURE);
    ZE_REGINFO reg;
    std::memset(&reg, 0, sizeof reg);
    int rc = first < 0 ? ZE_INVALID_PARAM_VALUE : rowidsSvRegistered(handle, table, &reg);
    if (rc == 0)
        rc = svReturn(handle, reg.id, static_cast<ULONG>(first), count);
    return clntret(ch, rc);
}

// ---- Binary conversion --------------------------------------------------------------

namespace {

enum : LONG { kSchemaRestriction = 512 };
constexpr ULONG kStorageBits = DB_LAYER_STORAGE_BINARY | DB_LAYER_STORAGE_BLOB;

int svConvertOption(LONG option) {
    return option == 1 || option == 2 ? 0 : static_cast<int>(ZE_INVALID_PARAM_VALUE);
}

} // namespace

int convert_binary_layer(srvr_info* handle, const WCHAR* table, const WCHAR* column, LONG option) {
    if (handle->readOnly)
        return handle->readOnlyStatus;
    int rc = svConvertOption(option);
    if (rc != 0)
        return rc;
    _ZE_LayerRecord* found = nullptr;
    if ((rc = svlayer::findLayer(handle, table, column, &found)) != 0)
        return rc;
    // The cache entry may be read again while the definition changes.
    _ZE_LayerRecord layer = *found;
    ZE_REGINFO reg;
    std::memset(&reg, 0, sizeof reg);
    WCHAR name[DB_NAME_OUT_UNITS];
    svlayer::qualifiedName(handle, layer, name);
    if ((rc = rowidsSvRegistered(handle, name, &reg)) != 0)
        return rc;
    if ((rc = stream_check_active_table(handle, reg.id)) != 0)
        return rc;
    if ((rc = stream_check_active_layers(handle, layer.layer_id)) != 0 ||
        (handle->sharedState != nullptr &&
         (rc = SM_lock_add(handle->sharedState, layer.layer_id, 1, nullptr)) != 0)) {
        svlayer::keepCode(handle, rc);
        svlayer::rollback(handle);
        return rc;
    }
    LONG storage = 0, attributes = 0, features = 0;
    rc = DB_convert_binary_layer(handle->dbConnection, &layer, option, &storage, &reg, &attributes,
                                 &features);
    if (rc == DB_CONVERT_NOTHING_FOUND) {
        rc = 0; // every column already has the wanted form
    } else if (rc != 0) {
        svlayer::keepXerr(handle, rc);
    } else if (features == 1) {
        // The storage kind is the engine's own: written with the definition
        // as it is (an alteration keeps the stored kind).
        layer.eflags = (layer.eflags & ~kStorageBits) | static_cast<ULONG>(storage);
        rc = svlayer::start(handle);
        if (rc == 0)
            rc = Tovren_Layer_Update_Def(handle, &layer);
        if (rc == 0)
            rc = svlayer::commit(handle);
        else
            svlayer::rollback(handle);
    }
    if (handle->sharedState != nullptr)
        SM_lock_delete(handle->sharedState, layer.layer_id);
    return rc;
}

int convert_binary_table(srvr_info* handle, const WCHAR* table, LONG option) {
    if (handle->readOnly)
        return handle->readOnlyStatus;
    int rc = svConvertOption(option);
    if (rc != 0)
        return rc;
    ZE_REGINFO reg;
    std::memset(&reg, 0, sizeof reg);
    if ((rc = rowidsSvRegistered(handle, table, &reg)) != 0)
        return rc;
    if (operation_restricted(handle, &reg, kSchemaRestriction))
        return SV_OPERATION_RESTRICTED;
    LONG previous = -1, locked = 0;
    if ((rc = S_lock_table(handle, &reg, &previous, &locked)) != 0) {
        svlayer::keepCode(handle, rc);
        return rc;
    }
    rc = DB_convert_binary_table(handle->dbConnection, table, option, &reg);
    if (rc != 0)
        svlayer::keepXerr(handle, rc);
    S_unlock_table(handle, &reg, previous);
    return rc;
}

int SV_convert_binary_layer(srvr_info* handle) {
    ZES_CHANNEL* ch = handle->channel;
    WCHAR table[kTableUnits], column[kTableUnits];
    LONG option = 0;
    if (CH_read_string(ch, table, kTableUnits) != 0 ||
        CH_read_string(ch, column, kTableUnits) != 0 || CH_read_long(ch, &option) != 0)
        return clntret(ch, ZE_NET_FAILURE);
    const int rc = convert_binary_layer(handle, table, column, option);
    return CH_write_long(ch, rc) == 0 ? rc : ZE_NET_FAILURE;
}

int SV_convert_binary_table(srvr_info* handle) {
    ZES_CHANNEL* ch = handle->channel;
    WCHAR table[kTableUnits];
    LONG option = 0;
    if (CH_read_string(ch, table, kTableUnits) != 0 || CH_read_long(ch, &option) != 0)
        return clntret(ch, ZE_NET_FAILURE);
    const int rc = convert_binary_table(handle, table, option);
    return CH_write_long(ch, rc) == 0 ? rc : ZE_NET_FAILURE;
}

// Automatic registration of existing spatial tables (svr_layer_autoreg.h).
#include "svr_layer_autoreg.h"

#include <cstdlib>
#include <cstring>
#include <vector>

#include "shapegeom.h"

#include "svr_funcs.h"
#include "svr_layer.h"
#include "svr_layer_int.h"
#include "svr_registry.h"
#include "svr_tovren.h"
#include "zeldb.h"
#include "zelerror.h"
#include "zellayer.h"
#include "zelwstr.h"

using namespace svlayer;

// Turns spatial tables found by discovery into registered layers while all layers are being
// listed. svRegisterDiscoveredTables has the database layer describe candidates in the caller's
// slots and passes each to layer_create; svRegisterDiscoveredLayer draws a layer number and a
// registration number, has the rows written, commits, and then refreshes the registry and the
// shared state. A failure while drawing numbers or writing rows rolls back; an error after the
// first commit is returned, but the rows stay.
int svRegisterDiscoveredLayer(srvr_info* handle, _ZE_LayerRecord* layer) {
    _DB_ConnectionRecord* conn = handle->dbConnection;
    if (layer->config_keyword[0] == 0)
        ZES_wstrcpy(layer->config_keyword, u"DEFAULTS");
    int rc = start(handle);
    if (rc != 0)
        return rc;
    const LONG id = Tovren_Layer_Obtain_Number(handle);
    if (id < 0) {
        rollback(handle);
        return static_cast<int>(id);
    }
    // Zero means that no number is left, while a negative value is an error code passed on
    // unchanged.
    if (id == 0) {
        rollback(handle);
        return ZE_LAYER_NUMBER_EXCEEDED;
    }
    layer->layer_id = id;
    layer->base_layer_id = 0;
    const LONG reg_id = Tovren_Registry_Obtain_Number(handle);
    if (reg_id <= 0) {
        Tovren_Layer_Release_Number(handle, id);
        rollback(handle);
        return reg_id < 0 ? static_cast<int>(reg_id) : SV_REG_NO_NUMBER;
    }
    ZE_REGINFO reg;
    std::memset(static_cast<void*>(&reg), 0, sizeof reg);
    std::memcpy(reg.tag, "ReG", 4);
    reg.id = reg_id;
    rc = DB_layer_register_spatial_table(conn, layer, reg);
    if (rc != 0) {
        keepXerr(handle, rc);
        rollback(handle);
        Tovren_Registry_Release_Number(handle, reg_id);
        Tovren_Layer_Release_Number(handle, id);
        return rc;
    }
    rc = commit(handle);
    if (rc != 0)
        return rc;
    WCHAR name[DB_NAME_OUT_UNITS];
    qualifiedName(handle, *layer, name);
    SvRegistry* registry = registry_of(handle);
    if (registry == nullptr)
        return ZE_OUT_OF_SVMEM;
    rc = register_columns_updated(registry, name, nullptr);
    if (rc == 0)
        rc = commit(handle);
    if (rc != 0)
        return rc;
    if (handle->sharedState == nullptr)
        return 0;
    // The shared copy comes from the registry as read back, because reg was filled here with just
    // its tag and id.
    ZE_REGINFO stored;
    rc = registration_get_by_name(registry, name, &stored);
    if (rc == 0)
        rc = SM_shared_registration_set(handle->sharedState, reg_id, &stored);
    return rc;
}

LONG svRegisterDiscoveredTables(srvr_info* handle, _ZE_LayerRecord* slots, LONG room) {
    if (room <= 0)
        return 0;
    std::vector<SgCoordRefRec*> refs(static_cast<size_t>(room), nullptr);
    std::vector<char> texts(static_cast<size_t>(room) * DB_DISCOVER_TEXT_BYTES, 0);
    for (auto& r : refs)
        if (db_coordref_create(&r) != 0)
            r = nullptr;
    int32_t found = static_cast<int32_t>(room);
    int rc = DB_layer_discover_spatial_tables(handle->dbConnection, slots, refs.data(),
                                              texts.data(), &found);
    // With found at zero no slot claims a reference, so the whole set is freed below.
    if (rc != 0)
        found = 0;
    // Each record described holds one reference; the others are freed here.
    for (int32_t i = 0; i < found; ++i)
        for (auto& r : refs)
            if (r == slots[i].coordref)
                r = nullptr;
    for (auto& r : refs)
        db_coordref_free(&r);
    if (rc != 0) {
        keepXerr(handle, rc);
        return rc;
    }
    LONG registered = 0;
    for (int32_t i = 0; i < found; ++i) {
        // Equality holds only while every earlier record succeeded. If the second of four fails,
        // registered stays 1 while i goes on to 2 and 3, so those are freed and cleared untried
        // and 1 is returned.
        if (registered == i && layer_create(handle, &slots[i], 0, 0) == 0) {
            ++registered;
            continue;
        }
        // Not registered: the record is not listed.
        db_layer_record_free_coordrefs(&slots[i]);
        std::memset(&slots[i], 0, sizeof slots[i]);
    }
    return registered;
}

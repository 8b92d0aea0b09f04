// The spatial-reference commands over the database layer's catalogue.
#include <cstring>

#include "shapegeom.h"
#include "svr_sref.h"
#include "zelchanl.h"
#include "zelcheck.h"
#include "zeldb.h"
#include "zelerror.h"
#include "zelrecdefs.h"
#include "zelrecords_io.h"

namespace {

void srefSvXerr(srvr_info* handle, int rc) {
    if (handle->dbConnection != nullptr)
        handle->connectionError = DB_instance_get_xerr(handle->dbConnection);
    if (handle->connectionError.zel_error == 0)
        handle->connectionError.zel_error = rc;
}

// A record with its own coordinate reference, freed with it.
struct SvSref {
    ZE_SPATIALREFINFO rec;
    SvSref() {
        std::memset(&rec, 0, sizeof rec);
        std::memcpy(rec.tag, "SrF", 4);
    }
    ~SvSref() {
        if (rec.coordref != nullptr)
            SgCoordRefFree(rec.coordref);
    }
    int create() {
        int rc = SgCoordRefCreate(&rec.coordref);
        return rc == 0 ? 0 : ZES_map_shape_error_to_zel(rc);
    }
};

// Reads the request's record and rebuilds its coordinate system: 0, or the
// code already answered.
int svReadRecord(srvr_info* handle, SvSref& s) {
    ZES_CHANNEL* ch = handle->channel;
    int rc = s.create();
    if (rc == 0)
        rc = CH_read_spatialref(ch, &s.rec) == 0 ? 0 : ZE_NET_FAILURE;
    if (rc == 0)
        rc = ZES_rebuild_transmitted_coordsys(s.rec.coordref);
    if (rc != 0)
        clntret(ch, rc);
    return rc;
}

// Sends the entry as the client reads it: 0, or the writer's code answered.
int svWriteRecord(srvr_info* handle, ZE_SPATIALREFINFO* s) {
    int rc = ZES_prepare_coordsys_for_transmission(s->coordref);
    if (rc == 0 && CH_write_spatialref(handle->channel, s) != 0)
        rc = ZE_NET_FAILURE;
    if (rc != 0)
        clntret(handle->channel, rc);
    return rc;
}

} // namespace

int SV_spatial_ref_create(srvr_info* handle) {
    SvSref s;
    if (int rc = svReadRecord(handle, s))
        return rc;
    clear_connection_error(handle);
    int rc = handle->readOnly ? handle->readOnlyStatus
                              : DB_spatial_ref_create(handle->dbConnection, &s.rec);
    if (rc != 0 && rc != DB_SREF_EXISTS)
        srefSvXerr(handle, rc);
    if (clntret(handle->channel, rc) != 0)
        return ZE_NET_FAILURE;
    if (rc != 0 && rc != DB_SREF_EXISTS)
        return rc;
    int sent = svWriteRecord(handle, &s.rec);
    return sent != 0 ? sent : rc;
}

int SV_spatial_ref_alter(srvr_info* handle) {
    SvSref s;
    if (int rc = svReadRecord(handle, s))
        return rc;
    clear_connection_error(handle);
    int rc = handle->readOnly ? handle->readOnlyStatus
                              : DB_spatial_ref_alter(handle->dbConnection, &s.rec);
    if (rc != 0)
        srefSvXerr(handle, rc);
    return clntret(handle->channel, rc) == 0 ? rc : ZE_NET_FAILURE;
}

int SV_spatial_ref_delete(srvr_info* handle) {
    LONG srid = 0;
    if (CH_read_long(handle->channel, &srid) != 0)
        return clntret(handle->channel, ZE_NET_FAILURE);
    clear_connection_error(handle);
    int rc = handle->readOnly ? handle->readOnlyStatus
                              : DB_spatial_ref_delete(handle->dbConnection, srid);
    if (rc != 0)
        srefSvXerr(handle, rc);
    return clntret(handle->channel, rc) == 0 ? rc : ZE_NET_FAILURE;
}

int SV_spatial_ref_get_info(srvr_info* handle) {
    LONG srid = 0;
    if (CH_read_long(handle->channel, &srid) != 0)
        return clntret(handle->channel, ZE_NET_FAILURE);
    clear_connection_error(handle);
    SvSref s;
    int rc = s.create();
    if (rc == 0)
        rc = DB_spatial_ref_get_info(handle->dbConnection, srid, &s.rec);
    if (rc != 0)
        srefSvXerr(handle, rc);
    if (clntret(handle->channel, rc) != 0 || rc != 0)
        return rc;
    return svWriteRecord(handle, &s.rec);
}

int SV_spatial_ref_get_info_list(srvr_info* handle) {
    clear_connection_error(handle);
    ZE_SPATIALREFINFO* list = nullptr;
    LONG count = 0;
    int rc = DB_spatial_ref_get_info_list(handle->dbConnection, &list, &count);
    struct Free {
        ZE_SPATIALREFINFO** v;
        LONG* n;
        ~Free() { DB_spatial_ref_info_list_free(*v, *n); }
    } guard{&list, &count};
    if (rc != 0)
        srefSvXerr(handle, rc);
    ZES_CHANNEL* ch = handle->channel;
    if (clntret(ch, rc) != 0 || rc != 0)
        return rc;
    for (LONG i = 0; i < count && rc == 0; ++i)
        rc = ZES_prepare_coordsys_for_transmission(list[i].coordref);
    if (rc == 0 && (CH_write_long(ch, count) != 0 ||
                    (count > 0 && CH_write_spatialref_list(ch, list, count) != 0)))
        rc = ZE_NET_FAILURE;
    if (rc != 0)
        clntret(ch, rc);
    return rc;
}

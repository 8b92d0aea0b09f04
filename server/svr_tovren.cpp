// Shared id numbers of the instance's definitions.
#include "svr_tovren.h"

#include "shared.h"
#include "zelerror.h"

namespace {

// Shared-information items: the next layer, registration and raster column
// numbers.
enum { kNextLayer = 22, kNextRegistration = 23, kNextRasterColumn = 24 };

LONG svObtain(srvr_info* handle, int item) {
    if (handle == nullptr || handle->sharedState == nullptr)
        return ZE_INVALID_POINTER;
    // A failed draw gives a negative value, kept as the failure.
    return SM_shared_info(handle->sharedState, item);
}

} // namespace

LONG Tovren_Layer_Obtain_Number(srvr_info* handle) {
    return svObtain(handle, kNextLayer);
}

LONG Tovren_Registry_Obtain_Number(srvr_info* handle) {
    return svObtain(handle, kNextRegistration);
}

LONG Tovren_RasterColumn_Obtain_Number(srvr_info* handle) {
    return svObtain(handle, kNextRasterColumn);
}

int Tovren_Layer_Release_Number(srvr_info* handle, LONG id) {
    return handle != nullptr ? SM_return_layer_id(handle->sharedState, id) : ZE_INVALID_POINTER;
}

int Tovren_Registry_Release_Number(srvr_info* handle, LONG id) {
    return handle != nullptr ? SM_return_registration_id(handle->sharedState, id)
                             : ZE_INVALID_POINTER;
}

int Tovren_RasterColumn_Release_Number(srvr_info* handle, LONG id) {
    return handle != nullptr ? SM_return_rastercolumn_id(handle->sharedState, id)
                             : ZE_INVALID_POINTER;
}

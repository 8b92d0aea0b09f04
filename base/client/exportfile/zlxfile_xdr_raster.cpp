// The raster value of an export record: the raster attribute with its bands
// and pyramid tiles after the last column of a row. Until the raster values
// are coded, a record with a raster value is refused.
#include "zlxcodec.h"
#include "zlxcodes.h"

int ZES_zlxfile_XDR_write_rasterattr(ZE_ZLXINFO* options, ZE_RASTERATTR* raster) {
    (void)options;
    (void)raster;
    return ZLX_E_UNSUPPORTED;
}

int ZES_zlxfile_XDR_read_rasterattr(ZE_ZLXINFO* options, ZE_RASTERATTR* raster) {
    (void)options;
    (void)raster;
    return ZLX_E_UNSUPPORTED;
}

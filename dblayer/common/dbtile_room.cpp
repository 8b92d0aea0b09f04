#include "dbtile_room.h"

#include "zeldb_codes.h"
#include "zelerrlog.h"
#include "zelwstr.h"

int db_refuse_long_tile(ZE_ERRORW* error, ZE_ERRLOG* log, uint32_t length, int32_t room,
                        const char* context) {
    error->zel_error = DB_RASTER_BUFFER_TOO_SMALL;
    error->ext_error = 0;
    if (length > 0)
        ZES_wsprintf(error->err_msg1, ZE_ERR_MSG1_LEN,
                     "A stored tile of %u bytes is longer than the %d bytes read of it", length,
                     int(room));
    else
        ZES_wsprintf(error->err_msg1, ZE_ERR_MSG1_LEN,
                     "A stored tile is longer than the %d bytes read of it", int(room));
    error->err_msg2[0] = 0;
    ZES_print_zelerr(log, 0, "\nError: %s\n       stored tile of %u bytes, room for %d\n", context,
                     length, int(room));
    return DB_RASTER_BUFFER_TOO_SMALL;
}

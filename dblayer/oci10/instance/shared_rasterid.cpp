// Raster and band ids of a raster column, drawn from the column's two
// sequences one id a draw (no block is kept): every server of the instance
// that loads into one column gets ids of its own, where the largest id in
// use plus one would hand the same id to two loaders whose rows are not
// committed yet. A missing sequence is made by the column's owner, one
// above the largest id in use.
#include <cstdint>

#include "dbinstance_io.h"
#include "dbs_sequence.h"
#include "shared.h"
#include "zeldb_raster.h"
#include "zelerrlog.h"
#include "zelerror.h"
#include "zelrecdefs.h"
#include "zelwstr.h"

namespace {

constexpr int kNoId = -1;

bool ownsColumn(SharedStateHandle* h, const ZE_RASCOLINFO& column) {
    WCHAR user[DB_NAME_UNITS + 3] = {0};
    if (DB_instance_get_current_user(h->connection, user) != 0)
        return false;
    return ZES_wstrcasecmp(user, column.owner) == 0;
}

int drawId(SharedStateHandle* h, const ZE_RASCOLINFO* column, int kind, LONG* id_out) {
    if (h == nullptr || h->connection == nullptr || column == nullptr || id_out == nullptr)
        return ZE_INVALID_POINTER;
    *id_out = 0;
    WCHAR name[DBS_SEQUENCE_NAME_UNITS] = {0};
    int rc = DBS_rastercolumn_make_sequence_name(h->connection, column->owner,
                                                 static_cast<uint32_t>(column->id), kind, name);
    if (rc != 0)
        return rc;
    uint32_t id = 0;
    rc = DBS_sequence_get_nextval(h->connection, name, &id);
    if (rc == DBS_SEQUENCE_NOT_FOUND && ownsColumn(h, *column)) {
        LONG largest = 0;
        rc = kind == DBS_RASTER_IDS ? DB_raster_get_max_id(h->connection, column->id, &largest)
                                    : DB_rasterband_get_max_id(h->connection, column->id, &largest);
        if (rc != 0)
            return rc;
        if (largest < 0 || largest >= INT32_MAX)
            return kNoId;
        uint32_t start = static_cast<uint32_t>(largest) + 1;
        if (kind == DBS_RASTER_IDS && column->minimum_id > 0 &&
            static_cast<uint32_t>(column->minimum_id) > start)
            start = static_cast<uint32_t>(column->minimum_id);
        rc = DBS_sequence_create(h->connection, name, start, 1, INT32_MAX, 0,
                                 DBS_SEQUENCE_DEFAULT_CACHE);
        if (rc == DBS_SEQUENCE_EXISTS) // another server of the owner made it first
            rc = 0;
        if (rc == 0)
            rc = DBS_sequence_get_nextval(h->connection, name, &id);
    }
    if (rc == 0 && id > 0 && id <= static_cast<uint32_t>(INT32_MAX)) {
        *id_out = static_cast<LONG>(id);
        return 0;
    }
    ZES_print_zelerr(h->error_log, 0,
                     kind == DBS_RASTER_IDS
                         ? "No raster id sequence exists for rastercolumn %U.%U.%U (%d).\n"
                         : "No raster band id sequence exists for rastercolumn %U.%U.%U (%d).\n",
                     column->database, column->owner, column->table, static_cast<int>(column->id));
    return kNoId;
}

} // namespace

int SM_raster_get_id(SharedStateHandle* handle, const ZE_RASCOLINFO* raster_column, LONG* id_out) {
    return drawId(handle, raster_column, DBS_RASTER_IDS, id_out);
}

int SM_rasterband_get_id(SharedStateHandle* handle, const ZE_RASCOLINFO* raster_column,
                         LONG* id_out) {
    return drawId(handle, raster_column, DBS_BAND_IDS, id_out);
}

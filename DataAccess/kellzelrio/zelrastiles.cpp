/*
 * Takes a stream through query, execute, fetch and tile request for the raster of one row, then
 * hands its tiles out one per call. The stream belongs to the caller, and zelNextRasterTile relies
 * on zelSelectRasterTiles having returned 0 on that same stream.
 */
#include "zelrastiles.h"

#include <cstdlib>
#include <string>

#include "CZelRasterDatasetImpl.h"
#include "ZelRasterRowImpl.h"
#include "zel.h"
#include "zel_raster.h"
#include "zelstreamscope.h"

void zelFreeBlockBuffer(void* buffer) {
    std::free(buffer);
}

int zelSelectRasterTiles(ZE_STREAM stream, CZelRasterDatasetImpl& dataset,
                         const ZelRasterRowImpl& row, ZE_RASCONSTRAINT* constraint,
                         const char*& failedCall) {
    // The name is set ahead of each call, so a nonzero code can be matched with the call that gave
    // it. After success it still holds the last name, so only the return value tells the outcome.
    failedCall = "ZE_sql_construct_alloc";
    ZelQueryScope query(1);
    if (query.status() != 0)
        return query.status();
    query.setTable(0, dataset.getTableName());
    const COruUString& column = dataset.getRasterColumnName();
    // The column is a name the engine described; the id is a number.
    std::u16string where(reinterpret_cast<const char16_t*>(column.getBuffer()),
                         static_cast<size_t>(column.length()));
    // A column RASTER and raster id 7 give the condition "RASTER=7".
    const std::string id = "=" + std::to_string(row.getRasterID());
    where.append(id.begin(), id.end());
    query.setWhere(where);
    const WCHAR* columns[] = {column.getBuffer()};
    failedCall = "ZE_stream_query";
    int rc = ZE_stream_queryW(stream, 1, columns, query.get());
    if (rc == 0) {
        failedCall = "ZE_stream_execute";
        rc = ZE_stream_execute(stream);
    }
    if (rc == 0) {
        failedCall = "ZE_stream_fetch";
        rc = ZE_stream_fetch(stream);
    }
    if (rc == 0) {
        failedCall = "ZE_stream_query_raster_tile";
        rc = ZE_stream_query_raster_tile(stream, constraint);
    }
    return rc;
}

int zelNextRasterTile(ZE_STREAM stream, ZE_RASTILEINFO* tile) {
    return ZE_stream_get_raster_tile(stream, tile);
}

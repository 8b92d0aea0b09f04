#pragma once

class CZelRasterDatasetImpl;
class ZelRasterRowImpl;
struct ZE_RASCONSTRAINT;
struct ZE_RASTILEINFO;
struct _ZE_StreamRecord;

// The largest block a raster stream hands out, in bytes.
constexpr long long kZelMaxBlockBytes = 1LL << 30;
// Frees a block buffer of a raster stream (made with malloc).
void zelFreeBlockBuffer(void* buffer);

// Starts the tile query of one raster on an open engine stream: the
// raster's row of the dataset's table selected by its raster id (the raster
// column alone), fetched, and its tiles asked for under the constraint.
// 0, or the engine code with the name of the failed call in `failedCall`.
int zelSelectRasterTiles(_ZE_StreamRecord* stream, CZelRasterDatasetImpl& dataset,
                         const ZelRasterRowImpl& row, ZE_RASCONSTRAINT* constraint,
                         const char*& failedCall);
// The next tile of the query into `tile`; nonzero when none is left or the
// reading failed.
int zelNextRasterTile(_ZE_StreamRecord* stream, ZE_RASTILEINFO* tile);

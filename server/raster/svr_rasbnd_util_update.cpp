// Raster update on the server. See svr_rasbnd_util_update.h.
#include "svr_rasbnd_util_update.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "rascodec.h"
#include "svr_info.h"
#include "svr_insert.h"
#include "svr_raster.h"
#include "svr_state_select.h"
#include "zelchanl.h"
#include "zelcheck.h"
#include "zeldb.h"
#include "zelerror.h"
#include "zelschema.h"

namespace {

// The negative values travel as thrown ints or through throwExtendedError. The others are a mosaic
// mode, a flag bit and a shift into the attribute flags, where 0x20 >> 5 gives interleave 1.
enum : int32_t {
    kNoRowsUpdated = -1005, // "No rows were updated"
    kNoSuchRaster = -235,   // "The specified raster does not exist"
    kNoSuchBand = -233,     // "The specified raster band does not exist"
    kMosaicRefused = -303,  // "Image mosaicking is not allowed"
    kMosaicDelete = 2,
    kRasbndUtilUpdateAttrSkipLevelOne = 0x1,
    kRasbndUtilUpdateAttrStoredInterleaveShift = 5,
};

srvr_info* rasbndUtilUpdateOwnerOf(_SV_StreamRecord* s) {
    return s->owner;
}

// The cast to unsigned matters to the callers that shift: a set top bit then moves down as a plain
// bit instead of spreading as a sign.
ULONG flagsOf(const ZE_RASBANDINFO& b) {
    return static_cast<ULONG>(b.values[ZE_RASBAND_FLAGS]);
}

// The upper 16 bits of the flags word are the highest pyramid level and the lower 16 are the flag
// bits, so 0x00030001 means level 3 with flag 1 set.
long rasbndUtilUpdateMaxLevelOf(const ZE_RASBANDINFO& b) {
    return static_cast<long>(flagsOf(b) >> 16);
}

// Bits 8 and 9 of the types word. With pixelTypeOf taking everything from bit 16 up, 0x00030100
// reads as interleave 1 and pixel type 3.
long interleaveOf(const ZE_RASBANDINFO& b) {
    return static_cast<long>((static_cast<ULONG>(b.values[ZE_RASBAND_TYPES]) >> 8) & 0x3u);
}

long pixelTypeOf(const ZE_RASBANDINFO& b) {
    return static_cast<long>(static_cast<ULONG>(b.values[ZE_RASBAND_TYPES]) >> 16);
}

// The envelope runs from the first cell's centre to the last one's, so there is one interval fewer
// than cells: 0 to 90 over 10 columns is a cell of 10. A single column has no interval and gives
// 0, which callers must test before dividing.
double cellWidth(const ZE_ENVELOPE& e, long width) {
    return width > 1 ? (e.maxx - e.minx) / double(width - 1) : 0.0;
}

double cellHeight(const ZE_ENVELOPE& e, long height) {
    return height > 1 ? (e.maxy - e.miny) / double(height - 1) : 0.0;
}

// Turns a return code into a thrown int, which runUpdate catches and returns. Members call it as
// ::check because the class has a check() of its own that would hide it.
void check(int rc) {
    if (rc != 0)
        throw rc;
}

} // namespace

RasterUpdate::RasterUpdate(_SV_StreamRecord* stream, bool row_update)
    : RasterInsert(stream, true), m_rowUpdate(row_update) {}

RasterUpdate::~RasterUpdate() = default;

// True when the client set a maximum level but sent no image. The two sizes are tested as a sum,
// so with sizes of zero or more both have to be zero.
bool RasterUpdate::pyramidOnlyAttribute() const {
    return m_attr.max_level_set != 0 && m_attr.image_width + m_attr.image_height == 0;
}

// The reader is a pointer to a RasterInsert member function, called on this object. When none is
// set no tile is read and the call simply returns.
void RasterUpdate::readBaseTiles(ZE_RASBANDINFO* band) {
    const TileReader reader = m_tileReader;
    if (reader != nullptr)
        (static_cast<RasterInsert&>(*this).*reader)(band);
}

// ---- Choosing the kind -------------------------------------------------------------------

void RasterUpdate::run() {
    // The attributes decide which kind of update runs, so they are read before any of the tests
    // below.
    readRasterAttr();
    // Until the band list the client takes the request's status as the
    // answer of a failure (in place of the band count).
    m_channelState = ZEL_RAS_STATE_IDLE;
    // GeoRaster columns branch off before the raster id lookup, since each of their operations
    // passes the row to the database layer itself.
    if (m_geoRaster) {
        if (pyramidOnlyAttribute()) {
            m_channelState = ZEL_RAS_STATE_IDLE;
            georPyramidOperationImp();
        } else if (mosaicMode() == 0) {
            georUpdateOperationImp();
        } else {
            georMosaicOperationImp();
        }
        return;
    }
    if (pyramidOnlyAttribute())
        m_channelState = ZEL_RAS_STATE_IDLE;
    SvEditStream* e = m_stream->edit;
    LONG raster_id = 0;
    _DB_StateSelect edit_state{};
    // The selection may point into edit_state, so that local has to stay alive until the query
    // below has used it.
    const _DB_StateSelect* selection = editSelection(&edit_state);
    int rc = DB_stream_query_raster_id(
        m_stream->dbStream, e != nullptr ? &e->registration : nullptr, selection, nullptr,
        e != nullptr ? &e->row : nullptr, m_rowUpdate ? 1 : 0, &raster_id);
    // Seen from an update, a row whose raster cannot be found is a row that was not updated, and
    // the client gets that code instead.
    if (rc == kNoSuchRaster)
        rc = kNoRowsUpdated;
    ::check(rc);
    // The row was found but holds no raster yet, so there are no old bands to keep or restore and
    // the update works as an insert.
    if (raster_id == 0) {
        updateNullOperationImp();
        return;
    }
    m_rasterId = raster_id;
    ZE_RASBANDINFO* list = nullptr;
    LONG count = 0;
    rc = DB_rasterband_get_info_list(rasbndUtilUpdateOwnerOf(m_stream)->dbConnection, m_column.id,
                                     raster_id, &list, &count);
    // The object takes ownership of the list only when the call succeeded and returned bands;
    // otherwise it is freed here. The return code is checked after this block so that a failure
    // does not leak the list.
    if (rc == 0 && count > 0) {
        std::free(m_oldBands);
        m_oldBands = list;
        m_oldBandCount = count;
    } else {
        std::free(list);
    }
    ::check(rc);
    isRasterValueNull();
    // The pyramid-only test comes before the mosaic test, so an attribute without an image builds
    // pyramids whatever its mosaic mode says.
    if (pyramidOnlyAttribute())
        pyramidOperationImp();
    else if (mosaicMode() != 0)
        mosaicOperationImp();
    else
        updateOperationImp();
}

// A versioned edit reads the row as its edit state sees it: the stream's
// state selection, or one of the edit state made in *scratch.
const _DB_StateSelect* RasterUpdate::editSelection(_DB_StateSelect* scratch) const {
    const _DB_StateSelect* selection = state_select_of(m_stream);
    const SvEditStream* e = m_stream->edit;
    // A selection whose state id is 0 counts as no selection, so a versioned edit still falls back
    // to its own edit state. The result can be null for an unversioned row, or can point at
    // *scratch, which the caller must keep alive.
    if (e != nullptr && isVersioned() &&
        (selection == nullptr || selection->source_state_id == 0)) {
        scratch->select_type = SV_SELECT_SOURCE;
        scratch->source_state_id = e->editState.state_id;
        scratch->source_lineage_name = e->editState.lineage_name;
        scratch->layer_table_index = -1;
        selection = scratch;
    }
    return selection;
}

// Each operation stores the step that undoes it before its first change to the database, so a
// failure halfway is covered. Without a stored step there is nothing to undo.
void RasterUpdate::rollback() {
    if (m_rollbackStep == nullptr)
        return;
    (this->*m_rollbackStep)();
}

// The commit step removes what was kept for a rollback. An operation that kept nothing leaves the
// pointer null.
void RasterUpdate::commit() {
    if (m_commitStep == nullptr)
        return;
    (this->*m_commitStep)();
}

// ---- Replacing update --------------------------------------------------------------------

void RasterUpdate::updateOperationImp() {
    // Runs before the steps are installed and before any band is dropped, so if it throws the
    // stored raster is still untouched.
    check();
    m_rollbackStep = &RasterUpdate::updateOperationRollback;
    m_commitStep = &RasterUpdate::updateOperationCommit;
    srvr_info* h = rasbndUtilUpdateOwnerOf(m_stream);
    // Only the link between the raster and its old bands is cut here. The band definitions stay
    // until updateOperationCommit, which is what lets the rollback attach the same band ids again.
    for (int32_t i = 0; i < m_oldBandCount; ++i)
        ::check(SV_raster_row_drop_band(h, m_column.id, m_oldBands[i].values[ZE_RASBAND_ID],
                                        m_rasterId));
    createBands(m_rasterId);
    // Counted once createBands has returned; the rollback deletes this many new definitions.
    m_createdBands = m_bandCount;
    setRasterValue(m_rasterColumnIndex);
    writeRasterBandList();
    // Level 0 has to be complete before buildPyramid runs, because the higher levels are made from
    // it.
    readBaseTiles(&m_newBands[0]);
    buildPyramid();
}

// Deletes the new band definitions first and then attaches the old bands to the raster again. A
// failing call throws and ends the step where it stands.
void RasterUpdate::updateOperationRollback() {
    srvr_info* h = rasbndUtilUpdateOwnerOf(m_stream);
    for (int32_t i = 0; i < m_createdBands && m_newBands != nullptr; ++i)
        ::check(DB_rasterband_def_delete(h->dbConnection, &m_newBands[i]));
    for (int32_t i = 0; i < m_oldBandCount; ++i)
        ::check(SV_raster_row_add_band(h, m_column.id, m_oldBands[i].values[ZE_RASBAND_ID],
                                       m_rasterId));
}

// The replaced bands' definitions go only now, when the row's update stands and no rollback can
// ask for them.
void RasterUpdate::updateOperationCommit() {
    srvr_info* h = rasbndUtilUpdateOwnerOf(m_stream);
    for (int32_t i = 0; i < m_oldBandCount; ++i)
        ::check(DB_rasterband_def_delete(h->dbConnection, &m_oldBands[i]));
}

// ---- Null update: an insert inside the update --------------------------------------------

void RasterUpdate::updateNullOperationImp() {
    check();
    // With no earlier raster, undoing means removing what was inserted, so the insert's own
    // rollback is used and there is nothing left to clean up at commit.
    m_rollbackStep = &RasterUpdate::insertRollback;
    m_commitStep = nullptr;
    createRaster();
    setRasterValue(m_rasterColumnIndex);
    writeRasterBandList();
    readBaseTiles(&m_newBands[0]);
    buildPyramid();
}

// ---- Pyramid-only update -----------------------------------------------------------------

void RasterUpdate::pyramidOperationImp() {
    // Passed on to the caller by runUpdate through its pyramid_only argument.
    m_pyramidOnly = true;
    // A raster whose bands were all dropped has nothing to build from.
    if (m_oldBandCount <= 0)
        throw int(kNoSuchBand);
    // Installed before alterBands, which already rewrites band rows and hides old pyramid levels.
    m_rollbackStep = &RasterUpdate::pyramidOperationRollback;
    m_commitStep = &RasterUpdate::pyramidOperationCommit;
    alterBands();
    setRasterValue(m_rasterColumnIndex);
    buildPyramid();
}

void RasterUpdate::pyramidOperationRollback() {
    // The levels the build wrote go, the hidden ones come back, and the old
    // definitions return, whether or not levels were hidden: levels built
    // above the old maximum have no hidden twin to tell them apart.
    const bool hidden = m_savedFirstLevel != 0 && m_savedLastLevel != 0;
    srvr_info* h = rasbndUtilUpdateOwnerOf(m_stream);
    ZelRasterBand view;
    // The old and new records are paired by index, and the loop stops at the shorter of the two
    // lists.
    for (int32_t i = 0; i < m_bandCount && i < m_oldBandCount; ++i) {
        // The build starts from m_pyramidStartLevel and writes the levels above it. With a start
        // of 2 and a new maximum of 5, levels 3 to 5 are deleted; a negative start, or one already
        // at the maximum, deletes none.
        const long first = m_pyramidStartLevel + 1;
        if (m_pyramidStartLevel >= 0 && first <= rasbndUtilUpdateMaxLevelOf(m_newBands[i])) {
            view.setHandle(&m_newBands[i]);
            const ENVELOPE blocks = *view.getBlockExtentByLevel(first);
            ::check(DB_rasterband_delete_pyramid(h->dbConnection, &m_newBands[i], &blocks, first,
                                                 rasbndUtilUpdateMaxLevelOf(m_newBands[i]), 1));
        }
        // Comes after the delete because the hidden levels can carry the same numbers as the ones
        // just built. Restoring first would leave two sets of tiles for one level.
        if (hidden) {
            view.setHandle(&m_oldBands[i]);
            const ENVELOPE saved = *view.getBlockExtentByLevel(m_savedFirstLevel);
            ::check(DB_rasterband_restore_pyramid(h->dbConnection, &m_oldBands[i], &saved,
                                                  m_savedFirstLevel, m_savedLastLevel));
        }
        ::check(SV_rasterband_row_alter(h, &m_oldBands[i]));
    }
}

// Removes the hidden old levels for good. The last argument of the delete is 0 here and 1 in the
// rollback, which removes the newly built levels instead. A saved level of 0 means none were
// hidden, as level 0 is the base and not a pyramid level.
void RasterUpdate::pyramidOperationCommit() {
    if (m_savedFirstLevel == 0 || m_savedLastLevel == 0)
        return;
    srvr_info* h = rasbndUtilUpdateOwnerOf(m_stream);
    ZelRasterBand view;
    for (int32_t i = 0; i < m_oldBandCount; ++i) {
        view.setHandle(&m_oldBands[i]);
        const ENVELOPE saved = *view.getBlockExtentByLevel(m_savedFirstLevel);
        ::check(DB_rasterband_delete_pyramid(h->dbConnection, &m_oldBands[i], &saved,
                                             m_savedFirstLevel, m_savedLastLevel, 0));
    }
}

// ---- GeoRaster columns -------------------------------------------------------------------

void RasterUpdate::georUpdateOperationImp() {
    // Outside a state the base row's raster leaves with the row's update
    // (the column's trigger removes its blocks): the versions of the states
    // that hold it keep a copy.
    SvEditStream* e = m_stream->edit;
    if (e != nullptr && !isVersioned() && (e->registration.flags & sv_edit::kRegMultiversion) != 0)
        ::check(DB_geor_copy_for_versions(m_stream->dbStream, &e->registration, &e->row, &m_column,
                                          m_rowUpdate ? 1 : 0));
    // The old bands are not listed or detached as in updateOperationImp; a new raster is created
    // and its id goes into the row.
    createRaster();
    setRasterValue(m_rasterColumnIndex);
    writeRasterBandList();
    readBaseTiles(&m_newBands[0]);
    // Pushes out tiles still waiting in the buffer. No pyramid is built here, so nothing later in
    // this operation would do it.
    flushTileBuffer(true);
}

void RasterUpdate::georPyramidOperationImp() {
    m_pyramidOnly = true;
    // Refused before the database call, so the stored raster object has not been changed when this
    // throws.
    if ((m_attr.flags & kRasbndUtilUpdateAttrSkipLevelOne) != 0)
        throwExtendedError(ZEL_RAS_BAD_VALUE,
                           "Skipping level 1 pyramid not supported for SDO_GEORASTER.");
    // The pyramid is the database's, built or removed in the raster object.
    SvEditStream* e = m_stream->edit;
    const int rc = DB_geor_update_pyramid(
        m_stream->dbStream, e != nullptr ? &e->registration : nullptr,
        e != nullptr ? &e->row : nullptr, &m_column, &m_attr, m_rowUpdate ? 1 : 0);
    if (rc != 0)
        throw rc;
}

// The rows' raster objects keep their raster id through a mosaic, so the
// column's trigger keeps their blocks; what the mosaic displaces is hidden
// by the database layer under the negated raster id until the steps below.
// In a state of a multiversioned table the mosaic edits the version's own
// copy of the raster (a new raster id the version's row then takes): the
// raster the version held stays whole for the other states and the base.
void RasterUpdate::georMosaicOperationImp() {
    m_channelState = ZEL_RAS_STATE_IDLE;
    srvr_info* h = rasbndUtilUpdateOwnerOf(m_stream);
    SvEditStream* e = m_stream->edit;
    LONG raster_id = 0;
    ZE_RASBANDINFO* list = nullptr;
    LONG count = 0;
    _DB_StateSelect edit_state{};
    // Stays null for an unversioned row, and that is also how m_georCopy is decided below: a
    // selection means the mosaic works on a version's own copy.
    const _DB_StateSelect* selection = isVersioned() ? editSelection(&edit_state) : nullptr;
    int rc =
        DB_geor_query_update_raster(m_stream->dbStream, e != nullptr ? &e->registration : nullptr,
                                    selection, e != nullptr ? &e->row : nullptr, &m_column,
                                    m_rowUpdate ? 1 : 0, &raster_id, &list, &count);
    if (rc == kNoSuchRaster)
        rc = kNoRowsUpdated;
    // One branch serves two cases. On an error the list is freed and ::check throws; with a return
    // code of 0 and no raster the check passes and the incoming image is stored by the plain
    // update.
    if (rc != 0 || raster_id == 0) {
        std::free(list);
        ::check(rc);
        // A row without a raster takes the incoming one as it is.
        georUpdateOperationImp();
        return;
    }
    // The list now belongs to the object, and the band records held before are released first.
    std::free(m_oldBands);
    m_oldBands = list;
    m_oldBandCount = count;
    m_rasterId = raster_id;
    // A state's copy goes again if the mosaic or the row's write fails.
    m_georCopy = selection != nullptr;
    // The prerequisites below can throw, and by then a version's copy has to be removed again. For
    // a raster edited in place nothing has changed yet, so its rollback step waits until after
    // georAlterBands.
    if (m_georCopy)
        m_rollbackStep = &RasterUpdate::georMosaicRollback;
    checkMosaicPrerequisites();
    // The client codes its tiles as the band list says, which is the old
    // raster's compression: stored blocks are decoded and coded again only
    // where a merge needs them.
    const int compression =
        raspix::compression(static_cast<ULONG>(m_oldBands[0].values[ZE_RASBAND_TYPES]));
    // Decides in georReblockStoredTiles whether blocks go through the codec, and in
    // readTilesMerging whether a mask is made for tiles that arrive without one.
    m_georCompressed = compression != 0;
    // Works out the grown size and the block shifts in memory only, so if it refuses the mosaic no
    // stored block has moved.
    georAlterBands();
    m_rollbackStep = &RasterUpdate::georMosaicRollback;
    m_commitStep = &RasterUpdate::georMosaicCommit;
    // When the raster grows by whole blocks the stored ones only need new row and column numbers.
    // Otherwise they are set aside under the negated raster id and cut again, which costs reading
    // and writing every one.
    if (m_reblock) {
        ::check(DB_geor_set_aside_blocks(h->dbConnection, m_column.id, m_rasterId));
        // Set only after the call succeeded, so that the rollback does not try to bring back
        // blocks that were never set aside.
        m_reblocked = true;
    } else {
        ::check(DB_geor_move_blocks(h->dbConnection, m_column.id, m_rasterId, m_shiftRows,
                                    m_shiftColumns));
    }
    // From here the rollback has block changes to undo; while this is false it returns early for a
    // raster edited in place.
    m_blocksMoved = true;
    // The pyramid no longer matches level 0: the metadata written with the
    // row names none, as after any GeoRaster update.
    ::check(DB_geor_hide_pyramid(h->dbConnection, m_column.id, m_rasterId));
    // Has to finish before readTilesMerging, which looks up stored tiles in the new block grid.
    if (m_reblock)
        georReblockStoredTiles();
    // The row's metadata says the blocks' compression, which is the old
    // raster's (the quality the client codes with, the attribute's).
    m_attr.compression = static_cast<LONG>((static_cast<ULONG>(m_attr.compression) & 0xFFFF0000u) |
                                           static_cast<ULONG>(compression));
    // The row is written after the attribute took the old raster's compression into its lower 16
    // bits; the upper 16 bits, the quality, are still the client's.
    setRasterValue(m_rasterColumnIndex);
    writeRasterBandList();
    readTilesMerging(&m_newBands[0]);
    flushTileBuffer(true);
}

// Example with cells of size 1 and blocks of 64: an old raster over x 0 to 99 and an image over
// -30 to 49 give a union of -30 to 99. The width is 130 and left is 30, not a multiple of 64, so
// the blocks are cut again. An image starting at -64 gives left 64, a shift of one block column.
void RasterUpdate::georAlterBands() {
    const ZE_RASBANDINFO& first = m_oldBands[0];
    ZelRasterBand old_view(&m_oldBands[0]);
    const ZE_ENVELOPE u = old_view.unions(m_attr.envelope);
    const double w = cellWidth(first.envelope, first.values[ZE_RASBAND_WIDTH]);
    const double hgt = cellHeight(first.envelope, first.values[ZE_RASBAND_HEIGHT]);
    // Written as a negated comparison so that NaN is refused too. A raster one cell wide or high
    // has a size of 0 and ends here, before the divisions below.
    if (!(w > 0) || !(hgt > 0))
        throwExtendedError(kMosaicRefused, "Different pixel/cell size.");
    // Adding 0.5 before truncating rounds to whole intervals, which absorbs small floating-point
    // errors in the envelopes. The final 1 turns intervals into cells.
    const LONG width = static_cast<LONG>(std::trunc((u.maxx - u.minx) / w + 0.5)) + 1;
    const LONG height = static_cast<LONG>(std::trunc((u.maxy - u.miny) / hgt + 0.5)) + 1;
    // Cells the union adds to the left of and above the old raster. Rows count downwards from
    // maxy, which is why the vertical distance is taken from the top edge.
    const long left = std::lround((first.envelope.minx - u.minx) / w);
    const long up = std::lround((u.maxy - first.envelope.maxy) / hgt);
    // A block size of zero or less is taken as 1, so the remainders and divisions below stay
    // defined.
    const long bw =
        first.values[ZE_RASBAND_BLOCK_WIDTH] > 0 ? first.values[ZE_RASBAND_BLOCK_WIDTH] : 1;
    const long bh =
        first.values[ZE_RASBAND_BLOCK_HEIGHT] > 0 ? first.values[ZE_RASBAND_BLOCK_HEIGHT] : 1;
    // A GeoRaster's blocks count from its upper left cell: growing by whole
    // blocks moves them, by part of a block cuts them again.
    m_reblock = left % bw != 0 || up % bh != 0;
    m_shiftPixelsLeft = left;
    m_shiftPixelsUp = up;
    // Column and row of the image's upper left cell within the grown raster. maskFromImageExtent
    // uses them to tell image cells from filler.
    m_inColumn = std::lround((m_attr.envelope.minx - u.minx) / w);
    m_inRow = std::lround((u.maxy - m_attr.envelope.maxy) / hgt);
    // Left at 0 when the blocks are cut again, because then the blocks are rewritten at their new
    // places and not renumbered.
    m_shiftColumns = m_reblock ? 0 : static_cast<LONG>(left / bw);
    m_shiftRows = m_reblock ? 0 : static_cast<LONG>(up / bh);
    allocateNewBands();
    for (int32_t i = 0; i < m_oldBandCount; ++i) {
        ZE_RASBANDINFO& b = m_newBands[i];
        b = m_oldBands[i];
        // Every band takes its size and envelope from the first one, so the bands of the raster
        // keep a common grid.
        b.values[ZE_RASBAND_WIDTH] = width;
        b.values[ZE_RASBAND_HEIGHT] = height;
        b.envelope = u;
        b.origin_x = u.minx;
        b.origin_y = u.maxy;
        // Keeping only the lower 16 bits sets the maximum level to 0, which matches the pyramid
        // about to be hidden. The statistics flag goes as well, since the old statistics do not
        // cover the added cells.
        ULONG flags = flagsOf(b) & 0xFFFFu;
        flags &= ~(ZEL_BAND_STATS | ZEL_BAND_AUTO_LEVEL);
        b.values[ZE_RASBAND_FLAGS] = static_cast<LONG>(flags);
        b.raster_id = m_rasterId;
        b.column_id = m_column.id;
    }
    ZelRasterBand view(&m_newBands[0]);
    // The old raster's area in blocks of the new grid. The rollback needs it to tell the old
    // raster's blocks from those the mosaic added around them.
    m_oldBlocks = *view.getBlockExtentByLevel(first.envelope, 0);
    m_blockBytes =
        tarnex::ZelRasterTile(m_newBands[0], &rasbndUtilUpdateOwnerOf(m_stream)->errorLog)
            .dataBytes();
}

namespace {

// Copies count pixels of bpp bits from pixel index from of src to pixel
// index to of dst (bits packed from the high bit, as the tiles hold them).
void copyPixels(unsigned char* dst, long to, const unsigned char* src, long from, long count,
                long bpp) {
    // Whole-byte pixels can be copied in one go. The source and destination must not overlap.
    if (bpp % 8 == 0) {
        const size_t b = static_cast<size_t>(bpp / 8);
        std::memcpy(dst + static_cast<size_t>(to) * b, src + static_cast<size_t>(from) * b,
                    static_cast<size_t>(count) * b);
        return;
    }
    for (long k = 0; k < count; ++k)
        for (long bit = 0; bit < bpp; ++bit) {
            // Bits are numbered from the high end of each byte: for 4-bit pixels, pixel 1 begins
            // at bit 4, whose mask is 0x08. Each target bit is either set or cleared, so old
            // contents do not show through and neighbouring pixels keep theirs.
            const long s = (from + k) * bpp + bit, d = (to + k) * bpp + bit;
            const unsigned char sm = static_cast<unsigned char>(0x80u >> (s % 8));
            const unsigned char dm = static_cast<unsigned char>(0x80u >> (d % 8));
            if ((src[s / 8] & sm) != 0)
                dst[d / 8] = static_cast<unsigned char>(dst[d / 8] | dm);
            else
                dst[d / 8] = static_cast<unsigned char>(dst[d / 8] & ~dm);
        }
}

} // namespace

// Reads the blocks set aside under the negated raster id and writes them to the new grid under the
// real id. With blocks of 64, left 30 and an old width of 100, new column 1 takes 30 cells from
// column 34 of old block 0 and then 34 cells from the start of old block 1.
void RasterUpdate::georReblockStoredTiles() {
    const ZE_RASBANDINFO& old = m_oldBands[0];
    const long bw = old.values[ZE_RASBAND_BLOCK_WIDTH] > 0 ? old.values[ZE_RASBAND_BLOCK_WIDTH] : 1;
    const long bh =
        old.values[ZE_RASBAND_BLOCK_HEIGHT] > 0 ? old.values[ZE_RASBAND_BLOCK_HEIGHT] : 1;
    const long old_w = old.values[ZE_RASBAND_WIDTH], old_h = old.values[ZE_RASBAND_HEIGHT];
    if (old_w <= 0 || old_h <= 0)
        return;
    tarnex::ZelRasterTile codec(m_newBands[0], &rasbndUtilUpdateOwnerOf(m_stream)->errorLog);
    const long data_bytes = codec.dataBytes();
    const long zip = codec.zipSize();
    const long pixels = bw * bh;
    long bpp = codec.bitsPerPixel();
    // Falls back on the tile's size when the codec's figure is not positive or would need more
    // room than the tile has. A 512-byte tile of 4096 pixels then gives 1 bit per pixel. If even
    // that comes to 0, the data cannot be cut and the next test throws.
    if (bpp <= 0 || bpp * pixels > data_bytes * 8)
        bpp = data_bytes * 8 / pixels;
    if (bpp <= 0)
        throw int(ZEL_RAS_INVALID_DATA);
    // Rounded up so a partly filled last block counts: 100 cells in blocks of 64 make 2 columns.
    const long old_columns = (old_w + bw - 1) / bw, old_rows = (old_h + bh - 1) / bh;
    const long left = m_shiftPixelsLeft, up = m_shiftPixelsUp;
    // Only new blocks that old cells fall into are visited. With left 30, width 100 and blocks of
    // 64 these are columns 0 to 129 / 64 = 2.
    const long first_row = up / bh, last_row = (up + old_h - 1) / bh;
    const long first_column = left / bw, last_column = (left + old_w - 1) / bw;
    _DB_StreamRecord* db = m_stream->dbStream;
    ZE_RASTILEINFO record;
    std::memset(&record, 0, sizeof record);
    unsigned char* room = tileDataInit(&record, static_cast<int>(zip));
    // Sized for the larger of the two lengths, because a decoded tile can have a mask behind its
    // pixel data.
    std::vector<unsigned char> decoded(
        static_cast<size_t>(codec.tileBytes() > data_bytes ? codec.tileBytes() : data_bytes));
    std::vector<unsigned char> block(static_cast<size_t>(data_bytes));
    for (int32_t b = 0; b < m_oldBandCount; ++b) {
        // Blocks are addressed by band numbers starting at 1, while the record array starts at 0.
        const LONG band_number = b + 1;
        // The decoded old blocks of the old block rows in use, by row; an
        // empty block is one the raster does not hold.
        std::vector<std::vector<std::vector<unsigned char>>> rows(static_cast<size_t>(old_rows));
        // Reads one old block row the first time it is needed. The row is given its full number of
        // empty columns before the fetch, so it counts as loaded even when the raster holds no
        // block there, and the query is not repeated.
        auto load = [&](long orow) {
            auto& row = rows[static_cast<size_t>(orow)];
            if (!row.empty())
                return;
            row.assign(static_cast<size_t>(old_columns), std::vector<unsigned char>());
            const ENVELOPE one{0, orow, old_columns - 1, orow};
            ::check(DB_stream_query_pixel_data(db, -m_rasterId, band_number, -1, &one, 0, 0,
                                               static_cast<LONG>(zip), 1, 0));
            for (;;) {
                LONG r = 0, c = 0, n = 0;
                char* data = nullptr;
                const int rc =
                    DB_stream_next_pixel_data(db, &r, &c, &data, &n, 1, georStoredLength());
                if (rc == ZEL_RAS_NO_TILE)
                    break;
                ::check(rc);
                if (c < 0 || c >= old_columns || n <= 0)
                    continue;
                std::vector<unsigned char>& out = row[static_cast<size_t>(c)];
                // Filled with zeros first, so an uncompressed block shorter than a full tile ends
                // in zeros.
                out.assign(static_cast<size_t>(data_bytes), 0);
                if (m_georCompressed) {
                    const long got = codec.decode(reinterpret_cast<const unsigned char*>(data), n,
                                                  decoded.data());
                    // A compressed block has to yield at least the full pixel data. Anything
                    // decoded beyond that, such as a mask, is not copied.
                    if (got < data_bytes)
                        throw int(ZEL_RAS_INVALID_DATA);
                    std::memcpy(out.data(), decoded.data(), static_cast<size_t>(data_bytes));
                } else {
                    std::memcpy(out.data(), data,
                                static_cast<size_t>(n < data_bytes ? n : data_bytes));
                }
            }
        };
        for (long nr = first_row; nr <= last_row; ++nr) {
            // Old rows above the ones this block row needs are done with.
            const long need_first = (nr * bh - up) / bh > 0 ? (nr * bh - up) / bh : 0;
            // A new block row overlaps at most two old ones, so earlier rows can be let go. With
            // blocks of 64 and up 30, new row 1 still needs old row 0, while new row 2 starts at
            // (128 - 30) / 64 = 1 and frees it. Swapping with an empty vector gives the memory
            // back, which clear() need not do.
            for (long k = 0; k < need_first && k < old_rows; ++k)
                std::vector<std::vector<unsigned char>>().swap(rows[static_cast<size_t>(k)]);
            for (long nc = first_column; nc <= last_column; ++nc) {
                // The buffer is shared by all blocks, so it is cleared each time; cells without
                // old data stay 0.
                std::fill(block.begin(), block.end(), 0);
                bool any = false;
                for (long y = 0; y < bh; ++y) {
                    const long oy = nr * bh + y - up;
                    if (oy < 0 || oy >= old_h)
                        continue;
                    const long orow = oy / bh, iy = oy % bh;
                    load(orow);
                    const auto& row = rows[static_cast<size_t>(orow)];
                    long x = 0;
                    while (x < bw) {
                        const long ox = nc * bw + x - left;
                        // Jumps straight to the first old cell. In new column 0 with left 30, ox
                        // is -30, so x becomes 30 and ox 0 on the next turn.
                        if (ox < 0) {
                            x += -ox;
                            continue;
                        }
                        if (ox >= old_w)
                            break;
                        const long ocol = ox / bw, ix = ox % bw;
                        // The run ends at whichever comes first: the end of the old block, of the
                        // new block, or of the raster. That way one copy never crosses a block
                        // boundary.
                        long count = bw - ix;
                        if (count > bw - x)
                            count = bw - x;
                        if (count > old_w - ox)
                            count = old_w - ox;
                        const std::vector<unsigned char>& src = row[static_cast<size_t>(ocol)];
                        if (!src.empty()) {
                            copyPixels(block.data(), y * bw + x, src.data(), iy * bw + ix, count,
                                       bpp);
                            any = true;
                        }
                        x += count;
                    }
                }
                // None of the old blocks under this one exist, so no block is written and the gap
                // stays a gap instead of becoming a block of zeros.
                if (!any)
                    continue;
                // The tile's bytes begin 4 bytes into the record's buffer, and both the encoder
                // and the plain copy respect that offset.
                const long n = m_georCompressed
                                   ? codec.encode(block.data(), data_bytes, m_quality, room + 4)
                                   : data_bytes;
                if (!m_georCompressed)
                    std::memcpy(room + 4, block.data(), static_cast<size_t>(data_bytes));
                ::check(DB_execute_insert_tile(db, m_rasterId, band_number, nr, nc, 0,
                                               reinterpret_cast<char*>(room), static_cast<LONG>(n),
                                               static_cast<LONG>(zip)));
            }
        }
    }
    // The merging reader reads the blocks cut again.
    flushTileBuffer(true);
}

// Mode 1 ends the mosaic by keeping its result. The rollback calls the same function with mode 0,
// 2 or 3, depending on how far the mosaic got and how the blocks were changed.
void RasterUpdate::georMosaicCommit() {
    ::check(DB_geor_end_mosaic(rasbndUtilUpdateOwnerOf(m_stream)->dbConnection, m_column.id,
                               m_rasterId, 1, nullptr, nullptr, 0));
}

void RasterUpdate::georMosaicRollback() {
    srvr_info* h = rasbndUtilUpdateOwnerOf(m_stream);
    // Tested first, because a version's copy is discarded as a whole, whether or not its blocks
    // had been moved.
    if (m_georCopy) {
        ::check(
            DB_geor_end_mosaic(h->dbConnection, m_column.id, m_rasterId, 3, nullptr, nullptr, 0));
        return;
    }
    if (!m_blocksMoved)
        return;
    // Blocks that were set aside come back in their old grid, so no shift is needed. In the
    // remaining case the mosaic's tiles are undone before the blocks shift back, since m_oldBlocks
    // and m_placedTiles are given in the new grid.
    if (m_reblocked) {
        ::check(
            DB_geor_end_mosaic(h->dbConnection, m_column.id, m_rasterId, 2, nullptr, nullptr, 0));
        return;
    }
    ::check(DB_geor_end_mosaic(h->dbConnection, m_column.id, m_rasterId, 0, &m_oldBlocks,
                               m_placedTiles.data(), static_cast<LONG>(m_placedTiles.size())));
    ::check(DB_geor_move_blocks(h->dbConnection, m_column.id, m_rasterId, -m_shiftRows,
                                -m_shiftColumns));
}

// ---- New band records of a mosaic or pyramid-only update ---------------------------------

void RasterUpdate::allocateNewBands() {
    // Replaces any earlier array with zeroed records, one per old band. Callers make sure there is
    // at least one old band, and m_bandCount is set only when the memory was obtained.
    std::free(m_newBands);
    m_newBands = static_cast<ZE_RASBANDINFO*>(
        std::calloc(static_cast<size_t>(m_oldBandCount), sizeof(ZE_RASBANDINFO)));
    if (m_newBands == nullptr)
        throw int(ZEL_RAS_NO_MEMORY);
    m_bandCount = m_oldBandCount;
}

void RasterUpdate::alterBands() {
    allocateNewBands();
    ZE_RASBANDINFO& first = m_oldBands[0];
    ZelRasterBand old_view(&first);
    const ZE_ENVELOPE& in = m_attr.envelope;
    // An envelope with a minimum above its maximum means there is no incoming area. The raster
    // then keeps its envelope, size and origin, and only the pyramid settings change.
    const bool empty_in = in.minx > in.maxx || in.miny > in.maxy;
    const ZE_ENVELOPE u = empty_in ? first.envelope : old_view.unions(in);
    const double w = cellWidth(first.envelope, first.values[ZE_RASBAND_WIDTH]);
    const double hgt = cellHeight(first.envelope, first.values[ZE_RASBAND_HEIGHT]);
    LONG width = first.values[ZE_RASBAND_WIDTH];
    LONG height = first.values[ZE_RASBAND_HEIGHT];
    // Without a usable cell size the old width and height stay, which also avoids dividing by
    // zero.
    if (!empty_in && w > 0 && hgt > 0) {
        width = static_cast<LONG>(std::trunc((u.maxx - u.minx) / w + 0.5)) + 1;
        height = static_cast<LONG>(std::trunc((u.maxy - u.miny) / hgt + 0.5)) + 1;
    }
    // The fixed-origin flag is given up only if the incoming area moves the origin; an image that
    // lies within the old extent leaves it alone.
    const bool drop_origin =
        !empty_in && (flagsOf(first) & ZEL_BAND_FIXED_ORIGIN) != 0 && old_view.isOriginMoved(in);
    const bool skip = (m_attr.flags & kRasbndUtilUpdateAttrSkipLevelOne) != 0;
    srvr_info* h = rasbndUtilUpdateOwnerOf(m_stream);
    for (int32_t i = 0; i < m_bandCount; ++i) {
        ZE_RASBANDINFO& b = m_newBands[i];
        b = m_oldBands[i];
        b.values[ZE_RASBAND_WIDTH] = width;
        b.values[ZE_RASBAND_HEIGHT] = height;
        b.envelope = u;
        ULONG f = flagsOf(b) & 0xFFFFu;
        if (drop_origin)
            f &= ~ULONG(ZEL_BAND_FIXED_ORIGIN);
        // Everything the attribute decides is cleared before it is set again below; otherwise the
        // old method bits would mix with the new ones.
        f &= ~ULONG(ZEL_BAND_STATS | ZEL_BAND_METHOD_MASK | ZEL_BAND_SKIP_LEVEL_ONE |
                    ZEL_BAND_AUTO_LEVEL);
        f |= static_cast<ULONG>(m_attr.interpolation) & ZEL_BAND_METHOD_MASK;
        if (skip)
            f |= ZEL_BAND_SKIP_LEVEL_ONE;
        long level = m_attr.max_level;
        // A level of -1 asks for an automatic maximum. It is computed from the grown size, and the
        // flag records that it was automatic.
        if (m_attr.max_level == -1) {
            f |= ZEL_BAND_AUTO_LEVEL;
            level = getMaxLevel(width, height, skip);
        }
        // Level and flags go back into one word, so level 4 with flags 0x0001 is stored as
        // 0x00040001.
        b.values[ZE_RASBAND_FLAGS] = static_cast<LONG>(f | (static_cast<ULONG>(level) << 16));
        // The struct copy above also copied these pointers, and the old record still holds them.
        // Clearing them leaves a single record referring to that data.
        b.stats = b.colormap = b.transforms = b.metadata = nullptr;
        ::check(SV_rasterband_row_alter(h, &b));
        // With interleave value 1 only the first band's pyramid is saved; otherwise each band
        // saves its own. A mosaic also saves the part of the pyramid under the incoming image.
        if (i == 0 || interleaveOf(b) != 1) {
            savePyramid(m_oldBands[i], &b);
            if (mosaicMode() != 0)
                savePartialPyramid(m_oldBands[i], &b, m_attr.envelope);
        }
    }
}

// ---- Mosaic ------------------------------------------------------------------------------

void RasterUpdate::checkMosaicPrerequisites() {
    // Has to be the first test, since everything below reads m_oldBands[0].
    if (m_oldBandCount <= 0)
        throwExtendedError(kMosaicRefused, "Different band count.");
    const ZE_RASBANDINFO& old = m_oldBands[0];
    if (!columnHasCoordref())
        throwExtendedError(kMosaicRefused, "No spatial reference found.");
    if (m_attr.bands != m_oldBandCount)
        throwExtendedError(kMosaicRefused, "Different band count.");
    if ((flagsOf(old) & ZEL_BAND_COLORMAP) != 0)
        throwExtendedError(kMosaicRefused, "Colormap in existing raster.");
    if (m_attr.colormap_length > 0)
        throwExtendedError(kMosaicRefused, "Colormap in input raster.");
    if (m_attr.pixel_type != pixelTypeOf(old))
        throwExtendedError(kMosaicRefused, "Pixel type mismatch.");
    // The incoming interleave sits in bits 5 and 6 of the attribute flags: 0x40 shifted by 5 is 2,
    // to be compared with bits 8 and 9 of the stored types word.
    if (static_cast<long>((m_attr.flags >> kRasbndUtilUpdateAttrStoredInterleaveShift) & 0x3u) !=
        interleaveOf(old))
        throwExtendedError(kMosaicRefused, "Interleave type mismatch.");
    const double ow = cellWidth(old.envelope, old.values[ZE_RASBAND_WIDTH]);
    const double oh = cellHeight(old.envelope, old.values[ZE_RASBAND_HEIGHT]);
    const double iw = cellWidth(m_attr.envelope, m_attr.image_width);
    const double ih = cellHeight(m_attr.envelope, m_attr.image_height);
    if (!ZES_cell_size_equal(ow, iw, old.envelope.maxx) ||
        !ZES_cell_size_equal(oh, ih, old.envelope.maxy))
        throwExtendedError(kMosaicRefused, "Different pixel/cell size.");
    const bool in_skip = (m_attr.flags & kRasbndUtilUpdateAttrSkipLevelOne) != 0;
    const bool old_skip = (flagsOf(old) & ZEL_BAND_SKIP_LEVEL_ONE) != 0;
    if (in_skip != old_skip)
        throwExtendedError(kMosaicRefused, "Different skip level1 option.");
}

void RasterUpdate::mosaicOperationImp() {
    m_channelState = ZEL_RAS_STATE_IDLE;
    // Throws before the rollback step is installed and before any row changes, so a refused mosaic
    // leaves nothing to undo.
    checkMosaicPrerequisites();
    m_rollbackStep = &RasterUpdate::mosaicOperationRollback;
    m_commitStep = &RasterUpdate::mosaicOperationCommit;
    alterBands();
    setRasterValue(m_rasterColumnIndex);
    writeRasterBandList();
    readTilesMerging(&m_newBands[0]);
    // Both pyramid builds read the base level, so they wait until all incoming tiles are merged
    // and flushed.
    buildPartialPyramid();
    buildPyramid();
}

// Reads one level 0 tile, with column and row counted from the band's origin. ZEL_RAS_NO_TILE
// means the position is empty. *data points into a buffer that the next statement reuses, so
// callers copy it before doing anything else; if the query itself fails, *data and *length are
// left as they were.
int RasterUpdate::fetchStoredTile(long band_id, long column, long row, const ZelRasterBand& view,
                                  long max_tile, char** data, long* length) {
    const ENVELOPE one{column, row, column, row};
    // A GeoRaster block is read by its raster id and band number, its
    // length that of the band's uncompressed tile.
    const int geo = m_geoRaster ? 1 : 0;
    int rc =
        DB_stream_query_pixel_data(m_stream->dbStream, geo != 0 ? static_cast<LONG>(m_rasterId) : 0,
                                   band_id, 0, &one, static_cast<LONG>(view.originColumn()),
                                   static_cast<LONG>(view.originRow()), max_tile, geo, 0);
    if (rc != 0)
        return rc;
    LONG n = 0;
    rc = DB_stream_next_pixel_data(m_stream->dbStream, nullptr, nullptr, data, &n, geo,
                                   georStoredLength());
    *length = n;
    return rc;
}

// The client sends its tiles even when none are wanted, so they are read and dropped. Each buffer
// but the last is answered with 0 to bring the next one; leaving early would put the exchange out
// of step.
void RasterUpdate::discardTiles() {
    ZelRasterBuffer* sb = streamBuffer();
    for (;;) {
        RB_reset(sb);
        receiveClientBuffer(sb);
        if (RB_is_last(sb) != 0) {
            m_channelState = ZEL_RAS_STATE_IDLE;
            return;
        }
        if (CH_write_long(m_channel, 0) != 0 || CH_flush(m_channel) != 0)
            throw int(ZEL_RAS_NET_FAILURE);
        m_channelState = ZEL_RAS_STATE_ANSWERED;
    }
}

// Makes a mask for a tile that arrived without one, marking the cells inside the image. With
// blocks of 64 and an image over columns 30 to 129, block 0 gets cells 30 to 63 marked, block 1
// lies wholly inside in that direction, and block 2 gets only its first two cells.
bool RasterUpdate::maskFromImageExtent(tarnex::ZelRasterTile& tile, const ZelRasterBand& view,
                                       long c, long r, std::vector<unsigned char>& work,
                                       long& decoded) {
    const ZE_RASBANDINFO* b = view.handle();
    const long bw = b->values[ZE_RASBAND_BLOCK_WIDTH], bh = b->values[ZE_RASBAND_BLOCK_HEIGHT];
    const long x0 = m_inColumn, y0 = m_inRow;
    const long x1 = x0 + m_attr.image_width, y1 = y0 + m_attr.image_height;
    // Without room for a mask, or when the tile's pixel count is not that of one block, no mask
    // can be laid over it. The tile is then treated as fully covered.
    if (bw <= 0 || bh <= 0 || tile.maskBytes() <= 0 || bw * bh != tile.pixelCount())
        return false;
    if (c * bw >= x0 && (c + 1) * bw <= x1 && r * bh >= y0 && (r + 1) * bh <= y1)
        return false; // every cell is the image's
    const long data = tile.dataBytes();
    work.assign(static_cast<size_t>(tile.tileBytes()), 0);
    std::memcpy(work.data(), tile.pixels(), static_cast<size_t>(data));
    // The mask follows the pixel data directly, one bit per cell from the high bit down. Cell 30
    // is in byte 3 with mask 0x02.
    unsigned char* bits = work.data() + data;
    for (long y = 0; y < bh; ++y) {
        const long ry = r * bh + y;
        if (ry < y0 || ry >= y1)
            continue;
        for (long x = 0; x < bw; ++x) {
            const long rx = c * bw + x;
            if (rx < x0 || rx >= x1)
                continue;
            const long i = y * bw + x;
            bits[i / 8] = static_cast<unsigned char>(bits[i / 8] | (0x80u >> (i % 8)));
        }
    }
    _RasterBitMapRec* mask = nullptr;
    tile.setDecodedData(work.data(), tile.tileBytes(), &mask);
    // The longer length tells merge that a mask follows the data. The buffer belongs to the caller
    // so that it outlives this call.
    decoded = tile.tileBytes();
    return true;
}

void RasterUpdate::readTilesMerging(ZE_RASBANDINFO* band) {
    ZelRasterBand view(band);
    ZE_RASBANDINFO old_first = m_oldBands[0];
    const ZelEnvelope e_old(view.getBlockExtentByLevel(old_first.envelope, 0));
    const ZelEnvelope e_in(view.getBlockExtentByLevel(m_attr.envelope, 0));
    const bool deleting = mosaicMode() == kMosaicDelete;
    // No incoming block touches an old one, so nothing can be merged. A delete drains the client's
    // tiles, and other modes store them as they come. m_incomingStored is set before reading so
    // that tiles stored before a failure are also taken out by the rollback.
    if (e_old.disjoint(e_in)) {
        if (deleting) {
            discardTiles();
        } else {
            m_incomingStored = true;
            readBaseTiles(band);
        }
        return;
    }
    // From here stored tiles can be hidden, so mosaicOperationRollback has to restore tiles and
    // not just delete the incoming ones.
    m_insertOnly = false;
    ZelRasterBuffer* sb = streamBuffer();
    auto receive = [&] {
        RB_reset(sb);
        receiveClientBuffer(sb);
    };
    receive();
    // An empty first buffer is accepted only when it is also the last, meaning the client had no
    // tiles to send.
    if (RB_get_num_tiles(sb) == 0) {
        if (RB_is_last(sb) != 0) {
            m_channelState = ZEL_RAS_STATE_IDLE;
            return;
        }
        throw int(ZEL_RAS_INVALID_DATA);
    }
    // Tells the commit that there may be hidden tiles to delete in the overlap.
    m_mergedTiles = true;
    tarnex::ZelRasterTile incoming(view, &rasbndUtilUpdateOwnerOf(m_stream)->errorLog);
    tarnex::ZelRasterTile stored(view, &rasbndUtilUpdateOwnerOf(m_stream)->errorLog);
    incoming.setMergeMode(mosaicMode());
    const long zip = incoming.zipSize();
    ZE_RASTILEINFO out;
    std::memset(&out, 0, sizeof out);
    unsigned char* room = tileDataInit(&out, static_cast<int>(zip));
    std::vector<unsigned char> coded(static_cast<size_t>(zip) + 4);
    std::vector<unsigned char> stored_copy(static_cast<size_t>(zip) + 4);
    std::vector<unsigned char> edge_mask;
    _DB_StreamRecord* db = m_stream->dbStream;
    const LONG raster_id = band->raster_id;
    auto store = [&](const ZE_RASTILEINFO& t, const unsigned char* bytes, long length) {
        if (length <= 0)
            return;
        std::memcpy(room + 4, bytes, static_cast<size_t>(length));
        ::check(DB_execute_insert_tile(db, raster_id, t.band_id, t.row, t.column, 0,
                                       reinterpret_cast<char*>(room), static_cast<LONG>(length),
                                       static_cast<LONG>(zip)));
    };
    for (;;) {
        for (;;) {
            ZE_RASTILEINFO t;
            std::memset(&t, 0, sizeof t);
            t.pixels = coded.data();
            // The length goes in as the room available and comes back as the tile's own length, so
            // it is set again for every tile.
            t.length = static_cast<LONG>(zip);
            const int got = RB_get_tile(sb, &t, 0);
            if (got == ZE_RASBUF_NO_TILE)
                break;
            ::check(got);
            // Tiles arrive with absolute positions, while the extents and fetchStoredTile count
            // from the origin. With the origin at column 10, tile column 12 becomes 2. The inserts
            // below keep the absolute numbers.
            const long c = t.column - static_cast<long>(view.originColumn());
            const long r = t.row - static_cast<long>(view.originRow());
            // Lying inside the old extent does not prove that a tile is stored there; the fetch
            // settles it and can set this back to false.
            bool has_stored = e_old.contains(c, r);
            char* stored_bytes = nullptr;
            long stored_length = 0;
            if (has_stored) {
                const int rc =
                    fetchStoredTile(t.band_id, c, r, view, zip, &stored_bytes, &stored_length);
                if (rc == ZEL_RAS_NO_TILE)
                    has_stored = false;
                else
                    ::check(rc);
                if (has_stored) {
                    // The fetch buffer is reused by the next statement.
                    std::memcpy(stored_copy.data(), stored_bytes,
                                static_cast<size_t>(stored_length));
                }
            }
            bool masked = false;
            long decoded = 0;
            // Decoding is needed only where two tiles meet. A decoded length above the plain data
            // size shows that the client sent a mask with the tile.
            if (has_stored && t.length > 0) {
                decoded = t.length;
                _RasterBitMapRec* mask = nullptr;
                incoming.decode(coded.data(), decoded, &mask);
                masked = decoded > incoming.dataBytes();
                if (!masked && m_georCompressed)
                    masked = maskFromImageExtent(incoming, view, c, r, edge_mask, decoded);
            }
            DB_RASTER_TILE key{};
            key.band_id = t.band_id;
            key.row = t.row;
            key.column = t.column;
            key.level = 0;
            if (deleting && !(has_stored && (t.length == 0 || masked)))
                continue; // a complete incoming tile keeps every stored pixel
            if (!deleting && t.length == 0)
                continue; // no incoming pixel: the stored tile stays as it is
            // Hides the stored tile so that a new one can take its position and a rollback can
            // bring it back. It has to come after the fetch and before any insert at this key.
            if (has_stored)
                ::check(DB_stream_save_conflict_tile(db, &key));
            if (deleting && t.length == 0)
                continue; // no stored pixel survives
            // A masked tile covers only some cells, so the stored pixels are merged into the
            // incoming tile, which is then coded again. A merged length of 0 means no pixel is
            // left, and nothing is inserted.
            if (has_stored && masked) {
                long stored_decoded = stored_length;
                _RasterBitMapRec* stored_mask = nullptr;
                const unsigned char* sp =
                    stored.decode(stored_copy.data(), stored_decoded, &stored_mask);
                long merged = decoded;
                incoming.merge(sp, stored_mask, merged);
                if (merged == 0)
                    continue; // the hidden tile goes at commit
                const long n = incoming.encode(incoming.pixels(), merged, m_quality, room + 4);
                ::check(DB_execute_insert_tile(db, raster_id, t.band_id, t.row, t.column, 0,
                                               reinterpret_cast<char*>(room), static_cast<LONG>(n),
                                               static_cast<LONG>(zip)));
                continue;
            }
            // This position lies inside the old area but held no tile. The rollback could not tell
            // the new tile from an old one by its place, so it is noted for DB_geor_end_mosaic.
            if (m_geoRaster && !has_stored && e_old.contains(c, r) && t.length > 0) {
                DB_RASTER_TILE placed{};
                placed.band_id = t.band_id;
                placed.row = t.row;
                placed.column = t.column;
                m_placedTiles.push_back(placed);
            }
            // Reached only when nothing has to be merged: there is no stored tile, or the incoming
            // one covers it completely. The client's bytes are stored as received, without coding
            // them again. A delete never gets this far.
            store(t, coded.data(), t.length);
        }
        // The last buffer is not answered here. For the others, the 0 below asks the client for
        // the next one.
        if (RB_is_last(sb) != 0)
            break;
        if (CH_write_long(m_channel, 0) != 0 || CH_flush(m_channel) != 0)
            throw int(ZEL_RAS_NET_FAILURE);
        m_channelState = ZEL_RAS_STATE_ANSWERED;
        receive();
    }
    m_channelState = ZEL_RAS_STATE_IDLE;
    flushTileBuffer(true);
}

// Deletes what the mosaic hid: the tiles in the overlap if merging took place, the saved pyramid
// levels, and the saved part of the pyramid under the image. The deletes pass 0 as their last
// argument, where the rollback passes 1 to remove new tiles.
void RasterUpdate::mosaicOperationCommit() {
    srvr_info* h = rasbndUtilUpdateOwnerOf(m_stream);
    ZelRasterBand view;
    for (int32_t i = 0; i < m_oldBandCount; ++i) {
        ZE_RASBANDINFO& old = m_oldBands[i];
        view.setHandle(&old);
        if (!m_insertOnly && m_mergedTiles) {
            const ZE_ENVELOPE cut = view.intersects(m_attr.envelope);
            const ENVELOPE blocks = *view.getBlockExtent(cut, true);
            ::check(DB_rasterband_delete_tiles(h->dbConnection, &old, &blocks, 0));
        }
        if (m_savedFirstLevel != 0 && m_savedLastLevel != 0) {
            const ENVELOPE saved = *view.getBlockExtentByLevel(m_savedFirstLevel);
            ::check(DB_rasterband_delete_pyramid(h->dbConnection, &old, &saved, m_savedFirstLevel,
                                                 m_savedLastLevel, 0));
        }
        if (m_savedPartialFirstLevel != 0 && m_savedPartialLastLevel != 0) {
            const ENVELOPE part =
                *view.getBlockExtentByLevel(m_attr.envelope, m_savedPartialFirstLevel);
            ::check(DB_rasterband_delete_pyramid(h->dbConnection, &old, &part,
                                                 m_savedPartialFirstLevel, m_savedPartialLastLevel,
                                                 0));
        }
    }
}

void RasterUpdate::mosaicOperationRollback() {
    srvr_info* h = rasbndUtilUpdateOwnerOf(m_stream);
    ZelRasterBand view;
    if (m_insertOnly) {
        // Only the reader that stored everything as it came leaves tiles to
        // take out; before it ran the area holds the raster's own tiles.
        if (m_incomingStored && m_newBands != nullptr)
            for (int32_t i = 0; i < m_bandCount; ++i) {
                view.setHandle(&m_newBands[i]);
                const ENVELOPE in = *view.getBlockExtent(m_attr.envelope, true);
                ::check(DB_rasterband_delete_tiles(h->dbConnection, &m_newBands[i], &in, 1));
            }
    } else {
        // The restore covers the overlap with the old extent. Incoming tiles outside that extent
        // have no hidden counterpart, so they are deleted in strips around it.
        for (int32_t i = 0; i < m_oldBandCount; ++i) {
            ZE_RASBANDINFO& old = m_oldBands[i];
            view.setHandle(&old);
            const ENVELOPE a = *view.getBlockExtent(m_attr.envelope, true);
            const ENVELOPE b = *view.getBlockExtent();
            const ZE_ENVELOPE cut = view.intersects(m_attr.envelope);
            const ENVELOPE inside = *view.getBlockExtent(cut, true);
            ::check(DB_rasterband_restore_tiles(h->dbConnection, &old, &inside));
            // With incoming blocks 0 to 9 both ways and old ones 2 to 9 by 0 to 7, the strips are
            // columns 0 to 1 over all rows and rows 8 to 9 over all columns. They overlap in the
            // corner, and together they cover everything outside the old extent.
            std::vector<ENVELOPE> strips;
            if (a.minx < b.minx)
                strips.push_back(ENVELOPE{a.minx, a.miny, b.minx - 1, a.maxy});
            if (a.maxx > b.maxx)
                strips.push_back(ENVELOPE{b.maxx + 1, a.miny, a.maxx, a.maxy});
            if (a.miny < b.miny)
                strips.push_back(ENVELOPE{a.minx, a.miny, a.maxx, b.miny - 1});
            if (a.maxy > b.maxy)
                strips.push_back(ENVELOPE{a.minx, b.maxy + 1, a.maxx, a.maxy});
            for (const ENVELOPE& s : strips)
                ::check(DB_rasterband_delete_tiles(h->dbConnection, &old, &s, 1));
        }
    }
    // Pyramids are undone in both cases above. New levels are deleted before the hidden ones with
    // the same numbers return, and the band's old definition is written back last.
    for (int32_t i = 0; i < m_oldBandCount; ++i) {
        ZE_RASBANDINFO& old = m_oldBands[i];
        view.setHandle(&old);
        if (m_savedFirstLevel != 0 && m_savedLastLevel != 0) {
            const ENVELOPE saved = *view.getBlockExtentByLevel(m_savedFirstLevel);
            ::check(DB_rasterband_delete_pyramid(h->dbConnection, &old, &saved, m_savedFirstLevel,
                                                 m_savedLastLevel, 1));
            ::check(DB_rasterband_restore_pyramid(h->dbConnection, &old, &saved, m_savedFirstLevel,
                                                  m_savedLastLevel));
        }
        if (m_savedPartialFirstLevel != 0 && m_savedPartialLastLevel != 0) {
            const ENVELOPE part =
                *view.getBlockExtentByLevel(m_attr.envelope, m_savedPartialFirstLevel);
            ::check(DB_rasterband_delete_pyramid(h->dbConnection, &old, &part,
                                                 m_savedPartialFirstLevel, m_savedPartialLastLevel,
                                                 1));
            ::check(DB_rasterband_restore_pyramid(
                h->dbConnection, &old, &part, m_savedPartialFirstLevel, m_savedPartialLastLevel));
        }
        ::check(SV_rasterband_row_alter(h, &old));
    }
}

bool RasterUpdate::closeAnswering(int code) {
    // Taken before close, which goes on reading from the client; the result depends on where the
    // exchange stood when the failure occurred.
    const int32_t state = m_channelState;
    close(code);
    // After a network failure the client cannot have received an answer.
    if (code == ZEL_RAS_NET_FAILURE)
        return false;
    if (state == ZEL_RAS_STATE_ATTR_READ || state == ZEL_RAS_STATE_BUFFER_IN)
        return true;
    // close took the client's next buffer: answered unless it carried the
    // client's own failure.
    return (state == ZEL_RAS_STATE_BANDS_SENT || state == ZEL_RAS_STATE_ANSWERED) &&
           RB_get_error(streamBuffer()) == 0;
}

// ---- Entries -----------------------------------------------------------------------------

namespace {

// On success *out holds the operation until RasterUpdate_commit or RasterUpdate_rollback is
// called. On failure during run it is also left set, so the caller can still roll back the changes
// already made.
int runUpdate(_SV_StreamRecord* stream, RasterUpdate** out, int* pyramid_only, bool row) {
    if (out == nullptr)
        return ZEL_RAS_BAD_VALUE;
    *out = nullptr;
    RasterUpdate* op = new (std::nothrow) RasterUpdate(stream, row);
    if (op == nullptr)
        return ZEL_RAS_NO_MEMORY;
    // The incoming value is null, so no raster work is needed. The caller gets 0 with *out null
    // and *pyramid_only unwritten.
    if (op->isRasterValueNull()) {
        delete op;
        return 0;
    }
    *out = op;
    int code = 0;
    // Errors inside the operation are thrown, but callers expect codes, so the exceptions handled
    // here end at this boundary. Both the thread error and bad_alloc become the out-of-memory
    // code.
    try {
        op->run();
    } catch (int thrown) {
        code = thrown;
    } catch (const ZelThreadError&) {
        code = ZEL_RAS_NO_MEMORY;
    } catch (const std::bad_alloc&) {
        code = ZEL_RAS_NO_MEMORY;
    }
    if (code != 0) {
        // The failure the client read in place of the band count or of a
        // buffer's answer is the only answer it takes.
        if (op->closeAnswering(code))
            stream->rasterAnswered = 1;
        return code;
    }
    if (pyramid_only != nullptr)
        *pyramid_only = op->pyramidOnly() ? 1 : 0;
    return 0;
}

} // namespace

// Differs from RasterUpdateTable_run only in the row flag, which reaches the database queries as 1
// here and 0 there.
int RasterUpdateRow_run(_SV_StreamRecord* stream, RasterUpdate** out, int* pyramid_only) {
    return runUpdate(stream, out, pyramid_only, true);
}

int RasterUpdateTable_run(_SV_StreamRecord* stream, RasterUpdate** out, int* pyramid_only) {
    return runUpdate(stream, out, pyramid_only, false);
}

// Accepts null, which runUpdate leaves behind for a null raster value. A code thrown by the commit
// step ends that step but is not reported, and the operation is deleted either way, so the pointer
// must not be used afterwards.
void RasterUpdate_commit(RasterUpdate* op) {
    if (op == nullptr)
        return;
    try {
        op->commit();
    } catch (int) {
    }
    delete op;
}

void RasterUpdate_rollback(RasterUpdate* op) {
    RasterInsert_rollback(op);
}

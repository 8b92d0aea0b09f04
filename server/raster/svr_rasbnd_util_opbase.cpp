// The raster operations' shared steps. See svr_rasbnd_util_opbase.h.
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>

#include "rascodec.h"
#include "shapegeom.h"
#include "svr_buf.h"
#include "svr_info.h"
#include "svr_insert.h"
#include "svr_rasbnd_util_opbase.h"
#include "svr_raster.h"
#include "zelalloc.h"
#include "zelchanl.h"
#include "zelcheck.h"
#include "zeldb.h"
#include "zelerror.h"
#include "zelrecords_io.h"
#include "zelrow.h"
#include "zelschema.h"
#include "zelwstr.h"

namespace {

// The kAttr values address bits of the client's m_attr.flags, the stored interleave being the two
// bits from bit 5 up. The kGeoRaster pair is tested against the raster column's mask, and
// kObjectCompression is the kind under which createBands() stores the compression property.
enum : uint32_t {
    kAttrSkipLevelOne = 0x1,
    kAttrOriginSet = 0x2,
    kAttrStoredInterleaveShift = 5,
    kGeoRasterMask = 0x30000,
    kGeoRasterKind = 0x20000,
    kObjectCompression = 6,
};

srvr_info* ownerOf(_SV_StreamRecord* s) {
    return s->owner;
}

// Read as unsigned so that maxLevelOf() can shift the word down without dragging a sign bit along.
ULONG rasbndUtilOpbaseBandFlags(const ZE_RASBANDINFO& b) {
    return static_cast<ULONG>(b.values[ZE_RASBAND_FLAGS]);
}

// The top pyramid level sits in the upper 16 bits of the flags word, above the method and option
// bits: 0x00050001 gives level 5.
long maxLevelOf(const ZE_RASBANDINFO& b) {
    return static_cast<long>(rasbndUtilOpbaseBandFlags(b) >> 16);
}

} // namespace

// ---- Construction ------------------------------------------------------------------------

RasterOperation::RasterOperation(_SV_StreamRecord* stream, bool threaded)
    : m_stream(stream), m_channel(stream->owner != nullptr ? stream->owner->channel : nullptr),
      m_threaded(threaded) {
    // Both are plain records that readRasterAttr() fills later; until then each field reads as
    // zero or null.
    std::memset(&m_attr, 0, sizeof m_attr);
    std::memset(&m_column, 0, sizeof m_column);
}

// m_bufferTemplate is only a second pointer to m_streamBuffer, so it is not deleted here. The band
// arrays come from calloc and therefore go back through free, not delete.
RasterOperation::~RasterOperation() {
    delete m_outputBuffer;
    delete m_streamBuffer;
    std::free(m_newBands);
    std::free(m_oldBands);
}

// The stream's tile buffer: one of the stream's raster buffer size on the
// connection's channel, made on first use and kept by the operation.
ZelRasterBuffer* RasterOperation::streamBuffer() {
    if (m_streamBuffer != nullptr)
        return m_streamBuffer;
    srvr_info* h = ownerOf(m_stream);
    LONG size = h->streamSpec[SV_SPEC_RASTER_BUF_SIZE];
    // A stream without a configured size gets 512 KB.
    if (size <= 0)
        size = 512 * 1024;
    ZelRasterBuffer* b = nullptr;
    try {
        b = new ZelRasterBuffer(static_cast<unsigned long>(size), m_channel, &h->errorLog);
        b->alloc();
    } catch (int) {
        // b is still null when new itself threw, and a made object when alloc() did; the delete
        // covers both. Members are set only after success, so a failed call leaves nothing half
        // made and a later one starts afresh.
        delete b;
        throw int(ZEL_RAS_NO_MEMORY);
    } catch (const std::bad_alloc&) {
        delete b;
        throw int(ZEL_RAS_NO_MEMORY);
    }
    m_streamBuffer = m_bufferTemplate = b;
    return b;
}

// Makes the new band list as a copy of the old one in which only the interpolation method and the
// top level differ. Ids, sizes, origins and the other flag bits are kept. Without old bands the
// new list is left as it was.
void RasterOperation::alterBands() {
    if (m_oldBands == nullptr || m_oldBandCount <= 0)
        return;
    std::free(m_newBands);
    m_newBands = static_cast<ZE_RASBANDINFO*>(
        std::calloc(static_cast<size_t>(m_oldBandCount), sizeof(ZE_RASBANDINFO)));
    if (m_newBands == nullptr)
        throw int(ZEL_RAS_NO_MEMORY);
    std::memcpy(m_newBands, m_oldBands, sizeof(ZE_RASBANDINFO) * size_t(m_oldBandCount));
    m_bandCount = m_oldBandCount;
    for (int i = 0; i < m_bandCount; ++i) {
        ZE_RASBANDINFO& b = m_newBands[i];
        // The mask drops the old level along with the old method bits, since both are put back
        // below. The method is replaced unconditionally, whereas a negative max_level means that
        // each band keeps its own level: a band at level 3 with max_level -1 stays at 3.
        ULONG f = rasbndUtilOpbaseBandFlags(b) & 0xFFFFu & ~ZEL_BAND_METHOD_MASK;
        f |= static_cast<ULONG>(m_attr.interpolation) & ZEL_BAND_METHOD_MASK;
        const long level = m_attr.max_level < 0 ? maxLevelOf(b) : m_attr.max_level;
        b.values[ZE_RASBAND_FLAGS] = static_cast<LONG>(f | (static_cast<ULONG>(level) << 16));
    }
}

// The base step only takes the attribute off the channel; it has to come first because the column,
// the quality and the GeoRaster choice used by the later steps are set there.
void RasterOperation::run() {
    readRasterAttr();
}

void RasterOperation::rollback() {}

void RasterOperation::commit() {}

// ---- The conversation --------------------------------------------------------------------

void RasterOperation::close(int code) {
    // After a network failure nothing more can be written, so the state is left alone as well.
    if (code == ZEL_RAS_NET_FAILURE || m_channel == nullptr)
        return;
    switch (m_channelState) {
    // The client has finished sending and waits for a result, so the code can be written at once.
    case ZEL_RAS_STATE_ATTR_READ:
    case ZEL_RAS_STATE_BUFFER_IN:
        CH_write_long(m_channel, code);
        CH_flush(m_channel);
        break;
    // Here the client's next move is to send a buffer. It has to be taken off the channel before
    // the code is written, or the two sides would fall out of step; its contents are dropped. If
    // it can't be received, no answer is sent.
    case ZEL_RAS_STATE_BANDS_SENT:
    case ZEL_RAS_STATE_ANSWERED: {
        ZelRasterBuffer* b = nullptr;
        try {
            b = streamBuffer();
        } catch (int) {
            return;
        }
        RB_reset(b);
        if (RB_receive_buffer(b) == 0 && RB_get_error(b) == 0) {
            CH_write_long(m_channel, code);
            CH_flush(m_channel);
        }
        break;
    }
    default:
        break;
    }
    // Back to idle, so that a second close() writes nothing.
    m_channelState = ZEL_RAS_STATE_IDLE;
}

// Looks for the first raster column whose indicator is 2 and remembers its index in
// m_rasterColumnIndex. When none is found, or the stream has no edit, the index is left unchanged
// and must not be relied on.
bool RasterOperation::isRasterValueNull() {
    const SvEditStream* e = m_stream->edit;
    if (e == nullptr)
        return true;
    for (SHORT i = 0; i < e->row.num_columns; ++i)
        if (e->row.column_defs[i].zel_type == ZE_RASTER_TYPE && e->row.indicators[i] == 2) {
            m_rasterColumnIndex = i;
            return false;
        }
    return true;
}

// Reads in wire order: column id, attribute record, then the colormap bytes if there are any.
// After that it looks up the column and prepares the database stream for raster edits. Throws an
// int code on failure.
void RasterOperation::readRasterAttr() {
    LONG column_id = 0;
    if (CH_read_long(m_channel, &column_id) != 0 || CH_read_rasterattr(m_channel, &m_attr) != 0)
        throw int(ZEL_RAS_NET_FAILURE);
    // The pointer fields of the record are cleared so that no later step follows them; the
    // colormap's bytes are kept in m_colormap instead.
    m_attr.colormap = nullptr;
    m_attr.callback = m_attr.callback_data = nullptr;
    m_attr.connection = nullptr;
    m_attr.raster_info = nullptr;
    m_attr.band_list = nullptr;
    if (m_attr.colormap_length > 0) {
        // The length comes from the client, so it is held against the channel's limit before any
        // memory is taken for it.
        if (static_cast<size_t>(m_attr.colormap_length) > CH_get_wire_limit(m_channel))
            throw int(ZEL_RAS_NET_FAILURE);
        try {
            m_colormap.alloc(m_attr.colormap_length);
        } catch (int) {
            throw int(ZEL_RAS_NO_MEMORY);
        }
        if (CH_read_block(m_channel, m_colormap.data(), m_attr.colormap_length) != 0)
            throw int(ZEL_RAS_NET_FAILURE);
    } else {
        // A negative length becomes 0, so later tests and calls see either a real colormap or
        // none.
        m_attr.colormap_length = 0;
    }
    // The whole request has been read, so from here on close() may answer with a code, also for
    // the failures thrown below.
    m_channelState = ZEL_RAS_STATE_ATTR_READ;
    std::memset(&m_column, 0, sizeof m_column);
    SG_COORDREF ref = nullptr;
    if (SgCoordRefCreate(&ref) != 0)
        throw int(ZEL_RAS_NO_MEMORY);
    m_column.coordref = ref;
    srvr_info* h = ownerOf(m_stream);
    int rc = DB_rastercolumn_get_info_by_id(h->dbConnection, nullptr, column_id, &m_column);
    // Only the fact that a coordinate reference exists is kept. It has to be noted before the
    // objects are freed just below.
    m_hasCoordref = rc == 0 && m_column.coordref != nullptr;
    // The lookup may leave a different object in the column record than the one handed in. In that
    // case both are freed; otherwise the one object is freed once. This happens before rc is
    // tested, so a failed lookup doesn't leak them.
    if (m_column.coordref != nullptr && m_column.coordref != ref)
        SgCoordRefFree(m_column.coordref);
    SgCoordRefFree(ref);
    m_column.coordref = nullptr;
    if (rc != 0)
        throw rc;
    m_geoRaster = (static_cast<uint32_t>(m_column.mask) & kGeoRasterMask) == kGeoRasterKind;
    // The compression word carries the type in its low half and a signed quality in its high half:
    // 0x004B0002 is type 2 with quality 75.
    m_quality = static_cast<int16_t>(static_cast<uint32_t>(m_attr.compression) >> 16);
    if (m_stream->dbStream != nullptr) {
        DB_stream_set_rastercolumn_id(m_stream->dbStream, m_column.id);
        rc = db_raster_edit_setup(m_stream->dbStream);
        if (rc != 0)
            throw rc;
    }
}

// The count goes out even when it is 0, and the list follows only when there are bands. Afterwards
// the state tells close() that a buffer from the client must be read before any answer.
void RasterOperation::writeRasterBandList() {
    if (CH_write_long(m_channel, m_bandCount) != 0 ||
        (m_bandCount > 0 && CH_write_rasterband_list(m_channel, m_newBands, m_bandCount) != 0))
        throw int(ZEL_RAS_NET_FAILURE);
    CH_flush(m_channel);
    m_channelState = ZEL_RAS_STATE_BANDS_SENT;
}

// ---- Bands -------------------------------------------------------------------------------

long RasterOperation::getLevel(long size) {
    if (size <= 64)
        return 1;
    // The constant grows by one with each size class, and adding 0.5 before the cast rounds
    // log2(size) - k to the nearest level. For 1000 that is 9.97 - 6, so 4; for 20000 it is 14.29
    // - 8, so 6.
    const double k = size <= 1024 ? 6 : size <= 10240 ? 7 : size <= 102400 ? 8 : 9;
    return static_cast<long>(std::log(static_cast<double>(size)) / 0.6931471805599453 - k + 0.5);
}

// Takes the larger of the two sides' levels, but for very long or very tall rasters at most four
// above the smaller one. 20000 x 1000 gives 6 and 4, so 6; 200000 x 100 gives 9 and 1, so 5
// instead of 9.
long RasterOperation::getMaxLevel(long width, long height, bool skip_level_one) {
    const long a = getLevel(width), b = getLevel(height);
    const long d = a > b ? a - b : b - a;
    long r = d > 4 ? (a < b ? a : b) + 4 : (a > b ? a : b);
    // A top level of 1 with level one skipped would leave no level to build, and setRasterValue()
    // refuses that pair.
    if (skip_level_one && r == 1)
        r = 2;
    return r;
}

// Adjusts the cell so that a whole number of cells fits d exactly: d 10 with cell 3 gives k = 3
// and a width of 3.33. For positive values d must be at least half a cell, or k is 0.
double RasterOperation::getNewCellWidth(double d, double cell) {
    const double k = std::trunc(d / cell + 0.5);
    return d / k;
}

// Writes the type into the six bits from bit 10 of the band's types word and leaves the rest of
// the word alone. For a GeoRaster column the types are first folded onto the codes 0, 4, 5 and 6,
// so 2 is stored as 6.
void RasterOperation::setCompression(ZE_RASBANDINFO& band, long type) {
    long code = type;
    if (m_geoRaster) {
        switch (type) {
        case 0:
            code = 0;
            break;
        case 1:
        case 4:
            code = 4;
            break;
        case 2:
        case 6:
            code = 6;
            break;
        case 5:
            code = 5;
            break;
        // No break is needed, since throwExtendedError() doesn't return.
        case 3:
            throwExtendedError(ZEL_RAS_BAD_COMPRESSION,
                               "JP2 compression not supported on Oracle GeoRaster.");
        default:
            throw int(ZEL_RAS_BAD_COMPRESSION);
        }
    }
    ULONG w = static_cast<ULONG>(band.values[ZE_RASBAND_TYPES]);
    w = (w & ~(0x3Fu << 10)) | ((static_cast<ULONG>(code) & 0x3Fu) << 10);
    band.values[ZE_RASBAND_TYPES] = static_cast<LONG>(w);
}

// Fills one template band from the client's attribute, then makes a row per band from it, links
// each band to the raster and keeps a copy in m_newBands. Failures are thrown midway without
// undoing the rows already made.
void RasterOperation::createBands(long raster_id) {
    srvr_info* h = ownerOf(m_stream);
    ZE_RASBANDINFO t;
    std::memset(&t, 0, sizeof t);
    std::memcpy(t.tag, "BnD", 4);
    const long ctype = m_attr.compression == -1 ? 0 : (m_attr.compression & 0xFFFF);
    const ULONG interleave = (m_attr.flags >> kAttrStoredInterleaveShift) & 0x3u;
    // Pixel type in the upper half, interleave in bits 8 and 9; setCompression() then fills bits
    // 10 to 15 between them.
    t.values[ZE_RASBAND_TYPES] =
        static_cast<LONG>((static_cast<ULONG>(m_attr.pixel_type) << 16) | (interleave << 8));
    setCompression(t, ctype);
    const bool skip = (m_attr.flags & kAttrSkipLevelOne) != 0;
    ULONG f = static_cast<ULONG>(m_attr.interpolation) & ZEL_BAND_METHOD_MASK;
    if (skip)
        f |= ZEL_BAND_SKIP_LEVEL_ONE;
    long level = m_attr.max_level;
    // -1 asks for a level computed from the image size, and the flag records that it was. Any
    // other negative level counts as 0, that is, no pyramid.
    if (level == -1) {
        f |= ZEL_BAND_AUTO_LEVEL;
        level = getMaxLevel(m_attr.image_width, m_attr.image_height, skip);
    }
    if (level < 0)
        level = 0;
    if ((m_attr.flags & kAttrOriginSet) != 0)
        f |= ZEL_BAND_FIXED_ORIGIN;
    if (m_attr.colormap_length > 0)
        f |= ZEL_BAND_COLORMAP;
    t.values[ZE_RASBAND_FLAGS] = static_cast<LONG>(f | (static_cast<ULONG>(level & 0xFFFF) << 16));
    t.column_id = m_column.id;
    t.values[ZE_RASBAND_WIDTH] = m_attr.image_width;
    t.values[ZE_RASBAND_HEIGHT] = m_attr.image_height;
    t.values[ZE_RASBAND_BLOCK_WIDTH] = m_attr.tile_width;
    t.values[ZE_RASBAND_BLOCK_HEIGHT] = m_attr.tile_height;
    t.envelope = m_attr.envelope;
    // The block origin comes from the client when it set one or when an import mode is on;
    // otherwise it is the upper left corner of the envelope. Without a coordinate reference it
    // stays at 0, 0.
    if (m_hasCoordref) {
        if ((m_attr.flags & kAttrOriginSet) != 0 || m_attr.import_mode != 0) {
            t.origin_x = m_attr.block_origin_x;
            t.origin_y = m_attr.block_origin_y;
        } else {
            t.origin_x = m_attr.envelope.minx;
            t.origin_y = m_attr.envelope.maxy;
        }
    }
    unsigned char blob[8];
    bool with_blob = false;
    const long property = m_quality;
    if (!m_geoRaster && (ctype == 3 || (ctype == 2 && property > 0))) {
        // Two 32-bit numbers, high byte first whatever the machine's byte order: the blob's own
        // length of 8, then the quality. Quality 75 gives 00 00 00 08 00 00 00 4B.
        const uint32_t v[2] = {8u, static_cast<uint32_t>(property)};
        for (int k = 0; k < 2; ++k)
            for (int i = 0; i < 4; ++i)
                blob[4 * k + i] = static_cast<unsigned char>(v[k] >> (24 - 8 * i));
        with_blob = true;
    }
    // Checked before the count is used as an allocation size and a loop bound.
    if (m_attr.bands <= 0 || m_attr.bands > 4096)
        throw int(ZEL_RAS_INVALID_DATA);
    m_bandCount = m_attr.bands;
    std::free(m_newBands);
    m_newBands =
        static_cast<ZE_RASBANDINFO*>(std::calloc(static_cast<size_t>(m_bandCount), sizeof t));
    if (m_newBands == nullptr) {
        // Keeps the count in step with the missing array.
        m_bandCount = 0;
        throw int(ZEL_RAS_NO_MEMORY);
    }
    for (int i = 0; i < m_bandCount; ++i) {
        t.values[ZE_RASBAND_SEQUENCE] = i + 1;
        int rc = SV_rasterband_row_create(h, &t, m_colormap.data(), m_attr.colormap_length);
        if (rc != 0)
            throw rc;
        // The raster id goes into the copy only; the template handed to the row calls keeps 0
        // there. The band id used below is read from the template after the row call.
        m_newBands[i] = t;
        m_newBands[i].raster_id = static_cast<LONG>(raster_id);
        if (with_blob) {
            // Without a store for band objects the raster is still whole;
            // only the property's read-back is missing.
            rc = svRasterBandObjectStore(h->dbConnection, m_column.id, t.values[ZE_RASBAND_ID],
                                         kObjectCompression, blob, 8);
            if (rc != 0 && rc != ZEL_RAS_OBJECTS_NOT_KEPT)
                throw rc;
        }
        rc = SV_raster_row_add_band(h, m_column.id, t.values[ZE_RASBAND_ID],
                                    static_cast<LONG>(raster_id));
        if (rc != 0)
            throw rc;
    }
    // Done in a second pass because the ids from the band rows are still needed above to store
    // objects and link the bands. From here on GeoRaster bands go by their position, 1 to the band
    // count.
    if (m_geoRaster)
        for (int i = 0; i < m_bandCount; ++i) {
            m_newBands[i].values[ZE_RASBAND_ID] = i + 1;
            m_newBands[i].values[ZE_RASBAND_SEQUENCE] = i + 1;
        }
}

// Puts the new raster's ids into the row's value at column_index. It needs the bands from
// createBands() or alterBands(), and checks pyramid settings that can't go together before it
// touches the row.
void RasterOperation::setRasterValue(long column_index) {
    if (m_bandCount <= 0 || m_newBands == nullptr)
        throw int(ZEL_RAS_INVALID_DATA);
    const ZE_RASBANDINFO& first = m_newBands[0];
    const long level = maxLevelOf(first);
    // A colormapped raster with pyramid levels is accepted with interpolation 1 only; without
    // levels the method doesn't matter.
    if ((rasbndUtilOpbaseBandFlags(first) & ZEL_BAND_COLORMAP) != 0 && level > 0 &&
        m_attr.interpolation != 1)
        throwExtendedError(ZEL_RAS_BAD_VALUE, "Invalid interpolation for rasters with colormap.");
    if ((rasbndUtilOpbaseBandFlags(first) & ZEL_BAND_SKIP_LEVEL_ONE) != 0 && level == 1)
        throwExtendedError(ZEL_RAS_BAD_VALUE,
                           "Invalid image pyramid level, must be > 1 when skipLevel1 is enabled.");
    SvEditStream* e = m_stream->edit;
    if (e == nullptr || column_index < 0 || column_index >= e->row.num_columns)
        throw int(ZEL_RAS_BAD_VALUE);
    auto* value = static_cast<ZES_ROW_BANDLIST*>(e->row.values[column_index]);
    if (value == nullptr)
        throw int(ZEL_RAS_BAD_VALUE);
    // An empty value gets room for one band, which is enough for the ids. The GeoRaster case needs
    // every band, and setBands() enlarges the list for it.
    if (value->capacity < 1) {
        auto* nb = static_cast<ZES_ROW_BAND*>(ZES_calloc(1, sizeof(ZES_ROW_BAND)));
        if (nb == nullptr)
            throw int(ZEL_RAS_NO_MEMORY);
        value->bands = nb;
        value->capacity = 1;
    }
    if (value->count < 1)
        value->count = 1;
    value->bands[0].raster_id = first.raster_id;
    value->bands[0].raster_column_id = first.column_id;
    if (m_geoRaster) {
        setBands(value);
        // The row's raster object, written with the row.
        ZE_RASTERATTR attr = m_attr;
        // The colormap pointer is set in a local copy, so m_attr keeps its null pointer.
        attr.colormap = m_attr.colormap_length > 0 ? m_colormap.data() : nullptr;
        const int rc = db_geor_prepare_metadata(m_stream->dbStream, &attr, &m_newBands[0]);
        if (rc != 0)
            throw rc;
    }
}

// Copies all new bands into the row value. The larger list is allocated before the old one is
// freed, so running out of memory leaves the value as it was. Old entries needn't be carried over,
// as each one is rewritten below.
void RasterOperation::setBands(ZES_ROW_BANDLIST* value) {
    if (value->capacity < m_bandCount) {
        auto* nb = static_cast<ZES_ROW_BAND*>(
            ZES_calloc(static_cast<size_t>(m_bandCount), sizeof(ZES_ROW_BAND)));
        if (nb == nullptr)
            throw int(ZEL_RAS_NO_MEMORY);
        if (value->capacity > 0)
            ZES_free(value->bands);
        value->bands = nb;
        value->capacity = m_bandCount;
    }
    for (int i = 0; i < m_bandCount; ++i) {
        ZES_ROW_BAND& r = value->bands[i];
        const ZE_RASBANDINFO& b = m_newBands[i];
        std::memcpy(r.values, b.values, sizeof r.values);
        r.block_width = b.values[ZE_RASBAND_BLOCK_WIDTH];
        r.block_height = b.values[ZE_RASBAND_BLOCK_HEIGHT];
        r.origin_x = b.origin_x;
        r.origin_y = b.origin_y;
        r.raster_id = b.raster_id;
        r.raster_column_id = b.column_id;
        r.envelope = b.envelope;
        std::memcpy(r.name, b.name, sizeof r.name);
    }
    value->count = m_bandCount;
}

// ---- Pyramid levels that an alteration invalidates ----------------------------------------

namespace {

// Tells whether no old level can be kept: the method changed, level one is now wanted but was
// skipped before, or the block origin shifts. Turning the skip on doesn't count. A band whose
// origin was fixed and no longer is counts as changed without a look at the envelope.
bool wholePyramidChanges(ZE_RASBANDINFO& old_band, const ZE_RASBANDINFO* new_band) {
    const ULONG of = rasbndUtilOpbaseBandFlags(old_band), nf = rasbndUtilOpbaseBandFlags(*new_band);
    if ((of & ZEL_BAND_METHOD_MASK) != (nf & ZEL_BAND_METHOD_MASK))
        return true;
    if ((of & ZEL_BAND_SKIP_LEVEL_ONE) != 0 && (nf & ZEL_BAND_SKIP_LEVEL_ONE) == 0)
        return true;
    if ((of & ZEL_BAND_FIXED_ORIGIN) == 0) {
        ZelRasterBand view(&old_band);
        if (view.isOriginMoved(new_band->envelope))
            return true;
    } else if ((nf & ZEL_BAND_FIXED_ORIGIN) == 0) {
        return true;
    }
    return false;
}

} // namespace

// Saves the old levels that the altered band will no longer use and notes where building resumes.
// From top level 3 to 5 nothing is saved and the start level is 3; from 5 to 3, levels 4 and 5 are
// saved and the start level is -1.
void RasterOperation::savePyramid(ZE_RASBANDINFO& old_band, const ZE_RASBANDINFO* new_band) {
    const long old_max = maxLevelOf(old_band), new_max = maxLevelOf(*new_band);
    if (old_max == 0)
        return;
    const long first = (rasbndUtilOpbaseBandFlags(old_band) & ZEL_BAND_SKIP_LEVEL_ONE) != 0 ? 2 : 1;
    long a = 0, b = -1;
    if (wholePyramidChanges(old_band, new_band)) {
        a = first;
        b = old_max;
    } else if (old_max < new_max) {
        m_pyramidStartLevel = static_cast<int32_t>(old_max);
        return;
    } else if (old_max == new_max) {
        m_pyramidStartLevel = -1;
        return;
    } else {
        m_pyramidStartLevel = -1;
        a = new_max + 1;
        b = old_max;
    }
    // Happens when level one is skipped and the old top level is 1: the range would be 2 to 1.
    if (a > b)
        return;
    m_savedFirstLevel = static_cast<int32_t>(a);
    m_savedLastLevel = static_cast<int32_t>(b);
    ZelRasterBand view(&old_band);
    // A single extent, taken at the lowest level of the range, serves for all the levels saved.
    const ENVELOPE extent = *view.getBlockExtentByLevel(a);
    const int rc =
        DB_rasterband_save_pyramid(ownerOf(m_stream)->dbConnection, &old_band, &extent, a, b);
    if (rc != 0)
        throw rc;
}

// Saves the part of the pyramid over the changed area, on the levels that both old and new band
// have. This complements savePyramid(): from 5 to 3 levels it takes 1 to 3 while the other takes 4
// and 5. When the whole pyramid changes it does nothing, as savePyramid() then saves every level.
void RasterOperation::savePartialPyramid(ZE_RASBANDINFO& old_band, const ZE_RASBANDINFO* new_band,
                                         const ZE_ENVELOPE& area) {
    const long old_max = maxLevelOf(old_band), new_max = maxLevelOf(*new_band);
    if (old_max == 0 || wholePyramidChanges(old_band, new_band))
        return;
    const long last = old_max < new_max ? old_max : new_max;
    const long first = (rasbndUtilOpbaseBandFlags(old_band) & ZEL_BAND_SKIP_LEVEL_ONE) != 0 ? 2 : 1;
    // Recorded even when the range turns out empty; first above last then means that nothing was
    // saved.
    m_savedPartialFirstLevel = static_cast<int32_t>(first);
    m_savedPartialLastLevel = static_cast<int32_t>(last);
    if (first > last)
        return;
    ZelRasterBand view(&old_band);
    const ENVELOPE extent = *view.getBlockExtentByLevel(area, first);
    const int rc = DB_rasterband_save_pyramid(ownerOf(m_stream)->dbConnection, &old_band, &extent,
                                              first, last);
    if (rc != 0)
        throw rc;
}

// All three are needed: a registered table, its multiversion flag, and an edit state other than 0.
bool RasterOperation::isVersioned() const {
    const SvEditStream* e = m_stream->edit;
    return e != nullptr && e->registration.id != 0 &&
           (e->registration.flags & sv_edit::kRegMultiversion) != 0 && e->editState.state_id != 0;
}

bool RasterOperation::skipBuildingPyramid() const {
    if (m_geoRaster || m_attr.import_mode != 0)
        return true;
    if (m_bandCount <= 0 || m_newBands == nullptr)
        return true;
    // The first band speaks for all of them; createBands() gives each the same size, envelope and
    // level.
    const ZE_RASBANDINFO& b = m_newBands[0];
    const ZE_ENVELOPE& e = b.envelope;
    if (b.values[ZE_RASBAND_WIDTH] == 1 && b.values[ZE_RASBAND_HEIGHT] == 1 && e.minx <= e.maxx &&
        e.miny <= e.maxy)
        return true;
    return maxLevelOf(b) <= 0;
}

// ---- Stored tiles ------------------------------------------------------------------------

int RasterOperation::fetchTile(ZelRasterBand* band, tarnex::ZelRasterTile* tile,
                               const ZelEnvelope& blocks, long level, ZelTileData& slot) {
    // Reads and decodes one stored tile into the slot. A missing tile is an ordinary result,
    // returned as ZEL_RAS_NO_TILE with the slot untouched; other failures are thrown.
    int rc = queryStoredTiles(band, tile, blocks, level, false);
    if (rc != 0)
        throw rc;
    LONG row = 0, col = 0, length = 0;
    char* data = nullptr;
    rc = DB_stream_next_pixel_data(m_stream->dbStream, &row, &col, &data, &length, 0, 0);
    if (rc == ZEL_RAS_NO_TILE)
        return rc;
    if (rc != 0)
        throw rc;
    slot.length = static_cast<int32_t>(
        tile->decode(reinterpret_cast<const unsigned char*>(data), length, slot.pixels));
    return 0;
}

// Only asks whether a tile is stored, without decoding. Unlike the overload with a slot, it
// returns every code instead of throwing, so the caller has to tell a missing tile from a real
// failure.
int RasterOperation::fetchTile(ZelRasterBand* band, tarnex::ZelRasterTile* tile,
                               const ZelEnvelope& blocks, long level) {
    const int rc = queryStoredTiles(band, tile, blocks, level, true);
    if (rc != 0)
        return rc;
    LONG length = 0;
    char* data = nullptr;
    return DB_stream_next_pixel_data(m_stream->dbStream, nullptr, nullptr, &data, &length, 0, 0);
}

void RasterOperation::receiveClientBuffer(ZelRasterBuffer* b) {
    int rc = RB_receive_buffer(b);
    if (rc == 0)
        rc = RB_get_error(b);
    if (rc != 0) {
        // Idle makes close() stay silent after a failed receive. After a good one the client waits
        // for a reply, which the buffer-in state lets close() send.
        m_channelState = ZEL_RAS_STATE_IDLE;
        throw rc;
    }
    m_channelState = ZEL_RAS_STATE_BUFFER_IN;
}

int RasterOperation::queryStoredTiles(ZelRasterBand* band, tarnex::ZelRasterTile* tile,
                                      const ZelEnvelope& blocks, long level, bool only_test) {
    const ZE_RASBANDINFO* r = band->handle();
    const ENVELOPE e = blocks.wide();
    return DB_stream_query_pixel_data(m_stream->dbStream, r->raster_id, r->values[ZE_RASBAND_ID],
                                      level, &e, static_cast<LONG>(band->originColumn()),
                                      static_cast<LONG>(band->originRow()), tile->zipSize(), 0,
                                      only_test ? 1 : 0);
}

// An insert call with no tile and zero sizes flushes the batch gathered on the database stream.
// With raise false the caller must look at the returned code itself.
int RasterOperation::flushTileBuffer(bool raise) {
    const int rc = DB_execute_insert_tile(m_stream->dbStream, 0, 0, 0, 0, 0, nullptr, 0, 0);
    if (rc != 0 && raise)
        throw rc;
    return rc;
}

// Records code and text on the stream and, if there is one, on the database stream, then throws
// the code. It doesn't return, and callers count on that. A null text leaves the message already
// there.
void RasterOperation::throwExtendedError(int code, const char* text) {
    ZE_ERRORW& err = m_stream->streamError;
    err.zel_error = code;
    if (text != nullptr)
        ZES_WCharsFromAChars(err.err_msg1, text, -1);
    if (m_stream->dbStream != nullptr)
        DB_stream_set_xerr(m_stream->dbStream, &err);
    m_stream->streamErrorFlag = 1;
    throw code;
}

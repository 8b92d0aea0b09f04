/*
 * Answers a point query on an image layer in two steps. init picks the layer by id and stores it
 * with the point and its coordinate system; process then projects the point into the layer's
 * system, searches the raster dataset for a one-pixel result and writes the band values as XML.
 * init has to come first, because process without a layer only appends the error text that init
 * left. Pixel decoding and the map-to-cell arithmetic are static helpers that touch no object
 * state.
 */
#include "GetRasterInfo.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include <unicode/fmtable.h>

#include "COruCoordSys.h"
#include "COruMultiPointImpl.h"
#include "COruRQueryImpl.h"
#include "COruSpatialFilterImpl.h"
#include "COruVariant.h"
#include "CVxlAttrImpl.h"
#include "CoordSysParser.h"
#include "GeoImageLayer.h"
#include "IMapLayer.h"
#include "IOruCoordSys.h"
#include "IOruRaster.h"
#include "IOruRasterDataBlock.h"
#include "IOruRasterDataset.h"
#include "IOruRasterInputStream.h"
#include "IOruRasterInputStreamCollection.h"
#include "IVxlCoordSys.h"
#include "IVxlGetRasterInfo.h"
#include "LayerCollection.h"
#include "Request.h"
#include "kellutil.h"

namespace {

// The mark of a band without a value at the point.
constexpr double kRasterInfoNoData = 1e-244;

// `pos` counts elements, not bytes. The copy through memcpy lets the block start at an address not
// aligned for T, and 8, 16 and 32 bit integers fit a double exactly.
template <class T> double rasterInfoRead(const unsigned char* data, long pos) {
    T v;
    std::memcpy(&v, data + static_cast<size_t>(pos) * sizeof(T), sizeof(T));
    return static_cast<double>(v);
}

void rasterInfoNumber(icu::NumberFormat* format, double value, COruUString& out) {
    icu::UnicodeString text;
    if (format) {
        format->format(value, text);
    } else {
        char buf[64];
        std::snprintf(buf, sizeof buf, "%.17g", value);
        text = icu::UnicodeString(buf);
    }
    out.append(text);
}

void rasterInfoInteger(icu::NumberFormat* format, int32_t value, COruUString& out) {
    icu::UnicodeString text;
    if (format)
        format->format(value, text);
    else
        text = icu::UnicodeString(std::to_string(value).c_str());
    out.append(text);
}

} // namespace

GetRasterInfo::~GetRasterInfo() {
    oruRelease(m_coordSys);
    oruRelease(m_layer);
}

int GetRasterInfo::init(IVxlGetRasterInfo* element, Request* service) {
    m_message.remove();
    // The search below runs only while m_layer is null, so a layer from an earlier init has to go
    // first.
    oruRelease(m_layer);
    COruUString id;
    if (element && element->getLayerID()->isSet())
        id = element->getLayerID()->getString();
    TOruRef<LayerCollection> layers(service ? service->getLayerCollection() : nullptr);
    for (int i = 0; layers && i < layers->getCount() && !m_layer; ++i) {
        TOruRef<IMapLayer> layer(layers->get(i));
        TOruRef<IMapLayer> map = oruQuery<IMapLayer>(layer.get(), ORU_IID_MAPLAYER);
        if (!map)
            continue;
        COruUString layerId;
        map->getId(layerId);
        // An empty id matches nothing, even a layer whose own id is empty. The first match that
        // also answers the image layer query wins; if that query fails, the search goes on.
        if (!id.isEmpty() && layerId.isEqualTo(id) && map->getType() == 2) {
            TOruRef<GeoImageLayer> image = oruQuery<GeoImageLayer>(map.get(), ORU_IID_IMAGELAYER);
            m_layer = image.take();
        }
    }
    // A null element or service also ends here, since either leaves the search without a match.
    // Past this point `element` is therefore known to be non-null.
    if (!m_layer) {
        Formattable arg(id);
        getMsg(m_message, "kellms", "msgMS_E_NOTRASTERLAYER", &arg);
        printMsg(1, m_message);
        return 0;
    }
    m_x = element->getX()->isSet() ? element->getX()->getDouble() : 0.0;
    m_y = element->getY()->isSet() ? element->getY()->getDouble() : 0.0;
    oruRelease(m_coordSys);
    TOruRef<COruCoordSys> system(new COruCoordSys());
    TOruRef<IVxlCoordSys> coordSys(element->getCoordSys());
    // The result is not checked: with no coordinate system in the request, m_coordSys is the newly
    // built one, and process still projects through it.
    if (system && coordSys)
        parseCoordSys(coordSys.get(), system.get());
    m_coordSys = system.take();
    return 1;
}

double GetRasterInfo::getRasterPixelAsDouble(const void* data, long length, long pos, long type) {
    const int bytes = oruPixelBytes(type);
    // Dividing the length, rather than multiplying `pos`, avoids overflow and leaves out a partial
    // last element: 7 bytes of a 2-byte type hold 3 elements, so position 3 is refused. The zero
    // test on `bytes` must stand before the division.
    if (!data || pos < 0 || bytes == 0 || length / bytes <= pos)
        return 0.0;
    const auto* p = static_cast<const unsigned char*>(data);
    switch (type) {
    case 0:
    case 2:
    case ORU_PIXEL_UINT8:
        return rasterInfoRead<uint8_t>(p, pos);
    case ORU_PIXEL_INT8:
        return rasterInfoRead<int8_t>(p, pos);
    case ORU_PIXEL_UINT16:
        return rasterInfoRead<uint16_t>(p, pos);
    case ORU_PIXEL_INT16:
        return rasterInfoRead<int16_t>(p, pos);
    case ORU_PIXEL_UINT32:
        return rasterInfoRead<uint32_t>(p, pos);
    case ORU_PIXEL_INT32:
        return rasterInfoRead<int32_t>(p, pos);
    case ORU_PIXEL_FLOAT32:
        return rasterInfoRead<float>(p, pos);
    case ORU_PIXEL_FLOAT64:
        return rasterInfoRead<double>(p, pos);
    default:
        return 0.0;
    }
}

void GetRasterInfo::convertToPixel(IOruRasterDataset* dataset, double x, double y, int& col,
                                   int& row) {
    if (!dataset)
        return;
    double a, b, c, d, e, f;
    dataset->getGeoReference(a, b, c, d, e, f);
    // The georeference maps a cell to x = a*col + b*row + c and y = d*col + e*row + f, and the
    // determinant inverts it. With a = 10, e = -10, b = d = 0, c = 100, f = 200, the point (126,
    // 188) gives dx = 26, dy = -12, det = -100, so 2.6 and 1.2, which round to column 3, row 1.
    const double det = a * e - b * d;
    if (det == 0)
        return;
    const double dx = x - c, dy = y - f;
    // The nearest cell centre: rounded down, so that a point left of or
    // above the raster names no cell of it. Positions beyond any raster give
    // a cell far outside.
    const double fc = std::floor((dx * e - dy * b) / det + 0.5);
    const double fr = std::floor((dy * a - dx * d) / det + 0.5);
    // Converting a double outside the range of int is undefined, so the value is clamped first.
    // The negated comparison also catches NaN, which becomes -1000000000.
    auto toIndex = [](double v) {
        if (!(v > -1e9))
            return -1000000000;
        if (!(v < 1e9))
            return 1000000000;
        return static_cast<int>(v);
    };
    col = toIndex(fc);
    row = toIndex(fr);
}

int GetRasterInfo::process(COruUString& out, icu::NumberFormat* format) {
    if (!m_layer) {
        out.append(m_message);
        return 0;
    }
    TOruRef<IOruRasterDataset> rasterDataset(m_layer->getRasterDataset());
    TOruRef<IOruRasterDataset> combined(m_layer->getCRasterDataset());
    // The combined dataset is preferred, first as the layer gives it, then as an interface of the
    // plain dataset. `dataset` is a bare pointer into whichever reference holds it.
    if (!combined && rasterDataset)
        combined = oruQuery<IOruRasterDataset>(rasterDataset.get(), ORU_IID_COMBINEDRASTERDATASET);
    IOruRasterDataset* dataset = combined ? combined.get() : rasterDataset.get();
    // Failures append to `out` and give 0 for the caller to return; what `out` held before stays
    // in front of the message.
    auto empty = [&](const char* key) {
        COruUString text;
        getMsg(text, "kellms", key);
        out.append(text);
        return 0;
    };
    if (!dataset)
        return empty("msgMS_E_RASTERINFO_EMPTY");

    COruPt point(m_x, m_y);
    {
        TOruRef<IOruCoordSys> layerSystem(m_layer->getCoordSys());
        if (!layerSystem)
            layerSystem.reset(new COruCoordSys());
        // The point must be in the layer's system before it is used, as both the pixel window and
        // the spatial filter are built from it.
        if (m_coordSys && layerSystem)
            m_coordSys->project(point, layerSystem.get());
    }
    TOruRef<COruRQueryImpl> query(new COruRQueryImpl(COruUString(), COruUString(), COruUString()));
    if (!query || !query->isValid())
        return empty("msgMS_E_RASTERINFO_EMPTY");
    // Only a plain dataset gets a pixel window; a combined one is narrowed by the spatial filter
    // and the output size alone.
    if (!combined) {
        int col = 0, row = 0;
        convertToPixel(rasterDataset.get(), point.x, point.y, col, row);
        query->setPixelWindow(col, row, 1, 1);
    }
    query->setUseSpatialFilters(1);
    query->setOutputSize(1, 1);
    {
        COruPt one[1] = {point};
        TOruRef<COruMultiPointImpl> points(new COruMultiPointImpl(one, 1, 0));
        if (points) {
            TOruRef<COruSpatialFilterImpl> filter(new COruSpatialFilterImpl(*points.get(), 1));
            if (filter) {
                filter->setAreaIntersection(1);
                query->setSpatialFilter(filter.get());
            }
        }
    }
    int status = 0;
    TOruRef<IOruRaster> raster(dataset->search(query.get(), status));
    // The query and datasets are let go before the pixels are read. `dataset` pointed into one of
    // these references and must not be used from here on.
    query.reset();
    rasterDataset.reset();
    combined.reset();
    if (!raster || status != 0)
        return empty("msgMS_E_RASTERINFO_EMPTY");
    TOruRef<IOruRasterInputStreamCollection> streams(raster->getStreams());
    if (!streams)
        return empty("msgMS_E_RASTERINFO_EMPTYBANDS");

    COruUString body;
    // A source whose streams never end cannot hold the request: at most
    // this many blocks per band are read.
    for (int pass = 0; pass < 4096; ++pass) {
        const long n = streams->getCount();
        if (n <= 0)
            break;
        // Each pass takes at most one block per band and becomes one BANDS element. The mark
        // survives for a band that delivers no block, and the exact comparison below works because
        // it is stored and compared unchanged; no integer or 32-bit float pixel can equal it.
        std::vector<double> values(static_cast<size_t>(n), kRasterInfoNoData);
        COruUString rasterId;
        bool any = false;
        for (long b = 0; b < n; ++b) {
            TOruRef<IOruRasterInputStream> stream(streams->get(b));
            if (!stream || !stream->hasMore())
                continue;
            TOruRef<IOruRasterDataBlock> block(stream->getData());
            if (!block)
                continue;
            any = true;
            // The first non-empty id among the pass's blocks names the whole BANDS element.
            if (rasterId.isEmpty())
                rasterId = block->getRasterID();
            TOruRef<COruVariant> data(block->getData());
            long length = 0;
            const void* bytes = data ? data->getBlobValue(length) : nullptr;
            // The output is one pixel, so element 0 is the value. A block without bytes reads as
            // 0, not as NODATA.
            values[static_cast<size_t>(b)] =
                getRasterPixelAsDouble(bytes, length, 0, block->getPixelType());
        }
        // A pass without a single block means the streams are used up, so no empty BANDS element
        // is written.
        if (!any)
            break;
        body.append(u"<BANDS");
        if (!rasterId.isEmpty()) {
            COruUString id(rasterId);
            id.Escape();
            body.append(u" rasterid=\"");
            body.append(id);
            body.append(u"\"");
        }
        body.append(u">\r\n");
        for (long b = 0; b < n; ++b) {
            body.append(u"<BAND number=\"");
            rasterInfoInteger(format, static_cast<int32_t>(b), body);
            body.append(u"\" value=\"");
            if (values[static_cast<size_t>(b)] == kRasterInfoNoData)
                body.append(u"NODATA");
            else
                rasterInfoNumber(format, values[static_cast<size_t>(b)], body);
            body.append(u"\" />\r\n");
        }
        body.append(u"</BANDS>\r\n");
    }
    if (body.isEmpty())
        return empty("msgMS_E_RASTERINFO_EMPTY");
    // Success replaces the content of `out`, unlike the failures above, which append. The body is
    // built apart so that `out` stays untouched until there is an answer.
    out.remove();
    out.append(u"<VELXML version=\"1.1\">\r\n<RESPONSE>\r\n<RASTER_INFO>\r\n");
    out.append(body);
    out.append(u"</RASTER_INFO>\r\n</RESPONSE>\r\n</VELXML>");
    return 1;
}

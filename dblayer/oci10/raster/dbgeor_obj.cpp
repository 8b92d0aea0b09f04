// The statistics and colour maps of rasters of the DBMS's raster type, kept
// in the raster's metadata document: written into it (a colour map under
// the first subLayer, statistics under the band's subLayer), removed from
// it, and read back from it as the engine's serialized objects.
//
// The document is read from the row's raster object (locked for a change),
// changed through the Xerces DOM and written back with the row.

#include "dbgeor_obj.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <xercesc/dom/DOM.hpp>
#include <xercesc/framework/MemBufInputSource.hpp>
#include <xercesc/parsers/XercesDOMParser.hpp>
#include <xercesc/util/TransService.hpp>
#include <xercesc/util/XMLString.hpp>

#include "OraDriver.h"
#include "ZelXMLDocument.h"
#include "dbconn.h"
#include "dbobject.h"
#include "dboci.h"
#include "dbraster_io_int.h"
#include "dbraster_names.h"
#include "zelalloc.h"
#include "zelerror.h"
#include "zelrasterapi.h"

using namespace dbraster;
using namespace xercesc_3_2;

namespace {

// Every element lookup and creation below uses this namespace, so an element of the same local
// name in another namespace is not found.
constexpr const char16_t* kNs = u"urn:zel:georaster";
constexpr int kGeorObjObjectCode = 108;
constexpr int kNoRaster = -235;
// Thrown when a statistics blob can't be deserialized, and on reading when the band has no dataset
// or a histogram cell's index is out of range.
constexpr int kBadStats = -311;
constexpr int kBadColormap = -312;
constexpr int kUnsupported = -210;
// The values of the entry points' type argument; another value is refused with kUnsupported before
// the database is touched.
constexpr int kStats = 2, kColormap = 3;

// The cast relies on XMLCh and char16_t both being 16-bit UTF-16 units; no text is copied, so the
// result lives only as long as its argument.
const XMLCh* X(const char16_t* s) {
    return reinterpret_cast<const XMLCh*>(s);
}
std::u16string U(const XMLCh* s) {
    return s != nullptr ? std::u16string(reinterpret_cast<const char16_t*>(s)) : std::u16string();
}
// Widens byte by byte without decoding UTF-8, so it is right for ASCII only. Its callers pass
// formatted numbers and fixed names. A null pointer gives an empty string.
std::u16string W16(const char* s) {
    std::u16string out;
    while (s != nullptr && *s)
        out.push_back(char16_t(static_cast<unsigned char>(*s++)));
    return out;
}

// The raster object of one row, with the column's names.
struct RasterRow {
    _DB_ConnectionRecord* conn;
    WCHAR owner[DB_NAME_OUT_UNITS] = {0}, table[DB_NAME_OUT_UNITS] = {0},
          column[DB_NAME_OUT_UNITS] = {0};
    OCIType* tdo = nullptr;
    void* object = nullptr;
    void* ind = nullptr;
    // Bound by address in read() and write(), hence a member of the statement's width and not the
    // constructor's LONG argument.
    int32_t raster_id;
    RasterRow(_DB_ConnectionRecord* c, LONG rastercolumn_id, LONG raster)
        : conn(c), raster_id(int32_t(raster)) {
        // The names must be there before read() or write() builds its SQL. A failure leaves the
        // constructor as a plain int code, a driver failure as ZelOCIError.
        const int rc = db_rastercolumn_read_names(conn, rastercolumn_id, owner, table, column);
        if (rc != 0)
            throw int(rc);
        if (db_oci_get_tdo(conn, u"MDSYS.SDO_GEORASTER", &tdo) != 0 ||
            db_oci_new_object(conn, tdo, kGeorObjObjectCode, &object) != 0 ||
            db_oci_object_get_ind(conn, object, &ind) != 0) {
            throw ZelOCIError(conn, db_oci_get_trans_error(conn), DB_ERR_DBMS);
        }
    }
    ~RasterRow() {
        if (object != nullptr)
            db_oci_free_object(conn, object);
    }
    // The destructor frees the object, so a copy would free it a second time.
    RasterRow(const RasterRow&) = delete;
    RasterRow& operator=(const RasterRow&) = delete;

    // Reads the row's object (locked when asked): its metadata text.
    std::string read(bool lock) {
        ZelSQLString sql;
        // The alias t is needed: Oracle resolves an object attribute such as rasterid only through
        // a table alias.
        sql.add("SELECT ").add(column).add(" FROM ").add(owner).add(".").add(table);
        sql.add(" t WHERE t.").add(column).add(".rasterid = :raster_id");
        // The row lock lasts until the transaction ends, so no other session can change the
        // document between this read and write().
        if (lock)
            sql.add(" FOR UPDATE");
        ZelCursor st(conn);
        DB_SDA_DEF& sda = *st.descriptor();
        prepareSlot(&sda, 1, 1, sql.c_str());
        bindInt(&sda, ":raster_id", &raster_id);
        // The fetch fills the object that write() later binds. The attributes a metadata change
        // doesn't touch therefore go back as they were read, and read() has to come before
        // write().
        check(&sda, db_sda_define_object_by_pos(&sda, 1, tdo, &object, kGeorObjObjectCode, &ind));
        // 1403 is Oracle's "no data found". A row whose object is atomically NULL counts as no
        // raster too, since it has no metadata to read.
        if (executeSlot(&sda, 1, false) == 1403 ||
            static_cast<SDO_GEORASTER_ind*>(ind)->_atomic == OCI_IND_NULL)
            throw int(kNoRaster);
        const char* text = nullptr;
        size_t length = 0;
        db_oci_geor_metadata(conn, object, &text, &length);
        return std::string(text != nullptr ? text : "", length);
    }
    // Writes the object back with the new metadata (null: as it was read).
    void write(const std::string* metadata, bool commit) {
        // Only the metadata attribute of the object in memory is replaced here; the table changes
        // with the UPDATE below.
        if (metadata != nullptr &&
            db_oci_geor_set_metadata(conn, object, metadata->data(), metadata->size()) != 0) {
            throw ZelOCIError(conn, db_oci_get_trans_error(conn), DB_ERR_DBMS);
        }
        ZelSQLString sql;
        sql.add("UPDATE ").add(owner).add(".").add(table).add(" t SET ").add(column);
        sql.add(" = :geor WHERE t.").add(column).add(".rasterid = :raster_id");
        ZelCursor st(conn);
        DB_SDA_DEF& sda = *st.descriptor();
        prepareSlot(&sda, 2, 0, sql.c_str());
        bindInt(&sda, ":raster_id", &raster_id);
        // The bind takes the address of a pointer, so this local has to live until executeSlot has
        // run.
        void* object_ind = ind;
        check(&sda, db_sda_bind_object_by_name(&sda, ":geor", tdo, &object, kGeorObjObjectCode,
                                               &object_ind));
        executeSlot(&sda, 1, commit);
    }
};

// A document parsed from the metadata text, written out again without
// declaration.
class Metadata {
  public:
    explicit Metadata(const std::string& text) {
        // The library first: the parser lives on it.
        if (!XercesLib::initialize())
            throw int(ZE_FAILURE);
        parser_ = std::make_unique<XercesDOMParser>();
        // Without namespace processing the parsed elements would carry no namespace URI, and the
        // lookups by kNs would find nothing.
        parser_->setDoNamespaces(true);
        // The source reads the caller's text in place. That is enough because parsing ends within
        // the constructor and the DOM keeps its own strings.
        MemBufInputSource source(reinterpret_cast<const XMLByte*>(text.data()), text.size(),
                                 "metadata");
        try {
            parser_->parse(source);
        } catch (...) {
            throw int(DB_ERR_DBMS);
        }
        doc_ = parser_->getDocument();
        // With no error handler installed, a malformed document needn't throw from parse(); it
        // shows in the error count. Past this check doc_ and its root element are never null.
        if (parser_->getErrorCount() != 0 || doc_ == nullptr ||
            doc_->getDocumentElement() == nullptr)
            throw int(DB_ERR_DBMS);
    }
    // The parser owns the document, so the pointer is valid only while this Metadata lives.
    DOMDocument* doc() { return doc_; }
    // The index-th element of the local name below `under` (the document).
    DOMElement* element(const char16_t* name, DOMNode* under = nullptr, XMLSize_t index = 0) {
        // The search takes descendants of any depth in document order, not just children. Without
        // an element in `under` it covers the whole document, and an index past the end gives
        // null, which the callers' loops use to stop.
        DOMNodeList* list =
            under != nullptr && under->getNodeType() == DOMNode::ELEMENT_NODE
                ? static_cast<DOMElement*>(under)->getElementsByTagNameNS(X(kNs), X(name))
                : doc_->getElementsByTagNameNS(X(kNs), X(name));
        return list != nullptr && index < list->getLength()
                   ? static_cast<DOMElement*>(list->item(index))
                   : nullptr;
    }
    // The new element belongs to the document but has no place in the tree until the caller
    // appends it or puts it in place of another.
    DOMElement* make(const char16_t* name) { return doc_->createElementNS(X(kNs), X(name)); }
    DOMElement* add(DOMElement* parent, const char16_t* name) {
        DOMElement* e = make(name);
        parent->appendChild(e);
        return e;
    }
    DOMElement* add(DOMElement* parent, const char16_t* name, const std::string& text) {
        DOMElement* e = add(parent, name);
        e->appendChild(doc_->createTextNode(X(W16(text.c_str()).c_str())));
        return e;
    }
    void attribute(DOMElement* e, const char16_t* name, const std::string& value) {
        e->setAttribute(X(name), X(W16(value.c_str()).c_str()));
    }
    std::string text() {
        DOMImplementation* impl = DOMImplementationRegistry::getDOMImplementation(X(u"LS"));
        DOMLSSerializer* writer = static_cast<DOMImplementationLS*>(impl)->createLSSerializer();
        // The serializer works on UTF-16 strings, so a declaration would name that encoding, while
        // the text returned here is UTF-8.
        writer->getDomConfig()->setParameter(XMLUni::fgDOMXMLDeclaration, false);
        XMLCh* out = writer->writeToString(doc_);
        TranscodeToStr utf8(out, "UTF-8");
        std::string s(reinterpret_cast<const char*>(utf8.str()), utf8.length());
        // The string and the serializer are the caller's to release; the UTF-8 copy in s no longer
        // depends on either.
        XMLString::release(&out);
        writer->release();
        return s;
    }

  private:
    std::unique_ptr<XercesDOMParser> parser_;
    DOMDocument* doc_ = nullptr;
};

std::string number(double v) {
    return ZelXMLNumber(v, false);
}
std::string integer(long v) {
    return std::to_string(v);
}

// The text of an element as a number; a missing one fails (-1).
double georObjValueOf(Metadata& m, const char16_t* name, DOMNode* under) {
    DOMElement* e = m.element(name, under);
    if (e == nullptr)
        throw int(ZE_FAILURE);
    const std::u16string t = U(e->getTextContent());
    std::string a;
    // A character outside ASCII becomes '?', which ends the number for strtod: "12" followed by
    // such a character reads as 12, and text that doesn't start with a number reads as 0.
    for (char16_t c : t)
        a += char(c < 128 ? c : '?');
    return std::strtod(a.c_str(), nullptr);
}

double attributeOf(DOMElement* e, const char16_t* name, bool* present = nullptr) {
    // The DOM returns an empty string for a missing attribute, so a missing and an empty one both
    // read as 0 with *present false.
    const std::u16string t = U(e->getAttribute(X(name)));
    if (present != nullptr)
        *present = !t.empty();
    std::string a;
    for (char16_t c : t)
        a += char(c < 128 ? c : '?');
    return std::strtod(a.c_str(), nullptr);
}

// A new subLayer of the layer number under the parent.
DOMElement* subLayer(Metadata& m, long layer, DOMElement* parent) {
    // The children are appended in a fixed order: number, ordinate, ID. Layer 3 gets the layerID
    // "subLayer3". The caller adds the colour map or statistics after them.
    DOMElement* sub = m.add(parent, u"subLayer");
    m.add(sub, u"layerNumber", integer(layer));
    m.add(sub, u"layerDimensionOrdinate", "0");
    m.add(sub, u"layerID", "subLayer" + integer(layer));
    return sub;
}

// The band's subLayer: the first whose layerNumber is the layer.
DOMElement* bandLayer(Metadata& m, long layer) {
    for (XMLSize_t i = 0;; ++i) {
        DOMElement* sub = m.element(u"subLayer", nullptr, i);
        if (sub == nullptr)
            return nullptr;
        // A subLayer without a number fails the whole search if it comes before the wanted band.
        // Null therefore means that all subLayers were numbered and none matched.
        if (m.element(u"layerNumber", sub) == nullptr)
            throw int(ZE_FAILURE);
        if (long(georObjValueOf(m, u"layerNumber", sub)) == layer)
            return sub;
    }
}

// New subLayers are hung below this element. It is not created when missing, so such a document is
// refused with ZE_FAILURE.
DOMElement* layerInfo(Metadata& m) {
    DOMElement* info = m.element(u"layerInfo");
    if (info == nullptr)
        throw int(ZE_FAILURE);
    return info;
}

void colormapUpdate(Metadata& m, const void* data, LONG length) {
    // The blob is decoded before the tree is touched, so a bad one leaves the document as it was.
    ZE_RASBAND_COLORMAP* map =
        ZES_rasterband_colormap_deserialize(static_cast<const unsigned char*>(data), length);
    if (map == nullptr)
        throw int(kBadColormap);
    // The map belongs to the first subLayer, whatever its layerNumber; the caller's layer plays no
    // part. If there is no subLayer at all, one for layer 1 is made at the end.
    DOMElement* sub = m.element(u"subLayer");
    DOMElement* old = sub != nullptr ? m.element(u"colorMap", sub) : nullptr;
    DOMElement* cmap = m.make(u"colorMap");
    DOMElement* colors = m.add(cmap, u"colors");
    // Type 2 carries alpha as a fourth component; other types are written with red, green and blue
    // only, and their cells get no alpha attribute.
    const int components = map->type == 2 ? 4 : 3;
    static const char16_t* const kNames[] = {u"red", u"green", u"blue", u"alpha"};
    for (LONG i = 0; i < map->num_entries; ++i) {
        DOMElement* cell = m.add(colors, u"cell");
        m.attribute(cell, u"value", integer(i));
        for (int k = 0; k < components; ++k) {
            // Components lie interleaved, entry by entry. With four components, blue (k = 2) of
            // entry 5 is at 5 * 4 + 2 = 22, which is byte 44 when data_type is 1 and values take
            // two bytes.
            const size_t at = size_t(i) * size_t(components) + size_t(k);
            long v = 0;
            if (map->data_type == 1) {
                uint16_t w = 0;
                std::memcpy(&w, static_cast<const char*>(map->entries) + 2 * at, 2);
                v = w;
            } else {
                v = static_cast<const unsigned char*>(map->entries)[at];
            }
            m.attribute(cell, kNames[k], integer(v));
        }
    }
    // The cells hold the values as text by now, so the decoded map can go before the new element
    // is placed.
    ZES_rasterband_colormap_free(map);
    // replaceChild hands back the detached old element, and release() frees it. Replacing keeps
    // the map's position among the subLayer's children.
    if (old != nullptr)
        sub->replaceChild(cmap, old)->release();
    else if (sub != nullptr)
        sub->appendChild(cmap);
    else
        subLayer(m, 1, layerInfo(m))->appendChild(cmap);
}

void statsUpdate(Metadata& m, const void* data, LONG length, long layer) {
    // A decoding failure is reported before the document is searched or changed.
    ZE_RASBAND_STATS* st =
        ZES_rasterband_stats_deserialize(static_cast<const unsigned char*>(data), length);
    if (st == nullptr)
        throw int(kBadStats);
    // Unlike the colour map, statistics go to the subLayer whose number is the band's; one is made
    // under layerInfo when none matches.
    DOMElement* sub = bandLayer(m, layer);
    DOMElement* old = sub != nullptr ? m.element(u"statisticsDataset", sub) : nullptr;
    DOMElement* set = m.make(u"statisticsDataset");
    m.add(set, u"samplingFactor", "1");
    m.add(set, u"MIN", number(st->min));
    m.add(set, u"MAX", number(st->max));
    m.add(set, u"MEAN", number(st->mean));
    // MEDIAN and MODEVALUE are written as 0, not computed from the histogram; statsRead doesn't
    // read them back.
    m.add(set, u"MEDIAN", number(0));
    m.add(set, u"MODEVALUE", number(0));
    m.add(set, u"STD", number(st->stddev));
    DOMElement* counts = m.add(m.add(set, u"histogram"), u"counts");
    for (LONG i = 0; i < st->num_bins; ++i) {
        DOMElement* cell = m.add(counts, u"cell");
        m.attribute(cell, u"value", integer(i));
        // Bins without a histogram array are still written, each with count 0, so the number of
        // cells equals num_bins and statsRead gets the same bin count.
        m.attribute(cell, u"count",
                    ZelXMLNumber(st->histogram != nullptr ? st->histogram[i] : 0, true));
    }
    ZES_rasterband_stats_free(st);
    if (old != nullptr)
        sub->replaceChild(set, old)->release();
    else if (sub != nullptr)
        sub->appendChild(set);
    else
        subLayer(m, layer, layerInfo(m))->appendChild(set);
}

// A heap copy (system heap) of an engine blob.
void handOut(unsigned char* blob, LONG length, void** data, LONG* out) {
    // Takes over the blob and frees it on both paths. The caller gets malloc memory, to be
    // released with free(), and its outputs are set only on success.
    void* copy = std::malloc(size_t(length));
    if (copy == nullptr) {
        ZES_free(blob);
        throw int(DB_ERR_NO_MEMORY);
    }
    std::memcpy(copy, blob, size_t(length));
    ZES_free(blob);
    *data = copy;
    *out = length;
}

void colormapRead(Metadata& m, void** data, LONG* length) {
    struct Entry {
        long value, rgba[4];
        bool alpha;
    };
    std::vector<Entry> cells;
    // Collects the cells of all colour maps in the document, in document order. The limit of 512
    // cells is for all maps together, and cells beyond it are ignored.
    for (XMLSize_t s = 0;; ++s) {
        DOMElement* cmap = m.element(u"colorMap", nullptr, s);
        if (cmap == nullptr)
            break;
        for (XMLSize_t i = 0; cells.size() < 512; ++i) {
            DOMElement* cell = m.element(u"cell", cmap, i);
            if (cell == nullptr)
                break;
            Entry e{};
            e.value = long(attributeOf(cell, u"value"));
            e.rgba[0] = long(attributeOf(cell, u"red"));
            e.rgba[1] = long(attributeOf(cell, u"green"));
            e.rgba[2] = long(attributeOf(cell, u"blue"));
            // Records whether alpha was given at all, since a missing one and alpha="0" both read
            // as 0.
            e.rgba[3] = long(attributeOf(cell, u"alpha", &e.alpha));
            cells.push_back(e);
        }
    }
    // Starts at 1 so that a document without cells still yields a map: one entry of four zero
    // components.
    long count = 1;
    bool wide = false;
    for (const Entry& e : cells) {
        if (e.value < 0 || e.value >= 512)
            throw int(kBadColormap);
        // The table reaches up to the highest value, not the number of cells: values 0, 1 and 7
        // give 8 entries, with 2 to 6 left at zero.
        count = std::max(count, e.value + 1);
        // One red, green or blue value above 255 makes all entries two bytes wide.
        for (int k = 0; k < 3; ++k)
            wide = wide || e.rgba[k] > 255;
    }
    // The first cell decides for the whole map. If it has alpha, later cells without it get alpha
    // 0; if it has none, alpha in later cells is dropped.
    const int components = cells.empty() || cells[0].alpha ? 4 : 3;
    const size_t size = wide ? 2 : 1;
    std::vector<unsigned char> entries(size_t(count) * size_t(components) * size, 0);
    for (const Entry& e : cells)
        for (int k = 0; k < components; ++k) {
            // Byte offset of the component: for value 7 with three components of two bytes, green
            // (k = 1) is at (7 * 3 + 1) * 2 = 44. Cells that repeat a value overwrite the earlier
            // ones.
            const size_t at = (size_t(e.value) * size_t(components) + size_t(k)) * size;
            if (wide) {
                const uint16_t v = uint16_t(e.rgba[k] & 0xffff);
                std::memcpy(&entries[at], &v, 2);
            } else {
                entries[at] = static_cast<unsigned char>(e.rgba[k] & 0xff);
            }
        }
    ZE_RASBAND_COLORMAP map{};
    map.type = components == 4 ? 2 : 1;
    map.data_type = wide ? 1 : 0;
    map.num_entries = count;
    // The struct only borrows the vector's memory, so it must not go to
    // ZES_rasterband_colormap_free, and the vector has to outlive the serialize call.
    map.entries = entries.data();
    unsigned char* blob = nullptr;
    LONG n = 0;
    const int rc = ZES_rasterband_colormap_serialize(&map, &blob, &n);
    if (rc != 0)
        throw int(rc == -999 ? DB_ERR_NO_MEMORY : rc);
    handOut(blob, n, data, length);
}

void statsRead(Metadata& m, long layer, void** data, LONG* length) {
    DOMElement* sub = bandLayer(m, layer);
    // A band without a subLayer and a subLayer without a dataset end alike, in kBadStats. A
    // dataset that lacks MIN, MAX, MEAN or STD fails with ZE_FAILURE instead.
    DOMElement* set = sub != nullptr ? m.element(u"statisticsDataset", sub) : nullptr;
    if (set == nullptr)
        throw int(kBadStats);
    ZE_RASBAND_STATS st{};
    st.min = georObjValueOf(m, u"MIN", set);
    st.max = georObjValueOf(m, u"MAX", set);
    st.mean = georObjValueOf(m, u"MEAN", set);
    st.stddev = georObjValueOf(m, u"STD", set);
    // The number of cells gives the number of bins, and each cell's value attribute picks its bin,
    // so the cells may come in any order.
    DOMNodeList* cells = set->getElementsByTagNameNS(X(kNs), X(u"cell"));
    const XMLSize_t n = cells != nullptr ? cells->getLength() : 0;
    std::vector<double> histogram(n, 0.0);
    for (XMLSize_t i = 0; i < n; ++i) {
        auto* cell = static_cast<DOMElement*>(cells->item(i));
        const long v = long(attributeOf(cell, u"value"));
        // With 256 cells the indexes have to lie in 0 to 255. A repeated index keeps the last
        // count, and the bin it leaves out stays 0.
        if (v < 0 || v >= long(n))
            throw int(kBadStats);
        histogram[size_t(v)] = attributeOf(cell, u"count");
    }
    // statsUpdate stores no bin function in the document, so a read reports 0 whatever the written
    // blob had.
    st.bin_function = 0;
    st.num_bins = LONG(n);
    st.histogram = histogram.data();
    unsigned char* blob = nullptr;
    LONG bytes = 0;
    const int rc = ZES_rasterband_stats_serialize(&st, &blob, &bytes);
    if (rc != 0)
        throw int(rc == -999 ? DB_ERR_NO_MEMORY : rc);
    handOut(blob, bytes, data, length);
}

} // namespace

void db_geor_set_serialized_object(_DB_ConnectionRecord* conn, LONG rastercolumn_id, LONG raster_id,
                                   LONG layer, LONG type, const void* data, LONG length,
                                   int commit) {
    // Failures leave this function as exceptions, engine codes as int and driver failures as
    // ZelOCIError, so the caller has to catch both.
    if (type != kStats && type != kColormap)
        throw int(kUnsupported);
    RasterRow row(conn, rastercolumn_id, raster_id);
    const std::string text = row.read(true);
    // Without the client's XML DB support the object goes back unchanged.
    if (!db_oci_xml_db_available()) {
        // The UPDATE still runs and the commit flag still counts, but data and length are ignored.
        row.write(nullptr, commit != 0);
        return;
    }
    Metadata m(text);
    // A negative length asks for removal, and data is not looked at.
    if (length < 0) {
        // The first colour map; the band's statistics.
        DOMElement* sub = type == kColormap ? nullptr : bandLayer(m, layer);
        // The colour map removed is the first anywhere in the document, whatever the layer
        // argument says.
        DOMElement* old = type == kColormap ? m.element(u"colorMap")
                          : sub != nullptr  ? m.element(u"statisticsDataset", sub)
                                            : nullptr;
        // Nothing to remove is no error: the document is then serialized and written back all the
        // same.
        if (old != nullptr)
            old->getParentNode()->removeChild(old)->release();
    } else if (type == kColormap) {
        colormapUpdate(m, data, length);
    } else {
        statsUpdate(m, data, length, layer);
    }
    // The object is updated only after all edits succeeded; an exception before this point leaves
    // the stored row unchanged, though the row stays locked until the transaction ends.
    const std::string changed = m.text();
    row.write(&changed, commit != 0);
}

void db_geor_get_serialized_object(_DB_ConnectionRecord* conn, LONG rastercolumn_id, LONG raster_id,
                                   LONG layer, LONG type, void** data, LONG* length) {
    if (type != kStats && type != kColormap)
        throw int(kUnsupported);
    RasterRow row(conn, rastercolumn_id, raster_id);
    // Reads without a lock, since nothing is written back.
    const std::string text = row.read(false);
    // Without the client's XML DB support nothing is read from the document.
    if (!db_oci_xml_db_available())
        return;
    // On the early return above, *data and *length are left as the caller set them, so the caller
    // should initialize both to tell that case from a result.
    Metadata m(text);
    if (type == kColormap)
        colormapRead(m, data, length);
    else
        statsRead(m, layer, data, length);
}

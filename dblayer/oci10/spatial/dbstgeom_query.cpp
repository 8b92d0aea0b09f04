// The shape column of a query stream over an ST_GEOMETRY layer
// (dbstgeom_feat.h): its object define in the attribute arrays and the shape
// of each fetched row.

#include <string>

#include "dbconn.h"
#include "dboci.h"
#include "dbsdo_query.h"
#include "dbstgeom_feat.h"
#include "dbstream.h"
#include "zeldb_codes.h"
#include "zelerror.h"
#include "zellayer.h"
#include "zelshape.h"

namespace {

constexpr int kNotAnObjectColumn = -55;
constexpr int kInvalidStorage = -196;
constexpr int32_t kObjectBytes = 2000;

} // namespace

int db_stgeom_query_serves(const _DB_StreamRecord* stream) {
    return stream && stream->layer && (stream->layer->eflags & DB_LAYER_STORAGE_SQLTYPE) ? 1 : 0;
}

void db_stgeom_query_reset(_DB_StreamRecord* stream) {
    if (stream && stream->stgeom)
        stream->stgeom->query_position = -1;
}

int db_stgeom_query_init(_DB_StreamRecord* stream, int32_t column) {
    if (!stream || !stream->layer)
        return ZE_INVALID_POINTER;
    _DB_StreamRecord* s = stream;
    db_stgeom_query_reset(s);
    const bool search = db_stgeom_query_is_search(s) != 0;
    if (column < 0 && !search) {
        s->shape_position = -1;
        return 1;
    }
    // The column the layer names must hold the type's objects.
    if (column >= 0 && (!s->column_types || s->column_types[column] != oradrv::ext::NTY))
        return kInvalidStorage;
    int rc = db_stgeom_alloc_define_buffers(s);
    if (rc != 0)
        return rc;
    DB_STGEOM_BUFFERS* x = s->stgeom;
    x->query_hidden = 0;
    if (column < 0) {
        // The search's statement selects the shape behind the query's
        // columns (and an automatic log's column it carries): one more
        // fetch position, not handed out.
        const int32_t count = (s->described_columns > 0 ? s->described_columns : 0) +
                              (s->autolog ? 1 : 0) + db_query_blob_hidden(s);
        if ((rc = db_query_add_hidden_column(s, count)) != 0)
            return rc;
        column = count;
        x->query_hidden = 1;
    }
    s->column_types[column] = oradrv::ext::NTY;
    x->object_form = 1;
    x->points_position = 0;
    s->column_sizes[column] = kObjectBytes;
    s->shape_position = column;
    // The rows keep their order: there is no feature id to sort them by.
    s->selects_spatial_column = 0;
    x->query_position = column;
    return 0;
}

int32_t db_stgeom_query_rows(const _DB_StreamRecord* stream, int32_t rows) {
    const DB_STGEOM_BUFFERS* x = stream ? stream->stgeom : nullptr;
    if (!x || x->query_position < 0 || x->rows <= 0)
        return rows;
    return rows > x->rows ? x->rows : rows;
}

int db_stgeom_query_is_shape(const _DB_StreamRecord* stream, int32_t position) {
    const DB_STGEOM_BUFFERS* x = stream ? stream->stgeom : nullptr;
    return x && x->query_position >= 0 && x->query_position == position ? 1 : 0;
}

int db_stgeom_query_define(_DB_StreamRecord* stream, DB_SDA_DEF* sda, int32_t position) {
    if (!db_stgeom_query_is_shape(stream, position))
        return kNotAnObjectColumn;
    return db_stgeom_define_columns(stream, sda, position + 1);
}

int db_stgeom_query_row_shape(_DB_StreamRecord* stream, DB_SDA_DEF* sda, int32_t row,
                              _ZE_ShapeRecord* shape) {
    DB_STGEOM_BUFFERS* x = stream ? stream->stgeom : nullptr;
    if (!x || x->query_position < 0 || !shape)
        return ZE_INVALID_POINTER;
    _ZE_ShapeRecord* const kept = stream->shape;
    stream->shape = shape;
    const LONG before = shape->numofpts;
    shape->numofpts = -1; // a NULL shape leaves it so
    const int rc = db_stgeom_copy_feature(stream, sda, row, 0);
    const bool null = rc == 0 && shape->numofpts == -1;
    if (null)
        shape->numofpts = before;
    stream->shape = kept;
    return rc != 0 ? rc : null ? 1 : 0;
}

namespace {

// The shape attributes a condition may name through the spatial column
// (SHAPE.NUMOFPTS), in the order of the layer's attribute codes.
enum Attribute {
    kNumOfPts,
    kEntity,
    kEMinX,
    kEMaxX,
    kEMinY,
    kEMaxY,
    kEMinZ,
    kEMaxZ,
    kMinMeasure,
    kMaxMeasure,
    kArea,
    kLen,
    kAttributes
};
const char16_t* const kAttributeNames[kAttributes] = {
    u"NUMOFPTS", u"ENTITY", u"EMINX",       u"EMAXX",       u"EMINY", u"EMAXY",
    u"EMINZ",    u"EMAXZ",  u"MIN_MEASURE", u"MAX_MEASURE", u"AREA",  u"LEN"};
// The ST_GEOMETRY type's own attribute of each.
const char16_t* const kStAttributes[kAttributes] = {u"NUMPTS", u"ENTITY", u"MINX", u"MAXX",
                                                    u"MINY",   u"MAXY",   u"MINZ", u"MAXZ",
                                                    u"MINM",   u"MAXM",   u"AREA", u"LEN"};

// The SDO_GEOMETRY value g's attribute as the geometry functions give it:
// the engine's point count counts one separator between two paths or
// rings, its entity is the engine's kind of the geometry's type (lines are
// read back as lines), the z and measure ranges are the ordinate positions
// the layer has (NULL for a layer without them).
std::u16string sdoAttribute(Attribute a, const std::u16string& g, ULONG eflags) {
    const std::u16string kind = u"MOD(" + g + u".SDO_GTYPE, 10)";
    auto mbr = [&](bool min, int position) {
        if (position <= 0)
            return std::u16string(u"NULL");
        return std::u16string(min ? u"MDSYS.SDO_GEOM.SDO_MIN_MBR_ORDINATE("
                                  : u"MDSYS.SDO_GEOM.SDO_MAX_MBR_ORDINATE(") +
               g + u", " + char16_t(u'0' + position) + u")";
    };
    const bool z = (eflags & DB_LAYER_HAS_Z) != 0, m = (eflags & DB_LAYER_HAS_M) != 0;
    const int zAt = z ? 3 : 0, mAt = m ? (z ? 4 : 3) : 0;
    switch (a) {
    case kNumOfPts:
        return u"(MDSYS.SDO_UTIL.GETNUMVERTICES(" + g + u") + CASE WHEN " + kind +
               u" IN (2, 6) THEN MDSYS.SDO_UTIL.GETNUMELEM(" + g + u") - 1 WHEN " + kind +
               u" IN (3, 7) THEN MDSYS.SDO_UTIL.GETNUMRINGS(" + g + u") - 1 ELSE 0 END)";
    case kEntity: {
        // A polygon with holes leaves as a polygon collection: it is one
        // area while it has one outer ring.
        const std::u16string parts = u"MDSYS.SDO_UTIL.GETNUMELEM(" + g + u") > 1";
        return u"(CASE " + kind + u" WHEN 1 THEN 1 WHEN 5 THEN 257 WHEN 2 THEN 2 WHEN 3 THEN 8 " +
               u"WHEN 6 THEN CASE WHEN " + parts + u" THEN 258 ELSE 2 END WHEN 7 THEN CASE WHEN " +
               parts + u" THEN 264 ELSE 8 END END)";
    }
    case kEMinX:
        return mbr(true, 1);
    case kEMaxX:
        return mbr(false, 1);
    case kEMinY:
        return mbr(true, 2);
    case kEMaxY:
        return mbr(false, 2);
    case kEMinZ:
        return mbr(true, zAt);
    case kEMaxZ:
        return mbr(false, zAt);
    case kMinMeasure:
        return mbr(true, mAt);
    case kMaxMeasure:
        return mbr(false, mAt);
    case kArea:
        return u"MDSYS.SDO_GEOM.SDO_AREA(" + g + u", 0.000001)";
    case kLen:
        return u"MDSYS.SDO_GEOM.SDO_LENGTH(" + g + u", 0.000001)";
    default:
        return g;
    }
}

} // namespace

std::u16string db_spatialtype_parse_where_clause(const _ZE_LayerRecord* layer,
                                                 const std::u16string& where,
                                                 const std::u16string& versioned_alias) {
    if (!layer || where.empty())
        return where;
    const bool st = (layer->eflags & DB_LAYER_STORAGE_SQLTYPE) != 0;
    const bool sdo = !st && (layer->eflags & DB_LAYER_STORAGE_SDO) != 0;
    if (!st && !sdo)
        return where;
    const std::u16string column = layer->spatial_column;
    auto upper = [](char16_t c) { return c >= u'a' && c <= u'z' ? char16_t(c - 32) : c; };
    auto sameAt = [&](size_t at, const std::u16string& word) {
        if (at + word.size() > where.size())
            return false;
        for (size_t k = 0; k < word.size(); ++k)
            if (upper(where[at + k]) != upper(word[k]))
                return false;
        return true;
    };
    auto isNamePart = [](char16_t c) {
        return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') ||
               c == u'_' || c == u'$' || c == u'#' || c > 0x7f;
    };
    const std::u16string table =
        versioned_alias.empty() ? std::u16string(layer->table) : versioned_alias;
    const std::u16string shape = table + u"." + column;
    // "S.<attribute>" outside literals, not part of a longer name: the
    // attribute reached through the table's shape.
    std::u16string out;
    char16_t quote = 0;
    for (size_t i = 0; i < where.size(); ++i) {
        const char16_t c = where[i];
        if (quote) {
            quote = c == quote ? 0 : quote;
            out.push_back(c);
            continue;
        }
        if (c == u'\'' || c == u'"') {
            quote = c;
            out.push_back(c);
            continue;
        }
        const bool starts = i == 0 || (!isNamePart(where[i - 1]) && where[i - 1] != u'.');
        bool replaced = false;
        if (starts && sameAt(i, column + u".")) {
            const size_t at = i + column.size() + 1;
            for (int k = 0; k < kAttributes; ++k) {
                const std::u16string n = kAttributeNames[k];
                if (!sameAt(at, n) ||
                    (at + n.size() < where.size() && isNamePart(where[at + n.size()])))
                    continue;
                out += st ? shape + u"." + kStAttributes[k]
                          : sdoAttribute(Attribute(k), shape, layer->eflags);
                out += u" ";
                i = at + n.size() - 1;
                replaced = true;
                break;
            }
        }
        if (!replaced)
            out.push_back(c);
    }
    return out;
}

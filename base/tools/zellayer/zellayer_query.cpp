// zellayer search, describe, list and delete: a layer's rows in a box, a
// layer's facts and columns, the instance's layers, a layer and its table
// removed.
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <ostream>
#include <vector>

#include "zelconninfo.h"
#include "zelcoordref.h"
#include "zelerror.h"
#include "zellayer_int.h"
#include "zellayerapi.h"
#include "zelschemaapi.h"
#include "zelshapeapi.h"
#include "zelstreamapi.h"

namespace zellayer {

namespace {

// Spatial-first search order of a query's constraints.
const SHORT kSpatialFirst = 1;

// A handle of the client library, freed with its own call on every way
// out.
template <class T, class R, R (*Free)(T)> struct Held {
    // Null until a create call writes the handle through &h; a create that fails and leaves it
    // null gives the destructor nothing to free.
    T h = nullptr;
    Held() = default;
    // Two copies would free the same handle twice, so copying is off.
    Held(const Held&) = delete;
    Held& operator=(const Held&) = delete;
    // The result of Free is dropped, which lets one template serve calls that return void and
    // calls that return int. Locals go in reverse order, so in search the stream is freed before
    // the shape its filter points to.
    ~Held() {
        if (h != nullptr)
            Free(h);
    }
};
using LayerInfo = Held<ZE_LAYERINFO, void, ZE_layerinfo_free>;
using Stream = Held<ZE_STREAM, int, ZE_stream_free>;
using Shape = Held<ZE_SHAPE, void, ZE_shape_free>;

// A table name checked, or false with the reason written to err.
bool tableName(const std::string& table, std::ostream& err) {
    // The qualified call picks the namespace's own check, which takes a string for the reason. The
    // answer is read from that string: empty means the name passed.
    std::string error;
    if (!zellayer::tableName(table, error))
        err << "zellayer: " << error << "\n";
    return error.empty();
}

// A number as a user reads it back: the shortest text that reads as the
// same double.
std::string number(double v) {
    // Precision grows from 6 digits until the text reads back equal. 1234567.5 fails at 6 and 7
    // digits and stops at 8 as "1234567.5"; 1000000 stops at once as "1e+06". 17 digits are enough
    // for any finite double, and a NaN, which equals nothing, runs the loop out and keeps its last
    // text.
    char text[64];
    for (int digits = 6; digits <= 17; ++digits) {
        std::snprintf(text, sizeof text, "%.*g", digits, v);
        if (std::strtod(text, nullptr) == v)
            break;
    }
    return text;
}

// One fetched column as text ("" for null).
std::string columnText(ZE_STREAM s, SHORT col, const ZE_COLUMN_DEFW& def, int& rc) {
    // rc carries the outcome to the caller, since "" can also be a real empty string. A null
    // column arrives as a nonzero rc with empty text, and a type without a case gives "?" with rc
    // 0.
    rc = 0;
    switch (def.zel_type) {
    case ZE_INT16_TYPE: {
        SHORT v = 0;
        rc = ZE_stream_get_smallint(s, col, &v);
        return rc == 0 ? std::to_string(v) : std::string();
    }
    case ZE_INT32_TYPE: {
        LONG v = 0;
        rc = ZE_stream_get_integer(s, col, &v);
        return rc == 0 ? std::to_string(v) : std::string();
    }
    case ZE_FLOAT32_TYPE:
    case ZE_FLOAT64_TYPE: {
        LFLOAT v = 0;
        rc = ZE_stream_get_double(s, col, &v);
        return rc == 0 ? number(v) : std::string();
    }
    case ZE_DATE_TYPE: {
        // Zeroed first, so that no field is left unset. The format prints the day and drops any
        // time of day.
        struct tm t {};
        rc = ZE_stream_get_date(s, col, &t);
        char text[32] = "";
        if (rc == 0)
            std::strftime(text, sizeof text, "%Y-%m-%d", &t);
        return text;
    }
    case ZE_STRING_TYPE:
    case ZE_NSTRING_TYPE: {
        // Room for the column's size and its terminator.
        std::vector<WCHAR> text(static_cast<size_t>(std::max<LONG>(def.size, 0)) + 2, 0);
        rc = ZE_stream_get_stringW(s, col, text.data());
        return rc == 0 ? narrow(text.data()) : std::string();
    }
    default:
        return "?";
    }
}

} // namespace

// Checks the input, clips the box to the layer's range, runs one spatial query and writes a
// tab-separated line per row. The id column comes first in each line and, when ids is not null, is
// also appended there. Rows go to out and messages to err, so out can be piped on. Bad options
// give EXIT_USAGE, library failures EXIT_FAILED, and finding no rows is still EXIT_DONE.
int search(Connection c, const SearchOptions& o, std::ostream& out, std::ostream& err,
           std::vector<long>* ids) {
    if (!tableName(o.table, err))
        return EXIT_FAILED;
    const LayerName name(o.table, o.spatialColumn);
    LONG method = 0;
    if (o.method == "envelope")
        method = SM_ENVP;
    else if (o.method == "intersect")
        method = SM_AI;
    else {
        err << "zellayer: the method is envelope or intersect, not \"" << o.method << "\"\n";
        return EXIT_USAGE;
    }
    // Written as a negated "in order" test so that a NaN corner is refused too, as it fails any
    // comparison. 5 0 3 10 is refused because 5 <= 3 is false; equal corners pass.
    if (!(o.box[0] <= o.box[2] && o.box[1] <= o.box[3])) {
        err << "zellayer: the box is minx miny maxx maxy with min <= max\n";
        return EXIT_USAGE;
    }
    LayerInfo info;
    int rc = ZE_layerinfo_create(nullptr, &info.h);
    if (rc == 0)
        rc = ZE_layer_get_infoW(c, name.table.c_str(), name.column.c_str(), info.h);
    if (rc != 0) {
        report(err, c, "no layer " + o.table + "." + o.spatialColumn, rc);
        return EXIT_FAILED;
    }
    if (!plainName(o.idColumn, ZE_MAX_COLUMN_LEN - 1)) {
        err << "zellayer: \"" << o.idColumn << "\" is not a column name\n";
        return EXIT_USAGE;
    }
    // The id column must stay at index 0: the fetch loop takes the ids from there.
    const std::u16string idColumn = wide(o.idColumn);
    std::vector<std::u16string> names{idColumn};
    for (const std::string& col : o.columns) {
        if (!plainName(col, ZE_MAX_COLUMN_LEN - 1)) {
            err << "zellayer: \"" << col << "\" is not a column name\n";
            return EXIT_USAGE;
        }
        names.push_back(wide(col));
    }
    // Pointers are taken once names is complete. Taken earlier, a later push_back could move the
    // strings and leave them dangling.
    std::vector<const WCHAR*> cols;
    for (const std::u16string& n : names)
        cols.push_back(n.c_str());

    // The box as a shape of the layer's coordinate reference.
    ZE_COORDREF ref = nullptr;
    // ref is a bare handle, not a Held, so a new return before the free below has to release it
    // itself.
    if ((rc = ZE_coordref_create(&ref)) == 0)
        rc = ZE_layerinfo_get_coordref(info.h, ref);
    // The box within the coordinates the layer's grid holds: a larger box
    // finds the same rows.
    ZE_ENVELOPE env{o.box[0], o.box[1], o.box[2], o.box[3]};
    ZE_ENVELOPE reach{};
    if (rc == 0)
        rc = ZE_coordref_get_xy_envelope(ref, &reach);
    if (rc == 0) {
        // With a reach of 0 0 100 100, the box -500 0 50 50 becomes 0 0 50 50. The box 200 200 300
        // 300 gets minx 200 and maxx 100, an inverted range that means no overlap, so the search
        // ends here as a success with no rows.
        env.minx = std::max(env.minx, reach.minx);
        env.miny = std::max(env.miny, reach.miny);
        env.maxx = std::min(env.maxx, reach.maxx);
        env.maxy = std::min(env.maxy, reach.maxy);
        if (env.minx > env.maxx || env.miny > env.maxy) {
            ZE_coordref_free(ref);
            err << "zellayer: 0 rows found (the box lies outside the layer's coordinates)\n";
            return EXIT_DONE;
        }
    }
    Shape box;
    if (rc == 0 && (rc = ZE_shape_create(ref, &box.h)) == 0)
        rc = ZE_shape_generate_rectangle(&env, box.h);
    // Reached on success and failure alike; rc still holds the first error for the test that
    // follows.
    if (ref != nullptr)
        ZE_coordref_free(ref);
    if (rc != 0) {
        report(err, c, "the box is not a shape of the layer", rc);
        return EXIT_FAILED;
    }

    Stream q;
    // A named, writable copy, because the construct takes a non-const pointer and the text must
    // live until the query call. An empty condition is passed as null.
    std::u16string where = wide(o.where);
    WCHAR* tables[] = {const_cast<WCHAR*>(name.table.c_str())};
    ZE_SQL_CONSTRUCTW construct{1, tables, o.where.empty() ? nullptr : &where[0]};
    // Zeroed so that the names copied below end in a zero: both loops stop one unit short of the
    // limit and leave the last unit untouched.
    ZE_FILTER filter{};
    for (size_t i = 0; i < name.table.size() && i + 1 < ZE_FILTER_TABLE_UNITS; ++i)
        filter.table[i] = name.table[i];
    for (size_t i = 0; i < name.column.size() && i + 1 < ZE_FILTER_COLUMN_UNITS; ++i)
        filter.column[i] = name.column[i];
    filter.filter_type = ZE_SHAPE_FILTER;
    filter.shape = box.h;
    filter.method = method;
    filter.truth = TRUE;
    // The order is create, query, constrain, execute. A step runs only if the one before returned
    // 0, so rc names the first failure.
    if ((rc = ZE_stream_create(c, &q.h)) == 0 &&
        (rc = ZE_stream_queryW(q.h, static_cast<SHORT>(cols.size()), cols.data(), &construct)) ==
            0 &&
        (rc = ZE_stream_set_spatial_constraintsW(q.h, kSpatialFirst, FALSE, 1, &filter)) == 0)
        rc = ZE_stream_execute(q.h);
    if (rc != 0) {
        report(err, c, "the search of " + o.table + " failed", rc);
        return EXIT_FAILED;
    }
    // Columns are numbered from 1 in the stream and from 0 in these vectors, hence i + 1 here and
    // in the fetch loop. The described type and size decide how columnText reads a value.
    std::vector<ZE_COLUMN_DEFW> described(cols.size());
    for (size_t i = 0; i < cols.size(); ++i)
        if ((rc = ZE_stream_describe_columnW(q.h, static_cast<SHORT>(i + 1), &described[i])) != 0) {
            report(err, c, "cannot describe the search's columns", rc);
            return EXIT_FAILED;
        }
    long found = 0;
    // The loop ends on any nonzero code; ZE_FINISHED, tested after it, is the normal end, and
    // another code means the rows already written are not the full result.
    while ((rc = ZE_stream_fetch(q.h)) == 0) {
        std::string line;
        for (size_t i = 0; i < cols.size(); ++i) {
            int got = 0;
            std::string text = columnText(q.h, static_cast<SHORT>(i + 1), described[i], got);
            // A null is no error here: it becomes an empty field, so later columns keep their
            // place in the line.
            if (got != 0 && got != ZE_NULL_VALUE) {
                report(err, c, "cannot read a found row", got);
                return EXIT_FAILED;
            }
            // A null id has empty text, which strtol turns into 0.
            if (i == 0 && ids != nullptr)
                ids->push_back(std::strtol(text.c_str(), nullptr, 10));
            line += (i ? "\t" : "") + text;
        }
        // Written once all its columns are read, so a failed read leaves no partial line in out.
        out << line << "\n";
        ++found;
    }
    if (rc != ZE_FINISHED) {
        report(err, c, "the search of " + o.table + " stopped", rc);
        return EXIT_FAILED;
    }
    err << "zellayer: " << found << " rows found\n";
    return EXIT_DONE;
}

// Prints the layer's facts first and the table's columns second. If the table cannot be described,
// the first part is already in out when EXIT_FAILED is returned.
int describe(Connection c, const std::string& table, const std::string& spatialColumn,
             std::ostream& out, std::ostream& err) {
    if (!tableName(table, err))
        return EXIT_FAILED;
    const LayerName name(table, spatialColumn);
    LayerInfo info;
    int rc = ZE_layerinfo_create(nullptr, &info.h);
    if (rc == 0)
        rc = ZE_layer_get_infoW(c, name.table.c_str(), name.column.c_str(), info.h);
    if (rc != 0) {
        report(err, c, "no layer " + table + "." + spatialColumn, rc);
        return EXIT_FAILED;
    }
    LONG id = 0, types = 0;
    LFLOAT g[3] = {0, 0, 0};
    ZE_ENVELOPE e{};
    WCHAR description[ZE_LAYER_DESCRIPTION_LEN + 1] = {};
    ZE_layerinfo_get_id(info.h, &id);
    ZE_layerinfo_get_shape_types(info.h, &types);
    ZE_layerinfo_get_grid_sizes(info.h, &g[0], &g[1], &g[2]);
    ZE_layerinfo_get_envelope(info.h, &e);
    ZE_layerinfo_get_descriptionW(info.h, description);
    // Stays "unknown" unless the coordinate reference is read and has a non-empty description.
    std::string coordsys = "unknown";
    LFLOAT xy[3] = {0, 0, 0};
    LONG precision = 0;
    ZE_COORDREF ref = nullptr;
    if (ZE_coordref_create(&ref) == 0 && ZE_layerinfo_get_coordref(info.h, ref) == 0) {
        WCHAR text[ZE_COORDREF_DESCRIPTION_LEN + 1] = {};
        if (ZE_coordref_get_descriptionW(ref, text) == 0 && text[0] != 0)
            coordsys = narrow(text);
        ZE_coordref_get_xy(ref, &xy[0], &xy[1], &xy[2]);
        ZE_coordref_get_precision(ref, &precision);
    }
    if (ref != nullptr)
        ZE_coordref_free(ref);
    out << "layer:       " << table << "." << spatialColumn << " (id " << id << ")\n";
    out << "description: " << narrow(description) << "\n";
    // std::hex sticks to the stream, so std::dec is put back for the numbers printed later. A mask
    // of 17 shows as 0x11.
    out << "shape types: 0x" << std::hex << types << std::dec << "\n";
    out << "grid:        " << number(g[0]) << " " << number(g[1]) << " " << number(g[2]) << "\n";
    out << "envelope:    " << number(e.minx) << " " << number(e.miny) << " " << number(e.maxx)
        << " " << number(e.maxy) << "\n";
    out << "load-only:   " << (ZE_layerinfo_is_in_load_mode(info.h) ? "yes" : "no") << "\n";
    out << "coordinates: " << coordsys << "\n";
    // xy holds the origin in its first two values and the units per coordinate unit in the third:
    // -400, -400, 1000 with precision 64 reads "64-bit units of 1/1000 from -400 -400".
    out << "stored as:   " << precision << "-bit units of 1/" << number(xy[2]) << " from "
        << number(xy[0]) << " " << number(xy[1]) << "\n";
    SHORT count = 0;
    ZE_COLUMN_DEFW* defs = nullptr;
    // The call hands over an array that is freed after the column loop; a return added in between
    // must free it as well.
    rc = ZE_table_describeW(c, name.table.c_str(), &count, &defs);
    if (rc != 0) {
        report(err, c, "cannot describe " + table, rc);
        return EXIT_FAILED;
    }
    // Indexed by the column's type code, so the order must follow the codes: 1 is int16, 14 is
    // nstring. Slot 0 is a filler, and a code outside 1 to 15 prints "?".
    static const char* const kTypes[] = {"?",    "int16", "int32",   "float32", "float64", "string",
                                         "blob", "date",  "shape",   "raster",  "xml",     "int64",
                                         "uuid", "clob",  "nstring", "nclob"};
    for (SHORT i = 0; i < count; ++i) {
        const ZE_COLUMN_DEFW& d = defs[i];
        const bool known =
            d.zel_type > 0 && d.zel_type < static_cast<LONG>(sizeof kTypes / sizeof *kTypes);
        out << "column:      " << narrow(d.column_name) << " " << (known ? kTypes[d.zel_type] : "?")
            << "(" << d.size;
        // Decimals appear only when there are some: a float64 of size 38 with 8 digits prints as
        // float64(38,8), a string of size 40 as string(40).
        if (d.decimal_digits > 0)
            out << "," << d.decimal_digits;
        out << ")" << (d.nulls_allowed ? "" : " not null")
            << (d.row_id_type == ZE_REGISTRATION_ROW_ID_COLUMN_TYPE_USER ||
                        d.row_id_type == ZE_REGISTRATION_ROW_ID_COLUMN_TYPE_ZEL
                    ? " row id"
                    : "")
            << "\n";
    }
    ZE_table_free_descriptionsW(defs);
    return EXIT_DONE;
}

// Writes one line per layer: id, table and spatial column, parted by tabs. An instance without
// layers gives no output and still EXIT_DONE.
int list(Connection c, std::ostream& out, std::ostream& err) {
    ZE_LAYERINFO* layers = nullptr;
    LONG count = 0;
    int rc = ZE_layer_get_info_list(c, &layers, &count);
    if (rc != 0) {
        report(err, c, "cannot list the layers", rc);
        return EXIT_FAILED;
    }
    for (LONG i = 0; i < count; ++i) {
        // One unit beyond the name lengths and zeroed for each layer, so the text is terminated
        // and nothing carries over from the previous one.
        WCHAR table[ZE_LAYER_TABLE_LEN + 1] = {}, column[ZE_LAYER_NAME_LEN + 1] = {};
        LONG id = 0;
        ZE_layerinfo_get_spatial_columnW(layers[i], table, column);
        ZE_layerinfo_get_id(layers[i], &id);
        out << id << "\t" << narrow(table) << "\t" << narrow(column) << "\n";
    }
    // The array from the list call is given back as a whole, together with its count.
    ZE_layer_free_info_list(count, layers);
    return EXIT_DONE;
}

// Deletes in two steps, the layer first and then its table, rows included. The first step is not
// undone if the second fails, which is why that failure has its own message saying what is left.
int remove(Connection c, const std::string& table, const std::string& spatialColumn,
           std::ostream& out, std::ostream& err) {
    if (!tableName(table, err))
        return EXIT_FAILED;
    const LayerName name(table, spatialColumn);
    int rc = ZE_layer_deleteW(c, name.table.c_str(), name.column.c_str());
    if (rc != 0) {
        report(err, c, "cannot delete the layer " + table + "." + spatialColumn, rc);
        return EXIT_FAILED;
    }
    if ((rc = ZE_table_deleteW(c, name.table.c_str())) != 0) {
        report(err, c, "the layer is gone but not the table " + table, rc);
        return EXIT_FAILED;
    }
    out << "zellayer: deleted " << table << " and its layer\n";
    return EXIT_DONE;
}

// Takes a layer out of load-only mode. The mode is changed in the local layer info and then sent
// with ZE_layer_alter; a layer already in normal mode is not altered and counts as success.
int finish(Connection c, const std::string& table, const std::string& spatialColumn,
           std::ostream& out, std::ostream& err) {
    if (!tableName(table, err))
        return EXIT_FAILED;
    const LayerName name(table, spatialColumn);
    ZE_LAYERINFO l = nullptr;
    int rc = ZE_layerinfo_create(nullptr, &l);
    if (rc == 0)
        rc = ZE_layer_get_infoW(c, name.table.c_str(), name.column.c_str(), l);
    if (rc != 0) {
        if (l != nullptr)
            ZE_layerinfo_free(l);
        report(err, c, "no layer " + table + "." + spatialColumn, rc);
        return EXIT_FAILED;
    }
    // Kept in a variable because the closing message needs the mode as it was before the change,
    // when l has already been freed.
    const bool loading = ZE_layerinfo_is_in_load_mode(l) != 0;
    if (loading && (rc = ZE_layerinfo_set_load_mode(l, FALSE)) == 0)
        rc = ZE_layer_alter(c, l);
    // Freed before rc is tested, so the failing and the successful way out share this one call.
    ZE_layerinfo_free(l);
    if (rc != 0) {
        report(err, c, "cannot put the layer back in normal mode (spatial index)", rc);
        return EXIT_FAILED;
    }
    out << "zellayer: " << table << "." << spatialColumn
        << (loading ? " is in normal mode with its spatial index\n" : " was in normal mode\n");
    return EXIT_DONE;
}

} // namespace zellayer

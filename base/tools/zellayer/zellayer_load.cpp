// zellayer load: a shapefile into a new table with a layer. The table gets
// an integer row-id column (the record number) and one column per dBASE
// field; the layer's grid comes from the library's grid estimator fed every
// record's envelope, its coordinate system from the .prj. Rows travel
// through one buffered insert stream with the layer in load-only mode and
// are committed in batches; the layer then goes back to normal mode, which
// builds its spatial index. Any failure removes the table and layer again,
// so a load is all or nothing.
#include <cmath>
#include <ctime>
#include <ostream>
#include <set>
#include <vector>

#include "COruDate.h"
#include "COruVariant.h"
#include "ShapefileInput.h"
#include "zelconninfo.h"
#include "zelcoordref.h"
#include "zellayer_int.h"
#include "zellayerapi.h"
#include "zelregistrationapi.h"
#include "zelschemaapi.h"
#include "zelshapeapi.h"
#include "zelstorage.h"
#include "zelstreamapi.h"

namespace zellayer {

namespace {

// Room of a column name (the terminator excluded).
const size_t kColumnRoom = ZE_MAX_COLUMN_LEN - 1;
// Widest text column made.
const int kMaxTextSize = 4000;
// Precision of number columns.
const int kMaxPrecision = 38;

std::string upper(std::string s) {
    for (char& ch : s)
        ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    return s;
}

// The structure starts zeroed and the copy stops one place short of the array's end, so the name
// stays terminated even when it is cut.
ZE_COLUMN_DEFW columnDef(const std::string& name, LONG type, LONG size, SHORT digits, BOOL nulls,
                         SHORT rowId) {
    ZE_COLUMN_DEFW d{};
    const std::u16string w = wide(name);
    for (size_t i = 0; i < w.size() && i + 1 < ZE_MAX_COLUMN_LEN; ++i)
        d.column_name[i] = w[i];
    d.zel_type = type;
    d.size = size;
    d.decimal_digits = digits;
    d.nulls_allowed = nulls;
    d.row_id_type = rowId;
    return d;
}

// The engine column of a dBASE field: a text column takes the bytes its
// widest text needs in the database (bytes_per_character for each byte of
// the field).
ZE_COLUMN_DEFW fieldColumn(const ShapefileInput::Field& f, int bytes_per_character) {
    // A text field of 80 bytes at 3 bytes per character gives a column of 240; 2000 bytes would
    // give 6000 and is held to 4000. A width of 0 counts as 1. Integer widths are brought into
    // range too: 3 becomes 5 and 12 becomes 10.
    switch (f.type) {
    case ShapefileInput::FIELD_TEXT:
        return columnDef(f.name, ZE_STRING_TYPE,
                         std::min(std::max(f.size, 1) * bytes_per_character, kMaxTextSize), 0, 1,
                         ZE_REGISTRATION_ROW_ID_COLUMN_TYPE_NONE);
    case ShapefileInput::FIELD_INTEGER:
        // Integer columns hold 5 to 10 digits.
        return columnDef(f.name, ZE_INT32_TYPE, std::min(std::max(f.size, 5), 10), 0, 1,
                         ZE_REGISTRATION_ROW_ID_COLUMN_TYPE_NONE);
    // Decimals are capped at half the precision, 19, which leaves at least 19 digits in front of
    // the point whatever the file declares.
    case ShapefileInput::FIELD_DOUBLE:
        // The widest precision: files declare widths their values outgrow.
        return columnDef(f.name, ZE_FLOAT64_TYPE, kMaxPrecision,
                         static_cast<SHORT>(std::min(f.decimals, kMaxPrecision / 2)), 1,
                         ZE_REGISTRATION_ROW_ID_COLUMN_TYPE_NONE);
    case ShapefileInput::FIELD_DATE:
        return columnDef(f.name, ZE_DATE_TYPE, 0, 0, 1, ZE_REGISTRATION_ROW_ID_COLUMN_TYPE_NONE);
    case ShapefileInput::FIELD_LOGICAL:
        break;
    }
    return columnDef(f.name, ZE_INT16_TYPE, 1, 0, 1, ZE_REGISTRATION_ROW_ID_COLUMN_TYPE_NONE);
}

// The layer's shape types for the file's kind; nil shapes always.
LONG shapeTypes(const ShapefileInput& in) {
    // Point layers accept several parts only when the file holds multipoints, while lines and
    // polygons accept them regardless. The mask has to cover what makeShape generates for the same
    // kind.
    switch (in.kind()) {
    case ShapefileInput::KIND_POINT:
        return ZE_MASK_NIL | ZE_MASK_POINT | (in.multipoint() ? ZE_MASK_MULTIPART : 0);
    case ShapefileInput::KIND_LINE:
        return ZE_MASK_NIL | ZE_MASK_LINE | ZE_MASK_SIMPLE_LINE | ZE_MASK_MULTIPART;
    case ShapefileInput::KIND_POLYGON:
        break;
    }
    return ZE_MASK_NIL | ZE_MASK_AREA | ZE_MASK_MULTIPART;
}

// One load: what it made, so that a failure can take it away again.
class Loader {
  public:
    // The options, result and streams are kept as references and must outlive the loader. The
    // engine handles start null, so the destructor can run after a failure at any step and frees
    // only what was made.
    Loader(Connection c, const LoadOptions& o, LoadResult& r, std::ostream& out, std::ostream& err)
        : c_(c), o_(o), r_(r), out_(out), err_(err), name_(o.table, o.spatialColumn) {}
    ~Loader() {
        if (stream_ != nullptr)
            ZE_stream_free(stream_);
        if (shape_ != nullptr)
            ZE_shape_free(shape_);
        if (ref_ != nullptr)
            ZE_coordref_free(ref_);
    }

    // The order matters. The first four steps only check and measure: open supplies the extent for
    // makeCoordRef, whose reference the grid estimator needs. Nothing exists in the database until
    // createTable succeeds, so failures up to there just return; after it each failure goes
    // through undo, including a failed return to normal mode when all rows are already committed.
    int run() {
        if (!checkNames() || !open() || !makeCoordRef() || !estimateGrid())
            return EXIT_FAILED;
        if (!createTable())
            return EXIT_FAILED;
        if (!registerRowId() || !createLayer() || !setLoadMode(true) || !loadRows() ||
            !setLoadMode(false)) {
            undo();
            return EXIT_FAILED;
        }
        // A refused record is counted among the nil ones as well, because makeShape marks it nil
        // and loadRows then counts it. With 10 nil rows of which 3 were refused, 7 had no shape in
        // the file.
        out_ << "zellayer: loaded " << r_.rows << " rows (" << r_.nil << " without a shape, "
             << r_.refused.size() << " of them refused) of " << o_.shapefile << " into " << o_.table
             << "." << o_.spatialColumn << "; grid " << r_.grid[0] << " " << r_.grid[1] << " "
             << r_.grid[2] << "\n";
        return EXIT_DONE;
    }

  private:
    // Both fail helpers return false, so a step can report and stop in one return statement. This
    // one is for problems found here; failCode is for those that come with an engine code.
    bool fail(const std::string& what) {
        err_ << "zellayer: " << what << "\n";
        return false;
    }
    bool failCode(const std::string& what, int code) {
        report(err_, c_, what, code);
        return false;
    }

    bool checkNames() {
        std::string error;
        if (!tableName(o_.table, error))
            return fail(error);
        for (const std::string* n : {&o_.spatialColumn, &o_.idColumn})
            if (!plainName(*n, kColumnRoom))
                return fail("\"" + *n + "\" is not a column name");
        // Compared in upper case, so "Shape" and "SHAPE" count as one name, as they do in the
        // duplicate test in open.
        if (upper(o_.spatialColumn) == upper(o_.idColumn))
            return fail("the shape and id columns need two names");
        if (!o_.keyword.empty() && !plainName(o_.keyword, kColumnRoom))
            return fail("\"" + o_.keyword + "\" is not a storage keyword");
        // loadRows takes the record number modulo the batch, so a zero here would divide by zero.
        if (o_.batch < 1)
            return fail("a batch holds at least one row");
        return true;
    }

    bool open() {
        std::string error;
        if (!in_.open(o_.shapefile, error))
            return fail(error);
        r_.records = in_.recordCount();
        // The set starts with the two columns the load adds itself, so a dBASE field clashes with
        // them just as it would with an earlier field. Finding this now avoids a failure in the
        // middle of creating the table.
        std::set<std::string> seen{upper(o_.idColumn), upper(o_.spatialColumn)};
        for (const ShapefileInput::Field& f : in_.fields()) {
            if (!plainName(f.name, kColumnRoom))
                return fail("the dBASE field \"" + f.name + "\" cannot name a column");
            if (!seen.insert(upper(f.name)).second)
                return fail("the dBASE field " + f.name +
                            " has the name of another column (choose other --id or --column "
                            "names)");
        }
        return true;
    }

    // The file's coordinate system (unknown without a .prj) on a grid that
    // holds its extent with room around it.
    bool makeCoordRef() {
        // The reference goes into ref_ at once, so the destructor frees it if a later step fails.
        // It is used again by the estimator, the layer record and shape_, and must be complete
        // before any of them is made from it.
        int rc = ZE_coordref_create(&ref_);
        if (rc != 0)
            return failCode("no coordinate reference", rc);
        if (!in_.projection().empty() &&
            (rc = ZE_coordref_set_by_descriptionW(ref_, wide(in_.projection()).c_str())) != 0)
            return failCode("the .prj of " + o_.shapefile +
                                " is not a coordinate system the "
                                "engine knows",
                            rc);
        const double* e = in_.extent();
        // An infinity or a NaN would pass through the logarithm and the rounding below and give a
        // meaningless grid, so it is refused first.
        for (int k = 0; k < 4; ++k)
            if (!std::isfinite(e[k]))
                return fail(o_.shapefile + ": the header's extent is not a number");
        // Round numbers for the false origin and the grid's reach (a power
        // of ten below the extent's span): they read back from the
        // instance exactly as they were made.
        const double span = std::max(std::max(e[2] - e[0], e[3] - e[1]), 1.0);
        // For an extent of 0 to 250 by 0 to 120 the span is 250, the step 100 and the reach 300.
        // The origin is floor(-250 / 100) * 100 = -300 on both axes, and the envelope runs from
        // -300 to 600.
        const double step = std::pow(10.0, std::floor(std::log10(span)));
        const double reach = std::ceil(span / step) * step;
        const double fx = std::floor((e[0] - span) / step) * step,
                     fy = std::floor((e[1] - span) / step) * step;
        const ZE_ENVELOPE grown{fx, fy, fx + 3 * reach, fy + 3 * reach};
        if ((rc = ZE_coordref_set_xy_by_envelope(ref_, &grown)) != 0)
            return failCode(o_.shapefile + ": no coordinate grid holds the extent", rc);
        // One shape object is made here and filled anew for each record, so it has to be created
        // after the reference has its grid.
        return (rc = ZE_shape_create(ref_, &shape_)) == 0 ? true : failCode("no shape", rc);
    }

    // Every record's envelope through the grid estimator; a record that
    // does not fit its file stops the load before anything is made.
    bool estimateGrid() {
        // The estimator is local to this method, so each way out after its creation must free it.
        // Records without a shape are skipped and do not influence the sizes.
        ZE_LAYERGRID grid = nullptr;
        int rc = ZE_layergrid_create_from_coordref(&grid, ref_);
        if (rc != 0)
            return failCode("no grid estimator", rc);
        std::string error;
        // Record numbers start at 1. An engine error ends the loop through rc, and is reported
        // only after the estimator has been freed.
        for (int i = 1; i <= in_.recordCount() && rc == 0; ++i) {
            double b[4];
            const int st = in_.readEnvelope(i, b, error);
            if (st == ShapefileInput::SHAPE_BROKEN) {
                ZE_layergrid_free(grid);
                return fail(o_.shapefile + ": " + error);
            }
            if (st == ShapefileInput::SHAPE_READ) {
                const ZE_ENVELOPE env{b[0], b[1], b[2], b[3]};
                rc = ZE_layergrid_apply_envelope(grid, &env);
            }
        }
        if (rc == 0)
            rc = ZE_layergrid_get_grid_sizes(grid, &r_.grid[0], &r_.grid[1], &r_.grid[2]);
        ZE_layergrid_free(grid);
        if (rc != 0)
            return failCode("the grid estimator refused the extents", rc);
        if (r_.grid[0] <= 0) {
            // Nothing to measure (no record has a shape): cells of the
            // extent shared out so that a cell holds a few records.
            const double* e = in_.extent();
            // With 100 records and a span of 250, sqrt(100 / 4) is 5 cells along a side, so a cell
            // is 50 wide. A file with no records counts as one, which gives a single cell of the
            // whole span. The other two grid levels are set to 0.
            const double span = std::max(std::max(e[2] - e[0], e[3] - e[1]), 1.0);
            const double cells = std::ceil(std::sqrt(std::max(in_.recordCount(), 1) / 4.0));
            r_.grid[0] = span / std::max(cells, 1.0);
            r_.grid[1] = r_.grid[2] = 0;
        }
        return true;
    }

    bool createTable() {
        // The id column is first and the fields follow in file order. loadRows names the stream's
        // columns from this same list and setAttributes counts on the order, so the three must
        // change together. The shape column is absent here because the layer adds it.
        defs_.push_back(columnDef(o_.idColumn, ZE_INT32_TYPE, 10, 0, 0,
                                  ZE_REGISTRATION_ROW_ID_COLUMN_TYPE_USER));
        for (const ShapefileInput::Field& f : in_.fields())
            defs_.push_back(fieldColumn(f, in_.textBytesPerCharacter()));
        const std::u16string keyword = wide(o_.keyword);
        int rc = ZE_table_createW(c_, name_.table.c_str(), static_cast<SHORT>(defs_.size()),
                                  defs_.data(), o_.keyword.empty() ? nullptr : keyword.c_str());
        if (rc != 0)
            return failCode("cannot create the table " + o_.table, rc);
        // Set only after the engine has made the table, so undo cannot delete a table of that name
        // that was there before the load.
        tableMade_ = true;
        return true;
    }

    // The id column becomes the table's registered row id, kept by the
    // user: readers of the layer find its rows by it.
    bool registerRowId() {
        ZE_REGINFO* r = nullptr;
        int rc = ZE_reginfo_create(&r);
        // The present registration is read first and only its row id changed, so the other
        // settings go back as they were. Each call runs only if the one before it gave 0, and rc
        // keeps the first failure for the report after the record is freed.
        if (rc == 0 && (rc = ZE_registration_get_infoW(c_, name_.table.c_str(), r)) == 0 &&
            (rc = ZE_reginfo_set_rowid_columnW(r, wide(o_.idColumn).c_str(),
                                               ZE_REGISTRATION_ROW_ID_COLUMN_TYPE_USER)) == 0)
            rc = ZE_registration_alter(c_, r);
        if (r != nullptr)
            ZE_reginfo_free(r);
        if (rc != 0)
            return failCode("cannot register " + o_.idColumn + " as the row id of " + o_.table, rc);
        return true;
    }

    bool createLayer() {
        ZE_LAYERINFO l = nullptr;
        int rc = ZE_layerinfo_create(ref_, &l);
        if (rc != 0)
            return failCode("no layer record", rc);
        const double* e = in_.extent();
        const ZE_ENVELOPE env{e[0], e[1], e[2], e[3]};
        // Only the file's own name goes into the description: "/data/roads.shp" becomes "loaded
        // from roads.shp". The prefix has 12 characters, so cutting the name at the length less 14
        // leaves room for the terminator.
        std::string description = o_.shapefile;
        const size_t slash = description.find_last_of('/');
        if (slash != std::string::npos)
            description = description.substr(slash + 1);
        description = "loaded from " + description.substr(0, ZE_LAYER_DESCRIPTION_LEN - 14);
        const std::u16string keyword = wide(o_.keyword);
        // The chain stops at the first setter that fails, with its code in rc, and the layer is
        // created only if all succeeded. An empty keyword skips its setter and leaves rc at 0. The
        // envelope is the file's own extent, not the wider one used for the coordinate grid.
        if ((rc = ZE_layerinfo_set_spatial_columnW(l, name_.table.c_str(), name_.column.c_str())) ==
                0 &&
            (rc = ZE_layerinfo_set_shape_types(l, shapeTypes(in_))) == 0 &&
            (rc = ZE_layerinfo_set_storage_type(l, ZE_LAYER_STORAGE_BINARY)) == 0 &&
            (rc = ZE_layerinfo_set_grid_sizes(l, r_.grid[0], r_.grid[1], r_.grid[2])) == 0 &&
            (rc = ZE_layerinfo_set_envelope(l, &env)) == 0 &&
            (rc = ZE_layerinfo_set_descriptionW(l, wide(description).c_str())) == 0 &&
            (o_.keyword.empty() ||
             (rc = ZE_layerinfo_set_creation_keywordW(l, keyword.c_str())) == 0))
            rc = ZE_layer_create(c_, l, std::max(in_.recordCount(), 1), 0);
        ZE_layerinfo_free(l);
        if (rc != 0)
            return failCode("cannot create the layer " + o_.table + "." + o_.spatialColumn, rc);
        layerMade_ = true;
        return true;
    }

    // Called with true before the rows and with false after them. The layer's record is fetched
    // from the engine each time, so that altering it changes the load mode alone and keeps the
    // grid, envelope and types set by createLayer.
    bool setLoadMode(bool on) {
        ZE_LAYERINFO l = nullptr;
        int rc = ZE_layerinfo_create(nullptr, &l);
        if (rc == 0 &&
            (rc = ZE_layer_get_infoW(c_, name_.table.c_str(), name_.column.c_str(), l)) == 0 &&
            (rc = ZE_layerinfo_set_load_mode(l, on ? TRUE : FALSE)) == 0)
            rc = ZE_layer_alter(c_, l);
        if (l != nullptr)
            ZE_layerinfo_free(l);
        if (rc != 0)
            return failCode(on ? "cannot put the layer in load-only mode"
                               : "cannot put the layer back in normal mode (spatial index)",
                            rc);
        return true;
    }

    // The record's shape into shape_: nil for a record without one.
    bool makeShape(int record, bool& nil) {
        std::string error;
        // A broken record means that the file cannot be read properly, and it ends the load even
        // with invalidAsNil; that option covers only shapes that were read but that the engine
        // refuses.
        const int st = in_.readShape(record, error);
        if (st == ShapefileInput::SHAPE_BROKEN)
            return fail(o_.shapefile + ": " + error);
        nil = st == ShapefileInput::SHAPE_NIL;
        if (nil)
            return ZE_shape_make_nil(shape_) == 0 || fail("no nil shape");
        const std::vector<double>& xy = in_.points();
        // The coordinates lie as x, y, x, y, so 10 numbers are 5 points. The cast below passes
        // them without a copy and relies on ZE_POINT being exactly two doubles, x then y.
        const LONG n = static_cast<LONG>(xy.size() / 2);
        const ZE_POINT* pts = reinterpret_cast<const ZE_POINT*>(xy.data());
        std::vector<LONG> parts(in_.parts().begin(), in_.parts().end());
        int rc = 0;
        switch (in_.kind()) {
        case ShapefileInput::KIND_POINT:
            rc = ZE_shape_generate_point(n, pts, nullptr, nullptr, shape_);
            break;
        case ShapefileInput::KIND_LINE:
            rc = ZE_shape_generate_line(n, static_cast<LONG>(parts.size()), parts.data(), pts,
                                        nullptr, nullptr, shape_);
            break;
        case ShapefileInput::KIND_POLYGON:
            rc = ZE_shape_generate_polygon(n, static_cast<LONG>(parts.size()), parts.data(), pts,
                                           nullptr, nullptr, shape_);
            break;
        }
        // The nil call's result is not stored in rc, so the report still gives the engine's reason
        // for refusing the shape. The record number is kept in the result, and the row goes in
        // with its attributes and a nil shape.
        if (rc != 0 && o_.invalidAsNil && ZE_shape_make_nil(shape_) == 0) {
            report(err_, c_,
                   o_.shapefile + ": record " + std::to_string(record) +
                       " is not a valid shape; loaded without one",
                   rc);
            r_.refused.push_back(record);
            nil = true;
            return true;
        }
        if (rc != 0)
            return failCode(
                o_.shapefile + ": record " + std::to_string(record) + " is not a valid shape", rc);
        return true;
    }

    // The record's attributes into the stream's columns 2.. (null for an
    // empty value).
    bool setAttributes(int record) {
        std::string error;
        if (!in_.readAttributes(record, error))
            return fail(o_.shapefile + ": " + error);
        const std::vector<ShapefileInput::Field>& fields = in_.fields();
        for (size_t i = 0; i < fields.size(); ++i) {
            // Stream columns count from 1 and the first is the id, so field 0 goes to column 2.
            const SHORT col = static_cast<SHORT>(i + 2);
            const COruVariant* v = in_.value(i);
            int rc = 0;
            switch (fields[i].type) {
            case ShapefileInput::FIELD_TEXT: {
                if (v == nullptr) {
                    rc = ZE_stream_set_stringW(stream_, col, nullptr);
                    break;
                }
                const COruUString text = static_cast<COruUString>(*v);
                std::u16string w(text.getBuffer(), static_cast<size_t>(text.length()));
                rc = ZE_stream_set_stringW(stream_, col, w.c_str());
                break;
            }
            case ShapefileInput::FIELD_INTEGER: {
                // The setters take a pointer to the value, and a null pointer stores null. The 0
                // used for a missing value is therefore not written; an empty field stays
                // different from a real zero. The double, date and logical cases work the same
                // way.
                LONG n = v != nullptr ? static_cast<LONG>(static_cast<long>(*v)) : 0;
                rc = ZE_stream_set_integer(stream_, col, v != nullptr ? &n : nullptr);
                break;
            }
            case ShapefileInput::FIELD_DOUBLE: {
                LFLOAT d = v != nullptr ? static_cast<double>(*v) : 0;
                rc = ZE_stream_set_double(stream_, col, v != nullptr ? &d : nullptr);
                break;
            }
            case ShapefileInput::FIELD_DATE: {
                struct tm t {};
                if (v != nullptr) {
                    int y = 0, m = 0, d = 0;
                    static_cast<COruDate>(*v).get(&y, &m, &d);
                    // struct tm counts years from 1900 and months from 0, so 9 March 2004 is
                    // stored as 104, 2 and 9.
                    t.tm_year = y - 1900;
                    t.tm_mon = m - 1;
                    t.tm_mday = d;
                }
                rc = ZE_stream_set_date(stream_, col, v != nullptr ? &t : nullptr);
                break;
            }
            case ShapefileInput::FIELD_LOGICAL: {
                SHORT b = v != nullptr && static_cast<int>(*v) ? 1 : 0;
                rc = ZE_stream_set_smallint(stream_, col, v != nullptr ? &b : nullptr);
                break;
            }
            }
            if (rc != 0)
                return failCode(o_.shapefile + ": record " + std::to_string(record) + ", field " +
                                    fields[i].name,
                                rc);
        }
        return true;
    }

    // Record numbers run without gaps and each record gives one row, so the last record's number
    // is also the count of rows, those without a shape included.
    bool commit(int record) {
        int rc = ZE_connection_commit_transaction(c_);
        if (rc != 0)
            return failCode(
                "the rows up to record " + std::to_string(record) + " could not be committed", rc);
        r_.rows = record;
        return true;
    }

    bool loadRows() {
        int rc = ZE_stream_create(c_, &stream_);
        std::vector<std::u16string> names;
        for (const ZE_COLUMN_DEFW& d : defs_)
            names.emplace_back(d.column_name);
        names.push_back(name_.column);
        // The pointers are collected only once names is complete. A vector that grows moves its
        // strings, and pointers taken earlier could then dangle. names must also live until the
        // insert call has used them.
        std::vector<const WCHAR*> cols;
        for (const std::u16string& n : names)
            cols.push_back(n.c_str());
        if (rc == 0)
            rc = ZE_stream_insert_tableW(stream_, name_.table.c_str(),
                                         static_cast<SHORT>(cols.size()), cols.data());
        if (rc == 0)
            rc = ZE_stream_set_write_mode(stream_, TRUE);
        if (rc == 0)
            rc = ZE_connection_start_transaction(c_);
        if (rc != 0)
            return failCode("cannot insert into " + o_.table, rc);
        // The shape column was added last, so its number equals the number of columns: with 3
        // fields the id is 1, the fields are 2 to 4 and the shape is 5.
        const SHORT shapeColumn = static_cast<SHORT>(cols.size());
        for (int i = 1; i <= in_.recordCount(); ++i) {
            bool nil = false;
            // Both have already written their message when they return false, so the loop just
            // stops and run calls undo.
            if (!makeShape(i, nil) || !setAttributes(i))
                return false;
            LONG id = i;
            if ((rc = ZE_stream_set_integer(stream_, 1, &id)) != 0 ||
                (rc = ZE_stream_set_shape(stream_, shapeColumn, shape_)) != 0 ||
                (rc = ZE_stream_execute(stream_)) != 0)
                return failCode(
                    o_.shapefile + ": record " + std::to_string(i) + " could not be inserted", rc);
            if (nil)
                ++r_.nil;
            // With a batch of 1000 the commits come after records 1000, 2000 and so on, each
            // followed by a new transaction for the rows to come. If commit failed, rc is still 0
            // from the insert and the error is already reported; a nonzero rc means that the new
            // transaction could not start.
            if (i % o_.batch == 0 &&
                (!commit(i) || (rc = ZE_connection_start_transaction(c_)) != 0))
                return rc == 0 ? false : failCode("cannot go on inserting", rc);
        }
        // Rows still in the stream's buffer have to reach the engine before the last commit. This
        // commit also closes the transaction opened after a full batch, so it runs even when the
        // record count is an exact multiple of the batch or is zero.
        if ((rc = ZE_stream_flush_buffered_writes(stream_)) != 0)
            return failCode("the last rows could not be inserted", rc);
        return commit(in_.recordCount());
    }

    // Takes away what the load made; the rows reported so far go too.
    void undo() {
        // The stream is freed before the rollback and the deletes, so it no longer uses the table.
        // The pointer is cleared because the destructor would otherwise free it a second time.
        if (stream_ != nullptr) {
            ZE_stream_free(stream_);
            stream_ = nullptr;
        }
        // The rollback reaches only rows since the last commit. Earlier batches go when the layer
        // and table are deleted, layer first; if the layer's deletion fails, the table is left
        // alone and the message gives the command that removes both.
        ZE_connection_rollback_transaction(c_);
        int rc = 0;
        if (layerMade_)
            rc = ZE_layer_deleteW(c_, name_.table.c_str(), name_.column.c_str());
        if (tableMade_ && rc == 0)
            rc = ZE_table_deleteW(c_, name_.table.c_str());
        if (rc != 0) {
            // Committed batches stay: the user is told, not told otherwise.
            report(err_, c_,
                   "the load failed and " + o_.table +
                       " could not be removed; remove it with: zellayer delete " + o_.table,
                   rc);
            return;
        }
        r_.rows = 0;
        err_ << "zellayer: nothing was loaded (" << o_.table << " removed)\n";
    }

    // The connection belongs to the caller: the loader uses its transactions but does not free it.
    Connection c_;
    const LoadOptions& o_;
    LoadResult& r_;
    std::ostream& out_;
    std::ostream& err_;
    LayerName name_;
    ShapefileInput in_;
    ZE_COORDREF ref_ = nullptr;
    ZE_SHAPE shape_ = nullptr;
    ZE_STREAM stream_ = nullptr;
    std::vector<ZE_COLUMN_DEFW> defs_;
    bool tableMade_ = false, layerMade_ = false;
};

} // namespace

int load(Connection c, const LoadOptions& options, LoadResult& result, std::ostream& out,
         std::ostream& err) {
    // The result is cleared first, so nothing of an earlier load remains in it. After a failure it
    // may still hold the record count, the grid and the refused records of this attempt.
    result = LoadResult();
    Loader l(c, options, result, out, err);
    return l.run();
}

} // namespace zellayer

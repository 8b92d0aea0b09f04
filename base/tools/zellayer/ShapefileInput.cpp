/*
 * Reads one shapefile for loading, in two steps: open() finds the files, checks them against each
 * other and maps the table's columns, then the read calls fetch single records by number. open()
 * must have returned true before any read, because it creates the readers and the value list they
 * work on. Shapes and attributes are read separately, and the caller pairs them by using the same
 * record number. readShape() refills xy_ and parts_, and readAttributes() fills the values_ that
 * value() picks from, so a caller takes what it needs before it reads the next record.
 */
#include "ShapefileInput.h"

#include <sys/stat.h>

#include <cctype>
#include <fstream>
#include <iterator>

#include "CDbfTable.h"
#include "COruVariant.h"
#include "CShpShapeReader.h"
#include "ERectangle.h"
#include "IOruField.h"
#include "IOruFieldCollection.h"
#include "OruObjectImpl.h"

namespace {

// The largest .prj read: a coordinate system's text is a few hundred bytes.
const std::streamsize kMaxProjection = 64 * 1024;

// stat follows links, so a link to a regular file counts. A directory does not, nor does a path
// that stat fails on.
bool isFile(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// The path without a ".shp" ending (in any case).
std::string basePath(const std::string& path) {
    // Only the copied ending is folded, so the base keeps its case: "data/Roads.SHP" gives
    // "data/Roads". A path that is just ".shp" stays as it is.
    if (path.size() > 4) {
        std::string end = path.substr(path.size() - 4);
        for (char& ch : end)
            ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        if (end == ".shp")
            return path.substr(0, path.size() - 4);
    }
    return path;
}

// base + ext, or + the extension in upper case when only that exists.
std::string companion(const std::string& base, const char* ext) {
    std::string lower = base + ext;
    if (isFile(lower))
        return lower;
    std::string upper = base;
    for (const char* p = ext; *p; ++p)
        upper += static_cast<char>(std::toupper(static_cast<unsigned char>(*p)));
    // When neither exists the lower-case name is returned, so the caller must still check it; its
    // error message then names the usual file.
    return isFile(upper) ? upper : lower;
}

std::string recordText(int record) {
    return "record " + std::to_string(record);
}

} // namespace

// Defined here, where the reader classes are complete: the header only declares them, and
// unique_ptr needs the full type to destroy its object.
ShapefileInput::ShapefileInput() = default;

ShapefileInput::~ShapefileInput() {
    // The list is reference counted, so it is released, not deleted. It is still null when open()
    // failed before creating it.
    if (values_ != nullptr)
        values_->release();
    if (dbf_)
        dbf_->close();
}

bool ShapefileInput::open(const std::string& path, std::string& error) {
    const std::string base = basePath(path);
    const std::string shp = companion(base, ".shp"), shx = companion(base, ".shx"),
                      dbf = companion(base, ".dbf"), prj = companion(base, ".prj");
    // The .prj is left out because it is optional.
    for (const std::string* f : {&shp, &shx, &dbf}) {
        if (!isFile(*f)) {
            error = *f + ": no such file";
            return false;
        }
    }
    shp_ = std::make_unique<CShpShapeReader>();
    int rc = shp_->open(shp.c_str(), shx.c_str(), 0);
    if (rc != CShpShapeReader::OK) {
        error = shp + (rc == CShpShapeReader::ERR_HEADER
                           ? ": the header does not agree with the file (truncated or not a "
                             "shapefile)"
                           : ": cannot be read as a shapefile");
        return false;
    }
    count_ = shp_->getShapeCount();
    const int type = shp_->shpHeader().shapeType;
    // The tens digit only tells variants with Z or M values from the plain type, so 5, 15 and 25
    // are all polygons. Any other type, such as 0 for null shapes, is refused.
    switch (type) {
    case 1:
    case 11:
    case 21:
        kind_ = KIND_POINT;
        break;
    case 8:
    case 18:
    case 28:
        // Multipoints share the point kind, and only the flag tells them apart.
        kind_ = KIND_POINT;
        multipoint_ = true;
        break;
    case 3:
    case 13:
    case 23:
        kind_ = KIND_LINE;
        break;
    case 5:
    case 15:
    case 25:
        kind_ = KIND_POLYGON;
        break;
    default:
        error = shp + ": shapes of type " + std::to_string(type) + " cannot be loaded";
        return false;
    }
    // The box gives a corner and a size, extent_ holds two corners: a minimum x of 10 and a width
    // of 5 give a maximum x of 15. Without a box extent_ keeps its zeros.
    const CShpBoundingBoxImpl* box = shp_->shpHeader().boundingBox;
    if (box != nullptr) {
        extent_[0] = box->getMinX();
        extent_[1] = box->getMinY();
        extent_[2] = box->getMinX() + box->getWidth();
        extent_[3] = box->getMinY() + box->getHeight();
    }

    // The attributes: every field of the table, without the pseudo fields.
    dbf_ = std::make_unique<CDbfTable>();
    // The code page of the text: the .cpg's first line (a language driver
    // id in the table's header goes before it).
    const std::string cpg = companion(base, ".cpg");
    if (isFile(cpg)) {
        std::ifstream in(cpg, std::ios::binary);
        std::string line;
        std::getline(in, line);
        // Also drops the carriage return that getline leaves from a line ending in CR LF.
        while (!line.empty() && std::isspace(static_cast<unsigned char>(line.back())))
            line.pop_back();
        // An empty line or one of 64 characters or more is ignored, and the table is opened
        // without a code page from the .cpg.
        if (!line.empty() && line.size() < 64)
            dbf_->setCodePage(COruUString(line.c_str()));
    }
    // The table is opened by directory and name: "data/roads" becomes "data" and "roads", a bare
    // "roads" becomes "." and "roads".
    const size_t slash = base.find_last_of('/');
    const std::string directory = slash == std::string::npos ? "." : base.substr(0, slash);
    const std::string name = slash == std::string::npos ? base : base.substr(slash + 1);
    rc = dbf_->open(COruUString(directory.c_str()), COruUString(name.c_str()), COruUString(""),
                    COruUString("#ALL#"), COruUString(""), COruUString(""), false, false);
    if (rc != CDbfTable::DBF_OK) {
        COruUString why;
        dbf_->getErrorText(why);
        error = dbf + ": cannot be read as a dBASE file (" + why.toUTF8() + ")";
        return false;
    }
    // Shapes and attributes are matched by record number alone, so differing counts would leave
    // records without a partner.
    if (dbf_->getRecordCount() != count_) {
        error = dbf + ": holds " + std::to_string(dbf_->getRecordCount()) +
                " records where the shapefile holds " + std::to_string(count_);
        return false;
    }
    TOruRef<IOruFieldCollection> list(dbf_->getFields());
    if (!list) {
        error = dbf + ": no fields";
        return false;
    }
    // Counts every column, also those skipped below, because the library's value list has a place
    // for each.
    valueSlots_ = list->getFieldCount();
    for (int i = 0; i < valueSlots_; ++i) {
        TOruRef<IOruField> f(list->getField(i));
        if (!f)
            continue;
        // The slot keeps the column's place in the library's list. If columns 0 and 1 are skipped,
        // fields_[0] has slot 2.
        Field field{f->getName().toUTF8(), FIELD_TEXT, static_cast<int>(f->getSize()),
                    static_cast<int>(f->getPrecision()), i};
        switch (f->getType()) {
        case IOruField::TYPE_ROWID:
        case IOruField::TYPE_SHAPE:
            // Goes on to the next column, so the field is never added to fields_.
            continue;
        case IOruField::TYPE_TEXT:
            field.type = FIELD_TEXT;
            break;
        case IOruField::TYPE_INTEGER:
            field.type = FIELD_INTEGER;
            break;
        case IOruField::TYPE_DOUBLE:
            field.type = FIELD_DOUBLE;
            break;
        case IOruField::TYPE_DATE:
            field.type = FIELD_DATE;
            break;
        case IOruField::TYPE_LOGICAL:
            field.type = FIELD_LOGICAL;
            break;
        default:
            error = dbf + ": field " + field.name + " is of a type that cannot be loaded";
            return false;
        }
        fields_.push_back(field);
    }
    // Sized by all columns, not by fields_, so that each stored slot is a valid index.
    values_ = new COruVariantCollection(valueSlots_);

    projection_.clear();
    if (isFile(prj)) {
        std::ifstream in(prj, std::ios::binary);
        std::string text;
        // One byte more than the limit is asked for, which tells a file of exactly 65536 bytes
        // (accepted) from a longer one (refused).
        text.resize(static_cast<size_t>(kMaxProjection) + 1);
        in.read(&text[0], kMaxProjection + 1);
        if (in.gcount() > kMaxProjection) {
            error = prj + ": too long for a coordinate system";
            return false;
        }
        text.resize(static_cast<size_t>(in.gcount()));
        while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back())))
            text.pop_back();
        projection_ = text;
    }
    return true;
}

int ShapefileInput::readShape(int record, std::string& error) {
    // Cleared first, so an empty record does not show the points of the one before. A part past
    // the points is found only after xy_ is filled, so points() and parts() count only after
    // SHAPE_READ.
    xy_.clear();
    parts_.clear();
    int kind = 0;
    const int st = shp_->decodeRecord(record, kind);
    if (st == CShpShapeReader::REC_EMPTY)
        return SHAPE_NIL;
    if (st != CShpShapeReader::REC_SHAPE) {
        error = recordText(record) + " does not fit the shapefile (truncated or corrupt)";
        return SHAPE_BROKEN;
    }
    if (kind != kind_) {
        error = recordText(record) + " holds a shape of another kind than the file's";
        return SHAPE_BROKEN;
    }
    const std::vector<COruPt>& pts = shp_->points();
    xy_.reserve(2 * pts.size());
    for (const COruPt& p : pts) {
        xy_.push_back(p.x);
        xy_.push_back(p.y);
    }
    // Point shapes have no parts, and parts_ stays empty for them.
    if (kind_ != KIND_POINT) {
        for (unsigned long first : shp_->parts()) {
            // A part's start must be the index of a point: with 5 points, 0 to 4 are accepted and
            // 5 is not.
            if (first >= pts.size()) {
                error = recordText(record) + " has a part past its points";
                return SHAPE_BROKEN;
            }
            parts_.push_back(static_cast<int>(first));
        }
    }
    return SHAPE_READ;
}

// box is written only for SHAPE_READ. xy_ and parts_ are not touched, so the last shape read stays
// available.
int ShapefileInput::readEnvelope(int record, double box[4], std::string& error) {
    ERectangle r;
    const int st = shp_->readEnvelope(record, r);
    if (st == CShpShapeReader::REC_EMPTY)
        return SHAPE_NIL;
    if (st != CShpShapeReader::REC_SHAPE) {
        error = recordText(record) + " does not fit the shapefile (truncated or corrupt)";
        return SHAPE_BROKEN;
    }
    box[0] = r.minX;
    box[1] = r.minY;
    box[2] = r.maxX;
    box[3] = r.maxY;
    return SHAPE_READ;
}

bool ShapefileInput::readAttributes(int record, std::string& error) {
    // The table must stand on the record before its values are read; when go() fails, readValues()
    // is not called.
    if (dbf_->go(record) != 0 || !dbf_->readValues(values_)) {
        error = recordText(record) + ": its attributes cannot be read";
        return false;
    }
    return true;
}

// The result belongs to values_, so the caller must not release it. field is an index into
// fields(), and one past the end gives null.
const COruVariant* ShapefileInput::value(size_t field) const {
    if (field >= fields_.size())
        return nullptr;
    // The collection keeps its reference; the one get() adds goes at once.
    COruVariant* v = values_->get(fields_[field].slot);
    if (v != nullptr)
        v->release();
    return v != nullptr && v->type() != ORU_VT_EMPTY ? v : nullptr;
}

// Dashes, underscores and case are ignored, so "UTF-8" and "utf_8" both give 1. "ISO-8859-1" gives
// 3, and so does an empty name or a table not yet created. A text field of width 20 then needs up
// to 60 bytes.
int ShapefileInput::textBytesPerCharacter() const {
    const std::string name = dbf_ != nullptr ? dbf_->getCodePageName() : std::string();
    std::string folded;
    for (char ch : name)
        if (ch != '-' && ch != '_')
            folded += static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    return folded == "utf8" || folded == "cp65001" || folded == "65001" ? 1 : 3;
}

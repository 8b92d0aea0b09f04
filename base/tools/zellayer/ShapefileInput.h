// One shapefile read for loading: its shapes through the shapefile
// library's checked reader, its attributes through the dBASE library, its
// coordinate system as the .prj text. Nothing of the files is trusted: a
// record that does not fit its file, a dBASE file of another length than
// the shapefile or a field of a type the loader cannot store is an error
// with the record or field named.
#pragma once

#include <memory>
#include <string>
#include <vector>

class CDbfTable;
class CShpShapeReader;
class COruVariantCollection;
class COruVariant;

class ShapefileInput {
  public:
    // The kind of the file's shapes.
    enum Kind { KIND_POINT = 1, KIND_LINE = 2, KIND_POLYGON = 3 };
    // A dBASE field as the loader stores it.
    enum FieldType { FIELD_TEXT, FIELD_INTEGER, FIELD_DOUBLE, FIELD_DATE, FIELD_LOGICAL };
    struct Field {
        std::string name;
        FieldType type;
        int size;
        int decimals;
        int slot; // in the dBASE library's value list
    };
    // The outcome of reading one record's shape.
    enum { SHAPE_READ = 1, SHAPE_NIL = 0, SHAPE_BROKEN = -1 };

    ShapefileInput();
    ~ShapefileInput();
    ShapefileInput(const ShapefileInput&) = delete;
    ShapefileInput& operator=(const ShapefileInput&) = delete;

    // Opens <base>.shp, .shx, .dbf (and .prj when there is one); `path` is
    // the .shp or the path without its extension. False with `error` set.
    bool open(const std::string& path, std::string& error);

    int recordCount() const { return count_; }
    Kind kind() const { return kind_; }
    // True for a file of multipoints (several points per record).
    bool multipoint() const { return multipoint_; }
    // The header's extent: minx, miny, maxx, maxy.
    const double* extent() const { return extent_; }
    // The .prj text, empty when there is none.
    const std::string& projection() const { return projection_; }
    const std::vector<Field>& fields() const { return fields_; }
    // The most bytes one character of the table's text takes in the
    // database, which keeps text in UTF-8: 1 for a table in UTF-8 (its
    // field widths are already those bytes), 3 for any other code page
    // (one byte or two of the file may be a character of up to 3 bytes).
    int textBytesPerCharacter() const;

    // Record n (from 1): SHAPE_READ with points() and parts() filled,
    // SHAPE_NIL for a record without a shape, SHAPE_BROKEN (with `error`)
    // for one that does not fit its file.
    int readShape(int record, std::string& error);
    // The record's envelope (minx, miny, maxx, maxy): SHAPE_READ, SHAPE_NIL
    // or SHAPE_BROKEN as readShape.
    int readEnvelope(int record, double box[4], std::string& error);
    // Points of the last shape read, x and y interleaved.
    const std::vector<double>& points() const { return xy_; }
    // The first point of each part of the last shape read.
    const std::vector<int>& parts() const { return parts_; }

    // Reads record n's attributes; false with `error` set. Then value(i) is
    // field i's value (null when the field is empty).
    bool readAttributes(int record, std::string& error);
    const COruVariant* value(size_t field) const;

  private:
    std::unique_ptr<CShpShapeReader> shp_;
    std::unique_ptr<CDbfTable> dbf_;
    COruVariantCollection* values_ = nullptr;
    int valueSlots_ = 0;
    int count_ = 0;
    Kind kind_ = KIND_POINT;
    bool multipoint_ = false;
    double extent_[4] = {0, 0, 0, 0};
    std::string projection_;
    std::vector<Field> fields_;
    std::vector<double> xy_;
    std::vector<int> parts_;
};

#pragma once

#include <unordered_set>
#include <vector>

#include "COruUString.h"
#include "IOruExtractor.h"
#include "OruDataIds.h"
#include "OruObjectImpl.h"
#include "shplib.h"

class ExtractExtension;
class IOruCoordSys;
class IOruRow;
class IOruFeature;

// Writes the features of one layer as a shapefile set (".shp", ".shx") with
// its dBASE table (".dbf"), a ".prj" with the coordinate system of the
// features and a ".cpg" with the table's code page when one is set. Each
// extract layer has one; it serves one request at a time and starts afresh
// with each request's first call.
//
// Every record of the table has its shape record: a feature without a
// geometry (or with none of the layer's kind) gets a record without a shape,
// so that the n-th shape and the n-th table row stay one feature.
class ShapeExtractor : public TOruObject<IOruExtractor, ORU_IID_EXTRACTOR, ORU_IID_SHAPEEXTRACTOR>,
                       public COruAllocated {
  public:
    // The extension (not owned; it outlives the extractor through the
    // layer) gives the file name, the aliases and the code page.
    ShapeExtractor(ExtractExtension* extension, OruFeatureType type);
    ShapeExtractor();
    // Copies nothing of its source: a new extractor in the empty state.
    ShapeExtractor(const ShapeExtractor&);
    ShapeExtractor& operator=(const ShapeExtractor&) { return *this; }
    ~ShapeExtractor() override;
    IOruObject* clone() const override { return new ShapeExtractor(*this); }

    int Extract(ZipOutput& output, PropertiesES* properties, IOruCursor* cursor, int featureLimit,
                COruUStringArray& files, int& first, int last) override;
    COruUString& getColumns(PropertiesES*) override { return m_columnsText; }
    const COruUString& getErrorText() override { return m_error; }

    // The coordinate system of the layer's data (reference held; null
    // allowed): the ".prj" names it when the request asks for no other.
    void setSourceCoordSys(IOruCoordSys* coordSys);
    // When set, a row whose row id was written before in this request is
    // left out (the searches of one layer may find a feature twice).
    void setDistinct(bool distinct) { m_distinct = distinct; }
    int getFeatureCount() const { return m_featureCount; }

    // The dBASE field of a data field's type, width and precision: type 0
    // when the field is left out.
    static void mapField(int fieldType, unsigned width, unsigned precision, char& type,
                         unsigned char& dbWidth, unsigned char& decimals);

  private:
    bool _openShape(ZipOutput& output, IOruRow* row, COruUStringArray& files);
    int _closeShape();
    int _extractPoint(IOruFeature* feature, IOruRow* row);
    int _extractLine(IOruFeature* feature, IOruRow* row);
    int _extractPolygon(IOruFeature* feature, IOruRow* row);
    int _extractAttributes(IOruRow* row);
    bool _adjustLines(int n);
    bool _adjustPoints(int n, int filled);
    bool writeSideFile(ZipOutput& output, const char* extension, const std::string& text,
                       COruUStringArray& files);
    void storeValue(DbField& field, IOruRow* row, int index);
    void fail(const char* key, const COruUString* argument = nullptr);

    COruUString m_columnsText;
    COruUString m_fileName;
    DbFile m_table;
    ShapeFile m_shapes;
    Point* m_points = nullptr;
    int m_pointCapacity = 0;
    Line* m_lines = nullptr;
    int m_lineCapacity = 0;
    OruFeatureType m_featureType = OruFeatureType(0);
    int m_tableOpen = 0;
    int m_shapesOpen = 0;
    int m_featureCount = 0;
    ExtractExtension* m_extension = nullptr;

    IOruCoordSys* m_sourceCoordSys = nullptr;
    COruUString m_base;             // path of the layer's files without extension
    std::vector<int> m_slotOfField; // table slot of each data field, -1 left out
    int m_rowIdIndex = -1;
    bool m_distinct = false;
    std::unordered_set<long long> m_written;
    bool m_failed = false;
    bool m_warnedValue = false;
    COruUString m_error;
};

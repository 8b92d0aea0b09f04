#pragma once

#include "COruUString.h"
#include "CShpShapeReader.h"
#include "IOruCursor.h"
#include "OruObjectImpl.h"

class CDbfTable;
class COruPointCoordSysApplicator;
class COruSpatialFilterArrayImpl;
class CShpIdList;
class CShpShapeFileImpl;
class IOruFeature;
class IOruFeatureGeometry;
class IOruFieldCollection;
class IOruQuery;
class IOruSpatialQuery;

// The answer to a search on a shapefile: the attribute side (its own table
// with the query's where clause, joins and subfields) joined with the
// spatial side (the query's filters, candidates from the spatial index or
// R-tree, the exact relation test).
//
// The next feature is always built ahead: hasMore() is true exactly while
// next() has a feature to give, so next() never answers null while hasMore()
// says there is more. Shapes are read through the cursor's own readers of
// the shared file pool, so the feature class may be reopened under it.
class CShpCursorImpl : public TOruObject<IOruCursor, 0>, public COruAllocated {
  public:
    CShpCursorImpl(IOruQuery* query, CShpShapeFileImpl* featureClass);
    ~CShpCursorImpl() override;
    CShpCursorImpl(const CShpCursorImpl&) = delete;
    CShpCursorImpl& operator=(const CShpCursorImpl&) = delete;

    // A new cursor over the same search, positioned at its start.
    IOruObject* clone() const override;
    IOruRow* next() override;
    int hasMore() override;
    void reset() override;
    void getCodePage(COruUString& out) override;
    int isValid() override { return m_error == 0; }
    void getError(COruUString& out) override { out = m_errorText; }

    int getErrorCode() const { return m_error; }

  private:
    void prepare();
    void position();
    void fetch();
    void advance();
    int check(bool reporting);
    void buildClipArea();
    void releaseAll();
    IOruFeatureGeometry* finishShape(IOruFeatureGeometry* shape);

    int m_atEnd = 1;
    CShpShapeFileImpl* m_pFeatureClass = nullptr;
    IOruQuery* m_pQuery = nullptr;
    IOruSpatialQuery* m_pSpatialQuery = nullptr;
    IOruFeature* m_pCurrent = nullptr;
    IOruFieldCollection* m_pFields = nullptr;
    COruPointCoordSysApplicator* m_pProjector = nullptr;
    double m_accuracy = 0.0;
    CDbfTable* m_pTable = nullptr;
    CShpIdList* m_pCandidates = nullptr;
    COruSpatialFilterArrayImpl* m_pFilters = nullptr;
    int m_error = 0;
    bool m_reported = false;
    COruUString m_errorText;
    IOruFeatureGeometry* m_pClipArea = nullptr;
    CShpShapeReader m_reader;
    bool m_wantShape = false;
    bool m_plain = true;
    double m_box[4] = {0, 0, 0, 0};
};

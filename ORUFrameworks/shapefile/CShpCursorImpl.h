#pragma once

#include <memory>
#include <vector>

#include "CDbfTable.h"
#include "COruFeatureImpl.h"
#include "COruPointCoordSysApplicator.h"
#include "COruRowImpl.h"
#include "COruSpatialFilterArrayImpl.h"
#include "COruUString.h"
#include "COruVariant.h"
#include "CShpFilterTest.h"
#include "CShpIdList.h"
#include "CShpShapeFileImpl.h"
#include "CShpShapeReader.h"
#include "IOruCursor.h"
#include "IOruDeferredValues.h"
#include "IOruFeature.h"
#include "IOruFeatureGeometry.h"
#include "IOruFieldCollection.h"
#include "IOruQuery.h"
#include "IOruSpatialQuery.h"
#include "OruObjectImpl.h"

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

    // The cursor answers ORU_IID_DEFERREDVALUES with an object of its own
    // that reaches these three (holding a reference on the cursor).
    IOruObject* queryInterface(long id) override;
    // Later features are made without their values where the table can
    // copy their records (a table without joined tables).
    int deferValues();
    int readFields(IOruFeature* feature, OruFieldView* views, int count);
    COruVariant* readFieldValue(IOruFeature* feature, int index);

  private:
    void prepare();
    void position();
    void fetch();
    void advance();
    // The first error of the search, its files or its table (0: none); the
    // search ends at one, and `reporting` reports files changed under it.
    int check(bool reporting) {
        if (m_error == 0 && m_featureClass && m_featureClass->getLastError() == 0 &&
            m_reader.getLastError() == 0 && (!m_table || m_table->getError() == 0))
            return 0;
        return checkError(reporting);
    }
    int checkError(bool reporting);
    void buildClipArea();
    // Begins the search with the feature class's shape cache when every
    // input of its shapes is known (else the ticket stays 0: nothing kept).
    void beginShapeCache(IOruCoordSys* dataCs, IOruCoordSys* outCs);
    void releaseAll();
    // The feature of the current record (its values read, `shape` as its
    // geometry) in m_current; false when the values could not be read.
    bool makeFeature(IOruFeatureGeometry* shape);
    IOruFeatureGeometry* finishShape(IOruFeatureGeometry* shape);
    // Whether the decoded record (or its shape, made on demand) meets every
    // filter; false with a report when the geometry library fails.
    // `settled` false when the answer is not the filters' own (the record's
    // shape could not be made, or the geometry library failed).
    bool passesFilters(long recordNumber, int kind, TOruRef<IOruFeatureGeometry>& shape,
                       bool& settled);
    // The filters by their relations and geometries in the data's system,
    // for the verdicts the shape cache keeps; false when a filter's
    // geometry is not one described here.
    bool describeFilters(std::vector<double>& out) const;

    // A feature the cursor made, with its row and values, kept while it is
    // handed out so that a later record can be given in the same objects
    // once nobody else holds any of them.
    struct KeptFeature {
        TOruRef<COruFeatureImpl> feature;
        TOruRef<COruRowImpl> row;
        TOruRef<COruVariantCollection> values;
        // A feature made without its values: its record's bytes and number.
        bool deferred = false;
        // The value collection holds a record's values (else the shape's
        // only).
        bool valuesRead = false;
        std::vector<char> record;
        long recordNumber = 0;
        // Only the cursor holds the feature, only the feature and the
        // cursor its row, only the row and the cursor its values.
        bool free() const {
            return feature && feature->getRefCount() == 1 &&
                   (!row || (row->getRefCount() == 2 && values && values->getRefCount() == 2));
        }
    };

    int m_atEnd = 1;
    TOruRef<CShpShapeFileImpl> m_featureClass;
    TOruRef<IOruQuery> m_query;
    TOruRef<IOruSpatialQuery> m_spatialQuery;
    TOruRef<IOruFeature> m_current;
    TOruRef<IOruFieldCollection> m_fields;
    std::unique_ptr<COruPointCoordSysApplicator> m_projector;
    double m_accuracy = 0.0;
    std::unique_ptr<CDbfTable> m_table;
    std::unique_ptr<CShpIdList> m_candidates;
    TOruRef<COruSpatialFilterArrayImpl> m_filters;
    // One prepared test per filter, in filter order.
    std::vector<CShpFilterTest> m_tests;
    int m_error = 0;
    bool m_reported = false;
    COruUString m_errorText;
    TOruRef<IOruFeatureGeometry> m_clipArea;
    CShpShapeReader m_reader;
    uint64_t m_cacheTicket = 0; // the search's ticket of the feature class's shape cache
    bool m_wantShape = false;
    bool m_plain = true;
    double m_box[4] = {0, 0, 0, 0};
    // The features made last: the one just handed out and the one before,
    // which its caller has mostly released by the time the next is made.
    KeptFeature m_kept[2];
    int m_keptLast = 0; // the one made last
    bool m_deferValues = false;
    // The kept feature that is `feature`, or null.
    const KeptFeature* keptOf(IOruFeature* feature) const;
    // The current record into the kept feature's values, or its copy kept
    // for a feature made without values. False when it could not be read.
    bool readRecord(KeptFeature& kept);
    // A feature made without values that someone still holds gets its
    // values before the cursor lets its record go.
    void giveValues(KeptFeature& kept);
};

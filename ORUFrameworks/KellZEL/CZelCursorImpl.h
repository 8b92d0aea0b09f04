#pragma once

#include <memory>
#include <string>
#include <vector>

#include "COruPointCoordSysApplicator.h"
#include "COruUString.h"
#include "CZelShapeCache.h"
#include "IOruCursor.h"
#include "OruObjectImpl.h"
#include "zelerrors.h"
#include "zelshapes.h"
#include "zeltypes.h"

struct ZE_POINT;

class COruVariantCollection;
class COruZELRowImpl;
class CZelTableImpl;
struct ZelRowNameIndex;
class CZelValue;
class CZelWorkspaceImpl;
class IOruCoordSys;
class IOruFeature;
class IOruFeatureGeometry;
class IOruFieldCollection;
class IOruQuery;
struct _ZE_ShapeRecord;

// The rows of one search of an engine table: the engine query built from
// the data-object query (result columns from its subfields, the table and
// its join tables, the where clause with its date literals written for the
// database, the order-by text, the spatial filters), run on a stream of
// the cursor's own, and each fetched row turned into a feature with its
// values and, for the shape column, its geometry.
//
// The next feature is built ahead: hasMore() is true exactly while next()
// has one to give. A fatal engine status (the connection lost) ends the
// cursor, marks the workspace's connection broken and makes the cursor
// invalid with the engine's text as its error, so that a request is
// answered with an error rather than with a silently short result. So does
// any allocation of the search that fails (the set-up of its fields, a
// row, a value, a text or a shape): the cursor is invalid with the
// engine's out-of-memory status (ZE_OUT_OF_CLMEM) rather than short of a
// row or a value.
class CZelCursorImpl : public TOruObject<IOruCursor, 0>, public COruAllocated {
  public:
    // No query: a cursor without rows (counts and empty results).
    CZelCursorImpl();
    // The rows of `query` on `table` whose shapes are of `type` (0: all),
    // their geometry delivered from `dataCoordSys` (the layer's or a feature
    // class's own system; may be null) into the query's feature system. A
    // record number of 0 or more gives that one row.
    CZelCursorImpl(IOruQuery* query, CZelTableImpl* table, CZelWorkspaceImpl* workspace, int type,
                   IOruCoordSys* dataCoordSys, long recordId = -1);
    ~CZelCursorImpl() override;
    CZelCursorImpl(const CZelCursorImpl&) = delete;
    CZelCursorImpl& operator=(const CZelCursorImpl&) = delete;

    IOruObject* clone() const override;
    IOruRow* next() override;
    int hasMore() override;
    void reset() override;
    void getCodePage(COruUString& codePage) override { codePage.remove(); }
    int isValid() override { return m_status == 0; }
    void getError(COruUString& text) override { text = m_errorText; }

    long getStatus() const { return m_status; }
    // Fails the search with the engine's out-of-memory status: an
    // allocation it made failed, and what it would hand out may lack a
    // row, a value or a shape.
    void outOfMemory(const char* step);

    // The number of rows of `query` on `table` (a null query: every row),
    // or -1 when it cannot be counted (the status and error text tell why).
    static long countRows(IOruQuery* query, CZelTableImpl* table, CZelWorkspaceImpl* workspace);

    // The column names of the query (qualified), built from its subfields;
    // exposed for the tests.
    static std::vector<std::u16string> columnNames(IOruQuery* query, CZelTableImpl* table,
                                                   bool withJoins);

  private:
    // A query prepared but not run: the set-up of a count through a log
    // file.
    struct PrepareOnly {};
    CZelCursorImpl(IOruQuery* query, CZelTableImpl* table, CZelWorkspaceImpl* workspace,
                   PrepareOnly);
    // The rows of the prepared query counted by the engine into a
    // temporary log file; -1 when it cannot be counted.
    long countByLog();

    void init();
    // The part of init after the state is cleared: the projection, the
    // stream, its query and filters, the execution and the first row.
    void setUp();
    bool hasSpatialFilters() const;
    // A row of the current search over the values read.
    COruZELRowImpl* makeRow(const COruVariantCollection& values) const;
    // The shape of the current row in `column`, converted, tested against
    // the filters and finished: 1 the row stays, 0 it is passed over, -1
    // the cursor failed.
    int takeShape(short column, TOruRef<IOruFeatureGeometry>& geometry);
    // The same for a shape the table's cache does not know: converted,
    // tested and finished here.
    int makeShape(TOruRef<IOruFeatureGeometry>& geometry);
    // The settings the fetched shapes are finished by, as the table's shape
    // cache keys them (all but the fetched shapes' coordinate reference);
    // false when they cannot be told apart from others.
    bool describeShapeSettings(CZelShapeKey& key) const;
    // Begins the search's use of the table's shape cache at its first
    // fetched shape: 0 when the shapes are made afresh.
    uint64_t beginShapeCache();
    // The stream's query, filters and, unless the cursor only prepares,
    // execution; false when the cursor failed.
    bool setUpStream(ZE_CONNECTION connection, bool kept);
    bool createStream(ZE_CONNECTION connection);
    bool streamQuery();
    bool initSpatialFilters();
    // Runs the query: 0, else the engine's status (the cursor not failed).
    int execute();
    // Fails the cursor with a refused execution's status.
    void executeFailure(int rc);
    bool describeColumns();
    // The numbers' and texts' storage bound to their columns, once the
    // columns are described.
    void bindValues();
    void performQuery();
    // The fetched shape of engine type `type` as a geometry, or null.
    IOruFeatureGeometry* convertShape(LONG type);
    IOruFeatureGeometry* finishShape(IOruFeatureGeometry* shape);
    void fail(long status, const COruUString& text);
    void engineFailure(const char* call, long status, const COruUString* sql);
    void freeStream();

    TOruRef<IOruQuery> m_query;
    TOruRef<CZelTableImpl> m_table;
    TOruRef<CZelWorkspaceImpl> m_workspace;
    TOruRef<IOruCoordSys> m_dataCoordSys;
    int m_type = 0;
    long m_recordId = -1;
    ZE_STREAM m_stream = nullptr;
    // The stream's connection, and whether the stream gave its last row:
    // such a stream is kept by the workspace for the table's next search.
    ZE_CONNECTION m_streamConnection = nullptr;
    bool m_finished = false;
    _ZE_ShapeRecord* m_fetchShape = nullptr;
    TOruRef<IOruFieldCollection> m_fields;
    // The field index of each name the rows were asked for, shared by them.
    std::shared_ptr<ZelRowNameIndex> m_rowNames;
    TOruRef<IOruFeature> m_current;
    std::vector<std::unique_ptr<CZelValue>> m_values;
    // Result column index of each value (from 1), -1 for kinds not read.
    std::vector<short> m_columns;
    std::vector<std::u16string> m_names;
    std::unique_ptr<COruPointCoordSysApplicator> m_projector;
    double m_accuracy = 0.0;
    // The query's filters in the layer's system.
    std::vector<ZelFilter> m_filters;
    TOruRef<IOruFeatureGeometry> m_clipArea;
    bool m_clip = false;
    // A clip area that is a rectangle along the axes, and its bounds.
    bool m_clipIsRectangle = false;
    double m_clipBounds[4] = {0, 0, 0, 0};
    bool m_ready = false;
    bool m_prepareOnly = false;
    // A shape column the query fetches for its filters only.
    bool m_hiddenShape = false;
    short m_hiddenShapeColumn = 0;
    bool m_atEnd = true;
    // The search's ticket of the table's shape cache, once its first shape
    // came (0: not used).
    uint64_t m_shapeTicket = 0;
    bool m_shapeCacheBegun = false;
    long m_status = 0;
    COruUString m_errorText;
    // Scratch arrays of the current shape; they only grow.
    std::vector<LONG> m_partOffsets, m_subpartOffsets;
    std::vector<ZE_POINT> m_points;
    std::vector<COruPt> m_geometryPoints;
    std::vector<unsigned long> m_geometryParts, m_geometrySubparts;
};

// The date format of the date converter for the database behind the engine
// (its DBMS id).
int DBMSIDToDateFormatID(int dbmsId);
// A where clause for an engine that serves coverages: every "%" becomes
// "*", and the word " like " or " LIKE " becomes " lk ".
COruUString convert2ZELforCovr(const COruUString& where);

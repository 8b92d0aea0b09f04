#pragma once

#include "COruUString.h"
#include "IOruCursor.h"
#include "OruObjectImpl.h"

class COruPointCoordSysApplicator;
class IOruCoordSys;
class IOruFeatureGeometry;
class IOruQuery;
class IOruRow;

// The answer to a search of a feature-class view whose coordinate system
// differs from its shared class's: the shared class's cursor, read in the
// view's system, with each feature's geometry projected into the caller's
// output system and then generalized with the caller's accuracy, as a data
// source does it after projecting. A geometry that does not survive the
// projection (or is generalized to a point) is passed over, as a data source
// passes it over.
//
// The next row is built ahead: hasMore() is true exactly while next() has a
// row to give.
class CVxlProjectingCursor : public TOruObject<IOruCursor, ORU_IID_CURSOR>, public COruAllocated {
  public:
    // Holds `inner` (required), the query it was made with (kept alive for
    // it; may be null), `from` (the view's system, required) and `to` (the
    // output system; null: geometries are not projected). `accuracy` is the
    // generalization tolerance in output units (0: none).
    CVxlProjectingCursor(IOruCursor* inner, IOruQuery* innerQuery, IOruCoordSys* from,
                         IOruCoordSys* to, double accuracy);
    // A cursor that failed before its search: invalid, no rows, `error` as
    // its error text.
    explicit CVxlProjectingCursor(const COruUString& error);
    ~CVxlProjectingCursor() override;
    CVxlProjectingCursor(const CVxlProjectingCursor&) = delete;
    CVxlProjectingCursor& operator=(const CVxlProjectingCursor&) = delete;

    // A new cursor over a clone of the inner cursor; null when that cannot
    // be cloned.
    IOruObject* clone() const override;
    IOruRow* next() override;
    int hasMore() override;
    void reset() override;
    void getCodePage(COruUString& codePage) override;
    int isValid() override;
    void getError(COruUString& text) override;

  private:
    void fetch();
    // The row to hand out for one the inner cursor gave (a reference for
    // the caller), or null when the row is passed over.
    IOruRow* project(IOruRow* row);
    // The projected and generalized geometry, or null when none remains.
    IOruFeatureGeometry* finishShape(IOruFeatureGeometry* shape);
    int shapeIndex(IOruRow* row);

    IOruCursor* m_pInner = nullptr;
    IOruQuery* m_pInnerQuery = nullptr;
    IOruCoordSys* m_pFrom = nullptr;
    IOruCoordSys* m_pTo = nullptr;
    COruPointCoordSysApplicator* m_pProjector = nullptr;
    double m_accuracy = 0.0;
    IOruRow* m_pCurrent = nullptr;
    int m_nShapeIndex = -2; // -2: not looked up yet
    COruUString m_error;
    bool m_failed = false;
};

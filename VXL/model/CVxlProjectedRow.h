#pragma once

#include "IOruRow.h"
#include "OruDataIds.h"
#include "OruObjectImpl.h"

class COruVariant;
class IOruFeatureGeometry;

// A row read in one coordinate system and handed out in another: every value
// is the original row's, except the shape field's, which holds the projected
// geometry. Used by CVxlProjectingCursor so that a feature's row and its
// geometry agree.
class CVxlProjectedRow : public TOruObject<IOruRow, ORU_IID_DATA, ORU_IID_ROW>,
                         public COruAllocated {
  public:
    // Holds `row` and `geometry` (references added; both required).
    // `shapeIndex` is the index of the shape field in the row.
    CVxlProjectedRow(IOruRow* row, IOruFeatureGeometry* geometry, int shapeIndex);
    ~CVxlProjectedRow() override;
    CVxlProjectedRow(const CVxlProjectedRow&) = delete;
    CVxlProjectedRow& operator=(const CVxlProjectedRow&) = delete;

    IOruField* getField(int i) const override;
    int getFieldCount() const override;
    // The projected geometry at the shape field, else the row's value.
    COruVariant* getValue(int i) const override;
    int find(const COruUString& name) const override;
    const COruUString& getValueDescription(int i) const override;
    // A row of its own over clones of the row and the geometry; null when
    // either cannot be copied.
    IOruObject* clone() const override;

  private:
    IOruRow* m_pRow;
    IOruFeatureGeometry* m_pGeometry;
    COruVariant* m_pShapeValue = nullptr;
    int m_nShapeIndex;
};

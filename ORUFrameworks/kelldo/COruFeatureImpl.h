#pragma once

#include "COruUString.h"
#include "IOruFeature.h"
#include "OruObjectImpl.h"

// A row and a feature geometry. Both may be missing.
class COruFeatureImpl : public TOruObject<IOruFeature, ORU_IID_DATA, ORU_IID_FEATURE, ORU_IID_ROW>,
                        public COruAllocated {
  public:
    // No row, no geometry.
    COruFeatureImpl() = default;
    // Holds both, a reference added to each one that is not null.
    COruFeatureImpl(IOruRow* row, IOruFeatureGeometry* geometry);
    COruFeatureImpl(const IOruRow& row, const IOruFeatureGeometry& geometry);
    ~COruFeatureImpl() override;
    COruFeatureImpl(const COruFeatureImpl&) = delete;
    COruFeatureImpl& operator=(const COruFeatureImpl&) = delete;

    // Replaces the geometry (reference added, the old one released); null is
    // ignored.
    void set(IOruFeatureGeometry* geometry);
    // Holds `geometry` (reference added; null: no geometry) in place of the
    // old one.
    void setGeometry(IOruFeatureGeometry* geometry);

    // Forwarded to the row; without a row: null, 0, null, -1, empty text.
    IOruField* getField(int i) const override;
    int getFieldCount() const override;
    COruVariant* getValue(int i) const override;
    int find(const COruUString& name) const override;
    const COruUString& getValueDescription(int i) const override;
    IOruFeatureGeometry* getGeometry() const override;
    // A feature of its own: the row and the geometry are cloned, so that
    // changing the copy in place (a densified or generalized geometry, a
    // changed value) never reaches this feature. A row or geometry that
    // cannot clone itself is shared. Null when the copy cannot be made.
    IOruObject* clone() const override;

    // The row the row methods are forwarded to (no reference added).
    IOruRow* row() const { return m_pRow; }

  private:
    IOruRow* m_pRow = nullptr;
    IOruFeatureGeometry* m_pGeometry = nullptr;
    COruUString m_empty;
};

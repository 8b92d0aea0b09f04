#pragma once

#include "IOruRow.h"
#include "OruObjectImpl.h"

class COruUString;
class COruUStringArray;
class COruVariantCollection;
class IOruFieldCollection;

// One record: the field collection, one value per field and one description
// text per value. Data sources may derive their own rows from it.
class COruRowImpl : public TOruObject<IOruRow, ORU_IID_DATA, ORU_IID_ROW>, public COruAllocated {
  public:
    // Holds both (references added); every description reads empty.
    COruRowImpl(const IOruFieldCollection& fields, const COruVariantCollection& values);
    // Holds both and copies the descriptions.
    COruRowImpl(const IOruFieldCollection& fields, const COruVariantCollection& values,
                const COruUStringArray& descriptions);
    ~COruRowImpl() override;
    COruRowImpl(const COruRowImpl&) = delete;
    COruRowImpl& operator=(const COruRowImpl&) = delete;

    IOruField* getField(int i) const override;
    int getFieldCount() const override;
    COruVariant* getValue(int i) const override;
    int find(const COruUString& name) const override;
    const COruUString& getValueDescription(int i) const override;
    // A row of its own: cloned fields, cloned values (a geometry or object
    // value cloned too) and copied descriptions, so that changing the copy
    // in place never reaches this row. Null when the copy cannot be made.
    IOruObject* clone() const override;

    // The collections themselves (no reference added), for a reader that
    // walks many rows of one layout: getField(i) and getValue(i) answer
    // their entries.
    const IOruFieldCollection* fieldCollection() const { return m_pFields; }
    const COruVariantCollection* valueCollection() const { return m_pValues; }

  protected:
    // Takes the three over (no reference added).
    COruRowImpl(IOruFieldCollection* fields, COruVariantCollection* values,
                COruUStringArray* descriptions, int adopt);

    IOruFieldCollection* m_pFields = nullptr;
    COruVariantCollection* m_pValues = nullptr;
    COruUStringArray* m_pDescriptions = nullptr; // null: every description reads empty
};

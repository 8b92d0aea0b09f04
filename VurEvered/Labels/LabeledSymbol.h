#pragma once

#include "COruUString.h"
#include "ILabeledSymbol.h"
#include "OruObjectImpl.h"

// One legend entry: a symbol (one reference, may be null), its label and
// the value it stands for.
class LabeledSymbol : public TOruObject<ILabeledSymbol, ORU_IID_LABELEDSYMBOL>,
                      public COruAllocated {
  public:
    LabeledSymbol(IOruMapperSymbol* symbol, const COruUString& label, const COruUString& value);
    LabeledSymbol(const LabeledSymbol& other);
    LabeledSymbol& operator=(const LabeledSymbol& other);
    ~LabeledSymbol() override;

    IOruObject* clone() const override { return new LabeledSymbol(*this); }
    IOruMapperSymbol* getSymbol() override;
    const COruUString& getLabel() override { return m_label; }
    const COruUString& getValue() override { return m_value; }

  private:
    IOruMapperSymbol* m_symbol;
    COruUString m_label;
    COruUString m_value;
};

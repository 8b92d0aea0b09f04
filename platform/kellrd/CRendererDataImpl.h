#pragma once

#include "COruUString.h"
#include "IOruRendererData.h"
#include "OruObjectImpl.h"

class COruObjectList;

// The drawing data of one feature: the feature, its map symbols and its
// label symbol (references held), and the code page of its row.
class CRendererDataImpl final : public TOruObject<IOruRendererData>, public COruAllocated {
  public:
    CRendererDataImpl(IOruFeature* feature, COruObjectList* symbols, IOruMapLabel* label);
    ~CRendererDataImpl() override;
    CRendererDataImpl(const CRendererDataImpl&) = delete;
    CRendererDataImpl& operator=(const CRendererDataImpl&) = delete;

    // Carries another feature, as if made anew with the three: the copy of
    // the symbols is kept when `symbols` lists the same ones.
    void hold(IOruFeature* feature, COruObjectList* symbols, IOruMapLabel* label);
    // Lets the feature and the label symbol go; the symbols stay for the
    // next hold.
    void dropFeature();

    IOruFeature* getFeature() override;
    IOruMapLabel* getLabel() override;
    void setCodePage(const COruUString& codePage) override { m_codePage = codePage; }

    const COruUString& getCodePage() const { return m_codePage; }
    int getSymbolCount() const;
    // Symbol i with a reference added, or null.
    IOruObject* getSymbol(int i) const;

  private:
    void copySymbols(COruObjectList* symbols);

    IOruFeature* m_feature;
    COruObjectList* m_symbols = nullptr;
    IOruMapLabel* m_label;
    COruUString m_codePage;
};

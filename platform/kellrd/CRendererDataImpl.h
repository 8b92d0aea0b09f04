#pragma once

#include "COruUString.h"
#include "IOruRendererData.h"
#include "OruObjectImpl.h"

class COruObjectList;

// The drawing data of one feature: the feature, its map symbols and its
// label symbol (references held), and the code page of its row.
class CRendererDataImpl : public TOruObject<IOruRendererData>, public COruAllocated {
  public:
    CRendererDataImpl(IOruFeature* feature, COruObjectList* symbols, IOruMapLabel* label);
    ~CRendererDataImpl() override;
    CRendererDataImpl(const CRendererDataImpl&) = delete;
    CRendererDataImpl& operator=(const CRendererDataImpl&) = delete;

    IOruFeature* getFeature() override;
    IOruMapLabel* getLabel() override;
    void setCodePage(const COruUString& codePage) override { m_codePage = codePage; }

    const COruUString& getCodePage() const { return m_codePage; }
    int getSymbolCount() const;
    // Symbol i with a reference added, or null.
    IOruObject* getSymbol(int i) const;

  private:
    IOruFeature* m_feature;
    COruObjectList* m_symbols = nullptr;
    IOruMapLabel* m_label;
    COruUString m_codePage;
};

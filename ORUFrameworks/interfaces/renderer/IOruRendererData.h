#pragma once

// The renderer library's drawing data of one feature: the feature, the
// symbols it is drawn with and the label symbol that labels it. The label
// engine uses the feature and the label symbol.
//
// Virtual table after the IOruObject operations (destructors, addRef,
// release, queryInterface, clone): getFeature, getLabel, setCodePage.

#include "IOruObject.h"

class COruUString;
class IOruFeature;
class IOruMapLabel;

class IOruRendererData : public IOruObject {
  public:
    // The feature with a reference added, or null.
    virtual IOruFeature* getFeature() = 0;
    // The feature's label symbol with a reference added, or null.
    virtual IOruMapLabel* getLabel() = 0;
    // The code page of the cursor that delivered the feature, in which the
    // texts of its row are read; ignored by default.
    virtual void setCodePage(const COruUString& codePage) {}
};

#pragma once

#include "IOruRefCnt.h"

class COruUString;
class IInternalImage;

// The images of one file or of a whole directory. Virtual operations in slot
// order, after those of IOruRefCnt.
class IInternalImageManager : public IOruRefCnt {
  public:
    virtual int connect(const COruUString& directory, const COruUString& file) = 0;
    virtual int disconnect() = 0;
    virtual int getImageCount() = 0;
    virtual COruUString* getImageName(long index) = 0;
    virtual IInternalImage* getImage(long index) = 0;
    virtual IInternalImage* findImage(const COruUString& name) = 0;
    virtual COruUString* getConnectString() = 0;
    virtual COruUString* getOptionsString() = 0;
};

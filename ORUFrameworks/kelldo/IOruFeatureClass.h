#pragma once

#include "IOruTable.h"

class IOruCoordSys;
class IOruEnvelope;
class IOruGCIndexService;

// A table whose rows are features of one type (interface id 9).
class IOruFeatureClass : public IOruTable {
  public:
    // The extent with a reference added, or null when unknown.
    virtual IOruEnvelope* getExtent() = 0;
    // The coordinate system with a reference added, or null.
    virtual IOruCoordSys* getCoordSys() = 0;
    // Null is ignored; otherwise the old system is released and the new one
    // held with a reference added.
    virtual void setCoordSys(IOruCoordSys* coordSys) = 0;
    virtual OruFeatureType getFeatureType() = 0;
    virtual const COruUString& getShapeFieldName() = 0;
    // The geocoding index service for a style (mode 1 builds, 0 opens), with
    // a reference added, or null.
    virtual IOruGCIndexService* getGCIndexService(const char* style, int mode) = 0;
    // The same with an index directory; an empty one behaves as
    // getGCIndexService.
    virtual IOruGCIndexService* getGCIndexService2(const COruUString& directory, const char* style,
                                                   int mode) = 0;
};

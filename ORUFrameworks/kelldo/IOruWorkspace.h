#pragma once

#include "IOruObject.h"
#include "OruDataIds.h"

class COruUString;
class IOruCoordSys;
class IOruDataset;
class IOruDatasetCollection;
class IOruFieldCollection;

// A data-source connection (interface id 43). Engine workspaces also answer
// 45 (and 46 when their engine serves coverages); raster workspaces 47.
class IOruWorkspace : public IOruObject {
  public:
    // Nonzero when connected.
    virtual int connect(const COruUString& connection, const COruUString& dataset) = 0;
    virtual void disconnect() = 0;
    virtual const COruUString& getName() const = 0;
    // The datasets of the workspace, or null. Whether a reference is added
    // is the data source's rule: see its class.
    virtual IOruDatasetCollection* getDatasets() const = 0;
    // The dataset of that name with a reference added, or null.
    virtual IOruDataset* getDataset(const COruUString& name) = 0;
    // Releases the old system and holds the new one (null allowed).
    virtual void setDefaultCoordSys(IOruCoordSys* coordSys) = 0;
    // The default coordinate system with a reference added, or null.
    virtual IOruCoordSys* getDefaultCoordSys() = 0;
    // The fields of a table of the workspace (a new reference), or null.
    virtual IOruFieldCollection* getTableFields(const COruUString& table) = 0;
};

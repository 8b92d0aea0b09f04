#pragma once

class IOruComponentStatus;
class IOruFeatureClass;
class IOruQuery;

// What a feature request drives either of its writers through (the binary
// feature stream and the XML FEATURES answer): search one feature class with
// a query and write what it finds.
class IOutputStream {
  public:
    // The number of features written (or met), 0 when nothing could be
    // searched, -1 when the search failed (the writer keeps the error). The
    // status (may be null: never interrupted) is polled between features.
    virtual int writeFeatures(IOruFeatureClass* featureClass, IOruQuery* query,
                              IOruComponentStatus* status) = 0;

  protected:
    ~IOutputStream() = default;
};

#pragma once

// Small stand-ins shared by the data-object tests.

#include "COruUString.h"
#include "IOruDataset.h"
#include "IOruFeatureGeometry.h"
#include "OruObjectImpl.h"

// An object that clones itself and carries one value, so that a test can
// tell a copy from the original and change either in place.
class Cloneable : public TOruObject<IOruObject> {
  public:
    explicit Cloneable(int v = 0) : value(v) {}
    IOruObject* clone() const override { return new Cloneable(value); }
    int value;
};

// An object that cannot clone itself (the default of the shared template).
class Plain : public TOruObject<IOruObject> {};

// A dataset with a name.
class NamedDataset : public TOruObject<IOruDataset, 4> {
  public:
    explicit NamedDataset(const char* name) : m_name(name) {}
    void addDataListener(IOruDataListener*) override {}
    void removeDataListener(IOruDataListener*) override {}
    const COruUString& getName() const override { return m_name; }
    IOruObject* clone() const override { return new NamedDataset(*this); }
    NamedDataset(const NamedDataset& o) : TOruObject(o), m_name(o.m_name) {}

  private:
    COruUString m_name;
};

// A feature geometry whose only content is a number that can be changed in
// place (as densify or generalize change a real one).
class FakeGeometry : public TOruObject<IOruFeatureGeometry, ORU_IID_FEATUREGEOMETRY> {
  public:
    explicit FakeGeometry(double v = 0) : value(v) {}
    long reservedOperation() override { return 0; }
    IOruEnvelope* getEnvelope() override { return nullptr; }
    void updateEnvelope() override {}
    int isEmpty() override { return 0; }
    long getCount() override { return 1; }
    IOruFeatureGeometry* intersect(IOruPolygon*) override { return nullptr; }
    IOruFeatureGeometry* clip(IOruEnvelope*) override { return nullptr; }
    IOruObject* clone() const override { return new FakeGeometry(value); }
    double value;
};

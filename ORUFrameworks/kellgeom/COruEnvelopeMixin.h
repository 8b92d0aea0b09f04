#pragma once

class COruEnvelopeImpl;
class COruPt;
class IOruEnvelope;

// The envelope a geometry calculates on first use and keeps (one reference
// held; null until first needed).
class COruEnvelopeMixin {
  public:
    COruEnvelopeMixin() = default;
    // The copy gets a clone of the cached envelope when there is one.
    COruEnvelopeMixin(const COruEnvelopeMixin& other);
    COruEnvelopeMixin& operator=(const COruEnvelopeMixin&) = delete;
    virtual ~COruEnvelopeMixin();

    // Widens the cached envelope over the geometry.
    virtual void calcEnvelope() = 0;
    // Resets a cached envelope to empty, then calcEnvelope.
    virtual void updateEnvelope();

    // Creates the cached envelope (empty) when absent, then widens it.
    void addPoint(const COruPt& p);
    void addEnvelope(const IOruEnvelope& e);
    // The cached envelope with a reference added, calculated when absent;
    // null when there is still none.
    IOruEnvelope* getEnvelope();

  protected:
    bool ensureEnvelope();
    COruEnvelopeImpl* m_pEnvelope = nullptr;
};

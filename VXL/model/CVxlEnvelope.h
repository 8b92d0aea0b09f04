#pragma once

#include "COruUString.h"
#include "CVxlObject.h"

class IOruEnvelope;
class IOruGeometry;
#include "VxlForward.h"

// An envelope element (the initial extent, the extent limit ...) with its
// data-object envelope.
class CVxlEnvelope : public CVxlObject {
  public:
    CVxlEnvelope() = default;
    ~CVxlEnvelope() override;

    // False when the element is no envelope.
    bool read(IVxlObject* element) override;
    // Appends the element text as read.
    void toString(COruUString& out) override;
    // A new five-point polygon of the envelope, or null without one.
    virtual IOruGeometry* getOruGeometry();
    // Envelopes are read only: does nothing, returns false.
    virtual bool setOruGeometry(IOruGeometry* geometry);

    // The ENVELOPE line of the service information; without a format the
    // element text as read.
    void getInfo(COruUString& out, icu::NumberFormat* format);
    // The data-object envelope with a reference added, or null.
    IOruEnvelope* getOruEnvelope();

  private:
    COruUString m_text;
    COruUString m_name;
    IOruEnvelope* m_envelope = nullptr;
};

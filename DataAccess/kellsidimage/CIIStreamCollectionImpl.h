#pragma once

#include <cstdint>

#include "COruUString.h"
#include "GenPtrArray.h"
#include "IInternalRStreamCollection.h"
#include "OruObjectImpl.h"

class CIIBandStreamImpl;

// The band streams of an image, one per band number, in the order added.
class CIIStreamCollectionImpl : public TOruRefCounted<IInternalRStreamCollection>,
                                public COruAllocated {
  public:
    CIIStreamCollectionImpl(const COruUString& path, double x, double y, double width,
                            double height, double magnification);
    ~CIIStreamCollectionImpl() override;
    CIIStreamCollectionImpl(const CIIStreamCollectionImpl&) = delete;
    CIIStreamCollectionImpl& operator=(const CIIStreamCollectionImpl&) = delete;

    // 0 without change when the band has a stream already (or the band
    // number does not fit one); 1 when a stream for it was added.
    int addStream(long band);
    int getCount() override { return m_streams.getCount(); }
    IInternalRStream* get(long index) override;
    int getBandNumber(long index) override;

  private:
    GenPtrArray<CIIBandStreamImpl*> m_streams; // one reference each
    GenPtrArray<int> m_bandNumbers;
    COruUString m_path;
    double m_window[5];
};

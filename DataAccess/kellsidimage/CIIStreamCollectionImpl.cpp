/*
 * Keeps one single-band stream for each accepted band number, all over the same window and
 * magnification. addStream fills two parallel arrays, so an index means the same stream in get and
 * getBandNumber. The collection owns one reference to each stream and releases it in the
 * destructor.
 */
#include "CIIStreamCollectionImpl.h"

#include "CIIBandStreamImpl.h"
#include "OruObjectImpl.h"

CIIStreamCollectionImpl::CIIStreamCollectionImpl(const COruUString& path, double x, double y,
                                                 double width, double height, double magnification)
    : m_path(path), m_window{x, y, width, height, magnification} {}

CIIStreamCollectionImpl::~CIIStreamCollectionImpl() {
    for (int i = 0; i < m_streams.getCount(); ++i)
        m_streams[i]->release();
}

int CIIStreamCollectionImpl::addStream(long band) {
    // The range is what an unsigned short can hold; whether the image has such a band is not asked
    // here.
    if (band < 0 || band > 0xffff)
        return 0;
    for (int i = 0; i < m_bandNumbers.getCount(); ++i)
        if (m_bandNumbers[i] == band)
            return 0;
    const unsigned short number = static_cast<unsigned short>(band);
    // Passing the address of a local is fine because the stream copies the band numbers.
    TOruRef<CIIBandStreamImpl> stream(new CIIBandStreamImpl(
        m_path, m_window[0], m_window[1], m_window[2], m_window[3], m_window[4], &number, 1));
    if (!stream)
        return 0;
    if (!m_bandNumbers.add(int(band)) || !m_streams.add(stream.get()))
        return 0;
    stream.take(); // the collection holds it now
    return 1;
}

IInternalRStream* CIIStreamCollectionImpl::get(long index) {
    if (index < 0 || index >= m_streams.getCount())
        return nullptr;
    CIIBandStreamImpl* stream = m_streams[int(index)];
    // This reference is the caller's, apart from the collection's own.
    stream->addRef();
    return stream;
}

int CIIStreamCollectionImpl::getBandNumber(long index) {
    if (index < 0 || index >= m_bandNumbers.getCount())
        return -1;
    return m_bandNumbers[int(index)];
}

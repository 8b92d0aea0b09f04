/*
 * Carries encoded image bytes through small put areas into the response stream, as Base64 when the
 * encoding stream is stacked on top. Bytes collect in the encoding buffer, go to the encoder on
 * sync or overflow, and come out as text in the target stream. That target must outlive the
 * encoding stream, whose destructor still writes to it.
 */
#include "ImageOutputStream.h"

#include "Base64Encoder.h"
#include "IOruServerOutputStream.h"

ImageOutputStreamBuffer::ImageOutputStreamBuffer(IOruServerOutputStream* stream)
    : m_stream(stream) {
    setp(m_area, m_area + sizeof m_area);
}

ImageOutputStreamBuffer::~ImageOutputStreamBuffer() = default;

int ImageOutputStreamBuffer::sync() {
    std::ptrdiff_t n = pptr() - pbase();
    // After one failed write m_good stays false: later bytes are dropped and each sync returns -1.
    if (n > 0 && m_stream && m_good)
        m_good = m_stream->write(pbase(), static_cast<unsigned long>(n)) == 1;
    setp(m_area, m_area + sizeof m_area);
    return m_good ? 0 : -1;
}

ImageOutputStreamBuffer::int_type ImageOutputStreamBuffer::overflow(int_type c) {
    if (sync() != 0)
        return traits_type::eof();
    if (!traits_type::eq_int_type(c, traits_type::eof())) {
        *pptr() = traits_type::to_char_type(c);
        pbump(1);
    }
    return traits_type::not_eof(c);
}

ImageOutputStream::ImageOutputStream(IOruServerOutputStream* stream)
    : std::ostream(nullptr), m_buffer(stream) {
    if (stream)
        stream->addRef();
    // The base class is built before m_buffer, so the buffer is attached only here, which also
    // clears the error state set by the null buffer.
    rdbuf(&m_buffer);
    m_streamRef = stream;
}

ImageOutputStream::~ImageOutputStream() {
    m_buffer.pubsync();
    if (m_streamRef)
        m_streamRef->release();
}

base64OutputStreamBuffer::base64OutputStreamBuffer(Base64Encoder* encoder) : m_encoder(encoder) {
    setp(m_area, m_area + sizeof m_area);
}

int base64OutputStreamBuffer::sync() {
    std::ptrdiff_t n = pptr() - pbase();
    if (n > 0)
        m_encoder->Put(reinterpret_cast<const unsigned char*>(pbase()),
                       static_cast<unsigned int>(n));
    setp(m_area, m_area + sizeof m_area);
    return 0;
}

base64OutputStreamBuffer::int_type base64OutputStreamBuffer::overflow(int_type c) {
    sync();
    if (!traits_type::eq_int_type(c, traits_type::eof())) {
        *pptr() = traits_type::to_char_type(c);
        pbump(1);
    }
    return traits_type::not_eof(c);
}

base64OutputStream::base64OutputStream(std::ostream* target)
    : std::ostream(nullptr), m_encoder(new Base64Encoder(target, 1)),
      m_buffer(new base64OutputStreamBuffer(m_encoder)) {
    rdbuf(m_buffer);
}

base64OutputStream::~base64OutputStream() {
    // The buffered bytes must reach the encoder before it is told that the input has ended.
    m_buffer->pubsync();
    m_encoder->InputFinished();
    rdbuf(nullptr);
    delete m_buffer;
    delete m_encoder;
}

#pragma once

#include <ostream>
#include <streambuf>

class Base64Encoder;
class IOruServerOutputStream;

// Streams of a streamed image: the encoded image goes through a Base64
// encoder into the response stream, after the response's pending text.

// Put area of 4096 bytes written to the response stream's byte write.
class ImageOutputStreamBuffer : public std::streambuf {
  public:
    explicit ImageOutputStreamBuffer(IOruServerOutputStream* stream);
    ~ImageOutputStreamBuffer() override;
    // False once a write to the response failed.
    bool good() const { return m_good; }

  protected:
    int sync() override;
    int_type overflow(int_type c) override;
    int_type underflow() override { return traits_type::eof(); }

  private:
    IOruServerOutputStream* m_stream;
    char m_area[4096];
    bool m_good = true;
};

class ImageOutputStream : public std::ostream {
  public:
    // Holds one reference to the response stream.
    explicit ImageOutputStream(IOruServerOutputStream* stream);
    ~ImageOutputStream() override;
    bool delivered() const { return m_buffer.good(); }

  private:
    ImageOutputStreamBuffer m_buffer;
    IOruServerOutputStream* m_streamRef = nullptr;
};

// Put area of 1024 bytes handed to the Base64 encoder.
class base64OutputStreamBuffer : public std::streambuf {
  public:
    explicit base64OutputStreamBuffer(Base64Encoder* encoder);

  protected:
    int sync() override;
    int_type overflow(int_type c) override;
    int_type underflow() override { return traits_type::eof(); }

  private:
    Base64Encoder* m_encoder;
    char m_area[1024];
};

// Owns the encoder, which writes to `target` with line breaks; the
// destructor finishes the encoding (the last partial group).
class base64OutputStream : public std::ostream {
  public:
    explicit base64OutputStream(std::ostream* target);
    ~base64OutputStream() override;

  private:
    Base64Encoder* m_encoder;
    base64OutputStreamBuffer* m_buffer;
};

/*
 * Keeps the renderer, label engine, graphic and numbered buffers that drawing needs, and passes
 * finished buffers to the output. Setting a buffer makes it through the buffer manager at the
 * output's depth, then gives its inner graphics buffer to the graphic, so drawing goes there until
 * another is set. Output calls look the buffer up again by index and hand it to the output's
 * writer. Pointers returned by the getters carry a reference that the caller must release. A
 * 32-bit buffer can also be blended over a background in place, many pixels at a time where SSE2
 * is available.
 */
#include "Display.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "BufferManager.h"
#include "GIGraphic.h"
#include "ILabelEngine.h"
#include "IMapBuffer.h"
#include "IOruRenderer.h"
#include "OruObjectImpl.h"
#include "Output.h"
#include "RendererLibrary.h"

Display::Display(Output* output) : m_output(output) {
    if (m_output)
        m_output->addRef();
    m_renderer = mapsvcCreateRenderer();
    m_labelEngine = CreateLabelEngine();
    m_graphic = CreateGraphic();
    // The manager is made even when there is no graphic, because the other methods use m_buffers
    // without a null check.
    m_buffers = new BufferManager(m_graphic);
    if (m_graphic) {
        if (TOruRef<IMapBuffer> first{m_buffers->createBufferAt(0, 400, 300, 8)}) {
            // The graphic is given the wrapped graphics buffer, not the map buffer around it; both
            // references taken here end with their scopes.
            TOruRef<GIBuffer> inner(first->getInternalBuffer());
            m_graphic->setBuffer(inner.get());
        }
        m_graphic->setThickLinesMode(static_cast<EThickLinesMode>(2));
    }
}

Display::~Display() {
    if (m_renderer)
        m_renderer->release();
    if (m_labelEngine)
        m_labelEngine->release();
    // The manager is owned by this display alone and not reference counted, so it is deleted,
    // while the other members are only released.
    delete m_buffers;
    if (m_graphic)
        m_graphic->release();
    if (m_output)
        m_output->release();
}

// The copy gets a manager of its own, but its slots and its graphic are the same objects as the
// original's, so what is drawn through one display shows in the other.
Display::Display(const Display& other)
    : TOruObject(other), m_renderer(oruWithRef(other.m_renderer)),
      m_labelEngine(other.m_labelEngine), m_graphic(other.m_graphic),
      m_buffers(new BufferManager(*other.m_buffers)), m_output(oruWithRef(other.m_output)) {
    if (m_labelEngine)
        m_labelEngine->addRef();
    if (m_graphic)
        m_graphic->addRef();
}

Display& Display::operator=(const Display& other) {
    if (this == &other)
        return *this;
    oruReplace(m_renderer, other.m_renderer);
    // The new object is referenced before the old one is released: when both displays hold the
    // same engine, the other order could drop its last reference. The graphic below is handled in
    // the same order.
    if (other.m_labelEngine)
        other.m_labelEngine->addRef();
    if (m_labelEngine)
        m_labelEngine->release();
    m_labelEngine = other.m_labelEngine;
    if (other.m_graphic)
        other.m_graphic->addRef();
    if (m_graphic)
        m_graphic->release();
    m_graphic = other.m_graphic;
    *m_buffers = *other.m_buffers;
    oruReplace(m_output, other.m_output);
    return *this;
}

GIGraphic* Display::getGraphic() {
    if (m_graphic)
        m_graphic->addRef();
    return m_graphic;
}

IOruRenderer* Display::getRenderer() {
    return oruWithRef(m_renderer);
}

void Display::setRenderer(IOruRenderer* renderer) {
    oruReplace(m_renderer, renderer);
}

void Display::setLabelEngine(ILabelEngine* engine) {
    if (engine)
        engine->addRef();
    if (m_labelEngine)
        m_labelEngine->release();
    m_labelEngine = engine;
}

ILabelEngine* Display::getLabelEngine() {
    if (m_labelEngine)
        m_labelEngine->addRef();
    return m_labelEngine;
}

Output* Display::getOutput() {
    return oruWithRef(m_output);
}

int Display::setBufferForIndex(int index, int width, int height) {
    if (!m_graphic)
        return 0;
    // Without an output there is no depth to follow, so 32 bits are used, which is also the only
    // depth that layBufferOver works on.
    int depth = m_output ? m_output->getDepth() : 32;
    TOruRef<IMapBuffer> buffer(m_buffers->createBufferAt(index, width, height, depth));
    // On failure the graphic is not touched and keeps the current buffer it had.
    if (!buffer)
        return 0;
    TOruRef<GIBuffer> inner(buffer->getInternalBuffer());
    m_graphic->setBuffer(inner.get());
    return 1;
}

IMapBuffer* Display::getBufferForIndex(int index) {
    return m_buffers->getBufferAt(index);
}

int Display::outputBuffer() {
    TOruRef<IMapBuffer> buffer(m_buffers->getBufferAt(0));
    if (!buffer || !m_output)
        return 0;
    return m_output->writeMapBuffer(buffer.get());
}

int Display::outputLegendBuffer() {
    TOruRef<IMapBuffer> buffer(m_buffers->getBufferAt(1));
    if (!buffer || !m_output)
        return 0;
    return m_output->writeLegendBuffer(buffer.get());
}

// The two indexes are independent: `index` picks the buffer slot and `nameIndex` the output's name
// entry, so buffer 3 may be written under entry 1.
int Display::outputBufferForIndex(int index, int nameIndex) {
    TOruRef<IMapBuffer> buffer(m_buffers->getBufferAt(index));
    if (!buffer || !m_output)
        return 0;
    return m_output->writeBufferForIndex(nameIndex, buffer.get());
}

void Display::resetBuffers(int from) {
    m_buffers->clear(from);
}

void Display::setMapTransColor(GColor& color) {
    if (TOruRef<IMapBuffer> buffer{m_buffers->getBufferAt(0)})
        buffer->setTransColor(color);
}

void Display::clearMapTransparency() {
    if (TOruRef<IMapBuffer> buffer{m_buffers->getBufferAt(0)})
        buffer->clearTransparency();
}

// Works in place on 32-bit buffers and does nothing for others. A second call changes nothing,
// since each pixel is opaque after the first.
void Display::layBufferOver(int index, const GColor& background) {
    TOruRef<IMapBuffer> buffer(m_buffers->getBufferAt(index));
    if (!buffer)
        return;
    unsigned char* pixels = buffer->getPixels();
    const int width = buffer->getWidth(), height = buffer->getHeight();
    const int bytesPerRow = buffer->getBytesPerRow();
    // Indexed buffers hold opaque colours already.
    if (!pixels || buffer->getColorDepth() != 32 || width <= 0 || height <= 0 ||
        bytesPerRow < width * 4)
        return;
    const unsigned under[3] = {background.red, background.green, background.blue};
    // One pixel over the background: (c a + u (255 - a) + 127) / 255, which
    // is the background where nothing was drawn (a = 0) and the pixel as it
    // is where it was drawn over (a = 255).
    auto lay = [&](unsigned char* p) {
        // The fourth byte is the coverage. With colour 200, coverage 128 and background 100 the
        // sum is 25600 + 12700 + 127 = 38427, and dividing by 255 gives 150; the added 127 makes
        // the division round to the nearest value.
        const unsigned a = p[3];
        for (int c = 0; c < 3; ++c)
            p[c] = static_cast<unsigned char>((p[c] * a + under[c] * (255 - a) + 127) / 255);
        p[3] = 255;
    };
#ifdef __SSE2__
    // The bytes lie in memory as red, green, blue, 255, because x86 stores the lowest byte first;
    // this is the order that `lay` uses.
    const __m128i fill =
        _mm_set1_epi32(int(uint32_t(background.red) | (uint32_t(background.green) << 8) |
                           (uint32_t(background.blue) << 16) | 0xFF000000u));
    const __m128i zero = _mm_setzero_si128(), ones = _mm_set1_epi8(-1);
    const __m128i opaque = _mm_set1_epi32(int(0xFF000000u));
    // The background's channels as 16-bit numbers, two pixels' worth.
    const __m128i under16 = _mm_unpacklo_epi8(fill, zero);
    // 0x8081 does not fit a signed short, but only its bit pattern counts, since the
    // multiplication that uses it is unsigned.
    const __m128i c255 = _mm_set1_epi16(255), c127 = _mm_set1_epi16(127),
                  c8081 = _mm_set1_epi16(short(0x8081));
    // Two pixels (16-bit channels) over the background: the sums stay below
    // 65,153, and for every 16-bit v, (v * 0x8081) >> 23 is v / 255.
    auto over2 = [&](__m128i px) {
        // Copies each pixel's fourth 16-bit lane, its alpha, into all four of its lanes, so that
        // each channel is multiplied by its own pixel's coverage.
        const __m128i a = _mm_shufflehi_epi16(_mm_shufflelo_epi16(px, 0xFF), 0xFF);
        const __m128i v = _mm_add_epi16(
            _mm_add_epi16(_mm_mullo_epi16(px, a), _mm_mullo_epi16(under16, _mm_sub_epi16(c255, a))),
            c127);
        // The high half of the product is already a shift by 16, and 7 more make 23. For the sum
        // 38427 the high half is 19289, and 19289 >> 7 is 150, as in the scalar formula.
        return _mm_srli_epi16(_mm_mulhi_epu16(v, c8081), 7);
    };
    // Four pixels: kept when all are opaque, the background when none is
    // drawn over, else blended.
    auto layFour = [&](unsigned char* p, __m128i v) {
        const unsigned alphas = 0x8888u; // the alpha bytes' places in the mask
        // The mask has one bit per byte, and 0x8888 keeps bits 3, 7, 11 and 15, so colour bytes
        // that happen to be 255 do not affect the test.
        if ((unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(v, ones))) & alphas) == alphas)
            return;
        __m128i out = fill;
        // The alpha lane passes through the same blend and does not come out as 255 (128 gives
        // 191), so the OR with `opaque` has to set it.
        if ((unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(v, zero))) & alphas) != alphas)
            out = _mm_or_si128(_mm_packus_epi16(over2(_mm_unpacklo_epi8(v, zero)),
                                                over2(_mm_unpackhi_epi8(v, zero))),
                               opaque);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(p), out);
    };
    const unsigned alphas = 0x8888u; // the alpha bytes' places in a mask of four pixels
    auto clear = [&](__m128i any) {
        return (unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(any, zero))) & alphas) == alphas;
    };
    // Sixteen pixels: the background, kept, or four at a time.
    auto laySixteen = [&](unsigned char* p, __m128i a, __m128i b, __m128i c, __m128i d) {
        __m128i* q = reinterpret_cast<__m128i*>(p);
        // An alpha byte of the OR is zero only when it is zero in all four vectors, so one
        // comparison answers for sixteen pixels.
        if (clear(_mm_or_si128(_mm_or_si128(a, b), _mm_or_si128(c, d)))) {
            _mm_storeu_si128(q, fill);
            _mm_storeu_si128(q + 1, fill);
            _mm_storeu_si128(q + 2, fill);
            _mm_storeu_si128(q + 3, fill);
            return;
        }
        // In the same way, an alpha byte of the AND is 255 only when it is 255 in all four
        // vectors.
        const __m128i all = _mm_and_si128(_mm_and_si128(a, b), _mm_and_si128(c, d));
        if ((unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(all, ones))) & alphas) == alphas)
            return;
        layFour(p, a);
        layFour(p + 16, b);
        layFour(p + 32, c);
        layFour(p + 48, d);
    };
    for (int y = 0; y < height; ++y) {
        // The row offset is computed in size_t, so a large buffer does not overflow int. Rows may
        // be longer than width * 4 bytes; the bytes beyond are not touched.
        unsigned char* p = pixels + size_t(y) * size_t(bytesPerRow);
        // x carries on through the four loops, so each takes what the wider one left: a width of
        // 55 is done as 32 + 16 + 4 + 3 pixels.
        int x = 0;
        // Thirty-two pixels a step where none is drawn over (the sea), else
        // sixteen where all are opaque (land), four a step within the others.
        for (; x + 32 <= width; x += 32, p += 128) {
            __m128i* q = reinterpret_cast<__m128i*>(p);
            __m128i v[8];
            for (int k = 0; k < 8; ++k)
                v[k] = _mm_loadu_si128(q + k);
            const __m128i any =
                _mm_or_si128(_mm_or_si128(_mm_or_si128(v[0], v[1]), _mm_or_si128(v[2], v[3])),
                             _mm_or_si128(_mm_or_si128(v[4], v[5]), _mm_or_si128(v[6], v[7])));
            if (clear(any)) {
                for (int k = 0; k < 8; ++k)
                    _mm_storeu_si128(q + k, fill);
                continue;
            }
            laySixteen(p, v[0], v[1], v[2], v[3]);
            laySixteen(p + 64, v[4], v[5], v[6], v[7]);
        }
        for (; x + 16 <= width; x += 16, p += 64) {
            const __m128i* q = reinterpret_cast<const __m128i*>(p);
            laySixteen(p, _mm_loadu_si128(q), _mm_loadu_si128(q + 1), _mm_loadu_si128(q + 2),
                       _mm_loadu_si128(q + 3));
        }
        // Loads and stores are the unaligned kind throughout, as neither the pixel pointer nor the
        // row length is known to be a multiple of 16.
        for (; x + 4 <= width; x += 4, p += 16)
            layFour(p, _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
        // The last zero to three pixels go one by one, so nothing past the row's width is read.
        // Both formulas round alike, so a pixel's result does not depend on its column.
        for (; x < width; ++x, p += 4)
            lay(p);
    }
#else
    for (int y = 0; y < height; ++y) {
        unsigned char* p = pixels + size_t(y) * size_t(bytesPerRow);
        for (int x = 0; x < width; ++x, p += 4)
            lay(p);
    }
#endif
}

int Display::getBufferCount() const {
    return m_buffers->getCount();
}

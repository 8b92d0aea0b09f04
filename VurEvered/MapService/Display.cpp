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
    m_buffers = new BufferManager(m_graphic);
    if (m_graphic) {
        if (TOruRef<IMapBuffer> first{m_buffers->createBufferAt(0, 400, 300, 8)}) {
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
    delete m_buffers;
    if (m_graphic)
        m_graphic->release();
    if (m_output)
        m_output->release();
}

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
    int depth = m_output ? m_output->getDepth() : 32;
    TOruRef<IMapBuffer> buffer(m_buffers->createBufferAt(index, width, height, depth));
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

void Display::layBufferOver(int index, const GColor& background) {
    TOruRef<IMapBuffer> buffer(m_buffers->getBufferAt(index));
    if (!buffer)
        return;
    unsigned char* pixels = buffer->getPixels();
    const int width = buffer->getWidth(), height = buffer->getHeight();
    const int bytesPerRow = buffer->getBytesPerRow();
    // Indexed buffers hold opaque colours already.
    if (pixels && buffer->getColorDepth() == 32 && width > 0 && height > 0 &&
        bytesPerRow >= width * 4) {
        const unsigned under[3] = {background.red, background.green, background.blue};
        uint8_t fill[16];
        for (int i = 0; i < 4; ++i) {
            fill[4 * i] = background.red;
            fill[4 * i + 1] = background.green;
            fill[4 * i + 2] = background.blue;
            fill[4 * i + 3] = 255;
        }
        // One pixel over the background.
        auto lay = [&](unsigned char* p) {
            const unsigned a = p[3];
            if (a == 255)
                return;
            if (a == 0) {
                p[0] = uint8_t(under[0]);
                p[1] = uint8_t(under[1]);
                p[2] = uint8_t(under[2]);
                p[3] = 255;
                return;
            }
            for (int c = 0; c < 3; ++c)
                p[c] = static_cast<unsigned char>((p[c] * a + under[c] * (255 - a) + 127) / 255);
            p[3] = 255;
        };
        // Four pixels where all four are drawn over (opaque) or none is (the
        // background shows): most of a map; the four of a mix one by one.
        auto layFour = [&](unsigned char* p) {
            if ((p[3] & p[7] & p[11] & p[15]) == 255)
                return;
            if ((p[3] | p[7] | p[11] | p[15]) != 0) {
                for (int k = 0; k < 4; ++k)
                    lay(p + 4 * k);
                return;
            }
            std::memcpy(p, fill, 16);
        };
#ifndef __SSE2__
        // The alpha bytes of two pixels read as one word.
        const uint64_t alphas = 0xFF000000FF000000ull;
#endif
        for (int y = 0; y < height; ++y) {
            unsigned char* p = pixels + size_t(y) * size_t(bytesPerRow);
            int x = 0;
            // Sixteen pixels a step where all are opaque or none is drawn
            // over (land and sea), four a step within the others.
            for (; x + 16 <= width; x += 16, p += 64) {
#ifdef __SSE2__
                // The alpha bytes of the sixteen pixels told by two masks.
                const __m128i* v = reinterpret_cast<const __m128i*>(p);
                const __m128i a = _mm_loadu_si128(v), b = _mm_loadu_si128(v + 1),
                              c = _mm_loadu_si128(v + 2), d = _mm_loadu_si128(v + 3);
                const __m128i all = _mm_and_si128(_mm_and_si128(a, b), _mm_and_si128(c, d));
                const __m128i any = _mm_or_si128(_mm_or_si128(a, b), _mm_or_si128(c, d));
                const unsigned opaque =
                    unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(all, _mm_set1_epi8(-1))));
                if ((opaque & 0x8888u) == 0x8888u)
                    continue;
                const unsigned clear =
                    unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(any, _mm_setzero_si128())));
                if ((clear & 0x8888u) == 0x8888u) {
                    const __m128i f = _mm_loadu_si128(reinterpret_cast<const __m128i*>(fill));
                    __m128i* o = reinterpret_cast<__m128i*>(p);
                    _mm_storeu_si128(o, f);
                    _mm_storeu_si128(o + 1, f);
                    _mm_storeu_si128(o + 2, f);
                    _mm_storeu_si128(o + 3, f);
                    continue;
                }
#else
                uint64_t w[8];
                std::memcpy(w, p, sizeof w);
                const uint64_t all = w[0] & w[1] & w[2] & w[3] & w[4] & w[5] & w[6] & w[7];
                const uint64_t any = w[0] | w[1] | w[2] | w[3] | w[4] | w[5] | w[6] | w[7];
                if ((all & alphas) == alphas)
                    continue;
                if ((any & alphas) == 0) {
                    for (int k = 0; k < 4; ++k)
                        std::memcpy(p + 16 * k, fill, 16);
                    continue;
                }
#endif
                for (int k = 0; k < 4; ++k)
                    layFour(p + 16 * k);
            }
            for (; x + 4 <= width; x += 4, p += 16)
                layFour(p);
            for (; x < width; ++x, p += 4)
                lay(p);
        }
    }
}

int Display::getBufferCount() const {
    return m_buffers->getCount();
}

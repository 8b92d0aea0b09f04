/*
 * Holds one reference to the wrapped buffer for life and records a transparent colour without
 * changing pixels.
 */
#include "MapBuffer.h"

MapBuffer::MapBuffer(GIBuffer* buffer) : m_buffer(buffer) {
    m_buffer->addRef();
}

MapBuffer::~MapBuffer() {
    m_buffer->release();
}

void MapBuffer::setTransColor(GColor& color) {
    m_transColor = color;
    m_transparent = 1;
}

GIBuffer* MapBuffer::getInternalBuffer() {
    m_buffer->addRef();
    return m_buffer;
}

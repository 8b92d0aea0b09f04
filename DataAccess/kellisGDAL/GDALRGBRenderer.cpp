/*
 * Copies a renderer by building a new one on the same bands.
 */
#include "GDALRGBRenderer.h"

IOruObject* GDALRGBRenderer::clone() const {
    return new GDALRGBRenderer(m_nRed, m_nGreen, m_nBlue);
}

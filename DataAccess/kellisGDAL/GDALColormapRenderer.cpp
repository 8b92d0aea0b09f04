/*
 * Copies a renderer by building a new one on the same band.
 */
#include "GDALColormapRenderer.h"

IOruObject* GDALColormapRenderer::clone() const {
    return new GDALColormapRenderer(m_nBand);
}

#pragma once

#include <vector>

#include "IkScene.h"
#include "imagekit.h"

namespace imagekit {

// Map position of an image: (x, y) is the centre of the upper-left cell,
// xRes and yRes the size of a cell (yRes negative for north-up images).
struct IkGeoCoord {
    double x = 0, y = 0, xRes = 1, yRes = -1;
};

// A source of image cells: a reader of an image file or a filter over
// another stage. Sizes and the magnification range are known once
// `initialize` has answered IK_STATUS_SUCCESS.
class IkImageStage {
  public:
    virtual ~IkImageStage() = default;
    IkImageStage(const IkImageStage&) = delete;
    IkImageStage& operator=(const IkImageStage&) = delete;

    virtual int initialize() = 0;

    long getWidth() const { return m_width; }
    long getHeight() const { return m_height; }
    int getNumBands() const { return m_bands; }
    IkDataType getDataType() const { return m_type; }
    IkColorSpace getColorSpace() const { return m_colorSpace; }
    // The finest and the coarsest magnification the stage decodes.
    double getMaxMagnification() const { return m_maxMag; }
    double getMinMagnification() const { return m_minMag; }
    // True when the file gives no map position (cells count as units).
    bool isGeoCoordImplicit() const { return m_geoImplicit; }
    const IkGeoCoord& getGeoCoord() const { return m_geo; }
    // The colour table of a paletted image as red, green, blue, alpha
    // quadruples; false for other images.
    virtual bool getPalette(std::vector<unsigned char>& rgba) const { return false; }

    // A position and a size in full-resolution cells, at a magnification.
    void projectPointAtMag(double v, double magnification, double& out) const {
        out = v * magnification;
    }
    void projectDimAtMag(double v, double magnification, double& out) const {
        out = v * magnification;
    }

    // Fills one buffer per band of the stage with the scene's cells, row by
    // row, each sample of the stage's type. The buffers hold
    // getNumCols() * getNumRows() samples each.
    virtual int read(const IkScene& scene, void** bandBuffers) = 0;

  protected:
    IkImageStage() = default;
    // IK_STATUS_SUCCESS when the scene lies inside the image at its
    // magnification and its buffers stay within IK_MAX_SCENE_BYTES.
    int checkScene(const IkScene& scene) const;

    bool m_initialized = false;
    long m_width = 0, m_height = 0;
    int m_bands = 0;
    IkDataType m_type = IK_DATATYPE_INVALID;
    IkColorSpace m_colorSpace = IK_COLORSPACE_INVALID;
    double m_maxMag = 1.0, m_minMag = 1.0;
    bool m_geoImplicit = true;
    IkGeoCoord m_geo;
};

} // namespace imagekit

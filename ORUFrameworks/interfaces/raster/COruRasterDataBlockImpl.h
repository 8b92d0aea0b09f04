/*
 * Carries one block of pixels and its placement to the reader: the constructor fixes pixels,
 * offsets, size and pixel code, while georeference and raster id come from two setters outside the
 * interface, called while the concrete type is at hand.
 */
#pragma once

#include "COruUString.h"
#include "COruVariant.h"
#include "IOruRasterDataBlock.h"
#include "OruObjectImpl.h"

// The data block the raster sources hand out: the pixels of a variant (one
// reference held), the block's offsets, size and pixel code, its
// georeference and the id text of its raster.
class COruRasterDataBlockImpl : public TOruObject<IOruRasterDataBlock>, public COruAllocated {
  public:
    // Takes a reference of its own, so the caller still has to release the one it holds.
    COruRasterDataBlockImpl(COruVariant* data, long x, long y, long width, long height,
                            long pixelType)
        : m_pData(oruWithRef(data)), m_nX(x), m_nY(y), m_nWidth(width), m_nHeight(height),
          m_nPixelType(pixelType) {}
    ~COruRasterDataBlockImpl() override { oruRelease(m_pData); }
    // A memberwise copy would release the same variant reference twice.
    COruRasterDataBlockImpl(const COruRasterDataBlockImpl&) = delete;
    COruRasterDataBlockImpl& operator=(const COruRasterDataBlockImpl&) = delete;

    long getX() override { return m_nX; }
    long getY() override { return m_nY; }
    long getWidth() override { return m_nWidth; }
    long getHeight() override { return m_nHeight; }
    void getGeoReference(double& a, double& b, double& c, double& d, double& e,
                         double& f) override {
        a = m_geo[0];
        b = m_geo[1];
        c = m_geo[2];
        d = m_geo[3];
        e = m_geo[4];
        f = m_geo[5];
    }
    long getPixelType() override { return m_nPixelType; }
    // The caller must release the result, which stays valid after the block is gone.
    COruVariant* getData() override { return oruWithRef(m_pData); }
    // Refers to the member itself, so it must not outlive the block.
    const COruUString& getRasterID() override { return m_rasterId; }

    void setGeoReference(double a, double b, double c, double d, double e, double f) {
        m_geo[0] = a;
        m_geo[1] = b;
        m_geo[2] = c;
        m_geo[3] = d;
        m_geo[4] = e;
        m_geo[5] = f;
    }
    void setRasterID(const COruUString& id) { m_rasterId = id; }

  private:
    COruVariant* m_pData;
    long m_nX, m_nY, m_nWidth, m_nHeight, m_nPixelType;
    // Until setGeoReference is called, x = column and y = -row: column 3, row 2 gives (3, -2).
    double m_geo[6] = {1.0, 0.0, 0.0, 0.0, -1.0, 0.0};
    COruUString m_rasterId;
};

#pragma once

// Point and extent projection for raster reprojection: a cheap description
// of one coordinate system (its lat-lon and projected extents, horizons,
// poles and centre) with point conversions through WGS84 longitude and
// latitude, the conversion between two systems, the rectangle type of
// raster projection and the helpers that carry whole extents between
// projected and lat-lon coordinates. All projection work is done by the
// coordinate system itself.

#include "COruPt.h"

class IOruCoordSys;
class IOruFeatureGeometry;

// A rectangle of two points. A new extent is empty: min (1e30, 1e30), max
// (-1e30, -1e30), ready to be widened with add.
struct xExtent {
    COruPt min{1e30, 1e30};
    COruPt max{-1e30, -1e30};

    xExtent() = default;
    xExtent(double minX, double minY, double maxX, double maxY)
        : min(minX, minY), max(maxX, maxY) {}

    void add(const COruPt& p);
    // True unless the point lies beyond a border by more than the tolerance
    // of the two-argument comparisons.
    bool intersects(const COruPt& p) const;
    // Borders within 0.0005 of a whole number move onto it.
    void snap();
    double width() const { return max.x - min.x; }
    double height() const { return max.y - min.y; }
};

// One coordinate system as raster reprojection queries it. Lat-lon is
// longitude (x) and latitude (y) in degrees on WGS84.
class IProjection {
  public:
    virtual ~IProjection() = default;
    virtual void toLatLon(const COruPt& in, COruPt& out) const = 0;
    virtual void toLatLon(COruPt* points, int n) const = 0;
    virtual void fromLatLon(const COruPt& in, COruPt& out) const = 0;
    virtual void fromLatLon(COruPt* points, int n) const = 0;
    virtual double width() const = 0;
    virtual double height() const = 0;
    virtual double getPrimem1() const = 0;
    virtual double getPrimem2() const = 0;
    virtual void extentLatLon(xExtent& out) const = 0;
    virtual void extentPCShorizon(xExtent& out) const = 0;
    virtual void extentGCShorizon(xExtent& out) const = 0;
    virtual void extentNE(xExtent& out) const = 0;
    virtual void centerCM(COruPt& out) const = 0;
    virtual void centerNE(COruPt& out) const = 0;
    virtual bool insideGCSHorizonEnvelope(const COruPt& ll) const = 0;
    virtual bool insidePCSHorizonEnvelope(const COruPt& p) const = 0;
    virtual bool isGCSPoly() const = 0;
    virtual bool isLatLon() const = 0;
    virtual bool isStereo() const = 0;
    virtual int numPoles() const = 0;
    virtual void dumpProjName(const char* label) = 0;
    virtual void dumpProjInfo(const char* label) = 0;
};

class CProjection : public IProjection {
  public:
    // Holds a reference on `cs`. A null system stands for plain lat-lon
    // coordinates (nothing is converted).
    explicit CProjection(IOruCoordSys* cs);
    ~CProjection() override;
    CProjection(const CProjection&) = delete;
    CProjection& operator=(const CProjection&) = delete;

    void toLatLon(const COruPt& in, COruPt& out) const override;
    void toLatLon(COruPt* points, int n) const override;
    void fromLatLon(const COruPt& in, COruPt& out) const override;
    void fromLatLon(COruPt* points, int n) const override;
    double width() const override { return m_width; }
    double height() const override { return m_height; }
    double getPrimem1() const override { return m_primem1; }
    double getPrimem2() const override { return m_primem2; }
    void extentLatLon(xExtent& out) const override { copyOut(m_extentLatLon, out); }
    void extentPCShorizon(xExtent& out) const override { copyOut(m_extentPCShorizon, out); }
    void extentGCShorizon(xExtent& out) const override { copyOut(m_extentGCShorizon, out); }
    void extentNE(xExtent& out) const override { copyOut(m_extentNE, out); }
    void centerCM(COruPt& out) const override { out = m_centerCM; }
    void centerNE(COruPt& out) const override { out = m_centerNE; }
    bool insideGCSHorizonEnvelope(const COruPt& ll) const override;
    bool insidePCSHorizonEnvelope(const COruPt& p) const override;
    bool isGCSPoly() const override { return m_horizonKind == 1; }
    bool isLatLon() const override { return m_isGeographic == 1; }
    bool isStereo() const override { return m_poleCount > 0; }
    int numPoles() const override { return m_poleCount; }
    void dumpProjName(const char* label) override;
    void dumpProjInfo(const char* label) override;

  private:
    static void copyOut(const xExtent& from, xExtent& to) {
        if (&from != &to)
            to = from;
    }

    IOruCoordSys* m_coordSys;
    COruPt m_centerCM, m_centerNE;
    xExtent m_extentNE;
    xExtent m_extentLatLon;
    xExtent m_extentPCShorizon;
    xExtent m_extentGCShorizon;
    xExtent m_extentGCSEnvelope;
    double m_width = 360.0, m_height = 180.0;
    double m_primem1 = 0.0, m_primem2 = 0.0, m_centralMeridian = 0.0;
    int m_isGeographic = 1, m_worldFlag = 0, m_poleCount = 0, m_projectionCode = 0,
        m_horizonKind = 0;
    IOruFeatureGeometry* m_pcsHorizon = nullptr;
    IOruFeatureGeometry* m_gcsHorizon = nullptr;
};

class ICoordinateConversion {
  public:
    virtual ~ICoordinateConversion() = default;
    virtual IProjection* getSourceProjection() = 0;
    virtual IProjection* getTargetProjection() = 0;
    virtual void sourceToTarget(const COruPt& in, COruPt& out) const = 0;
    virtual void targetToSource(const COruPt& in, COruPt& out) const = 0;
};

// Source to target through lat-lon: the source's inverse, then the target's
// forward projection.
class CCoordinateConversion : public ICoordinateConversion {
  public:
    CCoordinateConversion(IOruCoordSys* sourceSystem, IOruCoordSys* targetSystem)
        : source(sourceSystem), target(targetSystem) {}
    IProjection* getSourceProjection() override { return &source; }
    IProjection* getTargetProjection() override { return &target; }
    void sourceToTarget(const COruPt& in, COruPt& out) const override;
    void targetToSource(const COruPt& in, COruPt& out) const override;

    CProjection source;
    CProjection target;
};

// The lighter conversion through the systems' own system-to-system
// conversion; it offers no projections (no drawing path uses it).
class CoordinateConversionImpl : public ICoordinateConversion {
  public:
    CoordinateConversionImpl(IOruCoordSys* source, IOruCoordSys* target);
    ~CoordinateConversionImpl() override;
    CoordinateConversionImpl(const CoordinateConversionImpl&) = delete;
    CoordinateConversionImpl& operator=(const CoordinateConversionImpl&) = delete;
    void sourceToTarget(const COruPt& in, COruPt& out) const override;
    void targetToSource(const COruPt& in, COruPt& out) const override;

  private:
    IOruCoordSys* m_source;
    IOruCoordSys* m_target;
};

void projectExtentFromLatLon(const xExtent& ll, IProjection& proj, xExtent& out);
void projectExtentToLatLon(const xExtent& pcs, IProjection& proj, xExtent& out);
void ProjectionMaximumExtent(IProjection& proj, xExtent& inout);
void ProjectionLatLonExtent(IProjection& proj, const xExtent& pcs, xExtent& out);
// Twelve samples from the start of the line to its end, each carried
// forward (source to target) or back, widening min and max.
void projectVerticalLine(double x, double y0, double y1, ICoordinateConversion& conv, COruPt& min,
                         COruPt& max, bool forward);
void projectHorizontalLine(double y, double x0, double x1, ICoordinateConversion& conv, COruPt& min,
                           COruPt& max, bool forward);
bool range(const xExtent& box, COruPt& ll);
void dumpExtent(const xExtent& extent, const char* label);
void dumpExtentLatLon(const xExtent& extent, const char* label);

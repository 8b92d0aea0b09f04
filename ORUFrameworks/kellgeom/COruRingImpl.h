#pragma once

#include <cstdint>

#include "COruEnvelopeMixin.h"
#include "COruPt.h"
#include "IOruRing.h"
#include "OruObjectImpl.h"

class COruPathImpl;

// A closed path that knows its orientation, centroid and signed area, and
// may be linked to the exterior ring it is a hole of.
//
// The hole mark follows the points: a ring running counter-clockwise (a
// negative area) is a hole. A ring made a hole by setExteriorRing (with or
// without an exterior) stays a hole whatever points it is given later.
class COruRingImpl
    : public TOruObject<IOruRing, ORU_IID_CURVE, ORU_IID_GEOMETRY, ORU_IID_PATH, ORU_IID_RING>,
      public COruEnvelopeMixin,
      public COruAllocated {
  public:
    // An empty path, no exterior ring, not a hole.
    COruRingImpl();
    // Closes the points into a new path (taking the array over or copying);
    // a hole when the area is negative.
    COruRingImpl(COruPt* points, unsigned long n, int takeOver);
    // Shares the path, adding a reference; a hole when the area is negative.
    explicit COruRingImpl(COruPathImpl* path);
    // A copy of any ring: its exterior ring copied the same way, its hole
    // mark, its points.
    explicit COruRingImpl(IOruRing& other);
    COruRingImpl(const COruRingImpl& other);
    COruRingImpl& operator=(const COruRingImpl&) = delete;
    ~COruRingImpl() override;

    // IOruGeometry
    long reservedOperation() override { return 0; }
    IOruEnvelope* getEnvelope() override { return COruEnvelopeMixin::getEnvelope(); }
    void updateEnvelope() override;
    int isEmpty() override;
    int getType() override { return ORU_GEOMETRY_CURVE; }
    // IOruCurve
    IOruPointCollection* getPoints() override;
    // IOruRing
    IOruRing* getExteriorRing() override;
    int isHole() override { return m_nHole; }
    int getCentroid(double& x, double& y, double& area) override;
    // A clone of the path, linked to a clone of the exterior ring, same mark.
    IOruObject* clone() const override;

    void calcEnvelope() override;

    // Replaces the points by a closed copy, clears the centroid cache and
    // sets the hole mark from the new area (a ring linked as a hole stays
    // one). 1, or 0 when the copy could not be made (nothing changed).
    int set(const COruPt* points, unsigned long n);
    // Links the ring as a hole of exterior (reference held; null allowed)
    // and marks it as a hole. A link that would make a cycle is refused (0).
    int setExteriorRing(COruRingImpl* exterior);
    long generalize(double tolerance);
    int densify(double step);

    COruPathImpl* getPath() const { return m_pPath; }
    long getPointCount() const;
    const COruPt* getPointArray() const;
    // 1 when setExteriorRing made this ring a hole.
    int isLinkedHole() const { return m_nLinkedHole; }
    // Writes the ring into a shape (points within t of the last written one
    // are dropped; closed); the library's code.
    int toShape(SG_SHAPE shape, double t);
    // Forgets the cached centroid and area (after the points changed in
    // place).
    void clearCentroid() { m_nCentroidValid = 0; }

  private:
    void markByArea();

    COruPathImpl* m_pPath = nullptr;
    COruRingImpl* m_pExterior = nullptr;
    int32_t m_nHole = 0;
    double m_dCentroidX = 0.0;
    double m_dCentroidY = 0.0;
    double m_dArea = 0.0;
    int32_t m_nCentroidValid = 0;
    int32_t m_nCentroidResult = 0;
    int32_t m_nLinkedHole = 0;
};

// The closed form of n points: `out` is the array to keep (the input when it
// is closed already, else a new array of n + 1 points) and outCount its
// count. With takeOver the input array is freed when it is not kept.
// False when no memory (a taken-over input is freed then too).
bool closeRingPoints(COruPt* points, unsigned long n, int takeOver, COruPt*& out,
                     unsigned long& outCount, bool& outOwned);

#pragma once

#include "IOruObject.h"
#include "OruGeometryIds.h"

// A point object (interface id 28); not a geometry.
class IOruPoint : public IOruObject {
  public:
    virtual double getX() const = 0;
    virtual double getY() const = 0;
    virtual void setX(const double& x) = 0;
    virtual void setY(const double& y) = 0;
};

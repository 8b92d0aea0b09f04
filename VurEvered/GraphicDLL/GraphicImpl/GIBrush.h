/*
 * Declares the calls that choose a fill (solid, hatched, image or gradient) and change or read
 * back its settings. Each method is pure virtual, so the state behind the settings lies with the
 * implementing class.
 */
#pragma once

#include "CRefCnt.h"
#include "GColor.h"
#include "GraphicEnums.h"

class GImage;

// Fills. Slot order is fixed.
class GIBrush : public CRefCnt {
  public:
    virtual void setSolid(GColor& color, bool antialias) = 0;
    virtual void setHatched(EBrushHType type, GColor& color, int interval) = 0;
    virtual void setImage(GImage* image, bool antialias, bool filter) = 0;
    virtual void setGradient(EGradientType type, GColor& c1, GColor& c2) = 0;
    virtual void setColor(GColor& color) = 0;
    virtual GColor getColor() = 0;
    virtual void setAntialiasing(bool on) = 0;
    virtual bool getAntialiasing() = 0;
    virtual void setInterval(int interval) = 0;
    virtual int getInterval() = 0;
    virtual GImage* getImage() = 0;
    virtual void setScale(double scale) = 0;
    virtual double getScale() = 0;
};

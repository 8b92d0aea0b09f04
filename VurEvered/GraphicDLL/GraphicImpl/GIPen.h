/*
 * Declares how an outline is described: line type, colour, width, dash size, caps, joins and
 * antialiasing. One setType overload passes the main settings together, the other names the type
 * alone; implementing classes hold the state.
 */
#pragma once

#include "CRefCnt.h"
#include "GColor.h"
#include "GraphicEnums.h"

// Outlines. Slot order is fixed.
class GIPen : public CRefCnt {
  public:
    virtual void setType(EPenType type, GColor& color, int width, bool antialias, int dashSize) = 0;
    virtual void setType(EPenType type) = 0;
    virtual void setCapType(ECapType cap) = 0;
    virtual void setJoinType(EJoinType join) = 0;
    virtual GColor getColor() = 0;
    virtual void setColor(GColor& color) = 0;
    virtual int getWidth() = 0;
    virtual void setWidth(int width) = 0;
    virtual void setAntialiasing(bool on) = 0;
    virtual bool getAntialiasing() = 0;
    virtual int getDashSize() = 0;
    virtual void setDashSize(int size) = 0;
};

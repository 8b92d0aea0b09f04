#pragma once

#include <unicode/umachine.h>

#include "CRefCnt.h"
#include "GColor.h"
#include "GraphicEnums.h"

// Text. Names are zero-terminated UTF-16; a buffer that receives a name must
// hold GIFont::NAME_UNITS units. Slot order is fixed.
class GIFont : public CRefCnt {
  public:
    enum { NAME_UNITS = 64 };

    virtual bool setFont(const UChar* name, int size, int style, EEffectStyle effect) = 0;
    virtual bool setFontName(const UChar* name) = 0;
    virtual void setFontSize(double size) = 0;
    virtual void setFontStyle(int style) = 0;
    virtual void setFontEffect(EEffectStyle effect) = 0;
    virtual double getFontSize() = 0;
    virtual int getFontStyle() = 0;
    virtual EEffectStyle getFontEffect() = 0;
    virtual void setBoldness(float value) = 0;
    virtual void setSkew(float value) = 0;
    virtual void setXScale(float value) = 0;
    virtual void setXOffset(float value) = 0;
    virtual void setOutlineWidth(float value) = 0;
    virtual void setUnderlineThickness(float value) = 0;
    virtual void setUnderlineOffset(float value) = 0;
    virtual void setFontColor(GColor& color) = 0;
    virtual GColor getFontColor() = 0;
    virtual void setGlowColor(GColor& color) = 0;
    virtual void setGlowFrameColor(GColor& color) = 0;
    virtual void setGlowFrameWidth(float width) = 0;
    virtual void setGlowRadius(float radius, float width) = 0;
    virtual float getGlowWidth() = 0;
    virtual void setShadowColor(GColor& color) = 0;
    virtual void getTextSize(const UChar* text, double* width, double* height, double* x,
                             double* y) = 0;
    virtual int getFontCount() = 0;
    // The full name of face `index` into `name` (NAME_UNITS units); false for
    // an index outside the list (name set empty).
    virtual bool getFontName(int index, UChar* name) = 0;
};

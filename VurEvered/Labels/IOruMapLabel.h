#pragma once

// A label symbol: turns one placed label into pixels. The label engine asks
// it, per feature, for the text, size, distance and theme, keeps the
// per-feature object it makes, and after placement hands it the place and
// makes it draw.
//
// The whole virtual table, common to every label symbol:
//   0, 1 destructors        2 addRef              3 release
//   4 queryInterface        5 clone               6 init
//   7 drawLegendMark        8 setLegendMarkSize   9 getPreferedLegendMarkSize
//   10 setLocale            11 setScale           12 getSize (4 doubles)
//   13 draw                 14 createLabelCallbackData
//   15 setPlace             16 getSize (feature)  17 getFeatureName
//   18 getDistance          19 isShieldLabel      20 setTheme
//   21 getTheme
// Separately built code depends on this order.
//
// Label symbols draw in buffer pixels and report sizes and distances in map
// units. Identity ids answered by queryInterface besides 24: 500, 9002 and
// 9004 (ORU_IID_MAPLABEL).

#include "IOruMapperSymbol.h"

class COruUString;
class IOruFeature;
struct COruPlace;

enum {
    ORU_IID_SYMBOL = 500,
    ORU_IID_MAPPERSYMBOL = 9002,
    ORU_IID_MAPLABEL = 9004,
};

class IOruMapLabel : public IOruMapperSymbol {
  public:
    using IOruMapperSymbol::getSize;

    // Draws text at the place given by the last setPlace, then forgets the
    // place: a second draw without a new setPlace draws nothing. data is
    // the object made by createLabelCallbackData for the label's feature.
    virtual void draw(COruUString& text, IOruObject* data) = 0;
    // The per-feature object the label engine keeps until the next drawing
    // (one reference for the caller), or null when the kind needs none.
    // width and height are those given by getSize for the feature.
    virtual IOruObject* createLabelCallbackData(IOruFeature* feature, double width,
                                                double height) = 0;
    // Stores the place of the next draw (map coordinates, angle in degrees
    // counter-clockwise) and marks the symbol as placed.
    virtual void setPlace(COruPlace* place) = 0;
    // The label's width and height for the feature, in map units: 0 when
    // the feature gets no label, else 1.
    virtual int getSize(IOruFeature* feature, double* width, double* height) = 0;
    // The label text of the feature: 0 when there is none, else 1.
    virtual int getFeatureName(IOruFeature* feature, COruUString& text) = 0;
    // Distance of the label from its feature, in map units.
    virtual double getDistance() = 0;
    // 1 only for shield labels.
    virtual int isShieldLabel() { return 0; }
    // The label engine theme the symbol's labels are placed under.
    virtual void setTheme(int theme) = 0;
    virtual int getTheme() = 0;
};

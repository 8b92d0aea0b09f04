#pragma once

// The label engine as its users see it: one reference-counted object made by
// CreateLabelEngine. The virtual table keeps this order after the two
// destructors: Init, createPointTheme, createLineTheme, createAreaTheme,
// setThemes, addData, Process, clear, setProtectedBox.

#include "CRefCnt.h"
#include "LabelTypes.h"

class IOruRendererData;

class ILabelEngine : public CRefCnt {
  public:
    // Map window (map units); taken over by the next setThemes.
    virtual void Init(double xmin, double ymin, double xmax, double ymax) = 0;
    // Each returns the new theme's index, a negative code, or -1 without an
    // engine (before setThemes).
    virtual int createPointTheme(WeightEnum featureWeight, WeightEnum labelWeight,
                                 double bufferRatio, const int* priorities, int angleCount,
                                 const double* angles) = 0;
    virtual int createLineTheme(WeightEnum featureWeight, WeightEnum labelWeight,
                                double bufferRatio, HowManyLabelsEnum howMany,
                                LabelPositionEnum position, const int* endPriorities) = 0;
    virtual int createAreaTheme(WeightEnum featureWeight, WeightEnum labelWeight,
                                double bufferRatio, HowManyLabelsEnum howMany) = 0;
    // Starts the next map with count label themes. The previous map's
    // engine and its feature records (with their label symbols) are
    // released first; a count of 0 leaves no engine: such a map places no
    // labels.
    virtual void setThemes(int count) = 0;
    // Adds one feature with its label symbol (the renderer data's getFeature
    // and getLabel). The symbol stays referenced until the next setThemes,
    // clear or the engine's end. Nothing without an engine.
    virtual void addData(IOruRendererData* data) = 0;
    // Places every label of the map and makes each placed label's symbol
    // draw it; a failed run is reported.
    virtual void Process() = 0;
    // Releases the map's feature records and its engine.
    virtual void clear() = 0;
    // Keeps labels off the box (x, y, width, height in map units).
    virtual void setProtectedBox(double x, double y, double width, double height) = 0;
};

// The exported factory: a new engine with one reference and no map.
extern "C" ILabelEngine* CreateLabelEngine();

// Whether to give up placing: an engine made by CreateLabelEngine asks
// stop(user) now and then while Process places labels, and a nonzero answer
// ends the run with the labels placed so far. A null stop asks nothing.
// The running request's time limit or departed client stops its labels so.
extern "C" void SetLabelEngineStop(ILabelEngine* engine, int (*stop)(void* user), void* user);

#pragma once

// The label engine behind ILabelEngine: holds the placement engine of the
// current map.

#include "COruPlace.h"
#include "ILabelEngine.h"
#include "LabelEngine.h"

class LEngine : public ILabelEngine {
  public:
    LEngine();
    ~LEngine() override;
    LEngine(const LEngine&) = delete;
    LEngine& operator=(const LEngine&) = delete;

    void Init(double xmin, double ymin, double xmax, double ymax) override;
    int createPointTheme(WeightEnum featureWeight, WeightEnum labelWeight, double bufferRatio,
                         const int* priorities, int angleCount, const double* angles) override;
    int createLineTheme(WeightEnum featureWeight, WeightEnum labelWeight, double bufferRatio,
                        HowManyLabelsEnum howMany, LabelPositionEnum position,
                        const int* endPriorities) override;
    int createAreaTheme(WeightEnum featureWeight, WeightEnum labelWeight, double bufferRatio,
                        HowManyLabelsEnum howMany) override;
    void setThemes(int count) override;
    void addData(IOruRendererData* data) override;
    void Process() override;
    void clear() override;
    void setProtectedBox(double x, double y, double width, double height) override;

    // The placement engine of the current map, or null.
    LabelEngine* engine() { return m_engine; }
    // Result of the last Process: 0, a negative code, or 1 when there was
    // no engine to run.
    int lastProcessResult() const { return m_lastResult; }
    // Where a placed label is drawn: its first segment's start and angle.
    static COruPlace placeOf(const LabelPlace& place);

  private:
    LabelEngine* m_engine;
    double m_window[4];
    int m_lastResult;
};

// The placed-label callback of Process; always 0 so the run goes on.
int CallbackFunc(void* user, LabelPlace* place);
// Temporary names of the engine's spill and result files: a name to be
// made unique when the file is created, in the engine's temporary
// directory, carrying the calling thread's id. 0, or 1 on failure.
int callBackTempFileName(const char* prefix, const char* extension, char* out, int size);

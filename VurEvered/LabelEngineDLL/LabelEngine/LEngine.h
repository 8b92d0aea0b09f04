#pragma once

// The label engine behind ILabelEngine: holds the placement engine of the
// current map.

#include <vector>

#include "COruPlace.h"
#include "CallBackDataList.h"
#include "ILabelEngine.h"
#include "LabelEngine.h"

// A feature as the engine takes it: its shape buffer, the distance pair
// (label distance, 0) and the size pair (height, width) in map units.
struct LabelShapeData {
    std::vector<unsigned char> shape;
    double distance[2] = {0, 0};
    double size[2] = {0, 0};
};

class LEngine : public ILabelEngine {
  public:
    // What a theme creation answers before setThemes made an engine.
    enum { LE_NOENGINE = -1 };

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

    // What Process asks whether to give up (SetLabelEngineStop).
    void setStop(int (*stop)(void*), void* user) {
        m_stop = stop;
        m_stopUser = user;
    }

    // The placement engine of the current map, or null.
    LabelEngine* engine() { return m_engine; }
    // Result of the last Process: 0, a negative code, or 1 when there was
    // no engine to run.
    int lastProcessResult() const { return m_lastResult; }
    // Where a placed label is drawn: its first segment's start and angle.
    static COruPlace placeOf(const LabelPlace& place);
    // The records of the features added since the last setThemes or clear.
    const CallBackDataList& callbacks() const { return m_callbacks; }

    // The feature of the renderer data as a polygon (code 5), polyline
    // (code 3) or multipoint (code 8) shape, with its label symbol's
    // distance and size. false, with out.shape empty, when the feature's
    // geometry is missing, empty or of another kind, when it has no label
    // symbol or when the symbol cannot size the label. Every reference
    // taken is released.
    static bool getPolygonData(IOruRendererData* data, LabelShapeData& out);
    static bool getPolyLineData(IOruRendererData* data, LabelShapeData& out);
    static bool getMultiPointData(IOruRendererData* data, LabelShapeData& out);

  private:
    void addFeature(IOruRendererData* data);
    // The placement run's progress callback: nonzero when the engine
    // running on this thread is told to stop.
    static int progressStop(int percent);
    bool stopRequested() { return m_stop && m_stop(m_stopUser) != 0; }

    LabelEngine* m_engine;
    double m_window[4];
    int m_lastResult;
    CallBackDataList m_callbacks;
    LabelShapeData m_shape; // the feature's shape under intake, its storage kept
    int (*m_stop)(void*) = nullptr;
    void* m_stopUser = nullptr;
};

// The placed-label callback of Process: positions the label's symbol at the
// start of the first segment and makes it draw the text. Records whose user
// value is -99 are skipped. Always 0 so the run goes on.
int CallbackFunc(void* user, LabelPlace* place);
// Temporary names of the engine's spill and result files: a name to be
// made unique when the file is created, in the engine's temporary
// directory, carrying the calling thread's id. 0, or 1 on failure.
int callBackTempFileName(const char* prefix, const char* extension, char* out, int size);

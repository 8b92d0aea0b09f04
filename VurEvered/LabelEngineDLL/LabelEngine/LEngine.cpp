// The label engine object handed to the image service and the renderer.

#include "LEngine.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>
#include <unicode/fmtable.h>

#include "COruUString.h"
#include "IOruFeature.h"
#include "IOruFeatureGeometry.h"
#include "IOruMapLabel.h"
#include "IOruRendererData.h"
#include "LabelShapeBuffer.h"
#include "OruGeometryIds.h"
#include "OruObjectImpl.h"
#include "bidi.h"
#include "kellthread.h"
#include "kellutil.h"

namespace {

// Shape codes written for each geometry kind.
int shapeCodeOf(int kind) {
    switch (kind) {
    case ORU_GEOMETRY_MULTIPOINT:
        return 8;
    case ORU_GEOMETRY_POLYLINE:
        return 3;
    case ORU_GEOMETRY_POLYGON:
        return 5;
    default:
        return 0;
    }
}

// The shape buffer of the feature's geometry, which must be of the given
// kind, and the distance and size of its label.
bool getShapeData(IOruRendererData* data, int kind, LabelShapeData& out) {
    // The shape's storage is written over, not cleared first; every failure
    // leaves it empty.
    out.distance[0] = out.distance[1] = 0;
    out.size[0] = out.size[1] = 0;
    TOruRef<IOruFeature> feature(data ? data->getFeature() : nullptr);
    if (!feature) {
        out.shape.clear();
        return false;
    }
    {
        TOruRef<IOruFeatureGeometry> geometry(feature->getGeometry());
        if (!geometry || makeShapeBuffer(geometry.get(), out.shape) != 0)
            return false;
    }
    int32_t code = 0;
    std::memcpy(&code, out.shape.data(), sizeof code);
    TOruRef<IOruMapLabel> label(data->getLabel());
    if (code != shapeCodeOf(kind) || !label) {
        out.shape.clear();
        return false;
    }
    out.distance[0] = label->getDistance();
    double width = 0, height = 0;
    if (!label->getSize(feature.get(), &width, &height)) {
        out.shape.clear();
        return false;
    }
    out.size[LabelEngine::s_Height] = height;
    out.size[LabelEngine::s_Width] = width;
    return true;
}

} // namespace

extern "C" ILabelEngine* CreateLabelEngine() {
    return new LEngine(); // null when memory runs out
}

extern "C" void SetLabelEngineStop(ILabelEngine* engine, int (*stop)(void*), void* user) {
    if (LEngine* own = dynamic_cast<LEngine*>(engine))
        own->setStop(stop, user);
}

namespace {

// The engine whose Process runs on this thread: the progress callback of
// the placement run has no user value of its own.
thread_local LEngine* leRunningEngine = nullptr;

} // namespace

int LEngine::progressStop(int) {
    LEngine* running = leRunningEngine;
    return running && running->stopRequested() ? 1 : 0;
}

LEngine::LEngine() : m_engine(nullptr), m_window{0, 0, 0, 0}, m_lastResult(1) {}

LEngine::~LEngine() {
    delete m_engine;
    m_engine = nullptr;
    m_callbacks.clear();
}

void LEngine::Init(double xmin, double ymin, double xmax, double ymax) {
    m_window[0] = xmin;
    m_window[1] = ymin;
    m_window[2] = xmax;
    m_window[3] = ymax;
}

int LEngine::createPointTheme(WeightEnum featureWeight, WeightEnum labelWeight, double bufferRatio,
                              const int* priorities, int angleCount, const double* angles) {
    if (!m_engine)
        return LE_NOENGINE;
    return m_engine->LABENG_newPointTheme(featureWeight, labelWeight, bufferRatio, false,
                                          priorities, angleCount, angles);
}

int LEngine::createLineTheme(WeightEnum featureWeight, WeightEnum labelWeight, double bufferRatio,
                             HowManyLabelsEnum howMany, LabelPositionEnum position,
                             const int* endPriorities) {
    if (!m_engine)
        return LE_NOENGINE;
    return m_engine->LABENG_newLineTheme(featureWeight, labelWeight, bufferRatio, false, howMany,
                                         position, false, endPriorities);
}

int LEngine::createAreaTheme(WeightEnum featureWeight, WeightEnum labelWeight, double bufferRatio,
                             HowManyLabelsEnum howMany) {
    if (!m_engine)
        return LE_NOENGINE;
    return m_engine->LABENG_newAreaTheme(featureWeight, labelWeight, bufferRatio, false, howMany);
}

void LEngine::setThemes(int count) {
    // The previous map's engine never outlives the next map: with no label
    // themes it is dropped too, so its labels are not placed again.
    clear();
    if (count <= 0)
        return;
    m_engine =
        new (std::nothrow) LabelEngine(m_window, count, 1, progressStop, callBackTempFileName);
    if (m_engine && m_engine->errorCode() != 0) {
        icu::Formattable code(static_cast<int32_t>(m_engine->errorCode()));
        printMsg(1, "kellms", "msgLE_E_ENGINEERROR", &code);
    }
}

void LEngine::addData(IOruRendererData* data) {
    // Sizing a label takes its text's measure: a map told to stop adds no
    // more features.
    if (!m_engine || !data || stopRequested())
        return;
    try {
        addFeature(data);
    } catch (...) {
        // Memory ran out: the feature is not labelled. Every reference is
        // held by an owner that gave it back on the way out.
    }
}

void LEngine::addFeature(IOruRendererData* data) {
    TOruRef<IOruFeature> feature(data->getFeature());
    if (!feature)
        return;
    int kind = 0;
    {
        TOruRef<IOruFeatureGeometry> geometry(feature->getGeometry());
        if (geometry)
            kind = geometry->getType();
    }
    LabelShapeData& shape = m_shape;
    bool made = false;
    switch (kind) {
    case ORU_GEOMETRY_MULTIPOINT:
        made = getMultiPointData(data, shape);
        break;
    case ORU_GEOMETRY_POLYLINE:
        made = getPolyLineData(data, shape);
        break;
    case ORU_GEOMETRY_POLYGON:
        made = getPolygonData(data, shape);
        break;
    default:
        break;
    }
    if (!made)
        return; // no geometry, or the symbol gives the feature no label

    TOruRef<IOruMapLabel> label(data->getLabel());
    if (!label)
        return;
    const int theme = label->getTheme();
    if (theme < 0) {
        printMsg(1, "kellms", "msgLE_E_LABELTHEMEWRITEERROR");
        return;
    }
    COruUString text;
    if (!label->getFeatureName(feature.get(), text))
        text = "NO_NAME";

    CallBackData* record = new (std::nothrow) CallBackData();
    if (!record)
        return;
    record->data = label->createLabelCallbackData(feature.get(), shape.size[LabelEngine::s_Width],
                                                  shape.size[LabelEngine::s_Height]);
    record->label = label.take();
    // Kept until the next drawing even when the engine refuses the shape:
    // the engine may already hold the record as a label's user value.
    m_callbacks.add(record);

    const int rc = m_engine->LABENG_addShape(
        shape.shape.data(), static_cast<int64_t>(shape.shape.size()), shape.distance,
        text.getBuffer(), shape.size, nullptr, record, theme);
    if (rc < 0)
        printMsg(1, "kellms", "msgLE_E_ADDSHAPEERROR");
}

bool LEngine::getPolygonData(IOruRendererData* data, LabelShapeData& out) {
    return getShapeData(data, ORU_GEOMETRY_POLYGON, out);
}

bool LEngine::getPolyLineData(IOruRendererData* data, LabelShapeData& out) {
    return getShapeData(data, ORU_GEOMETRY_POLYLINE, out);
}

bool LEngine::getMultiPointData(IOruRendererData* data, LabelShapeData& out) {
    return getShapeData(data, ORU_GEOMETRY_MULTIPOINT, out);
}

void LEngine::Process() {
    if (!m_engine) {
        m_lastResult = 1;
        return;
    }
    if (stopRequested()) {
        m_lastResult = LabelEngine::LE_ERR_STOPPED;
    } else {
        LEngine* outer = leRunningEngine;
        leRunningEngine = this;
        m_lastResult = m_engine->LABENG_process(CallbackFunc, nullptr);
        leRunningEngine = outer;
    }
    if (m_lastResult < 0) {
        icu::Formattable code(static_cast<int32_t>(m_lastResult));
        printMsg(1, "kellms", "msgLE_E_PROCESSERROR", &code);
    }
}

void LEngine::clear() {
    // The records go first: they release the label symbols and their data.
    m_callbacks.clear();
    delete m_engine;
    m_engine = nullptr;
}

void LEngine::setProtectedBox(double x, double y, double width, double height) {
    if (!m_engine)
        return;
    const LE_Point corners[2] = {{x, y}, {x + width, y + height}};
    m_engine->LABENG_addBarrier(BarrierBox, WeightHigh, corners);
}

COruPlace LEngine::placeOf(const LabelPlace& place) {
    const LabelSegment& s = place.segments()[0];
    return COruPlace{s.start.x, s.start.y,
                     std::atan2(s.end.y - s.start.y, s.end.x - s.start.x) * 57.29577951308232};
}

int CallbackFunc(void* user, LabelPlace* place) {
    (void)user;
    if (!place || !place->user ||
        place->user == reinterpret_cast<void*>(static_cast<intptr_t>(-99)))
        return 0;
    CallBackData* record = static_cast<CallBackData*>(place->user);
    if (!record->label)
        return 0;
    try {
        COruPlace at = LEngine::placeOf(*place);
        record->label->setPlace(&at);
        COruUString text(place->text ? place->text : u"");
        correctBidiString(text);
        record->label->draw(text, record->data);
    } catch (...) {
        // Memory ran out: this label is not drawn, the run goes on.
    }
    return 0;
}

int callBackTempFileName(const char* prefix, const char* extension, char* out, int size) {
    char dir[4096];
    int n = -1;
    if (out && size > 0 && MEM_getTempDirectory(dir, sizeof dir) == 0) {
        // The X's are replaced when the file is created exclusively.
        n = std::snprintf(out, static_cast<size_t>(size), "%s/%s%lu-XXXXXX.%s", dir,
                          prefix ? prefix : "", getThreadID(), extension ? extension : "");
    }
    if (n < 0 || n >= size) {
        if (out && size > 0)
            out[0] = '\0';
        std::fputs("Error creating temporary file for memlist\n", stderr);
        std::fflush(stderr);
        return 1;
    }
    return 0;
}

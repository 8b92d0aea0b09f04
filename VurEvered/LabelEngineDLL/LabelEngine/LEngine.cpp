// The label engine object handed to the image service and the renderer.

#include "LEngine.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>
#include <sys/syscall.h>
#include <unicode/fmtable.h>
#include <unistd.h>

#include "kellutil.h"

extern "C" ILabelEngine* CreateLabelEngine() {
    return new LEngine(); // null when memory runs out
}

LEngine::LEngine() : m_engine(nullptr), m_window{0, 0, 0, 0}, m_lastResult(1) {}

LEngine::~LEngine() {
    delete m_engine;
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
        return -1;
    return m_engine->LABENG_newPointTheme(featureWeight, labelWeight, bufferRatio, false,
                                          priorities, angleCount, angles);
}

int LEngine::createLineTheme(WeightEnum featureWeight, WeightEnum labelWeight, double bufferRatio,
                             HowManyLabelsEnum howMany, LabelPositionEnum position,
                             const int* endPriorities) {
    if (!m_engine)
        return -1;
    return m_engine->LABENG_newLineTheme(featureWeight, labelWeight, bufferRatio, false, howMany,
                                         position, false, endPriorities);
}

int LEngine::createAreaTheme(WeightEnum featureWeight, WeightEnum labelWeight, double bufferRatio,
                             HowManyLabelsEnum howMany) {
    if (!m_engine)
        return -1;
    return m_engine->LABENG_newAreaTheme(featureWeight, labelWeight, bufferRatio, false, howMany);
}

void LEngine::setThemes(int count) {
    // The previous map's engine never outlives the next map: with no label
    // themes it is dropped too, so its labels are not placed again.
    clear();
    if (count <= 0)
        return;
    m_engine = new (std::nothrow) LabelEngine(m_window, count, 1, nullptr, callBackTempFileName);
    if (m_engine && m_engine->errorCode() != 0) {
        icu::Formattable code(static_cast<int32_t>(m_engine->errorCode()));
        printMsg(1, "kellms", "msgLE_E_ENGINEERROR", &code);
    }
}

void LEngine::addData(IOruRendererData* data) {
    (void)data;
    if (!m_engine)
        return;
    // Features reach the engine through the label symbols of the image
    // service; until those are part of the system the feature is reported
    // and not labelled.
    printMsg(1, "kellms", "msgLE_E_ADDSHAPEERROR");
}

void LEngine::Process() {
    if (!m_engine) {
        m_lastResult = 1;
        return;
    }
    m_lastResult = m_engine->LABENG_process(CallbackFunc, nullptr);
    if (m_lastResult < 0) {
        icu::Formattable code(static_cast<int32_t>(m_lastResult));
        printMsg(1, "kellms", "msgLE_E_PROCESSERROR", &code);
    }
}

void LEngine::clear() {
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
    if (!place || place->user == reinterpret_cast<void*>(static_cast<intptr_t>(-99)))
        return 0;
    return 0;
}

int callBackTempFileName(const char* prefix, const char* extension, char* out, int size) {
    char dir[4096];
    int n = -1;
    if (out && size > 0 && MEM_getTempDirectory(dir, sizeof dir) == 0) {
        const long tid = static_cast<long>(::syscall(SYS_gettid));
        // The X's are replaced when the file is created exclusively.
        n = std::snprintf(out, static_cast<size_t>(size), "%s/%s%ld-XXXXXX.%s", dir,
                          prefix ? prefix : "", tid, extension ? extension : "");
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

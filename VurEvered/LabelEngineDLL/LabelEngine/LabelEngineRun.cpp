// The placement run of the label engine.

#include <cstdlib>

#include "LabelEngine.h"

int LabelEngine::LABENG_process(PlaceCallback callback, void* user) {
    // 1. Nothing to place.
    if (m_labelList.NodeCount() == 0) {
        process_end();
        return m_errorCode;
    }
    if (m_state == StateProcessed || m_state == StateFinished)
        return m_errorCode ? m_errorCode : setError(-3);
    // 2. Progress: two steps per candidate over the whole run.
    startProgress(2 * static_cast<int64_t>(m_labelList.NodeCount()));
    // 3. Without a callback the placed labels go to a file.
    if (!callback && m_errorCode == 0 && openResultFile(LabelPlaced) != 0)
        setError(-4);
    // 4. A kept error refuses the run.
    if (m_errorCode) {
        process_end();
        return m_errorCode;
    }
    (void)user;
    // The theme placements join here as they are built; until then a run
    // over candidates is refused rather than reported as complete.
    setError(-2);
    m_placedTotal = m_placements + m_extraPlacements;
    if (m_results[LabelPlaced].fd >= 0)
        m_results[LabelPlaced].readPos = 0;
    if (m_results[LabelUnplaced].fd >= 0)
        m_results[LabelUnplaced].readPos = 0;
    m_state = StateProcessed;
    process_end();
    return m_errorCode;
}

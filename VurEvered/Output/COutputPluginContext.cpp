/*
 * Serves the calls plug-ins make on their host. A null message key is refused with 0, and without
 * a bound text and stream the write hook does nothing.
 */
#include "COutputPluginContext.h"

#include "COruString.h"
#include "COruUString.h"
#include "IOruServerOutputStream.h"
#include "kellutil.h"

COutputPluginContext::COutputPluginContext(const COruUString& path) {
    COruUString copy(path);
    const char* narrow = copy.getCharBuffer();
    // Copied before the buffer is given back below, since the pointer belongs to the string.
    m_cfgPath = narrow ? narrow : "";
    copy.releaseCharBuffer();
}

int COutputPluginContext::printError(const char* key) {
    if (!key)
        return 0;
    printMsg(ORU_LEVEL_ERROR, "kellms", key);
    return 1;
}

int COutputPluginContext::printWarning(const char* key) {
    if (!key)
        return 0;
    printMsg(ORU_LEVEL_WARNING, "kellms", key);
    return 1;
}

void COutputPluginContext::beforeWritingEvent() {
    if (!m_pendingText || !m_outputStream)
        return;
    const std::string utf8 = m_pendingText->toUTF8();
    m_outputStream->write(COruString(utf8.c_str()));
    // Emptied so that a later call does not send the same text twice.
    m_pendingText->truncate(0);
}

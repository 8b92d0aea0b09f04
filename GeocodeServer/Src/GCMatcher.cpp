/*
 * Builds the matching engine for one style and takes it down again. open makes the wrapper, key,
 * standardizer, matcher and rules in that order, each needing the ones before it. The rules come
 * last, so their presence alone marks the engine as ready.
 */
#include "GCMatcher.h"

#include "GCRequestText.h"
#include "MTCHWrapper.h"
#include "OruObjectImpl.h"

GCMatcher::~GCMatcher() {
    close();
}

void GCMatcher::close() {
    if (m_pWrapper) {
        // Handles are closed in the reverse order of their making, and the wrapper is released
        // last because its methods free them.
        if (m_pRules)
            m_pWrapper->mtFreeRules(&m_pRules);
        if (m_pMatcher)
            m_pWrapper->mtClose(m_pMatcher);
        if (m_pStan)
            m_pWrapper->asCloseStan(m_pStan);
        if (m_pKey)
            m_pWrapper->mkClose(m_pKey);
    }
    m_pRules = nullptr;
    m_pMatcher = nullptr;
    m_pStan = nullptr;
    m_pKey = nullptr;
    oruRelease(m_pWrapper);
    m_keyName = COruString();
}

bool GCMatcher::open(const COruString& directory, const COruString& commandFile,
                     const COruString& rulesFile, const char*& failure) {
    failure = nullptr;
    if (isOpen())
        return true;
    close();
    auto fail = [&](const char* key) {
        failure = key;
        close();
        return false;
    };
    m_pWrapper = new MTCHWrapper();
    if (!m_pWrapper)
        return fail("msgSRCOMPIL");
    m_pWrapper->setStylesDirectory(directory);
    if (!m_pWrapper->mkInit(&m_pKey)) {
        // A handle whose creation failed is cleared first, so that close, called by fail, does not
        // pass it to the library.
        m_pKey = nullptr;
        return fail("msgSRCOMPIL");
    }
    if (!m_pWrapper->asStanComp(commandFile, &m_pStan, m_pKey)) {
        m_pStan = nullptr;
        return fail("msgSRCOMPIL");
    }
    if (!m_pWrapper->asSetNewFormats(m_pStan))
        return fail("msgCNTSETRUL");
    m_keyName = gcMatchKeyName(commandFile);
    if (!m_pWrapper->mtInit(&m_pMatcher, m_pKey)) {
        m_pMatcher = nullptr;
        return fail("msgCNTINITMS");
    }
    if (!m_pWrapper->mtLoad(m_pMatcher, rulesFile, m_keyName, &m_pRules)) {
        m_pRules = nullptr;
        return fail("msgCNTLDMR");
    }
    return true;
}

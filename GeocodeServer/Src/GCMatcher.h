#pragma once

#include "COruString.h"

class MTCHWrapper;
struct _mkKeyHandle;
struct _asStanHandle;
struct _mtMatchHandle;
struct _mtRuleHandle;

// The matching engine made ready for one style's files: a library handle
// (through its wrapper, reading from the styles directory), the match key,
// the standardizer compiled from the command file and the matcher with its
// match rules loaded. Compiled once, then used by every request of the
// layer that owns it.
//
// Thread rule: a matcher belongs to one geocoding layer of one component
// object, and the host gives each worker thread its own component object, so
// a matcher serves one thread and one request at a time. The requests borrow
// its handles and give back what they take per address (the candidate list
// and the match case).
class GCMatcher {
  public:
    GCMatcher() = default;
    ~GCMatcher();
    GCMatcher(const GCMatcher&) = delete;
    GCMatcher& operator=(const GCMatcher&) = delete;

    // Compiles the command file and loads the match rules (bare names in
    // `directory`); true when ready, also when it was ready before. On
    // failure nothing is kept (a later call tries again) and `failure` names
    // the catalogue key of what failed: "msgSRCOMPIL" (standardizer),
    // "msgCNTSETRUL", "msgCNTINITMS" or "msgCNTLDMR".
    bool open(const COruString& directory, const COruString& commandFile,
              const COruString& rulesFile, const char*& failure);
    bool isOpen() const { return m_pRules != nullptr; }

    MTCHWrapper* getWrapper() const { return m_pWrapper; }
    _mkKeyHandle* getKey() const { return m_pKey; }
    _asStanHandle* getStandardizer() const { return m_pStan; }
    _mtMatchHandle* getMatcher() const { return m_pMatcher; }
    _mtRuleHandle* getRules() const { return m_pRules; }
    // The match key's name: the command file's base name.
    const COruString& getKeyName() const { return m_keyName; }

  private:
    void close();

    MTCHWrapper* m_pWrapper = nullptr;
    _mkKeyHandle* m_pKey = nullptr;
    _asStanHandle* m_pStan = nullptr;
    _mtMatchHandle* m_pMatcher = nullptr;
    _mtRuleHandle* m_pRules = nullptr;
    COruString m_keyName;
};

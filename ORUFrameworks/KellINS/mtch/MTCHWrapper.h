#pragma once

#include <cstdint>

#include "COruString.h"
#include "IOruObject.h"
#include "OruObjectImpl.h"

struct _mtchHandle;
struct _dbMasterHandle;
struct _dbIndexHandle;
struct _dbResultHandle;
struct _mkKeyHandle;
struct _asStanHandle;
struct _mtMatchHandle;
struct _mtRuleHandle;
struct _CandHandle;
struct _mtCaseHandle;

// The object face of the address matching engine (libqmatch) for the map
// server: it owns or borrows one engine library handle, sends the engine's
// memory, files and messages through the utility library when asked
// (setStylesDirectory), wraps the index calls with a count of the opens of
// each index handle, and wraps the match-key, standardizer and matcher calls
// one to one.
//
// A wrapper made by the default constructor owns its library handle and the
// master index it makes on first use; a wrapper made on a handle and a
// master index borrows them and closes nothing. Engine handles obtained
// through a wrapper belong to the caller, who frees them through the
// matching wrapper calls. A wrapper serves one thread at a time.
//
// Virtual operations in slot order: those of IOruObject.
class MTCHWrapper : public TOruRefCounted<IOruObject>, public COruAllocated {
  public:
    // Status of mtMatch and mtGetCand.
    enum { MTCH_OK = 0, MTCH_FAILED = 1, MTCH_NO_SUCH_RANK = 2, MTCH_EMPTY = 4 };

    MTCHWrapper();
    MTCHWrapper(_mtchHandle* library, _dbMasterHandle* master);
    ~MTCHWrapper() override;
    MTCHWrapper(const MTCHWrapper&) = delete;
    MTCHWrapper& operator=(const MTCHWrapper&) = delete;

    // Only 24 (IOruObject) is answered.
    IOruObject* queryInterface(long id) override;
    IOruObject* clone() const override { return nullptr; }

    // The directory in which bare file names that the engine opens through
    // this wrapper's library handle are looked up. The directory belongs to
    // the library handle: each call sets it for that handle and installs the
    // wrapper's memory, file and message callbacks on it (again), so every
    // wrapper that asks gets them, and no other handle's directory changes.
    void setStylesDirectory(const COruString& directory);
    // The styles directory of this wrapper's library handle ("" when unset).
    COruString getStylesDirectory() const;

    _mtchHandle* getLibrary() const { return m_pLibrary; }
    _dbMasterHandle* getMaster() const { return m_pMaster; }
    bool isOwner() const { return m_nOwner != 0; }

    // Index calls.
    _dbIndexHandle* dbOpenEx(const COruString& name, char method, char width, int* code,
                             short buffers, short initialPages, short growthPages,
                             const COruString& definition, const char* tag, int mode);
    // Lowers the use count of `*handle`; at 0 the engine closes the index
    // (flushing it) and `*handle` is cleared. 0, or the engine's code of a
    // close that failed.
    int dbClose(_dbIndexHandle** handle);
    void dbSetNumRecords(_dbIndexHandle* handle, int count);
    bool dbIsValidFile(const COruString& path, const char* tag);
    void dbInsert(_dbIndexHandle* handle, const COruString& key, int record, int mode);
    bool dbParse(_dbIndexHandle* handle, const COruString& expression, float sensitivity);
    _dbResultHandle* dbReturnQueryResult(_dbIndexHandle* handle);
    int dbGetNextQueryResult(_dbResultHandle* result);
    void dbDeleteQueryResult(_dbResultHandle* result);

    // Match keys.
    bool mkInit(_mkKeyHandle** out);
    bool mkGetLen(_mkKeyHandle* key, const COruString& keyName, int& length);
    bool mkGet(_mkKeyHandle* key, const COruString& keyName, const COruString& field,
               COruString& value);
    bool mkCopy(_mkKeyHandle* key, const COruString& keyName, char* destination);
    bool mkSet(_mkKeyHandle* key, const COruString& keyName, const COruString& field,
               const COruString& value);
    int mkClose(_mkKeyHandle* key);

    // Standardizer.
    bool asStanComp(const COruString& commandFile, _asStanHandle** out, _mkKeyHandle* key);
    bool asSetNewFormats(_asStanHandle* standardizer);
    bool asProcStan(_asStanHandle* standardizer, const COruString& address);
    bool asCloseStan(_asStanHandle* standardizer);

    // Matcher.
    bool mtInit(_mtMatchHandle** out, _mkKeyHandle* key);
    bool mtLoad(_mtMatchHandle* matcher, const COruString& rules, const COruString& keyName,
                _mtRuleHandle** out);
    bool mtNewList(_mtMatchHandle* matcher, int length, _CandHandle** out);
    bool mtNewCand(_mtMatchHandle* matcher, _CandHandle* list, const char* record);
    int mtMatch(_mtMatchHandle* matcher, _mtRuleHandle* rules, _CandHandle* list,
                _mtCaseHandle** out);
    int mtGetCand(_mtMatchHandle* matcher, _mtCaseHandle* match, int rank, char* record,
                  int* weight, char* side, float* position);
    int mtClose(_mtMatchHandle* matcher);
    bool mtEndMatch(_mtMatchHandle* matcher, _mtCaseHandle** match);
    bool mtFreeCands(_mtMatchHandle* matcher, _CandHandle** list);
    bool mtFreeRules(_mtRuleHandle** rules);

    // For tests: the open-index table.
    int getTableCapacity() const { return m_nCapacity; }
    int getLastUsed() const { return m_nLastUsed; }
    // The use count of `handle`, 0 when it is not in the table.
    int getUseCount(const _dbIndexHandle* handle) const;

  private:
    struct OpenIndex {
        _dbIndexHandle* handle;
        int32_t uses;
    };
    void initTable();
    _dbIndexHandle* record(_dbIndexHandle* handle);

    _mtchHandle* m_pLibrary = nullptr;
    _dbMasterHandle* m_pMaster = nullptr;
    int32_t m_nOwner = 0;
    OpenIndex* m_pTable = nullptr;
    int32_t m_nCapacity = 0;
    int32_t m_nLastUsed = -1;
};

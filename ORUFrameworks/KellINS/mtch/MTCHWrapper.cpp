/*
 * Forwards calls to the C matching engine and turns its codes into bool or MTCH_ statuses. The
 * part with state of its own is the table of open indexes: dbOpenEx counts each handle through
 * record(), and dbClose passes the close on to the engine only when the last use is gone. The
 * constructors decide who owns the library handle and master index, and the destructor acts on
 * that. A match key has to exist before a standardizer or matcher, because asStanComp and mtInit
 * both take one.
 */
#include "MTCHWrapper.h"

#include <cstring>
#include <new>
#include <vector>

#include "MtchDb.h"
#include "MtchLib.h"
#include "MtchMatchKey.h"
#include "MtchMatcher.h"
#include "MtchStan.h"
#include "mtchcallbacks.h"

namespace {

// Slots in the first open-index table, and also the size record() asks for when initTable() got no
// memory.
const int kMtchTableStart = 1024;
// The standardizer's formatted record holds at most 1024 characters.
const int kMtchRecordBytes = 1024 + 1;
// Floor for the output buffers of asProcStan: a reported length of 100 still gives 256 bytes,
// while 300 gives 301.
const int kMtchMinOutputBytes = 256;

// The engine's code of a match or a candidate fetch as the wrapper's status.
int mtchStatus(int code, bool fetch) {
    // A missing rank has a status of its own only for a fetch, so that a caller can tell it from
    // an error. From a match the same code counts as a plain failure.
    if (code == MT_OK)
        return MTCHWrapper::MTCH_OK;
    if (code == MT_EMPTY_LIST)
        return MTCHWrapper::MTCH_EMPTY;
    if (code == MT_NO_CANDIDATE && fetch)
        return MTCHWrapper::MTCH_NO_SUCH_RANK;
    return MTCHWrapper::MTCH_FAILED;
}

// Clamps to the range of the engine's short arguments. A bare cast would wrap: 40000 would become
// -25536, here it becomes 32767.
short mtchShort(int value) {
    if (value > 32767)
        return 32767;
    if (value < -32768)
        return -32768;
    return static_cast<short>(value);
}

} // namespace

MTCHWrapper::MTCHWrapper() {
    initTable();
    // The engine answers 1 with a handle; a failure leaves the handle null,
    // and later engine calls on it fail by the engine's own codes.
    if (MTCH_LibInit(&m_pLibrary) != 1)
        m_pLibrary = nullptr;
    m_nOwner = 1;
}

MTCHWrapper::MTCHWrapper(_mtchHandle* library, _dbMasterHandle* master)
    : m_pLibrary(library), m_pMaster(master) {
    // With the owner flag at 0 the destructor leaves both handles alone, so their owner must keep
    // them open for as long as this wrapper is used.
    initTable();
    m_nOwner = 0;
}

MTCHWrapper::~MTCHWrapper() {
    // Frees the counts only; no dbClose is made for handles that are still in the table.
    delete[] m_pTable;
    if (m_nOwner) {
        // The master index was created on the library handle, so it is closed while that handle
        // still exists.
        if (m_pMaster)
            MTCH_dbMasterIndexClose(m_pMaster);
        if (m_pLibrary) {
            // The directory is kept per library handle, so it is dropped before the handle goes
            // away.
            mtchSetHandleDirectory(m_pLibrary, nullptr);
            MTCH_LibExit(m_pLibrary);
        }
    }
}

void MTCHWrapper::initTable() {
    // The trailing () zeroes the slots. A null handle marks a free slot, and record() and dbClose
    // depend on that.
    m_pTable = new (std::nothrow) OpenIndex[kMtchTableStart]();
    m_nCapacity = m_pTable ? kMtchTableStart : 0;
    m_nLastUsed = -1;
}

IOruObject* MTCHWrapper::queryInterface(long id) {
    if (id == ORU_IID_OBJECT) {
        addRef();
        return this;
    }
    return nullptr;
}

void MTCHWrapper::setStylesDirectory(const COruString& directory) {
    if (!m_pLibrary)
        return;
    mtchSetHandleDirectory(m_pLibrary, directory);
    mtchInstallCallbacks(m_pLibrary);
}

COruString MTCHWrapper::getStylesDirectory() const {
    char buffer[4096];
    mtchGetHandleDirectory(m_pLibrary, buffer, sizeof buffer);
    return COruString(buffer);
}

// ---- index calls -----------------------------------------------------------

_dbIndexHandle* MTCHWrapper::record(_dbIndexHandle* h) {
    // The whole used range is searched for the handle before a free slot is taken; otherwise one
    // handle could get two slots and its count would be split. With A in slot 0 closed and B in
    // slot 1, opening B again must raise slot 1 to 2 uses, not start at 1 in slot 0.
    for (int i = 0; i <= m_nLastUsed; ++i)
        if (m_pTable[i].handle == h) {
            ++m_pTable[i].uses;
            return h;
        }
    // Slots emptied by dbClose are used again, so the table grows with the number of indexes open
    // at once and not with the number of opens.
    for (int i = 0; i <= m_nLastUsed; ++i)
        if (!m_pTable[i].handle) {
            m_pTable[i].handle = h;
            m_pTable[i].uses = 1;
            return h;
        }
    if (m_nLastUsed + 1 >= m_nCapacity) {
        int grown = m_nCapacity > 0 ? m_nCapacity * 2 : kMtchTableStart;
        OpenIndex* table = new (std::nothrow) OpenIndex[static_cast<std::size_t>(grown)]();
        if (!table)
            return h; // not counted: closed at its first dbClose
        // Only the used slots are copied; the rest of the new table is already zeroed.
        if (m_pTable)
            std::memcpy(table, m_pTable,
                        sizeof(OpenIndex) * static_cast<std::size_t>(m_nLastUsed + 1));
        delete[] m_pTable;
        m_pTable = table;
        m_nCapacity = grown;
    }
    // This mark only rises: dbClose empties slots but never lowers it, so loops up to it must
    // expect null handles in between.
    ++m_nLastUsed;
    m_pTable[m_nLastUsed].handle = h;
    m_pTable[m_nLastUsed].uses = 1;
    return h;
}

// A null handle can match an emptied slot, but the answer is still 0 because dbClose clears the
// count along with the handle.
int MTCHWrapper::getUseCount(const _dbIndexHandle* handle) const {
    for (int i = 0; i <= m_nLastUsed; ++i)
        if (m_pTable[i].handle == handle)
            return m_pTable[i].uses;
    return 0;
}

_dbIndexHandle* MTCHWrapper::dbOpenEx(const COruString& name, char method, char width, int* code,
                                      short buffers, short initialPages, short growthPages,
                                      const COruString& definition, const char* tag, int mode) {
    // An owning wrapper makes its master index at the first open and keeps it for later ones. A
    // borrowing wrapper uses the one it was given, even when that is null.
    if (m_nOwner && !m_pMaster && m_pLibrary)
        m_pMaster = MTCH_dbMasterIndexCreate(m_pLibrary);
    // The engine takes the definition as a list of texts ended by a null pointer; here the list
    // has one entry.
    const char* texts[] = {static_cast<const char*>(definition), nullptr};
    int ignored = 0;
    // The engine gets a place for its code even when the caller passes null and does not want it.
    _dbIndexHandle* h = MTCH_dbOpenEx(m_pMaster, name, method, width, code ? code : &ignored,
                                      buffers, initialPages, growthPages, texts, tag, mode);
    // A failed open (null) is not recorded: a null handle is never closed.
    return h ? record(h) : nullptr;
}

int MTCHWrapper::dbClose(_dbIndexHandle** handle) {
    if (!handle || !*handle)
        return 0;
    for (int i = 0; i <= m_nLastUsed; ++i) {
        if (m_pTable[i].handle != *handle)
            continue;
        int code = 0;
        // While other uses remain, the engine is not called, the caller's handle keeps its value
        // and the result is 0. After two opens of the same handle, the first dbClose lowers 2 to 1
        // and the second closes the index.
        if (--m_pTable[i].uses <= 0) {
            code = MTCH_dbClose(handle);
            // The slot is emptied whatever code the close returned, so record() can give it to
            // another handle.
            m_pTable[i].handle = nullptr;
            m_pTable[i].uses = 0;
        }
        return code;
    }
    return 0;
}

void MTCHWrapper::dbSetNumRecords(_dbIndexHandle* handle, int count) {
    MTCH_dbSetNumRecords(handle, count);
}

bool MTCHWrapper::dbIsValidFile(const COruString& path, const char* tag) {
    // Success is 1 here, as for MTCH_LibInit, whereas the parse, match-key, standardizer and
    // matcher calls report it as 0.
    return MTCH_dbIsValidFile(m_pLibrary, path, tag) == 1;
}

void MTCHWrapper::dbInsert(_dbIndexHandle* handle, const COruString& key, int record, int mode) {
    MTCH_dbInsert(handle, key, record, mtchShort(mode));
}

bool MTCHWrapper::dbParse(_dbIndexHandle* handle, const COruString& expression, float sensitivity) {
    return MTCH_dbParse(handle, expression, sensitivity, nullptr) == 0;
}

_dbResultHandle* MTCHWrapper::dbReturnQueryResult(_dbIndexHandle* handle) {
    return MTCH_dbReturnQueryResult(handle);
}

int MTCHWrapper::dbGetNextQueryResult(_dbResultHandle* result) {
    return MTCH_dbGetNextQueryResult(result);
}

void MTCHWrapper::dbDeleteQueryResult(_dbResultHandle* result) {
    MTCH_dbDeleteQueryResult(result);
}

// ---- match keys ------------------------------------------------------------

bool MTCHWrapper::mkInit(_mkKeyHandle** out) {
    return MTCH_mkInit(m_pLibrary, out) == 0;
}

bool MTCHWrapper::mkGetLen(_mkKeyHandle* key, const COruString& keyName, int& length) {
    short n = 0;
    if (MTCH_mkGetLen(key, keyName, &n) != 0)
        return false;
    length = n;
    return true;
}

bool MTCHWrapper::mkGet(_mkKeyHandle* key, const COruString& keyName, const COruString& field,
                        COruString& value) {
    // A field is never longer than its key, nor than the engine's field limit.
    short n = 0;
    // The result needs no check: if the call leaves n at 0, the minimum of MK_FIELD_MAX + 1 bytes
    // below applies. A longer key raises the size to its length plus the terminator.
    MTCH_mkGetLen(key, keyName, &n);
    int size = (n > 0 ? n : 0) + 1;
    if (size < MK_FIELD_MAX + 1)
        size = MK_FIELD_MAX + 1;
    std::vector<char> buffer(static_cast<std::size_t>(size), 0);
    if (MTCH_mkGetBuf(key, keyName, field, buffer.data(), size) != 0)
        return false;
    value = buffer.data();
    return true;
}

bool MTCHWrapper::mkCopy(_mkKeyHandle* key, const COruString& keyName, char* destination) {
    return MTCH_mkCopy(key, keyName, destination) == 0;
}

bool MTCHWrapper::mkSet(_mkKeyHandle* key, const COruString& keyName, const COruString& field,
                        const COruString& value) {
    return MTCH_mkSet(key, keyName, field, value) == 0;
}

int MTCHWrapper::mkClose(_mkKeyHandle* key) {
    return MTCH_mkClose(key);
}

// ---- standardizer ----------------------------------------------------------

bool MTCHWrapper::asStanComp(const COruString& commandFile, _asStanHandle** out,
                             _mkKeyHandle* key) {
    // The engine's extra status goes into a local and is dropped; the returned code alone decides.
    short status = 0;
    return static_cast<short>(MTCH_asStanComp(commandFile, out, key, &status)) == 0;
}

bool MTCHWrapper::asSetNewFormats(_asStanHandle* standardizer) {
    return MTCH_asSetNewFormats(standardizer) == 0;
}

bool MTCHWrapper::asProcStan(_asStanHandle* standardizer, const COruString& address) {
    // The raw text and the formatted record are separate buffers: the
    // standardizer lays the record out while it still reads the text.
    std::vector<char> raw(static_cast<std::size_t>(address.length()) + 1, 0);
    // The vector is one byte longer than the address and zero-filled, so the copy is terminated
    // without a further step.
    std::memcpy(raw.data(), static_cast<const char*>(address),
                static_cast<std::size_t>(address.length()));
    std::vector<char> record(kMtchRecordBytes, 0);
    // The length is asked of the standardizer for each address, and the main and auxiliary outputs
    // get the same size. All these buffers end with the call, so the caller receives only success
    // or failure from it.
    int outputSize = MTCH_asOutputLength(standardizer) + 1;
    if (outputSize < kMtchMinOutputBytes)
        outputSize = kMtchMinOutputBytes;
    std::vector<char> output(static_cast<std::size_t>(outputSize), 0);
    std::vector<char> aux(static_cast<std::size_t>(outputSize), 0);
    short firstCall = 1;
    return MTCH_asProcStanEx(standardizer, record.data(), output.data(), outputSize, aux.data(),
                             outputSize, &firstCall, raw.data()) == 0;
}

bool MTCHWrapper::asCloseStan(_asStanHandle* standardizer) {
    return MTCH_asCloseStan(standardizer) == 0;
}

// ---- matcher ---------------------------------------------------------------

bool MTCHWrapper::mtInit(_mtMatchHandle** out, _mkKeyHandle* key) {
    return MTCH_mtInit(out, key) == 0;
}

bool MTCHWrapper::mtLoad(_mtMatchHandle* matcher, const COruString& rules,
                         const COruString& keyName, _mtRuleHandle** out) {
    return MTCH_mtLoad(matcher, rules, keyName, nullptr, out) == 0;
}

// An unusable length is refused, not clamped as mtchShort would do, since a shorter list than
// asked for would go unnoticed by the caller.
bool MTCHWrapper::mtNewList(_mtMatchHandle* matcher, int length, _CandHandle** out) {
    if (length <= 0 || length > 32767)
        return false;
    return MTCH_mtNewList(matcher, static_cast<short>(length), out) == 0;
}

bool MTCHWrapper::mtNewCand(_mtMatchHandle* matcher, _CandHandle* list, const char* record) {
    return MTCH_mtNewCand(matcher, list, record) == 0;
}

int MTCHWrapper::mtMatch(_mtMatchHandle* matcher, _mtRuleHandle* rules, _CandHandle* list,
                         _mtCaseHandle** out) {
    return mtchStatus(MTCH_mtMatch(matcher, rules, list, out), false);
}

int MTCHWrapper::mtGetCand(_mtMatchHandle* matcher, _mtCaseHandle* match, int rank, char* record,
                           int* weight, char* side, float* position) {
    // The engine writes the weight as a short, so it passes through a local. It is handed over
    // even when the fetch fails, and is then 0 if the engine wrote nothing.
    short w = 0;
    int code = MTCH_mtGetCand(matcher, match, mtchShort(rank), record, &w, side, position);
    if (weight)
        *weight = w;
    return mtchStatus(code, true);
}

int MTCHWrapper::mtClose(_mtMatchHandle* matcher) {
    return MTCH_mtClose(matcher);
}

bool MTCHWrapper::mtEndMatch(_mtMatchHandle* matcher, _mtCaseHandle** match) {
    return MTCH_mtEndMatch(matcher, match) == 0;
}

bool MTCHWrapper::mtFreeCands(_mtMatchHandle* matcher, _CandHandle** list) {
    return MTCH_mtFreeCands(matcher, list) == 0;
}

bool MTCHWrapper::mtFreeRules(_mtRuleHandle** rules) {
    return MTCH_mtFreeRules(rules) == 0;
}

#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <xercesc/util/XercesDefs.hpp>

XERCES_CPP_NAMESPACE_BEGIN
class DOMElement;
XERCES_CPP_NAMESPACE_END

class COruString;
class IOruRow;
class MTCHWrapper;
struct _dbIndexHandle;

// One index of a geocoding index definition: its name, sequence number in
// the index file, hash method and duplicate rule, and the one or two fields
// of the feature class whose values become its keys. It opens, fills and
// closes its index through a wrapper on its definition's library handle and
// master index.
class INSIndex {
  public:
    // The largest sequence number the matching engine's index files hold.
    enum { MAX_SEQUENCE = 248 };

    // One reference to `wrapper` is held.
    explicit INSIndex(MTCHWrapper* wrapper);
    ~INSIndex();
    INSIndex(const INSIndex&) = delete;
    INSIndex& operator=(const INSIndex&) = delete;

    // Reads one INDEX element of an index definition; false when it cannot
    // be used (a message says why, except for a bad name). `path` is the
    // definition's path for the messages.
    bool parse(const XERCES_CPP_NAMESPACE::DOMElement* element, const std::string& path);
    // A copy of the index's settings on another wrapper.
    INSIndex* copyFor(MTCHWrapper* wrapper) const;

    // Opens the index: `mode` 1 reads and writes, creating a missing file or
    // index; 0 only reads and never creates. A `records` other than 0 tells
    // the index the number of records. False when it does not open.
    bool open(const COruString& xref, int records, int mode);
    // Closes it when open: 0, or the engine's code of a failed close.
    int close();
    // Inserts the row's key values with its record number.
    void add(IOruRow* row, long record);
    // "INDEX <seqnumber> <name>\n".
    void appendXref(std::string& out) const;
    // Every key field followed by one blank.
    void appendFields(std::string& out) const;

    _dbIndexHandle* getHandle() const { return m_pHandle; }
    MTCHWrapper* getWrapper() const { return m_pWrapper; }
    const std::string& getName() const { return m_name; }
    const std::string& getSeqNumber() const { return m_seqNumber; }
    const std::string& getHash() const { return m_hash; }
    const std::string& getDuplicate() const { return m_duplicate; }
    int getInsertMode() const { return m_nInsertMode; }
    const std::vector<std::string>& getFields() const { return m_fields; }

  private:
    // The key of one field of the row: its text, trimmed of blanks; false
    // when the row has no value there.
    bool getKeyValue(IOruRow* row, const std::string& field, std::string& key) const;

    MTCHWrapper* m_pWrapper;
    _dbIndexHandle* m_pHandle = nullptr;
    std::string m_name;
    std::string m_seqNumber;
    std::string m_hash;
    std::string m_duplicate;
    int32_t m_nInsertMode = 2;
    std::vector<std::string> m_fields;
};

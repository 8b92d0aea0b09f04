#pragma once

// dBASE III/IV tables (.dbf): a reader with record-by-record access and a
// writer for new tables. Everything read from the file is checked against
// the file's size before use.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace xb {

struct XbField {
    std::string name; // as stored, at most 10 bytes
    char type = 'C';  // C, D, L, N, F and others (read as text)
    uint8_t length = 0;
    uint8_t decimals = 0;
    uint32_t offset = 0; // within the record, after the deletion flag
};

// Result codes of the table functions.
enum XbStatus {
    XB_OK = 0,
    XB_EOF = 3,             // moved past the last record
    XB_ERR_OPEN = -10,      // the file could not be opened or read
    XB_ERR_FORMAT = -20,    // the header is not a dBASE table header
    XB_ERR_TRUNCATED = -21, // the file is shorter than its header says
    XB_ERR_RANGE = -30,     // record number or field out of range
    XB_ERR_WRITE = -40,     // a write failed
    XB_ERR_ARGS = -50,      // bad arguments
};

class XbTable {
  public:
    XbTable();
    ~XbTable();
    XbTable(const XbTable&) = delete;
    XbTable& operator=(const XbTable&) = delete;

    // Opens read-only. `alias` defaults to the file's base name, upper-cased.
    int open(const std::string& path, const std::string& alias = std::string());
    void close();
    bool isOpen() const { return m_fd >= 0; }

    const std::string& path() const { return m_path; }
    const std::string& alias() const { return m_alias; }
    void setAlias(const std::string& alias) { m_alias = alias; }

    uint8_t version() const { return m_version; }
    uint8_t languageDriver() const { return m_ldid; }
    // Byte 28 bit 0: the header says a production index (.cdx) exists. The
    // flag is only read: a table opens whether or not the index is there.
    bool hasProductionIndexFlag() const { return (m_flags & 1) != 0; }

    uint32_t recordCount() const { return m_recCount; }
    // Reads no record past `count` (a header that claims more records than
    // its companion files have): the count can only shrink.
    void limitRecords(uint32_t count) {
        if (count < m_recCount)
            m_recCount = count;
    }
    uint16_t recordLength() const { return m_recLength; }
    const std::vector<XbField>& fields() const { return m_fields; }
    int fieldCount() const { return static_cast<int>(m_fields.size()); }
    // Index of a field by name (ignoring ASCII case), -1 when absent.
    int fieldIndex(const std::string& name) const;

    // Record navigation; record numbers count from 1. 0 or XB_EOF, or an error.
    int go(uint32_t recno);
    int top();
    int skip();
    // Moves past the last record (eof() is then true).
    void gotoEnd();
    bool eof() const { return m_recno == 0 || m_recno > m_recCount; }
    uint32_t recno() const { return m_recno; }
    // Blanks the current record buffer (as a slave table does without a match).
    void blank();
    bool isBlank() const { return m_blank; }

    // The current record (deletion flag first), valid until the next move.
    const char* record() const { return m_record.data(); }
    bool deleted() const { return !m_record.empty() && m_record[0] == '*'; }
    // The raw bytes of a field of the current record.
    const char* fieldData(int index) const { return m_record.data() + 1 + m_fields[index].offset; }
    // The field's text without trailing blanks.
    std::string fieldString(int index) const;
    // The field as a number (blank or unreadable: 0).
    double fieldNumber(int index) const;
    // The numeric field's value when it holds one: false for a blank field,
    // one of asterisks (a value that did not fit when written), text that is
    // no number, or a value that is not finite. Expressions read such fields
    // as 0 (fieldNumber); values handed out read them as no value.
    bool fieldNumberValue(int index, double& value) const;

    // The change time of the file when opened (nanoseconds since the epoch)
    // and its size then.
    int64_t openedChangeTime() const { return m_mtime; }
    uint64_t openedFileSize() const { return m_fileSize; }

  private:
    int readHeader();
    int loadBlock(uint32_t recno, size_t bytes);

    int m_fd = -1;
    std::string m_path, m_alias;
    uint8_t m_version = 0, m_flags = 0, m_ldid = 0;
    uint32_t m_recCount = 0;
    uint16_t m_headerLength = 0, m_recLength = 0;
    std::vector<XbField> m_fields;
    uint32_t m_recno = 0;
    bool m_blank = false;
    std::vector<char> m_record;
    // Records are read in blocks of consecutive records (the room kept
    // from block to block, never cleared: each block is read whole into it).
    std::unique_ptr<char[]> m_block;
    size_t m_blockRoom = 0;
    uint32_t m_blockFirst = 0, m_blockCount = 0;
    int64_t m_mtime = 0;
    uint64_t m_fileSize = 0;
};

// Writes a new dBASE III table. Values are given as text and written padded
// (character fields left-aligned, numbers right-aligned).
class XbTableWriter {
  public:
    XbTableWriter();
    ~XbTableWriter();
    XbTableWriter(const XbTableWriter&) = delete;
    XbTableWriter& operator=(const XbTableWriter&) = delete;

    // Field names longer than 10 bytes are refused.
    int create(const std::string& path, const std::vector<XbField>& fields, uint8_t ldid = 0);
    // Appends one record; values.size() must equal the field count. A value
    // longer than its field is cut to the field length.
    int append(const std::vector<std::string>& values, bool deleted = false);
    // Writes the final header; reports a failed write.
    int close();

  private:
    int writeHeader();
    int m_fd = -1;
    std::string m_path;
    std::vector<XbField> m_fields;
    uint16_t m_recLength = 1;
    uint32_t m_count = 0;
    uint8_t m_ldid = 0;
    bool m_failed = false;
    std::vector<char> m_buf;
};

// The number a numeric field's bytes hold (at most `length` bytes, ending
// at the first zero byte): blanks, then a number as strtod reads it, then
// only blanks. False, as fieldNumberValue says, when there is none.
bool numberFieldValue(const char* data, size_t length, double& value);

} // namespace xb

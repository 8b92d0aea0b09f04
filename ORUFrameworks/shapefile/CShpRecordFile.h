#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

class CShpFileReader;

// A pair of files with a shapefile-style header: a main file of numbered
// records and an index file of (offset, length) entries, one per record.
// Written with plain files (a new pair only), read through the shared file
// pool. Every offset and length read is checked against the file sizes.
class CShpRecordFile {
  public:
    enum { HEADER_SIZE = 100, USER_AREA_OFFSET = 28, USER_AREA_SIZE = 72 };
    enum { ERR_OPEN = -1, ERR_CHANGED = -2, ERR_FORMAT = -3, ERR_RANGE = -4 };

    CShpRecordFile() = default;
    ~CShpRecordFile();
    CShpRecordFile(const CShpRecordFile&) = delete;
    CShpRecordFile& operator=(const CShpRecordFile&) = delete;

    // The index file's name: the last character replaced by "x", or, for a
    // name longer than six characters ending in ".adf", the character just
    // before ".adf".
    static std::string indexPath(const std::string& mainPath);

    // Creates (or truncates) both files and writes their headers. 1 on
    // success, 0 when a file cannot be created.
    int create(const std::string& path, int32_t version, int indexed, int fixedSize);
    // The 72 bytes written at offset 28 of both headers (at close).
    void setUserArea(const unsigned char* bytes, int length);
    // The new record's index (from 0), or -1. The length must be even.
    int appendRecord(const void* data, int length);
    // Rewrites record a with content of the same length: 1, or 0.
    int writeRecord(int a, const void* data, int length);

    // Opens the pair for reading (mode 0) through the pool: 0 or an error.
    int openRead(const std::string& path, int mode, int withIndex, int checkChanges);
    // The content of record a (from 0): 0, ERR_RANGE for a record that does
    // not fit the file, or the reader's error. An empty record gives 0 with
    // an empty buffer.
    int readRecord(int a, std::vector<unsigned char>& content);
    // The same without a copy: the content stays valid until the next read.
    // Null with `error` set (0 and length 0 for an empty record).
    const unsigned char* readRecordInPlace(int a, int64_t& length, int& error);
    // Content bytes of record a as the index gives them; -1 when unknown.
    int64_t getRecordSize(int a) const;

    // Finishes a written pair (headers rewritten with the final lengths) or
    // releases the readers. 0, or -1 when writing failed.
    int close();
    // Deletes both files.
    static void remove(const std::string& path);

    int getRecordCount() const { return m_recordCount; }
    int32_t fileCode() const { return m_fileCode; }
    int32_t version() const { return m_version; }
    // The 72 bytes of the user area of the main header.
    const unsigned char* userArea() const { return m_header + USER_AREA_OFFSET; }
    int headerOffset() const { return m_headerOffset; }

  private:
    int32_t getInt(const unsigned char* p) const;
    int readFail(CShpFileReader* reader) const;

    std::string m_path;
    int m_writing = 0;
    bool m_writeFailed = false;
    int m_headerOffset = 0; // 0, or 256 for the native layout
    bool m_bigEndian = true;
    unsigned char m_header[HEADER_SIZE] = {};
    int32_t m_fileCode = 0;
    int32_t m_version = 0;
    int m_recordCount = 0;
    int64_t m_mainSize = 0;
    std::FILE* m_mainOut = nullptr;
    std::FILE* m_indexOut = nullptr;
    int64_t m_writeEnd = 0; // bytes written to the main file
    CShpFileReader* m_main = nullptr;
    std::vector<int64_t> m_offsets;      // byte offset of each record header
    std::vector<int64_t> m_lengths;      // content bytes of each record
    std::vector<unsigned char> m_buffer; // reused by the reads
};

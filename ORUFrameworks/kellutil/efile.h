#pragma once

#include "COruUString.h"

// File object for record readers. A file opened read-only is read through a
// memory-mapped view that slides over it, so GetRecordBuffer() can hand out
// the bytes at the current position without copying; writable files use
// plain descriptor I/O. Every operation records its outcome in
// GetLastError() (the EFile::Error codes).
class EFile {
  public:
    enum MoveMethod { begin = 0, current = 1, end = 2 };
    enum Error {
        errNone = 0,
        errMapped = 2,     // not allowed on a mapped (read-only) file
        errOpen = 3,       // opening failed
        errCreate = 4,     // creating failed
        errSeek = 5,       // seeking or mapping the view failed
        errShortRead = 6,  // fewer bytes read than asked
        errShortWrite = 7, // fewer bytes written than asked
        errNotOpen = 8,    // the file is not open
    };

    explicit EFile(const COruUString& path);
    // Copies the path only; the copy is not open.
    EFile(const EFile& other);
    EFile& operator=(const EFile&) = delete;
    ~EFile();

    COruUString& GetFilePath() { return m_path; }
    int GetLastError() const { return m_lastError; }
    bool Exists();
    bool Delete();
    bool IsOpen() const { return m_fd >= 0; }
    bool IsMemoryMapped() const { return m_view != nullptr; }
    void* GetRecordBuffer() { return m_view ? m_cursor : nullptr; }
    bool Copy(const COruUString&, int) { return false; }
    bool IsReadOnly() const { return false; }
    bool IsEditable() const { return true; }
    void Flush() {}

    // Arguments: read only, share mode (kept, no effect), no mapping, a second
    // flag that also prevents mapping, delete on close.
    bool Open(int readOnly, int shareMode, int noMapping, int noMapping2, int deleteOnClose);
    // Opens read-write, creating the file (no truncation); the first argument
    // has no effect.
    bool Create(int unused, int deleteOnClose);
    void Close();

    // Size of the open file; (unsigned long)-1 when it is not open.
    unsigned long GetLength();
    bool SetLength(int length);

    bool Seek(unsigned long offset, MoveMethod method) { return Seek2(offset, 1, method); }
    // Moves to the offset and makes sure `needed` bytes from there lie in the
    // view of a mapped file.
    bool Seek2(unsigned long offset, unsigned long needed, MoveMethod method);
    unsigned long Read(void* buffer, unsigned long count);
    unsigned long Write(const void* buffer, unsigned long count);

    // Below 1 turns mapping off; otherwise rounded up to a multiple of 65536.
    static void SetMaxFileViewSize(long size);
    static long GetMaxFileViewSize() { return m_maxFileViewSize; }

    bool GetLastWriteTime(unsigned long& low, unsigned long& high);

  private:
    bool mapView(unsigned long offset, unsigned long size);
    void unmapView();

    COruUString m_path;
    int m_lastError = errNone;
    unsigned long m_position = static_cast<unsigned long>(-1);
    unsigned long m_length = 0;
    int m_deleteOnClose = 0;
    int m_readOnly = 0;
    int m_shareMode = 0;
    int m_noMapping = 0;
    unsigned char* m_view = nullptr;   // start of the mapped view
    unsigned char* m_cursor = nullptr; // the view's byte at the position
    unsigned long m_viewSize = 0;      // bytes mapped
    unsigned long m_viewOffset = 0;    // file offset of the view's first byte
    int m_fd = -1;                     // -1 when not open

    static long m_maxFileViewSize;
};

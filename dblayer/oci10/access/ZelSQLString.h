// A growable SQL text for the class-written code of the layer (rasters,
// GeoRaster objects): the connection's pooled string layout, filled from
// narrow and UTF-16 pieces. A piece that cannot be appended throws its int
// code (-12, -250); the text stays as it was before that piece.
#pragma once

#include <cstdint>

#include "sql_string.h"
#include "zeltypes.h"

class ZelSQLString {
  public:
    // `external`: the buffer belongs to someone else and outlives this object.
    explicit ZelSQLString(bool external = false);
    ~ZelSQLString();
    ZelSQLString(ZelSQLString&& other) noexcept;
    ZelSQLString(const ZelSQLString&) = delete;
    ZelSQLString& operator=(const ZelSQLString&) = delete;
    ZelSQLString& operator=(ZelSQLString&&) = delete;

    // The pieces up to a null pointer, then the line end (a line break
    // while ZELPRETTYSQL was set at construction, as read at the last
    // connect).
    void addline(const char* piece, ...);
    void addline(const WCHAR* piece, ...);

    // Pieces in order, alternating narrow and UTF-16, without a line end.
    void concat(const char* a, const WCHAR* b);
    void concat(const char* a, const WCHAR* b, const char* c);
    void concat(const WCHAR* a, const char* b, const WCHAR* c);
    void concat(const char* a, const WCHAR* b, const char* c, const WCHAR* d);
    void concat(const WCHAR* a, const char* b, const WCHAR* c, const char* d);
    void concat(const char* a, const WCHAR* b, const char* c, const WCHAR* d, const char* e);

    // One piece at a time, for statements built in steps.
    ZelSQLString& add(const char* piece);
    ZelSQLString& add(const WCHAR* piece);
    ZelSQLString& add(int value);
    // The line end alone.
    ZelSQLString& line();

    // The text so far ("" before the first piece).
    const WCHAR* c_str() const;
    // A malloc'ed copy (free()); throws -12 when memory runs out.
    WCHAR* release() const;
    SQLStringBuilder& builder() { return text_; }

  private:
    bool external_;
    SQLStringBuilder text_;
};

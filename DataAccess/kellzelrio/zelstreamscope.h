#pragma once

#include <algorithm>
#include <string>

#include "COruUString.h"
#include "zel.h"

// An engine stream held for a scope: closed and freed on the way out, or
// only freed after `drop` (a connection found lost is not spoken to again).
class ZelStreamScope {
  public:
    explicit ZelStreamScope(ZE_CONNECTION connection) {
        m_status = connection ? ZE_stream_create(connection, &m_stream) : ZE_NET_FAILURE;
        if (m_status != 0)
            m_stream = nullptr;
    }
    ~ZelStreamScope() {
        if (!m_stream)
            return;
        if (!m_dropped)
            ZE_stream_close(m_stream, 1);
        ZE_stream_free(m_stream);
    }
    ZelStreamScope(const ZelStreamScope&) = delete;
    ZelStreamScope& operator=(const ZelStreamScope&) = delete;

    // 0, or the code of the creation.
    int status() const { return m_status; }
    ZE_STREAM get() const { return m_stream; }
    void drop() { m_dropped = true; }

  private:
    ZE_STREAM m_stream = nullptr;
    int m_status = 0;
    bool m_dropped = false;
};

// A query description of `count` tables and an optional condition, freed
// with the scope.
class ZelQueryScope {
  public:
    explicit ZelQueryScope(long count) {
        m_status = ZE_sql_construct_allocW(count, &m_construct);
        if (m_status != 0)
            m_construct = nullptr;
    }
    ~ZelQueryScope() {
        if (m_construct)
            ZE_sql_construct_freeW(m_construct);
    }
    ZelQueryScope(const ZelQueryScope&) = delete;
    ZelQueryScope& operator=(const ZelQueryScope&) = delete;

    int status() const { return m_status; }
    ZE_SQL_CONSTRUCTW* get() const { return m_construct; }
    // The table name, cut to the room of its slot.
    void setTable(long i, const COruUString& table) {
        if (!m_construct || i < 0 || i >= m_construct->num_tables)
            return;
        const int32_t n = std::min<int32_t>(table.length(), ZE_MAX_TABLE_NAME_LEN - 1);
        table.extract(0, n, reinterpret_cast<UChar*>(m_construct->tables[i]));
        m_construct->tables[i][n] = 0;
    }
    void setTable(long i, const char16_t* table) { setTable(i, COruUString(table)); }
    // The condition (kept by the scope); empty: none.
    void setWhere(const std::u16string& where) {
        m_where = where;
        if (m_construct)
            m_construct->where = m_where.empty() ? nullptr : const_cast<WCHAR*>(m_where.c_str());
    }

  private:
    ZE_SQL_CONSTRUCTW* m_construct = nullptr;
    int m_status = 0;
    std::u16string m_where;
};

// The text as the inside of an SQL string literal: each quote doubled.
inline std::u16string zelSqlLiteral(const COruUString& text) {
    std::u16string out;
    const UChar* p = text.getBuffer();
    for (int32_t i = 0; p && i < text.length(); ++i) {
        out += static_cast<char16_t>(p[i]);
        if (p[i] == u'\'')
            out += u'\'';
    }
    return out;
}

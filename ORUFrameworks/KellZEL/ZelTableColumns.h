#pragma once

#include "COruUString.h"
#include "zelrecords.h"
#include "zelschemaapi.h"

// The column descriptions of an engine table, in table order, freed with
// the object. Each name ends within its record.
class ZelTableColumns {
  public:
    ZelTableColumns(ZE_CONNECTION connection, const COruUString& table) {
        m_status =
            connection ? ZE_table_describeW(connection, table.getBuffer(), &m_count, &m_defs) : -10;
        if (m_status != 0 || !m_defs)
            m_count = 0;
        for (SHORT i = 0; i < m_count; ++i)
            m_defs[i].column_name[ZE_MAX_COLUMN_LEN - 1] = 0;
    }
    ~ZelTableColumns() {
        if (m_defs)
            ZE_table_free_descriptionsW(m_defs);
    }
    ZelTableColumns(const ZelTableColumns&) = delete;
    ZelTableColumns& operator=(const ZelTableColumns&) = delete;

    // 0, or the engine's status of the description.
    int status() const { return m_status; }
    SHORT count() const { return m_count; }
    const ZE_COLUMN_DEFW& operator[](SHORT i) const { return m_defs[i]; }
    // The first column of engine type `type`, or null.
    const ZE_COLUMN_DEFW* firstOfType(LONG type) const {
        for (SHORT i = 0; i < m_count; ++i)
            if (m_defs[i].zel_type == type)
                return &m_defs[i];
        return nullptr;
    }

  private:
    int m_status = 0;
    SHORT m_count = 0;
    ZE_COLUMN_DEFW* m_defs = nullptr;
};

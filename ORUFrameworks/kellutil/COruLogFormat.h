#pragma once

#include "COruUString.h"

struct DateTime;

// The register values of one log line (date, time, process id, thread id,
// level name) and the expansion of a line template with them.
class COruLogFormat {
  public:
    // Null `when` means now; null formats mean the process-wide log formats.
    // Date and time stay empty when no format is available.
    COruLogFormat(int level, DateTime* when, void* dateFormat, void* timeFormat);

    // Expands the template (empty: the default template) into line.
    void fill(COruUString& line, COruUString& lineTemplate, const COruUString& message);

    // mode: 0, 'c' (CSV), 's' (shell) or 'x' (XML).
    static void add_reg(COruUString& line, const COruUString& value, bool quote, int mode,
                        int width);
    static void add_msg(COruUString& line, const COruUString& message, bool quote, int mode,
                        bool flatten);

    const COruUString& date() const { return m_date; }
    const COruUString& time() const { return m_time; }
    const COruUString& pid() const { return m_pid; }
    const COruUString& tid() const { return m_tid; }
    const COruUString& level() const { return m_level; }

  private:
    COruUString m_date;
    COruUString m_time;
    COruUString m_pid;
    COruUString m_tid;
    COruUString m_level;
};

#pragma once

#include "COruUString.h"

// Database kinds of the date literals written by OruDateConverter.
enum {
    ORU_DATEFMT_DBASE = 0, // CTOD("YYYYMMDD")
    ORU_DATEFMT_ORACLE =
        1, // TO_DATE('YYYY-MM-DD HH:MI:SS','YYYY-MM-DD HH24:MI:SS'); any unknown kind
    ORU_DATEFMT_INFORMIX = 2,  // 'YYYY-MM-DD HH:MI:SS'
    ORU_DATEFMT_SQL = 3,       // as Informix
    ORU_DATEFMT_DB2 = 4,       // 'YYYY-MM-DD-HH.MI.SS.00'
    ORU_DATEFMT_SQL2 = 5,      // as Informix
    ORU_DATEFMT_COVERAGES = 6, // MM/DD/YYYY
};

// Reads neutral date escapes ({d 'YYYY-MM-DD'}, {ts 'YYYY-MM-DD HH:MI:SS'})
// and writes them as the date literal of a database.
//
// Every part of a date is checked before it is used: only ASCII digits are
// accepted (year 1 to 4 digits, the others 1 or 2), each part must lie in its
// calendar range, and the parts are written zero-padded (year 4 digits, the
// others 2). A rewritten where clause therefore carries nothing from the
// escape but digits and the fixed text of the literal.
class OruDateConverter {
  public:
    OruDateConverter();

    // Reads the date between the first two single quotes of `text`:
    // "Y-M-D" optionally followed by blanks and "H", "H:M" or "H:M:S"
    // (missing time parts are 0). Answers 1, or 0 with every part unchanged.
    int parseDate(const COruUString& text);

    int getYear() const { return m_year; }
    int getMonth() const { return m_month; }
    int getDay() const { return m_day; }
    int getHours() const { return m_hours; }
    int getMinutes() const { return m_minutes; }
    int getSeconds() const { return m_seconds; }

    // parseDate(text), then the literal of `kind` into `out` (replaced).
    // Answers 0 and leaves `out` alone when the text does not parse.
    // `out` and `text` may be the same string.
    int convertDate(COruUString& out, const COruUString& text, int kind);

    // Rewrites every brace escape of `clause` for `kind`; quoted strings are
    // copied unchanged. Answers 1 with `out` set, or 0 with `out` untouched
    // when an escape does not hold a valid date. `out` may be `clause`.
    int convert(COruUString& out, const COruUString& clause, int kind);

    // The literal of one kind from the current parts, replacing `out`.
    void makeDBaseDate(COruUString& out) const;
    void makeOracleDate(COruUString& out) const;
    void makeSqlDate(COruUString& out) const;
    void makeInformixDate(COruUString& out) const;
    void makeDB2Date(COruUString& out) const;
    void makeZEL4CoveragesDate(COruUString& out) const;

  private:
    void makeDate(COruUString& out, int kind) const;

    // Parts, always valid calendar values (initially 2000-01-01 00:00:00).
    int m_year;
    int m_month;
    int m_day;
    int m_hours;
    int m_minutes;
    int m_seconds;
};

#pragma once

#include <unicode/locid.h>

#include "COruUString.h"

// A date and time: milliseconds since 1970-01-01 00:00:00 GMT. Every
// calendar computation is done in GMT; a date never depends on the local
// time zone. A plain value, copied by value.
class COruDate {
  public:
    // 1970-01-01 00:00:00 GMT.
    COruDate();
    // Copies the time; the text form starts empty.
    COruDate(const COruDate& other);
    COruDate(int year, int month, int day);
    COruDate(int year, int month, int day, int hours, int minutes, int seconds);
    // A date read from an escape text such as "ts '2004-01-31 12:30:00'".
    // A text that does not parse gives 2000-01-01 00:00:00 GMT and isValid()
    // answers false.
    explicit COruDate(const COruUString& text);
    virtual ~COruDate();

    COruDate& operator=(const COruDate& other);

    // Month 1 to 12, hours 0 to 23. Out-of-range fields roll over (month 13 is
    // January of the next year). Answers 1 when the calendar reported no
    // problem, else 0; the computed time is stored in either case.
    int set(int year, int month, int day, int hours, int minutes, int seconds);
    // Reads the date from an escape text (see the text constructor). Answers
    // 1, or 0 with the date unchanged.
    int setFromText(const COruUString& text);
    // False only after the text constructor met a text that did not parse;
    // set and setFromText make the date valid again.
    bool isValid() const { return m_bValid; }

    // The calendar fields in GMT, month 1 to 12. year, month and day must
    // not be null; hours, minutes and seconds may be. Answers 1.
    int get(int* year, int* month, int* day, int* hours = nullptr, int* minutes = nullptr,
            int* seconds = nullptr) const;

    double getTime() const { return m_time; }
    // The time truncated toward zero to a signed 64-bit integer, carried in
    // the eight bytes of a double (copy the bytes, do not compute with it).
    double getPackedTime() const;

    // The millisecond count in decimal; valid until the next toString.
    COruUString& toString();
    // The locale's medium date and medium time styles, in GMT.
    COruUString& toString(const icu::Locale& locale);

    bool operator==(const COruDate& other) const { return m_time == other.m_time; }
    bool operator<=(const COruDate& other) const { return m_time <= other.m_time; }
    bool operator>=(const COruDate& other) const { return m_time >= other.m_time; }
    bool operator<(const COruDate& other) const { return m_time < other.m_time; }
    bool operator>(const COruDate& other) const { return m_time > other.m_time; }

  private:
    double m_time;
    COruUString m_text;
    bool m_bValid = true;
};

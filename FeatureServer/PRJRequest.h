#pragma once

#include <string>

#include <unicode/locid.h>
#include <unicode/numfmt.h>

#include "COruUString.h"
#include "OruObjectImpl.h"

class COruObjectList;
class COruString;
class IOruCoordSys;
class IOruServerOutputStream;
class IVxlGetProject;

// One GET_PROJECT request: geometries given in one coordinate system are
// densified, projected into another, snapped to an accuracy and answered
// as geometry or as envelopes inside a PROJECT element.
class PRJRequest : public COruAllocated {
  public:
    // Points that densification may make in one request: a tolerance that
    // would make more is refused.
    static constexpr long kMaxDensifiedPoints = 1000000;

    PRJRequest();
    ~PRJRequest();
    PRJRequest(const PRJRequest&) = delete;
    PRJRequest& operator=(const PRJRequest&) = delete;

    void setOutputLocale(const COruUString& language, const COruUString& country,
                         const COruUString& variant);
    void setSeparators(const COruUString& coordinateSeparator, const COruUString& tupleSeparator);
    // Reads the request, projects and writes the whole answer. False with
    // the error text set when nothing was written; false without it when
    // the written answer could not be delivered.
    bool process(IVxlGetProject* request, IOruServerOutputStream* out);
    // Projects every geometry of the list and appends its text; false with
    // the error text set at the first that fails.
    bool processGeometry(COruObjectList* geometries, COruString& out);
    bool processGeometry(COruObjectList* geometries, std::string& out);
    // The message of the last failure, handed out once.
    COruUString& getError();
    // True once process began writing the answer (a failure after that
    // cannot be answered again).
    bool written() const { return m_written; }

  private:
    bool fail(const char* key, long argument = -1);

    icu::Locale* m_locale = nullptr;
    icu::NumberFormat* m_numberFormat = nullptr;
    COruUString m_cSeparator;
    COruUString m_tSeparator;
    COruUString m_error;
    COruUString m_returnedError;
    IOruCoordSys* m_from = nullptr;
    IOruCoordSys* m_to = nullptr;
    double m_densifyTolerance = 0.0;
    double m_accuracy = 0.0;
    bool m_envelope = false;
    bool m_compact = false;
    bool m_written = false;
};

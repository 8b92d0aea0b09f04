#pragma once

// The feature output of one GET_FEATURES answer over engine cursors or a
// buffer geometry: the feature service's binary stream or its VelXML
// FEATURES writer, fed with system features converted from engine rows.

#include "COruUString.h"
#include "velobjects.h"

class CFormatter;
class IOruComponentStatus;
class IOruServerOutputStream;
class VMSubfieldsFilter;

class FSStream {
  public:
    explicit FSStream(IOruComponentStatus* status);
    ~FSStream();
    FSStream(const FSStream&) = delete;
    FSStream& operator=(const FSStream&) = delete;

    void setLimits(int featureLimit, int beginRecord) {
        m_featureLimit = featureLimit;
        m_beginRecord = beginRecord;
    }
    void setFlags(bool geometry, bool attributes, bool envelope, bool compact, bool checkEsc,
                  bool skipFeatures, bool globalEnvelope);
    void setNewFieldsFormat(bool newFormat) { m_newFieldsFormat = newFormat; }
    void setFormatter(CFormatter* formatter) { m_formatter = formatter; }
    void setAccuracy(double accuracy) { m_accuracy = accuracy; }
    void setFieldsFilter(VMSubfieldsFilter* filter) { m_fieldsFilter = filter; }
    void setSeparators(COruUString& coord, COruUString& tuple) {
        m_coordSeparator = coord;
        m_tupleSeparator = tuple;
    }

    bool sendBin(ICursor* cursor, IOruServerOutputStream* output);
    bool sendXML(ICursor* cursor, ILayerFields* fields, IOruServerOutputStream* output);
    bool sendXML(IGeometry* buffer, IOruServerOutputStream* output);

  private:
    bool interrupted() const;
    IOruComponentStatus* m_status;
    int m_featureLimit = -1;
    int m_beginRecord = 0;
    bool m_geometry = true, m_attributes = true, m_envelope = false, m_globalEnvelope = false;
    bool m_compact = false, m_checkEsc = false, m_skipFeatures = false;
    bool m_newFieldsFormat = false;
    CFormatter* m_formatter = nullptr;
    COruUString m_coordSeparator, m_tupleSeparator;
    VMSubfieldsFilter* m_fieldsFilter = nullptr;
    double m_accuracy = 1e-16;
};

#include "FSStream.h"

#include <cstdio>

#include "CComPtr.h"
#include "FSOutputStream.h"
#include "IOruComponentStatus.h"
#include "IOruFeature.h"
#include "IOruFeatureGeometry.h"
#include "IOruPolygon.h"
#include "IOruServerOutputStream.h"
#include "OruGeometryIds.h"
#include "OruObjectImpl.h"
#include "QSOutputStream.h"
#include "VMConvert.h"
#include "VMUtil.h"
#include "VMUtilGeom2.h"

FSStream::FSStream(IOruComponentStatus* status) : m_status(status) {
    if (m_status)
        m_status->addRef();
}

FSStream::~FSStream() {
    if (m_status)
        m_status->release();
}

void FSStream::setFlags(bool geometry, bool attributes, bool envelope, bool compact, bool checkEsc,
                        bool skipFeatures, bool globalEnvelope) {
    m_geometry = geometry;
    m_attributes = attributes;
    m_envelope = envelope;
    m_compact = compact;
    m_checkEsc = checkEsc;
    m_skipFeatures = skipFeatures;
    m_globalEnvelope = globalEnvelope;
}

bool FSStream::interrupted() const {
    return m_status && m_status->isInterrupted() == 1;
}

namespace {
// The next feature of the cursor, converted; false at the end.
bool nextFeature(ICursor* cursor, ILayerFields* fields, VMSubfieldsFilter* filter,
                 TOruRef<IOruFeature>& out, bool& gotRow) {
    CComPtr<IRow> row;
    gotRow = cursor->NextRow(&row) == S_OK && row;
    if (!gotRow)
        return false;
    out.reset(convertRow(row, fields, filter));
    return true;
}
} // namespace

bool FSStream::sendBin(ICursor* cursor, IOruServerOutputStream* output) {
    TOruRef<COfsOutputStream> writer(new COfsOutputStream(output, 2, 300000));
    writer->beginStream();
    writer->setLimits(m_featureLimit, m_beginRecord);
    writer->setAccuracy(m_accuracy);
    writer->enableAccuracy(1);
    writer->setDisableGeometry(!m_geometry, m_envelope);
    int written = 0, seen = 0;
    bool gotRow = false;
    TOruRef<IOruFeature> feature;
    while (cursor && !interrupted() &&
           nextFeature(cursor, nullptr, m_fieldsFilter, feature, gotRow)) {
        if (!feature)
            continue;
        ++seen;
        if (seen < m_beginRecord)
            continue;
        writer->writeFeature(feature.get());
        ++written;
        if (m_featureLimit > 0 && written >= m_featureLimit)
            break;
    }
    writer->endStream();
    return true;
}

bool FSStream::sendXML(ICursor* cursor, ILayerFields* fields, IOruServerOutputStream* output) {
    // Values trimmed of their padding, as the feature service writes them.
    QSOutputStream writer(output, 1);
    writer.setFlags(m_geometry, m_attributes, m_envelope, m_compact, m_checkEsc, m_skipFeatures,
                    m_globalEnvelope);
    writer.setLimits(m_featureLimit, m_beginRecord);
    writer.setNewFieldsFormat(m_newFieldsFormat);
    writer.setFormatter(m_formatter);
    writer.setSeparators(m_coordSeparator, m_tupleSeparator);
    if (!cursor)
        return true;
    writer.writeOpening();
    int count = 0, seen = 0;
    bool hasMore = false, gotRow = false;
    TOruRef<IOruFeature> feature;
    if (m_skipFeatures) {
        while (!interrupted() && nextFeature(cursor, fields, m_fieldsFilter, feature, gotRow))
            if (feature)
                ++count;
    } else {
        while (!interrupted() && nextFeature(cursor, fields, m_fieldsFilter, feature, gotRow)) {
            if (!feature)
                continue;
            ++seen;
            if (seen < m_beginRecord)
                continue;
            writer.writeFeature(feature.get());
            ++count;
            if (m_featureLimit > 0 && count >= m_featureLimit)
                break;
        }
        CComPtr<IRow> more;
        hasMore = cursor->NextRow(&more) == S_OK && more;
    }
    char line[96];
    std::snprintf(line, sizeof line, "<FEATURECOUNT count=\"%d\" hasmore=\"%s\" />\r\n", count,
                  hasMore ? "true" : "false");
    output->write(line);
    writer.writeGlobalEnvelope();
    output->write("</FEATURES>\r\n</RESPONSE>\r\n</VELXML>\r\n");
    output->finish();
    return true;
}

bool FSStream::sendXML(IGeometry* buffer, IOruServerOutputStream* output) {
    // Values trimmed of their padding, as the feature service writes them.
    QSOutputStream writer(output, 1);
    writer.setFlags(m_geometry, m_attributes, m_envelope, m_compact, m_checkEsc, m_skipFeatures,
                    m_globalEnvelope);
    writer.setLimits(m_featureLimit, m_beginRecord);
    writer.setNewFieldsFormat(m_newFieldsFormat);
    writer.setFormatter(m_formatter);
    writer.setSeparators(m_coordSeparator, m_tupleSeparator);
    writer.writeOpening();
    long type = 0;
    int count = 0;
    if (buffer)
        vmOk(buffer->get_GeometryType(&type));
    auto writeOne = [&](IGeometry* g) {
        TOruRef<IOruFeatureGeometry> system(convertGeometry(g));
        if (TOruRef<IOruPolygon> polygon = oruQuery<IOruPolygon>(system.get(), ORU_IID_POLYGON))
            writer.writeBufferPolygon(polygon.get(), m_status);
    };
    if (buffer && type == ovinGeometryBag) {
        CComPtr<IGeometryCollection> bag;
        if (SUCCEEDED(
                buffer->QueryInterface(IID_IGeometryCollection, reinterpret_cast<void**>(&bag)))) {
            long n = 0;
            bag->get_GeometryCount(&n);
            count = int(n);
            for (long i = 0; i < n; ++i) {
                CComPtr<IGeometry> g;
                bag->get_Geometry(i, &g);
                writeOne(g);
            }
        } else {
            logNullPointer("./Src/FSStream", 120);
        }
    } else if (buffer) {
        count = 1;
        writeOne(buffer);
    }
    char line[96];
    std::snprintf(line, sizeof line, "<FEATURECOUNT count=\"%d\" hasmore=\"false\" />\r\n", count);
    output->write(line);
    writer.writeGlobalEnvelope();
    output->write("</FEATURES>\r\n</RESPONSE>\r\n</VELXML>\r\n");
    return output->finish() != 0;
}

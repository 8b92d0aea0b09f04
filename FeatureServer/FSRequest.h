#pragma once

#include <cstdint>

#include <unicode/locid.h>
#include <unicode/numfmt.h>

#include "COruUString.h"
#include "OruObjectImpl.h"

class CVxlBuffer;
class CVxlLayer;
class CVxlSpatialQuery;
class CVxlWorkspaces;
class FSService;
class IOruComponentStatus;
class IOruEnvelope;
class IOruFeatureClass;
class IOruFeatureClassCollection;
class IOruPolygon;
class IOruQuery;
class IOruServerOutputStream;
class IOruSpatialQuery;
class IOutputStream;
class IVxlGetFeatures;
class IVxlLayer;
class QSOutputStream;

// One GET_FEATURES request of the feature service: reads the request into
// the layer to search, the query, the buffer and the output switches, then
// writes the answer as the binary feature stream (processFS) or as the XML
// FEATURES answer (processQS).
class FSRequest : public COruAllocated {
  public:
    // Keeps the service (reference added) and the status (polled, may be
    // null: never interrupted).
    FSRequest(FSService* service, IOruComponentStatus* status, int removeWhiteSpace);
    ~FSRequest();
    FSRequest(const FSRequest&) = delete;
    FSRequest& operator=(const FSRequest&) = delete;

    void setOutputLocale(const COruUString& language, const COruUString& country,
                         const COruUString& variant);
    void setSeparators(const COruUString& coordinateSeparator, const COruUString& tupleSeparator);
    // Fills the working state; false with an error text on failure.
    bool read(IVxlGetFeatures* request);
    // A layer node for a layer the request defines itself (a reference for
    // the caller), or null.
    CVxlLayer* createVxlLayer(IVxlLayer* layer);
    // The component's limit; below 1 means none (-1).
    void setQSFeatureLimit(int limit);
    // The message of the last failure, handed out once.
    COruUString& getError();

    // True for the binary feature stream, false for the XML answer.
    bool isFS() const;
    // Write the whole answer; true when it was written and finished. False
    // from processQS with an error text when nothing useful was written (the
    // caller answers with the error); false from processFS when the answer
    // could not be delivered (an error form of the stream was written when
    // the request could not be served).
    bool processFS(IOruServerOutputStream* out);
    bool processQS(IOruServerOutputStream* out);
    // After processQS: the answer (success or failure) was written, so the
    // caller must not add an error answer of its own.
    bool answered() const { return m_answered; }

    int writeClass(IOruFeatureClass* featureClass, IOruQuery* query, IOutputStream* writer);
    int writeClassCollection(IOruFeatureClassCollection* classes, IOruQuery* query,
                             IOutputStream* writer);
    int processBuffer(QSOutputStream& writer, CVxlLayer* layer, IOruQuery* query);
    int processBufferOnTargetLayer(QSOutputStream& writer, CVxlLayer* layer, IOruQuery* query);
    bool isLayerInScale(CVxlLayer* layer, IOruQuery* query);
    // The effective feature limit (after the merge of the layer's query, the
    // scale test and the component's limit).
    int effectiveLimit(CVxlLayer* layer, IOruQuery* query);

    // Read state (for tests).
    const COruUString& getLayerID() const { return m_layerId; }
    CVxlLayer* getLayer() const { return m_layer; }
    CVxlLayer* getTargetLayer() const { return m_targetLayer; }
    CVxlSpatialQuery* getQuery() const { return m_query; }
    CVxlWorkspaces* getWorkspaces() const { return m_workspaces; }
    int getFeatureLimit() const { return m_featureLimit; }
    int getBeginRecord() const { return m_beginRecord; }
    int getQSFeatureLimit() const { return m_qsFeatureLimit; }
    int getFeatureWidth() const { return m_featureWidth; }
    int getFeatureHeight() const { return m_featureHeight; }
    double getFeatureDPI() const { return m_featureDPI; }
    bool getGeometry() const { return m_geometry; }
    bool getAttributes() const { return m_attributes; }
    bool getEnvelope() const { return m_envelope; }
    bool getGlobalEnvelope() const { return m_globalEnvelope; }
    bool getCompact() const { return m_compact; }
    bool getCheckEsc() const { return m_checkEsc; }
    bool getSkipFeatures() const { return m_skipFeatures; }
    bool getUseServiceDatum() const { return m_useServiceDatum; }
    const COruUString& getOutputMode() const { return m_outputMode; }

  private:
    // Sets the error text from the catalogue and logs it at ERROR; false.
    bool fail(const char* key, const COruUString* first = nullptr,
              const COruUString* second = nullptr);
    // The request's data-object query with the layer's own query merged in
    // (its spatial filters carried into the request's filter coordinate
    // system); null with the error text set when they cannot be combined.
    IOruQuery* makeQuery(CVxlLayer* layer);
    // Merges the stored query of `layer` into `query`; false with the error
    // text set when the request's query cannot be restricted by it.
    bool mergeLayerQuery(CVxlLayer* layer, IOruQuery* query, IOruFeatureClass* featureClass);
    // Builds the buffer polygon around the features the query selects in
    // `featureClass` (in the query's feature coordinate system); null when
    // none results. `noCursor` is set when the search gave no cursor.
    IOruPolygon* buildBufferPolygon(IOruFeatureClass* featureClass, IOruQuery* query,
                                    int fallbackUnits, bool& noCursor);

    COruUString m_layerId;
    CVxlLayer* m_layer = nullptr;
    CVxlWorkspaces* m_workspaces = nullptr;
    CVxlBuffer* m_buffer = nullptr;
    CVxlLayer* m_targetLayer = nullptr;
    CVxlSpatialQuery* m_query = nullptr;
    FSService* m_service = nullptr;
    IOruComponentStatus* m_status = nullptr;
    int32_t m_featureLimit = -1;
    int32_t m_beginRecord = 0;
    int32_t m_qsFeatureLimit = -1;
    bool m_geometry = true;
    bool m_attributes = true;
    bool m_envelope = false;
    bool m_globalEnvelope = false;
    bool m_compact = false;
    bool m_checkEsc = false;
    bool m_skipFeatures = false;
    bool m_useServiceDatum = false;
    COruUString m_outputMode;
    COruUString m_error;
    COruUString m_returnedError;
    icu::Locale* m_locale = nullptr;
    // The formatter of the output locale (the default one without), made
    // when an answer first writes numbers as text.
    icu::NumberFormat* numberFormat();
    icu::NumberFormat* m_numberFormat = nullptr;
    COruUString m_cSeparator;
    COruUString m_tSeparator;
    int32_t m_featureWidth = -1;
    int32_t m_featureHeight = -1;
    double m_featureDPI = -1.0;
    int32_t m_removeWhiteSpace;
    bool m_answered = false;
};

// The scale test's helpers.
// Map units per pixel of the answer's coordinate system at the client's
// picture size, or -1.0 when no extent is known.
double reCalcPixSize(CVxlLayer* layer, IOruSpatialQuery* query, int width, int height);
// Widens the envelope to the picture's proportions (null: nothing).
void reaspect(IOruEnvelope* envelope, int width, int height);
// A new polygon of the envelope's rectangle (one reference for the caller).
IOruPolygon* calcEnvelopePolygon(IOruEnvelope* envelope);
// A new envelope around the query's filter geometries, or null.
IOruEnvelope* getQueryExtent(IOruSpatialQuery* query);
// A number format of `locale` (the default locale when null) that writes no
// grouping and at most 25 fraction digits; null when ICU makes none.
icu::NumberFormat* fsCreateNumberFormat(const icu::Locale* locale);

#pragma once

// One named map-document service: a map document opened in a map server
// of the engine, its layout and data frames, the fixed part of its
// ENVIRONMENT answer and the request settings of the component.

#include "OruObjectImpl.h"
#include "VMContext.h"

class CFormatter;
class IOruServerOutputStream;
class IVxlConfig;
class IVxlDocument;
class VMDataframeCollection;
class VMLayout;

class VMService : public TOruObject<IOruObject>, public VMContext {
  public:
    VMService(const COruUString& name, IOruComponentStatus* status);
    ~VMService() override;
    IOruObject* clone() const override { return nullptr; }

    bool read(IVxlConfig* config);
    bool init(const COruUString& path);
    bool CheckAndRepair();
    void Clear();
    void process(IVxlDocument* doc, IOruServerOutputStream* output, CFormatter* formatter,
                 COruUString& capabilities, COruUString& coordSeparator,
                 COruUString& tupleSeparator);
    COruUString& getError() { return m_lastError; }
    void setAllowResponsePath(bool allow) { m_responsePathAllowed = allow; }
    void setForbiddenLayoutTypes(COruUStringArray* types);
    void setForbiddenImageTypes(COruUStringArray* types);
    void setFeatureLimit(int limit) { m_featureLimit = limit; }
    void setConnectionCheckInterval(int interval) { m_connectionCheckInterval = interval; }
    void setDisableGeometry(int mode) { m_disableGeometry = mode; }
    void setLegendLibrary(const COruUString& path) { m_legendLibrary = path; }
    // The document path (a file the service wrote itself when `ownsDocument`).
    const COruUString& getDocumentPath() const { return m_documentPath; }
    bool ownsDocument() const { return m_ownsDocument; }

  private:
    bool processGetServiceInfo(IVxlDocument* doc, IOruServerOutputStream* output,
                               CFormatter* formatter, COruUString& capabilities);
    COruUString m_name;
    COruUString m_documentPath;
    bool m_ownsDocument = false;
    VMDataframeCollection* m_dataframes = nullptr;
    VMLayout* m_layout = nullptr;
    COruUString m_environment;
    COruUString m_lastError;
    bool m_responsePathAllowed = true;
    COruUStringArray m_forbiddenLayoutList;
    COruUStringArray m_forbiddenImageList;
    int m_featureLimit = -1;
    int m_connectionCheckInterval = 300;
    int m_disableGeometry = 0;
    COruUString m_legendLibrary;
};

#pragma once

#include "COruUString.h"
#include "OruObjectImpl.h"

#include <unicode/uversion.h>

U_NAMESPACE_BEGIN
class NumberFormat;
U_NAMESPACE_END

class COruObjectDictionary;
class CVxlServiceShell;
class COruObjectList;
class IOruComponentStatus;
class IOruServerController;
class IOruServerOutputStream;
class IVxlDocument;
class IVxlEnvironment;
class IVxlGetExtract;
class IVxlGetServiceInfo;
class IVxlMap;
class IVxlProperties;
class LayerCollectionES;
class PropertiesES;
class ZipOutput;

enum { ORU_IID_REQUESTES = 2003 };

// One extract request from the parsed VelXML document to the written
// response; also a configured service: the object of an ADDSERVICE or
// CHANGESERVICE is what the component keeps under the service's name, and a
// later GET_EXTRACT or GET_SERVICE_INFO reads the configuration from it.
//
// Kinds: 0 GET_EXTRACT (answer EXTRACT with ENVELOPE and OUTPUT), 1
// GET_SERVICE_INFO (SERVICEINFO), 2 ADDSERVICE, CHANGESERVICE and
// REMOVESERVICE (OK).
class RequestES : public TOruObject<IOruObject, ORU_IID_REQUESTES>, public COruAllocated {
  public:
    enum Kind { kExtract = 0, kServiceInfo = 1, kAdministration = 2 };

    // Holds a reference to the controller and the archive writer; the status
    // goes to the properties.
    RequestES(IOruServerController* controller, ZipOutput* output, IOruComponentStatus* status);
    ~RequestES() override;
    // Shares the properties, layers, archive writer and controller; copies
    // the kind, dynamic flag and dpi.
    RequestES(const RequestES& other);
    // Also shares the environment and copies the response-path permission
    // and the size limit.
    RequestES& operator=(const RequestES& other);
    IOruObject* clone() const override { return new RequestES(*this); }

    // With a reference added, or null.
    PropertiesES* getProperties();
    LayerCollectionES* getLayerCollection();
    COruObjectList* getWorkspaces();

    void setLocale(const COruUString& language, const COruUString& country,
                   const COruUString& variant);
    void setCapabilities(const COruUString& capabilities, const COruUString& forbiddenTypes);
    void setAllowResponsePath(int allow) { m_allowResponsePath = allow ? 1 : 0; }
    // Bytes; 0 or less: no limit.
    void setSizeLimit(int limit) { m_sizeLimit = limit; }
    int getSizeLimit() const { return m_sizeLimit; }
    int getKind() const { return m_kind; }
    int isDynamic() const { return m_dynamic; }
    double getDPI() const { return m_dpi; }
    UChar getCSeparator() const { return m_cSeparator; }
    UChar getTSeparator() const { return m_tSeparator; }
    const COruUString& getOutputPath() const { return m_outputPath; }
    const COruUString& getBaseUrl() const { return m_baseUrl; }

    // 1 when the document is of a kind the service handles, else 0; 0 also
    // for an administration command that could not be carried out (its
    // service could not be put in the table).
    int parse(IVxlDocument* document, COruUString& serviceName, CVxlServiceShell* services);
    // Writes the whole response; 1.
    int process(IOruServerOutputStream* out, COruUString& serviceName, CVxlServiceShell* services);

    // Appends the error response (VELXML, RESPONSE, an ERROR naming the
    // machine, process and thread, with the message escaped).
    static void printRequestError(COruUString& text, const COruUString& message);
    // Appends the short error response (an ERROR without attributes).
    static void printShortError(COruUString& text, const COruUString& message);

  private:
    // ADDSERVICE, CHANGESERVICE and REMOVESERVICE: 1 when done.
    int serviceParser(IVxlDocument* document, CVxlServiceShell* services);
    int parseMap(IVxlMap* map, COruObjectDictionary* services);
    int parseGetExtract(IVxlGetExtract* extract, RequestES* service,
                        COruObjectDictionary* services);
    int parseVxl(COruObjectList* workspaces, IVxlProperties* properties, COruObjectList* layers,
                 RequestES* service, COruObjectDictionary* services);
    int parseOutput(IVxlProperties* properties, bool fromService);
    int parseServiceInfo(IVxlGetServiceInfo* info);
    void addRequest(RequestES& service);
    int processRequest(icu::NumberFormat* format);
    void outputLayerInfoRequest(COruUString& text, RequestES* service, icu::NumberFormat* format);
    void outputExtract(COruUString& text, icu::NumberFormat* format);
    void setError(const char* key, const COruUString* argument = nullptr);

    PropertiesES* m_properties;
    LayerCollectionES* m_layers;
    ZipOutput* m_output;
    COruUString m_baseUrl;
    COruUString m_outputPath;
    int m_kind = kExtract;
    IVxlEnvironment* m_environment = nullptr;
    IOruServerController* m_controller;
    int m_renderer = 1, m_extensions = 1, m_envelope = 1, m_fields = 1;
    int m_dynamic = 0;
    COruUString m_language, m_country, m_variant;
    COruUString m_capabilities;
    COruUString m_forbiddenTypes;
    double m_dpi = 96.0;
    COruObjectList* m_dynamicWorkspaces = nullptr;
    COruUString m_error;
    UChar m_cSeparator = 0, m_tSeparator = 0;
    int m_allowResponsePath = 0;
    int m_sizeLimit = -1;
    // The request's own archive name and URL (when the host lets requests
    // name their output).
    COruUString m_requestName;
    COruUString m_requestUrl;
    // Set by parse when the document gives something the request cannot use.
    const char* m_parseErrorKey = nullptr;
};

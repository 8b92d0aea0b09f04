#pragma once

#include <unicode/locid.h>
#include <unicode/numfmt.h>

#include <vector>

#include "COruUString.h"
#include "OruObjectImpl.h"
#include "Output.h"

class COruObjectDictionary;
class CVxlServiceShell;
class COruObjectList;
class CVxlWorkspaces;
class Display;
class GetRasterInfo;
class IMapLayer;
class IOruServerOutputStream;
class IVxlConfig;
class IVxlDocument;
class IVxlEnvironment;
class IVxlImage;
class IVxlMap;
class IVxlProperties;
class LayerCollection;
class Properties;
class ResourceDispenser;

enum { ORU_IID_REQUEST = 2004 };

// The image service's view of one parsed VelXML document: a map request, a
// service information request, an administration command or a raster
// information request, merged with the stored service it addresses. A
// request that defines a service is itself the stored service.
class Request : public TOruObject<IOruObject, ORU_IID_REQUEST>, public COruAllocated {
  public:
    enum Kind { kImage = 0, kServiceInfo = 1, kAdministration = 2, kRasterInfo = 6 };

    // Holds one reference to each.
    Request(Display* display, ResourceDispenser* resources);
    ~Request() override;
    // Shares the layers, properties, workspaces, registry and raster
    // information; copies the settings; starts with empty texts.
    Request(const Request& other);
    Request& operator=(const Request&) = delete;
    IOruObject* clone() const override { return new Request(*this); }

    void setLocale(const COruUString& language, const COruUString& country,
                   const COruUString& variant);
    void setCapabilities(const COruUString& text) { m_capabilities = text; }
    void setAllowResponsePath(int allow) { m_allowResponsePath = allow; }
    void setImageFeatureLimit(int limit) { m_imageFeatureLimit = limit; }
    void setForbiddenImageTypes(const COruUString& types) { m_forbiddenTypes = types; }

    // With a reference added.
    Properties* getProperties();
    LayerCollection* getLayerCollection();

    // Reads the document; 1 when read, 0 with the error text set.
    int parse(IVxlDocument* document, COruUString& serviceName, CVxlServiceShell* services);
    // Answers the request on `out` (errors included); always 1.
    int process(IOruServerOutputStream* out, COruUString& serviceName, CVxlServiceShell* services);
    // Fills what this image request leaves open from its service.
    void addRequest(Request& service);

    const COruUString& getErrorText() const { return m_error; }
    int getKind() const { return m_kind; }
    UChar getCSeparator() const { return m_cSeparator; }
    UChar getTSeparator() const { return m_tSeparator; }
    int getPixelLimit() const { return m_pixelLimit; }
    double getScreenDPI() const { return m_screenDPI; }
    int isDynamic() const { return m_dynamic; }
    int getAutoResize() const { return m_autoResize; }

    // Appends an error response (VELXML, RESPONSE, ERROR naming machine,
    // process and thread) with the message escaped.
    static void printRequestError(COruUString& response, const COruUString& message);

    // The output state a service definition left (see Output::saveState).
    const Output::State& getOutputState() const { return m_outputState; }

  private:
    int parseServiceCommand(IVxlDocument* document, CVxlServiceShell* services);
    // Reads a service definition into this request (environment, image
    // settings, map); false with the error text set.
    bool readServiceDefinition(const COruUString& name, IVxlConfig* config, IVxlImage* image);
    int parseMap(IVxlMap* map, Request* service, COruObjectDictionary* dictionary);
    int parseImage(IVxlDocument* document, Request* service);
    int parseServiceInfo(IVxlDocument* document);
    int parseRasterInfo(IVxlDocument* document, Request* service);
    // The merge of workspaces, properties and layers with a service (or none).
    int merge(IVxlProperties* properties, COruObjectList* workspaces, COruObjectList* layers,
              Request* service);
    void readWorkspaces(COruObjectList* workspaces);
    // The directories of the service definition's workspace elements: the
    // only places its symbol pictures (and its requests') may come from.
    void readImageDirectories(COruObjectList* workspaces);
    IMapLayer* createLayer(const COruUString& type);
    void setError(const char* key, const COruUString* arg = nullptr);

    // Processing (the response).
    void makeNumberFormat();
    int processImage(COruUString& response, COruUString& log, IOruServerOutputStream* out,
                     Request* service, const COruUString& serviceName);
    int processRequest(const icu::Locale& locale, bool draw);
    void passLocaleToSymbols(const icu::Locale& locale, double factor, double second);
    void passLocale(IOruObject* renderer, const icu::Locale& locale, double factor, double second);
    int processOutput(COruUString& response, IOruServerOutputStream* out, COruUString& log);
    int outputLayerInfoRequest(COruUString& response, Request* service, icu::NumberFormat* format);
    void generateExtent(COruUString& response, icu::NumberFormat* format);
    void generateScale(COruUString& response, icu::NumberFormat* format);
    void generateLayerList(COruUString& list);
    int generateLegend(IOruServerOutputStream* out, Output* output, int outputMethod,
                       COruUString& response, COruUString& log);
    int generateSeparateImages(IOruServerOutputStream* out, Output* output, int outputMethod,
                               COruUString& response, COruUString& log);
    // Before buffer `index` is written: unless the request asks for a
    // transparent background (its transparent colour is the background)
    // in an image type that keeps it, the buffer is laid over the
    // background colour, so partly covered pixels show that colour beneath.
    void layOverBackground(int index, const Output* output);
    // Writes text to the stream as UTF-8 and notes that the response began.
    void writeOut(IOruServerOutputStream* out, const COruUString& text);
    icu::Locale locale() const;

    COruObjectDictionary* m_imageWorkspaces;
    CVxlWorkspaces* m_workspaces = nullptr;
    Properties* m_properties;
    LayerCollection* m_layers;
    ResourceDispenser* m_resources;
    Display* m_display;
    IVxlEnvironment* m_environment = nullptr;
    int m_pixelLimit = 2250000;
    COruUString m_outputDir, m_outputUrl, m_imageType;
    int m_kind = kImage;
    int m_serviceLayersFirst = 1;
    int m_dynamic = 0;
    int m_infoRenderer = 1, m_infoExtensions = 1, m_infoEnvelope = 1, m_infoFields = 1;
    int m_infoAcetates = 0, m_infoRelativeScale = 0;
    COruUString m_processingError;
    int m_showLayers = 0;
    int m_strict = 0;
    int m_useServiceDatum = 0;
    int m_returnScale = 0;
    GetRasterInfo* m_rasterInfo = nullptr;
    std::vector<COruUString> m_imageDirectories;
    COruUString m_language, m_country, m_variant;
    COruUString m_capabilities;
    double m_screenDPI = 96.0;
    double m_baseDPI = 96.0;
    int m_autoResize = 0;
    icu::NumberFormat* m_format = nullptr;
    COruUString m_error;
    UChar m_cSeparator = 0, m_tSeparator = 0;
    int m_allowResponsePath = 0;
    COruUString m_forbiddenTypes;
    int m_imageFeatureLimit = -1;
    Output::State m_outputState;
    // Set while a response is under way on a stream (stream method): what
    // has gone out already, so that an error keeps the document whole.
    // The element whose opening tag has gone out on the stream and whose
    // closing tag has not (OUTPUT, LEGEND or LAYERIMAGE), or null.
    bool m_begun = false;
    const char16_t* m_openElement = nullptr;
    bool m_imageOpen = false;
};

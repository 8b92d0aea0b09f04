#pragma once

// Test kit of the geocoding service: a styles directory with the service's
// styles and the matching engine's US rules, geocoding indexes over the
// census streets of Meagher County built by the real kellindxb, map
// configurations over them, a request proxy for the component in process,
// and a reader of GEOCODE answers.

#include <map>
#include <string>
#include <vector>

#include "COruUString.h"
#include "IOruComponentStatus.h"
#include "IOruCoreProxy.h"
#include "IOruServerOutputStream.h"
#include "OruObjectImpl.h"

namespace gctest {

std::string env(const char* name);
// The census street fixture's directory (meagher_streets.*).
std::string fixtures();

// A fresh directory below /tmp, removed with everything in it at the end.
class Dir {
  public:
    Dir();
    ~Dir();
    Dir(const Dir&) = delete;
    Dir& operator=(const Dir&) = delete;
    const std::string& path() const { return m_path; }
    std::string file(const std::string& name) const { return m_path + "/" + name; }
    void write(const std::string& name, const std::string& text) const;

  private:
    std::string m_path;
};

// Copies the service's styles and the matching engine's rules into
// `directory` (made with its parents); false when a file cannot be copied.
bool copyStyles(const std::string& directory);

// Builds the indexes of the census streets with style us_streets into
// `indexDirectory` (made) by running kellindxb; false with its output in
// `log` when it fails.
bool buildIndexes(const std::string& indexDirectory, std::string& log);

// The GCFIELD entries binding the us_streets style to the census fields.
extern const char* const kGcFields;

// A streets layer over the census fixture in workspace "census".
std::string streetsLayer(const std::string& id, const std::string& name = "Streets",
                         const std::string& styleAttributes = "",
                         const std::string& style = "us_streets");
// A MAP over the census workspace with its index directory, the PROPERTIES
// children given and the layers given.
std::string censusMap(const std::string& indexDirectory, const std::string& layers,
                      const std::string& properties = "<MAPUNITS units=\"decimal_degrees\" />",
                      const std::string& workspaceAttributes = "");
std::string velxml(const std::string& inner);
// An administration command (ADDSERVICE, CHANGESERVICE ...) with a CONFIG.
std::string serviceCommand(const std::string& command, const std::string& name,
                           const std::string& map, const std::string& environment = "");
// A GET_GEOCODE request for the layer with the STREET and ZONE tags.
std::string geocodeRequest(const std::string& layerId, const std::string& street,
                           const std::string& zone, const std::string& attributes = "");

// One FEATURE of a GEOCODE answer.
struct Candidate {
    int featureId = 0;
    int score = -1;
    std::string address;
    double x = 0, y = 0;
    bool hasPoint = false;
};
struct Answer {
    std::vector<Candidate> candidates;
    int count = -1; // GCCOUNT; -1 when absent
    std::string error;
};
Answer readAnswer(const std::string& body);

// The response stream kept in memory.
class MemoryOutput : public TOruObject<IOruServerOutputStream>, public COruAllocated {
  public:
    int write(const COruString& text) override;
    int write(const char* text) override;
    int write(const void* bytes, unsigned long length) override;
    int finish() override;
    std::string text;
    int finished = 0;
};

class Status : public TOruObject<IOruComponentStatus>, public COruAllocated {
  public:
    int isInterrupted() override { return interrupted; }
    void setInterruptCallBack(IOruComponentInterruptCallBack*) override {}
    int interrupted = 0;
};

// The host's view of one request.
class Proxy : public TOruObject<IOruCoreProxy>, public COruAllocated {
  public:
    Proxy(const std::string& request, const std::string& service);
    ~Proxy() override;
    IOruServerRequestStream* getInputStream() override;
    IOruServerOutputStream* getOutputStream() override;
    void getCapabilities(COruUString& capabilities) override;
    int getUserName(COruUString&) override { return 0; }
    int getPassword(COruUString&) override { return 0; }
    int getRole(COruUString&) override { return 0; }
    int getSetting(const char* key, COruUString& value) override;
    int getLocale(COruUString& language, COruUString& country, COruUString& variant) override;
    int getServiceName(COruUString& name) override;

    std::map<std::string, std::string> settings;
    std::string capabilities = "<CAPABILITIES forbidden=\"\" />";
    std::string language, country;
    TOruRef<MemoryOutput> output;

  private:
    std::string m_request;
    std::string m_service;
};

} // namespace gctest

#pragma once

#include <map>
#include <mutex>
#include <string>
#include <vector>

// What the host reads of a VelXML request before handing it on: whether it
// is an administration command (ADDSERVICE, CHANGESERVICE, REMOVESERVICE),
// and which service it names.
struct HostRequestInfo {
    bool wellFormed = false;
    std::string error; // why the text is not usable XML
    bool admin = false;
    std::string command; // upper case: "ADDSERVICE" ...
    std::string name;    // the command's service name
};
HostRequestInfo hostClassifyRequest(const std::string& body);
// True when `name` can name a service and its file: letters, digits, '_',
// '-', '.' and blanks, not starting with '.', at most 128 bytes.
bool hostIsServiceName(const std::string& name);
// The answer of a component was a success (a RESPONSE holding OK).
bool hostResponseIsOk(const std::string& response);
// The command of an administration document turned into ADDSERVICE (a
// CHANGESERVICE replayed at start defines the service anew). False when
// the text cannot be rewritten.
bool hostAsAddService(const std::string& body, std::string& out);

// The services defined by administration requests: which component holds
// each, and their definitions kept as files "<services>/<component>/<name>.xml"
// (written atomically), replayed when the host starts.
class HostServices {
  public:
    explicit HostServices(const std::string& folder);

    // The component holding the service (empty when none).
    std::string componentOf(const std::string& service);
    void set(const std::string& service, const std::string& component);
    void remove(const std::string& service);

    // Writes the definition; false with `error` set.
    bool store(const std::string& component, const std::string& service,
               const std::string& document, std::string& error);
    // Removes the definition's file (nothing when there is none).
    bool erase(const std::string& component, const std::string& service, std::string& error);
    // The stored definition of a service (false when none).
    bool load(const std::string& component, const std::string& service, std::string& document);
    // The stored service names of a component, sorted.
    std::vector<std::string> stored(const std::string& component);

  private:
    std::string fileOf(const std::string& component, const std::string& service) const;

    std::string m_folder;
    std::mutex m_mutex;
    std::map<std::string, std::string> m_owner; // service -> component
};

#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "COruUString.h"
#include "HostSharedObject.h"
#include "IOruComponentStatus.h"
#include "IOruCoreProxy.h"
#include "IOruServerComponentParameters.h"
#include "IOruServerController.h"
#include "IOruServerOutputStream.h"
#include "IOruServerRequestStream.h"
#include "OruObjectImpl.h"

class HostLog;
class OruSharedLib;
XERCES_CPP_NAMESPACE_BEGIN
class DOMElement;
XERCES_CPP_NAMESPACE_END
struct HostComponentConfig;
struct HostConfig;
struct HostJob;

// The host's controller, shared by every component object of the process
// (used by several worker threads at once; it keeps no state that changes
// but its reference count, which is atomic).
class HostController : public HostSharedObject<IOruServerController>, public COruAllocated {
  public:
    HostController(const HostConfig& config, HostLog& log);

    // "SHAPEWORKSPACE": a shapefile workspace over the element's "directory"
    // (relative paths from the configuration's directory; inside a
    // configured DATA root when any is configured), named by "name", its
    // dBASE texts in "codepage". "IMAGEWORKSPACE": a raster workspace of the
    // GDAL source (libkellgdal, loaded by name) over the element's
    // "directory", checked the same way; its datasets are files of that
    // directory only. "ZELWORKSPACE": an engine workspace of the engine
    // feature data source (libkellzel, loaded by name) over the element's
    // "server", "instance" and "database", connected as "user" with
    // "password"; only instances the configuration allows (ENGINE elements,
    // else this machine's). Other kinds are not available in this host.
    IOruWorkspace* createWorkspace(const COruUString& tagName,
                                   XERCES_CPP_NAMESPACE::DOMNode* element) override;
    void getInstallPath(COruUString& path) override;

    // True when `directory` (absolute, resolved) lies inside a data root or
    // no root is configured.
    bool isAllowedDirectory(const std::string& directory) const;
    // True when engine workspaces may name this server and instance.
    bool isAllowedEngine(const std::string& server, const std::string& instance) const;

  private:
    IOruWorkspace* createImageWorkspace(const std::string& name, const COruUString& directory);
    IOruWorkspace* createEngineWorkspace(XERCES_CPP_NAMESPACE::DOMElement* element);
    // A library of the installation loaded by name (it stays loaded), or
    // false.
    bool loadSource(const std::string& library, OruSharedLib& source);

    const HostConfig& m_config;
    HostLog& m_log;
    std::vector<std::string> m_roots; // resolved
};

// A component's configured parameters (read-only; shared by its workers,
// which take references from their own threads).
class HostParameters : public HostSharedObject<IOruServerComponentParameters>,
                       public COruAllocated {
  public:
    explicit HostParameters(const HostComponentConfig& config);
    int getValue(const char* key, COruUString& value) override;
    COruString getName() override;

  private:
    const HostComponentConfig& m_config;
};

// The request text of one job.
class HostRequestStream : public IOruServerRequestStream, public COruAllocated {
  public:
    explicit HostRequestStream(std::shared_ptr<HostJob> job) : m_job(std::move(job)) {}
    void addRef() override { ++m_count; }
    void release() override {
        if (--m_count == 0)
            delete this;
    }
    const char* getText() override;

  private:
    std::shared_ptr<HostJob> m_job;
    int m_count = 1;
};

// The response stream of one job.
class HostOutputStream : public TOruObject<IOruServerOutputStream>, public COruAllocated {
  public:
    explicit HostOutputStream(std::shared_ptr<HostJob> job) : m_job(std::move(job)) {}
    int write(const COruString& text) override;
    int write(const char* text) override;
    int write(const void* bytes, unsigned long length) override;
    int finish() override;

  private:
    std::shared_ptr<HostJob> m_job;
};

// Everything the host knows of one request.
class HostProxy : public TOruObject<IOruCoreProxy>, public COruAllocated {
  public:
    HostProxy(std::shared_ptr<HostJob> job, const HostComponentConfig& component,
              const std::string& capabilities);
    ~HostProxy() override;

    IOruServerRequestStream* getInputStream() override;
    IOruServerOutputStream* getOutputStream() override;
    void getCapabilities(COruUString& capabilities) override;
    // The user who sent the request; 0 when it is anonymous (and for the
    // role, when the user has none).
    int getUserName(COruUString& name) override;
    int getPassword(COruUString& password) override;
    int getRole(COruUString& role) override;
    int getSetting(const char* key, COruUString& value) override;
    int getLocale(COruUString& language, COruUString& country, COruUString& variant) override {
        return 0;
    }
    int getServiceName(COruUString& name) override;

  private:
    std::shared_ptr<HostJob> m_job;
    const HostComponentConfig& m_component;
    const std::string& m_capabilities;
    HostRequestStream* m_input;
    HostOutputStream* m_output;
};

// The status of one worker thread: the job it runs and the component's
// interrupt callback.
class HostStatus : public TOruObject<IOruComponentStatus>, public COruAllocated {
  public:
    int isInterrupted() override;
    void setInterruptCallBack(IOruComponentInterruptCallBack* callBack) override;

    void setJob(std::shared_ptr<HostJob> job);
    // Marks `job` abandoned; when it is the running one, the component's
    // callback is called (from the caller's thread).
    void interrupt(const std::shared_ptr<HostJob>& job);

  private:
    std::mutex m_mutex;
    std::shared_ptr<HostJob> m_job;
    IOruComponentInterruptCallBack* m_callBack = nullptr;
};

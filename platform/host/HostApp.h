#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "HostConfig.h"

class HostAuth;
struct HostCredentials;
class HostComponent;
class HostController;
class HostLog;
class HostServices;
struct HostJob;

// An answer of the host to one request: the HTTP status (200 for every
// VelXML answer of a component) and the response text.
struct HostAnswer {
    int status = 200;
    std::string body;
    std::string challenge; // the WWW-Authenticate header of a 401 answer
};

// The host process without its front ends: the configuration, the log, the
// controller, the components with their workers and the services defined by
// administration requests. The command line and the HTTP server hand it
// request texts.
class HostApp {
  public:
    HostApp();
    ~HostApp();
    HostApp(const HostApp&) = delete;
    HostApp& operator=(const HostApp&) = delete;

    // Reads the configuration, starts the log, the frameworks, the
    // components and replays the stored services. False with `error` set.
    bool start(const std::string& configPath, std::string& error);
    // Stops the components and releases everything (also run by the
    // destructor).
    void stop();

    const HostConfig& config() const { return m_config; }
    HostLog& log() { return *m_log; }

    // Answers one request text. `serviceName` is the service the request
    // addresses (may be empty), `component` a component asked for by name
    // (may be empty: the service's, else the first configured one).
    // `adminPath`: the request came over the administration path, the only
    // one that takes ADDSERVICE, CHANGESERVICE and REMOVESERVICE.
    // `clientGone` (may be empty) tells whether the client has gone away.
    // `user` (null: anonymous) is who sent a service request.
    HostAnswer handle(const std::string& body, const std::string& serviceName,
                      const std::string& component, bool adminPath,
                      const std::function<bool()>& clientGone,
                      const HostCredentials* user = nullptr);
    // The users of the configuration (after start).
    HostAuth& auth() { return *m_auth; }

    // The host's own error answer: a VelXML ERROR element with the message
    // (escaped).
    static std::string errorResponse(const std::string& message);

  private:
    HostComponent* findComponent(const std::string& name);
    HostAnswer handleAdmin(const std::string& body, const std::string& command,
                           const std::string& service, const std::string& componentName,
                           const std::function<bool()>& clientGone);
    // Runs `body` on one worker of `component` and waits for the answer.
    std::shared_ptr<HostJob> runOn(HostComponent* component, int worker, const std::string& body,
                                   const std::string& serviceName,
                                   const std::function<bool()>& clientGone);
    // Waits for the job, interrupting it when the client goes or its time
    // runs out; false when it did not come back in time.
    bool await(HostComponent* component, const std::shared_ptr<HostJob>& job,
               const std::function<bool()>& clientGone);
    HostAnswer answerOf(const std::shared_ptr<HostJob>& job, bool returned);
    std::shared_ptr<HostJob> newJob(const std::string& body, const std::string& serviceName);
    // Sends the command to every worker; the number that answered OK.
    int onEveryWorker(HostComponent* component, const std::string& body, const std::string& service,
                      std::string* firstResponse);
    void replayServices();

    HostConfig m_config;
    HostLog* m_log = nullptr;
    HostController* m_controller = nullptr;
    HostServices* m_services = nullptr;
    std::unique_ptr<HostAuth> m_auth;
    std::vector<std::unique_ptr<HostComponent>> m_components;
    std::mutex m_adminMutex; // one administration command at a time
    bool m_xercesUp = false;
    bool m_frameworksUp = false;
};

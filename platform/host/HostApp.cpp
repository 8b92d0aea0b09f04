/*
 * Runs the host's life cycle and carries each request from its text to an answer. start brings up
 * the XML parser, log, frameworks, controller and components in that order, then replays the
 * stored services; stop takes them down with the components first. handle sorts a request: a
 * service request becomes a HostJob submitted to one component and awaited, while an
 * administration request goes to handleAdmin, which sends it to the workers one by one. The
 * registry and the stored definitions in m_services decide which component owns a service, and
 * m_adminMutex keeps two administration commands from mixing their steps.
 */
#include "HostApp.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <strings.h>
#include <sys/stat.h>

#include <xercesc/util/PlatformUtils.hpp>

#include "COruUString.h"
#include "HostComponent.h"
#include "HostJob.h"
#include "HostLog.h"
#include "HostObjects.h"
#include "HostServices.h"
#include "HostXml.h"
#include "kellinit.h"
#include "kellthread.h"

HostApp::HostApp() = default;

HostApp::~HostApp() {
    stop();
}

namespace {

// Escapes in a single pass over the input, so the ampersands it inserts are not escaped again: a<b
// & c becomes a&lt;b &amp; c.
std::string hostAppEscape(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        case '\'':
            out += "&apos;";
            break;
        default:
            out += c;
        }
    }
    return out;
}

// Creates the last path element only, so the parent folder must exist already. EEXIST is also
// reported when a plain file has that name, which is why the result is checked with stat before
// the path counts as a directory.
bool hostAppMakeDir(const std::string& dir) {
    if (mkdir(dir.c_str(), 0750) != 0 && errno != EEXIST)
        return false;
    struct stat st;
    return stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

} // namespace

std::string HostApp::errorResponse(const std::string& message) {
    COruUString machine;
    getCompName(machine);
    // The fixed buffer holds only the opening tag with the machine name and the ids. The message
    // is appended as a string afterwards, so its length is not bound by the 512 bytes.
    char head[512];
    std::snprintf(head, sizeof head, "<ERROR machine=\"%s\" processid=\"%d\" threadid=\"%lu\">",
                  hostAppEscape(machine.toUTF8()).c_str(), getProcessID(), getThreadID());
    return std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<VELXML version=\"1.1\">\r\n"
                       "<RESPONSE>\r\n") +
           head + hostAppEscape(message) + "</ERROR>\r\n</RESPONSE>\r\n</VELXML>\r\n";
}

// Each failure returns at once and leaves what was already built in place. The members and the two
// "up" flags record how far it came, and stop, called by the owner or the destructor, undoes just
// those steps.
bool HostApp::start(const std::string& configPath, std::string& error) {
    try {
        xercesc::XMLPlatformUtils::Initialize();
        m_xercesUp = true;
    } catch (...) {
        error = "the XML parser cannot be started";
        return false;
    }
    if (!m_config.load(configPath, error))
        return false;
    HostLog::Bounds bounds;
    bounds.maxBytes = m_config.logMaxBytes;
    bounds.maxAgeSeconds = m_config.logMaxAgeSeconds;
    bounds.keep = m_config.logKeep;
    m_log = new HostLog(m_config.logFile, m_config.logLevels, bounds);
    // A log file that cannot be opened does not end the start: the log object stays in use and the
    // host goes on.
    if (!m_log->isOpen())
        m_log->line(1,
                    "cannot open the log file " + m_config.logFile + "; logging to standard error");
    OruFrameworksInit(m_log);
    m_frameworksUp = true;

    if (!hostAppMakeDir(m_config.outputDir)) {
        error = "cannot use the output directory " + m_config.outputDir;
        return false;
    }
    if (!hostAppMakeDir(m_config.servicesDir)) {
        error = "cannot use the services folder " + m_config.servicesDir;
        return false;
    }
    m_controller = new HostController(m_config, *m_log);
    m_services = new HostServices(m_config.servicesDir);
    m_auth = std::make_unique<HostAuth>(m_config);
    // One kept answer room a worker.
    std::size_t workers = 0;
    // A configured count below one is counted as one here, so components set to 4 and 0 workers
    // give 5 kept rooms. The number is set before the first component starts its workers.
    for (const HostComponentConfig& c : m_config.components)
        workers += static_cast<std::size_t>(std::max(c.workers, 1));
    HostAnswerRoom::setKept(workers);
    for (const HostComponentConfig& c : m_config.components) {
        auto component = std::make_unique<HostComponent>(c, m_controller, m_config.capabilities,
                                                         m_config.installPath, *m_log);
        // The component joins m_components only after it has started. One that fails is destroyed
        // by its unique_ptr on return, and stop never sees it.
        if (!component->start(error))
            return false;
        m_log->line(0, "component " + c.name + " started with " + std::to_string(c.workers) +
                           " worker(s)");
        m_components.push_back(std::move(component));
    }
    // The replay sends jobs to workers, so it needs all components running, and it fills the
    // registry that handle asks for a service's owner.
    replayServices();
    return true;
}

// May run more than once, as when the destructor follows an explicit call: each step clears its
// pointer or flag. The order matters, because the components were given the controller and the log
// and must be gone before either is released.
void HostApp::stop() {
    for (auto& c : m_components)
        c->stop();
    m_components.clear();
    delete m_services;
    m_services = nullptr;
    if (m_controller) {
        m_controller->release();
        m_controller = nullptr;
    }
    if (m_frameworksUp) {
        // Releases the log (the frameworks hold it) and unloads the libraries.
        OruFrameworksFree();
        m_frameworksUp = false;
    }
    if (m_log) {
        // This gives up the host's own hold on the log, separate from the one the frameworks had.
        m_log->release();
        m_log = nullptr;
    }
    if (m_xercesUp) {
        // Xerces objects must be destroyed before Terminate, so the kept parsers go first.
        hostxml::dropKeptParsers();
        xercesc::XMLPlatformUtils::Terminate();
        m_xercesUp = false;
    }
}

// Names are compared without regard to case, so "Main" finds "main"; the first match in
// configuration order wins. The pointer stays owned by m_components and is valid until stop.
HostComponent* HostApp::findComponent(const std::string& name) {
    for (auto& c : m_components)
        if (strcasecmp(c->config().name.c_str(), name.c_str()) == 0)
            return c.get();
    return nullptr;
}

// The deadline counts from here, so time spent waiting for a free worker uses it up too. A timeout
// of zero or less means no deadline. The job is shared because a worker may still hold it after
// the waiting side has given up.
std::shared_ptr<HostJob> HostApp::newJob(const std::string& body, const std::string& serviceName) {
    auto job = std::make_shared<HostJob>();
    job->body = body;
    job->serviceName = serviceName;
    if (m_config.requestTimeoutSeconds > 0) {
        job->hasDeadline = true;
        job->deadline =
            HostJob::Clock::now() + std::chrono::seconds(m_config.requestTimeoutSeconds);
    }
    return job;
}

// Wakes at least every 100 ms, since a client that leaves cannot signal the job itself. True means
// that the job finished. With a request timeout of 30 seconds, a job that never returns is given
// up just after 40 seconds, counted from its creation.
bool HostApp::await(HostComponent* component, const std::shared_ptr<HostJob>& job,
                    const std::function<bool()>& clientGone) {
    // After its time ran out a request gets this long to notice and answer.
    const auto grace = std::chrono::seconds(10);
    bool told = false;
    for (;;) {
        if (job->waitUntil(HostJob::Clock::now() + std::chrono::milliseconds(100)))
            return true;
        // The component is told once at most, however many rounds follow. After that the loop
        // keeps waiting, so that an interrupted job can still come back with an answer of its own.
        if (!told && ((clientGone && clientGone()) || job->isInterrupted())) {
            told = true;
            component->interrupt(job);
        }
        if (job->hasDeadline && HostJob::Clock::now() > job->deadline + grace)
            return false;
        if (!job->hasDeadline && told && clientGone && clientGone()) {
            // Nobody waits for the answer any more; the worker finishes alone.
            return false;
        }
    }
}

// A negative worker number lets the component choose; any other number addresses that worker. The
// result of await is dropped here, so callers must ask job->isDone() before they read the
// response.
std::shared_ptr<HostJob> HostApp::runOn(HostComponent* component, int worker,
                                        const std::string& body, const std::string& serviceName,
                                        const std::function<bool()>& clientGone) {
    auto job = newJob(body, serviceName);
    if (worker < 0)
        component->submit(job);
    else
        component->submitTo(worker, job);
    await(component, job, clientGone);
    return job;
}

// The order of the tests counts: a job that did not return may still be in a worker's hands, so
// its response is not touched. A text that is not empty goes out with status 200 even if it
// reports an error of the component.
HostAnswer HostApp::answerOf(const std::shared_ptr<HostJob>& job, bool returned) {
    HostAnswer answer;
    if (!returned) {
        answer.status = 503;
        answer.body = errorResponse("The request did not finish in time and was abandoned.");
        return answer;
    }
    if (job->overflowed()) {
        answer.status = 500;
        answer.body = errorResponse("The response is larger than the host accepts.");
        return answer;
    }
    answer.body = job->takeResponse();
    if (answer.body.empty()) {
        // An empty response after an interruption gives 503, and without one 500, so a caller can
        // tell a request cut short from a component that stayed silent.
        answer.status = job->interrupted.load() ? 503 : 500;
        answer.body =
            errorResponse(job->interrupted.load() ? "The request was interrupted."
                                                  : "The component gave no answer to the request.");
    }
    return answer;
}

HostAnswer HostApp::handle(const std::string& body, const std::string& serviceName,
                           const std::string& componentName, bool adminPath,
                           const std::function<bool()>& clientGone, const HostCredentials* user) {
    HostAnswer answer;
    HostRequestInfo info = hostClassifyRequest(body);
    if (!info.wellFormed) {
        answer.status = 400;
        answer.body = errorResponse("The request is not well-formed VelXML: " + info.error);
        return answer;
    }
    // Both mismatches are refused: an administration command on the ordinary path gets 403, and a
    // service request on the administration path gets 400.
    if (info.admin != adminPath) {
        answer.status = info.admin ? 403 : 400;
        answer.body = errorResponse(
            info.admin ? "Administration requests are accepted only on the administration path."
                       : "Only administration requests are accepted on the administration path.");
        return answer;
    }
    if (info.admin)
        return handleAdmin(body, info.command, info.name, componentName, clientGone);

    // A registered service goes to its owner even when the caller named another component. The
    // caller's name counts only for a service without an owner, and the first configured component
    // is the last resort.
    std::string owner = m_services->componentOf(serviceName);
    HostComponent* component = nullptr;
    if (!owner.empty())
        component = findComponent(owner);
    else if (!componentName.empty())
        component = findComponent(componentName);
    else
        component = m_components.empty() ? nullptr : m_components.front().get();
    if (!component) {
        answer.status = 404;
        answer.body = errorResponse("No component named " + componentName + " is configured.");
        return answer;
    }
    auto job = newJob(body, serviceName);
    // The credentials are copied into the job, which can outlive this call and the caller's object
    // when the wait is given up.
    if (user)
        job->user = *user;
    component->submit(job);
    bool returned = await(component, job, clientGone);
    return answerOf(job, returned);
}

// Goes through the workers one after another, each with a new job and so a full timeout of its
// own. No clientGone is passed, so a client that leaves halfway does not interrupt the round and
// leave the workers with different definitions.
int HostApp::onEveryWorker(HostComponent* component, const std::string& body,
                           const std::string& service, std::string* firstResponse) {
    int ok = 0;
    for (int i = 0; i < component->workerCount(); ++i) {
        auto job = runOn(component, i, body, service, nullptr);
        // The response is read only from a finished job; an abandoned one stands as an empty text.
        // The answer of worker 0 speaks for all of them in firstResponse.
        std::string response = job->isDone() ? job->response() : std::string();
        if (i == 0 && firstResponse)
            *firstResponse = response;
        if (hostResponseIsOk(response))
            ++ok;
    }
    return ok;
}

HostAnswer HostApp::handleAdmin(const std::string& body, const std::string& command,
                                const std::string& service, const std::string& componentName,
                                const std::function<bool()>& clientGone) {
    // Held until the command has run on all workers and the store and registry are updated, so a
    // second command waits for the whole of the first and sees its outcome.
    std::lock_guard<std::mutex> lock(m_adminMutex);
    HostAnswer answer;
    bool isAdd = command == "ADDSERVICE";
    bool isChange = command == "CHANGESERVICE";
    bool isRemove = command == "REMOVESERVICE";
    std::string owner = m_services->componentOf(service);
    HostComponent* component = nullptr;
    if (!componentName.empty()) {
        component = findComponent(componentName);
        if (!component) {
            answer.status = 404;
            answer.body = errorResponse("No component named " + componentName + " is configured.");
            return answer;
        }
        // A service belongs to one component at a time. Naming a different one is a conflict
        // rather than a move, and nothing has been sent to a worker yet.
        if (!owner.empty() && strcasecmp(owner.c_str(), component->config().name.c_str()) != 0) {
            answer.status = 409;
            answer.body = errorResponse("The service " + service + " belongs to the component " +
                                        owner + ".");
            return answer;
        }
    } else if (!owner.empty()) {
        component = findComponent(owner);
    } else {
        component = m_components.empty() ? nullptr : m_components.front().get();
    }
    if (!component) {
        answer.status = 500;
        answer.body = errorResponse("No component can take the command.");
        return answer;
    }
    if (!isAdd && !isChange && !isRemove) {
        // An unknown command: the component's parser answers it.
        auto job = runOn(component, 0, body, service, clientGone);
        return answerOf(job, job->isDone());
    }
    // The name is used by the store and is put unescaped into the REMOVESERVICE text further down,
    // so its characters are checked before either happens.
    if (!hostIsServiceName(service)) {
        answer.status = 400;
        answer.body = errorResponse("The service name \"" + service +
                                    "\" cannot be used: letters, digits, '_', '-', '.' and "
                                    "blanks only, not starting with '.'.");
        return answer;
    }
    const std::string& cname = component->config().name;
    int workers = component->workerCount();
    std::string first;

    if (isRemove) {
        onEveryWorker(component, body, service, &first);
        std::string error;
        // The stored definition goes before the registry entry. If it cannot be erased, the
        // registry keeps the service and the client gets the error instead of the worker's answer.
        if (!m_services->erase(cname, service, error)) {
            m_log->line(1, error);
            answer.status = 500;
            answer.body = errorResponse(error);
            return answer;
        }
        m_services->remove(service);
        answer.body = first.empty() ? errorResponse("The component gave no answer.") : first;
        return answer;
    }

    std::string stored;
    // What is kept is an ADDSERVICE text even when the command was a CHANGESERVICE, because
    // replayServices accepts no other command.
    if (!hostAsAddService(body, stored)) {
        answer.status = 400;
        answer.body = errorResponse("The service definition cannot be read.");
        return answer;
    }
    int ok = onEveryWorker(component, body, service, &first);
    // With 4 workers, 4 OKs lead to storing the definition, 0 returns worker 0's refusal, and 1 to
    // 3 fall through to the removal below. The registry is set only after the store succeeded, so
    // it does not name a service that the next start could not replay.
    if (ok == workers) {
        std::string error;
        if (m_services->store(cname, service, stored, error)) {
            m_services->set(service, cname);
            m_log->line(16, "service " + service + " defined in component " + cname);
            answer.body = first;
            return answer;
        }
        m_log->line(1, error);
        first = errorResponse("The service " + service + " cannot be kept: " + error);
    } else if (ok == 0) {
        // Refused everywhere: nothing changed (the component's answer says why).
        answer.body = first.empty() ? errorResponse("The component gave no answer.") : first;
        return answer;
    } else {
        first = errorResponse("The service " + service +
                              " could not be defined on every worker; it is removed.");
    }
    // Workers disagree or the definition cannot be kept: the service goes.
    std::string remove = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><VELXML version=\"1.1\">"
                         "<ADMIN><REMOVESERVICE name=\"" +
                         service + "\"/></ADMIN></VELXML>";
    // The removal goes to all workers, including those that refused the definition, and neither
    // its count nor an erase error is looked at. The client gets the earlier failure held in
    // `first`.
    onEveryWorker(component, remove, service, nullptr);
    std::string ignored;
    m_services->erase(cname, service, ignored);
    m_services->remove(service);
    answer.status = 500;
    answer.body = first;
    return answer;
}

// A bad entry is logged or passed over and the next one tried, so one stored service cannot stop
// the host from starting.
void HostApp::replayServices() {
    for (auto& c : m_components) {
        const std::string& cname = c->config().name;
        for (const std::string& name : m_services->stored(cname)) {
            std::string document;
            if (!m_services->load(cname, name, document))
                continue;
            HostRequestInfo info = hostClassifyRequest(document);
            // The name inside the text must equal the name it is stored under, or the workers
            // would define one service while the registry listed another.
            if (!info.wellFormed || !info.admin || info.command != "ADDSERVICE" ||
                info.name != name) {
                m_log->line(1, "the stored service " + name + " of " + cname +
                                   " is not a service definition; it is skipped");
                continue;
            }
            // When two components have the same service stored, the one configured first keeps it.
            if (!m_services->componentOf(name).empty()) {
                m_log->line(1, "the stored service " + name + " of " + cname +
                                   " is also defined elsewhere; it is skipped");
                continue;
            }
            int ok = onEveryWorker(c.get(), document, name, nullptr);
            // The service is registered only if every worker took it. Otherwise its stored text
            // stays where it is, and the next start tries it again.
            if (ok == c->workerCount()) {
                m_services->set(name, cname);
                m_log->line(0, "service " + name + " restored in component " + cname);
            } else {
                m_log->line(1, "the stored service " + name + " of " + cname +
                                   " could not be restored");
            }
        }
    }
}

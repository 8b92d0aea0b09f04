/*
 * Loads a component's library, runs one thread per worker, and hands jobs to those threads. A job
 * comes in through the shared queue or a worker's own queue, is taken in `run`, passed to the
 * component object through a proxy, and completed there. One mutex guards both kinds of queue, the
 * idle stack and the stopping flag, so the check for work and the decision to sleep are one step.
 * `start` returns once each worker has reported its initialisation; `stop` joins the threads
 * before it frees what they use.
 */
#include "HostComponent.h"

#include <sys/stat.h>

#include <algorithm>

#include "COruUString.h"
#include "HostConfig.h"
#include "HostJob.h"
#include "HostLog.h"
#include "HostObjects.h"
#include "IOruServerComponent.h"
#include "OruObjectImpl.h"

// The thread holds a raw pointer to its Worker, so a Worker may be destroyed only after that
// thread has been joined.
struct HostComponent::Worker {
    int index = 0;
    std::thread thread;
    HostStatus* status = nullptr;
    std::deque<std::shared_ptr<HostJob>> own; // administration for this worker
    std::condition_variable wake;             // signalled when taken off the idle stack
    // Set by `wakeIdle` alone. The wait tests it, so a spurious wake-up does not look like a job.
    bool woken = false;
    // Start-up handshake.
    bool ready = false;
    // `ok` and `error` mean something only once `ready` is true; the three are written together
    // under the mutex.
    bool ok = false;
    std::string error;
};

HostComponent::HostComponent(const HostComponentConfig& config, HostController* controller,
                             const std::string& capabilities, const std::string& installPath,
                             HostLog& log)
    : m_config(config), m_controller(controller), m_capabilities(capabilities),
      m_installPath(installPath), m_log(log) {
    m_controller->addRef();
    m_parameters = new HostParameters(config);
}

// The threads use the parameters and the controller until they are joined, so both are released
// after `stop`. The controller reference given back here is the one taken in the constructor.
HostComponent::~HostComponent() {
    stop();
    m_parameters->release();
    m_controller->release();
}

namespace {

// Follows symbolic links; a directory of that name does not count.
bool hostComponentIsFile(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

} // namespace

// With the install path /opt/kell/bin, "libkellmapsvc.so" is looked for as
// /opt/kell/bin/libkellmapsvc.so, then as /opt/kell/bin/../lib/libkellmapsvc.so. A name holding a
// slash is returned untested, so a wrong path shows up only when the load fails.
std::string HostComponent::findLibrary() const {
    const std::string& lib = m_config.library;
    if (lib.find('/') != std::string::npos)
        return lib;
    // A bare name: beside the install path, then in the installation's lib
    // folder, else as the loader finds it.
    for (const std::string& dir : {m_installPath, m_installPath + "/../lib"}) {
        std::string candidate = dir + "/" + lib;
        if (hostComponentIsFile(candidate))
            return candidate;
    }
    return lib;
}

bool HostComponent::start(std::string& error) {
    std::string path = findLibrary();
    COruUString upath;
    upath.setUTF8String(path.c_str());
    if (!m_library.loadLib(upath, 0)) {
        error = "the component " + m_config.name + " cannot load its library " + path;
        return false;
    }
    m_entry = m_library.getProcAddr(ORU_CREATE_SERVER_COMPONENT_ENTRY);
    if (!m_entry) {
        error = "the library " + path + " exports no " ORU_CREATE_SERVER_COMPONENT_ENTRY;
        return false;
    }
    // Cleared before any thread exists; a flag left from an earlier `stop` would end the new
    // workers at once.
    m_stopping = false;
    for (int i = 0; i < m_config.workers; ++i) {
        auto worker = std::make_unique<Worker>();
        worker->index = i;
        worker->status = new HostStatus();
        m_workers.push_back(std::move(worker));
    }
    // Threads start once the vector is complete. The pointer passed stays valid if the vector
    // moves, since each Worker is allocated on its own.
    for (auto& w : m_workers)
        w->thread = std::thread(&HostComponent::run, this, w.get());
    // Every object must be initialised before the component serves.
    bool ok = true;
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        // Waits for every worker even after one has failed, and keeps the first error in worker
        // order.
        for (auto& w : m_workers) {
            m_cv.wait(lock, [&] { return w->ready; });
            if (!w->ok && ok) {
                ok = false;
                error = w->error;
            }
        }
    }
    // The workers that did initialise are already waiting for jobs; `stop` ends them and empties
    // the list.
    if (!ok)
        stop();
    return ok;
}

void HostComponent::stop() {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stopping = true;
        // The stack holds plain pointers to workers about to be destroyed. A worker that wakes and
        // no longer finds itself there simply goes on.
        m_idle.clear();
        for (auto& w : m_workers)
            w->wake.notify_all();
    }
    m_cv.notify_all();
    for (auto& w : m_workers) {
        if (w->thread.joinable())
            w->thread.join();
        // Released only after the join, because the component was given this status and the thread
        // sets its job there.
        w->status->release();
    }
    m_workers.clear();
    // Jobs nobody will run are completed empty: their waiters answer.
    std::deque<std::shared_ptr<HostJob>> left;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        left.swap(m_queue);
    }
    for (auto& job : left)
        job->complete();
}

void HostComponent::submit(const std::shared_ptr<HostJob>& job) {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Before a start, or after a failed one, there are no workers. The job is still completed,
        // so that whoever waits for it is not left hanging.
        if (m_stopping || m_workers.empty()) {
            job->complete();
            return;
        }
        m_queue.push_back(job);
        if (!m_idle.empty())
            wakeIdle(m_idle.back());
    }
}

// Takes an idle worker off the stack and wakes it (under the mutex).
void HostComponent::wakeIdle(Worker* worker) {
    // A worker that is not on the stack is busy. It needs no signal, since it looks at both queues
    // under the mutex before it sleeps.
    auto it = std::find(m_idle.begin(), m_idle.end(), worker);
    if (it == m_idle.end())
        return;
    m_idle.erase(it);
    worker->woken = true;
    worker->wake.notify_one();
}

void HostComponent::submitTo(int index, const std::shared_ptr<HostJob>& job) {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_stopping || index < 0 || index >= static_cast<int>(m_workers.size())) {
            job->complete();
            return;
        }
        Worker* worker = m_workers[static_cast<std::size_t>(index)].get();
        worker->own.push_back(job);
        wakeIdle(worker);
    }
}

// No record is kept here of which worker took a job, so each status is offered it.
void HostComponent::interrupt(const std::shared_ptr<HostJob>& job) {
    job->interrupted.store(true);
    std::lock_guard<std::mutex> lock(m_mutex);
    for (auto& w : m_workers)
        w->status->interrupt(job);
}

void HostComponent::run(Worker* worker) {
    // Runs on the worker's own thread, so each worker calls the library's entry for an object of
    // its own.
    auto create = reinterpret_cast<OruCreateServerComponentProc>(m_entry);
    TOruRef<IOruServerComponent> component(create ? create() : nullptr);
    bool ok = false;
    std::string error;
    if (!component) {
        error = "the component " + m_config.name + " could not be created";
    } else if (component->initialize(m_controller, m_parameters) != 1) {
        error = "the component " + m_config.name + " refused its configuration";
    } else {
        ok = true;
    }
    if (!ok)
        component.reset();
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        worker->ready = true;
        worker->ok = ok;
        worker->error = error;
    }
    m_cv.notify_all();
    if (!ok)
        return;

    component->start(worker->status);
    for (;;) {
        std::shared_ptr<HostJob> job;
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            // Tested again after each wake-up: a worker just finishing a job may take the new one
            // before the woken worker gets the mutex, and the woken one then goes back on the
            // stack.
            while (!m_stopping && worker->own.empty() && m_queue.empty()) {
                m_idle.push_back(worker);
                worker->woken = false;
                worker->wake.wait(lock, [&] { return worker->woken || m_stopping; });
                if (!worker->woken) {
                    // Stopping: off the stack, if still on it.
                    auto it = std::find(m_idle.begin(), m_idle.end(), worker);
                    if (it != m_idle.end())
                        m_idle.erase(it);
                }
            }
            // The worker's own queue comes first and is emptied even while stopping. Jobs in the
            // shared queue are no longer taken then; `stop` completes them.
            if (!worker->own.empty()) {
                job = worker->own.front();
                worker->own.pop_front();
            } else if (m_stopping) {
                break;
            } else {
                job = m_queue.front();
                m_queue.pop_front();
            }
        }
        // The status names the job only while it is being worked on. A job interrupted while
        // queued skips the component but is completed all the same.
        worker->status->setJob(job);
        if (!job->isInterrupted()) {
            TOruRef<HostProxy> proxy(new HostProxy(job, m_config, m_capabilities));
            component->process(proxy.get());
        }
        worker->status->setJob(nullptr);
        job->complete();
    }
    component->stop();
    component.reset();
    // Administration jobs queued for this worker after the stop are answered.
    std::deque<std::shared_ptr<HostJob>> left;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        left.swap(worker->own);
    }
    for (auto& job : left)
        job->complete();
}

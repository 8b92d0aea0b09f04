#pragma once

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "OruSharedLib.h"

class HostController;
class HostLog;
class HostParameters;
class HostStatus;
class IOruServerComponent;
struct HostComponentConfig;
struct HostJob;

// One configured component: its library and its worker threads. Each worker
// owns one component object, made, initialised, started, used and stopped on
// that worker's thread; a worker runs one request at a time. Requests go to
// whichever worker is free; administration requests go to one chosen
// worker (the services of every object are kept alike by sending the same
// command to each).
class HostComponent {
  public:
    HostComponent(const HostComponentConfig& config, HostController* controller,
                  const std::string& capabilities, const std::string& installPath, HostLog& log);
    ~HostComponent();
    HostComponent(const HostComponent&) = delete;
    HostComponent& operator=(const HostComponent&) = delete;

    // Loads the library and starts the workers; false with `error` set when
    // the library or its entry cannot be found or a component object cannot
    // be initialised (no worker is left running then).
    bool start(std::string& error);
    // Stops and releases every component object, then the workers end.
    void stop();

    const HostComponentConfig& config() const { return m_config; }
    int workerCount() const { return static_cast<int>(m_workers.size()); }

    // Queues the job for any worker.
    void submit(const std::shared_ptr<HostJob>& job);
    // Queues the job for worker `index` only.
    void submitTo(int index, const std::shared_ptr<HostJob>& job);
    // Marks the job abandoned; the worker running it is told.
    void interrupt(const std::shared_ptr<HostJob>& job);

  private:
    struct Worker;
    void run(Worker* worker);
    std::string findLibrary() const;

    const HostComponentConfig& m_config;
    HostController* m_controller;
    HostParameters* m_parameters = nullptr;
    const std::string& m_capabilities;
    std::string m_installPath;
    [[maybe_unused]] HostLog& m_log; // the host's log, kept for the component's lifetime
    OruSharedLib m_library;
    void* m_entry = nullptr;

    std::mutex m_mutex;
    std::condition_variable m_cv;
    std::deque<std::shared_ptr<HostJob>> m_queue; // for any worker
    std::vector<std::unique_ptr<Worker>> m_workers;
    // Workers waiting for a job, the one that went idle last at the end: a
    // job wakes that one alone (its memory is the likeliest still in the
    // processor's caches) instead of every waiting worker.
    std::vector<Worker*> m_idle;
    void wakeIdle(Worker* worker);
    bool m_stopping = false;
};

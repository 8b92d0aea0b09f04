/*
 * Gives components their view of the host: workspaces, parameters, the request and response
 * streams, the caller's credentials and the interrupt state. The controller checks a workspace
 * element against the configured data roots or engine instances before it creates anything, and
 * loads the image and engine sources from shared libraries on demand. The proxy and its streams
 * pass calls on to one shared HostJob, so what a component writes lands in that job's response.
 * The status object is told which job is current, so that an interrupt reaches the component only
 * while it works on that job.
 */
#include "HostObjects.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include "COruString.h"
#include "CShpWorkspaceImpl.h"
#include "HostConfig.h"
#include "HostJob.h"
#include "HostLog.h"
#include "HostXml.h"
#include "OruSharedLib.h"

// ---- HostController --------------------------------------------------------

HostController::HostController(const HostConfig& config, HostLog& log)
    : m_config(config), m_log(log) {
    // The roots are resolved once, here, so that later comparisons are between paths free of links
    // and "..". A root created after this point is not picked up.
    for (const std::string& root : config.dataRoots) {
        char resolved[PATH_MAX];
        if (realpath(root.c_str(), resolved))
            m_roots.push_back(resolved);
        else
            m_log.line(2, "the data root " + root + " does not exist; nothing is read from it");
    }
}

// Expects a path already resolved by realpath, since it compares text only. The first test looks
// at the configured list, not the resolved one: with no roots configured every directory is
// allowed, but with roots configured of which none exists, every directory is refused.
bool HostController::isAllowedDirectory(const std::string& directory) const {
    if (m_config.dataRoots.empty())
        return true;
    for (const std::string& root : m_roots) {
        if (directory == root)
            return true;
        // The slash keeps the match to whole path components: the root /data admits /data/maps but
        // not /database. The root "/" is left as it is, because "//" would match no resolved path.
        std::string prefix = root == "/" ? root : root + "/";
        if (directory.compare(0, prefix.size(), prefix) == 0)
            return true;
    }
    return false;
}

IOruWorkspace* HostController::createWorkspace(const COruUString& tagName,
                                               XERCES_CPP_NAMESPACE::DOMNode* node) {
    // Null or a node that is not an element gives no workspace; the cast below relies on this
    // test.
    if (!node || node->getNodeType() != XERCES_CPP_NAMESPACE::DOMNode::ELEMENT_NODE)
        return nullptr;
    auto* element = static_cast<XERCES_CPP_NAMESPACE::DOMElement*>(node);
    icu::UnicodeString tag(tagName);
    if (tag.caseCompare(icu::UnicodeString(u"ZELWORKSPACE"), U_FOLD_CASE_DEFAULT) == 0)
        return createEngineWorkspace(element);
    const bool image =
        tag.caseCompare(icu::UnicodeString(u"IMAGEWORKSPACE"), U_FOLD_CASE_DEFAULT) == 0;
    if (!image &&
        tag.caseCompare(icu::UnicodeString(u"SHAPEWORKSPACE"), U_FOLD_CASE_DEFAULT) != 0) {
        m_log.line(2, "workspaces of the kind " + tagName.toUTF8() +
                          " are not available in this host");
        return nullptr;
    }
    std::string name, directory, codePage;
    hostxml::attribute(element, "name", name);
    hostxml::attribute(element, "directory", directory);
    hostxml::attribute(element, "codepage", codePage);
    if (directory.empty())
        return nullptr;
    std::string full = m_config.resolve(directory);
    char resolved[PATH_MAX];
    struct stat st;
    // Links and ".." are resolved before the roots are checked; otherwise a path that begins
    // inside a root could lead out of it.
    if (!realpath(full.c_str(), resolved) || stat(resolved, &st) != 0 || !S_ISDIR(st.st_mode)) {
        m_log.line(1, "the workspace " + name +
                          " names a directory that does not exist: " + directory);
        return nullptr;
    }
    if (!isAllowedDirectory(resolved)) {
        m_log.line(1, "the workspace " + name +
                          " names a directory outside the data roots: " + directory);
        return nullptr;
    }
    COruUString uname, udirectory, ucodePage;
    uname.setUTF8String(name.c_str());
    // Passes on the resolved path, so the workspace gets the very directory that was checked and
    // not the text of the request.
    udirectory.setUTF8String(resolved);
    if (image)
        return createImageWorkspace(name, udirectory);
    ucodePage.setUTF8String(codePage.c_str());
    return new CShpWorkspaceImpl(uname, udirectory, ucodePage, 0, 0);
}

IOruWorkspace* HostController::createImageWorkspace(const std::string& name,
                                                    const COruUString& directory) {
    // The GDAL raster source, loaded by name (it stays loaded in the
    // utility library's registry); its workspace reads files of the
    // directory only, whatever dataset names a request gives.
    OruSharedLib source;
    if (!loadSource("libkellgdal.so", source)) {
        m_log.line(1, "the image workspace " + name + " needs libkellgdal.so, which did not load");
        return nullptr;
    }
    using Factory = IOruWorkspace* (*)(const char16_t*);
    // Looked up by its plain name, so the library has to export it with C linkage and with exactly
    // the signature of Factory: the cast checks neither.
    auto factory = reinterpret_cast<Factory>(source.getProcAddr("createDirectoryWorkspace"));
    IOruWorkspace* workspace = factory ? factory(directory.getBuffer()) : nullptr;
    if (!workspace)
        m_log.line(1, "the image workspace " + name + " could not be made");
    return workspace;
}

bool HostController::loadSource(const std::string& name, OruSharedLib& source) {
    // It lies in the library folder beside the host's program folder (the
    // build tree and the installation alike), else where the loader finds it.
    std::string library = name;
    char self[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n > 0) {
        // readlink adds no terminating zero, so the length it returned sets the end of the string.
        std::string program(self, static_cast<std::size_t>(n));
        // A program /opt/app/bin/host looks for /opt/app/bin/../lib/ followed by the library's
        // name. If no such file exists, the bare name is left for the loader's own search.
        std::string beside = program.substr(0, program.find_last_of('/')) + "/../lib/" + library;
        struct stat st;
        if (stat(beside.c_str(), &st) == 0)
            library = beside;
    }
    COruUString ulibrary;
    ulibrary.setUTF8String(library.c_str());
    return source.loadLib(ulibrary, 0) != 0;
}

bool HostController::isAllowedEngine(const std::string& server, const std::string& instance) const {
    // With no engines configured only these three spellings of the local machine pass, with
    // whatever instance. Otherwise server and instance must match the same entry, the server
    // regardless of case and the instance exactly.
    if (m_config.engines.empty())
        return strcasecmp(server.c_str(), "localhost") == 0 || server == "127.0.0.1" ||
               server == "::1";
    for (const auto& e : m_config.engines)
        if (strcasecmp(e.first.c_str(), server.c_str()) == 0 && e.second == instance)
            return true;
    return false;
}

IOruWorkspace* HostController::createEngineWorkspace(XERCES_CPP_NAMESPACE::DOMElement* element) {
    std::string name, server, instance, database, user, password, encrypted, indexDir;
    hostxml::attribute(element, "name", name);
    hostxml::attribute(element, "server", server);
    hostxml::attribute(element, "instance", instance);
    hostxml::attribute(element, "database", database);
    hostxml::attribute(element, "user", user);
    hostxml::attribute(element, "password", password);
    hostxml::attribute(element, "encrypted", encrypted);
    hostxml::attribute(element, "geoindexdir", indexDir);
    // Whatever fails below, the password goes with this frame.
    struct Wipe {
        // A reference, so the destructor overwrites the password string itself on each way out of
        // the function. It is declared after that string and therefore runs before the string is
        // destroyed.
        std::string& s;
        ~Wipe() { std::fill(s.begin(), s.end(), '\0'); }
    } wipe{password};
    if (server.empty() || instance.empty() || user.empty()) {
        m_log.line(1, "the engine workspace " + name + " needs a server, an instance and a user");
        return nullptr;
    }
    // The log names the instance, never the password.
    if (!isAllowedEngine(server, instance)) {
        m_log.line(1, "the engine workspace " + name + " names the engine instance " + instance +
                          " on " + server + ", which this host does not allow");
        return nullptr;
    }
    if (strcasecmp(encrypted.c_str(), "true") == 0) {
        m_log.line(1, "the engine workspace " + name +
                          " gives an encrypted password, which this host does not read");
        return nullptr;
    }
    // The index directory is optional: empty skips the check and is passed on as an empty string.
    // One that is given must exist and lie within the data roots, and is replaced by its resolved
    // path.
    if (!indexDir.empty()) {
        char resolved[PATH_MAX];
        std::string full = m_config.resolve(indexDir);
        if (!realpath(full.c_str(), resolved) || !isAllowedDirectory(resolved)) {
            m_log.line(1, "the engine workspace " + name +
                              " names an index directory outside the data roots");
            return nullptr;
        }
        indexDir = resolved;
    }
    OruSharedLib source;
    if (!loadSource("libkellzel.so", source)) {
        m_log.line(1, "the engine workspace " + name + " needs libkellzel.so, which did not load");
        return nullptr;
    }
    using Factory =
        IOruWorkspace* (*)(const char16_t*, const char16_t*, const char16_t*, const char16_t*,
                           const char16_t*, const char16_t*, const char16_t*);
    auto factory = reinterpret_cast<Factory>(source.getProcAddr("createZelWorkspace"));
    if (!factory) {
        m_log.line(1, "the engine workspace " + name + " could not be made");
        return nullptr;
    }
    COruUString u[7];
    // The order is that of the factory's parameters, and the password has to stay at index 5,
    // where it is removed after the call.
    const std::string* texts[7] = {&name, &server,   &instance, &database,
                                   &user, &password, &indexDir};
    for (int i = 0; i < 7; ++i)
        u[i].setUTF8String(texts[i]->c_str());
    IOruWorkspace* workspace =
        factory(u[0].getBuffer(), u[1].getBuffer(), u[2].getBuffer(), u[3].getBuffer(),
                u[4].getBuffer(), u[5].getBuffer(), u[6].getBuffer());
    u[5].remove();
    if (!workspace)
        m_log.line(1, "the engine workspace " + name + " could not connect to the instance " +
                          instance + " on " + server + " as " + user);
    return workspace;
}

void HostController::getInstallPath(COruUString& path) {
    path.setUTF8String(m_config.installPath.c_str());
}

// ---- HostParameters --------------------------------------------------------

HostParameters::HostParameters(const HostComponentConfig& config) : m_config(config) {}

int HostParameters::getValue(const char* key, COruUString& value) {
    if (!key)
        return 0;
    // The first entry whose name matches regardless of case wins; when none does, the caller's
    // value is left untouched.
    for (const auto& p : m_config.parameters) {
        if (strcasecmp(p.first.c_str(), key) == 0) {
            value.setUTF8String(p.second.c_str());
            return 1;
        }
    }
    return 0;
}

COruString HostParameters::getName() {
    return COruString(m_config.name.c_str());
}

// ---- streams -----------------------------------------------------------------

const char* HostRequestStream::getText() {
    // Points into the job's own body, so it is valid only while the job lives and its body is not
    // changed.
    return m_job->body.c_str();
}

int HostOutputStream::write(const COruString& text) {
    const char* bytes = text;
    if (!bytes)
        return 1;
    // The length ends at the first zero byte; data that may contain zeros has to go through the
    // overload with a length.
    return m_job->write(bytes, std::strlen(bytes)) ? 1 : 0;
}

int HostOutputStream::write(const char* text) {
    if (!text)
        return 1;
    return m_job->write(text, std::strlen(text)) ? 1 : 0;
}

int HostOutputStream::write(const void* bytes, unsigned long length) {
    // Nothing to write counts as success, so 0 is left to mean that the job refused the bytes.
    if (!bytes || length == 0)
        return 1;
    return m_job->write(static_cast<const char*>(bytes), length) ? 1 : 0;
}

int HostOutputStream::finish() {
    // Gives 0 once the worker has returned, and also when the response outgrew its limit.
    return m_job->finish() ? 1 : 0;
}

// ---- HostProxy ---------------------------------------------------------------

HostProxy::HostProxy(std::shared_ptr<HostJob> job, const HostComponentConfig& component,
                     const std::string& capabilities)
    : m_job(std::move(job)), m_component(component), m_capabilities(capabilities),
      m_input(new HostRequestStream(m_job)), m_output(new HostOutputStream(m_job)) {}

HostProxy::~HostProxy() {
    // Gives up only the proxy's own references: a stream the component still holds a reference to
    // outlives the proxy.
    if (m_input)
        m_input->release();
    if (m_output)
        m_output->release();
}

IOruServerRequestStream* HostProxy::getInputStream() {
    // The reference added here belongs to the caller, who has to release it.
    if (m_input)
        m_input->addRef();
    return m_input;
}

IOruServerOutputStream* HostProxy::getOutputStream() {
    if (m_output)
        m_output->addRef();
    return m_output;
}

void HostProxy::getCapabilities(COruUString& capabilities) {
    capabilities.setUTF8String(m_capabilities.c_str());
}

int HostProxy::getSetting(const char* key, COruUString& value) {
    if (!key)
        return 0;
    for (const auto& s : m_component.settings) {
        if (strcasecmp(s.first.c_str(), key) == 0) {
            value.setUTF8String(s.second.c_str());
            return 1;
        }
    }
    return 0;
}

int HostProxy::getUserName(COruUString& name) {
    // For an anonymous request the result is 0 and the name is not touched.
    if (!m_job->user.known)
        return 0;
    name.setUTF8String(m_job->user.name.c_str());
    return 1;
}

int HostProxy::getPassword(COruUString& password) {
    if (!m_job->user.known)
        return 0;
    password.setUTF8String(m_job->user.password.c_str());
    return 1;
}

int HostProxy::getRole(COruUString& role) {
    // A known user without a role is reported like an unknown one.
    if (!m_job->user.known || m_job->user.role.empty())
        return 0;
    role.setUTF8String(m_job->user.role.c_str());
    return 1;
}

int HostProxy::getServiceName(COruUString& name) {
    // Set even when no service is addressed, so the caller's string is then emptied as well as 0
    // returned.
    name.setUTF8String(m_job->serviceName.c_str());
    return m_job->serviceName.empty() ? 0 : 1;
}

// ---- HostStatus --------------------------------------------------------------

int HostStatus::isInterrupted() {
    std::shared_ptr<HostJob> job;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // The copied pointer keeps the job alive after the lock is released, even if setJob
        // replaces it meanwhile. Without a current job the answer is 0.
        job = m_job;
    }
    return job && job->isInterrupted() ? 1 : 0;
}

void HostStatus::setInterruptCallBack(IOruComponentInterruptCallBack* callBack) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_callBack = callBack;
}

void HostStatus::setJob(std::shared_ptr<HostJob> job) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_job = std::move(job);
}

void HostStatus::interrupt(const std::shared_ptr<HostJob>& job) {
    // Set before the comparison, so that a job this status does not currently hold is still marked
    // as interrupted.
    job->interrupted.store(true);
    std::lock_guard<std::mutex> lock(m_mutex);
    // The comparison keeps a late interrupt for an earlier job from stopping the one now running.
    // The call back runs with the mutex held, which keeps the job from being changed meanwhile; it
    // must therefore not call this object's methods, which take the same mutex.
    if (m_job == job && m_callBack)
        m_callBack->Interrupt();
}

/*
 * Keeps a table of output entries and works out the file path and URL of each image. Setters store
 * what a caller names; generateNextName fills the other entries from their directory and base URL,
 * the cleaned name parts, the process, the thread and a counter. getName and getUrl put the
 * current extension on when they are read, so a later setExt also shows in names already made. The
 * counter is shared by the whole process under a mutex, while the table itself has no lock.
 */
#include "OutputNameManager.h"

#include <mutex>

#include "kellfilertns.h"
#include "kellthread.h"

namespace {

// Built on first use, which the language makes thread-safe, so it is ready even for a caller that
// runs during static initialization.
std::mutex& outputNameCounterMutex() {
    static std::mutex m;
    return m;
}
int g_outputNameCounter = 0;

// A name part without path separators or other characters that a file name
// should not carry.
void outputNameCleanPart(COruUString& part) {
    for (int32_t i = 0; i < part.length(); ++i) {
        UChar c = part.charAt(i);
        // A part "a/b:c" becomes "a_b_c", so a service name cannot add a directory level to a
        // generated path.
        if (c == u'/' || c == u'\\' || c < 0x20 || c == u':')
            part.setCharAt(i, u'_');
    }
}

} // namespace

// Indexes 0 and 1 are valid from the start, so the first addNameInfo returns 2.
OutputNameManager::OutputNameManager() : m_entries(2) {}

int OutputNameManager::addNameInfo() {
    m_entries.emplace_back();
    return getCount() - 1;
}

// Only shrinks: a negative count, or one not below the current size, changes nothing. Kept entries
// retain their names and flags.
void OutputNameManager::resetNames(int count) {
    if (count >= 0 && count < getCount())
        m_entries.resize(static_cast<size_t>(count));
}

int OutputNameManager::setName(int index, const COruUString& path) {
    if (!valid(index))
        return 0;
    Entry& e = m_entries[static_cast<size_t>(index)];
    e.path = path;
    e.path.correctPath();
    int32_t slash = e.path.lastIndexOf(u'/');
    // A corrected path "out/map.png" also sets the directory to "out"; a bare "map.png" leaves the
    // entry's directory alone.
    if (slash >= 0) {
        COruUString dir;
        e.path.extract(0, slash, dir);
        e.dir = dir;
    }
    e.named = true;
    return 1;
}

// Sets the flag as setName does, so an unforced generateNextName leaves both URL and path as they
// are.
int OutputNameManager::setUrl(int index, const COruUString& url) {
    if (!valid(index))
        return 0;
    m_entries[static_cast<size_t>(index)].url = url;
    m_entries[static_cast<size_t>(index)].named = true;
    return 1;
}

// The indexed entry takes the directory even when named; `all` spreads it only to entries without
// the flag. Paths already made do not change until the next generated name.
int OutputNameManager::setDir(int index, const COruUString& dir, bool all) {
    if (!valid(index))
        return 0;
    COruUString corrected(dir);
    corrected.correctPath();
    m_entries[static_cast<size_t>(index)].dir = corrected;
    if (all)
        for (Entry& e : m_entries)
            if (!e.named)
                e.dir = corrected;
    return 1;
}

int OutputNameManager::setBaseUrl(int index, const COruUString& url, bool all) {
    if (!valid(index))
        return 0;
    m_entries[static_cast<size_t>(index)].baseUrl = url;
    if (all)
        for (Entry& e : m_entries)
            if (!e.named)
                e.baseUrl = url;
    return 1;
}

void OutputNameManager::replaceExtension(const COruUString& in, const COruUString& ext,
                                         COruUString& out) {
    // The extension must bring its own point. With ".png", "a.b/map.gif" becomes "a.b/map.png" and
    // "a.b/map" becomes "a.b/map.png" too, its only point lying before the slash.
    out = in;
    int32_t dot = out.lastIndexOf(u'.');
    int32_t slash = out.lastIndexOf(u'/');
    // Only a point of the last path component starts an extension.
    if (dot >= 0 && dot > slash)
        out.truncate(dot);
    out.append(ext);
}

int OutputNameManager::getName(int index, COruUString& out) const {
    if (!valid(index))
        return 0;
    replaceExtension(m_entries[static_cast<size_t>(index)].path, m_ext, out);
    return 1;
}

int OutputNameManager::getUrl(int index, COruUString& out) const {
    if (!valid(index))
        return 0;
    replaceExtension(m_entries[static_cast<size_t>(index)].url, m_ext, out);
    return 1;
}

int OutputNameManager::getDir(int index, COruUString& out) const {
    if (!valid(index))
        return 0;
    out = m_entries[static_cast<size_t>(index)].dir;
    return 1;
}

int OutputNameManager::isSet(int index) const {
    return valid(index) && m_entries[static_cast<size_t>(index)].named ? 1 : 0;
}

// Clears only the flag; path and URL stay until generateNextName replaces them.
int OutputNameManager::reset(int index) {
    if (!valid(index))
        return 0;
    m_entries[static_cast<size_t>(index)].named = false;
    return 1;
}

void OutputNameManager::setNameComponents(const COruUString& first, const COruUString& second) {
    m_first = first;
    m_second = second;
    outputNameCleanPart(m_first);
    outputNameCleanPart(m_second);
}

// `ok` is not written for a bad index, so look at the result first. Mode 6 is read (4) plus write
// (2); an empty directory is not accessible.
int OutputNameManager::checkPath(int index, bool& ok) const {
    if (!valid(index))
        return 0;
    const COruUString& dir = m_entries[static_cast<size_t>(index)].dir;
    ok = !dir.isEmpty() && veloru_accessFile(dir, 6) == 0;
    return 1;
}

int OutputNameManager::generateNextName(int index, bool force) {
    if (!valid(index))
        return 0;
    Entry& e = m_entries[static_cast<size_t>(index)];
    if (!force && e.named)
        return 1;
    int counter;
    {
        // Reading and advancing under one lock keeps two threads from taking the same number.
        // 999999 is still handed out, and then the counter returns to 0.
        std::lock_guard<std::mutex> lock(outputNameCounterMutex());
        counter = g_outputNameCounter;
        ++g_outputNameCounter;
        if (g_outputNameCounter > 999999)
            g_outputNameCounter = 0;
    }
    // The parts are kept apart by "_", so that no two processes, threads or
    // counters give the same name.
    COruUString name(m_first);
    name.append(u"_");
    name.append(m_second);
    char numbers[96];
    std::snprintf(numbers, sizeof numbers, "_%d_%lu_%d", getProcessID(), getThreadID(), counter);
    name.append(COruUString(numbers));

    // With directory "/out", parts "svc" and "host", process 120, thread 7, counter 4 and
    // extension ".png", the path is "/out/svc_host_120_7_4.png".
    e.path = e.dir;
    if (!e.path.isEmpty() && !e.path.endsWith(COruUString(u"/")))
        e.path.append(u"/");
    e.path.append(name);
    e.path.append(m_ext);
    e.url = e.baseUrl;
    // An empty base URL still gets its slash, whereas an empty directory leaves the path a bare
    // file name.
    if (!e.url.endsWith(COruUString(u"/")))
        e.url.append(u"/");
    e.url.append(name);
    e.url.append(m_ext);
    return 1;
}

COruUString OutputNameManager::cleanPart(const COruUString& part) {
    COruUString clean(part);
    outputNameCleanPart(clean);
    return clean;
}

bool OutputNameManager::isGeneratedName(const std::string& file, const std::string& machine,
                                        const std::string& extension) {
    if (extension.empty() || file.size() <= extension.size() ||
        file.compare(file.size() - extension.size(), extension.size(), extension) != 0)
        return false;
    std::string stem = file.substr(0, file.size() - extension.size());
    // <service>_<machine>_<process>_<thread>_<counter>
    for (int part = 0; part < 3; ++part) {
        // Works from the right because service and machine may contain "_" themselves:
        // "my_svc_host_120_7_4" loses "4", "7" and "120" and leaves "my_svc_host", which must end
        // in "_host".
        const size_t at = stem.rfind('_');
        if (at == std::string::npos || at + 1 == stem.size() ||
            stem.find_first_not_of("0123456789", at + 1) != std::string::npos)
            return false;
        stem.erase(at);
    }
    const std::string tail = "_" + machine;
    // The strict comparison asks for at least one character of service name, so "_host" alone
    // fails.
    return stem.size() > tail.size() &&
           stem.compare(stem.size() - tail.size(), tail.size(), tail) == 0;
}

int OutputNameManager::peekCounter() {
    std::lock_guard<std::mutex> lock(outputNameCounterMutex());
    return g_outputNameCounter;
}

// The value is the next number handed out; one out of range becomes 0.
void OutputNameManager::setCounter(int value) {
    std::lock_guard<std::mutex> lock(outputNameCounterMutex());
    g_outputNameCounter = value < 0 || value > 999999 ? 0 : value;
}

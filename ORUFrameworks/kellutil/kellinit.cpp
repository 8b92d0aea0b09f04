#include "kellinit.h"

#include <dlfcn.h>
#include <signal.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include <unicode/datefmt.h>
#include <unicode/locid.h>
#include <unicode/smpdtfmt.h>

#include "COruErrorHandlerImpl.h"
#include "COruUString.h"
#include "OruMutex.h"
#include "OruSharedLib.h"
#include "bidi.h"
#include "kellenv.h"
#include "kelllog.h"
#include "kellstreamio.h"
#include "kellutil.h"

OruMutex* g_InitMutex = nullptr;
OruMutex* g_envMutex = nullptr;

namespace {

bool g_linkMode = false;

// The SIGPIPE action found at the first start-up, restored at shut-down.
struct sigaction g_oldPipeAction;
bool g_pipeActionSaved = false;

void createMutex(OruMutex*& mutex) {
    if (!mutex)
        mutex = new OruMutex;
}

void destroyMutex(OruMutex*& mutex) {
    delete mutex;
    mutex = nullptr;
}

// A broken pipe must not end the process, and nothing may be formatted or
// written inside a signal handler: the handler only counts the signal (the
// report follows with the next message, veloru_reportBrokenPipes), and the
// write that met the closed pipe or socket fails with EPIPE where its caller
// sees it.
void installSigpipeHandler() {
    struct sigaction handler;
    std::memset(&handler, 0, sizeof handler);
    handler.sa_handler = veloru_SIGPIPE_handler;
    handler.sa_flags = SA_RESTART; // stays installed; interrupted calls resume
    sigemptyset(&handler.sa_mask);
    struct sigaction old;
    if (sigaction(SIGPIPE, &handler, &old) == 0 && !g_pipeActionSaved) {
        g_oldPipeAction = old;
        g_pipeActionSaved = true;
    }
}

void restoreSigpipe() {
    if (g_pipeActionSaved) {
        sigaction(SIGPIPE, &g_oldPipeAction, nullptr);
        g_pipeActionSaved = false;
    } else {
        signal(SIGPIPE, SIG_DFL);
    }
}

icu::DateFormat* makePatternFormat(const COruUString& pattern) {
    UErrorCode status = U_ZERO_ERROR;
    auto* format = new icu::SimpleDateFormat(pattern, icu::Locale::getDefault(), status);
    if (format && U_FAILURE(status)) {
        delete format;
        return nullptr;
    }
    return format;
}

bool isPlainName(const char* name) {
    if (!name || !*name)
        return false;
    for (const char* p = name; *p; ++p) {
        char c = *p;
        bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                  c == '_' || c == '-';
        if (!ok)
            return false;
    }
    return true;
}

} // namespace

void veloru_SIGPIPE_handler(int) {
    oruCountBrokenPipe();
}

int OruFrameworksInit(IOruErrorHandler* handler) {
    createMutex(g_InitMutex);
    createMutex(g_envMutex);
    if (!g_InitMutex || !g_envMutex)
        return -1; // out of memory: reported by the allocator

    g_InitMutex->lock();
    // Take the new reference first: the handler given may be the one installed.
    IOruErrorHandler* installed = handler;
    if (installed)
        installed->addRef();
    else
        installed = new (std::nothrow) COruErrorHandlerImpl;
    if (g_pOruErrorHandler)
        g_pOruErrorHandler->release();
    g_pOruErrorHandler = installed;

    if (!g_pLogDateFormat)
        g_pLogDateFormat = icu::DateFormat::createDateInstance(icu::DateFormat::kDefault,
                                                               icu::Locale::getDefault());
    if (!g_pLogTimeFormat)
        g_pLogTimeFormat = icu::DateFormat::createTimeInstance(icu::DateFormat::kDefault,
                                                               icu::Locale::getDefault());
    initBidiSupport(1);
    int result = veloru_streamioInit();
    installSigpipeHandler();
    g_InitMutex->unlock();
    return result;
}

void OruFrameworksFree() {
    if (!g_InitMutex)
        return; // never started, or already shut down
    g_InitMutex->lock();
    veloru_reportBrokenPipes(); // the last ones, while a handler can say so
    if (g_pOruErrorHandler) {
        IOruErrorHandler* handler = g_pOruErrorHandler;
        g_pOruErrorHandler = nullptr;
        handler->release();
    }
    delete g_pLogDateFormat;
    g_pLogDateFormat = nullptr;
    delete g_pLogTimeFormat;
    g_pLogTimeFormat = nullptr;
    unloadLibraries();
    veloru_streamioFree();
    restoreSigpipe();
    g_InitMutex->unlock();

    veloru_clearEnvList();

    destroyMutex(g_InitMutex);
    destroyMutex(g_envMutex);
}

void OruFrameworksSetDateTimeFmt(COruUString& datePattern, COruUString& timePattern) {
    datePattern.trim();
    timePattern.trim();
    if (datePattern.isEmpty() && timePattern.isEmpty())
        return;
    if (g_InitMutex)
        g_InitMutex->lock();
    // A pattern that ICU refuses is ignored: the format in use stays.
    if (!datePattern.isEmpty()) {
        if (icu::DateFormat* format = makePatternFormat(datePattern)) {
            delete g_pLogDateFormat;
            g_pLogDateFormat = format;
        }
    }
    if (!timePattern.isEmpty()) {
        if (icu::DateFormat* format = makePatternFormat(timePattern)) {
            delete g_pLogTimeFormat;
            g_pLogTimeFormat = format;
        }
    }
    if (g_InitMutex)
        g_InitMutex->unlock();
}

void veloru_setLinkMode(bool linkMode) {
    g_linkMode = linkMode;
}

bool veloru_getLinkMode() {
    return g_linkMode;
}

bool oruResourceBundleDir(const char* bundle, char* out, unsigned size) {
    if (!isPlainName(bundle) || !out || size == 0)
        return false;
    std::string dir;
    Dl_info info;
    if (dladdr(reinterpret_cast<void*>(&oruResourceBundleDir), &info) != 0 && info.dli_fname &&
        std::strchr(info.dli_fname, '/')) {
        dir = info.dli_fname;
        dir.erase(dir.rfind('/'));
        dir += "/../res";
    } else {
#ifdef ORU_BUILD_RESOURCE_DIR
        dir = ORU_BUILD_RESOURCE_DIR;
#else
        return false;
#endif
    }
    dir += '/';
    dir += bundle;
    dir += '/';
    if (dir.size() + 1 > size)
        return false;
    std::memcpy(out, dir.c_str(), dir.size() + 1);
    return true;
}

UResourceBundle* oruOpenResourceBundle(const char* bundle, UErrorCode& status) {
    if (U_FAILURE(status))
        return nullptr;
    char dir[4096];
    if (!oruResourceBundleDir(bundle, dir, sizeof dir)) {
        status = U_ILLEGAL_ARGUMENT_ERROR;
        return nullptr;
    }
    UResourceBundle* rb = ures_open(dir, nullptr, &status);
    if (U_FAILURE(status)) {
        if (rb)
            ures_close(rb);
        return nullptr;
    }
    return rb;
}

// Direct connect: the per-connection server library of the database product
// is loaded from the install tree of this client library and its entry runs
// in a thread of the client. The start-up values travel over two named pipes
// in a private directory (mode 0700, pipes 0600) that is removed again as
// soon as the exchange is over.
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>
#include <string>

#include "zelalloc.h"
#include "zelconfig.h"
#include "zelcreate.h"
#include "zelerrlog.h"
#include "zelwstr.h"

namespace {

std::mutex g_zdDirectoryMutex;
std::string g_zdDirectoryOverride;

const char kZdThreadMarker[] = "This_is_a_threaded_tarnex";

// The two pipes of one start in their private directory.
struct ZdPipes {
    std::string dir;
    std::string to_client_path; // the server writes, the client reads
    std::string to_server_path; // the client writes, the server reads
    int to_client = -1;
    int to_server = -1;
    ~ZdPipes() { remove(); }
    void remove() {
        if (to_client >= 0)
            close(to_client);
        if (to_server >= 0)
            close(to_server);
        to_client = to_server = -1;
        if (!to_client_path.empty())
            unlink(to_client_path.c_str());
        if (!to_server_path.empty())
            unlink(to_server_path.c_str());
        if (!dir.empty())
            rmdir(dir.c_str());
        to_client_path.clear();
        to_server_path.clear();
        dir.clear();
    }
    // Creates both pipes and opens each for reading and writing (so that no
    // open blocks): 0 or -1.
    int make(const std::string& id) {
        char tmpl[] = "/tmp/zel_direct_XXXXXX";
        if (mkdtemp(tmpl) == nullptr)
            return -1;
        dir = tmpl;
        std::string a = dir + "/zel_server_to_client_FIFO_" + id;
        if (mkfifo(a.c_str(), 0600) != 0)
            return -1;
        to_client_path = a;
        to_client = open(a.c_str(), O_RDWR | O_CLOEXEC);
        if (to_client < 0)
            return -1;
        std::string b = dir + "/zel_client_to_server_FIFO_" + id;
        if (mkfifo(b.c_str(), 0600) != 0)
            return -1;
        to_server_path = b;
        to_server = open(b.c_str(), O_RDWR | O_CLOEXEC);
        return to_server < 0 ? -1 : 0;
    }
};

void zdFreeArgs(ZES_TARNEX_ARGS* args) {
    if (args == nullptr)
        return;
    if (args->argv != nullptr) {
        for (int i = 0; i < args->argc; ++i)
            ZES_free(args->argv[i]);
        ZES_free(args->argv);
    }
    ZES_free(args);
}

// A UTF-8 text into a field of capacity bytes, cut at a character boundary.
void zdCopyText(char* out, size_t capacity, const char* text) {
    size_t n = std::strlen(text);
    if (n >= capacity) {
        n = capacity - 1;
        while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80)
            --n;
    }
    std::memcpy(out, text, n);
    out[n] = '\0';
}

} // namespace

void ZES_set_tarnex_directory(const char* directory) {
    std::lock_guard<std::mutex> lock(g_zdDirectoryMutex);
    g_zdDirectoryOverride = directory != nullptr ? directory : "";
}

void ZES_tarnex_path_of(const char* code_path, std::string* directory, int* beside) {
    std::string path = code_path != nullptr ? code_path : "";
    *beside = 0;
    size_t at = path.rfind("/lib/libzel.so");
    if (at != std::string::npos) {
        *directory = path.substr(0, at);
        if (directory->empty())
            *directory = "/";
        return;
    }
    size_t slash = path.rfind('/');
    *directory = slash == std::string::npos ? std::string(".") : path.substr(0, slash);
    *beside = 1;
}

int ZES_get_tarnex_path(ZE_CONNECTION r, std::string* directory) {
    if (directory == nullptr)
        return ZE_INVALID_POINTER;
    {
        std::lock_guard<std::mutex> lock(g_zdDirectoryMutex);
        if (!g_zdDirectoryOverride.empty()) {
            *directory = g_zdDirectoryOverride;
            return 0;
        }
    }
    // Code is loaded only from the install tree of this library: neither an
    // instance parameter nor an environment variable chooses the directory.
    Dl_info info;
    if (dladdr(reinterpret_cast<void*>(&ZES_get_tarnex_path), &info) == 0 ||
        info.dli_fname == nullptr)
        return ZE_NO_ZELHOME;
    int beside = 0;
    ZES_tarnex_path_of(info.dli_fname, directory, &beside);
    if (beside && r != nullptr)
        r->libraries_beside_client = 1;
    return 0;
}

int ZES_executable_exist(const char* path) {
    if (path == nullptr)
        return -1;
    int rc;
    do {
        rc = access(path, F_OK);
    } while (rc != 0 && errno == EINTR);
    return rc == 0 ? 0 : -1;
}

int ZES_load_tarnex_dll(void** handle, const char* path, const char* entry, ZES_TARNEX_MAIN* main) {
    if (handle == nullptr || path == nullptr || entry == nullptr || main == nullptr)
        return ZE_INVALID_POINTER;
    *handle = nullptr;
    *main = nullptr;
    void* h = dlopen(path, RTLD_LAZY | RTLD_LOCAL);
    if (h == nullptr) {
        const char* why = dlerror();
        std::fprintf(stderr, "Error: %s\n", why != nullptr ? why : "");
        if (ZES_verbose_requested())
            std::fprintf(stderr, "dlopen failed: %d.\n\n", errno);
        return ZE_LIBRARY_LOAD;
    }
    void* sym = dlsym(h, entry);
    if (sym == nullptr) {
        const char* why = dlerror();
        std::fprintf(stderr, "Error: %s\n", why != nullptr ? why : "");
        if (ZES_verbose_requested())
            std::fprintf(stderr, "dlsym failed: %d.\n\n", errno);
        dlclose(h);
        return ZE_LIBRARY_LOAD;
    }
    *handle = h;
    *main = reinterpret_cast<ZES_TARNEX_MAIN>(sym);
    return 0;
}

int ProgramAlive(int) {
    return 1;
}

int killProcess(int pid) {
    return kill(pid, SIGKILL);
}

int S_start_tarnexd(ZE_CONNECTION r, const std::string& directory, ZES_DIRECT_START& start,
                    ZES_OPEN_RES* answer) {
    const char* library = ZES_tarnex_library_name(start.product);
    if (library == nullptr)
        return ZE_INVALID_DBMS;
    std::string path = directory;
    if (!path.empty() && path.back() != '/')
        path += '/';
    if (!r->libraries_beside_client)
        path += "lib/";
    path += library;
    if (ZES_executable_exist(path.c_str()) != 0)
        return ZE_INVALID_PATH;

    // The pipes, the thread argument, the library and the thread.
    ZdPipes pipes;
    if (pipes.make(start.connection_id) != 0)
        return -1;
    ZES_TARNEX_ARGS* args = static_cast<ZES_TARNEX_ARGS*>(ZES_calloc(1, sizeof(ZES_TARNEX_ARGS)));
    if (args == nullptr)
        return ZE_OUT_OF_SVMEM;
    args->argv = static_cast<char**>(ZES_calloc(ZES_TARNEX_ARGC, sizeof(char*)));
    if (args->argv == nullptr) {
        zdFreeArgs(args);
        return ZE_OUT_OF_SVMEM;
    }
    args->argc = ZES_TARNEX_ARGC;
    args->channel = r->channel;
    args->server_socket = -1;
    const char* texts[ZES_TARNEX_ARGC] = {
        path.c_str(),
        start.instance.c_str(),
        start.host.c_str(),
        start.database_utf8.empty() ? nullptr : start.database_utf8.c_str(),
        start.user_utf8.empty() ? nullptr : start.user_utf8.c_str(),
        start.connection_id.c_str(),
        kZdThreadMarker,
        pipes.to_client_path.c_str(),
        pipes.to_server_path.c_str()};
    for (int i = 0; i < ZES_TARNEX_ARGC; ++i) {
        if (texts[i] == nullptr)
            continue;
        args->argv[i] = ZES_strdup(texts[i]);
        if (args->argv[i] == nullptr) {
            zdFreeArgs(args);
            return ZE_OUT_OF_CLMEM;
        }
    }
    ZES_TARNEX_MAIN entry = nullptr;
    int rc = ZES_load_tarnex_dll(&r->server_library, path.c_str(), "S_tarnex_main", &entry);
    if (rc != 0) {
        zdFreeArgs(args);
        return rc;
    }
    pthread_t thread;
    args->server_socket = start.server_socket;
    if (pthread_create(&thread, nullptr, entry, args) != 0) {
        zdFreeArgs(args);
        return -1;
    }
    start.server_socket = -1; // the thread's now
    pthread_detach(thread);
    r->server_thread = thread;
    r->server_thread_started = 1;
    struct utsname u;
    if (uname(&u) != 0) {
        std::perror("UNAME");
        return ZE_NET_FAILURE;
    }

    // The twelve start-up values.
    const int w = pipes.to_server;
    std::string password = start.password_utf8.empty() ? "null=password" : start.password_utf8;
    if (password.size() > 128)
        password.resize(128);
    std::u16string database = start.database_w.empty() ? u"zel" : start.database_w;
    std::u16string schema = start.schema_w.empty() ? u"zel" : start.schema_w;
    bool ok = LO_write_string(w, password.c_str()) == 0 && LO_write_long(w, 5) == 0 &&
              LO_write_long(w, 0) == 0 && LO_write_string(w, directory.c_str()) == 0 &&
              LO_write_long(w, static_cast<LONG>(getpid())) == 0 && LO_write_long(w, 0) == 0 &&
              LO_write_nstring(w, database.c_str()) == 0 &&
              LO_write_long(w, ZE_CLIENT_RELEASE) == 0 &&
              LO_write_long(w, static_cast<LONG>(std::time(nullptr))) == 0 &&
              LO_write_string(w, u.sysname) == 0 && LO_write_string(w, u.nodename) == 0 &&
              LO_write_nstring(w, schema.c_str()) == 0;
    std::fill(password.begin(), password.end(), '\0');
    std::fill(start.password_utf8.begin(), start.password_utf8.end(), '\0');
    if (!ok) {
        zdFreeArgs(args);
        return ZE_NET_FAILURE;
    }

    // The server's answer.
    const int rd = pipes.to_client;
    int seconds = ZES_getenv("ZELDEBUG") != nullptr ? 1800 : 180;
    int ready = LO_wait_for_client(rd, seconds, static_cast<int>(getpid()));
    if (ready != 1) {
        std::fprintf(stderr, "Unable to communicate with tarnex, giving up after %d seconds.\n",
                     seconds);
        for (int i = 0; i < 5 && ready != 1 && ProgramAlive(static_cast<int>(getpid())); ++i)
            ready = LO_wait_for_client(rd, 3, static_cast<int>(getpid()));
        if (ready != 1) {
            // The thread keeps its argument: it may still read it.
            return -1;
        }
    }
    LONG status = -1;
    int result = 0;
    if (LO_read_long(rd, &status) != 0)
        status = -1;
    answer->status = status;
    answer->zel_error = status;
    if (status == 0) {
        LONG port = 0, unused = 0, pid = 0;
        WCHAR user[ZE_NAME_LEN];
        if (LO_read_long(rd, &port) != 0 || LO_read_long(rd, &unused) != 0 ||
            LO_read_long(rd, &pid) != 0 || LO_read_nstring(rd, user, ZE_NAME_LEN) != 0) {
            result = errno != 0 ? errno : -1;
        } else {
            answer->server_pid = pid;
            r->server_pid = pid;
            ZES_wstrcpy(r->user_name, user);
        }
    } else if (status == ZE_DBMS_ERROR || status == ZE_DC_RELEASE_MISMATCH) {
        LONG dbms = 0;
        char text[ZE_ERR_MSG2_LEN + 1];
        if (LO_read_long(rd, &dbms) == 0) {
            answer->ext_error = dbms;
            if (LO_read_string(rd, text, sizeof text) == 0)
                zdCopyText(answer->msg1, sizeof answer->msg1, text);
            if (LO_read_string(rd, text, sizeof text) == 0)
                zdCopyText(answer->msg2, sizeof answer->msg2, text);
        }
        result = status;
    } else {
        result = status;
    }
    zdFreeArgs(args);
    return result;
}

int S_open_io_server_local(ZE_CONNECTION r, ZES_DIRECT_START& start, ZES_OPEN_RES* answer) {
    std::string directory;
    int rc = ZES_get_tarnex_path(r, &directory);
    if (rc != 0) {
        answer->zel_error = rc;
        return rc;
    }
    if (access(directory.c_str(), R_OK | X_OK) != 0) {
        answer->zel_error = ZE_FILE_PATH;
        return ZE_FILE_PATH;
    }
    ZES_setenv("ZELHOME", directory.c_str());
    char cwd[ZE_CONFIG_PATH_LEN];
    if (ZES_getcwd(cwd) == nullptr || ZES_chdir(directory.c_str()) != 0) {
        answer->zel_error = ZE_FILE_PATH;
        return ZE_FILE_PATH;
    }
    if (!start.zel_form)
        Etc_dbinit_set(directory.c_str(), start.instance.c_str(), 0);
    if ((start.product == "informix" || start.product == "db2") && !start.database.empty())
        ZES_setenv("ZEL_DATABASE", start.database.c_str());
    rc = S_start_tarnexd(r, directory, start, answer);
    if (rc != 0) {
        answer->zel_error = rc;
        ZES_chdir(cwd);
        return rc;
    }
    if (ZES_chdir(cwd) != 0)
        return errno != 0 ? errno : ZE_FILE_PATH;
    return 0;
}

// The connection of zellayer: where to, the password (never from the
// command line, which every user of the machine can read), and the texts of
// the engine's codes.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <ostream>

#include "COruUString.h"
#include "kellfilertns.h"
#include "zelconn.h"
#include "zelconninfo.h"
#include "zelcreate.h"
#include "zelerror.h"
#include "zellayer_int.h"

namespace zellayer {

namespace {

// The first line of a file that only its owner may read or write.
bool readSecretFile(const std::string& path, std::string& out, std::string& error) {
    // A return of 0 means out holds the line. The two named codes and the default each get a
    // message with the path, so a wrong file mode, an unreadable file and one that won't open can
    // be told apart.
    switch (veloru_readSecretFileLine(path.c_str(), out)) {
    case 0:
        return true;
    case ORU_SECRET_NOT_PRIVATE:
        error = "the password file " + path +
                " must be a plain file of your own that no one else may read or write "
                "(chmod 600)";
        return false;
    case ORU_SECRET_CANNOT_READ:
        error = "the password file " + path + " cannot be read";
        return false;
    default:
        error = "the password file " + path + " cannot be opened";
        return false;
    }
}

// "host:port" as a server and the listener's TCP service; anything else
// is the instance as the client takes it.
void splitInstance(const ConnectOptions& o, std::string& server, std::string& instance) {
    // The options' own values stand unless the whole host:port test below passes, so each early
    // return leaves a usable pair. "db1:5151" becomes server "db1" and instance "port:5151", and
    // the host then replaces any server given separately.
    server = o.server;
    instance = o.instance;
    const size_t colon = o.instance.rfind(':');
    // No colon ("5151"), nothing before it (":5151") or nothing after it ("db1:") means there is
    // no host to split off. The search runs from the right, so only the text after the last colon
    // has to be a port number.
    if (colon == std::string::npos || colon == 0 || colon + 1 == o.instance.size())
        return;
    const std::string host = o.instance.substr(0, colon), port = o.instance.substr(colon + 1);
    // "port:5151" is already in the client's form; without this test "port" would be taken for a
    // server name.
    if (host == "port")
        return;
    for (char ch : port)
        if (!std::isdigit(static_cast<unsigned char>(ch)))
            return;
    server = host;
    instance = "port:" + port;
}

} // namespace

// Text conversions through the map server's one string class.
std::u16string wide(const std::string& s) {
    COruUString u;
    u.setUTF8String(s.c_str(), static_cast<int>(s.size()));
    return std::u16string(u.getBuffer(), static_cast<size_t>(u.length()));
}

std::string narrow(const char16_t* s) {
    return s != nullptr ? COruUString(s).toUTF8() : std::string();
}

void report(std::ostream& err, Connection c, const std::string& what, int code) {
    char text[ZE_ERR_MSG1_LEN] = "";
    // When the engine has no text for the code, the buffer is emptied so that the line below
    // prints "error" beside the number instead of half-filled text.
    if (ZE_error_get_string(code, text) != 0)
        text[0] = 0;
    err << "zellayer: " << what << ": " << (text[0] ? text : "error") << " (" << code << ")";
    if (c != nullptr) {
        ZE_ERRORW x{};
        if (ZE_connection_get_ext_errorW(c, &x) == 0 && x.err_msg1[0] != 0)
            err << "; " << narrow(x.err_msg1);
    }
    err << "\n";
}

// The room is counted in bytes of the string. The casts to unsigned char are needed because the
// character tests are undefined for negative values, which bytes above 127 can have where char is
// signed.
bool plainName(const std::string& name, size_t room) {
    if (name.empty() || name.size() > room || !std::isalpha(static_cast<unsigned char>(name[0])))
        return false;
    for (char ch : name)
        if (!std::isalnum(static_cast<unsigned char>(ch)) && ch != '_')
            return false;
    return true;
}

bool tableName(const std::string& name, std::string& error) {
    // Splitting at the first dot leaves any second one in the table part, where plainName refuses
    // it, so "a.b.c" fails. So do ".t" and "a.", whose empty half is no identifier. An owner may
    // have 30 characters, a table 128.
    const size_t dot = name.find('.');
    const bool ok = dot == std::string::npos ? plainName(name, 128)
                                             : plainName(name.substr(0, dot), 30) &&
                                                   plainName(name.substr(dot + 1), 128);
    if (!ok)
        error = "\"" + name + "\" is not a table name (letters, digits and _, owner.table)";
    return ok;
}

// A named password file decides alone: if it cannot be used the call fails and does not turn to
// the environment. ZELPASSWORD counts only when it is set and not empty.
bool resolvePassword(const ConnectOptions& o, std::string& password, std::string& error) {
    error.clear();
    if (!o.passwordFile.empty())
        return readSecretFile(o.passwordFile, password, error);
    if (const char* env = std::getenv("ZELPASSWORD")) {
        if (*env) {
            password = env;
            return true;
        }
    }
    error = "no password: set ZELPASSWORD or name a password file with --password-file";
    return false;
}

// Returns null after writing one message, or a connection that the caller must give back through
// disconnect.
Connection connect(const ConnectOptions& o, std::ostream& err) {
    std::string password, error;
    if (o.instance.empty()) {
        err << "zellayer: no instance (--instance port:5151, 5151 or host:port)\n";
        return nullptr;
    }
    if (!resolvePassword(o, password, error)) {
        err << "zellayer: " << error << "\n";
        return nullptr;
    }
    std::string server, instance;
    splitInstance(o, server, instance);
    const std::u16string s = wide(server), i = wide(instance), d = wide(o.database),
                         u = wide(o.user), p = wide(password);
    // A failed attempt leaves no connection to ask for its extended error, so that comes back
    // through this structure, and the message is put together here instead of by report.
    ZE_ERRORW x{};
    ZE_CONNECTION c = nullptr;
    const int rc =
        ZE_connection_createW(s.c_str(), i.c_str(), o.database.empty() ? nullptr : d.c_str(),
                              u.c_str(), p.c_str(), &x, &c);
    if (rc != 0) {
        char text[ZE_ERR_MSG1_LEN] = "";
        if (ZE_error_get_string(rc, text) != 0)
            text[0] = 0;
        err << "zellayer: cannot connect to " << instance << " on " << server << " as " << o.user
            << ": " << (text[0] ? text : "error") << " (" << rc << ")";
        if (x.err_msg1[0] != 0)
            err << "; " << narrow(x.err_msg1);
        err << "\n";
        return nullptr;
    }
    return c;
}

void disconnect(Connection c) {
    if (c != nullptr)
        ZE_connection_free(c);
}

} // namespace zellayer

#pragma once

#include <map>
#include <string>
#include <vector>

// The host's configuration, read from one XML file:
//
//   <KELLHOST>
//     <HTTP address="127.0.0.1" port="8399" maxrequestbytes="1048576"
//           requesttimeout="120" threads="8" headertimeout="10" keepalive="5"
//           bodytimeout="30" minbodyrate="1024" maxbodybytes="67108864"
//           maxconnections="4096" maxperclient="0" />
//     <ADMIN port="8398" tokenfile="admin.token" />
//     <PATHS install="bin" output="output" services="services" />
//     <LOG file="kellhost.log" levels="3" maxbytes="16777216" maxage="0"
//          keep="3" />
//     <DATA root="/srv/maps" />                 (any number; optional)
//     <ENGINE server="db1" instance="5151" />   (any number; optional)
//     <CAPABILITIES>...</CAPABILITIES>           (optional)
//     <USER name="ann" role="metadata_publisher"
//           passwordhash="$y$j9T$..." />          (any number; optional)
//     <COMPONENT name="ImageServer" library="libkellmapsvc.so" workers="2">
//       <PARAMETER name="jpegquality" value="85" />
//       <SETTING name="AllowResponsePath" value="true" />
//     </COMPONENT>
//   </KELLHOST>
//
// Relative paths are taken from the configuration file's directory. Element
// and attribute names are compared ignoring case.
//
// USER elements name the users known to the host. A service request that
// carries HTTP Basic credentials ("Authorization: Basic ...") of such a user
// with the right password reaches its component with the user's name, the
// password given and the role (the component decides what the role may
// do); a request without credentials is anonymous, as before; wrong or
// malformed credentials are refused with 401 and the component is not
// called. The password hash is a salted crypt(3) string ("$y$" yescrypt or
// "$6$" SHA-512 ...): `kellhost --hash-password` reads a password from
// standard input and prints its hash. A clear password is never taken. An
// address whose logins failed `maxauthfailures` times (HTTP element, 0: no
// limit) within a minute is refused until the minute has passed.
struct HostUserConfig {
    std::string name;         // no ':' and no control characters
    std::string role;         // may be empty (the component gets none)
    std::string passwordHash; // crypt(3)
};

struct HostComponentConfig {
    std::string name;    // letters, digits, '_' and '-'
    std::string library; // as configured
    int workers = 1;     // 1 to 64
    // Parameters in file order (the component reads them by name).
    std::vector<std::pair<std::string, std::string>> parameters;
    // Request settings handed to the component with every request; the host
    // adds "AllowRequestOutput" = "false" unless configured.
    std::vector<std::pair<std::string, std::string>> settings;
};

struct HostConfig {
    std::string configDir; // directory of the configuration file

    std::string httpAddress = "127.0.0.1";
    int httpPort = 8399;                         // 0: any free port
    unsigned long maxRequestBytes = 1024 * 1024; // request bodies over this are refused
    int requestTimeoutSeconds = 120;             // 0: no limit
    int httpThreads = 8;                         // requests worked on at once
    int headerTimeoutSeconds = 10; // the request line and headers must arrive within this
    int keepAliveSeconds = 5;      // an idle connection is closed after this
    // A request's body must arrive within this of its headers, and, after
    // its first seconds, at no less than `minBodyRate` bytes a second.
    int bodyTimeoutSeconds = 30;
    int minBodyRate = 1024;
    // Bodies being received on one port hold at most this much memory
    // together; a request past it is answered that the host is busy.
    unsigned long maxBodyBytes = 64ul * 1024 * 1024;
    int maxConnections = 4096; // connections open at once on one port
    // Connections open at once from one client address (0: no share of its
    // own, only `maxConnections`). Behind a proxy, and on loopback, every
    // client has the same address. At either limit the oldest connection
    // that waits for a request is closed for the new one; only when none
    // waits is the new one refused.
    int maxPerClient = 0;
    // Listening on an address other than loopback must be asked for.
    bool allowRemote = false;
    int maxAuthFailures = 20; // failed logins of one address a minute (0: no limit)

    int adminPort = -1; // -1: no administration port; 0: any free port
    std::string adminTokenFile;

    std::string installPath; // one level below the installation root
    std::string outputDir;   // served under /output/
    std::string servicesDir; // the services defined by administration requests

    std::string logFile; // empty: standard error
    int logLevels = 3;   // bits of the levels written (1 errors, 2 warnings ...)
    long logMaxBytes =
        16L * 1024 * 1024;     // the log is rotated before it grows past this (0: no bound)
    long logMaxAgeSeconds = 0; // ... and once its file is this old (0: no bound)
    int logKeep = 3;           // rotated files kept: kellhost.log.1 (the newest) ...

    std::vector<std::string> dataRoots; // empty: workspaces anywhere
    // Engine instances (server, instance) that engine workspaces may name,
    // whether a service's configuration or a request gives them. None
    // configured: only instances on this machine (server localhost,
    // 127.0.0.1 or ::1).
    std::vector<std::pair<std::string, std::string>> engines;
    std::string capabilities;

    std::vector<HostComponentConfig> components;
    std::vector<HostUserConfig> users;

    // Reads `path`; false with `error` set when the file cannot be read or is
    // not a valid configuration. Xerces must be initialised.
    bool load(const std::string& path, std::string& error);
    // The component of that name (case ignored), or null.
    const HostComponentConfig* findComponent(const std::string& name) const;
    // `path` made absolute against the configuration directory.
    std::string resolve(const std::string& path) const;
};

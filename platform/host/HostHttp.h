#pragma once

#include <memory>
#include <string>
#include <thread>

class HostApp;
namespace httplib {
class Server;
}

// The HTTP front end on loopback (by default):
//   POST /velxml?ServiceName=NAME[&Component=NAME]  a VelXML request
//   GET  /output/FILE                               a file of the output directory
//   POST /admin[?Component=NAME]                    an administration request
// The administration path is served on its own loopback port, and on the
// main port only with the token of the configured token file (header
// "X-Kell-Admin-Token"). Request bodies over the configured size get a VelXML
// error.
class HostHttp {
  public:
    explicit HostHttp(HostApp& app);
    ~HostHttp();

    // Binds and starts listening; false with `error` set.
    bool start(std::string& error);
    // The ports really bound (-1 when none).
    int port() const { return m_port; }
    int adminPort() const { return m_adminPort; }
    // Stops both servers and waits for their threads.
    void stop();

  private:
    bool readToken(std::string& error);

    HostApp& m_app;
    std::unique_ptr<httplib::Server> m_main;
    std::unique_ptr<httplib::Server> m_admin;
    std::thread m_mainThread;
    std::thread m_adminThread;
    int m_port = -1;
    int m_adminPort = -1;
    std::string m_token;
};

#pragma once

#include <memory>
#include <string>

class HostApp;
class HostHttpListener;

// The HTTP front end on loopback (by default):
//   POST /velxml?ServiceName=NAME[&Component=NAME]  a VelXML request
//   GET  /output/FILE                               a file of the output directory
//   POST /admin[?Component=NAME]                    an administration request
// The administration path is served on its own loopback port, and on the
// main port only with the token of the configured token file (header
// "X-Kell-Admin-Token"). Request bodies over the configured size get a VelXML
// error.
//
// Connections are watched by an event loop (two threads per port, epoll):
// an open connection costs a small buffer and no thread. A request whose
// headers and body have arrived is handed to the request threads (HTTP
// `threads` of them) while its connection is set aside; the answer wakes it
// again. The request line and headers must arrive within `headertimeout`
// seconds of the connection's start or of the previous answer, a body
// within `bodytimeout` seconds of its headers and, after its first two
// seconds, at `minbodyrate` bytes a second at least; an idle connection is
// closed after `keepalive` seconds, a connection that stops sending or
// reading in the middle of a request after 30 seconds. The bodies being
// received hold at most `maxbodybytes` together: a request past that is
// answered 503 once its body is in. At `maxconnections` (or at the
// `maxperclient` share of one address, when one is set) the oldest
// connection that waits for a request is closed for the new one; only when
// none waits is the new one refused. Such closings and refusals are logged
// (a line a second at most of each kind).
// Every answer, refusals and files included, is queued only once its
// request has been read to its end, so a kept-alive connection stays open
// for the next request; the headers of a request with a body are
// acknowledged at once, so a client that writes its body apart does not
// wait for a delayed acknowledgement.
//
// Thread rules: the event loop threads run a listener's callbacks; its
// request threads run HostApp::handle and touch a connection only to wake
// it; its watch thread only shuts down the sockets of connections whose
// headers are late. The job queue and the watch table each have their own
// mutex; a request's exchange is shared by its callbacks and its job, the
// answer handed over by an atomic flag set before the connection is woken.
class HostHttp {
  public:
    explicit HostHttp(HostApp& app);
    ~HostHttp();
    HostHttp(const HostHttp&) = delete;
    HostHttp& operator=(const HostHttp&) = delete;

    // Binds and starts listening; false with `error` set.
    bool start(std::string& error);
    // The ports really bound (-1 when none).
    int port() const;
    int adminPort() const;
    // Stops both listeners and their request threads; requests not yet
    // begun are answered that the host is stopping.
    void stop();

  private:
    bool readToken(std::string& error);

    HostApp& m_app;
    std::string m_token;
    std::unique_ptr<HostHttpListener> m_main;
    std::unique_ptr<HostHttpListener> m_admin;
};

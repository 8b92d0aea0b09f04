// The listener client: request and answer frames, finding and connecting to
// the listener of an instance, administration commands, starting the
// listener, passive TCP sockets; and the reversible obfuscation of secrets on
// their way to the listener and the server.
#pragma once

#include <sys/socket.h>

#include <cstddef>

#include "zelchanl.h"
#include "zelcrypt.h"
#include "zeltypes.h"

enum { ZE_LISTENER_BODY_ROOM = 1024, ZE_LISTENER_ANSWER_MAX = 1068, ZE_DEFAULT_PORT = 5151 };

int ZES_send_xdr_request(int socket, ZES_REQ4IO* request);
// The second request record and the text command (at most 1024 bytes), framed
// like the request.
int ZES_send_asvxdr_request(int socket, ZES_REQASVIO* record);
int ZES_send_asv_command(int socket, const char* text);
int ZES_retrieve_xdr_result(int socket, ZES_OPEN_RES* answer);
int ZES_make_unix_socket_addr(const char* path, struct sockaddr_storage* address,
                              socklen_t* length);
int ZES_make_inet_socket_addr(int port, const char* host, struct sockaddr_storage* address,
                              socklen_t* length);
int ZES_make_socket_inheritable(int socket);
// The service part of an instance string ("port:N", "name:schema", "N/tcp").
void ZES_instance_service(const char* instance, char* service, size_t capacity);
int S_connect_to_tovren(const char* host, const char* instance, int local_allowed, int* socket);
int ZES_connect_to_tovren(const WCHAR* host, const WCHAR* instance, int* socket);
int ZES_tovren_command(int socket, const char* schema, LONG command);
int ZES_get_admin_command(int socket, LONG* command);
int ZES_ping_tovren(const char* host, const char* instance);
// Starts "pelmox" of the home's bin directory with the home and the service as
// its arguments (no shell) and hands it the obfuscated password on its input.
int ZES_start_tovrenA(const char* home, const char* password, const char* service);
int ZES_start_tovren(const WCHAR* home, const WCHAR* password, const WCHAR* service);

// Asks the host to start the listener of the instance (datagram "Go!" to the
// instance's port), then hands the running listener the obfuscated password
// with administration command 606; the listener's answer, or a failure code.
int ZES_start_remote_tovren(const char* host, const char* instance, const char* password);

// An XDR record stream over a socket (record marking, buffers of the given
// sizes), for the administration exchanges that follow a command frame.
struct ZES_XDRREC;
ZES_XDRREC* ZES_xdrrec_open(int socket, unsigned send_size, unsigned receive_size);
void ZES_xdrrec_close(ZES_XDRREC* stream);
// One text as its own record: 0 or -1.
int ZES_xdrrec_write_astring(ZES_XDRREC* stream, const char* text);
int ZES_xdrrec_write_long(ZES_XDRREC* stream, LONG value);
// The next record's text into a buffer of capacity bytes: 0 or -1.
int ZES_xdrrec_read_astring(ZES_XDRREC* stream, char* text, size_t capacity);
int ZES_xdrrec_read_long(ZES_XDRREC* stream, LONG* value);

// Administration commands of the listener.
enum { ZE_ADMIN_PING = 0, ZE_ADMIN_STOP = 1, ZE_ADMIN_REMOTE_START = 606 };
// Its requests about the instance (the answers the client's instance calls
// read) and its control requests (each followed by the administrator's
// scrambled password; the kill request then by the server's process id).
enum {
    ZE_ADMIN_STATUS = 500,
    ZE_ADMIN_CONFIGURATION = 501,
    ZE_ADMIN_USERS = 502,
    ZE_ADMIN_STATISTICS = 503,
    ZE_ADMIN_LAYER_LOCKS = 504,
    ZE_ADMIN_STATE_LOCKS = 505,
    ZE_ADMIN_VARIABLES = 506,
    ZE_ADMIN_TABLE_LOCKS = 507,
    ZE_ADMIN_OBJECT_LOCKS = 508,
    ZE_ADMIN_VERSION_LOCKS = 509,
    ZE_ADMIN_SERVER_CONFIG = 510,
    ZE_ADMIN_INSTANCE_LIST = 512,
    ZE_ADMIN_PAUSE = 600,
    ZE_ADMIN_RESUME = 601,
    ZE_ADMIN_SHUTDOWN = 602,
    ZE_ADMIN_KILL = 603,
    ZE_ADMIN_KILL_ALL = 604,
};

struct ZES_LISTEN_SOCKET {
    int fd;
    socklen_t address_length;
};
int ZES_TCP_listen(const char* service, ZES_LISTEN_SOCKET** sockets, int* count);
void ZES_free_socket_list(ZES_LISTEN_SOCKET* sockets);

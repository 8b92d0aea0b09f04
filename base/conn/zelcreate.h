// Creating and freeing connections.
#pragma once

#include <string>
#include <vector>

#include "zelconn.h"

// Opcodes the connection set-up and release use.
enum { ZE_OP_SHUTDOWN = 23, ZE_OP_TELL_SERVER_CLIENT_RELEASE = 218 };

int ZE_connection_create(const CHAR* server, const CHAR* instance, const CHAR* database,
                         const CHAR* user, const CHAR* password, ZE_ERROR* error,
                         ZE_CONNECTION* connection);
int ZE_connection_createW(const WCHAR* server, const WCHAR* instance, const WCHAR* database,
                          const WCHAR* user, const WCHAR* password, ZE_ERRORW* error,
                          ZE_CONNECTION* connection);
int ZE_connection_createW_API(const WCHAR* server, const WCHAR* instance, const WCHAR* database,
                              const WCHAR* user, const WCHAR* password, ZE_ERRORW* error,
                              ZE_CONNECTION* connection);
int ZE_connection_free(ZE_CONNECTION connection);
int ZE_connection_free_API(ZE_CONNECTION connection);

// The parts of an instance string.
struct ZES_INSTANCE_PARTS {
    bool zel_form = false; // begins with "zel:"
    bool direct = false;   // "zel:" and a database product
    bool port_form = false;
    std::string product;  // lower-cased product name of a direct form
    std::string server;   // server of a "zel:" server form
    std::string instance; // instance of a server form (only with its "/")
    bool has_database = false;
    std::string database;
    std::string schema;
    std::vector<std::string> params; // NAME=value items
};
// 0, -66 (malformed), -269 (too long).
int ZES_parse_instance_string(const std::string& text, ZES_INSTANCE_PARTS* parts);
int ZES_is_direct_connect_url(const char* text);
int ZES_is_direct_connect_urlW(const WCHAR* text);
// The server library of a product ("libtarnexora10g92.so" ...), or null.
const char* ZES_tarnex_library_name(const std::string& product);

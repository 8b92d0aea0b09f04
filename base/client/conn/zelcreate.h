// Creating and freeing connections.
#pragma once

#include <string>
#include <vector>

#include "zelconn.h"
#include "zeltarnex.h"

#define ZEL_API_ENTRY ZEL_DECLARE_API_ENTRY
#define ZEL_TRACED_ENTRY ZEL_DECLARE_TRACED_ENTRY
#define ZEL_ENTRY ZEL_DECLARE_ENTRY
#include "zelcreate_entries.h"
#undef ZEL_ENTRY
#undef ZEL_API_ENTRY
#undef ZEL_TRACED_ENTRY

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
// The parts of an instance string into the caller's buffers: product
// (ZE_NAME_LEN units), server (ZE_NAME_LEN + 1), instance and database part
// (ZE_INSTANCE_LEN + 1 each); the NAME=value items as allocated copies into
// params (room for ZE_MAX_INSTANCE_PARAMS, freed by the caller). The items are
// never put into the environment, whatever put_into_environment says.
// 0, -66, -269 or -13.
int ZES_parse_url_string_u(const WCHAR* text, WCHAR* product, WCHAR* server, WCHAR* instance,
                           WCHAR* database_part, int* count, char** params, int* direct,
                           int put_into_environment);
int ZES_parse_url_string(const char* text, char* product, char* server, char* instance,
                         char* database_part, int* count, char** params, int* direct,
                         int put_into_environment);
int ZES_is_direct_connect_url(const char* text);
int ZES_is_direct_connect_urlW(const WCHAR* text);
// The server library of a product ("libtarnexora10g92.so" ...), or null.
const char* ZES_tarnex_library_name(const std::string& product);

// ---- Direct connect: the server library runs S_tarnex_main in a thread of
// the client and reads its start-up values from a pipe.

// What a direct start hands the server.
struct ZES_DIRECT_START {
    std::string product;       // lower-cased product name
    std::string instance;      // the instance string
    bool zel_form = true;      // the instance string is a "zel:" form
    std::string database;      // database in the code page (for ZEL_DATABASE)
    std::u16string database_w; // database, empty for none
    std::u16string schema_w;   // owner of the system tables
    std::string database_utf8; // empty for none
    std::string user_utf8;     // empty for none
    std::string password_utf8; // empty for none
    std::string connection_id;
    std::string host;
    int server_socket = -1; // the server's end of the channel, handed to the thread
};

// The engine home the server libraries belong to: the install tree of this
// client library (its "lib" directory's parent, or its own directory when
// it does not lie in a "lib" directory; then the record's flag for libraries
// beside the client is set). 0, or -95.
int ZES_get_tarnex_path(ZE_CONNECTION record, std::string* directory);
// The rule of ZES_get_tarnex_path for the file the client's code lies in:
// the directory, and whether the libraries lie beside the client.
void ZES_tarnex_path_of(const char* code_path, std::string* directory, int* beside);
// Replaces the install tree's directory (for tests of the start-up
// exchange); null restores the location of this library.
void ZES_set_tarnex_directory(const char* directory);
int ZES_executable_exist(const char* path);
int ZES_load_tarnex_dll(void** handle, const char* path, const char* entry, ZES_TARNEX_MAIN* main);
int ProgramAlive(int pid);
int killProcess(int pid);
// The direct road: the server's answer goes into answer (status, process id,
// DBMS code and texts in UTF-8); the user name the server answers replaces
// the record's. 0 or a negative code.
int S_open_io_server_local(ZE_CONNECTION record, ZES_DIRECT_START& start, ZES_OPEN_RES* answer);
int S_start_tarnexd(ZE_CONNECTION record, const std::string& directory, ZES_DIRECT_START& start,
                    ZES_OPEN_RES* answer);

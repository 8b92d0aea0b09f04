#pragma once

// The listener's answers to the administration requests about its instance
// (status, configuration, users, counters, locks, variables, server
// configuration, the instance list) and to its control requests (pause,
// resume, shutdown, the end of one server or of all). Each is served by a
// child of its own after the request frame and the command code.

#include <string>

#include "zeltypes.h"

// What the listener runs with, as the answers tell it.
struct PxInstance {
    std::string home;
    std::string service;
    std::string product;       // "oracle" or "db2"
    std::string serverProgram; // the per-connection server's path
    std::string password;      // the administrator's, in clear; empty: none arrived
    bool havePassword = false;
    int maxChildren = 0;
    unsigned timeout = 0;
};

// True for the commands served here.
bool pxIsInstanceRequest(LONG command);

// Serves one request on fd for the instance of schema (the request frame's
// user); listener is the listener's process id.
void pxServeInstanceRequest(int fd, LONG command, const std::string& schema,
                            const PxInstance& instance, pid_t listener);

// Child processes of a server program: two pairs of FIFOs for talking to
// children, starting a child with the FIFO names on its command line (without
// a shell: the program is run directly with its argument vector), stopping it,
// and one signal thread that reaps every dead child and reports it to a
// handler. Also the stop request (SIGTERM, SIGINT) routing of a server.
//
// Threads: SubPrograms_Initialize blocks SIGCHLD and SIGUSR1 in the calling
// thread; threads started afterwards inherit that mask. Child deaths are
// handled on the signal thread only, under the command mutex.
#pragma once

#include <sys/types.h>

#include "zeltypes.h"

typedef void (*SubPrograms_DeathHandler)(pid_t pid, int status);
typedef void (*SubPrograms_StopHandler)();

// Makes the four FIFOs "<directory>/zel_client_to_server_FIFO_<name>_<k>" and
// "<directory>/zel_server_to_client_FIFO_<name>_<k>" (k = 0, 1) and starts the
// signal thread. 0 or -1.
int SubPrograms_Initialize(const char* directory, const char* name,
                           SubPrograms_DeathHandler death_handler);
// Starts program_path (path search) with the count string arguments, then the
// parent's pid, the pair's read FIFO path and its write FIFO path. The pair's
// two FIFOs are opened read-write into *read_fd and *write_fd. Returns the
// child's pid, -1 (bad pair, FIFO or fork failure) or -12.
pid_t SubPrograms_StartProgram(void* reserved, int pair, const char* program_path, int* read_fd,
                               int* write_fd, void* reserved2, int count, ...);
// The same with the arguments as an array.
pid_t SubPrograms_StartProgramV(int pair, const char* program_path, int* read_fd, int* write_fd,
                                int count, const char* const* arguments);
// Starts "<home>/bin/tarnex" as the named user (UTF-16), with
// LD_LIBRARY_PATH "<home>/lib:/usr/lib". The user is looked up before the
// child is made: -9 for an unknown user or a name that does not convert.
pid_t SubPrograms_StartProgramAsUser(void* reserved, int pair, const char* home, int* read_fd,
                                     int* write_fd, const WCHAR* user, void* reserved2,
                                     void* reserved3, int count, ...);
// SIGTERM twice / SIGKILL: 0, or -3 when the signal cannot be sent.
int SubPrograms_StopProgram(pid_t pid);
int SubPrograms_TerminateProgram(pid_t pid);
// 1 when a signal can be sent to pid, else 0.
int SubPrograms_ProgramAlive(pid_t pid);
// enable nonzero: report child deaths (reaping those that died while held);
// zero: hold them (children stay unreaped).
void SubPrograms_DeathHandling(int enable);
// Blocks SIGUSR1 and SIGCHLD in the calling thread and wakes the signal thread.
void SubPrograms_SaveDeathHandling();
// Removes the FIFOs and ends the signal thread (waits for it to finish unless
// called from inside the death handler); restores the caller's signal mask.
void SubPrograms_End();
// SIGTERM (and SIGINT unless ignored) call handler, then end the process with
// status 0.
void SubPrograms_OnStop(SubPrograms_StopHandler handler);
// Unblocks (enable) or blocks SIGTERM for the calling thread.
void SubPrograms_StopHandling(int enable);
[[noreturn]] void SubPrograms_ThreadExit(int status);
// The FIFO paths of pair (0 or 1), empty before initialisation.
const char* SubPrograms_ReadPipeName(int pair);
const char* SubPrograms_WritePipeName(int pair);

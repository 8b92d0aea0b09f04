#pragma once

// Threads and the identity of the thread, process and host.

class COruUString;
class COruString;

// The thread routine of startThread.
typedef void* (*OruThreadRoutine)(void*);

// Starts a detached thread running routine(argument): 0 when it was created,
// -1 otherwise. OVINKELLTHREADSTACKSIZE (read once per process, 1 to 99)
// gives the stack size in megabytes; any other value keeps the system default.
int startThread(OruThreadRoutine routine, void* argument);

// The stack size in bytes that startThread asks for; 0 means the system default.
unsigned long veloru_threadStackSize();

// The calling thread's id (the kernel's thread id, fits an int).
unsigned long getThreadID();
// The process id.
int getProcessID();
// The host name in lower case and 1; "localhost" and 0 when it cannot be read.
int getCompName(COruUString& name);
// The operating system's name, release and hardware name (uname).
void veloru_getSystemInfo(COruString& system, COruString& release, COruString& machine);

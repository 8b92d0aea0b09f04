#pragma once

class OruMutex;

// The library lock: font lookups, a thread's first use of a face and the
// clearing of the font list. Text measuring and drawing take no lock (each
// thread has its own faces). Taken before g_fontListMutex.
extern OruMutex& g_Mutex;

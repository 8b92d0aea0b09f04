#pragma once

class OruMutex;

// The library lock: text drawing, text measuring, font lookups and the
// clearing of the font list. Taken before g_fontListMutex.
extern OruMutex& g_Mutex;

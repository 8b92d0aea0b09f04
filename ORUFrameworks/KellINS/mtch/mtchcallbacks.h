#pragma once

// The matching engine's callbacks as the map server installs them
// (MTCHWrapper::setStylesDirectory): memory through the utility library's
// allocator (blocks cleared, as the engine expects), files through the
// utility library's streams with bare names looked up in the styles
// directory of the library handle, and the engine's messages into the
// process log. Each has exactly the engine's callback type.

#include <cstdarg>

struct _mtchHandle;

void* _MTCH_Malloc(_mtchHandle* library, int size);
void* _MTCH_Realloc(_mtchHandle* library, void* block, int size);
void _MTCH_Free(_mtchHandle* library, void* block);
void* _MTCH_Fopen(_mtchHandle* library, const char* name, const char* mode);
int _MTCH_Fclose(_mtchHandle* library, void* file);
int _MTCH_Fflush(_mtchHandle* library, void* file);
int _MTCH_Feof(_mtchHandle* library, void* file);
int _MTCH_Fseek(_mtchHandle* library, void* file, int offset, int whence);
void _MTCH_Rewind(_mtchHandle* library, void* file);
int _MTCH_Fgetc(_mtchHandle* library, void* file);
char* _MTCH_Fgets(_mtchHandle* library, char* buffer, int size, void* file);
unsigned _MTCH_Fread(_mtchHandle* library, void* buffer, unsigned size, unsigned count, void* file);
unsigned _MTCH_Fwrite(_mtchHandle* library, const void* data, unsigned size, unsigned count,
                      void* file);
int _MTCH_VPrintf(_mtchHandle* library, const char* format, va_list args);
int _MTCH_VFprintf(_mtchHandle* library, void* file, const char* format, va_list args);

// Installs all fifteen on `library`.
void mtchInstallCallbacks(_mtchHandle* library);

// The styles directory of a library handle (UTF-8 path), kept per handle
// under one process-wide lock. Setting "" forgets the handle.
void mtchSetHandleDirectory(_mtchHandle* library, const char* directory);
bool mtchGetHandleDirectory(_mtchHandle* library, char* out, int size);
// The path the file callback opens for `name`: the handle's directory joined
// with a bare name, any other name as given.
void mtchResolvePath(_mtchHandle* library, const char* name, char* out, int size);

#pragma once

// Start-up and shut-down of the utility library, the link-mode flag and the
// message catalogues of the map-server libraries.

#include <unicode/ures.h>

class COruUString;
class IOruErrorHandler;
class OruMutex;

// Process-wide locks, created by the first OruFrameworksInit and destroyed by
// OruFrameworksFree: start-up and log formats, the list of environment
// strings. (The bidi switch of bidi.h keeps its own lock.)
extern OruMutex* g_InitMutex;
extern OruMutex* g_envMutex;

// Installs `handler` (a reference is added), or the default handler that
// prints keys and arguments to standard output when it is null; creates the
// log formats, switches bidirectional text on for a Hebrew default locale
// (initBidiSupport, bidi.h) and starts the stream layer. Returns the stream
// layer's result (the open-file limit on the first start-up, -1 on later
// ones). veloru_SIGPIPE_handler is installed for SIGPIPE: a write to a closed
// pipe or socket fails with EPIPE where it is made, and the broken pipe is
// reported with the next message.
int OruFrameworksInit(IOruErrorHandler* handler);
// Releases the handler, the log formats, the loaded shared libraries and the
// stream layer; restores the SIGPIPE action found at start-up. The last call
// of a program into the library.
void OruFrameworksFree();
// Trims both patterns; each non-empty one replaces the log date or time format.
void OruFrameworksSetDateTimeFmt(COruUString& datePattern, COruUString& timePattern);

// The SIGPIPE handler: counts the signal for a report outside the handler
// (veloru_reportBrokenPipes, kellutil.h); the process goes on.
void veloru_SIGPIPE_handler(int signal);

// The link-mode flag set by the hosting program (no lock).
void veloru_setLinkMode(bool linkMode);
bool veloru_getLinkMode();

// Opens the resource bundle <dir>/../res/<bundle>/ for the default locale,
// where <dir> is the directory of the utility library itself, so that the
// catalogues are found in the build tree and in an installed tree alike.
// The bundle name is a plain name (letters, digits, '_', '-'); anything else
// gives U_ILLEGAL_ARGUMENT_ERROR. The caller closes the result (ures_close).
UResourceBundle* oruOpenResourceBundle(const char* bundle, UErrorCode& status);
// The directory searched for a bundle ("<...>/res/<bundle>/"); false when the
// name is not a plain name or the library's location cannot be found.
bool oruResourceBundleDir(const char* bundle, char* out, unsigned size);

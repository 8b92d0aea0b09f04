#pragma once

// Option parser of the command-line programs: getopt with long options
// declared in the same option string. "f:(file)(input)v(verbose)" declares
// -f (taking an argument) with the long names --file and --input, and -v
// with --verbose. Parser state is process-wide; parse options in one thread.

extern int voptind;   // index in argv of the next argument; below 1 restarts
extern char* voptarg; // argument of the option just returned, or null
extern int voptopt;   // option character just read ('-' for an unknown long option)
extern int vopterr;   // nonzero: messages go to standard error

// The next option character; -1 when the options end, -2 for an option that
// is not declared, -3 for a missing argument or an argument given to a long
// option that takes none.
int veloru_getopt(int argc, char** argv, const char* optstring);

// Moves all options of argv[1..argc-1] in front of the operands, keeping the
// order within each group. Does nothing when argc is above 99.
void veloru_fixArgv(int argc, char** argv, const char* optstring);

// The first occurrence of c outside parentheses, or null.
const char* findOptChar(const char* optstring, int c);
// The option character owning the long name (compared up to its "="), or null.
const char* findOptName(const char* optstring, const char* name);

#pragma once

// Version strings of the build, world files, search along a path variable and
// environment variables set from Unicode strings.

class COruUString;
struct OruFile;

// "9.2.3"
const char* veloru_versionString();
// "580": the build number of the full build string "9.2.3.580".
const char* veloru_buildString();
// The service pack text (empty).
const char* veloru_servicePackString();

// Reads the six numbers of a world file (white-space separated, a comma read
// as the decimal point) from the stream's current position: 6 when all six
// were read into values, else 0.
int veloru_read_world_file(OruFile* stream, double values[6]);

// Looks for a file: an absolute path is taken as it is; otherwise the name is
// looked for in the current directory, then along the variable (null or
// empty: "PATH"). True with `file` set to the path found.
bool veloru_findFileInPath(COruUString& file, const char* variable);
// Adds the directory to the path variable (null or empty: "PATH") unless it is
// there already (compared ignoring case): at the end when append is nonzero,
// else at the front.
void veloru_addDirToPath(COruUString& directory, const char* variable, int append);
// Sets the environment variable `name` to the value (UTF-8). A null or empty
// name, or one that holds '=', changes nothing.
void veloru_putenv(COruUString& value, const char* name);
// The same for a value in the file-system form; null sets the empty text.
void veloru_putenv(const char* value, const char* name);

// Frees the record of the strings handed to the environment; the strings that
// the environment still refers to stay, the replaced ones are freed. Called
// at shut-down.
void veloru_clearEnvList();

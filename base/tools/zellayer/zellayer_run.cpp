// The command line of zellayer.
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ostream>

#include "zellayer_int.h"

namespace zellayer {

namespace {

// Written to out with EXIT_DONE for --help, and to err with EXIT_USAGE after a missing value, an
// unknown option, an absent or unknown command, or a wrong count of arguments. A new option or
// command needs its line here as well as its branch in run().
const char kUsage[] =
    "usage: zellayer [connection] <command> ...\n"
    "  load <shapefile> <table> [--column NAME] [--id NAME] [--batch ROWS] [--keyword WORD]\n"
    "       [--invalid fail|nil]   (nil: a shape the engine refuses is loaded as none)\n"
    "  search <table> <minx> <miny> <maxx> <maxy> [--where CLAUSE] [--columns A,B,...]\n"
    "         [--method envelope|intersect] [--column NAME] [--id NAME]\n"
    "  describe <table> [--column NAME]\n"
    "  list\n"
    "  delete <table> [--column NAME]\n"
    "  finish <table> [--column NAME]   (a load that did not end: the spatial index made)\n"
    "connection: [-i|--instance port:5151|5151|host:port] [-s|--server HOST] [-u|--user USER]\n"
    "            [-D|--database NAME] [--password-file FILE]\n"
    "The password is ZELPASSWORD's or the first line of the password file (mode 0600);\n"
    "it is never taken from the command line. ZELINSTANCE names the instance when -i is not\n"
    "given.\n";

// Takes the whole text or nothing: "12" passes, while "" (nothing converted), "12x" (text left
// over) and "1e999" (out of range) answer false. On false, out may still have been written.
bool number(const char* text, double& out) {
    char* end = nullptr;
    // strtod reports a range error only through errno and does not reset it on success, so an
    // older error would otherwise reject a good number.
    errno = 0;
    out = std::strtod(text, &end);
    return end != text && *end == 0 && errno == 0;
}

} // namespace

// Works in three stages: read all options and words, check the command with its argument count and
// numbers, then connect and dispatch. Since every usage error returns before the connection is
// opened, a mistyped command line costs no contact with the instance and leaves nothing to
// disconnect.
int run(int argc, const char* const* argv, std::ostream& out, std::ostream& err) {
    ConnectOptions connect;
    // Read before the options, so that a later -i replaces it.
    if (const char* env = std::getenv("ZELINSTANCE"))
        connect.instance = env;
    LoadOptions load;
    SearchOptions search;
    // Kept apart from the option structures because describe, finish and delete take the column as
    // a plain argument; load and search get it copied in just before their call.
    std::string column = "SHAPE";
    std::vector<std::string> words;
    // Options anywhere; every other argument in order.
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const bool hasValue = i + 1 < argc;
        // Moves i onto the value, and the loop's own ++i then steps past it. Call it once per
        // option, and only after the hasValue test, or i runs beyond argv.
        auto value = [&]() { return std::string(argv[++i]); };
        if (a == "-h" || a == "--help") {
            out << kUsage;
            return EXIT_DONE;
        }
        // A dash followed by a digit or a point is a coordinate, so -117.5 and -.5 go to the
        // words; a lone "-" does too.
        if (a.size() > 1 && a[0] == '-' && !std::isdigit(static_cast<unsigned char>(a[1])) &&
            a[1] != '.') {
            // One test serves every option below because each takes a value; --help, the
            // exception, has already returned. An option without a value would have to be handled
            // above this line.
            if (!hasValue) {
                err << "zellayer: " << a << " needs a value\n" << kUsage;
                return EXIT_USAGE;
            }
            if (a == "-i" || a == "--instance")
                connect.instance = value();
            else if (a == "-s" || a == "--server")
                connect.server = value();
            else if (a == "-u" || a == "--user")
                connect.user = value();
            else if (a == "-D" || a == "--database")
                connect.database = value();
            else if (a == "--password-file")
                connect.passwordFile = value();
            else if (a == "--column")
                column = value();
            else if (a == "--id")
                load.idColumn = search.idColumn = value();
            else if (a == "--invalid") {
                const std::string v = value();
                if (v != "fail" && v != "nil") {
                    err << "zellayer: --invalid takes fail or nil\n";
                    return EXIT_USAGE;
                }
                load.invalidAsNil = v == "nil";
            } else if (a == "--keyword")
                load.keyword = value();
            else if (a == "--where")
                search.where = value();
            else if (a == "--method")
                search.method = value();
            else if (a == "--batch") {
                const std::string v = value();
                char* end = nullptr;
                load.batch = std::strtol(v.c_str(), &end, 10);
                // Rejects text without digits, trailing text such as "10k", and numbers out of
                // range. An overflowing number needs no errno test, since strtol then answers the
                // largest or smallest long, which the limits refuse.
                if (end == v.c_str() || *end != 0 || load.batch < 1 || load.batch > 1000000) {
                    err << "zellayer: --batch takes 1 to 1000000 rows\n";
                    return EXIT_USAGE;
                }
            } else if (a == "--columns") {
                const std::string v = value();
                size_t from = 0;
                // The <= lets from reach the end after a trailing comma, where substr still
                // answers an empty string. "A,,B," thus gives A and B: the empty piece in the
                // middle and the one at the end are skipped. A repeated --columns adds to the
                // list.
                while (from <= v.size()) {
                    const size_t comma = v.find(',', from);
                    const std::string one = v.substr(
                        from, comma == std::string::npos ? std::string::npos : comma - from);
                    if (!one.empty())
                        search.columns.push_back(one);
                    if (comma == std::string::npos)
                        break;
                    from = comma + 1;
                }
            } else if (a == "--password" || a == "-p") {
                err << "zellayer: a password is never taken from the command line (every user "
                       "sees it); use ZELPASSWORD or --password-file\n";
                return EXIT_USAGE;
            } else {
                err << "zellayer: unknown option " << a << "\n" << kUsage;
                return EXIT_USAGE;
            }
            continue;
        }
        words.push_back(a);
    }
    if (words.empty()) {
        err << kUsage;
        return EXIT_USAGE;
    }
    const std::string command = words[0];
    const size_t args = words.size() - 1;
    // Counts exclude the command itself: search has 5, the table and four coordinates. After this
    // test the words indexed below are known to exist, and the last branch of the dispatch can
    // only be delete.
    const bool fits = (command == "load" && args == 2) || (command == "search" && args == 5) ||
                      (command == "describe" && args == 1) || (command == "list" && args == 0) ||
                      (command == "delete" && args == 1) || (command == "finish" && args == 1);
    if (!fits) {
        err << "zellayer: "
            << (command == "load" || command == "search" || command == "describe" ||
                        command == "list" || command == "delete" || command == "finish"
                    ? "wrong arguments for " + command
                    : "unknown command " + command)
            << "\n"
            << kUsage;
        return EXIT_USAGE;
    }
    // words[0] is the command and words[1] the table, so the box fills from words[2] to words[5]
    // in the order minx, miny, maxx, maxy.
    if (command == "search")
        for (int k = 0; k < 4; ++k)
            if (!number(words[2 + k].c_str(), search.box[k])) {
                err << "zellayer: \"" << words[2 + k] << "\" is not a number\n";
                return EXIT_USAGE;
            }

    Connection c = zellayer::connect(connect, err);
    // The reason is already in err, written by connect().
    if (c == nullptr)
        return EXIT_FAILED;
    int rc = EXIT_FAILED;
    if (command == "load") {
        load.shapefile = words[1];
        load.table = words[2];
        load.spatialColumn = column;
        LoadResult result;
        rc = zellayer::load(c, load, result, out, err);
    } else if (command == "search") {
        search.table = words[1];
        search.spatialColumn = column;
        rc = zellayer::search(c, search, out, err);
    } else if (command == "describe") {
        rc = describe(c, words[1], column, out, err);
    } else if (command == "list") {
        rc = list(c, out, err);
    } else if (command == "finish") {
        rc = finish(c, words[1], column, out, err);
    } else {
        // Reached for delete alone, because fits let no other command through. A command added to
        // fits without a branch of its own would end up here and delete a layer.
        rc = remove(c, words[1], column, out, err);
    }
    // Each branch above sets rc instead of returning, so that the connection is closed after a
    // failed command too.
    disconnect(c);
    return rc;
}

} // namespace zellayer

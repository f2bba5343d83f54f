/*
 * Turns the argument list into a StartRequest in two passes: a first scan lets help and version
 * win, then a forward pass sorts the rest into flags, settings and paths. A single remaining path
 * is checked against the file system and becomes the start folder, with a test name when it is a
 * file. The first problem ends the parse with a message in error, and fields filled before it stay
 * filled, so a caller has to look at print and error before the rest. Nothing is kept between
 * calls, but relative names are resolved against the working folder of the moment.
 */
#include "app/CommandLine.h"

#include <cerrno>
#include <cstring>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

#ifndef KELTO_VERSION
// Has to be a string literal when the build defines it, since versionText() joins it to a
// std::string.
#define KELTO_VERSION "unknown"
#endif

namespace {

// Option names, setting keys and exit statuses are spelled out again here, so a change to
// parseCommandLine() or to a returned status needs the same change in this text.
constexpr std::string_view kHelp =
    "Usage: kelto [--ask-folder] [FOLDER | FILE.klt]\n"
    "       kelto [--journal FOLDER | --no-journal] [--journal-server URI] [--ask-name]\n"
    "             [FOLDER | FILE.klt]\n"
    "       kelto --journal-status [FOLDER | FILE.klt]\n"
    "\n"
    "Lists the tests (*.klt files) of a folder by their titles and lets a learner take them.\n"
    "\n"
    "  (nothing)     the tests of the working folder\n"
    "  FOLDER        the tests of FOLDER\n"
    "  FILE.klt      the tests of the file's folder, with that test selected\n"
    "  --ask-folder  with no FOLDER or FILE, first ask for the folder of tests, offering the\n"
    "                one chosen last (the desktop menu entry starts the program this way)\n"
    "  -h, --help    print this help and exit\n"
    "  --version     print the version and exit\n"
    "\n"
    "Results for the teacher (off unless a setting or an option turns them on):\n"
    "  --journal FOLDER  keep every attempt (the learner, each answer, the grade) in the\n"
    "                    journal folder FOLDER, or in the user's own one with \"local\"\n"
    "  --journal-server URI  send every attempt to the school's PostgreSQL server too (a\n"
    "                    postgresql:// URI or a service name of pg_service.conf; the\n"
    "                    password goes in ~/.pgpass, never here)\n"
    "  --no-journal      keep no results, whatever the settings say\n"
    "  --ask-name        ask the learner's name and class before the first test\n"
    "  --journal-status  print where the results go, how many records wait and the last\n"
    "                    error; exit status 0 when nothing waits, 1 otherwise\n"
    "\n"
    "Settings: the options above, then kelto.ini in the folder of tests (a relative path\n"
    "there is taken from that folder), then ~/.config/kelto/kelto.conf, then\n"
    "/etc/xdg/kelto/kelto.conf; the first place that sets a key wins.\n"
    "  [journal] folder=FOLDER  the journal folder; \"local\" for ~/.local/share/kelto/journal;\n"
    "                           unset or empty: no results are kept\n"
    "  [journal] askName=true   ask the learner's name (false when unset)\n"
    "  [journal] server=URI     a PostgreSQL server that receives every record as well\n"
    "Records wait in ~/.local/state/kelto/spool until the journal folder takes them; each\n"
    "machine and login writes its own file there, HOST-USER.jsonl.\n"
    "\n"
    "Test files, their pictures and the help text kelto.ref are read from that folder; the\n"
    "program writes no file there (unless its kelto.ini puts the journal there). Exit status:\n"
    "0 when the menu was closed or the folder question cancelled, 1 when the menu could not\n"
    "be created, 2 for bad input; --journal-status: 0 when no record waits, 1 otherwise.\n";

// Setting bit 0x20 folds the letter case: 'K' is 0x4B and becomes 0x6B, 'k'. No byte other than
// the two cases of a letter passes, and the dot is compared exactly. A name that is just ".klt" is
// accepted.
bool endsWithKlt(std::string_view path) {
    // Without this, size() - 4 would wrap around for a short path and substr() would throw.
    if (path.size() < 4)
        return false;
    const std::string_view tail = path.substr(path.size() - 4);
    return tail[0] == '.' && (tail[1] | 0x20) == 'k' && (tail[2] | 0x20) == 'l' &&
           (tail[3] | 0x20) == 't';
}

// The returned string is a copy, because a later strerror() call may overwrite the text it points
// to.
std::string systemReason(int error) {
    return std::strerror(error);
}

// The folder part and the name part of a file path; "dir/" keeps its slash off the name.
void splitPath(const std::string& path, std::string& folder, std::string& name) {
    // "tests/a.klt" gives "tests" and "a.klt"; "a.klt" gives "." and "a.klt"; "/a.klt" gives "/"
    // and "a.klt".
    const size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) {
        folder = ".";
        name = path;
        return;
    }
    // For a file in the root, substr(0, 0) would leave the folder empty, which StartRequest reads
    // as no place given.
    folder = slash == 0 ? std::string("/") : path.substr(0, slash);
    name = path.substr(slash + 1);
}

// Fills request's place from one FOLDER or FILE argument, or its error. Messages end in the
// reason, not the path, so that the error box's full stop never looks like part of a name.
void placeFromArgument(const std::string& path, StartRequest& request) {
    struct stat info {};
    if (path.empty() || ::stat(path.c_str(), &info) != 0) {
        // An empty path never reaches stat(), so errno would be left over from some earlier call;
        // ENOENT is put in its place. The value is saved before the string work below can change
        // it.
        const int error = path.empty() ? ENOENT : errno;
        request.error = error == ENOENT || error == ENOTDIR
                            ? path + ": нет такой папки или файла теста"
                            : path + ": не открывается (" + systemReason(error) + ")";
        return;
    }
    // Asked before the name is looked at, so a folder called "x.klt" is still opened as a folder.
    // stat() follows links, so a link to a folder counts as one.
    if (S_ISDIR(info.st_mode)) {
        // The folder is filled in only after the check succeeds; on an error givesPlace() stays
        // false.
        request.error = checkFolder(path);
        if (request.error.empty())
            request.folder = path;
        return;
    }
    if (!S_ISREG(info.st_mode) || !endsWithKlt(path)) {
        request.error = path + ": это не файл теста (*.klt)";
        return;
    }
    if (::access(path.c_str(), R_OK) != 0) {
        request.error = path + ": файл теста не читается (" + systemReason(errno) + ")";
        return;
    }
    std::string folder;
    std::string name;
    splitPath(path, folder, name);
    // A readable file does not prove a usable folder: search permission is enough to open the
    // file, while the menu must also list the folder.
    request.error = checkFolder(folder);
    if (!request.error.empty())
        return;
    request.folder = folder;
    request.testFile = name;
}

// A folder named on the command line, made absolute now: the program changes its working folder
// to the folder of tests before it reads the settings.
std::string absoluteFolder(const std::string& folder) {
    // These keep their meaning only unchanged: empty switches the journal folder off and "local"
    // is a keyword, not a relative path.
    if (folder.empty() || folder[0] == '/' || folder == "local")
        return folder;
    std::string here(4096, '\0');
    // ERANGE means the buffer is too small, so it grows from 4096 to 8192 and so on. After another
    // failure the name stays relative.
    while (!::getcwd(here.data(), here.size())) {
        if (errno != ERANGE)
            return folder;
        here.resize(here.size() * 2);
    }
    // Cuts the buffer at the terminating zero; otherwise the unused zero bytes would stand between
    // the working folder and the name. In /home/a, "log" becomes "/home/a/log".
    here.resize(std::strlen(here.c_str()));
    return here + "/" + folder;
}

} // namespace

// stat() comes first so that a missing folder, a file in its place and a lack of permission get
// different messages. ENOTDIR counts as missing: it means that an earlier part of the path is not
// a folder.
std::string checkFolder(const std::string& folder) {
    struct stat info {};
    if (::stat(folder.c_str(), &info) != 0)
        return errno == ENOENT || errno == ENOTDIR
                   ? folder + ": нет такой папки"
                   : folder + ": папка не открывается (" + systemReason(errno) + ")";
    if (!S_ISDIR(info.st_mode))
        return folder + ": это не папка";
    // The menu lists the folder's entries and the tests open files in it.
    if (::access(folder.c_str(), R_OK | X_OK) != 0)
        return folder + ": папка не читается (" + systemReason(errno) + ")";
    return {};
}

// Ends in a newline because the text is printed with fputs(), which adds none.
std::string versionText() {
    return std::string("kelto ") + KELTO_VERSION + "\n";
}

StartRequest parseCommandLine(const std::vector<std::string>& args) {
    StartRequest request;
    std::vector<std::string> paths;
    // Once "--" has been seen, each later argument is a path, even one that starts with a dash.
    bool optionsEnd = false;
    // Help and version win wherever they stand, as with most programs.
    for (const std::string& arg : args) {
        // After "--" a "--help" is a file name. Before it, this scan does not know which arguments
        // are option values, so "--journal --help" prints the help.
        if (arg == "--")
            break;
        if (arg == "-h" || arg == "--help") {
            request.print = kHelp;
            return request;
        }
        if (arg == "--version") {
            request.print = versionText();
            return request;
        }
    }
    // Counted by index because an option may take the next argument as its value and step over it.
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (!optionsEnd && arg == "--") {
            optionsEnd = true;
        } else if (!optionsEnd && arg == "--ask-folder") {
            request.askFolder = true;
        } else if (!optionsEnd && (arg == "--journal" || arg.starts_with("--journal="))) {
            std::string folder;
            if (arg == "--journal") {
                // The separate form needs a value that is not empty, but "--journal=" is accepted
                // and sets an empty folder. The next argument is taken whatever it looks like,
                // even another option's name.
                if (i + 1 == args.size() || args[i + 1].empty()) {
                    request.error = "--journal: укажите папку журнала (kelto --help)";
                    return request;
                }
                folder = args[++i];
            } else {
                // The prefix is 10 characters long, so "--journal=/srv/j" leaves "/srv/j".
                folder = arg.substr(std::string_view("--journal=").size());
            }
            // The later of --journal and --no-journal wins.
            request.settings["journal/folder"] = absoluteFolder(folder);
        } else if (!optionsEnd &&
                   (arg == "--journal-server" || arg.starts_with("--journal-server="))) {
            if (arg == "--journal-server") {
                if (i + 1 == args.size() || args[i + 1].empty()) {
                    request.error = "--journal-server: укажите адрес сервера (kelto --help)";
                    return request;
                }
                // Kept as typed, with no absoluteFolder(): this is a URI or a service name, not a
                // path.
                request.settings["journal/server"] = args[++i];
            } else {
                request.settings["journal/server"] =
                    arg.substr(std::string_view("--journal-server=").size());
            }
        } else if (!optionsEnd && arg == "--no-journal") {
            // Set to empty rather than left out: a key present here hides the same key in the
            // settings files. With "--no-journal --journal /j" the folder is /j again, while the
            // server stays empty.
            request.settings["journal/folder"] = "";
            request.settings["journal/server"] = "";
        } else if (!optionsEnd && arg == "--ask-name") {
            request.settings["journal/askName"] = "true";
        } else if (!optionsEnd && arg == "--journal-status") {
            request.journalStatus = true;
        } else if (!optionsEnd && arg.size() > 1 && arg[0] == '-') {
            // A lone "-" is too short for this branch and is taken as a path.
            request.error =
                "Неизвестный параметр: " + arg + " (параметры перечисляет kelto --help)";
            return request;
        } else {
            paths.push_back(arg);
        }
    }
    // Counted before the file system is touched, so two paths give this message whether they exist
    // or not.
    if (paths.size() > 1) {
        request.error =
            "Слишком много аргументов: укажите одну папку или один файл теста (kelto --help)";
        return request;
    }
    // An empty argument also counts as a path and ends in an error there, instead of meaning the
    // working folder.
    if (paths.size() == 1)
        placeFromArgument(paths.front(), request);
    return request;
}

// kelto-check [FILE|FOLDER...]: tells a test author what the program makes of each test file.
// On a terminal it prints a readable report in Russian; with --json, or when the output is not a
// terminal, one line of JSON per file. Exit status: 0 when a learner can take every test without
// an error box, 1 when a file would stop or show one, 2 for a usage error.

#include "check/CheckFile.h"
#include "check/Fix.h"
#include "check/InOrder.h"
#include "check/Json.h"
#include "check/NewTest.h"
#include "check/Output.h"
#include "check/Preview.h"
#include "check/Report.h"
#include "check/Terminal.h"
#include "check/WorkerCount.h"
#include "platform/DirectorySearch.h"
#include "platform/ErrorText.h"
#include "platform/Errors.h"
#include "platform/TestFileName.h"
#include "platform/TextEncoding.h"
#include "quiz/TopicScan.h"

#include <QString>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <new>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#ifndef KELTO_VERSION
#define KELTO_VERSION "unknown"
#endif

namespace {

const char kHelp[] =
    "Usage: kelto-check [FILE...]\n"
    "       kelto-check [--json|--text] [FILE|FOLDER...]\n"
    "       kelto-check --fix FILE...\n"
    "       kelto-check --preview FILE\n"
    "       kelto-check --new FILE\n"
    "\n"
    "Reads each test file the way kelto does when a learner picks it. On a terminal it prints\n"
    "a report in Russian: per file the title and the number of questions, then one line per\n"
    "problem in the form editors jump to (FILE:LINE: ошибка: ... or FILE:LINE: замечание: ...),\n"
    "and a line with the totals. With --json, or whenever the output is not a terminal, it\n"
    "prints one line of JSON (UTF-8) per file instead:\n"
    "  {\"file\": NAME, \"title\": MENU_TITLE, \"count\": N, \"key\": KEY_LINE,\n"
    "   \"questions\": [{\"text\": [...], \"answers\": [...], \"picture\": NAME}, ...],\n"
    "   \"error\": MESSAGE, \"warnings\": [...], \"path\": PATH, \"path_hex\": BOOL,\n"
    "   \"problems\": [{\"line\": N, \"severity\": \"error\"|\"note\", \"code\": CODE,\n"
    "                 \"message\": TEXT, \"advice\": TEXT}, ...]}\n"
    "\"error\" is the text of the error box a learner would see on starting the test (then\n"
    "\"questions\" is null); \"count\" and \"key\" are null when the file could not be read up to\n"
    "its key line. \"warnings\" are notes that do not stop the test from starting: a key digit\n"
    "outside 1..4, a question without exactly four answer lines, a picture that cannot be\n"
    "loaded (with the loader's message), a line that looks like a marker but is not one, a file\n"
    "saved in UTF-8 (kelto reads it, Windows would not; the note gives the iconv command).\n"
    "\"path\" is the name's bytes as given, in hexadecimal when they are not UTF-8 (then\n"
    "\"path_hex\" is true), so that a script can open the file again. \"problems\" lists every\n"
    "problem with its line (null for the whole file), its severity (an error changes what the\n"
    "learner sees or how an answer is graded), a stable code, the message and the advice.\n"
    "\n"
    "Without FILE, checks every *.klt entry of the working directory in the menu's order.\n"
    "A FOLDER is checked as the menu would see it: its test files, then whether kelto.ref and\n"
    "default.bmp are there (in JSON one more line: {\"folder\": NAME, \"error\": MESSAGE,\n"
    "\"warnings\": [...]}). A folder whose name ends in .klt is an entry the menu would list,\n"
    "and is checked as a file; write it with a trailing slash to check it as a folder.\n"
    "\n"
    "Options:\n"
    "  --json       JSON lines even on a terminal\n"
    "  --text       the readable report even when the output is not a terminal\n"
    "  --fix        write a corrected copy NAME.fixed.klt beside each FILE (Windows-1251,\n"
    "               CR LF, marker lines repaired where what was meant is certain), printing\n"
    "               each change with its line; the original is never changed\n"
    "  --preview    show every question of FILE as the learner will see it\n"
    "  --new        write a filled-in test to start from into FILE (never over a file)\n"
    "  -h, --help   this text\n"
    "  --version    the version\n"
    "\n"
    "The files of a folder are checked on every core at once (KELTO_CHECK_WORKERS=N in the\n"
    "environment: N at once); the output is the same, in the same order.\n"
    "\n"
    "Exit status: 0 when a learner can take every test as its author wrote it, 1 when any file\n"
    "would not start, would show an error box at some point of the test (a missing picture,\n"
    "a question with fewer than four answer lines, a missing kelto.ref of a named folder, ...)\n"
    "or would show or grade something else than was written (two questions merged, a key\n"
    "longer than the questions, a key digit outside 1..4, ...), or when a folder holds no test\n"
    "file; 2 for a usage error. With --fix: 1 when a copy could not be written or a line is left\n"
    "for the author; with --preview: 1 when the test would not start; with --new: 1 when the\n"
    "file could not be made.\n";

// A run of consecutive files' reports as a worker leaves it: their texts for the output one
// after another, and per file what the totals and the exit status need. The reports themselves
// are dropped on the worker's thread, which made them.
struct Checked {
    struct File {
        qsizetype size = 0; // its bytes in text
        bool made = false;  // false when memory ran out: a short report stands in
        QString name;       // for the short report
        bool clean = false;
        int notes = 0;
        // It has a note that a folder says once: text has it in the form that points back,
        // inFull in full when this report may be the first of its folder to say it.
        std::optional<QString> onceFolder;
        bool mayBeFirst = false;
        std::optional<QByteArray> inFull;
    };
    QByteArray text;
    std::vector<File> files;
};

class Run {
public:
    explicit Run(bool json)
        : m_json(json) {}

    void file(check::FileReport report) {
        Checked checked;
        const QString name = report.file;
        try {
            prepare(std::move(report), true, checked);
        } catch (const std::bad_alloc&) {
            m_totals.addFile(false, 0);
            writeShort(name);
            return;
        }
        deliver(std::move(checked));
    }

    // Adds a report to a run, on any thread. mayBeFirst is false when an earlier report of the
    // same folder is known to have the note that a folder says once: this one only points back.
    void prepare(check::FileReport report, bool mayBeFirst, Checked& run) const {
        // Without the room for its entry, the caller puts a short report in its place.
        Checked::File& file = run.files.emplace_back();
        try {
            file.name = report.file;
            file.clean = report.clean();
            file.notes = int(report.notes.size());
            if (check::saysOncePerFolder(report)) {
                file.onceFolder = report.oncePerFolder->folder;
                file.mayBeFirst = mayBeFirst;
                if (mayBeFirst)
                    file.inFull = render(report);
                check::sayOncePerFolder(report, false);
            }
            if (const std::optional<QByteArray> text = render(report)) {
                run.text += *text;
                file.size = text->size();
                file.made = true;
            }
        } catch (const std::bad_alloc&) {
        }
    }

    // Writes a run of reports out; the runs come here in the order of the output, one at a time
    // (from any thread).
    void deliver(Checked run) {
        qsizetype at = 0;      // where the current file's text begins
        qsizetype written = 0; // how much of the run's text is out
        for (Checked::File& file : run.files) {
            bool replaced = !file.made;
            std::optional<QByteArray> instead;
            try {
                if (file.onceFolder && check::tellDefaultPictureOnce(*file.onceFolder) &&
                    file.mayBeFirst) {
                    replaced = true;
                    instead = std::move(file.inFull);
                }
            } catch (const std::bad_alloc&) {
                replaced = true;
            }
            m_allClean = m_allClean && file.clean;
            m_totals.addFile(file.clean, file.notes);
            if (replaced) {
                check::writeWhole(run.text.constData() + written, size_t(at - written));
                if (instead)
                    check::writeWhole(*instead);
                else
                    writeShort(file.name);
                written = at + file.size;
            }
            at += file.size;
        }
        check::writeWhole(run.text.constData() + written, size_t(at - written));
    }

    void folder(const check::FolderReport& report, bool counts) {
        // The working directory's own notes are for people only, but for a menu with nothing
        // in it.
        bool empty = false;
        for (const check::Note& note : report.notes)
            empty = empty || note.code == QStringLiteral("no-test-files");
        if (counts || empty)
            m_allClean = m_allClean && (counts ? report.clean() : !empty);
        m_totals.add(report);
        if (m_json && !counts && !empty)
            return;
        try {
            check::writeWhole(m_json ? check::folderJsonLine(report)
                                     : check::readableReport(report));
        } catch (const std::bad_alloc&) {
            writeShort(report.folder);
        }
    }

    int finish() {
        if (!m_json)
            check::writeWhole(m_totals.line());
        return m_allClean ? 0 : 1;
    }

    // The working directory's test files, or those of the folder just entered; shownPrefix goes
    // before each name in the report. Returns how many there were, -1 when the folder cannot be
    // read (that is reported already).
    int scanHere(const QString& shownPrefix, const std::string& nativePrefix) {
        // The menu's scan, each entry's title taken from its load (see checkFile).
        int folderError = 0;
        // Every name read for the scan serves the letter-case fallback of the pictures too
        // (default.bmp missing, say), which would otherwise read the folder again while every
        // worker waits for it.
        struct stat before {};
        const bool stated = ::stat(".", &before) == 0;
        std::vector<std::string> everyName;
        const std::vector<std::string> entries =
            platform::findEntries(QString(), "*.klt", &folderError, stated ? &everyName : nullptr);
        if (stated && folderError == 0)
            platform::keepFolderListing(".", before, std::move(everyName));
        if (folderError != 0) {
            // A folder that cannot be read is said, not shown as an empty menu.
            file(check::unreadableEntry(shownPrefix + QStringLiteral("."),
                                        quiz::folderOpenError(QString()).message()));
            return -1;
        }
        // The files are checked on every core at once; the working directory stays as it is
        // until all are done, and the reports are written in the menu's order. The earliest
        // entry known to have a note that the folder says once: the later ones only point back.
        std::atomic<size_t> firstSaying{entries.size()};
        check::inOrder<Checked>(
            entries.size(), check::workerCount(),
            [&](size_t first, size_t end) {
                Checked run;
                for (size_t i = first; i < end; ++i) {
                    const std::string& name = entries[i];
                    try {
                        check::FileReport report =
                            check::checkFile(shownPrefix + platform::displayFileName(name), name,
                                             std::nullopt, QStringLiteral("."));
                        report.nativePath = nativePrefix + name;
                        size_t earliest = firstSaying.load();
                        if (check::saysOncePerFolder(report))
                            while (i < earliest &&
                                   !firstSaying.compare_exchange_weak(earliest, i)) {
                            }
                        prepare(std::move(report), earliest >= i, run);
                    } catch (const std::bad_alloc&) {
                        // Not even the name could be made: a short report stands in.
                        try {
                            Checked::File& file = run.files.emplace_back();
                            file.name = QString::fromLocal8Bit(name.c_str());
                        } catch (const std::bad_alloc&) {
                        }
                    }
                }
                return run;
            },
            [&](Checked run) { deliver(std::move(run)); },
            [](const Checked& run) {
                size_t bytes = size_t(run.text.size());
                for (const Checked::File& file : run.files)
                    bytes += file.inFull ? size_t(file.inFull->size()) : 0;
                return bytes;
            });
        const int topics = int(entries.size());
        return topics;
    }

private:
    std::optional<QByteArray> render(const check::FileReport& report) const {
        try {
            return m_json ? check::toJsonLine(report) : check::readableReport(report);
        } catch (const std::bad_alloc&) {
            return std::nullopt;
        }
    }

    // A report that cannot be made for lack of memory is replaced by a short one; a line is
    // written whole or not at all.
    void writeShort(const QString& name) {
        try {
            check::FileReport small;
            small.file = name;
            small.error = platform::withFullStop(check::outOfMemoryMessage());
            check::writeWhole(m_json ? check::toJsonLine(small) : check::readableReport(small));
        } catch (const std::bad_alloc&) {
        }
        m_allClean = false;
    }

    bool m_json;
    bool m_allClean = true;
    check::Totals m_totals;
};

bool isFolder(const std::string& arg) {
    struct stat info {};
    if (::stat(arg.c_str(), &info) != 0 || !S_ISDIR(info.st_mode))
        return false;
    // An entry named like a test is what the menu would list: it is checked as that entry.
    return !platform::matchesPattern(arg, "*.klt");
}

// Checks a named folder as the menu would see it, from inside it.
void checkFolder(Run& run, const std::string& arg) {
    const QString shown = platform::displayFileName(arg);
    const int back = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (back < 0 || ::chdir(arg.c_str()) != 0) {
        const int err = errno;
        if (back >= 0)
            ::close(back);
        check::FolderReport report;
        report.folder = shown;
        report.error = platform::withFullStop(
            platform::EInOutError(platform::EInOutError::codeFromErrno(err)).message());
        run.folder(report, true);
        return;
    }
    QString prefix = shown;
    if (!prefix.endsWith(QLatin1Char('/')))
        prefix += QLatin1Char('/');
    check::forgetPictureOutcomes();
    std::string nativePrefix = arg;
    if (nativePrefix.back() != '/')
        nativePrefix += '/';
    // The folder's report says whether default.bmp is there, once for all its files.
    check::leaveDefaultPictureToFolder(true);
    const int topics = run.scanHere(prefix, nativePrefix);
    check::leaveDefaultPictureToFolder(false);
    if (topics >= 0)
        run.folder(check::checkFolder(shown, topics), true);
    check::forgetPictureOutcomes();
    if (::fchdir(back) != 0)
        std::perror("kelto-check");
    ::close(back);
}

// Checks a named file from inside its folder, as the program would run there: its pictures are
// looked up by the folder's own bytes, whatever their encoding.
void checkNamedFile(Run& run, const std::string& arg) {
    const QString shown = platform::displayFileName(arg);
    const size_t slash = arg.rfind('/');
    const int back =
        slash == std::string::npos ? -1 : ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    const std::string folder = slash == 0 ? std::string("/") : arg.substr(0, slash);
    if (back < 0 || ::chdir(folder.c_str()) != 0) {
        if (back >= 0)
            ::close(back);
        check::forgetPictureOutcomes();
        run.file(check::checkFile(shown, arg));
        return;
    }
    check::forgetPictureOutcomes();
    check::FileReport report =
        check::checkFile(shown, arg.substr(slash + 1), std::nullopt, QStringLiteral("."));
    report.nativePath = arg;
    run.file(std::move(report));
    check::forgetPictureOutcomes();
    if (::fchdir(back) != 0)
        std::perror("kelto-check");
    ::close(back);
}

// Runs work from inside the folder of a named file, so that its pictures are looked up there as
// the program would; the name inside is given to work.
template <class F> void insideFolderOf(const std::string& arg, F&& work) {
    const size_t slash = arg.rfind('/');
    if (slash == std::string::npos) {
        work(arg);
        return;
    }
    const int back = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    const std::string folder = slash == 0 ? std::string("/") : arg.substr(0, slash);
    if (back < 0 || ::chdir(folder.c_str()) != 0) {
        if (back >= 0)
            ::close(back);
        work(arg);
        return;
    }
    work(arg.substr(slash + 1));
    if (::fchdir(back) != 0)
        std::perror("kelto-check");
    ::close(back);
}

enum class Mode { Check, Fix, Preview, New };

int runMode(Mode mode, const std::vector<std::string>& args) {
    if (args.empty() || (mode != Mode::Fix && args.size() != 1)) {
        std::fputs(mode == Mode::Fix ? "kelto-check: --fix needs FILE...\n"
                                     : "kelto-check: --preview and --new need one FILE\n",
                   stderr);
        std::fputs("Try kelto-check --help.\n", stderr);
        return 2;
    }
    int status = 0;
    for (const std::string& arg : args) {
        const QString shown = platform::displayFileName(arg);
        if (mode == Mode::Fix) {
            const check::FixOutcome outcome = check::fixFile(arg, shown);
            check::writeWhole(outcome.report);
            if (outcome.failed || outcome.leftForAuthor)
                status = 1;
        } else if (mode == Mode::New) {
            QByteArray error;
            if (check::writeNewTest(arg, error)) {
                check::writeWhole((check::visible(shown) +
                                   QStringLiteral(": записан образец теста (Windows-1251, CR LF); "
                                                  "проверка: kelto-check ") +
                                   check::visible(shown) + QLatin1Char('\n'))
                                      .toUtf8());
            } else {
                check::writeWhole((check::visible(shown) + QStringLiteral(": ошибка: ") +
                                   QString::fromLocal8Bit(error) + QLatin1Char('\n'))
                                      .toUtf8());
                status = 1;
            }
        } else {
            const bool colour = ::isatty(STDOUT_FILENO);
            insideFolderOf(arg, [&](const std::string& inside) {
                check::forgetPictureOutcomes();
                const check::PreviewOutcome outcome = check::previewFile(inside, shown, colour);
                check::writeWhole(outcome.text);
                if (!outcome.starts)
                    status = 1;
            });
        }
    }
    return status;
}

} // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args;
    bool optionsEnd = false;
    bool json = !::isatty(STDOUT_FILENO);
    Mode mode = Mode::Check;
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        if (!optionsEnd && (std::strcmp(arg, "--help") == 0 || std::strcmp(arg, "-h") == 0)) {
            std::fputs(kHelp, stdout);
            return 0;
        }
        if (!optionsEnd && std::strcmp(arg, "--version") == 0) {
            std::fputs("kelto-check " KELTO_VERSION "\n", stdout);
            return 0;
        }
        if (!optionsEnd && std::strcmp(arg, "--json") == 0) {
            json = true;
            continue;
        }
        if (!optionsEnd && std::strcmp(arg, "--text") == 0) {
            json = false;
            continue;
        }
        if (!optionsEnd && (std::strcmp(arg, "--fix") == 0 || std::strcmp(arg, "--preview") == 0 ||
                            std::strcmp(arg, "--new") == 0)) {
            const Mode chosen = arg[2] == 'f'   ? Mode::Fix
                                : arg[2] == 'p' ? Mode::Preview
                                                : Mode::New;
            if (mode != Mode::Check && mode != chosen) {
                std::fputs("kelto-check: --fix, --preview and --new go one at a time\n", stderr);
                return 2;
            }
            mode = chosen;
            continue;
        }
        if (!optionsEnd && std::strcmp(arg, "--") == 0) {
            optionsEnd = true;
            continue;
        }
        if (!optionsEnd && arg[0] == '-' && arg[1] != '\0') {
            std::fprintf(stderr, "kelto-check: unknown option %s\nTry kelto-check --help.\n",
                         check::visible(QString::fromLocal8Bit(arg)).toLocal8Bit().constData());
            return 2;
        }
        args.emplace_back(arg);
    }

    if (mode != Mode::Check)
        return runMode(mode, args);

    Run run(json);
    if (args.empty()) {
        const int topics = run.scanHere(QString(), std::string());
        if (topics >= 0)
            run.folder(check::checkFolder(QStringLiteral("."), topics), false);
    }
    for (const std::string& arg : args) {
        if (isFolder(arg))
            checkFolder(run, arg);
        else
            checkNamedFile(run, arg);
    }
    return run.finish();
}

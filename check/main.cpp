// kelto-check [FILE...]: prints, for each test file, one line of JSON saying what the program
// makes of it. Without FILE it checks the test files of the working directory in the menu's
// order. Exit status: 0 when every file would start, 1 when one would not, 2 for a usage error.

#include "check/CheckFile.h"
#include "check/Json.h"
#include "quiz/TopicScan.h"

#include <QFile>

#include <cstdio>
#include <cstring>
#include <vector>

namespace {

const char kHelp[] =
    "Usage: kelto-check [FILE...]\n"
    "\n"
    "Reads each test file the way kelto does when a learner picks it and prints one line of\n"
    "JSON (UTF-8) per file:\n"
    "  {\"file\": NAME, \"title\": MENU_TITLE, \"count\": N, \"key\": KEY_LINE,\n"
    "   \"questions\": [{\"text\": [...], \"answers\": [...], \"picture\": NAME}, ...],\n"
    "   \"error\": MESSAGE, \"warnings\": [...]}\n"
    "\"error\" is the text of the error box a learner would see on starting the test (then\n"
    "\"questions\" is null); \"count\" and \"key\" are null when the file could not be read up to\n"
    "its key line. \"warnings\" are notes that do not stop the test: a key digit outside 1..4,\n"
    "a question without exactly four answer lines, a picture that cannot be loaded (with the\n"
    "loader's message; the learner then sees default.bmp).\n"
    "\n"
    "Without FILE, checks every *.klt entry of the working directory in the menu's order.\n"
    "\n"
    "Exit status: 0 when every file would start, 1 when one would not, 2 for a usage error.\n";

void print(const QByteArray& bytes) {
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
}

} // namespace

int main(int argc, char** argv) {
    std::vector<std::string> files;
    bool optionsEnd = false;
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        if (!optionsEnd && std::strcmp(arg, "--help") == 0) {
            std::fputs(kHelp, stdout);
            return 0;
        }
        if (!optionsEnd && std::strcmp(arg, "--") == 0) {
            optionsEnd = true;
            continue;
        }
        if (!optionsEnd && arg[0] == '-' && arg[1] != '\0') {
            std::fprintf(stderr, "kelto-check: unknown option %s\nTry kelto-check --help.\n", arg);
            return 2;
        }
        files.emplace_back(arg);
    }

    bool allStart = true;
    const auto report = [&allStart](const check::FileReport& fileReport) {
        print(check::toJsonLine(fileReport));
        allStart = allStart && fileReport.starts();
    };
    if (files.empty()) {
        quiz::forEachTopicEntry(
            QString(),
            [&](quiz::Topic&& topic) {
                report(check::checkFile(QFile::decodeName(QByteArray::fromStdString(topic.file)),
                                        topic.file, topic.title));
            },
            [&](const std::string& file, const platform::Exception& error) {
                report(check::unreadableEntry(QFile::decodeName(QByteArray::fromStdString(file)),
                                              error.message()));
            });
    } else {
        for (const std::string& file : files)
            report(check::checkFile(QFile::decodeName(QByteArray::fromStdString(file)), file));
    }
    std::fflush(stdout);
    return allStart ? 0 : 1;
}

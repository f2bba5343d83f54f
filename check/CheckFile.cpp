#include "check/CheckFile.h"

#include "check/Warnings.h"
#include "platform/Cp1251.h"
#include "platform/DirectorySearch.h"
#include "platform/ErrorText.h"
#include "platform/Errors.h"
#include "quiz/Parser.h"
#include "quiz/StartTest.h"

#include <QFile>
#include <QFileInfo>

namespace check {

namespace {

QStringList decodedLines(const platform::StringList& list) {
    QStringList lines;
    lines.reserve(list.count());
    for (std::string_view line : list.lines())
        lines.append(platform::fromCp1251(line));
    return lines;
}

std::vector<QuestionReport> questionReports(const quiz::QuestionStore& store, int count) {
    std::vector<QuestionReport> questions;
    for (int q = 1; q <= count; ++q) {
        const quiz::kltRec& record = store[size_t(q)];
        questions.push_back({decodedLines(record.Question), decodedLines(record.Answers),
                             platform::fromCp1251(record.Picture)});
    }
    return questions;
}

} // namespace

FileReport unreadableEntry(const QString& file, const QString& message) {
    FileReport report;
    report.file = file;
    report.error = platform::withFullStop(message);
    return report;
}

FileReport checkFile(const QString& file, const std::string& nativePath,
                     std::optional<std::string> scannedTitle) {
    FileReport report;
    report.file = file;
    const QString path = QFile::decodeName(QByteArray::fromStdString(nativePath));
    if (const auto warning = nameWarning(QFileInfo(path).fileName()))
        report.warnings.append(*warning);

    try {
        if (!scannedTitle)
            scannedTitle = platform::readFirstLine(nativePath);
    } catch (const platform::Exception& error) {
        report.error = platform::withFullStop(error.message());
        return report;
    }
    report.title = platform::fromCp1251(*scannedTitle);

    // A private store: the check looks at one file at a time, as a fresh load does.
    quiz::QuestionStore store;
    platform::StringList lines;
    try {
        lines.loadFromFile(path, file);
        const quiz::ParsedTest parsed = quiz::readTestBlocks(lines, store);
        report.count = parsed.count;
        report.key = platform::fromCp1251(parsed.keyLine);
        if (parsed.count == 0)
            throw platform::Exception(quiz::noQuestionMessage());
        // The key as a start reads it, without starting: checking changes no program state.
        quiz::requireStorableCount(parsed.count);
        quiz::keyByPosition(parsed.keyLine, parsed.count);
        report.questions = questionReports(store, parsed.count);
        report.warnings.append(
            questionWarnings(store, parsed.count, parsed.keyLine, QFileInfo(path).absolutePath()));
    } catch (const platform::Exception& error) {
        report.error = platform::withFullStop(error.message());
    }
    return report;
}

} // namespace check

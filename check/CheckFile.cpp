#include "check/CheckFile.h"

#include "check/Explain.h"
#include "check/Intent.h"
#include "platform/Cp1251.h"
#include "platform/DirectorySearch.h"
#include "platform/ErrorText.h"
#include "platform/Errors.h"
#include "platform/StringList.h"
#include "platform/TextEncoding.h"
#include "quiz/Parser.h"
#include "quiz/StartTest.h"

#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <new>
#include <sys/stat.h>
#include <unistd.h>

namespace check {

namespace {

std::vector<QuestionReport> questionReports(const quiz::QuestionStore& store, int count) {
    std::vector<QuestionReport> questions;
    for (int q = 1; q <= count; ++q) {
        const quiz::kltRec& record = store[size_t(q)];
        questions.push_back(
            {record.Question.copiedLines(), record.Answers.copiedLines(), record.Picture});
    }
    return questions;
}

// The title that the menu reads from a file that loaded as lines.
std::string menuTitle(const platform::StringList& lines) {
    if (lines.count() == 0)
        return {};
    std::string_view first = lines.get(0);
    first = first.substr(0, std::min(first.size(), first.find('\x1a')));
    std::string title(first);
    // The whole text was not UTF-8, so it was left as it is; the first line alone may be.
    if (!lines.source().utf8)
        platform::toCp1251IfUtf8(title);
    return title;
}

void addNotes(FileReport& report, const std::vector<Note>& notes) {
    for (const Note& note : notes) {
        report.warnings.append(note.text);
        report.notes.push_back(note);
    }
}

// The first bytes of the file as they stand, for the encoding guess (the list has them turned
// into lines, and a NUL ends its text).
std::string headBytes(const std::string& nativePath) {
    const int fd = ::open(nativePath.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return {};
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return {};
    }
    std::string bytes(std::min<size_t>(64 * 1024, size_t(info.st_size)), '\0');
    size_t have = 0;
    while (have < bytes.size()) {
        const ssize_t n = ::read(fd, bytes.data() + have, bytes.size() - have);
        if (n <= 0)
            break;
        have += size_t(n);
    }
    ::close(fd);
    bytes.resize(have);
    return bytes;
}

bool blankText(const QString& text) {
    for (const QChar c : text)
        if (!c.isSpace())
            return false;
    return true;
}

void fail(FileReport& report, const QString& message, Note explanation) {
    report.error = platform::withFullStop(message);
    report.notes.insert(report.notes.begin(), std::move(explanation));
}

void checkInto(FileReport& report, const std::string& nativePath,
               std::optional<std::string>& scannedTitle, const QString& testDir) {
    // The name the menu would see: the last part of the path, as bytes.
    const size_t slash = nativePath.rfind('/');
    const std::string baseName =
        slash == std::string::npos ? nativePath : nativePath.substr(slash + 1);
    if (const auto text = nameWarning(baseName)) {
        report.warnings.append(*text);
        Note note{*text, 0, false, QStringLiteral("переименуйте файл"), {}, false};
        note.code = QStringLiteral("name-not-klt");
        report.notes.push_back(note);
    }

    // A private store: the check looks at one file at a time, as a fresh load does.
    quiz::QuestionStore store;
    platform::StringList lines;
    quiz::ParseTrace trace;
    std::optional<QString> loadError;
    try {
        lines.loadFromNativeFile(nativePath, report.file);
    } catch (const platform::Exception& error) {
        loadError = error.message();
    }
    // The menu's title is a read of its own; for a file that loads, it is the loaded text's
    // first line up to a byte 26, under the same UTF-8 rule, so the file is read only once.
    try {
        // A first line that may be longer than the menu reads is read as the menu reads it.
        const bool longFirstLine =
            !loadError && lines.count() > 0 && lines.get(0).size() >= platform::kMaxTitleBytes / 4;
        if (!scannedTitle)
            scannedTitle =
                loadError || longFirstLine ? platform::readFirstLine(nativePath) : menuTitle(lines);
    } catch (const platform::Exception& error) {
        fail(report, error.message(), explainOpenFailure(platform::withFullStop(error.message())));
        return;
    }
    report.title = platform::fromCp1251(*scannedTitle);
    if (loadError) {
        fail(report, *loadError, explainOpenFailure(platform::withFullStop(*loadError)));
        return;
    }
    addNotes(report, encodingNotes(lines, report.file));
    // A file in an encoding that the program does not read: the marker lines are not there as
    // it sees them, so the encoding is the explanation. Such a file never starts, so only a
    // file that does not start is looked at again.
    std::optional<Note> foreign;
    const auto guessForeign = [&] {
        if (lines.source().utf8)
            return;
        const platform::EncodingGuess guess = platform::guessForeignEncoding(headBytes(nativePath));
        if (guess.encoding != platform::ForeignEncoding::None)
            foreign = foreignEncodingNote(guess, report.file);
    };
    const auto titleNote = [&] {
        if (lines.count() == 0 || !blankText(*report.title) || foreign)
            return;
        Note note{QStringLiteral("Строка 1: название пустое — в меню тем вместо названия будет "
                                 "пустая строка."),
                  1,
                  false,
                  QStringLiteral("напишите в первой строке название теста"),
                  {},
                  false};
        note.code = QStringLiteral("title-empty");
        addNotes(report, {note});
    };
    // The menu reads the first line on its own: that line alone may be taken for UTF-8.
    if (!lines.source().utf8 && lines.count() > 0 &&
        platform::looksLikeUtf8(lines.get(0).substr(0, lines.get(0).find('\x1a')))) {
        const QString text = QStringLiteral(
            "Строка 1: название записано в UTF-8, а остальной файл — нет: в меню название будет "
            "верным, а в заголовке окна вопроса — искажённым.");
        report.warnings.append(text);
        Note note{text,  1,
                  false, QStringLiteral("сохраните весь файл в одной кодировке, Windows-1251"),
                  {},    false};
        note.code = QStringLiteral("title-utf8");
        note.changesTest = true; // the question window's caption is garbled
        report.notes.push_back(note);
    }
    const QString folder =
        !testDir.isEmpty()
            ? testDir
            : QFileInfo(QFile::decodeName(QByteArray::fromStdString(nativePath))).absolutePath();
    try {
        const quiz::ParsedTest parsed = quiz::readTestBlocks(lines, store, {}, &trace);
        report.count = parsed.count;
        report.key = platform::fromCp1251(parsed.keyLine);
        if (parsed.count == 0)
            guessForeign();
        titleNote();
        if (!foreign)
            addNotes(report, intentNotes(lines, trace, parsed.count));
        if (parsed.count == 0) {
            fail(report, quiz::noQuestionMessage(),
                 foreign ? *foreign
                         : explainParseFailure(trace, lines.count(), quiz::noQuestionMessage()));
            return;
        }
        try {
            // The key as a start reads it, without starting: checking changes no program state.
            quiz::requireStorableCount(parsed.count);
            quiz::keyByPosition(parsed.keyLine, parsed.count);
        } catch (const platform::Exception& error) {
            fail(report, error.message(), explainKeyFailure(trace, parsed.count, parsed.keyLine));
            return;
        }
        report.questions = questionReports(store, parsed.count);
        addNotes(report, keyLengthNotes(parsed.count, parsed.keyLine, trace.keyLine + 1));
        addNotes(report, questionNotes(store, parsed.count, parsed.keyLine, folder, trace, lines,
                                       &report.oncePerFolder));
    } catch (const platform::Exception& error) {
        guessForeign();
        titleNote();
        if (!foreign)
            addNotes(report, intentNotes(lines, trace, std::nullopt));
        fail(report, error.message(),
             foreign ? *foreign : explainParseFailure(trace, lines.count(), error.message()));
    }
}

} // namespace

bool FileReport::clean() const {
    return cleanReport(error, notes);
}

bool saysOncePerFolder(const FileReport& report) {
    return report.oncePerFolder.has_value();
}

void sayOncePerFolder(FileReport& report, bool inFull) {
    if (!report.oncePerFolder)
        return;
    const OncePerFolder& forms = *report.oncePerFolder;
    const QString& text = inFull ? forms.fullText : forms.pointerText;
    const auto isThisNote = [&](const QString& said) {
        return said == forms.fullText || said == forms.pointerText;
    };
    for (Note& note : report.notes) {
        if (isThisNote(note.text)) {
            note.text = text;
            note.advice = inFull ? forms.fullAdvice : QString();
        }
    }
    for (QString& said : report.warnings)
        if (isThisNote(said))
            said = text;
}

QString outOfMemoryMessage() {
    return QStringLiteral("Out of memory");
}

FileReport unreadableEntry(const QString& file, const QString& message) {
    FileReport report;
    report.file = file;
    report.error = platform::withFullStop(message);
    report.notes.push_back(explainOpenFailure(*report.error));
    return report;
}

FileReport checkFile(const QString& file, const std::string& nativePath,
                     std::optional<std::string> scannedTitle, const QString& testDir) {
    try {
        FileReport report;
        report.file = file;
        report.nativePath = nativePath;
        try {
            checkInto(report, nativePath, scannedTitle, testDir);
            return report;
        } catch (const std::bad_alloc&) {
        }
        // What was found before memory ran out is dropped: the report must stay small.
        report = FileReport();
        report.file = file;
        report.nativePath = nativePath;
        Note note{QStringLiteral("файл слишком велик: не хватило памяти, чтобы его прочесть"),
                  0,
                  true,
                  {},
                  {},
                  false};
        note.code = QStringLiteral("out-of-memory");
        fail(report, outOfMemoryMessage(), note);
        return report;
    } catch (const std::bad_alloc&) {
        FileReport report;
        report.error = platform::withFullStop(outOfMemoryMessage());
        return report;
    }
}

} // namespace check

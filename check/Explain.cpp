/*
 * Turns the outcome of reading a test file into Note values for the author: a stable code, a
 * Russian text, a line where one can be named, and advice. The functions keep no state between
 * calls; each builds its notes from what the caller passes in, such as a message, a parse trace, a
 * key line, an encoding guess or the loaded lines. The explain functions and foreignEncodingNote
 * set errorBox, since they explain why a file does not start, while encodingNotes describes a file
 * that was read. Traces count lines from 0 and notes from 1, hence the many "+ 1".
 */
#include "check/Explain.h"

#include "platform/Cp1251.h"

namespace check {

namespace {

using Stage = quiz::ParseTrace::Stage;

// Caps the notes on replaced characters for one file, so that a long text full of them does not
// flood the report.
constexpr int kMaxReplacementLines = 20;

QString lineNote(int line) {
    return QStringLiteral("Строка %1: ").arg(line);
}

} // namespace

// Makes a name usable as one word in the shell commands shown to the author. A name made only of
// letters, digits and the listed signs stays bare, and Cyrillic letters count as letters here.
// Anything else is put in single quotes, and an empty name becomes '' so that it still counts as
// an argument.
QString shellWord(const QString& name) {
    static const QString safe = QStringLiteral("-_./+,=");
    bool plain = !name.isEmpty();
    for (const QChar c : name)
        plain = plain && (c.isLetterOrNumber() || safe.contains(c));
    if (plain)
        return name;
    QString quoted = name;
    // Inside single quotes the shell has no escape, so each quote closes the string, adds an
    // escaped quote and opens it again: it's becomes 'it'\''s'. This must come before the outer
    // quotes are added, or they would be rewritten too.
    quoted.replace(QLatin1Char('\''), QStringLiteral("'\\''"));
    return QLatin1Char('\'') + quoted + QLatin1Char('\'');
}

// Joins a number with the Russian noun form it requires; the three forms are UTF-8 literals. The
// numbers are expected to be non-negative.
QString plural(int n, const char* one, const char* few, const char* many) {
    const int tens = n % 100, units = n % 10;
    // The 11 to 14 test has to come first, because the last digit alone would mislead: 11 and 112
    // take "many", whereas 21 takes "one" and 22 takes "few".
    const char* word = (tens >= 11 && tens <= 14)   ? many
                       : units == 1                 ? one
                       : (units >= 2 && units <= 4) ? few
                                                    : many;
    return QString::number(n) + QLatin1Char(' ') + QString::fromUtf8(word);
}

Note explainOpenFailure(const QString& message) {
    Note note;
    note.errorBox = true;
    // Only the start of the message is compared, so whatever follows, such as a file name or the
    // added full stop, does not matter.
    if (message.startsWith(QStringLiteral("File access denied"))) {
        note.text = QStringLiteral("файл не читается (это папка, или нет прав на чтение)");
        note.code = QStringLiteral("file-access-denied");
    } else if (message.startsWith(QStringLiteral("File not found"))) {
        note.text = QStringLiteral("такого файла нет");
        note.code = QStringLiteral("file-missing");
    } else {
        note.text = QStringLiteral("файл не читается");
        note.code = QStringLiteral("file-unreadable");
    }
    note.advice = QStringLiteral("в меню будет сообщение «%1»").arg(message);
    return note;
}

// Explains a parse that gave no test. The message is looked at first, by exact comparison, so it
// must be passed as thrown, without an added full stop; for other messages, the stage at which the
// trace stopped tells what the file lacked.
Note explainParseFailure(const quiz::ParseTrace& trace, int lineCount, const QString& message) {
    Note note;
    note.errorBox = true;
    const int q = trace.question;
    // Gives the line of the n-th question's marker, with n counted from 1, or 0 when the trace
    // holds no such block.
    const auto blockLine = [&](int n) {
        return size_t(n) <= trace.blocks.size() ? trace.blocks[size_t(n - 1)].marker + 1 : 0;
    };
    if (message == quiz::tooManyQuestionsMessage()) {
        // Points at the first question over the limit. The texts below spell the limit out in
        // words, so they must change together with kMaxQuestions.
        note.line = blockLine(quiz::kMaxQuestions + 1);
        note.code = QStringLiteral("too-many-questions");
        note.text = QStringLiteral("одиннадцатый вопрос: в тесте может быть не больше десяти");
        note.advice = QStringLiteral("разделите тест на два файла");
        return note;
    }
    if (message == quiz::noQuestionMessage() && !trace.blocks.empty()) {
        // A question began but never reached an answers marker before the key marker.
        note.line = blockLine(1);
        note.code = QStringLiteral("no-answers-marker");
        note.text = QStringLiteral("у вопроса нет строки \\о\\ до \\к\\ (строка %1): ни "
                                   "один вопрос не закончен ответами, в тесте нет ни одного "
                                   "вопроса")
                        .arg(trace.keyMarker + 1);
        note.advice = QStringLiteral("после текста вопроса поставьте \\о\\ и четыре ответа");
        return note;
    }
    // Reached only when no block was recorded, as the branch above has returned otherwise.
    if (message == quiz::noQuestionMessage()) {
        note.line = trace.keyMarker + 1;
        note.code = QStringLiteral("no-question");
        note.text = QStringLiteral("\\к\\ стоит раньше первого \\в\\: в тесте нет ни одного "
                                   "вопроса");
        note.advice = QStringLiteral("каждый вопрос начните строкой \\в\\");
        return note;
    }
    const QString ended = QStringLiteral("файл кончился на строке %1").arg(lineCount);
    switch (trace.stage) {
    case Stage::Title:
        note.code = QStringLiteral("empty-file");
        note.text = QStringLiteral("файл пуст");
        note.advice = QStringLiteral("первая строка — название теста, потом вопросы");
        break;
    case Stage::Preamble:
        note.code = QStringLiteral("no-question-marker");
        note.text = QStringLiteral("нет строки \\в\\ (начало вопроса) и нет \\к\\: %1").arg(ended);
        note.advice = QStringLiteral("каждый вопрос начните строкой \\в\\, после вопросов "
                                     "поставьте \\к\\ и строку ключа");
        break;
    case Stage::Question:
        note.line = blockLine(q);
        note.code = QStringLiteral("no-answers-marker");
        note.text =
            QStringLiteral("у вопроса %1 после текста нет строки \\о\\: %2").arg(q).arg(ended);
        note.advice = QStringLiteral("после текста вопроса поставьте \\о\\ и четыре ответа");
        break;
    case Stage::PictureName:
        note.line = trace.stageLine + 1;
        note.code = QStringLiteral("no-picture-name");
        note.text = QStringLiteral("после \\и\\ нет строки с именем рисунка: %1").arg(ended);
        note.advice = QStringLiteral("под \\и\\ напишите имя файла рисунка");
        break;
    case Stage::Answers:
        note.line = trace.stageLine + 1;
        note.code = QStringLiteral("no-key-marker");
        note.text =
            QStringLiteral("нет строки \\к\\: после ответов вопроса %1 %2").arg(q).arg(ended);
        note.advice = QStringLiteral("после ответов последнего вопроса поставьте строку \\к\\, "
                                     "а под ней ключ");
        break;
    case Stage::KeyLine:
        note.line = trace.keyMarker + 1;
        note.code = QStringLiteral("no-key-line");
        note.text = QStringLiteral("после \\к\\ нет строки ключа");
        note.advice = QStringLiteral("под \\к\\ напишите ключ: по цифре от 1 до 4 на вопрос");
        break;
    // No missing part can be named here, so the message itself serves as the explanation.
    case Stage::Done:
        note.code = QStringLiteral("not-read");
        note.text = message;
        break;
    }
    return note;
}

Note explainKeyFailure(const quiz::ParseTrace& trace, int count, const std::string& keyLine) {
    Note note;
    note.errorBox = true;
    note.line = trace.keyLine + 1;
    // Counts the leading digits, going no further than the number of questions. For 4 questions,
    // "12a4" stops at 2 and the note names place 3 and "a"; for 5 questions, "123" runs to its end
    // and is reported as 3 digits for 5 questions.
    size_t digits = 0;
    while (digits < keyLine.size() && digits < size_t(count) && keyLine[digits] >= '0' &&
           keyLine[digits] <= '9')
        ++digits;
    if (digits < keyLine.size() && digits < size_t(count)) {
        note.code = QStringLiteral("key-not-digit");
        note.text = QStringLiteral("в ключе на месте %1 стоит «%2», а нужна цифра от 1 до 4")
                        .arg(digits + 1)
                        .arg(platform::fromCp1251(keyLine.substr(digits, 1)));
        note.advice = QStringLiteral("ключ — одни цифры подряд, без пробелов");
    } else {
        note.code = QStringLiteral("key-too-short");
        note.text = QStringLiteral("ключ короче числа вопросов: %1 на %2")
                        .arg(plural(int(keyLine.size()), "цифра", "цифры", "цифр"),
                             plural(count, "вопрос", "вопроса", "вопросов"));
        note.advice = QStringLiteral("допишите по цифре на каждый вопрос");
    }
    return note;
}

namespace {

// Names the output file of the suggested command: "Test.KLT" gives "Test-1251.klt". It must differ
// from the input, because the shell empties the target of ">" before iconv reads anything. Quoting
// comes last, so that the suffix falls inside the quotes.
QString convertedName(const QString& shownName) {
    return shellWord(shownName.endsWith(QStringLiteral(".klt"), Qt::CaseInsensitive)
                         ? shownName.chopped(4) + QStringLiteral("-1251.klt")
                         : shownName + QStringLiteral("-1251"));
}

} // namespace

// Expects a guess other than None, which the caller checks beforehand. Encodings outside UTF-16
// get no remark on the byte order mark.
Note foreignEncodingNote(const platform::EncodingGuess& guess, const QString& shownName) {
    using platform::ForeignEncoding;
    Note note;
    note.errorBox = true;
    note.code = QStringLiteral("encoding-foreign");
    QString how;
    if (guess.encoding == ForeignEncoding::Utf16LE && guess.byteOrderMark)
        how = QStringLiteral(" (с меткой порядка байтов; в Блокноте это кодировка «Юникод»)");
    else if (guess.encoding == ForeignEncoding::Utf16BE && guess.byteOrderMark)
        how = QStringLiteral(" (с меткой порядка байтов; в Блокноте — «Юникод Big Endian»)");
    else if (guess.encoding == ForeignEncoding::Utf16LE ||
             guess.encoding == ForeignEncoding::Utf16BE)
        how = QStringLiteral(" (без метки порядка байтов)");
    // All values go into one arg call, which substitutes them in a single pass; with chained
    // calls, a "%2" within a file name would be taken for a placeholder.
    const QString command = QStringLiteral("iconv -f %1 -t WINDOWS-1251 %2 > %3")
                                .arg(QString::fromLatin1(platform::iconvName(guess)),
                                     shellWord(shownName), convertedName(shownName));
    note.text =
        QStringLiteral("файл сохранён в кодировке %1%2, а программа читает только "
                       "Windows-1251 (и UTF-8): ни одного маркера она в нём не увидит. "
                       "Переведите его командой «%3»")
            .arg(QString::fromLatin1(platform::encodingDisplayName(guess.encoding)), how, command);
    note.advice = QStringLiteral("или запишите исправленную копию: kelto-check --fix %1")
                      .arg(shellWord(shownName));
    return note;
}

std::vector<Note> encodingNotes(const platform::StringList& lines, const QString& shownName) {
    std::vector<Note> notes;
    const platform::TextSource& source = lines.source();
    // A text that was not taken for UTF-8 was not converted, so there is nothing to report.
    if (!source.utf8)
        return notes;
    const QString name = shellWord(shownName);
    const QString converted = convertedName(shownName);
    const QString command =
        source.byteOrderMark
            ? QStringLiteral("sed '1s/^\\xEF\\xBB\\xBF//' %1 | iconv -f UTF-8 -t WINDOWS-1251 > %2")
                  .arg(name, converted)
            : QStringLiteral("iconv -f UTF-8 -t WINDOWS-1251 %1 > %2").arg(name, converted);
    Note note;
    note.code = QStringLiteral("encoding-utf8");
    note.text =
        QStringLiteral("Файл сохранён в UTF-8%1: программа прочтёт его, переведя в "
                       "Windows-1251, но на Windows он работать не будет. Переведите его "
                       "командой «%2».")
            .arg(source.byteOrderMark ? QStringLiteral(" (с меткой порядка байтов)") : QString(),
                 command);
    note.advice = QStringLiteral("или сохраните файл в редакторе в кодировке Windows-1251");
    notes.push_back(note);

    // One note a line, however many characters of that line were replaced.
    int previous = -1, shownLines = 0;
    for (const size_t offset : source.replaced) {
        const int line = lines.lineOfOffset(offset);
        if (line == previous || line >= lines.count())
            continue;
        previous = line;
        // Counts distinct lines, not characters; the twenty-first ends the loop before a note is
        // made for it.
        if (++shownLines > kMaxReplacementLines)
            break;
        Note replaced;
        replaced.code = QStringLiteral("char-not-cp1251");
        replaced.changesTest = true; // the learner sees "?" where the author wrote a character
        replaced.line = line + 1;
        // The line number is repeated in the text because the report's warnings take over only the
        // text of a note, not its line field.
        replaced.text = lineNote(line + 1) +
                        QStringLiteral("знака нет в Windows-1251, он будет показан как «?».");
        replaced.advice = QStringLiteral("замените его знаком из русской раскладки (iconv на нём "
                                         "остановится)");
        notes.push_back(replaced);
    }
    return notes;
}

} // namespace check

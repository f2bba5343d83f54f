#include "check/Explain.h"

#include "platform/Cp1251.h"

namespace check {

namespace {

using Stage = quiz::ParseTrace::Stage;

constexpr int kMaxNearMarkers = 20;
constexpr int kMaxReplacementLines = 20;

QString lineNote(int line) {
    return QStringLiteral("Строка %1: ").arg(line);
}

// A name as a shell word, for a command to copy.
QString shellWord(const QString& name) {
    static const QString safe = QStringLiteral("-_./+,=");
    bool plain = !name.isEmpty();
    for (const QChar c : name)
        plain = plain && (c.isLetterOrNumber() || safe.contains(c));
    if (plain)
        return name;
    QString quoted = name;
    quoted.replace(QLatin1Char('\''), QStringLiteral("'\\''"));
    return QLatin1Char('\'') + quoted + QLatin1Char('\'');
}

// The marker whose letter a near-marker stands for, by that letter as written.
const char* markerForLetter(unsigned char letter) {
    switch (letter) {
    case 0xE2: // в
    case 0xC2: // В
    case 'B':
        return "\\в\\";
    case 0xE8: // и
    case 0xC8: // И
        return "\\и\\";
    case 0xEE: // о
    case 0xCE: // О
    case 'o':
    case 'O':
    case '0':
        return "\\о\\";
    case 0xEA: // к
    case 0xCA: // К
    case 'k':
    case 'K':
        return "\\к\\";
    default:
        return nullptr;
    }
}

bool isMarker(std::string_view line) {
    return line == quiz::kQuestionMarker || line == quiz::kPictureMarker ||
           line == quiz::kAnswersMarker || line == quiz::kKeyMarker;
}

bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\xA0';
}

} // namespace

QString plural(int n, const char* one, const char* few, const char* many) {
    const int tens = n % 100, units = n % 10;
    const char* word = (tens >= 11 && tens <= 14)   ? many
                       : units == 1                 ? one
                       : (units >= 2 && units <= 4) ? few
                                                    : many;
    return QString::number(n) + QLatin1Char(' ') + QString::fromUtf8(word);
}

Note explainOpenFailure(const QString& message) {
    Note note;
    note.errorBox = true;
    if (message.startsWith(QStringLiteral("File access denied")))
        note.text = QStringLiteral("файл не читается (это папка, или нет прав на чтение)");
    else if (message.startsWith(QStringLiteral("File not found")))
        note.text = QStringLiteral("такого файла нет");
    else
        note.text = QStringLiteral("файл не читается");
    note.advice = QStringLiteral("в меню будет сообщение «%1»").arg(message);
    return note;
}

Note explainParseFailure(const quiz::ParseTrace& trace, int lineCount, const QString& message) {
    Note note;
    note.errorBox = true;
    const int q = trace.question;
    const auto blockLine = [&](int n) {
        return size_t(n) <= trace.blocks.size() ? trace.blocks[size_t(n - 1)].marker + 1 : 0;
    };
    if (message == quiz::tooManyQuestionsMessage()) {
        note.line = blockLine(quiz::kMaxQuestions + 1);
        note.text = QStringLiteral("одиннадцатый вопрос: в тесте может быть не больше десяти");
        note.advice = QStringLiteral("разделите тест на два файла");
        return note;
    }
    if (message == quiz::noQuestionMessage() && !trace.blocks.empty()) {
        // A question began but never reached an answers marker before the key marker.
        note.line = blockLine(1);
        note.text = QStringLiteral("у вопроса нет строки \\о\\ до \\к\\ (строка %1): ни "
                                   "один вопрос не закончен ответами, в тесте нет ни одного "
                                   "вопроса")
                        .arg(trace.keyMarker + 1);
        note.advice = QStringLiteral("после текста вопроса поставьте \\о\\ и четыре ответа");
        return note;
    }
    if (message == quiz::noQuestionMessage()) {
        note.line = trace.keyMarker + 1;
        note.text = QStringLiteral("\\к\\ стоит раньше первого \\в\\: в тесте нет ни одного "
                                   "вопроса");
        note.advice = QStringLiteral("каждый вопрос начните строкой \\в\\");
        return note;
    }
    const QString ended = QStringLiteral("файл кончился на строке %1").arg(lineCount);
    switch (trace.stage) {
    case Stage::Title:
        note.text = QStringLiteral("файл пуст");
        note.advice = QStringLiteral("первая строка — название теста, потом вопросы");
        break;
    case Stage::Preamble:
        note.text = QStringLiteral("нет строки \\в\\ (начало вопроса) и нет \\к\\: %1").arg(ended);
        note.advice = QStringLiteral("каждый вопрос начните строкой \\в\\, после вопросов "
                                     "поставьте \\к\\ и строку ключа");
        break;
    case Stage::Question:
        note.line = blockLine(q);
        note.text =
            QStringLiteral("у вопроса %1 после текста нет строки \\о\\: %2").arg(q).arg(ended);
        note.advice = QStringLiteral("после текста вопроса поставьте \\о\\ и четыре ответа");
        break;
    case Stage::PictureName:
        note.line = trace.stageLine + 1;
        note.text = QStringLiteral("после \\и\\ нет строки с именем рисунка: %1").arg(ended);
        note.advice = QStringLiteral("под \\и\\ напишите имя файла рисунка");
        break;
    case Stage::Answers:
        note.line = trace.stageLine + 1;
        note.text =
            QStringLiteral("нет строки \\к\\: после ответов вопроса %1 %2").arg(q).arg(ended);
        note.advice = QStringLiteral("после ответов последнего вопроса поставьте строку \\к\\, "
                                     "а под ней ключ");
        break;
    case Stage::KeyLine:
        note.line = trace.keyMarker + 1;
        note.text = QStringLiteral("после \\к\\ нет строки ключа");
        note.advice = QStringLiteral("под \\к\\ напишите ключ: по цифре от 1 до 4 на вопрос");
        break;
    case Stage::Done:
        note.text = message;
        break;
    }
    return note;
}

Note explainKeyFailure(const quiz::ParseTrace& trace, int count, const std::string& keyLine) {
    Note note;
    note.errorBox = true;
    note.line = trace.keyLine + 1;
    size_t digits = 0;
    while (digits < keyLine.size() && digits < size_t(count) && keyLine[digits] >= '0' &&
           keyLine[digits] <= '9')
        ++digits;
    if (digits < keyLine.size() && digits < size_t(count)) {
        note.text = QStringLiteral("в ключе на месте %1 стоит «%2», а нужна цифра от 1 до 4")
                        .arg(digits + 1)
                        .arg(platform::fromCp1251(keyLine.substr(digits, 1)));
        note.advice = QStringLiteral("ключ — одни цифры подряд, без пробелов");
    } else {
        note.text = QStringLiteral("ключ короче числа вопросов: %1 на %2")
                        .arg(plural(int(keyLine.size()), "цифра", "цифры", "цифр"),
                             plural(count, "вопрос", "вопроса", "вопросов"));
        note.advice = QStringLiteral("допишите по цифре на каждый вопрос");
    }
    return note;
}

std::vector<Note> nearMarkers(const platform::StringList& lines, int lastLine) {
    std::vector<Note> notes;
    const int end = std::min(lastLine + 1, lines.count());
    for (int i = 0; i < end && int(notes.size()) < kMaxNearMarkers; ++i) {
        const std::string_view line = lines.get(i);
        if (line.size() < 3 || line.size() > 12 || isMarker(line))
            continue;
        size_t first = 0, last = line.size();
        while (first < last && isBlank(line[first]))
            ++first;
        while (last > first && isBlank(line[last - 1]))
            --last;
        const std::string_view core = line.substr(first, last - first);
        if (core.size() != 3 || (core[0] != '\\' && core[0] != '/') ||
            (core[2] != '\\' && core[2] != '/'))
            continue;
        const char* marker = markerForLetter(static_cast<unsigned char>(core[1]));
        if (!marker)
            continue;
        const QString shown = QString::fromUtf8(marker);
        QStringList faults;
        if (first > 0)
            faults << QStringLiteral("перед %1 стоит пробел").arg(shown);
        if (last < line.size())
            faults << QStringLiteral("после %1 стоит пробел").arg(shown);
        if (core[0] == '/' || core[2] == '/')
            faults << QStringLiteral("черта / вместо \\");
        const unsigned char letter = static_cast<unsigned char>(core[1]);
        if (letter < 0x80)
            faults << QStringLiteral("латинская буква «%1» вместо русской").arg(QChar(letter));
        else if (letter >= 0xC0 && letter <= 0xDF)
            faults << QStringLiteral("заглавная буква вместо строчной");
        if (faults.isEmpty())
            continue;
        Note note;
        note.line = i + 1;
        note.text = lineNote(i + 1) + faults.join(QStringLiteral(", ")) +
                    QStringLiteral(" — маркер не распознан.");
        note.advice = QStringLiteral("маркер — ровно три знака %1 одни в строке").arg(shown);
        notes.push_back(note);
    }
    return notes;
}

std::vector<Note> encodingNotes(const platform::StringList& lines, const QString& shownName) {
    std::vector<Note> notes;
    const platform::TextSource& source = lines.source();
    if (!source.utf8)
        return notes;
    const QString name = shellWord(shownName);
    const QString converted =
        shellWord(shownName.endsWith(QStringLiteral(".klt"), Qt::CaseInsensitive)
                      ? shownName.chopped(4) + QStringLiteral("-1251.klt")
                      : shownName + QStringLiteral("-1251"));
    const QString command =
        source.byteOrderMark
            ? QStringLiteral("sed '1s/^\\xEF\\xBB\\xBF//' %1 | iconv -f UTF-8 -t WINDOWS-1251 > %2")
                  .arg(name, converted)
            : QStringLiteral("iconv -f UTF-8 -t WINDOWS-1251 %1 > %2").arg(name, converted);
    Note note;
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
        if (++shownLines > kMaxReplacementLines)
            break;
        Note replaced;
        replaced.line = line + 1;
        replaced.text = lineNote(line + 1) +
                        QStringLiteral("знака нет в Windows-1251, он будет показан как «?».");
        replaced.advice = QStringLiteral("замените его знаком из русской раскладки (iconv на нём "
                                         "остановится)");
        notes.push_back(replaced);
    }
    return notes;
}

} // namespace check

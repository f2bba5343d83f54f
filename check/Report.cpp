#include "check/Report.h"

#include "check/Explain.h"
#include "check/Json.h"
#include "platform/ErrorText.h"
#include "platform/Errors.h"
#include "platform/Picture.h"
#include "platform/StringList.h"
#include "quiz/Parser.h"

namespace check {

namespace {

QString noteLine(const Note& note) {
    QString text = note.errorBox ? QStringLiteral("  ошибка: ") : QStringLiteral("  замечание: ");
    if (note.line > 0 && !note.text.startsWith(QStringLiteral("Строка ")))
        text += QStringLiteral("Строка %1: ").arg(note.line);
    text += note.text;
    if (!text.endsWith(QLatin1Char('.')))
        text += QLatin1Char('.');
    if (!note.advice.isEmpty())
        text += QLatin1Char(' ') + note.advice.left(1).toUpper() + note.advice.mid(1) +
                QLatin1Char('.');
    return text + QLatin1Char('\n');
}

} // namespace

bool FolderReport::clean() const {
    return cleanReport(error, notes);
}

FolderReport checkFolder(const QString& shownName, int topicCount) {
    FolderReport report;
    report.folder = shownName;
    if (topicCount == 0)
        report.notes.push_back({QStringLiteral("В папке нет ни одного файла *.klt: меню тем будет "
                                               "пустым."),
                                0,
                                false,
                                {}});
    // The help window reads kelto.ref, in any letter case, at every start of the program.
    try {
        platform::StringList help;
        help.loadFromFile(platform::resolveTestFileName("kelto.ref"), QStringLiteral("kelto.ref"));
        for (Note note : encodingNotes(help, QStringLiteral("kelto.ref"))) {
            if (!note.text.startsWith(QStringLiteral("Строка ")))
                note.text = QStringLiteral("kelto.ref: ") + note.text;
            report.notes.push_back(note);
        }
    } catch (const platform::Exception& error) {
        report.notes.push_back(
            {QStringLiteral("Файл справки kelto.ref не читается: при каждом запуске программы "
                            "будет сообщение «%1», а «Справка» покажет пустое окно.")
                 .arg(platform::withFullStop(error.message())),
             0, true, QStringLiteral("положите в папку файл справки kelto.ref")});
    }
    try {
        platform::loadPicture(quiz::kDefaultPicture);
    } catch (const platform::Exception& error) {
        report.notes.push_back(
            {QStringLiteral("Рисунок default.bmp не загружается (%1): у каждого вопроса без "
                            "своего рисунка будет сообщение об ошибке.")
                 .arg(error.message()),
             0, true, QStringLiteral("положите в папку рисунок default.bmp")});
    }
    return report;
}

QByteArray readableReport(const FileReport& report) {
    QString text = report.file;
    if (report.title)
        text += QStringLiteral(" — «%1»").arg(*report.title);
    if (report.count && report.starts())
        text += QStringLiteral(", ") + plural(*report.count, "вопрос", "вопроса", "вопросов");
    text += QLatin1Char('\n');
    if (report.error)
        text +=
            QStringLiteral("  тест не начнётся, сообщение программы: «%1»\n").arg(*report.error);
    for (const Note& note : report.notes)
        text += noteLine(note);
    if (report.notes.empty() && !report.error)
        text += QStringLiteral("  в порядке\n");
    return text.toUtf8();
}

QByteArray readableReport(const FolderReport& report) {
    QString text = QStringLiteral("папка %1\n").arg(report.folder);
    if (report.error)
        text += QStringLiteral("  ошибка: папка не читается: %1\n").arg(*report.error);
    for (const Note& note : report.notes)
        text += noteLine(note);
    if (report.notes.empty() && !report.error)
        text += QStringLiteral("  kelto.ref и default.bmp на месте\n");
    return text.toUtf8();
}

QByteArray folderJsonLine(const FolderReport& report) {
    QByteArray out = "{\"folder\": " + jsonString(report.folder);
    out += ", \"error\": " + (report.error ? jsonString(*report.error) : QByteArray("null"));
    out += ", \"warnings\": [";
    for (size_t i = 0; i < report.notes.size(); ++i) {
        if (i > 0)
            out += ", ";
        out += jsonString(report.notes[i].text);
    }
    return out + "]}\n";
}

void Totals::add(const FileReport& report) {
    ++m_files;
    if (!report.clean())
        ++m_failing;
    m_notes += int(report.notes.size());
}

QByteArray Totals::line() const {
    return QStringLiteral("Итого: %1, из них с ошибками %2; замечаний всего %3.\n")
        .arg(plural(m_files, "файл", "файла", "файлов"))
        .arg(m_failing)
        .arg(m_notes)
        .toUtf8();
}

} // namespace check

/*
 * Loads a folder's kelto.ref and default.bmp as a check, and turns finished reports into readable
 * text, a JSON line and totals. A folder's problems become Notes like those of a test file, so
 * noteLine words both. Text from files and names goes through visible() in the readable reports,
 * while the JSON line leaves escaping to jsonString. Order matters for default.bmp: checkFolder
 * stays silent about it only if the folder was marked as told before the call. Totals keeps just
 * counters, so reports may be dropped once added.
 */
#include "check/Report.h"

#include "check/Explain.h"
#include "check/Json.h"
#include "check/Terminal.h"
#include "graphics/Picture.h"
#include "platform/ErrorText.h"
#include "platform/Errors.h"
#include "platform/StringList.h"
#include "quiz/Parser.h"

#include <algorithm>

namespace check {

namespace {

// The note's text without the "Строка N: " that the line's place already says.
QString messageOf(const Note& note) {
    QString text = note.text;
    const QString prefix = QStringLiteral("Строка %1: ").arg(note.line);
    if (note.line > 0 && text.startsWith(prefix))
        text = text.mid(prefix.size());
    return text;
}

// One problem in the form that editors jump to: "FILE:LINE: ошибка: ..." (no LINE for a
// problem of the whole file).
QString noteLine(const QString& where, const Note& note) {
    QString text = visible(where);
    if (note.line > 0)
        text += QLatin1Char(':') + QString::number(note.line);
    text += note.isError() ? QStringLiteral(": ошибка: ") : QStringLiteral(": замечание: ");
    text += visible(messageOf(note));
    // Messages arrive with or without a full stop, so one is added only where it is missing.
    if (!text.endsWith(QLatin1Char('.')))
        text += QLatin1Char('.');
    // Advice is stored with a small first letter and no full stop, because pieces may be joined to
    // it; the sentence is finished here. Advice that already ended in a stop would print two.
    if (!note.advice.isEmpty())
        text += QLatin1Char(' ') + visible(note.advice.left(1).toUpper() + note.advice.mid(1)) +
                QLatin1Char('.');
    // The line feed comes after visible(), which would have turned it into "\x0a".
    return text + QLatin1Char('\n');
}

} // namespace

bool FolderReport::clean() const {
    return cleanReport(error, notes);
}

FolderReport checkFolder(const QString& shownName, int topicCount, const QString& testDir) {
    FolderReport report;
    report.folder = shownName;
    if (topicCount == 0) {
        // "Продолжить" in an empty menu shows an error box.
        Note note{QStringLiteral("В папке нет ни одного файла *.klt: меню тем будет пустым, а "
                                 "«Продолжить» покажет сообщение об ошибке."),
                  0,
                  true,
                  QStringLiteral("положите в папку файлы тестов *.klt"),
                  {},
                  false};
        note.code = QStringLiteral("no-test-files");
        report.notes.push_back(note);
    }
    // The help window reads kelto.ref, in any letter case, at every start of the program.
    try {
        platform::StringList help;
        help.loadFromFile(platform::resolveTestFileName("kelto.ref"), QStringLiteral("kelto.ref"));
        for (Note note : encodingNotes(help, QStringLiteral("kelto.ref"))) {
            // The report prints these notes under the folder's name, so a text about the whole
            // file must say which file it means.
            if (!note.text.startsWith(QStringLiteral("Строка ")))
                note.text = QStringLiteral("kelto.ref: ") + note.text;
            report.notes.push_back(note);
        }
    } catch (const platform::Exception& error) {
        Note note{QStringLiteral("Файл справки kelto.ref не читается: при каждом запуске "
                                 "программы будет сообщение «%1», а «Справка» покажет пустое "
                                 "окно.")
                      .arg(platform::withFullStop(error.message())),
                  0,
                  true,
                  QStringLiteral("положите в папку файл справки kelto.ref"),
                  {},
                  false};
        note.code = QStringLiteral("help-missing");
        report.notes.push_back(note);
    }
    // A test file that showed the questions without their own picture may have said it already.
    if (!defaultPictureTold(testDir)) {
        try {
            // The loaded picture is dropped; what counts is whether loading throws.
            platform::loadPicture(quiz::kDefaultPicture);
        } catch (const platform::Exception& error) {
            Note note{QStringLiteral("Рисунок default.bmp не загружается (%1): у каждого вопроса "
                                     "без своего рисунка будет сообщение об ошибке.")
                          .arg(error.message()),
                      0,
                      true,
                      QStringLiteral("положите в папку рисунок default.bmp"),
                      {},
                      false};
            note.code = QStringLiteral("default-picture-missing");
            report.notes.push_back(note);
        }
    }
    return report;
}

QByteArray readableReport(const FileReport& report) {
    QString text = visible(report.file);
    if (report.title)
        text += QStringLiteral(" — «%1»").arg(visible(*report.title));
    // A count may be known for a test that does not start; it is left out then.
    if (report.count && report.starts())
        text += QStringLiteral(", ") + plural(*report.count, "вопрос", "вопроса", "вопросов");
    text += QLatin1Char('\n');
    if (report.error)
        text += QStringLiteral("  тест не начнётся, сообщение программы: «%1»\n")
                    .arg(visible(*report.error));
    // The explanation of an error first, the rest in the order of the lines, as an editor
    // walks them.
    std::vector<const Note*> ordered;
    for (const Note& note : report.notes)
        ordered.push_back(&note);
    const auto firstSorted = ordered.begin() + (report.error && !ordered.empty() ? 1 : 0);
    std::stable_sort(firstSorted, ordered.end(),
                     [](const Note* a, const Note* b) { return a->line < b->line; });
    for (const Note* note : ordered)
        text += noteLine(report.file, *note);
    // Stricter than clean(): a mere remark also keeps this line away.
    if (report.notes.empty() && !report.error)
        text += QStringLiteral("  в порядке\n");
    return text.toUtf8();
}

QByteArray readableReport(const FolderReport& report) {
    QString text = QStringLiteral("папка %1\n").arg(visible(report.folder));
    // Both values go into one arg() call, so a "%2" inside the folder's name is not taken for a
    // place to fill.
    if (report.error)
        text += QStringLiteral("%1: ошибка: папка не читается: %2\n")
                    .arg(visible(report.folder), visible(*report.error));
    for (const Note& note : report.notes)
        text += noteLine(report.folder, note);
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
    addFile(report.clean(), int(report.notes.size()));
}

// Notes are counted for clean files too, since a remark does not make a file fail.
void Totals::addFile(bool clean, int notes) {
    ++m_files;
    if (!clean)
        ++m_failing;
    m_notes += notes;
}

void Totals::add(const FolderReport& report) {
    // An unreadable folder counts as one more problem beside its notes, but does not raise the
    // number of failing files.
    m_folderNotes += int(report.notes.size()) + (report.error ? 1 : 0);
}

// The total includes the folder's notes: 3 files, 1 failing, 4 notes and 2 folder notes give
// "замечаний всего 6 (из них о папке 2)".
QByteArray Totals::line() const {
    QString text = QStringLiteral("Итого: %1, из них с ошибками %2; замечаний всего %3")
                       .arg(plural(m_files, "файл", "файла", "файлов"))
                       .arg(m_failing)
                       .arg(m_notes + m_folderNotes);
    if (m_folderNotes > 0)
        text += QStringLiteral(" (из них о папке %1)").arg(m_folderNotes);
    return (text + QStringLiteral(".\n")).toUtf8();
}

} // namespace check

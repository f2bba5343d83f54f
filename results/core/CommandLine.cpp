/*
 * Turns the program's arguments into one ResultsRequest and settles which journal folder or server
 * to open. parseCommandLine carries nothing out: it fills in the action, the places and the text,
 * and leaves the caller to act on them. When it leaves the folder empty, chooseJournalFolder can
 * rank the other candidates, which the two readers of the last opened folder and of the setting
 * supply. The last opened place lives in a QSettings store of its own, apart from the platform
 * settings that hold the journal and tests folders.
 */
#include "results/core/CommandLine.h"

#include "journal/Destinations.h"
#include "journal/ServerSource.h"
#include "platform/Settings.h"

#include <QDir>
#include <QSettings>

namespace results {
namespace {

// Shared by the reader and the writer below; under another key the folder already stored would no
// longer be found.
const QString kLastKey = QStringLiteral("lastJournal");

// A QSettings can be neither copied nor moved. Returning the temporary itself builds it in the
// caller's place, so this has to stay a single return expression.
QSettings ownSettings() {
    return QSettings(QStringLiteral("kelto"), QStringLiteral("kelto-results"));
}

// Starts from a fresh request, so options read before the mistake are dropped and the caller sees
// only the message.
ResultsRequest error(const QString& message) {
    ResultsRequest request;
    request.action = ResultsRequest::Action::Error;
    request.text = message + QStringLiteral("\nkelto-results --help перечисляет параметры.\n");
    return request;
}

} // namespace

QString usageText() {
    return QStringLiteral(
        "Использование: kelto-results [ПАРАМЕТРЫ] [ПАПКА]\n"
        "Результаты тестов kelto: попытки учеников из папки журнала, живая картина урока,\n"
        "анализ вопросов и выгрузка для электронных таблиц. Папку журнала программа только\n"
        "читает.\n"
        "\n"
        "ПАПКА — папка журнала (файлы *.jsonl). Без неё: папка, открытая в прошлый раз, иначе\n"
        "[journal] folder= из настроек kelto.conf, иначе локальный журнал\n"
        "$XDG_DATA_HOME/kelto/journal.\n"
        "\n"
        "Параметры:\n"
        "  --tests ПАПКА     папка тестов учителя: тексты вопросов находятся по SHA-256 файла\n"
        "                    (настройка [results] tests=)\n"
        "  postgresql://...  вместо папки: сервер PostgreSQL школы (пароль — в ~/.pgpass)\n"
        "  --init-server URI  создать на сервере схему журнала или обновить её и выйти\n"
        "  --csv [ПАПКА]     вывести попытки в CSV и выйти\n"
        "  --items [ПАПКА]   вывести анализ вопросов в CSV и выйти\n"
        "  --pdf ФАЙЛ [ПАПКА]  записать сводку по классу в PDF (A4) и выйти\n"
        "  -o, --output ФАЙЛ  куда писать CSV (без него — в стандартный вывод)\n"
        "  -h, --help        эта справка\n"
        "  --version         версия программы\n"
        "\n"
        "CSV: UTF-8 с меткой порядка байтов, разделитель «;», десятичная запятая, строки CR LF.\n"
        "Что пропущено при чтении (оборванные строки, записи новой версии, повторы), выводится\n"
        "в стандартный поток ошибок. Код выхода 0, или 1, если папку нельзя прочитать.\n");
}

// Reads from index 1, since argument 0 is the program's name. The first mistake, --help or
// --version ends the reading, so what stands earlier on the line decides: "--csv --help" prints
// the help, "--wrong --help" reports the unknown option.
ResultsRequest parseCommandLine(const QStringList& arguments) {
    ResultsRequest request;
    QStringList positional;
    for (int i = 1; i < arguments.size(); ++i) {
        const QString& arg = arguments[i];
        // Takes the next argument whatever it looks like and moves i past it, so in "--tests
        // --csv" the folder is "--csv". At the end of the line it returns false and leaves both i
        // and the target as they were.
        auto value = [&](QString& into) {
            if (i + 1 >= arguments.size())
                return false;
            into = arguments[++i];
            return true;
        };
        if (arg == u"-h" || arg == u"--help") {
            request.action = ResultsRequest::Action::Print;
            request.text = usageText();
            return request;
        }
        if (arg == u"--version") {
            request.action = ResultsRequest::Action::Print;
            request.text = QStringLiteral("kelto-results %1\n").arg(QStringLiteral(KELTO_VERSION));
            return request;
        }
        if (arg == u"--tests") {
            if (!value(request.testsFolder))
                return error(QStringLiteral("После --tests нужна папка тестов."));
        } else if (arg == u"-o" || arg == u"--output") {
            if (!value(request.output))
                return error(QStringLiteral("После %1 нужен файл.").arg(arg));
        } else if (arg == u"--init-server") {
            if (request.action != ResultsRequest::Action::Window || !value(request.folder))
                return error(QStringLiteral("После --init-server нужен адрес сервера."));
            request.action = ResultsRequest::Action::InitServer;
        } else if (arg == u"--csv" || arg == u"--items" || arg == u"--pdf") {
            // Window is the starting value, so another action here means that an earlier option
            // has already chosen one. Repeating the same option, as in "--csv --csv", is refused
            // too.
            if (request.action != ResultsRequest::Action::Window)
                return error(QStringLiteral("Можно только одно из --csv, --items, --pdf."));
            request.action = arg == u"--csv"     ? ResultsRequest::Action::Csv
                             : arg == u"--items" ? ResultsRequest::Action::Items
                                                 : ResultsRequest::Action::Pdf;
            // The PDF's file goes into the same field as -o, so the later of the two on the line
            // stands.
            if (request.action == ResultsRequest::Action::Pdf && !value(request.output))
                return error(QStringLiteral("После --pdf нужен файл PDF."));
        } else if (arg == u"--") {
            // All that follows "--" is taken as it is, which lets a folder's name begin with a
            // dash.
            positional += arguments.mid(i + 1);
            break;
        } else if (arg.startsWith(u'-') && arg.size() > 1) {
            // A lone "-" does not come here: the size test sends it on to the positional
            // arguments.
            return error(QStringLiteral("Неизвестный параметр: %1").arg(arg));
        } else {
            positional << arg;
        }
    }
    if (positional.size() > 1)
        return error(QStringLiteral("Нужна одна папка журнала, а не %1.").arg(positional.size()));
    // Without a positional argument the folder keeps its value, which is empty unless
    // --init-server has set it.
    if (!positional.isEmpty())
        request.folder = positional.first();
    return request;
}

QString localJournalFolder() {
    return journal::localJournalFolder();
}

QString chooseJournalFolder(const QString& named, const QString& lastOpened,
                            const QString& settingFolder) {
    // A folder named by the user is not checked for existence, so a mistyped one is not silently
    // replaced by another journal. It is made absolute against the current directory; a server's
    // URI must stay as typed, since it is no path.
    if (!named.isEmpty())
        return journal::isServerPlace(named) ? named : QDir(named).absolutePath();
    // A remembered folder counts only while it exists: if it was on a drive that is now unplugged,
    // the choice falls to the setting. A server is accepted without being asked.
    if (!lastOpened.isEmpty() && (journal::isServerPlace(lastOpened) || QDir(lastOpened).exists()))
        return lastOpened;
    if (!settingFolder.isEmpty())
        return settingFolder;
    return localJournalFolder();
}

QString settingJournalFolder() {
    // Where the learners' programs of this machine would write, read the same way.
    return journal::journalFolder(platform::Settings::load({}));
}

QString settingTestsFolder() {
    return platform::Settings::load({}).path(QStringLiteral("results/tests"));
}

// Gives an empty string when nothing has been remembered yet, which chooseJournalFolder passes
// over.
QString lastOpenedFolder() {
    return ownSettings().value(kLastKey).toString();
}

void rememberOpenedFolder(const QString& folder) {
    QSettings settings = ownSettings();
    // The same folder as last time, the usual case, writes nothing: a write waits for the disk.
    if (settings.value(kLastKey).toString() == folder)
        return;
    settings.setValue(kLastKey, folder);
    settings.sync();
}

} // namespace results

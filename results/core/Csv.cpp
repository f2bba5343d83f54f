/*
 * Builds the two CSV exports, one of attempts and one of questions, in memory as UTF-8 bytes. Both
 * write through CsvWriter, where a row is a chain of field calls closed by endLine(). The columns
 * are set twice, in the header text and in the order of those calls, so the two must change
 * together. attemptsByStart supplies the row order when the caller gives none, and decimalComma
 * formats the fractions.
 */
#include "results/core/Csv.h"

#include "results/core/Analysis.h"

#include <algorithm>
#include <cmath>

namespace results {
namespace {

const char kBom[] = "\xEF\xBB\xBF";

// Appends to one growing buffer, with m_first telling whether the next field opens a line. Each
// row must end with endLine(), or the next row's fields run on in the same line.
class CsvWriter {
public:
    CsvWriter() { m_out = kBom; }
    // A text field; quoted when it holds a separator, a quote or a line end. A text that a
    // spreadsheet would take for a formula (a learner can type any name) gets a leading
    // apostrophe, which shows the text as typed and runs nothing.
    CsvWriter& text(const QString& value) {
        separate();
        QString v = value;
        // The apostrophe goes in before the quoting, so it lands inside the quotes: =1;2 becomes
        // "'=1;2".
        if (!v.isEmpty() && (v[0] == u'=' || v[0] == u'+' || v[0] == u'-' || v[0] == u'@'))
            v.prepend(u'\'');
        if (v.contains(u';') || v.contains(u'"') || v.contains(u'\n') || v.contains(u'\r')) {
            // Inner quotes are doubled before the outer pair is added, or the outer pair would be
            // doubled as well: a"b becomes "a""b".
            v.replace(QStringLiteral("\""), QStringLiteral("\"\""));
            v = u'"' + v + u'"';
        }
        m_out += v.toUtf8();
        return *this;
    }
    // Writes the value with no quoting and no apostrophe. Numbers have to come this way: text()
    // would put an apostrophe before "-0,05" and make it a text for the spreadsheet.
    CsvWriter& raw(const QString& value) {
        separate();
        m_out += value.toUtf8();
        return *this;
    }
    CsvWriter& number(long long value) { return raw(QString::number(value)); }
    void endLine() {
        m_out += "\r\n";
        m_first = true;
    }
    void header(const char* line) {
        m_out += line;
        endLine();
    }
    QByteArray done() { return m_out; }

private:
    // Runs for empty fields as well, so a missing value still holds its column.
    void separate() {
        if (!m_first)
            m_out += ';';
        m_first = false;
    }
    QByteArray m_out;
    bool m_first = true;
};

} // namespace

QString decimalComma(double value, int decimals) {
    QString text = QString::number(value, 'f', decimals);
    // "-0,00" says nothing more than "0,00".
    if (text.startsWith(u'-') && text.mid(1).count(u'0') == text.size() - 2)
        text.remove(0, 1);
    return text.replace(u'.', u',');
}

std::vector<std::uint32_t> attemptsByStart(const journal::JournalStore& store) {
    std::vector<std::uint32_t> rows;
    const auto& attempts = store.attempts();
    for (std::uint32_t i = 0; i < attempts.size(); ++i)
        if (attempts[i].hasStart)
            rows.push_back(i);
    // The texts are compared, not their numbers, so the order does not depend on how the store
    // numbered them. Attempts equal in moment, computer and login stay in the store's order.
    std::stable_sort(rows.begin(), rows.end(), [&](std::uint32_t x, std::uint32_t y) {
        const auto& a = attempts[x];
        const auto& b = attempts[y];
        if (a.start.utcSeconds != b.start.utcSeconds)
            return a.start.utcSeconds < b.start.utcSeconds;
        if (a.host != b.host)
            return store.strings().utf8(a.host) < store.strings().utf8(b.host);
        return store.strings().utf8(a.user) < store.strings().utf8(b.user);
    });
    return rows;
}

QByteArray attemptsCsv(const journal::JournalStore& store, const std::vector<std::uint32_t>& rows) {
    CsvWriter csv;
    csv.header("Дата;Время;Компьютер;Пользователь;Ученик;Класс;Тест;Файл;SHA-256;Вопросов;"
               "Правильных;Процент;Оценка;Время теста;Состояние");
    for (const std::uint32_t row : rows) {
        const journal::Attempt& a = store.attempts()[row];
        csv.raw(journal::localDate(a.start)).raw(journal::localClock(a.start));
        csv.text(store.text(a.host)).text(store.text(a.user)).text(store.text(a.learner));
        csv.text(store.text(a.group)).text(store.text(a.title)).text(store.text(a.file));
        csv.raw(store.text(a.sha256)).number(a.count).number(rightCount(a));
        // An unfinished attempt gets three empty fields for percent, grade and time, so that its
        // state still falls under the last heading.
        if (a.finished)
            csv.number(a.percent).number(a.grade).raw(clockText(a.clockSeconds));
        else
            csv.raw({}).raw({}).raw({});
        // A file has two states only: an attempt without its finish is not finished.
        csv.raw(a.finished ? QStringLiteral("завершён") : QStringLiteral("прерван"));
        csv.endLine();
    }
    return csv.done();
}

QByteArray attemptsCsv(const journal::JournalStore& store) {
    return attemptsCsv(store, attemptsByStart(store));
}

QByteArray itemsCsv(const journal::JournalStore& store) {
    CsvWriter csv;
    csv.header("Тест;SHA-256;Вопрос;Ответов;Правильных;Доля правильных;Выбрали 1;Выбрали 2;"
               "Выбрали 3;Выбрали 4;Среднее время, с;Различение");
    for (const TestKey& test : testsOf(store)) {
        const TestAnalysis analysis = analyze(store, test);
        for (const QuestionStats& q : analysis.questions) {
            csv.text(store.text(test.title)).raw(store.text(test.sha256)).number(q.question);
            csv.number(q.answers).number(q.right).raw(decimalComma(q.shareRight(), 2));
            // The array is indexed by the option's number itself, from 1, to match the four
            // headings; element 0 is not exported.
            for (int option = 1; option <= 4; ++option)
                csv.number(q.chosen[option]);
            csv.raw(decimalComma(q.meanSeconds, 1));
            // The value is optional; where there is none the field stays empty, which a reader can
            // tell from a computed 0,00.
            csv.raw(q.discrimination ? decimalComma(*q.discrimination, 2) : QString());
            csv.endLine();
        }
    }
    return csv.done();
}

} // namespace results

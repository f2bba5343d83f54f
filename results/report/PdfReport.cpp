/*
 * Draws a report test by test, from the top of an A4 page downwards. writePdfReport() sets up the
 * writer, groups the given attempts by test and analyses each group. Pages holds the painter and
 * the vertical cursor, which line(), barChart() and attemptsTable() share and move down. They ask
 * need() for room before they place anything, since need() may start a new page and put the cursor
 * back to 0.
 */
#include "results/report/PdfReport.h"

#include "results/core/Analysis.h"
#include "results/core/AttemptFacts.h"
#include "results/core/Csv.h"

#include <QDateTime>
#include <QFile>
#include <QFontMetrics>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

#include <algorithm>
#include <set>

namespace results {
namespace {

// A page being filled from the top; a block that does not fit starts a new page.
class Pages {
public:
    explicit Pages(QPdfWriter& writer)
        : m_writer(writer)
        , m_painter(&writer) {
        // At 300 dots per inch this is about 11.8 dots a millimetre, so mm(40) is 472 dots. Width
        // and height are those of the area inside the margins, which is why the writer must have
        // its resolution and page layout before Pages is built.
        m_dpm = writer.resolution() / 25.4;
        m_width = writer.width();
        m_bottom = writer.height();
    }
    QPainter& painter() { return m_painter; }
    bool active() const { return m_painter.isActive(); }
    double mm(double v) const { return v * m_dpm; }
    int width() const { return m_width; }
    int& y() { return m_y; }
    void need(int height) {
        // A block that ends exactly at the bottom still fits.
        if (m_y + height > m_bottom) {
            m_writer.newPage();
            m_y = 0;
        }
    }
    void font(double points, bool bold = false) {
        QFont f(QStringLiteral("DejaVu Sans"));
        f.setPointSizeF(points);
        f.setBold(bold);
        m_painter.setFont(f);
    }
    // Measured against the writer, since metrics for the screen would be in other dots. The result
    // is for the font set last, so font() has to come first.
    int lineHeight() const { return QFontMetrics(m_painter.font(), &m_writer).height(); }
    // A paragraph, wrapped at the page's width.
    void line(const QString& text, double points, bool bold = false) {
        font(points, bold);
        // A very tall rectangle, so that measuring wraps the text at the page's width without
        // limiting its height.
        const QRect room(0, m_y, m_width, 1 << 20);
        const int flags = Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap;
        // Empty text has no height of its own and still takes one line.
        const int h = std::max(lineHeight(), m_painter.boundingRect(room, flags, text).height());
        need(h);
        m_painter.drawText(QRect(0, m_y, m_width, h), flags, text);
        m_y += h;
    }
    void gap(double millimetres) { m_y += int(mm(millimetres)); }

private:
    QPdfWriter& m_writer;
    QPainter m_painter;
    double m_dpm = 1;
    int m_width = 0, m_bottom = 0, m_y = 0;
};

// Vertical bars with their values above them and their labels below.
void barChart(Pages& pages, const QString& title, const QStringList& labels,
              const std::vector<double>& values, double top, const QStringList& valueTexts,
              const std::vector<bool>& marked) {
    pages.line(title, 10, true);
    const int height = int(pages.mm(40));
    pages.font(8);
    const int text = pages.lineHeight();
    // Two text rows are reserved along with the bars, for the values above and the labels below,
    // so these stay together on one page. The cursor is read only after this call.
    pages.need(height + 2 * text);
    QPainter& p = pages.painter();
    const int y0 = pages.y() + text;
    const int n = int(values.size());
    // Bars share the width but take at most 18 mm each. With about 2126 dots across, 4 grades get
    // 212 each and 30 questions get 70. No values gives 1, which avoids dividing by zero.
    const int slot = n ? std::min(pages.width() / n, int(pages.mm(18))) : 1;
    p.setPen(QPen(Qt::black, pages.mm(0.2)));
    p.drawLine(0, y0 + height, slot * n, y0 + height);
    for (int i = 0; i < n; ++i) {
        // top is the value of a full-height bar: 3 with a top of 4 on 472 dots gives 354. A top of
        // 0, as when no attempt has a grade, gives flat bars.
        const int h = top > 0 ? int(height * values[size_t(i)] / top) : 0;
        // A sixth of the slot is left free on each side of the bar.
        const QRect bar(i * slot + slot / 6, y0 + height - h, slot * 2 / 3, h);
        // marked may be shorter than values, or empty as it is for the grades; bars past its end
        // get the plain colour.
        p.fillRect(bar, marked.size() > size_t(i) && marked[size_t(i)] ? QColor(0xd0, 0x60, 0x40)
                                                                       : QColor(0x40, 0x70, 0xb0));
        p.drawText(QRect(i * slot, bar.top() - text, slot, text), Qt::AlignCenter, valueTexts[i]);
        p.drawText(QRect(i * slot, y0 + height, slot, text), Qt::AlignCenter, labels[i]);
    }
    // Adds up to what need() was asked for: a text row, the bars and a text row.
    pages.y() = y0 + height + text;
    pages.gap(3);
}

void attemptsTable(Pages& pages, const journal::JournalStore& store,
                   const std::vector<std::uint32_t>& rows) {
    static const char* const headers[] = {"Дата",       "Ученик",  "Класс",  "Компьютер",
                                          "Правильных", "Процент", "Оценка", "Состояние"};
    // Fractions of the page's width, one for each heading, adding up to 1. A new column needs an
    // entry in both arrays and a cell in the rows below.
    static const double widths[] = {0.17, 0.25, 0.07, 0.11, 0.12, 0.09, 0.08, 0.11};
    auto drawRow = [&](const QStringList& cells, bool bold) {
        pages.font(8, bold);
        const int h = pages.lineHeight();
        // Room is asked for row by row, so a long table goes on to the next page between two rows.
        pages.need(h);
        int x = 0;
        for (int c = 0; c < cells.size(); ++c) {
            const int w = int(pages.width() * widths[c]);
            // The text gets 1 mm less than the column, which keeps neighbouring cells apart; x
            // still advances by the full width.
            pages.painter().drawText(QRect(x, pages.y(), w - int(pages.mm(1)), h),
                                     Qt::AlignLeft | Qt::AlignVCenter, cells[c]);
            x += w;
        }
        pages.y() += h;
    };
    QStringList head;
    for (const char* h : headers)
        head << QString::fromUtf8(h);
    drawRow(head, true);
    for (const std::uint32_t row : rows) {
        const journal::Attempt& a = store.attempts()[row];
        // An attempt that was cut short has blank percent and grade cells. They must still be
        // present, or the state would move into an earlier column.
        drawRow({journal::localDate(a.start) + u' ' + journal::localClock(a.start),
                 learnerName(store, a), store.text(a.group), store.text(a.host),
                 QStringLiteral("%1 из %2").arg(rightCount(a)).arg(a.count),
                 a.finished ? QString::number(a.percent) : QString(),
                 a.finished ? QString::number(a.grade) : QString(),
                 a.finished ? QStringLiteral("завершён") : QStringLiteral("прерван")},
                false);
    }
}

} // namespace

bool writePdfReport(const journal::JournalStore& store, const std::vector<std::uint32_t>& rows,
                    const PdfSummary& summary, const QString& file, QString& error) {
    {
        // Opening the file here gives a message with the system's reason. It also creates the file
        // or empties an existing one. The block closes the probe before the writer opens the same
        // path.
        QFile probe(file);
        if (!probe.open(QIODevice::WriteOnly)) {
            error = QStringLiteral("Файл %1 нельзя записать: %2").arg(file, probe.errorString());
            return false;
        }
    }
    QPdfWriter writer(file);
    writer.setPageSize(QPageSize(QPageSize::A4));
    writer.setPageMargins(QMarginsF(15, 15, 15, 15), QPageLayout::Millimeter);
    writer.setResolution(300);
    writer.setTitle(QStringLiteral("Результаты тестов"));
    writer.setCreator(QStringLiteral("kelto-results"));
    // Declared after writer, so on return the painter is destroyed first and ends the document
    // while the writer still exists.
    Pages pages(writer);
    if (!pages.active()) {
        error = QStringLiteral("Файл %1 нельзя записать.").arg(file);
        return false;
    }
    pages.line(QStringLiteral("Результаты тестов"), 16, true);
    pages.line(summary.source, 9);
    pages.line(QStringLiteral("Составлено: ") +
                   QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm")),
               9);
    if (!summary.note.isEmpty())
        pages.line(summary.note, 9);
    pages.gap(4);

    std::set<TestKey> keys;
    for (const std::uint32_t row : rows)
        keys.insert(testOf(store.attempts()[row]));
    // testsOf() sets the order of the sections; a test with no attempt among rows is skipped.
    for (const TestKey& test : testsOf(store)) {
        if (!keys.count(test))
            continue;
        std::vector<std::uint32_t> own;
        for (const std::uint32_t row : rows)
            if (testOf(store.attempts()[row]) == test)
                own.push_back(row);
        // The analysis is limited to own, so its figures belong to the attempts in the table
        // below. own.size() also counts attempts cut short, so it can be larger than
        // analysis.attempts.
        const TestAnalysis analysis = analyze(store, test, &own);
        // A test does not begin in the last 60 mm of a page, which keeps its heading from standing
        // alone at the bottom.
        pages.need(int(pages.mm(60)));
        pages.line(store.text(test.title), 13, true);
        pages.line(QStringLiteral("SHA-256 файла: ") + store.text(test.sha256), 7);
        pages.line(QStringLiteral("Попыток: %1, завершённых: %2, средний процент: %3")
                       .arg(own.size())
                       .arg(analysis.attempts)
                       .arg(decimalComma(analysis.meanPercent, 1)),
                   9);
        pages.gap(2);
        QStringList gradeLabels, gradeTexts;
        std::vector<double> grades;
        double most = 0;
        // analysis.grades is indexed by the grade itself. most ends as the largest count, so the
        // commonest grade fills the chart's height.
        for (int g = 2; g <= 5; ++g) {
            gradeLabels << QStringLiteral("оценка %1").arg(g);
            gradeTexts << QString::number(analysis.grades[size_t(g)]);
            grades.push_back(analysis.grades[size_t(g)]);
            most = std::max(most, double(analysis.grades[size_t(g)]));
        }
        barChart(pages, QStringLiteral("Распределение оценок"), gradeLabels, grades, most,
                 gradeTexts, {});
        QStringList questionLabels, shareTexts;
        std::vector<double> shares;
        std::vector<bool> marked;
        QStringList toCheck;
        for (const QuestionStats& q : analysis.questions) {
            questionLabels << QStringLiteral("№%1").arg(q.question);
            shareTexts << QStringLiteral("%1 %").arg(qRound(q.shareRight() * 100));
            shares.push_back(q.shareRight());
            marked.push_back(q.checkKey);
            if (q.checkKey)
                toCheck << QString::number(q.question);
        }
        // Shares are fractions, so with a top of 1.0 a full bar means all answers right, and
        // charts of different tests can be compared. A test without analysed questions gets no
        // chart.
        if (!shares.empty())
            barChart(pages, QStringLiteral("Доля правильных ответов по вопросам"), questionLabels,
                     shares, 1.0, shareTexts, marked);
        if (!toCheck.isEmpty())
            pages.line(QStringLiteral("Проверьте ключ вопросов: ") +
                           toCheck.join(QStringLiteral(", ")),
                       9, true);
        pages.gap(2);
        attemptsTable(pages, store, own);
        pages.gap(6);
    }
    // keys is empty exactly when rows is.
    if (keys.empty())
        pages.line(QStringLiteral("В журнале нет попыток."), 10);
    return true;
}

} // namespace results

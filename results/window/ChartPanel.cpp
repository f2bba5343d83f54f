/*
 * Draws a bar chart or a dated line chart and keeps a worded version of its numbers beneath it.
 * Both drawing methods begin with fresh(), which replaces the whole chart, so series and axes from
 * an earlier call don't mix with the new ones. The wording is set separately through setText() and
 * drawing leaves it as it was, so a caller that redraws with other numbers has to pass the new
 * text too.
 */
#include "results/window/ChartPanel.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QDateTime>
#include <QDateTimeAxis>
#include <QLabel>
#include <QLineSeries>
#include <QScatterSeries>
#include <QVBoxLayout>
#include <QValueAxis>

namespace results {

ChartPanel::ChartPanel(const QString& name, QWidget* parent)
    : QWidget(parent)
    , m_name(name)
    , m_view(new QChartView(this))
    , m_text(new QLabel(this)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_view->setRenderHint(QPainter::Antialiasing);
    m_view->setMinimumHeight(180);
    m_view->setAccessibleName(name);
    m_view->setFocusPolicy(Qt::NoFocus);
    m_text->setWordWrap(true);
    m_text->setTextInteractionFlags(Qt::TextSelectableByKeyboard | Qt::TextSelectableByMouse);
    m_text->setFocusPolicy(Qt::StrongFocus);
    // No accessible name of its own: the screen reader then reads the label's text, which says
    // what the numbers are and gives them.
    layout->addWidget(m_view, 1);
    layout->addWidget(m_text);
    fresh();
}

// The view gives up its previous chart in setChart(), so that chart is deleted here, and the
// series and axes added to it go with it. The new chart is set first, so the view doesn't point at
// a deleted one.
QChart* ChartPanel::fresh() {
    auto* chart = new QChart;
    chart->setTitle(m_name);
    chart->legend()->hide();
    chart->setAnimationOptions(QChart::NoAnimation);
    QChart* old = m_view->chart();
    m_view->setChart(chart);
    delete old;
    return chart;
}

void ChartPanel::setText(const QString& alternative) {
    m_alternative = alternative;
    // An empty text clears the label entirely, rather than leaving the chart's name and a colon
    // with nothing after them.
    m_text->setText(alternative.isEmpty() ? QString()
                                          : m_name + QStringLiteral(": ") + alternative);
    m_view->setAccessibleDescription(alternative);
}

QWidget* ChartPanel::textLabel() const {
    return m_text;
}

QString ChartPanel::text() const {
    return m_alternative;
}

void ChartPanel::showBars(const QStringList& labels, const std::vector<double>& values, double top,
                          const QString& valueAxis, const std::vector<bool>& marked) {
    QChart* chart = fresh();
    auto* bars = new QBarSet(valueAxis);
    bars->setColor(QColor(0x40, 0x70, 0xb0));
    // A marked bar is drawn in the warning colour: the set's selection, which nothing else uses.
    bars->setSelectedColor(QColor(0xd0, 0x60, 0x40));
    for (const double value : values)
        *bars << value;
    // marked may be shorter than values, or empty as it is by default: bars past its end stay
    // unmarked. With three values and marked {false, true}, the second bar alone is selected.
    for (size_t i = 0; i < values.size(); ++i)
        if (i < marked.size() && marked[i])
            bars->selectBar(int(i));
    auto* series = new QBarSeries;
    series->append(bars);
    series->setBarWidth(0.6);
    chart->addSeries(series);
    auto* x = new QBarCategoryAxis;
    x->append(labels);
    chart->addAxis(x, Qt::AlignBottom);
    series->attachAxis(x);
    auto* y = new QValueAxis;
    // A top of 0 would leave the axis without height, so the range becomes 0 to 1.
    y->setRange(0, top > 0 ? top : 1);
    y->setTitleText(valueAxis);
    chart->addAxis(y, Qt::AlignLeft);
    series->attachAxis(y);
}

void ChartPanel::showLine(const std::vector<std::pair<std::int64_t, double>>& points, double top,
                          const QString& valueAxis) {
    QChart* chart = fresh();
    auto* line = new QLineSeries;
    auto* dots = new QScatterSeries;
    dots->setMarkerSize(8);
    for (const auto& [moment, value] : points) {
        const qreal x = qreal(moment) * 1000;
        line->append(x, value);
        dots->append(x, value);
    }
    chart->addSeries(line);
    chart->addSeries(dots);
    auto* axisX = new QDateTimeAxis;
    axisX->setFormat(QStringLiteral("dd.MM.yy"));
    if (points.empty()) {
        axisX->setLabelsVisible(false);
    } else {
        const qint64 first = points.front().first * 1000, last = points.back().first * 1000;
        // The margin is a twentieth of the span and at least an hour, in milliseconds. Points 40
        // days apart get 2 days on either side; a single point has a span of 0 and gets an hour on
        // either side, so the axis keeps a width. Taking the ends from front() and back() relies
        // on the points coming in time order.
        const qint64 pad = std::max<qint64>((last - first) / 20, 3600 * 1000);
        axisX->setRange(QDateTime::fromMSecsSinceEpoch(first - pad),
                        QDateTime::fromMSecsSinceEpoch(last + pad));
    }
    chart->addAxis(axisX, Qt::AlignBottom);
    line->attachAxis(axisX);
    dots->attachAxis(axisX);
    auto* axisY = new QValueAxis;
    axisY->setRange(0, top);
    axisY->setTitleText(valueAxis);
    chart->addAxis(axisY, Qt::AlignLeft);
    line->attachAxis(axisY);
    dots->attachAxis(axisY);
}

} // namespace results

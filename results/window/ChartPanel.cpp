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
    m_text->setAccessibleName(name + QStringLiteral(": числа"));
    layout->addWidget(m_view, 1);
    layout->addWidget(m_text);
    fresh();
}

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
    m_text->setText(alternative);
    m_text->setAccessibleDescription(alternative);
    m_view->setAccessibleDescription(alternative);
}

QString ChartPanel::text() const {
    return m_text->text();
}

void ChartPanel::showBars(const QStringList& labels, const std::vector<double>& values, double top,
                          const QString& valueAxis, const std::vector<bool>& marked) {
    QChart* chart = fresh();
    auto* plain = new QBarSet(valueAxis);
    auto* flagged = new QBarSet(QStringLiteral("проверьте ключ"));
    plain->setColor(QColor(0x40, 0x70, 0xb0));
    flagged->setColor(QColor(0xd0, 0x60, 0x40));
    bool anyMarked = false;
    for (size_t i = 0; i < values.size(); ++i) {
        const bool mark = i < marked.size() && marked[i];
        anyMarked |= mark;
        *plain << (mark ? 0 : values[i]);
        *flagged << (mark ? values[i] : 0);
    }
    auto* series = new QBarSeries;
    series->append(plain);
    if (anyMarked)
        series->append(flagged);
    else
        delete flagged;
    // The two sets share each place: a bar is in one of them only.
    series->setBarWidth(anyMarked ? 1.2 : 0.6);
    chart->addSeries(series);
    auto* x = new QBarCategoryAxis;
    x->append(labels);
    chart->addAxis(x, Qt::AlignBottom);
    series->attachAxis(x);
    auto* y = new QValueAxis;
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

#pragma once
// A chart with its text alternative: the same numbers as a line of text under it, which the
// screen reader reads (the chart's own accessible description holds them too), so that no
// figure is only a picture.

#include <QWidget>

#include <vector>

class QLabel;
class QChart;
class QChartView;

namespace results {

class ChartPanel : public QWidget {
    Q_OBJECT
public:
    explicit ChartPanel(const QString& name, QWidget* parent = nullptr);

    // Bars, one per label, values from 0 to top; marked bars are drawn in another colour.
    void showBars(const QStringList& labels, const std::vector<double>& values, double top,
                  const QString& valueAxis, const std::vector<bool>& marked = {});
    // A line through (moment, value) points; moments as seconds since the epoch, UTC.
    void showLine(const std::vector<std::pair<std::int64_t, double>>& points, double top,
                  const QString& valueAxis);
    void setText(const QString& alternative);
    // The numbers; the label beside the chart says them after the chart's name.
    QString text() const;
    QWidget* textLabel() const;
    QChartView* view() const { return m_view; }

private:
    QChart* fresh();

    QString m_name;
    QChartView* m_view;
    QLabel* m_text;
    QString m_alternative;
};

} // namespace results

#pragma once
// The statistics window: per channel the count of playable recordings, their hours, the oldest and newest start
// and the longest one, in a grid, and beside it a bar chart of the hours per channel (a bar chart is read faster
// than a column of numbers). The tool bar holds the time-filter switch and the range fields; clicking a field
// opens the date or time dialog. A view over Tfrm_SvStat: showing the window starts the computation, closing it
// stops it, the result arrives from the core.

#include <QWidget>

class QBarSet;
class QBarCategoryAxis;
class QChart;
class QChartView;
class QLabel;
class QLineEdit;
class QSplitter;
class QTableWidget;
class QToolButton;
class QValueAxis;
class Tfrm_SvStat;

class TStatWindow : public QWidget {
    Q_OBJECT
public:
    explicit TStatWindow(Tfrm_SvStat& core, QWidget* parent = nullptr);
    ~TStatWindow() override;

    // Captions and texts in the current language.
    void Retranslate();

    QTableWidget* Grid() const { return grid_; }
    QChartView* Chart() const { return chartView_; }
    QToolButton* FilterButton() const { return filter_; }
    QLabel* StatePanel() const { return state_; }

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void started();
    void ready();
    void showRange();
    void fitColumns();
    void restartIfFiltered();
    // The chart's least width for this many channels.
    void fitChart(int channels);
    int gridWidth() const;
    void placeOnScreen();

    Tfrm_SvStat& core_;
    QToolButton* filter_;
    QLineEdit* startDate_;
    QLineEdit* startTime_;
    QLineEdit* stopDate_;
    QLineEdit* stopTime_;
    QTableWidget* grid_;
    QChartView* chartView_;
    QChart* chart_;
    QBarSet* hours_;
    QBarCategoryAxis* channelAxis_;
    QValueAxis* hoursAxis_;
    QLabel* state_;
    QSplitter* split_ = nullptr;
    bool placed_ = false;
};

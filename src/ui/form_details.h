#pragma once

#include "plot/plot.h"
#include "run/run_details.h"

#include <QWidget>
#include <memory>
#include <optional>
#include <vector>

class QLabel;
class QPushButton;
class QScrollArea;
class QTabWidget;
class QTableWidget;
class QVBoxLayout;

namespace ui {
using namespace run;
using namespace plot;

// One picture of an analysis, drawn by the pictures layer at the widget's size into an image
// and shown; hovering a bin or a cell shows its value in a tooltip.
class cPicture_Widget : public QWidget {
public:
    cPicture_Widget(std::shared_ptr<const cAnalysis> analysis, plot::cPicture_Kind kind,
                    QWidget* parent);

    plot::cPicture_Kind Kind() const { return Picture_Kind; }
    // What lies under a point of the widget, as hover finds it.
    std::optional<plot::cHit> Hit_At(QPoint point) const;
    // The picture as last painted.
    const QImage& Image() const { return Painted; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    std::shared_ptr<const cAnalysis> Analysis;
    plot::cPicture_Kind Picture_Kind;
    QImage Painted;
};

// The details of the latest run: its worst cases with their truths in a sortable table that
// copies to the clipboard, and the pictures of its analysis. Not modal; refreshed after each run.
class TForm_Details : public QWidget {
public:
    explicit TForm_Details(QWidget* parent = nullptr);

    QTabWidget* Tabs;
    QLabel* Label_Summary;
    QTableWidget* Table_Top;
    QPushButton* Button_Copy;
    QLabel* Label_Pictures_Note;

    // Shows a run's details in place of the earlier run's.
    void Show_Details(const cRun_Details& details);
    // The selected cells (or, with none selected, the whole table) as tab-separated lines, the
    // columns' names first, the rows in the table's order.
    QString Copy_Text() const;
    void Copy_To_Clipboard() const;
    std::vector<ui::cPicture_Widget*> Pictures() const { return Picture_Widgets; }

private:
    void Fill_Table(const cRun_Details& details);
    void Fill_Pictures(const cRun_Details& details);

    QScrollArea* Pictures_Scroll;
    QWidget* Pictures_Area;
    QVBoxLayout* Pictures_Layout;
    std::vector<ui::cPicture_Widget*> Picture_Widgets;
};

} // namespace ui

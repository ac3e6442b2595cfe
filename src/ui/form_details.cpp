/*
 * Builds the window that shows one run's results: a tab with a sortable table of worst cases and a
 * tab with pictures of the analysis. Show_Details is the entry point; it fills the table first and
 * the pictures second, and may be called again for each later run. Table cells keep their exact
 * number beside their text, so sorting never parses what is shown. Pictures share a single copy of
 * the analysis, draw it through cairo into a cached image, and ask the plot layer what lies under
 * the pointer. The copy button and Ctrl+C both end in Copy_To_Clipboard.
 */
#include "ui/form_details.h"

#include "core/question_texts.h"
#include "ui/translated.h"
#include "ui/truth_texts.h"

#include <QApplication>
#include <QClipboard>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolTip>
#include <QVBoxLayout>
#include <cairo.h>
#include <functional>
#include <set>

namespace ui {
using namespace run;
using namespace plot;

namespace {

QString Text(const std::string& text)
{
    return QString::fromStdString(text);
}

// A table cell that sorts by its exact number rather than by its text; a cell without a number
// sorts before every number.
class cNumber_Item : public QTableWidgetItem {
public:
    // Copies the text and the key, so the item does not depend on the cell afterwards. The flags
    // leave out editing and dragging.
    explicit cNumber_Item(const cTruth_Cell& cell)
        : QTableWidgetItem(Text(cell.Text)), Key(cell.Key)
    {
        if (!cell.Tip.empty()) {
            setToolTip(Text(cell.Tip));
        }
        setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
    }

    // Qt calls this when it sorts a column. As text "10" would come before "9"; the keys compare 9
    // < 10 as exact rationals, without rounding.
    bool operator<(const QTableWidgetItem& other) const override
    {
        const auto* number = dynamic_cast<const cNumber_Item*>(&other);
        if (number == nullptr) {
            return QTableWidgetItem::operator<(other);
        }
        // With at least one key absent, this item is less only if it alone lacks one. Two items
        // without keys are therefore equal, which keeps the ordering consistent for the sort.
        if (!Key || !number->Key) {
            return !Key && number->Key;
        }
        return *Key < *number->Key;
    }

private:
    std::optional<mpq_class> Key;
};

} // namespace

// The table of worst cases: Ctrl+C copies what Copy_Text gives rather than the current cell.
class cTop_Table : public QTableWidget {
public:
    cTop_Table(QWidget* parent, std::function<void()> copy)
        : QTableWidget(parent), Copy(std::move(copy))
    {
    }

protected:
    void keyPressEvent(QKeyEvent* event) override
    {
        // Must be tested before the base class sees the key, since its own handling would copy the
        // current cell. Accepting the event keeps it from going on to the parent widgets.
        if (event->matches(QKeySequence::Copy)) {
            Copy();
            event->accept();
            return;
        }
        QTableWidget::keyPressEvent(event);
    }

private:
    std::function<void()> Copy;
};

// Describes the question in one line for the summary. The number of bits is the numeric value of
// the precision's enumerator, and the measure is added only for intersections, the mode it belongs
// to.
std::string Question_Text(const cRun_Details& details)
{
    const cQuestion& question = details.Question;
    using platform::Translate;
    return std::string(Translate(details.Mode == cMode::Lines ? "Погрешность уравнения прямой"
                                                              : "Погрешность пересечения прямых")) +
           ", " + std::to_string(static_cast<int>(question.Precision)) + Translate(" бит, сетка ") +
           std::to_string(question.Grid.Values) + Translate(" значений с шагом ") +
           std::to_string(question.Grid.Step) +
           (details.Mode == cMode::Intersections
                ? std::string(Translate(", мера: ")) + Measure_Text(question.Measure).Shown()
                : std::string());
}

// Holds a share of the analysis, so the picture can be repainted for as long as the widget lives.
// Painted starts as a null image, which makes the first paint draw it.
cPicture_Widget::cPicture_Widget(std::shared_ptr<const cAnalysis> analysis,
                                 plot::cPicture_Kind kind, QWidget* parent)
    : QWidget(parent), Analysis(std::move(analysis)), Picture_Kind(kind)
{
    // Every text of a picture fits at its design size and above.
    setMinimumSize(static_cast<int>(plot::Default_Picture_Width),
                   static_cast<int>(plot::Default_Picture_Height));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    // Without tracking Qt sends move events only while a mouse button is held, and hovering would
    // show nothing.
    setMouseTracking(true);
}

// Passes the widget's present size, the same size paintEvent draws at, so that a point is matched
// against the layout on screen.
std::optional<plot::cHit> cPicture_Widget::Hit_At(QPoint point) const
{
    return plot::Hit_Test(*Analysis, Picture_Kind, width(), height(), point.x(), point.y());
}

void cPicture_Widget::paintEvent(QPaintEvent*)
{
    // The analysis and the kind are set only in the constructor, so a change of size is the one
    // thing that makes the image stale. Other repaints reuse it.
    if (Painted.size() != size()) {
        Painted = QImage(size(), QImage::Format_ARGB32_Premultiplied);
        // A new QImage of a given size has undefined pixels, so the background is set before
        // drawing.
        Painted.fill(Qt::white);
        // cairo's ARGB32 is Qt's premultiplied ARGB32 in native byte order: draw straight
        // into the image's pixels.
        cairo_surface_t* surface = cairo_image_surface_create_for_data(
            Painted.bits(), CAIRO_FORMAT_ARGB32, Painted.width(), Painted.height(),
            static_cast<int>(Painted.bytesPerLine()));
        cairo_t* cr = cairo_create(surface);
        plot::Draw_Picture(cr, *Analysis, Picture_Kind, 0, 0, Painted.width(), Painted.height());
        cairo_destroy(cr);
        // The surface borrows the pixels of Painted. Finishing it completes the drawing and ends
        // cairo's use of them before the painter reads the image.
        cairo_surface_finish(surface);
        cairo_surface_destroy(surface);
    }
    QPainter painter(this);
    painter.drawImage(0, 0, Painted);
}

void cPicture_Widget::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint point = event->position().toPoint();
    if (const auto hit = Hit_At(point)) {
        QToolTip::showText(event->globalPosition().toPoint(), Text(hit->Text), this);
    } else {
        QToolTip::hideText();
    }
    QWidget::mouseMoveEvent(event);
}

// The Qt::Window flag makes this a separate window even when it has a parent, which still owns and
// deletes it.
TForm_Details::TForm_Details(QWidget* parent) : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("Form_Details"));
    setWindowTitle(ui::Tr("Шурупель: подробности прогона"));
    QFont font(QStringLiteral("MS Sans Serif"));
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(11);
    setFont(font);

    Tabs = new QTabWidget(this);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Tabs);

    auto* top_page = new QWidget;
    auto* top_layout = new QVBoxLayout(top_page);
    Label_Summary = new QLabel(top_page);
    Label_Summary->setObjectName(QStringLiteral("Label_Summary"));
    Label_Summary->setWordWrap(true);
    top_layout->addWidget(Label_Summary);
    // The callback captures this window, which owns the table through its tabs, so it cannot be
    // called after the window is gone.
    Table_Top = new ui::cTop_Table(top_page, [this] { Copy_To_Clipboard(); });
    Table_Top->setObjectName(QStringLiteral("Table_Top"));
    Table_Top->setSelectionMode(QAbstractItemView::ExtendedSelection);
    Table_Top->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Table_Top->verticalHeader()->setVisible(false);
    // The height of the font's line plus 8 pixels: a font 13 pixels high gives rows of 21.
    Table_Top->verticalHeader()->setDefaultSectionSize(Table_Top->fontMetrics().height() + 8);
    top_layout->addWidget(Table_Top, 1);
    auto* buttons = new QHBoxLayout;
    Button_Copy = new QPushButton(ui::Tr("Копировать"), top_page);
    Button_Copy->setObjectName(QStringLiteral("Button_Copy"));
    Button_Copy->setToolTip(ui::Tr("Выделенные ячейки или, без выделения, всю таблицу "
                                   "(Ctrl+C), через табуляцию, с заголовком"));
    buttons->addWidget(Button_Copy);
    buttons->addStretch(1);
    top_layout->addLayout(buttons);
    Tabs->addTab(top_page, ui::Tr("Худшие случаи"));
    connect(Button_Copy, &QPushButton::clicked, this, [this] { Copy_To_Clipboard(); });

    auto* pictures_page = new QWidget;
    auto* pictures_layout = new QVBoxLayout(pictures_page);
    Label_Pictures_Note = new QLabel(pictures_page);
    Label_Pictures_Note->setObjectName(QStringLiteral("Label_Pictures_Note"));
    Label_Pictures_Note->setWordWrap(true);
    pictures_layout->addWidget(Label_Pictures_Note);
    Pictures_Scroll = new QScrollArea(pictures_page);
    QScrollArea* scroll = Pictures_Scroll;
    // The area follows the width of the viewport, so the pictures grow with the window; below
    // their minimum size, scroll bars appear instead.
    scroll->setWidgetResizable(true);
    Pictures_Area = new QWidget;
    // The layout is set before the area is handed to the scroll area, the order QScrollArea
    // requires.
    Pictures_Layout = new QVBoxLayout(Pictures_Area);
    scroll->setWidget(Pictures_Area);
    pictures_layout->addWidget(scroll, 1);
    Tabs->addTab(pictures_page, ui::Tr("Графики"));

    // Wider than one picture at its design size with the frames around it, so the table shows
    // its first columns; the pictures take the width.
    resize(960, 620);
}

// The title is built anew from its base, so the measure of an earlier run does not linger. Both
// fill methods copy what they keep, and the details need not outlive the call.
void TForm_Details::Show_Details(const cRun_Details& details)
{
    // The title names what the worst values measure when it is not the deviation.
    QString title = ui::Tr("Шурупель: подробности прогона");
    if (details.Mode == cMode::Intersections && details.Question.Measure != cMeasure::Deviation) {
        title += QStringLiteral(" — ") + ui::Tr(Measure_Text(details.Question.Measure));
    }
    setWindowTitle(title);
    Fill_Table(details);
    Fill_Pictures(details);
}

void TForm_Details::Fill_Table(const cRun_Details& details)
{
    using platform::Translate;
    std::string summary = ui::Question_Text(details) + Translate(". Худшие случаи прогона (до ") +
                          std::to_string(details.Top) +
                          Translate(") с точными значениями; ulp — единицы последнего разряда "
                                    "точного значения.");
    if (details.Partial) {
        summary += Translate("\nПрогон прерван: списки охватывают только просмотренное.");
    }
    Label_Summary->setText(QString::fromStdString(summary));

    const std::vector<std::string> columns = ui::Truth_Columns(details.Mode);
    // With sorting on, setting a cell in the sorted column could move its row at once, and the
    // cells that follow would land in another row.
    Table_Top->setSortingEnabled(false);
    // Deletes the old items and headers but not the dimensions, which the next two calls set.
    Table_Top->clear();
    Table_Top->setColumnCount(static_cast<int>(columns.size()));
    Table_Top->setRowCount(static_cast<int>(details.Top_Cases.size()));
    for (size_t c = 0; c < columns.size(); ++c) {
        Table_Top->setHorizontalHeaderItem(
            static_cast<int>(c), new QTableWidgetItem(QString::fromStdString(columns[c])));
    }
    for (size_t r = 0; r < details.Top_Cases.size(); ++r) {
        // Cases are numbered from 1 in the order of Top_Cases: index 0 is passed as 1.
        const std::vector<ui::cTruth_Cell> row =
            ui::Truth_Row(details.Top_Cases[r], r + 1, details.Mode);
        for (size_t c = 0; c < row.size(); ++c) {
            Table_Top->setItem(static_cast<int>(r), static_cast<int>(c),
                               new ui::cNumber_Item(row[c]));
        }
    }
    Table_Top->resizeColumnsToContents();
    // Room for the sort indicator beside each column's name.
    QHeaderView* header = Table_Top->horizontalHeader();
    // The width of the mark and a margin on both sides of it. With a mark of 12 and margins of 4
    // this is 20; a name 60 wide then needs 60 + 20 + 2 * 4 = 88 pixels.
    const int indicator =
        header->style()->pixelMetric(QStyle::PM_HeaderMarkSize, nullptr, header) +
        2 * header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);
    for (size_t c = 0; c < columns.size(); ++c) {
        const int column = static_cast<int>(c);
        const int wanted =
            header->fontMetrics().horizontalAdvance(QString::fromStdString(columns[c])) +
            indicator + 2 * header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);
        // Columns are only widened, so one already fitted to longer contents keeps its width.
        if (Table_Top->columnWidth(column) < wanted) {
            Table_Top->setColumnWidth(column, wanted);
        }
    }
    Table_Top->setSortingEnabled(true);
    // Replaces whatever column and direction the user had sorted the earlier run by.
    Table_Top->sortByColumn(0, Qt::AscendingOrder);
    // A new run's table starts at its first row and column, and takes the keys: Ctrl+C copies
    // without a click first (on the pictures' tab, once the user goes back to the table's).
    Table_Top->scrollToTop();
    Table_Top->horizontalScrollBar()->setValue(Table_Top->horizontalScrollBar()->minimum());
    Table_Top->setFocus(Qt::OtherFocusReason);
}

void TForm_Details::Fill_Pictures(const cRun_Details& details)
{
    // Deleting a widget also takes it out of its parent and its layout. The pointers dangle until
    // the list is cleared just below.
    for (ui::cPicture_Widget* widget : Picture_Widgets) {
        delete widget;
    }
    Picture_Widgets.clear();
    // A run without an analysis leaves only the note. The scroll area is hidden here and shown
    // again by the next run that has one.
    if (!details.Analysis) {
        Label_Pictures_Note->setText(ui::Tr("Анализ в этом прогоне не вычислялся: графиков нет."));
        Pictures_Scroll->hide();
        return;
    }
    Pictures_Scroll->show();
    // One copy serves all the widgets and is freed with the last of them.
    const auto analysis = std::make_shared<const cAnalysis>(*details.Analysis);
    const QString hover =
        ui::Tr("Наведите указатель на столбец или клетку, чтобы увидеть значение.");
    Label_Pictures_Note->setText(
        analysis->Partial || details.Partial
            ? ui::Tr("Прогон прерван: счёты и карта охватывают только просмотренное.")
        : analysis->Sample_Stopped
            ? ui::Tr("Выборка остановлена отменой: её графика нет, остальные полные. ") + hover
            : hover);
    for (plot::cPicture_Kind kind : plot::Pictures_Of(*analysis)) {
        auto* widget = new ui::cPicture_Widget(analysis, kind, Pictures_Area);
        Pictures_Layout->addWidget(widget);
        Picture_Widgets.push_back(widget);
    }
}

// Builds the smallest grid that covers the selection. With cells (0,1) "a" and (2,3) "b" selected,
// the header names columns 1 and 3, and the lines are "a", tab, nothing and then nothing, tab,
// "b".
QString TForm_Details::Copy_Text() const
{
    // The rows and columns a selection covers; a cell among them that is not selected is empty.
    std::set<int> rows;
    // Sets drop duplicates and iterate in ascending order, whatever order the cells were selected
    // in.
    std::set<int> columns;
    const bool all = Table_Top->selectedItems().isEmpty();
    for (const QTableWidgetItem* item : Table_Top->selectedItems()) {
        rows.insert(item->row());
        columns.insert(item->column());
    }
    if (all) {
        for (int r = 0; r < Table_Top->rowCount(); ++r) {
            rows.insert(r);
        }
        for (int c = 0; c < Table_Top->columnCount(); ++c) {
            columns.insert(c);
        }
    }
    QStringList lines;
    QStringList header;
    for (int c : columns) {
        // Relies on Fill_Table having given every column a header item.
        header << Table_Top->horizontalHeaderItem(c)->text();
    }
    lines << header.join(QLatin1Char('\t'));
    for (int r : rows) {
        QStringList cells;
        for (int c : columns) {
            const QTableWidgetItem* item = Table_Top->item(r, c);
            // An absent or unselected cell still adds an empty string, which keeps later cells
            // under their own headers.
            cells << (item != nullptr && (all || item->isSelected()) ? item->text() : QString());
        }
        lines << cells.join(QLatin1Char('\t'));
    }
    // The last line ends with a line break too. A table without rows gives the header line alone.
    return lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

void TForm_Details::Copy_To_Clipboard() const
{
    QApplication::clipboard()->setText(Copy_Text());
}

} // namespace ui

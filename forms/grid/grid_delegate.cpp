/*
 * Draws the grid's cells and provides their editors, choosing both by the kind of the column. The
 * view calls paint for each cell and editorEvent for input on it; check boxes and the buttons of
 * button columns are handled there without opening an editor. For other edits createEditor makes a
 * widget, setEditorData fills it from the model, updateEditorGeometry places it and setModelData
 * writes the result back. Group rows are left alone in all of this, and ContentRect keeps drawing,
 * hit tests and editors on the same part of the cell.
 */
#include "grid_delegate.h"

#include "grid_view.h"

#include <QApplication>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QHeaderView>
#include <QPlainTextEdit>
#include <QStandardItemModel>
#include <QTableView>
#include <QToolButton>

namespace {

// An index of a model that is not a TGridModel counts as a text column.
TGridColumnKind KindOf(const QModelIndex &index)
{
    const auto *model = qobject_cast<const TGridModel *>(index.model());
    return model ? model->Column(index.column()).Kind : TGridColumnKind::Text;
}

// Points at the model's own column, or is null for another kind of model. Use it within one call
// and do not keep it, since it is not a copy.
const TGridColumn *ColumnOf(const QModelIndex &index)
{
    const auto *model = qobject_cast<const TGridModel *>(index.model());
    return model ? &model->Column(index.column()) : nullptr;
}

// A text with an ellipsis button: the editor of button columns.
class TButtonEditor : public QWidget
{
public:
    TButtonEditor(QWidget *parent, std::function<void()> onButton) : QWidget(parent)
    {
        auto *layout = new QHBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        Edit = new QLineEdit(this);
        Edit->setFrame(false);
        auto *button = new QToolButton(this);
        button->setText(QStringLiteral("…"));
        // Without focus of its own, the button leaves the keyboard focus in the text when it is
        // clicked.
        button->setFocusPolicy(Qt::NoFocus);
        layout->addWidget(Edit);
        layout->addWidget(button);
        // The view gives focus to the editor widget as a whole; the proxy passes it on to the
        // text, so typing works at once.
        setFocusProxy(Edit);
        QObject::connect(button, &QToolButton::clicked, this, [onButton] { onButton(); });
    }
    QLineEdit *Edit;
};

// A drop-down of several columns under their captions; the item's value stays
// the combo's data, so the editor reads and writes the cell as a plain combo.
void ShowListColumns(QComboBox *combo, const TGridColumn &column)
{
    auto *model = new QStandardItemModel(0, int(column.ListCaptions.size()), combo);
    model->setHorizontalHeaderLabels(column.ListCaptions);
    for (const TGridLookupItem &item : column.Items) {
        QList<QStandardItem *> row;
        // There is one cell per caption. QList::value gives an empty text where an item has fewer
        // texts than there are captions, so short items do no harm.
        for (int i = 0; i < column.ListCaptions.size(); ++i)
            row << new QStandardItem(item.ListTexts.value(i));
        // The combo's currentData and itemData read Qt::UserRole of the first column, so the value
        // has to be stored there for setEditorData and setModelData to find it.
        row.first()->setData(item.Value, Qt::UserRole);
        model->appendRow(row);
    }
    auto *view = new QTableView(combo);
    view->verticalHeader()->hide();
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    combo->setModel(model);
    combo->setView(view);
    // Comes after setView, because the view can only measure the columns once it has the combo's
    // model.
    view->resizeColumnsToContents();
}

} // namespace

TGridDelegate::TGridDelegate(TGridView *grid) : QStyledItemDelegate(grid), m_grid(grid) {}

// A square of at most 18 pixels at the right edge, centred vertically. In a cell at 0,0 of 100 by
// 24 the side is 18, the left edge 99 - 18 + 1 = 82 and the top (24 - 18) / 2 = 3. The 1 is added
// because QRect::right is the last pixel inside.
QRect TGridDelegate::ButtonRect(const QRect &cell)
{
    const int side = qMin(cell.height(), 18);
    return QRect(cell.right() - side + 1, cell.top() + (cell.height() - side) / 2, side, side);
}

// The cell without the preview strip at its bottom: a cell 40 high with a preview of 16 leaves 24
// for the content.
QRect TGridDelegate::ContentRect(const QRect &cell) const
{
    const int preview = m_grid->PreviewHeight();
    return preview > 0 ? cell.adjusted(0, 0, 0, -preview) : cell;
}

void TGridDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    if (index.data(GridRowKindRole).toInt() == 1)
        return; // the table paints group rows across
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    opt.rect = ContentRect(option.rect);
    const TGridColumn *column = ColumnOf(index);
    const int sourceRow = index.data(GridSourceRowRole).toInt();

    // Background: the row's own colours, the read-only look, the selection.
    QColor background, text;
    // The hook gets the source row, not the row in the view, so the colours follow the record.
    // Either colour may be invalid, which means "leave as it is".
    if (m_grid->RowColorsHook()) {
        const auto colors = m_grid->RowColorsHook()(sourceRow);
        background = colors.first;
        text = colors.second;
    }
    // The read-only yellow is used only when the row has no background of its own.
    if (!background.isValid() && m_grid->HasReadOnlyLook(index.column()))
        background = QColor(255, 255, 153);
    // A selected cell keeps the selection's background, so the selection stays visible on coloured
    // rows.
    if (background.isValid() && !(opt.state & QStyle::State_Selected))
        opt.backgroundBrush = background;
    if (text.isValid())
        opt.palette.setColor(QPalette::Text, text);
    // The row number is drawn like a button surface. This comes after the row colours and so
    // replaces them, and the selected state is removed so that the column does not light up with
    // the row.
    if (column && column->Kind == TGridColumnKind::RowNumber) {
        opt.backgroundBrush = opt.palette.button();
        opt.palette.setColor(QPalette::Text, opt.palette.color(QPalette::ButtonText));
        opt.state &= ~QStyle::State_Selected;
    }
    const QStyle *style = opt.widget ? opt.widget->style() : QApplication::style();

    switch (column ? column->Kind : TGridColumnKind::Text) {
    case TGridColumnKind::Check: {
        // The text and the style's own check mark are removed, so the item draws only its
        // background; the box is then drawn by hand in the middle of the content.
        opt.text.clear();
        opt.features &= ~QStyleOptionViewItem::HasCheckIndicator;
        style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, opt.widget);
        QStyleOptionButton box;
        box.rect = style->subElementRect(QStyle::SE_CheckBoxIndicator, &box, opt.widget);
        box.rect.moveCenter(opt.rect.center());
        box.state = QStyle::State_Enabled
            | (index.data(Qt::CheckStateRole).toInt() == Qt::Checked ? QStyle::State_On : QStyle::State_Off);
        style->drawPrimitive(QStyle::PE_IndicatorCheckBox, &box, painter, opt.widget);
        return;
    }
    case TGridColumnKind::Image:
    case TGridColumnKind::CurrencyIso:
    case TGridColumnKind::Lookup: {
        // Without an image the cell is drawn as plain text. With an image and no text the icon is
        // centred.
        const QIcon icon = m_grid->CellImage(index);
        if (!icon.isNull()) {
            opt.icon = icon;
            opt.features |= QStyleOptionViewItem::HasDecoration;
            opt.decorationSize = QSize(16, 16);
            if (opt.text.isEmpty())
                opt.decorationAlignment = Qt::AlignCenter;
        }
        style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, opt.widget);
        return;
    }
    case TGridColumnKind::Button: {
        const QRect button = ButtonRect(opt.rect);
        QStyleOptionViewItem textOpt = opt;
        style->drawControl(QStyle::CE_ItemViewItem, &textOpt, painter, opt.widget);
        const TGridColumn &column = m_grid->Column(index.column());
        // The button is drawn over the finished cell, and only for selected cells unless the grid
        // shows its buttons always. ButtonsHidden overrules both.
        if (!column.ButtonsHidden && (opt.state & QStyle::State_Selected || m_grid->ButtonsAlwaysShown())) {
            QStyleOptionButton b;
            b.rect = button;
            b.text = QStringLiteral("…");
            b.state = QStyle::State_Enabled | QStyle::State_Raised;
            style->drawControl(QStyle::CE_PushButton, &b, painter, opt.widget);
        }
        return;
    }
    default:
        style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, opt.widget);
        return;
    }
}

// Returning true uses the event up; false leaves it to the view, which may then open an editor.
bool TGridDelegate::editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                                const QModelIndex &index)
{
    const TGridColumnKind kind = KindOf(index);
    if (index.data(GridRowKindRole).toInt() == 1)
        return false;
    if (kind == TGridColumnKind::Button && event->type() == QEvent::MouseButtonRelease &&
        !m_grid->Column(index.column()).ButtonsHidden) {
        auto *mouse = static_cast<QMouseEvent *>(event);
        // Tests the same rectangle that paint uses for the button, so what is clicked is what is
        // drawn.
        if (mouse->button() == Qt::LeftButton && ButtonRect(ContentRect(option.rect)).contains(mouse->position().toPoint())) {
            m_grid->EmitButtonClicked(index);
            return true;
        }
        return false;
    }
    // The model decides whether a box can be changed; without the user-checkable flag neither
    // mouse nor keyboard toggles it.
    if (kind != TGridColumnKind::Check || !(model->flags(index) & Qt::ItemIsUserCheckable))
        return false;
    bool toggle = false;
    if (event->type() == QEvent::MouseButtonRelease) {
        auto *mouse = static_cast<QMouseEvent *>(event);
        // A click anywhere in the content area toggles, not just one on the box; the preview strip
        // does not count.
        toggle = mouse->button() == Qt::LeftButton && ContentRect(option.rect).contains(mouse->position().toPoint());
    } else if (event->type() == QEvent::MouseButtonDblClick) {
        return true; // a double click is two toggles, not an editor
    } else if (event->type() == QEvent::KeyPress) {
        toggle = static_cast<QKeyEvent *>(event)->key() == Qt::Key_Space;
    }
    if (!toggle)
        return false;
    const bool on = index.data(Qt::CheckStateRole).toInt() == Qt::Checked;
    // The answer is the model's own, so a refused change leaves the event unused.
    return model->setData(index, on ? Qt::Unchecked : Qt::Checked, Qt::CheckStateRole);
}

// Null means that the cell has no editor. The row number cannot be edited and check boxes are
// toggled in editorEvent.
QWidget *TGridDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const TGridColumn *column = ColumnOf(index);
    if (!column || index.data(GridRowKindRole).toInt() == 1)
        return nullptr;
    switch (column->Kind) {
    case TGridColumnKind::RowNumber:
    case TGridColumnKind::Check:
        return nullptr;
    case TGridColumnKind::Image:
    case TGridColumnKind::CurrencyIso:
    case TGridColumnKind::Lookup: {
        auto *combo = new QComboBox(parent);
        combo->setFrame(false);
        // Only lookup columns with captions get the drop-down of several columns; the others list
        // image, text and value per item.
        if (column->Kind == TGridColumnKind::Lookup && !column->ListCaptions.isEmpty()) {
            ShowListColumns(combo, *column);
            return combo;
        }
        for (const TGridLookupItem &item : column->Items)
            combo->addItem(m_grid->Image(item.ImageIndex), item.Text, item.Value);
        // An image column without items offers all images of the grid, with the image's index as
        // the value.
        if (column->Items.isEmpty() && column->Kind == TGridColumnKind::Image) {
            for (int i = 0; i < m_grid->ImageCount(); ++i)
                combo->addItem(m_grid->Image(i), QString(), i);
        }
        return combo;
    }
    case TGridColumnKind::Date: {
        auto *edit = new QDateEdit(parent);
        edit->setCalendarPopup(true);
        edit->setDisplayFormat(column->Format.isEmpty() ? QStringLiteral("dd.MM.yyyy") : column->Format);
        return edit;
    }
    case TGridColumnKind::Time: {
        auto *edit = new QTimeEdit(parent);
        edit->setDisplayFormat(QStringLiteral("hh:mm:ss"));
        return edit;
    }
    case TGridColumnKind::DateTime: {
        auto *edit = new QDateTimeEdit(parent);
        edit->setCalendarPopup(true);
        edit->setDisplayFormat(QStringLiteral("dd.MM.yyyy hh:mm:ss"));
        return edit;
    }
    case TGridColumnKind::Memo:
        return new QPlainTextEdit(parent);
    case TGridColumnKind::Button: {
        // Rows may be moved or removed while the editor is open. The persistent index follows its
        // cell and turns invalid when the cell is gone, so a late click is then ignored.
        QPersistentModelIndex at(index);
        return new TButtonEditor(parent, [this, at] {
            if (at.isValid())
                m_grid->EmitButtonClicked(at);
        });
    }
    default: {
        auto *edit = new QLineEdit(parent);
        edit->setFrame(false);
        return edit;
    }
    }
    Q_UNUSED(option);
}

void TGridDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    const QVariant value = index.data(Qt::EditRole);
    if (auto *combo = qobject_cast<QComboBox *>(editor)) {
        int at = -1;
        for (int i = 0; i < combo->count(); ++i) {
            // Values are compared as text without regard to case, so a number 3 matches an item
            // holding "3". The loop does not stop at a hit: among equal values the last one is
            // selected. Without a match the index stays -1 and the combo shows no choice.
            if (combo->itemData(i).toString().compare(value.toString(), Qt::CaseInsensitive) == 0)
                at = i;
        }
        combo->setCurrentIndex(at);
    } else if (auto *dateTime = qobject_cast<QDateTimeEdit *>(editor)) {
        // QDateEdit and QTimeEdit derive from QDateTimeEdit, so this branch serves all three
        // editors, and the type of the value picks the setter. A value that is none of the three
        // types, such as a null, starts the editor at today's date.
        if (value.metaType().id() == QMetaType::QDate)
            dateTime->setDate(value.toDate());
        else if (value.metaType().id() == QMetaType::QTime)
            dateTime->setTime(value.toTime());
        else if (value.metaType().id() == QMetaType::QDateTime)
            dateTime->setDateTime(value.toDateTime());
        else
            dateTime->setDate(QDate::currentDate());
    } else if (auto *memo = qobject_cast<QPlainTextEdit *>(editor)) {
        memo->setPlainText(value.toString());
    } else if (auto *button = dynamic_cast<TButtonEditor *>(editor)) {
        button->Edit->setText(value.toString());
    } else if (auto *line = qobject_cast<QLineEdit *>(editor)) {
        line->setText(value.toString());
    }
}

void TGridDelegate::setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const
{
    const TGridColumnKind kind = KindOf(index);
    QVariant value;
    if (auto *combo = qobject_cast<QComboBox *>(editor)) {
        // No choice in the combo is written as a null value.
        value = combo->currentIndex() >= 0 ? combo->currentData() : QVariant();
    } else if (auto *dateTime = qobject_cast<QDateTimeEdit *>(editor)) {
        // The editor class does not tell the three kinds apart here, so the column kind decides
        // whether a date, a time or both are written.
        value = kind == TGridColumnKind::Date ? QVariant(dateTime->date())
            : kind == TGridColumnKind::Time   ? QVariant(dateTime->time())
                                              : QVariant(dateTime->dateTime());
    } else if (auto *memo = qobject_cast<QPlainTextEdit *>(editor)) {
        value = memo->toPlainText();
    } else if (auto *button = dynamic_cast<TButtonEditor *>(editor)) {
        value = button->Edit->text();
    } else if (auto *line = qobject_cast<QLineEdit *>(editor)) {
        QString text = line->text();
        // Either separator is taken in numbers, whatever the system's is.
        if (kind == TGridColumnKind::Number || kind == TGridColumnKind::Currency)
            text.replace(QLatin1Char(','), QLatin1Char('.'));
        value = text;
    }
    model->setData(index, value, Qt::EditRole);
}

void TGridDelegate::updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QRect rect = ContentRect(option.rect);
    if (KindOf(index) == TGridColumnKind::Memo)
        rect.setHeight(qMax(rect.height() * 4, 80));
    editor->setGeometry(rect);
}

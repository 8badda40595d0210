/*
 * Lays out report parameters as a two-column table, a caption beside an editor whose type follows
 * the parameter's kind. BuildRows replaces the whole set of rows and wires each editor to
 * ChangeValue, which emits valueChanged with the row index. The value accessors go through
 * Editor(index), so the cell widgets themselves hold the values and the row number ties a
 * parameter to its editor. Key presses pass through eventFilter before the editors see them, and
 * PickFilterTreeObject fills a reference row from a picker.
 */
#include "filter_tree_list.h"

#include "editors/qrb_edits.h"
#include "editors/qrb_reference_edits.h"
#include "filter_controls.h"
#include "filter_grid.h"
#include "filter_object.h"
#include "filter_picks.h"
#include "select_builders.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QRegularExpressionValidator>

TFilterTreeList::TFilterTreeList(QWidget *parent) : QTableWidget(parent), TFilterRows(TFilterLayout::TreeList)
{
    setObjectName(QStringLiteral("ListOpt"));
    setColumnCount(2);
    horizontalHeader()->hide();
    verticalHeader()->hide();
    setColumnWidth(0, 300);
    setColumnWidth(1, 300);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The application-wide signal is used because focus may land on a child inside an editor,
    // which the ancestor test still maps to its row. When focus leaves the application, now is
    // null and the label keeps its last text.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget *, QWidget *now) {
        for (int i = 0; i < Count(); ++i) {
            if (now && (now == Editor(i) || Editor(i)->isAncestorOf(now)))
                ShowValue(i);
        }
    });
}

void TFilterTreeList::BuildRows(TpdReportInfoBaseList *params, TDMSession *session)
{
    // Emptied before the new parameters are set, so that no editor of the old set is paired by
    // index with a new parameter.
    setRowCount(0);
    SetParams(params);
    SetSession(session);
    BuildCompanions();
    setRowCount(Count());
    for (int i = 0; i < Count(); ++i) {
        auto *caption = new QTableWidgetItem(Param(i)->Name());
        caption->setFlags(Qt::ItemIsEnabled);
        caption->setBackground(palette().color(QPalette::ToolTipBase));
        setItem(i, 0, caption);
        QWidget *editor = nullptr;
        // Captures the row index by value. It stays right because rows are only replaced together,
        // by a new BuildRows.
        const auto changed = [this, i] { ChangeValue(i); };
        switch (Kind(i)) {
        case rpReference:
        case rpReferenceMulti:
        case rpURL: {
            // OnButton is looked up at the click, so the owner may assign it after BuildRows;
            // while it is empty, a click does nothing.
            auto *edit = CreateFilterButtonEdit(this, Kind(i) == rpReferenceMulti ? 2 : 1, [this, i](int b) {
                if (OnButton)
                    OnButton(i, b);
            });
            edit->setReadOnly(Kind(i) == rpReferenceMulti);
            // textEdited fires on typing only, not on setText, whereas the toggled, timeChanged
            // and currentIndexChanged signals used below also fire when code changes the value.
            connect(edit, &QLineEdit::textEdited, this, changed);
            editor = edit;
            break;
        }
        case rpDate: {
            auto *edit = new TqrbDateEdit(this);
            connect(edit, &QLineEdit::textEdited, this, changed);
            editor = edit;
            break;
        }
        case rpTime: {
            auto *edit = new TqrbTimeEdit(this);
            edit->setDisplayFormat(QStringLiteral("HH:mm"));
            connect(edit, &QTimeEdit::timeChanged, this, changed);
            editor = edit;
            break;
        }
        case rpCheck: {
            auto *check = new QCheckBox(this);
            connect(check, &QCheckBox::toggled, this, changed);
            editor = check;
            break;
        }
        case rpEnum:
        case rpReferenceDropDown: {
            auto *combo = new QComboBox(this);
            const QStringList setting = Param(i)->Setting().split(QLatin1Char(','));
            // For an enumeration the setting is the item list itself: "A,B,C" gives three items
            // with A preselected.
            if (Kind(i) == rpEnum) {
                combo->addItems(setting);
                combo->setCurrentIndex(0);
            } else if (setting.size() >= 2) {
                // For a table drop-down the first two parts of the setting and the parameter's
                // filter steer the query. With fewer than two parts the combo stays empty.
                QStringList names;
                FillStringsFromTable(session, setting.at(0).trimmed(), setting.at(1).trimmed(), Param(i)->Filter(),
                                     DropDownIDs(i), names);
                combo->addItems(names);
                // Adding items to an empty combo selects the first one, so the selection is taken
                // back to leave the parameter unset.
                combo->setCurrentIndex(-1);
            }
            // Connected after filling, so that loading the items is not reported as a change by
            // the user.
            connect(combo, &QComboBox::currentIndexChanged, this, changed);
            editor = combo;
            break;
        }
        default: {
            auto *edit = new TqrbEdit(this);
            if (Kind(i) == rpNumber) {
                // Signs, digits and the decimal separator only.
                edit->setValidator(new QRegularExpressionValidator(
                    QRegularExpression(QStringLiteral("[-+0-9.,]*")), edit));
            }
            connect(edit, &QLineEdit::textEdited, this, changed);
            editor = edit;
            break;
        }
        }
        editor->installEventFilter(this);
        setCellWidget(i, 1, editor);
    }
}

QString TFilterTreeList::Text(int index) const
{
    // A check box has no text value of its own, so its state is given as one of two fixed words;
    // SetText turns text back into a state.
    if (auto *check = qobject_cast<const QCheckBox *>(Editor(index)))
        return check->isChecked() ? QStringLiteral("True") : QStringLiteral("False");
    return FilterEditorText(Editor(index));
}

void TFilterTreeList::SetText(int index, const QString &text)
{
    if (auto *check = qobject_cast<QCheckBox *>(Editor(index)))
        check->setChecked(FilterTextToBool(text));
    else
        SetFilterEditorText(Editor(index), text);
}

QStringList TFilterTreeList::Items(int index) const
{
    return FilterEditorItems(Editor(index));
}

void TFilterTreeList::ClearValue(int index)
{
    ClearFilterControl(Editor(index));
}

void TFilterTreeList::ShowValue(int index)
{
    if (m_label)
        m_label->setText(Text(index));
}

bool TFilterTreeList::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress)
        return QTableWidget::eventFilter(watched, event);
    int index = -1;
    for (int i = 0; i < Count(); ++i) {
        if (watched == Editor(i))
            index = i;
    }
    if (index < 0)
        return QTableWidget::eventFilter(watched, event);
    auto *key = static_cast<QKeyEvent *>(event);
    const bool alt = key->modifiers() & Qt::AltModifier;
    auto *button = qobject_cast<TqrbcxButtonEdit *>(Editor(index));
    // Alt+Down presses the first button of a button edit. Other editors get the key themselves, so
    // a combo box can still open its list.
    if (key->key() == Qt::Key_Down && alt && button) {
        button->Buttons().first()->trigger();
        return true;
    }
    // Combo boxes and time edits use the plain arrows to change their own value, so they are left
    // out of the row navigation.
    if ((key->key() == Qt::Key_Down || key->key() == Qt::Key_Up) && !alt && !qobject_cast<QComboBox *>(Editor(index))
        && !qobject_cast<QTimeEdit *>(Editor(index))) {
        // At either end the focus stays but the key is still consumed: with 5 rows, Down on row 4
        // gives 5, which is out of range.
        const int next = index + (key->key() == Qt::Key_Down ? 1 : -1);
        if (next >= 0 && next < Count()) {
            Editor(next)->setFocus();
            setCurrentCell(next, 1);
        }
        return true;
    }
    // The key is swallowed only if the helper reports it handled; otherwise the editor deletes
    // text as usual.
    if ((key->key() == Qt::Key_Delete || key->key() == Qt::Key_Backspace)
        && HandleFilterGridDeleteKey(*this, index))
        return true;
    return QTableWidget::eventFilter(watched, event);
}

void PickFilterTreeObject(TFilterTreeList &rows, int param)
{
    if (param < 0 || rows.Kind(param) != rpReference)
        return;
    TpdReportInfoBase *info = rows.Param(param);
    TFilterSetting setting = TFilterSetting::Parse(info->Setting(), 2, 4);
    // With three or more setting items, an object already attached to the row supplies the setting
    // in place of the parsed one.
    if (setting.ItemCount >= 3 && rows.Object(param))
        setting = rows.Object(param)->Setting();
    const QString condition = ApplyFilterTemplate(rows, info->Filter(), rows.Text(param));
    PickSingleReference(rows, param, setting.TreeNum, setting.DisplayField, setting.TreeFilterName, condition, false);
}

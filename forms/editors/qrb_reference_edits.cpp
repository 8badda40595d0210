/*
 * Lets the user fill a reference, meaning an ID field of the bound dataset, by picking a name from
 * a filled list, through a button that calls a pick hook, or from a multi-column drop-down over a
 * list dataset. Choices made in the two combo boxes go into the record through WriteFieldValue,
 * and the Delete key writes 0 and then calls RefreshEditFields. Both combo boxes raise m_selecting
 * while code moves their index, so that showing a record is not mistaken for a choice. The preset
 * functions at the end configure a lookup editor and finish with Prepare, which calls the init
 * hook and selects the current row.
 */
#include "qrb_reference_edits.h"

#include "dataset/fw_dataset_model.h"
#include "form_base.h"

#include <QAction>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPainter>
#include <QScreen>
#include <QScrollBar>
#include <QTableView>

// The editors reach outside code through these hooks. An unset hook is tolerated: button clicks do
// nothing, Prepare goes straight to selecting the row, and the popup opens with the list as it
// stands.
TReferencePickHook DBReferencePickHook;
TReferencePickHook ReferencePickHook;
TLookupEditHook LookupEditInitHook;
TLookupEditButtonHook LookupEditButtonHook;
TLookupEditHook LookupEditPopupHook;

namespace {

// One flag drives both English rules, on entering and on leaving. The lookup editor passes false
// and true, so it has no English handling but posts at once.
TqrbEditRules ReferenceRules(bool english, bool immediate)
{
    TqrbEditRules rules;
    rules.FreezeRule = true;
    rules.EnterRoutine = english;
    rules.ExitEnglish = english;
    rules.ImmediatePost = immediate;
    return rules;
}

// A small glyph drawn from a character, for the editors' buttons.
QIcon GlyphIcon(const QString &glyph)
{
    QPixmap pixmap(16, 16);
    // A new pixmap has undefined content, so it is cleared before the glyph is drawn.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    QFont font = painter.font();
    font.setBold(true);
    painter.setFont(font);
    painter.drawText(pixmap.rect(), Qt::AlignCenter, glyph);
    return QIcon(pixmap);
}

bool IsClearKey(const QKeyEvent *event)
{
    // The modifiers must be empty, so Shift+Delete, the usual cut shortcut, does not clear a
    // reference.
    return event->key() == Qt::Key_Delete && event->modifiers() == Qt::NoModifier;
}

} // namespace

// --- Pick editor ---------------------------------------------------------------------

TqrbDBNsiEdit::TqrbDBNsiEdit(QWidget *parent) : QComboBox(parent), m_core(this, ReferenceRules(true, false))
{
    setEditable(false);
    setCurrentIndex(-1);
    // The record is watched only for opening and binding, not every scroll.
    m_core.ShowValue = [this](TField *) { SelectItemByFieldValue(); };
    // This signal is emitted for index changes made by code as well, which is why ItemChanged
    // tests m_selecting.
    connect(this, &QComboBox::currentIndexChanged, this,
            [this](int index) { Guarded([this, index] { ItemChanged(index); }); });
}

// Rebuilds the list from rows, then binds the editor or reselects. Items and m_ids run in
// parallel, so a row without a name is skipped in both: with IDs 5, 6 and 7, where 6 has no name,
// the list has two entries and index 1 stands for 7. If rows is null or closed, the list stays
// empty. The walk leaves the cursor of rows at its end.
void TqrbDBNsiEdit::FillItems(TDataSet *rows, TDataSet *dataSource)
{
    // clear() moves the current index, which must not be written to the record.
    m_selecting = true;
    clear();
    m_ids.clear();
    m_selecting = false;
    if (rows && rows->Active()) {
        TField *idField = rows->FieldByName(QStringLiteral("ID"));
        TField *nameField = rows->FieldByName(QStringLiteral("Name"));
        m_selecting = true;
        for (rows->First(); !rows->Eof(); rows->Next()) {
            if (nameField->IsNull())
                continue;
            addItem(nameField->AsString());
            m_ids.append(IDValueText(idField->AsVariant()));
        }
        // QComboBox selects the first item added to an empty list by itself, so the selection is
        // taken back.
        setCurrentIndex(-1);
        m_selecting = false;
    }
    // Binding selects the record's entry.
    if (m_core.DataSource() == dataSource)
        SelectItemByFieldValue();
    else
        m_core.SetDataSource(dataSource);
}

void TqrbDBNsiEdit::SelectItemByFieldValue()
{
    TDataSet *dataSet = m_core.DataSource();
    if (!dataSet || !dataSet->Active() || dataSet->IsEmpty())
        return;
    TField *field = dataSet->FindField(SelectFieldID);
    if (!field || field->IsNull())
        return;
    // The editor's read-only state is set aside for the selection and put back afterwards.
    const bool readOnly = ReadOnly();
    m_core.SetReadOnly(false);
    m_selecting = true;
    // Both sides went through IDValueText, so the comparison does not depend on the type of the ID
    // fields. An ID that is not in the list gives -1 and a blank box.
    setCurrentIndex(int(m_ids.indexOf(IDValueText(field->AsVariant()))));
    m_selecting = false;
    m_core.SetReadOnly(readOnly);
}

void TqrbDBNsiEdit::ItemChanged(int index)
{
    // Leaves only choices made by the user: changes made by code are flagged, and -1 means that
    // nothing is selected.
    if (m_selecting || index < 0 || index >= m_ids.size())
        return;
    TDataSet *dataSet = m_core.DataSource();
    if (!dataSet)
        return;
    WriteFieldValue(dataSet, SelectFieldID, m_ids.at(index));
}

void TqrbDBNsiEdit::showPopup()
{
    if (!ReadOnly())
        QComboBox::showPopup();
}

void TqrbDBNsiEdit::keyPressEvent(QKeyEvent *event)
{
    // The key is accepted even when the editor is read-only, so the base class does not see it.
    if (IsClearKey(event)) {
        TDataSet *dataSet = m_core.DataSource();
        if (dataSet && !ReadOnly()) {
            Guarded([this, dataSet] {
                // A cleared reference is stored as 0, not as null. The write comes before
                // RefreshEditFields so that the refresh works on the cleared reference.
                WriteFieldValue(dataSet, SelectFieldID, 0);
                // The name of the cleared reference is not shown any more.
                m_selecting = true;
                setCurrentIndex(-1);
                m_selecting = false;
                RefreshEditFields(this, dataSet, SelectFieldRefresh(), DeleteRefreshEnglish(), SelectFieldID);
            });
        }
        event->accept();
        return;
    }
    QComboBox::keyPressEvent(event);
}

TqrbcxDBNsiEdit::TqrbcxDBNsiEdit(QWidget *parent) : TqrbDBNsiEdit(parent) {}

void TqrbcxDBNsiEdit::ClearItems()
{
    m_ids.clear();
    // The blocker keeps the index change caused by clear() from this box's listeners, the handler
    // that writes to the record included.
    QSignalBlocker blocker(this);
    clear();
}

// --- Button editor ---------------------------------------------------------------------

TqrbDBButtonEdit::TqrbDBButtonEdit(QWidget *parent) : TqrbDBEdit(parent, ReferenceRules(true, false))
{
    // The text can be typed only into a field that takes it, or over a
    // value reached through a reference, for the exit to resolve.
    const auto locks = [](const TField *field) { return field && field->ReadOnly() && !IsReferencePathField(field); };
    m_core.ShowValue = [this, locks](TField *field) {
        setText(FieldText(field));
        // The text is locked by the editor's own setting or by the field. Calling the QLineEdit
        // method leaves ReadOnly() as it was set, so with an editable editor over a locked field
        // only the typing is blocked and the buttons stay.
        QLineEdit::setReadOnly(ReadOnly() || locks(field));
    };
    m_core.ApplyReadOnly = [this, locks](bool value) {
        TField *field = m_core.Field();
        // This has to combine the same two conditions as ShowValue, or switching read-only off
        // would unlock a field that does not take text.
        QLineEdit::setReadOnly(value || locks(field));
        for (QAction *button : std::as_const(m_buttons))
            button->setVisible(!value);
    };
    AddButton(QString());
}

// Adds a trailing button owned by the editor. Buttons added here share one action, ButtonClick,
// and a button without a hint shows its keyboard shortcut as the tooltip.
QAction *TqrbDBButtonEdit::AddButton(const QString &hint)
{
    auto *button = new QAction(GlyphIcon(QStringLiteral("…")), hint, this);
    button->setToolTip(hint.isEmpty() ? QStringLiteral("Alt+Down") : hint);
    // ApplyReadOnly reaches only the buttons that exist when it runs, so a new one takes the
    // current state itself.
    button->setVisible(!ReadOnly());
    addAction(button, QLineEdit::TrailingPosition);
    connect(button, &QAction::triggered, this, [this] { ButtonClick(); });
    m_buttons.append(button);
    return button;
}

// Packs the reference settings and the bound dataset into one argument block for the hook. Nothing
// is written here after the hook returns; storing the choice is left to the hook.
void TqrbDBButtonEdit::ButtonClick()
{
    const TReferencePickHook &hook = PickHook();
    if (!hook)
        return;
    TReferencePickArgs args;
    args.Session = FormSessionOf(this);
    args.DataSet = m_core.DataSource();
    args.SelectTreeNum = SelectTreeNum;
    args.SelectFieldID = SelectFieldID();
    args.SelectFieldRefresh = SelectFieldRefresh();
    args.SelectPDListNum = SelectPDListNum;
    args.SelectPDListValue = SelectPDListValue;
    args.SelectTitle = SelectTitle;
    args.SelectReadOnly = SelectReadOnly;
    Guarded([&hook, &args] { hook(args); });
}

void TqrbDBButtonEdit::keyPressEvent(QKeyEvent *event)
{
    // Only Alt is tested, so the shortcut also works with further modifiers held. In a read-only
    // editor the key is swallowed without effect.
    if (event->key() == Qt::Key_Down && (event->modifiers() & Qt::AltModifier)) {
        if (!ReadOnly())
            ButtonClick();
        event->accept();
        return;
    }
    // Delete clears the whole reference only when the text is empty or fully selected. With "B"
    // selected in "ABC" it falls through to ordinary editing.
    if (IsClearKey(event) && (text().isEmpty() || selectedText() == text()) && !ReadOnly()
        && m_core.DataSource()) {
        Guarded([this] { ClearReference(); });
        event->accept();
        return;
    }
    TqrbDBEdit::keyPressEvent(event);
}

void TqrbDBButtonEdit::ClearReference()
{
    // The caller has already checked that a dataset is bound; the value is written before the
    // refresh, which then sees the cleared reference.
    TDataSet *dataSet = m_core.DataSource();
    WriteFieldValue(dataSet, SelectFieldID(), 0);
    RefreshEditFields(this, dataSet, SelectFieldRefresh(), ClearRefreshEnglish(), SelectFieldID());
}

TqrbcxDBButtonEdit::TqrbcxDBButtonEdit(QWidget *parent) : TqrbDBButtonEdit(parent)
{
    m_core.SetImmediatePost(true);
}

// --- Lookup editor ---------------------------------------------------------------------

TqrbDBLookupEdit::TqrbDBLookupEdit(QWidget *parent) : QComboBox(parent), m_core(this, ReferenceRules(false, true))
{
    // An editable box with a read-only text carries the buttons at its left.
    setEditable(true);
    lineEdit()->setReadOnly(true);
    setInsertPolicy(QComboBox::NoInsert);
    // The model starts without a dataset; SetListSource supplies one later.
    m_model = new TDataSetModel(nullptr, this);
    setModel(m_model);
    // A table replaces the default list view so that the popup can show several columns.
    auto *view = new QTableView(this);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->verticalHeader()->hide();
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    setView(view);

    m_editButton = new QAction(GlyphIcon(QStringLiteral("✎")), QStringLiteral("Редактировать"), this);
    m_editButton->setToolTip(QStringLiteral("Редактировать"));
    m_addButton = new QAction(GlyphIcon(QStringLiteral("+")), QStringLiteral("Добавить"), this);
    m_addButton->setToolTip(QStringLiteral("Добавить"));
    lineEdit()->addAction(m_editButton, QLineEdit::LeadingPosition);
    lineEdit()->addAction(m_addButton, QLineEdit::LeadingPosition);
    // Button numbers are shared with Button, ButtonVisible and the hook: 1 edits, 2 adds, and 0 is
    // the drop-down.
    connect(m_editButton, &QAction::triggered, this, [this] { ButtonClick(1); });
    connect(m_addButton, &QAction::triggered, this, [this] { ButtonClick(2); });

    m_core.ApplyReadOnly = [this](bool value) {
        // Every button, the drop-down too, shows exactly when editable.
        m_dropDownVisible = !value;
        m_editButton->setVisible(!value);
        m_addButton->setVisible(!value);
    };
    m_core.ShowValue = [this](TField *) { SelectCurrent(); };
    // activated is emitted for user choices and not for setCurrentIndex, so selecting the record's
    // row does not write it back.
    connect(this, &QComboBox::activated, this, [this](int index) { Guarded([this, index] { RowChosen(index); }); });
}

TqrbDBLookupEdit::~TqrbDBLookupEdit()
{
    // The model is a child object and outlives m_list, which is destroyed right after this body.
    // Detaching it here keeps it from holding a pointer to a deleted dataset.
    m_model->SetDataSet(nullptr);
}

void TqrbDBLookupEdit::SetDataFieldID(const QString &value)
{
    // The bound field and the ID field used on exit have to name the same field, so both are set
    // together.
    SetDataField(value);
    m_core.ExitIDField = value;
}

bool TqrbDBLookupEdit::HideEditButton() const
{
    return !m_editButton->isVisible();
}

void TqrbDBLookupEdit::SetHideEditButton(bool value)
{
    // Sets the visibility directly; the next read-only change sets it again for both buttons.
    m_editButton->setVisible(!value);
}

bool TqrbDBLookupEdit::HideInsButton() const
{
    return !m_addButton->isVisible();
}

void TqrbDBLookupEdit::SetHideInsButton(bool value)
{
    m_addButton->setVisible(!value);
}

bool TqrbDBLookupEdit::ButtonVisible(int index) const
{
    // The drop-down is not an action, so its state is kept in a flag that showPopup obeys. Numbers
    // other than 0, 1 and 2 answer false.
    if (index == 0)
        return m_dropDownVisible;
    const QAction *button = Button(index);
    return button && button->isVisible();
}

QAction *TqrbDBLookupEdit::Button(int index) const
{
    return index == 1 ? m_editButton : index == 2 ? m_addButton : nullptr;
}

void TqrbDBLookupEdit::Prepare()
{
    // The hook runs first because it may supply the list in which the current row is then looked
    // up.
    if (LookupEditInitHook)
        LookupEditInitHook(this);
    SelectCurrent();
}

// Takes ownership of the list. A placeholder list is one for which the popup hook runs before the
// drop-down opens.
void TqrbDBLookupEdit::SetListSource(std::unique_ptr<TDataSet> list, bool placeholder)
{
    m_selecting = true;
    // The model is moved to the new dataset before the assignment below destroys the old one; in
    // the other order it would briefly point to a deleted dataset.
    m_model->SetDataSet(list.get());
    m_list = std::move(list);
    m_placeholder = placeholder;
    ApplyColumns();
    m_selecting = false;
    SelectCurrent();
}

void TqrbDBLookupEdit::SetListColumns(const QList<TLookupColumn> &columns)
{
    m_columns = columns;
    ApplyColumns();
}

void TqrbDBLookupEdit::ApplyColumns()
{
    // Runs after a new list and after new columns, since both affect the layout. Without
    // configured columns the first name of SelectFieldList is shown in the box, so "Name,Kod"
    // gives Name.
    auto *table = qobject_cast<QTableView *>(view());
    // The first column of the list is the text shown.
    const QString shownName = m_columns.isEmpty() ? SelectFieldList.section(QLatin1Char(','), 0, 0).trimmed()
                                                  : m_columns.first().FieldName;
    const int shown = shownName.isEmpty() ? -1 : m_model->ColumnOf(shownName);
    // A negative column number, as for an empty name, falls back to column 0.
    setModelColumn(qMax(0, shown));
    if (!table)
        return;
    for (int column = 0; column < m_model->columnCount(); ++column) {
        TField *field = m_model->FieldAt(column);
        int at = -1;
        for (int i = 0; i < m_columns.size(); ++i) {
            if (field && m_columns.at(i).FieldName.compare(field->FieldName(), Qt::CaseInsensitive) == 0)
                at = i;
        }
        // Columns that are not configured are hidden, so an ID column can serve the lookup without
        // being seen. Names match regardless of case, and if two entries name one field the later
        // one wins.
        table->setColumnHidden(column, at < 0);
        if (at >= 0) {
            // field cannot be null here, because a match was only possible with a field present.
            field->SetDisplayLabel(m_columns.at(at).Caption);
            table->setColumnWidth(column, m_columns.at(at).Width);
        }
    }
    if (m_dropDownWidth > 0)
        table->setMinimumWidth(m_dropDownWidth);
}

void TqrbDBLookupEdit::SelectCurrent()
{
    TField *field = m_core.Field();
    int row = -1;
    // field is tested first because the dataset behind it is used without a test of its own. If a
    // condition fails, row stays -1 and the box goes blank. The row number serves directly as the
    // combo index, so the model has to keep the dataset's row order.
    if (field && m_list && m_list->Active() && !m_core.DataSource()->IsEmpty() && !field->IsNull())
        row = m_list->FindRow(QStringLiteral("ID"), field->AsVariant());
    m_selecting = true;
    setCurrentIndex(row);
    m_selecting = false;
}

void TqrbDBLookupEdit::RowChosen(int index)
{
    // The wheel and the arrow keys can choose a row without opening the popup, so read-only is
    // tested here as well as in showPopup.
    if (m_selecting || index < 0 || !m_list || ReadOnly())
        return;
    TDataSet *dataSet = m_core.DataSource();
    if (!dataSet || DataFieldID().isEmpty())
        return;
    // The ID is read by row number, not from the list's current record.
    const QVariant id = m_list->ValueAt(index, m_list->FieldByName(QStringLiteral("ID")));
    WriteFieldValue(dataSet, DataFieldID(), id);
}

void TqrbDBLookupEdit::ButtonClick(int index)
{
    // The drop-down, number 0, is handled by showPopup and does not go to the hook.
    if (index == 0 || !LookupEditButtonHook)
        return;
    Guarded([this, index] { LookupEditButtonHook(this, index); });
}

void TqrbDBLookupEdit::showPopup()
{
    if (!m_dropDownVisible)
        return;
    // The hook gets its turn before the widths are measured, so FitPopupWidth works on the list it
    // leaves behind. If Guarded answers false, the popup stays closed.
    if (m_placeholder && LookupEditPopupHook) {
        if (!Guarded([this] { LookupEditPopupHook(this); }))
            return;
    }
    FitPopupWidth();
    QComboBox::showPopup();
}

void TqrbDBLookupEdit::FitPopupWidth()
{
    auto *table = qobject_cast<QTableView *>(view());
    if (!table)
        return;
    // Every column of the list shows whole, as wide as its caption and the
    // rows in view need, and the list as wide as its columns (within the screen).
    int width = 2 * table->frameWidth();
    for (int column = 0; column < m_model->columnCount(); ++column) {
        if (table->isColumnHidden(column))
            continue;
        // sizeHintForColumn is protected in QTableView but public in its base class, hence the
        // base pointer.
        const QAbstractItemView *rows = table;
        const int wanted = qMax(rows->sizeHintForColumn(column), table->horizontalHeader()->sectionSizeHint(column));
        // Columns are only widened: a configured 150 grows to a wanted 200, but stays 150 when 90
        // would do.
        if (table->columnWidth(column) < wanted)
            table->setColumnWidth(column, wanted);
        width += table->columnWidth(column);
    }
    // More rows than the popup shows bring up a scroll bar, which would otherwise cover part of
    // the last column.
    if (m_model->rowCount() > maxVisibleItems())
        width += table->verticalScrollBar()->sizeHint().width();
    if (const QScreen *shown = screen())
        width = qMin(width, shown->availableGeometry().width());
    // The configured width is a lower limit and is applied after the screen limit. Columns needing
    // 232 with a configured width of 300 give 300.
    table->setMinimumWidth(qMax(m_dropDownWidth, width));
}

void TqrbDBLookupEdit::keyPressEvent(QKeyEvent *event)
{
    // As in the pick editor, the key is consumed even when nothing may be cleared.
    if (IsClearKey(event)) {
        if (!ReadOnly() && m_core.DataSource())
            Guarded([this] { ClearReference(); });
        event->accept();
        return;
    }
    QComboBox::keyPressEvent(event);
}

void TqrbDBLookupEdit::ClearReference()
{
    // Relies on the caller's check for a bound dataset. The order is to write 0, blank the box
    // with m_selecting raised, then refresh the dependent fields.
    TDataSet *dataSet = m_core.DataSource();
    WriteFieldValue(dataSet, DataFieldID(), 0);
    m_selecting = true;
    setCurrentIndex(-1);
    m_selecting = false;
    RefreshEditFields(this, dataSet, SelectFieldRefresh(), false, DataFieldID());
}

// --- Lookup presets -----------------------------------------------------------------------

namespace {

// Settings of one kind of lookup. FieldList, NameList and WithList are comma-separated and match
// by position: in "Name,Kod", "Название,Код" and "150,80", the field Kod has the caption Код and
// the width 80.
struct TLookupPreset
{
    const char *PDClass;
    const char *FieldList;
    const char *NameList;
    const char *WithList;
    const char *DlgFormName;
    bool HideEdit;
    bool HideIns;
};

// Copies a preset into the editor. The literals hold Cyrillic captions, so they are converted as
// UTF-8. A null newRecordValue leaves the editor's NewRecordValue untouched.
void ApplyPreset(TqrbDBLookupEdit *edit, const TLookupPreset &preset, const QVariant *newRecordValue)
{
    edit->SelectPDClass = QString::fromUtf8(preset.PDClass);
    edit->SelectFieldList = QString::fromUtf8(preset.FieldList);
    edit->SelectNameList = QString::fromUtf8(preset.NameList);
    edit->SelectWithList = QString::fromUtf8(preset.WithList);
    edit->SetSelectFieldRefresh(QStringLiteral("1"));
    edit->SelectDlgFormName = QString::fromUtf8(preset.DlgFormName);
    if (newRecordValue)
        edit->NewRecordValue = *newRecordValue;
    // Columns left from an earlier setup would otherwise take precedence over the new field list.
    edit->ClearListColumns();
    // The flags can only hide a button; false leaves its visibility as it is.
    if (preset.HideEdit)
        edit->SetHideEditButton(true);
    if (preset.HideIns)
        edit->SetHideInsButton(true);
    // This has to come last, because the init hook receives the editor and can read the settings
    // made above.
    edit->Prepare();
}

} // namespace

void SetupOrgLookup(TqrbDBLookupEdit *edit, const QVariant &newRecordValue)
{
    ApplyPreset(edit, {"TpdOrg", "Name,Kod", "Название,Код", "150,80", "TFormOrgDlg", false, false},
                &newRecordValue);
}

void SetupCurrencyLookup(TqrbDBLookupEdit *edit)
{
    // Kod comes first in the list, so by the fallback in ApplyColumns the box shows the code
    // rather than the name. Only the add button is hidden.
    ApplyPreset(edit, {"TpdCurrency", "Kod,Name", "Код,Название", "45,150", "TFormCurrencyDlg", false, true}, nullptr);
}

void SetupContractLookup(TqrbDBLookupEdit *edit, const QVariant &newRecordValue)
{
    // Four columns, with the contract number first as the text shown; the caller's value for new
    // records is passed on.
    ApplyPreset(edit,
                {"TpdContract", "Num_Contract,Dat,Rem,Name", "№,Дата,Тип,Название", "30,65,50,150",
                 "TFormFinContractParentedDlg", false, false},
                &newRecordValue);
}

void SetupCountryLookup(TqrbDBLookupEdit *edit)
{
    // Both buttons are hidden, so countries can be chosen here but not edited or added.
    ApplyPreset(edit, {"TpdCountry", "Name,Kod", "Название,Код", "150,30", "", true, true}, nullptr);
}

void SetupMailAddressLookup(TqrbDBLookupEdit *edit)
{
    ApplyPreset(edit, {"TpdFlowMailExport", "Address", "Адрес", "150", "TFlowMailExportDlg", false, false}, nullptr);
}

void SetupCityLookup(TqrbDBLookupEdit *edit, const QVariant &newRecordValue)
{
    ApplyPreset(edit,
                {"TpdCity", "Name,Name_lat,Kod", "Название,Межд. название,Код симв.", "150,150,30", "TFormCityDlg",
                 false, false},
                &newRecordValue);
}

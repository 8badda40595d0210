/*
 * Gives a list form its DB-grid behaviour: the form calls the kind at points of its life, and the
 * kind works back on the form's grid, actions and list controller. The steps lean on each other.
 * ControlsBuilt makes the multi-select action that Shown, Localized and SaveProperties look up,
 * Created reads the saved properties that Shown applies, and Showing takes the design snapshot
 * that LoadLayout passes on. Key presses and column moves meet in ChangeColumn, which opens a cell
 * editor or a column's button. The form class itself adds little beyond choosing this generation
 * and its selection parameters.
 */
#include "form_base_db_grid.h"

#include "dataset/pd_list_dataset.h"
#include "form_dialogs.h"
#include "fw_errors.h"
#include "grid/db_grid.h"
#include "grid/db_grid_layout.h"
#include "grid/grid_record_card.h"
#include "grid_builders.h"
#include "ini_file.h"
#include "lang_texts.h"
#include "list_bookmarks.h"
#include "list_services.h"
#include "proc_operations_params.h"
#include "settings/fw_shared_path.h"
#include "txt/fw_codepage.h"

#include <algorithm>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QKeyEvent>
#include <QMenu>
#include <QPushButton>
#include <QHeaderView>
#include <QSaveFile>
#include <QScopedValueRollback>
#include <QRegularExpression>
#include <QSplitter>
#include <QStringDecoder>

namespace {

// The property names below are the keys of the lines in the properties file. Saving and loading
// share these constants; a changed spelling leaves the values already stored under the old name
// unread.
const char *const kPropStoreName = "cxPropStore";
const char *const kMultiSelectProperty = "pmMultiSelect.Checked";
const char *const kCardWidthProperty = "cxDBVerticalGrid.Width";
const char *const kCardHeaderWidthProperty = "cxDBVerticalGrid.OptionsView.RowHeaderWidth";
// The headers of a grid the focus is in.
const QColor kSilver(0xC0, 0xC0, 0xC0);

// The English texts this generation adds to the engine's own.
const struct
{
    // Localized builds the resource name from this: "pmMultiSelect" becomes
    // "sDBGrid_pmMultiSelect_Caption". It has to match the name Localized asks for.
    const char *Name;
    // Converted with fromLatin1, so the text must stay within Latin-1.
    const char *Caption;
} kEnglishExtra[] = {
    {"pmMultiSelect", "Multiselect"},
    {"DBGridColumnPP", "Num"},
};

// Tries UTF-8 first and falls back to code page 1251 when the bytes are not valid UTF-8. Plain
// ASCII reads the same either way, so the order matters for national letters alone.
QString DecodeIniText(const QByteArray &bytes)
{
    QStringDecoder utf8(QStringDecoder::Utf8);
    // The result must be a QString here, not auto: the decoder works lazily, and hasError() below
    // has a meaning only after the conversion has run.
    const QString text = utf8(bytes);
    return utf8.hasError() ? FromCp1251(bytes) : text;
}

// A button column whose field exists, is empty and cannot be typed into:
// its value comes only from the button's pick.
bool IsRequiredPick(const TDataSet *data, const TGridColumn &column)
{
    const TField *field = data->FindField(column.FieldName);
    return field && field->ReadOnly() && (field->IsNull() || field->AsString().isEmpty());
}

// A number counts by its value, other text only as "true" in any letter case: "1", " 2 " and
// "TRUE" give true; "0", "yes" and an empty string give false. A key absent from the ini therefore
// reads as off.
bool IniTrue(const QString &value)
{
    bool ok = false;
    const int number = value.trimmed().toInt(&ok);
    return ok ? number != 0 : value.trimmed().compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
}

} // namespace

TDBGridKind *TDBGridKind::Of(const TFormBaseCxGrid *form)
{
    return form ? dynamic_cast<TDBGridKind *>(&form->GridKind()) : nullptr;
}

TqrbDBGrid *TDBGridKind::DBGrid() const
{
    // The cast relies on CreateGrid, which makes a TqrbDBGrid for this kind.
    return static_cast<TqrbDBGrid *>(Form()->Grid());
}

TGridView *TDBGridKind::CreateGrid(QWidget *parent)
{
    auto *grid = new TqrbDBGrid(parent);
    grid->setObjectName(QStringLiteral("DBGrid"));
    SetDefaultDBGridOptions(grid);
    return grid;
}

void TDBGridKind::SetEditing(bool editing)
{
    SetDBGridEditingOptions(DBGrid(), editing);
}

void TDBGridKind::BuildRecordCard(TpdReportVColumnList *rows)
{
    CreateDBVGridRows(DBGrid(), rows);
}

void TDBGridKind::ApplyColumnCaptions(TpdReportColumnList *columns)
{
    ApplyDBGridColumnCaptions(DBGrid(), columns);
}

bool TDBGridKind::BuildColumns(TpdReportColumnList *columns, TpdReportBandList *bands, bool admin)
{
    TqrbDBGrid *grid = DBGrid();
    // The images are collected in index order, so a position in the list equals the image's index
    // in the grid.
    QList<QIcon> images;
    for (int i = 0; i < grid->ImageCount(); ++i)
        images << grid->Image(i);
    CreateDBGridColumns(grid, columns, bands, images, admin);
    return true;
}

TParamsCxGrid *TDBGridKind::CreateMDIParams() const
{
    return new TParamsDBGridMDI;
}

// AdaptActions runs first, so the multi-select action exists before the grid's signals are
// connected. Localized needs this method to have run, as it renames both that action and column 0.
void TDBGridKind::ControlsBuilt()
{
    TFormBaseCxGrid *form = Form();
    AdaptActions();
    TqrbDBGrid *grid = DBGrid();
    grid->SetShowFooter(true);
    // Column 0 is the row number, not data, and SortExecute and ChangeColumn refuse it. The local
    // variable is a copy, so the new caption and name reach the grid through UpdateColumn.
    TGridColumn number = grid->Column(0);
    number.Caption = QStringLiteral("№пп");
    number.Name = QStringLiteral("DBGridColumnPP");
    grid->UpdateColumn(0, number);
    QObject::connect(grid, &TqrbDBGrid::selectedCountChanged, form,
                     [form] { Guarded([form] { form->UpdateListActions(); }); });
    // The form is the context object, so the connection ends with the form. The lambda holds the
    // kind itself, which must therefore live as long as the connection does.
    QObject::connect(grid->Table()->selectionModel(), &QItemSelectionModel::currentChanged, form,
                     [this](const QModelIndex &current, const QModelIndex &previous) {
                         Guarded([&] { CurrentColumnChanged(current, previous); });
                     });
}

// The engine's actions with this generation's handlers and menu items.
void TDBGridKind::AdaptActions()
{
    TFormBaseCxGrid *form = Form();
    // Moves an existing action to a new handler. Handlers already connected with the form as
    // receiver are dropped first; otherwise one click would run both the old and the new one. The
    // name must belong to an action the form has, since the result is used without a null check.
    auto rebind = [form](const char *name, std::function<void()> handler) {
        QAction *action = form->Action(QString::fromLatin1(name));
        QObject::disconnect(action, SIGNAL(triggered(bool)), form, nullptr);
        QObject::connect(action, &QAction::triggered, form, [handler = std::move(handler)] { Guarded(handler); });
        action->setEnabled(true);
        return action;
    };
    form->Action(QStringLiteral("aRefresh"))->setEnabled(true);
    form->Action(QStringLiteral("aInsert"))->setToolTip(QStringLiteral("Добавить новую запись"));
    rebind("aSort", [this] { SortExecute(); });
    rebind("aFilter", [this] { GridFilterExecute(); });
    rebind("aProperties", [this] { PropertiesExecute(); });
    rebind("btCancelSel", [this] { CancelSelection(); });

    // "Множественный выбор" follows "Отменить выделение".
    QAction *cancel = form->Action(QStringLiteral("btCancelSel"));
    QMenu *menu = form->MainMenu();
    const QList<QAction *> items = menu->actions();
    // The new item goes before whatever follows "btCancelSel". If that is the last item, value(at
    // + 1) is null and insertAction appends; if it is not in the menu, at is -1 and the new item
    // lands first.
    const int at = int(items.indexOf(cancel));
    auto *multi = new QAction(QStringLiteral("Множественный выбор"), form);
    multi->setObjectName(QStringLiteral("pmMultiSelect"));
    multi->setCheckable(true);
    multi->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_M));
    // This context makes the shortcut work while the focus is in the form or one of its children,
    // which requires the action to be added to the form as well as to the menu.
    multi->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    form->addAction(multi);
    menu->insertAction(items.value(at + 1), multi);
    AddAction(multi);
    // Connected to triggered, not toggled: setChecked from Shown or MultiSelectChanged then
    // updates the check mark without calling SetMultiSelect again.
    QObject::connect(multi, &QAction::triggered, form,
                     [form](bool checked) { Guarded([&] { form->SetMultiSelect(checked); }); });

    // The administrator's settings stand directly in its menu here.
    if (QMenu *admin = menu->findChild<QMenu *>(QStringLiteral("btAdmin"))) {
        const std::pair<const char *, const char *> moved[] = {
            {"btColumnSet", "Настройка внешних колонок"},
            {"btFilterSettings", "Настройка фильтра"},
            {"btVColumnSet", "Настройка вертикального грида"},
        };
        for (const auto &[name, caption] : moved) {
            QAction *action = form->Action(QString::fromLatin1(name));
            // The action's parent is taken as the menu that holds it. It is removed from there
            // before being added to the administrator's menu, so it does not show in both.
            if (QMenu *holder = qobject_cast<QMenu *>(action->parent()))
                holder->removeAction(action);
            action->setText(QString::fromUtf8(caption));
            admin->addAction(action);
        }
        // Hidden only in this branch: without a "btAdmin" menu the settings are not moved, and
        // "pmSettings" keeps its state.
        form->Action(QStringLiteral("pmSettings"))->setVisible(false);
    }
}

// --- construction and show ------------------------------------------------------------------

void TDBGridKind::Created()
{
    TListController &list = Form()->ListController();
    // A list definition with columns of the interface's language runs as a query too.
    const TListSettingsFiles files = Form()->SettingsFiles();
    // SQLMode is switched on when the settings name a column file other than the plain base
    // ".column" and that file is present. A mode that is already on is left alone.
    if (!list.SQLMode && files.ColumnFile() != files.Base() + QStringLiteral(".column") &&
        SharedFilePresent(files.ColumnFile()))
        list.SQLMode = true;
    // A form made under this key stops here, so it skips the ini's access checks, the font and the
    // saved properties.
    if (Form()->SettingsKey() == TempForCaptionKey)
        return;
    // Runs outside Guarded, so a refusal raised by the ini leaves Created as an exception, and the
    // font and properties below are not applied.
    ApplyListIni();
    ApplyFontSize();
    Guarded([this] { LoadProperties(); });
}

// The grid and its headers at the user's default font size.
void TDBGridKind::ApplyFontSize()
{
    const int size = ListServices().DefaultFontSize();
    if (size <= 0)
        return;
    TqrbDBGrid *grid = DBGrid();
    QFont font = grid->font();
    font.setPointSize(size);
    grid->setFont(font);
    // The side panes have headers of their own, so the size is set on three tables. Each header
    // keeps the rest of its font, as only the point size of a copy is changed.
    for (TGridTable *table : {grid->Table(), grid->LeftPane(), grid->RightPane()}) {
        QFont header = table->BandedHeader()->font();
        header.setPointSize(size);
        table->BandedHeader()->setFont(header);
    }
}

// Without an ini file nobody is refused and m_fullCollapse keeps its value. With one, the
// administrator check comes first, then the user list, and FullCollapse is taken over only when
// both have passed. Administrators pass both checks.
void TDBGridKind::ApplyListIni()
{
    const QString file = Form()->SettingsFiles().Base() + QStringLiteral(".ini");
    if (!SharedFilePresent(file))
        return;
    const QString text = DecodeIniText(ReadSharedBytes(file));
    QString isAdmin, allowUsers, fullCollapse;
    // Key names match in any letter case, and if a name comes up twice in the values, the later
    // one wins.
    for (const auto &[name, value] : IniSectionValues(text, QStringLiteral("Init"))) {
        if (name.compare(QLatin1String("IsAdmin"), Qt::CaseInsensitive) == 0)
            isAdmin = value;
        else if (name.compare(QLatin1String("AllowUsers"), Qt::CaseInsensitive) == 0)
            allowUsers = value.trimmed();
    }
    for (const auto &[name, value] : IniSectionValues(text, QStringLiteral("Grid"))) {
        if (name.compare(QLatin1String("FullCollapse"), Qt::CaseInsensitive) == 0)
            fullCollapse = value;
    }
    IListServices &services = ListServices();
    const bool admin = services.IsAdministrator();
    if (IniTrue(isAdmin) && !admin)
        throw Exception(sMs_Error_Report_For_Admin);
    if (!allowUsers.isEmpty() && !admin) {
        // The user must be named in the list (names separated by commas,
        // semicolons or spaces), not merely be part of another name.
        const QString user = services.CurrentUserName();
        static const QRegularExpression separators(QStringLiteral("[,;\\s]+"));
        // "user1; user2," gives two names: "USER1" is let in, "user" is not. Empty parts are
        // skipped, so a trailing separator adds no empty name. A value made of separators alone
        // names nobody and refuses everyone but administrators.
        const QStringList names = allowUsers.split(separators, Qt::SkipEmptyParts);
        const bool named = std::any_of(names.cbegin(), names.cend(),
                                       [&](const QString &n) { return n.compare(user, Qt::CaseInsensitive) == 0; });
        if (!named)
            throw Exception(sMs_Error_Report_For_User + user + sMs_Error_Inaccessible);
    }
    m_fullCollapse = IniTrue(fullCollapse);
}

// LoadLayout hands this snapshot to LoadDBGridLayout together with the name of the sheet to load.
void TDBGridKind::Showing()
{
    // The grid as designed, before any sheet's layout is put on it.
    AppendDesignSnapshot(DBGrid(), m_snapshot);
}

void TDBGridKind::Shown(bool firstShow)
{
    TFormBaseCxGrid *form = Form();
    QAction *multi = form->Action(QStringLiteral("pmMultiSelect"));
    const QByteArray savedMulti = m_properties.value(kMultiSelectProperty);
    // Multi-selection asked for in the form's parameters wins over the saved switch; here only the
    // check mark is brought in line. Otherwise the saved value decides: "1" turns it on, other
    // text turns it off, and no saved value changes nothing.
    if (form->GridParams() && form->GridParams()->MultiSelect)
        multi->setChecked(true);
    else if (multi->isVisible() && !savedMulti.isEmpty())
        form->SetMultiSelect(savedMulti == "1");
    // Done on the first show alone, so showing the form again does not take the user's column or
    // splitter position away.
    if (firstShow) {
        FocusFirstColumn();
        ApplyCardProperties();
    }
    AfterLoad();
}

// What follows every load: the group holding the focused row, or with
// FullCollapse every group, collapsed.
void TDBGridKind::AfterLoad()
{
    TqrbDBGrid *grid = DBGrid();
    // Collapsing every group covers the focused one too, so the search below is not needed.
    if (m_fullCollapse) {
        grid->Model()->CollapseAll();
        return;
    }
    const QModelIndex current = grid->Table()->currentIndex();
    if (!current.isValid() || grid->Model()->GroupColumns().isEmpty())
        return;
    // Walks up to the nearest group row above the focus, which with nested groups is the
    // innermost. With group rows 0 and 5 and the focus on row 7, rows 6 and 5 are looked at, 5 is
    // collapsed and 0 stays open. The search ends there even if that group was already collapsed.
    for (int row = current.row() - 1; row >= 0; --row) {
        if (grid->Model()->IsGroupRow(row)) {
            if (grid->Model()->IsExpanded(row))
                grid->ToggleGroup(row);
            break;
        }
    }
}

void TDBGridKind::FocusFirstColumn()
{
    TqrbDBGrid *grid = DBGrid();
    for (int c : DBGridWalkOrder(grid)) {
        // A negative band means the column belongs to none; it then counts as standing in a shown
        // band.
        const int band = grid->BandOfColumn(c);
        const bool bandShown = band < 0 || grid->Band(band).Visible;
        if (!bandShown || !grid->Column(c).Visible)
            continue;
        if (grid->Column(c).FieldName.isEmpty())
            continue;
        // Keeps the current row if there is one and otherwise takes row 0. In an empty grid that
        // index is invalid and the focus is not moved.
        const QModelIndex at = grid->Table()->currentIndex().isValid()
                                   ? grid->Table()->currentIndex().siblingAtColumn(c)
                                   : grid->Model()->index(0, c);
        // NoUpdate moves the focus without touching the selected rows.
        if (at.isValid())
            grid->Table()->selectionModel()->setCurrentIndex(at, QItemSelectionModel::NoUpdate);
        return;
    }
}

// --- sheets and layouts -------------------------------------------------------------------------

QString TDBGridKind::PropStoreFileName() const
{
    // metaObject() is virtual, so the name is that of the form's actual class and derived forms
    // get files of their own. SaveProperties and LoadProperties do nothing when the name comes
    // back empty.
    return GetGridLayoutFileName(QString::fromLatin1(Form()->metaObject()->className()),
                                 QString::fromLatin1(kPropStoreName));
}

bool TDBGridKind::SaveLayout(const QString &listSetName)
{
    SaveDBGridLayout(QString::fromLatin1(Form()->metaObject()->className()), DBGrid(), listSetName);
    // The properties belong to the form class, not to the sheet: they go to the same file
    // whichever listSetName is saved.
    SaveProperties();
    return true;
}

bool TDBGridKind::LoadLayout(const QString &listSetName)
{
    TFormBaseCxGrid *form = Form();
    LoadDBGridLayout(QString::fromLatin1(form->metaObject()->className()), DBGrid(), listSetName, m_snapshot,
                     form->IgnoreSavedLayout());
    // A form opened with parameters gets its current selection mode set again after the layout has
    // been loaded, and the table takes the focus if the list is enabled.
    if (form->GridParams()) {
        if (form->ListController().ListEnabled)
            DBGrid()->Table()->setFocus();
        form->SetMultiSelect(form->GetMultiSelect());
    }
    ReopenKeepingID();
    return true;
}

void TDBGridKind::Closed()
{
    Guarded([this] { SaveProperties(); });
}

// The form's saved properties: "name=value" lines, UTF-8. The record card's
// widths are kept while the card is not shown.
void TDBGridKind::SaveProperties() const
{
    const QString path = PropStoreFileName();
    if (path.isEmpty())
        return;
    // Starts from a copy of what was read, so entries this code does not know, and card widths
    // that cannot be measured now, are written back unchanged.
    QMap<QByteArray, QByteArray> values = m_properties;
    values.insert(kMultiSelectProperty, Form()->Action(QStringLiteral("pmMultiSelect"))->isChecked() ? "1" : "0");
    const TGridRecordCard *card = DBGrid()->RecordCard();
    if (Form()->HasRecordCard && !card->isHidden() && card->width() > 0) {
        values.insert(kCardWidthProperty, QByteArray::number(card->width()));
        // Column 0 of the card holds the row headers; ApplyCardProperties sets the same column.
        values.insert(kCardHeaderWidthProperty, QByteArray::number(card->columnWidth(0)));
    }
    // QSaveFile writes to a temporary file and replaces the old one at commit, so a failed write
    // leaves the earlier properties in place.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return;
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        file.write(it.key() + '=' + it.value() + '\n');
    file.commit();
}

void TDBGridKind::LoadProperties()
{
    QFile file(PropStoreFileName());
    if (PropStoreFileName().isEmpty() || !file.open(QIODevice::ReadOnly))
        return;
    while (!file.atEnd()) {
        const QByteArray line = file.readLine().trimmed();
        // Splits at the first "=", so a value may contain more of them: "a=b=c" gives "a" and
        // "b=c". Lines without "=" or with nothing before it are skipped, and a repeated name
        // keeps its last value.
        const qsizetype eq = line.indexOf('=');
        if (eq > 0)
            m_properties.insert(line.left(eq), line.mid(eq + 1));
    }
}

void TDBGridKind::ApplyCardProperties()
{
    if (!Form()->HasRecordCard)
        return;
    TGridRecordCard *card = DBGrid()->RecordCard();
    bool ok = false;
    // A missing or non-numeric value leaves ok false, and the header keeps its width. The two
    // widths are checked separately, so one may apply without the other.
    const int header = m_properties.value(kCardHeaderWidthProperty).toInt(&ok);
    if (ok && header > 0)
        card->setColumnWidth(0, header);
    const int width = m_properties.value(kCardWidthProperty).toInt(&ok);
    if (!ok || width <= 0)
        return;
    QSplitter *splitter = DBGrid()->Splitter();
    const QList<int> sizes = splitter->sizes();
    int total = 0;
    for (int size : sizes)
        total += size;
    // The sizes may add up to 0 while the splitter has not been laid out; its own width stands in
    // then.
    if (total <= 0)
        total = splitter->width();
    // The card gets its saved width and the grid the rest: sizes 600 and 200 with a saved 300
    // become 500 and 300. The minimum of 1 matters when the saved width reaches the total, because
    // a size of 0 would hide the grid.
    splitter->setSizes({qMax(1, total - width), width});
}

// --- selection ---------------------------------------------------------------------------------------

void TDBGridKind::MultiSelectChanged(bool multi)
{
    if (QAction *action = Form()->Action(QStringLiteral("pmMultiSelect")))
        action->setChecked(multi);
}

bool TDBGridKind::SelectedValue(QVariant &value)
{
    TFormBaseCxGrid *form = Form();
    // Tells whether the form's own handler gave the value. Such a value is passed on in the
    // handler's order and must not be reversed below.
    bool answered = false;
    // The callback answers only for a grid that keeps its selection and a form with OnGetSelected.
    // Returning false leaves the value to the list controller.
    value = form->ListController().SelectedValue([&](QVariant &out) {
        if (!form->OnGetSelected || !DBGrid()->NotDeleteSelection())
            return false;
        form->OnGetSelected(out);
        answered = true;
        return true;
    });
    // The engine lists the other generation's rows from the last selected
    // one; this one gives them in the order they were selected. One row of
    // several key fields is a list too, and keeps its order.
    if (!answered && form->ListController().MultiSelect() && value.typeId() == QMetaType::QVariantList) {
        // Rows selected as 3, 7, 5 arrive as 5, 7, 3 and are turned back to 3, 7, 5.
        QVariantList values = value.toList();
        std::reverse(values.begin(), values.end());
        value = values;
    }
    return true;
}

bool TDBGridKind::DisablesCtrlEnter() const
{
    return DBGrid()->NotDeleteSelection();
}

void TDBGridKind::CancelSelection()
{
    TqrbDBGrid *grid = DBGrid();
    const bool keep = grid->NotDeleteSelection();
    // The grid holds on to a kept selection, so the flag is lowered for the clearing and then put
    // back, and the mode itself outlives the command.
    grid->SetNotDeleteSelection(false);
    grid->ClearSelection();
    grid->SetNotDeleteSelection(keep);
}

// The generation given to the base constructor is what brings in the DB grid; DBGrid() casts on
// the strength of it.
TFormBaseDBGrid::TFormBaseDBGrid(QWidget *owner) : TFormBaseCxGrid(owner, TListGeneration::DBGrid())
{
    setWindowTitle(QStringLiteral("FormBaseDBGrid"));
}

TqrbDBGrid *TFormBaseDBGrid::DBGrid() const
{
    return static_cast<TqrbDBGrid *>(Grid());
}

bool TFormBaseDBGrid::SelectRecordWith(const TFormClass &formClass, const QString &keyField, QVariant &value,
                                       const std::function<void(TFormBaseCxGrid *)> &onCreateForm)
{
    // The parameter type marks the pick as this generation's. The object lives on the stack until
    // SelectWithParams returns, so no pointer to it may be kept longer; the same holds for the two
    // calls below.
    TParamsDBGrid params;
    return SelectWithParams(params, formClass, keyField, value, onCreateForm);
}

bool TFormBaseDBGrid::SelectRecord(const TFormClass &formClass, const QString &keyField, QVariant &value,
                                   const QString &defaultField, const QVariant &defaultValue, bool multiSelect,
                                   const QString &condition, TFormTreeNode *treeNode, TDMSession *session,
                                   bool autoCommit)
{
    TParamsDBGrid params;
    return SelectWithParams(params, formClass, keyField, value, defaultField, defaultValue, multiSelect, condition,
                            treeNode, session, autoCommit);
}

bool TFormBaseDBGrid::SelectRecordEx(const TFormClass &formClass, const QString &keyField, QVariant &value,
                                     TFormTreeNode *treeNode, int listNumber, const QVariant &filterValue,
                                     const QString &caption, bool readOnly, bool multiSelect, const QString &condition,
                                     TDMSession *session, bool autoCommit, TFWObject *filterObject)
{
    TParamsDBGrid params;
    return SelectExWithParams(params, formClass, keyField, value, treeNode, listNumber, filterValue, caption, readOnly,
                              multiSelect, condition, session, autoCommit, filterObject);
}

// --- actions --------------------------------------------------------------------------------------------

TPDList *TDBGridKind::NumberedListWithoutScript()
{
    throw Exception(QStringLiteral("Абстрактная ошибка: %1.CreateNumberedList")
                        .arg(QString::fromLatin1(Form()->metaObject()->className())));
}

bool CheckListLockResult(int lockResult)
{
    if (lockResult == lrLocked)
        return true;
    // The range is tested first so that CheckLockResult gets no code outside 1 to 3.
    if (lockResult >= 1 && lockResult <= 3)
        CheckLockResult(lockResult);
    return false;
}

void TDBGridKind::SortExecute()
{
    TqrbDBGrid *grid = DBGrid();
    const QModelIndex current = grid->Table()->currentIndex();
    // With no current cell the column is -1, which the next test refuses together with the number
    // column 0.
    const int column = current.isValid() ? current.column() : -1;
    if (column <= 0 || !grid->Column(column).Sortable)
        return;
    // A negative index means the column is not sorted. It is tested before the sort keys are read,
    // and such a column starts out descending.
    const int at = grid->Model()->SortIndex(column);
    const bool descending = at >= 0 && grid->Model()->SortKeys().at(at).Order == Qt::DescendingOrder;
    grid->SortBy(column, descending ? Qt::AscendingOrder : Qt::DescendingOrder);
}

void TDBGridKind::GridFilterExecute()
{
    TqrbDBGrid *grid = DBGrid();
    grid->SetFilterActive(!grid->FilterActive());
    // The check mark is read back from the grid, not flipped, so it shows the state the grid
    // really took.
    Form()->Action(QStringLiteral("aFilter"))->setChecked(grid->FilterActive());
}

void TDBGridKind::PropertiesExecute()
{
    DBGrid()->ShowCustomizing(!DBGrid()->CustomizingShown());
}

void TDBGridKind::ActionsUpdated()
{
    QAction *filter = Form()->Action(QStringLiteral("aFilter"));
    // An action without a "tag" property reads as 0 and follows the grid's filter; a nonzero tag
    // leaves the check mark alone.
    if (filter->property("tag").toInt() == 0)
        filter->setChecked(DBGrid()->FilterActive());
}

void TDBGridKind::Localized()
{
    // A static local is initialised once per process, so the English texts are registered on the
    // first call and not again for later forms.
    static const bool registered = [] {
        TResourceStrings strings;
        for (const auto &text : kEnglishExtra)
            strings.append({QStringLiteral("sDBGrid_%1_Caption").arg(QLatin1String(text.Name)),
                            QString::fromLatin1(text.Caption)});
        RegisterResourceStrings(QStringLiteral("TFormBaseDBGrid"), strings);
        return true;
    }();
    Q_UNUSED(registered);
    auto text = [](const char *name) {
        return GetResString(QStringLiteral("sDBGrid_%1_Caption").arg(QLatin1String(name)));
    };
    Form()->Action(QStringLiteral("pmMultiSelect"))->setText(text("pmMultiSelect"));
    // Replaces the caption ControlsBuilt gave the column, again by changing a copy and writing it
    // back.
    TGridColumn number = DBGrid()->Column(0);
    number.Caption = text("DBGridColumnPP");
    DBGrid()->UpdateColumn(0, number);
}

// --- grid events ---------------------------------------------------------------------------------------

void TDBGridKind::Entered()
{
    TFormBaseCxGrid *form = Form();
    // Set before the tests below, so the headers turn silver on entry whether or not a row is
    // added. Left takes the colour off again.
    DBGrid()->SetHeaderColor(kSilver);
    TPDListDataset *data = form->ListController().Dataset();
    // Goes on only for an auto-edit list whose grid shows the controller's own dataset, and only
    // while that dataset is open, empty and not yet being edited.
    if (!form->ListController().IsAutoEdit() || form->ListController().GridDataSet() != data || !data->Active() ||
        !data->IsEmpty() || data->IsEditing())
        return;
    // An empty list gets its first row to type into, when rows may be added to it.
    if (form->IsReadOnly() || form->ListController().ViewOnly ||
        (form->ListController().ChecksRights() && !form->ListController().HasInsertRight()))
        return;
    // Edit comes first because InitEmptyListRow is given the dataset's current object, which the
    // hook then fills.
    data->Edit();
    form->InitEmptyListRow(data->GetCurrentObject(), form->WorkingCopy());
    // The values the hook gave the new row show in the grid and are stored with it.
    data->RewriteFields();
}

void TDBGridKind::Left()
{
    DBGrid()->SetHeaderColor(QColor());
}

bool TDBGridKind::ChangeColumn(int column, bool fromGrid)
{
    TqrbDBGrid *grid = DBGrid();
    TDataSet *data = Form()->ListController().GridDataSet();
    // Column 0 is the row number. The rest of the work needs a dataset in edit mode, so in
    // browsing mode nothing opens.
    if (column <= 0 || column >= grid->ColumnCount() || !data || !data->IsEditing())
        return false;
    // With no current cell the sibling index is invalid too, which the next test catches.
    const QModelIndex index = grid->Table()->currentIndex().siblingAtColumn(column);
    if (!index.isValid())
        return false;
    const TGridColumn &c = grid->Column(column);
    if (c.Kind != TGridColumnKind::Button) {
        // When the grid moved the focus itself, no editor is opened from here; an explicit request
        // opens one if the cell is editable.
        if (!fromGrid && (index.flags() & Qt::ItemIsEditable))
            grid->Table()->edit(index);
        return false;
    }
    // Only a required pick opens by itself.
    if (fromGrid && !IsRequiredPick(data, c))
        return false;
    // An explicit request, such as Alt+Down, gets here for a button column whether its field is
    // filled or not.
    grid->EmitButtonClicked(index);
    return true;
}

void TDBGridKind::CurrentColumnChanged(const QModelIndex &current, const QModelIndex &previous)
{
    // Reacts to moves within one row only. The flag stops the nested call that setting the focus
    // back causes.
    if (m_revertingColumn || !current.isValid() || !previous.isValid() || current.row() != previous.row() ||
        current.column() == previous.column())
        return;
    TDataSet *data = Form()->ListController().GridDataSet();
    const TGridColumn &column = DBGrid()->Column(current.column());
    if (!data || !data->IsEditing() || column.Kind != TGridColumnKind::Button || !IsRequiredPick(data, column))
        return;
    // The pick runs and the focus stays on the column it came from.
    {
        // setCurrentIndex emits currentChanged at once. Moving from column 3 to a required pick in
        // column 5 puts the focus back on 3, and without the flag that return would be handled as
        // a new move and could start another pick.
        const QScopedValueRollback<bool> guard(m_revertingColumn, true);
        DBGrid()->Table()->selectionModel()->setCurrentIndex(previous, QItemSelectionModel::NoUpdate);
    }
    // Runs after the guard has ended, so focus moves made during the pick are handled as usual.
    // The focus is back in the same row, so the column number is enough to find the cell.
    ChangeColumn(current.column(), true);
}

// --- keys ------------------------------------------------------------------------------------------------

bool TDBGridKind::GridKey(QKeyEvent *event)
{
    TFormBaseCxGrid *form = Form();
    TqrbDBGrid *grid = DBGrid();
    QWidget *focus = QApplication::focusWidget();
    // True tells the caller the key is used up. Other event types, and keys pressed while the
    // focus is outside the grid and its children, are left alone.
    if (event->type() != QEvent::KeyPress || !focus || (focus != grid && !grid->isAncestorOf(focus)))
        return false;
    // The keypad flag is masked out so that Enter or Delete on the keypad counts as unmodified. It
    // is kept separately for the group keys below.
    const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
    const bool keypad = event->modifiers() & Qt::KeypadModifier;
    // Two different states: a cell editor may be open, and the dataset may be editing its row with
    // no cell editor open.
    const bool cellEditor = grid->Table()->IsEditing();
    TDataSet *data = form->ListController().GridDataSet();
    const bool editing = data && data->IsEditing();
    switch (event->key()) {
    case Qt::Key_Delete:
        // Ctrl+Delete would delete the row without a question elsewhere: here it does nothing.
        if (mods == Qt::ControlModifier)
            return true;
        // An auto-edit list is always editing: Delete deletes the row unless
        // a cell editor is open (without auto-edit the key is the editor's).
        if (mods == Qt::NoModifier && editing && form->ListController().IsAutoEdit() && !cellEditor) {
            // The key is used up even when "aDelete" is disabled, so it goes no further.
            if (QAction *del = form->Action(QStringLiteral("aDelete")); del && del->isEnabled())
                del->trigger();
            return true;
        }
        return false;
    case Qt::Key_Insert:
        if (editing || cellEditor)
            return false;
        if (mods == Qt::ControlModifier) {
            // Ctrl+Insert copies the text of the selected rows, while Ctrl+C below copies the
            // focused cell alone.
            QApplication::clipboard()->setText(grid->SelectedRowsText());
            return true;
        }
        return false;
    case Qt::Key_Down:
        if (mods == Qt::AltModifier && editing && grid->Table()->currentIndex().isValid()) {
            // The answer of ChangeColumn is not needed: Alt+Down is used up whether a button or an
            // editor opened, or neither.
            ChangeColumn(grid->Table()->currentIndex().column(), false);
            return true;
        }
        return false;
    case Qt::Key_C:
        if (mods == Qt::ControlModifier && !cellEditor) {
            const QModelIndex current = grid->Table()->currentIndex();
            if (current.isValid())
                QApplication::clipboard()->setText(current.data(Qt::DisplayRole).toString());
            return true;
        }
        return false;
    case Qt::Key_Asterisk:
    case Qt::Key_Minus:
        // Ctrl with the keypad's * expands every group and with its - collapses them; the same
        // characters on the main keyboard pass through.
        if (mods == Qt::ControlModifier && keypad) {
            if (event->key() == Qt::Key_Asterisk)
                grid->Model()->ExpandAll();
            else
                grid->Model()->CollapseAll();
            return true;
        }
        return false;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (mods != Qt::NoModifier || cellEditor || editing)
            return false;
        // Browsing: a picker chooses the row, a child window views it.
        if (!form->IsMdiChild()) {
            form->OkButton()->click();
            return true;
        }
        if (QAction *view = form->Action(QStringLiteral("aForm")); view && view->isEnabled()) {
            view->trigger();
            return true;
        }
        return false;
    case Qt::Key_Escape:
        // Esc works from the inside out: an open cell editor gets the key, otherwise a row being
        // edited is cancelled, otherwise a picker closes.
        if (mods != Qt::NoModifier || cellEditor)
            return false;
        if (editing) {
            data->Cancel();
            return true;
        }
        // A picker closes with Cancel; a kept selection takes Esc itself.
        if (!form->IsMdiChild() && !grid->NotDeleteSelection() && form->CancelButton()) {
            form->CancelButton()->click();
            return true;
        }
        return false;
    default: return false;
    }
}

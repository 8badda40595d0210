// List sheets of a grid list form: named layouts of the same list, switched
// by the tabs at the bottom and kept per user with the sheet file.
#include "form_base_cx_grid.h"

#include "form_dialogs.h"
#include "fw_errors.h"
#include "grid/grid_view.h"
#include "lang_texts.h"
#include "list_bookmarks.h"
#include "list_dialogs.h"
#include "rs_storage.h"

#include <QAction>
#include <QMenu>
#include <QTabBar>

// The name is built from the run-time class, so each derived form class keeps its own sheet file,
// stored beside its layouts as tab_captions.grid.
QString TFormBaseCxGrid::SheetFileName() const
{
    return GetGridLayoutFileName(QString::fromLatin1(metaObject()->className()), QStringLiteral("tab_captions"));
}

void TFormBaseCxGrid::ReadSheetFile()
{
    TListSheets &sheets = m_list->Sheets();
    if (!sheets.Read(SheetFileName()))
        return;
    // The tab marked current is selected when the form is shown.
    CurrentSheetIndex = sheets.Current();
    // The marked index is kept in CurrentSheetIndex, and the sheets start on the first one. If the
    // file marks sheet 2, CurrentSheetIndex becomes 2 while the tabs open at 0.
    sheets.Reset(sheets.Captions(), 0);
    ShowSheets();
}

void TFormBaseCxGrid::ShowSheets()
{
    const TListSheets &sheets = m_list->Sheets();
    // Removing and adding tabs emits currentChanged; unblocked, each step would run ListSetChange
    // and could save or load layouts halfway through the rebuild.
    const QSignalBlocker blocker(m_listSet);
    while (m_listSet->count() > 0)
        m_listSet->removeTab(0);
    for (const QString &caption : sheets.Captions())
        m_listSet->addTab(caption);
    if (sheets.Count() > 0)
        m_listSet->setCurrentIndex(qMax(0, sheets.Current()));
}

void TFormBaseCxGrid::SetupSheets()
{
    m_listSet->setMovable(true);
    m_listSet->setContextMenuPolicy(Qt::CustomContextMenu);
    m_sheetMenu = new QMenu(this);
    m_sheetMenu->setObjectName(QStringLiteral("pmList"));
    AddMenuItem(m_sheetMenu, "pmListNew", QStringLiteral("Новый лист"), [this] { NewSheet(); });
    AddMenuItem(m_sheetMenu, "pmListRename", QStringLiteral("Переименовать"), [this] { RenameSheet(); });
    AddMenuItem(m_sheetMenu, "pmListDelete", QStringLiteral("Удалить"), [this] { DeleteSheet(); });
    m_sheetMenu->addAction(Action(QStringLiteral("aListNext")));
    m_sheetMenu->addAction(Action(QStringLiteral("aListPrev")));
    // Checked each time the menu opens, because the number of tabs changes while the form lives;
    // the last sheet cannot be deleted.
    connect(m_sheetMenu, &QMenu::aboutToShow, this,
            [this] { Action(QStringLiteral("pmListDelete"))->setEnabled(m_listSet->count() > 1); });
    connect(m_listSet, &QWidget::customContextMenuRequested, this, [this](const QPoint &pos) {
        if (!m_bookmarks)
            m_sheetMenu->popup(m_listSet->mapToGlobal(pos));
    });
    connect(m_listSet, &QTabBar::currentChanged, this, [this](int index) { Guarded([&] { ListSetChange(index); }); });
    connect(m_listSet, &QTabBar::tabMoved, this, [this](int from, int to) {
        // Dragged by the user: the sheets follow the tabs.
        if (m_sheetChangeSuppressed)
            return;
        // The sheets repeat the tab move first, so that the tab bar's index then means the same
        // sheet in both. The shown caption is set last, from the new current sheet, so a later
        // switch saves the layout under the right name.
        TListSheets &sheets = m_list->Sheets();
        sheets.Move(from, to);
        sheets.Reset(sheets.Captions(), m_listSet->currentIndex());
        sheets.SetShownCaption(sheets.CurrentCaption());
    });
}

void TFormBaseCxGrid::ListSetChange(int index)
{
    // The index is -1 when the tab bar has become empty.
    if (m_sheetChangeSuppressed || index < 0)
        return;
    TListSheets &sheets = m_list->Sheets();
    // Select makes the new sheet current and returns the caption shown before it. The order
    // matters: the grid still has the old layout, so it is saved under the old caption before the
    // new one is loaded over it. A null caption means there is nothing to save.
    const QString previous = sheets.Select(index);
    if (!previous.isNull() && FirstShowDone && LoadListSetOnTabChange()) {
        SaveListSettings(previous);
        LoadListSettings(sheets.ShownCaption());
    }
    if (ApplyReadOnlyLook())
        SetCxGridReadOnly(IsReadOnly());
    if (m_bookmarks)
        m_bookmarks->SelectTab(index);
}

void TFormBaseCxGrid::NewSheet()
{
    QString caption = m_list->Sheets().NewCaption();
    if (!ListFileDialogs().InputText(this, sMs_Add_List_Question, sMs_Add_List_New_Name_Question, caption))
        return;
    const int index = m_list->Sheets().Add(caption);
    // The rebuild runs with signals blocked; the index set after it is unblocked, so a change of
    // tab goes through ListSetChange and swaps the layouts.
    ShowSheets();
    m_listSet->setCurrentIndex(index);
}

void TFormBaseCxGrid::RenameSheet()
{
    const int index = m_list->Sheets().Current();
    if (index < 0)
        return;
    QString caption = m_list->Sheets().Caption(index);
    if (!ListFileDialogs().InputText(this, sMs_Add_List_Rename_Question, sMs_Add_List_Enter_NewName_Question,
                                     caption))
        return;
    m_list->Sheets().Rename(index, caption);
    m_listSet->setTabText(index, caption);
}

void TFormBaseCxGrid::DeleteSheet()
{
    TListSheets &sheets = m_list->Sheets();
    const int index = sheets.Current();
    if (index < 0 || sheets.Count() <= 1)
        return;
    if (FormAsk(sMs_Question, sMs_Del_List_Question, TMsgKind::Confirmation, mbYes | mbNo, mbNo) != mrYes)
        return;
    // The caption is needed for the section name, so this comes before the sheet is removed.
    rsStorage->EraseSection(QStringLiteral("\\Config\\") + sheets.Caption(index));
    // The deleted sheet's layout is not saved; the layout file stays on disk.
    sheets.SetShownCaption(QString());
    // The sheet goes before its tab: removing the current tab emits currentChanged, and
    // ListSetChange then finds the sheet indexes already matching the tabs.
    sheets.Remove(index);
    m_listSet->removeTab(index);
    sheets.Select(qMax(0, m_listSet->currentIndex()));
    LoadListSettings(sheets.ShownCaption());
}

void TFormBaseCxGrid::MoveSheet(int from, int to)
{
    if (!m_list->Sheets().Move(from, to))
        return;
    // moveTab emits tabMoved, whose handler would move the sheets a second time. Moving 0 to 2 has
    // already been done in the sheets above, so both handlers stay quiet until the tabs have
    // caught up.
    m_sheetChangeSuppressed = true;
    m_listSet->moveTab(from, to);
    m_listSet->setCurrentIndex(to);
    m_sheetChangeSuppressed = false;
}

void TFormBaseCxGrid::StepSheet(int step)
{
    const int index = m_list->Sheets().Step(step);
    // A negative index means there is no sheet to step to, and the tab stays.
    if (index >= 0)
        m_listSet->setCurrentIndex(index);
}

void TFormBaseCxGrid::SaveSheetsOnClose()
{
    TListSheets &sheets = m_list->Sheets();
    if (sheets.Count() == 0)
        return;
    // With no sheet current the first tab is chosen, so the layout below has a name to be saved
    // under.
    if (sheets.Current() < 0)
        m_listSet->setCurrentIndex(0);
    SaveListSettings(GetListSetName());
    // With bookmarks the layout is still saved, but the sheet file is not written.
    if (m_bookmarks)
        return;
    sheets.Write(SheetFileName());
}

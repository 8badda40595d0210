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

QString TFormBaseCxGrid::SheetFileName() const
{
    return GetGridLayoutFileName(QString::fromLatin1(metaObject()->className()), QStringLiteral("tab_captions"));
}

void TFormBaseCxGrid::ReadSheetFile()
{
    const QString file = SheetFileName();
    if (!QFileInfo::exists(file))
        return;
    const QList<TListSheet> sheets = ReadListSheets(file);
    if (sheets.isEmpty())
        return;
    const QSignalBlocker blocker(m_listSet);
    while (m_listSet->count() > 0)
        m_listSet->removeTab(0);
    for (const TListSheet &sheet : sheets)
        m_listSet->addTab(sheet.Caption);
    CurrentSheetIndex = qMax(0, CurrentListSheet(sheets));
}

void TFormBaseCxGrid::SetupSheets()
{
    m_listSet->setMovable(true);
    m_listSet->setContextMenuPolicy(Qt::CustomContextMenu);
    m_sheetMenu = new QMenu(this);
    m_sheetMenu->setObjectName(QStringLiteral("pmList"));
    auto item = [this](const char *name, const QString &caption, std::function<void()> handler) {
        QAction *action = m_sheetMenu->addAction(caption);
        action->setObjectName(QString::fromLatin1(name));
        connect(action, &QAction::triggered, this, [handler = std::move(handler)] { Guarded(handler); });
        m_actions.insert(action->objectName(), action);
        return action;
    };
    item("pmListNew", QStringLiteral("Новый лист"), [this] { NewSheet(); });
    item("pmListRename", QStringLiteral("Переименовать"), [this] { RenameSheet(); });
    item("pmListDelete", QStringLiteral("Удалить"), [this] { DeleteSheet(); });
    m_sheetMenu->addAction(Action(QStringLiteral("aListNext")));
    m_sheetMenu->addAction(Action(QStringLiteral("aListPrev")));
    connect(m_sheetMenu, &QMenu::aboutToShow, this,
            [this] { Action(QStringLiteral("pmListDelete"))->setEnabled(m_listSet->count() > 1); });
    connect(m_listSet, &QWidget::customContextMenuRequested, this, [this](const QPoint &pos) {
        if (!m_bookmarks)
            m_sheetMenu->popup(m_listSet->mapToGlobal(pos));
    });
    connect(m_listSet, &QTabBar::currentChanged, this, [this](int index) { Guarded([&] { ListSetChange(index); }); });
    connect(m_listSet, &QTabBar::tabMoved, this, [this] { m_sheetCaption = GetListSetName(); });
}

void TFormBaseCxGrid::ListSetChange(int index)
{
    if (m_sheetChangeSuppressed || index < 0)
        return;
    const QString previous = m_sheetCaption;
    m_sheetCaption = m_listSet->tabText(index);
    if (!previous.isNull() && FirstShowDone && LoadListSetOnTabChange()) {
        SaveListSettings(previous);
        LoadListSettings(m_sheetCaption);
    }
    if (ApplyReadOnlyLook())
        SetCxGridReadOnly(IsReadOnly());
    if (m_bookmarks)
        m_bookmarks->SelectTab(index);
}

QString TFormBaseCxGrid::NewSheetCaption() const
{
    for (int n = 1;; ++n) {
        const QString caption = sMs_List + QString::number(n);
        bool taken = false;
        for (int i = 0; i < m_listSet->count() && !taken; ++i)
            taken = m_listSet->tabText(i) == caption;
        if (!taken)
            return caption;
    }
}

void TFormBaseCxGrid::NewSheet()
{
    QString caption = NewSheetCaption();
    if (!ListFileDialogs().InputText(this, sMs_Add_List_Question, sMs_Add_List_New_Name_Question, caption))
        return;
    m_listSet->setCurrentIndex(m_listSet->addTab(caption));
}

void TFormBaseCxGrid::RenameSheet()
{
    const int index = m_listSet->currentIndex();
    if (index < 0)
        return;
    QString caption = m_listSet->tabText(index);
    if (!ListFileDialogs().InputText(this, sMs_Add_List_Rename_Question, sMs_Add_List_Enter_NewName_Question,
                                     caption))
        return;
    // The layout of the old caption stays on disk; the sheet is saved under
    // its new caption when it is left.
    m_listSet->setTabText(index, caption);
    m_sheetCaption = caption;
}

void TFormBaseCxGrid::DeleteSheet()
{
    const int index = m_listSet->currentIndex();
    if (index < 0 || m_listSet->count() <= 1)
        return;
    if (FormAsk(sMs_Question, sMs_Del_List_Question, TMsgKind::Confirmation, mbYes | mbNo, mbNo) != mrYes)
        return;
    rsStorage->EraseSection(QStringLiteral("\\Config\\") + m_listSet->tabText(index));
    // The deleted sheet's layout is not saved; the layout file stays on disk.
    m_sheetCaption = QString();
    m_listSet->removeTab(index);
    m_sheetCaption = GetListSetName();
    LoadListSettings(m_sheetCaption);
}

void TFormBaseCxGrid::MoveSheet(int from, int to)
{
    if (from < 0 || to < 0 || from >= m_listSet->count() || to >= m_listSet->count() || from == to)
        return;
    m_sheetChangeSuppressed = true;
    m_listSet->moveTab(from, to);
    m_listSet->setCurrentIndex(to);
    m_sheetChangeSuppressed = false;
    m_sheetCaption = GetListSetName();
}

void TFormBaseCxGrid::StepSheet(int step)
{
    const int index = m_listSet->currentIndex() + step;
    if (index >= 0 && index < m_listSet->count())
        m_listSet->setCurrentIndex(index);
}

void TFormBaseCxGrid::SaveSheetsOnClose()
{
    if (!m_listSet || m_listSet->count() == 0)
        return;
    if (m_listSet->currentIndex() < 0)
        m_listSet->setCurrentIndex(0);
    SaveListSettings(GetListSetName());
    if (m_bookmarks)
        return;
    QList<TListSheet> sheets;
    for (int i = 0; i < m_listSet->count(); ++i)
        sheets.append({m_listSet->tabText(i), i == m_listSet->currentIndex()});
    WriteListSheets(SheetFileName(), sheets);
}

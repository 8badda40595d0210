/*
 * Puts tabs over one list and keeps the list loaded for each tab, so that returning to a tab shows
 * its rows without a new load. One of the attach methods comes first, then LoadTabs, which builds
 * TabNames and TabLists with matching indexes. On a tab change SelectTab stores the list on show,
 * then shows the kept list of the new tab or starts a load. The tab's condition comes from a
 * script file if there is one, else from GetTabCondition. In a form's SQL mode no lists are kept
 * and a change of tab just refreshes.
 */
#include "list_bookmarks.h"

#include "dataset/pd_list_dataset.h"
#include "form_base_cx_grid.h"
#include "fw_errors.h"
#include "grid/grid_view.h"
#include "fw_pdlist.h"
#include "fw_pdobject.h"
#include "lang_texts.h"
#include "script/script_engine.h"
#include "script/shared_data.h"
#include "settings/fw_shared_path.h"
#include "sql/sql_object.h"

#include <QAction>
#include <QKeyEvent>
#include <QShortcut>
#include <QTabBar>

TFormBaseBookmark::~TFormBaseBookmark()
{
    // The connection and the shortcuts hang on the tab bar and the grid but call into this object,
    // so they must go before it does. A shortcut already deleted with its grid reads as null here,
    // and deleting null is harmless.
    QObject::disconnect(m_tabChanged);
    for (const QPointer<QShortcut> &key : std::as_const(m_tabKeys))
        delete key.data();
    // The current tab's list belongs to the form.
    for (int i = 0; i < TabLists.size(); ++i) {
        if (i != CurrentTab && TabLists.at(i))
            TabLists.at(i)->Free();
    }
}

void TFormBaseBookmark::AttachToGridForm(TFormBaseCxGrid *form)
{
    // The form passes its keys and tab changes on itself.
    Form = form;
    Owner = form;
    Grid = form->Grid();
    TabSet = form->ListSet();
    Dataset = form->ListController().Dataset();
    RefreshAction = form->Action(QStringLiteral("aRefresh"));
}

void TFormBaseBookmark::AttachToControls(QWidget *form, TGridView *grid, QTabBar *tabSet, TPDListDataset *dataset,
                                         QAction *refreshAction)
{
    Form = nullptr;
    Owner = form;
    Grid = grid;
    TabSet = tabSet;
    Dataset = dataset;
    RefreshAction = refreshAction;
    // Attaching again replaces the earlier connection; otherwise one tab change would run
    // SelectTab twice.
    QObject::disconnect(m_tabChanged);
    m_tabChanged = QObject::connect(tabSet, &QTabBar::currentChanged, tabSet,
                                    [this](int index) { Guarded([&] { SelectTab(index); }); });
}

// An explicit FileBase wins, then the list form's settings name, then the class name of the owner.
QString TFormBaseBookmark::GetFileBase() const
{
    if (!FileBase.isEmpty())
        return FileBase;
    if (Form)
        return Form->SettingsFiles().Base();
    // Any other form: its class name is its settings name.
    return TListSettingsFiles(Owner ? QString::fromLatin1(Owner->metaObject()->className()) : QString()).Base();
}

void TFormBaseBookmark::LoadTabNames(QStringList &names)
{
    const QString base = GetFileBase() + QStringLiteral(".bookmark");
    // The locale number is appended to the whole name: with locale 2, "x.bookmark2" is read if
    // present, else "x.bookmark".
    const QString localized = base + QString::number(InterfaceLocale);
    const QString file = SharedFilePresent(localized) ? localized : base;
    const QStringList lines = ReadSharedText(file).split(QLatin1Char('\n'));
    for (QString line : lines) {
        line = line.trimmed();
        if (!line.isEmpty())
            names << line;
    }
}

void TFormBaseBookmark::LoadTabs()
{
    Scripted = SharedFilePresent(GetFileBase() + QStringLiteral(".bookmark_sql"));
    QStringList names;
    if (Scripted)
        LoadTabNames(names);
    else
        FillTabNames(names);
    TabNames.clear();
    // The number makes each caption unique even when two names are equal: "Open", "Open" become
    // "1. Open", "2. Open". SelectTab relies on this to find a tab by its caption.
    for (int i = 0; i < names.size(); ++i)
        TabNames << QString::number(i + 1) + QStringLiteral(". ") + names.at(i);
    if (Form) {
        // The tabs take the place of the list's sheets.
        Form->ListController().Sheets().Reset(TabNames, 0);
        Form->ShowSheets();
    } else if (TabSet) {
        // No sheet menu on bookmark tabs.
        TabSet->setContextMenuPolicy(Qt::NoContextMenu);
        // Removing and adding tabs changes the current index; unblocked, that would run SelectTab
        // while TabLists still belongs to the old tabs.
        const QSignalBlocker blocker(TabSet.data());
        while (TabSet->count() > 0)
            TabSet->removeTab(0);
        for (const QString &caption : std::as_const(TabNames))
            TabSet->addTab(caption);
        TabSet->setCurrentIndex(TabNames.isEmpty() ? -1 : 0);
        MakeTabKeys();
    }
    TabLists.clear();
    for (int i = 0; i < TabNames.size(); ++i)
        TabLists.append(nullptr);
    if (!TabNames.isEmpty())
        CurrentTab = 0;
}

// Alt+1 ... Alt+9 on the grid of a form with explicit controls; other keys
// stay with the form's own handling.
void TFormBaseBookmark::MakeTabKeys()
{
    for (const QPointer<QShortcut> &key : std::as_const(m_tabKeys))
        delete key.data();
    m_tabKeys.clear();
    if (!Grid)
        return;
    // Tab 0 gets Alt+1 and tab 8 gets Alt+9; later tabs have no key.
    for (int i = 0; i < TabNames.size() && i < 9; ++i) {
        auto *key = new QShortcut(QKeySequence(Qt::ALT | Qt::Key(Qt::Key_1 + i)), Grid.data());
        key->setContext(Qt::WidgetWithChildrenShortcut);
        // Changing the index, rather than calling SelectTab, keeps the tab bar in step and lets
        // its signal do the switch.
        QObject::connect(key, &QShortcut::activated, Grid.data(), [this, i] {
            if (TabSet && i < TabSet->count())
                TabSet->setCurrentIndex(i);
        });
        m_tabKeys.append(key);
    }
}

// Without a list form the dataset is closed before its list is swapped, and a null list leaves it
// closed.
void TFormBaseBookmark::ShowTabList(TPDList *list)
{
    if (Form) {
        Form->ListController().AttachList(list);
        return;
    }
    Dataset->Close();
    Dataset->SetPDList(list);
    if (list)
        Dataset->Open();
}

void TFormBaseBookmark::SelectTab(int index)
{
    if (!Dataset || !TabSet)
        return;
    // A list form in SQL mode shows a query: there is no list to keep.
    const bool objectMode = !Form || Form->ListController().GridDataSet() == Dataset;
    // Must run before CurrentTab changes: a list loaded since the last switch is known only to the
    // dataset until it is stored here.
    if (CurrentTab >= 0 && CurrentTab < TabLists.size() && objectMode)
        TabLists[CurrentTab] = Dataset->PDList();
    const QString caption = index >= 0 ? TabSet->tabText(index) : QString();
    int found = -1;
    for (int i = 0; i < TabNames.size() && found < 0; ++i) {
        if (!caption.isEmpty() && TabNames.at(i).startsWith(caption))
            found = i;
    }
    // With no matching tab CurrentTab becomes -1, so the next switch stores nothing.
    if (found < 0) {
        CurrentTab = -1;
        return;
    }
    CurrentTab = found;
    if (objectMode && TabLists.at(found)) {
        ShowTabList(TabLists.at(found));
        return;
    }
    // The previous tab's list is already kept, so it is detached before the new load begins.
    if (objectMode)
        ShowTabList(nullptr);
    if (Form && RefreshAction)
        Form->RefreshExecute(true);
    else if (RefreshAction)
        RefreshAction->trigger();
    else if (TPDList *list = CreateTabList())
        ShowTabList(list);
}

QString TFormBaseBookmark::GetCurrentTabCondition()
{
    return Scripted ? RunTabScript() : GetTabCondition();
}

// The script sees TabIndex counted from 0, so the tab captioned "3. ..." passes 2. A compile error
// is thrown with the script's own message.
QString TFormBaseBookmark::RunTabScript()
{
    TScript script;
    script.SetText(ReadSharedText(GetFileBase() + QStringLiteral(".bookmark_sql")));
    script.AddVariable(QStringLiteral("TabIndex"), QStringLiteral("integer"), CurrentTab);
    if (!script.Compile())
        throw Exception(script.ErrorMsg());
    script.Execute();
    return script.ResultText();
}

// True means the key was used. Alt+3 gives tab 2; Alt+0, or a digit beyond the last tab, returns
// false and leaves the key to the caller.
bool TFormBaseBookmark::GridKeyDown(QKeyEvent *event)
{
    if (!(event->modifiers() & Qt::AltModifier))
        return false;
    const int key = event->key();
    if (key <= Qt::Key_0 || key > Qt::Key_9)
        return false;
    const int tab = key - Qt::Key_1;
    if (!TabSet || tab >= TabSet->count())
        return false;
    TabSet->setCurrentIndex(tab);
    return true;
}

// The slot is emptied, not removed, so later tabs keep their indexes. The destructor then no
// longer frees that list, and the next visit to the tab loads afresh.
void TFormBaseBookmark::ForgetList(TPDList *list)
{
    for (TPDList *&cached : TabLists) {
        if (cached == list)
            cached = nullptr;
    }
}

namespace {

// Lets a cached list's copy of a record go (the record itself stays stored).
bool DropCachedRecord(TPDList *list, TObjectID id)
{
    if (!list)
        return false;
    // The search ends at the first match, so the list is not walked further once a record has been
    // freed.
    for (int i = 0; i < list->GetCount(); ++i) {
        if (list->GetItem(i)->GetID() == id) {
            list->GetItem(i)->Free();
            return true;
        }
    }
    return false;
}

} // namespace

// Drops the current record's copy from the other side of the cache: from the all-records tab when
// another tab is current, else from the first other tab that holds it. With all = 0 and tab 2
// current, only list 0 is searched. An index outside TabLists means there is no such tab, and
// nothing happens.
void TFormBaseBookmark::ForgetCurrentObject()
{
    const int all = GetAllTabIndex();
    if (all < 0 || all >= TabLists.size())
        return;
    TObjectID id;
    if (Form) {
        const QVariant current = Form->ListController().CurrentID();
        if (current.isNull())
            return;
        id = IDFromValue(current);
    } else {
        TPDObject *current = Dataset && Dataset->Active() ? Dataset->GetCurrentObject() : nullptr;
        if (!current)
            return;
        id = current->GetID();
    }
    if (CurrentTab != all) {
        DropCachedRecord(TabLists.at(all), id);
        return;
    }
    for (int i = 0; i < TabLists.size(); ++i) {
        if (i != all && DropCachedRecord(TabLists.at(i), id))
            return;
    }
}

#include "list_bookmarks.h"

#include "dataset/pd_list_dataset.h"
#include "form_base_cx_grid.h"
#include "fw_errors.h"
#include "fw_pdlist.h"
#include "fw_pdobject.h"
#include "lang_texts.h"
#include "script/script_engine.h"
#include "script/shared_data.h"
#include "settings/fw_shared_path.h"
#include "sql/sql_object.h"

#include <QAction>
#include <QKeyEvent>
#include <QTabBar>

TFormBaseBookmark::~TFormBaseBookmark()
{
    // The current tab's list belongs to the form.
    for (int i = 0; i < TabLists.size(); ++i) {
        if (i != CurrentTab && TabLists.at(i))
            TabLists.at(i)->Free();
    }
}

void TFormBaseBookmark::AttachToGridForm(TFormBaseCxGrid *form)
{
    Form = form;
}

QString TFormBaseBookmark::GetFileBase() const
{
    return FileBase.isEmpty() ? Form->SettingsFiles().Base() : FileBase;
}

void TFormBaseBookmark::LoadTabNames(QStringList &names)
{
    const QString base = GetFileBase() + QStringLiteral(".bookmark");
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
    for (int i = 0; i < names.size(); ++i)
        TabNames << QString::number(i + 1) + QStringLiteral(". ") + names.at(i);
    // The tabs take the place of the list's sheets.
    Form->ListController().Sheets().Reset(TabNames, 0);
    Form->ShowSheets();
    TabLists.clear();
    for (int i = 0; i < TabNames.size(); ++i)
        TabLists.append(nullptr);
    if (!TabNames.isEmpty())
        CurrentTab = 0;
}

void TFormBaseBookmark::SelectTab(int index)
{
    TPDListDataset *dataset = Form->Dataset();
    const bool objectMode = Form->GridDataSet() == dataset;
    if (CurrentTab >= 0 && CurrentTab < TabLists.size() && objectMode)
        TabLists[CurrentTab] = dataset->PDList();
    const QString caption = index >= 0 ? Form->ListSet()->tabText(index) : QString();
    int found = -1;
    for (int i = 0; i < TabNames.size() && found < 0; ++i) {
        if (!caption.isEmpty() && TabNames.at(i).startsWith(caption))
            found = i;
    }
    if (found < 0) {
        CurrentTab = -1;
        return;
    }
    CurrentTab = found;
    if (objectMode && TabLists.at(found)) {
        Form->AttachCachedList(TabLists.at(found));
        return;
    }
    if (objectMode)
        Form->AttachCachedList(nullptr);
    if (QAction *refresh = Form->Action(QStringLiteral("aRefresh"))) {
        Form->RefreshExecute(true);
        Q_UNUSED(refresh);
    } else if (TPDList *list = CreateTabList()) {
        Form->AttachCachedList(list);
    }
}

QString TFormBaseBookmark::GetCurrentTabCondition()
{
    return Scripted ? RunTabScript() : GetTabCondition();
}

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

bool TFormBaseBookmark::GridKeyDown(QKeyEvent *event)
{
    if (!(event->modifiers() & Qt::AltModifier))
        return false;
    const int key = event->key();
    if (key <= Qt::Key_0 || key > Qt::Key_9)
        return false;
    const int tab = key - Qt::Key_1;
    QTabBar *tabs = Form->ListSet();
    if (tab >= tabs->count())
        return false;
    tabs->setCurrentIndex(tab);
    return true;
}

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
    for (int i = 0; i < list->GetCount(); ++i) {
        if (list->GetItem(i)->GetID() == id) {
            list->GetItem(i)->Free();
            return true;
        }
    }
    return false;
}

} // namespace

void TFormBaseBookmark::ForgetCurrentObject()
{
    const int all = GetAllTabIndex();
    if (all < 0 || all >= TabLists.size() || !Form)
        return;
    const QVariant current = Form->CurrentID();
    if (current.isNull())
        return;
    const TObjectID id = IDFromValue(current);
    if (CurrentTab != all) {
        DropCachedRecord(TabLists.at(all), id);
        return;
    }
    for (int i = 0; i < TabLists.size(); ++i) {
        if (i != all && DropCachedRecord(TabLists.at(i), id))
            return;
    }
}

#pragma once

// Bookmark tabs of a grid list form: named subsets of a list (documents in
// work, processed, all ...). They take the place of the list sheets when the
// list has a bookmark file; each tab adds its condition to the list's, and in
// object mode the list of every visited tab stays cached.

#include <QList>
#include <QString>
#include <QStringList>

class QKeyEvent;
class TFormBaseCxGrid;
class TPDList;
class TPDObject;

class TFormBaseBookmark
{
public:
    TFormBaseBookmark() = default;
    virtual ~TFormBaseBookmark();
    TFormBaseBookmark(const TFormBaseBookmark &) = delete;
    TFormBaseBookmark &operator=(const TFormBaseBookmark &) = delete;

    // --- what descendants supply (fixed tabs without a script) ---
    // The tab showing all records; not used by these lists.
    virtual int GetAllTabIndex() { return -1; }
    virtual void FillTabNames(QStringList &names) { Q_UNUSED(names); }
    virtual int GetTabOfObject(TPDObject *object)
    {
        Q_UNUSED(object);
        return 0;
    }
    virtual QString GetTabCondition() { return QString(); }
    // A list for the current tab when the form has no refresh action.
    virtual TPDList *CreateTabList() { return nullptr; }

    void AttachToGridForm(TFormBaseCxGrid *form);
    // Fills the tabs: the names of the bookmark file when the tab script
    // exists, else FillTabNames; tab 0 is selected.
    void LoadTabs();
    // The sheet tab changed to index.
    void SelectTab(int index);
    // The condition of the current tab, beginning with its own " and ".
    QString GetCurrentTabCondition();
    QString RunTabScript();
    void LoadTabNames(QStringList &names);
    QString GetFileBase() const;
    // Alt+1, Alt+2, ... select a tab (true: the key was used).
    bool GridKeyDown(QKeyEvent *event);
    // The list left the form (freed by a reload): it is no tab's cache any more.
    void ForgetList(TPDList *list);
    // A document operation changed the current row's object: on the
    // all-records tab, the first other tab's cached list that holds the
    // record lets it go; on another tab, the all-records tab's cached list
    // does. Only lists that have a tab showing all records need it.
    void ForgetCurrentObject();
    // Told after a document operation; nothing here.
    virtual void ObjectChanged() {}

    TFormBaseCxGrid *Form = nullptr;
    QString FileBase;
    QStringList TabNames;
    QList<TPDList *> TabLists;
    int CurrentTab = -1;
    bool Scripted = false;
};

#pragma once

// Bookmark tabs of a grid list form: named subsets of a list (documents in
// work, processed, all ...). They take the place of the list sheets when the
// list has a bookmark file; each tab adds its condition to the list's, and in
// object mode the list of every visited tab stays cached.

#include <QList>
#include <QMetaObject>
#include <QPointer>
#include <QString>
#include <QStringList>

class QAction;
class QKeyEvent;
class QShortcut;
class QTabBar;
class QWidget;
class TFormBaseCxGrid;
class TGridView;
class TPDList;
class TPDListDataset;
class TPDObject;
class TFormBaseBookmark;

// The class of the bookmark object a list form creates: one object per
// class, reached as T::Class() (see TBookmarkClassOf).
class TBookmarkClass
{
public:
    virtual ~TBookmarkClass() = default;
    virtual QString ClassName() const = 0;
    virtual TFormBaseBookmark *Create() const = 0;
};

template<class T>
class TBookmarkClassOf final : public TBookmarkClass
{
public:
    explicit TBookmarkClassOf(const char *name) : m_name(QString::fromLatin1(name)) {}
    QString ClassName() const override { return m_name; }
    TFormBaseBookmark *Create() const override { return new T; }

private:
    QString m_name;
};

// Declares T::Class(), the bookmark class of T.
#define BOOKMARK_CLASS(Self)                                                                                           \
public:                                                                                                                \
    static const TBookmarkClass &Class()                                                                               \
    {                                                                                                                  \
        static const TBookmarkClassOf<Self> instance(#Self);                                                           \
        return instance;                                                                                               \
    }                                                                                                                  \
                                                                                                                       \
private:

class TFormBaseBookmark
{
    BOOKMARK_CLASS(TFormBaseBookmark)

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

    // Binds to a grid list form: its grid, sheet tabs, list dataset and refresh.
    void AttachToGridForm(TFormBaseCxGrid *form);
    // Binds to any form with explicit controls: Alt+digit on the grid selects
    // a tab, a change of the tab set selects the bookmark, the dataset shows
    // the tabs' lists, and the refresh action (or, without one,
    // CreateTabList) loads a tab seen for the first time. The form keeps the
    // list the dataset shows; the other tabs' lists belong to the bookmarks.
    void AttachToControls(QWidget *form, TGridView *grid, QTabBar *tabSet, TPDListDataset *dataset,
                          QAction *refreshAction);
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

    // The list form bound by AttachToGridForm (null for explicit controls).
    TFormBaseCxGrid *Form = nullptr;
    // The bound controls (those of the list form, or the explicit ones).
    QPointer<QWidget> Owner;
    QPointer<TGridView> Grid;
    QPointer<QTabBar> TabSet;
    TPDListDataset *Dataset = nullptr;
    QPointer<QAction> RefreshAction;
    QString FileBase;
    QStringList TabNames;
    QList<TPDList *> TabLists;
    int CurrentTab = -1;
    bool Scripted = false;

private:
    void ShowTabList(TPDList *list);
    void MakeTabKeys();

    QMetaObject::Connection m_tabChanged;
    QList<QPointer<QShortcut>> m_tabKeys;
};

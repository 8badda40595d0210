#pragma once

// The header and footer popup menus of the DB grid, built once for the
// whole program and shown for the grid element under the cursor.

#include <QObject>
#include <QPoint>
#include <QPointer>

#include <functional>

class QAction;
class QMenu;
class TqrbDBGrid;

// A popup menu that remembers the grid and column it was opened for.
class TDBGridCustomPopupMenu : public QObject
{
    Q_OBJECT

public:
    ~TDBGridCustomPopupMenu() override;
    QMenu *Menu() const { return m_menu; }
    TqrbDBGrid *Grid() const { return m_grid; }
    int Column() const { return m_column; }
    // Remembers the column, brings the items up to date and shows the menu.
    virtual void PopupFor(TqrbDBGrid *grid, int column, const QPoint &globalPos);
    // The item of a tag among the top-level items (or under a parent item).
    QAction *ItemByTag(int tag, QAction *parent = nullptr) const;
    QAction *ItemByText(const QString &text) const;

    // Creates a menu of a class and its items.
    template<class T>
    static T *Create(QObject *parent)
    {
        T *menu = new T(parent);
        static_cast<TDBGridCustomPopupMenu *>(menu)->CreateItems();
        return menu;
    }

protected:
    explicit TDBGridCustomPopupMenu(QObject *parent);
    virtual void CreateItems() = 0;
    virtual void UpdateItems() {}
    QAction *AddItem(const QString &caption, int tag, std::function<void()> onClick);
    QAction *AddSubItem(QAction *parent, const QString &caption, int tag, std::function<void()> onClick);

private:
    QMenu *m_menu;
    QPointer<TqrbDBGrid> m_grid;
    int m_column = -1;
};

class TDBGridHeaderPopupMenu : public TDBGridCustomPopupMenu
{
    Q_OBJECT

public:
    explicit TDBGridHeaderPopupMenu(QObject *parent) : TDBGridCustomPopupMenu(parent) {}

protected:
    void CreateItems() override;
    void UpdateItems() override;

private:
    void Sort(Qt::SortOrder order);
    void Align(int tag);
    QAction *m_asc = nullptr;
    QAction *m_desc = nullptr;
    QAction *m_group = nullptr;
    QAction *m_customize = nullptr;
    QAction *m_align = nullptr;
};

// Column mode: the column's footer summary. Summary-group mode: one item
// of the grid's group summaries.
class TDBGridFooterPopupMenu : public TDBGridCustomPopupMenu
{
    Q_OBJECT

public:
    explicit TDBGridFooterPopupMenu(QObject *parent) : TDBGridCustomPopupMenu(parent) {}
    void PopupFor(TqrbDBGrid *grid, int column, const QPoint &globalPos) override;
    void PopupForSummary(TqrbDBGrid *grid, int column, int summaryItem, int groupRow, const QPoint &globalPos);
    // -1 in column mode.
    int SummaryItem() const { return m_summaryItem; }
    int SummaryGroupRow() const { return m_groupRow; }

protected:
    void CreateItems() override;
    void UpdateItems() override;

private:
    void Choose(int kind);
    int m_summaryItem = -1;
    int m_groupRow = -1;
};

// One for the program, made on first use; its menus are built once.
class TDBGridPopupMenuManager : public QObject
{
    Q_OBJECT

public:
    // 0 the instance (null before first use), 1 the instance made when
    // missing, 2 forgets it; any other request raises.
    static TDBGridPopupMenuManager *AccessInstance(int request);
    TDBGridHeaderPopupMenu *HeaderMenu() const { return m_header; }
    TDBGridFooterPopupMenu *FooterMenu() const { return m_footer; }

private:
    TDBGridPopupMenuManager();
    TDBGridHeaderPopupMenu *m_header;
    TDBGridFooterPopupMenu *m_footer;
};

TDBGridPopupMenuManager *GetGridPopupMenuManager();

// Shows the menu of the grid element under the cursor (or the point given,
// in global coordinates): the header menu over a column header, the footer
// menu over a group row's summary or a footer cell. Answers whether a
// column was found there.
bool ShowPopupMenu(TqrbDBGrid *grid);
bool ShowPopupMenu(TqrbDBGrid *grid, const QPoint &globalPos);

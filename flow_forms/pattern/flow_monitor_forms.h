#pragma once

// The monitors of running process patterns: the list "Монитор б/о", the
// frame of monitor lines the support module also places on its own monitor,
// and the three-page "Монитор бизнес процесов". Every command runs the
// pattern operations controller on the current line.

#include "form_base_db.h"
#include "frames/frame_base_grid.h"
#include "fw_ptr.h"
#include "list/form_base_db_grid.h"

#include <QList>

class QTabWidget;
class TPDListDataset;
class TProcOperationsPattern;
class TpdFlowMonitorLine;
class TpdFlowMonitorLineList;

class TFormFlowMonitor : public TFormBaseDBGrid
{
    Q_OBJECT
    FORM_CLASS(TFormFlowMonitor, TFormBaseDBGrid)

public:
    explicit TFormFlowMonitor(QWidget *owner = nullptr);

    static int GetTreeID() { return 1015; }
    static QString GetPackageName() { return QStringLiteral("flow_.bpl"); }
    static QString GetRevision() { return TFormBaseDBGrid::GetRevision() + QStringLiteral("$Revision:1.0$"); }

    void NextExecute();
    void LastExecute();

    QAction *NextAction() const { return m_next; }
    QAction *LastAction() const { return m_last; }

protected:
    std::unique_ptr<TListBehaviour> CreateBehaviour() override;

private:
    class TBehaviour;
    TpdFlowMonitorLine *CurrentLine() const;
    void RunOperation(int kind);

    QAction *m_next = nullptr;
    QAction *m_last = nullptr;
};

class TFrameFlowMonitor : public TFrameBaseGrid
{
    Q_OBJECT

public:
    explicit TFrameFlowMonitor(QWidget *parent = nullptr);
    ~TFrameFlowMonitor() override;

    void SetSession(TDMSession *session) { m_session = session; }
    TDMSession *Session() const;
    // The support module's organisation; the flow monitor leaves it 0.
    void SetObjectID(TObjectID id) { m_objectID = id; }
    TObjectID ObjectID() const { return m_objectID; }
    // The page of the three-page monitor (-1: a frame on no such page, whose
    // list keeps every line the user may see).
    void SetPageKind(int kind) { m_pageKind = kind; }
    int PageKind() const { return m_pageKind; }
    void SetPageDatasets(const QList<TPDListDataset *> &datasets) { m_pages = datasets; }

    // The lines of the organisation by the named query "CreateByOrg", those
    // of the page, and of them those the user may see.
    void RefreshLines();
    // Removes from the list the lines the user may not see: a line whose
    // pattern object names a task-tree node the user may not open, or a
    // node that does not exist ("Узел дерева N не найден."), and on a page
    // the lines that page does not show.
    void FilterLines(TPDList *list) const;
    // The same for the page of that kind.
    void FilterLinesOf(TPDList *list, int pageKind) const;

    void InsertLine();
    void EditLine();
    void DeleteLine();
    void NextLine();
    void LastLine();

private:
    TpdFlowMonitorLine *CurrentLine() const;
    void RunOperation(int kind);
    void AfterCommand();

    TDMSession *m_session = nullptr;
    TObjectID m_objectID;
    int m_pageKind = -1;
    QList<TPDListDataset *> m_pages;
    TFWPtr<TpdFlowMonitorLineList> m_lines;
};

class TFormFlowMonitor2 : public TFormBaseDB
{
    Q_OBJECT
    FORM_CLASS(TFormFlowMonitor2, TFormBaseDB)

public:
    explicit TFormFlowMonitor2(QWidget *owner = nullptr);

    static int GetTreeID() { return 1016; }
    static QString GetPackageName() { return QStringLiteral("flow_.bpl"); }
    static QString GetRevision() { return TFormBaseDB::GetRevision() + QStringLiteral("$Revision:1.0$"); }

    QTabWidget *Pages() const { return m_pages; }
    TFrameFlowMonitor *Frame(int page) const { return m_frames.value(page); }
    // The page datasets, made on first use, in page order.
    QList<TPDListDataset *> PageDatasets();
    bool WorkRefreshed() const { return m_workRefreshed; }
    bool ClosedRefreshed() const { return m_closedRefreshed; }

protected:
    void FormShow() override;

private:
    void PageChanged(int page);

    QTabWidget *m_pages = nullptr;
    QList<TFrameFlowMonitor *> m_frames;
    QList<TPDListDataset *> m_datasets;
    bool m_workRefreshed = false;
    bool m_closedRefreshed = false;
};

// Registers the monitors and gives a new database their task-tree nodes.
void RegisterMonitorForms();

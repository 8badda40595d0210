#pragma once

// A detail docked under a list form without a form class per master-detail
// pair: the adapter moves the list's grid and sheet tabs into a panel, puts
// the detail (a grid frame or a record form) below it with a splitter, adds
// "Окно режимов" to the grid's popup menu and takes over the list's record
// actions, its after-scroll event and its settings hook, so that the detail
// follows the current row. The handlers it replaces are kept and called.
//
// The list form creates its adapter in its show handler, after the
// inherited one, and frees it in its destructor; the adapter gives the grid
// and the tabs back to the form when it goes.

#include "list/form_base_cx_grid.h"

#include <QPointer>

#include <memory>

class QAction;
class QSplitter;
class QWidget;

class TDetailAdapter
{
public:
    virtual ~TDetailAdapter();
    TDetailAdapter(const TDetailAdapter &) = delete;
    TDetailAdapter &operator=(const TDetailAdapter &) = delete;

    // Makes an adapter of class A and docks its detail: the constructor
    // creates the detail, Attach places it and takes the list over.
    template<class A, class... Args>
    static std::unique_ptr<A> Create(Args &&...args)
    {
        std::unique_ptr<A> adapter(new A(std::forward<Args>(args)...));
        adapter->Attach();
        return adapter;
    }

    TFormBaseCxGrid *ListForm() const { return m_listForm; }
    QWidget *Detail() const { return m_detail; }
    QWidget *OuterPanel() const { return m_outerPanel; }
    QWidget *InnerPanel() const { return m_innerPanel; }
    QSplitter *Splitter() const { return m_splitter; }
    // "Окно режимов" (named "pmIsShow") in the grid's popup menu.
    QAction *ShowDetailItem() const { return m_showDetailItem; }
    // The item exists and is checked.
    bool DetailShown() const;

    // Reloads the detail for the list's current row (nothing while it is hidden).
    virtual void RefreshDetail() = 0;

    // The stored path of the item's state for a sheet caption.
    static QString CheckedPath(const QString &sheetCaption);

protected:
    TDetailAdapter(TFormBaseCxGrid *listForm, bool readOnly);

    // The construction after the detail exists, in order; then AfterAttach.
    void Attach();
    // Gives the list its grid, tabs and handlers back and frees the detail
    // and the panels; each kind of adapter calls it first in its destructor
    // (once is enough: later calls do nothing).
    void Detach();
    void SetDetail(QWidget *detail) { m_detail = detail; }
    bool ReadOnly() const { return m_readOnly; }

    // --- what the kinds of adapter add ---
    // The list actions taken over besides Refresh.
    virtual QList<TFormBaseCxGrid::TListAction> TakenActions() const;
    // The detail's own height in the splitter (its size hint when <= 0).
    virtual int DetailHeight() const { return 0; }
    // Called with the list's previous Refresh handler before the panels exist.
    virtual void RefreshTaken(const TFormBaseCxGrid::TListActionHandler &previous) { Q_UNUSED(previous); }
    // The detail's start once placed (layout, its first load).
    virtual void DetailPlaced() {}
    // The last step: the detail's read-only state and first refresh.
    virtual void AfterAttach() = 0;
    // True while the list's own refresh runs.
    bool Refreshing() const { return m_refreshing; }
    // The detail is about to go: its owner frees it (the base deletes the widget).
    virtual void ReleaseDetail();

private:
    void BuildPanels();
    void CreateShowDetailItem();
    void ShowDetail(bool shown);
    void AdapterRefresh(QObject *sender);
    void WrappedAction(TFormBaseCxGrid::TListAction action, QObject *sender);
    void Scrolled(TDataSet *dataSet);
    void SaveSettings(TFormBaseCxGrid *form);
    QString SheetCaption(bool firstWhenNone) const;

    TFormBaseCxGrid *m_listForm;
    bool m_readOnly;
    QPointer<QWidget> m_detail;
    QHash<int, TFormBaseCxGrid::TListActionHandler> m_savedActions;
    std::function<void(TFormBaseCxGrid *)> m_savedOnSaveSettings;
    TDataSet::TDataSetNotify m_savedAfterScroll;
    QPointer<QWidget> m_innerPanel;
    QPointer<QWidget> m_outerPanel;
    QPointer<QAction> m_showDetailItem;
    QPointer<QSplitter> m_splitter;
    bool m_refreshing = false;
    bool m_attached = false;
};

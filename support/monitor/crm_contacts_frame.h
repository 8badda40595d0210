#pragma once

// The CRM jobs of one counterparty in the CRM monitor: a grid of jobs with
// a tab set of job views (the tabs of the monitor's bookmark file when it
// ships one), the menu item "История" that takes the finished jobs in, and
// the job dialog for a new job of the counterparty or the current one.

#include "frames/frame_base_grid.h"
#include "fw_ptr.h"
#include "fw_types.h"

class QTabBar;
class TFormBaseBookmark;
class TpdCrmJobList;

class TFrameCrmContacts : public TFrameBaseGrid
{
    Q_OBJECT

public:
    explicit TFrameCrmContacts(QWidget *owner = nullptr);
    ~TFrameCrmContacts() override;

    QTabBar *TabSet() const { return m_tabs; }
    TObjectID OrgID() const { return m_orgId; }
    void SetOrgID(TObjectID id) { m_orgId = id; }
    // The bookmark object that owns the tab set (not owned; null: none).
    TFormBaseBookmark *Bookmarks() const { return m_bookmarks; }
    void SetBookmarks(TFormBaseBookmark *bookmarks) { m_bookmarks = bookmarks; }
    bool UseHistory() const;
    void SetUseHistory(bool on);
    TpdCrmJobList *Jobs() const { return m_jobs.get(); }

    // With a bookmark object the named query "CreateByOrgIDFilter" with the
    // current tab's condition; without one, every job of the counterparty.
    void RefreshJobs();
    // The job dialog (node 20002) for a new job of the counterparty (emAdd)
    // or on the current job (emEdit); true after OK.
    bool EditJob(int mode);

private:
    void TabChanged(int index);

    QTabBar *m_tabs = nullptr;
    QAction *m_history = nullptr;
    TObjectID m_orgId;
    TFormBaseBookmark *m_bookmarks = nullptr;
    TFWPtr<TpdCrmJobList> m_jobs;
};

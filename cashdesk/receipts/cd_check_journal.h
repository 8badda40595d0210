#pragma once

// "Чеки": the journal of checks. Besides the document commands it loads
// the receipt files of the incoming folder ("Загрузить") and, for the tree
// administrators, puts the current check into an open cash report
// ("Включить в отчет").

#include "journal/flow_journal.h"

#include <functional>

class TFormFinCheck : public TFormFlowcxDoc2
{
    Q_OBJECT
    FORM_CLASS(TFormFinCheck, TFormFlowcxDoc2)

public:
    explicit TFormFinCheck(QWidget *owner = nullptr);

    static int GetTreeID() { return 12016; }
    static QString GetPackageName() { return QStringLiteral("fin_.bpl"); }
    static QString GetRevision() { return TFormFlowcxDoc2::GetRevision() + QStringLiteral("$Revision:1.4$"); }

    // The book of cash reports and the condition of the open ones.
    static constexpr int ReportBook = 12017;
    static QString OpenReportCondition() { return QStringLiteral("fr_dat is null"); }

    // Picks an open cash report; tests replace the picking. True when a
    // report was chosen, its identifier in id.
    using TReportPick = std::function<bool(TDMSession *session, TObjectID &id)>;
    static void SetReportPickHook(TReportPick hook);

    void LoadExecute();
    void IncludeInReportExecute();
    // The window became active: the list is re-read when the flag is set.
    void WindowActivated();
    bool RefreshOnActivate = true;

protected:
    void changeEvent(QEvent *event) override;
};

// The journal in the form registry; safe to call again.
void RegisterFinCheckJournal();

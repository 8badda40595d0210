#pragma once

// "Журнал-ордер" as a pattern report: the report definition's script reads
// the entries of one account and the form lays its rows out in the pivot by
// entry kind, debit and credit account and the ticked analytics. The form
// keeps its settings between uses in the user's form folder.

#include "report/flow_report_pivot.h"
#include "turnover_forms/wire_analyse_forms.h"

class QCheckBox;
class QListWidget;

class TWireReportJournalOrderInt : public TFormRepWireCard
{
    Q_OBJECT
    REPORT_FORM_CLASS(TWireReportJournalOrderInt, TFormRepWireCard)

public:
    explicit TWireReportJournalOrderInt(QWidget *owner = nullptr);
    ~TWireReportJournalOrderInt() override;

    static int GetTreeID() { return 51086; }
    static QString GetRevision() { return TFormBaseReportPatternInt::GetRevision() + QStringLiteral("$Revision:1.2$"); }

    // The settings file is read once the form has its session.
    void SetSessions(TDMSession *session, TDMSession *querySession = nullptr) override;
    // Also: a non-currency account clears and locks the currency; the
    // grouping list is rebuilt for the account's books, all ticked.
    void ApplyAccountKod(const QString &kod) override;
    // A bad period or no account only notifies; the report runs anyway.
    bool PageChanging(int from, int to) override;
    // The variables of the report definition, then the pivot layout.
    void AddScriptVariables(TScript &script) override;
    void ClearSettings() override;
    // The refresh, then the rows expanded and, on the pivot, the fields fitted.
    void ActRefresh() override;

    // The pivot's fields for the current settings.
    QList<TPivotField> PivotLayout() const;
    // FORM_FOLDER/Form/<user>/TWireReportJournalOrderInt/Settings.list; the
    // missing folders are made.
    static QString SettingsFileName();
    void SaveSettings() const;
    void LoadSettings();

    QListWidget *GroupingList() const { return m_grouping; }
    QCheckBox *VisibleDtTick() const { return m_visibleDt; }
    QCheckBox *VisibleKtTick() const { return m_visibleKt; }
    QCheckBox *ByDatTick() const { return m_byDat; }
    QCheckBox *WithoutSpravkaTick() const { return m_withoutSpravka; }
    QCheckBox *OnlyLinkedTick() const { return m_onlyLinked; }
    // Whether the grouping list holds a ticked item of book position n.
    bool GroupsBy(int position) const;

    // The settings are written when the form closes; a folder that cannot be
    // made keeps it open.
    void done(int result) override;

private:
    void RebuildGrouping();
    // The period start of the entry period holding the report's start, 0 when none.
    TDateTime EntryPeriodStart() const;

    QListWidget *m_grouping;
    QCheckBox *m_visibleDt;
    QCheckBox *m_visibleKt;
    QCheckBox *m_byDat;
    QCheckBox *m_withoutSpravka;
    QCheckBox *m_onlyLinked;
};

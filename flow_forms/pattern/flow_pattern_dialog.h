#pragma once

// The dialog of one process pattern: its name, note and user group above the
// drawn scheme. The scheme is only shown here; a double click opens the
// scheme editor, and OK stores the pattern objects and links made from it.

#include "form_base_db.h"

class TFlowChart;
class TqrbcxDBButtonEdit;
class TqrbcxDBEdit;
class TpdFlowPattern;

class TFormFlowPatternDlg : public TFormBaseDB
{
    Q_OBJECT
    FORM_CLASS(TFormFlowPatternDlg, TFormBaseDB)

public:
    explicit TFormFlowPatternDlg(QWidget *owner = nullptr);

    static QString GetPackageName() { return QStringLiteral("flow_.bpl"); }
    static QString GetRevision() { return TFormBaseDB::GetRevision() + QStringLiteral("$Revision:1.0$"); }

    TpdFlowPattern *Pattern() const;
    TFlowChart *FlowChart() const { return m_chart; }

    // The stored chart into the scheme; an unreadable one shows empty.
    void OpenEditing() override;
    // The pattern objects and links of the scheme, then the base's save.
    bool ApplyChanges() override;

    // "Доступен для": a user group from book No. 6060 by "Name".
    void PickUserGroup();
    // The scheme editor under "Бизнес процесс"; confirmed, the pattern is modified.
    void EditChart();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    TFlowChart *m_chart = nullptr;
    TqrbcxDBButtonEdit *m_userGroup = nullptr;
};

// Registers the dialog.
void RegisterPatternDialog();

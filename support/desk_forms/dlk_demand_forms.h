#pragma once

// The demands journal "Заявки" and the demand dialog "Заявка": the head in
// its groups (the demand, the client's side, the performers, the planned and
// actual execution), the text of the demand and its work lines on two pages.

#include "journal/flow_card.h"
#include "journal/flow_journal.h"

class QComboBox;
class QGroupBox;
class QTabWidget;
class TpdDlkDemandDoc;
class TqrbDBButtonEdit;

class TFormDlkDemandDoc : public TFormFlowcxDoc2
{
    Q_OBJECT
    FORM_CLASS(TFormDlkDemandDoc, TFormFlowcxDoc2)

public:
    explicit TFormDlkDemandDoc(QWidget *owner = nullptr);
    static int GetTreeID() { return 19005; }
    static QString GetPackageName() { return QStringLiteral("dlk_.bpl"); }
    static QString GetRevision() { return TFormFlowcxDoc2::GetRevision() + QStringLiteral("$Revision:1.0$"); }

protected:
    class TBehaviour;
    std::unique_ptr<TListBehaviour> CreateBehaviour() override;
};

class TFormDlkDemandDocDlg : public TFormFlowCxDocNumDatDlg
{
    Q_OBJECT
    FORM_CLASS(TFormDlkDemandDocDlg, TFormFlowCxDocNumDatDlg)

public:
    explicit TFormDlkDemandDocDlg(QWidget *owner = nullptr);
    static QString GetPackageName() { return QStringLiteral("dlk_.bpl"); }
    static QString GetRevision() { return TFormFlowCxDocNumDatDlg::GetRevision() + QStringLiteral("$Revision:1.4$"); }

    TpdDlkDemandDoc *Demand() const;
    // Moves the number and date into "Заявка", fills the drop-downs and the
    // lines' look-ups from the demand.
    void OpenEditing() override;

    QComboBox *PriorityEdit() const { return m_priority; }
    QComboBox *StateEdit() const { return m_state; }
    QComboBox *PartitionEdit() const { return m_partition; }
    TqrbDBButtonEdit *ClientEmployeeEdit() const { return m_clientEmployee; }
    TqrbDBButtonEdit *DepartmentEdit() const { return m_department; }
    QTabWidget *Pages() const { return m_pages; }
    QGroupBox *DemandGroup() const { return m_demandGroup; }

    // A name typed into a reference editor: the record of book bookNum found
    // by list listNum for the value goes into the target field (several
    // found: the user picks; none: the field stays as it was).
    void ReferenceTyped(TqrbDBButtonEdit *edit, int bookNum, int listNum, const QVariant &value,
                        const QString &targetField);

    // The client employee's picker: the demand's department's employees
    // (list 1) when it has one, else all.
    void PrepareClientEmployeePick();

protected:
    void FormShow() override;

private:
    QComboBox *AddPictureCombo(const QString &caption, const QString &field);
    void FillPictureCombo(QComboBox *combo, TPDList *rows, const QString &field);
    // The lines' bands and columns, with the look-ups of the types of work
    // and of the own organisation's employees on the demand's date.
    void BuildLineColumns();

    QGroupBox *m_demandGroup = nullptr;
    QComboBox *m_priority = nullptr;
    QComboBox *m_state = nullptr;
    QComboBox *m_partition = nullptr;
    TqrbDBButtonEdit *m_department = nullptr;
    TqrbDBButtonEdit *m_clientEmployee = nullptr;
    QTabWidget *m_pages = nullptr;
    bool m_moved = false;
};

// The journal, the dialog and the journal's node, process and numbering in
// a new database.
void RegisterDlkDemandForms();

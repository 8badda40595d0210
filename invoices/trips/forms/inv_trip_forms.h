#pragma once

// The card of a business-trip certificate ("Командировочное удостоверение")
// and its printed form.

#include "form_base_db.h"
#include "print/inv_print_forms.h"

class QLineEdit;
class QPushButton;
class TpdFinKomandirovkaDoc;
class TqrbDBButtonEdit;

class TFormFinKomandirovkaDocDlg : public TFormBaseDB
{
    Q_OBJECT
    FORM_CLASS(TFormFinKomandirovkaDocDlg, TFormBaseDB)

public:
    explicit TFormFinKomandirovkaDocDlg(QWidget *owner = nullptr);
    static QString GetPackageName() { return QStringLiteral("fin_ent_.bpl"); }
    static QString GetRevision() { return TFormBaseDB::GetRevision() + QStringLiteral("$Revision:1.0$"); }

    TpdFinKomandirovkaDoc *Trip() const;
    void OpenEditing() override;
    // The number unique within the process's sequence, then saved.
    bool ApplyChanges() override;

    // The days field changed: empty or 0 is 1; the end follows. A text that
    // is no integer changes nothing.
    void DaysChanged(const QString &text);
    // The end date changed: the days field follows.
    void EndChanged();
    // Leaving the employee: his post by its name (a name no post has stops
    // silently), the subdivision and post then read-only.
    void EmployeeLeft();
    // Delete or Backspace in the post without an employee clears the post.
    void ClearPost();
    // "Печать": saved first outside view mode, then printed.
    void PrintTrip();
    // A typed name of a field resolved in its book.
    void NameTyped(const QString &field, const QString &text);

    QLineEdit *DaysEdit() const { return m_days; }
    QPushButton *PrintButton() const { return m_print; }
    QWidget *PdrEdit() const;
    QWidget *PostEdit() const;

protected:
    bool ControlKey(QKeyEvent *event) override;

private:
    void ShowTripHead();
    void SaveKeepingModified();
    void UpdateStaffLock();

    QLineEdit *m_days = nullptr;
    QPushButton *m_print = nullptr;
    bool m_syncing = false;
};

class TFormRepFinKomandirovka : public TFormInvoicePrintBase
{
    Q_OBJECT
    REPORT_FORM_CLASS(TFormRepFinKomandirovka, TFormInvoicePrintBase)

public:
    explicit TFormRepFinKomandirovka(QWidget *owner = nullptr);
    static int GetTreeID() { return 12072; }

    const TPDClass *GetPDObjectClass() const override;
    const TPDListClass *GetPDListClass() const override;
    // "GETSROK": the whole days between its two dates, the first not counted.
    bool ReportUserFunction(const TPrintFunctionCall &call, QVariant &value) override;

protected:
    // The detail dataset stays empty: a certificate has no lines.
    void ShowDetails(TPDObject *doc) override;
};

void RegisterTripForms();

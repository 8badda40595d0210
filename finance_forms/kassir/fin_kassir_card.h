#pragma once

// The card "Отчет" of one cashier report: the head (number, date, cashier
// or settlement account by kind, currency, period, own organisation), the
// report's lines (never added or removed by hand) and below them the
// report's money documents, read only. The head is locked once lines
// exist; "Загрузить обороты" rebuilds the lines, "Удалить обороты" drops
// them.

#include "journal/flow_card.h"

class QComboBox;
class QPushButton;
class QTreeWidget;
class TpdFinKassirDoc;

class TFormFinKassirDocDlg : public TFormFlowCxDocNumDatDlg
{
    Q_OBJECT
    FORM_CLASS(TFormFinKassirDocDlg, TFormFlowCxDocNumDatDlg)

public:
    explicit TFormFinKassirDocDlg(QWidget *owner = nullptr);

    static QString GetPackageName() { return QStringLiteral("fin_optional_.bpl"); }
    static QString GetRevision() { return TFormFlowCxDocNumDatDlg::GetRevision() + QStringLiteral("$Revision:1.0$"); }

    TpdFinKassirDoc *Report() const;
    bool LockHeadWhenLinesExist() override { return true; }
    void OpenEditing() override;
    bool ValidateInput() override;

    // A new report: no date, the next number, the own organisation of the
    // user's subdivision (else the common one), kind "касса".
    void GiveNewReportDefaults();
    // Leaving the currency, cashier or account: the period from the next
    // period start when the holder is filled and the period is not formed;
    // a new report takes the next number.
    void HolderLeft();
    // A typed currency code: the currency of that code; false (the focus
    // back in the field) when none has it.
    bool CurrencyTyped(const QString &code);
    // "Загрузить обороты" and "Удалить обороты".
    void LoadTurnover();
    void DeleteTurnover();
    // "Кассир" only for kind 0, "Р/счет" only for kind 1; the kind fixed once
    // lines exist.
    void UpdateKindRows();
    // The lines and the documents shown again.
    void ShowReport();

    QComboBox *KindEdit() const { return m_kind; }
    QWidget *CashierEdit() const { return m_cashier; }
    QWidget *AccountEdit() const { return m_account; }
    QWidget *CurrencyEdit() const { return m_currency; }
    QTreeWidget *DocumentsView() const { return m_documents; }

protected:
    std::unique_ptr<TListBehaviour> CreateBehaviour() override;

private:
    class TLinesBehaviour;
    QWidget *AddBook(const char *name, const QString &caption, const QString &shown, const QString &id, int book);
    bool CanEdit() const;

    QComboBox *m_kind = nullptr;
    QWidget *m_cashier = nullptr;
    QWidget *m_account = nullptr;
    QWidget *m_currency = nullptr;
    QTreeWidget *m_documents = nullptr;
};

void RegisterKassirCard();

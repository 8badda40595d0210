#pragma once

// "Квитанции": a check of one line entered as a currency, a sum and a
// description, printed on the fiscal register as a service cash deposit or
// withdrawal; a withdrawal is refused when the register holds less cash of
// the currency. "Квитанции без чека" books the same operation in the fiscal
// table without printing. The check's only line mirrors the three fields.

#include "form_base_db.h"

class QLabel;
class QLineEdit;
class QPushButton;
class TpdFinCheck;
class TqrbDBButtonEdit;
class TqrbDBEdit;

class TFormFinCheckShortDlg : public TFormBaseDB
{
    Q_OBJECT
    FORM_CLASS(TFormFinCheckShortDlg, TFormBaseDB)

public:
    explicit TFormFinCheckShortDlg(QWidget *owner = nullptr);

    static QString GetPackageName() { return QStringLiteral("fin_.bpl"); }
    static QString GetRevision() { return TFormBaseDB::GetRevision() + QStringLiteral("$Revision:1.9$"); }

    TpdFinCheck *Check() const;

    void OpenEditing() override;
    // The description into the check and the check's one line, then saved.
    bool ApplyChanges() override;

    // "Пробить Чек" (the no-check card: "Провести").
    virtual void btnPrintChkClick();
    // "Копия Чека".
    void btCheckCopyClick();
    // The description button: a reason of book No. 12014 before the text.
    void edRemPayButtonClick();
    // |PSumLine| in words in the pay currency.
    void ShowSumInWords();
    // The editors and the words show the check again.
    void ShowFields();

    TqrbDBButtonEdit *CurrencyEdit() const { return m_currency; }
    TqrbDBEdit *SumEdit() const { return m_sum; }
    QLineEdit *DescriptionEdit() const { return m_description; }
    QLabel *WordsLabel() const { return m_words; }
    QPushButton *PrintButton() const { return m_print; }
    QPushButton *CopyButton() const { return m_copy; }

protected:
    void FormShow() override;
    // Validation and saving before the register is asked; false ends a click.
    bool SaveBeforePrint();
    // The constant AUTO_LOAD_PRINT_CHECK honoured, the check saved, OK.
    void FinishPrinted();

private:
    // Refuses a withdrawal larger than the register's cash of the currency.
    void CheckCashAtHand();

    TqrbDBButtonEdit *m_currency = nullptr;
    TqrbDBEdit *m_sum = nullptr;
    QLineEdit *m_description = nullptr;
    QLabel *m_words = nullptr;
    QPushButton *m_print = nullptr;
    QPushButton *m_copy = nullptr;
};

class TFormFinCheckShortNotCheckDlg : public TFormFinCheckShortDlg
{
    Q_OBJECT
    FORM_CLASS(TFormFinCheckShortNotCheckDlg, TFormFinCheckShortDlg)

public:
    explicit TFormFinCheckShortNotCheckDlg(QWidget *owner = nullptr);

    static QString GetRevision() { return TFormFinCheckShortDlg::GetRevision() + QStringLiteral("$Revision:1.1$"); }

    // "Провести": booked in the fiscal table without a check.
    void btnPrintChkClick() override;
};

#pragma once

// "Фискальная операция": a correction record of a fiscal register entered by
// hand (record type 1), beside the register's and the database's counters of
// the moment. Saving books the amount into the rest of the register and
// currency, so the rest report and the database's counters count it.

#include "form_base_db.h"

class QComboBox;
class QDateTimeEdit;
class QLineEdit;
class QPushButton;
class TpdFiscalOperations;

class TFormFiscalOperationsDlg : public TFormBaseDB
{
    Q_OBJECT
    FORM_CLASS(TFormFiscalOperationsDlg, TFormBaseDB)

public:
    explicit TFormFiscalOperationsDlg(QWidget *owner = nullptr);
    static QString GetPackageName() { return QStringLiteral("fin_.bpl"); }
    static QString GetRevision() { return TFormBaseDB::GetRevision() + QStringLiteral("$Revision:1.3$"); }

    // The working copy of the operation.
    TpdFiscalOperations *Operation() const;

    void OpenEditing() override;
    bool ValidateInput() override;
    bool ApplyChanges() override;

    // The rate on the record's date and the national value, from the chosen
    // currency; nothing when that currency or the national one is unknown.
    void RecalcCourse();
    // "Квитанция": the check the operation was booked for.
    void ShowCheck();

    QComboBox *RegisterCombo() const { return m_register; }
    QComboBox *CurrencyCombo() const { return m_currency; }
    QComboBox *TypeOplCombo() const { return m_typeOpl; }
    QComboBox *TypeOperCombo() const { return m_typeOper; }
    QLineEdit *SummEdit() const { return m_summ; }
    QLineEdit *CourseEdit() const { return m_course; }
    QLineEdit *SummNdeEdit() const { return m_summNde; }
    QDateTimeEdit *DateEdit() const { return m_date; }
    // "По данным ФР" and "По данным СКС": counters 1 and 2 of each.
    QLineEdit *CounterEdit(int index) const { return m_counters[index]; }
    QPushButton *CheckButton() const { return m_check; }

private:
    void FillCombos();
    void ShowFields();
    double TypedSumm() const;

    QComboBox *m_register = nullptr;
    QComboBox *m_currency = nullptr;
    QComboBox *m_typeOpl = nullptr;
    QComboBox *m_typeOper = nullptr;
    QLineEdit *m_summ = nullptr;
    QLineEdit *m_course = nullptr;
    QLineEdit *m_summNde = nullptr;
    QDateTimeEdit *m_date = nullptr;
    QLineEdit *m_counters[4] = {};
    QPushButton *m_check = nullptr;
    bool m_showing = false;
};

// The dialog in the form registry; safe to call again.
void RegisterFiscalOperationsDlg();

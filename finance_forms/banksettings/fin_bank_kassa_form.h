#pragma once

// "Настройка Банк/Касса": the stored money rests of the banks and cash
// desks. It shows the date of the last computed rests, computes new rests
// at a later date and deletes the last ones, each in a transaction of its
// own. Other stores of rests (the inventory's) reuse the form through its
// three rest operations.

#include "form_base.h"

class QLabel;
class QPushButton;
class TqrbDBDateEdit;

class TFormConstBankKassa : public TFormBaseFMdi
{
    Q_OBJECT
    FORM_CLASS(TFormConstBankKassa, TFormBaseFMdi)

public:
    explicit TFormConstBankKassa(QWidget *owner = nullptr);
    static int GetTreeID() { return 12042; }
    static QString GetPackageName() { return QStringLiteral("fin_.bpl"); }
    static QString GetRevision() { return TFormBaseFMdi::GetRevision() + QStringLiteral("$Revision:1.0$"); }

    // The date of the last computed rests as last read; 0 for none.
    TDateTime LastDate() const { return m_lastDate; }
    TqrbDBDateEdit *DateEdit() const { return m_date; }
    QPushButton *NewButton() const { return m_new; }
    QPushButton *DeleteButton() const { return m_delete; }

    // Reads the last date and sets the controls by it.
    void RefreshState();
    // "Расчитать новые остатки" and "Удаление последних остатков".
    void NewClick();
    void DeleteClick();

protected:
    // A settings form of other rests: its caption and label.
    TFormConstBankKassa(QWidget *owner, const QString &caption, const QString &label);
    void FormShow() override;
    // The rests the form keeps: the last date (0 for none), computing them
    // at a date and deleting them from a date, in the form's transaction.
    virtual TDateTime ReadLastRestDate(TDMSession *session);
    virtual void ComputeRestsAt(TDMSession *session, TDateTime date);
    virtual void DeleteRestsFrom(TDMSession *session, TDateTime date);

private:
    TDMSession *Session() const;
    // The date in the editor; 0 while its text is no whole date.
    TDateTime EnteredDate() const;
    void UpdateNewButton();

    QLabel *m_label = nullptr;
    TqrbDBDateEdit *m_date = nullptr;
    QPushButton *m_new = nullptr;
    QPushButton *m_delete = nullptr;
    TDateTime m_lastDate;
};

void RegisterBankKassaForm();

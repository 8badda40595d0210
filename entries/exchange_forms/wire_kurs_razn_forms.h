#pragma once

// The exchange-difference documents of the entries on screen: their journal,
// the calculation dialog and the two frames in which the currencies and the
// accounts to revalue are picked (the balance carry-over dialog uses the same
// frames).

#include "frames/frame_base_cx_grid.h"
#include "journal/flow_card.h"
#include "journal/flow_journal.h"

class QButtonGroup;
class QGroupBox;
class QPushButton;
class QRadioButton;
class TpdWireKursRaznDoc;

// The rows of one sublist of a document: an insert picks several items of a
// reference book that the sublist does not hold yet and appends a row for
// each.
class TFrameWireKursRaznRows : public TFrameBasecxGrid
{
    Q_OBJECT

public:
    explicit TFrameWireKursRaznRows(QWidget *owner = nullptr);

    // The document whose sublist is shown (not owned).
    TpdWireKursRaznDoc *Doc = nullptr;

    // The filter text naming the items the document's sublist already holds.
    QString ExclusionText() const;
    // Settings from the folder, then the document's rows.
    void ShowDocument(TpdWireKursRaznDoc *doc, const QString &folder);
    // The sublist shown again.
    void ShowRows();
    void aInsertExecute();

protected:
    virtual QString SublistTable() const = 0;
    virtual QString ItemColumn() const = 0;
    virtual int BookNum() const = 0;
    virtual int BookListNumber() const = 0;
    virtual TPDList *Sublist() const = 0;
    virtual void AppendRow(TObjectID itemId) = 0;
};

class TFrameWireKursRaznCur : public TFrameWireKursRaznRows
{
    Q_OBJECT

public:
    explicit TFrameWireKursRaznCur(QWidget *owner = nullptr);
    const TPDClass *GetPDObjectClass() const override;

protected:
    QString SublistTable() const override { return QStringLiteral("fin_kurs_razn_doc_curr"); }
    QString ItemColumn() const override { return QStringLiteral("currency_id"); }
    int BookNum() const override { return 6009; }
    int BookListNumber() const override { return 1; }
    TPDList *Sublist() const override;
    void AppendRow(TObjectID itemId) override;
};

class TFrameWireKursRaznAccount : public TFrameWireKursRaznRows
{
    Q_OBJECT

public:
    explicit TFrameWireKursRaznAccount(QWidget *owner = nullptr);
    const TPDClass *GetPDObjectClass() const override;

protected:
    QString SublistTable() const override { return QStringLiteral("fin_kurs_razn_doc_account"); }
    QString ItemColumn() const override { return QStringLiteral("balance_article_id"); }
    int BookNum() const override { return 12002; }
    int BookListNumber() const override { return 7; }
    TPDList *Sublist() const override;
    void AppendRow(TObjectID itemId) override;
};

class TFormWireKursRaznDoc : public TFormFlowcxDoc2
{
    Q_OBJECT
    FORM_CLASS(TFormWireKursRaznDoc, TFormFlowcxDoc2)

public:
    explicit TFormWireKursRaznDoc(QWidget *owner = nullptr);
    static int GetTreeID() { return 12027; }
    static QString GetPackageName() { return QStringLiteral("wire_.bpl"); }

protected:
    class TBehaviour;
    std::unique_ptr<TListBehaviour> CreateBehaviour() override;
    // The entries of these documents come from closing them only.
    void FormShow() override;
    // This table names its process column apart.
    QString ProcessColumn() const override { return QStringLiteral("flow_proces_in_id"); }
};

// The choice of "Все" or "Список" over a frame, in a group of its own.
struct TWireKursRaznChoice
{
    QGroupBox *Group = nullptr;
    QButtonGroup *Buttons = nullptr;
    QRadioButton *All = nullptr;
    QRadioButton *List = nullptr;
};

class TFormWireKursRaznDocDlg : public TFormFlowCxDocNumDatDlg
{
    Q_OBJECT
    FORM_CLASS(TFormWireKursRaznDocDlg, TFormFlowCxDocNumDatDlg)

public:
    explicit TFormWireKursRaznDocDlg(QWidget *owner = nullptr);
    static QString GetPackageName() { return QStringLiteral("wire_.bpl"); }
    static QString GetRevision() { return QStringLiteral("6"); }

    TpdWireKursRaznDoc *Doc() const;
    void OpenEditing() override;
    // The number unique in its sequence, then the checks and updates of kind 1.
    bool ValidateInput() override;
    // The accounts' codes in "AccInfo", then the saving.
    bool ApplyChanges() override;

    // "Все" chosen in a group: the sublist replaced by every item.
    void CurrencyChoiceClick();
    void AccountChoiceClick();
    // "На дату" changed.
    void DatAccountChanged();
    // "Расчитать", "Очистить", "Старый".
    void BtnReCalcClick();
    void BtnClearClick();
    void BtnCalcClick();
    // A frame's delete, then the document modified.
    void FrameDelete(TFrameWireKursRaznRows *frame);
    // The currencies, accounts and "На дату" frozen while lines exist.
    void FreezeChoice(bool frozen);
    bool HasLines();

    TFrameWireKursRaznCur *CurrencyFrame() const { return m_currencies; }
    TFrameWireKursRaznAccount *AccountFrame() const { return m_accounts; }
    const TWireKursRaznChoice &CurrencyChoice() const { return m_currencyChoice; }
    const TWireKursRaznChoice &AccountChoice() const { return m_accountChoice; }
    QPushButton *ReCalcButton() const { return m_reCalc; }
    QPushButton *ClearButton() const { return m_clear; }
    QPushButton *OldCalcButton() const { return m_calc; }
    QWidget *DatAccountEdit() const { return m_datAccount; }

private:
    void ClearLines(bool refresh);
    void AfterCalculation();
    void ShowLines();

    TFrameWireKursRaznCur *m_currencies = nullptr;
    TFrameWireKursRaznAccount *m_accounts = nullptr;
    TWireKursRaznChoice m_currencyChoice;
    TWireKursRaznChoice m_accountChoice;
    QPushButton *m_reCalc = nullptr;
    QPushButton *m_clear = nullptr;
    QPushButton *m_calc = nullptr;
    QWidget *m_datAccount = nullptr;
    bool m_handlersAttached = false;
};

void RegisterWireKursRaznForms();
void UnregisterWireKursRaznForms();

#pragma once

// "Расчетный лист": one payable item (an accrual, a debt) with the money
// documents that pay it. The sheet works on the item itself; every row is a
// money document of the item's money process, stored as it is posted:
// closed, with one line that takes the item's side of the payment and the
// item's identifier in DocIDPay. A cash row that leaves the cash desk below
// zero may be taken back: the row's saving is undone and the row stays in
// editing.

#include "form_head_db_grid.h"

#include "fw_ptr.h"

#include <memory>

class QLabel;
class QLineEdit;
class TpdFinMoneyDoc2;
class TpdFinMoneyDoc2List;
class TpdFinMoneyDocPay;
class TpdFinProcessIn;

class TFormFinDocPayDlg : public TFormBaseDBGridDlg
{
    Q_OBJECT
    FORM_CLASS(TFormFinDocPayDlg, TFormBaseDBGridDlg)

public:
    explicit TFormFinDocPayDlg(QWidget *owner = nullptr);
    ~TFormFinDocPayDlg() override;

    static QString GetPackageName() { return QStringLiteral("fin_.bpl"); }
    static QString GetRevision() { return TFormBaseDBGridDlg::GetRevision() + QStringLiteral("$Revision:1.0$"); }
    static const QString NegativeCashQuestion;

    TpdFinMoneyDocPay *Item() const;
    // The money document of the current row.
    TpdFinMoneyDoc2 *CurrentDoc() const;
    // The item's money process as loaded on opening, and its document class.
    TpdFinProcessIn *MoneyProcess() const { return m_process.get(); }
    const TPDClass *DocClass() const { return m_docClass; }

    bool EditsObjectItself() const override { return true; }
    // The item, its process and the documents paying it.
    void OpenEditing() override;
    // Every row was stored as it was posted.
    bool ApplyChanges() override { return true; }

    // A new row: the defaults of a payment of the item.
    void InitNewRow(TpdFinMoneyDoc2 *doc);
    // A row being posted: saved, then made the item's closed, allocated
    // document. Yes to the negative-cash question undoes what the row
    // stored and keeps the row in editing (the silent abort); a failure
    // undoes it as well and is raised. A stored row makes a later Cancel
    // of the sheet report that it saved.
    void PostRow(TpdFinMoneyDoc2 *doc);
    // A row about to be deleted lets go of the item and is re-opened.
    void ReleaseRow(TpdFinMoneyDoc2 *doc);
    // The head's texts from the item.
    void ShowItem();

    QLabel *MessageLabel() const { return m_message; }
    QLineEdit *HeadEdit(const QString &name) const;
    int CurrencyColumn() const { return m_currencyColumn; }
    int TypeOplColumn() const { return m_typeOplColumn; }

protected:
    class TBehaviour;
    std::unique_ptr<TListBehaviour> CreateBehaviour() override;

private:
    // The rows of the item's documents, shown in the grid.
    void LoadDocuments();
    // Steps after the row's own saving; true when the user chose to go back.
    bool AllocateRow(TpdFinMoneyDoc2 *doc);
    // The document as it was before the post: its fields, identifier and
    // lines as stored.
    void RestoreRow(TpdFinMoneyDoc2 *doc, TPDObject *before, TObjectID id);
    QLineEdit *AddHeadEdit(const QString &name, const QString &path);

    TFWPtr<TpdFinProcessIn> m_process;
    const TPDClass *m_docClass = nullptr;
    TFWPtr<TpdFinMoneyDoc2List> m_docs;
    QList<QPair<QLineEdit *, QString>> m_headEdits;
    QLabel *m_message = nullptr;
    int m_currencyColumn = -1;
    int m_typeOplColumn = -1;
};

void RegisterFinDocPayDlg();

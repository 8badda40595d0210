#pragma once

// The dialogs of a posting by technology card and of a production order.
// The produced lines are entered on the left, each naming a technology
// card; "Сформировать списание МЦ" expands them into the material lines on
// the right, taken from the source holder's lots, posts everything and
// prices the products. The material lines of the current produced line are
// drawn on lime. The production order's dialog shows the work order's work
// lines on a tab of their own and makes the produced lines from them.

#include "form_head_db_grid.h"
#include "frames/frame_base_grid.h"
#include "fw_ptr.h"
#include "inventory_schema.h"

#include <QPointer>

class QCheckBox;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QTabWidget;
class TpdFinEntOrder;
class TpdTmcDocDetail;
class TpdTmcDocOutPosting;
class TpdTmcDocOutPostingOrder;
class TqrbDBButtonEdit;
class TqrbDBEdit;

// The material lines of a posting, read-only.
class TFramePosting : public TFrameBaseGrid
{
    Q_OBJECT

public:
    explicit TFramePosting(QWidget *parent = nullptr);
    // The lines derived from this produced line are drawn on lime.
    void SetCurrentProduced(TObjectID lineId) { m_current = lineId; }
    TObjectID CurrentProduced() const { return m_current; }
    // The background of a row: lime for the current produced line's
    // materials, none otherwise.
    QColor RowBackground(int row) const;

private:
    TObjectID m_current;
};

// The work lines of a production order's work order.
class TFrameTmcOrderWorkLines : public TFrameBaseGrid
{
    Q_OBJECT

public:
    explicit TFrameTmcOrderWorkLines(QWidget *parent = nullptr);
};

class TFormTmcDocDlgPosting : public TFormBaseDBGridDlg
{
    Q_OBJECT
    FORM_CLASS(TFormTmcDocDlgPosting, TFormBaseDBGridDlg)

public:
    explicit TFormTmcDocDlgPosting(QWidget *owner = nullptr);

    static QString GetPackageName() { return QString::fromLatin1(InventoryPackage); }
    static QString GetRevision() { return TFormBaseDBGridDlg::GetRevision() + QStringLiteral("$Revision:1.0$"); }

    // --- the dialog's own virtual operation ---
    // The date the lots are looked up at: the invoice's date.
    virtual TDateTime GetPostingDate();

    TpdTmcDocOutPosting *PostingDoc() const;
    TpdTmcDocDetail *CurrentLine() const;
    TFramePosting *Materials() const { return m_materials; }
    QPushButton *CreateButton() const { return m_create; }
    QCheckBox *XBox() const { return m_x; }
    QLineEdit *InvoiceEdit() const { return m_invoice; }

    // A new document's number, date and "F" marks; both grids bound.
    void OpenEditing() override;
    bool ApplyChanges() override;
    bool IsModified() const override;

    // "Сформировать списание МЦ".
    void CreateWriteOffExecute();
    // The produced item's button: a card of list 13017.
    void PickCard();
    // The invoice button: book 18008, the produced lines made from it.
    void PickInvoice();
    // Both grids read again from the document.
    void BindLines();
    // The hidden "X" box shown or hidden (Ctrl+Alt+P).
    void ToggleXExecute();

    class TBehaviour;

protected:
    std::unique_ptr<TListBehaviour> CreateBehaviour() override;
    // The head's names read again (the invoice's number).
    virtual void RefreshHead();
    QGroupBox *AddGroup(const QString &name, const QString &caption);
    TqrbDBButtonEdit *AddBookRow(QWidget *group, const QString &name, const QString &caption, const QString &shown,
                                 const QString &idField, int bookNum);
    TqrbDBEdit *AddTextRow(QWidget *group, const QString &name, const QString &caption, const QString &field);
    QWidget *HeadPanel() const { return m_headPanel; }
    QWidget *LinesPanel() const { return m_linesPanel; }
    QGroupBox *SourceGroup() const { return m_source; }
    QGroupBox *TargetGroup() const { return m_target; }
    QWidget *InvoiceRow() const { return m_invoiceRow; }

private:
    // The grids let go of the document's lines; the current produced line.
    TObjectID DetachLines();
    // The grids show the document's lines read again, on that line.
    void RebindLines(TObjectID current);
    void CheckLinePost();
    void PaintMaterials();

    QWidget *m_headPanel = nullptr;
    QWidget *m_linesPanel = nullptr;
    QGroupBox *m_source = nullptr;
    QGroupBox *m_target = nullptr;
    QCheckBox *m_subRepSrc = nullptr;
    QCheckBox *m_subRepTgt = nullptr;
    QCheckBox *m_x = nullptr;
    QWidget *m_invoiceRow = nullptr;
    QLineEdit *m_invoice = nullptr;
    QPushButton *m_invoiceButton = nullptr;
    QPushButton *m_create = nullptr;
    TFramePosting *m_materials = nullptr;
    int m_cardColumn = -1;
    bool m_changed = false;
};

class TFormTmcDocDlgPostingOrder : public TFormTmcDocDlgPosting
{
    Q_OBJECT
    FORM_CLASS(TFormTmcDocDlgPostingOrder, TFormTmcDocDlgPosting)

public:
    explicit TFormTmcDocDlgPostingOrder(QWidget *owner = nullptr);
    ~TFormTmcDocDlgPostingOrder() override;

    // The date the lots are looked up at: the document's DatReg.
    TDateTime GetPostingDate() override;
    TpdTmcDocOutPostingOrder *OrderDoc() const;
    QTabWidget *Pages() const { return m_pages; }
    TFrameTmcOrderWorkLines *WorkLinesFrame() const { return m_workLines; }
    QLineEdit *OrderEdit() const { return m_order; }

    void OpenEditing() override;
    // The remark stays editable on a closed order.
    bool KeepControlEditable(const QString &controlName) const override;

    // The work-order button: book 12054.
    void PickOrder();
    // The order's work lines read again.
    void LoadWorkLines();
    // Leaving the first tab without produced lines makes them from the work
    // lines and opens the source holder for editing.
    void LeaveOrderPage();
    // A work line saved or deleted: the order's price sum follows.
    void WorkLineChanged();

protected:
    void RefreshHead() override;

private:
    // The source holder is editable only once produced lines exist.
    void ApplySourceLock();
    QTabWidget *m_pages = nullptr;
    TFrameTmcOrderWorkLines *m_workLines = nullptr;
    QLineEdit *m_order = nullptr;
    // The work order whose lines the first tab edits, read afresh each time.
    TFWPtr<TpdFinEntOrder> m_workOrder;
};

// The dialogs in the document-dialog registry; safe to call again.
void RegisterTmcPostingForms();

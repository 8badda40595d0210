#pragma once

// The dialogs of the inventory documents, on the older currency card: a
// head of the two holders, the organisation, the contract and the
// accounting group above the lines grid. The base is the receipt; each kind
// hides or renames what it does not use. Receipts add lines through the
// item picker; the issuing kinds (move, write-off) pick lots of the source
// holder from the stock card file instead, one line per chosen lot. While a
// line is fixed or its lot is used by later documents the holders and the
// currency stay as they are.

#include "journal/flow_card_db.h"

#include "doc/tmc_doc.h"
#include "fw_types.h"
#include "inventory_schema.h"

#include <functional>

class QAction;
class QCheckBox;
class QGroupBox;
class TDataSet;
class TPDListDataset;
class TqrbDBButtonEdit;
class TqrbDBEdit;
class TpdTmcDoc;
class TpdTmcDocDetail;

// The head of an inventory document dialog is laid out alike in both dialog
// generations: titled groups of captioned rows bound to the head record.
// A titled group on the head panel, its rows captioned on the left.
QGroupBox *AddTmcHeadGroup(QWidget *panel, const QString &name, const QString &caption);
// A row showing the head's field `shown`; its button picks `idField` from
// the book (and list) and reads the whole record back.
TqrbDBButtonEdit *AddTmcHeadBookRow(TDataSet *head, QWidget *group, const QString &name, const QString &caption,
                                    const QString &shown, const QString &idField, int bookNum, int listNum = 0);
// A row editing the head's field.
TqrbDBEdit *AddTmcHeadTextRow(TDataSet *head, QWidget *group, const QString &name, const QString &caption,
                              const QString &field);
// A check box row without a caption; clicked gets the box's new state.
QCheckBox *AddTmcHeadCheck(QWidget *group, const QString &name, const QString &caption,
                           const std::function<void(bool)> &clicked);
// The hidden "aX" action (Ctrl+Alt+P) of the dialog, running toggle.
QAction *AddTmcMarkedAction(QWidget *dialog, const std::function<void()> &toggle);
// check runs before each post of a line, after whatever ran there before.
void CheckTmcLineBeforePost(TPDListDataset *lines, const std::function<void()> &check);

class TFormTmcDocInDlg : public TFormFlowDocCurDlg
{
    Q_OBJECT
    FORM_CLASS(TFormTmcDocInDlg, TFormFlowDocCurDlg)

public:
    explicit TFormTmcDocInDlg(QWidget *owner = nullptr);

    static QString GetPackageName() { return QString::fromLatin1(InventoryPackage); }
    static QString GetRevision() { return TFormFlowDocCurDlg::GetRevision() + QStringLiteral("$Revision:1.0$"); }

    // --- virtual operations, in their slot order ---
    // A new document's values: the working date, the national currency and
    // the user's holder on the kind's side.
    virtual void SetDefaults();
    // The document's lines read again into the grid.
    virtual void LoadLines();
    // Refuses deleting a line whose lot later documents use.
    virtual void CheckLineDeletable(TpdTmcDocDetail *line);
    // Refuses a new line while the head lacks what the kind needs.
    virtual void CheckHeadFilled();

    TpdTmcDoc *TmcDoc() const;
    TpdTmcDocDetail *CurrentLine() const;

    void OpenEditing() override;
    bool ApplyChanges() override;
    bool KeepControlEditable(const QString &controlName) const override;

    // The head is fixed while a line is fixed or used later.
    void ApplyHeadLock();
    // Whether any line fixes the head.
    bool HeadLockedByLines();
    // Insert: the kind's way of adding lines.
    virtual void InsertLines();
    // "Добавить списком" (Ctrl+Ins).
    virtual void InsertListExecute();
    // Lots of the source holder chosen in the stock card file, each a line.
    void PickStockLots(int listNumber);
    // Edit on a fixed line tells of the movement and keeps the line closed.
    bool RefuseFixedLineEdit();
    // The hidden "X" (and the move's "Xmov") shown or hidden (Ctrl+Alt+P).
    void ToggleMarkedExecute();
    // The national-currency columns only for a foreign currency.
    void ShowCurrencyColumns();
    // A name typed into a holder's or the organisation's field looked up in
    // its book; the found record is stored on the same side.
    void ResolveTypedName(TqrbDBButtonEdit *edit);
    // The name a head field shows: the referenced record's, empty without one.
    QString ReferenceName(TqrbDBButtonEdit *edit);
    // The financial article of the document's analytics, for new lines.
    TObjectID AnalyticsArticle();

    QGroupBox *Group(const QString &name) const;
    TqrbDBButtonEdit *MolSrcEdit() const { return m_molSrc; }
    TqrbDBButtonEdit *MolTgtEdit() const { return m_molTgt; }
    TqrbDBButtonEdit *PdrSrcEdit() const { return m_pdrSrc; }
    TqrbDBButtonEdit *PdrTgtEdit() const { return m_pdrTgt; }
    TqrbDBButtonEdit *OrgEdit() const { return m_org; }
    QCheckBox *XBox() const { return m_x; }
    // The controls the head lock fixes.
    QList<QWidget *> HeadLockControls() const;

    class TBehaviour;

protected:
    std::unique_ptr<TListBehaviour> CreateBehaviour() override;
    // Which holder a new document takes the user's person into.
    virtual bool DefaultsToSource() const { return false; }
    // Whether lines are lots picked from the card file.
    virtual bool PicksLots() const { return false; }
    virtual int PickListNumber() const { return 12; }
    // The refusal of deleting a used line; empty: no check.
    virtual QString UsedLineText(TpdTmcDocDetail *line) const;
    // After a line is posted.
    virtual void AfterLinePost(TpdTmcDocDetail *line);
    // The calculation mode of new receipt lines.
    virtual int NewLineRedirect() const { return 0; }
    void HideGroup(const QString &name);
    void SetGroupCaption(const QString &name, const QString &caption);
    void ShowColumn(const QString &field, bool visible);
    void SetColumnCaption(const QString &field, const QString &caption);

    QCheckBox *m_xmov = nullptr;

private:
    void BuildHead();
    void BuildLineColumns();
    QGroupBox *AddGroup(const QString &name, const QString &caption);
    TqrbDBButtonEdit *AddBookRow(QWidget *group, const QString &name, const QString &caption, const QString &shown,
                                 const QString &idField, int bookNum, int listNum = 0);
    TqrbDBEdit *AddTextRow(QWidget *group, const QString &name, const QString &caption, const QString &field,
                           bool readOnly = false);
    QCheckBox *AddCheck(QWidget *group, const QString &name, const QString &caption, const QString &field);
    void CheckLinePost();
    void LineButtonClicked(int column);
    void PaintFixedLines();

    QGroupBox *m_accounting = nullptr;
    TqrbDBButtonEdit *m_org = nullptr;
    TqrbDBButtonEdit *m_molSrc = nullptr;
    TqrbDBButtonEdit *m_molTgt = nullptr;
    TqrbDBButtonEdit *m_pdrSrc = nullptr;
    TqrbDBButtonEdit *m_pdrTgt = nullptr;
    TqrbDBEdit *m_datReg = nullptr;
    QCheckBox *m_subRepSrc = nullptr;
    QCheckBox *m_subRepTgt = nullptr;
    QCheckBox *m_x = nullptr;
    QList<QWidget *> m_closedEditable;
    bool m_headLocked = false;
};

class TFormTmcDocInDlg::TBehaviour : public TFormFlowDocCurDlg::TBehaviour
{
public:
    TBehaviour(TFormTmcDocInDlg *owner) : TFormFlowDocCurDlg::TBehaviour(owner), m_card(owner) {}
    void InsertRecord(bool copy) override;
    void EditRecord() override;
    void DeleteRecords() override;

    // The base insert, for the card's own ways of adding lines.
    void PlainInsert() { TFormFlowDocCurDlg::TBehaviour::InsertRecord(false); }

private:
    TFormTmcDocInDlg *m_card;
};

// "Поступление ТМЦ от организации".
class TFormTmcDocInOrgDlg : public TFormTmcDocInDlg
{
    Q_OBJECT
    FORM_CLASS(TFormTmcDocInOrgDlg, TFormTmcDocInDlg)

public:
    explicit TFormTmcDocInOrgDlg(QWidget *owner = nullptr);
    // The lines' payment stays editable on a closed receipt.
    bool KeepControlEditable(const QString &controlName) const override;
};

// "Перемещение ТМЦ": lots of the source holder go to the target holder; the
// document posts after each line.
class TFormTmcDocMoveDlg : public TFormTmcDocInDlg
{
    Q_OBJECT
    FORM_CLASS(TFormTmcDocMoveDlg, TFormTmcDocInDlg)

public:
    explicit TFormTmcDocMoveDlg(QWidget *owner = nullptr);

protected:
    bool DefaultsToSource() const override { return true; }
    bool PicksLots() const override { return true; }
    QString UsedLineText(TpdTmcDocDetail *line) const override;
    void AfterLinePost(TpdTmcDocDetail *line) override;
};

// "Списание ТМЦ": lots of the source holder written off; a line asking more
// than its lot holds is reset to nothing with a warning.
class TFormTmcDocWOffDlg : public TFormTmcDocInDlg
{
    Q_OBJECT
    FORM_CLASS(TFormTmcDocWOffDlg, TFormTmcDocInDlg)

public:
    explicit TFormTmcDocWOffDlg(QWidget *owner = nullptr);

    void SetDefaults() override;
    void OpenEditing() override;
    bool ApplyChanges() override;
    QCheckBox *RoundingBox() const { return m_rounding; }

protected:
    bool DefaultsToSource() const override { return true; }
    bool PicksLots() const override { return true; }
    int PickListNumber() const override;
    QString UsedLineText(TpdTmcDocDetail *) const override { return QString(); }
    void AfterLinePost(TpdTmcDocDetail *line) override;

private:
    QCheckBox *m_rounding = nullptr;
};

// "Внешний приход": new lines computed from their total with VAT inside.
class TFormTmcDocInDlgRedirect : public TFormTmcDocInOrgDlg
{
    Q_OBJECT
    FORM_CLASS(TFormTmcDocInDlgRedirect, TFormTmcDocInOrgDlg)

public:
    explicit TFormTmcDocInDlgRedirect(QWidget *owner = nullptr);

protected:
    int NewLineRedirect() const override { return trFromTotal; }
};

// The external receipt whose new lines take price and VAT from their sum.
class TFormTmcDocInDlgRedirectByr : public TFormTmcDocInDlgRedirect
{
    Q_OBJECT
    FORM_CLASS(TFormTmcDocInDlgRedirectByr, TFormTmcDocInDlgRedirect)

public:
    explicit TFormTmcDocInDlgRedirectByr(QWidget *owner = nullptr);

protected:
    int NewLineRedirect() const override { return trFromSum; }
};

// The receiving half of a move: no VAT and no line article.
class TFormTmcDocInMoveDlg : public TFormTmcDocInDlg
{
    Q_OBJECT
    FORM_CLASS(TFormTmcDocInMoveDlg, TFormTmcDocInDlg)

public:
    explicit TFormTmcDocInMoveDlg(QWidget *owner = nullptr);
};

// "Подотчет": a move of goods given for use, with their wear.
class TFormTmcDocMoveWearDlg : public TFormTmcDocMoveDlg
{
    Q_OBJECT
    FORM_CLASS(TFormTmcDocMoveWearDlg, TFormTmcDocMoveDlg)

public:
    explicit TFormTmcDocMoveWearDlg(QWidget *owner = nullptr);
};

// "Выбытие на организацию": lots of the source holder leave to an organisation.
class TFormTmcDocOutOrgDlg : public TFormTmcDocInDlg
{
    Q_OBJECT
    FORM_CLASS(TFormTmcDocOutOrgDlg, TFormTmcDocInDlg)

public:
    explicit TFormTmcDocOutOrgDlg(QWidget *owner = nullptr);

protected:
    bool DefaultsToSource() const override { return true; }
    bool PicksLots() const override { return true; }
};

// "Переоценка ТМЦ": lots of the source holder with their old price and sum.
// A line keeps no new price, so the dialog offers no new-price columns.
class TFormTmcDocRecalcDlg : public TFormTmcDocInDlg
{
    Q_OBJECT
    FORM_CLASS(TFormTmcDocRecalcDlg, TFormTmcDocInDlg)

public:
    explicit TFormTmcDocRecalcDlg(QWidget *owner = nullptr);

protected:
    bool DefaultsToSource() const override { return true; }
    bool PicksLots() const override { return true; }
};

// The dialogs in the document-dialog registry; safe to call again.
void RegisterTmcDocDialogs();

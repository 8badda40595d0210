#pragma once

// The dialogs of second-generation blank documents: a head with the internal
// number and date, currency and rate, the source and target holders, a note
// and the accounting fields, above the tabs "Линии" (the number ranges of the
// document) and "Пачки" (the packs the document made or issued, read-only).
// Receipts type new ranges and refuse those overlapping stored ones;
// disposals pick the source pack of each line from the blank card file. The
// packs themselves follow the lines in the document's own classes.

#include "fw_ptr.h"
#include "journal/flow_card.h"

#include <QList>

class QGroupBox;
class QLabel;
class QTabWidget;
class TFrameBSOObj;
class TpdBSODocLine;
class TpdBSODocNew;
class TpdBSOObjNewList;
class TqrbDBButtonEdit;
class TqrbDBDateEdit;
class TqrbDBEdit;
class TqrbDBMemo;

class TFormBsoDocDlg : public TFormFlowCxDocCurDlg
{
    Q_OBJECT
    FORM_CLASS(TFormBsoDocDlg, TFormFlowCxDocCurDlg)

public:
    explicit TFormBsoDocDlg(QWidget *owner = nullptr);
    ~TFormBsoDocDlg() override;

    static QString GetPackageName() { return QStringLiteral("bso_new_.bpl"); }
    static QString GetRevision() { return QStringLiteral("$Revision:1.2$"); }
    static const TPDClass *GetPDObjectClass();

    TpdBSODocNew *BsoDocument() const;
    TpdBSODocLine *CurrentLine() const;

    // --- new virtual operations, in their order ---
    // After a line was added: the receipt picks its blank type.
    virtual void FillNewLine();
    // Raises when the holder lines need is missing.
    virtual void CheckHeadHolder();
    // Raises when the current line overlaps stored ranges (receipts).
    virtual void CheckLineNumbers();
    // The packs "Пачки" shows (owned by the caller).
    virtual TpdBSOObjNewList *CreatePackList();

    void OpenEditing() override;
    bool ApplyChanges() override;
    bool KeepControlEditable(const QString &controlName) const override;

    // --- commands ---
    // Insert: the holder check, the line, then FillNewLine.
    void InsertLineExecute();
    // Delete of the current line; "Пачки" again from the lines' packs.
    void DeleteLineExecute();
    // "Удалить все" (Ctrl+Delete) after "Удалить все линии?".
    void DeleteAllExecute();
    // The "Тип" button of a line: a blank type of book 6025.
    void PickLineType();
    // Before a line is posted: numbers, required fields, save preparation.
    void CheckLineBeforePost();
    // Supplier, date, target department and MOL read-only while lines exist.
    void ApplyHeadLock();
    // A typed name of a head field resolved through its book's name search.
    void ResolveTypedName(TqrbDBButtonEdit *edit);
    // Ellipsis buttons of the head.
    void PickOrg(bool target);
    void PickMol(bool target);
    // The picture buttons: the organisation's or the person's card.
    void OpenOrgCard(bool target);
    void OpenMolCard(bool target);

    // --- parts ---
    QTabWidget *Pages() const { return m_pages; }
    TFrameBSOObj *PackFrame() const { return m_packFrame; }
    QAction *DeleteAllItem() const { return m_deleteAll; }
    QGroupBox *DocGroup() const { return m_gbDoc; }
    QGroupBox *TgtGroup() const { return m_gbTgt; }
    QGroupBox *SrcGroup() const { return m_gbSrc; }
    QGroupBox *InfoGroup() const { return m_gbInfo; }
    QGroupBox *EntriesGroup() const { return m_gbEntries; }
    QGroupBox *OrgTgtGroup() const { return m_gbOrgTgt; }
    QGroupBox *ReasonGroup() const { return m_gbReason; }
    TqrbDBEdit *NumRegEdit() const { return m_numReg; }
    TqrbDBDateEdit *DatRegEdit() const { return m_datReg; }
    TqrbDBButtonEdit *OrgSrcEdit() const { return m_orgSrc; }
    TqrbDBButtonEdit *OrgTgtEdit() const { return m_orgTgt; }
    TqrbDBButtonEdit *PdrTgtEdit() const { return m_pdrTgt; }
    TqrbDBButtonEdit *MolTgtEdit() const { return m_molTgt; }
    TqrbDBButtonEdit *PdrSrcEdit() const { return m_pdrSrc; }
    TqrbDBButtonEdit *MolSrcEdit() const { return m_molSrc; }
    QLabel *OrgSrcLabel() const { return m_orgSrcLabel; }

protected:
    void FormShow() override;
    void closeEvent(QCloseEvent *event) override;
    // The disposal dialogs' first save step; nothing here.
    virtual void RunBeforeApply() {}
    // The pack tab shows list (taken over).
    void ShowPacks(TpdBSOObjNewList *list);
    // A column of the lines grid by field (-1 when none).
    int LineColumn(const QString &field) const;
    void SetLineColumn(const QString &field, const QString &caption, bool visible);

    QGroupBox *m_gbReason = nullptr;

private:
    TqrbDBButtonEdit *AddNameEdit(QWidget *parent, const char *name, const QString &field, int book,
                                  const QString &idField);
    void BuildHead();
    void BuildLines();
    void MoveCurrencyIntoDocument();

    QTabWidget *m_pages = nullptr;
    TFrameBSOObj *m_packFrame = nullptr;
    TFWPtr<TpdBSOObjNewList> m_packs;
    QAction *m_deleteAll = nullptr;
    QGroupBox *m_gbDoc = nullptr;
    QGroupBox *m_gbTgt = nullptr;
    QGroupBox *m_gbSrc = nullptr;
    QGroupBox *m_gbInfo = nullptr;
    QGroupBox *m_gbEntries = nullptr;
    QGroupBox *m_gbOrgTgt = nullptr;
    TqrbDBEdit *m_numReg = nullptr;
    TqrbDBDateEdit *m_datReg = nullptr;
    TqrbDBButtonEdit *m_orgSrc = nullptr;
    TqrbDBButtonEdit *m_orgTgt = nullptr;
    TqrbDBButtonEdit *m_pdrTgt = nullptr;
    TqrbDBButtonEdit *m_molTgt = nullptr;
    TqrbDBButtonEdit *m_pdrSrc = nullptr;
    TqrbDBButtonEdit *m_molSrc = nullptr;
    QLabel *m_orgSrcLabel = nullptr;
    QList<QWidget *> m_entryEdits;
};

class TFormBsoDocOrgDlg : public TFormBsoDocDlg
{
    Q_OBJECT
    FORM_CLASS(TFormBsoDocOrgDlg, TFormBsoDocDlg)

public:
    explicit TFormBsoDocOrgDlg(QWidget *owner = nullptr);
    void CheckHeadHolder() override;
};

class TFormBsoDocOutDlg : public TFormBsoDocDlg
{
    Q_OBJECT
    FORM_CLASS(TFormBsoDocOutDlg, TFormBsoDocDlg)

public:
    explicit TFormBsoDocOutDlg(QWidget *owner = nullptr);

    void FillNewLine() override;
    void CheckHeadHolder() override {}
    void CheckLineNumbers() override {}
    TpdBSOObjNewList *CreatePackList() override;
    // Run first when saving; empty in every class of the family.
    virtual void BeforeApplyHook() {}
    // The source pack of the current line from the blank card file, by MOL.
    virtual void PickPack();

protected:
    void RunBeforeApply() override { BeforeApplyHook(); }
    // The card file's pick into the line's BSOObjID: list 2 by (MOL,
    // department, date), or list 3 by (organisation, date).
    void PickPackByMol();
    void PickPackByOrg();
};

class TFormBsoDocMoveDlg : public TFormBsoDocOutDlg
{
    Q_OBJECT
    FORM_CLASS(TFormBsoDocMoveDlg, TFormBsoDocOutDlg)

public:
    explicit TFormBsoDocMoveDlg(QWidget *owner = nullptr);
    TpdBSOObjNewList *CreatePackList() override;
};

class TFormBsoDocMoveOrgDlg : public TFormBsoDocMoveDlg
{
    Q_OBJECT
    FORM_CLASS(TFormBsoDocMoveOrgDlg, TFormBsoDocMoveDlg)

public:
    explicit TFormBsoDocMoveOrgDlg(QWidget *owner = nullptr);
    void CheckHeadHolder() override;
};

// The recipient organisation stays editable here: the "Получил" group shows
// beside the target group, so the inherited check can be met.
class TFormBsoDocMoveOrgMolDlg : public TFormBsoDocMoveOrgDlg
{
    Q_OBJECT
    FORM_CLASS(TFormBsoDocMoveOrgMolDlg, TFormBsoDocMoveOrgDlg)

public:
    explicit TFormBsoDocMoveOrgMolDlg(QWidget *owner = nullptr);
    void PickPack() override { PickPackByOrg(); }
};

class TFormBsoDocOutOrgDlg : public TFormBsoDocOutDlg
{
    Q_OBJECT
    FORM_CLASS(TFormBsoDocOutOrgDlg, TFormBsoDocOutDlg)

public:
    explicit TFormBsoDocOutOrgDlg(QWidget *owner = nullptr);
    void PickPack() override { PickPackByOrg(); }
};

class TFormBsoDocMoveOrgOrgDlg : public TFormBsoDocOutOrgDlg
{
    Q_OBJECT
    FORM_CLASS(TFormBsoDocMoveOrgOrgDlg, TFormBsoDocOutOrgDlg)

public:
    explicit TFormBsoDocMoveOrgOrgDlg(QWidget *owner = nullptr);
};

class TFormBsoDocOutToOrgDlg : public TFormBsoDocOutDlg
{
    Q_OBJECT
    FORM_CLASS(TFormBsoDocOutToOrgDlg, TFormBsoDocOutDlg)

public:
    explicit TFormBsoDocOutToOrgDlg(QWidget *owner = nullptr);
};

class TFormBsoDocOutWithoutNumDlg : public TFormBsoDocOutDlg
{
    Q_OBJECT
    FORM_CLASS(TFormBsoDocOutWithoutNumDlg, TFormBsoDocOutDlg)

public:
    explicit TFormBsoDocOutWithoutNumDlg(QWidget *owner = nullptr);
};

class TFormBsoDocOvervalueDlg : public TFormBsoDocMoveDlg
{
    Q_OBJECT
    FORM_CLASS(TFormBsoDocOvervalueDlg, TFormBsoDocMoveDlg)

public:
    explicit TFormBsoDocOvervalueDlg(QWidget *owner = nullptr);
    // The pick by MOL, then the target from the source and the old price.
    void PickPack() override;
};

// The dialogs in the document-dialog registry with the processes of their
// journal's node in a new database, and out of the registry again.
void RegisterBsoNewForms();
void UnregisterBsoNewForms();

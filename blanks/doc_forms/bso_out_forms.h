#pragma once

// The disposal dialogs of first-generation blanks: internal movement,
// movement to, from and between organisations, write-offs from a department
// or an organisation and the write-off by typed numbers. A disposal never
// types packs: the user chooses packs the source holds and splits them; the
// grid shows the parts the document issues.

#include "doc_forms/bso_head_edits.h"
#include "form_head_db_grid.h"

class QGroupBox;
class QLabel;
class QPushButton;
class TpdBSODocOut;
class TpdBSOObj;
class TqrbDBButtonEdit;
class TqrbDBEdit;

class TFormOutDetails : public TFormBaseGridDetails
{
    Q_OBJECT
    FORM_CLASS(TFormOutDetails, TFormBaseGridDetails)

public:
    explicit TFormOutDetails(QWidget *owner = nullptr);
    static QString GetPackageName() { return QStringLiteral("bso_.bpl"); }
    static QString GetRevision() { return TFormBaseGridDetails::GetRevision() + QStringLiteral("$Revision:1.2$"); }

    TpdBSODocOut *GetDocument() const;
    // The disposal kind the dialog edits (-1 .. -8).
    virtual int Kind() const { return 0; }
    // The source organisation, kept here until the save writes it.
    TObjectID OrgSrcID() const { return m_orgSrcID; }
    // The chooser's list condition for the document as it stands.
    QString PackCondition();

    void OpenEditing() override;
    bool ApplyChanges() override;
    bool ValidateInput() override;

    // --- handlers ---
    // Choosing packs (also the edit command).
    void InsertExecute();
    // Removing the current part after the question.
    void DeleteExecute();
    void refreshExecute();
    void DBGridEnter();
    bool edNumRegValidate();
    void edDatRegExit();
    void edpOrgButtonClick();
    void edpOrgSrcButtonClick();
    void edpReasonButtonClick();
    void btPrintClick();

    QLineEdit *edNumReg = nullptr;
    TBsoDateEdit *edDatReg = nullptr;
    TBsoNameEdit *edpPdrTgtName = nullptr;
    TBsoNameEdit *edpMolTgtName = nullptr;
    TBsoNameEdit *edpPdrSrcName = nullptr;
    TBsoNameEdit *edpMolSrcName = nullptr;
    TBsoNameEdit *edpOrg = nullptr;
    TBsoNameEdit *edpOrgSrc = nullptr;
    TBsoNameEdit *edpReason = nullptr;
    QLabel *lbOrg = nullptr;
    QLabel *lbOrgSrc = nullptr;
    QGroupBox *gbTgt = nullptr;
    QGroupBox *gbSrc = nullptr;
    QPushButton *btPrint = nullptr;
    TBsoPeople People;

    class TBehaviour;

protected:
    std::unique_ptr<TListBehaviour> CreateBehaviour() override;
    void FormShow() override;
    // What the kind shows: the target and source groups, the organisation
    // (with its label), the source organisation (with its label), the reason.
    void ShowHead(bool target, bool source, const QString &orgLabel, const QString &orgSrcLabel, bool reason);
    // The head is complete for the kind.
    std::function<bool()> Complete;

private:
    void FillHead();
    void ReloadParts();

    TObjectID m_orgSrcID;
};

class TFormOutDetailsPdr : public TFormOutDetails
{
    Q_OBJECT
    FORM_CLASS(TFormOutDetailsPdr, TFormOutDetails)

public:
    explicit TFormOutDetailsPdr(QWidget *owner = nullptr);
    static QString GetRevision() { return TFormOutDetails::GetRevision() + QStringLiteral("$Revision:1.0$"); }
    int Kind() const override { return -1; }
};

class TFormOutDetailsOrg : public TFormOutDetails
{
    Q_OBJECT
    FORM_CLASS(TFormOutDetailsOrg, TFormOutDetails)

public:
    explicit TFormOutDetailsOrg(QWidget *owner = nullptr);
    static QString GetRevision() { return TFormOutDetails::GetRevision() + QStringLiteral("$Revision:1.0$"); }
    int Kind() const override { return -2; }
};

class TFormOutDetailsWOffPdr : public TFormOutDetails
{
    Q_OBJECT
    FORM_CLASS(TFormOutDetailsWOffPdr, TFormOutDetails)

public:
    explicit TFormOutDetailsWOffPdr(QWidget *owner = nullptr);
    static QString GetRevision() { return TFormOutDetails::GetRevision() + QStringLiteral("$Revision:1.0$"); }
    int Kind() const override { return -3; }
};

class TFormOutDetailsWOffOrg : public TFormOutDetails
{
    Q_OBJECT
    FORM_CLASS(TFormOutDetailsWOffOrg, TFormOutDetails)

public:
    explicit TFormOutDetailsWOffOrg(QWidget *owner = nullptr);
    static QString GetRevision() { return TFormOutDetails::GetRevision() + QStringLiteral("$Revision:1.0$"); }
    int Kind() const override { return -4; }
};

class TFormOutDetailsPdrOrg : public TFormOutDetails
{
    Q_OBJECT
    FORM_CLASS(TFormOutDetailsPdrOrg, TFormOutDetails)

public:
    explicit TFormOutDetailsPdrOrg(QWidget *owner = nullptr);
    static QString GetRevision() { return TFormOutDetails::GetRevision() + QStringLiteral("$Revision:1.0$"); }
    int Kind() const override { return -8; }
};

// Movement between organisations: a data-bound head with the sending and the
// receiving organisation; saved as kind -8, the parts going to the receiver.
class TFormOutDetailsDop : public TFormBaseGridDetailsDB
{
    Q_OBJECT
    FORM_CLASS(TFormOutDetailsDop, TFormBaseGridDetailsDB)

public:
    explicit TFormOutDetailsDop(QWidget *owner = nullptr);
    static QString GetPackageName() { return QStringLiteral("bso_.bpl"); }
    static QString GetRevision() { return TFormBaseGridDetailsDB::GetRevision() + QStringLiteral("$Revision:1.0$"); }

    TpdBSODocOut *GetDocument() const;
    QString PackCondition();

    void OpenEditing() override;
    bool ApplyChanges() override;

    void InsertExecute();
    void DeleteExecute();
    void DBGridEnter();
    void btPrintClick();

    TqrbDBEdit *edNumReg = nullptr;
    TqrbDBEdit *edDatReg = nullptr;
    TqrbDBButtonEdit *edpOrg = nullptr;
    TqrbDBButtonEdit *edpOrgDop = nullptr;
    QPushButton *btPrint = nullptr;

    class TBehaviour;

protected:
    std::unique_ptr<TListBehaviour> CreateBehaviour() override;
    void FormShow() override;

private:
    void ReloadParts();
};

// Write-off by typed numbers: each row names an airline code and a first and
// last number; posting it finds the free pack holding them and splits it.
class TFormOutWoffByNumDetails : public TFormBaseGridDetails
{
    Q_OBJECT
    FORM_CLASS(TFormOutWoffByNumDetails, TFormBaseGridDetails)

public:
    explicit TFormOutWoffByNumDetails(QWidget *owner = nullptr);
    static QString GetPackageName() { return QStringLiteral("bso_.bpl"); }
    static QString GetRevision() { return TFormBaseGridDetails::GetRevision() + QStringLiteral("$Revision:1.0$"); }

    TpdBSODocOut *GetDocument() const;

    void OpenEditing() override;
    bool ApplyChanges() override;
    bool ValidateInput() override;

    void InsertExecute();
    void DeleteExecute();
    bool edNumRegChange();
    void edDatRegExit();
    void edpReasonButtonClick();
    // The typed row: its pack found and split, or refused (the post stops).
    void FDatasetBeforePost();
    // The range text a typed row adds to the pack it splits: kept ranges of
    // this document first, the new one added when it is not among them.
    static QString CombinedRange(const QString &kept, const QString &added);

    QLineEdit *edNumReg = nullptr;
    TBsoDateEdit *edDatReg = nullptr;
    TBsoNameEdit *edpReason = nullptr;

    class TBehaviour;

protected:
    std::unique_ptr<TListBehaviour> CreateBehaviour() override;

private:
    void BindFields();
    void ReloadParts();

    // A typed row is being looked up (the chooser it opens may post again).
    bool m_lookingUp = false;
};

// The disposal dialogs in the document-dialog registry.
void RegisterBsoOutForms();
void UnregisterBsoOutForms();

#pragma once

// The list forms of own organisations (12086) and of the bank services
// (1244).

#include "form_ref_grid.h"
#include "list/form_base_cx_grid.h"
#include "list/form_base_db_grid.h"

class TpdBankServ;
class TpdMainOrg;

// "Собственные организации": the rows are edited in the grid; every post is
// checked for an organisation that is set and named by no other row.
class TFormMainOrg : public TFormBaseCxGrid
{
    Q_OBJECT
    FORM_CLASS(TFormMainOrg, TFormBaseCxGrid)

public:
    explicit TFormMainOrg(QWidget *owner = nullptr);
    static int GetTreeID() { return 12086; }
    static QString GetPackageName() { return QStringLiteral("sprstd_fin_.bpl"); }
    static QString GetRevision() { return TFormBaseCxGrid::GetRevision() + QStringLiteral("$Revision:1.0$"); }

    // Picks a numbering sequence from its book and stores its name as text in
    // the field; a cancelled pick leaves the field as it was.
    void PickSequenceName(const QString &field);
    TpdMainOrg *CurrentOrg() const;

protected:
    void FormCreate() override;
    void FormShow() override;
};

// "Настройка банка": the bank services, edited in the grid; the bank
// account is chosen among the row's organisation's accounts and sets the
// kind, and a row is checked before it is posted.
class TFormBankService : public TFormBaseCxGridNSI
{
    Q_OBJECT
    FORM_CLASS(TFormBankService, TFormBaseCxGridNSI)

public:
    explicit TFormBankService(QWidget *owner = nullptr);
    static int GetTreeID() { return 1244; }
    static QString GetPackageName() { return QStringLiteral("sprstd_fin_.bpl"); }
    static QString GetRevision() { return TFormBaseCxGridNSI::GetRevision() + QStringLiteral("$Revision:1.2$"); }

    TpdBankServ *CurrentService() const;
    // The bank-account button: refuses without an organisation, sets the
    // kind "Касса", offers the organisation's accounts and sets "Банк" when
    // the row then has an account.
    void PickBankAccount();
    // The checks before a post, in order; each refusal is an exception.
    static void CheckService(TpdBankServ *service);

protected:
    void FormCreate() override;
    void FormShow() override;

private:
    void SetKind(int kind);
};

// "Дополнительные аналитики" of accounting records: a reference-book list
// on the old grid, whose common code check warns about a repeated code.
class TFormFinAnalitica : public TFormBaseNSI
{
    Q_OBJECT
    FORM_CLASS(TFormFinAnalitica, TFormBaseNSI)

public:
    explicit TFormFinAnalitica(QWidget *owner = nullptr);
    static int GetTreeID() { return 12037; }
    static QString GetPackageName() { return QStringLiteral("fin_.bpl"); }
    static QString GetRevision() { return TFormBaseNSI::GetRevision() + QStringLiteral("$Revision:1.0$"); }

protected:
    void FormShow() override;
};

// "Дополнительные аналитики" of documents: a plain list on the old grid
// without the group panel; codes are not checked.
class TFormFinAnalytics : public TFormBaseDBGrid
{
    Q_OBJECT
    FORM_CLASS(TFormFinAnalytics, TFormBaseDBGrid)

public:
    explicit TFormFinAnalytics(QWidget *owner = nullptr);
    static int GetTreeID() { return 12039; }
    static QString GetPackageName() { return QStringLiteral("fin_.bpl"); }
    static QString GetRevision() { return TFormBaseDBGrid::GetRevision() + QStringLiteral("$Revision:1.0$"); }

    // Backspace or Delete on the article column of a row in editing clears
    // the article; true when it did.
    bool ClearArticleKey(int key, int column);

protected:
    void FormShow() override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    int m_articleColumn = -1;
};

// The forms of these books in the form registry; safe to call again.
void RegisterOrgFinanceForms();

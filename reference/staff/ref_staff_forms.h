#pragma once

// The list forms of people, departments, employees, MOLs and non-working
// days, and the filter frames of departments and MOLs.

#include "filter/frame_base_filter.h"
#include "form_ref_grid.h"
#include "list/list_grid_fields.h"

class TDataSet;

class TFormPeople : public TFormBaseCxGridNSI
{
    Q_OBJECT
    FORM_CLASS(TFormPeople, TFormBaseCxGridNSI)

public:
    explicit TFormPeople(QWidget *owner = nullptr);
    static int GetTreeID() { return 6038; }
    static QString GetPackageName() { return QStringLiteral("sprstd_.bpl"); }
    static QString GetRevision() { return TFormBaseCxGridNSI::GetRevision() + QStringLiteral("$Revision:1.1$"); }

    // 1: the people of the organisation of the filter value; 2: the names
    // like element 0 of the filter value in organisation element 1.
    TPDList *CreateNumberedList() override;
    // 2: "CreateLikeName" with the value's elements (name, organisation).
    TPDList *FindByValue(int listNumber, const QVariant &value) override;
    // Asks "<value> не найден. Добавить?"; Yes stores a person of that name
    // in the organisation extraValue and opens it in the dialog: its
    // identifier, whether the dialog was confirmed or not. No gives 0.
    TObjectID AddNotFoundValue(const QVariant &value, const QVariant &extraValue) override;

protected:
    void PrepareNewRecord(TPDObject *object, int mode) override;
};

class TFormPdr : public TFormBaseCxGridNSI
{
    Q_OBJECT
    FORM_CLASS(TFormPdr, TFormBaseCxGridNSI)

public:
    explicit TFormPdr(QWidget *owner = nullptr);
    static int GetTreeID() { return 6002; }
    static QString GetPackageName() { return QStringLiteral("sprstd_.bpl"); }
    static QString GetRevision() { return TFormBaseCxGridNSI::GetRevision() + QStringLiteral("$Revision:1.2$"); }

    // The book's condition and the owners the node's rights let the user see.
    QString GetWhereCondition() override;
    // 9: names like the filter value; 12: a condition given by the program
    // (empty: no rows); 13: "CreateForOpzBonus".
    TPDList *CreateNumberedList() override;
    TPDList *FindByValue(int listNumber, const QVariant &value) override;
    // A department posted with number 0 takes its identifier as number.
    void AfterPostRecord() override;

    int NumColumn() const { return m_numColumn; }
    int FiscalColumn() const { return m_fiscalColumn; }

protected:
    void FormCreate() override;
    void FormShow() override;

private:
    int m_numColumn = -1;
    int m_fiscalColumn = -1;
};

class TFormEmployesq : public TFormBaseCxGridNSI
{
    Q_OBJECT
    FORM_CLASS(TFormEmployesq, TFormBaseCxGridNSI)

public:
    explicit TFormEmployesq(QWidget *owner = nullptr);
    static int GetTreeID() { return 6039; }
    static QString GetPackageName() { return QStringLiteral("sprstd_.bpl"); }
    static QString GetRevision() { return TFormBaseCxGridNSI::GetRevision() + QStringLiteral("$Revision:1.2$"); }

    TPDList *CreateNumberedList() override;
    // 8: "CreateLikeName" with the value; 14: "CreateLikeNameByPdr" with the
    // value's elements (name, department).
    TPDList *FindByValue(int listNumber, const QVariant &value) override;
    // An employee posted without a personnel number takes its identifier.
    void AfterPostRecord() override;

protected:
    void FormCreate() override;
};

class TFormMol : public TFormBaseCxGridNSI
{
    Q_OBJECT
    FORM_CLASS(TFormMol, TFormBaseCxGridNSI)

public:
    explicit TFormMol(QWidget *owner = nullptr);
    static int GetTreeID() { return 6003; }
    static QString GetPackageName() { return QStringLiteral("sprstd_.bpl"); }
    static QString GetRevision() { return TFormBaseCxGridNSI::GetRevision() + QStringLiteral("$Revision:1.3$"); }

    TPDList *CreateNumberedList() override;
    // 9: "CreateLikeName" for MOLs with the value.
    TPDList *FindByValue(int listNumber, const QVariant &value) override;
    // "Добавить": a read-only pick of an employee (book 6039, list 10), then
    // the list is read again.
    void InsertExecute(bool copy = false) override;
    // "Удалить": the base delete, a commit and the list read again.
    void DeleteExecute() override;
};

class TFormEmployesSalaryFrez : public TFormBaseDBGrid
{
    Q_OBJECT
    FORM_CLASS(TFormEmployesSalaryFrez, TFormBaseDBGrid)

public:
    explicit TFormEmployesSalaryFrez(QWidget *owner = nullptr);
    static int GetTreeID() { return 6062; }
    static QString GetPackageName() { return QStringLiteral("sprstd_.bpl"); }
    static QString GetRevision() { return TFormBaseDBGrid::GetRevision() + QStringLiteral("$Revision:1.0$"); }

    const TPDClass *GetPDObjectClass() const override;
    const TPDListClass *GetPDListClass() const override;
    // 1: the periods of the employee of the filter value.
    TPDList *CreateNumberedList() override;

protected:
    void FormCreate() override;
};

// The departments chosen for a report.
class TFramePdrFilter : public TFrameBaseFilter
{
    Q_OBJECT

public:
    explicit TFramePdrFilter(QWidget *parent = nullptr);
    const TPDListClass &GetPDListClass() const override;
    const TPDClass &GetPDObjectClass() const override;
    int GetTreeID() const override { return 6002; }
    QString GetKeyFieldName() const override { return QStringLiteral("pdr_id"); }
};

// The materially responsible persons chosen for a report.
class TFrameMolFilter : public TFrameBaseFilter
{
    Q_OBJECT

public:
    explicit TFrameMolFilter(QWidget *parent = nullptr);
    const TPDListClass &GetPDListClass() const override;
    const TPDClass &GetPDObjectClass() const override;
    int GetTreeID() const override { return 6003; }
    QString GetKeyFieldName() const override { return QStringLiteral("id"); }
};

void RegisterStaffForms();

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

    // 2: "CreateLikeName" with the value's elements (name, organisation).
    TPDList *FindByValue(int listNumber, const QVariant &value) override;
    // Asks "<value> не найден. Добавить?"; Yes stores a person of that name
    // in the organisation extraValue and opens it in the dialog: its
    // identifier, whether the dialog was confirmed or not. No gives 0.
    TObjectID AddNotFoundValue(const QVariant &value, const QVariant &extraValue) override;

protected:
    std::unique_ptr<TListBehaviour> CreateBehaviour() override;
    void PrepareNewRecord(TPDObject *object, int mode) override;

private:
    class TBehaviour;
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

    TPDList *FindByValue(int listNumber, const QVariant &value) override;

    int NumColumn() const { return m_numColumn; }
    int FiscalColumn() const { return m_fiscalColumn; }

protected:
    std::unique_ptr<TListBehaviour> CreateBehaviour() override;
    void FormCreate() override;
    void FormShow() override;

private:
    class TBehaviour;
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

    // 8: "CreateLikeName" with the value; 14: "CreateLikeNameByPdr" with the
    // value's elements (name, department).
    TPDList *FindByValue(int listNumber, const QVariant &value) override;

protected:
    std::unique_ptr<TListBehaviour> CreateBehaviour() override;
    void FormCreate() override;

private:
    class TBehaviour;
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

    // 9: "CreateLikeName" for MOLs with the value.
    TPDList *FindByValue(int listNumber, const QVariant &value) override;

protected:
    std::unique_ptr<TListBehaviour> CreateBehaviour() override;

private:
    class TBehaviour;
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

protected:
    std::unique_ptr<TListBehaviour> CreateBehaviour() override;
    void FormCreate() override;

private:
    class TBehaviour;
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

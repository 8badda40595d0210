#pragma once

// List forms of buildings (6067), carriers (6064), delivery types (6059),
// acquisition purposes (6052), vehicle owners (6058) and the rate setting per
// task (6095), and the building dialog.

#include "form_head_db_grid.h"
#include "form_ref_grid.h"
#include "list/form_base_db_grid.h"
#include "nsi/ref_nsi_dlg.h"

class TFormBuildingDlg : public TFormNsiDlg
{
    Q_OBJECT
    FORM_CLASS(TFormBuildingDlg, TFormNsiDlg)

public:
    explicit TFormBuildingDlg(QWidget *owner = nullptr);
    static int GetTreeID() { return 6067; }
    static QString GetRevision() { return TFormBaseDB::GetRevision() + QStringLiteral("$Revision:1.1$"); }

    // The city given as parameter to a new building; the country from the city.
    void OpenEditing() override;
    // The link field for administrators; the city choice by the country.
    void AfterOpenEditing() override;
    // "Укажите название" for a name of blanks only.
    bool ValidateInput() override;
    // Leaving the country: the city choice follows it.
    void CountryExit();

private:
    void FilterCities();
};

class TFormBaseBuilding : public TFormBaseCxGridNSI
{
    Q_OBJECT
    FORM_CLASS(TFormBaseBuilding, TFormBaseCxGridNSI)

public:
    explicit TFormBaseBuilding(QWidget *owner = nullptr);
    static int GetTreeID() { return 6067; }
    static QString GetPackageName() { return QStringLiteral("sprstd_.bpl"); }
    static QString GetRevision() { return QStringLiteral("$Revision:1.6$"); }

protected:
    std::unique_ptr<TListBehaviour> CreateBehaviour() override;
    void FormCreate() override;
    // A building added in list 4 belongs to its city.
    void PrepareNewRecord(TPDObject *object, int mode) override;

private:
    class TBehaviour;
};

class TFormCurrier : public TFormBaseDBGrid
{
    Q_OBJECT
    FORM_CLASS(TFormCurrier, TFormBaseDBGrid)

public:
    explicit TFormCurrier(QWidget *owner = nullptr);
    static int GetTreeID() { return 6064; }
    static QString GetPackageName() { return QStringLiteral("sprstd_.bpl"); }
    static QString GetRevision() { return TFormBaseDBGrid::GetRevision() + QStringLiteral("$Revision:1.0$"); }

protected:
    std::unique_ptr<TListBehaviour> CreateBehaviour() override;
    // Backspace or Delete on the vehicle-type or organisation column of a row
    // being edited clears that reference.
    bool ControlKey(QKeyEvent *event) override;

private:
    class TBehaviour;
};

class TFormTypeDostavka : public TFormBaseEQGrid
{
    Q_OBJECT
    FORM_CLASS(TFormTypeDostavka, TFormBaseEQGrid)

public:
    explicit TFormTypeDostavka(QWidget *owner = nullptr);
    static int GetTreeID() { return 6059; }
    static QString GetPackageName() { return QStringLiteral("sprstd_.bpl"); }
    static QString GetRevision() { return TFormBaseEQGrid::GetRevision() + QStringLiteral("$Revision:1.0$"); }
};

class TFormObjectPriobretenia : public TFormBaseCxGridNSI
{
    Q_OBJECT
    FORM_CLASS(TFormObjectPriobretenia, TFormBaseCxGridNSI)

public:
    explicit TFormObjectPriobretenia(QWidget *owner = nullptr);
    static int GetTreeID() { return 6052; }
    static QString GetPackageName() { return QStringLiteral("sprstd_.bpl"); }
    static QString GetRevision() { return TFormBaseCxGridNSI::GetRevision() + QStringLiteral("$Revision:1.1$"); }

protected:
    std::unique_ptr<TListBehaviour> CreateBehaviour() override;

private:
    class TBehaviour;
};

class TFormOwnerAuto : public TFormBaseEQGrid
{
    Q_OBJECT
    FORM_CLASS(TFormOwnerAuto, TFormBaseEQGrid)

public:
    explicit TFormOwnerAuto(QWidget *owner = nullptr);
    static int GetTreeID() { return 6058; }
    static QString GetPackageName() { return QStringLiteral("sprstd_.bpl"); }
    static QString GetRevision() { return TFormBaseEQGrid::GetRevision() + QStringLiteral("$Revision:1.0$"); }

protected:
    std::unique_ptr<TListBehaviour> CreateBehaviour() override;

private:
    class TBehaviour;
};

class TFormCourseTypeTask : public TFormBaseDBGrid
{
    Q_OBJECT
    FORM_CLASS(TFormCourseTypeTask, TFormBaseDBGrid)

public:
    explicit TFormCourseTypeTask(QWidget *owner = nullptr);
    static int GetTreeID() { return 6095; }
    static QString GetPackageName() { return QStringLiteral("sprstd_.bpl"); }
    static QString GetRevision() { return TFormBaseDBGrid::GetRevision() + QStringLiteral("$Revision:1.0$"); }

protected:
    std::unique_ptr<TListBehaviour> CreateBehaviour() override;
    void FormShow() override;

private:
    class TBehaviour;
};

void RegisterTravelForms();

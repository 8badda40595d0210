/*
 * Declares the grid forms of posts, countries and cities. They share TFormBaseCxGridNSI and add
 * two things to it: a behaviour object that picks the query for a list number, and a FindByValue
 * that knows the number of the search by name.
 */
#pragma once

// List forms of posts, countries and cities.

#include "form_ref_grid.h"

class TFormPost : public TFormBaseCxGridNSI
{
    Q_OBJECT
    FORM_CLASS(TFormPost, TFormBaseCxGridNSI)

public:
    explicit TFormPost(QWidget *owner = nullptr);
    static QString GetPackageName() { return QStringLiteral("sprstd_.bpl"); }
    // The dialog TFormPostDlg returns the same number; countries and cities follow the same
    // pattern with theirs.
    static int GetTreeID() { return 6023; }
    static QString GetRevision() { return TFormBaseCxGridNSI::GetRevision() + QStringLiteral("$Revision:1.1$"); }
    // 3: the posts "CreateLikeName" finds for the value.
    TPDList *FindByValue(int listNumber, const QVariant &value) override;

protected:
    std::unique_ptr<TListBehaviour> CreateBehaviour() override;

private:
    // Declared here and defined in the source file. As a nested class it may use the private
    // members of the form.
    class TBehaviour;
};

class TFormCountry : public TFormBaseCxGridNSI
{
    Q_OBJECT
    FORM_CLASS(TFormCountry, TFormBaseCxGridNSI)

public:
    explicit TFormCountry(QWidget *owner = nullptr);
    static QString GetPackageName() { return QStringLiteral("sprstd_.bpl"); }
    static int GetTreeID() { return 6026; }
    static QString GetRevision() { return TFormBaseCxGridNSI::GetRevision() + QStringLiteral("$Revision:1.0$"); }
    // 2: the countries "CreateLikeName" finds for the value.
    TPDList *FindByValue(int listNumber, const QVariant &value) override;

protected:
    std::unique_ptr<TListBehaviour> CreateBehaviour() override;

private:
    class TBehaviour;
    // Called by the behaviour before the rows are loaded, to give the part of the world and
    // location columns their choices.
    void FillPartColumns();
};

class TFormCity : public TFormBaseCxGridNSI
{
    Q_OBJECT
    FORM_CLASS(TFormCity, TFormBaseCxGridNSI)

public:
    explicit TFormCity(QWidget *owner = nullptr);
    static QString GetPackageName() { return QStringLiteral("sprstd_.bpl"); }
    static int GetTreeID() { return 6028; }
    static QString GetRevision() { return TFormBaseCxGridNSI::GetRevision() + QStringLiteral("$Revision:1.0$"); }
    // 2: the cities "CreateLikeName" finds for the value.
    TPDList *FindByValue(int listNumber, const QVariant &value) override;

protected:
    std::unique_ptr<TListBehaviour> CreateBehaviour() override;

private:
    class TBehaviour;
};

void RegisterGeoLists();

#pragma once

// List forms of posts, countries and cities.

#include "ref_nsi_list.h"

class TFormPost : public TFormNsiList
{
    Q_OBJECT
    FORM_CLASS(TFormPost, TFormNsiList)

public:
    explicit TFormPost(QWidget *owner = nullptr);
    static int GetTreeID() { return 6023; }
    static QString GetRevision() { return TFormBaseCxGrid::GetRevision() + QStringLiteral("$Revision:1.1$"); }
    // 2: the filter value as the condition; 3: "CreateLikeName".
    TPDList *CreateNumberedList() override;
};

class TFormCountry : public TFormNsiList
{
    Q_OBJECT
    FORM_CLASS(TFormCountry, TFormNsiList)

public:
    explicit TFormCountry(QWidget *owner = nullptr);
    static int GetTreeID() { return 6026; }
    static QString GetRevision() { return TFormBaseCxGrid::GetRevision() + QStringLiteral("$Revision:1.0$"); }
    // 1: the countries of a calculation document; 2: "CreateLikeName";
    // 10: the filter value as the condition.
    TPDList *CreateNumberedList() override;
    // Duplicates (rows with a link) are shown to administrators only.
    QString GetWhereCondition() override;
    void LoadList() override;

private:
    void FillPartColumns();
};

class TFormCity : public TFormNsiList
{
    Q_OBJECT
    FORM_CLASS(TFormCity, TFormNsiList)

public:
    explicit TFormCity(QWidget *owner = nullptr);
    static int GetTreeID() { return 6028; }
    static QString GetRevision() { return TFormBaseCxGrid::GetRevision() + QStringLiteral("$Revision:1.0$"); }
    // 1: the city of the identifier (all for 0); 2: "CreateLikeName";
    // 3: the cities of the country.
    TPDList *CreateNumberedList() override;
};

void RegisterGeoLists();

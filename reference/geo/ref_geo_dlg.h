/*
 * Declares three record dialogs that share TFormNsiDlg and differ in their rows; the city dialog
 * also overrides OpenEditing to preset the country of a new city.
 */
#pragma once

// Record dialogs of posts, countries and cities.

#include "nsi/ref_nsi_dlg.h"

class TFormPostDlg : public TFormNsiDlg
{
    Q_OBJECT
    FORM_CLASS(TFormPostDlg, TFormNsiDlg)

public:
    explicit TFormPostDlg(QWidget *owner = nullptr);
    // The same number as in the list form TFormPost.
    static int GetTreeID() { return 6023; }
};

class TFormCountryDlg : public TFormNsiDlg
{
    Q_OBJECT
    FORM_CLASS(TFormCountryDlg, TFormNsiDlg)

public:
    explicit TFormCountryDlg(QWidget *owner = nullptr);
    static int GetTreeID() { return 6026; }
};

class TFormCityDlg : public TFormNsiDlg
{
    Q_OBJECT
    FORM_CLASS(TFormCityDlg, TFormNsiDlg)

public:
    explicit TFormCityDlg(QWidget *owner = nullptr);
    static int GetTreeID() { return 6028; }
    static QString GetRevision() { return TFormBaseDB::GetRevision() + QStringLiteral("$Revision:1.0$"); }

    void OpenEditing() override;
};

void RegisterGeoDialogs();

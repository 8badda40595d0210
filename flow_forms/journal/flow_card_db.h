#pragma once

// The older document cards under their own names: the card and the currency
// card made with the DB grid's generation. Their names stay the class names
// that their layouts and registry entries are kept under, and their class
// objects keep the older line of classes (TFormBaseDBGridDlg), by which the
// class browser and the pickers tell a form class's generation.

#include "form_head_db_grid.h"
#include "journal/flow_card.h"

class TFormFlowDocNumDatDlg : public TFormFlowCxDocNumDatDlg
{
    Q_OBJECT
    FORM_CLASS(TFormFlowDocNumDatDlg, TFormBaseDBGridDlg)

public:
    explicit TFormFlowDocNumDatDlg(QWidget *owner = nullptr) : TFormFlowCxDocNumDatDlg(owner, TListGeneration::DBGrid())
    {}

    static QString GetRevision()
    {
        return PlainRevision(TFormBaseDBGridDlg::GetRevision() + QStringLiteral("$Revision:1.3$"));
    }
};

class TFormFlowDocCurDlg : public TFormFlowCxDocCurDlg
{
    Q_OBJECT
    FORM_CLASS(TFormFlowDocCurDlg, TFormFlowDocNumDatDlg)

public:
    explicit TFormFlowDocCurDlg(QWidget *owner = nullptr) : TFormFlowCxDocCurDlg(owner, TListGeneration::DBGrid()) {}

    static QString GetRevision() { return TFormFlowDocNumDatDlg::GetRevision() + QStringLiteral("$Revision:1.1$"); }
};

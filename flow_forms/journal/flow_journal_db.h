#pragma once

// The document journals of the older DB-grid generation under their own
// names: the one journal (flow_journal.h) made with that generation, so the
// registry, the stored layouts and the shell find them as they always did.
// TFormFlowDoc closes and re-opens the selected documents itself;
// TFormFlowDoc2 routes its commands through the operations controller;
// TFormFlowDocNumDat lists dated documents through their numbered list,
// TFormFlowDocCur adds the currency.

#include "form_head_db_grid.h"
#include "journal/flow_journal.h"
#include "list/form_base_db_grid.h"

// Its class object stays under TFormBaseEQGrid's, by which pickers and the
// class browser tell a form class's generation.
class TFormFlowDoc : public TFormFlowcxDoc
{
    Q_OBJECT
    FORM_CLASS(TFormFlowDoc, TFormBaseEQGrid)

public:
    explicit TFormFlowDoc(QWidget *owner = nullptr) : TFormFlowcxDoc(owner, TListGeneration::DBGrid()) {}

    // The revision texts of this generation's list form.
    static QString GetRevision() { return TFormBaseDBGrid::GetRevision(); }
};

class TFormFlowDoc2 : public TFormFlowDoc
{
    Q_OBJECT
    FORM_CLASS(TFormFlowDoc2, TFormFlowDoc)

public:
    explicit TFormFlowDoc2(QWidget *owner = nullptr) : TFormFlowDoc(owner) { RouteThroughController(); }
};

class TFormFlowDocNumDat : public TFormFlowDoc2
{
    Q_OBJECT
    FORM_CLASS(TFormFlowDocNumDat, TFormFlowDoc2)

public:
    explicit TFormFlowDocNumDat(QWidget *owner = nullptr);

    static QString GetRevision();

protected:
    std::unique_ptr<TListBehaviour> CreateBehaviour() override;

private:
    class TBehaviour;
};

class TFormFlowDocCur : public TFormFlowDocNumDat
{
    Q_OBJECT
    FORM_CLASS(TFormFlowDocCur, TFormFlowDocNumDat)

public:
    explicit TFormFlowDocCur(QWidget *owner = nullptr);

    static QString GetRevision() { return TFormFlowDocNumDat::GetRevision() + QStringLiteral("$Revision:1.0$"); }
};

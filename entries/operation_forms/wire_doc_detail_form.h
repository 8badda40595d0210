#pragma once

// The picker of the fields entry formulas may use: list 1 the document
// fields, list 2 the line fields of the process given as filter value, as
// its entry-field settings file lists them.

#include "form_head_db_grid.h"

class TFormWireDocDetail : public TFormBaseEQGrid
{
    Q_OBJECT
    FORM_CLASS(TFormWireDocDetail, TFormBaseEQGrid)

public:
    explicit TFormWireDocDetail(QWidget *owner = nullptr);
    static QString GetPackageName() { return QStringLiteral("wire_.bpl"); }
    static int GetTreeID() { return 1245; }
    static QString GetRevision() { return TFormBaseEQGrid::GetRevision() + QStringLiteral("$Revision:1.0$"); }

    class TBehaviour;

protected:
    std::unique_ptr<TListBehaviour> CreateBehaviour() override;
    // "Значение" shows for list numbers above 2 only.
    void FormShow() override;
};

void RegisterWireDocDetailForm();
void UnregisterWireDocDetailForm();

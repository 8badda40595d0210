#pragma once

// The folder-tree book of received services and works.

#include "form_base_spr.h"

class TFormFinRaboty : public TFormBaseSpr
{
    Q_OBJECT
    FORM_CLASS(TFormFinRaboty, TFormBaseSpr)

public:
    explicit TFormFinRaboty(QWidget *owner = nullptr);
    static QString GetPackageName() { return QStringLiteral("sprstd_fin_.bpl"); }
    static int GetTreeID() { return 12063; }
    static QString GetRevision() { return TFormBaseSpr::GetRevision() + QStringLiteral("$Revision:1.0$"); }

    // The root folder of an empty book gets the code 1.
    bool NumbersNewItems() const override { return true; }

private:
    // A new row takes the next code of its folder.
    void NumberNewRow(TDataSet *data);
};

void RegisterRabotyForms();
// The table and the task-tree node of a new database.
void RegisterRabotySchema();

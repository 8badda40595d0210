#pragma once

// The two list forms of the exchange routing tables: "Экспорт от" (the rows
// an import created, per sending organisation and table) and "Экспорт в"
// (per receiving organisation the number and date of its last export).

#include "list/form_base_db_grid.h"

class TFormSysExportFrom : public TFormBaseDBGrid
{
    Q_OBJECT
    FORM_CLASS(TFormSysExportFrom, TFormBaseDBGrid)

public:
    explicit TFormSysExportFrom(QWidget *owner = nullptr);
    static int GetTreeID() { return 1012; }
    static QString GetPackageName() { return QStringLiteral("flow_.bpl"); }
    static QString GetRevision() { return TFormBaseDBGrid::GetRevision() + QStringLiteral("$Revision:1.0$"); }

protected:
    void FormShow() override;
};

class TFormSysExportTo : public TFormBaseCxGrid
{
    Q_OBJECT
    FORM_CLASS(TFormSysExportTo, TFormBaseCxGrid)

public:
    explicit TFormSysExportTo(QWidget *owner = nullptr);
    static int GetTreeID() { return 1013; }
    static QString GetPackageName() { return QStringLiteral("flow_.bpl"); }
    static QString GetRevision() { return TFormBaseCxGrid::GetRevision() + QStringLiteral("$Revision:1.1$"); }
};

// Registers both form classes and gives a new database their nodes.
void RegisterExportRouteForms();

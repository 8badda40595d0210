/*
 * Builds two grid forms over the export routing records and registers them. Each constructor ties
 * the form's list controller to an object class and a list class, then adds columns that name
 * their data fields. The first form has plain designed columns and a group panel; the second adds
 * its two bands and then places each column in one of them by index. RegisterExportRouteForms
 * registers both classes and one schema script with both tree nodes.
 */
#include "exchange/flow_export_routes.h"

#include "db/db_schema.h"
#include "form_registry.h"
#include "grid/grid_view.h"
#include "list/grid_builders.h"
#include "shell_session.h"
#include "shell_states.h"

namespace {

const QString ExportFromCaption = QStringLiteral("Экспорт от");
const QString ExportToCaption = QStringLiteral("Экспорт в");

// Band positions, not free ids: they must follow the order in which the TFormSysExportTo
// constructor adds its bands.
enum
{
    BandDescription = 0,
    BandOther = 1
};

// Band and kind are set before the column enters the grid, and DesignedColumnTag marks it as a
// designed column.
void AddBandColumn(TGridView *grid, const QString &caption, const QString &field, int band, TGridColumnKind kind)
{
    TGridColumn column;
    column.Caption = caption;
    column.FieldName = field;
    column.Band = band;
    column.Kind = kind;
    column.Tag = DesignedColumnTag;
    grid->AddColumn(column);
}

} // namespace

TFormSysExportFrom::TFormSysExportFrom(QWidget *owner) : TFormBaseDBGrid(owner)
{
    ListController().SetObjectClass(&TpdSysExportFrom::Class());
    ListController().SetListClass(&TpdSysExportFromList::Class());
    setWindowTitle(ExportFromCaption);
    AddDesignedColumn(QStringLiteral("Код организации"), QStringLiteral("OrgKod"));
    AddDesignedColumn(QStringLiteral("Таблица"), QStringLiteral("TableName"));
    AddDesignedColumn(QStringLiteral("ИД внеш"), QStringLiteral("IdTo"));
    AddDesignedColumn(QStringLiteral("ИД внутр"), QStringLiteral("IdFrom"));
    AddDesignedColumn(QStringLiteral("Номер"), QStringLiteral("Num"));
    AddDesignedColumn(QStringLiteral("Дата"), QStringLiteral("Dat"));
    AddDesignedColumn(QStringLiteral("Тип"), QStringLiteral("RecType"));
    Grid()->SetShowGroupPanel(true);
}

void TFormSysExportFrom::FormShow()
{
    // The base class goes first so that the setting below has the last word.
    TFormBaseDBGrid::FormShow();
    // A stored layout of the grid does not hide the group panel.
    Grid()->SetShowGroupPanel(true);
}

TFormSysExportTo::TFormSysExportTo(QWidget *owner) : TFormBaseCxGrid(owner)
{
    ListController().SetObjectClass(&TpdSysExportTo::Class());
    ListController().SetListClass(&TpdSysExportToList::Class());
    setWindowTitle(ExportToCaption);
    // The order here gives the indexes: "Описание" becomes band 0 and "Прочее" band 1, provided
    // the grid starts without bands.
    for (const QString &caption : {QStringLiteral("Описание"), QStringLiteral("Прочее")}) {
        TGridBand band;
        band.Caption = caption;
        Grid()->AddBand(band);
    }
    using K = TGridColumnKind;
    AddBandColumn(Grid(), QStringLiteral("Код организации"), QStringLiteral("OrgKod"), BandDescription, K::Text);
    AddBandColumn(Grid(), QStringLiteral("Номер"), QStringLiteral("Num"), BandDescription, K::Number);
    AddBandColumn(Grid(), QStringLiteral("Дата"), QStringLiteral("Dat"), BandDescription, K::DateTime);
    AddBandColumn(Grid(), QStringLiteral("Владелец"), QStringLiteral("Owner"), BandOther, K::Text);
    AddBandColumn(Grid(), QStringLiteral("Время изменения"), QStringLiteral("ChangeTime"), BandOther, K::DateTime);
}

void RegisterExportRouteForms()
{
    // The lookup by class name keeps a repeated call from registering the form twice.
    if (!FindFormClass(TFormSysExportFrom::Class().ClassName()))
        RegisterFormClass(TFormSysExportFrom::Class(), ExportFromCaption);
    if (!FindFormClass(TFormSysExportTo::Class().ClassName()))
        RegisterFormClass(TFormSysExportTo::Class(), ExportToCaption);
    const QString package = QStringLiteral("flow_.bpl");
    // One script carries both nodes. Form 1012 passes -1012 as the first argument and 1012 as the
    // last two; form 1013 does the same with its own number.
    RegisterSchemaScript(QStringLiteral("flow_forms.routes"), 460,
                         TreeNodeInsertSQL(-TFormSysExportFrom::GetTreeID(), AdministrationFolderID, ExportFromCaption,
                                           package, TFormSysExportFrom::Class().ClassName(),
                                           TFormSysExportFrom::GetTreeID(), TFormSysExportFrom::GetTreeID()) +
                             TreeNodeInsertSQL(-TFormSysExportTo::GetTreeID(), AdministrationFolderID, ExportToCaption,
                                               package, TFormSysExportTo::Class().ClassName(),
                                               TFormSysExportTo::GetTreeID(), TFormSysExportTo::GetTreeID()));
}

/*
 * Builds the grid form of the received-services book and registers the form, its table and its
 * task-tree node. The unit column opens a picker over the units of measure, and a newly inserted
 * row takes its code from the folder it is put in.
 */
#include "nsi/ref_raboty_list.h"

#include "dataset/pd_list_dataset.h"
#include "db/db_schema.h"
#include "form_registry.h"
#include "form_ref_grid.h"
#include "grid/grid_view.h"
#include "nsi/ref_nsi_books.h"
#include "nsi/ref_raboty.h"
#include "units/ref_units.h"
#include "reference_pickers.h"
#include "shell_session.h"

TFormFinRaboty::TFormFinRaboty(QWidget *owner) : TFormBaseSpr(owner)
{
    ListController().SetObjectClass(&TpdRaboty::Class());
    setWindowTitle(QStringLiteral("Полученные услуги"));
    AddDesignedColumn(QStringLiteral("Код"), QStringLiteral("Kod"));
    AddDesignedColumn(QStringLiteral("Сокращение"), QStringLiteral("ShortName"));
    const int unit = AddDesignedColumn(QStringLiteral("Единица изм."), QStringLiteral("EDIZ.NameShort"));
    SetGridColumnKind(Grid(), unit, TGridColumnKind::Button);
    Grid()->SetColumnReadOnly(unit, false, false);
    connect(Grid(), &TGridView::columnButtonClicked, this, [this, unit](int clicked, int) {
        // Clicks on another button column do nothing, nor do clicks in a read-only form.
        if (clicked != unit || IsReadOnly())
            return;
        Guarded([this] {
            PickReferenceValue(GetSession(), ListController().GridDataSet(), TpdEDIZ::GetTreeNodeID(),
                               QStringLiteral("EDIZID"), QStringLiteral("EDIZ.NameShort"), 0, QString(), QString(),
                               false);
        });
    });

    TPDListDataset *data = ListController().Dataset();
    // The handler already on the dataset is kept and runs after the numbering; assigning over it
    // would lose its work, and it now finds the code filled in.
    data->AfterInsert = [this, previous = data->AfterInsert](TDataSet *dataSet) {
        NumberNewRow(dataSet);
        if (previous)
            previous(dataSet);
    };
}

void TFormFinRaboty::NumberNewRow(TDataSet *data)
{
    TField *parent = data->FindField(QStringLiteral("ParentId"));
    TField *kod = data->FindField(QStringLiteral("Kod"));
    if (!parent || !kod)
        return;
    const TObjectID folderID = IDFromValue(parent->AsVariant());
    // A row outside a folder gets no code here.
    if (folderID.isNull())
        return;
    // The folder is loaded as a temporary object just to work out the next code among its
    // children.
    TFWPtr<TPDObject> folder(TpdRaboty::Class().Create(GetSession()));
    folder->Load(folderID);
    kod->SetAsString(static_cast<TpdRaboty *>(folder.get())->NextChildKod());
}

void RegisterRabotyForms()
{
    RegisterFormClass(TFormFinRaboty::Class(), QStringLiteral("Полученные услуги"));
}

void RegisterRabotySchema()
{
    // Order 310 comes after 300, at which ediz is created, because ediz_id refers to that table.
    // Folders and services share this one table, linked through parent_id.
    RegisterSchemaScript(QStringLiteral("reference.raboty"), 310, QStringLiteral(R"sql(
CREATE TABLE fin_Raboty (
  fin_Raboty_id NUMERIC(18,0) NOT NULL,
  kod VARCHAR(20),
  Name VARCHAR(250),
  short_name VARCHAR(20),
  znak NUMERIC(9,0),
  ediz_id NUMERIC(18,0),
  type_zap NUMERIC(9,0),
  parent_id NUMERIC(18,0),
  owner VARCHAR(32),
  Changetime TIMESTAMP,
  PRIMARY KEY (fin_Raboty_id));
ALTER TABLE fin_Raboty ADD FOREIGN KEY (ediz_id) REFERENCES ediz;
ALTER TABLE fin_Raboty ADD FOREIGN KEY (parent_id) REFERENCES fin_Raboty;
CREATE INDEX fin_Raboty_parent ON fin_Raboty (parent_id);
)sql"));
    // Order 360 comes after 350, which writes the folder that this node hangs under. The
    // identifier is the negated form number, -12063.
    RegisterSchemaScript(QStringLiteral("reference.raboty"), 360,
                         TreeNodeInsertSQL(-TFormFinRaboty::GetTreeID(), ReferenceBooksFolderID,
                                           QStringLiteral("Полученные услуги"), TFormFinRaboty::GetPackageName(),
                                           QStringLiteral("TFormFinRaboty"), TFormFinRaboty::GetTreeID(), 50));
}

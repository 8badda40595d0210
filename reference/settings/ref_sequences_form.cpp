/*
 * Puts the rows of the sequence book into an in-place editable grid. The constructor ties the list
 * controller to the object and list classes, then lays out bands, columns and dataset fields that
 * must agree by field name. FormShow fills the choices of the kind column and hides the row
 * actions outside developer mode. The behaviour made by CreateBehaviour narrows the list to the
 * sequences' own condition and reads the visibility of those same actions before it changes rows,
 * so FormShow decides what it lets through.
 */
#include "settings/ref_sequences_form.h"

#include "dataset/pd_list_dataset.h"
#include "db/db_schema.h"
#include "form_registry.h"
#include "grid/grid_view.h"
#include "list/grid_builders.h"
#include "nsi/ref_nsi_books.h"
#include "settings/ref_sequences.h"
#include "shell_session.h"

#include <QAction>

namespace {

// These values are positions in the grid's band list, so they must follow the order in which the
// constructor adds the captions: "Описание" is 0, "Настройка" 1, "Прочее" 2.
enum { BandDescription = 0, BandSettings = 1, BandOther = 2 };

const char *const RowActions[] = {"aInsert", "aCopy", "aDelete"};

} // namespace

TFormSequences::TFormSequences(QWidget *owner) : TFormBaseCxGrid(owner)
{
    ListController().SetObjectClass(&TpdSequences::Class());
    ListController().SetListClass(&TpdSequencesList::Class());
    setWindowTitle(QStringLiteral("Нумераторы"));
    // Names are up to 250 characters long: a shorter width would cut them
    // on the way into an edited cell and back.
    ListController().Dataset()->SetStringWidth(250);
    for (const char *caption : {"Описание", "Настройка", "Прочее"}) {
        TGridBand band;
        band.Caption = QString::fromUtf8(caption);
        Grid()->AddBand(band);
    }
    using K = TGridColumnKind;
    AddColumn(QStringLiteral("ID"), QStringLiteral("ID"), BandOther, K::Number, false);
    AddColumn(QStringLiteral("Название"), QStringLiteral("Name"), BandDescription, K::Text, true, 250);
    AddColumn(QStringLiteral("Значение"), QStringLiteral("Val"), BandDescription, K::Text, true);
    AddColumn(QStringLiteral("Тип"), QStringLiteral("TypeObject.Name"), BandDescription, K::Lookup, true, 100);
    AddColumn(QStringLiteral("С"), QStringLiteral("DatBeg"), BandSettings, K::Date, true);
    AddColumn(QStringLiteral("По"), QStringLiteral("DatEnd"), BandSettings, K::Date, true);
    AddColumn(QStringLiteral("Период"), QStringLiteral("Period"), BandSettings, K::Text, false, 100);
    AddColumn(QStringLiteral("Начать с"), QStringLiteral("DefVal"), BandSettings, K::Text, true);
    AddColumn(QStringLiteral("Владелец"), QStringLiteral("Owner"), BandOther, K::Text, false, 100);
    AddColumn(QStringLiteral("Время изменения"), QStringLiteral("ChangeTime"), BandOther, K::DateTime, false);
    Grid()->SetColumnVisible(Grid()->FindColumn(QStringLiteral("ID")), false);

    // The fields the grid shows, declared so that the kind's name can be
    // chosen in its cell (a path into the period-kind object, writable).
    struct TFieldSpec
    {
        const char *Name;
        TFieldType Type;
        bool ReadOnly;
    };
    const TFieldSpec fields[] = {
        {"ID", TFieldType::Float, true},           {"Name", TFieldType::String, false},
        {"Val", TFieldType::Float, false},         {"TypeObject.Name", TFieldType::String, false},
        {"DatBeg", TFieldType::Date, false},       {"DatEnd", TFieldType::Date, false},
        {"Period", TFieldType::String, true},      {"DefVal", TFieldType::Float, false},
        {"Owner", TFieldType::String, true},       {"ChangeTime", TFieldType::DateTime, true},
    };
    // The read-only flags here repeat the editable arguments of the columns above with the sense
    // reversed: Period is a column with false and a field with true. A change to one side needs
    // the same change on the other.
    for (const TFieldSpec &spec : fields) {
        TField *field = ListController().Dataset()->AddField(QString::fromLatin1(spec.Name), spec.Type);
        field->SetReadOnly(spec.ReadOnly);
        if (!spec.ReadOnly)
            field->SetTag(1);
    }
    // A new start or kind moves the period's end and text in the same row.
    for (const char *name : {"DatBeg", "TypeObject.Name"})
        ListController().Dataset()->FieldByName(QString::fromLatin1(name))->OnChange = [this](TField *) {
            RowValueChanged();
        };
}

// One flag sets both Focusable and ReadOnly, so a column cannot end up focusable yet read-only.
// Columns without a width of their own pass 0.
void TFormSequences::AddColumn(const QString &caption, const QString &field, int band, TGridColumnKind kind,
                               bool editable, int width)
{
    TGridColumn column;
    column.Caption = caption;
    column.FieldName = field;
    column.Band = band;
    column.Kind = kind;
    column.Width = width;
    // The read-only look of the form keeps only focusable columns editable.
    column.Focusable = editable;
    column.ReadOnly = !editable;
    column.Tag = DesignedColumnTag;
    Grid()->AddColumn(column);
}

// Repaints the whole viewport, because an edit in one cell changes what other cells of the row
// show: a new DatBeg can move DatEnd and the Period text.
void TFormSequences::RowValueChanged()
{
    Grid()->Table()->viewport()->update();
}

class TFormSequences::TBehaviour : public TFormBehaviour<TFormSequences, TListBehaviour>
{
public:
    using TFormBehaviour::TFormBehaviour;

    // The sequences' own condition alone: no owner condition of the node,
    // no condition of the parameters or the filters.
    QString WhereCondition() override;
    // Insert, copy and delete do nothing while their items are hidden
    // (outside developer mode).
    void InsertRecord(bool copy) override;
    void DeleteRecords() override;
};

std::unique_ptr<TListBehaviour> TFormSequences::CreateBehaviour()
{
    return std::make_unique<TBehaviour>(this);
}

QString TFormSequences::TBehaviour::WhereCondition()
{
    return TpdSequences::ListCondition();
}

// The action's visibility is checked here as well, so a call that reaches the behaviour by another
// way than the action obeys the same switch.
void TFormSequences::TBehaviour::InsertRecord(bool copy)
{
    if (Owner().Action(copy ? QStringLiteral("aCopy") : QStringLiteral("aInsert"))->isVisible())
        TListBehaviour::InsertRecord(copy);
}

void TFormSequences::TBehaviour::DeleteRecords()
{
    if (Owner().Action(QStringLiteral("aDelete"))->isVisible())
        TListBehaviour::DeleteRecords();
}

// The column is fetched as a copy, so the new items take effect through UpdateColumn. They are
// cleared first, or showing the form again would list each kind twice.
void TFormSequences::FormShow()
{
    TFormBaseCxGrid::FormShow();
    const int kindColumn = Grid()->FindColumn(QStringLiteral("TypeObject.Name"));
    if (kindColumn >= 0) {
        TGridColumn column = Grid()->Column(kindColumn);
        column.Items.clear();
        // The kind's name stands in both text places of the item, since the column is bound to
        // TypeObject.Name and not to the kind's index.
        for (const QString &name : TpdSequences::PeriodKindNames())
            column.Items.append({name, name, -1});
        Grid()->UpdateColumn(kindColumn, column);
    }
    for (const char *name : RowActions)
        Action(QString::fromLatin1(name))->setVisible(DeveloperMode);
}

// The class is looked up first, so a repeated call does not register it twice. With a tree ID of
// 6040 the script gets -6040 as its first argument and 6040 as its last two. The class name is
// plain text there and must follow a renaming of the class.
void RegisterSequencesForm()
{
    if (!FindFormClass(TFormSequences::Class().ClassName()))
        RegisterFormClass(TFormSequences::Class(), QStringLiteral("Нумераторы"));
    RegisterSchemaScript(QStringLiteral("reference.sequences.form"), 360,
                         TreeNodeInsertSQL(-TFormSequences::GetTreeID(), ReferenceBooksFolderID, QStringLiteral("Нумераторы"),
                                           TFormSequences::GetPackageName(), QStringLiteral("TFormSequences"),
                                           TFormSequences::GetTreeID(), TFormSequences::GetTreeID()));
}

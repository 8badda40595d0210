/*
 * Lets the user edit a unit of measure together with its ratios, and a single ratio in a dialog of
 * its own. The unit dialog shows the unit's ratio list through a dataset in a grid; its buttons
 * change that list and then mark the unit as modified. The divisible mark decides whether the
 * ratios may be changed. Units are chosen through PickUnitOfMeasure, which writes the choice into
 * the fields named by the caller. ApplyChanges stores the unit first and then its ratios, in one
 * save scope.
 */
#include "units/ref_units_dlg.h"

#include "dataset/pd_list_dataset.h"
#include "editors/qrb_edits.h"
#include "editors/qrb_reference_edits.h"
#include "form_dialogs.h"
#include "form_registry.h"
#include "fw_errors.h"
#include "fw_variant.h"
#include "grid/grid_view.h"
#include "reference_pickers.h"
#include "units/ref_units.h"

#include <QApplication>
#include <QCheckBox>
#include <QFocusEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QPushButton>
#include <QTimer>

namespace {

// The base unit is chosen from the units book, never typed: the button,
// Alt+Down, or entering the empty edit with the keyboard opens the choice.
class TBaseUnitEdit : public TqrbcxDBButtonEdit
{
public:
    using TqrbcxDBButtonEdit::TqrbcxDBButtonEdit;
    TReferencePickHook Pick;

protected:
    const TReferencePickHook &PickHook() const override { return Pick; }
    // A mouse click or the return of focus from a closed window has another focus reason, so
    // neither opens the choice. The zero timer lets the focus change finish first, and with the
    // edit as context the call is dropped if the edit is gone by then.
    void focusInEvent(QFocusEvent *event) override
    {
        TqrbcxDBButtonEdit::focusInEvent(event);
        const bool entered = event->reason() == Qt::TabFocusReason || event->reason() == Qt::BacktabFocusReason;
        if (entered && text().isEmpty() && !ReadOnly())
            QTimer::singleShot(0, this, [this] { ButtonClick(); });
    }
};

// A drop-down of the units (their full names).
void SetUnitLookup(TqrbDBLookupEdit *edit)
{
    // The three lists run in parallel and must change together: name_full goes with "Полное" and
    // 150, name_short with "Краткое" and 60.
    edit->SelectPDClass = QStringLiteral("TpdEDIZ");
    edit->SelectFieldList = QStringLiteral("name_full,name_short");
    edit->SelectNameList = QStringLiteral("Полное,Краткое");
    edit->SelectWithList = QStringLiteral("150,60");
    edit->SetHideEditButton(true);
    edit->SetHideInsButton(true);
}

} // namespace

// --- the ratio dialog ---

TFormEdizRecalcDlg::TFormEdizRecalcDlg(QWidget *owner) : TFormNsiDlg(owner)
{
    setWindowTitle(QStringLiteral("Соотношение единиц измерения"));
    SetUnitLookup(AddLookup(QStringLiteral("Числитель (ед. изм.)"), QStringLiteral("NominatorID"),
                            QStringLiteral("NomName")));
    SetUnitLookup(AddLookup(QStringLiteral("Знаменатель (ед. изм.)"), QStringLiteral("DeNominatorID"),
                            QStringLiteral("DeNomName")));
    AddEdit(QStringLiteral("Числитель"), QStringLiteral("Nom"))->setProperty("floatField", true);
    AddEdit(QStringLiteral("Знаменатель"), QStringLiteral("DeNom"))->setProperty("floatField", true);
}

bool TFormEdizRecalcDlg::ValidateInput()
{
    auto *ratio = dynamic_cast<TpdEDIZRecalc *>(WorkingCopy());
    if (!ratio)
        return true;
    if (ratio->NominatorID().isNull() || ratio->DeNominatorID().isNull()) {
        FormMessage(QStringLiteral("Предупреждение"), QStringLiteral("Укажите единицы измерения числителя и знаменателя"));
        return false;
    }
    // ConvertPrice divides by this number, and a new ratio starts with zero here, so it must be
    // filled in before saving.
    if (ratio->DeNom() == 0) {
        FormMessage(QStringLiteral("Предупреждение"), QStringLiteral("Знаменатель коэффициента не может быть равен нулю"));
        return false;
    }
    return true;
}

// --- the unit dialog ---

TFormEDIZDlg::TFormEDIZDlg(QWidget *owner) : TFormNsiDlg(owner)
{
    setWindowTitle(QStringLiteral("Единицы измерения"));
    AddEdit(QStringLiteral("Наименование: краткое"), QStringLiteral("NameShort"));
    AddEdit(QStringLiteral("Наименование: полное"), QStringLiteral("NameFull"));
    auto *base = new TBaseUnitEdit(ClientArea());
    base->SetSelectFieldID(QStringLiteral("EDIZBaseID"));
    base->SelectTreeNum = TpdEDIZ::GetTreeNodeID();
    base->SetSelectFieldRefresh(QStringLiteral("EDIZBaseID"));
    base->Pick = [this](const TReferencePickArgs &) { PickBaseUnit(); };
    CreateEdit(QStringLiteral("EDIZBaseNameShort"), base);
    FormLayout()->addRow(QStringLiteral("Базовая единица"), base);
    m_base = base;
    TqrbDBEdit *roundTo = AddEdit(QStringLiteral("Округление до"), QStringLiteral("RoundTo"));
    roundTo->setToolTip(QStringLiteral("-х знаков"));
    AddEdit(QStringLiteral("Прописью: 1..."), QStringLiteral("Inword1"));
    AddEdit(QStringLiteral("Прописью: 3..."), QStringLiteral("Inword3"));
    AddEdit(QStringLiteral("Прописью: 5..."), QStringLiteral("Inword5"));
    AddEdit(QStringLiteral("Прописью: Сумма в..."), QStringLiteral("InwordSum"));
    m_divisible = new QCheckBox(QStringLiteral("Делимое"), ClientArea());
    m_divisible->setObjectName(QStringLiteral("cbFlagDel"));
    FormLayout()->addRow(QString(), m_divisible);

    // Has no parent, so the destructor deletes it.
    m_ratios = new TPDListDataset;
    m_grid = new TGridView(ClientArea());
    m_grid->setObjectName(QStringLiteral("grRatios"));
    m_grid->AddBand({QStringLiteral("Наименование ед. изм.")});
    m_grid->AddBand({QStringLiteral("Коэфициент деления")});
    // Band 0 holds the unit names and band 1 the numbers. The numbers stay read-only in the grid
    // and are changed in the ratio dialog.
    auto column = [this](const char *caption, const char *field, int band) {
        TGridColumn c;
        c.Caption = QString::fromUtf8(caption);
        c.FieldName = QString::fromLatin1(field);
        c.Band = band;
        c.ReadOnly = true;
        // The unit names are chosen with their button.
        if (band == 0) {
            c.Kind = TGridColumnKind::Button;
            c.ReadOnly = false;
        }
        m_grid->AddColumn(c);
    };
    column("Числитель", "NomName", 0);
    column("Знаменатель", "DeNomName", 0);
    column("Числитель", "Nom", 1);
    column("Знаменатель", "DeNom", 1);
    FormLayout()->addRow(m_grid);

    auto *buttons = new QHBoxLayout;
    m_add = new QPushButton(QStringLiteral("Добавить"), ClientArea());
    m_edit = new QPushButton(QStringLiteral("Изменить"), ClientArea());
    m_delete = new QPushButton(QStringLiteral("Удалить"), ClientArea());
    for (QPushButton *button : {m_add, m_edit, m_delete}) {
        button->setProperty("tag", 1); // follows the divisible mark, not the read-only switch
        buttons->addWidget(button);
    }
    buttons->addStretch();
    FormLayout()->addRow(buttons);

    connect(m_add, &QPushButton::clicked, this, [this] { Guarded([this] { AddRatio(); }); });
    connect(m_edit, &QPushButton::clicked, this, [this] { Guarded([this] { EditRatio(); }); });
    connect(m_delete, &QPushButton::clicked, this, [this] { Guarded([this] { DeleteRatio(); }); });
    connect(m_grid, &TGridView::rowDoubleClicked, this, [this](int, int) { Guarded([this] { EditRatio(); }); });
    connect(m_grid, &TGridView::columnButtonClicked, this,
            [this](int column, int) { Guarded([this, column] { PickRatioUnit(column); }); });
    // Takes effect at once: the mark goes to the unit as "1" or "0" and the ratio buttons follow.
    // Without a unit nothing happens.
    connect(m_divisible, &QCheckBox::toggled, this, [this](bool checked) {
        Guarded([&] {
            if (TpdEDIZ *unit = Unit()) {
                unit->SetFlagDel(checked ? QStringLiteral("1") : QStringLiteral("0"));
                SetRatiosEditable(checked);
            }
        });
    });
}

TFormEDIZDlg::~TFormEDIZDlg()
{
    // The grid is a child widget and outlives this body, so it must let go of the dataset before
    // the dataset is deleted.
    m_grid->SetDataSet(nullptr);
    delete m_ratios;
}

TpdEDIZ *TFormEDIZDlg::Unit() const
{
    return dynamic_cast<TpdEDIZ *>(WorkingCopy());
}

bool TFormEDIZDlg::RatiosEditable() const
{
    // The add button's enabled state is the record of this; SetRatiosEditable sets it, so the
    // three buttons have to change together.
    return m_add->isEnabled();
}

void TFormEDIZDlg::AfterOpenEditing()
{
    if (TpdEDIZ *unit = Unit()) {
        // Without the blocker, a change of the box would run its handler and write the mark back
        // to the unit just opened. A unit with an empty mark shows as not divisible.
        QSignalBlocker block(m_divisible);
        m_divisible->setChecked(unit->FlagDel() == QLatin1String("1"));
    }
    TFormNsiDlg::AfterOpenEditing();
    ShowRatios();
}

void TFormEDIZDlg::PickBaseUnit()
{
    TpdEDIZ *unit = Unit();
    if (!unit || IsReadOnly() || GetEditMode() == emView)
        return;
    // The base unit may be any unit but this one.
    if (PickUnitOfMeasure(GetSession(), DatasetHead(), QStringLiteral("EDIZBaseID"),
                          OtherUnitsCondition(unit->GetID())))
        MarkModified();
}

// The clicked column decides which side is written. Each target list names the identifier first
// and the name second, matching the order in which PickUnitOfMeasure hands them over; the number
// columns do nothing.
void TFormEDIZDlg::PickRatioUnit(int column)
{
    if (!RatiosEditable() || !m_ratios->Active() || !m_ratios->GetCurrentObject())
        return;
    const QString field = m_grid->Column(column).FieldName;
    QString targets;
    if (field == QLatin1String("NomName"))
        targets = QStringLiteral("NominatorID;NomName");
    else if (field == QLatin1String("DeNomName"))
        targets = QStringLiteral("DeNominatorID;DeNomName");
    else
        return;
    if (!PickUnitOfMeasure(GetSession(), m_ratios, targets))
        return;
    m_ratios->Post();
    if (TParamsEdit *edit = EditParams())
        edit->DialogSaved = true;
    MarkModified();
}

// The grid lets go of the dataset before it closes and gets it back once it is open on the current
// list. That list is the unit's cached one, so ratios changed but not yet saved stay visible.
void TFormEDIZDlg::ShowRatios()
{
    m_grid->SetDataSet(nullptr);
    m_ratios->Close();
    TpdEDIZ *unit = Unit();
    if (!unit)
        return;
    m_ratios->SetPDList(unit->RecalcList());
    m_ratios->Open();
    m_grid->SetDataSet(m_ratios);
    SetRatiosEditable(m_divisible->isChecked());
}

void TFormEDIZDlg::SetRatiosEditable(bool editable)
{
    // A read-only dialog wins over the divisible mark.
    const bool canChange = editable && !IsReadOnly();
    for (QPushButton *button : {m_add, m_edit, m_delete})
        button->setEnabled(canChange);
    QPalette palette = m_grid->palette();
    // The normal colour comes from the application palette, since the grid's own may already hold
    // ReadOnlyColor from an earlier call.
    palette.setColor(QPalette::Base, canChange ? QApplication::palette().color(QPalette::Base) : ReadOnlyColor);
    m_grid->setPalette(palette);
}

int TFormEDIZDlg::EditRatioObject(TpdEDIZRecalc *ratio, int mode)
{
    TParamsEdit params;
    params.EditObject = ratio;
    params.EditMode = mode;
    params.Session = GetSession();
    return ExecuteEditDialog(TFormEdizRecalcDlg::Class(), &params);
}

void TFormEDIZDlg::AddRatio()
{
    TpdEDIZ *unit = Unit();
    if (!unit || !RatiosEditable())
        return;
    // A new unit is saved first, so that its ratios can point to it.
    if (!unit->HasID()) {
        unit->SetModified(true);
        unit->Save();
        // Noted at once, because the unit is already stored even if the ratio is then cancelled.
        if (TParamsEdit *edit = EditParams())
            edit->DialogSaved = true;
    }
    TPDList *list = unit->RecalcList();
    // The ratio joins the list before it is edited, with this unit preset as the numerator; the
    // user supplies the other side and the numbers.
    auto *ratio = static_cast<TpdEDIZRecalc *>(list->Append());
    ratio->SetNominatorID(unit->GetID());
    if (EditRatioObject(ratio, emAdd) == erSaved) {
        if (TParamsEdit *edit = EditParams())
            edit->DialogSaved = true;
        MarkModified();
    } else {
        ratio->Free();
    }
    ShowRatios();
}

void TFormEDIZDlg::EditRatio()
{
    auto *ratio = dynamic_cast<TpdEDIZRecalc *>(m_ratios->Active() ? m_ratios->GetCurrentObject() : nullptr);
    if (!ratio)
        return;
    // The edit button is disabled when changes are closed, but a double click still comes here and
    // opens the ratio for viewing.
    const int mode = RatiosEditable() ? emEdit : emView;
    if (EditRatioObject(ratio, mode) == erSaved) {
        if (TParamsEdit *edit = EditParams())
            edit->DialogSaved = true;
        MarkModified();
    }
    ShowRatios();
}

void TFormEDIZDlg::DeleteRatio()
{
    auto *ratio = dynamic_cast<TpdEDIZRecalc *>(m_ratios->Active() ? m_ratios->GetCurrentObject() : nullptr);
    if (!ratio || !RatiosEditable())
        return;
    // Takes the ratio out of the unit's list; the list itself is saved later, in ApplyChanges.
    Unit()->RecalcList()->Remove(ratio);
    MarkModified();
    ShowRatios();
}

bool TFormEDIZDlg::ApplyChanges()
{
    TpdEDIZ *unit = Unit();
    if (!unit)
        return TFormNsiDlg::ApplyChanges();
    // The unit goes first, so that a new one has its identifier before its ratios are saved. If
    // the base class refuses, the return leaves the scope without Done and the ratios are not
    // saved.
    TSaveScope scope(GetSession());
    if (!TFormNsiDlg::ApplyChanges())
        return false;
    unit->RecalcList()->SaveAll();
    scope.Done();
    return true;
}

// A unit without an identifier gives no condition, so the whole book is offered; identifier 15
// gives " ediz_id <> 15", which keeps that unit out of the choice.
QString OtherUnitsCondition(TObjectID unitId)
{
    // The identifier is the database's own number, written as an integer.
    return unitId.isNull() ? QString() : QStringLiteral(" ediz_id <> ") + QString::number(unitId.toInt());
}

// Targets are filled by position from "id;namefull": "NominatorID;NomName" gets the identifier and
// the name, while a single target gets the identifier only. At least one target is needed, as the
// first supplies the current value for the choice. The result is false, with nothing written, on
// cancel or an empty choice; a missing tree node throws.
bool PickUnitOfMeasure(TDMSession *session, TDataSet *data, const QString &targetFields, const QString &condition)
{
    TSelectParams params;
    params.Session = session;
    params.TreeNode = ReferenceFormServices().FindTreeNode(TpdEDIZ::GetTreeNodeID(), QString());
    if (!params.TreeNode)
        throw Exception(QStringLiteral("Не могу найти справочник единиц измерения - 7011"));
    const QStringList targets = targetFields.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    params.KeyField = QStringLiteral("id;namefull");
    params.KeyValue = data->FieldByName(targets.value(0))->AsVariant();
    params.Condition = condition;
    if (!SelectFromTreeNode(params))
        return false;
    const QVariantList chosen =
        Variant::IsArray(params.KeyValue) ? params.KeyValue.toList() : QVariantList{params.KeyValue};
    if (chosen.isEmpty() || chosen.first().isNull())
        return false;
    for (int i = 0; i < targets.size() && i < chosen.size(); ++i) {
        TField *field = data->FieldByName(targets.at(i));
        // A name worked out from the identifier follows it by itself.
        if (!field->ReadOnly())
            WriteFieldValue(data, targets.at(i), chosen.at(i));
    }
    return true;
}

// The unit dialog opens the ratio dialog by its class, so that class is registered here along with
// the unit's own.
void RegisterUnitDialogs()
{
    RegisterDialogForm(TFormEDIZDlg::Class(), QStringLiteral("Единицы измерения"));
    RegisterDialogForm(TFormEdizRecalcDlg::Class(), QStringLiteral("Соотношение единиц измерения"));
}

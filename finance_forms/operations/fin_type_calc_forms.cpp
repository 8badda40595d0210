/*
 * Shows the list of financial calculation types and the card in which one type and its balance
 * settings are edited. The list can be narrowed to the type of one process, and it opens the card
 * for adding, editing or viewing, then reloads and returns to the record after a successful save.
 * The card's grid works directly on the settings list of the type being edited. Posting or
 * deleting a row marks the card changed, and a row still being edited is posted before the card
 * applies its changes.
 */
#include "operations/fin_type_calc_forms.h"

#include "accounts/fin_balance_article.h"
#include "books/fin_small_books.h"
#include "dataset/pd_list_dataset.h"
#include "editors/qrb_edits.h"
#include "form_dialogs.h"
#include "form_registry.h"
#include "fw_errors.h"
#include "fw_ptr.h"
#include "fw_unit_of_work.h"
#include "grid/grid_view.h"
#include "list/list_behaviour.h"
#include "list/list_controller.h"
#include "list/list_params.h"
#include "operations/fin_formula_form.h"
#include "operations/fin_type_calc.h"
#include "reference_pickers.h"
#include "sql/sql_object.h"

#include <QFormLayout>
#include <QGroupBox>

#include <optional>

namespace {

// A designed column moved into a band, of a kind.
int BandColumn(TGridView *grid, int column, int band, TGridColumnKind kind = TGridColumnKind::Text)
{
    // The kind is set on a local copy of the column, so UpdateColumn has to write it back. The
    // number returned is the one passed in, and callers go on using it after the move.
    TGridColumn value = grid->Column(column);
    value.Kind = kind;
    grid->UpdateColumn(column, value);
    grid->MoveColumn(column, band);
    return column;
}

// Any tag other than ftDebit yields the credit field, so the tag has to be checked before the
// call, as EditFormula does.
QString FormulaField(int tag)
{
    return tag == ftDebit ? QStringLiteral("FormulaSr") : QStringLiteral("FormulaOb");
}

// The first element of a filter value given as a list.
QVariant FirstElement(const QVariant &value)
{
    // A list of 17 and 20 gives 17; an empty list gives an invalid value, which FilterProcess
    // treats as no filter.
    if (value.typeId() == QMetaType::QVariantList || value.typeId() == QMetaType::QStringList)
        return value.toList().value(0);
    return value;
}

} // namespace

// --- the list ---

TFormTypeCalc::TFormTypeCalc(QWidget *owner) : TFormBaseEQGrid(owner)
{
    ListController().SetObjectClass(&TpdFinTypeCalc::Class());
    ListController().SetListClass(&TpdFinTypeCalcList::Class());
    setWindowTitle(QStringLiteral("Типы финансовых расчётов (учетные операции)"));
    AddDesignedColumn(QStringLiteral("Наименование"), QStringLiteral("Name"));
    AddDesignedColumn(QStringLiteral("Сокращение"), QStringLiteral("ShortName"));
    AddDesignedColumn(QStringLiteral("Код"), QStringLiteral("Kod"));
    AddDesignedColumn(QStringLiteral("Описание"), QStringLiteral("Info"));
    Grid()->SetColumnVisible(AddDesignedColumn(QStringLiteral("Пользователь"), QStringLiteral("Owner")), false);
    Grid()->SetColumnVisible(AddDesignedColumn(QStringLiteral("Время изменения"), QStringLiteral("ChangeTime")), false);
    OnViewRecord = [this] { ViewExecute(); };
}

std::unique_ptr<TListBehaviour> TFormTypeCalc::CreateBehaviour()
{
    return std::make_unique<TBehaviour>(this);
}

std::optional<TObjectID> TFormTypeCalc::FilterProcess() const
{
    // Missing parameters, a null value and blank text all mean that the list is not narrowed.
    const TParamsCxGrid *params = GridParams();
    const QVariant value = params ? FirstElement(params->FilterValue) : QVariant();
    if (value.isNull() || Variant::ToString(value).trimmed().isEmpty())
        return std::nullopt;
    // Text that is no identifier names no process.
    return IDFromValue(value);
}

QString TFormTypeCalc::TBehaviour::WhereCondition()
{
    // The inherited condition is kept and only extended. For process 42 the added text ends in
    // "where id = 42)", which leaves the type that process refers to.
    QString condition = TListBehaviour::WhereCondition();
    // The identifier goes in as a number, whatever the opener passed.
    if (const std::optional<TObjectID> process = Owner().FilterProcess())
        condition += QStringLiteral(" and type_calc_id in (select type_calc_id from flow_process_in where id = ") +
                     IDToStr(*process) + QLatin1Char(')');
    return condition;
}

// With append, a separate object is created in the list and loaded by id, so the caller keeps
// ownership of its own. The cursor is placed last, on the reopened rows.
void TFormTypeCalc::TBehaviour::ShowType(TObjectID id, bool append)
{
    TPDList *list = List().Dataset()->PDList();
    if (append && list)
        TpdFinTypeCalc::Class().Create(list)->Load(id);
    Reopen();
    List().LocateID(QVariant::fromValue(id.toInt()));
}

void TFormTypeCalc::TBehaviour::InsertRecord(bool copy)
{
    Q_UNUSED(copy);
    if (!CheckInsertRight())
        return;
    TDMSession *session = List().Session();
    std::optional<TTransactionGuard> transaction;
    // The guard exists only under auto commit; otherwise the work belongs to a transaction run
    // elsewhere, and this method neither opens nor commits one.
    if (List().AutoCommit())
        transaction.emplace(session);
    // The type is stored at once, so that its settings can point at it.
    TFWPtr<TpdFinTypeCalc> type(TFWObject::Create<TpdFinTypeCalc>(session));
    type->SetModified(true);
    type->Save();
    // The flag first holds the outcome of the lock and then that of the card, so the card is not
    // opened on a type that could not be locked.
    bool saved = CheckListLockResult(type->Lock());
    if (saved)
        saved = ShowEditDialog(TFormTypeCalcDlg::Class(), type.get(), emAdd, QVariant(), Owner().ListNode()) == erSaved;
    if (!saved) {
        // Without a transaction of its own the list takes the stored type
        // back itself: a refused lock or a closed card leaves nothing behind.
        if (!transaction)
            type->Delete();
        return;
    }
    // Committed before the list is refreshed, so that ShowType loads a type already stored for
    // good.
    if (transaction)
        transaction->Commit();
    ShowType(type->GetID(), true);
}

void TFormTypeCalc::TBehaviour::EditRecord()
{
    auto *type = dynamic_cast<TpdFinTypeCalc *>(List().CurrentObject());
    if (!type)
        return;
    // A list that may not be changed still opens the record, but through the viewing path.
    if (Owner().IsReadOnly() || List().ViewOnly) {
        Owner().ViewExecute();
        return;
    }
    if (!EditInCard(type, TFormTypeCalcDlg::Class()))
        return;
    // The object already stands in the list, so it is reloaded in place and ShowType is told not
    // to append another.
    const TObjectID id = type->GetID();
    type->Load(id);
    ShowType(id, false);
}

void TFormTypeCalc::ViewExecute()
{
    auto *type = dynamic_cast<TpdFinTypeCalc *>(ListController().CurrentObject());
    if (!type)
        return;
    // No commit follows, as a card opened with emView has nothing to store; the guard simply ends
    // with the method.
    std::optional<TTransactionGuard> transaction;
    if (ListController().AutoCommit())
        transaction.emplace(GetSession());
    ShowEditDialog(TFormTypeCalcDlg::Class(), type, emView, QVariant(), ListNode());
}

// --- the card ---

class TFormTypeCalcDlg::TBehaviour : public TFormBehaviour<TFormTypeCalcDlg, TListBehaviour>
{
public:
    using TFormBehaviour::TFormBehaviour;

    // The rows are balance settings, although the controller's object class is the calculation
    // type itself.
    const TPDClass *RowClass() const override { return &TpdBalanceSetting::Class(); }
    // The grid shows the settings of the type being edited.
    void LoadList() override
    {
        TpdFinTypeCalc *type = Owner().TypeCalc();
        if (!type)
            return;
        // The dataset is closed before its list is exchanged and opened again afterwards. The list
        // is the type's own, not a copy made here, so grid edits reach the settings of the working
        // copy.
        TPDListDataset *rows = List().Dataset();
        rows->Close();
        rows->SetPDList(type->BalanceSettingList());
        rows->Open();
    }
};

TFormTypeCalcDlg::TFormTypeCalcDlg(QWidget *owner) : TFormBaseDBGridDlg(owner)
{
    ListController().SetObjectClass(&TpdFinTypeCalc::Class());
    setWindowTitle(QStringLiteral("Типы финансовых расчётов (учетная операция)"));
    auto *head = new QFormLayout(PanelHead());
    // Creates a head edit, ties it to a field of the head dataset and adds it as a form row. A
    // maxLength of 0 sets no limit here.
    const auto bind = [&](QPointer<TqrbDBEdit> &edit, const char *name, const char *field, const char *caption,
                          int maxLength) {
        edit = new TqrbDBEdit(PanelHead());
        edit->setObjectName(QString::fromLatin1(name));
        edit->SetDataSource(DatasetHead());
        edit->SetDataField(QString::fromLatin1(field));
        if (maxLength > 0)
            edit->setMaxLength(maxLength);
        head->addRow(QString::fromUtf8(caption), edit);
    };
    bind(edKod, "edKod", "Kod", "Код", 0);
    bind(edName, "edName", "Name", "Наименование", 250);
    bind(edShortName, "edShortName", "ShortName", "Сокращение", 20);
    bind(edInfo, "edInfo", "Info", "Описание", 0);

    TGridView *grid = Grid();
    QList<TGridBand> bands;
    // The order fixes the band numbers used below: 0 for the side, 1 for debit, 2 for credit, 3
    // for analytics.
    for (const char *caption : {"", "Дебет", "Кредит", "Аналитика"}) {
        TGridBand band;
        band.Caption = QString::fromUtf8(caption);
        bands << band;
    }
    grid->SetBands(bands);
    grid->SetShowBands(true);

    // The side follows the formulas; it is shown, never typed.
    const int side = BandColumn(grid, AddDesignedColumn(QString(), QStringLiteral("TypeDK")), 0);
    // Read again after BandColumn, which has already stored the column with the Text kind; that
    // kind is replaced here by Image.
    TGridColumn sideColumn = grid->Column(side);
    sideColumn.Kind = TGridColumnKind::Image;
    sideColumn.ReadOnly = true;
    sideColumn.Focusable = false;
    sideColumn.Items = {{tdkNone, QString()}, {tdkDebet, QStringLiteral("Дт")}, {tdkCredit, QStringLiteral("Кт")}};
    grid->UpdateColumn(side, sideColumn);

    // The numbers of the button columns are kept because ColumnButton recognises the clicked cell
    // by them.
    m_srAccountColumn =
        BandColumn(grid, AddDesignedColumn(QStringLiteral("Счет"), QStringLiteral("BalanceArticleSrKod")), 1,
                   TGridColumnKind::Button);
    m_srFormulaColumn = BandColumn(grid, AddDesignedColumn(QStringLiteral("Формула"), QStringLiteral("FormulaSr")), 1,
                                   TGridColumnKind::Button);
    m_obAccountColumn =
        BandColumn(grid, AddDesignedColumn(QStringLiteral("Счет "), QStringLiteral("BalanceArticleObKod")), 2,
                   TGridColumnKind::Button);
    m_obFormulaColumn = BandColumn(grid, AddDesignedColumn(QStringLiteral("Формула "), QStringLiteral("FormulaOb")), 2,
                                   TGridColumnKind::Button);
    m_lineTypeColumn = BandColumn(
        grid, AddDesignedColumn(QStringLiteral("Типы линий П/Д"), QStringLiteral("PrimaryDocArticleShortName")), 3,
        TGridColumnKind::Button);
    const int sign = BandColumn(grid, AddDesignedColumn(QStringLiteral("Знак"), QStringLiteral("Sign")), 3);
    TGridColumn signColumn = grid->Column(sign);
    signColumn.Kind = TGridColumnKind::Lookup;
    signColumn.Items = {{QStringLiteral("+"), QStringLiteral("+")}, {QStringLiteral("-"), QStringLiteral("-")}};
    grid->UpdateColumn(sign, signColumn);

    connect(grid, &TGridView::columnButtonClicked, this,
            [this](int column, int) { Guarded([this, column] { ColumnButton(column); }); });

    TPDListDataset *rows = ListController().Dataset();
    // The handler already installed is captured before being replaced and runs after the check.
    // One formula is enough: "Сум" on the debit side with an empty credit side passes, while two
    // empty ones throw and stop the post.
    rows->BeforePost = [this, previous = rows->BeforePost](TDataSet *data) {
        TpdBalanceSetting *setting = CurrentSetting();
        if (setting && setting->FormulaSr().isEmpty() && setting->FormulaOb().isEmpty())
            throw Exception(QStringLiteral("Задайте формулу!"));
        if (previous)
            previous(data);
    };
    // Shared by posting and deleting; in both cases the earlier handler runs first and the card is
    // marked afterwards.
    const auto changed = [this] {
        m_changed = true;
        MarkModified();
    };
    rows->AfterPost = [changed, previous = rows->AfterPost](TDataSet *data) {
        if (previous)
            previous(data);
        changed();
    };
    rows->AfterDelete = [changed, previous = rows->AfterDelete](TDataSet *data) {
        if (previous)
            previous(data);
        changed();
    };
}

std::unique_ptr<TListBehaviour> TFormTypeCalcDlg::CreateBehaviour()
{
    return std::make_unique<TBehaviour>(this);
}

TpdFinTypeCalc *TFormTypeCalcDlg::TypeCalc() const
{
    return dynamic_cast<TpdFinTypeCalc *>(WorkingCopy());
}

// Gives null when the dataset is closed or the current object is no balance setting, so callers
// have to test the result.
TpdBalanceSetting *TFormTypeCalcDlg::CurrentSetting() const
{
    TPDListDataset *rows = ListController().Dataset();
    return rows->Active() ? dynamic_cast<TpdBalanceSetting *>(rows->GetCurrentObject()) : nullptr;
}

void TFormTypeCalcDlg::OpenEditing()
{
    // The base goes first, because loading the rows needs the working copy, and without one
    // LoadList leaves the grid untouched. The flag is cleared here so that changes from an earlier
    // opening do not count.
    TFormBaseDBGridDlg::OpenEditing();
    m_changed = false;
    ListController().LoadList();
}

// A posted or deleted setting counts as a change even when the base reports none.
bool TFormTypeCalcDlg::IsModified() const
{
    return m_changed || TFormBaseDBGridDlg::IsModified();
}

bool TFormTypeCalcDlg::ApplyChanges()
{
    // A row still in editing is posted first, or its values would miss the save. The post runs the
    // formula check, so a row without formulas throws before the base applies anything.
    TDataSet *rows = ListController().Dataset();
    if (rows->Active() && rows->IsEditing())
        rows->Post();
    return TFormBaseDBGridDlg::ApplyChanges();
}

// Works on the dataset field instead of the setting object, so the new formula passes through the
// row's normal edit and post, with the handlers set in the constructor. The row is left in
// editing; a later post completes it.
void TFormTypeCalcDlg::EditFormula(int tag)
{
    TDataSet *rows = ListController().Dataset();
    if (IsReadOnly() || !rows->Active() || rows->IsEmpty() || (tag != ftDebit && tag != ftCredit))
        return;
    TField *field = rows->FieldByName(FormulaField(tag));
    TFormFormulaSum editor(field->AsString(), this);
    if (editor.exec() != QDialog::Accepted)
        return;
    // Editing starts only after OK, so a cancelled dialog leaves the state of the row as it was.
    if (!rows->IsEditing())
        rows->Edit();
    field->SetAsString(editor.Result());
}

// Serves the current row. Formula buttons open the editor, the others a reference picker; the
// account calls name both an id and a code field, the line type call only its id field. Any other
// column does nothing.
void TFormTypeCalcDlg::ColumnButton(int column)
{
    TDataSet *rows = ListController().Dataset();
    if (IsReadOnly() || !rows->Active() || rows->IsEmpty())
        return;
    if (column == m_srFormulaColumn)
        EditFormula(ftDebit);
    else if (column == m_obFormulaColumn)
        EditFormula(ftCredit);
    else if (column == m_srAccountColumn)
        PickReferenceValue(GetSession(), rows, TpdBalanceArticle::GetTreeNodeID(), QStringLiteral("BalanceArticleSrID"),
                           QStringLiteral("BalanceArticleSrKod"), 0, QString(), QString(), false);
    else if (column == m_obAccountColumn)
        PickReferenceValue(GetSession(), rows, TpdBalanceArticle::GetTreeNodeID(), QStringLiteral("BalanceArticleObID"),
                           QStringLiteral("BalanceArticleObKod"), 0, QString(), QString(), false);
    else if (column == m_lineTypeColumn)
        PickReferenceValue(GetSession(), rows, TpdPrimaryDocArticle::GetTreeNodeID(),
                           QStringLiteral("PrimaryDocArticleID"), QString(), 0, QString(), QString(), false);
}

void RegisterTypeCalcForms()
{
    // Makes repeated calls harmless: both forms are registered on the first one only.
    static bool registered = false;
    if (registered)
        return;
    registered = true;
    RegisterFormClass(TFormTypeCalc::Class(), QStringLiteral("Типы финансовых расчётов (учетные операции)"));
    RegisterDialogForm(TFormTypeCalcDlg::Class(), QStringLiteral("Типы финансовых расчётов (учетная операция)"));
}

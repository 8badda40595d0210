/*
 * Lists expense estimates by year and edits one year at a time in a dialog. The list form wraps
 * adding and editing in a transaction that is committed only when the dialog reports a save. The
 * dialog keeps the rows of the entered year in m_rows: LoadRows replaces them, the behaviour puts
 * them in the grid, and RefreshRows and ApplyChanges write them back. Since those rows live
 * outside the dialog's working copy, m_changed records that they were touched.
 */
#include "articles/fin_smeta_forms.h"

#include "articles/fin_smeta.h"
#include "dataset/pd_list_dataset.h"
#include "form_dialogs.h"
#include "form_params.h"
#include "form_ref_grid.h"
#include "form_registry.h"
#include "fw_errors.h"
#include "grid/grid_view.h"
#include "list/list_behaviour.h"
#include "list/list_params.h"
#include "reference_pickers.h"

#include <QAction>
#include <QFormLayout>
#include <QGroupBox>
#include <QLineEdit>
#include <QMenu>

namespace {

// A designed column in a band, of a kind, editable or not.
int SmetaColumn(TGridView *grid, int column, int band, TGridColumnKind kind = TGridColumnKind::Text,
                bool readOnly = false)
{
    // Column returns a copy, so the new kind takes effect through UpdateColumn. The same index is
    // handed back, which lets callers wrap AddDesignedColumn in this call and keep the result.
    TGridColumn value = grid->Column(column);
    value.Kind = kind;
    value.ReadOnly = readOnly;
    grid->UpdateColumn(column, value);
    grid->MoveColumn(column, band);
    return column;
}

void SetSmetaBands(TGridView *grid, const QStringList &captions)
{
    // The position of a caption is the band number that SmetaColumn is given later, so the bands
    // have to be set before the columns are moved into them.
    QList<TGridBand> bands;
    for (const QString &caption : captions) {
        TGridBand band;
        band.Caption = caption;
        bands << band;
    }
    grid->SetBands(bands);
    grid->SetShowBands(true);
}

} // namespace

// --- the list ---

TFormSmeta::TFormSmeta(QWidget *owner) : TFormBaseEQGrid(owner)
{
    ListController().SetObjectClass(&TpdFinSmeta::Class());
    ListController().SetListClass(&TpdFinSmetaList::Class());
    setWindowTitle(QStringLiteral("Смета раходов"));
    TGridView *grid = Grid();
    // Band 0 holds the article and year, band 1 the sums, band 2 the user and time of change.
    SetSmetaBands(grid, {QStringLiteral("Смета"), QStringLiteral("Сумма"), QStringLiteral("Прочее")});
    SmetaColumn(grid, AddDesignedColumn(QStringLiteral("Вал."), QStringLiteral("CurrencyKod")), 0);
    SmetaColumn(grid, AddDesignedColumn(QStringLiteral("Код фин. статьи"), QStringLiteral("FinArticleKod")), 0);
    SmetaColumn(grid, AddDesignedColumn(QStringLiteral("Наименование фин. статьи"), QStringLiteral("FinArticleName")),
                0);
    const int year = SmetaColumn(grid, AddDesignedColumn(QStringLiteral("Год"), QStringLiteral("Year")), 0);
    // Quarter 1 shows the field PSum1, and so on up to PSum4.
    for (int quarter = 1; quarter <= 4; ++quarter)
        SmetaColumn(grid,
                    AddDesignedColumn(QStringLiteral("%1 Квартал").arg(quarter), QStringLiteral("PSum%1").arg(quarter)),
                    1, TGridColumnKind::Currency);
    SmetaColumn(grid, AddDesignedColumn(QStringLiteral("Годовая"), QStringLiteral("PSumYear")), 1,
                TGridColumnKind::Currency);
    for (const auto &[caption, field] :
         {std::pair{"Пользователь", "Owner"}, std::pair{"Время изменения", "ChangeTime"}}) {
        const int column =
            SmetaColumn(grid, AddDesignedColumn(QString::fromUtf8(caption), QString::fromLatin1(field)), 2);
        // These two columns start hidden.
        grid->SetColumnVisible(column, false);
    }
    grid->SortBy(year, Qt::AscendingOrder, true);
    // Rows are grouped by year as well as sorted by it, so each year forms one block.
    grid->GroupBy(year);
}

void TFormSmeta::FormCreate()
{
    TFormBaseEQGrid::FormCreate();
    QAction *edit = MainMenu()->addAction(QStringLiteral("Редактировать смету"));
    edit->setObjectName(QStringLiteral("aEditSmeta"));
    connect(edit, &QAction::triggered, this, [this] { Guarded([this] { EditSmeta(); }); });
    QAction *add = MainMenu()->addAction(QStringLiteral("Добавить смету"));
    add->setObjectName(QStringLiteral("aAddSmeta"));
    connect(add, &QAction::triggered, this, [this] { Guarded([this] { AddSmeta(); }); });
    // The form action opens the dialog on the current row in view mode.
    SetActionHandler(TListAction::Form, [this](QObject *) {
        // Viewing needs no transaction, and the dialog's result is ignored.
        if (auto *row = dynamic_cast<TpdFinSmeta *>(ListController().CurrentObject()))
            ShowGridDialog(TFormSmetaDlg::Class(), row, emView, GetSession());
    });
}

// The transaction spans the whole dialog because changing the year there already saves rows. If
// the dialog ends with anything but erSaved, the method leaves without a commit, and those
// intermediate saves are not confirmed either.
void TFormSmeta::RunDialog(TpdFinSmeta *row, int mode)
{
    TTransactionGuard transaction(GetSession());
    if (ShowGridDialog(TFormSmetaDlg::Class(), row, mode, GetSession()) != erSaved)
        return;
    transaction.Commit();
    // Refreshed after the commit, so the list reads the confirmed rows.
    RunAction(TListAction::Refresh, this);
}

void TFormSmeta::EditSmeta()
{
    if (auto *row = dynamic_cast<TpdFinSmeta *>(ListController().CurrentObject()))
        RunDialog(row, emEdit);
}

// An empty list opens the dialog on a blank row in add mode. Otherwise the last year is copied in
// the database first and the dialog opens on the copy in edit mode. The copy is made inside the
// transaction, so leaving without a save leaves it uncommitted.
void TFormSmeta::AddSmeta()
{
    TTransactionGuard transaction(GetSession());
    TFWPtr<TpdFinSmeta> probe(TFWObject::Create<TpdFinSmeta>(GetSession()));
    TFWPtr<TpdFinSmeta> row;
    int mode = emEdit;
    if (ListController().Dataset()->IsEmpty()) {
        row.reset(TFWObject::Create<TpdFinSmeta>(GetSession()));
        mode = emAdd;
    } else {
        probe->CopyLastYear();
        // LastYear is asked after the copy, and the rows of the year it then gives are the ones
        // opened.
        TFWPtr<TpdFinSmetaList> copied(TpdFinSmetaList::CreateByYear(GetSession(), probe->LastYear()));
        // Nothing was copied, so there is nothing to open and no commit is made.
        if (copied->GetCount() == 0)
            return;
        // Loaded into an object of its own, because the copied list is released at the end of this
        // block while the dialog still needs the row.
        row.reset(TFWObject::Create<TpdFinSmeta>(GetSession()));
        row->Load(copied->Item(0)->GetID());
    }
    // A copied year is new to the database: OK keeps it even untouched.
    if (ShowGridDialogEx(TFormSmetaDlg::Class(), row.get(), mode == emEdit ? QVariant(1) : QVariant(), mode,
                         GetSession()) != erSaved)
        return;
    transaction.Commit();
    RunAction(TListAction::Refresh, this);
}

// --- the dialog ---

TFormSmetaDlg::TFormSmetaDlg(QWidget *owner) : TFormBaseGridDetailsDB(owner)
{
    ListController().SetObjectClass(&TpdFinSmeta::Class());
    ListController().SetListClass(&TpdFinSmetaList::Class());
    setWindowTitle(QStringLiteral("Смета расходов"));
    auto *head = new QFormLayout(PanelHead());
    m_year = new QLineEdit(PanelHead());
    m_year->setObjectName(QStringLiteral("edYear"));
    // Four digits; the underscore marks a place not yet filled.
    m_year->setInputMask(QStringLiteral("9999;_"));
    head->addRow(QStringLiteral("Год"), m_year);
    connect(m_year, &QLineEdit::editingFinished, this, [this] {
        // A year that gives no date is left as it is, silently.
        if (TpdFinSmeta::IsValidYear(EnteredYear()) && !m_year->text().trimmed().isEmpty())
            Guarded([this] { RefreshRows(); });
    });

    TGridView *grid = Grid();
    SetSmetaBands(grid, {QStringLiteral("Смета"), QStringLiteral("Сумма")});
    // The indexes of the two button columns are kept, since the click handler below tells the
    // columns apart by them.
    m_articleColumn =
        SmetaColumn(grid, AddDesignedColumn(QStringLiteral("Код эк. статьи"), QStringLiteral("FinArticleKod")), 0,
                    TGridColumnKind::Button);
    SmetaColumn(grid, AddDesignedColumn(QStringLiteral("Название эк. статьи "), QStringLiteral("FinArticleName")), 0,
                TGridColumnKind::Text, true);
    m_currencyColumn = SmetaColumn(grid, AddDesignedColumn(QStringLiteral("Вал. "), QStringLiteral("CurrencyKod")), 0,
                                   TGridColumnKind::Button);
    for (int quarter = 1; quarter <= 4; ++quarter)
        SmetaColumn(
            grid, AddDesignedColumn(QStringLiteral("%1 Квартал ").arg(quarter), QStringLiteral("PSum%1").arg(quarter)),
            1, TGridColumnKind::Currency);
    SmetaColumn(grid, AddDesignedColumn(QStringLiteral("Годовая "), QStringLiteral("PSumYear")), 1,
                TGridColumnKind::Currency, true);
    connect(grid, &TGridView::columnButtonClicked, this, [this](int column, int) {
        // The buttons still send clicks in view mode, so the check has to stand before both
        // pickers.
        if (IsReadOnly())
            return;
        if (column == m_articleColumn)
            Guarded([this] { PickArticle(); });
        else if (column == m_currencyColumn)
            Guarded([this] { PickCurrency(); });
    });

    TPDListDataset *rows = ListController().Dataset();
    // A new row takes the year from the edit, which makes it part of the year on screen. The
    // earlier handler runs first, so the year set here is the one that stays.
    rows->OnNewRecord = [this, previous = rows->OnNewRecord](TDataSet *data) {
        if (previous)
            previous(data);
        if (auto *row = dynamic_cast<TpdFinSmeta *>(ListController().Dataset()->GetCurrentObject()))
            row->SetYear(EnteredYear());
    };
    rows->BeforePost = [this, previous = rows->BeforePost](TDataSet *data) {
        auto *row = dynamic_cast<TpdFinSmeta *>(ListController().Dataset()->GetCurrentObject());
        // Check returning true means the row duplicates another. Abort then leaves by exception,
        // so the row is not posted and the earlier handler does not run.
        if (row && row->Check()) {
            FormMessage(QStringLiteral("Ошибка"), QStringLiteral("Такая запись уже существует."), TMsgKind::Error);
            Abort();
        }
        if (previous)
            previous(data);
    };
    rows->AfterPost = [this, previous = rows->AfterPost](TDataSet *data) {
        if (previous)
            previous(data);
        // Set here because a posted row changes m_rows, not the working copy that the base class
        // looks after.
        m_changed = true;
        MarkModified();
    };
}

TFormSmetaDlg::~TFormSmetaDlg() = default;

// Connects the grid to the list the dialog owns, so the controller's LoadList shows m_rows instead
// of running a query of its own.
class TFormSmetaDlg::TBehaviour : public TFormBehaviour<TFormSmetaDlg, TListBehaviour>
{
public:
    using TFormBehaviour::TFormBehaviour;

    // The grid shows the rows of the entered year, which the dialog holds.
    void LoadList() override
    {
        TPDListDataset *rows = List().Dataset();
        rows->Close();
        // Before the first LoadRows there is no list yet, and the dataset simply stays closed.
        if (!Owner().Rows())
            return;
        rows->SetPDList(Owner().Rows());
        rows->Open();
    }
};

std::unique_ptr<TListBehaviour> TFormSmetaDlg::CreateBehaviour()
{
    return std::make_unique<TBehaviour>(this);
}

int TFormSmetaDlg::EnteredYear() const
{
    bool ok = false;
    const int year = m_year->text().trimmed().toInt(&ok);
    // Blank or unreadable text gives year 0, so callers test the result with IsValidYear where it
    // matters.
    return ok ? year : 0;
}

void TFormSmetaDlg::OpenEditing()
{
    TFormBaseGridDetailsDB::OpenEditing();
    int year = 0;
    // A working copy that cannot be read does not stop the dialog: the year falls back to 0 and
    // the rows of year 0 are asked for.
    try {
        if (auto *row = dynamic_cast<TpdFinSmeta *>(WorkingCopy()))
            year = row->Year();
    } catch (const Exception &) {
        year = 0;
    }
    m_year->setText(QString::number(year));
    // Called explicitly, since setting the text from code does not raise editingFinished.
    LoadRows(year);
    // AddSmeta passes 1 for a copied year, so the dialog counts as modified from the start. In
    // other cases the flag is cleared.
    m_changed = GetParamValue().toInt() == 1;
}

void TFormSmetaDlg::LoadRows(int year)
{
    TDataSet *rows = ListController().Dataset();
    // Closed first, because the reset below frees the list the dataset is reading.
    rows->Close();
    m_rows.reset(TpdFinSmetaList::CreateByYear(GetSession(), year));
    // Reaches the behaviour's LoadList, which picks up the new m_rows, so the member has to be
    // replaced before this call.
    ListController().LoadList();
}

// Switches the dialog to another year. The order matters: the year is checked, the open row
// posted, the old rows saved, and only then replaced; loading earlier would drop unsaved edits of
// the old year.
void TFormSmetaDlg::RefreshRows()
{
    const QString text = m_year->text().trimmed();
    if (!text.isEmpty() && !TpdFinSmeta::IsValidYear(EnteredYear())) {
        FormMessage(QStringLiteral("Ошибка"), QStringLiteral("Неправильно заполнен год"), TMsgKind::Error);
        return;
    }
    TDataSet *rows = ListController().Dataset();
    // Moves the values being typed into the list, so that SaveAll includes them. A duplicate is
    // refused by an exception, which skips the saving and loading below.
    if (rows->Active() && rows->IsEditing())
        rows->Post();
    if (m_rows)
        m_rows->SaveAll();
    LoadRows(EnteredYear());
}

bool TFormSmetaDlg::IsModified() const
{
    // Either source is enough: the rows of the year, or what the base class watches.
    return m_changed || TFormBaseGridDetailsDB::IsModified();
}

// Saves through m_rows alone and returns false when a post or a save is refused. The flag
// m_changed is then still set, so the edits continue to count as unsaved.
bool TFormSmetaDlg::ApplyChanges()
{
    // A row still in editing is posted first; its own refusal has said why.
    TDataSet *rows = ListController().Dataset();
    try {
        if (rows->Active() && rows->IsEditing())
            rows->Post();
    } catch (const EAbort &) {
        // Only the silent Abort is caught here; other errors of the post go on to the caller.
        return false;
    }
    try {
        if (m_rows)
            m_rows->SaveAll();
    } catch (const std::exception &) {
        FormAsk(QStringLiteral("Ошибка"), QStringLiteral("Ошибка при сохранении"), TMsgKind::Error, mbOK);
        return false;
    }
    // Cleared only once SaveAll has gone through.
    m_changed = false;
    return true;
}

void TFormSmetaDlg::PickArticle()
{
    // Works on the dataset's current row and names both the identifier field and the code field,
    // because the grid shows only the code.
    PickReferenceValue(GetSession(), ListController().Dataset(), TpdArticle::GetTreeNodeID(),
                       QStringLiteral("FinArticleID"), QStringLiteral("FinArticleKod"), 0, QString(), QString(), false);
}

// Same call as PickArticle, with the currency book and its own pair of fields.
void TFormSmetaDlg::PickCurrency()
{
    PickReferenceValue(GetSession(), ListController().Dataset(), TpdCurrency::GetTreeNodeID(),
                       QStringLiteral("CurrencyID"), QStringLiteral("CurrencyKod"), 0, QString(), QString(), false);
}

void RegisterSmetaForms()
{
    // Makes repeated calls harmless. The list and its dialog go into separate registries.
    static bool registered = false;
    if (registered)
        return;
    registered = true;
    RegisterFormClass(TFormSmeta::Class(), QStringLiteral("Смета раходов"));
    RegisterDialogForm(TFormSmetaDlg::Class(), QStringLiteral("Смета"));
}

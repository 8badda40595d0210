/*
 * Builds and runs the editing dialog of one cashier report, with head editors bound to the head
 * dataset, a line grid filled from turnover, and a tree of the report's money documents. The
 * constructor creates the controls and routes clicks, kind choices and field exits through Guarded
 * into the methods below. Those methods change the document returned by Report() first and then
 * redisplay it, with ShowHead for head values or ShowReport for lines, lock and documents.
 * OpenEditing has to run the base opening before it can ask for the report, since defaults and
 * display both work on it. ValidateInput adds the report's own checks ahead of the base ones.
 */
#include "kassir/fin_kassir_card.h"

#include "editors/qrb_edits.h"
#include "editors/qrb_reference_edits.h"
#include "form_registry.h"
#include "fw_errors.h"
#include "fw_user_dialogs.h"
#include "grid/grid_view.h"
#include "kassir/fin_kassir_doc.h"
#include "list/list_behaviour.h"
#include "moneydoc/fin_money_doc.h"
#include "shell_session.h"
#include "staff/ref_pdr.h"

#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLocale>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// Reference book numbers, which AddBook stores in each editor's SelectTreeNum.
constexpr int KassirCashierBook = 6003;
constexpr int KassirCurrencyBook = 6009;
constexpr int KassirAccountBook = 6046;
constexpr int KassirOrgBook = 6000;
const QString KassirWarning = QStringLiteral("Внимание");

void KassirWarn(const QString &text)
{
    ShowUserMessage(KassirWarning, text, TMsgKind::Warning);
}

QString KassirMoneyText(double value)
{
    return QLocale().toString(value, 'f', 2);
}

} // namespace

// The lines come from the report's turnover only.
class TFormFinKassirDocDlg::TLinesBehaviour : public TFormFlowCxDocNumDatDlg::TBehaviour
{
public:
    using TFormFlowCxDocNumDatDlg::TBehaviour::TBehaviour;
    // Both overrides are empty on purpose of the rule above: the list's insert and delete commands
    // end here without effect, and lines change through LoadTurnover and DeleteTurnover.
    void InsertRecord(bool) override {}
    void DeleteRecords() override {}
};

std::unique_ptr<TListBehaviour> TFormFinKassirDocDlg::CreateBehaviour()
{
    return std::make_unique<TLinesBehaviour>(this);
}

TFormFinKassirDocDlg::TFormFinKassirDocDlg(QWidget *owner) : TFormFlowCxDocNumDatDlg(owner)
{
    setWindowTitle(QStringLiteral("Отчет"));
    m_cashier = AddBook("edMol", QStringLiteral("Кассир"), QStringLiteral("Mol.Name"), QStringLiteral("MolId"),
                        KassirCashierBook);
    // The item order is part of the data: the chosen index is stored as TypeOpl, and
    // UpdateKindRows compares it with 0 for "касса" and 1 for "банк". Reordering the items would
    // change the meaning of stored reports.
    m_kind = new QComboBox(PanelHead());
    m_kind->setObjectName(QStringLiteral("cbTypeOpl"));
    m_kind->addItems({QStringLiteral("касса"), QStringLiteral("банк")});
    AddHeadRow(QStringLiteral("Тип"), m_kind);
    // The activated signal comes from a user's choice and not from setCurrentIndex, so
    // UpdateKindRows can set the combo box without entering this handler again.
    connect(m_kind, &QComboBox::activated, this, [this](int index) {
        Guarded([this, index] {
            if (TpdFinKassirDoc *report = Report()) {
                report->SetTypeOpl(index);
                report->TypeOpl();
            }
            UpdateKindRows();
            ShowHead();
        });
    });
    m_currency = AddBook("edCurrency", QStringLiteral("Валюта"), QStringLiteral("Currency.Kod"),
                         QStringLiteral("CurrencyId"), KassirCurrencyBook);
    m_account = AddBook("edBankAccOrg", QStringLiteral("Р/счет"), QStringLiteral("BankAccOrg.BankAcc"),
                        QStringLiteral("BankAccOrgId"), KassirAccountBook);
    auto *period = new TqrbcxDBDateEdit(PanelHead());
    period->setObjectName(QStringLiteral("edDatBeg"));
    period->SetDataSource(DatasetHead());
    period->SetDataField(QStringLiteral("DatBeg"));
    AddHeadRow(QStringLiteral("Период"), period);
    AddBook("edOrgSobstv", QStringLiteral("Собств. орг."), QStringLiteral("OrgSobstv.Name"),
            QStringLiteral("OrgSobstvID"), KassirOrgBook);

    auto *load = new QPushButton(QStringLiteral("Загрузить обороты"), PanelHead());
    load->setObjectName(QStringLiteral("btLoadTurnover"));
    connect(load, &QPushButton::clicked, this, [this] { Guarded([this] { LoadTurnover(); }); });
    AddHeadRow(QString(), load);
    auto *unload = new QPushButton(QStringLiteral("Удалить обороты"), PanelHead());
    unload->setObjectName(QStringLiteral("btDeleteTurnover"));
    connect(unload, &QPushButton::clicked, this, [this] { Guarded([this] { DeleteTurnover(); }); });
    AddHeadRow(QString(), unload);

    m_documents = new QTreeWidget(this);
    m_documents->setObjectName(QStringLiteral("tvDocuments"));
    m_documents->setRootIsDecorated(false);
    m_documents->setHeaderLabels(
        {QStringLiteral("Дата"), QStringLiteral("Номер"), QStringLiteral("Сумма"), QStringLiteral("Приложение")});
    // The tree is a child of the form, so without a vertical layout to place it, it would lie over
    // the other controls; in that case it is hidden.
    if (auto *box = qobject_cast<QVBoxLayout *>(layout()))
        box->addWidget(m_documents);
    else
        m_documents->hide();

    // Leaving the cashier, currency or account ends in HolderLeft. For the currency the typed code
    // is resolved first, and an unknown code stops there, so no period or number is worked out for
    // a currency that was not accepted. The static_cast holds because the handler is installed
    // only on widgets that passed the qobject_cast.
    for (QWidget *holder : {m_cashier, m_currency, m_account})
        if (auto *edit = qobject_cast<TqrbDBButtonEdit *>(holder))
            edit->OnExit() = [this, holder](QObject *) {
                Guarded([this, holder] {
                    if (holder == m_currency && !CurrencyTyped(static_cast<TqrbDBButtonEdit *>(holder)->text()))
                        return;
                    HolderLeft();
                });
            };
}

// Two field names go in: the one displayed and the one named as the selection's ID field. For the
// cashier these are Mol.Name and MolId.
QWidget *TFormFinKassirDocDlg::AddBook(const char *name, const QString &caption, const QString &shown,
                                       const QString &id, int book)
{
    auto *editor = new TqrbcxDBButtonEdit(PanelHead());
    editor->setObjectName(QString::fromLatin1(name));
    editor->SelectTreeNum = book;
    editor->SetSelectFieldID(id);
    editor->SetSelectFieldRefresh(QStringLiteral("1"));
    editor->SetDataSource(DatasetHead());
    editor->SetDataField(shown);
    AddHeadRow(caption, editor);
    return editor;
}

TpdFinKassirDoc *TFormFinKassirDocDlg::Report() const
{
    return dynamic_cast<TpdFinKassirDoc *>(GetDocument());
}

// Includes the null check on Report(), so callers may dereference the report once this returns
// true.
bool TFormFinKassirDocDlg::CanEdit() const
{
    return Report() && GetEditMode() != emView;
}

void TFormFinKassirDocDlg::OpenEditing()
{
    TFormFlowCxDocNumDatDlg::OpenEditing();
    if (!Report())
        return;
    if (GetEditMode() == emAdd)
        GiveNewReportDefaults();
    TGridView *grid = Grid();
    const QList<QPair<QString, QString>> captions = {{QStringLiteral("Currency.Kod"), QStringLiteral("Вал.")},
                                                     {QStringLiteral("PsumCurrIn"), QStringLiteral("Сальдо нач.")},
                                                     {QStringLiteral("PsumCurrOborotIn"), QStringLiteral("Приход")},
                                                     {QStringLiteral("PsumCurrOborotOut"), QStringLiteral("Расход")},
                                                     {QStringLiteral("PsumCurrOut"), QStringLiteral("Сальдо кон.")},
                                                     {QStringLiteral("Num"), QStringLiteral("№ отчета")}};
    // A column already present for the field is reused and only a missing one is added, so a field
    // does not get a second column. The column is edited as a local value and takes effect through
    // UpdateColumn.
    for (const auto &[field, caption] : captions) {
        int index = grid->FindColumn(field);
        if (index < 0)
            index = AddDesignedColumn(caption, field);
        TGridColumn column = grid->Column(index);
        column.Caption = caption;
        column.ReadOnly = true;
        grid->UpdateColumn(index, column);
    }
    ShowReport();
}

void TFormFinKassirDocDlg::GiveNewReportDefaults()
{
    TpdFinKassirDoc *report = Report();
    // The date starts empty so that the user has to give it: LoadTurnover and ValidateInput both
    // refuse a report without one.
    report->SetDat(TDateTime());
    report->SetTypeOpl(0);
    TObjectID own = GetOrgId();
    if (auto *pdr = dynamic_cast<TpdPdr *>(GetPdr(GetSession())); pdr && !pdr->OrgId().isNull())
        own = pdr->OrgId();
    report->SetOrgSobstvID(own);
    report->SetNum(report->GetNextNumber());
    ShowHead();
}

void TFormFinKassirDocDlg::HolderLeft()
{
    TpdFinKassirDoc *report = Report();
    if (!CanEdit())
        return;
    // A period start that is already filled is kept; only an empty one is derived from the holder.
    if (!report->HolderId().isNull() && report->DatBeg().isEmpty())
        report->SetPeriod(report->NextPeriodStart());
    if (GetEditMode() == emAdd)
        report->SetNum(report->GetNextNumber());
    ShowHead();
}

bool TFormFinKassirDocDlg::CurrencyTyped(const QString &code)
{
    TpdFinKassirDoc *report = Report();
    const QString typed = code.trimmed();
    // Nothing to look up counts as success, so the field can be left: a dialog that cannot edit,
    // blank text, or the code already set. With USD in the report, " USD " is trimmed, matches and
    // causes no load.
    if (!CanEdit() || typed.isEmpty() || (!report->CurrencyId().isNull() && report->Currency()->Kod() == typed))
        return true;
    // The currency object is a temporary owned by this method; the report receives only its ID.
    TFWPtr<TpdCurrency> currency = MakeOwned(TFWObject::Create<TpdCurrency>(GetSession()));
    if (!currency->LoadByKeyValue(typed) || !currency->HasID()) {
        m_currency->setFocus();
        return false;
    }
    report->SetCurrencyId(currency->GetID());
    ShowHead();
    return true;
}

void TFormFinKassirDocDlg::LoadTurnover()
{
    TpdFinKassirDoc *report = Report();
    if (!CanEdit())
        return;
    // Date and currency are checked before anything is unloaded, so a refused load leaves the
    // existing lines as they were.
    if (report->Dat().isEmpty()) {
        KassirWarn(QStringLiteral("Не указана дата!"));
        return;
    }
    if (report->CurrencyId().isNull()) {
        KassirWarn(QStringLiteral("Не указана валюта!"));
        return;
    }
    // The old turnover goes first, so pressing the button again replaces the lines instead of
    // adding to them.
    report->UnloadTurnover();
    report->FillLines();
    RefreshLines(true);
    ShowReport();
}

void TFormFinKassirDocDlg::DeleteTurnover()
{
    if (!CanEdit())
        return;
    Report()->UnloadTurnover();
    RefreshLines(true);
    ShowReport();
}

// A kind other than 0 or 1 hides both holder editors. An unstored report counts as having no
// lines, because HasID is tested before the lines are asked for, and its kind stays open to change
// outside view mode.
void TFormFinKassirDocDlg::UpdateKindRows()
{
    TpdFinKassirDoc *report = Report();
    if (!report)
        return;
    const int kind = report->TypeOpl();
    m_kind->setCurrentIndex(kind);
    m_cashier->setVisible(kind == 0);
    m_account->setVisible(kind == 1);
    const bool hasLines = report->HasID() && report->GetLines()->GetCount() > 0;
    m_kind->setEnabled(!hasLines && GetEditMode() != emView);
}

void TFormFinKassirDocDlg::ShowReport()
{
    TpdFinKassirDoc *report = Report();
    if (!report)
        return;
    UpdateKindRows();
    // The lock depends on whether lines exist, so it is worked out again after each load or
    // removal of turnover.
    UpdateHeadLock();
    // Cleared before the HasID test, so a report that is not stored yet shows an empty tree and
    // not the rows of an earlier display.
    m_documents->clear();
    if (!report->HasID())
        return;
    TpdFinMoneyDoc2List *docs = report->MoneyDocs();
    for (int i = 0; i < docs->GetCount(); ++i) {
        TpdFinMoneyDoc2 *doc = docs->Item(i);
        m_documents->addTopLevelItem(new QTreeWidgetItem({doc->Dat().date().toString(QStringLiteral("dd.MM.yyyy")),
                                                          doc->NumStr(), KassirMoneyText(doc->PsumDoc()), doc->Rem()}));
    }
}

bool TFormFinKassirDocDlg::ValidateInput()
{
    TpdFinKassirDoc *report = Report();
    if (!report)
        return true;
    if (report->HasID()) {
        TpdFinMoneyDoc2List *docs = report->MoneyDocs();
        for (int i = 0; i < docs->GetCount(); ++i) {
            // One early document is enough to ask, and the break keeps it to a single question.
            // With a period starting on the 10th and documents of the 8th and 9th, the user is
            // asked once; any answer but Yes stops the validation.
            if (docs->Item(i)->Dat() < report->DatBeg()) {
                if (AskUser(KassirWarning, QStringLiteral("Есть документы за более раннюю дату, продолжить?"),
                            TMsgKind::Warning, mbYes | mbNo) != mrYes)
                    return false;
                break;
            }
        }
    }
    if (report->Dat().isEmpty()) {
        KassirWarn(QStringLiteral("Не указана дата!"));
        return false;
    }
    if (report->CurrencyId().isNull()) {
        KassirWarn(QStringLiteral("Не указана валюта!"));
        return false;
    }
    // A closing balance of exactly 0 passes; only a negative one is refused.
    if (report->PsumCurrOut() < 0) {
        KassirWarn(QStringLiteral("Остаток не может быть меньше 0 !"));
        return false;
    }
    return TFormFlowCxDocNumDatDlg::ValidateInput();
}

void RegisterKassirCard()
{
    // Looked up first, so a repeated call does not register the dialog twice.
    if (!FindDocDialogForm(TFormFinKassirDocDlg::Class().ClassName(), true))
        RegisterDocDialogForm(TFormFinKassirDocDlg::Class(), QStringLiteral("Отчет"));
}

/*
 * Edits one register of payment requests, with its number, date and account in the head and its
 * requests in a grid. The behaviour class turns the list's load, insert and delete into calls on
 * the dialog, which changes the requests in the database at once instead of waiting for the card
 * to be saved. After such a change the same sequence follows: close the dataset, drop the
 * register's cached lines, count the totals and show everything again. The dataset has to be
 * closed before the lines are dropped, as it displays the very list being freed.
 */
#include "reestr/bank_reestr_dlg.h"

#include "bank/ref_bank_acc.h"
#include "dataset/pd_list_dataset.h"
#include "editors/qrb_edits.h"
#include "editors/qrb_reference_edits.h"
#include "form_dialogs.h"
#include "form_params.h"
#include "form_registry.h"
#include "fw_errors.h"
#include "fw_ptr.h"
#include "grid/grid_view.h"
#include "journal/flow_print.h"
#include "list/list_behaviour.h"
#include "list/list_controller.h"
#include "payment_forms/bank_doc_dlg.h"
#include "reestr/bank_reestr.h"
#include "reference_pickers.h"
#include "shell_session.h"
#include "sql/sql_file_list.h"

#include <QAction>
#include <QFormLayout>
#include <QGroupBox>
#include <QPushButton>
#include <QRegularExpression>

namespace {

constexpr int RequestJournalNode = 46004;
constexpr int OwnAccountsBook = 6046;

} // namespace

// Ties the generic list commands to this dialog: rows come from the register's own list instead of
// a query, and inserting or deleting changes membership in the register.
class TFormBankReestrDlg::TBehaviour : public TFormBehaviour<TFormBankReestrDlg, TListBehaviour>
{
public:
    using TFormBehaviour::TFormBehaviour;

    // The rows are the register's requests.
    void LoadList() override
    {
        TPDListDataset *rows = List().Dataset();
        // Closed before the list is replaced, and left closed when there is no register to show.
        rows->Close();
        TpdBankReestr *reestr = Owner().Reestr();
        if (!reestr)
            return;
        rows->SetPDList(reestr->Lines());
        rows->Open();
    }
    void InsertRecord(bool copy) override
    {
        // Copying has no separate meaning here, as inserting picks requests that already exist.
        Q_UNUSED(copy);
        Owner().InsertExecute();
    }
    void DeleteRecords() override { Owner().DeleteExecute(); }
};

TFormBankReestrDlg::TFormBankReestrDlg(QWidget *owner) : TFormBaseGridDetailsDB(owner)
{
    setObjectName(QStringLiteral("FormBankReestrDlg"));
    setWindowTitle(Caption());
    ListController().SetObjectClass(&TpdBankPdDoc::Class());
    ListController().SetListClass(&TpdBankPdDocList::Class());
    auto *head = new QFormLayout(PanelHead());
    const auto addEdit = [&](TqrbDBEdit *edit, const QString &name, const QString &caption, const QString &field) {
        edit->setObjectName(name);
        edit->SetDataSource(DatasetHead());
        edit->SetDataField(field);
        head->addRow(caption, edit);
    };
    addEdit(new TqrbcxDBEdit(PanelHead()), QStringLiteral("edNum"), QStringLiteral("Реестр №"), QStringLiteral("Num"));
    addEdit(new TqrbcxDBDateEdit(PanelHead()), QStringLiteral("edDat"), QStringLiteral("Дата"), QStringLiteral("Dat"));
    m_account = new TqrbcxDBButtonEdit(PanelHead());
    m_account->setToolTip(QStringLiteral("Введите часть номера счета для поиска"));
    addEdit(m_account, QStringLiteral("edBankAccProperties"), QStringLiteral("№ счёта получателя"),
            QStringLiteral("OrgAccount"));
    // The buttons open the account picker, while leaving the field below completes what was typed.
    // Both run through Guarded.
    for (QAction *button : m_account->Buttons())
        connect(button, &QAction::triggered, this, [this] { Guarded([this] { AccountPicked(); }); });
    m_account->OnExit() = [this](QObject *) { Guarded([this] { AccountTyped(m_account->text()); }); };

    // Dotted field names reach through the request's links, such as the name of the recipient's
    // bank.
    const struct
    {
        const char *caption;
        const char *field;
    } columns[] = {{"Сумма", "Summa"},
                   {"Номер", "Num"},
                   {"Владелец", "Owner"},
                   {"Банк", "BankTgt.Bank.Name"},
                   {"Код банка", "BankTgt.Bank.Kod"},
                   {"Поставщик", "Org.Name"},
                   {"Номера и даты исп. документов", "Info"}};
    for (const auto &c : columns)
        AddDesignedColumn(QString::fromUtf8(c.caption), QString::fromLatin1(c.field));

    AddBankPrintButton(ButtonPanel(), [this] { PrintExecute(); });
}

QString TFormBankReestrDlg::GetRevision()
{
    // Both "$" signs and the word "Revision:" are removed in any letter case, so the part appended
    // here leaves just "1.1".
    QString text = TFormBaseGridDetailsDB::GetRevision() + QStringLiteral("$Revision:1.1$");
    return text.remove(QRegularExpression(QStringLiteral("Revision:|\\$"), QRegularExpression::CaseInsensitiveOption));
}

std::unique_ptr<TListBehaviour> TFormBankReestrDlg::CreateBehaviour()
{
    return std::make_unique<TBehaviour>(this);
}

TpdBankReestr *TFormBankReestrDlg::Reestr() const
{
    // Null when there is no working copy or it is of another class; the callers test for that.
    return dynamic_cast<TpdBankReestr *>(WorkingCopy());
}

void TFormBankReestrDlg::ShowHeadValues()
{
    // An edit is reloaded only when it has a data source and the head dataset is open. Values set
    // directly on the register do not show in the edits until this runs.
    for (TqrbDBEdit *edit : PanelHead()->findChildren<TqrbDBEdit *>())
        if (edit->Core().DataSource() && DatasetHead()->Active())
            edit->Core().Reload();
}

void TFormBankReestrDlg::OpenEditing()
{
    TFormBaseGridDetailsDB::OpenEditing();
    TpdBankReestr *reestr = Reestr();
    if (!reestr)
        return;
    if (GetEditMode() == emAdd) {
        // Saved at once, so that requests can point to it.
        reestr->SetDat(GetDateWork());
        reestr->SetNum(reestr->GetNextNumber());
        reestr->Save();
        MarkModified();
    }
    ShowLines();
    // Adding, for example, goes on to edit the head, whereas emView must not start editing and
    // emEdit keeps the state the base method left.
    if (GetEditMode() != emEdit && GetEditMode() != emView && DatasetHead()->State() != TDataSetState::Edit)
        DatasetHead()->Edit();
    ShowHeadValues();
}

void TFormBankReestrDlg::ShowLines()
{
    ListController().Dataset()->Close();
    ListController().LoadList();
}

void TFormBankReestrDlg::InsertExecute()
{
    TpdBankReestr *reestr = Reestr();
    if (!reestr || IsReadOnly() || HeadReadOnly())
        return;
    // The picker is opened with the register's account among its values, so the account should be
    // chosen before requests are added. An empty choice leaves everything as it was.
    const QList<TObjectID> ids = BankPickIds(GetSession(), RequestJournalNode, 1,
                                             QVariantList{reestr->OrgAccount(), QStringLiteral("1")}, QVariant(), true);
    if (ids.isEmpty())
        return;
    for (const TObjectID id : ids) {
        TFWPtr<TpdBankPdDoc> request(TPDObject::CreateById<TpdBankPdDoc>(GetSession(), id));
        // The link is saved with each request right here and does not wait for the card. The info
        // text is built from number and date, so request 15 reads "№ 15 от" and the date in the
        // locale's short format.
        request->SetBankReestrID(reestr->GetID());
        request->SetInfoText(QStringLiteral("№ ") + request->Num() + QStringLiteral(" от ") +
                             QLocale().toString(request->Dat().toQDateTime().date(), QLocale::ShortFormat));
        request->Save();
    }
    // The order matters: the dataset lets go of the old list, ReloadLines frees it, and
    // RecalcTotals then reads the new one, which already holds the added requests.
    ListController().Dataset()->Close();
    MarkModified();
    reestr->ReloadLines();
    reestr->RecalcTotals();
    ShowLines();
    ShowHeadValues();
}

void TFormBankReestrDlg::DeleteExecute()
{
    TpdBankReestr *reestr = Reestr();
    if (!reestr || IsReadOnly())
        return;
    // No current request, for instance in an empty grid, means nothing to remove.
    auto *request = dynamic_cast<TpdBankPdDoc *>(ListController().Dataset()->GetCurrentObject());
    if (!request)
        return;
    if (FormAsk(QStringLiteral("Вопрос"), QStringLiteral("Удалить запись?"), TMsgKind::Confirmation, mbYes | mbNo) !=
        mrYes)
        return;
    // Undoes what InsertExecute wrote: the link and the info text are cleared, and the request
    // itself stays in the database.
    request->SetBankReestrID(TObjectID());
    request->SetInfoText(QString());
    request->Save();
    // The request came from the list that ReloadLines frees, so it must not be used after this
    // point.
    ListController().Dataset()->Close();
    reestr->ReloadLines();
    ShowLines();
    MarkModified();
    reestr->RecalcTotals();
    ShowHeadValues();
}

bool TFormBankReestrDlg::ValidateInput()
{
    TpdBankReestr *reestr = Reestr();
    if (!reestr)
        return false;
    // A number clash is judged together with the date and stops the saving with a message.
    if (reestr->NumberExists(reestr->Num(), reestr->Dat())) {
        FormMessage(QStringLiteral("Ошибка"),
                    QStringLiteral("Документ с этим номером в этом нумераторе за контрольный период уже существует"),
                    TMsgKind::Error);
        return false;
    }
    // Counted again just before saving, so the stored count and sum match the lines.
    reestr->RecalcTotals();
    return TFormBaseGridDetailsDB::ValidateInput();
}

void TFormBankReestrDlg::PrintExecute()
{
    TpdBankReestr *reestr = Reestr();
    if (!reestr)
        return;
    // Remembered before ApplyChanges so that the card can be marked modified again after printing.
    // Unsaved changes are written first, and a failed check or save cancels the printing.
    const bool modified = IsModified();
    if (modified && !IsReadOnly()) {
        if (!ValidateInput() || !ApplyChanges())
            return;
    }
    PrintFlowDoc(reestr, false, false, QVariant(), TObjectID(), 0);
    if (modified)
        MarkModified();
    // The head is put back into editing if saving or printing took it out, so the user can go on
    // typing.
    if (!IsReadOnly() && DatasetHead()->Active() && DatasetHead()->State() != TDataSetState::Edit)
        DatasetHead()->Edit();
}

bool TFormBankReestrDlg::PickAccount(const QString &filterText)
{
    // The callers have already made sure there is a register. Only the first chosen account is
    // used.
    TpdBankReestr *reestr = Reestr();
    const QList<TObjectID> ids =
        BankPickIds(GetSession(), OwnAccountsBook, 6, QVariantList{filterText, QString(), GetOrgId().toDouble()});
    if (ids.isEmpty())
        return false;
    TFWPtr<TpdOrgBankAcc> account(TPDObject::CreateById<TpdOrgBankAcc>(GetSession(), ids.first()));
    reestr->SetOrgAccount(account->BankAcc());
    return true;
}

void TFormBankReestrDlg::AccountPicked()
{
    TpdBankReestr *reestr = Reestr();
    if (!reestr || IsReadOnly())
        return;
    if (PickAccount(m_account->text().trimmed()))
        MarkModified();
    ShowHeadValues();
}

void TFormBankReestrDlg::AccountTyped(const QString &text)
{
    TpdBankReestr *reestr = Reestr();
    const QString typed = text.trimmed();
    // An unchanged account ends here, so merely passing through the field starts no search.
    // Clearing the field does not clear the account either.
    if (!reestr || IsReadOnly() || typed.isEmpty() || typed == reestr->OrgAccount())
        return;
    // The text is bound, never glued into the query.
    TFWPtr<TpdOrgBankAccList> found(ListBySQLFile<TpdOrgBankAccList>(GetSession(), TpdOrgBankAcc::Class(),
                                                                     QStringLiteral("CreateLikeBankAcc"),
                                                                     {{QStringLiteral("BankAcc"), typed.toUpper()},
                                                                      {QStringLiteral("BankKod"), QString()},
                                                                      {QStringLiteral("OrgID"), GetOrgId().toDouble()}},
                                                                     true));
    // A single match is taken without asking. With no match the picker opens unfiltered, as the
    // typed text would show nothing; with several it opens filtered by that text.
    if (found->GetCount() == 1) {
        reestr->SetOrgAccount(found->Item(0)->BankAcc());
    } else if (!PickAccount(found->GetCount() == 0 ? QString() : typed)) {
        // Closing the picker without a choice clears the account, so a partial number is not kept.
        reestr->SetOrgAccount(QString());
    }
    MarkModified();
    ShowHeadValues();
}

void RegisterBankReestrDlg()
{
    if (!FindDocDialogForm(TFormBankReestrDlg::Class().ClassName(), true))
        RegisterDocDialogForm(TFormBankReestrDlg::Class(), TFormBankReestrDlg::Caption());
}

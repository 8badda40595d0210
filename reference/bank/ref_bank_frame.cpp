/*
 * Runs an editable grid of bank accounts and puts it on a tab of an organisation card. The
 * constructor declares columns and dataset fields, and hooks the dataset so that edits, posts and
 * deletes reach OnChanged. Typed bank names and codes, column buttons and menu commands all work
 * on the current account: most put its row into edit, set an id or number on it, then report the
 * change and repaint. The page owns the account list that the frame only displays, so the frame
 * has to be detached before that list is freed. Refresh has to run before any accounts appear, and
 * the tab stays hidden until ShowIfKept finds a reason to show it.
 */
#include "bank/ref_bank_frame.h"

#include "dataset/pd_list_dataset.h"
#include "form_dialogs.h"
#include "fw_ptr.h"
#include "grid/grid_view.h"
#include "bank/ref_bank_acc.h"
#include "bank/ref_bank_forms.h"
#include "reference_pickers.h"
#include "script/shared_data.h"
#include "org/ref_org.h"
#include "shell_session.h"
#include "shell_states.h"
#include "sql/sql_object.h"

#include <QAction>
#include <QMenu>
#include <QTabWidget>

namespace {

// Same number as TFormBanks::GetTreeID(); both the account's bank and its correspondent bank are
// picked from and opened in this book.
const int BanksBookNode = 6021;

// One row of the column table in the constructor. The rows are filled by position, so a reordered
// member silently shifts their values: {"БИК", "Bank.Bik", 1, K::Text, true, false} is a read-only
// column of the second band that starts hidden.
struct TFrameColumn
{
    const char *Caption;
    // A plain name is a property of the account itself; a dotted one is a path through referenced
    // records, as in Bank.City.Country.Name.
    const char *Field;
    // Zero-based position in the constructor's list of band captions, so 0 to 3 at present.
    int Band;
    TGridColumnKind Kind;
    bool ReadOnly;
    bool Visible;
};

} // namespace

TFrameBankParams::TFrameBankParams(QWidget *owner) : TFrameBasecxGrid(owner)
{
    // The order matters: the column table refers to these captions by index, so a band inserted in
    // the middle moves the columns of those after it.
    const QStringList bands{QStringLiteral("Описание счета"), QStringLiteral("Описание банка"),
                            QStringLiteral("Корреспондентский банк"), QStringLiteral("Прочее")};
    QList<TGridBand> gridBands;
    for (const QString &caption : bands) {
        TGridBand band;
        band.Caption = caption;
        gridBands << band;
    }
    Grid()->SetBands(gridBands);
    Grid()->SetShowBands(true);
    using K = TGridColumnKind;
    const TFrameColumn columns[] = {
        {"Счет №", "BankAcc", 0, K::Text, false, true},
        {"Валюта", "Currency.Kod", 0, K::Button, true, true},
        {"Сост.", "ConditionIconIndex", 0, K::Image, true, true},
        {"Код банка", "Bank.Kod", 1, K::Text, false, true},
        {"Название банка", "Bank.Name", 1, K::Button, false, true},
        {"Страна", "Bank.City.Country.Name", 1, K::Text, true, true},
        {"Город", "Bank.City.Name", 1, K::Text, true, true},
        {"Адрес", "Bank.Adress", 1, K::Text, true, true},
        {"SWIFT", "Bank.Swift", 1, K::Text, true, true},
        {"БИК", "Bank.Bik", 1, K::Text, true, false},
        {"Корр. счет", "BankAccKor", 2, K::Button, false, true},
        {"Код корр. банка", "BankKorr.Kod", 2, K::Text, true, true},
        {"Корр. банк", "BankKorr.Name", 2, K::Button, false, true},
        {"Владелец", "Owner", 3, K::Text, true, true},
        {"Изменен", "ChangeTime", 3, K::DateTime, true, true},
    };
    QStringList paths;
    for (const TFrameColumn &def : columns) {
        // Only dotted names have to be declared as extra paths: "Bank.City.Name" is collected
        // here, while "BankAcc" gets its field from the class's own properties.
        if (QString::fromLatin1(def.Field).contains(QLatin1Char('.')))
            paths << QString::fromLatin1(def.Field);
        TGridColumn column;
        column.Caption = QString::fromUtf8(def.Caption);
        column.FieldName = QString::fromLatin1(def.Field);
        column.Band = def.Band;
        column.Kind = def.Kind;
        column.ReadOnly = def.ReadOnly;
        column.Visible = def.Visible;
        column.Tag = 1;
        Grid()->AddColumn(column);
    }
    paths << QStringLiteral("BankKorr.Name");
    paths.removeDuplicates();
    // Only the bank's code and name accept typing, through the handlers set below. The
    // correspondent bank's name is a path too but is not listed, so it changes through its button
    // alone.
    DeclareFields(Dataset(), &TpdOrgBankAcc::staticMetaObject, paths,
                  {QStringLiteral("Bank.Kod"), QStringLiteral("Bank.Name")});

    // The state pictures: one item per state of the status table.
    TFWPtr<TPDList> states(TPDList::CreateBySQLFile<TPDList>(Session(), &TpdCondition::Class(), QVariant(), QVariant(),
                                                             QStringLiteral("CreateForNsiIcons")));
    const int column = Grid()->FindColumn(QStringLiteral("ConditionIconIndex"));
    TGridColumn images = Grid()->Column(column);
    for (int i = 0; i < states->GetCount(); ++i) {
        auto *state = static_cast<TpdCondition *>(states->GetItem(i));
        // The items are keyed by icon index and not by state id, because that is what the column's
        // field ConditionIconIndex holds.
        images.Items.append({state->IconIndex(), state->Name(), state->IconIndex()});
    }
    Grid()->UpdateColumn(column, images);

    SetHandler(QStringLiteral("aInsert"), [this] { aInsertExecute(); });
    QAction *state = AddMenuCommand(QStringLiteral("pmCondition"), QStringLiteral("Состояние"),
                                    [this] { Guarded([this] { ConditionClick(); }); });
    state->setToolTip(QStringLiteral("Изменить состояние"));
    state->setStatusTip(QStringLiteral("Изменить состояние"));
    // The row argument is ignored: a button acts on the dataset's current row.
    connect(Grid(), &TGridView::columnButtonClicked, this,
            [this](int column, int) { Guarded([&] { ColumnButton(column); }); });
    AddMenuCommand(QStringLiteral("pmOpenBank"), QStringLiteral("Банк"), [this] { Guarded([this] { OpenBank(); }); });
    AddMenuCommand(QStringLiteral("pmOpenKorrBank"), QStringLiteral("Корр. банк"),
                   [this] { Guarded([this] { OpenKorrBank(); }); });

    // Typed bank names and codes look the bank up instead of renaming it.
    if (TField *name = Dataset()->FindField(QStringLiteral("Bank.Name")))
        name->OnValidate = [this](TField *, const QVariant &value) {
            // The lookup has already put the bank's id on the account. Abort then stops the
            // assignment, so the typed text never becomes the field's value.
            BankNameTyped(value.toString());
            Abort();
        };
    if (TField *kod = Dataset()->FindField(QStringLiteral("Bank.Kod")))
        kod->OnValidate = [this](TField *, const QVariant &value) {
            BankKodTyped(value.toString());
            Abort();
        };
    // The handler set earlier is copied before it is replaced and still runs first; without the
    // copy, assigning the new one would lose it. The delete and edit hooks below follow the same
    // pattern.
    auto previousPost = Dataset()->AfterPost;
    Dataset()->AfterPost = [this, previousPost](TDataSet *data) {
        if (previousPost)
            previousPost(data);
        Changed();
    };
    auto previousDelete = Dataset()->AfterDelete;
    Dataset()->AfterDelete = [this, previousDelete](TDataSet *data) {
        if (previousDelete)
            previousDelete(data);
        Changed();
    };
    auto previousEdit = Dataset()->AfterEdit;
    Dataset()->AfterEdit = [this, previousEdit](TDataSet *data) {
        if (previousEdit)
            previousEdit(data);
        Changed();
    };
}

const TPDClass *TFrameBankParams::GetPDObjectClass() const
{
    return &TpdOrgBankAcc::Class();
}

// Null when there is no current object or it is of another class, so callers test the result.
TpdOrgBankAcc *TFrameBankParams::CurrentAccount() const
{
    return dynamic_cast<TpdOrgBankAcc *>(CurrentObject());
}

void TFrameBankParams::Changed()
{
    if (OnChanged)
        OnChanged();
}

// Repaints the whole grid from the objects in memory; nothing is read again from the database.
void TFrameBankParams::RefreshRow()
{
    Grid()->update();
}

// Gives the current account with its row open for changes. Edit is called only from the browse
// state, so a row already being inserted or edited keeps its state. Null means there is no account
// and the caller must stop.
TpdOrgBankAcc *TFrameBankParams::EditedAccount()
{
    TpdOrgBankAcc *account = CurrentAccount();
    if (account && Dataset()->State() == TDataSetState::Browse)
        Dataset()->Edit();
    return account;
}

void TFrameBankParams::aInsertExecute()
{
    if (!Dataset()->Active())
        return;
    InsertExecute(false);
    TpdOrgBankAcc *account = CurrentAccount();
    // The insert may not have taken place; without this check the defaults below would land on an
    // existing account.
    if (!account || Dataset()->State() != TDataSetState::Insert)
        return;
    if (OnNewAccount)
        OnNewAccount(account);
    TFWPtr<TpdCondition> ok(TPDObject::CreateByFilterValues<TpdCondition>(account->GetSession(), QStringLiteral("Code"),
                                                                          {QStringLiteral("NSI_OK")}));
    // When no state has the code NSI_OK, the new account keeps the state it was created with.
    if (ok->HasID())
        account->SetConditionID(ok->GetID());
    Changed();
    RefreshRow();
}

void TFrameBankParams::ColumnButton(int column)
{
    const QString field = Grid()->Column(column).FieldName;
    if (field == QLatin1String("Bank.Name"))
        PickBank();
    else if (field == QLatin1String("BankKorr.Name"))
        PickKorrBank();
    else if (field == QLatin1String("BankAccKor"))
        PickKorrAccount();
    else if (field == QLatin1String("Currency.Kod"))
        PickIntoRow(Session(), Dataset(), 6009, QStringLiteral("currencyid"), 0, QVariant());
}

void TFrameBankParams::BankNameTyped(const QString &text)
{
    TpdOrgBankAcc *account = EditedAccount();
    if (!account)
        return;
    // The row was opened for editing before the lookup, so it stays in edit even when the pick is
    // cancelled.
    const TTypedBank bank = BankOfTypedText(Session(), QStringLiteral("CreateLikeName"), text,
                                            QStringLiteral("Банк ") + text + QStringLiteral(" не найден"), 3);
    // Nothing found leaves the account without a bank; a cancelled pick
    // keeps the bank it had.
    if (bank.Outcome == TTypedBank::Cancelled)
        return;
    account->SetBankId(bank.ID);
    Changed();
    RefreshRow();
}

// Differs from a typed name in one case: an unknown code leaves the present bank in place, while
// an unknown name clears it.
void TFrameBankParams::BankKodTyped(const QString &text)
{
    TpdOrgBankAcc *account = EditedAccount();
    if (!account)
        return;
    const TTypedBank bank = BankOfTypedText(Session(), QStringLiteral("CreateLikeKod"), text,
                                            QStringLiteral("Банк с кодом ") + text + QStringLiteral(" не найден"), 2);
    // Nothing found or nothing picked keeps the account's bank.
    if (bank.Outcome != TTypedBank::Chosen)
        return;
    account->SetBankId(bank.ID);
    Changed();
    RefreshRow();
}

void TFrameBankParams::PickBank()
{
    if (!EditedAccount())
        return;
    // PickIntoRow returns no outcome, so the change is reported without knowing whether a bank was
    // picked.
    PickIntoRow(Session(), Dataset(), BanksBookNode, QStringLiteral("BankID"), 0, QVariant());
    Changed();
    RefreshRow();
}

void TFrameBankParams::OpenBank()
{
    // Opening the card does not put the account into edit; the repaint afterwards shows bank
    // details that may have been changed there.
    if (TpdOrgBankAcc *account = CurrentAccount(); account && !account->BankId().isNull())
        EditReferenceRecord(Session(), BanksBookNode, account->BankId());
    RefreshRow();
}

void TFrameBankParams::PickKorrBank()
{
    if (!EditedAccount())
        return;
    PickIntoRow(Session(), Dataset(), BanksBookNode, QStringLiteral("BankKorrID"), 1, QVariant());
    Changed();
    RefreshRow();
}

void TFrameBankParams::OpenKorrBank()
{
    if (TpdOrgBankAcc *account = CurrentAccount(); account && !account->BankKorrId().isNull())
        EditReferenceRecord(Session(), BanksBookNode, account->BankKorrId());
    RefreshRow();
}

// Picks another account from book 6046 and copies only its number. The correspondent bank is a
// separate field, set by PickKorrBank.
void TFrameBankParams::PickKorrAccount()
{
    TpdOrgBankAcc *account = EditedAccount();
    if (!account)
        return;
    TSelectParams params;
    params.Session = Session();
    if (!SelectFromReferenceBook(6046, params))
        return;
    // The correspondent account is kept by its number.
    TFWPtr<TpdOrgBankAcc> chosen(TPDObject::CreateById<TpdOrgBankAcc>(Session(), IDFromValue(params.KeyValue)));
    account->SetBankAccKor(chosen->BankAcc());
    Changed();
    RefreshRow();
}

void TFrameBankParams::ConditionClick()
{
    if (!Dataset()->Active() || Dataset()->IsEmpty())
        return;
    TSelectParams params;
    params.Session = Session();
    params.ListNumber = 3;
    params.FilterValue = QVariantList{2, 0, false};
    if (SelectFromReferenceBook(1030, params))
        ChangeState(IDFromValue(params.KeyValue));
}

void TFrameBankParams::ChangeState(TObjectID state)
{
    TpdOrgBankAcc *account = CurrentAccount();
    if (!account)
        return;
    // The account's present state decides, not the requested one: a blocked state cannot be left
    // from here. The id is tested first because an account without a state has nothing to ask.
    if (!account->ConditionID().isNull() && account->Condition()->IsBlocked() == 1) {
        ShowTrayHint(QStringLiteral("Изменение состояния"), QStringLiteral("Изменение состояния запрещено"), 3);
        return;
    }
    // Open row edits are posted first, since the account is then changed and saved directly,
    // outside the dataset's editing.
    if (Dataset()->IsEditing())
        Dataset()->Post();
    account->SetConditionID(state);
    account->Save();
    Changed();
    RefreshRow();
}

// --- the organisation card's page ---

TOrgBankPage::TOrgBankPage(QTabWidget *pages, int index, std::function<TpdOrg *()> org, std::function<void()> modified)
    : m_pages(pages), m_org(std::move(org))
{
    m_frame = TFrameBasecxGrid::Create<TFrameBankParams>(pages);
    m_frame->setObjectName(QStringLiteral("FrameBankParams"));
    pages->insertTab(index, m_frame, QStringLiteral("Банковские счета"));
    // Hidden from the start; only ShowIfKept brings the tab up.
    pages->setTabVisible(index, false);
    m_frame->RefreshAllowed = true;
    m_frame->OnChanged = modified;
    // The organisation is asked for at each insert and not remembered, so the account gets the one
    // the card holds at that moment.
    m_frame->OnNewAccount = [this](TpdOrgBankAcc *account) {
        if (TpdOrg *owner = m_org())
            account->SetOrgId(owner->GetID());
    };
    m_frame->SetHandler(QStringLiteral("aInsert"), [this, modified] {
        // The organisation is saved first: a new account refers to it.
        if (TpdOrg *owner = m_org()) {
            owner->SetModified(true);
            owner->SaveKeepingModified();
        }
        if (modified)
            modified();
        m_frame->aInsertExecute();
    });
    m_frame->SetHandler(QStringLiteral("aRefresh"), [this] { Refresh(); });
    if (QAction *copy = m_frame->Action(QStringLiteral("aCopy")))
        copy->setVisible(true);
}

TOrgBankPage::~TOrgBankPage()
{
    // The frame outlives the page (the card's widgets go after its members):
    // it lets go of the accounts before they are freed.
    if (m_frame)
        m_frame->SetList(nullptr);
    if (m_accounts)
        m_accounts->Free();
}

// Reloads the accounts of the card's present organisation. The frame lets go of the old list
// before it is freed, and the pointer is cleared so that, without an organisation, the grid stays
// empty and the destructor does not free the list twice.
void TOrgBankPage::Refresh()
{
    TpdOrg *owner = m_org();
    m_frame->SetList(nullptr);
    if (m_accounts) {
        m_accounts->Free();
        m_accounts = nullptr;
    }
    if (!owner)
        return;
    m_accounts = TpdOrgBankAccList::CreateByOrg(owner->GetSession(), owner->GetID());
    m_frame->SetList(m_accounts);
    m_frame->SetReadOnly(false);
}

// One reference whose tree has SettAccount() equal to 1 is enough, and the search stops there. A
// null list or no match changes nothing, so a tab already shown stays until Hide is called.
void TOrgBankPage::ShowIfKept(TpdOrgTreeRefList *refs)
{
    for (int i = 0; refs && i < refs->GetCount(); ++i) {
        TpdOrgTreeRef *ref = refs->Item(i);
        if (!ref->TreeID().isNull() && ref->OrgTree()->SettAccount() == 1) {
            m_pages->setTabVisible(m_pages->indexOf(m_frame), true);
            return;
        }
    }
}

void TOrgBankPage::Hide()
{
    // The position is looked up each time because tabs added or removed before this one would
    // shift it.
    m_pages->setTabVisible(m_pages->indexOf(m_frame), false);
}

bool TOrgBankPage::IsShown() const
{
    return m_pages->isTabVisible(m_pages->indexOf(m_frame));
}

// Finishes a row still being edited; does nothing when no edit is open.
void TOrgBankPage::Post()
{
    if (m_frame->Dataset()->IsEditing())
        m_frame->Dataset()->Post();
}

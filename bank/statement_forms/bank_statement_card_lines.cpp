// The statement card's line commands: loading the free lines of payment
// documents, the card file and splitting, export, bank-service settings and
// revaluation lines, and the typed look-ups of the lines.

#include "statement_forms/bank_statement_card.h"

#include "docs/bank_pd_doc.h"
#include "bank/ref_banks.h"
#include "payment_forms/bank_doc_dlg.h"
#include "statement_forms/bank_statement_journal.h"
#include "statements/bank_statement.h"
#include "nsi/ref_excel_import.h"
#include "org/ref_org_dlg.h"

#include "editors/qrb_edits.h"
#include "form_dialogs.h"
#include "fw_errors.h"
#include "dataset/pd_list_dataset.h"
#include "fw_ptr.h"
#include "grid/grid_view.h"
#include "list/list_controller.h"
#include "list/list_services.h"
#include "orgs/fin_bank_serv.h"
#include "script/shared_data.h"
#include "shell_session.h"
#include "sql/sql_file_list.h"
#include "sql/sql_files.h"
#include "sql/sql_session.h"
#include "form_ref_grid.h"
#include "form_registry.h"
#include "reference_pickers.h"

#include <QAction>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

// Named, not anonymous: the library is built in unity batches.
namespace BankStatementCardLines {

// Book numbers handed to the pick dialogs. The accounts book below repeats the value of
// BankAccBook in the card's class, 6046, so the two have to change together.
constexpr int FreeLinesBook = 6148;
constexpr int StatementAccountsBook = 6046;
constexpr int BanksBook = 6021;
constexpr int OrgBook = 6001;
constexpr int ArticleBook = 12015;
constexpr int AnalyticsBook = 1249;
constexpr int FoundationBook = 12014;
// Kinds of tray hint: the warning reports a missing value or a duplicate setting, the info one a
// setting that was added.
constexpr int InfoHint = 1;
constexpr int WarningHint = 2;
const QString BankServTitle = QStringLiteral("Добавление");
// The colour of exported lines on the first tab.
const QColor ExportedRowColor = QColor(0xC0, 0xC0, 0xC0);

// The caller owns the returned object and must test HasID before using it, because a code that
// matches no article gives an object without an ID rather than an error to catch.
TpdWireBalanceArticle *BalanceByKod(TDMSession *session, const QString &kod)
{
    return static_cast<TpdWireBalanceArticle *>(TpdWireBalanceArticle::Class().CreateByKeyValue(session, kod));
}

// The accounts whose number holds the text (upper-cased and bound, never
// glued into the query), at a bank of the code and of the organisation
// when given.
TpdOrgBankAccList *AccountsLike(TDMSession *session, const QString &text, const QString &bankKod, TObjectID orgId)
{
    // An organisation that is not given goes to the query as 0, and a bank code that is not given
    // as an empty text. The caller owns the list and holds it in a TFWPtr.
    return ListBySQLFile<TpdOrgBankAccList>(session, TpdOrgBankAcc::Class(), QStringLiteral("CreateLikeBankAcc"),
                                            {{QStringLiteral("BankAcc"), text.toUpper()},
                                             {QStringLiteral("BankKod"), bankKod},
                                             {QStringLiteral("OrgID"), orgId.isNull() ? 0.0 : orgId.toDouble()}},
                                            true);
}

// An account picked from book No. 6046 filtered by text, bank code and
// organisation; null when cancelled.
TObjectID PickAccount(TDMSession *session, const QString &text, const QString &bankKod, TObjectID orgId)
{
    // The filter values are positional: text, bank code, organisation. An empty text leaves the
    // choice to the bank code and the organisation, which is how the column button and the
    // fallbacks of the typed look-ups call it.
    const QList<TObjectID> ids =
        BankPickIds(session, StatementAccountsBook, 6, QVariantList{text, bankKod, IDToStr(orgId)});
    return ids.isEmpty() ? TObjectID() : ids.first();
}

} // namespace BankStatementCardLines

// Each command becomes a named action that is put in the menu and also recorded in m_actions under
// its object name. The handlers run through Guarded, so the Execute methods may throw.
void TFormBankMoneyDocDlg::BuildLineCommands()
{
    using namespace BankStatementCardLines;
    QMenu *menu = MainMenu();
    // Without a main menu nothing below is built, and that includes the column buttons and the F3
    // action.
    if (!menu)
        return;
    // The handler is moved into the slot's closure, so it lives as long as the connection and not
    // just as long as this call.
    const auto add = [this](QMenu *into, const char *name, const QString &caption, std::function<void()> handler) {
        auto *action = new QAction(caption, this);
        action->setObjectName(QString::fromLatin1(name));
        connect(action, &QAction::triggered, this, [handler = std::move(handler)] { Guarded(handler); });
        into->addAction(action);
        m_actions.insert(action->objectName(), action);
        return action;
    };
    menu->addSeparator();
    QAction *load =
        add(menu, "aInsertExported", QStringLiteral("Загрузить платежки"), [this] { InsertExportedExecute(); });
    load->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Insert));
    load->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    // A shortcut limited to a widget and its children works only for widgets the action was added
    // to. Sitting in the menu is not enough, so the card itself gets the action too.
    addAction(load);
    add(menu, "aDeleteExported", QStringLiteral("Отменить загрузку"), [this] { DeleteExportedExecute(); });
    add(menu, "btLoadFromFile", QStringLiteral("Загрузить из файла"), [this] { LoadFromFileExecute(); });
    add(menu, "pmKartoteka", QStringLiteral("Положить в картотеку"), [this] { KartotekaExecute(); });
    add(menu, "pmSplitLine", QStringLiteral("Разбить линию"), [this] { SplitLineExecute(); });
    add(menu, "pmRunExportToMoneyDoc", QStringLiteral("Экспортировать"), [this] { ExportLinesExecute(false); });
    add(menu, "pmRunUnExportToMoneyDoc", QStringLiteral("Отменить экспорт"), [this] { ExportLinesExecute(true); });
    menu->addSeparator();
    add(menu, "pmBankServ", QStringLiteral("Добавить в настройку счетов"), [this] { AddBankServExecute(); });
    // An administrators' submenu that already exists is reused with its visibility as it is. Only
    // a submenu made here is shown or hidden by the administrator right.
    QMenu *admin = menu->findChild<QMenu *>(QStringLiteral("btAdmin"));
    if (!admin) {
        admin = menu->addMenu(QStringLiteral("Администратор"));
        admin->setObjectName(QStringLiteral("btStatementAdmin"));
        admin->menuAction()->setVisible(ListServices().IsAdministrator());
    }
    add(admin, "pmAddAllLines", QStringLiteral("Загрузить все линии"), [this] { AddAllLinesExecute(); });
    add(admin, "DelUnknownLines", QStringLiteral("Удалить незагруженные"), [this] { DeleteUnknownLinesExecute(); });
    BuildColumnPickers();
    auto *orgCard = new QAction(QStringLiteral("Карточка организации"), this);
    orgCard->setObjectName(QStringLiteral("aOrgCard"));
    orgCard->setShortcut(QKeySequence(Qt::Key_F3));
    orgCard->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    connect(orgCard, &QAction::triggered, this, [this] { Guarded([this] { OrgCardExecute(); }); });
    // Added to the grid and not to the card, so F3 opens the organisation card only while the
    // focus is in the lines.
    Grid()->addAction(orgCard);
}

// Runs after each reload by RefreshCard and may be repeated: the row colours are simply set again,
// and fields that already have a handler are passed over.
void TFormBankMoneyDocDlg::InstallLineLookups()
{
    using namespace BankStatementCardLines;
    // Exported lines in silver on the first tab (the list sets its own
    // colours whenever it shows a dataset).
    Grid()->SetRowColors([this](int row) -> QPair<QColor, QColor> {
        // A card without detail tabs counts as being on the first tab, so its exported lines are
        // coloured as well.
        if (DetailTabs() && DetailTabs()->currentIndex() > 0)
            return {};
        return {RowExported(row) ? ExportedRowColor : QColor(), QColor()};
    });
    // The validators hang on the fields of an open dataset. With a closed one only the row
    // colouring is installed.
    TDataSet *lines = ListController().Dataset();
    if (!lines || !lines->Active())
        return;
    // A typed text is looked up instead of being written into the referenced
    // record; the bank code is only picked.
    const std::pair<const char *, std::function<void(const QString &)>> lookups[] = {
        {"BankAccOrg.BankAcc", [this](const QString &text) { LineAccountTyped(text); }},
        {"Org.Name", [this](const QString &text) { LineOrgTyped(text); }},
        {"FinBalance.Kod", [this](const QString &text) { BalanceCodeTyped(text); }},
        {"BankKodOrg", nullptr},
    };
    for (const auto &[name, lookup] : lookups) {
        TField *field = lines->FindField(QString::fromLatin1(name));
        // A line list that lacks one of these fields still gets the look-ups for the others.
        if (!field)
            continue;
        // Shown from the referenced records, yet typed into.
        field->SetReadOnly(false);
        // A handler that is already there is kept, so a second call on the same fields does not
        // replace it.
        if (field->OnValidate)
            continue;
        // The look-up is copied into the closure because the handler outlives the local table. An
        // entry without a look-up, the bank code, goes straight to the abort, so typing there
        // changes nothing.
        field->OnValidate = [lookup = lookup](TField *, const QVariant &value) {
            if (lookup)
                lookup(value.toString());
            // By now the look-up has set the reference on the line itself. Aborting the validation
            // keeps the raw text from being written through to the account, organisation or
            // article record that the field shows.
            Abort();
        };
    }
}

// Turns the listed columns into button columns and sends their clicks to ColumnButtonClick by
// field name.
void TFormBankMoneyDocDlg::BuildColumnPickers()
{
    const QStringList fields{QStringLiteral("BankKodOrg"),
                             QStringLiteral("BankAccOrg.BankAcc"),
                             QStringLiteral("Org.Name"),
                             QStringLiteral("FinBalance.Kod"),
                             QStringLiteral("FinAnalitica.ShortName"),
                             QStringLiteral("DocFoundation"),
                             QStringLiteral("An1.Name"),
                             QStringLiteral("An2.Name"),
                             QStringLiteral("An3.Name"),
                             QStringLiteral("An4.Name"),
                             QStringLiteral("An5.Name")};
    // A column the grid does not have is skipped, so the list may name more fields than a given
    // layout shows.
    for (const QString &field : fields)
        if (const int column = Grid()->FindColumn(field); column >= 0)
            SetGridColumnKind(Grid(), column, TGridColumnKind::Button);
    // The field name is read from the column at the moment of the click, so the dispatch does not
    // depend on the order of the columns. It is copied because the guarded call needs its own
    // text.
    connect(Grid(), &TGridView::columnButtonClicked, this, [this](int column, int) {
        const QString field = Grid()->Column(column).FieldName;
        Guarded([this, field] { ColumnButtonClick(field); });
    });
}

// Opens the card of the line's counterparty, or of a new organisation when the line has none, and
// then points the line at that organisation.
void TFormBankMoneyDocDlg::OrgCardExecute()
{
    TpdBankMoneyLine *line = CurrentLine();
    if (!line || (GetEditMode() == emView && !ListServices().IsTreeNodeAdmin(TreeNode())))
        return;
    TDMSession *session = GetSession();
    // Decides two things together: whether a record is loaded or made, and whether its card opens
    // for editing or for adding.
    const bool exists = !line->OrgId().isNull();
    TFWPtr<TpdOrg> org(exists ? TPDObject::CreateById<TpdOrg>(session, line->OrgId())
                              : TFWObject::Create<TpdOrg>(session));
    org->Save();
    ReferenceFormServices().ExecuteEditDialog(TFormOrgDlg::Class(), org.get(), exists ? emEdit : emAdd, QVariant());
    line->SetOrgId(org->GetID());
    MarkModified();
    // The cursor's ID has to be taken before the refresh, which closes the dataset. Without it the
    // user would lose the line being worked on.
    const QVariant current = ListController().CurrentID();
    RefreshCard();
    ListController().LocateID(current);
}

// Picks a value by the column's field and stores it on the current line. A cancelled pick returns
// from its branch, so the card is then neither marked as modified nor reloaded; a successful one
// falls through to the common ending.
void TFormBankMoneyDocDlg::ColumnButtonClick(const QString &field)
{
    using namespace BankStatementCardLines;
    TpdBankMoneyLine *line = CurrentLine();
    if (!line || GetEditMode() == emView)
        return;
    TDMSession *session = GetSession();
    // Takes the first chosen ID and gives a null one when nothing was chosen, which the branches
    // below treat as a cancel.
    const auto pick = [session](int book, const QVariant &filter) {
        const QList<TObjectID> ids = BankPickIds(session, book, 0, filter);
        return ids.isEmpty() ? TObjectID() : ids.first();
    };
    TObjectID picked;
    if (field == QLatin1String("BankKodOrg")) {
        if ((picked = pick(BanksBook, line->BankKodOrg())).isNull())
            return;
        // The line keeps the bank's code as a value and not a reference, so the picked bank is
        // loaded just to read its code.
        TFWPtr<TpdBanks> bank(TPDObject::CreateById<TpdBanks>(session, picked));
        line->SetBankKodOrg(bank->Kod());
    } else if (field == QLatin1String("BankAccOrg.BankAcc")) {
        // No text is passed, so the accounts offered are narrowed by the bank code and
        // counterparty already on the line.
        if ((picked = PickAccount(session, QString(), line->BankKodOrg(), line->OrgId())).isNull())
            return;
        line->SetBankAccOrgId(picked);
    } else if (field == QLatin1String("Org.Name")) {
        if ((picked = pick(OrgBook, QVariant())).isNull())
            return;
        line->SetOrgId(picked);
    } else if (field == QLatin1String("FinBalance.Kod")) {
        if ((picked = pick(TpdBalanceArticle::GetTreeNodeID(), QVariant())).isNull())
            return;
        line->SetFinBalanceId(picked);
    } else if (field == QLatin1String("FinAnalitica.ShortName")) {
        if ((picked = pick(ArticleBook, QVariant())).isNull())
            return;
        line->SetFinAnaliticaId(picked);
    } else if (field == QLatin1String("DocFoundation")) {
        // The basis is the name of the chosen record, kept as text.
        TSelectParams params;
        params.Session = session;
        // Makes the dialog return the record's name as the key value in place of its ID. An empty
        // name is treated like a cancelled choice.
        params.KeyField = QStringLiteral("name");
        if (!SelectFromReferenceBook(FoundationBook, params) || params.KeyValue.toString().isEmpty())
            return;
        line->SetDocFoundation(params.KeyValue.toString());
    } else if (field.startsWith(QLatin1String("An")) && field.endsWith(QLatin1String(".Name"))) {
        // The slot is the digit after "An": "An3.Name" gives 3, and its kind is kinds[2].
        const int slot = field.mid(2, 1).toInt();
        TpdWireBalanceArticle *balance = line->FinBalance();
        // The balance account says which kind of analytic each slot takes. A line without a
        // balance account has null kinds, and the pick then gets a null ID as its filter.
        const TObjectID kinds[] = {balance ? balance->An1ID() : TObjectID(), balance ? balance->An2ID() : TObjectID(),
                                   balance ? balance->An3ID() : TObjectID(), balance ? balance->An4ID() : TObjectID(),
                                   balance ? balance->An5ID() : TObjectID()};
        // The range test must stay first in this condition, because it guards the index into
        // kinds. A field such as "AnX.Name" gives slot 0 and stops here.
        if (slot < 1 || slot > TpdBankMoneyLine::AnalyticSlots ||
            (picked = pick(AnalyticsBook, IDToStr(kinds[slot - 1]))).isNull())
            return;
        line->SetAnID(slot, picked);
    } else {
        return;
    }
    MarkModified();
    const QVariant current = ListController().CurrentID();
    RefreshCard();
    ListController().LocateID(current);
}

// Used while the grid paints, with a row number of the grid's dataset. That is why it reads
// GridDataSet and not the dataset CurrentLine uses. A closed dataset or a missing column means
// "not exported".
bool TFormBankMoneyDocDlg::RowExported(int sourceRow) const
{
    TDataSet *lines = ListController().GridDataSet();
    if (!lines || !lines->Active())
        return false;
    const TField *field = lines->FindField(QStringLiteral("IsExported"));
    return field && lines->ValueAt(sourceRow, field).toInt() == 1;
}

// The result is borrowed, so callers do not free it. It is null once the dataset is closed, which
// is why the commands fetch the line first, close the dataset after that and go on with the
// pointer they hold.
TpdBankMoneyLine *TFormBankMoneyDocDlg::CurrentLine() const
{
    TDataSet *lines = ListController().Dataset();
    if (!lines || !lines->Active() || lines->IsEmpty())
        return nullptr;
    return dynamic_cast<TpdBankMoneyLine *>(ListController().Dataset()->GetCurrentObject());
}

// The closing half of the line commands: they close the dataset before changing lines and rely on
// this to open it again. The order matters, since the look-ups need the loaded fields and the line
// controls need a current line.
void TFormBankMoneyDocDlg::RefreshCard()
{
    ListController().Dataset()->Close();
    ListController().LoadList();
    InstallLineLookups();
    ShowHead();
    UpdateLineControls();
}

// Loads each chosen line, recalculates and saves it, moves its payment order on, and attaches all
// lines that got through in one step at the end.
void TFormBankMoneyDocDlg::InsertExportedExecute()
{
    using namespace BankStatementCardLines;
    TpdBankMoneyDoc *statement = Statement();
    if (!statement)
        return;
    TDMSession *session = GetSession();
    if (GetEditMode() != emView) {
        // The choice is narrowed by the statement's currency, date, balance article and account,
        // in that order.
        const QList<TObjectID> ids =
            BankPickIds(session, FreeLinesBook, 1,
                        QVariantList{IDToStr(statement->CurrencyId()), statement->Dat().toQDateTime(),
                                     IDToStr(statement->BalArtId()), IDToStr(statement->BankAccId())},
                        QVariant(), true);
        if (!ids.isEmpty()) {
            ListController().Dataset()->Close();
            TFWPtr<TpdBankMoneyLineList> loaded(
                TPDList::CreateFromDM<TpdBankMoneyLineList>(session, nullptr, &TpdBankMoneyLine::Class()));
            for (const TObjectID id : ids) {
                // A line that cannot be loaded is left for another time.
                try {
                    TFWPtr<TpdBankMoneyLine> line(TPDObject::CreateById<TpdBankMoneyLine>(session, id));
                    // A chosen ID may no longer lead to a stored record; such a line is passed
                    // over.
                    if (!line->HasID())
                        continue;
                    line->RecalcNde();
                    line->Save();
                    // Only a line that belongs to a payment document has an order whose status
                    // must follow.
                    if (!line->ParentID().isNull()) {
                        TFWPtr<TpdBankPdDoc> order(TPDObject::CreateById<TpdBankPdDoc>(session, line->ParentID()));
                        order->SetProcessStatusID(BankDocStatus::Matched);
                        order->Save();
                    }
                    // Reached only after the line and its order are both saved, so a line that
                    // failed on either is not attached to the statement.
                    loaded->AppendObject(line.get());
                } catch (const EAbort &) {
                    // An abort ends the whole command. This handler has to come before the general
                    // one, which would take the abort for a failed line and carry on with the
                    // next.
                    throw;
                } catch (const Exception &) {
                    continue;
                }
            }
            AttachLinesToStatement(statement, loaded.get());
            MarkModified();
        }
    }
    // Also runs when nothing was chosen, so the card is refreshed from committed data in that case
    // too.
    session->Commit();
    RefreshCard();
}

void TFormBankMoneyDocDlg::DeleteExportedExecute()
{
    TpdBankMoneyDoc *statement = Statement();
    if (!statement)
        return;
    ListController().Dataset()->Close();
    // The dataset is closed first because the lines it shows are about to leave the statement. The
    // totals are recalculated after that, from the lines that remain.
    DetachPaymentLines(statement->BankLines());
    statement->RecalcTotals();
    GetSession()->Commit();
    RefreshCard();
}

// Like InsertExportedExecute, but without a choice: AttachAllFreeLines gets only the statement. In
// view mode just the commit and the refresh are done.
void TFormBankMoneyDocDlg::AddAllLinesExecute()
{
    TpdBankMoneyDoc *statement = Statement();
    if (!statement)
        return;
    if (GetEditMode() != emView) {
        ListController().Dataset()->Close();
        AttachAllFreeLines(statement);
        MarkModified();
    }
    GetSession()->Commit();
    RefreshCard();
}

void TFormBankMoneyDocDlg::DeleteUnknownLinesExecute()
{
    TDMSession *session = GetSession();
    std::unique_ptr<TSQLQuery> query = session->CreateQuery();
    // The query gets no parameters, so nothing from the open statement narrows it. The card is not
    // reloaded afterwards.
    OpenClassSQLFile(session, &TpdBankMoneyLine::Class(), query.get(), QVariantList(), QVariantList(),
                     QStringLiteral("DeleteUnknownLines"));
}

// Picks an import setting, reads the file into a separate list, drops the lines that do not fit,
// completes the others and attaches them. Until a file is chosen every exit leaves the statement
// and the open lines untouched.
void TFormBankMoneyDocDlg::LoadFromFileExecute()
{
    using namespace BankStatementCardLines;
    TpdBankMoneyDoc *statement = Statement();
    if (!statement)
        return;
    TDMSession *session = GetSession();
    const QString lineClass = TpdBankMoneyLine::Class().ClassName();
    // The settings are found by the class name of the objects they fill, here the statement line
    // class.
    TFWPtr<TPDList> settings(
        TPDList::CreateByFilterValues(session, {lineClass}, QStringLiteral("PdName"), &TpdExcelImport::Class()));
    if (settings->GetCount() == 0)
        throw Exception(NoImportSettingMessage());
    TObjectID settingId = settings->GetItem(0)->GetID();
    // A single setting is taken without asking. With several the user chooses one, and a cancel
    // ends the command.
    if (settings->GetCount() > 1) {
        const QList<TObjectID> ids = BankPickIds(session, TpdExcelImport::GetTreeNodeID(), 0, lineClass);
        if (ids.isEmpty())
            return;
        settingId = ids.first();
    }
    TFWPtr<TpdExcelImport> setting(TPDObject::CreateById<TpdExcelImport>(session, settingId));
    const QString file =
        AskStatementOpenFile(this, QStringLiteral("Загрузить из файла"),
                             setting->IsDbf() == 1 ? QStringLiteral("*.dbf") : QStringLiteral("*.xls"));
    if (file.isEmpty())
        return;
    ListController().Dataset()->Close();
    TFWPtr<TpdBankMoneyLineList> lines(
        TPDList::CreateFromDM<TpdBankMoneyLineList>(session, nullptr, &TpdBankMoneyLine::Class()));
    // The same flag chose the file mask above, so the reader always fits the kind of file that was
    // offered.
    if (setting->IsDbf() == 1)
        setting->ImportDbfFile(file, lines.get());
    else
        setting->ImportExcelFile(file, lines.get());
    // A statement without a currency compares as an empty code, so only lines that have no
    // currency code either would stay.
    const QString currency = statement->Currency() ? statement->Currency()->Kod() : QString();
    // The time of day is dropped, so the comparison is by whole days: for a statement of the 15th
    // a line of the 15th stays and one of the 16th goes.
    const QDate last = statement->Dat().toQDateTime().date();
    for (int i = lines->GetCount() - 1; i >= 0; --i) {
        TpdBankMoneyLine *line = lines->Item(i);
        // The date arrives as text and is tried as day.month.year first, then in ISO form. A text
        // that fits neither drops the line just as a later day does.
        QDate dated = QDate::fromString(line->TmpDat().trimmed(), QStringLiteral("dd.MM.yyyy"));
        if (!dated.isValid())
            dated = QDate::fromString(line->TmpDat().trimmed(), Qt::ISODate);
        if (line->TmpCurrKod().trimmed() != currency || !dated.isValid() || dated > last) {
            // The import stored it: a line of another currency or a later day goes again.
            line->Delete();
            line->Free();
            continue;
        }
        // The search is by the name as the file gives it. The first match is taken when several
        // organisations share the name, and a new one is made only when there is none.
        TFWPtr<TPDList> orgs(
            TPDList::CreateByFilterValues(session, {line->TmpOrgName()}, QStringLiteral("Name"), &TpdOrg::Class()));
        TObjectID orgId = orgs->GetCount() > 0 ? orgs->GetItem(0)->GetID() : TObjectID();
        if (orgId.isNull()) {
            TFWPtr<TpdOrg> org(TFWObject::Create<TpdOrg>(session));
            org->SetName(line->TmpOrgName());
            org->Save();
            orgId = org->GetID();
        }
        line->SetOrgId(orgId);
        if (line->BankAccOrgId().isNull()) {
            TFWPtr<TpdOrgBankAcc> account(TFWObject::Create<TpdOrgBankAcc>(session));
            account->SetOrgId(orgId);
            account->SetCurrencyId(statement->CurrencyId());
            account->SetBankAcc(line->BankAccOrgName());
            account->Save();
        }
        TFWPtr<TpdWireBalanceArticle> balance(BalanceByKod(session, line->TmpKorAccoun().trimmed()));
        // An unknown balance account code does not reject the line; it is attached without this
        // assignment and can be corrected in the card.
        if (balance->HasID())
            line->SetFinBalanceId(balance->GetID());
    }
    // Attaching waits until the list is filtered, because the totals that follow are built from
    // the attached lines. Here the statement is saved at once.
    AttachLinesToStatement(statement, lines.get());
    statement->RecalcTotals();
    statement->Save();
    MarkModified();
    RefreshCard();
}

// Both callers recalculate the totals first. This brings the head's balances in line with them and
// shows the head, while the lines are reloaded later by RefreshCard.
void TFormBankMoneyDocDlg::AfterAmountDialog()
{
    if (TpdBankMoneyDoc *statement = Statement())
        statement->RecalcOstIn();
    ShowHead();
}

void TFormBankMoneyDocDlg::KartotekaExecute()
{
    TpdBankMoneyDoc *statement = Statement();
    TpdBankMoneyLine *line = CurrentLine();
    if (!statement || !line)
        return;
    ListController().Dataset()->Close();
    // The full document amount is remembered because the rest is measured against it, and because
    // it is put back on the line at the end.
    const double whole = line->PsumDoc();
    // The funds before the line; the line keeps what they cover.
    const double available = statement->PsumOstOut() + line->PsumObKt();
    // With a closing balance of -300 and a line of 1000 the funds were 700, and 700 is proposed.
    // With -1200 nothing is left for the line (-200), so its own amount stays as the proposal.
    if (!(-statement->PsumOstOut() >= line->PsumObKt()))
        line->SetPsumObKt(available);
    TParamsEdit params;
    // The dialog edits this very line and not a copy, so the accepted amount is read back from the
    // line afterwards.
    params.EditObject = line;
    params.EditMode = emEdit;
    if (ExecuteEditDialog(TFormBankSummaKartoteka::Class(), &params) == erSaved) {
        if (whole > line->PsumObKt()) {
            // The rest waits free for a later statement.
            TFWPtr<TpdBankMoneyLine> rest(TFWObject::Create<TpdBankMoneyLine>(GetSession()));
            rest->Assign(line);
            // Assign takes over the line's values, and clearing the document reference is what
            // makes the copy a free line.
            rest->SetDocId(TObjectID());
            // If 700 of 1000 is kept, the free line gets 300. Both lines carry 1000 as the
            // document amount, so each still shows what the whole payment was.
            rest->SetPsumObKt(whole - line->PsumObKt());
            rest->SetPsumDoc(whole);
            rest->Save();
        }
        statement->RecalcTotals();
        AfterAmountDialog();
    }
    line->SetPsumDoc(whole);
    MarkModified();
    RefreshCard();
}

// Unlike the card-file command, both parts stay on this statement, and either the debit or the
// credit side can be split.
void TFormBankMoneyDocDlg::SplitLineExecute()
{
    TpdBankMoneyDoc *statement = Statement();
    TpdBankMoneyLine *line = CurrentLine();
    if (!statement || !line)
        return;
    const double whole = line->PsumDoc();
    // The side is fixed before the dialog opens, so the amounts before and after are read from the
    // same one even if the user enters zero.
    const bool debit = line->PsumObDt() > 0;
    const double before = debit ? line->PsumObDt() : line->PsumObKt();
    ListController().Dataset()->Close();
    TParamsEdit params;
    params.EditObject = line;
    params.EditMode = emEdit;
    if (ExecuteEditDialog(TFormBankSummaKartoteka::Class(), &params) == erSaved) {
        line->SetPsumDoc(whole);
        const double kept = debit ? line->PsumObDt() : line->PsumObKt();
        // Only a smaller amount makes a second line: 1000 cut to 400 adds one of 600. An equal or
        // larger amount just stays on the line as entered.
        if (kept < before) {
            // The new line belongs to the statement's own list, so it is not held in a TFWPtr
            // here.
            auto *rest = static_cast<TpdBankMoneyLine *>(statement->BankLines()->Append());
            rest->Assign(line);
            rest->SetDocId(statement->GetID());
            if (debit)
                rest->SetPsumObDt(before - kept);
            else
                rest->SetPsumObKt(before - kept);
            rest->SetPsumDoc(whole);
            rest->Save();
        }
        statement->RecalcTotals();
        AfterAmountDialog();
        MarkModified();
    }
    RefreshCard();
}

void TFormBankMoneyDocDlg::ExportLinesExecute(bool undo)
{
    TpdBankMoneyDoc *statement = Statement();
    if (!statement || !CurrentLine())
        return;
    TDMSession *session = GetSession();
    const QVariant current = ListController().CurrentID();
    QList<TpdBankMoneyLine *> chosen;
    // The lines are gathered before the dataset is closed, because the walk over the selection
    // goes through the list that shows them. Objects of other classes are left out.
    ListController().ForEachSelected(
        QVariant(), true,
        [&chosen](TPDObject *object, const QVariant &) {
            if (auto *line = dynamic_cast<TpdBankMoneyLine *>(object))
                chosen << line;
        },
        false);
    ListController().Dataset()->Close();
    for (TpdBankMoneyLine *line : chosen) {
        // One transaction for each line, so when a line fails, those handled before it stay
        // committed.
        TTransactionGuard work(session);
        if (undo)
            line->UndoExport();
        else
            line->RunExports();
        work.Commit();
    }
    RefreshCard();
    ListController().LocateID(current);
}

void TFormBankMoneyDocDlg::AddBankServExecute()
{
    using namespace BankStatementCardLines;
    TpdBankMoneyLine *line = CurrentLine();
    if (!line)
        return;
    // A setting needs currency, organisation, account and balance account. The first one missing
    // is named in the hint and the command ends without creating anything.
    if (line->CurrencyID().isNull()) {
        ShowTrayHint(BankServTitle, QStringLiteral("Валюта не заполнена"), WarningHint);
        return;
    }
    if (line->OrgId().isNull()) {
        ShowTrayHint(BankServTitle, QStringLiteral("Организация не заполнена"), WarningHint);
        return;
    }
    if (line->BankAccOrgId().isNull()) {
        ShowTrayHint(BankServTitle, QStringLiteral("Счет не заполнен"), WarningHint);
        return;
    }
    if (line->FinBalanceId().isNull()) {
        ShowTrayHint(BankServTitle, QStringLiteral("Бух. счет не заполнен"), WarningHint);
        return;
    }
    TDMSession *session = GetSession();
    // The duplicate check gets only the line's ID, so the query itself has to work out which
    // values to compare from the line's record.
    TFWPtr<TPDList> found(ListBySQLFile<TPDList>(session, TpdBankServ::Class(), QStringLiteral("CreateForAdd"),
                                                 {{QStringLiteral("LineID"), IDToStr(line->GetID())}}, true));
    if (found->GetCount() > 0) {
        ShowTrayHint(BankServTitle, QStringLiteral("Такая настройка уже существует"), WarningHint);
        return;
    }
    TFWPtr<TpdBankServ> setting(TFWObject::Create<TpdBankServ>(session));
    setting->SetOrgID(line->OrgId());
    setting->SetBankAccId(line->BankAccOrgId());
    setting->SetCurrencyID(line->CurrencyID());
    setting->SetBalanceArticleId(line->FinBalanceId());
    setting->Save();
    MarkModified();
    ShowTrayHint(BankServTitle, QStringLiteral("Настройка добавлена"), InfoHint);
}

// Adds a line with the statement's account and currency and the revaluation balance account, but
// no amount. The user enters that in the cell the cursor is put on at the end.
void TFormBankMoneyDocDlg::CourseDiffExecute(bool debit)
{
    using namespace BankStatementCardLines;
    TpdBankMoneyDoc *statement = Statement();
    if (!statement || GetEditMode() == emView)
        return;
    ListController().Dataset()->Close();
    auto *line = static_cast<TpdBankMoneyLine *>(statement->BankLines()->Append());
    line->SetDocId(statement->GetID());
    line->SetBankAccId(statement->BankAccId());
    line->SetCurrencyID(statement->CurrencyId());
    line->SetRem(QStringLiteral("Переоценка"));
    TFWPtr<TpdWireBalanceArticle> account(
        BalanceByKod(GetSession(), debit ? CourseDiffDebitKod() : CourseDiffCreditKod()));
    // If the article is not in the directory the line is still created, with its balance account
    // left empty.
    if (account->HasID())
        line->SetFinBalanceId(account->GetID());
    line->Save();
    // Taken after the save and before the refresh, since it is needed to find the new line in the
    // reloaded list.
    const QString id = IDToStr(line->GetID());
    MarkModified();
    RefreshCard();
    // Only when the new line is found does the dataset go into editing, with the cursor on the
    // debit or credit amount column to match the command.
    if (ListController().LocateID(id)) {
        ListController().Dataset()->Edit();
        const int column = Grid()->FindColumn(debit ? QStringLiteral("PsumObDtNde") : QStringLiteral("PsumObKtNde"));
        TGridTable *table = Grid()->Table();
        if (column >= 0 && table->currentIndex().isValid())
            table->setCurrentIndex(table->currentIndex().siblingAtColumn(column));
    }
}

void TFormBankMoneyDocDlg::BalanceCodeTyped(const QString &text)
{
    using namespace BankStatementCardLines;
    TpdBankMoneyLine *line = CurrentLine();
    if (!line)
        return;
    // A comma from the numeric keypad is accepted, so "91,111" finds the article 91.111. An
    // unknown code leaves the line's former balance account in place.
    TFWPtr<TpdWireBalanceArticle> account(
        BalanceByKod(GetSession(), QString(text).replace(QLatin1Char(','), QLatin1Char('.'))));
    if (account->HasID())
        line->SetFinBalanceId(account->GetID());
    UpdateLineControls();
}

// One matching account is taken at once and several are offered for choice. With none the user may
// add it, and whoever declines gets the picker without the typed text. A cancelled pick leaves the
// account as it was.
void TFormBankMoneyDocDlg::LineAccountTyped(const QString &text)
{
    using namespace BankStatementCardLines;
    TpdBankMoneyLine *line = CurrentLine();
    if (!line)
        return;
    TDMSession *session = GetSession();
    const QString typed = text.trimmed();
    // Clearing the cell removes the reference from the line; the account record itself is not
    // touched.
    if (typed.isEmpty()) {
        line->SetBankAccOrgId(TObjectID());
    } else {
        TFWPtr<TpdOrgBankAccList> found(AccountsLike(session, typed, line->BankKodOrg(), line->OrgId()));
        if (found->GetCount() == 1) {
            line->SetBankAccOrgId(found->Item(0)->GetID());
        } else if (found->GetCount() > 1) {
            if (const TObjectID picked = PickAccount(session, typed, line->BankKodOrg(), line->OrgId());
                !picked.isNull())
                line->SetBankAccOrgId(picked);
        } else if (FormAsk(QStringLiteral("Вопрос"),
                           QStringLiteral("Счет ") + typed + QStringLiteral(" не найден. Добавить?"),
                           TMsgKind::Confirmation, mbYes | mbNo) == mrYes) {
            // The bank is asked for before anything is created, so a cancel leaves no account
            // without a bank behind. The line's bank code serves as the filter.
            const QList<TObjectID> banks = BankPickIds(session, BanksBook, 0, line->BankKodOrg());
            // A cancelled bank pick ends the command without a word.
            if (banks.isEmpty())
                throw EAbort();
            TFWPtr<TpdOrgBankAcc> account(TFWObject::Create<TpdOrgBankAcc>(session));
            account->SetBankAcc(typed);
            account->SetBankId(banks.first());
            if (!line->OrgId().isNull())
                account->SetOrgId(line->OrgId());
            // The new account takes the line's currency, or the statement's when the line has
            // none.
            account->SetCurrencyId(line->CurrencyID().isNull() ? (Statement() ? Statement()->CurrencyId() : TObjectID())
                                                               : line->CurrencyID());
            account->Save();
            line->SetBankAccOrgId(account->GetID());
            // The line's bank code follows the bank just chosen, which may differ from the one the
            // line had.
            if (account->Bank())
                line->SetBankKodOrg(account->Bank()->Kod());
        } else if (const TObjectID picked = PickAccount(session, QString(), line->BankKodOrg(), line->OrgId());
                   !picked.isNull()) {
            line->SetBankAccOrgId(picked);
        }
    }
    MarkModified();
    UpdateLineControls();
}

// Follows the same pattern as the account look-up: one match is taken, several are offered, and
// none leads to the question about adding a new organisation.
void TFormBankMoneyDocDlg::LineOrgTyped(const QString &text)
{
    using namespace BankStatementCardLines;
    TpdBankMoneyLine *line = CurrentLine();
    if (!line)
        return;
    TDMSession *session = GetSession();
    const QString typed = text.trimmed();
    if (typed.isEmpty()) {
        line->SetOrgId(TObjectID());
        MarkModified();
        return;
    }
    // The line's bank code goes into the search together with the name.
    TFWPtr<TpdOrgList> found(TpdOrgList::CreateLikeName(session, typed, line->BankKodOrg()));
    if (found->GetCount() == 1) {
        line->SetOrgId(found->GetItem(0)->GetID());
    } else if (found->GetCount() > 1) {
        const QList<TObjectID> ids = BankPickIds(session, OrgBook, 9, typed);
        if (!ids.isEmpty())
            line->SetOrgId(ids.first());
    } else if (FormAsk(QStringLiteral("Вопрос"),
                       QStringLiteral("Организация ") + typed + QStringLiteral(" не найдена. Добавить?"),
                       TMsgKind::Confirmation, mbYes | mbNo) == mrYes &&
               (GetEditMode() != emView || ListServices().IsTreeNodeAdmin(TreeNode()))) {
        TFWPtr<TpdOrg> org(TFWObject::Create<TpdOrg>(session));
        org->SetName(typed);
        org->Save();
        // An account already on the line that has no owner is given to the new organisation. One
        // that belongs to somebody stays as it is.
        if (TpdOrgBankAcc *account = line->BankAccOrg(); account && account->OrgId().isNull()) {
            account->SetOrgId(org->GetID());
            account->Save();
        }
        // The organisation is already saved under the typed name, so its card opens for editing,
        // not for adding, to fill in the rest.
        ReferenceFormServices().ExecuteEditDialog(TFormOrgDlg::Class(), org.get(), emEdit, QVariant());
        line->SetOrgId(org->GetID());
    }
    MarkModified();
    UpdateLineControls();
}

void TFormBankMoneyDocDlg::HeadAccountTyped(const QString &text)
{
    using namespace BankStatementCardLines;
    TpdBankMoneyDoc *statement = Statement();
    if (!statement)
        return;
    TDMSession *session = GetSession();
    const QString typed = text.trimmed();
    // The own organisation comes from the constant ORG and limits both the search and the picker
    // to its accounts.
    const TObjectID own = IDFromValue(GetConstStr(QStringLiteral("ORG")));
    TFWPtr<TpdOrgBankAccList> found(AccountsLike(session, typed, QString(), own));
    // With several matches the picker is filtered by the typed text; with none it shows all of the
    // own organisation's accounts, as that text would leave it empty. A cancel keeps the account
    // the statement had.
    if (found->GetCount() == 1)
        statement->SetBankAccId(found->Item(0)->GetID());
    else if (const TObjectID picked = PickAccount(session, found->GetCount() > 1 ? typed : QString(), QString(), own);
             !picked.isNull())
        statement->SetBankAccId(picked);
    MarkModified();
    ShowHead();
}

// Without a current line the tooltip is cleared and each analytic column that is present gets
// locked.
void TFormBankMoneyDocDlg::UpdateLineControls()
{
    TpdBankMoneyLine *line = CurrentLine();
    Grid()->setToolTip(line ? line->Rem() : QString());
    for (int slot = 1; slot <= TpdBankMoneyLine::AnalyticSlots; ++slot) {
        const int index = Grid()->FindColumn(QStringLiteral("An%1.Name").arg(slot));
        if (index < 0)
            continue;
        bool editable = false;
        // An empty slot stays locked for typing; its value comes from the column button.
        if (line && !line->AnID(slot).isNull()) {
            // An entry that stands for the counterparty itself stays fixed.
            editable = line->An(slot)->IdIn() != line->OrgId();
        }
        TGridColumn column = Grid()->Column(index);
        // The column is written back only when its state really changes, which spares the grid
        // needless updates as the cursor moves.
        if (column.ReadOnly != !editable) {
            column.ReadOnly = !editable;
            Grid()->UpdateColumn(index, column);
        }
    }
    // A read-only card opens only the columns it keeps editable: an analytic
    // entry freed above is locked again unless it is one of them.
    if (IsReadOnly())
        SetCxGridReadOnly(true);
}

bool TFormBankMoneyDocDlg::KeepControlEditable(const QString &controlName) const
{
    TpdBankMoneyDoc *statement = Statement();
    // A statement in work follows the ordinary rules of the base card; the exceptions below are
    // for the other statuses.
    if (!statement || statement->ProcessStatusID() == FlowStatus::InWork)
        return TFormFlowCxDocCurDlg::KeepControlEditable(controlName);
    // The accounting of a posted statement is still corrected: the head's
    // balance article and remark, and the lines' columns that carry the
    // accounting and the payment's description.
    static const QStringList kept{QStringLiteral("edArticle"), QStringLiteral("edPsumdescription"),
                                  QStringLiteral("An1.Name"),  QStringLiteral("An2.Name"),
                                  QStringLiteral("An3.Name"),  QStringLiteral("An4.Name"),
                                  QStringLiteral("An5.Name"),  QStringLiteral("FinBalance.Kod"),
                                  QStringLiteral("KodExp"),    QStringLiteral("DocFoundation"),
                                  QStringLiteral("DocDat"),    QStringLiteral("Rem"),
                                  QStringLiteral("DocName"),   QStringLiteral("Org.Name")};
    // The list mixes names of head controls with field names of grid columns, so both kinds are
    // answered by this one test.
    if (kept.contains(controlName))
        return true;
    return controlName == QLatin1String("edBankAcc") && statement->BankAccId().isNull();
}

// --- the amount dialog ---

TFormBankSummaKartoteka::TFormBankSummaKartoteka(QWidget *owner) : TFormBaseDB(owner)
{
    // The field set below is only the default, the credit side. OpenEditing moves the editor to
    // the debit side when the line calls for it.
    setWindowTitle(QStringLiteral("Проведено"));
    m_amount = new TqrbcxDBEdit(ClientArea());
    m_amount->setObjectName(QStringLiteral("edSumma"));
    m_amount->setProperty("floatField", true);
    m_amount->SetDataSource(DatasetHead());
    m_amount->SetDataField(QStringLiteral("PsumObKt"));
    auto *layout = new QVBoxLayout(ClientArea());
    layout->addWidget(m_amount);
    // A button reports "pressed" before "clicked", so the flag is already set when a click handler
    // asks IsModified. In view mode it stays false and OK does not make the dialog count as
    // changed.
    connect(OkButton(), &QPushButton::pressed, this, [this] { m_confirmed = GetEditMode() != emView; });
}

void TFormBankSummaKartoteka::OpenEditing()
{
    // An incoming line has its amount on the debit side.
    if (auto *line = dynamic_cast<TpdBankMoneyLine *>(EditParams() ? EditParams()->EditObject : nullptr))
        m_amount->SetDataField(line->PsumObKt() == 0 ? QStringLiteral("PsumObDt") : QStringLiteral("PsumObKt"));
    // The field has to be chosen before the base class opens the editing, so the editor starts on
    // the right side. A line with no credit amount is edited on the debit side, even when both are
    // zero.
    TFormBaseDB::OpenEditing();
}

void TFormBankSummaKartoteka::FormShow()
{
    TFormBaseDB::FormShow();
    // The focus is set after the base class has shown the form, so the amount can be typed over at
    // once.
    m_amount->setFocus();
}

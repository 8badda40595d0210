/*
 * Edits a bank statement: a head with account, dates, article and balances above a grid of lines,
 * in an ordinary and an imported variant built by one constructor. The editors are bound to the
 * head dataset, while typed articles, stepped dates and recalculations work directly on the object
 * returned by Statement() and then call ShowHead to bring the head up to date. Leaving the account
 * or a date recalculates the balances, and posting or deleting a line recalculates the totals.
 * Saving checks the date and refreshes the totals once more.
 */
#include "statement_forms/bank_statement_card.h"

#include "statements/bank_statement.h"

#include "editors/qrb_edits.h"
#include "editors/qrb_reference_edits.h"
#include "form_registry.h"
#include "fw_errors.h"
#include "fw_ptr.h"
#include "grid/grid_view.h"
#include "list/list_controller.h"
#include "list/list_grid_fields.h"
#include "dataset/pd_list_dataset.h"
#include "shell_session.h"

#include <QFormLayout>
#include <QKeyEvent>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>

// Named, not anonymous: the library is built in unity batches.
namespace BankStatementCard {

// Builds an editor bound to one head field. The panel is passed as its parent, and the caller
// still has to place it with AddHeadRow.
TqrbcxDBEdit *AmountEdit(QWidget *panel, TDataSet *head, const char *name, const QString &field, bool readOnly)
{
    auto *edit = new TqrbcxDBEdit(panel);
    edit->setObjectName(QString::fromLatin1(name));
    edit->SetDataSource(head);
    edit->SetDataField(field);
    edit->SetReadOnly(readOnly);
    return edit;
}

} // namespace BankStatementCard

TFormBankMoneyDocDlg::TFormBankMoneyDocDlg(QWidget *owner) : TFormBankMoneyDocDlg(owner, false) {}

// Shared by both cards; imported adds the start date and the bank's own closing balance. The order
// matters for the exit handlers, since a later one wraps whatever was installed before it.
TFormBankMoneyDocDlg::TFormBankMoneyDocDlg(QWidget *owner, bool imported) : TFormFlowCxDocCurDlg(owner)
{
    using BankStatementCard::AmountEdit;
    setWindowTitle(imported ? TpdBankMoneyDocAuto::GetClassCaption() : TpdBankMoneyDoc::GetClassCaption());
    setWindowState(windowState() | Qt::WindowMaximized);
    TDataSet *head = DatasetHead();
    QWidget *panel = PanelHead();

    // An imported statement covers a period, so the usual date is relabelled as its end and a
    // start date is added. If the panel has no form layout or the date has no label, the old
    // caption simply stays.
    if (imported) {
        // The statement's date closes the period the bank reported.
        if (auto *form = qobject_cast<QFormLayout *>(panel->layout()))
            if (auto *label = qobject_cast<QLabel *>(form->labelForField(DateEdit())))
                label->setText(QStringLiteral("По"));
        auto *from = new TqrbcxDBDateEdit(panel);
        from->setObjectName(QStringLiteral("edDatFrom"));
        from->SetDataSource(head);
        from->SetDataField(QStringLiteral("DatFrom"));
        AddHeadRow(QStringLiteral("С"), from);
    }
    m_account = new TqrbcxDBButtonEdit(panel);
    m_account->setObjectName(QStringLiteral("edBankAcc"));
    m_account->SelectTreeNum = BankAccBook;
    // The choice is bound to the id in BankAccId, while the text comes from the linked account
    // record.
    m_account->SetSelectFieldID(QStringLiteral("BankAccId"));
    m_account->SetSelectFieldRefresh(QStringLiteral("BankAcc.BankAcc"));
    m_account->SetDataSource(head);
    m_account->SetDataField(QStringLiteral("BankAcc.BankAcc"));
    AddHeadRow(QStringLiteral("Счет"), m_account);
    auto *bank = AmountEdit(panel, head, "qrbDBEditLabeled1", QStringLiteral("BankAcc.Bank.Name"), true);
    AddHeadRow(QStringLiteral("Банк"), bank);
    // The balance article: picked from its book or typed by its code.
    m_article = new TqrbcxDBButtonEdit(panel);
    m_article->setObjectName(QStringLiteral("edArticle"));
    m_article->SelectTreeNum = TpdBalanceArticle::GetTreeNodeID();
    m_article->SetSelectFieldID(QStringLiteral("BalArtId"));
    m_article->SetSelectFieldRefresh(QStringLiteral("BalArt.Kod"));
    m_article->SetDataSource(head);
    m_article->SetDataField(QStringLiteral("BalArt.Kod"));
    // An unknown code returns the focus to the field, so the user can't leave it with a code that
    // matches no article. Empty or unchanged text lets the focus go.
    m_article->OnExit() = [this](QObject *) {
        Guarded([this] {
            if (!ArticleTyped(m_article->text()))
                m_article->setFocus();
        });
    };
    AddHeadRow(QStringLiteral("учет."), m_article);
    // The opening balance is the one amount created as editable; the turnovers and closing
    // balances below are read-only.
    AddHeadRow(QStringLiteral("Вх. остаток"),
               AmountEdit(panel, head, "edPsumOstIn", QStringLiteral("PsumOstIn"), false));
    AddHeadRow(QStringLiteral("Дебет"), AmountEdit(panel, head, "edPsumObDt", QStringLiteral("PsumObDt"), true));
    AddHeadRow(QStringLiteral("Кредит"), AmountEdit(panel, head, "edPsumObKt", QStringLiteral("PsumObKt"), true));
    AddHeadRow(QStringLiteral("Исх. остаток"),
               AmountEdit(panel, head, "edPsumOstOut", QStringLiteral("PsumOstOut"), true));
    if (imported)
        AddHeadRow(QStringLiteral("Исх. остаток банка"),
                   AmountEdit(panel, head, "edPsumRestOut", QStringLiteral("PsumRestOut"), true));
    auto *remark = new TqrbcxDBMemo(panel);
    remark->setObjectName(QStringLiteral("edPsumdescription"));
    remark->SetDataSource(head);
    remark->SetDataField(QStringLiteral("Info"));
    AddHeadRow(QStringLiteral("Примечание"), remark);
    m_recalc = new QPushButton(QStringLiteral("Пересчитать"), panel);
    m_recalc->setObjectName(QStringLiteral("btRecalc"));
    connect(m_recalc, &QPushButton::clicked, this, [this] { Guarded([this] { RecalcExecute(); }); });
    AddHeadRow(QString(), m_recalc);
    // Leaving the account or a date recalculates; Up and Down step a date by a day.
    const auto recalcOnExit = [this](TqrbDBEdit *edit) {
        edit->OnExit() = [this, previous = edit->OnExit()](QObject *sender) {
            if (previous)
                previous(sender);
            Guarded([this] { RecalcExecute(); });
        };
    };
    // A typed account is looked up among the own organisation's accounts
    // (in place of the editor's own writing of the text: the head shows the
    // account's number from the account record, which the text must not change).
    m_account->OnExit() = [this](QObject *) {
        Guarded([this] {
            TpdBankMoneyDoc *statement = Statement();
            const QString typed = m_account->text().trimmed();
            // Text equal to the current account's number is skipped, so merely passing through the
            // field triggers no lookup. With no account set yet, any non-empty text is looked up.
            if (statement && GetEditMode() != emView && !typed.isEmpty() &&
                (!statement->BankAcc() || typed != statement->BankAcc()->BankAcc()))
                HeadAccountTyped(typed);
        });
    };
    // Must follow the assignment above: the typed account is then resolved first and the
    // recalculation works with the new one. In the opposite order the assignment would discard the
    // recalculation.
    recalcOnExit(m_account);
    recalcOnExit(DateEdit());
    // The presence of this property marks an editor as a date for eventFilter, and its value tells
    // which: false for Dat, true for DatFrom. So false here still means that the arrow keys are
    // handled.
    DateEdit()->setProperty("statementDate", false);
    DateEdit()->installEventFilter(this);
    // The start date exists only on the imported card; on the ordinary one the search by object
    // name returns null and the block is skipped.
    if (auto *from = findChild<TqrbDBEdit *>(QStringLiteral("edDatFrom"))) {
        recalcOnExit(from);
        from->setProperty("statementDate", true);
        from->installEventFilter(this);
    }

    // Both revaluation buttons run CourseDiffExecute; debit is captured by value because the click
    // comes long after this lambda has returned.
    const auto button = [this, panel](const char *name, const QString &caption, const QString &hint, bool debit) {
        auto *btn = new QPushButton(caption, panel);
        btn->setObjectName(QString::fromLatin1(name));
        btn->setToolTip(hint);
        connect(btn, &QPushButton::clicked, this,
                [this, debit] { Guarded([this, debit] { CourseDiffExecute(debit); }); });
        return btn;
    };
    m_courseDiffDt =
        button("btCourseDiffDb", QStringLiteral("Переоценка Дт."), QStringLiteral("Добавить переоценку дебет"), true);
    m_courseDiffKt =
        button("btCourseDiffCr", QStringLiteral("Переоценка Кт."), QStringLiteral("Добавить переоценку кредит"), false);
    AddHeadRow(QString(), m_courseDiffDt);
    AddHeadRow(QString(), m_courseDiffKt);

    struct TColumn
    {
        const char *caption, *field;
        bool visible;
    };
    const TColumn columns[] = {
        {"Код банка", "BankKodOrg", true},
        {"Расчетный счет", "BankAccOrg.BankAcc", true},
        {"Организация", "Org.Name", true},
        {"Документ", "Num", true},
        {"Дебет", "PsumObDt", true},
        {"В НДЕ", "PsumObDtNde", true},
        {"Кредит", "PsumObKt", true},
        {"В НДЕ", "PsumObKtNde", true},
        {"Сч.", "FinBalance.Kod", true},
        {"Назначение", "Rem", true},
        {"", "FinAnalitica.ShortName", true},
        {"", "DocDat", true},
        {"", "DocName", true},
        {"%", "SummaBankPercent", true},
        {"", "DocFoundation", true},
        {"Аналитика 1", "An1.Name", true},
        {"Аналитика 2", "An2.Name", true},
        {"Аналитика 3", "An3.Name", false},
        {"Аналитика 4", "An4.Name", false},
        {"Аналитика 5", "An5.Name", false},
        {"Код exp", "KodExp", true},
        {"Сумма док.", "PsumDoc", true},
    };
    // Fields with a dot, such as "Org.Name", reach into linked objects. They are collected from
    // the same table as the columns, so a new dotted column is declared without a second list to
    // maintain.
    QStringList paths;
    for (const TColumn &c : columns)
        if (QByteArray(c.field).contains('.'))
            paths << QString::fromLatin1(c.field);
    DeclareListFields(ListController().Dataset(), &TpdBankMoneyLine::staticMetaObject, paths);
    for (const TColumn &c : columns) {
        const int index = AddDesignedColumn(QString::fromUtf8(c.caption), QString::fromLatin1(c.field));
        TGridColumn column = Grid()->Column(index);
        column.Visible = c.visible;
        // The prefix decides the format: "PsumObDt" and "PsumDoc" become number columns, while
        // "SummaBankPercent" doesn't match and keeps the default kind.
        if (QByteArray(c.field).startsWith("Psum")) {
            column.Kind = TGridColumnKind::Number;
            column.Format = QStringLiteral(",0.######");
        }
        Grid()->UpdateColumn(index, column);
    }
    BuildLineCommands();
}

// Gives null when the card holds no document or one of another type, so callers must test the
// result.
TpdBankMoneyDoc *TFormBankMoneyDocDlg::Statement() const
{
    return dynamic_cast<TpdBankMoneyDoc *>(GetDocument());
}

// Answers yes to AllowEditReadOnly whatever the state of the statement.
class TFormBankMoneyDocDlg::TBehaviour : public TFormFlowCxDocCurDlg::TBehaviour
{
public:
    using TFormFlowCxDocCurDlg::TBehaviour::TBehaviour;
    bool AllowEditReadOnly() const override { return true; }
};

std::unique_ptr<TListBehaviour> TFormBankMoneyDocDlg::CreateBehaviour()
{
    return std::make_unique<TBehaviour>(this);
}

void TFormBankMoneyDocDlg::OpenEditing()
{
    TFormFlowCxDocCurDlg::OpenEditing();
    TpdBankMoneyDoc *statement = Statement();
    if (!statement)
        return;
    // Only a new statement without an account gets the default one. This comes before the tag is
    // set, so a default that was found already counts as an account and gives tag 0.
    if (GetEditMode() == emAdd && statement->BankAccId().isNull())
        statement->FillDefaultBankAcc();
    // Lines lock the head, but a statement without an account must still
    // be given one.
    m_account->setProperty("tag", statement->BankAccId().isNull() ? 1 : 0);
    m_recalc->setEnabled(GetEditMode() != emView);
    ShowHead();
}

// Sets the article from a typed code. False means only that no article has this code; true also
// covers the cases with nothing to do: no statement, empty text, a field that is not editable, or
// the code already set. Clearing the text therefore leaves the old article in place.
bool TFormBankMoneyDocDlg::ArticleTyped(const QString &text)
{
    TpdBankMoneyDoc *statement = Statement();
    const QString typed = text.trimmed();
    if (!statement || typed.isEmpty() || (GetEditMode() == emView && !KeepControlEditable(m_article->objectName())))
        return true;
    // Avoids a lookup, and marking the statement as modified, when the code has not changed.
    if (statement->BalArt() && statement->BalArt()->Kod() == typed)
        return true;
    // The loaded article is a temporary held by the smart pointer; the statement receives just its
    // id.
    TFWPtr<TpdBalanceArticle> article(TFWObject::Create<TpdBalanceArticle>(GetSession()));
    if (!article->LoadByKeyValue(typed))
        return false;
    statement->SetBalArtId(article->GetID());
    // The id was set on the object and not through the bound editor, so the change has to be
    // marked and shown explicitly.
    MarkModified();
    ShowHead();
    return true;
}

// Moves DatFrom or Dat by whole days across month ends: 31 January plus 1 gives 1 February. An
// empty date counts from today, so the first Up gives tomorrow. Balances are not recalculated here
// but when the editor is left.
void TFormBankMoneyDocDlg::StepDate(bool from, int days)
{
    TpdBankMoneyDoc *statement = Statement();
    if (!statement || GetEditMode() == emView)
        return;
    const TDateTime current = from ? statement->DatFrom() : statement->Dat();
    const QDate day = current.isEmpty() ? QDate::currentDate() : current.toQDateTime().date();
    const TDateTime next = TDateTime::fromDate(day.addDays(days));
    if (from)
        statement->SetDatFrom(next);
    else
        statement->SetDat(next);
    MarkModified();
    ShowHead();
}

// Turns Up and Down in a marked date editor into steps of +1 and -1 day. The key is consumed even
// in view mode, where StepDate changes nothing; other keys and other widgets go to the inherited
// filter.
bool TFormBankMoneyDocDlg::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress && watched->property("statementDate").isValid()) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Up || key == Qt::Key_Down) {
            const bool from = watched->property("statementDate").toBool();
            Guarded([this, from, key] { StepDate(from, key == Qt::Key_Up ? 1 : -1); });
            return true;
        }
    }
    return TFormFlowCxDocCurDlg::eventFilter(watched, event);
}

// Adapts the grid to the user's role and hooks the line dataset. The inherited FormShow runs
// first, so handlers it has installed are picked up as the previous ones and still get called.
void TFormBankMoneyDocDlg::FormShow()
{
    TFormFlowCxDocCurDlg::FormShow();
    const int purpose = Grid()->FindColumn(QStringLiteral("Rem"));
    if (purpose >= 0)
        Grid()->SetPreviewColumn(purpose);
    // Accountants see the analytics, the others the export code and article.
    const bool accountant = IsAccountant();
    // The role overrides the visibility set in the constructor for these four columns, showing one
    // pair and hiding the other. A column that is not found gives a negative index and is skipped.
    for (const char *field : {"An1.Name", "An2.Name"})
        if (const int index = Grid()->FindColumn(QString::fromLatin1(field)); index >= 0)
            Grid()->SetColumnVisible(index, accountant);
    for (const char *field : {"KodExp", "FinAnalitica.ShortName"})
        if (const int index = Grid()->FindColumn(QString::fromLatin1(field)); index >= 0)
            Grid()->SetColumnVisible(index, !accountant);
    if (GetEditMode() == emCopy)
        DateEdit()->setFocus();
    const bool editable = GetEditMode() != emView;
    for (QPushButton *button : {m_recalc, m_courseDiffDt, m_courseDiffKt})
        button->setEnabled(editable);
    InstallLineLookups();
    // A posted or deleted line changes the turnovers; a new one takes the
    // statement's account and currency.
    TDataSet *lines = ListController().Dataset();
    // Builds a handler that calls the previous one and then recalculates. The previous handler is
    // copied by value before the assignment below replaces it, so the new handler doesn't end up
    // calling itself.
    const auto totals = [this](TDataSet::TDataSetNotify previous) {
        return [this, previous](TDataSet *dataSet) {
            if (previous)
                previous(dataSet);
            if (TpdBankMoneyDoc *statement = Statement()) {
                statement->RecalcTotals();
                ShowHead();
            }
        };
    };
    lines->AfterPost = totals(lines->AfterPost);
    lines->AfterDelete = totals(lines->AfterDelete);
    lines->AfterInsert = [this, previous = lines->AfterInsert](TDataSet *dataSet) {
        if (previous)
            previous(dataSet);
        TpdBankMoneyDoc *statement = Statement();
        // The cast gives null when the current record is not a statement line, and nothing is
        // filled in then.
        if (auto *line = dynamic_cast<TpdBankMoneyLine *>(ListController().Dataset()->GetCurrentObject());
            line && statement) {
            line->SetBankAccId(statement->BankAccId());
            line->SetCurrencyID(statement->CurrencyId());
        }
    };
    lines->BeforeEdit = [this, previous = lines->BeforeEdit](TDataSet *dataSet) {
        if (previous)
            previous(dataSet);
        UpdateLineControls();
    };
    // The line controls depend on the current line, so lookups and controls are renewed after each
    // scroll.
    SetAfterScroll([this, previous = AfterScroll()](TDataSet *lines) {
        if (previous)
            previous(lines);
        InstallLineLookups();
        UpdateLineControls();
    });
    // The hooks above fire only on later events, so the line shown first needs this direct call.
    UpdateLineControls();
}

// Recomputes the opening balance, the previous date and then the totals, and shows the head. It
// does nothing in view mode or while the date or account is missing, so leaving a half-filled
// field is harmless. The totals come last, once the opening balance has been renewed.
void TFormBankMoneyDocDlg::RecalcExecute()
{
    TpdBankMoneyDoc *statement = Statement();
    if (!statement || GetEditMode() == emView || statement->Dat().isEmpty() || statement->BankAccId().isNull())
        return;
    statement->RecalcOstIn();
    statement->FillDatPrev();
    statement->RecalcTotals();
    ShowHead();
}

// The date check comes first and its outcome is not tested here, so it can stop the save only by
// throwing. The totals are then refreshed so that the inherited save works with current figures.
bool TFormBankMoneyDocDlg::ApplyChanges()
{
    if (TpdBankMoneyDoc *statement = Statement()) {
        statement->CheckDateUnique();
        statement->RecalcTotals();
    }
    return TFormFlowCxDocCurDlg::ApplyChanges();
}

// Differs from the ordinary card only in the flag, yet is a class of its own so that it can be
// registered under its own name.
TFormBankMoneyDocAutoDlg::TFormBankMoneyDocAutoDlg(QWidget *owner) : TFormBankMoneyDocDlg(owner, true) {}

// Registers both cards. Looking each one up by class name first keeps a repeated call from
// registering it twice.
void RegisterBankStatementCards()
{
    for (const TFormClass *card : {&TFormBankMoneyDocDlg::Class(), &TFormBankMoneyDocAutoDlg::Class()})
        if (!FindDocDialogForm(card->ClassName(), true))
            RegisterDocDialogForm(*card, QString());
}

/*
 * Builds the cards on which a card payment is spread over lines: a base card with the bank's
 * commission, a variant with VAT per line, and one that makes its line from the head's sum, VAT
 * and commission. Opening fills the defaults of a new document by its statement kind, then sets
 * the lines mode and the columns. The document holds the figures: the card calls its setters and
 * then shows the head or reloads the lines. A data link on the head reports edited fields, and a
 * changed percentage saves and reloads the stored lines, as the recalculation button does.
 */
#include "cardpay/fin_card_money_card.h"

#include "cardpay/fin_card_manual_load.h"
#include "cardpay/fin_card_processes.h"
#include "dataset/fw_dataset.h"
#include "dataset/pd_list_dataset.h"
#include "editors/qrb_edits.h"
#include "form_console.h"
#include "form_registry.h"
#include "form_small_dialogs.h"
#include "fw_errors.h"
#include "grid/grid_view.h"
#include "moneydoc/fin_money_columns.h"
#include "moneydoc/fin_money_doc.h"
#include "moneydoc/fin_money_line.h"
#include "record_dataset.h"
#include "rs_storage.h"
#include "settings/fin_settings.h"
#include "shell_session.h"

#include <QAction>
#include <QCheckBox>
#include <QFile>
#include <QFormLayout>
#include <QGroupBox>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>

#include <cmath>

// Written by ApplyChanges and read back by OpenEditing. Under a changed path the counterparty
// remembered so far would no longer be found.
const QString TFormFinMoneyDoc3OrgDlgCrCheck::KeyOrgID = QStringLiteral("\\Config\\OrgID");
const QString TFormFinMoneyDoc3OrgDlgCrCheck::BpsFilter = QStringLiteral("Файлы БПС|*.bps|Все файлы|*.*");
const QString TFormFinMoneyDoc3OrgDlgCrCheck::EripFilter = QStringLiteral("Файлы Ерип|*.210|Все файлы|*.*");

namespace {

const QString BandDistribution = QStringLiteral("Разноска");
const QString BandSaldo = QStringLiteral("Сальдо по операции");

// A percentage setting: text with "."; anything else is 0.
double PercentSetting(const QString &key)
{
    bool ok = false;
    const double value = GetUserOrConstStr(key).trimmed().toDouble(&ok);
    return ok && std::isfinite(value) ? value : 0;
}

TObjectID IdSetting(const QString &key)
{
    return ConstTextToId(GetUserOrConstStr(key));
}

bool IsWebPayDoc(TpdFinMoneyDoc2CrCheck *doc)
{
    // Without the null test an unset setting would equal the null process of a document that has
    // none, and that document would pass for a WebPay one.
    const TObjectID process = IdSetting(QStringLiteral("FIN_MONEY_DOC_FLOW_PROC_WEBPAY_ID"));
    return !process.isNull() && doc->FlowProcessInID() == process;
}

} // namespace

// Watches the head's fields the user writes through their editors.
class TFormFinMoneyDoc3OrgDlgCrCheck::THeadWatch : public TDataLink
{
public:
    // The link attaches itself to the head's dataset here and detaches in its destructor, so the
    // dataset is not left calling a watch that is gone.
    explicit THeadWatch(TFormFinMoneyDoc3OrgDlgCrCheck *card) : m_card(card) { SetDataSet(card->DatasetHead()); }
    ~THeadWatch() override { SetDataSet(nullptr); }
    void RecordChanged(int, TField *field) override
    {
        // A notification that names no field gives HeadFieldChanged nothing to compare, so it is
        // dropped.
        if (field)
            m_card->HeadFieldChanged(field->FieldName());
    }

private:
    TFormFinMoneyDoc3OrgDlgCrCheck *m_card;
};

// Routes the grid's insert command to the card. Copying a line keeps the base behaviour, while a
// new line goes through the virtual InsertLine, so a derived card can make the line its own way.
class TFormFinMoneyDoc3OrgDlgCrCheck::TCardBehaviour : public TFormFinMoneyDoc2OrgDlg::TBehaviour
{
public:
    explicit TCardBehaviour(TFormFinMoneyDoc3OrgDlgCrCheck *owner)
        : TFormFinMoneyDoc2OrgDlg::TBehaviour(owner), m_card(owner)
    {}
    void InsertRecord(bool copy) override
    {
        if (copy)
            TFormFinMoneyDoc2OrgDlg::TBehaviour::InsertRecord(copy);
        else
            m_card->InsertLine();
    }

private:
    TFormFinMoneyDoc3OrgDlgCrCheck *m_card;
};

// --- building ---

TFormFinMoneyDoc3OrgDlgCrCheck::TFormFinMoneyDoc3OrgDlgCrCheck(QWidget *owner) : TFormFinMoneyDoc3OrgDlg(owner)
{
    setWindowTitle(QStringLiteral("Разноска по номерам кредитных карт"));
    ListController().SetObjectClass(&TpdFinMoneyDoc2CrCheck::Class());
    BuildCommissionGroup();

    TGridView *grid = Grid();
    // Column() is read into a local copy, so the new caption takes effect only through
    // UpdateColumn. A field without a column is skipped.
    const auto caption = [grid](const QString &field, const QString &text) {
        const int index = grid->FindColumn(field);
        if (index < 0)
            return;
        TGridColumn column = grid->Column(index);
        column.Caption = text;
        grid->UpdateColumn(index, column);
    };
    caption(QStringLiteral("PsumIn"), QStringLiteral("Продажа"));
    caption(QStringLiteral("PsumOut"), QStringLiteral("Возврат"));
    const int paid = grid->FindBand(QStringLiteral("Оплачено"));
    // Adds a column and places it in a band. Currency columns also get a sum in the footer; the
    // terminal column is text and gets none.
    const auto add = [this, grid](int band, const QString &text, const QString &field, TGridColumnKind kind,
                                  bool readOnly) {
        const int index = AddDesignedColumn(text, field);
        TGridColumn column = grid->Column(index);
        column.Band = band;
        column.Kind = kind;
        column.ReadOnly = readOnly;
        if (kind == TGridColumnKind::Currency)
            column.FooterSummary = TGridSummaryKind::Sum;
        grid->UpdateColumn(index, column);
    };
    add(paid, QStringLiteral("%банка"), QStringLiteral("PsumBankPercent"), TGridColumnKind::Currency, false);
    add(paid, QStringLiteral("Зачислено"), QStringLiteral("PSumOst"), TGridColumnKind::Currency, true);
    add(grid->FindBand(QStringLiteral("Аналитика")), QStringLiteral("Терминал"), QStringLiteral("BaseNsiInfo.Name"),
        TGridColumnKind::Text, true);
    // The debt's date stands with the state in the first band.
    if (const int date = grid->FindColumn(QStringLiteral("MoneyControl.DatInvoice")); date >= 0) {
        TGridColumn column = grid->Column(date);
        column.Band = 0;
        grid->UpdateColumn(date, column);
    }

    // The paths of the columns into referenced records (the terminal, the
    // currency, the debt) are fields of their own.
    DeclareMoneyColumnFields(ListController().Dataset(), &TpdFinMoneyLine2Org::staticMetaObject, grid);

    m_loadStatement = new QAction(QStringLiteral("Загрузить выписку"), this);
    m_loadStatement->setObjectName(QStringLiteral("aLoadStatement"));
    // Hidden until AfterDocOpened knows the document, because the command fits only documents of a
    // statement kind.
    m_loadStatement->setVisible(false);
    if (MainMenu())
        MainMenu()->addAction(m_loadStatement);
    connect(m_loadStatement, &QAction::triggered, this, [this] { Guarded([this] { LoadStatementExecute(); }); });

    // Created at the end, when the editors and columns stand, so no head change is handled by a
    // half-built card.
    m_headWatch = std::make_unique<THeadWatch>(this);
}

// Defined here because unique_ptr needs the complete THeadWatch to delete it. Members are
// destroyed before the base part, so the watch detaches while the base form still exists.
TFormFinMoneyDoc3OrgDlgCrCheck::~TFormFinMoneyDoc3OrgDlgCrCheck() = default;

void TFormFinMoneyDoc3OrgDlgCrCheck::BuildCommissionGroup()
{
    auto *group = new QGroupBox(QStringLiteral("Комиссия банка"), PanelHead());
    group->setObjectName(QStringLiteral("gbBankCom"));
    auto *layout = new QFormLayout(group);
    // Each editor is bound to the head's dataset by field name. The percentage and its sum can be
    // typed, but the credited sum is shown read-only.
    const auto field = [&](const QString &name, const QString &text, const QString &fieldName, bool readOnly) {
        auto *editor = new TqrbcxDBEdit(group);
        editor->setObjectName(name);
        editor->SetDataSource(DatasetHead());
        editor->SetDataField(fieldName);
        editor->SetReadOnly(readOnly);
        layout->addRow(text, editor);
    };
    field(QStringLiteral("edBankCom"), QStringLiteral("%"), QStringLiteral("BankCom"), false);
    field(QStringLiteral("edPSumBankCom"), QStringLiteral("Сумма"), QStringLiteral("PSumBankCom"), false);
    m_recalc = new QPushButton(QStringLiteral("Пересч."), group);
    m_recalc->setObjectName(QStringLiteral("btRecalcBankCom"));
    m_recalc->setToolTip(QStringLiteral("Пересчитать сумму комиссии"));
    // An auto-default button in a dialog can be pressed by Enter. Switching that off keeps Enter
    // in a neighbouring editor from starting a recalculation.
    m_recalc->setAutoDefault(false);
    layout->addRow(QString(), m_recalc);
    connect(m_recalc, &QPushButton::clicked, this, [this] { Guarded([this] { RecalcCommissionExecute(); }); });
    field(QStringLiteral("edPSumIn"), QStringLiteral("Зачислено"), QStringLiteral("PSumIn"), true);
    AddHeadRow(QString(), group);
}

std::unique_ptr<TListBehaviour> TFormFinMoneyDoc3OrgDlgCrCheck::CreateBehaviour()
{
    return std::make_unique<TCardBehaviour>(this);
}

TpdFinMoneyDoc2CrCheck *TFormFinMoneyDoc3OrgDlgCrCheck::CardDoc() const
{
    // Gives null both when there is no document and when it is of another class, which is why the
    // callers test the result before using it.
    return dynamic_cast<TpdFinMoneyDoc2CrCheck *>(MoneyDoc());
}

// --- overridden operations ---

QString TFormFinMoneyDoc3OrgDlgCrCheck::GetDebtFilterText()
{
    // A date of value 0 counts as not filled in. The filter then stays empty instead of asking for
    // debts of the zero day.
    TpdFinMoneyLine2Org *line = CurrentLine();
    if (!line || line->Dat().value() == 0)
        return QString();
    return DateToStr(line->Dat());
}

void TFormFinMoneyDoc3OrgDlgCrCheck::AfterDebtPicked(TpdFinMoneyLine2Org *line)
{
    // The picked line is not treated apart: the commission is reapplied through the document's
    // percentage, which covers its other lines as well.
    Q_UNUSED(line);
    ReapplyCommission();
}

void TFormFinMoneyDoc3OrgDlgCrCheck::ApplyBalanceMode()
{
    TFormFinMoneyDoc3OrgDlg::ApplyBalanceMode();
    // Runs after the base has set its columns, so this choice wins. The balance code shows for an
    // accountant with the box unchecked; checking the box hides it, and other users do not see it
    // in either state.
    SetColumnVisible(QStringLiteral("FinBalance.Kod"), !BalanceBox()->isChecked() && IsAccountant());
}

void TFormFinMoneyDoc3OrgDlgCrCheck::ReapplyCommission()
{
    TpdFinMoneyDoc2CrCheck *doc = CardDoc();
    if (!doc)
        return;
    // The value in between has to differ from the real one, or the setter would see no change. So
    // 2.5 goes 2.5, 0, 2.5, while 0 goes 0, 1, 0. The percentage ends as it began.
    const double percent = doc->BankCom();
    doc->SetBankCom(percent == 0 ? 1 : 0);
    doc->SetBankCom(percent);
}

void TFormFinMoneyDoc3OrgDlgCrCheck::SavePostedLines()
{
    // The lines are posted as they are made: their commission goes with them.
    if (TpdFinMoneyDoc2CrCheck *doc = CardDoc()) {
        for (TpdFinMoneyLine2Org *line : doc->MoneyLines()) {
            // Lines without an identifier are not stored yet and are left to their own posting;
            // unchanged ones need no write.
            if (line->HasID() && line->Modified())
                line->Save();
        }
    }
}

// --- opening and showing ---

void TFormFinMoneyDoc3OrgDlgCrCheck::OpenEditing()
{
    TrsStorage *storage = ConfigStorage();
    // A key never written gives no counterparty: identifier 1 would be
    // whatever organisation happens to carry it.
    if (TpdFinMoneyDoc2CrCheck *doc = CardDoc(); doc && doc->OrgId().isNull() && storage->ValueExists(KeyOrgID)) {
        // A stored text that yields no identifier leaves the document's counterparty empty. This
        // happens before the base opens the card, so the base already works with the restored
        // value.
        if (const TObjectID stored = StrToID(storage->ReadString(KeyOrgID, QString())); !stored.isNull())
            doc->SetOrgId(stored);
    }
    TFormFinMoneyDoc3OrgDlg::OpenEditing();
    TpdFinMoneyDoc2CrCheck *doc = CardDoc();
    if (!doc)
        return;
    // Defaults go to new documents alone; an existing one keeps its percentage and counterparty.
    // The counterparty set here comes after the restored one and replaces it.
    if (GetEditMode() == emAdd) {
        switch (CardStatementKindOf(doc)) {
        case CardStatementKind::Erip:
            doc->SetBankCom(PercentSetting(QStringLiteral("FIN_MONEY_DOC_ERIP_PERCENT")));
            doc->SetOrgId(IdSetting(QStringLiteral("ORG_ACCOUNT_INET2")));
            break;
        case CardStatementKind::Bps:
            doc->SetBankCom(PercentSetting(QStringLiteral("FIN_MONEY_DOC_BANK_PERCENT")));
            doc->SetOrgId(IdSetting(QStringLiteral("ORG_ACCOUNT_INET")));
            break;
        case CardStatementKind::None:
            // WebPay is no statement kind of its own and is recognised by its process under None.
            // Its percentage is set just when the document is in the currency GetCurrencyId
            // returns; otherwise the percentage stays as it was.
            if (IsWebPayDoc(doc)) {
                doc->SetOrgId(IdSetting(QStringLiteral("ORG_ACCOUNT_INET3")));
                if (doc->CurrencyId() == GetCurrencyId())
                    doc->SetBankCom(PercentSetting(QStringLiteral("FIN_MONEY_DOC_WEBPAY_PERCENT")));
            }
            break;
        }
    }
    doc->SetTypeOpl(1);
    // The setters above write to the document, not through the editors, so the head has to be
    // shown again for the new values to appear.
    ShowHead();
}

void TFormFinMoneyDoc3OrgDlgCrCheck::AfterDocOpened()
{
    TFormFinMoneyDoc3OrgDlg::AfterDocOpened();
    TpdFinMoneyDoc2CrCheck *doc = CardDoc();
    if (!doc)
        return;
    // Comes after the base call, so the mode and the column visibility chosen here override what
    // the base has set.
    doc->SetLinesMode(MoneyLinesMode::FullDebt);
    SetColumnVisible(QStringLiteral("PsumOut"), true);
    // Hides both columns from users who are not accountants; for accountants they stay as the base
    // left them.
    if (!IsAccountant()) {
        SetColumnVisible(QStringLiteral("KursForNde"), false);
        SetColumnVisible(QStringLiteral("PsumNde"), false);
    }
    // WebPay documents, which fall under None, do not get the command: there is a loader for BPS
    // and for ERIP files only.
    m_loadStatement->setVisible(CardStatementKindOf(doc) != CardStatementKind::None);
}

// --- editing ---

void TFormFinMoneyDoc3OrgDlgCrCheck::HeadFieldChanged(const QString &fieldName)
{
    TpdFinMoneyDoc2CrCheck *doc = CardDoc();
    if (!doc || m_inHeadChange)
        return;
    // Saving, reloading or setting the percentage below can write head fields and call this method
    // again. The flag makes such a nested call return at once, and the scope guard clears it even
    // when an exception leaves the method.
    m_inHeadChange = true;
    const auto done = qScopeGuard([this] { m_inHeadChange = false; });
    if (fieldName.compare(QLatin1String("BankCom"), Qt::CaseInsensitive) == 0) {
        // The lines are saved before the reload, so that the reload does not meet commissions that
        // are not stored yet.
        SavePostedLines();
        ReloadLines();
    } else if (fieldName.compare(QLatin1String("CurrencyId"), Qt::CaseInsensitive) == 0 && IsWebPayDoc(doc)) {
        // With a setting of "1.5", changing to the currency of GetCurrencyId gives 1.5 and
        // changing to another one gives 0. Unlike OpenEditing, the other currency resets the
        // percentage here, since the old one belonged to the currency just left.
        doc->SetBankCom(
            doc->CurrencyId() == GetCurrencyId() ? PercentSetting(QStringLiteral("FIN_MONEY_DOC_WEBPAY_PERCENT")) : 0);
        ShowHead();
    }
}

void TFormFinMoneyDoc3OrgDlgCrCheck::RecalcCommissionExecute()
{
    TpdFinMoneyDoc2CrCheck *doc = CardDoc();
    if (!doc)
        return;
    // The order matters: the commissions are computed, stored and then read back into the grid.
    // The percentage itself ends unchanged, so the card is marked modified explicitly.
    ReapplyCommission();
    SavePostedLines();
    ReloadLines();
    MarkModified();
}

void TFormFinMoneyDoc3OrgDlgCrCheck::InsertLine()
{
    TpdFinMoneyDoc2CrCheck *doc = CardDoc();
    // For any direction but incoming the command ends without a message and no line is added.
    if (!doc || doc->GetDirection() != 1)
        return;
    AddLine();
}

void TFormFinMoneyDoc3OrgDlgCrCheck::EnterLines()
{
    TpdFinMoneyDoc2CrCheck *doc = CardDoc();
    if (!doc || GetEditMode() == emView)
        return;
    // Entering an empty grid starts the first line by itself, provided the document has a sum and
    // does not distribute it. The call is virtual, so the commission-VAT card fills its line from
    // the head here too.
    if (doc->MoneyLines().isEmpty() && !doc->Distributes() && doc->Psum() != 0)
        InsertLine();
}

// --- saving ---

bool TFormFinMoneyDoc3OrgDlgCrCheck::ApplyChanges()
{
    // A document without a counterparty leaves the remembered one alone. The key is written before
    // the base saves, so it stays written even if that save does not succeed.
    if (TpdFinMoneyDoc2CrCheck *doc = CardDoc(); doc && !doc->OrgId().isNull()) {
        TrsStorage *storage = ConfigStorage();
        storage->WriteString(KeyOrgID, IDToStr(doc->OrgId()));
        storage->Save();
    }
    return TFormFinMoneyDoc3OrgDlg::ApplyChanges();
}

// --- "Загрузить выписку" ---

void TFormFinMoneyDoc3OrgDlgCrCheck::LoadStatementExecute()
{
    TpdFinMoneyDoc2CrCheck *doc = CardDoc();
    if (!doc || GetEditMode() == emView)
        return;
    // Decides the setting with the start folder, the file filter and the loader below, so the
    // three always belong to the same format.
    const CardStatementKind kind = CardStatementKindOf(doc);
    if (kind == CardStatementKind::None)
        return;
    const bool bps = kind == CardStatementKind::Bps;
    const QString folder =
        GetUserOrConstStr(bps ? QStringLiteral("FIN_MONEY_DOC_IMP_DIR") : QStringLiteral("FIN_MONEY_DOC_IMP_ERIP_DIR"));
    const QString fileName = SelectOpenFileName(bps ? BpsFilter : EripFilter, folder);
    if (fileName.isEmpty())
        return;
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw Exception(QStringLiteral("Не удалось открыть файл ") + fileName);
    // The whole file is read and closed before anything is stored, so the loaders work on bytes in
    // memory.
    const QByteArray data = file.readAll();
    file.close();
    // The lines are posted one by one and need the document stored.
    if (!doc->HasID())
        doc->SaveKeepingModified();
    QStringList report;
    {
        // Lines posted before an error stay and are shown.
        auto reload = qScopeGuard([this] {
            ReloadLines();
            UpdateHeadLock();
        });
        // The loader runs inside the block, so the guard reloads the lines when the block ends:
        // before the report window opens, and also while an exception is leaving.
        report = bps ? LoadBpsStatement(doc, fileName, data) : LoadEripStatement(doc, fileName, data);
        // An empty report means nothing was loaded, so the card is neither saved nor marked
        // modified. Otherwise the changed lines are stored before the guard reloads them.
        if (!report.isEmpty()) {
            SavePostedLines();
            MarkModified();
        }
    }
    if (!report.isEmpty())
        ShowLoadReport(report);
}

void TFormFinMoneyDoc3OrgDlgCrCheck::ShowLoadReport(const QStringList &lines)
{
    // The window may delete itself when closed; what is left goes after it.
    QPointer<TFormBase> window(TFormBaseMessage::Class().CreateKeyed(this, QString()));
    // QPointer turns null when the window has deleted itself, and deleting null does nothing, so
    // the window is not deleted twice.
    const auto release = qScopeGuard([&window] { delete window.data(); });
    static_cast<TFormBaseMessage *>(window.data())->mText->setPlainText(lines.join(QLatin1Char('\n')));
    window->exec();
}

// --- the sum-VAT card ---

TFormFinMoneyDoc3OrgDlgCrCheckNds::TFormFinMoneyDoc3OrgDlgCrCheckNds(QWidget *owner)
    : TFormFinMoneyDoc3OrgDlgCrCheck(owner)
{
    setWindowTitle(QStringLiteral("Суммовая разноска по кредитным картам"));
    const int index = AddDesignedColumn(QStringLiteral("НДС"), QStringLiteral("PsumNds"));
    TGridColumn column = Grid()->Column(index);
    column.Band = Grid()->FindBand(QStringLiteral("Оплачено"));
    column.Kind = TGridColumnKind::Currency;
    column.FooterSummary = TGridSummaryKind::Sum;
    Grid()->UpdateColumn(index, column);
    // The clicked signal comes from the user's action and not from setChecked. Whatever state the
    // box takes, the distribution band is hidden again.
    connect(BalanceBox(), &QCheckBox::clicked, this, [this] { SetBandVisible(BandDistribution, false); });
}

void TFormFinMoneyDoc3OrgDlgCrCheckNds::AfterDocOpened()
{
    TFormFinMoneyDoc3OrgDlgCrCheck::AfterDocOpened();
    // Called once the base has set its columns. The commission-VAT card overrides ApplyBalanceMode
    // with an empty body, so for it this call changes nothing.
    ApplyBalanceMode();
}

void TFormFinMoneyDoc3OrgDlgCrCheckNds::RecalcRestWhenLeft(TqrbDBEdit *editor)
{
    // The handler already on the editor is copied before the assignment replaces it, and it runs
    // first, so the rest is computed after the editor's own work. In view mode nothing is
    // recalculated.
    TqrbEditCore::TEditorEvent exit = editor->OnExit();
    editor->OnExit() = [this, exit](QObject *sender) {
        if (exit)
            exit(sender);
        if (GetEditMode() != emView)
            Guarded([this] { RecalcRest(); });
    };
}

// --- the commission-VAT card ---

TFormFinMoneyDoc3OrgDlgCrCheckKom::TFormFinMoneyDoc3OrgDlgCrCheckKom(QWidget *owner)
    : TFormFinMoneyDoc3OrgDlgCrCheckNds(owner)
{
    setWindowTitle(QStringLiteral("Разноска по номерам кредитных карт с НДС"));
    RecalcRestWhenLeft(AddTextRow(QStringLiteral("edPsumNds"), QStringLiteral("НДС"), QStringLiteral("PsumNds")));
    RecalcRestWhenLeft(AddTextRow(QStringLiteral("edPSumCom"), QStringLiteral("Комис"), QStringLiteral("PSumCom")));
}

void TFormFinMoneyDoc3OrgDlgCrCheckKom::OpenEditing()
{
    TFormFinMoneyDoc3OrgDlgCrCheckNds::OpenEditing();
    TpdFinMoneyDoc2CrCheck *doc = CardDoc();
    if (!doc)
        return;
    doc->SetDistrib(QStringLiteral("F"));
    // A commission of 0 is looked for among the lines. The line under the bank-commission article
    // carries it with a minus, so PsumIn of -3.5 gives 3.5. With several such lines the last one
    // counts; with none the value stays 0.
    if (doc->PSumCom() == 0) {
        double commission = 0;
        // Without this test a null article would match lines that have no article at all.
        if (const TObjectID article = GetArticleBankKomId(GetSession()); !article.isNull()) {
            for (TpdFinMoneyLine2Org *line : doc->MoneyLines()) {
                if (line->FinArticleID() == article)
                    commission = -line->PsumIn();
            }
        }
        doc->SetPSumCom(commission);
    }
    // The base has already shown the head, before the commission was found, so it is shown once
    // more.
    ShowHead();
}

void TFormFinMoneyDoc3OrgDlgCrCheckKom::AfterDocOpened()
{
    TFormFinMoneyDoc3OrgDlgCrCheckNds::AfterDocOpened();
    SetBandVisible(BandSaldo, true);
}

void TFormFinMoneyDoc3OrgDlgCrCheckKom::InsertLine()
{
    TpdFinMoneyDoc2CrCheck *doc = CardDoc();
    if (!doc || doc->GetDirection() != 1)
        return;
    // Replaces the full-debt mode set by AfterDocOpened before AddLine runs, since this line is
    // made by the program and not picked from a debt.
    doc->SetLinesMode(MoneyLinesMode::Program);
    AddLine();
    const QList<TpdFinMoneyLine2Org *> lines = doc->MoneyLines();
    // The head's sums go into a sole line. If others were there already, the added line stays as
    // AddLine made it, so the total is not entered twice.
    if (lines.size() != 1)
        return;
    TpdFinMoneyLine2Org *line = lines.first();
    line->SetMoneyControlId(TObjectID());
    line->SetCurrencyId(doc->CurrencyId());
    line->SetCourse(doc->Course());
    // The line takes the gross sum: a document sum of 100, VAT of 20 and commission of 3 give 123.
    // VAT and commission are also kept in fields of their own.
    line->SetPsumIn(doc->PsumNds() + doc->Psum() + doc->PSumCom());
    line->SetPsumNds(doc->PsumNds());
    line->SetPsumBankPercent(doc->PSumCom());
    line->SetInfo(QStringLiteral("Получено по кредитной карте"));
    // Saved before its identifier is used to find it in the document's list and to return to it
    // after the reload.
    line->Save();
    doc->GetLines()->LocateByID(false, line->GetID());
    doc->AddNdsLine(false);
    ReloadLines(line->GetID());
}

// --- registration ---

void RegisterCardPaymentCards()
{
    // Runs at every call, before the test below. The first card's name stands for all three, so
    // they have to be registered together.
    RegisterCardPaymentProcesses();
    if (FindDocDialogForm(QStringLiteral("TFormFinMoneyDoc3OrgDlgCrCheck"), true))
        return;
    RegisterDocDialogForm(TFormFinMoneyDoc3OrgDlgCrCheck::Class(), QString());
    RegisterDocDialogForm(TFormFinMoneyDoc3OrgDlgCrCheckNds::Class(), QString());
    RegisterDocDialogForm(TFormFinMoneyDoc3OrgDlgCrCheckKom::Class(), QString());
}

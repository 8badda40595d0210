/*
 * Keeps inventory documents and their lines consistent while they are edited, then carries a
 * document through saving, closing, reopening and deletion. A document loads up to three detail
 * lists on demand and caches them; a line finds its document through its parents to get the
 * currency, the rate and the identifier. The line setters store an amount with the sign of the
 * line's class and pass a change code to RecalcSums, which derives the other amounts. Closing
 * checks the document, adds its sum to the contract and posts the lines into stock lots, and
 * opening reverses this. Work touching several records runs inside a TSaveScope that counts only
 * after Done().
 */
#include "doc/tmc_doc.h"

#include "doc/tmc_doc_dm.h"
#include "fw_errors.h"
#include "fw_ptr.h"
#include "fw_user_dialogs.h"
#include "fw_words.h"
#include "rates/ref_currency.h"
#include "shell_session.h"
#include "sql/sql_files.h"
#include "sql/sql_params.h"
#include "sql/sql_session.h"

#include <QLocale>

#include <cmath>
#include <memory>

namespace {

QString ShortDate(TDateTime date)
{
    return DateToStr(date);
}

} // namespace

// --- documents ---

const QStringList &TpdTmcDoc::TypeOplNames()
{
    static const QStringList names{QString(), QStringLiteral("касса"), QStringLiteral("банк")};
    return names;
}

TPickObject *TpdTmcDoc::TypeOpl()
{
    if (!m_typeOpl)
        m_typeOpl = TPickObject::CreateWithNames(this, TypeOplNames());
    return m_typeOpl;
}

void TpdTmcDoc::SetOrgId(TObjectID value)
{
    // The contract is cleared only when the organisation really changes on an idle document, so
    // set the organisation first and the contract after it, or the contract is lost.
    if (SetRefIDValue(SyncRefID(m_orgId, m_org), m_org, value) && IsIdle())
        SetContractId(TObjectID());
}

void TpdTmcDoc::SetMolSrcId(TObjectID value)
{
    // This pairs with SetPdrSrcId without looping: the department passed on equals the person's
    // own, so SetPdrSrcId keeps the person. Clearing the person leaves the department as it is.
    if (SetRefIDValue(SyncRefID(m_molSrcId, m_molSrc), m_molSrc, value) && IsIdle() && !value.isNull())
        SetPdrSrcId(MolSrc()->PdrID());
}

void TpdTmcDoc::SetPdrSrcId(TObjectID value)
{
    // A department other than the person's clears the person. The null value passed on stops
    // SetMolSrcId from writing a department back over the one just chosen.
    if (SetRefIDValue(SyncRefID(m_pdrSrcId, m_pdrSrc), m_pdrSrc, value) && IsIdle() && !MolSrcId().isNull() &&
        MolSrc()->PdrID() != value)
        SetMolSrcId(TObjectID());
}

void TpdTmcDoc::SetMolTgtId(TObjectID value)
{
    if (SetRefIDValue(SyncRefID(m_molTgtId, m_molTgt), m_molTgt, value) && IsIdle() && !value.isNull())
        SetPdrTgtId(MolTgt()->PdrID());
}

void TpdTmcDoc::SetPdrTgtId(TObjectID value)
{
    if (SetRefIDValue(SyncRefID(m_pdrTgtId, m_pdrTgt), m_pdrTgt, value) && IsIdle() && !MolTgtId().isNull() &&
        MolTgt()->PdrID() != value)
        SetMolTgtId(TObjectID());
}

void TpdTmcDoc::SetDatReg(TDateTime value)
{
    if (SetDateTimeValue(m_datReg, value) && IsIdle() && value < Dat()) {
        ShowUserMessage(QStringLiteral("Внимание"),
                        QStringLiteral("Дата регистрации не может быть меньше даты выписки \r\nдокумента "),
                        TMsgKind::Warning);
        SetDat(value);
    }
    // This line runs even when the date is unchanged or the document is not idle, so a DatWire
    // that differs from DatReg has to be set after DatReg.
    SetDatWire(value);
}

void TpdTmcDoc::SetFinEntAccountsDocID(TObjectID value)
{
    // The old identifier is read before the setter overwrites it, because the catch block needs it
    // to put the document back in step with the database.
    const TObjectID old = FinEntAccountsDocID();
    if (!SetRefIDValue(SyncRefID(m_accountsDocId, m_accountsDoc), m_accountsDoc, value) || !IsIdle())
        return;
    try {
        RebuildLinesFromAccounts();
    } catch (...) {
        // The save step is undone: the document keeps its invoice and reads
        // its lines again.
        SetRefIDValue(SyncRefID(m_accountsDocId, m_accountsDoc), m_accountsDoc, old);
        FreeDetailLists();
        DropLines();
        throw;
    }
}

void TpdTmcDoc::RebuildLinesFromAccounts()
{
    TSaveScope scope(SessionOrNull());
    // The produced lines refer to their document: a new one is written first.
    if (!HasID())
        Save();
    TpdTmcDocDetailList *produced = ListDetailIn();
    // Freeing a line takes it out of its list, so the loop reads item 0 until the list is empty. A
    // line without an identifier was never stored and is only freed.
    while (produced->GetCount() > 0) {
        TpdTmcDocDetail *line = produced->Item(0);
        if (line->HasID())
            line->Delete();
        line->Free();
    }
    // The other lists and the engine's lines held the lines just deleted.
    for (TpdTmcDocDetailList **list : {&m_listDetail, &m_listDetailOut}) {
        if (*list) {
            (*list)->Free();
            *list = nullptr;
        }
    }
    // The list behind ListDetailIn is kept, now empty, because CreateLineFromAccountsLine appends
    // the new lines to it.
    DropLines();
    if (!FinEntAccountsDocID().isNull()) {
        // An invoice of its own: saving the document on the way (a paid line
        // brings the payment date) may drop the one it refers to.
        TFWPtr<TpdFinEntAccountsDoc> invoice(
            TPDObject::CreateById<TpdFinEntAccountsDoc>(GetSession(), FinEntAccountsDocID()));
        TpdFlowLineDatNumList *lines = invoice->GetLines();
        for (int i = 0; i < lines->GetCount(); ++i) {
            auto *accountsLine = static_cast<TpdFinEntAccountsLine *>(lines->GetItem(i));
            // A line producing goods of another document keeps its link.
            if (!accountsLine->ProizvLineId().isNull())
                continue;
            // The link is written on both sides: the new line stores the invoice line's
            // identifier, and the invoice line stores the new line's. Work without a card gives a
            // null identifier, so that invoice line stays unlinked.
            accountsLine->SetProizvLineId(CreateLineFromAccountsLine(accountsLine));
            accountsLine->Save();
        }
    }
    RunTmcQuery(GetSession(), TpdTmcDoc::Class(), QStringLiteral("DeleteAccountLine"), {});
    scope.Done();
}

TObjectID TpdTmcDoc::CreateLineFromAccountsLine(TpdFinEntAccountsLine *accountsLine)
{
    if (!accountsLine->ProizvLineId().isNull())
        return TObjectID();
    TDMSession *session = GetSession();
    TFWPtr<TpdTmcTechKartDocList> cards(
        TpdTmcTechKartDocList::CreateByRabotyID(session, accountsLine->FinEntRabotyId()));
    if (cards->GetCount() == 0)
        return TObjectID();
    TpdTmcTechKartDoc *card = cards->Item(0);
    auto *invoice = dynamic_cast<TpdFinEntAccountsDoc *>(accountsLine->Doc());
    // A work order's line, on no invoice yet, is paid on its own date.
    const TDateTime payDat = invoice ? invoice->PayDat() : accountsLine->PayDat();
    auto *line = static_cast<TpdTmcDocDetail *>(ListDetailIn()->Append());
    // The order of the setters matters. The item comes first because its unit rounds the quantity.
    // The quantity comes before the sum: with quantity 4 and then sum 100 the price becomes 25,
    // while in the reverse order the quantity would recompute the sum as 4 x 0 = 0.
    line->SetTmcId(card->TmcId());
    line->SetKol(accountsLine->Kol());
    line->SetPsum(accountsLine->Psum());
    line->SetFinEntAccountsLineID(accountsLine->GetID());
    line->SetTmcTechKartDocID(card->GetID());
    line->Save();
    // Paid once stored: the document's payment date may follow its lines.
    DropLines();
    line->SetOpl(payDat);
    // SetOpl saves the line only when every line of the document is paid. If another line is still
    // unpaid it returns early, and the date has to be stored here.
    if (line->GetModified())
        line->Save();
    return line->GetID();
}

void TpdTmcDoc::SetSubRepTgt(const QString &value)
{
    const QString old = m_subRepTgt;
    // Without a stored document or without lines there are no lots to carry the value over to, so
    // only the field changes.
    if (!SetStringValue(m_subRepTgt, value) || !IsIdle() || !HasID() || GetLines()->GetCount() == 0)
        return;
    TDMSession *session = GetSession();
    const QVariant docId = IDValue(GetID());
    // The check comes before the update. A returned row means the goods have moved on, so the
    // field gets its old value back and the error names the first row's short_name; no lot has
    // been changed by then.
    const auto moved = RunTmcQuery(session, TpdTmcOborot::Class(), QStringLiteral("CheckForSubreport"),
                                   {{QStringLiteral("DocId"), docId}});
    if (HasRows(moved.get())) {
        moved->First();
        const QString name = moved->FieldByName(QStringLiteral("short_name"))->AsString();
        m_subRepTgt = old;
        throw Exception(QStringLiteral("Существует движение по") + name);
    }
    RunTmcQuery(session, TpdTmcOborot::Class(), QStringLiteral("ChangeSubrepByDocId"),
                {{QStringLiteral("DocId"), docId}, {QStringLiteral("SubRep"), value}});
}

QString TpdTmcDoc::ContractName()
{
    if (ContractId().isNull())
        return QString();
    TpdContract *contract = Contract();
    const auto title = [](TpdContract *c) { return c->NumContract() + QStringLiteral(" от ") + ShortDate(c->Dat()); };
    // TypeZap 0 marks an appendix. Appendix 2 to contract 15 reads "Дог.№ 15 от <date> Прил.№ 2 от
    // <date>"; without a parent only the "Прил.№" part is left.
    if (contract->TypeZap() == 0) {
        QString text = QStringLiteral("Прил.№ ") + title(contract);
        if (!contract->ParentId().isNull()) {
            auto *parent = static_cast<TpdContract *>(contract->GetParent());
            text = QStringLiteral("Дог.№ ") + title(parent) + QStringLiteral(" ") + text;
        }
        return text;
    }
    return QStringLiteral("Дог.№ ") + title(contract);
}

void TpdTmcDoc::SetContractName(const QString &value)
{
    // The name is derived from the contract, so text that is not empty cannot select one and is
    // ignored.
    if (value.isEmpty())
        SetContractId(TObjectID());
}

QString TpdTmcDoc::HolderName(TpdPdr *pdr, TpdMol *mol)
{
    // The person must exist, while the department may be null: the result is then just the name in
    // brackets, "(name)" instead of "department(name)".
    return (pdr ? pdr->Name() : QString()) + QStringLiteral("(") + mol->Name() + QStringLiteral(")");
}

QString TpdTmcDoc::GetSupplierName()
{
    if (!OrgId().isNull())
        return Org()->Name();
    if (!MolSrcId().isNull())
        return HolderName(PdrSrcId().isNull() ? nullptr : PdrSrc(), MolSrc());
    return QString();
}

QString TpdTmcDoc::GetRecipientName()
{
    // The target person is tested before the organisation. A receipt has both, and so shows the
    // organisation as supplier and the person as recipient.
    if (!MolTgtId().isNull())
        return HolderName(PdrTgtId().isNull() ? nullptr : PdrTgt(), MolTgt());
    if (!OrgId().isNull())
        return Org()->Name();
    return QString();
}

QString TpdTmcDoc::GetDocCaption()
{
    return QStringLiteral("№ ") + QString::number(Num(), 'g', QLocale::FloatingPointShortest) + QStringLiteral(" от ") +
           ShortDate(Dat());
}

const TPDClass *TpdTmcDoc::LineClass()
{
    return &TpdTmcDocDetail::Class();
}

TpdTmcDocDetailList *TpdTmcDoc::LoadDetail(const TPDClass &lineClass, bool allLines)
{
    // An unsaved document has no rows to read and gets an empty list. In both cases the document
    // owns the list, which lets TmcDoc and GetDocId reach it through the line's parents.
    if (!HasID())
        return TPDList::CreateFromDM<TpdTmcDocDetailList>(this, nullptr, &lineClass);
    return TpdTmcDocDetailList::CreateByDoc(this, GetID(), allLines, lineClass);
}

TpdTmcDocDetailList *TpdTmcDoc::GetListDetail()
{
    // Each of the three lists is loaded on its own, so after a change made elsewhere call
    // ReloadLines rather than expect the cached lists to follow.
    if (!m_listDetail)
        m_listDetail = LoadDetail(*LineClass(), ListDetailHoldsAll());
    return m_listDetail;
}

TpdTmcDocDetailList *TpdTmcDoc::ListDetailIn()
{
    if (!m_listDetailIn)
        m_listDetailIn = LoadDetail(*LineClass(), false);
    return m_listDetailIn;
}

TpdTmcDocDetailList *TpdTmcDoc::ListDetailOut()
{
    if (!m_listDetailOut) {
        m_listDetailOut = LoadDetail(TpdTmcDocOutDetail::Class(), true);
        // The loop runs backwards because Free shortens the list: going forwards, the line after a
        // freed one would be skipped. Lines with quantity 0 stay.
        for (int i = m_listDetailOut->GetCount() - 1; i >= 0; --i) {
            TpdTmcDocDetail *line = m_listDetailOut->Item(i);
            if (line->Kol() > 0)
                line->Free();
        }
    }
    return m_listDetailOut;
}

void TpdTmcDoc::FreeDetailLists()
{
    // Pointers to these lists or their lines are dead after this call, so callers have to fetch
    // them again.
    for (TpdTmcDocDetailList **list : {&m_listDetail, &m_listDetailIn, &m_listDetailOut}) {
        if (*list) {
            (*list)->Free();
            *list = nullptr;
        }
    }
}

void TpdTmcDoc::RecalcTotals()
{
    // The totals cover what GetListDetail holds: the positive lines of an ordinary document, but
    // every line of an issue, whose sums are negative.
    TpdTmcDocDetailList *lines = GetListDetail();
    SetPSum(lines->SumPsum());
    SetPSumNDS(lines->SumPSumNDS());
}

bool TpdTmcDoc::IsInWorkPeriod(TDateTime date)
{
    if (date.value() <= 0)
        return true;
    const TDateTime begin = GetDateWPeriodBegin();
    const TDateTime end = GetDateWPeriodEnd();
    if (begin.value() > 0 && date < begin)
        return false;
    return !(end.value() > 0 && date > end);
}

void TpdTmcDoc::BeforeSave()
{
    if (IsIdle() && !IsInWorkPeriod(m_datReg))
        throw Exception(QStringLiteral("Документ не попадает в рабочий период"));
}

void TpdTmcDoc::Save()
{
    // A change made only in a line also has to count as a change of the document. Lists not loaded
    // yet are null and are passed over without being loaded.
    if (!GetModified())
        for (TpdTmcDocDetailList *list : {m_listDetail, m_listDetailIn, m_listDetailOut})
            for (int i = 0; list && i < list->GetCount(); ++i)
                if (list->Item(i)->GetModified() || !list->Item(i)->HasID())
                    SetModified(true);
    BeforeSave();
    TpdFlowDocCur::Save();
}

int TpdTmcDoc::FlowTypeCode()
{
    if (FlowProcessInID().isNull() || FlowProcessIn()->FlowTypeId().isNull())
        return 0;
    // Only the whole part counts, so a code of 11.2 is treated as 11.
    return int(std::trunc(FlowProcessIn()->FlowType()->Kod()));
}

void TpdTmcDoc::CheckParties()
{
    // Codes 11 and 13 need the target department and person; 12, 13, 14 and 16 need the source
    // pair; 11 also needs the organisation and the currency. Any other code, including 0 for no
    // process or flow type, passes unchecked.
    const int code = FlowTypeCode();
    const auto require = [](bool filled) {
        if (!filled)
            throw Exception(QStringLiteral("Документ заполнен не полностью!"));
    };
    if (code == 11)
        require(!OrgId().isNull() && !CurrencyId().isNull());
    if (code == 11 || code == 13)
        require(!PdrTgtId().isNull() && !MolTgtId().isNull());
    if (code == 12 || code == 13 || code == 14 || code == 16)
        require(!PdrSrcId().isNull() && !MolSrcId().isNull());
}

double TpdTmcDoc::SumInContractCurrency()
{
    TpdContract *contract = Contract();
    // The sum is returned unconverted when the currencies are equal or one is missing. Otherwise
    // the rate for the document's date applies: 100 at a cross rate of 1.5 gives 150.
    if (contract->CurrencyID() == CurrencyId() || contract->CurrencyID().isNull() || CurrencyId().isNull())
        return PSum();
    return PSum() * Currency()->GetCrossCourse(contract->Currency(), 2, Dat());
}

void TpdTmcDoc::DoClose()
{
    // All checks come before the first write. Close calls this method only when PostsOnClose is
    // true, but a direct call for a document that does not post on close skips the check for
    // lines.
    if (PostsOnClose() && GetLines()->GetCount() == 0)
        throw Exception(QStringLiteral("У документа не заполнены линии!"));
    if (m_datReg.value() <= 0)
        throw Exception(QStringLiteral("Дата регистрации документа не введена!"));
    CheckParties();
    if (!ContractId().isNull()) {
        TpdContract *contract = Contract();
        contract->SetPSumAccount(contract->PSumAccount() + SumInContractCurrency());
        contract->Save();
    }
    PostToOborot(false);
}

void TpdTmcDoc::DoOpen()
{
    if (!ContractId().isNull()) {
        TpdContract *contract = Contract();
        // This cancels what DoClose added only if the sum, both currencies, the date and the rate
        // are the same as at the close, because the amount is computed again and not stored.
        contract->SetPSumAccount(contract->PSumAccount() - SumInContractCurrency());
        contract->Save();
    }
    UnpostFromOborot();
}

bool TpdTmcDoc::Close()
{
    // The contract's sum, the posting and the engine's close are one step:
    // a failure in any of them leaves the database as it was.
    TSaveScope scope(SessionOrNull());
    if (PostsOnClose())
        DoClose();
    const bool closed = TpdFlowDocCur::Close();
    scope.Done();
    return closed;
}

void TpdTmcDoc::Open()
{
    TSaveScope scope(SessionOrNull());
    // The posting is taken back before the engine reopens the document, within the same scope, so
    // an exception in either step undoes both.
    if (UnpostsOnOpen())
        DoOpen();
    TpdFlowDocCur::Open();
    scope.Done();
}

bool TpdTmcDoc::IsLineUsed(TObjectID lineId)
{
    // The line is loaded afresh by its identifier to learn its lot; the query then tells by
    // returning rows that the lot is in use.
    TFWPtr<TpdTmcDocDetail> line(TPDObject::CreateById<TpdTmcDocDetail>(GetSession(), lineId));
    const auto used =
        RunTmcQuery(GetSession(), TpdTmcDocDetail::Class(), QStringLiteral("CheckDeleteLine"),
                    {{QStringLiteral("ID"), IDValue(lineId)}, {QStringLiteral("OborotId"), IDValue(line->OborotId())}});
    return HasRows(used.get());
}

void TpdTmcDoc::CopyFrom(TPDObject *source)
{
    // The source must be an inventory document, as the cast is unchecked. The copy takes a new
    // number and gives up the debt-control link, both of which belong to the source.
    auto *from = static_cast<TpdTmcDoc *>(source);
    TpdFlowDocCur::CopyFrom(source);
    TypeOpl()->SetValueIndex(from->TypeOpl()->ValueIndex());
    SetMoneyControlID(TObjectID());
    SetNum(GetNextNumber());
    TpdTmcDocDetailList *lines = GetListDetail();
    while (lines->GetCount() > 0)
        lines->Remove(lines->Item(0));
    TpdTmcDocDetailList *sourceLines = from->GetListDetail();
    for (int i = 0; i < sourceLines->GetCount(); ++i) {
        auto *line = static_cast<TpdTmcDocDetail *>(lines->Append());
        line->Assign(sourceLines->Item(i));
        line->SetDocId(GetID());
        // Without this the copied line would still point at the source's lot, and posting or
        // deleting the copy would act on stock the source brought in.
        line->SetOborotId(TObjectID());
    }
}

bool TpdTmcDoc::NumberExists(const QVariant &number, TDateTime dat)
{
    Q_UNUSED(number);
    return TpdFlowDocCur::NumberExists(Num(), dat);
}

void TpdTmcDoc::UpdateOplFromLines()
{
    // The query reads stored dates, so changed lines must be saved before this call. When it
    // returns no row the payment date stays, and the document is saved either way.
    const auto latest = RunTmcQuery(GetSession(), TpdTmcDocDetail::Class(), QStringLiteral("CreateMaxOplLine"),
                                    {{QStringLiteral("DocID"), IDValue(GetID())}});
    if (HasRows(latest.get())) {
        latest->First();
        SetOpl(latest->FieldByName(QStringLiteral("Opl"))->AsDateTime());
    }
    Save();
}

void TpdTmcDoc::Delete()
{
    TSaveScope scope(SessionOrNull());
    TDMSession *session = GetSession();
    if (HasID()) {
        TpdTmcDocDetailList *lines = GetListDetail();
        // The lines go one by one rather than by a single query, since each line's Delete also
        // corrects its lot and removes its child lines.
        while (lines->GetCount() > 0) {
            TpdTmcDocDetail *line = lines->Item(0);
            line->Delete();
            line->Free();
        }
        // The cached list of an ordinary document holds only its positive lines. Reading all lines
        // again finds the negative ones, and leaves out child lines already deleted above.
        TFWPtr<TpdTmcDocDetailList> rest(TpdTmcDocDetailList::CreateByDoc(session, GetID(), true));
        for (int i = 0; i < rest->GetCount(); ++i) {
            TpdTmcDocDetail *line = rest->Item(i);
            if (!line->OborotId().isNull() && line->Oborot()->IdDoc() == GetID()) {
                // The lot gives up its reference to this document while the document still exists;
                // the lines and the document are deleted after that.
                line->Oborot()->SetIdDoc(TObjectID());
                line->Oborot()->Save();
            }
            line->Delete();
        }
        RunTmcQuery(session, TpdTmcDoc::Class(), QStringLiteral("ClearIdDocOborot"),
                    {{QStringLiteral("DocID"), IDValue(GetID())}});
    }
    FreeDetailLists();
    DropLines();
    TpdFlowDocCur::Delete();
    RunTmcQuery(session, TpdTmcDoc::Class(), QStringLiteral("DeleteAccountLine"), {});
    scope.Done();
}

// --- document lists ---

TpdTmcDocList *TpdTmcDocList::CreateInWorkPeriod(TFWObject *session, const QString &condition)
{
    return CreateFlowDocListByWhere<TpdTmcDocList>(session, condition, TpdTmcDoc::Class());
}

TpdTmcDocList *TpdTmcDocList::CreateByPeriodStatus(TFWObject *session, TDateTime dateFrom, TDateTime dateTo)
{
    return CreateListFromMapper<IdmTmcDoc, TpdTmcDocList>(
        session, &TpdTmcDoc::Class(), [&](IdmTmcDoc *dm) { dm->SelectByPeriodStatus(dateFrom, dateTo); });
}

QString TpdTmcDocList::GetTreeCondition(TFWObject *session, TObjectID treeId)
{
    // The empty document serves only to reach the mapper that builds the condition; it is never
    // saved and is freed on return.
    TFWPtr<TpdTmcDoc> probe(TFWObject::Create<TpdTmcDoc>(session));
    return MapperInterface<IdmTmcDoc>(probe.get())->GetTreeCondition(treeId);
}

// --- issue documents ---

const TPDClass *TpdTmcDocOut::LineClass()
{
    // The line class decides the sign: the lists create lines whose GetKolSign is -1, so an
    // entered quantity of 5 is stored as -5.
    return &TpdTmcDocOutDetail::Class();
}

void TpdTmcDocOut::SetDatReg(TDateTime value)
{
    StoreDatReg(value);
}

void TpdTmcDocOut::CopyFrom(TPDObject *source)
{
    Q_UNUSED(source);
    throw Exception(QStringLiteral("Этот тип документов не копируется !"));
}

const TPDClass *TpdTmcDocOutPosting::LineClass()
{
    return &TpdTmcDocOutPostingDetail::Class();
}

// --- lines ---

TpdTmcDoc *TpdTmcDocDetail::TmcDoc()
{
    // The parents come first because a line of an unsaved document has no stored identifier by
    // which Doc() could find it.
    for (TFWObject *up = Parent(); up; up = up->Parent())
        if (auto *doc = dynamic_cast<TpdTmcDoc *>(up))
            return doc;
    return dynamic_cast<TpdTmcDoc *>(Doc());
}

TObjectID TpdTmcDocDetail::GetDocId()
{
    // A stored identifier wins. Otherwise the holding document's is used, which is itself null
    // until that document is saved.
    const TObjectID stored = TpdFlowLineCur::GetDocId();
    if (!stored.isNull())
        return stored;
    for (TFWObject *up = Parent(); up; up = up->Parent())
        if (auto *doc = dynamic_cast<TpdTmcDoc *>(up))
            return doc->GetID();
    return stored;
}

double TpdTmcDocDetail::GetCourse()
{
    TpdTmcDoc *doc = TmcDoc();
    // A line without a document counts at rate 1, so its PsumNde equals its Psum.
    return doc ? doc->Course() : 1;
}

TpdCurrency *TpdTmcDocDetail::GetCurrency()
{
    TpdTmcDoc *doc = TmcDoc();
    return doc && !doc->CurrencyId().isNull() ? doc->Currency() : nullptr;
}

double TpdTmcDocDetail::RoundCurrency(double value)
{
    TpdCurrency *currency = GetCurrency();
    return currency ? currency->RoundSum(value) : value;
}

bool TpdTmcDocDetail::SetSignedField(double &field, double value)
{
    if (!SetFloatValue(field, value))
        return false;
    if (IsIdle())
        field = m_kol != 0 ? GetKolSign() * std::fabs(value) : -value;
    return true;
}

void TpdTmcDocDetail::SetKolRounded()
{
    if (TmcId().isNull() || Tmc()->EdizId().isNull())
        return;
    m_kol = double(fwRoundTo(m_kol, Tmc()->Ediz()->RoundTo()));
}

void TpdTmcDocDetail::LimitKolByLot()
{
    if (m_kol >= 0 || OborotId().isNull() || !SessionOrNull())
        return;
    const auto rest = RunTmcQuery(
        GetSession(), TpdTmcDocDetail::Class(), QStringLiteral("GetKolForOborotId"),
        {{QStringLiteral("OborotId"), IDValue(OborotId())}, {QStringLiteral("TmcDetailId"), IDValue(GetID())}});
    double left = 0;
    if (HasRows(rest.get())) {
        rest->First();
        left = rest->FieldByName(QStringLiteral("Kol"))->AsFloat();
    }
    // With 3 left in the lot, a request for -5 is cut to -3. When the query returns no row,
    // nothing counts as left and the quantity becomes 0.
    if (left + m_kol < 0)
        m_kol = -left;
}

void TpdTmcDocDetail::SetKol(double value)
{
    if (!SetSignedField(m_kol, value) || !IsIdle())
        return;
    // The limit needs the sign already applied, since it looks only at negative quantities, and
    // the sums must be computed last, from the quantity finally kept.
    LimitKolByLot();
    SetKolRounded();
    RecalcSums(tcKol);
}

void TpdTmcDocDetail::SetPCost(double value)
{
    if (SetFloatValue(m_pcost, value))
        RecalcSums(tcPCost);
}

void TpdTmcDocDetail::SetPsum(double value)
{
    if (!SetSignedField(m_psum, value))
        return;
    // Also while a stored line is read: the price is not a column of its own.
    if (m_kol != 0)
        StorePCost(m_psum / m_kol);
    RecalcSums(tcPsum);
}

void TpdTmcDocDetail::SetRateNDS(double value)
{
    if (SetFloatValue(m_rateNds, value) && IsIdle())
        RecalcSums(tcRateNDS);
}

void TpdTmcDocDetail::SetPSumNDS(double value)
{
    if (SetSignedField(m_psumNds, value) && IsIdle())
        RecalcSums(tcPSumNDS);
}

void TpdTmcDocDetail::SetPSumTotal(double value)
{
    if (SetSignedField(m_psumTotal, value))
        RecalcSums(tcPSumTotal);
}

void TpdTmcDocDetail::SetPercentWear(int value)
{
    // Wear of 20 percent on a sum of 500 gives 100. RecalcSums leaves the wear alone, so a later
    // change of the sum does not update it.
    if (SetIntegerValue(m_percentWear, value))
        SetPWear(value * m_psum / 100);
}

double TpdTmcDocDetail::Cost()
{
    return m_kol == 0 ? 0 : RoundCurrency(m_psum / m_kol);
}

void TpdTmcDocDetail::CostFromSum(int change)
{
    // The sum stays and the price follows: 100 for 4 pieces gives 25. With no quantity the price
    // is kept, and only a change of the quantity itself sets the sum to 0.
    if (m_kol != 0)
        StorePCost(m_psum / m_kol);
    else if (change == tcKol)
        StorePsum(0);
}

void TpdTmcDocDetail::RateFromSums()
{
    // A sum of 100 and a total of 120 give a rate of 20. A zero sum would divide by zero, so the
    // rate is then left as it was.
    if (m_psum != 0)
        StoreRateNDS((m_psumTotal - m_psum) * 100 / m_psum);
}

void TpdTmcDocDetail::RecalcSums(int change)
{
    if (!IsIdle())
        return;
    // A total still at 0 is first filled from the sum and VAT, so that the modes working back from
    // the total have something to start from.
    if (change != tcPSumTotal && m_psumTotal == 0)
        TotalFromParts();
    if (m_recalcing)
        return;
    // The flag makes a nested call return at once while the amounts are being stored, so one edit
    // leads to one calculation.
    TFlagGuard recalcing(m_recalcing);
    const int mode = m_redirect;
    switch (change) {
    case tcKol:
        if (mode == trDirect) {
            StorePsum(RoundCurrency(m_kol * m_pcost));
            TotalFromParts();
        } else {
            CostFromSum(change);
        }
        break;
    case tcPCost:
        if (mode == trDirect) {
            // In direct mode a price without a quantity stands for the whole sum: price 40 gives
            // 120 for 3 pieces, and 40 when the quantity is 0.
            StorePsum(RoundCurrency(m_kol != 0 ? m_kol * m_pcost : m_pcost));
            TotalFromParts();
        } else {
            StorePsum(RoundCurrency(m_kol * m_pcost));
            NdsFromSum();
            TotalFromParts();
        }
        break;
    case tcPsum:
        if (mode == trDirect) {
            TotalFromParts();
            RateFromSums();
        } else {
            // In both other modes the sum leads: 100 for 4 pieces at rate 20 gives price 25, VAT
            // 20 and total 120.
            CostFromSum(change);
            NdsFromSum();
            TotalFromParts();
        }
        break;
    case tcRateNDS:
        if (mode == trDirect) {
            NdsFromTotal();
            TotalFromParts();
            CostFromSum(change);
        } else if (mode == trFromSum) {
            NdsFromSum();
            TotalFromParts();
        } else {
            // The total stays and the VAT is taken out of it: 120 at rate 20 gives 120 - 120 x 100
            // / 120 = 20, leaving a sum of 100.
            NdsFromTotal();
            StorePsum(m_psumTotal - m_psumNds);
        }
        break;
    case tcPSumNDS:
        if (mode == trDirect) {
            TotalFromParts();
            RateFromSums();
        } else if (mode == trFromSum) {
            TotalFromParts();
        } else {
            // The total is fixed here, so an edited VAT changes the sum: total 120 with VAT 20
            // leaves 100, and the price is that sum divided by the quantity.
            StorePsum(m_psumTotal - m_psumNds);
            CostFromSum(change);
        }
        break;
    case tcPSumTotal:
        if (mode == trFromSum) {
            NdsFromSum();
            StorePsum(m_psumTotal - m_psumNds);
            CostFromSum(change);
        } else if (mode == trFromTotal) {
            NdsFromTotal();
            CostFromSum(change);
            StorePsum(m_psumTotal - m_psumNds);
        }
        break;
    default: break;
    }
}

void TpdTmcDocDetail::SetTmcId(TObjectID value)
{
    if (SetRefIDValue(SyncRefID(m_tmcId, m_tmc), m_tmc, value) && IsIdle() && BalanceArticleID().isNull() &&
        !value.isNull() && !Tmc()->BalanceArticleID().isNull())
        SetBalanceArticleID(Tmc()->BalanceArticleID());
}

void TpdTmcDocDetail::SetTmcTechKartDocID(TObjectID value)
{
    if (SetRefIDValue(SyncRefID(m_cardId, m_card), m_card, value) && IsIdle() && !value.isNull())
        SetTmcId(TmcTechKartDoc()->TmcId());
}

void TpdTmcDocDetail::SetOpl(TDateTime value)
{
    if (!SetDateTimeValue(m_opl, value) || !IsIdle())
        return;
    TpdTmcDoc *doc = TmcDoc();
    if (!doc || !doc->HasID())
        return;
    TpdFlowLineDatNumList *lines = doc->GetLines();
    for (int i = 0; i < lines->GetCount(); ++i) {
        auto *line = static_cast<TpdTmcDocDetail *>(lines->GetItem(i));
        // The document's list may hold another copy of this line with the old date, so the new
        // date is used for it. One unpaid line is enough to leave the document's payment date
        // alone.
        const TDateTime paid = line->GetID() == GetID() ? m_opl : line->Opl();
        if (paid.value() <= 0)
            return;
    }
    // The line itself is written first: the query reads the stored dates.
    if (HasID())
        Save();
    doc->UpdateOplFromLines();
    doc->SetModified(true);
}

QString TpdTmcDocDetail::TmcFullName()
{
    if (TmcId().isNull())
        return QString();
    TpdTmc *tmc = Tmc();
    if (!tmc->ParentId().isNull())
        return tmc->ParentName() + QStringLiteral(". ") + tmc->Name();
    return tmc->Name();
}

void TpdTmcDocDetail::DeleteChildLines()
{
    if (!HasID())
        return;
    TFWPtr<TpdTmcDocDetailList> children(TPDList::CreateByFilter<TpdTmcDocDetailList>(
        GetSession(), QStringLiteral("tmc_doc_detail_id_id = ") + IDToStr(GetID()), &TpdTmcDocDetail::Class()));
    for (int i = 0; i < children->GetCount(); ++i)
        children->Item(i)->Delete();
}

void TpdTmcDocDetail::Delete()
{
    TSaveScope scope(SessionOrNull());
    DeleteChildLines();
    if (!OborotId().isNull()) {
        TpdTmcOborot *lot = Oborot();
        if (lot->HasID()) {
            // The line's signed amounts are taken out of the lot: a receipt of 4 lowers a lot of
            // 10 to 6, while deleting a consumption of -3 gives 3 back.
            lot->SetKol(lot->Kol() - m_kol);
            lot->SetPsum(lot->Psum() - m_psum);
            lot->SetPsumNde(lot->PsumNde() - PsumNde());
            lot->Save();
        }
    }
    TpdFlowLineCur::Delete();
    // The line is deleted before its lot, which it refers to. The virtual call does nothing for
    // issue lines, so the lot they consumed survives.
    DeleteOborot();
    scope.Done();
}

void TpdTmcDocDetail::DeleteOborot()
{
    if (OborotId().isNull())
        return;
    const auto used =
        RunTmcQuery(GetSession(), TpdTmcDocDetail::Class(), QStringLiteral("CheckDeleteLine"),
                    {{QStringLiteral("ID"), IDValue(GetID())}, {QStringLiteral("OborotId"), IDValue(OborotId())}});
    if (HasRows(used.get()))
        return;
    TFWPtr<TpdTmcOborot> lot(TPDObject::CreateById<TpdTmcOborot>(GetSession(), OborotId()));
    if (lot->HasID())
        lot->Delete();
}

TpdTmcDocDetailList *TpdTmcDocDetailList::CreateByDoc(TFWObject *owner, TObjectID docId, bool allLines,
                                                      const TPDClass &lineClass)
{
    return CreateListFromMapper<IdmTmcDocDetail, TpdTmcDocDetailList>(
        owner, &lineClass, [&](IdmTmcDocDetail *dm) { dm->SelectByDocLines(docId, allLines); });
}

namespace {

template<class Field>
double SumOf(TpdTmcDocDetailList *list, Field field)
{
    // The amounts are added with their signs and without rounding; an empty list gives 0.
    double sum = 0;
    for (int i = 0; i < list->GetCount(); ++i)
        sum += (list->Item(i)->*field)();
    return sum;
}

} // namespace

double TpdTmcDocDetailList::SumPsum()
{
    return SumOf(this, &TpdTmcDocDetail::Psum);
}

double TpdTmcDocDetailList::SumPWear()
{
    return SumOf(this, &TpdTmcDocDetail::PWear);
}

double TpdTmcDocDetailList::SumPSumNDS()
{
    return SumOf(this, &TpdTmcDocDetail::PSumNDS);
}

double TpdTmcDocDetailList::SumPSumTotal()
{
    return SumOf(this, &TpdTmcDocDetail::PSumTotal);
}

// --- issue lines ---

double TpdTmcDocOutDetail::PSumMinus() const
{
    // An issue stores its sum as negative, and this shows it without the sign: -500 for -5 pieces
    // reads as 500.
    return Kol() != 0 ? std::fabs(Psum()) : Psum();
}

void TpdTmcDocOutDetail::SetPSumMinus(double value)
{
    if (IsIdle())
        SetPsum(value);
}

void TpdTmcDocOutDetail::RecalcSums(int change)
{
    if (change != tcKol) {
        TpdTmcDocDetail::RecalcSums(change);
        return;
    }
    // In every mode the price stays and the sum follows the quantity: -3 at 40 gives -120. The
    // base class would, outside direct mode, keep the sum and change the price instead.
    if (IsIdle())
        StorePsum(RoundCurrency(Kol() * PCost()));
}

void RegisterTmcDocs()
{
    RegisterTmcOborot();
    RegisterTmcDocMappers();
}

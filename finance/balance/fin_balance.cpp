/*
 * Works with ledger rows that book a sum on two accounts, the sr side read as debit and the ob
 * side as credit, and reads, filters and totals them in fin_balance. TpdBalance derives names,
 * document texts and signed sums from its references, while TpdBalanceExt adds values that just
 * some selects return. The list functions choose a select of TSQLBalance, whose ReadFields then
 * fills the rows. The sums for the current account need that account set first, as CreateForReport
 * does. RegisterBalanceBooks ties both row classes to the one mapper and registers the table's
 * script.
 */
#include "balance/fin_balance.h"

#include "db/db_dialect.h"
#include "db/db_schema.h"
#include "finance_schema.h"
#include "fw_ptr.h"

#include <utility>

namespace {

// The identifiers of a list text, as numbers: never the text itself.
QStringList IDsOf(const QString &idList)
{
    // The normalized text is in parentheses, so mid drops the first and last character: "(1,2)"
    // becomes "1,2" and then the two strings "1" and "2". Skipping empty parts makes "()" an empty
    // list instead of a list with one empty string.
    const QString normal = NormalizedIDList(idList);
    return normal.mid(1, normal.size() - 2).split(QLatin1Char(','), Qt::SkipEmptyParts);
}

// A list text that is not blank, made of numbers, for " in " + it.
QString ListOrEmpty(const QString &idList)
{
    // The blank test comes first so that callers can tell "no filter" from a list and leave the
    // whole condition out.
    return idList.trimmed().isEmpty() ? QString() : NormalizedIDList(idList);
}

QString NumberText(const QVariant &value)
{
    if (!value.isValid() || value.isNull())
        return QString();
    bool ok = false;
    const double number = value.toDouble(&ok);
    return ok ? QString::number(number, 'g', 15) : value.toString();
}

// " and " + the column "in" the list, empty for a blank list.
QString AndIn(const QString &column, const QString &idList)
{
    // For org_id and "3,4" the result is " and org_id in (3,4)". It starts with "and", so it can
    // only follow a where that already has a condition.
    const QString ids = ListOrEmpty(idList);
    return ids.isEmpty() ? QString() : QStringLiteral(" and ") + column + QStringLiteral(" in ") + ids;
}

// " and " either account of the row in the list, empty for a blank list.
QString AndAccountsIn(const QString &idList)
{
    // The parentheses around the "or" keep it one condition when more text is joined to it by
    // "and". The column names need the alias fb, which DocDataSelect provides.
    const QString ids = ListOrEmpty(idList);
    return ids.isEmpty() ? QString()
                         : QStringLiteral(" and (fb.balance_article_sr_id in ") + ids +
                               QStringLiteral(" or fb.balance_article_ob_id in ") + ids + QLatin1Char(')');
}

TDateTime DateOf(const QVariant &value)
{
    // An invalid value, as PrimaryDocValue returns without a document line, ends up as an empty
    // date.
    if (value.canConvert<TDateTime>())
        return value.value<TDateTime>();
    return TDateTime();
}

TContractTextSource &ContractTextSource()
{
    // One source serves the whole process. As a local static it is built at first use, so it can
    // be set before other static objects of the program are ready.
    static TContractTextSource source;
    return source;
}

} // namespace

TContractTextSource SetContractTextSource(TContractTextSource source)
{
    // The previous source is handed back, so a caller can put it in place for a while and restore
    // the old one afterwards. Setting an empty source brings back the reading of contract
    // properties in ContractText.
    return std::exchange(ContractTextSource(), std::move(source));
}

QString ContractTextName(TContractText text)
{
    // The texts double as property names: ContractText reads the contract's property of that name,
    // so a change here must be matched there. A new enumerator needs its own case, or it falls
    // through to the empty text below.
    switch (text) {
    case TContractText::ContractInfo: return QStringLiteral("ContractInfo");
    case TContractText::EnclosureOnlyInfo: return QStringLiteral("EnclosureOnlyInfo");
    case TContractText::GetInfoText: return QStringLiteral("GetInfoText");
    case TContractText::GetParentNumberInfo: return QStringLiteral("GetParentNumberInfo");
    case TContractText::GetParentInfoText: return QStringLiteral("GetParentInfoText");
    case TContractText::ContractName: return QStringLiteral("ContractName");
    case TContractText::ContractEnclosureName: return QStringLiteral("ContractEnclosureName");
    }
    return QString();
}

// --- TpdBalance ---

TPDObject *TpdBalance::ObjectOfClass(const char *className, TPDObject *&ref, TObjectID id)
{
    // The class is looked up by name at run time, so this code needs no header of the contract or
    // document classes. While no class of that name is registered the result is null, which
    // callers have to expect.
    const TPDClass *pdClass = FindPDClass(QString::fromLatin1(className));
    return pdClass ? GetRefObject(*pdClass, ref, id) : nullptr;
}

TPDObject *TpdBalance::PrimaryDocDetail()
{
    return ObjectOfClass("TpdPrimaryDocDetail", m_primaryDocDetail, m_primaryDocDetailId);
}

TPDObject *TpdBalance::Contract()
{
    return ObjectOfClass("TpdContract", m_contract, m_contractId);
}

TPDObject *TpdBalance::Enclosure()
{
    // An enclosure is an object of the same class as a contract; just its reference and identifier
    // are separate.
    return ObjectOfClass("TpdContract", m_enclosure, m_enclosureId);
}

QString TpdBalance::ContractText(TObjectID contractId, TContractText text)
{
    // Callers pass an identifier without checking it; a null one ends here with an empty text,
    // before the source is asked.
    if (contractId.isNull())
        return QString();
    // A source that is set takes precedence and its answer is final, even if it is empty; the
    // contract object is then not loaded at all.
    if (const TContractTextSource &source = ContractTextSource())
        return source(GetSession(), contractId, text);
    // Only this row's own enclosure or contract can answer here. The comparison of identifiers
    // below keeps a text of the wrong contract from being returned when contractId is neither of
    // the two.
    TPDObject *contract = contractId == m_enclosureId ? Enclosure() : Contract();
    if (!contract || contract->GetID() != contractId)
        return QString();
    return GetPropValueByPath(contract, ContractTextName(text)).toString();
}

// Reads a property of the document through the row's document line. Without a line, or with one
// that has no identifier, the result is an invalid value, which callers can tell from an empty
// property by isValid.
QVariant TpdBalance::PrimaryDocValue(const QString &property)
{
    TPDObject *line = PrimaryDocDetail();
    if (!line || !line->HasID())
        return QVariant();
    return GetPropValueByPath(line, QStringLiteral("PrimaryDoc.") + property);
}

// Gives the sum if the current account is on the debit side of the row, otherwise 0. An account
// whose TypeBal is 2 gets the opposite sign: 100 becomes -100. CurrentCredit mirrors this for the
// credit side, where TypeBal 1 turns the sign.
double TpdBalance::CurrentDebit(double sum)
{
    if (m_currentId.isNull() || m_srId != m_currentId)
        return 0;
    return CurrentArticle()->TypeBal() == 2 ? -sum : sum;
}

double TpdBalance::CurrentCredit(double sum)
{
    if (m_currentId.isNull() || m_obId != m_currentId)
        return 0;
    return CurrentArticle()->TypeBal() == 1 ? -sum : sum;
}

double TpdBalance::CurrentPsum() const
{
    if (m_currentId.isNull())
        return 0;
    // The debit side is tested first, so a row with the same account on both sides gives its debit
    // sum. An account on neither side gives 0.
    if (m_srId == m_currentId)
        return m_psumSr;
    return m_obId == m_currentId ? m_psumOb : 0;
}

double TpdBalance::CurrentPsumNDE() const
{
    if (m_currentId.isNull())
        return 0;
    if (m_srId == m_currentId)
        return m_psumSrNde;
    return m_obId == m_currentId ? m_psumObNde : 0;
}

TObjectID TpdBalance::BalanceArticleCorID() const
{
    // The other account of the row, seen from the current one. With 10 on debit and 20 on credit,
    // current account 20 gives 10 and current account 10 gives 20. Without a current account the
    // credit side is returned.
    return !m_currentId.isNull() && m_obId == m_currentId ? m_srId : m_obId;
}

TpdBalanceArticle *TpdBalance::BalanceArticleCor()
{
    return !m_currentId.isNull() && m_obId == m_currentId ? BalanceArticleSr() : BalanceArticleOb();
}

// The debit account decides as soon as there is one, and the credit argument is then ignored. A
// debit of 100 becomes -100 on a passive account and stays 100 on others. With a credit account
// alone, 100 becomes -100 on an active account. With neither account the credit comes back
// unchanged.
double TpdBalance::SignedSum(double debit, double credit)
{
    if (!m_srId.isNull())
        return BalanceArticleSr()->TypeBalArt() == TTypeBalanceArticle::tbaPassive ? -debit : debit;
    if (!m_obId.isNull() && BalanceArticleOb()->TypeBalArt() == TTypeBalanceArticle::tbaActive)
        return -credit;
    return credit;
}

QString TpdBalance::TypeBalNameSr()
{
    // The identifier is tested before the object is fetched, so a row without this account gives
    // an empty name and no null object is used. The name functions below follow the same pattern.
    return m_srId.isNull() ? QString() : BalanceArticleSr()->TypeBalName();
}

QString TpdBalance::TypeBalNameOb()
{
    return m_obId.isNull() ? QString() : BalanceArticleOb()->TypeBalName();
}

QString TpdBalance::BalanceArticleSrName()
{
    return m_srId.isNull() ? QString() : BalanceArticleSr()->ShortName();
}

QString TpdBalance::BalanceArticleObName()
{
    return m_obId.isNull() ? QString() : BalanceArticleOb()->ShortName();
}

QString TpdBalance::CurrencyKod()
{
    return m_currencyId.isNull() ? QString() : Currency()->Kod();
}

QString TpdBalance::OrgName()
{
    return m_orgId.isNull() ? QString() : Org()->Name();
}

QString TpdBalance::BalanceSettingName()
{
    return m_settingId.isNull() ? QString() : BalanceSetting()->Name();
}

QString TpdBalance::FinArticleShortName()
{
    return m_finArticleId.isNull() ? QString() : FinArticle()->ShortName();
}

QString TpdBalance::FlowProcessName()
{
    return PrimaryDocValue(QStringLiteral("FlowProcessName")).toString();
}

QString TpdBalance::PrimaryDocInfo()
{
    const QVariant num = PrimaryDocValue(QStringLiteral("Num"));
    // An invalid number is the sign that there is no document, and the text is then empty instead
    // of a bare "№".
    if (!num.isValid())
        return QString();
    return QStringLiteral("№ ") + NumberText(num) + QStringLiteral(" от ") +
           DateTimeToStr(DateOf(PrimaryDocValue(QStringLiteral("Dat"))));
}

TObjectID TpdBalance::PrimaryDocDetaiFinArticleID()
{
    TPDObject *line = PrimaryDocDetail();
    if (!line || !line->HasID())
        return TObjectID();
    // The article of the document line, which is a separate value from the row's own FinArticleID;
    // the two may differ.
    return IDFromValue(GetPropValueByPath(line, QStringLiteral("FinArticleID")));
}

// For an appendix the contract texts are those of its parent contract.
QString TpdBalance::ContractInfo()
{
    if (!m_enclosureId.isNull())
        return ContractText(m_enclosureId, TContractText::GetParentNumberInfo);
    return ContractText(m_contractId, TContractText::ContractInfo);
}

QString TpdBalance::EnclosureInfo()
{
    // No test is needed for a row without an enclosure, since ContractText answers a null
    // identifier with an empty text.
    return ContractText(m_enclosureId, TContractText::EnclosureOnlyInfo);
}

QString TpdBalance::ContractInfoReport()
{
    if (!m_enclosureId.isNull())
        return ContractText(m_enclosureId, TContractText::GetParentInfoText);
    return ContractText(m_contractId, TContractText::GetInfoText);
}

QString TpdBalance::EnclosureInfoReport()
{
    return ContractText(m_enclosureId, TContractText::GetInfoText);
}

// --- TpdBalanceExt ---

TDateTime TpdBalanceExt::DatDoc()
{
    return DateOf(PrimaryDocValue(QStringLiteral("Dat")));
}

TDateTime TpdBalanceExt::DatRegDoc()
{
    return DateOf(PrimaryDocValue(QStringLiteral("DatReg")));
}

QString TpdBalanceExt::NumDoc()
{
    return NumberText(PrimaryDocValue(QStringLiteral("Num")));
}

QString TpdBalanceExt::PrimaryDocInfoForReport2()
{
    // Registration date and document date are both shown, with the number between date and date.
    // The fixed "№" stays even if the row has no document, unlike in PrimaryDocInfo.
    return DateToStr(DatDoc()) + QStringLiteral(" № ") + NumDoc() + QLatin1Char(' ') + DateToStr(DatRegDoc());
}

QString TpdBalanceExt::BalanceArticleName()
{
    return m_accountId.isNull() ? QString() : BalanceArticle()->ShortName();
}

QString TpdBalanceExt::ProcessInName()
{
    return m_processId.isNull() ? QString() : FlowProcessIn()->Name();
}

// --- TpdBalanceList ---

TpdBalanceList *TpdBalanceList::CreateByDetails(TFWObject *owner, const QString &idList, const TPDClass *pdClass)
{
    // Without a class the rows are plain TpdBalance; a caller that needs the extra fields passes
    // TpdBalanceExt.
    const TPDClass *itemClass = pdClass ? pdClass : &TpdBalance::Class();
    QStringList ids = IDsOf(idList);
    // An empty list still has to give a valid "in" condition, so it becomes the single identifier
    // 0. It also makes the loop below run once.
    if (ids.isEmpty())
        ids << QStringLiteral("0");
    return CreateFilledList<TpdBalanceList>(owner, [&](TpdBalanceList *list) {
        list->LoadItems(itemClass, nullptr);
        IDMInterface *dm = list->GetDMInterface(itemClass);
        // Both pointers lead to the same mapper: own offers the ledger selects, dm steps through
        // the rows. A class whose mapper lacks IDMBalance is refused by the exception before a
        // query is opened.
        auto *own = dynamic_cast<IDMBalance *>(dm);
        if (!own)
            throw Exception(QStringLiteral("Interface not supported"));
        // The identifiers go out in portions of at most MaxInListValues to keep each "in" list
        // within the limit. Two full portions and one more identifier take three queries, and mid
        // returns the short rest by itself.
        for (qsizetype from = 0; from < ids.size(); from += MaxInListValues) {
            own->SelectByDetails(ids.mid(from, MaxInListValues).join(QLatin1Char(',')));
            // The rows of one portion are read to the end before the next select, because that
            // select uses the same mapper. New objects are created with the list as their owner.
            while (dm->NotEof())
                dm->FetchObject(itemClass->Create(list));
        }
    });
}

TpdBalanceList *TpdBalanceList::CreateForReport(TFWObject *owner, const QString &condition,
                                                const QString &finArticleList, const QString &orgList,
                                                TObjectID currencyId, TObjectID accountId, TDateTime dateTo,
                                                TDateTime dateFrom, const TPDClass *pdClass)
{
    TpdBalanceList *list = CreateListFromMapper<IDMBalance, TpdBalanceList>(
        owner, pdClass ? pdClass : &TpdBalance::Class(), [&](IDMBalance *dm) {
            dm->SelectForAccount(condition, finArticleList, orgList, currencyId, accountId, dateTo, dateFrom);
        });
    for (int i = 0; i < list->GetCount(); ++i) {
        TpdBalance *row = list->Item(i);
        // The current account is a point of view for the report and no change of the data. The
        // flag is put back afterwards so that setting it does not mark freshly loaded rows as
        // modified.
        const bool modified = row->GetModified();
        row->SetCurrentArticleID(accountId);
        row->SetModified(modified);
    }
    return list;
}

// --- TSQLBalance ---

void TSQLBalance::ReadFields(TPDObject *object)
{
    // The cast holds for both registered classes, as TpdBalanceExt is handled here as a TpdBalance
    // as well.
    auto *row = static_cast<TpdBalance *>(object);
    row->SetPrimaryDocArticleID(ReadID(QStringLiteral("primary_doc_article_id")));
    row->SetPrimaryDocDetailID(ReadID(QStringLiteral("primary_doc_detail_id")));
    row->SetBalanceArticleSrID(ReadID(QStringLiteral("balance_article_sr_id")));
    row->SetBalanceArticleObID(ReadID(QStringLiteral("balance_article_ob_id")));
    row->SetBalanceSettingID(ReadID(QStringLiteral("balance_setting_id")));
    row->SetCurrencyID(ReadID(QStringLiteral("currency_id")));
    row->SetOrgID(ReadID(QStringLiteral("org_id")));
    row->SetContractID(ReadID(QStringLiteral("contract_id")));
    row->SetEnclosureID(ReadID(QStringLiteral("enclosure_id")));
    row->SetFinArticleID(ReadID(QStringLiteral("fin_article_id")));
    row->SetFinAnaliticaId(ReadID(QStringLiteral("fin_analitica_id")));
    row->SetMolID(ReadID(QStringLiteral("mol_id")));
    row->SetDat(ReadDateTime(QStringLiteral("dat")));
    row->SetKurs(ReadFloat(QStringLiteral("kurs")));
    row->SetPSumSr(ReadFloat(QStringLiteral("psum_sr")));
    row->SetPSumOb(ReadFloat(QStringLiteral("psum_ob")));
    row->SetPSumSrNde(ReadFloat(QStringLiteral("psum_sr_nde")));
    row->SetPSumObNde(ReadFloat(QStringLiteral("psum_ob_nde")));
    row->SetDocInfo(ReadString(QStringLiteral("doc_info")));
    row->SetDocProcess(ReadString(QStringLiteral("doc_process")));
    row->SetOwner(ReadString(QStringLiteral("owner")));
    row->SetChangeTime(ReadDateTime(QStringLiteral("changetime")));

    auto *ext = dynamic_cast<TpdBalanceExt *>(object);
    TSQLQuery *result = ReadingQuery();
    // Plain rows are complete at this point. The extra fields also need the running query, since
    // it alone knows which columns came back.
    if (!ext || !result)
        return;
    const auto has = [result](const char *column) { return result->HasColumn(QString::fromLatin1(column)); };
    // The table fin_balance has none of the five columns tested from here on; they exist only
    // where a select supplies them, as DocDataSelect does with flow_process_in_id. A field whose
    // column is absent keeps its value.
    if (has("priznak"))
        ext->SetPriznak(ReadInteger(QStringLiteral("priznak")));
    if (has("balance_article_id"))
        ext->SetBalanceArticleID(ReadID(QStringLiteral("balance_article_id")));
    if (has("flow_process_in_id"))
        ext->SetFlowProcessInID(ReadID(QStringLiteral("flow_process_in_id")));
    if (has("sum_debet_beg"))
        ext->SetSumDebetBeg(ReadFloat(QStringLiteral("sum_debet_beg")));
    if (has("sum_kredit_beg"))
        ext->SetSumKreditBeg(ReadFloat(QStringLiteral("sum_kredit_beg")));
}

void TSQLBalance::WriteFields(TPDObject *object)
{
    // Writes the stored columns alone. What TpdBalanceExt adds is not saved, even if such an
    // object is passed in.
    auto *row = static_cast<TpdBalance *>(object);
    WriteID(QStringLiteral("primary_doc_article_id"), row->PrimaryDocArticleID());
    WriteID(QStringLiteral("primary_doc_detail_id"), row->PrimaryDocDetailID());
    WriteID(QStringLiteral("balance_article_sr_id"), row->BalanceArticleSrID());
    WriteID(QStringLiteral("balance_article_ob_id"), row->BalanceArticleObID());
    WriteID(QStringLiteral("balance_setting_id"), row->BalanceSettingID());
    WriteID(QStringLiteral("currency_id"), row->CurrencyID());
    WriteID(QStringLiteral("org_id"), row->OrgID());
    WriteID(QStringLiteral("contract_id"), row->ContractID());
    WriteID(QStringLiteral("enclosure_id"), row->EnclosureID());
    WriteID(QStringLiteral("fin_article_id"), row->FinArticleID());
    WriteID(QStringLiteral("fin_analitica_id"), row->FinAnaliticaId());
    WriteID(QStringLiteral("mol_id"), row->MolID());
    WriteDateTime(QStringLiteral("dat"), row->Dat());
    WriteFloat(QStringLiteral("kurs"), row->Kurs());
    WriteFloat(QStringLiteral("psum_sr"), row->PSumSr());
    WriteFloat(QStringLiteral("psum_ob"), row->PSumOb());
    WriteFloat(QStringLiteral("psum_sr_nde"), row->PSumSrNde());
    WriteFloat(QStringLiteral("psum_ob_nde"), row->PSumObNde());
    WriteString(QStringLiteral("doc_info"), row->DocInfo());
    WriteString(QStringLiteral("doc_process"), row->DocProcess());
    WriteString(QStringLiteral("owner"), row->GetOwner());
    WriteDateTime(QStringLiteral("changetime"), row->GetChangeTime());
}

QString TSQLBalance::Quoted(TDateTime date)
{
    // Dates become part of the SQL text as quoted literals, so their format has to come from the
    // session, which knows what its database reads.
    return QLatin1Char('\'') + Session()->DateToStrSession(date) + QLatin1Char('\'');
}

void TSQLBalance::SelectByDetails(const QString &idList)
{
    // The list is not split here. A longer one than MaxInListValues should go through
    // CreateByDetails, which calls this once per portion.
    OpenSelect(this, GetSelectAllSQL() + QStringLiteral(" where primary_doc_detail_id in ") + NormalizedIDList(idList),
               {});
}

void TSQLBalance::SelectForAccount(const QString &condition, const QString &finArticleList, const QString &orgList,
                                   TObjectID currencyId, TObjectID accountId, TDateTime dateTo, TDateTime dateFrom)
{
    QString sql = GetSelectAllSQL() + QStringLiteral(" where dat >= ") + Quoted(dateFrom) +
                  QStringLiteral(" and dat <= ") + Quoted(dateTo);
    if (!currencyId.isNull())
        sql += QStringLiteral(" and currency_id = ") + IDToStr(currencyId);
    sql += AndIn(QStringLiteral("org_id"), orgList) + AndIn(QStringLiteral("fin_article_id"), finArticleList);
    const QString account = IDToStr(accountId);
    // The account may stand on either side, hence the "or" in its own parentheses. The text ends
    // in "and", so a blank condition is replaced by one that is true for each row; otherwise the
    // statement would end in the middle.
    sql += QStringLiteral(" and (balance_article_ob_id = ") + account + QStringLiteral(" or balance_article_sr_id = ") +
           account + QStringLiteral(") and ") +
           (condition.trimmed().isEmpty() ? QStringLiteral(" ( 0 = 0 ) ") : condition);
    OpenSelect(this, sql, {});
}

void TSQLBalance::SelectByPrimaryDoc(TObjectID primaryDocId)
{
    // Finds the ledger rows through the lines of the document, as fin_balance stores the line and
    // not the document. The subquery cannot multiply rows the way a join might.
    OpenSelect(this,
               GetSelectAllSQL() + QStringLiteral(" where primary_doc_detail_id in (select d.primary_doc_detail_id "
                                                  "from fin_primary_doc_detail d where d.primary_doc_id = :doc)"),
               {{QStringLiteral("doc"), IDValue(primaryDocId)}});
}

void TSQLBalance::SelectBySourceDoc(TObjectID docId)
{
    // Goes one step further than SelectByPrimaryDoc: docId is the doc_id kept in the primary
    // document, so rows of several primary documents can come back.
    OpenSelect(this,
               GetSelectAllSQL() + QStringLiteral(" where primary_doc_detail_id in (select d.primary_doc_detail_id "
                                                  "from fin_primary_doc_detail d join fin_primary_doc p on "
                                                  "p.primary_doc_id = d.primary_doc_id where p.doc_id = :doc)"),
               {{QStringLiteral("doc"), IDValue(docId)}});
}

void TSQLBalance::SelectByPeriod(TDateTime dateFrom, TDateTime dateTo)
{
    QStringList parts;
    // Each bound is optional and an empty date leaves it open. With both empty there is no where
    // at all and the whole table is read.
    if (!dateFrom.isEmpty())
        parts << QStringLiteral("dat >=") + Quoted(dateFrom);
    if (!dateTo.isEmpty())
        parts << QStringLiteral("dat <= ") + Quoted(dateTo);
    OpenSelect(this,
               GetSelectAllSQL() +
                   (parts.isEmpty() ? QString() : QStringLiteral(" where ") + parts.join(QStringLiteral(" and "))),
               {});
}

void TSQLBalance::SelectByPeriodAndAccounts(TDateTime dateFrom, TDateTime dateTo, const QString &accountList,
                                            const QString &condition)
{
    const QString accounts = ListOrEmpty(accountList);
    // Without accounts the choice falls to those listed in fin_connected_filter for one fixed
    // tree. Either way the text starts with " in ", so it fits behind both account columns below.
    const QString bound = accounts.isEmpty()
                              ? QStringLiteral(" in (select f.balance_article_id from fin_connected_filter f "
                                               "where f.num_tree = 12024)")
                              : QStringLiteral(" in ") + accounts;
    // The inner join leaves out rows that have no document line. Just the columns of a are
    // returned, but condition may also refer to the line as d.
    QString sql = QStringLiteral("select a.* from fin_balance a join fin_primary_doc_detail d on "
                                 "d.primary_doc_detail_id = a.primary_doc_detail_id where a.dat >= ") +
                  Quoted(dateFrom) + QStringLiteral(" and a.dat <= ") + Quoted(dateTo) +
                  QStringLiteral(" and (a.balance_article_sr_id") + bound +
                  QStringLiteral(" or a.balance_article_ob_id") + bound + QLatin1Char(')');
    // The condition is appended as it stands after " and ", so it must be a full expression
    // without a leading "and".
    if (!condition.trimmed().isEmpty())
        sql += QStringLiteral(" and ") + condition;
    OpenSelect(this, sql, {});
}

QString TSQLBalance::DocDataSelect(const TSQLDialect &dialect)
{
    // The constant 0 stands in for balance_id, so these rows do not carry the identifier of the
    // stored ledger row and serve for reading. The contract comes from the document and the
    // article from its line, not from the ledger row's own columns.
    const QString columns = QStringLiteral(
        "select 0 as balance_id, fb.org_id, pd.contract_id, fb.balance_article_sr_id, fb.balance_article_ob_id, "
        "0 as balance_article_id, pd.flow_process_in_id, pdd.fin_article_id, fb.currency_id, fb.dat, fb.psum_ob, "
        "fb.psum_sr, fb.primary_doc_detail_id");
    // Oracle gets its own join notation, where (+) marks the optional side. Both forms keep lines
    // without an article and both end inside a where, so callers can add " and ..." to either. A
    // change to one form must be made in the other too.
    if (dialect.GetKind() == TSQLDialect::Oracle)
        return columns +
               QStringLiteral(" from fin_balance fb, fin_primary_doc pd, fin_primary_doc_detail pdd, fin_article fa"
                              " where pdd.primary_doc_detail_id = fb.primary_doc_detail_id"
                              " and pd.primary_doc_id = pdd.primary_doc_id"
                              " and pdd.fin_article_id = fa.fin_article_id(+)");
    return columns +
           QStringLiteral(" from fin_balance fb"
                          " join fin_primary_doc_detail pdd on pdd.primary_doc_detail_id = fb.primary_doc_detail_id"
                          " join fin_primary_doc pd on pd.primary_doc_id = pdd.primary_doc_id"
                          " left outer join fin_article fa on fa.fin_article_id = pdd.fin_article_id"
                          " where 1 = 1");
}

void TSQLBalance::SelectWithDocData(const QString &condition, const QString &orgList, const QString &accountList,
                                    TObjectID currencyId, const QString &contractList)
{
    // The condition may use the aliases fb, pd, pdd and fa of DocDataSelect. The filters after it
    // are left out when blank or null.
    QString sql = DocDataSelect(Session()->Dialect()) + QStringLiteral(" and ") +
                  (condition.trimmed().isEmpty() ? QStringLiteral(" ( 0 = 0 ) ") : condition) +
                  AndIn(QStringLiteral("fb.org_id"), orgList) + AndAccountsIn(accountList);
    if (!currencyId.isNull())
        sql += QStringLiteral(" and fb.currency_id = ") + IDToStr(currencyId);
    OpenSelect(this, sql + AndIn(QStringLiteral("pd.contract_id"), contractList), {});
}

void TSQLBalance::SelectWithDocDataInPeriod(TDateTime dateFrom, TDateTime dateTo, TObjectID currencyId,
                                            const QString &orgList, const QString &accountList)
{
    // Both dates go into the text without a test for empty, so unlike in SelectByPeriod neither
    // bound can be left open.
    QString sql = DocDataSelect(Session()->Dialect()) + QStringLiteral(" and fb.dat >= ") + Quoted(dateFrom) +
                  QStringLiteral(" and fb.dat <= ") + Quoted(dateTo);
    if (!currencyId.isNull())
        sql += QStringLiteral(" and fb.currency_id = ") + IDToStr(currencyId);
    OpenSelect(this, sql + AndIn(QStringLiteral("fb.org_id"), orgList) + AndAccountsIn(accountList), {});
}

// Sums one side of an account over the rows strictly before the date. The date itself is excluded,
// while SelectForAccount begins with it, so an opening balance and the following period do not
// overlap.
void TSQLBalance::TotalBefore(const QString &column, const QString &accountColumn, TDateTime date, TObjectID accountId,
                              TObjectID currencyId, const QString &condition, double &sum, double &sumNde)
{
    // Both marks take the same column: psum_ob gives sum(psum_ob) and sum(psum_ob_nde). The arg
    // call applies to this literal alone, so a percent sign in the condition added later is left
    // untouched.
    QString sql = QStringLiteral("select sum(%1) s, sum(%1_nde) s_nde from fin_balance where dat < ").arg(column) +
                  Quoted(date) + QStringLiteral(" and ") + accountColumn + QStringLiteral(" = :account");
    QVariantMap values{{QStringLiteral("account"), IDValue(accountId)}};
    if (!currencyId.isNull()) {
        sql += QStringLiteral(" and currency_id = :currency");
        values.insert(QStringLiteral("currency"), IDValue(currencyId));
    }
    if (!condition.trimmed().isEmpty())
        sql += QStringLiteral(" and ") + condition;
    auto query = SelectApart(this, sql, values);
    // Both results are set before the early return, so the caller never sees its old values.
    sum = 0;
    sumNde = 0;
    if (query->IsEmpty())
        return;
    if (!currencyId.isNull())
        sum = query->RawValue(0).toDouble();
    sumNde = query->RawValue(1).toDouble();
}

void TSQLBalance::CreditTotalBefore(TDateTime date, TObjectID accountId, TObjectID currencyId, const QString &condition,
                                    double &sum, double &sumNde)
{
    // The sum column and the account column must be of the same side, here ob for credit;
    // DebitTotalBefore passes the sr pair.
    TotalBefore(QStringLiteral("psum_ob"), QStringLiteral("balance_article_ob_id"), date, accountId, currencyId,
                condition, sum, sumNde);
}

void TSQLBalance::DebitTotalBefore(TDateTime date, TObjectID accountId, TObjectID currencyId, const QString &condition,
                                   double &sum, double &sumNde)
{
    TotalBefore(QStringLiteral("psum_sr"), QStringLiteral("balance_article_sr_id"), date, accountId, currencyId,
                condition, sum, sumNde);
}

// --- registration ---

namespace {

// Contracts, money and primary documents come with later units: their
// columns have no foreign keys here.
void RegisterBalanceSchema()
{
    // The order number has to place this script after those that create the referenced tables,
    // such as fin_article and org, or the foreign keys fail. The two indexes serve the selects by
    // document line and by date.
    RegisterSchemaScript(QStringLiteral("finance.balance"), FinanceDocumentsOrder + 20, QStringLiteral(R"sql(
CREATE TABLE fin_balance (
  balance_id NUMERIC(18,0) NOT NULL,
  primary_doc_article_id NUMERIC(18,0),
  primary_doc_detail_id NUMERIC(18,0),
  balance_article_sr_id NUMERIC(18,0),
  balance_article_ob_id NUMERIC(18,0),
  balance_setting_id NUMERIC(18,0),
  currency_id NUMERIC(18,0),
  org_id NUMERIC(18,0),
  contract_id NUMERIC(18,0),
  enclosure_id NUMERIC(18,0),
  fin_article_id NUMERIC(18,0),
  fin_analitica_id NUMERIC(18,0),
  mol_id NUMERIC(18,0),
  dat TIMESTAMP,
  kurs NUMERIC(18,6),
  psum_sr NUMERIC(18,6),
  psum_ob NUMERIC(18,6),
  psum_sr_nde NUMERIC(18,6),
  psum_ob_nde NUMERIC(18,6),
  doc_info VARCHAR(250),
  doc_process VARCHAR(250),
  owner VARCHAR(32),
  changetime TIMESTAMP,
  PRIMARY KEY (balance_id));
ALTER TABLE fin_balance ADD FOREIGN KEY (primary_doc_article_id) REFERENCES fin_primary_doc_article;
ALTER TABLE fin_balance ADD FOREIGN KEY (balance_article_sr_id) REFERENCES fin_balance_article;
ALTER TABLE fin_balance ADD FOREIGN KEY (balance_article_ob_id) REFERENCES fin_balance_article;
ALTER TABLE fin_balance ADD FOREIGN KEY (balance_setting_id) REFERENCES fin_balance_setting;
ALTER TABLE fin_balance ADD FOREIGN KEY (currency_id) REFERENCES currency;
ALTER TABLE fin_balance ADD FOREIGN KEY (org_id) REFERENCES org;
ALTER TABLE fin_balance ADD FOREIGN KEY (fin_article_id) REFERENCES fin_article;
ALTER TABLE fin_balance ADD FOREIGN KEY (fin_analitica_id) REFERENCES fin_analitica;
CREATE INDEX fin_balance_detail ON fin_balance (primary_doc_detail_id);
CREATE INDEX fin_balance_dat ON fin_balance (dat);
)sql"));
}

} // namespace

void RegisterBalanceBooks()
{
    // The flag makes repeated calls harmless, so several callers may ask for the registration
    // without adding classes or the script twice.
    static bool registered = false;
    if (registered)
        return;
    registered = true;
    RegisterPDClass(TpdBalance::Class(), TpdBalance::GetClassCaption());
    RegisterPDClass(TpdBalanceExt::Class(), TpdBalance::GetClassCaption());
    TSQLObjectFactory::Instance()->RegisterClasses(TpdBalance::Class(), TSQLBalance::Class());
    // Both classes share TSQLBalance, which is why ReadFields has to find out which of them it was
    // given.
    TSQLObjectFactory::Instance()->RegisterClasses(TpdBalanceExt::Class(), TSQLBalance::Class());
    RegisterBalanceSchema();
}

#include "offset/fin_money_move.h"

#include "db/db_schema.h"
#include "finance_schema.h"
#include "moneydoc/fin_money_doc_dm.h"
#include "moneydoc/fin_money_doc_tree.h"
#include "shell_session.h"
#include "turnover/fin_money_conv.h"

bool TpdFinMoneyConvMol::CanReopen()
{
    CheckImportedReopen(this);
    return TpdFinMoneyDoc2::CanReopen();
}

void TpdFinMoneyConvMol::RecalcTotals()
{
    TpdFinMoneyDoc2::RecalcTotals();
    SetPsumDoc(-Psum());
}

double TpdFinMoneyConvMol::CalcCashRest()
{
    return IsIdle() ? QueryCashInKassa(this) : 0;
}

namespace {

struct TOffsetProcess
{
    int treeNum;
    const char *kod;
    const char *name;
    const char *pdClass;
    const char *card;
};

// Offsets go to "Денежные операции", conversions and moves to the cash
// journal "Движение наличных денежных средств".
constexpr TOffsetProcess OffsetProcesses[] = {
    {12085, "FIN_MD_VZ", "Взаимозачет", "TpdFinMoneyDoc2", "TFormFinMoneyDoc2VzDlg"},
    {12085, "FIN_MD_VZ_PREPAY", "Разноска авансов", "TpdFinMoneyDoc2", "TFormFinMoneyDoc2VzPrepayDlg"},
    {12085, "FIN_MD_VZ_TRANSFER", "Переброска денег между организациями", "TpdFinMoneyDoc2",
     "TFormFinMoneyDoc2VzTransferDlg"},
    {12059, "FIN_MD_CONV", "Конвертация", "TpdFinMoneyConv", "TFormFinMoneyConvDlg"},
    {12059, "FIN_MD_CONV_SALE", "Продажа валюты", "TpdFinMoneyConv", "TFormFinMoneyConvDlgOrg"},
    {12059, "FIN_MD_CONV_BUY", "Покупка валюты", "TpdFinMoneyConv2", "TFormFinMoneyConvDlgOrgIn"},
    {12059, "FIN_MD_MOVE_MOL", "Перемещение между кассирами", "TpdFinMoneyConvMol", "TFormFinMoneyMoveMolDlg"},
    {12059, "FIN_MD_MOVE_MOL_IN", "Перемещение между кассирами - поступление", "TpdFinMoneyConvMol",
     "TFormFinMoneyMoveMolDlgIn"},
};

// The identifiers of a new database are negative, derived from the node
// number and kept clear of the journals' own first processes.
QString OffsetProcessRows()
{
    QString sql;
    int index = 0;
    for (const TOffsetProcess &p : OffsetProcesses)
        sql +=
            JournalProcessSQL(-(qint64(p.treeNum) * 100 + 51 + index++), p.treeNum, p.kod, p.name, p.pdClass, p.card);
    return sql;
}

} // namespace

QStringList OffsetProcessCodes(int treeNum)
{
    QStringList codes;
    for (const TOffsetProcess &p : OffsetProcesses)
        if (p.treeNum == treeNum)
            codes << QString::fromLatin1(p.kod);
    return codes;
}

void RegisterOffsetDocuments()
{
    static bool registered = false;
    if (registered)
        return;
    registered = true;
    RegisterPDClass(TpdFinMoneyConvMol::Class(), TpdFinMoneyConvMol::GetClassCaption());
    TSQLObjectFactory::Instance()->RegisterClasses(TpdFinMoneyConvMol::Class(), TdmFinMoneyDoc2::Class());
    // After the journals' nodes, which the money documents seed at this order.
    RegisterSchemaScript(QStringLiteral("finance.offset.processes"), FinanceDocumentsDataOrder, OffsetProcessRows());
}

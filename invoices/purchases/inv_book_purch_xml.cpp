/*
 * Converts purchases books to the declaration XML and back. On export, a register entry's month
 * and number select the books, the document is built in memory and saved, and only then does the
 * register change state and the session commit. On import, the file's kind, payer, header and
 * month are checked before the transaction opens, so a refused file touches no table; the book is
 * then saved ahead of its lines, which need its ID. The separate and consolidated exports share
 * one routine and differ by a flag. The installed process picker is state shared by the whole
 * program, used when no process has the expected code.
 */
#include "purchases/inv_book_purch_xml.h"

#include "purchases/inv_book_purch_parse.h"

#include "findoc/fin_findoc.h"
#include "fw_ptr.h"
#include "model/flow_process.h"
#include "model/flow_registry.h"
#include "model/flow_ui.h"
#include "org/ref_org.h"
#include "script/shared_data.h"
#include "shell_session.h"
#include "shell_states.h"
#include "sql/sql_files.h"
#include "sql/sql_params.h"
#include "sql/sql_query.h"
#include "staff/ref_employes.h"
#include "xml/fw_xml.h"

#include <QDate>
#include <QFile>

#include <memory>

namespace bookxml {

constexpr int InfoIcon = 1;
constexpr int ErrorIcon = 3;
// The journal's node: the state a book read from a file takes.
constexpr int BookNode = 12065;
// The register's node: the state the export gives the register.
constexpr int ReestrNode = 12026;

// Element names are made by appending to these prefixes: Row + "c4_1" gives
// BookPurchasesReportPayers_v1_t001_ric4_1, Table + "_vsego1" gives
// BookPurchasesReportPayers_v1_t001_vsego1. Head already ends in an underscore, the others do not,
// so a suffix has to bring its own where one is wanted.
const QString Root = QStringLiteral("BookPurchasesReportPayers");
const QString Head = QStringLiteral("BookPurchasesReportPayers_v1_");
const QString Table = QStringLiteral("BookPurchasesReportPayers_v1_t001");
const QString Row = QStringLiteral("BookPurchasesReportPayers_v1_t001_ri");

// The static inside the function is built on the first call, so a picker can be installed whatever
// the order in which source files initialise. The reference lets the setter replace it in place.
TBookProcessPicker &ProcessPicker()
{
    static TBookProcessPicker picker;
    return picker;
}

QString DateText(TDateTime value)
{
    return value.date().toString(QStringLiteral("yyyy-MM-dd"));
}

// --- writing ---

struct TVatSums
{
    // All start at zero, so an operation code without lines still yields three sums to write.
    double nds20 = 0;
    double nds10 = 0;
    double retail = 0;

    void Add(TpdFinEntBookPurchasesDocLine *line)
    {
        nds20 += line->PsumNds20();
        nds10 += line->PsumNds10();
        retail += line->PsumNdsRetail();
    }
};

// The arguments go in the order VAT 20 %, VAT 10 %, retail: the suffixes are the column numbers
// AddRow gives the same values, so swapping two would put a total under the wrong column.
void AddSums(const TXmlNode &parent, const QString &prefix, double c11, double c12, double c13)
{
    XmlAddElementFloat(parent, prefix + QStringLiteral("_c11"), c11);
    XmlAddElementFloat(parent, prefix + QStringLiteral("_c12"), c12);
    XmlAddElementFloat(parent, prefix + QStringLiteral("_c13"), c13);
}

// An empty date leaves its element out altogether; DateText itself makes no such test.
void AddDate(const TXmlNode &row, const QString &name, TDateTime value)
{
    if (!value.isEmpty())
        XmlAddElementText(row, name, DateText(value));
}

// Children are appended in column order, with columns 4 and 7 split into a date and a number part.
// The operation goes out by its name, while the totals group lines by its index.
void AddRow(const TXmlNode &table, TpdFinEntBookPurchasesDocLine *line)
{
    const TXmlNode row = XmlAddElement(table, Row);
    XmlAddElementText(row, Row + QStringLiteral("c2"), line->KodOper()->GetName());
    AddDate(row, Row + QStringLiteral("c3"), line->BuyDat());
    AddDate(row, Row + QStringLiteral("c4_1"), line->DocDat());
    XmlAddElementText(row, Row + QStringLiteral("c4_2"), line->DocNum());
    AddDate(row, Row + QStringLiteral("c5"), line->CustomDat());
    XmlAddElementText(row, Row + QStringLiteral("c6"), line->CustomNum());
    AddDate(row, Row + QStringLiteral("c7_1"), line->NdsDat());
    XmlAddElementText(row, Row + QStringLiteral("c7_2"), line->NdsNum());
    AddDate(row, Row + QStringLiteral("c7_3"), line->NdsPayDat());
    XmlAddElementText(row, Row + QStringLiteral("c8"), line->SalerName());
    XmlAddElementText(row, Row + QStringLiteral("c9"), line->SalerUnn());
    XmlAddElementFloat(row, Row + QStringLiteral("c10"), line->PsumAll());
    XmlAddElementFloat(row, Row + QStringLiteral("c11"), line->PsumNds20());
    XmlAddElementFloat(row, Row + QStringLiteral("c12"), line->PsumNds10());
    XmlAddElementFloat(row, Row + QStringLiteral("c13"), line->PsumNdsRetail());
}

// The carried-over sums of a consolidated book; nothing when the query
// gives no rows.
void AddCarriedSums(TDMSession *session, const TXmlNode &table, TDateTime dat)
{
    TSQLParams params;
    params.SetValue(QStringLiteral("Dat"), QVariant::fromValue(dat));
    const std::unique_ptr<TSQLQuery> query = session->CreateQuery();
    OpenClassSQLFile(session, &TpdFinEntBookPurchasesDoc::Class(), query.get(), QVariantList{QVariant::fromValue(dat)},
                     QVariantList{QStringLiteral("Dat")}, QStringLiteral("CreateMoveSums"), &params);
    // Seven columns are needed: 0 to 2 hold the overall sums, 3 to 6 the number and sums of one
    // carried row. A narrower result is treated like an empty one.
    if (!query->Active() || query->IsEmpty() || query->FieldCount() < 7)
        return;
    query->First();
    const auto column = [&](int index) { return query->Field(index)->AsFloat(); };
    // The overall sums are taken from the first row alone; columns 0 to 2 of later rows are
    // ignored. The loop below starts on that same first row, so three rows give one _perenos_vsego
    // group and three _perenosi elements.
    AddSums(table, Table + QStringLiteral("_perenos_vsego"), column(0), column(1), column(2));
    const QString carried = Table + QStringLiteral("_perenosi");
    for (; !query->Eof(); query->Next()) {
        const TXmlNode row = XmlAddElement(table, carried);
        XmlAddElementFloat(row, carried + QStringLiteral("_num"), column(3));
        AddSums(row, carried, column(4), column(5), column(6));
    }
    query->Close();
}

// Does not return null: a missing, unsaved or differently typed organisation raises, so callers
// use the result without a test.
TpdOrg *OwnOrg(TDMSession *session)
{
    auto *org = dynamic_cast<TpdOrg *>(GetOrg(session));
    if (!org || !org->HasID())
        throw Exception(QStringLiteral("Не указана собственная организация (константа ORG)"));
    return org;
}

// Unlike the organisation, a missing head is no error: the name is then empty and the export goes
// on.
QString BossName(TDMSession *session)
{
    auto *boss = dynamic_cast<TpdEmployes *>(GetBoss(session));
    return boss && boss->HasID() ? boss->Name() : QString();
}

// Copies only what the file carries. The user name, the book's ID and the saving are left to the
// caller. The row's code, 0 to 5, is used directly as the value index, the same index the export
// groups its totals by.
void FillLine(TpdFinEntBookPurchasesDocLine *line, const TBookPurchasesRow &row)
{
    line->KodOper()->SetValueIndex(row.kodOper);
    line->SetBuyDat(row.buyDat);
    line->SetDocDat(row.docDat);
    line->SetDocNum(row.docNum);
    line->SetCustomDat(row.customDat);
    line->SetCustomNum(row.customNum);
    line->SetNdsDat(row.ndsDat);
    line->SetNdsNum(row.ndsNum);
    line->SetNdsPayDat(row.ndsPayDat);
    line->SetSalerName(row.salerName);
    line->SetSalerUnn(row.salerUnn);
    line->SetPsumAll(row.psumAll);
    line->SetPsumNds20(row.psumNds20);
    line->SetPsumNds10(row.psumNds10);
    line->SetPsumNdsRetail(row.psumNdsRetail);
}

// The filter values must stand in the order of the field names in the string: node, object type 0,
// condition kind. When nothing matches, the result is a null ID rather than an exception.
TObjectID ConditionOf(TDMSession *session, int node, int conditionKind)
{
    TFWPtr<TpdCondition> condition(TPDObject::CreateByFilterValues<TpdCondition>(
        session, QStringLiteral("TreeNum;TypeObject.ValueIndex;TypeCondition.ValueIndex"),
        QVariantList{node, 0, conditionKind}));
    return condition && condition->HasID() ? condition->GetID() : TObjectID();
}

// A process found by code wins and the picker is not asked. With no picker installed, or one that
// returns a null ID, this raises; the import calls it inside its transaction, so the book is then
// not stored.
TObjectID BookProcess(TDMSession *session)
{
    TFWPtr<TpdProcessIn> process(
        TPDObject::CreateByKeyValue<TpdProcessIn>(session, QString::fromLatin1(BookPurchasesProcessKod)));
    if (process && process->HasID())
        return process->GetID();
    const TObjectID picked = ProcessPicker() ? ProcessPicker()(session) : TObjectID();
    if (picked.isNull())
        throw Exception(QStringLiteral("Не указан бизнес-процесс"));
    return picked;
}

// Ties the wait window to a scope, so it is hidden on an early return or an exception too. Copying
// is barred because a copy's destructor would hide the window a second time.
class TWaitWindow
{
public:
    TWaitWindow() { FlowShowWaitWindow(); }
    ~TWaitWindow() { FlowHideWaitWindow(); }
    TWaitWindow(const TWaitWindow &) = delete;
    TWaitWindow &operator=(const TWaitWindow &) = delete;
};

// Book numbers as the file and the messages show them: 3, 12.5.
QString NumText(double num)
{
    return XmlFormatFloat(num);
}

// The unnamed parameters are present only to fit the signature the export factory registers; the
// register's ID and the output entry are all that is passed on.
TObjectID ExportSvod(TDMSession *session, const QString &, TPDObject *, TObjectID docID, TObjectID,
                     TpdProcessOut *processOut)
{
    return RunBookPurchasesExport(session, docID, processOut, true);
}

TObjectID ExportOtd(TDMSession *session, const QString &, TPDObject *, TObjectID docID, TObjectID,
                    TpdProcessOut *processOut)
{
    return RunBookPurchasesExport(session, docID, processOut, false);
}

} // namespace bookxml

// The constant is trimmed first, so one holding only blanks also falls back to the default URI.
QString BookPurchasesNamespace()
{
    using namespace bookxml;
    const QString value = GetConstStr(QString::fromLatin1(BookPurchasesNamespaceConst)).trimmed();
    return value.isEmpty() ? QString::fromLatin1(BookPurchasesDefaultNamespace) : value;
}

// Replaces any picker set before; an empty function removes it, after which an import without a
// process of the expected code raises.
void SetBookPurchasesProcessPicker(TBookProcessPicker picker)
{
    using namespace bookxml;
    ProcessPicker() = std::move(picker);
}

// Needs a list with at least one book, which WriteBookPurchasesXml checks beforehand. A single
// pass over the lines both writes the rows and gathers the sums, so the totals always match the
// rows in the file.
TXmlNode BookPurchasesXmlDocument(TDMSession *session, TpdFinEntBookPurchasesDocList *books, bool consolidated)
{
    using namespace bookxml;
    auto *current = static_cast<TpdFinEntBookPurchasesDoc *>(books->GetCurrent());
    if (!current)
        current = books->Item(0);
    TpdOrg *org = OwnOrg(session);
    const TXmlNode document = TXmlNode::Create(TXmlNode::Document);
    const TXmlNode root = XmlAddElement(document, Root);
    // The root alone is in the declaration's namespace: its children undo
    // the default namespace, so nothing below them is in it either.
    root.setAttribute(QStringLiteral("xmlns"), BookPurchasesNamespace());
    root.setAttribute(QStringLiteral("version"), QStringLiteral("1"));
    root.setAttribute(QStringLiteral("type"), QStringLiteral("BOOKPURCHASES"));
    root.setAttribute(QStringLiteral("UNP"), org->GetParamValue(QStringLiteral("UNN")));
    // The month has no leading zero here: March gives "3", while the export's file name uses "03".
    root.setAttribute(QStringLiteral("period"), QString::number(current->Dat().date().month()));
    root.setAttribute(QStringLiteral("term_type"), QStringLiteral("1"));
    root.setAttribute(QStringLiteral("year"), current->Dat().date().toString(QStringLiteral("yyyy")));
    root.setAttribute(QStringLiteral("kodIMNS"), org->GetParamValue(QStringLiteral("KODIMNS")));
    // Each header element is a direct child of the root and so must reset the default namespace
    // itself; the table does the same below.
    const auto headElement = [&](const char *name, const QString &text) {
        XmlAddElementText(root, Head + QString::fromLatin1(name), text)
            .setAttribute(QStringLiteral("xmlns"), QString());
    };
    headElement("f000", org->GetParamValue(QStringLiteral("ORGNAME")));
    headElement("f001", org->GetParamValue(QStringLiteral("NAMEIMNS")));
    headElement("f002", NumText(current->Num()));
    headElement("f003", QString::number(current->NumAll()));
    headElement("f004", consolidated ? QStringLiteral("SVOD") : QStringLiteral("OTD"));

    const TXmlNode table = XmlAddElement(root, Table);
    table.setAttribute(QStringLiteral("xmlns"), QString());
    TVatSums total;
    // Code 1 is kept at index 0 and code 5 at index 4.
    TVatSums byCode[5];
    for (int b = 0; b < books->GetCount(); ++b) {
        TpdFlowLineDatNumList *lines = books->Item(b)->GetLines();
        for (int i = 0; i < lines->GetCount(); ++i) {
            auto *line = static_cast<TpdFinEntBookPurchasesDocLine *>(lines->GetItem(i));
            AddRow(table, line);
            total.Add(line);
            // A line with code 0 counts in the total but in none of the five groups. With VAT of
            // 100 under code 0 and 200 under code 2, the total is 300 while the groups add up to
            // 200.
            const int code = line->KodOper()->ValueIndex();
            if (code >= 1 && code <= 5)
                byCode[code - 1].Add(line);
        }
    }
    AddSums(table, Table + QStringLiteral("_vsego1"), total.nds20, total.nds10, total.retail);
    for (int code = 1; code <= 5; ++code)
        AddSums(table, Table + QStringLiteral("_ritogo") + QString::number(code), byCode[code - 1].nds20,
                byCode[code - 1].nds10, byCode[code - 1].retail);
    // The carried sums are asked for by the date of the last book in the list, not of the current
    // one that fills the header. A separate book gets a zero group and no carried rows.
    if (consolidated)
        AddCarriedSums(session, table, books->Item(books->GetCount() - 1)->Dat());
    else
        AddSums(table, Table + QStringLiteral("_perenos_vsego"), 0, 0, 0);
    // The three VAT totals of the rows in one figure, for example 20 + 10 + 5 = 35; the carried
    // sums are not included.
    XmlAddElementFloat(table, Table + QStringLiteral("_itogo"), total.nds20 + total.nds10 + total.retail);
    // Written after the table on purpose of position: elements are appended, so calling this
    // earlier would move it ahead of the table.
    headElement("chief", BossName(session));
    return document;
}

void WriteBookPurchasesXml(TDMSession *session, const QString &path, TpdFinEntBookPurchasesDocList *books, bool &done,
                           bool consolidated)
{
    using namespace bookxml;
    // Cleared first and set only after the save returns, so an exception leaves it false.
    done = false;
    if (!books || books->GetCount() == 0)
        return;
    TWaitWindow wait;
    const QString fileName = path + QStringLiteral(".xml");
    XmlSaveToFile(BookPurchasesXmlDocument(session, books, consolidated), fileName);
    done = true;
    ShowTrayHint(QStringLiteral("Книга покупок"), QStringLiteral("Сохранено в ") + fileName, InfoIcon);
}

void ReadBookPurchasesXml(TDMSession *session, const QString &fileName, bool &success)
{
    using namespace bookxml;
    success = false;
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw Exception(QStringLiteral("Не удалось открыть файл ") + fileName + QStringLiteral(": ") +
                        file.errorString());
    const TBookPurchasesFile parsed = ParseBookPurchasesXml(file.readAll());
    if (parsed.kind == TBookPurchasesFile::ErrorAnswer) {
        ShowTrayHint(QStringLiteral("Ошибка"), parsed.errorText, ErrorIcon);
        return;
    }
    if (parsed.kind != TBookPurchasesFile::Book) {
        ShowTrayHint(QStringLiteral("Ошибка"), QStringLiteral("Формат файла не распознан"), ErrorIcon);
        return;
    }
    // The payer numbers are compared as text, character by character, so even a stray blank in the
    // file counts as a mismatch.
    const QString own = OwnOrg(session)->GetParamValue(QStringLiteral("UNN"));
    if (parsed.unp != own)
        throw Exception(QStringLiteral("Ошибка обработки УНП не совпадают!\r\nТекущий УНП ") + own +
                        QStringLiteral(" в файле ") + parsed.unp);
    if (!parsed.headerError.isEmpty())
        throw Exception(parsed.headerError);
    // Checked here because the month goes into a QDate below, and a value such as 13 would make
    // that date invalid.
    if (parsed.month < 1 || parsed.month > 12)
        throw Exception(QStringLiteral("Некорректный месяц"));

    // Opened only after all checks, so no notice or refusal appears behind it. Being declared
    // before the transaction guard, it is destroyed after it and stays up until the transaction
    // has ended.
    TWaitWindow wait;
    TTransactionGuard transaction(session);
    TFWPtr<TpdFinEntBookPurchasesDoc> book(
        static_cast<TpdFinEntBookPurchasesDoc *>(TpdFinEntBookPurchasesDoc::Class().Create(session)));
    book->SetProcessStatusID(FlowStatus::Imported);
    book->SetFlowProcessInID(BookProcess(session));
    // The file gives only a month and a year, so the book is dated the first: month 3 of 2024
    // becomes 1 March 2024.
    book->SetDat(TDateTime::fromDate(QDate(parsed.year, parsed.month, 1)));
    book->SetNum(parsed.num);
    book->SetNumStr(parsed.numText);
    book->SetNumAll(parsed.numAll);
    book->TypeBook()->SetValueIndex(parsed.consolidated ? 1 : 0);
    book->SetConditionID(ConditionOf(session, BookNode, 4));
    // Has to come before the lines, each of which stores the book's ID.
    book->Save();
    const QString user = session->ParamValue(QStringLiteral("USER NAME"));
    const int count = int(parsed.rows.size());
    const QString caption = QStringLiteral("Импорт книги покупок. Всего ") + QString::number(count);
    try {
        for (int i = 0; i < count; ++i) {
            bool cancel = false;
            // The division is reached only with at least one row, so count is not zero here. Row
            // index 25 of 200 shows 12 percent, as the fraction is dropped.
            session->DoProgress(caption, i, quint16(i * 100 / count), cancel);
            auto *line = static_cast<TpdFinEntBookPurchasesDocLine *>(book->GetLines()->Append());
            FillLine(line, parsed.rows.at(i));
            line->SetSchemaName(user);
            line->SetDocId(book->GetID());
            line->Save();
        }
    } catch (const std::exception &error) {
        // Adds the heading to the failure's own text. Raising from here skips the commit, so one
        // failed row discards the book and the lines saved before it.
        throw Exception(QStringLiteral("Ошибка обработки  \r\n") + QString::fromUtf8(error.what()));
    }
    transaction.Commit();
    success = true;
    ShowTrayHint(QStringLiteral("Korvel3"), QStringLiteral("Книга покупок успешно загружена"), InfoIcon);
}

// Address and file name are joined as they stand, so the address must bring its own trailing
// separator. "out/", "book", 12.5 and March 2024 give out/book12.5_03.2024.
QString BookPurchasesExportPath(const QString &address, const QString &fileName, double num, TDateTime datBegin)
{
    using namespace bookxml;
    const QDate date = datBegin.date();
    return address + fileName + NumText(num) + QStringLiteral("_") + date.toString(QStringLiteral("MM")) +
           QStringLiteral(".") + date.toString(QStringLiteral("yyyy"));
}

TObjectID RunBookPurchasesExport(TDMSession *session, TObjectID reestrID, TpdProcessOut *processOut, bool consolidated)
{
    using namespace bookxml;
    const TObjectID condition = ConditionOf(session, ReestrNode, 6);
    TFWPtr<TpdFinDocReestr> reestr(TPDObject::CreateById<TpdFinDocReestr>(session, reestrID));
    TSQLParams params;
    params.SetValue(QStringLiteral("Dat"), QVariant::fromValue(reestr->DatBegin()));
    params.SetValue(QStringLiteral("Num"), reestr->Num());
    TFWPtr<TpdFinEntBookPurchasesDocList> books(TPDList::CreateBySQLFile<TpdFinEntBookPurchasesDocList>(
        session, &TpdFinEntBookPurchasesDoc::Class(),
        QVariantList{QVariant::fromValue(reestr->DatBegin()), reestr->Num()},
        QVariantList{QStringLiteral("Dat"), QStringLiteral("Num")}, QStringLiteral("CreateByDatNum"), &params));
    // Raised before the register is touched, so its state stays as it was when there is nothing to
    // export.
    if (books->GetCount() == 0)
        throw Exception(QStringLiteral("За период выгрузки не найдено книги покупок с номером ") +
                        NumText(reestr->Num()));
    // Without an output entry the path is just the number and the month, relative to the current
    // folder.
    const QString path =
        BookPurchasesExportPath(processOut ? processOut->Address() : QString(),
                                processOut ? processOut->FileName() : QString(), reestr->Num(), reestr->DatBegin());
    bool done = false;
    WriteBookPurchasesXml(session, path, books.get(), done, consolidated);
    // Reached only once the file is written: the list is not empty here, so the writer either
    // finishes or raises. Moving this up would mark the register as exported even when saving
    // failed.
    reestr->SetConditionID(condition);
    reestr->Save();
    session->Commit();
    return reestrID;
}

void RegisterBookPurchasesExchange()
{
    using namespace bookxml;
    // Makes repeated calls harmless: the two procedures are registered once per run.
    static bool registered = false;
    if (registered)
        return;
    registered = true;
    TFlowExportFactory *factory = TFlowExportFactory::Instance();
    const QString revision = QStringLiteral("$Revision:1.8$");
    factory->RegisterProc(QStringLiteral("ExportBookPurchasesToXmlSvod"), &ExportSvod,
                          QStringLiteral("Экспорт сводной книги покупок в XML"), &TpdFinDocReestr::Class(), revision);
    factory->RegisterProc(QStringLiteral("ExportBookPurchasesToXmlOtd"), &ExportOtd,
                          QStringLiteral("Экспорт отдельной книги покупок в XML"), &TpdFinDocReestr::Class(), revision);
}

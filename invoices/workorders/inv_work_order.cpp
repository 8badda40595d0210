/*
 * Keeps a work order in step with its invoice lines. The sum comes from the lines, while the
 * discount, the date done and the invoice each have a setter that does further work only on an
 * idle order with an ID. The lines are read once into a cache that the sum, the file and the copy
 * share, so code that changes lines elsewhere must call FreeLinesCache before reading them again.
 * The links built at the end let the lines' code reach an order by its ID alone, and each call
 * there loads its own copy.
 */
#include "workorders/inv_work_order.h"

#include "books/fin_small_books.h"
#include "fw_errors.h"
#include "fw_ptr.h"
#include "model/flow_registry.h"
#include "shell_session.h"
#include "sql/sql_file_list.h"
#include "sql/sql_files.h"
#include "sql/sql_params.h"
#include "sql/sql_session.h"
#include "staff/ref_people.h"
#include "txt/fw_codepage.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

namespace {

// The kind of the discount type an urgent order takes.
constexpr int MarkUpKind = 4;

// The file an order names, when it may be written: inside the folder of the
// setting when that is set, never through "..".
QString CheckedOrderFile(const QString &stored)
{
    const QString path = QDir::fromNativeSeparators(stored.trimmed());
    const QString refusal = QStringLiteral("Файл заказа вне папки заказов: ") + stored;
    // Only a whole path part of two dots is refused: "a/../b.txt" throws, "a..b.txt" passes.
    if (path.split(QLatin1Char('/')).contains(QStringLiteral("..")))
        throw Exception(refusal);
    const QString root = QDir::fromNativeSeparators(GetConstStr(QStringLiteral("FIN_ORDER_DLG_FILE_DIR")).trimmed());
    if (root.isEmpty())
        return path;
    const QString folder = QDir::cleanPath(QFileInfo(root).absoluteFilePath());
    // A relative name is taken from the folder: with "D:/orders", "12/a.txt" becomes
    // "D:/orders/12/a.txt". An absolute one stays as given and has to pass the test below.
    const QString file = QDir::cleanPath(QFileInfo(path).isAbsolute() ? path : folder + QLatin1Char('/') + path);
    // The slash after the folder matters: without it "D:/orders2/a.txt" would pass as lying in
    // "D:/orders".
    if (!file.startsWith(folder + QLatin1Char('/'), Qt::CaseInsensitive))
        throw Exception(refusal);
    return file;
}

QString OrderNumberText(double value)
{
    // Up to 15 significant digits without trailing zeros: 12 gives "12", 12.5 gives "12.5", and a
    // sum such as 0.1 + 0.2 gives "0.3".
    return QString::number(value, 'g', 15);
}

} // namespace

void TpdFinEntOrder::SetAccountsID(TObjectID value)
{
    // While the object is not idle or has no ID yet, only the field is set, and neither the lines
    // nor the status are touched.
    if (!SetIDValue(m_accountsId, value) || !IsIdle() || !HasID())
        return;
    // The lines go first: if the query throws, the order does not get the posted status.
    RunAccountsLineQuery(
        GetSession(), QStringLiteral("AddToAccountByOrderID"),
        {{QStringLiteral("OrderID"), IDValue(GetID())}, {QStringLiteral("AccountID"), IDValue(value)}});
    SetProcessStatusID(TObjectID::fromInt(PostedStatus));
}

void TpdFinEntOrder::SetExtra(int value)
{
    if (!SetIntegerValue(m_extra, value) || !IsIdle() || !HasID())
        return;
    // Ticked or unticked, the mark-up type gives the discount.
    TFWPtr<TpdFinDiscountTypeList> types(TpdFinDiscountTypeList::CreateByKind(this, MarkUpKind));
    // Only the first type of the list counts, and an empty list leaves the discount alone.
    // SetDiscount then works out the discount's sum and saves the order.
    if (types->GetCount() > 0)
        SetDiscount(types->Item(0)->Percent());
}

TpdFinEntAccountsLineList *TpdFinEntOrder::GetAccountsLines()
{
    // An order without an ID gets an empty list, and that list stays cached even after the order
    // is saved. FreeLinesCache has to come between the first save and reading the real lines.
    if (!m_lines)
        m_lines = HasID() ? TpdFinEntAccountsLineList::CreateByOrder(this, GetID())
                          : TFWObject::Create<TpdFinEntAccountsLineList>(this);
    return m_lines;
}

void TpdFinEntOrder::FreeLinesCache()
{
    // Pointers to the list taken earlier are dead after this. The null makes the next
    // GetAccountsLines read the lines again.
    delete m_lines;
    m_lines = nullptr;
}

void TpdFinEntOrder::RecalcPSumPrice()
{
    double sum = 0;
    TpdFinEntAccountsLineList *lines = GetAccountsLines();
    // Adds up the cached lines: 100 and 250.5 give 350.5, no lines give 0.
    for (int i = 0; i < lines->GetCount(); ++i)
        sum += lines->Item(i)->Psum();
    SetPSumPrice(sum);
}

void TpdFinEntOrder::SetDiscount(double value)
{
    const bool wasModified = GetModified();
    // Compared before the base call, which may already change what Discount() returns.
    const bool changed = value != Discount();
    TpdFinOrder::SetDiscount(value);
    if (!changed || !IsIdle() || !HasID())
        return;
    // Discount() is read back after the base rule instead of using the argument. With 2000 that
    // takes discounts and 10 percent the sum is 2000 * 10 / 100 = 200.
    SetPSumDiscount(PSumForDiscount() * Discount() / 100);
    Save();
    // Saving here must not hide or invent an edit of the user's, so the mark returns to what it
    // was before the call.
    SetModified(wasModified);
}

void TpdFinEntOrder::SetDatFakt(TDateTime value)
{
    const bool changed = value.value() != DatFakt().value();
    TpdFinOrder::SetDatFakt(value);
    if (!changed || !IsIdle() || !HasID() || MemberID().isNull())
        return;
    TpdFinEntAccountsLineList *lines = GetAccountsLines();
    for (int i = 0; i < lines->GetCount(); ++i) {
        TpdFinEntAccountsLine *line = lines->Item(i);
        // A line that already has a date keeps both its date and its employee.
        if (line->RegDat().value() > 0)
            continue;
        line->SetRegDat(value);
        line->SetEmployesId(MemberID());
        line->Save();
    }
}

bool TpdFinEntOrder::SumOfQuery(const QString &query, double &sum)
{
    TFWPtr<TPDList> lines(ListBySQLFile<TPDList>(this, TpdFinEntAccountsLine::Class(), query,
                                                 {{QStringLiteral("OrderID"), IDValue(GetID())}}, true));
    // No lines is told apart from a sum of zero: the caller's variable stays untouched and false
    // is returned.
    if (lines->GetCount() == 0)
        return false;
    sum = 0;
    for (int i = 0; i < lines->GetCount(); ++i) {
        auto *line = static_cast<TpdFinEntAccountsLine *>(lines->GetItem(i));
        // Two of 150 and one of 100 give 2 * 150 + 1 * 100 = 400.
        sum += line->Kol() * line->CostPrice();
    }
    return true;
}

void TpdFinEntOrder::ApplyDiscountBySum()
{
    double sum = 0;
    // Both sums are set before the base rule runs. A query that finds no lines leaves the order's
    // earlier sum in place.
    if (SumOfQuery(QStringLiteral("CreateBySumTypeCalc"), sum))
        SetPSumForDiscountCalc(sum);
    if (SumOfQuery(QStringLiteral("CreateBySumType"), sum))
        SetPSumForDiscount(sum);
    TpdFinOrder::ApplyDiscountBySum();
}

void TpdFinEntOrder::CopyFrom(TPDObject *source)
{
    TpdFinOrder::CopyFrom(source);
    // A source of another class gets only the base copy, without a save or lines.
    auto *from = dynamic_cast<TpdFinEntOrder *>(source);
    if (!from)
        return;
    SetOrgID(from->OrgID());
    SetPSumPrice(0);
    // The copy needs its own ID before the new lines can point at it. Its sum starts from zero
    // instead of the source's.
    Save();
    FreeLinesCache();
    TpdFinEntAccountsLineList *sourceLines = from->GetAccountsLines();
    for (int i = 0; i < sourceLines->GetCount(); ++i) {
        TFWPtr<TpdFinEntAccountsLine> line(TFWObject::Create<TpdFinEntAccountsLine>(GetSession()));
        // The order is set before the work, as the work is priced by the terms of the line's
        // order. Only the work is taken from the source line; its quantity and prices are not
        // copied over.
        line->SetFinOrderId(GetID());
        line->SetFinEntRabotyId(sourceLines->Item(i)->FinEntRabotyId());
        line->Save();
    }
}

const TPDClass *TpdFinEntOrder::LineClass()
{
    return &TpdFinEntAccountsLine::Class();
}

void TpdFinEntOrder::WriteOrderFile()
{
    if (Folder().trimmed().isEmpty())
        return;
    // The path is checked before the content is gathered, so a refused name throws without
    // touching the disk.
    const QString path = CheckedOrderFile(Folder());
    QStringList items;
    items << OrderNumberText(Num());
    items << DateToStr(DatPlan()) + QStringLiteral(" : ") + PlanTime();
    // Both branches add exactly two rows, a name and a phone, so the remark that follows keeps its
    // place in the file.
    if (!OrgID().isNull()) {
        TpdPeople *person = EmployesID().isNull() ? nullptr : Employes();
        items << (person ? person->Name() : QString());
        items << (person ? person->Telephone() : QString());
    } else {
        items << ClientName() << ClientPhone();
    }
    items << Rem();
    TpdFinEntAccountsLineList *lines = GetAccountsLines();
    for (int i = 0; i < lines->GetCount(); ++i) {
        TpdFinEntAccountsLine *line = lines->Item(i);
        // A line without a work still gives a row, with an empty name before the ten spaces.
        const QString work = line->FinEntRabotyId().isNull() ? QString() : line->FinEntRaboty()->ShortName();
        items << work + QString(10, QLatin1Char(' ')) + line->Info();
    }
    items << QStringLiteral("Долг ") + OrderNumberText(PSumDolg());
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw Exception(QStringLiteral("Не удалось записать файл заказа ") + path + QStringLiteral(": ") +
                        file.errorString());
    file.write(ToCp1251(items.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")));
    // QSaveFile remembers a failed write and then refuses to commit, so this one test covers the
    // write above as well.
    if (!file.commit())
        throw Exception(QStringLiteral("Не удалось записать файл заказа ") + path + QStringLiteral(": ") +
                        file.errorString());
}

void TdmFinEntOrder::DeclareColumns()
{
    TdmFinOrder::DeclareColumns();
    const QMetaObject *pd = &TpdFinEntOrder::staticMetaObject;
    CreateSyncedParam(pd, QStringLiteral("AccountsID"), 0, 0, QString(), QStringLiteral("accounts_id"));
    CreateSyncedParam(pd, QStringLiteral("Extra"), 0, 9, QString(), QStringLiteral("Extra"));
}

// --- the lines' side and the open procedure ---

namespace {

TWorkOrderLinks WorkOrderSide()
{
    TWorkOrderLinks links;
    links.terms = [](TDMSession *session, TObjectID id) {
        TWorkOrderTerms terms;
        TFWPtr<TpdFinEntOrder> order(TFWObject::Create<TpdFinEntOrder>(session));
        // Whoever asks for the terms gets the order as it is stored, without edits pending in an
        // open card.
        order->Load(id);
        terms.found = true;
        terms.discount = order->Discount();
        terms.extra = order->Extra() != 0;
        terms.orgId = order->OrgID();
        terms.dat = order->Dat();
        terms.pdrId = order->PdrId();
        return terms;
    };
    links.linesChanged = [](TDMSession *session, TObjectID id) {
        TFWPtr<TpdFinEntOrder> order(TFWObject::Create<TpdFinEntOrder>(session));
        // A freshly made object has no cached lines, so the sum is taken from the lines as they
        // are now.
        order->Load(id);
        order->RecalcPSumPrice();
        order->Save();
    };
    links.returned = [](TDMSession *session, TObjectID id) {
        TFWPtr<TpdFinEntOrder> order(TFWObject::Create<TpdFinEntOrder>(session));
        order->Load(id);
        // Back from posted (6) to closed (2), so the order can be settled again.
        order->SetProcessStatusID(TObjectID::fromInt(TpdFinEntOrder::ClosedStatus));
        order->Save();
    };
    return links;
}

// An order whose lines went into an invoice stays closed.
void OpenFinOrder(TpdFlowDoc *doc, bool &, TObjectID)
{
    auto *order = dynamic_cast<TpdFinEntOrder *>(doc);
    if (!order)
        throw Exception(QStringLiteral("Документ не является заказом на работы"));
    // Lines may have gone into an invoice since the cache was filled, so they are read again
    // before the check. A single line with a document is enough to refuse.
    order->FreeLinesCache();
    TpdFinEntAccountsLineList *lines = order->GetAccountsLines();
    for (int i = 0; i < lines->GetCount(); ++i)
        if (!lines->Item(i)->GetDocId().isNull())
            throw Exception(QStringLiteral("Линии документа включены в счет."));
}

} // namespace

void RegisterWorkOrderClasses()
{
    static bool registered = false;
    // Later calls do nothing, so the class, its mapper and the procedure are registered once.
    if (registered)
        return;
    registered = true;
    RegisterPDClass(TpdFinEntOrder::Class(), QString());
    TSQLObjectFactory::Instance()->RegisterClasses(TpdFinEntOrder::Class(), TdmFinEntOrder::Class());
    SetWorkOrderLinks(WorkOrderSide());
    TFlowOpenFactory::Instance()->RegisterProc(QStringLiteral("OpenFinOrder"), &OpenFinOrder,
                                               QStringLiteral("Проверить линии в счете"), &TpdFinEntOrder::Class(),
                                               QStringLiteral("$Revision:1.2$"));
}

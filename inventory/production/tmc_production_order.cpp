#include "production/tmc_production_order.h"

#include "fw_errors.h"
#include "fw_pdlist.h"
#include "fw_ptr.h"
#include "books/tmc_books.h"
#include "doc/tmc_doc_dm.h"
#include "shell_session.h"

namespace {

const QString WorkOrderClassName = QStringLiteral("TpdFinEntOrder");

QVariant Read(TPDObject *object, const QString &name)
{
    const QVariant value = GetPropValueByPath(object, name);
    if (!value.isValid())
        throw Exception(QStringLiteral("Свойство ") + name + QStringLiteral(" не найдено в классе ") +
                        object->GetClass().ClassName());
    return value;
}

void Write(TPDObject *object, const QString &name, const QVariant &value)
{
    if (!SetPropValueByPath(object, name, value))
        throw Exception(QStringLiteral("Свойство ") + name + QStringLiteral(" не найдено в классе ") +
                        object->GetClass().ClassName());
}

// The work invoice of the document, read as the services module's class.
TFWPtr<TPDObject> WorkInvoice(TpdTmcDoc *doc)
{
    if (doc->FinEntAccountsDocID().isNull())
        return nullptr;
    const TPDClass *invoiceClass = FindPDClass(QStringLiteral("TpdFinEntAccountsDoc"));
    if (!invoiceClass)
        throw Exception(QStringLiteral("Не загружен модуль счетов за работы: класс TpdFinEntAccountsDoc не найден"));
    return TFWPtr<TPDObject>(invoiceClass->CreateById(doc->GetSession(), doc->FinEntAccountsDocID()));
}

} // namespace

TDateTime WorkInvoiceDate(TpdTmcDoc *doc)
{
    TFWPtr<TPDObject> invoice = WorkInvoice(doc);
    return invoice ? Read(invoice.get(), QStringLiteral("Dat")).value<TDateTime>() : TDateTime();
}

QString WorkInvoiceNumber(TpdTmcDoc *doc)
{
    TFWPtr<TPDObject> invoice = WorkInvoice(doc);
    return invoice ? QString::number(Read(invoice.get(), QStringLiteral("Num")).toDouble(), 'g', 15) : QString();
}

void CreateLinesFromWorkInvoice(TpdTmcDoc *doc)
{
    TSaveScope scope(doc->GetSession());
    TpdTmcDocDetailList *old = doc->ListDetailIn();
    for (int i = old->GetCount() - 1; i >= 0; --i)
        old->Item(i)->Delete();
    doc->ReloadLines();
    // The invoice lines of the deleted lines lose their links, so that the
    // same invoice chosen again makes its lines anew.
    RunTmcQuery(doc->GetSession(), TpdTmcDoc::Class(), QStringLiteral("DeleteAccountLine"), {});
    if (TFWPtr<TPDObject> invoice = WorkInvoice(doc)) {
        const TDateTime payDat = Read(invoice.get(), QStringLiteral("PayDat")).value<TDateTime>();
        auto *lines = dynamic_cast<TPDList *>(PropertyObject(Read(invoice.get(), QStringLiteral("Lines"))));
        for (int i = 0; lines && i < lines->GetCount(); ++i) {
            TPDObject *invoiceLine = lines->GetItem(i);
            const TObjectID made = CreateLineFromAccountsLine(doc, invoiceLine, payDat);
            if (made.isNull())
                continue;
            Write(invoiceLine, QStringLiteral("ProizvLineId"), QVariant::fromValue(made));
            invoiceLine->Save();
        }
    }
    doc->ReloadLines();
    scope.Done();
}

const TPDClass &WorkOrderClass()
{
    const TPDClass *orderClass = FindPDClass(WorkOrderClassName);
    if (!orderClass)
        throw Exception(QStringLiteral("Не загружен модуль заказов: класс ") + WorkOrderClassName +
                        QStringLiteral(" не найден"));
    return *orderClass;
}

TFWPtr<TpdFinOrder> LoadWorkOrder(TFWObject *owner, TObjectID id)
{
    TFWPtr<TPDObject> object(WorkOrderClass().CreateById(owner, id));
    auto *order = dynamic_cast<TpdFinOrder *>(object.get());
    if (!order)
        throw Exception(QStringLiteral("Документ не является заказом"));
    object.release();
    return TFWPtr<TpdFinOrder>(order);
}

TpdFlowLineDatNumList *WorkLines(TpdFinOrder *order)
{
    // The services' order answers its work lines as its lines.
    return order->GetLines();
}

void RecalcWorkOrderPrice(TpdFinOrder *order)
{
    TpdFlowLineDatNumList *lines = WorkLines(order);
    double sum = 0;
    for (int i = 0; i < lines->GetCount(); ++i)
        sum += Read(lines->GetItem(i), QStringLiteral("Psum")).toDouble();
    order->SetPSumPrice(sum);
}

TObjectID ExportOrderToTmc(TDMSession *session, const QString &, TPDObject *, TObjectID docID, TObjectID targetID,
                           TpdProcessOut *)
{
    TFWPtr<TpdFinOrder> order = LoadWorkOrder(session, docID);
    TFWPtr<TpdTmcDocOutPostingOrder> made(TFWObject::Create<TpdTmcDocOutPostingOrder>(session));
    made->SetFinEntOrderId(order->GetID());
    made->SetFlowProcessInID(targetID);
    made->SetDat(order->Dat());
    made->SetProcessStatusID(FlowStatus::Imported);
    if (!order->DatFakt().isEmpty()) {
        made->SetMolTgtId(order->MemberID());
        // Its writer dates the order's work lines as well.
        made->SetDatReg(order->DatFakt());
    }
    made->SetNum(order->Num());
    made->SetRem(order->Rem());
    made->SetOrgId(order->OrgID());
    made->SetNumReg(QString::number(order->Num(), 'g', 15));
    made->SetDocID(order->GetID());
    made->Save();
    return made->GetID();
}

TpdFinOrder *TpdTmcDocOutPostingOrder::FinEntOrder()
{
    if (m_orderId.isNull() && !m_order)
        return nullptr;
    TPDObject *object = m_order;
    object = GetRefObject(WorkOrderClass(), object, m_orderId);
    m_order = dynamic_cast<TpdFinOrder *>(object);
    if (!m_order)
        throw Exception(QStringLiteral("Документ не является заказом"));
    return m_order;
}

void TpdTmcDocOutPostingOrder::SetDatReg(TDateTime value)
{
    const bool changed = value != DatReg();
    TpdTmcDocOutPosting::SetDatReg(value);
    if (!changed || !IsIdle() || FinEntOrderId().isNull())
        return;
    TpdFinOrder *order = FinEntOrder();
    TpdFlowLineDatNumList *lines = WorkLines(order);
    for (int i = 0; i < lines->GetCount(); ++i) {
        TPDObject *line = lines->GetItem(i);
        if (Read(line, QStringLiteral("RegDat")).value<TDateTime>().isEmpty())
            Write(line, QStringLiteral("RegDat"), QVariant::fromValue(value));
        if (Read(line, QStringLiteral("EmployesId")).value<TObjectID>().isNull())
            Write(line, QStringLiteral("EmployesId"), QVariant::fromValue(MolTgtId()));
        line->Save();
    }
    RecalcWorkOrderPrice(order);
    if (order->DatFakt().isEmpty())
        order->SetDatFakt(value);
    order->Save();
}

TObjectID CreateLineFromAccountsLine(TpdTmcDoc *doc, TPDObject *workLine, TDateTime payDat)
{
    if (!Read(workLine, QStringLiteral("ProizvLineId")).value<TObjectID>().isNull())
        return TObjectID();
    const TObjectID work = Read(workLine, QStringLiteral("FinEntRabotyId")).value<TObjectID>();
    TFWPtr<TpdTmcTechKartDocList> cards(TpdTmcTechKartDocList::CreateByRabotyID(doc->GetSession(), work));
    if (cards->GetCount() == 0)
        return TObjectID();
    TpdTmcTechKartDoc *card = cards->Item(0);
    auto *line = static_cast<TpdTmcDocDetail *>(doc->ListDetailIn()->Append());
    line->SetDocId(doc->GetID());
    line->SetTmcTechKartDocID(card->GetID());
    line->SetTmcId(card->TmcId());
    line->SetKol(Read(workLine, QStringLiteral("Kol")).toDouble());
    line->SetPsum(Read(workLine, QStringLiteral("Psum")).toDouble());
    line->SetFinEntAccountsLineID(workLine->GetID());
    line->SetOpl(payDat);
    line->Save();
    return line->GetID();
}

void CreateLinesFromOrder(TpdTmcDocOutPostingOrder *doc)
{
    TpdFinOrder *order = doc->FinEntOrder();
    if (!order)
        return;
    TpdFlowLineDatNumList *lines = WorkLines(order);
    for (int i = 0; i < lines->GetCount(); ++i) {
        TPDObject *workLine = lines->GetItem(i);
        const TObjectID made =
            CreateLineFromAccountsLine(doc, workLine, Read(workLine, QStringLiteral("PayDat")).value<TDateTime>());
        if (made.isNull())
            continue;
        Write(workLine, QStringLiteral("ProizvLineId"), QVariant::fromValue(made));
        workLine->Save();
    }
}

void RegisterTmcProductionClasses()
{
    // The mappers are the documents' own; the captions list the classes.
    RegisterShellClass(TpdTmcDocOutPosting::Class(), TdmTmcDoc::Class(), QStringLiteral("Оприходование по тех. карте"));
    RegisterShellClass(TpdTmcDocOutPostingOrder::Class(), TdmTmcDocOrder::Class(),
                       QStringLiteral("Производство по заказу"));
}

/*
 * Copies rows of XML answers into reference books held by the job session. Each book is loaded
 * whole into a list, every row is matched against that list in memory, and missing records are
 * appended to the same list. GetSprStdNsi matches rows by code and sends properties whose names
 * contain "BaseNsi" through SetNsiReference. SyncNsiZafTour gives each downloaded list to
 * SyncBook, which looks first for a stored link and then for a name. Each entry point wraps all
 * its saves in one transaction and commits only after the last row, so an exception or early
 * return before that leaves nothing committed.
 */
#include "procedures/flow_nsi_sync.h"

#include "model/flow_http.h"
#include "model/flow_pd_update.h"
#include "model/flow_ui.h"
#include "exchange/flow_web_common.h"
#include "fw_errors.h"
#include "fw_pdlist.h"
#include "fw_ptr.h"
#include "net/fw_service_client.h"
#include "rates/ref_currency.h"
#include "geo/ref_geo.h"
#include "nsi/ref_nsi.h"
#include "nsi/ref_sync_nsi.h"
#include "script/shared_data.h"
#include "shell_session.h"
#include "shell_states.h"
#include "xml/fw_xml.h"

#include <QScopeGuard>

#include <cmath>

namespace {

using WebService::CRLF;
const QString NsiTitle = QStringLiteral("Обновление справочников");
const QString ZafTitle = QStringLiteral("Синхронизация ZAF-TOUR");
const QString ZafSources = QStringLiteral("TOUR_ZAFTOUR_NSI");

// A missing condition becomes an empty identifier, so callers can pass the result on without a
// null test.
TObjectID ConditionOf(TpdCondition *condition)
{
    return condition ? condition->GetID() : TObjectID();
}

QString TextOf(TPDObject *object, const QString &property)
{
    return GetPropValueByPath(object, property).toString();
}

// Scans from the start and returns the first match, so with duplicates the earliest record in the
// list wins. An empty text matches the first record whose property is empty. The result points at
// the list's own item and must not outlive the list.
TPDObject *FindByText(TPDList *list, const QString &property, const QString &text, bool anyCase = false)
{
    for (int i = 0; i < list->GetCount(); ++i) {
        TPDObject *item = list->GetItem(i);
        if (QString::compare(TextOf(item, property), text, anyCase ? Qt::CaseInsensitive : Qt::CaseSensitive) == 0)
            return item;
    }
    return nullptr;
}

// One kind of the operator's list matched to an own book: the links of the
// book, items matched by name, new records added; the count of new ones.
int SyncBook(TDMSession *jobs, const TXmlNode &document, const QString &table, const TPDClass &pdClass,
             const QString &nameProperty, TObjectID importCondition)
{
    TFWPtr<TpdSysNsiList> links(TpdSysNsiList::CreateByTableName(jobs, table));
    TFWPtr<TPDList> records(TPDList::CreateAll<TPDList>(jobs, &pdClass));
    int added = 0;
    for (const TXmlNode &item : FlowSelectNodes(document, QStringLiteral("/reference/item"))) {
        // Trimmed because the element's text may carry line breaks or spaces around the number.
        const TObjectID idZaf = StrToID(XmlGetElementText(item, QStringLiteral("id")).trimmed());
        // A stored link takes precedence over the name: an own record renamed after linking is not
        // added a second time.
        if (links->FindByIdZaf(idZaf))
            continue;
        const QString name = XmlGetElementText(item, QStringLiteral("name")).trimmed();
        // Case is ignored here, so "FRANCE" finds "France". Only the incoming name is trimmed; the
        // stored one is compared as it stands.
        TPDObject *local = FindByText(records.get(), nameProperty, name, true);
        if (!local) {
            local = records->Append();
            SetPropValueByPath(local, QStringLiteral("Name"), name);
            // Countries are matched by "NameLat", so a new one gets the same text in both
            // properties. For currencies the match property is "Name" itself and is already set.
            if (nameProperty != QLatin1String("Name"))
                SetPropValueByPath(local, nameProperty, name);
            // The cast is unchecked: pdClass must be a descendant of TpdBaseNsi.
            static_cast<TpdBaseNsi *>(local)->SetConditionID(importCondition);
            local->Save();
            ++added;
        }
        // Reached for matched and for new records alike, while only new ones are counted. Of three
        // items, one linked already, one matched by name and one unknown, two get links and the
        // result is 1.
        links->AddLink(table, idZaf, local->GetID());
    }
    return added;
}

} // namespace

// The property name selects the kind through the record's GetPropertyNsiKind; a record that is no
// TpdBaseNsi gives an empty kind and can match only generics with an empty table name. The list
// must hold TpdFormBaseNsi objects, since its items are cast unchecked. A generic made here stays
// in the caller's list, where later rows can find it.
void SetNsiReference(TPDObject *record, TPDList *generics, const QString &property, const QString &value)
{
    if (property.isEmpty() || value.isEmpty())
        return;
    auto *nsi = dynamic_cast<TpdBaseNsi *>(record);
    const QString kind = nsi ? nsi->GetPropertyNsiKind(property) : QString();
    // Looked up within the property's own kind: a record of another kind
    // that happens to have the same code is left as it is.
    TpdFormBaseNsi *generic = nullptr;
    for (int i = 0; i < generics->GetCount() && !generic; ++i) {
        auto *item = static_cast<TpdFormBaseNsi *>(generics->GetItem(i));
        if (item->Kod() == value && item->TableName() == kind)
            generic = item;
    }
    if (!generic)
        generic = static_cast<TpdFormBaseNsi *>(generics->Append());
    generic->SetKod(value);
    generic->SetName(value);
    generic->SetTableName(kind);
    generic->Save();
    record->Save();
    // For a property "XBaseNsi" the identifier goes into "XBaseNsiId". It is set after the
    // record's save above, so the caller has to save the record once more, as GetSprStdNsi does at
    // the end of each row.
    SetPropValueByPath(record, property + QStringLiteral("Id"), QVariant::fromValue(generic->GetID()));
}

bool GetSprStdNsi(const TSessionContext &context, const QString &url, const QString &path, const QString &params,
                  TObjectID userGroupID, TObjectID mailExportID, int onlyError)
{
    Q_UNUSED(path);
    Q_UNUSED(userGroupID);
    Q_UNUSED(mailExportID);
    Q_UNUSED(onlyError);
    const WebService::TServiceAccount account = WebService::Account();
    if (account.login.isEmpty())
        return false;
    if (!IsUrlReachable(url, 5)) {
        ShowTrayHint(NsiTitle,
                     QStringLiteral("Ошибка обновления.") + url + CRLF +
                         QStringLiteral("Web-сервис в настоящий момент не доступен.") + CRLF +
                         QStringLiteral("Повторите попытку позже."),
                     WebService::ErrorIcon);
        return false;
    }
    const TServiceJobGuard running;
    TDMSession *jobs = context.Job();
    FlowShowWaitWindow();
    // Declared outside the try block, so the window is hidden on every way out, including the
    // exceptions leaving the handlers.
    const auto hide = qScopeGuard([] { FlowHideWaitWindow(); });
    try {
        // Declared before the lists, so on leaving the block the lists are destroyed first and the
        // transaction guard last.
        TTransactionGuard transaction(jobs);
        const TObjectID imported = ConditionOf(TpdCondition::GetForNsiImport(jobs, 0));
        const TObjectID inserted = ConditionOf(TpdCondition::GetForNsiInsert(jobs, 0));
        const TPDClass *pdClass = FindPDClass(params);
        if (!pdClass)
            throw Exception(QStringLiteral("Не найден класс справочника ") + params);
        TFWPtr<TPDList> records(TPDList::CreateAll<TPDList>(jobs, pdClass));
        TFWPtr<TPDList> generics(TPDList::CreateAll<TPDList>(jobs, &TpdFormBaseNsi::Class()));
        QString caption;
        {
            // This object exists only to be asked for its caption; it is never saved and is freed
            // at the end of the block.
            TFWPtr<TPDObject> probe(pdClass->Create(jobs));
            caption = probe->GetListCaption();
            if (caption.isEmpty())
                caption = pdClass->GetClassCaption();
        }
        const QString answer = CreateServiceClient(url)->SetData(account.login, account.password, params, QString(),
                                                                 QString(), QStringLiteral("Dict"));
        // A plain, case-sensitive search through the whole answer, made before any parsing.
        if (answer.contains(QLatin1String("error")))
            throw Exception(answer);
        TPDObject *current = nullptr;
        // A blank answer is no failure: no record changes, and the run still commits and returns
        // true.
        if (!answer.trimmed().isEmpty()) {
            const TXmlNode document = WebService::LoadAnswer(answer.toUtf8());
            const QList<TXmlNode> rows = FlowSelectNodes(document, QStringLiteral("/NewDataSet/Table"));
            for (int i = 0; i < rows.size(); ++i) {
                // The percentage counts rows already done: with 8 rows, index 3 gives 37.5,
                // rounded to 38, and the last row gives 88. The full 100 is reported after the
                // loop.
                WebService::Progress(context, QStringLiteral("Обновление справочника ") + caption,
                                     int(std::lround(i * 100.0 / rows.size())), i);
                const TXmlNode kod = XmlSelectNode(rows.at(i), QStringLiteral("Kod"));
                if (kod.isNull())
                    continue;
                TPDObject *record = FindByText(records.get(), QStringLiteral("Kod"), kod.text());
                const bool found = record != nullptr;
                // Remembered before appending, because it decides the condition below: updated
                // records get the import condition, new ones the insert condition.
                if (!found)
                    record = records->Append();
                current = record;
                // "Kod" is one of these children, so a new record receives its code here along
                // with its other values.
                for (const TXmlNode &child : XmlChildElements(rows.at(i))) {
                    if (child.name().contains(QLatin1String("BaseNsi")))
                        SetNsiReference(record, generics.get(), child.name(), child.text());
                    else if (!SetPropValueByPath(record, child.name(), child.text()))
                        throw Exception(QStringLiteral("Нет свойства ") + child.name() +
                                        QStringLiteral(" в справочнике ") + caption);
                }
                // Params may name a class that is not derived from TpdBaseNsi; its records are
                // saved without a condition.
                if (auto *nsi = dynamic_cast<TpdBaseNsi *>(record))
                    nsi->SetConditionID(found ? imported : inserted);
                record->Save();
            }
        }
        // Shows the key of the last record handled, or no key when the answer held no usable row.
        WebService::Progress(context,
                             QStringLiteral("Обновление справочника ") +
                                 (current ? current->GetKeyValue().toString() : QString()),
                             100, 100);
        transaction.Commit();
        return true;
    } catch (const EAbort &) {
        throw;
    } catch (const Exception &) {
        // The guard rolled the run back; the job records no run.
        Abort();
    }
}

// The sources are themselves generic reference records, picked by table name: Info holds the
// address to download and NsiFilter1 tells which book the list belongs to. One transaction covers
// all sources.
bool SyncNsiZafTour(const TSessionContext &context, const QString &url, const QString &path, const QString &params,
                    TObjectID userGroupID, TObjectID mailExportID, int onlyError)
{
    Q_UNUSED(url);
    Q_UNUSED(path);
    Q_UNUSED(params);
    Q_UNUSED(userGroupID);
    Q_UNUSED(mailExportID);
    Q_UNUSED(onlyError);
    const TServiceJobGuard running;
    TDMSession *jobs = context.Job();
    QStringList notices;
    try {
        TTransactionGuard transaction(jobs);
        const TObjectID imported = ConditionOf(TpdCondition::GetForNsiImport(jobs, 0));
        TFWPtr<TPDList> all(TPDList::CreateAll<TPDList>(jobs, &TpdFormBaseNsi::Class()));
        FlowShowWaitWindow();
        // Lives inside the try block, so the wait window is gone before the tray notices appear.
        const auto hide = qScopeGuard([] { FlowHideWaitWindow(); });
        for (int i = 0; i < all->GetCount(); ++i) {
            auto *source = static_cast<TpdFormBaseNsi *>(all->GetItem(i));
            if (source->TableName() != ZafSources)
                continue;
            const QString address = source->Info();
            if (address.isEmpty())
                throw Exception(QStringLiteral("Не указзана ссылка для синхронизации!"));
            if (!IsUrlReachable(address, 5))
                throw Exception(QStringLiteral("Ссылка для синхронизации ") + address + QStringLiteral(" недоступна!"));
            const TFlowHttpReply reply = FlowHttpGet(address);
            // Leaves without Commit, so what earlier sources added is undone just as after an
            // exception.
            if (!reply.Ok())
                return false;
            const TXmlNode document = WebService::LoadAnswer(reply.body);
            if (source->NsiFilter1() == QLatin1String("COUNTRY")) {
                const int added = SyncBook(jobs, document, QStringLiteral("COUNTRY"), TpdCountry::Class(),
                                           QStringLiteral("NameLat"), imported);
                if (added > 0)
                    notices << QStringLiteral("Добавлено ") + QString::number(added) + QStringLiteral(" стран");
            } else if (source->NsiFilter1() == QLatin1String("CURRENCY")) {
                const int added = SyncBook(jobs, document, QStringLiteral("CURRENCY"), TpdCurrency::Class(),
                                           QStringLiteral("Name"), imported);
                if (added > 0)
                    notices << QStringLiteral("Добавлено ") + QString::number(added) + QStringLiteral(" валют");
            }
        }
        transaction.Commit();
    } catch (const EAbort &) {
        // Stands before the general handler so that an abort reaches the caller and is not turned
        // into a false result.
        throw;
    } catch (const Exception &) {
        return false;
    }
    // Told once the run is kept: a later source's failure rolls back what
    // an earlier one added, and then nothing was added.
    for (const QString &notice : std::as_const(notices))
        ShowTrayHint(ZafTitle, notice, WebService::InfoIcon);
    return true;
}

/*
 * Turns a stored scheme of steps into monitor lines and runs a line's step on its document,
 * forward or back. A pattern caches its links and objects and creates the starting lines of a run.
 * A line finds its document by walking up its parents, then hands document and direction to its
 * process object, which closes, reopens or deletes the document, runs a registered procedure, or
 * asks which step comes next. Multi-step changes sit in a TSaveScope that counts as successful
 * only once Done() is reached, so an exception abandons the whole step. RegisterFlowPatterns ties
 * the classes to their SQL mappers.
 */
#include "pattern/flow_pd_pattern.h"

#include "pattern/flow_dm_pattern.h"
#include "document/flow_pd_doc.h"
#include "model/flow_registry.h"
#include "model/flow_ui.h"
#include "sql/sql_session.h"

#include <cmath>

// The order must follow TFlowObjectType, because the position picked here is compared with the fot
// constants: index 3, "Процедура условия", is fotCondition.
QStringList FlowObjectTypeNames()
{
    return {QStringLiteral("Бизнес операция"), QStringLiteral("Процедура закрытия"),
            QStringLiteral("Процедура экспорта"), QStringLiteral("Процедура условия"), QStringLiteral("Выбор ИЗ")};
}

// The order must follow TFlowLineStatus: index 2, "Закрыт", is flsClosed.
QStringList FlowLineStatusNames()
{
    return {QStringLiteral("Новый объект"), QStringLiteral("В обработке"), QStringLiteral("Закрыт"),
            QStringLiteral("Импортирован")};
}

namespace {

// A list of the items of class pdClass whose property holds the owner's
// identifier; an owner not yet stored has none (an empty identifier would
// select the rows that belong to nobody).
template<class L>
L *ListOfOwner(TPDObject *owner, const TPDClass &pdClass, const QString &property)
{
    if (!owner->HasID())
        return TPDList::CreateFromDM<L>(owner, nullptr, &pdClass);
    return TPDList::CreateByFilterValues<L>(owner, {QVariant::fromValue(owner->GetID())}, property, &pdClass);
}

// Takes the pointer by reference so that the owner's field becomes null and its getter builds a
// new list on the next call.
template<class L>
void FreeList(L *&list)
{
    if (list) {
        list->Free();
        list = nullptr;
    }
}

} // namespace

// --- process objects ---

TPickObject *TpdFlowObject::ObjectType()
{
    if (!m_objectType)
        m_objectType = TPickObject::CreateWithNames(this, FlowObjectTypeNames());
    return m_objectType;
}

// The result stays null except for a forward export and a condition. The flag deleted is reset
// first, so the caller can rely on it when nothing was removed; when it is true, doc still exists
// in memory but its record has been deleted.
TObjectID TpdFlowObject::Process(TpdFlowDoc *doc, bool forward, TpdFlowMonitorLine *line, TObjectID targetID,
                                 bool &deleted)
{
    deleted = false;
    // A failed step leaves the database as it was before it.
    TSaveScope scope(GetSession());
    TObjectID result;
    const int type = ObjectTypeInt();
    if (type == fotDocument) {
        if (forward) {
            doc->Close();
            doc->Save();
        } else {
            // Stepping back from a document in any status but InWork or Imported only reopens it;
            // with one of those two there is nothing to reopen, so the document itself goes.
            const TObjectID status = doc->ProcessStatusID();
            if (status != FlowStatus::InWork && status != FlowStatus::Imported) {
                doc->Open();
                doc->Save();
            } else {
                doc->Delete();
                deleted = true;
            }
        }
    } else if (!ProcString().isEmpty()) {
        // A procedure's abort does not stop the step.
        bool abort = false;
        // Combinations not matched here do nothing and still succeed: an export stepped back with
        // an empty ProcStringBack returns a null result and leaves the document alone.
        if (forward && type == fotExport) {
            result = TFlowExportFactory::Instance()->RunExportProc(ProcString(), GetSession(), QString(), nullptr,
                                                                   doc->GetID(), targetID, nullptr);
        } else if (forward && type == fotClose) {
            TFlowCloseFactory::Instance()->RunCloseProc(ProcString(), doc, abort, doc->FlowProcessInID());
        } else if (!forward && (type == fotClose || type == fotExport) && !ProcStringBack().isEmpty()) {
            TFlowOpenFactory::Instance()->RunOpenProc(ProcStringBack(), doc, abort, doc->FlowProcessInID());
        }
    } else if (type != fotCondition) {
        // Reached in both directions, so a close or export object needs ProcString even for a step
        // back that would run only ProcStringBack.
        throw Exception(QStringLiteral("Не заполнена процедура в бизнес объекте ") + Name() + QLatin1Char('.'));
    } else {
        result = PickNextStep(line);
    }
    scope.Done();
    return result;
}

// Collects the targets of the arrows leaving the line's pattern object. With links 5→7, 5→9 and
// 7→9 and the line at 5, the candidates are 7 and 9. A missing line gives no candidates and ends
// in the same exception as a dead end.
TObjectID TpdFlowObject::PickNextStep(TpdFlowMonitorLine *line)
{
    QList<TObjectID> next;
    if (line) {
        const TObjectID from = line->FlowPatternObjectId();
        TpdFlowLinkList *links = line->FlowPattern()->Lines();
        for (int i = 0; i < links->GetCount(); ++i) {
            // Despite the names, In is the end the arrow leaves and Out the end it enters;
            // swapping them would offer the previous steps.
            if (links->Item(i)->FlowObjectInId() == from)
                next << links->Item(i)->FlowObjectOutId();
        }
    }
    if (next.isEmpty())
        throw Exception(QStringLiteral("Некоректный бизнес процесс. Нет выхода из процедуры условия ") + Name() +
                        QLatin1Char('.'));
    TObjectID picked;
    // A refusal has to throw: a null result returned normally would let Process complete its scope
    // as if a step had been picked.
    if (!FlowPickPatternObject(this, next, picked))
        throw Exception(QStringLiteral("Прервано пользователем."));
    return picked;
}

TpdFlowObjectList *TpdFlowObjectList::CreateByClass(TFWObject *session, const QString &className)
{
    return CreateListFromMapper<IdmFlowObject, TpdFlowObjectList>(
        session, &TpdFlowObject::Class(), [&](IdmFlowObject *dm) { dm->SelectByInputClass(className); });
}

// --- pattern objects and links ---

TObjectID TpdFlowPatternObject::FlowPatternId() const
{
    // Defined here and not inline, because TpdFlowPattern is only forward declared where the
    // header defines this class; the same holds for TpdFlowLink.
    return ObjectIDDef(m_flowPattern, m_flowPatternId);
}

void TpdFlowPatternObject::SetFlowPatternId(TObjectID value)
{
    SetRefIDValue(SyncRefID(m_flowPatternId, m_flowPattern), m_flowPattern, value);
}

TpdFlowPattern *TpdFlowPatternObject::FlowPattern()
{
    return GetRefObject(m_flowPattern, m_flowPatternId);
}

TObjectID TpdFlowLink::FlowPatternId() const
{
    return ObjectIDDef(m_flowPattern, m_flowPatternId);
}

void TpdFlowLink::SetFlowPatternId(TObjectID value)
{
    SetRefIDValue(SyncRefID(m_flowPatternId, m_flowPattern), m_flowPattern, value);
}

TpdFlowPattern *TpdFlowLink::FlowPattern()
{
    return GetRefObject(m_flowPattern, m_flowPatternId);
}

// --- patterns ---

void TpdFlowPattern::SetChart(const QByteArray &value)
{
    m_chart = value;
    // Set without comparing old and new bytes, so assigning an identical chart also makes the next
    // Save write.
    SetModified(true);
}

TpdFlowLinkList *TpdFlowPattern::Lines()
{
    if (!m_lines)
        m_lines = ListOfOwner<TpdFlowLinkList>(this, TpdFlowLink::Class(), QStringLiteral("FlowPatternID"));
    return m_lines;
}

TpdFlowPatternObjectList *TpdFlowPattern::Objects()
{
    if (!m_objects) {
        m_objects =
            ListOfOwner<TpdFlowPatternObjectList>(this, TpdFlowPatternObject::Class(), QStringLiteral("FlowPatternID"));
    }
    return m_objects;
}

void TpdFlowPattern::DropLists()
{
    // Pointers obtained earlier from Lines() or Objects() are dead after this.
    FreeList(m_lines);
    FreeList(m_objects);
}

void TpdFlowPattern::Load(TObjectID id)
{
    // A referencing object reloads the same pattern on every access: its
    // loaded lists, which callers may hold, stay.
    if (id != GetID() || id.isNull())
        DropLists();
    // Must follow the test above, which compares against the identifier held before loading:
    // Load(5) on pattern 5 keeps the lists, Load(7) drops them.
    inherited::Load(id);
}

void TpdFlowPattern::Save()
{
    // Returns before the lists are looked at, so changes to links or objects are stored only while
    // GetModified() is true.
    if (!GetModified())
        return;
    TSaveScope scope(GetSession());
    IDMInterface *dm = GetDMInterface();
    const bool isNew = !HasID();
    // The pattern objects and links carry the pattern's identifier: a new
    // pattern gets its record first.
    if (isNew)
        dm->WriteObject(this, false);
    try {
        // Links refer to pattern objects: new objects are stored before the
        // links, removed links leave before the removed objects.
        if (m_objects) {
            // Saves item by item because SaveAll would also carry out removals, while a removed
            // link may still refer to a removed object. If object 9 and link 5→9 are both removed,
            // the link goes in m_lines->SaveAll() and object 9 in the later m_objects->SaveAll().
            for (int i = 0; i < m_objects->GetCount(); ++i) {
                TpdFlowPatternObject *item = m_objects->Item(i);
                if (item->FlowPatternId().isNull())
                    item->SetFlowPatternId(GetID());
                item->Save();
            }
        }
        if (m_lines) {
            for (int i = 0; i < m_lines->GetCount(); ++i) {
                if (m_lines->Item(i)->FlowPatternId().isNull())
                    m_lines->Item(i)->SetFlowPatternId(GetID());
            }
            m_lines->SaveAll();
        }
        if (m_objects)
            m_objects->SaveAll();
        inherited::Save();
    } catch (...) {
        // The record is gone with the save step; the pattern is new again.
        if (isNew)
            dm->SetObjectID(this, TObjectID());
        throw;
    }
    scope.Done();
}

void TpdFlowPattern::Delete()
{
    TSaveScope scope(GetSession());
    if (HasID()) {
        // Calls the getters, not the fields, so that rows never loaded are deleted too. Links go
        // first because they refer to the objects.
        Lines()->DeleteAllAndSave();
        Objects()->DeleteAllAndSave();
    }
    inherited::Delete();
    scope.Done();
}

TObjectID TpdFlowPattern::StartMonitor(TpdFlowMonitorLineList *lines, TObjectID orgID)
{
    TSaveScope scope(GetSession());
    TpdFlowLinkList *links = Lines();
    // Brings links with the same source together, so the loop can skip repeats by looking at the
    // previous link alone. This reorders the pattern's cached list for everyone holding it.
    links->Sort(QStringLiteral("FlowObjectInId"));
    TObjectID last;
    bool added = false;
    if (links->GetCount() > 0 || Objects()->GetCount() != 1) {
        // Each object that links leave and no link enters starts a line.
        for (int i = 0; i < links->GetCount(); ++i) {
            // With links 1→2, 1→3 and 2→3, object 1 is tried once and starts a line, while 2 is
            // rejected because 1→2 enters it.
            const TObjectID from = links->Item(i)->FlowObjectInId();
            if (i > 0 && links->Item(i - 1)->FlowObjectInId() == from)
                continue;
            bool entered = false;
            for (int j = 0; j < links->GetCount() && !entered; ++j)
                entered = links->Item(j)->FlowObjectOutId() == from;
            if (!entered) {
                last = AddMonitorLine(lines, from, orgID);
                added = true;
            }
        }
    } else {
        last = AddMonitorLine(lines, Objects()->Item(0)->GetID(), orgID);
        added = true;
    }
    // Happens when every source is also entered, as in the cycle 1→2, 2→1, or when there are no
    // links and the object count is not exactly one.
    if (!added)
        throw Exception(QStringLiteral("Некоректный бизнес процесс."));
    scope.Done();
    return last;
}

TObjectID TpdFlowPattern::AddMonitorLine(TpdFlowMonitorLineList *lines, TObjectID patternObjectID, TObjectID orgID)
{
    // Without a list, own frees the line object on return and the stored record is reachable only
    // through the returned identifier.
    TFWPtr<TpdFlowMonitorLine> own;
    TpdFlowMonitorLine *line = nullptr;
    if (lines) {
        line = TFWObject::Create<TpdFlowMonitorLine>(lines);
    } else {
        own.reset(TFWObject::Create<TpdFlowMonitorLine>(GetSession()));
        line = own.get();
    }
    line->SetFlowPatternId(GetID());
    // Must precede the status, since ProcessObject() is reached through the pattern object.
    line->SetFlowPatternObjectId(patternObjectID);
    // A document object's line waits for its document; any other step is
    // under way at once.
    line->SetMonitorStatusInt(line->ProcessObject()->ObjectTypeInt() == fotDocument ? flsNew : flsInWork);
    line->SetOrgID(orgID);
    line->Save();
    // The name is the line's own identifier, which exists only after the first Save; hence the
    // second one.
    line->SetName(IDToStr(line->GetID()));
    line->Save();
    return line->GetID();
}

// --- monitor lines ---

TPickObject *TpdFlowMonitorLine::MonitorStatus()
{
    if (!m_status)
        m_status = TPickObject::CreateWithNames(this, FlowLineStatusNames());
    return m_status;
}

TpdFlowDoc *TpdFlowMonitorLine::FindDoc()
{
    TpdFlowMonitorLine *line = this;
    while (line->ProcessObject()->ObjectTypeInt() != fotDocument) {
        if (line->ParentId().isNull())
            throw Exception(QStringLiteral("Неверная настройка бизнес процесса."));
        line = line->Parent();
    }
    const QString className = line->ProcessObject()->ProcessIn()->PDSClass();
    // An unknown class or a missing document would let the step work on an
    // empty document and store it as a new one.
    const TPDClass *docClass = FindPDClass(className);
    if (!docClass)
        throw Exception(QStringLiteral("Класс ") + className + QStringLiteral(" не найден"));
    // Guards the static_cast below, which checks nothing at run time.
    if (!docClass->MetaObject()->inherits(&TpdFlowDoc::staticMetaObject))
        throw Exception(QStringLiteral("Класс ") + className + QStringLiteral(" должен наследоваться от TpdFlowDoc."));
    // IdDoc is a double while the identifier is a scaled integer. Rounding matters because a
    // product can fall just short of a whole number: 0.29 * 100 gives 28.999999999999996, which
    // truncation would turn into 28.
    const TObjectID docID = TObjectID::fromRaw(std::llround(line->IdDoc() * TObjectID::Scale));
    if (docID.isNull())
        throw Exception(QStringLiteral("Документ не найден"));
    return static_cast<TpdFlowDoc *>(docClass->CreateById(GetSession(), docID));
}

TObjectID TpdFlowMonitorLine::Process(bool forward, bool &deleted, TObjectID targetID)
{
    // Looked up first, so a wrongly configured chain throws before any step runs. Both objects are
    // temporary and freed on return; the line passes itself on so that a condition can read its
    // pattern's links.
    TFWPtr<TpdFlowDoc> doc(FindDoc());
    TFWPtr<TpdFlowObject> object(TPDObject::CreateById<TpdFlowObject>(GetSession(), ProcessObject()->GetID()));
    return object->Process(doc.get(), forward, this, targetID, deleted);
}

TpdFlowMonitorLineList *TpdFlowMonitorLineList::CreateByObject(TFWObject *session, int status, TObjectID excludeID,
                                                               TObjectID flowObjectID)
{
    // SelectByObject takes the process object before the excluded line, the reverse of this
    // method's parameters. Both are TObjectID, so a mix-up would compile.
    return CreateListFromMapper<IdmFlowMonitorLine, TpdFlowMonitorLineList>(
        session, &TpdFlowMonitorLine::Class(),
        [&](IdmFlowMonitorLine *dm) { dm->SelectByObject(status, flowObjectID, excludeID); });
}

// --- monitors ---

TpdFlowMonitorLineList *TpdFlowMonitor::Lines()
{
    if (!m_lines)
        m_lines =
            ListOfOwner<TpdFlowMonitorLineList>(this, TpdFlowMonitorLine::Class(), QStringLiteral("FlowMonitorID"));
    return m_lines;
}

void TpdFlowMonitor::Load(TObjectID id)
{
    // Tested before the inherited load for the same reason as in TpdFlowPattern::Load; reloading
    // the same monitor keeps the list callers may hold.
    if (id != GetID() || id.isNull())
        FreeList(m_lines);
    inherited::Load(id);
}

void TpdFlowMonitor::Delete()
{
    TSaveScope scope(GetSession());
    // Lines() loads the list if needed, so stored lines are removed even when nobody has asked for
    // them yet.
    if (HasID())
        Lines()->DeleteAllAndSave();
    inherited::Delete();
    scope.Done();
}

// --- registration ---

void RegisterFlowPatterns()
{
    // Each class appears in two blocks, here and below with its SQL mapper; a class added to one
    // needs its entry in the other.
    RegisterPDClass(TpdFlowObject::Class(), TpdFlowObject::GetClassCaption());
    RegisterPDClass(TpdFlowPattern::Class(), TpdFlowPattern::GetClassCaption());
    RegisterPDClass(TpdFlowPatternObject::Class(), TpdFlowPatternObject::GetClassCaption());
    RegisterPDClass(TpdFlowLink::Class(), QString());
    RegisterPDClass(TpdFlowMonitor::Class(), QString());
    RegisterPDClass(TpdFlowMonitorLine::Class(), TpdFlowMonitorLine::GetClassCaption());
    TSQLObjectFactory *factory = TSQLObjectFactory::Instance();
    factory->RegisterClasses(TpdFlowObject::Class(), TdmFlowObject::Class());
    factory->RegisterClasses(TpdFlowPattern::Class(), TdmFlowPattern::Class());
    factory->RegisterClasses(TpdFlowPatternObject::Class(), TdmFlowPatternObject::Class());
    factory->RegisterClasses(TpdFlowLink::Class(), TdmFlowLink::Class());
    factory->RegisterClasses(TpdFlowMonitor::Class(), TdmFlowMonitor::Class());
    factory->RegisterClasses(TpdFlowMonitorLine::Class(), TdmFlowMonitorLine::Class());
}

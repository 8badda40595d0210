// Copying domain objects between sessions, with the import mode that matches
// stored records by key or identifier and resolves conflicts.

#include "fw_dm.h"
#include "fw_import_hooks.h"
#include "fw_ptr.h"
#include "fw_pdlist.h"

#include <QFile>
#include <QMetaProperty>

namespace {
TImportConflictHandler &ConflictHandler()
{
    static TImportConflictHandler handler;
    return handler;
}

TFindExistingHandler &FindExistingHandler()
{
    static TFindExistingHandler handler;
    return handler;
}

QString &ImportLogName()
{
    static QString name;
    return name;
}

void WriteImportLog(const QString &line)
{
    const QString &name = ImportLogName();
    if (name.isEmpty())
        return;
    QFile file(name);
    if (file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text))
        file.write((line + QLatin1Char('\n')).toUtf8());
}

bool IsUsableKey(const QVariant &key)
{
    if (Variant::IsArray(key))
        return true;
    const QString text = Variant::ToString(key);
    return !text.isEmpty() && text != QLatin1String("0");
}
} // namespace

void SetImportConflictHandler(TImportConflictHandler handler)
{
    ConflictHandler() = std::move(handler);
}

void SetFindExistingHandler(TFindExistingHandler handler)
{
    FindExistingHandler() = std::move(handler);
}

bool HasFindExistingHandler()
{
    return bool(FindExistingHandler());
}

void SetImportLog(const QString &fileName)
{
    ImportLogName() = fileName;
}

QString ImportLogFile()
{
    return ImportLogName();
}

void TPDObject::InternalCopyFrom(TPDObject *source, const QMetaObject *typeInfo, bool import, bool skipLists,
                                 bool assignNew)
{
    TFlagGuard importing(m_importing);
    TDMObject *dm = GetDMObject();

    if (!import) {
        if (source->HasID())
            Load(source->GetID());
        dm->CopyObject(this, source, typeInfo);
        return;
    }
    if (!source->HasID()) {
        dm->CopyObject(this, source, typeInfo);
        return;
    }

    // a. Match a stored record by key, else by the source's identifier.
    const QVariant key = source->GetKeyValue();
    bool matched = false;
    if (IsUsableKey(key)) {
        if (!Variant::IsArray(key))
            WriteImportLog(source->ClassName() + QStringLiteral("_LoadByKodValue_") + Variant::ToString(key));
        matched = LoadByKeyValue(key);
    }
    if (!matched) {
        WriteImportLog(source->ClassName() + QStringLiteral("_not Loaded"));
        const QVariant ownKey = GetKeyValue();
        // A class whose key is its identifier has nothing more to try.
        if (Variant::IsArray(ownKey) || Variant::ToString(ownKey) != IDToStr(GetID()))
            Load(source->GetID());
    }

    // b. A stored record matches: the class's decision says what to do.
    if (HasID()) {
        int decision = dm->ImportDecision;
        if (decision == idAsk) {
            if (ConflictHandler()) {
                bool applyToAll = false;
                decision = ConflictHandler()(this, source, applyToAll);
                if (applyToAll)
                    dm->ImportDecision = decision;
            } else {
                decision = idSkip;
            }
        }
        if (decision == idNewRecord) {
            TFWPtr<TPDObject> fresh(GetClass().Create(GetSession()));
            dm->WriteObject(fresh.get(), false);
            dm->SetObjectID(this, fresh->GetID());
        }
        if (decision == idOverwrite || decision == idNewRecord) {
            Assign(source);
            CopySubObjects(source, typeInfo, skipLists, false);
        }
        return;
    }

    // c. No stored record matches.
    if (assignNew) {
        Assign(source);
    } else {
        TObjectID chosen;
        if (GetClass().GetTreeNodeID() != 0 && FindExistingHandler())
            chosen = FindExistingHandler()(this, source);
        if (!chosen.isNull()) {
            Load(chosen);
            // The incoming side learns the key of the record chosen for it.
            {
                TFlagGuard loading(source->m_loading);
                source->SetKeyValue(GetKeyValue());
            }
            source->SetModified(true);
            source->Save();
        } else {
            // The record keeps its source identifier, but never at the cost of
            // a stored record of another object that has the same identifier.
            if (dm->RecordExists(GetClass(), source->GetID()))
                throw Exception(GetClass().GetClassCaption() + QStringLiteral(": запись с идентификатором ")
                                + IDToStr(source->GetID())
                                + QStringLiteral(" уже есть и не совпадает с загружаемой по ключу; загрузка остановлена."));
            SetID(source->GetID());
            dm->WriteObject(this, true);
            dm->CopyObject(this, source, typeInfo);
        }
    }
    CopySubObjects(source, typeInfo, skipLists, assignNew);
}

void TPDObject::CopySubObjects(TPDObject *source, const QMetaObject *typeInfo, bool skipLists, bool assignNew)
{
    for (int i = 0; i < typeInfo->propertyCount(); ++i) {
        const QMetaProperty p = typeInfo->property(i);
        if (!(p.metaType().flags() & QMetaType::PointerToGadget))
            continue;
        const QMetaObject *kind = p.metaType().metaObject();
        if (!kind)
            continue;
        const bool isObject = kind->inherits(&TPDObject::staticMetaObject);
        const bool isList = kind->inherits(&TPDList::staticMetaObject);
        if (!isObject && !(isList && !skipLists))
            continue;
        const int own = metaObject()->indexOfProperty(p.name());
        if (own < 0)
            continue;
        TFWObject *mine = PropertyObject(metaObject()->property(own).readOnGadget(this));
        TFWObject *theirs = PropertyObject(p.readOnGadget(source));
        if (!mine || !theirs || mine->SkipCopy || theirs->SkipCopy)
            continue;
        if (isObject) {
            static_cast<TPDObject *>(mine)->CopyFrom(static_cast<TPDObject *>(theirs), true, assignNew);
        } else {
            auto *list = static_cast<TPDList *>(mine);
            auto *from = static_cast<TPDList *>(theirs);
            list->CheckSameClass(from, QStringLiteral("Cannot assign "), QStringLiteral(" to "));
            // The old items wait for deletion until the owner is saved; the
            // copies are appended beside them (a plain CopyFrom would drop them
            // unsaved and leave their records behind).
            list->DeleteAll();
            list->AppendCopiesOf(from, true, assignNew);
        }
    }
}

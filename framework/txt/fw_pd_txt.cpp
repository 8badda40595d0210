#include "fw_pd_txt.h"

#include "fw_codepage.h"
#include "script/shared_data.h"

#include <QMetaProperty>

TpdListTxt *TpdObjectTxt::ListTxt() const
{
    return dynamic_cast<TpdListTxt *>(Parent());
}

void TpdObjectTxt::Save()
{
    TpdListTxt *list = ListTxt();
    if (!list)
        return;
    if (!HasID()) {
        // The line is written by the next save (a dataset saves a new record
        // when it is inserted and again when it is posted).
        SetID(list->File().TakeNextID());
        return;
    }
    list->File().SaveRecord(GetID(), GetTextFields());
    SetModified(false);
}

void TpdObjectTxt::Delete()
{
    TpdListTxt *list = ListTxt();
    if (list && HasID())
        list->File().DeleteRecord(GetID());
}

void TpdObjectTxt::AssignProperties(const TPDObject *source, const QMetaObject *typeInfo)
{
    const QMetaObject *own = metaObject();
    for (int i = 0; i < typeInfo->propertyCount(); ++i) {
        const QMetaProperty from = typeInfo->property(i);
        const int index = FindPropertyIndex(own, QString::fromLatin1(from.name()));
        if (index < 0)
            continue;
        const QMetaProperty to = own->property(index);
        const QVariant value = from.readOnGadget(source);
        if (value.metaType().flags() & QMetaType::PointerToGadget) {
            // A pick object keeps its own names and takes the chosen one.
            auto *theirs = dynamic_cast<TPickObject *>(PropertyObject(value));
            auto *mine = dynamic_cast<TPickObject *>(PropertyObject(to.readOnGadget(this)));
            if (theirs && mine)
                mine->SetValueIndex(theirs->ValueIndex());
            continue;
        }
        if (to.isWritable() && value.isValid())
            to.writeOnGadget(this, value);
    }
}

void TpdObjectTxt::CopyFrom(TPDObject *source, bool import, bool assignNew)
{
    Q_UNUSED(import);
    Q_UNUSED(assignNew);
    AssignProperties(source, source->metaObject());
}

TPDObject *TpdListTxt::GetItem(int index)
{
    return static_cast<TPDObject *>(GetChild(index));
}

void TpdListTxt::ReadFile(TObjectID startID, const QString &fileName)
{
    const TPDClass *pdClass = PDClass();
    if (!pdClass || !pdClass->InheritsFrom(TpdObjectTxt::Class()))
        throw Exception(ClassName() + QStringLiteral(": класс ")
                        + (pdClass ? pdClass->ClassName() : QStringLiteral("nil"))
                        + QStringLiteral(" не является текстовым объектом"));
    m_file.SetFileName(fileName);
    if (!fileName.isEmpty() && FileOrPackExists(fileName)) {
        if (PackedMode)
            m_file.LoadFromBytes(ToCp1251(ReadSharedText(fileName)));
        else
            m_file.Load();
    }
    const QList<TTextRecord> records = m_file.ReadRecords(startID);
    for (const TTextRecord &record : records) {
        auto *item = static_cast<TpdObjectTxt *>(pdClass->Create(this));
        item->SetID(record.ID);
        m_fieldBuffer = record.Fields;
        // Filling from the file is a load: the object stays unmodified.
        item->SetLoading(true);
        try {
            item->SetTextFields(m_fieldBuffer);
        } catch (...) {
            item->SetLoading(false);
            throw;
        }
        item->SetLoading(false);
    }
    m_fieldBuffer.clear();
}

/*
 * Keeps the records picked for a reference-book parameter together with its parsed setting. The
 * setting is parsed once at creation; the pick list is made by the first call that adds, replaces
 * or asks for it, and the text and identifier getters only read it. Picker results are first
 * turned into texts, then added one at a time.
 */
#include "filter_object.h"

#include "fw_dm.h"
#include "fw_pdobject.h"
#include "fw_variant.h"

QString BadSettingText(const QString &setting)
{
    return QStringLiteral("Неверная настройка ") + setting;
}

TFilterSetting TFilterSetting::Parse(const QString &setting, int minItems, int maxItems)
{
    const QStringList items = setting.split(QLatin1Char(','));
    // Empty parts count as items, so "12," passes as two. A caller's minItems must be at least 2,
    // because the second item is read without a further check.
    if (items.size() < minItems || items.size() > maxItems)
        throw Exception(BadSettingText(setting));
    TFilterSetting result;
    result.ItemCount = int(items.size());
    result.TreeNum = items.at(0).trimmed().toInt();
    // Two items carry no class: "12,Name" gives TreeNum 12 and DisplayField "Name", whereas in
    // "12,Cls,Name" the second item is the class and the third the field.
    if (items.size() == 2) {
        result.DisplayField = items.at(1).trimmed();
        return result;
    }
    result.ClassName = items.at(1).trimmed();
    result.DisplayField = items.at(2).trimmed();
    if (items.size() > 3)
        result.TreeFilterName = items.at(3).trimmed();
    if (items.size() > 4)
        result.Option = items.at(4).trimmed().toInt();
    return result;
}

TFilterObject *TFilterObject::CreateFor(TFWObject *parent, const QString &setting)
{
    // Parsed before the object is created, so a bad setting raises without leaving a half-made
    // object under the parent.
    const TFilterSetting parsed = TFilterSetting::Parse(setting);
    auto *object = TFWObject::Create<TFilterObject>(parent);
    object->m_setting = parsed;
    if (!parsed.ClassName.isEmpty())
        object->m_pdClass = FindPDClass(parsed.ClassName);
    return object;
}

TPDList *TFilterObject::GetList()
{
    if (!m_list) {
        m_list = TFWObject::Create<TPDList>(this);
        m_list->LoadItems(m_pdClass, nullptr);
    }
    return m_list;
}

QStringList TFilterObject::GetIDs()
{
    QStringList ids;
    // Tests the member instead of calling GetList, so that reading the picks does not create the
    // list.
    if (!m_list)
        return ids;
    for (int i = 0; i < m_list->GetCount(); ++i)
        ids.append(IDToStr(m_list->GetItem(i)->GetID()));
    return ids;
}

QString TFilterObject::GetValuesText()
{
    QStringList values;
    if (!m_list)
        return QString();
    for (int i = 0; i < m_list->GetCount(); ++i)
        values.append(Variant::ToString(GetPropValueByPath(m_list->GetItem(i), DisplayField())));
    return values.join(QLatin1Char(','));
}

QString TFilterObject::GetIDList()
{
    return BracketedIDList(GetIDs(), QStringLiteral(" "));
}

void TFilterObject::AddPickedText(const QString &id)
{
    TPDList *list = GetList();
    bool ok = false;
    id.trimmed().toDouble(&ok);
    const TObjectID value = ok ? StrToID(id.trimmed()) : TObjectID();
    // Only numeric identifiers are matched against the picks: "5" added twice gives one record,
    // "abc" added twice gives two empty ones.
    if (ok && !value.isNull() && list->LocateByID(false, value))
        return;
    TPDObject *item = list->Append();
    if (!value.isNull())
        item->Load(value);
}

void TFilterObject::AddPicked(const QVariant &ids)
{
    for (const QString &id : PickedIDTexts(ids))
        AddPickedText(id);
}

void TFilterObject::ClearPicks()
{
    if (m_list)
        m_list->Clear();
}

void TFilterObject::ReplacePicks(TPDList *source)
{
    TPDList *list = GetList();
    // Emptied before copying, so source must not be this object's own list.
    list->Clear();
    for (int i = 0; i < source->GetCount(); ++i)
        list->Append()->CopyFrom(source->GetItem(i), false, false);
}

QStringList PickedIDTexts(const QVariant &ids)
{
    QStringList result;
    // A list gives one text per element, null elements included; a single null or invalid value
    // gives none. A plain string such as "5,7" is not split and stays one text.
    if (ids.typeId() == QMetaType::QVariantList || ids.typeId() == QMetaType::QStringList) {
        for (const QVariant &id : ids.toList())
            result.append(Variant::ToString(id));
    } else if (ids.isValid() && !ids.isNull()) {
        result.append(Variant::ToString(ids));
    }
    return result;
}

QString BracketedIDList(const QStringList &ids, const QString &pad)
{
    if (ids.isEmpty())
        return QString();
    return QLatin1Char('(') + pad + ids.join(QLatin1Char(',')) + pad + QLatin1Char(')');
}

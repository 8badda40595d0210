#pragma once

// The records a user picked for a reference-book filter parameter, with the
// parsed reference-book setting of the parameter ("TreeNum,Class,Field,...").

#include "fw_pdlist.h"
#include "fwobject.h"

#include <QStringList>
#include <QVariant>

class TDMSession;

// The comma-separated reference-book setting: 2 items are TreeNum and
// DisplayField; 3 to 5 add the domain class name after TreeNum, then the
// tree filter name and the option of the typed-text lookup.
struct TFilterSetting
{
    int TreeNum = 0;
    QString ClassName;
    QString DisplayField;
    QString TreeFilterName;
    int Option = 0;
    int ItemCount = 0;

    // Any other number of items than minItems..maxItems raises
    // "Неверная настройка " followed by the setting.
    static TFilterSetting Parse(const QString &setting, int minItems = 2, int maxItems = 5);
};

// The text every bad setting is reported with.
QString BadSettingText(const QString &setting);

class TFilterObject : public TFWObject
{
public:
    // Parses the setting (raises on a bad one).
    static TFilterObject *CreateFor(TFWObject *parent, const QString &setting);

    int TreeNum() const { return m_setting.TreeNum; }
    // Null for a two-item setting or a class name that is not registered.
    const TPDClass *PDClass() const { return m_pdClass; }
    QString DisplayField() const { return m_setting.DisplayField; }
    QString TreeFilterName() const { return m_setting.TreeFilterName; }
    int Option() const { return m_setting.Option; }
    const TFilterSetting &Setting() const { return m_setting; }

    // The picked records, created on first access on the program's session.
    TPDList *GetList();
    bool HasPicks() const { return m_list && m_list->GetCount() > 0; }
    // DisplayField of every picked record joined with ","; empty when none.
    QString GetValuesText();
    // "( 5,7 )"; empty when nothing is picked.
    QString GetIDList();
    // The picked identifiers in general number format.
    QStringList GetIDs();
    // Appends and loads each identifier not yet picked (a single value or a
    // list); an identifier that does not parse adds an empty record.
    void AddPicked(const QVariant &ids);
    void AddPickedText(const QString &id);
    void ClearPicks();
    // Replaces the picks by copies of another list's records.
    void ReplacePicks(TPDList *source);

protected:
    TFilterObject() = default;
    friend class TFWObject;

private:
    TFilterSetting m_setting;
    const TPDClass *m_pdClass = nullptr;
    TPDList *m_list = nullptr;
};

// Identifiers returned by a picker (one value or a list of values) as texts.
QStringList PickedIDTexts(const QVariant &ids);
// "(" + ids joined with "," + ")" with the given padding inside the brackets;
// empty for no identifiers.
QString BracketedIDList(const QStringList &ids, const QString &pad);

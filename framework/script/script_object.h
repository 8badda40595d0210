#pragma once

#include "script_value.h"

#include <QStringList>

#include <memory>
#include <vector>

// An object a script reaches through a variable: properties, indexed
// properties (the default one has the empty name) and methods. Names come in
// upper case. The getters answer false for a name the object does not know.
class TScriptObject
{
public:
    virtual ~TScriptObject() = default;
    virtual QString ClassName() const = 0;

    virtual bool GetProperty(const QString &name, TScriptValue &value);
    virtual bool SetProperty(const QString &name, const TScriptValue &value);
    virtual bool GetIndexed(const QString &name, const TScriptValue &index, TScriptValue &value);
    virtual bool SetIndexed(const QString &name, const TScriptValue &index, const TScriptValue &value);
    virtual bool CallMethod(const QString &name, std::vector<TScriptValue> &args, TScriptValue &result);
};

// A string list: either one the host owns (handed to the script by pointer
// and seen live) or one the script created with TStringList.Create.
// Count, Strings[i] (also the default index), IndexOf, Add, Insert, Delete,
// Clear, CommaText, Text, Values[name], Names[i], Free.
class TScriptStringList : public TScriptObject
{
public:
    TScriptStringList() : m_list(&m_own) {}
    explicit TScriptStringList(QStringList *hostList) : m_list(hostList ? hostList : &m_own) {}

    QString ClassName() const override { return QStringLiteral("TStringList"); }
    QStringList &List() { return *m_list; }

    bool GetProperty(const QString &name, TScriptValue &value) override;
    bool SetProperty(const QString &name, const TScriptValue &value) override;
    bool GetIndexed(const QString &name, const TScriptValue &index, TScriptValue &value) override;
    bool SetIndexed(const QString &name, const TScriptValue &index, const TScriptValue &value) override;
    bool CallMethod(const QString &name, std::vector<TScriptValue> &args, TScriptValue &result) override;

    // Comma text as the platform's string lists write and read it: an item
    // holding a blank, a comma or a quote is quoted with '"'.
    static QString ToCommaText(const QStringList &list);
    static QStringList FromCommaText(const QString &text);

private:
    int CheckedIndex(const TScriptValue &index) const;

    QStringList m_own;
    QStringList *m_list;
};

// The error object of "on E: Exception do" and of Exception.Create(text):
// its Message property holds the text.
std::shared_ptr<TScriptObject> MakeScriptException(const QString &message);

// Classes a script may name: TStringList (Create) and Exception
// (Create(message)); null for any other name (upper case).
std::shared_ptr<TScriptObject> FindScriptClass(const QString &upperName);

#pragma once

// Mappers that check their table's structure once before the first
// statement, and the small routines that fill objects and lists from a
// mapper's selection. Every text compared in a statement is bound as a
// parameter.

#include "fw_ptr.h"
#include "fw_dm.h"
#include "fw_errors.h"
#include "fw_pdlist.h"
#include "sql/sql_object.h"
#include "sql/sql_params.h"

#include <QVariantMap>

// The mapper M of pdClass in the session of object; raises without a session.
template<class M>
M *SessionMapper(TFWObject *object, const TPDClass &pdClass)
{
    TDMSession *session = FindSession(object);
    if (!session)
        throw Exception(QStringLiteral("Не задана сессия базы данных"));
    return static_cast<M *>(session->GetDMObjectForClass(&pdClass));
}

// A new list L of owner, filled from the selection that open makes the
// mapper hold; freed when that fails.
template<class L, class M, class F>
L *FillFromMapper(TFWObject *owner, const TPDClass &pdClass, F &&open)
{
    TFWPtr<L> list(TFWObject::Create<L>(owner));
    M *mapper = SessionMapper<M>(owner, pdClass);
    open(mapper);
    list->LoadItems(&pdClass, mapper);
    return list.release();
}

// Runs a statement with bound values into the mapper's own dataset, after
// the mapper's table structure was checked once.
template<class Base>
class TSQLCheckedMapper : public Base
{
public:
    void RunSQL(const QString &sql, TPDObject *object, const QString &caption, TSQLQuery *dataset) override
    {
        Base::SyncStructure(nullptr, nullptr);
        Base::RunSQL(sql, object, caption, dataset);
    }

    // Opens sql with name=value pairs bound; the result is the mapper's selection.
    void OpenBound(const QString &sql, const QVariantMap &values)
    {
        TSQLParams params;
        for (auto it = values.begin(); it != values.end(); ++it)
            params.SetValue(it.key(), it.value());
        Base::SyncStructure(nullptr, nullptr);
        Base::RunSQLParams(sql, QString(), &params, nullptr);
    }

protected:
    using Base::Base;
};

// A new object T of parent holding the first row of the selection that open
// makes the mapper hold (identifier 0 when there is none); freed when that fails.
template<class T, class M, class F>
T *CreateFromFirstRow(TFWObject *parent, F &&open)
{
    TFWPtr<T> object(TFWObject::Create<T>(parent));
    M *mapper = SessionMapper<M>(parent, T::Class());
    open(mapper);
    if (mapper->NotEof())
        mapper->FetchObject(object.get());
    return object.release();
}

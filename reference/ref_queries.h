#pragma once

// Lists and objects filled from named query files and mapper selections,
// shared by the reference books.

#include "ref_nsi.h"

#include "fw_ptr.h"
#include "sql/sql_params.h"

#include <QScopeGuard>
#include <QVariantMap>

// A list of rows of a named query file of the class's table, with the
// query's variables and, for "Params" files, the same values bound.
template<class L>
L *ListBySQLFile(TFWObject *owner, const TPDClass &pdClass, const QString &queryName, const QVariantMap &vars,
                 bool withParams = false)
{
    QVariantList values;
    QVariantList names;
    for (auto it = vars.begin(); it != vars.end(); ++it) {
        names << it.key();
        values << it.value();
    }
    if (!withParams)
        return TPDList::CreateBySQLFile<L>(owner, &pdClass, values, names, queryName);
    SQLFileParams.Clear();
    for (auto it = vars.begin(); it != vars.end(); ++it)
        SQLFileParams.SetValue(it.key(), it.value());
    // The shared parameters are emptied again on every way out.
    const auto clear = qScopeGuard([] { SQLFileParams.Clear(); });
    return TPDList::CreateBySQLFileParams<L>(owner, &pdClass, values, names, queryName);
}

// A new object of class T in the session loaded with the first row that
// select opens through the mapper interface I (id 0 when there is none).
template<class T, class I, class Select>
T *CreateFetched(TDMSession *session, Select &&select)
{
    TFWPtr<T> object(TFWObject::Create<T>(session));
    select(MapperInterface<I>(object.get()));
    object->GetDMInterface()->FetchObject(object.get());
    return object.release();
}

#pragma once

// Lists filled from named query files whose values are bound, not glued
// into the SQL text.

#include "fw_pdlist.h"
#include "sql/sql_params.h"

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
    TSQLParams params;
    for (auto it = vars.begin(); it != vars.end(); ++it)
        params.SetValue(it.key(), it.value());
    return TPDList::CreateBySQLFile<L>(owner, &pdClass, values, names, queryName, &params);
}

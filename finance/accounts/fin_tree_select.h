#pragma once

// The two tree finders the folder books of this module share: the rows under
// a parent and the folders, each under an optional condition and order.

#include "nsi/ref_nsi.h"

inline void SelectTreeChildren(TSQLObjectBase *mapper, const QString &condition, TObjectID parentId,
                               const QString &orderBy = QString())
{
    const QString where = condition.isEmpty() ? QStringLiteral("0=0") : QStringLiteral("(") + condition + ")";
    OpenSelect(mapper,
               mapper->GetSelectAllSQL() + QStringLiteral(" where ") + where + QStringLiteral(" and") +
                   ParentCondition(parentId) + orderBy,
               {});
}

inline void SelectTreeGroups(TSQLObjectBase *mapper, const QString &condition, const QString &orderBy = QString())
{
    OpenSelect(mapper,
               mapper->GetSelectAllSQL() + QStringLiteral(" where type_zap = 1") +
                   (condition.isEmpty() ? QString() : QStringLiteral(" and (") + condition + ")") + orderBy,
               {});
}

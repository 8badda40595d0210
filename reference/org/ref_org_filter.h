#pragma once

// The panel where report and journal forms collect a set of organisations;
// an owner form that works inside one group of organisations offers only
// that group's members.

#include "filter/frame_base_filter.h"

class TFrameOrgFilter : public TFrameBaseFilter
{
    Q_OBJECT

public:
    explicit TFrameOrgFilter(QWidget *parent = nullptr);

    const TPDListClass &GetPDListClass() const override;
    const TPDClass &GetPDObjectClass() const override;
    int GetTreeID() const override { return 6001; }
    // The organisations of the group (list 3 of the book), else all of them.
    int GetListNumber() const override { return GroupID.isNull() ? 0 : 3; }
    QVariant GetFilterValue() const override;
    QString GetKeyFieldName() const override { return QStringLiteral("id"); }

    // The organisation group (org_tree) the owner form works in; none by default.
    TObjectID GroupID;
};

/*
 * Gives the base filter panel the organisation classes and hands it the owner form's group as list
 * filter, or an invalid variant without one.
 */
#include "org/ref_org_filter.h"

#include "org/ref_org.h"

TFrameOrgFilter::TFrameOrgFilter(QWidget *parent) : TFrameBaseFilter(parent)
{
    setTitle(QStringLiteral("Организация"));
}

const TPDListClass &TFrameOrgFilter::GetPDListClass() const
{
    return TpdOrgList::Class();
}

const TPDClass &TFrameOrgFilter::GetPDObjectClass() const
{
    return TpdOrg::Class();
}

QVariant TFrameOrgFilter::GetFilterValue() const
{
    return GroupID.isNull() ? QVariant() : QVariant(GroupID.toInt());
}

#include "turnover/fin_money_conv.h"

void TdmFinMoneyConv::DeclareColumns()
{
    // psum_nds, the amount received, is a money-document column already.
    TdmFinMoneyDoc2::DeclareColumns();
    const QMetaObject *pd = &TpdFinMoneyConv::staticMetaObject;
    CreateSyncedParam(pd, QStringLiteral("CurrToID"), 0, 0, QStringLiteral("CURRENCY"), QStringLiteral("currency1_id"));
    CreateSyncedParam(pd, QStringLiteral("CourseTo"), 6, 18, QString(), QStringLiteral("course_to"));
}

void RegisterMoneyConv()
{
    RegisterPDClass(TpdFinMoneyConv::Class(), TpdFinMoneyConv::GetClassCaption());
    RegisterPDClass(TpdFinMoneyConv2::Class(), TpdFinMoneyConv2::GetClassCaption());
    TSQLObjectFactory *factory = TSQLObjectFactory::Instance();
    factory->RegisterClasses(TpdFinMoneyConv::Class(), TdmFinMoneyConv::Class());
    factory->RegisterClasses(TpdFinMoneyConv2::Class(), TdmFinMoneyConv::Class());
}

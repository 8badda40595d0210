/*
 * Maps stock lots to the tmc_oborot table. The mapper's constructor pairs property names of
 * TpdTmcOborot with column names, handing over the class's static meta-object with each pair, and
 * RegisterTmcOborot ties the lot class to this mapper. A stored value therefore needs both a
 * property on the lot class and a pair here.
 */
#include "doc/tmc_oborot.h"

#include "shell_session.h"
#include "sql/sql_session.h"

// Values worked out from other fields, such as KolRest and PValue, have no column here. Neither do
// SelKol and FinBalanceID, which last as long as the object in memory.
TdmTmcOborot::TdmTmcOborot(TDMSession *session) : TSQLObject3(session)
{
    const QMetaObject *pd = &TpdTmcOborot::staticMetaObject;
    const QString none;
    const QString employes = QStringLiteral("EMPLOYES");
    CreateSyncedParam(pd, QStringLiteral("PrOborot"), 0, 0, none, QStringLiteral("pr_oborot"));
    CreateSyncedParam(pd, QStringLiteral("Dat"), 0, 0, none, QStringLiteral("dat"));
    CreateSyncedParam(pd, QStringLiteral("Used"), 0, 0, none, QStringLiteral("Used"));
    CreateSyncedParam(pd, QStringLiteral("DatAllow"), 0, 0, none, QStringLiteral("dat_allow"));
    CreateSyncedParam(pd, QStringLiteral("MolId"), 0, 0, employes, QStringLiteral("mol_id"));
    CreateSyncedParam(pd, QStringLiteral("PdrId"), 0, 0, QStringLiteral("PDR"), QStringLiteral("pdr_id"));
    CreateSyncedParam(pd, QStringLiteral("TmcId"), 0, 0, QStringLiteral("TMC"), QStringLiteral("tmc_id"));
    // KolRest is computed from Kol, KolIn and KolOut, so the three share the same numeric
    // settings: 10, 5 and 3 give a rest of 12.
    CreateSyncedParam(pd, QStringLiteral("Kol"), 6, 18, none, QStringLiteral("kol"));
    CreateSyncedParam(pd, QStringLiteral("CurrencyId"), 0, 0, QStringLiteral("CURRENCY"),
                      QStringLiteral("currency_id"));
    CreateSyncedParam(pd, QStringLiteral("Psum"), 6, 18, none, QStringLiteral("psum"));
    CreateSyncedParam(pd, QStringLiteral("Course"), 6, 18, none, QStringLiteral("course"));
    CreateSyncedParam(pd, QStringLiteral("PsumNde"), 6, 18, none, QStringLiteral("psum_nde"));
    CreateSyncedParam(pd, QStringLiteral("Owner"), 0, 250, none, QStringLiteral("owner"));
    CreateSyncedParam(pd, QStringLiteral("ChangeTime"), 0, 0, none, QStringLiteral("changetime"));
    CreateSyncedParam(pd, QStringLiteral("IdDoc"), 0, 0, QStringLiteral("TMC_DOC"), QStringLiteral("id_doc"));
    CreateSyncedParam(pd, QStringLiteral("Rem"), 0, 250, none, QStringLiteral("rem"));
    CreateSyncedParam(pd, QStringLiteral("KolIn"), 6, 18, none, QStringLiteral("kol_in"));
    CreateSyncedParam(pd, QStringLiteral("PSumIn"), 6, 18, none, QStringLiteral("psum_in"));
    CreateSyncedParam(pd, QStringLiteral("KolOut"), 6, 18, none, QStringLiteral("kol_out"));
    CreateSyncedParam(pd, QStringLiteral("PSumOut"), 6, 18, none, QStringLiteral("psum_out"));
    CreateSyncedParam(pd, QStringLiteral("PWear"), 6, 18, none, QStringLiteral("pwear"));
    // The reference points back to the lots' own table, so a lot can name another lot as its
    // parent.
    CreateSyncedParam(pd, QStringLiteral("ParentId"), 0, 0, QStringLiteral("TMC_OBOROT"), QStringLiteral("parent_id"));
    CreateSyncedParam(pd, QStringLiteral("SubRep"), 0, 1, none, QStringLiteral("subrep"));
    // The paid state has no column of its own: IsPaid answers 1 when this date is above 0.
    CreateSyncedParam(pd, QStringLiteral("PayDat"), 0, 0, none, QStringLiteral("pay_dat"));
    CreateSyncedParam(pd, QStringLiteral("X"), 0, 0, none, QStringLiteral("X"));
    CreateSyncedParam(pd, QStringLiteral("BalanceArticleID"), 0, 0, QStringLiteral("FIN_BALANCE_ARTICLE"),
                      QStringLiteral("balance_article_id"));
}

void RegisterTmcOborot()
{
    RegisterShellClass(TpdTmcOborot::Class(), TdmTmcOborot::Class(), QString());
}

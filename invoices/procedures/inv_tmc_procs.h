#pragma once

// The close procedures of inventory documents. The inventory module stands
// on this one, so its classes are found by name in the class registry and
// read through their published properties: the document's MoneyControlID,
// OrgId, CurrencyId, Num, DatReg, PSumTotal and ListDetail (its lines), each
// line's BalanceArticleID and Oborot (its turnover record).

// Registers "CloseTmcDoc" and "FillBalanceArticle"; a second call changes nothing.
void RegisterTmcProcs();

#pragma once

// The close and open procedures of money documents: netting the debts a
// money document's lines point at ("CreateMoneyDoc2Vz", undone on open),
// refusing to re-open a document made automatically ("CanOpenFinMoneyDoc"),
// and re-closing the finance documents of a register's period
// ("CloseFinDocReestr").
void RegisterMoneyProcs();
void RegisterFinDocReestrClose();

#pragma once

// The bank accounts of an organisation in the organisation XML exchange.

#include "fw_types.h"

#include <QString>

class TDMSession;
class TpdOrg;
class TXmlNode;

// A "bankacc" element under the item with an "acc" per account of the
// organisation (and its "bank" when it has one); nothing without accounts.
void ExportOrgBankAccs(TpdOrg *org, const TXmlNode &item);

// Imports the "acc" elements of an item for an organisation: an account
// number present anywhere (the accounts of every organisation in every
// state and those this import added) is skipped with all below it; a bank is found by its
// code, else created with its city and country found by name.
class TBankAccImporter
{
public:
    explicit TBankAccImporter(TDMSession *session);
    void ImportItem(TpdOrg *org, const TXmlNode &item);

private:
    TObjectID ImportBank(const TXmlNode &bank);

    TDMSession *m_session;
};

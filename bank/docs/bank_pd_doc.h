/*
 * Models the bank's payment documents from the in-memory object down to the table row. A common
 * document class holds the payment fields; the currency order and the payment request derive from
 * it, and two further record classes hang passport lines and contract shares on a document. Lists
 * load these objects through mapper classes, which know the table names and run the selections by
 * register or by document. Data mostly enters through setters, while the less obvious control flow
 * sits in Open, CopyFrom, Delete and Save, which also touch related records. RegisterBankPdDocs
 * ties the classes, mappers and tables together.
 */
#pragma once

// Payment documents handed to the bank: the payment order in national
// currency, the currency order (which also carries currency sales,
// purchases, conversions and an employee's cash request) and the payment
// request presented to a payer. All live in one table; the business process
// that made a document names its class. A document may be tied to several
// finance contracts, and a currency order carries transaction-passport
// lines.
//
// Setters store a value and mark the document modified only on a change;
// what follows from a change (rounding, VAT, texts copied from references)
// runs only on an idle document, so loading and copying never recompute.

#include "document/flow_dm_doc.h"
#include "document/flow_pd_doc.h"

#include "accounts/fin_balance_article.h"
#include "bank/ref_bank_acc.h"
#include "bank/ref_banks.h"
#include "contracts/fin_contract.h"
#include "nsi/ref_nsi.h"
#include "org/ref_org.h"
#include "rates/ref_currency.h"
#include "staff/ref_employes.h"

#include <QStringList>

// The currency order keeps a pointer to its list of passport lines, but that list class can only
// be defined after the line class, further down. The name alone is enough for a pointer.
class TpdBankPdDocCurDetailsList;
class TpdBankDocAndFinContractList;

// The statuses the bank documents move through beside the flow's own.
namespace BankDocStatus {
// Written into a bank-client file.
inline constexpr TObjectID WrittenToFile = FlowStatus::Exported;
// Matched to a line of a bank statement.
inline constexpr TObjectID Matched = FlowStatus::Posted;
} // namespace BankDocStatus

// Base of the whole family and a usable document in its own right, the payment order. References
// to other records are kept as pairs, a stored id and an object pointer that starts null.
// Accessors hand both halves to the framework helpers, so code added here should not assign one
// half directly and leave the other pointing at a different record.
class TpdBankPdDoc : public TpdFlowDoc
{
    // Q_GADGET puts the properties into Qt's meta-object system without signals, so no change
    // notification comes from here. Code that reaches a property by name depends on its exact
    // spelling, and a rename is not caught by the compiler. Properties without WRITE, such as
    // Contracts and DescriptionFull, cannot be set that way.
    Q_GADGET
    FW_PD_CLASS(TpdBankPdDoc, TpdFlowDoc)
    Q_PROPERTY(QString ResField READ ResField WRITE SetResField)
    Q_PROPERTY(double VidPlat READ VidPlat WRITE SetVidPlat)
    Q_PROPERTY(TObjectID BalanceArticleId READ BalanceArticleId WRITE SetBalanceArticleId)
    Q_PROPERTY(TpdBalanceArticle *BalanceArticle READ BalanceArticle)
    Q_PROPERTY(TObjectID CurrencyId READ CurrencyId WRITE SetCurrencyId)
    Q_PROPERTY(TpdCurrency *Currency READ Currency)
    Q_PROPERTY(TObjectID OrgId READ OrgId WRITE SetOrgId)
    Q_PROPERTY(TpdOrg *Org READ Org)
    Q_PROPERTY(TObjectID OrgCurrentId READ OrgCurrentId WRITE SetOrgCurrentId)
    Q_PROPERTY(TpdOrg *OrgCurrent READ OrgCurrent)
    Q_PROPERTY(TObjectID MolId READ MolId WRITE SetMolId)
    Q_PROPERTY(TpdEmployes *Mol READ Mol)
    Q_PROPERTY(QString Num READ Num WRITE SetNum)
    Q_PROPERTY(TDateTime Dat READ Dat WRITE SetDat)
    Q_PROPERTY(QString NumPlat READ NumPlat WRITE SetNumPlat)
    Q_PROPERTY(QString KodPlat READ KodPlat WRITE SetKodPlat)
    Q_PROPERTY(QString DatWork READ DatWork WRITE SetDatWork)
    Q_PROPERTY(QString Description READ Description WRITE SetDescription)
    Q_PROPERTY(QString DescriptionAdd READ DescriptionAdd WRITE SetDescriptionAdd)
    Q_PROPERTY(QString DescriptionFull READ DescriptionFull)
    Q_PROPERTY(TDateTime TermPlat READ TermPlat WRITE SetTermPlat)
    Q_PROPERTY(QString NaznPlat READ NaznPlat WRITE SetNaznPlat)
    Q_PROPERTY(QString Express READ Express WRITE SetExpress)
    Q_PROPERTY(QString VidOp READ VidOp WRITE SetVidOp)
    Q_PROPERTY(int TypeAkcept READ TypeAkcept WRITE SetTypeAkcept)
    Q_PROPERTY(QString KodPlatech READ KodPlatech WRITE SetKodPlatech)
    Q_PROPERTY(QString KodTovara READ KodTovara WRITE SetKodTovara)
    Q_PROPERTY(QString DatNumDoc READ DatNumDoc WRITE SetDatNumDoc)
    Q_PROPERTY(QString DatNumRas READ DatNumRas WRITE SetDatNumRas)
    Q_PROPERTY(TDateTime DatVruch READ DatVruch WRITE SetDatVruch)
    Q_PROPERTY(QString Info READ Info WRITE SetInfoText)
    Q_PROPERTY(QString KodGo READ KodGo WRITE SetKodGo)
    Q_PROPERTY(QString GoName READ GoName WRITE SetGoName)
    Q_PROPERTY(QString KodGp READ KodGp WRITE SetKodGp)
    Q_PROPERTY(QString GpName READ GpName WRITE SetGpName)
    Q_PROPERTY(TDateTime DatOtgr READ DatOtgr WRITE SetDatOtgr)
    Q_PROPERTY(QString SpOtpr READ SpOtpr WRITE SetSpOtpr)
    Q_PROPERTY(TObjectID BankReestrID READ BankReestrID WRITE SetBankReestrID)
    Q_PROPERTY(QString PrNeotl READ PrNeotl WRITE SetPrNeotl)
    Q_PROPERTY(QString Dogovor READ Dogovor WRITE SetDogovor)
    Q_PROPERTY(QString Contracts READ Contracts)
    Q_PROPERTY(double Summa READ Summa WRITE SetSumma)
    Q_PROPERTY(double Nds READ Nds WRITE SetNds)
    Q_PROPERTY(double PercentNds READ PercentNds WRITE SetPercentNds)
    Q_PROPERTY(TpdOrgBankAcc *BankSrc READ BankSrc)
    Q_PROPERTY(TObjectID BankSrcId READ BankSrcId WRITE SetBankSrcId)
    Q_PROPERTY(TpdOrgBankAcc *AccTransfer READ AccTransfer)
    Q_PROPERTY(TObjectID AccTransferId READ AccTransferId WRITE SetAccTransferId)
    Q_PROPERTY(TpdOrgBankAcc *BankTgt READ BankTgt)
    Q_PROPERTY(TObjectID BankTgtId READ BankTgtId WRITE SetBankTgtId)
    Q_PROPERTY(double PerevodZaShet READ PerevodZaShet WRITE SetPerevodZaShet)
    Q_PROPERTY(QString PerevodZaShetName READ PerevodZaShetName WRITE SetPerevodZaShetName)
    Q_PROPERTY(TObjectID DocID READ DocID WRITE SetDocID)
    Q_PROPERTY(QString Foundation READ Foundation WRITE SetFoundation)
    Q_PROPERTY(QString Info1 READ Info1 WRITE SetInfo1)
    Q_PROPERTY(QString Info2 READ Info2 WRITE SetInfo2)
    Q_PROPERTY(QString Info3 READ Info3 WRITE SetInfo3)
    Q_PROPERTY(QString Info4 READ Info4 WRITE SetInfo4)
    Q_PROPERTY(QString Info5 READ Info5 WRITE SetInfo5)
    Q_PROPERTY(QString Info6 READ Info6 WRITE SetInfo6)
    Q_PROPERTY(QString Info7 READ Info7 WRITE SetInfo7)
    Q_PROPERTY(QString Info8 READ Info8 WRITE SetInfo8)
    Q_PROPERTY(TObjectID ContractId READ ContractId WRITE SetContractId)
    Q_PROPERTY(TpdContract *Contract READ Contract)
    Q_PROPERTY(QString UnnThird READ UnnThird WRITE SetUnnThird)

public:
    // Each class appends its own part to the inherited text, so the string grows with the depth of
    // the class. For the currency order it therefore ends in ".$Revision:1.0$.$Revision:1.0$", one
    // part from this class and one from its own.
    static QString GetRevision() { return inherited::GetRevision() + QStringLiteral(".$Revision:1.0$"); }
    // Static, so a derived class hides this method and does not override it: a call written with
    // the base class name gives the base caption even if the object at hand is a currency order.
    static QString GetClassCaption() { return QStringLiteral("Платёжное поручение"); }

    QString ResField() const { return m_resField; }
    void SetResField(const QString &value) { SetStringValue(m_resField, value); }
    double VidPlat() const { return m_vidPlat; }
    void SetVidPlat(double value) { SetFloatValue(m_vidPlat, value); }
    // The id is taken from the object pointer and the stored id together, so m_balanceArticleId
    // read on its own is not a substitute for this getter. The other paired references follow the
    // same pattern.
    TObjectID BalanceArticleId() const { return ObjectIDDef(m_balanceArticle, m_balanceArticleId); }
    void SetBalanceArticleId(TObjectID value)
    {
        // The inner call gets the stored id and the pointer and is evaluated first; SetRefIDValue
        // then works on its result. Both halves of the reference thus pass through each
        // assignment, which the other reference setters repeat.
        SetRefIDValue(SyncRefID(m_balanceArticleId, m_balanceArticle), m_balanceArticle, value);
    }
    // Not const, unlike the id getter: through a const document only the id can be read, not the
    // object behind it. Where the id is enough, prefer it.
    TpdBalanceArticle *BalanceArticle() { return GetRefObject(m_balanceArticle, m_balanceArticleId); }
    TObjectID CurrencyId() const { return ObjectIDDef(m_currency, m_currencyId); }
    // The setter only replaces the reference and contains no call that rounds the amounts already
    // held. As sums are rounded with the document's currency, an idle document should get its
    // currency before its sum.
    void SetCurrencyId(TObjectID value) { SetRefIDValue(SyncRefID(m_currencyId, m_currency), m_currency, value); }
    TpdCurrency *Currency() { return GetRefObject(m_currency, m_currencyId); }
    TObjectID OrgId() const { return ObjectIDDef(m_org, m_orgId); }
    void SetOrgId(TObjectID value) { SetRefIDValue(SyncRefID(m_orgId, m_org), m_org, value); }
    TpdOrg *Org() { return GetRefObject(m_org, m_orgId); }
    // Looks only at the named payer. The own organisation that OrgCurrent falls back on is not
    // considered here, so the id can be empty while OrgCurrent still returns an organisation.
    TObjectID OrgCurrentId() const { return ObjectIDDef(m_orgCurrent, m_orgCurrentId); }
    void SetOrgCurrentId(TObjectID value)
    {
        SetRefIDValue(SyncRefID(m_orgCurrentId, m_orgCurrent), m_orgCurrent, value);
    }
    // The payer: the own organisation while no other is named.
    TpdOrg *OrgCurrent();
    TObjectID MolId() const { return ObjectIDDef(m_mol, m_molId); }
    void SetMolId(TObjectID value) { SetRefIDValue(SyncRefID(m_molId, m_mol), m_mol, value); }
    TpdEmployes *Mol() { return GetRefObject(m_mol, m_molId); }
    QString Num() const { return m_num; }
    void SetNum(const QString &value) { SetStringValue(m_num, value); }
    TDateTime Dat() const { return m_dat; }
    void SetDat(TDateTime value) { SetDateTimeValue(m_dat, value); }
    QString NumPlat() const { return m_numPlat; }
    void SetNumPlat(const QString &value) { SetStringValue(m_numPlat, value); }
    QString KodPlat() const { return m_kodPlat; }
    void SetKodPlat(const QString &value) { SetStringValue(m_kodPlat, value); }
    QString DatWork() const { return m_datWork; }
    void SetDatWork(const QString &value) { SetStringValue(m_datWork, value); }
    QString Description() const { return m_description; }
    void SetDescription(const QString &value) { SetStringValue(m_description, value); }
    QString DescriptionAdd() const { return m_descriptionAdd; }
    void SetDescriptionAdd(const QString &value) { SetStringValue(m_descriptionAdd, value); }
    // The line break is added even when one part or both are empty. Two empty parts give a string
    // of two characters, so test Description and DescriptionAdd themselves to find out whether
    // there is any text.
    QString DescriptionFull() const { return m_description + QStringLiteral("\r\n") + m_descriptionAdd; }
    TDateTime TermPlat() const { return m_termPlat; }
    void SetTermPlat(TDateTime value) { SetDateTimeValue(m_termPlat, value); }
    QString NaznPlat() const { return m_naznPlat; }
    void SetNaznPlat(const QString &value) { SetStringValue(m_naznPlat, value); }
    QString Express() const { return m_express; }
    void SetExpress(const QString &value) { SetStringValue(m_express, value); }
    QString VidOp() const { return m_vidOp; }
    void SetVidOp(const QString &value) { SetStringValue(m_vidOp, value); }
    int TypeAkcept() const { return m_typeAkcept; }
    void SetTypeAkcept(int value) { SetIntegerValue(m_typeAkcept, value); }
    QString KodPlatech() const { return m_kodPlatech; }
    void SetKodPlatech(const QString &value) { SetStringValue(m_kodPlatech, value); }
    QString KodTovara() const { return m_kodTovara; }
    void SetKodTovara(const QString &value) { SetStringValue(m_kodTovara, value); }
    QString DatNumDoc() const { return m_datNumDoc; }
    void SetDatNumDoc(const QString &value) { SetStringValue(m_datNumDoc, value); }
    QString DatNumRas() const { return m_datNumRas; }
    void SetDatNumRas(const QString &value) { SetStringValue(m_datNumRas, value); }
    TDateTime DatVruch() const { return m_datVruch; }
    void SetDatVruch(TDateTime value) { SetDateTimeValue(m_datVruch, value); }
    QString Info() const { return m_info; }
    // Writer of the Info property. SetInfo() is a different method: a virtual without arguments
    // that does nothing in this class.
    void SetInfoText(const QString &value) { SetStringValue(m_info, value); }
    QString KodGo() const { return m_kodGo; }
    void SetKodGo(const QString &value) { SetStringValue(m_kodGo, value); }
    QString GoName() const { return m_goName; }
    void SetGoName(const QString &value) { SetStringValue(m_goName, value); }
    QString KodGp() const { return m_kodGp; }
    void SetKodGp(const QString &value) { SetStringValue(m_kodGp, value); }
    QString GpName() const { return m_gpName; }
    void SetGpName(const QString &value) { SetStringValue(m_gpName, value); }
    TDateTime DatOtgr() const { return m_datOtgr; }
    void SetDatOtgr(TDateTime value) { SetDateTimeValue(m_datOtgr, value); }
    QString SpOtpr() const { return m_spOtpr; }
    void SetSpOtpr(const QString &value) { SetStringValue(m_spOtpr, value); }
    // A bare id with no object beside it, so it is set by SetIDValue without the pair handling.
    // The register matters in two places: a payment request that belongs to one is not re-opened,
    // and CreateByReestr collects the documents of one.
    TObjectID BankReestrID() const { return m_bankReestrId; }
    void SetBankReestrID(TObjectID value) { SetIDValue(m_bankReestrId, value); }
    QString PrNeotl() const { return m_prNeotl; }
    void SetPrNeotl(const QString &value) { SetStringValue(m_prNeotl, value); }
    QString Dogovor() const { return m_dogovor; }
    // Free text stored on the document. It is independent of ContractId and of the text
    // Contracts() builds from the links; setting it changes neither of them.
    void SetDogovor(const QString &value) { SetStringValue(m_dogovor, value); }
    // The linked contracts, "от <date> №<number>" joined by ";"; read once.
    QString Contracts();
    double Summa() const { return m_summa; }
    // Does more than store, unlike the inline setters around it: on an idle document a new sum is
    // rounded and may bring a new VAT amount. During loading the sum, rate and VAT stay exactly as
    // they were stored, even if they do not agree with each other, so old documents keep their
    // figures.
    void SetSumma(double value);
    double Nds() const { return m_nds; }
    // Gives the VAT amount directly instead of deriving it from the rate. Set it after the sum and
    // the rate, as a later change of those on an idle document can replace it.
    void SetNds(double value);
    double PercentNds() const { return m_percentNds; }
    void SetPercentNds(double value);
    TObjectID BankSrcId() const { return ObjectIDDef(m_bankSrc, m_bankSrcId); }
    void SetBankSrcId(TObjectID value) { SetRefIDValue(SyncRefID(m_bankSrcId, m_bankSrc), m_bankSrc, value); }
    TpdOrgBankAcc *BankSrc() { return GetRefObject(m_bankSrc, m_bankSrcId); }
    TObjectID AccTransferId() const { return ObjectIDDef(m_accTransfer, m_accTransferId); }
    void SetAccTransferId(TObjectID value)
    {
        SetRefIDValue(SyncRefID(m_accTransferId, m_accTransfer), m_accTransfer, value);
    }
    TpdOrgBankAcc *AccTransfer() { return GetRefObject(m_accTransfer, m_accTransferId); }
    TObjectID BankTgtId() const { return ObjectIDDef(m_bankTgt, m_bankTgtId); }
    void SetBankTgtId(TObjectID value) { SetRefIDValue(SyncRefID(m_bankTgtId, m_bankTgt), m_bankTgt, value); }
    TpdOrgBankAcc *BankTgt() { return GetRefObject(m_bankTgt, m_bankTgtId); }
    // A code held as a double; 0 to 4 are the positions in PerevodZaShetNames. The inline setter
    // makes no range check, so a caller has to keep to those codes.
    double PerevodZaShet() const { return m_perevodZaShet; }
    void SetPerevodZaShet(double value) { SetFloatValue(m_perevodZaShet, value); }
    // There is no text field behind this property. The name is worked out from m_perevodZaShet,
    // and setting a name ends in a change of that code.
    QString PerevodZaShetName() const;
    // The first code whose text matches (letter case aside); none: no change.
    void SetPerevodZaShetName(const QString &value);
    // Id of the money document made from this one, without an object pointer beside it. It is what
    // Open goes by when it decides whether the document may be re-opened, and an empty id
    // afterwards means that no such document is attached any more.
    TObjectID DocID() const { return m_docId; }
    void SetDocID(TObjectID value) { SetIDValue(m_docId, value); }
    QString Foundation() const { return m_foundation; }
    void SetFoundation(const QString &value) { SetStringValue(m_foundation, value); }
    // The property numbers start at 1 and the array at 0, so Info1 is m_infos[0] and Info7 is
    // m_infos[6]. Some slots are also filled by other setters: Info7 by SetContractId and, in the
    // currency order, Info1 to Info4 by SetMolCurId, which can overwrite text typed in before.
    QString Info1() const { return m_infos[0]; }
    void SetInfo1(const QString &value) { SetStringValue(m_infos[0], value); }
    QString Info2() const { return m_infos[1]; }
    void SetInfo2(const QString &value) { SetStringValue(m_infos[1], value); }
    QString Info3() const { return m_infos[2]; }
    void SetInfo3(const QString &value) { SetStringValue(m_infos[2], value); }
    QString Info4() const { return m_infos[3]; }
    void SetInfo4(const QString &value) { SetStringValue(m_infos[3], value); }
    QString Info5() const { return m_infos[4]; }
    void SetInfo5(const QString &value) { SetStringValue(m_infos[4], value); }
    QString Info6() const { return m_infos[5]; }
    void SetInfo6(const QString &value) { SetStringValue(m_infos[5], value); }
    QString Info7() const { return m_infos[6]; }
    void SetInfo7(const QString &value) { SetStringValue(m_infos[6], value); }
    QString Info8() const { return m_infos[7]; }
    void SetInfo8(const QString &value) { SetStringValue(m_infos[7], value); }
    // The one contract referred to by the document itself. The contracts listed by Contracts()
    // come from separate link records, each with its own ContractId, so a change here does not add
    // or remove a link.
    TObjectID ContractId() const { return ObjectIDDef(m_contract, m_contractId); }
    // On an idle document Info7 takes the new contract's name.
    void SetContractId(TObjectID value);
    TpdContract *Contract() { return GetRefObject(m_contract, m_contractId); }
    QString UnnThird() const { return m_unnThird; }
    void SetUnnThird(const QString &value) { SetStringValue(m_unnThird, value); }

    // The texts of the transfer-charges codes 0 to 4, in code order.
    static const QStringList &PerevodZaShetNames();
    // Writes into a list the caller owns and may go on changing, whereas PerevodZaShetNames gives
    // a const reference that must be left as it is.
    static void FillPerevodZaShetNames(QStringList &list);

    // Refuses while the money document made from this one was allocated
    // (past status 5); a money document still in status 5 is deleted and
    // DocID cleared; then the flow's re-open.
    void Open() override;
    // Status 1 and the current user's employee as the one who entered it.
    void CopyFrom(TPDObject *source) override;
    // The number read as a number; 0 when it is not one (12А).
    double GetNumberValue() override;
    // An empty hook and not a pure virtual, so a derived document may leave it alone. Neither the
    // currency order nor the payment request here overrides it.
    virtual void SetInfo() {}

protected:
    // Protected, so outside code cannot construct a document directly; only derived classes and
    // friends reach this constructor. The other document, line and list classes do the same.
    TpdBankPdDoc() = default;
    // Round a sum with the document's currency.
    double RoundByCurrency(double value);
    // Open to derived classes, which may need the VAT brought up to date after their own changes.
    // The contract link has a private method of the same name for its own share; the two are
    // unrelated.
    void RecalcNds();
    // The money-document part of Open (steps 1 to 3).
    void ReleaseMoneyDoc();

private:
    QString m_resField;
    double m_vidPlat = 0;
    TObjectID m_balanceArticleId;
    // The class declares no destructor, so it does not itself delete the objects its reference
    // pointers lead to. Do not add a delete here without settling who owns them.
    TpdBalanceArticle *m_balanceArticle = nullptr;
    TObjectID m_currencyId;
    TpdCurrency *m_currency = nullptr;
    TObjectID m_orgId;
    TpdOrg *m_org = nullptr;
    TObjectID m_orgCurrentId;
    TpdOrg *m_orgCurrent = nullptr;
    // Kept apart from m_orgCurrent, so that an organisation stood in for an unnamed payer does not
    // turn into a named one: OrgCurrentId reads the other two fields and never this one.
    TpdOrg *m_ownOrg = nullptr;
    TObjectID m_molId;
    TpdEmployes *m_mol = nullptr;
    QString m_num;
    TDateTime m_dat;
    QString m_numPlat;
    QString m_kodPlat;
    QString m_datWork;
    QString m_description;
    QString m_descriptionAdd;
    TDateTime m_termPlat;
    QString m_naznPlat;
    QString m_express;
    QString m_vidOp;
    int m_typeAkcept = 0;
    QString m_kodPlatech;
    QString m_kodTovara;
    QString m_datNumDoc;
    QString m_datNumRas;
    TDateTime m_datVruch;
    QString m_info;
    QString m_kodGo;
    QString m_goName;
    QString m_kodGp;
    QString m_gpName;
    TDateTime m_datOtgr;
    QString m_spOtpr;
    TObjectID m_bankReestrId;
    QString m_prNeotl;
    QString m_dogovor;
    QString m_contracts;
    // Tells whether the links were already read. The text cannot tell this, since a document
    // without contracts has an empty text too and would be queried again at each call. Links added
    // after the first read do not show in m_contracts while the flag stays set.
    bool m_contractsRead = false;
    double m_summa = 0;
    double m_nds = 0;
    double m_percentNds = 0;
    TObjectID m_bankSrcId;
    TpdOrgBankAcc *m_bankSrc = nullptr;
    TObjectID m_accTransferId;
    TpdOrgBankAcc *m_accTransfer = nullptr;
    TObjectID m_bankTgtId;
    TpdOrgBankAcc *m_bankTgt = nullptr;
    double m_perevodZaShet = 0;
    TObjectID m_docId;
    QString m_foundation;
    // Exactly one slot for each of Info1 to Info8. The accessors use fixed indexes without a
    // bounds check, so a ninth property needs a larger array first.
    QString m_infos[8];
    TObjectID m_contractId;
    TpdContract *m_contract = nullptr;
    QString m_unnThird;
};

// One class serves several operations, told apart by DocType and not by further subclasses. It
// adds a second currency with its rate and sum, and the passport lines, whose life follows the
// order: they are read on demand, copied along with it and deleted before it.
class TpdBankPdDocCur : public TpdBankPdDoc
{
    Q_GADGET
    FW_PD_CLASS(TpdBankPdDocCur, TpdBankPdDoc)
    Q_PROPERTY(QString DocTypeName READ DocTypeName WRITE SetDocTypeName)
    Q_PROPERTY(TObjectID CurrencyKonvID READ CurrencyKonvID WRITE SetCurrencyKonvID)
    Q_PROPERTY(TpdCurrency *CurrencyKonv READ CurrencyKonv)
    Q_PROPERTY(double KursKonv READ KursKonv WRITE SetKursKonv)
    Q_PROPERTY(double PSumKonv READ PSumKonv WRITE SetPSumKonv)
    Q_PROPERTY(TObjectID MolCurId READ MolCurId WRITE SetMolCurId)
    Q_PROPERTY(TpdEmployes *MolCur READ MolCur)
    Q_PROPERTY(TObjectID BankAccCorrID READ BankAccCorrID WRITE SetBankAccCorrID)
    Q_PROPERTY(TpdBankAccCorr *BankAccCorr READ BankAccCorr)
    Q_PROPERTY(TpdBankPdDocCurDetailsList *DetailList READ DetailList)
    Q_PROPERTY(int DocType READ DocType WRITE SetDocType)
    Q_PROPERTY(int DocLang READ DocLang WRITE SetDocLang)
    Q_PROPERTY(QString DocLangName READ DocLangName WRITE SetDocLangName)
    Q_PROPERTY(QString KodVO READ KodVO WRITE SetKodVO)
    Q_PROPERTY(TObjectID BaseNsiPaymenCodeID READ BaseNsiPaymenCodeID WRITE SetBaseNsiPaymenCodeID)
    Q_PROPERTY(TpdFormBaseNsi *BaseNsiPaymenCode READ BaseNsiPaymenCode)
    Q_PROPERTY(TObjectID BaseNsiRgCodeID READ BaseNsiRgCodeID WRITE SetBaseNsiRgCodeID)
    Q_PROPERTY(TpdFormBaseNsi *BaseNsiRgCode READ BaseNsiRgCode)

public:
    static QString GetRevision() { return inherited::GetRevision() + QStringLiteral(".$Revision:1.0$"); }
    static QString GetClassCaption() { return QStringLiteral("Платёжное поручение валютное"); }

    // The record kinds of DocType.
    enum
    {
        // Plain ints in an unnamed enum, and DocType is an int as well, so the compiler does not
        // reject a number outside the list. The values also reach the outside as the first part of
        // GetPrintKind, so renumbering would change the print kinds: a conversion in language 1
        // gives "4 1" because TypeConversion is 4.
        TypeCurrency = 0,
        TypeSaleFree = 1,
        TypeSaleObligatory = 2,
        TypePurchase = 3,
        TypeConversion = 4
    };

    // Derived from m_docType, as no text is stored for it; the setter works the other way and ends
    // in a change of the number.
    QString DocTypeName() const;
    void SetDocTypeName(const QString &value);
    TObjectID CurrencyKonvID() const { return ObjectIDDef(m_currencyKonv, m_currencyKonvId); }
    // A rate of 0 becomes 1 when the second currency changes on an idle order.
    void SetCurrencyKonvID(TObjectID value);
    TpdCurrency *CurrencyKonv() { return GetRefObject(m_currencyKonv, m_currencyKonvId); }
    // Starts at 0, which counts as not entered. SetCurrencyKonvID turns only that 0 into 1 on an
    // idle order; a rate of 2.5 already entered stays 2.5 when the second currency changes, so it
    // has to be corrected by the caller.
    double KursKonv() const { return m_kursKonv; }
    void SetKursKonv(double value) { SetFloatValue(m_kursKonv, value); }
    double PSumKonv() const { return m_psumKonv; }
    // Stores the converted sum as given. Neither this setter nor SetKursKonv works out the other
    // value: with a Summa of 100, setting the rate to 2.5 does not put 250 here.
    void SetPSumKonv(double value) { SetFloatValue(m_psumKonv, value); }
    // A different reference from the base class's MolId. Only this one carries the employee's
    // identity document into the Info texts; SetMolId leaves them alone.
    TObjectID MolCurId() const { return ObjectIDDef(m_molCur, m_molCurId); }
    // On an idle order the employee's identity document fills Info1 to Info4.
    void SetMolCurId(TObjectID value);
    TpdEmployes *MolCur() { return GetRefObject(m_molCur, m_molCurId); }
    TObjectID BankAccCorrID() const { return ObjectIDDef(m_bankAccCorr, m_bankAccCorrId); }
    void SetBankAccCorrID(TObjectID value)
    {
        SetRefIDValue(SyncRefID(m_bankAccCorrId, m_bankAccCorr), m_bankAccCorr, value);
    }
    TpdBankAccCorr *BankAccCorr() { return GetRefObject(m_bankAccCorr, m_bankAccCorrId); }
    // The passport lines, made on first read (loaded for a stored order).
    TpdBankPdDocCurDetailsList *DetailList();
    int DocType() const { return m_docType; }
    // Changes the number only. Fields that matter to one kind of operation, such as the second
    // currency and its rate, are not cleared when the kind changes.
    void SetDocType(int value) { SetIntegerValue(m_docType, value); }
    // Second part of the print kind, after DocType, so changing the language also changes which
    // kind GetPrintKind reports.
    int DocLang() const { return m_docLang; }
    void SetDocLang(int value) { SetIntegerValue(m_docLang, value); }
    QString DocLangName() const;
    void SetDocLangName(const QString &value);
    QString KodVO() const { return m_kodVO; }
    void SetKodVO(const QString &value) { SetStringValue(m_kodVO, value); }
    TObjectID BaseNsiPaymenCodeID() const { return ObjectIDDef(m_paymentCode, m_paymentCodeId); }
    void SetBaseNsiPaymenCodeID(TObjectID value)
    {
        SetRefIDValue(SyncRefID(m_paymentCodeId, m_paymentCode), m_paymentCode, value);
    }
    TpdFormBaseNsi *BaseNsiPaymenCode() { return GetRefObject(m_paymentCode, m_paymentCodeId); }
    // Refers to the same class as BaseNsiPaymenCode, and the ids share one type too, so swapping
    // the two references compiles without complaint. Check the pairing by hand when copying or
    // mapping these fields.
    TObjectID BaseNsiRgCodeID() const { return ObjectIDDef(m_rgCode, m_rgCodeId); }
    void SetBaseNsiRgCodeID(TObjectID value) { SetRefIDValue(SyncRefID(m_rgCodeId, m_rgCode), m_rgCode, value); }
    TpdFormBaseNsi *BaseNsiRgCode() { return GetRefObject(m_rgCode, m_rgCodeId); }

    static const QStringList &DocTypeNames();
    static const QStringList &DocLangNames();
    static void FillDocTypeNames(QStringList &list);
    static void FillDocLangNames(QStringList &list);

    // The source's passport lines are appended to this order's.
    void CopyFrom(TPDObject *source) override;
    // The passport lines go first.
    void Delete() override;
    // "<type> <language>", e.g. "4 1".
    QString GetPrintKind() override;

protected:
    TpdBankPdDocCur() = default;

private:
    TObjectID m_currencyKonvId;
    TpdCurrency *m_currencyKonv = nullptr;
    double m_kursKonv = 0;
    double m_psumKonv = 0;
    TObjectID m_molCurId;
    TpdEmployes *m_molCur = nullptr;
    TObjectID m_bankAccCorrId;
    TpdBankAccCorr *m_bankAccCorr = nullptr;
    // Null means that the lines were not asked for yet, not that the order has none. Go through
    // DetailList(), which makes the list, and do not test this pointer to learn whether lines
    // exist.
    TpdBankPdDocCurDetailsList *m_detailList = nullptr;
    int m_docType = 0;
    int m_docLang = 0;
    QString m_kodVO;
    TObjectID m_paymentCodeId;
    TpdFormBaseNsi *m_paymentCode = nullptr;
    TObjectID m_rgCodeId;
    TpdFormBaseNsi *m_rgCode = nullptr;
};

// Adds no fields of its own; it exists as a separate class for its caption and for a stricter
// re-open that also looks at the register.
class TpdBankPdDocPT : public TpdBankPdDoc
{
    Q_GADGET
    FW_PD_CLASS(TpdBankPdDocPT, TpdBankPdDoc)

public:
    static QString GetRevision() { return inherited::GetRevision() + QStringLiteral(".$Revision:1.0$"); }
    static QString GetClassCaption() { return QStringLiteral("Платежное требование"); }

    // A request in a register is not re-opened.
    void Open() override;

protected:
    TpdBankPdDocPT() = default;
};

// One transaction-passport line of a currency order.
class TpdBankPdDocCurDetails : public TPDObject
{
    Q_GADGET
    FW_PD_CLASS(TpdBankPdDocCurDetails, TPDObject)
    Q_PROPERTY(TpdBankPdDocCur *PdDoc READ PdDoc)
    Q_PROPERTY(TObjectID PdDocId READ PdDocId WRITE SetPdDocId)
    Q_PROPERTY(QString PsNumber READ PsNumber WRITE SetPsNumber)
    Q_PROPERTY(TDateTime PsDate READ PsDate WRITE SetPsDate)
    Q_PROPERTY(QString GoodsCode READ GoodsCode WRITE SetGoodsCode)
    Q_PROPERTY(double Amount READ Amount WRITE SetAmount)
    Q_PROPERTY(QString PaymentCode READ PaymentCode WRITE SetPaymentCode)

public:
    static QString GetRevision() { return inherited::GetRevision() + QStringLiteral(".$Revision:1.0$"); }
    static QString GetClassCaption() { return QStringLiteral("Доп. параметры вал. платежки"); }

    // Works from the stored reference alone. The owner of the line's list is taken into account by
    // PdDocId, not here.
    TpdBankPdDocCur *PdDoc() { return GetRefObject(m_pdDoc, m_pdDocId); }
    // The order owning the line's list when there is one (kept), else the
    // stored reference.
    TObjectID PdDocId();
    void SetPdDocId(TObjectID value) { SetRefIDValue(SyncRefID(m_pdDocId, m_pdDoc), m_pdDoc, value); }
    QString PsNumber() const { return m_psNumber; }
    void SetPsNumber(const QString &value) { SetStringValue(m_psNumber, value); }
    TDateTime PsDate() const { return m_psDate; }
    void SetPsDate(TDateTime value) { SetDateTimeValue(m_psDate, value); }
    QString GoodsCode() const { return m_goodsCode; }
    void SetGoodsCode(const QString &value) { SetStringValue(m_goodsCode, value); }
    double Amount() const { return m_amount; }
    // Stores the amount as given, without the rounding by currency that the order applies to its
    // own sum.
    void SetAmount(double value) { SetFloatValue(m_amount, value); }
    // A text on the line itself. The order's BaseNsiPaymenCode is a reference to another record,
    // and setting either one does not update the other.
    QString PaymentCode() const { return m_paymentCode; }
    void SetPaymentCode(const QString &value) { SetStringValue(m_paymentCode, value); }

protected:
    TpdBankPdDocCurDetails() = default;

private:
    TObjectID m_pdDocId;
    TpdBankPdDocCur *m_pdDoc = nullptr;
    QString m_psNumber;
    TDateTime m_psDate;
    QString m_goodsCode;
    double m_amount = 0;
    QString m_paymentCode;
};

// The link of a payment document to a finance contract with its share of
// the sum and of the VAT.
class TpdBankDocAndFinContract : public TPDObject
{
    Q_GADGET
    FW_PD_CLASS(TpdBankDocAndFinContract, TPDObject)
    Q_PROPERTY(double PsumCur READ PsumCur WRITE SetPsumCur)
    Q_PROPERTY(double PercentNds READ PercentNds WRITE SetPercentNds)
    Q_PROPERTY(double PsumNds READ PsumNds WRITE SetPsumNds)
    Q_PROPERTY(TObjectID ContractId READ ContractId WRITE SetContractId)
    Q_PROPERTY(int RndTo READ RndTo WRITE SetRndTo)
    Q_PROPERTY(TObjectID PdDocId READ PdDocId WRITE SetPdDocId)
    Q_PROPERTY(QString ContractName READ ContractName)
    Q_PROPERTY(QString FinArticleName READ FinArticleName)

public:
    static QString GetRevision() { return inherited::GetRevision() + QStringLiteral(".$Revision:1.0$"); }

    double PsumCur() const { return m_psumCur; }
    // Not a plain store: the VAT share depends on the sum and the rate of the link. A VAT share
    // entered by hand through SetPsumNds should therefore be set last, since a later change of the
    // sum or the rate can replace it.
    void SetPsumCur(double value);
    double PercentNds() const { return m_percentNds; }
    void SetPercentNds(double value);
    double PsumNds() const { return m_psumNds; }
    void SetPsumNds(double value) { SetFloatValue(m_psumNds, value); }
    TObjectID ContractId() const { return ObjectIDDef(m_contract, m_contractId); }
    void SetContractId(TObjectID value) { SetRefIDValue(SyncRefID(m_contractId, m_contract), m_contract, value); }
    TpdContract *Contract() { return GetRefObject(m_contract, m_contractId); }
    int RndTo() const { return m_rndTo; }
    // Assigned directly and not through SetIntegerValue, so a change does not mark the link as
    // modified and recomputes nothing at that moment.
    void SetRndTo(int value) { m_rndTo = value; }
    // Unlike a passport line, a link does not look at the owner of its list. Whoever creates a
    // link has to give it the document, or it stays without one.
    TObjectID PdDocId() const { return ObjectIDDef(m_pdDoc, m_pdDocId); }
    void SetPdDocId(TObjectID value) { SetRefIDValue(SyncRefID(m_pdDocId, m_pdDoc), m_pdDoc, value); }
    TpdBankPdDoc *PdDoc() { return GetRefObject(m_pdDoc, m_pdDocId); }
    // "№ <number> <date> <parent's name>/<name>"; empty without a contract.
    QString ContractName();
    // No field holds this text and the property has no WRITE, so it is worked out on reading and
    // cannot be edited through the link.
    QString FinArticleName();

    // The contract and the document (when loaded) are saved first.
    void Save() override;

protected:
    TpdBankDocAndFinContract() = default;

private:
    void RecalcNds();

    double m_psumCur = 0;
    double m_percentNds = 0;
    double m_psumNds = 0;
    TObjectID m_contractId;
    TpdContract *m_contract = nullptr;
    int m_rndTo = 0;
    TObjectID m_pdDocId;
    TpdBankPdDoc *m_pdDoc = nullptr;
    // Marks a Save in progress. Save first saves the contract and the document, and if one of them
    // led back to this link, the calls would go round without end. It has to be reset on each way
    // out of Save, or later saves would look like nested ones.
    bool m_inSave = false;
};

// The lists mirror the documents: the currency and request lists derive from this one, so they can
// be passed wherever a TpdBankPdDocList is expected, while each gives typed access to its own
// class.
class TpdBankPdDocList : public TTypedPDList<TpdBankPdDoc, TpdFlowDocList>
{
    Q_GADGET
    FW_PD_LIST_CLASS(TpdBankPdDocList, TpdFlowDocList)

public:
    // The documents of a register of payment requests.
    static TpdBankPdDocList *CreateByReestr(TFWObject *session, TObjectID reestrId);
    // The user's working period on the column, and " 0=0 ".
    static QString GetWorkPeriodWhere(TDMSession *session, const QString &fieldName);

protected:
    TpdBankPdDocList() = default;
};

class TpdBankPdDocCurList : public TTypedPDList<TpdBankPdDocCur, TpdBankPdDocList>
{
    Q_GADGET
    FW_PD_LIST_CLASS(TpdBankPdDocCurList, TpdBankPdDocList)

protected:
    TpdBankPdDocCurList() = default;
};

// CreateByReestr called through this name is still the inherited static method and returns a
// TpdBankPdDocList pointer, not a list of this class.
class TpdBankPdDocPTList : public TTypedPDList<TpdBankPdDocPT, TpdBankPdDocList>
{
    Q_GADGET
    FW_PD_LIST_CLASS(TpdBankPdDocPTList, TpdBankPdDocList)

protected:
    TpdBankPdDocPTList() = default;
};

// The owner given on creation matters beyond lifetime: a line finds its order through the owner of
// its list, so the order itself should be passed as owner.
class TpdBankPdDocCurDetailsList : public TTypedPDList<TpdBankPdDocCurDetails>
{
    Q_GADGET
    FW_PD_LIST_CLASS(TpdBankPdDocCurDetailsList, TPDList)

public:
    // The passport lines of an order, owned by owner.
    static TpdBankPdDocCurDetailsList *CreateByPdDoc(TFWObject *owner, TObjectID pdDocId);

protected:
    TpdBankPdDocCurDetailsList() = default;
};

class TpdBankDocAndFinContractList : public TTypedPDList<TpdBankDocAndFinContract>
{
    Q_GADGET
    FW_PD_LIST_CLASS(TpdBankDocAndFinContractList, TPDList)

public:
    // Takes a session where the passport list takes an owner, so the links loaded here do not
    // learn their document from the list and rely on the reference each of them stores.
    static TpdBankDocAndFinContractList *CreateByPdDoc(TFWObject *session, TObjectID pdDocId);

protected:
    TpdBankDocAndFinContractList() = default;
};

// --- storage ---

class IdmBankPdDoc
{
public:
    // Virtual so that a mapper deleted through a pointer to this interface is destroyed as a
    // whole.
    virtual ~IdmBankPdDoc() = default;
    // Returns nothing: the selection is made on the mapper itself, and the rows are taken from
    // that same mapper afterwards.
    virtual void SelectByReestr(TObjectID reestrId) = 0;
    // Gives a piece of SQL condition, not a result. Its closing 0=0 is true for each row, so the
    // text can be joined to other conditions with AND without changing what they select. fieldName
    // is the column as the query knows it, with an alias if the query uses one.
    virtual QString GetWorkPeriodWhere(const QString &fieldName) = 0;
};

// Mapper for the shared table. The currency and request mappers derive from it and inherit the
// table name, key and both selections, so a change here affects all three kinds of document.
class TdmBankPdDoc : public TSQLpdFlowDoc3, public IdmBankPdDoc
{
    Q_GADGET
    FW_DM_CLASS(TdmBankPdDoc)

public:
    QString GetTableName() override { return QStringLiteral("bank_pd_doc"); }
    QString GetIDFieldName() override { return QStringLiteral("pd_doc_id"); }
    // Together with GetDatRegColumn this names the columns for the document's number and date.
    // They have to stay in step with the columns that DeclareColumns sets up.
    QString GetNumRegColumn() override { return QStringLiteral("num"); }
    QString GetDatRegColumn() override { return QStringLiteral("dat"); }
    void SelectByReestr(TObjectID reestrId) override;
    QString GetWorkPeriodWhere(const QString &fieldName) override;

protected:
    explicit TdmBankPdDoc(TDMSession *session) : TSQLpdFlowDoc3(session) {}
    // An override in a derived mapper replaces this one, so it has to call it to keep the common
    // columns.
    void DeclareColumns() override;
};

class TdmBankPdDocPPCur : public TdmBankPdDoc
{
    Q_GADGET
    FW_DM_CLASS(TdmBankPdDocPPCur)

protected:
    explicit TdmBankPdDocPPCur(TDMSession *session) : TdmBankPdDoc(session) {}
    // Overridden again because the currency order has fields that the base document lacks. The
    // request mapper below needs no such override, as its document adds none.
    void DeclareColumns() override;
};

class TdmBankPdDocPT : public TdmBankPdDoc
{
    Q_GADGET
    FW_DM_CLASS(TdmBankPdDocPT)

protected:
    explicit TdmBankPdDocPT(TDMSession *session) : TdmBankPdDoc(session) {}
};

class IdmBankPdDocLines
{
public:
    virtual ~IdmBankPdDocLines() = default;
    // One call shared by the passport-line and contract-link mappers, so code that needs the
    // records of a document can work with either through this interface.
    virtual void SelectByPdDoc(TObjectID pdDocId) = 0;
};

// Passport lines live in a table of their own with their own key, separate from the document's.
// Deleting the order's row is therefore a separate step from deleting its lines.
class TdmBankPdDocPPCurDetails : public TSQLObject3, public IdmBankPdDocLines
{
    Q_GADGET
    FW_DM_CLASS(TdmBankPdDocPPCurDetails)

public:
    QString GetTableName() override { return QStringLiteral("bank_pd_doc_details"); }
    QString GetIDFieldName() override { return QStringLiteral("bank_pd_doc_details_id"); }
    void SelectByPdDoc(TObjectID pdDocId) override;

protected:
    explicit TdmBankPdDocPPCurDetails(TDMSession *session);
};

// Stores one row for each link between a document and a contract, which is how one payment can be
// divided among several contracts, each row with its own share.
class TdmBankDocAndFinContract : public TSQLObject3, public IdmBankPdDocLines
{
    Q_GADGET
    FW_DM_CLASS(TdmBankDocAndFinContract)

public:
    QString GetTableName() override { return QStringLiteral("bank_doc_and_fin_contract"); }
    QString GetIDFieldName() override { return QStringLiteral("bank_doc_and_fin_contract_id"); }
    void SelectByPdDoc(TObjectID pdDocId) override;

protected:
    explicit TdmBankDocAndFinContract(TDMSession *session);
};

// The classes, their mappers and tables; safe to call again.
void RegisterBankPdDocs();

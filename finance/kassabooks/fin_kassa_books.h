/*
 * Declares persistent objects, typed lists of them and the mappers that read and write them. The
 * mappers reach object fields by Q_PROPERTY name, so the property lists are part of the storage
 * contract and not just a convenience. A reference to another object is held as an identifier with
 * an object pointer beside it, and the accessors handle the two together. Finder interfaces
 * separate choosing rows from loading them: a finder opens a selection and a fetch through the
 * same mapper takes the data. Rules that span several fields sit in a few methods, while plain
 * setters do not check them.
 */
#pragma once

// The cash desk's reference books that the finance side uses too: card
// payments (credit checks) with the open rest that money documents
// allocate, the price list of cash-desk services and the payment types of
// receipts, with their mappers.

#include "money/fin_money_control.h"
#include "moneyold/fin_money_old.h"
#include "nsi/ref_nsi.h"
#include "org/ref_org.h"
#include "rates/ref_currency.h"
#include "units/ref_units.h"

// The finder declarations take the mapper by pointer, so naming the class is enough here.
class TSQLObjectBase;

// --- credit checks ---

class TpdScsSpCreditCheck : public TpdBaseNsi
{
    // Q_GADGET supplies the staticMetaObject that the mapper uses to find properties by name. The
    // properties without WRITE (the referenced objects and Info) are worked out from other fields
    // and have no column. A new stored field needs a property here, a row in the mapper's column
    // table and a column in the table script.
    Q_GADGET
    FW_PD_CLASS(TpdScsSpCreditCheck, TpdBaseNsi)
    Q_PROPERTY(QString NumCreditCheck READ NumCreditCheck WRITE SetNumCreditCheck)
    Q_PROPERTY(QString BillNumber READ BillNumber WRITE SetBillNumber)
    Q_PROPERTY(TDateTime DatOper READ DatOper WRITE SetDatOper)
    Q_PROPERTY(double PsumCurr READ PsumCurr WRITE SetPsumCurr)
    Q_PROPERTY(double PsumOstCurr READ PsumOstCurr WRITE SetPsumOstCurr)
    Q_PROPERTY(TObjectID CurrencyId READ CurrencyId WRITE SetCurrencyId)
    Q_PROPERTY(TpdCurrency *Currency READ Currency)
    Q_PROPERTY(TObjectID MoneyControlId READ MoneyControlId WRITE SetMoneyControlId)
    Q_PROPERTY(TpdMoneyControl *MoneyControl READ MoneyControl)
    Q_PROPERTY(TObjectID MoneyDocContractID READ MoneyDocContractID WRITE SetMoneyDocContractID)
    Q_PROPERTY(TpdFinMoneyDocContract *MoneyDocContract READ MoneyDocContract)
    Q_PROPERTY(TObjectID OrgID READ OrgID WRITE SetOrgID)
    Q_PROPERTY(TpdOrg *Org READ Org)
    Q_PROPERTY(QString Info READ Info)
    Q_PROPERTY(int TransactionType READ TransactionType WRITE SetTransactionType)
    Q_PROPERTY(QString OrderNumber READ OrderNumber WRITE SetOrderNumber)
    Q_PROPERTY(TDateTime ConfirmationDate READ ConfirmationDate WRITE SetConfirmationDate)
    Q_PROPERTY(QString ProtocolType READ ProtocolType WRITE SetProtocolType)
    Q_PROPERTY(int CardTypeID READ CardTypeID WRITE SetCardTypeID)
    Q_PROPERTY(QString CardType READ CardType WRITE SetCardType)
    Q_PROPERTY(QString CardSubtype READ CardSubtype WRITE SetCardSubtype)
    Q_PROPERTY(QString CVC2Exist READ CVC2Exist WRITE SetCVC2Exist)
    Q_PROPERTY(QString LastName READ LastName WRITE SetLastName)
    Q_PROPERTY(QString FirstName READ FirstName WRITE SetFirstName)
    Q_PROPERTY(QString MiddleName READ MiddleName WRITE SetMiddleName)
    Q_PROPERTY(QString Address READ Address WRITE SetAddress)
    Q_PROPERTY(QString Email READ Email WRITE SetEmail)
    Q_PROPERTY(QString ApprovalCode READ ApprovalCode WRITE SetApprovalCode)
    Q_PROPERTY(QString ResponseCode READ ResponseCode WRITE SetResponseCode)
    Q_PROPERTY(QString Recommendation READ Recommendation WRITE SetRecommendation)
    Q_PROPERTY(QString ErrorMessage READ ErrorMessage WRITE SetErrorMessage)
    Q_PROPERTY(QString Comment READ Comment WRITE SetComment)
    Q_PROPERTY(double CurrencyRate READ CurrencyRate WRITE SetCurrencyRate)
    Q_PROPERTY(QString CountryCode READ CountryCode WRITE SetCountryCode)
    Q_PROPERTY(QString IPaddress READ IPaddress WRITE SetIPaddress)
    Q_PROPERTY(QString Bankissuer READ Bankissuer WRITE SetBankissuer)
    Q_PROPERTY(QString ProcessingSystemCode READ ProcessingSystemCode WRITE SetProcessingSystemCode)
    Q_PROPERTY(QString ProcessingSystemCodeDescription READ ProcessingSystemCodeDescription WRITE
                   SetProcessingSystemCodeDescription)
    Q_PROPERTY(QString ProcessingSystemName READ ProcessingSystemName WRITE SetProcessingSystemName)
    Q_PROPERTY(QString ClientIP READ ClientIP WRITE SetClientIP)
    Q_PROPERTY(QString Cardholder READ Cardholder WRITE SetCardholder)
    Q_PROPERTY(QString OrderState READ OrderState WRITE SetOrderState)
    Q_PROPERTY(QString CustomerMessage READ CustomerMessage WRITE SetCustomerMessage)
    Q_PROPERTY(TDateTime PacketDate READ PacketDate WRITE SetPacketDate)
    Q_PROPERTY(QString CheckValue READ CheckValue WRITE SetCheckValue)

public:
    // The base class's revision text comes first and this class's mark is appended to it.
    static QString GetRevision() { return inherited::GetRevision() + QStringLiteral(".$Revision:1.1$"); }
    // Goes to RegisterPDClass together with the class when the books are registered.
    static QString GetClassCaption() { return QStringLiteral("Кредитный чек"); }

    QString NumCreditCheck() const { return m_numCreditCheck; }
    // Setters store through the Set...Value helpers instead of assigning the member. Their result
    // matters: SetPsumCurr goes on to the open rest only when the helper returns true, so a direct
    // assignment would skip that logic.
    void SetNumCreditCheck(const QString &value) { SetStringValue(m_numCreditCheck, value); }
    QString BillNumber() const { return m_billNumber; }
    void SetBillNumber(const QString &value) { SetStringValue(m_billNumber, value); }
    TDateTime DatOper() const { return m_datOper; }
    void SetDatOper(TDateTime value) { SetDateTimeValue(m_datOper, value); }
    double PsumCurr() const { return m_psumCurr; }
    // A new amount on an idle check opens the whole of it again.
    void SetPsumCurr(double value);
    // The part of the amount still open. SelectOpenByCurrency picks a check as long as this is not
    // 0, so bringing it to exactly 0 is what takes the check off the open list.
    double PsumOstCurr() const { return m_psumOstCurr; }
    // Stores the value without comparing it with PsumCurr; negative rests are allowed, and the
    // open-check finder returns them too.
    void SetPsumOstCurr(double value) { SetFloatValue(m_psumOstCurr, value); }
    // Takes both the object pointer and the stored identifier into account, so read the identifier
    // through this getter and not from m_currencyId.
    TObjectID CurrencyId() const { return ObjectIDDef(m_currency, m_currencyId); }
    // The identifier and the pointer go through the helpers together. Assigning m_currencyId alone
    // would leave m_currency pointing at the previous currency.
    void SetCurrencyId(TObjectID value) { SetRefIDValue(SyncRefID(m_currencyId, m_currency), m_currency, value); }
    TpdCurrency *Currency();
    // The debt record this check pays; SelectByMoneyControl finds checks by the same column.
    TObjectID MoneyControlId() const { return ObjectIDDef(m_moneyControl, m_moneyControlId); }
    void SetMoneyControlId(TObjectID value)
    {
        SetRefIDValue(SyncRefID(m_moneyControlId, m_moneyControl), m_moneyControl, value);
    }
    TpdMoneyControl *MoneyControl();
    // The contract line of a money document. The capital ID in this property name, and in OrgID,
    // differs from CurrencyId and MoneyControlId; property lookup is case-sensitive, so the
    // mapper's strings follow each spelling exactly.
    TObjectID MoneyDocContractID() const { return ObjectIDDef(m_moneyDocContract, m_moneyDocContractId); }
    void SetMoneyDocContractID(TObjectID value)
    {
        SetRefIDValue(SyncRefID(m_moneyDocContractId, m_moneyDocContract), m_moneyDocContract, value);
    }
    TpdFinMoneyDocContract *MoneyDocContract();
    TObjectID OrgID() const { return ObjectIDDef(m_org, m_orgId); }
    void SetOrgID(TObjectID value) { SetRefIDValue(SyncRefID(m_orgId, m_org), m_org, value); }
    TpdOrg *Org();
    // "№ <number> на <date> <currency code>"; empty for a check not stored.
    QString Info();

    // The mapper and the table give it three digits; the setter itself sets no limit.
    int TransactionType() const { return m_transactionType; }
    void SetTransactionType(int value) { SetIntegerValue(m_transactionType, value); }
    // Stored in 10 characters, far fewer than the 250 of NumCreditCheck and BillNumber. The widths
    // are declared in the mapper and the script, not in the setters.
    QString OrderNumber() const { return m_orderNumber; }
    void SetOrderNumber(const QString &value) { SetStringValue(m_orderNumber, value); }
    TDateTime ConfirmationDate() const { return m_confirmationDate; }
    void SetConfirmationDate(TDateTime value) { SetDateTimeValue(m_confirmationDate, value); }
    QString ProtocolType() const { return m_protocolType; }
    void SetProtocolType(const QString &value) { SetStringValue(m_protocolType, value); }
    // A number of up to two digits, kept apart from the CardType text; setting one does not change
    // the other.
    int CardTypeID() const { return m_cardTypeId; }
    void SetCardTypeID(int value) { SetIntegerValue(m_cardTypeId, value); }
    QString CardType() const { return m_cardType; }
    void SetCardType(const QString &value) { SetStringValue(m_cardType, value); }
    QString CardSubtype() const { return m_cardSubtype; }
    void SetCardSubtype(const QString &value) { SetStringValue(m_cardSubtype, value); }
    // A one-character text and not a bool, so callers compare it with a string.
    QString CVC2Exist() const { return m_cvc2Exist; }
    void SetCVC2Exist(const QString &value) { SetStringValue(m_cvc2Exist, value); }
    QString LastName() const { return m_lastName; }
    void SetLastName(const QString &value) { SetStringValue(m_lastName, value); }
    QString FirstName() const { return m_firstName; }
    void SetFirstName(const QString &value) { SetStringValue(m_firstName, value); }
    QString MiddleName() const { return m_middleName; }
    void SetMiddleName(const QString &value) { SetStringValue(m_middleName, value); }
    QString Address() const { return m_address; }
    void SetAddress(const QString &value) { SetStringValue(m_address, value); }
    QString Email() const { return m_email; }
    void SetEmail(const QString &value) { SetStringValue(m_email, value); }
    QString ApprovalCode() const { return m_approvalCode; }
    void SetApprovalCode(const QString &value) { SetStringValue(m_approvalCode, value); }
    QString ResponseCode() const { return m_responseCode; }
    void SetResponseCode(const QString &value) { SetStringValue(m_responseCode, value); }
    QString Recommendation() const { return m_recommendation; }
    void SetRecommendation(const QString &value) { SetStringValue(m_recommendation, value); }
    QString ErrorMessage() const { return m_errorMessage; }
    void SetErrorMessage(const QString &value) { SetStringValue(m_errorMessage, value); }
    // Stored in the column FComment, so a hand-written query has to use that name and not the
    // property's.
    QString Comment() const { return m_comment; }
    void SetComment(const QString &value) { SetStringValue(m_comment, value); }
    // Kept with the check as a plain number: changing the currency does not touch it. The column
    // holds six decimals.
    double CurrencyRate() const { return m_currencyRate; }
    void SetCurrencyRate(double value) { SetFloatValue(m_currencyRate, value); }
    QString CountryCode() const { return m_countryCode; }
    void SetCountryCode(const QString &value) { SetStringValue(m_countryCode, value); }
    // Separate from ClientIP, which has its own column; neither setter fills the other.
    QString IPaddress() const { return m_ipAddress; }
    void SetIPaddress(const QString &value) { SetStringValue(m_ipAddress, value); }
    QString Bankissuer() const { return m_bankIssuer; }
    void SetBankissuer(const QString &value) { SetStringValue(m_bankIssuer, value); }
    // The three ProcessingSystem properties are stored under shortened column names:
    // proc_sys_code, proc_sys_code_desc and proc_sys_name.
    QString ProcessingSystemCode() const { return m_procSysCode; }
    void SetProcessingSystemCode(const QString &value) { SetStringValue(m_procSysCode, value); }
    QString ProcessingSystemCodeDescription() const { return m_procSysCodeDesc; }
    void SetProcessingSystemCodeDescription(const QString &value) { SetStringValue(m_procSysCodeDesc, value); }
    QString ProcessingSystemName() const { return m_procSysName; }
    void SetProcessingSystemName(const QString &value) { SetStringValue(m_procSysName, value); }
    QString ClientIP() const { return m_clientIp; }
    void SetClientIP(const QString &value) { SetStringValue(m_clientIp, value); }
    QString Cardholder() const { return m_cardholder; }
    void SetCardholder(const QString &value) { SetStringValue(m_cardholder, value); }
    QString OrderState() const { return m_orderState; }
    void SetOrderState(const QString &value) { SetStringValue(m_orderState, value); }
    QString CustomerMessage() const { return m_customerMessage; }
    void SetCustomerMessage(const QString &value) { SetStringValue(m_customerMessage, value); }
    TDateTime PacketDate() const { return m_packetDate; }
    void SetPacketDate(TDateTime value) { SetDateTimeValue(m_packetDate, value); }
    QString CheckValue() const { return m_checkValue; }
    void SetCheckValue(const QString &value) { SetStringValue(m_checkValue, value); }

protected:
    // Protected, so outside code cannot construct a check directly; LoadCreditCheck creates one
    // through TFWObject::Create with the session.
    TpdScsSpCreditCheck() = default;

private:
    QString m_numCreditCheck;
    QString m_billNumber;
    TDateTime m_datOper;
    // The numeric members and pointers get explicit starting values because C++ would otherwise
    // leave them undefined.
    double m_psumCurr = 0;
    // Follows m_psumCurr only through SetPsumCurr on an idle object; otherwise it changes through
    // its own setter.
    double m_psumOstCurr = 0;
    // Each reference takes two members, the identifier and the object pointer, which the accessors
    // pass to the helpers as a pair. The pointer starts null, so the identifier can be known while
    // the object is not there.
    TObjectID m_currencyId;
    TpdCurrency *m_currency = nullptr;
    TObjectID m_moneyControlId;
    TpdMoneyControl *m_moneyControl = nullptr;
    TObjectID m_moneyDocContractId;
    TpdFinMoneyDocContract *m_moneyDocContract = nullptr;
    TObjectID m_orgId;
    TpdOrg *m_org = nullptr;
    int m_transactionType = 0;
    QString m_orderNumber;
    TDateTime m_confirmationDate;
    QString m_protocolType;
    int m_cardTypeId = 0;
    QString m_cardType;
    QString m_cardSubtype;
    QString m_cvc2Exist;
    QString m_lastName;
    QString m_firstName;
    QString m_middleName;
    QString m_address;
    QString m_email;
    QString m_approvalCode;
    QString m_responseCode;
    QString m_recommendation;
    QString m_errorMessage;
    QString m_comment;
    double m_currencyRate = 0;
    QString m_countryCode;
    QString m_ipAddress;
    QString m_bankIssuer;
    QString m_procSysCode;
    QString m_procSysCodeDesc;
    QString m_procSysName;
    QString m_clientIp;
    QString m_cardholder;
    QString m_orderState;
    QString m_customerMessage;
    TDateTime m_packetDate;
    QString m_checkValue;
};

// The list type CreateCreditCheckListByCurrency returns. It adds no fields of its own and fixes
// the element class, so users of the list need no casts.
class TpdScsSpCreditCheckList : public TTypedPDList<TpdScsSpCreditCheck>
{
    Q_GADGET
    FW_PD_LIST_CLASS(TpdScsSpCreditCheckList, TPDList)

protected:
    TpdScsSpCreditCheckList() = default;
};

// The finders every mapper of the credit-check table offers, whichever
// class it stores.
class IDMCreditCheck
{
public:
    // Virtual, so that a mapper deleted through this interface is destroyed completely.
    virtual ~IDMCreditCheck() = default;
    // The check of that operation date, number and currency.
    virtual void SelectByDatNumCurrency(TDateTime datOper, const QString &number, TObjectID currencyId) = 0;
    // The checks that pay the debt record.
    virtual void SelectByMoneyControl(TObjectID moneyControlId) = 0;
    // The checks of the currency with an open rest (negative ones too).
    virtual void SelectOpenByCurrency(TObjectID currencyId) = 0;
};

// The finders' statements on a mapper of the credit-check table, shared by
// the mapper of the reference book and the one of the invoices side.
void SelectCreditCheckByDatNumCurrency(TSQLObjectBase *mapper, TDateTime datOper, const QString &number,
                                       TObjectID currencyId);
// These functions only open a selection on the mapper passed in; fetching the rows is left to the
// caller.
void SelectCreditChecksByMoneyControl(TSQLObjectBase *mapper, TObjectID moneyControlId);
void SelectOpenCreditChecksByCurrency(TSQLObjectBase *mapper, TObjectID currencyId);

// Table handling comes from TdmBaseNsi and the finders from IDMCreditCheck, the interface
// LoadCreditCheck and CreateCreditCheckListByCurrency ask for. Each finder hands this mapper to a
// shared function, so a condition is changed in that function and then holds for the other mappers
// that call it.
class TdmScsSpCreditCheck : public TdmBaseNsi, public IDMCreditCheck
{
    Q_GADGET
    FW_DM_CLASS(TdmScsSpCreditCheck)

public:
    // Opens the selection without filling an object; a FetchObject through the same mapper has to
    // follow, as in LoadCreditCheck.
    void SelectByDatNumCurrency(TDateTime datOper, const QString &number, TObjectID currencyId) override
    {
        SelectCreditCheckByDatNumCurrency(this, datOper, number, currencyId);
    }
    void SelectByMoneyControl(TObjectID moneyControlId) override
    {
        SelectCreditChecksByMoneyControl(this, moneyControlId);
    }
    void SelectOpenByCurrency(TObjectID currencyId) override { SelectOpenCreditChecksByCurrency(this, currencyId); }

protected:
    // The constructor also sets up the property-to-column links, so a mapper knows its columns
    // from the moment it exists.
    explicit TdmScsSpCreditCheck(TDMSession *session);
};

// A new check in the session loaded by operation date, number and currency;
// identifier 0 when there is none. The caller owns it.
TpdScsSpCreditCheck *LoadCreditCheck(TDMSession *session, const QString &number, TObjectID currencyId,
                                     TDateTime datOper);
// The checks of the currency whose open rest is not 0. The caller owns it.
TpdScsSpCreditCheckList *CreateCreditCheckListByCurrency(TDMSession *session, TObjectID currencyId);
// The list's current check, or null.
TpdScsSpCreditCheck *CurrentCreditCheck(TPDList *list);

// --- cash-desk services ---

class TpdScsSpUslugi : public TpdBaseNsi
{
    // A service with its unit, two percentages and a price in a currency. Price and currency are
    // set independently and may disagree while the user edits; CheckBeforePost is where the rule
    // joining them is applied.
    Q_GADGET
    FW_PD_CLASS(TpdScsSpUslugi, TpdBaseNsi)
    Q_PROPERTY(QString Name READ Name WRITE SetName)
    Q_PROPERTY(double PercentNds READ PercentNds WRITE SetPercentNds)
    Q_PROPERTY(double PercentTax READ PercentTax WRITE SetPercentTax)
    Q_PROPERTY(TObjectID EdizId READ EdizId WRITE SetEdizId)
    Q_PROPERTY(TpdEDIZ *Ediz READ Ediz)
    Q_PROPERTY(double PSum READ PSum WRITE SetPSum)
    Q_PROPERTY(TObjectID CurrencyId READ CurrencyId WRITE SetCurrencyId)
    Q_PROPERTY(TpdCurrency *Currency READ Currency)

public:
    static QString GetRevision() { return inherited::GetRevision() + QStringLiteral(".$Revision:1.1$"); }
    static QString GetClassCaption() { return QStringLiteral("Услуга"); }

    QString Name() const { return m_name; }
    void SetName(const QString &value) { SetStringValue(m_name, value); }
    // Both percentages are stored as given, with no range check, and PSum is not recalculated when
    // they change.
    double PercentNds() const { return m_percentNds; }
    void SetPercentNds(double value) { SetFloatValue(m_percentNds, value); }
    double PercentTax() const { return m_percentTax; }
    void SetPercentTax(double value) { SetFloatValue(m_percentTax, value); }
    TObjectID EdizId() const { return ObjectIDDef(m_ediz, m_edizId); }
    void SetEdizId(TObjectID value) { SetRefIDValue(SyncRefID(m_edizId, m_ediz), m_ediz, value); }
    // Resolved from the pointer and identifier pair, in the same way as Currency().
    TpdEDIZ *Ediz() { return GetRefObject(m_ediz, m_edizId); }
    double PSum() const { return m_psum; }
    // Accepts a price before a currency is chosen, so the two fields can be filled in either
    // order.
    void SetPSum(double value) { SetFloatValue(m_psum, value); }
    TObjectID CurrencyId() const { return ObjectIDDef(m_currency, m_currencyId); }
    void SetCurrencyId(TObjectID value) { SetRefIDValue(SyncRefID(m_currencyId, m_currency), m_currency, value); }
    TpdCurrency *Currency();
    // Shows the full name, unlike a payment type, which shows its short name.
    QString GetDisplayText() const override { return m_name; }

    // Warns about a code another service has, then refuses a priced service
    // without a currency. The service list calls it before posting a row.
    void CheckBeforePost();

protected:
    TpdScsSpUslugi() = default;

private:
    QString m_name;
    double m_percentNds = 0;
    double m_percentTax = 0;
    TObjectID m_edizId;
    TpdEDIZ *m_ediz = nullptr;
    // 0 counts as no price: CheckBeforePost asks for a currency only when this differs from 0.
    double m_psum = 0;
    TObjectID m_currencyId;
    TpdCurrency *m_currency = nullptr;
};

// Adds nothing to the typed list but the element class.
class TpdScsSpUslugiList : public TTypedPDList<TpdScsSpUslugi>
{
    Q_GADGET
    FW_PD_LIST_CLASS(TpdScsSpUslugiList, TPDList)

protected:
    TpdScsSpUslugiList() = default;
};

// Needs no finder interface of its own: the duplicate-code search that CheckBeforePost uses is
// reached through IDMBaseNsi, which comes with TdmBaseNsi.
class TdmScsSpUslugi : public TdmBaseNsi
{
    Q_GADGET
    FW_DM_CLASS(TdmScsSpUslugi)

protected:
    explicit TdmScsSpUslugi(TDMSession *session);
};

// --- payment types ---

class TpdTypePay : public TpdBaseNsi
{
    // A payment type answers to two keys. GetKeyValue gives the numeric code as text, SetKeyValue
    // puts its text into the short name, and LoadByKeyValue tries the text as a name first and as
    // a code second. Keep this difference in mind when passing a key from one method to another.
    Q_GADGET
    FW_PD_CLASS(TpdTypePay, TpdBaseNsi)
    Q_PROPERTY(double Code READ Code WRITE SetCode)
    Q_PROPERTY(QString ShortName READ ShortName WRITE SetShortName)
    Q_PROPERTY(QString Name READ Name WRITE SetName)
    Q_PROPERTY(TPickObject *TypeAddInf READ TypeAddInf)
    Q_PROPERTY(TDateTime DateClose READ DateClose WRITE SetDateClose)
    Q_PROPERTY(int IsCreateInvoice READ IsCreateInvoice WRITE SetIsCreateInvoice)
    Q_PROPERTY(int IsAddInInvoice READ IsAddInInvoice WRITE SetIsAddInInvoice)
    Q_PROPERTY(int IsConfirmPay READ IsConfirmPay WRITE SetIsConfirmPay)
    Q_PROPERTY(int TypeKassaCheck READ TypeKassaCheck WRITE SetTypeKassaCheck)
    Q_PROPERTY(int ExpXml READ ExpXml WRITE SetExpXml)

public:
    static QString GetRevision() { return inherited::GetRevision() + QStringLiteral(".$Revision:1.3$"); }
    static QString GetClassCaption() { return QStringLiteral("Тип платежа"); }

    // Held as a double, while the mapper and the table give it five digits without decimals.
    double Code() const { return m_code; }
    // A new code on an idle type also takes the short name as the book's code.
    void SetCode(double value);
    QString ShortName() const { return m_shortName; }
    // The key: a type held by another object loads the type of that name.
    void SetShortName(const QString &value) { SetStringValue(m_shortName, value, true); }
    QString Name() const { return m_name; }
    void SetName(const QString &value) { SetStringValue(m_name, value); }
    // Additional information asked for the payment, stored as its index:
    // 0 none (empty text), 1 "Номер БСО", 2 "Фин. документ",
    // 3 "Кредитная карточка", 4 "Банковский чек", 5 "Доп. документ".
    TPickObject *TypeAddInf();
    // Static, so the names can be had without a payment type at hand. The reference stays valid,
    // as the list is a static object built once.
    static const QStringList &TypeAddInfNames();
    // Neither finder of IDMTypePay adds a condition on this date, so code that must not offer
    // closed types has to test it itself.
    TDateTime DateClose() const { return m_dateClose; }
    void SetDateClose(TDateTime value) { SetDateTimeValue(m_dateClose, value); }
    // This and the other int options below are stored as one-digit numbers. The setters take any
    // int, so keeping to one digit is up to the caller.
    int IsCreateInvoice() const { return m_isCreateInvoice; }
    void SetIsCreateInvoice(int value) { SetIntegerValue(m_isCreateInvoice, value); }
    int IsAddInInvoice() const { return m_isAddInInvoice; }
    void SetIsAddInInvoice(int value) { SetIntegerValue(m_isAddInInvoice, value); }
    int IsConfirmPay() const { return m_isConfirmPay; }
    void SetIsConfirmPay(int value) { SetIntegerValue(m_isConfirmPay, value); }
    int TypeKassaCheck() const { return m_typeKassaCheck; }
    void SetTypeKassaCheck(int value) { SetIntegerValue(m_typeKassaCheck, value); }
    int ExpXml() const { return m_expXml; }
    void SetExpXml(int value) { SetIntegerValue(m_expXml, value); }

    // The code in general number form ("3", "12.5").
    QVariant GetKeyValue() const override;
    // Goes through SetShortName, so it also has that setter's key behaviour. The text "3" is taken
    // as a short name here; only LoadByKeyValue turns it into a number.
    void SetKeyValue(const QVariant &value) override { SetShortName(Variant::ToString(value)); }
    // By short name or name (letter case ignored), then by the code the text
    // gives when it is a number.
    bool LoadByKeyValue(const QVariant &value) override;
    // The short name is also what SetCode stores as the book's code.
    QString GetDisplayText() const override { return m_shortName; }

protected:
    TpdTypePay() = default;

private:
    double m_code = 0;
    QString m_shortName;
    QString m_name;
    // Null until TypeAddInf() is first called, so even code inside the class should go through
    // that method.
    TPickObject *m_typeAddInf = nullptr;
    TDateTime m_dateClose;
    int m_isCreateInvoice = 0;
    int m_isAddInInvoice = 0;
    int m_isConfirmPay = 0;
    int m_typeKassaCheck = 0;
    int m_expXml = 0;
};

// The typed list of payment types; it holds no state beyond its base.
class TpdTypePayList : public TTypedPDList<TpdTypePay>
{
    Q_GADGET
    FW_PD_LIST_CLASS(TpdTypePayList, TPDList)

protected:
    TpdTypePayList() = default;
};

// The two lookups LoadByKeyValue needs. It calls them in turn on one mapper, so the rows of the
// first have to be fetched before the second is opened.
class IDMTypePay
{
public:
    virtual ~IDMTypePay() = default;
    // The types whose short name or name is the text, letter case ignored.
    virtual void SelectByName(const QString &text) = 0;
    // Matches the number exactly, with no tolerance.
    virtual void SelectByCode(double code) = 0;
};

// Writes its two statements itself, unlike the credit-check mapper, whose statements are shared
// functions.
class TSQLpdTypePay : public TdmBaseNsi, public IDMTypePay
{
    Q_GADGET
    FW_DM_CLASS(TSQLpdTypePay)

public:
    void SelectByName(const QString &text) override;
    void SelectByCode(double code) override;

protected:
    // Links the properties to the columns of scs_type_pay, including the index inside TypeAddInf,
    // which is reached by a dotted property path.
    explicit TSQLpdTypePay(TDMSession *session);
};

// The classes, mappers and tables of these books; safe to call again.
void RegisterKassaBooks();

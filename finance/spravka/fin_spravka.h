/*
 * Declares the certificate document, its line and one table mapper for each. The document names
 * its line class through LineClass and the line names its document class through DocClass; in the
 * tables the link is the column spravka_doc_id. A line carries a date, a currency, a rate and
 * sums, and beside them two parallel sets of references and texts, ending in Sr and Ob, for the
 * two sides of the posting. The balance articles are the only side references kept as an id
 * together with a loaded object, so their setters and getters work on both at once.
 */
#pragma once

// The accounting certificate: a document whose lines each post one sum
// between a debit and a credit side. Closing it makes one primary document
// per line in the imported status; re-opening re-opens and deletes them.

#include "accounts/fin_balance_article.h"
#include "document/flow_dm_doc.h"
#include "document/flow_pd_doc_cur.h"
#include "document/flow_pd_doc_numdat.h"

class TpdArticle;
class TpdContract;
class TpdCurrency;
class TpdEmployes;
class TpdFinAnalitica;
class TpdOrg;

class TpdFinSpravkaDoc : public TpdFlowDocDatNum
{
    // The properties are reachable by name through the meta-object, so renaming one also affects
    // code that looks it up by a string, which the compiler does not check.
    Q_GADGET
    FW_PD_CLASS(TpdFinSpravkaDoc, TpdFlowDocDatNum)
    Q_PROPERTY(QString Info READ Info WRITE SetInfo)
    Q_PROPERTY(bool UsePrimaryDoc READ UsePrimaryDoc)

public:
    static QString GetRevision() { return inherited::GetRevision() + QStringLiteral(".$Revision:1.0$"); }
    static QString GetClassCaption() { return QStringLiteral("Справка"); }
    // Tells the user that work cannot be resumed because the primary document created has a status
    // other than imported. It is static, so it can be had without a document at hand.
    static QString PrimaryDocProcessedMessage()
    {
        return QStringLiteral("Возобновление работы невозможно. \r\n Созданный первичный документ имеет статус "
                              "отличный от импортирован.");
    }

    QString Info() const { return m_info; }
    void SetInfo(const QString &value) { SetStringValue(m_info, value); }
    // Whether closing makes primary documents.
    virtual bool UsePrimaryDoc() const { return true; }

    // Has to agree with DocClass of the line: the two overrides describe the same pair from
    // opposite ends.
    const TPDClass *LineClass() override;
    bool Close() override;
    bool CanReopen() override;

protected:
    // Protected, so outside code cannot construct a document directly; the line and the mappers
    // below do the same.
    TpdFinSpravkaDoc() = default;

private:
    QString m_info;
};

// One posting. Each property ending in Sr has a twin ending in Ob, so a new attribute of a side
// normally needs two fields, two accessor pairs and two property lines.
class TpdFinSpravkaLine : public TpdFlowLineCur
{
    Q_GADGET
    FW_PD_CLASS(TpdFinSpravkaLine, TpdFlowLineCur)
    Q_PROPERTY(TDateTime Dat READ Dat WRITE SetDat)
    Q_PROPERTY(TObjectID CurrencyId READ CurrencyId WRITE SetCurrencyId)
    Q_PROPERTY(TpdCurrency *Currency READ Currency)
    Q_PROPERTY(double Psum READ Psum WRITE SetPsum)
    Q_PROPERTY(double Kurs READ Kurs WRITE SetKurs)
    Q_PROPERTY(double PsumNde READ PsumNde WRITE SetPsumNde)
    Q_PROPERTY(double PrBalance READ PrBalance WRITE SetPrBalance)
    Q_PROPERTY(TObjectID OrgSrId READ OrgSrId WRITE SetOrgSrId)
    Q_PROPERTY(TObjectID OrgObId READ OrgObId WRITE SetOrgObId)
    Q_PROPERTY(TObjectID MolSrId READ MolSrId WRITE SetMolSrId)
    Q_PROPERTY(TObjectID MolObId READ MolObId WRITE SetMolObId)
    Q_PROPERTY(TObjectID FinContractSrId READ FinContractSrId WRITE SetFinContractSrId)
    Q_PROPERTY(TObjectID FinContractObId READ FinContractObId WRITE SetFinContractObId)
    Q_PROPERTY(TObjectID BalanceArticleSrId READ BalanceArticleSrId WRITE SetBalanceArticleSrId)
    Q_PROPERTY(TObjectID BalanceArticleObId READ BalanceArticleObId WRITE SetBalanceArticleObId)
    Q_PROPERTY(TObjectID FinArticleSrId READ FinArticleSrId WRITE SetFinArticleSrId)
    Q_PROPERTY(TObjectID FinArticleObId READ FinArticleObId WRITE SetFinArticleObId)
    Q_PROPERTY(TObjectID FinAnaliticaSrId READ FinAnaliticaSrId WRITE SetFinAnaliticaSrId)
    Q_PROPERTY(TObjectID FinAnaliticaObId READ FinAnaliticaObId WRITE SetFinAnaliticaObId)
    Q_PROPERTY(QString InfoSr READ InfoSr WRITE SetInfoSr)
    Q_PROPERTY(QString InfoOb READ InfoOb WRITE SetInfoOb)
    Q_PROPERTY(TpdBalanceArticle *BalanceArticleSr READ BalanceArticleSr)
    Q_PROPERTY(TpdBalanceArticle *BalanceArticleOb READ BalanceArticleOb)

public:
    static QString GetRevision() { return inherited::GetRevision() + QStringLiteral(".$Revision:1.0$"); }
    static QString GetClassCaption() { return QStringLiteral("Линия справки"); }

    TDateTime Dat() const { return m_dat; }
    void SetDat(TDateTime value);
    TObjectID CurrencyId() const { return m_currencyId; }
    void SetCurrencyId(TObjectID value);
    TpdCurrency *Currency();
    double Psum() const { return m_psum; }
    void SetPsum(double value);
    double Kurs() const { return m_kurs; }
    void SetKurs(double value);
    double PsumNde() const { return m_psumNde; }
    void SetPsumNde(double value);
    double PrBalance() const { return m_prBalance; }
    void SetPrBalance(double value) { SetFloatValue(m_prBalance, value); }

// Writes the getter and the setter of one id field. SPRAVKA_ID(OrgSrId, m_orgSr) gives OrgSrId()
// and SetOrgSrId(), which are exactly the READ and WRITE names of the property above; a different
// spelling here would leave the property without its accessors.
#define SPRAVKA_ID(Name, field)                                                                                        \
    TObjectID Name() const                                                                                             \
    {                                                                                                                  \
        return field;                                                                                                  \
    }                                                                                                                  \
    void Set##Name(TObjectID value)                                                                                    \
    {                                                                                                                  \
        SetIDValue(field, value);                                                                                      \
    }
    // These ids have no loaded object beside them. The two balance articles do, which is why they
    // are written out by hand below instead of using the macro.
    SPRAVKA_ID(OrgSrId, m_orgSr)
    SPRAVKA_ID(OrgObId, m_orgOb)
    SPRAVKA_ID(MolSrId, m_molSr)
    SPRAVKA_ID(MolObId, m_molOb)
    SPRAVKA_ID(FinContractSrId, m_contractSr)
    SPRAVKA_ID(FinContractObId, m_contractOb)
    SPRAVKA_ID(FinArticleSrId, m_articleSr)
    SPRAVKA_ID(FinArticleObId, m_articleOb)
    SPRAVKA_ID(FinAnaliticaSrId, m_analiticaSr)
    SPRAVKA_ID(FinAnaliticaObId, m_analiticaOb)
#undef SPRAVKA_ID
    TObjectID BalanceArticleSrId() const
    {
        return m_srId;
    }
    void SetBalanceArticleSrId(TObjectID value)
    {
        // The loaded article is handed over together with its id because BalanceArticleSr reads
        // both; assigning m_srId alone could leave the pointer on the former article.
        SetRefIDValue(m_srId, m_sr, value);
    }
    TObjectID BalanceArticleObId() const
    {
        return m_obId;
    }
    void SetBalanceArticleObId(TObjectID value)
    {
        SetRefIDValue(m_obId, m_ob, value);
    }
    TpdBalanceArticle *BalanceArticleSr()
    {
        // Looks the article up by the id and uses m_sr as the place to keep it, so the getter
        // cannot be const.
        return GetRefObject(m_sr, m_srId);
    }
    TpdBalanceArticle *BalanceArticleOb()
    {
        return GetRefObject(m_ob, m_obId);
    }
    QString InfoSr() const
    {
        return m_infoSr;
    }
    void SetInfoSr(const QString &value)
    {
        SetStringValue(m_infoSr, value);
    }
    QString InfoOb() const
    {
        return m_infoOb;
    }
    void SetInfoOb(const QString &value)
    {
        SetStringValue(m_infoOb, value);
    }

    // The currency of the constant CURRENCY, made on first use and kept.
    TpdCurrency *GetNationalCurrency() override;
    const TPDClass *DocClass() override;

protected:
    TpdFinSpravkaLine() = default;

private:
    void TakeRate();

    TDateTime m_dat;
    TObjectID m_currencyId;
    TPDObject *m_currency = nullptr;
    TpdCurrency *m_national = nullptr;
    // A double member has no defined value until it is set, and the defaulted constructor sets
    // none, so the zeros are given here.
    double m_psum = 0;
    double m_kurs = 0;
    double m_psumNde = 0;
    double m_prBalance = 0;
    TObjectID m_orgSr, m_orgOb, m_molSr, m_molOb, m_contractSr, m_contractOb;
    TObjectID m_articleSr, m_articleOb, m_analiticaSr, m_analiticaOb;
    // m_srId belongs with m_sr and m_obId with m_ob. Change them through the setters, which treat
    // each pair as one.
    TObjectID m_srId, m_obId;
    TpdBalanceArticle *m_sr = nullptr;
    TpdBalanceArticle *m_ob = nullptr;
    QString m_infoSr;
    QString m_infoOb;
};

class TdmFinSpravkaDoc : public TdmFlowDocDatNum3
{
    Q_GADGET
    FW_DM_CLASS(TdmFinSpravkaDoc)

public:
    QString GetTableName() override { return QStringLiteral("fin_spravka_doc"); }
    QString GetIDFieldName() override { return QStringLiteral("spravka_doc_id"); }

protected:
    explicit TdmFinSpravkaDoc(TDMSession *session) : TdmFlowDocDatNum3(session) {}
    void DeclareColumns() override;
};

class TdmFinSpravkaLine : public TdmFlowLineDatNum3
{
    Q_GADGET
    FW_DM_CLASS(TdmFinSpravkaLine)

public:
    QString GetTableName() override { return QStringLiteral("fin_spravka_line"); }
    QString GetIDFieldName() override { return QStringLiteral("spravka_line_id"); }
    // The column that ties a line to its document; it bears the same name as the key column of
    // TdmFinSpravkaDoc, so a change of one needs the other.
    QString GetDocColumn() override { return QStringLiteral("spravka_doc_id"); }
    // The same table that TdmFinSpravkaDoc names in lower case.
    QString GetDocTable() override { return QStringLiteral("FIN_SPRAVKA_DOC"); }

protected:
    explicit TdmFinSpravkaLine(TDMSession *session) : TdmFlowLineDatNum3(session) {}
    void DeclareColumns() override;
};

// The classes, mappers, tables and the process of a new database.
void RegisterSpravkaDocuments();

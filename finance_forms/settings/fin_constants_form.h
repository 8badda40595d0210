#pragma once

// The finance settings in one window: the VAT and bank-commission articles
// and accounts, the processes creating cash orders, the cash desk and cash
// book options, the contract tabs and two numbers. Everything is loaded when
// the form opens and written in one transaction by "Сохранить".

#include "form_constants.h"
#include "fw_pdobject.h"
#include "fw_ptr.h"
#include "fw_types.h"
#include "settings/ref_settings_forms.h"

#include <array>

class QCheckBox;
class QComboBox;
class TDMSession;
class TqrbDBDateEdit;

// A name (or code) box with a pick button, whose Delete clears the choice:
// a box that guards its choice only when the whole text is selected, a
// loose one whatever is selected.
class TFinConstantEdit : public TSettingsPickEdit
{
    Q_OBJECT

public:
    enum class TClearRule
    {
        WholeTextSelected,
        AnySelection
    };

    TFinConstantEdit(const QString &name, TClearRule rule, QWidget *parent);

    TClearRule ClearRule() const { return m_rule; }

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    TClearRule m_rule;
};

class TFormFinConstants : public TFormBaseConstants
{
    Q_OBJECT
    FORM_CLASS(TFormFinConstants, TFormBaseConstants)

public:
    explicit TFormFinConstants(QWidget *owner = nullptr);
    ~TFormFinConstants() override;

    static int GetTreeID() { return 12050; }
    static QString GetPackageName() { return QStringLiteral("fin_.bpl"); }
    static QString GetRevision() { return TFormBaseConstants::GetRevision() + QStringLiteral("$Revision:1.3$"); }

    void LoadConstants(TDMSession *session) override;
    void SaveConstants(TDMSession *session) override;

    // The working objects, in the order of the editors; an empty object
    // (identifier 0) stands for "not set".
    enum TObjectSetting
    {
        osArticleNds,
        osBalanceNds,
        osArticleNdsIn,
        osBalanceNdsIn,
        osArticleBankKom,
        osBankBuchAccount,
        osMoneyDocIn,
        osMoneyDocOut,
        osMoneyDocSalary,
        osCount
    };
    TPDObject *WorkingObject(TObjectSetting setting) const;
    TObjectID NdsTypeLinePdId() const { return m_ndsTypeLinePd; }

    TFinConstantEdit *edArticleNds, *edBalanceNds, *edArticleNdsIn, *edBalanceNdsIn, *edArticleBankKom,
        *edBankBuchAccount, *edNdsTypeLinePd;
    QCheckBox *cbOstByStatus, *cbUseDifNum, *cbAutoDistrib;
    TFinConstantEdit *edMoneyDocIn, *edMoneyDocOut, *edMoneyDocSalary;
    QLineEdit *edPatternNum;
    QCheckBox *cbBankByOrg;
    QLineEdit *edTaxCirculating;
    QCheckBox *cbAddParamDog, *cbAddParamPril;
    QComboBox *cbKassirPeriod;
    TqrbDBDateEdit *edKassirDate;
    QCheckBox *cbKassirUseMol, *cbKassirUseAcc;

protected:
    void FormCreate() override;

private:
    struct TObjectField
    {
        TFinConstantEdit *edit = nullptr;
        const TPDClass *pdClass = nullptr;
        int book = 0;
        // The property the box shows: the name, or the code of an account.
        QString shown;
        TFWPtr<TPDObject> object;
    };

    void AddObjectField(TObjectSetting setting, TFinConstantEdit *edit, const TPDClass &pdClass, int book,
                        const QString &shown);
    // The field's object becomes the record id (none: an empty object).
    void SetObject(TObjectField &field, TObjectID id);
    void PickObject(TObjectField &field);
    void ClearObject(TObjectField &field);
    void PickLineType();
    void ClearLineType();
    void Changed();

    std::array<TObjectField, osCount> m_fields;
    TObjectID m_ndsTypeLinePd;
    // The percentage as loaded: until the user edits its text, the value
    // is saved with all its decimals, not as rounded for showing.
    double m_taxLoaded = 0;
    bool m_taxEdited = false;
    bool m_filling = false;
};

// The conversions of the two number boxes: the pattern number is 0 unless
// the text is a whole number; the tax percentage must be a number (either
// decimal separator, blanks between the thousands) and raises a message
// naming the box otherwise.
int FinConstantsPatternNum(const QString &text);
double FinConstantsTaxPercent(const QString &text);
QString FinConstantsTaxText(double value);

// Registers the form and its task-tree node.
void RegisterFinConstantsForm();

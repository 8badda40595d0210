#pragma once

// "Настройки" of work invoices: the licence number printed on documents,
// the decimal digits of work orders' sums and the flow types of cash and
// non-cash work invoices (each picked from book 1001).

#include "form_constants.h"
#include "fw_ptr.h"

class QLineEdit;
class TSettingsPickEdit;
class TpdFlowType;

class TFormFinEntConstants : public TFormBaseConstants
{
    Q_OBJECT
    FORM_CLASS(TFormFinEntConstants, TFormBaseConstants)

public:
    explicit TFormFinEntConstants(QWidget *owner = nullptr);
    ~TFormFinEntConstants() override;
    static int GetTreeID() { return 18013; }
    static QString GetPackageName() { return QStringLiteral("fin_ent_.bpl"); }

    void LoadConstants(TDMSession *session) override;
    // The round order as an integer, 0 when it is not one.
    void SaveConstants(TDMSession *session) override;

    QLineEdit *LicenseEdit() const { return m_license; }
    QLineEdit *RoundEdit() const { return m_round; }
    TSettingsPickEdit *TypeEdit(bool cash) const { return cash ? m_nal : m_bn; }
    TpdFlowType *Type(bool cash) const { return cash ? m_nalType.get() : m_bnType.get(); }
    // The button of a flow type: a type picked from the book.
    void PickType(bool cash);

protected:
    void FormShow() override;
    QString CloseQuestion() const override;

private:
    void ShowType(bool cash, TObjectID id);

    QLineEdit *m_license = nullptr;
    QLineEdit *m_round = nullptr;
    TSettingsPickEdit *m_nal = nullptr;
    TSettingsPickEdit *m_bn = nullptr;
    TFWPtr<TpdFlowType> m_nalType;
    TFWPtr<TpdFlowType> m_bnType;
    bool m_loading = false;
};

void RegisterFinEntConstantsForm();

#pragma once

// The journals of payment documents: all payment documents, payment orders
// and payment requests. Besides the journal's commands they export the
// chosen orders to a BPS or Priorbank client file and show under the grid
// the full purpose of the current document and the day it went through the
// bank. Opened as a picker with list 1 the request journal lists the
// requests a register of one account may take.

#include "journal/flow_journal.h"

class QLabel;
class QMenu;

// The text with every "Revision:" and "$" taken out, letter case ignored.
QString CleanRevision(QString text);

class TFormBankPdDoc : public TFormFlowcxDoc2
{
    Q_OBJECT
    FORM_CLASS(TFormBankPdDoc, TFormFlowcxDoc2)

public:
    explicit TFormBankPdDoc(QWidget *owner = nullptr);
    static int GetTreeID() { return 46000; }
    static QString GetPackageName() { return QStringLiteral("bank_.bpl"); }
    static QString GetRevision()
    {
        return CleanRevision(TFormFlowcxDoc2::GetRevision() + QStringLiteral("$Revision:1.3$"));
    }

    // The chosen orders (or the current one) to the client file; Priorbank's
    // record type 0 lets each order choose.
    void ExportExecute(bool bps, int priorType);
    QMenu *ExportMenu() const { return m_exportMenu; }
    QLabel *DescriptionLabel() const { return m_description; }
    QLabel *BankDateLabel() const { return m_bankDate; }
    // The panel under the grid for the current row.
    void UpdateInfoPanel();

protected:
    class TBehaviour;
    std::unique_ptr<TListBehaviour> CreateBehaviour() override;
    void FormShow() override;

private:
    QMenu *m_exportMenu = nullptr;
    QLabel *m_description = nullptr;
    QLabel *m_bankDate = nullptr;
};

class TFormBankDocPP : public TFormBankPdDoc
{
    Q_OBJECT
    FORM_CLASS(TFormBankDocPP, TFormBankPdDoc)

public:
    explicit TFormBankDocPP(QWidget *owner = nullptr);
    static int GetTreeID() { return 46003; }
    static QString GetRevision()
    {
        return CleanRevision(TFormBankPdDoc::GetRevision() + QStringLiteral("$Revision:1.2$"));
    }

    // A new document takes the current row's balance article and charges.
    QVariant GetParentKey() override;

protected:
    class TBehaviour;
    std::unique_ptr<TListBehaviour> CreateBehaviour() override;
};

class TFormBankPdDocPT : public TFormBankDocPP
{
    Q_OBJECT
    FORM_CLASS(TFormBankPdDocPT, TFormBankDocPP)

public:
    explicit TFormBankPdDocPT(QWidget *owner = nullptr);
    static int GetTreeID() { return 46004; }
    static QString GetRevision()
    {
        return CleanRevision(TFormBankDocPP::GetRevision() + QStringLiteral("$Revision:1.1$"));
    }
};

void RegisterBankPdJournals();

#pragma once

// The penalty journal "Начисления пени": the penalty documents on the page
// "Документы" with their status tabs, the lines that belong to no document
// on a hidden page "Авансы", and "Сформировать", which charges the penalties
// due at the working date.

#include "frames/frame_base_cx_grid.h"
#include "fw_ptr.h"
#include "journal/flow_journal.h"

class QAction;
class QTabWidget;
class TpdFinMoneyFineLineList;

// Penalty lines, read only.
class TFrameFineMoneyFineLine : public TFrameBasecxGrid
{
    Q_OBJECT

public:
    explicit TFrameFineMoneyFineLine(QWidget *owner = nullptr);
    const TPDClass *GetPDObjectClass() const override;
};

class TFormFinMoneyFine : public TFormFlowcxDoc2
{
    Q_OBJECT
    FORM_CLASS(TFormFinMoneyFine, TFormFlowcxDoc2)

public:
    explicit TFormFinMoneyFine(QWidget *owner = nullptr);
    ~TFormFinMoneyFine() override;

    static int GetTreeID() { return 12061; }
    static QString GetPackageName() { return QStringLiteral("fin_.bpl"); }
    static QString GetRevision() { return TFormFlowcxDoc2::GetRevision() + QStringLiteral("$Revision:1.4$"); }

    QTabWidget *Pages() const { return m_pages; }
    TFrameFineMoneyFineLine *FreeLinesFrame() const { return m_freeLines; }
    QAction *FormItem() const { return m_form; }
    // "Сформировать": the penalty documents of the working date, then the
    // list again.
    void FormPenalties();
    // The page "Авансы" was entered: the lines of no document, read again.
    void ReloadFreeLines();

protected:
    void FormShow() override;

private:
    QTabWidget *m_pages = nullptr;
    TFrameFineMoneyFineLine *m_freeLines = nullptr;
    TFWPtr<TpdFinMoneyFineLineList> m_free;
    QAction *m_form = nullptr;
};

// The journal and the card in the form registries; safe to call again.
void RegisterFineForms();

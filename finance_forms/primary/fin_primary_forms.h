#pragma once

// "Первичные документы": the journal of the primary documents registered in
// the user's working period, where they are reviewed, created through a
// process, closed and deleted; and the read-only card "Первичный документ"
// that shows one document with its lines. Lines are never edited here: the
// exports fill them, and the card serves to review a document before it is
// closed.

#include "form_head_db_grid.h"
#include "journal/flow_journal_db.h"

#include <functional>

class QLineEdit;
class TpdPrimaryDoc;

class TFormPrimaryDoc : public TFormFlowDoc
{
    Q_OBJECT
    FORM_CLASS(TFormPrimaryDoc, TFormFlowDoc)

public:
    explicit TFormPrimaryDoc(QWidget *owner = nullptr);

    static int GetTreeID() { return 12007; }
    static QString GetPackageName() { return QStringLiteral("fin_.bpl"); }
    static QString GetRevision() { return TFormFlowDoc::GetRevision() + QStringLiteral("$Revision:3$"); }

    // Opens the card of a document in a mode (emAdd, emEdit, emView) and
    // gives the card's result; the card by default, tests script it.
    using TCardHook = std::function<int(TpdPrimaryDoc *doc, int mode)>;
    static void SetCardHook(TCardHook hook);

    // --- the record commands ---
    // Within the closing date the card in edit mode in a transaction of its
    // own; otherwise the offer to view the document.
    void EditDocument();
    // Within the closing date the list's own delete; otherwise the refusal.
    void DeleteDocument();
    // A process of the node picked, a document made by its create procedure,
    // locked and saved, and the card in add mode; OK keeps it.
    void InsertDocument();
    void ViewDocument();

protected:
    std::unique_ptr<TListBehaviour> CreateBehaviour() override;

private:
    class TBehaviour;
    // The lock, then the record right; false (with the message) stops.
    bool CheckModify(TpdPrimaryDoc *doc);
    int ShowCard(TpdPrimaryDoc *doc, int mode);
    // "Завершить работу с документом?": Yes closes the current document.
    void OfferClose();
    // The current row's document, loaded anew (owned by the caller); null on an empty list.
    TpdPrimaryDoc *CurrentPrimaryDoc();

    TListActionHandler m_listDelete;
};

class TFormPrimaryDocGridDlg : public TFormBaseDBGridDlg
{
    Q_OBJECT
    FORM_CLASS(TFormPrimaryDocGridDlg, TFormBaseDBGridDlg)

public:
    explicit TFormPrimaryDocGridDlg(QWidget *owner = nullptr);
    ~TFormPrimaryDocGridDlg() override;

    static QString GetPackageName() { return QStringLiteral("fin_.bpl"); }
    static QString GetRevision() { return TFormBaseDBGridDlg::GetRevision() + QStringLiteral("$Revision:12$"); }

    // The head filled from the document, the lines bound view-only.
    void OpenEditing() override;

    // The head's field of a caption ("Номер", "Котрагент", ...), or null.
    QLineEdit *HeadField(const QString &caption) const;
    TpdPrimaryDoc *Document() const;

protected:
    std::unique_ptr<TListBehaviour> CreateBehaviour() override;

private:
    class TBehaviour;
    void PaintOddRows();
    QList<QPair<QString, QLineEdit *>> m_fields;
};

// The journal and the card in the form registry; safe to call again.
void RegisterPrimaryForms();

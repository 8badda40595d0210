#pragma once

// The journals of the purchases book ("Книга покупок", with the file
// exchange of its menu), of the powers of attorney ("Доверенность") and of
// the business-trip certificates ("Командировочные удостоверения").

#include "journal/flow_journal.h"
#include "journal/flow_journal_db.h"

#include <functional>

class TFormFinEntBookPurchases : public TFormFlowcxDoc2
{
    Q_OBJECT
    FORM_CLASS(TFormFinEntBookPurchases, TFormFlowcxDoc2)

public:
    explicit TFormFinEntBookPurchases(QWidget *owner = nullptr);
    static int GetTreeID() { return 12065; }
    static QString GetPackageName() { return QStringLiteral("fin_ent_.bpl"); }
    static QString GetRevision();

    // The file dialogs of the two commands: the chosen file (empty when
    // cancelled), opening in folder. Tests install their own answers.
    enum class TFileKind
    {
        Open,
        Save
    };
    using TFileDialog = std::function<QString(QWidget *owner, TFileKind kind, const QString &folder)>;
    static void SetFileDialog(TFileDialog dialog);

    // "Загрузить из XML": a book read from a file, the folder kept.
    void LoadFromXml();
    // "Сохранить в XML": the current book written as a separate book.
    void SaveToXml();
};

class TFormFinDoverDoc : public TFormFlowcxDoc2
{
    Q_OBJECT
    FORM_CLASS(TFormFinDoverDoc, TFormFlowcxDoc2)

public:
    explicit TFormFinDoverDoc(QWidget *owner = nullptr);
    static int GetTreeID() { return 12053; }
    static QString GetPackageName() { return QStringLiteral("fin_ent_.bpl"); }
    static QString GetRevision();
};

class TFormFinKomandirovkaDoc : public TFormFlowDocNumDat
{
    Q_OBJECT
    FORM_CLASS(TFormFinKomandirovkaDoc, TFormFlowDocNumDat)

public:
    explicit TFormFinKomandirovkaDoc(QWidget *owner = nullptr);
    static int GetTreeID() { return 12056; }
    static QString GetPackageName() { return QStringLiteral("fin_ent_.bpl"); }
    static QString GetRevision();

protected:
    // Only list 1 is built: the certificates of the journal's condition.
    class TBehaviour;
    std::unique_ptr<TListBehaviour> CreateBehaviour() override;
};

// A revision text with every "Revision:" (any case) and "$" taken out.
QString CleanRevision(const QString &text);

void RegisterPurchasesJournals();

#pragma once

// The folder-tree book of financial articles.

#include "form_base_spr.h"

class TpdArticle;

// "Финансовые статьи": a new row takes its folder's sign and next code; the
// numbered lists serve the budget, the income articles of a folder, one
// article and the typed look-up of money documents.
class TFormFinArticle : public TFormBaseSpr
{
    Q_OBJECT
    FORM_CLASS(TFormFinArticle, TFormBaseSpr)

public:
    explicit TFormFinArticle(QWidget *owner = nullptr);
    static QString GetPackageName() { return QStringLiteral("sprstd_fin_.bpl"); }
    static int GetTreeID() { return 12015; }
    static QString GetRevision() { return TFormBaseSpr::GetRevision() + QStringLiteral("4"); }

    QString GetTreeRootCaption() const override { return QStringLiteral("Финансовые статьи"); }
    // The root folder of an empty book gets the code 1.
    bool NumbersNewItems() const override { return true; }
    // List 5: the value is [typed text, direction of the money document (1
    // incoming, 2 outgoing)]; the articles "CreateLikeName" finds.
    TPDList *FindByValue(int listNumber, const QVariant &value) override;
    // Nothing is added: the user is told that no article has the word.
    TObjectID AddNotFoundValue(const QVariant &value, const QVariant &extraValue) override;

    class TBehaviour;

protected:
    void FormCreate() override;
    std::unique_ptr<TListBehaviour> CreateBehaviour() override;

private:
    // A new row takes the sign and the next code of its folder.
    void InitNewRow(TDataSet *data);
};

// The forms in the form registry. Safe to call again.
void RegisterArticleForms();

#pragma once

// The pack chooser of the disposal dialogs: the packs a source holds, from
// each of which the user takes a count of blanks from its start or typed
// number ranges. Every choice splits the pack at once, inside the caller's
// transaction, for the document the chooser was opened for.

#include "form_head_db_grid.h"

#include <QVariant>

class TDMSession;
class TField;
class TpdBSODoc;
class TpdBSOObj;

class TFormBsoRange : public TFormBaseEQGrid
{
    Q_OBJECT
    FORM_CLASS(TFormBsoRange, TFormBaseEQGrid)

public:
    explicit TFormBsoRange(QWidget *owner = nullptr);
    static QString GetPackageName() { return QStringLiteral("bso_.bpl"); }

    // Opens the chooser modally for doc: the list of the condition (exactly
    // as given), or of the list number with its filter value; list 1 takes
    // the filter as airline code, first number, last number and document
    // identifier and lists the free packs overlapping that range. True when
    // the chooser closes with OK. One chooser at a time: a second call while
    // one is open answers false.
    static bool SelectPacks(const QString &keyField, const QVariant &keyValue, TpdBSODoc *doc, const QString &condition,
                            const QVariant &filterValue, int listNumber, bool readOnly, TDMSession *session);
    // The document of the open chooser (null when none is open).
    static TpdBSODoc *Document();

    // "Выбрать кол-во": that many blanks from the start of the current pack.
    void ChouseCountValidate(int count);
    // "Выбрать диапазон": the typed ranges out of the current pack.
    void RangeValidate(const QString &text);

    class TBehaviour;

protected:
    std::unique_ptr<TListBehaviour> CreateBehaviour() override;
    void FormShow() override;

private:
    TpdBSOObj *CurrentPack() const;
    void BindEntryFields();
    void ShowSplit();

    // The range the last split left in the pack, kept over the typed text.
    QString m_applied;
};

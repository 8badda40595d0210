#pragma once

// The steps both document-card generations share. A card of either
// generation is a document dialog over a grid of the document's lines (the
// DB-grid one is the same list engine), so each step works on the card it is
// given: the defaults of a new document, the save steps with the number's
// uniqueness question, printing, the next number, the lines and the head
// lock, and the currency formats of the line columns.

#include <QVariant>

#include <functional>

class QWidget;
class TFormBaseCxGrid;
class TFormTreeNode;
class TpdFlowDocCur;
class TpdFlowDocDatNum;

class TFlowCardSteps
{
public:
    TFlowCardSteps(TFormBaseCxGrid *card, TpdFlowDocDatNum *doc) : m_card(card), m_doc(doc) {}

    // A new document: the working date (keepDate: only when it has none),
    // the next number when the card numbers and the document's numbers are
    // unique, the node's state; then it is saved.
    void GiveNewDocumentDefaults(TFormTreeNode *node, bool useAutoNumber, bool keepDate) const;
    // The save steps before the base saving: written keeping its modified
    // flag, the checks and changes of kind 1, and the uniqueness question
    // whose Yes stores the next number. Errors read as save errors.
    void SaveSteps(bool useAutoNumber, QWidget *head) const;
    // "Печать": saved first outside view mode (asking whether to print a
    // document that cannot be saved), then the checks and changes of kind 2
    // and the print entry with the parameters.
    void Print(const QVariant &printParams) const;
    // The next number of the sequence, shown at once.
    void NextNumber(QWidget *head) const;
    // The head's editors read the working copy's values again.
    void ShowHead(QWidget *head) const;
    // The line dataset shows the document's line list.
    void LoadLines() const;
    // The current line takes the document's identifier.
    void SetLineDocumentID() const;
    // The head is locked while the document has lines, when the card asks for that.
    bool HeadLocked(bool lockWhenLinesExist) const;
    // Currency columns of the lines: tag 2 in the document's currency, tag 3
    // in the national one; then the lines are reopened.
    void ApplyColumnCurrencies() const;

private:
    TFormBaseCxGrid *m_card;
    TpdFlowDocDatNum *m_doc;
};

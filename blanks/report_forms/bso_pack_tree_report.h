#pragma once

// The packs into which the pack holding one blank number was split, as a
// tree: who holds each part, when it arrived, when and by which document it
// was taken apart. Administrators may delete a pack or correct its issue
// date from here.

#include "fw_ptr.h"
#include "fw_types.h"
#include "report/form_report_base.h"

#include <functional>

class QAction;
class QLineEdit;
class QTabWidget;
class QTreeWidget;
class QTreeWidgetItem;
class TpdBSOObj;

class TFormBsoRepNumMovement : public TFormBaseReportBase
{
    Q_OBJECT
    REPORT_FORM_CLASS(TFormBsoRepNumMovement, TFormBaseReportBase)

public:
    explicit TFormBsoRepNumMovement(QWidget *owner = nullptr);
    ~TFormBsoRepNumMovement() override;

    static int GetTreeID() { return 51017; }
    static QString GetPackageName() { return QStringLiteral("bso_.bpl"); }

    enum TColumn
    {
        colBlankPack,
        colDateEnt,
        colID,
        colOwner,
        colDateDest,
        colDocDest,
        ColumnCount
    };
    // The owner text of a part nobody holds any more.
    static QString WrittenOffText() { return QStringLiteral("Списаны"); }
    // The image of a pack, and of a pack holding the typed number.
    static constexpr int ImagePack = 0;
    static constexpr int ImageNumber = 1;

    // The typed number: 0 for an untouched editor, else the text's number;
    // a text that is no number raises the conversion error.
    double Number() const;
    // Clears the tree and fills it anew from the first root holding the
    // number (of the typed airline code), depth first.
    void BuildTree();
    // The node's image (ImagePack or ImageNumber).
    static int NodeImage(const QTreeWidgetItem *node);

    // Whether the user may correct packs here: an administrator or an
    // administrator of the node.
    bool MayCorrect() const;
    // The corrections of the focused node's pack; each refuses without the
    // right and reports a failure, leaving the database as it was.
    void DeleteFocused();
    void ClearIssueDate();
    void SetIssueDate();

    QTabWidget *PageControl1 = nullptr;
    QLineEdit *edKodAvia = nullptr;
    QLineEdit *edNum = nullptr;
    QTreeWidget *Grid = nullptr;
    QAction *aDel = nullptr;
    QAction *aClearData = nullptr;
    QAction *aSetData = nullptr;

private:
    void PageControl1Change(int index);
    void AddPack(TpdBSOObj *pack, QTreeWidgetItem *node, double number);
    void FillNode(QTreeWidgetItem *node, TpdBSOObj *pack, double number);
    // The colours of every node, the focused one's font too.
    void PaintNodes();
    void UpdateActions();
    // The focused node's pack loaded from the database, null without one.
    TFWPtr<TpdBSOObj> FocusedPack();
    // Runs a correction of the focused pack: the right checked, the change
    // saved in one transaction, a failure shown.
    void Correct(const std::function<bool(TpdBSOObj *pack, QTreeWidgetItem *node)> &change);
};

// "Пачка бланков" of a pack: start and end numbers in general format.
QString BsoPackRangeText(double start, double end);

void RegisterBsoPackTreeReport();
void UnregisterBsoPackTreeReport();

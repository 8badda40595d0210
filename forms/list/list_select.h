#pragma once

// The pickers of the reference books reach the grid list forms through
// IReferenceFormServices; this is the implementation the list forms give.

#include "reference_pickers.h"

class TListReferenceFormServices : public IReferenceFormServices
{
public:
    TFormTreeNode *FindTreeNode(int num, const QString &filterName) override;
    bool SelectRecordEx(const TFormClass &formClass, TSelectParams &params) override;
    std::unique_ptr<IReferenceFinder> CreateFinder(const TFormClass &formClass, const TSelectParams &params) override;
    const TPDClass *GetPDObjectClass(const TFormClass &formClass) override;
    void EditInListForm(const TFormClass &formClass, TFormTreeNode *node, TPDObject *object) override;
    int ExecuteEditDialog(const TFormClass &dialogClass, TPDObject *object, int editMode,
                          const QVariant &value) override;
    void MarkDialogModified(QWidget *widget) override;
    bool Confirm(const QString &text) override;
};

// Installs the list forms' implementation as the pickers' services (once, at start-up).
void InstallListFormServices();

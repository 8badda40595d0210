#pragma once

#include "fw_types.h"

#include <QString>

#include <functional>

// A node of the task tree as the forms see it. The shell's tree nodes stand
// behind this interface.
class TFormTreeNode
{
public:
    virtual ~TFormTreeNode() = default;
    virtual TObjectID ID() const = 0;
    virtual int Num() const = 0;
    // Class name of the node's form and the module (or comma-separated modules) that holds it.
    virtual QString Form() const = 0;
    virtual QString Dll() const = 0;
    virtual QString HelpURL() const = 0;
    virtual QString FilterName() const = 0;
    virtual void SetFilterName(const QString &value) = 0;
    // The parent node; a top-level node's parent has identifier 0.
    virtual TFormTreeNode *Parent() const = 0;
    virtual QString Name() const { return QString(); }
    // The record state the node's lists are limited to (0: none).
    virtual TObjectID ConditionID() const { return TObjectID(); }
};

// What the forms take from the logged-in session: the user's constants and the
// task tree. The shell installs one after log-in; without it forms use the
// defaults (standard colour scheme, no scaling, no tree).
class IFormServices
{
public:
    virtual ~IFormServices() = default;
    // The constant STYLE_CONTROLLER (0 when unset) and its store.
    virtual int GetStyleController() = 0;
    virtual void SetStyleController(int scheme) = 0;
    // A constant of the user's own ("SCALE_TO").
    virtual QString GetUserConstStr(const QString &name) = 0;
    // The user's own constant, else the common one of that name.
    virtual QString GetUserOrConstStr(const QString &name) { return GetUserConstStr(name); }
    virtual TFormTreeNode *RootTreeNode() = 0;
    virtual TFormTreeNode *FindTreeNodeByNum(int num) = 0;
};

void SetFormServices(IFormServices *services);
IFormServices *FormServices();

// Shows a message of a form to the user: through the hook when one is set,
// else through the installed IUserDialogs, else in a message box.
using FormMessageHook = std::function<void(const QString &text)>;
void SetFormMessageHook(FormMessageHook hook);
void ShowFormMessage(const QString &text);

#pragma once

// The place of a filter frame in a grid list form. The filter frames live in
// their own unit; they reach the list only through this interface and a
// factory installed when their unit starts. The list takes the frame's
// condition as the last piece of its own and hands the frame its
// parameters before every run of the list script.

#include <QString>
#include <QVariantMap>

#include <functional>
#include <memory>

class QWidget;
class TFormBaseCxGrid;

class IListFilterFrame
{
public:
    virtual ~IListFilterFrame() = default;
    virtual QWidget *Widget() = 0;
    // The condition the frame's values give, beginning with its own " and ".
    // Values the user typed go into Params, never into the text.
    virtual QString Condition() = 0;
    // Named values of the condition (bound as parameters of the list query).
    virtual QVariantMap Params() = 0;
    // Text of the active filter shown above the grid.
    virtual QString Description() = 0;
    // Before the frame is shown.
    virtual void Prepare() = 0;
    // Whether hiding the frame reloads the list.
    bool RefreshOnClose = false;
};

struct TListFilterFrameSetup
{
    QString DefinitionFile; // the ".filter" or ".filter_control" file
    bool ControlKind = false; // at the top (control kind) or at the left (grid kind)
    QString ScriptFile;     // the ".filter.sql" script
    QString ValuesFile;     // the saved values ("Settings.list")
};

using TListFilterFrameFactory =
    std::function<std::unique_ptr<IListFilterFrame>(TFormBaseCxGrid *form, const TListFilterFrameSetup &setup)>;
void SetListFilterFrameFactory(TListFilterFrameFactory factory);
const TListFilterFrameFactory &ListFilterFrameFactory();

/*
 * Opens record dialogs through ShowEditDialogInSession and gives three form classes their
 * captions. ShowGridDialog goes through ShowGridDialogEx, so the call and its different order of
 * arguments stand in one place.
 */
#include "form_head_db_grid.h"

#include "dataset/pd_list_dataset.h"
#include "form_dialogs.h"
#include "frames/frame_grid_base.h"
#include "fw_errors.h"
#include "fw_pdobject.h"
#include "grid/db_grid.h"
#include "list/list_services.h"
#include "reference_pickers.h"

#include <QAction>
#include <QBoxLayout>
#include <QGroupBox>
#include <QMenu>
#include <QPushButton>
#include <QTabBar>
#include <QToolBar>

int ShowGridDialogEx(const TFormClass &dialogClass, TPDObject *object, const QVariant &value, int mode,
                     TDMSession *session, TFWObject *link)
{
    return ShowEditDialogInSession(dialogClass, object, mode, session, value, link);
}

int ShowGridDialog(const TFormClass &dialogClass, TPDObject *object, int mode, TDMSession *session, TFWObject *link)
{
    // An invalid QVariant stands for no value.
    return ShowGridDialogEx(dialogClass, object, QVariant(), mode, session, link);
}

TFormBaseGridDetails::TFormBaseGridDetails(QWidget *owner) : TFormBaseDBGridDlg(owner)
{
    setWindowTitle(QStringLiteral("FormBaseGridDetails"));
    // The new hints are added to the flags already there. setWindowFlags hides a widget that is
    // shown, so this belongs in the constructor, before the first show.
    setWindowFlags(windowFlags() | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowMaximizeButtonHint | Qt::WindowContextHelpButtonHint);
}

TFormBaseGridDetailsDB::TFormBaseGridDetailsDB(QWidget *owner) : TFormBaseDBGridDlg(owner)
{
    setWindowTitle(QStringLiteral("FormBaseGridDetailsDB"));
}

TFormBaseEQGrid::TFormBaseEQGrid(QWidget *owner) : TFormBaseList(owner)
{
    setWindowTitle(QStringLiteral("FormBaseEQGrid"));
}

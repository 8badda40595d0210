/*
 * Offers five colour schemes in a drop-down and hands the picked position to the form services on
 * OK, while "Отмена" closes the dialog with nothing passed on.
 */
#include "form_style_controller.h"

#include "form_services.h"
#include "fw_errors.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

TFormStyleConroller::TFormStyleConroller(QWidget *owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("FormStyleConroller"));
    setWindowTitle(QStringLiteral("Настройка стилей"));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    cbStyleController = new QComboBox(this);
    cbStyleController->setObjectName(QStringLiteral("cbStyleController"));
    // The position in this list is the number handed over, "Стандарт" being 0 and "Веб" 4, so
    // reordering the entries or inserting one before the end changes what a number means.
    cbStyleController->addItems({QStringLiteral("Стандарт"), QStringLiteral("Плоский"), QStringLiteral("Градиент"),
                                 QStringLiteral("Real"), QStringLiteral("Веб")});
    // The current scheme is not preselected.
    cbStyleController->setCurrentIndex(-1);
    BitBtn1 = new QPushButton(QStringLiteral("OK"), this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn1->setDefault(true);
    BitBtn2 = new QPushButton(QStringLiteral("Отмена"), this);
    BitBtn2->setObjectName(QStringLiteral("BitBtn2"));

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(BitBtn1);
    buttons->addWidget(BitBtn2);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(cbStyleController);
    layout->addLayout(buttons);

    connect(BitBtn1, &QPushButton::clicked, this, [this] { Guarded([this] { BitBtn1Click(); }); });
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
}

void TFormStyleConroller::BitBtn1Click()
{
    // When FormServices() gives null the choice is dropped and the dialog still closes as
    // accepted. An exception from SetStyleController leaves before accept(), so the dialog stays
    // open.
    if (IFormServices *services = FormServices())
        services->SetStyleController(cbStyleController->currentIndex());
    accept();
}

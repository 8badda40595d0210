// What the flow forms' module offers the printed-form engine while it runs.
#include "flow_forms_module.h"
#include "print/print_export_filters.h"
#include "print/print_template.h"

#include <gtest/gtest.h>

// Starts and stops the flow forms' module and checks that the print engine gains and loses what
// the module supplies: the QR code object and the mail hook. Both live in state shared by the
// whole run, so the tests here end with the module started.
TEST(FlowFormsModule, OffersTheQRCodeObjectWhileStarted)
{
    const QString xml = QStringLiteral(
        "<template version=\"1\"><bands><band kind=\"MasterData\" name=\"Data\" height=\"30\">"
        "<qrcode name=\"Code\" width=\"25\" height=\"25\" margin=\"2\">Счет 17</qrcode></band></bands></template>");
    RegisterFlowFormsModule();
    ASSERT_NE(FindPrintObjectClass(TPrintObjectKind::QRCode), nullptr);
    EXPECT_EQ(FindPrintObjectClass(TPrintObjectKind::QRCode)->description, QStringLiteral("QR code"));
    // Check returns an error text, and none for a template it accepts. The same template is
    // refused further down, with qrcode named in the text, once the class is gone.
    EXPECT_EQ(TPrintTemplate::Check(xml), QString());
    EXPECT_FALSE(FindPrintObjectClass(TPrintObjectKind::QRCode)->picture({}, QStringLiteral("Счет 17")).isNull());

    UnregisterFlowFormsModule();
    EXPECT_EQ(FindPrintObjectClass(TPrintObjectKind::QRCode), nullptr);
    EXPECT_TRUE(TPrintTemplate::Check(xml).contains(QStringLiteral("qrcode")));

    // Started again (as every other test of the module expects it).
    RegisterFlowFormsModule();
    EXPECT_NE(FindPrintObjectClass(TPrintObjectKind::QRCode), nullptr);
}

TEST(FlowFormsModule, SendsThePrintedFormsEmailExportWhileStarted)
{
    RegisterFlowFormsModule();
    EXPECT_TRUE(HasPrintMailHook());
    UnregisterFlowFormsModule();
    EXPECT_FALSE(HasPrintMailHook()) << "nothing of the module is called after it stopped";
    RegisterFlowFormsModule();
    EXPECT_TRUE(HasPrintMailHook());
}

#pragma once

#include <QDialog>

class QComboBox;
class QPushButton;

// The dialog in which the user picks the colour scheme of the editors. OK
// stores the chosen number (-1 when nothing was picked) in the user's
// constant STYLE_CONTROLLER; forms apply it the next time they are shown.
class TFormStyleConroller : public QDialog
{
    Q_OBJECT

public:
    explicit TFormStyleConroller(QWidget *owner = nullptr);

    QComboBox *cbStyleController;
    QPushButton *BitBtn1;
    QPushButton *BitBtn2;

private:
    void BitBtn1Click();
};

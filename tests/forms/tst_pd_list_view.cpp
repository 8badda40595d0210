// A list of domain objects shown and edited in a Qt table view through the
// list dataset and the dataset model. The objects are text-list objects, so
// the edit goes all the way to their file.
#include "dataset/fw_dataset_model.h"
#include "dataset/pd_list_dataset.h"
#include "script/shared_data.h"
#include "txt/fw_codepage.h"
#include "fw_dm.h"
#include "txt/fw_pd_txt.h"

#include <QApplication>
#include <QFile>
#include <QKeyEvent>
#include <QSpinBox>
#include <QTableView>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// A row of the list file with two properties, Caption and Width; the dataset's fields below carry
// the same names.
class TpdViewColumnTxt : public TpdObjectTxt
{
    Q_GADGET
    FW_PD_CLASS(TpdViewColumnTxt, TpdObjectTxt)
    Q_PROPERTY(QString Caption READ Caption WRITE SetCaption)
    Q_PROPERTY(int Width READ Width WRITE SetWidth)

public:
    QString Caption() const { return m_caption; }
    void SetCaption(const QString &value) { SetStringValue(m_caption, value); }
    int Width() const { return m_width; }
    void SetWidth(int value) { SetIntegerValue(m_width, value); }

    // Gives only the caption and the width, although a line of the file starts with a number: that
    // first column is added outside this class, which is why SetTextFields reads from index 1.
    QString GetTextFields() const override { return m_caption + QLatin1Char('\t') + QString::number(m_width); }
    void SetTextFields(const QStringList &fields) override
    {
        // QStringList::value gives an empty string past the end, so a short line loads as an empty
        // caption and a width of 0.
        SetCaption(fields.value(1));
        SetWidth(fields.value(2).toInt());
    }

protected:
    TpdViewColumnTxt() = default;

private:
    QString m_caption;
    int m_width = 0;
};

class SessionHolder : public TDMSession
{
    Q_GADGET
    FW_META

protected:
    SessionHolder() = default;
    // TFWObject::Create builds the session, and the constructor is protected, hence the friend.
    friend class TFWObject;
};

QByteArray ReadAll(const QString &name)
{
    QFile file(name);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

TEST(ListInTableView, ShowsTheObjectsAndWritesAnEditBackToThem)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString fileName = dir.filePath(QStringLiteral("Columns.list"));
    {
        QFile file(fileName);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // The file closes with this block, so its bytes are on disk before the list reads them.
        file.write(ToCp1251(QStringLiteral(";колонки\r\n1\tКод\t40\r\n2\tНазвание\t150\r\n")));
    }
    SessionHolder *session = TFWObject::Create<SessionHolder>(nullptr);
    PackedMode = false;
    TpdListTxt *list = TpdListTxt::CreateFromFile(session, &TpdViewColumnTxt::Class(), TObjectID(), fileName);
    PackedMode = true;

    TPDListDataset ds;
    ds.AddField(QStringLiteral("Caption"), TFieldType::String)->SetDisplayLabel(QStringLiteral("Заголовок"));
    ds.AddField(QStringLiteral("Width"), TFieldType::Integer);
    ds.SetPDList(list);
    ds.Open();
    TDataSetModel model(&ds);
    QStringList errors;
    model.SetErrorHandler([&](const QString &message) { errors << message; });
    QTableView view;
    view.setModel(&model);
    // setModel gives the view a new selection model, so the binding has to come after it;
    // otherwise the dataset would not follow the view's current row.
    model.BindSelectionModel(view.selectionModel());
    view.show();

    ASSERT_EQ(view.model()->rowCount(), 2);
    EXPECT_EQ(model.headerData(0, Qt::Horizontal).toString(), QStringLiteral("Заголовок"));
    EXPECT_EQ(model.index(1, 0).data().toString(), QStringLiteral("Название"));

    // Type into the view's own editor and press Enter.
    const QModelIndex width = model.index(1, 1);
    view.setCurrentIndex(width);
    EXPECT_EQ(ds.CurrentRow(), 1);
    view.edit(width);
    // Integer cells get the spin box editor of Qt's standard delegate.
    auto *editor = view.viewport()->findChild<QSpinBox *>();
    ASSERT_NE(editor, nullptr);
    // This changes the spin box alone; the Enter key below is what makes the delegate commit the
    // value.
    editor->setValue(175);
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(editor, &enter);
    // The delegate commits on the next turn of the event loop.
    QApplication::processEvents();

    EXPECT_TRUE(errors.isEmpty()) << errors.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(static_cast<TpdViewColumnTxt *>(list->GetItem(1))->Width(), 175);
    EXPECT_EQ(ds.State(), TDataSetState::Browse);
    // Comparing all the bytes also proves that the comment line, the first row, the code page and
    // the line ends survive the rewrite.
    EXPECT_EQ(ReadAll(fileName), ToCp1251(QStringLiteral(";колонки\r\n1\tКод\t40\r\n2\tНазвание\t175\r\n")));
    EXPECT_EQ(view.model()->index(1, 1).data().toInt(), 175);

    // The dataset outlives the session freed next, so it lets go of the list first.
    ds.SetPDList(nullptr);
    session->Free();
}

#include "tst_pd_list_view.moc"

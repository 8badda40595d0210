#pragma once

// Stored rows of the classes the invoices side stands on: a minimal row of
// any referenced table, every declared column of a class written and read
// back, and what the structure check would change in a class's table.

#include "fin_fixture.h"

#include "fw_pdlist.h"
#include "fw_ptr.h"
#include "shell_session.h"

#include <gtest/gtest.h>

class InvoiceBasisTest : public FinTest
{
public:
    // A stored property of a class: its path, and what it holds: "O" the
    // owner (the saving user, whatever was set), "S" text,
    // "D" number, "I" whole number, "T" date, "-" an identifier of no table,
    // or the table an identifier refers to.
    struct Column
    {
        const char *path;
        const char *kind;
    };

protected:
    void SetUp() override
    {
        FinTest::SetUp();
        // The order rounding is a session constant.
        LoadSessionConstants(session);
    }

    static TDateTime Day(int year, int month, int day) { return TDateTime::fromDate(QDate(year, month, day)); }

    // A row of the table holding nothing but its key; its identifier.
    TObjectID Row(const QString &table)
    {
        const QString key = Scalar(QStringLiteral("select trim(s.rdb$field_name) from rdb$relation_constraints c "
                                                  "join rdb$index_segments s on s.rdb$index_name = c.rdb$index_name "
                                                  "where c.rdb$relation_name = upper('%1') and "
                                                  "c.rdb$constraint_type = 'PRIMARY KEY'")
                                       .arg(table))
                                .toString();
        const qint64 id = ++m_nextRow;
        Direct(QStringLiteral("insert into %1 (%2) values (%3)").arg(table, key).arg(id));
        session->Commit();
        return TObjectID::fromInt(id);
    }

    // The value a column of the kind gets, distinct for each position.
    QVariant ValueOf(const Column &column, int position)
    {
        const QString kind = QString::fromLatin1(column.kind);
        if (kind == QLatin1String("O"))
            return QStringLiteral("ANNA");
        if (kind == QLatin1String("S"))
            return QStringLiteral("т%1").arg(position);
        if (kind == QLatin1String("D"))
            return 1000.25 + position;
        if (kind == QLatin1String("I"))
            return 1;
        if (kind == QLatin1String("T"))
            return QVariant::fromValue(Day(2026, 1, 1 + position % 28));
        if (kind == QLatin1String("-"))
            return QVariant::fromValue(TObjectID::fromInt(700000 + position));
        return QVariant::fromValue(Row(kind));
    }

    static QString Text(const QVariant &value)
    {
        if (value.userType() == qMetaTypeId<TObjectID>())
            return IDToStr(value.value<TObjectID>());
        if (value.userType() == qMetaTypeId<TDateTime>())
            return QString::number(value.value<TDateTime>().value(), 'f', 6);
        if (value.userType() == QMetaType::Double)
            return QString::number(value.toDouble(), 'f', 6);
        return value.toString();
    }

    // Writes every column through a new object of T (prepare may set what
    // the object needs besides), reads it back into another and compares;
    // the stored identifier.
    template<class T>
    TObjectID RoundTrip(const QList<Column> &columns, const std::function<void(T *)> &prepare = {})
    {
        TFWPtr<T> object = MakeOwned(New<T>());
        object->SetLoading(true);
        QList<QVariant> values;
        for (int i = 0; i < columns.size(); ++i) {
            values << ValueOf(columns[i], i);
            EXPECT_TRUE(SetPropValueByPath(object.get(), QString::fromLatin1(columns[i].path), values.last()))
                << columns[i].path;
        }
        if (prepare)
            prepare(object.get());
        object->SetLoading(false);
        object->SetModified(true);
        object->Save();
        session->Commit();
        TFWPtr<T> back = MakeOwned(TPDObject::CreateById<T>(session, object->GetID()));
        EXPECT_TRUE(back->HasID()) << T::Class().ClassName().toStdString();
        for (int i = 0; i < columns.size(); ++i)
            EXPECT_EQ(Text(GetPropValueByPath(back.get(), QString::fromLatin1(columns[i].path))), Text(values[i]))
                << T::Class().ClassName().toStdString() << "." << columns[i].path;
        return object->GetID();
    }

private:
    qint64 m_nextRow = 880000;
};

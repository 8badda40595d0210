#!/usr/bin/python3
# Writes the small ".xls" workbooks of the import tests (python3-xlwt):
#   posts.xls: a header row, three posts (code, surname, first name), an
#   empty fourth data row, then a row that must never be read.
import os
import xlwt

here = os.path.dirname(os.path.abspath(__file__))

book = xlwt.Workbook(encoding="utf-8")
sheet = book.add_sheet("posts")
rows = [
    ["Должность", "Фамилия", "Имя"],
    ["Кассир", "Иванов", "Иван"],
    ["Бухгалтер", "Петрова", "Анна"],
    ["Юрист", "Сидоров", 42],
    [],
    ["Директор", "Козлов", "Олег"],
]
for r, row in enumerate(rows):
    for c, value in enumerate(row):
        sheet.write(r, c, value)
# A second sheet the import never reads.
book.add_sheet("other").write(0, 0, "Не читать")
book.save(os.path.join(here, "posts.xls"))

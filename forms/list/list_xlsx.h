#pragma once

// The entry points of libxlsxwriter, taken from the library opened on its own
// (see XlsxApi): every workbook the program writes goes through them.

#include <xlsxwriter.h>

struct TXlsxApi
{
    decltype(&workbook_new) WorkbookNew = nullptr;
    decltype(&workbook_add_worksheet) AddWorksheet = nullptr;
    decltype(&workbook_add_format) AddFormat = nullptr;
    decltype(&format_set_bold) SetBold = nullptr;
    decltype(&format_set_italic) SetItalic = nullptr;
    decltype(&format_set_font_name) SetFontName = nullptr;
    decltype(&format_set_font_size) SetFontSize = nullptr;
    decltype(&format_set_font_color) SetFontColor = nullptr;
    decltype(&format_set_bg_color) SetBgColor = nullptr;
    decltype(&format_set_align) SetAlign = nullptr;
    decltype(&format_set_text_wrap) SetTextWrap = nullptr;
    decltype(&format_set_border) SetBorder = nullptr;
    decltype(&format_set_num_format) SetNumFormat = nullptr;
    decltype(&worksheet_write_string) WriteString = nullptr;
    decltype(&worksheet_write_number) WriteNumber = nullptr;
    decltype(&worksheet_merge_range) MergeRange = nullptr;
    decltype(&worksheet_set_column) SetColumn = nullptr;
    decltype(&worksheet_set_row) SetRow = nullptr;
    decltype(&worksheet_insert_image_buffer_opt) InsertImageBuffer = nullptr;
    decltype(&worksheet_set_h_pagebreaks) SetHPageBreaks = nullptr;
    decltype(&worksheet_set_landscape) SetLandscape = nullptr;
    decltype(&worksheet_set_paper) SetPaper = nullptr;
    decltype(&worksheet_set_margins) SetMargins = nullptr;
    decltype(&workbook_close) Close = nullptr;
    decltype(&lxw_strerror) StrError = nullptr;
};

// The library's entry points, loaded once; raises "Не найдена библиотека
// libxlsxwriter для записи файлов Excel" when it or one of them is missing.
const TXlsxApi &XlsxApi();

#pragma once

// The size a window first opens at when nothing about it was saved: large
// enough to show its lists' and grids' columns and a screenful of their rows,
// never larger than the place it opens in, and inside that place.

#include <QRect>

class QWidget;

// Where a window may lie: the client area of its MDI area (in the area's
// viewport coordinates) for a sub-window, else its screen's available
// geometry.
QRect WindowWorkArea(const QWidget *window);

// Fits the columns of the plain lists and trees of content to their captions
// and rows. The grids keep to their own layouts and fit themselves.
void FitItemViewColumns(QWidget *content);

// Grows window (the form itself or the MDI sub-window holding content) by
// what the lists and grids of content lack to show their columns and up to a
// dozen rows, bounds it by its work area and moves it into the area when it
// lies outside. A maximised, minimised or embedded window is left alone.
void FitWindowToWorkArea(QWidget *window, QWidget *content);

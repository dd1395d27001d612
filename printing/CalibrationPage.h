#pragma once

#include <QList>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QStringList>
#include <array>

class QPainter;

// The calibration page: held against a sheet of labels to the light, it
// shows where the print puts every label and the start of its text, and its
// rulers give the corrections in millimetres. Everything is in printer pixels
// from the top-left corner of the printable area, where the measures start.
struct CalibrationPage {
    int dpi = 600;
    QSize printable;       // the printable area
    QList<QRect> labels;   // outline of position 1, 2, ...
    QList<QPoint> origins; // text origin of position 1, 2, ...
    QStringList legend;    // printed on the first label: the values and what the marks mean

    // From the clause sheet's millimetres a, b, c, d, z, y, x, w (the order
    // of the settings), converted as the print converts them; throws AppError
    // as SheetGeometry does.
    static CalibrationPage ofClauseSheet(const std::array<int, 8>& mm, int dpi, QSize printable);
    // From the book sheet's millimetres a, b, c, d, z, y.
    static CalibrationPage ofBookSheet(const std::array<int, 6>& mm, int dpi, QSize printable);

    // A cross reaches this far from its centre, in pixels.
    int crossArm() const;
    // Width of every line: odd, so a line has a middle pixel on its measure.
    int lineWidth() const;
};

// The area of an A4 page at dpi, for a page drawn before a printer is asked.
QSize a4Pixels(int dpi);

// Draws the page with a painter whose units are printer pixels at the page's
// dpi (the printer itself, or a picture scaled to them). A picture much
// smaller than the print asks for lines wider than the page's own (lineWidth),
// or they would vanish.
void drawCalibrationPage(QPainter& painter, const CalibrationPage& page, int lineWidth = 0);

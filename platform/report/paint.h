#pragma once
// Draws the laid-out pages of a report on any QPainter: the preview's page
// view, a printer, a PDF file. Nothing is measured or wrapped here; every
// text line is drawn where the layout put it.
#include "platform/report/report.h"

#include <QPointF>
#include <QString>

class QPainter;
class QPrinter;

namespace report {

// Draws page `page` (0-based) with `pxPerMm` device pixels per millimetre,
// the paper's top-left corner at `origin` (device pixels).
void paintPage(QPainter& painter, const Document& doc, int page, double pxPerMm, QPointF origin = {});

// Prints pages `from` to `to` (1-based, inclusive; 0 for all) with the
// printer's copies. On failure (the printer or file cannot be opened) false
// and a German message in *error; nothing is printed for a document without
// pages.
bool print(QPrinter& printer, const Document& doc, int from = 0, int to = 0, QString* error = nullptr);

// Writes the document as a PDF file (A4, the document's orientation).
bool writePdf(const Document& doc, const QString& fileName, QString* error = nullptr);

}  // namespace report

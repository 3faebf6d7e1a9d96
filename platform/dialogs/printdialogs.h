#pragma once
// The printer dialog of both programs: printer, copies, orientation and page
// range. Windows ask through choose(); tests install an answerer that sets up
// the printer (a PDF file, a page range) or cancels, instead of a dialog.
#include <QPrinter>
#include <functional>

class QWidget;

namespace printdialogs {

struct Answer {
    bool accepted = false;
    int from = 0;  // first page to print, 0 for all pages
    int to = 0;    // last page to print, 0 for all pages
};

using Answerer = std::function<Answer(QPrinter& printer, int minPage, int maxPage)>;

// Shows the printer dialog for pages minPage..maxPage; the printer carries
// the chosen settings afterwards.
Answer choose(QPrinter& printer, int minPage, int maxPage, QWidget* parent = nullptr);

// Replaces the answerer; an empty function restores the dialog. Returns the previous one.
Answerer setAnswerer(Answerer answerer);

}  // namespace printdialogs

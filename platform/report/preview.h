#pragma once
// The preview of laid-out pages. The engine shows every report through the
// registered preview interface; the program registers its own window.
#include "platform/report/report.h"

#include <memory>

class QWidget;

namespace report {

class PreviewInterface {
public:
    virtual ~PreviewInterface() = default;
    // Opens a preview window without blocking and returns it.
    virtual QWidget* show(std::shared_ptr<const Document> doc) = 0;
    // Opens a preview window, returns when it has closed.
    virtual void showModal(std::shared_ptr<const Document> doc) = 0;
};

// Registers the interface the engine previews through (replacing the one
// before); an empty pointer removes it.
void registerPreviewInterface(std::shared_ptr<PreviewInterface> preview);
PreviewInterface* previewInterface();

// The modal preview of a document through the registered interface; false
// when none is registered.
bool previewModal(std::shared_ptr<const Document> doc);

}  // namespace report

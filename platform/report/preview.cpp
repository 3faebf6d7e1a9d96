#include "platform/report/preview.h"

namespace report {

namespace {
std::shared_ptr<PreviewInterface>& registered() {
    static std::shared_ptr<PreviewInterface> p;
    return p;
}
}  // namespace

void registerPreviewInterface(std::shared_ptr<PreviewInterface> preview) { registered() = std::move(preview); }

PreviewInterface* previewInterface() { return registered().get(); }

bool previewModal(std::shared_ptr<const Document> doc) {
    // Held while the window is open, even if another registers meanwhile.
    std::shared_ptr<PreviewInterface> p = registered();
    if (!p) return false;
    p->showModal(std::move(doc));
    return true;
}

}  // namespace report

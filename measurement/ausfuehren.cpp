#include "measurement/ausfuehren.h"

#include "platform/data/dataset.h"
#include "platform/data/dberror.h"
#include "platform/dialogs/dialogs.h"

namespace messung {

bool Ausfuehren(const std::function<void()>& handler) {
    try {
        handler();
        return true;
    } catch (const data::Abort&) {
    } catch (const data::DbError& e) {
        dialogs::error(e.message());
    } catch (const std::exception& e) {
        dialogs::error(QString::fromLocal8Bit(e.what()));
    }
    return false;
}

}  // namespace messung

#include "ModalWindows.h"

#include "Openers.h"
#include "ResultGrid.h"

#include <memory>

OpenedWindow OpenFromMenu(AppContext& ctx, const QString& entry)
{
    // Shared: should no window open, the look may still come after this has returned.
    const auto opened = std::make_shared<OpenedWindow>();
    WhenModalOpens<QWidget>([opened](QWidget& window) {
        opened->name = window.objectName();
        if (auto* grid = window.findChild<ResultGrid*>(QStringLiteral("Grid1")))
            opened->listed = grid->rows() - 1;
        window.close();
    });
    ShopWindows(ctx).at(entry)(nullptr);
    return *opened;
}

#pragma once

class QString;
class QWidget;
struct AppContext;

// True when folder holds no shop yet: neither a data file nor a settings file, or only what
// a killed setup leaves behind. A folder with one of the two files and not the other is a
// shop whose other half is lost: not a first start, so start-up reports it.
bool IsFirstStart(const QString& folder);

// Opens the first-start window modally when ctx.folder holds no shop yet. True when there is
// a shop to open now (one was there, or the window made it); false when it was cancelled.
bool SetUpShopIfNew(AppContext& ctx, QWidget* parent = nullptr);

enum class ShopStart { Ready, Cancelled, Failed };

// Start-up's first step: sets ctx.folder by the one rule (the folder made when missing) and
// runs the first-start window when the folder holds no shop yet. A failure is shown in the
// "Kestrova" box and answers Failed; Ready leaves a shop (or its lost half) to open.
ShopStart FindOrMakeShop(AppContext& ctx, const QString& programFolder);

#pragma once

#include "Printout.h"

#include <QString>
#include <optional>
#include <vector>

// One goods' label and how many of it to print.
struct GoodsLabel {
    QString goodsNo;
    QString name;
    QString spec; // 规格
    std::optional<double> price; // the retail price; none: the label leaves it out
    int copies = 1;
};

// A label size in millimetres, written "40x30" in the settings.
struct LabelSize {
    double widthMm = 40;
    double heightMm = 30;

    QString text() const;
    // None for text that is no size a label can be (below 20 × 15 mm, above an A4 sheet).
    static std::optional<LabelSize> parse(const QString& text);
};

// The sizes the label window offers before a custom one.
extern const std::vector<LabelSize> LabelSizes;

// Margins and gaps of a sheet of labels on A4, in millimetres.
constexpr double SheetMarginMm = 8;
constexpr double SheetGapMm = 2;
// How many labels of size fit an A4 sheet (0 when none does).
int LabelsPerSheet(const LabelSize& size);

// The labels in the order given, each as many times as its copies: one label a page of
// that size (a label printer), or on A4 sheets side by side (an office printer).
Printout LabelsPrintout(const QString& shopName, const std::vector<GoodsLabel>& labels, const LabelSize& size,
                        bool onSheet);

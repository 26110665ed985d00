#pragma once
// "Metropolis UI Green": the program's look — flat, light, with green accents —
// applied to every window.

#include <QProxyStyle>

namespace trasovka {

class MetropolisStyle : public QProxyStyle {
    Q_OBJECT
public:
    MetropolisStyle();
    void polish(QPalette &palette) override;
    using QProxyStyle::polish;
    int pixelMetric(PixelMetric metric, const QStyleOption *option, const QWidget *widget) const override;
};

constexpr const char *kStyleName = "Metropolis UI Green";

// Applies the style to the application; false when it cannot be applied.
bool applyMetropolisStyle();

} // namespace trasovka

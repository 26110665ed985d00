/*
 * Gives the program its look as a proxy over Qt's Fusion style. polish replaces any palette it is
 * given with a fixed light one built from the constants below, and pixelMetric narrows frames.
 * applyMetropolisStyle installs the style on the application and sets the palette, and it returns
 * false when Fusion is not available.
 */
#include "app/ui/MetropolisStyle.h"

#include <QApplication>
#include <QStyleFactory>

namespace trasovka {

namespace {
const QColor kGreen(0x2e, 0x8b, 0x3e);
const QColor kGreenDark(0x1f, 0x5f, 0x2a);
const QColor kWindow(0xf3, 0xf6, 0xf3);
const QColor kText(0x1b, 0x2a, 0x1d);
} // namespace

MetropolisStyle::MetropolisStyle() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion")))
{
    setObjectName(QString::fromLatin1(kStyleName));
}

void MetropolisStyle::polish(QPalette &palette)
{
    // Starting from QPalette(kWindow) fills every role from one colour, so roles not set below
    // still match; the three disabled text roles share one grey.
    palette = QPalette(kWindow);
    palette.setColor(QPalette::Window, kWindow);
    palette.setColor(QPalette::WindowText, kText);
    palette.setColor(QPalette::Base, Qt::white);
    palette.setColor(QPalette::AlternateBase, QColor(0xe8, 0xf1, 0xe9));
    palette.setColor(QPalette::Text, kText);
    palette.setColor(QPalette::Button, QColor(0xe6, 0xee, 0xe7));
    palette.setColor(QPalette::ButtonText, kText);
    palette.setColor(QPalette::Highlight, kGreen);
    palette.setColor(QPalette::HighlightedText, Qt::white);
    palette.setColor(QPalette::Link, kGreenDark);
    palette.setColor(QPalette::ToolTipBase, QColor(0xfb, 0xfd, 0xf6));
    palette.setColor(QPalette::ToolTipText, kText);
    palette.setColor(QPalette::Disabled, QPalette::WindowText, QColor(0x8a, 0x96, 0x8b));
    palette.setColor(QPalette::Disabled, QPalette::Text, QColor(0x8a, 0x96, 0x8b));
    palette.setColor(QPalette::Disabled, QPalette::ButtonText, QColor(0x8a, 0x96, 0x8b));
}

int MetropolisStyle::pixelMetric(PixelMetric metric, const QStyleOption *option, const QWidget *widget) const
{
    // Frames are one pixel wide; every other metric comes from Fusion.
    if (metric == PM_DefaultFrameWidth)
        return 1;
    return QProxyStyle::pixelMetric(metric, option, widget);
}

bool applyMetropolisStyle()
{
    if (!QStyleFactory::keys().contains(QStringLiteral("Fusion"), Qt::CaseInsensitive))
        return false;
    auto *style = new MetropolisStyle;
    // The proxy is deleted unused if Fusion still could not be created despite its key being
    // listed.
    if (!style->baseStyle()) {
        delete style;
        return false;
    }
    QApplication::setStyle(style);
    QApplication::setPalette(style->standardPalette());
    return true;
}

} // namespace trasovka

// Cell texts and drawing of the device list.
#include "windows/main/DeviceCell.h"

#include "base/Utils.h"
#include "inventory/LowEnergyTexts.h"
#include "resources/Images.h"
#include "views/DeviceTexts.h"
#include "windows/DisplayText.h"

#include <QAbstractItemView>
#include <QHelpEvent>
#include <QPainter>
#include <QToolTip>

#include <algorithm>
#include <cmath>

namespace orvelle {

TDeviceCell DeviceCellOf(const TBTDevice& device, int column) {
    TDeviceCell cell;
    cell.Active = device.IsActive();
    switch (column) {
    case dcName:
        cell.Picture = ShownDeviceType(device);
        cell.Line1 = TextToQString(device.Name);
        cell.Line1Bold = true;
        cell.Line2 = TextToQString(device.Address);
        break;
    case dcSeen:
        cell.Line1 = TextToQString(TimeText(device.FirstSeen));
        cell.Count = QStringLiteral("(%1)").arg(device.SeenCount);
        cell.Line2 = TextToQString(TimeText(device.LastSeen));
        break;
    case dcTypeFlags:
        cell.Line1 = TextToQString(DeviceTypeText(device));
        cell.Line2 = TextToQString(DeviceFlagsText(device));
        break;
    case dcLocation:
        cell.Line1 = TextToQString(device.Location);
        break;
    case dcSignalMaker:
        cell.Line1 = TextToQString(PowerLevelText(device.RSSI));
        cell.Line2 = TextToQString(DeviceMaker(device));
        break;
    default:
        break;
    }
    return cell;
}

namespace {

// The space between a cell's edges and its content: left, top, right, bottom.
const QMargins ContentMargins(4, 2, 2, 2);

// WCAG relative luminance, from 0 for black to 1 for white: the lambda undoes the sRGB gamma of
// each channel before the channels are weighted.
double RelativeLuminance(const QColor& color) {
    const auto linear = [](double channel) {
        return channel <= 0.04045 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(color.redF()) + 0.7152 * linear(color.greenF()) + 0.0722 * linear(color.blueF());
}

// Moves each channel SHARE of the way from FROM to TO (0 gives FROM, 1 gives TO, 0.5 the
// midpoint); the result is opaque.
QColor Blend(const QColor& from, const QColor& to, double share) {
    return QColor::fromRgbF(static_cast<float>(from.redF() + (to.redF() - from.redF()) * share),
                            static_cast<float>(from.greenF() + (to.greenF() - from.greenF()) * share),
                            static_cast<float>(from.blueF() + (to.blueF() - from.blueF()) * share));
}

} // namespace

// White against black gives (1 + 0.05) / (0 + 0.05) = 21, and a colour against itself gives 1; the
// order of the arguments does not matter.
double ContrastRatio(const QColor& first, const QColor& second) {
    const double a = RelativeLuminance(first);
    const double b = RelativeLuminance(second);
    return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

QColor InactiveTextColor(const QPalette& palette) {
    const QColor base = palette.color(QPalette::Active, QPalette::Base);
    const QColor text = palette.color(QPalette::Active, QPalette::Text);
    const QColor placeholder = palette.color(QPalette::Active, QPalette::PlaceholderText);
    // The placeholder colour may be translucent, so it is first laid over the base by its own
    // alpha.
    QColor grey = Blend(base, placeholder, placeholder.alphaF());
    // Each step starts again from that grey and mixes in a further tenth of the text colour,
    // stopping at the first contrast of 4.5 or once the full text colour is reached; if even that
    // falls short, the last blend is returned.
    for (double share = 0.1; ContrastRatio(grey, base) < 4.5 && share <= 1.0; share += 0.1)
        grey = Blend(Blend(base, placeholder, placeholder.alphaF()), text, share);
    return grey;
}

TDeviceTreeDelegate::TDeviceTreeDelegate(TDeviceList& list, int addressRole, QObject* parent)
    : QStyledItemDelegate(parent), FList(list), FAddressRole(addressRole) {}

bool TDeviceTreeDelegate::CellAt(const QModelIndex& index, TDeviceCell& cell) const {
    // The record is found by the address the model keeps under ADDRESSROLE, and only its texts are
    // copied out, so drawing and measuring run after the lock is released.
    const QByteArray address = index.data(FAddressRole).toByteArray();
    TDeviceListLock lock(FList);
    const TBTDevice* device = FList.FindDevice(std::string_view(address.constData(), address.size()));
    if (!device)
        return false;
    cell = DeviceCellOf(*device, index.column());
    return true;
}

QSize TDeviceTreeDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    TDeviceCell cell;
    if (!CellAt(index, cell))
        return QSize(0, DeviceRowHeight);
    QFont bold = option.font;
    bold.setBold(cell.Line1Bold);
    const QFontMetrics plain(option.font);
    int line1 = QFontMetrics(bold).horizontalAdvance(cell.Line1);
    if (!cell.Count.isEmpty())
        line1 += 8 + plain.horizontalAdvance(cell.Count);
    const int picture = cell.Picture >= 0 ? ImageSize + 4 : 0;
    // The wider line counts: the bold first line plus an 8-pixel gap and the count, or the second
    // line; a picture adds its width and 4 pixels.
    const int width = picture + std::max(line1, plain.horizontalAdvance(cell.Line2));
    return QSize(ContentMargins.left() + width + ContentMargins.right() + 1, DeviceRowHeight);
}

bool TDeviceTreeDelegate::helpEvent(QHelpEvent* event, QAbstractItemView* view,
                                    const QStyleOptionViewItem& option, const QModelIndex& index) {
    // When the whole content fits, any tool tip already shown is hidden and the event is taken as
    // handled; otherwise the base class shows the model's tool-tip text.
    if (event->type() == QEvent::ToolTip && sizeHint(option, index).width() <= option.rect.width()) {
        QToolTip::hideText();
        return true;
    }
    return QStyledItemDelegate::helpEvent(event, view, option, index);
}

void TDeviceTreeDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                const QModelIndex& index) const {
    // The selection is blended over the row, so the text keeps the colours that tell active devices
    // from inactive ones.
    if (option.state & QStyle::State_Selected) {
        QColor highlight = option.palette.color(QPalette::Highlight);
        // The selection is drawn fainter while the window is not the active one.
        highlight.setAlpha(option.state & QStyle::State_Active ? 90 : 50);
        painter->fillRect(option.rect, highlight);
    }
    painter->save();
    // The clip keeps long texts inside their own cell; save and restore keep the clip, pen and
    // font changes from reaching other cells.
    painter->setClipRect(option.rect);
    DeviceTreeDrawNode(painter, option, option.rect.marginsRemoved(ContentMargins), index);
    painter->restore();
}

void TDeviceTreeDelegate::DeviceTreeDrawNode(QPainter* painter, const QStyleOptionViewItem& option,
                                             const QRect& content, const QModelIndex& index) const {
    TDeviceCell cell;
    if (!CellAt(index, cell))
        return;

    QFont font = option.font;
    const int h = QFontMetrics(font).height();
    const int x = content.left();
    const int y = content.top();
    painter->setPen(cell.Active ? option.palette.color(QPalette::Active, QPalette::Text)
                                : InactiveTextColor(option.palette));
    // Each text gets one line of font height, from LEFT to the content's right edge; the bold
    // setting stays on the font afterwards.
    const auto write = [&](int left, int top, const QString& text, bool bold) {
        font.setBold(bold);
        painter->setFont(font);
        painter->drawText(QRect(left, top, content.right() - left + 1, h),
                          Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, text);
    };

    int textLeft = x;
    // A picture index outside the loaded images is not drawn, and the text then starts at the left
    // edge.
    if (cell.Picture >= 0 && cell.Picture < DeviceImages().size()) {
        DeviceImages()[cell.Picture].paint(painter, QRect(x, y, ImageSize, ImageSize));
        textLeft = x + ImageSize + 4;
    }
    // After this call the font still has Line1's bold setting, so the count's position below is
    // measured in the font Line1 was written in.
    write(textLeft, y, cell.Line1, cell.Line1Bold);
    // Measuring a text costs about as much as writing it, so only the text that the count follows is
    // measured.
    if (!cell.Count.isEmpty())
        write(textLeft + QFontMetrics(font).horizontalAdvance(cell.Line1) + 8, y, cell.Count, false);
    // The second line sits one font height below the first.
    write(textLeft, y + h, cell.Line2, false);
}

} // namespace orvelle

/*
 * Encodes text as a QR code, paints it into a square image, and offers a QML item that shows it.
 * The item stores only the text and renders the code anew on each paint, at the size it has then.
 */
#include "common/utils/qr_code.h"

#include <QPainter>
#include <qrencode.h>

#include <memory>

namespace velmoro {

QImage QrCode::render(const QString& text, int size) {
    if (text.isEmpty() || size <= 0) return {};
    const QByteArray utf8 = text.toUtf8();
    // Version 0 lets the library pick the symbol size that fits the text; a null result, as for
    // text too long, ends in a null image.
    std::unique_ptr<QRcode, decltype(&QRcode_free)> code(QRcode_encodeString(utf8.constData(), 0, QR_ECLEVEL_M, QR_MODE_8, 1),
                                                         &QRcode_free);
    if (!code) return {};
    constexpr int kQuiet = 2;
    const int modules = code->width + 2 * kQuiet;
    QImage image(size, size, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::black);
    // Kept fractional so the code spans the whole image: 21 modules plus the margins make 25, and
    // 110 pixels give 4.4 each. The first module then covers pixels 8 to 13 and the next 13 to 17.
    const double unit = static_cast<double>(size) / modules;
    for (int y = 0; y < code->width; ++y) {
        for (int x = 0; x < code->width; ++x) {
            // Modules are stored row by row, one byte each; only the lowest bit says whether the
            // module is dark.
            if (!(code->data[y * code->width + x] & 1)) continue;
            // Whole pixels per module edge, so neighbouring modules leave no seams.
            const int left = static_cast<int>((x + kQuiet) * unit), top = static_cast<int>((y + kQuiet) * unit);
            const int right = static_cast<int>((x + kQuiet + 1) * unit), bottom = static_cast<int>((y + kQuiet + 1) * unit);
            painter.drawRect(left, top, right - left, bottom - top);
        }
    }
    return image;
}

QrCodeItem::QrCodeItem(QQuickItem* parent)
    : QQuickPaintedItem(parent) {}

void QrCodeItem::setText(const QString& text) {
    if (text == m_text) return;
    m_text = text;
    Q_EMIT textChanged();
    update();
}

void QrCodeItem::paint(QPainter* painter) {
    // The shorter side sets the size and drawing starts at the top left, so the rest of an oblong
    // item stays unpainted.
    const int side = static_cast<int>(std::min(width(), height()));
    const QImage image = QrCode::render(m_text, side);
    if (!image.isNull()) painter->drawImage(QPoint(0, 0), image);
}

} // namespace velmoro

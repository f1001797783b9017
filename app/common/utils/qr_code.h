#pragma once

#include <QImage>
#include <QQuickPaintedItem>
#include <QString>

namespace velmoro {

// QR codes of links, drawn black on white with a quiet zone of two modules.
class QrCode {
public:
    // A square image of `size` pixels; a null image when the text cannot be encoded.
    static QImage render(const QString& text, int size);
};

// The QR code of `text` filling the item.
class QrCodeItem : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString text READ text WRITE setText NOTIFY textChanged)
public:
    explicit QrCodeItem(QQuickItem* parent = nullptr);
    QString text() const { return m_text; }
    void setText(const QString& text);
    void paint(QPainter* painter) override;

Q_SIGNALS:
    void textChanged();

private:
    QString m_text;
};

} // namespace velmoro
